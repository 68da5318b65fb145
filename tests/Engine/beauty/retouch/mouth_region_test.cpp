// Mouth region finder on hand-made skin and green-ratio planes.
#include "mouth_region.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

struct Planes {
    static constexpr int W = 64, H = 48;
    std::vector<uint8_t> green, skin, out;
    MaskPlane g{}, s{}, m{};
    EngineImage gi{};
    Planes() : green(W * H, 150), skin(W * H, 255), out(W * H, 7)
    {
        g = plane(green);
        s = plane(skin);
        m = plane(out);
        planeAsImage(&g, &gi);
    }
    static MaskPlane plane(std::vector<uint8_t>& px)
    {
        MaskPlane p{};
        p.data = px.data();
        p.stride = p.width = W;
        p.height = H;
        p.right = W;
        p.bottom = H;
        return p;
    }
    // An opening: not skin, and a green ratio far from the skin's.
    void opening(int l, int t, int r, int b)
    {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) {
                green[y * W + x] = 250;
                skin[y * W + x] = 0;
            }
    }
    std::array<int, 4> roi() const { return {m.left, m.top, m.right, m.bottom}; }
};

} // namespace

TEST(MouthRegion, ChinSideHalfByOrientation)
{
    // (code, opening): found when the opening lies inside the half towards the chin.
    struct Case {
        int code;
        std::array<int, 4> opening;
        bool found;
    } cases[] = {
        {1, {20, 32, 44, 40}, true},  {5, {20, 32, 44, 40}, true},  {12, {20, 32, 44, 40}, true},
        {4, {20, 32, 44, 40}, false}, {4, {20, 8, 44, 16}, true},   {1, {20, 8, 44, 16}, false},
        {2, {40, 16, 52, 32}, true},  {3, {40, 16, 52, 32}, false}, {3, {12, 16, 24, 32}, true},
        {2, {12, 16, 24, 32}, false},
    };
    for (const Case& c : cases) {
        Planes p;
        p.opening(c.opening[0], c.opening[1], c.opening[2], c.opening[3]);
        ASSERT_EQ(mouthMaskByOrientation(nullptr, &p.gi, &p.s, c.code, nullptr, 0, &p.m), 0);
        const std::array<int, 4> roi = c.found ? c.opening : std::array<int, 4>{0, 0, 0, 0};
        EXPECT_EQ(p.roi(), roi) << c.code;
        int inside = 0;
        for (int y = 0; y < Planes::H; ++y)
            for (int x = 0; x < Planes::W; ++x) {
                const uint8_t v = p.out[y * Planes::W + x];
                const bool in = x >= roi[0] && x < roi[2] && y >= roi[1] && y < roi[3];
                EXPECT_EQ(v, in ? 255 : 0) << c.code << " " << x << "," << y;
                inside += v == 255;
            }
        EXPECT_EQ(inside, (roi[2] - roi[0]) * (roi[3] - roi[1]));
    }
}

TEST(MouthRegion, NearestToThePointsOrLargest)
{
    struct Case {
        bool withPoints;
        LandmarkPoint pts[2];
        std::array<int, 4> roi;
    } cases[] = {
        {false, {}, {40, 32, 56, 40}},                         // largest
        {true, {{8, 36}, {18, 36}}, {8, 32, 20, 40}},          // nearest the small one
        {true, {{44, 30}, {52, 40}}, {40, 32, 56, 40}},
    };
    for (const Case& c : cases) {
        Planes p;
        p.opening(8, 32, 20, 40);
        p.opening(40, 32, 56, 40);
        p.opening(28, 28, 30, 30);  // 4 pixels: too small to compete
        ASSERT_EQ(mouthMaskByOrientation(nullptr, &p.gi, &p.s, 1, c.withPoints ? c.pts : nullptr, 2, &p.m), 0);
        EXPECT_EQ(p.roi(), c.roi);
    }
    // A face without skin has no seeds and no region.
    Planes p;
    std::fill(p.skin.begin(), p.skin.end(), 0);
    ASSERT_EQ(mouthMaskByOrientation(nullptr, &p.gi, &p.s, 1, nullptr, 0, &p.m), 0);
    EXPECT_EQ(p.roi(), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(std::count(p.out.begin(), p.out.end(), 0), Planes::W * Planes::H);
}

TEST(MouthRegion, GrowingWeights)
{
    // Green ratios along a row: the seed's 150, then differences 5, 7, 8 and 20.
    Planes p;
    const uint8_t row[6] = {150, 145, 143, 142, 130, 150};
    std::vector<uint8_t> grow(Planes::W * Planes::H, 0);
    MaskPlane gv = Planes::plane(grow);
    for (int x = 0; x < 6; ++x)
        p.green[x] = row[x];
    for (int y = 1; y < Planes::H; ++y)
        for (int x = 0; x < Planes::W; ++x)
            p.green[y * Planes::W + x] = 0;  // far below: never accepted
    for (int x = 6; x < Planes::W; ++x)
        p.green[x] = 0;
    grow[3] = 220;  // already at 220: visited, never grown again
    std::vector<int16_t> stack(2 * 64);
    const int16_t seed[2] = {0, 0};
    const int32_t pushes = mouthGrowFromSeed(&p.gi, seed, &gv, stack.data(), int32_t(stack.size() * 2));
    // w = 255 - (5 d^2 >> 2): d 0 -> 255, 5 -> 224, 7 -> 194.
    EXPECT_EQ(grow[0], 255);
    EXPECT_EQ(grow[1], 225);
    EXPECT_EQ(grow[2], 195);
    EXPECT_EQ(grow[3], 221);
    EXPECT_EQ(grow[4], 0);
    EXPECT_EQ(grow[Planes::W], 1);  // rejected below the seed, marked visited
    EXPECT_EQ((std::array<int, 4>{gv.left, gv.top, gv.right, gv.bottom}), (std::array<int, 4>{0, 0, 2, 0}));
    EXPECT_EQ(pushes, 1 + 6);  // seed, pixel 1 and pixel 2: below and right each
}
