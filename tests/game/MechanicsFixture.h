// Shared by the play-mechanics tests (shooting, bursting, functions, boss): the sample
// content loaded as on a fresh install, stored settings in a temporary folder, the
// in-process Java stand-in, a fixed clock and seed, and a level scene built through
// NewGameLayer::createScene, either of a sample level or of a small level record made
// by the test. Frames are stepped as the host does (0.025 s); shots go through the
// same touch events a finger makes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ContentSheets.h"
#include "JavaStandIn.h"
#include "config/Config.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/FileLayer.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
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

namespace mechtest {

constexpr double kFrame = 0.025;
constexpr int kLevelId = 9001;  // not in the sample table
constexpr double kPi = 3.14159265358979323846;

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bubble-mech-XXXXXX").string();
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

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* content = std::getenv("BUBBLE_CONTENT");
        ASSERT_NE(content, nullptr) << "BUBBLE_CONTENT names no content folder";
        ASSERT_FALSE(data_.path().empty());
        runner().reset();
        engine::NotificationCenter::instance().clear();
        Config::resetForTests();
        engine::FileLayer::instance().reset();
        engine::FileLayer::instance().setRoot(content);
        engine::FileLayer::instance().addSearchPath("gres");
        ASSERT_TRUE(engine::Settings::instance().open(data_.path()));
        engine::Clock::setFixed(19700LL * 86400 + 1234);
        engine::Random::seed(11);
        standIn_.install();
        if (engine::SpriteFrameCache::instance().get("error.png") == nullptr) contentsheets::registerAll();
        Config::initLoading();
        Config::_isNewbie = false;
        Config::_isPlaySound = true;
        Config::_checkItem.clear();
        engine::Audio::instance().clearCalls();
    }

    void TearDown() override {
        runner().reset();
        engine::NotificationCenter::instance().clear();
        engine::AutoreleasePool::drain();
        Config::resetForTests();
        engine::Settings::instance().close();
        standIn_.uninstall();
        engine::FileLayer::instance().reset();
        engine::Clock::useSystem();
    }

public:
    static engine::SceneRunner& runner() { return engine::SceneRunner::instance(); }

    // The level scene of a record made by the test (kLevelId) or of a sample level.
    NewGameLayer* start(const stLevelInfo& record, int chapter = 1) {
        Config::_levelInfoConfig[record.id] = record;
        return start(record.id, chapter);
    }
    NewGameLayer* start(int level, int chapter = 1) {
        engine::Scene* scene = NewGameLayer::createScene(chapter, level, kGameStory);
        if (scene == nullptr) return nullptr;
        runner().run(scene);
        layer = nullptr;
        for (engine::Node* child : scene->getChildren()) {
            if (auto* l = dynamic_cast<NewGameLayer*>(child)) layer = l;
        }
        return layer;
    }

    static void frames(int n) {
        for (int i = 0; i < n; ++i) runner().step(kFrame);
    }
    // Steps until the condition holds (checked before each frame); false on time-out.
    static bool stepUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            runner().step(kFrame);
        }
        return done();
    }

    // From the start through the intro and the start tip into play; then the board's
    // catch-up scroll is let settle.
    void play() {
        ASSERT_NE(layer, nullptr);
        ASSERT_TRUE(stepUntil([this] { return layer->gameState == kStateReady; }, 800)) << "never ready";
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
        stepUntil([this] { return layer->frog->getShoot(); }, 40);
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
        return stepUntil([this] { return layer->logic->shootList.empty(); }, maxFrames);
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
        for (const auto& call : engine::Audio::instance().calls()) {
            if (call.file == file) ++n;
        }
        return n;
    }

    NewGameLayer* layer = nullptr;
    engine::LogCapture log;

private:
    TempDir data_;
    JavaStandIn standIn_;
};

inline std::string str(const stRowCol& c) { return "(" + std::to_string(c.row) + "," + std::to_string(c.col) + ")"; }

}  // namespace mechtest
