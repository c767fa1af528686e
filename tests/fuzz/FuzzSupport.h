// Shared by the fuzz targets: one scratch resource root per process, the input written
// to the file a loader reads, and the log kept quiet (every rejected input logs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/FileLayer.h"
#include "engine/Log.h"

namespace fuzz {

inline const std::string& scratchRoot() {
    static const std::string root = [] {
        std::string templ = (std::filesystem::temp_directory_path() / "bubble-fuzz-XXXXXX").string();
        const char* made = ::mkdtemp(templ.data());
        std::string dir = made != nullptr ? made : "/tmp";
        std::filesystem::create_directories(dir + "/gres/dat");
        std::filesystem::create_directories(dir + "/gres/levels");
        std::filesystem::create_directories(dir + "/res");
        engine::setLogPrintLevel(engine::LogLevel::Off);
        engine::FileLayer::instance().setRoot(dir);
        return dir;
    }();
    return root;
}

inline void writeInput(const std::string& relative, const uint8_t* data, size_t size) {
    std::ofstream out(scratchRoot() + "/" + relative, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string text(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

}  // namespace fuzz
