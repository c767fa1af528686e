/*
 * Checks playback of a timeline loaded from a layout: range ends and their callback, loops,
 * interpolation, pausing and bad requests. The fixture loads the node tree and the timeline
 * separately, and attach joins them by running the timeline as an action on the root. A play or
 * goto call selects a frame range, then stepping moves the play head and writes the tracks to the
 * nodes. Play may come before or after attach, but without it the nodes stay untouched.
 */
#include "GfxTestSupport.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/Sprite.h"
#include "engine/Timeline.h"

using namespace engine;

namespace {

// layouts/timeline.json runs at 40 fps, so a 0.025 s frame moves the play head by one.
class TimelineTest : public gfxtest::GfxTest {
protected:
    // The base set-up comes first because the tree is added to its scene. The two sprite frames
    // are registered before the layout is loaded, so the names the item uses can be found; they
    // need no texture, as the tests compare names.
    void SetUp() override {
        GfxTest::SetUp();
        SpriteFrameCache::instance().add(SpriteFrame::create(nullptr, Rect(0, 0, 2, 2)), "tl_a.png");
        SpriteFrameCache::instance().add(SpriteFrame::create(nullptr, Rect(0, 0, 3, 3)), "tl_b.png");
        root = LayoutLoader::createNode("layouts/timeline.csb");
        ASSERT_NE(root, nullptr);
        scene->addChild(root);
        back = root->getChildByName("back");
        item = dynamic_cast<Sprite*>(back->getChildByName("item"));
        ASSERT_NE(item, nullptr);
        tl = LayoutLoader::createTimeline("layouts/timeline.csb");
        ASSERT_NE(tl, nullptr);
    }
    // Kept out of SetUp so that a test can change nodes or request playback before the timeline
    // runs.
    void attach() {
        root->runAction(tl);
    }

    Node* root = nullptr;
    Node* back = nullptr;
    Sprite* item = nullptr;
    Timeline* tl = nullptr;
    int calls = 0;
};

TEST_F(TimelineTest, NeverPlayedDoesNothing) {
    attach();
    tl->setLastFrameCallFunc([this]() { ++calls; });
    back->setPosition(7, 7);
    step(50);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(back->getPosition(), Vec2(7, 7));
    EXPECT_EQ(back->getOpacity(), 255);
    EXPECT_FALSE(tl->isPlaying());
}

TEST_F(TimelineTest, SinglePassFiresOnceAndStandsOnTheLastFrame) {
    attach();
    tl->setLastFrameCallFunc([this]() { ++calls; });
    // This range covers frames 0 to 10. Nine steps leave the head one short with no call, and the
    // tenth reaches the end, fires the callback and stops playback.
    ASSERT_TRUE(tl->play("open", false));
    step(9);  // the first step after runAction counts its dt
    EXPECT_EQ(tl->getCurrentFrame(), 9);
    EXPECT_EQ(calls, 0);
    step(1);
    EXPECT_EQ(tl->getCurrentFrame(), 10);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(tl->isPlaying());
    step(30);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tl->getCurrentFrame(), 10);
    EXPECT_EQ(back->getPosition(), Vec2(100, 50));
    EXPECT_EQ(root->getNumberOfRunningActions(), 1u) << "it stays attached";

    tl->resume();
    step(5);
    EXPECT_EQ(calls, 1) << "a finished pass does not resume";
    // Replayed, the same callback fires again.
    tl->gotoFrameAndPlay(0, 10, false);
    step(10);
    EXPECT_EQ(calls, 2);
}

TEST_F(TimelineTest, LoopFiresAtEveryPass) {
    attach();
    tl->setLastFrameCallFunc([this]() { ++calls; });
    tl->play("idle", true);
    step(1);
    // The range runs from 10 to 20, so 36 frames in all make three passes of ten with six left
    // over: three calls, and the head at 10 + 6 = 16.
    step(35);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(tl->isPlaying());
    EXPECT_EQ(tl->getCurrentFrame(), 16);
}

TEST_F(TimelineTest, CallbackPersistsAndAnEmptyOneKeepsIt) {
    attach();
    std::vector<std::string> log;
    tl->setLastFrameCallFunc([&log]() { log.push_back("first"); });
    // Two frames long, so the four steps after it finish the pass and leave room for a wrong
    // second call to show.
    tl->gotoFrameAndPlay(0, 2, false);
    step(4);
    // Neither form of empty function replaces the callback, so the next pass logs "first" again.
    tl->setLastFrameCallFunc(nullptr);
    tl->setLastFrameCallFunc(std::function<void()>());
    tl->gotoFrameAndPlay(0, 2, false);
    step(4);
    tl->setLastFrameCallFunc([&log]() { log.push_back("second"); });
    tl->gotoFrameAndPlay(0, 2, false);
    step(4);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "second"}));
    // This is the call that really removes the callback: the fourth pass adds nothing to the three
    // entries.
    tl->clearLastFrameCallFunc();
    tl->gotoFrameAndPlay(0, 2, false);
    step(4);
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(TimelineTest, CallbackCanChainIntoALoop) {
    attach();
    std::vector<int> ends;
    tl->setLastFrameCallFunc([this, &ends]() {
        // The callback reads the end of the range even in a loop: the second entry is 20, not the
        // 10 that the next pass starts from.
        ends.push_back(tl->getCurrentFrame());
        if (ends.size() == 1) tl->gotoFrameAndPlay(10, 20, true);
    });
    tl->play("open", false);
    step(10);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(tl->getCurrentFrame(), 10) << "the new range starts where the callback put it";
    step(10);
    EXPECT_EQ(ends, (std::vector<int>{10, 20}));
    EXPECT_TRUE(tl->isPlaying());
}

TEST_F(TimelineTest, CallbackMayRemoveTheNodeThatRunsIt) {
    attach();
    tl->setLastFrameCallFunc([this]() {
        ++calls;
        // This takes away the node that runs the timeline while the timeline is still inside its
        // callback. The checks afterwards use just the scene and the counter, since root and tl
        // may be gone.
        root->removeFromParent();
    });
    tl->play("idle", true);
    step(10);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(scene->getChildrenCount(), 0u);
    step(30);
    EXPECT_EQ(calls, 1) << "stopped with its node";
}

TEST_F(TimelineTest, TracksInterpolateAndHold) {
    attach();
    tl->play("open", false);
    step(1);  // frame 1
    // Position moves linearly to (100, 50) over ten frames, so frame 1 gives a tenth of it, (10,
    // 5). Opacity, visibility and the frame name do not blend; they keep a key's value until the
    // next key.
    EXPECT_NEAR(back->getPositionX(), 10, 1e-4);
    EXPECT_NEAR(back->getPositionY(), 5, 1e-4);
    EXPECT_EQ(back->getOpacity(), 0);
    EXPECT_FALSE(item->isVisible());
    EXPECT_EQ(item->getFrameName(), "tl_a.png");
    step(2);  // frame 3: opacity holds its first key
    EXPECT_EQ(back->getOpacity(), 0);
    step(1);  // frame 4
    // Opacity jumps from 0 to 255 between frames 3 and 4 with nothing in between.
    EXPECT_EQ(back->getOpacity(), 255);
    EXPECT_FALSE(item->isVisible());
    step(1);  // frame 5
    EXPECT_NEAR(back->getPositionX(), 50, 1e-4);
    EXPECT_NEAR(back->getPositionY(), 25, 1e-4);
    EXPECT_TRUE(item->isVisible());

    // Scale and rotation tracks start at frame 10: untouched before.
    root->setScale(0.5f);
    // At frame 8 the half scale set by hand is still there; reaching the first key at frame 10
    // overwrites it with 1.
    step(3);
    EXPECT_FLOAT_EQ(root->getScale(), 0.5f);
    step(2);  // frame 10
    EXPECT_FLOAT_EQ(root->getScaleX(), 1);

    tl->play("idle", false);
    step(5);  // frame 15
    EXPECT_NEAR(root->getScaleX(), 1.5f, 1e-5);
    EXPECT_NEAR(root->getScaleY(), 2.0f, 1e-5);
    // Rotation eases in along a sine curve: halfway gives 90 * (1 - cos 45°), about 26.4 degrees,
    // where a linear track would give 45.
    EXPECT_NEAR(root->getRotation(), 90 * (1 - std::cos(0.5 * 3.14159265358979 / 2)), 1e-3);
    EXPECT_EQ(item->getFrameName(), "tl_b.png");
    step(5);
    EXPECT_FLOAT_EQ(root->getRotation(), 90);
    EXPECT_FLOAT_EQ(root->getScaleY(), 3);
}

TEST_F(TimelineTest, MissingFrameOfAFrameTrackIsLoggedOncePerChange) {
    SpriteFrameCache::instance().remove("tl_b.png");
    attach();
    tl->play("idle", true);
    LogCapture log;
    step(30);  // three passes, each switching tl_a -> tl_b once
    size_t lines = 0;
    // Frames that keep the same key must not log again, or the count would be far above three.
    // Each new pass goes back to tl_a, which makes the next tl_b a change once more.
    for (const auto& line : log.getLines())
        if (line.message.find("tl_b.png") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(item->getFrameName(), "tl_a.png");
}

TEST_F(TimelineTest, JumpingOverTheLastKeyLandsOnIt) {
    attach();
    tl->play("open", false);
    step(1);
    EXPECT_EQ(back->getOpacity(), 0);
    tl->setTimeSpeed(8);  // 8 frames a step: 1 -> 9 -> 10
    // This step leaps from 1 to 9 across the opacity key at 4, and that key's value must still be
    // written.
    step(1);
    EXPECT_EQ(tl->getCurrentFrame(), 9);
    EXPECT_EQ(back->getOpacity(), 255) << "the opacity keys end at 4";
    // 9 + 8 would be 17, so the head is held at the end of the range and the position gets its
    // final value.
    step(1);
    EXPECT_EQ(back->getPosition(), Vec2(100, 50));
}

TEST_F(TimelineTest, PlayRequestedBeforeAttachingShowsItsFirstFrameAtTheFirstStep) {
    // Values the tracks would not produce, so a node left alone can be told from one that was
    // written to.
    back->setPosition(-7, -7);
    back->setOpacity(99);
    tl->gotoFrameAndPlay(5, 10, false);
    attach();
    EXPECT_EQ(back->getPosition(), Vec2(-7, -7));
    step(1);
    // The head starts at 5 and this step already counts, which gives frame 6 and x = 60. Opacity
    // differs from the jump test: its last key lies before the range, so playback never crosses
    // it.
    EXPECT_EQ(tl->getCurrentFrame(), 6);
    EXPECT_NEAR(back->getPositionX(), 60, 1e-4);
    EXPECT_EQ(back->getOpacity(), 99) << "frame 5 is past the opacity keys: left alone";
}

TEST_F(TimelineTest, RunsOnAParentOfTheLoadedRoot) {
    Node* holder = Node::create();
    scene->addChild(holder);
    // Keeps the root alive while it is between its two parents.
    RefPtr<Node> keep(root);
    root->removeFromParentAndCleanup(false);
    holder->addChild(root);
    holder->runAction(tl);
    tl->play("open", false);
    step(5);
    EXPECT_NEAR(back->getPositionX(), 50, 1e-4) << "\"fx/back\" is found below the holder";
    EXPECT_EQ(back->getOpacity(), 255) << "so is \"back\"";
}

// Three separate switches stop the head: the node, the runner and the timeline itself. After each
// resume it goes on from where it stood, without catching up on the frames spent paused.
TEST_F(TimelineTest, FollowsTheNodesPauseAndTheRunnersPause) {
    attach();
    tl->play("idle", true);
    step(3);
    const int at = tl->getCurrentFrame();
    root->pause();
    step(5);
    EXPECT_EQ(tl->getCurrentFrame(), at);
    root->resume();
    step(1);
    EXPECT_EQ(tl->getCurrentFrame(), at + 1);
    SceneRunner::instance().pause();
    step(5);
    EXPECT_EQ(tl->getCurrentFrame(), at + 1);
    SceneRunner::instance().resume();
    tl->pause();
    step(3);
    EXPECT_EQ(tl->getCurrentFrame(), at + 1);
    tl->resume();
    step(2);
    EXPECT_EQ(tl->getCurrentFrame(), at + 3);
}

TEST_F(TimelineTest, FrameRateDefaultsToSixty) {
    Node* plain = LayoutLoader::createNode("layouts/bare.csb");
    scene->addChild(plain);
    TimelineData data;
    data.duration = 100;
    Timeline* sixty = Timeline::create(data);
    plain->runAction(sixty);
    sixty->gotoFrameAndPlay(0, 100, false);
    step(1 + 2);
    EXPECT_EQ(sixty->getCurrentFrame(), 4) << "1.5 frames per 0.025 s";
    // 3 * 1.5 is 4.5, shown as 4. The half frame has to be carried over, because 40 * 1.5 reaches
    // 60 only if no fraction is lost on the way.
    step(37);  // forty frames of 0.025 s: 60 frames exactly
    EXPECT_EQ(sixty->getCurrentFrame(), 60);
}

TEST_F(TimelineTest, ZeroLengthRangeAndBadRequests) {
    attach();
    tl->setLastFrameCallFunc([this]() { ++calls; });
    // A range whose start and end are both frame 7: it ends at the first step, calls back once and
    // does not fire again at the second.
    tl->play("still", false);
    step(1);
    step(1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tl->getCurrentFrame(), 7);

    LogCapture log;
    EXPECT_FALSE(tl->play("nope", true));
    EXPECT_TRUE(log.contains("nope"));
    tl->gotoFrameAndPlay(10, 5, true);
    tl->gotoFrameAndPlay(-1, 5, true);
    // One error each for the unknown name, the start after the end and the negative start.
    EXPECT_EQ(log.count(LogLevel::Error), 3u);
    EXPECT_FALSE(tl->isPlaying()) << "bad requests change nothing";
    EXPECT_EQ(tl->getCurrentFrame(), 7);

    // Going to a frame without playing still writes the tracks: opacity takes the value it holds
    // before its key at 4, and the head stays put for three steps.
    tl->gotoFrameAndPause(3);
    step(3);
    EXPECT_EQ(tl->getCurrentFrame(), 3);
    EXPECT_EQ(back->getOpacity(), 0);
}

}  // namespace
