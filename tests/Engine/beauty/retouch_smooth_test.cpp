// Multi-scale skin smoothing: its gain tables and a run over one skin region.
#include "retouch_smooth.h"

#include "test_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A packed Y0 U Y1 V image with noisy skin-coloured pixels.
struct Yuy2 {
    // Rows carry 4 bytes beyond the 2 * width pixel bytes, so code that takes the width for the
    // row step lands on the wrong pixels.
    int w, h, pitch;
    std::vector<uint8_t> buf;
    EngineImage img{};
    Yuy2(int width, int height, uint32_t seed) : w(width), h(height), pitch(width * 2 + 4)
    {
        buf.assign(size_t(pitch) * h, 0);
        testimg::Rng rng(seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 2) {
                uint8_t* p = &buf[size_t(y) * pitch + 2 * x];
                p[0] = uint8_t(rng.uniform(130, 170));
                p[1] = uint8_t(rng.uniform(105, 115));
                p[2] = uint8_t(rng.uniform(130, 170));
                p[3] = uint8_t(rng.uniform(145, 155));
            }
        img.width = w;
        img.height = h;
        img.layout = LAYOUT_YUY2;
        img.pitch[0] = pitch;
        img.data = buf.data();
    }
    int Y(int x, int y) const { return buf[size_t(y) * pitch + 2 * x]; }
};

// Population variance, as the mean of squares minus the square of the mean, over a box whose x1
// and y1 are exclusive. The box must hold at least one pixel, since n divides both sums.
double lumaVariance(const Yuy2& im, int x0, int y0, int x1, int y1)
{
    double s = 0, s2 = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            s += im.Y(x, y);
            s2 += double(im.Y(x, y)) * im.Y(x, y);
            ++n;
        }
    return s2 / n - (s / n) * (s / n);
}

} // namespace

TEST(SkinSmooth, ToneWeightTable)
{
    // The pairs sit on both sides of a step, such as 15 and 16 or 95 and 96, so a table shifted by
    // one entry fails. From 143 on the weight stays at 64.
    const struct {
        int v, w;
    } cases[] = {{0, 1}, {15, 1}, {16, 2}, {63, 4}, {64, 5}, {79, 8}, {80, 9}, {95, 16},
                 {96, 17}, {143, 64}, {144, 64}, {255, 64}};
    for (const auto& c : cases)
        EXPECT_EQ(smoothToneWeights[c.v], c.w) << c.v;
    for (int v = 1; v < 256; ++v)
        EXPECT_GE(smoothToneWeights[v], smoothToneWeights[v - 1]) << v;
}

TEST(SkinSmooth, StrengthToGains)
{
    SmoothPlaneGains g[2];
    smoothStrengthSet(g, 4, 50, 259);
    // A mix is what remains of 256 after the weight, so luma mix 77 means weight 179. A weight of
    // 256 or more counts as mix 0.
    const int lumaMix[6] = {128, 77, 77, 77, 77, 77};
    const int chromaMix[6] = {77, 52, 0, 0, 0, 0};
    for (int L = 0; L < 6; ++L) {
        EXPECT_EQ(g[0].smoothWeight[L] >= 256 ? 0 : 256 - g[0].smoothWeight[L], lumaMix[L]) << L;
        EXPECT_EQ(g[1].smoothWeight[L] >= 256 ? 0 : 256 - g[1].smoothWeight[L], chromaMix[L]) << L;
        EXPECT_EQ(g[0].weightScale[L], 256);
    }
    // At the strengths tried the detail gain fits 256 + 128 x strength / 100: 0 gives 256, 50
    // gives 320 and 100 gives 384. Level 0 is exempt and keeps 256 at strength 50.
    for (int L = 1; L < 5; ++L)
        EXPECT_EQ(g[0].detailGain[L], 320);
    EXPECT_EQ(g[0].detailGain[0], 256);
    EXPECT_EQ(g[0].levelFlags, 0x10101014u);
    EXPECT_EQ(g[1].levelFlags, 0x10101014u);

    smoothStrengthSet(g, 6, 51, 3);
    EXPECT_EQ(g[0].weightScale[0], 266);
    smoothStrengthSet(g, 6, 100, 3);
    EXPECT_EQ(g[0].weightScale[0], 1024);
    EXPECT_EQ(g[0].detailGain[1], 384);
    // Strength 0: every mix 256 and every detail gain 256.
    smoothStrengthSet(g, 6, 0, 259);
    for (int L = 0; L < 6; ++L) {
        EXPECT_EQ(g[0].smoothWeight[L], 0);
        EXPECT_EQ(g[1].smoothWeight[L], 0);
    }
    EXPECT_EQ(g[0].detailGain[2], 256);
    // Mode 0 with 2 levels: luma byte 1 takes byte 3's value.
    smoothStrengthSet(g, 2, 50, 0);
    EXPECT_EQ(g[0].levelFlags, 0x14141400u);
    EXPECT_EQ(g[1].levelFlags, 0x14141414u);
    smoothStrengthSet(g, 3, 50, 1);
    EXPECT_EQ(g[0].levelFlags, 0x14141400u);
}

TEST(SkinSmooth, LevelCountsAndGains)
{
    // Each switch is tested at the last area below it and the first one on it. The second
    // threshold is four times the first, 4 x 131076 = 524304, and an area of 2^40, which needs the
    // 64-bit type, gives 6 levels.
    const struct {
        long long area;
        int levels;
    } cases[] = {{100, 2}, {131075, 2}, {131076, 3}, {524303, 3}, {524304, 4}, {1LL << 40, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(smoothLevelCountForArea(c.area), c.levels) << c.area;
    // The lift is 1.92 per unit of amount, truncated and held at 256: 133 gives 255.36 and so 255,
    // 134 gives 257.28 and so 256.
    const struct {
        int amount, lift;
    } lifts[] = {{0, 0}, {50, 96}, {100, 192}, {133, 255}, {134, 256}, {1000, 256}};
    for (const auto& l : lifts)
        EXPECT_EQ(smoothLiftGain(l.amount), l.lift) << l.amount;
    EXPECT_EQ(smoothCurveGain(100), 128);
    EXPECT_EQ(smoothCurveGain(201), 256);
}

TEST(SkinSmooth, RegionIsSmoothedAndTheRestKept)
{
    Yuy2 im(96, 64, 7);
    // The copied img still points into im.buf, so the snapshot may be read through its own buf or
    // Y() but not through img.
    const Yuy2 before = im;
    BeautyFace* face = nullptr;
    ASSERT_EQ(beautyFaceCreate(nullptr, 0, &face), 0);
    face->maskScale = 2;
    ASSERT_EQ(planeCreate(nullptr, &face->skinMask, 48, 32), 0);
    planeFill(&face->skinMask, 0);
    face->skinMask.right = 48;
    face->skinMask.bottom = 32;
    // The region plane keeps a spare column and row.
    MaskPlane region{};
    // Allocated one larger each way and then declared as 48 x 32, so the memset has to clear all
    // 33 rows by stride rather than by the lowered size.
    ASSERT_EQ(planeCreate(nullptr, &region, 49, 33), 0);
    region.width = 48;
    region.height = 32;
    std::memset(region.data, 0, size_t(region.stride) * 33);
    for (int y = 8; y < 24; ++y)
        for (int x = 12; x < 36; ++x) {
            region.data[y * region.stride + x] = 255;
            face->skinMask.data[y * face->skinMask.stride + x] = 255;
        }
    region.left = 12;
    region.top = 8;
    region.right = 36;
    region.bottom = 24;
    face->smoothAmount = 50;
    face->coarseLift = 50;
    SmoothSettings settings{};
    ASSERT_EQ(smoothMaskRegion(face, &im.img, &im.img, &region, &settings), 0);
    EXPECT_EQ(settings.levelCount, 2);
    EXPECT_EQ(settings.chromaLevelCount, 1);
    // Skin (image x 24..72, y 16..48, away from its rim) is smoother.
    const double v0 = lumaVariance(before, 30, 20, 66, 44), v1 = lumaVariance(im, 30, 20, 66, 44);
    EXPECT_LT(v1, 0.7 * v0);
    // Far from the region nothing changed.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 96; ++x)
            if (x < 12 || x >= 84 || y < 4 || y >= 60) {
                // The part that must stay equal starts 12 image pixels outside the region: 24 - 12
                // = 12 and 72 + 12 = 84 across, 16 - 12 = 4 and 48 + 12 = 60 down.
                ASSERT_EQ(im.buf[size_t(y) * im.pitch + 2 * x], before.buf[size_t(y) * im.pitch + 2 * x])
                    << x << "," << y;
                ASSERT_EQ(im.buf[size_t(y) * im.pitch + 2 * x + 1], before.buf[size_t(y) * im.pitch + 2 * x + 1]);
            }
    planeFree(nullptr, &region);
    beautyFaceDestroy(face);
}
