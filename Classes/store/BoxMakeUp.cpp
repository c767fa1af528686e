/*
 * Works out a compensation from a stored rank and an old coin count, pays it and shows the
 * figures. The payment happens inside init, before the layout is loaded, so the button pays
 * nothing: sure only closes the dialog and posts "UpdateTopInfo" through the callback given to
 * close.
 */
#include "store/BoxMakeUp.h"

#include <string>

#include "config/Config.h"
#include "engine/NotificationCenter.h"
#include "model/User.h"
#include "scene/MapUi.h"
#include "store/Grants.h"

namespace {

constexpr const char* kLayout = "res/box_veteran.csb";
constexpr int kOpenEnd = 60;
constexpr int kCloseStart = 100;
constexpr int kCloseEnd = 135;
constexpr int kCoinsPerRank = 300;
constexpr int kBaseCoins = 6000;
constexpr int kDiamondsPerRank = 10;
constexpr int kBaseDiamonds = 300;

}  // namespace

BoxMakeUp* BoxMakeUp::create(int unused, int coins) { return engine::createAutoreleased<BoxMakeUp>(unused, coins); }

bool BoxMakeUp::init(int, int coins) {
    if (!engine::Layer::init()) return false;
    const int rank = mapui::settings().getInt("GameCenterRank", 0);
    // Paid even when the layout is missing: the map offers the box only once.
    grant(rank, coins);

    if (!loadLayout(kLayout)) return false;
    playOpening(kOpenEnd);
    engine::Node* back = getBack();
    // The labels leave out the flat 6000 and 300: rank 5 with 1200 coins shows 1500 and 170, while
    // grant works with 7500 and 470.
    mapui::setText(mapui::child(back, "cur_coin"), std::to_string(Config::addSaturated(int64_t{rank} * kCoinsPerRank, 0)));
    mapui::setText(mapui::child(back, "cur_dm"),
                   std::to_string(Config::addSaturated(coins / 10, int64_t{rank} * kDiamondsPerRank)));
    mapui::setText(mapui::child(back, "ori_coin"), std::to_string(coins));
    mapui::setText(mapui::child(back, "ori_score"), std::to_string(rank));
    bindButton("btn_ok", [this](engine::Ref* sender) { sure(sender); });
    return true;
}

void BoxMakeUp::grant(int rank, int coins) {
    // The balance is replaced: the difference goes through the one grant rule. The stored
    // rank and coins can hold any int.
    const int balance = Config::addSaturated(int64_t{rank} * kCoinsPerRank, kBaseCoins);
    // Taken from the user, not from the coins argument, because the reward is a difference: 1200
    // coins need 6300 more to reach 7500. A balance above the target gives a negative reward.
    const int current = Config::getUser()->getCoin();
    const int diamonds =
        Config::addSaturated(Config::addSaturated(coins / 10, int64_t{rank} * kDiamondsPerRank), kBaseDiamonds);
    // Widened before the minus sign, since negating the smallest int would overflow.
    grants::grantAndSave({grants::rewardOf("coin", Config::addSaturated(balance, -int64_t{current})),
                          grants::rewardOf("dm", diamonds)});
}

void BoxMakeUp::sure(engine::Ref*) {
    close(kCloseStart, kCloseEnd, [this] { engine::NotificationCenter::instance().post("UpdateTopInfo", this); });
}
