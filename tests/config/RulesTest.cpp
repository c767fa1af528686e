// Rules over chapters and stage stars, the revive price, goods by pay index
// and the role lookups, over tables set up in memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestSupport.h"

using configtest::ConfigTest;

namespace {

// With the defaults, needChapters 0 and star 0, the chapter depends on no other and counts as
// open.
stChaptersInfo chapter(int id, std::vector<int> stages, int needChapters = 0, int star = 0) {
    stChaptersInfo c;
    c.id = id;
    c.stages = std::move(stages);
    c.needChapters = needChapters;
    c.star = star;
    return c;
}

// Adds a user to the shared fixture, because these rules combine the tables with the stars and
// role levels kept in the user. The helpers fill in both sides.
class RulesTest : public ConfigTest {
protected:
    // The base set-up runs first, then the user is installed. Tests may therefore call stars() at
    // once, while chapters have to be added by each test.
    void SetUp() override {
        ConfigTest::SetUp();
        user = configtest::installUser();
    }
    // Chapter 1: stages 1, 2, 3; chapter 2: stages 4, 5, needs 5 stars of chapter 1.
    void twoChapters() {
        Config::_chaptersInfoConfig[1] = chapter(1, {1, 2, 3});
        Config::_chaptersInfoConfig[2] = chapter(2, {4, 5}, 1, 5);
    }
    // Position i sets stage i + 1, so {3, 0, 2} gives stage 1 three stars, stage 2 none and stage
    // 3 two. Stages beyond the list keep the stars they had.
    void stars(const std::vector<int>& perStage) {
        for (size_t i = 0; i < perStage.size(); ++i) {
            user->setStageStar(static_cast<int>(i) + 1, perStage[i]);
        }
    }
    // Points to the installed user. After Config::destroyUser() it has to be set again before use,
    // as the loop over the cases does.
    User* user = nullptr;
};

}  // namespace

// The current stage is the first one without stars in the open chapters. When they all have stars,
// it is the last stage walked.
TEST_F(RulesTest, CurrentStageWalksUnlockedChapters) {
    struct Case {
        std::vector<int> stars;
        int current;
        bool chapter2Locked;
    };
    const std::vector<Case> cases = {
        {{}, 1, true},
        {{3, 2, 0}, 3, false},  // chapter 2 opens, but stage 3 comes first
        {{3, 2, 3}, 4, false},  // 8 stars unlock chapter 2
        {{1, 1, 1}, 3, true},   // every stage walked has stars, chapter 2 stays locked
        {{3, 2, 0, 1, 0}, 3, false},
        {{3, 1, 0}, 3, true},
        {{3, 1, 1, 1, 1}, 5, false},  // all stars: the last stage of the last open chapter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.stars));
        // A new user for each case, since stars() overwrites only the stages it lists. Otherwise
        // the star of stage 4 from {3, 2, 0, 1, 0} would remain for the next case.
        Config::destroyUser();
        user = configtest::installUser();
        twoChapters();
        stars(c.stars);
        EXPECT_EQ(Config::getCurStageID(), c.current);
        // The lock opens at exactly 5 stars: {3, 1, 1, 1, 1} gives chapter 1 a total of 5 and
        // opens chapter 2, while {3, 1, 0} gives 4 and does not.
        EXPECT_EQ(Config::isChaptersLock(2), c.chapter2Locked);
        EXPECT_FALSE(Config::isChaptersLock(1));
    }
}

TEST_F(RulesTest, CurrentStageWithoutChaptersOrWithTheFirstLocked) {
    EXPECT_EQ(Config::getCurStageID(), -1);
    // The two calls are chained as a caller may do: -1 belongs to no chapter, and the lookup then
    // falls back to chapter 1.
    EXPECT_EQ(Config::getChaptersID(Config::getCurStageID()), 1);

    // Chapter 1 locked behind chapter 2's stars.
    Config::_chaptersInfoConfig[1] = chapter(1, {1, 2}, 2, 3);
    // Chapter 2 is open and stage 3 has no stars, yet the result is -1. The walk ends at the first
    // locked chapter and does not skip over it.
    Config::_chaptersInfoConfig[2] = chapter(2, {3});
    EXPECT_EQ(Config::getCurStageID(), -1);

    // An empty stage list leaves the result alone.
    Config::_chaptersInfoConfig.clear();
    Config::_chaptersInfoConfig[1] = chapter(1, {1});
    Config::_chaptersInfoConfig[2] = chapter(2, {});
    stars({2});
    // Stage 1 has stars and chapter 2 adds no stage, so the last stage walked remains 1.
    EXPECT_EQ(Config::getCurStageID(), 1);
}

TEST_F(RulesTest, LocksCountOnlyTheStarsOfTheNamedChapter) {
    Config::_chaptersInfoConfig[1] = chapter(1, {1, 2});
    Config::_chaptersInfoConfig[2] = chapter(2, {3, 4}, 1, 4);
    Config::_chaptersInfoConfig[3] = chapter(3, {5}, 2, 4);
    Config::_chaptersInfoConfig[4] = chapter(4, {6}, 9, 100);  // names a chapter that does not exist
    // needChapters 0 means no condition, so the 100 stars are ignored.
    Config::_chaptersInfoConfig[5] = chapter(5, {7}, 0, 100);
    // Stages 1 and 2 give chapter 1 six stars, stages 3 and 4 give chapter 2 two.
    stars({3, 3, 1, 1});
    EXPECT_FALSE(Config::isChaptersLock(2));  // 6 >= 4
    EXPECT_TRUE(Config::isChaptersLock(3));   // chapter 2 has 2 stars; chapter 1's do not count
    EXPECT_FALSE(Config::isChaptersLock(4));
    EXPECT_FALSE(Config::isChaptersLock(5));
    // Raises chapter 2 from 1 + 1 to 3 + 1 = 4 stars, the number chapter 3 asks for.
    user->setStageStar(3, 3);
    EXPECT_FALSE(Config::isChaptersLock(3));  // exactly the stars needed
    EXPECT_EQ(Config::getChaptersStar(1), 6);
    EXPECT_EQ(Config::getChaptersStar(2), 4);
    // An unknown chapter has 0 stars, the same answer as a chapter nobody has played.
    EXPECT_EQ(Config::getChaptersStar(42), 0);
}

// getStageIndex counts from 0 inside the chapter. In this data getLastStageIndex equals the place
// counted from 1 through both chapters: stage 4 is first in chapter 2 and gives 3 + 1 = 4.
TEST_F(RulesTest, StagePositionsAndChapterOfAStage) {
    twoChapters();
    struct Case {
        int stage;
        int index;
        int lastIndex;
        int chapterId;
    };
    const std::vector<Case> cases = {
        {1, 0, 1, 1}, {3, 2, 3, 1}, {4, 0, 4, 2}, {5, 1, 5, 2}, {99, 0, 0, 1}, {-1, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        EXPECT_EQ(Config::getStageIndex(c.stage), c.index);
        EXPECT_EQ(Config::getLastStageIndex(c.stage), c.lastIndex);
        EXPECT_EQ(Config::getChaptersID(c.stage), c.chapterId);
    }
}

TEST_F(RulesTest, LastStageOfAChapterIsItsFirstStageWithoutStars) {
    twoChapters();
    stars({3, 0, 2});
    EXPECT_EQ(Config::getLastStageID(1), 2);
    EXPECT_EQ(Config::getLastStageID(2), 4);
    // An unknown chapter gives -1, and so does a chapter whose stages all have stars, as the last
    // check shows. Callers cannot tell the two apart by the result.
    EXPECT_EQ(Config::getLastStageID(7), -1);
    stars({3, 1, 2, 1, 1});
    EXPECT_EQ(Config::getLastStageID(1), -1);
}

TEST_F(RulesTest, RevivePriceFallsBackToTheHighestKey) {
    // The gap at 3 is deliberate test data: a missing key takes the price of key 4, not that of
    // its neighbour 2. Zero and negative keys do the same.
    Config::_reviveConfig = {{1, 10}, {2, 20}, {4, 40}};
    const std::vector<std::pair<int, int>> cases = {{1, 10}, {2, 20}, {3, 40}, {4, 40}, {5, 40}, {0, 40}, {-7, 40}};
    for (const auto& c : cases) {
        EXPECT_EQ(Config::getReviveCoin(c.first), c.second) << c.first;
    }
}

TEST_F(RulesTest, RevivePriceOfAnEmptyTableIsZeroAndLogged) {
    EXPECT_EQ(Config::getReviveCoin(1), 0);
    EXPECT_TRUE(log.contains("revive table is empty"));
}

// Ids are text, so "10" sorts before "9" because '1' is less than '9'. Both have pay index 3, and
// "10" is found first although "9" was added first.
TEST_F(RulesTest, GoodsByPayIndexTakesTheFirstIdInByteOrder) {
    stGoodsInfo nine;
    nine.idStr = "9";
    nine.payIndex = 3;
    stGoodsInfo ten = nine;
    ten.idStr = "10";
    stGoodsInfo other = nine;
    other.idStr = "05";
    other.payIndex = 4;
    Config::_goodsConfig["9"] = nine;
    Config::_goodsConfig["10"] = ten;
    Config::_goodsConfig["05"] = other;
    EXPECT_EQ(Config::getGoodsByPayIndex(3).idStr, "10");
    EXPECT_EQ(Config::getGoodsByPayIndex(4).idStr, "05");
    // No match gives a default record, to be recognised by its empty id.
    EXPECT_TRUE(Config::getGoodsByPayIndex(5).idStr.empty());
}

// This lookup returns a pointer, so an absent record is a null pointer and cannot be mistaken for
// a record of zeros.
TEST_F(RulesTest, EnhanceLookupFindsRecordsAndNeverAddsOne) {
    stRoleInfo record;
    record.activeValue = 40;
    Config::_enhanceInfo[1][3] = record;
    const stRoleInfo* found = Config::getEnhance(1, 3);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->activeValue, 40);
    EXPECT_EQ(Config::getEnhance(1, 4), nullptr);
    EXPECT_EQ(Config::getEnhance(7, 3), nullptr);
    // The two failed lookups missed on different levels, 4 in the inner map and 7 in the outer
    // one. Neither may leave an empty entry behind.
    EXPECT_EQ(Config::_enhanceInfo.size(), 1u);
    EXPECT_EQ(Config::_enhanceInfo[1].size(), 1u);
}

TEST_F(RulesTest, RoleLookupsOverTheEmptyRoleTable) {
    // The user has a level for role 2 while the table has no records, so each lookup must cope
    // with a level that points at nothing.
    user->setRoleLv(2, 3);
    EXPECT_EQ(Config::getRole(2, 3).lv, 0);
    EXPECT_EQ(Config::getRole(2).activeValue, 0);
    EXPECT_EQ(Config::getPassive(2), 0);
    EXPECT_EQ(Config::getPassive(1), 0);
    EXPECT_EQ(Config::getPassiveScore(), 0.0);

    // With records in the table, a level past the list gives the default.
    stRoleInfo lv0;
    lv0.passive = 7;
    lv0.passiveScore = 1.5;
    stRoleInfo lv1 = lv0;
    lv1.passive = 9;
    // The place in the list is the level: lv0 answers level 0 and lv1 level 1.
    Config::_roleConfig[2] = {lv0, lv1};
    user->setRoleLv(2, 1);
    EXPECT_EQ(Config::getRole(2, 0).passive, 7);
    // Without a level argument the user's own level is used, here 1, hence 9 and not 7.
    EXPECT_EQ(Config::getRole(2).passive, 9);
    EXPECT_EQ(Config::getPassive(2), 9);
    EXPECT_EQ(Config::getRole(2, 2).passive, 0);
    // A negative level gets the default record too, so it is never used as a list position.
    EXPECT_EQ(Config::getRole(2, -1).passive, 0);
    EXPECT_DOUBLE_EQ(Config::getPassiveScore(), 1.5);
}
