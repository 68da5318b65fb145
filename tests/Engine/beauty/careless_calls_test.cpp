// Extreme values handed to the face, skin and retouch entries by a careless
// caller: each call is refused or computed exactly, never through a signed
// overflow (the sanitizer build runs these under UBSan).
#include "beauty_landmarks.h"
#include "engine_core.h"
#include "retouch_eyes.h"
#include "skin.h"
#include "skin_masker.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A flat skin-coloured packed 4:2:2 photo with its quarter-size mask plane.
struct Photo {
    EngineImage image{};
    MaskPlane mask{};
    Photo()
    {
        EXPECT_EQ(imageCreate(nullptr, &image, LAYOUT_YUY2, 128, 128), ENGINE_OK);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x)
                imageSetPixel(&image, x, y, 0x9C6A80u);
        EXPECT_EQ(planeCreate(nullptr, &mask, 64, 64), ENGINE_OK);
    }
    ~Photo()
    {
        planeFree(nullptr, &mask);
        imageFree(nullptr, &image);
    }
};

} // namespace

TEST(CarelessCalls, RefusedOrExact)
{
    Photo photo;
    const int32_t box[4] = {40, 30, 90, 100};
    const int32_t minAngle = INT32_MIN;
    const int32_t maxAngle = INT32_MAX;

    std::vector<uint8_t> luma(128 * 128, 120);
    OffscreenImage grey{};
    grey.format = 0x701;
    grey.width = 128;
    grey.height = 128;
    grey.plane[0] = luma.data();
    grey.pitch[0] = 128;
    FaceBox everything{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    FaceBox tallest{0, INT32_MIN, 10, INT32_MAX};
    LandmarkSet set;
    for (auto& p : set.point)
        p = {3, 4};
    LandmarkRef ref{set.point, 95};
    LandmarkPoint saved[95];
    LandmarkAligner* aligner = nullptr;
    const int32_t tracking[3] = {0, 0, 0};
    auto align = [&](FaceBox* b) {
        int32_t orientation = 1;
        return beautyAlignLandmarks(nullptr, tracking, &grey, b, &orientation, 1, &aligner, saved, &ref, 0, 0, 0,
                                    -1, 0, 0);
    };

    struct Case {
        const char* what;
        std::function<EngineStatus()> call;
        EngineStatus expect;
    };
    const Case cases[] = {
        {"skin mask, face angle INT32_MIN",
         [&] { return skinMaskBuild(nullptr, nullptr, &photo.image, box, 1, &minAngle, nullptr, 2, 2, &photo.mask,
                                    nullptr, SKIN_FLAG_MASKER); },
         ENGINE_OK},
        {"skin mask, face angle INT32_MAX",
         [&] { return skinMaskBuild(nullptr, nullptr, &photo.image, box, 1, &maxAngle, nullptr, 2, 2, &photo.mask,
                                    nullptr, SKIN_FLAG_MASKER); },
         ENGINE_OK},
        // The count is refused before a box is read: one box is enough.
        {"skin mask, INT32_MAX faces",
         [&] { return skinMaskBuild(nullptr, nullptr, &photo.image, box, INT32_MAX, nullptr, nullptr, 2, 2,
                                    &photo.mask, nullptr, SKIN_FLAG_MASKER); },
         ENGINE_ERR_NO_MEMORY},
        {"skin mask, 2^27 faces",
         [&] { return skinMaskBuild(nullptr, nullptr, &photo.image, box, 1 << 27, &minAngle, nullptr, 2, 2,
                                    &photo.mask, nullptr, SKIN_FLAG_MASKER); },
         ENGINE_ERR_NO_MEMORY},
        {"face region, angle INT32_MIN",
         [&] {
             int32_t region[4];
             return faceRegionFromAngle(box, INT32_MIN, 128, 128, 15, region);
         },
         ENGINE_OK},
        {"landmarks, box INT_MIN..INT_MAX", [&] { return align(&everything); }, ENGINE_ERR_NULL_ARG},
        {"landmarks, box height INT_MIN..INT_MAX", [&] { return align(&tallest); }, ENGINE_ERR_NULL_ARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.expect);
    }
    // A refused landmark step leaves the set as it was and holds no aligner.
    for (const auto& p : set.point)
        ASSERT_TRUE(p.x == 3 && p.y == 4);
    EXPECT_EQ(aligner, nullptr);

    // A face region stays inside the image whatever the angle.
    for (int32_t a : {INT32_MIN, INT32_MIN + 1, -361, 721, INT32_MAX}) {
        int32_t region[4];
        ASSERT_EQ(faceRegionFromAngle(box, a, 128, 128, 15, region), ENGINE_OK);
        EXPECT_GE(region[0], 0) << a;
        EXPECT_GE(region[1], 0) << a;
        EXPECT_LE(region[2], 127) << a;
        EXPECT_LE(region[3], 127) << a;
    }
}

// The eye-smoothing gains are exact for every int amount.
TEST(CarelessCalls, EyeSmoothGainsAreExact)
{
    struct Case {
        int32_t s, amount, gain1, gain2;
    } cases[] = {
        {4, 100, 24, 16},
        {2, 100, 24, 14},
        {4, INT32_MAX, 515396075, 343597384},
        {2, INT32_MAX, 515396075, 300647711},
        {4, INT32_MIN, -515396075, -343597383},
    };
    for (const Case& c : cases) {
        EyeLevelSettings out;
        std::memset(&out, 0xA5, sizeof out);
        eyeSmoothLevelSettings(c.s, c.amount, &out);
        EXPECT_EQ(out.detailGain[0], 4);
        EXPECT_EQ(out.detailGain[1], c.gain1) << c.amount;
        EXPECT_EQ(out.detailGain[2], c.gain2) << c.amount;
    }
}
