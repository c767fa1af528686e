// The timed match's entry dialog: the time left today and the days left in the week,
// today's score against the next daily reward tier and the week's total against the
// weekly one (both collectable), two pre-level items, and the start that takes one
// ticket plus the items' coins. Without a ticket the start opens the ticket dialog.
//
// Its statics keep the calendar side of the timed match: the weekday of the platform
// clock and the day and week changes with the stored counters they reset.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/Records.h"
#include "scene/DialogLayer.h"
#include "scene/StartItemSlots.h"

class BoxTimeStage : public DialogLayer {
public:
    // Daily tiers 1..3 (table id 1) and the weekly tier 1 (table id 2).
    static constexpr int kDailyTable = 1;
    static constexpr int kWeeklyTable = 2;
    static constexpr int kDailyTiers = 3;
    static constexpr int kSlots = 3;
    // Only the first two slots take taps.
    static constexpr int kBoundSlots = 2;
    // The level record that hosts the match.
    static constexpr int kHostLevel = 4;

    static BoxTimeStage* create();
    bool init() override;

    // ---- the calendar -----------------------------------------------------------------
    // Weekday of the platform clock: 0 Sunday, 1 Monday .. 6 Saturday.
    static int _weekend;
    // Stores the weekday of the date (month 1..12) in _weekend.
    static void caculateWeekDay(int year, int month, int day);
    // The menu's bookkeeping at each start: the week change, then the day change with
    // the daily tasks. Nothing happens without a clock from the platform.
    static void updateDayInfo();
    // The platform's time in seconds, 0 when it gives none (or nothing readable).
    static int64_t platformTime();
    // Sunday-based week of a day number (day 0, 1970-01-01, was a Thursday).
    static int64_t weekOfDay(int64_t day);

    // ---- the tiers --------------------------------------------------------------------
    // Daily tiers reached by a score: counted from tier 1 up to the first one above it.
    static int reachedTiers(int score);
    // The daily tier of that level (1..3), or null when the table lacks it.
    static const stWeekInfo* dailyTier(int level);
    static const stWeekInfo* weeklyTier();
    // A bar's percent of value against a threshold; a threshold of 0 or less shows full.
    static int percentOf(int value, int threshold);
    // Today's score and the week's total.
    static int todayScore();
    static int weekScore();
    // The next daily tier can be collected: it is reached and fewer than three were taken.
    static bool canCollectDaily();
    static bool canCollectWeekly();
    // The coins a start takes for the current selection; `consumeF` gets the owned "f"
    // to use. "uptime" does nothing in the timed match, so it costs nothing.
    static int selectionCost(int& consumeF);
    static int slotPrice(const std::string& itemId);

    // ---- the dialog -------------------------------------------------------------------
    void updateView();
    // The 1 s countdown tick.
    void schedult_time_show(float dt);
    // dir 0 left, 1 right.
    void switchReward(engine::Ref* sender, int dir);
    // kind 0 daily, 1 weekly.
    void getReward(engine::Ref* sender, int kind);
    void onItemClick(engine::Ref* sender, int slot);
    void onStartClick(engine::Ref* sender);
    void getTicket(engine::Ref* sender);
    // "UpdateStartBtn": a ticket arrived, "start" starts the match.
    void updateStartBtn(engine::Ref* object);
    void onExitClick(engine::Ref* sender);
    // "E_SDK_AD_CB" with the boxed advert result.
    void isAdReady(engine::Ref* object);
    void showVideoAd(engine::Ref* sender);

    bool isStarted() const { return started_; }
    bool startOpensTicketDialog() const { return startOpensTicket_; }
    int getShownTier() const { return shownTier_; }
    // The countdown: time left until local midnight.
    int getHours() const { return countdown_ / 3600; }
    int getMinutes() const { return countdown_ / 60 % 60; }
    int getSeconds() const { return countdown_ % 60; }
    // Times a start was refused for want of a ticket or coins.
    int refusedStarts() const { return refused_; }

    static constexpr const char* kCountdownKey = "BoxTimeStage::schedult_time_show";

protected:
    friend class engine::CreateAccess;
    BoxTimeStage() = default;

private:
    // The week change and the day change; the daily tasks only when asked. False when the
    // platform gives no clock.
    static bool changeDayAndWeek(bool withTasks);
    static void resetDailyTasks(int today);

    void bindButtons();
    void showCountdown();
    void showDailyPanel();
    void showWeeklyPanel();
    void showDailyReward(int level);
    void showSlots();
    void onStartTap(engine::Ref* sender);
    void fadeOutToTimedMatch();
    void startTimedMatch();
    void hideRewardButtons();
    // Reward grants show their list over the map.
    void showRewards(const std::vector<stRewardInfo>& rewards);
    void openShop(int tab);

    stStartItemInfo startItems_;
    int shownTier_ = 0;
    bool started_ = false;
    bool startOpensTicket_ = false;
    // Seconds left until local midnight.
    int countdown_ = 0;
    int refused_ = 0;
    // What the accepted start took, given back when the match does not open.
    startitems::StartCharge charge_;
};
