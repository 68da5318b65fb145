/*
 * Takes face lists through the skin masker's stages, from cleaning up boxes and angles, through
 * choosing and scaling a work region, to pasting and blending masks. The session tests create a
 * masker, run it on painted images and destroy it; the persistent one reuses a masker across runs,
 * because its face slots carry over from one run to the next. Rejected input is checked by error
 * code. In the plane-size tests a face box without width serves as a stopper: its error shows that
 * the size check before it has passed.
 */
#include "skin.h"
#include "skin_face_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using namespace skintest;

namespace {

TEST(SkinFaceList, ScaleCopyAndNormalise)
{
    int32_t boxes[2][4] = {{100, 10, 200, 60}, {-5, -5, 5000, 5000}};
    FaceList src{boxes, nullptr, nullptr, 2};
    FaceList dst{};
    // The scale is a divisor held in 1/1024 steps: 1024 / 2.5 = 409.6 is cut to 409, so 100
    // becomes 40900 / 1024 = 39 where exact division gives 40. A scale of 1 is exactly 1024 and
    // leaves y at 10. The scaled list has arrays of its own, which faceListFree releases.
    ASSERT_EQ(faceListScaled(nullptr, 2.5f, 1.0f, &src, &dst), ENGINE_OK);
    EXPECT_EQ(dst.boxes[0][0], 39);      // (100 x 409) >> 10
    EXPECT_EQ(dst.boxes[0][1], 10);
    EXPECT_EQ(dst.angles[0], 0);         // an angle array of zeros
    faceListFree(nullptr, &dst);
    EXPECT_EQ(faceListScaled(nullptr, 0.0f, 1.0f, &src, &dst), SKIN_ERR_ARG);
    FaceList empty{boxes, nullptr, nullptr, 0};
    EXPECT_EQ(faceListCopy(nullptr, &empty, &dst), SKIN_ERR_NO_FACES);
    FaceList noBoxes{nullptr, nullptr, nullptr, 1};
    EXPECT_EQ(faceListCopy(nullptr, &noBoxes, &dst), SKIN_ERR_NO_FACE_BOXES);

    // Roll angles from the eyes (4-point layout: points 0 and 1 are the eyes).
    struct Case {
        // Angles run anticlockwise on screen from a level eye line, with y pointing down. An eye
        // offset of (0, 20) points downward and gives 270; (-10, -10) points up and left and gives
        // 135. The starting 77 matches none of the computed angles, so a kept angle can be told
        // from a computed one.
        int32_t e1x, e1y, e2x, e2y, count, before, angle;
    } cases[] = {
        {10, 20, 30, 20, 4, 77, 0},
        {10, 20, 10, 40, 4, 77, 270},
        {20, 30, 10, 20, 4, 77, 135},
        {10, 20, 30, 20, 5, 77, 77},    // a layout without known eyes keeps its angle
    };
    for (const Case& c : cases) {
        int32_t b[1][4] = {{0, 0, 50, 50}};
        int32_t angle = c.before;
        std::vector<int32_t> pts(2 * c.count, 0);
        pts[0] = c.e1x;
        pts[1] = c.e1y;
        pts[2] = c.e2x;
        pts[3] = c.e2y;
        FaceLandmarks lm{pts.data(), c.count};
        FaceList l{b, &angle, &lm, 1};
        ASSERT_EQ(faceListNormalize(&l, 100, 100), ENGINE_OK);
        EXPECT_EQ(angle, c.angle) << c.e2x << "," << c.e2y << " count " << c.count;
    }
    // Clamping into the image; a one-pixel-wide image clamps every x to 0.
    FaceList big{boxes, nullptr, nullptr, 2};
    // The list refers to the test's own boxes, so the clamping shows up in that array. Both edges
    // stop at size - 1: with height 300, -5 becomes 0 and 5000 becomes 299.
    ASSERT_EQ(faceListNormalize(&big, 1, 300), ENGINE_OK);
    EXPECT_EQ(boxes[1][0], 0);
    EXPECT_EQ(boxes[1][2], 0);
    EXPECT_EQ(boxes[1][1], 0);
    EXPECT_EQ(boxes[1][3], 299);
    EXPECT_EQ(faceListNormalize(nullptr, 1, 1), SKIN_ERR_NULL);
}

TEST(SkinWorkRegion, RegionsScalesAndBoxes)
{
    const int32_t box[4] = {400, 400, 500, 520};
    int32_t r[4];
    // The box is 100 wide and 120 high. The region adds 25 on both sides (a quarter of the width),
    // 72 above (0.6 of the height) and 120 below (the full height); the image is large enough that
    // no edge is clipped.
    EXPECT_EQ(faceRegionFromAngle(box, 0, 1000, 1000, 15, r), ENGINE_OK);
    EXPECT_EQ(r[0], 375);
    EXPECT_EQ(r[1], 328);
    EXPECT_EQ(r[2], 525);
    EXPECT_EQ(r[3], 640);
    // 10 degrees is upright within the tolerance; 30 degrees is turned.
    int32_t r10[4], r30[4];
    EXPECT_EQ(faceRegionFromAngle(box, 10, 1000, 1000, 15, r10), ENGINE_OK);
    EXPECT_EQ(faceRegionFromAngle(box, 30, 1000, 1000, 15, r30), ENGINE_OK);
    EXPECT_EQ(r10[1], 328);
    EXPECT_NE(r30[1], 328);
    EXPECT_GT(r30[2], 525);     // grows toward the turned chin
    const int32_t region[4] = {0, 0, 150, 250};
    float s = 0;
    EXPECT_EQ(faceRegionScale(region, 90, 0, 4.0f, &s, 0), ENGINE_OK);
    EXPECT_FLOAT_EQ(s, 2.0f);
    EXPECT_EQ(faceRegionScale(region, 30, 0, 0.5f, &s, 0), ENGINE_OK);
    EXPECT_FLOAT_EQ(s, 1.0f);   // never enlarged
    int32_t out[4];
    const int32_t in[4] = {-10, 20, 300, 90};
    // The offset is taken off first, then the scale divides: y gives (20 - 10) / 2 = 5 and (90 -
    // 10) / 2 = 40. In x, -5 is raised to 0 and 150 lowered to 100, the width itself, because the
    // right edge is exclusive.
    ASSERT_EQ(faceBoxToWork(in, out, 100, 50, 0, 10, 2.0f), ENGINE_OK);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(out[2], 100);
    EXPECT_EQ(out[3], 40);
    EXPECT_EQ(faceBoxToWork(in, out, 100, 50, 0, 0, 0.0f), SKIN_ERR_NULL);
}

TEST(SkinWorkRegion, PasteStepComesFromIntegerSizes)
{
    // A work mask wider than the region it is pasted into (the region spans
    // fewer plane pixels than the work image has columns).
    OwnedRaster work(60, 40);
    work.fill(200);
    std::vector<uint8_t> pixels(100 * 80, 0);
    MaskHeader plane{pixels.data(), 100, 100, 80};
    const int32_t box[4] = {10, 10, 50, 37};
    ASSERT_EQ(faceRegionPaste(work.r, box, &plane), ENGINE_OK);
    int set = 0;
    for (uint8_t v : pixels)
        set += v == 200;
    // The region's right and bottom edges are exclusive, so 40 columns by 27 rows are written,
    // although the work mask has 60 by 40 pixels.
    EXPECT_EQ(set, 40 * 27);
    EXPECT_EQ(pixels[10 * 100 + 10], 200);
    EXPECT_EQ(pixels[36 * 100 + 49], 200);
    EXPECT_EQ(pixels[37 * 100 + 49], 0);
    // A region without width is skipped.
    const int32_t flat[4] = {30, 10, 30, 30};
    std::fill(pixels.begin(), pixels.end(), 0);
    ASSERT_EQ(faceRegionPaste(work.r, flat, &plane), ENGINE_OK);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), 100 * 80);
}

// A YUY2 engine image of the fixture photo, scaled up by `k` pixels per pixel.
struct EnginePhoto {
    EngineImage img{};
    // EXPECT is used because a fatal ASSERT returns from its function, which a constructor does
    // not allow. Each photo pixel becomes a k x k block, and the destructor frees the image even
    // when a test leaves early through an ASSERT.
    EnginePhoto(const FacePhoto& p, int k, Tint tint = Tint::Colour)
    {
        EXPECT_EQ(imageCreate(nullptr, &img, LAYOUT_YUY2, 64 * k, 64 * k), ENGINE_OK);
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                imageSetPixel(&img, x, y, p.colour(x / k, y / k, tint));
    }
    ~EnginePhoto() { imageFree(nullptr, &img); }
};

TEST(SkinSession, OneShotMaskOfAFace)
{
    FacePhoto photo(0);
    EnginePhoto ep(photo, 4);
    MaskPlane mask{};
    ASSERT_EQ(planeCreate(nullptr, &mask, 128, 128), ENGINE_OK);
    const int32_t boxes[4] = {photo.box[0] * 4, photo.box[1] * 4, photo.box[2] * 4, photo.box[3] * 4};
    LandmarkSet set{};
    set.count = 16;
    // A photo pixel covers a 4 x 4 block here, and the 2 added puts the landmark in the middle of
    // that block instead of at its corner.
    for (int k = 0; k < 16; ++k)
        set.point[k] = {photo.points16[2 * k] * 4 + 2, photo.points16[2 * k + 1] * 4 + 2};
    for (const LandmarkSet* sets : {static_cast<const LandmarkSet*>(nullptr), static_cast<const LandmarkSet*>(&set)}) {
        const int32_t angle = 0;
        ASSERT_EQ(skinMaskBuild(nullptr, nullptr, &ep.img, boxes, 1, &angle, sets, 2, 2, &mask, nullptr, SKIN_FLAG_MASKER),
                  ENGINE_OK);
        EXPECT_EQ(mask.right, 128);
        EXPECT_EQ(mask.bottom, 128);
        int kept = 0, leaked = 0, total = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const uint8_t v = mask.data[y * mask.stride + x];
                int u, w;
                photo.toUpright(x / 2, y / 2, u, w);
                // The photo is enlarged 4 times and the mask halves that, so mask pixel x belongs
                // to photo pixel x / 2. Pixels on the face that are not skin enter neither count:
                // the mask may go either way there. More than 60 % of the skin must be kept, and
                // fewer than 200 pixels may be set off the face.
                if (photo.isSkin(x / 2, y / 2)) {
                    ++total;
                    kept += v >= 128;
                } else if (!FacePhoto::onFace(u, w)) {
                    leaked += v >= 128;
                }
            }
        EXPECT_GT(kept * 10, total * 6);
        EXPECT_LT(leaked, 200);
    }
    // A layout the skin masker does not take, and empty face sets.
    EngineImage planar{};
    ASSERT_EQ(imageCreate(nullptr, &planar, LAYOUT_YUV444P, 16, 16), ENGINE_OK);
    EXPECT_EQ(skinMaskBuild(nullptr, nullptr, &planar, boxes, 1, nullptr, nullptr, 2, 2, &mask, nullptr, SKIN_FLAG_MASKER),
              ENGINE_ERR_FORMAT);
    imageFree(nullptr, &planar);
    EXPECT_EQ(skinMaskBuild(nullptr, nullptr, &ep.img, boxes, 0, nullptr, nullptr, 2, 2, &mask, nullptr, SKIN_FLAG_MASKER),
              SKIN_ERR_NO_FACES);
    SkinMasker* s = nullptr;
    ASSERT_EQ(skinMaskerCreate(nullptr, &s), ENGINE_OK);
    // A masker supplied by the caller gives the same error as none at all, and it stays the
    // caller's to destroy.
    EXPECT_EQ(skinMaskBuild(nullptr, s, &ep.img, boxes, 0, nullptr, nullptr, 2, 2, &mask, nullptr, SKIN_FLAG_MASKER),
              SKIN_ERR_NO_FACES);
    skinMaskerDestroy(s);
    planeFree(nullptr, &mask);
}

TEST(SkinSession, OutputPlaneMustFitTheImage)
{
    FormatImage img{};
    ASSERT_EQ(fmtImageAlloc(nullptr, &img, 33, 1000, 750), ENGINE_OK);
    int32_t boxes[1][4] = {{500, 300, 500, 400}};   // no width: stops the run once the plane fits
    FaceList faces{boxes, nullptr, nullptr, 1};
    SkinMasker* s = nullptr;
    ASSERT_EQ(skinMaskerCreate(nullptr, &s), ENGINE_OK);
    std::vector<uint8_t> px(300 * 187);
    MaskHeader ok{px.data(), 252, 250, 187}, bad{px.data(), 300, 300, 187};
    // The empty-box error stands for success of the size check: 1000 / 250 and 750 / 187 both come
    // to 4. The second plane gives 3 and 4 and is refused before the box is looked at. The first
    // plane's stride of 252 also shows that rows may be longer than the width.
    EXPECT_EQ(skinMaskerRunOnce(s, &img, &faces, &ok), SKIN_ERR_EMPTY_FACE_BOX);
    EXPECT_EQ(skinMaskerRunOnce(s, &img, &faces, &bad), SKIN_ERR_MASK_SIZE);
    FormatImage bgr{};
    bgr.format = 16;
    bgr.width = 10;
    bgr.height = 10;
    // This image is also far smaller than the plane and the box still has no width, so the format
    // has to be checked ahead of both.
    EXPECT_EQ(skinMaskerRunOnce(s, &bgr, &faces, &ok), SKIN_ERR_FORMAT);
    skinMaskerDestroy(s);
    fmtImageFree(nullptr, &img);
}

TEST(SkinSession, PlaneOfTheImageReducedByOneRatioFitsWhateverTheTruncation)
{
    // The skin-mask step sizes its plane W/s by H/s. Only the sizes are
    // looked at before a face of no width stops the run, so the large
    // images need no pixels.
    struct Case {
        // Dividing back does not always recover the ratio: 12000 / 128 = 93 and 16050 / 128 = 125,
        // yet 12000 / 93 = 129 and 16050 / 125 = 128. A plain comparison of the two quotients
        // would refuse such a plane. In the last case 123 does give 130 rows, but then 12000 / 123
        // = 97 columns, not 93.
        int32_t imageW, imageH, planeW, planeH;
        bool fits;
    } const cases[] = {
        {1000, 750, 250, 187, true},      // 4 and 4
        {12000, 16050, 93, 125, true},    // s = 128: 12000 / 93 = 129, 16050 / 125 = 128
        {16050, 12000, 125, 93, true},    // the same turned
        {15000, 10000, 117, 78, true},    // s = 128, both 128
        {1000, 750, 300, 187, false},     // 3 and 4: no one ratio gives both sides
        {12000, 16050, 93, 130, false},   // 16050 / 130 = 123: no ratio near 128 gives 130 rows
    };
    std::vector<uint8_t> px(300 * 200);
    for (const Case& c : cases) {
        FormatImage img{};
        img.format = 33;
        img.width = c.imageW;
        img.height = c.imageH;
        int32_t boxes[1][4] = {{c.imageW / 2, c.imageH / 3, c.imageW / 2, c.imageH / 2}};
        FaceList faces{boxes, nullptr, nullptr, 1};
        SkinMasker* s = nullptr;
        ASSERT_EQ(skinMaskerCreate(nullptr, &s), ENGINE_OK);
        MaskHeader plane{px.data(), c.planeW, c.planeW, c.planeH};
        EXPECT_EQ(skinMaskerRunOnce(s, &img, &faces, &plane), c.fits ? SKIN_ERR_EMPTY_FACE_BOX : SKIN_ERR_MASK_SIZE)
            << c.imageW << " x " << c.imageH << " on " << c.planeW << " x " << c.planeH;
        skinMaskerDestroy(s);
    }
}

// Two faces side by side in a 360 x 180 YUYV image.
void paintTwoFaces(FormatImage& img)
{
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 360; ++x) {
            const int cx = x < 180 ? 90 : 270, dx = x - cx, dy = y - 90;
            const bool in = dx * dx + dy * dy <= 35 * 35;
            // Four bytes hold two pixels as Y0, Cb, Y1, Cr. The step (x & 1) * 2 picks the pixel's
            // own Y, while bytes 1 and 3 are shared, so at the disc's edge the odd pixel, written
            // last, decides the chroma of the pair.
            uint8_t* p = img.plane[0] + y * img.stride[0] + 4 * (x / 2);
            p[(x & 1) * 2] = in ? uint8_t(150 + (x * 7 + y * 3) % 13) : uint8_t(45 + (x * 5 + y * 3) % 9);
            p[1] = in ? 110 : 165;
            p[3] = in ? 152 : 112;
        }
}

TEST(SkinSession, PersistentRunTracksSwappedFacesWithoutSharingSlots)
{
    FormatImage img{};
    ASSERT_EQ(fmtImageAlloc(nullptr, &img, 33, 360, 180), ENGINE_OK);
    paintTwoFaces(img);
    SkinMasker* s = nullptr;
    ASSERT_EQ(skinMaskerCreate(nullptr, &s), ENGINE_OK);
    int32_t ab[2][4] = {{55, 55, 125, 125}, {235, 55, 305, 125}};
    int32_t ba[2][4] = {{235, 55, 305, 125}, {55, 55, 125, 125}};
    FaceList first{ab, nullptr, nullptr, 2}, swapped{ba, nullptr, nullptr, 2};
    MaskHeader out{};
    ASSERT_EQ(skinMaskerRun(s, &img, &first, &out), ENGINE_OK);
    ASSERT_NE(out.pixels, nullptr);
    EXPECT_EQ(s->slotValid[0], 1);
    EXPECT_EQ(s->slotValid[1], 1);
    ASSERT_NE(s->slotBox[1], nullptr);
    // Face 0 now stands where slot 1 was; face 1 cannot look back at slot 0.
    ASSERT_EQ(skinMaskerRun(s, &img, &swapped, &out), ENGINE_OK);
    // Returning to the first order makes the faces change places once more, now against slots
    // filled by the swapped run.
    ASSERT_EQ(skinMaskerRun(s, &img, &first, &out), ENGINE_OK);
    int set = 0;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            set += out.pixels[y * out.stride + x] >= 128;
    EXPECT_GT(set, 1000);
    int32_t many[21][4] = {};
    FaceList tooMany{many, nullptr, nullptr, 21};
    EXPECT_EQ(skinMaskerRun(s, &img, &tooMany, &out), SKIN_ERR_TOO_MANY_FACES);
    FaceList none{ab, nullptr, nullptr, 0};
    EXPECT_EQ(skinMaskerRun(s, &img, &none, &out), SKIN_ERR_NO_FACES);
    // An empty list is an error, yet no history may outlive it: the slot box and the previous
    // union are gone, so a later run cannot compare against faces from before the gap.
    EXPECT_EQ(s->slotBox[0], nullptr);
    EXPECT_EQ(s->previousUnion, nullptr);
    skinMaskerDestroy(s);
    fmtImageFree(nullptr, &img);
}

TEST(SkinSession, BlendAndResample)
{
    uint8_t a[4] = {200, 0, 50, 255}, b[4] = {100, 0, 50, 0};
    MaskHeader second{b, 4, 4, 1};
    // The result is the smaller value plus a quarter of the difference, cut to a whole number: 100
    // + 100 / 4 = 125, and 0 + 255 / 4 = 63. Both buffers receive it. The first is a bare pointer,
    // so the size comes from the second's header.
    faceRegionBlendMin(a, &second);
    EXPECT_EQ(a[0], 125);
    EXPECT_EQ(b[0], 125);
    EXPECT_EQ(a[3], 63);
}

} // namespace

namespace {

TEST(SkinSession, LikelihoodPlaneFollowsTheTable)
{
    FormatImage img{};
    ASSERT_EQ(fmtImageAlloc(nullptr, &img, 33, 64, 32), ENGINE_OK);
    for (int y = 0; y < 32; ++y)
        for (int k = 0; k < 32; ++k) {
            uint8_t* p = img.plane[0] + y * img.stride[0] + 4 * k;
            p[0] = p[2] = 128;
            p[1] = k < 16 ? 110 : 128;
            p[3] = k < 16 ? 150 : 128;
        }
    SkinMasker* s = nullptr;
    ASSERT_EQ(skinMaskerCreate(nullptr, &s), ENGINE_OK);
    MaskHeader out{};
    ASSERT_EQ(skinLikelihoodKeep(s, &img, &out), ENGINE_OK);
    EXPECT_EQ(out.width, 64);
    // The table index is (Y / 16) x 16384 + (Cb / 2) x 128 + Cr / 2. Pixel 5 lies in the left half
    // with Y 128, Cb 110 and Cr 150, hence 8, 55 and 75; pixel 60 lies in the neutral half, hence
    // 8, 64 and 64.
    EXPECT_EQ(out.pixels[5], kSkinLut[8 * 16384 + 55 * 128 + 75]);
    EXPECT_EQ(out.pixels[60], kSkinLut[8 * 16384 + 64 * 128 + 64]);
    ASSERT_NE(s->likelihood, nullptr);
    // The second call starts with a plane already kept in the masker, and the kept plane must
    // still agree with the one handed out.
    ASSERT_EQ(skinLikelihoodKeep(s, &img, &out), ENGINE_OK);
    EXPECT_EQ(s->likelihood->pixels[5], out.pixels[5]);
    FormatImage bgr{};
    bgr.format = 16;
    EXPECT_EQ(skinLikelihoodPlane(s, &bgr, &out), SKIN_ERR_FORMAT);
    skinMaskerDestroy(s);
    fmtImageFree(nullptr, &img);
}

} // namespace
