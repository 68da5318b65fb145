// Faces found when a photo is loaded: the bridge's detection around the
// engine's detector.
#include <gtest/gtest.h>

#include <vector>

#include "IQFaceEngine.h"
#include "engine_core.h"

namespace {

// The detector rounds the record's sides down to even numbers; the bridge
// gives the photo its size back. One detector serves photo after photo.
TEST(FaceDetection, KeepsThePhotoSizeAndServesManyPhotos)
{
    IQFaceDetector detector;
    for (int w : {81, 64, 101}) {
        const int h = 61;
        std::vector<uint8_t> px(static_cast<size_t>(2 * w * h), 128);
        OffscreenImage rec{};
        rec.format = FORMAT_YUY2;
        rec.width = w;
        rec.height = h;
        rec.plane[0] = px.data();
        rec.pitch[0] = 2 * w;
        std::vector<int> codes;
        const IQFaceList faces = detector.detect(&rec, &codes);
        EXPECT_EQ(rec.width, w);
        EXPECT_EQ(rec.height, h);
        EXPECT_TRUE(faces.empty());  // a flat grey photo has no face
        EXPECT_EQ(codes.size(), faces.size());
    }
    OffscreenImage rec{};
    rec.format = FORMAT_YUY2;
    rec.width = 7;
    rec.height = 9;
    EXPECT_TRUE(detectFaces(&rec).empty());  // no pixels: no faces, no crash
    EXPECT_EQ(rec.width, 7);
    EXPECT_TRUE(detectFaces(nullptr).empty());
}

}  // namespace
