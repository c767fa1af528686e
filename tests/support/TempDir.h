#pragma once
// A fresh directory under the system temp folder, removed with everything in it;
// path() is empty when it could not be made.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "bubble-test") {
        std::string templ = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        char* made = ::mkdtemp(&templ[0]);
        path_ = made ? made : "";
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& rel) const { return path_ + "/" + rel; }

    // Writes bytes to rel, creating the folders on the way.
    void write(const std::string& rel, const std::string& bytes) const { writeFile(file(rel), bytes); }

    static void writeFile(const std::string& full, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(full).parent_path());
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string readFile(const std::string& full) {
        std::ifstream in(full, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};
