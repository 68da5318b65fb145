// The heap's pools: after the start-up's limit, many threads that allocate
// at once still share two of the C library's arenas.
#include "Platform.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>

namespace {

// The number of arenas the C library has made so far, from its own report.
int arenaCount()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out)
        return -1;
    malloc_info(0, out);
    std::fclose(out);
    int count = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at)
        ++count;
    std::free(text);
    return count;
}

} // namespace

// Each thread's first block would otherwise come from an arena of its own,
// up to eight per processor. The threads hold their blocks until all have
// one, so none can hand its arena on to the next.
TEST(HeapArenas, ManyThreadsShareTwoArenas)
{
    platformLimitHeapArenas();
    constexpr int kThreads = 12;
    std::mutex mutex;
    std::condition_variable changed;
    int allocated = 0;
    bool done = false;
    // The blocks are handed out, so that the compiler keeps each allocation.
    std::vector<void*> blocks(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i]() {
            void* block = std::malloc(1000);
            std::unique_lock<std::mutex> lock(mutex);
            blocks[i] = block;
            ++allocated;
            changed.notify_all();
            changed.wait(lock, [&] { return done; });
        });
    }
    int arenas;
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return allocated == kThreads; });
        arenas = arenaCount();
        done = true;
        changed.notify_all();
    }
    for (std::thread& t : threads)
        t.join();
    for (void* block : blocks)
        std::free(block);
    EXPECT_GE(arenas, 1);
    EXPECT_LE(arenas, 2);
}
