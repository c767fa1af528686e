#!/usr/bin/env python3
"""Writes the layouts of the chapter map, its bars and overview, the stage-entry dialog, the
result dialogs and the dialogs' host characters (content/res/*.json, format: engine/LAYOUT.md).

Standard library only; reproducible. Uses the builders and the frame check of
make_level_layouts.py; reads the chapter table for the number of stage buttons per map.

    python3 tools/make_map_layouts.py [--content DIR]

Screen geometry (720 x 1280 design points, origin bottom-left):
  top bar        y 1180..1280          bottom bar    y 0..140
  map            stage_1 at (360, 300), each next stage 100 higher on a winding path; the map
                 opens scrolled to its bottom, so stage_1 (the tutorial's first hole) is on screen
  stage entry    "btn_1" centred at (360, 570) and "start" at (360, 270): the tutorial's holes
  dialogs        a full-screen "shade" panel under each dialog keeps taps off the map behind it;
                 "back" is full-screen and centred, so its node space is the screen's
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_level_layouts import bmtext, content_folder, doc, node, pulse, sprite, track, write_layouts  # noqa: E402

W, H = 720, 1280
FIRST_STAGE = (360, 300)
STAGE_STEP = 100
STAGE_SIZE = [100, 100]


def button(name, size, frame=None, **keys):
    """A button; without a frame it is a touchable rectangle of the given size."""
    extra = {"normal": frame, "source": "frame"} if frame else {}
    return node(name, "Button", size=size, anchor=keys.pop("anchor", [0.5, 0.5]), **extra, **keys)


def shade():
    """Swallows the taps meant for the screen under a dialog."""
    return node("shade", "Panel", anchor=[0, 0], position=[0, 0], size=[W, H], touchEnabled=True)


def dialog_back(children, frame_size):
    """The full-screen, centred "back": scaling it in the timeline scales about the screen centre."""
    panel = sprite("panel", "main_top_back.png", position=[360, 700], size=frame_size, z=-1)
    return node("back", position=[W // 2, H // 2], anchor=[0.5, 0.5], size=[W, H], children=[panel] + children)


def opening(path, start=0, end=50):
    return track(path, "scale", (start, 0.3, "sineOut"), (end, 1.0))


# ---------------------------------------------------------------- chapter map

def stage_position(j):
    return [round(360 + 200 * math.sin((j - 1) * 0.8)), FIRST_STAGE[1] + (j - 1) * STAGE_STEP]


def stage_button(j):
    kids = [bmtext("num", str(j), position=[50, 50], scale=0.8)]
    kids += [sprite("icon_%d" % i, "main_star.png", position=[20 + 30 * (i - 1), 0], scale=0.4, visible=False)
             for i in (1, 2, 3)]
    # The goal icon: categories other than 1 get their frame from the code.
    kids.append(node("mode", "Sprite", position=[88, 88], size=[40, 40], visible=False))
    return button("stage_%d" % j, STAGE_SIZE, position=stage_position(j), children=kids)


def item_stage(chapter, stages):
    top = stage_position(stages)[1]
    inner = top + 480
    back = node("back", position=[0, 0], size=[W, inner], children=[
        node("bg", "Sprite", texture="gres/pic/bg_%d.png" % chapter, position=[W // 2, inner // 2], size=[W, inner],
             z=-1),
        node("stage", position=[0, 0], size=[W, inner], children=[stage_button(j) for j in range(1, stages + 1)]),
        sprite("bird", "bird_1.png", position=[120, 900]),
        node("cloud_pre", position=[90, 220]),
        button("pre", [120, 80], position=[90, 220], children=[bmtext("word", "<", position=[60, 40])]),
        node("cloud_next", position=[360, top + 180]),
        button("next", [160, 90], position=[360, top + 180], children=[bmtext("word", "^", position=[80, 45])]),
        bmtext("cur_num", position=[330, top + 260]),
        bmtext("target_num", "/0", position=[400, top + 260]),
        node("unlock_word", position=[360, top + 320], children=[
            node("word", "Text", text="Unlock the next chapter", fontSize=24)]),
    ])
    sv = node("sv", "ScrollView", position=[0, 0], size=[W, H], innerSize=[W, inner], direction="vertical",
              children=[back])
    root = node("item_stage_%d" % chapter, position=[0, 0], size=[W, H], children=[sv])
    tracks = [track("bird", "position", (0, [120, 900], "sineInOut"), (120, [600, 960], "sineInOut"), (240, [120, 900])),
              track("bird", "frame", (0, "bird_1.png"), (40, "bird_2.png"), (80, "bird_3.png"), (120, "bird_1.png"),
                    (160, "bird_2.png"), (200, "bird_3.png"))]
    return doc(root, {"layer_ani": [0, 240]}, tracks, 240)


def ef_ani_cloud():
    root = node("ef_ani_cloud", children=[sprite("cloud", "ef_smoke.png", position=[0, 0], scale=1.5, opacity=200)])
    tracks = [track("cloud", "position", (0, [-12, 0], "sineInOut"), (90, [12, 4], "sineInOut"), (180, [-12, 0])),
              track("cloud", "opacity", (0, 200), (90, 140), (180, 200))]
    return doc(root, {"cloud1": [0, 180]}, tracks, 180)


def box_top():
    back = node("back", position=[0, H - 100], size=[W, 100], children=[
        sprite("bar_back", "main_top_back.png", position=[360, 50], size=[W, 100], z=-1),
        sprite("vit_icon", "icon_vit.png", position=[45, 50], scale=0.8),
        bmtext("num_0", position=[105, 55]),
        bmtext("vit_max", "/0", position=[160, 55], scale=0.8),
        bmtext("vit_time", "00:00", position=[120, 18], scale=0.6, visible=False),
        button("add_0", [50, 50], position=[215, 50], children=[bmtext("plus", "+", position=[25, 25])]),
        sprite("coin_icon", "icon_coin.png", position=[290, 50], scale=0.8),
        bmtext("num_1", position=[370, 55]),
        button("add_1", [50, 50], position=[455, 50], children=[bmtext("plus", "+", position=[25, 25])]),
        sprite("dm_icon", "icon_dm.png", position=[530, 50], scale=0.8),
        bmtext("num_2", position=[600, 55]),
        button("add_2", [50, 50], position=[675, 50], children=[bmtext("plus", "+", position=[25, 25])]),
    ])
    return doc(node("box_top", position=[0, 0], size=[W, H], children=[back]))


BOTTOM_FRAMES = {1: "skill1.png", 2: "task_play.png", 3: "friend_rewardbox_on.png", 4: "shop_dm.png",
                 6: "main_ad_btn.png", 7: "shop_first.png", 8: "task_score.png", 9: "stage_chapter_frame_0.png"}


def box_bottom():
    buttons = []
    for i in range(10):
        keys = {"visible": False} if i == 6 else {}  # the video button shows once an advert is ready
        buttons.append(button("btn_%d" % i, [66, 66], BOTTOM_FRAMES.get(i), position=[36 + 72 * i, 70], **keys))
    back = node("back", position=[0, 0], size=[W, 140], children=[
        sprite("bar_back", "main_top_back.png", position=[360, 70], size=[W, 140], z=-1),
        *buttons,
        sprite("tips", "main_star.png", position=[36 + 72 * 2 + 26, 100], scale=0.4, visible=False, z=2),
    ])
    return doc(node("box_bottom", position=[0, 0], size=[W, 140], children=[back]))


def box_overview():
    cards = []
    for c in range(1, 7):
        col, row = (c - 1) % 2, (c - 1) // 2
        cards.append(node("chapter_%d" % c, "Sprite", position=[155 + 290 * col, 850 - 290 * row], size=[260, 240],
                          children=[
                              bmtext("lv", "1-1", position=[130, 200], scale=0.8),
                              node("lock", "Sprite", position=[130, 120], size=[60, 60], visible=False),
                              sprite("star", "main_star.png", position=[70, 45], scale=0.6, visible=False),
                              bmtext("count", "0/0", position=[160, 45], scale=0.7, visible=False),
                              button("btn", [260, 240], anchor=[0, 0], position=[0, 0]),
                          ]))
    # Laid out 600 to the right of its shown place: the bar slides it in.
    back = node("back", position=[60 + 600, 140], size=[600, 1000], children=[
        sprite("panel", "main_top_back.png", position=[300, 500], size=[600, 1000], z=-1),
        bmtext("cur_lv", "1", position=[180, 60]),
        button("me", [160, 70], position=[450, 60], children=[bmtext("word", "ME", position=[80, 35])]),
        *cards,
    ])
    bg = button("bg", [W, H], anchor=[0, 0], position=[0, 0])
    return doc(node("box_overview", position=[0, 0], size=[W, H], children=[bg, back]))


# ---------------------------------------------------------------- stage entry

SLOT_X = (200, 360, 520)
SLOT_Y = 570


def box_stage():
    slots, frames = [], []
    for j, x in enumerate(SLOT_X):
        frames.append(sprite("frame_%d" % j, "bt_start_icon_1.png", position=[x, SLOT_Y]))
        slots.append(button("btn_%d" % j, [120, 120], position=[x, SLOT_Y], children=[
            bmtext("count", "X0", position=[92, 18], scale=0.7, visible=False),
            sprite("coin", "icon_coin.png", position=[28, 16], scale=0.5, visible=False),
            bmtext("cost", "0", position=[80, 16], scale=0.7, visible=False),
            sprite("check", "bt_start_icon_2.png", position=[100, 100], scale=0.4, visible=False),
        ]))
    kids = [
        bmtext("level_num", "1", position=[360, 1060]),
        *[sprite("star_%d" % i, "main_star.png", position=[260 + 100 * i, 960], visible=False) for i in range(3)],
        *[sprite("type_%d" % t, "start_tip_%d.png" % t, position=[360, 840], scale=0.5, visible=False)
          for t in range(5)],
        *frames, *slots,
        sprite("tips", "tips_upball.png", position=[360, 420]),
        button("start", [240, 90], position=[360, 270], children=[bmtext("word", "5", position=[150, 45])]),
        button("exit", [70, 70], position=[630, 1080], children=[bmtext("word", "X", position=[35, 35])]),
        button("video", [90, 90], "main_ad_btn.png", position=[130, 270], visible=False),
        sprite("vit_icon", "icon_vit.png", position=[120, 1060], visible=False),
    ]
    root = node("box_stage", position=[0, 0], size=[W, H], children=[
        shade(), node("cover", position=[0, 0]), dialog_back(kids, [620, 900])])
    tracks = [opening("back"), track("back", "scale", (100, 1.0, "sineIn"), (130, 0.3))]
    return doc(root, {"open": [0, 50], "close": [100, 130]}, tracks, 130)


# ---------------------------------------------------------------- results

def box_win():
    frames = [node("star_frame_%d" % i, position=[240 + 120 * i, 930 + (30 if i == 1 else 0)], anchor=[0.5, 0.5],
                   size=[100, 100], children=[sprite("star", "main_star.png", position=[50, 50], visible=False)])
              for i in range(3)]
    kids = [
        *frames,
        bmtext("score_num", position=[360, 800]),
        sprite("coin", "icon_coin.png", position=[300, 700]),
        bmtext("coin_num", "+0", position=[400, 700]),
        sprite("vit", "icon_vit.png", position=[300, 620], visible=False),
        bmtext("vit_num", position=[400, 620], visible=False),
        button("continue", [240, 90], position=[360, 420], children=[bmtext("word", ">", position=[120, 45])]),
        button("fbshare", [120, 90], position=[580, 420]),
        button("video", [90, 90], "main_ad_btn.png", position=[140, 420], visible=False),
    ]
    root = node("box_win", position=[0, 0], size=[W, H], children=[shade(), dialog_back(kids, [620, 760])])
    tracks = [opening("back"), pulse("star_frame_1", 200, 245)]
    return doc(root, {"open": [0, 50], "idle": [200, 245]}, tracks, 245)


def box_fail():
    kids = [
        sprite("cry", "kivra_cry.png", position=[360, 900]),
        bmtext("score_num", position=[360, 740]),
        button("continue", [240, 90], position=[360, 420], children=[bmtext("word", ">", position=[120, 45])]),
        button("restart", [120, 90], position=[580, 420]),
        button("video", [90, 90], "main_ad_btn.png", position=[140, 420], visible=False),
    ]
    root = node("box_fail", position=[0, 0], size=[W, H], children=[shade(), dialog_back(kids, [620, 760])])
    tracks = [opening("back"), pulse("cry", 200, 250, 1.0, 1.05)]
    return doc(root, {"open": [0, 50], "idle": [200, 250]}, tracks, 250)


def box_revive2():
    kids = [
        sprite("dm_icon", "icon_dm.png", position=[320, 700]),
        bmtext("cost", "0", position=[400, 700]),
        button("btn_ok", [240, 90], position=[360, 560], children=[bmtext("word", "OK", position=[120, 45])]),
        button("exit", [70, 70], position=[620, 900], children=[bmtext("word", "X", position=[35, 35])]),
        button("video", [90, 90], "main_ad_btn.png", position=[140, 560], visible=False),
    ]
    return doc(node("box_revive2", position=[0, 0], size=[W, H], children=[shade(), dialog_back(kids, [620, 560])]))


# ---------------------------------------------------------------- host characters

def host(name, body, frame):
    """Frames 0-50 enter, 100-450 idle, 500-550 leave."""
    root = node(name, children=[sprite(body, frame, anchor=[0.5, 0], position=[0, 0])])
    tracks = [track(body, "scale", (0, 0.2, "sineOut"), (50, 1.0), (100, 1.0, "sineInOut"), (275, 1.05, "sineInOut"),
                    (450, 1.0), (500, 1.0, "sineIn"), (550, 0.2)),
              track(body, "opacity", (0, 0), (50, 255), (500, 255), (550, 0))]
    return doc(root, {"enter": [0, 50], "idle": [100, 450], "leave": [500, 550]}, tracks, 550)


def main():
    content = content_folder(__doc__)
    with open(os.path.join(content, "gres", "dat", "chapter_config.dat"), encoding="utf-8") as f:
        chapters = json.load(f)

    layouts = {"item_stage_%d" % c["id"]: item_stage(c["id"], len(c["stages_ints"])) for c in chapters}
    layouts.update({
        "ef_ani_cloud": ef_ani_cloud(), "box_top": box_top(), "box_bottom": box_bottom(),
        "box_overview": box_overview(), "box_stage": box_stage(), "box_win": box_win(), "box_fail": box_fail(),
        "box_revive2": box_revive2(),
        "ani_kivra_momo_1": host("ani_kivra_momo_1", "momo_body", "kivra_happy.png"),
        "ani_kivra_nini_1": host("ani_kivra_nini_1", "nini_body", "kivra_idle.png"),
    })
    write_layouts(layouts, content)


if __name__ == "__main__":
    main()
