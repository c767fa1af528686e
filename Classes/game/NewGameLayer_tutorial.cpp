// The tutorial's side of level play: its start when the start tip ends, the guided steps
// 2 to 11 over the overlay, the tap target that shoots, and the end at step 12.
#include <string>

#include "config/Config.h"
#include "engine/Geometry.h"
#include "engine/Log.h"
#include "engine/Particle.h"
#include "engine/Settings.h"
#include "engine/Widget.h"
#include "game/ItemFrog.h"
#include "game/NewGameLayer.h"
#include "game/PlayEffects.h"
#include "model/User.h"
#include "scene/BoxNewbie.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr const char* kTarget = "newbie_node";
constexpr float kHoleRadius = 100.0f;
// A tap on the target counts from this long after the step began.
constexpr float kNewbieTapDelay = 0.5f;
constexpr int kFirstGuidedStep = 2;
constexpr int kLastStep = 12;

// Where a step's hole goes: the tap target (moved or not) or a power button.
enum class Hole { Target, MovedTarget, Power };

struct GuidedStep {
    bool setsAngle;
    float angle;
    Hole hole;
    Vec2 targetAt;  // MovedTarget only
    int power;      // Power only: the "skill_frame_%d" of the button
    Vec2 messOffset;
    bool mirrored;
    bool clearsFirst;
};

// Steps 2..11 in order.
const GuidedStep kSteps[] = {
    {true, -32.0f, Hole::Target, Vec2(), 0, Vec2(50.0f, 50.0f), false, true},
    {true, -32.0f, Hole::Power, Vec2(), 0, Vec2(100.0f, 100.0f), false, true},
    {true, 0.0f, Hole::MovedTarget, Vec2(360.0f, 650.0f), 0, Vec2(100.0f, 100.0f), false, true},
    {true, 0.0f, Hole::Power, Vec2(), 2, Vec2(-200.0f, 100.0f), true, true},
    {true, 0.0f, Hole::MovedTarget, Vec2(360.0f, 650.0f), 0, Vec2(-250.0f, 100.0f), true, true},
    {false, 0.0f, Hole::Power, Vec2(), 1, Vec2(-220.0f, 50.0f), true, true},
    {true, 36.0f, Hole::MovedTarget, Vec2(675.0f, 753.0f), 0, Vec2(-180.0f, 80.0f), true, false},
    {false, 0.0f, Hole::Power, Vec2(), 3, Vec2(-200.0f, 100.0f), true, true},
    {true, 0.0f, Hole::MovedTarget, Vec2(360.0f, 753.0f), 0, Vec2(100.0f, 100.0f), false, false},
    {false, 0.0f, Hole::MovedTarget, Vec2(360.0f, 753.0f), 0, Vec2(100.0f, 100.0f), false, false},
};
// The first move also gives the target its tap size.
constexpr int kResizeStep = 4;
const engine::Size kTargetSize(100.0f, 100.0f);

Vec2 worldPosition(Node* node) {
    if (node == nullptr) return Vec2();
    Node* parent = node->getParent();
    return parent != nullptr ? parent->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

}  // namespace

void NewGameLayer::prepareTutorialTarget() {
    auto* target = dynamic_cast<engine::Widget*>(findUi(kTarget));
    if (!Config::_isNewbie) {
        // Outside the tutorial the target must not swallow the taps that aim and fire.
        if (target != nullptr) {
            target->setTouchEnabled(false);
            target->setEnabled(false);
        }
        return;
    }
    if (target != nullptr) {
        const Vec2 position = target->getPosition();
        target->addClickListener([this, position](engine::Ref* sender) { onItem0Click(sender, position); });
    } else {
        engine::logWarn("NewGameLayer", "no %s in the level layout: the tutorial has nothing to tap", kTarget);
    }
    newbieBox = BoxNewbie::create();
    if (newbieBox == nullptr) return;
    // Shown from the start: with no hole yet it swallows every touch, so nothing is shot
    // or spent before the guided steps begin.
    addChild(newbieBox);
    playfx::setShown(newbieBox->getLayout()->getChildByName("mess_back"), false);
    playfx::setShown(newbieBox->getLayout()->getChildByName("point"), false);
}

void NewGameLayer::touchTips(engine::Ref* /*object*/) {
    changeState(kStateReady);
    if (!Config::_isNewbie) return;
    // The tutorial does not wait for a first touch.
    changeState(kStatePlay);
    if (newbieBox != nullptr) newbieBox->setVisible(true);
    changeNewbieStep(kFirstGuidedStep);
    // The role power starts full.
    power = static_cast<float>(powerMax);
    playfx::setShown(powerParticle, true);
    playfx::setShown(powerEffect, true);
    if (auto* bar = dynamic_cast<engine::LoadingBar*>(findUi("skill_bar"))) bar->setPercent(100.0f);
}

void NewGameLayer::changeNewbieStep(int step) {
    newbieTimer = 0.0f;
    newbieStep = step;
    const std::string message = Config::getNewbie(step).messStr;
    if (newbieBox != nullptr) newbieBox->setMess(message, Vec2());

    if (step == kLastStep) {
        endTutorial();
        return;
    }
    const int index = step - kFirstGuidedStep;
    if (index < 0 || index >= static_cast<int>(sizeof kSteps / sizeof kSteps[0])) return;
    const GuidedStep& guided = kSteps[index];

    if (guided.setsAngle && frog != nullptr) frog->setFrogRotate(guided.angle);
    Node* target = findUi(kTarget);
    Vec2 hole;
    if (guided.hole == Hole::Power) {
        hole = worldPosition(findUi("skill_frame_" + std::to_string(guided.power) + "/skill"));
    } else {
        if (guided.hole == Hole::MovedTarget && target != nullptr) {
            target->setPosition(guided.targetAt);
            if (step == kResizeStep) target->setContentSize(kTargetSize);
        }
        hole = worldPosition(target);
    }
    if (newbieBox == nullptr) return;
    if (guided.clearsFirst) newbieBox->clear();
    newbieBox->addTouchNode(hole, kHoleRadius, hole + guided.messOffset, guided.mirrored);
    newbieBox->updateView();
    newbieBox->setMess(message, Vec2());
    newbieBox->show(1);
}

void NewGameLayer::endTutorial() {
    if (newbieBox != nullptr) {
        newbieBox->removeFromParent();
        newbieBox = nullptr;
    }
    if (user != nullptr) user->setNewbie(1);
    Config::saveUserData(true);
    engine::Settings::instance().setBool("IsNewbie", false);
    Config::_isNewbie = false;
    Config::showSDKAd(kActTutorialDone);
    // Hidden and inert, so no later touch in this level lands on it.
    if (auto* target = dynamic_cast<engine::Widget*>(findUi(kTarget))) {
        target->setVisible(false);
        target->setTouchEnabled(false);
        target->setEnabled(false);
    }
}

void NewGameLayer::onItem0Click(engine::Ref* /*sender*/, const Vec2& /*position*/) {
    if (newbieTimer < kNewbieTapDelay) return;
    itemShotArmed = false;
    newbieStep += 1;
    changeNewbieStep(newbieStep);
    shoot();
    touching = false;
}
