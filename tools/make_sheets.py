#!/usr/bin/env python3
"""Writes the sprite sheets, pictures, particle files and bitmap font of the sample content.

Standard library only and byte-for-byte reproducible. Every picture is flat
colour (circles, boxes, bands), so the PNGs stay small.

    python3 tools/make_sheets.py [--content DIR]

Output below content/gres/:
  img/<sheet>.png + .plist     the 23 sheets the loading scene registers
  font/shangchengziti_0.*      the font page sheet, plus shangchengziti.fnt
  pic/<bg_str>                 level backgrounds named by the chapter and timed tables
  img/santu/*.png              pictures loaded by path
  par/*.plist + textures       particle files

The layouts (tools/make_level_layouts.py) name frames of these sheets; it
imports FRAMES from here to check that every frame it uses exists.
"""
import argparse
import json
import os
import struct
import sys
import zlib

# ---------------------------------------------------------------- pictures


class Canvas:
    """RGBA8 picture, origin top-left."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.px = bytearray(bytes(fill) * (w * h))

    def rect(self, x, y, w, h, rgba):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.w, x + w), min(self.h, y + h)
        if x1 <= x0:
            return
        span = bytes(rgba) * (x1 - x0)
        for yy in range(y0, y1):
            o = (yy * self.w + x0) * 4
            self.px[o:o + len(span)] = span

    def circle(self, cx, cy, r, rgba):
        """Filled disc of radius r around the pixel centre (cx, cy) (floats allowed)."""
        for yy in range(max(0, int(cy - r)), min(self.h, int(cy + r) + 1)):
            dy = yy + 0.5 - cy
            if dy * dy > r * r:
                continue
            half = (r * r - dy * dy) ** 0.5
            x0 = max(0, int(round(cx - half)))
            x1 = min(self.w, int(round(cx + half)))
            if x1 > x0:
                o = (yy * self.w + x0) * 4
                self.px[o:o + (x1 - x0) * 4] = bytes(rgba) * (x1 - x0)

    def blit(self, other, x, y):
        for yy in range(other.h):
            src = other.px[yy * other.w * 4:(yy + 1) * other.w * 4]
            o = ((y + yy) * self.w + x) * 4
            self.px[o:o + len(src)] = src

    def png(self):
        raw = bytearray()
        stride = self.w * 4
        for yy in range(self.h):
            raw.append(0)
            raw.extend(self.px[yy * stride:(yy + 1) * stride])

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def shade(rgb, f, a=255):
    return tuple(max(0, min(255, int(c * f))) for c in rgb) + (a,)


WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
COLOURS = {  # the five base bubble colours, by id
    "1": (228, 60, 60), "2": (245, 208, 52), "3": (58, 118, 232), "4": (68, 186, 82), "5": (158, 82, 204),
}


def draw(style, w, h, rgb):
    c = Canvas(w, h)
    if style == "rect":
        c.rect(0, 0, w, h, rgb + (255,))
    elif style == "panel":  # box with a darker border
        c.rect(0, 0, w, h, shade(rgb, 0.6))
        b = max(1, min(w, h) // 10)
        c.rect(b, b, w - 2 * b, h - 2 * b, rgb + (255,))
    elif style == "bubble":  # disc, darker rim, a highlight
        r = min(w, h) / 2.0
        c.circle(w / 2.0, h / 2.0, r, shade(rgb, 0.65))
        c.circle(w / 2.0, h / 2.0, r * 0.86, rgb + (255,))
        c.circle(w * 0.36, h * 0.34, r * 0.22, shade(rgb, 1.6))
    elif style == "disc":
        c.circle(w / 2.0, h / 2.0, min(w, h) / 2.0, rgb + (255,))
    elif style == "ring":
        r = min(w, h) / 2.0
        c.circle(w / 2.0, h / 2.0, r, rgb + (255,))
        c.circle(w / 2.0, h / 2.0, r * 0.7, (0, 0, 0, 0))
    elif style == "glow":  # soft disc in three steps of alpha
        r = min(w, h) / 2.0
        for f, a in ((1.0, 70), (0.7, 140), (0.4, 230)):
            c.circle(w / 2.0, h / 2.0, r * f, rgb + (a,))
    elif style == "checker":
        cell = max(1, w // 4)
        for yy in range(0, h, cell):
            for xx in range(0, w, cell):
                on = ((xx // cell) + (yy // cell)) % 2 == 0
                c.rect(xx, yy, cell, cell, (255, 0, 255, 255) if on else (0, 0, 0, 255))
    elif style == "bands":  # horizontal stripes, for glyph-like or busy art
        step = max(2, h // 6)
        for yy in range(0, h, step * 2):
            c.rect(0, yy, w, step, rgb + (255,))
    elif style == "shade":  # translucent flat box
        c.rect(0, 0, w, h, rgb + (160,))
    else:
        raise ValueError(style)
    return c


# ---------------------------------------------------------------- frames

# sheet path (below gres/, no extension) -> [(frame name, width, height, style, rgb)]
FRAMES = {}


def sheet(path, *frames):
    FRAMES.setdefault(path, []).extend(frames)


BALL = 68  # 2 x "bubble_radius"

# Bubbles, guide dots and the level screen's own art.
sheet("img/common",
      ("error.png", 32, 32, "checker", BLACK),
      ("line1.png", 14, 14, "disc", WHITE),
      ("fz_0.png", 14, 14, "disc", (230, 230, 230)),
      *[("fz_%s.png" % k, 14, 14, "disc", COLOURS[k]) for k in "12345"],
      *[("ball_%s.png" % k, BALL, BALL, "bubble", COLOURS[k]) for k in "12345"],
      *[("ball_v%s.png" % k, BALL, BALL, "ring", COLOURS[k]) for k in "12345"],
      ("ball_n.png", BALL, BALL, "bubble", (120, 120, 128)),   # stone
      ("ball_z.png", BALL, BALL, "bubble", (255, 140, 20)),    # power bomb
      ("ball_c.png", BALL, BALL, "bubble", (250, 250, 250)),   # rainbow
      ("ball_t.png", BALL, BALL, "bubble", (120, 220, 255)),   # lightning
      ("ball_q.png", BALL, BALL, "bubble", (255, 90, 200)),    # energy ball
      ("ball_b.png", BALL, BALL, "bubble", (90, 40, 40)),      # boss
      ("ball_l.png", BALL, BALL, "bubble", (140, 70, 60)),     # boss limb
      *[("ball_%s.png" % k, BALL, BALL, "bubble", rgb) for k, rgb in
        (("6", (255, 170, 170)), ("7", (255, 230, 150)), ("8", (160, 200, 255)), ("9", (170, 240, 170)),
         ("m", (220, 170, 240)))],                              # birds
      ("ball_k.png", BALL, BALL, "bubble", (210, 170, 40)),    # key
      ("ball_g.png", BALL, BALL, "bubble", (250, 200, 0)),     # coin
      ("ball_d.png", BALL, BALL, "bubble", (30, 20, 50)),      # black hole
      ("ball_v.png", BALL, BALL, "bubble", (200, 200, 200)),   # dye, colour not chosen yet
      ("ball_s.png", BALL, BALL, "bubble", (110, 200, 180)),   # spread
      ("ball_r.png", BALL, BALL, "bubble", (200, 40, 20)),     # bomb
      ("ball_u.png", BALL, BALL, "bubble", (150, 20, 10)),     # big bomb
      ("ball_a.png", BALL, BALL, "bubble", (240, 240, 120)),   # sweeper
      ("ball_w.png", BALL, BALL, "bubble", (100, 255, 230)),   # rising line
      ("ball_i.png", BALL, BALL, "bubble", (255, 100, 0)),     # fireball
      ("main_top_line.png", 714, 6, "rect", (255, 255, 255)),
      ("main_over_line.png", 720, 4, "rect", (255, 255, 255)),
      ("main_clear_line.png", 720, 8, "rect", (120, 255, 240)),
      ("main_clear_back.png", 72, 42, "shade", (80, 220, 255)),
      ("main_warning.png", 72, 40, "shade", (255, 30, 30)),
      ("main_peg.png", 24, 24, "disc", (220, 220, 240)),
      ("main_block.png", 10, 100, "rect", (200, 170, 120)),
      ("main_jar.png", 130, 60, "panel", (150, 100, 60)),
      ("main_drop_back_0.png", 72, 70, "shade", (110, 70, 40)),
      ("main_drop_back_1.png", 72, 70, "shade", (60, 120, 60)),
      ("main_drop_front_0.png", 72, 30, "rect", (170, 120, 70)),
      ("main_drop_front_1.png", 72, 30, "rect", (90, 160, 90)),
      ("main_frog_back.png", 120, 120, "disc", (90, 170, 90)),
      ("main_frog_launch.png", 36, 110, "panel", (60, 120, 60)),
      ("main_top_back.png", 72, 120, "shade", (30, 40, 80)),
      ("main_value_back.png", 90, 40, "panel", (40, 50, 90)),
      ("main_bar_back.png", 60, 16, "panel", (40, 40, 40)),
      ("main_star.png", 36, 36, "disc", (255, 220, 60)),
      ("main_key.png", 48, 48, "panel", (210, 170, 40)),
      ("main_pause_btn.png", 80, 80, "panel", (80, 90, 160)),
      ("main_change_btn.png", 90, 90, "ring", (250, 250, 250)),
      ("main_ad_btn.png", 90, 90, "panel", (240, 120, 40)),
      ("main_skill_frame.png", 80, 80, "panel", (70, 70, 120)),
      ("main_skill_role.png", 60, 60, "disc", (255, 160, 60)),
      ("main_fire.png", BALL, BALL, "glow", (255, 120, 0)))

# Effects of the level screen.
sheet("img/effect",
      ("ef_glow.png", 96, 96, "glow", (255, 240, 160)),
      ("ef_flash.png", 96, 96, "glow", (255, 255, 255)),
      ("ef_ring.png", 96, 96, "ring", (255, 255, 255)),
      ("ef_rays.png", 128, 128, "glow", (255, 230, 120)),
      ("ef_star_fly.png", 64, 64, "disc", (255, 230, 80)),
      ("ef_bolt.png", 720, 24, "rect", (170, 240, 255)),
      ("ef_coin.png", 40, 40, "disc", (250, 200, 0)),
      ("ef_key.png", 64, 64, "panel", (230, 190, 40)),
      ("ef_bonus_banner.png", 480, 120, "panel", (250, 120, 30)),
      ("ef_warning.png", 72, 60, "shade", (255, 0, 0)),
      ("ef_swap.png", 100, 100, "ring", (180, 255, 180)),
      ("ef_bomb.png", 120, 120, "glow", (255, 120, 20)),
      ("ef_ranse.png", 80, 80, "glow", (255, 255, 255)),
      ("ef_smoke.png", 80, 80, "glow", (160, 160, 160)),
      ("ef_tear.png", 10, 16, "disc", (120, 200, 255)))

# The transition iris: its alpha > 0.5 area is the hole; at scale 3 it covers 720 x 1280.
sheet("img/ani_common", ("back_mesh.png", 492, 492, "disc", WHITE))

# Role, partner, poses.
sheet("img/ani_kivra",
      ("kivra_idle.png", 80, 100, "panel", (240, 120, 150)),
      ("kivra_worry.png", 80, 100, "panel", (150, 120, 240)),
      ("kivra_swap.png", 80, 100, "panel", (240, 180, 90)),
      ("kivra_happy.png", 80, 100, "panel", (255, 200, 60)),
      ("kivra_cry.png", 80, 100, "panel", (120, 140, 200)),
      ("popo.png", 70, 80, "panel", (120, 200, 250)),
      ("yoyo.png", 70, 80, "panel", (250, 150, 210)))

sheet("img/ani_bird",
      ("bird_1.png", BALL, BALL, "bubble", (255, 150, 150)),
      ("bird_2.png", BALL, BALL, "bubble", (150, 200, 255)),
      ("bird_3.png", BALL, BALL, "bubble", (170, 240, 150)))

# Bosses (level "pic" + ".png"), skills.
sheet("img/role",
      *[("boss_%d.png" % n, 96, 96, "bubble", rgb) for n, rgb in
        ((1, (120, 40, 160)), (2, (160, 60, 30)), (3, (30, 110, 120)))],
      *[("skill%d.png" % n, 64, 64, "panel", (90 + 30 * n, 110, 200 - 20 * n)) for n in range(1, 6)],
      ("role_icon_max.png", 48, 24, "panel", (250, 60, 60)))

# Items: icons of every item, pre-level slot frames.
ITEM_ICONS = ["f", "upball", "uptime", "flower", "shield", "light", "colour", "energy", "dm", "coin", "vit"]
sheet("img/bt_start",
      *[("icon_%s.png" % k, 64, 64, "panel", (60 + 17 * i, 200 - 11 * i, 120 + 9 * i))
        for i, k in enumerate(ITEM_ICONS)],
      ("bt_start_icon_1.png", 96, 96, "panel", (120, 120, 120)),
      ("bt_start_icon_2.png", 96, 96, "panel", (90, 200, 90)))

# Pre-level item tips ("des_str") and the goal banners of the start tip.
sheet("img/bt_start_tips",
      *[("tips_%s.png" % k, 200, 60, "panel", (70, 90, 150)) for k in ITEM_ICONS[:5]],
      ("start_tip_banner.png", 600, 200, "panel", (40, 60, 140)),
      *[("start_tip_%d.png" % n, 400, 80, "bands", (255, 240, 200)) for n in (0, 1, 2, 3, 4, 6)])

sheet("img/bt_review", ("bt_review_heimu.png", 720, 1280, "rect", BLACK))

sheet("img/stage",
      *[("btn_%d.png" % n, 80, 80, "panel", (60 + 40 * n, 160, 220 - 30 * n)) for n in (0, 2, 3, 4)],
      ("common_icon_point.png", 40, 50, "panel", (255, 80, 80)),
      ("stage_chapter_frame_0.png", 200, 120, "panel", (100, 100, 100)))

sheet("img/shop",
      *[("shop_%s.png" % k, 64, 64, "panel", rgb) for k, rgb in
        (("coin", (250, 200, 0)), ("coin_2", (250, 190, 0)), ("coin_3", (250, 180, 0)), ("coin_4", (250, 170, 0)),
         ("dm", (80, 200, 250)), ("dm_2", (70, 190, 250)), ("dm_3", (60, 180, 250)), ("dm_4", (50, 170, 250)),
         ("vit", (250, 90, 90)), ("vit_2", (240, 80, 80)), ("first", (250, 120, 200)), ("pack", (160, 120, 250)))],
      ("shop_meiyuan.png", 32, 32, "disc", (60, 180, 60)))

sheet("img/sign_task",
      *[("task_%s.png" % k, 64, 64, "panel", (80, 150, 110)) for k in
        ("aim", "burst", "item", "jar", "play", "power", "score")],
      *[("ach_%s.png" % k, 64, 64, "panel", (150, 110, 80)) for k in
        ("burst", "chapter", "clear", "jar", "stage", "star")],
      ("sign_select.png", 96, 120, "panel", (250, 220, 120)),
      ("sign_unselect.png", 96, 120, "panel", (180, 180, 180)))

sheet("img/friend",
      ("friend_rewardbox_off.png", 80, 80, "panel", (140, 140, 140)),
      ("friend_rewardbox_on.png", 80, 80, "panel", (250, 200, 60)),
      # The invitation dialog's rows: row back, picture place, invite button.
      ("friend_cell.png", 60, 60, "panel", (90, 130, 200)),
      ("friend_head.png", 96, 96, "disc", (200, 200, 210)),
      ("friend_invite.png", 80, 36, "panel", (80, 180, 80)))

# The timed match's entry dialog: tier arrows, collect buttons, the collected mark, panels.
sheet("img/bt_polt",
      ("week_arrow_left.png", 48, 72, "panel", (250, 220, 120)),
      ("week_arrow_right.png", 48, 72, "panel", (250, 220, 120)),
      ("week_receive.png", 120, 64, "panel", (250, 150, 40)),
      ("week_done.png", 44, 44, "disc", (80, 200, 80)),
      ("week_panel.png", 72, 72, "shade", (60, 40, 90)))

# The tutorial overlay: the pointing hand and the message bubble (its text area is 150 x 220).
sheet("img/ani_common",
      ("newbie_hand.png", 56, 72, "panel", (255, 224, 190)),
      ("newbie_mess.png", 180, 240, "panel", (255, 250, 230)))

# Font page: glyph cells of shangchengziti.fnt.
FONT_CHARS = " 0123456789/+X:SD%-*.$ABCEFGHIJKLMNOPQRTUVWYZabcdefghijklmnopqrstuvwxyz"
FONT_CELL = (16, 24)
FONT_COLS = 16
FONT_PAGE = (FONT_CELL[0] * FONT_COLS, FONT_CELL[1] * ((len(FONT_CHARS) + FONT_COLS - 1) // FONT_COLS))
sheet("font/shangchengziti_0", ("font_shangchengziti.png", FONT_PAGE[0], FONT_PAGE[1], "bands", WHITE))

# Sheets the level does not draw from yet: one frame each, so every sheet loads.
for name in ("ani_cloud", "ani_map", "bt_common", "bt_pause", "bt_polt", "dialog", "evaluate", "menu",
             "package"):
    sheet("img/" + name, ("dummy_%s.png" % name, 2, 2, "rect", WHITE))

# The loading order of the 23 sheets.
SHEET_ORDER = ["font/shangchengziti_0"] + ["img/" + n for n in (
    "ani_bird", "ani_cloud", "ani_common", "ani_map", "ani_kivra", "bt_common", "bt_pause", "bt_polt",
    "bt_review", "bt_start", "bt_start_tips", "dialog", "common", "effect", "evaluate", "friend", "menu",
    "package", "role", "shop", "sign_task", "stage")]


def all_frame_names():
    return {f[0] for frames in FRAMES.values() for f in frames}


def pack(frames):
    """Shelf packing, tallest first; returns (width, height, {name: (x, y, w, h)})."""
    widest = max(f[1] for f in frames)
    limit = max(widest, 512)
    order = sorted(frames, key=lambda f: (-f[2], -f[1], f[0]))
    x = y = shelf = 0
    width = 0
    places = {}
    for name, w, h, _, _ in order:
        if x + w > limit:
            x, y, shelf = 0, y + shelf + 1, 0
        places[name] = (x, y, w, h)
        x += w + 1
        shelf = max(shelf, h)
        width = max(width, x - 1)
    return width, y + shelf, places


def plist_sheet(texture, size, places):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', "<dict>", "    <key>frames</key>", "    <dict>"]
    for name in sorted(places):
        x, y, w, h = places[name]
        lines += ["        <key>%s</key>" % name, "        <dict>",
                  "            <key>frame</key><string>{{%d,%d},{%d,%d}}</string>" % (x, y, w, h),
                  "            <key>offset</key><string>{0,0}</string>",
                  "            <key>rotated</key><false/>",
                  "            <key>sourceColorRect</key><string>{{0,0},{%d,%d}}</string>" % (w, h),
                  "            <key>sourceSize</key><string>{%d,%d}</string>" % (w, h),
                  "        </dict>"]
    lines += ["    </dict>", "    <key>metadata</key>", "    <dict>",
              "        <key>format</key><integer>2</integer>",
              "        <key>realTextureFileName</key><string>%s</string>" % texture,
              "        <key>size</key><string>{%d,%d}</string>" % size,
              "        <key>textureFileName</key><string>%s</string>" % texture,
              "    </dict>", "</dict>", "</plist>", ""]
    return "\n".join(lines)


def fnt_text():
    w, h = FONT_CELL
    lines = ['info face="shangchengziti" size=%d bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
             'padding=0,0,0,0 spacing=1,1' % h,
             "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0" % (h, h - 4, FONT_PAGE[0],
                                                                                   FONT_PAGE[1]),
             'page id=0 file="shangchengziti_0.png"',
             "chars count=%d" % len(FONT_CHARS)]
    for i, ch in enumerate(FONT_CHARS):
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15"
                     % (ord(ch), (i % FONT_COLS) * w, (i // FONT_COLS) * h, w, h, w))
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------- particles

def particle(duration, life, count, rgb, texture, position_type=0, speed=120, gravity=(0, 0),
             size=(24, 4), blend=(770, 1), life_var=None):
    """Engine particle plist values (the keys our reader and a renderer would use)."""
    r, g, b = (c / 255.0 for c in rgb)
    return {
        "duration": float(duration), "maxParticles": count, "particleLifespan": float(life),
        "particleLifespanVariance": round(life * 0.25, 3) if life_var is None else float(life_var), "positionType": position_type,
        "emitterType": 0, "angle": 90.0, "angleVariance": 180.0, "speed": float(speed),
        "speedVariance": float(speed) / 3, "gravityx": float(gravity[0]), "gravityy": float(gravity[1]),
        "radialAcceleration": 0.0, "tangentialAcceleration": 0.0,
        "sourcePositionx": 0.0, "sourcePositiony": 0.0, "sourcePositionVariancex": 4.0,
        "sourcePositionVariancey": 4.0, "startParticleSize": float(size[0]),
        "startParticleSizeVariance": float(size[0]) / 4, "finishParticleSize": float(size[1]),
        "finishParticleSizeVariance": 0.0, "rotationStart": 0.0, "rotationStartVariance": 180.0,
        "rotationEnd": 0.0, "rotationEndVariance": 180.0,
        "startColorRed": r, "startColorGreen": g, "startColorBlue": b, "startColorAlpha": 1.0,
        "startColorVarianceRed": 0.0, "startColorVarianceGreen": 0.0, "startColorVarianceBlue": 0.0,
        "startColorVarianceAlpha": 0.0, "finishColorRed": r, "finishColorGreen": g, "finishColorBlue": b,
        "finishColorAlpha": 0.0, "finishColorVarianceRed": 0.0, "finishColorVarianceGreen": 0.0,
        "finishColorVarianceBlue": 0.0, "finishColorVarianceAlpha": 0.0,
        "blendFuncSource": blend[0], "blendFuncDestination": blend[1], "textureFileName": "gres/par/" + texture,
    }


PARTICLES = {
    # Shown while the role power is ready: endless.
    "Kivra2_battle_effect2.plist": particle(-1, 0.8, 40, (255, 200, 80), "star.png", speed=60),
    # A star landing in the head-up display; also each HUD star's "par".
    "Kivra2_battle_star1.plist": particle(0.3, 0.6, 30, (255, 230, 100), "star.png"),
    # Jar catches by colour, and of any other bubble; the pooled colour bursts use them too.
    **{"Kivra2_battle_xingguang_%s.plist" % k: particle(0.3, 0.4, 12, COLOURS[k], "star.png", position_type=1,
                                                         life_var=0.1) for k in "12345"},
    "Kivra2_battle_xingguang_7.plist": particle(0.3, 0.4, 12, (255, 255, 255), "star.png", position_type=1,
                                                life_var=0.1),
    "yeziguan.plist": particle(0.3, 0.6, 16, (120, 220, 90), "leaf.png", gravity=(0, -200)),
    # Black hole: three layers.
    "Kivra2_battle_heidong1.plist": particle(0.3, 0.3, 30, (60, 20, 90), "dot.png", speed=-80),
    "Kivra2_battle_heidong2.plist": particle(0.3, 0.3, 20, (140, 60, 200), "dot.png", speed=-60),
    "Kivra2_battle_heidong3.plist": particle(0.3, 0.3, 10, (255, 255, 255), "star.png", speed=-40),
    # Feathers of a collected bird.
    "bubble_bird_feather.plist": particle(0.4, 0.6, 16, (255, 255, 255), "leaf.png", gravity=(0, -150)),
    # Outside the level: the current stage on the map, and the win dialog's stars.
    "Kivra2_zhangjieanniuxuanzhuan.plist": particle(-1, 1.0, 30, (255, 240, 160), "star.png", speed=40),
    "jiesuan.plist": particle(0.5, 0.8, 40, (255, 220, 80), "star.png"),
    "jiesuan3.plist": particle(0.5, 0.8, 40, (255, 255, 200), "star.png"),
    "jiesun4.plist": particle(0.5, 0.8, 40, (255, 180, 60), "dot.png"),
}

PARTICLE_TEXTURES = {
    "dot.png": (16, 16, "glow", WHITE),
    "star.png": (16, 16, "disc", WHITE),
    "leaf.png": (12, 16, "disc", WHITE),
}


def plist_value(v):
    if isinstance(v, bool):
        return "<true/>" if v else "<false/>"
    if isinstance(v, int):
        return "<integer>%d</integer>" % v
    if isinstance(v, float):
        return "<real>%s</real>" % repr(round(v, 6))
    return "<string>%s</string>" % v


def plist_dict(values):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', "<dict>"]
    for key in sorted(values):
        lines.append("    <key>%s</key>%s" % (key, plist_value(values[key])))
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines)


# ---------------------------------------------------------------- loose pictures

def background_names(content):
    """Every "bg_str" of the chapter and timed-match tables."""
    names = set()
    for table in ("chapter_config.dat", "time_config.dat"):
        with open(os.path.join(content, "gres", "dat", table), encoding="utf-8") as f:
            for record in json.load(f):
                if record.get("bg_str"):
                    names.add(record["bg_str"])
    return sorted(names)


def background(index):
    """720 x 1280, a sky of four bands tinted per picture."""
    c = Canvas(720, 1280)
    base = ((90, 150, 220), (220, 150, 90), (120, 200, 140), (170, 120, 210), (210, 200, 110),
            (100, 190, 200), (200, 110, 130))[index % 7]
    for band in range(4):
        c.rect(0, band * 320, 720, 320, shade(base, 1.0 - band * 0.15))
    return c


SANTU = {  # pictures loaded by path, not from sheets
    **{"icon_%s.png" % k: (64, 64, "panel", (60 + 17 * i, 200 - 11 * i, 120 + 9 * i))
       for i, k in enumerate(ITEM_ICONS[:5])},
    "week_match_0.png": (160, 70, "panel", (80, 180, 80)),
    "week_match_1.png": (160, 70, "panel", (200, 140, 60)),
    "week_check.png": (48, 48, "panel", (80, 200, 80)),
    "shop_icon_1.png": (140, 60, "panel", (120, 120, 140)),
    "shop_icon_2.png": (140, 60, "panel", (240, 170, 60)),
    "task_0.png": (120, 56, "panel", (250, 180, 50)),
    "task_1.png": (120, 56, "panel", (80, 170, 230)),
    "task_2.png": (120, 56, "panel", (140, 140, 140)),
}


# ---------------------------------------------------------------- main

def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode, **({} if mode == "wb" else {"encoding": "utf-8", "newline": "\n"})) as f:
        f.write(data)


def check():
    names = [f[0] for frames in FRAMES.values() for f in frames]
    dupes = sorted({n for n in names if names.count(n) > 1})
    if dupes:
        raise SystemExit("frame names used twice: %s" % ", ".join(dupes))
    if sorted(SHEET_ORDER) != sorted(FRAMES):
        raise SystemExit("the sheet order and the sheets differ")


def main():
    check()
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--content", default=os.path.join(here, "..", "content"), help="content folder to write")
    content = ap.parse_args().content
    gres = os.path.join(content, "gres")
    total = 0

    for path in SHEET_ORDER:
        frames = FRAMES[path]
        w, h, places = pack(frames)
        canvas = Canvas(w, h)
        for name, fw, fh, style, rgb in frames:
            x, y, _, _ = places[name]
            canvas.blit(draw(style, fw, fh, rgb), x, y)
        png = canvas.png()
        base = os.path.basename(path)
        write(os.path.join(gres, path + ".png"), png)
        write(os.path.join(gres, path + ".plist"), plist_sheet(base + ".png", (w, h), places))
        total += len(png)
    write(os.path.join(gres, "font", "shangchengziti.fnt"), fnt_text())

    for i, name in enumerate(background_names(content)):
        png = background(i).png()
        write(os.path.join(gres, "pic", name), png)
        total += len(png)

    for name, (w, h, style, rgb) in sorted(SANTU.items()):
        png = draw(style, w, h, rgb).png()
        write(os.path.join(gres, "img", "santu", name), png)
        total += len(png)

    for name, values in sorted(PARTICLES.items()):
        write(os.path.join(gres, "par", name), plist_dict(values))
    for name, (w, h, style, rgb) in sorted(PARTICLE_TEXTURES.items()):
        png = draw(style, w, h, rgb).png()
        write(os.path.join(gres, "par", name), png)
        total += len(png)

    print("wrote %d sheets, %d particle files; %d KB of pictures" % (len(SHEET_ORDER), len(PARTICLES),
                                                                  total // 1024))


if __name__ == "__main__":
    main()
