#include "short_of_memory.h"

#include <atomic>
#include <cerrno>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUSTREL_OWN_MALLOC 0
#else
#define LUSTREL_OWN_MALLOC 1
#endif

namespace {
std::atomic<std::size_t> freshLimit { 0 };
std::atomic<std::size_t> growthLimit { 0 };
} // namespace

namespace shortmem {

bool available() { return LUSTREL_OWN_MALLOC != 0; }

void refuseFreshAbove(std::size_t bytes) { freshLimit.store(bytes); }

void refuseGrowthAbove(std::size_t bytes) { growthLimit.store(bytes); }

} // namespace shortmem

#if LUSTREL_OWN_MALLOC
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

extern "C" void* malloc(std::size_t n)
{
    const std::size_t limit = freshLimit.load(std::memory_order_relaxed);
    if (limit != 0 && n > limit) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(n);
}

extern "C" void* realloc(void* p, std::size_t n)
{
    const std::size_t limit = growthLimit.load(std::memory_order_relaxed);
    if (limit != 0 && n > limit) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(p, n);
}
#endif
