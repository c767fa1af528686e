#!/usr/bin/env python3
"""Writes the tutorial overlay's layout (content/res/box_newbie.json, format: engine/LAYOUT.md).

Standard library only; reproducible. Uses the builders and the frame check of
make_level_layouts.py.

    python3 tools/make_tutorial_layouts.py [--content DIR]

The root covers the screen at (0, 0), so the hole centres, the hand and the message
positions that the code passes (world points) are the root's own coordinates. The code
moves "point" and "mess_back" for each step; "mess_back" is mirrored by its x scale, so it
is centred on its anchor and its text stays inside it either way.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_level_layouts import content_folder, doc, node, sprite, track, write_layouts  # noqa: E402

W, H = 720, 1280


def box_newbie():
    mess = node("mess", "Text", text="", fontSize=22, color=[60, 40, 20], position=[90, 120],
                anchor=[0.5, 0.5], textArea=[150, 220])
    root = node("box_newbie", position=[0, 0], size=[W, H], children=[
        node("back", position=[0, 0], size=[W, H]),
        sprite("point", "newbie_hand.png", anchor=[0.2, 0.9], position=[370, 630], z=2),
        sprite("mess_back", "newbie_mess.png", anchor=[0.5, 0.5], position=[400, 500], z=1, visible=False,
               children=[mess]),
    ])
    # The hand taps: a short dip towards the hole and back.
    hand = "box_newbie/point"
    tracks = [track(hand, "scale", (0, 1.0, "sineInOut"), (20, 0.85, "sineInOut"), (40, 1.0)),
              track(hand, "opacity", (0, 255), (20, 220), (40, 255))]
    return doc(root, {"ani_hand": [0, 40]}, tracks, 40)


def main():
    content = content_folder(__doc__)
    layouts = {"box_newbie": box_newbie()}
    write_layouts(layouts, content)


if __name__ == "__main__":
    main()
