/*
 * Calls timers and per-frame updates for targets, with time counted in whole ticks so that
 * repeated intervals do not drift. The shared vectors own the entries and fix the calling order,
 * while targets_ indexes them by target with plain pointers. Cancelling only marks an entry, and
 * compact later removes it from the index and then from the vectors. An update pass walks
 * snapshots, so callbacks may schedule, cancel or pause anything. Entries started during a step
 * wait for the next one.
 */
#include "engine/Scheduler.h"

#include <algorithm>

#include "StepStamp.h"
#include "engine/Action.h"
#include "engine/CoreLog.h"

namespace engine {
namespace {

const char* const kTag = "scheduler";

// The comparison is false for NaN too, so it also becomes zero.
float nonNegative(float seconds) { return seconds > 0.0f ? seconds : 0.0f; }

}  // namespace

struct Scheduler::Timer {
    void* target = nullptr;
    std::string key;
    std::shared_ptr<const Callback> callback;
    float interval = 0.0f;
    Ticks intervalTicks = 0;
    float delay = 0.0f;
    Ticks delayTicks = 0;
    unsigned remaining = kRepeatForever;
    // Ticks gathered towards the delay while waitingDelay is set, afterwards towards the next
    // interval.
    Ticks elapsed = 0;
    bool waitingDelay = false;
    bool paused = false;
    bool cancelled = false;
    // The step in which the timer was scheduled, or 0 outside a step; update skips it for the rest
    // of that step.
    uint64_t stamp = 0;
    // Rises with each schedule call on this entry, which lets fire notice that a callback has set
    // its own timer anew.
    uint64_t generation = 0;
};

struct Scheduler::Update {
    void* target = nullptr;
    std::shared_ptr<const Callback> callback;
    bool paused = false;
    bool cancelled = false;
    uint64_t stamp = 0;
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

// Ignores cancelled entries, so a key unscheduled during a pass can be scheduled again at once as
// a new timer.
Scheduler::Timer* Scheduler::findTimer(const std::string& key, void* target) const {
    auto it = targets_.find(target);
    if (it == targets_.end()) return nullptr;
    for (Timer* t : it->second.timers) {
        if (!t->cancelled && t->key == key) return t;
    }
    return nullptr;
}

Scheduler::Update* Scheduler::findUpdate(void* target) const {
    auto it = targets_.find(target);
    if (it == targets_.end() || it->second.update == nullptr || it->second.update->cancelled) return nullptr;
    return it->second.update;
}

// Outside a pass, compacts once at least a quarter of the stored entries are cancelled: of 100
// entries, 24 cancelled wait and the 25th triggers it. During a pass only the count grows, as
// update compacts at its end anyway.
void Scheduler::cancelled(std::size_t count) {
    cancelled_ += count;
    // Compacting after every removal made removing n nodes cost n passes over everything.
    if (updating_ == 0 && cancelled_ > 0 && cancelled_ * 4 >= timers_.size() + updates_.size()) compact();
}

void Scheduler::schedule(Callback callback, void* target, float interval, bool paused, const std::string& key) {
    schedule(std::move(callback), target, interval, kRepeatForever, 0.0f, paused, key);
}

void Scheduler::scheduleOnce(Callback callback, void* target, float delay, bool paused, const std::string& key) {
    // Interval 0 with one call: without a delay it fires on the next pass that may run it,
    // otherwise when the delay is over, and then cancels itself.
    schedule(std::move(callback), target, 0.0f, 1, delay, paused, key);
}

void Scheduler::schedule(Callback callback, void* target, float interval, unsigned times, float delay, bool paused,
                         const std::string& key) {
    if (!callback || target == nullptr) {
        coreLog(3, kTag, "schedule \"" + key + "\": null callback or target");
        return;
    }
    // Asking for zero calls removes an existing timer with this key.
    if (times == 0) {
        unschedule(key, target);
        return;
    }
    // An existing timer is restarted in place: it keeps its position in the calling order but
    // loses its elapsed time and takes the new callback, counts and pause state.
    Timer* timer = findTimer(key, target);
    if (timer == nullptr) {
        timers_.push_back(std::make_shared<Timer>());
        timer = timers_.back().get();
        timer->target = target;
        timer->key = key;
        targets_[target].timers.push_back(timer);
    }
    timer->callback = std::make_shared<const Callback>(std::move(callback));
    timer->interval = nonNegative(interval);
    timer->intervalTicks = durationToTicks(timer->interval);
    timer->delay = nonNegative(delay);
    timer->delayTicks = durationToTicks(timer->delay);
    timer->remaining = times;
    timer->elapsed = 0;
    timer->waitingDelay = timer->delayTicks > 0;
    timer->paused = paused;
    timer->stamp = detail::currentStamp();
    ++timer->generation;
}

void Scheduler::unschedule(const std::string& key, void* target) {
    Timer* timer = findTimer(key, target);
    if (timer == nullptr) return;
    timer->cancelled = true;
    cancelled(1);
}

void Scheduler::unscheduleAll(void* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    std::size_t count = 0;
    for (Timer* t : it->second.timers) {
        if (!t->cancelled) {
            t->cancelled = true;
            ++count;
        }
    }
    if (Update* u = it->second.update; u != nullptr && !u->cancelled) {
        u->cancelled = true;
        ++count;
    }
    if (count > 0) cancelled(count);
}

bool Scheduler::isScheduled(const std::string& key, void* target) const { return findTimer(key, target) != nullptr; }

void Scheduler::scheduleUpdate(void* target, Callback callback, bool paused) {
    if (!callback || target == nullptr) {
        coreLog(3, kTag, "scheduleUpdate: null callback or target");
        return;
    }
    // An active update keeps its place and stamp, so replacing its callback in mid-step does not
    // make it miss a frame. Only a new entry is stamped.
    Update* update = findUpdate(target);
    if (update == nullptr) {
        updates_.push_back(std::make_shared<Update>());
        update = updates_.back().get();
        update->target = target;
        update->stamp = detail::currentStamp();
        targets_[target].update = update;
    }
    update->callback = std::make_shared<const Callback>(std::move(callback));
    update->paused = paused;
}

void Scheduler::unscheduleUpdate(void* target) {
    Update* update = findUpdate(target);
    if (update == nullptr) return;
    update->cancelled = true;
    cancelled(1);
}

bool Scheduler::isUpdateScheduled(void* target) const { return findUpdate(target) != nullptr; }

// Affects only what is scheduled now; a timer added later takes the pause state passed to
// schedule.
void Scheduler::pauseTarget(void* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    for (Timer* t : it->second.timers) t->paused = true;
    if (it->second.update != nullptr) it->second.update->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    auto it = targets_.find(target);
    if (it == targets_.end()) return;
    for (Timer* t : it->second.timers) t->paused = false;
    if (it->second.update != nullptr) it->second.update->paused = false;
}

// The first active timer answers for the whole target; the update is asked only if there is none.
// A target with nothing scheduled counts as not paused.
bool Scheduler::isTargetPaused(void* target) const {
    auto it = targets_.find(target);
    if (it == targets_.end()) return false;
    for (Timer* t : it->second.timers) {
        if (!t->cancelled) return t->paused;
    }
    if (Update* u = it->second.update; u != nullptr && !u->cancelled) return u->paused;
    return false;
}

namespace {

// Calls the timer once; false when it must not be called again in this pass (it ended,
// was unscheduled, scheduled anew or paused by its own callback).
template <class T>
bool fire(T& timer, float dt, unsigned forever) {
    uint64_t generation = timer.generation;
    auto callback = timer.callback;  // survives an unschedule from inside the call
    (*callback)(dt);
    // Checked before remaining is touched: after a restart from inside the callback, the count
    // belongs to the new schedule and must not be reduced.
    if (timer.cancelled || timer.generation != generation) return false;
    if (timer.remaining != forever && --timer.remaining == 0) {
        // Not reported to cancelled(), because the compact at the end of the pass collects it.
        timer.cancelled = true;
        return false;
    }
    return !timer.paused;
}

}  // namespace

void Scheduler::update(double dt) {
    detail::StepScope scope;
    Ticks ticks = secondsToTicks(dt);
    // Callbacks get the tick-rounded time in seconds, so what they add up agrees with the timers.
    float frameDt = static_cast<float>(static_cast<double>(ticks) / 1e6);
    ++updating_;
    {
        // The copy holds shared ownership, so growing updates_ in a callback cannot invalidate the
        // loop. Flags are read at each entry's turn, so a cancel or pause by an earlier callback
        // takes effect at once.
        std::vector<std::shared_ptr<Update>> snapshot = updates_;
        for (auto& u : snapshot) {
            if (u->cancelled || u->paused || detail::startedThisStep(u->stamp)) continue;
            auto callback = u->callback;
            (*callback)(frameDt);
        }
    }
    {
        // Taken after the updates have run, so it may contain timers they just added; the stamp
        // check keeps those for the next step.
        std::vector<std::shared_ptr<Timer>> snapshot = timers_;
        for (auto& sp : snapshot) {
            Timer& t = *sp;
            if (t.cancelled || t.paused || detail::startedThisStep(t.stamp)) continue;
            Ticks budget = ticks;
            if (t.waitingDelay) {
                t.elapsed += budget;
                if (t.elapsed < t.delayTicks) continue;
                // Time beyond the delay counts towards the first interval. With a delay of 1 s, an
                // interval of 0.5 s, 0.9 s elapsed and a step of 0.3 s, the timer fires once and
                // carries 0.2 s on.
                budget = t.elapsed - t.delayTicks;
                t.elapsed = 0;
                t.waitingDelay = false;
                if (!fire(t, t.delay, kRepeatForever)) continue;
                if (t.intervalTicks == 0) continue;  // every frame from the next one on
            } else if (t.intervalTicks == 0) {
                fire(t, frameDt, kRepeatForever);
                continue;
            }
            t.elapsed += budget;
            // A long step fires several times to catch up: 1.2 s with an interval of 0.5 s gives
            // two calls and leaves 0.2 s. Each call receives the interval, not the frame time.
            while (t.elapsed >= t.intervalTicks) {
                t.elapsed -= t.intervalTicks;
                // Stops the catching up as soon as the callback cancels, pauses or restarts the
                // timer, or its last call is used up.
                if (!fire(t, t.interval, kRepeatForever)) break;
            }
        }
    }
    --updating_;
    // A pass started from inside a callback leaves the cleanup to the outermost pass.
    if (updating_ == 0) compact();
}

void Scheduler::compact() {
    cancelled_ = 0;
    // The index first, while the cancelled entries are still alive.
    for (const auto& t : timers_) {
        if (!t->cancelled) continue;
        auto it = targets_.find(t->target);
        if (it == targets_.end()) continue;
        auto& list = it->second.timers;
        list.erase(std::remove(list.begin(), list.end(), t.get()), list.end());
        // The target's entry goes only when it has neither timers nor an update; a cancelled
        // update still in the index is handled by the next loop.
        if (list.empty() && it->second.update == nullptr) targets_.erase(it);
    }
    for (const auto& u : updates_) {
        if (!u->cancelled) continue;
        auto it = targets_.find(u->target);
        // The target may already have a new update that took over the slot after this one was
        // cancelled, and that one must stay.
        if (it == targets_.end() || it->second.update != u.get()) continue;
        it->second.update = nullptr;
        if (it->second.timers.empty()) targets_.erase(it);
    }
    timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const std::shared_ptr<Timer>& t) { return t->cancelled; }),
                  timers_.end());
    updates_.erase(
        std::remove_if(updates_.begin(), updates_.end(), [](const std::shared_ptr<Update>& u) { return u->cancelled; }),
        updates_.end());
}

// The count passed is the full total, so outside a pass everything is compacted at once; during a
// pass the marks alone stop further calls.
void Scheduler::unscheduleEverything() {
    for (auto& t : timers_) t->cancelled = true;
    for (auto& u : updates_) u->cancelled = true;
    cancelled(timers_.size() + updates_.size());
}

std::size_t Scheduler::getTimerCount() const {
    return static_cast<std::size_t>(
        std::count_if(timers_.begin(), timers_.end(), [](const std::shared_ptr<Timer>& t) { return !t->cancelled; }));
}

}  // namespace engine
