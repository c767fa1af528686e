// The task dialog: the daily rows' order, looks and once-a-day reset, daily and
// achievement claims (granted, saved, reported, once), the way to play, and rows whose
// table data would divide by zero or skip a key.
#include <algorithm>
#include <string>
#include <vector>

#include "StoreTestEnv.h"
#include "config/Bridge.h"
#include "scene/BoxBottom.h"
#include "scene/BoxStage.h"
#include "scene/FormStage.h"
#include "store/BoxEnhance.h"
#include "store/BoxTask.h"
#include "store/ItemAchieve.h"
#include "store/ItemTask.h"

namespace {

// Progress and claims live in the settings under names built from a task's needType. A test
// therefore arranges a row by writing those values before it opens the dialog, and looks the row
// up again after a claim.
class BoxTaskTest : public storetest::StoreTest {
protected:
    // The zero check matters because one test uses time 0 for a platform that gives no time. The
    // stored day must already be today, or open() would run the reset and wipe the counters a test
    // has just written.
    void SetUp() override {
        StoreTest::SetUp();
        today = Config::getTodayTime();
        ASSERT_NE(today, 0);
        ASSERT_EQ(settings().getInt("LastDayOfEnterTask", 0), today);  // the first run's reset
    }

    BoxTask* open(int tab = BoxTask::kDailyTab) {
        BoxTask* box = show(BoxTask::create(tab));
        seconds(1.5);  // every row has slid in
        return box;
    }
    // The row keys (or achievement ids) from the top of the list down, by where the rows stand.
    static std::vector<int> shownOrder(BoxTask* box) {
        // Sorted by height instead of trusting the order of rowsFromTop(): y grows upwards, so the
        // largest y is the top row. Each row must be a TaskRow, as the cast below is used without
        // a null check.
        std::vector<engine::Node*> rows = box->rowsFromTop();
        std::sort(rows.begin(), rows.end(), [](engine::Node* a, engine::Node* b) {
            return a->getPositionY() > b->getPositionY();
        });
        std::vector<int> keys;
        for (engine::Node* row : rows) keys.push_back(dynamic_cast<TaskRow*>(row)->getIdx());
        return keys;
    }
    // Type and index must both match, since a daily row and an achievement row can carry the same
    // number. Gives nullptr when the list has no such row.
    template <class Row>
    static Row* row(BoxTask* box, int idx) {
        for (engine::Node* node : box->rowsFromTop()) {
            auto* r = dynamic_cast<Row*>(node);
            if (r != nullptr && r->getIdx() == idx) return r;
        }
        return nullptr;
    }
    static std::string picture(TaskRow* r) {
        auto* sure = dynamic_cast<engine::Button*>(at(r->getBack(), "sure"));
        return sure == nullptr ? "<no button>" : sure->getNormalPicture().name;
    }
    // -1 means a missing bar, as it lies outside the 0 to 100 a bar can show.
    static float percent(TaskRow* r) {
        auto* bar = dynamic_cast<engine::LoadingBar*>(at(r->getBack(), "probar"));
        return bar == nullptr ? -1.0f : bar->getPercent();
    }
    static bool active(TaskRow* r) {
        engine::Widget* sure = widget(at(r->getBack(), "sure"));
        return sure != nullptr && sure->isEnabled() && sure->isTouchEnabled();
    }
    // operator[] adds an empty entry for an unknown key, which would also change the table size
    // the tests count with, so ask only for keys that exist.
    static const stTaskInfo& task(int key) { return Config::_taskConfig[key]; }
    // Takes the needType, not the row key: for needType 8 the setting is Task_8.
    static void setCounter(int needType, int value) { settings().setInt("Task_" + std::to_string(needType), value); }
    static int counter(int needType) { return settings().getInt("Task_" + std::to_string(needType), 0); }
    // Unlike setCounter(), this takes the row key and looks up the needType itself.
    static void setClaimed(int key, bool claimed) { settings().setBool(ItemTask::finishKey(task(key).needType), claimed); }

    int today = 0;
};

// With 6 tasks and keys 2 and 3 claimed, the open rows 1, 4, 5, 6 come first in key order, then 3,
// then 2: claimed rows stack upwards from the bottom, so the lowest claimed key stands last.
TEST_F(BoxTaskTest, UnclaimedRowsFillFromTheTopClaimedOnesFromTheBottom) {
    const int n = static_cast<int>(Config::_taskConfig.size());
    ASSERT_GE(n, 4);
    setClaimed(2, true);
    setClaimed(3, true);
    BoxTask* box = open();
    std::vector<int> expected = {1};
    for (int key = 4; key <= n; ++key) expected.push_back(key);
    expected.push_back(3);
    expected.push_back(2);
    EXPECT_EQ(shownOrder(box), expected);
    // Every row has slid in to the same column.
    for (engine::Node* r : box->rowsFromTop()) EXPECT_FLOAT_EQ(r->getPositionX(), 10.0f);
}

TEST_F(BoxTaskTest, RowsShowProgressAndTheButtonForGoClaimOrDone) {
    const stTaskInfo& t = task(2);
    // A target above 2 keeps half of it at 1 or more and still below the target, so the first case
    // is real partial progress.
    ASSERT_GT(t.num, 2);
    struct Case {
        const char* what;
        int progress;
        bool claimed;
        const char* picture;
        float percent;
        std::string pro;
        bool active;
    };
    // With a target of 5, half is 2 in integer division, which gives 40 percent and 2/5. A
    // progress of 15 is capped to 5/5 and 100 percent. A claimed row shows the same numbers as a
    // full one and differs in its picture and its dead button.
    const Case cases[] = {
        {"below the target", t.num / 2, false, TaskRow::kGoPicture, 100.0f * (t.num / 2) / t.num,
         std::to_string(t.num / 2) + "/" + std::to_string(t.num), true},
        {"at the target", t.num, false, TaskRow::kClaimPicture, 100.0f, std::to_string(t.num) + "/" + std::to_string(t.num),
         true},
        {"past the target", t.num * 3, false, TaskRow::kClaimPicture, 100.0f,
         std::to_string(t.num) + "/" + std::to_string(t.num), true},
        {"claimed today", t.num, true, TaskRow::kDonePicture, 100.0f, std::to_string(t.num) + "/" + std::to_string(t.num),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setCounter(t.needType, c.progress);
        setClaimed(2, c.claimed);
        ItemTask* r = row<ItemTask>(open(), 2);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(picture(r), c.picture);
        EXPECT_FLOAT_EQ(percent(r), c.percent);
        EXPECT_EQ(text(at(r->getBack(), "pro")), c.pro);
        EXPECT_EQ(active(r), c.active);
        EXPECT_EQ(text(at(r->getBack(), "word")), t.desStr);
        EXPECT_EQ(text(at(r->getBack(), "count")), "X" + std::to_string(t.rewards.front().count));
    }
}

TEST_F(BoxTaskTest, ANewDayZeroesTheDailyCountersAndClaimsOnce) {
    const int daily = task(1).needType;
    const int achievementOnly = Config::_achieveConfig[1][1].needType;
    // The control counter must belong to no daily task, or the reset would clear it too and it
    // could not stay at 7.
    for (const auto& entry : Config::_taskConfig) ASSERT_NE(entry.second.needType, achievementOnly);
    auto fill = [&] {
        for (const auto& entry : Config::_taskConfig) {
            setCounter(entry.second.needType, 7);
            settings().setBool(ItemTask::finishKey(entry.second.needType), true);
        }
        setCounter(achievementOnly, 7);
    };

    // The same day: kept.
    fill();
    open();
    EXPECT_EQ(counter(daily), 7);
    EXPECT_TRUE(settings().getBool(ItemTask::finishKey(daily), false));

    // No time from the platform: no reset.
    standIn_.setTime(0);
    // The stored day now differs from today, so only the missing time holds back the reset. This
    // value and the filled counters are still needed by the next step, which brings the clock
    // back.
    settings().setInt("LastDayOfEnterTask", today - 1);
    open();
    EXPECT_EQ(counter(daily), 7);

    // A later day: every daily counter and claim cleared, once; others kept.
    standIn_.useClockTime();
    BoxTask* box = open();
    for (const auto& entry : Config::_taskConfig) {
        EXPECT_EQ(counter(entry.second.needType), 0) << entry.first;
        // The default is true on purpose: the check passes only if false was really stored.
        EXPECT_FALSE(settings().getBool(ItemTask::finishKey(entry.second.needType), true)) << entry.first;
    }
    EXPECT_EQ(counter(achievementOnly), 7);
    EXPECT_EQ(settings().getInt("LastDayOfEnterTask", 0), today);
    // The button already offers play, so the reset ran before the rows were built.
    EXPECT_EQ(picture(row<ItemTask>(box, 1)), TaskRow::kGoPicture);
    // Progress made after the reset must survive the next open on the same day.
    setCounter(daily, 2);
    open();
    EXPECT_EQ(counter(daily), 2);
}

TEST_F(BoxTaskTest, ADailyClaimGrantsSavesReportsAndMovesTheRowDown) {
    const stTaskInfo& t = task(1);
    ASSERT_EQ(t.rewards.front().item.idStr, "coin");
    setCounter(t.needType, t.num);
    const int coins = user()->getCoin();
    BoxTask* box = open();
    maptest::PostLog top("UpdateTopInfo");

    tap(at(row<ItemTask>(box, 1)->getBack(), "sure"));
    EXPECT_EQ(user()->getCoin(), coins + t.rewards.front().count);
    EXPECT_TRUE(settings().getBool(ItemTask::finishKey(t.needType), false));
    EXPECT_EQ(reportsOf(kReportDailyTask), 1);
    EXPECT_GE(top.count, 1);
    EXPECT_EQ(shownRewards(), (std::vector<std::pair<std::string, int>>{{"coin", t.rewards.front().count}}));
    EXPECT_EQ(shownOrder(box).back(), 1);  // rebuilt, the claimed row at the bottom
    // Looked up again because the claim rebuilt the list, so the row tapped above can no longer be
    // used.
    ItemTask* claimed = row<ItemTask>(box, 1);
    EXPECT_EQ(picture(claimed), TaskRow::kDonePicture);

    // Once a day: the row no longer claims, even when asked directly.
    confirmReward();
    // The disabled button would swallow a tap; calling the handler directly shows that the claim
    // itself refuses a second time.
    claimed->onSureClick(nullptr, true);
    EXPECT_EQ(user()->getCoin(), coins + t.rewards.front().count);
    EXPECT_EQ(reportsOf(kReportDailyTask), 1);
    EXPECT_EQ(relaunch()->getCoin(), coins + t.rewards.front().count);  // saved with the grant
}

TEST_F(BoxTaskTest, GoingToPlayOpensTheCurrentStageWithTheAimGuideForAnAimGuideTask) {
    // Tasks are split by whether one of their rewards is item f. Later entries overwrite earlier
    // ones, so each variable ends with the last key of its kind, and 0 means the table has none.
    int aimTask = 0, otherTask = 0;
    for (const auto& entry : Config::_taskConfig) {
        bool f = false;
        for (const stRewardInfo& r : entry.second.rewards) f = f || r.item.idStr == "f";
        (f ? aimTask : otherTask) = entry.first;
    }
    ASSERT_NE(aimTask, 0);
    ASSERT_NE(otherTask, 0);
    for (int key : {aimTask, otherTask}) {
        SCOPED_TRACE(key);
        // Cleared each round, so that a choice left by the aim guide round cannot tick the box in
        // the round after it.
        Config::_checkItem.clear();
        BoxTask* box = open();
        engine::Node* sure = at(row<ItemTask>(box, key)->getBack(), "sure");
        tap(sure);
        tap(sure);  // a second tap while the mask closes
        seconds(0.6);
        auto* map = find<FormStage>();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(runner().getRunningScene()->getChildByTag(100), map);
        auto* entry = find<BoxStage>(map);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->getStageId(), Config::getCurStageID());
        EXPECT_EQ(count<BoxStage>(runner().getRunningScene()), 1);
        EXPECT_EQ(visible(at(entry->getBack(), "btn_1/check")), key == aimTask);
    }
}

TEST_F(BoxTaskTest, AchievementsClaimLevelAfterLevelAndSaveEachClaim) {
    const std::map<int, stAchieveInfo>& levels = Config::_achieveConfig[1];
    // Levels are taken to run from 1 without gaps, so the size is also the number of the last
    // level.
    const int last = static_cast<int>(levels.size());
    ASSERT_GE(last, 2);
    const int need = levels.at(1).needType;
    BoxTask* box = open(BoxTask::kAchieveTab);
    EXPECT_EQ(static_cast<int>(shownOrder(box).size()), static_cast<int>(Config::_achieveConfig.size()));
    ItemAchieve* r = row<ItemAchieve>(box, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(text(at(r->getBack(), "word")), levels.at(1).desStr);
    EXPECT_EQ(picture(r), TaskRow::kGoPicture);

    // Reaching the last level's target at once covers the lower ones too, so each claim leaves the
    // next level ready. The open row needs updateInfo() to pick up the new counter.
    setCounter(need, levels.at(last).num);
    r->updateInfo();
    // The same row object is used through all claims, unlike in the daily list, which is rebuilt.
    for (int level = 1; level <= last; ++level) {
        SCOPED_TRACE(level);
        const int coins = user()->getCoin();
        const int dm = user()->getItemNum("dm");
        EXPECT_EQ(picture(r), TaskRow::kClaimPicture);
        tap(at(r->getBack(), "sure"));
        EXPECT_EQ(settings().getInt(ItemAchieve::levelKey(1), 0), level);
        int wantCoins = coins, wantDm = dm;
        // Rewards are summed because a level may pay several; kinds other than coin and dm are not
        // compared.
        for (const stRewardInfo& reward : levels.at(level).rewards) {
            if (reward.item.idStr == "coin") wantCoins += reward.count;
            if (reward.item.idStr == "dm") wantDm += reward.count;
        }
        EXPECT_EQ(user()->getCoin(), wantCoins);
        EXPECT_EQ(user()->getItemNum("dm"), wantDm);
        // Reports add up over the loop: after level 3 the count is 3.
        EXPECT_EQ(reportsOf(kReportAchieve), level);
        confirmReward();
        // The claimed level's rewards are in the stored profile already.
        Config::destroyUser();
        EXPECT_EQ(user()->getCoin(), wantCoins);
        EXPECT_EQ(user()->getItemNum("dm"), wantDm);
    }
    // Every level claimed: the last level stays shown, done.
    EXPECT_EQ(text(at(r->getBack(), "word")), levels.at(last).desStr);
    EXPECT_EQ(picture(r), TaskRow::kDonePicture);
    EXPECT_FALSE(active(r));
    const int coins = user()->getCoin();
    r->onSureClick(nullptr, true);
    EXPECT_EQ(user()->getCoin(), coins);
}

TEST_F(BoxTaskTest, ATargetOfZeroShowsCompleteAndAMissingKeyIsSkipped) {
    allowError("target of 0");
    allowError("missing from the table");
    Config::_taskConfig[1].num = 0;
    Config::_achieveConfig[1][1].num = 0;
    setCounter(task(1).needType, 0);
    BoxTask* box = open();
    ItemTask* zero = row<ItemTask>(box, 1);
    ASSERT_NE(zero, nullptr);
    EXPECT_FLOAT_EQ(percent(zero), 100.0f);
    EXPECT_EQ(text(at(zero->getBack(), "pro")), "0/0");
    tap(at(box->getBack(), "achieve"));
    seconds(1.5);
    EXPECT_FLOAT_EQ(percent(row<ItemAchieve>(box, 1)), 100.0f);

    // Keys must run 1..N: a gap is skipped, the other rows stay.
    const int n = static_cast<int>(Config::_taskConfig.size());
    // With 6 tasks, removing key 2 leaves a size of 5. The list covers keys 1 to 5, skips 2 and
    // does not reach 6, so rows 1, 3, 4 and 5 remain: 6 - 2 = 4.
    Config::_taskConfig.erase(2);
    box = open();
    EXPECT_EQ(static_cast<int>(shownOrder(box).size()), n - 2);  // key 2 missing, key n past the count
    EXPECT_EQ(row<ItemTask>(box, 2), nullptr);
}

TEST_F(BoxTaskTest, ClosingTellsTheBottomBarOnceAndRemovesTheDialog) {
    BoxTask* box = open();
    // Closing takes the dialog out of the scene; holding a reference keeps it alive for the checks
    // that follow.
    engine::RefPtr<BoxTask> keep(box);
    maptest::PostLog tips("UpdateBottomTips");
    tap(at(box->getBack(), "exit"));
    box->exitClick(nullptr);
    EXPECT_EQ(tips.count, 1);
    EXPECT_FALSE(visible(at(box->getBack(), "sv")));
    seconds(1.0);
    EXPECT_EQ(box->getParent(), nullptr);
}

TEST_F(BoxTaskTest, TheBottomBarOpensTheDailyTabAndTheSkills) {
    user()->setSignState(today, 1);
    BoxBottom* bar = show(BoxBottom::create(1));
    tap(at(bar->getBack(), "btn_2"));
    auto* tasks = find<BoxTask>(bar);
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(tasks->getTab(), BoxTask::kDailyTab);
    tasks->removeFromParent();
    tap(at(bar->getBack(), "btn_1"));
    EXPECT_NE(find<BoxEnhance>(bar), nullptr);
}

}  // namespace
