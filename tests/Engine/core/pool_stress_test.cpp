// Pool stress tests; also built and run under ThreadSanitizer (label tsan).
#include "engine_core.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// One task's record, shared between a pool thread that runs work on it and the test thread that
// reads and resets it between runs. Two executions of the same task leave runs at 2, and a missing
// synchronisation step around payload is a data race that ThreadSanitizer can report.
struct Counter {
    std::atomic<int> runs{0};
    int payload = 0; // plain write, made visible to the caller by the pool's hand-over
};

void work(void* arg)
{
    Counter* c = static_cast<Counter*>(arg);
    c->payload += 1;
    // Relaxed order makes the count exact but publishes nothing else, so payload's visibility has
    // to come from the pool and not from this increment.
    c->runs.fetch_add(1, std::memory_order_relaxed);
}

void runBatches(WorkPool* pool, int batches, int seed)
{
    std::vector<Counter> counters(97);
    std::vector<void*> args(97);
    for (size_t i = 0; i < args.size(); ++i)
        args[i] = &counters[i];
    for (int b = 0; b < batches; ++b) {
        // Batch sizes stay within 1 to 97 and jump about: with seed 0 they run 1, 38, 75, 15. As
        // 37 and 97 share no factor, 97 batches in a row use each size once.
        const int n = 1 + (b * 37 + seed) % 97;
        workPoolRun(pool, work, args.data(), n);
        // The check covers all 97 counters, so a task run past the first n is caught as well as
        // one skipped or repeated. Resetting here relies on workPoolRun returning only after its
        // tasks have finished.
        for (int i = 0; i < 97; ++i) {
            const int want = i < n ? 1 : 0;
            ASSERT_EQ(counters[i].runs.load(), want) << "batch " << b << " task " << i;
            ASSERT_EQ(counters[i].payload, want);
            counters[i].runs = 0;
            counters[i].payload = 0;
        }
    }
}

} // namespace

TEST(PoolStress, WorkPoolBatchesRunEachTaskOnce)
{
    WorkPool* pool = nullptr;
    ASSERT_EQ(workPoolCreate(nullptr, &pool), ENGINE_OK);
    runBatches(pool, 300, 0);
    workPoolFree(pool);
}

TEST(PoolStress, IndependentPoolsOnTwoThreads)
{
    std::thread other([] {
        WorkPool* p = nullptr;
        ASSERT_EQ(workPoolCreate(nullptr, &p), ENGINE_OK);
        runBatches(p, 100, 5);
        workPoolFree(p);
    });
    WorkPool* pool = nullptr;
    ASSERT_EQ(workPoolCreate(nullptr, &pool), ENGINE_OK);
    runBatches(pool, 100, 11);
    workPoolFree(pool);
    other.join();
}

TEST(PoolStress, RepeatedCreateAndFree)
{
    for (int i = 0; i < 50; ++i) {
        WorkPool* pool = nullptr;
        ASSERT_EQ(workPoolCreate(nullptr, &pool), ENGINE_OK);
        // Even rounds free a pool that never ran a batch; odd rounds free one right after two
        // batches.
        if (i % 2)
            runBatches(pool, 2, i);
        workPoolFree(pool);
    }
}

TEST(PoolStress, TaskPoolTicketsInWindows)
{
    for (uint32_t threads : {1u, 2u, 4u}) {
        TaskPool* p = taskPoolCreate(nullptr, threads);
        ASSERT_NE(p, nullptr);
        std::vector<Counter> counters(32);
        int window = 1;
        for (int round = 0; round < 200; ++round) {
            std::vector<int32_t> tickets;
            for (int i = 0; i < window; ++i) {
                const int32_t t = taskPoolSubmit(p, work, &counters[i]);
                ASSERT_GE(t, 0);
                tickets.push_back(t);
            }
            // Collect in reverse order to exercise the ring walk.
            for (int i = window - 1; i >= 0; --i)
                ASSERT_EQ(taskPoolWait(p, uint32_t(tickets[i])), 0);
            for (int i = 0; i < window; ++i) {
                ASSERT_EQ(counters[i].runs.load(), 1);
                ASSERT_EQ(counters[i].payload, 1);
                counters[i].runs = 0;
                counters[i].payload = 0;
            }
            // The window grows by one per round and wraps from 32 to 1, so no more than 32 tickets
            // are open and counters[i] stays in range.
            window = window % 32 + 1;
        }
        EXPECT_EQ(taskPoolDestroy(p), 0);
    }
}

TEST(PoolStress, EventAsBinaryLock)
{
    EngineEvent* lock = eventCreate();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(eventSignal(lock), ENGINE_OK); // one permit
    int shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                EXPECT_EQ(eventWait(lock, -1), ENGINE_OK);
                // A plain increment guarded only by the event: if two threads held the permit at
                // once, updates could be lost and the total fall short of 4 * 2000 = 8000.
                ++shared;
                EXPECT_EQ(eventSignal(lock), ENGINE_OK);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(eventWait(lock, -1), ENGINE_OK);
    EXPECT_EQ(shared, 8000);
    EXPECT_EQ(eventDestroy(lock), ENGINE_OK);
}

// Large zeroed blocks taken, dirtied and freed on several threads at once:
// every block handed out reads as zeros, kept blocks included.
TEST(PoolStress, KeptLargeBlocksAcrossThreads)
{
    std::atomic<int> dirty{0};
    auto worker = [&](int seed) {
        for (int i = 0; i < 40; ++i) {
            // Sizes run from 1 MB to just under 2 MB, so no block is more than twice another
            // request and a block freed by one thread can serve another.
            const int32_t n = (1 << 20) + ((seed * 7919 + i * 104729) % (1 << 20));
            uint8_t* p = static_cast<uint8_t*>(memAllocZeroed(nullptr, n));
            ASSERT_NE(p, nullptr);
            for (int32_t at : {0, n / 3, n / 2, n - 1})
                if (p[at] != 0)
                    dirty.fetch_add(1);
            // The whole block is dirtied before it is freed, so one handed out again without
            // clearing shows 0xA5 at the sampled offsets.
            std::memset(p, 0xA5, size_t(n));
            memFree(nullptr, p);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(worker, t);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(dirty.load(), 0);
    memReleaseKept();
    EXPECT_EQ(memKeptIdleBytes(), 0);
}
