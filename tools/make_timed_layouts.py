#!/usr/bin/env python3
"""Writes the layouts of the timed match's entry dialog and of its ticket dialog
(content/res/*.json, format: engine/LAYOUT.md).

Standard library only; reproducible. Uses the builders of make_level_layouts.py and the
dialog parts of make_map_layouts.py, and their frame check.

    python3 tools/make_timed_layouts.py [--content DIR]

Screen geometry of the entry dialog (720 x 1280 design points, origin bottom-left; "back" is
full-screen and centred, so its node space is the screen's):
  week panel     y 940..1090: days left, countdown, the week's total, its bar and reward
  daily panel    y 760..900: countdown, arrows around the shown tier's reward, today's score,
                 its bar and the collect button
  item slots     y 570, x 200 / 360 / 520, as in the story stage entry (slot 2 takes no tap)
  start          (360, 270); the code gives it its picture
The tier buttons and arrows start without touch: the code turns them on once it knows the
day's tiers.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_level_layouts import bar, bmtext, content_folder, doc, node, sprite, track, write_layouts  # noqa: E402
from make_map_layouts import SLOT_X, SLOT_Y, W, H, button, dialog_back, opening, shade  # noqa: E402


def slot(j, x):
    return button("btn_%d" % j, [120, 120], position=[x, SLOT_Y], children=[
        bmtext("count", "X0", position=[92, 18], scale=0.7, visible=False),
        sprite("coin", "icon_coin.png", position=[28, 16], scale=0.5, visible=False),
        bmtext("cost", "0", position=[80, 16], scale=0.7, visible=False),
        sprite("check", "bt_start_icon_2.png", position=[100, 100], scale=0.4, visible=False),
    ])


def tier_button(name, position):
    return button(name, [120, 64], "week_receive.png", position=position, touchEnabled=False,
                  children=[bmtext("word", "OK", position=[60, 32], scale=0.8)])


def box_time_stage():
    week = [
        bmtext("week_time_day", "0D", position=[170, 1080]),
        bmtext("week_time", "00:00:00", position=[420, 1080], scale=0.8),
        sprite("week_reward", "icon_dm.png", position=[120, 990]),
        bmtext("score_week", "0/0", position=[330, 1000], scale=0.8),
        bar("probar_week", [320, 16], 0, position=[330, 955]),
        tier_button("week_receive", [600, 985]),
        sprite("week_check", "week_done.png", position=[600, 985], visible=False, z=2),
    ]
    daily = [
        bmtext("daily_time", "00:00:00", position=[420, 900], scale=0.8),
        button("switch_left", [48, 72], "week_arrow_left.png", position=[70, 810], touchEnabled=False),
        sprite("daily_reward", "icon_coin.png", position=[160, 810]),
        bmtext("daily_reward_count", "X0", position=[160, 765], scale=0.7),
        button("switch_right", [48, 72], "week_arrow_right.png", position=[250, 810], touchEnabled=False),
        bmtext("score_daily", "0/0", position=[420, 830], scale=0.8),
        bar("probar_daily", [240, 16], 0, position=[420, 790]),
        tier_button("daily_receive", [610, 810]),
        sprite("daily_check", "week_done.png", position=[610, 810], visible=False, z=2),
    ]
    slots, frames = [], []
    for j, x in enumerate(SLOT_X):
        frames.append(sprite("frame_%d" % j, "bt_start_icon_1.png", position=[x, SLOT_Y]))
        slots.append(slot(j, x))
    kids = [
        sprite("week_band", "week_panel.png", position=[360, 1015], size=[640, 170], z=-1),
        sprite("daily_band", "week_panel.png", position=[360, 830], size=[640, 170], z=-1),
        *week, *daily, *frames, *slots,
        sprite("tips", "tips_uptime.png", position=[360, 420]),
        button("start", [240, 90], position=[360, 270]),
        button("exit", [70, 70], position=[630, 1150], children=[bmtext("word", "X", position=[35, 35])]),
        button("video", [90, 90], "main_ad_btn.png", position=[130, 270], visible=False),
    ]
    root = node("box_time_stage", position=[0, 0], size=[W, H], children=[
        shade(), node("cover", position=[0, 0]), dialog_back(kids, [660, 1020])])
    tracks = [opening("back"), track("back", "scale", (100, 1.0, "sineIn"), (130, 0.3))]
    return doc(root, {"open": [0, 50], "close": [100, 130]}, tracks, 130)


def ticket_way(name, y, label, done_child, count=None):
    kids = [node(done_child, position=[80, 40], children=[bmtext("word", "GO", position=[0, 0], scale=0.8)])] \
        if done_child else [bmtext("word", "99", position=[80, 40], scale=0.8)]
    out = [node("word_" + name, "Text", text=label, fontSize=26, position=[250, y]),
           button(name, [160, 80], position=[560, y], children=kids)]
    if count:
        out.append(bmtext(count, "0/0", position=[420, y], scale=0.8))
    return out


def box_week_ticket():
    kids = [
        *ticket_way("btn_0", 820, "Play 3 stages today: 2 tickets", "week_gametime_play_2", "polt_count"),
        *ticket_way("btn_1", 680, "Buy a ticket for 99 diamonds", None),
        *ticket_way("btn_2", 540, "Share once today: 1 ticket", "week_gametime_share_3", "share_count"),
        button("exit", [70, 70], position=[620, 940], children=[bmtext("word", "X", position=[35, 35])]),
    ]
    root = node("box_week_ticket", position=[0, 0], size=[W, H], children=[shade(), dialog_back(kids, [620, 560])])
    return doc(root)


def main():
    content = content_folder(__doc__)
    layouts = {"box_time_stage": box_time_stage(), "box_week_ticket": box_week_ticket()}
    write_layouts(layouts, content)


if __name__ == "__main__":
    main()
