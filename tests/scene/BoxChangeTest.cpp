// The transition mask (its iris, measured through the stencil test on the real
// "back_mesh.png"), the scene-change protocol's timing, and the character node.
#include <string>
#include <vector>

#include "MapTestEnv.h"
#include "engine/ClippingNode.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"
#include "scene/BoxAni.h"
#include "scene/BoxChange.h"

namespace {

using maptest::MapTest;

class BoxChangeTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        screen = show(engine::Layer::create());
    }

    // Design-area points: the centre, the four corners and two edge midpoints.
    static std::vector<engine::Vec2> probes() {
        return {{360, 640}, {0, 0}, {720, 0}, {0, 1280}, {720, 1280}, {0, 640}, {360, 1280}};
    }
    // Black at every probe / at none.
    static bool allBlack(const BoxChange* mask) {
        for (const engine::Vec2& p : probes()) {
            if (!mask->getClipper()->passesAt(p)) return false;
        }
        return true;
    }
    static bool noneBlack(const BoxChange* mask) {
        for (const engine::Vec2& p : probes()) {
            if (mask->getClipper()->passesAt(p)) return false;
        }
        return true;
    }

    engine::Layer* screen = nullptr;
};

TEST_F(BoxChangeTest, MaskIsAnInvertedIrisOverABlackScreen) {
    BoxChange* mask = BoxChange::create();
    ASSERT_NE(mask, nullptr);
    engine::ClippingNode* clip = mask->getClipper();
    EXPECT_TRUE(clip->isInverted());
    EXPECT_FLOAT_EQ(clip->getAlphaThreshold(), 0.5f);
    EXPECT_EQ(clip->getLocalZOrder(), 1);
    EXPECT_EQ(clip->getPosition(), engine::Vec2(0, 0));
    EXPECT_EQ(mask->getStencil()->getFrameName(), "back_mesh.png");
    EXPECT_EQ(mask->getStencil()->getPosition(), engine::Vec2(360, 640));
    // Neither open nor closed until asked: a hole of the picture's own size.
    EXPECT_FLOAT_EQ(mask->getStencil()->getScale(), 1.0f);
    EXPECT_FALSE(clip->passesAt(engine::Vec2(360, 640)));
    EXPECT_TRUE(clip->passesAt(engine::Vec2(0, 0)));
}

TEST_F(BoxChangeTest, OpeningStartsBlackAndUncoversTheSceneInHalfASecond) {
    BoxChange* mask = BoxChange::create();
    screen->addChild(mask);
    mask->changeIn();
    EXPECT_TRUE(allBlack(mask));

    frames(10);
    EXPECT_FALSE(allBlack(mask));
    EXPECT_FALSE(noneBlack(mask));  // half open: the corners are still black
    frames(9);
    ASSERT_EQ(mask->getParent(), screen);
    // At 0.5 s the hole covers the whole design area and the mask is gone.
    engine::RefPtr<BoxChange> keep(mask);
    frames(1);
    EXPECT_FLOAT_EQ(mask->getStencil()->getScale(), 3.0f);
    EXPECT_TRUE(noneBlack(mask));
    EXPECT_EQ(mask->getParent(), nullptr);
    EXPECT_EQ(screen->getChildrenCount(), 0u);
}

TEST_F(BoxChangeTest, ClosingShowsTheSceneThenBlackAndRemovesItselfAtSixTenths) {
    BoxChange* mask = BoxChange::create();
    screen->addChild(mask);
    mask->changeOut();
    EXPECT_TRUE(noneBlack(mask));
    frames(20);  // 0.5 s
    EXPECT_TRUE(allBlack(mask));
    frames(3);
    EXPECT_TRUE(allBlack(mask));
    EXPECT_EQ(mask->getParent(), screen);
    frames(1);  // 0.6 s: nobody replaced the scene
    EXPECT_EQ(screen->getChildrenCount(), 0u);
}

TEST_F(BoxChangeTest, SceneChangeReplacesAtTheDelayWithAnOpeningMaskAndLetsTouchesThrough) {
    // A button under the mask keeps working while the mask closes.
    engine::Button* button = engine::Button::create();
    button->setContentSize(engine::Size(100, 100));
    button->setPosition(300, 300);
    int clicks = 0;
    button->addClickListener([&](engine::Ref*) { ++clicks; });
    screen->addChild(button);

    engine::Scene* old = runner().getRunningScene();
    engine::Scene* next = nullptr;
    BoxChange::closeOver(screen, BoxChange::kSceneDelay, [&] {
        next = engine::Scene::create();
        next->addChild(engine::Layer::create());
        BoxChange::openScene(next);
    });
    ASSERT_EQ(count<BoxChange>(screen), 1);
    EXPECT_EQ(screen->getChildren().back(), find<BoxChange>(screen));  // the last child
    frames(5);
    tap(button);
    EXPECT_EQ(clicks, 1);

    // 0.52 s: 21 frames of 0.025 s; the new scene is running from the next frame.
    frames(15);
    EXPECT_EQ(next, nullptr);
    frames(1);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(runner().getPendingScene(), next);
    auto* opening = dynamic_cast<BoxChange*>(next->getChildren().back());
    ASSERT_NE(opening, nullptr);
    EXPECT_FLOAT_EQ(opening->getStencil()->getScale(), 0.0f);
    EXPECT_EQ(runner().getRunningScene(), old);
    frames(1);
    EXPECT_EQ(runner().getRunningScene(), next);
    // The opening mask takes its own 0.5 s, from the new scene's first frame on.
    frames(18);
    EXPECT_EQ(count<BoxChange>(next), 1);
    frames(1);
    EXPECT_EQ(count<BoxChange>(next), 0);
}

TEST_F(BoxChangeTest, TheMaskIsDrawnAboveEveryOtherChild) {
    // A screen whose own children sit at raised z-orders: a map at 1 and a character at 2
    // (the fail dialog's restart, a story start).
    screen->addChild(engine::Node::create(), 2);
    screen->addChild(engine::Node::create(), 100);
    BoxChange::closeOver(screen, BoxChange::kSceneDelay, [] {
        engine::Scene* scene = engine::Scene::create();
        engine::Node* map = engine::Node::create();
        map->addChild(engine::Node::create(), 2);
        scene->addChild(map, 1, 100);
        BoxChange::openScene(scene);
    });
    auto* closing = dynamic_cast<BoxChange*>(screen->getChildren().back());
    ASSERT_NE(closing, nullptr);
    screen->addChild(engine::Node::create(), 1000);  // added later, still under the mask
    EXPECT_EQ(screen->getChildren().back(), closing);

    seconds(BoxChange::kSceneDelay + 0.05);
    engine::Scene* scene = runner().getRunningScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_NE(dynamic_cast<BoxChange*>(scene->getChildren().back()), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 2u);
}

TEST_F(BoxChangeTest, MissingStencilFrameFallsBackAndTheMaskStillWorks) {
    allowError("back_mesh.png");
    engine::SpriteFrameCache::instance().remove("back_mesh.png");
    BoxChange* mask = BoxChange::create();
    ASSERT_NE(mask, nullptr);
    EXPECT_TRUE(log.contains("back_mesh.png"));
    EXPECT_EQ(mask->getStencil()->getFrameName(), "error.png");
    screen->addChild(mask);
    mask->changeOut();
    frames(24);
    EXPECT_EQ(screen->getChildrenCount(), 0u);
}

class BoxAniTest : public MapTest {};

TEST_F(BoxAniTest, ShowsTheLayoutAtThePositionAndStaysStillUntilPlayed) {
    BoxAni* ani = BoxAni::create("res/ani_kivra_momo_1.csb", engine::Vec2(420, 1360));
    ASSERT_NE(ani, nullptr);
    show(ani);
    EXPECT_EQ(ani->getPosition(), engine::Vec2(0, 0));
    ASSERT_NE(ani->getLayout(), nullptr);
    EXPECT_EQ(ani->getLayout()->getPosition(), engine::Vec2(420, 1360));
    ASSERT_NE(ani->getTimeline(), nullptr);
    frames(10);
    EXPECT_FALSE(ani->getTimeline()->isPlaying());
    EXPECT_EQ(ani->getTimeline()->getCurrentFrame(), 0);
}

TEST_F(BoxAniTest, LastFrameCallbackFiresEveryPassAndAnEmptyOneKeepsIt) {
    BoxAni* ani = show(BoxAni::create("res/ani_kivra_momo_1.csb", engine::Vec2(0, 0)));
    std::vector<std::string> calls;
    // The usual entrance: frames 0-50 once, then the idle loop from the callback.
    ani->setAniInfo(0, 50, false, [&] {
        calls.push_back("enter");
        ani->setAniInfo(100, 130, true, [&] { calls.push_back("idle"); });
    });
    frames(34);  // 50 frames at 60 per second
    ASSERT_EQ(calls, std::vector<std::string>({"enter"}));
    EXPECT_TRUE(ani->getTimeline()->isLooping());
    frames(60);  // three passes of 30 frames
    EXPECT_EQ(calls.size(), 4u);

    // An empty callback keeps the idle one; it runs at the end of the new range too.
    calls.clear();
    ani->setAniInfo(500, 530, false, nullptr);
    frames(20);
    EXPECT_EQ(calls, std::vector<std::string>({"idle"}));
}

TEST_F(BoxAniTest, MissingFileGivesAnEmptyNodeThatIgnoresPlays) {
    allowError("no_such_character");
    BoxAni* ani = BoxAni::create("res/no_such_character.csb", engine::Vec2(5, 5));
    ASSERT_NE(ani, nullptr);
    EXPECT_EQ(ani->getLayout(), nullptr);
    EXPECT_EQ(ani->getTimeline(), nullptr);
    ani->setAniInfo(0, 50, false, [] {});
    EXPECT_TRUE(log.contains("no_such_character"));
}

}  // namespace
