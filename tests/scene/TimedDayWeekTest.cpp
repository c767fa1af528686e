// The timed match's calendar: the weekday of a date, and the day and week changes at
// each start (the menu's, with the daily tasks) and at each opening of the timed-match
// entry (without them), on the platform clock the stand-in answers.
#include <cstdint>
#include <string>

#include "MapTestEnv.h"
#include "engine/Clock.h"
#include "scene/BoxTimeStage.h"
#include "scene/FormMenu.h"
#include "scene/MapUi.h"

namespace {

using maptest::MapTest;

// Days since 1970-01-01 of a calendar date.
int64_t dayOf(int y, int m, int d) {
    // January and February count as months of the year before, so a leap day falls at the very end
    // of the shifted year and needs no case of its own.
    y -= m <= 2 ? 1 : 0;
    // Taking 399 off a negative year makes the truncating division round down, so year -1 lands in
    // era -1 and yoe stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // March is month 0 and February 11; the five months from March hold 153 days, hence the slope.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the count from March 1st of year 0 to 1970-01-01. For that date era is 4 and doe
    // 135080, and 584388 + 135080 - 719468 gives 0.
    return era * 146097 + doe - 719468;
}

struct Date {
    int y, m, d;
};

class TimedDayWeekTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        engine::Clock::setUtcOffset(0);
    }
    void TearDown() override {
        engine::Clock::useSystemUtcOffset();
        MapTest::TearDown();
    }

    // The platform's clock at noon of the date.
    void setToday(const Date& date) { standIn_.setTime(dayOf(date.y, date.m, date.d) * 86400 + 12 * 3600); }

    // A day with everything the changes reset set away from its reset value.
    void playedOn(const Date& date) {
        settings().setInt("LastDayOfEnterWeek", static_cast<int>(dayOf(date.y, date.m, date.d)));
        settings().setInt("LastDayOfEnterTask", static_cast<int>(dayOf(date.y, date.m, date.d)));
        // The two scores add up to the 1000 that weekKept expects, and their two entries are what
        // weekCleared counts.
        user()->setWeekMatchScore(2, 700);
        user()->setWeekMatchScore(5, 300);
        Config::saveUserData(true);
        settings().setBool("IsGetWeekReward", true);
        settings().setInt("DailyMatchLv", 2);
        settings().setBool("IsGetTodayTicket", true);
        settings().setInt("WeekMatchTicket", 3);
        settings().setInt("PoltGameCount", 3);
        settings().setInt("FBShareTimes", 1);
        for (const auto& task : Config::_taskConfig) {
            settings().setInt(mapui::taskKey(task.second.needType), 4);
            settings().setBool(mapui::format("IsFinishTask_%d", task.second.needType), true);
        }
    }

    bool weekKept() const {
        return user()->getWeekAllScore() == 1000 && settings().getBool("IsGetWeekReward", false);
    }
    // Clearing sets the scores to 0 but leaves their two entries in the map. The fallback of true
    // makes a missing flag fail: it has to be stored as false.
    bool weekCleared() const {
        return user()->getWeekAllScore() == 0 && user()->weekMatchScoreMap().size() == 2 &&
               !settings().getBool("IsGetWeekReward", true);
    }
    bool dayKept() const {
        return settings().getInt("DailyMatchLv", 0) == 2 && settings().getBool("IsGetTodayTicket", false) &&
               settings().getInt("WeekMatchTicket", 0) == 3 && settings().getInt("PoltGameCount", 0) == 3 &&
               settings().getInt("FBShareTimes", 0) == 1;
    }
    // The fallbacks of 9 and true differ from the reset values, so a key that was merely removed
    // does not pass as reset.
    bool dayReset() const {
        return settings().getInt("DailyMatchLv", 9) == 0 && !settings().getBool("IsGetTodayTicket", true) &&
               settings().getInt("WeekMatchTicket", 9) == 0 && settings().getInt("PoltGameCount", 9) == 0 &&
               settings().getInt("FBShareTimes", 9) == 0;
    }
    // False as soon as one task still has its count or finished flag, so a false result does not
    // prove that the rest were kept.
    bool tasksReset() const {
        for (const auto& task : Config::_taskConfig) {
            if (settings().getInt(mapui::taskKey(task.second.needType), 9) != 0) return false;
            if (settings().getBool(mapui::format("IsFinishTask_%d", task.second.needType), true)) return false;
        }
        return true;
    }
};

TEST_F(TimedDayWeekTest, WeekdayOfADate) {
    struct Case {
        Date date;
        int weekday;
    };
    // 0 is Sunday and 6 Saturday. The dates around the end of February tell the leap rules apart:
    // 2000 has a 29th, 2100 has not.
    const Case cases[] = {
        {{2016, 1, 3}, 0},  {{2016, 1, 4}, 1},  {{2016, 2, 29}, 1}, {{2000, 3, 1}, 3},  {{2000, 2, 29}, 2},
        {{1970, 1, 1}, 4},  {{2026, 12, 26}, 6}, {{2027, 1, 4}, 1},  {{2100, 3, 1}, 1},  {{2016, 12, 31}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.date.y) + "-" + std::to_string(c.date.m) + "-" + std::to_string(c.date.d));
        BoxTimeStage::caculateWeekDay(c.date.y, c.date.m, c.date.d);
        EXPECT_EQ(BoxTimeStage::_weekend, c.weekday);
    }
    // The Sunday-based weeks of day numbers: Sunday 1970-01-04 starts the epoch's second week.
    EXPECT_EQ(BoxTimeStage::weekOfDay(dayOf(1970, 1, 3)), 0);
    EXPECT_EQ(BoxTimeStage::weekOfDay(dayOf(1970, 1, 4)), 1);
    EXPECT_EQ(BoxTimeStage::weekOfDay(dayOf(2016, 1, 3)), BoxTimeStage::weekOfDay(dayOf(2016, 1, 9)));
    EXPECT_NE(BoxTimeStage::weekOfDay(dayOf(2016, 1, 9)), BoxTimeStage::weekOfDay(dayOf(2016, 1, 10)));
    // Week 0 runs from day -4, a Sunday, to day 2. Day -5 is the Saturday before it, where (-5 +
    // 4) / 7 in truncating division would give 0 and not -1.
    EXPECT_EQ(BoxTimeStage::weekOfDay(-1), 0);
    EXPECT_EQ(BoxTimeStage::weekOfDay(-5), -1);
}

TEST_F(TimedDayWeekTest, DayAndWeekChangesAtAStart) {
    struct Case {
        const char* what;
        Date last;
        Date today;
        bool newWeek;
        bool newDay;
    };
    // The week is new when its number differs or when a different day is a Sunday: January 3rd and
    // 7th share a week, yet going back from the 7th to the 3rd clears it. The day is new only when
    // the date moves forward.
    const Case cases[] = {
        {"Saturday, then Sunday", {2016, 1, 2}, {2016, 1, 3}, true, true},
        {"a second start on the same Sunday", {2016, 1, 3}, {2016, 1, 3}, false, false},
        {"Monday, then Saturday of that week", {2016, 1, 4}, {2016, 1, 9}, false, true},
        {"Friday, then the next Tuesday", {2016, 1, 8}, {2016, 1, 12}, true, true},
        {"seven days apart", {2016, 1, 6}, {2016, 1, 13}, true, true},
        {"the clock back within the week", {2016, 1, 7}, {2016, 1, 5}, false, false},
        {"the clock back onto a Sunday", {2016, 1, 7}, {2016, 1, 3}, true, false},
        {"the clock back into the week before", {2016, 1, 12}, {2016, 1, 8}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        playedOn(c.last);
        setToday(c.today);
        BoxTimeStage::updateDayInfo();
        EXPECT_TRUE(c.newWeek ? weekCleared() : weekKept());
        // What a launch after a kill reads back agrees with the weekly reward's flag.
        EXPECT_EQ(relaunch()->getWeekAllScore(), c.newWeek ? 0 : 1000);
        EXPECT_TRUE(c.newDay ? dayReset() : dayKept());
        EXPECT_EQ(tasksReset(), c.newDay);
        // The stored day follows a forward move only. Going back from January 12th, day 16812, to
        // the 8th, day 16808, clears the week but leaves 16812 stored.
        const int expectLast = static_cast<int>(c.newDay ? dayOf(c.today.y, c.today.m, c.today.d)
                                                         : dayOf(c.last.y, c.last.m, c.last.d));
        EXPECT_EQ(settings().getInt("LastDayOfEnterWeek", 0), expectLast);
        EXPECT_EQ(settings().getInt("LastDayOfEnterTask", 0), expectLast);
    }
}

TEST_F(TimedDayWeekTest, NoClockFromThePlatformChangesNothing) {
    playedOn({2016, 1, 2});
    struct Case {
        const char* what;
        int64_t time;
        bool answers;
    };
    const Case cases[] = {{"a time of 0", 0, true}, {"a negative time", -86400, true}, {"no answer", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        standIn_.install();
        standIn_.setTime(c.time);
        if (!c.answers) standIn_.removeMethod("getSDKMess");
        // Zero is the one answer for no clock, a negative time included. The test's fixed clock
        // stands at day 19700, far past 2016, so falling back on it would count as a new day and
        // fail the checks below.
        EXPECT_EQ(BoxTimeStage::platformTime(), 0);
        BoxTimeStage::updateDayInfo();
        EXPECT_TRUE(weekKept());
        EXPECT_TRUE(dayKept());
        EXPECT_FALSE(tasksReset());
    }
}

TEST_F(TimedDayWeekTest, TheMenuStartDoesTheBookkeepingWithTheTasks) {
    playedOn({2016, 1, 8});
    setToday({2016, 1, 12});
    FormMenu* menu = show(FormMenu::create());
    tap(at(menu->getBack(), "guest"));
    EXPECT_TRUE(weekCleared());
    EXPECT_TRUE(dayReset());
    EXPECT_TRUE(tasksReset());
    EXPECT_EQ(settings().getInt("LastDayOfEnterTask", 0), static_cast<int>(dayOf(2016, 1, 12)));
}

TEST_F(TimedDayWeekTest, TheEntryDialogDoesItWithoutTheTasks) {
    playedOn({2016, 1, 8});
    setToday({2016, 1, 12});
    BoxTimeStage* box = show(BoxTimeStage::create());
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(weekCleared());
    EXPECT_TRUE(dayReset());
    EXPECT_FALSE(tasksReset());
    // The day's values were reset, but the task mark stays on Friday the 8th because the tasks
    // were left alone.
    EXPECT_EQ(settings().getInt("LastDayOfEnterTask", 0), static_cast<int>(dayOf(2016, 1, 8)));
    // The weekday the win dialog books the match's score on.
    EXPECT_EQ(Config::_weekend, 2);
    EXPECT_EQ(BoxTimeStage::_weekend, 2);
}

}  // namespace
