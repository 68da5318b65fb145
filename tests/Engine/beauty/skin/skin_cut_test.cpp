/*
 * Separates a skin-coloured square from its background with a graph cut and counts the pixels that
 * end up on the wrong side. One entry starts from a soft prior, where 255 is sure skin and 0 none,
 * and the other from a trimap and a colour model built beforehand by colorCubeHistograms. Both are
 * run on BGR and YUYV images, and the prior version also writes its result over its own input.
 */
#include "skin_test_support.h"

#include <gtest/gtest.h>

using skintest::OwnedImage;
using skintest::OwnedRaster;

namespace {

const int32_t kBand[4] = {0, 0, 1, 1};

// Skin-coloured square (rows and columns 8..23) on a blue background.
void paintSquare(OwnedImage& img, uint32_t skin, uint32_t back)
{
    img.fill([&](int x, int y) { return (x >= 8 && x < 24 && y >= 8 && y < 24) ? skin : back; });
}

// Must describe the same square as paintSquare, since mismatches() takes it as the truth.
bool insideSquare(int x, int y)
{
    return x >= 8 && x < 24 && y >= 8 && y < 24;
}

int mismatches(OwnedRaster& out)
{
    // Only 255 counts as skin, so any other value outside the square is a match. The raster must
    // be at least 32 x 32.
    int n = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            n += (out.at(x, y) == 255) != insideSquare(x, y);
    return n;
}

TEST(GraphCut, SegmentsASkinSquareFromASoftPrior)
{
    struct Case {
        uint32_t format;
        uint32_t skin, back;
    } cases[] = {
        {16, 0x5A78C8, 0xC83C28},     // B, G, R bytes
        {33, 0xA06E96, 0x3CAA6E},     // Y, U, V
    };
    for (const Case& c : cases) {
        OwnedImage img(c.format, 32, 32);
        paintSquare(img, c.skin, c.back);
        // Prior: sure skin in the middle, some weight around it, none outside.
        OwnedRaster mask(32, 32);
        // The soft weight covers 6..25, two pixels past the square on each side, so the cut has to
        // use colour to drop that rim.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                mask.at(x, y) = (x >= 12 && x < 20 && y >= 12 && y < 20) ? 255 : (x >= 6 && x < 26 && y >= 6 && y < 26 ? 100 : 0);
        OwnedRaster dist(32, 32, 32, 1);
        ASSERT_EQ(graphCutSkin(nullptr, &img.img, mask.r, kBand, mask.r, dist.r), ENGINE_OK) << c.format;
        EXPECT_EQ(mismatches(mask), 0) << c.format;
    }
}

TEST(GraphCut, EmptyPriorFailsAndForeignFormatKeepsEverything)
{
    for (uint32_t format : {16u, 33u}) {
        OwnedImage img(format, 8, 8);
        paintSquare(img, 0x808080, 0x101010);
        OwnedRaster prior(8, 8), out(8, 8);
        // The marker 7 shows that a failed call leaves the output as it was.
        out.fill(7);
        EXPECT_EQ(graphCutSkin(nullptr, &img.img, prior.r, kBand, out.r, nullptr), SKIN_ERR_SCALE) << format;
        EXPECT_EQ(out.count(7), 64);
    }
    OwnedImage ycc(32, 8, 8);
    OwnedRaster prior(8, 8), out(8, 8);
    prior.fill(255);
    EXPECT_EQ(graphCutSkin(nullptr, &ycc.img, prior.r, kBand, out.r, nullptr), SKIN_ERR_ARG);
    OwnedImage planar(49, 8, 8);
    // Format 49 is not refused: the call succeeds and every output pixel is 255, as in the filled
    // prior.
    ASSERT_EQ(graphCutSkin(nullptr, &planar.img, prior.r, kBand, out.r, nullptr), ENGINE_OK);
    EXPECT_EQ(out.count(255), 64);
    EXPECT_EQ(graphCutSkin(nullptr, &planar.img, prior.r, nullptr, out.r, nullptr), SKIN_ERR_NULL);
}

TEST(GraphCut, BrightPixelsFarFromFlatSureSkinDoNotOverflow)
{
    // Sure skin of one flat grey (variance 0) and white pixels elsewhere: the
    // squared-distance sum leaves 32 bits unless it is saturated.
    for (uint32_t format : {16u, 33u}) {
        OwnedImage img(format, 16, 16);
        img.fill([&](int x, int) { return x < 8 ? 0x808080u : 0xFFFFFFu; });
        // The BGR image is repainted black against white, so each channel differs by 255 and one
        // squared distance is 3 x 65025 = 195075.
        if (format == 16)
            img.fill([&](int x, int) { return x < 8 ? 0x000000u : 0xFFFFFFu; });
        OwnedRaster mask(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                mask.at(x, y) = x < 8 ? 255 : 60;
        ASSERT_EQ(graphCutSkin(nullptr, &img.img, mask.r, kBand, mask.r, nullptr), ENGINE_OK) << format;
        EXPECT_EQ(mask.at(2, 5), 255) << format;
        EXPECT_EQ(mask.at(14, 5), 0) << format;
    }
}

TEST(GraphCut, NoSureSkinStillSegmentsFromTheHistogram)
{
    OwnedImage img(33, 32, 32);
    paintSquare(img, 0xA06E96, 0x3CAA6E);
    OwnedRaster mask(32, 32);
    // Weights stop at 200, so no pixel reaches the 255 of sure skin.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            mask.at(x, y) = insideSquare(x, y) ? 200 : 0;
    ASSERT_EQ(graphCutSkin(nullptr, &img.img, mask.r, kBand, mask.r, nullptr), ENGINE_OK);
    EXPECT_EQ(mismatches(mask), 0);
}

TEST(GraphCut, ModelCutDecidesOnlyTheUnknownBand)
{
    for (uint32_t format : {16u, 33u}) {
        OwnedImage img(format, 32, 32);
        paintSquare(img, format == 16 ? 0x5A78C8 : 0xA06E96, format == 16 ? 0xC83C28 : 0x3CAA6E);
        OwnedRaster trimap(32, 32), labels(32, 32), out(32, 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const bool deep = x >= 11 && x < 21 && y >= 11 && y < 21;
                const bool near = x >= 4 && x < 28 && y >= 4 && y < 28;
                // The square's edge at 8 and 23 lies inside the unknown band of 128, with sure
                // skin from 11 to 20 and background outside 4..27, so the cut has to find it.
                trimap.at(x, y) = deep ? 255 : (near ? 128 : 0);
                labels.at(x, y) = insideSquare(x, y) ? 255 : 0;
            }
        ColorCubeModel model{};
        model.bins = format == 16 ? 16 : 8;   // a YUYV model of 8 bins per axis is indexed by 8
        ASSERT_EQ(colorCubeHistograms(nullptr, &img.img, labels.r, 255, 0, &model), ENGINE_OK);
        ASSERT_EQ(graphCutSkinModel(nullptr, &img.img, trimap.r, &model, out.r), ENGINE_OK) << format;
        EXPECT_EQ(mismatches(out), 0) << format;
        // A trimap without unknown pixels copies the sure skin.
        OwnedRaster known(32, 32);
        // Column 0 holds 7, which is neither sure skin, unknown nor background, and must not come
        // out as 255.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                known.at(x, y) = insideSquare(x, y) ? 255 : (x == 0 ? 7 : 0);
        ASSERT_EQ(graphCutSkinModel(nullptr, &img.img, known.r, &model, out.r), ENGINE_OK);
        EXPECT_EQ(mismatches(out), 0);
        // The model is allocated anew for each format, so its arrays are freed inside the loop.
        memFree(nullptr, model.skinCounts);
        memFree(nullptr, model.backgroundCounts);
    }
    OwnedImage img(33, 4, 4);
    OwnedRaster t(4, 4), o(4, 4);
    // Value-initialised, the model has null count arrays, which are refused even with a valid
    // image.
    ColorCubeModel empty{};
    EXPECT_EQ(graphCutSkinModel(nullptr, &img.img, t.r, &empty, o.r), SKIN_ERR_NULL);
    EXPECT_EQ(graphCutSkinModel(nullptr, nullptr, t.r, &empty, o.r), SKIN_ERR_NULL);
}

} // namespace
