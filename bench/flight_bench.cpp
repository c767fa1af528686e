// The flight step that the shots, the aiming guide and the automatic player's search share:
// one path of 4 pt steps across a 720 pt wide play area at a steep angle, bouncing off
// both walls, as the search walks it for each angle it tries.
#include <benchmark/benchmark.h>

#include "game/Flight.h"

namespace {

void BM_FlightPathWithBounces(benchmark::State& state) {
    const flight::Walls walls{0.0f, 720.0f};
    long reflections = 0;
    for (auto _ : state) {
        engine::Vec2 pos(360.0f, 100.0f);
        flight::Heading heading = flight::headingOf(-80.0f);
        for (int i = 0; i < 4000; ++i) {
            const flight::Step next = flight::step(pos, heading, 4.0f, 35.0f, walls);
            pos = next.to;
            if (next.reflected) {
                heading = next.heading;
                ++reflections;
            }
        }
        benchmark::DoNotOptimize(pos);
    }
    state.SetItemsProcessed(state.iterations() * 4000);
    state.counters["reflections/path"] =
        benchmark::Counter(static_cast<double>(reflections) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_FlightPathWithBounces)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
