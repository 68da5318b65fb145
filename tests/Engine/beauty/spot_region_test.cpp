/*
 * Builds a synthetic face with bright discs at known places and checks what the region retouch
 * does to its luma. Scene paints the image one channel at a time, adds an elliptical skin mask at
 * half resolution and places mouth landmarks around the last disc. The tests read the luma before
 * and after a run and compare the two copies. A run edits the image in place, so each layout or
 * parameter set gets a new Scene. The mask vote, binarizing and blending helpers are checked
 * apart, on tiny hand-made planes.
 */
#include "heal_context.h"
#include "spot_region.h"
#include "spots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A 320 x 320 face-sized patch of skin (luma about 150) with bright patches,
// a mouth quadrilateral and a skin region at half resolution.
struct Scene {
    static const int W = 320, H = 320;
    EngineImage img{};
    MaskPlane skin{};
    LandmarkPoint pts[16] = {};
    struct Bright {
        int x, y, r, lift;
    };
    // Order matters: the last entry must stay the one inside the mouth quadrilateral, because the
    // tests treat it as the excluded patch and the earlier ones as spots to be pulled down.
    std::vector<Bright> spots = {{80, 90, 7, 40}, {230, 110, 6, 35}, {100, 200, 8, 40}, {160, 262, 6, 45}};
    explicit Scene(LayoutCode l, int base = 150)
    {
        EXPECT_EQ(imageCreate(nullptr, &img, l, W, H), ENGINE_OK);
        imageLayoutPlanes(&img);
        SamplePlane p{};
        samplePlaneAlloc(nullptr, &p, SAMPLE_U8, W, H);
        // One full-size plane is refilled and written out for each channel in turn. Chroma is
        // constant, 110 and 152, so the discs exist in luma alone.
        for (int c = 0; c < 3; ++c) {
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    p.data[y * p.stride + x] = uint8_t(c == 0 ? luma(x, y, base) : (c == 1 ? 110 : 152));
            healPlaneToChannel(&img, &p, c);
        }
        samplePlaneFree(nullptr, &p);
        planeCreate(nullptr, &skin, W / 2, H / 2);
        for (int y = 0; y < H / 2; ++y)
            for (int x = 0; x < W / 2; ++x) {
                // Mask cells are doubled to image coordinates and tested against an ellipse
                // centred on (160, 170) with half-axes 140 and 150, in percent. Cell (80, 85)
                // gives 0 and is skin; cell (10, 85) gives dx = -140, so 100, and falls just
                // outside.
                const int dx = 2 * x - 160, dy = 2 * y - 170;
                skin.data[y * skin.stride + x] = dx * dx * 100 / (140 * 140) + dy * dy * 100 / (150 * 150) < 100 ? 220 : 0;
            }
        skin.left = skin.top = 0;
        // The right and bottom bounds are exclusive, one past the last cell.
        skin.right = W / 2;
        skin.bottom = H / 2;
        // Mouth corners and lips (16-point slots 8..11) around the last bright patch.
        pts[8] = {120, 262};
        pts[9] = {160, 240};
        pts[10] = {200, 262};
        pts[11] = {160, 284};
    }
    ~Scene()
    {
        imageFree(nullptr, &img);
        planeFree(nullptr, &skin);
    }
    int luma(int x, int y, int base) const
    {
        // The texture runs from -2 to +2 and changes by row only, since x * 5 vanishes modulo 5:
        // row 0 gets -2, row 1 gets +1.
        int v = base + ((x * 5 + y * 3) % 5) - 2;
        for (const Bright& b : spots) {
            const int dx = x - b.x, dy = y - b.y;
            if (dx * dx + dy * dy <= b.r * b.r)
                v += b.lift;
        }
        return v;
    }
    // Returns the channel with the stride removed, so callers can index it as y * W + x.
    std::vector<uint8_t> channel(int c)
    {
        SamplePlane p{};
        samplePlaneAlloc(nullptr, &p, SAMPLE_U8, W, H);
        healChannelToPlane(&img, &p, c);
        std::vector<uint8_t> v;
        for (int y = 0; y < H; ++y)
            v.insert(v.end(), p.data + y * p.stride, p.data + y * p.stride + W);
        samplePlaneFree(nullptr, &p);
        return v;
    }
};

} // namespace

TEST(RegionRetouch, PullsBrightSpotsAndLeavesTheRestAlone)
{
    for (LayoutCode l : {LAYOUT_I420, LAYOUT_NV12, LAYOUT_YUY2, LAYOUT_I422}) {
        Scene s(l);
        const auto before = s.channel(0);
        ASSERT_EQ(regionRetouchRun(nullptr, &s.img, &s.skin, 100, 45, s.pts, 16), ENGINE_OK) << std::hex << l;
        const auto after = s.channel(0);
        for (size_t i = 0; i + 1 < s.spots.size(); ++i) {
            const auto& b = s.spots[i];
            const size_t c = size_t(b.y * Scene::W + b.x);
            // Asks for a drop of more than a quarter of the lift. Spot 0 starts at 150 - 2 + 40 =
            // 188 and must end below 178.
            EXPECT_LT(after[c], before[c] - b.lift / 4) << std::hex << l << " spot " << i;
        }
        // The patch inside the mouth quadrilateral is left out.
        const auto& m = s.spots.back();
        EXPECT_EQ(after[size_t(m.y * Scene::W + m.x)], before[size_t(m.y * Scene::W + m.x)]) << std::hex << l;
        // Far from every bright patch nothing changes.
        int farChanged = 0;
        for (int y = 0; y < Scene::H; ++y)
            for (int x = 0; x < Scene::W; ++x) {
                // The discs have radii of at most 8, so a 32-pixel window leaves room for the
                // retouch to fade out around them.
                bool near = false;
                for (const auto& b : s.spots)
                    near |= std::abs(x - b.x) < 32 && std::abs(y - b.y) < 32;
                farChanged += !near && after[size_t(y * Scene::W + x)] != before[size_t(y * Scene::W + x)];
            }
        EXPECT_EQ(farChanged, 0) << std::hex << l;
    }
}

TEST(RegionRetouch, NothingToDoAndRefusals)
{
    struct Case {
        int strength, level, base;
        EngineStatus st;
    } cases[] = {{0, 45, 150, ENGINE_OK}, {50, 0, 150, ENGINE_OK}, {100, 45, 95, ENGINE_OK}};
    // Zero strength, zero level and skin as dark as 95 each count as success and must leave the
    // luma identical.
    for (const Case& c : cases) {
        Scene s(LAYOUT_I420, c.base);
        const auto before = s.channel(0);
        EXPECT_EQ(regionRetouchRun(nullptr, &s.img, &s.skin, c.strength, c.level, s.pts, 16), c.st);
        EXPECT_EQ(s.channel(0), before) << c.strength << "," << c.level << "," << c.base;
    }
    Scene s(LAYOUT_I420);
    // An empty skin mask is an error of its own, unlike the settings above that merely have no
    // effect.
    planeFill(&s.skin, 0);
    EXPECT_EQ(regionRetouchRun(nullptr, &s.img, &s.skin, 50, 45, s.pts, 16), ENGINE_ERR_NO_MASK);
    Scene g(LAYOUT_YUV444P);
    EXPECT_EQ(regionRetouchRun(nullptr, &g.img, &g.skin, 50, 45, g.pts, 16), ENGINE_ERR_FORMAT);
}

TEST(RegionRetouch, LabelHelpers)
{
    // Vote: a spot ringed by skin wins; one on the plane's edge or beside other labels loses.
    const char* rows[] = {"SSSSSSSS", "SSSSSSSS", "SSXXSSSS", "SSXXSSSS", "SSSSSSSS", "SSSSSSYY", "SSSSSYYY"};
    MaskPlane m{};
    ASSERT_EQ(planeCreate(nullptr, &m, 8, 7), ENGINE_OK);
    // X becomes the spot label 201, Y the label 203 and S the skin value 128.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x)
            m.data[y * m.stride + x] = rows[y][x] == 'X' ? 201 : (rows[y][x] == 'Y' ? 203 : 128);
    m.left = m.top = 0;
    m.right = 8;
    m.bottom = 7;
    EXPECT_TRUE(maskNeighbourVote(&m, 128, 201)) << "8 skin hits, nothing else";
    EXPECT_FALSE(maskNeighbourVote(&m, 128, 203)) << "edge and other labels around";
    // Five cells hold 203, two in row 5 and three in row 6, and they alone reach 202. The result
    // is that count; a counted cell becomes 128 and the skin background 0.
    EXPECT_EQ(maskBinarize(&m, 202), 5);
    EXPECT_EQ(m.data[0], 0);
    EXPECT_EQ(m.data[5 * m.stride + 6], 128);
    planeFree(nullptr, &m);

    // Blend: strength 100 and weight 255 take almost all of the new level.
    SamplePlane lv{};
    ASSERT_EQ(samplePlaneAlloc(nullptr, &lv, SAMPLE_U8, 4, 1), ENGINE_OK);
    const uint8_t saved[4] = {100, 100, 100, 255}, weight[4] = {255, 0, 128, 255};
    const uint8_t level[4] = {200, 200, 200, 255};
    std::memcpy(lv.data, level, 4);
    EXPECT_EQ(regionBlend(weight, 4, &lv, saved, 4, 100), ENGINE_OK);
    // At strength 100 the result is (saved * (256 - weight) + weight * level) >> 8. Here that is
    // 51100 >> 8 = 199, weight 0 returns the saved 100, and weight 128 gives 38400 >> 8 = 150.
    EXPECT_EQ(lv.data[0], (100 * 1 + 255 * 200) >> 8);
    EXPECT_EQ(lv.data[1], 100);
    EXPECT_EQ(lv.data[2], (100 * 128 + 128 * 200) >> 8);
    EXPECT_EQ(lv.data[3], 255) << "never above 255";
    samplePlaneFree(nullptr, &lv);
}
