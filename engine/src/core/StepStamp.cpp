/*
 * Numbers the steps: the outermost StepScope takes a fresh nonzero stamp and clears it on leaving,
 * while nested scopes share it.
 */
#include "StepStamp.h"

namespace engine {
namespace detail {
namespace {

uint64_t g_counter = 0;
uint64_t g_current = 0;

}  // namespace

uint64_t currentStamp() { return g_current; }

StepScope::StepScope() : owner_(g_current == 0) {
    if (owner_) g_current = ++g_counter;
}

StepScope::~StepScope() {
    if (owner_) g_current = 0;
}

}  // namespace detail
}  // namespace engine
