/*
 * Tests the making of a skin mask, from single steps on a mask plane up to the full call on a
 * face. The first tests run the histogram, component filter, crop, smoothing and back-projection
 * on small planes drawn by hand and held by Plane. The later ones use Context, which paints a
 * synthetic photo and passes it with a face box and landmarks to beautyFaceSetInput, so that
 * beautyPrepareSkinMask can follow. The tests read a returned view only while its Context is
 * alive.
 */
#include "beauty_face.h"
#include "engine_testing.h"
#include "skin.h"
#include "skin_face_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace skintest;

namespace {

// Owns one MaskPlane for the length of a test. Keep it a local and pass the address of p: a copy
// would hand the same data to planeFree twice.
struct Plane {
    MaskPlane p{};
    Plane(int w, int h, uint8_t fill = 0)
    {
        EXPECT_EQ(planeCreate(nullptr, &p, w, h), ENGINE_OK);
        planeFill(&p, fill);
    }
    ~Plane() { planeFree(nullptr, &p); }
    uint8_t& at(int x, int y) { return p.data[y * p.stride + x]; }
};

TEST(SkinPrepare, ColourHist1024)
{
    std::vector<uint32_t> h(1024, 0);
    // Colour 0 lies half a bin before the first centre in each of the three channels, so each
    // channel leaves half the weight: 16384 / 2 / 2 / 2 = 2048. The rest goes to no bin, which is
    // why 1023 bins stay 0.
    EXPECT_EQ(colourHistAdd1024(0, h.data(), 16384), 2048);
    EXPECT_EQ(h[0], 2048u);
    EXPECT_EQ(std::count(h.begin(), h.end(), 0u), 1023);
    EXPECT_EQ(colourHistBins1024(), 1024);
    // On the bin centres (32, 8, 8) the whole weight lands in one bin.
    std::vector<uint32_t> c(1024, 0);
    EXPECT_EQ(colourHistAdd1024(32u << 16 | 8u << 8 | 8u, c.data(), 100), 100);
}

TEST(SkinPrepare, ComponentFilterDropsSmallSums)
{
    Plane m(20, 10);
    for (int x = 1; x < 8; ++x)
        m.at(x, 2) = 255;            // 7 pixels: 1785
    for (int x = 1; x < 9; ++x)
        m.at(x, 6) = 255;            // 8 pixels: 2040
    // at() writes pixels only, so the region to search is set by hand. Right and bottom are one
    // past the last column and row.
    m.p.left = 0;
    m.p.top = 0;
    m.p.right = 20;
    m.p.bottom = 10;
    ASSERT_EQ(maskFilterComponents(nullptr, &m.p), ENGINE_OK);
    EXPECT_EQ(m.at(3, 2), 0);
    EXPECT_EQ(m.at(3, 6), 255);
}

TEST(SkinPrepare, CropToFaceKeepsComponentsReachingTheFace)
{
    Plane src(40, 40), dst(40, 40);
    for (int y = 12; y < 28; ++y)
        for (int x = 12; x < 28; ++x)
            src.at(x, y) = 200;
    src.at(2, 2) = 200;      // far away: cleared
    const int32_t box[4] = {10, 10, 30, 30};
    ASSERT_EQ(maskCropToFace(nullptr, &src.p, &dst.p, box), ENGINE_OK);
    EXPECT_EQ(dst.at(20, 20), 200);
    // This corner is 8 columns and 8 rows from the box centre (20, 20), and 64 + 64 is more than
    // 10 x 10, so it lies outside even the ellipse that fills the box. It stays because its
    // component reaches the centre.
    EXPECT_EQ(dst.at(12, 12), 200);
    EXPECT_EQ(dst.at(2, 2), 0);
    EXPECT_EQ(dst.p.left, 12);
    EXPECT_EQ(dst.p.right, 28);
    // Nothing reaches the inner ellipse.
    Plane ring(40, 40), out(40, 40);
    ring.at(11, 11) = 200;
    EXPECT_EQ(maskCropToFace(nullptr, &ring.p, &out.p, box), ENGINE_ERR_NO_MASK);
    // A box narrower than 4 pixels: status 0 and an empty cleared plane.
    const int32_t thin[4] = {10, 10, 13, 30};
    out.at(5, 5) = 9;
    EXPECT_EQ(maskCropToFace(nullptr, &src.p, &out.p, thin), ENGINE_OK);
    EXPECT_EQ(out.at(5, 5), 0);
    EXPECT_EQ(out.p.left, out.p.right);
}

TEST(SkinPrepare, SmoothInRoiAndMarkBits)
{
    Plane m(30, 30);
    m.at(15, 15) = 255;
    m.p.left = 14;
    m.p.top = 14;
    m.p.right = 17;
    m.p.bottom = 17;
    ASSERT_EQ(maskSmoothInRoi(nullptr, &m.p, &m.p, 8), ENGINE_OK);
    // The region grows by 4 on each side, half of the last argument: 14 - 4 = 10 and 17 + 4 = 21.
    // Source and destination are the same plane, so the step has to work in place.
    EXPECT_EQ(m.p.left, 10);
    EXPECT_EQ(m.p.right, 21);
    EXPECT_LT(m.at(15, 15), 255);
    EXPECT_GT(m.at(15, 15), 0);
    Plane b(30, 30, 7);
    b.p.left = b.p.right = 3;   // empty region of interest: untouched
    maskClearMarkBit(&b.p);
    EXPECT_EQ(b.at(3, 3), 7);
}

TEST(SkinPrepare, BackProjectionOnlyRaises)
{
    EngineImage img{};
    ASSERT_EQ(imageCreate(nullptr, &img, LAYOUT_YCC, 16, 16), ENGINE_OK);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            imageSetPixel(&img, x, y, x < 8 ? (150u << 16 | 110u << 8 | 150u) : (40u << 16 | 170u << 8 | 110u));
    Plane src(16, 16), dst(16, 16);
    for (int y = 4; y < 8; ++y)
        for (int x = 2; x < 6; ++x)
            src.at(x, y) = 255;
    ASSERT_EQ(maskBackProject(nullptr, &img, &src.p, nullptr, &dst.p, 1, 1), ENGINE_OK);
    EXPECT_EQ(dst.at(3, 5), 255);
    EXPECT_GT(dst.at(1, 12), 64);     // same colour elsewhere is raised
    EXPECT_EQ(dst.at(12, 12), 0);     // other colours stay
    img.layout = LAYOUT_NV21;
    EXPECT_EQ(maskBackProject(nullptr, &img, &src.p, nullptr, &dst.p, 1, 1), ENGINE_ERR_FORMAT);
    img.layout = LAYOUT_YCC;
    EXPECT_EQ(maskBackProject(nullptr, &img, nullptr, nullptr, &dst.p, 1, 1), ENGINE_ERR_NULL_ARG);
    imageFree(nullptr, &img);
}

// A face context with its input set. The view points into the pixels of img, so the destructor
// destroys the face before it frees the image.
struct Context {
    BeautyFace* face = nullptr;
    EngineImage img{};
    BeautyImageView view{};
    Context(uint32_t flags, int faces, bool landmarks)
    {
        EXPECT_EQ(beautyFaceCreate(nullptr, flags, &face), ENGINE_OK);
        FacePhoto photo(0);
        EXPECT_EQ(imageCreate(nullptr, &img, LAYOUT_YUY2, 256, 256), ENGINE_OK);
        // Each photo pixel becomes a block of 4 x 4, so both pixels of a YUY2 pair, which share U
        // and V, have the same colour.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                imageSetPixel(&img, x, y, photo.colour(x / 4, y / 4, Tint::Colour));
        view.width = 256;
        view.height = 256;
        view.format = BEAUTY_FORMAT_YUY2;
        view.pitch[0] = img.pitch[0];
        view.data = img.data;
        FaceBox box{photo.box[0] * 4, photo.box[1] * 4, photo.box[2] * 4, photo.box[3] * 4};
        int32_t angle = 0;
        std::vector<LandmarkPoint> pts(16);
        // Times 4 plus 2 puts a landmark in the middle of its block: photo column 10 covers 40 to
        // 43 and gives 42.
        for (int k = 0; k < 16; ++k)
            pts[k] = {photo.points16[2 * k] * 4 + 2, photo.points16[2 * k + 1] * 4 + 2};
        LandmarkRef ref{pts.data(), 16};
        BeautyFaceInput in{&box, &angle, landmarks ? &ref : nullptr, faces, 0};
        EXPECT_EQ(beautyFaceSetInput(face, &view, &in), ENGINE_OK);
    }
    ~Context()
    {
        beautyFaceDestroy(face);
        imageFree(nullptr, &img);
    }
};

TEST(SkinPrepare, FaceContextGetsItsMaskOnce)
{
    Context c(SKIN_FLAG_MASKER, 1, true);
    ASSERT_NE(c.face, nullptr);
    BeautyImageView out{};
    ASSERT_EQ(beautyPrepareSkinMask(c.face, 0, nullptr, &out), ENGINE_OK);
    EXPECT_EQ(c.face->maskScale, 2);
    EXPECT_EQ(out.width, 128);
    EXPECT_EQ(out.height, 128);
    EXPECT_EQ(out.format, 0);
    ASSERT_NE(out.data, nullptr);
    // At scale 2, mask pixel (64, 60) is image pixel (128, 120), which was painted from photo
    // pixel (32, 30).
    EXPECT_GT(out.data[60 * out.pitch[0] + 64], 128);   // cheek skin
    EXPECT_LT(out.data[4 * out.pitch[0] + 4], 40);      // background corner
    // Background below the chin.
    EXPECT_LT(out.data[110 * out.pitch[0] + 64], 64);
    uint8_t* first = out.data;
    BeautyImageView again{};
    EXPECT_EQ(beautyPrepareSkinMask(c.face, 0, nullptr, &again), ENGINE_OK);
    EXPECT_EQ(again.data, first);
}

TEST(SkinPrepare, FailedBuildLeavesNoMaskAndTheNextCallBuildsIt)
{
    Context ref(SKIN_FLAG_MASKER, 1, true);
    BeautyImageView want{};
    ASSERT_EQ(beautyPrepareSkinMask(ref.face, 0, nullptr, &want), ENGINE_OK);
    const size_t bytes = size_t(want.pitch[0]) * size_t(want.height);
    // Each allocation of the build in turn fails, until the build needs none
    // past the armed one.
    int failures = 0;
    for (int32_t n = 0; n < 400; ++n) {
        // A fresh face for each n, built before the failure is armed, so that its own allocations
        // are not counted.
        Context c(SKIN_FLAG_MASKER, 1, true);
        BeautyImageView out{};
        memTestFailAfter(n);
        const EngineStatus st = beautyPrepareSkinMask(c.face, 0, nullptr, &out);
        // Disarm at once: the checks and the second build below must be able to allocate.
        memTestFailAfter(-1);
        if (st == ENGINE_OK)
            break;
        ++failures;
        EXPECT_EQ(c.face->skinMask.data, nullptr) << "allocation " << n;
        EXPECT_EQ(out.data, nullptr) << "allocation " << n;
        BeautyImageView again{};
        ASSERT_EQ(beautyPrepareSkinMask(c.face, 0, nullptr, &again), ENGINE_OK) << "allocation " << n;
        // memcmp reads the same number of bytes from both masks, so their sizes have to agree
        // first.
        ASSERT_EQ(again.pitch[0], want.pitch[0]);
        ASSERT_EQ(again.height, want.height);
        EXPECT_EQ(std::memcmp(again.data, want.data, bytes), 0) << "allocation " << n;
    }
    EXPECT_GT(failures, 3);
}

TEST(SkinPrepare, FaceContextWithoutFaces)
{
    Context masker(SKIN_FLAG_MASKER, 0, false);
    BeautyImageView out{};
    // The masker path reports the missing faces but still hands out a mask, which is 0 at the
    // pixel sampled below.
    EXPECT_EQ(beautyPrepareSkinMask(masker.face, 0, nullptr, &out), SKIN_ERR_NO_FACES);
    ASSERT_NE(out.data, nullptr);
    EXPECT_EQ(out.data[10 * out.pitch[0] + 10], 0);
    Context backProject(SKIN_FLAG_BACKPROJECT, 0, false);
    EXPECT_EQ(beautyPrepareSkinMask(backProject.face, 0, nullptr, nullptr), ENGINE_ERR_NULL_ARG);
    Context plain(0, 0, false);
    EXPECT_EQ(beautyPrepareSkinMask(plain.face, 0, nullptr, nullptr), ENGINE_ERR_NO_FACES);
    EXPECT_EQ(beautyPrepareSkinMask(nullptr, 0, nullptr, nullptr), ENGINE_ERR_NULL_ARG);
    // The colour-sample path with back-projection and the component filter.
    Context samples(SKIN_FLAG_BACKPROJECT, 1, true);
    ASSERT_EQ(beautyPrepareSkinMask(samples.face, 0, nullptr, &out), ENGINE_OK);
    EXPECT_GT(out.data[60 * out.pitch[0] + 64], 100);
}

} // namespace
