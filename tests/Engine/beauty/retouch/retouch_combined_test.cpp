// Combined whitening and tint: gain, lift and tint of one pixel, identity at
// zero amounts, changes only under the mask window, every layout's walk on
// the same picture, guards for sizes and small masks, and the banded run
// equal to the one-piece kernel.
#include "beauty_face.h"
#include "retouch_tone.h"

#include "test_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Photo {
    int w, h, pitch;
    std::vector<uint8_t> buf;
    EngineImage img{};
    Photo(int width, int height, uint32_t seed) : w(width), h(height), pitch(width * 2 + 12)
    {
        buf.assign(size_t(pitch) * h, 0);
        testimg::Rng rng(seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; x += 2) {
                uint8_t* p = &buf[size_t(y) * pitch + 2 * x];
                p[0] = uint8_t(rng.uniform(0, 255));
                p[1] = uint8_t(rng.uniform(90, 130));
                p[2] = uint8_t(rng.uniform(0, 255));
                p[3] = uint8_t(rng.uniform(135, 170));
            }
        img.width = w;
        img.height = h;
        img.layout = LAYOUT_YUY2;
        img.pitch[0] = pitch;
        img.data = buf.data();
        img.plane[0] = buf.data();
    }
};

// A mask of w x h (stride a multiple of 4) with random weights in [lo, hi]
// over [x0, x1) x [y0, y1), zero elsewhere.
struct Mask {
    std::vector<uint8_t> px;
    MaskPlane m{};
    Mask(int w, int h, int x0, int y0, int x1, int y1, uint32_t seed, int lo = 1, int hi = 255)
    {
        const int stride = (w + 3) & ~3;
        px.assign(size_t(stride) * h, 0);
        testimg::Rng rng(seed);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                px[size_t(y) * stride + x] = uint8_t(rng.uniform(lo, hi));
        m.data = px.data();
        m.stride = stride;
        m.width = w;
        m.height = h;
        m.right = w;
        m.bottom = h;
    }
};

// Bytes that differ between two photos left of column x1 and above row y1.
int differencesBefore(const Photo& a, const Photo& b, int x1, int y1)
{
    int n = 0;
    for (int y = 0; y < y1; ++y)
        for (int x = 0; x < 2 * x1; ++x)
            n += a.buf[size_t(y) * a.pitch + x] != b.buf[size_t(y) * b.pitch + x];
    return n;
}

} // namespace

TEST(CombinedTone, GainOfTheWhiteningAmount)
{
    const int cases[][2] = {{0, 0}, {-5, 0}, {1, 1}, {50, 96}, {100, 192}, {133, 255}, {134, 256}, {1000, 256}};
    for (const auto& c : cases)
        EXPECT_EQ(skinCombinedGain(c[0]), c[1]) << c[0];
}

TEST(CombinedTone, IdentityAtZeroAndOnlyInsideTheWindow)
{
    for (int s : {2, 4}) {
        SCOPED_TRACE(s);
        Photo ph(64, 48, 3);
        Mask mask(64 / s, 48 / s, 16 / s, 12 / s, 40 / s, 32 / s, 4);
        const std::vector<uint8_t> before = ph.buf;
        // Whitening 0 and a tint amount below 16: nothing.
        EXPECT_EQ(skinToneCombinedKernel(nullptr, &ph.img, &ph.img, &mask.m, s, 0, 0, skinTintStrength(15), 0xABD7EF),
                  ENGINE_OK);
        EXPECT_EQ(ph.buf, before);
        ASSERT_EQ(skinToneCombinedKernel(nullptr, &ph.img, &ph.img, &mask.m, s, 192, 0, 60, 0xABD7EF), ENGINE_OK);
        EXPECT_NE(ph.buf, before);
        // Changes stay in the mask box grown by one mask pixel.
        for (int y = 0; y < ph.h; ++y)
            for (int x = 0; x < ph.w; ++x) {
                const bool window = x >= 16 - s && x < 40 + s && y >= 12 - s && y < 32 + s;
                if (!window) {
                    const size_t i = size_t(y) * ph.pitch + 2 * x;
                    ASSERT_EQ(ph.buf[i], before[i]) << x << "," << y;
                }
            }
        // Luma 0 stays 0.
        for (int y = 0; y < ph.h; ++y)
            for (int x = 0; x < ph.w; ++x) {
                const size_t i = size_t(y) * ph.pitch + 2 * x;
                if (before[i] == 0) {
                    EXPECT_EQ(ph.buf[i], 0);
                }
            }
    }
    Photo ph(16, 16, 1);
    Photo other(18, 16, 1);
    Mask mask(8, 8, 2, 2, 6, 6, 1);
    EXPECT_EQ(skinToneCombinedKernel(nullptr, &ph.img, &other.img, &mask.m, 2, 96, 0, 30, 0), ENGINE_ERR_NULL_ARG);
}

TEST(CombinedTone, BandsGiveTheOnePieceResult)
{
    // Bands of the window's mask rows with their seams redone agree exactly
    // with the kernel over the whole image, up to the window's last mask
    // column and row (there a band samples inside its own box of interest,
    // the whole-image kernel the zero mask beyond it).
    for (int s : {2, 4, 8}) {
        SCOPED_TRACE(s);
        Photo whole(96, 128, 7), banded(96, 128, 7);
        Mask mask(96 / s, 128 / s, 8 / s, 8 / s, 88 / s, 120 / s, 9);
        ASSERT_EQ(skinToneCombinedKernel(nullptr, &whole.img, &whole.img, &mask.m, s, 150, 0, 45, 0x3366CC),
                  ENGINE_OK);
        ASSERT_EQ(skinToneCombinedBands(nullptr, nullptr, &banded.img, &banded.img, &mask.m, s, 150, 45, 0x3366CC),
                  ENGINE_OK);
        EXPECT_EQ(differencesBefore(whole, banded, 88, 120), 0);
        EXPECT_NE(whole.buf, Photo(96, 128, 7).buf);
    }
    // Through the face context: variant 0 runs the kernel, others the bands.
    Photo a(96, 128, 11), b(96, 128, 11);
    Mask mask(48, 64, 4, 4, 44, 60, 12);
    BeautyFace face{};
    face.skinMask = mask.m;
    face.maskScale = 2;
    face.toneAmount = 50;
    face.tintAmount = 50;
    face.tintColour = 0xABD7EF;
    face.variant = 0;
    ASSERT_EQ(skinToneCombined(&face, &a.img, &a.img), ENGINE_OK);
    face.variant = 1;
    ASSERT_EQ(skinToneCombined(&face, &b.img, &b.img), ENGINE_OK);
    EXPECT_EQ(differencesBefore(a, b, 88, 120), 0);
    EXPECT_EQ(skinToneCombined(nullptr, &a.img, &a.img), ENGINE_ERR_NULL_ARG);
}

// ---------------------------------------------------------------------------
// Every layout of the pair walks, and the pixel-by-pixel path
// ---------------------------------------------------------------------------

namespace {

// An engine-owned image of exactly its layout's size (so a stray write runs
// past the block), holding one picture: luma per pixel, chroma per 2 x 2
// block, so that every layout stores the same picture.
struct Picture {
    EngineImage img{};
    Picture(LayoutCode layout, int w, int h, uint32_t seed)
    {
        EXPECT_EQ(imageCreate(nullptr, &img, layout, w, h), ENGINE_OK);
        EXPECT_EQ(imageLayoutPlanes(&img), ENGINE_OK);
        // The last luma row of an odd-height 4:2:0 picture has no chroma row,
        // so the pixel setter cannot reach it, yet the kernels walk it: it
        // holds a known value rather than what the allocator left there.
        if (img.plane[0])
            std::memset(img.plane[0], 0, size_t(img.pitch[0]) * size_t(h));
        testimg::Rng luma(seed), chroma(seed + 1);
        std::vector<uint32_t> cbcr(size_t((w + 1) / 2) * size_t((h + 1) / 2));
        for (auto& c : cbcr)
            c = uint32_t(chroma.uniform(80, 180)) << 8 | uint32_t(chroma.uniform(80, 180));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t Y = luma.uniform(0, 20) == 0 ? 0 : uint32_t(luma.uniform(1, 255));
                imageSetPixel(&img, x, y, Y << 16 | cbcr[size_t(y / 2) * ((w + 1) / 2) + size_t(x / 2)]);
            }
    }
    ~Picture() { imageFree(nullptr, &img); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    uint32_t at(int x, int y) const { return imageGetPixel(&img, x, y); }
};

const LayoutCode kPairs422[] = {LAYOUT_YUY2, LAYOUT_UYVY, LAYOUT_Y1VY0U, LAYOUT_I422, LAYOUT_NV16};
const LayoutCode kPairs420[] = {LAYOUT_I420, LAYOUT_NV12, LAYOUT_NV21};
const LayoutCode kEveryLayout[] = {LAYOUT_YUY2, LAYOUT_UYVY, LAYOUT_Y1VY0U, LAYOUT_I422,   LAYOUT_NV16,
                                   LAYOUT_I420, LAYOUT_NV12, LAYOUT_NV21,   LAYOUT_YUV444P, LAYOUT_YCC};

// The tint colour (r | g << 8 | b << 16) as Yt << 16 | Cbt << 8 | Crt.
uint32_t tintTargetFor(uint32_t colour)
{
    uint32_t ycc = 0;
    rgbToYcbcrPixel((colour & 255) << 16 | (colour & 0xFF00) | ((colour >> 16) & 255), &ycc);
    return ycc;
}

} // namespace

TEST(CombinedTone, LiftAndTintOfOnePixel)
{
    // Under a full mask (weight 255) with no tint the luma is lifted: the
    // gain of whitening amount 50 is 96, and a gain of 80 gives the lift 79
    // that turns 128 into 147. Luma 0 stays 0.
    const struct {
        int g, Y, out;
    } lifts[] = {{80, 128, 147}, {96, 128, 151}, {192, 64, 99}, {256, 200, 243}, {256, 255, 255}, {192, 0, 0}};
    for (const auto& c : lifts) {
        Picture pic(LAYOUT_YUY2, 8, 8, 1);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                imageSetPixel(&pic.img, x, y, uint32_t(c.Y) << 16 | 0x8080);
        Mask full(4, 4, 0, 0, 4, 4, 1, 255, 255);
        ASSERT_EQ(skinToneCombinedKernel(nullptr, &pic.img, &pic.img, &full.m, 2, c.g, 0, 0, 0), ENGINE_OK);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(pic.at(x, y), uint32_t(c.out) << 16 | 0x8080) << c.g << " " << c.Y;
    }
}

TEST(CombinedTone, TintIsTheSkinTintUnderTheUpsampledMask)
{
    // Without a lift the pass is the skin tint of the tone feature, the mask
    // sampled pixel by pixel instead of upsampled into a band: both give the
    // same weights wherever the mask's last column and row play no part (the
    // two treat that edge differently), so the mask keeps them zero.
    for (int s : {2, 4, 8}) {
        SCOPED_TRACE(s);
        const int w = 64, h = 48, mw = w / s, mh = h / s;
        Mask mask(mw, mh, 0, 0, mw - 2, mh - 2, 21);
        MaskPlane band{};
        ASSERT_EQ(planeCreate(nullptr, &band, w, h), ENGINE_OK);
        planeFill(&band, 0);
        const int32_t rect[4] = {0, 0, mw, mh};
        ASSERT_EQ(maskUpsampleBand(nullptr, &mask.m, rect, s, &band), ENGINE_OK);
        Picture a(LAYOUT_YUY2, w, h, 22), b(LAYOUT_YUY2, w, h, 22);
        for (uint32_t colour : {0xABD7EFu, 0x3366CCu}) {
            for (int ts : {21, 30, 60, 200}) {
                skinTintKernel(a.img.data, a.img.pitch[0], band.data, band.stride, w, h, ts, tintTargetFor(colour));
                ASSERT_EQ(skinToneCombinedKernel(nullptr, &b.img, &b.img, &mask.m, s, 0, 0, ts, colour), ENGINE_OK);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        ASSERT_EQ(b.at(x, y), a.at(x, y)) << x << "," << y << " ts " << ts;
            }
        }
        planeFree(nullptr, &band);
    }
}

TEST(CombinedTone, EveryLayoutGivesThePictureOfThePairWalk)
{
    // The same picture in every layout: the 4:2:2 layouts give exactly the
    // packed Y0 U Y1 V result; the 4:2:0 layouts its luma and, for each chroma
    // sample, the chroma of its odd row. The pixel-by-pixel path (4:4:4
    // layouts) interpolates the weight in Q8, which gives the same weights
    // for these scales, so its luma agrees too; its chroma follows each
    // pixel's own weight, the pair's mean only where both weights are 255.
    for (int s : {2, 4, 8, 16}) {
        SCOPED_TRACE(s);
        const int w = 64, h = 64, mw = w / s, mh = h / s;
        Mask mask(mw, mh, mw / 4, mh / 4, mw - mw / 4, mh - mh / 8, 31);
        Mask full(mw, mh, 0, 0, mw, mh, 32, 255, 255);
        for (const MaskPlane* m : {&mask.m, &full.m}) {
            Picture ref(LAYOUT_YUY2, w, h, 33);
            ASSERT_EQ(skinToneCombinedKernel(nullptr, &ref.img, &ref.img, m, s, 150, 0, 45, 0x3366CC), ENGINE_OK);
            for (LayoutCode layout : kEveryLayout) {
                SCOPED_TRACE(layout);
                Picture pic(layout, w, h, 33);
                ASSERT_EQ(skinToneCombinedKernel(nullptr, &pic.img, &pic.img, m, s, 150, 0, 45, 0x3366CC), ENGINE_OK);
                const bool rowPairs = layoutSubsampling(layout) == 2, perPixel = layoutSubsampling(layout) == 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        uint32_t want = ref.at(x, y);
                        if (rowPairs)
                            want = (want & 0xFF0000u) | (ref.at(x, y | 1) & 0xFFFFu);
                        if (perPixel && m != &full.m)
                            ASSERT_EQ(pic.at(x, y) >> 16, want >> 16) << x << "," << y;
                        else
                            ASSERT_EQ(pic.at(x, y), want) << x << "," << y;
                    }
            }
        }
    }
}

TEST(CombinedTone, EveryLayoutKeepsToItsWindowAndItsImage)
{
    // Identity at zero amounts; outside the mask box grown by one mask pixel
    // nothing changes; sizes that are odd or not a multiple of 4 (the window
    // reaching past the image's last whole pair or row) stay inside the
    // image, whose block ends right after its pixels; so do scales that are
    // no power of two.
    const struct {
        int w, h, s;
    } sizes[] = {{64, 48, 2}, {38, 20, 2}, {37, 21, 2}, {44, 36, 4}, {45, 35, 4}, {45, 33, 3}, {22, 13, 1}};
    for (const auto& sz : sizes)
        for (LayoutCode layout : kEveryLayout) {
            SCOPED_TRACE(testing::Message() << sz.w << "x" << sz.h << " s " << sz.s << " layout " << layout);
            // A mask one pixel larger than the image, with a blob that
            // touches its right and bottom edges.
            const int mw = sz.w / sz.s + 1, mh = sz.h / sz.s + 1;
            Mask mask(mw, mh, mw / 3, mh / 3, mw, mh, 41);
            Picture pic(layout, sz.w, sz.h, 42), before(layout, sz.w, sz.h, 42);
            auto changed = [&] {
                int n = 0;
                for (int y = 0; y < sz.h; ++y)
                    for (int x = 0; x < sz.w; ++x)
                        n += pic.at(x, y) != before.at(x, y);
                return n;
            };
            ASSERT_EQ(skinToneCombinedKernel(nullptr, &pic.img, &pic.img, &mask.m, sz.s, skinCombinedGain(0), 0,
                                             skinTintStrength(15), 0xABD7EF),
                      ENGINE_OK);
            ASSERT_EQ(changed(), 0);
            ASSERT_EQ(skinToneCombinedKernel(nullptr, &pic.img, &pic.img, &mask.m, sz.s, 192, 0, 60, 0xABD7EF),
                      ENGINE_OK);
            EXPECT_GT(changed(), 0);
            const int x0 = (mw / 3 - 1) * sz.s, y0 = (mh / 3 - 1) * sz.s;
            for (int y = 0; y < sz.h; ++y)
                for (int x = 0; x < sz.w; ++x) {
                    if (x < x0 || y < y0) {
                        ASSERT_EQ(pic.at(x, y), before.at(x, y)) << x << "," << y;
                    }
                }
        }
}

TEST(CombinedTone, MasksWithoutABlockOrOutsideTheirPlane)
{
    // A box of interest below 2 x 2 mask pixels has no block to sample: the
    // image stays as it is. A box of interest outside the plane is refused.
    Picture pic(LAYOUT_NV12, 16, 16, 51), before(LAYOUT_NV12, 16, 16, 51);
    const struct {
        int w, h, left, top, right, bottom;
        EngineStatus status;
    } cases[] = {{1, 8, 0, 0, 1, 8, ENGINE_OK},      {8, 1, 0, 0, 8, 1, ENGINE_OK},
                 {8, 8, 3, 0, 4, 8, ENGINE_OK},      {8, 8, 0, 5, 8, 6, ENGINE_OK},
                 {8, 8, 0, 0, 9, 8, ENGINE_ERR_NULL_ARG}, {8, 8, -1, 0, 8, 8, ENGINE_ERR_NULL_ARG},
                 {8, 8, 4, 0, 3, 8, ENGINE_ERR_NULL_ARG}, {8, 8, 0, 1, 8, 10, ENGINE_ERR_NULL_ARG}};
    for (const auto& c : cases) {
        Mask mask(c.w, c.h, 0, 0, c.w, c.h, 52);
        mask.m.left = c.left;
        mask.m.top = c.top;
        mask.m.right = c.right;
        mask.m.bottom = c.bottom;
        EXPECT_EQ(skinToneCombinedKernel(nullptr, &pic.img, &pic.img, &mask.m, 2, 192, 0, 60, 0xABD7EF), c.status)
            << c.w << "x" << c.h << " " << c.left << "," << c.top << "," << c.right << "," << c.bottom;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(pic.at(x, y), before.at(x, y));
    }
    // The planar entry: only three-plane 4:2:0 views.
    Mask mask(8, 8, 0, 0, 8, 8, 53);
    const int32_t box[4] = {0, 0, 8, 8};
    EXPECT_EQ(skinToneCombinedPlanar(nullptr, &pic.img, box, &mask.m, 2, 96, 30, 0x808080), ENGINE_ERR_NULL_ARG);
    Picture planar(LAYOUT_I420, 16, 16, 54), nv12(LAYOUT_NV12, 16, 16, 54);
    ASSERT_EQ(skinToneCombinedPlanar(nullptr, &planar.img, box, &mask.m, 2, 96, 30, tintTargetFor(0xABD7EF)),
              ENGINE_OK);
    ASSERT_EQ(skinToneCombinedKernel(nullptr, &nv12.img, &nv12.img, &mask.m, 2, 96, 0, 30, 0xABD7EF), ENGINE_OK);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(planar.at(x, y), nv12.at(x, y)) << x << "," << y;
}

TEST(CombinedTone, BandsGiveTheOnePieceResultInEveryLayout)
{
    for (LayoutCode layout : kEveryLayout)
        for (int s : {2, 4}) {
            SCOPED_TRACE(testing::Message() << "layout " << layout << " s " << s);
            Picture whole(layout, 64, 64, 61), banded(layout, 64, 64, 61);
            Mask mask(64 / s, 64 / s, 4 / s, 4 / s, 60 / s, 60 / s, 62);
            ASSERT_EQ(skinToneCombinedKernel(nullptr, &whole.img, &whole.img, &mask.m, s, 150, 0, 45, 0x3366CC),
                      ENGINE_OK);
            ASSERT_EQ(skinToneCombinedBands(nullptr, nullptr, &banded.img, &banded.img, &mask.m, s, 150, 45, 0x3366CC),
                      ENGINE_OK);
            // Up to the window's last mask column and row (see above).
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 60; ++x)
                    ASSERT_EQ(banded.at(x, y), whole.at(x, y)) << x << "," << y;
        }
}
