#pragma once
// Wall clock of the program; tests fix it and move it by hand.
#include <cstdint>

namespace engine {

class Clock {
public:
    struct TimeOfDay {
        int64_t seconds;  // since the epoch
        int64_t micros;   // 0..999999
    };
    struct CalendarDate {
        int year, month, day;        // month 1..12, day 1..31
        int hour, minute, second;
        int weekday;                 // 0 = Sunday
    };

    static TimeOfDay now();
    static int64_t getEpochSeconds();
    static void setFixed(int64_t seconds, int64_t micros = 0);
    static void advance(double seconds);  // moves a fixed clock; no effect on the system clock
    static void useSystem();
    static bool isFixed();

    // Offset of the local calendar from UTC, in seconds (the system's unless set).
    static void setUtcOffset(int seconds);
    static void useSystemUtcOffset();
    static int getUtcOffset();
    // Local calendar date of an epoch time, using getUtcOffset().
    static CalendarDate localCalendar(int64_t epochSeconds);
};

}  // namespace engine
