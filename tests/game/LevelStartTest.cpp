// The level-play scene and layer from creation: the order of the start, the static
// bodies, the records, the board set-up of story levels and of the timed match, the
// bubble factory, and the display values.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ContentOverride.h"
#include "LevelTestEnv.h"
#include "engine/Label.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "engine/Widget.h"

namespace {

using namespace leveltest;
using engine::Node;
using engine::Vec2;

// Text of the label at a layout path. When there is no label the result names the path, so a
// failed comparison shows which node was wanted.
std::string text(NewGameLayer* layer, const std::string& path) {
    auto* label = dynamic_cast<engine::Label*>(layer->findUi(path));
    return label != nullptr ? label->getString() : "<no label " + path + ">";
}

// Fill of a loading bar. A missing bar gives -1, which lies outside the 0 to 100 of a real one and
// so matches no expected value.
float percent(NewGameLayer* layer, const std::string& path) {
    auto* bar = dynamic_cast<engine::LoadingBar*>(layer->findUi(path));
    return bar != nullptr ? bar->getPercent() : -1.0f;
}

// Makes an entry for the list of items chosen before a level. The record is a copy, so setting its
// id leaves the item table alone.
stItemInfo item(const std::string& id) {
    stItemInfo info = Config::getItem(id);
    info.idStr = id;
    return info;
}

// Adds nothing to the base fixture and starts no level in advance: the tests change tables,
// settings or the profile first, and those are read while the layer is being created.
class LevelStartTest : public LevelTest {};

// ---- scene and creation ----------------------------------------------------------------

TEST_F(LevelStartTest, TheSceneHasAPhysicsWorldAndOneLayerThatStartsInTheInitState) {
    const int startsBefore = settingInt("Task_1");
    // Both settings must be in place before the start. Skill2 gets a value unlike the default, and
    // Skill5 is removed so that its default of 1 can show.
    engine::Settings::instance().setInt("Skill2", 3);
    engine::Settings::instance().remove("Skill5");
    NewGameLayer* l = start(1, 1);
    ASSERT_NE(l, nullptr);
    engine::PhysicsWorld* world = scene->getPhysicsWorld();
    ASSERT_NE(world, nullptr);
    // Gravity comes straight from the base table with its sign; zero or an upward value is
    // reported as a data problem when a level starts.
    EXPECT_EQ(world->getGravity().y, static_cast<float>(Config::getBase("world_gracity_y")));
    EXPECT_EQ(world->getGravity().x, 0.0f);
    EXPECT_EQ(world->getSpeed(), 1.0f);

    EXPECT_EQ(settingInt("Task_1"), startsBefore + 1);
    EXPECT_EQ(l->gameType, kGameStory);
    EXPECT_EQ(l->boardNode->getName(), "bubbles");
    EXPECT_EQ(l->efNode->getTag(), 1001);
    EXPECT_EQ(l->efNode->getParent(), l->boardNode);
    EXPECT_EQ(l->shootNode->getName(), "shoot_bubbles");
    EXPECT_EQ(l->efBackNode->getName(), "ef_back");
    EXPECT_EQ(l->frog->getParent(), l->findUi("bottom/forg"));
    EXPECT_EQ(l->frog->getLocalZOrder(), -5);
    EXPECT_FLOAT_EQ(l->logic->radius, static_cast<float>(Config::getBase("bubble_radius")));
    // Rows of touching circles nest into each other, so they lie closer than a diameter: radius
    // times the square root of 3, for example 51.96 for a radius of 30 instead of 60.
    EXPECT_FLOAT_EQ(l->logic->rowHeight, l->logic->radius * std::sqrt(3.0f));
    EXPECT_EQ(l->logic->columns, Config::getBase("coloumn_max"));
    EXPECT_EQ(l->logic->board, l->boardNode);
    EXPECT_EQ(l->skill2Level, 3);
    EXPECT_EQ(l->skill4Level, settingInt("Skill4"));
    EXPECT_EQ(l->skill5Level, 1) << "default without a stored value";

    // The names observed on an ordinary level. The test of the layer's destruction checks that the
    // same six are gone afterwards.
    for (const char* name : {"TouchTips", "CancelPause", "SureRevive", "CancelRevive", "UpdateItemInfo", "E_SDK_AD_CB"}) {
        EXPECT_TRUE(engine::NotificationCenter::instance().hasObserver(l, name)) << name;
    }
    EXPECT_EQ(l->gameState, kStateInit);
    // During the init state the bottom bar is hidden and touch is off, so nothing can be aimed or
    // fired before the intro.
    EXPECT_FALSE(l->findUi("bottom")->isVisible());
    EXPECT_FALSE(l->isTouchEnabled());
    EXPECT_EQ(engine::Audio::instance().getCurrentMusic(), "audio/Kivra2_storymode_bg.mp3");

    // The tutorial's target is inert outside the tutorial.
    auto* target = dynamic_cast<engine::Widget*>(l->findUi("newbie_node"));
    ASSERT_NE(target, nullptr);
    EXPECT_FALSE(target->isTouchEnabled());
    EXPECT_FALSE(target->isEnabled());

    // Brackets the change of state: still init after 39 frames, intro by frame 41. The frame
    // between leaves room for rounding in the summed frame time.
    frames(39);
    EXPECT_EQ(l->gameState, kStateInit);
    frames(2);
    EXPECT_EQ(l->gameState, kStateIntro);
}

TEST_F(LevelStartTest, TheStaticBodiesOfThePlayField) {
    NewGameLayer* l = start(1, 1);
    ASSERT_NE(l, nullptr);
    struct Case {
        const char* node;
        int tag;
        // One value serves as both category and collision mask. 0x13 has bits 0, 1 and 4 set, 0xF
        // has bits 0 to 3, so the two groups have bits 0 and 1 in common.
        int mask;
        engine::PhysicsShape::Type shape;
    };
    const Case cases[] = {
        {"bottom/ball1", 2, 0x13, engine::PhysicsShape::Type::Circle}, {"bottom/ball4", 2, 0x13, engine::PhysicsShape::Type::Circle},
        {"bottom/box1", 2, 0xF, engine::PhysicsShape::Type::Box},      {"bottom/box4", 2, 0xF, engine::PhysicsShape::Type::Box},
        {"bottom/jar1", 3, 0x13, engine::PhysicsShape::Type::Box},     {"bottom/jar5", 3, 0x13, engine::PhysicsShape::Type::Box},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        Node* node = l->findUi(c.node);
        ASSERT_NE(node, nullptr);
        engine::PhysicsBody* body = node->getPhysicsBody();
        // The body is fetched through the layout node, which shows that it hangs on that node and
        // not on the layer.
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->isDynamic());
        EXPECT_FALSE(body->isGravityEnabled());
        EXPECT_FALSE(body->isRotationEnabled());
        EXPECT_EQ(body->getTag(), c.tag);
        // Exactly one shape is required before the first is taken, as at(0) needs one to exist.
        ASSERT_EQ(body->getShapes().size(), 1u);
        engine::PhysicsShape* shape = body->getShapes().at(0);
        EXPECT_EQ(shape->getType(), c.shape);
        EXPECT_EQ(shape->getCategoryBitmask(), c.mask);
        EXPECT_EQ(shape->getCollisionBitmask(), c.mask);
        EXPECT_EQ(shape->getContactTestBitmask(), 0x1);
        EXPECT_EQ(shape->getMaterial().density, 1.0f);
        // Full restitution with no friction means that a bounce costs no speed and the surface
        // does not drag on the bubble.
        EXPECT_EQ(shape->getMaterial().restitution, 1.0f);
        EXPECT_EQ(shape->getMaterial().friction, 0.0f);
        if (c.shape == engine::PhysicsShape::Type::Circle) {
            // Shape sizes follow the layout, so a resized node changes its body too: a ball 40
            // wide gets a radius of 20.
            EXPECT_FLOAT_EQ(shape->getRadius(), node->getContentSize().width / 2.0f);
        } else {
            EXPECT_FLOAT_EQ(shape->getSize().width, node->getContentSize().width);
            EXPECT_FLOAT_EQ(shape->getSize().height, node->getContentSize().height);
        }
    }

    // The walls: one body of tag 4 with two tall boxes just outside the screen edges.
    engine::PhysicsBody* walls = nullptr;
    // The wall body hangs on an unnamed child of the layer, so it is recognised by its tag.
    for (Node* child : l->getChildren()) {
        if (child->getPhysicsBody() != nullptr && child->getPhysicsBody()->getTag() == 4) walls = child->getPhysicsBody();
    }
    ASSERT_NE(walls, nullptr);
    const engine::Size size = l->getContentSize();
    ASSERT_EQ(walls->getShapes().size(), 2u);
    std::vector<float> offsets;
    for (engine::PhysicsShape* shape : walls->getShapes()) {
        EXPECT_FLOAT_EQ(shape->getSize().width, 10.0f);
        EXPECT_FLOAT_EQ(shape->getSize().height, size.height * 2.0f);
        EXPECT_EQ(shape->getCategoryBitmask(), 0xF);
        EXPECT_EQ(shape->getCollisionBitmask(), 0xF);
        EXPECT_EQ(shape->getContactTestBitmask(), 0x1);
        offsets.push_back(shape->getOffset().x);
    }
    // The order in which the two boxes were added is no part of the rule, so the offsets are
    // sorted: left wall first.
    std::sort(offsets.begin(), offsets.end());
    // The boxes are 10 wide and centred 5 beyond the edge, which puts their inner face exactly on
    // it. On a layer 720 wide the offset is 365 and the face lies at 360 from the centre.
    EXPECT_FLOAT_EQ(offsets[0], -(size.width / 2.0f + 5.0f));
    EXPECT_FLOAT_EQ(offsets[1], size.width / 2.0f + 5.0f);
    EXPECT_FALSE(walls->isDynamic());
    // The offsets above are relative to the body, so they match the screen edges only while the
    // body sits at half the width.
    EXPECT_FLOAT_EQ(walls->getPosition().x, size.width / 2.0f);
}

TEST_F(LevelStartTest, DestroyingTheLayerLeavesNoObserverBehindAfterABossLevel) {
    NewGameLayer* l = start(1, 6);
    ASSERT_NE(l, nullptr);
    ASSERT_FALSE(l->bossBubbles.empty());
    // The boss itself is the first entry and its companions follow; the check of its hit points in
    // a later test relies on that order.
    EXPECT_EQ(l->bossBubbles[0]->infoRef().idStr, "b");
    for (std::size_t i = 1; i < l->bossBubbles.size(); ++i) EXPECT_EQ(l->bossBubbles[i]->infoRef().idStr, "l");
    // A boss level has two observers beyond the usual six, and both have to be there before their
    // removal can mean anything.
    EXPECT_EQ(engine::NotificationCenter::instance().observerCount("E_BOSS_BORN"), 1);
    EXPECT_EQ(engine::NotificationCenter::instance().observerCount("E_BOSS_OVER"), 1);

    runner().reset();
    // The pool may still hold references after the scene is gone. Draining it lets the last ones
    // go, so that the destructors have run before observers are counted.
    engine::AutoreleasePool::drain();
    for (const char* name : {"TouchTips", "CancelPause", "SureRevive", "CancelRevive", "UpdateItemInfo", "E_SDK_AD_CB",
                             "E_BOSS_BORN", "E_BOSS_OVER"}) {
        EXPECT_EQ(engine::NotificationCenter::instance().observerCount(name), 0) << name;
    }
}

TEST_F(LevelStartTest, PreLevelItemsAreReportedInSelectionOrder) {
    struct Case {
        std::vector<std::string> items;
        std::string report;  // "" for no report
    };
    // The expected text begins with the 1 of start(1, 1), then the ids in the order chosen, joined
    // by " - ". With no items there is no report at all, not even an empty one.
    const Case cases[] = {
        {{}, ""},
        {{"f"}, "1 - f"},
        {{"upball", "f"}, "1 - upball - f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        // Recorded calls and the profile's guide value would carry over from the previous case, so
        // both are cleared. Task_3 is left running and compared as a difference.
        standIn_.clearCalls();
        user()->setFzRef(0);
        const int guideUses = settingInt("Task_3");
        Config::_checkItem.clear();
        // The choice has to be in this list before the start, since the layer reads it while it is
        // being created.
        for (const std::string& id : c.items) Config::_checkItem.push_back(item(id));
        ASSERT_NE(start(1, 1), nullptr);

        std::vector<std::string> reports;
        for (const auto& call : standIn_.callsTo("showSDKInfo")) {
            // The same SDK call serves other purposes too; the item reports are those with 997 as
            // first argument and the text as second.
            if (std::get<int>(call.args.at(0)) == 997) reports.push_back(std::get<std::string>(call.args.at(1)));
        }
        // Item "f" counts wherever it stands in the list: the third case has it behind "upball".
        const bool guide = std::find(c.items.begin(), c.items.end(), "f") != c.items.end();
        if (c.report.empty()) {
            EXPECT_TRUE(reports.empty());
        } else {
            EXPECT_EQ(reports, std::vector<std::string>{c.report});
        }
        EXPECT_EQ(user()->getFzRef(), guide ? 1 : 0);
        EXPECT_EQ(settingInt("Task_3"), guideUses + (guide ? 1 : 0));
        runner().reset();
    }
}

TEST_F(LevelStartTest, LevelRecordFallbacks) {
    // An id the table lacks plays its first record.
    const int first = Config::_levelInfoConfig.begin()->first;
    NewGameLayer* l = start(1, 99999);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->levelInfo.id, first);
    runner().reset();

    // An empty table plays the default record: an empty board, no crash.
    Config::_levelInfoConfig.clear();
    l = start(1, 1);
    ASSERT_NE(l, nullptr);
    // The default record has id 0, which tells it apart from a level taken from the table.
    EXPECT_EQ(l->levelInfo.id, 0);
    EXPECT_TRUE(l->logic->bubbleList.empty());
    EXPECT_TRUE(log.contains("level table is empty"));
    // The start alone does not prove much: these frames carry the empty level past its init state,
    // where updates run without a bubble.
    frames(200);
}

// What the stage entries ask before they charge: every way a level can fail to start is
// refused by canStart, and the level itself then refuses without aborting or counting a
// start, so that no empty scene replaces the map.
TEST_F(LevelStartTest, ALevelThatCannotStartIsRefusedBeforeItIsCreated) {
    struct Case {
        const char* what;
        const char* baseKey;      // set to 0
        const char* missingNode;  // renamed in the level layout
        bool emptyLevelTable;
        bool layoutGone;
        const char* logged;
    };
    // Each row spoils one thing and leaves the other fields empty, so the logged reason can be
    // tied to that one cause.
    const Case cases[] = {
        {"no radius", "bubble_radius", nullptr, false, false, "bubble_radius 0"},
        {"no columns", "coloumn_max", nullptr, false, false, "coloumn_max 0"},
        {"no board", nullptr, "bubbles", false, false, "has no \"bubbles\""},
        {"no board effects", nullptr, "bubbles_ef", false, false, "has no \"bubbles/bubbles_ef\""},
        {"no shot layer", nullptr, "shoot_bubbles", false, false, "has no \"shoot_bubbles\""},
        {"no effect back layer", nullptr, "ef_back", false, false, "has no \"ef_back\""},
        {"no launcher place", nullptr, "forg", false, false, "has no \"bottom/forg\""},
        {"no level layout", nullptr, nullptr, false, true, "res/form_main.csb did not load"},
        {"no level to play", nullptr, nullptr, true, false, "the level table is empty"},
    };
    // Both modes must be startable with the data as it is; otherwise the refusals below could have
    // some other cause.
    ASSERT_TRUE(NewGameLayer::canStart(1, 1, kGameStory));
    ASSERT_TRUE(NewGameLayer::canStart(Config::getChaptersID(1), 4, kGameTime));
    const std::map<int, stLevelInfo> levels = Config::_levelInfoConfig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        // The base table is copied for each case and put back at the end of the loop body, so that
        // no case inherits the damage of the one before.
        const std::map<std::string, int> base = Config::_baseConfig;
        if (c.baseKey != nullptr) Config::_baseConfig[c.baseKey] = 0;
        if (c.emptyLevelTable) Config::_levelInfoConfig.clear();
        // Declared inside the loop so that it is destroyed at the end of the case; the next one
        // begins with its own override.
        ContentOverride content;
        if (c.missingNode != nullptr) content.withoutNode("res/form_main.json", c.missingNode);
        if (c.layoutGone) content.write("res/form_main.json", "{ broken");
        const int starts = settingInt("Task_1");

        EXPECT_FALSE(NewGameLayer::canStart(1, 1, kGameStory));
        EXPECT_TRUE(log.contains(c.logged));
        // An emptied level table is the one case that separates the modes: story levels need a
        // record from it, the timed match does not.
        if (!c.emptyLevelTable) {
            // The timed match needs no level record, everything else alike.
            EXPECT_FALSE(NewGameLayer::canStart(Config::getChaptersID(1), 4, kGameTime));
            // The layer and the scene are both asked directly, as canStart is a question that
            // callers put first and not the sole guard.
            EXPECT_EQ(NewGameLayer::create(1, 1, kGameStory), nullptr);
            EXPECT_EQ(NewGameLayer::createScene(1, 1, kGameStory), nullptr);
            // A refused layer must not stay registered, or a later notification would go to an
            // object that no longer exists.
            EXPECT_EQ(engine::NotificationCenter::instance().observerCount("TouchTips"), 0);
            if (c.baseKey != nullptr) {
                EXPECT_EQ(settingInt("Task_1"), starts);
            }
        } else {
            EXPECT_TRUE(NewGameLayer::canStart(Config::getChaptersID(1), 4, kGameTime));
        }
        Config::_baseConfig = base;
        Config::_levelInfoConfig = levels;
    }
}

// Data that can never bring a level to its end is named in one line of the log when the
// level starts; the sample levels have none.
TEST_F(LevelStartTest, DataThatCannotBringALevelToAnEndIsReportedAtTheStart) {
    // An empty string means that nothing was found. Running over the whole table also guards
    // against a check that rejects good levels.
    for (const auto& entry : Config::_levelInfoConfig) {
        EXPECT_EQ(NewGameLayer::progressProblems(entry.second, kGameStory), "") << "level " << entry.first;
    }
    EXPECT_EQ(NewGameLayer::progressProblems(Config::getLevel(4), kGameTime), "");

    // A small level that passes the check. As it has no problem of its own, whatever a case
    // reports comes from that case's edit.
    stLevelInfo plain;
    plain.id = 9001;
    plain.starScore = {100, 200, 300};
    plain.balls[0] = {"1", "2", "0", "2"};
    plain.waitBalls = {"1", "2"};
    ASSERT_EQ(NewGameLayer::progressProblems(plain, kGameStory), "");
    struct Case {
        const char* what;
        // The edit receives the level but may change the global tables instead, as the gravity and
        // speed cases do.
        std::function<void(stLevelInfo&)> edit;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"no gravity", [](stLevelInfo&) { Config::_baseConfig["world_gracity_y"] = 0; },
         "world_gracity_y 0 lets no falling bubble reach a jar"},
        {"upward gravity", [](stLevelInfo&) { Config::_baseConfig["world_gracity_y"] = 50; }, "world_gracity_y 50"},
        {"a board colour without speed", [](stLevelInfo&) { Config::_bubbleConfig["2"].speed = 0; },
         "bubble 2 is shot at speed 0"},
        {"a queued kind the table lacks", [](stLevelInfo& l) { l.waitBalls = {"1", "x"}; }, "bubble x is shot at speed 0"},
        {"a collection kind nowhere to be had",
         [](stLevelInfo& l) {
             stCollectInfo goal;
             goal.bubble = Config::getBubble("7");
             goal.count = 3;
             l.collection.push_back(goal);
         },
         "the collection goal's bubble 7 is on neither the board nor the queue"},
        {"a key level without a key", [](stLevelInfo& l) { l.winType = 1; }, "the key goal has no key bubble"},
        {"no star thresholds", [](stLevelInfo& l) { l.starScore.clear(); }, "no star threshold: no star, so no win"},
    };
    const std::map<std::string, int> base = Config::_baseConfig;
    const std::map<std::string, stBubbleInfo> bubbles = Config::_bubbleConfig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on a fresh copy, so that edits do not add up from case to case.
        stLevelInfo level = plain;
        c.edit(level);
        // Looks for the reason inside the text instead of comparing the whole, because several
        // reasons can be joined in one report.
        EXPECT_NE(NewGameLayer::progressProblems(level, kGameStory).find(c.reason), std::string::npos)
            << NewGameLayer::progressProblems(level, kGameStory);
        // Gravity and bubble speeds are changed in shared tables, so they are put back before the
        // next case.
        Config::_baseConfig = base;
        Config::_bubbleConfig = bubbles;
    }

    // At the start: one line naming the level and every reason.
    plain.starScore.clear();
    // Two faults at once, an unknown queued bubble and no star thresholds, to see both reasons in
    // a single line.
    plain.waitBalls = {"1", "x"};
    Config::_levelInfoConfig[plain.id] = plain;
    // Unlike the causes that canStart refuses, these are reported and the level still starts.
    ASSERT_NE(start(1, plain.id), nullptr);
    int lines = 0;
    // Counts messages rather than looking for one, because a report repeated for each reason would
    // pass a plain search.
    for (const engine::LogLine& line : log.getLines()) {
        if (line.message.find("cannot come to an end") != std::string::npos) ++lines;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(log.contains("level 9001 cannot come to an end: bubble x is shot at speed 0; no star threshold"));
}

// ---- board set-up -----------------------------------------------------------------------

TEST_F(LevelStartTest, ProfileFieldsAndLimitsAtTheStart) {
    // The profile is filled with leftovers of an earlier game that differ from what the start
    // writes; with matching values the checks would pass without any reset.
    user()->setWin(0);
    user()->setCurScore(500);
    user()->setStar(3);
    user()->setCurRevive(2);
    NewGameLayer* l = start(1, 1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->user, user());
    EXPECT_EQ(user()->getWin(), 1);
    EXPECT_EQ(user()->getCurScore(), 0);
    EXPECT_EQ(user()->getStar(), 0);
    EXPECT_EQ(user()->getCurRevive(), 0);
    EXPECT_EQ(user()->getCurStage(), 1);
    EXPECT_EQ(user()->getCurChapters(), 1);
    EXPECT_EQ(l->shotsLeft, l->levelInfo.shootNum);
    EXPECT_EQ(l->visibleLines, l->levelInfo.initLines);
    EXPECT_FLOAT_EQ(l->fastSpeed, static_cast<float>(Config::getBase("speed_back_down_fast")));
    // The descent speed is the base speed times the level's own ratio, whereas the fast speed is
    // taken from the table unchanged.
    EXPECT_FLOAT_EQ(l->descentSpeed, Config::getBase("speed_back_down") * l->levelInfo.downSpeedRatio);
    EXPECT_TRUE(l->goalKeyReady);
    EXPECT_EQ(l->powerMax, Config::_enhanceInfo[0][0].activeValue);
    // at() throws when a jar has no entry, so this also checks that all five counters exist from
    // the start.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(l->jarCounts.at(i), 0);
    EXPECT_EQ(text(l, "bottom/value_back/value_num"), std::to_string(l->levelInfo.shootNum));
    EXPECT_TRUE(l->findUi("bottom/value_back")->isVisible());
    EXPECT_EQ(text(l, "skill_frame_2/count"), std::to_string(user()->getItemNum("colour")));
    // The limit is computed from the layout, so just its range is tested: strictly between 0 and
    // 90.
    EXPECT_GT(l->aimLimit, 0.0f);
    EXPECT_LT(l->aimLimit, 90.0f);
    EXPECT_EQ(Config::_drop_num, 0);

    // A key level waits for its key before bonus time.
    runner().reset();
    l = start(1, 4);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->levelInfo.winType, 1);
    EXPECT_FALSE(l->goalKeyReady);
}

TEST_F(LevelStartTest, AMissingSkillRecordGivesNoPowerCapacityAndAddsNothingToTheTable) {
    engine::Settings::instance().setInt("Skill1", 42);
    // Indexing a map with a missing key would insert an empty record. Size and key are compared
    // after the start to show that the lookup did not do so.
    const std::size_t levels = Config::_enhanceInfo[0].size();
    NewGameLayer* l = start(1, 1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->powerMax, 0);
    EXPECT_EQ(Config::_enhanceInfo[0].size(), levels);
    EXPECT_EQ(Config::_enhanceInfo[0].count(42), 0u);
    EXPECT_TRUE(log.contains("no power capacity for skill level 42"));
}

TEST_F(LevelStartTest, BoardRowsWithGapsAreBuiltAndEveryRowHasTheColumnCount) {
    const int columns = Config::getBase("coloumn_max");
    // Three kinds of uneven input: row 0 is too short, row 1 is absent and row 2 is longer than
    // the board is wide.
    setBoard(1, {{0, "1111"}, {2, "22222222222222"}, {3, "3"}});
    NewGameLayer* l = start(1, 1);
    ASSERT_NE(l, nullptr);
    // The number of rows follows the highest row given, so the absent row 1 is counted as well.
    ASSERT_EQ(l->logic->rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        // The key is checked before rows[r] is used, because indexing would quietly create the row
        // that the test is looking for.
        ASSERT_EQ(l->logic->rows.count(r), 1u) << "row " << r;
        EXPECT_EQ(static_cast<int>(l->logic->rows[r].size()), columns) << "row " << r;
    }
    for (ItemBubble* cell : l->logic->rows[1]) EXPECT_EQ(cell, nullptr);
    EXPECT_NE(l->logic->rows[2][static_cast<std::size_t>(columns - 1)], nullptr);
    // Row 0 gives 4 bubbles, the trimmed row 2 one per column and row 3 gives 1: with 11 columns
    // that makes 16.
    EXPECT_EQ(placedCount(), 4 + columns + 1);
    EXPECT_TRUE(log.contains("row 2 has 14 cells: cut to " + std::to_string(columns)));
    for (ItemBubble* b : l->logic->bubbleList) {
        // The grid and the list must agree: a bubble's recorded row and column lead back to the
        // same bubble. Code that moves a bubble has to update the cell, the record and the
        // position together.
        EXPECT_EQ(l->logic->rows[b->getRow()][static_cast<std::size_t>(b->getColumn())], b);
        EXPECT_EQ(b->getParent(), l->boardNode);
        EXPECT_EQ(b->getState(), kBubbleFixed);
        EXPECT_EQ(b->getPosition(), l->logic->getPosByRowCol(b->getRow(), b->getColumn()));
    }
    // The board node holds its two fixed children and the bubbles.
    EXPECT_EQ(l->boardNode->getChildrenCount(), 2u + l->logic->bubbleList.size());
}

TEST_F(LevelStartTest, ColoursArePermutedPerPlayButEqualIdsStayEqual) {
    // Five different colours and one special bubble, with pairs of equal ids side by side, so that
    // one board shows equality, difference and exemption.
    setBoard(1, {{0, "1122n"}, {1, "33445"}});
    std::set<std::string> seenForOne;
    // Fixed seeds make the outcome repeatable, and six of them are enough to see more than one
    // permutation.
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        engine::Random::seed(seed);
        NewGameLayer* l = start(1, 1);
        ASSERT_NE(l, nullptr);
        auto id = [l](int r, int c) { return l->logic->rows[r][static_cast<std::size_t>(c)]->infoRef().idStr; };
        EXPECT_EQ(id(0, 0), id(0, 1));
        EXPECT_EQ(id(0, 2), id(0, 3));
        EXPECT_EQ(id(1, 0), id(1, 1));
        // The permutation covers colours alone; a special bubble keeps its id.
        EXPECT_EQ(id(0, 4), "n");
        std::set<std::string> colours{id(0, 0), id(0, 2), id(1, 0), id(1, 2), id(1, 4)};
        EXPECT_EQ(colours.size(), 5u) << "a permutation maps different colours apart";
        seenForOne.insert(id(0, 0));
        runner().reset();
    }
    // One seed could map colour 1 onto itself and look like no permutation, so at least two
    // different results are asked for over the six plays.
    EXPECT_GT(seenForOne.size(), 1u);
}

TEST_F(LevelStartTest, FlowerTurnsTwoColourBubblesOfTheTopTenRowsIntoLightning) {
    Config::_checkItem = {item("flower")};
    // Colour bubbles only at (0,0), (0,1) and row 10; the special bubbles must stay.
    setBoard(1, {{0, "11nnn"}, {10, "22222"}});
    // The top ten rows hold exactly two colour bubbles, so whatever the random choice does, both
    // of them must be turned.
    NewGameLayer* l = start(1, 1);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->logic->rows[0][0]->infoRef().idStr, "t");
    EXPECT_EQ(l->logic->rows[0][1]->infoRef().idStr, "t");
    for (int c = 2; c < 5; ++c) EXPECT_EQ(l->logic->rows[0][static_cast<std::size_t>(c)]->infoRef().idStr, "n");
    // Row 10 is the eleventh row, counted from 0, and therefore the first one outside the item's
    // reach.
    for (int c = 0; c < 5; ++c) EXPECT_NE(l->logic->rows[10][static_cast<std::size_t>(c)]->infoRef().idStr, "t");
    runner().reset();

    // Without any colour bubble up there nothing changes and nothing breaks.
    setBoard(1, {{0, "nnn"}, {11, "111"}});
    // With no candidate in rows 0 to 9 the search has to give up by itself; one that drew until it
    // found a colour would never return.
    l = start(1, 1);
    ASSERT_NE(l, nullptr);
    for (ItemBubble* b : l->logic->bubbleList) EXPECT_NE(b->infoRef().idStr, "t");
}

TEST_F(LevelStartTest, UpballAndUptimeAddToTheLimitsAndTheLabelShowsShotsWhenBothExist) {
    // A reference into the table, not a copy, so the edits here and further down reach the next
    // start.
    stLevelInfo& info = Config::_levelInfoConfig[2];
    info.shootNum = 20;
    // The level needs a time limit of its own, or the label would have nothing to choose between
    // once shots are added.
    ASSERT_GT(info.time, 0.0f);
    Config::_checkItem = {item("upball"), item("uptime")};
    NewGameLayer* l = start(1, 2);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->shotsLeft, 20 + Config::getItem("upball").value);
    EXPECT_FLOAT_EQ(l->timeLeft, info.time + static_cast<float>(Config::getItem("uptime").value));
    // With both limits present the shots win the label, although time was extended too.
    EXPECT_EQ(text(l, "bottom/value_back/value_num"), std::to_string(l->shotsLeft));
    runner().reset();

    info.shootNum = 0;
    Config::_checkItem.clear();
    // The fraction shows how seconds are displayed: 100.7 is cut to 100, where rounding would give
    // 101.
    info.time = 100.7f;
    l = start(1, 2);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(text(l, "bottom/value_back/value_num"), "100S");
}

TEST_F(LevelStartTest, StarMarkersSitAtTheirThresholdsOrAreSkippedForBadThresholds) {
    NewGameLayer* l = start(1, 1);
    ASSERT_NE(l, nullptr);
    const std::vector<int> stars = l->levelInfo.starScore;
    // The bar's width is cut to a whole number and the thresholds are scaled in integers, so the
    // expected value has to use the same arithmetic to match.
    const int w = static_cast<int>(l->findUi("top/star_bar")->getContentSize().width);
    const float x2 = l->findUi("top/star_2")->getPositionX();
    // star_2 marks the full bar, so the bar begins one width to its left. With thresholds 1000,
    // 2000 and 4000 and a width of 300, star_1 sits 150 from that beginning and star_0 sits 75.
    EXPECT_FLOAT_EQ(l->findUi("top/star_1")->getPositionX(), x2 - static_cast<float>(w) + static_cast<float>(stars[1] * w / stars[2]));
    EXPECT_FLOAT_EQ(l->findUi("top/star_0")->getPositionX(), x2 - static_cast<float>(w) + static_cast<float>(stars[0] * w / stars[2]));
    runner().reset();

    // Two thresholds, a highest one of 0 and none at all. The zero matters because the top
    // threshold is the divisor for the markers and the bar.
    const std::vector<std::vector<int>> bad = {{1000, 2000}, {1000, 2000, 0}, {}};
    for (const auto& thresholds : bad) {
        SCOPED_TRACE(thresholds.size());
        Config::_levelInfoConfig[1].starScore = thresholds;
        // A second copy of the layout, untouched by any level, supplies the position the marker
        // must still have.
        engine::Node* layout = engine::LayoutLoader::createNode("res/form_main.csb");
        const float x0 = layout->findChildByName("top")->getChildByName("star_0")->getPositionX();
        l = start(1, 1);
        ASSERT_NE(l, nullptr);
        EXPECT_FLOAT_EQ(l->findUi("top/star_0")->getPositionX(), x0);
        // Scoring must cope with the bad thresholds as well: the bar stays at 0 and the number of
        // stars stays within 3.
        l->addScore(5000);
        EXPECT_EQ(percent(l, "top/star_bar"), 0.0f);
        EXPECT_LE(user()->getStar(), 3);
        frames(200);
        runner().reset();
    }
    EXPECT_TRUE(log.contains("needs three star scores"));
}

TEST_F(LevelStartTest, BossAndCollectionGoalsOnTheTopBar) {
    NewGameLayer* l = start(1, 6);  // boss
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->findUi("top/key_target/key")->getScale(), 0.3f);
    EXPECT_EQ(l->bossBubbles[0]->getHP(), l->levelInfo.boss.hp);
    runner().reset();

    l = start(1, 5);  // collection
    ASSERT_NE(l, nullptr);
    ASSERT_FALSE(l->levelInfo.collection.empty());
    int sum = 0;
    for (const stCollectInfo& goal : l->levelInfo.collection) {
        // The counters exist with 0 before anything is collected; at() would throw if an entry
        // were made just on the first catch.
        EXPECT_EQ(l->collectedCounts.at(goal.bubble.idStr), 0);
        EXPECT_EQ(l->collectTargets.at(goal.bubble.idStr), goal.count);
        sum += goal.count;
    }
    // The collection panel takes the place of the key target and of the coin display, so the three
    // must not be visible together.
    EXPECT_FALSE(l->findUi("top/key_target")->isVisible());
    EXPECT_TRUE(l->findUi("top/collect_back")->isVisible());
    EXPECT_FALSE(l->findUi("top/icon_img")->isVisible());
    EXPECT_FALSE(l->findUi("top/coin_num")->isVisible());
    // The label adds the goals together: goals of 3 and 5 would read "0/8".
    EXPECT_EQ(text(l, "top/collect_back/collect_num"), "0/" + std::to_string(sum));
}

TEST_F(LevelStartTest, CheckLimitKeepsAColourWhileAFlyingBubbleHasIt) {
    setBoard(1, {{0, "1"}});
    Config::_levelInfoConfig[1].waitBalls = {"1", "1"};
    NewGameLayer* l = start(1, 1);
    ASSERT_NE(l, nullptr);
    // The id is read from the board because the colour permutation may have turned the "1" into
    // another colour.
    const std::string colour = l->logic->bubbleList[0]->infoRef().idStr;
    ASSERT_EQ(l->frog->getLimits(), std::vector<std::string>{colour});

    ItemBubble* flyer = l->addShootBubble(colour);
    // The last bubble of the colour leaves the board while one is still in flight. That one may
    // land and stay, so the launcher must go on offering the colour.
    l->logic->removeBubble(l->logic->bubbleList[0]);
    l->checkLimit(colour);
    EXPECT_EQ(l->frog->getLimits(), std::vector<std::string>{colour});
    // From here on the flyer pointer is not used again: the list may have held the last reference
    // to the bubble.
    l->logic->shootList.eraseObject(flyer);
    l->checkLimit(colour);
    EXPECT_TRUE(l->frog->getLimits().empty());
}

// ---- the timed match ---------------------------------------------------------------------

TEST_F(LevelStartTest, TheTimedMatchPlaysWithItsRecordsColoursAndRows) {
    // Stored before the start because the target score label is filled from it.
    engine::Settings::instance().setInt("TimeHighestScore", 4321);
    user()->setTimeID(1);
    Config::_timeConfig[1].bubble = 3;
    // "upball" is chosen on purpose, so that a shot limit above 0 would show that the item had
    // been applied.
    Config::_checkItem = {item("upball")};
    NewGameLayer* l = start(Config::getChaptersID(1), 4, kGameTime);
    ASSERT_NE(l, nullptr);
    const stTimeInfo record = Config::getTime(1);
    EXPECT_EQ(l->timeInfo.id, 1);
    EXPECT_FLOAT_EQ(l->timeModeLeft, record.time);
    EXPECT_EQ(l->visibleLines, record.line);
    EXPECT_EQ(l->dropStyle, record.drop);
    EXPECT_EQ(l->descentSpeed, 0.0f);
    EXPECT_EQ(l->shotsLeft, 0) << "the timed match ignores upball";

    ASSERT_EQ(l->timeColours.size(), 3u);
    // A set drops duplicates, so its size of 3 proves that the three colours differ.
    EXPECT_EQ(std::set<std::string>(l->timeColours.begin(), l->timeColours.end()).size(), 3u);
    EXPECT_EQ(l->frog->getLimits(), l->timeColours);
    // Rows come in pairs, with one pair more than the visible lines need: 7 lines give ceil(3.5) =
    // 4, plus 1 is 5, so 10 rows. Dividing by 2.0 keeps the half that integer division would lose.
    const int rows = 2 * (static_cast<int>(std::ceil(record.line / 2.0)) + 1);
    EXPECT_EQ(l->logic->rowCount(), rows);
    // No cell stays empty, unlike on a story board, so rows times columns is the exact number of
    // bubbles.
    EXPECT_EQ(placedCount(), rows * l->logic->columns);
    for (ItemBubble* b : l->logic->bubbleList) {
        EXPECT_NE(std::find(l->timeColours.begin(), l->timeColours.end(), b->infoRef().idStr), l->timeColours.end());
    }

    EXPECT_TRUE(l->findUi("time_back")->isVisible());
    EXPECT_FALSE(l->findUi("top")->isVisible());
    EXPECT_FALSE(l->findUi("bubbles/top_line")->isVisible());
    EXPECT_EQ(text(l, "time_back/time_target_score"), "4321");
    EXPECT_EQ(text(l, "time_back/time_time"), std::to_string(static_cast<int>(record.time)));
    EXPECT_EQ(engine::Audio::instance().getCurrentMusic(), "audio/Kivra2_weck_bg.mp3");

    // checkLimit never stops a colour in the timed match.
    l->checkLimit(l->timeColours[0]);
    EXPECT_EQ(l->frog->getLimits().size(), 3u);
}

TEST_F(LevelStartTest, ATimedColourCountOutsideOneToFiveIsClamped) {
    user()->setTimeID(1);
    for (int asked : {7, 0, -2}) {
        SCOPED_TRACE(asked);
        Config::_timeConfig[1].bubble = asked;
        NewGameLayer* l = start(Config::getChaptersID(1), 4, kGameTime);
        ASSERT_NE(l, nullptr);
        // Both ends are covered: 7 becomes 5, while 0 and -2 become 1, so there is always a colour
        // to build the board from.
        EXPECT_EQ(static_cast<int>(l->timeColours.size()), asked > 5 ? 5 : 1);
        EXPECT_FALSE(l->logic->bubbleList.empty());
        runner().reset();
    }
    EXPECT_TRUE(log.contains("asks for 7 colours: playing with 5"));
    EXPECT_TRUE(log.contains("asks for 0 colours: playing with 1"));
}

TEST_F(LevelStartTest, AddTimeBubblesInsertsTwoRowsOnTopAndNothingMovesOnScreen) {
    user()->setTimeID(1);
    NewGameLayer* l = start(Config::getChaptersID(1), 4, kGameTime);
    ASSERT_NE(l, nullptr);
    const int rowsBefore = l->logic->rowCount();
    ItemBubble* old = l->logic->rows[0][3];
    ASSERT_NE(old, nullptr);
    // The bubble's world position is noted before the rows are added, as its position within the
    // board is about to change.
    const Vec2 worldBefore = l->boardNode->convertToWorldSpace(old->getPosition());
    const float boardY = l->boardNode->getPositionY();
    const Vec2 topLine = l->findUi("bubbles/top_line")->getPosition();
    // The effect node may have no children at this point, so the popup checks below depend on one
    // being there.
    engine::Node* popup = l->efNode->getChildren().empty() ? nullptr : l->efNode->getChildren().at(0);
    const float popupY = popup != nullptr ? popup->getPositionY() : 0.0f;

    l->addTimeBubbles(1);
    // Two row heights. The old bubbles move down by this much inside the board while the board
    // node moves up by the same, so the two shifts cancel on screen.
    const float d = 2.0f * l->logic->rowHeight;
    EXPECT_EQ(l->logic->rowCount(), rowsBefore + 2);
    EXPECT_EQ(old->getRow(), 2);
    EXPECT_EQ(l->logic->rows[2][3], old);
    // Adding rows in pairs keeps even rows even and odd rows odd. A single row would flip the
    // half-cell offset and push the old bubbles sideways.
    EXPECT_EQ(old->getPosition(), l->logic->getPosByRowCol(2, 3)) << "parity and cell centre kept";
    EXPECT_FLOAT_EQ(l->boardNode->getPositionY(), boardY + d);
    const Vec2 worldAfter = l->boardNode->convertToWorldSpace(old->getPosition());
    // The two shifts are added in floats, so a small tolerance replaces exact equality.
    EXPECT_NEAR(worldAfter.x, worldBefore.x, 1e-3);
    EXPECT_NEAR(worldAfter.y, worldBefore.y, 1e-3);
    EXPECT_EQ(l->findUi("bubbles/top_line")->getPosition(), topLine) << "tag 777 stays";
    if (popup != nullptr) {
        // The effect node is a child of the board and rises with it, so its popups are lowered by
        // the same distance to stay where they were on screen.
        EXPECT_FLOAT_EQ(popup->getPositionY(), popupY - d);
    }
    for (int r = 0; r < 2; ++r) {
        for (ItemBubble* b : l->logic->rows[r]) {
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->getParent(), l->boardNode);
        }
    }
    EXPECT_EQ(placedCount(), (rowsBefore + 2) * l->logic->columns);
}

// ---- display --------------------------------------------------------------------------------

TEST_F(LevelStartTest, TheScoreDrivesTheStarBarTheStarsAndTheirEffects) {
    // Round thresholds make the percentages easy to follow; the bar is full at the third one,
    // 4000.
    Config::_levelInfoConfig[1].starScore = {1000, 2000, 4000};
    NewGameLayer* l = start(1, 1);
    ASSERT_NE(l, nullptr);
    auto starEffects = [l] {
        int n = 0;
        for (Node* child : l->getChildren()) {
            if (child->getName() == "ef_star") ++n;
        }
        return n;
    };
    auto greyed = [l](int i) {
        return dynamic_cast<engine::Sprite*>(l->findUi("top/star_" + std::to_string(i)))->isGreyed();
    };

    l->addScore(999);
    EXPECT_EQ(text(l, "top/score_num"), "999");
    // 999 of 4000 is 24.975 percent, one point short of the first star at 1000.
    EXPECT_FLOAT_EQ(percent(l, "top/star_bar"), 24.975f);
    EXPECT_EQ(user()->getStar(), 0);
    EXPECT_EQ(starEffects(), 0);
    EXPECT_TRUE(greyed(0));

    // Two thresholds passed at once: both stars, one effect flying to the higher slot.
    l->addScore(1501);
    EXPECT_FLOAT_EQ(percent(l, "top/star_bar"), 62.5f);
    EXPECT_EQ(user()->getStar(), 2);
    EXPECT_EQ(starEffects(), 1);
    EXPECT_TRUE(l->starEffectBusy);
    EXPECT_FALSE(greyed(0));
    EXPECT_FALSE(greyed(1));
    EXPECT_TRUE(greyed(2));
    EXPECT_TRUE(l->findUi("top/star_1/par")->isVisible());

    // A star while the first effect flies starts the second one 1.0 s later.
    l->addScore(5000);
    EXPECT_EQ(user()->getStar(), 3);
    EXPECT_FLOAT_EQ(percent(l, "top/star_bar"), 100.0f);
    EXPECT_EQ(starEffects(), 1);
    // Brackets the delay: no second effect after 38 frames, but one after 42.
    frames(38);
    EXPECT_EQ(starEffects(), 1);
    frames(4);
    EXPECT_EQ(starEffects(), 2);
    frames(200);
    EXPECT_EQ(starEffects(), 0) << "star effects remove themselves when they land";
    // The flag has to fall when the last effect is done, or each later star would be treated as if
    // one were still flying.
    EXPECT_FALSE(l->starEffectBusy);
}

TEST_F(LevelStartTest, TheScoreLabelBumpsOnceWhileItsBumpRuns) {
    NewGameLayer* l = start(1, 1);
    ASSERT_NE(l, nullptr);
    Node* label = l->findUi("top/score_num");
    l->addScore(10);
    engine::Action* bump = label->getActionByTag(99);
    ASSERT_NE(bump, nullptr);
    l->addScore(10);
    l->addScore(10);
    // The same action object is still running: further points neither restart the bump nor stack
    // another on top, which could leave the label at a wrong scale.
    EXPECT_EQ(label->getActionByTag(99), bump);
    EXPECT_EQ(label->getNumberOfRunningActions(), 1u);
    frames(14);
    EXPECT_EQ(label->getActionByTag(99), nullptr);
    // The label's resting scale is 0.7, not 1, and the bump has to return to it.
    EXPECT_FLOAT_EQ(label->getScale(), 0.7f);
    // Skipping the bump skips no points: all three additions are in the score.
    EXPECT_EQ(user()->getCurScore(), 30);
}

TEST_F(LevelStartTest, CoinsGoToTheProfileWithoutASave) {
    NewGameLayer* l = start(1, 1);
    ASSERT_NE(l, nullptr);
    const int coins = user()->getCoin();
    // The saved profile text is kept for comparison. Adding coins changes the profile in memory
    // and the label, but must leave this text as it was.
    const std::string saved = engine::Settings::instance().getString("res0", "");
    l->addCoin(25);
    EXPECT_EQ(user()->getCoin(), coins + 25);
    // The level keeps its own tally beside the purse, so it reads 25 whatever the player already
    // owned.
    EXPECT_EQ(l->levelCoins, 25);
    EXPECT_EQ(text(l, "top/coin_num"), std::to_string(coins + 25));
    EXPECT_EQ(engine::Settings::instance().getString("res0", ""), saved);
    // No collection goal: the counter reads 0/0.
    EXPECT_EQ(text(l, "top/collect_back/collect_num"), "0/0");
}

TEST_F(LevelStartTest, EffectPoolsAdoptThePrebuiltNodesAndOnlyGrow) {
    NewGameLayer* l = start(1, 1);
    ASSERT_NE(l, nullptr);
    ASSERT_FALSE(Config::m_efNodes.empty());
    for (const auto& pool : Config::m_efNodes) {
        SCOPED_TRACE(pool.first);
        const engine::RefVector<Node>& mine = l->efPool.at(pool.first);
        EXPECT_EQ(mine.size(), pool.second.size());
        // Score popups belong to the board's effect node and move with the board; the other
        // prebuilt effects go to the back layer.
        Node* parent = pool.first == "ef_drop_score.csb" ? l->efNode : l->efBackNode;
        for (Node* node : mine) {
            EXPECT_EQ(node->getParent(), parent);
            EXPECT_FALSE(node->isVisible());
        }
    }
    const std::size_t size = l->efPool.at("ef_score1.csb").size();
    std::set<Node*> handed;
    // Two more than the pool holds: the first requests are met from the hidden nodes, the last two
    // make the pool grow.
    for (std::size_t i = 0; i < size + 2; ++i) {
        Node* node = l->getEfNode("ef_score1.csb", l->efBackNode);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(handed.insert(node).second) << "a node in use is handed out again";
        // Showing the node is what marks it as taken. Without this the pool would see it as free
        // and hand it out again.
        node->setVisible(true);
    }
    EXPECT_EQ(l->efPool.at("ef_score1.csb").size(), size + 2);
    Node* back = *handed.begin();
    back->setVisible(false);
    // All the others are visible, so the node just hidden is the one free one and must come back
    // instead of a new one.
    EXPECT_EQ(l->getEfNode("ef_score1.csb", l->efBackNode), back);
}

TEST_F(LevelStartTest, TheRoleAndItsPosesAreSetUp) {
    NewGameLayer* l = start(1, 1);
    ASSERT_NE(l, nullptr);
    Node* role = l->findUi("role");
    for (Node* pose : {l->roleNode, l->roleSwapNode, l->roleHappyNode, l->roleWorryNode}) {
        EXPECT_EQ(pose->getParent(), role);
        EXPECT_FLOAT_EQ(pose->getScale(), 1.5f);
    }
    // Exactly one of the four poses is visible at the start; the swap and its end later exchange
    // which one that is.
    EXPECT_TRUE(l->roleNode->isVisible());
    EXPECT_FALSE(l->roleSwapNode->isVisible());
    EXPECT_FALSE(l->roleHappyNode->isVisible());
    EXPECT_FALSE(l->roleWorryNode->isVisible());
    // The idle pose loops over frames 0 to 120, so it runs on until another pose takes its place.
    EXPECT_EQ(l->roleTimeline->getStartFrame(), 0);
    EXPECT_EQ(l->roleTimeline->getEndFrame(), 120);
    EXPECT_TRUE(l->roleTimeline->isLooping());
    EXPECT_EQ(l->partnerNode->getParent(), l->findUi("role_1"));
    EXPECT_EQ(l->partnerTimeline->getEndFrame(), 140);
    EXPECT_FALSE(l->swapEffect->isVisible());
    EXPECT_FALSE(l->warningEffect->isVisible());
    EXPECT_EQ(l->warningEffect->getPosition(), Vec2(360.0f, 640.0f));
    EXPECT_FALSE(l->powerParticle->isVisible());
    EXPECT_EQ(l->powerParticle->getBlendFunc().src, 0x304u);
    EXPECT_EQ(l->powerParticle->getBlendFunc().dst, 0x301u);
    // The power effect belongs to frame 0, the button of the role power, and not to one of the
    // item buttons.
    EXPECT_EQ(l->powerEffect->getParent(), l->findUi("skill_frame_0"));
    EXPECT_EQ(l->powerEffectTimeline->getEndFrame(), 100);
}

}  // namespace
