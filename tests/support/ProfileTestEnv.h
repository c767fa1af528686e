// Set-up shared by the profile, first-run and bridge tests: a clean Config
// with the build's profile key, real stored settings in a temporary data
// folder, a fixed clock and random seed, the file layer on a small fixture,
// and a recorder of notifications.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "config/Bridge.h"
#include "config/Config.h"
#include "engine/Clock.h"
#include "engine/FileLayer.h"
#include "engine/JavaCall.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "engine/SceneRunner.h"
#include "engine/Settings.h"
#include "model/User.h"

namespace profiletest {

// Fixed device clock of the tests: day 19700 plus a bit.
constexpr int64_t kNow = 19700LL * 86400 + 1234;

// tests/config/fixtures/profile-doc: a default profile and a base table.
inline std::string fixtureRoot() {
    std::filesystem::path here(__FILE__);
    return (here.parent_path().parent_path() / "config" / "fixtures" / "profile-doc").string();
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bubble-profile-XXXXXX").string();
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

// Describes each post of the names it observes: "E_SDK_PAY_CB status=1 payIndex=7 text=".
class Recorder {
public:
    ~Recorder() { engine::NotificationCenter::instance().removeAllObservers(this); }
    void observe(const std::string& name) {
        engine::NotificationCenter::instance().addObserver(
            this, name, [this, name](engine::Ref* object) { lines.push_back(describe(name, object)); });
    }
    static std::string describe(const std::string& name, engine::Ref* object) {
        if (object == nullptr) return name + " null";
        if (auto* pay = dynamic_cast<PayInfo*>(object)) {
            return name + " status=" + std::to_string(pay->status) + " payIndex=" + std::to_string(pay->payIndex) +
                   " text=" + pay->text;
        }
        if (auto* info = dynamic_cast<SDKInfo*>(object)) {
            return name + " type=" + std::to_string(info->type) + " data=" + info->data;
        }
        if (auto* boxed = dynamic_cast<engine::Integer*>(object)) return name + " int=" + std::to_string(boxed->value());
        return name + " other";
    }
    std::vector<std::string> lines;
};

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(data_.path().empty());
        engine::SceneRunner::instance().reset();
        Config::resetForTests();
        Config::_saveKey = BUBBLE_PROFILE_KEY;
        engine::JavaCall::clearInProcess();
        engine::FileLayer::instance().reset();
        engine::FileLayer::instance().setRoot(fixtureRoot());
        ASSERT_TRUE(engine::Settings::instance().open(data_.path()));
        engine::Clock::setFixed(kNow);
        engine::Random::seed(7);
    }

    void TearDown() override {
        Config::resetForTests();
        engine::SceneRunner::instance().reset();
        engine::AutoreleasePool::drain();
        engine::Settings::instance().close();
        engine::JavaCall::clearInProcess();
        engine::FileLayer::instance().reset();
        engine::Clock::useSystem();
    }

    static engine::Settings& settings() { return engine::Settings::instance(); }

    // The plain document stored in slot "res<slot>".
    static std::string storedDocument(int slot = 0) {
        return Config::xxtea_decrypt(settings().getString("res" + std::to_string(slot), ""), Config::_saveKey);
    }
    static void storeDocument(const std::string& json, int slot = 0) {
        settings().setString("res" + std::to_string(slot), Config::xxtea_encrypt(json, Config::_saveKey));
    }
    // A new launch on the same data folder: the profile object is made again.
    static User* relaunch() {
        Config::destroyUser();
        return Config::getUser();
    }

    TempDir data_;
    engine::LogCapture log;
};

}  // namespace profiletest
