// The task dialog with 50 daily rows: opening it (layouts, rows, counters) and the
// rebuild after a claim (the old rows removed, new ones built). Target: under 1 ms, so
// the dialog opens within a frame. Most of the time is the stored settings' reads and
// the texture cache's path lookups.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/support/ContentSheets.h"
#include "JavaStandIn.h"
#include "config/Config.h"
#include "engine/Clock.h"
#include "engine/FileLayer.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/SceneRunner.h"
#include "engine/Settings.h"
#include "store/BoxTask.h"

namespace {

constexpr int kRows = 50;
constexpr int kNeedTypes = 14;

struct Env {
    JavaStandIn standIn;
    std::string dataDir;

    Env() {
        const char* content = std::getenv("BUBBLE_CONTENT");
        engine::FileLayer::instance().setRoot(content != nullptr && *content != '\0' ? content : BUBBLE_CONTENT_DIR);
        engine::FileLayer::instance().addSearchPath("gres");
        std::string pattern = (std::filesystem::temp_directory_path() / "bubble-task-bench-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        const char* dir = mkdtemp(buf.data());
        dataDir = dir != nullptr ? dir : "";
        engine::Settings::instance().open(dataDir.empty() ? "/tmp" : dataDir);
        engine::Clock::setFixed(19700LL * 86400 + 1234);
        standIn.install();
        Config::_saveKey = "bench-profile-ky";
        contentsheets::registerAll();
        Config::initLoading();
        Config::_isPlaySound = false;

        // 50 tasks over the 14 counters, every third one claimed today.
        const std::vector<stRewardInfo> rewards = Config::_taskConfig[1].rewards;
        Config::_taskConfig.clear();
        for (int key = 1; key <= kRows; ++key) {
            stTaskInfo task;
            task.id = key;
            task.iconStr = "task_play.png";
            task.desStr = "Task " + std::to_string(key);
            task.needType = 1 + (key - 1) % kNeedTypes;
            task.num = 10 * key;
            task.rewards = rewards;
            Config::_taskConfig[key] = task;
        }
        engine::Settings& settings = engine::Settings::instance();
        settings.setInt("LastDayOfEnterTask", Config::getTodayTime());
        for (int type = 1; type <= kNeedTypes; ++type) {
            settings.setInt("Task_" + std::to_string(type), 25 * type);
            settings.setBool("IsFinishTask_" + std::to_string(type), type % 3 == 0);
        }
        engine::SceneRunner::instance().run(engine::Scene::create());
    }
    ~Env() {
        engine::SceneRunner::instance().reset();
        engine::AutoreleasePool::drain();
        standIn.uninstall();
        engine::Settings::instance().close();
        std::error_code ec;
        if (!dataDir.empty()) std::filesystem::remove_all(dataDir, ec);
    }
};

Env& env() {
    static Env e;
    return e;
}

void BM_TaskDialogOpen(benchmark::State& state) {
    env();
    engine::LogCapture quiet;
    for (auto _ : state) {
        BoxTask* box = BoxTask::create(BoxTask::kDailyTab);
        benchmark::DoNotOptimize(box);
        // The dialog dies frames later, when it closes: not part of its opening.
        state.PauseTiming();
        engine::AutoreleasePool::drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TaskDialogOpen)->Unit(benchmark::kMicrosecond);

void BM_TaskDialogRebuild(benchmark::State& state) {
    env();
    engine::LogCapture quiet;
    engine::RefPtr<BoxTask> box(BoxTask::create(BoxTask::kDailyTab));
    for (auto _ : state) {
        box->updateInfo(nullptr);
        engine::AutoreleasePool::drain();
    }
    state.counters["rows"] = static_cast<double>(box->rowsFromTop().size());
}
BENCHMARK(BM_TaskDialogRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
