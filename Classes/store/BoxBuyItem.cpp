/*
 * Sells a single power-up and keeps the level under it paused until the sale or the refusal is
 * over. init fixes the kind and price, buyClick sends a press either to finish or to buy, and buy
 * charges the player and shows a reward list. Confirming that list posts "CloseLayer", which leads
 * back through closeLayer to finish, the one place that lifts the pause.
 */
#include "store/BoxBuyItem.h"

#include "config/Bridge.h"
#include "config/Config.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "model/User.h"
#include "scene/MapUi.h"
#include "store/BoxReward.h"
#include "store/BoxShop.h"
#include "store/Grants.h"

namespace {

constexpr const char* kTag = "BoxBuyItem";
constexpr const char* kLayout = "res/box_buy_item2.csb";
constexpr const char* kHost = "res/ani_kivra.csb";

struct Kind {
    const char* item;
    const char* goods;  // its "pay_price" is the price in diamonds
};
// The index is the kind, and the same number picks the layout nodes: kind 2 sells "energy" at the
// price of goods "304" and shows "item_2" and "word_2". Reordering the rows would mix these up.
constexpr Kind kKindTable[BoxBuyItem::kKinds] = {{"light", "303"}, {"colour", "302"}, {"energy", "304"}};

}  // namespace

std::string BoxBuyItem::itemOf(int kind) { return kind >= 0 && kind < kKinds ? kKindTable[kind].item : ""; }

std::string BoxBuyItem::goodsOf(int kind) { return kind >= 0 && kind < kKinds ? kKindTable[kind].goods : ""; }

BoxBuyItem* BoxBuyItem::create(int kind) { return engine::createAutoreleased<BoxBuyItem>(kind); }

bool BoxBuyItem::init(int kind) {
    if (!engine::Layer::init()) return false;
    if (kind < 0 || kind >= kKinds) {
        engine::logError(kTag, "no power-up of kind %d to sell", kind);
        return false;
    }
    kind_ = kind;
    observe("CloseLayer", [this](engine::Ref* object) { closeLayer(object); });
    if (!loadLayout(kLayout)) return false;
    bindButton("exit", [this](engine::Ref* sender) { buyClick(sender, kExit); });
    bindButton("btn_ok", [this](engine::Ref* sender) { buyClick(sender, kind_); });

    engine::Node* back = getBack();
    mapui::setVisible(mapui::child(back, mapui::format("item_%d", kind)), true);
    mapui::setVisible(mapui::child(back, mapui::format("word_%d", kind)), true);
    mapui::setText(mapui::child(back, "cur_dm_count"), std::to_string(Config::getUser()->getItemNum("dm")));
    // Kept for the life of the box, so the price shown is also the one compared and charged in
    // buy.
    price_ = Config::getGoods(goodsOf(kind)).payPrice;
    mapui::setText(mapui::child(back, "cost"), std::to_string(price_));
    addSlidingCharacter(kHost);
    return true;
}

void BoxBuyItem::buyClick(engine::Ref*, int kind) {
    if (isClosing()) return;
    mapui::playClick();
    if (kind == kExit) {
        finish();
        return;
    }
    buy();
}

void BoxBuyItem::buy() {
    User* user = Config::getUser();
    // Read again at each press, because the shop opened from here may have added diamonds since
    // init.
    const int diamonds = user->getItemNum("dm");
    if (diamonds < price_) {
        if (BoxShop* shop = BoxShop::create(BoxShop::kTabRecharge)) addChild(shop, 1);
        return;
    }
    Config::showSDKAd(kActItemBought + kind_);
    const stRewardInfo item = grants::rewardOf(itemOf(kind_), 1);
    user->addItemNum("dm", -price_);
    grants::grant(item);
    // Saved after both the charge and the grant, so this save holds the two together.
    grants::saveAndNotify();
    engine::NotificationCenter::instance().post("UpdateItemInfo");
    engine::logInfo(kTag, "bought %s for %d diamonds", item.item.idStr.c_str(), price_);

    if (engine::Node* parent = getParent()) {
        // The list goes to the parent, not to this box, because confirming it removes this box.
        // Without a parent the purchase still stands but no list appears.
        if (BoxReward* list = BoxReward::create({item}, BoxReward::kWithCharacter)) parent->addChild(list);
    }
    mapui::setText(mapui::child(getBack(), "cur_dm_count"), std::to_string(diamonds - price_));
}

void BoxBuyItem::closeLayer(engine::Ref* object) {
    auto* carrier = dynamic_cast<PayInfo*>(object);
    // The shop's diamonds shown while it is open above this box leave the box open, so
    // that the player can buy after topping up.
    if (carrier != nullptr && carrier->text == "dm") return;
    // Reached for a null object, for one that is not a PayInfo, and for an item other than "dm",
    // such as the power-up just bought.
    finish();
}

void BoxBuyItem::finish() {
    // Posted behind the isClosing check, so a second call cannot lift the pause twice.
    if (isClosing()) return;
    engine::NotificationCenter::instance().post("CancelPause");
    close(0, 0);  // no closing range: removed at once
}
