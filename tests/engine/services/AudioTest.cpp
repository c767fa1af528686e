/*
 * Drives the shared audio object and checks it through its own state and call record, not through
 * sound. The first test walks the music between stopped, playing and paused; the second checks
 * what is recorded for each call, in which order and with which frame number. The object outlives
 * a test, so the fixture resets it on both sides.
 */
#include <gtest/gtest.h>

#include "engine/Audio.h"

using engine::Audio;
using engine::AudioCallKind;
using engine::MusicState;

namespace {

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override { audio().reset(); }
    void TearDown() override {
        // The frame source captures a local of the test by reference, which is gone by now, so it
        // is dropped before the reset.
        audio().setFrameSource(nullptr);
        audio().reset();
    }
    static Audio& audio() { return Audio::instance(); }
};

TEST_F(AudioTest, MusicStateFollowsTheCalls) {
    EXPECT_EQ(audio().getMusicState(), MusicState::Stopped);
    audio().resumeMusic();  // nothing to resume
    EXPECT_EQ(audio().getMusicState(), MusicState::Stopped);
    // Pausing with no music must not leave a paused state that a later resume could start.
    audio().pauseMusic();
    EXPECT_EQ(audio().getMusicState(), MusicState::Stopped);

    audio().playMusic("audio/menu.mp3");
    EXPECT_TRUE(audio().isMusicPlaying());
    EXPECT_TRUE(audio().musicLoops());
    EXPECT_EQ(audio().getCurrentMusic(), "audio/menu.mp3");
    audio().pauseMusic();
    EXPECT_EQ(audio().getMusicState(), MusicState::Paused);
    EXPECT_FALSE(audio().isMusicPlaying());
    // Pausing keeps the file name; only stopping empties it.
    EXPECT_EQ(audio().getCurrentMusic(), "audio/menu.mp3");
    audio().resumeMusic();
    EXPECT_TRUE(audio().isMusicPlaying());

    audio().playMusic("audio/chapter.mp3", false);  // replaces what plays
    EXPECT_EQ(audio().getCurrentMusic(), "audio/chapter.mp3");
    EXPECT_FALSE(audio().musicLoops());
    audio().pauseMusic();
    // Playing leads straight out of the paused state, without a resume.
    audio().playMusic("audio/menu.mp3");  // playing again from paused
    EXPECT_TRUE(audio().isMusicPlaying());

    audio().stopMusic();
    EXPECT_EQ(audio().getMusicState(), MusicState::Stopped);
    EXPECT_EQ(audio().getCurrentMusic(), "");
}

TEST_F(AudioTest, EveryCallIsRecordedInOrder) {
    uint64_t frame = 7;
    audio().setFrameSource([&frame] { return frame; });
    audio().playMusic("m.mp3");
    int first = audio().playEffect("audio/click.mp3");
    // The source is asked at each call, so the second effect is stamped 8 while the first keeps 7.
    frame = 8;
    int second = audio().playEffect("audio/click.mp3");
    audio().pauseAllEffects();
    EXPECT_TRUE(audio().effectsPaused());
    audio().resumeAllEffects();
    EXPECT_FALSE(audio().effectsPaused());
    audio().preload("audio/pop.mp3");
    EXPECT_GT(first, 0);
    // The same file played twice gets two ids.
    EXPECT_NE(first, second);

    const auto& calls = audio().getCalls();
    // Six calls that act; queries such as effectsPaused() and setting the frame source leave no
    // entry.
    ASSERT_EQ(calls.size(), 6u);
    const AudioCallKind kinds[] = {AudioCallKind::PlayMusic, AudioCallKind::PlayEffect, AudioCallKind::PlayEffect,
                                   AudioCallKind::PauseAllEffects, AudioCallKind::ResumeAllEffects,
                                   AudioCallKind::Preload};
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].kind, kinds[i]) << i;
        // Sequence numbers start at 1, one above the index.
        EXPECT_EQ(calls[i].sequence, i + 1) << i;
    }
    EXPECT_TRUE(calls[0].loop);
    EXPECT_EQ(calls[1].file, "audio/click.mp3");
    EXPECT_EQ(calls[1].frame, 7u);
    EXPECT_EQ(calls[2].frame, 8u);
    EXPECT_EQ(audio().callsOf(AudioCallKind::PlayEffect).size(), 2u);

    audio().clearCalls();
    EXPECT_TRUE(audio().getCalls().empty());
    EXPECT_TRUE(audio().isMusicPlaying());  // clearing the record keeps the model
    audio().stopMusic();
    // Numbering goes on after a clear: six calls came before, so the first new entry is 7.
    EXPECT_EQ(audio().getCalls()[0].sequence, 7u);
}

}  // namespace
