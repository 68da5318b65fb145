// Adjustment routines on a 12 MP B,G,R photo in memory, one thread: each
// routine, then the chain the editor runs on every slider move with every
// setting its tabs can move away from its default. In the same run: the
// nearest libvips chain (maplut for the tone tables, recomb for the white
// balance, a multiply by a vignette mask, back to bytes) at one thread, and a
// memcpy of the buffer. Reports milliseconds per megapixel (best of 7 runs).
#include "adjust.h"

#include <vips/vips.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "bench_timing.h"
#include "bench_goal.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kStride = kWidth * 3; // a multiple of 4
constexpr size_t kBytes = static_cast<size_t>(kStride) * kHeight;
constexpr double kMegapixels = kWidth * static_cast<double>(kHeight) / 1e6;
constexpr int kRuns = 7;

// A photo-like picture: smooth gradients with fine seeded noise.
void makePhoto(uint8_t* p)
{
    uint32_t s = 12345u;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            s = s * 1664525u + 1013904223u;
            const int n = static_cast<int>(s >> 28) - 8;
            uint8_t* px = p + static_cast<size_t>(y) * kStride + x * 3;
            px[2] = static_cast<uint8_t>(std::clamp(x * 255 / kWidth + n, 0, 255));
            px[1] = static_cast<uint8_t>(std::clamp(y * 255 / kHeight + n, 0, 255));
            px[0] = static_cast<uint8_t>(std::clamp((x + y) * 200 / (kWidth + kHeight) + 30 + n, 0, 255));
        }
}

// Best time in milliseconds of `run` over the runs (the least disturbed by
// other work on the machine), with `prepare` (untimed) before each.
double timeMs(const std::function<void()>& prepare, const std::function<void()>& run)
{
    return 1000.0 * benchBestSeconds(kRuns, run, prepare);
}

void report(const char* name, double ms)
{
    std::printf("%-34s %9.2f ms  %7.3f ms/MP\n", name, ms, ms / kMegapixels);
}

// The editor's chain: the settings of the Adjustment and colour-filter tabs,
// every one away from its default.
struct Settings {
    int contrast = 30;
    int saturation = 25;
    int brightness = 40;
    int temperature = 3800;
    int tint = 25;
    uint8_t filterR = 255, filterG = 170, filterB = 80;
    int filterOpacity = 50;
    int vignetting = 60;
    int fishEye = 40;
};

struct Engines {
    BrightnessContext* brightness = nullptr;
    WhiteBalanceContext* whiteBalance = nullptr;
    std::vector<uint8_t> scratch = std::vector<uint8_t>(kBytes);
};

void runChain(uint8_t* bgr, const Settings& s, Engines& e)
{
    AdjustImage view{kWidth, kHeight, ADJUST_LAYOUT_BGR8, kStride, bgr};
    contrastSaturationApply(bgr, kWidth, kHeight, kStride, s.contrast, s.saturation);
    brightnessApply(e.brightness, s.brightness, &view);
    const WhiteBalanceSettings wb{WB_MODE_CUSTOM, s.temperature, s.tint};
    whiteBalanceApply(e.whiteBalance, &wb, &view);
    colorFilterApply(bgr, kWidth, kHeight, kStride, s.filterR, s.filterG, s.filterB, s.filterOpacity, 1);
    std::memcpy(e.scratch.data(), bgr, kBytes);
    fishEyeApply(e.scratch.data(), kWidth, kHeight, kStride, bgr, s.fishEye);
    vignetteApply(bgr, kWidth, kHeight, kStride, s.vignetting);
}

// libvips: tone table, white-balance matrix and vignette mask, at one thread.
struct VipsChain {
    VipsImage* lut = nullptr;
    VipsImage* matrix = nullptr;
    VipsImage* mask = nullptr;
    std::vector<float> maskData;

    VipsChain(const Settings& s, const BrightnessContext* bc)
    {
        // The tone tables (contrast, then brightness in linear light) folded
        // into one 256-entry table per band.
        uint8_t contrast[256];
        contrastCurve8(contrast, s.contrast);
        uint16_t bright[4096];
        brightnessCurve(bright, s.brightness);
        std::vector<uint8_t> table(256 * 3);
        for (int i = 0; i < 256; ++i)
            table[i * 3] = table[i * 3 + 1] = table[i * 3 + 2] = bc->encodeTable[bright[bc->decodeTable[contrast[i]]]];
        lut = vips_image_new_from_memory_copy(table.data(), table.size(), 256, 1, 3, VIPS_FORMAT_UCHAR);
        const double m[9] = {1.1, -0.05, -0.05, -0.02, 1.0, 0.02, -0.03, -0.1, 1.13};
        matrix = vips_image_new_matrix_from_array(3, 3, m, 9);
        maskData.resize(static_cast<size_t>(kWidth) * kHeight);
        const double cx = kWidth / 2.0, cy = kHeight / 2.0, d = cx * cx + cy * cy;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                maskData[static_cast<size_t>(y) * kWidth + x] = static_cast<float>(
                    std::pow(4.0, -0.02 * s.vignetting * ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / d));
        mask = vips_image_new_from_memory(maskData.data(), maskData.size() * sizeof(float), kWidth, kHeight, 1,
                                          VIPS_FORMAT_FLOAT);
    }
    ~VipsChain()
    {
        g_object_unref(lut);
        g_object_unref(matrix);
        g_object_unref(mask);
    }

    // Runs the chain on `src` and writes bytes to `dst`; false on a vips error.
    bool run(const uint8_t* src, uint8_t* dst) const
    {
        VipsImage* in = vips_image_new_from_memory(src, kBytes, kWidth, kHeight, 3, VIPS_FORMAT_UCHAR);
        VipsImage *toned = nullptr, *balanced = nullptr, *vignetted = nullptr, *bytes = nullptr;
        bool ok = vips_maplut(in, &toned, lut, nullptr) == 0 && vips_recomb(toned, &balanced, matrix, nullptr) == 0
                  && vips_multiply(balanced, mask, &vignetted, nullptr) == 0
                  && vips_cast_uchar(vignetted, &bytes, nullptr) == 0;
        if (ok) {
            size_t size = 0;
            void* out = vips_image_write_to_memory(bytes, &size);
            ok = out && size == kBytes;
            if (ok)
                std::memcpy(dst, out, kBytes);
            g_free(out);
        }
        for (VipsImage* im : {in, toned, balanced, vignetted, bytes})
            if (im)
                g_object_unref(im);
        return ok;
    }
};

} // namespace

int main(int argc, char** argv)
{
    setenv("VIPS_CONCURRENCY", "1", 1);
    if (VIPS_INIT(argv[0]))
        vips_error_exit("cannot start libvips");
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    (void)argc;

    std::vector<uint8_t> source(kBytes), work(kBytes), other(kBytes);
    makePhoto(source.data());
    auto fresh = [&] { std::memcpy(work.data(), source.data(), kBytes); };
    const Settings s;
    Engines e;
    if (brightnessCreate(&e.brightness) != 0 || whiteBalanceCreate(&e.whiteBalance) != 0) {
        std::fprintf(stderr, "cannot create the adjustment contexts\n");
        return 1;
    }
    {
        // The editor analyses the image once, on its first brightness run.
        fresh();
        AdjustImage view{kWidth, kHeight, ADJUST_LAYOUT_BGR8, kStride, work.data()};
        brightnessHistograms(e.brightness, &view);
        brightnessAnalyze(e.brightness);
    }

    std::printf("%d x %d B,G,R (%.1f MP), one thread, best of %d runs\n", kWidth, kHeight, kMegapixels, kRuns);
    const double memcpyMs = timeMs([] {}, [&] { std::memcpy(work.data(), source.data(), kBytes); });
    report("memcpy", memcpyMs);

    auto view = [&] { return AdjustImage{kWidth, kHeight, ADJUST_LAYOUT_BGR8, kStride, work.data()}; };
    report("contrastSaturationApply", timeMs(fresh, [&] {
               contrastSaturationApply(work.data(), kWidth, kHeight, kStride, s.contrast, s.saturation);
           }));
    report("brightnessApply", timeMs(fresh, [&] {
               AdjustImage v = view();
               brightnessApply(e.brightness, s.brightness, &v);
           }));
    report("whiteBalanceApply", timeMs(fresh, [&] {
               AdjustImage v = view();
               const WhiteBalanceSettings wb{WB_MODE_CUSTOM, s.temperature, s.tint};
               whiteBalanceApply(e.whiteBalance, &wb, &v);
           }));
    report("whiteBalanceApply (defaults)", timeMs(fresh, [&] {
               AdjustImage v = view();
               const WhiteBalanceSettings wb{WB_MODE_CUSTOM, 5000, 10};
               whiteBalanceApply(e.whiteBalance, &wb, &v);
           }));
    report("colorFilterApply", timeMs(fresh, [&] {
               colorFilterApply(work.data(), kWidth, kHeight, kStride, s.filterR, s.filterG, s.filterB,
                                s.filterOpacity, 1);
           }));
    report("fishEyeApply", timeMs(fresh, [&] {
               fishEyeApply(source.data(), kWidth, kHeight, kStride, work.data(), s.fishEye);
           }));
    report("vignetteApply", timeMs(fresh, [&] { vignetteApply(work.data(), kWidth, kHeight, kStride, s.vignetting); }));
    report("lookLutApply", timeMs(fresh, [&] { lookLutApply(work.data(), kWidth, kHeight, kStride); }));
    report("grayscaleApply", timeMs(fresh, [&] { grayscaleApply(work.data(), kWidth, kHeight, kStride); }));
    report("radialBlurApply (sigma 2)", timeMs([] {}, [&] {
               radialBlurApply(source.data(), kWidth, kHeight, kStride, work.data(), 2.0, 50);
           }));

    const double chainMs = timeMs(fresh, [&] { runChain(work.data(), s, e); });
    report("chain (every setting moved)", chainMs);

    VipsChain vips(s, e.brightness);
    bool vipsOk = true;
    const double vipsMs = timeMs([] {}, [&] { vipsOk = vips.run(source.data(), other.data()) && vipsOk; });
    if (!vipsOk) {
        std::fprintf(stderr, "libvips chain failed: %s\n", vips_error_buffer());
        return 1;
    }
    report("libvips chain (maplut, recomb, mask)", vipsMs);

    brightnessDestroy(e.brightness);
    whiteBalanceDestroy(e.whiteBalance);

    std::printf("chain / libvips chain: %.3f\n", chainMs / vipsMs);
    std::printf("chain / memcpy:        %.3f\n", chainMs / memcpyMs);
    benchGoal("adjust_chain_vs_libvips", chainMs, vipsMs, "target<=1");
    benchGoal("adjust_chain_vs_memcpy", chainMs, memcpyMs, "target<=20");
    return 0;
}
