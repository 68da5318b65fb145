// Radial warps on single regions: eye enlargement and face narrowing kernels,
// sharpening and the eye regions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "reshape_private.h"
#include "reshape_test_util.h"

using namespace rtest;

namespace {

// Covers the three layouts that YuvImage builds: packed (0x501, 0x506), three planes (0x601,
// 0x603, 0x605) and two planes (0x801, 0x802, 0x803).
const uint32_t kFormats[] = {0x501, 0x506, 0x601, 0x603, 0x605, 0x801, 0x802, 0x803};

// The steps and half sizes stay zero here. Tests that go through radialWarpRegion leave them so,
// while those that call narrowPacked directly must fill them in first.
RadialWarpSetup setupFor(int32_t orientation)
{
    RadialWarpSetup s;
    std::memset(&s, 0, sizeof(s));
    s.grown = 1;
    s.orientation = orientation;
    return s;
}

// Luma symmetric about column w / 2: Y(x) == Y(w - x) for x = 1 .. w - 1.
YuvImage symmetricRegion(uint32_t f, int w, int h, uint32_t seed)
{
    YuvImage img(f, w, h);
    fillRandom(img, seed);
    // The left half is copied onto the right: for w = 48 column 25 takes column 23 and column 47
    // takes column 1. Column 0 has no partner and stays random.
    for (int y = 0; y < h; ++y)
        for (int x = w / 2 + 1; x < w; ++x)
            img.Y(x, y) = img.Y(w - x, y);
    return img;
}

} // namespace

TEST(RadialSetup, ProfileStrengths)
{
    // Strengths are fractions of 32768, truncated. At 50 the eye profile gives 0.3 (9830) on both
    // axes; narrowing gives 0.4 (13107) on one axis and 0.2 (6553) on the other.
    RadialWarpSetup s = setupFor(1);
    eyeWarpSetup(50, &s);
    EXPECT_EQ(s.kx, 9830);
    EXPECT_EQ(s.ky, 9830);
    narrowSetup(50, &s);
    EXPECT_EQ(s.ky, 13107);
    EXPECT_EQ(s.kx, 6553);
    // The orientation has to be set before narrowSetup runs, because it decides which axis gets
    // the larger strength.
    s.orientation = 2;
    narrowSetup(50, &s);
    EXPECT_EQ(s.kx, 13107);
    EXPECT_EQ(s.ky, 6553);
    eyeWarpSetup(0, &s);
    EXPECT_EQ(s.kx, 0);
    // The eye profile scales towards the centre: 1 - k (1 - r2).
    eyeWarpSetup(50, &s);
    // In units of 1/32768 this is the point (0.5, -0.25), with 22938, about 0.7, as r2.
    int32_t u = 16384, v = -8192;
    eyeWarpProfile(22938, &u, &v, &s);
    // Here f = 6881 + 32768 - 9830 = 29819, about 0.91. So u becomes 14909, and v becomes -7455
    // because the shift rounds a negative value down.
    const int32_t f = ((22938 * 9830) >> 15) + 32768 - 9830;
    EXPECT_EQ(u, (16384 * f) >> 15);
    EXPECT_EQ(v, (-8192 * f) >> 15);
}

TEST(RadialWarp, MirroredRegionGivesMirroredResult)
{
    for (uint32_t f : kFormats)
        for (int pass : {1, 2}) {
            const int w = 48, h = 40;
            YuvImage src = symmetricRegion(f, w, h, 11 + pass);
            YuvImage dst = src;
            RadialWarpSetup s = setupFor(1);
            if (pass == 2) {
                eyeWarpSetup(60, &s);
                s.profile = eyeWarpProfile;
            } else {
                narrowSetup(60, &s);
                s.profile = narrowProfile;
            }
            OffscreenImage sv = src.view(), dv = dst.view();
            const WarpRect r = {0, 0, w, h};
            ASSERT_EQ(radialWarpRegion(&s, &r, &sv, &dv, 1, pass, 2, 60, f), 0);
            // The source is symmetric already, so an untouched copy would pass the mirror check
            // below; this rules that out.
            EXPECT_FALSE(dst == src);
            // The mirror axis is column w / 2 = 24, which is its own partner; column 2 pairs with
            // column 46. Columns 0, 1 and 47 are left to the border test.
            for (int y = 0; y < h; ++y)
                for (int x = 2; x <= w - 2; ++x)
                    ASSERT_EQ(dst.Y(x, y), dst.Y(w - x, y)) << f << " pass " << pass << " at " << x << "," << y;
        }
}

TEST(RadialWarp, BorderColumnsAndRowsKeepTheirValues)
{
    for (uint32_t f : kFormats)
        for (int pass : {1, 2})
            for (int32_t orient = 1; orient <= 4; ++orient) {
                const int w = 40, h = 36;
                YuvImage src(f, w, h);
                fillRandom(src, 5);
                YuvImage dst(f, w, h);
                // The destination starts at 0xEE instead of as a copy of src, so that a border
                // pixel written with its source value would normally be noticed too.
                std::memset(dst.p[0].data(), 0xEE, dst.p[0].size());
                // Packed images have no chroma planes, and memset must not be given the null
                // pointer that an empty vector may return.
                for (int n = 1; n < 3; ++n)
                    if (!dst.p[n].empty())
                        std::memset(dst.p[n].data(), 0xEE, dst.p[n].size());
                RadialWarpSetup s = setupFor(orient);
                if (pass == 2)
                    eyeWarpSetup(100, &s);
                else
                    narrowSetup(100, &s);
                OffscreenImage sv = src.view(), dv = dst.view();
                const WarpRect r = {0, 0, w, h};
                ASSERT_EQ(radialWarpRegion(&s, &r, &sv, &dv, 1, pass, 2, 100, f), 0);
                for (int y = 0; y < h; ++y) {
                    // The kept columns are uneven because the axis is w / 2 = 20: column 39 is the
                    // mirror of column 1, while column 0 has no partner inside the image.
                    EXPECT_EQ(dst.Y(0, y), 0xEE);
                    EXPECT_EQ(dst.Y(1, y), 0xEE);
                    EXPECT_EQ(dst.Y(w - 1, y), 0xEE);
                }
                // The last row is checked except for the eye pass on packed formats. The top row
                // is checked for the narrowing pass alone.
                const bool rowsKept = pass == 1 || !dst.isPacked();
                for (int x = 0; x < w && rowsKept; ++x) {
                    EXPECT_EQ(dst.Y(x, h - 1), 0xEE) << f << " pass " << pass;
                    if (pass == 1) {
                        EXPECT_EQ(dst.Y(x, 0), 0xEE);
                    }
                }
            }
}

TEST(RadialWarp, StrengthZeroMovesLessThanOnePixel)
{
    // On a horizontal ramp of slope 2 the pixels change by at most the
    // truncation of a sub-pixel blend.
    for (uint32_t f : kFormats)
        for (int pass : {1, 2}) {
            const int w = 64, h = 48;
            YuvImage src(f, w, h);
            // The ramp ends at 40 + 2 * 63 = 166, so no value wraps. Moving a sample by one whole
            // pixel changes it by 2, which is the limit tested below.
            fillLuma(src, [](int x, int) { return 40 + 2 * x; });
            YuvImage dst = src;
            RadialWarpSetup s = setupFor(1);
            if (pass == 2)
                eyeWarpSetup(0, &s);
            else
                narrowSetup(0, &s);
            OffscreenImage sv = src.view(), dv = dst.view();
            const WarpRect r = {0, 0, w, h};
            ASSERT_EQ(radialWarpRegion(&s, &r, &sv, &dv, 1, pass, 2, 0, f), 0);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_LE(std::abs(dst.Y(x, y) - src.Y(x, y)), 2) << f << " pass " << pass << " " << x << "," << y;
        }
}

TEST(RadialWarp, EyePassMagnifiesTheCentre)
{
    // A bright 4-pixel dot in the centre grows.
    const int w = 64, h = 64;
    YuvImage src(0x601, w, h);
    // The condition holds for 29 .. 35 on both axes, 49 pixels in all. The threshold of 128 used
    // for counting lies about halfway between 10 and 250.
    fillLuma(src, [](int x, int y) { return (std::abs(x - 32) < 4 && std::abs(y - 32) < 4) ? 250 : 10; });
    YuvImage dst = src;
    RadialWarpSetup s = setupFor(1);
    eyeWarpSetup(100, &s);
    OffscreenImage sv = src.view(), dv = dst.view();
    const WarpRect r = {0, 0, w, h};
    ASSERT_EQ(radialWarpRegion(&s, &r, &sv, &dv, 1, 2, 2, 100, 0x601), 0);
    int before = 0, after = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            before += src.Y(x, y) > 128;
            after += dst.Y(x, y) > 128;
        }
    EXPECT_GT(after, before);
    // Missing destination for the eye pass.
    EXPECT_EQ(radialWarpRegion(&s, &r, &sv, nullptr, 1, 2, 2, 100, 0x601), WARP_ERR_ARG);
    // Unknown formats do nothing.
    YuvImage keep = dst;
    // An unknown format is reported as success, so the return value alone does not tell a caller
    // that anything was warped.
    EXPECT_EQ(radialWarpRegion(&s, &r, &sv, &dv, 1, 2, 2, 100, 0x999), 0);
    EXPECT_TRUE(dst == keep);
}

TEST(RadialWarp, NarrowingPullsTowardsTheCentreLine)
{
    // Vertical stripes: after narrowing a dark column right of the centre moves inwards.
    for (uint32_t f : {0x501u, 0x601u, 0x801u, 0x803u}) {
        const int w = 80, h = 80;
        YuvImage img(f, w, h);
        fillLuma(img, [](int x, int) { return x == 60 || x == 61 ? 0 : 200; });
        RadialWarpSetup s = setupFor(1);
        narrowSetup(100, &s);
        OffscreenImage v = img.view();
        const WarpRect r = {0, 0, w, h};
        // The null destination makes the narrowing pass work in place; the eye pass refuses the
        // same argument.
        ASSERT_EQ(radialWarpRegion(&s, &r, &v, nullptr, 1, 1, 2, 100, f), 0);
        // Starting at 256 lets the first column always be taken, and the strict comparison keeps
        // the leftmost of equally dark columns. Without any movement the result would be 60, so
        // the check below needs a real shift.
        int darkest = 0, dv = 256;
        for (int x = 40; x < w; ++x)
            if (img.Y(x, 60) < dv) {
                dv = img.Y(x, 60);
                darkest = x;
            }
        EXPECT_LT(darkest, 60) << f;
    }
}

TEST(RadialWarp, ByteOrdersAgreeOnTurnedFaces)
{
    for (int32_t orient : {2, 3}) {
        const int w = 44, h = 40;
        YuvImage a(0x501, w, h), b(0x506, w, h);
        fillRandom(a, 9);
        // The copy goes through Y because the two formats keep the same pixel at different byte
        // offsets. The chroma of b stays zero, so the comparison below is limited to luma.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b.Y(x, y) = a.Y(x, y);
        RadialWarpSetup s = setupFor(orient);
        narrowSetup(80, &s);
        OffscreenImage av = a.view(), bv = b.view();
        const WarpRect r = {0, 0, w, h};
        ASSERT_EQ(radialWarpRegion(&s, &r, &av, nullptr, 2, 1, 2, 80, 0x501), 0);
        ASSERT_EQ(radialWarpRegion(&s, &r, &bv, nullptr, 2, 1, 2, 80, 0x506), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(a.Y(x, y), b.Y(x, y)) << orient << " " << x << "," << y;
    }
    // No row pair at h = 2.
    YuvImage tiny(0x501, 8, 2), keep(0x501, 8, 2);
    fillRandom(tiny, 1);
    keep = tiny;
    RadialWarpSetup s = setupFor(1);
    narrowSetup(50, &s);
    // narrowPacked is called without radialWarpRegion here, so the steps are set by hand: 8193 for
    // the width of 8 and 32769 for the height of 2.
    s.stepX = 65536 / 8 + 1;
    s.stepY = 65536 / 2 + 1;
    s.halfWidthQ15 = fxReciprocalSafe(s.stepX);
    s.halfHeightQ15 = fxReciprocalSafe(s.stepY);
    EXPECT_EQ(narrowPacked(&s, tiny.p[0].data(), 8, 2, tiny.pitch[0], nullptr, 0, 1, 0, nullptr, nullptr, 0), 0);
    EXPECT_TRUE(tiny == keep);
}

TEST(RadialWarp, ProgressCanStopThePackedPass)
{
    const int w = 64, h = 64;
    YuvImage img(0x501, w, h);
    fillRandom(img, 4);
    RadialWarpSetup s = setupFor(1);
    narrowSetup(50, &s);
    s.stepX = 65536 / w + 1;
    s.stepY = 65536 / h + 1;
    s.halfWidthQ15 = fxReciprocalSafe(s.stepX);
    s.halfHeightQ15 = fxReciprocalSafe(s.stepY);
    int calls = 0;
    // The callback counts through the user pointer and returns non-zero from the second call on. A
    // final count of exactly 2 shows that the pass asks no more after being told to stop.
    auto stopAtSecond = [](uint32_t, int32_t, void* user) -> int32_t { return ++*static_cast<int*>(user) >= 2; };
    EXPECT_EQ(narrowPacked(&s, img.p[0].data(), w, h, img.pitch[0], nullptr, 0, 1, 0, stopAtSecond, &calls,
                           100u << 16),
              WARP_STOPPED);
    EXPECT_EQ(calls, 2);
}

TEST(RadialWarp, ThreeBytePixelsThroughTheProfile)
{
    const int w = 40, h = 32;
    // Zero marks a destination byte that was not written. That works because the source values run
    // from 30 to 149 and are never zero.
    std::vector<uint8_t> src(w * 3 * h), dst(w * 3 * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                src[(y * w + x) * 3 + c] = static_cast<uint8_t>(30 + 3 * x + c);
    OffscreenImage sv;
    std::memset(&sv, 0, sizeof(sv));
    sv.format = 0x201;
    sv.width = w;
    sv.height = h;
    sv.plane[0] = src.data();
    sv.pitch[0] = w * 3;
    // The destination view shares format, size and pitch with the source; just the plane pointer
    // is replaced.
    OffscreenImage dv = sv;
    dv.plane[0] = dst.data();
    RadialWarpSetup s = setupFor(1);
    eyeWarpSetup(0, &s);
    s.profile = eyeWarpProfile;
    const WarpRect r = {0, 0, w, h};
    EXPECT_EQ(radialWarpRegion(&s, &r, &sv, nullptr, 3, 2, 2, 0, 0x201), WARP_ERR_ARG);
    ASSERT_EQ(radialWarpRegion(&s, &r, &sv, &dv, 3, 2, 2, 0, 0x201), 0);
    int written = 0;
    for (int i = 0; i < w * h * 3; ++i)
        if (dst[i]) {
            ++written;
            // Neighbouring pixels differ by 3 in the same channel, so this limit corresponds to a
            // displacement of one pixel.
            EXPECT_LE(std::abs(dst[i] - src[i]), 3) << i;
        }
    // An ellipse inscribed in the 3840 bytes would cover about 3016 of them, so the limit of 1280
    // leaves a wide margin.
    EXPECT_GT(written, w * h); // the inscribed ellipse is covered
}

TEST(Sharpen, GateBorderAndFlatAreas)
{
    const int w = 16, h = 12;
    // On a flat area the filter sum cancels as well: 1600 - 1000 - 400 - 200 = 0.
    std::vector<uint8_t> src(w * h, 100), dst(w * h, 0);
    sharpenPlaneLuma(src.data(), w, h, w, dst.data(), w, 0.5f);
    EXPECT_EQ(dst, src);
    // |L1 - R1| = 4 and |U1 - D1| = 2 give OR 6 > 5: filtered.
    src[6 * w + 7] = 98;
    src[6 * w + 9] = 102;
    src[5 * w + 8] = 101;
    src[7 * w + 8] = 103;
    src[6 * w + 8] = 130;
    sharpenPlaneLuma(src.data(), w, h, w, dst.data(), w, 0.5f);
    // The weights add up to zero. Here t = 2080 - 1068 - 400 - 200 = 412, and (412 * 146) >> 12 =
    // 14, so the pixel rises from 130 to 144.
    const int t = 16 * 130 - 2 * (130 + 101 + 103 + 98 + 102) - (4 * 100) - (2 * 100);
    EXPECT_EQ(dst[6 * w + 8], std::min(255, 130 + ((t * 146) >> 12)));
    // |L1 - R1| = 4, |U1 - D1| = 1: OR 5, copied.
    src[7 * w + 8] = 102;
    src[5 * w + 8] = 101;
    sharpenPlaneLuma(src.data(), w, h, w, dst.data(), w, 0.5f);
    EXPECT_EQ(dst[6 * w + 8], 130);
    // The 4-pixel border is copied whatever its content.
    std::vector<uint8_t> noisy(w * h);
    for (int i = 0; i < w * h; ++i)
        noisy[i] = static_cast<uint8_t>((i * 97) & 255);
    sharpenPlaneLuma(noisy.data(), w, h, w, dst.data(), w, 0.5f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (y < 4 || y >= h - 4 || x < 4 || x >= w - 4) {
                EXPECT_EQ(dst[y * w + x], noisy[y * w + x]);
            }
    // Packed rows: only the luma bytes are written, the same values as on a plane.
    std::vector<uint8_t> packed(2 * w * h), pdst(2 * w * h, 7);
    // Luma sits in the even bytes and the odd source bytes stay zero. The 7s in pdst would be
    // overwritten if the filter touched the bytes between the luma samples.
    for (int i = 0; i < w * h; ++i)
        packed[2 * i] = noisy[i];
    sharpenPackedLuma(packed.data(), w, h, 2 * w, pdst.data(), 2 * w, 0.5f);
    for (int i = 0; i < w * h; ++i) {
        // dst still holds the result of the noisy plane, so both calls must use the same strength.
        EXPECT_EQ(pdst[2 * i], dst[i]);
        EXPECT_EQ(pdst[2 * i + 1], 7);
    }
}

TEST(EyeRegions, RectanglesFromCornersAndOverlap)
{
    const int32_t a[2] = {100, 50}, b[2] = {140, 50};
    int32_t r[4];
    eyeRectFromCorners(a, b, r);
    EXPECT_EQ(r[2] - r[0], 48); // 1.2 x 40
    EXPECT_EQ(r[3] - r[1], 31); // 0.8 x 40, truncated in Q10
    EXPECT_EQ((r[0] + r[2]) / 2, 120);
    EXPECT_EQ((r[1] + r[3]) / 2, 50);

    // Each span of 40 grows by 5 per side. The first would then end at 45 and the second begin at
    // 37, so the two rectangles overlap and must share one edge.
    int32_t p0[2] = {0, 50}, p1[2] = {40, 50}, p2[2] = {42, 50}, p3[2] = {82, 50};
    int32_t rects[8];
    growFaceSpans(p0, p1, p2, p3, 100, rects);
    EXPECT_EQ(p0[0], -5); // one eighth of the span on each side at strength 100
    EXPECT_EQ(p1[0], 45);
    EXPECT_EQ(rects[2], rects[4]);
    // growFaceSpans writes the grown coordinates back into its point arguments, so the second run
    // needs fresh points.
    int32_t q0[2] = {0, 50}, q1[2] = {40, 50}, q2[2] = {42, 50}, q3[2] = {82, 50};
    int32_t plain[8];
    growFaceSpans(q0, q1, q2, q3, 0, plain);
    const int32_t mid = (plain[2] + plain[4]) >> 1;
    EXPECT_EQ(plain[2], mid);
    EXPECT_EQ(plain[4], mid);
}
