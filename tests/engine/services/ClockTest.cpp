/*
 * Checks the static clock in its two modes, fixed and system, and the calendar computed from epoch
 * seconds plus a UTC offset. Mode and offset are global, so the fixture puts both back to the
 * system's after each test.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "engine/Clock.h"

using engine::Clock;

namespace {

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override {
        Clock::useSystem();
        Clock::useSystemUtcOffset();
    }
};

TEST_F(ClockTest, FixedClockAndAdvanceCarryMicroseconds) {
    Clock::setFixed(1000000, 999999);
    EXPECT_TRUE(Clock::isFixed());
    EXPECT_EQ(Clock::now().seconds, 1000000);
    EXPECT_EQ(Clock::now().micros, 999999);
    // One microsecond on top of 999999 fills the second, which carries to 1000001 and 0.
    Clock::advance(0.000001);
    EXPECT_EQ(Clock::now().seconds, 1000001);
    EXPECT_EQ(Clock::now().micros, 0);
    Clock::advance(1.5);
    EXPECT_EQ(Clock::getEpochSeconds(), 1000002);
    EXPECT_EQ(Clock::now().micros, 500000);
    // 1000002.5 - 2.75 = 999999.75: going back borrows a second, so the microseconds stay between
    // 0 and 999999.
    Clock::advance(-2.75);
    EXPECT_EQ(Clock::now().seconds, 999999);
    EXPECT_EQ(Clock::now().micros, 750000);
    // Out-of-range microseconds are carried into the seconds.
    Clock::setFixed(10, 2500000);
    EXPECT_EQ(Clock::now().seconds, 12);
    EXPECT_EQ(Clock::now().micros, 500000);
}

TEST_F(ClockTest, SystemClockFollowsTheMachineAndIgnoresAdvance) {
    Clock::useSystem();
    EXPECT_FALSE(Clock::isFixed());
    int64_t before = static_cast<int64_t>(std::time(nullptr));
    // Had this counted, the time would lie far beyond the later reading that bounds it.
    Clock::advance(100000.0);
    Clock::TimeOfDay t = Clock::now();
    int64_t after = static_cast<int64_t>(std::time(nullptr));
    EXPECT_GE(t.seconds, before);
    EXPECT_LE(t.seconds, after);
    EXPECT_GE(t.micros, 0);
    EXPECT_LT(t.micros, 1000000);
}

TEST_F(ClockTest, LocalCalendarUsesTheOffset) {
    // The offset is in seconds east of UTC; weekdays count from Sunday as 0, so Friday is 5.
    struct Case { int64_t epoch; int offset; int y, mo, d, h, mi, s, wd; };
    // Covers a time before 1970 and an offset that changes the day: 10:20:30 minus 11 hours is
    // 23:20:30 on the 14th, and the weekday moves with it.
    const Case cases[] = {
        {0, 0, 1970, 1, 1, 0, 0, 0, 4},
        {-1, 0, 1969, 12, 31, 23, 59, 59, 3},
        {1710498030, 0, 2024, 3, 15, 10, 20, 30, 5},        // 2024-03-15 10:20:30 UTC, a Friday
        {1710498030, 3600, 2024, 3, 15, 11, 20, 30, 5},
        {1710498030, -11 * 3600, 2024, 3, 14, 23, 20, 30, 4},
        {951825600, 0, 2000, 2, 29, 12, 0, 0, 2},           // leap day
    };
    for (const Case& c : cases) {
        Clock::setUtcOffset(c.offset);
        EXPECT_EQ(Clock::getUtcOffset(), c.offset);
        Clock::CalendarDate d = Clock::localCalendar(c.epoch);
        EXPECT_EQ(d.year, c.y) << c.epoch;
        EXPECT_EQ(d.month, c.mo) << c.epoch;
        EXPECT_EQ(d.day, c.d) << c.epoch;
        EXPECT_EQ(d.hour, c.h) << c.epoch;
        EXPECT_EQ(d.minute, c.mi) << c.epoch;
        EXPECT_EQ(d.second, c.s) << c.epoch;
        EXPECT_EQ(d.weekday, c.wd) << c.epoch;
    }
}

TEST_F(ClockTest, DefaultOffsetIsTheSystemsLocalOffset) {
    Clock::useSystemUtcOffset();
    std::time_t now = std::time(nullptr);
    // localtime_r fills in the offset valid right now, daylight saving included.
    std::tm local{};
    localtime_r(&now, &local);
    EXPECT_EQ(Clock::getUtcOffset(), static_cast<int>(local.tm_gmtoff));
}

}  // namespace
