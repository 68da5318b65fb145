/*
 * Checks white balance from the colour temperature table up to the finished pixels. A mode,
 * temperature and tint become a transform of levels and a matrix, that transform is turned into
 * fixed point, and the row kernels apply it between a decode and an encode table. The context
 * supplies the tables, while the current transform is reached without a context and is replaced by
 * the next successful setting. Tests that compare two settings therefore copy the first transform
 * before asking for the second.
 */
#include "adjust.h"
#include "adjust_common.h"
#include "adjust_test_util.h"
#include "white_balance_internal.h"

#include <gtest/gtest.h>

#include <cmath>

using adjtest::Bgr;
using namespace adjust;

namespace {

// Gives each test its own context. If creation fails, gtest skips the test body but still runs
// TearDown, which is fine because ctx_ starts as null and destroying null returns 0.
class WhiteBalance : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(whiteBalanceCreate(&ctx_), 0); }
    void TearDown() override { whiteBalanceDestroy(ctx_); }

    // The view points at the pixels of img, so the call changes img in place and the view must not
    // outlive it.
    int apply(Bgr& img, uint32_t mode, int temperature, int tint)
    {
        const WhiteBalanceSettings s{mode, temperature, tint};
        AdjustImage view{img.width, img.height, ADJUST_LAYOUT_BGR8, img.stride, img.data()};
        return whiteBalanceApply(ctx_, &s, &view);
    }
    // Applies the setting to a throwaway pixel, since applying is what makes the transform
    // current. It returns a copy: a pointer would show the later setting twice when two calls are
    // compared in one expression.
    WhiteBalanceTransform transformFor(uint32_t mode, int temperature, int tint)
    {
        Bgr img(1, 1);
        EXPECT_EQ(apply(img, mode, temperature, tint), 0);
        return *whiteBalanceCurrentTransform();
    }

    WhiteBalanceContext* ctx_ = nullptr;
};

// Compares doubles exactly, with no tolerance. That works because equal settings go through the
// same arithmetic, and it is what lets a test tell a clamped value from one that is merely close.
// A NaN in either transform makes them differ.
bool sameTransform(const WhiteBalanceTransform& a, const WhiteBalanceTransform& b)
{
    for (int i = 0; i < 3; ++i) {
        if (a.levels[i] != b.levels[i])
            return false;
        for (int j = 0; j < 3; ++j)
            if (a.matrix[i][j] != b.matrix[i][j])
                return false;
    }
    return true;
}

} // namespace

TEST(Isotemperature, TableIsTheSmoothPublishedLocus)
{
    // Reciprocal temperatures 0..100 by 10, then to 600 by 25.
    for (int i = 0; i < kIsotemperatureLines; ++i)
        EXPECT_EQ(kIsotemperature[i].mired, i <= 10 ? 10.0 * i : 100.0 + 25.0 * (i - 10)) << i;
    // Along each evenly spaced run (lines 0..10 and 10..30) the locus bends
    // smoothly: third differences of u and v stay below 0.0003. A misprinted
    // digit stands out by an order of magnitude.
    auto third = [](double IsotemperatureLine::*field, int i) {
        // Third differences vanish for any quadratic, so a smooth curve leaves only a small rest.
        // A wrong digit in one entry is multiplied by 1 or 3, depending on its place among the
        // four.
        const IsotemperatureLine* l = kIsotemperature + i;
        return l[3].*field - 3 * (l[2].*field) + 3 * (l[1].*field) - l[0].*field;
    };
    // Starts 8 and 9 are skipped because their four lines would mix steps of 10 and 25, and the
    // formula holds only for even spacing. The bound i + 3 keeps the last read inside the table.
    for (int i = 0; i + 3 < kIsotemperatureLines; ++i) {
        if (i < 10 && i + 3 > 10)
            continue; // spans the change of spacing
        EXPECT_LT(std::fabs(third(&IsotemperatureLine::u, i)), 0.0003) << "u, lines " << i << ".." << i + 3;
        EXPECT_LT(std::fabs(third(&IsotemperatureLine::v, i)), 0.0003) << "v, lines " << i << ".." << i + 3;
    }
    // The comparison is strict, so two equal neighbouring slopes fail as well.
    for (int i = 1; i < kIsotemperatureLines; ++i)
        EXPECT_LT(kIsotemperature[i].slope, kIsotemperature[i - 1].slope) << "slopes fall steadily, line " << i;
}

TEST(Isotemperature, D50AndRoundTrips)
{
    double t = 0, tint = 0;
    // D50 reads as roughly 5000.7 K with tint 9.56, which rounds to the default setting of 5000 K
    // and tint 10.
    chromaToTemperature(kD50, &t, &tint);
    EXPECT_NEAR(t, 5000.7, 0.1);
    EXPECT_NEAR(tint, 9.56, 0.01);

    for (int temperature : {2000, 2850, 3100, 3800, 5000, 6500, 9000, 12000})
        for (int tn : {-150, 0, 10, 150}) {
            // The temperatures and tints include the ends of the custom range. The allowed error
            // grows with the temperature, from 4 K at 2000 K to 24 K at 12000 K.
            chromaToTemperature(temperatureToChroma(temperature, tn), &t, &tint);
            EXPECT_NEAR(t, temperature, temperature * 0.002) << temperature << " K, tint " << tn;
            EXPECT_NEAR(tint, tn, 0.5) << temperature << " K, tint " << tn;
        }
}

TEST_F(WhiteBalance, DefaultsAreTheIdentity)
{
    // The checks are exact, so a matrix that is only very near the identity fails. Reset must give
    // the same result whatever temperature and tint come with it, here 123 and -45.
    const WhiteBalanceTransform t = transformFor(WB_MODE_CUSTOM, 5000, 10);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.levels[i], 1.0);
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(t.matrix[i][j], i == j ? 1.0 : 0.0);
    }
    EXPECT_TRUE(sameTransform(transformFor(WB_MODE_RESET, 123, -45), t));

    // Every byte comes back through the decode and encode tables unchanged.
    for (int v = 0; v < 256; ++v)
        EXPECT_EQ(ctx_->encodeTable[ctx_->decodeTable[v]], v) << v;
    Bgr img(37, 11);
    img.fillRandom(5);
    const std::vector<uint8_t> before = img.bytes();
    EXPECT_EQ(apply(img, WB_MODE_CUSTOM, 5000, 10), 0);
    EXPECT_EQ(img.bytes(), before);
}

TEST_F(WhiteBalance, SlightlyWarmerThanDefaultIsNotIdentity)
{
    // One 50 K step away from the default must already have an effect. Levels are indexed in B,G,R
    // order, and the largest of the three is 1.
    const WhiteBalanceTransform t = transformFor(WB_MODE_CUSTOM, 5050, 10);
    EXPECT_NEAR(t.levels[2], 0.979, 0.0015); // R
    EXPECT_NEAR(t.levels[1], 0.990, 0.0015); // G
    EXPECT_NEAR(t.levels[0], 1.0, 1e-12);    // B
}

TEST_F(WhiteBalance, Preset2850TurnsGreyCool)
{
    const WhiteBalanceTransform t = transformFor(WB_MODE_2850, 0, 0);
    EXPECT_NEAR(t.levels[2], 1.0, 1e-12);
    EXPECT_NEAR(t.levels[1], 0.52, 0.005);
    EXPECT_NEAR(t.levels[0], 0.21, 0.005);
    // Levels scale to 12 bits: 1.0 becomes 4095, and a clip of 2110 corresponds to a level of
    // about 0.515.
    const WhiteBalanceQ10 q = whiteBalanceToQ10(t);
    EXPECT_EQ(q.clip[2], 4095);
    EXPECT_EQ(q.clip[1], 2110);
    EXPECT_EQ(q.clip[0], 862);

    Bgr img(2, 1);
    img.px(0, 0)[0] = img.px(0, 0)[1] = img.px(0, 0)[2] = 128;
    img.px(1, 0)[0] = img.px(1, 0)[1] = img.px(1, 0)[2] = 255;
    // A preset brings its own temperature and tint, so 9999 and 99 must have no influence. Grey
    // 128 then gains blue and loses red, ending at 243, 171, 102.
    ASSERT_EQ(apply(img, WB_MODE_2850, 9999, 99), 0);
    EXPECT_EQ(img.px(0, 0)[0], 243);
    EXPECT_EQ(img.px(0, 0)[1], 171);
    EXPECT_EQ(img.px(0, 0)[2], 102);
    // Highlights are clipped to the levels first, so white stays white.
    EXPECT_EQ(img.px(1, 0)[0], 255);
    EXPECT_EQ(img.px(1, 0)[1], 255);
    EXPECT_EQ(img.px(1, 0)[2], 255);
}

TEST_F(WhiteBalance, CustomValuesAreClamped)
{
    EXPECT_TRUE(sameTransform(transformFor(WB_MODE_CUSTOM, 1500, 10), transformFor(WB_MODE_CUSTOM, 2000, 10)));
    EXPECT_TRUE(sameTransform(transformFor(WB_MODE_CUSTOM, 13000, 10), transformFor(WB_MODE_CUSTOM, 12000, 10)));
    EXPECT_TRUE(sameTransform(transformFor(WB_MODE_CUSTOM, 6000, -200), transformFor(WB_MODE_CUSTOM, 6000, -150)));
    // The extreme integers check that clamping happens before any arithmetic that could overflow.
    EXPECT_TRUE(sameTransform(transformFor(WB_MODE_CUSTOM, INT32_MIN, INT32_MAX),
                              transformFor(WB_MODE_CUSTOM, 2000, 150)));
    EXPECT_TRUE(sameTransform(transformFor(WB_MODE_3800, 0, 0), transformFor(WB_MODE_CUSTOM, 3800, 21)));
}

// The ends of the sliders' ranges are settings of their own, not clamped
// onto their neighbours.
TEST_F(WhiteBalance, CustomRangeEndsAreHonoured)
{
    struct Case {
        int temperature, tint, nearTemperature, nearTint;
    };
    // Each end is paired with a neighbour just inside the range, 50 K or one tint step away. A
    // limit set one step too tight would make the two transforms equal.
    const Case cases[] = {{2000, 10, 2050, 10}, {12000, 10, 11950, 10}, {6000, -150, 6000, -149}, {6000, 150, 6000, 149}};
    for (const Case& c : cases)
        EXPECT_FALSE(sameTransform(transformFor(WB_MODE_CUSTOM, c.temperature, c.tint),
                                   transformFor(WB_MODE_CUSTOM, c.nearTemperature, c.nearTint)))
            << c.temperature << " K tint " << c.tint;
}

TEST_F(WhiteBalance, AutomaticEstimate)
{
    // No whole 128 x 128 block: gains 1, 1, 1, rounded to 5000 K tint 10.
    Bgr small(127, 300);
    // The colour is far from grey, so the neutral answer can only come from having no block to
    // measure: 127 columns are one short, however many rows there are. The estimate is the default
    // setting, which is why applying the automatic mode leaves the bytes as they were.
    small.fillSolid(20, 90, 200);
    const std::vector<uint8_t> before = small.bytes();
    int t = 0, tn = 0;
    ASSERT_EQ(whiteBalanceAutoTarget(&t, &tn, small.data(), 127, 300, small.stride, ctx_->decodeTable), 0);
    EXPECT_EQ(t, 5000);
    EXPECT_EQ(tn, 10);
    EXPECT_EQ(apply(small, WB_MODE_AUTO, 0, 0), 0);
    EXPECT_EQ(small.bytes(), before);

    // Strong casts stay within 3800..8500 K and never get a negative tint.
    const uint8_t casts[][3] = {{250, 120, 40}, {30, 90, 250}, {200, 40, 200}, {60, 250, 60}, {128, 128, 128}};
    for (const auto& c : casts) {
        // This size holds one whole block plus two columns and one row that belong to no complete
        // block.
        Bgr img(130, 129);
        img.fillSolid(c[0], c[1], c[2]);
        ASSERT_EQ(whiteBalanceAutoTarget(&t, &tn, img.data(), 130, 129, img.stride, ctx_->decodeTable), 0);
        EXPECT_GE(t, 3800);
        EXPECT_LE(t, 8500);
        EXPECT_GE(tn, 0);
        EXPECT_EQ(t % 50, 0);
    }
    // A neutral grey block reads as D50 itself: 5000 K, tint 10.
    Bgr grey(128, 128);
    grey.fillSolid(128, 128, 128);
    ASSERT_EQ(whiteBalanceAutoTarget(&t, &tn, grey.data(), 128, 128, grey.stride, ctx_->decodeTable), 0);
    EXPECT_EQ(t, 5000);
    EXPECT_EQ(tn, 10);
}

// Casts beyond what the automatic mode may correct stop exactly at the ends
// of its 3800..8500 K range.
TEST_F(WhiteBalance, AutomaticEstimateStopsAtTheEndsOfItsRange)
{
    struct Case {
        uint8_t b, g, r;
        int temperature;
    };
    // The reddish picture is held at 3800 K and the bluish one at 8500 K. Both limits are
    // multiples of 50, so rounding the estimate to 50 K steps cannot move it off them.
    const Case cases[] = {{30, 90, 250, 3800}, {250, 120, 40, 8500}};
    for (const Case& c : cases) {
        Bgr img(128, 128);
        img.fillSolid(c.b, c.g, c.r);
        int t = 0, tn = 0;
        ASSERT_EQ(whiteBalanceAutoTarget(&t, &tn, img.data(), 128, 128, img.stride, ctx_->decodeTable), 0);
        EXPECT_EQ(t, c.temperature) << int(c.b) << "," << int(c.g) << "," << int(c.r);
    }
}

TEST_F(WhiteBalance, TableKernelMatchesReferenceExactly)
{
    adjtest::withEachKernelPath([&] {
        const int settings[][2] = {{2000, -150}, {2850, 0}, {4321, 77}, {7500, 10}, {12000, 150}};
        uint32_t seed = 9;
        for (const auto& shape : adjtest::kernelShapes())
            for (const auto& s : settings) {
                const int stride = shape.width * 3 + shape.extraStride;
                Bgr fast(shape.width, shape.height, stride, shape.misalign);
                Bgr ref(shape.width, shape.height, stride, shape.misalign + 1);
                fast.fillRandom(++seed);
                ref.copyFrom(fast);
                const std::vector<uint8_t> before = fast.bytes();
                // Sets the current transform without touching an image, so it has to come before
                // the read on the next line. Both kernels then get the same fixed-point values and
                // tables, which leaves the pixel loops as the only source of a difference.
                whiteBalanceSetTemperature(s[0], s[1]);
                const WhiteBalanceQ10 q = whiteBalanceToQ10(*whiteBalanceCurrentTransform());
                whiteBalanceRows(fast.data(), shape.width, shape.height, stride, q, ctx_->decodeTable, ctx_->encodeTable);
                whiteBalanceRowsRef(ref.data(), shape.width, shape.height, stride, q, ctx_->decodeTable,
                                    ctx_->encodeTable);
                EXPECT_TRUE(fast.samePixels(ref)) << shape.width << "x" << shape.height << " " << s[0] << " K";
                EXPECT_TRUE(fast.outsideRowsUnchanged(before));
            }
    });
}

TEST_F(WhiteBalance, RefusedRequestsChangeNothing)
{
    Bgr img(5, 5);
    img.fillRandom(3);
    const std::vector<uint8_t> before = img.bytes();
    // This is a copy, so it still holds the 6000 K transform if a refused call were to replace the
    // current one.
    const WhiteBalanceTransform kept = transformFor(WB_MODE_CUSTOM, 6000, 20);
    EXPECT_EQ(apply(img, 9, 6000, 20), -401);
    EXPECT_EQ(apply(img, 0xFFFFFFFFu, 6000, 20), -401);
    EXPECT_TRUE(sameTransform(*whiteBalanceCurrentTransform(), kept));

    const WhiteBalanceSettings s{WB_MODE_CUSTOM, 3000, 0};
    AdjustImage view{img.width, img.height, ADJUST_LAYOUT_BGR8, img.stride, img.data()};
    EXPECT_EQ(whiteBalanceApply(nullptr, &s, &view), -2);
    EXPECT_EQ(whiteBalanceApply(ctx_, nullptr, &view), -2);
    EXPECT_EQ(whiteBalanceApply(ctx_, &s, nullptr), -2);
    // A row of 5 pixels needs 15 bytes and this stride gives 14, which has its own error code,
    // apart from the one for null pointers.
    AdjustImage shortRows{img.width, img.height, ADJUST_LAYOUT_BGR8, img.width * 3 - 1, img.data()};
    EXPECT_EQ(whiteBalanceApply(ctx_, &s, &shortRows), -102);
    AdjustImage noData{img.width, img.height, ADJUST_LAYOUT_BGR8, img.stride, nullptr};
    EXPECT_EQ(whiteBalanceApply(ctx_, &s, &noData), -2);
    // One comparison covers all the refused calls above, as none of them may write to the pixels.
    EXPECT_EQ(img.bytes(), before);
    EXPECT_EQ(whiteBalanceCreate(nullptr), -2);
    EXPECT_EQ(whiteBalanceDestroy(nullptr), 0);
}

// The fixed-point form of a transform: matrix elements rounded half up with
// truncation toward zero (so negative ones round toward zero), levels to
// 12-bit clip values rounded half up, a negative level clipping at 0.
TEST(WhiteBalanceFixedPoint, MatrixAndLevelsRoundAsDocumented)
{
    // An element is multiplied by 1024, 0.5 is added and the fraction is cut off towards zero. So
    // -0.1 goes from -102.4 to -101.9 and ends at -101, and -0.7 / 1024 goes from -0.2 to 0. Using
    // floor instead would give -102 and -1.
    WhiteBalanceTransform t{};
    const double m[3][3] = {{0.9999, 0.25, -0.1}, {0.5 / 1024, 0.4 / 1024, -0.7 / 1024}, {1.3, -0.2999, 0.0}};
    const int q[3][3] = {{1024, 256, -101}, {1, 0, 0}, {1331, -306, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            t.matrix[i][j] = m[i][j];
    t.levels[0] = 0.5;   // 2047.5 -> 2048
    t.levels[1] = 0.979; // 4009.005 -> 4009
    t.levels[2] = -0.01;
    const WhiteBalanceQ10 fx = whiteBalanceToQ10(t);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(fx.q[i][j], q[i][j]) << i << "," << j;
    EXPECT_EQ(fx.clip[0], 2048);
    EXPECT_EQ(fx.clip[1], 4009);
    EXPECT_EQ(fx.clip[2], 0);
}

TEST(WhiteBalancePresetPair, LeavesTheSecondTransform)
{
    EXPECT_EQ(whiteBalanceBuildPresetPair(), 0);
    // The copy must be taken before the next line replaces the current transform, or the
    // comparison would set the direct transform against itself. The pair has to end on the same
    // values as 7500 K with tint 10.
    const WhiteBalanceTransform pair = *whiteBalanceCurrentTransform();
    whiteBalanceSetTemperature(7500, 10);
    const WhiteBalanceTransform direct = *whiteBalanceCurrentTransform();
    EXPECT_TRUE(sameTransform(pair, direct));
}
