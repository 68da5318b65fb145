// The aligner's plane and shape tools off its alignment road.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "align_internal.h"
#include "test_images.h"

namespace {

// Checks the aligner's plane and shape functions against hand-worked answers or a plain reference
// loop in the test itself. BytePlane and IntPlane own their samples in a vector and give the
// library a plane header pointing into it, so a test can call a function on the header and read
// the result back from the vector. Pixel tests often fill the destination with a nonzero value
// first, so that samples which should become 0 are seen to be written. The tests keep no state
// between them.
struct BytePlane {
    std::vector<uint8_t> px;
    LandmarkPlane p{};
    BytePlane(int32_t w, int32_t h, uint8_t fill = 0) : px(static_cast<size_t>(w) * h, fill)
    {
        // EXPECT is used because gtest's ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_EQ(lmImageWrap8(&p, w, h, px.data()), px.data());
    }
    // A default copy would leave the header pointing at the other object's vector, which dangles
    // once that object is gone, as the local in randomPlane may be. Copying the samples and
    // wrapping them again keeps each header on its own storage.
    BytePlane(const BytePlane& o) : px(o.px) { lmImageWrap8(&p, o.p.width, o.p.height, px.data()); }
    // There is no range check: x must be below the width and y below the height, or the read
    // leaves the vector or lands in another row.
    uint8_t at(int x, int y) const { return px[static_cast<size_t>(y) * p.width + x]; }
};

struct IntPlane {
    std::vector<int32_t> px;
    LandmarkPlane p{};
    IntPlane(int32_t w, int32_t h, int32_t fill) : px(static_cast<size_t>(w) * h, fill)
    {
        EXPECT_EQ(lmImageWrap32(&p, w, h, px.data()), px.data());
    }
    // Wraps the copied samples again for the same reason as BytePlane. The thresholded clears
    // depend on it, since they start from three copies of one plane that must change separately.
    IntPlane(const IntPlane& o) : px(o.px) { lmImageWrap32(&p, o.p.width, o.p.height, px.data()); }
    int32_t at(int x, int y) const { return px[static_cast<size_t>(y) * p.width + x]; }
};

BytePlane randomPlane(int32_t w, int32_t h, uint32_t seed)
{
    BytePlane b(w, h);
    // The byte count comes from the plane's own vector, so the copy fills it exactly, and the same
    // seed is used to ask for the data of a given test.
    const std::vector<uint8_t> r = testimg::randomBytes(b.px.size(), seed);
    std::copy(r.begin(), r.end(), b.px.begin());
    return b;
}

TEST(AlignPlanes, WrapsFreeAndRefusals)
{
    LandmarkPlane p{};
    uint8_t block[6];
    // Wrapping returns the caller's block itself and records 3 x 2 samples of one byte, hence a
    // capacity of 6. A zero side or a missing header gives null instead.
    EXPECT_EQ(lmImageWrap8(&p, 3, 2, block), block);
    EXPECT_EQ(p.sampleBytes, 1);
    EXPECT_EQ(p.capacity, 6);
    EXPECT_EQ(lmImageWrap8(&p, 0, 2, block), nullptr);
    EXPECT_EQ(lmImageWrap32(nullptr, 3, 2, block), nullptr);
    void* mem = memAlloc(nullptr, 16);
    // Takes the address of the pointer so that it can reset it to null after freeing; a null
    // address is accepted too.
    lmFreeClear(nullptr, &mem);
    EXPECT_EQ(mem, nullptr);
    lmFreeClear(nullptr, nullptr);
}

TEST(AlignPlanes, ResizesKnownAnswers)
{
    // Nearest: positions floor(i * src / dst + 0.5), clamped to the last sample.
    BytePlane src(4, 1);
    for (int i = 0; i < 4; ++i) src.px[i] = static_cast<uint8_t>(10 * (i + 1));
    BytePlane up(8, 1), down(2, 1);
    // With a step of 4 / 8, output 1 reads floor(0.5 + 0.5) = 1, which is 20, and output 7 reads
    // floor(3.5 + 0.5) = 4, held back to the last sample, 40.
    ASSERT_EQ(lmResizeNearest(&up.p, &src.p), 0);
    const uint8_t wantUp[8] = {10, 20, 20, 30, 30, 40, 40, 40};
    EXPECT_EQ(std::memcmp(up.px.data(), wantUp, 8), 0);
    // With a step of 2, output 1 reads floor(2 + 0.5) = 2, which is 30.
    ASSERT_EQ(lmResizeNearest(&down.p, &src.p), 0);
    EXPECT_EQ(down.at(0, 0), 10);
    EXPECT_EQ(down.at(1, 0), 30);

    // Bilinear on f32: a ramp stays a ramp, the last column repeats.
    std::vector<float> s(3 * 2), d(6 * 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) s[static_cast<size_t>(y) * 3 + x] = static_cast<float>(x + 10 * y);
    LandmarkPlane ps{}, pd{};
    // The header describes four-byte samples, so the same wrap serves float data; lmResizeBilinear
    // reads them as floats.
    lmImageWrap32(&ps, 3, 2, s.data());
    lmImageWrap32(&pd, 6, 2, d.data());
    // Column 3 lies at 3 x 3 / 6 = 1.5 and mixes samples 1 and 2 equally. Column 5 lies at 2.5,
    // past the last sample, and repeats it. The heights agree, so rows are not mixed.
    ASSERT_EQ(lmResizeBilinear(&pd, &ps), 0);
    const float row0[6] = {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.0f};
    for (int x = 0; x < 6; ++x) {
        EXPECT_FLOAT_EQ(d[x], row0[x]) << x;
        EXPECT_FLOAT_EQ(d[6 + x], row0[x] + 10.0f) << x;
    }
    EXPECT_EQ(lmResizeBilinear(&pd, &src.p), -1);  // byte plane
    EXPECT_EQ(lmResizeNearest(&up.p, nullptr), -1);
}

TEST(AlignPlanes, FiltersKnownAnswersBordersAndRefusals)
{
    const BytePlane src = randomPlane(9, 7, 3);
    // 1D kernel 1, 2, 1 horizontally: border columns 0, inside the rounded-down mean.
    BytePlane h(9, 7, 99);
    const int32_t k121[3] = {1, 2, 1};
    // The last argument picks the direction, 0 for along rows and 1 for along columns. The divisor
    // is the sum of the weights, here 4. The destination starts at 99, so the zero border columns
    // must have been written.
    ASSERT_EQ(lmFilter1D(&h.p, &src.p, k121, 3, 0), 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            const int want = (x == 0 || x == 8) ? 0
                                                : (src.at(x - 1, y) + 2 * src.at(x, y) + src.at(x + 1, y)) / 4;
            ASSERT_EQ(h.at(x, y), want) << x << "," << y;
        }
    // 2D = horizontal then vertical; 3x3 mode 3 is the 1, 8, 1 kernel both ways.
    BytePlane two(9, 7), tmp(9, 7), twice(9, 7);
    const int32_t k181[3] = {1, 8, 1};
    // The result must equal two separate passes byte for byte, so the value between the passes has
    // to be rounded down to a byte as in tmp, not carried at a higher precision.
    ASSERT_EQ(lmFilter2D(nullptr, &two.p, &src.p, k181, 3), 0);
    lmFilter1D(&tmp.p, &src.p, k181, 3, 0);
    lmFilter1D(&twice.p, &tmp.p, k181, 3, 1);
    EXPECT_EQ(two.px, twice.px);
    BytePlane m3(9, 7);
    ASSERT_EQ(lmFilter3x3(&m3.p, &src.p, 3), 0);
    EXPECT_EQ(m3.px, twice.px);
    // Mean and median over 3 x 3, borders 0.
    BytePlane mean(9, 7, 1), median(9, 7, 1);
    ASSERT_EQ(lmFilter3x3(&mean.p, &src.p, 1), 0);
    ASSERT_EQ(lmFilter3x3(&median.p, &src.p, 2), 0);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
            // The window needs a neighbour on every side, so the outer ring has no result and is
            // set to 0.
            if (x == 0 || y == 0 || x == 8 || y == 6) {
                ASSERT_EQ(mean.at(x, y), 0);
                ASSERT_EQ(median.at(x, y), 0);
                continue;
            }
            std::vector<int> v;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) v.push_back(src.at(x + dx, y + dy));
            int sum = 0;
            for (int e : v) sum += e;
            std::sort(v.begin(), v.end());
            ASSERT_EQ(mean.at(x, y), sum / 9);
            // After sorting nine values, index 4 is the middle one.
            ASSERT_EQ(median.at(x, y), v[4]);
        }
    // Refusals: the three kinds of bad argument, and the 3x3 codes.
    const int32_t zero[3] = {1, -2, 1};
    BytePlane small(4, 4);
    // Weights 1, -2, 1 add up to 0 and leave no divisor. An even length, tried next, has no centre
    // sample. Both give -1, while a missing plane gives -2 and unequal sizes give -3.
    EXPECT_EQ(lmFilter2D(nullptr, &two.p, &src.p, zero, 3), -1);
    EXPECT_EQ(lmFilter2D(nullptr, &two.p, &src.p, k121, 2), -1);
    EXPECT_EQ(lmFilter2D(nullptr, &two.p, nullptr, k121, 3), -2);
    EXPECT_EQ(lmFilter2D(nullptr, &small.p, &src.p, k121, 3), -3);
    // This function has its own codes: 7 for a missing plane and 1 for an unknown mode.
    EXPECT_EQ(lmFilter3x3(nullptr, &src.p, 1), 7);
    EXPECT_EQ(lmFilter3x3(&mean.p, &src.p, 5), 1);
}

TEST(AlignPlanes, ClipAndGrey)
{
    const BytePlane src = randomPlane(6, 5, 8);
    BytePlane win(4, 3, 200);
    // The window starts at column 4, row -1 of a 6 x 5 source. Its columns 0 and 1 can hold source
    // pixels, while columns 2 and 3 and the whole of row 0 lie outside and must turn from 200 to
    // 0.
    ASSERT_EQ(lmClipImage(&win.p, &src.p, 4, -1), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const int sx = 4 + x, sy = y - 1;
            const bool in = sx < 6 && sy >= 0;
            ASSERT_EQ(win.at(x, y), in ? src.at(sx, sy) : 0) << x << "," << y;
        }
    EXPECT_EQ(lmClipImage(&win.p, nullptr, 0, 0), -1);

    // 0x201 is B, G, R; rows padded.
    const uint8_t bgr[2 * 8] = {255, 0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 10, 20, 30, 0, 0};
    // Two pixels take 6 bytes but the row step is 8, so the second row starts at byte 8; reading
    // the rows as packed would give wrong greys there.
    LandmarkImage img{0x201, bgr, 2, 2, 8};
    BytePlane grey(2, 2);
    ASSERT_EQ(lmBgrToGrey(&grey.p, &img), 0);
    EXPECT_EQ(grey.at(0, 0), (117 * 255) >> 10);
    EXPECT_EQ(grey.at(1, 0), (306 * 255) >> 10);
    EXPECT_EQ(grey.at(0, 1), (601 * 255) >> 10);
    // The weights add up to 1024, so the shift by 10 divides by their sum: 9180 + 12020 + 1170 =
    // 22370, which gives 21.
    EXPECT_EQ(grey.at(1, 1), (306 * 30 + 601 * 20 + 117 * 10) >> 10);
    img.format = 0x501;
    EXPECT_EQ(lmBgrToGrey(&grey.p, &img), -2);
}

TEST(AlignShapes, CentreCornersProjectionAndConversion)
{
    const float sq[8] = {0, 0, 4, 0, 4, 2, 0, 2};
    float c[4];
    // The four results are the centre x and y, then the width and height.
    ASSERT_EQ(lmShapeCentre(sq, 4, c), 0);
    EXPECT_FLOAT_EQ(c[0], 2.0f);
    EXPECT_FLOAT_EQ(c[1], 1.0f);
    EXPECT_FLOAT_EQ(c[2], 4.0f);
    EXPECT_FLOAT_EQ(c[3], 2.0f);
    EXPECT_EQ(lmShapeCentre(sq, 3, c), -1);

    // Identity: the top-right is chosen for the largest x, then the
    // bottom-left for the largest y, the top-left for the smallest y (ties
    // keep the earlier corner); the bottom-right remains.
    const int32_t box[4] = {10, 20, 30, 40};
    const LandmarkAffine id{{1, 0, 0, 0, 1, 0}};
    float k[8];
    ASSERT_EQ(lmBoxCorners(box, &id, k), 0);
    // Corners come out as top-left, top-right, bottom-left, bottom-right; the box's far corner is
    // 10 + 30 = 40, 20 + 40 = 60.
    const float want[8] = {10, 20, 40, 20, 10, 60, 40, 60};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(k[i], want[i]) << i;
    // Turned by a quarter (x' = -y, y' = x): the chosen corners follow the map.
    const LandmarkAffine quarter{{0, -1, 0, 1, 0, 0}};
    ASSERT_EQ(lmBoxCorners(box, &quarter, k), 0);
    // The corners map to (-20, 10), (-20, 40), (-60, 10) and (-60, 40). The first two tie for the
    // largest x, so the earlier, (-20, 10), becomes the top-right, and (-20, 40) then has the
    // largest y left.
    const float wantQ[8] = {-60, 10, -20, 10, -20, 40, -60, 40};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(k[i], wantQ[i]) << i;

    const float basis[2 * 4 * 2] = {1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0};
    const float shape[4] = {3, 4, 5, 6};
    float proj[4];
    // Each basis row of four weights gives one output as its dot product with the shape: the third
    // is 3 + 4 + 5 + 6 = 18.
    ASSERT_EQ(lmProjectShape(shape, 2, basis, 2, proj), 0);
    EXPECT_FLOAT_EQ(proj[0], 3.0f);
    EXPECT_FLOAT_EQ(proj[1], 6.0f);
    EXPECT_FLOAT_EQ(proj[2], 18.0f);
    EXPECT_FLOAT_EQ(proj[3], 0.0f);

    float in34[68], out24[48];
    for (int i = 0; i < 34; ++i) {
        // Each x equals the point's number, so the output shows which input point was kept.
        in34[2 * i] = static_cast<float>(i);
        in34[2 * i + 1] = static_cast<float>(100 + i);
    }
    ASSERT_EQ(lmConvertShape(in34, 34, out24), 0);
    const int kept[24] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 27, 28, 29, 31, 32, 33};
    for (int i = 0; i < 24; ++i) {
        EXPECT_FLOAT_EQ(out24[2 * i], static_cast<float>(kept[i]));
        EXPECT_FLOAT_EQ(out24[2 * i + 1], static_cast<float>(100 + kept[i]));
    }
    float copy[48];
    // A shape that already has 24 points is copied unchanged.
    ASSERT_EQ(lmConvertShape(out24, 24, copy), 0);
    EXPECT_EQ(std::memcmp(copy, out24, sizeof(copy)), 0);
    EXPECT_EQ(lmConvertShape(in34, 30, copy), -1);
}

TEST(AlignShapes, ShapeFromFivePointsFollowsTheirSimilarity)
{
    // The reference five points, moved by (+30, -12): the 39 mean points move too.
    LandmarkPoint five[5];
    for (int i = 0; i < 5; ++i) {
        // Rounding to whole pixels moves a reference point by up to half a pixel, which is why the
        // fitted shape is compared with a tolerance.
        five[i].x = static_cast<int32_t>(std::floor(kLmMean5[2 * i] + 0.5f)) + 30;
        five[i].y = static_cast<int32_t>(std::floor(kLmMean5[2 * i + 1] + 0.5f)) - 12;
    }
    LandmarkPoint out[39];
    ASSERT_EQ(lmShapeFrom5(five, 5, out), 0);
    for (int i = 0; i < 39; ++i) {
        EXPECT_NEAR(out[i].x, kLmMean39[2 * i] + 30.0f, 1.5) << i;
        EXPECT_NEAR(out[i].y, kLmMean39[2 * i + 1] - 12.0f, 1.5) << i;
    }
    // Twice the size about the origin.
    for (int i = 0; i < 5; ++i) {
        five[i].x = static_cast<int32_t>(std::floor(2 * kLmMean5[2 * i] + 0.5f));
        five[i].y = static_cast<int32_t>(std::floor(2 * kLmMean5[2 * i + 1] + 0.5f));
    }
    ASSERT_EQ(lmShapeFrom5(five, 5, out), 0);
    for (int i = 0; i < 39; ++i) EXPECT_NEAR(out[i].x, 2.0f * kLmMean39[2 * i], 2.5) << i;
    // Five equal points: the fit collapses the mean shape onto them.
    const LandmarkPoint same[5] = {{5, 7}, {5, 7}, {5, 7}, {5, 7}, {5, 7}};
    // Coinciding points are not an error here: the fitted scale is 0, so just the offset (5, 7)
    // remains for every output point.
    ASSERT_EQ(lmShapeFrom5(same, 5, out), 0);
    for (int i = 0; i < 39; ++i) {
        EXPECT_EQ(out[i].x, 5) << i;
        EXPECT_EQ(out[i].y, 7) << i;
    }
    EXPECT_EQ(lmShapeFrom5(five, 4, out), -1);
}

TEST(AlignShapes, IntervalsPatchAndCheckedRegression)
{
    const int32_t table[4] = {10, 20, 30, 40};
    struct Case {
        int32_t v, want;
    } cases[] = {{4, -1}, {5, 0}, {9, 0}, {10, 1}, {14, 1}, {15, 2}, {19, 2}, {20, 3}, {1000, 3}};
    // The table is compared with twice the value, so its limits act at 5, 10, 15 and 20: 9 gives
    // 18, still below 20, and interval 0, while 10 gives interval 1. Below the first limit the
    // answer is -1, kept apart from -2 for a bad table.
    for (const Case& c : cases) EXPECT_EQ(lmFindInterval(c.v, table, 4), c.want) << c.v;
    EXPECT_EQ(lmFindInterval(1, nullptr, 4), -2);
    EXPECT_EQ(lmFindInterval(1, table, 0), -2);

    std::vector<uint16_t> px(20 * 20, 0);
    LandmarkPlane p{20, 20, px.data(), 400, 2};
    int32_t rect[4] = {-7, -7, -7, -7};
    // The corner is the centre less half the size: 10.7 - 4 = 6.7 becomes 7, and 3.2 - 4 = -0.8
    // becomes 0, with the size still 8 x 8.
    ASSERT_EQ(lmPatchRect(10.7f, 3.2f, 8, &p, rect), 1);
    EXPECT_EQ(rect[0], 7);
    EXPECT_EQ(rect[1], 0);
    EXPECT_EQ(rect[2], 8);
    EXPECT_EQ(rect[3], 8);
    rect[0] = -7;
    // A patch around x = 19.5 would run past column 19, so the call returns 0 and must leave the
    // -7 mark in place.
    EXPECT_EQ(lmPatchRect(19.5f, 3.0f, 8, &p, rect), 0);
    EXPECT_EQ(rect[0], -7);

    const int16_t W[4] = {1, 2, -3, 4};
    const int32_t f[2] = {5, 6};
    int32_t out[2] = {0, 0};
    // The weights are read row by row: 1 x 5 + 2 x 6 = 17 and -3 x 5 + 4 x 6 = 9.
    ASSERT_EQ(lmRegressChecked(W, f, out, 2, 2, 1), 0);
    EXPECT_EQ(out[0], 17);
    EXPECT_EQ(out[1], 9);
    EXPECT_EQ(lmRegressChecked(nullptr, f, out, 2, 2, 1), -1);
}

TEST(AlignShapes, ClearingBandsAndAreas)
{
    // A flat segment clears rows y-2..y+4 under each of its columns.
    IntPlane a(12, 12, 50);
    ASSERT_EQ(lmClearSegment(&a.p, 2, 5, 8, 5), 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool band = x >= 2 && x <= 8 && y >= 3 && y <= 9;
            ASSERT_EQ(a.at(x, y), band ? 0 : 50) << x << "," << y;
        }
    // A band that would cross the border is left out.
    IntPlane b(12, 12, 50);
    // Around row 1 the band would begin at row -1, so no part of it is cleared, not even the rows
    // inside the plane.
    ASSERT_EQ(lmClearSegment(&b.p, 0, 1, 11, 1), 0);
    for (int32_t v : b.px) EXPECT_EQ(v, 50);
    // A steep one clears columns x-2..x+4 beside each of its rows.
    IntPlane c(12, 12, 50);
    ASSERT_EQ(lmClearSegment(&c.p, 4, 1, 4, 10), 0);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool band = y >= 1 && y <= 10 && x >= 2 && x <= 8;
            ASSERT_EQ(c.at(x, y), band ? 0 : 50) << x << "," << y;
        }
    IntPlane q(12, 12, 50), sides(12, 12, 50);
    const int32_t quad[8] = {3, 3, 8, 3, 8, 8, 3, 8};
    // The four corners are joined in order and the last back to the first. Clearing twice changes
    // nothing, so overlapping bands at the corners do no harm to the comparison.
    ASSERT_EQ(lmClearQuad(&q.p, quad), 0);
    lmClearSegment(&sides.p, 3, 3, 8, 3);
    lmClearSegment(&sides.p, 8, 3, 8, 8);
    lmClearSegment(&sides.p, 8, 8, 3, 8);
    lmClearSegment(&sides.p, 3, 8, 3, 3);
    EXPECT_EQ(q.px, sides.px);

    // Thresholded clears keep the samples at or below their limit.
    IntPlane t(5, 5, 0);
    for (int i = 0; i < 25; ++i) t.px[i] = 20 + 2 * i;  // 20..68
    IntPlane u = t, v = t;
    ASSERT_EQ(lmClearAbove40(&t.p, 2), 0);
    ASSERT_EQ(lmClearColumns25(&u.p, 1, 1), 0);
    const int32_t r[4] = {3, 0, 5, 1};
    ASSERT_EQ(lmClearRect25(&v.p, r), 0);
    for (int i = 0; i < 25; ++i) {
        const int x = i % 5, y = i / 5, val = 20 + 2 * i;
        // Clearing starts at the given row, and the limit itself is kept: sample 10 holds 40 and
        // stays, sample 11 holds 42 and goes.
        EXPECT_EQ(t.px[i], (y >= 2 && val > 40) ? 0 : val) << i;
        EXPECT_EQ(u.px[i], (x == 1 && val > 25) ? 0 : val) << i;
        // The rectangle reaches columns 3 and 4 of row 0, whose values 26 and 28 are both above
        // 25.
        EXPECT_EQ(v.px[i], (x >= 3 && y == 0 && val > 25) ? 0 : val) << i;
    }
    EXPECT_EQ(lmClearAbove40(nullptr, 0), -1);
}

}  // namespace
