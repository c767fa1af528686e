// The loading sequence over the sample content, beside a bare JSON parse of
// the same bytes, and a profile save and load.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "FloorReporter.h"
#include "JavaStandIn.h"
#include "config/Config.h"
#include "engine/FileLayer.h"
#include "engine/Ref.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "model/User.h"

namespace {

const char* const kTables[] = {
    "base_config.dat", "revive_config.dat", "item_config.dat", "achieve.dat", "week.dat",
    "role_enhance.dat", "task_config.dat", "fbinvite_config.dat", "bubble_config.dat",
    "daily_config.dat", "start_item_config.dat", "shop_config.dat", "newbie_config.dat",
    "time_config.dat", "chapter_reward_config.dat", "chapter_config.dat",
};

struct Setup {
    JavaStandIn standIn;
    std::vector<std::string> files;  // every table and level text
    std::vector<std::string> paths;  // every file the sequence opens
    size_t bytes = 0;
    std::vector<std::string> fullPaths;  // the same files as opened on the disk
    size_t largest = 0;
    std::string dataDir;  // the stored settings, removed at exit

    Setup() {
        const char* content = std::getenv("BUBBLE_CONTENT");
        engine::FileLayer::instance().setRoot(content != nullptr ? content : BUBBLE_CONTENT_DIR);
        engine::FileLayer::instance().addSearchPath("gres");
        char tmpl[] = "/tmp/bubble-bench-XXXXXX";
        const char* dir = mkdtemp(tmpl);
        dataDir = dir != nullptr ? dir : "";
        engine::Settings::instance().open(dir != nullptr ? dir : "/tmp");
        standIn.install();
        Config::_saveKey = "bench-profile-ky";
        for (const char* t : kTables) add(std::string("gres/dat/") + t);
        for (int id : Config::levelIds()) add("gres/levels/" + std::to_string(id) + ".json");
        paths.push_back("gres/dat/user_config.dat");
        for (const std::string& path : paths) {
            fullPaths.push_back(engine::FileLayer::instance().fullPath(path));
            largest = std::max(largest, engine::FileLayer::instance().readBytes(path).size());
        }
        // Measure the launch of a returning player, not the first-run block.
        engine::Settings::instance().setBool("IsFirstSaveData", true);
    }

    ~Setup() {
        standIn.uninstall();
        engine::Settings::instance().close();
        std::error_code ec;
        if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
    }

    void add(const std::string& path) {
        paths.push_back(path);
        files.push_back(engine::FileLayer::instance().readBytes(path));
        bytes += files.back().size();
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void BM_LoadingSequence(benchmark::State& state) {
    Setup& s = setup();
    engine::LogCapture quiet;
    for (auto _ : state) {
        // Emptying the tables and pools of the previous pass is not part of the sequence.
        state.PauseTiming();
        Config::resetForTests();
        state.ResumeTiming();
        Config::initLoading();
        benchmark::DoNotOptimize(Config::_levelInfoConfig.size());
        // The frame loop drains the pool at the end of each frame.
        engine::AutoreleasePool::drain();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.bytes));
}
BENCHMARK(BM_LoadingSequence)->Unit(benchmark::kMillisecond);

// The files the sequence opens (tables, levels and the default profile document) read
// through the file layer and not parsed: the part of the sequence no parser can save.
void BM_ReadFiles(benchmark::State& state) {
    Setup& s = setup();
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const std::string& path : s.paths) bytes += engine::FileLayer::instance().readBytes(path).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["files"] = static_cast<double>(s.paths.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ReadFiles)->Unit(benchmark::kMillisecond);

// Reading and a bare parse of each: the floor of any sequence that reads these files.
void BM_ReadAndParse(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        for (const std::string& path : s.paths) {
            const std::string text = engine::FileLayer::instance().readBytes(path);
            rapidjson::Document doc;
            doc.Parse(text.c_str(), text.size());
            benchmark::DoNotOptimize(doc.IsArray());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.bytes));
}
BENCHMARK(BM_ReadAndParse)->Unit(benchmark::kMillisecond);

// The floor the loading sequence is measured against: per file one open, one read into a
// buffer already large enough and one close, then an in-situ parse of those bytes.
void BM_FloorReadParseInSitu(benchmark::State& state) {
    Setup& s = setup();
    std::vector<char> buffer(s.largest + 2);
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const std::string& path : s.fullPaths) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            const ssize_t n = ::read(fd, buffer.data(), buffer.size() - 1);
            ::close(fd);
            if (n <= 0) continue;
            buffer[static_cast<size_t>(n)] = '\0';
            bytes += static_cast<size_t>(n);
            rapidjson::Document doc;
            doc.ParseInsitu(buffer.data());
            benchmark::DoNotOptimize(doc.IsArray());
        }
    }
    state.counters["files"] = static_cast<double>(s.fullPaths.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_FloorReadParseInSitu)->Unit(benchmark::kMillisecond);

void BM_BareParse(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        for (const std::string& text : s.files) {
            rapidjson::Document doc;
            doc.Parse(text.c_str(), text.size());
            benchmark::DoNotOptimize(doc.IsArray());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.bytes));
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_ProfileSave(benchmark::State& state) {
    setup();
    engine::LogCapture quiet;
    Config::resetForTests();
    Config::initLoading();
    for (auto _ : state) Config::saveUserData(true);
}
BENCHMARK(BM_ProfileSave)->Unit(benchmark::kMicrosecond);

void BM_ProfileLoad(benchmark::State& state) {
    setup();
    engine::LogCapture quiet;
    Config::resetForTests();
    Config::initLoading();
    Config::saveUserData(true);
    for (auto _ : state) {
        Config::destroyUser();
        benchmark::DoNotOptimize(Config::getUser());
    }
}
BENCHMARK(BM_ProfileLoad)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithFloors(argc, argv, {{"BM_LoadingSequence", "BM_FloorReadParseInSitu"}});
}
