// Combined whitening and tint: gain, identity at zero amounts, changes only
// under the mask window, and the banded run equal to the one-piece kernel.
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

// A mask of w x h with a filled ellipse-ish blob of random weights.
struct Mask {
    std::vector<uint8_t> px;
    MaskPlane m{};
    Mask(int w, int h, int x0, int y0, int x1, int y1, uint32_t seed)
    {
        px.assign(size_t(w) * h, 0);
        testimg::Rng rng(seed);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                px[size_t(y) * w + x] = uint8_t(rng.uniform(1, 255));
        m.data = px.data();
        m.stride = w;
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
