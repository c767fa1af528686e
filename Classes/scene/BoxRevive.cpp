// The revive offer.
#include "scene/BoxRevive.h"

#include <string>

#include "config/Config.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "model/User.h"
#include "scene/MapUi.h"
#include "store/BoxShop.h"

namespace {

// Sells a revive for diamonds and reports the player's choice to the level by notification. The
// price follows the number of revives already used, so each purchase moves the count on for the
// next offer. Paying or declining posts its message first and removes the dialog afterwards; being
// short of diamonds opens the shop and leaves the offer up.
constexpr const char* kTag = "BoxRevive";

int revivePrice() { return Config::getReviveCoin(Config::getUser()->getCurRevive()); }

}  // namespace

BoxRevive* BoxRevive::create() { return engine::createAutoreleased<BoxRevive>(); }

bool BoxRevive::init() {
    if (!engine::Layer::init()) return false;
    observe("E_SDK_AD_CB", [this](engine::Ref* object) { isAdReady(object); });

    if (!loadLayout("res/box_revive2.csb")) return false;
    bindButton("video", [this](engine::Ref* sender) { showVideoAd(sender); });
    bindButton("btn_ok", [this](engine::Ref* sender) { btn_ok(sender); });
    bindButton("exit", [this](engine::Ref* sender) { exit(sender); });
    mapui::setText(mapui::child(getBack(), "cost"), std::to_string(revivePrice()));

    addSlidingCharacter("res/ani_kivra.csb");
    return true;
}

void BoxRevive::btn_ok(engine::Ref*) {
    mapui::playClick();
    User* user = Config::getUser();
    // Read once, before setCurRevive() below moves the count on and with it the result of
    // revivePrice(). Holding exactly the price is enough.
    const int price = revivePrice();
    if (user->getItemNum("dm") < price) {
        ++refused_;
        openShop(1);
        return;
    }
    Config::addTaskCount(9, 1);
    user->addItemNum("dm", -price);
    user->setCurRevive(user->getCurRevive() + 1);
    // The payment and the new count are saved before the level hears of the revive.
    Config::saveUserData(true);

    // Holds a reference across the post, so the dialog still exists for removeNow() even if a
    // receiver drops it.
    engine::RefPtr<BoxRevive> keep(this);
    engine::NotificationCenter::instance().post("SureRevive", this);
    removeNow();
}

void BoxRevive::exit(engine::Ref*) {
    mapui::playClick();
    engine::RefPtr<BoxRevive> keep(this);
    // Unlike "SureRevive", this message carries no sender.
    engine::NotificationCenter::instance().post("CancelRevive", nullptr);
    removeNow();
}

void BoxRevive::isAdReady(engine::Ref* object) { showVideoButtonFor(object); }

// No click sound on the video button.
void BoxRevive::showVideoAd(engine::Ref*) { Config::showSDKAd(kActVideo); }

// ---- the dialogs it opens ------------------------------------------------------------

void BoxRevive::openShop(int tab) {
    // On the level-play layer, beside this offer, which stays open.
    Node* layer = getParent() != nullptr ? getParent() : this;
    // An offer without a parent takes the shop as its own child.
    if (BoxShop* shop = BoxShop::create(tab)) layer->addChild(shop);
}
