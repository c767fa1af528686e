#!/usr/bin/env python3
"""Writes the layouts of the task dialog and its two row kinds, the seven-day sign-in and the
skill dialog with its rows (content/res/*.json, format: engine/LAYOUT.md).

Standard library only; reproducible. Uses the builders and the frame check of
make_level_layouts.py and the dialog pieces of make_map_layouts.py; reads the skill table for
the number of stars of a skill row (one per level after the first).

    python3 tools/make_task_layouts.py [--content DIR]

Screen geometry (720 x 1280 design points, origin bottom-left):
  dialogs        a full-screen "shade" panel under each; "back" (sign-in: "itemBack") is full-screen
                 and centred, so its node space is the screen's
  task dialog    tabs at y 1080, the list "sv" 520 x 720 from (100, 260); rows 500 x 100
  skill dialog   the list "sv" 520 x 560 from (100, 320); rows 500 x 100
  sign-in        days 1-4 at y 900, days 5-6 and the larger day 7 at y 700; "okBtn" at (360, 450)
Rows are laid out 510 to the right of their place: the dialogs slide them in.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_level_layouts import bar, bmtext, content_folder, doc, node, pulse, sprite, track, write_layouts  # noqa: E402
from make_map_layouts import button, dialog_back, opening, shade  # noqa: E402

W, H = 720, 1280
ROW = [500, 100]
SANTU = "gres/img/santu/"


def picture_button(name, picture, size, **keys):
    """A button whose picture is a file the code swaps (tab and task states)."""
    return node(name, "Button", size=size, anchor=keys.pop("anchor", [0.5, 0.5]), texture=SANTU + picture, **keys)


def closing(path, start, end):
    return track(path, "scale", (start, 1.0, "sineIn"), (end, 0.3))


def list_view(size, at):
    return node("sv", "ScrollView", position=at, size=size, innerSize=size, direction="vertical")


def exit_button(name="exit", at=(640, 1120)):
    return button(name, [70, 70], position=list(at), children=[bmtext("word", "X", position=[35, 35])])


# ---------------------------------------------------------------- tasks

def box_task():
    kids = [
        exit_button(),
        picture_button("daily", "shop_icon_2.png", [140, 60], position=[250, 1080]),
        picture_button("achieve", "shop_icon_1.png", [140, 60], position=[470, 1080]),
        list_view([520, 720], [100, 260]),
    ]
    root = node("box_task", position=[0, 0], size=[W, H], children=[
        shade(), node("cover", position=[0, 0]), dialog_back(kids, [640, 1000])])
    tracks = [opening("back", 0, 60), pulse("exit", 100, 260, 1.0, 1.08), closing("back", 300, 350)]
    return doc(root, {"open": [0, 60], "idle": [100, 260], "close": [300, 350]}, tracks, 350)


def task_row(name, extra=()):
    back = node("back", position=[0, 0], size=ROW, children=[
        sprite("frame", "main_value_back.png", position=[250, 50], size=ROW, z=-1),
        sprite("icon", "task_play.png", position=[50, 50], scale=0.6),
        node("word", "Text", position=[230, 72], anchor=[0.5, 0.5], text="", fontSize=22),
        bmtext("count", "X0", position=[110, 24], scale=0.6),
        bar("probar", [200, 16], percent=0, position=[230, 36]),
        bmtext("pro", "0/0", position=[230, 14], scale=0.5),
        picture_button("sure", "task_1.png", [120, 56], position=[420, 50]),
        *extra,
    ])
    return doc(node(name, position=[0, 0], size=ROW, children=[back]))


# ---------------------------------------------------------------- sign-in

SIGN_SLOTS = {1: (150, 900), 2: (290, 900), 3: (430, 900), 4: (570, 900), 5: (150, 700), 6: (290, 700),
              7: (500, 700)}


def sign_slot(day):
    x, y = SIGN_SLOTS[day]
    kids = [
        sprite("item", "icon_dm.png" if day == 7 else "icon_coin.png", position=[48, 66], scale=0.8),
        bmtext("num", "*0", position=[48, 20], scale=0.6),
        bmtext("day", "*%d" % day, position=[48, 108], scale=0.5),
        sprite("sign", "main_star.png", position=[70, 96], visible=False, z=2),
    ]
    return sprite("singItem%d" % day, "sign_unselect.png", position=[x, y], scale=1.4 if day == 7 else 1.0,
                  children=kids)


def box_sign():
    item_back = node("itemBack", position=[W // 2, H // 2], anchor=[0.5, 0.5], size=[W, H], children=[
        sprite("panel", "main_top_back.png", position=[360, 760], size=[640, 760], z=-1),
        node("signLalout", position=[0, 0], size=[W, H], children=[sign_slot(d) for d in range(1, 8)]),
        button("okBtn", [240, 90], position=[360, 450], children=[bmtext("word", "OK", position=[120, 45])]),
        exit_button("closeBtn", (640, 1100)),
    ])
    root = node("box_sign", position=[0, 0], size=[W, H], children=[shade(), node("bg", position=[0, 0]), item_back])
    tracks = [opening("itemBack", 0, 40), closing("itemBack", 50, 74)]
    return doc(root, {"start": [0, 40], "stop": [50, 74]}, tracks, 74)


# ---------------------------------------------------------------- skills

SKILL_NAMES = ["Power bar", "Burst bonus", "Coin bonus", "Jar bonus", "Bomb range"]


def box_enhance():
    kids = [exit_button(), list_view([520, 560], [100, 320])]
    root = node("box_enhance", position=[0, 0], size=[W, H], children=[
        shade(), node("cover", position=[0, 0]), dialog_back(kids, [640, 880])])
    tracks = [opening("back"), closing("back", 100, 130)]
    return doc(root, {"open": [0, 50], "close": [100, 130]}, tracks, 130)


def item_enhance(stars):
    back = node("back", position=[0, 0], size=ROW, children=[
        sprite("frame", "main_value_back.png", position=[250, 50], size=ROW, z=-1),
        sprite("icon", "skill1.png", position=[50, 50]),
        *[node("txt_%d" % (i + 1), "Text", position=[190, 74], anchor=[0.5, 0.5], text=n, fontSize=22,
               visible=False) for i, n in enumerate(SKILL_NAMES)],
        bmtext("rate", "+0%", position=[190, 30], scale=0.7),
        *[sprite("star_%d" % (j + 1), "main_star.png", position=[270 + 28 * j, 74], scale=0.6, visible=False)
          for j in range(stars)],
        button("enhance", [120, 56], position=[420, 50], children=[
            sprite("coin", "icon_coin.png", position=[24, 28], scale=0.5),
            bmtext("cost", "0", position=[76, 28], scale=0.6)]),
    ])
    return doc(node("item_enhance", position=[0, 0], size=ROW, children=[back]))


def main():
    content = content_folder(__doc__)
    with open(os.path.join(content, "gres", "dat", "role_enhance.dat"), encoding="utf-8") as f:
        levels = max(len(skill["arry"]) for skill in json.load(f))

    layouts = {
        "box_task": box_task(),
        "item_task": task_row("item_task"),
        "item_achieve": task_row("item_achieve", [sprite("reward_icon", "icon_coin.png", position=[80, 24],
                                                         scale=0.5)]),
        "box_sign": box_sign(),
        "box_enhance": box_enhance(),
        "item_enhance": item_enhance(max(levels - 1, 0)),
    }
    write_layouts(layouts, content)


if __name__ == "__main__":
    main()
