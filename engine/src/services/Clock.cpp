/*
 * Supplies wall-clock time and local calendar fields, from the system or from a fixed time that
 * callers set and advance. The settings share one State behind a mutex, and time is held as
 * microseconds since the epoch until now() splits it. localCalendar() adds the UTC offset and does
 * plain day arithmetic, so an offset override needs no change to the system time zone.
 */
#include "engine/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <mutex>

namespace engine {
namespace {

struct State {
    std::mutex m;
    bool fixed = false;
    int64_t micros = 0;  // fixed time, microseconds since the epoch
    bool offsetSet = false;
    int offset = 0;
};

State& state() {
    static State s;
    return s;
}

// Rounds towards minus infinity where C++ division rounds towards zero: -1 / 86400 gives -1 here,
// so a second before the epoch falls on the previous day. b must not be 0.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int systemUtcOffset() {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    std::tm utc{};
    localtime_r(&t, &local);
    gmtime_r(&t, &utc);
#if defined(__USE_MISC) || defined(__APPLE__)
    return static_cast<int>(local.tm_gmtoff);
#else
    // Compare the two broken-down times as if both were UTC.
    auto asSeconds = [](const std::tm& tm) {
        return ((static_cast<int64_t>(tm.tm_yday) * 24 + tm.tm_hour) * 60 + tm.tm_min) * 60 + tm.tm_sec;
    };
    int64_t d = asSeconds(local) - asSeconds(utc);
    if (local.tm_year != utc.tm_year) d += (local.tm_year > utc.tm_year ? 1 : -1) * 86400;
    return static_cast<int>(d);
#endif
}

// Days since 1970-01-01 to civil date (proleptic Gregorian).
void civilFromDays(int64_t z, int& y, int& m, int& d) {
    // Shifts day 0 to 1 March of year 0, so that a leap day comes last in its year. For z = 0: era
    // 4, doe 135080, yoe 369, doy 306, mp 10, which gives day 1, month 1 and, with the January
    // correction, 1970.
    z += 719468;
    int64_t era = floorDiv(z, 146097);
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t yy = yoe + era * 400;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

}  // namespace

Clock::TimeOfDay Clock::now() {
    int64_t us;
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.m);
        if (s.fixed) {
            us = s.micros;
        } else {
            us = std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
        }
    }
    int64_t sec = floorDiv(us, 1000000);
    // Flooring keeps the microseconds in 0..999999 before the epoch too: -1 becomes second -1 and
    // 999999.
    return TimeOfDay{sec, us - sec * 1000000};
}

int64_t Clock::getEpochSeconds() { return now().seconds; }

void Clock::setFixed(int64_t seconds, int64_t micros) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    s.fixed = true;
    s.micros = seconds * 1000000 + micros;
}

void Clock::advance(double seconds) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    // System time cannot be moved, so the call has no effect then.
    if (!s.fixed) return;
    // Rounded, as a cast alone would lose a microsecond when the product falls just below a whole
    // number.
    s.micros += static_cast<int64_t>(std::llround(seconds * 1e6));
}

void Clock::useSystem() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    s.fixed = false;
}

bool Clock::isFixed() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    return s.fixed;
}

void Clock::setUtcOffset(int seconds) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    s.offsetSet = true;
    s.offset = seconds;
}

void Clock::useSystemUtcOffset() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.m);
    s.offsetSet = false;
}

int Clock::getUtcOffset() {
    {
        State& s = state();
        std::lock_guard<std::mutex> lock(s.m);
        if (s.offsetSet) return s.offset;
    }
    // Reached after the lock is released, so the system query does not hold up other threads.
    return systemUtcOffset();
}

Clock::CalendarDate Clock::localCalendar(int64_t epoch) {
    int64_t local = epoch + getUtcOffset();
    int64_t days = floorDiv(local, 86400);
    // In 0..86399 even for negative times: local -1 gives day -1 and 86399, that is 23:59:59, with
    // weekday 3 when Sunday is 0.
    int64_t secs = local - days * 86400;
    CalendarDate c{};
    civilFromDays(days, c.year, c.month, c.day);
    c.hour = static_cast<int>(secs / 3600);
    c.minute = static_cast<int>(secs / 60 % 60);
    c.second = static_cast<int>(secs % 60);
    // 1970-01-01 was a Thursday.
    c.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);
    return c;
}

}  // namespace engine
