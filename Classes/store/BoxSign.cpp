// The seven-day sign-in dialog.
#include "store/BoxSign.h"

#include <algorithm>

#include "config/Config.h"
#include "engine/Action.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Timeline.h"
#include "model/User.h"
#include "scene/BoxAni.h"
#include "scene/MapUi.h"
#include "store/Grants.h"
#include "store/BoxReward.h"

namespace {

constexpr const char* kTag = "BoxSign";
constexpr const char* kSelected = "sign_select.png";
constexpr const char* kUnselected = "sign_unselect.png";
constexpr float kAnimationsDelay = 0.5f;
// Counted from the end of the 0.5 s delay, since both delays run in one sequence.
constexpr float kClaimDelay = 1.0f;  // after the animations
constexpr float kRemoveDelay = 0.4f;
constexpr int kRewardZ = 100;
// A count above this pushes the day's "num" label right.
constexpr int kWideCount = 20;
constexpr float kWideNumX = 75.0f;
constexpr float kStampStartScale = 5.0f;
constexpr int kPopoStart = 320;
constexpr int kPopoEnd = 500;

}  // namespace

BoxSign* BoxSign::create() { return engine::createAutoreleased<BoxSign>(); }

bool BoxSign::init() {
    if (!engine::Layer::init() || !loadLayout(kLayout, 0, "itemBack")) return false;
    signLayout = mapui::child(getBack(), "signLalout");
    bindButton("okBtn", [this](engine::Ref* sender) { exitClick(sender); });
    bindButton("closeBtn", [this](engine::Ref* sender) { exitClick(sender); });

    signTimeline = engine::LayoutLoader::createTimeline(kLayout);
    // Without a timeline the dialog still works and merely opens and closes unanimated; exitClick
    // makes the same check.
    if (signTimeline != nullptr) {
        getRoot()->runAction(signTimeline);
        signTimeline->play("start", false);
    }

    // A broken streak starts over; the day itself is claimed below.
    User* user = Config::getUser();
    const int today = Config::getTodayTime();
    // Day number 0 means that no date is available, so the streak is left alone. A day that is
    // already signed keeps its marks too.
    if (today != 0 && user->getSignState(today) == 0) {
        // The stored day goes back to 0 if yesterday was not signed or the last claim was day 7,
        // so that updateInfo paints an empty card. After day 3 signed yesterday it stays at 3 and
        // three slots are marked.
        if (!(user->getSignState(today - 1) != 0 && user->getSignDay() != kDays)) user->setSignDay(0);
        Config::saveUserData(true);
    }
    updateInfo();

    // The stamp and host must exist before the claim runs, because collectSign plays the stamp and
    // lets its end bring up the reward list.
    runAction(engine::Sequence::create({engine::DelayTime::create(kAnimationsDelay),
                                        engine::CallFunc::create([this] { createSignAnimations(); }),
                                        engine::DelayTime::create(kClaimDelay),
                                        engine::CallFunc::create([this] { autoClaimSign(); })}));
    // Set only at the end, so the destructor of a dialog whose init failed claims nothing.
    opened = true;
    return true;
}

BoxSign::~BoxSign() {
    // Closed before the claim: today is still claimed, without the reward list. A dialog
    // that never opened claims nothing.
    if (!opened) return;
    // Returns 0 if the timed claim already ran, so the two paths cannot both pay for one day. No
    // nodes are touched here, only user data.
    const int day = recordTodaysClaim();
    if (day == 0) return;
    engine::logInfo(kTag, "day %d claimed as the dialog closed", day);
    grantDay(day);
    grants::saveAndNotify();
}

int BoxSign::nextSignDay(int today) {
    User* user = Config::getUser();
    const bool yesterday = user->getSignState(today - 1) != 0;
    // With yesterday signed, a stored day 3 gives 4, while 7 gives 1 because 8 is past the end. A
    // stored day of 0, as init leaves it after a break, also gives 1.
    return yesterday && user->getSignDay() + 1 <= kDays ? user->getSignDay() + 1 : 1;
}

int BoxSign::recordTodaysClaim() {
    User* user = Config::getUser();
    const int today = Config::getTodayTime();
    if (today == 0 || user->getSignState(today) != 0) return 0;
    // Worked out before setSignDay below, because it reads the stored day that this call replaces.
    const int day = nextSignDay(today);
    user->setSignDay(day);
    // The day is at least 1, so the state becomes non-zero and a second call today returns 0.
    // Nothing is saved here: the caller saves the claim together with its rewards.
    user->setSignState(today, day);
    return day;
}

void BoxSign::grantDay(int day) {
    const stDailyInfo info = Config::getDaily(day);
    if (info.rewards.empty()) {
        engine::logError(kTag, "sign-in day %d is not in the table: nothing granted", day);
        return;
    }
    User* user = Config::getUser();
    for (const stRewardInfo& reward : info.rewards) {
        grants::grant(reward);
        // The sign-in also counts coins and stamina among the items.
        const std::string& id = reward.item.idStr;
        // This comes on top of grants::grant above.
        if (id == "coin" || id == "vit") user->addItemNum(id, reward.count);
    }
}

void BoxSign::updateInfo() {
    const int signDay = Config::getUser()->getSignDay();
    const int days = std::min(static_cast<int>(Config::_dailyConfig.size()), kDays);
    // Covers days 1 to 6 at most. The slot of day 7 gets no frame, icon or count from here, only
    // its mark below.
    for (int i = 1; i <= days && i < kDays; ++i) {
        Node* slot = mapui::child(signLayout, mapui::format("singItem%d", i));
        auto it = Config::_dailyConfig.find(i);
        if (it == Config::_dailyConfig.end() || it->second.rewards.empty()) {
            engine::logError(kTag, "sign-in day %d is not in the table: its slot stays as drawn", i);
            continue;
        }
        const stDailyInfo& info = it->second;
        mapui::setFrame(slot, i > signDay ? kUnselected : kSelected);
        if (i <= signDay) mapui::setVisible(mapui::child(slot, "sign"), true);
        mapui::setFrame(mapui::child(slot, "item"), info.iconStr);
        Node* num = mapui::child(slot, "num");
        const int count = info.rewards.front().count;
        mapui::setText(num, mapui::format("*%d", count));
        // A count of 20 leaves the label where the layout has it; 21 moves it to x 75.
        if (num != nullptr && count > kWideCount) num->setPositionX(kWideNumX);
        mapui::setText(mapui::child(slot, "day"), mapui::format("*%d", i));
    }
    if (signDay == kDays) {
        mapui::setVisible(mapui::child(mapui::child(signLayout, mapui::format("singItem%d", kDays)), "sign"), true);
    }
}

void BoxSign::createSignAnimations() {
    if (BoxAni* popo = BoxAni::create("res/ani_popo.csb", engine::Vec2(380.0f, 600.0f))) {
        // Hidden until collectSign plays it. If it cannot be created, stamp stays null and the
        // reward list is shown without waiting.
        popo->setVisible(false);
        getBack()->addChild(popo);
        stamp = popo;
    }
    host = addCharacter(mapui::child(getRoot(), "bg"), "res/ani_kivra_momo_1.csb", engine::Vec2(420.0f, 1320.0f), 0.6f);
}

void BoxSign::autoClaimSign() {
    const int day = recordTodaysClaim();
    if (day != 0) collectSign(day);
}

void BoxSign::collectSign(int day) {
    Node* slot = mapui::child(signLayout, mapui::format("singItem%d", day));
    // The slot of day 7 keeps its own frame, as in updateInfo.
    if (day < kDays) mapui::setFrame(slot, kSelected);
    if (Node* mark = mapui::child(slot, "sign")) {
        mark->setVisible(true);
        mark->setScale(kStampStartScale);
        // The three actions run together: the mark shrinks from five times its size to normal in
        // 0.3 s while it fades in, like a stamp coming down.
        mark->runAction(engine::Spawn::create({engine::FadeOut::create(0.1f),
                                               engine::EaseSineOut::create(engine::FadeIn::create(0.3f)),
                                               engine::EaseSineOut::create(engine::ScaleTo::create(0.3f, 1.0f))}));
    }
    // Must be set before either branch, because showSignReward reads it and does nothing while it
    // is 0.
    collectedDay = day;
    if (auto* popo = dynamic_cast<BoxAni*>(stamp)) {
        popo->setVisible(true);
        popo->setAniInfo(kPopoStart, kPopoEnd, false, [this] { showSignReward(); });
    } else {
        showSignReward();
    }
    // Granted now and not when the stamp ends, so closing the dialog during the animation loses no
    // reward. The save that follows stores the claim and the rewards together.
    grantDay(day);
    grants::saveAndNotify();
}

void BoxSign::showSignReward() {
    if (collectedDay == 0) return;
    if (BoxReward* list = BoxReward::create(Config::getDaily(collectedDay).rewards, BoxReward::kWithCharacter)) {
        addChild(list, kRewardZ);
    }
    // Cleared so that a further call shows no second list.
    collectedDay = 0;
}

void BoxSign::exitClick(engine::Ref*) {
    // A second tap would restart the closing timeline and schedule another removal.
    if (exiting) return;
    exiting = true;
    // Both pointers are null until createSignAnimations has run, 0.5 s after opening.
    mapui::setVisible(host, false);
    mapui::setVisible(stamp, false);
    if (signTimeline != nullptr) signTimeline->play("stop", false);
    // The pending claim is not cancelled. A tap at 1.3 s removes the dialog at 1.7 s, after the
    // claim at 1.5 s; a tap at 0.8 s removes it at 1.2 s and leaves the claim to the destructor.
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(kRemoveDelay), engine::CallFunc::create([this] { removeNow(); })}));
}
