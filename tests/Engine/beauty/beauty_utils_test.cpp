// Accessors and settings of the beautify engine.
#include "beauty_utils.h"

#include <gtest/gtest.h>

namespace {

struct Engine {
    BeautyEngine* e = nullptr;
    Engine() { EXPECT_EQ(beautyCreate(nullptr, nullptr, &e), 0); }
    ~Engine() { beautyDestroy(e); }
};

TEST(BeautyUtils, SettersAndFaceFlag)
{
    Engine a;
    ASSERT_NE(a.e, nullptr);
    EXPECT_EQ(beautySetEngineVariant(a.e, 3), ENGINE_OK);
    EXPECT_EQ(a.e->variant, 3);
    EXPECT_EQ(beautySetGivenAngle(a.e, 90), ENGINE_OK);
    EXPECT_EQ(a.e->givenAngle, 90);
    EXPECT_EQ(beautySetGivenMirror(a.e, 1, 240), ENGINE_OK);
    EXPECT_EQ(a.e->mirror, 1);
    EXPECT_EQ(a.e->mirrorAxis, 240);
    EXPECT_EQ(beautySetGivenOffset(a.e, -4, 7), ENGINE_OK);
    EXPECT_EQ(a.e->givenDx, -4);
    EXPECT_EQ(a.e->givenDy, 7);
    EXPECT_EQ(beautySetEngineVariant(nullptr, 1), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautySetGivenAngle(nullptr, 1), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautySetGivenMirror(nullptr, 1, 1), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautySetGivenOffset(nullptr, 1, 1), ENGINE_ERR_NULL_ARG);

    const FeatureSwitch sw[3] = {FEATURE_ON, FEATURE_OFF, FEATURE_FAILED};
    struct Case {
        int face;
        uint8_t want;
    };
    const Case cases[] = {{0, FEATURE_ON}, {2, FEATURE_FAILED}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(beautyGetFaceFlag(sw, c.face), c.want) << c.face;
    EXPECT_EQ(beautyGetFaceFlag(nullptr, 0), 0);
}

TEST(BeautyUtils, LandmarksReadBackAndCopy)
{
    Engine a, b;
    ASSERT_NE(a.e, nullptr);
    ASSERT_NE(b.e, nullptr);
    a.e->faceCount = 2;
    a.e->boxes[1] = FaceBox{10, 20, 110, 140};
    a.e->rollAngles[1] = 15;
    a.e->sets[1].count = 4;
    for (int i = 0; i < 4; ++i)
        a.e->sets[1].point[i] = LandmarkPoint{30 + i, 40 + 2 * i};

    int32_t pts[8] = {}, count = -1;
    FaceBox box{};
    beautyGetFaceLandmarks(a.e, 1, pts, &count, &box);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(pts[6], 33);
    EXPECT_EQ(pts[7], 46);
    EXPECT_EQ(box.right, 110);
    // Out of range or null outputs: nothing written, nothing read.
    count = -1;
    beautyGetFaceLandmarks(a.e, 32, pts, &count, nullptr);
    beautyGetFaceLandmarks(a.e, -1, pts, &count, nullptr);
    beautyGetFaceLandmarks(nullptr, 1, pts, &count, nullptr);
    EXPECT_EQ(count, -1);
    beautyGetFaceLandmarks(a.e, 1, nullptr, &count, nullptr);
    EXPECT_EQ(count, 4);

    ASSERT_EQ(beautyCopyFaces(b.e, a.e), ENGINE_OK);
    EXPECT_EQ(b.e->faceCount, 2);
    EXPECT_EQ(b.e->rollAngles[1], 15);
    EXPECT_EQ(b.e->boxes[1].bottom, 140);
    EXPECT_EQ(b.e->sets[1].count, 4);
    EXPECT_EQ(b.e->sets[1].point[3].y, 46);
    EXPECT_EQ(beautyCopyFaces(b.e, nullptr), ENGINE_ERR_NULL_ARG);
}

} // namespace
