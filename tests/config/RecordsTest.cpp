// Records are plain values: default records are empty, copies are independent
// of the tables and of each other.
#include <gtest/gtest.h>

#include <type_traits>
#include <utility>

#include "ConfigTestSupport.h"

using configtest::ConfigTest;

namespace {

// Joins the type traits into one constant that static_assert can read. A record that gains a
// virtual function, or loses one of its copy or move operations, turns the result false.
template <class T>
constexpr bool plainValue() {
    return std::is_default_constructible<T>::value && std::is_copy_constructible<T>::value &&
           std::is_move_constructible<T>::value && std::is_copy_assignable<T>::value &&
           std::is_move_assignable<T>::value && !std::is_polymorphic<T>::value;
}

// Checked while compiling, so a record that breaks the rule stops the build before a test runs.
// The message is shared by the whole list, and a new record type is covered only once it is added
// here.
static_assert(plainValue<stItemInfo>() && plainValue<stRewardInfo>() && plainValue<stBubbleInfo>() &&
                  plainValue<stCollectInfo>() && plainValue<stBossInfo>() && plainValue<stLevelInfo>() &&
                  plainValue<stTaskInfo>() && plainValue<stAchieveInfo>() && plainValue<stWeekInfo>() &&
                  plainValue<stRoleInfo>() && plainValue<stFbInvite>() && plainValue<stDailyInfo>() &&
                  plainValue<stStartItemInfo>() && plainValue<stGoodsInfo>() && plainValue<stNewbieInfo>() &&
                  plainValue<stTimeInfo>() && plainValue<stChaptersRewardInfo>() && plainValue<stChaptersInfo>() &&
                  plainValue<oFaceBookFriendInfo>(),
              "records are plain value types");

}  // namespace

// The const locals have no initialiser. C++ accepts that only if the type's constructor or member
// initialisers set the members, so a record with a bare number and no constructor would not
// compile here.
TEST(Records, DefaultRecordsAreZerosAndEmpties) {
    const stLevelInfo level;
    EXPECT_EQ(level.id, 0);
    EXPECT_EQ(level.downSpeedRatio, 0.0f);
    EXPECT_EQ(level.winType, 0);
    EXPECT_EQ(level.time, 0.0f);
    EXPECT_TRUE(level.balls.empty());
    EXPECT_TRUE(level.waitBalls.empty());
    EXPECT_TRUE(level.collection.empty());
    EXPECT_EQ(level.boss.hp, 0);
    EXPECT_TRUE(level.boss.pic.empty());

    const stRoleInfo role;
    EXPECT_EQ(role.passiveScore, 0.0);
    EXPECT_EQ(role.activeValue, 0);
    const stTimeInfo time;
    EXPECT_TRUE(time.reward.item.idStr.empty());
    EXPECT_EQ(time.reward.count, 0);
    const stNewbieInfo step;
    EXPECT_EQ(step.pos.x, 0.0f);
    EXPECT_EQ(step.size.y, 0.0f);
    const stGoodsInfo goods;
    EXPECT_EQ(goods.payIndex, 0);
    EXPECT_TRUE(goods.goods.empty());
    const oFaceBookFriendInfo friendInfo;
    EXPECT_TRUE(friendInfo.id.empty() && friendInfo.name.empty() && friendInfo.url.empty());
}

TEST(Records, CopiesAndMovesAreMemberWise) {
    stChaptersInfo chapter;
    chapter.id = 3;
    chapter.bgStr = "bg";
    chapter.stages = {1, 2};
    stChaptersRewardInfo tier;
    tier.needStar = 6;
    // The inner braces fill stItemInfo in declaration order, and the later check for "Coin" relies
    // on nameStr being second. Swapping two text fields in the struct would still compile.
    tier.rewards.push_back(stRewardInfo{stItemInfo{"coin", "Coin", "", "", "icon", 0, 1}, 200});
    // One inner list with one tier, which is why the checks below read rewards[0][0].
    chapter.rewards = {{tier}};

    stChaptersInfo copy = chapter;
    // The change is made several containers deep, so a copy that shared its nested lists would
    // show up in the original.
    copy.rewards[0][0].rewards[0].item.nameStr = "changed";
    copy.stages.push_back(9);
    EXPECT_EQ(chapter.rewards[0][0].rewards[0].item.nameStr, "Coin");
    EXPECT_EQ(chapter.stages.size(), 2u);

    // From here on copy is not read again, as a moved-from record has unspecified contents. Its
    // edits, such as the added 9, must arrive in moved.
    stChaptersInfo moved = std::move(copy);
    EXPECT_EQ(moved.stages, (std::vector<int>{1, 2, 9}));
    EXPECT_EQ(moved.bgStr, "bg");
    stChaptersInfo assigned;
    assigned = chapter;
    EXPECT_EQ(assigned.rewards[0][0].needStar, 6);
    // The target already holds "Coin" from the copy assignment, so reading "changed" proves that
    // the move replaced the old contents.
    assigned = std::move(moved);
    EXPECT_EQ(assigned.rewards[0][0].rewards[0].item.nameStr, "changed");
}

TEST_F(ConfigTest, ChangingAGetterCopyLeavesTheTableAlone) {
    stLevelInfo level;
    level.id = 5;
    level.balls[0] = {"1", "2"};
    level.waitBalls = {"3"};
    stCollectInfo goal;
    goal.bubble.idStr = "7";
    goal.count = 3;
    level.collection.push_back(goal);
    Config::_levelInfoConfig[5] = level;

    // Each kind of member is then edited: text inside a list, a new key, a nested record and a
    // cleared list.
    stLevelInfo copy = Config::getLevel(5);
    copy.balls[0][0] = "x";
    copy.balls[4] = {"9"};
    copy.collection[0].bubble.idStr = "m";
    copy.collection[0].count = 0;
    copy.waitBalls.clear();

    stLevelInfo again = Config::getLevel(5);
    // The copy gained key 4 and so has two entries. The table must still give one.
    EXPECT_EQ(again.balls.size(), 1u);
    EXPECT_EQ(again.balls[0][0], "1");
    EXPECT_EQ(again.collection[0].bubble.idStr, "7");
    EXPECT_EQ(again.collection[0].count, 3);
    EXPECT_EQ(again.waitBalls.size(), 1u);

    Config::_itemConfig["f"] = stItemInfo{"f", "Aim", "", "", "icon_f.png", 0, 1};
    stItemInfo item = Config::getItem("f");
    item.iconStr = "other.png";
    EXPECT_EQ(Config::getItem("f").iconStr, "icon_f.png");
    // A lookup of an absent key adds nothing.
    EXPECT_TRUE(Config::getLevel(6).balls.empty());
    // Uses count because operator[] on the table would itself insert key 6.
    EXPECT_EQ(Config::_levelInfoConfig.count(6), 0u);
}
