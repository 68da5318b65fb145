// The band forms: an image run in bands of rows (in any order, of any
// height, one row included) gets the bytes of the whole-image call, and a
// band writes nothing outside its rows.
#include "adjust.h"
#include "adjust_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using adjtest::Bgr;

namespace {

// One operation as a whole-image call and as a band call; `src` is the
// untouched picture, `dst` the buffer written (equal to src beforehand for
// the in-place ones).
struct Op {
    const char* name;
    // Both calls return 1 on success; the context-based functions report 0 on success, so their
    // entries convert the result.
    std::function<int(const Bgr& src, Bgr& dst)> whole;
    std::function<int(const Bgr& src, Bgr& dst, int y0, int y1)> band;
};

// The view owns nothing: it points into img at row y0 and covers rows y0 to y1 - 1. It carries no
// record of where the band sits in the picture, so only operations that need no position can be
// given one.
AdjustImage viewOf(Bgr& img, int y0, int y1)
{
    return AdjustImage{img.width, y1 - y0, ADJUST_LAYOUT_BGR8, img.stride, img.px(0, y0)};
}

// The lambdas keep the two context pointers by value, so both contexts must outlive the returned
// list.
std::vector<Op> ops(BrightnessContext* brightness, WhiteBalanceContext* balance)
{
    std::vector<Op> out;
    for (int amount : {1, 37, 100})
        out.push_back({"fish-eye",
                       [amount](const Bgr& s, Bgr& d) {
                           return fishEyeApply(s.data(), s.width, s.height, s.stride, d.data(), amount);
                       },
                       [amount](const Bgr& s, Bgr& d, int y0, int y1) {
                           // The fish-eye mapping depends on the place in the whole picture, so
                           // the band form takes the full pointers and height and gets the rows
                           // separately.
                           return fishEyeApplyRows(s.data(), s.width, s.height, s.stride, d.data(), amount, y0, y1);
                       }});
    // Radii 2 and 7 reach past bands of a few rows.
    for (double sigma : {0.8, 3.4})
        out.push_back({"radial blur",
                       [sigma](const Bgr& s, Bgr& d) {
                           return radialBlurApply(s.data(), s.width, s.height, s.stride, d.data(), sigma, 65);
                       },
                       [sigma](const Bgr& s, Bgr& d, int y0, int y1) {
                           return radialBlurApplyRows(s.data(), s.width, s.height, s.stride, d.data(), sigma, 65, y0,
                                                      y1);
                       }});
    // These work in place and ignore the source picture, so the result is right only when dst
    // starts as a copy of src.
    for (int amount : {55, -30})
        out.push_back({"vignette",
                       [amount](const Bgr&, Bgr& d) { return vignetteApply(d.data(), d.width, d.height, d.stride, amount); },
                       [amount](const Bgr&, Bgr& d, int y0, int y1) {
                           return vignetteApplyRows(d.data(), d.width, d.height, d.stride, amount, y0, y1);
                       }});
    out.push_back({"brightness",
                   [brightness](const Bgr&, Bgr& d) {
                       AdjustImage v = viewOf(d, 0, d.height);
                       return brightnessApply(brightness, 45, &v) == 0 ? 1 : 0;
                   },
                   [brightness](const Bgr&, Bgr& d, int y0, int y1) {
                       // The band passes for a complete shorter image, which works as long as the
                       // edit follows a pixel's values and not its row.
                       AdjustImage v = viewOf(d, y0, y1);
                       return brightnessApplyShared(brightness, 45, &v) == 0 ? 1 : 0;
                   }});
    out.push_back({"white balance",
                   [balance](const Bgr&, Bgr& d) {
                       AdjustImage v = viewOf(d, 0, d.height);
                       const WhiteBalanceSettings s = {WB_MODE_CUSTOM, 3400, -25};
                       return whiteBalanceApply(balance, &s, &v) == 0 ? 1 : 0;
                   },
                   [balance](const Bgr&, Bgr& d, int y0, int y1) {
                       // The transform is set from the whole picture and then applied to the band.
                       // It is set again for each band, when d may already hold adjusted rows, so
                       // equal bytes also require that the transform for these custom settings
                       // does not follow the pixel contents.
                       AdjustImage whole = viewOf(d, 0, d.height);
                       AdjustImage v = viewOf(d, y0, y1);
                       const WhiteBalanceSettings s = {WB_MODE_CUSTOM, 3400, -25};
                       return whiteBalanceSetTransform(balance, &s, &whole) == 0 &&
                                      whiteBalanceApplyTransform(balance, &v) == 0
                                  ? 1
                                  : 0;
                   }});
    return out;
}

// Band limits for an image of `height` rows: single rows, uneven cuts, whole.
std::vector<std::vector<int>> cutsFor(int height)
{
    std::vector<std::vector<int>> cuts;
    std::vector<int> rows;
    for (int y = 0; y <= height; ++y)
        rows.push_back(y);
    cuts.push_back(rows);
    // Height 21 gives 0, 7, 8, 21, which is bands of 7, 1 and 13 rows. Heights 1 and 2 give an
    // empty first band, and success is expected from it like from the others.
    cuts.push_back({0, height / 3, height / 3 + 1, height});
    cuts.push_back({0, height});
    return cuts;
}

class Bands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(brightnessCreate(&brightness_), 0);
        ASSERT_EQ(whiteBalanceCreate(&balance_), 0);
    }
    void TearDown() override
    {
        brightnessDestroy(brightness_);
        whiteBalanceDestroy(balance_);
    }
    // Null until created: googletest calls TearDown even when SetUp stopped at a failed ASSERT.
    BrightnessContext* brightness_ = nullptr;
    WhiteBalanceContext* balance_ = nullptr;
};

} // namespace

TEST_F(Bands, AnyCutGivesTheWholeImageBytes)
{
    adjtest::withEachKernelPath([&] {
        // The seed starts again on every kernel path, so each path works on the same pictures.
        uint32_t seed = 900;
        for (const adjtest::Shape& shape : adjtest::kernelShapes())
            for (const Op& op : ops(brightness_, balance_)) {
                const int w = shape.width, h = shape.height, stride = w * 3 + shape.extraStride;
                // The three buffers get different misalign values, so equal pixels also show that
                // alignment does not affect the result.
                Bgr src(w, h, stride, shape.misalign), whole(w, h, stride, shape.misalign + 1);
                src.fillRandom(++seed);
                whole.copyFrom(src);
                ASSERT_EQ(op.whole(src, whole), 1) << op.name;
                for (const std::vector<int>& cut : cutsFor(h)) {
                    // A fresh copy is needed for every cut, since the in-place operations would
                    // otherwise adjust the same rows twice.
                    Bgr banded(w, h, stride, shape.misalign + 2);
                    banded.copyFrom(src);
                    // Last band first: no band may lean on another's output.
                    for (size_t i = cut.size() - 1; i > 0; --i)
                        ASSERT_EQ(op.band(src, banded, cut[i - 1], cut[i]), 1) << op.name;
                    EXPECT_TRUE(banded.samePixels(whole))
                        << op.name << " on " << w << "x" << h << " in " << cut.size() - 1 << " bands";
                    EXPECT_TRUE(banded.guardsIntact()) << op.name;
                }
            }
    });
}

TEST_F(Bands, ABandWritesOnlyItsRowsAndBadRangesAreRefused)
{
    const int w = 29, h = 21;
    Bgr src(w, h, w * 3 + 2);
    src.fillRandom(41);
    for (const Op& op : ops(brightness_, balance_)) {
        Bgr dst(w, h, w * 3 + 2, 3);
        dst.copyFrom(src);
        ASSERT_EQ(op.band(src, dst, 6, 11), 1) << op.name;
        for (int y = 0; y < h; ++y) {
            // Pixel bytes only, w * 3 of them; the two padding bytes of a row are not compared.
            // Nothing is asserted about rows 6 to 10, the band itself.
            const bool same = std::memcmp(dst.px(0, y), src.px(0, y), static_cast<size_t>(w) * 3) == 0;
            if (y < 6 || y >= 11) {
                EXPECT_TRUE(same) << op.name << " wrote row " << y;
            }
        }
    }
    // The position-dependent forms check the range against the image.
    Bgr dst(w, h, w * 3 + 2);
    dst.copyFrom(src);
    const std::vector<uint8_t> before = dst.bytes();
    // In turn: a start before the image, an end before the start, an end past the last row, and an
    // empty range that lies wholly outside. The last shows that being empty does not excuse a bad
    // position.
    const int bad[][2] = {{-1, 4}, {5, 4}, {0, h + 1}, {h + 1, h + 1}};
    for (const auto& r : bad) {
        EXPECT_EQ(fishEyeApplyRows(src.data(), w, h, src.stride, dst.data(), 40, r[0], r[1]), 0) << r[0];
        EXPECT_EQ(radialBlurApplyRows(src.data(), w, h, src.stride, dst.data(), 2.0, 50, r[0], r[1]), 0) << r[0];
        EXPECT_EQ(vignetteApplyRows(dst.data(), w, h, dst.stride, 40, r[0], r[1]), 0) << r[0];
    }
    EXPECT_EQ(dst.bytes(), before);
}

TEST_F(Bands, HistogramsCountedInBandsLeaveTheWholeImageAnalysis)
{
    for (const adjtest::Shape& shape : adjtest::kernelShapes()) {
        const int w = shape.width, h = shape.height;
        Bgr img(w, h, w * 3 + shape.extraStride, shape.misalign);
        img.fillRandom(70 + static_cast<uint32_t>(w));
        AdjustImage whole = viewOf(img, 0, h);
        ASSERT_EQ(brightnessHistograms(brightness_, &whole), 0);
        ASSERT_EQ(brightnessAnalyze(brightness_), 0);

        BrightnessContext* banded = nullptr;
        ASSERT_EQ(brightnessCreate(&banded), 0);
        // The 1024 bins are four histograms of 256 counters. In the compares further down 1024
        // counts bytes, which is one histogram of 256 four-byte counters.
        std::vector<uint32_t> sum(1024, 0);
        const std::vector<int> rows = cutsFor(h)[1];
        for (size_t i = 1; i < rows.size(); ++i) {
            std::vector<uint32_t> bins(1024, 0);
            AdjustImage band = viewOf(img, rows[i - 1], rows[i]);
            ASSERT_EQ(brightnessHistogramsShared(brightness_, &band, bins.data()), 0);
            for (int k = 0; k < 1024; ++k)
                sum[k] += bins[k];
        }
        // The size passed is that of the whole picture, because the sums now describe it and no
        // single band. Analysis has to follow this call, since it works from the loaded counts.
        ASSERT_EQ(brightnessHistogramsSet(banded, sum.data(), w, h), 0);
        ASSERT_EQ(brightnessAnalyze(banded), 0);
        EXPECT_EQ(std::memcmp(banded->histBlue, brightness_->histBlue, 1024), 0);
        EXPECT_EQ(std::memcmp(banded->histGreen, brightness_->histGreen, 1024), 0);
        EXPECT_EQ(std::memcmp(banded->histRed, brightness_->histRed, 1024), 0);
        EXPECT_EQ(std::memcmp(banded->histLuma, brightness_->histLuma, 1024), 0);
        // Exact equality of a floating-point value is fair here: both analyses start from the same
        // integer counts.
        EXPECT_EQ(banded->autoGain, brightness_->autoGain) << w << "x" << h;
        EXPECT_EQ(std::memcmp(banded->autoCurve, brightness_->autoCurve, 4096 * sizeof(uint16_t)), 0);
        brightnessDestroy(banded);
    }
}
