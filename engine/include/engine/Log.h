#pragma once
// Engine log: "<LEVEL> [tag] message" lines on stderr, safe to call from any thread.
#include <cstddef>
#include <string>
#include <vector>

namespace engine {

// Off is a print level only: nothing is printed.
enum class LogLevel { Debug, Info, Warn, Error, Off };

const char* logLevelName(LogLevel level);

void logWrite(LogLevel level, const char* tag, const std::string& message);

// Lines below this level are not printed on stderr (captures still record them).
// Debug by default.
void setLogPrintLevel(LogLevel level);
LogLevel logPrintLevel();

#if defined(__GNUC__)
#define ENGINE_PRINTF_LIKE(fmtIndex, argIndex) __attribute__((format(printf, fmtIndex, argIndex)))
#else
#define ENGINE_PRINTF_LIKE(fmtIndex, argIndex)
#endif

void logDebug(const char* tag, const char* fmt, ...) ENGINE_PRINTF_LIKE(2, 3);
void logInfo(const char* tag, const char* fmt, ...) ENGINE_PRINTF_LIKE(2, 3);
void logWarn(const char* tag, const char* fmt, ...) ENGINE_PRINTF_LIKE(2, 3);
void logError(const char* tag, const char* fmt, ...) ENGINE_PRINTF_LIKE(2, 3);

// Assertion log: error level, tag "assert", names the file and the operation. Never aborts.
void logAssert(const char* file, const char* operation, const char* message);

struct LogLine {
    LogLevel level;
    std::string tag, message;
};

// Records every line written while it lives (captures nest: each one sees all lines).
// By default stderr stays quiet while any quiet capture lives.
class LogCapture {
public:
    LogCapture();
    explicit LogCapture(bool quiet);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Not synchronised with writers on other threads: read once they are done.
    const std::vector<LogLine>& getLines() const;
    // True when some line's message (or "[tag] message") contains the text.
    bool contains(const std::string& text) const;
    bool contains(LogLevel level, const std::string& text) const;
    std::size_t count(LogLevel level) const;
    void clear();

    // Used by the log sink.
    void record(const LogLine& line);
    bool isQuiet() const { return quiet_; }

private:
    std::vector<LogLine> lines_;
    bool quiet_ = true;
};

}  // namespace engine
