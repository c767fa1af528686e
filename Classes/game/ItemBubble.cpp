/*
 * Keeps a bubble's artwork, timers and animations in step with its kind record. setInfo() clears
 * what the previous kind left, loads the new layout and starts what the kind needs, so it has to
 * run before setBossInfo(), which works on that layout and record. For a boss, addHP() starts the
 * countdown that bossCountdown() then runs, and both report through notifications with the bubble
 * as object. Layout parts are looked up by name when needed, and a missing part is skipped.
 */
#include "game/ItemBubble.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "config/Config.h"
#include "engine/Label.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Random.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "engine/Widget.h"
#include "game/LogicBubble.h"

namespace {

const char* const kTag = "ItemBubble";

// Boss timeline ranges.
constexpr int kIdleStart = 0;
constexpr int kIdleEnd = 120;
// The hurt and action segments play once and hand back to the idle loop through a last-frame
// callback.
constexpr int kHurtStart = 200;
constexpr int kHurtEnd = 235;
constexpr int kActionStart = 270;
constexpr int kActionEnd = 330;

// Bird artwork of the collection bubbles: looping segment.
constexpr int kBirdLoopEnd = 210;

// "back"/name under a layout root, or null.
engine::Node* backChild(engine::Node* root, const char* name) {
    if (root == nullptr) return nullptr;
    engine::Node* back = root->getChildByName("back");
    return back != nullptr ? back->getChildByName(name) : nullptr;
}

}  // namespace

const char* const ItemBubble::kBossCountdownKey = "boss_countdown";
const char* const ItemBubble::kCycleKey = "bubble_cycle";

ItemBubble* ItemBubble::create() { return engine::createAutoreleased<ItemBubble>(); }

ItemBubble::~ItemBubble() = default;

bool ItemBubble::init() {
    if (!Node::init()) return false;
    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    // Goes through the reset so that clearLvPer starts at 1 instead of its field default of 0.
    setState(kBubbleNone);
    return true;
}

// ---- kind and state --------------------------------------------------------

bool ItemBubble::loadUiNode(const std::string& file) {
    engine::Node* root = engine::LayoutLoader::createNode(file);
    if (root == nullptr) {
        uiNode = nullptr;
        return false;
    }
    // The previous root is not removed here. Callers clear the children first, otherwise the old
    // and new artwork would show together.
    uiNode = root;
    addChild(root);
    if (engine::Node* back = root->getChildByName("back")) {
        setContentSize(back->getContentSize());
    } else {
        engine::logWarn(kTag, "%s has no \"back\"", file.c_str());
    }
    return true;
}

void ItemBubble::stopTimers() {
    unschedule(kBossCountdownKey);
    unschedule(kCycleKey);
}

void ItemBubble::setInfo(const std::string& id, bool stopActions) {
    // The old kind is taken down before the record changes: a cycle timer left from "h" would go
    // on replacing the new kind's artwork. State, cell and search levels are not touched, so a
    // bubble can change kind where it stands.
    removeAllChildren();
    stopTimers();
    if (stopActions) stopAllActions();
    uiNode = nullptr;
    bossTimeline = nullptr;

    if (Config::_bubbleConfig.count(id) == 0) {
        engine::logWarn(kTag, "no bubble record \"%s\": using \"n\"", id.c_str());
        info = Config::getBubble("n");
    } else {
        info = Config::getBubble(id);
    }
    // A fallback takes the look of "n" too, so the kind follows the record.
    const std::string& kind = info.idStr;

    // Kind "h" starts on its numbered layout 0, matching a collectID of 0 after a reset: a uiStr
    // of "x" gives "res/x_0.csb".
    const std::string file = "res/" + info.uiStr + (kind == "h" ? "_0" : "") + ".csb";
    loadUiNode(file);

    if (kind == "t" || kind == "c") {
        if (uiNode) {
            if (engine::Timeline* timeline = engine::LayoutLoader::createTimeline(file)) {
                uiNode->runAction(timeline);
                timeline->play("ani", true);
            }
        }
    } else if (LogicBubble::isCollectionBubble(kind)) {
        // Their artwork comes from changeItemSpriteFrameName(); the size stays.
        if (uiNode) uiNode->removeFromParent();
        uiNode = nullptr;
    } else if (kind == "v") {
        // The colour is drawn anew on each setInfo(). It is also written to info.variantStr, which
        // belongs to this bubble's own copy of the record, so the bubble table keeps its value.
        dyeID = LogicBubble::getRandBubbleID();
        if (auto* item = dynamic_cast<engine::Sprite*>(backChild(uiNode.get(), "item"))) {
            if (engine::SpriteFrame* frame = Config::safeSpriteFrame("ball_v" + dyeID + ".png")) item->setFrame(frame);
        }
        info.variantStr = dyeID;
    } else if (kind == "h") {
        // The setting is in milliseconds and the scheduler takes seconds: 1500 becomes 1.5.
        const float interval = static_cast<float>(Config::getBase("bubble_change_time")) / 1000.0f;
        schedule([this](float) { cycleStep(); }, interval, kCycleKey);
    }
}

// Only kBubbleNone resets data; the other states are just recorded, apart from kind "i" showing
// its item when shot. The record and artwork outlive a reset.
void ItemBubble::setState(eBubbleState s) {
    state = s;
    if (s == kBubbleNone) {
        clearType = 0;
        row = 0;
        column = 0;
        clearLv = 0;
        hitLv = 0;
        collectID = 0;
        bornTime = 0.0f;
        dyeID.clear();
        hasFunc = false;
        // The neutral value is 1 because getClearScore() multiplies by it; 0 would wipe out a
        // computed score.
        setClearLvPer(1);
        bossAttacking = false;
        stopTimers();
    } else if (s == kBubbleShoot && info.idStr == "i") {
        if (uiNode) {
            if (engine::Node* item = uiNode->getChildByName("item")) item->setVisible(true);
        }
    }
}

bool ItemBubble::isSame(int type) const {
    const int mine = info.type;
    // This test has to come before the wildcard test: class 1 against class 0 must give false, and
    // the reverse order would give true.
    if (mine == kTypeNoMatch || type == kTypeNoMatch) return false;
    if (mine == kTypeWildcard || type == kTypeWildcard) return true;
    return mine == type;
}

bool ItemBubble::isSame(const ItemBubble* other) const { return other != nullptr && isSame(other->info.type); }

int ItemBubble::getClearScore() const {
    if (info.score != -1) return info.score;
    // m = the k with k(k-1)/2 <= clear level < k(k+1)/2. A negative level has no group
    // size: it scores 0 instead of taking the root of a negative number.
    const float radicand = 2.0f * static_cast<float>(clearLv) + 2.25f;
    // Level 5 gives a root of 3.5 and m = 3, level 6 a root of about 3.77 and m = 4. With a base
    // of 10 and a clearLvPer of 2, level 5 scores 3 * 10 * 2 = 60.
    const float m = radicand > 0.0f ? std::ceil(std::sqrt(radicand) - 0.5f) : 0.0f;
    const float base = static_cast<float>(Config::getBase("bubble_score_base"));
    return Config::toIntSaturated(m * base * static_cast<float>(clearLvPer));
}

void ItemBubble::addIgnoreHit(ItemBubble* bubble) {
    // Ignoring itself would only keep the bubble alive forever.
    if (bubble == nullptr || bubble == this) return;
    ignoreHits.pushBack(bubble);
}

// ---- boss ------------------------------------------------------------------

void ItemBubble::playBossIdle() {
    if (bossTimeline) bossTimeline->gotoFrameAndPlay(kIdleStart, kIdleEnd, true);
}

void ItemBubble::showBornTime() {
    if (auto* label = dynamic_cast<engine::Label*>(backChild(uiNode.get(), "time_num"))) {
        label->setString(std::to_string(Config::toIntSaturated(bornTime)));
    }
}

void ItemBubble::setBossInfo(const stBossInfo& b) {
    bossInfo = b;
    hp = b.hp;
    // Cleared so that a bubble given new boss data can report its defeat again.
    bossOverPosted = false;
    if (b.hp <= 0) engine::logError(kTag, "boss with %d hit points", b.hp);
    if (b.upInterval <= 0) engine::logWarn(kTag, "boss action interval %d s: it acts every frame", b.upInterval);

    if (auto* bar = dynamic_cast<engine::LoadingBar*>(backChild(uiNode.get(), "hp_bar"))) {
        bar->setPercent(100.0f);
        bar->setDirection(engine::LoadingBar::Direction::Left);
    }
    if (auto* boss = dynamic_cast<engine::Sprite*>(backChild(uiNode.get(), "boss"))) {
        if (engine::SpriteFrame* frame = Config::safeSpriteFrame(b.pic + ".png")) boss->setFrame(frame);
    }
    // The countdown is loaded but not running yet. addHP() shows the label and starts the timer.
    if (engine::Node* timeNum = backChild(uiNode.get(), "time_num")) timeNum->setVisible(false);
    bornTime = static_cast<float>(b.upInterval);

    // The old timeline is stopped before it is replaced, otherwise two of them would drive the
    // same layout nodes.
    if (bossTimeline && uiNode) uiNode->stopAction(bossTimeline.get());
    bossTimeline = nullptr;
    if (uiNode) {
        if (engine::Timeline* timeline = engine::LayoutLoader::createTimeline("res/" + info.uiStr + ".csb")) {
            bossTimeline = timeline;
            uiNode->runAction(timeline);
            playBossIdle();
        }
    }
}

void ItemBubble::addHP(int delta) {
    engine::RefPtr<ItemBubble> keep(this);  // observers may take the bubble off the board
    hp += delta;
    const int full = bossInfo.hp;
    // Defeat is tested first, so a boss with 1 hit point that loses it posts "E_BOSS_OVER" without
    // a preceding "E_BOSS_BORN". With 5 hit points, a delta of -1 leaves 4 and starts the
    // countdown.
    if (hp < 1) {
        unschedule(kBossCountdownKey);
        if (!bossOverPosted) {
            bossOverPosted = true;
            engine::NotificationCenter::instance().post("E_BOSS_OVER", this);
        }
    } else if (hp == full - 1) {
        engine::NotificationCenter::instance().post("E_BOSS_BORN", this);
        if (engine::Node* timeNum = backChild(uiNode.get(), "time_num")) timeNum->setVisible(true);
        showBornTime();
        // The interval of 0 runs the countdown on each frame, and bornTime falls by the frame time
        // it is handed.
        schedule([this](float dt) { bossCountdown(dt); }, 0.0f, kBossCountdownKey);
    }

    if (auto* bar = dynamic_cast<engine::LoadingBar*>(backChild(uiNode.get(), "hp_bar"))) {
        // No hit points to begin with: the bar stays empty rather than dividing by zero.
        bar->setPercent(full > 0 ? static_cast<float>(hp) / static_cast<float>(full) * 100.0f : 0.0f);
    }
    if (bossTimeline) {
        // The hurt segment cuts any action animation short.
        bossAttacking = false;
        // The callback set below replaces that of a running action, which would have cleared
        // bossAttacking; that is why the flag is cleared here. With under a second left, the next
        // countdown tick can start the action again.
        bossTimeline->gotoFrameAndPlay(kHurtStart, kHurtEnd, false);
        engine::Timeline* timeline = bossTimeline.get();
        bossTimeline->setLastFrameCallFunc([this, timeline]() {
            timeline->clearLastFrameCallFunc();
            playBossIdle();
        });
    }
}

// With an interval of 8 seconds the action animation starts when 1 second is left, so it leads up
// to the post at zero.
void ItemBubble::bossCountdown(float dt) {
    bornTime -= dt;
    if (bornTime <= 0.0f) {
        engine::RefPtr<ItemBubble> keep(this);
        engine::NotificationCenter::instance().post("E_BOSS_BORN", this);
        // The full interval is restored without carrying the overshoot: a bornTime of -0.02 goes
        // back to 8, not to 7.98.
        bornTime = static_cast<float>(bossInfo.upInterval);
    } else if (bornTime <= 1.0f && !bossAttacking) {
        if (bossTimeline) {
            bossTimeline->gotoFrameAndPlay(kActionStart, kActionEnd, false);
            engine::Timeline* timeline = bossTimeline.get();
            bossTimeline->setLastFrameCallFunc([this, timeline]() {
                timeline->clearLastFrameCallFunc();
                playBossIdle();
                bossAttacking = false;
            });
        }
        // Keeps the following ticks of the last second from restarting the animation at its first
        // frame.
        bossAttacking = true;
    }
    showBornTime();
}

// ---- cycling and collection bubbles ------------------------------------------

void ItemBubble::cycleStep() {
    int next = collectID + 1;
    // The ids run 0, 1, 2, 3, 4 and then start over at 0.
    if (next > 4) next = 0;
    setCollectID(next);
}

void ItemBubble::setCollectID(int n) {
    collectID = n;
    // The children go first because loadUiNode() only adds. It then sets uiNode to the new root,
    // or to null on failure, so uiNode does not keep pointing at the removed artwork.
    removeAllChildren();
    char file[256];
    std::snprintf(file, sizeof file, "gres/ui/%s_%d.gui", info.uiStr.c_str(), n);
    // A missing collection layout leaves the bubble without artwork, at its size.
    loadUiNode(file);
}

void ItemBubble::changeItemSpriteFrameName() {
    const int n = engine::Random::next() % 100;
    // Of the remainders 0 to 99, 0 to 33 give variant 1, 34 to 66 give 2 and 67 to 99 give 3.
    const int variant = n > 66 ? 3 : (n > 33 ? 2 : 1);
    if (uiNode && uiNode->getParent() == this) uiNode->removeFromParent();
    uiNode = nullptr;
    char file[64];
    std::snprintf(file, sizeof file, "res/bubble_bird_%d.csb", variant);
    // Loaded without loadUiNode() so that the content size taken from the kind's own layout in
    // setInfo() stays as it is.
    if (engine::Node* root = engine::LayoutLoader::createNode(file)) {
        uiNode = root;
        addChild(root);
        if (engine::Timeline* timeline = engine::LayoutLoader::createTimeline(file)) {
            root->runAction(timeline);
            timeline->gotoFrameAndPlay(0, kBirdLoopEnd, true);
        }
        if (engine::Node* par = root->getChildByName("par")) par->setVisible(false);
    }
    info.variantStr = std::to_string(variant);
}
