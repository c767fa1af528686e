// The first-run block: the starting values of the counters and flags kept
// outside the profile, the starting items and the device id. It runs at every
// launch until the chapter map has opened once.
#include "config/Config.h"
#include "engine/Settings.h"
#include "model/User.h"

void Config::initFirstRun() {
    auto& s = engine::Settings::instance();
    s.setBool("Sound", true);
    s.setBool("IsNewbie", true);
    s.setBool("IsFirstCharge", false);
    s.setInt("Skill1", 0);
    s.setInt("Skill2", 0);
    s.setInt("Skill3", 0);
    s.setInt("Skill4", 0);
    s.setInt("Skill5", 1);
    s.setBool("ZEMBRAK", false);
    s.setBool("KIVRA", false);
    s.setBool("Gift", false);
    s.setBool("FiveStar", false);
    s.setInt("FiveStarNoticeStage", 8);
    s.setInt("SavedTime", 0);
    s.setInt("LastDayOfEnterTask", Config::getTodayTime());
    s.setInt("LastDayOfEnterWeek", Config::getTodayTime());
    s.setInt("WeekMatchTicket", 0);

    User* user = Config::getUser();
    for (const char* item : {"f", "energy", "light", "colour"}) user->addItemNum(item, 2);
    user->setUuid(Config::getSDKMess(kMessDeviceId));
    Config::saveUserData(true);
}
