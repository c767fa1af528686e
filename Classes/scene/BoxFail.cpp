// The fail dialog.
#include "scene/BoxFail.h"

#include <new>
#include <string>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Timeline.h"
#include "model/User.h"
#include "scene/BoxChange.h"
#include "scene/BoxStage.h"
#include "scene/FormStage.h"
#include "scene/MapUi.h"

using engine::Node;

namespace {

constexpr const char* kLayout = "res/box_fail.csb";
// The map under a stage-entry dialog opened at once.
constexpr int kMapZ = 1;
constexpr int kMapTag = 100;

}  // namespace

BoxFail* BoxFail::create() {
    auto* box = new (std::nothrow) BoxFail();
    if (box != nullptr && box->init()) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

BoxFail::~BoxFail() { engine::NotificationCenter::instance().removeAllObservers(this); }

bool BoxFail::init() {
    if (!engine::Layer::init()) return false;
    engine::NotificationCenter::instance().addObserver(this, "E_SDK_AD_CB",
                                                       [this](engine::Ref* object) { isAdReady(object); });

    Node* root = engine::LayoutLoader::createNode(kLayout);
    if (root == nullptr) return false;
    addChild(root);
    back = mapui::child(root, "back");
    mapui::bind(mapui::child(back, "video"), [this](engine::Ref* sender) { showVideoAd(sender); });

    timeline = mapui::playOpening(root, kLayout, 50, 200, 250);
    mapui::playSound("audio/Kivra2_lose.mp3");

    mapui::addSettingInt(mapui::taskKey(5), Config::_drop_num);
    mapui::addSettingInt(mapui::taskKey(14), Config::_drop_num);
    mapui::bind(mapui::child(back, "continue"), [this](engine::Ref* sender) { onContinueClick(sender); });
    mapui::bind(mapui::child(back, "restart"), [this](engine::Ref* sender) { onRetryClick(sender); });

    User* user = Config::getUser();
    mapui::setText(mapui::child(back, "score_num"), std::to_string(user->getCurScore()));
    user->addTaskTypeNum(2, 1);
    Config::saveUserData(true);
    return true;
}

void BoxFail::onContinueClick(engine::Ref*) {
    // One change of scene: the mask lets taps through while it closes (continue or restart).
    if (leaving_) return;
    leaving_ = true;
    mapui::playClick();
    BoxChange::closeOver(this, BoxChange::kDialogSceneDelay, [this] { openMap(false); });
}

void BoxFail::onRetryClick(engine::Ref*) {
    if (leaving_) return;
    leaving_ = true;
    mapui::playClick();
    BoxChange::closeOver(this, BoxChange::kSceneDelay, [this] { openMap(true); });
}

void BoxFail::openMap(bool withStageEntry) {
    User* user = Config::getUser();
    engine::Scene* scene = engine::Scene::create();
    if (FormStage* map = FormStage::create(user->getCurChapters())) {
        if (withStageEntry) {
            if (BoxStage* entry = BoxStage::create(user->getCurChapters(), user->getCurStage())) map->addChild(entry);
            scene->addChild(map, kMapZ, kMapTag);
        } else {
            scene->addChild(map);
        }
    }
    BoxChange::openScene(scene);
}

void BoxFail::isAdReady(engine::Ref* object) {
    auto* boxed = dynamic_cast<engine::Integer*>(object);
    if (boxed == nullptr) return;
    Node* video = mapui::optionalChild(back, "video");
    if (boxed->getValue() == kAdWatched || boxed->getValue() == kAdNotReady) mapui::setVisible(video, false);
    if (boxed->getValue() == kAdReady) mapui::setVisible(video, true);
}

// No click sound on the video button.
void BoxFail::showVideoAd(engine::Ref*) { Config::showSDKAd(kActVideo); }
