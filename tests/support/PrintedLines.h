#pragma once
// What a player printed, caught in a temporary file, and a fixed digest of it: a pinned
// digest shows any change in play, not only a disagreement between two runs.
#include <cstdint>
#include <cstdio>
#include <string>

class PrintedLines {
public:
    PrintedLines() : file_(std::tmpfile()) {}
    ~PrintedLines() {
        if (file_ != nullptr) std::fclose(file_);
    }
    PrintedLines(const PrintedLines&) = delete;
    PrintedLines& operator=(const PrintedLines&) = delete;

    std::FILE* file() const { return file_; }
    std::string text() const {
        std::string all;
        if (file_ == nullptr) return all;
        std::fflush(file_);
        std::rewind(file_);
        char buf[4096];
        std::size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) all.append(buf, n);
        return all;
    }
    bool has(const std::string& line) const { return text().find(line + "\n") != std::string::npos; }

private:
    std::FILE* file_;
};

// 64-bit FNV-1a.
inline std::uint64_t fnv1a(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ULL;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    return h;
}
