// Whole levels played from a seed through the touch path by the desktop host's automatic
// player: wins of every goal category, a loss with its declined revive, the timed match,
// and the same seed replaying the same game.
#include <climits>
#include <string>
#include <vector>

#include "AutoPlayer.h"
#include "LevelTestEnv.h"
#include "PrintedLines.h"

namespace {

using namespace leveltest;

constexpr long kFrameCap = 40 * 60 * 10;

class LevelPlayTest : public LevelTest {
protected:
    AutoPlayer::Result playLevel(int level, uint32_t seed, eGameType type = kGameStory,
                                 std::vector<AutoPlayer::ShotLine>* shots = nullptr, std::FILE* out = nullptr) {
        engine::Random::seed(seed);
        const int chapter = type == kGameTime ? Config::getChaptersID(1) : Config::getChaptersID(level);
        NewGameLayer* l = start(chapter, type == kGameTime ? 4 : level, type);
        if (l == nullptr) return {};
        AutoPlayer player(l, out);
        AutoPlayer::Result result = player.play(kFrameCap, kFrame);
        if (shots != nullptr) *shots = player.shots();
        return result;
    }
};

TEST_F(LevelPlayTest, StoryLevelsOfEveryGoalAreWonThroughTheTouchPath) {
    struct Case {
        int level;
        const char* goal;
    };
    const Case cases[] = {{1, "shots"}, {2, "time"}, {4, "key"}, {5, "collection"}, {6, "boss"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("level ") + std::to_string(c.level) + ", " + c.goal);
        std::vector<AutoPlayer::ShotLine> shots;
        AutoPlayer::Result result = playLevel(c.level, 11, kGameStory, &shots);
        ASSERT_TRUE(result.finished) << "no result after " << result.frames << " frames";
        EXPECT_EQ(result.dialog, "win");
        EXPECT_EQ(result.win, 1);
        EXPECT_GE(result.stars, 1);
        EXPECT_EQ(user()->getWin(), 1);
        EXPECT_EQ(user()->getCurScore(), result.score);
        EXPECT_EQ(layer->dialogs.winCount, 1);
        EXPECT_EQ(layer->dialogs.winType, 0);
        EXPECT_EQ(layer->gameState, kStateResult);
        ASSERT_FALSE(shots.empty());
        EXPECT_EQ(static_cast<int>(shots.size()), result.shots);
        int burst = 0;
        for (const AutoPlayer::ShotLine& s : shots) burst += s.burst;
        EXPECT_GT(burst, 0);
        if (layer->levelInfo.shootNum > 0) {
            EXPECT_LE(result.shots, layer->levelInfo.shootNum + Config::getItem("upball").value);
        }
        runner().reset();
        engine::AutoreleasePool::drain();
    }
}

TEST_F(LevelPlayTest, RunningOutOfShotsLosesAndTheDeclinedReviveOpensTheFailDialog) {
    Config::_levelInfoConfig[3].shootNum = 3;
    std::vector<AutoPlayer::ShotLine> shots;
    AutoPlayer::Result result = playLevel(3, 11, kGameStory, &shots);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.dialog, "fail");
    EXPECT_EQ(result.win, 0);
    EXPECT_EQ(result.shots, 3);
    EXPECT_EQ(layer->shotsLeft, 0);
    EXPECT_EQ(layer->dialogs.reviveCount, 1);
    EXPECT_EQ(layer->dialogs.failCount, 1);
    EXPECT_EQ(layer->dialogs.winCount, 0);
    EXPECT_FALSE(layer->logic->bubbleList.empty());
    for (const AutoPlayer::ShotLine& s : shots) EXPECT_TRUE(s.snapped);
}

TEST_F(LevelPlayTest, TheTimedMatchIsPlayedToTheEndOfItsClock) {
    user()->setTimeID(1);
    Config::_timeConfig[1].time = 20.0f;
    AutoPlayer::Result result = playLevel(0, 3, kGameTime);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.dialog, "win");
    EXPECT_EQ(layer->dialogs.winType, 1);
    EXPECT_EQ(layer->timeModeLeft, 0.0f);
    EXPECT_GT(result.shots, 5);
    EXPECT_GT(result.score, 0);
    EXPECT_EQ(user()->getWin(), result.score >= layer->timeInfo.score ? 1 : 0);
    // The clock's 20 s, then the result waits for the falling bubbles.
    EXPECT_GE(result.seconds, 20.0);
    EXPECT_TRUE(layer->logic->fallList.empty());
}

// Every score the tables give at the top of its range, skill bonuses and a purse at the
// top of the int range: a story level and the timed match play to their result with the
// score, the coins and the day's counters stopping at INT_MAX (the sanitizer build turns
// any overflow on the way into a failure).
TEST_F(LevelPlayTest, ExtremeScoresPlayToTheResultWithoutOverflow) {
    Config::_baseConfig["bubble_score_base"] = 1000000;
    Config::_baseConfig["bubble_coin"] = 100000;
    for (int i = 0; i <= 5; ++i) {
        Config::_baseConfig["box_score_" + std::to_string(i)] = 1000000;
        Config::_baseConfig["over_shoot_score_" + std::to_string(i)] = 1000000;
    }
    for (auto& bubble : Config::_bubbleConfig) {
        if (bubble.second.score != -1) bubble.second.score = 1000000;
    }
    for (int position : {1, 3}) {
        for (auto& record : Config::_enhanceInfo[position]) record.second.activeValue = INT_MAX;
    }
    engine::Settings::instance().setInt("Task_8", INT_MAX - 1);
    for (eGameType type : {kGameStory, kGameTime}) {
        SCOPED_TRACE(type == kGameTime ? "timed match" : "story level 1");
        user()->setCoin(INT_MAX - 1);
        user()->setTimeID(1);
        Config::_timeConfig[1].time = 10.0f;
        AutoPlayer::Result result = playLevel(1, 11, type);
        ASSERT_TRUE(result.finished) << "no result after " << result.frames << " frames";
        EXPECT_EQ(result.dialog, "win");
        EXPECT_EQ(user()->getCurScore(), INT_MAX);
        EXPECT_EQ(user()->getCoin(), INT_MAX);
        EXPECT_EQ(settingInt("Task_8"), INT_MAX);
        runner().reset();
        engine::AutoreleasePool::drain();
    }
    EXPECT_EQ(user()->getWeekAllScore(), INT_MAX);
}

TEST_F(LevelPlayTest, TheSameSeedReplaysTheSameGame) {
    auto lines = [this](uint32_t seed) {
        std::vector<AutoPlayer::ShotLine> shots;
        AutoPlayer::Result result = playLevel(7, seed, kGameStory, &shots);
        std::vector<std::string> out;
        char buf[160];
        for (const AutoPlayer::ShotLine& s : shots) {
            std::snprintf(buf, sizeof buf, "%d %.3f %d %d %d %d %d", s.number, s.angle, s.row, s.col, s.burst,
                          s.dropped, s.score);
            out.push_back(buf);
        }
        out.push_back("result " + std::to_string(result.win) + " " + std::to_string(result.score) + " " +
                      std::to_string(result.stars) + " " + std::to_string(result.frames));
        runner().reset();
        engine::AutoreleasePool::drain();
        return out;
    };
    const std::vector<std::string> first = lines(21);
    EXPECT_GT(first.size(), 3u);
    EXPECT_EQ(lines(21), first);
    EXPECT_NE(lines(22), first);
}

// Levels of every goal, bounces off both walls and the timed match, on fixed seeds, print
// the same shot lines and results as when this digest was pinned.
TEST_F(LevelPlayTest, SeededLevelsPrintThePinnedLines) {
    PrintedLines out;
    for (int level : {1, 3, 4, 5, 6, 7}) {
        std::fprintf(out.file(), "level %d\n", level);
        playLevel(level, 11, kGameStory, nullptr, out.file());
        runner().reset();
        engine::AutoreleasePool::drain();
    }
    user()->setTimeID(1);
    Config::_timeConfig[1].time = 20.0f;
    std::fprintf(out.file(), "timed match\n");
    playLevel(0, 3, kGameTime, nullptr, out.file());
    EXPECT_EQ(fnv1a(out.text()), 0xf4c93e4c1454821bULL) << std::hex << fnv1a(out.text()) << "\n" << out.text();
}

}  // namespace
