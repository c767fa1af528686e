#pragma once
// The core's own log line. The core sits below the log service, so it writes through a
// sink that the log service installs; without one, lines go to stderr.
#include <string>

namespace engine {

// level: 0 debug, 1 info, 2 warn, 3 error (the order of LogLevel).
using CoreLogSink = void (*)(int level, const char* tag, const std::string& message);

// nullptr restores the stderr default.
void setCoreLogSink(CoreLogSink sink);
void coreLog(int level, const char* tag, const std::string& message);

}  // namespace engine
