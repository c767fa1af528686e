/*
 * Turns log messages into lines and hands each one to the live LogCapture objects and, unless one
 * of them is quiet or the level is below the print level, to stderr. The printf-style functions,
 * logAssert and the core's sink all end in logWrite. One mutex guards the capture list and the
 * printing, so lines from several threads do not mix. Captures add themselves on construction and
 * leave on destruction, and they record lines whatever the print level.
 */
#include "engine/Log.h"

#include <atomic>

#include "engine/CoreLog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace engine {
namespace {

// One lock serialises stderr and the capture list: workers log too.
std::mutex& sinkMutex() {
    // Not recursive, so code that runs under it, such as record(), must not log.
    static std::mutex m;
    return m;
}

// Holds plain pointers and owns none of them.
std::vector<LogCapture*>& captures() {
    static std::vector<LogCapture*> list;
    return list;
}

std::string formatV(const char* fmt, va_list args) {
    if (!fmt) return std::string();
    va_list copy;
    // A va_list can be walked only once; the first pass uses the copy so that args is still fresh
    // for the second.
    va_copy(copy, args);
    char small[512];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    // Formatting failed: the raw format is better than losing the line.
    if (n < 0) return std::string(fmt);
    // n leaves out the terminator, so 511 characters fit in the buffer and 512 do not.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    // The extra byte is for the terminator vsnprintf writes; resize cuts it off again.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&out[0], out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

void coreSink(int level, const char* tag, const std::string& message) {
    // Levels out of range are clamped: -1 becomes Debug and 7 becomes Error.
    LogLevel l = level <= 0 ? LogLevel::Debug : level == 1 ? LogLevel::Info : level == 2 ? LogLevel::Warn : LogLevel::Error;
    logWrite(l, tag, message);
}

// The core cannot see this service; route its lines here as soon as the log is linked in.
const bool g_coreSinkInstalled = [] {
    setCoreLogSink(&coreSink);
    return true;
}();

}  // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "DEBUG";
        case LogLevel::Info: return "INFO";
        case LogLevel::Warn: return "WARN";
        case LogLevel::Error: return "ERROR";
        case LogLevel::Off: return "OFF";
    }
    // Reached only by a value cast from outside the named levels.
    return "?";
}

namespace {
// Atomic because the setter and getter do not take the sink lock.
std::atomic<int> printLevel{static_cast<int>(LogLevel::Debug)};
}  // namespace

void setLogPrintLevel(LogLevel level) { printLevel.store(static_cast<int>(level)); }

LogLevel logPrintLevel() { return static_cast<LogLevel>(printLevel.load()); }

void logWrite(LogLevel level, const char* tag, const std::string& message) {
    // Built before locking, so other threads do not wait for the string copies.
    LogLine line{level, tag ? tag : "", message};
    std::lock_guard<std::mutex> lock(sinkMutex());
    bool quiet = false;
    for (LogCapture* c : captures()) {
        c->record(line);
        // The loop does not stop at a quiet capture, since those after it must record the line
        // too.
        quiet = quiet || c->isQuiet();
    }
    if (!quiet && static_cast<int>(level) >= printLevel.load()) {
        std::fprintf(stderr, "%s [%s] %s\n", logLevelName(level), line.tag.c_str(), message.c_str());
        std::fflush(stderr);
    }
}

// A macro because va_start has to run inside the variadic function itself. It expects parameters
// named tag and fmt.
#define ENGINE_LOG_BODY(level)                     \
    va_list args;                                  \
    va_start(args, fmt);                           \
    std::string text = formatV(fmt, args);         \
    va_end(args);                                  \
    logWrite(level, tag, text);

void logDebug(const char* tag, const char* fmt, ...) { ENGINE_LOG_BODY(LogLevel::Debug) }
void logInfo(const char* tag, const char* fmt, ...) { ENGINE_LOG_BODY(LogLevel::Info) }
void logWarn(const char* tag, const char* fmt, ...) { ENGINE_LOG_BODY(LogLevel::Warn) }
void logError(const char* tag, const char* fmt, ...) { ENGINE_LOG_BODY(LogLevel::Error) }

#undef ENGINE_LOG_BODY

// Logs "file: operation: message" as an error under the tag "assert"; it does not stop the
// program.
void logAssert(const char* file, const char* operation, const char* message) {
    std::string text;
    text += file ? file : "?";
    text += ": ";
    text += operation ? operation : "?";
    text += ": ";
    text += message ? message : "";
    logWrite(LogLevel::Error, "assert", text);
}

// Quiet by default: stderr stays silent while such a capture lives.
LogCapture::LogCapture() : LogCapture(true) {}

LogCapture::LogCapture(bool quiet) : quiet_(quiet) {
    // A capture that is itself a global may be built before this file's initialisers run. The flag
    // still reads false then, and the sink is installed here.
    if (!g_coreSinkInstalled) setCoreLogSink(&coreSink);
    std::lock_guard<std::mutex> lock(sinkMutex());
    captures().push_back(this);
}

LogCapture::~LogCapture() {
    // Waits for a logWrite in progress, which may be using this capture.
    std::lock_guard<std::mutex> lock(sinkMutex());
    auto& list = captures();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<LogLine>& LogCapture::getLines() const { return lines_; }

bool LogCapture::contains(const std::string& text) const {
    std::lock_guard<std::mutex> lock(sinkMutex());
    for (const LogLine& l : lines_) {
        if (l.message.find(text) != std::string::npos) return true;
        // Searching the tagged form too lets the text span both parts: "[java] cannot" finds a
        // "cannot attach" line tagged java.
        if (("[" + l.tag + "] " + l.message).find(text) != std::string::npos) return true;
    }
    return false;
}

bool LogCapture::contains(LogLevel level, const std::string& text) const {
    std::lock_guard<std::mutex> lock(sinkMutex());
    for (const LogLine& l : lines_) {
        if (l.level != level) continue;
        if (l.message.find(text) != std::string::npos) return true;
        if (("[" + l.tag + "] " + l.message).find(text) != std::string::npos) return true;
    }
    return false;
}

// Counts exactly this level, not the more severe ones.
std::size_t LogCapture::count(LogLevel level) const {
    std::lock_guard<std::mutex> lock(sinkMutex());
    return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(),
                                                  [level](const LogLine& l) { return l.level == level; }));
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> lock(sinkMutex());
    lines_.clear();
}

// Called with the sink lock held.
void LogCapture::record(const LogLine& line) { lines_.push_back(line); }

}  // namespace engine
