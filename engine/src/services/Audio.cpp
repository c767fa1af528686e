/*
 * Models audio playback as plain state: each command is appended to calls_ with a sequence number
 * and frame, then updates the music state, loop flag or effects flag. Commands are recorded even
 * when they change nothing, such as a pause while no music plays. The queries just read this
 * state.
 */
#include "engine/Audio.h"

#include <utility>

namespace engine {

Audio& Audio::instance() {
    static Audio audio;
    return audio;
}

void Audio::record(AudioCallKind kind, const std::string& file, bool loop) {
    // The number is raised before use, so the first record after reset() gets 1. Without a frame
    // source the frame is 0.
    calls_.push_back(AudioCall{kind, file, loop, ++sequence_, frameSource_ ? frameSource_() : 0});
}

void Audio::playMusic(const std::string& file, bool loop) {
    record(AudioCallKind::PlayMusic, file, loop);
    music_ = file;
    loop_ = loop;
    state_ = MusicState::Playing;
}

void Audio::pauseMusic() {
    record(AudioCallKind::PauseMusic, "", false);
    // Only playing music can be paused, and only paused music resumed, so resumeMusic() cannot
    // revive a stopped track.
    if (state_ == MusicState::Playing) state_ = MusicState::Paused;
}

void Audio::resumeMusic() {
    record(AudioCallKind::ResumeMusic, "", false);
    if (state_ == MusicState::Paused) state_ = MusicState::Playing;
}

void Audio::stopMusic() {
    record(AudioCallKind::StopMusic, "", false);
    state_ = MusicState::Stopped;
    music_.clear();
    loop_ = false;
}

int Audio::playEffect(const std::string& file) {
    record(AudioCallKind::PlayEffect, file, false);
    return nextEffectId_++;
}

void Audio::pauseAllEffects() {
    record(AudioCallKind::PauseAllEffects, "", false);
    effectsPaused_ = true;
}

void Audio::resumeAllEffects() {
    record(AudioCallKind::ResumeAllEffects, "", false);
    effectsPaused_ = false;
}

void Audio::preload(const std::string& file) { record(AudioCallKind::Preload, file, false); }

bool Audio::isMusicPlaying() { return state_ == MusicState::Playing; }
MusicState Audio::getMusicState() { return state_; }
bool Audio::musicLoops() { return loop_; }
std::string Audio::getCurrentMusic() { return music_; }
bool Audio::effectsPaused() { return effectsPaused_; }

const std::vector<AudioCall>& Audio::getCalls() { return calls_; }

std::vector<AudioCall> Audio::callsOf(AudioCallKind kind) {
    std::vector<AudioCall> out;
    for (const AudioCall& c : calls_)
        if (c.kind == kind) out.push_back(c);
    return out;
}

// Numbering carries on, so later records never repeat the numbers of dropped ones.
void Audio::clearCalls() { calls_.clear(); }

// Unlike clearCalls(), this also restarts the numbering and effect ids; the frame source stays.
void Audio::reset() {
    calls_.clear();
    sequence_ = 0;
    nextEffectId_ = 1;
    state_ = MusicState::Stopped;
    music_.clear();
    loop_ = false;
    effectsPaused_ = false;
}

void Audio::setFrameSource(std::function<uint64_t()> source) { frameSource_ = std::move(source); }

}  // namespace engine
