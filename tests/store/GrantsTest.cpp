#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameTestEnv.h"
#include "config/Config.h"
#include "model/User.h"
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
    EXPECT_EQ(user->getItemNum("coin"), 0);
    EXPECT_EQ(posts.count, 1);

    // What was saved is what a fresh read of the store gives back.
    Config::destroyUser();
    Config::readUserData();
    EXPECT_EQ(Config::getUser()->getCoin(), coins + 30);
    EXPECT_EQ(Config::getUser()->getItemNum("light"), light + 2);
}

}  // namespace
