/*
 * Checks how rewards reach the profile and how its numbers behave at the limits of int. The first
 * test grants a mixed list in one call, then drops the profile from memory and reads it back to
 * show that the grant was stored. The second runs a table of cases, each a step that pushes a
 * value past an end of the range and a reader for the result. Those cases share one profile and
 * run in order, so values left by one are still there for the next.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "GameTestEnv.h"
#include "config/Config.h"
#include "engine/Settings.h"
#include "model/User.h"
#include "store/BoxMakeUp.h"
#include "store/Grants.h"

namespace {

stRewardInfo reward(const std::string& id, int count) {
    stRewardInfo r;
    r.item.idStr = id;
    r.count = count;
    return r;
}

class GrantsTest : public gametest::GameTest {};

TEST_F(GrantsTest, CoinsStaminaAndItemsEachGoWhereTheyBelongAndAreSavedAtOnce) {
    User* user = Config::getUser();
    const int coins = user->getCoin();
    const int vit = user->getVit();
    const int dm = user->getItemNum("dm");
    const int light = user->getItemNum("light");
    gametest::PostLog posts("UpdateTopInfo");

    grants::grantAndSave({reward("coin", 30), reward("vit", 5), reward("dm", 7), reward("light", 2), reward("", 9)});

    EXPECT_EQ(user->getCoin(), coins + 30);
    EXPECT_EQ(user->getVit(), vit + 5);
    EXPECT_EQ(user->getItemNum("dm"), dm + 7);
    EXPECT_EQ(user->getItemNum("light"), light + 2);
    // Coins belong in the purse alone; a grant that also filed them as an item would show up here.
    EXPECT_EQ(user->getItemNum("coin"), 0);
    // The whole list makes one post, not one per reward.
    EXPECT_EQ(posts.count, 1);

    // What was saved is what a fresh read of the store gives back.
    Config::destroyUser();
    // destroyUser() has ended the life of the object behind user, so from here on the profile is
    // fetched again through Config.
    Config::readUserData();
    EXPECT_EQ(Config::getUser()->getCoin(), coins + 30);
    EXPECT_EQ(Config::getUser()->getItemNum("light"), light + 2);
}

// A stored profile and the tables can hold any int: what is added to it stops at the ends
// of the range, and nothing turns negative.
TEST_F(GrantsTest, ExtremeAmountsStopAtTheEndsOfTheRange) {
    User* user = Config::getUser();
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<int()> result;
        int expected;
    };
    // Order matters in places. The full week leaves day 3 at INT_MAX, so the next case really adds
    // past the top; on an empty day INT_MAX would just fit. Both task counters are raised twice
    // for the same reason.
    const std::vector<Case> cases = {
        {"coins granted past the top", [&] { user->setCoin(INT_MAX - 5); grants::grant(reward("coin", 30)); },
         [&] { return user->getCoin(); }, INT_MAX},
        {"a huge coin reward on a full purse", [&] { user->setCoin(INT_MAX); grants::grant(reward("coin", INT_MAX)); },
         [&] { return user->getCoin(); }, INT_MAX},
        {"stamina granted past the top", [&] { user->setVit(INT_MAX); grants::grant(reward("vit", 5)); },
         [&] { return user->getVit(); }, INT_MAX},
        {"items granted past the top",
         [&] { user->addItemNum("light", INT_MAX); grants::grant(reward("light", INT_MAX)); },
         [&] { return user->getItemNum("light"); }, INT_MAX},
        {"the compensation of an edited rank",
         [&] {
             // Rank and coins are set first because the compensation is applied inside create();
             // the box is not shown.
             engine::Settings::instance().setInt("GameCenterRank", INT_MAX);
             user->setCoin(INT_MIN);
             BoxMakeUp::create(0, INT_MAX);
         },
         [&] { return user->getItemNum("dm"); }, INT_MAX},
        {"a negative reward past the bottom",
         [&] { user->addItemNum("dm", INT_MIN); grants::grant(reward("dm", INT_MIN)); },
         [&] { return user->getItemNum("dm"); }, INT_MIN},
        {"the week's total of full days",
         [&] { for (int day = 0; day < 7; ++day) user->setWeekMatchScore(day, INT_MAX); },
         [&] { return user->getWeekAllScore(); }, INT_MAX},
        {"a day's score added past the top", [&] { user->addWeekMatchScore(3, INT_MAX); },
         [&] { return user->getWeekMatchScore(3); }, INT_MAX},
        {"a task counter past the top",
         [] { Config::addTaskCount(8, INT_MAX); Config::addTaskCount(8, INT_MAX); },
         [] { return engine::Settings::instance().getInt(Config::taskKey(8), 0); }, INT_MAX},
        {"a profile counter past the top", [&] { user->addTaskTypeNum(2, INT_MAX); user->addTaskTypeNum(2, 1); },
         [&] { return user->getTaskTypeNum(2); }, INT_MAX},
        {"the stars of a chapter of edited stars",
         [&] { for (int stage : Config::getChapters(1).stages) user->setStageStar(stage, INT_MAX); },
         [] { return Config::getChaptersStar(1); }, INT_MAX},
    };
    // With a single stage the sum would be INT_MAX without passing it, and the case would prove
    // nothing.
    ASSERT_GT(Config::getChapters(1).stages.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(c.result(), c.expected);
    }
}

}  // namespace
