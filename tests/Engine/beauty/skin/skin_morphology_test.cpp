/*
 * Exercises the raster and mask helpers on images small enough to work out by hand. Most tests
 * draw a few rectangles or single pixels, run one operation and compare chosen pixels, counts or
 * statistics with worked values. Several operations change the mask in place, so later checks in a
 * test build on earlier results unless the mask is filled again. Where an algorithm may number or
 * round its results differently, the checks compare relations or ranges instead of exact values.
 */
#include "skin_test_support.h"

#include <gtest/gtest.h>

#include <vector>

using skintest::OwnedRaster;

namespace {

// The right and bottom edges are exclusive: 1, 1, 6, 6 fills 5 x 5 pixels.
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

TEST(SkinExtra, GreyInvertShift)
{
    OwnedRaster c(3, 2, 8, 3), g(3, 2), inv(3, 2, 8, 3);
    setColour(c, 1, 1, 10, 20, 30);
    ASSERT_EQ(rasterToGrey(c.r, g.r), ENGINE_OK);
    // The usual luma weights 0.114, 0.587 and 0.299, taken in byte order, give 21.85 and the
    // fraction is dropped. Weighted in the opposite order the result would be 18.
    EXPECT_EQ(g.at(1, 1), 21);
    ASSERT_EQ(rasterInvert(c.r, inv.r), ENGINE_OK);
    // First channel of pixel (1, 1): 255 - 10.
    EXPECT_EQ(inv.r->data[inv.r->stride + 3], 245);
    EXPECT_EQ(rasterInvert(c.r, g.r), SKIN_ERR_ARG);
    OwnedRaster m(5, 5);
    m.at(1, 1) = 9;
    ASSERT_EQ(rasterShift(nullptr, m.r, 2, 1), ENGINE_OK);
    EXPECT_EQ(m.at(3, 2), 9);
    EXPECT_EQ(m.at(1, 1), 0);
    int32_t pts[4] = {10, 20, 0, 0};
    rotatePointsToUpright(90, 100, 80, pts, 2);
    // For a quarter turn the new x is height - 1 - y = 80 - 1 - 20 = 59 and the new y is the old
    // x.
    EXPECT_EQ(pts[0], 59);
    EXPECT_EQ(pts[1], 10);
}

TEST(SkinExtra, DistanceMapTrimapAndRuns)
{
    OwnedRaster m(7, 7), dist(7, 7, 32, 1);
    square(m, 1, 1, 6, 6, 255);
    ASSERT_EQ(signedDistanceMap(m.r, dist.r, 255), ENGINE_OK);
    // Distances are negative inside and 0 on the mask's own border pixels. The corner (0, 0) is
    // one step across and one down from the mask and reads 2, so diagonal steps are not counted as
    // one.
    EXPECT_EQ(dist.cell(3, 3), -2);
    EXPECT_EQ(dist.cell(1, 3), 0);
    EXPECT_EQ(dist.cell(0, 3), 1);
    EXPECT_EQ(dist.cell(0, 0), 2);
    // A distance of at most 1 from the border becomes 128: the border itself at 0 and the pixel
    // outside it at 1. The centre at -2 stays 255 and the corner at 2 stays 0.
    ASSERT_EQ(maskTrimapFromDistance(nullptr, m.r, 1), ENGINE_OK);
    EXPECT_EQ(m.at(3, 3), 255);
    EXPECT_EQ(m.at(1, 3), 128);
    EXPECT_EQ(m.at(0, 3), 128);
    EXPECT_EQ(m.at(0, 0), 0);

    OwnedRaster runs(10, 3);
    square(runs, 1, 0, 3, 1, 255);    // 2 long: cleared with limit 2
    square(runs, 4, 0, 7, 1, 255);    // 3 long: row stays, its columns of 1 are cleared
    square(runs, 8, 0, 10, 3, 255);   // reaches the row end and the column end: stays
    ASSERT_EQ(maskPruneShortRuns(runs.r, 2), ENGINE_OK);
    EXPECT_EQ(runs.at(1, 0), 0);
    EXPECT_EQ(runs.at(5, 0), 0);
    EXPECT_EQ(runs.at(9, 2), 255);

    // The radius form with 4 matches the builders' band.
    OwnedRaster a(30, 30), b(30, 30);
    square(a, 5, 5, 25, 25, 255);
    square(b, 5, 5, 25, 25, 255);
    ASSERT_EQ(maskUncertainBandRadius(nullptr, a.r, 4), ENGINE_OK);
    ASSERT_EQ(maskUncertainBand(nullptr, b.r), ENGINE_OK);
    // Compares the whole buffers, so a difference in a single pixel fails.
    EXPECT_EQ(std::vector<uint8_t>(a.r->data, a.r->data + a.r->size), std::vector<uint8_t>(b.r->data, b.r->data + b.r->size));
    EXPECT_EQ(maskUncertainBandRadius(nullptr, a.r, 30), SKIN_ERR_ARG);
}

TEST(SkinExtra, BlobStatistics)
{
    OwnedRaster m(10, 8);
    int32_t box[4];
    ASSERT_EQ(maskBoundingBox(m.r, box), ENGINE_OK);
    // An empty mask still returns ENGINE_OK, with an inverted box: left 9 lies beyond right 0.
    // Callers have to test for that, and for a centroid of -1, since the status does not tell
    // them.
    EXPECT_EQ(box[0], 9);
    EXPECT_EQ(box[1], 7);
    EXPECT_EQ(box[2], 0);
    int32_t cx = 0, cy = 0;
    ASSERT_EQ(maskCentroid(m.r, 255, &cx, &cy), ENGINE_OK);
    EXPECT_EQ(cx, -1);
    square(m, 2, 2, 5, 5, 255);
    ASSERT_EQ(maskBoundingBox(m.r, box), ENGINE_OK);
    EXPECT_EQ(box[0], 2);
    // The box is inclusive: the square drawn up to 5 ends at row 4.
    EXPECT_EQ(box[3], 4);
    int32_t c[2], r = 0;
    ASSERT_EQ(maskCentroidRmsRadius(m.r, c, &r, 255), ENGINE_OK);
    EXPECT_EQ(c[0], 3);
    EXPECT_EQ(c[1], 3);
    // Around the centre, four side pixels add 1 each and four corners 2 each, 12 in all over 9
    // pixels; the root of 1.33 is 1.15.
    EXPECT_EQ(r, 1);   // sqrt(12 / 9) rounded
}

TEST(SkinExtra, MorphologyShapesAndClusters)
{
    OwnedRaster m(9, 9);
    m.at(4, 4) = 255;
    ASSERT_EQ(rasterDilateCross(nullptr, m.r, 1), ENGINE_OK);
    EXPECT_EQ(m.at(4, 3), 255);
    EXPECT_EQ(m.at(3, 4), 0);   // the row arm runs -r .. r - 1: the pixel right of it takes it
    EXPECT_EQ(m.at(5, 4), 255);
    ASSERT_EQ(rasterErodeCross(nullptr, m.r, 1), ENGINE_OK);
    EXPECT_EQ(m.at(4, 3), 0);

    OwnedRaster shape(100, 100);
    const int32_t b[4] = {20, 20, 80, 80};
    int32_t out[4];
    ASSERT_EQ(faceShapeFromBox(b, shape.r, out), ENGINE_OK);
    // The shape starts 24 rows below the top of the box, so (50, 30) is inside the box and still
    // empty.
    EXPECT_EQ(out[1], 44);
    EXPECT_EQ(shape.at(50, 50), 255);
    EXPECT_EQ(shape.at(50, 30), 0);
    EXPECT_EQ(shape.at(5, 50), 0);

    OwnedRaster col(12, 12, 8, 3), seg(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool in = x >= 3 && x < 9 && y >= 2 && y < 10;
            setColour(col, x, y, in ? 200 : 20, in ? 150 : 40, in ? 120 : 200);
        }
    ASSERT_EQ(twoMeansSegment(col.r, seg.r), ENGINE_OK);
    // The block is 6 columns by 8 rows.
    EXPECT_EQ(seg.count(255), 48);
    EXPECT_EQ(seg.at(3, 2), 255);
    EXPECT_EQ(seg.at(0, 0), 0);
}

TEST(SkinStats, LevelsOtsuArithmeticAndPruning)
{
    OwnedRaster col(8, 4, 8, 3), mask(8, 4), grey(8, 4), out(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // Gives 8 pixels of 40, 8 of 100 and 16 of 200.
            const uint8_t v = x < 2 ? 40 : (x < 4 ? 100 : 200);
            setColour(col, x, y, v, v, v);
            grey.at(x, y) = v;
        }
    int32_t means[6];
    ASSERT_EQ(levelMeanColours(nullptr, col.r, 2, means), ENGINE_OK);
    // Lumas 39, 99, 199: the first threshold is luma 99, the level of 100 and 200.
    EXPECT_EQ(means[0], 40);
    // Each level has three channel means, so index 3 starts the second level: 4000 / 24 = 166 in
    // whole numbers.
    EXPECT_EQ(means[3], (100 * 8 + 200 * 16) / 24);
    int32_t score = 0;
    // The mask is still empty here. The return value carries either a threshold or a status, so a
    // caller must tell the two apart before using it.
    EXPECT_EQ(otsuMaskThreshold(nullptr, grey.r, mask.r, out.r, &score), ENGINE_ERR_NULL_ARG);
    mask.fill(255);
    const int32_t t = otsuMaskThreshold(nullptr, grey.r, mask.r, out.r, &score);
    EXPECT_GT(t, 40);
    EXPECT_LE(t, 200);
    // Just the 16 pixels of 200 are marked, so 100 falls on the dark side with 40.
    EXPECT_EQ(out.count(255), 16);
    ASSERT_EQ(rasterSubtract(grey.r, mask.r, out.r), ENGINE_OK);
    // Subtraction wraps instead of stopping at 0: 40 - 255 = -215, stored as 41.
    EXPECT_EQ(out.at(0, 0), (40 - 255) & 255);
    ASSERT_EQ(rasterMin(grey.r, mask.r, out.r), ENGINE_OK);
    EXPECT_EQ(out.at(7, 0), 200);
    EXPECT_EQ(rasterAdd(grey.r, col.r, out.r), ENGINE_OK);   // sizes agree; channel count is not read

    // Pruning: one odd pixel among a uniform masked area goes.
    OwnedRaster c2(20, 20, 8, 3), m2(20, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            setColour(c2, x, y, uint8_t(100 + (x + y) % 3), 120, 160);
    setColour(c2, 5, 5, 10, 240, 20);
    m2.fill(255);
    ASSERT_EQ(maskBoxDeviation(c2.r, m2.r, 0), ENGINE_OK);
    EXPECT_EQ(m2.at(5, 5), 0);
    EXPECT_EQ(m2.at(4, 4), 255);
    // Filled again because the previous call already cleared the odd pixel, which would let the
    // next check pass without any pruning.
    m2.fill(255);
    ASSERT_EQ(maskPruneRareColours(nullptr, c2.r, m2.r, 2), ENGINE_OK);
    EXPECT_EQ(m2.at(5, 5), 0);
    EXPECT_EQ(m2.at(3, 3), 255);
    const int32_t any[4] = {0, 0, 1, 1};
    OwnedRaster runs(10, 1);
    for (int x = 0; x < 3; ++x)
        runs.at(x, 0) = 255;
    ASSERT_EQ(maskDropShortRuns(runs.r, any, 4), ENGINE_OK);
    EXPECT_EQ(runs.count(255), 0);
    EXPECT_EQ(maskDropShortRuns(runs.r, nullptr, 4), SKIN_ERR_ARG);
}

} // namespace

namespace {

TEST(SkinExtra, ClusteringClosingAndZoom)
{
    CubeHistPair pair{};
    ASSERT_EQ(cubeHistPairAlloc(nullptr, &pair), ENGINE_OK);
    // Allocation hands out zeroed counters, and freeing resets the pointer to null.
    EXPECT_EQ(pair.first[4095], 0u);
    cubeHistPairFree(nullptr, &pair);
    EXPECT_EQ(pair.first, nullptr);

    // Two colour clusters: k-means labels them apart.
    OwnedRaster col(10, 6, 8, 3), lab(10, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            const uint8_t v = x < 5 ? uint8_t(30 + y) : uint8_t(220 - y);
            setColour(col, x, y, v, v, v);
        }
    ASSERT_EQ(kmeansColourLabels(nullptr, col.r, 2, lab.r), ENGINE_OK);
    // Cluster numbers are arbitrary, so the test asks whether labels differ or agree and not which
    // value they have.
    EXPECT_NE(lab.at(0, 0), lab.at(9, 0));
    EXPECT_EQ(lab.at(0, 0), lab.at(4, 5));
    EXPECT_EQ(kmeansColourLabels(nullptr, col.r, 1, lab.r), SKIN_ERR_ARG);
    OwnedRaster three(12, 12);
    ASSERT_EQ(threeMeansSegment(col.r, lab.r), ENGINE_OK);

    // A one-pixel hole closes under the radius-3 disc.
    OwnedRaster m(15, 15);
    square(m, 3, 3, 12, 12, 255);
    m.at(7, 7) = 0;
    ASSERT_EQ(maskCloseDisc3(nullptr, m.r, 255), ENGINE_OK);
    EXPECT_EQ(m.at(7, 7), 255);

    OwnedRaster d(7, 7);
    d.fill(200);
    d.at(3, 3) = 10;
    ASSERT_EQ(rasterRaiseDark(nullptr, d.r, 1, 1, 50), ENGINE_OK);
    // The dark pixel rises from 10 to 159, a little under four fifths of the 200 around it.
    EXPECT_EQ(d.at(3, 3), (200 * 204) >> 8);

    OwnedRaster z(8, 8);
    z.at(5, 2) = 77;
    const int32_t centre[2] = {4, 4};
    // At scale 1 the zoom reduces to the shift by (1, 0), which moves the marked pixel from column
    // 5 to 6.
    ASSERT_EQ(rasterZoomAbout(nullptr, z.r, centre, 1, 0, 1.0f), ENGINE_OK);
    EXPECT_EQ(z.at(6, 2), 77);

    OwnedRaster disc(20, 20);
    square(disc, 5, 5, 15, 15, 255);
    int32_t c[2], r = 0;
    ASSERT_EQ(maskCentroidEdgeRadius(disc.r, c, &r, 255), ENGINE_OK);
    // Columns 5..14 average 9.5 and the fraction is dropped. The edge lies about 5 from the centre
    // along the axes, hence the range for r instead of one value.
    EXPECT_EQ(c[0], 9);
    EXPECT_GE(r, 4);
    EXPECT_LE(r, 6);

    OwnedRaster w4(3, 2, 32, 4), flat(3, 2, 8, 3);
    ASSERT_EQ(edgeWeights4(flat.r, w4.r), ENGINE_OK);
    // Four 32-bit weights per pixel: index 4 * 4 + 1 = 17 is the second weight of pixel (1, 1).
    // The image is uniform, so this is the weight between equal colours.
    EXPECT_EQ(reinterpret_cast<uint32_t*>(w4.r->data)[4 * (1 * 3 + 1) + 1], 2040u);
}

} // namespace
