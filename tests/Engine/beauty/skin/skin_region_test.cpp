/*
 * Tests the drawing of a face region from a box or from landmarks, and its correction by colour.
 * The shape tests check row spans, probe points or whole rasters, and the photo test puts a bright
 * disc on a dark ground to see that the mask stays on the disc. The last test takes the colour
 * steps alone: maskColorStats measures the masked pixels, and maskGrowByColor adds pixels that are
 * close enough to given means.
 */
#include "skin_test_support.h"

#include <gtest/gtest.h>

#include <vector>

using skintest::OwnedImage;
using skintest::OwnedRaster;

namespace {

// Leaves count at 0 and points null, so faceRegionMask has only the box and the roll to shape the
// mask from.
SkinFace boxFace(int x0, int y0, int x1, int y1, int roll)
{
    SkinFace f{};
    f.x0 = x0;
    f.y0 = y0;
    f.x1 = x1;
    f.y1 = y1;
    f.roll = roll;
    return f;
}

// First and last set row of a column (-1 when none).
std::pair<int, int> rowSpan(OwnedRaster& m, int x)
{
    int first = -1, last = -1;
    for (int y = 0; y < m.r->height; ++y)
        if (m.at(x, y) == 255) {
            if (first < 0)
                first = y;
            last = y;
        }
    return {first, last};
}

TEST(FaceRegion, BoxShapeWorkedValues)
{
    OwnedImage img(48, 100, 100);
    OwnedRaster mask(100, 100);
    mask.fill(9);
    SkinFace f = boxFace(20, 20, 80, 80, 0);
    ASSERT_EQ(faceRegionMask(nullptr, &img.img, &f, mask.r), ENGINE_OK);
    // The lower edge is a parabola around column 50. At column 36, 14 to the left, it ends 20 rows
    // above the tip in row 76; at column 63, 13 to the right, 17 rows above. Both are close to d x
    // d / 10. Columns 35 and 64 are already outside.
    EXPECT_EQ(rowSpan(mask, 50), std::make_pair(35, 76));
    EXPECT_EQ(rowSpan(mask, 36), std::make_pair(35, 56));
    EXPECT_EQ(rowSpan(mask, 63), std::make_pair(35, 59));
    EXPECT_EQ(rowSpan(mask, 35).first, -1);
    EXPECT_EQ(rowSpan(mask, 64).first, -1);
    EXPECT_EQ(mask.count(9), 0);
    // Too narrow for the parabola: empty mask, status 0.
    SkinFace thin = boxFace(20, 20, 21, 80, 0);
    ASSERT_EQ(faceRegionMask(nullptr, &img.img, &thin, mask.r), ENGINE_OK);
    EXPECT_EQ(mask.count(255), 0);
    // The model step refuses the planar image and hands out no raster.
    ColorCubeModel model{};
    model.bins = 32;
    RasterImage* out = nullptr;
    EXPECT_EQ(faceRegionMaskModel(nullptr, &img.img, &f, &model, &out), SKIN_ERR_FORMAT);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(faceRegionMask(nullptr, nullptr, &f, mask.r), SKIN_ERR_NULL);
}

TEST(FaceRegion, TurnedBoxShapesFaceTheirChin)
{
    OwnedImage img(48, 100, 100);
    // Roll says where the chin points: 0 down, 90 right, 180 up, 270 left. Each far point is the
    // probe mirrored in the box centre (50, 50), and the box is square, so turning does not change
    // its size.
    struct Case {
        int roll;
        int probeX, probeY;   // deep on the chin side: set
        int farX, farY;       // beyond the near line: clear
    } cases[] = {
        {0, 50, 70, 50, 30},
        {90, 70, 50, 30, 50},
        {180, 50, 30, 50, 70},
        {270, 30, 50, 70, 50},
    };
    for (const Case& c : cases) {
        OwnedRaster mask(100, 100);
        SkinFace f = boxFace(20, 20, 80, 80, c.roll);
        ASSERT_EQ(faceRegionMask(nullptr, &img.img, &f, mask.r), ENGINE_OK);
        EXPECT_EQ(mask.at(c.probeX, c.probeY), 255) << c.roll;
        EXPECT_EQ(mask.at(c.farX, c.farY), 0) << c.roll;
    }
}

// A YUYV photo: skin-coloured face disc on a dark blue background.
void paintFace(OwnedImage& img, int cx, int cy, int r, uint8_t U, uint8_t V, bool grey)
{
    img.fill([&](int x, int y) {
        const int dx = x - cx, dy = y - cy;
        const bool in = dx * dx + dy * dy <= r * r;
        // Inside the disc Y runs from 150 to 160, which gives the statistics a little spread,
        // while the background is a flat 40.
        const uint8_t Y = in ? uint8_t(150 + (x * 7 + y * 3) % 11) : 40;
        if (grey)
            return uint32_t(Y) << 16 | 128u << 8 | 128u;
        return uint32_t(Y) << 16 | uint32_t(in ? U : 170) << 8 | uint32_t(in ? V : 110);
    });
}

TEST(FaceRegion, LandmarkShapesAgreeAcrossLayoutsAndFallBack)
{
    OwnedImage img(48, 80, 80);
    std::vector<int32_t> p95(190, 0);
    auto set = [&](int slot, int x, int y) {
        p95[2 * slot] = x;
        p95[2 * slot + 1] = y;
    };
    set(39, 25, 35);
    set(57, 55, 35);
    set(9, 40, 70);
    int32_t p16[32];
    ASSERT_EQ(landmarks95To16(p95.data(), p16, 80, 80), ENGINE_OK);
    OwnedRaster m95(80, 80), m16(80, 80), m5(80, 80), mBox(80, 80);
    SkinFace f = boxFace(20, 20, 60, 75, 0);
    f.count = 95;
    f.points = p95.data();
    ASSERT_EQ(faceRegionMask(nullptr, &img.img, &f, m95.r), ENGINE_OK);
    f.count = 16;
    f.points = p16;
    ASSERT_EQ(faceRegionMask(nullptr, &img.img, &f, m16.r), ENGINE_OK);
    // Two empty masks would also be equal, so first make sure there is a shape to compare.
    EXPECT_GT(m95.count(255), 100);
    EXPECT_EQ(std::vector<uint8_t>(m95.r->data, m95.r->data + m95.r->size),
              std::vector<uint8_t>(m16.r->data, m16.r->data + m16.r->size));
    // With 5 points the mask comes out as the plain box shape, though points is still set.
    f.count = 5;
    ASSERT_EQ(faceRegionMask(nullptr, &img.img, &f, m5.r), ENGINE_OK);
    SkinFace b = boxFace(20, 20, 60, 75, 0);
    ASSERT_EQ(faceRegionMask(nullptr, &img.img, &b, mBox.r), ENGINE_OK);
    EXPECT_EQ(std::vector<uint8_t>(m5.r->data, m5.r->data + m5.r->size),
              std::vector<uint8_t>(mBox.r->data, mBox.r->data + mBox.r->size));
}

TEST(FaceRegion, ColourPhotoPrunesBackgroundAndGreyPhotosKeepTheirFace)
{
    // grey: U = V = 128 everywhere (black and white); sepia: one flat tint.
    struct Case {
        const char* name;
        uint8_t U, V;
        bool grey;
    } cases[] = {{"colour", 110, 150, false}, {"grey", 128, 128, true}, {"sepia", 118, 138, false}};
    for (const Case& c : cases) {
        OwnedImage img(33, 64, 64);
        paintFace(img, 32, 30, 22, c.U, c.V, c.grey);
        // Matches only the name sepia and repaints the photo with the same disc and brightness but
        // one U and V everywhere, so only Y tells face from background.
        if (c.name[1] == 'e' && c.name[0] == 's') {
            // Sepia: the whole photo in one tint, the background too.
            img.fill([&](int x, int y) {
                const int dx = x - 32, dy = y - 30;
                const bool in = dx * dx + dy * dy <= 22 * 22;
                return uint32_t(in ? 150 + (x * 7 + y * 3) % 11 : 40) << 16 | uint32_t(c.U) << 8 | c.V;
            });
        }
        OwnedRaster mask(64, 64);
        // The box shares its centre (32, 30) with the disc, but its corner is 18 and 20 away: 324
        // + 400 = 724 is beyond 484. So the box holds background that the leak count below can
        // catch.
        SkinFace f = boxFace(14, 10, 50, 50, 0);
        ASSERT_EQ(faceRegionMask(nullptr, &img.img, &f, mask.r), ENGINE_OK) << c.name;
        EXPECT_GT(mask.count(255), 300) << c.name;
        // Nothing outside the face disc survives.
        int leaks = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int dx = x - 32, dy = y - 30;
                leaks += mask.at(x, y) == 255 && dx * dx + dy * dy > 22 * 22;
            }
        EXPECT_EQ(leaks, 0) << c.name;
    }
}

TEST(FaceRegion, StatisticsAndGrowth)
{
    OwnedImage img(16, 4, 2);
    img.fill([](int x, int) { return uint32_t(x * 10) << 16 | 50u << 8 | 7u; });
    OwnedRaster mask(4, 2);
    ColorStats s{{1, 2, 3, 4, 5, 6}};
    ASSERT_EQ(maskColorStats(&img.img, mask.r, &s), ENGINE_OK);
    EXPECT_EQ(s.v[0], 1);   // no masked pixel: left as it was
    // The first channel is 0 and 20 under the mask: mean 10, variance 100. v holds the three means
    // first, then the three variances.
    mask.at(0, 0) = mask.at(2, 0) = 255;
    ASSERT_EQ(maskColorStats(&img.img, mask.r, &s), ENGINE_OK);
    EXPECT_EQ(s.v[0], 10);
    EXPECT_EQ(s.v[3], 100);
    EXPECT_EQ(s.v[1], 50);
    EXPECT_EQ(s.v[4], 0);
    // Growth: strictly below the limits.
    const int32_t rect[4] = {0, 0, 4, 2};
    // In the first channel columns 0 and 2 are 10 away from the mean, which squares to 100 and
    // passes the limit of 101, while column 3 is 20 away and gives 400. The other channels match
    // exactly, and 0 is below their limit of 1.
    ColorStats gate{{10, 50, 7, 101, 1, 1}};
    ASSERT_EQ(maskGrowByColor(&img.img, rect, &gate, mask.r), ENGINE_OK);
    EXPECT_EQ(mask.at(1, 1), 255);     // |0 - 10|^2 = 100 < 101
    EXPECT_EQ(mask.at(3, 1), 0);       // 400
    OwnedImage planar(49, 4, 2);
    EXPECT_EQ(maskGrowByColor(&planar.img, rect, &gate, mask.r), SKIN_ERR_FORMAT);
    EXPECT_EQ(maskGrowByColorYuyv(&img.img, rect, &gate, mask.r), SKIN_ERR_FORMAT);
    EXPECT_EQ(maskColorStats(&img.img, nullptr, &s), SKIN_ERR_NULL);
    // Both YUYV forms refuse format 16, but with different codes: growth gives a format error,
    // statistics an argument error.
    EXPECT_EQ(maskColorStatsYuyv(&img.img, mask.r, &s), SKIN_ERR_ARG);
}

} // namespace
