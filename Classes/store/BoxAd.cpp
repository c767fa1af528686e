/*
 * Pays out for a watched video in two stages. openForWatchedVideo first claims the pending request
 * and only then builds the box; sure later disables the button, gets the runner going and closes,
 * with grantVideoReward as the closing callback. The coins and diamonds are therefore granted
 * after the press, not when the box opens.
 */
#include "store/BoxAd.h"

#include "config/Config.h"
#include "engine/Log.h"
#include "engine/SceneRunner.h"
#include "scene/MapUi.h"
#include "store/Grants.h"

namespace {

constexpr const char* kLayout = "res/box_video.csb";
constexpr int kOpenEnd = 60;
constexpr int kLoopStart = 100;
constexpr int kLoopEnd = 260;
constexpr int kOkStart = 300;
constexpr int kOkEnd = 320;

void resumeRunner() {
    engine::SceneRunner& runner = engine::SceneRunner::instance();
    if (runner.isPaused()) runner.resume();
}

}  // namespace

BoxAd* BoxAd::create(int unused) { return engine::createAutoreleased<BoxAd>(unused); }

BoxAd* BoxAd::openForWatchedVideo(engine::Node* parent, int z) {
    if (!Config::takeWatchedVideo()) {
        engine::logWarn("BoxAd", "a watched-video report with no video asked for: no reward");
        return nullptr;
    }
    BoxAd* box = create(100);
    // With a null parent the box comes back unattached; as it is autoreleased, the caller must
    // then attach or retain it.
    if (box != nullptr && parent != nullptr) parent->addChild(box, z);
    return box;
}

bool BoxAd::init(int unused) {
    if (!engine::Layer::init() || !loadLayout(kLayout)) return false;
    value_ = unused;
    playOpening(kOpenEnd, kLoopStart, kLoopEnd);
    bindButton("btn_ok", [this](engine::Ref* sender) { sure(sender); });
    return true;
}

void BoxAd::sure(engine::Ref*) {
    if (isClosing()) return;
    // One box pays once: the button is dead from the first press.
    mapui::setActive(mapui::child(getBack(), "btn_ok"), false);
    // A paused runner would never play the closing range to its end.
    resumeRunner();
    close(kOkStart, kOkEnd, [this] { grantVideoReward(); });
}

void BoxAd::grantVideoReward() {
    // Does nothing unless the runner was paused again after the press.
    resumeRunner();
    grants::grantAndSave({grants::rewardOf("coin", kCoins), grants::rewardOf("dm", kDiamonds)});
}
