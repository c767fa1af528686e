#!/usr/bin/env python3
"""Writes the layout of the friend-invitation dialog with its friend and reward cells
(content/res/box_facebook_invite.json, format: engine/LAYOUT.md).

Standard library only; reproducible. Uses the builders and the frame check of
make_level_layouts.py and the button of make_map_layouts.py.

    python3 tools/make_invite_layouts.py [--content DIR]

Screen geometry (720 x 1280 design points, origin bottom-left):
  "itemBack"    full screen, centred (the opening scales it about the screen centre); it takes
                the taps meant for the map behind it
  friend list   x 60..660, y 300..860, one 600 x 120 row per friend and a last invite row
  tier          bar at y 960, the reward box button "callectBtn" at (620, 960)
  preview       "messLayout" is full screen (a tap on it hides the preview); its "mess" grows
                upwards from (470, 1010) to 245 x (m + 1) x 50 for m rewards, the code placing
                each reward cell at y (m - j) x 55 - 42; "receiveBtn" sits under it
  templates     "cell" and "rewardcell" stay hidden in the layout; the code shows their clones
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_level_layouts import content_folder, doc, node, sprite, track, write_layouts  # noqa: E402
from make_map_layouts import button  # noqa: E402

W, H = 720, 1280
LIST = (60, 300, 600, 560)  # x, y, width, height
ROW = (600, 120)
PREVIEW_AT = (470, 1010)


def text(name, value, **keys):
    return node(name, "Text", text=value, fontSize=keys.pop("fontSize", 24), **keys)


def friend_cell():
    """One friend row: the downloaded picture goes at "head"."""
    return node("cell", "Panel", anchor=[0, 0], position=[LIST[0], LIST[1]], size=list(ROW), visible=False,
                children=[
                    sprite("frame", "friend_cell.png", position=[ROW[0] // 2, ROW[1] // 2], size=list(ROW), z=-1),
                    sprite("head_back", "friend_head.png", position=[80, 60]),
                    node("head", position=[80, 60]),
                    button("askBtn", [160, 70], "friend_invite.png", position=[500, 60],
                           children=[text("word", "Invite", position=[80, 35])]),
                ])


def reward_cell():
    """One reward of the preview: its icon and "X<count>"."""
    return node("rewardcell", "Panel", anchor=[0, 0], position=[0, 0], size=[245, 50], visible=False, children=[
        node("rewardtype", "ImageView", image="icon_dm.png", source="frame", anchor=[0.5, 0.5], position=[40, 25],
             scale=0.7),
        text("rewardnum", "X0", position=[150, 25]),
    ])


def box_facebook_invite():
    item_back = node("itemBack", "Panel", anchor=[0.5, 0.5], position=[W // 2, H // 2], size=[W, H],
                     touchEnabled=True, children=[
                         sprite("panel", "main_top_back.png", position=[360, 660], size=[640, 900], z=-1),
                         text("title", "Invite friends", position=[360, 1060], fontSize=32),
                         button("closeBtn", [70, 70], position=[640, 1080],
                                children=[text("word", "X", position=[35, 35])]),
                         node("probar", position=[90, 940], size=[460, 40], children=[
                             node("loadingBar", "LoadingBar", image="main_bar_back.png", source="frame",
                                  direction="left", percent=0, anchor=[0, 0.5], position=[0, 20], size=[360, 16]),
                             text("loadingTest", "0/0", position=[410, 20]),
                         ]),
                         button("callectBtn", [80, 80], "friend_rewardbox_off.png", position=[620, 960]),
                         node("list", "ListView", anchor=[0, 0], position=[LIST[0], LIST[1]],
                              size=[LIST[2], LIST[3]], direction="vertical", itemsMargin=10),
                         friend_cell(),
                         reward_cell(),
                         button("inviteBtn", [240, 90], "friend_invite.png", position=[360, 220],
                                children=[text("word", "Invite", position=[120, 45], fontSize=30)]),
                     ])
    mess = node("mess", "ImageView", image="main_top_back.png", source="frame", anchor=[0, 0],
                position=list(PREVIEW_AT), size=[245, 50], children=[
                    button("receiveBtn", [160, 60], "friend_invite.png", position=[122, -40],
                           children=[text("word", "Claim", position=[80, 30])]),
                ])
    mess_layout = node("messLayout", "Panel", anchor=[0, 0], position=[0, 0], size=[W, H], touchEnabled=True,
                       visible=False, children=[mess])
    root = node("box_facebook_invite", position=[0, 0], size=[W, H], children=[item_back, mess_layout])
    # 60 frames a second: "stop" lasts 0.4 s, the dialog's removal delay.
    tracks = [track("itemBack", "scale", (0, 0.3, "sineOut"), (30, 1.0), (40, 1.0, "sineIn"), (64, 0.3))]
    return doc(root, {"start": [0, 30], "stop": [40, 64]}, tracks, 64)


def main():
    write_layouts({"box_facebook_invite": box_facebook_invite()}, content_folder(__doc__))


if __name__ == "__main__":
    main()
