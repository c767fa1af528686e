// The start tip: the segment of each tip type, one "TouchTips" at its end, the ready
// sound, and the tip types without a segment.
#include <gtest/gtest.h>

#include <string>

#include "config/Config.h"
#include "engine/Audio.h"
#include "engine/FileLayer.h"
#include "engine/Layout.h"
#include "engine/Log.h"
#include "engine/NotificationCenter.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "engine/Timeline.h"
#include "game/FormTips.h"
#include "LevelTestEnv.h"

namespace {

using leveltest::PostLog;

class FormTipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        runner().reset();
        engine::NotificationCenter::instance().clear();
        engine::FileLayer::instance().reset();
        engine::FileLayer::instance().setRoot(leveltest::contentRoot());
        engine::LayoutLoader::clearCache();
        engine::Audio::instance().reset();
        Config::_isPlaySound = true;
        scene = engine::Scene::create();
        runner().run(scene);
    }
    void TearDown() override {
        runner().reset();
        engine::NotificationCenter::instance().clear();
        engine::AutoreleasePool::drain();
        engine::FileLayer::instance().reset();
        Config::_isPlaySound = true;
    }
    static engine::SceneRunner& runner() { return engine::SceneRunner::instance(); }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) runner().step(0.025);
    }
    static int readySounds() {
        int n = 0;
        for (const auto& call : engine::Audio::instance().callsOf(engine::AudioCallKind::PlayEffect)) {
            if (call.file == "audio/Kivra2_ready.mp3") ++n;
        }
        return n;
    }
    // Frames of 0.025 s that a segment of 60 frames per second lasts, rounded up.
    static int framesFor(int start, int end) { return (end - start) * 40 / 60 + 2; }

    engine::Scene* scene = nullptr;
    engine::LogCapture log;
};

struct SegmentCase {
    int type;
    int start;
    int end;
};

TEST_F(FormTipsTest, EachTipTypePlaysItsSegmentAndPostsOnceAtItsEnd) {
    const SegmentCase cases[] = {{0, 469, 590}, {1, 0, 140}, {2, 150, 290}, {3, 300, 440}, {4, 600, 740},
                                 {6, 750, 885}};
    for (const SegmentCase& c : cases) {
        SCOPED_TRACE("tip type " + std::to_string(c.type));
        PostLog posts("TouchTips");
        FormTips* tip = FormTips::create(c.type, 30);
        ASSERT_NE(tip, nullptr);
        scene->addChild(tip);
        frames(1);
        ASSERT_NE(tip->timeline(), nullptr);
        EXPECT_EQ(tip->timeline()->getStartFrame(), c.start);
        EXPECT_EQ(tip->timeline()->getEndFrame(), c.end);
        EXPECT_FALSE(tip->timeline()->isLooping());

        engine::RefPtr<FormTips> keep(tip);
        frames(framesFor(c.start, c.end) - 4);
        EXPECT_EQ(posts.count, 0) << "posted before the segment ended";
        EXPECT_EQ(tip->getParent(), scene);
        frames(8);
        EXPECT_EQ(posts.count, 1);
        EXPECT_EQ(posts.objects.front(), nullptr);
        EXPECT_EQ(tip->getParent(), nullptr) << "the tip removes itself";
        frames(100);
        EXPECT_EQ(posts.count, 1);
    }
}

TEST_F(FormTipsTest, ReadySoundAfterTheWaitOnlyWithSoundOn) {
    for (bool sound : {true, false}) {
        SCOPED_TRACE(sound ? "sound on" : "sound off");
        engine::Audio::instance().reset();
        Config::_isPlaySound = sound;
        PostLog posts("TouchTips");
        scene->addChild(FormTips::create(4, 0));
        frames(23);  // 0.575 s
        EXPECT_EQ(readySounds(), 0);
        frames(2);
        EXPECT_EQ(readySounds(), sound ? 1 : 0);
        frames(framesFor(600, 740));
        EXPECT_EQ(posts.count, 1);
    }
}

TEST_F(FormTipsTest, TheGoalValueChangesNothing) {
    FormTips* a = FormTips::create(2, 0);
    FormTips* b = FormTips::create(2, 120);
    scene->addChild(a);
    scene->addChild(b);
    frames(1);
    EXPECT_EQ(a->timeline()->getStartFrame(), b->timeline()->getStartFrame());
    EXPECT_EQ(a->timeline()->getEndFrame(), b->timeline()->getEndFrame());
}

// Goal category 5 (and any other type without a segment) would otherwise never let the
// level start: such a tip ends after its wait.
TEST_F(FormTipsTest, ATypeWithoutASegmentPostsAfterItsWaitAndRemovesItself) {
    for (int type : {5, 7, -1}) {
        SCOPED_TRACE("tip type " + std::to_string(type));
        PostLog posts("TouchTips");
        FormTips* tip = FormTips::create(type, 0);
        ASSERT_NE(tip, nullptr);
        engine::RefPtr<FormTips> keep(tip);
        scene->addChild(tip);
        frames(23);
        EXPECT_EQ(posts.count, 0);
        frames(2);
        EXPECT_EQ(posts.count, 1);
        EXPECT_EQ(tip->getParent(), nullptr);
        frames(40);
        EXPECT_EQ(posts.count, 1);
    }
    EXPECT_TRUE(log.contains("has no segment"));
}

}  // namespace
