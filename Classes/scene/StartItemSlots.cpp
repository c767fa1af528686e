/*
 * Draws the item slots of a start dialog, flips their ticks and turns the ticked set into a price.
 * showSlot sets a slot up, toggleSlot keeps the visible tick and Config::_checkItem in step, and
 * selectionCost reads that shared list without charging anything. A start that was charged but
 * whose level failed to open ends in refundAndReturnToMap. Item "f" is treated apart: while the
 * player owns some, it is used from stock instead of bought with coins.
 */
#include "scene/StartItemSlots.h"

#include <algorithm>

#include "config/Config.h"
#include "engine/Log.h"
#include "engine/Widget.h"
#include "model/User.h"
#include "scene/FormStage.h"
#include "scene/MapUi.h"
#include "store/Grants.h"

namespace startitems {

namespace {

constexpr const char* kPictureFolder = "gres/img/santu/";
constexpr const char* kUntickedFrame = "bt_start_icon_1.png";
constexpr const char* kTickedFrame = "bt_start_icon_2.png";

engine::Node* slotButton(engine::Node* back, int slot) { return mapui::child(back, mapui::format("btn_%d", slot)); }

}  // namespace

// Nodes are only turned on here, not off, so the layout has to start with "count", "coin" and
// "cost" hidden for one group to show alone.
void showSlot(engine::Node* back, int slot, const std::string& itemId, int price) {
    const stItemInfo item = Config::getItem(itemId);
    engine::Node* button = slotButton(back, slot);
    if (auto* b = dynamic_cast<engine::Button*>(button)) b->loadTextureNormal(kPictureFolder + item.iconStr);

    const int owned = Config::getUser()->getItemNum(itemId);
    if (itemId == "f" && owned > 0) {
        engine::Node* count = mapui::child(button, "count");
        mapui::setVisible(count, true);
        mapui::setText(count, mapui::format("X%d", owned));
        return;
    }
    mapui::setVisible(mapui::child(button, "coin"), true);
    engine::Node* cost = mapui::child(button, "cost");
    mapui::setVisible(cost, true);
    mapui::setText(cost, std::to_string(price));
}

bool toggleSlot(engine::Node* back, int slot, const std::string& itemId) {
    const stItemInfo item = Config::getItem(itemId);
    mapui::setFrame(mapui::child(back, "tips"), item.desStr);

    engine::Node* button = slotButton(back, slot);
    engine::Node* check = mapui::child(button, "check");
    // The visibility of "check" is the slot's only state: hidden now means this press ticks it.
    // Without that node the press counts as unticking, so nothing joins the selection.
    const bool ticked = check != nullptr && !check->isVisible();
    mapui::setVisible(check, ticked);

    const int owned = Config::getUser()->getItemNum(itemId);
    engine::Node* frame = mapui::child(back, mapui::format("frame_%d", slot));
    if (ticked) {
        mapui::setFrame(frame, kTickedFrame);
        Config::_checkItem.push_back(item);
        // A preview that leaves the stock alone: with 3 owned, ticking shows X2 and unticking
        // shows X3 again.
        if (itemId == "f" && owned > 0) mapui::setText(mapui::child(button, "count"), mapui::format("X%d", owned - 1));
        return true;
    }
    mapui::setFrame(frame, kUntickedFrame);
    if (itemId == "f" && owned > 0) mapui::setText(mapui::child(button, "count"), mapui::format("X%d", owned));
    auto found = std::find_if(Config::_checkItem.begin(), Config::_checkItem.end(),
                              [&itemId](const stItemInfo& i) { return i.idStr == itemId; });
    // Erasing keeps the order of the other entries, and one press removes one entry even if the
    // same item is listed twice.
    if (found != Config::_checkItem.end()) Config::_checkItem.erase(found);
    return false;
}

int selectionCost(const std::function<int(const std::string&)>& price, int& consumeF) {
    const int ownedF = Config::getUser()->getItemNum("f");
    consumeF = 0;
    int cost = 0;
    // With one "f" owned and "f", a 30-coin item and one priced -5 ticked, consumeF ends at 1 and
    // the result is 30 + 0 = 30. An empty selection gives 0 for both.
    for (const stItemInfo& item : Config::_checkItem) {
        if (item.idStr == "f" && ownedF >= 1) {
            ++consumeF;
        } else {
            // A negative price in the goods table would pay the player for starting.
            const int itemPrice = price(item.idStr);
            if (itemPrice < 0) engine::logError("startitems", "%s has price %d: taken as 0", item.idStr.c_str(), itemPrice);
            // A plain int sum could overflow, which C++ leaves undefined.
            cost = Config::addSaturated(cost, std::max(itemPrice, 0));
        }
    }
    return cost;
}

void refundAndReturnToMap(const StartCharge& charge, const std::string& what) {
    engine::logError("startitems",
                     "%s did not open: %d stamina, %d coins, %d \"f\" and %d ticket(s) given back", what.c_str(),
                     charge.vit, charge.coins, charge.usedF, charge.tickets);
    User* user = Config::getUser();
    user->addVit(charge.vit);
    user->setCoin(Config::addSaturated(user->getCoin(), charge.coins));
    if (charge.usedF != 0) user->addItemNum("f", charge.usedF);
    if (charge.tickets != 0) mapui::addSettingInt("WeekMatchTicket", charge.tickets);
    // One save covers all the returned amounts, and it comes before the map opens.
    grants::saveAndNotify();
    FormStage::openMap(user->getCurChapters());
}

}  // namespace startitems
