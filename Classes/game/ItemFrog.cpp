/*
 * Runs the launcher: a queue of bubble ids, the two bubbles that show its first two entries, the
 * shot lock, the allowed colours and the dotted aiming guide. The queue is the source of truth, so
 * methods change it first and then dress the bubbles from it. Advancing or swapping the queue also
 * animates the two bubbles and locks shooting meanwhile. update() redraws the guide from the
 * launch arm's rotation, between the walls that setBox() has stored.
 */
#include "game/ItemFrog.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "game/Flight.h"
#include "game/PlayEffects.h"
#include "model/User.h"

namespace {

const char* const kTag = "ItemFrog";
const char* const kLayout = "res/item_frog.csb";
const char* const kDotFrame = "line1.png";

// The shot lock on the launcher: a new lock replaces the one running.
constexpr int kShootLockTag = 101;
constexpr float kSwapTime = 0.2f;
// Added once per update and not scaled by dt, so the guide's dots drift by one spacing in 60
// updates.
constexpr float kPhaseStep = 0.016666668f;

}  // namespace

ItemFrog* ItemFrog::create(int type) { return engine::createAutoreleased<ItemFrog>(type); }

ItemFrog::~ItemFrog() = default;

bool ItemFrog::init(int kind) {
    if (!Node::init()) return false;
    type = kind;
    frogRoot = engine::LayoutLoader::createNode(kLayout);
    if (frogRoot == nullptr) return false;
    addChild(frogRoot);
    frogBack = frogRoot->getChildByName("back");
    if (frogBack == nullptr) {
        engine::logError(kTag, "%s has no \"back\"", kLayout);
        return false;
    }
    for (const char* name : {"launch", "ready", "wait"}) {
        // A missing slot is logged but does not fail init(), because the users of slot() test for
        // null.
        if (frogBack->getChildByName(name) == nullptr) engine::logError(kTag, "%s has no \"back/%s\"", kLayout, name);
    }
    setFzNum(kDefaultFzNum);
    fzPhase = 0.0f;
    shoot = true;
    showFZ = false;
    timeCD = 0.2f;
    return true;
}

engine::Node* ItemFrog::slot(const char* name) const {
    return frogBack != nullptr ? frogBack->getChildByName(name) : nullptr;
}

// ---- launch arm ----------------------------------------------------------

void ItemFrog::setFrogRotate(float angle) {
    if (engine::Node* launch = slot("launch")) launch->setRotation(angle);
}

float ItemFrog::getFrogRotate() const {
    engine::Node* launch = slot("launch");
    return launch != nullptr ? launch->getRotation() : 0.0f;
}

engine::Node* ItemFrog::getCurBubbleBack() const { return slot("ready"); }

// ---- queue ---------------------------------------------------------------

void ItemFrog::lockShoot(float seconds) {
    shoot = false;
    // Without this an older lock would reopen shooting too early: a 0.2 second lock followed 0.1
    // seconds later by another would end after 0.2 seconds instead of 0.3.
    stopActionsByTag(kShootLockTag);
    engine::Action* lock = playfx::callAfter(seconds, [this]() { shoot = true; });
    lock->setTag(kShootLockTag);
    runAction(lock);
}

// Positions 0 and 1 have a bubble on screen. For later positions the changed queue entry is
// enough, and it shows once it moves up.
void ItemFrog::redress(int index, bool stopActions) {
    if (index < 0 || static_cast<std::size_t>(index) >= bubbleQueue.size()) return;
    ItemBubble* bubble = index == 0 ? curBubble : (index == 1 ? readyBubble : nullptr);
    if (bubble != nullptr) bubble->setInfo(bubbleQueue[static_cast<std::size_t>(index)], stopActions);
}

void ItemFrog::initBubble(const std::vector<std::string>& ids) {
    bubbleQueue = ids;
    while (bubbleQueue.size() < 2) bubbleQueue.push_back(getRandID());

    // The old pair is detached before the slots are checked, so a launcher without its slots ends
    // up with null bubbles, not with stale ones.
    if (curBubble != nullptr) curBubble->removeFromParent();
    if (readyBubble != nullptr) readyBubble->removeFromParent();
    curBubble = nullptr;
    readyBubble = nullptr;

    engine::Node* ready = slot("ready");
    engine::Node* wait = slot("wait");
    if (ready == nullptr || wait == nullptr) {
        engine::logError(kTag, "initBubble: the launcher has no \"ready\" or \"wait\"");
        return;
    }
    curBubble = ItemBubble::create();
    curBubble->setInfo(bubbleQueue[0], true);
    curBubble->setState(kBubbleReady);
    ready->addChild(curBubble);
    readyBubble = ItemBubble::create();
    readyBubble->setInfo(bubbleQueue[1], true);
    readyBubble->setState(kBubbleReady);
    wait->addChild(readyBubble);
    readyBubble->setVisible(true);
    // Starts the updates that draw the guide. The early return above skips this.
    scheduleUpdate();
}

// A queue of A, B, C becomes B, C, while A, B becomes B and a fresh id, since refilling stops at
// two entries. The weighted flag matters only while limits is empty: getRandID() then draws
// without looking at the board, and otherwise it makes the same pick as the weighted branch.
void ItemFrog::nextBubble(engine::Node* node, const engine::RefVector<ItemBubble>& bubbles, float yLimit,
                          bool weighted) {
    if (!bubbleQueue.empty()) bubbleQueue.erase(bubbleQueue.begin());
    while (bubbleQueue.size() < 2) {
        bubbleQueue.push_back(weighted ? LogicBubble::getLimitRandBubbleID(node, bubbles, yLimit)
                                       : getRandID(node, bubbles, yLimit));
    }
    // Running actions are stopped here, so a move or growth from the previous shot cannot compete
    // with the animations started below.
    redress(0, true);
    redress(1, true);

    engine::Node* ready = slot("ready");
    engine::Node* wait = slot("wait");
    if (curBubble != nullptr && ready != nullptr && wait != nullptr) {
        const engine::Size& size = curBubble->getContentSize();
        // The bubble is a child of "ready", so its start is given relative to that slot: with
        // "wait" at x 40 and "ready" at x 100 the difference is -60, to which half the bubble's
        // width is added. The move to (0, 0) then carries it into place.
        curBubble->setPosition(wait->getPosition() - ready->getPosition() +
                               engine::Vec2(size.width / 2.0f, size.height / 2.0f));
        engine::Action* move = engine::Sequence::create({
            engine::Spawn::create({engine::MoveTo::create(0.2f, engine::Vec2()), engine::ScaleTo::create(0.2f, 1.0f)}),
        });
        move->setTag(kMoveTag);
        curBubble->runAction(move);
    }
    if (readyBubble != nullptr) {
        readyBubble->setPosition(engine::Vec2());
        // The new waiting bubble stays at scale 0 for 0.1 seconds while the other one leaves, and
        // reaches full size 0.25 seconds after the start.
        readyBubble->setScale(0.0f);
        engine::Action* grow = engine::Sequence::create({
            engine::DelayTime::create(0.1f),
            engine::ScaleTo::create(0.15f, 1.0f),
        });
        grow->setTag(kMoveTag);
        readyBubble->runAction(grow);
    }
    lockShoot(timeCD);
}

void ItemFrog::changeBubble() {
    playfx::playSound("audio/Kivra2_bubble_change.mp3");
    if (bubbleQueue.size() < 2) return;
    // The ids trade places, not the nodes. Each bubble stays in its slot, takes on the other's
    // kind and starts from the other's position, which looks like the two crossing over.
    std::swap(bubbleQueue[0], bubbleQueue[1]);
    redress(0, false);
    redress(1, false);
    if (curBubble != nullptr) curBubble->stopActionsByTag(kMoveTag);
    // Stopping the growth started by nextBubble() can leave this bubble at a partial scale such as
    // 0.5. The scaling to 1 in the swap below brings it back to full size.
    if (readyBubble != nullptr) readyBubble->stopActionsByTag(kMoveTag);

    engine::Node* ready = slot("ready");
    engine::Node* wait = slot("wait");
    if (ready != nullptr && wait != nullptr) {
        if (curBubble != nullptr) {
            curBubble->setPosition(wait->getPosition() - ready->getPosition());
            engine::Action* move = engine::Sequence::create({
                engine::Spawn::create(
                    {engine::MoveTo::create(kSwapTime, engine::Vec2()), engine::ScaleTo::create(kSwapTime, 1.0f)}),
            });
            move->setTag(kMoveTag);
            curBubble->runAction(move);
        }
        if (readyBubble != nullptr) {
            // The reverse offset of the one above, as this bubble is a child of "wait".
            readyBubble->setPosition(ready->getPosition() - wait->getPosition());
            engine::Action* move = engine::Spawn::create(
                {engine::MoveTo::create(kSwapTime, engine::Vec2()), engine::ScaleTo::create(kSwapTime, 1.0f)});
            move->setTag(kMoveTag);
            readyBubble->runAction(move);
        }
    }
    lockShoot(kSwapTime);
}

void ItemFrog::replaceBubble(const std::string& id, int index) {
    if (index < 0) {
        engine::logError(kTag, "replaceBubble: index %d", index);
        return;
    }
    if (static_cast<std::size_t>(index) < bubbleQueue.size()) {
        bubbleQueue[static_cast<std::size_t>(index)] = id;
    } else {
        // An index beyond the end appends without filling a gap: index 5 on a queue of two entries
        // is stored at position 2.
        bubbleQueue.push_back(id);
    }
    if (index == 0 && curBubble != nullptr) curBubble->setInfo(id, false);
    if (index == 1 && readyBubble != nullptr) readyBubble->setInfo(id, false);
}

// Base colours stay as they are. The replacements come from the unrestricted draw and do not
// consult limits.
void ItemFrog::clearInBase() {
    for (std::size_t i = 0; i < bubbleQueue.size(); ++i) {
        if (LogicBubble::isBaseBubble(bubbleQueue[i])) continue;
        bubbleQueue[i] = LogicBubble::getRandBubbleID();
        redress(static_cast<int>(i), false);
    }
}

// ---- allowed colours -------------------------------------------------------

void ItemFrog::addLimitID(const std::string& id) {
    engine::logDebug(kTag, "ItemFrog id:%s", id.c_str());
    if (!LogicBubble::isBaseBubble(id)) return;
    // Duplicates are kept out because getRandID() picks by position, and a colour listed twice
    // would come up twice as often.
    if (std::find(limits.begin(), limits.end(), id) == limits.end()) limits.push_back(id);
}

void ItemFrog::clearLimitID(const std::string& id) {
    // An empty list means that no restriction is set, so there is nothing to take away.
    if (limits.empty() || !LogicBubble::isBaseBubble(id)) return;
    // Erased before the queue is redrawn, so getRandID() cannot return the same id while other
    // colours remain. Removing the last colour lifts the restriction, and the draw falls back to
    // the general one.
    limits.erase(std::remove(limits.begin(), limits.end(), id), limits.end());
    for (std::size_t i = 0; i < bubbleQueue.size(); ++i) {
        if (bubbleQueue[i] != id) continue;
        bubbleQueue[i] = getRandID();
        redress(static_cast<int>(i), false);
    }
}

std::string ItemFrog::getRandID() const {
    // Besides meaning no restriction, this keeps the modulo below from dividing by zero.
    if (limits.empty()) return LogicBubble::getRandBubbleID();
    return limits[static_cast<std::size_t>(engine::Random::next()) % limits.size()];
}

std::string ItemFrog::getRandID(engine::Node* node, const engine::RefVector<ItemBubble>& bubbles,
                                float yLimit) const {
    if (limits.empty()) return LogicBubble::getRandBubbleID();
    return LogicBubble::getLimitRandBubbleID(node, bubbles, yLimit);
}

// ---- aiming guide ----------------------------------------------------------

void ItemFrog::setBox(const engine::Vec2& p) {
    const engine::Size back = frogBack != nullptr ? frogBack->getContentSize() : engine::Size();
    // The guide computes in the coordinates of "back", whose origin is half a width left of the
    // launcher's: a screen edge at launcher x -360 with a width of 200 becomes -260. The result
    // depends on where the launcher stands, so this has to run again after it moves.
    boxLeft = convertToNodeSpace(engine::Vec2(0.0f, 0.0f)).x + back.width / 2.0f;
    // Half the height on the right, as the walls were tuned.
    boxRight = convertToNodeSpace(p).x + back.height / 2.0f;
}

void ItemFrog::setFzNum(int n) {
    fzNum = n;
    // Dots are added but not removed. Going from 5 to 3 keeps five sprites and hides the last two,
    // ready for a later increase.
    while (static_cast<int>(fzDots.size()) < n) {
        engine::SpriteFrame* frame = Config::safeSpriteFrame(kDotFrame);
        engine::Sprite* dot = frame != nullptr ? engine::Sprite::createWithFrame(frame) : engine::Sprite::create();
        addChild(dot);
        dot->setVisible(false);
        fzDots.pushBack(dot);
    }
    for (std::size_t j = 0; j < fzDots.size(); ++j) fzDots[j]->setVisible(static_cast<int>(j) < n);
}

void ItemFrog::update(float dt) {
    // dt serves only as a gate here; the drift of the dots does not depend on its size.
    if (fzNum < 1 || dt <= 0.0f || !isVisible()) return;
    if (!showFZ) {
        for (engine::Sprite* dot : fzDots) dot->setVisible(false);
        return;
    }
    const int count = std::min(fzNum, static_cast<int>(fzDots.size()));
    if (count < 1) return;
    const float r = logic ? logic->radius : 0.0f;
    const float D = static_cast<float>(Config::getBase("frog_fz_interval"));
    engine::Node* ready = slot("ready");
    const engine::Size back = frogBack != nullptr ? frogBack->getContentSize() : engine::Size();
    const engine::Vec2 half(back.width / 2.0f, back.height / 2.0f);

    flight::Heading heading = flight::headingOf(getFrogRotate());
    engine::Vec2 step = heading.direction * D;
    engine::Vec2 P = ready != nullptr ? ready->getPosition() : engine::Vec2();

    fzPhase += kPhaseStep;
    if (fzPhase > 1.0f) fzPhase -= 1.0f;
    // The start lies one to two spacings ahead of the slot: with D at 40 and a phase of 0.5 it is
    // 60 away. As the phase nears 1, each dot nears the place the next one had at phase 0, so the
    // wrap does not show as a jump on a straight path.
    P = P + step * fzPhase + step;

    engine::SpriteFrame* frame = nullptr;
    if (curBubble != nullptr) frame = Config::safeSpriteFrame(curBubble->infoRef().fzStr);

    // Dot 0 marks the starting point and is never shown.
    engine::Sprite* first = fzDots[0];
    if (frame != nullptr) first->setFrame(frame);
    first->setVisible(false);
    // P is in the coordinates of "back", while the dots are children of the launcher; subtracting
    // half the size of "back" converts between them.
    first->setPosition(P - half);

    User* user = Config::getUser();
    const bool mirror = user != nullptr && user->getFzRef() == 1;
    bool stopped = false;
    for (int j = 1; j < count; ++j) {
        engine::Sprite* dot = fzDots[static_cast<std::size_t>(j)];
        dot->setVisible(true);
        if (stopped) {
            // The loop goes on after a stop instead of breaking off, because the remaining dots
            // may still be visible from the previous frame.
            dot->setVisible(false);
            continue;
        }
        if (frame != nullptr) dot->setFrame(frame);
        const flight::Step next = flight::step(P, heading, D, r, flight::Walls{boxLeft, boxRight});
        // Unless the user's setting is 1, the guide ends at the wall, and the dot that would lie
        // past it is hidden.
        if (next.reflected && !mirror) {
            stopped = true;
            dot->setVisible(false);
            continue;
        }
        // On a reflected step this is the point at the wall, so the samples below follow the new
        // heading instead of cutting the corner.
        const engine::Vec2 prev = next.contact;
        P = next.to;
        heading = next.heading;
        step = heading.direction * D;
        // With 10 dots, dot 1 has scale 0.9 and dot 9 has 0.5.
        dot->setScale(1.0f - (static_cast<float>(j + 1) / static_cast<float>(fzNum)) * 0.5f);
        for (int k = 0; k < 3; ++k) {
            // Samples at full, two thirds and one third of the spacing, so 60, 40 and 20 for D =
            // 60, find a bubble lying between two dots. The dot itself is the probe, which is why
            // its display position is set after the loop.
            dot->setPosition(prev + step * (1.0f - static_cast<float>(k) / 3.0f));
            if (logic && logic->isPointInBubble(dot)) {
                dot->setVisible(false);
                stopped = true;
            }
        }
        dot->setPosition(P - half);
    }
}
