// The seven-day sign-in: the streak (first day, next day, a missed day, after day 7),
// the claim 1.5 s after opening with its grant saved, a dialog closed before that, a day
// missing from the table, no platform time; and where it opens (the bar by itself, the
// settings panel).
#include <map>
#include <string>

#include "StoreTestEnv.h"
#include "engine/Sprite.h"
#include "scene/BoxBottom.h"
#include "scene/FormStage.h"
#include "scene/SoundSetting.h"
#include "store/BoxSign.h"

namespace {

// Sign-in state lives in the user as a streak day and a record for each date. The tests write
// both, show the dialog, and compare the user's belongings before and after the claim.
class BoxSignTest : public storetest::StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        today = Config::getTodayTime();
        // The tests count back from today, and 0 is what the time reads without a platform clock,
        // so nothing here could run on it.
        ASSERT_NE(today, 0);
    }

    // The last claim `daysAgo` days back at streak day `day` (0: never signed).
    void signedBefore(int daysAgo, int day) {
        // The date's record holds the streak day reached on it and must agree with the current
        // streak set below. Day 0 writes no record, as for a user who never signed.
        if (day > 0) user()->setSignState(today - daysAgo, day);
        user()->setSignDay(day);
        Config::saveUserData(true);
    }

    // Coins, stamina and item counts, to compare before and after a grant.
    struct Purse {
        int coins = 0;
        int vit = 0;
        std::map<std::string, int> items;
    };
    static Purse purse() {
        Purse p{user()->getCoin(), user()->getVit(), {}};
        // Takes in the items of every day in the table, so a claim that paid another day's rewards
        // would show as well.
        for (const auto& entry : Config::_dailyConfig)
            for (const stRewardInfo& r : entry.second.rewards) p.items[r.item.idStr] = user()->getItemNum(r.item.idStr);
        return p;
    }
    // What a day's claim pays: coins and stamina where they belong, and every reward
    // (coins and stamina too) among the items.
    static Purse paid(Purse p, int day) {
        // Works on a copy and returns what the user should own. A reward of 100 coins, say, raises
        // both the coin balance and the "coin" item count by 100.
        for (const stRewardInfo& r : Config::getDaily(day).rewards) {
            if (r.item.idStr == "coin") p.coins += r.count;
            if (r.item.idStr == "vit") p.vit += r.count;
            p.items[r.item.idStr] += r.count;
        }
        return p;
    }
    static void expectPurse(const Purse& want) {
        EXPECT_EQ(user()->getCoin(), want.coins);
        EXPECT_EQ(user()->getVit(), want.vit);
        for (const auto& item : want.items) EXPECT_EQ(user()->getItemNum(item.first), item.second) << item.first;
    }

    static engine::Node* slot(BoxSign* box, int day) {
        return at(box->getBack(), "signLalout/singItem" + std::to_string(day));
    }
    // Counts the visible stamps over all seven slots, which should equal the streak day.
    static int stamped(BoxSign* box) {
        int n = 0;
        for (int d = 1; d <= BoxSign::kDays; ++d) n += visible(at(slot(box, d), "sign")) ? 1 : 0;
        return n;
    }
    static std::string frameOf(engine::Node* node) {
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        return sprite == nullptr ? "<no sprite>" : sprite->getFrameName();
    }

    // A day number read once at set-up, so today - 1 is yesterday.
    int today = 0;
};

TEST_F(BoxSignTest, TheStreakGrowsByConsecutiveDaysAndStartsOverAfterAGapOrDaySeven) {
    struct Case {
        const char* what;
        int daysAgo;
        int lastDay;
        int shownBeforeClaim;  // the streak day the slots show on opening
        int claimed;
    };
    const Case cases[] = {
        {"first sign-in", 0, 0, 0, 1},
        {"signed yesterday at day 3", 1, 3, 3, 4},
        {"signed yesterday at day 6", 1, 6, 6, 7},
        {"signed yesterday at day 7", 1, 7, 0, 1},
        {"last signed two days ago at day 5", 2, 5, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show(engine::Node::create());  // the last case's dialog is gone
        // Clears the three dates the cases use, so a claim or record of an earlier case cannot
        // pass for part of this streak.
        user()->setSignState(today, 0);
        user()->setSignState(today - 1, 0);
        user()->setSignState(today - 2, 0);
        signedBefore(c.daysAgo, c.lastDay);
        const Purse before = purse();

        BoxSign* box = show(BoxSign::create());
        // Opening already settles the streak. Signed yesterday at day 3 it stays 3 and the claim
        // makes it 4; after a gap or day 7 it drops to 0 and the claim makes it 1.
        EXPECT_EQ(user()->getSignDay(), c.shownBeforeClaim);
        EXPECT_EQ(stamped(box), c.shownBeforeClaim);
        // 1.4 s is just short of the claim at 1.5 s, and the 0.2 s that follow carry the time just
        // past it.
        seconds(1.4);
        EXPECT_EQ(user()->getSignState(today), 0);
        expectPurse(before);

        seconds(0.2);
        EXPECT_EQ(user()->getSignDay(), c.claimed);
        EXPECT_EQ(user()->getSignState(today), c.claimed);
        EXPECT_TRUE(visible(at(slot(box, c.claimed), "sign")));
        if (c.claimed < BoxSign::kDays) {
            EXPECT_EQ(frameOf(slot(box, c.claimed)), "sign_select.png");
        }
        const Purse want = paid(before, c.claimed);
        expectPurse(want);

        // The reward list follows the stamp; the claim and its rewards are saved together.
        EXPECT_TRUE(shownRewards().empty());
        seconds(3.2);
        EXPECT_EQ(shownRewards().size(), Config::getDaily(c.claimed).rewards.size());
        // Dropping the user in memory makes the next user() load the save, so the checks below
        // read what was stored.
        Config::destroyUser();
        EXPECT_EQ(user()->getSignState(today), c.claimed);
        expectPurse(want);
    }
}

TEST_F(BoxSignTest, ADaySignedAlreadyOrWithoutPlatformTimeClaimsNothing) {
    signedBefore(0, 4);
    const Purse before = purse();
    BoxSign* box = show(BoxSign::create());
    EXPECT_EQ(stamped(box), 4);
    // Well past both the claim time and the later reward list, so either would have shown by now.
    seconds(5.0);
    EXPECT_EQ(user()->getSignDay(), 4);
    expectPurse(before);
    EXPECT_TRUE(shownRewards().empty());

    show(engine::Node::create());
    // With today's record cleared, the missing platform time is the only thing left to stop the
    // claim.
    user()->setSignState(today, 0);
    standIn_.setTime(0);
    show(BoxSign::create());
    seconds(5.0);
    EXPECT_EQ(user()->getSignDay(), 4);
    expectPurse(before);
}

TEST_F(BoxSignTest, ClosedBeforeTheClaimTheDayIsClaimedOnDestructionWithoutAList) {
    // Yesterday was streak day 2, so today's claim must be day 3.
    signedBefore(1, 2);
    const Purse before = purse();
    maptest::PostLog top("UpdateTopInfo");
    BoxSign* box = show(BoxSign::create());
    seconds(0.2);
    tap(at(box->getBack(), "closeBtn"));
    // Only about 0.7 s have passed since opening, so the grant checked below comes from the
    // dialog's end and not from its 1.5 s timer.
    seconds(0.5);
    EXPECT_EQ(find<BoxSign>(), nullptr);
    EXPECT_EQ(user()->getSignState(today), 3);
    EXPECT_EQ(user()->getSignDay(), 3);
    expectPurse(paid(before, 3));
    // One post means the grant ran once, although both the timer and the destruction can lead to
    // it.
    EXPECT_EQ(top.count, 1);
    EXPECT_EQ(find<BoxReward>(), nullptr);
    Config::destroyUser();
    EXPECT_EQ(user()->getSignState(today), 3);

    // Opened again the same day: shown, not paid again.
    show(BoxSign::create());
    seconds(5.0);
    expectPurse(paid(before, 3));
}

TEST_F(BoxSignTest, SlotsShowTheTableDaysAndADayMissingFromItIsClaimedWithoutRewards) {
    BoxSign* box = show(BoxSign::create());
    // Day 7 is left out: its slot is not checked for this layout.
    for (int d = 1; d < BoxSign::kDays; ++d) {
        SCOPED_TRACE(d);
        const stDailyInfo info = Config::getDaily(d);
        engine::Node* num = at(slot(box, d), "num");
        EXPECT_EQ(text(num), "*" + std::to_string(info.rewards.front().count));
        // Checked in both directions: a count of 21 must put the number at x 75, and a count of 20
        // must not.
        EXPECT_EQ(num->getPositionX() == 75.0f, info.rewards.front().count > 20);
        EXPECT_EQ(text(at(slot(box, d), "day")), "*" + std::to_string(d));
        EXPECT_EQ(frameOf(at(slot(box, d), "item")), info.iconStr);
    }

    allowError("is not in the table");
    show(engine::Node::create());
    // The first dialog claims today as it is destroyed, so the record is cleared after it has gone
    // and before the new streak is set.
    user()->setSignState(today, 0);
    signedBefore(1, 3);
    // Day 3 yesterday makes day 4 the next claim, and that is the day taken out of the table.
    Config::_dailyConfig.erase(4);
    const Purse before = purse();
    box = show(BoxSign::create());
    seconds(5.0);
    // The day still counts as signed, so the streak goes on although nothing was paid.
    EXPECT_EQ(user()->getSignState(today), 4);
    expectPurse(before);
    EXPECT_EQ(find<BoxReward>(), nullptr);
}

TEST_F(BoxSignTest, TheBarOpensItHalfASecondAfterEachMapOpeningUntilSigned) {
    struct Case {
        const char* what;
        bool signedToday;
        bool newbie;
        bool platformTime;
        bool otherDialog;
        bool opens;
    };
    const Case cases[] = {
        {"not signed today", false, false, true, false, true},
        {"signed today", true, false, true, false, false},
        {"during the tutorial", false, true, true, false, false},
        {"no platform time", false, false, false, false, false},
        {"the invitation open", false, false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user()->setSignState(today, c.signedToday ? 1 : 0);
        Config::_isNewbie = c.newbie;
        if (c.platformTime) {
            standIn_.useClockTime();
        } else {
            standIn_.setTime(0);
        }
        BoxBottom* bar = show(BoxBottom::create(1));
        // A plain node under the shared tag stands for the invitation, so the bar has to go by the
        // tag and not by the dialog's type.
        if (c.otherDialog) bar->addChild(engine::Node::create(), 0, BoxBottom::kSingleDialogTag);
        // The checks at 0.45 s and 0.55 s enclose the half second after which the bar acts.
        seconds(0.45);
        EXPECT_EQ(find<BoxSign>(), nullptr);
        seconds(0.1);
        auto* sign = dynamic_cast<BoxSign*>(bar->getChildByTag(BoxBottom::kSingleDialogTag));
        // In the case with another dialog, the tag finds the plain node, and the cast turns it
        // into null.
        EXPECT_EQ(sign != nullptr, c.opens);
        EXPECT_EQ(count<BoxSign>(bar), c.opens ? 1 : 0);
    }
}

TEST_F(BoxSignTest, EachMapOpeningOpensItUntilTodayIsSigned) {
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        show(FormStage::create(1));
        user()->setSignState(today, 0);  // the last opening's dialog claimed as it went
        seconds(0.6);
        EXPECT_EQ(count<BoxSign>(runner().getRunningScene()), 1);
    }
    // This time the dialog stays open past its claim at 1.5 s, so today is signed and the next map
    // opening shows none.
    seconds(2.0);
    show(FormStage::create(1));
    seconds(0.6);
    EXPECT_EQ(find<BoxSign>(), nullptr);
}

TEST_F(BoxSignTest, TheSettingsPanelOpensOneAtATime) {
    // Today is signed already, which keeps the bar from opening the dialog but not the settings
    // panel.
    signedBefore(0, 1);
    SoundSetting* panel = show(SoundSetting::create(SoundSetting::kSettings));
    seconds(1.0);
    tap(at(panel->getBack(), "sign"));
    // The second request calls the handler directly and must not add another dialog beside the
    // first.
    panel->sign(nullptr);
    EXPECT_EQ(count<BoxSign>(panel), 1);
    EXPECT_NE(dynamic_cast<BoxSign*>(panel->getChildByTag(SoundSetting::kSignInTag)), nullptr);
}

}  // namespace
