#pragma once
// Runs frames (0.025 s each) until a condition holds, for work that finishes on another
// thread and completes in the frame loop. False when the real-time limit ran out.
#include <chrono>
#include <functional>
#include <thread>

#include "engine/SceneRunner.h"

namespace testsupport {

inline bool frameUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        engine::SceneRunner::instance().step(0.025);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace testsupport
