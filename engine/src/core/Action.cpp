/*
 * Runs node actions on a clock of whole microseconds, called ticks. startWithTarget() must come
 * before advance(), which takes the ticks of a step and, once the action is done, returns those it
 * did not need. Sequence and the repeats pass that rest to the next child or pass within the same
 * step, so no time is lost at the joins. Containers own the start and stop of their children, and
 * test isActive() after calling into a child because a callback may have stopped them meanwhile.
 */
#include "engine/Action.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/CoreLog.h"
#include "engine/Node.h"

namespace engine {
namespace {

const char* const kTag = "action";
// About 31 years: far beyond any frame or duration, and safe to add.
constexpr Ticks kMaxTicks = static_cast<Ticks>(1) << 50;

// The limit is tested before the cast, because converting a double beyond the integer's range is
// undefined. Callers must keep NaN out: it would pass the comparison and reach the cast.
Ticks roundTicks(double seconds) {
    double us = std::round(seconds * 1e6);
    if (us >= static_cast<double>(kMaxTicks)) return kMaxTicks;
    return static_cast<Ticks>(us);
}

template <class T>
T* autoreleased(T* action) {
    action->autorelease();
    return action;
}

// Clamping after each addition keeps the running total at or below kMaxTicks however long the list
// is. A negative length counts as 0.
Ticks sumTicks(const RefVector<FiniteTimeAction>& actions) {
    Ticks total = 0;
    for (FiniteTimeAction* a : actions) total = std::min(kMaxTicks, total + std::max<Ticks>(0, a->getDurationTicks()));
    return total;
}

Ticks maxTicks(const RefVector<FiniteTimeAction>& actions) {
    Ticks longest = 0;
    for (FiniteTimeAction* a : actions) longest = std::max(longest, a->getDurationTicks());
    return longest;
}

// Drops null entries here, so the containers can walk their lists without testing for them. The
// others keep their order.
void collect(RefVector<FiniteTimeAction>& out, const std::vector<FiniteTimeAction*>& actions, const char* what) {
    for (FiniteTimeAction* a : actions) {
        if (a == nullptr) {
            coreLog(3, kTag, std::string(what) + ": null action skipped");
            continue;
        }
        out.pushBack(a);
    }
}

}  // namespace

Ticks secondsToTicks(double seconds) {
    if (!(seconds > 0.0)) return 0;  // negative and NaN count as no time
    return roundTicks(seconds);
}

// Unlike secondsToTicks, a positive length never becomes 0: 0.0000004 s is 0.4 ticks, which rounds
// to 0 and is raised to 1. ActionInterval::advance skips update() for a length of 0, so without
// this a very short action would not reach its end value.
Ticks durationToTicks(float seconds) {
    if (!(seconds > 0.0f)) return 0;
    return std::max<Ticks>(1, roundTicks(static_cast<double>(seconds)));
}

// ---- Action

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
    // Clearing the flag lets a finished action run again; Repeat and RepeatForever restart the
    // same inner action on each pass.
    done_ = false;
}

// The done flag is left alone: Spawn::advance stops a finished child and still relies on isDone()
// to skip it in later steps.
void Action::stop() { target_ = nullptr; }

void FiniteTimeAction::setDuration(float seconds) {
    duration_ = seconds;
    ticks_ = durationToTicks(seconds);
}

// The tick count is the exact value that advance() works with; the float seconds are derived from
// it and lose precision for long durations.
void FiniteTimeAction::setDurationTicks(Ticks ticks) {
    ticks_ = ticks;
    duration_ = static_cast<float>(static_cast<double>(ticks) / 1e6);
}

Ticks ActionInstant::advance(Ticks ticks) {
    if (isDone()) return ticks;
    // Marked done before perform(), so a nested advance() from inside the callback returns early
    // instead of performing twice. An instant takes no time and gives back the full step.
    setDone();
    perform();
    return ticks;
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0;
}

Ticks ActionInterval::advance(Ticks ticks) {
    if (isDone()) return ticks;
    Ticks duration = getDurationTicks();
    if (duration <= 0) {
        // No positive length: it ends here and changes nothing.
        setDone();
        return ticks;
    }
    // With a duration of 500000, 490000 elapsed and a step of 16000, the total is 506000:
    // update(1.0f) runs and 6000 ticks go back to the caller.
    Ticks total = elapsed_ + ticks;
    if (total >= duration) {
        elapsed_ = duration;
        // Progress is passed as exactly 1, which the interpolating actions test for to set their
        // end value without rounding.
        update(1.0f);
        setDone();
        return total - duration;
    }
    elapsed_ = total;
    update(static_cast<float>(static_cast<double>(elapsed_) / static_cast<double>(duration)));
    return 0;
}

void ActionInterval::update(float) {}

// ---- simple actions

DelayTime* DelayTime::create(float seconds) {
    auto* a = new DelayTime();
    a->setDuration(seconds);
    return autoreleased(a);
}

CallFunc* CallFunc::create(std::function<void()> callback) {
    auto* a = new CallFunc();
    a->callback_ = std::move(callback);
    return autoreleased(a);
}

void CallFunc::perform() {
    if (callback_) callback_();
}

Show* Show::create() { return autoreleased(new Show()); }

void Show::perform() {
    if (target_ != nullptr) target_->setVisible(true);
}

Hide* Hide::create() { return autoreleased(new Hide()); }

void Hide::perform() {
    if (target_ != nullptr) target_->setVisible(false);
}

RemoveSelf* RemoveSelf::create() { return autoreleased(new RemoveSelf()); }

void RemoveSelf::perform() {
    // When the removal also stops the container running this action, that container notices
    // through isActive() as soon as perform() has returned.
    if (target_ != nullptr) target_->removeFromParentAndCleanup(true);
}

// ---- Sequence

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* a = new Sequence();
    collect(a->actions_, actions, "Sequence");
    a->setDurationTicks(sumTicks(a->actions_));
    return autoreleased(a);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    current_ = 0;
    currentStarted_ = false;
}

// At most one child is running: advance() has stopped the earlier ones, and the later ones have
// not been started.
void Sequence::stop() {
    if (currentStarted_ && current_ < actions_.size() && actions_[current_]->isActive()) actions_[current_]->stop();
    currentStarted_ = false;
    ActionInterval::stop();
}

// One step can pass through several children. With a 10000 tick delay, a CallFunc and a 20000 tick
// move, a step of 16000 ends the delay, runs the callback and gives the move its first 6000. An
// empty sequence is done at once and returns the full step.
Ticks Sequence::advance(Ticks ticks) {
    if (isDone()) return ticks;
    while (current_ < actions_.size()) {
        // Holds the child through its turn, since isDone() and stop() are called on it after its
        // callback has run.
        RefPtr<FiniteTimeAction> child(actions_[current_]);
        if (!currentStarted_) {
            // A child starts only when its turn comes, so a MoveTo reads its start position after
            // the earlier children have moved the node.
            child->startWithTarget(target_);
            currentStarted_ = true;
        }
        Ticks left = child->advance(ticks);
        if (!isActive()) return 0;  // stopped from inside the child
        if (!child->isDone()) {
            elapsed_ += ticks;
            return 0;
        }
        // Only the part the child used is counted; the rest is counted by the children that
        // receive it.
        elapsed_ += ticks - left;
        child->stop();
        currentStarted_ = false;
        ++current_;
        ticks = left;
    }
    setDone();
    return ticks;
}

// ---- Spawn

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* a = new Spawn();
    collect(a->actions_, actions, "Spawn");
    a->setDurationTicks(maxTicks(a->actions_));
    return autoreleased(a);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    for (FiniteTimeAction* child : actions_) child->startWithTarget(target);
}

void Spawn::stop() {
    for (FiniteTimeAction* child : actions_) {
        if (child->isActive()) child->stop();
    }
    ActionInterval::stop();
}

// The children get the same ticks side by side, and the one that ends last decides what is left.
// With lengths 10000 and 30000 and steps of 16000, the first step ends one child but returns 0;
// the second ends the other with 2000 to spare and returns 2000.
Ticks Spawn::advance(Ticks ticks) {
    if (isDone()) return ticks;
    bool allDone = true;
    Ticks left = ticks;
    // The loop walks a copy, so a callback that changes the list cannot invalidate the iteration.
    RefVector<FiniteTimeAction> children = actions_;
    for (FiniteTimeAction* child : children) {
        if (child->isDone()) continue;
        Ticks childLeft = child->advance(ticks);
        if (!isActive()) return 0;
        if (child->isDone()) {
            child->stop();
            left = std::min(left, childLeft);
        } else {
            allDone = false;
        }
    }
    if (!allDone) {
        elapsed_ += ticks;
        return 0;
    }
    setDone();
    return left;
}

// ---- interpolating actions

MoveBy* MoveBy::create(float seconds, const Vec2& delta) {
    auto* a = new MoveBy();
    a->setDuration(seconds);
    a->delta_ = delta;
    return autoreleased(a);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    Vec2 p = target->getPosition();
    startX_ = p.x;
    startY_ = p.y;
    written_ = p;
}

void MoveBy::update(float progress) {
    if (target_ == nullptr) return;
    // Whatever moved the node since our last step is kept: it shifts our start.
    Vec2 now = target_->getPosition();
    // Example: a move by 100 from 0 has written 50 at half way, and something else then puts the
    // node at 60. The start shifts to 10, so progress 0.75 gives 85. This is how two MoveBy
    // actions on one node add up.
    startX_ += static_cast<double>(now.x) - static_cast<double>(written_.x);
    startY_ += static_cast<double>(now.y) - static_cast<double>(written_.y);
    double t = progress;
    target_->setPosition(Vec2(static_cast<float>(startX_ + static_cast<double>(delta_.x) * t),
                              static_cast<float>(startY_ + static_cast<double>(delta_.y) * t)));
    // Read back from the node, not taken from the computed value, so the next difference holds
    // only what others changed.
    written_ = target_->getPosition();
}

MoveTo* MoveTo::create(float seconds, const Vec2& position) {
    auto* a = new MoveTo();
    a->setDuration(seconds);
    a->end_ = position;
    return autoreleased(a);
}

void MoveTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

// Works from the fixed start and end, so unlike MoveBy it overwrites whatever else moved the node
// during the run.
void MoveTo::update(float progress) {
    if (target_ == nullptr) return;
    if (progress >= 1.0f) {
        target_->setPosition(end_);
        return;
    }
    target_->setPosition(start_ + (end_ - start_) * progress);
}

ScaleTo* ScaleTo::create(float seconds, float scale) { return create(seconds, scale, scale); }

ScaleTo* ScaleTo::create(float seconds, float scaleX, float scaleY) {
    auto* a = new ScaleTo();
    a->setDuration(seconds);
    a->endX_ = scaleX;
    a->endY_ = scaleY;
    return autoreleased(a);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float progress) {
    if (target_ == nullptr) return;
    if (progress >= 1.0f) {
        target_->setScale(endX_, endY_);
        return;
    }
    target_->setScale(startX_ + (endX_ - startX_) * progress, startY_ + (endY_ - startY_) * progress);
}

FadeTo* FadeTo::create(float seconds, uint8_t opacity) {
    auto* a = new FadeTo();
    a->setDuration(seconds);
    a->end_ = opacity;
    return autoreleased(a);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getOpacity();
}

void FadeTo::update(float progress) {
    if (target_ == nullptr) return;
    if (progress >= 1.0f) {
        target_->setOpacity(end_);
        return;
    }
    float v = static_cast<float>(start_) + (static_cast<float>(end_) - static_cast<float>(start_)) * progress;
    // Rounded, not cut off: fading from 255 to 0 gives 127.5 at half way, which becomes 128. The
    // clamp keeps the value within a byte before the cast.
    target_->setOpacity(static_cast<uint8_t>(std::lround(std::min(255.0f, std::max(0.0f, v)))));
}

FadeIn* FadeIn::create(float seconds) {
    auto* a = new FadeIn();
    a->setDuration(seconds);
    a->end_ = 255;
    return autoreleased(a);
}

FadeOut* FadeOut::create(float seconds) {
    auto* a = new FadeOut();
    a->setDuration(seconds);
    a->end_ = 0;
    return autoreleased(a);
}

// ---- repeats

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    if (action == nullptr) {
        coreLog(3, kTag, "Repeat: the action is null");
        return nullptr;
    }
    auto* a = new Repeat();
    a->inner_ = action;
    a->times_ = times;
    Ticks one = std::max<Ticks>(0, action->getDurationTicks());
    Ticks total = (one > 0 && times > static_cast<unsigned>(kMaxTicks / one)) ? kMaxTicks : one * times;
    a->setDurationTicks(total);
    return autoreleased(a);
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    count_ = 0;
    innerStarted_ = false;
}

void Repeat::stop() {
    if (innerStarted_ && inner_->isActive()) inner_->stop();
    innerStarted_ = false;
    ActionInterval::stop();
}

// The end is decided by the pass count, not by the duration. With an inner length of 10000, three
// passes and a step of 25000, two passes finish and the third gets 5000. Zero times is done at
// once, and an instant inner action runs all its passes in one step.
Ticks Repeat::advance(Ticks ticks) {
    if (isDone()) return ticks;
    while (count_ < times_) {
        if (!innerStarted_) {
            // Each pass starts the inner action afresh, so a MoveBy continues from where the
            // previous pass left the node.
            inner_->startWithTarget(target_);
            innerStarted_ = true;
        }
        Ticks left = inner_->advance(ticks);
        if (!isActive()) return 0;
        if (!inner_->isDone()) {
            elapsed_ += ticks;
            return 0;
        }
        elapsed_ += ticks - left;
        inner_->stop();
        innerStarted_ = false;
        ++count_;
        ticks = left;
    }
    setDone();
    return ticks;
}

RepeatForever* RepeatForever::create(FiniteTimeAction* action) {
    if (action == nullptr) {
        coreLog(3, kTag, "RepeatForever: the action is null");
        return nullptr;
    }
    auto* a = new RepeatForever();
    a->inner_ = action;
    return autoreleased(a);
}

void RepeatForever::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    innerStarted_ = false;
}

void RepeatForever::stop() {
    if (innerStarted_ && inner_->isActive()) inner_->stop();
    innerStarted_ = false;
    Action::stop();
}

// Never sets the done flag, so it runs until stop(). Ticks left by one cycle go into the next,
// which keeps the cycles in step with the clock.
Ticks RepeatForever::advance(Ticks ticks) {
    for (;;) {
        if (!innerStarted_) {
            inner_->startWithTarget(target_);
            innerStarted_ = true;
        }
        Ticks left = inner_->advance(ticks);
        if (!isActive() || !inner_->isDone()) return 0;
        inner_->stop();
        innerStarted_ = false;
        // A cycle of no length runs once per step, or it would never let go.
        if (inner_->getDurationTicks() <= 0) return 0;
        ticks = left;
    }
}

// ---- easing

bool EaseAction::init(FiniteTimeAction* action) {
    if (action == nullptr) {
        coreLog(3, kTag, "ease: the action is null");
        return false;
    }
    inner_ = action;
    setDurationTicks(action->getDurationTicks());
    return true;
}

void EaseAction::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    innerTime_ = 0;
    inner_->startWithTarget(target);
}

// advance() does not stop the inner action when it finishes, so this call does it for a completed
// run as well as for an interrupted one.
void EaseAction::stop() {
    if (inner_->isActive()) inner_->stop();
    ActionInterval::stop();
}

Ticks EaseAction::advance(Ticks ticks) {
    if (isDone()) return ticks;
    Ticks duration = getDurationTicks();
    if (duration <= 0) {
        // With no length there is no curve to apply. The ticks go straight to the inner action, so
        // an eased instant still performs.
        Ticks left = inner_->advance(ticks);
        if (!isActive()) return 0;
        if (!inner_->isDone()) return 0;
        setDone();
        return left;
    }
    Ticks total = elapsed_ + ticks;
    Ticks left = 0;
    if (total >= duration) {
        // The rest is measured on the real clock, not the eased one, so a following action starts
        // on time.
        left = total - duration;
        total = duration;
    }
    elapsed_ = total;
    // The inner action runs on the eased clock; it receives exactly its length in all.
    Ticks innerTarget = duration;
    if (total < duration) {
        double eased = ease(static_cast<double>(total) / static_cast<double>(duration));
        // For EaseSineIn with a duration of 1000000, half way gives about 0.2929, so the inner
        // clock stands at 292893. The lower bound keeps that clock from running backwards, which
        // would make the delta negative; the upper one keeps it within the duration.
        innerTarget = std::min(duration, std::max(innerTime_, static_cast<Ticks>(std::llround(eased * static_cast<double>(duration)))));
    }
    Ticks delta = innerTarget - innerTime_;
    innerTime_ = innerTarget;
    // The final step hands over what is missing up to the full duration, 707107 in that example,
    // so the inner action reaches its end.
    inner_->advance(delta);
    if (!isActive()) return 0;
    if (total < duration) return 0;
    setDone();
    return left;
}

EaseSineIn* EaseSineIn::create(FiniteTimeAction* action) { return createAutoreleased<EaseSineIn>(action); }

// Slow start: 0.5 gives about 0.293.
double EaseSineIn::ease(double t) const { return 1.0 - std::cos(t * kPi / 2.0); }

EaseSineOut* EaseSineOut::create(FiniteTimeAction* action) { return createAutoreleased<EaseSineOut>(action); }

// Slow end: 0.5 gives about 0.707.
double EaseSineOut::ease(double t) const { return std::sin(t * kPi / 2.0); }

EaseSineInOut* EaseSineInOut::create(FiniteTimeAction* action) { return createAutoreleased<EaseSineInOut>(action); }

double EaseSineInOut::ease(double t) const { return -0.5 * (std::cos(kPi * t) - 1.0); }

}  // namespace engine
