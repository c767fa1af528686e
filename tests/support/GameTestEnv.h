// The game's test environment, shared by the profile, level, map, scene and content
// tests: a clean engine and Config, the build's profile key, the file layer on the sample
// content (or a fixture folder), real stored settings in a temporary data folder, a fixed
// device clock, the in-process Java stand-in, and, as a fresh install's launch leaves
// them, the tables, the profile and the 23 sprite sheets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BuildSettings.h"
#include "ContentSheets.h"
#include "JavaStandIn.h"
#include "TempDir.h"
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
#include "engine/Texture.h"
#include "model/User.h"

namespace gametest {

// One frame as the host steps it.
constexpr double kFrame = 0.025;
// The tests' device clock: day 19700 plus a bit.
constexpr int64_t kNow = 19700LL * 86400 + 1234;

// The sample content: BUBBLE_CONTENT, else the repository's content folder.
inline std::string contentRoot() {
    const char* env = std::getenv("BUBBLE_CONTENT");
    if (env != nullptr && *env != '\0') return env;
    std::filesystem::path here(__FILE__);
    return (here.parent_path().parent_path().parent_path() / "content").string();
}

// Keeps the posts of one notification.
class PostLog {
public:
    explicit PostLog(const std::string& name) {
        engine::NotificationCenter::instance().addObserver(this, name, [this](engine::Ref* o) {
            ++count;
            objects.push_back(o);
        });
    }
    ~PostLog() { engine::NotificationCenter::instance().removeAllObservers(this); }
    PostLog(const PostLog&) = delete;
    PostLog& operator=(const PostLog&) = delete;
    int count = 0;
    std::vector<engine::Ref*> objects;
};

struct EnvOptions {
    // The resource root; empty: the sample content, with the "gres" search path.
    std::string root;
    // Config::initLoading as a fresh install's launch runs it, then the play defaults
    // (no tutorial, sound on, no pre-level items).
    bool tables = true;
    // The 23 sheets registered (after the tables, as the loading scene does).
    bool sheets = true;
    // Registered frames and parsed files carry over from test to test (only the first
    // test of a process pays for them).
    bool keepCaches = false;
    // The texture cache starts empty and completes asynchronous requests in request
    // order at the next frame.
    bool textures = false;
    // The seed of the random source; none leaves it as it is.
    std::optional<uint32_t> seed;
};

class GameEnv {
public:
    explicit GameEnv(EnvOptions options = {}) : options_(std::move(options)) {}
    ~GameEnv() {
        if (up_) tearDown();
    }
    GameEnv(const GameEnv&) = delete;
    GameEnv& operator=(const GameEnv&) = delete;

    // A fatal failure when the data folder or its settings cannot be made.
    void setUp(JavaStandIn* standIn = nullptr) {
        ASSERT_FALSE(data_.path().empty()) << "no temporary data folder";
        up_ = true;
        standIn_ = standIn;
        engine::SceneRunner::instance().reset();
        engine::NotificationCenter::instance().clear();
        Config::resetForTests();
        Config::_saveKey = BUBBLE_PROFILE_KEY;
        engine::JavaCall::clearInProcess();
        engine::FileLayer& files = engine::FileLayer::instance();
        files.reset();
        if (options_.root.empty()) {
            files.setRoot(contentRoot());
            files.addSearchPath("gres");
        } else {
            files.setRoot(options_.root);
        }
        if (!options_.keepCaches) clearCaches();
        if (options_.textures) {
            engine::TextureCache::instance().clear();
            engine::TextureCache::instance().setSynchronousAsync(true);
        }
        ASSERT_TRUE(engine::Settings::instance().open(data_.path()));
        engine::Clock::setFixed(kNow);
        if (options_.seed) engine::Random::seed(*options_.seed);
        if (standIn_ != nullptr) standIn_->install();
        engine::Audio::instance().reset();
        if (options_.tables) {
            Config::initLoading();
            Config::_isNewbie = false;
            Config::_isPlaySound = true;
            Config::_checkItem.clear();
        }
        const bool registered = engine::SpriteFrameCache::instance().get("error.png") != nullptr;
        if (options_.sheets && !(options_.keepCaches && registered)) failedSheets_ = contentsheets::registerAll();
    }

    void tearDown() {
        up_ = false;
        if (options_.textures) {
            engine::TextureCache::instance().cancelAsync();
            engine::TextureCache::instance().setSynchronousAsync(false);
        }
        engine::SceneRunner::instance().reset();
        engine::NotificationCenter::instance().clear();
        engine::AutoreleasePool::drain();
        Config::resetForTests();
        if (standIn_ != nullptr) standIn_->uninstall();
        standIn_ = nullptr;
        engine::Settings::instance().close();
        engine::JavaCall::clearInProcess();
        if (!options_.keepCaches) clearCaches();
        if (options_.textures) engine::TextureCache::instance().clear();
        engine::FileLayer::instance().reset();
        engine::Clock::useSystem();
    }

    const std::string& dataDir() const { return data_.path(); }
    // The sheets that did not register at the set-up.
    const std::vector<std::string>& failedSheets() const { return failedSheets_; }

private:
    static void clearCaches() {
        engine::LayoutLoader::clearCache();
        engine::SpriteFrameCache::instance().clear();
        engine::ParticleSystem::clearFileCache();
    }

    EnvOptions options_;
    TempDir data_;
    JavaStandIn* standIn_ = nullptr;
    std::vector<std::string> failedSheets_;
    bool up_ = false;
};

// A test with the environment set up around it, and the helpers every game test uses.
class GameTest : public ::testing::Test {
protected:
    explicit GameTest(EnvOptions options = {}, bool withStandIn = true)
        : env_(std::move(options)), withStandIn_(withStandIn) {}

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(env_.setUp(withStandIn_ ? &standIn_ : nullptr)); }
    void TearDown() override { env_.tearDown(); }

public:
    static engine::SceneRunner& runner() { return engine::SceneRunner::instance(); }
    static engine::Settings& settings() { return engine::Settings::instance(); }
    static User* user() { return Config::getUser(); }

    static void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) runner().step(dt);
    }
    // Steps until the condition holds (checked before each frame); false when it did not
    // within maxFrames.
    static bool framesUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            runner().step(kFrame);
        }
        return done();
    }

    // The first node of the class below `from` (the running scene), depth-first, itself included.
    template <class T>
    static T* find(engine::Node* from = nullptr) {
        if (from == nullptr) from = runner().getRunningScene();
        if (from == nullptr) return nullptr;
        if (auto* hit = dynamic_cast<T*>(from)) return hit;
        for (engine::Node* child : from->getChildren()) {
            if (T* hit = find<T>(child)) return hit;
        }
        return nullptr;
    }
    template <class T>
    static int count(engine::Node* from) {
        if (from == nullptr) return 0;
        int n = dynamic_cast<T*>(from) != nullptr ? 1 : 0;
        for (engine::Node* child : from->getChildren()) n += count<T>(child);
        return n;
    }

    // The profile as a new launch reads it back.
    static User* relaunch() {
        Config::destroyUser();
        return Config::getUser();
    }

protected:
    const std::string& dataDir() const { return env_.dataDir(); }

    JavaStandIn standIn_;
    engine::LogCapture log;

private:
    GameEnv env_;
    bool withStandIn_;
};

}  // namespace gametest
