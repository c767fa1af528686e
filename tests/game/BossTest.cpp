// The boss: one hit point per contact pass however many of its parts a shot touches,
// bubbles spawned around it from its first hit on, its defeat, and a limb left behind.
#include <algorithm>
#include <string>
#include <vector>

#include "MechanicsFixture.h"
#include "engine/Label.h"
#include "engine/NotificationCenter.h"

using namespace mechtest;
using engine::RefPtr;
using engine::Vec2;

namespace {

// The boss at (1,4) between two limbs, under a full row 0; rows 2-9 empty.
stLevelInfo bossLevel(int hp, int upBalls = 2, int interval = 3) {
    stLevelInfo level = levelRecord({"1111111111", "111lbl1111", "0000000000", "0000000000", "0000000000",
                                     "0000000000", "0000000000", "0000000000", "0000000000", "0000000000"},
                                    9, 0);
    level.boss.hp = hp;
    level.boss.upBalls = upBalls;
    level.boss.upInterval = interval;
    level.boss.pic = "boss_2";
    return level;
}

class BossTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        auto& centre = engine::NotificationCenter::instance();
        centre.addObserver(this, "E_BOSS_BORN", [this](engine::Ref*) { ++born; });
        centre.addObserver(this, "E_BOSS_OVER", [this](engine::Ref*) { ++over; });
    }
    void TearDown() override {
        engine::NotificationCenter::instance().removeAllObservers(this);
        LevelTest::TearDown();
    }

    void begin(const stLevelInfo& record) {
        ASSERT_NE(start(record), nullptr);
        play();
        boss = at(1, 4);
        ASSERT_NE(boss.get(), nullptr);
        ASSERT_EQ(boss->infoRef().idStr, "b");
        leftLimb = at(1, 3);
        rightLimb = at(1, 5);
    }
    // One contact pass of the collision step: the run-once flags are cleared first.
    void touchParts(const std::vector<ItemBubble*>& parts) {
        for (ItemBubble* b : layer->bossBubbles) b->setHasFunc(false);
        for (ItemBubble* part : parts) layer->dealBubbleFunc(part, nullptr);
        frames(1);
    }

    int born = 0;
    int over = 0;
    RefPtr<ItemBubble> boss, leftLimb, rightLimb;
};

}  // namespace

TEST_F(BossTest, HitsSpawnsAndDefeat) {
    begin(bossLevel(3));
    ASSERT_EQ(layer->bossBubbles.size(), 3u);
    EXPECT_EQ(layer->bossBubbles.front(), boss.get());
    EXPECT_EQ(boss->getHP(), 3);
    const std::size_t placed = layer->logic->bubbleList.size();

    // A real shot straight up snaps beside the boss and a limb: one hit point.
    fire(otherColour({idAt(0, 0)}), 0.0f);
    ASSERT_TRUE(land());
    ItemBubble* shot = layer->logic->bubbleList.back();
    std::vector<stRowCol> around;
    layer->logic->findAround(around, shot->getRC());
    int partsTouched = 0;
    for (const stRowCol& n : around) {
        ItemBubble* b = at(n.row, n.col);
        partsTouched += b != nullptr && b->infoRef().func == kFuncBossPart ? 1 : 0;
    }
    ASSERT_GE(partsTouched, 2);
    frames(1);
    EXPECT_EQ(boss->getHP(), 2);

    // The first hit spawns "up_balls" bubbles at once: placed in free cells near the boss,
    // flying in from it over 0.5 s; the launcher may deal their colours.
    EXPECT_EQ(born, 1);
    ASSERT_EQ(layer->logic->bubbleList.size(), placed + 1 + 2);
    std::vector<RefPtr<ItemBubble>> spawned = {layer->logic->bubbleList[placed + 1], layer->logic->bubbleList[placed + 2]};
    const std::vector<std::string> limits = layer->frog->getLimits();
    for (const auto& b : spawned) {
        EXPECT_TRUE(LogicBubble::isBaseBubble(b->infoRef().idStr));
        EXPECT_NE(std::find(limits.begin(), limits.end(), b->infoRef().idStr), limits.end());
        EXPECT_EQ(at(b->getRow(), b->getColumn()), b.get());
        // Still where the boss was (it wobbles from the impact meanwhile).
        EXPECT_LT(b->getPosition().distance(layer->logic->getPosByRowCol(1, 4)),
                  static_cast<float>(Config::getBase("bubble_hit_init_dis")));
    }
    frames(20);
    for (const auto& b : spawned) {
        EXPECT_NEAR(b->getPosition().distance(layer->logic->getPosByRowCol(b->getRC())), 0.0f, 1e-3f);
    }

    // Then one spawn per "up_interval" seconds.
    frames(3 * 40 - 21);
    EXPECT_EQ(born, 1);
    frames(2);
    EXPECT_EQ(born, 2);
    EXPECT_EQ(layer->logic->bubbleList.size(), placed + 1 + 4);

    // Two limbs touched in one pass: still one hit point.
    touchParts({leftLimb.get(), rightLimb.get()});
    EXPECT_EQ(boss->getHP(), 1);
    EXPECT_EQ(over, 0);

    // The last hit point: the boss bursts with its score and the level is won.
    const int score0 = layer->user->getCurScore();
    touchParts({boss.get()});
    EXPECT_EQ(over, 1);
    EXPECT_EQ(boss->getState(), kBubbleClear);
    EXPECT_EQ(at(1, 4), nullptr);
    EXPECT_EQ(layer->user->getWin(), 1);
    EXPECT_TRUE(layer->levelDone);
    auto* counter = dynamic_cast<engine::Label*>(layer->findUi("top/key_target/key_collect"));
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->getString(), "1");
    frames(2);
    const float bonus = static_cast<float>(enhance(1, layer->skill2Level));
    EXPECT_GE(layer->user->getCurScore() - score0,
              static_cast<int>(1000.0f * (bonus / 100.0f) + 1000.0f));

    // The level is over: what is left, the limbs included, falls.
    ASSERT_TRUE(framesUntil([this] { return layer->gameState == kStateOver; }, 10));
    ASSERT_TRUE(framesUntil([this] { return leftLimb->getState() == kBubbleDrop; }, 10));
    EXPECT_EQ(boss->getParent(), nullptr);

    // A limb that runs its function now has no boss left to hurt.
    const int spawns = born;
    touchParts({rightLimb.get()});
    frames(1);
    EXPECT_EQ(over, 1);
    EXPECT_EQ(boss->getHP(), 0);
    EXPECT_EQ(born, spawns);
}

TEST_F(BossTest, ABossWithOneHitPointFallsToItsFirstHitAndNeverSpawns) {
    begin(bossLevel(1));
    const std::size_t placed = layer->logic->bubbleList.size();
    touchParts({leftLimb.get()});
    EXPECT_EQ(over, 1);
    EXPECT_EQ(born, 0);
    EXPECT_EQ(boss->getState(), kBubbleClear);
    EXPECT_EQ(layer->logic->bubbleList.size(), placed - 1);
    frames(200);
    EXPECT_EQ(born, 0);
}

TEST_F(BossTest, SpawnsTakeTheFreeCellsRingByRing) {
    begin(bossLevel(5, 3));
    touchParts({boss.get()});
    ASSERT_EQ(born, 1);
    // Around (1,4) only (2,4) and (2,5) are free; the third comes through the limb (1,3).
    for (const stRowCol& cell : {stRowCol(2, 4), stRowCol(2, 5), stRowCol(2, 3)}) {
        ItemBubble* b = at(cell.row, cell.col);
        ASSERT_NE(b, nullptr) << str(cell);
        EXPECT_TRUE(LogicBubble::isBaseBubble(b->infoRef().idStr));
    }
    EXPECT_EQ(at(2, 6), nullptr);
    // Spawning tests no match and asks for no drop check.
    EXPECT_TRUE(layer->logic->clearList.empty());
}

TEST_F(BossTest, LimbsWithoutABossHurtNothing) {
    // A board with limbs but no boss: their function finds no living boss.
    stLevelInfo record = bossLevel(3);
    record.balls[1] = {"1", "1", "1", "l", "1", "l", "1", "1", "1", "1"};
    ASSERT_NE(start(record), nullptr);
    play();
    ASSERT_EQ(layer->bossBubbles.size(), 2u);
    RefPtr<ItemBubble> limb(at(1, 3));
    touchParts({limb.get()});
    EXPECT_EQ(over, 0);
    EXPECT_EQ(born, 0);
    EXPECT_EQ(limb->getState(), kBubbleFixed);
    EXPECT_EQ(limb->getHP(), 0);
}
