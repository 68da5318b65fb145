/*
 * Tests the steps that refine a skin mask: local deviation, boundary fading, filling, trimming,
 * region growth, Otsu thresholds and the choice of regions. The tests draw small rasters whose
 * results can be worked out by hand, run a step on them and read single pixels or pixel counts.
 * Values such as 7, 9 or 77 are filled in beforehand to tell a pixel that was written from one
 * left alone. The drawing helpers at the top are shared, and OwnedRaster exposes the raster itself
 * as r.
 */
#include "skin_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using skintest::OwnedRaster;

namespace {

// Sets columns x0 to x1 - 1 of rows y0 to y1 - 1, so a square from 2 to 10 has 8 x 8 pixels.
void square(OwnedRaster& m, int x0, int y0, int x1, int y1, uint8_t v)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            m.at(x, y) = v;
}

void setColour(OwnedRaster& c, int x, int y, uint8_t a, uint8_t b, uint8_t d)
{
    uint8_t* p = c.r->data + y * c.r->stride + 3 * x;
    p[0] = a;
    p[1] = b;
    p[2] = d;
}

void fillColour(OwnedRaster& c, uint8_t a, uint8_t b, uint8_t d)
{
    for (int y = 0; y < c.r->height; ++y)
        for (int x = 0; x < c.r->width; ++x)
            setColour(c, x, y, a, b, d);
}

// The stride counts bytes, so the row offset is added before the cast and the column offset, three
// 32-bit values per pixel, after it.
int32_t* cell3(OwnedRaster& d, int x, int y)
{
    return reinterpret_cast<int32_t*>(d.r->data + y * d.r->stride) + 3 * x;
}

TEST(SkinExtra3, LocalAbsoluteDeviation)
{
    // With radius 1 only the centre of a 3 x 3 raster has a full window, so it is the one pixel
    // that can get a result.
    OwnedRaster c(3, 3, 8, 3), m(3, 3), d(3, 3, 32, 3), dm(3, 3, 32, 3);
    setColour(c, 1, 1, 10, 20, 30);
    cell3(d, 0, 0)[0] = -1;
    ASSERT_EQ(rasterLocalAbsDev3(nullptr, c.r, d.r, 1), ENGINE_OK);
    // Sums 80, 160, 240 over nine pixels, scaled by 65536 / 9 = 7281.
    EXPECT_EQ(cell3(d, 1, 1)[0], 8);
    EXPECT_EQ(cell3(d, 1, 1)[1], 17);
    EXPECT_EQ(cell3(d, 1, 1)[2], 26);
    EXPECT_EQ(cell3(d, 0, 0)[0], -1);   // border pixels keep their values

    ASSERT_EQ(rasterLocalAbsDevMasked(nullptr, c.r, m.r, dm.r, 1), ENGINE_OK);
    EXPECT_EQ(cell3(dm, 1, 1)[0], 0);   // mask 0: untouched
    m.at(1, 1) = 255;
    ASSERT_EQ(rasterLocalAbsDevMasked(nullptr, c.r, m.r, dm.r, 1), ENGINE_OK);
    // The masked form stores the plain sum, 80, without dividing by the nine pixels.
    EXPECT_EQ(cell3(dm, 1, 1)[0], 80);
    EXPECT_EQ(cell3(dm, 1, 1)[2], 240);

    OwnedRaster narrow(3, 3);
    EXPECT_EQ(rasterLocalAbsDev3(nullptr, nullptr, d.r, 1), SKIN_ERR_NULL);
    EXPECT_EQ(rasterLocalAbsDev3(nullptr, c.r, narrow.r, 1), SKIN_ERR_ARG);
    EXPECT_EQ(rasterLocalAbsDevMasked(nullptr, c.r, nullptr, dm.r, 1), SKIN_ERR_NULL);
}

TEST(SkinExtra3, FadeBoundaryByLevels)
{
    struct Case {
        int levels;
        uint8_t ring[4];   // x = 2, 3, 4, 5 on row 5
    };
    // Each ring inward from the edge is 51 brighter than the one before, and the outermost is 101
    // for any of the level counts above 0. Row 5 is far enough from the top edge for the left edge
    // alone to decide columns 2 to 4.
    const Case cases[] = {
        {0, {255, 255, 255, 255}},
        {1, {101, 255, 255, 255}},
        {2, {101, 152, 255, 255}},
        {3, {101, 152, 203, 255}},
        {7, {101, 152, 203, 255}},   // at most three levels
    };
    for (const Case& c : cases) {
        OwnedRaster m(12, 12);
        square(m, 2, 2, 10, 10, 255);
        ASSERT_EQ(maskFadeBoundary(nullptr, m.r, 1, c.levels), ENGINE_OK);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(m.at(2 + i, 5), c.ring[i]) << "levels " << c.levels << " x " << 2 + i;
        EXPECT_EQ(m.at(0, 0), 0);
    }
    EXPECT_EQ(maskFadeBoundary(nullptr, nullptr, 1, 1), SKIN_ERR_NULL);
}

TEST(SkinExtra3, FillFromOtherClass)
{
    // A lone dark pixel takes the mean of its bright disc neighbours.
    OwnedRaster a(7, 7);
    a.fill(200);
    a.at(3, 3) = 10;
    a.at(3, 2) = 110;
    a.at(2, 3) = 120;
    a.at(4, 3) = 130;
    a.at(3, 4) = 140;
    ASSERT_EQ(rasterFillFromOtherClass(nullptr, a.r, 1, 100), ENGINE_OK);
    // (110 + 120 + 130 + 140) / 4 = 125. That is above the threshold of 100, so the second pass
    // finds no dark pixel and the neighbours keep their values.
    EXPECT_EQ(a.at(3, 3), 125);
    EXPECT_EQ(a.at(3, 2), 110);

    // A dark cross: the arms turn bright in the first pass, then take the
    // dark centre's value in the second.
    OwnedRaster b(7, 7);
    b.fill(200);
    b.at(3, 3) = 30;
    // The centre has only dark neighbours in the first pass, so it keeps 30, while each arm has
    // bright ones and becomes 200. The values 30 and 10 differ to show that the arms end with the
    // centre's value and not their own.
    b.at(3, 2) = b.at(2, 3) = b.at(4, 3) = b.at(3, 4) = 10;
    ASSERT_EQ(rasterFillFromOtherClass(nullptr, b.r, 1, 100), ENGINE_OK);
    EXPECT_EQ(b.at(3, 3), 30);
    EXPECT_EQ(b.at(3, 2), 30);
    EXPECT_EQ(b.at(4, 3), 30);
    // (2, 2) touches two arms but not the centre. Both arms are bright by the second pass, so it
    // finds nothing dark to take over.
    EXPECT_EQ(b.at(2, 2), 200);
    EXPECT_EQ(rasterFillFromOtherClass(nullptr, nullptr, 1, 100), SKIN_ERR_NULL);
}

TEST(SkinExtra3, RampColumns)
{
    // Box rows 5..20 are searched; a run must start at row 14 or later.
    OwnedRaster r(10, 40);
    r.fill(200);
    auto column = [&](int x, int from, int to, uint8_t end) {
        r.at(x, from - 2) = 220;
        for (int y = from; y <= to; ++y)
            r.at(x, y) = 50;
        r.at(x, to + 1) = end;
    };
    column(5, 15, 17, 160);   // ramped
    column(6, 15, 17, 128);   // ends on 128: kept
    column(7, 12, 16, 160);   // starts too early: kept
    const int32_t box[4] = {0, 0, 10, 40};
    ASSERT_EQ(maskRampColumns(r.r, box), ENGINE_OK);
    // The ramp starts at the 220 two rows above the run and ends at the pixel just below it. From
    // row 13 to the 160 in row 18 there are five steps of 12, which gives 196, 184 and 172 in rows
    // 15 to 17.
    EXPECT_EQ(r.at(5, 15), 196);
    EXPECT_EQ(r.at(5, 16), 184);
    EXPECT_EQ(r.at(5, 17), 172);
    EXPECT_EQ(r.at(6, 16), 50);
    EXPECT_EQ(r.at(7, 14), 50);
    EXPECT_EQ(maskRampColumns(nullptr, box), SKIN_ERR_ARG);
}

TEST(SkinExtra3, TrimBelowGap)
{
    struct Row {
        int y0, y1, x0, x1;   // rows y0..y1-1 set over columns x0..x1-1
    };
    struct Case {
        std::vector<Row> rows;
        int cut;   // first kept row (-1: nothing cleared)
    };
    // The strip is judged from the bottom up. In the first case it widens from 4 to 12 columns at
    // row 13; in the second it goes from 4 to 6 to 8, with 8 from row 17 up. The first row found
    // too wide is still kept, and the strip above it is cleared.
    const Case cases[] = {
        {{{14, 22, 8, 12}, {10, 14, 4, 16}}, 13},                        // sudden widening
        {{{20, 22, 8, 12}, {18, 20, 7, 13}, {10, 18, 6, 14}}, 17},   // grew twice
        {{{5, 22, 8, 12}}, -1},                                          // steady width
    };
    const int32_t box[4] = {0, 16, 20, 56};
    for (const Case& c : cases) {
        OwnedRaster m(20, 40), out(20, 40);
        for (const Row& row : c.rows)
            square(m, row.x0, row.y0, row.x1, row.y1, 255);
        square(m, 0, 18, 2, 19, 255);   // short run near the top: cleared
        square(m, 0, 25, 2, 26, 255);   // lower down: kept
        const int before = m.count(255);
        ASSERT_EQ(maskTrimBelowGap(m.r, box, out.r), ENGINE_OK);
        EXPECT_EQ(m.count(255), before);
        EXPECT_EQ(out.at(0, 18), 0);
        EXPECT_EQ(out.at(0, 25), 255);
        if (c.cut >= 0) {
            EXPECT_EQ(out.at(10, c.cut), 255) << c.cut;
            EXPECT_EQ(out.at(10, c.cut - 1), 0) << c.cut;
        } else {
            EXPECT_EQ(out.at(10, 5), 255);
        }
    }
    OwnedRaster small(5, 5);
    EXPECT_EQ(maskTrimBelowGap(small.r, box, nullptr), SKIN_ERR_ARG);
}

TEST(SkinExtra3, FaceShapeFrom16Points)
{
    OwnedRaster c(100, 100, 8, 3), m(100, 100);
    fillColour(c, 120, 130, 140);
    // Old content on purpose: (0, 0) is expected to be 0 afterwards, so the function has to clear
    // the background itself.
    m.fill(77);
    std::vector<int32_t> p(32, 0);
    auto set = [&](int i, int x, int y) {
        p[2 * i] = x;
        p[2 * i + 1] = y;
    };
    set(0, 20, 40);
    set(2, 30, 31);
    set(3, 40, 40);
    set(4, 60, 40);
    set(7, 80, 40);
    set(12, 40, 75);
    set(13, 60, 75);
    set(14, 50, 90);
    set(15, 50, 65);
    const int32_t box[4] = {10, 20, 90, 95};
    int32_t out[4];
    ASSERT_EQ(faceShapeFrom16(c.r, m.r, box, p.data(), out), ENGINE_OK);
    const int32_t want[4] = {24, 43, 76, 90};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], want[i]);
    // Half width 7 and k = -2048: (90 - y) * 2 >= d^2 below the band.
    struct Px {
        int x, y;
        uint8_t v;
    };
    const Px pts[] = {{24, 43, 255}, {23, 43, 0}, {30, 42, 0}, {50, 90, 255}, {50, 91, 0},
                      {57, 70, 0},   {56, 70, 255}, {58, 70, 0}, {0, 0, 0}};
    // In row 70 the limit is 20 x 2 = 40: 6 columns from the centre gives 36 and is set, 7 gives
    // 49 and is clear.
    for (const Px& q : pts)
        EXPECT_EQ(m.at(q.x, q.y), q.v) << q.x << "," << q.y;
    EXPECT_EQ(faceShapeFrom16(c.r, m.r, box, nullptr, out), SKIN_ERR_NULL);
}

TEST(SkinExtra3, FaceShapeFromContour)
{
    OwnedRaster c(100, 100, 8, 3), m(100, 100);
    fillColour(c, 120, 130, 140);
    std::vector<int32_t> p(190, 0);
    // A V of 19 points: down from (10, 20) to the lowest, point 9 at (46, 74), and up again to
    // (82, 20).
    for (int i = 0; i < 19; ++i) {
        p[2 * i] = 10 + 4 * i;
        p[2 * i + 1] = 20 + 6 * (i <= 9 ? i : 18 - i);
    }
    int32_t out[4];
    ASSERT_EQ(faceShapeFromContour(nullptr, c.r, m.r, p.data(), out), ENGINE_OK);
    // Points 1 and 17 are pulled in by 64 / 20 = 3 pixels.
    const int32_t want[4] = {17, 26, 75, 74};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], want[i]);
    struct Px {
        int x, y;
        uint8_t v;
    };
    const Px pts[] = {{46, 74, 255}, {46, 75, 0}, {46, 26, 255}, {46, 25, 0},
                      {17, 26, 255}, {16, 30, 0}, {76, 30, 0}};
    for (const Px& q : pts)
        EXPECT_EQ(m.at(q.x, q.y), q.v) << q.x << "," << q.y;
    EXPECT_EQ(faceShapeFromContour(nullptr, c.r, m.r, nullptr, out), SKIN_ERR_NULL);
}

TEST(SkinExtra3, GrowByStatsPerLayout)
{
    struct Case {
        int layout;
        uint8_t left, band;   // expected at (1, 3) and (7, 3)
    };
    // The face box starts at column 4, so without landmarks (layout 0) the band above it does not
    // reach column 1. The points of the other two layouts stretch it that far.
    const Case cases[] = {{0, 0, 255}, {16, 255, 255}, {95, 255, 255}};
    for (const Case& k : cases) {
        OwnedRaster c(20, 20, 8, 3), m(20, 20);
        // Sixteen masked pixels alternating by 4: means 102, 122, 142, variances 4.
        for (int y = 6; y < 10; ++y)
            for (int x = 6; x < 10; ++x) {
                const uint8_t d = ((x + y) & 1) ? 4 : 0;
                setColour(c, x, y, uint8_t(100 + d), uint8_t(120 + d), uint8_t(140 + d));
                m.at(x, y) = 255;
            }
        setColour(c, 7, 12, 102, 122, 142);   // below, near: grown
        setColour(c, 8, 12, 102, 126, 142);   // below, 16 >= 3 x 4: not grown
        setColour(c, 3, 12, 102, 122, 142);   // below but outside the region columns
        // The two areas allow different multiples of the variance for the squared difference. The
        // second channel must stay below 3 x 4 under the face but below 2 x 4 in the band above,
        // where the first channel is allowed up to 6 x 4.
        setColour(c, 7, 3, 104, 122, 142);    // band above: 4 < 6 x 4
        setColour(c, 8, 3, 102, 125, 142);    // band above: 9 >= 2 x 4 (below it would pass)
        setColour(c, 1, 3, 102, 122, 142);    // band of the point layouts only
        std::vector<int32_t> p(190, 0);
        if (k.layout == 16) {
            p[2] = 0, p[3] = 0;     // point 1
            p[4] = 2, p[5] = 4;     // point 2
            p[6] = 0, p[7] = 6;     // point 3
            p[10] = 16, p[12] = 18; // points 5, 6
        } else if (k.layout == 95) {
            p[40] = 0, p[66] = 19;  // points 20, 33: columns
            p[43] = 5, p[91] = 8;   // points 21, 45: first row 2
            p[129] = 4;             // point 64: last row
        }
        const int32_t face[4] = {4, 4, 14, 14}, region[4] = {6, 6, 9, 9};
        ASSERT_EQ(rasterGrowByStats(c.r, m.r, face, region, k.layout, p.data()), ENGINE_OK);
        EXPECT_EQ(m.at(7, 12), 255) << k.layout;
        EXPECT_EQ(m.at(8, 12), 0) << k.layout;
        EXPECT_EQ(m.at(3, 12), 0) << k.layout;
        EXPECT_EQ(m.at(7, 3), k.band) << k.layout;
        EXPECT_EQ(m.at(8, 3), 0) << k.layout;
        EXPECT_EQ(m.at(1, 3), k.left) << k.layout;
    }
    OwnedRaster c(20, 20, 8, 3), empty(20, 20);
    const int32_t face[4] = {4, 4, 14, 14};
    // No masked pixel means no mean or variance to compare with, so the call fails and the mask
    // stays empty.
    EXPECT_EQ(rasterGrowByStats(c.r, empty.r, face, face, 0, nullptr), SKIN_ERR_EMPTY_FACE_BOX);
    EXPECT_EQ(empty.count(255), 0);
}

TEST(SkinExtra3, RefineByDeviation)
{
    OwnedRaster c(16, 16, 8, 3), src(16, 16), m(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            setColour(c, x, y, uint8_t(100 + ((x * 7 + y * 3) % 11)), uint8_t(120 + ((x + 2 * y) % 5)), 150);
    setColour(c, 8, 8, 250, 10, 10);   // an outlier inside the mask
    square(src, 2, 2, 14, 14, 255);
    ASSERT_EQ(maskRefineByDeviation(nullptr, c.r, src.r, m.r), ENGINE_OK);
    EXPECT_EQ(m.at(8, 8), 0);
    EXPECT_EQ(m.at(2, 7), 0);   // eroded edge
    EXPECT_GT(m.count(255), 30);
    EXPECT_EQ(src.count(255), 144);

    // An empty source gives the statistics' status and leaves the mask alone.
    OwnedRaster none(16, 16), kept(16, 16);
    kept.fill(9);
    EXPECT_EQ(maskRefineByDeviation(nullptr, c.r, none.r, kept.r), SKIN_ERR_EMPTY_FACE_BOX);
    EXPECT_EQ(kept.count(9), 256);
    EXPECT_EQ(maskRefineByDeviation(nullptr, c.r, src.r, nullptr), SKIN_ERR_NULL);
}

TEST(SkinExtra3, DecimatePlaneCopiesAndMaskAndNot)
{
    skintest::OwnedImage img(16, 7, 5);
    img.fill([](int x, int y) { return uint32_t(x * 10) << 16 | uint32_t(y * 10) << 8 | 7u; });
    struct Case {
        int factor;
        EngineStatus st;
        int w, h;
    };
    // Sizes are rounded down: 7 / 2 = 3 and 5 / 2 = 2. Factor 6 is refused, as 5 / 6 would leave
    // no rows.
    const Case cases[] = {{1, ENGINE_OK, 7, 5}, {2, ENGINE_OK, 3, 2}, {3, ENGINE_OK, 2, 1}, {0, SKIN_ERR_ARG, 0, 0},
                          {6, SKIN_ERR_ARG, 0, 0}};
    for (const Case& c : cases) {
        FormatImage out{};
        ASSERT_EQ(fmtImageDecimate24(nullptr, c.factor, &img.img, &out), c.st) << c.factor;
        if (c.st != ENGINE_OK) {
            EXPECT_EQ(out.plane[0], nullptr);
            continue;
        }
        EXPECT_EQ(out.format, 16u);
        EXPECT_EQ(out.width, c.w);
        EXPECT_EQ(out.height, c.h);
        const uint8_t* last = out.plane[0] + (c.h - 1) * out.stride[0] + 3 * (c.w - 1);
        // Decimation picks pixels and does not average them: for factor 2 the last pixel (2, 1) is
        // source pixel (4, 2), so its values are 40 and 20.
        EXPECT_EQ(last[0], (c.w - 1) * c.factor * 10);
        EXPECT_EQ(last[1], (c.h - 1) * c.factor * 10);
        EXPECT_EQ(last[2], 7);
        fmtImageFree(nullptr, &out);
    }
    EXPECT_EQ(fmtImageDecimate24(nullptr, 1, nullptr, nullptr), SKIN_ERR_NULL);

    // Plane copies need matching width, height and stride.
    OwnedRaster r(7, 5, 8, 3), wrong(7, 5);
    ASSERT_EQ(fmtPlaneToRaster(&img.img, r.r), ENGINE_OK);
    EXPECT_EQ(r.r->data[2 * r.r->stride + 3 * 4], 40);
    EXPECT_EQ(fmtPlaneToRaster(&img.img, wrong.r), SKIN_ERR_ARG);
    r.r->data[0] = 99;
    ASSERT_EQ(rasterToFmtPlane(r.r, &img.img), ENGINE_OK);
    EXPECT_EQ(img.row(0)[0], 99);
    EXPECT_EQ(rasterToFmtPlane(nullptr, &img.img), SKIN_ERR_NULL);

    OwnedRaster a(4, 1), b(4, 1), other(3, 1);
    // A pixel is cleared only where both masks are 255; the 10 under a 255 in b stays as it is.
    const uint8_t av[4] = {255, 255, 10, 0}, bv[4] = {255, 0, 255, 255};
    for (int x = 0; x < 4; ++x) {
        a.at(x, 0) = av[x];
        b.at(x, 0) = bv[x];
    }
    RasterImage* out = rasterMaskAndNot(nullptr, a.r, b.r);
    ASSERT_NE(out, nullptr);
    const uint8_t want[4] = {0, 255, 10, 0};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(out->data[x], want[x]) << x;
    // The result is a new raster that the caller has to free. Sizes that do not match give null
    // instead.
    rasterFree(nullptr, &out);
    EXPECT_EQ(rasterMaskAndNot(nullptr, a.r, other.r), nullptr);
}

TEST(SkinExtra3, OtsuBoxThreshold)
{
    // Columns (or rows) 1..3 at 10, 4..5 at 30, 6..10 at the bright value:
    // Otsu picks 31 (score 8281), lowered to 23.
    struct Case {
        bool rows;
        int bright, flag;
        int32_t ret, score;
        bool written;
    };
    // The box holds ten columns, its right edge included: five with mean 18 and five at 200, so
    // the score is 0.5 x 0.5 x 182 x 182 = 8281. The threshold 31 times 3 / 4 is 23. With 40 as
    // the bright value the best split comes after the 10s and scores 154, and its threshold 11 is
    // returned without being lowered.
    const Case cases[] = {
        {false, 200, 0, 23, 8281, true},
        {true, 200, 0, 23, 8281, false},   // classes one above the other
        {true, 200, 1, 23, 8281, true},
        {false, 40, 0, 11, 154, false},    // weak split: only reported
    };
    for (const Case& c : cases) {
        OwnedRaster g(12, 12), m(12, 12), out(12, 12);
        m.fill(255);
        out.fill(7);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) {
                const int k = c.rows ? y : x;
                g.at(x, y) = uint8_t(k <= 3 ? 10 : (k <= 5 ? 30 : c.bright));
            }
        const int32_t box[4] = {1, 1, 10, 10};
        int32_t score = -1;
        EXPECT_EQ(otsuBoxThreshold(nullptr, g.r, m.r, box, c.flag, out.r, &score), c.ret);
        EXPECT_EQ(score, c.score);
        const int ax = c.rows ? 5 : 4, ay = c.rows ? 4 : 5;
        // This pixel is 30: it passes 23 but would fail 31, so it shows that the lowered threshold
        // is the one applied.
        EXPECT_EQ(out.at(ax, ay), c.written ? 255 : 7);
        EXPECT_EQ(out.at(c.rows ? 5 : 2, c.rows ? 2 : 5), c.written ? 0 : 7);
        EXPECT_EQ(out.at(0, 0), 7);
    }
    OwnedRaster g(12, 12), m(12, 12), out(12, 12);
    const int32_t inside[4] = {1, 1, 10, 10}, offEdge[4] = {1, 1, 11, 10};
    EXPECT_EQ(otsuBoxThreshold(nullptr, g.r, m.r, inside, 0, out.r, nullptr), ENGINE_ERR_NULL_ARG);
    m.fill(255);
    EXPECT_EQ(otsuBoxThreshold(nullptr, g.r, m.r, offEdge, 0, out.r, nullptr), ENGINE_ERR_NULL_ARG);
}

TEST(SkinExtra3, KeepLargestUpperRegion)
{
    OwnedRaster m(50, 40), out(50, 40);
    square(m, 10, 20, 25, 30, 255);   // low, in the middle: kept, largest
    square(m, 12, 2, 20, 4, 255);     // high and small: cleared in out
    square(m, 34, 20, 43, 23, 255);   // off the middle columns: cleared in out
    square(m, 12, 30, 16, 31, 255);   // a short run: dropped from the mask only
    const int32_t box[4] = {5, 5, 35, 35};
    int32_t left = -1, right = -1;
    ASSERT_EQ(maskKeepLargestUpperRegion(nullptr, m.r, box, out.r, &left, &right), ENGINE_OK);
    // Both limits are inclusive: the square covers columns 10 to 24. Its 150 pixels stand against
    // 16 and 27 for the other two regions.
    EXPECT_EQ(left, 10);
    EXPECT_EQ(right, 24);
    struct Px {
        int x, y;
        uint8_t out, mask;
    };
    const Px pts[] = {{15, 25, 255, 255}, {15, 2, 0, 255}, {38, 21, 0, 255}, {13, 30, 255, 0}};
    for (const Px& q : pts) {
        // The call changes its input too: the run of 4 pixels in row 30 hangs on the large region
        // and stays in out, but is gone from the mask.
        EXPECT_EQ(out.at(q.x, q.y), q.out) << q.x << "," << q.y;
        EXPECT_EQ(m.at(q.x, q.y), q.mask) << q.x << "," << q.y;
    }

    OwnedRaster high(50, 40), out2(50, 40);
    square(high, 12, 2, 20, 4, 255);
    ASSERT_EQ(maskKeepLargestUpperRegion(nullptr, high.r, box, out2.r, &left, &right), ENGINE_OK);
    // With no region to keep, the limits become the full width: 0 and 50, which is one past the
    // last column.
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 50);
    OwnedRaster empty(50, 40);
    EXPECT_EQ(maskKeepLargestUpperRegion(nullptr, empty.r, box, out2.r, &left, &right), -1);
}

TEST(SkinExtra3, DropRegionsOutsideFace)
{
    OwnedRaster m(50, 50), g(50, 50), out(50, 50);
    // The grey raster is 0 under this region and still it is kept, so a region well inside is not
    // thresholded again.
    square(m, 20, 20, 31, 30, 255);   // well inside: kept as it is
    square(m, 20, 12, 31, 15, 255);   // too high: removed
    square(m, 40, 20, 48, 26, 255);   // off centre: removed
    square(m, 32, 32, 39, 36, 255);   // reaches x1 but lies within x0..x1: kept
    square(m, 10, 38, 18, 41, 255);   // reaches x0 with a quarter outside: removed
    square(m, 14, 42, 23, 46, 255);   // re-thresholded: its two dark columns go
    // The 10s go while the 40s stay, although 40 is nearer to 10 than to 200. That fits a
    // threshold lowered as in OtsuBoxThreshold: the best split gives 41, and 41 x 3 / 4 = 30.
    square(g, 14, 42, 16, 46, 10);
    square(g, 16, 42, 18, 46, 40);
    square(g, 18, 42, 23, 46, 200);
    const int32_t box[4] = {10, 10, 40, 40};
    ASSERT_EQ(maskDropRegionsOutsideFace(nullptr, m.r, g.r, box, out.r, 12, 38), ENGINE_OK);
    struct Px {
        int x, y;
        uint8_t v;
    };
    const Px pts[] = {{25, 25, 255}, {25, 13, 0}, {44, 22, 0}, {35, 33, 255},
                      {14, 39, 0},   {14, 43, 0}, {16, 43, 255}, {20, 43, 255}};
    for (const Px& q : pts)
        EXPECT_EQ(out.at(q.x, q.y), q.v) << q.x << "," << q.y;
    OwnedRaster empty(50, 50);
    EXPECT_EQ(maskDropRegionsOutsideFace(nullptr, empty.r, g.r, box, out.r, 12, 38), -1);
    EXPECT_EQ(maskDropRegionsOutsideFace(nullptr, m.r, nullptr, box, out.r, 12, 38), SKIN_ERR_ARG);
}

TEST(SkinExtra3, AddMissingRegions)
{
    struct Case {
        int x0, y0, x1, y1;   // the hole in B
        uint8_t filled;
    };
    // B's box is 20 x 20 = 400 pixels, so a fifth is 80: 36 is below it and 256 far above.
    const Case cases[] = {
        {14, 17, 20, 23, 255},   // 36 pixels, under a fifth of B's box: added
        {12, 12, 28, 28, 0},     // 256 pixels: too large
    };
    for (const Case& c : cases) {
        OwnedRaster a(40, 40), b(40, 40);
        square(a, 13, 12, 33, 32, 255);   // B's square moved by (3, 2)
        square(b, 10, 10, 30, 30, 255);
        square(b, c.x0, c.y0, c.x1, c.y1, 0);
        // The shift of (3, 2) has to be undone before the two masks are compared: (16, 19) in B
        // answers to (19, 21) in A.
        ASSERT_EQ(maskAddMissingRegions(nullptr, a.r, b.r), ENGINE_OK);
        EXPECT_EQ(b.at(16, 19), c.filled) << c.x0;
        EXPECT_EQ(b.at(5, 5), 0);
        EXPECT_EQ(a.at(32, 31), 255);   // A unchanged
    }
    OwnedRaster a(40, 40), b(40, 40);
    EXPECT_EQ(maskAddMissingRegions(nullptr, a.r, b.r), ENGINE_OK);   // no pixels: nothing to do
    EXPECT_EQ(b.count(0), 1600);
    EXPECT_EQ(maskAddMissingRegions(nullptr, nullptr, b.r), SKIN_ERR_NULL);
}

} // namespace
