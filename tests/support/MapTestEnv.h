// Shared by the map, bar and dialog tests: the real sample content loaded through the
// game's own loading sequence, stored settings in a temporary folder, the in-process Java
// side, a fixed clock, and helpers to run a screen, step time and tap buttons
// through the touch path.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "GameTestEnv.h"
#include "config/Config.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "engine/Settings.h"
#include "engine/Widget.h"
#include "model/User.h"
#include "scene/BoxTop.h"

namespace maptest {

using gametest::contentRoot;
using gametest::kFrame;
using gametest::kNow;
using gametest::PostLog;

class MapTest : public gametest::GameTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(GameTest::SetUp());
        Config::_drop_num = 0;
        BoxTop::resetCountdown();
        initialProfile_ = settings().getString(profileKey(), "");
    }

    // A returning player's map: shown before (no first-visit compensation) and signed in
    // today (the sign-in does not open over it by itself).
    void quietMap() {
        settings().setBool("IsFirstSaveData", true);
        Config::getUser()->setSignState(Config::getTodayTime(), 1);
    }

    void TearDown() override {
        // Every node and frame the screens look up is in the content: nothing is logged as
        // an error unless the test expects it.
        for (const engine::LogLine& line : log.getLines()) {
            if (line.level != engine::LogLevel::Error) continue;
            bool allowed = false;
            for (const std::string& part : allowedErrors_) allowed = allowed || line.message.find(part) != std::string::npos;
            if (!allowed) ADD_FAILURE() << "unexpected error [" << line.tag << "] " << line.message;
        }
        GameTest::TearDown();
        BoxTop::resetCountdown();
    }

    // Runs a new scene holding the node (a screen or a dialog); returns the node.
    template <class T>
    T* show(T* node) {
        EXPECT_NE(node, nullptr);
        engine::Scene* scene = engine::Scene::create();
        if (node != nullptr) scene->addChild(node);
        runner().run(scene);
        // A scene already running is replaced at the next frame: apply it now.
        if (runner().getRunningScene() != scene) runner().step(0.0);
        return node;
    }

    static void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }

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

    std::vector<std::string> allowedErrors_;
    std::string initialProfile_;
};

}  // namespace maptest
