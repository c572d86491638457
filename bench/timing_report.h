#pragma once

// How the pacing benchmarks print a run's timings; bench/versus_xmatrix reads
// these lines by their labels.

#include <vector>

// "<label> over N <units>: mean, median, 99th, worst" of intervals in ms.
void PrintIntervals(const char* label, const char* units, const std::vector<double>& intervalsMs);

// "<label>: median, 99th, worst" of how late something came after its tick, in ms.
void PrintLateness(const char* label, const std::vector<double>& latenessMs);
