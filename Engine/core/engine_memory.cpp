// Memory wrappers: every engine allocation and release goes through these.
#include "engine_core.h"
#include "engine_kit.h"
#include "engine_testing.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#ifdef __linux__
#include <sys/mman.h>
#endif

static std::atomic<int32_t> s_failAfter{-1};
static std::atomic<int64_t> s_outstanding{0};

void memTestFailAfter(int32_t n)
{
    s_failAfter.store(n < 0 ? -1 : n);
}

int64_t memTestOutstanding()
{
    return s_outstanding.load();
}

// True when an armed test hook says this allocation must fail.
static bool injectedFailure(std::atomic<int32_t>& counter)
{
    int32_t v = counter.load();
    while (v >= 0) {
        if (counter.compare_exchange_weak(v, v - 1))
            return v == 0;
    }
    return false;
}

bool engineInjectedAllocFailure()
{
    return injectedFailure(s_failAfter);
}

void* memAlloc(memCtx, int32_t size)
{
    if (size < 0)
        return nullptr;
    if (engineInjectedAllocFailure())
        return nullptr;
    // A zero size still gets a real block so that null always means failure.
    void* p = std::malloc(size > 0 ? static_cast<size_t>(size) : 1u);
    if (p)
        s_outstanding.fetch_add(1);
    return p;
}

// Large zeroed blocks (the pyramid levels of a portrait retouch: tens of MB
// per run, on several threads) are kept for reuse once freed. Handing them
// back to the system and mapping fresh ones costs a page fault per page and a
// TLB flush on every thread at each run, which is dearer than clearing a kept
// block. A fixed table tracks the large blocks in use and the idle kept ones;
// at most kKeptIdleBytes stay idle, the longest idle going first. "Large"
// starts where the C library itself starts mapping blocks afresh (128 KB), so
// the smaller pyramid levels are kept too: on threads other than the one that
// freed them they would otherwise come back as fresh pages.
namespace {

constexpr int32_t kKeptMinBytes = 1 << 17;
constexpr int32_t kKeptSlots = 256;
constexpr int64_t kKeptIdleBytes = int64_t(96) << 20;

struct KeptBlock {
    void* block;        // null: a free slot
    int64_t capacity;   // bytes the block holds
    bool live;          // handed out and not freed yet
    uint64_t idleSince; // order in which idle blocks were freed
};

std::mutex s_keptMutex;
KeptBlock s_kept[kKeptSlots];
int64_t s_keptIdle = 0;
uint64_t s_keptClock = 0;
// Slots marked live; memFree looks in the table only while one is.
std::atomic<int32_t> s_keptLive{0};

// An idle kept block of at least size bytes and at most twice that, the
// smallest such, marked live; null when there is none. Caller holds the lock.
void* takeKept(int32_t size)
{
    int32_t best = -1;
    for (int32_t i = 0; i < kKeptSlots; ++i) {
        const KeptBlock& k = s_kept[i];
        if (k.block && !k.live && k.capacity >= size && k.capacity <= 2 * int64_t(size) &&
            (best < 0 || k.capacity < s_kept[best].capacity))
            best = i;
    }
    if (best < 0)
        return nullptr;
    s_kept[best].live = true;
    s_keptIdle -= s_kept[best].capacity;
    s_keptLive.fetch_add(1);
    return s_kept[best].block;
}

// Frees the longest-idle kept block; false when none is idle. Caller holds
// the lock.
bool dropOldestIdle()
{
    int32_t oldest = -1;
    for (int32_t i = 0; i < kKeptSlots; ++i)
        if (s_kept[i].block && !s_kept[i].live &&
            (oldest < 0 || s_kept[i].idleSince < s_kept[oldest].idleSince))
            oldest = i;
    if (oldest < 0)
        return false;
    std::free(s_kept[oldest].block);
    s_keptIdle -= s_kept[oldest].capacity;
    s_kept[oldest] = KeptBlock{};
    return true;
}

// Records a fresh large block as live, making room by dropping an idle one
// when the table is full; unrecorded (an ordinary block) when every slot is
// live. Caller holds the lock.
void recordKept(void* block, int32_t size)
{
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; i < kKeptSlots; ++i) {
            if (!s_kept[i].block) {
                s_kept[i] = KeptBlock{block, size, true, 0};
                s_keptLive.fetch_add(1);
                return;
            }
        }
        if (!dropOldestIdle())
            return;
    }
}

// Marks a recorded live block idle; false when block is not one.
bool keepOnFree(void* block)
{
    if (s_keptLive.load() == 0)
        return false;
    std::lock_guard<std::mutex> lock(s_keptMutex);
    for (int32_t i = 0; i < kKeptSlots; ++i) {
        KeptBlock& k = s_kept[i];
        if (k.block == block && k.live) {
            k.live = false;
            k.idleSince = ++s_keptClock;
            s_keptIdle += k.capacity;
            s_keptLive.fetch_sub(1);
            while (s_keptIdle > kKeptIdleBytes && dropOldestIdle()) {
            }
            return true;
        }
    }
    return false;
}

} // namespace

void* memAllocZeroed(memCtx, int32_t size)
{
    if (size < 0)
        return nullptr;
    if (injectedFailure(s_failAfter))
        return nullptr;
    if (size >= kKeptMinBytes) {
        void* kept;
        {
            std::lock_guard<std::mutex> lock(s_keptMutex);
            kept = takeKept(size);
        }
        if (kept) {
            std::memset(kept, 0, static_cast<size_t>(size));
            s_outstanding.fetch_add(1);
            return kept;
        }
    }
    // calloc maps large blocks as fresh zero pages, so they are not written twice.
    void* p = std::calloc(size > 0 ? static_cast<size_t>(size) : 1u, 1u);
    if (!p)
        return nullptr;
    s_outstanding.fetch_add(1);
    if (size < kKeptMinBytes)
        return p;
#ifdef MADV_POPULATE_WRITE
    // Such a block would otherwise fault in page by page on first use; one
    // call maps its whole pages at once. A refusal changes nothing.
    const uintptr_t page = 4096u;
    const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
    const uintptr_t b = (reinterpret_cast<uintptr_t>(p) + uintptr_t(size)) & ~(page - 1);
    if (b > a)
        madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
#endif
    std::lock_guard<std::mutex> lock(s_keptMutex);
    recordKept(p, size);
    return p;
}

void memFree(memCtx, void* block)
{
    if (!block)
        return;
    s_outstanding.fetch_sub(1);
    if (keepOnFree(block))
        return;
    std::free(block);
}

void memReleaseKept()
{
    std::lock_guard<std::mutex> lock(s_keptMutex);
    while (dropOldestIdle()) {
    }
}

int64_t memKeptIdleBytes()
{
    std::lock_guard<std::mutex> lock(s_keptMutex);
    return s_keptIdle;
}

int32_t align4(int32_t n)
{
    return static_cast<int32_t>((static_cast<uint32_t>(n) + 3u) & ~3u);
}

void memCopy(void* dst, const void* src, int32_t n)
{
    if (n <= 0 || !dst || !src)
        return;
    std::memcpy(dst, src, static_cast<size_t>(n));
}

void memFill(void* dst, int32_t value, int32_t n)
{
    if (n <= 0 || !dst)
        return;
    std::memset(dst, value & 0xFF, static_cast<size_t>(n));
}

void copyRows(uint8_t* dst, int32_t dstStride, const uint8_t* src, int32_t srcStride, int32_t rowBytes,
              int32_t rows)
{
    if (dst == src || rows <= 0 || rowBytes <= 0 || !dst || !src)
        return;
    for (int32_t y = 0; y < rows; ++y) {
        std::memmove(dst, src, static_cast<size_t>(rowBytes));
        dst += dstStride;
        src += srcStride;
    }
}

int32_t memLargestBlock()
{
    for (int32_t size = 5242880; size >= 0; size -= 262144) {
        void* p = memAlloc(nullptr, size);
        if (p) {
            memFree(nullptr, p);
            return size;
        }
    }
    return 0;
}

// Shared with the thread layer.
static std::atomic<int32_t> s_threadFailAfter{-1};

void threadTestFailAfter(int32_t n)
{
    s_threadFailAfter.store(n < 0 ? -1 : n);
}

bool engineThreadInjectedFailure()
{
    return injectedFailure(s_threadFailAfter);
}
