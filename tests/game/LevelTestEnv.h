// Shared by the level tests: the real sample content loaded through the game's own
// loading sequence, stored settings in a temporary folder, the in-process Java side, a
// fixed clock and seed, and helpers to start a level scene and step its frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "ContentSheets.h"
#include "JavaStandIn.h"
#include "config/Config.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/FileLayer.h"
#include "engine/JavaCall.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Particle.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "engine/Settings.h"
#include "engine/SpriteFrame.h"
#include "game/ItemBubble.h"
#include "game/ItemFrog.h"
#include "game/LogicBubble.h"
#include "game/NewGameLayer.h"
#include "model/User.h"

namespace leveltest {

constexpr double kFrame = 0.025;
constexpr int64_t kNow = 19700LL * 86400 + 1234;

inline std::string contentRoot() {
    const char* env = std::getenv("BUBBLE_CONTENT");
    if (env != nullptr && *env != '\0') return env;
    std::filesystem::path here(__FILE__);
    return (here.parent_path().parent_path().parent_path() / "content").string();
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bubble-level-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data()) != nullptr) path_ = buf.data();
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Counts the posts of one notification.
class PostCounter {
public:
    explicit PostCounter(const std::string& name) {
        engine::NotificationCenter::instance().addObserver(this, name, [this](engine::Ref* o) {
            ++count;
            objects.push_back(o);
        });
    }
    ~PostCounter() { engine::NotificationCenter::instance().removeAllObservers(this); }
    PostCounter(const PostCounter&) = delete;
    PostCounter& operator=(const PostCounter&) = delete;
    int count = 0;
    std::vector<engine::Ref*> objects;
};

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(data_.path().empty());
        runner().reset();
        engine::NotificationCenter::instance().clear();
        Config::resetForTests();
        Config::_saveKey = BUBBLE_PROFILE_KEY;
        engine::JavaCall::clearInProcess();
        engine::FileLayer::instance().reset();
        engine::FileLayer::instance().setRoot(contentRoot());
        engine::FileLayer::instance().addSearchPath("gres");
        engine::LayoutLoader::clearCache();
        engine::SpriteFrameCache::instance().clear();
        ASSERT_TRUE(engine::Settings::instance().open(data_.path()));
        engine::Clock::setFixed(kNow);
        engine::Random::seed(7);
        standIn_.install();
        Config::initLoading();
        contentsheets::registerAll();
        Config::_isNewbie = false;
        Config::_isPlaySound = true;
        Config::_checkItem.clear();
        engine::Audio::instance().reset();
    }

    void TearDown() override {
        runner().reset();
        engine::NotificationCenter::instance().clear();
        engine::AutoreleasePool::drain();
        Config::resetForTests();
        standIn_.uninstall();
        engine::Settings::instance().close();
        engine::JavaCall::clearInProcess();
        engine::LayoutLoader::clearCache();
        engine::SpriteFrameCache::instance().clear();
        engine::FileLayer::instance().reset();
        engine::Clock::useSystem();
    }

    static engine::SceneRunner& runner() { return engine::SceneRunner::instance(); }

    // Runs the level scene; the layer, or null when it did not start.
    NewGameLayer* start(int chapter, int level, eGameType type = kGameStory) {
        scene = NewGameLayer::createScene(chapter, level, type);
        if (scene == nullptr) return nullptr;
        runner().run(scene);
        layer = nullptr;
        for (engine::Node* child : scene->getChildren()) {
            if (auto* l = dynamic_cast<NewGameLayer*>(child)) layer = l;
        }
        return layer;
    }

    static void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) runner().step(dt);
    }
    // Steps until the condition holds; false when it did not within maxFrames.
    static bool framesUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            runner().step(kFrame);
        }
        return done();
    }

    // From creation to kStateReady: the 1.0 s wait, the intro scroll and the start tip.
    bool toReady() {
        return framesUntil([this] { return layer->gameState == kStateReady; }, 40 * 20);
    }
    // Ready, then play as after the first touch.
    bool toPlay() {
        if (!toReady()) return false;
        layer->changeState(kStatePlay);
        return true;
    }

    // Replaces the board of a level record with rows of one-character ids ("0" empty).
    static void setBoard(int level, const std::map<int, std::string>& rows) {
        stLevelInfo& info = Config::_levelInfoConfig[level];
        info.balls.clear();
        for (const auto& row : rows) {
            std::vector<std::string> cells;
            for (char c : row.second) cells.emplace_back(1, c);
            info.balls[row.first] = cells;
        }
    }

    static User* user() { return Config::getUser(); }
    static int settingInt(const std::string& key) { return engine::Settings::instance().getInt(key, 0); }

    // Every bubble on the board node, for counting.
    int placedCount() const { return static_cast<int>(layer->logic->bubbleList.size()); }

    engine::Scene* scene = nullptr;
    NewGameLayer* layer = nullptr;
    JavaStandIn standIn_;
    engine::LogCapture log;

private:
    TempDir data_;
};

}  // namespace leveltest
