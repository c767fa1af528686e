// The bubble node: kinds and their looks, states, matching, burst scores, the boss,
// the dye, cycling and collection bubbles.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "PiecesFixture.h"
#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "engine/Widget.h"
#include "game/ItemBubble.h"

using piecestest::PiecesTest;

namespace {

// Builds a layout with a named root and one child, "back", of the given size. The text in extra
// goes in after the root object and before the closing brace, so it has to start with a comma, as
// the timeline passed for "bubble_t" does. Left empty, it adds nothing.
std::string sized(const std::string& name, int w, int h, const std::string& extra = "") {
    return R"({"root":{"type":"Node","name":")" + name + R"(","children":[{"type":"Node","name":"back","size":[)" +
           std::to_string(w) + "," + std::to_string(h) + R"(]}]})" + extra + "}";
}

// Fixture that gives every kind used here a record and a layout before the test body runs. The
// numbers in those layouts differ on purpose, so a test can tell from a name, size or angle which
// layout a bubble took.
class BubbleTest : public PiecesTest {
protected:
    void SetUp() override {
        PiecesTest::SetUp();
        addRecord(piecestest::record("b", 1, "bubble_boss", 1000));
        writeFile("res/bubble_boss.json", R"({"root":{"type":"Node","name":"boss_root","children":[
            {"type":"Node","name":"back","size":[120,120],"children":[
              {"type":"LoadingBar","name":"hp_bar","size":[100,10]},
              {"type":"Sprite","name":"boss"},
              {"type":"BMText","name":"time_num","text":"9"}]}]},
          "timeline":{"duration":330,"tracks":[]}})");
        // The rotation keys run from 0 to 60 degrees over 60 timeline frames, so the angle of
        // "back" reads directly as the timeline's current frame.
        addRecord(piecestest::record("t", 1, "bubble_t"));
        writeFile("res/bubble_t.json",
                  sized("t_root", 60, 60,
                        R"(,"timeline":{"duration":60,"animations":{"ani":[0,60]},"tracks":[{"node":"back","property":"rotation","keys":[{"frame":0,"value":0},{"frame":60,"value":60}]}]})"));
        addRecord(piecestest::record("v", 1, "bubble_v", 0));
        writeFile("res/bubble_v.json", piecestest::bubbleLayout("v_root"));
        // "item" starts hidden in this layout; otherwise the shoot test could not tell that the
        // state change turned it on.
        addRecord(piecestest::record("i", 1, "bubble_i"));
        writeFile("res/bubble_i.json", R"({"root":{"type":"Node","name":"i_root","children":[
            {"type":"Node","name":"back","size":[60,60]},{"type":"Node","name":"item","visible":false}]}})");
        // The plain layout is 64 x 64 while the three bird layouts below have a "back" of 10 x 10.
        // A collection bubble that took its size from the bird would be caught by the size checks.
        addRecord(piecestest::record("6", 1, "bubble_bird", 200));
        writeFile("res/bubble_bird.json", sized("bird_plain", 64, 64));
        for (int v = 1; v <= 3; ++v) {
            writeFile("res/bubble_bird_" + std::to_string(v) + ".json",
                      R"({"root":{"type":"Node","name":"bird_)" + std::to_string(v) +
                          R"(","children":[{"type":"Node","name":"back","size":[10,10]},{"type":"Particle","name":"par"}]},"timeline":{"duration":500,"tracks":[]}})");
        }
        // The starting look and the cycled look for collection id 0 live in different folders and
        // have different root names, "h_first" and "h_0", which shows which of the two was loaded.
        // The cycled sizes are 60 + n, so the size tells the id too.
        addRecord(piecestest::record("h", 15, "bubble_h"));
        writeFile("res/bubble_h_0.json", sized("h_first", 60, 60));
        for (int n : {0, 1, 2, 4}) {  // no layout for collection id 3
            writeFile("gres/ui/bubble_h_" + std::to_string(n) + ".json",
                      sized("h_" + std::to_string(n), 60 + n, 60 + n));
        }
    }

    // Posts of the boss notifications whose object is the bubble.
    void watch(ItemBubble* b) {
        for (const char* name : {"E_BOSS_BORN", "E_BOSS_OVER"}) {
            const std::string n = name;
            // The callback captures n by value because n ends with the loop pass, while the
            // observer stays registered. Passing b as the object keeps posts from other bubbles
            // out of the list.
            engine::NotificationCenter::instance().addObserver(
                static_cast<void*>(this), n, [this, n](engine::Ref*) { posts.push_back(n); }, b);
        }
    }
    int count(const std::string& name) const {
        int c = 0;
        for (const std::string& p : posts) c += p == name ? 1 : 0;
        return c;
    }
    // Looks up a direct child of "back". There is no null check on the way, so the bubble must
    // already have a look that contains "back".
    static engine::Node* back(ItemBubble* b, const char* name) {
        return b->getUiNode()->getChildByName("back")->getChildByName(name);
    }
    // Makes a boss ready to be hit. The kind is set first so that its look exists when the boss
    // values arrive, and the observers are added last, so posts holds nothing from the set-up.
    // Being in the scene lets frames() drive its countdown and timeline.
    ItemBubble* boss(int hp, int interval) {
        ItemBubble* b = ItemBubble::create();
        b->setInfo("b", true);
        scene->addChild(b);
        stBossInfo info;
        info.hp = hp;
        info.upBalls = 3;
        info.upInterval = interval;
        info.pic = "boss_a";
        b->setBossInfo(info);
        watch(b);
        return b;
    }

    std::vector<std::string> posts;
};

// ---- matching and scores ------------------------------------------------------

TEST_F(BubbleTest, MatchingClasses) {
    struct Case {
        int a, b;
        bool same;
    };
    // Type 0 matches 0 and 5 in either order, and 4 and 11 match their own type. Type 1 does not
    // match even another type 1, so equal types alone are not enough.
    const Case cases[] = {{0, 0, true},  {0, 5, true},   {5, 0, true},   {1, 0, false}, {0, 1, false},
                          {1, 1, false}, {3, 4, false},  {4, 4, true},   {11, 11, true}, {1, 11, false}};
    for (const Case& c : cases) {
        // Both records are rewritten on each pass before setInfo, because that call is what gives
        // the bubbles their types. The pass then checks the overload taking a type and the one
        // taking a bubble, the latter from both sides.
        addRecord(piecestest::record("A", c.a, "bubble_1"));
        addRecord(piecestest::record("B", c.b, "bubble_2"));
        ItemBubble* a = ItemBubble::create();
        ItemBubble* b = ItemBubble::create();
        a->setInfo("A", true);
        b->setInfo("B", true);
        EXPECT_EQ(a->isSame(c.b), c.same) << c.a << "," << c.b;
        EXPECT_EQ(a->isSame(b), c.same) << c.a << "," << c.b;
        EXPECT_EQ(b->isSame(a), c.same) << c.b << "," << c.a;
    }
    ItemBubble* a = ItemBubble::create();
    a->setInfo("1", true);
    // The cast picks the overload taking a bubble. A null bubble counts as no match instead of
    // being dereferenced.
    EXPECT_FALSE(a->isSame(static_cast<const ItemBubble*>(nullptr)));
}

TEST_F(BubbleTest, BurstScoreGrowsWithTheClearLevel) {
    struct Case {
        int recordScore, clearLv, per, base;
        int score;
    };
    // The computed score is base x multiplier x group. Groups begin at levels 0, 1, 3, 6, 10 and
    // 15, the triangular numbers, so each is one level longer than the one before. Level 2 is in
    // the second group: with multiplier 3 and base 7 it gives 2 x 3 x 7 = 42.
    const Case cases[] = {
        {0, 5, 1, 10, 0},     // only -1 is computed
        {50, 9, 3, 10, 50},   // a fixed score ignores level and multiplier
        {-1, 0, 1, 10, 10},   {-1, 1, 1, 10, 20}, {-1, 2, 1, 10, 20},  {-1, 3, 1, 10, 30},
        {-1, 5, 1, 10, 30},   {-1, 6, 1, 10, 40}, {-1, 9, 1, 10, 40},  {-1, 10, 1, 10, 50},
        {-1, 14, 1, 10, 50},  {-1, 15, 1, 10, 60}, {-1, 2, 3, 10, 60}, {-1, 2, 3, 7, 42},
        {-1, 0, 0, 10, 0},    // multiplier 0
        {-1, -1, 1, 10, 0},   // below any group: nothing, and no root of a negative number
        {-1, -7, 1, 10, 0},
    };
    for (const Case& c : cases) {
        // The base is a config value shared by all bubbles, so it is set again for each case
        // before the score is asked for.
        Config::_baseConfig["bubble_score_base"] = c.base;
        addRecord(piecestest::record("S", 11, "bubble_1", c.recordScore));
        ItemBubble* b = ItemBubble::create();
        b->setInfo("S", true);
        b->setClearLv(c.clearLv);
        b->setClearLvPer(c.per);
        EXPECT_EQ(b->getClearScore(), c.score) << "score " << c.recordScore << " lv " << c.clearLv << " per " << c.per;
    }
}

// ---- kinds and states ---------------------------------------------------------

TEST_F(BubbleTest, CreationAndTheResetState) {
    ItemBubble* b = ItemBubble::create();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    EXPECT_EQ(b->getState(), kBubbleNone);
    EXPECT_EQ(b->getClearLvPer(), 1);
    EXPECT_EQ(b->getUiNode(), nullptr);

    // "h" is chosen because its kind starts the cycling timer, which gives the reset something to
    // stop. The setters below then move each value away from its default, so that a value the
    // reset missed would show.
    b->setInfo("h", true);
    b->setRow(4);
    b->setColumn(7);
    b->setClearLv(3);
    b->setHitLv(2);
    b->setClearType(1);
    b->setClearLvPer(3);
    b->setHasFunc(true);
    b->setBornTime(2.5f);
    b->setDyeID("3");
    b->setState(kBubbleFixed);
    // A change to another state keeps the row and column; the move to kBubbleNone below is what
    // wipes them.
    EXPECT_EQ(b->getRC(), stRowCol(4, 7));
    b->setState(kBubbleNone);
    EXPECT_EQ(b->getState(), kBubbleNone);
    EXPECT_EQ(b->getRC(), stRowCol(0, 0));
    EXPECT_EQ(b->getClearLv(), 0);
    EXPECT_EQ(b->getHitLv(), 0);
    EXPECT_EQ(b->getClearType(), 0);
    // The multiplier returns to 1 and not to 0, since a multiplier of 0 would turn a computed
    // burst score into 0.
    EXPECT_EQ(b->getClearLvPer(), 1);
    EXPECT_FALSE(b->getHasFunc());
    EXPECT_EQ(b->getBornTime(), 0.0f);
    EXPECT_EQ(b->getDyeID(), "");
    EXPECT_FALSE(b->isScheduled(ItemBubble::kCycleKey)) << "the reset stops the cycling";
}

TEST_F(BubbleTest, KindGivesLookRecordAndSize) {
    ItemBubble* b = ItemBubble::create();
    b->setInfo("3", true);
    EXPECT_EQ(b->getInfo().idStr, "3");
    EXPECT_EQ(b->getInfo().type, 13);
    ASSERT_NE(b->getUiNode(), nullptr);
    EXPECT_EQ(b->getUiNode()->getName(), "bubble_3");
    EXPECT_EQ(b->getUiNode()->getParent(), b);
    EXPECT_EQ(b->getContentSize(), engine::Size(60, 60));
    // One child means the look was added once. The same count after the second setInfo shows that
    // the new look replaced the old one and was not stacked on it.
    EXPECT_EQ(b->getChildrenCount(), 1u);

    // An id missing from the table takes the record and look of "n".
    b->setInfo("zz", true);
    EXPECT_EQ(b->getInfo().idStr, "n");
    EXPECT_EQ(b->getUiNode()->getName(), "bubble_n");
    EXPECT_EQ(b->getChildrenCount(), 1u) << "the old look is gone";
    EXPECT_TRUE(log.contains("zz"));

    // Also for a special kind: "h" without a record does not cycle.
    Config::_bubbleConfig.erase("h");
    b->setInfo("h", true);
    EXPECT_EQ(b->getInfo().idStr, "n");
    EXPECT_EQ(b->getUiNode()->getName(), "bubble_n");
    EXPECT_FALSE(b->isScheduled(ItemBubble::kCycleKey));
}

TEST_F(BubbleTest, ActionsStopOnlyWhenAsked) {
    ItemBubble* b = ItemBubble::create();
    scene->addChild(b);
    // No frames run in this test, so the one-second move cannot end by itself. A drop in the count
    // can come only from the second argument of setInfo.
    b->runAction(engine::MoveBy::create(1.0f, engine::Vec2(10, 0)));
    b->setInfo("1", false);
    EXPECT_EQ(b->getNumberOfRunningActions(), 1u);
    b->setInfo("2", true);
    EXPECT_EQ(b->getNumberOfRunningActions(), 0u);
}

TEST_F(BubbleTest, FireBubbleShowsItsFlameWhenShot) {
    ItemBubble* b = ItemBubble::create();
    b->setInfo("i", true);
    engine::Node* item = b->getUiNode()->getChildByName("item");
    ASSERT_NE(item, nullptr);
    // The ready state is checked first to show that the flame waits for the shot and does not
    // appear on just any state change.
    b->setState(kBubbleReady);
    EXPECT_FALSE(item->isVisible());
    b->setState(kBubbleShoot);
    EXPECT_TRUE(item->isVisible());
}

TEST_F(BubbleTest, AnimatedKindsLoopTheirAnimation) {
    ItemBubble* b = ItemBubble::create();
    scene->addChild(b);
    b->setInfo("t", true);
    engine::Node* backNode = b->getUiNode()->getChildByName("back");
    frames(20);  // 30 timeline frames
    // A test frame is 0.025 s, or 1.5 timeline frames, hence 1.5 degrees here. The tolerance of
    // 1.6 allows the animation to be one test frame early or late.
    EXPECT_NEAR(backNode->getRotation(), 30.0f, 1.6f);
    frames(30);  // 75 frames: past the end, looped
    EXPECT_NEAR(backNode->getRotation(), 15.0f, 1.6f);
}

TEST_F(BubbleTest, DyeBubbleTakesARandomBaseColour) {
    std::set<std::string> dyes;
    // With five equally likely colours, 60 draws miss at least one of them about 8 times in a
    // million, so the final count of 5 is a stable check.
    for (int i = 0; i < 60; ++i) {
        ItemBubble* b = ItemBubble::create();
        b->setInfo("v", true);
        const std::string dye = b->getDyeID();
        EXPECT_TRUE(LogicBubble::isBaseBubble(dye)) << dye;
        // The dye is kept in two places, the dye id and the variant of the info, and the sprite
        // frame is named after it. The three have to agree, or the bubble would show one colour
        // and act as another.
        EXPECT_EQ(b->getInfo().variantStr, dye);
        auto* item = dynamic_cast<engine::Sprite*>(back(b, "item"));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getFrameName(), "ball_v" + dye + ".png");
        dyes.insert(dye);
    }
    EXPECT_EQ(dyes.size(), 5u);
}

TEST_F(BubbleTest, CollectionBubblesGetARandomBird) {
    ItemBubble* b = ItemBubble::create();
    scene->addChild(b);
    b->setInfo("6", true);
    // setInfo gives this kind a size but no look. The bird is added by changeItemSpriteFrameName,
    // so code that runs between the two calls must cope with a null UI node.
    EXPECT_EQ(b->getChildrenCount(), 0u) << "its artwork comes later";
    EXPECT_EQ(b->getUiNode(), nullptr);
    EXPECT_EQ(b->getContentSize(), engine::Size(64, 64));

    std::set<std::string> variants;
    // Forty draws from three variants leave one out with a chance of roughly 3 in 10 million.
    // Calling it again and again also shows that the former bird is removed, as the child count
    // stays at 1.
    for (int i = 0; i < 40; ++i) {
        b->changeItemSpriteFrameName();
        const std::string v = b->getInfo().variantStr;
        variants.insert(v);
        ASSERT_NE(b->getUiNode(), nullptr);
        EXPECT_EQ(b->getUiNode()->getName(), "bird_" + v);
        EXPECT_FALSE(b->getUiNode()->getChildByName("par")->isVisible());
        EXPECT_EQ(b->getChildrenCount(), 1u);
        EXPECT_EQ(b->getContentSize(), engine::Size(64, 64));
    }
    EXPECT_EQ(variants, (std::set<std::string>{"1", "2", "3"}));
    // The bird loops frames 0-210.
    EXPECT_EQ(b->getUiNode()->getNumberOfRunningActions(), 1u);
}

TEST_F(BubbleTest, CyclingBubbleStepsThroughItsCollectionIds) {
    // The value is in milliseconds: 500 is 20 test frames of 0.025 s. The loop below therefore
    // steps 19 frames, expects no change, and then takes the one that completes the period.
    Config::_baseConfig["bubble_change_time"] = 500;
    ItemBubble* b = ItemBubble::create();
    scene->addChild(b);
    b->setInfo("h", true);
    EXPECT_EQ(b->getUiNode()->getName(), "h_first");
    EXPECT_EQ(b->getCollectID(), 0);
    const int type = b->getInfo().type;

    std::vector<int> ids;
    std::vector<std::string> looks;
    for (int step = 0; step < 6; ++step) {
        frames(19);
        EXPECT_EQ(b->getCollectID(), ids.empty() ? 0 : ids.back()) << "not before 0.5 s";
        frames(1);
        ids.push_back(b->getCollectID());
        // The "-" stands for a step without a look, which happens at collection id 3, where the
        // load fails and the UI node is null.
        looks.push_back(b->getUiNode() ? b->getUiNode()->getName() : "-");
        if (b->getCollectID() == 3) {
            EXPECT_EQ(b->getChildrenCount(), 0u);
            // The size still comes from id 2, 60 + 2 = 62, because there is no new "back" to
            // measure. The id moves on all the same, so one absent layout does not halt the cycle.
            EXPECT_EQ(b->getContentSize(), engine::Size(62, 62)) << "a missing look keeps the size";
        } else {
            EXPECT_EQ(b->getContentSize(), engine::Size(60.0f + b->getCollectID(), 60.0f + b->getCollectID()));
        }
        EXPECT_EQ(b->getInfo().type, type) << "the class never changes";
    }
    // The ids run from 0 to 4 and wrap, so the fifth step gives 0 and the sixth gives 1.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 0, 1}));
    EXPECT_EQ(looks, (std::vector<std::string>{"h_1", "h_2", "-", "h_4", "h_0", "h_1"}));
    EXPECT_TRUE(log.contains("bubble_h_3"));

    // A new kind stops the cycling.
    b->setInfo("1", true);
    // Forty frames are 1 s, two full periods. The last step left the id at 1, so a timer that was
    // still running would have brought it to 3.
    frames(40);
    EXPECT_EQ(b->getCollectID(), 1);
    EXPECT_EQ(b->getUiNode()->getName(), "bubble_1");
}

TEST_F(BubbleTest, IgnoreListKeepsItsBubblesAlive) {
    ItemBubble* flyer = ItemBubble::create();
    // The list belongs to flyer, so flyer has to outlive the drain below. No such reference is
    // taken for other, which leaves the list as the one thing that can keep it alive.
    engine::RefPtr<ItemBubble> keep(flyer);
    ItemBubble* other = ItemBubble::create();
    flyer->addIgnoreHit(other);
    flyer->addIgnoreHit(flyer);  // never itself
    flyer->addIgnoreHit(nullptr);
    // The drain gives up the references that create() left to the pool. The count of 1 checked
    // below is then the list's own.
    engine::AutoreleasePool::drain();
    ASSERT_EQ(flyer->getIgnoreHits().size(), 1u);
    EXPECT_EQ(flyer->getIgnoreHits()[0], other);
    EXPECT_EQ(other->getReferenceCount(), 1u);
    // Replacing the list drops the last reference to other, so the pointer must not be used after
    // this line.
    flyer->setIgnoreHits(engine::RefVector<ItemBubble>());
    EXPECT_TRUE(flyer->getIgnoreHits().empty());
}

// ---- boss ---------------------------------------------------------------------

TEST_F(BubbleTest, BossSetUp) {
    ItemBubble* b = boss(5, 3);
    EXPECT_EQ(b->getHP(), 5);
    EXPECT_EQ(b->getBossInfo().upBalls, 3);
    // The countdown value is filled with the interval at set-up, yet the timer is not running: it
    // starts with the first hit. Until then the number stays hidden and the idle segment, frames 0
    // to 120, loops.
    EXPECT_EQ(b->getBornTime(), 3.0f);
    auto* bar = dynamic_cast<engine::LoadingBar*>(back(b, "hp_bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getPercent(), 100.0f);
    EXPECT_EQ(bar->getDirection(), engine::LoadingBar::Direction::Left);
    EXPECT_EQ(dynamic_cast<engine::Sprite*>(back(b, "boss"))->getFrameName(), "boss_a.png");
    EXPECT_FALSE(back(b, "time_num")->isVisible());
    engine::Timeline* tl = b->getBossTimeline();
    ASSERT_NE(tl, nullptr);
    EXPECT_TRUE(tl->isPlaying());
    EXPECT_TRUE(tl->isLooping());
    EXPECT_EQ(tl->getStartFrame(), 0);
    EXPECT_EQ(tl->getEndFrame(), 120);
    EXPECT_FALSE(b->isScheduled(ItemBubble::kBossCountdownKey));
}

TEST_F(BubbleTest, BossHitsBornAtOnceThenOver) {
    ItemBubble* b = boss(5, 3);
    auto* bar = dynamic_cast<engine::LoadingBar*>(back(b, "hp_bar"));
    auto* timeNum = dynamic_cast<engine::Label*>(back(b, "time_num"));
    engine::Timeline* tl = b->getBossTimeline();

    // The first hit does four things at once: it posts a birth, starts the countdown, shows the
    // number and plays the hurt segment. One of five hit points is gone, so the bar stands at 4 /
    // 5 = 80 percent.
    b->addHP(-1);
    EXPECT_EQ(posts, (std::vector<std::string>{"E_BOSS_BORN"}));
    EXPECT_TRUE(b->isScheduled(ItemBubble::kBossCountdownKey));
    EXPECT_TRUE(timeNum->isVisible());
    EXPECT_EQ(timeNum->getString(), "3");
    EXPECT_FLOAT_EQ(bar->getPercent(), 80.0f);
    EXPECT_EQ(tl->getStartFrame(), 200);
    EXPECT_EQ(tl->getEndFrame(), 235);
    EXPECT_FALSE(tl->isLooping());
    // 25 test frames are 37.5 timeline frames, just past the 35 of the hurt segment, so the boss
    // has gone back to its idle loop.
    frames(25);  // the hurt segment lasts 35 frames at 60 per second
    EXPECT_EQ(tl->getStartFrame(), 0);
    EXPECT_EQ(tl->getEndFrame(), 120);
    EXPECT_TRUE(tl->isLooping());
    EXPECT_EQ(timeNum->getString(), "2");  // 3 - 0.625 s

    // These hits bring the hit points from 4 down to 1. They post nothing, since further births
    // come from the countdown and the end needs 0.
    for (int i = 0; i < 3; ++i) b->addHP(-1);
    EXPECT_EQ(count("E_BOSS_BORN"), 1) << "only the first hit";
    EXPECT_EQ(count("E_BOSS_OVER"), 0);
    b->addHP(-1);
    EXPECT_EQ(b->getHP(), 0);
    EXPECT_EQ(count("E_BOSS_OVER"), 1);
    EXPECT_FALSE(b->isScheduled(ItemBubble::kBossCountdownKey));
    EXPECT_FLOAT_EQ(bar->getPercent(), 0.0f);
    b->addHP(-1);
    EXPECT_EQ(count("E_BOSS_OVER"), 1) << "a defeated boss ends once";
}

TEST_F(BubbleTest, BossWithOneHitPointIsOverAtTheFirstHit) {
    ItemBubble* b = boss(1, 3);
    // This hit is both the first and the last, and the end wins: no birth is posted and no
    // countdown starts. The 200 frames below are 5 s, well past the 3 s interval.
    b->addHP(-1);
    EXPECT_EQ(posts, (std::vector<std::string>{"E_BOSS_OVER"}));
    frames(200);
    EXPECT_EQ(count("E_BOSS_BORN"), 0);
}

TEST_F(BubbleTest, BossWithoutHitPointsShowsAnEmptyBar) {
    // With a maximum of 0 the bar's share would be a division by zero; it has to read 0 percent.
    // The first hit ends the boss and the second is ignored.
    ItemBubble* b = boss(0, 3);
    auto* bar = dynamic_cast<engine::LoadingBar*>(back(b, "hp_bar"));
    b->addHP(-1);
    b->addHP(-1);
    EXPECT_EQ(posts, (std::vector<std::string>{"E_BOSS_OVER"}));
    EXPECT_EQ(bar->getPercent(), 0.0f);
}

TEST_F(BubbleTest, BossActsEveryIntervalAfterTheFirstHit) {
    ItemBubble* b = boss(9, 3);
    engine::Timeline* tl = b->getBossTimeline();
    b->addHP(-1);
    ASSERT_EQ(count("E_BOSS_BORN"), 1);

    // 78 frames are 1.95 s of the 3 s. The action segment has 60 timeline frames, 270 to 330, so
    // it lasts 1 s and is started when 1 s or less remains.
    frames(78);  // 1.05 s left
    EXPECT_FALSE(b->isBossAttacking());
    frames(4);   // 0.95 s left: the action animation starts
    EXPECT_TRUE(b->isBossAttacking());
    EXPECT_EQ(tl->getStartFrame(), 270);
    EXPECT_EQ(tl->getEndFrame(), 330);
    // It does not restart while it plays.
    int last = tl->getCurrentFrame();
    for (int i = 0; i < 30; ++i) {
        frames(1);
        // The last-second condition holds on each of these frames, so without the attacking flag
        // the segment could start over each time and the current frame would fall back to 270.
        EXPECT_GE(tl->getCurrentFrame(), last);
        last = tl->getCurrentFrame();
        EXPECT_EQ(tl->getStartFrame(), 270);
    }
    frames(6);  // 118 frames after the hit
    EXPECT_EQ(count("E_BOSS_BORN"), 1);
    frames(6);  // 124: 3 s have passed
    EXPECT_EQ(count("E_BOSS_BORN"), 2);
    // The countdown refills when it runs out: 4 frames past the 3 s mark it has used 0.1 s of the
    // new interval and stands near 2.9.
    EXPECT_GT(b->getBornTime(), 2.8f);
    EXPECT_FALSE(b->isBossAttacking());
    EXPECT_EQ(tl->getStartFrame(), 0) << "back to idle";
    frames(120);
    EXPECT_EQ(count("E_BOSS_BORN"), 3);
}

TEST_F(BubbleTest, HurtCutsTheActionShortAndItPlaysAgain) {
    ItemBubble* b = boss(9, 3);
    engine::Timeline* tl = b->getBossTimeline();
    b->addHP(-1);
    // 85 frames are 2.125 s, which leaves 0.875 s and puts the boss inside its action.
    frames(85);
    ASSERT_TRUE(b->isBossAttacking());
    b->addHP(-1);  // hurt while acting
    EXPECT_FALSE(b->isBossAttacking());
    EXPECT_EQ(tl->getStartFrame(), 200);
    frames(1);  // still within the last second: the action plays again
    EXPECT_TRUE(b->isBossAttacking());
    EXPECT_EQ(tl->getStartFrame(), 270);
}

TEST_F(BubbleTest, NewKindStopsTheBossCountdown) {
    ItemBubble* b = boss(5, 3);
    b->addHP(-1);
    ASSERT_TRUE(b->isScheduled(ItemBubble::kBossCountdownKey));
    // The countdown belongs to the boss kind, so changing the kind has to unschedule it. Otherwise
    // the plain bubble would go on posting births during the 5 s that follow.
    b->setInfo("1", true);
    EXPECT_FALSE(b->isScheduled(ItemBubble::kBossCountdownKey));
    frames(200);
    EXPECT_EQ(count("E_BOSS_BORN"), 1);
}

}  // namespace
