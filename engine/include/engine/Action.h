#pragma once
// Actions and the action manager.
//
// Time inside actions is kept in integer microseconds, so frame times add up exactly.
// An action runs once: it starts (startWithTarget) at its first step, which is the
// action pass of the frame after runAction, and that step counts the frame's dt.
// Composite actions hand the time left over by a finished child to the next one, so
// instant actions of a sequence fire in order within the step where their turn comes.
// A finite action whose duration is not positive ends at its first step without
// applying its change.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Ref.h"

namespace engine {

class Node;

// Microseconds.
using Ticks = int64_t;
Ticks secondsToTicks(double seconds);
// A positive duration never rounds down to zero ticks.
Ticks durationToTicks(float seconds);

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    bool isDone() const { return done_; }
    // The node the action runs on (nullptr before it runs and after it stopped).
    Node* getTarget() const { return target_; }
    // The node it was given to, kept after it stopped.
    Node* getOriginalTarget() const { return originalTarget_; }

    // ---- for the manager and for composite actions
    // Resets the action's progress and binds it to the node.
    virtual void startWithTarget(Node* target);
    // Unbinds it; a composite stops its running child. Stopping ends the current step.
    virtual void stop();
    // Advances by ticks; returns the ticks left over when the action finished in this
    // call (0 while it runs on).
    virtual Ticks advance(Ticks ticks) = 0;
    // advance() in seconds.
    void step(double dt) { advance(secondsToTicks(dt)); }
    // True between startWithTarget and stop.
    bool isActive() const { return target_ != nullptr; }

protected:
    Action() = default;
    void setDone() { done_ = true; }

    Node* target_ = nullptr;

private:
    friend class ActionManager;
    Node* originalTarget_ = nullptr;
    int tag_ = kInvalidTag;
    bool done_ = false;
    // Manager state.
    bool managed_ = false;
    bool started_ = false;
    uint64_t stamp_ = 0;
};

// An action with a known length.
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    // Not positive means: ends at once, changes nothing.
    Ticks getDurationTicks() const { return ticks_; }

protected:
    void setDuration(float seconds);
    void setDurationTicks(Ticks ticks);

private:
    float duration_ = 0.0f;
    Ticks ticks_ = 0;
};

class ActionInstant : public FiniteTimeAction {
public:
    Ticks advance(Ticks ticks) override;

protected:
    virtual void perform() = 0;
};

// Interpolating action: update(progress) gets 0..1; exactly 1 at the last step.
class ActionInterval : public FiniteTimeAction {
public:
    void startWithTarget(Node* target) override;
    Ticks advance(Ticks ticks) override;
    virtual void update(float progress);
    Ticks getElapsedTicks() const { return elapsed_; }

protected:
    Ticks elapsed_ = 0;
};

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float seconds);
};

class CallFunc : public ActionInstant {
public:
    static CallFunc* create(std::function<void()> callback);

protected:
    void perform() override;

private:
    std::function<void()> callback_;
};

class Show : public ActionInstant {
public:
    static Show* create();

protected:
    void perform() override;
};

class Hide : public ActionInstant {
public:
    static Hide* create();

protected:
    void perform() override;
};

// Removes the target from its parent, with clean-up.
class RemoveSelf : public ActionInstant {
public:
    static RemoveSelf* create();

protected:
    void perform() override;
};

class Sequence : public ActionInterval {
public:
    // Null entries are skipped (logged).
    static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    Ticks advance(Ticks ticks) override;

private:
    RefVector<FiniteTimeAction> actions_;
    std::size_t current_ = 0;
    bool currentStarted_ = false;
};

class Spawn : public ActionInterval {
public:
    // Null entries are skipped (logged). Ends when its longest child ends.
    static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    void startWithTarget(Node* target) override;
    void stop() override;
    Ticks advance(Ticks ticks) override;

private:
    RefVector<FiniteTimeAction> actions_;
};

// Adds its delta to the node's current position: moves made by others meanwhile are
// kept. The last step lands exactly on (position at start + changes by others + delta).
class MoveBy : public ActionInterval {
public:
    static MoveBy* create(float seconds, const Vec2& delta);
    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    Vec2 delta_;
    double startX_ = 0.0, startY_ = 0.0;
    Vec2 written_;
};

// From the position at its start to an absolute point in the parent's space.
class MoveTo : public ActionInterval {
public:
    static MoveTo* create(float seconds, const Vec2& position);
    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    Vec2 end_;
    Vec2 start_;
};

class ScaleTo : public ActionInterval {
public:
    static ScaleTo* create(float seconds, float scale);
    static ScaleTo* create(float seconds, float scaleX, float scaleY);
    void startWithTarget(Node* target) override;
    void update(float progress) override;

private:
    float endX_ = 1.0f, endY_ = 1.0f;
    float startX_ = 1.0f, startY_ = 1.0f;
};

class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float seconds, uint8_t opacity);
    void startWithTarget(Node* target) override;
    void update(float progress) override;

protected:
    FadeTo() = default;
    uint8_t end_ = 255;
    uint8_t start_ = 255;
};

class FadeIn : public FadeTo {
public:
    static FadeIn* create(float seconds);
};

class FadeOut : public FadeTo {
public:
    static FadeOut* create(float seconds);
};

// n may be 0: then it runs nothing and ends at its first step.
class Repeat : public ActionInterval {
public:
    static Repeat* create(FiniteTimeAction* action, unsigned times);
    void startWithTarget(Node* target) override;
    void stop() override;
    Ticks advance(Ticks ticks) override;

private:
    RefPtr<FiniteTimeAction> inner_;
    unsigned times_ = 0;
    unsigned count_ = 0;
    bool innerStarted_ = false;
};

// Never done. An inner action of no length runs once per step.
class RepeatForever : public Action {
public:
    static RepeatForever* create(FiniteTimeAction* action);
    void startWithTarget(Node* target) override;
    void stop() override;
    Ticks advance(Ticks ticks) override;

private:
    RefPtr<FiniteTimeAction> inner_;
    bool innerStarted_ = false;
};

// Runs the inner action on an eased clock (any finite action, composites included).
class EaseAction : public ActionInterval {
public:
    // Takes the inner action and its duration; false (logged) for a null action.
    bool init(FiniteTimeAction* action);
    void startWithTarget(Node* target) override;
    void stop() override;
    Ticks advance(Ticks ticks) override;

protected:
    virtual double ease(double t) const = 0;

private:
    RefPtr<FiniteTimeAction> inner_;
    Ticks innerTime_ = 0;
};

class EaseSineIn : public EaseAction {
public:
    static EaseSineIn* create(FiniteTimeAction* action);

protected:
    double ease(double t) const override;
};

class EaseSineOut : public EaseAction {
public:
    static EaseSineOut* create(FiniteTimeAction* action);

protected:
    double ease(double t) const override;
};

class EaseSineInOut : public EaseAction {
public:
    static EaseSineInOut* create(FiniteTimeAction* action);

protected:
    double ease(double t) const override;
};

// Runs the actions of every node. It holds the actions, not the nodes: a node that dies
// takes its actions with it. During a step the target is kept alive, and callbacks may
// add, stop or remove actions, or remove and destroy other nodes.
class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Refused (logged) when the action is null or already running somewhere.
    void addAction(Action* action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeAllActionsFromTarget(Node* target);
    void removeActionsByTag(int tag, Node* target);
    Action* getActionByTag(int tag, const Node* target) const;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;
    // One action pass. Actions added during the frame's step wait for the next one.
    void update(double dt);
    void removeAllActions();

private:
    struct Entry;
    Entry* find(const Node* target) const;
    void detach(Action* action);
    void compact();

    std::vector<std::unique_ptr<Entry>> entries_;  // order of first action
    std::unordered_map<const Node*, Entry*> index_;
    int updating_ = 0;
};

}  // namespace engine
