// Same-colour groups, the staggered bursts with their score, pop-ups and effects, the
// drop check, falling bubbles as physics bodies, the wobble around an impact, the jar
// catch, and the removal of board nodes that left the screen.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Assert.h"
#include "engine/Geometry.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Particle.h"
#include "engine/Physics.h"
#include "engine/Random.h"
#include "engine/SceneRunner.h"
#include "engine/Timeline.h"
#include "engine/Widget.h"
#include "game/ItemBubble.h"
#include "game/LogicBubble.h"
#include "game/NewGameLayer.h"
#include "game/PlayEffects.h"
#include "game/PlayField.h"

using engine::Node;
using engine::RefPtr;
using engine::RefVector;
using engine::Vec2;

namespace {

// Turns hits on the board into bursts, falls and score. findClearBubble fills logic->clearList,
// runBubblesClear empties it through runBubbleClear and schedules the drop check, and
// runBubblesDrop gives loose bubbles physics bodies. Falling bodies that touch a jar arrive in
// onContact, which scores them and feeds the power bar. A bubble leaves the grid at once while its
// animation follows later, so its state, kBubbleClear or kBubbleDrop, is what stops it from being
// handled twice.
const char* const kTag = "NewGameLayer";

// Pooled effects run one timeline at a time; an older one still attached is stopped first.
constexpr int kEffectTimelineTag = 7301;

// The "active_value" of a skill-enhance record; an absent record counts as 0 and the
// table is never written.
int enhanceValue(int position, int level) {
    if (const stRoleInfo* record = Config::getEnhance(position, level)) return record->activeValue;
    // One flag per position keeps the error to a single line, since this runs for each burst and
    // each jar catch. A second missing level at the same position is not logged again.
    static bool logged[8] = {};
    if (position >= 0 && position < 8 && !logged[position]) {
        logged[position] = true;
        engine::logError(kTag, "skill enhance record %d/%d is missing; its bonus counts as 0", position, level);
    }
    return 0;
}

void restartParticle(Node* node) {
    // A missing child or one of another type gives a null cast and is passed over.
    if (auto* particle = dynamic_cast<engine::ParticleSystem*>(node)) particle->resetSystem();
}

}  // namespace

// ---- matching --------------------------------------------------------------------------

void NewGameLayer::findClearBubble(ItemBubble* bubble) {
    ENGINE_ASSERT(bubble != nullptr, "a same-colour group is looked for around a bubble");
    RefVector<ItemBubble> group;
    logic->findSames(group, bubble, bubble->infoRef().type, 0);
    // Three is the smallest group that bursts; a smaller one leaves clearList alone and gives just
    // the knock sound.
    if (group.size() >= 3) {
        bubble->setClearLv(0);
        logic->clearList.pushBack(group);
        // Counted once more by the task counters of the burst pass; bursts nothing.
        logic->clearList.pushBack(bubble);
    } else {
        playfx::playSound("audio/Kivra2_bubble_peng.mp3");
    }
}

// ---- bursting --------------------------------------------------------------------------

void NewGameLayer::runBubblesClear() {
    RefVector<ItemBubble>& clearList = logic->clearList;
    const std::size_t n = clearList.size();
    // The list holds one extra entry, the repeated bubble from findClearBubble. A group of 4 makes
    // n = 5 and adds 4 to both task counters.
    if (n > 1) {
        Config::addTaskCount(2, static_cast<int>(n) - 1);
        Config::addTaskCount(13, static_cast<int>(n) - 1);
    }

    // -1 means that nothing was taken from the list, which differs from level 0, a burst without
    // delay.
    int maxLevel = -1;
    while (!clearList.empty()) {
        // The reference is taken before erase, since the list may hold the last one. The repeated
        // entry reaches runBubbleClear a second time and returns there on its state.
        RefPtr<ItemBubble> bubble(clearList.front());
        clearList.erase(0);
        maxLevel = std::max(maxLevel, bubble->getClearLv());
        bubble->setVisible(true);
        runBubbleClear(bubble.get(), -1);
    }

    // Goes on if something burst or if a recheck was asked for through dropRecheck; that request
    // is used up below.
    if (maxLevel < 0 && !dropRecheck) return;
    if (maxLevel >= 0) dropCheckPending = true;
    maxLevel = std::max(maxLevel, 1);
    dropRecheck = false;

    // Waits about as long as the last burst of the wave, in seconds, but at most 0.2. With a step
    // of 50 ms, level 3 waits 0.15 s and level 6 is cut from 0.3 to 0.2 s. A lone recheck counts
    // as level 1. The cut does not disturb the check, because bursting bubbles have already left
    // the grid.
    const float delay =
        std::min(static_cast<float>(Config::getBase("bubble_clear_sub_time")) * static_cast<float>(maxLevel) / 1000.0f, 0.2f);
    runAction(playfx::callAfter(delay, [this]() {
        // The drop check: what no longer hangs from the top row falls.
        dropCheckPending = false;
        topRow = logic->getRowColByPos(playTopInBoard()).row;
        logic->findDrops(logic->dropList, topRow);
    }));
}

// Takes the bubble out of the grid now and plays the burst later. A score of -1 stands for the
// bubble's own clear score; other values are used as given, and both are raised by the skill
// bonus.
void NewGameLayer::runBubbleClear(ItemBubble* bubble, int score) {
    ENGINE_ASSERT(bubble != nullptr, "a burst bursts a bubble");
    // Makes repeated calls harmless: the score is added and the actions are started once per
    // bubble.
    if (bubble->getState() == kBubbleClear) return;
    RefPtr<ItemBubble> keep(bubble);
    logic->removeBubble(bubble);
    bubble->setState(kBubbleClear);

    int s = score == -1 ? bubble->getClearScore() : score;
    const float bonus = static_cast<float>(enhanceValue(1, skill2Level));
    // The bonus is a percentage: a score of 50 with a bonus of 10 gives 5 + 50 = 55.
    const float raised = static_cast<float>(s) * (bonus / 100.0f) + static_cast<float>(s);
    s = Config::toIntSaturated(raised);

    const Vec2 boardPos = Config::convertPosTo(bubble, boardNode);
    // Each level adds one step, so the burst spreads outwards: at 50 ms per step, level 3 bursts
    // after 0.15 s.
    const float delay =
        static_cast<float>(bubble->getClearLv()) * static_cast<float>(Config::getBase("bubble_clear_sub_time")) / 1000.0f;
    const int clearType = bubble->getClearType();

    // The raw pointer is enough here because the action runs on the bubble itself and RemoveSelf
    // comes after the call. The position is kept in board space, so a board that moves during the
    // delay is still accounted for.
    auto burst = [this, bubble, s, boardPos, clearType]() { burstNow(bubble, s, boardPos, clearType); };

    bubble->runAction(engine::Sequence::create({engine::DelayTime::create(delay), engine::CallFunc::create(burst),
                                                engine::ScaleTo::create(0.05f, 0.0f), engine::RemoveSelf::create()}));
    // Has to follow removeBubble, or the bubble's own colour would still be found and not retired.
    checkLimit(bubble->infoRef().idStr);
}

void NewGameLayer::burstNow(ItemBubble* bubble, int score, const Vec2& boardPos, int clearType) {
    const stBubbleInfo& info = bubble->infoRef();
    addScore(score);
    playfx::playSound("audio/Kivra2_" + info.bombSoundStr);

    Vec2 at = efBackNode->convertToNodeSpace(boardNode->convertToWorldSpace(boardPos));
    // The live position wins while the bubble has a parent; the stored board position is the
    // fallback.
    if (bubble->getParent() != nullptr) at = Config::convertPosTo(bubble, efBackNode);

    // A score of 0 still goes through addScore but shows no number.
    if (score > 0) flyScorePopup(score, at);
    if (gameState != kStateBonus) playBurstEffect(info, clearType, at);

    // The lightning sweep, in every state; only its height follows the burst.
    if (info.idStr == "t") {
        // Attached to the layer rather than to efBackNode, with x left as the layout has it.
        if (Node* node = playfx::playOnce("res/ef_bubble_clear_t.csb", "ani_clear", this, 0.5f)) node->setPositionY(at.y);
    }
}

Node* NewGameLayer::showScorePopup(const std::string& pool, Node* parent, int score, const Vec2& at) {
    Node* popup = getEfNode(pool, parent);
    if (popup == nullptr) return nullptr;
    // A pooled node keeps what its last use left behind: popJarScore ends faded out and hidden,
    // and an unfinished run would go on moving it. Stopping, showing and resetting the opacity
    // give each use the same start.
    popup->stopAllActions();
    popup->setVisible(true);
    playfx::setText(popup->getChildByName("back"), std::to_string(score));
    popup->setPosition(at);
    popup->setOpacity(255);
    return popup;
}

void NewGameLayer::flyScorePopup(int score, const Vec2& at) {
    // From the burst to the score label.
    Node* popup = showScorePopup("ef_score1.csb", efBackNode, score, at);
    if (popup == nullptr) return;
    popup->setScale(0.0f);
    Node* target = findUi(gameType == kGameTime ? "time_back/time_score" : "top/score_num");
    // Without a score label, the number stays at the burst instead of flying.
    const Vec2 dest = target != nullptr ? Config::convertPosTo(target, efBackNode) : at;
    // Grows for 0.25 s, rests for 0.25 s and flies for 0.5 s, so it reaches the label one second
    // after the burst.
    popup->runAction(engine::Sequence::create({engine::ScaleTo::create(0.25f, 0.7f), engine::DelayTime::create(0.25f),
                                               engine::MoveTo::create(0.5f, dest), engine::Hide::create(),
                                               engine::Hide::create()}));
}

void NewGameLayer::playBurstEffect(const stBubbleInfo& info, int clearType, const Vec2& at) {
    if (clearType == 1) {
        if (Node* node = playfx::playOnce("res/ef_bubble_bomb.csb", "bubble_bomb", efBackNode, 0.5f)) node->setPosition(at);
    } else if (info.bombStr == "ef_bubble_clear.gui") {
        // During an energy shot of stage 2 these bursts show no effect of their own; their score
        // is not affected.
        if (energyShot != 2) playPooledBurst(info, at);
    } else if (info.bombStr == "ef_bubble_clear_z.gui" || info.bombStr == "ef_bubble_clear_z1.gui") {
        const bool big = info.bombStr == "ef_bubble_clear_z1.gui";
        const std::string file = big ? "res/ef_bubble_clear_z1.csb" : "res/ef_bubble_clear_z.csb";
        if (Node* node = playfx::playOnce(file, "blowup", efBackNode, big ? 1.2f : 0.6f)) {
            // Here the child "back" is moved and the root stays in place, unlike the bomb effect
            // above.
            if (Node* back = node->getChildByName("back")) back->setPosition(at);
        }
    } else if (info.bombStr == "ef_bubble_clear_n.gui") {
        if (Node* node = engine::LayoutLoader::createNode("res/ef_bubble_clear_n.csb")) {
            efBackNode->addChild(node);
            node->setPosition(at);
            node->runAction(playfx::removeAfter(1.0f));
        }
    }
}

void NewGameLayer::playPooledBurst(const stBubbleInfo& info, const Vec2& at) {
    const bool base = LogicBubble::isBaseBubble(info.idStr);
    // A colour bubble has its own pool and layout, so id "3" uses ef_bubble_clear_3.csb, while
    // other ids share one file. The pool name also serves as the timeline's file name below.
    const std::string pooled = base ? "ef_bubble_clear_" + info.idStr + ".csb" : "ef_bubble_clear.csb";
    Node* node = getEfNode(pooled, efBackNode);
    if (node == nullptr) return;
    if (Node* back = base ? node->getChildByName("back") : nullptr) {
        restartParticle(back->getChildByName("par1"));
        restartParticle(back->getChildByName("par2"));
    }
    // Without this, the last-frame callback of the earlier run could hide the node in the middle
    // of the new effect.
    node->stopActionsByTag(kEffectTimelineTag);
    node->setPosition(at);
    node->setVisible(true);
    if (engine::Timeline* timeline = engine::LayoutLoader::createTimeline("res/" + pooled)) {
        timeline->setTag(kEffectTimelineTag);
        node->runAction(timeline);
        timeline->play("normal_clear", false);
        // Back to the pool at the last frame.
        timeline->setLastFrameCallFunc([node, timeline]() {
            node->setVisible(false);
            node->stopAction(timeline);
        });
    }
}

// ---- the wobble around an impact ---------------------------------------------------------

void NewGameLayer::runBubbleHits(ItemBubble* bubble) {
    ENGINE_ASSERT(bubble != nullptr, "a wobble spreads from a bubble");
    // Taken from the grid cell and not from the sprite, so the pushes do not depend on where the
    // bubble is drawn at the moment.
    const Vec2 centre = logic->getPosByRowCol(bubble->getRow(), bubble->getColumn());
    const int initial = Config::getBase("bubble_hit_init_dis");
    const int perRing = Config::getBase("bubble_hit_sub_dis");
    while (!logic->hitList.empty()) {
        RefPtr<ItemBubble> b(logic->hitList.front());
        logic->hitList.erase(0);
        const double angle = engine::degreesToRadians(Config::angle(centre, b->getPosition()));
        // The push weakens with each ring: with an initial 20 and 5 per ring, a bubble of hit
        // level 2 is pushed 20 - 10 = 10 units away from the centre.
        const int d = initial - perRing * b->getHitLv();
        const Vec2 away(static_cast<float>(d * std::cos(angle)), static_cast<float>(d * std::sin(angle)));
        b->runAction(playfx::bumpMoves(away));
    }
}

// ---- dropping ----------------------------------------------------------------------------

void NewGameLayer::runBubblesDrop(RefVector<ItemBubble>& list) {
    // Six or more falling bubbles start the dance, and dancing blocks a second one until the happy
    // timeline reaches its last frame.
    if (list.size() > 5 && !dancing && gameState == kStatePlay) {
        playfx::playSound("audio/Kivra2_good_dance.mp3");
        dancing = true;
        if (roleNode != nullptr) roleNode->setVisible(false);
        if (roleWorryNode != nullptr) roleWorryNode->setVisible(false);
        if (roleSwapNode != nullptr) roleSwapNode->setVisible(false);
        if (roleHappyNode != nullptr) roleHappyNode->setVisible(true);
        if (roleHappyTimeline != nullptr) {
            roleHappyTimeline->gotoFrameAndPlay(0, 100, false);
            roleHappyTimeline->setLastFrameCallFunc([this]() {
                dancing = false;
                // If play has ended meanwhile, the figures are left as the new state has them.
                if (gameState != kStatePlay) return;
                if (roleHappyNode != nullptr) roleHappyNode->setVisible(false);
                if (roleNode != nullptr) roleNode->setVisible(true);
                if (roleTimeline != nullptr) roleTimeline->gotoFrameAndPlay(0, 120, true);
                if (partnerTimeline != nullptr) partnerTimeline->gotoFrameAndPlay(0, 140, true);
            });
        } else {
            // Without a timeline, no callback would ever clear the flag and later dances would
            // stay blocked.
            dancing = false;
        }
        if (partnerTimeline != nullptr) partnerTimeline->gotoFrameAndPlay(210, 310, false);
    }

    while (!list.empty()) {
        RefPtr<ItemBubble> bubble(list.front());
        list.erase(0);
        // Bubbles marked this way burst in place of falling: they get their special handling and a
        // normal clear, and no body.
        if (bubble->infoRef().drop == 1) {
            dealBubbleFunc(bubble.get(), nullptr);
            runBubbleClear(bubble.get(), -1);
            continue;
        }
        // Already falling (listed twice by two drop checks of one frame) or bursting.
        if (bubble->getState() == kBubbleDrop || bubble->getState() == kBubbleClear) continue;
        // Listed as falling before removeBubble takes it off the grid, so it is still tracked
        // while its body is in the air.
        logic->fallList.pushBack(bubble.get());
        bubble->setLocalZOrder(2);
        bubble->setVisible(true);
        addDropBubblePhysics(bubble.get(), Vec2(0.0f, 0.0f));
        // Off the grid first: while it is still listed, its own colour always counts as
        // present and a colour whose last bubbles fall would never be retired.
        logic->removeBubble(bubble.get());
        checkLimit(bubble->infoRef().idStr);
    }
}

void NewGameLayer::addDropBubblePhysics(ItemBubble* bubble, const Vec2& velocity) {
    ENGINE_ASSERT(bubble != nullptr, "a falling body is given to a bubble");
    // A bubble already falling keeps its body and speed; a second call changes nothing.
    if (bubble->getState() == kBubbleDrop) return;
    bubble->setState(kBubbleDrop);

    // Config holds whole numbers, so fractions are stored in thousandths: 300 becomes 0.3. The
    // damping below works the same way.
    const engine::PhysicsMaterial material(1.0f, static_cast<float>(Config::getBase("bubble_drop_rest")) / 1000.0f, 0.0f);
    engine::PhysicsBody* body = engine::PhysicsBody::createCircle(logic->radius, material);
    body->setTag(playBody(kPartFallingBubble).tag);
    body->setDynamic(true);
    body->setGravityEnable(true);
    body->setRotationEnable(true);
    setPlayMasks(body, kPartFallingBubble);
    body->setLinearDamping(static_cast<float>(Config::getBase("bubble_drop_linear")) / 1000.0f);
    bubble->setPhysicsBody(body);

    Vec2 v = velocity;
    // An exactly zero velocity asks for a random start. With bubble_drop_x at 100 and r1 at -0.5,
    // the bubble sets off at -50 in x.
    if (v.x == 0.0f && v.y == 0.0f) {
        const float r1 = engine::Random::minusOneToOne();
        const float r2 = engine::Random::minusOneToOne();
        v = Vec2(static_cast<float>(Config::getBase("bubble_drop_x")) * r1,
                 static_cast<float>(Config::getBase("bubble_drop_y")) * r2);
    }
    body->setVelocity(v);
}

// ---- the jar catch -------------------------------------------------------------------------

bool NewGameLayer::onContact(engine::PhysicsContact& contact) {
    engine::PhysicsShape* shapeA = contact.getShapeA();
    engine::PhysicsShape* shapeB = contact.getShapeB();
    engine::PhysicsBody* a = shapeA != nullptr ? shapeA->getBody() : nullptr;
    engine::PhysicsBody* b = shapeB != nullptr ? shapeB->getBody() : nullptr;
    if (a == nullptr || b == nullptr) return true;

    Node* bubbleNode = nullptr;
    Node* jarNode = nullptr;
    // The two shapes can come in either order, so both pairings are tried; other contacts go
    // through untouched.
    if (a->getTag() == kBodyBubble && b->getTag() == kBodyJar) {
        bubbleNode = a->getNode();
        jarNode = b->getNode();
    } else if (a->getTag() == kBodyJar && b->getTag() == kBodyBubble) {
        bubbleNode = b->getNode();
        jarNode = a->getNode();
    } else {
        return true;
    }
    auto* bubble = dynamic_cast<ItemBubble*>(bubbleNode);
    // Caught once: a bubble that already left its parent (a second jar contact in the same
    // step) is not scored again.
    if (bubble == nullptr || jarNode == nullptr || bubble->getParent() == nullptr) return true;
    // catchInJar removes the bubble from its parent and this reference keeps it alive until the
    // call is over.
    RefPtr<ItemBubble> keep(bubble);
    catchInJar(bubble, jarNode->getTag());
    return true;
}

// The jar node's tag is a number counted from 0: tag 0 reads box_score_0 and box_power_0 but
// sparkles at "bottom/jar1". initView clears the counts of jars 0 to 4.
void NewGameLayer::catchInJar(ItemBubble* bubble, int jar) {
    const std::string index = std::to_string(jar);
    // Here the skill bonus is a flat amount, not a percentage as in runBubbleClear: 100 with a
    // bonus of 20 gives 120.
    const int score = Config::addSaturated(Config::getBase("box_score_" + index), enhanceValue(3, skill4Level));
    addScore(score);
    popJarScore(score, bubble->getPosition());
    playfx::playSound("audio/Kivra2_drop.mp3");

    const std::string& id = bubble->infoRef().idStr;
    std::string particleFile;
    if (LogicBubble::isBaseBubble(id)) {
        // The jar's count covers colour bubbles alone, while Config::_drop_num below counts each
        // catch.
        jarCounts[jar] += 1;
        particleFile = "gres/par/Kivra2_battle_xingguang_" + id + ".plist";
    } else {
        particleFile = "gres/par/Kivra2_battle_xingguang_7.plist";
    }
    // Its body leaves the world with it; fallList forgets it at the next frame.
    bubble->removeFromParent();

    sparkleJar(findUi("bottom/jar" + std::to_string(jar + 1)), particleFile);
    gainPower(Config::getBase("box_power_" + index));
    Config::_drop_num += 1;
}

void NewGameLayer::popJarScore(int score, const Vec2& at) {
    Node* popup = showScorePopup("ef_drop_score.csb", efNode, score, at + Vec2(0.0f, 2.0f * logic->radius));
    if (popup == nullptr) return;
    popup->runAction(engine::Sequence::create(
        {engine::MoveBy::create(0.5f, Vec2(0.0f, 100.0f)), engine::FadeOut::create(0.2f), engine::Hide::create()}));
}

void NewGameLayer::sparkleJar(Node* jarArt, const std::string& particleFile) {
    if (jarArt == nullptr) return;
    engine::ParticleSystem* sparkle = engine::ParticleSystem::create(particleFile);
    sparkle->setPositionType(engine::ParticlePositionType::Relative);
    const engine::Size size = jarArt->getContentSize();
    jarArt->addChild(sparkle);
    // Centred over the jar and 75 units above its middle: a jar of 100 by 80 puts it at (50, 115).
    sparkle->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f + 75.0f));
    sparkle->resetSystem();
    // Each catch adds a new particle node, so each needs its own timed removal or they would pile
    // up on the jar.
    sparkle->runAction(playfx::removeAfter(1.5f));
    if (dropStyle == 1) {
        engine::ParticleSystem* leaves = engine::ParticleSystem::create("gres/par/yeziguan.plist");
        jarArt->addChild(leaves);
        leaves->setPosition(Vec2(0.0f, 0.0f));
        leaves->resetSystem();
        leaves->runAction(playfx::removeAfter(1.0f));
    }
}

void NewGameLayer::gainPower(int amount) {
    // A gain past the capacity is cut off: 95 plus 10 with a capacity of 100 stays at 100. With a
    // capacity of 0, the first gain gives 0, which already counts as full below.
    power = std::min(power + static_cast<float>(amount), static_cast<float>(powerMax));
    Node* skillBar = findUi("skill_bar");
    if (auto* bar = dynamic_cast<engine::LoadingBar*>(skillBar)) {
        // No capacity (a missing enhance record) shows the bar full.
        bar->setPercent(powerMax > 0 ? power / static_cast<float>(powerMax) * 100.0f : 100.0f);
    }
    // powerReady makes the switch from bar to effect happen once per filling, although further
    // catches keep calling this.
    if (power >= static_cast<float>(powerMax) && !powerReady) {
        playfx::setShown(skillBar, false);
        powerReady = true;
        powerEffectTimeline->gotoFrameAndPlay(110, 225, false);
        powerParticle->setVisible(true);
        powerEffect->setVisible(true);
    }
}

// ---- off-screen removal ------------------------------------------------------------------

void NewGameLayer::checkInRect() {
    const engine::Rect screen(0.0f, 0.0f, engine::SceneRunner::instance().getWinSize().width, kOffScreenCheckHeight);
    // A copy, because removeFromParent changes the board's own child list during the loop.
    const RefVector<Node> children = boardNode->getChildren();
    for (Node* child : children) {
        if (isFixedBoardChild(child)) continue;
        // The pop-ups' parent moves down with every row a timed match inserts; the layer
        // keeps using it, so it stays wherever it ends up.
        if (child == efNode) continue;
        // Positions are compared in world space, since the board itself moves and a child's own
        // coordinates do not tell whether it is on screen.
        if (!screen.containsPoint(boardNode->convertToWorldSpace(child->getPosition()))) child->removeFromParent();
    }
}
