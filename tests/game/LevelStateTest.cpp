// The level's states: their entry actions, the per-frame step, the end and win tests, the
// way from an empty board through over and bonus time to the result, the bonus counts,
// the revive and the timed match's end.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LevelTestEnv.h"
#include "engine/Label.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "game/FormTips.h"

namespace {

using namespace leveltest;
using engine::Node;
using engine::Vec2;

// The id is written into the local copy, so a test can later recognise the item by idStr in
// Config::_checkItem.
stItemInfo item(const std::string& id) {
    stItemInfo info = Config::getItem(id);
    info.idStr = id;
    return info;
}

// Counts the recorded PlayEffect calls whose file name matches exactly; a sound that was not
// played gives 0.
int effectsPlayed(const std::string& file) {
    int n = 0;
    for (const auto& call : engine::Audio::instance().callsOf(engine::AudioCallKind::PlayEffect)) {
        if (call.file == file) ++n;
    }
    return n;
}

class LevelStateTest : public LevelTest {
protected:
    // Takes every placed bubble off the board.
    void clearBoard() {
        // Takes the front bubble until the list is empty. An index loop would skip entries, since
        // removeBubble shortens the list while it runs.
        while (!layer->logic->bubbleList.empty()) {
            ItemBubble* b = layer->logic->bubbleList[0];
            b->removeFromParent();
            layer->logic->removeBubble(b);
        }
        // The layer caches the lowest bubble. Its bubble has just left the board, so the cached
        // pointer is dropped with it.
        layer->bottomBubble = nullptr;
    }
    // Runs frames and records every state the layer passes through.
    std::vector<eGameState> statesUntil(eGameState last, int maxFrames) {
        // The list starts with the current state, so it is never empty. States are sampled once
        // after each step, so one that is entered and left within a single step does not appear.
        std::vector<eGameState> seen{layer->gameState};
        // Reaching maxFrames ends the loop without an error; the caller notices because the last
        // recorded state is not the one it waited for.
        for (int i = 0; i < maxFrames && layer->gameState != last; ++i) {
            runner().step(kFrame);
            if (seen.back() != layer->gameState) seen.push_back(layer->gameState);
        }
        return seen;
    }
    // Finds the tip by its type among the direct children and gives nullptr while none is shown,
    // so it serves both as a wait condition and as a check that the tip has gone.
    FormTips* tipOnLayer() const {
        for (Node* child : layer->getChildren()) {
            if (auto* tip = dynamic_cast<FormTips*>(child)) return tip;
        }
        return nullptr;
    }
};

// ---- from creation to play -------------------------------------------------------------

TEST_F(LevelStateTest, TheIntroShowsTheTipAndTheTipEndMakesTheLevelReady) {
    ASSERT_NE(start(1, 1), nullptr);
    frames(41);
    ASSERT_EQ(layer->gameState, kStateIntro);
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->findUi("bottom/drop_back_0")->isVisible());
    // 0.5 s wait, no scroll for this short board, the jar art, 0.3 s, the tip.
    frames(18);
    EXPECT_FALSE(layer->findUi("bottom/drop_back_0")->isVisible());
    ASSERT_TRUE(framesUntil([this] { return tipOnLayer() != nullptr; }, 40));
    EXPECT_TRUE(layer->findUi("bottom/drop_back_0")->isVisible());
    EXPECT_TRUE(layer->findUi("bottom/drop_front_0")->isVisible());
    FormTips* tip = tipOnLayer();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getLocalZOrder(), 101);
    EXPECT_EQ(tip->getPosition(), Vec2(360.0f, 640.0f));
    EXPECT_EQ(tip->timeline()->getStartFrame(), 300) << "win type 3";
    EXPECT_TRUE(layer->isTouchEnabled());
    EXPECT_EQ(effectsPlayed("audio/Kivra2_mubiaochuqian.mp3"), 1);
    EXPECT_EQ(layer->gameState, kStateIntro);

    ASSERT_TRUE(toReady());
    EXPECT_EQ(tipOnLayer(), nullptr);
    EXPECT_TRUE(layer->findUi("bottom")->isVisible());
    EXPECT_TRUE(layer->swapEffect->isVisible());
    EXPECT_TRUE(layer->isTouchEnabled());
    // A story level waits for the first touch; the clock does not run meanwhile.
    const float time = layer->timeLeft;
    // Forty frames are one second, long enough for a running clock to show a clear difference.
    frames(40);
    EXPECT_EQ(layer->gameState, kStateReady);
    EXPECT_EQ(layer->timeLeft, time);

    // The touch changes the state at once, without a frame in between. Cancelling it afterwards
    // must not take the level back to ready.
    runner().touchBegan(Vec2(360.0f, 900.0f));
    EXPECT_EQ(layer->gameState, kStatePlay);
    runner().touchCancelled(Vec2(360.0f, 900.0f));
    frames(4);
    EXPECT_EQ(layer->gameState, kStatePlay);
}

TEST_F(LevelStateTest, TheIntroScrollsATallBoardAtAThousandPointsASecond) {
    std::map<int, std::string> rows;
    // Twelve full rows with six initial lines make the board taller than the view, so the intro
    // has something to scroll.
    for (int r = 0; r < 12; ++r) rows[r] = "1234512345";
    setBoard(1, rows);
    Config::_levelInfoConfig[1].initLines = 6;
    ASSERT_NE(start(1, 1), nullptr);
    // Top edge of row 5, since 12 - 6 - 1 = 5. It has to be below zero, otherwise the scroll
    // distance checked further down would not be an upward move.
    const float y = layer->logic->getPosByRowCol(12 - 6 - 1, 0).y + layer->logic->radius;
    ASSERT_LT(y, 0.0f);
    const float from = layer->boardNode->getPositionY();
    // After 1.5 s the board must still be in its starting place; the scroll comes later.
    frames(40 + 20);
    EXPECT_EQ(layer->boardNode->getPositionY(), from);
    ASSERT_TRUE(framesUntil([this] { return tipOnLayer() != nullptr; }, 200));
    // y is negative, so from - y lies above the start: the board rises by exactly the distance
    // that row 5 was below zero.
    EXPECT_NEAR(layer->boardNode->getPositionY(), from - y, 1e-3);
    // The rows above the view are hidden during the intro.
    EXPECT_FALSE(layer->logic->rows[0][0]->isVisible());
    EXPECT_TRUE(layer->logic->rows[11][0]->isVisible());
}

TEST_F(LevelStateTest, APausedLevelAndOverlongFramesDoNothing) {
    ASSERT_NE(start(1, 2), nullptr);  // a time limit
    ASSERT_TRUE(toPlay());
    const float time = layer->timeLeft;
    layer->paused = true;
    frames(20);
    EXPECT_EQ(layer->timeLeft, time);
    layer->paused = false;
    // A frame of 0.6 s is dropped whole rather than cut to a shorter one, so the clock does not
    // move at all.
    runner().step(0.6);
    EXPECT_EQ(layer->timeLeft, time);
    // Four frames of 0.025 s take off 0.1 s. A larger drop would mean that the paused time or the
    // long frame was being made up afterwards.
    frames(4);
    EXPECT_NEAR(layer->timeLeft, time - 0.1f, 1e-4);
}

// ---- the end test ----------------------------------------------------------------------

TEST_F(LevelStateTest, CheckOverFollowsItsRulesInOrder) {
    // Each value names a condition that the switch below forces by hand, so checkOver can be
    // called directly without playing up to it.
    enum Setup { kNothing, kDone, kTimeOut, kTimeOutFlying, kTimeOutCleared, kShotsOut, kShotsOutPending,
                 kShotsOutCleared, kBelowLine, kEmpty };
    struct Case {
        const char* name;
        int level;
        Setup setup;
        bool over;
        int win;
        bool touchOn;
    };
    // Running out of time or shots loses only while bubbles remain; on a cleared board win stays
    // 1. A flying shot delays the time-out and a pending drop check delays the shots-out, the
    // latter also turning touch off. Where over is false, win is simply the untouched starting
    // value.
    const Case cases[] = {
        {"playing", 1, kNothing, false, 1, true},
        {"finished by a goal", 1, kDone, true, 1, true},
        {"time out", 2, kTimeOut, true, 0, true},
        {"time out with a shot flying", 2, kTimeOutFlying, false, 1, true},
        {"time out on a cleared board", 2, kTimeOutCleared, true, 1, true},
        {"shots out", 1, kShotsOut, true, 0, true},
        {"shots out with a drop check pending", 1, kShotsOutPending, false, 1, false},
        {"shots out on a cleared board", 1, kShotsOutCleared, true, 1, true},
        {"lowest bubble below the over line", 1, kBelowLine, true, 0, true},
        {"nothing placed, nothing flying", 1, kEmpty, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(start(1, c.level), nullptr);
        ASSERT_TRUE(toPlay());
        // The asserts after these frames fix the starting point: win is 1 and a lowest bubble is
        // known, so any other value seen later comes from the case's setup and checkOver.
        frames(2);
        ASSERT_EQ(user()->getWin(), 1);
        ASSERT_NE(layer->bottomBubble, nullptr);
        switch (c.setup) {
        case kNothing:
            break;
        case kDone:
            layer->levelDone = true;
            break;
        case kTimeOutFlying:
            // Falls through to the time-out setup, so the clock is at zero while this shot is
            // still in the air.
            layer->addShootBubble("1");
            [[fallthrough]];
        case kTimeOut:
            layer->timeLeft = 0.0f;
            break;
        case kTimeOutCleared:
            // Slightly below zero here and exactly zero in the other time-out cases, so both count
            // as time out.
            layer->timeLeft = -0.01f;
            clearBoard();
            break;
        case kShotsOut:
            layer->shotsLeft = 0;
            break;
        case kShotsOutPending:
            layer->shotsLeft = 0;
            layer->dropCheckPending = true;
            break;
        case kShotsOutCleared:
            layer->shotsLeft = 0;
            clearBoard();
            break;
        case kBelowLine:
            // Lowering the whole board by 900 points carries the lowest bubble past the over line
            // while shots are still left.
            layer->boardNode->setPositionY(layer->boardNode->getPositionY() - 900.0f);
            break;
        case kEmpty:
            clearBoard();
            break;
        }
        EXPECT_EQ(layer->checkOver(), c.over);
        EXPECT_EQ(user()->getWin(), c.win);
        EXPECT_EQ(layer->isTouchEnabled(), c.touchOn);
        // The level is taken down and the pool drained after each case, so no objects of this case
        // are still around when the next one starts.
        runner().reset();
        engine::AutoreleasePool::drain();
    }
}

TEST_F(LevelStateTest, CheckWinWantsTheTargetScoreTheCollectionAndAStar) {
    struct Case {
        const char* name;
        int level;
        int targetScore;
        int score;
        int collected;  // of every goal
        int winBefore;
        bool won;
        int winAfter;
    };
    // A level that misses its target score, its star or its collection turns win from 1 into 2,
    // while a loss already recorded as 0 is kept. For example, 2000 points against a target of
    // 3000 give false and 2.
    const Case cases[] = {
        {"won", 1, 0, 2000, 0, 1, true, 1},
        {"below the target score", 1, 3000, 2000, 0, 1, false, 2},
        {"no star", 1, 0, 10, 0, 1, false, 2},
        {"lost stays lost", 1, 0, 2000, 0, 0, false, 0},
        {"collection short", 5, 0, 2000, 0, 1, false, 2},
        {"collection done", 5, 0, 2000, 99, 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config::_levelInfoConfig[c.level].score = c.targetScore;
        ASSERT_NE(start(1, c.level), nullptr);
        layer->addScore(c.score);
        // Gives every goal of the level the same count: 0 leaves level 5 short, 99 is enough for
        // it.
        for (auto& entry : layer->collectedCounts) entry.second = c.collected;
        // Set after start, because a started level has win at 1 and the lost case needs 0.
        user()->setWin(c.winBefore);
        EXPECT_EQ(layer->checkWin(), c.won);
        EXPECT_EQ(user()->getWin(), c.winAfter);
        runner().reset();
    }
}

TEST_F(LevelStateTest, ThePraiseSoundFollowsTheCountOfBurstingAndFallingBubbles) {
    ASSERT_NE(start(1, 1), nullptr);
    // The sound number is the count minus 6, held at 4: 6 gives 0, 9 gives 3, 10 gives 4, and 25
    // would give 19 but stays at 4. Five bubbles are too few for praise.
    const std::pair<int, const char*> cases[] = {{5, nullptr},
                                                 {6, "audio/Kivra2_good_0.mp3"},
                                                 {9, "audio/Kivra2_good_3.mp3"},
                                                 {10, "audio/Kivra2_good_4.mp3"},
                                                 {25, "audio/Kivra2_good_4.mp3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Earlier sounds are cleared so that the size check below sees just the call made by
        // checkGood.
        engine::Audio::instance().clearCalls();
        layer->checkGood(c.first);
        auto calls = engine::Audio::instance().callsOf(engine::AudioCallKind::PlayEffect);
        if (c.second == nullptr) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].file, c.second);
        }
    }
    // Twelve bubbles would earn praise, so the empty list shows that the sound setting stops the
    // call itself. All call kinds are checked here, not just effects.
    Config::_isPlaySound = false;
    engine::Audio::instance().clearCalls();
    layer->checkGood(12);
    EXPECT_TRUE(engine::Audio::instance().getCalls().empty());
}

TEST_F(LevelStateTest, RowsAboveTheViewAreHiddenAndTheTopRowsShown) {
    std::map<int, std::string> rows;
    for (int r = 0; r < 8; ++r) rows[r] = "1234512345";
    setBoard(1, rows);
    ASSERT_NE(start(1, 1), nullptr);
    LogicBubble* logic = layer->logic;
    // The board is raised 3.5 row heights past the height 1280, so the top of the view cuts
    // through row 3 and topRow becomes 3.
    layer->boardNode->setPositionY(1280.0f + 3.5f * logic->rowHeight);
    layer->onCheckBubble();
    EXPECT_EQ(layer->topRow, 3);
    for (int r = 0; r < 8; ++r) {
        // Row 2 stays visible although topRow is 3: one row above the top row is kept shown, and
        // rows 0 and 1 are hidden.
        EXPECT_EQ(logic->rows[r][4]->isVisible(), r > 1) << "row " << r;
    }
    // Hides three rows by hand to see how far onCheckBubble1 reaches: it shows the top row and the
    // one below it, but leaves row 5 hidden.
    for (int r = 3; r <= 5; ++r) logic->rows[r][4]->setVisible(false);
    layer->onCheckBubble1();
    EXPECT_TRUE(logic->rows[3][4]->isVisible());
    EXPECT_TRUE(logic->rows[4][4]->isVisible());
    EXPECT_FALSE(logic->rows[5][4]->isVisible());
    // Near the bottom of the table the top row is pulled back to two rows above its end.
    layer->topRow = 7;
    layer->onCheckBubble1();
    // With eight rows the last index is 7. A top row of 6 leaves row 7 as the second row to show,
    // whereas 7 would reach past the table.
    EXPECT_EQ(layer->topRow, 6);
}

// ---- losing, the revive offer and the revive ---------------------------------------------

TEST_F(LevelStateTest, ShotsOutWithBubblesLeftLosesAndADeclinedReviveOpensTheFailDialog) {
    ASSERT_NE(start(1, 1), nullptr);
    ASSERT_TRUE(toPlay());
    layer->shotsLeft = 0;
    frames(1);
    EXPECT_EQ(layer->gameState, kStateResult);
    EXPECT_EQ(user()->getWin(), 0);
    // The revive offer comes first; the fail dialog stays closed until the player declines.
    EXPECT_EQ(layer->dialogs.reviveCount, 1);
    EXPECT_EQ(layer->dialogs.failCount, 0);
    frames(10);
    EXPECT_EQ(layer->gameState, kStateResult) << "the result state does nothing per frame";

    // The notification is handled during the post, so the dialog counts can be checked without
    // running a frame.
    engine::NotificationCenter::instance().post("CancelRevive");
    EXPECT_EQ(layer->dialogs.failCount, 1);
    EXPECT_EQ(layer->dialogs.winCount, 0);
    Node* role = layer->findUi("role");
    ASSERT_EQ(role->getChildrenCount(), 1u);
    EXPECT_EQ(role->getChildren().at(0)->getName(), "ani_kivra_kuqi");
    EXPECT_FLOAT_EQ(role->getChildren().at(0)->getScale(), 1.5f);
}

TEST_F(LevelStateTest, TheLowestBubbleCrossingTheOverLineLosesWithShotsLeft) {
    ASSERT_NE(start(1, 1), nullptr);
    ASSERT_TRUE(toPlay());
    layer->boardNode->setPositionY(layer->boardNode->getPositionY() - 900.0f);
    frames(1);
    EXPECT_EQ(layer->gameState, kStateResult);
    EXPECT_EQ(user()->getWin(), 0);
    EXPECT_GT(layer->shotsLeft, 0);
}

TEST_F(LevelStateTest, AnAcceptedReviveAddsShotsAndTimeAndScrollsBackBeforePlay) {
    // Level 2 already has a time limit; a shot limit is added so that the revive's extra time and
    // extra shots can both be seen.
    Config::_levelInfoConfig[2].shootNum = 10;
    ASSERT_NE(start(1, 2), nullptr);
    ASSERT_TRUE(toPlay());
    layer->boardNode->setPositionY(layer->boardNode->getPositionY() - 900.0f);
    frames(1);
    ASSERT_EQ(layer->gameState, kStateResult);
    ASSERT_EQ(user()->getWin(), 0);
    const float time = layer->timeLeft;
    const int shots = layer->shotsLeft;
    layer->paused = true;
    // Both flags are set so that the revive has to clear them. A levelDone left at true would end
    // the level again at the next end test, and paused would hold the frames.
    layer->levelDone = true;
    // A stale cached pointer must not matter: the revive looks the lowest bubble up again.
    layer->bottomBubble = nullptr;
    ItemBubble* lowest = layer->logic->findBottom();
    ASSERT_NE(lowest, nullptr);
    // Keep the board still once play resumes, to see where the scroll ended.
    layer->descentSpeed = 0.0f;
    layer->fastSpeed = 0.0f;

    engine::NotificationCenter::instance().post("SureRevive", layer);
    EXPECT_FALSE(layer->paused);
    EXPECT_FALSE(layer->levelDone);
    EXPECT_EQ(user()->getWin(), 1);
    EXPECT_FLOAT_EQ(layer->timeLeft, time + static_cast<float>(Config::getBase("revive_time")));
    EXPECT_EQ(layer->shotsLeft, shots + Config::getBase("revive_step"));
    EXPECT_EQ(layer->gameState, kStateRevive);

    const float height = layer->getContentSize().height;
    // Row that comes to the top of the view when the lowest bubble sits on the last visible line.
    // With the lowest bubble in row 11 and 6 visible lines it would be row 6. Adding the radius
    // gives its top edge, which the scroll brings level with the layer's top.
    const float y = layer->logic->getPosByRowCol(lowest->getRow() - layer->visibleLines + 1, 0).y +
                    layer->logic->radius;
    const float target = height - y;
    // The scroll takes 0.0005 s per point, or 2000 points a second, so 900 points take 0.45 s.
    const float seconds = std::fabs(target - layer->boardNode->getPositionY()) * 0.0005f;
    // Half a second passes before the scroll begins, and the state must still be revive at its
    // end.
    frames(20);
    EXPECT_EQ(layer->gameState, kStateRevive);
    // Rounded up, because a scroll that ends partway through a frame still needs that whole frame
    // to reach its target.
    const int scrollFrames = static_cast<int>(std::ceil(seconds / kFrame));
    frames(scrollFrames + 1);
    EXPECT_FLOAT_EQ(layer->boardNode->getPositionY(), target);
    EXPECT_EQ(layer->boardNode->getPositionX(), 0.0f);
    // Play resumes one frame after the scroll has arrived, so the position is checked before the
    // state.
    frames(1);
    EXPECT_EQ(layer->gameState, kStatePlay);
    EXPECT_EQ(layer->dialogs.failCount, 0);
}

TEST_F(LevelStateTest, ARevivedBoardWithoutPlacedBubblesWaitsAndPlaysOn) {
    ASSERT_NE(start(1, 1), nullptr);
    ASSERT_TRUE(toPlay());
    clearBoard();
    const float boardY = layer->boardNode->getPositionY();
    // Called directly instead of through the notification. Without a placed bubble there is no row
    // to scroll to, so only the wait remains.
    layer->onRevive(layer);
    EXPECT_EQ(layer->gameState, kStateRevive);
    // Nineteen frames are 0.475 s, just short of the half second.
    frames(19);
    EXPECT_EQ(layer->gameState, kStateRevive);
    // Play resumes after 0.5 s (and this empty board then goes on to its end at once).
    frames(1);
    EXPECT_NE(layer->gameState, kStateRevive);
    EXPECT_EQ(layer->boardNode->getPositionY(), boardY);
}

TEST_F(LevelStateTest, AShieldRevivesTheFirstLossForFreeAndOnlyOnce) {
    // Two shields with another item between them show that one shield is spent per loss and that
    // the remaining items keep their order.
    Config::_checkItem = {item("shield"), item("upball"), item("shield")};
    ASSERT_NE(start(1, 1), nullptr);
    ASSERT_TRUE(toPlay());
    PostLog revives("SureRevive");
    const int shots = layer->shotsLeft;
    // The shots are put at zero, so the count after the revive is exactly revive_step.
    layer->shotsLeft = 0;
    frames(1);
    EXPECT_EQ(revives.count, 1);
    EXPECT_EQ(revives.objects.at(0), layer);
    EXPECT_EQ(layer->dialogs.reviveCount, 0);
    EXPECT_EQ(layer->gameState, kStateRevive);
    EXPECT_EQ(layer->shotsLeft, Config::getBase("revive_step"));
    ASSERT_EQ(Config::_checkItem.size(), 2u);
    EXPECT_EQ(Config::_checkItem[0].idStr, "upball");
    EXPECT_EQ(Config::_checkItem[1].idStr, "shield");
    ASSERT_TRUE(framesUntil([this] { return layer->gameState == kStatePlay; }, 200));
    EXPECT_EQ(layer->shotsLeft, Config::getBase("revive_step"));
    EXPECT_GT(shots, 0);

    // The second shield gives the second free revive; the third loss opens the offer.
    layer->shotsLeft = 0;
    frames(1);
    EXPECT_EQ(revives.count, 2);
    ASSERT_TRUE(framesUntil([this] { return layer->gameState == kStatePlay; }, 200));
    layer->shotsLeft = 0;
    frames(1);
    EXPECT_EQ(revives.count, 2);
    EXPECT_EQ(layer->dialogs.reviveCount, 1);
    EXPECT_TRUE(Config::_checkItem.size() == 1u && Config::_checkItem[0].idStr == "upball");
}

// ---- over, bonus time, result --------------------------------------------------------------

TEST_F(LevelStateTest, AClearedBoardWinsThroughOverAndBonusTime) {
    // With the first threshold at 50, the 60 points added below earn one star before the level
    // ends, which the win show needs.
    Config::_levelInfoConfig[1].starScore = {50, 100, 150};
    ASSERT_NE(start(1, 1), nullptr);
    ASSERT_TRUE(toPlay());
    clearBoard();
    layer->addScore(60);
    layer->shotsLeft = 3;
    Node* role = layer->findUi("role");

    // Over and, with the board already empty, bonus time in the same frame.
    std::vector<eGameState> states = statesUntil(kStateBonus, 5);
    // The over state is missing from the list because it is entered and left within one step; its
    // entry action still ran, as the role checks below show.
    ASSERT_EQ(states, (std::vector<eGameState>{kStatePlay, kStateBonus}));
    // The win show of entering the over state (one star was reached before the end).
    EXPECT_EQ(layer->roleNode->getParent(), nullptr);
    EXPECT_EQ(layer->roleWorryNode->getParent(), nullptr);
    EXPECT_EQ(layer->roleSwapNode->getParent(), nullptr);
    EXPECT_EQ(layer->roleHappyNode->getParent(), role);
    EXPECT_TRUE(layer->roleHappyNode->isVisible());
    EXPECT_TRUE(layer->roleHappyTimeline->isLooping());
    EXPECT_EQ(layer->partnerTimeline->getStartFrame(), 210);
    bool shade = false;
    for (Node* child : layer->findUi("back")->getChildren()) {
        // The shade is recognised by its opacity of 125, since it has no name to look up here.
        if (child->getOpacity() == 125) shade = true;
    }
    EXPECT_TRUE(shade);
    // Bonus time's entry.
    EXPECT_FALSE(layer->isTouchEnabled());
    EXPECT_FALSE(layer->findUi("warning")->isVisible());
    EXPECT_EQ(layer->findUi("over_line")->getColor(), engine::Color3B::white());
    EXPECT_EQ(effectsPlayed("audio/Kivra2_bonus.mp3"), 1);

    // Three bonus shots, the jar bonus, the 1.0 s wait, then the win dialog.
    ASSERT_TRUE(framesUntil([this] { return layer->shotsLeft == 0; }, 40 * 4));
    // The shots have reached zero, but the bonus is still in step 1; the jar bonus has not begun
    // yet.
    EXPECT_EQ(layer->bonusStep, 1);
    ASSERT_TRUE(framesUntil([this] { return layer->gameState == kStateResult; }, 40 * 60));
    EXPECT_EQ(layer->dialogs.winCount, 1);
    EXPECT_EQ(layer->dialogs.winType, 0);
    EXPECT_EQ(layer->dialogs.failCount, 0);
    EXPECT_EQ(layer->dialogs.reviveCount, 0);
    EXPECT_EQ(user()->getWin(), 1);
    EXPECT_GE(user()->getStar(), 1);
    EXPECT_GT(user()->getCurScore(), 60) << "the jar bonus scores";
}

TEST_F(LevelStateTest, TheLastShotThatClearsTheBoardIsNotALoss) {
    Config::_levelInfoConfig[1].starScore = {50, 100, 150};
    ASSERT_NE(start(1, 1), nullptr);
    ASSERT_TRUE(toPlay());
    clearBoard();
    layer->shotsLeft = 0;
    // The empty board outweighs the missing shots, so the level goes through bonus time instead of
    // losing. No score was added by hand, so the star for the win dialog can come from the bonus.
    std::vector<eGameState> states = statesUntil(kStateResult, 40 * 60);
    EXPECT_EQ(states, (std::vector<eGameState>{kStatePlay, kStateBonus, kStateResult}));
    EXPECT_EQ(layer->dialogs.winCount, 1);
    EXPECT_EQ(layer->dialogs.reviveCount, 0);
}

TEST_F(LevelStateTest, ALevelThatEndsWithoutAStarOpensTheFailDialog) {
    // Thresholds far out of reach keep the level without a star even after the bonus points.
    Config::_levelInfoConfig[1].starScore = {100000, 200000, 300000};
    ASSERT_NE(start(1, 1), nullptr);
    ASSERT_TRUE(toPlay());
    clearBoard();
    layer->shotsLeft = 0;
    Node* roleParent = layer->roleNode->getParent();
    ASSERT_TRUE(framesUntil([this] { return layer->gameState == kStateResult; }, 40 * 60));
    EXPECT_EQ(layer->roleNode->getParent(), roleParent) << "no win show without a star";
    // 2 marks a level that ended without meeting its win conditions, unlike the 0 of a lost one,
    // which would bring up the revive offer.
    EXPECT_EQ(user()->getWin(), 2);
    EXPECT_EQ(layer->dialogs.failCount, 1);
    EXPECT_EQ(layer->dialogs.reviveCount, 0) << "an empty board offers no revive";
}

TEST_F(LevelStateTest, AKeyLevelEntersBonusTimeOnlyOnceItsKeyIsTaken) {
    ASSERT_NE(start(1, 4), nullptr);
    ASSERT_TRUE(toPlay());
    ASSERT_FALSE(layer->goalKeyReady);
    clearBoard();
    // Emptying the board by hand does not take the key, so the level stays in the over state for a
    // whole second.
    frames(40);
    EXPECT_EQ(layer->gameState, kStateOver);
    layer->goalKeyReady = true;
    frames(1);
    EXPECT_EQ(layer->gameState, kStateBonus);
}

TEST_F(LevelStateTest, BonusShotsComeFromTheShotsOrWholeSecondsLeft) {
    // Seconds left 7.9: seven shots, each taking a second.
    ASSERT_NE(start(1, 2), nullptr);
    ASSERT_TRUE(toPlay());
    clearBoard();
    layer->timeLeft = 7.925f;  // 7.9 after this frame's tick
    frames(1);
    ASSERT_EQ(layer->gameState, kStateBonus);
    ASSERT_NEAR(layer->timeLeft, 7.9f, 1e-4);
    // The setting is in milliseconds; the frame count below needs seconds.
    const float interval = static_cast<float>(Config::getBase("over_frop_time")) / 1000.0f;
    ASSERT_TRUE(framesUntil([this] { return layer->bonusStep == 1; }, 100));
    // Seven shots have six gaps between them, as the first goes off when step 1 begins. Two extra
    // frames allow for rounding.
    frames(static_cast<int>(std::ceil(6 * interval / kFrame)) + 2);
    // Seven whole seconds are used up: 7.9 - 7 = 0.9. The rest is less than a second, so the
    // further 40 frames must bring no eighth shot.
    EXPECT_NEAR(layer->timeLeft, 0.9f, 1e-4);
    frames(40);
    EXPECT_NEAR(layer->timeLeft, 0.9f, 1e-4);
    runner().reset();

    // Neither limit: straight to the jar bonus.
    Config::_levelInfoConfig[1].shootNum = 0;
    Config::_levelInfoConfig[1].time = 0.0f;
    ASSERT_NE(start(1, 1), nullptr);
    ASSERT_TRUE(toPlay());
    clearBoard();
    ASSERT_TRUE(framesUntil([this] { return layer->gameState == kStateBonus; }, 5));
    ASSERT_TRUE(framesUntil([this] { return layer->bonusStep != 0; }, 100));
    EXPECT_EQ(layer->bonusStep, 2) << "no bonus shot: straight to the jar bonus";
    frames(1);
    EXPECT_EQ(layer->bonusStep, 3) << "the first jar launch runs in the next frame";
}

TEST_F(LevelStateTest, TheJarBonusLaunchesHalfOfItsBubblesInGroupsOfFive) {
    Config::_baseConfig["over_shoot_num_per"] = 1000;
    Config::_baseConfig["over_shoot_clear_min"] = 100000;
    Config::_baseConfig["over_shoot_clear_max"] = 100001;
    const float groupTime = static_cast<float>(Config::getBase("over_shoot_time")) / 1000.0f;
    struct Case {
        int sum;
        int atOnce;
        int total;
    };
    // Half the sum is rounded down, with at least one launched and at most five in the first
    // group. 11 gives 5 at once; 12 gives 6, of which the sixth follows in a second group; 0 still
    // gives 1.
    const Case cases[] = {{0, 1, 1}, {3, 1, 1}, {4, 2, 2}, {11, 5, 5}, {12, 5, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sum);
        ASSERT_NE(start(1, 1), nullptr);
        ASSERT_TRUE(toPlay());
        clearBoard();
        // Caught bubbles spread over the jars.
        for (int i = 0; i < 5; ++i) layer->jarCounts[i] = c.sum / 5 + (i < c.sum % 5 ? 1 : 0);
        // Stop the per-frame step so that nothing is removed while we count.
        layer->paused = true;
        // Jumps straight to the step that starts the jar bonus, skipping the over state and the
        // bonus shots.
        layer->gameState = kStateBonus;
        layer->bonusStep = 2;
        layer->runBonusSteps();
        // Starting the jar bonus takes the collision shapes off the balls and jars checked here,
        // while the box keeps its shape.
        EXPECT_EQ(layer->findUi("bottom/ball1")->getPhysicsBody()->getShapes().size(), 0u);
        EXPECT_EQ(layer->findUi("bottom/jar3")->getPhysicsBody()->getShapes().size(), 0u);
        EXPECT_EQ(layer->findUi("bottom/box2")->getPhysicsBody()->getShapes().size(), 1u);
        // Children of the board node that are present even without bubbles; they are subtracted to
        // count just the launched ones.
        const int fixed = 2;
        frames(1);
        EXPECT_EQ(static_cast<int>(layer->boardNode->getChildrenCount()) - fixed, c.atOnce);
        EXPECT_EQ(layer->bonusStep, 3);
        // Five group times are far longer than the second group needs, so the total also shows
        // that nothing more is launched after it.
        frames(static_cast<int>(std::ceil(5 * groupTime / kFrame)) + 1);
        EXPECT_EQ(static_cast<int>(layer->boardNode->getChildrenCount()) - fixed, c.total);
        for (Node* child : layer->boardNode->getChildren()) {
            auto* b = dynamic_cast<ItemBubble*>(child);
            if (b == nullptr) continue;
            engine::PhysicsBody* body = b->getPhysicsBody();
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(body->getCategoryBitmask(), 0x4);
            // Launched bubbles have category 0x4 but collide only with 0x8, so they pass through
            // each other. The zero contact mask means they ask for no contact callbacks.
            EXPECT_EQ(body->getCollisionBitmask(), 0x8);
            EXPECT_EQ(body->getContactTestBitmask(), 0x0);
        }
        runner().reset();
        engine::AutoreleasePool::drain();
    }
}

// ---- the timed match ---------------------------------------------------------------------

TEST_F(LevelStateTest, TheTimedMatchRunsItsClockFromReadyAndEndsWithTheWinDialog) {
    for (bool enough : {true, false}) {
        SCOPED_TRACE(enough ? "above the record's score" : "below it");
        user()->setTimeID(1);
        Config::_timeConfig[1].time = 3.0f;
        ASSERT_NE(start(Config::getChaptersID(1), 4, kGameTime), nullptr);
        ASSERT_TRUE(toReady());
        const float left = layer->timeModeLeft;
        frames(4);
        EXPECT_NEAR(layer->timeModeLeft, left - 0.1f, 1e-4) << "the clock runs in the ready state";
        // Tests the exact border: a score equal to the record's counts as a win, one point less
        // does not.
        layer->addScore(enough ? layer->timeInfo.score : layer->timeInfo.score - 1);
        std::vector<eGameState> states = statesUntil(kStateResult, 40 * 10);
        // No touch is made, so the match passes from ready to result without ever being in play.
        EXPECT_EQ(states, (std::vector<eGameState>{kStateReady, kStateResult}));
        // The clock stops at exactly zero and does not keep a negative remainder from the last
        // frame.
        EXPECT_EQ(layer->timeModeLeft, 0.0f);
        EXPECT_FALSE(layer->isTouchEnabled());
        EXPECT_TRUE(layer->logic->fallList.empty());
        // The win dialog of type 1 opens in both cases; only the win value tells a beaten score
        // from a missed one.
        EXPECT_EQ(layer->dialogs.winCount, 1);
        EXPECT_EQ(layer->dialogs.winType, 1);
        EXPECT_EQ(user()->getWin(), enough ? 1 : 0);
        auto* label = dynamic_cast<engine::Label*>(layer->findUi("time_back/time_time"));
        EXPECT_EQ(label->getString(), "0");
        runner().reset();
        engine::AutoreleasePool::drain();
    }
}

TEST_F(LevelStateTest, TheTimedResultWaitsForFallingBubbles) {
    user()->setTimeID(1);
    ASSERT_NE(start(Config::getChaptersID(1), 4, kGameTime), nullptr);
    ASSERT_TRUE(toPlay());
    ItemBubble* falling = layer->logic->bubbleList[0];
    // Moves a placed bubble into the fall list by hand. Its node keeps its parent, so it counts as
    // still falling.
    layer->logic->removeBubble(falling);
    layer->logic->fallList.pushBack(falling);
    layer->timeModeLeft = 0.0f;
    frames(5);
    EXPECT_EQ(layer->gameState, kStatePlay);
    // The test takes the bubble off its parent but leaves it in the fall list, so the next step
    // itself has to notice that it is gone and let the result open.
    falling->removeFromParent();
    frames(1);
    EXPECT_EQ(layer->gameState, kStateResult);
}

}  // namespace
