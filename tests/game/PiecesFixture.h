// Shared by the board-piece tests (grid, bubble, launcher): a clean Config with a
// small bubble table and the base values the pieces read, layouts written into a
// temporary resource root, sprite frames without pictures, a fixed random seed, an
// in-memory profile and a running scene.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TempDir.h"
#include "config/Config.h"
#include "engine/FileLayer.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "engine/SpriteFrame.h"
#include "game/ItemBubble.h"
#include "game/LogicBubble.h"
#include "model/User.h"

namespace piecestest {

// Forty of these steps make one second of game time; frames() uses it when no other step is given.
constexpr double kFrame = 0.025;
// Has to agree with "bubble_radius" in SetUp and with the 60 x 60 size in bubbleLayout, which is
// two radii, because makeLogic copies this constant instead of reading Config.
constexpr float kRadius = 30.0f;
constexpr int kColumns = 10;

// A bubble layout: "back" of 60 x 60 with a sprite "item".
inline std::string bubbleLayout(const std::string& name) {
    // The name is pasted into the JSON without escaping, so it must hold no quotes or backslashes.
    // For "bubble_1" the root node is called "bubble_1" and has the single child "back".
    return R"({"root":{"type":"Node","name":")" + name +
           R"(","children":[{"type":"Node","name":"back","size":[60,60],"children":[{"type":"Sprite","name":"item","size":[60,60]}]}]}})";
}

// Fills one row of the bubble table. The frame name is derived from the id: "3" gives "fz_3.png",
// one of the frames SetUp registers. The layout name is passed separately in ui.
inline stBubbleInfo record(const std::string& id, int type, const std::string& ui, int score = -1) {
    stBubbleInfo b;
    b.idStr = id;
    b.uiStr = ui;
    b.fzStr = "fz_" + id + ".png";
    b.type = type;
    b.score = score;
    b.speed = 1800;
    return b;
}

// Global singletons carry state from one test to the next, so SetUp first empties them and then
// fills them, and TearDown empties them again. A test usually calls makeLogic first, since place()
// needs a grid whose radius, row height and board are already set.
class PiecesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, though TearDown still runs.
        ASSERT_FALSE(root_.path().empty());
        runner().reset();
        engine::NotificationCenter::instance().clear();
        // Must come before the base values, bubble records and profile below, which are all
        // written into Config's static state.
        Config::resetForTests();
        engine::FileLayer::instance().reset();
        engine::FileLayer::instance().setRoot(root_.path());
        engine::LayoutLoader::clearCache();
        engine::SpriteFrameCache::instance().clear();
        // Frames are looked up by name, so a test that needs another name has to add it with
        // addFrame first.
        for (const char* frame : {"error.png", "line1.png", "fz_1.png", "fz_2.png", "fz_3.png", "fz_4.png",
                                  "fz_5.png", "fz_n.png", "ball_v1.png", "ball_v2.png", "ball_v3.png",
                                  "ball_v4.png", "ball_v5.png", "boss_a.png"}) {
            addFrame(frame, 10.0f);
        }
        // Each test starts from the same random sequence, whatever ran before it.
        engine::Random::seed(1);

        Config::_baseConfig["bubble_radius"] = 30;
        Config::_baseConfig["coloumn_max"] = kColumns;
        Config::_baseConfig["bubble_score_base"] = 10;
        Config::_baseConfig["frog_fz_interval"] = 30;
        Config::_baseConfig["bubble_change_time"] = 1000;
        for (int c = 1; c <= 5; ++c) {
            const std::string id = std::to_string(c);
            // Colour ids 1 to 5 get the types 11 to 15; id "3", for example, becomes type 13 with
            // the layout "bubble_3".
            addRecord(record(id, 10 + c, "bubble_" + id));
        }
        // The explicit 0 sets this record apart from the others, which keep the default score of
        // -1.
        addRecord(record("n", 1, "bubble_n", 0));
        addRecord(record("c", 0, "bubble_c"));  // wildcard
        addRecord(record("q", 1, "bubble_q"));
        for (const char* id : {"1", "2", "3", "4", "5", "n", "c", "q"}) {
            // Every id recorded above gets a layout file whose name matches the record's uiStr,
            // such as res/bubble_q.json for "q".
            writeFile(std::string("res/bubble_") + id + ".json", bubbleLayout(std::string("bubble_") + id));
        }

        Config::destroyUser();
        User* user = User::create(Config::_saveNo);
        // create() leaves the new profile to the autorelease pool; the extra reference keeps it
        // alive behind Config::_pUser when a test drains the pool.
        user->retain();
        Config::_pUser = user;

        scene = engine::Scene::create();
        runner().run(scene);
    }

    void TearDown() override {
        // The grids' references go first, then the running scene and the observers, and only then
        // is the pool drained, so that objects whose last reference sits in the pool are gone
        // before the next test.
        logicKeep.clear();
        runner().reset();
        engine::NotificationCenter::instance().clear();
        engine::AutoreleasePool::drain();
        Config::resetForTests();
        engine::LayoutLoader::clearCache();
        engine::SpriteFrameCache::instance().clear();
        engine::FileLayer::instance().reset();
    }

    static engine::SceneRunner& runner() { return engine::SceneRunner::instance(); }
    static void frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) runner().step(dt);
    }
    // The id is the key, so adding a record with an existing id replaces the earlier one.
    static void addRecord(const stBubbleInfo& b) { Config::_bubbleConfig[b.idStr] = b; }
    static void addFrame(const std::string& name, float size) {
        // The null argument stands for the picture: the frame has a size but nothing to draw.
        engine::SpriteFrameCache::instance().add(engine::SpriteFrame::create(nullptr, engine::Rect(0, 0, size, size)),
                                                 name);
    }
    // Writes a resource file; ".csb"/".gui" layouts are read from their ".json".
    void writeFile(const std::string& relative, const std::string& text) {
        root_.write(relative, text);
        // Without this, a layout already loaded under the same name could be served from the cache
        // instead of the new text.
        engine::LayoutLoader::clearCache();
    }

    // A grid of radius 30 and 10 columns on a board node whose top-left corner is at
    // the given world point.
    LogicBubble* makeLogic(const engine::Vec2& boardOrigin = engine::Vec2(0.0f, 1280.0f)) {
        LogicBubble* logic = LogicBubble::create();
        logic->radius = kRadius;
        // Rows of touching circles lie a diameter times sin 60° apart: 60 x 0.866 is about 51.96,
        // less than the 60 between columns.
        logic->rowHeight = (kRadius + kRadius) * std::sin(3.14159265f / 3.0f);
        logic->columns = kColumns;
        // A second call replaces this pointer, so boardNode refers to the board of the latest
        // grid; earlier boards stay children of the scene.
        boardNode = engine::Node::create();
        boardNode->setPosition(boardOrigin);
        scene->addChild(boardNode);
        logic->board = boardNode;
        // The RefPtr holds the grid until TearDown, so draining the pool in a test does not free
        // it.
        logicKeep.emplace_back(logic);
        return logic;
    }

    // A fixed bubble of the id placed in the cell (on the board and in the grid).
    ItemBubble* place(LogicBubble* logic, const std::string& id, int row, int col) {
        ItemBubble* b = ItemBubble::create();
        b->setInfo(id, true);
        b->setRow(row);
        b->setColumn(col);
        // The cell centre depends on the grid's radius and row height, so these must be set before
        // a bubble is placed.
        b->setPosition(logic->getPosByRowCol(row, col));
        b->setState(kBubbleFixed);
        // A grid without a board still gets the bubble in its cells, but the bubble then has no
        // parent node.
        if (logic->board != nullptr) logic->board->addChild(b);
        logic->addBubble(b, row, col);
        return b;
    }

    // Empty rows 0 .. n-1 of the grid's width.
    static void makeRows(LogicBubble* logic, int n) {
        for (int r = 0; r < n; ++r) {
            // Rows that already exist keep their bubbles; only the absent ones are added, each
            // with ten null cells.
            if (logic->rows.count(r) == 0) logic->rows[r] = std::vector<ItemBubble*>(kColumns, nullptr);
        }
    }

    // Keeps the list's order, so two results compare equal only if the bubbles were also found in
    // the same order.
    static std::vector<stRowCol> cellsOf(const engine::RefVector<ItemBubble>& list) {
        std::vector<stRowCol> out;
        for (ItemBubble* b : list) out.push_back(b->getRC());
        return out;
    }

    engine::Scene* scene = nullptr;
    engine::Node* boardNode = nullptr;
    std::vector<engine::RefPtr<LogicBubble>> logicKeep;
    engine::LogCapture log;

private:
    // Built with the fixture object before SetUp runs, and gtest makes a new object per test, so
    // files written by one test are not seen by another.
    TempDir root_;
};

inline std::string str(const stRowCol& c) { return "(" + std::to_string(c.row) + "," + std::to_string(c.col) + ")"; }
// Cells follow one another without a separator, as in "(0,1)(0,2)"; an empty list gives an empty
// string.
inline std::string str(const std::vector<stRowCol>& cells) {
    std::string s;
    for (const stRowCol& c : cells) s += str(c);
    return s;
}

}  // namespace piecestest
