// The adjustment chain of the Adjustment and colour-filter tabs, and its
// settings record.
#pragma once

#include "IQBandPool.h"

#include <mutex>

#include <cstdint>
#include <functional>
#include <memory>

struct BrightnessContext;
struct WhiteBalanceContext;

// Settings of the adjustment chain. Each tab owns one record and writes only
// its own fields; the other fields keep their defaults.
struct IQLomoEngineParam {
    int32_t lookMode = 0;       // 0 none, 1 built-in look, 2 greyscale
    int32_t filterBlue = 255;   // filter colour; 255, 255, 255 is no filter
    int32_t filterGreen = 255;
    int32_t filterRed = 255;
    int32_t filterOpacity = 50; // 0..100
    bool preserveLuma = true;   // the filter keeps each pixel's luminance
    int32_t contrast = 0;       // -100..100
    int32_t saturation = 0;     // -100..100
    int32_t vignetting = 0;     // positive darkens the corners
    int32_t blurSigma = 0;      // radial blur; 0 = none
    int32_t blurStrength = 50;  // 0..100
    int32_t fishEye = 0;        // 0..100
    int32_t brightness = 0;     // -100..100
    int32_t temperature = 5000; // white balance, kelvin
    int32_t tint = 10;

    static std::shared_ptr<IQLomoEngineParam> create();
    bool isDefault() const;
    bool operator==(const IQLomoEngineParam& o) const;
    bool operator!=(const IQLomoEngineParam& o) const { return !(*this == o); }
};

// The adjustment library's functions the chain calls, on B,G,R rows. A test
// can hand the engine its own table to watch the calls.
struct IQLomoOps {
    int (*contrastSaturation)(uint8_t* bgr, int width, int height, int stride, int contrast, int saturation);
    int (*brightnessCreate)(BrightnessContext** out);
    int (*brightnessAnalyze)(BrightnessContext* ctx, uint8_t* bgr, int width, int height, int stride);
    int (*brightnessApply)(BrightnessContext* ctx, int amount, uint8_t* bgr, int width, int height, int stride);
    int (*brightnessDestroy)(BrightnessContext* ctx);
    int (*whiteBalanceCreate)(WhiteBalanceContext** out);
    // Custom temperature (kelvin) and tint.
    int (*whiteBalanceApply)(WhiteBalanceContext* ctx, int temperature, int tint, uint8_t* bgr, int width,
                             int height, int stride);
    int (*whiteBalanceDestroy)(WhiteBalanceContext* ctx);
    int (*lookLut)(uint8_t* bgr, int width, int height, int stride);
    int (*grayscale)(uint8_t* bgr, int width, int height, int stride);
    int (*colorFilter)(uint8_t* bgr, int width, int height, int stride, uint8_t r, uint8_t g, uint8_t b,
                       int opacity, int preserveLuma);
    int (*radialBlur)(const uint8_t* src, int width, int height, int stride, uint8_t* dst, double sigma,
                      int strength);
    int (*fishEye)(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int amount);
    int (*vignette)(uint8_t* bgr, int width, int height, int stride, int amount);

    // The adjustment library's own functions.
    static const IQLomoOps& library();
};

// Rows y0..y1 - 1 of a run's image that the chain has finished with.
using IQLomoRowsDone = std::function<void(int y0, int y1)>;

class IQLomoEngine {
public:
    // Made for an image of width x height; the scratch block of the blur and
    // fish-eye steps is sized from the rows each run is given.
    IQLomoEngine(int width, int height, const IQLomoOps& ops = IQLomoOps::library());
    ~IQLomoEngine();
    IQLomoEngine(const IQLomoEngine&) = delete;
    IQLomoEngine& operator=(const IQLomoEngine&) = delete;

    // Copies the record for the next run. Safe to call while a run is going:
    // the run works with the record it took when it began.
    void setParam(const IQLomoEngineParam& p);
    void setParam(const IQLomoEngineParam* p);
    IQLomoEngineParam param() const;

    // Applies the whole chain in place on B,G,R rows with the settings in
    // force; with `from` (an image of the same geometry, height * stride
    // bytes) the rows are first copied from it, band by band when the run
    // spreads. `done`, when given, is told of every row once before the
    // call returns, as soon as the chain is through with it: on the pool's
    // threads (several bands at once) while the rows are still in the cache
    // when the run spreads, else on the calling thread. Returns 1, or a
    // negative status when a context, the scratch block or the blur's or
    // fish-eye's own scratch could not be made (the image may then be partly
    // adjusted).
    // With `settings` the run renders that record instead of the one last set.
    int process(uint8_t* bgr, int width, int height, int stride, const uint8_t* from = nullptr,
                const IQLomoRowsDone& done = IQLomoRowsDone(), const IQLomoEngineParam* settings = nullptr);

    // The brightness analysis of the first run with a brightness, made ahead
    // (the controller does it at loading, on its thread, with the photo as
    // committed): that run takes it when it starts from this very image, that
    // is when no commit came between (discardAhead) and no contrast or
    // saturation changes the image before its brightness step; otherwise it
    // analyses as always. Not while a run goes on.
    void analyzeAhead(uint8_t* bgr, int width, int height, int stride);
    void discardAhead();

    // Threads of the per-pixel steps: 0 (the default) spreads them over the
    // engine's worker pool in bands of rows, 1 runs everything on the calling
    // thread. The result is the same byte for byte. An engine over a table of
    // its caller's own always runs on the calling thread.
    void setThreadCount(int n) { bands_.setThreadCount(n); }

private:
    const IQLomoOps& ops_;
    BrightnessContext* brightness_ = nullptr;
    BrightnessContext* ahead_ = nullptr; // analysed ahead, not yet taken by a run
    WhiteBalanceContext* whiteBalance_ = nullptr;
    uint8_t* scratch_ = nullptr;
    size_t scratchBytes_ = 0;
    mutable std::mutex paramLock_;
    IQLomoEngineParam param_;

    IQBandPool bands_; // its pool is made at the first run that spreads its work

    uint8_t* scratch(size_t bytes);
    // True when this run's steps go to the worker pool in bands (threads
    // allowed, the library's own table, a pool, a geometry bands can cut).
    bool spreads(uint8_t* bgr, int width, int height, int stride);
    // The per-pixel steps (contrast and saturation to the colour filter): on
    // the calling thread, and spread over the pool, after a copy from `from`.
    void takeAhead(const IQLomoEngineParam& p);
    void pixelSteps(const IQLomoEngineParam& p, uint8_t* bgr, int width, int height, int stride, int* status);
    void pixelStepsInBands(const IQLomoEngineParam& p, uint8_t* bgr, int width, int height, int stride,
                           const uint8_t* from, const IQLomoRowsDone& done, int* status);
    // Rows a band takes through every per-pixel step at once: about this many bytes.
    static constexpr int kChunkBytes = 256 * 1024;
    // The brightness analysis into ctx, with the histograms counted in bands
    // when the run spreads.
    void analyze(BrightnessContext* ctx, uint8_t* bgr, int width, int height, int stride);
};
