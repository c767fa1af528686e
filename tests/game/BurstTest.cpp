// Groups of three and more burst one after another with their scores, pop-ups and
// effects; what no longer hangs from the top falls through the physics world into the
// jars, which score it once; nodes that left the screen are removed.
#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "MechanicsFixture.h"
#include "engine/Label.h"
#include "engine/Physics.h"
#include "engine/Widget.h"

using namespace mechtest;
using engine::Node;
using engine::Vec2;

namespace {

// Row 0 full of one colour, nine empty rows below it, nine rows in view.
stLevelInfo ceilingRow() {
    return levelRecord({"1111111111", "0000000000", "0000000000", "0000000000", "0000000000", "0000000000",
                        "0000000000", "0000000000", "0000000000", "0000000000"},
                       9);
}

class BurstTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        ASSERT_NE(start(ceilingRow()), nullptr);
        play();
        top = idAt(0, 0);
        group = otherColour({top});
        hanging = otherColour({top, group});
    }

    // The skill bonus on a burst score, as the enhance table gives it.
    int withBurstBonus(int score) const {
        const float a = static_cast<float>(enhance(1, layer->skill2Level));
        return static_cast<int>(static_cast<float>(score) * (a / 100.0f) + static_cast<float>(score));
    }
    int jarBonus() const { return enhance(3, layer->skill4Level); }
    int score() const { return layer->user->getCurScore(); }
    static int task(int type) { return engine::Settings::instance().getInt("Task_" + std::to_string(type), 0); }

    // Texts of the visible pooled pop-ups of a layout.
    std::vector<std::string> popups(const std::string& layout) const {
        std::vector<std::string> texts;
        auto pool = layer->efPool.find(layout);
        if (pool == layer->efPool.end()) return texts;
        for (Node* node : pool->second) {
            if (!node->isVisible()) continue;
            auto* label = dynamic_cast<engine::Label*>(node->getChildByName("back"));
            texts.push_back(label != nullptr ? label->getString() : "?");
        }
        std::sort(texts.begin(), texts.end());
        return texts;
    }
    int visibleIn(const std::string& layout) const { return static_cast<int>(popups(layout).size()); }

    std::string top, group, hanging;
};

}  // namespace

TEST_F(BurstTest, AGroupOfThreeBurstsOneAfterAnother) {
    // The shot (2,4) touches two bubbles of its colour in row 1.
    // Held: each leaves the tree, and so dies, after its burst.
    engine::RefPtr<ItemBubble> a(place(group, 1, 3)), b(place(group, 1, 4)), shot(place(group, 2, 4));
    const int score0 = score();
    const int task2 = task(2), task13 = task(13);

    layer->dealBubbleFunc(shot.get(), nullptr);
    // The group and the shot once more.
    ASSERT_EQ(layer->logic->clearList.size(), 4u);
    EXPECT_EQ(shot->getClearLv(), 0);
    EXPECT_EQ(a->getClearLv(), 1);
    EXPECT_EQ(b->getClearLv(), 1);
    EXPECT_TRUE(layer->dropRecheck);
    EXPECT_TRUE(layer->dropCheckPending);

    // Frame 1: the burst pass takes them off the grid and starts the staggered bursts.
    frames(1);
    EXPECT_TRUE(layer->logic->clearList.empty());
    EXPECT_EQ(task(2), task2 + 3);
    EXPECT_EQ(task(13), task13 + 3);
    for (ItemBubble* x : {a.get(), b.get(), shot.get()}) EXPECT_EQ(x->getState(), kBubbleClear);
    EXPECT_EQ(at(1, 3), nullptr);
    EXPECT_EQ(at(2, 4), nullptr);
    EXPECT_EQ(score(), score0);
    EXPECT_TRUE(layer->dropCheckPending);

    // Frame 2: clear level 0 (the shot) bursts; frame 3: clear level 1, one step of
    // "bubble_clear_sub_time" (50 ms) later.
    frames(1);
    // Computed scores: clear level 0 gives one "bubble_score_base", levels 1-2 two.
    const int first = withBurstBonus(shot->getClearScore());
    const int second = withBurstBonus(a->getClearScore());
    EXPECT_EQ(shot->getClearScore(), Config::getBase("bubble_score_base"));
    EXPECT_EQ(b->getClearScore(), 2 * Config::getBase("bubble_score_base"));
    EXPECT_EQ(score(), score0 + first);
    EXPECT_EQ(popups("ef_score1.csb"), std::vector<std::string>{std::to_string(first)});
    EXPECT_EQ(visibleIn("ef_bubble_clear_" + group + ".csb"), 1);
    frames(1);
    EXPECT_EQ(score(), score0 + first + 2 * second);
    std::vector<std::string> texts = {std::to_string(first), std::to_string(second), std::to_string(second)};
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(popups("ef_score1.csb"), texts);
    EXPECT_EQ(visibleIn("ef_bubble_clear_" + group + ".csb"), 3);
    EXPECT_EQ(soundCount("audio/Kivra2_bubble_clear.mp3"), 3);
    // The drop check ran after max(clear level, 1) steps.
    EXPECT_FALSE(layer->dropCheckPending);

    // Each leaves the tree 0.05 s after its burst; the pop-ups and effects go back to their pools.
    frames(60);
    for (ItemBubble* x : {a.get(), b.get(), shot.get()}) EXPECT_EQ(x->getParent(), nullptr);
    EXPECT_EQ(visibleIn("ef_score1.csb"), 0);
    EXPECT_EQ(visibleIn("ef_bubble_clear_" + group + ".csb"), 0);
}

TEST_F(BurstTest, APairBurstsNothing) {
    place(group, 1, 3);
    ItemBubble* shot = place(group, 2, 4);
    const std::size_t placed = layer->logic->bubbleList.size();
    layer->dealBubbleFunc(shot, nullptr);
    EXPECT_TRUE(layer->logic->clearList.empty());
    EXPECT_EQ(soundCount("audio/Kivra2_bubble_peng.mp3"), 1);
    // The drop check is asked for all the same.
    EXPECT_TRUE(layer->dropRecheck);
    EXPECT_TRUE(layer->dropCheckPending);
    frames(10);
    EXPECT_EQ(layer->logic->bubbleList.size(), placed);
    EXPECT_EQ(shot->getState(), kBubbleFixed);
}

TEST_F(BurstTest, ScoresWithTheSkillBonusInFloatingPoint) {
    ItemBubble* b = place(group, 1, 3);
    auto record = Config::_enhanceInfo[1].find(layer->skill2Level);
    ASSERT_NE(record, Config::_enhanceInfo[1].end());
    record->second.activeValue = 10;
    const int score0 = score();
    layer->runBubbleClear(b, 25);
    frames(2);
    EXPECT_EQ(score(), score0 + 27);

    // A burst of score 0 adds nothing and shows no pop-up.
    ItemBubble* c = place(group, 1, 5);
    layer->runBubbleClear(c, 0);
    frames(2);
    EXPECT_EQ(score(), score0 + 27);
    EXPECT_EQ(popups("ef_score1.csb"), std::vector<std::string>{"27"});
}

// The enhance table and the stored profile can hold any int: the burst score with its
// skill bonus, the jar score with its bonus, the level's score and its coins stop at the
// top of the range instead of wrapping to a negative score.
TEST_F(BurstTest, ExtremeBonusesAndTotalsSaturate) {
    for (auto position : {1, 3}) {
        auto record = Config::_enhanceInfo[position].find(position == 1 ? layer->skill2Level : layer->skill4Level);
        ASSERT_NE(record, Config::_enhanceInfo[position].end());
        record->second.activeValue = INT_MAX;
    }
    layer->user->setCurScore(0);
    layer->runBubbleClear(place(group, 1, 3), 1000000);
    frames(2);
    EXPECT_EQ(score(), INT_MAX);
    layer->addScore(INT_MAX);
    EXPECT_EQ(score(), INT_MAX);

    layer->user->setCurScore(0);
    engine::RefPtr<ItemBubble> b(place(hanging, 1, 4));
    layer->logic->removeBubble(b.get());
    layer->addDropBubblePhysics(b.get(), Vec2(0.0f, -10.0f));
    Node* jar = layer->findUi("bottom/jar3");
    ASSERT_NE(jar, nullptr);
    engine::PhysicsContact contact(b->getPhysicsBody()->getShapes().front(), jar->getPhysicsBody()->getShapes().front());
    EXPECT_TRUE(layer->onContact(contact));
    EXPECT_EQ(score(), INT_MAX);

    layer->user->setCoin(INT_MAX - 1);
    layer->addCoin(5);
    layer->addCoin(INT_MAX);
    EXPECT_EQ(layer->user->getCoin(), INT_MAX);
    EXPECT_EQ(layer->levelCoins, INT_MAX);
}

TEST_F(BurstTest, CutLooseBubblesFallIntoTheJarsAndScore) {
    // A group of six in row 1 holds six bubbles below it; nothing else holds them.
    for (int c = 2; c <= 6; ++c) place(group, 1, c);
    engine::RefVector<ItemBubble> below;  // held: a caught bubble dies
    for (int c = 3; c <= 6; ++c) below.pushBack(place(hanging, 2, c));
    below.pushBack(place(hanging, 3, 4));
    below.pushBack(place(hanging, 3, 5));
    ItemBubble* shot = place(group, 2, 2);
    const int score0 = score();
    const float power0 = layer->power;
    Config::_drop_num = 0;

    layer->dealBubbleFunc(shot, nullptr);
    ASSERT_EQ(layer->logic->clearList.size(), 7u);
    int bursts = 0;
    for (std::size_t i = 0; i + 1 < layer->logic->clearList.size(); ++i) {
        bursts += withBurstBonus(layer->logic->clearList[i]->getClearScore());
    }
    ASSERT_TRUE(framesUntil([this] { return !layer->logic->fallList.empty(); }, 20));
    // Cut loose in one frame: each falls as a body of its own, off the grid.
    EXPECT_EQ(layer->logic->fallList.size(), below.size());
    for (ItemBubble* x : below) {
        EXPECT_EQ(x->getState(), kBubbleDrop);
        EXPECT_FALSE(layer->logic->bubbleList.contains(x));
        engine::PhysicsBody* body = x->getPhysicsBody();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->getTag(), 1);
        EXPECT_TRUE(body->isDynamic());
        EXPECT_EQ(body->getCategoryBitmask(), 0x5);
        EXPECT_EQ(body->getCollisionBitmask(), 0xA);
        EXPECT_EQ(body->getContactTestBitmask(), 0x1);
        EXPECT_LE(std::fabs(body->getVelocity().x), static_cast<float>(Config::getBase("bubble_drop_x")));
        EXPECT_EQ(x->getParent(), layer->boardNode);
    }
    // More than five at once during play: the role dances.
    EXPECT_TRUE(layer->dancing);
    EXPECT_EQ(soundCount("audio/Kivra2_good_dance.mp3"), 1);

    // Every one lands in a jar and is caught once.
    ASSERT_TRUE(framesUntil([this] { return layer->logic->fallList.empty(); }, 600)) << "still falling";
    int caught = 0;
    int jarScore = 0;
    float jarPower = 0.0f;
    for (int j = 0; j < 5; ++j) {
        const int n = layer->jarCounts[j];
        caught += n;
        jarScore += n * (Config::getBase("box_score_" + std::to_string(j)) + jarBonus());
        jarPower += static_cast<float>(n * Config::getBase("box_power_" + std::to_string(j)));
    }
    EXPECT_EQ(caught, static_cast<int>(below.size()));
    EXPECT_EQ(Config::_drop_num, caught);
    for (ItemBubble* x : below) EXPECT_EQ(x->getParent(), nullptr);
    EXPECT_EQ(score(), score0 + bursts + jarScore);
    const float expectedPower = std::min(power0 + jarPower, static_cast<float>(layer->powerMax));
    EXPECT_FLOAT_EQ(layer->power, expectedPower);
    auto* bar = dynamic_cast<engine::LoadingBar*>(layer->findUi("skill_bar"));
    ASSERT_NE(bar, nullptr);
    if (layer->powerMax > 0 && layer->power < static_cast<float>(layer->powerMax)) {
        EXPECT_FLOAT_EQ(bar->getPercent(), layer->power / static_cast<float>(layer->powerMax) * 100.0f);
    }
    EXPECT_EQ(soundCount("audio/Kivra2_drop.mp3"), caught);
}

TEST_F(BurstTest, AColourWhoseLastBubblesFallIsNoLongerDealt) {
    // Two bubbles of a colour hang from a group; nothing else on the board has that colour.
    for (int c = 3; c <= 4; ++c) place(group, 1, c);
    engine::RefVector<ItemBubble> below;
    below.pushBack(place(hanging, 2, 3));
    below.pushBack(place(hanging, 2, 4));
    ItemBubble* shot = place(group, 1, 2);
    layer->frog->setLimits({top, group, hanging});
    layer->frog->replaceBubble(hanging, 1);

    layer->dealBubbleFunc(shot, nullptr);
    ASSERT_TRUE(framesUntil([this] { return !layer->logic->fallList.empty(); }, 20));
    for (ItemBubble* x : below) ASSERT_EQ(x->getState(), kBubbleDrop);

    // The fallen colour is retired and its queued bubble re-dealt; the board's colour stays.
    const std::vector<std::string> limits = layer->frog->getLimits();
    EXPECT_EQ(std::find(limits.begin(), limits.end(), hanging), limits.end());
    EXPECT_NE(std::find(limits.begin(), limits.end(), top), limits.end());
    EXPECT_NE(layer->frog->getBubbleQueue()[1], hanging);
    EXPECT_NE(layer->frog->getReadyBubble()->infoRef().idStr, hanging);
}

TEST_F(BurstTest, AJarCatchesABubbleOnce) {
    engine::RefPtr<ItemBubble> b(place(hanging, 1, 4));
    layer->logic->removeBubble(b.get());
    layer->addDropBubblePhysics(b.get(), Vec2(0.0f, -10.0f));
    Node* jar = layer->findUi("bottom/jar3");
    ASSERT_NE(jar, nullptr);
    ASSERT_NE(jar->getPhysicsBody(), nullptr);
    engine::PhysicsContact contact(b->getPhysicsBody()->getShapes().front(), jar->getPhysicsBody()->getShapes().front());
    const int score0 = score();
    Config::_drop_num = 0;

    EXPECT_TRUE(layer->onContact(contact));
    EXPECT_EQ(b->getParent(), nullptr);
    const int index = jar->getTag();
    EXPECT_EQ(layer->jarCounts[index], 1);
    EXPECT_EQ(Config::_drop_num, 1);
    EXPECT_EQ(score(), score0 + Config::getBase("box_score_" + std::to_string(index)) + jarBonus());

    // A second contact of the same bubble (the other order of shapes) is ignored.
    contact = engine::PhysicsContact(contact.getShapeB(), contact.getShapeA());
    EXPECT_TRUE(layer->onContact(contact));
    EXPECT_EQ(layer->jarCounts[index], 1);
    EXPECT_EQ(Config::_drop_num, 1);
    EXPECT_EQ(score(), score0 + Config::getBase("box_score_" + std::to_string(index)) + jarBonus());
}

TEST_F(BurstTest, ACutLooseBubbleThatRunsItsFunctionBurstsInPlace) {
    // A collection bubble (record "drop" 1) hanging from a group.
    place(group, 1, 3);
    place(group, 1, 4);
    engine::RefPtr<ItemBubble> bird(place("6", 2, 4));
    ASSERT_EQ(bird->infoRef().drop, 1);
    ItemBubble* shot = place(group, 2, 3);
    layer->dealBubbleFunc(shot, nullptr);
    ASSERT_TRUE(framesUntil([&] { return bird->getState() == kBubbleClear; }, 20));
    EXPECT_EQ(bird->getPhysicsBody(), nullptr);
    EXPECT_FALSE(layer->logic->fallList.contains(bird.get()));
}

TEST_F(BurstTest, OffScreenChildrenOfTheBoardAreRemoved) {
    struct Case {
        const char* name;
        Vec2 world;
        int tag;
        bool kept;
    };
    const float width = runner().getWinSize().width;
    const Case cases[] = {
        {"inside", Vec2(360.0f, 600.0f), -1, true},    {"above the screen", Vec2(360.0f, 5000.0f), -1, true},
        {"left of 0", Vec2(-1.0f, 600.0f), -1, false}, {"right of the width", Vec2(width + 1.0f, 600.0f), -1, false},
        {"below 0", Vec2(360.0f, -1.0f), -1, false},   {"tagged 777", Vec2(360.0f, -100.0f), 777, true},
        {"tagged 778", Vec2(-100.0f, 600.0f), 778, true}};
    std::vector<engine::RefPtr<Node>> nodes;
    for (const Case& c : cases) {
        Node* node = Node::create();
        node->setTag(c.tag);
        node->setPosition(layer->boardNode->convertToNodeSpace(c.world));
        layer->boardNode->addChild(node);
        nodes.emplace_back(node);
    }
    // The jar pop-ups' parent, pushed below the screen by the rows a timed match inserts.
    layer->efNode->setPosition(layer->boardNode->convertToNodeSpace(Vec2(360.0f, -3000.0f)));
    layer->checkInRect();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i]->getParent() != nullptr, cases[i].kept) << cases[i].name;
    }
    EXPECT_EQ(layer->efNode->getParent(), layer->boardNode);
}
