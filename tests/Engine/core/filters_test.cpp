/*
 * Pins exact results of the plane filters on buffers small enough to work out by hand: integral
 * tables, box mean, gain, signed difference and sum, threshold and two resizers. The tests pass
 * raw pointers with a stride and a numeric sample code, then compare bytes or the returned status.
 * Code 16 reads samples as unsigned bytes and 272 as signed ones. Buffers are often prefilled with
 * a marker value so that a call that must write nothing can be told from one that wrote zeros. The
 * allocation failure switch is shared state and has to be set back to -1 after use.
 */
#include "engine_core.h"
#include "engine_testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(IntegralImage, WorkedValues)
{
    const uint8_t src[4] = {1, 2, 3, 4};
    uint32_t sum[9], sq[9];
    // A 2 x 2 source needs a 3 x 3 table because row 0 and column 0 hold zeros. The last entries
    // are 1 + 2 + 3 + 4 = 10 and 1 + 4 + 9 + 16 = 30.
    integralImage32(src, 2, 16, sum, sq, 3, 2, 2);
    const uint32_t wantSum[9] = {0, 0, 0, 0, 1, 3, 0, 4, 10};
    const uint32_t wantSq[9] = {0, 0, 0, 0, 1, 5, 0, 10, 30};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(sum[i], wantSum[i]) << i;
        EXPECT_EQ(sq[i], wantSq[i]) << i;
    }
    // Signed samples; a wider table keeps the extra entry of every row.
    const uint8_t s8[2] = {0xFF, 3};
    uint32_t wide[8];
    std::fill(wide, wide + 8, 0xDEADu);
    integralImage32(s8, 2, 272, wide, nullptr, 4, 2, 1);
    // Byte 0xFF counts as -1 under code 272, so the running sums are -1 and -1 + 3 = 2. The table
    // is unsigned and holds them modulo 2^32, hence the casts.
    EXPECT_EQ(int32_t(wide[5]), -1);
    EXPECT_EQ(int32_t(wide[6]), 2);
    EXPECT_EQ(wide[3], 0xDEADu);
    EXPECT_EQ(wide[7], 0xDEADu);
    // Other codes write nothing.
    std::fill(wide, wide + 8, 7u);
    integralImage32(s8, 2, 32, wide, nullptr, 4, 2, 1);
    for (uint32_t v : wide)
        EXPECT_EQ(v, 7u);

    std::vector<uint8_t> row(300, 255);
    std::vector<uint16_t> s16(2 * 301);
    // The 16-bit table wraps instead of saturating: 300 * 255 = 76500, which leaves 10964 modulo
    // 65536.
    integralImage16(row.data(), 300, 16, s16.data(), nullptr, 301, 300, 1);
    EXPECT_EQ(s16[301 + 300], uint16_t(300 * 255 % 65536));
}

TEST(BoxMeanFilter, WorkedValues)
{
    // Source and destination are the same buffer, so the filter must not read back its own output.
    // A flat plane stays flat only if border pixels divide by the number of pixels their clipped
    // window covers.
    std::vector<uint8_t> p(25, 10);
    ASSERT_EQ(boxMeanFilter(nullptr, p.data(), 5, 16, p.data(), 5, 16, 5, 5, 3), ENGINE_OK);
    for (uint8_t v : p)
        EXPECT_EQ(v, 10);

    std::vector<uint8_t> c(25, 0);
    c[12] = 255;
    ASSERT_EQ(boxMeanFilter(nullptr, c.data(), 5, 16, c.data(), 5, 16, 5, 5, 3), ENGINE_OK);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // The nine pixels around the centre see the single 255, and 255 / 9 = 28.3 gives 28.
            // The windows of the outer ring do not reach it.
            const bool centre = x >= 1 && x <= 3 && y >= 1 && y <= 3;
            EXPECT_EQ(c[y * 5 + x], centre ? 28 : 0) << x << "," << y;
        }

    std::vector<uint8_t> corner(36, 0), out(36, 0);
    corner[0] = 255;
    ASSERT_EQ(boxMeanFilter(nullptr, corner.data(), 6, 16, out.data(), 6, 16, 6, 6, 3), ENGINE_OK);
    // Clipped windows cover 4, 6 and 9 pixels here: 255 / 4 = 63.75 gives 64, 255 / 6 = 42.5 gives
    // 43, and 255 / 9 gives 28.
    EXPECT_EQ(out[0], 64);
    EXPECT_EQ(out[1], 43);
    EXPECT_EQ(out[6], 43);
    EXPECT_EQ(out[7], 28);
    ASSERT_EQ(boxMeanFilter(nullptr, corner.data(), 6, 16, out.data(), 6, 16, 6, 6, 4), ENGINE_OK);
    // A window of 4 reaches two pixels back and one forward, so the corner still averages 4 pixels
    // and rounds to 64. At (2, 2) the full window covers 16, and 255 / 16 = 15.9 is cut to 15.
    EXPECT_EQ(out[0], 64);
    EXPECT_EQ(out[2 * 6 + 2], 15) << "power-of-two windows truncate";

    // Window 2: an interior sum of 7 gives 7 >> 2; window 3: 13 gives 1, 14 gives 2.
    std::vector<uint8_t> w2(16, 0), o2(16, 0);
    w2[0] = 3;
    w2[1] = 4;
    EXPECT_EQ(boxMeanFilter(nullptr, w2.data(), 4, 16, o2.data(), 4, 16, 4, 4, 2), ENGINE_OK);
    EXPECT_EQ(o2[1 * 4 + 1], 1);
    std::vector<uint8_t> w3(25, 0), o3(25, 0);
    // 13 / 9 = 1.44 and 14 / 9 = 1.56 lie on either side of one half, so the pair fails for
    // truncation as well as for rounding up.
    w3[0] = 13;
    EXPECT_EQ(boxMeanFilter(nullptr, w3.data(), 5, 16, o3.data(), 5, 16, 5, 5, 3), ENGINE_OK);
    EXPECT_EQ(o3[1 * 5 + 1], 1);
    w3[0] = 14;
    EXPECT_EQ(boxMeanFilter(nullptr, w3.data(), 5, 16, o3.data(), 5, 16, 5, 5, 3), ENGINE_OK);
    EXPECT_EQ(o3[1 * 5 + 1], 2);

    // Too small: nothing touched; bad arguments answer with a status.
    std::vector<uint8_t> q(16, 9), before = q;
    EXPECT_EQ(boxMeanFilter(nullptr, q.data(), 4, 16, q.data(), 4, 16, 4, 4, 4), ENGINE_OK);
    // A width of 5 does not fit a stride of 4, which is a size error, while a negative width is
    // reported with the null argument status.
    EXPECT_EQ(boxMeanFilter(nullptr, q.data(), 4, 16, q.data(), 4, 16, 5, 4, 4), ENGINE_ERR_SIZE);
    EXPECT_EQ(boxMeanFilter(nullptr, q.data(), 4, 16, q.data(), 4, 16, -5, 4, 2), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(boxMeanFilter(nullptr, nullptr, 4, 16, q.data(), 4, 16, 4, 4, 2), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(q, before);
    // Makes the next allocation fail. The buffer must come back unchanged, so the filter has to
    // get its memory before it writes any pixel.
    memTestFailAfter(0);
    EXPECT_EQ(boxMeanFilter(nullptr, q.data(), 4, 16, q.data(), 4, 16, 4, 4, 2), ENGINE_ERR_NO_MEMORY);
    memTestFailAfter(-1);
    EXPECT_EQ(q, before);
}

TEST(PlaneGain, WorkedValues)
{
    // Gain is in 256ths, so 384 is 1.5: 200 becomes 300 and clamps to 255, and 1 becomes 1.5 and
    // rounds up to 2.
    uint8_t u[3] = {200, 100, 1};
    ASSERT_EQ(planeGain(u, 3, 16, u, 3, 16, 3, 1, 384), ENGINE_OK);
    EXPECT_EQ(u[0], 255);
    EXPECT_EQ(u[1], 150);
    EXPECT_EQ(u[2], 2);
    uint8_t h[2] = {3, 255};
    EXPECT_EQ(planeGain(h, 2, 16, h, 2, 16, 2, 1, 128), ENGINE_OK);
    EXPECT_EQ(h[0], 2);
    EXPECT_EQ(h[1], 128);
    uint8_t src[1] = {40}, dst[1] = {99};
    EXPECT_EQ(planeGain(src, 1, 16, dst, 1, 16, 1, 1, 256), ENGINE_OK);
    EXPECT_EQ(dst[0], 99) << "gain 256 leaves the destination untouched";
    // At 300 / 256 = 1.17 the signed samples clamp at both ends: -128 and 127 stay put, -1.17
    // rounds to -1 and 11.7 rounds to 12.
    uint8_t s[4] = {uint8_t(-128), 127, uint8_t(-1), 10};
    EXPECT_EQ(planeGain(s, 4, 272, s, 4, 272, 4, 1, 300), ENGINE_OK);
    EXPECT_EQ(int8_t(s[0]), -128);
    EXPECT_EQ(int8_t(s[1]), 127);
    EXPECT_EQ(int8_t(s[2]), -1);
    EXPECT_EQ(int8_t(s[3]), 12);
    EXPECT_EQ(planeGain(s, 4, 16, s, 4, 272, 4, 1, 300), ENGINE_ERR_DEPTH);
    EXPECT_EQ(planeGain(s, 4, 32, s, 4, 32, 4, 1, 300), ENGINE_ERR_DEPTH);
    EXPECT_EQ(planeGain(s, 4, 32, s, 4, 32, 4, 1, 256), ENGINE_OK) << "unity gain is checked before the code";

    uint8_t g[2] = {3, 255};
    // The offset comes before the gain in the argument list. This function truncates where
    // planeGain rounds: 3 at half gain gives 1 here and 2 there.
    EXPECT_EQ(planeGainOffset(g, 2, 16, g, 2, 16, 2, 1, 0, 128), ENGINE_OK);
    EXPECT_EQ(g[0], 1);
    EXPECT_EQ(g[1], 127);
    uint8_t o[3] = {5, 20, 255};
    EXPECT_EQ(planeGainOffset(o, 3, 16, o, 3, 16, 3, 1, -10, 256), ENGINE_OK);
    EXPECT_EQ(o[0], 0);
    EXPECT_EQ(o[1], 10);
    EXPECT_EQ(o[2], 245);
    uint8_t m[2] = {5, 6}, md[2] = {1, 1};
    // Differing sample codes return ENGINE_OK and leave the destination alone, whereas planeGain
    // answers a mismatch with ENGINE_ERR_DEPTH.
    EXPECT_EQ(planeGainOffset(m, 2, 16, md, 2, 272, 2, 1, 3, 100), ENGINE_OK);
    EXPECT_EQ(md[0], 1);
    EXPECT_EQ(planeGainOffset(m, 2, 16, md, 2, 16, 2, 1, 0, 256), ENGINE_OK);
    EXPECT_EQ(md[1], 6) << "offset 0 and gain 256 copy";
}

TEST(SignedBands, DiffAndAdd)
{
    const uint8_t a[3] = {250, 0, 5}, b[3] = {10, 200, 10};
    uint8_t d[3];
    // Differences saturate to the signed byte range: 250 - 10 = 240 becomes 127 and 0 - 200
    // becomes -128. In both accepted calls the destination code is the source code plus 256.
    ASSERT_EQ(planeDiffSigned(a, 3, 16, b, 3, 16, d, 3, 272, 3, 1), ENGINE_OK);
    EXPECT_EQ(int8_t(d[0]), 127);
    EXPECT_EQ(int8_t(d[1]), -128);
    EXPECT_EQ(int8_t(d[2]), -5);
    ASSERT_EQ(planeDiffSigned(a, 3, 17, b, 3, 17, d, 3, 0x111, 3, 1), ENGINE_OK);
    EXPECT_EQ(planeDiffSigned(a, 3, 16, b, 3, 272, d, 3, 272, 3, 1), ENGINE_ERR_DEPTH);

    uint8_t x[3] = {250, 5, 128};
    const uint8_t dd[3] = {10, uint8_t(-10), uint8_t(-1)};
    // The sum clamps to 0..255: 260 gives 255 and 5 - 10 gives 0. It runs in place, and the
    // difference plane must carry the signed code.
    ASSERT_EQ(planeAddSigned(x, 3, 16, dd, 3, 272, x, 3, 16, 3, 1), ENGINE_OK);
    EXPECT_EQ(x[0], 255);
    EXPECT_EQ(x[1], 0);
    EXPECT_EQ(x[2], 127);
    EXPECT_EQ(planeAddSigned(x, 3, 16, dd, 3, 16, x, 3, 16, 3, 1), ENGINE_ERR_DEPTH);
    EXPECT_EQ(planeAddSigned(x, 2, 16, dd, 3, 272, x, 3, 16, 3, 2), ENGINE_ERR_SIZE);
}

TEST(PlaneThreshold, Modes)
{
    const uint8_t in[6] = {0, 50, 64, 65, 200, 255};
    struct Case {
        int mode;
        uint8_t want[6];
    };
    // The comparison is strict, so with threshold 64 the sample 64 falls on the low side and 65 on
    // the high side. Mode 9 gives the same result as mode 0.
    const Case cases[] = {
        {0, {0, 0, 0, 255, 255, 255}},     {1, {255, 255, 255, 0, 0, 0}},   {2, {0, 0, 0, 65, 200, 255}},
        {3, {0, 50, 64, 0, 0, 0}},         {4, {0, 50, 64, 255, 255, 255}}, {5, {255, 255, 255, 65, 200, 255}},
        {9, {0, 0, 0, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        uint8_t out[6];
        ASSERT_EQ(planeThreshold(in, 6, out, 6, 6, 1, 64, c.mode), ENGINE_OK);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(out[i], c.want[i]) << "mode " << c.mode << " i " << i;
    }
    uint8_t out[6];
    // With threshold -1 even sample 0 lies above it, and with 255 no byte can.
    EXPECT_EQ(planeThreshold(in, 6, out, 6, 6, 1, -1, 0), ENGINE_OK);
    for (uint8_t v : out)
        EXPECT_EQ(v, 255);
    EXPECT_EQ(planeThreshold(in, 6, out, 6, 6, 1, 255, 0), ENGINE_OK);
    for (uint8_t v : out)
        EXPECT_EQ(v, 0);
}

TEST(PlaneResize, WorkedValues)
{
    const uint8_t two[2] = {10, 20};
    uint8_t four[4];
    // Doubling takes columns 0, 1, 1, 1 and not an even 0, 0, 1, 1. Halving four columns takes 0
    // and 2.
    planeResize(two, 2, 2, 1, four, 4, 4, 1, 0);
    EXPECT_EQ(four[0], 10);
    EXPECT_EQ(four[1], 20);
    EXPECT_EQ(four[2], 20);
    EXPECT_EQ(four[3], 20);
    const uint8_t src4[4] = {1, 2, 3, 4};
    uint8_t half[2];
    planeResize(src4, 4, 4, 1, half, 2, 2, 1, 0);
    EXPECT_EQ(half[0], 1);
    EXPECT_EQ(half[1], 3);

    const uint8_t sq[4] = {0, 255, 0, 255};
    uint8_t big[16];
    planeResize(sq, 2, 2, 2, big, 4, 4, 4, 1);
    // Mode 1 blends, and halfway between 0 and 255 is cut to 127. The lower two output rows hold
    // plain source pixels without a blended column.
    const uint8_t want[16] = {0, 127, 255, 255, 0, 127, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(big[i], want[i]) << i;
    const uint8_t mix[4] = {0, 100, 200, 255};
    planeResize(mix, 2, 2, 2, big, 4, 4, 4, 1);
    // Halfway in both directions the four pixels weigh the same: 555 / 4 = 138.75, cut to 138.
    EXPECT_EQ(big[1 * 4 + 1], 138);

    const uint8_t wide[8] = {0, 100, 200, 250, 10, 110, 210, 240};
    uint8_t red[6];
    planeResize(wide, 4, 4, 2, red, 3, 3, 2, 1);
    // The step is 4 / 3, so column 1 sits at 1.33 and gives 100 + 33 = 133. The last value would
    // be 230 in exact arithmetic; the expected 229 pins the precision of the fraction.
    const uint8_t wantRed[6] = {0, 133, 233, 10, 143, 229};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(red[i], wantRed[i]) << i;

    uint8_t m[16] = {};
    m[0] = 200;
    // The 9s show that the expected zeros were really written.
    uint8_t m2[4] = {9, 9, 9, 9};
    planeResize(m, 4, 4, 4, m2, 2, 2, 2, 2);
    EXPECT_EQ(m2[0], 100);
    EXPECT_EQ(m2[1], 0);
    EXPECT_EQ(m2[3], 0);
    uint8_t up[64];
    std::memset(up, 7, sizeof up);
    planeResize(m, 4, 4, 4, up, 8, 8, 8, 2);
    planeResize(m, 4, 4, 4, up, 8, 8, 8, 3);
    for (uint8_t v : up)
        EXPECT_EQ(v, 7);
}

// The raw-buffer nearest resize rounds its steps and clamps its positions,
// unlike the mask-plane form (2 -> 5 columns: 0, 0, 1, 1, 1 here against
// 0, 0, 0, 1, 1 there).
TEST(PlaneResizeNearestRaw, RoundedStepsClampedPositionsAndCopies)
{
    struct Case {
        int sw, sh, dw, dh;
        std::vector<int> cols, rows; // source column of each destination column, source row of each row
    };
    const Case cases[] = {
        {2, 1, 5, 1, {0, 0, 1, 1, 1}, {0}},
        {7, 2, 4, 1, {0, 1, 3, 5}, {0}},
        {1, 3, 1, 7, {0}, {0, 0, 1, 1, 2, 2, 2}},
        {3, 3, 1, 2, {0}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        // Strides are wider than the rows and differ from each other, so mixing them up or writing
        // into the padding shows.
        const int ss = c.sw + 3, ds = c.dw + 2;
        std::vector<uint8_t> src(size_t(ss) * c.sh), dst(size_t(ds) * c.dh, 0xEE);
        // A source byte is 16 * row + column, so one output byte tells which pixel was taken. This
        // holds while sources are at most 16 columns wide.
        for (int y = 0; y < c.sh; ++y)
            for (int x = 0; x < c.sw; ++x)
                src[size_t(y) * ss + x] = uint8_t(16 * y + x);
        planeResizeNearestRaw(src.data(), ss, c.sw, c.sh, dst.data(), ds, c.dw, c.dh, 0);
        for (int y = 0; y < c.dh; ++y) {
            for (int x = 0; x < c.dw; ++x)
                EXPECT_EQ(dst[size_t(y) * ds + x], 16 * c.rows[size_t(y)] + c.cols[size_t(x)]) << x << "," << y;
            for (int x = c.dw; x < ds; ++x)
                EXPECT_EQ(dst[size_t(y) * ds + x], 0xEE) << "stride padding";
        }
    }

    // Equal sizes copy in any mode; other modes and empty destinations write nothing.
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    uint8_t dst[8];
    std::memset(dst, 0xEE, sizeof dst);
    // Only the first two columns of the three-byte source rows are copied, so 3 and 6 must not
    // appear.
    planeResizeNearestRaw(src, 3, 2, 2, dst, 4, 2, 2, 5);
    const uint8_t copied[8] = {1, 2, 0xEE, 0xEE, 4, 5, 0xEE, 0xEE};
    EXPECT_EQ(0, std::memcmp(dst, copied, sizeof dst));
    std::memset(dst, 0xEE, sizeof dst);
    planeResizeNearestRaw(src, 3, 3, 2, dst, 4, 4, 2, 1);
    planeResizeNearestRaw(src, 3, 3, 2, dst, 4, 0, 2, 0);
    planeResizeNearestRaw(src, 3, 3, 2, dst, 4, 4, 0, 0);
    for (uint8_t v : dst)
        EXPECT_EQ(v, 0xEE);
}
