// The bottom bar's badge and pack button, and the chapter overview: its cards, its lock
// rule, the running stage number, the slide in and out, and the jump to a map.
#include <map>
#include <string>

#include "MapTestEnv.h"
#include "engine/Sprite.h"
#include "scene/BoxBottom.h"
#include "scene/BoxChange.h"
#include "scene/BoxOverview.h"
#include "scene/FormStage.h"

namespace {

using maptest::MapTest;

// Checks the bottom bar and the chapter overview through what they display. A test writes
// counters, flags or stars into the settings and the user profile, then opens a new bar or
// overview and reads its labels and visibility. Notifications posted afterwards show which parts
// refresh while already on screen. The slide and jump tests step time in between, since both
// finish some frames after the tap.
class BoxBottomTest : public MapTest {
protected:
    // Today signed in: the sign-in does not open over the bar by itself.
    BoxBottom* openBar() {
        user()->setSignState(Config::getTodayTime(), 1);
        return show(BoxBottom::create(1));
    }
    // The cases of one test share the settings, so counters, finished flags and achievement levels
    // left by one case would decide the badge of the next.
    static void clearTaskKeys() {
        for (int n = 1; n <= 14; ++n) {
            settings().remove("Task_" + std::to_string(n));
            settings().remove("IsFinishTask_" + std::to_string(n));
        }
        for (int a = 1; a <= 6; ++a) settings().remove("Achieve_" + std::to_string(a) + "Lv");
    }
};

TEST_F(BoxBottomTest, BadgeShowsForAClaimableTaskOrAchievementLevel) {
    // Pins the table rows the cases build on: counter Task_1 with a target of 3, and counter
    // Task_6 with a target of 10 for the first achievement level.
    ASSERT_EQ(Config::_taskConfig[1].needType, 1);
    ASSERT_EQ(Config::_taskConfig[1].num, 3);
    ASSERT_EQ(Config::_achieveConfig[1][1].needType, 6);
    ASSERT_EQ(Config::_achieveConfig[1][1].num, 10);
    // Taking the size as the last level relies on levels numbered from 1 without gaps.
    const int lastLevel = static_cast<int>(Config::_achieveConfig[1].size());

    struct Case {
        const char* what;
        std::map<std::string, int> ints;
        bool claimedTask1;
        bool badge;
    };
    const Case cases[] = {
        {"nothing reached", {}, false, false},
        {"a daily task below its target", {{"Task_1", 2}}, false, false},
        {"a daily task at its target", {{"Task_1", 3}}, false, true},
        {"the same task claimed today", {{"Task_1", 3}}, true, false},
        {"an achievement's next level reached", {{"Task_6", 10}}, false, true},
        {"that level claimed, the next not reached", {{"Task_6", 10}, {"Achieve_1Lv", 1}}, false, false},
        {"every level claimed", {{"Task_6", 99999}, {"Achieve_1Lv", lastLevel}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearTaskKeys();
        for (const auto& kv : c.ints) settings().setInt(kv.first, kv.second);
        settings().setBool("IsFinishTask_1", c.claimedTask1);
        BoxBottom* bar = openBar();
        EXPECT_EQ(visible(at(bar->getBack(), "tips")), c.badge);
    }

    // The task dialog's closing notice recomputes it.
    clearTaskKeys();
    BoxBottom* bar = openBar();
    EXPECT_FALSE(visible(at(bar->getBack(), "tips")));
    // 5 is past the target of 3, so a counter that overshoots still has to light the badge.
    settings().setInt("Task_1", 5);
    engine::NotificationCenter::instance().post("UpdateBottomTips");
    EXPECT_TRUE(visible(at(bar->getBack(), "tips")));
}

TEST_F(BoxBottomTest, PackButtonHidesOnceBought) {
    settings().setBool("IsFirstCharge", true);
    EXPECT_FALSE(visible(at(openBar()->getBack(), "btn_7")));

    settings().setBool("IsFirstCharge", false);
    BoxBottom* bar = openBar();
    EXPECT_TRUE(visible(at(bar->getBack(), "btn_7")));
    // The stored flag is still false here, so the button has to react to the notice itself.
    engine::NotificationCenter::instance().post("first_charge");
    EXPECT_FALSE(visible(at(bar->getBack(), "btn_7")));
}

TEST_F(BoxBottomTest, OverviewCardsShowRangesStarsAndLocks) {
    starChapter(1, 2);  // 60 stars: enough for chapter 2
    ASSERT_GE(Config::getChaptersStar(1), Config::getChapters(2).star);
    BoxOverview* overview = show(BoxOverview::create());
    engine::Node* back = overview->getBack();

    // First running stage number of the current card. Chapter 1 with its 30 stages reads "1-30",
    // then 30 is added and chapter 2 starts at 31.
    int first = 1;
    for (int c = 1; c <= 6; ++c) {
        SCOPED_TRACE(c);
        const int n = static_cast<int>(Config::getChapters(c).stages.size());
        engine::Node* card = at(back, "chapter_" + std::to_string(c));
        EXPECT_EQ(text(at(card, "lv")), std::to_string(first) + "-" + std::to_string(first + n - 1));
        first += n;
        const bool open = c <= 2;
        EXPECT_EQ(visible(at(card, "lock")), !open);
        EXPECT_EQ(visible(at(card, "star")), open);
        EXPECT_EQ(widget(at(card, "btn"))->isEnabled(), open);
        // Comparing against !open checks both directions: a locked card must have this frame and
        // an open one must not. The cast is unchecked, so each card has to be a Sprite.
        EXPECT_EQ(dynamic_cast<engine::Sprite*>(card)->getFrameName() == "stage_chapter_frame_0.png", !open);
        if (open) {
            // The total counts three stars per stage, so chapter 1 with two stars on each of 30
            // stages reads "60/90".
            EXPECT_EQ(text(at(card, "count")), std::to_string(Config::getChaptersStar(c)) + "/" + std::to_string(3 * n));
        }
    }
    EXPECT_EQ(overview->getLastOpenChapter(), 2);
    EXPECT_EQ(text(at(back, "cur_lv")), "31");
}

TEST_F(BoxBottomTest, ChapterOpensWithEnoughStarsAndEveryStageStarred) {
    const int need = Config::getChapters(2).star;
    const std::vector<int> stages = Config::getChapters(1).stages;
    struct Case {
        const char* what;
        int stars, unstarred;
        bool open;
    };
    const Case cases[] = {
        {"every stage starred, too few stars", 1, 0, false},
        {"enough stars, one stage unstarred", 3, 1, false},
        {"enough stars, every stage starred", 2, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case stars every stage. Without a new profile, the stage meant to be unstarred
        // in the second case would keep its star.
        freshProfile();
        // Starting at the unstarred count leaves that many leading stages empty. With 3 stars and
        // 1 unstarred, 29 stages give 87 stars, yet the first stage has none.
        for (std::size_t i = static_cast<std::size_t>(c.unstarred); i < stages.size(); ++i) {
            user()->setStageStar(stages[i], c.stars);
        }
        // Makes sure each case fails or passes for the intended reason: 30 stars must fall short
        // of the chapter's price, while 87 and 60 must reach it.
        ASSERT_EQ(Config::getChaptersStar(1) >= need, c.stars > 1);
        BoxOverview* overview = show(BoxOverview::create());
        EXPECT_EQ(overview->isLock(2), c.open);
    }
}

TEST_F(BoxBottomTest, RunningStageNumberCountsAcrossChapters) {
    BoxOverview* overview = show(BoxOverview::create());
    EXPECT_EQ(overview->getCurLv(), 1);
    starChapter(1, 1);
    user()->setStageStar(31, 1);
    // 30 stages of chapter 1 plus stage 31 are starred, so the next is 32. The overview was
    // created before these stars were set, so the number has to be worked out at the call.
    EXPECT_EQ(overview->getCurLv(), 32);
    int total = 0;
    for (int c = 1; c <= 6; ++c) {
        starChapter(c, 1);
        total += static_cast<int>(Config::getChapters(c).stages.size());
    }
    EXPECT_EQ(overview->getCurLv(), total);  // every stage starred: the last one
}

TEST_F(BoxBottomTest, OverviewSlidesInAndOut) {
    BoxBottom* bar = openBar();
    bar->btnClick(nullptr, 9);
    BoxOverview* overview = find<BoxOverview>(bar);
    ASSERT_NE(overview, nullptr);
    // The overview detaches itself at the end of the slide out; this reference keeps it alive for
    // the parent check.
    engine::RefPtr<BoxOverview> keep(overview);
    engine::Node* back = overview->getBack();
    // Read before any frame has run, so it is the starting position that both slides are measured
    // from.
    const float laidOut = back->getPositionX();
    seconds(0.5);
    EXPECT_FLOAT_EQ(back->getPositionX(), laidOut - 600.0f);

    tap(at(overview, "bg"));  // outside the panel
    // Touch goes off at once, so another tap on the background can't start a second slide out.
    EXPECT_FALSE(widget(at(overview, "bg"))->isTouchEnabled());
    seconds(0.5);
    EXPECT_FLOAT_EQ(back->getPositionX(), laidOut + 10.0f);
    seconds(0.05);
    EXPECT_EQ(overview->getParent(), nullptr);
}

TEST_F(BoxBottomTest, JumpOpensTheChosenOrLastOpenChapterOnce) {
    starChapter(1, 2);
    struct Case {
        // Chapter 0 stands for the last open one, which is 2 with the 60 stars given above;
        // another number is taken as it is.
        int chapter, expected;
    };
    for (const Case& c : {Case{0, 2}, Case{1, 1}}) {
        SCOPED_TRACE(c.chapter);
        BoxOverview* overview = show(BoxOverview::create());
        engine::Scene* scene = runner().getRunningScene();
        overview->gotoStage(nullptr, c.chapter);
        overview->gotoStage(nullptr, 2);  // a second tap while the mask closes
        // In the second case the repeated call asks for chapter 2 while 1 is expected, which shows
        // that the first call wins.
        EXPECT_EQ(count<BoxChange>(overview), 1);
        seconds(0.55);
        ASSERT_NE(runner().getRunningScene(), scene);
        FormStage* map = find<FormStage>();
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->getChapter(), c.expected);
    }
}

}  // namespace
