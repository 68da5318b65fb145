// The noise-reduction wrapper of the De-noise tab and its settings record.
#pragma once

#include "IQSettingQueue.h"

#include <atomic>
#include <cstdint>

struct DenoiseContext;
typedef int (*EngineProgressCallback)(int percent, int reserved, void* user);
struct OffscreenImage;

// The De-noise tab's settings: levels 0..100, all 0 by default.
struct IQDenoiseEngineParam {
    int32_t reserved = 0;
    int32_t luminance = 0;
    int32_t chrominance = 0;
    int32_t sharpness = 0;

    bool isDefault() const { return reserved == 0 && luminance == 0 && chrominance == 0 && sharpness == 0; }
    void reset() { *this = IQDenoiseEngineParam(); }
};

// The noise-reduction library's functions the wrapper calls; a test can hand
// the wrapper its own table.
struct IQDenoiseOps {
    int (*create)(DenoiseContext** out);
    void (*destroy)(DenoiseContext* ctx);
    int (*setMode)(DenoiseContext* ctx, int32_t mode);
    int (*setLevel)(DenoiseContext* ctx, int32_t v);
    int (*setLumaLevel)(DenoiseContext* ctx, int32_t v);
    int (*setChromaLevel)(DenoiseContext* ctx, int32_t v);
    int (*setDetail)(DenoiseContext* ctx, int32_t v);
    int (*estimateNoise)(DenoiseContext* ctx, const OffscreenImage* image, uint8_t* profileOut);
    int (*setNoiseProfile)(DenoiseContext* ctx, const uint8_t* profile);
    int (*process)(DenoiseContext* ctx, const OffscreenImage* src, OffscreenImage* dst);
    // The same with a progress hook whose non-zero answer stops the run; may
    // be null, and process() then runs without one.
    int (*processWithProgress)(DenoiseContext* ctx, const OffscreenImage* src, OffscreenImage* dst,
                               EngineProgressCallback callback, void* user);

    static const IQDenoiseOps& library();
};

class IQDenoiseEngine {
public:
    static constexpr int kProfileBytes = 4096;

    // Makes the engine handle in its quiet mode with every level at 0. A
    // handle that cannot be made is released at once; process() then reports
    // the failure. A given profile (4096 bytes) is kept and used instead of an
    // estimate.
    explicit IQDenoiseEngine(const uint8_t* profile, const IQDenoiseOps& ops = IQDenoiseOps::library());
    IQDenoiseEngine();
    ~IQDenoiseEngine();
    IQDenoiseEngine(const IQDenoiseEngine&) = delete;
    IQDenoiseEngine& operator=(const IQDenoiseEngine&) = delete;

    // Level setters (0..100). Without a handle they do nothing. The level is
    // stored at once and handed to the engine at the start of the next run.
    void setLuminance(int v);
    void setChrominance(int v);
    void setSharpness(int v);
    void setLevel(int v);

    // Filters the packed 4:2:2 source into dst (same geometry). The first run
    // estimates the image's noise profile and keeps it; later runs reuse it.
    // Returns 0 or the engine's negative status (the creation status when
    // there is no handle).
    int process(const OffscreenImage* src, OffscreenImage* dst);
    // The same; the filter asks `callback` after each part of its work and
    // stops with the callback's answer when that is not 0. Only the setting
    // changes up to `settingsUpTo` (a settingsMark()) are taken: later ones
    // are left for the runs asked for after them.
    int process(const OffscreenImage* src, OffscreenImage* dst, EngineProgressCallback callback, void* user,
                uint64_t settingsUpTo = UINT64_MAX);
    // The setting changes made so far, for process(): a run asked for now
    // renders these and none made after.
    uint64_t settingsMark() { return pending_.mark(); }

    // Threads of the runs from the next one on: 0 (the default) filters the
    // tiles on the engine's worker pool, 1 on the calling thread; the bytes
    // are the same. Only the library's own engine has threads to choose.
    void setThreadCount(int n);

    bool hasHandle() const { return handle_ != nullptr; }
    bool hasProfile() const { return profile_ != nullptr; }
    int luminance() const { return luminance_; }
    int chrominance() const { return chrominance_; }
    int sharpness() const { return sharpness_; }
    // Every level at 0 on a working handle: the tab asks for the photo as it is.
    bool isNeutral() const
    {
        return handle_ && luminance_ == 0 && chrominance_ == 0 && sharpness_ == 0 && level_ == 0;
    }

private:
    enum Setting { Luma, Chroma, Detail, Level, Threads };

    const IQDenoiseOps& ops_;
    DenoiseContext* handle_ = nullptr;
    int createStatus_ = 0;
    uint8_t* profile_ = nullptr;
    std::atomic<int> luminance_{0};
    std::atomic<int> chrominance_{0};
    std::atomic<int> sharpness_{0};
    std::atomic<int> level_{0};
    IQSettingQueue pending_;

    void init(const IQDenoiseOps& ops);
};
