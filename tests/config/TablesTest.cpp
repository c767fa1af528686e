// Data tables: opening, the loaders with their keying rules, reward lists, the
// getters, broken files, the effect-node pools and the loading sequence.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "engine/Node.h"
#include "engine/Settings.h"

using configtest::ConfigTest;

namespace {

// Turns a reward list into short texts such as "coinx200" and keeps the order, so one comparison
// checks items, counts and order together. An item without an id leaves only the count, as in
// "x4".
std::vector<std::string> rewardIds(const std::vector<stRewardInfo>& rewards) {
    std::vector<std::string> ids;
    for (const stRewardInfo& r : rewards) {
        ids.push_back(r.item.idStr + "x" + std::to_string(r.count));
    }
    return ids;
}

using Strings = std::vector<std::string>;

}  // namespace

// ---- open --------------------------------------------------------------------

TEST_F(ConfigTest, OpenParsesAnExistingFileStrictly) {
    useFixture("tables");
    rapidjson::Document doc = configjson::openDocument("gres/dat/base_config.dat");
    ASSERT_FALSE(doc.HasParseError());
    ASSERT_TRUE(doc.IsArray());
    EXPECT_EQ(doc.Size(), 3u);
    // A clean open must log no error, which lets the other tests treat an error line as a sign of
    // a real problem.
    EXPECT_EQ(log.count(engine::LogLevel::Error), 0u);
}

// A missing file yields a null document without a parse error. HasParseError alone therefore does
// not show that there is data, and the root type has to be checked as well.
TEST_F(ConfigTest, OpenOfAMissingFileLogsAndGivesANullDocument) {
    useFixture("tables");
    rapidjson::Document doc = configjson::openDocument("gres/dat/nothing.dat");
    EXPECT_TRUE(doc.IsNull());
    EXPECT_FALSE(doc.HasParseError());
    EXPECT_TRUE(log.contains("json path not exist."));
    EXPECT_TRUE(log.contains("open"));
    EXPECT_TRUE(log.contains("gres/dat/nothing.dat"));
}

TEST_F(ConfigTest, OpenOfAnUnparseableFileLogsTheParseError) {
    useFixture("broken");
    // A trailing comma and a comment: both outside the strict grammar.
    for (const char* file : {"gres/dat/revive_config.dat", "gres/dat/fbinvite_config.dat", "gres/dat/daily_config.dat"}) {
        // A new capture for each file, so that a message about an earlier file cannot satisfy the
        // checks for this one.
        engine::LogCapture capture;
        rapidjson::Document doc = configjson::openDocument(file);
        EXPECT_TRUE(doc.HasParseError()) << file;
        EXPECT_TRUE(capture.contains("Document GetParseError")) << file;
        EXPECT_TRUE(capture.contains(file)) << file;
    }
}

// ---- loaders -------------------------------------------------------------------

TEST_F(ConfigTest, BaseTableKeepsTheLastDuplicateAndGetBaseInsertsNothing) {
    useFixture("tables");
    Config::loadBaseTable();
    EXPECT_EQ(Config::getBase("vit_max"), 25);
    EXPECT_EQ(Config::getBase("bubble_radius"), 34);
    // An absent key reads as 0, the same as a stored 0. Where the difference matters, the table
    // itself has to be asked.
    EXPECT_EQ(Config::getBase("absent_key"), 0);
    // base_config.dat has three elements, but one key is repeated and the later value replaces the
    // earlier, which leaves two.
    EXPECT_EQ(Config::_baseConfig.size(), 2u);
    EXPECT_EQ(Config::_baseConfig.count("absent_key"), 0u);
}

TEST_F(ConfigTest, ItemTableFillsEveryField) {
    useFixture("tables");
    Config::loadItemTable();
    stItemInfo f = Config::getItem("f");
    EXPECT_EQ(f.idStr, "f");
    EXPECT_EQ(f.desStr, "tips_f.png");
    EXPECT_EQ(f.nameStr, "Aim guide");
    EXPECT_EQ(f.name1Str, "Guide");
    EXPECT_EQ(f.iconStr, "icon_f.png");
    EXPECT_EQ(f.func, 3);
    EXPECT_EQ(f.value, 7);
    // UTF-8 ids and texts are kept byte for byte.
    stItemInfo utf = Config::getItem("\xE4\xBD\xA0\xE5\xA5\xBD");
    EXPECT_EQ(utf.nameStr, "\xE4\xB8\xAD\xE5\x9B\xBD");
    // An unknown id gives a default record, so callers have to look at idStr to know whether the
    // item exists.
    EXPECT_TRUE(Config::getItem("absent").idStr.empty());
}

TEST_F(ConfigTest, RewardListsKeepArrayAndMemberOrderAndUnknownItems) {
    useFixture("tables");
    // Items go first because the task loader looks up each reward's item while it reads the
    // rewards.
    Config::loadItemTable();
    Config::loadTaskTable();
    // The size is asserted before operator[] is used below, since that operator would quietly
    // create a missing task.
    ASSERT_EQ(Config::_taskConfig.size(), 3u);
    const stTaskInfo& t1 = Config::_taskConfig[1];
    EXPECT_EQ(rewardIds(t1.rewards), (Strings{"dmx10", "coinx200", "fx1"}));
    EXPECT_EQ(t1.rewards[0].item.nameStr, "Diamond");
    EXPECT_EQ(t1.desStr, "Play 3 levels");
    EXPECT_EQ(t1.iconStr, "task_play.png");
    EXPECT_EQ(t1.num, 3);
    EXPECT_EQ(t1.needType, 1);
    // Members in text order, not in key order.
    EXPECT_EQ(rewardIds(Config::_taskConfig[3].rewards), (Strings{"fx2", "dmx3", "coinx1"}));
    // An item the item table lacks: the default item record with the count.
    const std::vector<stRewardInfo>& unknown = Config::_taskConfig[2].rewards;
    // Stops the test if the list is empty, before element 0 is read.
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_TRUE(unknown[0].item.idStr.empty());
    // The reward is kept although its item is unknown, so code that hands out rewards can meet an
    // empty item with a real count.
    EXPECT_EQ(unknown[0].count, 4);
}

TEST_F(ConfigTest, RewardsLoadedBeforeTheItemTableCarryEmptyItems) {
    // The loading order matters: items first.
    useFixture("tables");
    // Deliberately the wrong way round. Each reward stores its own copy of the item record, so
    // loading the items afterwards does not fill in rewards that already exist.
    Config::loadTaskTable();
    Config::loadItemTable();
    EXPECT_TRUE(Config::_taskConfig[1].rewards[0].item.idStr.empty());
    // The count comes from the task file itself and is right in either order.
    EXPECT_EQ(Config::_taskConfig[1].rewards[0].count, 10);
}

// Achievements are kept as id, then level. When an id occurs again in the file, its new set of
// levels replaces the old one and is not merged with it.
TEST_F(ConfigTest, AchievementsOfARepeatedIdKeepOnlyTheSecondElement) {
    useFixture("tables");
    Config::loadItemTable();
    Config::loadAchieveTable();
    ASSERT_EQ(Config::_achieveConfig.size(), 2u);
    const std::map<int, stAchieveInfo>& first = Config::_achieveConfig[1];
    ASSERT_EQ(first.size(), 2u);
    // Level 1 came from the earlier element with this id and is gone. Levels 5 and 7 come from the
    // later one.
    EXPECT_EQ(first.count(1), 0u);
    // at() is needed on a const map, and it throws for a missing level where operator[] would
    // insert one.
    EXPECT_EQ(first.at(5).desStr, "Second");
    EXPECT_EQ(first.at(5).needType, 11);
    EXPECT_EQ(first.at(5).num, 50);
    EXPECT_EQ(first.at(5).iconStr, "ach_b.png");
    EXPECT_EQ(rewardIds(first.at(5).rewards), (Strings{"coinx500"}));
    EXPECT_TRUE(first.at(7).rewards.empty());
    EXPECT_EQ(Config::_achieveConfig[2].at(1).level, 1);
}

// Both keys are values from the file: _weekConfig[1][3] is kind 1, level 3. The skill table below
// is keyed by position instead.
TEST_F(ConfigTest, WeekTiersAreKeyedByKindAndLevel) {
    useFixture("tables");
    Config::loadItemTable();
    Config::loadWeekTable();
    ASSERT_EQ(Config::_weekConfig[1].size(), 3u);
    EXPECT_EQ(Config::_weekConfig[1][3].score, 6000);
    EXPECT_EQ(rewardIds(Config::_weekConfig[1][3].rewards), (Strings{"dmx10"}));
    EXPECT_EQ(Config::_weekConfig[2][1].score, 20000);
}

// The outer key is the element's position in the file and the inner key the entry's position in
// its list. The lv member is only stored.
TEST_F(ConfigTest, SkillTableIsKeyedByPositionsNotByLv) {
    useFixture("tables");
    Config::loadEnhanceTable();
    ASSERT_EQ(Config::_enhanceInfo.size(), 2u);
    const std::map<int, stRoleInfo>& skill0 = Config::_enhanceInfo[0];
    ASSERT_EQ(skill0.size(), 3u);
    EXPECT_EQ(skill0.at(0).activeValue, 100);
    EXPECT_EQ(skill0.at(1).enchange, 500);
    EXPECT_EQ(skill0.at(1).rate, 5);
    // The third entry carries lv 9 but is found under 2, so looking it up by its lv would miss.
    EXPECT_EQ(skill0.at(2).lv, 9);
    EXPECT_EQ(skill0.at(2).iconStr, "skill1_3.png");
    // The passive members stay at their defaults in records that come from this table.
    EXPECT_EQ(skill0.at(2).passive, 0);
    EXPECT_EQ(skill0.at(2).passiveScore, 0.0);
    EXPECT_EQ(Config::_enhanceInfo[1].at(0).lv, 4);
}

// Positions count from 0, so the third tier, which asks for 10, is getInvite(2).
TEST_F(ConfigTest, InvitationTiersAreKeyedByPosition) {
    useFixture("tables");
    Config::loadItemTable();
    Config::loadInviteTable();
    EXPECT_EQ(Config::getInvite(0).num, 1);
    EXPECT_EQ(Config::getInvite(2).num, 10);
    EXPECT_EQ(rewardIds(Config::getInvite(2).rewards), (Strings{"dmx50", "fx3"}));
    // Position 3 is past the last tier and gives a default record with num 0, not the last tier
    // again.
    EXPECT_EQ(Config::getInvite(3).num, 0);
    EXPECT_TRUE(Config::getInvite(3).rewards.empty());
}

TEST_F(ConfigTest, BubbleTableFillsEveryField) {
    useFixture("tables");
    Config::loadBubbleTable();
    stBubbleInfo m = Config::getBubble("m");
    EXPECT_EQ(m.idStr, "m");
    EXPECT_EQ(m.iconStr, "im");
    EXPECT_EQ(m.nameStr, "bird m");
    EXPECT_EQ(m.uiStr, "bubble_m");
    EXPECT_EQ(m.fzStr, "fz_m.png");
    EXPECT_EQ(m.bombStr, "x");
    EXPECT_EQ(m.bombSoundStr, "bird.mp3");
    EXPECT_EQ(m.twStr, "");
    EXPECT_EQ(m.type, 1);
    EXPECT_EQ(m.speed, 1800);
    EXPECT_EQ(m.score, 60);
    EXPECT_EQ(m.own, 1);
    EXPECT_EQ(m.hit, 3);
    EXPECT_EQ(m.func, 5);
    EXPECT_EQ(m.drop, 1);
    EXPECT_EQ(m.track, 1);
    EXPECT_TRUE(m.variantStr.empty());
    // A negative score is stored as it stands, neither raised to 0 nor rejected.
    EXPECT_EQ(Config::getBubble("1").score, -1);
}

TEST_F(ConfigTest, SignInStartItemAndShopTables) {
    useFixture("tables");
    // The three tables after this one carry reward lists, so the items have to be there first.
    Config::loadItemTable();
    Config::loadDailyTable();
    Config::loadStartItemTable();
    Config::loadGoodsTable();
    EXPECT_EQ(Config::getDaily(7).iconStr, "icon_dm.png");
    EXPECT_EQ(rewardIds(Config::getDaily(7).rewards), (Strings{"dmx30", "fx2"}));
    // Day 3 is not in the file, and the id 0 of the default record shows it.
    EXPECT_EQ(Config::getDaily(3).id, 0);
    // Asserted before items[1] is read. If key 2 were missing, operator[] would create it with an
    // empty list and the test would stop here.
    ASSERT_EQ(Config::_startItemConfig[2].items.size(), 3u);
    EXPECT_EQ(Config::_startItemConfig[2].items[1].item.idStr, "f");
    EXPECT_EQ(Config::_startItemConfig[2].type, 2);
    // Goods are found by a text id, so the key is "10" and not the number.
    stGoodsInfo g = Config::getGoods("10");
    EXPECT_EQ(g.idStr, "10");
    EXPECT_EQ(g.type, 4);
    EXPECT_EQ(g.payIndex, 2);
    EXPECT_EQ(g.sort, 11);
    EXPECT_EQ(g.payPrice, 499);
    EXPECT_EQ(g.payType, 1);
    EXPECT_EQ(g.iconStr, "shop_dm2.png");
    EXPECT_EQ(g.desStr, "$");
    EXPECT_EQ(g.nameStr, "300 diamonds");
    EXPECT_EQ(rewardIds(g.goods), (Strings{"dmx300", "coinx50"}));
    EXPECT_TRUE(Config::getGoods("nope").idStr.empty());
}

// A point needs at least two numbers. With fewer it stays at 0, 0, even though the x value was
// given, and numbers after the second are ignored.
TEST_F(ConfigTest, TutorialStepsDividedAngleAndTwoElementPoints) {
    useFixture("tables");
    Config::loadNewbieTable();
    stNewbieInfo s0 = Config::getNewbie(0);
    EXPECT_FLOAT_EQ(s0.angle, 45.5f);
    EXPECT_EQ(s0.messStr, "Pick an item");
    EXPECT_EQ(s0.pos.x, 0.0f);  // [300]: fewer than two elements
    EXPECT_EQ(s0.pos.y, 0.0f);
    EXPECT_EQ(s0.size.x, 300.0f);  // [300, 400, 500]: the first two
    EXPECT_EQ(s0.size.y, 400.0f);
    stNewbieInfo s1 = Config::getNewbie(1);
    // Negative angles keep their sign.
    EXPECT_FLOAT_EQ(s1.angle, -90.0f);
    EXPECT_EQ(s1.pos.x, 0.0f);
    EXPECT_EQ(s1.size.y, 20.0f);
}

// A timed match holds a single reward, not a list. When its reward object has several members,
// each one overwrites the one before, so the last one stays.
TEST_F(ConfigTest, TimedMatchRewardIsDecidedByTheLastMember) {
    useFixture("tables");
    Config::loadItemTable();
    Config::loadTimeTable();
    stTimeInfo t1 = Config::getTime(1);
    EXPECT_EQ(t1.reward.item.idStr, "coin");
    EXPECT_EQ(t1.reward.count, 100);
    EXPECT_FLOAT_EQ(t1.time, 60.0f);
    EXPECT_EQ(t1.score, 3000);
    EXPECT_EQ(t1.bubble, 4);
    EXPECT_EQ(t1.line, 8);
    EXPECT_EQ(t1.drop, 0);
    EXPECT_EQ(t1.bgStr, "bg_time.png");
    stTimeInfo t2 = Config::getTime(2);
    EXPECT_TRUE(t2.reward.item.idStr.empty());  // {} keeps the default reward
    EXPECT_EQ(t2.reward.count, 0);
    EXPECT_FLOAT_EQ(t2.time, 1.5f);
}

// A chapter names its reward tiers by id and receives copies of the lists found under those ids.
TEST_F(ConfigTest, ChaptersCarryTheirRewardTiersAndAnEmptyListForAnAbsentId) {
    useFixture("tables");
    Config::loadItemTable();
    // Has to run before the chapters are loaded, because they fetch their tiers from this table.
    // The tiers in turn need the items.
    Config::loadChaptersRewardTable();
    Config::loadChaptersTable();
    std::vector<stChaptersRewardInfo> tiers = Config::getChaptersReward(1);
    ASSERT_EQ(tiers.size(), 2u);
    EXPECT_EQ(tiers[1].id, 1);
    EXPECT_EQ(tiers[1].needStar, 9);
    EXPECT_EQ(tiers[1].stages, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(rewardIds(tiers[1].rewards), (Strings{"dmx10"}));
    // An absent id gives an empty list, which the chapter loader then stores as it is.
    EXPECT_TRUE(Config::getChaptersReward(99).empty());

    stChaptersInfo c1 = Config::getChapters(1);
    EXPECT_EQ(c1.id, 1);
    EXPECT_EQ(c1.collect, 3);
    EXPECT_EQ(c1.bgStr, "bg_1.png");
    EXPECT_EQ(c1.uiStr, "item_stage_1");
    EXPECT_EQ(c1.musicStr, "map_bg.mp3");
    EXPECT_EQ(c1.dialogStr, "d1");
    EXPECT_EQ(c1.stages, (std::vector<int>{1, 2, 3}));
    // Three ids give three lists. The unknown id 99 keeps its place as an empty list, so position
    // 2 still belongs to the third id.
    ASSERT_EQ(c1.rewards.size(), 3u);
    EXPECT_EQ(c1.rewards[0].size(), 2u);
    EXPECT_TRUE(c1.rewards[1].empty());  // id 99 is not in the reward table
    EXPECT_EQ(c1.rewards[2].size(), 1u);
    stChaptersInfo c2 = Config::getChapters(2);
    EXPECT_EQ(c2.needChapters, 1);
    EXPECT_EQ(c2.star, 5);
    EXPECT_EQ(c2.drop, 1);
    EXPECT_TRUE(Config::getChapters(3).stages.empty());
}

// The nested names below are filled only if items were loaded before tasks, and reward tiers
// before chapters. A changed order in loadTables shows up here as empty text.
TEST_F(ConfigTest, LoadTablesReadsEveryTableInDependencyOrder) {
    useFixture("tables");
    Config::loadTables();
    EXPECT_EQ(Config::getBase("vit_max"), 25);
    EXPECT_EQ(Config::_reviveConfig.size(), 3u);
    EXPECT_EQ(Config::_taskConfig[1].rewards[0].item.nameStr, "Diamond");
    // This path crosses three tables: the chapter, its first reward tier and the item inside that
    // tier's reward.
    EXPECT_EQ(Config::getChapters(1).rewards[0][0].rewards[0].item.idStr, "coin");
    EXPECT_EQ(Config::getTime(1).reward.item.iconStr, "icon_coin.png");
    EXPECT_EQ(Config::_weekConfig.size(), 2u);
    EXPECT_EQ(Config::_enhanceInfo.size(), 2u);
    EXPECT_EQ(Config::_dailyConfig.size(), 2u);
    EXPECT_EQ(Config::_startItemConfig.size(), 2u);
    EXPECT_EQ(Config::_goodsConfig.size(), 3u);
    EXPECT_EQ(Config::_newbieConfig.size(), 2u);
    EXPECT_EQ(Config::_bubbleConfig.size(), 3u);
    EXPECT_TRUE(Config::_roleConfig.empty());
    // This fixture has no level files: each one is reported and skipped.
    EXPECT_TRUE(Config::_levelInfoConfig.empty());
    // Counts lines by their text and not by log level, so errors of another kind do not change the
    // sum.
    size_t missing = 0;
    for (const engine::LogLine& line : log.getLines()) {
        if (line.message.find("json path not exist.") != std::string::npos) {
            ++missing;
        }
    }
    // An exact number, so a loader that tries more or fewer files has to come with a new value
    // here.
    EXPECT_EQ(missing, 211u);
}

// ---- broken files ----------------------------------------------------------------

namespace {

// One row of the broken-file table: load fills a Config table from the broken fixture, check
// inspects it, and logged lists what must have been reported. The functions take no arguments
// because they work on Config's static tables.
struct BrokenCase {
    const char* name;
    std::function<void()> load;
    std::function<void()> check;
    std::vector<std::string> logged;  // texts the log must contain
};

}  // namespace

// A file that cannot be used as a whole leaves its table empty. In a readable file the damage
// stays with the bad member, entry or element, and what can be used is still loaded.
TEST_F(ConfigTest, BrokenFilesAreLoggedAndSkippedElementByElement) {
    const std::vector<BrokenCase> cases = {
        {"base: wrong value types, non-object, no key, out of int range",
         [] { Config::loadBaseTable(); },
         [] {
             // The expected messages name elements 0, 1, 2, 3 and 5, and a single key is left.
             // Good elements therefore load even when they stand between bad ones.
             EXPECT_EQ(Config::_baseConfig.size(), 1u);
             EXPECT_EQ(Config::getBase("ok"), 1);
         },
         {"base_config.dat element 0: \"value\" is missing or not an integer",
          "base_config.dat element 1: \"value\"", "base_config.dat element 2: not an object",
          "base_config.dat element 3: \"id_str\" is missing or not a string", "base_config.dat element 5: \"value\""}},
        {"revive: unparseable", [] { Config::loadReviveTable(); },
         [] { EXPECT_TRUE(Config::_reviveConfig.empty()); }, {"Document GetParseError", "revive_config.dat"}},
        {"item: root is an object", [] { Config::loadItemTable(); },
         [] { EXPECT_TRUE(Config::_itemConfig.empty()); }, {"item_config.dat: the root is not an array"}},
        {"achievement: missing file", [] { Config::loadAchieveTable(); },
         [] { EXPECT_TRUE(Config::_achieveConfig.empty()); }, {"json path not exist.", "gres/dat/achieve.dat"}},
        {"week: \"arry\" of another type, bad entries",
         [] { Config::loadWeekTable(); },
         [] {
             // Without a usable "arry" the kind is not added at all, not even with an empty set of
             // levels. The check uses count because operator[] would add it.
             EXPECT_EQ(Config::_weekConfig.count(1), 0u);
             ASSERT_EQ(Config::_weekConfig.count(2), 1u);
             // Of kind 2 only the bad entry is dropped. Level 2 beside it stays.
             EXPECT_EQ(Config::_weekConfig[2].size(), 1u);
             EXPECT_EQ(Config::_weekConfig[2].count(2), 1u);
         },
         {"week.dat element 0: \"arry\" is missing or not an array", "week.dat element 1: \"level\""}},
        {"skill: a bad member keeps its default, a bad entry keeps its position",
         [] { Config::loadEnhanceTable(); },
         [] {
             ASSERT_EQ(Config::_enhanceInfo[0].size(), 2u);
             // Only the bad member falls back to 0. The activeValue 7 of the same record is still
             // read.
             EXPECT_EQ(Config::_enhanceInfo[0][0].enchange, 0);
             EXPECT_EQ(Config::_enhanceInfo[0][0].activeValue, 7);
             // The unusable entry becomes a default record at position 1. Leaving it out would
             // shift the entries after it, and the position is the key.
             EXPECT_EQ(Config::_enhanceInfo[0][1].activeValue, 0);
         },
         {"role_enhance.dat element 0: \"enchange\"", "role_enhance.dat element 0: \"arry\" holds an entry"}},
        {"task: bad text, bad reward counts",
         [] { Config::loadTaskTable(); },
         [] {
             ASSERT_EQ(Config::_taskConfig.count(1), 1u);
             // A text of the wrong type costs only that text: the task stays, with num 3 beside an
             // empty desStr.
             EXPECT_TRUE(Config::_taskConfig[1].desStr.empty());
             EXPECT_EQ(Config::_taskConfig[1].num, 3);
             ASSERT_EQ(Config::_taskConfig[1].rewards.size(), 1u);
             // Only the count is checked, because this case loads no items and the reward's item
             // record is therefore empty. Rewards without an integer count are left out of the
             // list.
             EXPECT_EQ(Config::_taskConfig[1].rewards[0].count, 4);
         },
         {"task_config.dat element 0: \"des_str\" is missing or not a string",
          "\"rewards_json\": the count of \"coin\" is not an integer",
          "\"rewards_json\": a reward that is not an object", "the count of \"f\" is not an integer"}},
        {"invitation: a comment is not strict JSON", [] { Config::loadInviteTable(); },
         [] { EXPECT_TRUE(Config::_inviteConfig.empty()); }, {"Document GetParseError", "fbinvite_config.dat"}},
        {"bubble: key of another type", [] { Config::loadBubbleTable(); },
         [] { EXPECT_TRUE(Config::_bubbleConfig.empty()); }, {"bubble_config.dat element 0: \"id_str\""}},
        {"sign-in: truncated", [] { Config::loadDailyTable(); }, [] { EXPECT_TRUE(Config::_dailyConfig.empty()); },
         {"Document GetParseError", "daily_config.dat"}},
        {"start items: missing list", [] { Config::loadStartItemTable(); },
         [] {
             // Unlike a week element without its list, this record is kept under its key with an
             // empty list.
             ASSERT_EQ(Config::_startItemConfig.count(0), 1u);
             EXPECT_TRUE(Config::_startItemConfig[0].items.empty());
         },
         {"start_item_config.dat element 0: \"item_json\" is missing or not an array"}},
        {"shop: reward list given as an object", [] { Config::loadGoodsTable(); },
         [] {
             // The price proves that the rest of the element was read although its reward list was
             // refused.
             EXPECT_EQ(Config::getGoods("1").payPrice, 10);
             EXPECT_TRUE(Config::getGoods("1").goods.empty());
         },
         {"shop_config.dat element 0: \"goods_json\" is missing or not an array"}},
        {"tutorial: point of another type", [] { Config::loadNewbieTable(); },
         [] {
             // Only the bad point falls back to 0, 0. The size of the same step is read as usual.
             EXPECT_EQ(Config::getNewbie(3).pos.x, 0.0f);
             EXPECT_EQ(Config::getNewbie(3).size.y, 2.0f);
         },
         {"newbie_config.dat element 0: \"pos_ints\""}},
        {"timed match: reward given as a list", [] { Config::loadTimeTable(); },
         [] {
             EXPECT_EQ(Config::getTime(1).score, 3000);
             // A list is not accepted in place of the single reward object, so the default reward
             // with count 0 remains.
             EXPECT_EQ(Config::getTime(1).reward.count, 0);
         },
         {"time_config.dat element 0: \"goods_json\" is missing or not an object"}},
        {"chapter rewards: count given as text", [] { Config::loadChaptersRewardTable(); },
         [] {
             ASSERT_EQ(Config::getChaptersReward(1).size(), 1u);
             // A number written as text is not converted. needStar stays 0, while the tier and its
             // stages are kept.
             EXPECT_EQ(Config::getChaptersReward(1)[0].needStar, 0);
             EXPECT_EQ(Config::getChaptersReward(1)[0].stages, std::vector<int>{1});
         },
         {"chapter_reward_config.dat element 0: \"need_star\""}},
        {"chapters: bad stage entry, bad reward ids", [] { Config::loadChaptersTable(); },
         [] {
             // The bad entry is left out and its neighbours close up, so positions in this list
             // can differ from those in the file.
             EXPECT_EQ(Config::getChapters(1).stages, (std::vector<int>{1, 3}));
             EXPECT_TRUE(Config::getChapters(1).rewards.empty());
         },
         {"chapter_config.dat element 0: \"stages_ints\": an entry that is not an integer",
          "chapter_config.dat element 0: \"rewards_ints\" is missing or not an array"}},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from empty tables, so that records left by an earlier row cannot make a
        // check pass.
        Config::resetForTests();
        useFixture("broken");
        // Created before the load and dropped after each row, so it holds the messages of this
        // case alone.
        engine::LogCapture capture;
        c.load();
        // An ASSERT that fails inside one of these functions leaves only that function. The log
        // checks below and the remaining rows still run.
        c.check();
        for (const std::string& text : c.logged) {
            EXPECT_TRUE(capture.contains(text)) << "missing log: " << text;
        }
    }
}

// Runs the whole sequence, where later loaders meet tables that earlier broken files left empty.
// The good key "ok" must survive, and errors must have been logged.
TEST_F(ConfigTest, TheWholeBrokenSetLoadsWithoutCrashing) {
    useFixture("broken");
    Config::loadTables();
    EXPECT_EQ(Config::getBase("ok"), 1);
    EXPECT_GT(log.count(engine::LogLevel::Error), 0u);
}

// ---- effect-node pools -----------------------------------------------------------

namespace {

// These names are the keys of Config::m_efNodes. A name that matched no pool would be created
// empty by the lookup below and fail the size check.
const char* const kPools[] = {
    "ef_score1.csb",         "ef_drop_score.csb",     "ef_bubble_clear.csb",   "ef_bubble_clear_1.csb",
    "ef_bubble_clear_2.csb", "ef_bubble_clear_3.csb", "ef_bubble_clear_4.csb", "ef_bubble_clear_5.csb",
};

}  // namespace

TEST_F(ConfigTest, EffectPoolsHoldTwentyInvisibleNodesEachAndSkipALayoutThatFails) {
    // The fixture lacks "res/ef_bubble_clear_3.json".
    useFixture("pools");
    Config::fillEfNodeVec();
    // Eight pools and not seven: the layout that fails still gets its key, with an empty list.
    ASSERT_EQ(Config::m_efNodes.size(), 8u);
    for (const char* pool : kPools) {
        SCOPED_TRACE(pool);
        const engine::RefVector<engine::Node>& nodes = Config::m_efNodes[pool];
        if (std::string(pool) == "ef_bubble_clear_3.csb") {
            EXPECT_TRUE(nodes.empty());
            continue;
        }
        ASSERT_EQ(nodes.size(), 20u);
        for (size_t i = 0; i < nodes.size(); ++i) {
            // Asserted because the next lines use the pointer.
            ASSERT_NE(nodes.at(i), nullptr);
            EXPECT_FALSE(nodes.at(i)->isVisible());
            // Pooled nodes belong to no parent, so they can be attached wherever an effect is
            // shown.
            EXPECT_EQ(nodes.at(i)->getParent(), nullptr);
        }
        // Compares pointers: the pool has to hold separate nodes and not one node listed twenty
        // times.
        EXPECT_NE(nodes.at(0), nodes.at(1));
    }
    EXPECT_TRUE(log.contains("res/ef_bubble_clear_3.csb does not load"));

    // Refilling empties the pools first and releases the nodes they held.
    engine::RefPtr<engine::Node> old(Config::m_efNodes["ef_score1.csb"].at(0));
    // At this point both old and the pool hold the node. Keeping it in old makes it possible to
    // read the count after the pool has let go.
    const unsigned before = old->getReferenceCount();
    Config::fillEfNodeVec();
    EXPECT_EQ(Config::m_efNodes["ef_score1.csb"].size(), 20u);
    EXPECT_FALSE(Config::m_efNodes["ef_score1.csb"].contains(old.get()));
    // The count must drop once the pool gives up its reference. A pool that kept it would hold on
    // to more nodes with each refill.
    EXPECT_LT(old->getReferenceCount(), before);
}

// ---- loading sequence ------------------------------------------------------------

class LoadingTest : public ConfigTest {
protected:
    // Settings are one shared instance, so values from an earlier test would otherwise decide
    // whether the first-run block runs.
    void SetUp() override {
        ConfigTest::SetUp();
        engine::Settings::instance().clearAll();
    }
    // Clears the settings again, because tests outside this class do not do so themselves, and
    // then lets the base class finish.
    void TearDown() override {
        engine::Settings::instance().clearAll();
        ConfigTest::TearDown();
    }
};

TEST_F(LoadingTest, ALaterLaunchSkipsTheFirstRunAndSetsTheProfileFromTheTables) {
    engine::Settings& settings = engine::Settings::instance();
    // Marks the first run as already done, which makes initLoading skip that block.
    settings.setBool("IsFirstSaveData", true);
    // Serves as a probe: the first-run block writes true here, so a value that is still false
    // afterwards shows that the block did not run.
    settings.setBool("Sound", false);
    settings.setBool("IsNewbie", false);
    useFixture("tables");
    Config::initLoading();

    EXPECT_FALSE(Config::_isPlaySound);  // the first-run block did not rewrite "Sound"
    EXPECT_FALSE(Config::_isNewbie);
    EXPECT_EQ(Config::_saveNo, 0);
    EXPECT_EQ(Config::getBase("vit_max"), 25);
    ASSERT_NE(Config::_pUser, nullptr);
    // The result is 10 above the 25 stored under "vit_max", so the user's maximum is not simply
    // the table value.
    EXPECT_EQ(Config::_pUser->getVitMax(), 35);
    // No stars: the current stage is 1, in chapter 1.
    EXPECT_EQ(Config::_pUser->getCurChapters(), 1);
    EXPECT_EQ(Config::m_efNodes.size(), 8u);
}

TEST_F(LoadingTest, AFirstLaunchRunsTheFirstRunBlockBeforeTheTables) {
    engine::Settings& settings = engine::Settings::instance();
    // Only "Sound" is set. With "IsFirstSaveData" absent, the launch counts as the first one.
    settings.setBool("Sound", false);
    useFixture("tables");
    Config::initLoading();
    // The first-run block writes "Sound" true again, then step 3 reads it.
    EXPECT_TRUE(Config::_isPlaySound);
    // Read with false as the fallback, so true can only come from a stored value.
    EXPECT_TRUE(settings.getBool("Sound", false));
    // No "IsNewbie" value was set by the test, so a first launch leaves the player marked as new.
    EXPECT_TRUE(Config::_isNewbie);
    ASSERT_NE(Config::_pUser, nullptr);
    EXPECT_EQ(Config::_pUser->getVitMax(), 35);
}

// Tests that call resetForTests between cases depend on it restoring everything. A new static
// member of Config should be changed before the call here and checked after it.
TEST_F(LoadingTest, ResetForTestsRestoresTheProcessStartState) {
    useFixture("tables");
    Config::loadTables();
    configtest::installUser();
    // Each member gets a value that differs from its starting value, since a member already at its
    // default would prove nothing.
    Config::_isPlaySound = false;
    Config::_isNewbie = false;
    Config::_isLoginFb = true;
    Config::_drop_num = 4;
    Config::_weekend = 3;
    Config::_saveNo = 2;
    Config::_saveKey = "key";
    Config::_checkItem.push_back(stItemInfo());
    Config::resetForTests();
    EXPECT_TRUE(Config::_baseConfig.empty());
    EXPECT_TRUE(Config::_chaptersInfoConfig.empty());
    EXPECT_TRUE(Config::_itemConfig.empty());
    EXPECT_TRUE(Config::m_efNodes.empty());
    EXPECT_TRUE(Config::_checkItem.empty());
    // These two flags start as true, so a reset that simply cleared every flag to false would be
    // wrong.
    EXPECT_TRUE(Config::_isPlaySound);
    EXPECT_TRUE(Config::_isNewbie);
    EXPECT_FALSE(Config::_isLoginFb);
    EXPECT_EQ(Config::_drop_num, 0);
    EXPECT_EQ(Config::_weekend, 0);
    EXPECT_EQ(Config::_saveNo, 0);
    EXPECT_TRUE(Config::_saveKey.empty());
    // The user is gone after a reset, so a pointer taken from installUser earlier must not be used
    // any more.
    EXPECT_EQ(Config::_pUser, nullptr);
}
