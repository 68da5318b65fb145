// The adjustment chain gives the same bytes on the worker pool as on one
// thread, for every step it spreads over bands of rows (the per-pixel ones,
// those that depend on the position in the whole image and the blur, which
// reads rows beyond its band), on seeded random pictures of odd sizes, odd
// strides and unaligned rows.
#include "IQLomoEngine.h"
#include "engine_testing.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

struct Setting {
    const char* name;
    IQLomoEngineParam param;
};

std::vector<Setting> settings()
{
    std::vector<Setting> out;
    IQLomoEngineParam p;
    p.contrast = 40;
    out.push_back({"contrast", p});
    p = IQLomoEngineParam();
    p.contrast = -30;
    p.saturation = 70;
    out.push_back({"contrast and saturation", p});
    p = IQLomoEngineParam();
    p.lookMode = 1;
    out.push_back({"built-in look", p});
    p = IQLomoEngineParam();
    p.lookMode = 2;
    out.push_back({"greyscale", p});
    p = IQLomoEngineParam();
    p.filterRed = 240;
    p.filterGreen = 120;
    p.filterBlue = 30;
    p.filterOpacity = 65;
    out.push_back({"colour filter keeping luma", p});
    p.preserveLuma = false;
    out.push_back({"colour filter", p});
    // Only the blue of the filter colour differs from white: still a filter.
    p = IQLomoEngineParam();
    p.filterBlue = 0;
    p.filterOpacity = 80;
    out.push_back({"yellow filter", p});
    // The steps that read the whole image's geometry or a neighbourhood.
    p = IQLomoEngineParam();
    p.brightness = -35;
    out.push_back({"brightness", p});
    p = IQLomoEngineParam();
    p.temperature = 3300;
    p.tint = 40;
    out.push_back({"white balance", p});
    p = IQLomoEngineParam();
    p.vignetting = 70;
    out.push_back({"vignette", p});
    p = IQLomoEngineParam();
    p.blurSigma = 4; // radius 8: more than a band of the small pictures
    p.blurStrength = 90;
    out.push_back({"radial blur", p});
    p = IQLomoEngineParam();
    p.fishEye = 65;
    out.push_back({"fish-eye", p});
    // Everything at once.
    p = IQLomoEngineParam();
    p.filterRed = 240;
    p.filterGreen = 120;
    p.filterBlue = 30;
    p.filterOpacity = 65;
    p.preserveLuma = false;
    p.saturation = -45;
    p.contrast = 25;
    p.brightness = 30;
    p.temperature = 6500;
    p.tint = -20;
    p.lookMode = 1;
    p.vignetting = 40;
    p.blurSigma = 3;
    p.fishEye = 20;
    out.push_back({"whole chain", p});
    return out;
}

// Runs the chain on a copy of the picture placed `offset` bytes into a block,
// so its rows start unaligned: copied beforehand, or by the engine (`from`).
// With `engineCopies` the rows are also taken as the engine reports them
// done: each must be reported once, already final.
std::vector<uint8_t> render(const testimg::Image& img, const IQLomoEngineParam& p, int threads, int offset,
                            bool engineCopies = false)
{
    std::vector<uint8_t> block(img.data.size() + offset, 0x5a);
    if (!engineCopies)
        std::memcpy(block.data() + offset, img.data.data(), img.data.size());
    uint8_t* rows = block.data() + offset;
    std::vector<uint8_t> taken(img.data.size(), 0);
    std::vector<std::atomic<int>> reports(static_cast<size_t>(img.height));
    IQLomoRowsDone done = [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            ++reports[static_cast<size_t>(y)];
            const size_t at = static_cast<size_t>(y) * img.stride;
            std::memcpy(taken.data() + at, rows + at, static_cast<size_t>(img.width) * 3);
        }
    };
    IQLomoEngine engine(img.width, img.height);
    engine.setThreadCount(threads);
    engine.setParam(p);
    EXPECT_EQ(engine.process(rows, img.width, img.height, img.stride, engineCopies ? img.data.data() : nullptr,
                             engineCopies ? done : IQLomoRowsDone()),
              1);
    std::vector<uint8_t> out(block.begin() + offset, block.end());
    if (engineCopies) {
        for (int y = 0; y < img.height; ++y) {
            EXPECT_EQ(reports[static_cast<size_t>(y)].load(), 1) << "row " << y;
            const size_t at = static_cast<size_t>(y) * img.stride;
            EXPECT_EQ(std::memcmp(taken.data() + at, out.data() + at, static_cast<size_t>(img.width) * 3), 0)
                << "row " << y << " reported before it was final";
        }
    }
    return out;
}

} // namespace

TEST(LomoThreads, PoolAndOneThreadGiveTheSameBytes)
{
    struct Size {
        int width, height, extraStride, offset;
    };
    const Size sizes[] = {
        {63, 37, 0, 0}, {64, 64, 5, 1}, {1, 1, 0, 3}, {17, 2, 3, 2}, {5, 63, 1, 1}, {33, 16, 7, 0},
    };
    uint32_t seed = 11;
    for (const Size& s : sizes) {
        const testimg::Image img = testimg::random(s.width, s.height, 3, seed++, s.extraStride);
        for (const Setting& k : settings()) {
            const std::vector<uint8_t> one = render(img, k.param, 1, s.offset);
            const std::vector<uint8_t> pool = render(img, k.param, 0, s.offset);
            EXPECT_EQ(one, pool) << k.name << " on " << s.width << "x" << s.height;
            EXPECT_EQ(one, render(img, k.param, 0, s.offset, true)) << k.name << " copied by the engine";
            EXPECT_EQ(one, render(img, k.param, 1, s.offset, true)) << k.name << " copied on one thread";
            // The setting did something (else the comparison proves little).
            if (s.width * s.height > 1) {
                EXPECT_NE(one, img.data) << k.name;
            }
        }
    }
}

// Memory running out inside the fish-eye or the radial blur (their node
// grids and scratch planes) on one thread and on the pool: the run reports a
// failure, or it gives the bytes of an undisturbed run. An image handed back
// with the effect missing must not pass for a result.
TEST(LomoThreads, StepsShortOfMemoryReportTheFailure)
{
    struct Disarm {
        ~Disarm() { memTestFailAfter(-1); }
    } disarm;
    const testimg::Image img = testimg::random(63, 45, 3, 29, 2);
    IQLomoEngineParam fishEye;
    fishEye.fishEye = 60;
    IQLomoEngineParam blur;
    blur.blurSigma = 2;
    const Setting cases[] = {{"fish-eye", fishEye}, {"radial blur", blur}};
    for (const Setting& k : cases) {
        for (int threads : {1, 0}) {
            const std::vector<uint8_t> want = render(img, k.param, threads, 0);
            int failures = 0;
            for (int n = 0; n < 48; ++n) {
                std::vector<uint8_t> rows = img.data;
                IQLomoEngine engine(img.width, img.height);
                engine.setThreadCount(threads);
                engine.setParam(k.param);
                memTestFailAfter(n);
                const int status = engine.process(rows.data(), img.width, img.height, img.stride);
                memTestFailAfter(-1);
                if (status < 0)
                    ++failures;
                else
                    EXPECT_EQ(rows, want) << k.name << ", " << threads << " thread(s), allocation " << n
                                          << " failed yet the run reported success";
            }
            EXPECT_GT(failures, 0) << k.name << ": no failure was reported";
        }
    }
}
