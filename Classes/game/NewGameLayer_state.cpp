// The level as a small state machine: the entry actions of each state, the per-frame step
// with its fixed order of work, the end and win tests, the celebration, the bonus time, the
// choice of the result dialog with the revive offer, and the revive itself.
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Clock.h"
#include "engine/Label.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/SceneRunner.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "game/FormTips.h"
#include "game/ItemBubble.h"
#include "game/ItemFrog.h"
#include "game/LogicBubble.h"
#include "game/NewGameLayer.h"
#include "game/PlayEffects.h"
#include "game/PlayField.h"
#include "model/User.h"
#include "scene/BoxFail.h"
#include "scene/BoxRevive.h"
#include "scene/BoxWin.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr const char* kTag = "NewGameLayer";

// Direction in degrees counter-clockwise from +x, as a velocity of the given speed.
Vec2 velocityOf(float direction, float speed) {
    // A direction of 90 gives (0, speed), straight up. Callers pass 90 minus a rightward lean, so
    // a lean of 30 becomes 60 and yields about (0.5, 0.87) times the speed.
    const double radians = engine::degreesToRadians(direction);
    return Vec2(static_cast<float>(speed * std::cos(radians)), static_cast<float>(speed * std::sin(radians)));
}

}  // namespace

bool NewGameLayer::isBoardEmpty() const {
    // Counts child nodes, not grid entries, so a bubble that has left the grid but still hangs
    // under boardNode keeps the board from being empty. Shots in flight sit under shootNode and
    // don't count until impactBubble moves them over. Up to two children may remain; one more
    // lasting child on boardNode would keep this false and hold up the bonus and its result.
    return boardNode->getChildrenCount() <= 2;
}

// ---- states ---------------------------------------------------------------------------

void NewGameLayer::changeState(eGameState state) {
    // Set before the entry actions run, so whatever they call already sees the new state.
    gameState = state;
    switch (state) {
    case kStateInit:
        playfx::setShown(findUi("bottom"), false);
        break;
    case kStateIntro:
        enterIntro();
        break;
    // Both states open touch, because the first touch in the ready state is what moves the game on
    // to play (see onTouchBegan).
    case kStateReady:
    case kStatePlay:
        playfx::setShown(findUi("bottom"), true);
        setTouchEnabled(true);
        playfx::setShown(swapEffect, true);
        break;
    case kStateRevive:
        break;
    case kStateOver:
        // Everything still on the grid is queued to drop. The list is a copy of bubbleList, which
        // commonWork hands to runBubblesDrop on the following frames.
        logic->dropList.clear();
        for (ItemBubble* bubble : logic->bubbleList) logic->dropList.pushBack(bubble);
        break;
    case kStateBonus:
        enterBonus();
        break;
    case kStateResult:
        showResultDialog();
        break;
    }
}

void NewGameLayer::enterIntro() {
    // Scroll so that the lowest visibleLines rows come into view (no move for a short board).
    const int rows = logic->rowCount();
    // Row 0 is at the top and y falls with the row number, so on a tall board y is negative and
    // the board moves up by -y. The factor 0.001 gives a steady 1000 units per second: y = -1500
    // is a move of 1500 in 1.5 seconds.
    const float y = logic->getPosByRowCol(rows - visibleLines - 1, 0).y + logic->radius;
    boardNode->runAction(engine::Sequence::create({
        engine::DelayTime::create(0.5f),
        engine::MoveBy::create(-y * 0.001f, Vec2(0.0f, -y)),
        engine::CallFunc::create([this] {
            const std::string style = std::to_string(dropStyle);
            playfx::setShown(findUi("bottom/drop_back_" + style), true);
            playfx::setShown(findUi("bottom/drop_front_" + style), true);
        }),
        engine::DelayTime::create(0.3f),
        engine::CallFunc::create([this] { showGoalTip(); }),
    }));
}

void NewGameLayer::enterBonus() {
    // The bonus state doesn't run updateWarning, so a red line or a warning left from play would
    // stay on screen if it weren't cleared here.
    if (Node* line = findUi("over_line")) line->setColor(engine::Color3B::white());
    playfx::setShown(findUi("warning"), false);
    setTouchEnabled(false);
    // At 0 runBonusSteps just refreshes the view, which holds the sequence still while the banner
    // plays. A later step left over here would start the jar launches or the result too soon.
    bonusStep = 0;
    engine::Timeline* tl = nullptr;
    Node* banner = playfx::loadAnimated("res/ef_bonus_time.csb", &tl);
    addChild(banner);
    tl->play("ani", false);
    banner->runAction(playfx::removeAfter(2.2f));
    playfx::playSound("audio/Kivra2_bonus.mp3");
    runAction(playfx::callAfter(2.0f, [this] { startBonusShots(); }));
}

void NewGameLayer::showGoalTip() {
    // A timed match uses tip 6 whatever its winType. The goal value is the time limit cut to whole
    // seconds for type 2, the number of shots for types 3 and 4, and 0 otherwise.
    int tipType = gameType == kGameTime ? 6 : levelInfo.winType;
    int goalValue = 0;
    if (levelInfo.winType == 2) {
        goalValue = static_cast<int>(levelInfo.time);
    } else if (levelInfo.winType == 3 || levelInfo.winType == 4) {
        goalValue = levelInfo.shootNum;
    }
    if (FormTips* tip = FormTips::create(tipType, goalValue)) {
        engine::Size win = engine::SceneRunner::instance().getWinSize();
        tip->setPosition(Vec2(win.width / 2.0f, win.height / 2.0f));
        addChild(tip, 101);
    }
    // Outside the test above, so touch opens even when no tip could be created.
    setTouchEnabled(true);
    playfx::playSound("audio/Kivra2_mubiaochuqian.mp3");
}

// ---- per-frame step -------------------------------------------------------------------

void NewGameLayer::update(float dt) {
    // A frame longer than half a second is dropped whole: neither the clocks nor the board
    // advance, so a stall of 0.8 seconds costs the player no time.
    if (paused || dt > 0.5f) return;
    if (Config::_isNewbie) newbieTimer += dt;
    // The init, revive and result states fall to the default and do no work. That keeps the clocks
    // still and leaves boardNode to the scroll action that onRevive starts.
    switch (gameState) {
    case kStateIntro:
        onCheckBubble();
        break;
    case kStateReady:
        // A story level waits for the first touch before its clock and descent start; a timed
        // match already runs in the ready state.
        if (gameType != kGameTime) break;
        timeLeft -= dt;
        commonWork(dt);
        break;
    case kStatePlay:
        timeLeft -= dt;
        commonWork(dt);
        break;
    case kStateOver:
        // timeLeft isn't reduced here, unlike in play. The seconds left when the level was
        // finished are what startBonusShots turns into bonus shots.
        commonWork(dt);
        break;
    case kStateBonus:
        runBonusSteps();
        break;
    default:
        break;
    }
}

void NewGameLayer::commonWork(float dt) {
    // Goes first because it moves the board and the shots and refreshes bottomBubble and topRow,
    // which the row display, the contacts and the end test below read in the same frame.
    updateShoot(dt);
    onCheckBubble1();
    if (gameState == kStatePlay) checkShootCollision();
    // Counted before the clear and drop runs work on these two lists, so the sound matches the
    // whole batch gathered by this frame.
    checkGood(static_cast<int>(logic->dropList.size() + logic->clearList.size()));
    runBubblesClear();
    runBubblesDrop(logic->dropList);

    if (gameType == kGameTime) {
        timeModeLeft -= dt;
        if (timeModeLeft <= 0.01f) {
            setTouchEnabled(false);
            // Set to exactly 0 because checkOver tests for 0 or less; a remainder of 0.005 would
            // otherwise let the match run one frame longer. trackTopRow uses the same 0.01 limit
            // to stop adding rows.
            timeModeLeft = 0.0f;
        }
        if (auto* label = dynamic_cast<engine::Label*>(findUi("time_back/time_time"))) {
            label->setString(std::to_string(static_cast<int>(timeModeLeft)));
        }
    }

    logic->checkDroping();
    updateView();

    // The end test.
    if (checkOver()) {
        if (gameType == kGameTime) {
            setTouchEnabled(false);
            // The match waits in its present state, with touch closed, until the falling bubbles
            // are gone, and is judged only then. checkWin sets the flag from the score alone, so
            // crossing the over line ends a timed match but doesn't decide it.
            if (logic->fallList.empty()) {
                checkWin();
                changeState(kStateResult);
            }
            checkInRect();
        } else if (user->getWin() != 0) {
            // checkOver stays true for many frames while the board empties. This test lets the
            // state entry and the celebration happen once, on the first of them.
            if (gameState != kStateOver) {
                changeState(kStateOver);
                if (user->getStar() > 0) playWinShow();
            }
            if (isBoardEmpty() && goalKeyReady) {
                changeState(kStateBonus);
            } else {
                // Refilled each frame from what is still on the grid, so the next pass through
                // runBubblesDrop gets the bubbles that remain, until the board is empty and the
                // goal key is ready.
                logic->dropList.clear();
                for (ItemBubble* bubble : logic->bubbleList) logic->dropList.pushBack(bubble);
                checkInRect();
            }
        } else {
            changeState(kStateResult);
        }
    } else if (isBoardEmpty()) {
        checkWin();
        changeState(kStateResult);
    }
}

// ---- end and win tests ----------------------------------------------------------------

bool NewGameLayer::checkOver() {
    const bool story = gameType != kGameTime;
    // Losses by time or by shots wait for the last shot to land, since it may still clear the
    // board. The order of tests matters too: levelDone comes first, so a level finished in the
    // same frame as its time limit isn't turned into a loss. A true result means the level has
    // ended, not that it is lost; a loss is marked by setting the win flag to 0.
    const bool noShot = logic->shootList.empty();
    // A key, the boss or the collection finished the level.
    if (levelDone) return true;
    // The time limit ran out. A board cleared by the last second is not a loss.
    if (story && levelInfo.time > 0.0f && timeLeft <= 0.0f && noShot) {
        if (!logic->bubbleList.empty()) user->setWin(0);
        return true;
    }
    // The shots ran out; a pending drop check may still empty the board.
    bool checkLine = false;
    if (story && levelInfo.shootNum > 0 && shotsLeft <= 0 && noShot) {
        if (dropCheckPending) {
            // With the last shot spent and a drop check open, the loss is put off to a later frame
            // and touch is closed meanwhile. The over-line and empty-board tests below still
            // apply.
            setTouchEnabled(false);
            checkLine = true;
        } else {
            if (!logic->bubbleList.empty()) user->setWin(0);
            return true;
        }
    }
    // The timed match's clock ran out.
    if (!checkLine && !story && timeModeLeft <= 0.0f) {
        setTouchEnabled(false);
        return true;
    }
    // The lowest bubble crossed the over line.
    Node* overLine = findUi("over_line");
    if (bottomBubble != nullptr && overLine != nullptr) {
        // The bubble and the line have different parents, so both are compared in world space. The
        // bubble's lower edge counts: a centre at 200 with radius 40 gives 160, which is over a
        // line at 165 but not over one at exactly 160.
        Vec2 lowest = boardNode->convertToWorldSpace(bottomBubble->getPosition() - Vec2(0.0f, logic->radius));
        Node* parent = overLine->getParent();
        Vec2 line = parent != nullptr ? parent->convertToWorldSpace(overLine->getPosition()) : overLine->getPosition();
        if (lowest.y < line.y) {
            user->setWin(0);
            return true;
        }
    }
    // Nothing placed and nothing flying.
    if (logic->bubbleList.empty() && noShot) return true;
    // No bubble left on the grid.
    return bottomBubble == nullptr;
}

bool NewGameLayer::checkWin() {
    const int score = user->getCurScore();
    if (gameType == kGameTime) {
        // A timed match can go either way here. In a story level this method can lower the flag to
        // 2 for a missed goal but never raises it to 1, so a loss recorded earlier stands.
        bool won = score >= timeInfo.score;
        user->setWin(won ? 1 : 0);
        return won;
    }
    // A score goal of 0 means the level has none.
    if (levelInfo.score > 0 && score < levelInfo.score) {
        user->setWin(2);
        return false;
    }
    for (const stCollectInfo& goal : levelInfo.collection) {
        auto it = collectedCounts.find(goal.bubble.idStr);
        // A kind that was never collected has no entry and counts as 0, so it fails a goal of 1 or
        // more.
        int have = it != collectedCounts.end() ? it->second : 0;
        if (have < goal.count) {
            user->setWin(2);
            return false;
        }
    }
    if (user->getStar() <= 0) {
        user->setWin(2);
        return false;
    }
    return user->getWin() == 1;
}

void NewGameLayer::checkGood(int count) {
    if (count < 6) return;
    // Sizes 6, 7, 8 and 9 pick sounds 0 to 3, and 10 or more all share sound 4.
    const int index = count >= 10 ? 4 : count - 6;
    playfx::playSound("audio/Kivra2_good_" + std::to_string(index) + ".mp3");
}

// ---- rows shown and hidden ------------------------------------------------------------

void NewGameLayer::onCheckBubble() {
    const int rows = logic->rowCount();
    // The board is moving under the intro scroll, so the top row is worked out afresh each frame.
    // It is held to the row count in case the screen's top edge lies below the last row.
    topRow = logic->getRowColByPos(playTopInBoard()).row;
    if (topRow > rows) topRow = rows;
    // One row above the top edge stays visible as a margin: with topRow 10, rows 0 to 8 are hidden
    // and row 9 is kept. onCheckBubble1 shows hidden rows again as the board comes down.
    for (int r = 0; r <= topRow - 2; ++r) {
        auto row = logic->rows.find(r);
        if (row == logic->rows.end()) continue;
        for (ItemBubble* bubble : row->second) {
            if (bubble != nullptr) bubble->setVisible(false);
        }
    }
}

void NewGameLayer::onCheckBubble1() {
    if (topRow < 0) return;
    const int rows = logic->rowCount();
    // Keeps the pair of rows within the board: with 10 rows and topRow 9, topRow becomes 8 and
    // rows 8 and 9 are shown. A board of one row gives -1, and the lookup below skips the row that
    // doesn't exist. The changed topRow is also what later steps such as allowFunctionsOnce read.
    if (topRow + 2 > rows) topRow = rows - 2;
    for (int r = topRow; r <= topRow + 1; ++r) {
        auto row = logic->rows.find(r);
        if (row == logic->rows.end()) continue;
        for (ItemBubble* bubble : row->second) {
            if (bubble != nullptr) bubble->setVisible(true);
        }
    }
}

// ---- the end of a level ---------------------------------------------------------------

void NewGameLayer::playWinShow() {
    for (Node* pose : {roleWorryNode, roleSwapNode, roleNode}) {
        if (pose != nullptr) pose->removeFromParent();
    }
    if (roleHappyNode != nullptr) roleHappyNode->setVisible(true);
    if (roleHappyTimeline != nullptr) roleHappyTimeline->gotoFrameAndPlay(0, 100, true);

    engine::Timeline* tl = nullptr;
    Node* effect = playfx::loadAnimated("res/ef_battle_effect1.csb", &tl);
    effect->setPosition(Vec2(360.0f, 640.0f));
    addChild(effect);
    tl->play("ani", true);

    if (Node* back = findUi("back")) {
        auto* shade = engine::Sprite::createWithFrame(Config::safeSpriteFrame("bt_review_heimu.png"));
        if (shade != nullptr) {
            engine::Size win = engine::SceneRunner::instance().getWinSize();
            // The screen centre is converted into the background's own space, so the shade is
            // centred on the screen wherever that node sits.
            shade->setPosition(back->convertToNodeSpace(Vec2(win.width / 2.0f, win.height / 2.0f)));
            shade->setOpacity(125);
            back->addChild(shade);
        }
    }
    if (partnerTimeline != nullptr) partnerTimeline->gotoFrameAndPlay(210, 310, true);
}

// ---- bonus time -----------------------------------------------------------------------

void NewGameLayer::startBonusShots() {
    int count = 0;
    if (levelInfo.shootNum > 0) {
        // What is left of the limit becomes shots: 7 unused shots give 7, and 4.8 seconds give 4.
        // A shot limit takes precedence over a time limit.
        count = shotsLeft;
    } else if (levelInfo.time > 0.0f) {
        count = static_cast<int>(timeLeft);
    }
    // With nothing left over, the sequence skips to step 2, the jar launches. Otherwise it stays
    // at 0 until the first bonusShot sets it to 1.
    bonusStep = count > 0 ? 0 : 2;
    frog->clearInBase();
    engine::Random::seed(static_cast<uint32_t>(engine::Clock::getEpochSeconds()));

    // Taken once and copied into each delayed call. The point stays valid because updateShoot,
    // which lowers the board, doesn't run in the bonus state.
    const Vec2 from = Config::convertPosTo(frog->getCurBubbleBack(), boardNode);
    const float interval = static_cast<float>(Config::getBase("over_frop_time")) / 1000.0f;
    for (int i = 0; i < count; ++i) {
        runAction(playfx::callAfter(static_cast<float>(i) * interval, [this, from] { bonusShot(from); }));
    }
    if (count > 0) {
        runAction(playfx::callAfter(static_cast<float>(count) * interval, [] {}));
    }
}

void NewGameLayer::bonusShot(const Vec2& from) {
    // Set before a bubble is created, so the sequence goes on even if creation fails;
    // runBonusSteps leaves this step once the board is empty.
    bonusStep = 1;
    const int limit = Config::getBase("over_frop_angle");
    const int a = engine::Random::range(-limit, limit);
    const int speed = engine::Random::range(Config::getBase("over_frop_speed_min"), Config::getBase("over_frop_speed_max"));
    // The same angle turns the frog below: a = 30 leans both the frog and the flight 30 degrees to
    // the right.
    const Vec2 velocity = velocityOf(static_cast<float>(90 - a), static_cast<float>(speed));

    ItemBubble* current = frog->getCurBubble();
    // Read before nextBubble below changes the loaded bubble, so the colour that flies is the one
    // the player saw.
    const std::string id = current != nullptr ? current->infoRef().idStr : LogicBubble::getRandBubbleID();
    ItemBubble* bubble = createBubble(id, stRowCol(0, 0));
    frog->setFrogRotate(static_cast<float>(a));
    if (bubble != nullptr) {
        boardNode->addChild(bubble);
        bubble->setPosition(from);
        addDropBubblePhysics(bubble, velocity);
    }

    if (levelInfo.shootNum > 0) {
        // The remaining shots or seconds go down with each launch, so the view refreshed below
        // counts them off.
        shotsLeft -= 1;
    } else if (levelInfo.time > 0.0f) {
        timeLeft -= 1.0f;
    }
    updateView();
    frog->nextBubble(boardNode, logic->bubbleList, 1100.0f, true);
}

void NewGameLayer::jarBonusLaunch(const Vec2& from) {
    // Ahead of the early return below, so that a failed creation can't leave the sequence waiting
    // at step 2.
    bonusStep = 3;
    const float limit = static_cast<float>(Config::getBase("over_shoot_angle"));
    const float a = engine::Random::real(-limit, limit);
    const int speed = engine::Random::range(Config::getBase("over_shoot_speed_min"), Config::getBase("over_shoot_speed_max"));
    const Vec2 velocity = velocityOf(90.0f - a, static_cast<float>(speed));

    ItemBubble* bubble = createBubble(LogicBubble::getRandBubbleID(), stRowCol(0, 0));
    if (bubble == nullptr) return;
    boardNode->addChild(bubble);
    bubble->setPosition(Vec2(from.x - 80.0f, from.y + 50.0f));
    addDropBubblePhysics(bubble, velocity);
    bubble->setClearLv(0);
    // It bounces off the walls and blocks only; no jar catches it.
    if (engine::PhysicsBody* body = bubble->getPhysicsBody()) setPlayMasks(body, kPartJarBonusShot);

    // Each bubble clears itself after its own random wait, given in milliseconds: bounds of 1000
    // and 2000 would mean 1 to 2 seconds. Once the launches are over, these clears are what
    // empties the board and ends step 3.
    const float wait = engine::Random::real(static_cast<float>(Config::getBase("over_shoot_clear_min")) / 1000.0f,
                                            static_cast<float>(Config::getBase("over_shoot_clear_max")) / 1000.0f);
    const int score = Config::getBase("over_shoot_score_" + std::to_string(levelInfo.winType));
    bubble->runAction(playfx::callAfter(wait, [this, bubble, score] { runBubbleClear(bubble, score); }));
}

void NewGameLayer::runBonusSteps() {
    updateView();
    // Separate tests rather than a chain, so a board found empty in step 1 goes on to the jar
    // launches in the same frame.
    if (bonusStep == 1) {
        checkInRect();
        if (isBoardEmpty()) bonusStep = 2;
    }
    if (bonusStep == 2) {
        stopPegsAndJars();
        launchJarBonus();
    }
    if (bonusStep == 3) {
        checkInRect();
        if (isBoardEmpty()) {
            // Step 4 does nothing but wait. Without it the empty board would schedule a new timer
            // on each frame of the one-second pause.
            bonusStep = 4;
            runAction(playfx::callAfter(1.0f, [this] { bonusStep = 5; }));
        }
    }
    if (bonusStep == 5) {
        // Judged after the bonus, so the score and stars are read as they stand once all launches
        // are done.
        checkWin();
        changeState(kStateResult);
    }
}

void NewGameLayer::stopPegsAndJars() {
    // The blocks stay.
    for (const auto& part : {std::make_pair("bottom/ball", 4), std::make_pair("bottom/jar", 5)}) {
        for (int i = 1; i <= part.second; ++i) {
            if (Node* node = findUi(part.first + std::to_string(i))) {
                // The nodes stay on screen, but without shapes they no longer collide with the
                // bubbles launched next.
                if (engine::PhysicsBody* body = node->getPhysicsBody()) body->removeAllShapes();
            }
        }
    }
}

void NewGameLayer::launchJarBonus() {
    int sum = 0;
    for (int i = 0; i < 5; ++i) {
        // The counts are keyed from 0 to 4, while the jar nodes below are numbered from 1 to 5.
        auto it = jarCounts.find(i);
        if (it != jarCounts.end()) sum += it->second;
    }
    // The catches of a long timed match times the rate leave the int range.
    const int64_t perMille = int64_t{Config::getBase("over_shoot_num_per")} * sum;
    const int n = Config::toIntSaturated(static_cast<float>(perMille) / 1000.0f);
    // The rate is per thousand catches: 40 catches at a rate of 300 give n = 12 and so 6 launches.
    // The lower bound of 1 matters even with no catches, because it is jarBonusLaunch that moves
    // the sequence on to step 3.
    const int shots = n > 3 ? n / 2 : 1;
    const float groupTime = static_cast<float>(Config::getBase("over_shoot_time")) / 1000.0f;

    // Groups of up to five launches, one from each jar.
    int k = 0;
    while (k < shots) {
        // k counts launches, not groups, so the second group waits five times groupTime: with 0.2
        // seconds it starts after 1 second. Six launches make one group of five and one of a
        // single bubble.
        const float delay = static_cast<float>(k) * groupTime;
        playfx::playSound("audio/Kivra2_jianglifashe.mp3");
        for (int jar = 1; jar <= 5 && k < shots; ++jar, ++k) {
            Vec2 from;
            if (Node* node = findUi("bottom/jar" + std::to_string(jar))) {
                const engine::Size size = node->getContentSize();
                from = Config::convertPosTo(node, boardNode) + Vec2(size.width / 2.0f, size.height / 2.0f);
            }
            runAction(playfx::callAfter(delay, [this, from] { jarBonusLaunch(from); }));
        }
    }
}

// ---- result and revive ----------------------------------------------------------------

void NewGameLayer::showResultDialog() {
    if (gameType == kGameTime) {
        openWinDialog(1);
        return;
    }
    // A revive is offered for a board that still holds bubbles. If the board is empty and a goal
    // was missed, more time or shots wouldn't help, so that case goes to the fail dialog.
    if (!isBoardEmpty() && user->getWin() != 1) {
        // One "shield" gives one free revive.
        for (std::size_t i = 0; i < Config::_checkItem.size(); ++i) {
            if (Config::_checkItem[i].idStr != "shield") continue;
            engine::NotificationCenter::instance().post("SureRevive", this);
            // Searched again instead of reusing i, since code that answers the notification may
            // have changed the list. One entry is removed, so a second shield is kept for another
            // revive.
            for (std::size_t j = 0; j < Config::_checkItem.size(); ++j) {
                if (Config::_checkItem[j].idStr == "shield") {
                    Config::_checkItem.erase(Config::_checkItem.begin() + static_cast<std::ptrdiff_t>(j));
                    break;
                }
            }
            return;
        }
        openReviveDialog();
        return;
    }
    if (user->getWin() == 1) {
        openWinDialog(0);
    } else {
        openFailDialog();
    }
}

void NewGameLayer::onRevive(engine::Ref* object) {
    // A non-null object means the revive was accepted; null means it was declined, and the result
    // dialog follows.
    if (object != nullptr) {
        paused = false;
        // Both flags must be reset before play resumes: a win flag of 0 would send the next end
        // test straight to the result, and levelDone would make checkOver true at once.
        user->setWin(1);
        levelDone = false;
        timeLeft += static_cast<float>(Config::getBase("revive_time"));
        shotsLeft = Config::addSaturated(shotsLeft, Config::getBase("revive_step"));
        changeState(kStateRevive);

        // Measured from the lowest bubble as it is now; with none there is nothing to scroll.
        bottomBubble = logic->findBottom();
        engine::CallFunc* play = engine::CallFunc::create([this] { changeState(kStatePlay); });
        if (bottomBubble != nullptr) {
            // Brings the top edge of this row to the top of the screen. With 10 visible lines and
            // the lowest bubble in row 24 it is row 15, so rows 15 to 24 show.
            const float y = logic->getPosByRowCol(bottomBubble->getRow() - visibleLines + 1, 0).y + logic->radius;
            const float height = getContentSize().height;
            const float distance = height - y - boardNode->getPositionY();
            boardNode->runAction(engine::Sequence::create({
                engine::DelayTime::create(0.5f),
                engine::MoveTo::create(std::fabs(distance) * 0.0005f, Vec2(0.0f, height - y)),
                play,
            }));
        } else {
            boardNode->runAction(engine::Sequence::create({engine::DelayTime::create(0.5f), play}));
        }
        return;
    }

    if (user->getWin() != 1) {
        if (Node* role = findUi("role")) {
            engine::Timeline* tl = nullptr;
            Node* crying = playfx::loadAnimated("res/ani_kivra_kuqi.csb", &tl);
            role->removeAllChildren();
            crying->setScale(1.5f);
            role->addChild(crying);
            tl->play("ani", true);
        }
    }
    if (user->getWin() == 1) {
        openWinDialog(0);
    } else {
        openFailDialog();
    }
}

// ---- result dialogs ------------------------------------------------------------------

void NewGameLayer::openWinDialog(int type) {
    // The counters record that a dialog was asked for; they go up even if the box can't be
    // created. Type 1 is the timed match, type 0 a story level.
    dialogs.winCount += 1;
    dialogs.winType = type;
    engine::logInfo(kTag, "level %d: win dialog (%d), score %d, stars %d", levelInfo.id, type, user->getCurScore(),
                    user->getStar());
    if (BoxWin* box = BoxWin::create(type)) addChild(box, 100);
}

void NewGameLayer::openFailDialog() {
    dialogs.failCount += 1;
    engine::logInfo(kTag, "level %d: fail dialog, win flag %d, score %d", levelInfo.id, user->getWin(),
                    user->getCurScore());
    if (BoxFail* box = BoxFail::create()) addChild(box, 100);
}

void NewGameLayer::openReviveDialog() {
    dialogs.reviveCount += 1;
    engine::logInfo(kTag, "level %d: revive offer", levelInfo.id);
    if (BoxRevive* box = BoxRevive::create()) addChild(box);
}
