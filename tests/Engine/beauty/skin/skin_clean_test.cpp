#include "skin_test_support.h"

#include <gtest/gtest.h>

using skintest::OwnedRaster;

namespace {

void rect(OwnedRaster& m, int x0, int y0, int x1, int y1, uint8_t v)
{
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            m.at(x, y) = v;
}

TEST(SkinClean, RotateBoxToUpright)
{
    struct Case {
        int roll;
        int box[4], point[2];
    } cases[] = {
        {90, {39, 10, 59, 30}, {59, 10}},
        {45, {10, 20, 30, 40}, {10, 20}},
        {180, {69, 39, 89, 59}, {89, 59}},
        {270, {20, 69, 40, 89}, {20, 89}},
    };
    for (const Case& c : cases) {
        int32_t box[4] = {10, 20, 30, 40}, pt[2] = {10, 20};
        rotateBoxToUpright(c.roll, 100, 80, box, pt);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(box[i], c.box[i]) << c.roll << " " << i;
        EXPECT_EQ(pt[0], c.point[0]) << c.roll;
        EXPECT_EQ(pt[1], c.point[1]) << c.roll;
    }
}

TEST(SkinClean, PruneRunsKeepsLongRunsAndThoseNearTheFace)
{
    OwnedRaster m(20, 12);
    m.at(3, 2) = 255;            // lone pixel: cleared
    m.at(19, 11) = 255;          // lone pixel in the last column and row: kept by both passes
    rect(m, 8, 6, 11, 7, 255);   // run of 3 inside the band, below its top: kept
    rect(m, 1, 8, 4, 9, 255);    // run of 3 left of the band: cleared
    rect(m, 8, 1, 11, 2, 255);   // run of 3 above the band top: cleared
    rect(m, 0, 10, 6, 12, 255);  // 6 x 2 block left of the band: rows long enough, columns of 2 cleared
    const int32_t band[3] = {6, 4, 14};
    ASSERT_EQ(maskPruneRuns(m.r, band, 5), ENGINE_OK);
    EXPECT_EQ(m.at(3, 2), 0);
    EXPECT_EQ(m.at(19, 11), 255);
    EXPECT_EQ(m.at(9, 6), 0);    // columns of length 1 are always cleared
    EXPECT_EQ(m.at(2, 8), 0);
    EXPECT_EQ(m.at(9, 1), 0);
    EXPECT_EQ(m.at(2, 10), 255); // column runs that reach the last row stay
    EXPECT_EQ(maskPruneRuns(nullptr, band, 5), SKIN_ERR_ARG);
    // Two rows of 3 in the band survive both passes.
    OwnedRaster k(20, 12);
    rect(k, 8, 6, 11, 8, 255);
    ASSERT_EQ(maskPruneRuns(k.r, band, 5), ENGINE_OK);
    EXPECT_EQ(k.count(255), 6);
    int32_t box[4] = {0, 0, 10, 10};
    EXPECT_EQ(maskPruneRunsByFace(k.r, box, 1, nullptr, k.r), SKIN_ERR_ARG);
}

TEST(SkinClean, FillHolesAwayFromTheBorder)
{
    OwnedRaster m(20, 20);
    rect(m, 0, 0, 20, 20, 255);
    rect(m, 8, 8, 11, 11, 0);    // enclosed hole
    rect(m, 1, 5, 3, 7, 0);      // touches the 2-pixel border zone
    OwnedRaster m32(20, 20, 32, 1);
    rasterWiden(m.r, m32.r);
    ASSERT_EQ(maskFillHoles(nullptr, m32.r, 0), ENGINE_OK);
    rasterNarrow(m32.r, m.r);
    EXPECT_EQ(m.at(9, 9), 255);
    EXPECT_EQ(m.at(2, 6), 0);
    EXPECT_EQ(maskFillHoles(nullptr, nullptr, 0), SKIN_ERR_NULL);
}

TEST(SkinClean, BoxMeanSmoothThresholdAndClose)
{
    OwnedRaster m(9, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            m.at(x, y) = static_cast<uint8_t>(x * 20 + y);
    ASSERT_EQ(rasterBoxMean(nullptr, m.r, 2), ENGINE_OK);
    EXPECT_EQ(m.at(1, 4), 20 + 4);               // border zone unchanged
    EXPECT_EQ(m.at(4, 4), (uint32_t(25 * 84) * 2621u) >> 16);
    EXPECT_EQ(rasterBoxMean(nullptr, nullptr, 2), SKIN_ERR_ARG);

    // 5 x 5 means: 255 x 12/25 = 122 stays, 255 x 15/25 = 153 turns 255, 51 turns 0.
    OwnedRaster s(15, 5);
    rect(s, 0, 0, 7, 5, 255);
    rect(s, 7, 0, 8, 3, 255);
    ASSERT_EQ(maskSmoothThreshold(nullptr, s.r, 2, 1, 100, 130), ENGINE_OK);
    EXPECT_EQ(s.at(7, 2), 255);   // mean 153 (= 12 + ... ) above 130
    EXPECT_EQ(s.at(9, 2), 0);
    EXPECT_EQ(maskSmoothThreshold(nullptr, nullptr, 2, 1, 100, 130), SKIN_ERR_NULL);

    // Closing fills a one-pixel gap, keeps the outline otherwise.
    OwnedRaster c(12, 12);
    rect(c, 2, 2, 10, 10, 255);
    c.at(5, 5) = 0;
    ASSERT_EQ(rasterClose(nullptr, c.r, 1), ENGINE_OK);
    EXPECT_EQ(c.at(5, 5), 255);
    EXPECT_EQ(c.count(255), 64);
}

TEST(SkinClean, UncertainBandAroundBoundaries)
{
    OwnedRaster m(30, 30);
    rect(m, 5, 5, 25, 25, 255);
    ASSERT_EQ(maskUncertainBand(nullptr, m.r), ENGINE_OK);
    EXPECT_EQ(m.count(255), 100);
    EXPECT_EQ(m.at(10, 10), 255);
    EXPECT_EQ(m.at(9, 15), 128);
    EXPECT_EQ(m.at(1, 15), 128);
    EXPECT_EQ(m.at(0, 15), 0);
    EXPECT_EQ(m.at(2, 2), 0);
    OwnedRaster s(30, 30);
    rect(s, 5, 5, 15, 15, 255);
    ASSERT_EQ(maskUncertainBand(nullptr, s.r), ENGINE_OK);
    EXPECT_EQ(s.count(255), 0);
    // A region on the image edge gets a five-pixel strip there.
    OwnedRaster e(30, 30);
    rect(e, 0, 5, 12, 25, 255);
    ASSERT_EQ(maskUncertainBand(nullptr, e.r), ENGINE_OK);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(e.at(x, 15), 128) << x;
    EXPECT_EQ(e.at(6, 15), 255);
    OwnedRaster tiny(4, 9);
    EXPECT_EQ(maskUncertainBand(nullptr, tiny.r), SKIN_ERR_ARG);
}

TEST(SkinClean, SelectFaceRegionsKeepsTheFaceAndItsNeck)
{
    SkinFace face{};
    face.x0 = 10;
    face.y0 = 10;
    face.x1 = 40;
    face.y1 = 40;
    // Face block, a neck just below it, and a far blob at the side.
    OwnedRaster m(60, 70);
    rect(m, 12, 12, 38, 38, 255);
    rect(m, 20, 39, 30, 50, 255);   // separated by one row: its top lies 1 below the face
    rect(m, 50, 10, 57, 20, 255);
    OwnedRaster neckFar(60, 70);
    rect(neckFar, 12, 12, 38, 38, 255);
    rect(neckFar, 20, 45, 30, 60, 255);  // top 7 below: H'/10 = 3 -> removed
    ASSERT_EQ(maskSelectFaceRegions(nullptr, m.r, 1, 0, &face), ENGINE_OK);
    EXPECT_EQ(m.at(25, 25), 255);
    EXPECT_EQ(m.at(25, 45), 255);
    EXPECT_EQ(m.at(53, 15), 0);
    ASSERT_EQ(maskSelectFaceRegions(nullptr, neckFar.r, 1, 0, &face), ENGINE_OK);
    EXPECT_EQ(neckFar.at(25, 25), 255);
    EXPECT_EQ(neckFar.at(25, 50), 0);
    // A single region away from the face box is still the chosen one.
    OwnedRaster lone(60, 70);
    rect(lone, 45, 50, 55, 60, 255);
    ASSERT_EQ(maskSelectFaceRegions(nullptr, lone.r, 0, 0, &face), ENGINE_OK);
    EXPECT_EQ(lone.at(50, 55), 255);
    EXPECT_EQ(maskSelectFaceRegions(nullptr, nullptr, 0, 0, &face), SKIN_ERR_NULL);
}

} // namespace
