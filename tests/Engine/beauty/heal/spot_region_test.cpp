/*
 * Runs the region retouch on a synthetic face and tests its mask helpers separately on tiny
 * planes. Scene builds an image with known bright patches, a skin mask and mouth points; the tests
 * snapshot its luma, run the retouch and compare the two. RowsPlane turns drawings of characters
 * into masks, so input and expected output can be read side by side. Masks carry a box whose right
 * and bottom edges are exclusive, and it has to be set before the helpers are called.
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
    // Scene owns the image and the mask: the constructor creates them and the destructor frees
    // them, also when an ASSERT leaves the test early.
    EngineImage img{};
    MaskPlane skin{};
    LandmarkPoint pts[16] = {};
    struct Bright {
        int x, y, r, lift;
    };
    // The order matters: tests treat the last entry as the patch inside the mouth and the others
    // as patches to be retouched. Its centre (160,262) is the middle of the quadrilateral set up
    // in the constructor.
    std::vector<Bright> spots = {{80, 90, 7, 40}, {230, 110, 6, 35}, {100, 200, 8, 40}, {160, 262, 6, 45}};
    // ms is the number of image pixels per mask pixel along each axis. Failures are reported with
    // EXPECT because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    explicit Scene(LayoutCode l, int base = 150, int ms = 2)
    {
        EXPECT_EQ(imageCreate(nullptr, &img, l, W, H), ENGINE_OK);
        EXPECT_EQ(imageLayoutPlanes(&img), ENGINE_OK);
        SamplePlane p{};
        EXPECT_EQ(samplePlaneAlloc(nullptr, &p, SAMPLE_U8, W, H), ENGINE_OK);
        // One plane serves the three channels in turn. Only luma has detail; both chroma channels
        // are constant, so the patches differ from the skin in brightness alone.
        for (int c = 0; c < 3; ++c) {
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                    p.data[y * p.stride + x] = uint8_t(c == 0 ? luma(x, y, base) : (c == 1 ? 110 : 152));
            EXPECT_EQ(healPlaneToChannel(&img, &p, c), ENGINE_OK);
        }
        samplePlaneFree(nullptr, &p);
        EXPECT_EQ(planeCreate(nullptr, &skin, W / ms, H / ms), ENGINE_OK);
        for (int y = 0; y < H / ms; ++y)
            for (int x = 0; x < W / ms; ++x) {
                const int dx = ms * x - 160, dy = ms * y - 170;
                // An ellipse around (160,170) with half axes 140 and 150, in percent of the
                // squared radius. With ms = 2, mask pixel (10,85) gives dx = -140 and dy = 0,
                // which makes exactly 100 and is therefore outside; the centre gives 0 and gets
                // 220.
                skin.data[y * skin.stride + x] = dx * dx * 100 / (140 * 140) + dy * dy * 100 / (150 * 150) < 100 ? 220 : 0;
            }
        skin.left = skin.top = 0;
        skin.right = W / ms;
        skin.bottom = H / ms;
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
        // The ripple runs from -2 to +2. As x * 5 is a multiple of 5, it varies by row only: at
        // (80,90) it is -2, so with base 150 and a lift of 40 the patch centre is 188.
        int v = base + ((x * 5 + y * 3) % 5) - 2;
        for (const Bright& b : spots) {
            const int dx = x - b.x, dy = y - b.y;
            if (dx * dx + dy * dy <= b.r * b.r)
                v += b.lift;
        }
        return v;
    }
    // Returns a copy packed to W bytes per row, without the stride padding, so that tests can
    // index it as y * W + x and keep it across a retouch.
    std::vector<uint8_t> channel(int c)
    {
        SamplePlane p{};
        EXPECT_EQ(samplePlaneAlloc(nullptr, &p, SAMPLE_U8, W, H), ENGINE_OK);
        EXPECT_EQ(healChannelToPlane(&img, &p, c), ENGINE_OK);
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
    // Skin regions at 1/2 (the beautify context's usual scale), 1/4 and full resolution.
    const struct {
        LayoutCode l;
        int ms;
    } runs[] = {{LAYOUT_I420, 2}, {LAYOUT_NV12, 2}, {LAYOUT_YUY2, 2}, {LAYOUT_I422, 2}, {LAYOUT_NV21, 4}, {LAYOUT_I420, 1}};
    for (const auto& run : runs) {
        const LayoutCode l = run.l;
        Scene s(l, 150, run.ms);
        const auto before = s.channel(0);
        ASSERT_EQ(regionRetouchRun(nullptr, &s.img, &s.skin, 100, 45, s.pts, 16), ENGINE_OK) << std::hex << l;
        const auto after = s.channel(0);
        // Stops before the last entry, the mouth patch, which is checked for the opposite result
        // below.
        for (size_t i = 0; i + 1 < s.spots.size(); ++i) {
            const auto& b = s.spots[i];
            const size_t c = size_t(b.y * Scene::W + b.x);
            // The centre must fall by more than a quarter of the lift: over 10 levels for a lift
            // of 40, over 8 for 35, since 35 / 4 rounds down.
            EXPECT_LT(after[c], before[c] - b.lift / 4) << std::hex << l << " spot " << i;
        }
        // The patch inside the mouth quadrilateral is left out.
        const auto& m = s.spots.back();
        EXPECT_EQ(after[size_t(m.y * Scene::W + m.x)], before[size_t(m.y * Scene::W + m.x)]) << std::hex << l;
        // Far from every bright patch nothing changes.
        int farChanged = 0;
        for (int y = 0; y < Scene::H; ++y)
            for (int x = 0; x < Scene::W; ++x) {
                bool near = false;
                // A pixel counts as near when it is within 31 pixels of a centre on both axes. The
                // largest radius is 8, which leaves a wide margin for feathering around a patch.
                // The mouth patch is included, so its surroundings are not covered by this count.
                for (const auto& b : s.spots)
                    near |= std::abs(x - b.x) < 32 && std::abs(y - b.y) < 32;
                farChanged += !near && after[size_t(y * Scene::W + x)] != before[size_t(y * Scene::W + x)];
            }
        EXPECT_EQ(farChanged, 0) << std::hex << l;
    }
}

TEST(RegionRetouch, NothingToDoAndRefusals)
{
    // Three ways to have nothing to do: strength 0, level 0, and skin that is too dark. With base
    // 95 the plain skin lies between 93 and 97, under the floor of 100. Each returns ENGINE_OK
    // with the luma unchanged.
    struct Case {
        int strength, level, base;
        EngineStatus st;
    } cases[] = {{0, 45, 150, ENGINE_OK}, {50, 0, 150, ENGINE_OK}, {100, 45, 95, ENGINE_OK}};
    for (const Case& c : cases) {
        Scene s(LAYOUT_I420, c.base);
        const auto before = s.channel(0);
        EXPECT_EQ(regionRetouchRun(nullptr, &s.img, &s.skin, c.strength, c.level, s.pts, 16), c.st);
        EXPECT_EQ(s.channel(0), before) << c.strength << "," << c.level << "," << c.base;
    }
    Scene s(LAYOUT_I420);
    // Strength and level are non-zero here, so the early exits above do not hide the refusal. An
    // empty skin mask gives ENGINE_ERR_NO_MASK.
    planeFill(&s.skin, 0);
    EXPECT_EQ(regionRetouchRun(nullptr, &s.img, &s.skin, 50, 45, s.pts, 16), ENGINE_ERR_NO_MASK);
    // A fresh scene with a valid mask leaves the layout as the only reason to refuse. The image
    // itself can be created and filled in this layout; only the retouch rejects it.
    Scene g(LAYOUT_YUV444P);
    EXPECT_EQ(regionRetouchRun(nullptr, &g.img, &g.skin, 50, 45, g.pts, 16), ENGINE_ERR_FORMAT);
}

TEST(RegionRetouch, LabelHelpers)
{
    // Vote: a spot ringed by skin wins; one on the plane's edge or beside other labels loses.
    const char* rows[] = {"SSSSSSSS", "SSSSSSSS", "SSXXSSSS", "SSXXSSSS", "SSSSSSSS", "SSSSSSYY", "SSSSSYYY"};
    MaskPlane m{};
    ASSERT_EQ(planeCreate(nullptr, &m, 8, 7), ENGINE_OK);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 8; ++x)
            m.data[y * m.stride + x] = rows[y][x] == 'X' ? 201 : (rows[y][x] == 'Y' ? 203 : 128);
    m.left = m.top = 0;
    m.right = 8;
    m.bottom = 7;
    EXPECT_TRUE(maskNeighbourVote(&m, 128, 201)) << "8 skin hits, nothing else";
    EXPECT_FALSE(maskNeighbourVote(&m, 128, 203)) << "edge and other labels around";
    // Must follow the votes, as it overwrites the labels they read. The five pixels of 203 reach
    // the threshold 202 and become 128; labels 128 and 201 lie below it and become 0. The return
    // value is the number of pixels set.
    EXPECT_EQ(maskBinarize(&m, 202), 5);
    EXPECT_EQ(m.data[0], 0);
    EXPECT_EQ(m.data[5 * m.stride + 6], 128);
    planeFree(nullptr, &m);

    // Blend: strength 100 and weight 255 take almost all of the new level.
    SamplePlane lv{};
    ASSERT_EQ(samplePlaneAlloc(nullptr, &lv, SAMPLE_U8, 4, 1), ENGINE_OK);
    const uint8_t saved[4] = {100, 100, 100, 255}, weight[4] = {255, 0, 128, 255};
    const uint8_t level[4] = {200, 200, 200, 255};
    // The plane holds the new level on entry and the blended result afterwards. It has a single
    // row, so the stride plays no part in the copy.
    std::memcpy(lv.data, level, 4);
    EXPECT_EQ(regionBlend(weight, 4, &lv, saved, 4, 100), ENGINE_OK);
    // The saved value is weighted with 256 - weight. Weight 255 gives (100 + 51000) >> 8 = 199,
    // just short of 200; weight 128 gives 150; weight 0 returns the saved 100 exactly. For 255 on
    // both sides the sum is 255 * 256, which shifts back to 255 without overflow.
    EXPECT_EQ(lv.data[0], (100 * 1 + 255 * 200) >> 8);
    EXPECT_EQ(lv.data[1], 100);
    EXPECT_EQ(lv.data[2], (100 * 128 + 128 * 200) >> 8);
    EXPECT_EQ(lv.data[3], 255) << "never above 255";
    samplePlaneFree(nullptr, &lv);
}

namespace {

// A mask plane from rows of characters through a value table; box = whole plane.
struct RowsPlane {
    MaskPlane m{};
    RowsPlane(const std::vector<const char*>& rows, int (*value)(char))
    {
        // The width comes from the first row, so the other rows must be at least as long.
        const int w = int(std::strlen(rows[0])), h = int(rows.size());
        EXPECT_EQ(planeCreate(nullptr, &m, w, h), ENGINE_OK);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                m.data[y * m.stride + x] = uint8_t(value(rows[size_t(y)][x]));
        m.left = m.top = 0;
        m.right = w;
        m.bottom = h;
    }
    ~RowsPlane() { planeFree(nullptr, &m); }
};

int charValue(char c)
{
    // Gives each drawing character its own byte, so that expected planes are written in the same
    // alphabet as the input. A dot falls through to 0.
    switch (c) {
    case '#': return 9;
    case 'B': return 77;
    case 'S': return 128;
    case 'L': return 30;
    case 'N': return 250;
    default: return 0;
    }
}

}   // namespace

TEST(RegionRetouch, MarkBoundary)
{
    // The box shrinks by one pixel on each side before marking, so a full 7 x 6 box ends as 1, 1,
    // 6, 5. In the 2 x 2 case left meets right and the box is empty, which must not count as an
    // error.
    struct Case {
        std::vector<const char*> in, out;
        int box[4];   // the box of interest afterwards
    } cases[] = {
        {{".......", ".#####.", ".#####.", ".#####.", ".#####.", "......."},
         {".......", ".BBBBB.", ".B###B.", ".B###B.", ".BBBBB.", "......."},
         {1, 1, 6, 5}},
        // The inner box's own edge counts as boundary; pixels outside it stay.
        {{"#####", "#####", "#####", "#####", "#####"}, {"#####", "#BBB#", "#B#B#", "#BBB#", "#####"}, {1, 1, 4, 4}},
        // No inside: nothing changes, the box still shrinks.
        {{"##", "##"}, {"##", "##"}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        RowsPlane p(c.in, charValue), want(c.out, charValue);
        ASSERT_EQ(maskMarkBoundary(nullptr, &p.m, 9, 77), ENGINE_OK);
        // Compares the whole plane and not just the shrunken box, to catch writes outside it.
        for (int y = 0; y < p.m.height; ++y)
            for (int x = 0; x < p.m.width; ++x)
                EXPECT_EQ(p.m.data[y * p.m.stride + x], want.m.data[y * want.m.stride + x]) << x << "," << y;
        EXPECT_EQ(p.m.left, c.box[0]);
        EXPECT_EQ(p.m.top, c.box[1]);
        EXPECT_EQ(p.m.right, c.box[2]);
        EXPECT_EQ(p.m.bottom, c.box[3]);
    }
}

TEST(RegionRetouch, RegionBrighterThanRim)
{
    // The first two cases place the required contrast between 5 and 10 levels. In the last three
    // the label is darker than its surroundings, 100 against 150, so the true result cannot come
    // from brightness: it is the answer when there is no inside or no rim to compare.
    struct Case {
        int size, block, inside, outside;
        bool want;
        const char* why;
    } cases[] = {
        {9, 3, 160, 150, true, "rim darker by 10"},
        {9, 3, 155, 150, false, "rim darker by only 5"},
        {9, 3, 160, 100, false, "busy rim: mean Laplacian above 32"},
        {9, 2, 100, 150, true, "every pixel on the rim"},
        {9, 0, 100, 150, true, "no pixel of the label"},
        {2, 2, 100, 150, true, "box without inside"},
    };
    for (const Case& c : cases) {
        MaskPlane m{};
        SamplePlane l{};
        ASSERT_EQ(planeCreate(nullptr, &m, c.size, c.size), ENGINE_OK);
        ASSERT_EQ(samplePlaneAlloc(nullptr, &l, SAMPLE_U8, c.size, c.size), ENGINE_OK);
        // Centres the block: size 9 with block 3 covers 3 to 5, with block 2 it covers 3 and 4. A
        // block of 0 leaves the label out, and size 2 with block 2 fills the plane.
        const int b0 = (c.size - c.block) / 2;
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) {
                const bool in = x >= b0 && x < b0 + c.block && y >= b0 && y < b0 + c.block;
                m.data[y * m.stride + x] = in ? 5 : 128;
                l.data[y * l.stride + x] = uint8_t(in ? c.inside : c.outside);
            }
        m.left = m.top = 0;
        m.right = m.bottom = c.size;
        EXPECT_EQ(maskRegionBrighterThanRim(&m, 5, &l), c.want) << c.why;
        planeFree(nullptr, &m);
        samplePlaneFree(nullptr, &l);
    }
}

TEST(RegionRetouch, RelabelBrightSmallIslands)
{
    // Islands of skin (S) and a low label (L) in an empty box; luma 200 except
    // where the row of digits says 1 (luma 100).
    const std::vector<const char*> rows = {"SS........", "SS..SS....", "....SS..SS", "........SS",
                                           ".LL.......", ".LL...SS..", "......SS..", ".........."};
    // Only the skin island at columns 6 and 7 is dimmed, to 100, which is below the limit of 150
    // passed in the call.
    const std::vector<const char*> dim = {"..........", "..........", "..........", "..........",
                                          "..........", "......11..", "......11..", ".........."};
    RowsPlane p(rows, charValue);
    SamplePlane l{};
    ASSERT_EQ(samplePlaneAlloc(nullptr, &l, SAMPLE_U8, 10, 8), ENGINE_OK);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            l.data[y * l.stride + x] = dim[size_t(y)][x] == '1' ? 100 : 200;
    // Each unchanged island fails one condition: two touch the box's border, one carries a label
    // other than skin, and one is too dark. The island at columns 4 and 5 meets them all and
    // becomes 250.
    ASSERT_EQ(maskRelabelBrightSmall(nullptr, &p.m, &l, 250, 150), ENGINE_OK);
    // Only the bright island clear of the box's border changes.
    const std::vector<const char*> want = {"SS........", "SS..NN....", "....NN..SS", "........SS",
                                           ".LL.......", ".LL...SS..", "......SS..", ".........."};
    RowsPlane w(want, charValue);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(p.m.data[y * p.m.stride + x], w.m.data[y * w.m.stride + x]) << x << "," << y;
    samplePlaneFree(nullptr, &l);
}

// The same picture in the packed pair orders Y0 U Y1 V and Y1 V Y0 U is
// retouched the same way. Even columns hold the skin, odd ones a luma below
// the mean's floor of 100, so reading the other pixel of a pair would find no
// skin to retouch at all.
TEST(RegionRetouch, PackedPairOrdersAgree)
{
    std::vector<uint8_t> results[2];
    const LayoutCode layouts[2] = {LAYOUT_YUY2, LAYOUT_Y1VY0U};
    for (int i = 0; i < 2; ++i) {
        Scene s(layouts[i]);
        std::vector<uint8_t> y = s.channel(0);
        // Odd columns are overwritten inside the bright patches as well, so skin and patches
        // remain on even columns only.
        for (int r = 0; r < Scene::H; ++r)
            for (int x = 1; x < Scene::W; x += 2)
                y[size_t(r * Scene::W + x)] = 90;
        SamplePlane p{};
        ASSERT_EQ(samplePlaneAlloc(nullptr, &p, SAMPLE_U8, Scene::W, Scene::H), ENGINE_OK);
        // Copied row by row because the plane's stride may be larger than W.
        for (int r = 0; r < Scene::H; ++r)
            std::memcpy(p.data + r * p.stride, &y[size_t(r * Scene::W)], Scene::W);
        EXPECT_EQ(healPlaneToChannel(&s.img, &p, 0), ENGINE_OK);
        samplePlaneFree(nullptr, &p);
        ASSERT_EQ(regionRetouchRun(nullptr, &s.img, &s.skin, 100, 45, s.pts, 16), ENGINE_OK);
        results[i] = s.channel(0);
        // Without this check the final comparison would also pass if neither layout had been
        // retouched.
        EXPECT_NE(results[i], y) << std::hex << layouts[i] << ": the bright patches are retouched";
    }
    // Both results are unpacked luma, so they can be compared directly although the bytes of the
    // two images are ordered differently.
    EXPECT_EQ(results[0], results[1]);
}
