// The bottom bar of the chapter map.
#include "scene/BoxBottom.h"

#include <string>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Settings.h"
#include "model/User.h"
#include "scene/BoxOverview.h"
#include "scene/BoxTimeStage.h"
#include "scene/MapUi.h"
#include "scene/SoundSetting.h"
#include "store/BoxEnhance.h"
#include "store/BoxFaceBookInvite.h"
#include "store/BoxFb.h"
#include "store/BoxFirstCharge.h"
#include "store/BoxShop.h"
#include "store/BoxSign.h"
#include "store/BoxTask.h"

using engine::Node;

namespace {

constexpr const char* kTag = "BoxBottom";
// Must agree with btn_0 to btn_9 in the layout and with the cases in btnClick. A button bound
// beyond them would play the click sound and do nothing else.
constexpr int kButtons = 10;

}  // namespace

BoxBottom* BoxBottom::create(int unused) { return engine::createAutoreleased<BoxBottom>(unused); }

// The observers capture a raw this, so without the removal a later post would call into a
// destroyed bar. It also covers an init that fails after registering them.
BoxBottom::~BoxBottom() { engine::NotificationCenter::instance().removeAllObservers(this); }

bool BoxBottom::init(int) {
    if (!engine::Node::init()) return false;
    auto& center = engine::NotificationCenter::instance();
    center.addObserver(this, "UpdateBottomTips", [this](engine::Ref* object) { checkTask(object); });
    center.addObserver(this, "first_charge", [this](engine::Ref* object) { firstCharge(object); });

    Node* root = engine::LayoutLoader::createNode("res/box_bottom.csb");
    if (root == nullptr) return false;
    addChild(root);
    // Kept because checkTask and firstCharge look up their children by name on it at each call.
    // Renaming "tips" or "btn_7" in the layout therefore needs a change here too.
    back = mapui::child(root, "back");

    // The setting defaults to false, so the pack button shows until a purchase is on record.
    mapui::setVisible(mapui::child(back, "btn_7"), !engine::Settings::instance().getBool("IsFirstCharge", false));
    for (int i = 0; i < kButtons; ++i) {
        mapui::bind(mapui::child(back, mapui::format("btn_%d", i)), [this, i](engine::Ref* sender) { btnClick(sender, i); });
    }
    // The bar runs the wait itself, which ties the delayed call to the node whose this it
    // captures.
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(0.5f), engine::CallFunc::create([this] { openDailySign(); })}));
    // Sets the badge without waiting for a first notification. It has to follow the assignment of
    // back, where the badge is looked up.
    checkTask(nullptr);
    return true;
}

void BoxBottom::btnClick(engine::Ref*, int button) {
    mapui::playClick();
    switch (button) {
        case 0:
            if (SoundSetting* panel = SoundSetting::create(0)) addChild(panel);
            break;
        case 1:
            openSkills();
            break;
        case 2:
            openTasks();
            break;
        case 3:
            // The invitation and the sign-in dialog share one tag, so either of them being open
            // blocks the other as well as a second copy of itself.
            if (getChildByTag(kSingleDialogTag) == nullptr) openInvite();
            break;
        case 4:
            openShop();
            break;
        case 5:
            openSocialPages();
            break;
        case 6:
            Config::showSDKAd(kActVideo);
            break;
        case 7:
            openFirstChargePack();
            break;
        case 8:
            openTimedMatch();
            break;
        case 9:
            if (BoxOverview* overview = BoxOverview::create()) {
                addChild(overview);
                if (Node* panel = overview->getBack()) {
                    // Slides only the inner panel, 600 units to the left of where the layout put
                    // it; the overview node itself does not move.
                    panel->runAction(engine::MoveBy::create(0.5f, engine::Vec2(-600.0f, 0.0f)));
                }
            }
            break;
        default:
            break;
    }
}

// Opens the dialog only when today's state is 0, the day value is not 0, the player is not a
// newbie and no single dialog is open. The last test matters because the player may have opened
// the invitation during the half-second wait.
void BoxBottom::openDailySign() {
    const int today = Config::getTodayTime();
    const int state = Config::getUser()->getSignState(today);
    if (state == 0 && today != 0 && !Config::_isNewbie && getChildByTag(kSingleDialogTag) == nullptr) openSignIn();
}

// Hides the button on this bar only. A bar created later decides from the "IsFirstCharge" setting,
// so that has to be stored as well for the button to stay away.
void BoxBottom::firstCharge(engine::Ref*) { mapui::setVisible(mapui::child(back, "btn_7"), false); }

// Recomputes the badge from scratch: it is hidden first, then any single hit in either loop shows
// it. That is how it goes out once the last reward is claimed.
void BoxBottom::checkTask(engine::Ref*) {
    engine::Settings& settings = engine::Settings::instance();
    Node* tips = mapui::child(back, "tips");
    mapui::setVisible(tips, false);

    // Daily tasks: a counter at its target that is not claimed today.
    const int tasks = static_cast<int>(Config::_taskConfig.size());
    // Task ids are expected to run from 1 without gaps, since the map's size serves as the last
    // id.
    for (int id = 1; id <= tasks; ++id) {
        auto it = Config::_taskConfig.find(id);
        if (it == Config::_taskConfig.end()) continue;
        const stTaskInfo& task = it->second;
        // Counter and claimed flag are both keyed by needType, not by the task id, so tasks with
        // the same needType share both.
        const int count = settings.getInt(mapui::taskKey(task.needType), 0);
        const bool claimed = settings.getBool(mapui::format("IsFinishTask_%d", task.needType), false);
        if (count >= task.num && !claimed) mapui::setVisible(tips, true);
    }

    // Achievements: the next unclaimed level whose counter reached its target.
    const int achievements = static_cast<int>(Config::_achieveConfig.size());
    for (int id = 1; id <= achievements; ++id) {
        auto it = Config::_achieveConfig.find(id);
        if (it == Config::_achieveConfig.end()) continue;
        // Levels are claimed in order, so only the next one matters. With 1 level claimed, level 2
        // is looked up; if it needs 10 and the counter is 12, the badge shows. When no next level
        // exists, the achievement is complete and is skipped.
        const int claimedLevels = settings.getInt(mapui::format("Achieve_%dLv", id), 0);
        auto next = it->second.find(claimedLevels + 1);
        if (next == it->second.end()) continue;
        if (settings.getInt(mapui::taskKey(next->second.needType), 0) >= next->second.num) mapui::setVisible(tips, true);
    }
}

// ---- the dialogs it opens ------------------------------------------------------------

void BoxBottom::openSkills() {
    if (BoxEnhance* skills = BoxEnhance::create()) addChild(skills);
}

void BoxBottom::openTasks() {
    if (BoxTask* tasks = BoxTask::create(BoxTask::kDailyTab)) addChild(tasks);
}

void BoxBottom::openInvite() {
    // The tag is what btnClick and openDailySign search for; without it, repeated taps would stack
    // invitations.
    if (BoxFaceBookInvite* invite = BoxFaceBookInvite::create()) addChild(invite, kDialogZ, kSingleDialogTag);
}

void BoxBottom::openShop() {
    if (BoxShop* shop = BoxShop::create(BoxShop::kTabDiamond)) addChild(shop);
}

void BoxBottom::openSocialPages() {
    if (BoxFb* box = BoxFb::create()) addChild(box);
}

void BoxBottom::openFirstChargePack() {
    if (BoxFirstCharge* pack = BoxFirstCharge::create()) addChild(pack);
}

void BoxBottom::openTimedMatch() {
    if (BoxTimeStage* entry = BoxTimeStage::create()) addChild(entry);
}

void BoxBottom::openSignIn() {
    if (BoxSign* sign = BoxSign::create()) addChild(sign, kDialogZ, kSingleDialogTag);
}
