#include "skin_test_support.h"

#include <gtest/gtest.h>

#include <vector>

using skintest::OwnedRaster;

namespace {

TEST(SkinShapes, DiscsAreClippedToTheRaster)
{
    OwnedRaster r(20, 10);
    const int32_t c0[2] = {5, 5};
    ASSERT_EQ(fillDisc(r.r, c0, 0, 9), ENGINE_OK);
    EXPECT_EQ(r.count(9), 1);
    EXPECT_EQ(r.at(5, 5), 9);
    // A disc of radius 3 around a corner keeps only its quarter inside.
    const int32_t corner[2] = {0, 0};
    ASSERT_EQ(fillDisc(r.r, corner, 3, 7), ENGINE_OK);
    EXPECT_EQ(r.count(7), 11);   // x, y >= 0 with x^2 + y^2 <= 9
    const int32_t outside[2] = {-10, -10};
    ASSERT_EQ(fillDisc(r.r, outside, 3, 1), ENGINE_OK);
    EXPECT_EQ(r.count(1), 0);
    EXPECT_EQ(fillDisc(nullptr, c0, 1, 1), SKIN_ERR_NULL);
    EXPECT_EQ(fillDisc(r.r, nullptr, 1, 1), SKIN_ERR_NULL);
}

TEST(SkinShapes, DiscFalloffPeaksAtThePoint)
{
    OwnedRaster r(30, 30);
    r.fill(77);
    const int32_t c[2] = {15, 15}, p[2] = {12, 15};
    ASSERT_EQ(fillDiscFalloff(r.r, c, p, 6, 200), ENGINE_OK);
    EXPECT_EQ(r.at(12, 15), 200);
    EXPECT_EQ(r.at(15, 15), 100);    // 3 of 6 away from P
    EXPECT_EQ(r.at(21, 15), 0);      // inside the disc, 9 from P
    EXPECT_EQ(r.at(15, 22), 77);     // outside the disc: untouched
}

TEST(SkinShapes, EllipsesAndHalfShapes)
{
    OwnedRaster r(40, 40);
    // P1 on the centre: nothing.
    const int32_t flat[6] = {10, 20, 20, 20, 30, 20};
    ASSERT_EQ(fillEllipse(r.r, flat, 255), ENGINE_OK);
    EXPECT_EQ(r.count(255), 0);
    // Equal semi-axes draw the disc.
    const int32_t round[6] = {15, 20, 20, 15, 25, 20};
    ASSERT_EQ(fillEllipse(r.r, round, 255), ENGINE_OK);
    OwnedRaster disc(40, 40);
    const int32_t m[2] = {20, 20};
    EXPECT_EQ(fillDisc(disc.r, m, 5, 255), ENGINE_OK);
    EXPECT_EQ(r.count(255), disc.count(255));
    // An ellipse 10 across and 5 along the other axis: inside the box, its
    // ends and its centre set, the box corners not.
    OwnedRaster e(40, 40);
    const int32_t wide[6] = {10, 20, 20, 25, 30, 20};
    ASSERT_EQ(fillEllipse(e.r, wide, 200), ENGINE_OK);
    EXPECT_EQ(e.at(10, 20), 200);
    EXPECT_EQ(e.at(30, 20), 200);
    EXPECT_EQ(e.at(20, 15), 200);
    EXPECT_EQ(e.at(20, 25), 200);
    EXPECT_EQ(e.at(11, 16), 0);
    EXPECT_EQ(e.at(20, 26), 0);
    // The half shape keeps P1's side (y > 20); the axis line belongs to the
    // side where s(P1) is positive.
    OwnedRaster h(40, 40);
    ASSERT_EQ(fillHalfEllipse(h.r, wide, 200), ENGINE_OK);
    EXPECT_EQ(h.at(20, 24), 200);
    EXPECT_EQ(h.at(20, 16), 0);
    // s(q) = (qx - 10) * 0 - (qy - 20) * 20, s(P1) = -100: the axis row is left out.
    EXPECT_EQ(h.at(20, 20), 0);
    OwnedRaster up(40, 40);
    const int32_t upper[6] = {10, 20, 20, 15, 30, 20};
    ASSERT_EQ(fillHalfEllipse(up.r, upper, 200), ENGINE_OK);
    EXPECT_EQ(up.at(20, 20), 200);
    EXPECT_EQ(up.at(20, 16), 200);
    EXPECT_EQ(up.at(20, 24), 0);
}

TEST(SkinShapes, HalfEllipseFalloffValuesAndBox)
{
    OwnedRaster r(60, 60);
    // Major axis along P1 (r2 = 20 > r1 = 10); P1 above the axis line.
    const int32_t pts[6] = {20, 30, 30, 10, 40, 30};
    int32_t box[4] = {-9, -9, -9, -9};
    ASSERT_EQ(fillHalfEllipseFalloff(r.r, pts, 250, box), ENGINE_OK);
    EXPECT_EQ(r.at(30, 29), 242);    // next to M: 250 (1 - 0.6 / 20) = 242.5
    EXPECT_EQ(r.at(30, 11), 107);    // 19 along the major axis: 250 (1 - 0.6 x 19 / 20)
    EXPECT_EQ(r.at(30, 10), 0);      // P1's own parallel line is left out
    EXPECT_EQ(r.at(30, 30), 250);    // M lies on the axis line and s(P1) > 0
    EXPECT_EQ(r.at(30, 31), 0);
    // The box takes every pixel within the major circle on P1's side, drawn or not.
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(box[1], 11);
    EXPECT_EQ(box[2], 51);
    EXPECT_EQ(box[3], 31);
    EXPECT_EQ(r.at(12, 25), 0);
    // Nothing drawn: an empty box, not whatever the caller had.
    const int32_t none[6] = {20, 30, 30, 30, 40, 30};
    int32_t empty[4] = {5, 6, 7, 8};
    ASSERT_EQ(fillHalfEllipseFalloff(r.r, none, 250, empty), ENGINE_OK);
    EXPECT_EQ(empty[0], 0);
    EXPECT_EQ(empty[1], 0);
    EXPECT_EQ(empty[2], 0);
    EXPECT_EQ(empty[3], 0);
}

TEST(SkinShapes, Landmarks95To16PicksSlotsAndClamps)
{
    int32_t src[190];
    for (int i = 0; i < 95; ++i) {
        src[2 * i] = i;
        src[2 * i + 1] = 1000 + i;
    }
    src[2 * 3] = -5;
    int32_t dst[32];
    ASSERT_EQ(landmarks95To16(src, dst, 60, 2000), ENGINE_OK);
    const int slots[15] = {39, 19, 24, 45, 51, 29, 34, 57, 75, 78, 81, 84, 3, 15, 9};
    for (int k = 0; k < 15; ++k) {
        const int x = slots[k] == 3 ? 0 : (slots[k] >= 60 ? 59 : slots[k]);
        EXPECT_EQ(dst[2 * k], x) << k;
        EXPECT_EQ(dst[2 * k + 1], 1000 + slots[k]) << k;
    }
    EXPECT_EQ(dst[30], 59);            // midpoint 68, clamped to width - 1
    EXPECT_EQ(dst[31], 1068);
    ASSERT_EQ(landmarks95To16(src, dst, 1, 1), ENGINE_OK);
    EXPECT_EQ(dst[2], 0);
    EXPECT_EQ(dst[3], 0);
    EXPECT_EQ(landmarks95To16(nullptr, dst, 1, 1), SKIN_ERR_NULL);
}

} // namespace

namespace {

TEST(SkinShapes, PolygonAndBoundaryCrosses)
{
    // A square polygon fills rows top..bottom-1 between its crossings.
    std::vector<uint8_t> buf(12 * 12, 0);
    const int32_t pts[8] = {2, 2, 9, 2, 9, 8, 2, 8};
    const int32_t box[4] = {0, 0, 12, 12};
    EXPECT_EQ(fillPolygon(buf.data(), 12, box, pts, 4, 7), ENGINE_OK);
    EXPECT_EQ(buf[5 * 12 + 2], 7);
    EXPECT_EQ(buf[5 * 12 + 8], 7);
    EXPECT_EQ(buf[5 * 12 + 9], 0);
    EXPECT_EQ(buf[2 * 12 + 5], 0);   // the top edge row has no crossing pair
    EXPECT_EQ(buf[8 * 12 + 5], 7);   // the bottom edge row crosses both sides
    EXPECT_EQ(buf[9 * 12 + 5], 0);

    MaskPlane src{}, dst{};
    ASSERT_EQ(planeCreate(nullptr, &src, 12, 12), ENGINE_OK);
    ASSERT_EQ(planeCreate(nullptr, &dst, 12, 12), ENGINE_OK);
    planeFill(&src, 0);
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x)
            src.data[y * src.stride + x] = 255;
    ASSERT_EQ(maskBoundaryCrosses(&src, &dst, 1, 255, 9), ENGINE_OK);
    EXPECT_EQ(dst.data[4 * dst.stride + 3], 9);    // arm of the boundary pixel (4, 4)
    EXPECT_EQ(dst.data[5 * dst.stride + 5], 9);
    EXPECT_EQ(dst.data[0], 0);
    EXPECT_EQ(maskBoundaryCrosses(&src, &dst, 6, 255, 9), SKIN_ERR_ARG);
    EXPECT_EQ(maskBoundaryCrosses(nullptr, &dst, 1, 255, 9), SKIN_ERR_NULL);
    planeFree(nullptr, &src);
    planeFree(nullptr, &dst);
}

} // namespace
