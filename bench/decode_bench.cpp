// What decoding the built soundtrack whole costs in wall time, in one pass
// and split across the machine's cores as the program does it.
// Run: build/bench/decode_bench

#include <benchmark/benchmark.h>

#include <string>
#include <thread>

#include "platform/track.h"

namespace {

void decode(benchmark::State& state, unsigned parts) {
    unsigned used = 0;
    for (auto _ : state) {
        platform::Track track;
        std::string reason;
        if (!platform::decodeTrack(GLOWCASCADE_TRACK, track, reason, {.parts = parts, .partsUsed = &used})) {
            state.SkipWithError(reason.c_str());
            return;
        }
        benchmark::DoNotOptimize(track.samples.data());
    }
    state.counters["parts"] = used;
    state.counters["cores"] = std::thread::hardware_concurrency();
}

void BM_DecodeInOnePass(benchmark::State& state) { decode(state, 1); }
void BM_DecodeAsTheProgramDoes(benchmark::State& state) { decode(state, 0); }

BENCHMARK(BM_DecodeInOnePass)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeAsTheProgramDoes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
