/*
 * Prints the pacing benchmarks' timing lines from samples in milliseconds. Each percentile sorts
 * its own copy of the samples, so median, 99th and worst all follow one rule, and an empty list
 * prints zeros.
 */
#include "timing_report.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace {

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    // The index is fraction times count, truncated and clamped to the last sample. With 10
    // samples: 0.5 gives index 5 (the upper middle), 0.99 gives 9, and 1.0 gives 10, clamped to 9,
    // which is the worst.
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * values.size()))];
}

}  // namespace

void PrintIntervals(const char* label, const char* units, const std::vector<double>& intervalsMs) {
    const double mean =
        intervalsMs.empty() ? 0.0 : std::accumulate(intervalsMs.begin(), intervalsMs.end(), 0.0) / intervalsMs.size();
    std::printf("%s over %zu %s: mean %.3f ms, median %.3f ms, 99th %.3f ms, worst %.3f ms\n", label,
                intervalsMs.size(), units, mean, Percentile(intervalsMs, 0.5), Percentile(intervalsMs, 0.99),
                Percentile(intervalsMs, 1.0));
}

void PrintLateness(const char* label, const std::vector<double>& latenessMs) {
    std::printf("%s: median %.3f ms, 99th %.3f ms, worst %.3f ms\n", label, Percentile(latenessMs, 0.5),
                Percentile(latenessMs, 0.99), Percentile(latenessMs, 1.0));
}
