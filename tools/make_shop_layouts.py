#!/usr/bin/env python3
"""Writes the layouts of the shop and its two cell kinds, the first-purchase pack, the reward
list and the in-level item purchase (content/res/*.json, format: engine/LAYOUT.md).

Standard library only; reproducible. Uses the builders and the frame check of
make_level_layouts.py and the dialog pieces of make_map_layouts.py.

    python3 tools/make_shop_layouts.py [--content DIR]

Geometry (720 x 1280 design points, origin bottom-left):
  shop           the scroll view "sv" 460 x 760 at (130, 250); cells are 460 x 95, so the
                 diamond tab's container (95 per listed goods) is taller than the view
  reward list    groups "itemReward1".."itemReward6": N icons in a row (two rows above four)
  item purchase  one of three item icons and words; balance and price under it
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_level_layouts import bmtext, content_folder, doc, node, sprite, track, write_layouts  # noqa: E402
from make_map_layouts import button, dialog_back, opening, shade  # noqa: E402

W, H = 720, 1280
CELL = [460, 95]
SV_POS, SV_SIZE = [130, 250], [460, 760]
REWARD_GROUPS = 6  # the largest reward list shown at once
PACK_SLOTS = 4  # "item_%d" slots of a pack cell
BUY_ITEMS = ("light", "colour", "energy")  # kinds 0, 1, 2


def closing(path, start=100, end=130):
    return track(path, "scale", (start, 1.0, "sineIn"), (end, 0.3))


def exit_button(position):
    return button("exit", [70, 70], position=position, children=[bmtext("word", "X", position=[35, 35])])


def ok_button(position, word="OK"):
    return button("btn_ok", [240, 90], position=position, children=[bmtext("word", word, position=[120, 45])])


# ---------------------------------------------------------------- shop

def box_shop():
    # The tab buttons' pictures ("gres/img/santu/shop_icon_1.png" / "_2.png") are set by the shop.
    tab = [140, 60]
    kids = [
        exit_button([630, 1080]),
        button("diamond", tab, position=[280, 1040], children=[sprite("dm", "icon_dm.png", position=[70, 30], scale=0.6)]),
        button("recharge", tab, position=[440, 1040], children=[sprite("cash", "shop_meiyuan.png", position=[70, 30])]),
        node("pay_tips", position=[360, 200], visible=False, children=[
            node("word", "Text", text="Payments go through the store", fontSize=22)]),
        node("sv", "ScrollView", position=SV_POS, size=SV_SIZE, innerSize=[230, SV_SIZE[1]], direction="vertical"),
    ]
    root = node("box_shop", position=[0, 0], size=[W, H], children=[
        shade(), node("cover", position=[0, 0]), dialog_back(kids, [620, 960])])
    tracks = [opening("back"), closing("back")]
    return doc(root, {"open": [0, 50], "close": [100, 130]}, tracks, 130)


def cell_common(extra):
    """What both cells have: the goods icon, the amount and the buy button with its price."""
    buy = button("buy_btn", [150, 70], position=[370, 47], children=[
        sprite("dm_icon", "icon_dm.png", position=[28, 35], scale=0.5),
        bmtext("cost", "0", position=[95, 35], scale=0.7),
    ])
    return [
        sprite("panel", "main_value_back.png", position=[230, 47], size=[450, 88], z=-1),
        node("icon", "Sprite", position=[55, 47], size=[64, 64]),
        bmtext("count", "X0", position=[160, 47], scale=0.8),
        *extra,
        buy,
    ]


def item_shop_normal():
    ex = node("ex_back", position=[250, 47], visible=False, children=[
        sprite("plus", "icon_light.png", position=[0, 0], scale=0.5),
        bmtext("ex_num", "X0", position=[40, 0], scale=0.6),
    ])
    back = node("back", position=[0, 0], size=CELL, children=cell_common([ex]))
    return doc(node("item_shop_normal", position=[0, 0], size=CELL, children=[back]))


def item_shop_pack():
    slots = [node("item_%d" % i, "Sprite", position=[130 + 50 * i, 60], size=[40, 40], visible=False,
                  children=[bmtext("count", "X0", position=[20, -12], scale=0.5)])
             for i in range(PACK_SLOTS)]
    back = node("back", position=[0, 0], size=CELL, children=cell_common(slots))
    return doc(node("item_shop_pack", position=[0, 0], size=CELL, children=[back]))


# ---------------------------------------------------------------- first-purchase pack

def box_first_charge():
    kids = [
        sprite("banner", "shop_first.png", position=[360, 900], scale=2.0),
        *[sprite("show_%s" % k, "icon_%s.png" % k, position=[240 + 120 * i, 720]) for i, k in
          enumerate(("dm", "vit", "f"))],
        *[bmtext("show_%s_num" % k, n, position=[240 + 120 * i, 660], scale=0.7) for i, (k, n) in
          enumerate((("dm", "X999"), ("vit", "X25"), ("f", "X99")))],
        ok_button([360, 480], "$"),
        exit_button([620, 1040]),
    ]
    root = node("box_first_charge", position=[0, 0], size=[W, H], children=[shade(), dialog_back(kids, [600, 760])])
    tracks = [opening("back", 0, 60), track("banner", "scale", (100, 2.0, "sineInOut"), (180, 2.2, "sineInOut"),
                                              (260, 2.0)),
              closing("back", 300, 360)]
    return doc(root, {"open": [0, 60], "idle": [100, 260], "close": [300, 360]}, tracks, 360)


# ---------------------------------------------------------------- reward list, item purchase

def reward_group(n):
    """N icons with their counts, centred in rows of at most three."""
    kids = []
    for i in range(n):
        row, col = divmod(i, 3)
        in_row = min(3, n - 3 * row)
        x = 360 + (col - (in_row - 1) / 2.0) * 140
        y = 760 - row * 150
        kids.append(node("item%d" % (i + 1), "Sprite", position=[round(x), y], size=[64, 64]))
        kids.append(bmtext("num%d" % (i + 1), "X0", position=[round(x), y - 55], scale=0.7))
    return node("itemReward%d" % n, position=[0, 0], visible=False, children=kids)


def box_reward():
    item_back = node("itemBack", position=[0, 0], size=[W, H], children=[
        sprite("panel", "main_top_back.png", position=[360, 700], size=[600, 620], z=-1),
        bmtext("title", "GET", position=[360, 950]),
        *[reward_group(n) for n in range(1, REWARD_GROUPS + 1)],
        ok_button([360, 460]),
    ])
    return doc(node("box_reward", position=[0, 0], size=[W, H], children=[shade(), item_back]))


def box_buy_item2():
    kids = [
        *[sprite("item_%d" % k, "icon_%s.png" % name, position=[360, 860], scale=1.5, visible=False)
          for k, name in enumerate(BUY_ITEMS)],
        *[node("word_%d" % k, "Text", text=name, fontSize=28, position=[360, 770], visible=False)
          for k, name in enumerate(BUY_ITEMS)],
        sprite("dm_have", "icon_dm.png", position=[300, 690], scale=0.6),
        bmtext("cur_dm_count", "0", position=[390, 690]),
        sprite("dm_cost", "icon_dm.png", position=[300, 610], scale=0.6),
        bmtext("cost", "0", position=[390, 610]),
        ok_button([360, 500]),
        exit_button([620, 960]),
    ]
    return doc(node("box_buy_item2", position=[0, 0], size=[W, H], children=[shade(), dialog_back(kids, [560, 600])]))


def main():
    content = content_folder(__doc__)
    layouts = {
        "box_shop": box_shop(), "item_shop_normal": item_shop_normal(), "item_shop_pack": item_shop_pack(),
        "box_first_charge": box_first_charge(), "box_reward": box_reward(), "box_buy_item2": box_buy_item2(),
    }
    write_layouts(layouts, content)


if __name__ == "__main__":
    main()
