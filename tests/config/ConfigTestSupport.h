// Shared set-up of the Config tests: a clean Config, the file layer pointed at
// a fixture folder, a quiet log capture and an in-memory profile.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "config/Config.h"
#include "config/ConfigJson.h"
#include "engine/FileLayer.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "model/User.h"

namespace configtest {

// tests/config/fixtures/<name>
inline std::string fixtureDir(const std::string& name) {
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/')) + "/fixtures/" + name;
}

// Holds a fresh profile in Config::_pUser without reading any stored profile.
inline User* installUser() {
    Config::destroyUser();
    User* user = User::create(Config::_saveNo);
    user->retain();
    Config::_pUser = user;
    return user;
}

class ConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        Config::resetForTests();
        engine::FileLayer::instance().reset();
        // Parsed layouts are cached by name; the fixtures differ per test.
        engine::LayoutLoader::clearCache();
    }
    void TearDown() override {
        Config::resetForTests();
        engine::FileLayer::instance().reset();
    }
    void useFixture(const std::string& name) { engine::FileLayer::instance().setRoot(fixtureDir(name)); }

    engine::LogCapture log;
};

}  // namespace configtest
