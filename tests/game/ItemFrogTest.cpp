// The launcher: its queue and colours, the deal, swap and cooldowns, and the aiming
// guide with its stops and wall reflections.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PiecesFixture.h"
#include "config/Config.h"
#include "engine/Audio.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "game/ItemFrog.h"
#include "model/User.h"

using piecestest::PiecesTest;

namespace {

// "back" is 60 x 60, centred on the launcher's origin: guide space is the launcher's
// space moved by (30, 30). "ready" (the launch point) sits on the launcher's origin.
const char* const kFrogLayout = R"({"root":{"type":"Node","name":"frog","children":[
    {"type":"Node","name":"back","size":[60,60],"anchor":[0.5,0.5],"children":[
      {"type":"Node","name":"launch","position":[30,30]},
      {"type":"Node","name":"ready","position":[30,30]},
      {"type":"Node","name":"wait","position":[-50,10]}]}]}})";

// Fixture with one launcher at (360, 100) in a 720 x 1280 box. The layout file is written before
// create(), which reads it, and the box is set after the position, because the walls are measured
// from where the launcher stands.
class FrogTest : public PiecesTest {
protected:
    void SetUp() override {
        PiecesTest::SetUp();
        writeFile("res/item_frog.json", kFrogLayout);
        addRecord(piecestest::record("t", 1, "bubble_n"));
        frog = ItemFrog::create(0);
        ASSERT_NE(frog, nullptr);
        frog->setPosition(engine::Vec2(360, 100));
        scene->addChild(frog);
        frog->setBox(engine::Vec2(720, 1280));
    }

    std::vector<std::string> queue() const { return frog->getBubbleQueue(); }
    // Read from the bubble node and not from the queue, so comparing this with queue() shows that
    // the picture and the stored ids agree.
    std::string curId() const { return frog->getCurBubble()->getInfo().idStr; }
    std::string nextId() const { return frog->getReadyBubble()->getInfo().idStr; }

    ItemFrog* frog = nullptr;
};

TEST_F(FrogTest, CreationNeedsTheLayoutAndItsBack) {
    EXPECT_EQ(frog->getType(), 0);
    EXPECT_EQ(frog->getFzNum(), 40);
    EXPECT_EQ(frog->getFzDots().size(), 40u);
    for (engine::Sprite* dot : frog->getFzDots()) {
        EXPECT_EQ(dot->getParent(), frog);
        EXPECT_EQ(dot->getFrameName(), "line1.png");
    }
    EXPECT_TRUE(frog->getShoot());
    EXPECT_FALSE(frog->getShowFZ());
    EXPECT_FLOAT_EQ(frog->getTimeCD(), 0.2f);
    EXPECT_EQ(frog->getFzPhase(), 0.0f);
    EXPECT_EQ(frog->getCurBubbleBack(), frog->getFrogBack()->getChildByName("ready"));
    ItemFrog* other = ItemFrog::create(7);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getType(), 7);

    // The layout is overwritten to reach both failures: a valid layout without "back", and text
    // that does not parse. Each gives a null launcher, so callers have to check the result.
    writeFile("res/item_frog.json", R"({"root":{"type":"Node","name":"frog"}})");
    EXPECT_EQ(ItemFrog::create(0), nullptr);
    writeFile("res/item_frog.json", "not json");
    EXPECT_EQ(ItemFrog::create(0), nullptr);
}

TEST_F(FrogTest, RotationTurnsTheLaunchArm) {
    frog->setFrogRotate(-35.0f);
    // The angle is stored on the launcher and applied to the "launch" child, so the rest of "back"
    // does not turn with it.
    EXPECT_EQ(frog->getFrogRotate(), -35.0f);
    EXPECT_EQ(frog->getFrogBack()->getChildByName("launch")->getRotation(), -35.0f);
}

TEST_F(FrogTest, FillingPadsTheQueueToTwo) {
    frog->initBubble({"2", "4", "5"});
    EXPECT_EQ(queue(), (std::vector<std::string>{"2", "4", "5"}));
    EXPECT_EQ(curId(), "2");
    EXPECT_EQ(nextId(), "4");
    // The current bubble hangs under "ready" and the next one under "wait". Their positions are
    // relative to those two nodes, which is what the deal and swap offsets further down rely on.
    EXPECT_EQ(frog->getCurBubble()->getParent(), frog->getCurBubbleBack());
    EXPECT_EQ(frog->getReadyBubble()->getParent(), frog->getFrogBack()->getChildByName("wait"));
    EXPECT_EQ(frog->getCurBubble()->getState(), kBubbleReady);
    EXPECT_EQ(frog->getReadyBubble()->getState(), kBubbleReady);
    EXPECT_TRUE(frog->getReadyBubble()->isVisible());
    EXPECT_TRUE(frog->isUpdateScheduled());

    // Padding deals from the allowed colours.
    frog->addLimitID("3");
    frog->initBubble({});
    EXPECT_EQ(queue(), (std::vector<std::string>{"3", "3"}));
    frog->initBubble({"1"});
    EXPECT_EQ(queue(), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(frog->getCurBubbleBack()->getChildrenCount(), 1u) << "a refill replaces the old bubbles";
}

TEST_F(FrogTest, DealSlidesTheBubblesInAndLocksTheShot) {
    frog->initBubble({"1", "2"});
    // A null board is accepted here because the unweighted deal with no allowed colours does not
    // look at the board. The front entry leaves, "2" moves up, and a random colour joins at the
    // back.
    frog->nextBubble(nullptr, engine::RefVector<ItemBubble>(), 1100.0f, false);
    ASSERT_EQ(queue().size(), 2u);
    EXPECT_EQ(queue()[0], "2");
    EXPECT_EQ(curId(), "2");
    EXPECT_EQ(nextId(), queue()[1]);
    EXPECT_FALSE(frog->getShoot());
    // wait - ready + half the bubble's size
    EXPECT_EQ(frog->getCurBubble()->getPosition(), engine::Vec2(-50.0f, 10.0f));
    // The new bubble is already in its place but has scale 0, so it grows where it stands while
    // the other one slides.
    EXPECT_EQ(frog->getReadyBubble()->getPosition(), engine::Vec2(0.0f, 0.0f));
    EXPECT_EQ(frog->getReadyBubble()->getScale(), 0.0f);
    EXPECT_NE(frog->getCurBubble()->getActionByTag(ItemFrog::kMoveTag), nullptr);
    EXPECT_NE(frog->getReadyBubble()->getActionByTag(ItemFrog::kMoveTag), nullptr);

    frames(7);  // 0.175 s: a second shot would be refused
    EXPECT_FALSE(frog->getShoot());
    // Nine frames are 0.225 s, past the default cooldown of 0.2 s, and by then the slide has ended
    // at the origin as well.
    frames(2);
    EXPECT_TRUE(frog->getShoot());
    EXPECT_EQ(frog->getCurBubble()->getPosition(), engine::Vec2(0.0f, 0.0f));
    EXPECT_EQ(frog->getCurBubble()->getScale(), 1.0f);
    frames(2);  // 0.1 s wait, then 0.15 s growth
    EXPECT_EQ(frog->getReadyBubble()->getScale(), 1.0f);

    // The lock follows the cooldown set here and not the length of the slide: 19 frames are 0.475
    // s and still locked, 21 are 0.525 s and free.
    frog->setTimeCD(0.5f);
    frog->nextBubble(nullptr, engine::RefVector<ItemBubble>(), 1100.0f, false);
    frames(19);
    EXPECT_FALSE(frog->getShoot());
    frames(2);
    EXPECT_TRUE(frog->getShoot());
}

TEST_F(FrogTest, ALaterLockReplacesTheRunningOne) {
    frog->initBubble({"1", "2"});
    frog->nextBubble(nullptr, engine::RefVector<ItemBubble>(), 1100.0f, false);
    // The swap comes 0.1 s into the deal's 0.2 s lock. Six frames later the deal is 0.25 s old but
    // the swap only 0.15 s, so an unlock left over from the deal would show up as a shot allowed
    // too early.
    frames(4);
    frog->changeBubble();
    frames(6);  // the deal's lock would have ended here
    EXPECT_FALSE(frog->getShoot());
    frames(3);
    EXPECT_TRUE(frog->getShoot());
}

class RefillTest : public FrogTest {
protected:
    // Draws refills with the board holding only colour-1 bubbles below the limit.
    std::map<std::string, int> draws(bool weighted, int n) {
        // The four "1" bubbles lie below the height limit of 1100 and the "4" lies above it, so a
        // "4" in the counts would mean that the limit was ignored.
        LogicBubble* logic = makeLogic();
        for (int c = 0; c < 4; ++c) place(logic, "1", 10, c);  // world y ~ 734
        place(logic, "4", 0, 0);                              // above 1100
        std::map<std::string, int> counts;
        // "5" is not on the board and fills both places at the start. The count reads index 1, the
        // entry just dealt, so these starting bubbles are not counted.
        frog->initBubble({"5", "5"});
        for (int i = 0; i < n; ++i) {
            frog->nextBubble(boardNode, logic->bubbleList, 1100.0f, weighted);
            counts[queue()[1]]++;
        }
        return counts;
    }
};

TEST_F(RefillTest, WeightedRefillFollowsTheBoard) {
    EXPECT_EQ(draws(true, 50), (std::map<std::string, int>{{"1", 50}}));
}

TEST_F(RefillTest, PlainRefillIsUniformWithoutAllowedColours) {
    const auto counts = draws(false, 500);
    EXPECT_EQ(counts.size(), 5u);
    // With 500 draws over five colours the mean is 100 and the standard deviation about 9. The
    // margin of 40 is more than four deviations, wide enough for chance and narrow enough to
    // notice a skew.
    for (const auto& kv : counts) EXPECT_NEAR(kv.second, 100, 40) << kv.first;
}

TEST_F(RefillTest, AllowedColoursSwitchTheWeightingOnWithoutFiltering) {
    // The allowed colour is "2" and the weighting argument is false, yet the deal gives "1". A
    // non-empty allowed list turns on the board weighting, and the colour found there is not
    // checked against the list.
    frog->addLimitID("2");
    EXPECT_EQ(draws(false, 50), (std::map<std::string, int>{{"1", 50}}));
}

TEST_F(RefillTest, WeightedRefillWithNothingBelowTheLimitIsUniform) {
    LogicBubble* logic = makeLogic();
    // The one bubble sits in the top row, above the limit, so there are no weights to draw from.
    // The deal then falls back to all five colours instead of failing on an empty choice.
    place(logic, "1", 0, 0);
    frog->initBubble({"5", "5"});
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        frog->nextBubble(boardNode, logic->bubbleList, 1100.0f, true);
        seen.insert(queue()[1]);
    }
    EXPECT_EQ(seen.size(), 5u);
}

TEST_F(FrogTest, SwapExchangesTheBubblesAndLocksForAMoment) {
    frog->initBubble({"1", "2"});
    engine::Audio::instance().clearCalls();
    frog->changeBubble();
    EXPECT_EQ(queue(), (std::vector<std::string>{"2", "1"}));
    EXPECT_EQ(curId(), "2");
    EXPECT_EQ(nextId(), "1");
    // The bubbles start from each other's place, so nothing jumps. "wait" minus "ready" is (-50 -
    // 30, 10 - 30) = (-80, -20), and the other way round gives (80, 20). Unlike the deal, no half
    // size is added.
    EXPECT_EQ(frog->getCurBubble()->getPosition(), engine::Vec2(-80.0f, -20.0f));
    EXPECT_EQ(frog->getReadyBubble()->getPosition(), engine::Vec2(80.0f, 20.0f));
    EXPECT_FALSE(frog->getShoot());
    ASSERT_EQ(engine::Audio::instance().getCalls().size(), 1u);
    EXPECT_EQ(engine::Audio::instance().getCalls()[0].file, "audio/Kivra2_bubble_change.mp3");
    // Nine frames are 0.225 s, by which time the swap's lock is over and both bubbles rest on
    // their own nodes.
    frames(9);
    EXPECT_TRUE(frog->getShoot());
    EXPECT_EQ(frog->getCurBubble()->getPosition(), engine::Vec2(0.0f, 0.0f));
    EXPECT_EQ(frog->getReadyBubble()->getPosition(), engine::Vec2(0.0f, 0.0f));

    // With sound off the swap still takes place; the flag silences the effect and does not skip
    // the exchange.
    Config::_isPlaySound = false;
    engine::Audio::instance().clearCalls();
    frog->changeBubble();
    EXPECT_TRUE(engine::Audio::instance().getCalls().empty());
    EXPECT_EQ(curId(), "1");
}

TEST_F(FrogTest, SwapStopsTheDealMoves) {
    frog->initBubble({"1", "2"});
    frog->nextBubble(nullptr, engine::RefVector<ItemBubble>(), 1100.0f, false);
    // After 0.075 s the deal's slide is still running and the new bubble is in its 0.1 s wait, so
    // both hold an unfinished deal action when the swap comes. Left running, those actions would
    // pull against the swap's moves.
    frames(3);
    frog->changeBubble();
    // Only the swap's own moves are left.
    EXPECT_EQ(frog->getCurBubble()->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(frog->getReadyBubble()->getNumberOfRunningActions(), 1u);
    frames(9);
    EXPECT_EQ(frog->getReadyBubble()->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(frog->getReadyBubble()->getScale(), 1.0f);
    EXPECT_EQ(frog->getReadyBubble()->getPosition(), engine::Vec2(0.0f, 0.0f));
}

TEST_F(FrogTest, ReplacingAnEntry) {
    frog->initBubble({"1", "2"});
    frog->replaceBubble("t", 0);
    EXPECT_EQ(curId(), "t");
    EXPECT_EQ(nextId(), "2") << "the next keeps its colour";
    frog->replaceBubble("3", 1);
    EXPECT_EQ(nextId(), "3");
    // An index past the end appends: 6 in a queue of two puts "4" at index 2 and leaves no gap. A
    // negative index changes nothing.
    frog->replaceBubble("4", 6);
    EXPECT_EQ(queue(), (std::vector<std::string>{"t", "3", "4"}));
    frog->replaceBubble("5", -1);
    EXPECT_EQ(queue(), (std::vector<std::string>{"t", "3", "4"}));
}

TEST_F(FrogTest, BonusTimeFiresOnlyColours) {
    // The entries "t", "c" and "q" are not base colours and get replaced, while "2" is kept. The
    // last two are beyond the bubbles on show, so the whole queue has to be converted.
    frog->initBubble({"t", "2", "c", "q"});
    frog->clearInBase();
    const auto q = queue();
    ASSERT_EQ(q.size(), 4u);
    for (const std::string& id : q) EXPECT_TRUE(LogicBubble::isBaseBubble(id)) << id;
    EXPECT_EQ(q[1], "2");
    EXPECT_EQ(curId(), q[0]);
    EXPECT_EQ(nextId(), "2");
}

TEST_F(FrogTest, AllowedColours) {
    // The repeat of "1" and the ids "q", "" and "6" are dropped, which leaves base colours, once
    // each and in the order they came.
    for (const char* id : {"1", "1", "q", "3", "", "6"}) frog->addLimitID(id);
    EXPECT_EQ(frog->getLimits(), (std::vector<std::string>{"1", "3"}));
    std::set<std::string> dealt;
    for (int i = 0; i < 100; ++i) dealt.insert(frog->getRandID());
    EXPECT_EQ(dealt, (std::set<std::string>{"1", "3"}));

    // The current bubble's colour leaves the board: it changes at once.
    frog->initBubble({"1", "3"});
    // Taking "1" away leaves "3" as the one colour to deal from, so the replacement is certain.
    // The bubble node changes together with the queue entry.
    frog->clearLimitID("1");
    EXPECT_EQ(frog->getLimits(), (std::vector<std::string>{"3"}));
    EXPECT_EQ(queue(), (std::vector<std::string>{"3", "3"}));
    EXPECT_EQ(curId(), "3");

    // Not a base colour, or nothing allowed: nothing happens.
    frog->clearLimitID("q");
    EXPECT_EQ(frog->getLimits(), (std::vector<std::string>{"3"}));
    frog->setLimits({});
    frog->initBubble({"2", "2"});
    // The allowed list is already empty, so "2" is not in it and the queue stays as it is, even
    // though both entries are "2".
    frog->clearLimitID("2");
    EXPECT_EQ(queue(), (std::vector<std::string>{"2", "2"}));
}

TEST_F(FrogTest, EmptyingTheAllowedColoursDealsUniformly) {
    std::map<std::string, int> counts;
    for (int i = 0; i < 500; ++i) {
        // The list is filled again on each pass because clearLimitID takes "4" out. Here the
        // removal does happen and empties the list, so the current bubble is dealt again from all
        // five colours, "4" included.
        frog->setLimits({"4"});
        frog->initBubble({"4", "4"});
        frog->clearLimitID("4");
        EXPECT_TRUE(frog->getLimits().empty());
        counts[queue()[0]]++;
        EXPECT_EQ(curId(), queue()[0]);
    }
    EXPECT_EQ(counts.size(), 5u);
    for (const auto& kv : counts) EXPECT_NEAR(kv.second, 100, 40) << kv.first;
}

TEST_F(FrogTest, WallsComeFromTheScreenCorner) {
    // The walls are in guide space, whose origin is the corner of "back". The left one is 30 - 360
    // = -330 and the right one 720 - 360 + 30 = 390.
    EXPECT_FLOAT_EQ(frog->getBoxLeft(), -330.0f);
    EXPECT_FLOAT_EQ(frog->getBoxRight(), 390.0f);
    // The right wall takes half the height of "back".
    frog->getFrogBack()->setContentSize(engine::Size(60, 100));
    // The box is set again so that the walls use the new size. Left keeps half the width, 30 - 360
    // = -330; right takes half the height, 720 - 360 + 50 = 410.
    frog->setBox(engine::Vec2(720, 1280));
    EXPECT_FLOAT_EQ(frog->getBoxLeft(), -330.0f);
    EXPECT_FLOAT_EQ(frog->getBoxRight(), 410.0f);
}

// ---- aiming guide -----------------------------------------------------------

class GuideTest : public FrogTest {
protected:
    void SetUp() override {
        FrogTest::SetUp();
        // Board top edge at world y 900, above the launcher at y 100.
        logic = makeLogic(engine::Vec2(0.0f, 900.0f));
        frog->setLogic(logic);
        frog->initBubble({"1", "2"});
        // With the scheduled update left on, running frames would draw the guide too and move the
        // phase. The expected positions below hold for one drawing exactly.
        frog->unscheduleUpdate();  // the tests draw the guide themselves
        frog->setShowFZ(true);
    }
    // Dots shown, in order (dot 0 is never shown).
    std::vector<int> shown() const {
        std::vector<int> out;
        const auto& dots = frog->getFzDots();
        for (std::size_t j = 0; j < dots.size(); ++j) {
            if (dots[j]->isVisible()) out.push_back(static_cast<int>(j));
        }
        return out;
    }
    // Both ends are included, and b below a gives an empty list.
    static std::vector<int> range(int a, int b) {
        std::vector<int> out;
        for (int j = a; j <= b; ++j) out.push_back(j);
        return out;
    }
    // Guide-space point of dot j on a straight line after one drawing, as the launcher
    // is set up here.
    static engine::Vec2 straight(float rotation, int j) {
        // Rotation is clockwise from straight up, while cos and sin count from the x axis the
        // other way. A rotation of -30 becomes 120 degrees and a step of about (-15, 26).
        const double theta = (90.0 - rotation) * 3.14159265358979323846 / 180.0;
        const engine::Vec2 step(30.0f * static_cast<float>(std::cos(theta)), 30.0f * static_cast<float>(std::sin(theta)));
        // The phase after one drawing is 1/60, which moves the dots by 0.5 of the 30 spacing.
        // Straight up, dot j is then at y = 30 + 0.5 + 30 + 30 j = 60.5 + 30 j. After a second
        // drawing this helper no longer fits.
        const float phase = 0.016666668f;
        return engine::Vec2(30, 30) + step * phase + step + step * static_cast<float>(j);
    }
    LogicBubble* logic = nullptr;
};

TEST_F(GuideTest, HiddenWhileNotShownAndStillWithoutTime) {
    frog->setShowFZ(false);
    frog->update(0.025f);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(frog->getFzPhase(), 0.0f);

    frog->setShowFZ(true);
    // Neither a zero frame time nor an invisible launcher may advance the phase, so the dots stand
    // still while the game is paused or the launcher is hidden.
    frog->update(0.0f);
    frog->setVisible(false);
    frog->update(0.025f);
    EXPECT_EQ(frog->getFzPhase(), 0.0f);
    frog->setVisible(true);

    // The phase moves one sixtieth per drawing, whatever the frame time.
    frog->update(0.5f);
    EXPECT_FLOAT_EQ(frog->getFzPhase(), 1.0f / 60.0f);
    // Together with the drawing above this makes 60 steps of 1/60. The phase is let up to about 1
    // and wraps on the next step, which makes the dots flow without a jump, since a phase of 1 is
    // one whole spacing.
    for (int i = 0; i < 59; ++i) frog->update(0.001f);
    EXPECT_NEAR(frog->getFzPhase(), 1.0f, 1e-5f);
    frog->update(0.025f);
    EXPECT_NEAR(frog->getFzPhase(), 1.0f / 60.0f, 1e-5f) << "wraps past 1";
}

TEST_F(GuideTest, StraightUpStopsAboveTheBoardTopEdge) {
    frog->setFrogRotate(0.0f);
    frog->update(0.025f);
    // Dot j's test point lies at world y 100 + (60.5 + 30 j) - 30; it is above the top
    // edge (900) from j = 26 on.
    EXPECT_EQ(shown(), range(1, 25));
    const auto& dots = frog->getFzDots();
    for (int j = 1; j <= 25; ++j) {
        // Dots are children of the launcher, so the guide-space point is moved back by (30, 30)
        // before the comparison.
        const engine::Vec2 expect = straight(0.0f, j) - engine::Vec2(30, 30);
        EXPECT_NEAR(dots[j]->getPositionX(), expect.x, 1e-3) << j;
        EXPECT_NEAR(dots[j]->getPositionY(), expect.y, 1e-3) << j;
        // The dots shrink along the line: dot 1 has scale 1 - 2 / 40 x 0.5 = 0.975 and dot 25 has
        // 0.675. The divisor is the number of dots made, not the number shown.
        EXPECT_FLOAT_EQ(dots[j]->getScale(), 1.0f - (static_cast<float>(j + 1) / 40.0f) * 0.5f) << j;
        EXPECT_EQ(dots[j]->getFrameName(), "fz_1.png") << "the current bubble's guide frame";
    }
    EXPECT_EQ(dots[0]->getFrameName(), "fz_1.png");
    EXPECT_FALSE(dots[0]->isVisible());
}

TEST_F(GuideTest, AimedAtABubbleShowsNoDotAtOrBeyondIt) {
    place(logic, "3", 1, 5);  // straight above: board x 360, box y -107.94 .. -47.94
    frog->setFrogRotate(0.0f);
    frog->update(0.025f);
    // The test point of dot j is at board y (60.5 + 30 j) - 830; it reaches the box
    // (with the dot's radius, about 3.6 there) from j = 22 on.
    EXPECT_EQ(shown(), range(1, 21));
    // The board's top edge is at world y 900 and its y runs downward as negative values, so the
    // box bottom of -107.94 is at 792.06 in the world.
    const float bubbleBottomWorld = 900.0f - 107.94f;
    for (int j : shown()) {
        EXPECT_LT(frog->convertToWorldSpace(frog->getFzDots()[j]->getPosition()).y, bubbleBottomWorld) << j;
    }
}

TEST_F(GuideTest, WithoutTheItemTheGuideEndsAtTheWall) {
    frog->setFrogRotate(-30.0f);
    frog->update(0.025f);
    // x of dot j is 14.75 - 15 j; its bubble crosses the left wall (-330 + r) at j = 21.
    EXPECT_EQ(shown(), range(1, 20));
}

TEST_F(GuideTest, WithTheItemTheGuideReflectsOffTheWall) {
    // The user's item value switches reflection on. The aim is the same as in the test above,
    // where the guide stopped at dot 20.
    Config::getUser()->setFzRef(1);
    frog->setFrogRotate(-30.0f);
    frog->update(0.025f);
    // Reflected at the wall line x = -300; from j = 30 the dots are above the board.
    EXPECT_EQ(shown(), range(1, 29));
    const auto& dots = frog->getFzDots();
    for (int j = 1; j <= 29; ++j) {
        engine::Vec2 expect = straight(-30.0f, j);
        // Dot 21 would be at x = 14.75 - 315 = -300.25 and is folded back to -600 + 300.25 =
        // -299.75. The wall line is the wall plus the bubble's radius, -330 + 30. The height is
        // unchanged by the fold.
        if (expect.x < -300.0f) expect.x = -600.0f - expect.x;  // mirrored about the wall line
        expect = expect - engine::Vec2(30, 30);
        EXPECT_NEAR(dots[j]->getPositionX(), expect.x, 5e-3) << j;
        EXPECT_NEAR(dots[j]->getPositionY(), expect.y, 5e-3) << j;
    }
    EXPECT_EQ(frog->getFrogRotate(), -30.0f) << "the launch arm itself does not turn";
}

TEST_F(GuideTest, ReflectsAsOftenAsTheWallsAsk) {
    Config::getUser()->setFzRef(1);
    // A narrow box: the launcher near the left edge, walls at -30 and 210.
    frog->setPosition(engine::Vec2(60, 100));
    // Set after the position, since the walls depend on it: left is 30 - 60 = -30 and right 240 -
    // 60 + 30 = 210.
    frog->setBox(engine::Vec2(240, 1280));
    ASSERT_FLOAT_EQ(frog->getBoxLeft(), -30.0f);
    ASSERT_FLOAT_EQ(frog->getBoxRight(), 210.0f);
    // At 70 degrees a step is about 28 across and 10 up. The bubble's centre has 180 of room
    // between the walls, so the line turns every six or seven dots, and its last dot is still far
    // below the board.
    frog->setFrogRotate(70.0f);
    frog->update(0.025f);
    const auto& dots = frog->getFzDots();
    int turns = 0;
    float lastDx = 0.0f;
    for (int j : shown()) {
        // The dot's x is moved into guide space to be compared with the walls. The 30 taken off
        // and added below is the bubble's radius, so the whole bubble has to fit and not just its
        // centre.
        const float x = dots[j]->getPositionX() + 30.0f;
        EXPECT_GE(x - 30.0f, frog->getBoxLeft() - 1e-3f) << j;
        EXPECT_LE(x + 30.0f, frog->getBoxRight() + 1e-3f) << j;
        if (j > 1) {
            const float dx = dots[j]->getPositionX() - dots[j - 1]->getPositionX();
            // A turn is a change of sign in the horizontal step from one dot to the next. The zero
            // test skips the first pair, which has no earlier step to compare with.
            if (lastDx != 0.0f && (dx > 0) != (lastDx > 0)) ++turns;
            lastDx = dx;
        }
    }
    // Two turns mean the line met both walls, so a guide that reflects once and then stops or runs
    // out of the box would fail.
    EXPECT_GE(turns, 2);
}

}  // namespace
