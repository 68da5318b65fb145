/*
 * Hands row work to a worker pool that take() creates on first use, under a mutex that run() and
 * lend() keep locked until their work is done.
 */
#include "IQBandPool.h"

#include "engine_core.h"

#include <cstdint>

IQBandPool::~IQBandPool()
{
    workPoolFree(pool_);
}

static_assert(IQBandPool::kMaxBands == kWorkPoolMaxBands, "the bands are the engine pool's");

void IQBandPool::run(int height, int align, BandFn fn, void* ctx)
{
    if (height <= 0)
        return;
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    // With fewer than two whole groups of rows there is nothing to split: height 3 with align 2
    // gives 1, and the lock is not tried.
    WorkPool* pool = height / (align < 1 ? 1 : align) > 1 ? take(lock) : nullptr;
    if (!pool) {
        fn(ctx, 0, 0, height);
        return;
    }
    workPoolRunRows(pool, height, kMaxBands, align, fn, ctx);
}

WorkPool* IQBandPool::take(std::unique_lock<std::mutex>& lock)
{
    if (threads_.load() == 1 || !lock.try_lock())
        return nullptr;
    if (!pool_ && !poolFailed_)
        poolFailed_ = workPoolCreate(nullptr, &pool_) != 0;
    return pool_;
}

void IQBandPool::lend(void (*with)(void*, WorkPool*), void* fn)
{
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    with(fn, take(lock));
}
