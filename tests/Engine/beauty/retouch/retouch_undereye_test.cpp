// Under-eye lightening: crescent drawing, lift curves, mask routines, lift,
// detail blend, area bounds and the whole feature on a small photo.
#include "beauty_face.h"
#include "retouch_undereye.h"

#include "test_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Wraps a tightly packed w x h vector as a mask plane whose bounds cover all of it. The plane
// borrows the pixels, so the vector must outlive it and keep its size.
MaskPlane view(std::vector<uint8_t>& px, int w, int h)
{
    MaskPlane m{};
    m.data = px.data();
    m.stride = w;
    m.width = w;
    m.height = h;
    m.right = w;
    m.bottom = h;
    return m;
}

// Flat photo with a chosen luma and fixed chroma (Cb 110, Cr 150), so a change in a single byte
// can be told from the known start. The view borrows buf, and rows carry 4 spare bytes after their
// pixels.
struct Yuy2Photo {
    int w, h, pitch;
    std::vector<uint8_t> buf;
    BeautyImageView view{};
    Yuy2Photo(int width, int height, uint8_t y) : w(width), h(height), pitch(width * 2 + 4)
    {
        buf.assign(size_t(pitch) * h, 0);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; x += 2) {
                uint8_t* p = &buf[size_t(r) * pitch + 2 * x];
                p[0] = y;
                p[1] = 110;
                p[2] = y;
                p[3] = 150;
            }
        view.width = w;
        view.height = h;
        view.format = BEAUTY_FORMAT_YUY2;
        view.pitch[0] = pitch;
        view.data = buf.data();
    }
    // Returned as int so that failed checks print a number and not a character.
    int Y(int x, int y) const { return buf[size_t(y) * pitch + 2 * x]; }
};

} // namespace

TEST(UnderEye, CrescentDrawingAndLiftCurves)
{
    const uint8_t* t = underEyeTemplate();
    int on = 0;
    for (int i = 0; i < UNDER_EYE_TEMPLATE_W * UNDER_EYE_TEMPLATE_H; ++i) {
        ASSERT_TRUE(t[i] == 0 || t[i] == 255);
        on += t[i] == 255;
    }
    // The total catches a changed pixel that the probes below would miss.
    EXPECT_EQ(on, 3821);
    // Rows spot-checked against the drawing: (row, column, value).
    const int probes[][3] = {{19, 60, 0},  {20, 101, 0}, {20, 102, 255}, {29, 14, 255}, {29, 111, 255},
                             {29, 13, 0},  {39, 111, 0}, {39, 112, 255}, {69, 50, 0},   {75, 61, 255},
                             {76, 59, 0}, {72, 80, 0},  {72, 84, 255}};
    // Several probes sit on both sides of an edge: in row 20, column 101 is off and 102 is on; in
    // row 29, column 13 is off and 14 is on.
    for (const auto& p : probes)
        EXPECT_EQ(t[p[0] * UNDER_EYE_TEMPLATE_W + p[1]], p[2]) << p[0] << "," << p[1];

    const double g[3] = {0.92, 0.88, 0.80};
    // Index and size of the greatest lift for each curve. For exponent 0.92, input 65 becomes 255
    // * (65 / 255)^0.92 = 72.5, rounded to 73, a lift of 8.
    const int peak[3][2] = {{65, 8}, {63, 12}, {67, 21}};
    for (int k = 0; k < 3; ++k) {
        const uint8_t* c = underEyeCurve(k);
        int best = 0, at = -1;
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(c[i], int(std::lround(255.0 * std::pow(i / 255.0, g[k])))) << k << " " << i;
            // Entry 0 has no predecessor. From 1 on the curve may not fall, so a brighter input
            // never ends up darker than a dimmer one.
            if (i > 0) {
                EXPECT_GE(c[i], c[i - 1]);
            }
            // The strict comparison keeps the first index when several share the same lift, and
            // the expected positions rely on that.
            if (c[i] - i > best) {
                best = c[i] - i;
                at = i;
            }
        }
        EXPECT_EQ(c[0], 0);
        EXPECT_EQ(c[255], 255);
        EXPECT_EQ(at, peak[k][0]);
        EXPECT_EQ(best, peak[k][1]);
    }
}

TEST(UnderEye, HalfPlaneCutAndTriangleWarp)
{
    // Line from (0, 0) to (4, 4): pixels right of the diagonal (x > y) are cleared, the line itself stays.
    std::vector<uint8_t> px(25, 9);
    // The box ends are exclusive, so {0, 0, 5, 5} takes in the whole 5 x 5 plane.
    const int32_t box[4] = {0, 0, 5, 5}, a[2] = {0, 0}, b[2] = {4, 4};
    maskCutHalfPlane(px.data(), 5, box, a, b);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(px[y * 5 + x], x > y ? 0 : 9) << x << "," << y;

    // The identity map copies the source; the larger value is kept.
    std::vector<uint8_t> src(16 * 16), dst(16 * 16, 0);
    // Each pixel's value is its own index, so a shift of even one pixel in the warp would show as
    // a wrong value.
    for (int i = 0; i < 256; ++i)
        src[i] = uint8_t(i);
    // The source holds 85 at (5, 5), so the 255 placed here must survive.
    dst[5 * 16 + 5] = 255;
    MaskPlane s = view(src, 16, 16), d = view(dst, 16, 16);
    const int32_t tri[3][2] = {{0, 0}, {15, 0}, {0, 15}};
    EXPECT_EQ(maskWarpTriangle(&s, tri, tri, &d), 0);
    // The loop also checks pixels beyond the slanted side, such as (14, 14). The warp therefore
    // fills the bounding box of the target triangle, not just its inside.
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            EXPECT_EQ(dst[y * 16 + x], (x == 5 && y == 5) ? 255 : src[y * 16 + x]) << x << "," << y;
    EXPECT_EQ(dst[15 * 16 + 15], 0);  // the last row and column have no bilinear neighbour

    // Collinear target points (a very small eye) draw nothing.
    std::vector<uint8_t> flat(256, 0);
    MaskPlane f = view(flat, 16, 16);
    // `line` has three points on one diagonal and `same` has two equal corners. Both have zero
    // area, so no mapping back to the source can be computed.
    const int32_t line[3][2] = {{2, 2}, {4, 4}, {8, 8}}, same[3][2] = {{3, 3}, {3, 3}, {3, 9}};
    EXPECT_EQ(maskWarpTriangle(&s, tri, line, &f), 1);
    EXPECT_EQ(maskWarpTriangle(&s, tri, same, &f), 1);
    // The return value 1 has to come with an untouched target.
    EXPECT_EQ(std::count(flat.begin(), flat.end(), 0), 256);
}

TEST(UnderEye, SmallBlobsDroppedAndDetailBlend)
{
    // 4 pixels in an L (dropped), 5 pixels joined only diagonally (kept), a lone pixel (dropped).
    std::vector<uint8_t> px(12 * 8, 0);
    const int four[][2] = {{1, 1}, {1, 2}, {1, 3}, {2, 3}};
    const int five[][2] = {{5, 1}, {6, 2}, {7, 3}, {8, 4}, {9, 5}};
    for (const auto& p : four)
        px[p[1] * 12 + p[0]] = 255;
    for (const auto& p : five)
        px[p[1] * 12 + p[0]] = 255;
    px[6 * 12 + 2] = 255;
    MaskPlane m = view(px, 12, 8);
    ASSERT_EQ(maskDropSmallBlobs(nullptr, &m), 0);
    // Four pixels are too few even when joined side by side, while five touching just at their
    // corners count as one blob and stay.
    for (const auto& p : four)
        EXPECT_EQ(px[p[1] * 12 + p[0]], 0);
    for (const auto& p : five)
        EXPECT_EQ(px[p[1] * 12 + p[0]], 128);
    EXPECT_EQ(px[6 * 12 + 2], 0);

    // Blend at the driver's amount 75 (a = 192): (amount, weight, detail) -> detail.
    const int cases[][4] = {{75, 255, -10, -2}, {75, 255, 20, 5},  {75, 128, -10, -6}, {100, 255, -10, 0},
                            {0, 255, -10, -10}, {0, 255, 37, 37},  {75, 255, -128, -32}};
    for (const auto& c : cases) {
        // Details are signed values kept in unsigned bytes: -10 is stored as 246 and has to be
        // cast back before comparing.
        uint8_t detail = uint8_t(int8_t(c[2]));
        uint8_t w = uint8_t(c[1]), mark = 128;
        MaskPlane weight{};
        weight.data = &w;
        // All planes here are a single pixel, so the strides, sizes and bounds are 1.
        weight.stride = weight.width = weight.height = weight.right = weight.bottom = 1;
        underEyeDetailBlend(&detail, 1, c[0], &weight, &mark, 1);
        EXPECT_EQ(int8_t(detail), c[3]) << c[0] << " " << c[1] << " " << c[2];
    }
    // Unmarked details stay.
    uint8_t detail = uint8_t(int8_t(-10)), w = 255, mark = 0;
    MaskPlane weight{};
    weight.data = &w;
    weight.stride = weight.width = weight.height = weight.right = weight.bottom = 1;
    // The same amount, weight and detail gave -2 above. With mark 0 the detail is left as it was.
    underEyeDetailBlend(&detail, 1, 75, &weight, &mark, 1);
    EXPECT_EQ(int8_t(detail), -10);
}

TEST(UnderEye, LiftOfTheCoarseLevel)
{
    // A flat level of 65 under full weight: the 0.92 curve lifts it by 8; amount 75 applies three quarters.
    struct Case {
        // At amount 75 the lift of 8 becomes 6, hence 71. A flat chroma level already equals its
        // local mean and stays at 65. Value 200 rises to 210, which is the third curve's entry, so
        // the curve depends on the brightness.
        int value, amount, isLuma, expected;
    } cases[] = {{65, 100, 1, 73}, {65, 75, 1, 71}, {65, 0, 1, 65}, {65, 100, 0, 65}, {200, 100, 1, 210}};
    for (const Case& c : cases) {
        // The weight plane is 4 x 4 while the level is 16 x 10, so weights are looked up by
        // scaling the position, here by an uneven 2.5 vertically.
        std::vector<uint8_t> level(16 * 10, uint8_t(c.value)), wpx(4 * 4, 255);
        SamplePlane lv{};
        lv.data = level.data();
        lv.code = SAMPLE_U8;
        lv.width = 16;
        lv.height = 10;
        lv.stride = 16;
        MaskPlane w = view(wpx, 4, 4);
        ASSERT_EQ(underEyeLift(nullptr, &lv, c.amount, &w, c.isLuma), 0);
        for (uint8_t v : level)
            ASSERT_EQ(v, c.expected) << c.value << " " << c.amount << " " << c.isLuma;
    }
    EXPECT_EQ(underEyeCurve(2)[200], 210);

    // A luma sample brighter than its curved local mean is never darkened;
    // chroma is pulled towards its local mean; weight 0 leaves samples alone.
    std::vector<uint8_t> luma(16 * 16), chroma(16 * 16), wpx(4 * 4, 255);
    testimg::Rng rng(7);
    // Both planes start from the same bytes, so `before` serves as the reference for luma and
    // chroma alike.
    for (int i = 0; i < 256; ++i)
        luma[i] = chroma[i] = uint8_t(rng.uniform(40, 220));
    for (int x = 0; x < 4; ++x)
        wpx[x] = 0;  // the top quarter of the level
    const std::vector<uint8_t> before = luma;
    MaskPlane w = view(wpx, 4, 4);
    SamplePlane lv{luma.data(), SAMPLE_U8, 16, 16, 16, 0, 0, 0, 0, 0, 0, 16, 16};
    SamplePlane cv{chroma.data(), SAMPLE_U8, 16, 16, 16, 0, 0, 0, 0, 0, 0, 16, 16};
    ASSERT_EQ(underEyeLift(nullptr, &lv, 100, &w, 1), 0);
    ASSERT_EQ(underEyeLift(nullptr, &cv, 100, &w, 0), 0);
    int pulled = 0;
    for (int i = 0; i < 256; ++i) {
        EXPECT_GE(luma[i], before[i]);
        // One weight row spans 4 rows of 16 samples, so the zero weights cover indices 0 to 63.
        if (i < 64) {
            EXPECT_EQ(luma[i], before[i]);
            EXPECT_EQ(chroma[i], before[i]);
        }
        pulled += chroma[i] != before[i];
    }
    // 192 samples have weight, and more than half of them must have moved. Without this check a
    // chroma pass that did nothing would go unnoticed.
    EXPECT_GT(pulled, 100);
}

TEST(UnderEye, AreaBounds)
{
    // Boxes are left, top, right, bottom, with edges on multiples of 16 unless the image cuts them
    // off. In the first case the quad's x range of 10 to 70 widens to 0 to 80; in the second, the
    // 75-pixel width stops it at 75. The top edge reaches well above the quad, from 50 up to 16.
    struct Case {
        LandmarkPoint quad[4];
        int w, h, margin;
        int box[4];
    } cases[] = {
        {{{10, 50}, {40, 60}, {70, 50}, {40, 80}}, 200, 200, 2, {0, 16, 80, 96}},
        // Near the border the rounded box is clamped to the image.
        {{{10, 50}, {40, 60}, {70, 50}, {40, 80}}, 75, 90, 2, {0, 16, 75, 90}},
        {{{100, 100}, {120, 110}, {140, 100}, {120, 130}}, 400, 400, 0, {96, 80, 144, 144}},
    };
    for (const Case& c : cases) {
        int32_t box[4];
        underEyeBounds(box, c.quad, c.w, c.h, c.margin);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(box[k], c.box[k]) << k;
    }
    // An empty box changes nothing.
    Yuy2Photo ph(32, 32, 60);
    const std::vector<uint8_t> before = ph.buf;
    EngineImage img{};
    beautyImageFromView(&img, &ph.view);
    // Left equals right, so the box has height but no width. The call must return success rather
    // than an error.
    const int32_t empty[4] = {16, 16, 16, 32};
    const LandmarkPoint quad[4] = {{16, 16}, {16, 16}, {16, 16}, {16, 16}};
    EXPECT_EQ(underEyeRegion(nullptr, &img, 75, empty, quad, 1), 0);
    EXPECT_EQ(ph.buf, before);
}

TEST(UnderEye, FeatureLightensBelowTheEyesOnly)
{
    // Eyes at (20..36, 20) and (76..92, 20): the areas are (0, 0, 48, 48) and (64, 0, 112, 48).
    LandmarkPoint pts[16] = {};
    // Entries 0 and 3 are the corners of one eye, 4 and 7 those of the other.
    pts[0] = {20, 20};
    pts[3] = {36, 20};
    pts[4] = {76, 20};
    pts[7] = {92, 20};
    struct Case {
        FaceBox box;
        int amount;   // under-eye amount before the call (the entry sets 75)
        // The second face box ends at x 90, short of the eye corner at 92. Nothing changes then,
        // not even below the first eye, which lies wholly inside the box.
        bool changes;
    } cases[] = {{{0, 0, 127, 63}, 0, true}, {{0, 0, 90, 63}, 75, false}};
    for (const Case& c : cases) {
        Yuy2Photo ph(128, 64, 60);
        const std::vector<uint8_t> before = ph.buf;
        BeautyFace* f = nullptr;
        ASSERT_EQ(beautyFaceCreate(nullptr, 0x100000, &f), 0);
        FaceBox box = c.box;
        int32_t angle = 0;
        LandmarkRef ref{pts, 16};
        BeautyFaceInput in{&box, &angle, &ref, 1, 0};
        ASSERT_EQ(beautyFaceSetInput(f, &ph.view, &in), 0);
        EXPECT_EQ(beautySetEyeBrighten(f, c.amount), ENGINE_OK);
        ASSERT_EQ(beautyEyeBrighten(f, &ph.view, &ph.view, 0, 0), 0);
        // The amount set beforehand does not matter: a starting value of 0 also ends as 75.
        EXPECT_EQ(f->eyeBrighten, 75);
        // Destroyed before the pixel checks, since an ASSERT that fails there leaves the test at
        // once and would leak the context.
        beautyFaceDestroy(f);
        if (!c.changes) {
            EXPECT_EQ(ph.buf, before);
            continue;
        }
        int brighter = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; ++x) {
                // Right and bottom edges are exclusive, matching the areas 0 to 47 and 64 to 111
                // across and 0 to 47 down.
                const bool inArea = y < 48 && (x < 48 || (x >= 64 && x < 112));
                if (!inArea) {
                    ASSERT_EQ(ph.Y(x, y), 60) << x << "," << y;
                    continue;
                }
                // Inside an area luma may stay or rise but not fall.
                ASSERT_GE(ph.Y(x, y), 60);
                brighter += ph.Y(x, y) > 60;
            }
        EXPECT_GT(brighter, 100);
        // Just below each eye the lift is clear; far above the eyes nothing moves.
        EXPECT_GT(ph.Y(28, 28), 60);
        // x 28 and 84 are the midpoints between the corners of each eye, 8 rows below them.
        EXPECT_GT(ph.Y(84, 28), 60);
        EXPECT_EQ(ph.Y(28, 2), 60);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 128; x += 2) {
                // Chroma is flat and so already equal to its local mean; pulling it towards that
                // mean must leave 110 and 150 exact, inside the areas too.
                EXPECT_EQ(ph.buf[size_t(y) * ph.pitch + 2 * x + 1], 110);
                EXPECT_EQ(ph.buf[size_t(y) * ph.pitch + 2 * x + 3], 150);
            }
    }
}

TEST(UnderEye, EntryChecksAndIdentityAtZero)
{
    Yuy2Photo ph(64, 48, 90);
    const std::vector<uint8_t> before = ph.buf;
    EngineImage img{};
    beautyImageFromView(&img, &ph.view);
    const LandmarkPoint corners[4] = {{10, 20}, {26, 20}, {38, 20}, {54, 20}};
    // Missing corners count as nothing to do and return 0, unlike the missing landmarks further
    // down, which the public entry reports as an error.
    EXPECT_EQ(eyeBrightenCore(nullptr, &img, nullptr, 75, 0, 0), 0);
    ASSERT_EQ(eyeBrightenCore(nullptr, &img, corners, 0, 0, 0), 0);
    EXPECT_EQ(ph.buf, before);

    BeautyFace* f = nullptr;
    ASSERT_EQ(beautyFaceCreate(nullptr, 0x100000, &f), 0);
    FaceBox box{0, 0, 63, 47};
    int32_t angle = 0;
    LandmarkPoint pts[4] = {};
    // Four landmarks are accepted as input, and the count is rejected when the feature runs.
    LandmarkRef ref{pts, 4};
    BeautyFaceInput in{&box, &angle, &ref, 1, 0};
    ASSERT_EQ(beautyFaceSetInput(f, &ph.view, &in), 0);
    EXPECT_EQ(beautyEyeBrighten(f, &ph.view, &ph.view, 0, 0), ENGINE_ERR_LANDMARK_COUNT);
    // Setting the input again without landmarks replaces the earlier one, so the error changes
    // from a wrong count to no landmarks.
    BeautyFaceInput bare{&box, &angle, nullptr, 1, 0};
    ASSERT_EQ(beautyFaceSetInput(f, &ph.view, &bare), 0);
    EXPECT_EQ(beautyEyeBrighten(f, &ph.view, &ph.view, 0, 0), ENGINE_ERR_NO_LANDMARKS);
    EXPECT_EQ(beautyEyeBrighten(nullptr, &ph.view, &ph.view, 0, 0), ENGINE_ERR_NULL_ARG);
    beautyFaceDestroy(f);
    // Neither the amount of 0 nor the rejected calls may have written to the photo.
    EXPECT_EQ(ph.buf, before);
}
