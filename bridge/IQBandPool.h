// Bands of rows on the engine's worker pool, for the wrappers' per-row work
// and the conversions around their runs. The pool runs one batch at a time:
// a call made while another thread's batch runs does its work on its own
// thread instead of waiting.
#pragma once

#include <atomic>
#include <mutex>
#include <type_traits>

struct WorkPool;

class IQBandPool {
public:
    IQBandPool() = default;
    ~IQBandPool();
    IQBandPool(const IQBandPool&) = delete;
    IQBandPool& operator=(const IQBandPool&) = delete;

    // 0 (the default) spreads the bands over the worker pool, 1 runs all the
    // rows as one band on the calling thread. Work whose rows depend on
    // nothing but their own inputs gives the same bytes either way.
    void setThreadCount(int n) { threads_ = n; }
    int threadCount() const { return threads_.load(); }

    // Runs fn(y0, y1) on bands [y0, y1) that cut [0, height) into up to
    // kMaxBands pieces, every boundary but the last a multiple of `align`
    // rows (for rows that go in pairs), and returns when all have run.
    template <class Fn>
    void forRows(int height, Fn&& fn, int align = 1)
    {
        auto rows = [&fn](int, int y0, int y1) { fn(y0, y1); };
        run(height, align, &call<decltype(rows)>, &rows);
    }
    // The same with fn(band, y0, y1): bands are numbered from 0 in row
    // order, below kMaxBands.
    template <class Fn>
    void forBands(int height, Fn&& fn, int align = 1)
    {
        run(height, align, &call<std::remove_reference_t<Fn>>, &fn);
    }

    // Runs fn(pool) with the worker pool held by this thread for the call:
    // pool is null with one thread, while another thread holds it, or when
    // it cannot be started, and the work then belongs on the calling thread.
    template <class Fn>
    void withWorkers(Fn&& fn)
    {
        lend(&callWith<std::remove_reference_t<Fn>>, &fn);
    }

    static constexpr int kMaxBands = 16;

private:
    std::atomic<int> threads_{0};
    std::mutex mutex_; // held for a batch on the pool
    WorkPool* pool_ = nullptr;
    bool poolFailed_ = false;

    typedef void (*BandFn)(void* fn, int band, int y0, int y1);
    template <class Fn>
    static void call(void* fn, int band, int y0, int y1)
    {
        (*static_cast<Fn*>(fn))(band, y0, y1);
    }
    void run(int height, int align, BandFn band, void* fn);
    template <class Fn>
    static void callWith(void* fn, WorkPool* pool)
    {
        (*static_cast<Fn*>(fn))(pool);
    }
    void lend(void (*with)(void* fn, WorkPool* pool), void* fn);
    // The pool for this thread's batch when `lock` could be taken, or null.
    WorkPool* take(std::unique_lock<std::mutex>& lock);
};
