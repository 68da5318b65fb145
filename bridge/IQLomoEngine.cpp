#include "IQLomoEngine.h"

#include "adjust.h"
#include "engine_core.h"
#include "engine_size.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

std::shared_ptr<IQLomoEngineParam> IQLomoEngineParam::create()
{
    return std::make_shared<IQLomoEngineParam>();
}

bool IQLomoEngineParam::operator==(const IQLomoEngineParam& o) const
{
    return lookMode == o.lookMode && filterBlue == o.filterBlue && filterGreen == o.filterGreen &&
           filterRed == o.filterRed && filterOpacity == o.filterOpacity && preserveLuma == o.preserveLuma &&
           contrast == o.contrast && saturation == o.saturation && vignetting == o.vignetting &&
           blurSigma == o.blurSigma && blurStrength == o.blurStrength && fishEye == o.fishEye &&
           brightness == o.brightness && temperature == o.temperature && tint == o.tint;
}

bool IQLomoEngineParam::isDefault() const
{
    return *this == IQLomoEngineParam();
}

// The library's context routines take an image record; the chain hands them
// its B,G,R rows.
static AdjustImage adjustView(uint8_t* bgr, int width, int height, int stride)
{
    return AdjustImage{width, height, ADJUST_LAYOUT_BGR8, stride, bgr};
}

static int analyzeBrightness(BrightnessContext* ctx, uint8_t* bgr, int width, int height, int stride)
{
    const AdjustImage view = adjustView(bgr, width, height, stride);
    const int rc = brightnessHistograms(ctx, &view);
    return rc != 0 ? rc : brightnessAnalyze(ctx);
}

static int applyBrightness(BrightnessContext* ctx, int amount, uint8_t* bgr, int width, int height, int stride)
{
    AdjustImage view = adjustView(bgr, width, height, stride);
    return brightnessApply(ctx, amount, &view);
}

static int applyWhiteBalance(WhiteBalanceContext* ctx, int temperature, int tint, uint8_t* bgr, int width,
                             int height, int stride)
{
    AdjustImage view = adjustView(bgr, width, height, stride);
    const WhiteBalanceSettings settings = {WB_MODE_CUSTOM, temperature, tint};
    return whiteBalanceApply(ctx, &settings, &view);
}

const IQLomoOps& IQLomoOps::library()
{
    static const IQLomoOps ops = {
        ::contrastSaturationApply, ::brightnessCreate, analyzeBrightness,   applyBrightness,
        ::brightnessDestroy,       ::whiteBalanceCreate, applyWhiteBalance, ::whiteBalanceDestroy,
        ::lookLutApply,            ::grayscaleApply,   ::colorFilterApply,  ::radialBlurApply,
        ::fishEyeApply,            ::vignetteApply,
    };
    return ops;
}


IQLomoEngine::IQLomoEngine(int /*width*/, int /*height*/, const IQLomoOps& ops) : ops_(ops)
{
}

IQLomoEngine::~IQLomoEngine()
{
    std::free(scratch_);
    if (brightness_)
        ops_.brightnessDestroy(brightness_);
    discardAhead();
    if (whiteBalance_)
        ops_.whiteBalanceDestroy(whiteBalance_);
}

void IQLomoEngine::setParam(const IQLomoEngineParam& p)
{
    std::lock_guard<std::mutex> lock(paramLock_);
    param_ = p;
}

void IQLomoEngine::setParam(const IQLomoEngineParam* p)
{
    if (p)
        setParam(*p);
}

IQLomoEngineParam IQLomoEngine::param() const
{
    std::lock_guard<std::mutex> lock(paramLock_);
    return param_;
}

uint8_t* IQLomoEngine::scratch(size_t bytes)
{
    if (scratchBytes_ < bytes) {
        std::free(scratch_);
        scratch_ = static_cast<uint8_t*>(std::malloc(bytes));
        scratchBytes_ = scratch_ ? bytes : 0;
    }
    return scratch_;
}

// A context of the adjustment library, or null with *status set to the
// failure; a partly made context is released at once.
template <class Ctx>
static Ctx* makeContext(int (*create)(Ctx**), int (*destroy)(Ctx*), int* status)
{
    Ctx* ctx = nullptr;
    const int rc = create(&ctx);
    if (rc == 0 && ctx)
        return ctx;
    if (ctx)
        destroy(ctx);
    *status = rc < 0 ? rc : ENGINE_ERR_FAILED;
    return nullptr;
}

bool IQLomoEngine::spreads(uint8_t* bgr, int width, int height, int stride)
{
    // A table of a test's own watches the calls: it gets each step whole, on
    // the calling thread.
    if (&ops_ != &IQLomoOps::library())
        return false;
    // The band pool lends its workers unless the engine runs on one thread
    // or they cannot be started.
    bool workers = false;
    bands_.withWorkers([&workers](WorkPool* pool) { workers = pool != nullptr; });
    // Row offsets need a valid geometry: anything else goes to the step
    // whole, which refuses it as it would unbanded.
    return workers && bgr && width > 0 && height >= 2 && stride >= 3 * width;
}

// The library keeps one white-balance transform for the whole program: the
// runs of two photos (a new one and the last run of the one before) may
// overlap, and must not set or apply it at once.
static std::mutex whiteBalanceLock;

// Takes the analysis made ahead when nothing before the brightness step has
// changed the image since it was made.
void IQLomoEngine::takeAhead(const IQLomoEngineParam& p)
{
    if (p.brightness != 0 && !brightness_ && ahead_ && p.contrast == 0 && p.saturation == 0) {
        brightness_ = ahead_;
        ahead_ = nullptr;
    }
}

void IQLomoEngine::pixelSteps(const IQLomoEngineParam& p, uint8_t* bgr, int width, int height, int stride,
                              int* status)
{
    ops_.contrastSaturation(bgr, width, height, stride, p.contrast, p.saturation);

    if (p.brightness != 0) {
        takeAhead(p);
        if (!brightness_) {
            // The analysis belongs to the first run with a brightness on this
            // image and is kept for every later one.
            brightness_ = makeContext(ops_.brightnessCreate, ops_.brightnessDestroy, status);
            if (brightness_)
                ops_.brightnessAnalyze(brightness_, bgr, width, height, stride);
        }
        if (brightness_)
            ops_.brightnessApply(brightness_, p.brightness, bgr, width, height, stride);
    }

    if (!whiteBalance_)
        whiteBalance_ = makeContext(ops_.whiteBalanceCreate, ops_.whiteBalanceDestroy, status);
    if (whiteBalance_) {
        std::lock_guard<std::mutex> lock(whiteBalanceLock);
        ops_.whiteBalanceApply(whiteBalance_, p.temperature, p.tint, bgr, width, height, stride);
    }

    if (p.lookMode == 1)
        ops_.lookLut(bgr, width, height, stride);
    else if (p.lookMode == 2)
        ops_.grayscale(bgr, width, height, stride);

    if (p.filterRed != 255 || p.filterGreen != 255 || p.filterBlue != 255)
        ops_.colorFilter(bgr, width, height, stride, static_cast<uint8_t>(p.filterRed),
                         static_cast<uint8_t>(p.filterGreen), static_cast<uint8_t>(p.filterBlue), p.filterOpacity,
                         p.preserveLuma ? 1 : 0);
}

void IQLomoEngine::pixelStepsInBands(const IQLomoEngineParam& p, uint8_t* bgr, int width, int height, int stride,
                                     const uint8_t* from, const IQLomoRowsDone& done, int* status)
{
    auto rowsAt = [stride](const uint8_t* base, int y) {
        return base + static_cast<size_t>(y) * static_cast<size_t>(stride);
    };
    // The copy and the contrast and saturation of rows y0..y1 - 1.
    auto firstStep = [&](int y0, int y1) {
        uint8_t* rows = bgr + static_cast<size_t>(y0) * static_cast<size_t>(stride);
        if (from)
            std::memcpy(rows, rowsAt(from, y0), static_cast<size_t>(y1 - y0) * static_cast<size_t>(stride));
        ops_.contrastSaturation(rows, width, y1 - y0, stride, p.contrast, p.saturation);
    };

    bool firstDone = false;
    if (p.brightness != 0) {
        takeAhead(p);
        if (!brightness_) {
            // The analysis reads the whole image as contrast and saturation
            // leave it: those go first, on their own.
            brightness_ = makeContext(ops_.brightnessCreate, ops_.brightnessDestroy, status);
            bands_.forRows(height, firstStep);
            firstDone = true;
            if (brightness_)
                analyze(brightness_, bgr, width, height, stride);
        }
    }
    if (!whiteBalance_)
        whiteBalance_ = makeContext(ops_.whiteBalanceCreate, ops_.whiteBalanceDestroy, status);

    std::lock_guard<std::mutex> lock(whiteBalanceLock);
    // The transform is set once; the bands only read it.
    bool balance = false;
    if (whiteBalance_) {
        const AdjustImage whole = adjustView(bgr, width, height, stride);
        const WhiteBalanceSettings settings = {WB_MODE_CUSTOM, p.temperature, p.tint};
        balance = whiteBalanceSetTransform(whiteBalance_, &settings, &whole) == 0;
    }
    const BrightnessContext* brightness = p.brightness != 0 ? brightness_ : nullptr;
    const bool filter = p.filterRed != 255 || p.filterGreen != 255 || p.filterBlue != 255;
    // Every step depends on the pixel alone: each band takes its rows through
    // all of them a few at a time, while they are still in the cache.
    const int chunk = stride < kChunkBytes ? kChunkBytes / stride : 1;
    bands_.forRows(height, [&](int y0, int y1) {
        for (int c0 = y0; c0 < y1; c0 += chunk) {
            const int c1 = c0 + chunk < y1 ? c0 + chunk : y1;
            if (!firstDone)
                firstStep(c0, c1);
            uint8_t* rows = bgr + static_cast<size_t>(c0) * static_cast<size_t>(stride);
            AdjustImage view = adjustView(rows, width, c1 - c0, stride);
            if (brightness)
                brightnessApplyShared(brightness, p.brightness, &view);
            if (balance)
                whiteBalanceApplyTransform(whiteBalance_, &view);
            if (p.lookMode == 1)
                ops_.lookLut(rows, width, c1 - c0, stride);
            else if (p.lookMode == 2)
                ops_.grayscale(rows, width, c1 - c0, stride);
            if (filter)
                ops_.colorFilter(rows, width, c1 - c0, stride, static_cast<uint8_t>(p.filterRed),
                                 static_cast<uint8_t>(p.filterGreen), static_cast<uint8_t>(p.filterBlue),
                                 p.filterOpacity, p.preserveLuma ? 1 : 0);
            if (done)
                done(c0, c1);
        }
    });
}

void IQLomoEngine::analyzeAhead(uint8_t* bgr, int width, int height, int stride)
{
    discardAhead();
    if (brightness_)
        return;
    int status = 0;
    BrightnessContext* ctx = makeContext(ops_.brightnessCreate, ops_.brightnessDestroy, &status);
    if (!ctx)
        return;
    analyze(ctx, bgr, width, height, stride);
    ahead_ = ctx;
}

void IQLomoEngine::discardAhead()
{
    if (ahead_)
        ops_.brightnessDestroy(ahead_);
    ahead_ = nullptr;
}

void IQLomoEngine::analyze(BrightnessContext* ctx, uint8_t* bgr, int width, int height, int stride)
{
    if (!spreads(bgr, width, height, stride)) {
        ops_.brightnessAnalyze(ctx, bgr, width, height, stride);
        return;
    }
    // Each band counts into bins of its own; the sums are the counts of the
    // whole image.
    uint32_t bins[IQBandPool::kMaxBands][1024] = {};
    bands_.forBands(height, [&](int band, int y0, int y1) {
        const AdjustImage view =
            adjustView(bgr + static_cast<size_t>(y0) * static_cast<size_t>(stride), width, y1 - y0, stride);
        brightnessHistogramsShared(ctx, &view, bins[band]);
    });
    for (int k = 1; k < IQBandPool::kMaxBands; ++k)
        for (int i = 0; i < 1024; ++i)
            bins[0][i] += bins[k][i];
    if (brightnessHistogramsSet(ctx, bins[0], width, height) == 0)
        brightnessAnalyze(ctx);
}

int IQLomoEngine::process(uint8_t* bgr, int width, int height, int stride, const uint8_t* from,
                          const IQLomoRowsDone& done, const IQLomoEngineParam* settings)
{
    const IQLomoEngineParam p = settings ? *settings : param();
    int status = 1;

    // Without a spatial step the rows are done with the per-pixel ones.
    const bool spatial = p.blurSigma > 0 || p.fishEye > 0 || p.vignetting != 0;
    const bool spread = spreads(bgr, width, height, stride);
    if (spread) {
        pixelStepsInBands(p, bgr, width, height, stride, from, spatial ? IQLomoRowsDone() : done, &status);
    } else {
        if (from && bgr && height > 0 && stride > 0)
            std::memcpy(bgr, from, static_cast<size_t>(height) * static_cast<size_t>(stride));
        pixelSteps(p, bgr, width, height, stride, &status);
    }

    // The blur and the fish-eye read a copy of the image and write it back.
    int64_t bytes = 0;
    const bool sized = width > 0 && height > 0 && engineSizeRows(&bytes, 3LL * width, stride, height);
    auto copyToScratch = [&]() -> const uint8_t* {
        uint8_t* s = sized ? scratch(static_cast<size_t>(bytes)) : nullptr;
        if (!s) {
            status = ENGINE_ERR_NO_MEMORY;
            return nullptr;
        }
        if (!spreads(bgr, width, height, stride)) {
            std::memcpy(s, bgr, static_cast<size_t>(bytes));
            return s;
        }
        bands_.forRows(height, [&](int y0, int y1) {
            const size_t from = static_cast<size_t>(y0) * static_cast<size_t>(stride);
            std::memcpy(s + from, bgr + from, static_cast<size_t>(y1 - y0) * static_cast<size_t>(stride));
        });
        return s;
    };
    // The blur and the fish-eye answer 0 when their grids or scratch planes
    // cannot be had (the arguments the tabs send they never refuse): their
    // rows then keep the image from before the step, which must not pass for
    // a result.
    std::atomic<bool> stepFailed{false};
    auto noteStep = [&stepFailed](int ran) {
        if (ran != 1)
            stepFailed.store(true);
    };
    // The position-dependent steps are given the whole image's geometry and
    // each band's absolute rows.
    if (p.blurSigma > 0) {
        if (const uint8_t* s = copyToScratch()) {
            const double sigma = static_cast<double>(p.blurSigma);
            if (spreads(bgr, width, height, stride))
                bands_.forRows(height, [&](int y0, int y1) {
                    noteStep(radialBlurApplyRows(s, width, height, stride, bgr, sigma, p.blurStrength, y0, y1));
                });
            else
                noteStep(ops_.radialBlur(s, width, height, stride, bgr, sigma, p.blurStrength));
        }
    }
    if (p.fishEye > 0) {
        if (const uint8_t* s = copyToScratch()) {
            if (spreads(bgr, width, height, stride))
                bands_.forRows(height, [&](int y0, int y1) {
                    noteStep(fishEyeApplyRows(s, width, height, stride, bgr, p.fishEye, y0, y1));
                });
            else
                noteStep(ops_.fishEye(s, width, height, stride, bgr, p.fishEye));
        }
    }
    if (stepFailed.load() && status >= 0)
        status = ENGINE_ERR_NO_MEMORY;

    if (p.vignetting != 0) {
        if (spreads(bgr, width, height, stride))
            bands_.forRows(height, [&](int y0, int y1) {
                vignetteApplyRows(bgr, width, height, stride, p.vignetting, y0, y1);
            });
        else
            ops_.vignette(bgr, width, height, stride, p.vignetting);
    }

    if (done && spread && spatial)
        bands_.forRows(height, done);
    else if (done && !spread)
        done(0, height);
    return status;
}
