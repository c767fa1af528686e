#pragma once
// Audio recorder: keeps every call and a model of the music state. Nothing is played.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class AudioCallKind {
    PlayMusic, PauseMusic, ResumeMusic, StopMusic,
    PlayEffect, PauseAllEffects, ResumeAllEffects, Preload
};

struct AudioCall {
    AudioCallKind kind;
    std::string file;      // "" for calls without a file
    bool loop;             // PlayMusic only
    uint64_t sequence;     // 1, 2, 3... in call order
    uint64_t frame;        // from the frame source (0 without one)
};

enum class MusicState { Stopped, Playing, Paused };

class Audio {
public:
    static Audio& instance();

    void playMusic(const std::string& file, bool loop = true);
    void pauseMusic();
    void resumeMusic();
    void stopMusic();
    int playEffect(const std::string& file);  // effect id, > 0
    void pauseAllEffects();
    void resumeAllEffects();
    void preload(const std::string& file);

    bool isMusicPlaying();
    MusicState getMusicState();
    bool musicLoops();
    std::string getCurrentMusic();
    bool effectsPaused();

    const std::vector<AudioCall>& getCalls();
    std::vector<AudioCall> callsOf(AudioCallKind kind);
    void clearCalls();
    void reset();  // calls and music state
    void setFrameSource(std::function<uint64_t()> source);

private:
    Audio() = default;
    void record(AudioCallKind kind, const std::string& file, bool loop);
    std::vector<AudioCall> calls_;
    uint64_t sequence_ = 0;
    int nextEffectId_ = 1;
    MusicState state_ = MusicState::Stopped;
    std::string music_;
    bool loop_ = false;
    bool effectsPaused_ = false;
    std::function<uint64_t()> frameSource_;
};

}  // namespace engine
