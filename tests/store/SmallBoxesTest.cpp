// The five small boxes: what each pays (once, saved in the same step), the pages they open,
// the flags that end their offers, and the advert reward's answer to requested videos only.
#include <string>

#include "MapTestEnv.h"
#include "engine/SceneRunner.h"
#include "game/NewGameLayer.h"
#include "scene/BoxBottom.h"
#include "scene/FormStage.h"
#include "store/Box5Star.h"
#include "store/BoxAd.h"
#include "store/BoxFb.h"
#include "store/BoxMakeUp.h"
#include "store/BoxPresent.h"
#include "store/WebPages.h"

namespace {

using maptest::MapTest;
using maptest::PostLog;

// An application object, so that opened pages are recorded.
class RecordingApp : public engine::Application {
public:
    bool onLaunch() override { return true; }
    void onEnterBackground() override {}
    void onEnterForeground() override {}
};

// Base for the tests of the small boxes and, further down, of the map's own offers. The list of
// opened pages is shared by the whole application class, not held per test, so it is emptied both
// before and after each test.
class SmallBoxesTest : public MapTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(MapTest::SetUp());
        engine::Application::clearOpenedURLs();
    }
    void TearDown() override {
        engine::Application::clearOpenedURLs();
        MapTest::TearDown();
    }

    static std::vector<std::string> opened() { return engine::Application::getOpenedURLs(); }
    // Steps until no box of the class is left in the running scene.
    template <class T>
    static bool closes(int maxFrames = 80) {
        // Steps frame by frame and stops as soon as the box is gone; gives false if it is still
        // there after maxFrames. Closing is animated, so a check right after the tap would still
        // find the box.
        return framesUntil([] { return find<T>() == nullptr; }, maxFrames);
    }

    // Built together with the fixture, so it already exists when SetUp() runs.
    RecordingApp app_;
};

TEST_F(SmallBoxesTest, EachSocialPagePaysItsBonusOnceAndOpensAtEveryPress) {
    const int coins = user()->getCoin();
    PostLog top("UpdateTopInfo");
    BoxFb* box = show(BoxFb::create());
    engine::Node* back = box->getBack();
    EXPECT_TRUE(visible(at(back, "btn_zembrak/gold")));
    EXPECT_TRUE(visible(at(back, "btn_kivra/gold")));

    tap(at(back, "btn_zembrak"));
    EXPECT_EQ(user()->getCoin(), coins + BoxFb::kVisitBonus);
    EXPECT_EQ(relaunch()->getCoin(), coins + BoxFb::kVisitBonus);  // saved in the same step
    EXPECT_TRUE(settings().getBool("ZEMBRAK", false));
    // The gold mark shows that a bonus is still to be had, so it goes with the payment.
    EXPECT_FALSE(visible(at(back, "btn_zembrak/gold")));
    EXPECT_EQ(top.count, 1);

    tap(at(back, "btn_zembrak"));
    EXPECT_EQ(user()->getCoin(), coins + BoxFb::kVisitBonus);
    tap(at(back, "btn_kivra"));
    EXPECT_EQ(user()->getCoin(), coins + 2 * BoxFb::kVisitBonus);
    // One post per bonus paid, not per press: three presses so far, two payments.
    EXPECT_EQ(top.count, 2);
    EXPECT_EQ(opened(), (std::vector<std::string>{webpages::kMakerPage, webpages::kMakerPage, webpages::kGamePage}));

    // A later box remembers both bonuses.
    tap(at(back, "btn_exit"));
    // The old box has to be gone before the new one opens, so that the marks checked next come
    // from the stored flags and not from a box that is still closing.
    ASSERT_TRUE(closes<BoxFb>());
    BoxFb* again = show(BoxFb::create());
    EXPECT_FALSE(visible(at(again->getBack(), "btn_zembrak/gold")));
    EXPECT_FALSE(visible(at(again->getBack(), "btn_kivra/gold")));
    tap(at(again->getBack(), "btn_kivra"));
    EXPECT_EQ(user()->getCoin(), coins + 2 * BoxFb::kVisitBonus);
}

TEST_F(SmallBoxesTest, BottomBarOpensTheSocialPages) {
    FormStage* map = show(FormStage::create(1));
    tap(at(map->getBottom()->getBack(), "btn_5"));
    EXPECT_NE(find<BoxFb>(map->getBottom()), nullptr);
}

TEST_F(SmallBoxesTest, AdvertRewardPaysOnceResumingAPausedRunner) {
    const int coins = user()->getCoin();
    const int dm = user()->getItemNum("dm");
    PostLog top("UpdateTopInfo");
    BoxAd* box = show(BoxAd::create(100));
    // The box finishes its entrance first, since pausing the runner would freeze it halfway.
    seconds(1.0);

    // The reward can appear while the game is paused. The button has to resume the runner, or the
    // closing animation would stand still and closes() would run out of frames.
    runner().pause();
    engine::Node* ok = at(box->getBack(), "btn_ok");
    tap(ok);
    EXPECT_FALSE(widget(ok)->isEnabled());
    // The first tap disabled the button, so this one must not pay again; the exact sums below
    // would show a double payment.
    tap(ok);
    EXPECT_FALSE(runner().isPaused());
    ASSERT_TRUE(closes<BoxAd>());

    EXPECT_EQ(user()->getCoin(), coins + BoxAd::kCoins);
    EXPECT_EQ(user()->getItemNum("dm"), dm + BoxAd::kDiamonds);
    EXPECT_EQ(top.count, 1);
    User* saved = relaunch();
    EXPECT_EQ(saved->getCoin(), coins + BoxAd::kCoins);
    EXPECT_EQ(saved->getItemNum("dm"), dm + BoxAd::kDiamonds);
}

TEST_F(SmallBoxesTest, MapOpensOneAdvertRewardPerRequestedVideo) {
    FormStage* map = show(FormStage::create(1));
    engine::Node* video = at(map->getBottom()->getBack(), "btn_6");

    // Reports nobody asked for open nothing.
    for (int code : {kAdWatched, kAdNotReady, kAdReady}) Config::onSDKAdCB(code);
    EXPECT_EQ(count<BoxAd>(map), 0);
    ASSERT_TRUE(visible(video));

    // The bar's video button asks; the platform's 108 answers a frame later.
    tap(video);
    frames(1);
    ASSERT_EQ(count<BoxAd>(map), 1);
    // Above the shop, which the map opens at 3.
    EXPECT_EQ(find<BoxAd>(map)->getLocalZOrder(), 10);
    EXPECT_FALSE(visible(video));

    // A repeated report of the same video pays nothing more.
    Config::onSDKAdCB(kAdWatched);
    // The request was used up by the first report, so the count stays at 1.
    EXPECT_EQ(count<BoxAd>(map), 1);

    // The next request is answered again.
    Config::showSDKAd(kActVideo);
    frames(1);
    // The first box is still open, so a newly answered request makes two.
    EXPECT_EQ(count<BoxAd>(map), 2);
}

TEST_F(SmallBoxesTest, LevelOpensOneAdvertRewardPerRequestedVideo) {
    engine::Scene* scene = NewGameLayer::createScene(1, 2, kGameStory);
    ASSERT_NE(scene, nullptr);
    // The level is run as the scene itself, since the reports must reach a live level.
    runner().run(scene);
    NewGameLayer* level = find<NewGameLayer>(scene);
    ASSERT_NE(level, nullptr);

    // No video was requested yet, so even the code for a watched one opens nothing.
    Config::onSDKAdCB(kAdWatched);
    EXPECT_EQ(count<BoxAd>(level), 0);

    level->showVideoAd(nullptr);  // the level's advert button
    frames(1);
    ASSERT_EQ(count<BoxAd>(level), 1);
    // The level uses its own order, 110, where the map uses 10.
    EXPECT_EQ(find<BoxAd>(level)->getLocalZOrder(), 110);
    Config::onSDKAdCB(kAdWatched);
    EXPECT_EQ(count<BoxAd>(level), 1);
}

TEST_F(SmallBoxesTest, CompensationReplacesCoinsAndAddsDiamondsAtCreation) {
    settings().setInt("GameCenterRank", 12);
    user()->setCoin(2345);
    const int dm = user()->getItemNum("dm");
    PostLog top("UpdateTopInfo");

    // Held by reference because the box is compared with the last post after it has closed and
    // left the scene.
    engine::RefPtr<BoxMakeUp> box(show(BoxMakeUp::create(77, 2345)));
    engine::Node* back = box->getBack();
    EXPECT_EQ(text(at(back, "cur_coin")), "3600");
    EXPECT_EQ(text(at(back, "cur_dm")), "354");
    EXPECT_EQ(text(at(back, "ori_coin")), "2345");
    EXPECT_EQ(text(at(back, "ori_score")), "12");
    // Coins are replaced, not added to: 2345 becomes 9600, not 11945. Diamonds are added to those
    // already owned. Both amounts are higher than the labels say, by 6000 coins and 300 diamonds.
    EXPECT_EQ(user()->getCoin(), 9600);
    EXPECT_EQ(user()->getItemNum("dm"), dm + 654);

    // Saved before the player sees it: a kill now loses nothing, and the OK grants nothing more.
    EXPECT_EQ(relaunch()->getCoin(), 9600);
    tap(at(back, "btn_ok"));
    ASSERT_TRUE(closes<BoxMakeUp>());
    EXPECT_EQ(user()->getCoin(), 9600);
    EXPECT_EQ(user()->getItemNum("dm"), dm + 654);
    ASSERT_FALSE(top.objects.empty());
    // The last post carries the box as its object, which sets it apart from posts made by others.
    EXPECT_EQ(top.objects.back(), box.get());
}

TEST_F(SmallBoxesTest, MapOffersCompensationOnceAndNeverForExactlyThousandCoins) {
    user()->setCoin(5000);
    FormStage* map = show(FormStage::create(1));
    EXPECT_EQ(count<BoxMakeUp>(map), 1);
    // The first map stored the flag IsFirstSaveData, so the second one makes no offer.
    map = show(FormStage::create(1));
    EXPECT_EQ(count<BoxMakeUp>(map), 0);

    // Clearing the flag makes the offer possible again, so that only the purse of exactly 1000 can
    // hold it back. The flag is stored in that case too, and the question is settled for later
    // maps.
    settings().setBool("IsFirstSaveData", false);
    user()->setCoin(1000);
    map = show(FormStage::create(1));
    EXPECT_EQ(count<BoxMakeUp>(map), 0);
    EXPECT_TRUE(settings().getBool("IsFirstSaveData", false));
}

TEST_F(SmallBoxesTest, GiftIsTakenOnceAndSaved) {
    // The order colour, energy, f is the order in which the checks at the end read these numbers.
    const int before[] = {user()->getItemNum("colour"), user()->getItemNum("energy"), user()->getItemNum("f")};
    // The box leaves the scene within a frame; the reference keeps it valid for the second press.
    engine::RefPtr<BoxPresent> box(show(BoxPresent::create()));
    tap(at(box->getBack(), "btn_ok"));
    box->sure(nullptr);  // a second press in the same frame
    frames(1);
    EXPECT_EQ(find<BoxPresent>(), nullptr);
    EXPECT_TRUE(settings().getBool("Gift", false));
    User* saved = relaunch();
    EXPECT_EQ(saved->getItemNum("colour"), before[0] + BoxPresent::kEach);
    EXPECT_EQ(saved->getItemNum("energy"), before[1] + BoxPresent::kEach);
    EXPECT_EQ(saved->getItemNum("f"), before[2] + BoxPresent::kEach);
}

TEST_F(SmallBoxesTest, RatingPromptPostponesBySixOrOpensTheStorePageOnce) {
    // Each round postpones by six from the stage stored before: 8 + 6 = 14, then 20, then 26. The
    // second exit tap falls into the closing and must not add another six.
    for (int expected : {14, 20, 26}) {
        Box5Star* box = show(Box5Star::create());
        tap(at(box->getBack(), "exit"));
        tap(at(box->getBack(), "exit"));
        ASSERT_TRUE(closes<Box5Star>(120));
        EXPECT_EQ(settings().getInt("FiveStarNoticeStage", 0), expected);
    }
    EXPECT_TRUE(opened().empty());

    Box5Star* box = show(Box5Star::create());
    tap(at(box->getBack(), "btn_ok"));
    // The flag is set at the press, before the box has closed.
    EXPECT_TRUE(settings().getBool("FiveStar", false));
    tap(at(box->getBack(), "exit"));  // while it closes: no postponement
    ASSERT_TRUE(closes<Box5Star>(120));
    EXPECT_EQ(opened(), std::vector<std::string>{webpages::kStorePage});
    // Still 26 and not 32, so the late exit tap did not count as a postponement.
    EXPECT_EQ(settings().getInt("FiveStarNoticeStage", 0), 26);
}

// ---- when the map offers the gift and the rating prompt ------------------------------

class MapPopupTest : public SmallBoxesTest {
protected:
    // Stars the stages before the given position of the chapter (and every earlier chapter).
    void makeCurrent(int chapter, int position) {
        for (int c = 1; c < chapter; ++c) starChapter(c, 3);
        const stChaptersInfo info = Config::getChapters(chapter);
        // Stages are counted from 1 and the list from 0: for position 3 the loop stars entries 0
        // and 1, which leaves the third stage as the current one.
        for (int j = 0; j + 1 < position; ++j) user()->setStageStar(info.stages[j], 3);
    }
};

TEST_F(MapPopupTest, GiftOnChapterOneAtTheThirdStageAndRatingOnChapterTwoAtItsStage) {
    struct Case {
        const char* what;
        int chapter, position;
        bool gift, fiveStar;
        int ratingAt;
        int gifts, ratings;
    };
    // Each gift case changes one thing from the one that is due: the taken flag or the stage. The
    // rating needs chapter two and a current stage equal to the stored one, as at 8 and 14. At 26
    // they are equal too, yet nothing is offered, so the third postponement is the last.
    const Case cases[] = {
        {"gift due", 1, 3, false, false, 8, 1, 0},
        {"gift taken", 1, 3, true, false, 8, 0, 0},
        {"gift past its stage", 1, 4, false, false, 8, 0, 0},
        {"rating due", 2, 8, false, false, 8, 0, 1},
        {"rating postponed", 2, 8, false, false, 14, 0, 0},
        {"rating at its postponed stage", 2, 14, false, false, 14, 0, 1},
        {"rating past the last offer", 2, 26, false, false, 26, 0, 0},
        {"rated", 2, 8, false, true, 8, 0, 0},
        {"rating not on chapter one", 1, 8, false, false, 8, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Stars left from the round before would move the current stage forward, so both chapters
        // are emptied before each case.
        for (int ch = 1; ch <= 2; ++ch) starChapter(ch, 0);
        makeCurrent(c.chapter, c.position);
        settings().setBool("Gift", c.gift);
        settings().setBool("FiveStar", c.fiveStar);
        settings().setInt("FiveStarNoticeStage", c.ratingAt);
        FormStage* map = show(FormStage::create(c.chapter));
        EXPECT_EQ(count<BoxPresent>(map), c.gifts);
        EXPECT_EQ(count<Box5Star>(map), c.ratings);
    }
}

TEST_F(MapPopupTest, GiftTakenOnTheMapIsNotOfferedAgain) {
    makeCurrent(1, 3);
    FormStage* map = show(FormStage::create(1));
    BoxPresent* gift = find<BoxPresent>(map);
    ASSERT_NE(gift, nullptr);
    tap(at(gift->getBack(), "btn_ok"));
    // The first map only had the gift taken; the stage is still the third, so the stored flag
    // alone keeps the gift from coming back.
    map = show(FormStage::create(1));
    EXPECT_EQ(count<BoxPresent>(map), 0);
}

}  // namespace
