#pragma once
// Tasks handed to the main thread (work finished on other threads, such as texture loads). post() is thread-safe;
// the frame loop runs the queue once per frame, after the timers.
#include <cstddef>
#include <functional>

namespace engine {

class MainThreadQueue {
public:
    static void post(std::function<void()> task);
    // Runs the tasks posted before the call, in order; tasks they post wait for the next run.
    static void runPending();
    static std::size_t getPendingCount();
    // Drops queued tasks without running them (tests).
    static void clear();
};

}  // namespace engine
