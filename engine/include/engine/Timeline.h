#pragma once
// Keyframe playback of a layout file's timeline (format: engine/LAYOUT.md).
//
// A timeline is an action: node->runAction(timeline) attaches it, so it pauses and
// stops with the node. It never finishes by itself; after a single pass it stands on the
// last frame and can be played again. The play head advances by
// dt × frameRate × speed × timeSpeed frames at each action step, starting with the step
// after it was attached.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/TimelineData.h"

namespace engine {

class Timeline : public Action {
public:
    static Timeline* create(std::shared_ptr<const TimelineData> data);
    static Timeline* create(const TimelineData& data);

    // Plays frames start..end, once or looping. Refused (logged) when start < 0 or end < start.
    void gotoFrameAndPlay(int startFrame, int endFrame, bool loop);
    // start..duration.
    void gotoFrameAndPlay(int startFrame, bool loop);
    // Two frame numbers without the loop flag would silently pick the overload above.
    void gotoFrameAndPlay(int startFrame, int endFrame) = delete;
    // A named animation; false (logged, nothing changes) when the file has no such name.
    bool play(const std::string& animation, bool loop);
    // Moves the play head and stands still there.
    void gotoFrameAndPause(int frame);
    void pause();
    // Goes on from where it was paused (nothing when it was never played).
    void resume();
    bool isPlaying() const { return playing_; }
    bool isLooping() const { return loop_; }

    int getCurrentFrame() const;
    // The range being played.
    int getStartFrame() const { return start_; }
    int getEndFrame() const { return end_; }
    int getDuration() const { return data_->duration; }
    float getFrameRate() const { return data_->frameRate; }
    // Extra speed factor on top of the file's; must be above 0.
    void setTimeSpeed(float speed);
    float getTimeSpeed() const { return timeSpeed_; }

    bool hasAnimation(const std::string& name) const;
    // False when there is no such name.
    bool animationRange(const std::string& name, int& start, int& end) const;

    // Runs each time the play head reaches the end frame of the range being played (every
    // pass of a loop). It stays until another one is set: an empty function keeps the
    // current callback.
    void setLastFrameCallFunc(std::function<void()> callback);
    void clearLastFrameCallFunc() { lastFrame_ = nullptr; }
    bool hasLastFrameCallFunc() const { return static_cast<bool>(lastFrame_); }

    const TimelineData& getData() const { return *data_; }

    // ---- Action
    void startWithTarget(Node* target) override;
    Ticks advance(Ticks ticks) override;

protected:
    Timeline() = default;

private:
    void rebase(double frame);
    double frameAt(Ticks ticksInPass) const;
    void apply(double previous, double frame);
    void applyTrack(size_t index, Node* node, double frame);

    std::shared_ptr<const TimelineData> data_;
    std::function<void()> lastFrame_;
    int start_ = 0;
    int end_ = 0;
    bool loop_ = false;
    bool playing_ = false;
    bool positioned_ = false;  // played or moved at least once
    double frame_ = 0.0;
    double passBase_ = 0.0;   // frame at the last rebase
    Ticks passTicks_ = 0;     // ticks since the last rebase
    float timeSpeed_ = 1.0f;
    unsigned generation_ = 0;  // changes with every play, so a callback's replay wins
    std::vector<std::string> frameAsked_;  // per track: the frame name last written
};

}  // namespace engine
