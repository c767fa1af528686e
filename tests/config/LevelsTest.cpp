// Level files: the id list, the reading rules (board rows, goal category,
// queue, boss, collection goals) and broken or missing files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigTestSupport.h"

using configtest::ConfigTest;

namespace {

using Row = std::vector<std::string>;

// Parses a level document from text into a record.
bool parse(const std::string& json, stLevelInfo& out, int id = 7) {
    // The result is readLevel's own: true for an object root even when members are bad, false for
    // any other root. Text that does not parse is a mistake in the test and is reported here.
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    EXPECT_FALSE(doc.HasParseError()) << json;
    return configjson::readLevel(id, doc, "test.json", out);
}

// winCondition and extra are pasted in as raw JSON, so extra has to begin with a comma. balls goes
// between quotes and must already be escaped as a JSON string body.
std::string level(const std::string& winCondition, const std::string& balls, const std::string& extra = "") {
    return "{\"down_speed_ratio\": 1, \"init_lines\": 5, \"win_condition\": " + winCondition +
           ", \"star_score\": [1, 2, 3], \"balls\": \"" + balls + "\"" + extra + "}";
}

}  // namespace

TEST(LevelIds, AreOneToTwoHundredThenTheTenThousandsThenTwentyThousand) {
    std::vector<int> ids = Config::levelIds();
    // 200 + 10 + 1 = 211 ids: indexes 0 to 199 hold 1 to 200, indexes 200 to 209 hold 10000 to
    // 10009, and index 210 holds 20000.
    ASSERT_EQ(ids.size(), 211u);
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids[199], 200);
    EXPECT_EQ(ids[200], 10000);
    EXPECT_EQ(ids[209], 10009);
    EXPECT_EQ(ids.back(), 20000);
    for (size_t i = 1; i < ids.size(); ++i) {
        // Strictly ascending, which also rules out duplicates.
        EXPECT_LT(ids[i - 1], ids[i]);
    }
}

// Rows are keyed by line number and the map has gaps: "1234", an empty line and "55" give rows 0
// and 2 and no row 1. Short rows are filled up with "0" to ten cells, and longer rows are not cut.
TEST_F(ConfigTest, BoardRowsFollowTheLinesOfTheText) {
    struct Case {
        // Escaped twice: the C++ text \\r reaches the parser as \r, which JSON turns into the
        // carriage return that the row splitter sees.
        const char* balls;  // JSON string body
        std::map<int, Row> rows;
    };
    const Row padded1234 = {"1", "2", "3", "4", "0", "0", "0", "0", "0", "0"};
    const Row padded55 = {"5", "5", "0", "0", "0", "0", "0", "0", "0", "0"};
    const std::vector<Case> cases = {
        // An empty line counts but stores nothing.
        {"1234\\r\\n\\r\\n55", {{0, padded1234}, {2, padded55}}},
        // A trailing CR LF leaves an empty last line.
        {"1234\\r\\n55\\r\\n", {{0, padded1234}, {1, padded55}}},
        {"", {}},
        // Longer than ten: every cell is kept.
        {"123456789012", {{0, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "1", "2"}}}},
        {"1234567890", {{0, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}}}},
        // A final bare CR moves past the end of the text.
        {"55\\r", {{0, padded55}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balls);
        stLevelInfo info;
        ASSERT_TRUE(parse(level("{\"type\": 10}", c.balls), info));
        EXPECT_EQ(info.balls, c.rows);
    }
}

// The expected values follow one order of tests. A boss gives 0 whatever the type, so 44 with a
// boss is 0 and not 4. Without a boss, a last digit of 4 gives 4, as for 34, 14 and 4. Otherwise
// it is the type divided by ten: 21 gives 2 and 53 gives 5. Negative types have no last digit of
// 4, since -14 % 10 is -4, and division drops the fraction: -14 gives -1 and -4 gives 0.
TEST_F(ConfigTest, GoalCategoryFromTypeAndBoss) {
    struct Case {
        int type;
        bool boss;
        int winType;
    };
    const std::vector<Case> cases = {
        {21, false, 2}, {34, false, 4}, {14, false, 4}, {4, false, 4},  {30, true, 0},
        {44, true, 0},  {10, false, 1}, {53, false, 5}, {-4, false, 0}, {-14, false, -1},
    };
    const std::string boss = ", \"boss\": {\"hp\": 9, \"up_balls\": 2, \"up_interval\": 4, \"pic\": \"boss_2\"}";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        stLevelInfo info;
        ASSERT_TRUE(parse(level("{\"type\": " + std::to_string(c.type) + "}", "1", c.boss ? boss : ""), info));
        EXPECT_EQ(info.winType, c.winType);
        if (c.boss) {
            EXPECT_EQ(info.boss.hp, 9);
            EXPECT_EQ(info.boss.upBalls, 2);
            EXPECT_EQ(info.boss.upInterval, 4);
            EXPECT_EQ(info.boss.pic, "boss_2");
        } else {
            // Without a boss member the record keeps its empty boss, so hp 0 marks a level that
            // has none.
            EXPECT_EQ(info.boss.hp, 0);
            EXPECT_TRUE(info.boss.pic.empty());
        }
    }
}

TEST_F(ConfigTest, LauncherQueueAndLimits) {
    stLevelInfo info;
    ASSERT_TRUE(parse(level("{\"type\": 20, \"time\": 90, \"shoot_num\": 25, \"score\": 4000}", "1", ", \"wait_balls\": \"1c2\""), info, 42));
    // The id comes from the caller's argument, as the document carries none.
    EXPECT_EQ(info.id, 42);
    // One cell per character as in the board rows, but without filling up to ten.
    EXPECT_EQ(info.waitBalls, (Row{"1", "c", "2"}));
    EXPECT_EQ(info.time, 90.0f);
    EXPECT_EQ(info.shootNum, 25);
    EXPECT_EQ(info.score, 4000);
    EXPECT_EQ(info.initLines, 5);
    EXPECT_EQ(info.starScore, (std::vector<int>{1, 2, 3}));

    // Limits that the win condition leaves out stay 0, and the queue and the goals stay empty.
    stLevelInfo bare;
    ASSERT_TRUE(parse(level("{\"type\": 30}", "1"), bare));
    EXPECT_TRUE(bare.waitBalls.empty());
    EXPECT_EQ(bare.shootNum, 0);
    EXPECT_EQ(bare.score, 0);
    EXPECT_EQ(bare.time, 0.0f);
    EXPECT_TRUE(bare.collection.empty());
}

TEST_F(ConfigTest, DescentRatioIsReadAsANumber) {
    // "2" and "0" are integers in JSON and "1.25" is a fraction; the reader has to accept both
    // forms.
    for (const char* ratio : {"1.25", "2", "0"}) {
        SCOPED_TRACE(ratio);
        stLevelInfo info;
        const std::string json = std::string("{\"down_speed_ratio\": ") + ratio +
                                 ", \"init_lines\": 1, \"win_condition\": {\"type\": 10}, \"star_score\": [], \"balls\": \"\"}";
        ASSERT_TRUE(parse(json, info));
        EXPECT_EQ(info.downSpeedRatio, static_cast<float>(std::stod(ratio)));
    }
}

TEST_F(ConfigTest, CollectionGoalsSkipZeroCountsAndUsePositionKinds) {
    useFixture("levels");
    // Must come before the parse, because readLevel looks the kinds up in the bubble table while
    // it builds the goals.
    Config::loadBubbleTable();
    stLevelInfo info;
    // The position in the array selects the bubble kind and the number there is the count.
    // Positions 1, 4 and 6 hold 3, 2 and 5 and become goals; zeros and the -1 are passed over.
    ASSERT_TRUE(parse(level("{\"type\": 4, \"collection\": [0, 3, 0, 0, 2, -1, 5]}", "1"), info));
    ASSERT_EQ(info.collection.size(), 3u);
    EXPECT_EQ(info.collection[0].bubble.idStr, "7");
    EXPECT_EQ(info.collection[0].bubble.uiStr, "bubble_7");
    EXPECT_EQ(info.collection[0].count, 3);
    EXPECT_EQ(info.collection[1].bubble.idStr, "m");
    EXPECT_EQ(info.collection[1].count, 2);
    // Position 6 is kind "12", which the bubble table lacks: the default record.
    EXPECT_TRUE(info.collection[2].bubble.idStr.empty());
    // A kind that the table lacks still makes a goal with its count; only the bubble record is
    // empty.
    EXPECT_EQ(info.collection[2].count, 5);
}

TEST_F(ConfigTest, BadLevelMembersAreLoggedAndSkipped) {
    // Bad members do not make the level fail: readLevel still returns true, and each bad member
    // keeps the value of a fresh record.
    stLevelInfo info;
    ASSERT_TRUE(parse("{\"down_speed_ratio\": \"fast\", \"init_lines\": 6, \"win_condition\": {\"type\": 21, \"time\": 12.5, "
                      "\"collection\": [1, \"x\", 2]}, \"star_score\": [10, \"x\", 30], \"balls\": 7, \"wait_balls\": 3, "
                      "\"boss\": []}",
                      info));
    EXPECT_EQ(info.downSpeedRatio, 0.0f);
    EXPECT_EQ(info.initLines, 6);
    EXPECT_EQ(info.winType, 2);  // a boss that is not an object is ignored
    EXPECT_EQ(info.time, 0.0f);
    // The bad entry is dropped and the rest close up, so 30 moves from index 2 to index 1.
    EXPECT_EQ(info.starScore, (std::vector<int>{10, 30}));
    EXPECT_TRUE(info.balls.empty());
    EXPECT_TRUE(info.waitBalls.empty());
    ASSERT_EQ(info.collection.size(), 2u);
    // Entry 2 of the array: the bad entry before it is skipped, but it still counts as a position
    // in the file.
    EXPECT_EQ(info.collection[1].count, 2);
    for (const char* text : {"test.json: \"down_speed_ratio\" is missing or not a number",
                             "test.json: \"time\" is missing or not an integer", "test.json: \"star_score\"",
                             "test.json: \"balls\" is missing or not a string", "test.json: \"wait_balls\"",
                             "test.json: \"boss\" is missing or not an object", "\"collection\" entry 1"}) {
        EXPECT_TRUE(log.contains(text)) << text;
    }

    stLevelInfo missing;
    ASSERT_TRUE(parse("{}", missing, 3));
    // Even an empty object gives a record with its id.
    EXPECT_EQ(missing.id, 3);
    EXPECT_TRUE(log.contains("test.json: \"win_condition\" is missing or not an object"));

    stLevelInfo notObject;
    rapidjson::Document doc;
    doc.Parse("[1]");
    // A root of another type is the case that returns false, and the caller then has no level to
    // store.
    EXPECT_FALSE(configjson::readLevel(1, doc, "array.json", notObject));
    EXPECT_TRUE(log.contains("array.json: the root is not an object"));
}

TEST_F(ConfigTest, LevelFilesAreLoadedByIdAndBrokenOrMissingOnesSkipped) {
    useFixture("levels");
    Config::loadBubbleTable();
    Config::loadLevels();

    // 1 and 200 are good, 20000 has bad members; 10000 does not parse, 10009 is no object.
    ASSERT_EQ(Config::_levelInfoConfig.size(), 3u);
    stLevelInfo one = Config::getLevel(1);
    EXPECT_EQ(one.id, 1);
    EXPECT_FLOAT_EQ(one.downSpeedRatio, 1.5f);
    EXPECT_EQ(one.winType, 4);
    EXPECT_EQ(one.shootNum, 30);
    ASSERT_EQ(one.collection.size(), 2u);
    EXPECT_EQ(one.collection[0].bubble.idStr, "7");
    EXPECT_EQ(one.collection[1].bubble.idStr, "m");
    EXPECT_EQ(one.balls.size(), 2u);
    EXPECT_EQ(one.balls.count(1), 0u);
    EXPECT_EQ(one.waitBalls.size(), 3u);

    stLevelInfo boss = Config::getLevel(200);
    EXPECT_EQ(boss.winType, 0);
    EXPECT_EQ(boss.boss.hp, 12);
    EXPECT_EQ(boss.time, 90.0f);
    EXPECT_EQ(boss.score, 5000);
    EXPECT_EQ(boss.balls.at(0), (Row{"0", "b", "0", "0", "0", "0", "0", "0", "0", "0"}));

    EXPECT_EQ(Config::getLevel(20000).winType, 2);
    // An id that was not loaded gives a default record, recognised by its id of 0.
    EXPECT_EQ(Config::getLevel(10000).id, 0);
    EXPECT_EQ(Config::getLevel(10009).id, 0);
    EXPECT_EQ(Config::getLevel(2).id, 0);

    size_t missing = 0;
    size_t unparsed = 0;
    for (const engine::LogLine& line : log.getLines()) {
        missing += line.message.find("json path not exist.") != std::string::npos;
        unparsed += line.message.find("Document GetParseError") != std::string::npos;
    }
    // 211 ids less the five files that exist.
    EXPECT_EQ(missing, 206u);
    EXPECT_EQ(unparsed, 1u);
    EXPECT_TRUE(log.contains("gres/levels/10000.json"));
    EXPECT_TRUE(log.contains("gres/levels/10009.json: the root is not an object"));
    EXPECT_TRUE(log.contains("gres/levels/20000.json: \"balls\""));
}
