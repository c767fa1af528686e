// The revive offer.
#include "scene/BoxRevive.h"

#include <new>
#include <string>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "model/User.h"
#include "scene/BoxAni.h"
#include "scene/MapUi.h"
#include "store/BoxShop.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr const char* kTag = "BoxRevive";

int revivePrice() { return Config::getReviveCoin(Config::getUser()->getCurRevive()); }

}  // namespace

BoxRevive* BoxRevive::create() {
    auto* box = new (std::nothrow) BoxRevive();
    if (box != nullptr && box->init()) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

BoxRevive::~BoxRevive() { engine::NotificationCenter::instance().removeAllObservers(this); }

bool BoxRevive::init() {
    if (!engine::Layer::init()) return false;
    engine::NotificationCenter::instance().addObserver(this, "E_SDK_AD_CB",
                                                       [this](engine::Ref* object) { isAdReady(object); });

    Node* root = engine::LayoutLoader::createNode("res/box_revive2.csb");
    if (root == nullptr) return false;
    addChild(root);
    back = mapui::child(root, "back");
    mapui::bind(mapui::child(back, "video"), [this](engine::Ref* sender) { showVideoAd(sender); });
    mapui::bind(mapui::child(back, "btn_ok"), [this](engine::Ref* sender) { btn_ok(sender); });
    mapui::bind(mapui::child(back, "exit"), [this](engine::Ref* sender) { exit(sender); });
    mapui::setText(mapui::child(back, "cost"), std::to_string(revivePrice()));

    if (BoxAni* host = BoxAni::create("res/ani_kivra.csb", Vec2(-100.0f, 470.0f))) {
        addChild(host);
        host->setAniInfo(0, 120, true, nullptr);
        host->runAction(engine::MoveBy::create(0.6f, Vec2(200.0f, 0.0f)));
    }
    return true;
}

void BoxRevive::btn_ok(engine::Ref*) {
    mapui::playClick();
    User* user = Config::getUser();
    const int price = revivePrice();
    if (user->getItemNum("dm") < price) {
        ++refused_;
        openShop(1);
        return;
    }
    mapui::addSettingInt(mapui::taskKey(9), 1);
    user->addItemNum("dm", -price);
    user->setCurRevive(user->getCurRevive() + 1);
    Config::saveUserData(true);

    engine::RefPtr<BoxRevive> keep(this);
    engine::NotificationCenter::instance().post("SureRevive", this);
    removeFromParent();
}

void BoxRevive::exit(engine::Ref*) {
    mapui::playClick();
    engine::RefPtr<BoxRevive> keep(this);
    engine::NotificationCenter::instance().post("CancelRevive", nullptr);
    removeFromParent();
}

void BoxRevive::isAdReady(engine::Ref* object) {
    auto* boxed = dynamic_cast<engine::Integer*>(object);
    if (boxed == nullptr) return;
    Node* video = mapui::optionalChild(back, "video");
    if (boxed->getValue() == kAdWatched || boxed->getValue() == kAdNotReady) mapui::setVisible(video, false);
    if (boxed->getValue() == kAdReady) mapui::setVisible(video, true);
}

// No click sound on the video button.
void BoxRevive::showVideoAd(engine::Ref*) { Config::showSDKAd(kActVideo); }

// ---- dialogs of later steps ---------------------------------------------------------

void BoxRevive::openShop(int tab) {
    // On the level-play layer, beside this offer, which stays open.
    Node* layer = getParent() != nullptr ? getParent() : this;
    if (BoxShop* shop = BoxShop::create(tab)) layer->addChild(shop);
}
