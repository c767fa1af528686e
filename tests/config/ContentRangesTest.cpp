// Content extremes: tuning values, bubble kinds and level values outside the ranges the
// game plays in are clamped at load, each with one logged error naming the file, the key,
// the value and the value used; nesting deep enough to overflow a recursive parser is a
// parse error of that one file.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "TempDir.h"

using configtest::ConfigTest;

namespace {

class ContentRangesTest : public ConfigTest {
protected:
    void SetUp() override {
        ConfigTest::SetUp();
        ASSERT_FALSE(dir.path().empty());
        engine::FileLayer::instance().setRoot(dir.path());
    }
    // Lines of the log that contain the text.
    int linesWith(const std::string& text) const {
        int n = 0;
        for (const engine::LogLine& line : log.getLines()) n += line.message.find(text) != std::string::npos;
        return n;
    }
    TempDir dir{"bubble-ranges"};
};

TEST_F(ContentRangesTest, TuningValuesAreClampedToTheirRanges) {
    struct Case {
        const char* key;
        long long value;
        int used;
    };
    const std::vector<Case> cases = {
        {"bubble_radius", 0, 8},
        {"bubble_radius", 40, 40},
        {"coloumn_max", 1000000000, 20},
        {"coloumn_max", -3, 3},
        {"world_gracity_y", 0, -1},
        {"world_gracity_y", 500, -1},
        {"world_gracity_y", INT_MIN, -100000},
        {"bubble_drop_rest", -5, 0},
        {"bubble_drop_rest", 2000, 1000},
        {"vit_max", 0, 1},
        {"vit_max", INT_MAX, 1000},
        {"bubble_clear_sub_time", INT_MAX, 2000},
        {"over_shoot_num_per", 0, 1},
        {"box_score_3", INT_MAX, 1000000},    // a numbered key takes its prefix's range
        {"box_power_0", -1, 0},
        {"over_shoot_score_2", -7, 0},
        {"some_free_key", INT_MIN, INT_MIN},  // a key without a range stands as it is
    };
    std::string table = "[";
    for (const Case& c : cases) {
        if (table.size() > 1) table += ",";
        table += "{\"id_str\": \"" + std::string(c.key) + "\", \"value\": " + std::to_string(c.value) + "}";
    }
    // Each key once: the table keeps the last duplicate, so one file per case.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
        Config::resetForTests();
        log.clear();
        dir.write("gres/dat/base_config.dat", "[{\"id_str\": \"" + std::string(c.key) +
                                                  "\", \"value\": " + std::to_string(c.value) + "}]");
        Config::loadBaseTable();
        EXPECT_EQ(Config::getBase(c.key), c.used);
        const bool clamped = c.used != c.value;
        EXPECT_EQ(linesWith("base_config.dat element 0: \"" + std::string(c.key) + "\" " + std::to_string(c.value) +
                            " is outside"),
                  clamped ? 1 : 0);
        EXPECT_EQ(log.contains("; using " + std::to_string(c.used)), clamped);
    }
    // All in one file: every value in range at once, one error per value outside.
    Config::resetForTests();
    log.clear();
    dir.write("gres/dat/base_config.dat", table + "]");
    Config::loadBaseTable();
    EXPECT_EQ(linesWith("is outside"), 15);
}

TEST_F(ContentRangesTest, BubbleSpeedsAndScoresAreClamped) {
    dir.write("gres/dat/bubble_config.dat",
              "[{\"id_str\": \"1\", \"speed\": 0, \"score\": -5},"
              " {\"id_str\": \"2\", \"speed\": 2147483647, \"score\": 2147483647},"
              " {\"id_str\": \"3\", \"speed\": 1500, \"score\": -1}]");
    Config::loadBubbleTable();
    EXPECT_EQ(Config::getBubble("1").speed, 100);
    EXPECT_EQ(Config::getBubble("1").score, -1);
    EXPECT_EQ(Config::getBubble("2").speed, 20000);
    EXPECT_EQ(Config::getBubble("2").score, 1000000);
    EXPECT_EQ(Config::getBubble("3").speed, 1500);
    EXPECT_EQ(Config::getBubble("3").score, -1);  // -1: the score the burst computes
    EXPECT_EQ(linesWith("is outside"), 4);
    EXPECT_TRUE(log.contains("bubble_config.dat element 0: \"speed\" 0 is outside 100..20000; using 100"));
}

TEST_F(ContentRangesTest, WhatAStartItemAddsIsClamped) {
    dir.write("gres/dat/item_config.dat",
              "[{\"id_str\": \"upball\", \"value\": 2147483647}, {\"id_str\": \"uptime\", \"value\": -20},"
              " {\"id_str\": \"flower\", \"value\": 2}]");
    Config::loadItemTable();
    EXPECT_EQ(Config::getItem("upball").value, 1000);
    EXPECT_EQ(Config::getItem("uptime").value, 0);
    EXPECT_EQ(Config::getItem("flower").value, 2);
    EXPECT_EQ(linesWith("is outside 0..1000"), 2);
}

TEST_F(ContentRangesTest, LevelValuesAreClamped) {
    dir.write("gres/levels/1.json",
              "{\"down_speed_ratio\": -4, \"init_lines\": 2147483647,"
              " \"win_condition\": {\"type\": 30, \"shoot_num\": 1000000, \"score\": -5, \"time\": 99999,"
              "                     \"collection\": [0, 2147483647, 5]},"
              " \"star_score\": [-1, 2147483647, 300], \"balls\": \"12\","
              " \"boss\": {\"hp\": 0, \"up_balls\": 1000, \"up_interval\": -3, \"pic\": \"b\"}}");
    dir.write("gres/levels/2.json", "{\"down_speed_ratio\": 1e300, \"balls\": \"1\", \"star_score\": [1, 2, 3]}");
    Config::loadLevel(1);
    Config::loadLevel(2);
    const stLevelInfo one = Config::getLevel(1);
    EXPECT_EQ(one.downSpeedRatio, 0.0f);
    EXPECT_EQ(one.initLines, 500);
    EXPECT_EQ(one.shootNum, 999);
    EXPECT_EQ(one.score, 0);
    EXPECT_EQ(one.time, 3600.0f);
    ASSERT_EQ(one.collection.size(), 2u);
    EXPECT_EQ(one.collection[0].count, 10000);
    EXPECT_EQ(one.collection[1].count, 5);
    EXPECT_EQ(one.starScore, (std::vector<int>{0, 100000000, 300}));
    EXPECT_EQ(one.boss.hp, 1);
    EXPECT_EQ(one.boss.upBalls, 50);
    EXPECT_EQ(one.boss.upInterval, 1);
    EXPECT_EQ(Config::getLevel(2).downSpeedRatio, 100.0f);
    for (const char* key : {"\"down_speed_ratio\"", "\"init_lines\" 2147483647 is outside 0..500; using 500",
                            "\"shoot_num\"", "\"score\" -5", "\"time\"", "\"collection\"", "\"star_score\" -1",
                            "\"star_score\" 2147483647", "\"hp\"", "\"up_balls\"", "\"up_interval\""}) {
        EXPECT_TRUE(log.contains(std::string("gres/levels/1.json: ") + key)) << key;
    }
}

// 200,000 '[' overflow a recursive parse; the iterative one reports an error and the
// table or level is left out, while the other files still load.
TEST_F(ContentRangesTest, DeepNestingIsAParseErrorOfThatFileAlone) {
    const std::string deep(200000, '[');
    dir.write("gres/dat/base_config.dat", deep);
    dir.write("gres/dat/bubble_config.dat", "[{\"id_str\": \"1\", \"speed\": 1500}" + std::string(",") + deep);
    dir.write("gres/levels/1.json", deep);
    dir.write("gres/levels/2.json", "{\"balls\": " + deep);
    dir.write("gres/levels/3.json", "{\"balls\": \"12\", \"star_score\": [1, 2, 3]}");
    Config::loadBaseTable();
    Config::loadBubbleTable();
    Config::loadLevels();
    EXPECT_TRUE(Config::_baseConfig.empty());
    EXPECT_TRUE(Config::_bubbleConfig.empty());
    EXPECT_EQ(Config::_levelInfoConfig.size(), 1u);
    EXPECT_EQ(Config::getLevel(3).id, 3);
    EXPECT_EQ(linesWith("Document GetParseError"), 4);
}

}  // namespace
