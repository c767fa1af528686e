// Shared by the play-mechanics tests (shooting, bursting, functions, boss): the sample
// content loaded as on a fresh install, stored settings in a temporary folder, the
// in-process Java stand-in, a fixed clock and seed, and a level scene built through
// NewGameLayer::createScene, either of a sample level or of a small level record made
// by the test. Frames are stepped as the host does (0.025 s); shots go through the
// same touch events a finger makes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "GameTestEnv.h"
#include "config/Config.h"
#include "engine/Audio.h"
#include "engine/Scene.h"
#include "game/ItemBubble.h"
#include "game/ItemFrog.h"
#include "game/LogicBubble.h"
#include "game/NewGameLayer.h"
#include "model/User.h"

namespace mechtest {

using gametest::kFrame;
constexpr int kLevelId = 9001;  // not in the sample table
constexpr double kPi = 3.14159265358979323846;

// A level record: each text row is one board row of one-character cells ("0" empty).
// No descent, no limits, and `visible` rows kept in view (with rows == visible + 1 the
// intro does not scroll).
inline stLevelInfo levelRecord(const std::vector<std::string>& rows, int visible, int winType = 3) {
    stLevelInfo level;
    level.id = kLevelId;
    level.downSpeedRatio = 0.0f;
    level.initLines = visible;
    level.waitBalls = {"1", "2"};
    level.starScore = {100, 200, 300};
    level.winType = winType;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        std::vector<std::string> cells;
        for (char c : rows[r]) cells.push_back(std::string(1, c));
        level.balls[static_cast<int>(r)] = cells;
    }
    return level;
}

class LevelTest : public gametest::GameTest {
protected:
    LevelTest() : GameTest(options()) {}

    // The sheets stay registered from test to test: every level here reads the same ones.
    static gametest::EnvOptions options() {
        gametest::EnvOptions o;
        o.keepCaches = true;
        o.seed = 11;
        return o;
    }

public:
    // The level scene of a record made by the test (kLevelId) or of a sample level.
    NewGameLayer* start(const stLevelInfo& record, int chapter = 1) {
        Config::_levelInfoConfig[record.id] = record;
        return start(record.id, chapter);
    }
    NewGameLayer* start(int level, int chapter = 1) {
        engine::Scene* scene = NewGameLayer::createScene(chapter, level, kGameStory);
        if (scene == nullptr) return nullptr;
        runner().run(scene);
        layer = find<NewGameLayer>(scene);
        return layer;
    }


    // From the start through the intro and the start tip into play; then the board's
    // catch-up scroll is let settle.
    void play() {
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(framesUntil([this] { return layer->gameState == kStateReady; }, 800)) << "never ready";
        runner().touchBegan(engine::Vec2(360.0f, 1000.0f));
        runner().touchCancelled(engine::Vec2(360.0f, 1000.0f));
        ASSERT_EQ(layer->gameState, kStatePlay);
        settle();
    }
    void settle() {
        float last = layer->boardNode->getPositionY();
        int still = 0;
        for (int i = 0; i < 400 && still < 3; ++i) {
            runner().step(kFrame);
            float now = layer->boardNode->getPositionY();
            still = now == last ? still + 1 : 0;
            last = now;
        }
        // The launcher's deal cooldown after the start is over too.
        framesUntil([this] { return layer->frog->getShoot(); }, 40);
    }

    // World position of the launch point.
    engine::Vec2 launchPoint() const {
        engine::Node* ready = layer->frog->getCurBubbleBack();
        return ready->getParent()->convertToWorldSpace(ready->getPosition());
    }
    // A release point 600 points from the launch point in the aim direction
    // (degrees from straight up, positive to the right).
    engine::Vec2 aimPoint(float degrees) const {
        const double a = degrees * kPi / 180.0;
        const engine::Vec2 from = launchPoint();
        return engine::Vec2(from.x + static_cast<float>(600.0 * std::sin(a)),
                            from.y + static_cast<float>(600.0 * std::cos(a)));
    }
    // Loads the id into the launcher and fires it at the angle through the touch path.
    void fire(const std::string& id, float degrees) {
        layer->frog->replaceBubble(id, 0);
        const engine::Vec2 at = aimPoint(degrees);
        runner().touchBegan(at);
        runner().touchEnded(at);
    }
    // Steps until no shot is in flight.
    bool land(int maxFrames = 200) {
        return framesUntil([this] { return layer->logic->shootList.empty(); }, maxFrames);
    }

    // A board bubble of the id put straight into the cell, as the set-up does.
    ItemBubble* place(const std::string& id, int row, int col) {
        ItemBubble* b = layer->createBubble(id, row, col);
        layer->boardNode->addChild(b);
        layer->logic->addBubble(b, row, col);
        return b;
    }
    ItemBubble* at(int row, int col) const { return layer->logic->getBubble(row, col); }
    std::string idAt(int row, int col) const {
        ItemBubble* b = at(row, col);
        return b != nullptr ? b->infoRef().idStr : "";
    }
    // A base colour other than the given ones.
    static std::string otherColour(const std::vector<std::string>& taken) {
        for (const char* c : {"1", "2", "3", "4", "5"}) {
            bool used = false;
            for (const std::string& t : taken) used = used || t == c;
            if (!used) return c;
        }
        return "1";
    }

    // The "active_value" of a skill-enhance record (0 when absent; the table is not written).
    static int enhance(int position, int level) {
        auto byPosition = Config::_enhanceInfo.find(position);
        if (byPosition == Config::_enhanceInfo.end()) return 0;
        auto record = byPosition->second.find(level);
        return record == byPosition->second.end() ? 0 : record->second.activeValue;
    }

    int soundCount(const std::string& file) const {
        int n = 0;
        for (const auto& call : engine::Audio::instance().getCalls()) {
            if (call.file == file) ++n;
        }
        return n;
    }

    NewGameLayer* layer = nullptr;
};

inline std::string str(const stRowCol& c) { return "(" + std::to_string(c.row) + "," + std::to_string(c.col) + ")"; }

}  // namespace mechtest
