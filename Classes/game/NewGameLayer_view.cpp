// What the level shows apart from the bubbles: the role, partner and their poses, the
// effects, the pools of burst and score effects, the head-up display and the star effect.
#include <algorithm>
#include <string>
#include <vector>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Particle.h"
#include "engine/SceneRunner.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "engine/Widget.h"
#include "game/NewGameLayer.h"
#include "game/PlayEffects.h"
#include "model/User.h"

using engine::Node;
using engine::Timeline;
using engine::Vec2;

namespace {

constexpr const char* kTag = "NewGameLayer";
// Blend of the power and star particles: GL_DST_ALPHA, GL_ONE_MINUS_SRC_COLOR.
const engine::BlendFunc kParticleBlend{0x304, 0x301};
// Marks the bump running on the score label, so addScore can find it and not start a second one.
constexpr int kScoreBumpTag = 99;

// fillEfNodeVec makes a pool for each of these names, even when Config::m_efNodes holds no nodes
// for one.
const char* const kPoolNames[] = {
    "ef_score1.csb",         "ef_drop_score.csb",     "ef_bubble_clear.csb",   "ef_bubble_clear_1.csb",
    "ef_bubble_clear_2.csb", "ef_bubble_clear_3.csb", "ef_bubble_clear_4.csb", "ef_bubble_clear_5.csb",
};

// Without a parent the child is only logged and stays unattached; the caller goes on setting it
// up, so a missing layout node costs the picture and not the level.
void addTo(Node* parent, Node* child, int z = 0) {
    if (parent != nullptr) {
        parent->addChild(child, z);
    } else {
        engine::logWarn(kTag, "no parent in the level layout for an animation");
    }
}

}  // namespace

// The idle role goes into the "role" node before the poses, which share that holder. The chapter
// matters only to the swap effect.
void NewGameLayer::initAni(int chapter) {
    addRole();
    addPartner();
    addSwapEffect(chapter);
    addWarningEffect();
    addPowerEffects();
    addRolePoses();
    addItemIcons();
}

void NewGameLayer::keepAlive(Node* node, Timeline* timeline) {
    keepAlive_.pushBack(node);
    keepAlive_.pushBack(timeline);
}

void NewGameLayer::addRole() {
    // Its idle loop.
    roleNode = playfx::loadAnimated("res/ani_kivra.csb", &roleTimeline);
    roleNode->setScale(1.5f);
    addTo(findUi("role"), roleNode);
    roleTimeline->gotoFrameAndPlay(0, 120, true);
    keepAlive(roleNode, roleTimeline);
}

void NewGameLayer::addPartner() {
    // A winType of 3 loads ani_yoyo, one of 2 loads ani_popo.
    partnerNode = playfx::loadAnimated(levelInfo.winType > 2 ? "res/ani_yoyo.csb" : "res/ani_popo.csb", &partnerTimeline);
    addTo(findUi("role_1"), partnerNode);
    partnerTimeline->gotoFrameAndPlay(0, 140, true);
    keepAlive(partnerNode, partnerTimeline);
}

void NewGameLayer::addSwapEffect(int chapter) {
    // Its timeline runs on its holder.
    Node* changeAni = findUi("bottom/change_ani");
    swapEffect = engine::LayoutLoader::createNode("res/ef_jiaohuan.csb");
    // An empty node stands in for a file that did not load, so the calls on swapEffect below need
    // no null check.
    if (swapEffect == nullptr) swapEffect = Node::create();
    addTo(changeAni, swapEffect);
    if (changeAni != nullptr) {
        if (Timeline* tl = engine::LayoutLoader::createTimeline("res/ef_jiaohuan.csb")) {
            changeAni->runAction(tl);
            tl->play("ani", true);
        }
    }
    swapEffect->setVisible(false);
    keepAlive_.pushBack(swapEffect);

    // Chapter 1's battle screen shares the holder.
    if (chapter == 1 && changeAni != nullptr) {
        // loadAnimated gives a node and a timeline even when the file fails to load, so both are
        // used here unchecked.
        Timeline* tl = nullptr;
        Node* screen = playfx::loadAnimated("res/ef_battle_screen.csb", &tl);
        screen->setPosition(Vec2(-50.0f, 500.0f));
        changeAni->addChild(screen);
        tl->play("ani", true);
    }
}

// The animation loops from the start although the node is hidden, so showing the warning takes no
// more than making it visible.
void NewGameLayer::addWarningEffect() {
    Timeline* warningTimeline = nullptr;
    warningEffect = playfx::loadAnimated("res/ef_battle_effect2.csb", &warningTimeline);
    warningEffect->setPosition(Vec2(360.0f, 640.0f));
    addChild(warningEffect);
    warningTimeline->play("ani", true);
    warningEffect->setVisible(false);
    keepAlive_.pushBack(warningEffect);
}

void NewGameLayer::addPowerEffects() {
    // The power-ready particle.
    Node* skillFrame0 = findUi("skill_frame_0");
    powerParticle = engine::ParticleSystem::create("gres/par/Kivra2_battle_effect2.plist");
    powerParticle->setBlendFunc(kParticleBlend);
    // The position is copied without conversion, although the particle's parent is "back": the two
    // line up when skill_frame_0 is placed in the same coordinate space.
    if (skillFrame0 != nullptr) powerParticle->setPosition(skillFrame0->getPosition());
    addTo(findUi("back"), powerParticle, 0);
    powerParticle->setVisible(false);
    keepAlive_.pushBack(powerParticle);

    // The power effect on the role power button.
    powerEffect = playfx::loadAnimated("res/ef_battle_effect3.csb", &powerEffectTimeline);
    addTo(skillFrame0, powerEffect, 2);
    if (Node* skill = findUi("skill_frame_0/skill")) {
        engine::Size size = skill->getContentSize();
        // The centre of the button, 3 units lower: a 100 by 100 button puts the effect at (50,
        // 47).
        powerEffect->setPosition(Vec2(size.width / 2.0f, size.height / 2.0f - 3.0f));
    }
    powerEffectTimeline->gotoFrameAndPlay(0, 100, true);
    keepAlive(powerEffect, powerEffectTimeline);
}

// Each row of the table holds the addresses of two members, so one loop can load a pose and store
// its node and timeline. No frames are started here, unlike for the idle role.
void NewGameLayer::addRolePoses() {
    // Hidden until wanted.
    struct Pose {
        const char* file;
        Node** node;
        Timeline** timeline;
    };
    Node* role = findUi("role");
    for (const Pose& pose : {Pose{"res/ani_kivra_huanqiu.csb", &roleSwapNode, &roleSwapTimeline},
                             Pose{"res/ani_kivra_happy.csb", &roleHappyNode, &roleHappyTimeline},
                             Pose{"res/ani_kivra.csb", &roleWorryNode, &roleWorryTimeline}}) {
        *pose.node = playfx::loadAnimated(pose.file, pose.timeline);
        (*pose.node)->setScale(1.5f);
        addTo(role, *pose.node);
        (*pose.node)->setVisible(false);
        keepAlive(*pose.node, *pose.timeline);
    }
}

void NewGameLayer::addItemIcons() {
    const char* const icons[] = {"res/bubble_21.csb", "res/bubble_20.csb", "res/bubble_33.csb"};
    // Button i takes icons[i - 1], so skill_frame_1 shows bubble_21. Frame 0 is the role power
    // button and gets no icon.
    for (int i = 1; i <= 3; ++i) {
        Node* skill = findUi("skill_frame_" + std::to_string(i) + "/skill");
        if (skill == nullptr) continue;
        Timeline* tl = nullptr;
        Node* icon = playfx::loadAnimated(icons[i - 1], &tl);
        skill->addChild(icon, 2);
        tl->play("ani", true);
    }
}

// Rebuilds this layer's pools from the nodes Config::m_efNodes keeps. Drop scores go under efNode
// and all other effects under efBackNode.
void NewGameLayer::fillEfNodeVec() {
    efPool.clear();
    // The lookup alone creates the empty pool.
    for (const char* name : kPoolNames) efPool[name];
    for (auto& pool : Config::m_efNodes) {
        Node* parent = pool.first == "ef_drop_score.csb" ? efNode : efBackNode;
        engine::RefVector<Node>& mine = efPool[pool.first];
        for (Node* node : pool.second) {
            // Hidden means free to getEfNode, so every node enters the pool ready for use.
            node->setVisible(false);
            // A node still under an earlier level's layer moves here, leaving its old work behind.
            if (node->getParent() != nullptr) node->removeFromParentAndCleanup(true);
            if (parent != nullptr) parent->addChild(node);
            mine.pushBack(node);
        }
    }
}

// Finds a free node by its visibility. The caller must show the node before asking again, or it
// gets the same one twice, and must hide it to give it back. The parent counts only for a newly
// made node; a reused one stays where it is. A pool with no free node grows by one.
Node* NewGameLayer::getEfNode(const std::string& layoutName, Node* parent) {
    engine::RefVector<Node>& pool = efPool[layoutName];
    for (Node* node : pool) {
        if (!node->isVisible()) return node;
    }
    Node* node = engine::LayoutLoader::createNode("res/" + layoutName);
    if (node == nullptr) node = Node::create();
    if (parent != nullptr) parent->addChild(node);
    node->setVisible(false);
    pool.pushBack(node);
    return node;
}

// In kGameTime only the coins and the time score are refreshed; stars, limit and collection belong
// to the other modes.
void NewGameLayer::updateView() {
    playfx::setText(findUi("top/coin_num"), std::to_string(user->getCoin()));

    const int score = user->getCurScore();
    if (gameType == kGameTime) {
        playfx::setText(findUi("time_back/time_score"), std::to_string(score));
        return;
    }
    playfx::setText(findUi("top/score_num"), std::to_string(score));
    showStarBar(score);
    showStars(score);
    showLimitText();
    showCollectedCount();
}

// The bar is full at the third threshold: with 3000 there, 1500 points give 50 percent and 4500
// stay at 100. Without exactly three thresholds, or with a third of zero, it stays empty.
void NewGameLayer::showStarBar(int score) {
    const std::vector<int>& thresholds = levelInfo.starScore;
    auto* bar = dynamic_cast<engine::LoadingBar*>(findUi("top/star_bar"));
    if (bar == nullptr) return;
    float percent = 0.0f;
    if (thresholds.size() == 3 && thresholds[2] > 0) {
        percent = 100.0f * std::min(static_cast<float>(score) / static_cast<float>(thresholds[2]), 1.0f);
    }
    bar->setPercent(percent);
}

void NewGameLayer::showStars(int score) {
    // The highest threshold reached; thresholds the level lacks are out of reach.
    const std::vector<int>& thresholds = levelInfo.starScore;
    int stars = 0;
    // Two thresholds give 1, none gives -1, and then the loop is skipped and no star is earned.
    const int last = std::min(static_cast<int>(thresholds.size()), 3) - 1;
    for (int i = last; i >= 0; --i) {
        // Going down from the top, the first hit is the best: with 100, 200 and 300, a score of
        // 250 fails at 300 and stops at 200 with two stars.
        if (score >= thresholds[static_cast<std::size_t>(i)]) {
            stars = i + 1;
            break;
        }
    }

    // The count from the previous refresh. It is overwritten only at the end, so the sound and
    // effect run once per gain. A jump from 0 to 2 stars plays one effect, for the second star.
    const int had = user->getStar();
    if (had < stars) {
        playfx::playSound("audio/Kivra2_coin_in.mp3");
        if (starEffectBusy) {
            // One effect is already on its way, so this one waits a second and runs as queued.
            runAction(playfx::callAfter(1.0f, [this, stars] { runStarEffect(stars, true); }));
        } else {
            runStarEffect(stars, false);
        }
    }
    for (int i = 0; i < 3; ++i) {
        Node* star = findUi("top/star_" + std::to_string(i));
        if (star == nullptr) continue;
        if (auto* sprite = dynamic_cast<engine::Sprite*>(star)) sprite->setGreyed(i >= stars);
        if (i < stars && had != stars) {
            if (Node* par = star->getChildByName("par")) par->setVisible(true);
        }
    }
    user->setStar(stars);
}

// The whole seconds are shown, so 12.9 reads "12S". Both limits write to the same label; when a
// level has both, the shots win because they come last.
void NewGameLayer::showLimitText() {
    Node* valueNum = findUi("bottom/value_back/value_num");
    if (levelInfo.time > 0.0f) playfx::setText(valueNum, std::to_string(static_cast<int>(timeLeft)) + "S");
    if (levelInfo.shootNum > 0) playfx::setText(valueNum, std::to_string(shotsLeft));
}

// Adds up all goals: goals of 5 and 3 with 2 and 1 collected read "3/8". A goal with nothing
// collected yet adds only to the wanted sum.
void NewGameLayer::showCollectedCount() {
    int collected = 0;
    int wanted = 0;
    for (const stCollectInfo& goal : levelInfo.collection) {
        auto it = collectedCounts.find(goal.bubble.idStr);
        if (it != collectedCounts.end()) collected = Config::addSaturated(collected, it->second);
        wanted = Config::addSaturated(wanted, goal.count);
    }
    playfx::setText(findUi("top/collect_back/collect_num"), std::to_string(collected) + "/" + std::to_string(wanted));
}

// Plays in three stages chained by callbacks: frames 0 to 45 in place, 45 to 85 while flying to
// the star, 95 to 125 on arrival, then a particle burst replaces the effect. A queued run does not
// set starEffectBusy and is added at the default z.
void NewGameLayer::runStarEffect(int stars, bool queued) {
    if (stars < 1 || stars > 3) return;
    if (!queued) starEffectBusy = true;
    Timeline* timeline = nullptr;
    Node* effect = playfx::loadAnimated("res/ef_star.csb", &timeline);
    effect->setPosition(Vec2(360.0f, 640.0f));
    if (queued) {
        addChild(effect);
    } else {
        addChild(effect, 4);
    }
    timeline->gotoFrameAndPlay(0, 45, false);

    timeline->setLastFrameCallFunc([this, effect, timeline, stars] {
        // Cleared before the next frames start, so that their end does not launch the flight
        // again.
        timeline->clearLastFrameCallFunc();
        timeline->gotoFrameAndPlay(45, 85, false);
        Vec2 target(360.0f, 640.0f);
        if (Node* star = findUi("top/star_" + std::to_string(stars - 1))) {
            // The star's position is relative to its own parent, so it goes through world space
            // before convertToNodeSpace brings it into this layer.
            target = star->getParent()->convertToWorldSpace(star->getPosition());
        }
        effect->runAction(engine::Sequence::create({
            engine::MoveTo::create(0.66f, convertToNodeSpace(target)),
            engine::CallFunc::create([this, effect, timeline, target] {
                // Released on arrival, before the closing frames, so a star gained from here on
                // starts at once.
                starEffectBusy = false;
                timeline->gotoFrameAndPlay(95, 125, false);
                playfx::playSound("audio/Kivra2_star.mp3");
                timeline->setLastFrameCallFunc([this, effect, timeline, target] {
                    timeline->clearLastFrameCallFunc();
                    auto* particle = engine::ParticleSystem::create("gres/par/Kivra2_battle_star1.plist");
                    particle->setBlendFunc(kParticleBlend);
                    particle->setPosition(convertToNodeSpace(target));
                    particle->setAutoRemoveOnFinish(true);
                    addChild(particle, 10);
                    particle->resetSystem();
                    effect->removeFromParent();
                });
            }),
        }));
    });
}

// The sum is saturated, so it cannot overflow. The bump takes 0.3 seconds and ends at scale 0.7;
// points added meanwhile change the number but do not restart it.
void NewGameLayer::addScore(int points) {
    user->setCurScore(Config::addSaturated(user->getCurScore(), points));
    updateView();
    if (Node* label = findUi("top/score_num")) {
        if (label->getActionByTag(kScoreBumpTag) == nullptr) {
            engine::Action* bump = engine::Sequence::create({
                engine::ScaleTo::create(0.2f, 1.0f),
                engine::ScaleTo::create(0.1f, 0.7f),
            });
            bump->setTag(kScoreBumpTag);
            label->runAction(bump);
        }
    }
}

// The coins count twice: in the user's balance, which updateView shows, and in levelCoins, the sum
// for this level.
void NewGameLayer::addCoin(int coins) {
    user->setCoin(Config::addSaturated(user->getCoin(), coins));
    levelCoins = Config::addSaturated(levelCoins, coins);
    updateView();
}
