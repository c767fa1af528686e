/*
 * Builds one shop cell from a goods record and sells what it shows. init looks up the id, picks
 * the layout by the goods type and refuses types that do not fit the tab; setInfo then fills the
 * cell and keeps a copy of the record for the purchase. buyClick hands real-money goods to
 * PaySettlement and settles all others in diamonds here. That path checks the balance and the
 * reward list before it touches the profile, saves once after charge and grant, and shows the
 * rewards last.
 */
#include "store/ItemShop.h"

#include <algorithm>
#include <vector>

#include "config/Config.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Widget.h"
#include "model/User.h"
#include "scene/MapUi.h"
#include "store/BoxReward.h"
#include "store/BoxShop.h"
#include "store/Grants.h"
#include "store/PaySettlement.h"

namespace {

constexpr const char* kTag = "ItemShop";
constexpr float kRewardY = -200.0f;

// These are the type numbers stored in the goods table, so they cannot be renumbered on their own.
// init also uses kHidden for an id the table lacks; it has no layout, so no cell is created.
enum GoodsType { kHidden = 0, kPack = 1, kNormal = 2, kStaminaPack = 3, kRealMoney = 4 };

}  // namespace

const char* ItemShop::layoutFor(int type) {
    switch (type) {
        case kPack:
        case kStaminaPack:
            return "res/item_shop_pack.csb";
        case kNormal:
        case kRealMoney:
            return "res/item_shop_normal.csb";
        default:
            return nullptr;
    }
}

// Every tab other than the recharge tab is treated as a diamond tab. Hidden and unknown types
// belong on neither.
bool ItemShop::belongsOn(int type, int tab) {
    if (tab == BoxShop::kTabRecharge) return type == kRealMoney;
    return type == kPack || type == kNormal || type == kStaminaPack;
}

ItemShop* ItemShop::create(const std::string& id, int tab) { return engine::createAutoreleased<ItemShop>(id, tab); }

bool ItemShop::init(const std::string& id, int tab) {
    if (!engine::Node::init()) return false;
    auto goods = Config::_goodsConfig.find(id);
    const int type = goods == Config::_goodsConfig.end() ? kHidden : goods->second.type;
    const char* layout = layoutFor(type);
    if (layout == nullptr) return false;
    if (tab == BoxShop::kTabDiamond && type == kRealMoney) return false;
    if (tab == BoxShop::kTabRecharge && (type == kPack || type == kStaminaPack)) return false;

    engine::Node* root = engine::LayoutLoader::createNode(layout);
    if (root == nullptr) return false;
    addChild(root);
    back_ = mapui::child(root, "back");
    // The cell takes the size of its "back", so that code placing cells by their content size sees
    // the real extent.
    if (back_ != nullptr) setContentSize(back_->getContentSize());
    mapui::bind(mapui::child(back_, "buy_btn"), [this](engine::Ref* sender) { buyClick(sender); });
    // Has to run after back_ is set, because it finds every label and picture through it.
    setInfo(id, tab);
    return true;
}

void ItemShop::setInfo(const std::string& id, int) {
    info_ = Config::getGoods(id);
    mapui::setFrame(mapui::child(back_, "icon"), info_.iconStr);
    engine::Node* buy = mapui::child(back_, "buy_btn");
    engine::Node* cost = mapui::child(buy, "cost");
    engine::Node* count = mapui::child(back_, "count");
    const auto countText = [](const stRewardInfo& r) { return mapui::format("X%d", r.count); };

    if (info_.type != kStaminaPack) mapui::setText(cost, std::to_string(info_.payPrice));
    if (info_.type == kNormal) {
        // Pay type 0 replaces the plain number written above with one that has desStr in front of
        // it.
        if (info_.payType == 0) mapui::setText(cost, info_.desStr + std::to_string(info_.payPrice));
        if (!info_.goods.empty()) mapui::setText(count, countText(info_.goods[0]));
        // A second reward is shown as an extra beside the main amount; further ones get no place
        // in this cell.
        if (info_.goods.size() >= 2) {
            engine::Node* ex = mapui::child(back_, "ex_back");
            mapui::setVisible(ex, true);
            mapui::setText(mapui::child(ex, "ex_num"), countText(info_.goods[1]));
        }
    } else if (info_.type == kRealMoney) {
        if (!info_.goods.empty()) mapui::setText(count, countText(info_.goods[0]));
        mapui::setFrame(mapui::child(buy, "dm_icon"), "shop_meiyuan.png");
        // The price is held in hundredths: 499 is shown as desStr followed by "4.99".
        mapui::setText(cost, info_.desStr + mapui::format("%.2f", static_cast<float>(info_.payPrice) / 100.0f));
    } else {
        // Slots are numbered from 0, so three rewards fill item_0 to item_2. The first missing
        // slot is logged and ends the loop, which leaves the remaining rewards undrawn.
        for (size_t i = 0; i < info_.goods.size(); ++i) {
            engine::Node* slot = mapui::optionalChild(back_, mapui::format("item_%zu", i));
            if (slot == nullptr) {
                engine::logError(kTag, "goods %s: the pack cell has no slot \"item_%zu\"", info_.idStr.c_str(), i);
                break;
            }
            mapui::setVisible(slot, true);
            mapui::setFrame(slot, info_.goods[i].item.iconStr);
            mapui::setText(mapui::child(slot, "count"), countText(info_.goods[i]));
        }
    }
}

void ItemShop::buyClick(engine::Ref*) {
    mapui::playClick();
    if (info_.type == kRealMoney) {
        PaySettlement::pay(info_);
        return;
    }
    buyWithDiamonds();
}

// Every reward the cell and the reward list show reaches the profile: a pack gives all of
// them, a normal goods its amount and the extra shown beside it, a stamina pack its first.
std::vector<stRewardInfo> ItemShop::grantedRewards() const {
    std::vector<stRewardInfo> out;
    if (info_.goods.empty()) return out;
    switch (info_.type) {
        case kPack:
            out = info_.goods;
            break;
        case kNormal:
            // The min keeps the range inside the list: one reward gives one, and three give the
            // first two, the same two that setInfo shows.
            out.assign(info_.goods.begin(), info_.goods.begin() + static_cast<long>(std::min<size_t>(2, info_.goods.size())));
            break;
        default:
            out.push_back(info_.goods.front());
            break;
    }
    return out;
}

void ItemShop::buyWithDiamonds() {
    User* user = Config::getUser();
    const int price = info_.payPrice;
    // Too few diamonds leaves the profile unchanged and only posts the request to change to the
    // recharge tab. A balance equal to the price is enough.
    if (user->getItemNum("dm") < price) {
        engine::NotificationCenter::instance().post("ChangeToRecharge");
        return;
    }
    const std::vector<stRewardInfo> rewards = grantedRewards();
    // Tested before the charge, so goods with an empty reward list never cost diamonds.
    if (rewards.empty()) {
        engine::logError(kTag, "goods %s have no rewards: not sold", info_.idStr.c_str());
        return;
    }
    Config::showSDKInfo(kReportGoodsBought, info_.idStr);
    mapui::playSound("audio/Kivra2_coin.mp3");
    user->addItemNum("dm", -price);
    grants::grant(rewards);
    // One save covers both the charge and the grant. A save between the two could leave a stored
    // profile that has paid but received nothing.
    grants::saveAndNotify();
    engine::logInfo(kTag, "bought %s for %d diamonds", info_.idStr.c_str(), price);

    engine::Node* panel = shopPanel();
    // The purchase is complete by now, so a cell outside a shop loses only the reward display.
    if (panel == nullptr) return;
    if (BoxReward* list = BoxReward::create(rewards, BoxReward::kWithCharacter)) {
        list->setPositionY(kRewardY);
        panel->addChild(list);
    }
}

engine::Node* ItemShop::shopPanel() const {
    for (engine::Node* up = getParent(); up != nullptr; up = up->getParent()) {
        // Returns the parent of the nearest scroll view, so that the reward list is added beside
        // the scrolling cells and does not move with them.
        if (dynamic_cast<engine::ScrollView*>(up) != nullptr) return up->getParent();
    }
    return nullptr;
}
