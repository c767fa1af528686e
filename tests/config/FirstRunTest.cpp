#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JavaStandIn.h"
#include "ProfileTestEnv.h"
#include "config/Config.h"
#include "engine/Settings.h"
#include "model/User.h"

namespace {

using profiletest::ProfileTest;

constexpr int kToday = 20000;
// 20000 * 86400 + 4000 = 1728004000 lies 4000 seconds into day 20000, so the block must divide
// down to whole days to get kToday; adding 86400 gives day 20001.
constexpr int64_t kPlatformTime = static_cast<int64_t>(kToday) * 86400 + 4000;

class FirstRunTest : public ProfileTest {
protected:
    void SetUp() override {
        ProfileTest::SetUp();
        standIn.setTime(kPlatformTime);
        standIn.setDeviceId("device-7");
        standIn.install();
    }
    void TearDown() override {
        standIn.uninstall();
        ProfileTest::TearDown();
    }

    // The fallback passed to each getter differs from the expected value, so a key that was not
    // written fails the check instead of passing by its default.
    void expectFirstRunSettings(int day) {
        auto& s = settings();
        EXPECT_TRUE(s.getBool("Sound", false));
        EXPECT_TRUE(s.getBool("IsNewbie", false));
        for (const char* key : {"IsFirstCharge", "ZEMBRAK", "KIVRA", "Gift", "FiveStar"}) {
            EXPECT_TRUE(s.has(key)) << key;
            EXPECT_FALSE(s.getBool(key, true)) << key;
        }
        for (const char* key : {"Skill1", "Skill2", "Skill3", "Skill4", "SavedTime", "WeekMatchTicket"}) {
            EXPECT_EQ(s.getInt(key, -1), 0) << key;
        }
        EXPECT_EQ(s.getInt("Skill5", -1), 1);
        EXPECT_EQ(s.getInt("FiveStarNoticeStage", -1), 8);
        EXPECT_EQ(s.getInt("LastDayOfEnterTask", -1), day);
        EXPECT_EQ(s.getInt("LastDayOfEnterWeek", -1), day);
        EXPECT_FALSE(s.has("IsFirstSaveData"));  // the chapter map's to write
    }

    JavaStandIn standIn;
};

TEST_F(FirstRunTest, FreshInstallGetsTheSettingsItemsAndDeviceId) {
    Config::initFirstRun();
    expectFirstRunSettings(kToday);

    User* user = Config::getUser();
    for (const char* item : {"f", "energy", "light", "colour"}) EXPECT_EQ(user->getItemNum(item), 2) << item;
    EXPECT_EQ(user->getItemNum("dm"), 200);
    EXPECT_EQ(user->getCoin(), 1000);
    EXPECT_EQ(user->getUuid(), "device-7");

    // Saved: the stored document holds the starting items and the id.
    std::string json = profiletest::ProfileTest::storedDocument();
    EXPECT_NE(json.find("{\"id\":\"colour\",\"value\":2}"), std::string::npos) << json;
    EXPECT_NE(json.find("\"uuid\":\"device-7\""), std::string::npos) << json;
    EXPECT_EQ(settings().getInt("saveNo", -1), 0);

    // Two day numbers, then the device id.
    std::vector<std::string> keys;
    for (const auto& call : standIn.callsTo("getSDKMess")) keys.push_back(std::get<std::string>(call.args.at(0)));
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "1", "2"}));
}

TEST_F(FirstRunTest, RunsAgainUntilTheMapHasOpened) {
    Config::initFirstRun();
    // The player turns the sound off and leaves before the map.
    settings().setBool("Sound", false);
    // These values differ from what the block writes (1 and 0), so the check after the second run
    // shows that they were overwritten.
    settings().setInt("Skill5", 4);
    settings().setInt("WeekMatchTicket", 3);
    standIn.setTime(kPlatformTime + 86400);

    relaunch();
    Config::initFirstRun();
    expectFirstRunSettings(kToday + 1);
    // Read back once more, so the counts come from the stored profile. The four items are added on
    // each run, 2 + 2 = 4, while "dm" stays at 200.
    User* user = relaunch();
    for (const char* item : {"f", "energy", "light", "colour"}) EXPECT_EQ(user->getItemNum(item), 4) << item;
    EXPECT_EQ(user->getItemNum("dm"), 200);
}

TEST_F(FirstRunTest, WithoutTheBridgeTheDayAndIdAreEmpty) {
    standIn.uninstall();
    Config::initFirstRun();
    expectFirstRunSettings(0);
    EXPECT_EQ(Config::getUser()->getUuid(), "");
}

// The loading sequence runs the block while "IsFirstSaveData" is false.
TEST_F(FirstRunTest, LoadingRunsTheBlockOnlyBeforeTheMapHasOpened) {
    Config::initLoading();
    User* user = Config::getUser();
    EXPECT_EQ(user->getItemNum("f"), 2);
    EXPECT_EQ(user->getVit(), 30);           // from the default file
    EXPECT_EQ(user->getVitMax(), 20 + 10);   // the base table's, once loaded
    Config::saveUserData(true);

    settings().setBool("IsFirstSaveData", true);
    settings().setBool("Sound", false);
    settings().setInt("Skill5", 4);
    Config::resetForTests();
    Config::_saveKey = BUBBLE_PROFILE_KEY;
    // Forgets the calls of the first loading, so the empty list at the end speaks for the second
    // one alone.
    standIn.clearCalls();

    Config::initLoading();
    EXPECT_FALSE(settings().getBool("Sound", true));
    EXPECT_FALSE(Config::_isPlaySound);
    EXPECT_EQ(settings().getInt("Skill5", -1), 4);
    // Still 2: a second run of the block would have made it 4.
    EXPECT_EQ(Config::getUser()->getItemNum("f"), 2);
    EXPECT_TRUE(standIn.callsTo("getSDKMess").empty());
}

}  // namespace
