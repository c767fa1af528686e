// The timed match's calendar: the weekday of the platform clock, and the day and week
// changes with the stored counters they reset.
#include <cstdint>
#include <string>

#include "config/Config.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "model/User.h"
#include "scene/BoxTimeStage.h"
#include "scene/MapUi.h"
#include "store/BoxTask.h"

namespace {

constexpr const char* kTag = "BoxTimeStage";
constexpr int kDaysPerWeek = 7;
constexpr int kSunday = 0;
// 1970-01-01, day 0, was a Thursday: four days after the Sunday that starts its week.
constexpr int64_t kEpochDaysAfterSunday = 4;

}  // namespace

int BoxTimeStage::_weekend = 1;

void BoxTimeStage::caculateWeekDay(int year, int month, int day) {
    // January and February count as the 13th and 14th months of the year before.
    if (month == 1 || month == 2) {
        month += 12;
        year -= 1;
    }
    // 0 Monday .. 6 Sunday.
    const int w = (day + 2 * month + (3 * month + 3) / 5 + year + year / 4 + year / 400 - year / 100) % 7;
    _weekend = w == 6 ? kSunday : w + 1;
}

int64_t BoxTimeStage::platformTime() {
    const std::string answer = Config::getSDKMess(kMessTime);
    int64_t seconds = 0;
    for (char ch : answer) {
        if (ch < '0' || ch > '9') break;
        const int digit = ch - '0';
        if (seconds > (INT64_MAX - digit) / 10) {
            engine::logError(kTag, "platform time \"%s\" is out of range: no clock", answer.c_str());
            return 0;
        }
        seconds = seconds * 10 + digit;
    }
    return seconds;
}

int64_t BoxTimeStage::weekOfDay(int64_t day) {
    const int64_t shifted = day + kEpochDaysAfterSunday;
    // Floor division: a day before the epoch still falls in its own week.
    return shifted >= 0 ? shifted / kDaysPerWeek : -((-shifted + kDaysPerWeek - 1) / kDaysPerWeek);
}

bool BoxTimeStage::changeDayAndWeek(bool withTasks) {
    const int64_t now = platformTime();
    if (now == 0) return false;
    const engine::Clock::CalendarDate date = engine::Clock::localCalendar(now);
    caculateWeekDay(date.year, date.month, date.day);

    engine::Settings& settings = mapui::settings();
    const int last = settings.getInt("LastDayOfEnterWeek", 0);
    const int today = Config::getTodayTime();

    // A Sunday, a gap of a week, or any visit in another Sunday-based week starts a new
    // week (a Friday and the next Tuesday lie in two weeks with no Sunday visit between).
    const bool sundayVisit = _weekend == kSunday && last != today;
    if (today - last > 6 || sundayVisit || weekOfDay(today) != weekOfDay(last)) {
        engine::logInfo(kTag, "new week (day %d, last visit day %d)", today, last);
        Config::getUser()->clearWeekMatch();
        // Saved with the flag: a kill must not bring last week's scores back to an
        // uncollected weekly reward.
        Config::saveUserData(true);
        settings.setBool("IsGetWeekReward", false);
    }

    if (today - last > 0) {
        engine::logInfo(kTag, "new day %d (last visit day %d)", today, last);
        settings.setInt("DailyMatchLv", 0);
        settings.setBool("IsGetTodayTicket", false);
        settings.setInt("WeekMatchTicket", 0);
        settings.setInt("PoltGameCount", 0);
        settings.setInt("FBShareTimes", 0);
        settings.setInt("LastDayOfEnterWeek", today);
        if (withTasks) resetDailyTasks(today);
    }
    return true;
}

void BoxTimeStage::resetDailyTasks(int today) { BoxTask::clearDailyTasks(today); }

void BoxTimeStage::updateDayInfo() {
    if (!changeDayAndWeek(true)) engine::logInfo(kTag, "no clock from the platform: no day or week change");
}
