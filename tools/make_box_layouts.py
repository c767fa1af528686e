#!/usr/bin/env python3
"""Writes the layouts of the small pop-up boxes of the chapter map: the social pages, the
advert reward, the compensation, the gift and the rating prompt (content/res/*.json,
format: engine/LAYOUT.md).

Standard library only; reproducible. Uses the builders and the frame check of
make_level_layouts.py and the dialog frame of make_map_layouts.py.

    python3 tools/make_box_layouts.py [--content DIR]

Each box is a full-screen "shade" (taps stay off the map behind it) and a centred
full-screen "back" holding a panel and the buttons; its timeline scales "back" in and out
over the frame ranges the boxes play.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_level_layouts import bmtext, content_folder, doc, node, pulse, sprite, track, write_layouts  # noqa: E402
from make_map_layouts import W, H, button, dialog_back, shade  # noqa: E402


def scale_in(start, end):
    return track("back", "scale", (start, 0.3, "sineOut"), (end, 1.0))


def scale_out(start, end):
    return track("back", "scale", (start, 1.0, "sineIn"), (end, 0.3))


def text(name, words, **keys):
    return node(name, "Text", text=words, fontSize=keys.pop("fontSize", 26), **keys)


def ok_button(position, word="OK"):
    return button("btn_ok", [240, 90], position=position, children=[bmtext("word", word, position=[120, 45])])


def close_button(name, position):
    return button(name, [70, 70], position=position, children=[bmtext("word", "X", position=[35, 35])])


def box(name, kids, panel_size):
    return node(name, position=[0, 0], size=[W, H], children=[shade(), dialog_back(kids, panel_size)])


# ---------------------------------------------------------------- the boxes

def page_button(name, y, title):
    """A social page: its name and the coin badge of the one-time bonus."""
    return button(name, [420, 110], position=[360, y], children=[
        text("title", title, position=[170, 55]),
        sprite("gold", "icon_coin.png", position=[350, 55], scale=0.8, children=[
            bmtext("num", "200", position=[32, -6], scale=0.6)]),
    ])


def box_facebook():
    kids = [
        text("title", "Follow us", position=[360, 960], fontSize=34),
        page_button("btn_zembrak", 820, "Zembrak"),
        page_button("btn_kivra", 660, "Kivra"),
        close_button("btn_exit", [620, 1020]),
    ]
    return doc(box("box_facebook", kids, [620, 640]), {"open": [0, 60], "close": [100, 130]},
               [scale_in(0, 60), scale_out(100, 130)], 130)


def box_video():
    kids = [
        sprite("video", "main_ad_btn.png", position=[360, 860], scale=1.4),
        sprite("coin", "icon_coin.png", position=[280, 720]),
        bmtext("coin_num", "+100", position=[280, 660], scale=0.8),
        sprite("dm", "icon_dm.png", position=[440, 720]),
        bmtext("dm_num", "+30", position=[440, 660], scale=0.8),
        ok_button([360, 520]),
    ]
    tracks = [scale_in(0, 60), pulse("video", 100, 260, 1.4, 1.55), scale_out(300, 320)]
    return doc(box("box_video", kids, [600, 640]), {"open": [0, 60], "idle": [100, 260], "ok": [300, 320]},
               tracks, 320)


def box_veteran():
    def row(y, icon, was, now):
        return [sprite(icon + "_%d" % y, icon + ".png", position=[170, y], scale=0.8),
                bmtext(was, position=[300, y]), bmtext(now, position=[500, y])]

    kids = [
        text("title", "Welcome back", position=[360, 960], fontSize=34),
        sprite("score", "main_star.png", position=[170, 840]),
        bmtext("ori_score", position=[300, 840]),
        *row(740, "icon_coin", "ori_coin", "cur_coin"),
        sprite("dm", "icon_dm.png", position=[170, 640], scale=0.8),
        bmtext("cur_dm", position=[500, 640]),
        ok_button([360, 480]),
    ]
    return doc(box("box_veteran", kids, [620, 680]), {"open": [0, 60], "close": [100, 135]},
               [scale_in(0, 60), scale_out(100, 135)], 135)


def box_present():
    gifts = []
    for k, item in enumerate(("colour", "energy", "f")):
        x = 220 + 140 * k
        gifts += [sprite("item_%d" % k, "icon_%s.png" % item, position=[x, 760]),
                  bmtext("num_%d" % k, "X3", position=[x, 690], scale=0.8)]
    kids = [text("title", "A gift for you", position=[360, 920], fontSize=34), *gifts, ok_button([360, 540])]
    return doc(box("box_present", kids, [600, 600]))


def box_5star():
    stars = [sprite("star_%d" % k, "main_star.png", position=[200 + 80 * k, 820], scale=1.4) for k in range(5)]
    kids = [
        text("title", "Enjoying the game? Rate it!", position=[360, 940], fontSize=30),
        *stars,
        ok_button([360, 560], "RATE"),
        close_button("exit", [620, 1000]),
    ]
    tracks = [scale_in(0, 100), pulse("star_2", 100, 265, 1.4, 1.7), scale_out(300, 350)]
    return doc(box("box_5star", kids, [620, 640]), {"open": [0, 100], "idle": [100, 265], "close": [300, 350]},
               tracks, 350)


def main():
    content = content_folder(__doc__)
    layouts = {"box_facebook": box_facebook(), "box_video": box_video(), "box_veteran": box_veteran(),
               "box_present": box_present(), "box_5star": box_5star()}
    write_layouts(layouts, content)


if __name__ == "__main__":
    main()
