#pragma once
// Per-frame updates and interval timers, for nodes and for any other object (the target
// is only an identity). Time is counted in integer microseconds, so 40 frames of 0.025 s
// make exactly one second. An interval timer is called with its interval as dt, as many
// times as the frame's time holds it (catching up on long frames); interval 0 means every
// frame, with the frame's dt. Anything scheduled during a frame's step starts counting
// with the next frame.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned kRepeatForever = static_cast<unsigned>(-1);

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Scheduling a key the target already has replaces its callback and interval and
    // restarts its count (it never runs twice).
    void schedule(Callback callback, void* target, float interval, bool paused, const std::string& key);
    // Runs `times` times in all (kRepeatForever: until unscheduled), the first after
    // `delay` seconds (dt = the delay), then every interval.
    void schedule(Callback callback, void* target, float interval, unsigned times, float delay, bool paused,
                  const std::string& key);
    // Once, after delay seconds (dt = the delay).
    void scheduleOnce(Callback callback, void* target, float delay, bool paused, const std::string& key);
    // Safe from inside the callback itself.
    void unschedule(const std::string& key, void* target);
    // Timers and the per-frame update of the target.
    void unscheduleAll(void* target);
    bool isScheduled(const std::string& key, void* target) const;

    // Per-frame update, called with the frame's dt in order of registration.
    // One per target: registering again replaces the callback.
    void scheduleUpdate(void* target, Callback callback, bool paused);
    void unscheduleUpdate(void* target);
    bool isUpdateScheduled(void* target) const;

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // Per-frame updates, then timers.
    void update(double dt);
    // Drops everything (tests).
    void unscheduleEverything();
    std::size_t getTimerCount() const;

private:
    struct Timer;
    struct Update;
    // What one target has scheduled, so that a look-up or a clean-up of one target does
    // not scan everything (removing a node unschedules it; most nodes have nothing).
    struct TargetEntry {
        std::vector<Timer*> timers;  // registration order; may hold cancelled ones until compacted
        Update* update = nullptr;
    };
    Timer* findTimer(const std::string& key, void* target) const;
    Update* findUpdate(void* target) const;
    // Drops cancelled entries, at once when no update pass runs and many are cancelled,
    // else at the end of the pass.
    void cancelled(std::size_t count);
    void compact();

    std::vector<std::shared_ptr<Timer>> timers_;    // registration order
    std::vector<std::shared_ptr<Update>> updates_;  // registration order
    std::unordered_map<void*, TargetEntry> targets_;
    std::size_t cancelled_ = 0;  // cancelled entries not yet compacted (an upper bound)
    int updating_ = 0;
};

}  // namespace engine
