// Prints, after the usual table, each measured benchmark's time as a ratio of a floor
// benchmark run in the same process: the machine is shared and noisy, so a figure only
// means something beside a floor measured at the same moment.
// With --benchmark_repetitions the medians are compared, otherwise the single runs.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct FloorPair {
    std::string measured;  // benchmark name (with its argument, e.g. "BM_X/1")
    std::string floor;
};

class FloorReporter : public benchmark::ConsoleReporter {
public:
    explicit FloorReporter(std::vector<FloorPair> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const std::string name = run.run_name.str();
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") medians_[name] = seconds;
            } else if (singles_.count(name) == 0) {
                singles_[name] = seconds;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const FloorPair& pair : pairs_) {
            double measured = 0.0;
            double floor = 0.0;
            if (!find(pair.measured, measured) || !find(pair.floor, floor) || floor <= 0.0) continue;
            std::printf("ratio %-40s / %-36s = %6.2fx\n", pair.measured.c_str(), pair.floor.c_str(), measured / floor);
        }
        std::fflush(stdout);
    }

private:
    bool find(const std::string& name, double& out) const {
        auto m = medians_.find(name);
        if (m != medians_.end()) {
            out = m->second;
            return true;
        }
        auto s = singles_.find(name);
        if (s == singles_.end()) return false;
        out = s->second;
        return true;
    }

    std::vector<FloorPair> pairs_;
    std::map<std::string, double> medians_;
    std::map<std::string, double> singles_;
};

// The body of a benchmark program's main with the floor ratios printed at the end.
inline int runWithFloors(int argc, char** argv, std::vector<FloorPair> pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FloorReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
