// Face crop, gradients, descriptors, regression and score of the aligner.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "align_test_util.h"

using aligntest::Grey;

namespace {

struct Planes {
    LandmarkPlane* frame;
    LandmarkPlane* mag;
    LandmarkPlane* ori;
    explicit Planes(int n) {
        frame = lmImageCreate(nullptr, n, n, 0);
        mag = lmImageCreate(nullptr, n, n, 1);
        ori = lmImageCreate(nullptr, n, n, 1);
    }
    ~Planes() {
        lmImageFree(nullptr, frame);
        lmImageFree(nullptr, mag);
        lmImageFree(nullptr, ori);
    }
    uint8_t* f() { return static_cast<uint8_t*>(frame->data); }
    uint16_t* m() { return static_cast<uint16_t*>(mag->data); }
    uint16_t* o() { return static_cast<uint16_t*>(ori->data); }
};

}  // namespace

TEST(AlignCrop, FreshCropOriginDependsOnTheOrientationCode) {
    Grey img = aligntest::flatImage(400, 400, 100);
    LandmarkImage view = img.view();
    Planes p(200);
    const int32_t box[4] = {100, 100, 100, 100};
    // S = 200: off = trunc(25 * 1.6 / 1.5) = 26, size = 160.
    struct Case {
        int code, left, top;
    } cases[] = {{1, 74, 76}, {4, 74, 71}, {2, 76, 74}, {3, 71, 74}, {9, 74, 76}};
    for (const Case& c : cases) {
        int32_t crop[4], valid[4];
        float scale = 0;
        ASSERT_EQ(lmCropFace(p.frame, &view, box, 200, crop, &scale, 0, c.code, valid), LM_OK);
        EXPECT_EQ(crop[0], c.left) << c.code;
        EXPECT_EQ(crop[1], c.top) << c.code;
        EXPECT_EQ(crop[2], 160);
        EXPECT_EQ(crop[3], 160);
        EXPECT_FLOAT_EQ(scale, 1.25f);
        EXPECT_EQ(valid[0], 0);
        EXPECT_EQ(valid[2], 198);
        EXPECT_EQ(p.f()[100 * 200 + 100], 100);
        EXPECT_EQ(p.f()[100 * 200 + 199], 0) << "the last column is never sampled";
    }
    // A previous crop is taken as it stands: size = (w + h) / 2.
    int32_t crop[4], valid[4];
    float scale = 0;
    const int32_t prev[4] = {30, 40, 80, 80};
    ASSERT_EQ(lmCropFace(p.frame, &view, prev, 200, crop, &scale, 1, 1, valid), LM_OK);
    EXPECT_EQ(crop[0], 30);
    EXPECT_EQ(crop[1], 40);
    EXPECT_EQ(crop[2], 80);
    EXPECT_FLOAT_EQ(scale, 2.5f);
}

TEST(AlignCrop, BoxPastTheBorderLeavesOutsideColumnsBlack) {
    Grey img = aligntest::flatImage(120, 120, 100);
    LandmarkImage view = img.view();
    Planes p(200);
    const int32_t box[4] = {-50, -40, 100, 100};  // previous crop: left -50, top -40, size 100
    int32_t crop[4], valid[4];
    float scale = 0;
    ASSERT_EQ(lmCropFace(p.frame, &view, box, 200, crop, &scale, 1, 1, valid), LM_OK);
    EXPECT_FLOAT_EQ(scale, 2.0f);
    EXPECT_EQ(valid[0], 100);  // floor(2 * 50)
    EXPECT_EQ(valid[1], 80);
    for (int x = 0; x < 100; ++x) EXPECT_EQ(p.f()[150 * 200 + x], 0) << x;
    for (int y = 0; y < 80; ++y) EXPECT_EQ(p.f()[y * 200 + 150], 0) << y;
    // The first sampled column maps to source column 0, which has no 3x3
    // neighbourhood; the next columns read the image.
    EXPECT_EQ(p.f()[150 * 200 + 100], 0);
    EXPECT_EQ(p.f()[150 * 200 + 102], 100);
    EXPECT_EQ(p.f()[82 * 200 + 150], 100);
}

TEST(AlignCrop, FrameBoundsUseTheSingleScaleProducts) {
    // Scales 5/6 and 10/6 are not exact in single precision; the bounds are
    // products with that single-precision scale: 3 x 5/6 is 2.5 and rounds up
    // to 3, 3 x 10/6 is 5. Taken in double they fall just short (2 and 4),
    // losing the last frame column or starting the frame a column early.
    // Columns of the image hold 10 + 10x, so a shifted frame shows.
    struct Case {
        int frame;
        int32_t box[4];  // previous crop: size = (width + height) / 2
        int32_t valid[4];
        int at;          // frame index to check and the value it must hold
        int value;
    } cases[] = {
        {5, {7, 7, 6, 6}, {0, 0, 1, 1}, 1 * 5 + 1, 90},     // right and lower edge: limits 3 x 5/6
        {10, {-3, 0, 6, 6}, {5, 0, 8, 8}, 1 * 10 + 7, 20},  // left edge: first column floor(3 x 10/6)
        {10, {-3, 0, 6, 6}, {5, 0, 8, 8}, 1 * 10 + 5, 0},   // its first column reads source column 0
    };
    Grey img{20, 20, std::vector<uint8_t>(400)};
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) img.px[y * 20 + x] = static_cast<uint8_t>(10 + 10 * x);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box[0]);
        Grey part = img;
        if (c.frame == 5) part.width = part.height = 10;  // a 10 x 10 view of the same rows
        LandmarkImage view{0x801, part.px.data(), part.width, part.height, 20};
        Planes p(c.frame);
        int32_t crop[4], valid[4];
        float scale = 0;
        ASSERT_EQ(lmCropFace(p.frame, &view, c.box, c.frame, crop, &scale, 1, 1, valid), LM_OK);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(valid[i], c.valid[i]) << i;
        EXPECT_EQ(p.f()[c.at], c.value);
    }
}

TEST(AlignCrop, LumaOfEachReadFormatAndUnreadFormats) {
    const int w = 8, h = 8;
    std::vector<uint8_t> bgr(w * h * 3), yuyv(w * h * 2), grey(w * h, 77);
    for (int i = 0; i < w * h; ++i) {
        bgr[3 * i] = 10;    // B
        bgr[3 * i + 1] = 200;  // G
        bgr[3 * i + 2] = 50;   // R
        yuyv[2 * i] = 77;
        yuyv[2 * i + 1] = 255;
    }
    const int expectBgr = (601 * 200 + 306 * 50 + 117 * 10) >> 10;
    struct Case {
        uint32_t format;
        const uint8_t* data;
        int pitch;
        int32_t result;
        int value;
    } cases[] = {{0x201, bgr.data(), w * 3, LM_OK, expectBgr}, {0x501, yuyv.data(), w * 2, LM_OK, 77},
                 {0x601, grey.data(), w, LM_OK, 77},           {0x605, grey.data(), w, LM_OK, 77},
                 {0x701, grey.data(), w, LM_OK, 77},           {0x801, grey.data(), w, LM_OK, 77},
                 {0x802, grey.data(), w, LM_OK, 77},           {0x401, grey.data(), w, LM_ERR_IMAGE, 0},
                 {0x803, grey.data(), w, LM_ERR_IMAGE, 0}};
    Planes p(200);
    const int32_t box[4] = {0, 0, 8, 8};
    for (const Case& c : cases) {
        LandmarkImage view{c.format, c.data, w, h, c.pitch};
        int32_t crop[4], valid[4];
        float scale = 0;
        EXPECT_EQ(lmCropFace(p.frame, &view, box, 200, crop, &scale, 1, 1, valid), c.result) << std::hex << c.format;
        if (c.result == LM_OK) {
            EXPECT_EQ(p.f()[100 * 200 + 100], c.value) << std::hex << c.format;
        }
    }
}

TEST(AlignGradients, OrientationAndMagnitudeOfSimpleSteps) {
    struct Case {
        int gx, gy, orientation, magnitude;
    } cases[] = {{-1, 0, 180, 1}, {1, -1, 315, 1}, {1, 1, 45, 1}, {0, 2, 90, 2}, {0, -2, 270, 2},
                 {3, 4, 53, 5},   {0, 0, 0, 0},    {-255, -255, 225, 361}};
    for (const Case& c : cases) {
        Planes p(5);
        // f[y][x+1] - f[y][x-1] = gx and f[y+1][x] - f[y-1][x] = gy at (2, 2).
        uint8_t* f = p.f();
        for (int i = 0; i < 25; ++i) f[i] = 128;
        const int bx = c.gx < 0 ? 255 : 0, by = c.gy < 0 ? 255 : 0;
        f[2 * 5 + 1] = static_cast<uint8_t>(bx);
        f[2 * 5 + 3] = static_cast<uint8_t>(bx + c.gx);
        f[1 * 5 + 2] = static_cast<uint8_t>(by);
        f[3 * 5 + 2] = static_cast<uint8_t>(by + c.gy);
        lmGradients(p.frame, p.mag, p.ori, lmAngleTable());
        EXPECT_EQ(p.o()[2 * 5 + 2], c.orientation) << c.gx << "," << c.gy;
        EXPECT_EQ(p.m()[2 * 5 + 2], c.magnitude) << c.gx << "," << c.gy;
        EXPECT_EQ(p.m()[0], 0) << "border stays unwritten";
    }
}

TEST(AlignGradients, MissingPlaneIsReportedAndNothingIsWritten) {
    Planes p(5);
    for (int i = 0; i < 25; ++i) p.f()[i] = static_cast<uint8_t>(i * 9);
    for (int missing = 0; missing < 3; ++missing) {
        testing::internal::CaptureStderr();
        lmGradients(missing == 0 ? nullptr : p.frame, missing == 1 ? nullptr : p.mag, missing == 2 ? nullptr : p.ori,
                    lmAngleTable());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "input image_fot error...\n") << missing;
        for (int i = 0; i < 25; ++i) {
            EXPECT_EQ(p.m()[i], 0) << missing;
            EXPECT_EQ(p.o()[i], 0) << missing;
        }
    }
    // Too few rows is no error: nothing is written and nothing said.
    Planes flat(5);
    flat.frame->height = flat.mag->height = flat.ori->height = 2;
    testing::internal::CaptureStderr();
    lmGradients(flat.frame, flat.mag, flat.ori, lmAngleTable());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(AlignDescriptor, OrientationBinsSplitBetweenNeighbours) {
    const int8_t* bins = lmBinTable();
    struct Case {
        int o, lowerBin, lowerWeight;
    } cases[] = {{0, 7, 45}, {23, 0, 89}, {22, 7, 1}, {67, 0, 1}, {180, 3, 45}, {359, 7, 47}};
    for (const Case& c : cases) {
        int b = bins[2 * c.o], w = bins[2 * c.o + 1];
        EXPECT_EQ(kLmBinWrap[b + 1], c.lowerBin) << c.o;
        EXPECT_EQ(w, c.lowerWeight) << c.o;
        EXPECT_EQ(kLmBinWrap[b + 2], (c.lowerBin + 1) % 8) << c.o;
    }
}

TEST(AlignDescriptor, UniformGradientFillsTwoBinsOfEveryCellAndIsUnitLength) {
    Planes p(40);
    for (int i = 0; i < 40 * 40; ++i) {
        p.m()[i] = 10;
        p.o()[i] = 0;  // splits equally between bins 7 and 0
    }
    int32_t d[72];
    ASSERT_EQ(lmDescriptor(20.0f, 20.0f, 15, p.mag, p.ori, d), 1);
    int64_t sq = 0;
    for (int cell = 0; cell < 9; ++cell)
        for (int b = 0; b < 8; ++b) {
            int v = d[8 * cell + b];
            sq += static_cast<int64_t>(v) * v;
            if (b == 0 || b == 7) {
                EXPECT_GT(v, 0);
                EXPECT_EQ(v, d[8 * cell + (b == 0 ? 7 : 0)]);
            } else {
                EXPECT_EQ(v, 0);
            }
        }
    EXPECT_NEAR(std::sqrt(static_cast<double>(sq)), 4096.0, 8.0);
}

TEST(AlignDescriptor, PointsOutsideTheFrameAndFlatPatchesGiveZeros) {
    Planes p(40);
    int32_t d[72];
    for (float xy : {-0.5f, 40.0f, 39.5f}) {
        EXPECT_EQ(lmDescriptor(xy, 10.0f, 15, p.mag, p.ori, d), 0);
        for (int v : d) EXPECT_EQ(v, 0);
    }
    EXPECT_EQ(lmDescriptor(10.0f, 10.0f, 15, p.mag, p.ori, d), 1);  // inside but flat: still zero
    for (int v : d) EXPECT_EQ(v, 0);
    // Features: one descriptor per point, then the bias.
    std::vector<int32_t> features(3 * 72 + 1, -1), scratch(72);
    const float pts[6] = {10, 10, -5, 3, 20, 20};
    ASSERT_EQ(lmDescribePoints(pts, 3, 15, p.mag, p.ori, features.data(), scratch.data()), 1);
    EXPECT_EQ(features[72 + 5], 0);
    EXPECT_EQ(features[3 * 72], 4096);
}

TEST(AlignDescriptor, NormalisationCapsEachBinAndLeavesZeroAlone) {
    std::vector<int32_t> zero(72, 0);
    lmNormalizeDescriptor(zero.data(), 72);
    for (int v : zero) EXPECT_EQ(v, 0);
    // One dominant bin is capped at 0.2 before the second normalisation.
    std::vector<int32_t> v(72, 1);
    v[5] = 1000000;
    lmNormalizeDescriptor(v.data(), 72);
    EXPECT_EQ(v[5], 4096);  // alone after capping: the unit vector
    EXPECT_EQ(v[0], 0);
}

TEST(AlignRegression, StageIsMatrixTimesFeaturesWithWrapAround) {
    const int K = 1, cols = 73;
    std::vector<int16_t> table(2 * cols, 0);
    std::vector<int32_t> f(cols, 0);
    f[0] = 3;
    f[72] = 4096;
    table[0] = 7;            // x row: 7 * 3
    table[72] = -2;          // x bias: -2 * 4096
    table[cols + 72] = 1;    // y bias
    int32_t delta[2];
    lmApplyStage(table.data(), f.data(), delta, K);
    EXPECT_EQ(delta[0], 21 - 8192);
    EXPECT_EQ(delta[1], 4096);
    // Wrap-around instead of overflow.
    f[0] = 0x7fffffff;
    table[0] = 2;
    table[72] = 0;
    lmApplyStage(table.data(), f.data(), delta, K);
    EXPECT_EQ(delta[0], -2);
    // The general form agrees with the stage for one column.
    int32_t out[2];
    lmRegress(table.data(), f.data(), out, 2, cols, 1);
    EXPECT_EQ(out[0], delta[0]);
    EXPECT_EQ(out[1], delta[1]);
}

TEST(AlignRegression, ScoreIsDotProductTimesTwoToMinus26) {
    const int32_t f[3] = {4096, 2048, 0};
    const int32_t w[3] = {16384, 16384, 99};
    float s = 0;
    ASSERT_EQ(lmScore(f, w, 3, &s), 0);
    EXPECT_FLOAT_EQ(s, (4096.0f + 2048.0f) * 16384.0f / 67108864.0f);
    EXPECT_EQ(lmScore(nullptr, w, 3, &s), -1);
    EXPECT_EQ(lmScore(f, w, 0, &s), -1);
}
