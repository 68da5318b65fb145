// Image views: format mapping, plane completion, whole-image copies and the
// view forms of the core's image operations.
#include "denoise_view.h"

#include "denoise_tiles.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Builds an input record whose four planes all have an address and a pitch, whatever the format
// needs, so the mapping has surplus planes to drop. It can be returned by value because the planes
// point into static storage, which all records share; only the addresses are compared, not the
// pixels.
OffscreenImage record(uint32_t format, int w, int h)
{
    OffscreenImage r;
    std::memset(&r, 0, sizeof r);
    r.format = format;
    r.width = w;
    r.height = h;
    static uint8_t pixels[4][64];
    for (int i = 0; i < 4; ++i) {
        r.plane[i] = pixels[i];
        // Pitches 16, 20, 24 and 28 differ so that a plane paired with another plane's pitch fails
        // the comparison.
        r.pitch[i] = 16 + 4 * i;
    }
    return r;
}

} // namespace

TEST(DenoiseView, PublicFormatsMapToTheirLayouts)
{
    struct Case {
        uint32_t format;
        uint32_t index;
        LayoutCode layout;
        int planes;
    };
    const Case cases[] = {
        {0x503, 2, 0x21000013, 1}, {0x401, 4, 0x13, 1},       {0x501, 12, 0x20000013, 1},
        {0x601, 10, 0x50000013, 3}, {0x801, 8, 0x51000013, 2}, {0x802, 14, 0x52800013, 2},
    };
    for (const Case& c : cases) {
        const OffscreenImage r = record(c.format, 6, 4);
        DenoiseView v;
        ASSERT_EQ(denoiseMapFormat(&r, &v), 0) << std::hex << c.format;
        EXPECT_EQ(v.formatIndex, c.index);
        EXPECT_EQ(v.width, 6u);
        EXPECT_EQ(v.height, 4u);
        // All four slots are checked: those from c.planes on must come back as null and 0 even
        // though the record filled them.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(v.plane[i], i < c.planes ? r.plane[i] : nullptr);
            EXPECT_EQ(v.pitch[i], i < c.planes ? r.pitch[i] : 0);
        }
        const EngineImage img = denoiseViewToImage(&v);
        EXPECT_EQ(img.layout, c.layout);
        EXPECT_EQ(img.pitch[0], r.pitch[0]);
        // The way back from the layout code must reach the same index, so no two formats in the
        // table may share a layout.
        EXPECT_EQ(denoiseImageToView(&img).formatIndex, c.index);
    }
    for (uint32_t format : {0x506u, 0x603u, 0x604u, 0x605u, 0x803u, 0x201u, 0x204u, 0u}) {
        const OffscreenImage r = record(format, 6, 4);
        DenoiseView v;
        EXPECT_EQ(denoiseMapFormat(&r, &v), -101) << std::hex << format;
    }
    DenoiseView v;
    std::memset(&v, 0, sizeof v);
    // An index without a layout is not reported as an error here; it gives layout 0, which callers
    // have to test for.
    for (uint32_t index : {0u, 3u, 5u, 11u, 15u, 99u}) {
        v.formatIndex = index;
        EXPECT_EQ(denoiseViewToImage(&v).layout, 0u) << index;
    }
}

TEST(DenoiseView, CheckClearsThePlanesALayoutDoesNotHave)
{
    uint8_t px[4][8];
    EngineImage img;
    std::memset(&img, 0, sizeof img);
    img.width = 4;
    img.height = 2;
    img.layout = 0x50000013;
    for (int i = 0; i < 4; ++i) {
        img.plane[i] = px[i];
        img.pitch[i] = 4;
    }
    EXPECT_EQ(denoiseViewCheck(&img), 0);
    EXPECT_EQ(img.plane[0], px[0]);
    EXPECT_EQ(img.plane[1], px[1]);
    EXPECT_EQ(img.plane[2], px[2]);
    EXPECT_EQ(img.plane[3], nullptr);

    img.layout = 0x52800013;
    // Under the three-plane layout only plane 3 was cleared. Both upper slots are set again so
    // that the two-plane layout has something to clear in each.
    img.plane[2] = px[2];
    img.plane[3] = px[3];
    EXPECT_EQ(denoiseViewCheck(&img), 0);
    EXPECT_EQ(img.plane[1], px[1]);
    EXPECT_EQ(img.plane[2], nullptr);
    EXPECT_EQ(img.plane[3], nullptr);

    // Packed layouts pass unchanged; an unknown multi-plane arrangement is refused.
    img.layout = 0x20000013;
    // The check before left this slot null; it needs a value again to show that a packed layout
    // keeps it.
    img.plane[3] = px[3];
    EXPECT_EQ(denoiseViewCheck(&img), 0);
    EXPECT_EQ(img.plane[3], px[3]);
    img.layout = 0x1F000013;
    img.plane[0] = nullptr;
    img.data = px[0];
    EXPECT_EQ(denoiseViewCheck(&img), -101);
}

TEST(DenoiseView, CopiesWholeImages)
{
    // Packed 4:2:2: height rows of 2 x width bytes, nothing past them.
    const int w = 5;
    const int h = 3;
    const int pitch = 16;
    testimg::GuardedBuffer src(static_cast<size_t>(pitch) * h, 1);
    testimg::GuardedBuffer dst(static_cast<size_t>(pitch) * h, 3, 64, 0x5A);
    const std::vector<uint8_t> bytes = testimg::randomBytes(src.size(), 4);
    std::memcpy(src.data(), bytes.data(), bytes.size());
    EngineImage s;
    std::memset(&s, 0, sizeof s);
    s.width = w;
    s.height = h;
    s.layout = 0x20000013;
    s.pitch[0] = pitch;
    s.data = src.data();
    EngineImage d = s;
    d.data = dst.data();
    ASSERT_EQ(denoiseImageCopy(&s, &d), 0);
    // Of the 16 bytes in a row, the first 2 x 5 = 10 must match the source and the last 6 must
    // still hold the fill 0x5A.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < pitch; ++x)
            EXPECT_EQ(dst.data()[y * pitch + x], x < 2 * w ? src.data()[y * pitch + x] : 0x5A) << x << "," << y;
    EXPECT_TRUE(dst.guardsIntact());

    // Source and destination may be the same image; that counts as success.
    EXPECT_EQ(denoiseImageCopy(&s, &s), 0);
    // Size and pitch still agree, so the differing layout alone causes the refusal.
    d.layout = 0x21000013;
    EXPECT_EQ(denoiseImageCopy(&s, &d), -101);

    // Three-plane 4:2:0: the chroma planes at half width and half height.
    uint8_t sp[3][32];
    uint8_t dp[3][32];
    for (int i = 0; i < 3; ++i) {
        // The planes hold 0..31, 50..81 and 100..131. These ranges don't overlap, so a byte copied
        // from the wrong plane is noticed.
        for (int k = 0; k < 32; ++k)
            sp[i][k] = static_cast<uint8_t>(i * 50 + k);
        std::memset(dp[i], 0, 32);
    }
    EngineImage a;
    std::memset(&a, 0, sizeof a);
    a.width = 6;
    a.height = 4;
    a.layout = 0x50000013;
    a.pitch[0] = 8;
    a.pitch[1] = a.pitch[2] = 4;
    for (int i = 0; i < 3; ++i)
        a.plane[i] = sp[i];
    EngineImage b = a;
    for (int i = 0; i < 3; ++i)
        b.plane[i] = dp[i];
    ASSERT_EQ(denoiseImageCopy(&a, &b), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(dp[0][y * 8 + x], x < 6 ? sp[0][y * 8 + x] : 0);
    // Chroma is 6 / 2 = 3 bytes by 4 / 2 = 2 rows at pitch 4: bytes 0..2 and 4..6 are copied,
    // while 3, 7 and everything from 8 on stay 0.
    for (int i = 1; i < 3; ++i)
        for (int k = 0; k < 32; ++k)
            EXPECT_EQ(dp[i][k], (k < 8 && k % 4 < 3) ? sp[i][k] : 0) << i << " " << k;
    b.plane[1] = nullptr;
    EXPECT_EQ(denoiseImageCopy(&a, &b), -1);
}

// For each index and size, checks the status, the pitches and that the planes follow one another
// without gaps. Rows are rounded down for 4:2:0: a height of 5 gives 2 chroma rows.
TEST(DenoiseViewImages, CreateLaysOutEveryPlaneInOneZeroedBlock)
{
    struct Case {
        uint32_t index;
        int w, h;
        int status;
        int pitch[3];
        int rows[3];
    };
    const Case cases[] = {
        {12, 7, 3, 0, {16, 0, 0}, {3, 0, 0}},     // packed Y0 U Y1 V: 14 bytes, rounded to 16
        {4, 5, 2, 0, {16, 0, 0}, {2, 0, 0}},      // packed Y, Cb, Cr
        {13, 9, 2, 0, {32, 0, 0}, {2, 0, 0}},     // groups of 8 pixels in 16 bytes
        {10, 16, 5, 0, {16, 8, 8}, {5, 2, 2}},    // 4:2:0 planes
        {9, 8, 3, 0, {8, 4, 4}, {3, 3, 3}},       // 4:2:2 planes
        {8, 8, 3, 0, {8, 8, 0}, {3, 1, 0}},       // Y + interleaved U,V
        {10, 12, 4, -103, {}, {}},                // chroma rows of 6 bytes
        {14, 6, 4, -103, {}, {}},
        {3, 8, 8, -101, {}, {}},                  // no layout
        {15, 8, 8, -101, {}, {}},
        {12, 0, 8, -2, {}, {}},
    };
    for (const Case& c : cases) {
        DenoiseView v;
        // The pattern shows whether a refused call wrote to the view.
        std::memset(&v, 0x77, sizeof v);
        const EngineStatus st = denoiseViewCreate(nullptr, &v, c.index, c.w, c.h);
        ASSERT_EQ(st, c.status) << c.index << " " << c.w << "x" << c.h;
        if (st != 0) {
            EXPECT_EQ(v.formatIndex, 0x77777777u); // untouched
            // The view still holds the pattern instead of real pointers, so it must not reach the
            // loops or the free below.
            continue;
        }
        EXPECT_EQ(v.formatIndex, c.index);
        EXPECT_EQ(v.width, static_cast<uint32_t>(c.w));
        // Walks the expected plane starts. For index 10 at 16 x 5, plane 1 begins at 16 * 5 = 80
        // and plane 2 at 80 + 8 * 2 = 96.
        const uint8_t* next = v.plane[0];
        for (int i = 0; i < 3 && c.pitch[i]; ++i) {
            EXPECT_EQ(v.pitch[i], c.pitch[i]) << c.index << " plane " << i;
            EXPECT_EQ(v.plane[i], next) << c.index << " plane " << i;
            for (int k = 0; k < c.pitch[i] * c.rows[i]; ++k)
                ASSERT_EQ(v.plane[i][k], 0);
            next += c.pitch[i] * c.rows[i];
        }
        denoiseViewFree(nullptr, &v);
        EXPECT_EQ(v.plane[0], nullptr);
    }
}

TEST(DenoiseViewImages, CopyMovePixelAndGainForms)
{
    DenoiseView a;
    DenoiseView b;
    ASSERT_EQ(denoiseViewCreate(nullptr, &a, 10, 16, 8), 0);
    ASSERT_EQ(denoiseViewCreate(nullptr, &b, 10, 16, 8), 0);
    // A pixel of a 4:2:0 image: its Y and the U, V of its 2 x 2 block.
    denoiseViewSetPixel(&a, 5, 3, 10u << 16 | 20u << 8 | 30u);
    EXPECT_EQ(denoiseViewGetPixel(&a, 5, 3), 10u << 16 | 20u << 8 | 30u);
    // The word carries Y in bits 16..23, U in 8..15 and V in 0..7. Pixel (5, 3) halves to chroma
    // (2, 1), which is byte 1 * 8 + 2 of each chroma plane.
    EXPECT_EQ(a.plane[0][3 * 16 + 5], 10);
    EXPECT_EQ(a.plane[1][1 * 8 + 2], 20);
    EXPECT_EQ(a.plane[2][1 * 8 + 2], 30);
    EXPECT_EQ(denoiseViewGetPixel(&a, 16, 0), 0u); // outside

    DenoiseView moved;
    ASSERT_EQ(denoiseViewAt(&moved, &a, 4, 2), 0);
    EXPECT_EQ(moved.formatIndex, 10u);
    // With the origin moved to (4, 2), pixel (1, 1) is the (5, 3) set above; its chroma is found
    // only if the chroma planes moved by (2, 1).
    EXPECT_EQ(denoiseViewGetPixel(&moved, 1, 1), 10u << 16 | 20u << 8 | 30u);
    EXPECT_EQ(denoiseViewAt(&moved, &a, 17, 0), -102);

    ASSERT_EQ(denoiseViewCopy(&a, &b), 0);
    EXPECT_EQ(denoiseViewGetPixel(&b, 5, 3), 10u << 16 | 20u << 8 | 30u);
    DenoiseView other;
    ASSERT_EQ(denoiseViewCreate(nullptr, &other, 12, 16, 8), 0);
    EXPECT_EQ(denoiseViewCopy(&a, &other), -101);
    EXPECT_EQ(denoiseViewGainCopy(&a, &other, 0, 256), -101);

    // ((v + offset) * gain) >> 8 on every plane, clamped.
    ASSERT_EQ(denoiseViewGainCopy(&a, &b, 10, 384), 0);
    // A gain of 384 / 256 is 1.5: Y (10 + 10) * 1.5 = 30, U (20 + 10) * 1.5 = 45, V (30 + 10) *
    // 1.5 = 60.
    EXPECT_EQ(denoiseViewGetPixel(&b, 5, 3), 30u << 16 | 45u << 8 | 60u);
    EXPECT_EQ(b.plane[0][0], 15); // (0 + 10) * 1.5
    a.plane[0][0] = 250;
    ASSERT_EQ(denoiseViewGainCopy(&a, &b, 10, 384), 0);
    // (250 + 10) * 1.5 = 390, which must stop at 255 and not wrap to 134.
    EXPECT_EQ(b.plane[0][0], 255);

    DenoiseView wide;
    ASSERT_EQ(denoiseViewCreate(nullptr, &wide, 6, 4, 4), 0);
    // Source and destination are the same view, so a format mismatch can't be the reason: index 6
    // itself has no gain form, even at gain 1 and offset 0.
    EXPECT_EQ(denoiseViewGainCopy(&wide, &wide, 0, 256), -701);
    denoiseViewFree(nullptr, &wide);
    denoiseViewFree(nullptr, &other);
    denoiseViewFree(nullptr, &a);
    denoiseViewFree(nullptr, &b);
}

TEST(DenoiseViewImages, MemoryEstimatesAddAMarginWithinTheWorkerBudget)
{
    const uint32_t k = 0x20202222u;
    // For moderate sizes the view forms must equal the core's estimate for the same arguments plus
    // 8192 bytes, so a change to the core's figure carries over.
    EXPECT_EQ(denoiseViewTileMemory(160, 120, 2, 1, k, k, 16, 0x20000013),
              denoiseTileMemory(160, 120, 2, 1, k, k, 16, 0x20000013) + 8192);
    EXPECT_EQ(denoiseViewPyramidMemory(160, 120, 2, 1, 16, 0x20000013),
              denoisePyramidMemory(160, 120, 2, 1, 16, 0x20000013) + 8192);
    // The large tile is compared with a fixed number, 3670016 = 3.5 * 1048576, and not with the
    // core's estimate plus the margin.
    EXPECT_EQ(denoiseViewTileMemory(2048, 2048, 4, 3, k, k, 64, 0x20000013), 3670016);
}
