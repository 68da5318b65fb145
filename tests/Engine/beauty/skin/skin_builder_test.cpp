/*
 * Builds skin masks from drawn face photos and scores them against the known skin area, after
 * checking the disc and ellipse derived from the face points. The fixture paints a photo and
 * supplies the matching face; a builder fills a raster, and score() counts skin kept and
 * background leaked. buildSkinMask is run over head rolls, tints and on YUYV and BGR input,
 * buildSkinMaskCut first without and then with its own earlier mask as prior.
 */
#include "skin_face_fixture.h"

#include <gtest/gtest.h>

using namespace skintest;

namespace {

TEST(SkinBuilder, DiscBelowMouthAndEllipsePoints)
{
    int32_t p[32] = {};
    for (int k : {8, 9, 10, 11}) {
        p[2 * k] = 50;
        p[2 * k + 1] = 60;
    }
    for (int k : {0, 3, 4, 7}) {
        p[2 * k] = 50;
        p[2 * k + 1] = 30;
    }
    int32_t c[2], r = 0;
    ASSERT_EQ(discBelowMouth(p, c, &r), ENGINE_OK);
    EXPECT_EQ(c[0], 50);
    // With y pointing down, the disc's top edge is at 183 - 128 = 55, 5 rows above the mouth
    // points at 60.
    EXPECT_EQ(c[1], 183);
    EXPECT_EQ(r, 128);
    int32_t e[6];
    EXPECT_EQ(faceEllipsePoints(p, e, 0.2f, 0.2f), SKIN_ERR_ARG);   // points 12 and 13 coincide
    EXPECT_EQ(discBelowMouth(nullptr, c, &r), SKIN_ERR_NULL);
    // The fixture face: the ellipse is centred between the face sides, wider
    // than the face by the gain, and reaches below the chin.
    FacePhoto photo(0);
    ASSERT_EQ(faceEllipsePoints(photo.points16.data(), e, 0.2f, 0.2f), ENGINE_OK);
    EXPECT_EQ(e[0], 54);            // 32 + 38 x 1.2 / 2, truncated
    // The opposite side: 32 - 22.8 = 9.2, truncated to 9.
    EXPECT_EQ(e[4], 9);
    EXPECT_EQ(e[1], 28);            // centre F on the mean of the inner eye corners and the nose
    EXPECT_GT(e[3], 49);
}

struct BuildCase {
    int roll;
    Tint tint;
    bool points;
    const char* name;
};

class SkinMaskBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(SkinMaskBuild, CoversTheSkinAndLeavesTheBackground)
{
    const BuildCase c = GetParam();
    FacePhoto photo(c.roll);
    OwnedImage img(33, FacePhoto::kSize, FacePhoto::kSize);
    photo.paint(img, c.tint);
    OwnedRaster mask(FacePhoto::kSize, FacePhoto::kSize);
    SkinFace face = photo.face(c.points);
    // The last argument has to match the face: 0 when it carries points, 1 when it was made
    // without them.
    ASSERT_EQ(buildSkinMask(nullptr, &img.img, &face, mask.r, c.points ? 0 : 1), ENGINE_OK);
    const MaskScore s = score(photo, mask);
    // Kept skin must exceed 60 percent, compared in integers as kept x 10 against total x 6.
    EXPECT_GT(s.skinKept * 10, s.skinTotal * 6) << s.skinKept << " of " << s.skinTotal;
    EXPECT_LT(s.backgroundLeaked, 40);
}

// Each name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Faces, SkinMaskBuild,
                         ::testing::Values(BuildCase{0, Tint::Colour, true, "upright"},
                                           BuildCase{90, Tint::Colour, true, "roll90"},
                                           BuildCase{180, Tint::Colour, true, "roll180"},
                                           BuildCase{270, Tint::Colour, false, "roll270box"},
                                           BuildCase{0, Tint::Colour, false, "box"},
                                           BuildCase{0, Tint::Grey, true, "grey"},
                                           BuildCase{0, Tint::Sepia, true, "sepia"},
                                           BuildCase{90, Tint::Grey, false, "greyBox"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SkinBuilder, ThreeByteImagesAndFailures)
{
    FacePhoto photo(0);
    OwnedImage yuyv(33, 64, 64);
    photo.paint(yuyv, Tint::Colour);
    // The same photo as packed B, G, R.
    OwnedImage bgr(16, 64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // The conversion packs blue in the low byte, so the bytes are handed over from low to
            // high to get B, G, R.
            uint32_t rgb = 0;
            ycbcrToRgbPixel(photo.colour(x, y, Tint::Colour), &rgb);
            bgr.set3(x, y, uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16));
        }
    OwnedRaster mask(64, 64);
    SkinFace face = photo.face(true);
    ASSERT_EQ(buildSkinMask(nullptr, &bgr.img, &face, mask.r, 0), ENGINE_OK);
    const MaskScore s = score(photo, mask);
    EXPECT_GT(s.skinKept * 10, s.skinTotal * 6);
    EXPECT_LT(s.backgroundLeaked, 40);

    // Only the copy loses its points, and the YUYV image is in a format the builder accepts, so
    // the error comes from the pointer alone.
    SkinFace broken = face;
    broken.points = nullptr;
    EXPECT_EQ(buildSkinMask(nullptr, &yuyv.img, &broken, mask.r, 0), SKIN_ERR_NULL);
    EXPECT_EQ(buildSkinMask(nullptr, nullptr, &face, mask.r, 0), SKIN_ERR_NULL);
}

TEST(SkinBuilder, ColourCubeBuilderWithAndWithoutPrior)
{
    FacePhoto photo(0);
    OwnedImage img(33, 64, 64);
    photo.paint(img, Tint::Colour);
    OwnedRaster first(64, 64), second(64, 64);
    SkinFace face = photo.face(false);
    ASSERT_EQ(buildSkinMaskCut(nullptr, &img.img, &face, nullptr, nullptr, first.r), ENGINE_OK);
    MaskScore s = score(photo, first);
    EXPECT_GT(s.skinKept * 10, s.skinTotal * 5);
    EXPECT_LT(s.backgroundLeaked, 40);
    // Fed back as the prior with a model accumulated from it.
    ColorCubeModel acc{};
    // The bin count has to be set before the call. The count arrays start null and are allocated
    // by colorCubeHistograms, which takes 255 in the first mask as skin and 0 as background; the
    // test frees them below.
    acc.bins = 32;
    ASSERT_EQ(colorCubeHistograms(nullptr, &img.img, first.r, 255, 0, &acc), ENGINE_OK);
    ASSERT_EQ(buildSkinMaskCut(nullptr, &img.img, &face, first.r, &acc, second.r), ENGINE_OK);
    s = score(photo, second);
    EXPECT_GT(s.skinKept * 10, s.skinTotal * 5);
    EXPECT_LT(s.backgroundLeaked, 40);
    // Prior and model go together: both null is accepted above, a prior without a model is not.
    EXPECT_EQ(buildSkinMaskCut(nullptr, &img.img, &face, first.r, nullptr, second.r), SKIN_ERR_NULL);
    memFree(nullptr, acc.skinCounts);
    memFree(nullptr, acc.backgroundCounts);
    SkinFace noPoints = face;
    noPoints.count = 16;
    EXPECT_EQ(buildSkinMaskCut(nullptr, &img.img, &noPoints, nullptr, nullptr, second.r), SKIN_ERR_ARG);
    OwnedImage planar(49, 64, 64);
    EXPECT_EQ(buildSkinMaskCut(nullptr, &planar.img, &face, nullptr, nullptr, second.r), SKIN_ERR_FORMAT);
}

} // namespace
