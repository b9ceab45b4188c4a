#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

/**
    The time of every block of a run (up to a quarter of a million), reported
    as the median, the 99.9th percentile and the slowest block. The storage is
    filled before the run, so that recording a time never touches a fresh
    page of memory (whose first touch would be timed as the chain's).
*/
class BlockTimes
{
public:
    BlockTimes() : nanos (std::size_t (1) << 18, 0.0) {}

    using Clock = std::chrono::steady_clock;

    void add (Clock::time_point start, Clock::time_point end) noexcept
    {
        if (count < nanos.size())
            nanos[count++] = std::chrono::duration<double, std::nano> (end - start).count();
    }

    void report (benchmark::State& state)
    {
        if (count == 0)
            return;

        std::sort (nanos.begin(), nanos.begin() + static_cast<std::ptrdiff_t> (count));
        const double median = nanos[count / 2];
        const double p999 = nanos[std::min (count - 1, count * 999 / 1000)];
        const double worst = nanos[count - 1];
        state.counters["median_us"] = median / 1000.0;
        state.counters["p99.9_us"] = p999 / 1000.0;
        state.counters["worst_us"] = worst / 1000.0;
        state.counters["p99.9_to_median"] = p999 / median;
        state.counters["worst_to_median"] = worst / median;
    }

private:
    std::vector<double> nanos;
    std::size_t count = 0;
};
