// A level played by outside touches (the desktop host's level mode without the automatic
// player): each shot a touch fires is reported once, and a tutorial level is followed by
// the automatic player through the overlay's holes, one line per step.
#include <string>

#include "AutoPlayer.h"
#include "LevelTestEnv.h"
#include "PrintedLines.h"
#include "engine/SceneRunner.h"

namespace {

using engine::Vec2;
using leveltest::LevelTest;

class TouchPlayTest : public LevelTest {};

TEST_F(TouchPlayTest, ShotsFiredByTouchesAreReportedOneLineEach) {
    ASSERT_NE(start(1, 1), nullptr);
    ASSERT_TRUE(toReady());
    PrintedLines out;
    AutoPlayer player(layer, out.file());
    player.setAutoFire(false);
    // Left alone, the player fires nothing.
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(player.step(leveltest::kFrame));
    EXPECT_TRUE(player.shots().empty());

    for (float x : {200.0f, 520.0f}) {
        runner().touchBegan(Vec2(x, 900.0f));
        runner().touchMoved(Vec2(x, 900.0f));
        runner().touchEnded(Vec2(x, 900.0f));
        for (int i = 0; i < 120; ++i) player.step(leveltest::kFrame);
    }
    ASSERT_EQ(player.shots().size(), 2u) << out.text();
    EXPECT_LT(player.shots()[0].angle, 0.0f);
    EXPECT_GT(player.shots()[1].angle, 0.0f);
    const AutoPlayer::Result result = player.finish();
    EXPECT_EQ(result.shots, 2);
    EXPECT_NE(out.text().find("shot 2: angle"), std::string::npos) << out.text();
}

TEST_F(TouchPlayTest, TheAutomaticPlayerFollowsTheTutorialThenPlaysOn) {
    Config::_isNewbie = true;
    for (const char* item : {"light", "energy"}) user()->addItemNum(item, 2 - user()->getItemNum(item));
    // None of this one: its step opens the purchase box, which the player closes.
    user()->addItemNum("colour", -user()->getItemNum("colour"));
    ASSERT_NE(start(1, 1), nullptr);
    PrintedLines events;
    AutoPlayer player(layer, nullptr);
    player.setEventOutput(LinePrinter(events.file(), false));
    const AutoPlayer::Result result = player.play(40 * 60 * 10, leveltest::kFrame);
    EXPECT_TRUE(result.finished);
    EXPECT_FALSE(Config::_isNewbie);
    const std::string text = events.text();
    std::size_t at = 0;
    for (const char* line : {"tutorial: step 2, tap the target", "tutorial: step 3, tap the role power",
                             "tutorial: step 5, tap colour", "purchase: none owned of colour; the purchase box is closed",
                             "tutorial: step 6, tap the target", "tutorial: step 7, tap light",
                             "tutorial: step 9, tap energy", "tutorial: step 11, tap the target"}) {
        at = text.find(line, at);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << text;
    }
}

}  // namespace
