#pragma once
// Marks what was started during a frame's step, so that it waits for the next frame.
#include <cstdint>

namespace engine {
namespace detail {

// The current step's stamp; 0 outside a step.
uint64_t currentStamp();

// Opens a step unless one is open already (the frame loop opens one per frame; a direct
// call of an action or timer pass opens its own).
class StepScope {
public:
    StepScope();
    ~StepScope();
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    bool owner_;
};

// True for something stamped during the step that is running now.
inline bool startedThisStep(uint64_t stamp) { return stamp != 0 && stamp == currentStamp(); }

}  // namespace detail
}  // namespace engine
