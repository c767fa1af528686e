// The fail dialog's bookkeeping and its two ways back, and the revive offer with its
// prices, its purchase and its refusal.
#include <string>

#include "MapTestEnv.h"
#include "engine/Audio.h"
#include "game/NewGameLayer.h"
#include "scene/BoxAni.h"
#include "scene/BoxChange.h"
#include "scene/BoxFail.h"
#include "scene/BoxRevive.h"
#include "scene/BoxStage.h"
#include "scene/BoxWin.h"
#include "scene/FormStage.h"

namespace {

using maptest::MapTest;
using maptest::PostLog;

// Follows a lost level from the revive offer to either a bought revive or the fail dialog, and on
// to the map. Some tests run a real level and force the loss, to check that the level and its
// dialogs answer each other. The others put a dialog over an empty layer and check its own
// effects: labels, diamonds, task counters, posted notices and what survives a relaunch. Profile
// and settings values are set before a dialog is created, because opening it already reads or
// books them.
class BoxFailReviveTest : public MapTest {
protected:
    // A dialog over a stand-in for the level layer (made once the level runs).
    template <class T>
    T* openOverLevel() {
        level = show(engine::Layer::create());
        T* box = T::create();
        // An ASSERT can't be used in a function that returns a value, so a failed create is
        // reported here and null goes back to the caller.
        EXPECT_NE(box, nullptr);
        if (box != nullptr) level->addChild(box, 100);
        return box;
    }
    static int task(int n) { return settings().getInt("Task_" + std::to_string(n), 0); }
    // The profile offers a change by amount, so the difference is added: going from 20 to 9 adds
    // -11.
    static void setDiamonds(int n) { user()->addItemNum("dm", n - user()->getItemNum("dm")); }
    static bool played(const std::string& file) {
        for (const auto& call : engine::Audio::instance().getCalls()) {
            if (call.file == file) return true;
        }
        return false;
    }

    // A story level played until its shots are out with bubbles left: lost, revive offered.
    NewGameLayer* loseLevel(int stage) {
        engine::Scene* scene = NewGameLayer::createScene(1, stage, kGameStory);
        runner().run(scene);
        // A scene can still be pending after run(). A step of zero length lets it take over
        // without spending any level time.
        if (runner().getRunningScene() != scene) runner().step(0.0);
        NewGameLayer* layer = find<NewGameLayer>();
        if (layer == nullptr) return nullptr;
        // The level gets to the ready state by itself within 800 frames; otherwise null is
        // returned, which callers have to check.
        if (!framesUntil([layer] { return layer->gameState == kStateReady; }, 800)) return nullptr;
        layer->changeState(kStatePlay);
        // With no shots left, the next frame makes the level find its own loss, so the real path
        // to the result state is taken.
        layer->shotsLeft = 0;
        frames(1);
        return layer;
    }

    engine::Layer* level = nullptr;
};

TEST_F(BoxFailReviveTest, LostLevelOffersTheReviveAndADeclineOpensTheFailDialog) {
    user()->setCurChapters(1);
    NewGameLayer* layer = loseLevel(1);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->gameState, kStateResult);
    BoxRevive* revive = find<BoxRevive>(layer);
    ASSERT_NE(revive, nullptr);
    EXPECT_EQ(find<BoxFail>(layer), nullptr);

    seconds(0.7);
    tap(at(revive->getBack(), "exit"));
    EXPECT_EQ(find<BoxRevive>(layer), nullptr);
    BoxFail* fail = find<BoxFail>(layer);
    ASSERT_NE(fail, nullptr);
    EXPECT_EQ(fail->getLocalZOrder(), 100);

    seconds(1.0);
    tap(at(fail->getBack(), "continue"));
    seconds(0.55);
    FormStage* map = find<FormStage>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getChapter(), 1);
}

TEST_F(BoxFailReviveTest, BoughtReviveSendsTheLevelBackToPlay) {
    // Exactly the price of the first revive, so a balance of 0 afterwards means it was charged
    // once.
    setDiamonds(Config::getReviveCoin(0));
    NewGameLayer* layer = loseLevel(1);
    ASSERT_NE(layer, nullptr);
    BoxRevive* revive = find<BoxRevive>(layer);
    ASSERT_NE(revive, nullptr);
    seconds(0.7);
    tap(at(revive->getBack(), "btn_ok"));
    EXPECT_EQ(layer->gameState, kStateRevive);
    EXPECT_EQ(user()->getItemNum("dm"), 0);
    EXPECT_EQ(user()->getCurRevive(), 1);
    EXPECT_EQ(find<BoxRevive>(layer), nullptr);
    EXPECT_EQ(find<BoxFail>(layer), nullptr);
}

TEST_F(BoxFailReviveTest, WonLevelOpensTheWinDialogOverTheLevel) {
    NewGameLayer* layer = loseLevel(1);
    ASSERT_NE(layer, nullptr);
    // The forced loss has already opened an offer. It is taken away so that the win dialog comes
    // up over the level alone.
    find<BoxRevive>(layer)->removeFromParent();
    user()->setWin(1);
    user()->setStar(2);
    // The level is already in the result state. Entering it again with the win flag set leads to
    // the win dialog instead of the offer.
    layer->changeState(kStateResult);
    BoxWin* win = find<BoxWin>(layer);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->getMode(), 0);
    EXPECT_EQ(win->getLocalZOrder(), 100);
}

TEST_F(BoxFailReviveTest, FailBooksTheLevelAndSaves) {
    struct Case {
        int drop, task5Before, task5After;
    };
    for (const Case& c : {Case{0, 4, 4}, Case{3, 2, 5}}) {
        SCOPED_TRACE(c.drop);
        freshProfile();
        settings().setInt("Task_5", c.task5Before);
        settings().setInt("Task_14", 0);
        // Set before the dialog opens, since opening it is what books the drops. With 3 drops,
        // Task_5 goes from 2 to 5; with 0 it stays at 4.
        Config::_drop_num = c.drop;
        user()->setCurScore(4321);
        BoxFail* box = openOverLevel<BoxFail>();
        EXPECT_EQ(task(5), c.task5After);
        EXPECT_EQ(task(14), c.drop);
        EXPECT_EQ(text(at(box->getBack(), "score_num")), "4321");
        EXPECT_EQ(user()->getTaskTypeNum(2), 1);
        // The count still reads 1 after a relaunch, so opening the dialog must have saved it.
        EXPECT_EQ(relaunch()->getTaskTypeNum(2), 1);
        EXPECT_TRUE(played("audio/Kivra2_lose.mp3"));
    }
}

TEST_F(BoxFailReviveTest, ContinueReturnsToTheCurrentChapterMapOnce) {
    user()->setCurChapters(2);
    BoxFail* box = openOverLevel<BoxFail>();
    engine::Scene* scene = runner().getRunningScene();
    seconds(1.0);
    tap(at(box->getBack(), "continue"));
    box->onRetryClick(nullptr);  // the other button while the mask closes
    EXPECT_EQ(count<BoxChange>(box), 1);

    // 0.5 s is 20 frames of 0.025 s: the replacement is called in frame 20 and applied in frame
    // 21, which 0.525 s just reaches.
    seconds(0.525);
    ASSERT_NE(runner().getRunningScene(), scene);
    FormStage* map = find<FormStage>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getChapter(), 2);
    // Continue leads to the bare map; the stage entry opens on a restart.
    EXPECT_EQ(find<BoxStage>(), nullptr);
}

TEST_F(BoxFailReviveTest, RestartOpensTheMapWithTheSameStageEntry) {
    user()->setCurChapters(1);
    user()->setCurStage(7);
    BoxFail* box = openOverLevel<BoxFail>();
    engine::Scene* scene = runner().getRunningScene();
    box->onRetryClick(nullptr);
    // 0.52 s, not the 0.5 s of continue: the replacement is called in frame 21 and
    // applied at the start of frame 22.
    seconds(0.525);
    EXPECT_EQ(runner().getRunningScene(), scene);
    frames(1);
    ASSERT_NE(runner().getRunningScene(), scene);
    // The restart adds the map to its scene under tag 100 and z-order 1, so the lookup goes by
    // tag.
    auto* map = dynamic_cast<FormStage*>(runner().getRunningScene()->getChildByTag(100));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getLocalZOrder(), 1);
    EXPECT_EQ(map->getChapter(), 1);
    BoxStage* entry = find<BoxStage>(map);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getStageId(), 7);
}

TEST_F(BoxFailReviveTest, RevivePriceFollowsTheRevivesBought) {
    // The shipped table: 0 -> 10, 1 -> 20, 2 -> 30, 3 -> 50; beyond it the highest key's price.
    const std::pair<int, int> cases[] = {{0, 10}, {1, 20}, {3, 50}, {7, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // Set before the dialog is created, because the cost label is checked on the new dialog
        // without any refresh.
        user()->setCurRevive(c.first);
        ASSERT_EQ(Config::getReviveCoin(c.first), c.second);
        BoxRevive* box = openOverLevel<BoxRevive>();
        EXPECT_EQ(text(at(box->getBack(), "cost")), std::to_string(c.second));
    }
}

TEST_F(BoxFailReviveTest, BuyingARevivePaysDiamondsSavesAndTellsTheLevel) {
    // One revive already bought makes the price 20, so the 20 diamonds below are used up exactly.
    user()->setCurRevive(1);
    setDiamonds(20);
    // Kept to show that the price comes out of the diamonds and leaves the coins alone.
    const int coins = user()->getCoin();
    settings().setInt("Task_9", 2);
    BoxRevive* box = openOverLevel<BoxRevive>();
    // A successful purchase removes the dialog from the level; this reference keeps it valid for
    // the checks that follow.
    engine::RefPtr<BoxRevive> keep(box);
    PostLog sure("SureRevive");
    PostLog cancel("CancelRevive");

    box->btn_ok(nullptr);
    EXPECT_EQ(user()->getItemNum("dm"), 0);
    EXPECT_EQ(user()->getCoin(), coins);
    EXPECT_EQ(user()->getCurRevive(), 2);
    EXPECT_EQ(task(9), 3);
    ASSERT_EQ(sure.objects.size(), 1u);
    // The purchase notice carries the dialog as its object, while a decline posts null.
    EXPECT_EQ(sure.objects[0], box);
    EXPECT_TRUE(cancel.objects.empty());
    EXPECT_EQ(box->getParent(), nullptr);
    EXPECT_EQ(relaunch()->getItemNum("dm"), 0);
}

TEST_F(BoxFailReviveTest, ShortOfDiamondsChargesNothingAndStays) {
    // One short of the first price of 10, the closest balance that must still be refused.
    setDiamonds(9);
    BoxRevive* box = openOverLevel<BoxRevive>();
    PostLog sure("SureRevive");
    seconds(0.7);
    tap(at(box->getBack(), "btn_ok"));
    EXPECT_EQ(box->refusedPurchases(), 1);
    EXPECT_EQ(user()->getItemNum("dm"), 9);
    EXPECT_EQ(user()->getCurRevive(), 0);
    EXPECT_EQ(task(9), 0);
    EXPECT_TRUE(sure.objects.empty());
    EXPECT_EQ(box->getParent(), level);
}

TEST_F(BoxFailReviveTest, DecliningTellsTheLevelWithoutAnObject) {
    // More than enough for a revive, so an unchanged balance shows that declining itself costs
    // nothing.
    setDiamonds(100);
    BoxRevive* box = openOverLevel<BoxRevive>();
    engine::RefPtr<BoxRevive> keep(box);
    PostLog cancel("CancelRevive");
    box->exit(nullptr);
    ASSERT_EQ(cancel.objects.size(), 1u);
    EXPECT_EQ(cancel.objects[0], nullptr);
    EXPECT_EQ(box->getParent(), nullptr);
    EXPECT_EQ(user()->getItemNum("dm"), 100);
}

TEST_F(BoxFailReviveTest, HostSlidesInAndVideoFollowsTheAdvertState) {
    BoxRevive* revive = openOverLevel<BoxRevive>();
    BoxAni* host = find<BoxAni>(revive);
    ASSERT_NE(host, nullptr);
    seconds(0.6);
    EXPECT_FLOAT_EQ(host->getPositionX(), 200.0f);

    // Both dialogs are open together, so a single advert callback has to update the two video
    // buttons.
    BoxFail* fail = BoxFail::create();
    level->addChild(fail, 100);
    for (engine::Node* back : {revive->getBack(), fail->getBack()}) {
        engine::Node* video = at(back, "video");
        EXPECT_FALSE(visible(video));
    }
    Config::onSDKAdCB(kAdReady);
    EXPECT_TRUE(visible(at(revive->getBack(), "video")));
    EXPECT_TRUE(visible(at(fail->getBack(), "video")));
    // Once the advert has been watched the buttons hide again, without either dialog being
    // reopened.
    Config::onSDKAdCB(kAdWatched);
    EXPECT_FALSE(visible(at(revive->getBack(), "video")));
    EXPECT_FALSE(visible(at(fail->getBack(), "video")));
}

}  // namespace
