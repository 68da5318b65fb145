// The one timing rule of every benchmark: the best of several runs, since on a
// shared machine the slower runs measure the neighbours more than the code.
#pragma once

#include <algorithm>
#include <chrono>
#include <ctime>

enum class BenchClock {
    Wall,       // elapsed time
    ThreadCpu,  // processor time of the calling thread alone
};

inline double benchNow(BenchClock clock)
{
    if (clock == BenchClock::ThreadCpu) {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Best time in seconds of `run` over `runs` runs, with `prepare` (untimed)
// before each.
template <class Run, class Prepare>
double benchBestSeconds(int runs, Run&& run, Prepare&& prepare, BenchClock clock = BenchClock::Wall)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        prepare();
        const double t0 = benchNow(clock);
        run();
        best = std::min(best, benchNow(clock) - t0);
    }
    return best;
}

template <class Run>
double benchBestSeconds(int runs, Run&& run, BenchClock clock = BenchClock::Wall)
{
    return benchBestSeconds(runs, run, [] {}, clock);
}
