#pragma once
// Programming errors. ENGINE_ASSERT(condition, "sentence", args...) states what must hold;
// when it does not, the sentence (printf-style) is logged at error level with the file and
// line, and the process aborts, in every build, as Chipmunk's cpAssertHard does: going on
// would only spread the damage. Bad data and outside input are never asserted: they are
// logged and skipped.
#include "engine/Log.h"

namespace engine {

[[noreturn]] void assertFailed(const char* condition, const char* file, int line, const char* fmt, ...)
    ENGINE_PRINTF_LIKE(4, 5);

}  // namespace engine

#define ENGINE_ASSERT(condition, ...)                                                  \
    do {                                                                               \
        if (!(condition)) ::engine::assertFailed(#condition, __FILE__, __LINE__, __VA_ARGS__); \
    } while (0)
