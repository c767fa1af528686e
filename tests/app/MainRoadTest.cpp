// The game from launch, played by the host's automatic player through the touch path:
// a fresh data folder up to a won stage in the saved profile, a second launch on the same
// folder that goes on from there, the stage entry's refusal, and the frame cap that keeps
// the road from hanging.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "BuildSettings.h"
#include "JavaStandIn.h"
#include "MainRoadPlayer.h"
#include "PrintedLines.h"
#include "config/Config.h"
#include "engine/Audio.h"
#include "engine/Clock.h"
#include "engine/FileLayer.h"
#include "engine/JavaCall.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "engine/Settings.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture.h"
#include "engine/Widget.h"
#include "game/NewGameLayer.h"
#include "model/User.h"
#include "scene/BoxTop.h"
#include "scene/FormMenu.h"
#include "store/PaySettlement.h"

namespace {

constexpr int64_t kNow = 19700LL * 86400 + 1234;

std::string contentRoot() {
    const char* env = std::getenv("BUBBLE_CONTENT");
    if (env != nullptr && *env != '\0') return env;
    return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "content").string();
}

using Output = PrintedLines;

class MainRoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/bubble-road-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        data_ = pattern;
        engine::Clock::setFixed(kNow);
    }

    void TearDown() override {
        shutDown();
        engine::Clock::useSystem();
        std::error_code ec;
        std::filesystem::remove_all(data_, ec);
    }

    // A start of the process on the data folder, as the host does it: the loading scene runs.
    void launch() {
        shutDown();
        engine::FileLayer::instance().setRoot(contentRoot());
        ASSERT_TRUE(engine::Settings::instance().open(data_));
        standIn_.install();
        app_ = new AppDelegate();
        app_->application()->contextAttributes();
        ASSERT_TRUE(app_->application()->onLaunch());
    }

    // The end of the process: nothing of it is left for the next launch but the data folder.
    void shutDown() {
        engine::TextureCache::instance().cancelAsync();
        engine::SceneRunner::instance().reset();
        engine::NotificationCenter::instance().clear();
        engine::AutoreleasePool::drain();
        Config::resetForTests();
        BoxTop::resetCountdown();
        if (app_ != nullptr) {
            delete app_;
            app_ = nullptr;
            standIn_.uninstall();
        }
        engine::Settings::instance().close();
        engine::JavaCall::clearInProcess();
        engine::LayoutLoader::clearCache();
        engine::SpriteFrameCache::instance().clear();
        engine::TextureCache::instance().clear();
        engine::FileLayer::instance().reset();
        engine::Audio::instance().reset();
    }

    MainRoadPlayer::Result play(int stages, const Output& out, long stepCap = 6000) {
        MainRoadPlayer::Options options;
        options.stages = stages;
        options.stepFrameCap = stepCap;
        MainRoadPlayer player(out.file(), options);
        return player.run();
    }

    // The profile as the next launch reads it from the data folder.
    User* savedProfile() {
        engine::Settings::instance().close();
        EXPECT_TRUE(engine::Settings::instance().open(data_));
        Config::destroyUser();
        return Config::getUser();
    }

    std::string data_;
    JavaStandIn standIn_;
    AppDelegate* app_ = nullptr;
    engine::LogCapture log_;
};

TEST_F(MainRoadTest, FreshDataFolderWinsStageOneAndSavesIt) {
    launch();
    Output out;
    const MainRoadPlayer::Result result = play(1, out);
    ASSERT_EQ(result.outcome, MainRoadPlayer::Outcome::Finished) << result.message << "\n" << out.text();
    EXPECT_EQ(result.exitCode(), 0);
    ASSERT_EQ(result.stages.size(), 1u);
    EXPECT_EQ(result.stages[0].stage, 1);
    EXPECT_TRUE(result.stages[0].won) << out.text();

    // Every screen of a first start, in order, each reached by a tap.
    const std::string text = out.text();
    std::size_t at = 0;
    // A new player: the tutorial's holes lead from the map through the stage entry and
    // each guided step of the first level.
    for (const char* line : {"scene: LoadingScene", "scene: FormMenu", "scene: ComicScene", "scene: FormStage (chapter 1)",
                             "tutorial: the map's first stage, tap the hole at (360, 300)",
                             "dialog: BoxStage (stage entry, stage 1)",
                             "tutorial: the stage entry's item, tap the hole at (360, 570)",
                             "tutorial: the stage entry's start, tap the hole at (360, 270)",
                             "scene: NewGameLayer (stage 1, story)", "tutorial: step 2, tap the target",
                             "tutorial: step 3, tap the role power", "tutorial: step 4, tap the target",
                             "tutorial: step 5, tap colour", "tutorial: step 6, tap the target",
                             "tutorial: step 7, tap light", "tutorial: step 8, tap the target",
                             "tutorial: step 9, tap energy", "tutorial: step 10, tap the target",
                             "tutorial: step 11, tap the target", "dialog: BoxWin (stage won)",
                             "level: stage 1 won", "tap: \"continue\"", "scene: FormStage (chapter 1)",
                             "current chapter 1, current stage 2"}) {
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << text;
        at = found;
    }

    User* saved = savedProfile();
    ASSERT_NE(saved, nullptr);
    EXPECT_GE(saved->getStageStar(1), 1);
    EXPECT_EQ(saved->getStageStar(1), result.stages[0].stars);
    EXPECT_EQ(saved->getStageStar(2), 0);
    EXPECT_EQ(engine::Settings::instance().getInt("firstInGame", 0), 1);
    EXPECT_FALSE(engine::Settings::instance().getBool("IsNewbie", true)) << "the tutorial ended";
    EXPECT_EQ(saved->getNewbie(), 1);

    // Every layout, node and frame the road went through is in the content.
    for (const engine::LogLine& line : log_.getLines()) {
        EXPECT_NE(line.level, engine::LogLevel::Error) << "[" << line.tag << "] " << line.message;
    }
}

TEST_F(MainRoadTest, SecondLaunchGoesOnFromTheSavedProgress) {
    launch();
    Output first;
    ASSERT_EQ(play(1, first).outcome, MainRoadPlayer::Outcome::Finished) << first.text();

    launch();
    Output second;
    const MainRoadPlayer::Result result = play(2, second);
    ASSERT_EQ(result.outcome, MainRoadPlayer::Outcome::Finished) << result.message << "\n" << second.text();
    EXPECT_FALSE(second.has("scene: ComicScene")) << second.text();
    EXPECT_TRUE(second.has("scene: FormMenu"));
    ASSERT_EQ(result.stages.size(), 2u);
    EXPECT_EQ(result.stages[0].stage, 2);
    EXPECT_EQ(result.stages[1].stage, 3);

    User* saved = savedProfile();
    for (int stage : {1, 2, 3}) EXPECT_GE(saved->getStageStar(stage), 1) << "stage " << stage;
}

// Two stages from launch on a fixed seed print the same road as when this digest was
// pinned; a change of play, content or of the player's choice shows here.
TEST_F(MainRoadTest, ASeededRoadPrintsThePinnedLines) {
    launch();
    engine::Random::seed(5);
    Output out;
    const MainRoadPlayer::Result result = play(2, out);
    ASSERT_EQ(result.outcome, MainRoadPlayer::Outcome::Finished) << result.message << "\n" << out.text();
    EXPECT_EQ(fnv1a(out.text()), 0x99105a989c28f55eULL) << std::hex << fnv1a(out.text()) << "\n" << out.text();
}

TEST_F(MainRoadTest, ALostStageDeclinesTheReviveAndReturnsThroughTheFailDialog) {
    launch();
    Output out;
    MainRoadPlayer::Options options;
    options.stages = 1;
    // Two shots cannot clear the first level: it ends lost with bubbles left.
    int vitInLevel = -1;
    options.onLevelStart = [&vitInLevel](NewGameLayer* level) {
        level->shotsLeft = 2;
        vitInLevel = Config::getUser()->getVit();
    };
    // The map's first tick fills stamina to the cap.
    const int cap = Config::getUser()->getVitMax();
    MainRoadPlayer player(out.file(), options);
    const MainRoadPlayer::Result result = player.run();
    ASSERT_EQ(result.outcome, MainRoadPlayer::Outcome::Finished) << result.message << "\n" << out.text();
    ASSERT_EQ(result.stages.size(), 1u);
    EXPECT_FALSE(result.stages[0].won);

    const std::string text = out.text();
    std::size_t at = 0;
    for (const char* line : {"dialog: BoxRevive (revive offer)", "tap: \"exit\" (no revive)", "dialog: BoxFail (stage lost)",
                             "level: stage 1 lost", "tap: \"continue\"", "scene: FormStage (chapter 1)",
                             "current chapter 1, current stage 1"}) {
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << text;
        at = found;
    }
    EXPECT_EQ(text.find("no revive dialog appeared"), std::string::npos);

    // The start was paid for and the stage is still to be won.
    User* saved = savedProfile();
    EXPECT_EQ(saved->getStageStar(1), 0);
    EXPECT_EQ(vitInLevel, cap - 5);
    EXPECT_EQ(saved->getVit(), vitInLevel);
}

TEST_F(MainRoadTest, TooLittleStaminaStopsCleanlyAtTheStageEntry) {
    launch();
    // Run up to the menu, then leave the player with less than one start of stamina, and
    // no time away for the top bar to pay back.
    MainRoadPlayer watcher(nullptr);
    for (int i = 0; i < 6000 && engine::SceneRunner::instance().getRunningScene() != nullptr; ++i) {
        engine::Scene* scene = engine::SceneRunner::instance().getRunningScene();
        if (!scene->getChildren().empty() && dynamic_cast<FormMenu*>(scene->getChildren().front()) != nullptr) break;
        watcher.frame();
    }
    User* user = Config::getUser();
    user->setVit(3);
    const int coins = user->getCoin();
    Config::saveUserData(true);
    engine::Settings::instance().setInt("SavedTime", static_cast<int>(engine::Clock::getEpochSeconds()));

    Output out;
    const MainRoadPlayer::Result result = play(3, out);
    EXPECT_EQ(result.outcome, MainRoadPlayer::Outcome::Refused) << result.message << "\n" << out.text();
    EXPECT_EQ(result.exitCode(), 0);
    EXPECT_TRUE(result.stages.empty());
    EXPECT_NE(result.message.find("stamina 3"), std::string::npos) << result.message;
    EXPECT_TRUE(out.has("dialog: BoxStage (stage entry, stage 1)")) << out.text();
    EXPECT_FALSE(out.has("scene: NewGameLayer (stage 1, story)"));

    // Nothing was taken.
    User* saved = savedProfile();
    EXPECT_EQ(saved->getVit(), 3);
    EXPECT_EQ(saved->getCoin(), coins);
    EXPECT_EQ(saved->getStageStar(1), 0);
}

TEST_F(MainRoadTest, AStepBeyondItsFrameCapStopsWithAMessage) {
    launch();
    Output out;
    // The menu comes more than a second after the last texture: 5 frames cannot reach it.
    const MainRoadPlayer::Result result = play(1, out, 5);
    EXPECT_EQ(result.outcome, MainRoadPlayer::Outcome::Stuck);
    EXPECT_NE(result.exitCode(), 0);
    EXPECT_NE(result.message.find("the main menu did not happen within 5 frames"), std::string::npos) << result.message;
    EXPECT_NE(out.text().find("stuck: the main menu"), std::string::npos) << out.text();
}

TEST_F(MainRoadTest, TheTicketsOfTheThirdStartTakeTheRoadThroughATimedMatch) {
    launch();
    Output out;
    const MainRoadPlayer::Result result = play(4, out);
    ASSERT_EQ(result.outcome, MainRoadPlayer::Outcome::Finished) << result.message << "\n" << out.text();
    ASSERT_EQ(result.stages.size(), 4u);
    ASSERT_EQ(result.timed.size(), 1u) << out.text();

    // After the third stage, from the bottom bar into the match and back to the same map.
    const std::string text = out.text();
    std::size_t at = text.find("level: stage 3 ");
    ASSERT_NE(at, std::string::npos) << text;
    for (const char* line : {"scene: FormStage (chapter 1)", "tap: \"btn_8\" (timed match, 2 ticket(s))",
                             "dialog: BoxTimeStage (timed-match entry)", "tap: \"start\" (timed match)",
                             "scene: NewGameLayer (stage 4, timed match)", "dialog: BoxWin (timed match ended)",
                             "timed match: score ", "scene: FormStage (chapter 1)",
                             "dialog: BoxTimeStage (timed-match entry)", "tap: \"exit\" (timed-match entry)",
                             "tap: \"stage_4\" (stage 4 of chapter 1)", "current chapter 1, current stage 5"}) {
        const std::size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << text;
        at = found;
    }
    const MainRoadPlayer::TimedRecord& timed = result.timed[0];
    EXPECT_GT(timed.score, 0);
    EXPECT_EQ(timed.dailyTier > 0, out.has("timed match: daily tier 1 collected")) << text;

    // One of the two tickets is left; the score is the week's; a collected tier is stored.
    engine::Settings& settings = engine::Settings::instance();
    EXPECT_EQ(settings.getInt("WeekMatchTicket", 0), 1);
    EXPECT_EQ(settings.getInt("DailyMatchLv", 0), timed.dailyTier);
    EXPECT_EQ(savedProfile()->getWeekAllScore(), timed.score);
}

// Past the tutorial's stage: the sign-in collected when the map opens it, the finished
// "Play 3 levels" claimed from the task dialog the badge points to, a pack bought with
// diamonds in the shop on the way; each grant printed and saved.
TEST_F(MainRoadTest, TheRoadCollectsTheSignInClaimsAFinishedTaskAndBuysAPack) {
    launch();
    Output out;
    const MainRoadPlayer::Result result = play(5, out);
    ASSERT_EQ(result.outcome, MainRoadPlayer::Outcome::Finished) << result.message << "\n" << out.text();
    const std::string text = out.text();
    const std::vector<std::vector<const char*>> runs = {
        {"level: stage 1 won", "scene: FormStage (chapter 1)", "dialog: BoxSign (sign-in)", "grant: ",
         "dialog: BoxReward (reward list)",
         "tap: \"btn_ok\" (reward list)", "sign-in: day 1 claimed", "tap: \"okBtn\" (sign-in)",
         "tap: \"stage_2\""},
        {"tap: \"btn_2\" (tasks: the badge shows one finished)", "dialog: BoxTask (tasks)",
         "tap: \"sure\" (claim: Play 3 levels)", "grant: coin x150", "dialog: BoxReward (reward list)",
         "tap: \"exit\" (tasks)"},
        {"tap: \"btn_4\" (shop)", "dialog: BoxShop (shop)", "tap: \"buy_btn\" (shop: Item pack for 50 diamonds)",
         "grant: light x2", "grant: colour x2", "grant: energy x2", "shop: bought Item pack",
         "dialog: BoxReward (reward list)", "tap: \"exit\" (shop)", "tap: \"stage_5\""},
    };
    for (const auto& run : runs) {
        std::size_t at = 0;
        for (const char* line : run) {
            const std::size_t found = text.find(line, at);
            ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << text;
            at = found;
        }
    }
    EXPECT_EQ(text.find("payment settled"), std::string::npos) << "no real money is spent on the way";

    engine::Settings& settings = engine::Settings::instance();
    EXPECT_TRUE(settings.getBool("IsFinishTask_1", false));
    User* saved = savedProfile();
    EXPECT_EQ(saved->getSignDay(), 1);
    EXPECT_NE(saved->getSignState(Config::getTodayTime()), 0);

    // The next launch opens on the sixth stage, where the map offers the paid pack: it is
    // put off before the bar is used (here for the ticket left from the timed match).
    launch();
    Output next;
    const MainRoadPlayer::Result again = play(1, next);
    ASSERT_EQ(again.outcome, MainRoadPlayer::Outcome::Finished) << again.message << "\n" << next.text();
    const std::string later = next.text();
    const std::size_t declined = later.find("tap: \"exit\" (BoxFirstCharge (first-purchase pack))");
    ASSERT_NE(declined, std::string::npos) << later;
    EXPECT_LT(declined, later.find("tap: \"btn_8\"")) << later;
    EXPECT_FALSE(engine::Settings::instance().getBool("IsFirstCharge", false));
}

// A real-money purchase ends in one printed line, with what it granted or that it granted
// nothing.
TEST_F(MainRoadTest, EachSettledPaymentIsPrintedOnce) {
    launch();
    Output out;
    MainRoadPlayer player(out.file());
    ASSERT_NE(Config::getUser(), nullptr);
    const int dm = Config::getUser()->getItemNum("dm");

    PaySettlement::pay(Config::getGoods("101"));
    for (int i = 0; i < 3; ++i) player.frame();
    standIn_.setPayStatus(0);
    PaySettlement::pay(Config::getGoods("102"));
    for (int i = 0; i < 3; ++i) player.frame();

    const std::string text = out.text();
    EXPECT_TRUE(out.has("grant: dm x60")) << text;
    EXPECT_TRUE(out.has("payment settled: goods 101 (pay index 2)")) << text;
    EXPECT_TRUE(out.has("payment settled: goods 102 (pay index 3), nothing granted")) << text;
    EXPECT_EQ(text.find("payment settled"), text.rfind("payment settled: goods 101")) << text;
    EXPECT_EQ(Config::getUser()->getItemNum("dm"), dm + 60);
}

// The player taps only what a person could: hidden branches and disabled or untouchable
// widgets are passed over.
TEST(MainRoadButtons, FindButtonTakesTheFirstVisibleEnabledWidget) {
    engine::RefPtr<engine::Node> root(engine::Node::create());
    auto add = [](engine::Node* parent, bool visible, bool enabled, bool touchable) {
        engine::Button* b = engine::Button::create();
        b->setName("go");
        b->setVisible(visible);
        b->setEnabled(enabled);
        b->setTouchEnabled(touchable);
        parent->addChild(b);
        return b;
    };
    engine::Node* hidden = engine::Node::create();
    hidden->setVisible(false);
    root->addChild(hidden);
    add(hidden, true, true, true);     // under a hidden parent
    add(root.get(), false, true, true);  // hidden
    add(root.get(), true, false, true);  // disabled
    add(root.get(), true, true, false);  // not touchable
    engine::Node* holder = engine::Node::create();
    root->addChild(holder);
    engine::Button* wanted = add(holder, true, true, true);
    add(root.get(), true, true, true);  // later in depth-first order

    EXPECT_EQ(MainRoadPlayer::findButton("go", root.get()), wanted);
    EXPECT_EQ(MainRoadPlayer::findButton("stop", root.get()), nullptr);
}

}  // namespace
