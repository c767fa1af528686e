// The fail dialog.
#include "scene/BoxFail.h"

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

BoxFail* BoxFail::create() { return engine::createAutoreleased<BoxFail>(); }

bool BoxFail::init() {
    if (!engine::Layer::init()) return false;
    observe("E_SDK_AD_CB", [this](engine::Ref* object) { isAdReady(object); });

    // Has to come before the bindButton, setText and playOpening calls, which work on the loaded
    // layout.
    if (!loadLayout(kLayout)) return false;
    bindButton("video", [this](engine::Ref* sender) { showVideoAd(sender); });

    playOpening(50, 200, 250);
    mapui::playSound("audio/Kivra2_lose.mp3");

    // The loss is booked here, during creation, and not when a button is tapped. Create the dialog
    // once per lost level, or the counters rise twice.
    Config::addTaskCount(5, Config::_drop_num);
    Config::addTaskCount(14, Config::_drop_num);
    bindButton("continue", [this](engine::Ref* sender) { onContinueClick(sender); });
    bindButton("restart", [this](engine::Ref* sender) { onRetryClick(sender); });

    User* user = Config::getUser();
    mapui::setText(mapui::child(getBack(), "score_num"), std::to_string(user->getCurScore()));
    // Comes before saveUserData so that the saved profile includes this loss.
    user->addTaskTypeNum(2, 1);
    Config::saveUserData(true);
    return true;
}

void BoxFail::onContinueClick(engine::Ref*) {
    // One change of scene: the mask lets taps through while it closes (continue or restart).
    if (leaving_) return;
    // Is not set back: the dialog goes away with its scene, and a second tap would start another
    // change of scene.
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

// Reads chapter and stage from the profile when the wait ends, not at the tap. If the map cannot
// be created, the scene opens without it.
void BoxFail::openMap(bool withStageEntry) {
    User* user = Config::getUser();
    engine::Scene* scene = engine::Scene::create();
    if (FormStage* map = FormStage::create(user->getCurChapters())) {
        if (withStageEntry) {
            // The entry dialog is a child of the map, so it sits over the map and leaves with it.
            if (BoxStage* entry = BoxStage::create(user->getCurChapters(), user->getCurStage())) map->addChild(entry);
            scene->addChild(map, kMapZ, kMapTag);
        } else {
            scene->addChild(map);
        }
    }
    BoxChange::openScene(scene);
}

void BoxFail::isAdReady(engine::Ref* object) { showVideoButtonFor(object); }

// No click sound on the video button.
void BoxFail::showVideoAd(engine::Ref*) { Config::showSDKAd(kActVideo); }
