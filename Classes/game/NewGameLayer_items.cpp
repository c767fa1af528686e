// The four power buttons, the item counts, the swap button, the pause and advert buttons,
// and the notifications that come back from the purchase box, the pause panel and the
// platform's video adverts.
#include <string>

#include "config/Config.h"
#include "engine/Log.h"
#include "engine/Particle.h"
#include "engine/Ref.h"
#include "engine/Timeline.h"
#include "engine/Widget.h"
#include "game/ItemBubble.h"
#include "game/ItemFrog.h"
#include "game/NewGameLayer.h"
#include "game/PlayEffects.h"
#include "model/User.h"
#include "scene/SoundSetting.h"
#include "store/BoxAd.h"
#include "store/BoxBuyItem.h"

using engine::Node;

namespace {

constexpr const char* kTag = "NewGameLayer";

// Task counters of the stored settings that the power buttons feed.
constexpr int kTaskRolePower = 4;
constexpr int kTaskItemUsed = 7;
// The profile's counter of power-button presses.
constexpr int kTaskTypePowerPress = 1;

// The advert reward box goes over the level (and over a pause panel) at this z.
constexpr int kAdRewardZ = 110;

// Advances of the tutorial by a power press need more than this long on the step.
constexpr float kNewbiePressDelay = 0.5f;

// Power buttons 1..3: the item spent, the bubble it loads and the purchase box's kind.
struct ItemPower {
    const char* item;
    const char* bubble;
    int buyKind;
};
constexpr ItemPower kItemPowers[] = {{"light", "t", 0}, {"colour", "c", 1}, {"energy", "q", 2}};
constexpr int kRolePowerTag = 0;
constexpr int kFirstItemTag = 1;
constexpr int kEnergyTag = 3;
constexpr const char* kRolePowerBubble = "z";

const ItemPower* itemPowerOf(int tag) {
    const int index = tag - kFirstItemTag;
    if (index < 0 || index >= static_cast<int>(sizeof kItemPowers / sizeof kItemPowers[0])) return nullptr;
    return &kItemPowers[index];
}

void setBarPercent(Node* node, float percent) {
    if (auto* bar = dynamic_cast<engine::LoadingBar*>(node)) bar->setPercent(percent);
}

}  // namespace

void NewGameLayer::onSkillClick(engine::Ref* sender) {
    playfx::playClick();
    auto* button = dynamic_cast<Node*>(sender);
    const int tag = button != nullptr ? button->getTag() : Node::kInvalidTag;
    bool known = true;
    if (tag == kRolePowerTag) {
        useRolePower();
    } else if (itemPowerOf(tag) != nullptr) {
        useItemPower(tag);
    } else {
        known = false;
    }
    if (known && Config::_isNewbie && newbieTimer > kNewbiePressDelay) {
        newbieStep += 1;
        changeNewbieStep(newbieStep);
    }
    // Every press counts and saves, also one that loaded nothing.
    if (user != nullptr) user->addTaskTypeNum(kTaskTypePowerPress, 1);
    Config::saveUserData(true);
}

bool NewGameLayer::powerBubbleLoaded() const {
    ItemBubble* current = frog != nullptr ? frog->getCurBubble() : nullptr;
    return current != nullptr && current->infoRef().idStr == kRolePowerBubble;
}

void NewGameLayer::useRolePower() {
    if (power < static_cast<float>(powerMax)) return;
    // A loaded item bubble was paid for: the power bubble must not take its place.
    if (itemShotArmed) return;
    power = 0.0f;
    Node* bar = findUi("skill_bar");
    setBarPercent(bar, 0.0f);
    if (frog != nullptr) frog->replaceBubble(kRolePowerBubble, 0);
    if (powerParticle != nullptr) powerParticle->setVisible(false);
    Config::addTaskCount(kTaskRolePower);
    powerReady = false;
    if (bar != nullptr) bar->setVisible(true);
    if (powerEffectTimeline != nullptr) powerEffectTimeline->gotoFrameAndPlay(0, 100, true);
}

void NewGameLayer::useItemPower(int tag) {
    const ItemPower* kind = itemPowerOf(tag);
    if (kind == nullptr || user == nullptr) return;
    const int owned = user->getItemNum(kind->item);
    if (owned <= 0) {
        if (openItemPurchase(kind->buyKind)) paused = true;
        return;
    }
    // One power-up bubble at a time: the loaded one (an item's or the role power's, which
    // emptied the bar) must be shot first.
    if (itemShotArmed || powerBubbleLoaded()) return;
    user->addItemNum(kind->item, -1);
    Config::saveUserData(true);
    Node* count = findUi("skill_frame_" + std::to_string(tag) + "/count");
    if (tag == kEnergyTag) {
        playfx::setText(count, std::to_string(owned - 1));
        if (frog != nullptr) frog->replaceBubble(kind->bubble, 0);
        energyShot = 1;
    } else {
        if (frog != nullptr) frog->replaceBubble(kind->bubble, 0);
        playfx::setText(count, std::to_string(owned - 1));
    }
    itemShotArmed = true;
    Config::addTaskCount(kTaskItemUsed);
}

bool NewGameLayer::openItemPurchase(int kind) {
    // The box ends the pause when it closes (also after a shop it opened).
    BoxBuyItem* box = BoxBuyItem::create(kind);
    if (box == nullptr) return false;
    addChild(box);
    return true;
}

void NewGameLayer::updateItemInfo(engine::Ref* /*object*/) {
    if (user != nullptr) showItemCounts();
}

void NewGameLayer::onChangeBtnClick(engine::Ref* /*sender*/) {
    if (gameState != kStateReady && gameState != kStatePlay) return;
    if (frog != nullptr) frog->changeBubble();
    if (dancing) return;
    dancing = true;
    playfx::setShown(roleSwapNode, true);
    playfx::setShown(roleWorryNode, false);
    playfx::setShown(roleNode, false);
    if (partnerTimeline != nullptr) partnerTimeline->gotoFrameAndPlay(150, 200, false);
    if (roleSwapTimeline == nullptr) {
        endSwapPose();
        return;
    }
    roleSwapTimeline->setLastFrameCallFunc([this] { endSwapPose(); });
    roleSwapTimeline->gotoFrameAndPlay(0, 70, false);
}

void NewGameLayer::endSwapPose() {
    if (roleSwapTimeline != nullptr) roleSwapTimeline->setLastFrameCallFunc(nullptr);
    dancing = false;
    playfx::setShown(roleSwapNode, false);
    playfx::setShown(roleNode, true);
    if (roleTimeline != nullptr) roleTimeline->gotoFrameAndPlay(0, 120, true);
    if (warned) {
        playfx::setShown(roleNode, false);
        playfx::setShown(roleWorryNode, true);
        if (roleWorryTimeline != nullptr) roleWorryTimeline->gotoFrameAndPlay(250, 330, true);
    }
    if (partnerTimeline != nullptr) partnerTimeline->gotoFrameAndPlay(0, 140, true);
}

void NewGameLayer::onPauseBtnClick(engine::Ref* /*sender*/) {
    playfx::playClick();
    openPausePanel();
}

void NewGameLayer::openPausePanel() {
    if (SoundSetting* panel = SoundSetting::create(SoundSetting::kPause)) {
        addChild(panel);
        paused = true;
    } else {
        engine::logError(kTag, "the pause panel did not open");
    }
}

void NewGameLayer::pauseNotice(engine::Ref* /*object*/) { paused = false; }

void NewGameLayer::showVideoAd(engine::Ref* /*sender*/) {
    Config::showSDKAd(kActVideo);
    paused = true;
    playfx::playClick();
    // The level waits behind the pause panel until it is closed.
    openPausePanel();
}

void NewGameLayer::isAdReady(engine::Ref* object) {
    auto* code = dynamic_cast<engine::Integer*>(object);
    if (code == nullptr) return;
    Node* button = findUi("btn_ad");
    switch (code->getValue()) {
        case kAdWatched:
            openAdReward();
            playfx::setShown(button, false);
            break;
        case kAdReady:
            playfx::setShown(button, true);
            break;
        case kAdNotReady:
            playfx::setShown(button, false);
            break;
        default:
            break;
    }
}

void NewGameLayer::openAdReward() {
    // Only a video the player asked for pays.
    BoxAd::openForWatchedVideo(this, kAdRewardZ);
}
