/*
 * Follows pyramid sets through their life: preparing buffers, placing a band within an image,
 * loading, building, collapsing, storing and freeing. Preparation comes first, then placement, and
 * only then the image transfer, whose last argument is 1 to load and 0 to store. Levels and
 * difference bands may share memory or own separate buffers, so many cases run both ways.
 * Ownership is checked by comparing the outstanding allocation count with a baseline taken at the
 * start, including after allocations refused part-way.
 */
#include "engine_core.h"
#include "engine_testing.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Releases the set on scope exit, which also covers the early return of a failed ASSERT. The set
// must start zeroed, because preparation treats what it finds there as an earlier state to re-use.
struct SetGuard {
    PyramidSet set{};
    ~SetGuard() { pyrFree(nullptr, &set); }
};

// Does the same for an image, so a loop body can leave at any assertion without leaking pixels.
struct ImageGuard {
    EngineImage img{};
    ~ImageGuard() { imageFree(nullptr, &img); }
};

// Smooth content with a little seeded texture: no difference band saturates.
void fillSmooth(EngineImage& img, uint32_t seed)
{
    testimg::Rng rng(seed);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // The base stays in 60..179 and the texture moves it by at most 6, so luma lies within
            // 54..185. Neither the byte packing below nor the luma shift in the round-trip test
            // can overflow.
            const int base = 60 + (x * 2 + y * 3) % 120;
            const uint32_t v = uint32_t(base + rng.uniform(-6, 6));
            // These give 100..139 and 91..140, so each fits its own byte of the packed value.
            const uint32_t c1 = uint32_t(100 + (x + y) % 40), c2 = uint32_t(140 - (x * 3) % 50);
            imageSetPixel(&img, x, y, v << 16 | c1 << 8 | c2);
        }
}

// Sets every byte of the pixel block, row padding included, which writing pixel by pixel would not
// reach.
void fillAll(EngineImage& img, uint8_t value)
{
    // Works on a copy so that the plane pointers filled in here do not alter the caller's image.
    // The copy still addresses the same pixels.
    EngineImage c = img;
    EXPECT_EQ(imageLayoutPlanes(&c), ENGINE_OK);
    int64_t total = 0;
    if (!layoutIsMultiPlane(c.layout)) {
        total = int64_t(c.pitch[0]) * c.height * layoutSampleBytes(c.layout);
    } else {
        // The block runs from plane 0 to the end of the last plane.
        int last = 0;
        // The first null pointer ends the list of planes. The bound on last keeps the index within
        // plane[3].
        while (last < 3 && c.plane[last + 1])
            ++last;
        // Where chroma is also halved vertically, the last plane has half the rows. A tightly
        // packed 64 x 40 I420 image has its last plane at 3200 and 20 rows of 32 bytes, giving
        // 3840 in total.
        const int rows = layoutSubsampling(c.layout) == 2 && last > 0 ? c.height / 2 : c.height;
        total = (c.plane[last] - c.data) + int64_t(rows) * c.pitch[last];
    }
    std::memset(c.data, value, size_t(total));
}

} // namespace

TEST(Pyramid, LevelGeometryOfA200By100Region)
{
    SetGuard g;
    const int32_t size[2] = {200, 100};
    // The level margins m halve with each level, while the band margins d keep their size. Level 0
    // is therefore 200 + 64 + 64 = 328 wide and 100 + 64 + 64 = 228 high.
    const int32_t m[4] = {64, 64, 64, 64}, d[4] = {8, 8, 8, 8};
    ASSERT_EQ(pyrSetInitLevels(nullptr, &g.set, LAYOUT_YUY2, 640, 480, size, m, d, 4, 4, 1), ENGINE_OK);
    pyrLevelGeometry(&g.set, 64, 33, 200, 100, 640, 480);
    ASSERT_EQ(g.set.planeCount, 3);
    const PlanePyramid& y = g.set.planes[0];
    ASSERT_EQ(y.levelCount, 4);
    EXPECT_EQ(y.levels[0].width, 328);
    EXPECT_EQ(y.levels[0].height, 228);
    EXPECT_EQ(y.levels[0].stride, 328);
    EXPECT_EQ(y.levels[0].originX, 64);
    EXPECT_EQ(y.levels[0].originY, 33);
    // Inner size and margins are both halved: 100 + 32 + 32 = 164 and 50 + 32 + 32 = 114. The odd
    // origin 33 rounds down to 16.
    EXPECT_EQ(y.levels[1].width, 164);
    EXPECT_EQ(y.levels[1].height, 114);
    EXPECT_EQ(y.levels[1].originX, 32);
    EXPECT_EQ(y.levels[1].originY, 16);
    EXPECT_EQ(y.levels[1].extentWidth, 320);
    EXPECT_EQ(y.levels[1].extentHeight, 240);
    EXPECT_EQ(y.levels[2].width, 82);
    EXPECT_EQ(y.levels[2].height, 57);
    // The width of 82 is padded to a stride of 84, a multiple of 4, so rows must be stepped by
    // stride and not by width.
    EXPECT_EQ(y.levels[2].stride, 84);
    EXPECT_EQ(y.levels[2].marginLeft, 16);
    EXPECT_EQ(y.levels[3].width, 41);
    // The inner height of 25 rounds down to 12, and 12 + 8 + 8 = 28.
    EXPECT_EQ(y.levels[3].height, 28);
    EXPECT_EQ(y.levels[3].stride, 44);
    EXPECT_EQ(y.levels[3].marginTop, 8);
    EXPECT_EQ(y.details[0].width, 216);
    EXPECT_EQ(y.details[0].height, 116);
    EXPECT_EQ(y.details[0].code, uint32_t(SAMPLE_S8));
    // With sharing on, the band is a view into its level. Its margin is 8 where the level has 64,
    // so it starts 64 - 8 = 56 rows and columns in. Building the band therefore overwrites that
    // part of the level.
    EXPECT_EQ(y.details[0].data, y.levels[0].data + 56 * 328 + 56);
    const SamplePlane& c = g.set.planes[1].levels[0];
    // This layout halves chroma horizontally only: width is 100 + 32 + 32 = 164, while the height,
    // vertical margins and vertical origin stay those of luma.
    EXPECT_EQ(c.width, 164);
    EXPECT_EQ(c.height, 228);
    EXPECT_EQ(c.marginLeft, 32);
    EXPECT_EQ(c.marginTop, 64);
    EXPECT_EQ(c.marginRight, 32);
    EXPECT_EQ(c.marginBottom, 64);
    EXPECT_EQ(c.originX, 32);
    EXPECT_EQ(c.originY, 33);
    EXPECT_EQ(c.extentWidth, 320);
    EXPECT_EQ(c.extentHeight, 480);
}

TEST(Pyramid, PlaneCountsAndSubsampling)
{
    const int32_t size[2] = {20, 12}, m[4] = {8, 8, 8, 8}, d[4] = {4, 4, 4, 4};
    {
        SetGuard g;
        ASSERT_EQ(pyrSetInitLevels(nullptr, &g.set, LAYOUT_YUY2, 64, 40, size, m, d, 3, 0, 1), ENGINE_OK);
        EXPECT_EQ(g.set.planeCount, 1) << "no chroma levels: luma only";
        EXPECT_EQ(pyrBuildAll(nullptr, &g.set), ENGINE_OK);
    }
    {
        SetGuard g;
        ASSERT_EQ(pyrSetInitLevels(nullptr, &g.set, LAYOUT_I420, 64, 40, size, m, d, 3, 2, 0), ENGINE_OK);
        ASSERT_EQ(g.set.planeCount, 3);
        const SamplePlane& c = g.set.planes[2].levels[0];
        EXPECT_EQ(c.extentWidth, 32);
        EXPECT_EQ(c.extentHeight, 20);
        EXPECT_EQ(c.marginLeft, 4);
        EXPECT_EQ(c.marginBottom, 4);
        // The inner width of 20 and the margins of 8 are halved for chroma, giving 10 and 4.
        EXPECT_EQ(c.width, 4 + 10 + 4);
        EXPECT_EQ(g.set.planes[2].details[0].marginLeft, 4) << "band margins are not scaled";
        EXPECT_EQ(g.set.planes[2].levelCount, 2);
        EXPECT_NE(g.set.planes[0].details[0].data, g.set.planes[0].levels[0].data) << "own band buffers";
    }
    // Bad layouts and a set asked to grow.
    SetGuard g;
    EXPECT_EQ(pyrSetInitLevels(nullptr, &g.set, 0x70000013u, 64, 40, size, m, d, 3, 2, 1), ENGINE_ERR_FORMAT);
    EXPECT_EQ(pyrSetInitLevels(nullptr, &g.set, 0x20000010u, 64, 40, size, m, d, 3, 2, 1), ENGINE_ERR_FORMAT);
    ASSERT_EQ(pyrSetInitLevels(nullptr, &g.set, LAYOUT_YUY2, 64, 40, size, m, d, 3, 0, 1), ENGINE_OK);
    // The first preparation fixes what the set can hold, here one plane of three levels. Asking
    // for chroma planes or a fourth level is refused, while two levels fit and simply lower the
    // count.
    EXPECT_EQ(pyrSetInitLevels(nullptr, &g.set, LAYOUT_YUY2, 64, 40, size, m, d, 3, 2, 1), ENGINE_ERR_SIZE);
    EXPECT_EQ(pyrSetInitLevels(nullptr, &g.set, LAYOUT_YUY2, 64, 40, size, m, d, 4, 0, 1), ENGINE_ERR_SIZE);
    EXPECT_EQ(pyrSetInitLevels(nullptr, &g.set, LAYOUT_YUY2, 64, 40, size, m, d, 2, 0, 1), ENGINE_OK);
    EXPECT_EQ(g.set.planes[0].levelCount, 2);
}

TEST(Pyramid, OneLevelAndFreeing)
{
    // Tests compare with this baseline and not with zero, so memory held elsewhere does not
    // disturb them.
    const int64_t before = memTestOutstanding();
    {
        PyramidSet set{};
        const int32_t size[2] = {16, 8};
        ASSERT_EQ(pyrSetInitLevels(nullptr, &set, LAYOUT_YUY2, 32, 16, size, nullptr, nullptr, 1, 1, 1), ENGINE_OK);
        // A single level has no bands, so building and collapsing have nothing to combine and must
        // still succeed.
        EXPECT_EQ(pyrCollapsePlane(nullptr, &set.planes[0]), ENGINE_OK);
        EXPECT_EQ(pyrBuild(nullptr, &set.planes[0], nullptr), ENGINE_OK);
        pyrFree(nullptr, &set);
        EXPECT_EQ(set.planes, nullptr);
        EXPECT_EQ(set.planeCount, 0);
    }
    {
        PyramidSet set{};
        const int32_t size[2] = {16, 8}, m[4] = {8, 8, 8, 8}, d[4] = {2, 2, 2, 2};
        ASSERT_EQ(pyrSetInitLevels(nullptr, &set, LAYOUT_YUY2, 32, 16, size, m, d, 3, 2, 1), ENGINE_OK);
        // Re-preparing keeps arrays and buffers; freeing releases every one once.
        ASSERT_EQ(pyrSetAllocLevels(nullptr, &set, LAYOUT_YUY2, 32, 16, size, m, d, 3, 2, 1), ENGINE_OK);
        pyrFree(nullptr, &set);
        EXPECT_EQ(set.planes, nullptr);
    }
    EXPECT_EQ(memTestOutstanding(), before);

    // An allocation refused part-way: what was made is released by pyrFree.
    for (int fail = 0; fail < 12; ++fail) {
        PyramidSet set{};
        const int32_t size[2] = {16, 8}, m[4] = {8, 8, 8, 8}, d[4] = {2, 2, 2, 2};
        // Each pass moves the refused allocation one step later, so the set is left half-made at a
        // different point each time. Separate band buffers (share 0) add more such points.
        memTestFailAfter(fail);
        const EngineStatus st = pyrSetInitLevels(nullptr, &set, LAYOUT_YUY2, 32, 16, size, m, d, 3, 2, 0);
        // The refusal setting outlives the call, so it is switched off before the cleanup and the
        // next pass.
        memTestFailAfter(-1);
        // Success is accepted too, since a late refusal point may lie beyond the last allocation.
        EXPECT_TRUE(st == ENGINE_ERR_NO_MEMORY || st == ENGINE_OK) << st;
        pyrFree(nullptr, &set);
        EXPECT_EQ(memTestOutstanding(), before) << "fail at " << fail;
    }
}

// A set prepared again without pyrFree may get fewer levels, smaller margins or
// the other share flag: every buffer is still freed exactly once, none leaks,
// and the bands of the new preparation share (or own) as asked.
TEST(Pyramid, RepreparedSetsFreeEveryBufferOnce)
{
    // One preparation of the set. A non-zero share makes the bands views into their levels.
    struct Prep {
        int levels;
        int margin;
        int share;
    };
    const struct {
        Prep first, second;
    } cases[] = {
        {{4, 16, 1}, {2, 8, 1}}, // fewer levels, smaller margins: the old top band viewed level 1
        {{3, 16, 0}, {3, 16, 1}}, // own bands become views
        {{3, 16, 1}, {3, 8, 0}},  // views become own bands while the levels move
        {{4, 16, 0}, {2, 8, 0}},
    };
    const int64_t before = memTestOutstanding();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first.levels << "/" << c.first.margin << "/" << c.first.share << " -> "
                                        << c.second.levels << "/" << c.second.margin << "/" << c.second.share);
        PyramidSet set{};
        const int32_t size[2] = {24, 20}, d[4] = {4, 4, 4, 4};
        const int32_t m1[4] = {c.first.margin, c.first.margin, c.first.margin, c.first.margin};
        const int32_t m2[4] = {c.second.margin, c.second.margin, c.second.margin, c.second.margin};
        ASSERT_EQ(pyrSetInitLevels(nullptr, &set, LAYOUT_I420, 48, 40, size, m1, d, c.first.levels, 0, c.first.share),
                  ENGINE_OK);
        // Runs on the same set with no free in between, so it must sort out which old buffers are
        // owned and which are views before it re-uses or releases them.
        ASSERT_EQ(
            pyrSetInitLevels(nullptr, &set, LAYOUT_I420, 48, 40, size, m2, d, c.second.levels, 0, c.second.share),
            ENGINE_OK);
        const PlanePyramid& pp = set.planes[0];
        // A pyramid of n levels has n - 1 bands, since the last level has no coarser one to differ
        // from.
        for (int i = 0; i + 1 < pp.levelCount; ++i) {
            const SamplePlane &lv = pp.levels[i], &band = pp.details[i];
            // Compares the first inner samples, because the data pointers differ even when memory
            // is shared. With margins 8 and 4 the band's data starts 4 rows and columns inside the
            // level's.
            const uint8_t* levelInner = lv.data + lv.marginTop * lv.stride + lv.marginLeft;
            const uint8_t* bandInner = band.data + band.marginTop * band.stride + band.marginLeft;
            EXPECT_EQ(bandInner == levelInner, c.second.share != 0) << "level " << i;
        }
        // Placing, building and collapsing makes real use of the re-prepared buffers before the
        // count is checked.
        pyrLevelGeometry(&set, 8, 10, 24, 20, 48, 40);
        EXPECT_EQ(pyrBuildAll(nullptr, &set), ENGINE_OK);
        EXPECT_EQ(pyrCollapsePlane(nullptr, &set.planes[0]), ENGINE_OK);
        pyrFree(nullptr, &set);
        EXPECT_EQ(memTestOutstanding(), before);
    }
}

// Loading a band, building, collapsing without change and storing gives back
// the band's pixels exactly and writes nothing outside the band.
TEST(Pyramid, BuildCollapseRoundTripIsExact)
{
    // A rectangle in image pixels: left, top, width and height.
    struct Band {
        int x, y, w, h;
    };
    const LayoutCode layouts[] = {LAYOUT_YUY2, LAYOUT_UYVY, LAYOUT_Y1VY0U, LAYOUT_GROUP8, LAYOUT_I420,
                                  LAYOUT_NV21, LAYOUT_NV16, LAYOUT_I422,  LAYOUT_YUV444P, LAYOUT_YCC,
                                  LAYOUT_BGR};
    // An interior band, the top left corner, the bottom right corner, the whole image, and one
    // touching the top, right and bottom. All positions and sizes are even, so no chroma sample is
    // shared between a pixel inside the band and one outside.
    const Band bands[] = {{8, 6, 24, 16}, {0, 0, 24, 12}, {40, 24, 24, 16}, {0, 0, 64, 40}, {16, 0, 48, 40}};
    for (LayoutCode layout : layouts) {
        for (int share = 0; share < 2; ++share) {
            for (const Band& b : bands) {
                for (int chroma = 0; chroma < 2; ++chroma) {
                    SCOPED_TRACE(testing::Message() << std::hex << layout << std::dec << " band " << b.x << ","
                                                    << b.y << " " << b.w << "x" << b.h << " share " << share
                                                    << " chroma " << chroma);
                    const int W = 64, H = 40, L = 3;
                    ImageGuard src, dst;
                    ASSERT_EQ(imageCreate(nullptr, &src.img, layout, W, H), ENGINE_OK);
                    ASSERT_EQ(imageCreate(nullptr, &dst.img, layout, W, H), ENGINE_OK);
                    // Gives padding and any other byte that the pixel writes skip a defined value.
                    fillAll(src.img, 0);
                    fillSmooth(src.img, uint32_t(layout + b.x));
                    fillAll(dst.img, 0xEE);
                    // An untouched twin of the destination. A stray write outside the band, or to
                    // chroma in a luma-only store, shows up as a difference from it.
                    EngineImage sentinel{};
                    ASSERT_EQ(imageCreate(nullptr, &sentinel, layout, W, H), ENGINE_OK);
                    fillAll(sentinel, 0xEE);

                    SetGuard g;
                    const int32_t size[2] = {b.w, b.h}, m[4] = {16, 16, 16, 16}, d[4] = {4, 4, 4, 4};
                    // Without chroma levels the set has a luma plane alone, which selects the
                    // weaker comparisons further down.
                    ASSERT_EQ(pyrSetInitLevels(nullptr, &g.set, layout, W, H, size, m, d, L, chroma ? 2 : 0, share),
                              ENGINE_OK);
                    pyrLevelGeometry(&g.set, b.x, b.y, b.w, b.h, W, H);
                    ASSERT_EQ(pyrImageTransfer(&g.set, &src.img, 1), ENGINE_OK);
                    ASSERT_EQ(pyrBuildAll(nullptr, &g.set), ENGINE_OK);
                    // Collapsing adds the bands back from the coarsest level to level 0. It works
                    // on one plane at a time, so chroma needs its own call.
                    for (int p = 0; p < g.set.planeCount; ++p)
                        ASSERT_EQ(pyrCollapsePlane(nullptr, &g.set.planes[p]), ENGINE_OK);
                    ASSERT_EQ(pyrImageTransfer(&g.set, &dst.img, 0), ENGINE_OK);

                    // True when each sample of a pixel went through the pyramid. Then the whole
                    // packed pixel must match, not just its luma.
                    const bool allPlanes = uint32_t(g.set.planeCount) == layoutSamples(layout);
                    for (int y = 0; y < H; ++y)
                        for (int x = 0; x < W; ++x) {
                            const bool inside = x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h;
                            const uint32_t got = imageGetPixel(&dst.img, x, y);
                            if (!inside) {
                                ASSERT_EQ(got, imageGetPixel(&sentinel, x, y)) << "outside " << x << "," << y;
                                continue;
                            }
                            const uint32_t want = imageGetPixel(&src.img, x, y);
                            if (allPlanes) {
                                ASSERT_EQ(got, want) << x << "," << y;
                            } else if (layout == LAYOUT_BGR) {
                                // Luma only: storing the unchanged luma leaves the pixel as the sentinel's
                                // colour moved by the luma difference; compare the luma instead.
                                const uint32_t r = (want >> 0) & 255, gg = (want >> 8) & 255, bb = (want >> 16) & 255;
                                // The weights sum to 32769, almost exactly 1 << 15, and 16384
                                // rounds to nearest. Red 250, green 100 and blue 20 give 136.
                                const uint32_t luma = (9798 * r + 19235 * gg + 3736 * bb + 16384) >> 15;
                                const uint32_t gr = (got >> 0) & 255, ggr = (got >> 8) & 255, gb = (got >> 16) & 255;
                                const uint32_t gl = (9798 * gr + 19235 * ggr + 3736 * gb + 16384) >> 15;
                                // The destination starts as grey 238, so a source luma of 120
                                // moves each colour byte by -118. Source luma stays within
                                // 54..185, so no byte clamps, and the tolerance of 1 absorbs
                                // rounding alone.
                                ASSERT_NEAR(double(gl), double(luma), 1.0) << x << "," << y;
                            } else {
                                // Luma is the top byte of the packed pixel and the two chroma
                                // samples are the low 16 bits, so one can change while the other
                                // is kept.
                                ASSERT_EQ(got >> 16, want >> 16) << "luma " << x << "," << y;
                                ASSERT_EQ(got & 0xFFFF, imageGetPixel(&sentinel, x, y) & 0xFFFF) << "chroma kept";
                            }
                        }
                    imageFree(nullptr, &sentinel);
                }
            }
        }
    }
}

// The origin-only placement trims widths and heights at the extent like the
// full placement, so with the prepared band size both give the same records;
// moving back does not grow what was trimmed. Then the conditional forms.
TEST(Pyramid, OriginPlacementAndConditionalForms)
{
    const int64_t before = memTestOutstanding();
    const int32_t size[2] = {24, 20}, m[4] = {8, 8, 8, 8}, d[4] = {4, 4, 4, 4};
    {
        SetGuard a, b;
        ASSERT_EQ(pyrSetInitLevels(nullptr, &a.set, LAYOUT_I420, 48, 40, size, m, d, 3, 2, 1), ENGINE_OK);
        ASSERT_EQ(pyrSetInitLevels(nullptr, &b.set, LAYOUT_I420, 48, 40, size, m, d, 3, 2, 1), ENGINE_OK);
        // A band 24 wide placed at 32 would end at 56, past the extent of 48, so both placements
        // must cut its inner width to 16.
        pyrLevelOrigins(&a.set, 32, 10, 48, 40);
        pyrLevelGeometry(&b.set, 32, 10, 24, 20, 48, 40);
        auto same = [](const SamplePlane& x, const SamplePlane& y) {
            return x.originX == y.originX && x.originY == y.originY && x.width == y.width && x.height == y.height &&
                   x.marginLeft == y.marginLeft && x.marginRight == y.marginRight;
        };
        for (int p = 0; p < 3; ++p)
            for (int i = 0; i < a.set.planes[p].levelCount; ++i) {
                EXPECT_TRUE(same(a.set.planes[p].levels[i], b.set.planes[p].levels[i])) << p << " level " << i;
                if (i + 1 < a.set.planes[p].levelCount) {
                    EXPECT_TRUE(same(a.set.planes[p].details[i], b.set.planes[p].details[i])) << p << " band " << i;
                }
            }
        const SamplePlane& l0 = a.set.planes[0].levels[0];
        EXPECT_EQ(l0.width - l0.marginLeft - l0.marginRight, 48 - 32) << "inner area ends at the extent";
        EXPECT_EQ(a.set.planes[1].levels[0].originX, 16);
        EXPECT_EQ(a.set.planes[1].levels[0].originY, 5);
        // This call takes no band size, so it has only the trimmed widths in the records to work
        // from. Getting the full size back needs the form that is given the width and height.
        pyrLevelOrigins(&a.set, 0, 0, 48, 40);
        EXPECT_EQ(l0.originX, 0);
        EXPECT_EQ(l0.width, 8 + 16 + 8) << "trimmed widths stay trimmed";

        // Conditional forms leave prepared records alone.
        PlanePyramid* planes = a.set.planes;
        // These pointers are kept so the checks below can tell re-use from a fresh allocation with
        // equal contents.
        SamplePlane* levels = planes[0].levels;
        uint8_t* data = levels[0].data;
        EXPECT_EQ(pyrSetAllocIfMissing(nullptr, &a.set, 3, 3, 2), ENGINE_OK);
        EXPECT_EQ(pyrPlaneAllocLevelsIfMissing(nullptr, &planes[0], 3), ENGINE_OK);
        EXPECT_EQ(pyrLevelsAllocAlias(nullptr, &planes[0], 16, 48, 40, size, m, d, 3, 1), ENGINE_OK);
        EXPECT_EQ(a.set.planes, planes);
        EXPECT_EQ(planes[0].levels, levels);
        EXPECT_EQ(levels[0].data, data) << "buffers are re-used";
    }

    // Records without buffers: allocated only when missing, released alone.
    PlanePyramid pp{};
    ASSERT_EQ(pyrPlaneAllocLevelsIfMissing(nullptr, &pp, 3), ENGINE_OK);
    ASSERT_NE(pp.levels, nullptr);
    // Levels and bands sit in one array, bands after the three levels, so the details pointer must
    // not be freed on its own.
    EXPECT_EQ(pp.details, pp.levels + 3);
    pyrPlaneFreeRecords(nullptr, &pp);
    EXPECT_EQ(pp.levels, nullptr);
    EXPECT_EQ(pp.levelCount, 0);
    // A count with a null levels pointer shows that the conditional free decides by the pointer.
    // The plain free above resets the count to 0, whereas this one returns without touching it.
    pp.levelCount = 5;
    pyrPlaneFreeIfPresent(nullptr, &pp);
    EXPECT_EQ(pp.levelCount, 5) << "nothing to free: the plane is left alone";
    PyramidSet empty{};
    ASSERT_EQ(pyrSetAllocIfMissing(nullptr, &empty, 1, 2, 0), ENGINE_OK);
    EXPECT_EQ(empty.planes[0].levelCount, 2);
    pyrFree(nullptr, &empty);
    EXPECT_EQ(memTestOutstanding(), before);
}

// The zeroed preparation hands out all-zero buffers even where the heap gives
// back blocks that a previous set dirtied, and frees like the plain one when an
// allocation is refused part-way.
TEST(Pyramid, ZeroedSetsStartAllZero)
{
    const int32_t size[2] = {40, 24}, m[4] = {16, 16, 16, 16}, d[4] = {4, 4, 4, 4};
    // Calls fn on each level and each band of the set. Shared bands are visited a second time
    // through their level, which does no harm to filling or counting.
    auto each = [](PyramidSet& set, auto fn) {
        for (int32_t p = 0; p < set.planeCount; ++p) {
            const PlanePyramid& pp = set.planes[p];
            for (int32_t i = 0; i < pp.levelCount; ++i) {
                fn(pp.levels[i]);
                if (i + 1 < pp.levelCount)
                    fn(pp.details[i]);
            }
        }
    };
    // Counts whole rows by stride, so the padding after the width is filled and checked as well.
    auto bytes = [](const SamplePlane& s) { return size_t(s.stride) * size_t(s.height) * size_t(sampleBytes(s.code)); };
    for (int32_t share = 0; share <= 1; ++share) {
        {
            SetGuard dirty;
            // This set has the same sizes as the one tested and is freed at the end of the block,
            // so the heap is likely to hand its dirtied memory straight back. Without it, fresh
            // pages could be zero by luck.
            ASSERT_EQ(pyrSetInitLevels(nullptr, &dirty.set, LAYOUT_YUY2, 96, 64, size, m, d, 3, 2, share), ENGINE_OK);
            each(dirty.set, [&](const SamplePlane& s) { std::memset(s.data, 0xA5, bytes(s)); });
        }
        SetGuard g;
        ASSERT_EQ(pyrSetInitLevelsZeroed(nullptr, &g.set, LAYOUT_YUY2, 96, 64, size, m, d, 3, 2, share), ENGINE_OK);
        ASSERT_EQ(g.set.planeCount, 3);
        size_t nonZero = 0;
        // Counting the bytes gives one failure message in place of one for each wrong byte.
        each(g.set, [&](const SamplePlane& s) {
            for (size_t k = 0; k < bytes(s); ++k)
                nonZero += s.data[k] != 0;
        });
        EXPECT_EQ(nonZero, 0u) << "share " << share;
    }
    // Taken after the sets above have left scope, so their buffers are not part of the baseline.
    const int64_t before = memTestOutstanding();
    for (int fail = 0; fail < 12; ++fail) {
        PyramidSet set{};
        memTestFailAfter(fail);
        // With share 0 the bands need zeroed buffers of their own, so refusals also land between a
        // level and its band.
        const EngineStatus st = pyrSetInitLevelsZeroed(nullptr, &set, LAYOUT_YUY2, 96, 64, size, m, d, 3, 2, 0);
        memTestFailAfter(-1);
        EXPECT_TRUE(st == ENGINE_ERR_NO_MEMORY || st == ENGINE_OK) << st;
        pyrFree(nullptr, &set);
        EXPECT_EQ(memTestOutstanding(), before) << "fail at " << fail;
    }
}
