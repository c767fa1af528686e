// The intro comic: three pages played in turn, each over the ones before, the tap that
// skips to a page's tail, and the map of the current chapter at the end.
#include "MapTestEnv.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "scene/BoxChange.h"
#include "scene/ComicScene.h"
#include "scene/FormStage.h"

namespace {

using maptest::MapTest;

class ComicSceneTest : public MapTest {
protected:
    ComicScene* openComic() {
        engine::Scene* scene = ComicScene::createScene();
        runner().run(scene);
        if (runner().getRunningScene() != scene) runner().step(0.0);
        return find<ComicScene>();
    }
    static void tapPage(ComicScene* comic, int page) { tap(comic->getPage(page)->getChildByName("itemBack")); }
    // Steps until the page is shown; false when it is not within the frames.
    static bool until(const std::function<bool()>& done, int maxFrames) {
        for (int i = 0; i < maxFrames && !done(); ++i) frames(1);
        return done();
    }
};

TEST_F(ComicSceneTest, PagesPlayInTurnAndTheMapOfTheCurrentChapterOpensAfterTheLast) {
    user()->setCurChapters(1);
    ComicScene* comic = openComic();
    ASSERT_NE(comic, nullptr);
    EXPECT_EQ(comic->shownPages(), 1);
    engine::Timeline* first = comic->getTimeline(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getStartFrame(), 0);
    EXPECT_EQ(first->getEndFrame(), 520);
    EXPECT_FALSE(first->isLooping());

    // 520 frames at 60 per second: page 2 starts when page 1 reaches its last frame.
    frames(346);
    EXPECT_EQ(comic->shownPages(), 1);
    frames(1);
    ASSERT_EQ(comic->shownPages(), 2);
    EXPECT_EQ(comic->getTimeline(1)->getCurrentFrame(), 520);
    // The new page is over the one before, which stays.
    EXPECT_EQ(comic->getChildren().back(), comic->getPage(2));
    EXPECT_EQ(comic->getPage(1)->getParent(), comic);

    ASSERT_TRUE(until([&] { return comic->shownPages() == 3; }, 400));
    EXPECT_EQ(comic->getTimeline(2)->getCurrentFrame(), 500);
    EXPECT_EQ(comic->getChildrenCount(), 3u);

    ASSERT_TRUE(until([] { return runner().getPendingScene() != nullptr; }, 200));
    EXPECT_EQ(comic->getTimeline(3)->getCurrentFrame(), 280);
    // An opening mask only: none closed over the comic.
    EXPECT_EQ(count<BoxChange>(comic), 0);
    engine::Scene* next = runner().getPendingScene();
    FormStage* map = find<FormStage>(next);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->getChapter(), 1);
    auto* opening = dynamic_cast<BoxChange*>(next->getChildren().back());
    ASSERT_NE(opening, nullptr);
    EXPECT_FLOAT_EQ(opening->getStencil()->getScale(), 0.0f);
    frames(1);
    EXPECT_EQ(runner().getRunningScene(), next);
}

TEST_F(ComicSceneTest, TapSkipsToTheTailOnlyBetweenTheFirstFramesAndTheTail) {
    ComicScene* comic = openComic();
    engine::Timeline* page1 = comic->getTimeline(1);

    tapPage(comic, 1);  // frame 0
    EXPECT_EQ(page1->getCurrentFrame(), 0);
    frames(1);
    ASSERT_EQ(page1->getCurrentFrame(), 1);
    tapPage(comic, 1);
    EXPECT_EQ(page1->getCurrentFrame(), 1);

    frames(99);  // frame 150
    ASSERT_EQ(page1->getCurrentFrame(), 150);
    tapPage(comic, 1);
    EXPECT_EQ(page1->getCurrentFrame(), 400);
    EXPECT_EQ(page1->getEndFrame(), 520);
    frames(10);
    tapPage(comic, 1);  // during the tail
    EXPECT_EQ(page1->getCurrentFrame(), 415);
    // The tail's end starts page 2: 120 frames.
    frames(69);
    EXPECT_EQ(comic->shownPages(), 1);
    frames(1);
    ASSERT_EQ(comic->shownPages(), 2);

    // Page 3's tail starts at 200: a tap just before it skips; the map opens when the
    // tail's 80 frames have played.
    ASSERT_TRUE(until([&] { return comic->shownPages() == 3; }, 400));
    engine::Timeline* page3 = comic->getTimeline(3);
    ASSERT_TRUE(until([&] { return page3->getCurrentFrame() >= 198; }, 200));
    ASSERT_EQ(page3->getCurrentFrame(), 198);
    tapPage(comic, 3);
    EXPECT_EQ(page3->getCurrentFrame(), 200);
    EXPECT_EQ(page3->getEndFrame(), 280);
    frames(53);
    EXPECT_EQ(runner().getPendingScene(), nullptr);
    frames(1);
    ASSERT_NE(runner().getPendingScene(), nullptr);
    EXPECT_NE(find<FormStage>(runner().getPendingScene()), nullptr);
}

TEST_F(ComicSceneTest, TapsReachOnlyTheTopPage) {
    ComicScene* comic = openComic();
    frames(347);
    ASSERT_EQ(comic->shownPages(), 2);
    frames(100);  // page 2 at frame 150
    // Page 1 stands on its last frame under page 2; the tap is page 2's.
    tap(comic->getPage(2)->getChildByName("itemBack"));
    EXPECT_EQ(comic->getTimeline(2)->getCurrentFrame(), 400);
    EXPECT_EQ(comic->getTimeline(1)->getCurrentFrame(), 520);
    EXPECT_EQ(comic->shownPages(), 2);
}

}  // namespace
