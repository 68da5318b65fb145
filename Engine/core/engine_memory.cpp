// Memory wrappers: every engine allocation and release goes through these.
#include "engine_core.h"
#include "engine_testing.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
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

bool engineThreadInjectedFailure(); // engine_threads.cpp

void* memAlloc(memCtx, int32_t size)
{
    if (size < 0)
        return nullptr;
    if (injectedFailure(s_failAfter))
        return nullptr;
    // A zero size still gets a real block so that null always means failure.
    void* p = std::malloc(size > 0 ? static_cast<size_t>(size) : 1u);
    if (p)
        s_outstanding.fetch_add(1);
    return p;
}

void* memAllocZeroed(memCtx, int32_t size)
{
    if (size < 0)
        return nullptr;
    if (injectedFailure(s_failAfter))
        return nullptr;
    // calloc maps large blocks as fresh zero pages, so they are not written twice.
    void* p = std::calloc(size > 0 ? static_cast<size_t>(size) : 1u, 1u);
    if (!p)
        return nullptr;
    s_outstanding.fetch_add(1);
#ifdef MADV_POPULATE_WRITE
    // Such a block would otherwise fault in page by page on first use; one
    // call maps its whole pages at once. A refusal changes nothing.
    if (size >= (1 << 20)) {
        const uintptr_t page = 4096u;
        const uintptr_t a = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
        const uintptr_t b = (reinterpret_cast<uintptr_t>(p) + uintptr_t(size)) & ~(page - 1);
        if (b > a)
            madvise(reinterpret_cast<void*>(a), b - a, MADV_POPULATE_WRITE);
    }
#endif
    return p;
}

void memFree(memCtx, void* block)
{
    if (!block)
        return;
    s_outstanding.fetch_sub(1);
    std::free(block);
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
