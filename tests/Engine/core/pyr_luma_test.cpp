/*
 * Checks luma-only pyramid work on packed 4:2:2 images: halving, blending a half-size level back
 * under a mask, and the green ratio. Each test starts from a seeded image held in three byte
 * orders plus a planar copy of its luma, so results from different entry points can be compared
 * directly. Packed results are checked against each other, against the planar routines, or against
 * the weight formula written out by hand.
 */
#include "engine_core.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A 20 x 12 packed image in the three 4:2:2 orders with the same samples.
struct Packed {
    // The planar luma has no row padding, so its pitch equals the width w.
    std::vector<uint8_t> yuyv, uyvy, y1vy0u, luma;
    int w = 20, h = 12, stride = 40;
    Packed()
    {
        testimg::Rng rng(8);
        yuyv.resize(size_t(stride) * h);
        uyvy.resize(yuyv.size());
        y1vy0u.resize(yuyv.size());
        luma.resize(size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int k = 0; k < w / 2; ++k) {
                const uint8_t y0 = uint8_t(rng.next()), y1 = uint8_t(rng.next()), u = uint8_t(rng.next()),
                              v = uint8_t(rng.next());
                // Two pixels share four bytes, so pair k starts at byte 4k and the luma of pixel x
                // in yuyv lies at byte 2x. The blend test indexes it that way.
                uint8_t* a = &yuyv[size_t(y) * stride + 4 * k];
                uint8_t* b = &uyvy[size_t(y) * stride + 4 * k];
                uint8_t* c = &y1vy0u[size_t(y) * stride + 4 * k];
                a[0] = y0, a[1] = u, a[2] = y1, a[3] = v;
                b[0] = u, b[1] = y0, b[2] = v, b[3] = y1;
                c[0] = y1, c[1] = v, c[2] = y0, c[3] = u;
                luma[size_t(y) * w + 2 * k] = y0;
                luma[size_t(y) * w + 2 * k + 1] = y1;
            }
    }
};

} // namespace

TEST(PackedLuma, ReduceMatchesThePlanarReduceInsideAndReplicatesEdges)
{
    Packed p;
    std::vector<uint8_t> a(10 * 6), b(10 * 6), c(10 * 6), ref(10 * 6);
    EXPECT_EQ(pyrReduceLuma422(p.yuyv.data(), p.stride, p.w, p.h, 0, 10, 0, 6, a.data(), 10), ENGINE_OK);
    EXPECT_EQ(pyrReduceLuma422F21(p.uyvy.data(), p.stride, p.w, p.h, 0, 10, 0, 6, b.data(), 10), ENGINE_OK);
    EXPECT_EQ(pyrReduceLuma422F24(p.y1vy0u.data(), p.stride, p.w, p.h, 0, 10, 0, 6, c.data(), 10), ENGINE_OK);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(pyrReduce8(nullptr, p.luma.data(), p.w, p.w, p.h, 0, 10, 0, 6, ref.data(), 10, SAMPLE_U8), ENGINE_OK);
    // Output (x, y) is centred on pixel (2x, 2y). Row 0 and column 0 need samples at -1, where the
    // packed and planar forms need not agree. The far side needs no such care: x = 9 is centred on
    // 18 and reaches 19, the last column.
    for (int y = 1; y < 6; ++y)
        for (int x = 1; x < 10; ++x)
            ASSERT_EQ(a[size_t(y) * 10 + x], ref[size_t(y) * 10 + x]) << x << "," << y;
    auto L = [&](int x, int y) { return int(p.luma[size_t(y) * p.w + x]); };
    // Weights 1 2 1 in both directions sum to 16. The first L(0, 0) of each row stands in for
    // column -1, and the first row for row -1. Adding 8 before the shift rounds to nearest.
    const int corner = (L(0, 0) + 2 * L(0, 0) + L(1, 0)) + 2 * (L(0, 0) + 2 * L(0, 0) + L(1, 0)) +
                       (L(0, 1) + 2 * L(0, 1) + L(1, 1));
    EXPECT_EQ(a[0], (corner + 8) >> 4);
}

TEST(PackedLuma, BlendUnderAMask)
{
    Packed p;
    // A constant half-size level expands to 100 everywhere, so the expected values depend on the
    // mask weight alone.
    std::vector<uint8_t> half(10 * 6, 100);
    std::vector<uint8_t> mask(5 * 3, 0);
    mask[0] = 255; // cell (0, 0) covers pixels 0..3 x 0..3
    mask[1] = 1;   // at most 1: untouched
    std::vector<uint8_t> img = p.yuyv;
    pyrBlendLuma422(img.data(), p.stride, p.w, p.h, half.data(), 10, 10, 6, mask.data(), 5, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            const int before = p.yuyv[size_t(y) * p.stride + 2 * x], got = img[size_t(y) * p.stride + 2 * x];
            // Mask 255 leaves the image a weight of 256 - 255 = 1. A luma of 228 gives (128 +
            // 25600 + 128) >> 8 = 101.
            if (x < 4)
                EXPECT_EQ(got, (((before - 100) * 1 + (100 << 8) + 128) >> 8)) << x << "," << y;
            else
                EXPECT_EQ(got, before);
        }
    EXPECT_EQ(img[1], p.yuyv[1]) << "chroma bytes untouched";

    // The planar form skips 2 x 2 blocks whose mask value is below 6.
    std::vector<uint8_t> luma = p.luma;
    std::vector<uint8_t> pm(p.w * p.h, 5);
    pm[0] = 200;
    pyrBlendLumaPlanar(luma.data(), p.w, p.w, p.h, half.data(), 10, 10, 6, pm.data(), p.w, 1, 1);
    // The image weight is 256 - 200 = 56, so a luma of 200 becomes (5600 + 25600 + 128) >> 8 =
    // 122.
    EXPECT_EQ(luma[0], ((p.luma[0] - 100) * 56 + (100 << 8) + 128) >> 8);
    EXPECT_EQ(luma[2], p.luma[2]) << "block of mask 5";
    EXPECT_EQ(luma[1], ((p.luma[1] - 100) * 251 + (100 << 8) + 128) >> 8)
        << "inside a blended block a pixel of mask 5 still blends (5 > 1)";
}

TEST(PackedLuma, LevelOneAndBlendBack)
{
    Packed p;
    EngineImage img{};
    img.layout = LAYOUT_YUY2;
    img.width = p.w;
    img.height = p.h;
    img.pitch[0] = p.stride;
    img.data = p.yuyv.data();
    SamplePlane l1{};
    const int32_t m[4] = {2, 2, 2, 2}, size[2] = {10, 6};
    ASSERT_EQ(samplePlaneAllocPadded(nullptr, &l1, SAMPLE_U8, m, size, 10, 6), ENGINE_OK);
    samplePlaneSetOrigin(&l1, 0, 0);
    ASSERT_EQ(pyrLumaLevel1(nullptr, &l1, &img), ENGINE_OK);
    std::vector<uint8_t> ref(10 * 6);
    EXPECT_EQ(pyrReduceLuma422(p.yuyv.data(), p.stride, p.w, p.h, 0, 10, 0, 6, ref.data(), 10), ENGINE_OK);
    // The level's data pointer addresses its margin corner, so the inner area starts two rows down
    // and two columns in.
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(std::memcmp(l1.data + size_t(y + 2) * l1.stride + 2, ref.data() + size_t(y) * 10, 10), 0);
    // Inner row 0 is buffer row 2. Row 1 equals row 3, so the mirror does not repeat the edge row.
    EXPECT_EQ(l1.data[1 * l1.stride + 2], l1.data[3 * l1.stride + 2]) << "mirror-padded";

    std::vector<uint8_t> mask(p.w * p.h, 0);
    EXPECT_EQ(pyrLumaBlend(nullptr, &img, &l1, mask.data(), p.w, 1, 1), ENGINE_OK);
    // The image points at p.yuyv and is blended in place, so the reference must be a fresh Packed,
    // which the fixed seed makes identical.
    EXPECT_EQ(std::memcmp(img.data, Packed().yuyv.data(), p.yuyv.size()), 0) << "mask 0 changes nothing";

    EngineImage bgr = img;
    bgr.layout = LAYOUT_BGR;
    EXPECT_EQ(pyrLumaLevel1(nullptr, &l1, &bgr), ENGINE_ERR_FORMAT);
    EXPECT_EQ(pyrLumaBlend(nullptr, &bgr, &l1, mask.data(), p.w, 1, 1), ENGINE_ERR_FORMAT);
    l1.width -= 6;
    EXPECT_EQ(pyrLumaBlend(nullptr, &img, &l1, mask.data(), p.w, 1, 1), ENGINE_ERR_SIZE);
    samplePlaneFree(nullptr, &l1);
}

TEST(PackedLuma, RectangleFormsAndGreenRatios)
{
    Packed p;
    // The source covers fine columns 4..20, rows 2..12 of a larger space.
    const int32_t srcRect[4] = {4, 2, 20, 12}, dstRect[4] = {0, 0, 20, 12}, window[4] = {4, 2, 20, 12};
    std::vector<uint8_t> a(10 * 6, 0), b(10 * 6, 0);
    const uint8_t* src = p.luma.data() + 2 * p.w + 4;
    EXPECT_EQ(pyrReduce8Rect(nullptr, src, p.w, srcRect, a.data(), 10, dstRect, window, SAMPLE_U8), ENGINE_OK);
    // Fine position (4, 2) is coarse position (2, 1), hence the output offset. Comparing whole
    // buffers also shows that the rectangle form leaves the zeros outside that area alone.
    EXPECT_EQ(pyrReduce8(nullptr, src, p.w, 16, 10, 0, 8, 0, 5, b.data() + 1 * 10 + 2, 10, SAMPLE_U8), ENGINE_OK);
    EXPECT_EQ(a, b);

    const int32_t childRect[4] = {0, 0, 20, 12}, parentRect[4] = {0, 0, 20, 12};
    std::vector<uint8_t> child(10 * 6);
    for (size_t i = 0; i < child.size(); ++i)
        child[i] = uint8_t(i * 7);
    std::vector<uint8_t> e1(20 * 12, 0), e2(20 * 12, 0);
    // The window is left, top, right, bottom, while pyrExpand8 takes both x limits before the y
    // limits. Odd right and bottom ends cut through a 2 x 2 group.
    const int32_t win[4] = {2, 2, 19, 11};
    EXPECT_EQ(pyrExpand8Rect(e1.data(), 20, parentRect, child.data(), 10, childRect, win, SAMPLE_U8), ENGINE_OK);
    EXPECT_EQ(pyrExpand8(e2.data(), 20, 2, 19, 2, 11, child.data(), 10, 10, 6, SAMPLE_U8), ENGINE_OK);
    EXPECT_EQ(e1, e2);

    std::vector<uint8_t> g1(p.w * p.h), g2(p.w * p.h);
    yuyvGreenRatio(p.yuyv.data(), p.stride, g1.data(), p.w, p.w, p.h);
    y1vy0uGreenRatio(p.y1vy0u.data(), p.stride, g2.data(), p.w, p.w, p.h);
    EXPECT_EQ(g1, g2);
    // Pixel 1 has its luma at byte 2 and shares chroma bytes 1 and 3 with pixel 0.
    EXPECT_EQ(g1[1], ycbcrGreenRatioPixel(p.yuyv[2], p.yuyv[1], p.yuyv[3]));
    EXPECT_EQ(ycbcrGreenRatioPixel(128, 128, 128), 255);
}
