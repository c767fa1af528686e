#!/usr/bin/env python3
"""Writes the small pictures the sample content and the engine tests ship.

Standard library only: the PNG is assembled by hand (zlib + struct), so the
output is byte-for-byte reproducible. Run from anywhere:

    python3 tools/make_pictures.py [--content DIR] [--tests DIR]
"""
import argparse
import os
import struct
import sys
import zlib


def png_bytes(width, height, pixel):
    """RGBA8 PNG; pixel(x, y) returns (r, g, b, a)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def checker(cell, a, b):
    def pixel(x, y):
        return a if ((x // cell) + (y // cell)) % 2 == 0 else b
    return pixel


MAGENTA = (255, 0, 255, 255)
BLACK = (0, 0, 0, 255)

def quadrants(w, h, colours):
    """Four colours: top-left, top-right, bottom-left, bottom-right."""
    def pixel(x, y):
        return colours[(2 if y >= h // 2 else 0) + (1 if x >= w // 2 else 0)]
    return pixel


RED = (255, 0, 0, 255)
GREEN = (0, 255, 0, 255)
BLUE = (0, 0, 255, 128)
WHITE = (255, 255, 255, 255)

def face(skin, hair):
    """A friend's picture for the desktop: a face on a light ground, 96 x 96."""
    def pixel(x, y):
        dx, dy = x - 48, y - 52
        if dx * dx + dy * dy <= 34 * 34:
            if y < 30:
                return hair
            if (x - 36) ** 2 + (y - 46) ** 2 <= 16 or (x - 60) ** 2 + (y - 46) ** 2 <= 16:
                return BLACK
            return skin
        return (235, 240, 250, 255)
    return pixel


# path below the content folder -> (width, height, pixel function)
CONTENT_PICTURES = {
    # Fallback picture of every missing sprite frame.
    "gres/error.png": (32, 32, checker(8, MAGENTA, BLACK)),
    # Friends' pictures, reached as file:// addresses by the desktop host's stand-in friends.
    **{"gres/pic/avatar_%d.png" % (i + 1): (96, 96, face(skin, hair)) for i, (skin, hair) in enumerate((
        ((250, 210, 170, 255), (90, 50, 20, 255)), ((200, 150, 110, 255), (20, 20, 20, 255)),
        ((255, 225, 200, 255), (230, 180, 60, 255)), ((150, 100, 70, 255), (60, 30, 10, 255))))},
}

# path below the tests folder -> (width, height, pixel function)
FIXTURE_PICTURES = {
    "engine/gfx/fixtures/gres/pic.png": (6, 4, quadrants(6, 4, (RED, GREEN, BLUE, WHITE))),
    "engine/gfx/fixtures/sheets/sheet.png": (16, 16, checker(4, WHITE, BLACK)),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--content", default=os.path.join(here, "..", "content"), help="content folder to write")
    ap.add_argument("--tests", help="also write the engine test fixtures into this tests folder")
    args = ap.parse_args()
    targets = [(os.path.join(args.content, rel), p) for rel, p in CONTENT_PICTURES.items()]
    if args.tests:
        targets += [(os.path.join(args.tests, rel), p) for rel, p in FIXTURE_PICTURES.items()]
    for path, (w, h, pixel) in sorted(targets):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(png_bytes(w, h, pixel))
        print("wrote", os.path.normpath(path))


if __name__ == "__main__":
    main()
