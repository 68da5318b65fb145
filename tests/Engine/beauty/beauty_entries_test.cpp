// Feature entry points of a face context, on hand-made skin masks.
#include "beauty_face.h"

#include "test_images.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// A random photo in YUY2, the same for the same seed, which lets a test rebuild the untouched
// picture later. The width must be even, because pixels are written in pairs of four bytes and an
// odd one would run past the row. `view` points into `buf`, so the photo must outlive any context
// using it.
struct Photo {
    int w, h, pitch;
    std::vector<uint8_t> buf;
    BeautyImageView view{};
    Photo(int width, int height, uint32_t seed) : w(width), h(height), pitch(width * 2)
    {
        buf.assign(size_t(pitch) * h, 0);
        testimg::Rng rng(seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 2) {
                uint8_t* p = &buf[size_t(y) * pitch + 2 * x];
                // Bytes 0 and 2 are the lumas of the two pixels; bytes 1 and 3 are the chroma they
                // share.
                p[0] = uint8_t(rng.uniform(130, 175));
                p[1] = uint8_t(rng.uniform(105, 115));
                p[2] = uint8_t(rng.uniform(130, 175));
                p[3] = uint8_t(rng.uniform(145, 160));
            }
        view.width = w;
        view.height = h;
        view.format = BEAUTY_FORMAT_YUY2;
        view.pitch[0] = pitch;
        view.data = buf.data();
    }
    // Luma is every second byte of a row, hence 2 * x.
    int Y(int x, int y) const { return buf[size_t(y) * pitch + 2 * x]; }
};

// A context over the photo with one face box and a mask (scale 2) holding
// 255 inside the given mask rectangles.
struct Context {
    BeautyFace* c = nullptr;
    Context(Photo& ph, FaceBox box, std::initializer_list<std::array<int, 4>> rects)
    {
        EXPECT_EQ(beautyFaceCreate(nullptr, 0x100000, &c), 0);
        int32_t angle = 0;
        BeautyFaceInput in{&box, &angle, nullptr, 1, 0};
        EXPECT_EQ(beautyFaceSetInput(c, &ph.view, &in), 0);
        // The scale and mask are put in by hand after the input is set, in place of a mask found
        // from the pixels, so the tests know exactly which pixels are masked.
        c->maskScale = 2;
        EXPECT_EQ(planeCreate(nullptr, &c->skinMask, ph.w / 2, ph.h / 2), 0);
        // Clears whole rows by stride, which may be wider than the mask.
        std::memset(c->skinMask.data, 0, size_t(c->skinMask.stride) * c->skinMask.height);
        c->skinMask.right = ph.w / 2;
        c->skinMask.bottom = ph.h / 2;
        // Rectangles are left, top, right, bottom in mask samples, with right and bottom
        // exclusive. At scale 2 a range of 8 to 24 covers photo pixels 16 to 47.
        for (const auto& r : rects)
            for (int y = r[1]; y < r[3]; ++y)
                for (int x = r[0]; x < r[2]; ++x)
                    c->skinMask.data[y * c->skinMask.stride + x] = 255;
    }
    ~Context() { beautyFaceDestroy(c); }
};

// Luma variance as the mean of squares minus the square of the mean. The far bounds are exclusive,
// and the window must not be empty or the division is by zero.
double variance(const Photo& p, int x0, int y0, int x1, int y1)
{
    double s = 0, s2 = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            s += p.Y(x, y);
            s2 += double(p.Y(x, y)) * p.Y(x, y);
            ++n;
        }
    return s2 / n - (s / n) * (s / n);
}

} // namespace

TEST(BeautyEntries, SmoothingIsIdentityAtZeroAndRegionLocal)
{
    Photo ph(128, 96, 21);
    const std::vector<uint8_t> before = ph.buf;
    // Two separate skin regions of the mask.
    Context ctx(ph, {8, 8, 120, 88}, {{8, 8, 24, 24}, {40, 20, 56, 40}});
    (void)beautySetSmoothAmount(ctx.c, 0);
    (void)beautySetCoarseLift(ctx.c, 0);
    // Source and destination are the same view, so the entry has to work in place.
    ASSERT_EQ(beautySkinSmooth(ctx.c, &ph.view, &ph.view), 0);
    EXPECT_EQ(ph.buf, before);

    (void)beautySetSmoothAmount(ctx.c, 60);
    (void)beautySetCoarseLift(ctx.c, 40);
    ASSERT_EQ(beautySkinSmooth(ctx.c, &ph.view, &ph.view), 0);
    // Both regions are smoother.
    const Photo orig = [&] {
        // The photo was edited in place, so the untouched one is made again from the same size and
        // seed.
        Photo o(128, 96, 21);
        return o;
    }();
    // The regions cover photo pixels 16 to 47 square, and 80 to 111 by 40 to 79. Both windows stay
    // 6 pixels inside, away from any blending at the borders, and the variance must fall by more
    // than 30 percent.
    EXPECT_LT(variance(ph, 22, 22, 42, 42), 0.7 * variance(orig, 22, 22, 42, 42));
    EXPECT_LT(variance(ph, 86, 46, 106, 74), 0.7 * variance(orig, 86, 46, 106, 74));
    // Pixels far from both regions are untouched, and the mask carries no marks.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x) {
            // Columns 60 to 71 lie between the regions, at least 9 pixels from either; rows from
            // 90 and columns from 124 lie beyond both.
            if ((x >= 60 && x < 72) || y >= 90 || x >= 124) {
                ASSERT_EQ(ph.Y(x, y), orig.Y(x, y)) << x << "," << y;
            }
        }
    // The mask was filled with 255, whose lowest bit is set, so the pass must have cleared that
    // bit in the masked samples too.
    for (int y = 0; y < ctx.c->skinMask.height; ++y)
        for (int x = 0; x < ctx.c->skinMask.width; ++x)
            ASSERT_EQ(ctx.c->skinMask.data[y * ctx.c->skinMask.stride + x] & 1, 0);
}

TEST(BeautyEntries, ArgumentChecks)
{
    Photo ph(64, 48, 2);
    Context ctx(ph, {8, 8, 56, 40}, {{4, 4, 28, 20}});
    Photo other(32, 48, 3);
    EXPECT_EQ(beautySkinSmooth(nullptr, &ph.view, &ph.view), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautySkinSmooth(ctx.c, &ph.view, nullptr), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautySkinSmooth(ctx.c, &ph.view, &other.view), ENGINE_ERR_SIZE);
    // Same pixels and size as the photo, so the format is the only difference.
    BeautyImageView nv = ph.view;
    nv.format = BEAUTY_FORMAT_NV12;
    EXPECT_EQ(beautySkinSmooth(ctx.c, &ph.view, &nv), ENGINE_ERR_FORMAT);
    // Skin tone and brightening work on one view only.
    BeautyImageView copy = ph.view;
    // The amount is set first so that the refusal comes from the views and not from having nothing
    // to do. `copy` has the same pixels but is another object, which is enough to be refused.
    EXPECT_EQ(beautySetSkinBrighten(ctx.c, 40), ENGINE_OK);
    EXPECT_EQ(beautySkinTone(ctx.c, &ph.view, &copy), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(beautySkinBrighten(ctx.c, &ph.view, &copy), ENGINE_ERR_NULL_ARG);
    // Nothing to do below amount 1.
    EXPECT_EQ(beautySetSkinBrighten(ctx.c, 0), ENGINE_OK);
    const std::vector<uint8_t> before = ph.buf;
    EXPECT_EQ(beautySkinBrighten(ctx.c, &ph.view, &ph.view), 0);
    EXPECT_EQ(beautySetSkinToneAmounts(ctx.c, 0, 0), ENGINE_OK);
    EXPECT_EQ(beautySkinTone(ctx.c, &ph.view, &ph.view), 0);
    EXPECT_EQ(ph.buf, before);
    // Brightening changes the masked pixels only.
    EXPECT_EQ(beautySetSkinBrighten(ctx.c, 60), ENGINE_OK);
    ASSERT_EQ(beautySkinBrighten(ctx.c, &ph.view, &ph.view), 0);
    // Pixel (20, 20) lies inside the mask, which covers columns 8 to 55 and rows 8 to 39; its luma
    // offset in the row is 2 * 20 = 40.
    EXPECT_GT(ph.Y(20, 20), before[size_t(20) * ph.pitch + 40]);
    for (int y = 0; y < 48; ++y)
        for (int x = 60; x < 64; ++x)
            ASSERT_EQ(ph.Y(x, y), before[size_t(y) * ph.pitch + 2 * x]);
}

TEST(BeautyEntries, SpotAndRegionEntries)
{
    Photo ph(96, 64, 5);
    Context ctx(ph, {8, 8, 88, 56}, {{6, 6, 42, 28}});
    // The error codes differ by entry: a null context gives a format error here, while smoothing
    // reports a null argument.
    EXPECT_EQ(beautySpotRemove(nullptr, &ph.view, &ph.view, 0, 0), ENGINE_ERR_FORMAT);
    EXPECT_EQ(beautySpotRemove(ctx.c, &ph.view, nullptr, 0, 0), ENGINE_ERR_NO_DESTINATION);
    EXPECT_EQ(beautySpotRemove(ctx.c, &ph.view, &ph.view, 0, 0), ENGINE_ERR_NO_LANDMARKS);
    // A landmark count the spot removal cannot read.
    std::vector<LandmarkPoint> four = {{20, 20}, {40, 20}, {25, 40}, {35, 40}};
    FaceBox box{8, 8, 88, 56};
    int32_t angle = 0;
    LandmarkRef ref{four.data(), 4};
    BeautyFaceInput in{&box, &angle, &ref, 1, 0};
    // The mask is lifted out so that setting the new input finds an empty plane, then put back.
    // `keep` shares the same data, so only one of the two may be treated as the owner at a time.
    MaskPlane keep = ctx.c->skinMask;
    ctx.c->skinMask = MaskPlane{};
    ASSERT_EQ(beautyFaceSetInput(ctx.c, &ph.view, &in), 0);
    ctx.c->skinMask = keep;
    // The scale is set again together with the restored mask, since the mask's samples mean
    // nothing without it.
    ctx.c->maskScale = 2;
    EXPECT_EQ(beautySpotRemove(ctx.c, &ph.view, &ph.view, 0, 0), ENGINE_ERR_LANDMARK_COUNT);
    // Region retouch with strength 0 leaves the photo as it was.
    const std::vector<uint8_t> before = ph.buf;
    EXPECT_EQ(beautySetRegionAmountA(ctx.c, 0), ENGINE_OK);
    // Amount B is nonzero on purpose: with A at 0 it must not change anything by itself.
    EXPECT_EQ(beautySetRegionAmountB(ctx.c, 45), ENGINE_OK);
    EXPECT_EQ(beautyRegionRetouch(ctx.c, &ph.view, &ph.view), 0);
    EXPECT_EQ(ph.buf, before);
}
