/*
 * Checks the skin lookup table, the step that lowers mask values with it, and the builder that
 * turns a face outline into a skin mask. The table tests read entries directly and then run the
 * clamp on a tiny four-pixel image. The mask tests paint the synthetic portrait, replace its
 * landmarks with an 11-point outline, and compare single mask pixels or the returned status.
 * Images and planes are allocated per test and freed at its end.
 */
#include "skin_face_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace skintest;

namespace {

// The table holds 16 luma slices of 128 x 128 chroma entries, so luma loses four bits and each
// chroma one. For (128, 110, 150) the index is 8 * 16384 + 55 * 128 + 75 = 138187.
int lut(int Y, int Cb, int Cr)
{
    return kSkinLut[(Y >> 4) * 16384 + (Cb >> 1) * 128 + (Cr >> 1)];
}

TEST(SkinLut, TableShape)
{
    // Every luma slice reaches 255; typical skin is likely, grey and saturated red are not.
    for (int s = 0; s < 16; ++s) {
        int peak = 0;
        for (int i = 0; i < 16384; ++i)
            peak = std::max<int>(peak, kSkinLut[s * 16384 + i]);
        EXPECT_EQ(peak, 255) << s;
    }
    EXPECT_GT(lut(128, 110, 150), 150);
    EXPECT_LT(lut(128, 128, 128), 40);
    EXPECT_LT(lut(128, 140, 180), 20);
}

TEST(SkinLut, ClampPullsValuesTowardTheTable)
{
    // A colour whose entry is 0.
    int cb = 0, cr = 0;
    // Steps of 2 suffice because Cb is halved in the index, so an odd value reads the same entry
    // as the even one below it.
    for (cb = 0; cb < 256 && lut(128, cb, 250) != 0; cb += 2) {
    }
    cr = 250;
    ASSERT_EQ(lut(128, cb, cr), 0);
    FormatImage img{};
    ASSERT_EQ(fmtImageAlloc(nullptr, &img, 32, 4, 1), ENGINE_OK);
    for (int x = 0; x < 4; ++x) {
        img.plane[0][3 * x] = 128;
        img.plane[0][3 * x + 1] = uint8_t(cb);
        img.plane[0][3 * x + 2] = uint8_t(cr);
    }
    MaskPlane m{};
    ASSERT_EQ(planeCreate(nullptr, &m, 4, 1), ENGINE_OK);
    const uint8_t start[4] = {255, 255, 0, 255};
    std::memcpy(m.data, start, 4);
    // Held to the 4 x 1 image this is columns 0 and 1, the right edge being exclusive. With a
    // table entry of 0 each value falls by the limit of 40: 255 becomes 215.
    const int32_t box[4] = {-3, 0, 2, 5};
    // A copy of the header over the pixels img owns, so img alone is freed.
    FormatImage view = img;
    EXPECT_EQ(skinLutClamp(&view, box, 40, &m), SKIN_ERR_ARG);   // only the LUT form is taken
    view.format = SKIN_FORMAT_YCC_LUT;
    ASSERT_EQ(skinLutClamp(&view, box, 40, &m), ENGINE_OK);
    EXPECT_EQ(m.data[0], 215);
    EXPECT_EQ(m.data[1], 215);
    EXPECT_EQ(m.data[2], 0);
    EXPECT_EQ(m.data[3], 255);   // outside the clamped box
    const int32_t all[4] = {0, 0, 4, 1};
    m.data[3] = 255;
    ASSERT_EQ(skinLutClamp(&view, all, 128, &m), ENGINE_OK);
    EXPECT_EQ(m.data[3], 127);
    // An empty box succeeds and changes nothing: the pixel still holds the 127 left by the call
    // before.
    const int32_t none[4] = {3, 0, 3, 1};
    ASSERT_EQ(skinLutClamp(&view, none, 128, &m), ENGINE_OK);
    EXPECT_EQ(m.data[3], 127);
    planeFree(nullptr, &m);
    fmtImageFree(nullptr, &img);
}

// The fixture face's outline: jaw from one side over the chin to the other,
// then four brow points back.
std::vector<int32_t> outline(const FacePhoto& p)
{
    std::vector<int32_t> pts;
    // Seven points half a turn apart end to end: k = 0 gives (13, 30), k = 3 the chin at (32, 49),
    // k = 6 gives (51, 30). The brow points then run from right to left, so the ring closes
    // without crossing itself; together they make the 11 that callers put in count.
    for (int k = 0; k <= 6; ++k) {
        const double a = 3.14159265 * k / 6.0;
        pts.push_back(int32_t(std::lround(FacePhoto::kCx - 19 * std::cos(a))));
        pts.push_back(int32_t(std::lround(FacePhoto::kCy + 19 * std::sin(a))));
    }
    for (int x : {46, 38, 26, 18}) {
        pts.push_back(x);
        pts.push_back(20);
    }
    (void)p;
    return pts;
}

TEST(FaceSkinMask, CoversTheFaceAndLeavesTheBackground)
{
    for (Tint tint : {Tint::Colour}) {
        FacePhoto photo(0);
        OwnedImage img(33, 64, 64);
        photo.paint(img, tint);
        std::vector<int32_t> pts = outline(photo);
        // Taken without landmarks so that the outline can be put in their place; pts must stay
        // alive and unresized while f points into it.
        SkinFace f = photo.face(false);
        f.count = 11;
        f.points = pts.data();
        MaskPlane m{};
        ASSERT_EQ(planeCreate(nullptr, &m, 64, 64), ENGINE_OK);
        ASSERT_EQ(buildFaceSkinMask(nullptr, &img.img, &f, &m), ENGINE_OK);
        EXPECT_EQ(m.data[35 * m.stride + 32], 255);    // inside the outline
        EXPECT_EQ(m.data[3 * m.stride + 3], 0);        // background
        EXPECT_EQ(m.data[60 * m.stride + 60], 0);
        // The forehead above the brows takes grown skin values.
        EXPECT_GE(m.data[14 * m.stride + 32], 64);
        planeFree(nullptr, &m);
    }
}

TEST(FaceSkinMask, Failures)
{
    FacePhoto photo(0);
    OwnedImage img(33, 64, 64);
    photo.paint(img, Tint::Colour);
    std::vector<int32_t> pts = outline(photo);
    MaskPlane m{};
    ASSERT_EQ(planeCreate(nullptr, &m, 64, 64), ENGINE_OK);
    SkinFace f = photo.face(false);
    f.count = 11;
    f.points = pts.data();
    SkinFace flat = f;
    // Zero width has its own status, distinct from the argument error given for a short outline or
    // a missing image.
    flat.x1 = flat.x0;
    EXPECT_EQ(buildFaceSkinMask(nullptr, &img.img, &flat, &m), SKIN_ERR_EMPTY_WORK_REGION);
    SkinFace shortOutline = f;
    shortOutline.count = 5;
    EXPECT_EQ(buildFaceSkinMask(nullptr, &img.img, &shortOutline, &m), SKIN_ERR_ARG);
    EXPECT_EQ(buildFaceSkinMask(nullptr, nullptr, &f, &m), SKIN_ERR_ARG);
    // Nothing skin-coloured: nothing to do.
    img.fill([](int, int) { return 100u << 16 | 170u << 8 | 100u; });
    EXPECT_EQ(buildFaceSkinMask(nullptr, &img.img, &f, &m), ENGINE_NOTHING_TO_DO);
    EXPECT_EQ(seedColorDistance(100, 110, 150, 100u << 16 | 110u << 8 | 150u), 0);
    // The components differ by 8, 1 and 2, yet the distance is 10: neither their plain sum, 11,
    // nor the sum of squares, 69.
    EXPECT_EQ(growColorDistance(108, 111, 152, 100, 110, 150), 1 + 1 + 8);
    planeFree(nullptr, &m);
}

} // namespace
