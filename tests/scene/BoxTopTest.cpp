// The top bar: its figures, and the stamina regeneration with its countdown, the credit of
// the time away, the cap, and the save of regained stamina.
#include <string>

#include "MapTestEnv.h"
#include "scene/BoxTop.h"

namespace {

using maptest::kNow;
using maptest::MapTest;

// Works with a step of 300 seconds that gives 1 point, up to a cap of 30. The countdown is a
// static of BoxTop, so it lasts longer than a single bar.
class BoxTopTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        // The expected countdowns and points are written for these values. A fatal failure in
        // SetUp keeps the test body from running, so a changed table is reported here and not as
        // many wrong figures.
        ASSERT_EQ(Config::getBase("vit_cd"), 300);
        ASSERT_EQ(Config::getBase("vit_cd_num"), 1);
        ASSERT_EQ(user()->getVitMax(), 30);
    }

    BoxTop* openBar() { return show(BoxTop::create()); }

    // Regeneration ticks: the device clock and the frame loop move one second each.
    static void tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            engine::Clock::advance(1.0);
            runner().step(1.0);
        }
    }
    static int64_t now() { return engine::Clock::getEpochSeconds(); }
    static std::string shown(BoxTop* bar, const char* name) { return text(at(bar->getBack(), name)); }
};

// Starting from 300, one tick gives 299 and 298 more give 1. The next reaches zero, which adds the
// point and restarts at 300 within the same tick, so 00:00 is never shown.
TEST_F(BoxTopTest, CountdownLosesOneSecondPerTickAndRestartsWithAPoint) {
    user()->setVit(25);
    settings().setInt("SavedTime", static_cast<int>(now()));
    BoxTop* bar = openBar();

    tick();
    EXPECT_EQ(BoxTop::_time_update, 299);
    EXPECT_TRUE(visible(at(bar->getBack(), "vit_time")));
    EXPECT_EQ(shown(bar, "vit_time"), "04:59");
    EXPECT_EQ(user()->getVit(), 25);

    tick(298);
    EXPECT_EQ(BoxTop::_time_update, 1);
    EXPECT_EQ(shown(bar, "vit_time"), "00:01");
    EXPECT_EQ(user()->getVit(), 25);

    tick();
    EXPECT_EQ(user()->getVit(), 26);
    EXPECT_EQ(BoxTop::_time_update, 300);
    EXPECT_EQ(shown(bar, "vit_time"), "05:00");
    EXPECT_EQ(shown(bar, "num_0"), "26");
    EXPECT_EQ(settings().getInt("SavedTime", 0), static_cast<int>(now()));
}

// Gaps up to 10 seconds are ignored, and the tick itself takes one second. A gap of 11 gives 300 -
// 11 - 1 = 288; a gap of 299 reaches 0, which pays a point and restarts at 300. Whole steps pay
// one point each: 900 / 300 = 3. A gap of 100000 holds 333 steps but stops at the cap.
TEST_F(BoxTopTest, TimeAwayIsCreditedByWholeSteps) {
    struct Case {
        const char* what;
        int64_t gap;  // seconds since the stored time, at the tick
        int vit;
        int countdown;
    };
    const Case cases[] = {
        {"a change of screen", 5, 25, 299},
        {"ten seconds still ignored", 10, 25, 299},
        {"a short gap shortens the countdown", 11, 25, 288},
        {"a gap that runs the countdown out", 299, 26, 300},
        {"one whole step", 300, 26, 299},
        {"three whole steps", 900, 28, 299},
        {"more than the cap holds", 100000, 30, 299},
        {"a clock set back", -50, 25, 299},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The countdown left by the previous case would otherwise carry into this one and shift
        // its result.
        BoxTop::resetCountdown();
        user()->setVit(25);
        // The extra second makes up for the one that tick adds, so the gap is exactly c.gap when
        // the bar measures it.
        settings().setInt("SavedTime", static_cast<int>(now() + 1 - c.gap));
        openBar();
        tick();
        EXPECT_EQ(user()->getVit(), c.vit);
        EXPECT_EQ(BoxTop::_time_update, c.countdown);
    }
}

TEST_F(BoxTopTest, FirstRunFillsStaminaToTheCap) {
    user()->setVit(3);
    settings().setInt("SavedTime", 0);
    openBar();
    tick();
    EXPECT_EQ(user()->getVit(), 30);
}

// Stamina above the cap is neither raised nor cut back to 30. The stored time still moves with
// each tick, so time spent at the cap cannot be claimed later as time away.
TEST_F(BoxTopTest, AtTheCapTheCountdownHidesAndStands) {
    user()->setVit(34);  // granted above the cap elsewhere
    settings().setInt("SavedTime", 0);
    BoxTop* bar = openBar();
    BoxTop::_time_update = 123;
    tick(3);
    EXPECT_EQ(user()->getVit(), 34);
    EXPECT_EQ(BoxTop::_time_update, 123);
    EXPECT_FALSE(visible(at(bar->getBack(), "vit_time")));
    EXPECT_EQ(shown(bar, "num_0"), "34");
    EXPECT_EQ(settings().getInt("SavedTime", 0), static_cast<int>(now()));
}

TEST_F(BoxTopTest, RegainedStaminaIsSavedWithTheClockThatPaidForIt) {
    user()->setVit(25);
    Config::saveUserData(true);
    settings().setInt("SavedTime", static_cast<int>(now() + 1 - 900));
    openBar();
    tick();
    ASSERT_EQ(user()->getVit(), 28);
    // Points and stored time must move together. With the old time kept, the same 900 seconds
    // would be paid again at the next start.
    EXPECT_EQ(settings().getInt("SavedTime", 0), static_cast<int>(now()));
    EXPECT_EQ(relaunch()->getVit(), 28);  // killed now, nothing is lost

    // The point of a run-out countdown is saved too.
    user()->setVitMax(30);  // as the loading sequence sets it
    // One second before the end, so a single tick pays the point without any time away.
    BoxTop::_time_update = 1;
    tick();
    ASSERT_EQ(user()->getVit(), 29);
    EXPECT_EQ(relaunch()->getVit(), 29);
}

// A step of 0 cannot be divided by, and a negative one would count the wrong way. Both turn
// regeneration off: even a stored time of 0, which otherwise fills the bar, gives nothing, and the
// countdown stays hidden below the cap.
TEST_F(BoxTopTest, NonPositiveStepRegeneratesNothing) {
    allowError("vit_cd");
    for (int step : {0, -5}) {
        SCOPED_TRACE(step);
        Config::_baseConfig["vit_cd"] = step;
        BoxTop::resetCountdown();
        user()->setVit(25);
        settings().setInt("SavedTime", 0);
        BoxTop* bar = openBar();
        tick(3);
        EXPECT_EQ(user()->getVit(), 25);
        EXPECT_FALSE(visible(at(bar->getBack(), "vit_time")));
        EXPECT_EQ(shown(bar, "num_0"), "25");
    }
}

TEST_F(BoxTopTest, CountdownCarriesFromBarToBar) {
    user()->setVit(25);
    settings().setInt("SavedTime", static_cast<int>(now()));
    openBar();
    tick(5);
    EXPECT_EQ(BoxTop::_time_update, 295);
    openBar();  // the next map
    tick();
    // Down by exactly one from 295: the new bar does not restart the count, and the earlier bar no
    // longer takes its own second from it.
    EXPECT_EQ(BoxTop::_time_update, 294);
}

TEST_F(BoxTopTest, FiguresRefreshOnUpdateTopInfo) {
    user()->setVit(12);
    BoxTop* bar = openBar();
    EXPECT_EQ(shown(bar, "num_0"), "12");
    EXPECT_EQ(shown(bar, "vit_max"), "/30");
    EXPECT_EQ(shown(bar, "num_1"), std::to_string(user()->getCoin()));

    user()->setCoin(777);
    user()->addItemNum("dm", 40 - user()->getItemNum("dm"));
    user()->setVit(9);
    // No tick runs in this test, so the new figures can only come from this notification.
    engine::NotificationCenter::instance().post("UpdateTopInfo");
    EXPECT_EQ(shown(bar, "num_0"), "9");
    EXPECT_EQ(shown(bar, "num_1"), "777");
    EXPECT_EQ(shown(bar, "num_2"), "40");
}

}  // namespace
