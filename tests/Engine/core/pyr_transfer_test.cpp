#include "engine_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Fixture {
    EngineImage img{};
    PyramidSet set{};
    ~Fixture()
    {
        pyrFree(nullptr, &set);
        imageFree(nullptr, &img);
    }
};

uint8_t at(const SamplePlane& p, int x, int y)
{
    return p.data[y * p.stride + x];
}

// Prepares a one-level set for a band of `layout` at (x, y, w, h) with margins m.
void prepare(Fixture& f, LayoutCode layout, int W, int H, int x, int y, int w, int h, int m, int chromaLevels)
{
    ASSERT_EQ(imageCreate(nullptr, &f.img, layout, W, H), ENGINE_OK);
    for (int yy = 0; yy < H; ++yy)
        for (int xx = 0; xx < W; ++xx)
            imageSetPixel(&f.img, xx, yy, uint32_t((xx * 7 + yy * 13) & 255) << 16 | uint32_t(xx + 50) << 8 |
                                              uint32_t(yy + 90));
    const int32_t size[2] = {w, h}, mm[4] = {m, m, m, m};
    ASSERT_EQ(pyrSetInitLevels(nullptr, &f.set, layout, W, H, size, mm, nullptr, 1, chromaLevels, 1), ENGINE_OK);
    pyrLevelGeometry(&f.set, x, y, w, h, W, H);
}

} // namespace

TEST(PyrTransfer, InteriorBandLoadsMarginsFromTheImage)
{
    Fixture f;
    prepare(f, LAYOUT_I420, 40, 24, 12, 8, 16, 8, 4, 1);
    ASSERT_EQ(pyrImageTransfer(&f.set, &f.img, 1), ENGINE_OK);
    const SamplePlane& y = f.set.planes[0].levels[0];
    for (int r = 0; r < y.height; ++r)
        for (int c = 0; c < y.width; ++c)
            ASSERT_EQ(at(y, c, r), imageGetPixel(&f.img, 8 + c, 4 + r) >> 16) << c << "," << r;
    const SamplePlane& u = f.set.planes[1].levels[0];
    EXPECT_EQ(u.width, 2 + 8 + 2);
    for (int r = 0; r < u.height; ++r)
        for (int c = 0; c < u.width; ++c)
            ASSERT_EQ(at(u, c, r), (imageGetPixel(&f.img, 2 * (4 + c), 2 * (2 + r)) >> 8) & 255);
}

TEST(PyrTransfer, CornerBandsMirrorTheirOuterMargins)
{
    Fixture f;
    prepare(f, LAYOUT_YUY2, 32, 16, 0, 0, 12, 6, 4, 0);
    ASSERT_EQ(pyrImageTransfer(&f.set, &f.img, 1), ENGINE_OK);
    const SamplePlane& y = f.set.planes[0].levels[0];
    auto img = [&](int x, int yy) { return uint8_t(imageGetPixel(&f.img, x, yy) >> 16); };
    // Buffer column c is image column c - 4; columns 0..3 mirror image columns 4..1.
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(at(y, 4 - k, 4), img(k, 0)) << k;
        EXPECT_EQ(at(y, 4, 4 - k), img(0, k)) << k;
    }
    EXPECT_EQ(at(y, 4 + 12, 4), img(12, 0)) << "right margin inside the image is loaded";

    Fixture g;
    prepare(g, LAYOUT_YUY2, 32, 16, 20, 10, 12, 6, 4, 0);
    ASSERT_EQ(pyrImageTransfer(&g.set, &g.img, 1), ENGINE_OK);
    const SamplePlane& z = g.set.planes[0].levels[0];
    auto img2 = [&](int x, int yy) { return uint8_t(imageGetPixel(&g.img, x, yy) >> 16); };
    EXPECT_EQ(z.width, 4 + 12 + 4);
    // Image column 31 sits at buffer column 15; the far margin mirrors 30, 29, ...
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(at(z, 15 + k, 8), img2(31 - k, 14)) << k;
        EXPECT_EQ(at(z, 8, 9 + k), img2(24, 15 - k)) << k;
    }
}

TEST(PyrTransfer, LumaOnlyStoresKeepChromaAndShiftColour)
{
    Fixture f;
    prepare(f, LAYOUT_YUY2, 16, 4, 0, 0, 16, 4, 0, 0);
    ASSERT_EQ(f.set.planeCount, 1);
    ASSERT_EQ(pyrImageTransfer(&f.set, &f.img, 1), ENGINE_OK);
    std::vector<uint8_t> before(f.img.data, f.img.data + 4 * f.img.pitch[0]);
    SamplePlane& y = f.set.planes[0].levels[0];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 16; ++c)
            y.data[r * y.stride + c] = uint8_t(c * 3);
    ASSERT_EQ(pyrImageTransfer(&f.set, &f.img, 0), ENGINE_OK);
    for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 32; ++i) {
            const uint8_t got = f.img.data[r * f.img.pitch[0] + i];
            if (i % 2 == 0)
                EXPECT_EQ(got, uint8_t((i / 2) * 3));
            else
                EXPECT_EQ(got, before[r * f.img.pitch[0] + i]) << "chroma bytes stay";
        }

    // Packed B,G,R: raising a luma sample by 10 raises each colour byte by 10.
    Fixture b;
    ASSERT_EQ(imageCreate(nullptr, &b.img, LAYOUT_BGR, 4, 2), ENGINE_OK);
    const uint8_t px[3] = {20, 100, 250};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            std::memcpy(b.img.data + r * b.img.pitch[0] + 3 * c, px, 3);
    ASSERT_EQ(pyrSetInitLevels(nullptr, &b.set, LAYOUT_BGR, 4, 2, nullptr, nullptr, nullptr, 1, 0, 1), ENGINE_OK);
    pyrLevelGeometry(&b.set, 0, 0, 4, 2, 4, 2);
    ASSERT_EQ(pyrImageTransfer(&b.set, &b.img, 1), ENGINE_OK);
    SamplePlane& l = b.set.planes[0].levels[0];
    const int luma = (9798 * 250 + 19235 * 100 + 3736 * 20 + 16384) >> 15;
    EXPECT_EQ(l.data[0], luma);
    l.data[1] = uint8_t(luma + 10);
    ASSERT_EQ(pyrImageTransfer(&b.set, &b.img, 0), ENGINE_OK);
    EXPECT_EQ(b.img.data[0], 20);
    EXPECT_EQ(b.img.data[3], 30);
    EXPECT_EQ(b.img.data[4], 110);
    EXPECT_EQ(b.img.data[5], 255);
}

TEST(PyrTransfer, TwoPlaneVuOrderAndUnknownLayouts)
{
    Fixture f;
    prepare(f, LAYOUT_NV21, 8, 4, 0, 0, 8, 4, 0, 1);
    ASSERT_EQ(pyrImageTransfer(&f.set, &f.img, 1), ENGINE_OK);
    // imageGetPixel gives Y, U, V; plane 1 holds the first byte of each pair (V).
    const SamplePlane& p1 = f.set.planes[1].levels[0];
    const SamplePlane& p2 = f.set.planes[2].levels[0];
    EXPECT_EQ(p1.data[1], imageGetPixel(&f.img, 2, 0) & 255);
    EXPECT_EQ(p2.data[1], (imageGetPixel(&f.img, 2, 0) >> 8) & 255);

    // Y0 Y1 U V with all planes: nothing is read or written.
    Fixture g;
    prepare(g, LAYOUT_YYUV, 8, 4, 0, 0, 8, 4, 0, 1);
    SamplePlane& y = g.set.planes[0].levels[0];
    std::memset(y.data, 0x11, size_t(y.stride) * y.height);
    std::vector<uint8_t> before(g.img.data, g.img.data + 4 * g.img.pitch[0]);
    ASSERT_EQ(pyrImageTransfer(&g.set, &g.img, 1), ENGINE_OK);
    ASSERT_EQ(pyrImageTransfer(&g.set, &g.img, 0), ENGINE_OK);
    EXPECT_EQ(y.data[0], 0x11);
    EXPECT_EQ(std::memcmp(before.data(), g.img.data, before.size()), 0);

    EXPECT_EQ(pyrImageTransfer(nullptr, &g.img, 1), ENGINE_ERR_NULL_ARG);
}

TEST(PyrTransfer, PackedChromaWithWideBandMarginsLoadsAtItsOwnPosition)
{
    // Band margins of 8 with level margins of 8 give the chroma planes margins
    // of 8 (not 4, half the luma's), so their valid areas do not start at half
    // the luma plane's. Every loaded sample must still come from its own
    // image position: luma from pixel X, chroma from pixel pair X.
    for (LayoutCode layout : {LAYOUT_YUY2, LAYOUT_UYVY, LAYOUT_Y1VY0U, LAYOUT_GROUP8}) {
        SCOPED_TRACE(layout);
        Fixture f;
        const int W = 48, H = 16;
        ASSERT_EQ(imageCreate(nullptr, &f.img, layout, W, H), ENGINE_OK);
        for (int yy = 0; yy < H; ++yy)
            for (int xx = 0; xx < W; ++xx)
                imageSetPixel(&f.img, xx, yy, uint32_t(xx * 5 + yy) << 16 | uint32_t(xx / 2 + 3 * yy) << 8 |
                                                  uint32_t(200 - xx / 2 - yy));
        const int32_t size[2] = {16, 8}, mm[4] = {8, 8, 8, 8}, dm[4] = {8, 8, 8, 8};
        ASSERT_EQ(pyrSetInitLevels(nullptr, &f.set, layout, W, H, size, mm, dm, 1, 1, 1), ENGINE_OK);
        pyrLevelGeometry(&f.set, 16, 4, 16, 8, W, H);
        ASSERT_EQ(f.set.planeCount, 3);
        ASSERT_EQ(pyrImageTransfer(&f.set, &f.img, 1), ENGINE_OK);
        for (int p = 0; p < 3; ++p) {
            const SamplePlane& s = f.set.planes[p].levels[0];
            const int bx = s.originX - s.marginLeft, by = s.originY - s.marginTop;
            for (int r = 0; r < s.height; ++r)
                for (int c = 0; c < s.width; ++c) {
                    const int X = bx + c, Y = by + r;
                    if (X < 0 || Y < 0 || X >= s.extentWidth || Y >= s.extentHeight)
                        continue;
                    const uint32_t v = imageGetPixel(&f.img, p == 0 ? X : 2 * X, Y);
                    ASSERT_EQ(at(s, c, r), (v >> (16 - 8 * p)) & 255) << "plane " << p << " at " << X << "," << Y;
                }
        }
    }
}

TEST(PyrTransfer, BandLargerThanTheImageIsRefused)
{
    // A set prepared for a bigger image than the one handed in reads nothing.
    Fixture f;
    prepare(f, LAYOUT_I420, 16, 8, 0, 0, 16, 8, 2, 1);
    EngineImage small{};
    ASSERT_EQ(imageCreate(nullptr, &small, LAYOUT_I420, 8, 4), ENGINE_OK);
    SamplePlane& y = f.set.planes[0].levels[0];
    std::memset(y.data, 0x22, size_t(y.stride) * y.height);
    EXPECT_EQ(pyrImageTransfer(&f.set, &small, 1), ENGINE_OK);
    EXPECT_EQ(y.data[0], 0x22);
    imageFree(nullptr, &small);
}

TEST(YcbcrGreenRatio, WorkedValues)
{
    // Grey 128; pure red (Y, Cb, Cr = 76, 85, 255: G = 0, R = 255); and a pixel
    // that decodes to G = 100, R = 200.
    const uint8_t src[9] = {128, 128, 128, 76, 85, 255, 105, 0, 196};
    uint8_t out[3] = {1, 1, 1};
    ycbcrGreenRatio(src, 9, out, 3, 3, 1);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 128);
}
