#include "IQDenoiseEngine.h"

#include "denoise.h"
#include "engine_core.h"

#include <cstdlib>
#include <cstring>

static int libraryProcess(DenoiseContext* ctx, const OffscreenImage* src, OffscreenImage* dst)
{
    return denoiseProcess(ctx, src, dst, nullptr, nullptr);
}

const IQDenoiseOps& IQDenoiseOps::library()
{
    static const IQDenoiseOps ops = {
        denoiseCreate,      denoiseDestroy,   denoiseSetMode,       denoiseSetLevel,         denoiseSetLumaLevel,
        denoiseSetChromaLevel, denoiseSetDetail, denoiseEstimateNoise, denoiseSetNoiseProfile, libraryProcess,
        denoiseProcess,
    };
    return ops;
}


IQDenoiseEngine::IQDenoiseEngine(const uint8_t* profile, const IQDenoiseOps& ops) : ops_(ops)
{
    init(ops);
    if (profile) {
        profile_ = static_cast<uint8_t*>(std::malloc(kProfileBytes));
        if (profile_)
            std::memcpy(profile_, profile, kProfileBytes);
    }
}

IQDenoiseEngine::IQDenoiseEngine() : ops_(IQDenoiseOps::library())
{
    init(ops_);
}

void IQDenoiseEngine::init(const IQDenoiseOps& ops)
{
    DenoiseContext* ctx = nullptr;
    const int rc = ops.create(&ctx);
    if (rc != 0) {
        // A partly made handle is of no use: release it and remember why.
        ops.destroy(ctx);
        createStatus_ = rc < 0 ? rc : ENGINE_ERR_FAILED;
        return;
    }
    if (!ctx) {
        createStatus_ = ENGINE_ERR_NO_MEMORY;
        return;
    }
    handle_ = ctx;
    ops.setMode(handle_, 0);
    ops.setLevel(handle_, 0);
    ops.setDetail(handle_, 0);
}

IQDenoiseEngine::~IQDenoiseEngine()
{
    std::free(profile_);
    if (handle_)
        ops_.destroy(handle_);
}

void IQDenoiseEngine::setLuminance(int v)
{
    if (!handle_)
        return;
    luminance_ = v;
    pending_.push(Luma, v);
}

void IQDenoiseEngine::setChrominance(int v)
{
    if (!handle_)
        return;
    chrominance_ = v;
    pending_.push(Chroma, v);
}

void IQDenoiseEngine::setSharpness(int v)
{
    if (!handle_)
        return;
    sharpness_ = v;
    pending_.push(Detail, v);
}

void IQDenoiseEngine::setLevel(int v)
{
    if (!handle_)
        return;
    level_ = v;
    pending_.push(Level, v);
}

void IQDenoiseEngine::setThreadCount(int n)
{
    if (handle_ && &ops_ == &IQDenoiseOps::library())
        pending_.push(Threads, n);
}

int IQDenoiseEngine::process(const OffscreenImage* src, OffscreenImage* dst)
{
    return process(src, dst, nullptr, nullptr);
}

int IQDenoiseEngine::process(const OffscreenImage* src, OffscreenImage* dst, EngineProgressCallback callback,
                             void* user, uint64_t settingsUpTo)
{
    if (!handle_)
        return createStatus_ != 0 ? createStatus_ : ENGINE_ERR_NULL_HANDLE;
    for (const IQSettingQueue::Call& c : pending_.take(settingsUpTo)) {
        switch (c.what) {
        case Luma: ops_.setLumaLevel(handle_, c.value); break;
        case Chroma: ops_.setChromaLevel(handle_, c.value); break;
        case Detail: ops_.setDetail(handle_, c.value); break;
        case Level: ops_.setLevel(handle_, c.value); break;
        // A count other than 0 or 1 keeps the current choice.
        case Threads: (void)denoiseSetThreadCount(handle_, c.value); break;
        }
    }
    // The filter takes the packed record's rows in pairs: a photo one pixel
    // high leaves it nothing to filter or to measure (the run hands the
    // source over unchanged, but an estimate is refused), so none is asked for.
    const bool nothingToMeasure = src && src->height == 1;
    if (!profile_ && !nothingToMeasure) {
        // Estimated once, on the first run of this image; an estimate that
        // fails is not kept, so the next run tries again.
        auto* block = static_cast<uint8_t*>(std::malloc(kProfileBytes));
        if (!block)
            return ENGINE_ERR_NO_MEMORY;
        const int rc = ops_.estimateNoise(handle_, src, block);
        if (rc != 0) {
            std::free(block);
            return rc;
        }
        profile_ = block;
    } else if (profile_) {
        const int rc = ops_.setNoiseProfile(handle_, profile_);
        if (rc != 0)
            return rc;
    }
    if (callback && ops_.processWithProgress)
        return ops_.processWithProgress(handle_, src, dst, callback, user);
    return ops_.process(handle_, src, dst);
}
