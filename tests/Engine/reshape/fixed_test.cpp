// Fixed-point maths, weight tables, polygon fill, contrast table and box blur.
#include <gtest/gtest.h>

#include <vector>

#include "engine_testing.h"
#include "reshape_private.h"

// Pins the exact integer results of the fixed-point helpers, weight tables, contrast table,
// polygon fill and box filters, so a change in rounding or clamping shows up as a failed number.
// Fixed-point values carry 15 fraction bits, so 32768 stands for 1.0. The tests are independent
// and build their own buffers. Two calls depend on order: polygonBounds fills the bounds that
// polygonFill reads, and a forced allocation failure must be switched off again.
TEST(FixedPoint, ReciprocalAndDivision)
{
    struct {
        int32_t x, expect;
    } recip[] = {{32768, 32768}, {-32768, -32768}, {65536, 16384}, {1, 1 << 30}, {3276800, 327}};
    for (auto& c : recip)
        EXPECT_EQ(fxReciprocal(c.x), c.expect) << c.x;
    // Zero has no reciprocal, so the safe variant answers with the largest int32_t.
    EXPECT_EQ(fxReciprocalSafe(0), 0x7fffffff);
    EXPECT_EQ(fxReciprocalSafe(32768), 32768);

    // The quotients match a multiplication by the truncated reciprocal, not an exact division:
    // 1/100 becomes 327 (from 327.68), and 200 * 327 gives 65400 where exact 2.0 would be 65536.
    struct {
        int32_t a, b, expect;
    } div[] = {{65536, 32768, 65536}, {3 << 15, 5 << 15, 19659}, {200 << 15, 100 << 15, 65400}};
    for (auto& c : div)
        EXPECT_EQ(fxDiv(c.a, c.b), c.expect) << c.a << " / " << c.b;
    // Every reciprocal lies within 0.1% of the exact quotient over the range the warps use.
    for (int32_t x = 3; x < (1 << 24); x = x * 3 + 1) {
        const double exact = 1073741824.0 / x;
        // The extra 1.0 covers truncation at large x, where the quotient is under a hundred and
        // 0.1% of it is less than one step.
        EXPECT_NEAR(fxReciprocal(x), exact, exact * 1e-3 + 1.0) << x;
    }
}

TEST(FixedPoint, SquareRootAndHypot)
{
    // Below 2^62 the expected value is half the integer root: 16 to 19 all have root 4 and give 2.
    // At 2^62 the result is 0x7fffffff.
    struct {
        uint32_t hi, lo, expect;
    } roots[] = {{0, 16, 2}, {0, 17, 2}, {0, 18, 2}, {0, 19, 2}, {0, 0, 0}, {0x40000000u, 0, 0x7fffffffu},
                 {0x3fffffffu, 0xffffffffu, 0x3fffffffu}};
    for (auto& c : roots)
        EXPECT_EQ(fxIsqrt64(c.hi, c.lo), c.expect) << c.hi << ":" << c.lo;
    EXPECT_EQ(fxHypot(3 << 15, 4 << 15), 5u << 15);
    EXPECT_EQ(fxHypot(-(3 << 15), 4 << 15), 5u << 15);
    EXPECT_EQ(fxHypot(0, 0), 0u);
}

TEST(FixedPoint, WeightTables)
{
    const uint32_t* r = fxReciprocalTable();
    // Entry n holds 2^18 / n as an integer, for example 262144 / 3 = 87381; entry 0 has no
    // quotient and holds 0.
    EXPECT_EQ(r[0], 0u);
    EXPECT_EQ(r[1], 262144u);
    EXPECT_EQ(r[3], 87381u);
    // The nearest integers would be 307 for 853 and 277 for 948, so regenerating the table by
    // plain rounding would change both entries.
    EXPECT_EQ(r[853], 308u); // the two entries kept as the warp has always used them
    EXPECT_EQ(r[948], 276u);
    EXPECT_EQ(r[1023], 256u);
    const uint32_t* b = fxBorderWeightTable();
    const uint32_t head[4] = {7894647, 5368196, 3273090, 2064375};
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(b[d], head[d]);
    EXPECT_EQ(b[253], 9u);
    EXPECT_EQ(b[254], 5u);
    EXPECT_EQ(b[255], 0u);
}

TEST(ContrastTable, BrightnessOnly)
{
    uint8_t t[256];
    contrastLut(20, 0, t);
    EXPECT_EQ(t[0], 20);
    EXPECT_EQ(t[100], 120);
    // 240 + 20 passes 255 and is clamped instead of wrapping round.
    EXPECT_EQ(t[240], 255);
    EXPECT_EQ(t[250], 255);
    contrastLut(-30, 0, t);
    EXPECT_EQ(t[10], 0);
    EXPECT_EQ(t[130], 100);
    contrastLut(0, 100, t); // doubled contrast about 128
    EXPECT_EQ(t[128], 128);
    // 128 + 2 * (138 - 128) = 148.
    EXPECT_EQ(t[138], 148);
    EXPECT_EQ(t[0], 0);
}

TEST(PolygonFill, RowsAndSpans)
{
    std::vector<uint8_t> mask(8 * 6, 0);
    int32_t scratch[8];
    const LandmarkPoint rect[4] = {{0, 0}, {4, 0}, {4, 3}, {0, 3}};
    int32_t bounds[4];
    polygonBounds(rect, 4, bounds);
    EXPECT_EQ(bounds[0], 0);
    EXPECT_EQ(bounds[3], 3);
    // A threshold of -1 lets every mask value be overwritten. The outline's first and last rows (0
    // and 3) and its right column 4 stay unfilled.
    polygonFill(mask.data(), 8, bounds, rect, 4, scratch, -1, 255);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(mask[y * 8 + x], (y == 1 || y == 2) && x < 4 ? 255 : 0) << x << "," << y;

    std::fill(mask.begin(), mask.end(), 0);
    const LandmarkPoint flat[3] = {{0, 2}, {5, 2}, {7, 2}};
    polygonBounds(flat, 3, bounds);
    // Widens the row range beyond the outline, so rows without any edge crossing are visited too
    // and must stay empty.
    bounds[3] = 6;
    polygonFill(mask.data(), 8, bounds, flat, 3, scratch, -1, 255);
    for (uint8_t m : mask)
        EXPECT_EQ(m, 0);

    // The threshold keeps values at or above it.
    std::fill(mask.begin(), mask.end(), 200);
    polygonBounds(rect, 4, bounds);
    polygonFill(mask.data(), 8, bounds, rect, 4, scratch, 100, 150);
    EXPECT_EQ(mask[8 + 1], 200);
}

TEST(BoxFilter, SinglePixelMeans)
{
    std::vector<uint8_t> img(3 * 4, 0);
    img[1 * 4 + 1] = 255;
    std::vector<uint8_t> out(img.size(), 7);
    // The window is cut off at the image edge and the sum divided by the pixels left in it,
    // truncated: 255 / 9 = 28, 255 / 6 = 42, 255 / 4 = 63.
    ASSERT_EQ(boxFilter(img.data(), 3, 3, 4, 0, out.data(), 1, 1, 1, 1), 1);
    EXPECT_EQ(out[1 * 4 + 1], 28); // 9 pixels in the window
    EXPECT_EQ(out[0 * 4 + 1], 42); // edge centres: 6 pixels
    EXPECT_EQ(out[1 * 4 + 0], 42);
    EXPECT_EQ(out[0], 63);         // corners: 4 pixels
    EXPECT_EQ(out[2 * 4 + 2], 63);
    // In place gives the same.
    ASSERT_EQ(boxFilter(img.data(), 3, 3, 4, 0, img.data(), 1, 1, 1, 1), 1);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(img[i * 4 + j], out[i * 4 + j]);
    // Refusals.
    EXPECT_EQ(boxFilter(img.data(), 3, 3, 4, 0, out.data(), 0, 1, 0, 1), 0);
    EXPECT_EQ(boxFilter(img.data(), 3, 3, 4, 0, out.data(), 1, 0, 1, 0), 0);
    EXPECT_EQ(boxFilter(img.data(), 3, 3, 4, 0, out.data(), -1, 1, 1, 1), 0);
    EXPECT_EQ(boxFilter(nullptr, 3, 3, 4, 0, out.data(), 1, 1, 1, 1), 0);
    // Makes the next allocation fail; the filter reports that as 0, like a refused argument.
    memTestFailAfter(0);
    EXPECT_EQ(boxFilter(img.data(), 3, 3, 4, 0, out.data(), 1, 1, 1, 1), 0);
    memTestFailAfter(-1);
}

TEST(BoxFilter, ThreeChannelsMatchPlanes)
{
    // Packed 3-byte pixels filter each byte channel like a plane of its own.
    const int w = 9, h = 7;
    std::vector<uint8_t> rgb(w * 3 * h), plane(w * h), out(rgb.size()), pout(plane.size());
    uint32_t seed = 7;
    for (auto& b : rgb) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 23);
    }
    // Width counts pixels while the pitch counts bytes, hence w * 3.
    ASSERT_EQ(boxFilter(rgb.data(), w, h, w * 3, 0x201, out.data(), 2, 1, 1, 2), 1);
    for (int ch = 0; ch < 3; ++ch) {
        for (int i = 0; i < w * h; ++i)
            plane[i] = rgb[i * 3 + ch];
        ASSERT_EQ(boxFilter(plane.data(), w, h, w, 0, pout.data(), 2, 1, 1, 2), 1);
        for (int i = 0; i < w * h; ++i)
            ASSERT_EQ(out[i * 3 + ch], pout[i]) << ch << " " << i;
    }
}

TEST(BoxBlur, CopyRefuseAndSmooth)
{
    std::vector<uint8_t> src(8 * 6), dst(8 * 6, 1);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = static_cast<uint8_t>(i * 5);
    EXPECT_EQ(boxBlur3(src.data(), 8, 6, 8, 0, dst.data(), 1), 1);
    EXPECT_EQ(dst, src);
    std::vector<uint8_t> before = dst;
    // The refusal must come before any write, as dst is compared with its earlier content.
    EXPECT_EQ(boxBlur3(src.data(), 6, 6, 8, 0, dst.data(), 8), 0); // window as wide as the mask
    EXPECT_EQ(dst, before);
    EXPECT_EQ(boxBlur3(nullptr, 6, 6, 8, 0, dst.data(), 3), 0);
    // A flat mask stays flat (the mean may drop by at most one per pass).
    std::vector<uint8_t> flat(16 * 16, 200), out(16 * 16);
    EXPECT_EQ(boxBlur3(flat.data(), 16, 16, 16, 0, out.data(), 5), 1);
    for (uint8_t v : out) {
        EXPECT_LE(v, 200);
        // 197 is 200 less three drops of one.
        EXPECT_GE(v, 197);
    }
}
