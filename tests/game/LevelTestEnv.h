// Shared by the level tests: the real sample content loaded through the game's own
// loading sequence, stored settings in a temporary folder, the in-process Java side, a
// fixed clock and seed, and helpers to start a level scene and step its frames.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GameTestEnv.h"
#include "config/Config.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "game/ItemBubble.h"
#include "game/ItemFrog.h"
#include "game/LogicBubble.h"
#include "game/NewGameLayer.h"
#include "model/User.h"

namespace leveltest {

using gametest::contentRoot;
using gametest::kFrame;
using gametest::kNow;
using gametest::PostLog;

class LevelTest : public gametest::GameTest {
protected:
    LevelTest() : GameTest(options()) {}

    static gametest::EnvOptions options() {
        gametest::EnvOptions o;
        o.seed = 7;
        return o;
    }

    // Runs the level scene; the layer, or null when it did not start.
    NewGameLayer* start(int chapter, int level, eGameType type = kGameStory) {
        scene = NewGameLayer::createScene(chapter, level, type);
        if (scene == nullptr) return nullptr;
        runner().run(scene);
        layer = find<NewGameLayer>(scene);
        return layer;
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

    static int settingInt(const std::string& key) { return engine::Settings::instance().getInt(key, 0); }

    static void seconds(double s) { frames(static_cast<int>(s / kFrame + 0.5)); }
    // A press and release through the touch path, at a point or at a node's world centre.
    static void tapAt(const engine::Vec2& at) {
        runner().touchBegan(at);
        runner().touchEnded(at);
    }
    static void tapCentre(engine::Node* node) {
        ASSERT_NE(node, nullptr);
        const engine::Size size = node->getContentSize();
        tapAt(node->convertToWorldSpace(engine::Vec2(size.width * 0.5f, size.height * 0.5f)));
    }

    // Every bubble on the board node, for counting.
    int placedCount() const { return static_cast<int>(layer->logic->bubbleList.size()); }

    engine::Scene* scene = nullptr;
    NewGameLayer* layer = nullptr;
};

}  // namespace leveltest
