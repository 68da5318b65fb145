// Face shape from the skin density of a face-box mask; moving a mask onto a
// box's centre within another mask's rows.
#include "skin_test_support.h"

#include <gtest/gtest.h>

#include <string>

using skintest::OwnedRaster;

namespace {

void square(OwnedRaster& m, int x0, int y0, int x1, int y1, uint8_t v)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            m.at(x, y) = v;
}

// One row as text: '#' 255, '+' 128, 'o' other non-zero, '.' 0.
std::string rowText(const RasterImage* r, int y)
{
    std::string s;
    for (int x = 0; x < r->width; ++x) {
        const uint8_t v = r->data[y * r->stride + x];
        s += v == 255 ? '#' : v == 128 ? '+' : v ? 'o' : '.';
    }
    return s;
}

TEST(SkinExtra4, FaceShapeFromMaskDensity)
{
    // A 40 x 30 face-box mask with skin in rows 10..29 of the given columns.
    // A: columns 6..35. Left strip at x = 5 is 70/90 non-skin (50972 < 52428),
    //    right at x = 36 (held to 35); top row 11 (90/93 skin over 5..35);
    //    3 x 3 blocks span 7..34 (centre 20, width 27 kept).
    // B: columns 12..39. No left strip in the outer quarter (left = 10); right
    //    at 39 (held to 35); top 11 (72/78 skin); blocks span 13..35: centre
    //    24 held to 21, width 22 raised to 24 -> 9..33.
    // C: no skin. Left 10, right 30 held to 33, top held to 15, centre 21,
    //    width 24 -> 9..33.
    const struct {
        int x0, x1;   // skin columns, or -1
        int top, bottom, left, right;
    } cases[] = {{6, 35, 11, 27, 7, 34}, {12, 39, 11, 27, 9, 33}, {-1, -1, 15, 27, 9, 33}};
    const int32_t box[4] = {100, 50, 140, 80};
    for (const auto& c : cases) {
        OwnedRaster m(40, 30), got(160, 100), want(160, 100);
        if (c.x0 >= 0)
            square(m, c.x0, 10, c.x1, 29, 255);
        got.fill(7);
        int32_t gotBox[4] = {}, wantBox[4] = {};
        ASSERT_EQ(faceShapeFromMaskDensity(nullptr, m.r, box, got.r, gotBox), ENGINE_OK) << c.x0;
        ASSERT_EQ(faceShapeParabolaQ16(50 + c.top, 50 + c.bottom, 100 + c.left, 100 + c.right, want.r, wantBox),
                  ENGINE_OK);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(gotBox[k], wantBox[k]) << c.x0 << " " << k;
        EXPECT_EQ(got.count(255), want.count(255)) << c.x0;
        EXPECT_GT(got.count(255), 0);
        for (int y = 0; y < 100; ++y)
            ASSERT_EQ(rowText(got.r, y), rowText(want.r, y)) << c.x0 << " row " << y;
    }
    OwnedRaster m(40, 30), out(160, 100), colour(40, 30, 8, 3);
    EXPECT_EQ(faceShapeFromMaskDensity(nullptr, nullptr, box, out.r, nullptr), SKIN_ERR_NULL);
    EXPECT_EQ(faceShapeFromMaskDensity(nullptr, m.r, nullptr, out.r, nullptr), SKIN_ERR_NULL);
    EXPECT_EQ(faceShapeFromMaskDensity(nullptr, colour.r, box, out.r, nullptr), SKIN_ERR_ARG);
}

TEST(SkinExtra4, MaskTransferShifted)
{
    // Source block at columns 14..25 (mean column 19), box centre (4 + 14) / 2
    // = 9: d = 10. The reference's non-zero box spans rows 8..10 (inside the
    // box's rows 6..12); there every pixel below 255 reads the source ten
    // columns to its right: 255 at columns 4..15. The source eroded by the
    // radius-5 cross keeps 255 at columns 19..21 of rows 7..12 (the interior
    // where a column of 11 and a row of 10 fit) and on its non-interior
    // border (column 25, rows 2..4 and 15..17): 128 where both masks are 0.
    OwnedRaster src(30, 20), ref(30, 20);
    square(src, 14, 2, 25, 17, 255);
    square(ref, 6, 8, 8, 10, 255);
    ref.at(12, 9) = 60;
    const int32_t box[4] = {4, 6, 14, 12};
    RasterImage* out = maskTransferShifted(nullptr, box, src.r, ref.r);
    ASSERT_NE(out, nullptr);
    const std::string transfer = "....############...+++...+....";
    const struct {
        int y;
        std::string text;
    } rows[] = {{0, std::string(30, '.')},
                {2, "..............++++++++++++...."},
                {4, "..............++++++++++++...."},
                {5, ".........................+...."},
                {7, "...................+++...+...."},
                {8, transfer},
                {9, transfer},
                {10, transfer},
                {13, ".........................+...."},
                {16, "..............++++++++++++...."},
                {18, std::string(30, '.')}};
    for (const auto& r : rows)
        EXPECT_EQ(rowText(out, r.y), r.text) << "row " << r.y;
    // The inputs are untouched.
    EXPECT_EQ(ref.at(12, 9), 60);
    EXPECT_EQ(src.count(255), 12 * 16);
    rasterFree(nullptr, &out);

    // A box whose rows miss the reference's: only the 128 marks are added.
    const int32_t away[4] = {4, 14, 14, 18};
    out = maskTransferShifted(nullptr, away, src.r, ref.r);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(rowText(out, 9), "......###...o......+++...+....");
    rasterFree(nullptr, &out);

    OwnedRaster small(10, 10);
    EXPECT_EQ(maskTransferShifted(nullptr, box, src.r, small.r), nullptr);
    EXPECT_EQ(maskTransferShifted(nullptr, nullptr, src.r, ref.r), nullptr);
}

} // namespace
