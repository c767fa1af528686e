// Set-up shared by the profile, first-run and bridge tests: a clean Config
// with the build's profile key, real stored settings in a temporary data
// folder, a fixed clock and random seed, the file layer on a small fixture,
// and a recorder of notifications.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "GameTestEnv.h"
#include "config/Bridge.h"
#include "config/Config.h"
#include "engine/NotificationCenter.h"
#include "engine/Ref.h"
#include "engine/Settings.h"
#include "model/User.h"

namespace profiletest {

using gametest::kNow;

// tests/config/fixtures/profile-doc: a default profile and a base table.
inline std::string fixtureRoot() {
    std::filesystem::path here(__FILE__);
    return (here.parent_path().parent_path() / "config" / "fixtures" / "profile-doc").string();
}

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
        if (auto* boxed = dynamic_cast<engine::Integer*>(object)) return name + " int=" + std::to_string(boxed->getValue());
        return name + " other";
    }
    std::vector<std::string> lines;
};

// No stand-in: the bridge tests register the Java side's methods themselves.
class ProfileTest : public gametest::GameTest {
protected:
    ProfileTest() : GameTest(options(), false) {}

    static gametest::EnvOptions options() {
        gametest::EnvOptions o;
        o.root = fixtureRoot();
        o.tables = false;
        o.sheets = false;
        o.seed = 7;
        return o;
    }

    // The plain document stored in slot "res<slot>".
    static std::string storedDocument(int slot = 0) {
        return Config::xxtea_decrypt(settings().getString("res" + std::to_string(slot), ""), Config::_saveKey);
    }
    static void storeDocument(const std::string& json, int slot = 0) {
        settings().setString("res" + std::to_string(slot), Config::xxtea_encrypt(json, Config::_saveKey));
    }
};

}  // namespace profiletest
