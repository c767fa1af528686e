/*
 * Formats the message of a failed condition, cut to 511 characters, logs it as an error with the
 * condition and source position, then ends the process through abort().
 */
#include "engine/Assert.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace engine {

void assertFailed(const char* condition, const char* file, int line, const char* fmt, ...) {
    char sentence[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(sentence, sizeof sentence, fmt, args);
    va_end(args);
    logWrite(LogLevel::Error, "assert",
             std::string(sentence) + " (" + condition + " failed at " + file + ":" + std::to_string(line) + ")");
    std::abort();
}

}  // namespace engine
