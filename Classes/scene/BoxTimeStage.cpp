// The timed match's entry dialog.
#include "scene/BoxTimeStage.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "config/Config.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/Settings.h"
#include "engine/Timeline.h"
#include "engine/Widget.h"
#include "game/NewGameLayer.h"
#include "model/User.h"
#include "scene/BoxChange.h"
#include "scene/BoxGetTicket.h"
#include "scene/BoxStage.h"
#include "scene/MapUi.h"
#include "scene/StartItemSlots.h"
#include "store/BoxReward.h"
#include "store/BoxShop.h"
#include "store/Grants.h"

using engine::Node;
using engine::Vec2;

namespace {

constexpr const char* kTag = "BoxTimeStage";
constexpr const char* kLayout = "res/box_time_stage.csb";
constexpr const char* kStartPicture = "gres/img/santu/week_match_0.png";
constexpr const char* kTicketPicture = "gres/img/santu/week_match_1.png";
// The start-item set of the timed match.
constexpr int kStartItemKey = 2;
constexpr int kOpenEnd = 50;
// Frames 100 to 130 are the closing animation. The exit and an accepted start both play them, so a
// change to the layout's timeline has to be matched here for both.
constexpr int kCloseStart = 100;
constexpr int kCloseEnd = 130;
constexpr int kShopZ = 3;
constexpr int kSecondsPerDay = 86400;
constexpr int kLastWeekday = 6;

// The cast yields null for a missing node and for one that is not a button, and then the picture
// is simply left as it is.
void loadPicture(Node* node, const std::string& file) {
    if (auto* button = dynamic_cast<engine::Button*>(node)) button->loadTextureNormal(file);
}

// The stored value counts the daily tiers already collected today, so it doubles as the zero-based
// index of the next one: 1 means tier 1 is taken and tier 2 is next. changeDayAndWeek puts it back
// to 0 on a new day.
int dailyLevel() { return mapui::settings().getInt("DailyMatchLv", 0); }

}  // namespace

BoxTimeStage* BoxTimeStage::create() { return engine::createAutoreleased<BoxTimeStage>(); }

bool BoxTimeStage::init() {
    if (!engine::Layer::init()) return false;
    started_ = false;
    Config::_checkItem.clear();
    Config::getUser()->setFzRef(0);
    observe("UpdateStartBtn", [this](engine::Ref* object) { updateStartBtn(object); });
    observe("E_SDK_AD_CB", [this](engine::Ref* object) { isAdReady(object); });

    auto set = Config::_startItemConfig.find(kStartItemKey);
    if (set != Config::_startItemConfig.end()) {
        // The set is copied into the dialog. When it is missing, startItems_ stays empty, and
        // showSlots and onItemClick both test its size before indexing.
        startItems_ = set->second;
    } else {
        engine::logError(kTag, "no start-item set %d: the slots stay empty", kStartItemKey);
    }

    // Everything after this looks up nodes of the layout, so a failed load ends init before any
    // button is bound.
    if (!loadLayout(kLayout, 1)) return false;
    bindButton("video", [this](engine::Ref* sender) { showVideoAd(sender); });
    addCharacter(mapui::child(getRoot(), "cover"), "res/ani_kivra_momo_1.csb", Vec2(420.0f, 1360.0f), 0.6f);
    playOpening(kOpenEnd);
    // Must run before updateView: it switches the receive buttons and arrows off, and updateView
    // switches on those that apply. In the other order a collectable reward would end up with a
    // dead button.
    bindButtons();
    addCharacter(this, "res/ani_kivra_nini_1.csb", Vec2(500.0f, 750.0f), 0.8f, 2);
    updateView();
    return true;
}

void BoxTimeStage::bindButtons() {
    bindButton("exit", [this](engine::Ref* sender) { onExitClick(sender); });
    // Decided now: a day change in updateView may still take the tickets away.
    startOpensTicket_ = mapui::settings().getInt("WeekMatchTicket", 0) < 1;
    Node* start = mapui::child(getBack(), "start");
    loadPicture(start, startOpensTicket_ ? kTicketPicture : kStartPicture);
    // One handler stays bound for both uses of the button. onStartTap reads startOpensTicket_ at
    // the tap, so updateStartBtn can change the action without binding again.
    mapui::bind(start, [this](engine::Ref* sender) { onStartTap(sender); });
    for (int slot = 0; slot < kBoundSlots; ++slot) {
        bindButton(mapui::format("btn_%d", slot), [this, slot](engine::Ref* sender) { onItemClick(sender, slot); });
    }
    // The tier buttons and arrows work only once the view holds the tiers.
    bindButton("daily_receive", [this](engine::Ref* sender) { getReward(sender, 0); });
    bindButton("week_receive", [this](engine::Ref* sender) { getReward(sender, 1); });
    bindButton("switch_left", [this](engine::Ref* sender) { switchReward(sender, 0); });
    bindButton("switch_right", [this](engine::Ref* sender) { switchReward(sender, 1); });
    for (const char* name : {"daily_receive", "week_receive", "switch_left", "switch_right"}) {
        // Without a platform clock updateView returns early and these four stay off, so no reward
        // is collected on an unknown day.
        mapui::setActive(mapui::child(getBack(), name), false);
    }
}

// ---- the view ----------------------------------------------------------------------------

void BoxTimeStage::updateView() {
    const int64_t now = platformTime();
    if (now == 0) {
        engine::logInfo(kTag, "no clock from the platform: the view stays as laid out");
        return;
    }
    const engine::Clock::CalendarDate date = engine::Clock::localCalendar(now);
    // Seconds to local midnight, from 86400 at 00:00:00 down to 1 at 23:59:59. At 22:58:55 it is
    // 86400 - 82735 = 3665, shown as 01:01:05.
    countdown_ = kSecondsPerDay - (date.hour * 3600 + date.minute * 60 + date.second);
    // Comes before the panels because it sets _weekend, which todayScore reads, and resets the
    // stored counters of a past day or week. Drawn earlier, the panels could show yesterday's
    // collected tiers. The false leaves the daily tasks alone.
    changeDayAndWeek(false);
    Config::_weekend = _weekend;

    // Days left after today in a week that runs from Sunday to Saturday: Sunday (0) gives 6D,
    // Wednesday (3) gives 3D, Saturday (6) gives 0D.
    mapui::setText(mapui::child(getBack(), "week_time_day"), mapui::format("%dD", kLastWeekday - _weekend));
    showCountdown();
    showDailyPanel();
    showWeeklyPanel();
    for (const char* arrow : {"switch_left", "switch_right"}) mapui::setActive(mapui::child(getBack(), arrow), true);
    // The key check keeps a repeated updateView from adding a second timer, which would take two
    // seconds off the count per second.
    if (!isScheduled(kCountdownKey)) schedule([this](float dt) { schedult_time_show(dt); }, 1.0f, kCountdownKey);
    showSlots();
}

void BoxTimeStage::showCountdown() {
    const std::string text = mapui::format("%02d:%02d:%02d", getHours(), getMinutes(), getSeconds());
    // The weekly and daily texts share one clock, since week_time_day already carries the whole
    // days.
    mapui::setText(mapui::child(getBack(), "week_time"), text);
    mapui::setText(mapui::child(getBack(), "daily_time"), text);
}

void BoxTimeStage::schedult_time_show(float) {
    // Exactly one second a tick; at midnight the next day's count starts.
    countdown_ -= 1;
    showCountdown();
    // Reset after the text is drawn, so 00:00:00 is shown for one tick and the next tick shows
    // 23:59:59.
    if (countdown_ <= 0) countdown_ = kSecondsPerDay;
}

void BoxTimeStage::showDailyPanel() {
    Node* back = getBack();
    const int score = todayScore();
    const int lv = dailyLevel();
    // shownTier_ is a zero-based index while the table's levels start at 1. With all three tiers
    // collected the stored 3 is clamped to 2, so the last tier stays on view.
    shownTier_ = std::clamp(lv, 0, kDailyTiers - 1);

    Node* receive = mapui::child(back, "daily_receive");
    const bool open = canCollectDaily();
    mapui::setActive(receive, open);
    // Visibility is only ever turned on here; a button that cannot be collected is made inactive
    // but keeps its current visibility.
    if (open) mapui::setVisible(receive, true);

    // The level to aim for, held within 1..3: nothing collected gives 1, two collected gives 3,
    // and three collected stays at 3.
    const int next = std::min(std::max(lv, 0) + 1, kDailyTiers);
    const stWeekInfo* tier = dailyTier(next);
    const int threshold = tier != nullptr ? tier->score : 0;
    mapui::setText(mapui::child(back, "score_daily"), mapui::format("%d/%d", score, threshold));
    if (auto* bar = dynamic_cast<engine::LoadingBar*>(mapui::child(back, "probar_daily"))) {
        bar->setPercent(static_cast<float>(percentOf(score, threshold)));
    }
    showDailyReward(next);
    // A tier is ticked when its index lies below the number collected: with 3 collected, index 2
    // is ticked; with 1 collected, index 1 is not.
    mapui::setVisible(mapui::child(back, "daily_check"), shownTier_ < lv);
    mapui::setVisible(mapui::child(back, "switch_left"), shownTier_ > 0);
    mapui::setVisible(mapui::child(back, "switch_right"), shownTier_ < kDailyTiers - 1);
}

void BoxTimeStage::showDailyReward(int level) {
    const stWeekInfo* tier = dailyTier(level);
    if (tier == nullptr || tier->rewards.empty()) {
        engine::logError(kTag, "daily tier %d has no reward to show", level);
        return;
    }
    // The panel has room for one reward, so the first entry stands for the tier. getReward still
    // grants the whole list.
    const stRewardInfo& first = tier->rewards.front();
    mapui::setText(mapui::child(getBack(), "daily_reward_count"), mapui::format("X%d", first.count));
    mapui::setFrame(mapui::child(getBack(), "daily_reward"), first.item.iconStr);
}

void BoxTimeStage::showWeeklyPanel() {
    Node* back = getBack();
    const int score = weekScore();
    const stWeekInfo* tier = weeklyTier();
    const int threshold = tier != nullptr ? tier->score : 0;

    Node* receive = mapui::child(back, "week_receive");
    const bool open = canCollectWeekly();
    mapui::setActive(receive, open);
    if (open) mapui::setVisible(receive, true);
    // The tick follows the stored flag, not the score, so reaching the threshold alone does not
    // show it.
    mapui::setVisible(mapui::child(back, "week_check"), mapui::settings().getBool("IsGetWeekReward", false));

    mapui::setText(mapui::child(back, "score_week"), mapui::format("%d/%d", score, threshold));
    if (auto* bar = dynamic_cast<engine::LoadingBar*>(mapui::child(back, "probar_week"))) {
        bar->setPercent(static_cast<float>(percentOf(score, threshold)));
    }
}

void BoxTimeStage::showSlots() {
    // The smaller of the layout's three slots and the configured items, so a short set is never
    // indexed past its end and extra items are ignored.
    const int shown = std::min(kSlots, static_cast<int>(startItems_.items.size()));
    if (shown < kSlots) {
        engine::logError(kTag, "start-item set %d has %zu items; the empty slots stay as laid out", kStartItemKey,
                         startItems_.items.size());
    }
    for (int slot = 0; slot < shown; ++slot) {
        const std::string& id = startItems_.items[static_cast<std::size_t>(slot)].item.idStr;
        startitems::showSlot(getBack(), slot, id, slotPrice(id));
    }
}

// ---- tiers -------------------------------------------------------------------------------

const stWeekInfo* BoxTimeStage::dailyTier(int level) {
    // The returned pointer refers into Config::_weekConfig: callers must not delete it or keep it
    // across a change to the table.
    auto table = Config::_weekConfig.find(kDailyTable);
    if (table == Config::_weekConfig.end()) return nullptr;
    auto tier = table->second.find(level);
    return tier == table->second.end() ? nullptr : &tier->second;
}

const stWeekInfo* BoxTimeStage::weeklyTier() {
    auto table = Config::_weekConfig.find(kWeeklyTable);
    if (table == Config::_weekConfig.end()) return nullptr;
    auto tier = table->second.find(1);
    return tier == table->second.end() ? nullptr : &tier->second;
}

// Relies on thresholds that rise with the level, because counting stops at the first tier that is
// missing or above the score. With thresholds 10, 20 and 30, a score of 25 gives 2. A score of 0
// or less reaches nothing, even if tier 1 asks for 0.
int BoxTimeStage::reachedTiers(int score) {
    if (score <= 0) return 0;
    int reached = 0;
    for (int level = 1; level <= kDailyTiers; ++level) {
        const stWeekInfo* tier = dailyTier(level);
        if (tier == nullptr || tier->score > score) break;
        ++reached;
    }
    return reached;
}

int BoxTimeStage::percentOf(int value, int threshold) {
    if (threshold <= 0) return 100;
    // Multiplied in 64 bits, since a value above about 21 million times 100 would overflow an int.
    // The division rounds down: 7 of 30 gives 23.
    const int64_t percent = static_cast<int64_t>(value) * 100 / threshold;
    return static_cast<int>(std::clamp<int64_t>(percent, 0, 100));
}

// Reads the score stored for the weekday in _weekend, so the result is today's only after
// caculateWeekDay has run for today's date.
int BoxTimeStage::todayScore() { return Config::getUser()->getWeekMatchScore(_weekend); }

int BoxTimeStage::weekScore() { return Config::getUser()->getWeekAllScore(); }

bool BoxTimeStage::canCollectDaily() {
    const int lv = dailyLevel();
    // lv tiers are taken, so one more must have been reached: with 1 taken and 2 reached, tier 2
    // can be collected. The range test rejects a negative stored value and a day with all three
    // taken. getReward relies on the null test when it reads tier lv + 1.
    return lv >= 0 && lv < kDailyTiers && dailyTier(lv + 1) != nullptr && reachedTiers(todayScore()) > lv;
}

bool BoxTimeStage::canCollectWeekly() {
    const stWeekInfo* tier = weeklyTier();
    return tier != nullptr && !mapui::settings().getBool("IsGetWeekReward", false) && weekScore() >= tier->score;
}

void BoxTimeStage::switchReward(engine::Ref*, int dir) {
    mapui::playClick();
    Node* back = getBack();
    if (dir == 1) {
        mapui::setVisible(mapui::child(back, "switch_left"), true);
        shownTier_ += 1;
        // With three tiers, an index above 1 is the last one, so its arrow disappears. The
        // assignment also caps the index if the handler runs again at the end. The left branch
        // does the same at 0.
        if (shownTier_ > 1) {
            shownTier_ = kDailyTiers - 1;
            mapui::setVisible(mapui::child(back, "switch_right"), false);
        }
    } else {
        mapui::setVisible(mapui::child(back, "switch_right"), true);
        shownTier_ -= 1;
        if (shownTier_ < 1) {
            shownTier_ = 0;
            mapui::setVisible(mapui::child(back, "switch_left"), false);
        }
    }
    showDailyReward(shownTier_ + 1);

    const int lv = dailyLevel();
    Node* receive = mapui::child(back, "daily_receive");
    // Only the tier next in line can be collected, so browsing to another one turns the button
    // off, and coming back turns it on again if the score allows.
    if (shownTier_ != lv) {
        mapui::setActive(receive, false);
    } else if (canCollectDaily()) {
        mapui::setActive(receive, true);
        mapui::setVisible(receive, true);
    }
    mapui::setVisible(mapui::child(back, "daily_check"), shownTier_ < lv);
}

void BoxTimeStage::getReward(engine::Ref*, int kind) {
    mapui::playClick();
    Node* back = getBack();
    std::vector<stRewardInfo> rewards;
    if (kind == 1) {
        // Checked again: the button may be stale (a second tap, a clock that moved).
        if (!canCollectWeekly()) {
            engine::logInfo(kTag, "weekly reward not collectable (week score %d)", weekScore());
            return;
        }
        // Stored before the grant, so a second tap fails canCollectWeekly and gets nothing. The
        // tier read next cannot be null, as that check has just tested it.
        mapui::settings().setBool("IsGetWeekReward", true);
        const stWeekInfo* tier = weeklyTier();
        mapui::setText(mapui::child(back, "score_week"), mapui::format("%d/%d", weekScore(), tier->score));
        rewards = tier->rewards;
        mapui::setActive(mapui::child(back, "week_receive"), false);
        mapui::setVisible(mapui::child(back, "week_check"), true);
    } else {
        const int lv = dailyLevel();
        if (!canCollectDaily()) {
            engine::logInfo(kTag, "daily tier %d not collectable (today's score %d, %d collected)", lv + 1,
                            todayScore(), lv);
            return;
        }
        // Advances the count before the grant. shownTier_ stays on the tier just taken, so the
        // player reaches the next one with the right arrow, where switchReward enables the button
        // if it is collectable.
        mapui::settings().setInt("DailyMatchLv", lv + 1);
        rewards = dailyTier(lv + 1)->rewards;
        // The score line moves on to the tier after the one taken: collecting tier 1 (lv 0) shows
        // tier 2's threshold, and collecting tier 3 keeps tier 3's.
        const stWeekInfo* next = dailyTier(std::min(lv + 2, kDailyTiers));
        const int threshold = next != nullptr ? next->score : 0;
        mapui::setText(mapui::child(back, "score_daily"), mapui::format("%d/%d", todayScore(), threshold));
        if (auto* bar = dynamic_cast<engine::LoadingBar*>(mapui::child(back, "probar_daily"))) {
            bar->setPercent(static_cast<float>(percentOf(todayScore(), threshold)));
        }
        mapui::setActive(mapui::child(back, "daily_receive"), false);
        mapui::setVisible(mapui::child(back, "daily_check"), true);
    }
    grants::grantAndSave(rewards);
    showRewards(rewards);
}

// ---- items and start ---------------------------------------------------------------------

int BoxTimeStage::slotPrice(const std::string& itemId) {
    // Only an unowned "f" is paid for: the other items, "uptime" among them, do nothing here.
    return itemId == "f" ? BoxStage::getItemPrice("f") : 0;
}

// showSlots and this total both use slotPrice, so the price shown and the price charged follow one
// rule.
int BoxTimeStage::selectionCost(int& consumeF) { return startitems::selectionCost(slotPrice, consumeF); }

void BoxTimeStage::onItemClick(engine::Ref*, int slot) {
    // Rejects slots that take no taps and slots left without an item, before any sound is played.
    if (slot < 0 || slot >= kBoundSlots || slot >= static_cast<int>(startItems_.items.size())) return;
    mapui::playClick();
    startitems::toggleSlot(getBack(), slot, startItems_.items[static_cast<std::size_t>(slot)].item.idStr);
}

void BoxTimeStage::onStartTap(engine::Ref* sender) {
    if (startOpensTicket_) {
        getTicket(sender);
    } else {
        onStartClick(sender);
    }
}

void BoxTimeStage::hideRewardButtons() {
    mapui::setVisible(mapui::child(getBack(), "week_receive"), false);
    mapui::setVisible(mapui::child(getBack(), "daily_receive"), false);
}

void BoxTimeStage::onStartClick(engine::Ref*) {
    mapui::playClick();
    // The exit is already closing the dialog: a start now would be charged and never played.
    if (started_ || isClosing()) return;
    hideRewardButtons();
    leaveCharacters();
    mapui::playClick();

    // A match that cannot start is refused before anything is taken.
    if (!NewGameLayer::canStart(Config::getChaptersID(1), kHostLevel, kGameTime)) {
        engine::logError(kTag, "the timed match cannot start: nothing taken");
        return;
    }

    User* user = Config::getUser();
    int consumeF = 0;
    const int cost = selectionCost(consumeF);
    const int coins = user->getCoin();
    const int tickets = mapui::settings().getInt("WeekMatchTicket", 0);
    // The ticket count is read afresh, because startOpensTicket_ may date from before a day change
    // that set the count to 0. Either shortage leads to the shop with nothing taken.
    if (tickets <= 0 || coins < cost) {
        ++refused_;
        engine::logInfo(kTag, "timed match refused: %d ticket(s), coins %d for %d", tickets, coins, cost);
        openShop(0);
        return;
    }

    // Set before the charge and the closing animation: from here a second start tap or an exit tap
    // is ignored, so the price is taken once.
    started_ = true;
    Config::showSDKAd(kActTimeMatchStart);
    for (int i = 0; i < consumeF; ++i) user->addItemNum("f", -1);
    user->setCoin(coins - cost);
    mapui::settings().setInt("WeekMatchTicket", tickets - 1);
    // Records exactly what was taken, for startTimedMatch to give back if no scene can be made.
    charge_.coins = cost;
    charge_.usedF = consumeF;
    charge_.tickets = 1;
    grants::saveAndNotify();
    mapui::playSound("audio/Kivra2_tilixiaohao.mp3");

    engine::Timeline* timeline = getTimeline();
    // Without a timeline no last-frame callback would come and the paid match would never open, so
    // the fade starts at once.
    if (timeline == nullptr) {
        fadeOutToTimedMatch();
        return;
    }
    timeline->gotoFrameAndPlay(kCloseStart, kCloseEnd, false);
    timeline->setLastFrameCallFunc([this] { fadeOutToTimedMatch(); });
}

void BoxTimeStage::fadeOutToTimedMatch() {
    BoxChange::closeOver(this, BoxChange::kSceneDelay, [this] { startTimedMatch(); });
}

void BoxTimeStage::startTimedMatch() {
    User* user = Config::getUser();
    for (const auto& record : Config::_timeConfig) {
        // Takes the first record whose state is still 0. If none is left, the time id keeps its
        // previous value.
        if (user->getTimeState(record.first) == 0) {
            user->setTimeID(record.first);
            break;
        }
    }
    // The level records its host chapter as the current one; the player's map stays theirs,
    // so the way back from the match leads to it.
    const int chapter = user->getCurChapters();
    engine::Scene* scene = NewGameLayer::createScene(Config::getChaptersID(1), kHostLevel, kGameTime);
    // Restored before the null check, so the player's chapter is also right when the start fails
    // and is refunded.
    user->setCurChapters(chapter);
    if (scene == nullptr) {
        startitems::refundAndReturnToMap(charge_, "the timed match");
        return;
    }
    BoxChange::openScene(scene);
}

void BoxTimeStage::getTicket(engine::Ref*) {
    mapui::playClick();
    // The ticket dialog becomes a sibling on the same parent, so there is nothing to attach it to
    // while this dialog has none.
    if (getParent() == nullptr) return;
    if (BoxGetTicket* dialog = BoxGetTicket::create()) getParent()->addChild(dialog);
}

void BoxTimeStage::updateStartBtn(engine::Ref*) {
    // Flag and picture change together, so the button shows what a tap will do. No ticket is
    // counted here; onStartClick still checks for one.
    startOpensTicket_ = false;
    loadPicture(mapui::child(getBack(), "start"), kStartPicture);
}

void BoxTimeStage::onExitClick(engine::Ref*) {
    mapui::playClick();
    // After an accepted start the closing frames belong to the match, and an exit here would
    // compete with it for a start already paid for.
    if (started_ || isClosing()) return;
    hideRewardButtons();
    close(kCloseStart, kCloseEnd, [] { Config::saveUserData(true); });
    leaveCharacters();
}

void BoxTimeStage::isAdReady(engine::Ref* object) { showVideoButtonFor(object); }

void BoxTimeStage::showVideoAd(engine::Ref*) {
    mapui::playClick();
    Config::showSDKAd(kActVideo);
}

void BoxTimeStage::showRewards(const std::vector<stRewardInfo>& rewards) {
    BoxReward* list = BoxReward::create(rewards, BoxReward::kWithCharacter);
    // The rewards were granted before this call, so a list that cannot be created costs the player
    // only the display.
    if (list == nullptr) return;
    // Over the map: the dialog sits on the bottom bar (or on the map after a match).
    Node* over = getParent() != nullptr && getParent()->getParent() != nullptr ? getParent()->getParent() : getParent();
    if (over != nullptr) over->addChild(list);
}

// Inside the dialog, over its slots and start.
void BoxTimeStage::openShop(int tab) {
    if (BoxShop* shop = BoxShop::create(tab)) addChild(shop, kShopZ);
}
