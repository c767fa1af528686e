// The win dialog: coins from the score and their count-down, the first clear and best
// stars, the task counters, the timed match's own bookkeeping, the save, and the way back.
#include <string>

#include "MapTestEnv.h"
#include "config/Bridge.h"
#include "scene/BoxChange.h"
#include "scene/BoxWin.h"
#include "scene/FormStage.h"

namespace {

using maptest::MapTest;

// Each test puts a finished level on the profile and opens the dialog. The rewards are booked
// while the dialog is being created; what runs afterwards is only the show.
class BoxWinTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        // One coin per 10 points at the stored skill level.
        Config::_enhanceInfo[2][settings().getInt("Skill3", 0)].activeValue = 10;
    }

    // The result the level play leaves on the profile, then the dialog.
    BoxWin* openWin(int mode, int stage, int score, int stars) {
        user()->setCurChapters(Config::getChaptersID(stage));
        user()->setCurStage(stage);
        user()->setCurScore(score);
        user()->setStar(stars);
        return show(BoxWin::create(mode));
    }
    static int task(int n) { return settings().getInt("Task_" + std::to_string(n), 0); }
    static bool scheduled(BoxWin* box) { return runner().getScheduler().isScheduled(BoxWin::kCoinTickKey, box); }
};

TEST_F(BoxWinTest, CoinsAreCreditedAtOnceAndCountDownAfterTheStars) {
    // The frontier is the first stage without stars. Giving stage 1 stars beforehand makes this a
    // replay, so only the coins change.
    user()->setStageStar(1, 3);  // not the frontier: no stamina
    const int coins = user()->getCoin();
    BoxWin* box = openWin(0, 1, 1000, 3);
    engine::Node* back = box->getBack();
    // 1000 points at 10 per coin make 100. The full amount is on the profile before the first
    // frame, so leaving during the count-down loses nothing.
    EXPECT_EQ(user()->getCoin(), coins + 100);
    EXPECT_EQ(box->getCoinsEarned(), 100);
    EXPECT_EQ(text(at(back, "coin_num")), "+100");

    seconds(2.7);
    EXPECT_EQ(text(at(back, "coin_num")), "+100");
    // Runs frame by frame up to the first change, because the exact frame is not fixed. That
    // change takes 5 off and the next one 4, and the label drops its plus sign.
    ASSERT_TRUE(framesUntil([&] { return text(at(back, "coin_num")) != "+100"; }, 10));
    EXPECT_EQ(text(at(back, "coin_num")), "95");
    seconds(0.05);
    EXPECT_EQ(text(at(back, "coin_num")), "91");  // the step shrinks with the ticks

    seconds(3.0);
    EXPECT_FALSE(visible(at(back, "coin_num")));
    EXPECT_FALSE(visible(at(back, "coin")));
    EXPECT_FLOAT_EQ(box->getShownCoins(), 0.0f);
    EXPECT_FALSE(scheduled(box));
    EXPECT_EQ(user()->getCoin(), coins + 100);  // the show changes nothing
}

// Stars appear half a second apart, the first at about 0.5 seconds. The checks at 0.45, 0.55 and
// 1.05 lie just around those moments. The third stays hidden, since only 2 were won.
TEST_F(BoxWinTest, StarsShowOneAfterAnother) {
    BoxWin* box = openWin(0, 1, 500, 2);
    engine::Node* back = box->getBack();
    seconds(0.45);
    EXPECT_FALSE(visible(at(back, "star_frame_0/star")));
    seconds(0.1);
    EXPECT_TRUE(visible(at(back, "star_frame_0/star")));
    EXPECT_FALSE(visible(at(back, "star_frame_1/star")));
    seconds(0.5);
    EXPECT_TRUE(visible(at(back, "star_frame_1/star")));
    seconds(1.0);
    EXPECT_FALSE(visible(at(back, "star_frame_2/star")));
}

// Clearing the frontier stage pays stamina, moves the role on from 1 to 2 and counts as a first
// clear. The best stars have to be written after that test: once the stage has stars the frontier
// moves on, and the clear would look like a replay.
TEST_F(BoxWinTest, FirstClearOfTheFrontierGrantsStaminaByStars) {
    const int stage = Config::getCurStageID();
    ASSERT_EQ(stage, 1);
    user()->setRoleID(1);
    const int vit = user()->getVit();
    BoxWin* box = openWin(0, stage, 100, 2);
    engine::Node* back = box->getBack();

    EXPECT_EQ(user()->getVit(), vit + 3);
    EXPECT_EQ(box->getShownVit(), 3);
    EXPECT_TRUE(visible(at(back, "vit")));
    EXPECT_EQ(text(at(back, "vit_num")), "3");
    EXPECT_EQ(task(6), 1);
    EXPECT_EQ(user()->getTaskTypeNum(3), 1);
    EXPECT_EQ(user()->getRoleID(), 2);
    EXPECT_EQ(user()->getRoleLv(1), 0);
    EXPECT_EQ(reportsOf(kReportFirstClear), 1);
    // Best stars, recorded after the first-clear test.
    EXPECT_EQ(user()->getStageStar(stage), 2);
    EXPECT_EQ(task(10), 2);
    EXPECT_EQ(settings().getInt("GameCenterRank", 0), 2);
    EXPECT_EQ(reportsOf(kReportBestStars), 1);

    // The shown stamina counts down with the coins, then hides.
    seconds(2.7);
    ASSERT_TRUE(framesUntil([&] { return text(at(back, "vit_num")) != "3"; }, 10));
    EXPECT_EQ(text(at(back, "vit_num")), "2");
    seconds(0.1);
    // Zero stays on screen for one more step before the number and its icon hide.
    EXPECT_EQ(text(at(back, "vit_num")), "0");
    EXPECT_TRUE(visible(at(back, "vit_num")));
    seconds(0.05);
    EXPECT_FALSE(visible(at(back, "vit_num")));
    EXPECT_FALSE(visible(at(back, "vit")));
}

// 1, 2 and 3 stars pay 1, 3 and 5 points, and no star pays nothing.
TEST_F(BoxWinTest, StaminaByStarsOfAFirstClear) {
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Each case needs a new profile, because the clear before it has already moved the
        // frontier.
        freshProfile();
        const int vit = user()->getVit();
        BoxWin* box = openWin(0, Config::getCurStageID(), 100, c.first);
        EXPECT_EQ(user()->getVit(), vit + c.second);
        EXPECT_EQ(visible(at(box->getBack(), "vit")), c.first > 0);
    }
}

// Only a better result is written and counted. Stages 1 and 2 hold 6 stars, so raising stage 5
// from 1 to 3 makes the total 6 + 3 = 9. Stages 3 and 4 have none, which keeps the frontier at 3,
// and stage 5 can never be a first clear.
TEST_F(BoxWinTest, BestStarsRiseOnlyWithMoreStars) {
    struct Case {
        const char* what;
        int before, won;
        int after;
        bool counted;
    };
    const Case cases[] = {
        {"more stars than before", 1, 3, 3, true},
        {"the same stars", 2, 2, 2, false},
        {"fewer stars", 3, 1, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshProfile();
        user()->setStageStar(1, 3);
        user()->setStageStar(2, 3);
        user()->setStageStar(5, c.before);  // behind the frontier (3)
        // No star total can be -1, so finding it afterwards proves that the counter was not
        // written at all.
        settings().setInt("Task_10", -1);
        settings().setInt("Task_6", 0);
        settings().setInt("GameCenterRank", 0);
        standIn_.clearCalls();
        const int vit = user()->getVit();
        openWin(0, 5, 100, c.won);

        EXPECT_EQ(user()->getStageStar(5), c.after);
        EXPECT_EQ(task(10), c.counted ? 6 + c.after : -1);
        EXPECT_EQ(settings().getInt("GameCenterRank", 0), c.counted ? 6 + c.after : 0);
        EXPECT_EQ(user()->getVit(), vit);  // no first clear
        EXPECT_EQ(task(6), 0);
        EXPECT_EQ(reportsOf(kReportFirstClear), 0);
    }
}

// Task_5 adds the drops to what it held, 1 + 7 = 8. Coins are cut to whole ones: 1234 points give
// 123. Task_11 stays at 1 here, as the single star on stage 31 does not complete another chapter.
TEST_F(BoxWinTest, CountersAndProfileAreWrittenAtCreation) {
    starChapter(1, 3);
    Config::_drop_num = 7;
    settings().setInt("Task_5", 1);
    const int coins = user()->getCoin();
    openWin(0, 31, 1234, 1);

    EXPECT_EQ(task(5), 8);
    EXPECT_EQ(task(14), 7);
    EXPECT_EQ(task(8), 1234);
    EXPECT_EQ(task(11), 1);
    EXPECT_EQ(user()->getTaskTypeNum(2), 1);
    EXPECT_EQ(user()->getTaskTypeNum(4), 1234);

    // Nothing in the test saves, so these values survive the reload only because creating the
    // dialog saved them.
    User* saved = relaunch();
    EXPECT_EQ(saved->getCoin(), coins + 123);
    EXPECT_EQ(saved->getStageStar(31), 1);
    EXPECT_EQ(saved->getTaskTypeNum(2), 1);
    EXPECT_EQ(saved->getTaskTypeNum(3), 1);

    for (int c = 2; c <= 6; ++c) starChapter(c, 3);
    openWin(0, 1, 10, 3);
    EXPECT_EQ(task(11), 6);
}

// Stage 4 is the frontier here on purpose. A timed match that was wrongly booked as a story level
// would then show up as a first clear with stamina and stars.
TEST_F(BoxWinTest, TimedMatchBooksItsWeekScoreButNoStoryClear) {
    for (int s = 1; s <= 3; ++s) user()->setStageStar(s, 1);
    ASSERT_EQ(Config::getCurStageID(), 4);  // the timed match is played as stage 4
    // Selects the day slot that receives the score.
    Config::_weekend = 3;
    settings().setInt("TimeHighestScore", 500);
    const int vit = user()->getVit();
    const int coins = user()->getCoin();
    BoxWin* box = openWin(1, 4, 800, 2);

    EXPECT_EQ(user()->getVit(), vit);
    EXPECT_EQ(user()->getStageStar(4), 0);
    EXPECT_EQ(task(6), 0);
    EXPECT_EQ(user()->getTaskTypeNum(3), 0);
    EXPECT_EQ(reportsOf(kReportFirstClear), 0);
    EXPECT_EQ(reportsOf(kReportBestStars), 0);

    EXPECT_EQ(user()->getWeekMatchScore(3), 800);
    EXPECT_EQ(settings().getInt("TimeHighestScore", 0), 800);
    // The coins are credited as in a story level, although the dialog hides the coin and stamina
    // figures in this mode.
    EXPECT_EQ(user()->getCoin(), coins + 80);
    for (const char* name : {"coin_num", "coin", "vit_num", "vit"}) EXPECT_FALSE(visible(at(box->getBack(), name))) << name;
    EXPECT_EQ(relaunch()->getWeekMatchScore(3), 800);

    openWin(1, 4, 300, 0);
    // The day's score is a sum, 800 + 300 = 1100, while the highest score keeps the best single
    // match and stays at 800.
    EXPECT_EQ(user()->getWeekMatchScore(3), 1100);
    EXPECT_EQ(settings().getInt("TimeHighestScore", 0), 800);
}

// The skill value divides the score, so 0 or less cannot be used and gives no coins. The same goes
// when the whole skill entry is absent, which the erase at the end covers.
TEST_F(BoxWinTest, NoUsableSkillValueGivesNoCoins) {
    allowError("coin skill");
    for (int value : {0, -4}) {
        SCOPED_TRACE(value);
        Config::_enhanceInfo[2][settings().getInt("Skill3", 0)].activeValue = value;
        const int coins = user()->getCoin();
        BoxWin* box = openWin(0, 1, 1000, 3);
        EXPECT_EQ(box->getCoinsEarned(), 0);
        EXPECT_EQ(user()->getCoin(), coins);
        EXPECT_EQ(text(at(box->getBack(), "coin_num")), "+0");
    }
    Config::_enhanceInfo.erase(2);
    BoxWin* box = openWin(0, 1, 1000, 3);
    EXPECT_EQ(box->getCoinsEarned(), 0);
}

TEST_F(BoxWinTest, ContinueReturnsToTheCurrentChapterMapOnce) {
    BoxWin* box = openWin(0, 33, 100, 1);
    engine::Scene* scene = runner().getRunningScene();
    seconds(1.0);
    tap(at(box->getBack(), "continue"));
    // The leaving flag makes this second call do nothing; otherwise two masks would close and the
    // scene would be changed twice.
    box->onContinueClick(nullptr, 0);  // a second tap while the mask closes
    EXPECT_EQ(count<BoxChange>(box), 1);
    EXPECT_TRUE(box->isLeaving());

    // The mask needs about half a second to close: at 0.475 the old scene still runs, and 0.05
    // later it has been replaced. From then on box must not be used.
    seconds(0.475);
    EXPECT_EQ(runner().getRunningScene(), scene);
    seconds(0.05);
    ASSERT_NE(runner().getRunningScene(), scene);
    FormStage* map = find<FormStage>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getChapter(), 2);
}

// Two reports of a share on one day raise the tickets once, from 2 to 3. A login counts only with
// status 1 together with index 1; either one alone, as in 1 with 7 or 2 with 1, does not.
TEST_F(BoxWinTest, OneSharedTicketADayAndOnlyACompletedLoginCounts) {
    openWin(0, 1, 100, 1);
    settings().setInt("WeekMatchTicket", 2);
    Config::onSDKInfoCB(kInfoFriendsClear, "");
    Config::onSDKInfoCB(kInfoShared, "");
    Config::onSDKInfoCB(kInfoShared, "");
    EXPECT_EQ(settings().getInt("FBShareTimes", 0), 1);
    EXPECT_EQ(settings().getInt("WeekMatchTicket", 0), 3);

    struct Case {
        int status, payIndex;
        bool login;
    };
    for (const Case& c : {Case{0, 1, false}, Case{1, 7, false}, Case{2, 1, false}, Case{1, 1, true}}) {
        // Cleared before each case, so that a flag set by one case cannot hide a missing result in
        // the next.
        Config::_isLoginFb = false;
        Config::onSdkPayCB(c.status, c.payIndex);
        EXPECT_EQ(Config::_isLoginFb, c.login) << c.status << " " << c.payIndex;
    }
}

}  // namespace
