/*
 * Animates a tree of nodes from keyed tracks. advance turns elapsed ticks into a frame position,
 * handles the end of a pass and calls apply, which selects the tracks active at that frame, finds
 * their nodes by path and lets applyTrack write the interpolated value. The position is computed
 * from the pass's base frame plus its accumulated ticks, so a jump, pause or speed change must go
 * through rebase. Starting or jumping also raises generation_, by which advance notices that a
 * callback has taken over.
 */
#include "engine/Timeline.h"

#include <cmath>
#include <vector>

#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Sprite.h"

namespace engine {

namespace {

const char* const kTag = "timeline";

// "a/b/c" with empty segments dropped. First segment: depth-first in the subtree of `from`,
// `from` included; the rest: children. Runs for every track of every frame, so it walks
// the path in place.
Node* resolve(Node* from, const std::string& path) {
    if (path.empty()) return from;
    // Reused from call to call, so its storage is normally allocated once per thread rather than
    // for each segment.
    thread_local std::string part;
    Node* node = from;
    bool first = true;
    size_t begin = 0;
    while (node != nullptr && begin <= path.size()) {
        size_t slash = path.find('/', begin);
        if (slash == std::string::npos) slash = path.size();
        if (slash > begin) {
            part.assign(path, begin, slash - begin);
            if (first) {
                node = from->getName() == part ? from : from->findChildByName(part);
                first = false;
            } else {
                node = node->getChildByName(part);
            }
        }
        begin = slash + 1;
    }
    // A path made only of slashes has no segment, so it means the starting node, just as an empty
    // path does.
    return first ? from : node;
}

double eased(TimelineEase ease, double t) {
    switch (ease) {
        case TimelineEase::Linear: return t;
        // A step holds the earlier key's value until the next key is reached, because a share of 0
        // takes nothing from the later key.
        case TimelineEase::Step: return 0.0;
        case TimelineEase::SineIn: return 1.0 - std::cos(t * kPi / 2.0);
        case TimelineEase::SineOut: return std::sin(t * kPi / 2.0);
        case TimelineEase::SineInOut: return -0.5 * (std::cos(kPi * t) - 1.0);
    }
    return t;
}

}  // namespace

Timeline* Timeline::create(std::shared_ptr<const TimelineData> data) {
    auto* timeline = new Timeline();
    // Null data is replaced by an empty set, so the other methods can read data_ without testing
    // it.
    timeline->data_ = data ? std::move(data) : std::make_shared<const TimelineData>();
    timeline->autorelease();
    return timeline;
}

Timeline* Timeline::create(const TimelineData& data) {
    return create(std::make_shared<const TimelineData>(data));
}

// Starts a new stretch of counting at the given frame. frameAt applies the present speed to every
// tick since the last call of this.
void Timeline::rebase(double frame) {
    frame_ = frame;
    passBase_ = frame;
    passTicks_ = 0;
}

double Timeline::frameAt(Ticks ticksInPass) const {
    // Ticks × rate first: for 60 fps and 0.025 s frames every product is exact.
    const double rate = static_cast<double>(data_->frameRate) * data_->speed * timeSpeed_;
    // A tick is a microsecond: at 60 frames per second and normal speed, 25000 ticks give 25000 ×
    // 60 / 1000000 = 1.5 frames.
    return passBase_ + static_cast<double>(ticksInPass) * rate / 1e6;
}

void Timeline::gotoFrameAndPlay(int startFrame, int endFrame, bool loop) {
    if (startFrame < 0 || endFrame < startFrame) {
        logError(kTag, "gotoFrameAndPlay(%d, %d): not a range of frames; ignored", startFrame, endFrame);
        return;
    }
    ++generation_;
    // Forgetting the names last asked for makes the Frame tracks write their picture again on this
    // play.
    frameAsked_.clear();
    start_ = startFrame;
    end_ = endFrame;
    loop_ = loop;
    playing_ = true;
    positioned_ = true;
    rebase(startFrame);
    // Passing the same frame twice means nothing was jumped over, so only tracks whose keys span
    // this frame are written.
    if (target_ != nullptr) apply(frame_, frame_);
}

void Timeline::gotoFrameAndPlay(int startFrame, bool loop) {
    // A start beyond the duration gives a range of one frame instead of a refused one: start 50
    // with duration 40 plays 50 to 50.
    gotoFrameAndPlay(startFrame, std::max(startFrame, data_->duration), loop);
}

bool Timeline::play(const std::string& animation, bool loop) {
    int s = 0, e = 0;
    if (!animationRange(animation, s, e)) {
        logError(kTag, "no animation named \"%s\"; nothing played", animation.c_str());
        return false;
    }
    gotoFrameAndPlay(s, e, loop);
    return true;
}

void Timeline::gotoFrameAndPause(int frame) {
    if (frame < 0) frame = 0;
    ++generation_;
    frameAsked_.clear();
    playing_ = false;
    positioned_ = true;
    rebase(frame);
    if (target_ != nullptr) apply(frame_, frame_);
}

void Timeline::pause() {
    if (!playing_) return;
    playing_ = false;
    rebase(frame_);
}

void Timeline::resume() {
    // Without an earlier goto or play there is no range to continue, so the call does nothing.
    if (!positioned_ || playing_) return;
    if (frame_ >= end_ && !loop_) return;  // a finished single pass stays on its last frame
    playing_ = true;
    rebase(frame_);
}

// The small margin keeps rounding from showing the frame before: 29.9999999999 is reported as 30.
int Timeline::getCurrentFrame() const { return static_cast<int>(std::floor(frame_ + 1e-9)); }

void Timeline::setTimeSpeed(float speed) {
    // The negated comparison refuses NaN along with zero and negative speeds.
    if (!(speed > 0.0f) || !std::isfinite(speed)) {
        logError(kTag, "setTimeSpeed(%g): must be above 0; ignored", static_cast<double>(speed));
        return;
    }
    // The progress so far must be fixed before the speed changes. Otherwise a pass that had
    // covered 10 frames would jump to 20 when the speed is doubled.
    rebase(frame_);
    timeSpeed_ = speed;
}

bool Timeline::hasAnimation(const std::string& name) const {
    return data_->animations.count(name) != 0;
}

bool Timeline::animationRange(const std::string& name, int& start, int& end) const {
    auto it = data_->animations.find(name);
    if (it == data_->animations.end()) return false;
    start = it->second.first;
    end = it->second.second;
    return true;
}

void Timeline::setLastFrameCallFunc(std::function<void()> callback) {
    // An empty function is ignored and leaves the earlier callback in place.
    if (callback) lastFrame_ = std::move(callback);
}

void Timeline::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    frameAsked_.clear();
    // A play requested before the timeline was attached shows its first frame now.
    if (positioned_ && target_ != nullptr) apply(frame_, frame_);
}

Ticks Timeline::advance(Ticks ticks) {
    if (target_ == nullptr || !playing_ || ticks <= 0) return 0;
    // The last-frame callback may release the timeline or its node; these two references keep both
    // alive until the step is over.
    RefPtr<Timeline> self(this);
    RefPtr<Node> keep(target_);
    // Ticks are summed as whole numbers and the frame is recomputed from the sum, so rounding does
    // not build up over many small steps.
    passTicks_ += ticks;
    double next = frameAt(passTicks_);
    double previous = frame_;
    // Bounded: each pass of a loop consumes at least one frame, or ends the step.
    for (;;) {
        if (next < end_) {
            frame_ = next;
            apply(previous, next);
            return 0;
        }
        // What goes past the end is carried into the next pass. In a loop from 0 to 10 standing at
        // 9, a step of 3 frames gives 12: frame 10 is applied, over is 2, and the new pass
        // continues at 2.
        const double over = next - end_;
        frame_ = end_;
        apply(previous, end_);
        const unsigned generation = generation_;
        // Cleared before the callback, which therefore sees a finished timeline and may start
        // another play that the check below leaves alone.
        if (!loop_) playing_ = false;
        if (lastFrame_) {
            std::function<void()> callback = lastFrame_;  // the call may replace it
            callback();
        }
        // The callback played something else, stopped the timeline, or removed its node.
        if (generation != generation_ || target_ == nullptr || !playing_) return 0;
        const double length = end_ - start_;
        // A range of a single frame consumes nothing per pass, so the step must end here or the
        // loop would not stop.
        if (length <= 0.0) {
            rebase(start_);
            return 0;
        }
        rebase(start_ + over);
        previous = start_;
        next = frame_;
        // The step ended exactly on the last frame, so nothing is left over and the new pass only
        // shows its first frame.
        if (next <= start_) {
            apply(start_, start_);
            return 0;
        }
    }
}

void Timeline::apply(double previous, double frame) {
    if (target_ == nullptr) return;
    for (size_t index = 0; index < data_->tracks.size(); ++index) {
        const TimelineTrack& track = data_->tracks[index];
        if (track.keys.empty()) continue;
        const double first = track.keys.front().frame;
        const double last = track.keys.back().frame;
        // A track acts only between its first and last key. With keys from 5 to 20, a step from 18
        // to 23 is applied at 20, and the next step, from 23 on, leaves the node alone.
        double at;
        if (frame >= first && frame <= last)
            at = frame;
        else if (previous < last && frame > last)
            at = last;  // jumped over the last key: land on it once
        else
            continue;
        // Looked up on each call, so nodes may come and go while the timeline plays; a path that
        // finds nothing is skipped.
        Node* node = resolve(target_, track.node);
        if (node != nullptr) applyTrack(index, node, at);
    }
}

void Timeline::applyTrack(size_t index, Node* node, double frame) {
    const TimelineTrack& track = data_->tracks[index];
    const std::vector<TimelineKey>& keys = track.keys;
    // The key at or before the frame (the later one of equal frames).
    size_t i = 0;
    while (i + 1 < keys.size() && keys[i + 1].frame <= frame) ++i;
    const TimelineKey& a = keys[i];
    double t = 0.0;
    const TimelineKey* b = nullptr;
    if (i + 1 < keys.size() && frame > a.frame) {
        b = &keys[i + 1];
        // The divisor is above zero, since the next key lies after the frame and this key before
        // it. With Linear easing, keys at 10 and 20 and frame 15 give 0.5, so values 0 and 100 mix
        // to 50.
        t = eased(a.ease, (frame - a.frame) / (b->frame - a.frame));
    }
    auto mix = [&](float from, float to) {
        return b ? static_cast<float>(from + (to - from) * t) : from;
    };
    switch (track.property) {
        case TimelineProperty::Position:
            node->setPosition(Vec2(mix(a.x, b ? b->x : a.x), mix(a.y, b ? b->y : a.y)));
            break;
        case TimelineProperty::Scale:
            node->setScale(mix(a.x, b ? b->x : a.x), mix(a.y, b ? b->y : a.y));
            break;
        case TimelineProperty::Rotation:
            node->setRotation(mix(a.x, b ? b->x : a.x));
            break;
        case TimelineProperty::Opacity: {
            float v = mix(a.x, b ? b->x : a.x);
            // Clamped before the cast, because key values are free numbers and one outside 0 to
            // 255 would not fit the byte.
            v = v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
            node->setOpacity(static_cast<uint8_t>(std::lround(v)));
            break;
        }
        case TimelineProperty::Visible:
            node->setVisible(a.flag);
            break;
        case TimelineProperty::Frame:
            if (auto* sprite = dynamic_cast<Sprite*>(node)) {
                // Written when the key changes (and at each play), so a missing frame is
                // logged once instead of at every step.
                if (frameAsked_.size() != data_->tracks.size()) frameAsked_.resize(data_->tracks.size());
                // The remembered names start out empty, so a key with an empty name leaves the
                // sprite's picture as it is.
                if (frameAsked_[index] != a.text) {
                    frameAsked_[index] = a.text;
                    sprite->setFrameName(a.text);
                }
            }
            break;
    }
}

}  // namespace engine
