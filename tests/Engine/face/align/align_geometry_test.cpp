// Shape geometry, similarity fits, smoothing and work-plane rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "align_test_util.h"

// Runs the aligner's geometry functions on inputs whose answers can be worked out by hand: the
// 39-point mean shape scaled, shifted or turned by a known amount, and small square planes with a
// simple pattern. Shapes are flat arrays of x, y pairs, so 39 points take 78 floats. The tests
// share nothing but the constant mean shapes, so they can run in any order. Results of float fits
// get a tolerance, while refusals, cleared borders and clamped values are compared exactly.
TEST(AlignGeometry, MeanShapeBoxIsTheFrameAndScalesOutsideFivePercent) {
    int32_t box[4];
    ASSERT_EQ(lmShapeToBox(kLmMean39, kLmMean39, 39, 200, 200, box), 0);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_EQ(box[2], 200);
    EXPECT_EQ(box[3], 200);
    struct Case {
        float scale, dx, dy;
        int width;
    } cases[] = {{1.03f, 0, 0, 200}, {0.97f, 0, 0, 200}, {2.0f, 0, 0, 400}, {0.5f, 0, 0, 100}, {1.0f, 30, -20, 200}};
    // The box is left, top, width, height. A scale of 1.03 would give a width of 206, outside the
    // tolerance of 2, so 200 shows that small changes snap to the frame size; 2.0 and 0.5 must
    // follow the shape.
    for (const Case& c : cases) {
        std::vector<float> s(78);
        for (int i = 0; i < 39; ++i) {
            s[2 * i] = kLmMean39[2 * i] * c.scale + c.dx;
            s[2 * i + 1] = kLmMean39[2 * i + 1] * c.scale + c.dy;
        }
        ASSERT_EQ(lmShapeToBox(s.data(), kLmMean39, 39, 200, 200, box), 0);
        EXPECT_NEAR(box[2], c.width, 2) << c.scale;
        EXPECT_EQ(box[2], box[3]);
        if (c.scale == 1.0f) {
            EXPECT_NEAR(box[0], c.dx, 1);
            EXPECT_NEAR(box[1], c.dy, 1);
        }
    }
    // Points that all coincide have no extent to take a scale from, so the call has to refuse
    // them.
    std::vector<float> collapsed(78, 50.0f);
    EXPECT_EQ(lmShapeToBox(collapsed.data(), kLmMean39, 39, 200, 200, box), -1);
    EXPECT_EQ(lmShapeToBox(kLmMean39, kLmMean39, 3, 200, 200, box), -1);
}

TEST(AlignGeometry, IdentityRotationWarpCopiesTheFrame) {
    // Proper bilinear weights: a rotation by 0 reproduces every pixel that has
    // right and lower neighbours (the last row and column have none and stay 0).
    const int n = 17;
    LandmarkPlane* src = lmImageCreate(nullptr, n, n, 0);
    LandmarkPlane* dst = lmImageCreate(nullptr, n, n, 0);
    uint8_t* s = static_cast<uint8_t*>(src->data);
    // Steps of 37 make neighbours differ, by 37 sideways and 117 downwards modulo 256, so a copy
    // that is off by one pixel shows.
    for (int i = 0; i < n * n; ++i) s[i] = static_cast<uint8_t>((i * 37) % 256);
    LandmarkAffine a;
    lmRotationMatrix(0.0f, n, n, &a);
    ASSERT_EQ(lmWarpRotate(dst, src, &a), 0);
    const uint8_t* d = static_cast<uint8_t*>(dst->data);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            if (x < n - 1 && y < n - 1) EXPECT_EQ(d[y * n + x], s[y * n + x]) << x << "," << y;
            else EXPECT_EQ(d[y * n + x], 0);
        }
    // A half-pixel shift averages the two neighbours.
    a.m[2] = 0.5f;
    // The matrix maps destination positions to source positions, so adding 0.5 to x reads between
    // columns 4 and 5. There the pattern holds 243 and 24, and the mean 133.5 is cut to 133.
    ASSERT_EQ(lmWarpRotate(dst, src, &a), 0);
    EXPECT_EQ(d[3 * n + 4], (s[3 * n + 4] + s[3 * n + 5]) / 2);
    // A 90-degree rotation about the centre moves a pixel a quarter turn.
    lmRotationMatrix(static_cast<float>(M_PI / 2), n, n, &a);
    ASSERT_EQ(lmWarpRotate(dst, src, &a), 0);
    float p[2] = {4.0f, 6.0f}, q[2];
    // The same matrix gives the source position of destination pixel (4, 6), which ties the
    // direction of lmApplyAffine to that of lmWarpRotate.
    lmApplyAffine(q, p, 1, &a);
    EXPECT_EQ(d[6 * n + 4], s[static_cast<int>(std::lround(q[1])) * n + static_cast<int>(std::lround(q[0]))]);
    lmImageFree(nullptr, src);
    lmImageFree(nullptr, dst);
}

TEST(AlignGeometry, TurnedFramesAndPointsRoundTrip) {
    const int n = 9;
    LandmarkPlane* src = lmImageCreate(nullptr, n, n, 0);
    LandmarkPlane* dst = lmImageCreate(nullptr, n, n, 0);
    uint8_t* s = static_cast<uint8_t*>(src->data);
    for (int code : {2, 3, 4}) {
        for (int px = 1; px < n - 1; px += 3)
            for (int py = 1; py < n - 1; py += 2) {
                // Clearing the source leaves one bright pixel per round. The destination is not
                // cleared here, so lmRotateImage must overwrite the old one, or the search below
                // could find it.
                std::fill(s, s + n * n, 0);
                s[py * n + px] = 255;
                lmRotateImage(dst, src, code);
                const uint8_t* d = static_cast<uint8_t*>(dst->data);
                int found = -1;
                for (int i = 0; i < n * n; ++i)
                    if (d[i] == 255) found = i;
                // Without this stop, found would stay -1 and give a meaningless position to turn
                // back.
                ASSERT_GE(found, 0);
                // The bright pixel in the turned frame goes back to (px, py) within a pixel.
                float in[2] = {static_cast<float>(found % n), static_cast<float>(found / n)}, out[2];
                ASSERT_EQ(lmRotatePoints(out, in, 1, n, n, code), 0);
                EXPECT_NEAR(out[0], px, 1.0f) << code;
                EXPECT_NEAR(out[1], py, 1.0f) << code;
            }
    }
    lmImageFree(nullptr, src);
    lmImageFree(nullptr, dst);
}

TEST(AlignGeometry, ShapeAngleAndBox) {
    std::vector<float> s(kLmMean39, kLmMean39 + 78);
    // Starting from 1 shows that the upright shape's angle near 0 was really written.
    float angle = 1;
    ASSERT_EQ(lmShapeAngle(s.data(), 39, &angle), 0);
    EXPECT_NEAR(angle, 0.0f, 0.02f);
    LandmarkAffine a;
    lmRotationMatrix(0.3f, 200, 200, &a);
    // Input and output are the same array, so both coordinates of a point must be read before
    // either is replaced.
    lmApplyAffine(s.data(), s.data(), 39, &a);
    lmShapeAngle(s.data(), 39, &angle);
    EXPECT_NEAR(angle, 0.3f, 0.02f);
    // A refused call still writes the angle: it held about 0.3 and must now be exactly 0.
    EXPECT_EQ(lmShapeAngle(nullptr, 39, &angle), -1);
    EXPECT_EQ(angle, 0.0f);
    lmShapeAngle(kLmMean5, 5, &angle);
    EXPECT_EQ(angle, 0.0f);
    int32_t box[4];
    const float tri[6] = {10.7f, 20.2f, -3.5f, 4.9f, 30.1f, 8.0f};
    // Corners are cut toward zero before the sides are taken: -3.5 becomes -3, the width is 30 -
    // (-3) = 33, and the height is 20 - 4 = 16 although 20.2 - 4.9 is 15.3.
    ASSERT_EQ(lmShapeBox(tri, 3, box), 0);
    EXPECT_EQ(box[0], -3);
    EXPECT_EQ(box[1], 4);
    EXPECT_EQ(box[2], 33);
    EXPECT_EQ(box[3], 16);
    EXPECT_EQ(lmShapeBox(tri, 2, box), 1);
}

TEST(AlignGeometry, SimilarityFitRecoversAKnownMap) {
    // target = R(source) * 1.5 + (10, -4)
    std::vector<float> target(78);
    // The rotation and scale are held as two factors, about 1.470 and 0.298, in the form the fit
    // returns them, followed by the x and y offsets.
    const float c = 1.5f * std::cos(0.2f), s = 1.5f * std::sin(0.2f);
    for (int i = 0; i < 39; ++i) {
        float x = kLmMean39[2 * i], y = kLmMean39[2 * i + 1];
        target[2 * i] = c * x - s * y + 10;
        target[2 * i + 1] = s * x + c * y - 4;
    }
    float f[4];
    lmFitSimilarity(target.data(), kLmMean39, nullptr, nullptr, f, 0, 38);
    EXPECT_NEAR(f[0], c, 0.01f);
    EXPECT_NEAR(f[1], s, 0.01f);
    // The offsets get a wider tolerance because a factor error of 0.005 at a coordinate of 200
    // already moves them by a pixel.
    EXPECT_NEAR(f[2], 10.0f, 1.5f);
    EXPECT_NEAR(f[3], -4.0f, 1.5f);
}

TEST(AlignGeometry, TemporalSmoothingByMovement) {
    const float prev[14] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    // 39 points, s = 2: jaw moves of 2 (halved 1: mostly previous), 10 (halved 5:
    // average), 20 (halved 10: the new position).
    std::vector<float> cur(78, 0.0f), out(78, 0.0f);
    std::vector<float> prev39(78, 100.0f);
    cur[0] = 102; cur[1] = 100;
    cur[2] = 110; cur[3] = 100;
    cur[4] = 120; cur[5] = 100;
    // The other 36 points equal their previous positions, so the first three carry the movement
    // under test.
    for (int i = 3; i < 39; ++i) cur[2 * i] = cur[2 * i + 1] = 100;
    out = cur;
    lmSmoothTemporal(prev39.data(), cur.data(), 39, out.data(), 2.0f);
    EXPECT_NEAR(out[0], 100 * 0.9f + 102 * 0.1f, 1e-3);
    EXPECT_FLOAT_EQ(out[2], 105.0f);
    EXPECT_FLOAT_EQ(out[4], 120.0f);
    // s = 0 leaves the current shape.
    out = cur;
    // The output enters as a copy of the current shape, and exact equality means that no
    // coordinate may change.
    lmSmoothTemporal(prev39.data(), cur.data(), 39, out.data(), 0.0f);
    EXPECT_EQ(out, cur);
    (void)prev;
}

TEST(AlignGeometry, RefitAndMouthFixAndClamp) {
    std::vector<float> shape(kLmMean39, kLmMean39 + 78), ref(78);
    for (int i = 0; i < 39; ++i) {
        ref[2 * i] = kLmMean39[2 * i] + 3.0f;
        ref[2 * i + 1] = kLmMean39[2 * i + 1] - 2.0f;
    }
    std::vector<int32_t> w(39, 1);
    // The reference is a pure shift by (3, -2), which a similarity can reproduce, so the shape,
    // refitted in place, must land on it.
    ASSERT_EQ(lmRefitShape(shape.data(), ref.data(), 39, w.data()), 0);
    for (int i = 0; i < 78; ++i) EXPECT_NEAR(shape[i], ref[i], 0.05f);
    std::vector<int32_t> none(39, 0);
    // With every weight 0 there is nothing to fit, and the answer is 1, not the -1 used for bad
    // arguments elsewhere.
    EXPECT_EQ(lmRefitShape(shape.data(), ref.data(), 39, none.data()), 1);

    std::vector<float> m(kLmMean39, kLmMean39 + 78);
    m[2 * 33 + 1] = 200;  // inner upper lip below the lower one
    // Point 37 is moved onto point 33 in both x and y, while point 36, whose y was not crossed,
    // keeps its place.
    lmFixMouth(m.data(), 39);
    EXPECT_EQ(m[2 * 37], m[2 * 33]);
    EXPECT_EQ(m[2 * 37 + 1], 200);
    EXPECT_EQ(m[2 * 36 + 1], kLmMean39[2 * 36 + 1]);

    LandmarkPoint pts[3] = {{-5, 3}, {50, 70}, {20, 99}};
    // The limits are inclusive: (50, 70) becomes (39, 59).
    lmClampPoints(pts, 3, 0, 0, 39, 59);
    EXPECT_EQ(pts[0].x, 0);
    EXPECT_EQ(pts[1].x, 39);
    EXPECT_EQ(pts[1].y, 59);
    EXPECT_EQ(pts[2].y, 59);
}

TEST(AlignGeometry, BoxesMatch) {
    // Boxes are left, top, width, height. In the first case the centres are (125, 125) and (130,
    // 124). Zero width and containment are tried in both argument orders, since a match must not
    // depend on which box comes first.
    struct Case {
        int32_t a[4], b[4];
        int match;
    } cases[] = {
        {{100, 100, 50, 50}, {104, 98, 52, 52}, 1},   // close centres, similar size
        {{100, 100, 50, 50}, {100, 100, 0, 50}, 0},   // zero width never matches
        {{100, 100, 0, 50}, {100, 100, 50, 50}, 0},
        {{100, 100, 50, 50}, {300, 300, 50, 50}, 0},  // far apart
        {{110, 110, 10, 10}, {100, 100, 60, 60}, 1},  // small box in the middle of a large one
        {{0, 0, 200, 200}, {90, 90, 20, 20}, 1},      // the reverse
        {{101, 101, 10, 10}, {100, 100, 60, 60}, 1},  // strictly inside, off centre
        {{100, 300, 10, 10}, {100, 100, 60, 60}, 0},  // equal lefts, apart
    };
    for (const Case& c : cases) EXPECT_EQ(lmBoxesMatch(c.a, c.b), c.match) << c.a[0] << "," << c.a[1];
}
