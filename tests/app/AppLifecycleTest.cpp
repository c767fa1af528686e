// The application delegate as the platform drives it: the launch settings (view and
// design resolution, context attributes, search path, frame rate, keys, first scene),
// and going to the background and back, with a level running in between.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "BuildSettings.h"
#include "GameTestEnv.h"
#include "config/Config.h"
#include "engine/Audio.h"
#include "engine/FileLayer.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "game/LogicBubble.h"
#include "game/NewGameLayer.h"
#include "scene/FormMenu.h"
#include "scene/LoadingScene.h"

namespace {

constexpr float kDesignWidth = 720.0f;
constexpr float kDesignHeight = 1280.0f;
constexpr engine::Application::ContextAttributes kEngineDefault{8, 8, 8, 8, 24, 8};

// The runner's two flags at a moment, as one number for the audio recorder's frame field.
constexpr uint64_t kLooping = 1;
constexpr uint64_t kPaused = 2;
uint64_t runnerFlags() {
    const engine::SceneRunner& runner = engine::SceneRunner::instance();
    return (runner.isLooping() ? kLooping : 0) | (runner.isPaused() ? kPaused : 0);
}

// What the platform's process has when it calls the delegate: the resource root, and no
// search path, profile key or view yet.
class AppLifecycleTest : public gametest::GameTest {
protected:
    AppLifecycleTest() : GameTest(options()) {}

    static gametest::EnvOptions options() {
        gametest::EnvOptions o;
        o.root = gametest::contentRoot();  // without the search path the launch adds
        o.tables = false;                  // the loading scene reads them
        o.sheets = false;
        o.textures = true;
        return o;
    }

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GameTest::SetUp());
        runner().setView(nullptr);
        Config::_saveKey.clear();
    }

    void TearDown() override {
        engine::Audio::instance().setFrameSource(nullptr);
        GameTest::TearDown();
        app_.reset();  // the application instance goes with it
        runner().setView(nullptr);
        runner().setShowStats(false);
        runner().setFrameInterval(1.0 / 60.0);
        engine::Application::setContextAttributes(kEngineDefault);
    }

    // The platform's start: the delegate, then its context attributes and its launch.
    bool launch() {
        app_ = std::make_unique<AppDelegate>();
        return app_->application()->launch();
    }
    engine::Application* app() { return app_->application(); }

    // Steps until the loading scene has handed over to the menu.
    static bool toMenu() {
        return framesUntil(
            [] {
                engine::Scene* scene = runner().getRunningScene();
                return scene != nullptr && !scene->getChildren().empty() &&
                       dynamic_cast<FormMenu*>(scene->getChildren().front()) != nullptr;
            },
            200);
    }

    // Runs a new level scene of the first stage; its layer.
    static NewGameLayer* startLevel() {
        engine::Scene* scene = NewGameLayer::createScene(1, Config::getChapters(1).stages.front(), kGameStory);
        if (scene == nullptr) return nullptr;
        runner().replace(scene);
        runner().step(0.0);  // applies the replacement
        return find<NewGameLayer>(scene);
    }

    // Frames stepped until the level is ready for its first shot (at most 1000).
    static int framesToReady(NewGameLayer* layer) {
        int n = 0;
        for (; layer->gameState != kStateReady && n < 1000; ++n) runner().step(gametest::kFrame);
        return n;
    }

    std::unique_ptr<AppDelegate> app_;
};

TEST_F(AppLifecycleTest, LaunchSetsTheEngineUpAndRunsTheLoadingSceneFirst) {
    engine::FileLayer& files = engine::FileLayer::instance();
    files.addSearchPath("patch");
    runner().setShowStats(true);
    ASSERT_TRUE(files.getResourceKey().empty());

    ASSERT_TRUE(launch());
    EXPECT_EQ(engine::Application::instance(), app());

    // "gres" after the paths already there.
    EXPECT_EQ(files.getSearchPaths(), (std::vector<std::string>{"patch", "gres"}));
    EXPECT_DOUBLE_EQ(runner().getFrameInterval(), 1.0 / 40.0);
    EXPECT_FALSE(runner().isShowStats());
    EXPECT_EQ(Config::_saveKey, BUBBLE_PROFILE_KEY);
    EXPECT_EQ(files.getResourceKey(), BUBBLE_RESOURCE_KEY);

    // Without a view from the platform the launch makes a design-sized one.
    engine::View* view = runner().getView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getFrameSize().width, kDesignWidth);
    EXPECT_EQ(view->getFrameSize().height, kDesignHeight);
    EXPECT_EQ(view->getZoom(), 1.0f);
    EXPECT_EQ(view->getScaleX(), 1.0f);
    EXPECT_EQ(view->getScaleY(), 1.0f);

    // The loading scene runs at once, with no transition before it.
    engine::Scene* first = runner().getRunningScene();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(runner().getPendingScene(), nullptr);
    ASSERT_EQ(first->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<LoadingScene*>(first->getChildren().front()), nullptr);
    EXPECT_TRUE(toMenu());
}

TEST_F(AppLifecycleTest, ContextAttributesAreAskedForInTheirOrder) {
    engine::Application::setContextAttributes({5, 6, 5, 0, 16, 0});
    app_ = std::make_unique<AppDelegate>();
    app()->contextAttributes();
    const engine::Application::ContextAttributes in = engine::Application::getContextAttributesInUse();
    const std::vector<int> got = {in.red, in.green, in.blue, in.alpha, in.depth, in.stencil};
    EXPECT_EQ(got, (std::vector<int>{8, 8, 8, 8, 24, 8}));
}

// A phone and a tablet in portrait, each with a view the platform made.
struct Screen {
    const char* name;
    float width, height;
};

class AppScreenTest : public AppLifecycleTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(AppScreenTest, PlatformViewIsKeptAndShowsTheWholeDesignAreaExactly) {
    const Screen screen = GetParam();
    engine::View* platform = engine::View::create("platform", engine::Rect(0, 0, screen.width, screen.height), 2.0f);
    runner().setView(platform);

    ASSERT_TRUE(launch());
    // The same view, only the design resolution applied.
    ASSERT_EQ(runner().getView(), platform);
    EXPECT_EQ(platform->getName(), "platform");
    EXPECT_EQ(platform->getZoom(), 2.0f);
    EXPECT_EQ(platform->getFrameSize().width, screen.width);
    EXPECT_EQ(platform->getFrameSize().height, screen.height);
    EXPECT_EQ(platform->getResolutionPolicy(), engine::ResolutionPolicy::ExactFit);
    EXPECT_EQ(platform->getDesignSize().width, kDesignWidth);
    EXPECT_EQ(platform->getDesignSize().height, kDesignHeight);
    EXPECT_EQ(runner().getWinSize().width, kDesignWidth);
    EXPECT_EQ(runner().getWinSize().height, kDesignHeight);

    // Each axis stretched on its own: the frame's corners are the design area's.
    EXPECT_FLOAT_EQ(platform->getScaleX(), screen.width / kDesignWidth);
    EXPECT_FLOAT_EQ(platform->getScaleY(), screen.height / kDesignHeight);
    struct Corner {
        engine::Vec2 frame, design;
    };
    const Corner corners[] = {
        {{0, 0}, {0, kDesignHeight}},                           // top-left
        {{screen.width, 0}, {kDesignWidth, kDesignHeight}},     // top-right
        {{0, screen.height}, {0, 0}},                           // bottom-left
        {{screen.width, screen.height}, {kDesignWidth, 0}},     // bottom-right
        {{screen.width / 2, screen.height / 2}, {kDesignWidth / 2, kDesignHeight / 2}},
    };
    for (const Corner& c : corners) {
        const engine::Vec2 d = platform->toDesign(c.frame);
        EXPECT_NEAR(d.x, c.design.x, 1e-3f) << "frame (" << c.frame.x << ", " << c.frame.y << ")";
        EXPECT_NEAR(d.y, c.design.y, 1e-3f) << "frame (" << c.frame.x << ", " << c.frame.y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, AppScreenTest,
                         ::testing::Values(Screen{"16_9", 1080.0f, 1920.0f}, Screen{"4_3", 1536.0f, 2048.0f}),
                         [](const ::testing::TestParamInfo<Screen>& each) { return std::string(each.param.name); });

TEST_F(AppLifecycleTest, BackgroundStopsTheLoopPausesMusicThenTheRunnerAndForegroundUndoesItInTheSameOrder) {
    ASSERT_TRUE(launch());
    ASSERT_TRUE(toMenu());
    engine::Audio& audio = engine::Audio::instance();
    ASSERT_TRUE(audio.isMusicPlaying()) << "the menu plays its music";
    // Each audio call records the runner's flags at that moment.
    audio.setFrameSource(runnerFlags);

    // Each step's audio call sees the loop already changed and the runner not yet.
    struct Transition {
        const char* name;
        void (engine::Application::*callback)();
        bool looping, paused;
        engine::MusicState music;
        engine::AudioCallKind call;
        uint64_t flagsAtCall;
    };
    const Transition transitions[] = {
        {"background", &engine::Application::onEnterBackground, false, true, engine::MusicState::Paused,
         engine::AudioCallKind::PauseMusic, 0},
        {"foreground", &engine::Application::onEnterForeground, true, false, engine::MusicState::Playing,
         engine::AudioCallKind::ResumeMusic, kLooping | kPaused},
    };
    for (const Transition& t : transitions) {
        audio.clearCalls();
        (app()->*t.callback)();
        EXPECT_EQ(runner().isLooping(), t.looping) << t.name;
        EXPECT_EQ(runner().isPaused(), t.paused) << t.name;
        EXPECT_EQ(audio.getMusicState(), t.music) << t.name;
        ASSERT_EQ(audio.getCalls().size(), 1u) << t.name;
        EXPECT_EQ(audio.getCalls()[0].kind, t.call) << t.name;
        EXPECT_EQ(audio.getCalls()[0].frame, t.flagsAtCall) << t.name << ": the loop first, the music, then the runner";
    }
}

TEST_F(AppLifecycleTest, ALevelRunningWhileInTheBackgroundGoesOnWhereItStood) {
    ASSERT_TRUE(launch());
    ASSERT_TRUE(toMenu());
    // A player past the tutorial: the level waits in the ready state for the first touch.
    Config::_isNewbie = false;

    // The level's intro from its start to the ready state, uninterrupted.
    NewGameLayer* layer = startLevel();
    ASSERT_NE(layer, nullptr);
    const int uninterrupted = framesToReady(layer);
    ASSERT_EQ(layer->gameState, kStateReady);

    // The same level again, sent to the background in the middle of its intro scroll.
    layer = startLevel();
    ASSERT_NE(layer, nullptr);
    const int before = uninterrupted / 2;
    frames(before);
    ASSERT_NE(layer->gameState, kStateReady);
    struct Snapshot {
        int state;
        float boardY;
        size_t bubbles;
        int shots;
        uint64_t frame;
        std::string profile;
        bool operator==(const Snapshot& o) const {
            return state == o.state && boardY == o.boardY && bubbles == o.bubbles && shots == o.shots &&
                   frame == o.frame && profile == o.profile;
        }
    };
    const std::string profileKey = "res" + std::to_string(Config::_saveNo);
    auto snapshot = [&] {
        return Snapshot{layer->gameState,
                        layer->boardNode->getPositionY(),
                        layer->logic->bubbleList.size(),
                        layer->shotsLeft,
                        runner().getFrameCount(),
                        settings().getString(profileKey, "")};
    };
    const Snapshot atBackground = snapshot();

    app()->onEnterBackground();
    frames(400);  // the platform may still call in; nothing moves
    EXPECT_TRUE(snapshot() == atBackground) << "the level moved while in the background";

    app()->onEnterForeground();
    const int after = framesToReady(layer);
    EXPECT_EQ(layer->gameState, kStateReady);
    EXPECT_EQ(before + after, uninterrupted) << "the intro went on from where it stood";
    EXPECT_EQ(settings().getString(profileKey, ""), atBackground.profile) << "nothing is saved on the way";
}

}  // namespace
