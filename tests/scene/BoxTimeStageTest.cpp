// The timed-match entry: its countdown and days left, the daily and weekly reward tiers
// with their gating and grants, the item slots, and the start with and without a ticket,
// with coins short, and into the match through the mask.
#include <cstdint>
#include <string>

#include "ContentOverride.h"
#include "MapTestEnv.h"
#include "engine/Clock.h"
#include "engine/Sprite.h"
#include "engine/Widget.h"
#include "game/NewGameLayer.h"
#include "scene/BoxChange.h"
#include "scene/BoxGetTicket.h"
#include "scene/BoxStage.h"
#include "scene/BoxTimeStage.h"
#include "scene/FormStage.h"
#include "store/BoxReward.h"
#include "store/BoxShop.h"

namespace {

using maptest::MapTest;
using maptest::PostLog;

// Monday 2016-01-04, 00:00 UTC.
constexpr int64_t kMonday = 16804LL * 86400;
// Week scores are indexed from Sunday as 0, so the day of kMonday is slot 1. It must agree with
// the date the clock shows, because setToday writes to this slot.
constexpr int kMondayWeekday = 1;

// Opens the dialog on a chapter map at a fixed Monday, 10:00 unless a test moves the clock.
// Dialogs opened earlier stay on the map until a test removes them, so a test that opens several
// must work with the pointer it got last.
class BoxTimeStageTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        // With an offset of 0 the local day changes exactly at multiples of 86400. The division in
        // atTime and the expected countdowns both rest on that.
        engine::Clock::setUtcOffset(0);
        // Visited today already: opening the dialog changes no day.
        atTime(kMonday + 10 * 3600);
        quietMap();
    }
    void TearDown() override {
        // The offset was set through a static call and outlives the fixture, so it is put back
        // here, or later tests in the same process would still run at offset 0.
        engine::Clock::useSystemUtcOffset();
        MapTest::TearDown();
    }

    // Moves the clock and the stored day of the last visit together. The day is the whole number
    // of days since the epoch: kMonday + 36000 gives 16804. Setting the clock alone would leave
    // the two on different days.
    void atTime(int64_t seconds) {
        standIn_.setTime(seconds);
        settings().setInt("LastDayOfEnterWeek", static_cast<int>(seconds / 86400));
    }

    // The dialog on the bottom bar of a chapter map, as the bar's button opens it.
    BoxTimeStage* open() {
        // The map is built once per test and then reused. A test whose map scene gets replaced
        // must assign the new map to this field before it calls open again.
        if (map == nullptr) map = show(FormStage::create(1));
        BoxTimeStage* box = BoxTimeStage::create();
        // EXPECT is used because the fatal ASSERT macros of GoogleTest only work in functions that
        // return void. On failure the caller receives null.
        EXPECT_NE(box, nullptr);
        if (box != nullptr) map->addChild(box);
        return box;
    }
    static engine::Node* node(BoxTimeStage* box, const std::string& path) { return at(box->getBack(), path); }
    // A button counts as active only when it is both enabled and touchable. A node that is not a
    // widget gives false, so an expectation of "not active" does not prove that the button exists.
    static bool active(engine::Node* n) {
        engine::Widget* w = widget(n);
        return w != nullptr && w->isEnabled() && w->isTouchEnabled();
    }
    // Returns -1 for a node that is not a loading bar, a value that none of the expected
    // percentages can match.
    static float percent(engine::Node* n) {
        auto* bar = dynamic_cast<engine::LoadingBar*>(n);
        return bar == nullptr ? -1.0f : bar->getPercent();
    }
    static std::string frameOf(engine::Node* n) {
        auto* sprite = dynamic_cast<engine::Sprite*>(n);
        return sprite == nullptr ? "<no sprite>" : sprite->getFrameName();
    }
    // Levels passed to dailyTier start at 1, while getShownTier counts from 0, so level 2 is the
    // tier the dialog reports as 1.
    static int tierScore(int level) { return BoxTimeStage::dailyTier(level)->score; }
    static int weeklyScore() { return BoxTimeStage::weeklyTier()->score; }
    static void setToday(int score) { user()->setWeekMatchScore(kMondayWeekday, score); }
    // The profile can only add, so the difference to the current count is added. Owning 2 and
    // asking for 0 adds -2.
    static void setItems(const std::string& id, int n) { user()->addItemNum(id, n - user()->getItemNum(id)); }
    // Compares the open reward list with the expected rewards, entry by entry and in the same
    // order, then closes it with its OK button. A fatal failure in here ends only this helper, and
    // the calling test goes on.
    static void closeRewardList(const std::vector<stRewardInfo>& shown) {
        BoxReward* list = find<BoxReward>();
        ASSERT_NE(list, nullptr);
        // The sizes must agree before the loop, which indexes both lists with the same i.
        ASSERT_EQ(list->getRewards().size(), shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(list->getRewards()[i].item.idStr, shown[i].item.idStr);
            EXPECT_EQ(list->getRewards()[i].count, shown[i].count);
        }
        tap(at(list->getBack(), "btn_ok"));
        EXPECT_EQ(find<BoxReward>(), nullptr);
    }

    FormStage* map = nullptr;
};

// Each count is the time from the clock to midnight. 10:20:30 is 37230 seconds into the day, which
// leaves 49170, or 13:39:30. A full minute is the delicate case: 13:40:00 must step to 13:39:59
// and never show 60 seconds.
TEST_F(BoxTimeStageTest, CountdownRunsToMidnightWithoutSixtySeconds) {
    struct Case {
        int h, m, s;
        const char* shown;
        const char* next;
    };
    const Case cases[] = {
        {10, 20, 30, "13:39:30", "13:39:29"},
        {10, 20, 0, "13:40:00", "13:39:59"},
        {23, 59, 59, "00:00:01", "00:00:00"},
        {0, 0, 1, "23:59:59", "23:59:58"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        atTime(kMonday + c.h * 3600 + c.m * 60 + c.s);
        BoxTimeStage* box = open();
        EXPECT_EQ(text(node(box, "week_time")), c.shown);
        EXPECT_EQ(text(node(box, "daily_time")), c.shown);
        EXPECT_TRUE(box->isScheduled(BoxTimeStage::kCountdownKey));
        // Calling the tick by hand moves both labels by one second without running any frames, so
        // the result does not depend on frame timing.
        box->schedult_time_show(1.0f);
        EXPECT_EQ(text(node(box, "week_time")), c.next);
        EXPECT_EQ(text(node(box, "daily_time")), c.next);
    }
    // Past midnight the next day's count starts.
    atTime(kMonday + 23 * 3600 + 59 * 60 + 59);
    BoxTimeStage* box = open();
    // The first call takes 00:00:01 to 00:00:00, and the second wraps to 23:59:59 instead of going
    // below zero.
    box->schedult_time_show(1.0f);
    box->schedult_time_show(1.0f);
    EXPECT_EQ(text(node(box, "week_time")), "23:59:59");
    // The real tick, once a second.
    seconds(1.05);
    EXPECT_EQ(text(node(box, "week_time")), "23:59:58");
}

// The label is 6 minus the weekday with Sunday as 0: Sunday gives 6, Monday 5 and Saturday 0. The
// week therefore ends with Saturday.
TEST_F(BoxTimeStageTest, DaysLeftInTheWeek) {
    const struct {
        int64_t day;
        const char* shown;
    } cases[] = {{16803, "6D"}, {16804, "5D"}, {16809, "0D"}};  // Sunday, Monday, Saturday
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        atTime(c.day * 86400 + 3600);
        EXPECT_EQ(text(node(open(), "week_time_day")), c.shown);
    }
}

// The button needs two things: a next tier after those collected, and a score that reaches it. The
// label shows the threshold of that next tier and stays at tier 3 once all are collected, so 2
// collected shows tier 3 even when the score only reaches tier 1.
TEST_F(BoxTimeStageTest, TheDailyButtonOpensOnlyForAReachedTierNotYetCollected) {
    // The cases use scores such as "tier 2 minus one" as still reaching tier 1, which holds only
    // while the thresholds rise strictly.
    ASSERT_LT(tierScore(1), tierScore(2));
    ASSERT_LT(tierScore(2), tierScore(3));
    struct Case {
        const char* what;
        int score;
        int collected;
        bool open;
        int shownTier;  // whose threshold "score_daily" shows
    };
    const Case cases[] = {
        {"no score", 0, 0, false, 1},
        {"below tier 1", tierScore(1) - 1, 0, false, 1},
        {"at tier 1", tierScore(1), 0, true, 1},
        {"tier 1 collected, tier 2 not reached", tierScore(2) - 1, 1, false, 2},
        {"more collected than reached", tierScore(1), 2, false, 3},
        {"all three collected", tierScore(3) * 2, 3, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setToday(c.score);
        settings().setInt("DailyMatchLv", c.collected);
        BoxTimeStage* box = open();
        EXPECT_EQ(active(node(box, "daily_receive")), c.open);
        EXPECT_EQ(text(node(box, "score_daily")),
                  std::to_string(c.score) + "/" + std::to_string(tierScore(c.shownTier)));
        EXPECT_EQ(BoxTimeStage::canCollectDaily(), c.open);

        // A collect the button would not allow grants and stores nothing.
        const int coins = user()->getCoin();
        // The second argument picks the reward, 0 for daily and 1 for weekly. The call goes past
        // the button, so it tests the check inside getReward. In the open case it really collects,
        // which is harmless here because the next case sets score and level again.
        box->getReward(nullptr, 0);
        if (!c.open) {
            EXPECT_EQ(settings().getInt("DailyMatchLv", 0), c.collected);
            EXPECT_EQ(user()->getCoin(), coins);
        }
    }
}

TEST_F(BoxTimeStageTest, CollectingTheDailyTiersOneByOne) {
    setToday(tierScore(2));  // tiers 1 and 2 reached
    const int coins = user()->getCoin();
    const int owned = user()->getItemNum("f");
    PostLog top("UpdateTopInfo");
    BoxTimeStage* box = open();
    ASSERT_TRUE(active(node(box, "daily_receive")));
    // A new dialog starts on the first tier that is not yet collected, so its reward picture is
    // that of tier 1.
    EXPECT_EQ(frameOf(node(box, "daily_reward")), BoxTimeStage::dailyTier(1)->rewards[0].item.iconStr);

    tap(node(box, "daily_receive"));
    EXPECT_EQ(settings().getInt("DailyMatchLv", 0), 1);
    EXPECT_EQ(user()->getCoin(), coins + 200);  // tier 1 of the sample table: 200 coins
    EXPECT_FALSE(active(node(box, "daily_receive")));
    EXPECT_TRUE(visible(node(box, "daily_check")));
    // After the collect the view stays on tier 1 with its mark, but the label already shows the
    // threshold of the next tier. The score was set to exactly that threshold, so both halves are
    // the same number.
    EXPECT_EQ(text(node(box, "score_daily")), std::to_string(tierScore(2)) + "/" + std::to_string(tierScore(2)));
    EXPECT_GE(top.count, 1);
    // Granted and saved in one step.
    EXPECT_EQ(relaunch()->getCoin(), coins + 200);
    // The reward list over the map shows what was granted; its OK closes it.
    closeRewardList(BoxTimeStage::dailyTier(1)->rewards);

    // The arrow shows tier 2, reached and not collected: the button opens again.
    tap(node(box, "switch_right"));
    EXPECT_EQ(box->getShownTier(), 1);
    EXPECT_FALSE(visible(node(box, "daily_check")));
    ASSERT_TRUE(active(node(box, "daily_receive")));
    tap(node(box, "daily_receive"));
    EXPECT_EQ(settings().getInt("DailyMatchLv", 0), 2);
    EXPECT_EQ(user()->getItemNum("f"), owned + 1);
    closeRewardList(BoxTimeStage::dailyTier(2)->rewards);

    // Tier 3 is not reached: the arrow leaves the button shut, and a stray collect is refused.
    tap(node(box, "switch_right"));
    EXPECT_EQ(box->getShownTier(), 2);
    EXPECT_FALSE(visible(node(box, "switch_right")));
    EXPECT_FALSE(active(node(box, "daily_receive")));
    box->getReward(nullptr, 0);
    EXPECT_EQ(settings().getInt("DailyMatchLv", 0), 2);

    // Back to tier 1: collected, so its mark shows and the button stays shut.
    tap(node(box, "switch_left"));
    tap(node(box, "switch_left"));
    tap(node(box, "switch_left"));
    EXPECT_EQ(box->getShownTier(), 0);
    EXPECT_FALSE(visible(node(box, "switch_left")));
    EXPECT_TRUE(visible(node(box, "daily_check")));
    EXPECT_FALSE(active(node(box, "daily_receive")));
}

// The weekly reward looks at the sum over the days. Sunday holds the threshold minus 100 and
// Monday 99, which is one point short; raising Monday to 100 reaches the threshold exactly, and
// that already counts.
TEST_F(BoxTimeStageTest, TheWeeklyRewardOnceAWeek) {
    user()->setWeekMatchScore(0, weeklyScore() - 100);
    setToday(99);
    BoxTimeStage* box = open();
    EXPECT_FALSE(active(node(box, "week_receive")));
    EXPECT_EQ(text(node(box, "score_week")), std::to_string(weeklyScore() - 1) + "/" + std::to_string(weeklyScore()));
    box->getReward(nullptr, 1);
    EXPECT_FALSE(settings().getBool("IsGetWeekReward", false));

    setToday(100);  // the week's total equals the threshold
    box = open();
    ASSERT_TRUE(active(node(box, "week_receive")));
    EXPECT_FLOAT_EQ(percent(node(box, "probar_week")), 100.0f);
    const int dm = user()->getItemNum("dm");
    tap(node(box, "week_receive"));
    // Three collects are tried on the same dialog, two through the button and one past it. The
    // stored flag must let only the first one through, so the profile gains 50 once and a single
    // reward list opens.
    tap(node(box, "week_receive"));
    box->getReward(nullptr, 1);  // a stale second collect
    EXPECT_TRUE(settings().getBool("IsGetWeekReward", false));
    EXPECT_EQ(user()->getItemNum("dm"), dm + 50);  // the sample weekly tier: 50 diamonds and two items
    EXPECT_TRUE(visible(node(box, "week_check")));
    EXPECT_EQ(relaunch()->getItemNum("dm"), dm + 50);
    EXPECT_EQ(count<BoxReward>(runner().getRunningScene()), 1);  // one list for one collect
    closeRewardList(BoxTimeStage::weeklyTier()->rewards);

    // A dialog opened afterwards, on the reloaded profile, has to find the reward collected from
    // the stored flag alone.
    box = open();
    EXPECT_FALSE(active(node(box, "week_receive")));
    EXPECT_TRUE(visible(node(box, "week_check")));
}

// Cuts the tables down to the least they can hold: thresholds of 0 and a start set with one item.
// The changes come before open, since the dialog fills its bars and slots from these tables.
TEST_F(BoxTimeStageTest, ThinDataShowsWhatItHasWithoutACrash) {
    allowError("start-item set 2 has 1 items");
    Config::_weekConfig[BoxTimeStage::kDailyTable][1].score = 0;
    Config::_weekConfig[BoxTimeStage::kWeeklyTable][1].score = 0;
    Config::_startItemConfig[2].items.resize(1);
    BoxTimeStage* box = open();
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(percent(node(box, "probar_daily")), 100.0f);
    EXPECT_FLOAT_EQ(percent(node(box, "probar_week")), 100.0f);
    auto* slot1 = dynamic_cast<engine::Button*>(node(box, "btn_1"));
    ASSERT_NE(slot1, nullptr);
    EXPECT_FALSE(visible(node(box, "btn_1/cost")));
    // With one item left only slot 0 can be ticked. A click on slot 1 must not index past the end
    // of the set, and it leaves the ticked items empty.
    box->onItemClick(nullptr, 1);  // a slot with no item
    EXPECT_TRUE(Config::_checkItem.empty());
    box->onItemClick(nullptr, 0);
    EXPECT_EQ(Config::_checkItem.size(), 1u);

    // A target of 0 counts as reached, which also avoids a division by zero. Results are held
    // between 0 and 100. The last call guards the multiplication: 2000000000 times 100 does not
    // fit in 32 bits and could turn negative before the clamp.
    EXPECT_EQ(BoxTimeStage::percentOf(5, 0), 100);
    EXPECT_EQ(BoxTimeStage::percentOf(-5, 10), 0);
    EXPECT_EQ(BoxTimeStage::percentOf(2000000000, 3), 100);
}

// The cost on a slot is what a start would take in coins, not the item's price in general. With no
// "f" owned its slot shows the price of goods "201", while "uptime" shows 0.
TEST_F(BoxTimeStageTest, SlotsShowWhatAStartCharges) {
    setItems("f", 0);
    setItems("uptime", 2);
    BoxTimeStage* box = open();
    const auto& items = Config::_startItemConfig[2].items;
    ASSERT_EQ(items.size(), 3u);
    for (int slot = 0; slot < 3; ++slot) {
        const std::string id = items[static_cast<std::size_t>(slot)].item.idStr;
        SCOPED_TRACE(id);
        engine::Node* button = node(box, "btn_" + std::to_string(slot));
        auto* b = dynamic_cast<engine::Button*>(button);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getNormalPicture().name, "gres/img/santu/" + Config::getItem(id).iconStr);
        EXPECT_TRUE(visible(at(button, "cost")));
        // Only an "f" not owned costs coins here.
        EXPECT_EQ(text(at(button, "cost")), std::to_string(id == "f" ? Config::getGoods("201").payPrice : 0));
    }
    // The third slot is shown but takes no tap.
    box->onItemClick(nullptr, 2);
    EXPECT_TRUE(Config::_checkItem.empty());
}

// A start needs a ticket and enough coins for the ticked items that have to be bought. If either
// is short nothing at all is taken. An "f" that is owned is used up in place of paying; an "f"
// that is bought is spent at once, so its count ends at 0 both ways.
TEST_F(BoxTimeStageTest, StartTakesATicketAndTheCoinsOfTheItems) {
    const int fPrice = Config::getGoods("201").payPrice;
    // The case with too few coins starts from one below the price, so a price of 0 would make it a
    // negative balance.
    ASSERT_GT(fPrice, 0);
    struct Case {
        const char* what;
        int tickets;
        int coins;
        int ownedF;
        bool tickF;
        bool tickUptime;
        bool accepted;
        int coinsAfter;
        int fAfter;
    };
    const Case cases[] = {
        {"one ticket, nothing ticked, no coins", 1, 0, 0, false, false, true, 0, 0},
        {"no ticket", 0, 1000, 0, false, false, false, 1000, 0},
        {"an f not owned, coins short", 1, fPrice - 1, 0, true, false, false, fPrice - 1, 0},
        {"an f not owned, coins enough", 2, fPrice, 0, true, false, true, 0, 0},
        {"an owned f is used, not paid", 1, 0, 1, true, false, true, 0, 0},
        {"uptime costs nothing and is kept", 1, 0, 0, false, true, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ticket count when the dialog opens decides what the start button does. It is 1 here
        // and gets the case's own number only after open, so the case without a ticket reaches the
        // refusal inside the start rather than the ticket dialog.
        settings().setInt("WeekMatchTicket", 1);  // "start" starts the match
        user()->setCoin(c.coins);
        setItems("f", c.ownedF);
        setItems("uptime", 3);
        // The profile is reloaded at the end of each case. Without this save a refused start would
        // be compared with the balance of the case before it.
        Config::saveUserData(true);
        BoxTimeStage* box = open();
        settings().setInt("WeekMatchTicket", c.tickets);
        ASSERT_FALSE(box->startOpensTicketDialog());
        // "uptime" is slot 0 and "f" slot 1 in the sample set.
        if (c.tickUptime) box->onItemClick(nullptr, 0);
        if (c.tickF) box->onItemClick(nullptr, 1);
        // Calls and notifications are counted from here, so that what opening the dialog and
        // ticking items cause is left out.
        standIn_.clearCalls();
        PostLog top("UpdateTopInfo");

        tap(node(box, "start"));
        box->onStartClick(nullptr);  // a second tap never charges again
        EXPECT_EQ(box->isStarted(), c.accepted);
        // Both attempts count when refused, hence 2. After an accepted start the second attempt is
        // ignored and is not recorded as a refusal.
        EXPECT_EQ(box->refusedStarts(), c.accepted ? 0 : 2);
        EXPECT_EQ(settings().getInt("WeekMatchTicket", 0), c.accepted ? c.tickets - 1 : c.tickets);
        EXPECT_EQ(user()->getCoin(), c.coinsAfter);
        EXPECT_EQ(user()->getItemNum("f"), c.fAfter);
        EXPECT_EQ(user()->getItemNum("uptime"), 3);
        EXPECT_EQ(top.count, c.accepted ? 1 : 0);
        EXPECT_EQ(standIn_.callsTo("showSDKAd").size(), c.accepted ? 1u : 0u);
        // A refusal opens the shop's diamond tab over the dialog, each time.
        EXPECT_EQ(count<BoxShop>(box), c.accepted ? 0 : 2);
        if (BoxShop* shop = find<BoxShop>(box)) {
            EXPECT_EQ(shop->getTab(), BoxShop::kTabDiamond);
            EXPECT_EQ(shop->getLocalZOrder(), 3);
        }
        User* saved = relaunch();
        EXPECT_EQ(saved->getCoin(), c.coinsAfter);
        EXPECT_EQ(saved->getItemNum("f"), c.fAfter);
        // The dialog goes before the next case opens its own, so a started one cannot go on to
        // open a level in place of the map.
        map->removeChild(box);
    }
}

// With no ticket at opening the button leads to the ticket dialog, which is neither a start nor a
// refused start. The picture tells the modes apart: week_match_1 without a ticket, week_match_0
// with one.
TEST_F(BoxTimeStageTest, WithoutATicketStartOpensTheTicketDialog) {
    settings().setInt("WeekMatchTicket", 0);
    BoxTimeStage* box = open();
    ASSERT_TRUE(box->startOpensTicketDialog());
    auto* start = dynamic_cast<engine::Button*>(node(box, "start"));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->getNormalPicture().name, "gres/img/santu/week_match_1.png");
    tap(start);
    EXPECT_FALSE(box->isStarted());
    EXPECT_EQ(box->refusedStarts(), 0);
    EXPECT_EQ(count<BoxGetTicket>(map), 1);

    // A ticket arrives: the same button now starts the match.
    settings().setInt("WeekMatchTicket", 1);
    // Storing the ticket is not enough for an open dialog; this notification makes it read the
    // count again and change the button.
    engine::NotificationCenter::instance().post("UpdateStartBtn");
    EXPECT_EQ(start->getNormalPicture().name, "gres/img/santu/week_match_0.png");
    tap(at(find<BoxGetTicket>()->getBack(), "exit"));
    EXPECT_EQ(count<BoxGetTicket>(map), 0);
    tap(start);
    EXPECT_TRUE(box->isStarted());
    // The count staying at 0 shows that the second tap took the start path and did not open the
    // ticket dialog again.
    EXPECT_EQ(count<BoxGetTicket>(map), 0);
}

TEST_F(BoxTimeStageTest, AnAcceptedStartOpensTheMatchThroughTheMask) {
    settings().setInt("WeekMatchTicket", 1);
    user()->setCurChapters(1);
    BoxTimeStage* box = open();
    seconds(1.0);
    tap(node(box, "start"));
    ASSERT_TRUE(box->isStarted());
    // The closing frames, then the mask over everything on the dialog.
    ASSERT_TRUE(framesUntil([] { return find<BoxChange>() != nullptr; }, 200));
    BoxChange* mask = find<BoxChange>();
    EXPECT_EQ(mask->getParent(), box);
    // The last child is drawn on top, so the mask has to be at the back of the list to cover the
    // rest of the dialog.
    EXPECT_EQ(box->getChildren().back(), mask);
    ASSERT_TRUE(framesUntil([] { return find<NewGameLayer>() != nullptr; }, 100));
    NewGameLayer* level = find<NewGameLayer>();
    // The match is a timed game played on the board of a fixed host level. Which timed setup
    // applies is kept apart from that, in the profile's time id, here the first entry of the
    // table.
    EXPECT_EQ(level->gameType, kGameTime);
    EXPECT_EQ(level->levelInfo.id, BoxTimeStage::kHostLevel);
    EXPECT_EQ(user()->getTimeID(), Config::_timeConfig.begin()->first);
    // The opening mask covers the level.
    EXPECT_NE(dynamic_cast<BoxChange*>(runner().getRunningScene()->getChildren().back()), nullptr);
}

// A match that cannot start costs nothing: refused before the ticket and coins are taken,
// and given back with a return to the map when it fails to open after the charge.
TEST_F(BoxTimeStageTest, AMatchThatCannotStartCostsNothing) {
    allowError("cannot start");
    allowError("did not open");
    allowError("could not start");
    allowError("item_frog");
    settings().setInt("WeekMatchTicket", 1);
    user()->setCurChapters(1);
    user()->setCoin(1000);
    setItems("f", 0);
    Config::saveUserData(true);
    const int fPrice = Config::getGoods("201").payPrice;
    {
        ContentOverride content;
        // The node is missing from the level's form, which can be found out before anything is
        // charged. The start ends without being counted as a refusal, because tickets and coins
        // were sufficient.
        content.withoutNode("res/form_main.json", "ef_back");
        BoxTimeStage* box = open();
        box->onItemClick(nullptr, 1);  // an "f" to pay for
        standIn_.clearCalls();
        box->onStartClick(nullptr);
        seconds(3.0);
        EXPECT_FALSE(box->isStarted());
        EXPECT_EQ(box->refusedStarts(), 0);
        EXPECT_EQ(box->getParent(), map);
        EXPECT_EQ(settings().getInt("WeekMatchTicket", 0), 1);
        EXPECT_EQ(relaunch()->getCoin(), 1000);
        EXPECT_TRUE(standIn_.callsTo("showSDKAd").empty());
        map->removeChild(box);
    }
    {
        ContentOverride content;
        // This damage shows only while the level is being built, after the charge, so it exercises
        // the way back: ticket and coins are first taken and then returned.
        content.write("res/item_frog.json", "{ broken");
        user()->setCurChapters(1);  // the relaunch above forgot the map's chapter
        BoxTimeStage* box = open();
        box->onItemClick(nullptr, 1);
        // Kept to show that the return builds a new map scene and does not merely stay on the old
        // one.
        engine::Scene* mapScene = runner().getRunningScene();
        box->onStartClick(nullptr);
        ASSERT_TRUE(box->isStarted());
        EXPECT_EQ(settings().getInt("WeekMatchTicket", 0), 0);
        // The charge is visible for the moment between the start and the failed opening. Without
        // this check the later balance of 1000 could also mean that nothing was ever taken.
        EXPECT_EQ(user()->getCoin(), 1000 - fPrice);
        seconds(2.5);
        EXPECT_NE(runner().getRunningScene(), mapScene);
        EXPECT_EQ(find<NewGameLayer>(), nullptr);
        // The old map went away with its scene, so the field must point to the new one before open
        // is used again.
        map = find<FormStage>();
        EXPECT_NE(map, nullptr);
        EXPECT_EQ(map->getChapter(), 1);
        EXPECT_TRUE(log.contains("the timed match did not open"));
        EXPECT_EQ(settings().getInt("WeekMatchTicket", 0), 1);
        EXPECT_EQ(relaunch()->getCoin(), 1000);
    }
    // The ticket given back starts a match from the new map.
    ASSERT_NE(map, nullptr);
    BoxTimeStage* again = open();
    ASSERT_FALSE(again->startOpensTicketDialog());
    again->onStartClick(nullptr);
    ASSERT_TRUE(framesUntil([] { return find<NewGameLayer>() != nullptr; }, 200));
    EXPECT_EQ(settings().getInt("WeekMatchTicket", 0), 0);
}

TEST_F(BoxTimeStageTest, ExitSavesAndCloses) {
    BoxTimeStage* box = open();
    seconds(1.0);
    // Changes the coins in memory only. They can be found after the relaunch only if closing the
    // dialog saved the profile.
    user()->setCoin(4321);
    tap(node(box, "exit"));
    box->onStartClick(nullptr);  // too late: the dialog is closing
    EXPECT_FALSE(box->isStarted());
    EXPECT_FALSE(visible(node(box, "daily_receive")));
    ASSERT_TRUE(framesUntil([this] { return count<BoxTimeStage>(map) == 0; }, 200));
    EXPECT_EQ(relaunch()->getCoin(), 4321);
}

TEST_F(BoxTimeStageTest, TheVideoButtonFollowsTheAdvertState) {
    BoxTimeStage* box = open();
    engine::Node* video = node(box, "video");
    // The sequence returns to ready before the last code, so that each of the two hiding codes is
    // seen to hide a button that was visible.
    for (int code : {kAdReady, kAdWatched, kAdReady, kAdNotReady}) {
        Config::onSDKAdCB(code);
        EXPECT_EQ(visible(video), code == kAdReady) << code;
    }
    Config::onSDKAdCB(kAdReady);
    standIn_.clearCalls();
    tap(video);
    ASSERT_EQ(standIn_.callsTo("showSDKAd").size(), 1u);
    EXPECT_EQ(std::get<int>(standIn_.callsTo("showSDKAd")[0].args[0]), static_cast<int>(kActVideo));
}

TEST_F(BoxTimeStageTest, WithoutAClockTheViewStaysAsLaidOut) {
    // A time of 0 stands for no clock. It is set directly, since atTime would also change the
    // stored day. The countdown and the reward buttons stay off, while start does not depend on
    // the time.
    standIn_.setTime(0);
    settings().setInt("WeekMatchTicket", 1);
    BoxTimeStage* box = open();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isScheduled(BoxTimeStage::kCountdownKey));
    EXPECT_FALSE(active(node(box, "switch_right")));
    EXPECT_FALSE(active(node(box, "daily_receive")));
    EXPECT_EQ(text(node(box, "week_time")), "00:00:00");
    // The buttons bound at creation still work.
    tap(node(box, "start"));
    EXPECT_TRUE(box->isStarted());
}

}  // namespace
