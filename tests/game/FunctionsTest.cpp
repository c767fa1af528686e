// The bubble function codes: what each one does to the board, the score, the goals and
// the drop-check flags, and the area clear several codes share.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MechanicsFixture.h"
#include "engine/Label.h"
#include "engine/Particle.h"

using namespace mechtest;
using engine::Node;
using engine::RefPtr;
using engine::Vec2;

namespace {

// Rows 0-1 full of one colour, so that bubbles placed in row 2 hang from the top.
stLevelInfo twoRows() {
    return levelRecord({"1111111111", "1111111111", "0000000000", "0000000000", "0000000000", "0000000000",
                        "0000000000", "0000000000", "0000000000", "0000000000"},
                       9);
}

// Rows 0-4 full, for the area clears.
stLevelInfo fiveRows() {
    return levelRecord({"1111111111", "1111111111", "1111111111", "1111111111", "1111111111", "0000000000",
                        "0000000000", "0000000000", "0000000000", "0000000000"},
                       9);
}

class FunctionsTest : public LevelTest {
public:
    void begin(const stLevelInfo& record) {
        ASSERT_NE(start(record), nullptr);
        play();
        top = idAt(0, 0);
        colour = otherColour({top});
        layer->dropRecheck = false;
        layer->dropCheckPending = false;
    }
    // A kind of the bubble table with the given function (the look of "n").
    static std::string kind(int func, int hit = 2, int drop = 0, int type = 1) {
        stBubbleInfo info = Config::getBubble("n");
        info.idStr = "f" + std::to_string(func) + "_" + std::to_string(hit) + std::to_string(drop);
        info.func = func;
        info.hit = hit;
        info.drop = drop;
        info.type = type;
        info.score = -1;
        Config::_bubbleConfig[info.idStr] = info;
        return info.idStr;
    }
    bool flags() const { return layer->dropRecheck && layer->dropCheckPending; }
    int score() const { return layer->user->getCurScore(); }
    int withBurstBonus(int s) const {
        const float a = static_cast<float>(enhance(1, layer->skill2Level));
        return static_cast<int>(static_cast<float>(s) * (a / 100.0f) + static_cast<float>(s));
    }
    std::vector<std::string> clearIds() const {
        std::vector<std::string> ids;
        for (ItemBubble* b : layer->logic->clearList) ids.push_back(str(b->getRC()));
        return ids;
    }

    std::string top, colour;
    int coins0 = 0;
    Vec2 selfOnEffects;
};

}  // namespace

TEST_F(FunctionsTest, SimpleCodes) {
    struct Case {
        const char* name;
        int func;
        bool withOther;
        bool flagsAfter;
        std::function<void(FunctionsTest&, ItemBubble* self, ItemBubble* other)> check;
    };
    const std::vector<Case> cases = {
        {"1 bursts", 1, false, true,
         [](FunctionsTest&, ItemBubble* self, ItemBubble*) { EXPECT_EQ(self->getState(), kBubbleClear); }},
        {"18 bursts", 18, false, true,
         [](FunctionsTest&, ItemBubble* self, ItemBubble*) { EXPECT_EQ(self->getState(), kBubbleClear); }},
        {"10 does nothing", 10, true, false,
         [](FunctionsTest&, ItemBubble* self, ItemBubble* other) {
             EXPECT_EQ(self->getState(), kBubbleFixed);
             EXPECT_EQ(other->getState(), kBubbleFixed);
         }},
        {"an unknown code does nothing", 42, true, false,
         [](FunctionsTest&, ItemBubble* self, ItemBubble*) { EXPECT_EQ(self->getState(), kBubbleFixed); }},
        {"13 bursts the other bubble", 13, true, true,
         [](FunctionsTest&, ItemBubble* self, ItemBubble* other) {
             EXPECT_EQ(self->getState(), kBubbleFixed);
             EXPECT_EQ(other->getState(), kBubbleClear);
         }},
        {"13 without another bubble does nothing", 13, false, false,
         [](FunctionsTest&, ItemBubble* self, ItemBubble*) { EXPECT_EQ(self->getState(), kBubbleFixed); }},
        {"2 pays coins", 2, false, true,
         [](FunctionsTest& t, ItemBubble* self, ItemBubble*) {
             EXPECT_EQ(self->getState(), kBubbleClear);
             EXPECT_EQ(t.layer->user->getCoin(), t.coins0 + Config::getBase("bubble_coin"));
             Node* coin = t.layer->getChildByName("ef_coin");
             ASSERT_NE(coin, nullptr);
             const float r = t.layer->logic->radius;
             EXPECT_EQ(coin->getPosition(), t.selfOnEffects - Vec2(r, r));
         }},
        {"3 takes the key and finishes the level", 3, false, true,
         [](FunctionsTest& t, ItemBubble* self, ItemBubble*) {
             EXPECT_EQ(self->getState(), kBubbleClear);
             EXPECT_EQ(t.layer->user->getWin(), 1);
             EXPECT_TRUE(t.layer->levelDone);
             EXPECT_TRUE(t.layer->goalKeyReady);
             auto* label = dynamic_cast<engine::Label*>(t.layer->findUi("top/key_target/key_collect"));
             ASSERT_NE(label, nullptr);
             EXPECT_EQ(label->getString(), "1");
             Node* key = t.layer->getChildByName("ef_bubble_key");
             ASSERT_NE(key, nullptr);
             EXPECT_EQ(key->getLocalZOrder(), 5);
             EXPECT_EQ(key->getPosition(), Vec2(360.0f, 640.0f));
         }},
        {"16 raises the line", 16, false, false,
         [](FunctionsTest& t, ItemBubble* self, ItemBubble*) {
             EXPECT_EQ(self->getState(), kBubbleClear);
             Node* line = t.layer->findUi("clear_line");
             Node* over = t.layer->findUi("over_line");
             ASSERT_NE(line, nullptr);
             EXPECT_TRUE(line->isVisible());
             EXPECT_TRUE(t.layer->findUi("clear_back")->isVisible());
             t.frames(40);
             EXPECT_NEAR(line->getPositionY(), over->getPositionY() + 7.0f * t.layer->logic->rowHeight, 1e-3f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner().reset();
        begin(twoRows());
        RefPtr<ItemBubble> self(place(kind(c.func), 2, 4));
        RefPtr<ItemBubble> other(c.withOther ? place(colour, 2, 5) : nullptr);
        coins0 = layer->user->getCoin();
        selfOnEffects = Config::convertPosTo(self.get(), layer->efBackNode);
        layer->dealBubbleFunc(self.get(), other.get());
        EXPECT_EQ(flags(), c.flagsAfter);
        EXPECT_TRUE(self->getHasFunc());
        c.check(*this, self.get(), other.get());

        // Once per contact pass: a second call does nothing more.
        const int score1 = score();
        const std::size_t clearing = layer->logic->clearList.size();
        layer->dealBubbleFunc(self.get(), other.get());
        EXPECT_EQ(score(), score1);
        EXPECT_EQ(layer->logic->clearList.size(), clearing);
    }
}

TEST_F(FunctionsTest, MatchCodesTestTheGroup) {
    begin(twoRows());
    // Code 11 behaves as 0: the group of three around the bubble bursts.
    const int type = Config::getBubble(colour).type;
    RefPtr<ItemBubble> a(place(colour, 2, 3)), b(place(colour, 2, 4)), self(place(kind(11, 0, 0, type), 2, 5));
    layer->dealBubbleFunc(self.get(), nullptr);
    EXPECT_TRUE(flags());
    EXPECT_EQ(layer->logic->clearList.size(), 4u);
    frames(5);
    for (ItemBubble* x : {a.get(), b.get(), self.get()}) EXPECT_EQ(x->getState(), kBubbleClear);
}

TEST_F(FunctionsTest, TheTouchRuleRunsOnlyForPlacedBubblesThatAskForIt) {
    begin(twoRows());
    RefPtr<ItemBubble> shot(place(colour, 3, 4));
    RefPtr<ItemBubble> inert(place(kind(1, 0), 2, 4));
    RefPtr<ItemBubble> touched(place(kind(1, 2), 2, 5));
    layer->dealBubbleHit(inert.get(), shot.get());
    EXPECT_EQ(inert->getState(), kBubbleFixed);
    layer->dealBubbleHit(touched.get(), shot.get());
    EXPECT_EQ(touched->getState(), kBubbleClear);
    // A bubble no longer fixed (already bursting) is left alone.
    RefPtr<ItemBubble> bursting(place(kind(2, 2), 2, 6));
    bursting->setState(kBubbleClear);
    const int coins = layer->user->getCoin();
    layer->dealBubbleHit(bursting.get(), shot.get());
    EXPECT_EQ(layer->user->getCoin(), coins);
    layer->dealBubbleHit(nullptr, shot.get());
}

TEST_F(FunctionsTest, BlackHoleSwallowsTheRingAroundIt) {
    begin(twoRows());
    // (2,4) has the neighbours (1,3) (2,3) (3,3) (3,4) (2,5) (1,4).
    RefPtr<ItemBubble> hole(place("d", 2, 4));
    RefPtr<ItemBubble> plain(place(colour, 2, 5));
    RefPtr<ItemBubble> bird(place("6", 2, 3));  // "drop" 1: runs its function, then is swallowed
    RefPtr<ItemBubble> guard(at(1, 4));
    RefPtr<ItemBubble> upper(at(1, 3));
    // A bubble whose "hit" is 3 stays and runs its function instead.
    layer->logic->removeBubble(guard.get());
    guard->removeFromParent();
    guard = place(kind(1, 3), 1, 4);
    const int score0 = score();
    const float boardY = layer->boardNode->getPositionY();

    layer->dealBubbleFunc(hole.get(), nullptr);
    EXPECT_TRUE(flags());
    EXPECT_EQ(at(2, 4), nullptr);
    EXPECT_EQ(at(2, 5), nullptr);
    EXPECT_EQ(at(2, 3), nullptr);
    EXPECT_EQ(at(1, 3), nullptr);
    EXPECT_EQ(at(1, 4), nullptr) << "the hit-3 bubble ran its function (a burst)";
    EXPECT_EQ(guard->getState(), kBubbleClear);
    EXPECT_EQ(bird->getState(), kBubbleClear);
    EXPECT_EQ(plain->getState(), kBubbleFixed);
    int particles = 0;
    for (Node* child : hole->getChildren()) {
        if (auto* p = dynamic_cast<engine::ParticleSystem*>(child)) {
            ++particles;
            EXPECT_EQ(p->getBlendFunc(), (engine::BlendFunc{0x304, 0x303}));
        }
    }
    EXPECT_EQ(particles, 3);

    frames(16);  // 0.4 s: swallowed, the hole gone, the board one row lower
    EXPECT_EQ(plain->getParent(), nullptr);
    EXPECT_EQ(upper->getParent(), nullptr);
    EXPECT_EQ(hole->getParent(), nullptr);
    EXPECT_NEAR(layer->boardNode->getPositionY(), boardY - layer->logic->rowHeight, 1e-3f);
    // Only the bubbles that ran their function scored.
    EXPECT_EQ(score(), score0 + withBurstBonus(bird->getClearScore()) + withBurstBonus(guard->getClearScore()));
}

TEST_F(FunctionsTest, DyeColoursTheRestOfItsRowButTheGoalBubbles) {
    begin(twoRows());
    RefPtr<ItemBubble> dye(place("v", 2, 5));
    const std::string dyeColour = dye->getDyeID();
    ASSERT_TRUE(LogicBubble::isBaseBubble(dyeColour));
    const std::string start = otherColour({dyeColour, top});
    std::vector<RefPtr<ItemBubble>> plain = {place(start, 2, 0), place(start, 2, 1), place(start, 2, 4),
                                             place(start, 2, 6), place(start, 2, 9)};
    RefPtr<ItemBubble> key(place("k", 2, 2)), bird(place("6", 2, 3)), limb(place("l", 2, 7));
    RefPtr<ItemBubble> bursting(place(start, 2, 8));
    layer->logic->clearList.pushBack(bursting.get());

    layer->dealBubbleFunc(dye.get(), nullptr);
    EXPECT_FALSE(flags());
    frames(12);
    for (const auto& b : plain) {
        EXPECT_EQ(b->infoRef().idStr, dyeColour) << str(b->getRC());
        EXPECT_NE(b->getChildByName("ef_bubble_ranse"), nullptr);
    }
    EXPECT_EQ(dye->infoRef().idStr, dyeColour);
    EXPECT_EQ(key->infoRef().idStr, "k");
    EXPECT_EQ(bird->infoRef().idStr, "6");
    EXPECT_EQ(limb->infoRef().idStr, "l");
    EXPECT_EQ(bursting->infoRef().idStr, start);
    // No match test: the dyed row stays.
    EXPECT_EQ(plain.front()->getState(), kBubbleFixed);
}

TEST_F(FunctionsTest, LightningBurstsItsRowAlongItsLength) {
    begin(twoRows());
    RefPtr<ItemBubble> bolt(place("t", 2, 5));
    std::map<int, RefPtr<ItemBubble>> row;
    for (int c : {0, 1, 3, 4, 6, 8, 9}) row[c] = place(colour, 2, c);
    RefPtr<ItemBubble> stays(place(kind(10, 3), 2, 7));  // "hit" 3: not burst
    RefPtr<ItemBubble> bird(place("6", 2, 2));           // "drop" 1: its function runs as well

    layer->dealBubbleFunc(bolt.get(), nullptr);
    EXPECT_TRUE(flags());
    EXPECT_EQ(soundCount("audio/Kivra2_lighting.mp3"), 1);
    EXPECT_FALSE(layer->logic->clearList.contains(stays.get()));
    EXPECT_EQ(bird->getState(), kBubbleClear);
    // Right of the bolt first, then left, each side rising from 1; the bolt itself at 0.
    EXPECT_EQ(row[6]->getClearLv(), 1);
    EXPECT_EQ(stays->getClearLv(), 2);
    EXPECT_EQ(row[8]->getClearLv(), 3);
    EXPECT_EQ(row[9]->getClearLv(), 4);
    EXPECT_EQ(row[4]->getClearLv(), 1);
    EXPECT_EQ(row[3]->getClearLv(), 2);
    EXPECT_EQ(row[0]->getClearLv(), 5);
    EXPECT_EQ(bolt->getClearLv(), 0);

    frames(20);
    for (auto& entry : row) EXPECT_EQ(entry.second->getState(), kBubbleClear);
    EXPECT_EQ(stays->getState(), kBubbleFixed);
    EXPECT_EQ(at(2, 7), stays.get());
}

TEST_F(FunctionsTest, SpreadFillsTheEmptyNeighboursWithTheOtherColour) {
    begin(twoRows());
    // (2,5): (1,4) and (1,5) are full, (2,4) (3,4) (3,5) (2,6) empty.
    RefPtr<ItemBubble> spread(place("s", 2, 5));
    RefPtr<ItemBubble> shot(place(colour, 3, 6));  // occupies nothing around (2,5)
    layer->logic->removeBubble(shot.get());
    const std::size_t placed = layer->logic->bubbleList.size();

    layer->dealBubbleFunc(spread.get(), shot.get());
    EXPECT_FALSE(flags());
    EXPECT_EQ(spread->infoRef().idStr, colour);
    EXPECT_NE(layer->efBackNode->getChildByName("ef_bubble_clear_s_" + colour), nullptr);
    // The new bubbles enter the grid at the next step and fly in over 0.2 s.
    EXPECT_EQ(at(2, 4), nullptr);
    frames(1);
    const std::vector<stRowCol> filled = {{2, 4}, {3, 4}, {3, 5}, {2, 6}};
    for (const stRowCol& cell : filled) {
        ItemBubble* b = at(cell.row, cell.col);
        ASSERT_NE(b, nullptr) << str(cell);
        EXPECT_EQ(b->infoRef().idStr, colour);
    }
    EXPECT_EQ(layer->logic->bubbleList.size(), placed + filled.size());
    frames(10);
    for (const stRowCol& cell : filled) {
        EXPECT_NEAR(at(cell.row, cell.col)->getPositionX(), layer->logic->getPosByRowCol(cell).x, 1e-3f);
        EXPECT_NEAR(at(cell.row, cell.col)->getPositionY(), layer->logic->getPosByRowCol(cell).y, 1e-3f);
        EXPECT_EQ(at(cell.row, cell.col)->getState(), kBubbleFixed) << "no match test";
    }

    // With an item as the other bubble the colour is random, and the launcher may deal it.
    RefPtr<ItemBubble> second(place("s", 2, 8));
    RefPtr<ItemBubble> item(place("q", 3, 0));
    layer->dealBubbleFunc(second.get(), item.get());
    const std::string chosen = second->infoRef().idStr;
    EXPECT_TRUE(LogicBubble::isBaseBubble(chosen));
    const std::vector<std::string> limits = layer->frog->getLimits();
    EXPECT_NE(std::find(limits.begin(), limits.end(), chosen), limits.end());
}

TEST_F(FunctionsTest, AreaClearsBurstRingByRingAndSpareRowsAboveTheView) {
    struct Case {
        int func;
        int range;  // -1: the stored power-bomb level
        int clearType;
        int per;
    };
    const Case cases[] = {{12, -1, 0, 3},
                          {14, Config::getBase("func_bomb_around"), 1, 1},
                          {17, Config::getBase("func_bomb_around1"), 1, 1},
                          {19, 5, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.func));
        runner().reset();
        begin(fiveRows());
        const int range = c.range < 0 ? layer->skill5Level : c.range;
        RefPtr<ItemBubble> bomb(place(kind(c.func), 5, 4));
        RefPtr<ItemBubble> other(at(4, 4));
        RefPtr<ItemBubble> spared(at(0, 4));
        RefPtr<ItemBubble> asks(at(3, 4));
        // A bubble whose "hit" is 3 in the area runs its function instead of being listed.
        layer->logic->removeBubble(asks.get());
        asks->removeFromParent();
        asks = place(kind(1, 3), 3, 4);
        // Rows above the visible top row are spared.
        layer->topRow = 1;

        layer->dealBubbleFunc(bomb.get(), other.get());
        EXPECT_TRUE(flags());
        EXPECT_EQ(bomb->getState(), kBubbleClear);
        EXPECT_EQ(bomb->getClearLvPer(), c.per);
        EXPECT_FALSE(layer->logic->clearList.contains(asks.get()));
        EXPECT_EQ(asks->getState(), kBubbleClear);
        ASSERT_TRUE(layer->logic->clearList.contains(other.get()));
        EXPECT_EQ(other->getClearLv(), 0);
        std::set<ItemBubble*> listed;
        for (ItemBubble* b : layer->logic->clearList) {
            listed.insert(b);
            EXPECT_GE(b->getRow(), 1) << str(b->getRC());
            EXPECT_EQ(b->getClearLv(), b->getHitLv());
            EXPECT_LE(b->getClearLv(), range);
            EXPECT_EQ(b->getClearType(), c.clearType);
            // The touched bubble takes the multiplier only when a ring reaches back to it.
            if (b != other.get() || range >= 2) {
                EXPECT_EQ(b->getClearLvPer(), c.per) << str(b->getRC());
            }
        }
        EXPECT_FALSE(listed.count(spared.get()));
        // Ring 1 is every neighbour of the touched bubble.
        std::vector<stRowCol> around;
        layer->logic->findAround(around, other->getRC());
        for (const stRowCol& n : around) {
            ItemBubble* b = at(n.row, n.col);
            if (b == nullptr || b == asks.get() || n.row < 1) continue;
            EXPECT_TRUE(listed.count(b)) << str(n);
            EXPECT_EQ(b->getClearLv(), 1) << str(n);
        }

        // The bursts follow the rings outward, and the multiplier counts in the score.
        RefPtr<ItemBubble> ring1(at(4, 3));
        EXPECT_EQ(ring1->getClearScore(),
                  static_cast<int>(2.0f * static_cast<float>(Config::getBase("bubble_score_base") * c.per)));
        int ringOne = 0;
        for (ItemBubble* b : listed) ringOne += b->getClearLv() == 1 ? withBurstBonus(b->getClearScore()) : 0;
        frames(2);  // the burst pass, then ring 0 (with the bomb and the hit-3 bubble)
        const int afterRingZero = score();
        frames(1);
        EXPECT_EQ(score() - afterRingZero, ringOne);
    }
}

TEST_F(FunctionsTest, AnAreaClearWithoutAnotherBubbleTakesTheRingAroundItsOwnCell) {
    begin(fiveRows());
    RefPtr<ItemBubble> bomb(place(kind(19), 5, 4));
    layer->dealBubbleFunc(bomb.get(), nullptr);
    std::vector<stRowCol> around;
    layer->logic->findAround(around, stRowCol(5, 4));
    std::size_t neighbours = 0;
    for (const stRowCol& n : around) neighbours += at(n.row, n.col) != nullptr ? 1 : 0;
    // (5,4)'s own cell is empty now; its occupied neighbours form ring 1, nothing beyond.
    EXPECT_EQ(layer->logic->clearList.size(), neighbours);
    for (ItemBubble* b : layer->logic->clearList) EXPECT_EQ(b->getClearLv(), 1);
}

TEST_F(FunctionsTest, ClearAllBurstsFromTheBottomRowUpWhileTheBoardHoldsStill) {
    begin(twoRows());
    RefPtr<ItemBubble> a(place(colour, 2, 3)), b(place(colour, 2, 6));
    RefPtr<ItemBubble> all(place("a", 2, 8));
    frames(1);  // the flight step finds the new lowest bubble
    ASSERT_NE(layer->bottomBubble, nullptr);
    ASSERT_EQ(layer->bottomBubble->getRow(), 2);
    layer->descentSpeed = 3.0f;
    const float fast = layer->fastSpeed;
    const int from = std::max(layer->topRow, 0);

    layer->dealBubbleFunc(all.get(), nullptr);
    EXPECT_FALSE(flags());
    EXPECT_EQ(all->getState(), kBubbleClear);
    // Bottom row first, left to right, then each row above up to the top row.
    std::vector<std::string> expected;
    for (int row = 2; row >= from; --row) {
        for (int c = 0; c < layer->logic->columns; ++c) {
            if (at(row, c) != nullptr) expected.push_back(str(stRowCol(row, c)));
        }
    }
    EXPECT_EQ(clearIds(), expected);
    for (std::size_t k = 0; k < layer->logic->clearList.size(); ++k) {
        EXPECT_EQ(layer->logic->clearList[k]->getClearLv(), static_cast<int>(k));
    }
    EXPECT_EQ(layer->descentSpeed, 0.0f);
    EXPECT_EQ(layer->fastSpeed, 0.0f);

    // Restored after one "bubble_limit_clear_sub_time" per listed bubble.
    const double t = static_cast<double>(expected.size()) * Config::getBase("bubble_limit_clear_sub_time") / 1000.0;
    frames(static_cast<int>(t / kFrame) - 1);
    EXPECT_EQ(layer->fastSpeed, 0.0f);
    frames(3);
    EXPECT_EQ(layer->descentSpeed, 3.0f);
    EXPECT_EQ(layer->fastSpeed, fast);
}

TEST_F(FunctionsTest, CollectionCountsTowardTheGoal) {
    stLevelInfo record = twoRows();
    stCollectInfo goal;
    goal.bubble = Config::getBubble("6");
    goal.count = 2;
    record.collection.push_back(goal);
    begin(record);
    RefPtr<ItemBubble> first(place("6", 2, 3)), second(place("6", 2, 4)), stranger(place("7", 2, 5));

    layer->dealBubbleFunc(first.get(), nullptr);
    EXPECT_TRUE(flags());
    EXPECT_EQ(first->getState(), kBubbleClear);
    EXPECT_EQ(layer->collectedCounts["6"], 1);
    EXPECT_FALSE(layer->levelDone);
    Node* bird = layer->efBackNode->getChildByName("bubble_bird_" + first->infoRef().variantStr);
    ASSERT_NE(bird, nullptr);
    EXPECT_TRUE(bird->getChildByName("par")->isVisible());

    // Not a goal: it bursts without counting.
    const std::size_t effects = layer->efBackNode->getChildrenCount();
    layer->dealBubbleFunc(stranger.get(), nullptr);
    EXPECT_EQ(stranger->getState(), kBubbleClear);
    EXPECT_EQ(layer->collectedCounts.count("7"), 0u);
    EXPECT_EQ(layer->efBackNode->getChildrenCount(), effects);

    layer->dealBubbleFunc(second.get(), nullptr);
    EXPECT_EQ(layer->collectedCounts["6"], 2);
    EXPECT_TRUE(layer->levelDone);
}
