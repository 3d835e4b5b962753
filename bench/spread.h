#pragma once
// What the benchmarks that take turns with a baseline (ABAB) report.
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace benchdata {

inline double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The least, the median and the most of the times, as counters named so.
inline void spread(benchmark::State& state, const char* name, std::vector<double> t)
{
    std::sort(t.begin(), t.end());
    state.counters[std::string(name) + "_min_ms"] = 1000 * t.front();
    state.counters[std::string(name) + "_median_ms"] = 1000 * t[t.size() / 2];
    state.counters[std::string(name) + "_max_ms"] = 1000 * t.back();
}

// The ratio of the medians, and of the least times, as counters.
inline void ratios(benchmark::State& state, std::vector<double> ours, std::vector<double> theirs)
{
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    state.counters["ratio_median"] = ours[ours.size() / 2] / theirs[theirs.size() / 2];
    state.counters["ratio_min"] = ours.front() / theirs.front();
}

}  // namespace benchdata
