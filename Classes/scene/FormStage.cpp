// The chapter map, built whole in its fixed order at creation.
#include "scene/FormStage.h"

#include <string>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Audio.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Particle.h"
#include "engine/Settings.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "engine/Widget.h"
#include "model/User.h"
#include "scene/BoxBottom.h"
#include "scene/BoxChange.h"
#include "scene/BoxNewbie.h"
#include "scene/BoxStage.h"
#include "scene/BoxTop.h"
#include "scene/MapUi.h"
#include "store/BoxFirstCharge.h"
#include "store/Box5Star.h"
#include "store/BoxAd.h"
#include "store/BoxMakeUp.h"
#include "store/BoxPresent.h"

using engine::Node;
using engine::Vec2;

namespace {

// Tag put on this layer's log lines.
constexpr const char* kTag = "FormStage";
constexpr int kFirstChapter = 1;
constexpr int kLastChapter = 6;
// showTutorial adds the overlay under this tag and onStageClick finds it again by the same tag, so
// the two have to agree.
constexpr int kTutorialTag = 1011;
constexpr const char* kCloudLayout = "res/ef_ani_cloud.csb";
constexpr int kAdRewardZ = 10;

// The node tree and its timeline both come from this one name, so loadMapLayout and init build it
// the same way: chapter 3 gives "res/item_stage_3.csb".
std::string stageLayout(int chapter) { return mapui::format("res/item_stage_%d.csb", chapter); }

}  // namespace

// The advert result can arrive before init has built the bars, which is why isAdReady checks
// bottom before using it.
FormStage::FormStage() {
    engine::NotificationCenter::instance().addObserver(this, "E_SDK_AD_CB",
                                                       [this](engine::Ref* object) { isAdReady(object); });
}

// The observer's lambda holds a raw this, so it has to be removed before the layer's memory goes.
FormStage::~FormStage() { engine::NotificationCenter::instance().removeAllObservers(this); }

FormStage* FormStage::create(int chapter) { return engine::createAutoreleased<FormStage>(chapter); }

void FormStage::openMap(int chapter) { BoxChange::openScene(mapui::sceneWith<FormStage>(chapter)); }

// The order matters. chapterInfo is filled before the buttons and setInfo walk its stages, the
// layout is loaded before anything is looked up under back, and the chapter member is set before
// setInfo, setUpArrows and showTutorial read it. Only a failed base init or an unloadable layout
// returns false; other absent nodes leave the map running without them.
bool FormStage::init(int chapterId) {
    if (!engine::Layer::init()) return false;
    chapterInfo = Config::getChapters(chapterId);
    Node* root = loadMapLayout(chapterId);
    if (root == nullptr) return false;
    addBars();
    if (Config::_isPlaySound) engine::Audio::instance().playMusic("audio/Kivra2_" + chapterInfo.musicStr, true);
    if (engine::Timeline* timeline = mapui::runTimeline(root, stageLayout(chapterId))) timeline->play("layer_ani", true);
    // The bottom of the map is shown first.
    if (sv != nullptr) {
        sv->setScrollBarEnabled(false);
        // Scrolled before showTutorial measures the first button in world space, because the
        // scroll offset is part of that position.
        sv->jumpToBottom();
    }
    setUpStageButtons(chapterId);

    // Until here the member still holds its default of 1, so the steps above take chapterId as a
    // parameter instead.
    chapter = chapterId;
    // SoundSetting::returnToStageMap reads this value back to reopen the same map when a level is
    // left.
    Config::getUser()->setCurChapters(chapterId);
    // In chapter 6 this passes 7, which makes setInfo skip its next-chapter part.
    setInfo(chapterId + 1);
    if (sv != nullptr) sv->setTouchEnabled(true);

    addArrowClouds();
    setUpArrows();
    offerCompensationOnce();
    bookStagesPassed();
    if (Config::_isNewbie) showTutorial();
    return true;
}

Node* FormStage::loadMapLayout(int chapterId) {
    const std::string file = stageLayout(chapterId);
    Node* root = engine::LayoutLoader::createNode(file);
    if (root == nullptr) {
        engine::logError(kTag, "chapter %d: no map layout %s", chapterId, file.c_str());
        return nullptr;
    }
    addChild(root);
    sv = dynamic_cast<engine::ScrollView*>(mapui::child(root, "sv"));
    // The picture sits inside the scroll view when there is one, otherwise directly under the
    // root. A null back is tolerated: the lookups below return null for it and the mapui setters
    // then do nothing.
    back = mapui::child(sv != nullptr ? static_cast<Node*>(sv) : root, "back");
    return root;
}

void FormStage::addBars() {
    if (BoxTop* top = BoxTop::create()) addChild(top);
    // Kept as a member because isAdReady reaches the advert button through it.
    bottom = BoxBottom::create(1);
    if (bottom != nullptr) addChild(bottom);
}

// Sorts the stages into three cases: one with stars, or the first, takes taps; the current stage
// is switched to active and takes taps; the rest are locked and get no listener. The current stage
// comes from Config and may belong to another chapter, in which case the second case does not
// occur here.
void FormStage::setUpStageButtons(int chapterId) {
    User* user = Config::getUser();
    const int current = Config::getCurStageID();
    // Positions count from 1 to match the node names, while the vector counts from 0: stage_1
    // belongs to stages[0].
    for (std::size_t j = 1; j <= chapterInfo.stages.size(); ++j) {
        const int stage = chapterInfo.stages[j - 1];
        Node* button = stageButton(static_cast<int>(j));
        engine::Widget* widget = mapui::widget(button);
        if (widget == nullptr) {
            engine::logError(kTag, "chapter %d: no button for stage position %zu", chapterId, j);
            // One absent button costs only its own stage; the remaining positions are still set
            // up.
            continue;
        }
        const int stars = user->getStageStar(stage);
        // Two stars show icon_1 and icon_2. The cap at 3 keeps a larger stored value from looking
        // up icons beyond icon_3.
        for (int i = 1; i <= stars && i <= 3; ++i) mapui::setVisible(mapui::child(button, mapui::format("icon_%d", i)), true);

        // stage is captured by value, so each button keeps its own id after the loop has moved on.
        auto onClick = [this, stage](engine::Ref* sender) { onStageClick(sender, stage); };
        // The first position is open even without stars, so a chapter can always be entered at its
        // start.
        if (stars > 0 || j == 1) {
            widget->setTouchEnabled(true);
            widget->addClickListener(onClick);
        } else if (stage == current) {
            mapui::setActive(widget, true);
            widget->addClickListener(onClick);
        } else {
            mapui::setActive(widget, false);
        }

        Node* mode = mapui::child(button, "mode");
        mapui::setVisible(mode, true);
        const int winType = Config::getLevel(stage).winType;
        // Win type 1 keeps the picture already in the layout; type 3, for example, switches it to
        // "btn_3.png".
        if (winType != 1) mapui::setFrame(mode, mapui::format("btn_%d.png", winType));
    }
}

// Each holder gets its own copy of the cloud layout with its own timeline, and a holder that is
// absent is skipped.
void FormStage::addArrowClouds() {
    for (const char* holder : {"cloud_next", "cloud_pre"}) {
        Node* parent = mapui::child(back, holder);
        if (parent == nullptr) continue;
        if (Node* cloud = engine::LayoutLoader::createNode(kCloudLayout)) {
            parent->addChild(cloud);
            if (engine::Timeline* timeline = mapui::runTimeline(cloud, kCloudLayout)) timeline->play("cloud1", true);
        }
    }
}

// Both arrows get their listeners first and the ones at the ends are hidden afterwards. Whether a
// visible next arrow reacts is decided in setInfo, which has already run by now.
void FormStage::setUpArrows() {
    mapui::bind(mapui::child(back, "pre"), [this](engine::Ref* sender) { switchChapter(sender, 0); });
    mapui::bind(mapui::child(back, "next"), [this](engine::Ref* sender) { switchChapter(sender, 1); });
    if (chapter == kFirstChapter) {
        mapui::setVisible(mapui::child(back, "pre"), false);
        mapui::setVisible(mapui::child(back, "cloud_pre"), false);
    }
    if (chapter == kLastChapter) {
        mapui::setVisible(mapui::child(back, "unlock_word"), false);
        mapui::setVisible(mapui::child(back, "next"), false);
    }
}

void FormStage::offerCompensationOnce() {
    // The flag also ends the first-run block.
    engine::Settings& settings = engine::Settings::instance();
    User* user = Config::getUser();
    if (!settings.getBool("IsFirstSaveData", false) && user->getCoin() != 1000) {
        // The score is scaled by 100 and cut to a whole number, so 1.239 is passed as 123.
        openCompensation(static_cast<int>(Config::getPassiveScore() * 100), user->getCoin());
    }
    // Set whether or not the dialog opened: a profile with exactly 1000 coins sees nothing and
    // still uses up the offer.
    settings.setBool("IsFirstSaveData", true);
}

// The count is worked out afresh at each opening and overwrites the stored one, so repeated visits
// do not add up. A last index of 12 stores 11; once stage 150 has a star, 200 is stored instead.
void FormStage::bookStagesPassed() {
    int passed = Config::getLastStageIndex(Config::getCurStageID()) - 1;
    if (Config::getUser()->getStageStar(150) > 0) passed = 200;
    engine::Settings::instance().setInt(mapui::taskKey(12), passed);
}

// Uses the quiet lookup, so callers have to handle null themselves; setUpStageButtons and
// showTutorial log it with the chapter number.
Node* FormStage::stageButton(int position) const {
    Node* stages = mapui::optionalChild(back, "stage");
    return mapui::optionalChild(stages, mapui::format("stage_%d", position));
}

// Reads the chapter member and chapterInfo, so both have to describe the shown map before the
// call. nextChapter is used only for the arrow at the end.
void FormStage::setInfo(int nextChapter) {
    User* user = Config::getUser();

    // 1-2: the current stage's button, or the first one.
    const int current = Config::getCurStageID();
    // Stays 1 when the current stage lies outside this chapter, so the marker then stands at the
    // first button and the pop-up tests below see position 1.
    int position = 1;
    for (std::size_t j = 0; j < chapterInfo.stages.size(); ++j) {
        if (chapterInfo.stages[j] == current) {
            position = static_cast<int>(j) + 1;
            break;
        }
    }
    if (Node* button = stageButton(position); button != nullptr && back != nullptr) {
        const Vec2 at = button->getParent()->convertToWorldSpace(button->getPosition());

        // 3-4: particle and bouncing pointer.
        engine::ParticleSystem* particle = engine::ParticleSystem::create("gres/par/Kivra2_zhangjieanniuxuanzhuan.plist");
        particle->setPositionType(engine::ParticlePositionType::Relative);
        particle->setPosition(at.x, at.y + 10.0f);
        back->addChild(particle, 2);

        engine::Sprite* pointer = engine::Sprite::createWithFrame(Config::safeSpriteFrame("common_icon_point.png"));
        pointer->setName("point");
        pointer->setPosition(at.x, at.y + 100.0f);
        back->addChild(pointer);
        // The two moves cancel out, 30 up and 30 down in 1.2 seconds, so the pointer does not
        // drift however long it repeats.
        pointer->runAction(engine::RepeatForever::create(engine::Sequence::create(
            {engine::MoveBy::create(0.6f, Vec2(0.0f, 30.0f)), engine::MoveBy::create(0.6f, Vec2(0.0f, -30.0f))})));
    }

    // 5: pop-ups due at this opening.
    engine::Settings& settings = engine::Settings::instance();
    // The position that triggers the rating prompt is itself a stored setting, 8 until something
    // else is saved; a value above 20 turns the prompt off.
    const int ratingAt = settings.getInt("FiveStarNoticeStage", 8);
    if (chapter == 1 && position == 3 && !settings.getBool("Gift", false)) {
        openGiftBox();
    } else if (chapter == 2 && !settings.getBool("FiveStar", false) && ratingAt <= 20 && position == ratingAt) {
        openRatingPrompt();
    }
    // True at positions 6, 9, 12 and so on. The test for more than 5 is needed because position 3
    // also leaves no remainder. This is separate from the chain above, so with a stored rating
    // position of 9 in chapter 2 both dialogs can open together.
    if (position > 5 && (position - 6) % 3 == 0 && !settings.getBool("IsFirstCharge", false)) openFirstChargePack();

    // 6: the next-chapter arrow.
    if (nextChapter < 7) {
        const int need = Config::getChapters(nextChapter).star;
        const int have = Config::getChaptersStar(chapter);
        mapui::setText(mapui::child(back, "target_num"), mapui::format("/%d", need));
        mapui::setText(mapui::child(back, "cur_num"), std::to_string(have));
        bool allStarred = true;
        for (int stage : chapterInfo.stages) {
            if (user->getStageStar(stage) < 1) {
                allStarred = false;
                break;
            }
        }
        // Both conditions have to hold: with 20 stars needed and 25 earned, the arrow still stays
        // locked while one stage of this chapter has none.
        mapui::setActive(mapui::child(back, "next"), have >= need && allStarred);
    }
}

void FormStage::onStageClick(engine::Ref*, int stageId) {
    mapui::playClick();
    // Reset before the entry dialog is created, so a role left from an earlier choice is not
    // carried into it.
    Config::getUser()->setRoleID(0);
    // Without an overlay the tag lookup gives null, which setVisible ignores.
    if (Config::_isNewbie) mapui::setVisible(getChildByTag(kTutorialTag), false);
    if (BoxStage* box = BoxStage::create(chapter, stageId)) addChild(box);
}

// Any dir other than 0 means forward. The target is clamped to 1..6, and a step that leads nowhere
// returns before changing_ is set, so the map stays usable.
void FormStage::switchChapter(engine::Ref*, int dir) {
    // One change at a time: the mask lets taps through while it closes.
    if (changing_) return;
    mapui::playClick();
    int target = dir == 0 ? chapter - 1 : chapter + 1;
    if (target < kFirstChapter) target = kFirstChapter;
    if (target > kLastChapter) target = kLastChapter;
    if (target == chapter) return;
    // Changed at once, before the mask has closed, because openChapterMap reads the member when
    // the delayed callback runs. From here getChapter already names the target while the old map
    // is still on screen.
    chapter = target;
    changing_ = true;

    BoxChange::closeOver(this, BoxChange::kSceneDelay, [this] { openChapterMap(); });
}

void FormStage::openChapterMap() { openMap(chapter); }

// A payload that is null or not an Integer is ignored, and so is a value outside the three cases.
void FormStage::isAdReady(engine::Ref* object) {
    auto* boxed = dynamic_cast<engine::Integer*>(object);
    if (boxed == nullptr) return;
    // Looked up at each notification and possibly null; the setVisible calls below accept that.
    Node* video = bottom != nullptr ? mapui::optionalChild(bottom->getBack(), "btn_6") : nullptr;
    switch (boxed->getValue()) {
        case kAdWatched:
            openAdReward();
            // Hidden after the reward until a later kAdReady shows it again.
            mapui::setVisible(video, false);
            break;
        case kAdReady:
            mapui::setVisible(video, true);
            break;
        case kAdNotReady:
            mapui::setVisible(video, false);
            break;
        default:
            break;
    }
}

// ---- the dialogs it opens ------------------------------------------------------------

void FormStage::openGiftBox() {
    if (BoxPresent* box = BoxPresent::create()) addChild(box);
}

void FormStage::openRatingPrompt() {
    if (Box5Star* box = Box5Star::create()) addChild(box);
}

void FormStage::openFirstChargePack() {
    if (BoxFirstCharge* pack = BoxFirstCharge::create()) addChild(pack);
}

void FormStage::openCompensation(int score, int coins) {
    if (BoxMakeUp* box = BoxMakeUp::create(score, coins)) addChild(box);
}

void FormStage::openAdReward() { BoxAd::openForWatchedVideo(this, kAdRewardZ); }

// The overlay is emptied, given its hole and text, and shown last. It stays a child of this layer
// under its tag, so that a tap on a stage can hide it.
void FormStage::showTutorial() {
    BoxNewbie* overlay = BoxNewbie::create();
    if (overlay == nullptr) return;
    addChild(overlay, 5, kTutorialTag);
    overlay->setVisible(true);
    overlay->clear();
    Node* first = stageButton(1);
    Vec2 hole;
    if (first != nullptr && first->getParent() != nullptr) {
        // A node's position is given in its parent's space, so the parent does the conversion.
        hole = first->getParent()->convertToWorldSpace(first->getPosition());
    } else {
        engine::logError(kTag, "chapter %d has no stage_1 for the tutorial to point at", chapter);
    }
    const Vec2 messAt(400.0f, 500.0f);
    overlay->addTouchNode(hole, 100.0f, messAt, false);
    overlay->updateView();
    overlay->setMess("Click to start", messAt);
    overlay->show(1);
}
