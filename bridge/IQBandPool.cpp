#include "IQBandPool.h"

#include "engine_core.h"

#include <cstdint>

IQBandPool::~IQBandPool()
{
    workPoolFree(pool_);
}

namespace {

struct Band {
    void (*fn)(void*, int, int, int);
    void* ctx;
    int index, y0, y1;
};

void runBand(void* arg)
{
    const Band* b = static_cast<const Band*>(arg);
    b->fn(b->ctx, b->index, b->y0, b->y1);
}

} // namespace

void IQBandPool::run(int height, int align, BandFn fn, void* ctx)
{
    if (height <= 0)
        return;
    if (align < 1)
        align = 1;
    // Bands in units of `align` rows; the last takes what is left over.
    const int units = height / align;
    const int count = units < kMaxBands ? units : kMaxBands;
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    WorkPool* pool = count > 1 ? take(lock) : nullptr;
    if (!pool) {
        fn(ctx, 0, 0, height);
        return;
    }
    Band bands[kMaxBands];
    void* args[kMaxBands];
    for (int i = 0; i < count; ++i) {
        const int y0 = static_cast<int>(static_cast<int64_t>(units) * i / count) * align;
        const int y1 = i + 1 == count ? height : static_cast<int>(static_cast<int64_t>(units) * (i + 1) / count) * align;
        bands[i] = Band{fn, ctx, i, y0, y1};
        args[i] = &bands[i];
    }
    workPoolRun(pool, runBand, args, count);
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
