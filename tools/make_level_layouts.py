#!/usr/bin/env python3
"""Writes the level screen's layouts (content/res/*.json, format: engine/LAYOUT.md).

Standard library only; reproducible. Reads the bubble table for the bubble
layouts and the sheet list of make_sheets.py to check that every frame a
layout names exists; every particle file a layout names must exist too.

    python3 tools/make_level_layouts.py [--content DIR]

Screen geometry (720 x 1280 design points, origin bottom-left):
  board "bubbles"      top-left at (3, 1280), 714 wide (10 columns of 68, odd rows shifted by 34)
  over line            y 420
  launcher             "bottom"/"forg" at (360, 190): the current bubble sits there, the next at (450, 140)
                       (the swap button); "back" is 120 square, so the guide's walls are x 0 and 720
  skill buttons        y 300..380, between the pegs and the over line
  pegs                 y 260, x 144/288/432/576
  blocks, jars         blocks 10 x 100 at y 80 between the jars; jars 130 x 60 centred at y 60, x 72 + 144k
  head-up display      "top" and "time_back" y 1160..1280; "btn_ad" at (660, 1130)
Between the over line and y 1080 there is no button (the tutorial's "newbie_node" aside), so a
release there always reaches the level's own touch handler.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_sheets  # noqa: E402

W, H = 720, 1280
R = 34  # "bubble_radius"
BALL = 2 * R
COLUMNS = 10
BOARD_W = BALL * COLUMNS + R  # 714
OVER_Y = 420
FROG = (360, 190)
FROG_BACK = 120
WAIT = (450, 140)  # world position of the next bubble
FONT = "gres/font/shangchengziti.fnt"
PAR = "gres/par/"


# ---------------------------------------------------------------- builders

def node(name, type="Node", children=None, **keys):
    out = {"type": type, "name": name}
    for key in ("tag", "position", "anchor", "size", "scale", "rotation", "visible", "opacity",
                "cascadeOpacity", "color", "z", "frame", "texture", "text", "font", "fontSize", "file"):
        if key in keys:
            out[key] = keys.pop(key)
    out.update(keys)  # widget keys
    if children:
        out["children"] = children
    return out


def sprite(name, frame, **keys):
    return node(name, "Sprite", frame=frame, **keys)


def bmtext(name, text="0", **keys):
    return node(name, "BMText", text=text, font=FONT, **keys)


def particle(name, file, **keys):
    return node(name, "Particle", file=PAR + file, **keys)


def button(name, frame, size, **keys):
    return node(name, "Button", size=size, anchor=keys.pop("anchor", [0.5, 0.5]), normal=frame,
                source="frame", **keys)


def bar(name, size, percent=100, **keys):
    return node(name, "LoadingBar", size=size, anchor=keys.pop("anchor", [0.5, 0.5]), percent=percent,
                direction="left", image="main_bar_back.png", source="frame", **keys)


def track(path, prop, *keys):
    out = []
    for k in keys:
        key = {"frame": k[0], "value": k[1]}
        if len(k) > 2:
            key["ease"] = k[2]
        out.append(key)
    return {"node": path, "property": prop, "keys": out}


def merged(tracks):
    """One track per node and property, keys in frame order."""
    out, index = [], {}
    for t in tracks or []:
        key = (t["node"], t["property"])
        if key in index:
            index[key]["keys"] = sorted(index[key]["keys"] + t["keys"], key=lambda k: k["frame"])
        else:
            index[key] = dict(t)
            out.append(index[key])
    return out


def doc(root, animations=None, tracks=None, duration=None):
    out = {"frameRate": 60, "root": root}
    tracks = merged(tracks)
    if animations is not None or tracks:
        tl = {}
        if duration is not None:
            tl["duration"] = duration
        tl["animations"] = animations or {}
        tl["tracks"] = tracks or []
        out["timeline"] = tl
    return out


def pulse(path, start, end, low=1.0, high=1.1):
    mid = (start + end) // 2
    return track(path, "scale", (start, low, "sineInOut"), (mid, high, "sineInOut"), (end, low))


def blink(path, start, end, low=120, high=255):
    mid = (start + end) // 2
    return track(path, "opacity", (start, high), (mid, low), (end, high))


def pop(path, start, end, peak=1.3):
    """Grow from nothing, overshoot, settle, then fade: a burst."""
    a = start + (end - start) // 3
    return [track(path, "scale", (start, 0.2, "sineOut"), (a, peak), (end, peak * 1.2)),
            track(path, "opacity", (start, 255), (a, 255), (end, 0))]


# ---------------------------------------------------------------- the level screen

def form_main():
    jars = [sprite("jar%d" % (k + 1), "main_jar.png", tag=k, position=[72 + 144 * k, 60], size=[130, 60])
            for k in range(5)]
    blocks = [sprite("box%d" % k, "main_block.png", position=[144 * k, 80], size=[10, 100]) for k in range(1, 5)]
    pegs = [sprite("ball%d" % k, "main_peg.png", position=[144 * k, 260], size=[24, 24]) for k in range(1, 5)]
    drop_art = lambda kind, n, y, h: sprite(  # noqa: E731
        "drop_%s_%d" % (kind, n), "main_drop_%s_%d.png" % (kind, n), position=[360, y], size=[720, h],
        visible=False, z=-1 if kind == "back" else 1)
    bottom = node("bottom", position=[0, 0], size=[W, H], children=[
        drop_art("back", 0, 60, 70), drop_art("back", 1, 60, 70),
        *jars, *blocks, *pegs,
        drop_art("front", 0, 40, 30), drop_art("front", 1, 40, 30),
        node("value_back", position=[360, 112], anchor=[0.5, 0.5], size=[90, 40], visible=False, children=[
            sprite("value_frame", "main_value_back.png", position=[45, 20]),
            bmtext("value_num", position=[45, 20])]),
        node("change_ani", position=list(WAIT)),
        node("forg", position=list(FROG)),
    ])

    skill_x = (60, 170, 550, 660)
    skills = []
    for d, x in enumerate(skill_x):
        # Centred on its frame: the tutorial's hole goes to the button's position.
        kids = [button("skill", "main_skill_frame.png", [80, 80], tag=d, position=[40, 40])]
        if d == 0:
            kids[0]["children"] = [sprite("skill_icon", "main_skill_role.png", position=[40, 40])]
        else:
            kids.append(bmtext("count", position=[68, 10], scale=0.6, z=3))
        skills.append(node("skill_frame_%d" % d, position=[x - 40, 300], size=[80, 80], children=kids))

    stars = [sprite("star_%d" % i, "main_star.png", position=[310 + 100 * i, 40], children=[
        particle("par", "Kivra2_battle_star1.plist", position=[18, 18], visible=False)]) for i in range(3)]
    top = node("top", position=[0, H - 120], size=[W, 120], children=[
        sprite("top_back", "main_top_back.png", position=[360, 60], size=[W, 120]),
        sprite("icon_img", "icon_coin.png", position=[40, 30], scale=0.6),
        bmtext("coin_num", position=[110, 30], scale=0.7),
        bmtext("score_num", position=[360, 90], scale=0.7),
        bar("star_bar", [300, 16], percent=0, position=[360, 40]),
        *stars,
        node("key_target", position=[60, 60], size=[60, 60], anchor=[0.5, 0.5], children=[
            sprite("key", "main_key.png", position=[30, 30]),
            bmtext("key_collect", position=[58, 8], scale=0.6)]),
        node("collect_back", position=[60, 60], size=[120, 60], anchor=[0.5, 0.5], visible=False, children=[
            sprite("collect_item", "ball_6.png", position=[30, 30], scale=0.7),
            bmtext("collect_num", "0/0", position=[90, 30], scale=0.6)]),
        button("pause_btn", "main_pause_btn.png", [80, 80], position=[660, 60]),
    ])
    time_back = node("time_back", position=[0, H - 120], size=[W, 120], visible=False, children=[
        sprite("time_frame", "main_top_back.png", position=[360, 60], size=[W, 120]),
        bmtext("time_target_score", position=[360, 95], scale=0.6),
        bmtext("time_score", position=[360, 50]),
        bmtext("time_time", position=[110, 60]),
        button("pause_btn", "main_pause_btn.png", [80, 80], position=[660, 60]),
    ])

    root = node("form_main", position=[0, 0], size=[W, H], children=[
        # Full screen, node space = screen space: the win show and the power particle are placed in it.
        node("back", "Sprite", texture="gres/pic/bg_1.png", position=[W // 2, H // 2], size=[W, H]),
        # The board: the ceiling is its y 0; exactly two fixed children.
        node("bubbles", position=[3, H], size=[BOARD_W, 0], children=[
            node("bubbles_ef", position=[0, 0]),
            sprite("top_line", "main_top_line.png", tag=777, anchor=[0.5, 0], position=[BOARD_W // 2, 0],
                   size=[BOARD_W, 6]),
        ]),
        node("shoot_bubbles", position=[0, 0], size=[W, H]),
        node("ef_back", position=[0, 0], size=[W, H]),
        node("warning", position=[0, 0], size=[W, H], visible=False, children=[
            sprite("warning_top", "main_warning.png", anchor=[0.5, 1], position=[360, H], size=[W, 40]),
            sprite("warning_bottom", "main_warning.png", anchor=[0.5, 0], position=[360, OVER_Y], size=[W, 40])]),
        sprite("clear_back", "main_clear_back.png", anchor=[0.5, 0], position=[360, OVER_Y], size=[W, 420],
               visible=False),
        sprite("clear_line", "main_clear_line.png", position=[360, OVER_Y], size=[W, 8], visible=False),
        sprite("over_line", "main_over_line.png", position=[360, OVER_Y], size=[W, 4]),
        # Board progress, a vertical bar on the left edge.
        bar("pro_bar", [300, 8], position=[10, 860], rotation=-90),
        node("role", position=[90, 170]),
        node("role_1", position=[630, 170]),
        bottom,
        *skills,
        bar("skill_bar", [80, 8], percent=0, position=[60, 290]),
        button("change_btn", "main_change_btn.png", [90, 90], position=list(WAIT)),
        button("btn_ad", "main_ad_btn.png", [90, 90], position=[660, 1130], visible=False),
        top,
        time_back,
        # The tutorial's tap target: its position is the hole centre in screen space.
        node("newbie_node", "Button", position=[260, 700], anchor=[0.5, 0.5], size=[100, 100], opacity=0),
    ])
    return doc(root)


def item_frog():
    half = FROG_BACK // 2
    wait = [WAIT[0] - FROG[0] + half, WAIT[1] - FROG[1] + half]
    root = node("item_frog", position=[0, 0], children=[
        # Square and centred: the aiming guide works in its space.
        node("back", anchor=[0.5, 0.5], position=[0, 0], size=[FROG_BACK, FROG_BACK], children=[
            sprite("base", "main_frog_back.png", position=[half, half]),
            sprite("launch", "main_frog_launch.png", anchor=[0.5, 0.15], position=[half, half]),
            node("ready", position=[half, half]),
            node("wait", position=wait),
        ]),
    ])
    return doc(root)


TIP_SEGMENTS = [(1, 0, 140), (2, 150, 290), (3, 300, 440), (0, 469, 590), (4, 600, 740), (6, 750, 885)]


def box_start_tips():
    tips = [sprite("tip_%d" % t, "start_tip_%d.png" % t, visible=False, position=[0, 0], z=1)
            for t, _, _ in sorted(TIP_SEGMENTS)]
    root = node("box_start_tips", position=[0, 0], children=[
        sprite("banner", "start_tip_banner.png", position=[0, 0], opacity=0), *tips])
    scale, fade, tracks = [], [], []
    for t, s, e in TIP_SEGMENTS:
        scale += [(s, 0.3, "sineOut"), (s + 15, 1.0), (e - 15, 1.0, "sineIn"), (e, 0.3)]
        fade += [(s, 0), (s + 12, 255), (e - 12, 255), (e, 0)]
        tracks.append(track("box_start_tips/tip_%d" % t, "visible", (s, True), (e, True)))
        tracks.append(track("box_start_tips/tip_%d" % t, "position", (s, [-500, 0], "sineOut"), (s + 20, [0, 0]),
                            (e - 20, [0, 0], "sineIn"), (e, [500, 0])))
    tracks[:0] = [track("box_start_tips/banner", "scale", *scale), track("box_start_tips/banner", "opacity", *fade)]
    anims = {"tip_%d" % t: [s, e] for t, s, e in TIP_SEGMENTS}
    return doc(root, anims, tracks, duration=885)


# ---------------------------------------------------------------- bubbles

def bubble_layout(ui, icon):
    """Root at the bubble's lower-left; "back" is the bubble (its size), "item" its art."""
    back = node("back", anchor=[0.5, 0.5], position=[R, R], size=[BALL, BALL], cascadeOpacity=True,
                children=[sprite("item", icon, position=[R, R])])
    return node(ui, position=[0, 0], cascadeOpacity=True, children=[back])


def bubble_layouts(kinds):
    out = {}
    by_ui = {}
    for k in kinds:
        by_ui.setdefault(k["ui_str"], k)
    for ui, k in sorted(by_ui.items()):
        kid = k["id_str"]
        root = bubble_layout(ui, k["icon_str"])
        if kid == "b":
            continue  # below
        if kid == "i":
            # The flame, a direct child of the root, shows once the bubble is shot.
            root["children"].insert(0, sprite("item", "main_fire.png", position=[R, R], scale=1.3, visible=False))
            out[ui] = doc(root)
        elif kid in ("t", "c", "q"):
            shine = sprite("shine", "ef_glow.png", position=[R, R], opacity=0, z=1)
            root["children"][0]["children"].append(shine)
            path = ui + "/back/"
            out[ui] = doc(root, {"ani": [0, 60]}, [
                pulse(path + "item", 0, 60, 1.0, 1.08),
                track(path + "shine", "opacity", (0, 0, "sineInOut"), (30, 180, "sineInOut"), (60, 0)),
            ], duration=60)
        else:
            out[ui] = doc(root)
    boss = next((k for k in kinds if k["id_str"] == "b"), None)
    if boss is not None:
        out[boss["ui_str"]] = boss_layout(boss["ui_str"], boss["icon_str"])
    return out


def boss_layout(ui, icon):
    back = node("back", anchor=[0.5, 0.5], position=[R, R], size=[BALL, BALL], cascadeOpacity=True, children=[
        sprite("item", icon, position=[R, R]),
        sprite("boss", "boss_1.png", position=[R, R + 10], z=1),
        bar("hp_bar", [64, 8], position=[R, -8], z=2),
        bmtext("time_num", position=[R, BALL + 14], scale=0.6, visible=False, z=3),
    ])
    root = node(ui, position=[0, 0], cascadeOpacity=True, children=[back])
    boss = ui + "/back/boss"
    return doc(root, {"idle": [0, 120], "hurt": [200, 235], "attack": [270, 330]}, [
        track(boss, "scale", (0, 1.0, "sineInOut"), (60, 1.06, "sineInOut"), (120, 1.0),
              (270, 1.0, "sineOut"), (300, 1.3, "sineIn"), (330, 1.0)),
        track(boss, "rotation", (200, 0), (209, -12), (218, 12), (227, -6), (235, 0)),
        track(boss, "opacity", (200, 255), (210, 120), (222, 255), (235, 255)),
    ], duration=330)


def bird_layout(variant):
    # The root stands at the bubble centre: as a bubble's look it is added at the
    # bubble's origin, as the collect effect it is placed at the burst point.
    root = node("bubble_bird_%d" % variant, position=[R, R], children=[
        sprite("bird", "bird_%d.png" % variant, position=[0, 0]),
        particle("par", "bubble_bird_feather.plist", position=[0, 0], visible=False, z=1),
    ])
    bird = "bubble_bird_%d/bird" % variant
    return doc(root, {"perch": [0, 210], "collect": [300, 500]}, [
        track(bird, "position", (0, [0, 0], "sineInOut"), (105, [0, 4], "sineInOut"), (210, [0, 0]),
              (300, [0, 0], "sineOut"), (400, [0, 160], "sineIn"), (500, [0, 400])),
        track(bird, "rotation", (0, 0), (50, -6), (105, 0), (160, 6), (210, 0)),
        track(bird, "scale", (300, 1.0, "sineOut"), (340, 1.4), (500, 0.8)),
        track(bird, "opacity", (300, 255), (440, 255), (500, 0)),
    ], duration=500)


# ---------------------------------------------------------------- role and partner

def pose(name, frame, animations, tracks, duration, extra=()):
    root = node(name, position=[0, 0], children=[sprite("body", frame, anchor=[0.5, 0], position=[0, 0]),
                                                  *extra])
    return doc(root, animations, tracks, duration)


def role_layouts():
    out = {}
    body = "ani_kivra/body"
    out["ani_kivra"] = pose("ani_kivra", "kivra_idle.png", {"idle": [0, 120], "worry": [250, 330]}, [
        track(body, "frame", (0, "kivra_idle.png"), (250, "kivra_worry.png")),
        track(body, "scale", (0, [1.0, 1.0], "sineInOut"), (60, [1.0, 1.05], "sineInOut"), (120, [1.0, 1.0])),
        track(body, "rotation", (250, -5, "sineInOut"), (290, 5, "sineInOut"), (330, -5)),
    ], 330)
    for name, frame, last in (("ani_popo", "popo.png", 500), ("ani_yoyo", "yoyo.png", 310)):
        body = name + "/body"
        anims = {"idle": [0, 140], "cheer": [150, 200], "dance": [210, 310]}
        tracks = [
            track(body, "scale", (0, [1.0, 1.0], "sineInOut"), (70, [1.04, 0.97], "sineInOut"), (140, [1.0, 1.0])),
            track(body, "position", (150, [0, 0], "sineOut"), (170, [0, 40], "sineIn"), (190, [0, 0]),
                  (200, [0, 0])),
            track(body, "rotation", (210, 0), (235, -15), (260, 15), (285, -15), (310, 0)),
        ]
        if last == 500:  # the sign-in stamp
            anims["stamp"] = [320, 500]
            tracks += [track(body, "scale", (320, 2.0, "sineIn"), (350, 0.9), (370, 1.0), (500, 1.0)),
                       track(body, "opacity", (320, 0), (340, 255), (500, 255))]
        out[name] = pose(name, frame, anims, tracks, last)
    out["ani_kivra_huanqiu"] = pose("ani_kivra_huanqiu", "kivra_swap.png", {"swap": [0, 70]}, [
        track("ani_kivra_huanqiu/body", "rotation", (0, 0, "sineOut"), (35, 20, "sineIn"), (70, 0))], 70)
    out["ani_kivra_happy"] = pose("ani_kivra_happy", "kivra_happy.png", {"happy": [0, 100]}, [
        track("ani_kivra_happy/body", "position", (0, [0, 0], "sineOut"), (25, [0, 50], "sineIn"), (50, [0, 0]),
              (75, [0, 30], "sineIn"), (100, [0, 0]))], 100)
    tear = sprite("tear", "ef_tear.png", position=[-14, 70], z=1)
    out["ani_kivra_kuqi"] = pose("ani_kivra_kuqi", "kivra_cry.png", {"ani": [0, 60]}, [
        track("ani_kivra_kuqi/tear", "position", (0, [-14, 70]), (60, [-14, 20])),
        track("ani_kivra_kuqi/tear", "opacity", (0, 255), (45, 255), (60, 0))], 60, extra=[tear])
    return out


# ---------------------------------------------------------------- effects

def effect_layouts():
    out = {}

    def simple(name, kids, anims, tracks, duration, position=None):
        root = node(name, position=position or [0, 0], cascadeOpacity=True, children=kids)
        out[name] = doc(root, anims, tracks, duration)

    # Swap button: runs on "bottom"/"change_ani", the node holding it.
    simple("ef_jiaohuan", [sprite("ring", "ef_swap.png")], {"ani": [0, 60]},
           [track("ef_jiaohuan/ring", "rotation", (0, 0), (60, 360))], 60)
    # Chapter 1: placed at (-50, 500) from the swap button.
    simple("ef_battle_screen", [sprite("flash", "ef_flash.png", scale=2.0)], {"ani": [0, 90]},
           [blink("ef_battle_screen/flash", 0, 90, 60, 200)], 90)
    # Warning, at the screen centre: red edges.
    simple("ef_battle_effect2", [
        sprite("edge_top", "ef_warning.png", anchor=[0.5, 1], position=[0, H // 2], size=[W, 60]),
        sprite("edge_bottom", "ef_warning.png", anchor=[0.5, 0], position=[0, -H // 2], size=[W, 60])],
        {"ani": [0, 60]},
        [blink("ef_battle_effect2/edge_top", 0, 60, 60), blink("ef_battle_effect2/edge_bottom", 0, 60, 60)], 60)
    # Power button: idle glow, then the ready burst.
    simple("ef_battle_effect3", [sprite("glow", "ef_glow.png"), sprite("ring", "ef_ring.png", visible=False)],
           {"idle": [0, 100], "ready": [110, 225]},
           [pulse("ef_battle_effect3/glow", 0, 100, 0.9, 1.1),
            track("ef_battle_effect3/ring", "visible", (110, True), (225, False)),
            track("ef_battle_effect3/ring", "scale", (110, 0.3, "sineOut"), (170, 1.6), (225, 1.0)),
            track("ef_battle_effect3/glow", "scale", (110, 1.0), (150, 1.5), (225, 1.0))], 225)
    # Win show, at the screen centre.
    simple("ef_battle_effect1", [sprite("rays", "ef_rays.png", scale=4.0), sprite("flash", "ef_flash.png")],
           {"ani": [0, 120]},
           [track("ef_battle_effect1/rays", "rotation", (0, 0), (120, 90)),
            blink("ef_battle_effect1/flash", 0, 120, 80)], 120)
    # A star gained: appears, flies to its slot, lands.
    simple("ef_star", [sprite("star", "ef_star_fly.png"), sprite("glow", "ef_glow.png", opacity=0)],
           {"appear": [0, 45], "fly": [45, 85], "land": [95, 125]},
           [track("ef_star/star", "scale", (0, 0.0, "sineOut"), (30, 2.0), (45, 1.5), (85, 0.6), (95, 0.6),
                  (110, 1.2), (125, 0.6)),
            track("ef_star/star", "rotation", (45, 0), (85, 360)),
            track("ef_star/glow", "opacity", (0, 0), (30, 255), (45, 0), (95, 0), (105, 255), (125, 0))], 125)
    # Bonus time, in screen coordinates.
    simple("ef_bonus_time", [sprite("banner", "ef_bonus_banner.png", position=[W // 2, H // 2])], {"ani": [0, 120]},
           [track("ef_bonus_time/banner", "position", (0, [-300, H // 2], "sineOut"), (20, [W // 2, H // 2]),
                  (100, [W // 2, H // 2], "sineIn"), (120, [W + 300, H // 2])),
            track("ef_bonus_time/banner", "scale", (0, 0.6), (20, 1.0), (60, 1.1), (100, 1.0))], 120)
    # Area bomb and boss hits.
    simple("ef_bubble_bomb", [sprite("blast", "ef_bomb.png")], {"bubble_bomb": [0, 30]},
           pop("ef_bubble_bomb/blast", 0, 30, 1.4), 30)
    # Power bomb and sweeper: the code places "back" at the burst.
    for name, peak, end in (("ef_bubble_clear_z", 1.6, 36), ("ef_bubble_clear_z1", 2.2, 70)):
        back = node("back", cascadeOpacity=True, children=[sprite("blast", "ef_bomb.png"),
                                                           sprite("ring", "ef_ring.png", z=1)])
        simple(name, [back], {"blowup": [0, end]},
               pop(name + "/back/blast", 0, end, peak) + pop(name + "/back/ring", 0, end, peak * 1.3), end)
    # Stone burst: no timeline.
    out["ef_bubble_clear_n"] = doc(node("ef_bubble_clear_n", position=[0, 0], children=[
        sprite("smoke", "ef_smoke.png", opacity=200)]))
    # Lightning row: only its y is set, so it spans the screen from x 0.
    simple("ef_bubble_clear_t", [sprite("bolt", "ef_bolt.png", anchor=[0, 0.5], position=[0, 0], size=[W, 24])],
           {"ani_clear": [0, 30]},
           [track("ef_bubble_clear_t/bolt", "scale", (0, [1.0, 0.2], "sineOut"), (8, [1.0, 1.6]), (30, [1.0, 0.1])),
            track("ef_bubble_clear_t/bolt", "opacity", (0, 255), (20, 255), (30, 0))], 30)
    # Coin: the code adds it at the bubble's lower-left corner.
    simple("ef_coin", [sprite("coin", "ef_coin.png", position=[R, R])], {"bubble_coin": [0, 60]},
           [track("ef_coin/coin", "position", (0, [R, R], "sineOut"), (60, [R, R + 80])),
            track("ef_coin/coin", "opacity", (0, 255), (40, 255), (60, 0)),
            track("ef_coin/coin", "scale", (0, [1.0, 1.0]), (15, [0.2, 1.0]), (30, [1.0, 1.0]), (45, [0.2, 1.0]),
                  (60, [1.0, 1.0]))], 60)
    # Key taken: appears at the screen centre, then loops while it flies to the goal.
    simple("ef_bubble_key", [sprite("glow", "ef_glow.png", scale=2.0), sprite("key", "ef_key.png", z=1)],
           {"appear": [0, 140], "fly": [140, 180]},
           [track("ef_bubble_key/key", "scale", (0, 0.0, "sineOut"), (40, 1.6), (140, 1.2)),
            track("ef_bubble_key/key", "rotation", (140, -10, "sineInOut"), (160, 10, "sineInOut"), (180, -10)),
            track("ef_bubble_key/glow", "opacity", (0, 0), (40, 255), (140, 255), (180, 120))], 180)
    # Dye step, on the dyed bubble (added at the centre of its content).
    simple("ef_bubble_ranse", [sprite("splash", "ef_ranse.png")], {"bubble_ranse": [0, 40]},
           pop("ef_bubble_ranse/splash", 0, 40, 1.2), 40)
    for k in "12345":
        rgb = list(make_sheets.COLOURS[k])
        # Dye: the code places "back" at the bubble.
        name = "ef_bubble_clear_v_" + k
        back = node("back", cascadeOpacity=True, children=[sprite("wave", "ef_ring.png", color=rgb)])
        simple(name, [back], {"ani": [0, 40]},
               [track(name + "/back/wave", "scale", (0, [0.3, 0.3], "sineOut"), (40, [8.0, 1.2])),
                track(name + "/back/wave", "opacity", (0, 255), (30, 200), (40, 0))], 40)
        # Spread, placed at the bubble.
        name = "ef_bubble_clear_s_" + k
        simple(name, [sprite("burst", "ef_ring.png", color=rgb)], {"ani": [0, 40]},
               pop(name + "/burst", 0, 40, 1.8), 40)
    return out


# ---------------------------------------------------------------- output

def fmt(value, indent=0, lead=0):
    """JSON, two spaces a level; a value that fits its line stays on one line."""
    flat = json.dumps(value, ensure_ascii=False)
    if indent + lead + len(flat) <= 110 or not isinstance(value, (dict, list)) or not value:
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, list):
        body = [pad + fmt(v, indent + 2) for v in value]
        return "[\n" + ",\n".join(body) + "\n" + " " * indent + "]"
    body = []
    for k, v in value.items():
        key = json.dumps(k) + ": "
        body.append(pad + key + fmt(v, indent + 2, len(key)))
    return "{\n" + ",\n".join(body) + "\n" + " " * indent + "}"


def walk(spec, path=""):
    here = (path + "/" if path else "") + spec.get("name", "")
    yield here, spec
    for child in spec.get("children", []):
        yield from walk(child, here)


def find_track_node(root, path):
    """The first segment depth-first (the root included), then direct children."""
    parts = path.split("/")
    found = next((s for _, s in walk(root) if s.get("name") == parts[0]), None)
    for part in parts[1:]:
        if found is None:
            return None
        found = next((c for c in found.get("children", []) if c.get("name") == part), None)
    return found


def check(layouts, gres):
    frames = make_sheets.all_frame_names()
    faults = []
    for name, d in sorted(layouts.items()):
        for where, spec in walk(d["root"]):
            for key in ("frame", "normal", "image"):
                if key in spec and spec[key] not in frames:
                    faults.append("%s: %s: frame %s is in no sheet" % (name, where, spec[key]))
            if spec.get("type") == "Particle" and not os.path.exists(os.path.join(gres, "..", spec["file"])):
                faults.append("%s: %s: particle %s missing" % (name, where, spec["file"]))
            if "texture" in spec and not os.path.exists(os.path.join(gres, "..", spec["texture"])):
                faults.append("%s: %s: picture %s missing" % (name, where, spec["texture"]))
        tl = d.get("timeline")
        if not tl:
            continue
        for anim, (s, e) in tl["animations"].items():
            if not 0 <= s <= e <= tl.get("duration", e):
                faults.append("%s: animation %s [%d, %d] outside the timeline" % (name, anim, s, e))
        for t in tl["tracks"]:
            if find_track_node(d["root"], t["node"]) is None:
                faults.append("%s: track node %s not found" % (name, t["node"]))
            if t["property"] == "frame":
                faults += ["%s: track frame %s is in no sheet" % (name, k["value"]) for k in t["keys"]
                           if k["value"] not in frames]
    if faults:
        raise SystemExit("\n".join(faults))


def content_folder(description):
    """The one argument every content generator takes: --content DIR (default: content/)."""
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=description.split("\n")[0])
    ap.add_argument("--content", default=os.path.join(here, "..", "content"), help="content folder to write")
    return ap.parse_args().content


def write_layouts(layouts, content):
    """Checks the layouts against what content/gres holds, then writes content/res/<name>.json."""
    check(layouts, os.path.join(content, "gres"))
    os.makedirs(os.path.join(content, "res"), exist_ok=True)
    for name, d in sorted(layouts.items()):
        with open(os.path.join(content, "res", name + ".json"), "w", encoding="utf-8", newline="\n") as f:
            f.write(fmt(d) + "\n")
    print("wrote %d layouts" % len(layouts))


def main():
    content = content_folder(__doc__)
    with open(os.path.join(content, "gres", "dat", "bubble_config.dat"), encoding="utf-8") as f:
        kinds = json.load(f)
    if any(k["id_str"] == "h" for k in kinds):
        raise SystemExit("the bubble table ships a cycling kind \"h\": write its gres/ui/<ui_str>_0..4 layouts")

    layouts = {"form_main": form_main(), "item_frog": item_frog(), "box_start_tips": box_start_tips()}
    layouts.update(bubble_layouts(kinds))
    layouts.update({"bubble_bird_%d" % v: bird_layout(v) for v in (1, 2, 3)})
    layouts.update(role_layouts())
    layouts.update(effect_layouts())
    write_layouts(layouts, content)


if __name__ == "__main__":
    main()
