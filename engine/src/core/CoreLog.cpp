/*
 * Passes core messages to the installed sink, or prints them to stderr when there is none.
 */
#include "engine/CoreLog.h"

#include <atomic>
#include <cstdio>

namespace engine {
namespace {

std::atomic<CoreLogSink> g_sink{nullptr};

const char* levelName(int level) {
    switch (level) {
        case 0: return "DEBUG";
        case 1: return "INFO";
        case 2: return "WARN";
        // Levels outside 0 to 2, negative ones included, print as ERROR.
        default: return "ERROR";
    }
}

}  // namespace

void setCoreLogSink(CoreLogSink sink) { g_sink.store(sink); }

void coreLog(int level, const char* tag, const std::string& message) {
    // Loaded once, so a concurrent change cannot make the tested pointer null before the call.
    if (CoreLogSink sink = g_sink.load()) {
        sink(level, tag, message);
        return;
    }
    std::fprintf(stderr, "%s [%s] %s\n", levelName(level), tag != nullptr ? tag : "", message.c_str());
}

}  // namespace engine
