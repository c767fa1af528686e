// Aiming by touch, firing, the flight of shots with their wall reflections, contacts and
// the snap into the grid; each frame also the board's descent, the top visible row, the
// progress bar, the catch-up scroll and the over-line warning.
#include <cmath>
#include <string>
#include <vector>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Assert.h"
#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Timeline.h"
#include "engine/Touch.h"
#include "engine/Widget.h"
#include "game/Flight.h"
#include "game/ItemBubble.h"
#include "game/ItemFrog.h"
#include "game/LogicBubble.h"
#include "game/NewGameLayer.h"
#include "game/PlayEffects.h"
#include "game/PlayField.h"
#include "model/User.h"

using engine::Node;
using engine::RefPtr;
using engine::RefVector;
using engine::Vec2;

// ---- aiming ------------------------------------------------------------------------

namespace {

// 90 − the direction from the launch point to the touch: 0 = straight up, positive to the
// right. Applied only strictly inside the aim limit.
void applyAim(ItemFrog* frog, float aimLimit, const Vec2& touch) {
    Node* ready = frog->getCurBubbleBack();
    if (ready == nullptr) return;
    Node* parent = ready->getParent();
    Vec2 origin = parent != nullptr ? parent->convertToWorldSpace(ready->getPosition()) : ready->getPosition();
    float angle = 90.0f - Config::angle(origin, touch);
    if (angle > -aimLimit && angle < aimLimit) frog->setFrogRotate(angle);
}

}  // namespace

bool NewGameLayer::onTouchBegan(engine::Touch* touch) {
    if (gameState == kStateReady) changeState(kStatePlay);
    touching = false;
    if (!paused && gameState == kStatePlay && isTouchEnabled() && touch != nullptr) {
        frog->setShowFZ(true);
        applyAim(frog, aimLimit, touch->getLocation());
        touching = true;
    }
    return true;
}

void NewGameLayer::onTouchMoved(engine::Touch* touch) {
    if (!touching || paused || gameState != kStatePlay || touch == nullptr) return;
    frog->setShowFZ(true);
    applyAim(frog, aimLimit, touch->getLocation());
}

void NewGameLayer::onTouchEnded(engine::Touch* touch) {
    frog->setShowFZ(false);
    if (touching && !paused && isTouchEnabled() && touch != nullptr) {
        Node* overLine = findUi("over_line");
        float lineY = 0.0f;
        if (overLine != nullptr) {
            Node* parent = overLine->getParent();
            lineY = (parent != nullptr ? parent->convertToWorldSpace(overLine->getPosition()) : overLine->getPosition()).y;
        }
        Vec2 at = convertToNodeSpace(touch->getLocation());
        if (at.y > lineY && gameState == kStatePlay && frog->getShoot()) {
            applyAim(frog, aimLimit, touch->getLocation());
            shoot();
            itemShotArmed = false;
        }
    }
    touching = false;
}

void NewGameLayer::onTouchCancelled(engine::Touch* /*touch*/) {
    frog->setShowFZ(false);
    touching = false;
}

// ---- firing --------------------------------------------------------------------------

void NewGameLayer::shoot() {
    if (energyShot == 1) {
        energyShot = 2;
    } else if (energyShot == 2) {
        energyShot = 0;
    }
    shotsLeft -= 1;

    ItemBubble* current = frog->getCurBubble();
    if (current == nullptr) return;
    const std::string id = current->infoRef().idStr;
    ItemBubble* flyer = addShootBubble(id);
    if (flyer != nullptr) {
        flyer->setPosition(Config::convertPosTo(current, shootNode));
        flyer->setRotation(frog->getFrogRotate());
    }

    frog->nextBubble(boardNode, logic->bubbleList, 1100.0f, false);
    playfx::playSound(id == "i" ? "audio/Kivra2_huoyanfashe.mp3" : "audio/Kivra2_fasheshengyin1.mp3");
}

ItemBubble* NewGameLayer::addShootBubble(const std::string& id) {
    ItemBubble* bubble = ItemBubble::create();
    if (bubble == nullptr) return nullptr;
    bubble->setInfo(id, true);
    logic->shootList.pushBack(bubble);
    shootNode->addChild(bubble);
    bubble->setState(kBubbleShoot);
    return bubble;
}

// ---- the frame step of shots and board -------------------------------------------------

void NewGameLayer::updateShoot(float dt) {
    if (dt <= 0.0f) return;
    boardNode->setPositionY(boardNode->getPositionY() - descentSpeed * dt);
    moveShots(dt);
    bottomBubble = logic->findBottom();
    if (!trackTopRow()) return;
    showProgress();
    if (bottomBubble == nullptr) return;
    catchUpScroll(dt);
    updateWarning();
}

void NewGameLayer::moveShots(float dt) {
    const float width = shootNode->getContentSize().width;
    const float height = shootNode->getContentSize().height;
    const float r = logic->radius;

    // Eight short passes, so that a fast shot cannot jump over a bubble between two tests.
    const float passTime = dt / 8.0f;
    for (int pass = 0; pass < 8; ++pass) {
        for (std::size_t i = 0; i < logic->shootList.size();) {
            RefPtr<ItemBubble> flyer(logic->shootList[i]);
            const stBubbleInfo& info = flyer->infoRef();
            const Vec2 from = flyer->getPosition();
            // Only shots of track 0 turn at the walls.
            const flight::Walls walls = info.track == 0 ? flight::Walls{0.0f, width} : flight::Walls{};
            const flight::Step step = flight::step(from, flight::headingOf(flyer->getRotation()),
                                                   static_cast<float>(info.speed) * passTime, r, walls);
            const Vec2 to = step.to;
            if (step.reflected) flyer->setRotation(step.heading.rotation);

            flyer->setPosition(to);
            flyer->setSpeed(to - from);

            if (to.y - r > height) {
                // Left the top of the play area.
                flyer->removeFromParent();
                logic->shootList.eraseObject(flyer.get());
                continue;
            }
            // A touch ends the frame's flight: the contact pass comes first.
            if (logic->getBubbleCollision(flyer.get()) != nullptr) return;
            ++i;
        }
    }
}

bool NewGameLayer::trackTopRow() {
    // The row at the top edge of the play area.
    const float layerHeight = getContentSize().height;
    Vec2 top = playTopInBoard();
    int row = logic->getRowColByPos(top).row;
    if (row == topRow && !(row == 0 && top.y < layerHeight)) return true;
    if (!dropCheckPending) dropRecheck = true;
    topRow = row;
    if (gameType == kGameTime && topRow == 0) {
        // The timed match adds rows at the top as the board comes down, until its clock ends.
        if (user->getWin() == 1 && gameState == kStatePlay) {
            if (timeModeLeft <= 0.01f) return false;
            addTimeBubbles(1);
        }
        bottomBubble = logic->findBottom();
        top = playTopInBoard();
        topRow = logic->getRowColByPos(top).row;
    }
    return true;
}

void NewGameLayer::showProgress() {
    // How far the top row has come down the board.
    if (auto* progress = dynamic_cast<engine::LoadingBar*>(findUi("pro_bar"))) {
        const int rows = logic->rowCount();
        const float percent = rows > 0 ? (1.0f - static_cast<float>(topRow) / static_cast<float>(rows)) * 100.0f : 100.0f;
        progress->setPercent(percent);
    }
}

void NewGameLayer::catchUpScroll(float dt) {
    // Scroll down until the row visibleLines above the lowest bubble reaches the top of
    // the screen.
    const float y0 = logic->getPosByRowCol(bottomBubble->getRow() - visibleLines, 0).y + logic->radius;
    if (getContentSize().height - y0 < boardNode->getPositionY()) {
        boardNode->setPositionY(boardNode->getPositionY() - fastSpeed * dt);
    }
}

void NewGameLayer::updateWarning() {
    // The lowest bubble is close to the over line, or the limits are running out.
    Node* overLine = findUi("over_line");
    if (overLine == nullptr) return;
    // The over line lies below the bubble, so its y in the bubble's own space is negative
    // and its distance below the bubble's lower edge is -y.
    const float lineBelow = -Config::convertPosTo(overLine, bottomBubble).y;
    bool warn = bottomBubble->getContentSize().height * static_cast<float>(Config::getBase("warning_lines")) > lineBelow;
    if (gameType == kGameStory) {
        if (levelInfo.time > 0.0f && timeLeft < static_cast<float>(Config::getBase("warning_time"))) warn = true;
        if (levelInfo.shootNum > 0 && shotsLeft < Config::getBase("warning_step")) warn = true;
    } else if (gameType == kGameTime) {
        if (timeModeLeft < static_cast<float>(Config::getBase("warning_time_time"))) warn = true;
    }

    if (warn) {
        overLine->setColor(engine::Color3B(255, 0, 0));
        if (!warned) {
            // The worried pose replaces the others.
            roleWorryNode->setVisible(true);
            roleWorryTimeline->gotoFrameAndPlay(250, 330, true);
            roleNode->setVisible(false);
            roleHappyNode->setVisible(false);
            roleSwapNode->setVisible(false);
            warningEffect->setVisible(true);
        }
        warned = true;
    } else {
        overLine->setColor(engine::Color3B::white());
        playfx::setShown(findUi("warning"), false);
        if (warned) {
            // Back to the idle pose, unless a dance is on.
            warningEffect->setVisible(false);
            roleWorryNode->setVisible(false);
            roleNode->setVisible(true);
            roleTimeline->gotoFrameAndPlay(0, 120, true);
            if (dancing) roleNode->setVisible(false);
        }
        warned = false;
    }
}

// ---- contacts -----------------------------------------------------------------------

void NewGameLayer::checkShootCollision() {
    const int lowest = bottomBubble != nullptr ? bottomBubble->getRow() : -1;
    const float r = logic->radius;

    // A copy: snapped shots leave the list without skipping the next one.
    const RefVector<ItemBubble> flyers = logic->shootList;
    for (ItemBubble* flyer : flyers) {
        if (!logic->shootList.contains(flyer)) continue;
        const Vec2 p = Config::convertPosTo(flyer, boardNode);
        allowFunctionsOnce(flyer, lowest);

        ItemBubble* target = logic->getBubbleCollision(flyer);
        RefPtr<ItemBubble> keepTarget(target);
        bool stuck = false;
        if (target != nullptr) {
            if (logic->isShootBubbleStop(flyer, target)) {
                stickShot(flyer, target);
                stuck = true;
            } else {
                passThrough(flyer, target);
            }
        }
        // The ceiling: a shot that reaches the board's top edge sticks there.
        if (flyer->infoRef().own == 0 && !stuck && p.y + r > 0.0f && p.x > 0.0f &&
            p.x < boardNode->getContentSize().width) {
            stickShot(flyer, nullptr);
            stuck = true;
        }
        if (stuck) {
            logic->findHitArounds(logic->hitList, flyer, 0, Config::getBase("bubble_hit_around"));
            runBubbleHits(flyer);
        }
    }
}

void NewGameLayer::allowFunctionsOnce(ItemBubble* flyer, int lowestRow) {
    // Each bubble's function may run once in this pass.
    for (int row = lowestRow; row >= topRow && row >= 0; --row) {
        auto it = logic->rows.find(row);
        if (it == logic->rows.end()) continue;
        for (ItemBubble* b : it->second) {
            if (b != nullptr) b->setHasFunc(false);
        }
    }
    flyer->setHasFunc(false);
}

void NewGameLayer::stickShot(ItemBubble* flyer, ItemBubble* target) {
    impactBubble(flyer);
    dealBubbleFunc(flyer, target);
    logic->shootList.eraseObject(flyer);
    // Its neighbours meet the touch rule; the shot ignores them from now on.
    std::vector<stRowCol> cells;
    logic->findAround(cells, flyer->getRC());
    for (const stRowCol& cell : cells) {
        ItemBubble* b = logic->getBubble(cell);
        if (b == nullptr) continue;
        RefPtr<ItemBubble> keep(b);
        dealBubbleHit(b, flyer);
        flyer->addIgnoreHit(b);
    }
}

void NewGameLayer::passThrough(ItemBubble* flyer, ItemBubble* target) {
    flyer->addIgnoreHit(target);
    if (flyer->infoRef().own == 1) dealBubbleFunc(flyer, target);
    // One boss part met is all of them met.
    if (target->infoRef().func == kFuncBossPart) {
        for (ItemBubble* part : bossBubbles) flyer->addIgnoreHit(part);
    }
    dealBubbleHit(target, flyer);
}

// ---- snapping -------------------------------------------------------------------------

void NewGameLayer::impactBubble(ItemBubble* bubble) {
    ENGINE_ASSERT(bubble != nullptr, "a snap places a shot bubble");
    RefPtr<ItemBubble> keep(bubble);
    const float r = logic->radius;
    const float theta = flight::headingOf(bubble->getRotation()).theta;
    const Vec2 bump(r * std::cos(theta) * 0.6f, r * std::sin(theta) * 0.6f);

    const Vec2 onBoard = Config::convertPosTo(bubble, boardNode);
    // Without clean-up: the bubble's running actions go on.
    bubble->removeFromParentAndCleanup(false);
    bubble->setPosition(onBoard);
    if (Node* trail = bubble->getChildByTag(kNodeFlightOnly)) {
        trail->removeFromParent();
    } else if (Node* ui = bubble->getUiNode()) {
        if (Node* inner = ui->getChildByTag(kNodeFlightOnly)) inner->removeFromParent();
    }
    boardNode->addChild(bubble);

    const stRowCol cell = logic->adjustBubble(bubble);
    bubble->setState(kBubbleFixed);
    logic->addBubble(bubble, cell);

    bubble->runAction(playfx::bumpMoves(bump));
    bubble->setRotation(0.0f);
}
