/*
 * Starts the game and carries it through being hidden and shown again. appInit makes the delegate;
 * onLaunch then sets the two keys, the view and the search path before it runs the first scene,
 * because that scene starts the loading. The background and foreground callbacks are a pair: what
 * one stops or pauses on the scene runner and the music, the other starts again.
 */
#include "AppDelegate.h"

#include "BuildSettings.h"
#include "config/Config.h"
#include "engine/Audio.h"
#include "engine/FileLayer.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "scene/LoadingScene.h"

namespace {

constexpr float kDesignWidth = 720.0f;
constexpr float kDesignHeight = 1280.0f;

// The first scene: the loading scene, which runs the loading sequence.
engine::Scene* createFirstScene() { return LoadingScene::createScene(); }

}  // namespace

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

void AppDelegate::contextAttributes() {
    engine::Application::setContextAttributes({8, 8, 8, 8, 24, 8});
}

bool AppDelegate::onLaunch() {
    Config::_saveKey = BUBBLE_PROFILE_KEY;
    engine::FileLayer::instance().setResourceKey(BUBBLE_RESOURCE_KEY);

    auto& runner = engine::SceneRunner::instance();
    engine::View* view = runner.getView();
    // A view that is already set is kept; its design resolution is still set below.
    if (view == nullptr) {
        view = engine::View::create("bubble", engine::Rect(0, 0, kDesignWidth, kDesignHeight), 1.0f);
        runner.setView(view);
    }
    view->setDesignResolution(kDesignWidth, kDesignHeight, engine::ResolutionPolicy::ExactFit);

    engine::FileLayer::instance().addSearchPath("gres");
    runner.setShowStats(false);
    // 0.025 s a frame: 1 / 0.025 = 40 frames a second.
    runner.setFrameInterval(0.025);
    runner.run(createFirstScene());
    return true;
}

void AppDelegate::onEnterBackground() {
    auto& runner = engine::SceneRunner::instance();
    runner.stopLoop();
    engine::Audio::instance().pauseMusic();
    runner.pause();
}

void AppDelegate::onEnterForeground() {
    auto& runner = engine::SceneRunner::instance();
    runner.startLoop();
    engine::Audio::instance().resumeMusic();
    runner.resume();
}

AppDelegate* appInit(_JNIEnv* /*env*/) {
    engine::logDebug("main", "app init");
    return new AppDelegate();
}
