/*
 * Turns pixel colours into skin and background histograms and checks bins, totals and error codes
 * on colours chosen so that the sums can be worked out by hand. Histograms are allocated first,
 * filled by a builder that reads an image together with a label or prior raster, and freed by the
 * test. The trilinear add spreads a weight over neighbouring bins, while the counting builders add
 * one per pixel. The cube model holds both classes in one struct and gets its arrays from the
 * builder.
 */
#include "skin_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using skintest::OwnedImage;
using skintest::OwnedRaster;

namespace {

// The counts pointer stays null, so such a histogram needs colorHistAlloc before a builder can
// fill it.
ColorHist bins(int a, int b, int c)
{
    ColorHist h{};
    h.binsFirst = a;
    h.binsSecond = b;
    h.binsThird = c;
    return h;
}

uint32_t packed(int a, int b, int c)
{
    return uint32_t(a) << 16 | uint32_t(b) << 8 | uint32_t(c);
}

struct AddCase {
    int c1, c2, c3;
    uint32_t weight;
    int binIndex;       // bin expected to hold `expect`
    uint32_t expect;    // value of that bin (and the returned maximum)
    uint32_t total;     // sum over all bins
};

TEST(ColourModels, TrilinearAddSplitsWeightOverBinCentres)
{
    // With 16 bins the width is 16 and centres lie at 8, 24 and so on up to 248. A value of 3 is 5
    // below the first centre, so bin 0 gets 11/16 of 256 = 176 and the other 5/16 would go to a
    // bin that does not exist. At 252 the share is 12/16, or 192; at 16, bins 0 and 1 get 128
    // each.
    const AddCase cases[] = {
        {8, 8, 8, 255, 0, 255, 255},                     // all on centres: one bin takes it all
        {248, 8, 8, 255, 15 * 256, 255, 255},            // last centre along the first axis
        {3, 8, 8, 256, 0, (11 * 16 * 16 * 256u) >> 12, (11 * 16 * 16 * 256u) >> 12}, // lower corner dropped
        {252, 8, 8, 256, 15 * 256, (12 * 16 * 16 * 256u) >> 12, (12 * 16 * 16 * 256u) >> 12},   // upper corner dropped
        {16, 8, 8, 256, 0, 128, 256},                    // halfway between bins 0 and 1
    };
    for (const AddCase& c : cases) {
        ColorHist h = bins(16, 16, 16);
        std::vector<uint32_t> counts(4096, 0);
        uint32_t best = colorHistAdd(packed(c.c1, c.c2, c.c3), counts.data(), c.weight, &h);
        EXPECT_EQ(counts[c.binIndex], c.expect) << c.c1;
        uint64_t sum = 0;
        for (uint32_t v : counts)
            sum += v;
        EXPECT_EQ(sum, c.total) << c.c1;
        EXPECT_EQ(best, *std::max_element(counts.begin(), counts.end()));
    }
    // Bin widths whose product is not a power of two add nothing.
    ColorHist odd = bins(3, 3, 3);
    std::vector<uint32_t> counts(27, 0);
    EXPECT_EQ(colorHistAdd(packed(100, 100, 100), counts.data(), 255, &odd), 0u);
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 0u), 27);
    // 8 x 32 x 32 (widths 32, 8, 8: 2^11) is accepted.
    ColorHist yuv = bins(8, 32, 32);
    std::vector<uint32_t> c2(8 * 32 * 32, 0);
    // 16, 4 and 4 are half the bin widths, so the colour is on the centre of bin 0 and the full
    // weight goes there.
    EXPECT_EQ(colorHistAdd(packed(16, 4, 4), c2.data(), 255, &yuv), 255u);
    EXPECT_EQ(c2[0], 255u);
}

TEST(ColourModels, YuyvBuildersSkipTheLastOddColumnAndCountByLabel)
{
    OwnedImage img(33, 5, 2);
    img.fill([](int x, int) { return packed(x == 4 ? 200 : 8, 8, 8); });
    OwnedRaster labels(5, 2);
    labels.fill(255);
    labels.at(1, 0) = 0;
    labels.at(3, 1) = 7;   // neither label
    ColorHist skin = bins(16, 16, 16), back = bins(16, 16, 16);
    ASSERT_EQ(colorHistAlloc(nullptr, &skin), ENGINE_OK);
    ASSERT_EQ(colorHistAlloc(nullptr, &back), ENGINE_OK);
    ASSERT_EQ(colorHistFromLabelsYuyv(&img.img, labels.r, 255, 0, &skin, &back), ENGINE_OK);
    // 8 pixels in pairs, 6 skin, 1 background; column 4 never looked at.
    EXPECT_EQ(skin.counts[0], 6u * 255);
    EXPECT_EQ(skin.peak, 6 * 255);
    EXPECT_EQ(back.peak, 255);
    // The same histograms are filled again without being cleared here, so a peak of 6 shows that
    // the builder does not add to the earlier 1530.
    ASSERT_EQ(colorHistCountYuyv(&img.img, labels.r, 255, 0, &skin, &back), ENGINE_OK);
    EXPECT_EQ(skin.peak, 6);
    EXPECT_EQ(back.peak, 1);
    // Prior weights p and 255 - p.
    OwnedRaster prior(5, 2);
    prior.fill(200);
    ASSERT_EQ(colorHistFromPriorYuyv(&img.img, prior.r, &skin, &back), ENGINE_OK);
    EXPECT_EQ(skin.counts[0], 8u * 200);
    EXPECT_EQ(back.counts[0], 8u * 55);
    // Wrong format, missing arrays, null arguments.
    OwnedImage bgr(16, 4, 2);
    EXPECT_EQ(colorHistFromLabelsYuyv(&bgr.img, labels.r, 255, 0, &skin, &back), SKIN_ERR_ARG);
    EXPECT_EQ(colorHistFromPriorBgr(&img.img, prior.r, &skin, &back), SKIN_ERR_ARG);
    EXPECT_EQ(colorHistFromLabelsYuyv(nullptr, labels.r, 255, 0, &skin, &back), SKIN_ERR_NULL);
    ColorHist empty = bins(16, 16, 16);
    EXPECT_EQ(colorHistFromPriorYuyv(&img.img, prior.r, &empty, &back), SKIN_ERR_ARG);
    colorHistFree(nullptr, &skin);
    colorHistFree(nullptr, &back);
    EXPECT_EQ(skin.counts, nullptr);
}

TEST(ColourModels, BuildDispatchAndZeroRows)
{
    OwnedImage planar(50, 4, 4);
    OwnedRaster labels(4, 4);
    ColorHist skin = bins(4, 4, 4), back = bins(4, 4, 4);
    ASSERT_EQ(colorHistAlloc(nullptr, &skin), ENGINE_OK);
    ASSERT_EQ(colorHistAlloc(nullptr, &back), ENGINE_OK);
    // Marker values: format 50 is accepted but has no effect on the histograms, so a caller gets
    // ENGINE_OK with the old contents.
    skin.counts[0] = 77;
    skin.peak = 5;
    EXPECT_EQ(colorHistBuild(&planar.img, labels.r, 255, 0, &skin, &back), ENGINE_OK);
    EXPECT_EQ(skin.counts[0], 77u);
    EXPECT_EQ(skin.peak, 5);
    EXPECT_EQ(colorHistBuild(nullptr, labels.r, 255, 0, &skin, &back), SKIN_ERR_NULL);
    OwnedImage bgr(16, 4, 4);
    bgr.fill([](int x, int) { return packed(x * 60, 0, 255); });
    labels.at(0, 0) = 255;
    labels.at(3, 3) = 255;
    // A marker is still in the skin array, so the counts are cleared by hand; skin.peak is left at
    // 5 and must be overwritten.
    std::fill_n(skin.counts, 64, 0u);
    std::fill_n(back.counts, 64, 0u);
    ASSERT_EQ(colorHistBuild(&bgr.img, labels.r, 255, 0, &skin, &back), ENGINE_OK);
    EXPECT_EQ(skin.peak, 2);
    // The peak here is the number of pixels counted, not the highest bin: the 14 background pixels
    // fall 7, 4 and 3 into three bins.
    EXPECT_EQ(back.peak, 14);
    EXPECT_EQ(skin.counts[3], 1u);
    // Four bins are 64 wide: column 3 has 180, which is bin 2, then 0 and 255 give bins 0 and 3,
    // so the index is 35.
    EXPECT_EQ(skin.counts[(2 * 4 + 0) * 4 + 3], 1u);
    colorHistFree(nullptr, &skin);
    colorHistFree(nullptr, &back);

    // An image with no rows leaves both histograms cleared with peak 0.
    FormatImage none{};
    none.format = 33;
    none.width = 4;
    ColorHist s = bins(8, 32, 32), b = bins(8, 32, 32);
    EXPECT_EQ(colorHistAlloc(nullptr, &s), ENGINE_OK);
    EXPECT_EQ(colorHistAlloc(nullptr, &b), ENGINE_OK);
    s.counts[5] = 9;
    s.peak = 3;
    ASSERT_EQ(colorHistFromPriorYuyv(&none, labels.r, &s, &b), ENGINE_OK);
    EXPECT_EQ(s.counts[5], 0u);
    EXPECT_EQ(s.peak, 0);
    EXPECT_EQ(b.peak, 0);
    colorHistFree(nullptr, &s);
    colorHistFree(nullptr, &b);
    EXPECT_EQ(colorHistAlloc(nullptr, nullptr), SKIN_ERR_NULL);
}

TEST(ColourModels, CubeHistogramsCountBothLabels)
{
    OwnedImage img(33, 4, 2);
    img.fill([](int x, int) { return packed(x < 2 ? 40 : 200, 100, 160); });
    OwnedRaster labels(4, 2);
    labels.at(0, 0) = labels.at(1, 0) = 255;
    labels.at(2, 1) = 9;
    ColorCubeModel m{};
    m.bins = 32;
    ASSERT_EQ(colorCubeHistograms(nullptr, &img.img, labels.r, 255, 0, &m), ENGINE_OK);
    EXPECT_EQ(m.skinCount, 2);
    EXPECT_EQ(m.backgroundCount, 5);
    // 32 bins are 8 wide, hence the shift by 3: 40, 100 and 160 give 5, 12 and 20, index 5524.
    EXPECT_EQ(m.skinCounts[(40 >> 3) * 1024 + (100 >> 3) * 32 + (160 >> 3)], 2u);
    EXPECT_EQ(m.backgroundCounts[(200 >> 3) * 1024 + (100 >> 3) * 32 + (160 >> 3)], 3u);
    memFree(nullptr, m.skinCounts);
    memFree(nullptr, m.backgroundCounts);

    OwnedImage planar(49, 4, 2);
    ColorCubeModel p{};
    p.bins = 16;
    EXPECT_EQ(colorCubeHistograms(nullptr, &planar.img, labels.r, 255, 0, &p), SKIN_ERR_FORMAT);
    EXPECT_EQ(p.skinCounts, nullptr);
    EXPECT_EQ(colorCubeHistograms(nullptr, nullptr, labels.r, 255, 0, &p), SKIN_ERR_NULL);
    // Called directly, the per-format builders answer a wrong format with SKIN_ERR_ARG, where
    // colorCubeHistograms gives SKIN_ERR_FORMAT.
    EXPECT_EQ(colorCubeHistBgr(nullptr, &img.img, labels.r, 255, 0, &p), SKIN_ERR_ARG);
    EXPECT_EQ(colorCubeHistYuyv(nullptr, &planar.img, labels.r, 255, 0, &p), SKIN_ERR_ARG);
}

} // namespace
