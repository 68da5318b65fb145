#include "short_of_memory.h"

#include <atomic>
#include <cerrno>

// The blocks that are given come from the allocator the program would have
// used: the C library's, or the sanitizer's where one owns the allocator (its
// malloc and realloc are weak names for these entry points, which this
// program's own stand in front of).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" void* __interceptor_malloc(std::size_t);
extern "C" void* __interceptor_realloc(void*, std::size_t);
#define LUSTREL_REAL_MALLOC __interceptor_malloc
#define LUSTREL_REAL_REALLOC __interceptor_realloc
// The loader calls malloc before the sanitizer has set itself up: these two
// must not be instrumented.
#define LUSTREL_UNINSTRUMENTED __attribute__((no_sanitize("address", "thread")))
#else
#define LUSTREL_UNINSTRUMENTED
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
#define LUSTREL_REAL_MALLOC __libc_malloc
#define LUSTREL_REAL_REALLOC __libc_realloc
#endif

namespace {
std::atomic<std::size_t> freshLimit { 0 };
std::atomic<std::size_t> growthLimit { 0 };
} // namespace

namespace shortmem {

void refuseFreshAbove(std::size_t bytes) { freshLimit.store(bytes); }

void refuseGrowthAbove(std::size_t bytes) { growthLimit.store(bytes); }

} // namespace shortmem

extern "C" LUSTREL_UNINSTRUMENTED void* malloc(std::size_t n)
{
    const std::size_t limit = freshLimit.load(std::memory_order_relaxed);
    if (limit != 0 && n > limit) {
        errno = ENOMEM;
        return nullptr;
    }
    return LUSTREL_REAL_MALLOC(n);
}

extern "C" LUSTREL_UNINSTRUMENTED void* realloc(void* p, std::size_t n)
{
    const std::size_t limit = growthLimit.load(std::memory_order_relaxed);
    if (limit != 0 && n > limit) {
        errno = ENOMEM;
        return nullptr;
    }
    return LUSTREL_REAL_REALLOC(p, n);
}
