#!/usr/bin/env python3
"""Checks the data tables and level files of a content folder.

    tools/check_content.py [--content DIR]

A quick check while editing content; the C++ content test loads the same
files through the game's own loader. Prints every fault found and exits 1
when there is one. Standard library only.
"""

import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_levels  # noqa: E402  (level rules and board geometry)

S, I, A, O = "str", "int", "array", "object"

# Element keys of every table, with their JSON kind; nested arrays by key.
TABLES = {
    "base_config.dat": {"id_str": S, "value": I},
    "revive_config.dat": {"id": I, "diamond": I},
    "item_config.dat": {"id_str": S, "des_str": S, "name_str": S, "name1_str": S, "icon_str": S,
                        "func": I, "value": I},
    "achieve.dat": {"id": I, "arry": ("need_type", {"need_type": I, "level": I, "icon_str": S, "des_str": S,
                                                    "num": I, "rewards_json": A})},
    "week.dat": {"id": I, "arry": ("level", {"level": I, "score": I, "rewards_json": A})},
    "role_enhance.dat": {"arry": ("lv", {"lv": I, "enchange": I, "active_value": I, "icon_str": S, "rate": I})},
    "task_config.dat": {"id": I, "des_str": S, "icon_str": S, "num": I, "need_type": I, "rewards_json": A},
    "fbinvite_config.dat": {"num": I, "rewards_json": A},
    "bubble_config.dat": {"id_str": S, "icon_str": S, "name_str": S, "ui_str": S, "fz_str": S, "bomb_str": S,
                          "bomb_sound_str": S, "tw_str": S, "type": I, "speed": I, "score": I, "own": I,
                          "hit": I, "func": I, "drop": I, "track": I},
    "daily_config.dat": {"id": I, "icon_str": S, "rewards_json": A},
    "start_item_config.dat": {"type": I, "item_json": A},
    "shop_config.dat": {"id_str": S, "type": I, "pay_index": I, "sort": I, "pay_price": I, "pay_type": I,
                        "icon_str": S, "des_str": S, "name_str": S, "goods_json": A},
    "newbie_config.dat": {"id": I, "angle": I, "mess_str": S, "pos_ints": A, "size_ints": A},
    "time_config.dat": {"id": I, "time": I, "score": I, "bubble": I, "line": I, "drop": I, "bg_str": S,
                        "goods_json": O},
    "chapter_reward_config.dat": {"id": I, "arry": ("need_star", {"need_star": I, "stages_ints": A,
                                                                  "reward_json": A})},
    "chapter_config.dat": {"id": I, "collect": I, "drop": I, "star": I, "need_chapters": I, "bg_str": S,
                           "ui_str": S, "music_str": S, "dialog_str": S, "stages_ints": A, "rewards_ints": A},
}
REWARD_KEYS = ("rewards_json", "item_json", "reward_json", "goods_json")

BASE_KEYS = ["vit_max", "vit_cd", "vit_cd_num", "world_gracity_y", "bubble_radius", "coloumn_max",
             "bubble_change_time", "bubble_score_base", "frog_fz_interval", "warning_lines", "warning_time",
             "warning_step", "warning_time_time", "bubble_hit_around", "limit_lines", "speed_back_down",
             "speed_back_down_fast", "bubble_clear_sub_time", "bubble_hit_init_dis", "bubble_hit_sub_dis",
             "bubble_drop_rest", "bubble_drop_linear", "bubble_drop_x", "bubble_drop_y", "bubble_coin",
             "func_bomb_around", "func_bomb_around1", "bubble_limit_clear_sub_time", "over_frop_angle",
             "over_frop_speed_min", "over_frop_speed_max", "over_frop_time", "over_shoot_num_per",
             "over_shoot_time", "over_shoot_angle", "over_shoot_speed_min", "over_shoot_speed_max",
             "over_shoot_clear_min", "over_shoot_clear_max", "revive_time", "revive_step"]
BASE_KEYS += ["box_score_%d" % n for n in range(5)] + ["box_power_%d" % n for n in range(5)]
BASE_KEYS += ["over_shoot_score_%d" % n for n in range(5)]

ITEM_IDS = ["f", "light", "colour", "energy", "dm", "coin", "vit", "upball", "uptime", "flower", "shield"]
GOODS_IDS = ["1", "2", "11", "12", "13", "14", "21", "101", "103", "201", "202", "203", "204", "205",
             "302", "303", "304"]
BUBBLE_IDS = list("12345nzctqblk6789m")

PROFILE = ["_userName", "_userCreate", "coin", "task_stamp", "vit", "vit_stamp", "sign_day", "sign_stamp",
           "invite_reward", "FristPay", "RoleID", "newbie", "limitMaxScore", "timeMaxScore", "DailyShowStamp",
           "firstInvitation", "uuid", "items", "tasks", "stages", "task_type_num", "signs", "_puzzleRewardState",
           "reward_state", "dialogue_state", "roleLvs", "timeState", "puzzleState", "invite", "weekendMatch"]

faults = []


def fault(where, text):
    faults.append("%s: %s" % (where, text))


def kind_of(v):
    if isinstance(v, bool):
        return "bool"
    if isinstance(v, int):
        return I
    if isinstance(v, str):
        return S
    if isinstance(v, list):
        return A
    if isinstance(v, dict):
        return O
    return type(v).__name__


def load(path):
    with open(path, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError:
        fault(path, "not UTF-8")
        return None

    def no_const(name):
        raise ValueError("non-standard number " + name)
    try:
        return json.loads(text, parse_constant=no_const)
    except ValueError as e:
        fault(path, "does not parse: %s" % e)
        return None


def check_shape(name, rows, keys, where):
    for i, row in enumerate(rows):
        at = "%s[%d]" % (where, i)
        if not isinstance(row, dict):
            fault(at, "not an object")
            continue
        for key, kind in keys.items():
            if key not in row:
                fault(at, "lacks %r" % key)
                continue
            if isinstance(kind, tuple):
                if not isinstance(row[key], list):
                    fault(at, "%r is not an array" % key)
                    continue
                check_shape(name, row[key], kind[1], at + "." + key)
                continue
            if kind_of(row[key]) != kind:
                fault(at, "%r is %s, not %s" % (key, kind_of(row[key]), kind))
        if isinstance(row.get("pos_ints"), list) or isinstance(row.get("stages_ints"), list):
            for key in ("pos_ints", "size_ints", "stages_ints", "rewards_ints"):
                for v in row.get(key, []) if isinstance(row.get(key), list) else []:
                    if kind_of(v) != I:
                        fault(at, "%r holds %r" % (key, v))


def rewards_of(row):
    for key in REWARD_KEYS:
        v = row.get(key)
        if isinstance(v, list):
            for obj in v:
                if not isinstance(obj, dict):
                    yield key, None, None
                    continue
                for item, count in obj.items():
                    yield key, item, count
        elif isinstance(v, dict):
            for item, count in v.items():
                yield key, item, count


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--content", default=os.path.join(here, "..", "content"))
    args = ap.parse_args()
    dat = os.path.join(args.content, "gres", "dat")

    tables = {}
    for name, keys in TABLES.items():
        path = os.path.join(dat, name)
        if not os.path.exists(path):
            fault(name, "missing")
            continue
        rows = load(path)
        if rows is None:
            continue
        if not isinstance(rows, list) or not rows:
            fault(name, "root is not a non-empty array")
            continue
        check_shape(name, rows, keys, name)
        tables[name] = rows

    items = {r.get("id_str") for r in tables.get("item_config.dat", [])}
    bubbles = {r.get("id_str"): r for r in tables.get("bubble_config.dat", [])}
    for name, rows in tables.items():
        for i, row in enumerate(rows):
            nested = [row] + [e for e in row.get("arry", []) if isinstance(e, dict)]
            for obj in nested:
                for key, item, count in rewards_of(obj):
                    if item is None:
                        fault("%s[%d]" % (name, i), "%r holds a non-object" % key)
                    elif item not in items:
                        fault("%s[%d]" % (name, i), "reward item %r is not in the item table" % item)
                    elif kind_of(count) != I or count <= 0:
                        fault("%s[%d]" % (name, i), "reward %r count %r" % (item, count))

    base = {r["id_str"]: r["value"] for r in tables.get("base_config.dat", [])}
    for key in BASE_KEYS:
        if key not in base:
            fault("base_config.dat", "lacks %r" % key)
    if base.get("coloumn_max") != 10:
        fault("base_config.dat", "coloumn_max must be 10")
    if base.get("vit_cd", 0) <= 0:
        fault("base_config.dat", "vit_cd must be above 0")

    revive = {r["id"]: r["diamond"] for r in tables.get("revive_config.dat", [])}
    if 0 not in revive:
        fault("revive_config.dat", "no key 0 (the first revive looks it up)")

    for item in ITEM_IDS:
        if item not in items:
            fault("item_config.dat", "lacks %r" % item)

    for b in BUBBLE_IDS:
        if b not in bubbles:
            fault("bubble_config.dat", "lacks %r" % b)
    colour_types = [bubbles[c]["type"] for c in "12345" if c in bubbles]
    if len(set(colour_types)) != 5 or min(colour_types or [0]) < 2:
        fault("bubble_config.dat", "colour types must be distinct and at least 2")
    for k in ["k"] + list(make_levels.BIRDS):
        if k in bubbles and bubbles[k]["drop"] != 1:
            fault("bubble_config.dat", "%r needs drop 1" % k)
    for k in "bl":
        if k in bubbles and bubbles[k]["drop"] != 0:
            fault("bubble_config.dat", "%r needs drop 0" % k)

    def ids(name, key="id"):
        return sorted(r[key] for r in tables.get(name, []))
    for name in ("achieve.dat", "task_config.dat"):
        got = ids(name)
        if got != list(range(1, len(got) + 1)):
            fault(name, "ids %r do not run 1..N" % got)
    for r in tables.get("achieve.dat", []):
        levels = sorted(e["level"] for e in r["arry"])
        if levels != list(range(1, len(levels) + 1)):
            fault("achieve.dat", "achievement %d levels %r" % (r["id"], levels))
        for e in r["arry"]:
            if not e["rewards_json"]:
                fault("achieve.dat", "achievement %d level %d has no reward" % (r["id"], e["level"]))
    tasks = tables.get("task_config.dat", [])
    needs = [t["need_type"] for t in tasks]
    if len(set(needs)) != len(needs):
        fault("task_config.dat", "two daily tasks share a need type")
    shared = set(needs) & {e["need_type"] for r in tables.get("achieve.dat", []) for e in r["arry"]}
    if shared:
        fault("achieve.dat", "need types %r are zeroed by the daily reset" % sorted(shared))
    if ids("daily_config.dat") != list(range(1, 8)):
        fault("daily_config.dat", "days must be 1..7")
    week = {r["id"]: sorted(e["level"] for e in r["arry"]) for r in tables.get("week.dat", [])}
    if week.get(1) != [1, 2, 3] or week.get(2) != [1]:
        fault("week.dat", "needs daily tiers 1..3 (id 1) and the weekly tier 1 (id 2)")
    if any(r["num"] <= 0 for r in tables.get("fbinvite_config.dat", [])):
        fault("fbinvite_config.dat", "a tier with num 0")
    if ids("newbie_config.dat") != list(range(0, 13)):
        fault("newbie_config.dat", "steps must be 0..12")

    role = tables.get("role_enhance.dat", [])
    if len(role) != 5 or any(len(r["arry"]) != 5 for r in role):
        fault("role_enhance.dat", "needs 5 skills of 5 levels")
    else:
        if any(e["active_value"] <= 0 for e in role[0]["arry"]):
            fault("role_enhance.dat", "skill 0 (power capacity) needs values above 0")
        if any(e["active_value"] <= 0 for e in role[2]["arry"]):
            fault("role_enhance.dat", "skill 2 (coin divisor) needs values above 0")

    for t in tables.get("time_config.dat", []):
        if not 1 <= t["bubble"] <= 5:
            fault("time_config.dat", "record %d colours %d" % (t["id"], t["bubble"]))

    goods = {r["id_str"]: r for r in tables.get("shop_config.dat", [])}
    for g in GOODS_IDS:
        if g not in goods:
            fault("shop_config.dat", "lacks goods %r" % g)
    pay = [r["pay_index"] for r in goods.values()]
    if len(set(pay)) != len(pay) or 1 in pay:
        fault("shop_config.dat", "pay indexes must be distinct and never 1")
    sorts = [r["sort"] for r in goods.values() if r["type"] != 0]
    if len(set(sorts)) != len(sorts):
        fault("shop_config.dat", "two listed goods share a sort value")

    # levels
    level_ids = list(range(1, 201)) + list(range(10000, 10010)) + [20000]
    win_types = set()
    levels = {}
    for lid in level_ids:
        path = os.path.join(args.content, "gres", "levels", "%d.json" % lid)
        if not os.path.exists(path):
            fault("levels", "%d.json is missing" % lid)
            continue
        doc = load(path)
        if doc is None:
            continue
        levels[lid] = doc
        at = "levels/%d.json" % lid
        for key, kind in (("init_lines", I), ("win_condition", O), ("star_score", A), ("balls", S)):
            if kind_of(doc.get(key)) != kind:
                fault(at, "%r is %s" % (key, kind_of(doc.get(key))))
        if kind_of(doc.get("down_speed_ratio")) not in (I, "float"):
            fault(at, "down_speed_ratio is not a number")
        win = doc.get("win_condition", {})
        t = win.get("type")
        if kind_of(t) != I or 50 <= t <= 59:
            fault(at, "win type %r" % t)
            continue
        wt = 4 if t % 10 == 4 else t // 10
        if "boss" in doc:
            wt = 0
        win_types.add(wt)
        text = doc.get("balls", "")
        if not text.endswith("\r\n"):
            fault(at, "the board does not end in CR LF")
        lines = text.split("\r\n")[:-1]
        if any("\n" in line or "\r" in line for line in lines):
            fault(at, "a board line break that is not CR LF")
        kind = {0: "boss", 1: "key", 2: "time", 3: "shots", 4: "collect"}[wt]
        level = {"kind": kind, "rows": lines, "star_score": doc.get("star_score", []),
                 "targets": {make_levels.COLLECT_IDS[k]: n for k, n in enumerate(win.get("collection", []))
                             if k < 5 and n > 0}}
        for f in make_levels.check_level(level):
            fault(at, f)
        for line in lines:
            for ch in line:
                if ch != "0" and ch not in bubbles:
                    fault(at, "kind %r is not in the bubble table" % ch)
        for ch in doc.get("wait_balls", ""):
            if ch not in bubbles:
                fault(at, "queue kind %r is not in the bubble table" % ch)
        limit = win.get("time", 0) if wt == 2 else win.get("shoot_num", 0)
        if kind_of(limit) != I or limit <= 0:
            fault(at, "no shot or time limit")
        if wt == 0:
            boss = doc["boss"]
            for key, kind_ in (("hp", I), ("up_balls", I), ("up_interval", I), ("pic", S)):
                if kind_of(boss.get(key)) != kind_:
                    fault(at, "boss %r" % key)

    start = {r["type"]: r for r in tables.get("start_item_config.dat", [])}
    for wt in sorted(win_types | {2}):
        r = start.get(wt)
        if r is None or len(r["item_json"]) != 3:
            fault("start_item_config.dat", "no three-item set for type %d" % wt)
        elif list(r["item_json"][1].keys()) != ["f"]:
            fault("start_item_config.dat", "set %d: slot 1 is not \"f\"" % wt)

    chapters = tables.get("chapter_config.dat", [])
    if ids("chapter_config.dat") != [1, 2, 3, 4, 5, 6]:
        fault("chapter_config.dat", "chapter ids must be 1..6")
    listed = []
    rewards = {r["id"] for r in tables.get("chapter_reward_config.dat", [])}
    for c in chapters:
        listed += c["stages_ints"]
        for s in c["stages_ints"]:
            if s not in levels:
                fault("chapter_config.dat", "chapter %d lists missing level %d" % (c["id"], s))
        for rid in c["rewards_ints"]:
            if rid not in rewards:
                fault("chapter_config.dat", "chapter %d names reward %d" % (c["id"], rid))
        if c["id"] > 1 and (c["need_chapters"] != c["id"] - 1 or c["star"] <= 0):
            fault("chapter_config.dat", "chapter %d unlock chain" % c["id"])
    if len(listed) != len(set(listed)):
        fault("chapter_config.dat", "a stage listed twice")
    if listed != level_ids:
        fault("chapter_config.dat", "the chapters do not list the levels in reading order")

    user = load(os.path.join(dat, "user_config.dat"))
    if isinstance(user, dict):
        if list(user.keys()) != PROFILE:
            fault("user_config.dat", "members differ from the default profile")
        if user.get("coin") != 1000:
            fault("user_config.dat", "coin must be 1000")

    for f in faults:
        print(f)
    print("%d tables, %d levels, %d faults" % (len(tables), len(levels), len(faults)))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
