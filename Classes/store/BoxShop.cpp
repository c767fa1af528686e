/*
 * Runs a shop dialog whose two tabs share one scroll list. The tab handlers and the
 * "ChangeToRecharge" message set tab_ and call updateInfo, which repaints the buttons and rebuilds
 * the cells from the goods table. Settled diamond packs come back through PaySettlement and are
 * shown as a reward list on top of the shop. Since that callback captures this, the subscription
 * is dropped both on exit and in the destructor.
 */
#include "store/BoxShop.h"

#include <map>

#include "config/Config.h"
#include "engine/Log.h"
#include "engine/Widget.h"
#include "scene/MapUi.h"
#include "store/BoxReward.h"
#include "store/ItemShop.h"
#include "store/PaySettlement.h"

namespace {

constexpr const char* kLayout = "res/box_shop.csb";
constexpr const char* kHost = "res/ani_kivra_momo_1.csb";
constexpr const char* kTabOn = "gres/img/santu/shop_icon_2.png";
constexpr const char* kTabOff = "gres/img/santu/shop_icon_1.png";
constexpr float kListWidth = 230.0f;
constexpr float kRowHeight[] = {95.0f, 30.0f};  // per listed goods, by tab
constexpr float kRechargeDrop = 110.0f;
constexpr int kOpenEnd = 50;
constexpr int kCloseStart = 100;
constexpr int kCloseEnd = 130;

void setTabPicture(engine::Node* node, bool active) {
    if (auto* button = dynamic_cast<engine::Button*>(node)) button->loadTextureNormal(active ? kTabOn : kTabOff);
}

bool listedType(int type) { return type >= 1 && type <= 4; }

}  // namespace

BoxShop* BoxShop::create(int tab) { return engine::createAutoreleased<BoxShop>(tab); }

BoxShop::~BoxShop() { PaySettlement::forget(this); }

bool BoxShop::init(int tab) {
    if (!engine::Layer::init()) return false;
    // tab_ later indexes kRowHeight, which has two entries, so any value other than the recharge
    // tab becomes the diamond tab.
    tab_ = tab == kTabRecharge ? kTabRecharge : kTabDiamond;
    observe("ChangeToRecharge", [this](engine::Ref* sender) { changeToRecharge(sender); });
    PaySettlement::listen(this, PaySettlement::Kind::DiamondPack,
                          [this](const std::vector<stRewardInfo>& received) { onPayCB(received); });

    if (!loadLayout(kLayout)) return false;
    addCharacter(mapui::child(getRoot(), "cover"), kHost, engine::Vec2(420.0f, 1320.0f), 0.6f);
    playOpening(kOpenEnd);
    bindButton("exit", [this](engine::Ref* sender) { exitClick(sender); });
    bindButton("diamond", [this](engine::Ref* sender) { diamondClick(sender); });
    bindButton("recharge", [this](engine::Ref* sender) { rechargeClick(sender); });
    // Has to be set before updateInfo, which builds no cells while list_ is null.
    list_ = dynamic_cast<engine::ScrollView*>(mapui::child(getBack(), "sv"));
    updateInfo();
    return true;
}

void BoxShop::updateInfo() {
    paintTabs();
    fillList();
}

void BoxShop::paintTabs() {
    setTabPicture(mapui::child(getBack(), "diamond"), tab_ == kTabDiamond);
    setTabPicture(mapui::child(getBack(), "recharge"), tab_ == kTabRecharge);
    mapui::setVisible(mapui::child(getBack(), "pay_tips"), tab_ == kTabRecharge);
}

std::vector<std::string> BoxShop::shelfOrder() {
    std::map<int, std::string> bySort;
    for (const auto& [id, goods] : Config::_goodsConfig) {  // ascending id, byte order
        // The map keeps one id per sort value, and a later id overwrites an earlier one: with "a"
        // and "b" both at sort 3, only "b" remains.
        if (goods.type != 0) bySort[goods.sort] = id;
    }
    std::vector<std::string> out;
    out.reserve(bySort.size());
    for (const auto& [sort, id] : bySort) out.push_back(id);
    return out;
}

int BoxShop::listedGoodsCount() {
    int n = 0;
    for (const auto& [id, goods] : Config::_goodsConfig) n += listedType(goods.type) ? 1 : 0;
    return n;
}

void BoxShop::fillList() {
    if (list_ == nullptr) return;
    list_->removeAllChildrenWithCleanup(true);
    // The count covers the goods of both tabs, not just the current one, and the row height makes
    // up for it: ten goods give 950 on the diamond tab and 300 on the recharge tab.
    list_->setInnerContainerSize(engine::Size(kListWidth, kRowHeight[tab_] * static_cast<float>(listedGoodsCount())));

    // The container is never smaller than the view: the cells hang from its real top.
    float y = list_->getInnerContainerSize().height;
    const float drop = tab_ == kTabRecharge ? kRechargeDrop : 0.0f;
    for (const std::string& id : shelfOrder()) {
        auto goods = Config::_goodsConfig.find(id);
        // shelfOrder covers both tabs, so the goods of the other tab are filtered out here. A
        // skipped id leaves y alone and therefore no gap.
        if (goods == Config::_goodsConfig.end() || !ItemShop::belongsOn(goods->second.type, tab_)) continue;
        ItemShop* cell = ItemShop::create(id, tab_);
        if (cell == nullptr) continue;
        const float height = cell->getContentSize().height;
        list_->addChild(cell);
        // The drop shifts the whole column without adding up from cell to cell. From a top of 600,
        // cells 150 high stand at 450 and 300 on the diamond tab, at 340 and 190 on the recharge
        // tab.
        cell->setPositionY(y - height - drop);
        y -= height;
    }
}

void BoxShop::diamondClick(engine::Ref*) {
    mapui::playClick();
    tab_ = kTabDiamond;
    updateInfo();
}

void BoxShop::rechargeClick(engine::Ref*) {
    mapui::playClick();
    tab_ = kTabRecharge;
    updateInfo();
}

void BoxShop::changeToRecharge(engine::Ref*) {
    tab_ = kTabRecharge;
    updateInfo();
}

void BoxShop::onPayCB(const std::vector<stRewardInfo>& received) {
    if (isClosing()) return;
    // Added to the shop itself, so the list goes away with it. create returns null when nothing
    // was received.
    if (BoxReward* list = BoxReward::create(received, BoxReward::kWithCharacter)) addChild(list);
}

void BoxShop::exitClick(engine::Ref*) {
    if (isClosing()) return;
    mapui::playClick();
    mapui::setVisible(list_, false);
    // A purchase that settles during the closing timeline must no longer call into this dialog.
    PaySettlement::forget(this);
    leaveCharacters();
    close(kCloseStart, kCloseEnd);
}
