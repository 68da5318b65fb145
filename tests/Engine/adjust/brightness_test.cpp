/*
 * Pins brightness, contrast and the histogram analysis to worked numbers, mostly on pictures of
 * one solid colour. The fixture gives each test a fresh context whose tables the tests read
 * directly: the decode table is ready after creation, while the brightness table is built by
 * applying an amount. Tests of that table therefore run a pixel through greyAfter first. Automatic
 * correction needs histograms gathered, then analysed, before it is applied. The last two tests
 * cover the contrast curves and the refusal of null contexts and unsupported layouts.
 */
#include "adjust.h"
#include "adjust_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using adjtest::Bgr;

namespace {

class Brightness : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(brightnessCreate(&ctx_), 0); }
    void TearDown() override { brightnessDestroy(ctx_); }

    static AdjustImage view(Bgr& img) { return {img.width, img.height, ADJUST_LAYOUT_BGR8, img.stride, img.data()}; }
    // The byte a grey pixel of value v becomes at the amount.
    int greyAfter(int v, int amount)
    {
        Bgr img(1, 1);
        img.fillSolid(static_cast<uint8_t>(v), static_cast<uint8_t>(v), static_cast<uint8_t>(v));
        AdjustImage im = view(img);
        // Besides giving the output byte, this call leaves the table for the amount in
        // ctx_->brightnessTable, which several tests read afterwards.
        EXPECT_EQ(brightnessApply(ctx_, amount, &im), 0);
        EXPECT_TRUE(img.data()[0] == img.data()[1] && img.data()[1] == img.data()[2]);
        return img.data()[0];
    }
    void analyse(Bgr& img)
    {
        AdjustImage im = view(img);
        ASSERT_EQ(brightnessHistograms(ctx_, &im), 0);
        ASSERT_EQ(brightnessAnalyze(ctx_), 0);
    }

    BrightnessContext* ctx_ = nullptr;
};

} // namespace

TEST_F(Brightness, WorkedValues)
{
    // Byte 128 is about 0.2159 of full scale in linear sRGB light, and 0.2159 x 4095 is 884. At
    // amount 100 the table turns entry 884 into 1811, which encodes back to byte 177.
    EXPECT_EQ(ctx_->decodeTable[128], 884);
    EXPECT_EQ(greyAfter(128, 100), 177);
    // Read before the next greyAfter call, which replaces the table.
    EXPECT_EQ(ctx_->brightnessTable[884], 1811);
    EXPECT_EQ(greyAfter(128, 50), 157);
    EXPECT_EQ(greyAfter(128, -100), 88);
    EXPECT_EQ(ctx_->brightnessTable[884], 395);
    for (int amount : {-100, -30, 30, 100}) {
        EXPECT_EQ(greyAfter(0, amount), 0);
        EXPECT_EQ(greyAfter(255, amount), 255);
    }
}

// Entries of the curve N - trunc(y N + 0.5) and bytes through it, worked out
// in double precision: places where truncating y N instead of rounding it
// gives one more, and entries of the linear toe near full scale.
TEST_F(Brightness, CurveEntriesAreRoundedToNearest)
{
    struct Case {
        int amount, index, entry;
    };
    const Case entries[] = {{100, 1, 2},    {100, 3, 7},   {100, 2048, 3320}, {50, 2, 3},   {50, 884, 1387},
                            {-100, 3, 1},   {-100, 2048, 1028}, {-37, 5, 3},  {-37, 884, 606}, {13, 6, 7},
                            // The straight toe within 0.018 of full scale.
                            {-100, 4022, 3335}, {-100, 4024, 3355}, {50, 4070, 4093}};
    for (const Case& c : entries) {
        greyAfter(128, c.amount);
        EXPECT_EQ(ctx_->brightnessTable[c.index], c.entry) << "amount " << c.amount << " entry " << c.index;
    }
    struct Byte {
        int amount, in, out;
    };
    // Near black the sRGB encoding moves about 0.8 of a byte per table entry (12.92 x 255 / 4095),
    // so an entry off by one can show in the output byte.
    const Byte bytes[] = {{100, 5, 11}, {100, 24, 40}, {50, 4, 6}, {-100, 8, 3}, {-37, 11, 7}, {13, 17, 19}, {-100, 254, 244}};
    for (const Byte& b : bytes)
        EXPECT_EQ(greyAfter(b.in, b.amount), b.out) << "amount " << b.amount << " byte " << b.in;
}

TEST_F(Brightness, AmountZeroChangesNothingAndBuildsNoTable)
{
    Bgr img(13, 7);
    img.fillRandom(4);
    const std::vector<uint8_t> before = img.bytes();
    AdjustImage im = view(img);
    EXPECT_EQ(brightnessApply(ctx_, 0, &im), 0);
    EXPECT_EQ(img.bytes(), before);
    // The context is new in this test, so zeros mean that amount 0 returned without filling the
    // table.
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(ctx_->brightnessTable[i], 0);
}

TEST_F(Brightness, MonotoneInAmountAndInInput)
{
    int previous = -1;
    // Amount 0 builds no table, so at that step the inner loop looks again at the one left by -5.
    for (int amount = -100; amount <= 100; amount += 5) {
        const int v = greyAfter(128, amount);
        EXPECT_GE(v, previous) << "amount " << amount;
        previous = v;
        for (int i = 1; i < 4096; ++i)
            ASSERT_GE(ctx_->brightnessTable[i], ctx_->brightnessTable[i - 1]) << "amount " << amount;
    }
    EXPECT_LT(greyAfter(128, -1), 128);
    EXPECT_GT(greyAfter(128, 1), 128);
}

TEST_F(Brightness, SixteenBitSamplesFollowTheSameCurve)
{
    // Unaligned rows of 16-bit samples: every sample in the middle of the
    // range lands within a step of the 8-bit result scaled to 16 bits.
    const int width = 5, height = 3, stride = width * 6 + 3;
    testimg::GuardedBuffer buf(static_cast<size_t>(stride) * height, 1);
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * 3; ++i) {
            // Inputs run from 40 to 216 in steps of 4; times 257 maps an 8-bit value onto the
            // 16-bit scale, 255 giving 65535.
            const uint16_t v = static_cast<uint16_t>((40 + 4 * (y * width * 3 + i)) * 257);
            // Samples can lie at odd addresses because the stride is 33 bytes, so they are copied
            // with memcpy and not through a uint16_t pointer.
            std::memcpy(buf.data() + y * stride + 2 * i, &v, 2);
        }
    AdjustImage im{width, height, ADJUST_LAYOUT_BGR16, stride, buf.data()};
    ASSERT_EQ(brightnessApply(ctx_, 60, &im), 0);
    EXPECT_TRUE(buf.guardsIntact());
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * 3; ++i) {
            uint16_t v;
            std::memcpy(&v, buf.data() + y * stride + 2 * i, 2);
            const int in8 = 40 + 4 * (y * width * 3 + i);
            // The three samples of a pixel differ here while greyAfter uses a grey, so agreement
            // also needs the curve to act on each channel by itself.
            EXPECT_NEAR(v / 257.0, greyAfter(in8, 60), 1.5) << "input " << in8;
        }
}

TEST_F(Brightness, AnalysisOfBlackGivesIdentity)
{
    Bgr black(20, 20);
    black.fillSolid(0, 0, 0);
    analyse(black);
    EXPECT_EQ(ctx_->autoGain, 1.0);
    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ(ctx_->autoCurve[i], i);
}

TEST_F(Brightness, AnalysisOfUniform169)
{
    Bgr img(30, 10);
    img.fillSolid(169, 169, 169);
    analyse(img);
    EXPECT_EQ(ctx_->decodeTable[169], 1625);
    // Entry 1625 falls in bin 101 because each of the 256 bins spans 16 of the 4096 levels, and
    // all 30 x 10 pixels land there.
    EXPECT_EQ(ctx_->histLuma[101], 300u);
    EXPECT_DOUBLE_EQ(ctx_->autoGain, 1.8);
    // 1023 x 1.8 is 1841.4, still on the straight part. At 2274 the curve has bent below the plain
    // product of 4093, and from 2275, where 2275 x 1.8 is 4095, it is at full scale.
    EXPECT_EQ(ctx_->autoCurve[1023], 1841);
    EXPECT_NEAR(ctx_->autoCurve[500], 900, 1);
    EXPECT_EQ(ctx_->autoCurve[2274], 3550);
    EXPECT_EQ(ctx_->autoCurve[2275], 4095);
    EXPECT_EQ(ctx_->autoCurve[4095], 4095);
    EXPECT_EQ(ctx_->width, 30);
    EXPECT_EQ(ctx_->height, 10);
}

TEST_F(Brightness, AnalysisOfBrightImageGivesGainTable)
{
    Bgr img(10, 10);
    img.fillSolid(250, 255, 240);
    analyse(img);
    // With a gain below 1 the autoCurve table holds multipliers, not output levels: entry 500 is
    // near 0.949 x 4095, about 3885, and not near 474.
    EXPECT_DOUBLE_EQ(ctx_->autoGain, std::sqrt(0.9));
    // Q12 gains: about k up to a quarter of full scale, rising to 1.0 at full scale.
    EXPECT_NEAR(ctx_->autoCurve[500] / 4095.0, std::sqrt(0.9), 0.01);
    EXPECT_EQ(ctx_->autoCurve[4095], 4095);
    // Applying it keeps hues and never brightens.
    Bgr before(10, 10);
    before.copyFrom(img);
    AdjustImage im = view(img);
    EXPECT_EQ(brightnessAutoApply(ctx_, &im), 0);
    EXPECT_LE(img.px(3, 3)[0], before.px(3, 3)[0]);
}

TEST_F(Brightness, HistogramsRefuseOtherLayoutsAndRegionsAccumulate)
{
    Bgr img(8, 8);
    img.fillSolid(169, 169, 169);
    analyse(img);
    AdjustImage wide{4, 4, ADJUST_LAYOUT_BGR16, 4 * 6, img.data()};
    // The refused call must leave the counts and the size of the earlier analysis alone, hence 64
    // and 8 afterwards.
    EXPECT_EQ(brightnessHistograms(ctx_, &wide), -2);
    EXPECT_EQ(ctx_->histRed[101], 64u);
    EXPECT_EQ(ctx_->width, 8);

    // Two 2 x 3 windows gathered into one analysis of an 8 x 8 image.
    AdjustRegion region{8, 8, ADJUST_LAYOUT_BGR8, 2, 3, img.stride, img.px(1, 1)};
    // The last argument 1 starts the counts afresh, 64 becoming 6; 0 in the second call adds to
    // them, giving 12.
    EXPECT_EQ(brightnessHistogramsRegion(ctx_, &region, 1), 0);
    EXPECT_EQ(ctx_->histRed[101], 6u);
    region.data = img.px(5, 4);
    EXPECT_EQ(brightnessHistogramsRegion(ctx_, &region, 0), 0);
    EXPECT_EQ(ctx_->histRed[101], 12u);
    EXPECT_EQ(ctx_->width, 8);

    // The region forms of apply touch only their window.
    Bgr before(8, 8);
    before.copyFrom(img);
    EXPECT_EQ(brightnessApplyRegion(ctx_, 80, &region), 0);
    EXPECT_EQ(contrastApplyRegion(ctx_, 0, &region), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 5 && x < 7 && y >= 4 && y < 7;
            EXPECT_EQ(img.px(x, y)[1] != before.px(x, y)[1], inside) << x << "," << y;
        }
}

TEST(BrightnessContrast, PlainCurveUsesDoublePrecision)
{
    // Unlike the single-precision curve of the tone adjustment, k = 10 / 200.0
    // is exactly 0.05 here, so byte 20 loses a step.
    uint8_t t8[256];
    ASSERT_EQ(contrastCurve8(t8, 10), 0);
    EXPECT_EQ(t8[20], 19);
    ASSERT_EQ(contrastCurve8(t8, 100), 0);
    // At 100 a tone a quarter of the way up drops to half, 64 to 32, and 192 rises as far, to 224.
    // The 16-bit expectations are these numbers times 256.
    EXPECT_EQ(t8[64], 32);
    EXPECT_EQ(t8[192], 224);
    std::vector<uint16_t> t16(65536);
    ASSERT_EQ(contrastCurve16(t16.data(), 100), 0);
    EXPECT_EQ(t16[16384], 8192);
    EXPECT_EQ(t16[49152], 57344);
    EXPECT_EQ(t16[0], 0);
    EXPECT_EQ(t16[65535], 65535);
    ASSERT_EQ(contrastCurve8(t8, 1000), 0); // beyond the range: clipped, not wrapped
    EXPECT_EQ(t8[64], 0);
    EXPECT_EQ(t8[192], 255);
}

TEST(BrightnessContext, NullContextAndLayouts)
{
    uint8_t px[3] = {1, 2, 3};
    AdjustImage im{1, 1, ADJUST_LAYOUT_BGR8, 3, px};
    EXPECT_EQ(brightnessApply(nullptr, 10, &im), -2);
    EXPECT_EQ(brightnessHistograms(nullptr, &im), -2);
    EXPECT_EQ(brightnessAnalyze(nullptr), -2);
    EXPECT_EQ(brightnessAutoApply(nullptr, &im), -2);
    EXPECT_EQ(contrastApply(nullptr, 10, &im), -2);
    EXPECT_EQ(brightnessDestroy(nullptr), 0);
    EXPECT_EQ(brightnessCreate(nullptr), -2);

    BrightnessContext* ctx = nullptr;
    ASSERT_EQ(brightnessCreate(&ctx), 0);
    for (uint32_t layout : {0u, 5u, 0xFFFFFFFFu}) {
        im.layout = layout;
        EXPECT_EQ(brightnessApply(ctx, 10, &im), -2);
        EXPECT_EQ(contrastApply(ctx, 10, &im), -2);
    }
    im.layout = ADJUST_LAYOUT_BGR16;
    // A 16-bit pixel takes 6 bytes and px has 3, so the refusal has to come before any pixel is
    // touched.
    EXPECT_EQ(brightnessAutoApply(ctx, &im), -2);
    EXPECT_EQ(px[0], 1);
    brightnessDestroy(ctx);
}
