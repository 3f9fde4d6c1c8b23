// Timing shared by the benchmarks: the median of many calls, after a few unmeasured ones.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <vector>

namespace bench {

// Microseconds of the median call of `runs` timed calls; the first `warmUps` calls are not timed
// (caches, lazily compiled patterns).
inline double medianMicros(const std::function<void()> &call, int runs, int warmUps = 5)
{
    for (int i = 0; i < warmUps; ++i)
        call();
    std::vector<double> times;
    times.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        call();
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
    return times[runs / 2];
}

} // namespace bench
