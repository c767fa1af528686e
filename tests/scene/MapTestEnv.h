// Shared by the map, bar and dialog tests: the real sample content loaded through the
// game's own loading sequence, stored settings in a temporary folder, the in-process Java
// side, a fixed clock and seed, and helpers to run a screen, step time and tap buttons
// through the touch path.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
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
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "engine/Settings.h"
#include "engine/SpriteFrame.h"
#include "engine/Widget.h"
#include "model/User.h"
#include "scene/BoxTop.h"

namespace maptest {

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
        std::string pattern = (std::filesystem::temp_directory_path() / "bubble-map-XXXXXX").string();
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

// Keeps the objects of one notification's posts.
class PostLog {
public:
    explicit PostLog(const std::string& name) {
        engine::NotificationCenter::instance().addObserver(this, name, [this](engine::Ref* o) { objects.push_back(o); });
    }
    ~PostLog() { engine::NotificationCenter::instance().removeAllObservers(this); }
    PostLog(const PostLog&) = delete;
    PostLog& operator=(const PostLog&) = delete;
    std::vector<engine::Ref*> objects;
};

class MapTest : public ::testing::Test {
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
        standIn_.install();
        Config::initLoading();
        contentsheets::registerAll();
        Config::_isNewbie = false;
        Config::_isPlaySound = true;
        Config::_checkItem.clear();
        Config::_drop_num = 0;
        BoxTop::resetCountdown();
        engine::Audio::instance().reset();
        initialProfile_ = settings().getString(profileKey(), "");
    }

    void TearDown() override {
        // Every node and frame the screens look up is in the content: nothing is logged as
        // an error unless the test expects it.
        for (const engine::LogLine& line : log.lines()) {
            if (line.level != engine::LogLevel::Error) continue;
            bool allowed = false;
            for (const std::string& part : allowedErrors_) allowed = allowed || line.message.find(part) != std::string::npos;
            if (!allowed) ADD_FAILURE() << "unexpected error [" << line.tag << "] " << line.message;
        }
        runner().reset();
        engine::NotificationCenter::instance().clear();
        engine::AutoreleasePool::drain();
        Config::resetForTests();
        BoxTop::resetCountdown();
        standIn_.uninstall();
        engine::Settings::instance().close();
        engine::JavaCall::clearInProcess();
        engine::LayoutLoader::clearCache();
        engine::SpriteFrameCache::instance().clear();
        engine::FileLayer::instance().reset();
        engine::Clock::useSystem();
    }

    static engine::SceneRunner& runner() { return engine::SceneRunner::instance(); }
    static engine::Settings& settings() { return engine::Settings::instance(); }
    static User* user() { return Config::getUser(); }

    // Runs a new scene holding the node (a screen or a dialog); returns the node.
    template <class T>
    T* show(T* node) {
        EXPECT_NE(node, nullptr);
        engine::Scene* scene = engine::Scene::create();
        if (node != nullptr) scene->addChild(node);
        runner().run(scene);
        // A scene already running is replaced at the next frame: apply it now.
        if (runner().runningScene() != scene) runner().step(0.0);
        return node;
    }

    static void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) runner().step(dt);
    }
    static void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }
    // Steps until the condition holds; false when it did not within maxFrames.
    static bool framesUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            runner().step(kFrame);
        }
        return done();
    }

    // The first node of the class in the running scene, depth-first.
    template <class T>
    static T* find(engine::Node* from = nullptr) {
        if (from == nullptr) from = runner().runningScene();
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

    // A tap at the node's world centre through the touch path.
    static void tap(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        const engine::Size size = node->getContentSize();
        const engine::Vec2 at = node->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
        runner().touchBegan(at);
        runner().touchEnded(at);
    }

    // A node below `root` by a path of names ("back/btn_1/count").
    static engine::Node* at(engine::Node* root, const std::string& path) {
        engine::Node* node = root;
        std::size_t from = 0;
        while (node != nullptr && from <= path.size()) {
            const std::size_t slash = path.find('/', from);
            const std::string name = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
            engine::Node* next = node->getChildByName(name);
            node = next != nullptr ? next : node->findChildByName(name);
            if (slash == std::string::npos) break;
            from = slash + 1;
        }
        return node;
    }
    static std::string text(engine::Node* node) {
        auto* label = dynamic_cast<engine::Label*>(node);
        return label == nullptr ? std::string("<no label>") : label->getString();
    }
    static bool visible(engine::Node* node) { return node != nullptr && node->isVisible(); }
    static engine::Widget* widget(engine::Node* node) { return dynamic_cast<engine::Widget*>(node); }

    // Stars every stage of a chapter with n stars.
    static void starChapter(int chapter, int n) {
        for (int stage : Config::getChapters(chapter).stages) user()->setStageStar(stage, n);
    }

    // The profile as a new launch reads it back.
    static User* relaunch() {
        Config::destroyUser();
        return Config::getUser();
    }
    // The profile of the first launch again, with the stamina cap the loading sequence sets.
    User* freshProfile() {
        settings().setString(profileKey(), initialProfile_);
        User* fresh = relaunch();
        fresh->setVitMax(Config::getBase("vit_max") + 10);
        return fresh;
    }
    static std::string profileKey() { return "res" + std::to_string(Config::_saveNo); }

    int reportsOf(int code) const {
        int n = 0;
        for (const auto& call : standIn_.callsTo("showSDKInfo")) {
            if (!call.args.empty() && std::get_if<int>(&call.args[0]) != nullptr && std::get<int>(call.args[0]) == code) ++n;
        }
        return n;
    }

    // An error line containing the text does not fail the test.
    void allowError(const std::string& part) { allowedErrors_.push_back(part); }

    JavaStandIn standIn_;
    engine::LogCapture log;
    std::vector<std::string> allowedErrors_;
    std::string initialProfile_;

private:
    TempDir data_;
};

}  // namespace maptest
