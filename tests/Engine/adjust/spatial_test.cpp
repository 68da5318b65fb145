/*
 * Checks the effects that depend on a pixel's place or neighbours, such as warps, vignette, blurs
 * and sharpening, and the plane helpers. Warps and radial weights start from a coarse grid of
 * nodes: a build function fills it, and values for the pixels between nodes are interpolated. Some
 * tests pin nodes and tables to worked numbers, others check finished pixels. The fast row loops
 * of warp and vignette are compared with plain reference loops on each kernel path, both reading
 * the same grid or table. The image centre of an odd size is rounded up, so 33 x 21 has it at (17,
 * 11).
 */
#include "adjust.h"
#include "adjust_common.h"
#include "adjust_test_util.h"
#include "spatial_internal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using adjtest::Bgr;
using namespace adjust;

namespace {

bool isBlack(const uint8_t* p)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

} // namespace

TEST(FishEye, AmountZeroCopiesEveryByte)
{
    Bgr src(13, 6, 13 * 3 + 5), dst(13, 6, 13 * 3 + 5, 3);
    src.fillRandom(1);
    // Random contents make any byte the copy fails to write show up in the compare.
    dst.fillRandom(2);
    EXPECT_EQ(fishEyeApply(src.data(), 13, 6, src.stride, dst.data(), 0), 1);
    EXPECT_EQ(dst.bytes(), src.bytes()); // the row padding too
}

TEST(FishEye, FullAmountCircleOnAWideImage)
{
    Bgr src(200, 100), dst(200, 100);
    src.fillSolid(255, 255, 255);
    dst.fillRandom(3);
    const std::vector<uint8_t> before = dst.bytes();
    ASSERT_EQ(fishEyeApply(src.data(), 200, 100, src.stride, dst.data(), 100), 1);
    EXPECT_TRUE(dst.outsideRowsUnchanged(before));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            // The circle has radius 50 around (100, 50), so 2500 is its rim. Pixels from 47 to 50
            // out are left unchecked.
            const int d2 = (x - 100) * (x - 100) + (y - 50) * (y - 50);
            const uint8_t* p = dst.px(x, y);
            // At the rim the interpolated source can step just outside the image.
            if (d2 > 2500) {
                ASSERT_TRUE(isBlack(p)) << x << "," << y;
            } else if (d2 < 47 * 47) {
                ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255) << x << "," << y;
            }
        }
}

TEST(FishEye, GridNodesOfFullAmount)
{
    // 200 x 100 at amount 100: a = 0.5, radius 50, the centre magnified twice.
    NodeGrid grid;
    ASSERT_TRUE(nodeGridAlloc(&grid, 200, 100, 2));
    // Nodes sit 16 pixels apart. The last ones, at 208 and 112, lie past the edge, so every pixel
    // has a node on either side to interpolate between.
    EXPECT_EQ(grid.cols, 14);
    EXPECT_EQ(grid.rows, 8);
    // 2500 is the squared radius, and the two values of 0.5 are the linear factor and the constant
    // in s. The scale s multiplies the offset from the centre (100, 50).
    buildRadialWarp(&grid, 200, 100, 2500.0f, 0.0f, 0.5f, 0.5f);
    // Nodes are stored row by row, two values each: source x, then source y.
    auto node = [&](int i, int j) { return grid.values + (j * grid.cols + i) * 2; };
    // Node (7, 3) is (12, -2) from the centre: s = 0.5 sqrt(148 / 2500) + 0.5.
    EXPECT_EQ(node(7, 3)[0], 27510); // 107.46 in 24.8
    // The offset -2 shrinks to -1.243, so y is 48.757, and times 256 that rounds to 12482.
    EXPECT_EQ(node(7, 3)[1], 12482); // 48.76
    EXPECT_EQ(node(6, 3)[0], 25042);
    EXPECT_EQ(node(6, 3)[1], 12521);
    // Here s = 0.5 sqrt(12500 / 2500) + 0.5 = 1.618, so x is 100 - 161.8 = -61.8, or -15821.7 in
    // 24.8. The expected value is what adding half and cutting toward zero gives.
    EXPECT_EQ(node(0, 0)[0], -15821); // beyond the circle: pulled from outside the image
    EXPECT_EQ(node(0, 0)[1], -7910);
    // A pixel on a node takes the node's position (24.8 widened to 16.16).
    int64_t sx, sy;
    interpolateWarp(grid, 96, 48, &sx, &sy);
    EXPECT_EQ(sx, 25042 * 256);
    EXPECT_EQ(sy, 12521 * 256);
    nodeGridFree(&grid);
}

TEST(Warp, FastRowsMatchReferenceExactly)
{
    adjtest::withEachKernelPath([&] {
        uint32_t seed = 40;
        for (const auto& shape : adjtest::kernelShapes()) {
            const int w = shape.width, h = shape.height, stride = w * 3 + shape.extraStride;
            NodeGrid grid;
            ASSERT_TRUE(nodeGridAlloc(&grid, w, h, 2));
            // Fish-eye, barrel and pincushion coefficients, with and without a
            // circle, black or untouched outside the source.
            struct Variant {
                float c2, c1;
                bool smallRadius;
                // A value of -1 means no circle.
                int64_t radius2;
                Outside outside;
            };
            const Variant variants[] = {{0.0f, 0.35f, false, 30, Outside::Black},
                                        {0.0f, 0.5f, false, -1, Outside::Black},
                                        {0.0f, 0.2f, false, 900, Outside::Black},
                                        {0.2f, 0.1f, false, -1, Outside::Black},
                                        {-0.1f, 0.1f, true, -1, Outside::Keep},
                                        {0.3f, -0.6f, true, -1, Outside::Black}};
            for (const Variant& v : variants) {
                const int variant = static_cast<int>(&v - variants);
                const float rr = v.smallRadius ? static_cast<float>(std::min(centreOf(w), centreOf(h)) * 3) : 40.0f;
                // The three factors sum to 1, so a point whose squared distance from the centre
                // equals rr keeps its place.
                buildRadialWarp(&grid, w, h, rr, v.c2, v.c1, 1.0f - v.c2 - v.c1);
                const int64_t radius2 = v.radius2;
                const Outside outside = v.outside;
                Bgr src(w, h, stride, shape.misalign);
                Bgr fast(w, h, stride, shape.misalign + 1), ref(w, h, stride, 0);
                src.fillRandom(++seed);
                fast.fillRandom(++seed);
                // The reference must start from the same random bytes, since pixels left unwritten
                // keep them and would otherwise differ.
                ref.copyFrom(fast);
                const std::vector<uint8_t> before = fast.bytes();
                warpRows(src.data(), w, h, stride, fast.data(), grid, radius2, outside);
                warpRowsRef(src.data(), w, h, stride, ref.data(), grid, radius2, outside);
                EXPECT_TRUE(fast.samePixels(ref)) << w << "x" << h << " variant " << variant;
                EXPECT_TRUE(fast.outsideRowsUnchanged(before));
            }
            nodeGridFree(&grid);
        }
    });
}

TEST(LensDistortion, ZeroCopiesAndCentreStays)
{
    // 64 x 64: the centre (32, 32) is a grid node and maps onto itself.
    Bgr src(64, 64), dst(64, 64);
    src.fillRandom(8);
    // A first amount of 0 is enough for a plain copy, even with the second at 50.
    EXPECT_EQ(lensDistortionApply(src.data(), 64, 64, src.stride, dst.data(), 0, 50), 1);
    EXPECT_EQ(dst.bytes(), src.bytes());
    for (int k1 : {-100, 60}) {
        // Overwrites the earlier copy, so a matching centre has to come from this call.
        dst.fillSolid(1, 2, 3);
        ASSERT_EQ(lensDistortionApply(src.data(), 64, 64, src.stride, dst.data(), k1, 30), 1);
        EXPECT_EQ(std::memcmp(dst.px(32, 32), src.px(32, 32), 3), 0) << k1;
    }
    // A strong second term pulls the corners from outside the image: those
    // pixels stay unwritten.
    dst.fillSolid(1, 2, 3);
    ASSERT_EQ(lensDistortionApply(src.data(), 64, 64, src.stride, dst.data(), -100, -1000), 1);
    EXPECT_TRUE(dst.px(0, 0)[0] == 1 && dst.px(0, 0)[1] == 2 && dst.px(0, 0)[2] == 3);
}

TEST(AxisDistortion, ZeroIsACopy)
{
    Bgr src(21, 14), dst(21, 14);
    src.fillRandom(9);
    ASSERT_EQ(axisDistortionApply(src.data(), 21, 14, src.stride, dst.data(), 0, 0), 1);
    EXPECT_TRUE(dst.samePixels(src));
    ASSERT_EQ(axisDistortionApply(src.data(), 21, 14, src.stride, dst.data(), 150, 80), 1);
    // The centre of 21 x 14 is (11, 7), and a distortion about it must leave that pixel in place.
    EXPECT_EQ(std::memcmp(dst.px(11, 7), src.px(11, 7), 3), 0);
}

TEST(Vignette, FullAmountOnFourByFourScalesTheCornerBy1Over16)
{
    // 4 x 4, amount 100: D = 8; the corner pixel (0, 0) is scaled by 1/16.
    uint16_t table[4096];
    int shift = -1;
    // D is 2 x 2 + 2 x 2 = 8, and one entry for each squared distance from 0 to 8 makes 9.
    EXPECT_EQ(buildVignetteTable(table, &shift, 4, 4, 100), 9);
    EXPECT_EQ(shift, 0);
    // Gains are in 1/1024: 1024 leaves a pixel alone and 64 is 1/16.
    EXPECT_EQ(table[0], 1024);
    EXPECT_EQ(table[8], 64);

    Bgr img(4, 4);
    img.fillSolid(255, 128, 16);
    ASSERT_EQ(vignetteApply(img.data(), 4, 4, img.stride, 100), 1);
    // Scaling truncates: 255 / 16 is 15.9 and gives 15.
    EXPECT_EQ(img.px(0, 0)[0], 15);
    EXPECT_EQ(img.px(0, 0)[1], 8);
    EXPECT_EQ(img.px(0, 0)[2], 1);
    EXPECT_EQ(img.px(2, 2)[0], 255);
    EXPECT_EQ(img.px(2, 2)[1], 128);

    // Large images use a coarser table that stays below 4096 entries.
    EXPECT_LE(buildVignetteTable(table, &shift, 4000, 3000, 50), 4096);
    // 6.25e6 >> 11 is 3051, which fits the table; a shift of 10 would give 6103 and run past it.
    EXPECT_EQ(shift, 11); // D = 2000^2 + 1500^2 = 6.25e6, 2^22 <= D < 2^23
}

TEST(Vignette, DarkensOutwardAndNegativeLightens)
{
    Bgr img(33, 21);
    img.fillSolid(200, 200, 200);
    const std::vector<uint8_t> before = img.bytes();
    EXPECT_EQ(vignetteApply(img.data(), 33, 21, img.stride, 0), 1);
    EXPECT_EQ(img.bytes(), before);
    ASSERT_EQ(vignetteApply(img.data(), 33, 21, img.stride, 70), 1);
    for (int x = 18; x < 33; ++x)
        EXPECT_LE(img.px(x, 11)[0], img.px(x - 1, 11)[0]) << x; // centre is (17, 11)
    EXPECT_EQ(img.px(17, 11)[0], 200);
    EXPECT_TRUE(img.outsideRowsUnchanged(before));

    img.fillSolid(200, 200, 200);
    ASSERT_EQ(vignetteApply(img.data(), 33, 21, img.stride, -30), 1);
    EXPECT_GT(img.px(0, 0)[0], 200);
    ASSERT_EQ(vignetteApply(img.data(), 33, 21, img.stride, -100000), 1);
    EXPECT_EQ(img.px(0, 0)[0], 255); // clipped, not wrapped
}

TEST(Vignette, FastRowsMatchReferenceExactly)
{
    adjtest::withEachKernelPath([&] {
        uint32_t seed = 70;
        for (const auto& shape : adjtest::kernelShapes())
            for (int amount : {100, 37, -45}) {
                const int w = shape.width, h = shape.height, stride = w * 3 + shape.extraStride;
                Bgr fast(w, h, stride, shape.misalign), ref(w, h, stride, shape.misalign + 1);
                fast.fillRandom(++seed);
                ref.copyFrom(fast);
                const std::vector<uint8_t> before = fast.bytes();
                uint16_t table[4096];
                int shift = 0;
                // One table serves both loops, so a difference can only come from the row code.
                buildVignetteTable(table, &shift, w, h, amount);
                vignetteRows(fast.data(), w, h, stride, table, shift);
                vignetteRowsRef(ref.data(), w, h, stride, table, shift);
                EXPECT_TRUE(fast.samePixels(ref)) << w << "x" << h << " amount " << amount;
                EXPECT_TRUE(fast.outsideRowsUnchanged(before));
            }
    });
}

TEST(RadialBlur, WeightsAtCentreAndCorner)
{
    NodeGrid grid;
    ASSERT_TRUE(nodeGridAlloc(&grid, 64, 64, 1));
    for (int strength : {0, 50, 100}) {
        buildRadialWeights(&grid, 64, 64, strength, 0.8);
        // The corner node keeps 0.8 x 256, rounded to 205, at each strength. The centre node (2,
        // 2) falls through 0.8, 0.5 and 0.2 of 256 as the strength goes up.
        EXPECT_EQ(grid.values[0], 205) << strength;                                  // rn = 1
        EXPECT_EQ(grid.values[2 * grid.cols + 2], strength == 100 ? 51 : (strength == 50 ? 128 : 205));
    }
    nodeGridFree(&grid);
}

TEST(RadialBlur, RadiusFollowsSigmaAndZeroLeavesDestination)
{
    // One bright pixel: sigma 1 (radius 2) spreads it two pixels and no further.
    Bgr src(9, 9), dst(9, 9);
    src.fillSolid(0, 0, 0);
    src.px(4, 4)[0] = src.px(4, 4)[1] = src.px(4, 4)[2] = 255;
    ASSERT_EQ(radialBlurApply(src.data(), 9, 9, src.stride, dst.data(), 1.0, 100), 1);
    EXPECT_GT(dst.px(2, 4)[1], 0);
    EXPECT_GT(dst.px(4, 6)[1], 0);
    EXPECT_EQ(dst.px(1, 4)[1], 0);
    EXPECT_EQ(dst.px(4, 7)[1], 0);
    // Sigma 0.3 has radius 1 with outer taps of 1/256: the impulse only dims.
    // Its blur is ((255 * 256 * 64527) >> 24) = 251, blended with weight 205.
    ASSERT_EQ(radialBlurApply(src.data(), 9, 9, src.stride, dst.data(), 0.3, 100), 1);
    // The blend is (255 x 51 + 251 x 205) / 256 = 251.8, cut to 251.
    EXPECT_EQ(dst.px(4, 4)[1], 251);
    // An outer tap adds 255 / 256, which is below one and truncates to 0.
    EXPECT_EQ(dst.px(3, 4)[1], 0);

    dst.fillRandom(5);
    const std::vector<uint8_t> before = dst.bytes();
    // These calls report success yet write nothing, so a caller must not expect a copy of the
    // source as with the zero-amount warps.
    EXPECT_EQ(radialBlurApply(src.data(), 9, 9, src.stride, dst.data(), 0.0, 100), 1);
    EXPECT_EQ(radialBlurApply(src.data(), 9, 9, src.stride, dst.data(), -2.0, 100), 1);
    // Every ordered comparison with NaN is false, so a test for sigma <= 0 alone would let it
    // through.
    EXPECT_EQ(radialBlurApply(src.data(), 9, 9, src.stride, dst.data(), std::nan(""), 100), 1);
    EXPECT_EQ(dst.bytes(), before);
}

TEST(RadialBlur, UniformImageStaysUniformEverywhere)
{
    // Interior and border normalisation both keep a flat image flat (within
    // the truncation of the fixed point).
    for (double sigma : {0.7, 2.0, 4.5})
        for (int value : {30, 200, 255}) {
            Bgr src(37, 23), dst(37, 23);
            src.fillSolid(static_cast<uint8_t>(value), static_cast<uint8_t>(value), static_cast<uint8_t>(value));
            ASSERT_EQ(radialBlurApply(src.data(), 37, 23, src.stride, dst.data(), sigma, 80), 1);
            for (int y = 0; y < 23; ++y)
                for (int x = 0; x < 37; ++x)
                    ASSERT_NEAR(dst.px(x, y)[0], value, 1) << sigma << " at " << x << "," << y;
        }
}

TEST(Softening, FlatImagesStayFlatAndLevelsZeroCopies)
{
    Bgr src(45, 19), dst(45, 19);
    src.fillSolid(90, 140, 10);
    for (int levels : {1, 3, 8}) {
        dst.fillRandom(1);
        ASSERT_EQ(radialSoftenPyramid(src.data(), 45, 19, src.stride, dst.data(), levels, 60), 1);
        EXPECT_TRUE(dst.samePixels(src)) << levels;
    }
    ASSERT_EQ(radialSoftenApply(src.data(), 45, 19, src.stride, dst.data(), 1.0, 60), 1);
    EXPECT_TRUE(dst.samePixels(src));
    // A flat picture would hide softening, so random contents are used to check that zero levels
    // copies.
    src.fillRandom(4);
    ASSERT_EQ(radialSoftenPyramid(src.data(), 45, 19, src.stride, dst.data(), 0, 60), 1);
    EXPECT_EQ(dst.bytes(), src.bytes());
}

TEST(ZoomBlur, FlatStaysFlatAndClearDiscIsCopied)
{
    Bgr src(41, 31), dst(41, 31);
    src.fillSolid(7, 77, 177);
    ASSERT_EQ(zoomBlurApply(src.data(), 41, 31, src.stride, dst.data(), 20, 0), 1);
    EXPECT_TRUE(dst.samePixels(src));
    src.fillRandom(12);
    // The 50 keeps a disc around the centre (21, 16) clear, so that pixel is copied while the
    // corner must change.
    ASSERT_EQ(zoomBlurApply(src.data(), 41, 31, src.stride, dst.data(), 20, 50), 1);
    EXPECT_EQ(std::memcmp(dst.px(21, 16), src.px(21, 16), 3), 0);
    EXPECT_NE(std::memcmp(dst.px(0, 0), src.px(0, 0), 3), 0);

    // Past 639 pixels the blur runs on a reduced copy.
    Bgr wide(700, 3), out(700, 3);
    wide.fillSolid(50, 60, 70);
    ASSERT_EQ(zoomBlurMultiScale(wide.data(), 700, 3, wide.stride, out.data(), 30, 10), 1);
    EXPECT_TRUE(out.samePixels(wide));
}

TEST(UnsharpMask, SharpensEdgesOnly)
{
    Bgr img(12, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x) {
            const uint8_t v = x < 6 ? 60 : 180;
            img.px(x, y)[0] = img.px(x, y)[1] = img.px(x, y)[2] = v;
        }
    Bgr before(12, 9);
    before.copyFrom(img);
    // Here 0 is the success result, unlike the effects above, which return 1.
    EXPECT_EQ(unsharpMask(img.data(), 12, 9, img.stride, 0), 0);
    EXPECT_EQ(img.bytes(), before.bytes());
    AdjustImage view{12, 9, ADJUST_LAYOUT_BGR8, img.stride, img.data()};
    EXPECT_EQ(unsharpMaskImage(nullptr, 100, &view), 0);
    EXPECT_LT(img.px(5, 4)[0], 60);  // dark side of the edge darker
    EXPECT_GT(img.px(6, 4)[0], 180); // bright side brighter
    EXPECT_EQ(img.px(2, 4)[0], 60);  // flat parts untouched
    EXPECT_EQ(img.px(5, 0)[0], 60);  // borders untouched
}

TEST(Planes, HalvingCountAndHelpers)
{
    // Halving goes on while the result stays at or above the limit: 100 becomes 50, 25, 12, 6,
    // four steps, and 3 would be under 4. A limit of 0 or a negative length gives 0.
    const int cases[][3] = {{100, 4, 4}, {3, 4, 0}, {4, 4, 0}, {8, 4, 1}, {1, 0, 0}, {1024, 1, 10}, {-5, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(halvingCount(c[0], c[1]), c[2]) << c[0] << " " << c[1];

    const uint8_t a[3] = {0, 200, 255}, b[3] = {255, 100, 0};
    int16_t d[3];
    // Differences reach -255 and 255, which is why they are held in 16 bits.
    planeDifference(d, a, b, 3);
    EXPECT_EQ(d[0], -255);
    EXPECT_EQ(d[2], 255);
    uint8_t sum[3];
    planeAddClamped(sum, b, d, 3);
    EXPECT_EQ(sum[0], 0);
    EXPECT_EQ(sum[1], 200);
    EXPECT_EQ(sum[2], 255);

    // Halving then doubling a ramp gives the ramp back within a step or two.
    uint8_t ramp[8 * 4], half[4 * 2], back[8 * 4];
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            ramp[y * 8 + x] = static_cast<uint8_t>(x * 30);
    planeHalve(ramp, 8, 4, half);
    planeDouble(half, 4, 2, back, 8, 4);
    // The ramp rises by 30 a column, so the tolerance is one column's step.
    for (int i = 0; i < 32; ++i)
        EXPECT_NEAR(back[i], ramp[i], 30) << i;
}
