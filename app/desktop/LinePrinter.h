// The lines the desktop players print: each call one line, nothing without a stream.
#pragma once

#include <cstdarg>
#include <cstdio>

class LinePrinter {
public:
    // With flushEachLine, each line is out before the next frame runs (for a watcher
    // reading the stream while the game goes on).
    LinePrinter(std::FILE* out, bool flushEachLine) : out_(out), flush_(flushEachLine) {}

    void operator()(const char* fmt, ...) const __attribute__((format(printf, 2, 3))) {
        if (out_ == nullptr) return;
        va_list args;
        va_start(args, fmt);
        std::vfprintf(out_, fmt, args);
        va_end(args);
        std::fputc('\n', out_);
        if (flush_) std::fflush(out_);
    }

private:
    std::FILE* out_;
    bool flush_;
};
