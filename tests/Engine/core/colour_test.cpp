/*
 * Checks the colour conversions from single pixels up to whole images. The first tests pin worked
 * pixel values and the chroma reduction of each subsampled layout; later ones use the pixel
 * functions as the yardstick for convertImage. The row converters are then compared byte for byte
 * with their Ref counterparts over random sizes, extreme colours and long rows. The last test
 * checks the hue models against floating-point formulas. Images live in ImageGuard, whose known
 * fill value lets a test tell written bytes from untouched ones. One test switches the vector
 * kernels off and has to switch them on again before it ends.
 */
#include "engine_colour_ref.h"
#include "engine_core.h"
#include "engine_testing.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Packs three bytes with the first on top. The tests also use it for Y, Cb, Cr triples, in that
// order.
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b)
{
    return r << 16 | g << 8 | b;
}

uint32_t toYcc(uint32_t r, uint32_t g, uint32_t b)
{
    uint32_t out = 0;
    rgbToYcbcrPixel(rgb(r, g, b), &out);
    return out;
}

uint32_t toRgb(uint32_t y, uint32_t cb, uint32_t cr)
{
    uint32_t out = 0;
    ycbcrToRgbPixel(y << 16 | cb << 8 | cr, &out);
    return out;
}

// Owns an image and fills its whole pixel block with one value. The planes are laid out in a copy
// of the record, so img itself stays as imageCreate left it.
struct ImageGuard {
    EngineImage img{};
    ImageGuard(LayoutCode l, int w, int h, uint8_t fill = 0)
    {
        EXPECT_EQ(imageCreate(nullptr, &img, l, w, h), ENGINE_OK);
        EngineImage c = img;
        EXPECT_EQ(imageLayoutPlanes(&c), ENGINE_OK);
        std::memset(img.data, fill, blockBytes(c));
    }
    ~ImageGuard() { imageFree(nullptr, &img); }
    // Expects a record whose planes have been laid out. For planar layouts it takes the distance
    // to the last plane plus that plane's size, which includes any gaps between planes. A 16 x 4
    // I420 image without padding has its last plane at 80, so 80 + 2 * 8 = 96 bytes.
    static size_t blockBytes(const EngineImage& c)
    {
        if (!layoutIsMultiPlane(c.layout))
            return size_t(c.pitch[0]) * c.height * layoutSampleBytes(c.layout);
        // Stops at plane 2 or at the last plane before a null pointer.
        int last = 0;
        while (last < 2 && c.plane[last + 1])
            ++last;
        // Rows are halved only for a chroma plane with vertical subsampling; a lone luma plane
        // keeps its full height.
        const int rows = layoutSubsampling(c.layout) == 2 && last > 0 ? c.height / 2 : c.height;
        return size_t(c.plane[last] - c.data) + size_t(rows) * c.pitch[last];
    }
};

// Takes the colour as r, g, b but stores it in the B, G, R byte order of LAYOUT_BGR.
void setBgr(EngineImage& img, int x, int y, uint32_t r, uint32_t g, uint32_t b)
{
    uint8_t* p = img.data + y * img.pitch[0] + 3 * x;
    p[0] = uint8_t(b);
    p[1] = uint8_t(g);
    p[2] = uint8_t(r);
}

} // namespace

TEST(ColourPixel, WorkedValues)
{
    EXPECT_EQ(toYcc(255, 255, 255), rgb(255, 128, 128));
    EXPECT_EQ(toYcc(0, 0, 0), rgb(0, 128, 128));
    EXPECT_EQ(toYcc(128, 128, 128), rgb(128, 128, 128));
    // Pure red would reach 255.5 in Cr, so the value is held at 255.
    EXPECT_EQ(toYcc(255, 0, 0), rgb(76, 85, 255));
    EXPECT_EQ(toYcc(0, 255, 0), rgb(150, 44, 21));
    EXPECT_EQ(toYcc(0, 0, 255), rgb(29, 255, 107));
    EXPECT_EQ(toRgb(255, 128, 128), rgb(255, 255, 255));
    EXPECT_EQ(toRgb(0, 128, 128), rgb(0, 0, 0));
    EXPECT_EQ(toRgb(128, 255, 128), rgb(128, 84, 255));
    EXPECT_EQ(toRgb(128, 128, 255), rgb(255, 37, 128));
    EXPECT_EQ(toRgb(255, 0, 0), rgb(76, 255, 28));
    // Red does not survive the round trip: 76 + 1.402 * (255 - 128) is about 254.05, because Y was
    // rounded and Cr was limited on the way out.
    EXPECT_EQ(toRgb(76, 85, 255), rgb(254, 0, 0)) << "red comes back as 254";
    const uint32_t c = toYcc(10, 200, 30);
    EXPECT_EQ(toRgb(c >> 16, (c >> 8) & 255, c & 255), rgb(10, 200, 30));
    // Starts with all bits set, so the check fails unless the top byte is really written as 0.
    uint32_t out = 0xFFFFFFFF;
    rgbToYcbcrPixel(0xAB000000u | rgb(255, 255, 255), &out);
    EXPECT_EQ(out, rgb(255, 128, 128)) << "bits 24-31 ignored on input, 0 on output";
    uint8_t g = 0;
    // The grey value is both returned and stored, and the two must agree.
    EXPECT_EQ(rgbToGrayPixel(255, 0, 0, &g), 76);
    EXPECT_EQ(g, 76);

    // The bytes are B, G, R, so red has its 255 last. Swapped weights would exchange the expected
    // 76 and 29.
    const uint8_t red[3] = {0, 0, 255}, blue[3] = {255, 0, 0};
    uint8_t grey[2];
    bgrToGray(red, 3, grey, 1, 1, 1);
    bgrToGray(blue, 3, grey + 1, 1, 1, 1);
    EXPECT_EQ(grey[0], 76);
    EXPECT_EQ(grey[1], 29);
}

// The four chroma rules on a yellow / black pair or block.
TEST(ColourChroma, ReductionRules)
{
    struct Case {
        LayoutCode layout;
        bool block; // 2 x 2 (yellow row above black row) instead of a pair
        uint32_t u, v;
    };
    // The input is half yellow and half black throughout, yet the results differ by one step: 65
    // and 139 for some layouts, 64 and 138 for others. NV12 and I420 differ although both reduce 2
    // x 2 blocks, so merging their reduction code would change output bytes.
    const Case cases[] = {
        {LAYOUT_YUY2, false, 65, 139},  {LAYOUT_UYVY, false, 65, 139},  {LAYOUT_YYUV, false, 65, 139},
        {LAYOUT_Y1VY0U, false, 65, 139}, {LAYOUT_NV16, false, 65, 139}, {LAYOUT_I422, false, 65, 139},
        {LAYOUT_GROUP8, false, 64, 138}, {LAYOUT_NV12, true, 64, 138},  {LAYOUT_NV21, true, 64, 138},
        {LAYOUT_I420, true, 65, 139},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.layout);
        // LAYOUT_GROUP8 is given a row of eight pixels; the other layouts need just one pair.
        const int w = c.layout == LAYOUT_GROUP8 ? 8 : 2;
        ImageGuard src(LAYOUT_BGR, w, 2), dst(c.layout, w, 2);
        for (int x = 0; x < w; ++x) {
            // In block mode row 0 is yellow and row 1 black. In pair mode column 0 is yellow and
            // column 1 black on both rows, so the vertical direction adds nothing.
            const bool yellow = c.block ? true : (x % 2 == 0);
            setBgr(src.img, x, 0, yellow ? 255 : 0, yellow ? 255 : 0, 0);
            setBgr(src.img, x, 1, c.block ? 0 : (yellow ? 255 : 0), c.block ? 0 : (yellow ? 255 : 0), 0);
        }
        ASSERT_EQ(convertImage(&src.img, &dst.img), ENGINE_OK);
        const uint32_t p = imageGetPixel(&dst.img, 0, 0);
        EXPECT_EQ((p >> 8) & 255, c.u);
        EXPECT_EQ(p & 255, c.v);
        // Yellow has Y = 0.299 * 255 + 0.587 * 255, which rounds to 226. Luma must not be averaged
        // along with the chroma.
        EXPECT_EQ(p >> 16, 226u) << "every pixel keeps its own Y";
        // The black neighbour lies below in block mode and to the right in pair mode.
        EXPECT_EQ(imageGetPixel(&dst.img, 1, c.block ? 1 : 0) >> 16, 0u);
    }
    // 0x52800013 keeps V before U in its chroma pairs.
    ImageGuard src(LAYOUT_BGR, 2, 2), nv21(LAYOUT_NV21, 2, 2);
    // Row 1 keeps the zero fill of the guard, so this is the yellow over black block again. The
    // raw bytes are read this time, because imageGetPixel would hide their order.
    setBgr(src.img, 0, 0, 255, 255, 0);
    setBgr(src.img, 1, 0, 255, 255, 0);
    ASSERT_EQ(convertImage(&src.img, &nv21.img), ENGINE_OK);
    EngineImage l = nv21.img;
    EXPECT_EQ(imageLayoutPlanes(&l), ENGINE_OK);
    EXPECT_EQ(l.plane[1][0], 138);
    EXPECT_EQ(l.plane[1][1], 64);
}

// Every converter of convertImage, forward and back, against the per-pixel
// conversions: luma is each pixel's own, chroma follows the layout's rule
// (checked above) and is used unchanged for every pixel it serves.
TEST(ColourConvert, EveryLayoutAgreesWithThePixelConversions)
{
    const LayoutCode layouts[] = {LAYOUT_YCC,  LAYOUT_YUY2, LAYOUT_UYVY, LAYOUT_GROUP8, LAYOUT_YYUV,
                                  LAYOUT_Y1VY0U, LAYOUT_YUV444P, LAYOUT_I422, LAYOUT_NV16, LAYOUT_I420,
                                  LAYOUT_NV12, LAYOUT_NV21};
    const testimg::Image cube = testimg::colourCube(4); // 16 x 4
    for (LayoutCode l : layouts) {
        SCOPED_TRACE(testing::Message() << std::hex << l);
        ImageGuard src(LAYOUT_BGR, 16, 4), mid(l, 16, 4), back(LAYOUT_BGR, 16, 4);
        // Copies 48 bytes, 16 pixels of three bytes, row by row because the image's pitch may be
        // wider than that.
        for (int y = 0; y < 4; ++y)
            std::memcpy(src.img.data + y * src.img.pitch[0], cube.row(y), 48);
        ASSERT_EQ(convertImage(&src.img, &mid.img), ENGINE_OK);
        ASSERT_EQ(convertImage(&mid.img, &back.img), ENGINE_OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t* p = src.img.data + y * src.img.pitch[0] + 3 * x;
                const uint32_t want = toYcc(p[2], p[1], p[0]);
                const uint32_t got = imageGetPixel(&mid.img, x, y);
                ASSERT_EQ(got >> 16, want >> 16) << x << "," << y;
                // Only these two layouts in the list keep chroma for each pixel, so only here can
                // the whole triple match the direct conversion.
                if (l == LAYOUT_YCC || l == LAYOUT_YUV444P) {
                    ASSERT_EQ(got, want);
                }
                // The way back is predicted from the stored pixel, not from the source colour,
                // since the reduced chroma can no longer give the source back.
                const uint32_t rgbBack = toRgb(got >> 16, (got >> 8) & 255, got & 255);
                const uint8_t* q = back.img.data + y * back.img.pitch[0] + 3 * x;
                ASSERT_EQ(rgb(q[2], q[1], q[0]), rgbBack) << x << "," << y;
            }
    }
    // The remaining packed converters.
    ImageGuard src(LAYOUT_BGR, 16, 4), rgbImg(LAYOUT_RGB, 16, 4), w565(LAYOUT_RGB565, 16, 4),
        back(LAYOUT_BGR, 16, 4), grey(LAYOUT_GREY, 16, 4);
    for (int y = 0; y < 4; ++y)
        std::memcpy(src.img.data + y * src.img.pitch[0], cube.row(y), 48);
    ASSERT_EQ(convertImage(&src.img, &rgbImg.img), ENGINE_OK);
    // RGB and BGR differ by exchanging bytes 0 and 2.
    EXPECT_EQ(rgbImg.img.data[0], src.img.data[2]);
    EXPECT_EQ(rgbImg.img.data[2], src.img.data[0]);
    ASSERT_EQ(convertImage(&rgbImg.img, &w565.img), ENGINE_OK);
    ASSERT_EQ(convertImage(&w565.img, &back.img), ENGINE_OK);
    // 5-6-5 packing drops the low three bits of red and blue and the low two of green, and they
    // return as zeros: 255 comes back as 248, or 252 for green. Index 1 of each triple is green.
    for (int i = 0; i < 48; ++i) {
        const int keep = (i % 3 == 1) ? 0xFC : 0xF8;
        ASSERT_EQ(back.img.data[i], src.img.data[i] & keep) << i;
    }
    ASSERT_EQ(convertImage(&src.img, &grey.img), ENGINE_OK);
    // Pixel 3 occupies bytes 9 to 11 as B, G, R, hence the descending indices.
    EXPECT_EQ(grey.img.data[3], toYcc(src.img.data[11], src.img.data[10], src.img.data[9]) >> 16);
}

TEST(ColourConvert, PairsWithoutAConverterAndBadRecords)
{
    // The two BGR images carry different fills, 7 and 9, so both a refused conversion and a
    // completed copy can be seen in their bytes.
    ImageGuard ycc(LAYOUT_YCC, 4, 2), rgbImg(LAYOUT_RGB, 4, 2), grey(LAYOUT_GREY, 4, 2), bgr(LAYOUT_BGR, 4, 2, 7),
        bgr2(LAYOUT_BGR, 4, 2, 9), small(LAYOUT_BGR, 2, 2);
    EXPECT_EQ(convertImage(&ycc.img, &rgbImg.img), ENGINE_ERR_FORMAT);
    EXPECT_EQ(convertImage(&grey.img, &bgr.img), ENGINE_ERR_FORMAT);
    EXPECT_EQ(convertImage(&grey.img, &ycc.img), ENGINE_ERR_FORMAT);
    EXPECT_EQ(bgr.img.data[0], 7) << "nothing written";
    ASSERT_EQ(convertImage(&bgr.img, &bgr2.img), ENGINE_OK);
    EXPECT_EQ(bgr2.img.data[5], 7) << "equal layouts are copied";
    EXPECT_EQ(convertImage(&bgr.img, &small.img), ENGINE_ERR_SIZE);
    EXPECT_EQ(convertImage(nullptr, &small.img), ENGINE_ERR_NULL_ARG);
    // This is a plain copy of the record, so clearing its data pointer leaves the guard's own
    // pointer intact for freeing.
    EngineImage noPixels = ycc.img;
    noPixels.data = nullptr;
    EXPECT_EQ(convertImage(&bgr.img, &noPixels), ENGINE_ERR_NULL_ARG);
}

TEST(ColourConvert, CoverageOfOddSizes)
{
    // Five pixels wide into Y0 U Y1 V: two pairs per row, the fifth column untouched.
    ImageGuard src(LAYOUT_BGR, 5, 2, 200), dst(LAYOUT_YUY2, 5, 2, 0x5A);
    ASSERT_EQ(convertImage(&src.img, &dst.img), ENGINE_OK);
    for (int y = 0; y < 2; ++y) {
        // Two pairs fill bytes 0 to 7. Byte 7 is the V of a grey pixel, 128, which cannot be
        // mistaken for the marker 0x5A (90).
        EXPECT_NE(dst.img.data[y * dst.img.pitch[0] + 7], 0x5A);
        EXPECT_EQ(dst.img.data[y * dst.img.pitch[0] + 8], 0x5A);
        EXPECT_EQ(dst.img.data[y * dst.img.pitch[0] + 9], 0x5A);
    }
    // One row high into 4:2:0: nothing written, still success.
    ImageGuard one(LAYOUT_BGR, 4, 1, 200), i420(LAYOUT_I420, 4, 2, 0x33);
    // The block is allocated for two rows and only the copied record claims one. The planes are
    // later located through the original record, where both luma and chroma must still hold the
    // fill.
    EngineImage d = i420.img;
    d.height = 1;
    ASSERT_EQ(convertImage(&one.img, &d), ENGINE_OK);
    EngineImage l = i420.img;
    EXPECT_EQ(imageLayoutPlanes(&l), ENGINE_OK);
    EXPECT_EQ(l.plane[0][0], 0x33);
    EXPECT_EQ(l.plane[1][0], 0x33);
}

TEST(ColourConvert, Yuy2ToBgrInPlace)
{
    // Source rows of 80 bytes and output rows of 120 start in the same buffer. Output row 0 ends
    // at byte 111, already inside source row 1, which begins at 80, so a conversion running from
    // the first row down would destroy input it has not read yet.
    const int w = 37, h = 5, pitch = 3 * 40;
    std::vector<uint8_t> buf(size_t(pitch) * h), ref(size_t(pitch) * h);
    testimg::Rng rng(3);
    for (int y = 0; y < h; ++y)
        for (int i = 0; i < 2 * w; ++i)
            buf[y * 2 * 40 + i] = uint8_t(rng.next());
    // The reference needs its own copy of the input, taken before the in-place call overwrites it.
    std::vector<uint8_t> packed(buf.begin(), buf.begin() + 2 * 40 * h);
    yuy2ToBgrRef(packed.data(), 80, ref.data(), pitch, w, h);
    yuy2ToBgr(buf.data(), 80, buf.data(), pitch, w, h);
    // Compares 36 of the 37 pixels, the complete pairs; the odd last column has no partner and is
    // left out.
    for (int y = 0; y < h; ++y)
        ASSERT_EQ(std::memcmp(buf.data() + y * pitch, ref.data() + y * pitch, 3 * (w - 1)), 0) << y;
}

// The row forms (AVX2 blocks where the processor has them, chunked loops for
// the rest) give the bytes of the per-pixel forms on odd widths, unaligned
// buffers and other strides, and write nothing outside their rows.
TEST(ColourConvert, FastFormsEqualReferences)
{
    testimg::Rng rng(99);
    for (int iter = 0; iter < 120; ++iter) {
        const int w = rng.uniform(1, 64), h = rng.uniform(1, 9);
        // The packed pitch has room for a whole pair at the end of an odd row: width 5 gets at
        // least 12 bytes, enough for three pairs.
        const int bgrPitch = 3 * w + rng.uniform(0, 9), yuyPitch = 2 * w + 2 + rng.uniform(0, 9);
        // Shifts the buffers by up to 15 bytes, so the kernels cannot rely on aligned addresses.
        const size_t mis = size_t(rng.uniform(0, 15));
        testimg::GuardedBuffer bgr(size_t(bgrPitch) * h, mis), yuy(size_t(yuyPitch) * h, mis);
        for (size_t i = 0; i < bgr.size(); ++i)
            bgr.data()[i] = uint8_t(rng.next());
        for (size_t i = 0; i < yuy.size(); ++i)
            yuy.data()[i] = uint8_t(rng.next());

        // Both outputs start with the same fill. Comparing the full buffers therefore also catches
        // a fast form that writes into the padding between rows, while the guards catch writes
        // beyond the ends.
        testimg::GuardedBuffer a(size_t(yuyPitch) * h, mis, 64, 0x11), b(size_t(yuyPitch) * h, mis, 64, 0x11);
        bgrToYuy2(bgr.data(), bgrPitch, a.data(), yuyPitch, w, h);
        bgrToYuy2Ref(bgr.data(), bgrPitch, b.data(), yuyPitch, w, h);
        ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size()), 0) << "bgrToYuy2 w " << w;
        ASSERT_TRUE(a.guardsIntact());

        testimg::GuardedBuffer c(size_t(bgrPitch) * h, mis, 64, 0x22), d(size_t(bgrPitch) * h, mis, 64, 0x22);
        yuy2ToBgr(yuy.data(), yuyPitch, c.data(), bgrPitch, w, h);
        yuy2ToBgrRef(yuy.data(), yuyPitch, d.data(), bgrPitch, w, h);
        ASSERT_EQ(std::memcmp(c.data(), d.data(), c.size()), 0) << "yuy2ToBgr w " << w;
        ASSERT_TRUE(c.guardsIntact());

        // Chroma planes get one column and one row more than the halved size, which leaves room
        // for odd widths and heights to round up; a height of 1 still has one chroma row.
        const uint32_t pitches[3] = {uint32_t(w + rng.uniform(0, 5)), uint32_t(w / 2 + 1 + rng.uniform(0, 5)),
                                     uint32_t(w / 2 + 1 + rng.uniform(0, 5))};
        const size_t sizes[3] = {size_t(pitches[0]) * h, size_t(pitches[1]) * (h / 2 + 1),
                                 size_t(pitches[2]) * (h / 2 + 1)};
        std::vector<testimg::GuardedBuffer> p1, p2;
        for (int i = 0; i < 3; ++i) {
            p1.emplace_back(sizes[i], mis, 64, 0x33);
            p2.emplace_back(sizes[i], mis, 64, 0x33);
        }
        // Pointers are taken after the vectors have stopped growing, because growth can move their
        // elements.
        uint8_t* planes1[3] = {p1[0].data(), p1[1].data(), p1[2].data()};
        uint8_t* planes2[3] = {p2[0].data(), p2[1].data(), p2[2].data()};
        bgrToI420(bgr.data(), bgrPitch, planes1, pitches, w, h);
        bgrToI420Ref(bgr.data(), bgrPitch, planes2, pitches, w, h);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(std::memcmp(p1[i].data(), p2[i].data(), sizes[i]), 0) << "bgrToI420 plane " << i << " w " << w;
            ASSERT_TRUE(p1[i].guardsIntact());
        }
        // Random planes replace the converted ones, so the way back also meets Y, Cb, Cr
        // combinations that no BGR colour produces. Both forms read the same planes1.
        for (int i = 0; i < 3; ++i)
            for (size_t k = 0; k < sizes[i]; ++k)
                planes1[i][k] = uint8_t(rng.next());
        testimg::GuardedBuffer e(size_t(bgrPitch) * h, mis, 64, 0x44), f(size_t(bgrPitch) * h, mis, 64, 0x44);
        i420ToBgr(planes1, pitches, e.data(), bgrPitch, w, h);
        i420ToBgrRef(planes1, pitches, f.data(), bgrPitch, w, h);
        ASSERT_EQ(std::memcmp(e.data(), f.data(), e.size()), 0) << "i420ToBgr w " << w;
        ASSERT_TRUE(e.guardsIntact());
    }
}

// Extreme inputs exercise every clamp of the fast forms.
TEST(ColourConvert, FastFormsAtTheClamps)
{
    std::vector<uint8_t> bgr(3 * 64 * 2), y1(4 * 64), y2(4 * 64);
    for (int i = 0; i < 64 * 2; ++i) {
        // The low three bits of the index switch blue, green and red between 0 and 255, which
        // walks through the eight corners of the colour cube: pattern 5 is magenta.
        const int pattern = i % 8;
        bgr[3 * i] = (pattern & 1) ? 255 : 0;
        bgr[3 * i + 1] = (pattern & 2) ? 255 : 0;
        bgr[3 * i + 2] = (pattern & 4) ? 255 : 0;
    }
    bgrToYuy2(bgr.data(), 192, y1.data(), 128, 64, 2);
    bgrToYuy2Ref(bgr.data(), 192, y2.data(), 128, 64, 2);
    EXPECT_EQ(y1, y2);
    std::vector<uint8_t> yuv(2 * 64 * 256), o1(3 * 64 * 256), o2(3 * 64 * 256);
    for (int i = 0; i < 64 * 256; ++i) {
        // Luma climbs through 0 to 255 every four rows. The chroma byte depends on i / 2, so U and
        // V of a pair are equal, and it wraps modulo 256: pair 1 gets 37 for both.
        yuv[2 * i] = uint8_t(i % 256);
        yuv[2 * i + 1] = uint8_t((i / 2) * 37 + (i / 256) * 5);
    }
    yuy2ToBgr(yuv.data(), 128, o1.data(), 192, 64, 256);
    yuy2ToBgrRef(yuv.data(), 128, o2.data(), 192, 64, 256);
    EXPECT_EQ(o1, o2);
}

// Rows longer than one portable chunk (128 pixel pairs), with and without the
// vector blocks in front: every chunk after the first starts where the one
// before ended, and the last, partial chunk covers the rest of the row.
TEST(ColourConvert, LongRowsAcrossChunksEqualReferences)
{
    testimg::Rng rng(41);
    // One chunk is 256 pixels, so the widths lie just below, on and just above one and two chunks.
    // 289 and 577 leave longer remainders of 33 and 65 pixels.
    const int widths[] = {255, 256, 257, 258, 289, 511, 513, 577};
    for (bool vector : {true, false}) {
        // This setting outlives the loop and the test. The checks below use EXPECT rather than
        // ASSERT, since an early return would leave the vector kernels off for whatever runs next.
        engineTestUseVectorKernels(vector);
        for (int w : widths) {
            const int h = 3, bgrPitch = 3 * w + 4, yuyPitch = 2 * w + 6;
            std::vector<uint8_t> bgr(size_t(bgrPitch) * h), yuy(size_t(yuyPitch) * h);
            for (uint8_t& b : bgr)
                b = uint8_t(rng.next());
            for (uint8_t& b : yuy)
                b = uint8_t(rng.next());
            std::vector<uint8_t> a(yuy.size(), 0x11), b(yuy.size(), 0x11);
            bgrToYuy2(bgr.data(), bgrPitch, a.data(), yuyPitch, w, h);
            bgrToYuy2Ref(bgr.data(), bgrPitch, b.data(), yuyPitch, w, h);
            EXPECT_EQ(a, b) << "bgrToYuy2 w " << w << " vector " << vector;
            std::vector<uint8_t> c(bgr.size(), 0x22), d(bgr.size(), 0x22);
            yuy2ToBgr(yuy.data(), yuyPitch, c.data(), bgrPitch, w, h);
            yuy2ToBgrRef(yuy.data(), yuyPitch, d.data(), bgrPitch, w, h);
            EXPECT_EQ(c, d) << "yuy2ToBgr w " << w << " vector " << vector;

            // The three pitches differ, so using one plane's pitch for another gives wrong bytes.
            // The chroma planes have h rows, more than the reduction needs, and the spare rows
            // must keep their fill.
            const uint32_t pitches[3] = {uint32_t(w + 2), uint32_t(w / 2 + 3), uint32_t(w / 2 + 1)};
            std::vector<uint8_t> p1[3], p2[3];
            uint8_t* q1[3];
            uint8_t* q2[3];
            for (int i = 0; i < 3; ++i) {
                p1[i].assign(size_t(pitches[i]) * h, 0x33);
                p2[i].assign(size_t(pitches[i]) * h, 0x33);
                q1[i] = p1[i].data();
                q2[i] = p2[i].data();
            }
            bgrToI420(bgr.data(), bgrPitch, q1, pitches, w, h);
            bgrToI420Ref(bgr.data(), bgrPitch, q2, pitches, w, h);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(p1[i], p2[i]) << "bgrToI420 plane " << i << " w " << w << " vector " << vector;
            std::vector<uint8_t> e(bgr.size(), 0x44), f(bgr.size(), 0x44);
            i420ToBgr(q1, pitches, e.data(), bgrPitch, w, h);
            i420ToBgrRef(q1, pitches, f.data(), bgrPitch, w, h);
            EXPECT_EQ(e, f) << "i420ToBgr w " << w << " vector " << vector;
        }
    }
    // Restores the setting, as the last pass of the loop turned it off.
    engineTestUseVectorKernels(true);
}

// Hue, saturation and value or lightness of Y, Cb, Cr pixels: the six pure
// hues land on their sectors, a sweep agrees with a floating-point model of
// the same colour to within rounding, and going back reproduces the pixel
// (exactly for greys, within the hue's whole-degree steps else).
TEST(ColourModels, HueSaturationValueAndLightness)
{
    const struct {
        uint32_t r, g, b;
        int32_t hue;
    } pure[] = {{255, 0, 0, 0},     {255, 255, 0, 60},  {0, 255, 0, 120},
                {0, 255, 255, 180}, {0, 0, 255, 240},   {255, 0, 255, 300}};
    for (const auto& p : pure) {
        SCOPED_TRACE(testing::Message() << p.r << "," << p.g << "," << p.b);
        const uint32_t ycc = toYcc(p.r, p.g, p.b);
        ColourHsv hsv{};
        ColourHsl hsl{};
        ycbcrToHsv(ycc, &hsv);
        ycbcrToHsl(ycc, &hsl);
        EXPECT_EQ(hsv.hue, p.hue);
        EXPECT_EQ(hsl.hue, p.hue);
        EXPECT_GE(hsv.saturation, 254); // the Y, Cb, Cr steps leave a trace of the third component
        EXPECT_GE(hsl.saturation, 254);
    }
    for (uint32_t grey : {0u, 1u, 128u, 254u, 255u}) {
        // Chroma 128 is neutral, so the pixel is a pure grey. Hue has no meaning there and is
        // reported as 0, and the way back must be exact.
        const uint32_t ycc = grey << 16 | 128u << 8 | 128u;
        ColourHsv hsv{};
        ColourHsl hsl{};
        ycbcrToHsv(ycc, &hsv);
        ycbcrToHsl(ycc, &hsl);
        EXPECT_EQ(hsv.hue, 0);
        EXPECT_EQ(hsv.saturation, 0);
        EXPECT_EQ(int(hsv.value), int(grey));
        EXPECT_EQ(hsl.saturation, 0);
        EXPECT_EQ(int(hsl.lightness), int(grey));
        uint32_t back = 0;
        hsvToYcbcr(&hsv, &back);
        EXPECT_EQ(back, ycc);
        hslToYcbcr(&hsl, &back);
        EXPECT_EQ(back, ycc);
    }

    testimg::Rng rng(20240613u);
    for (int i = 0; i < 3000; ++i) {
        // Many random triples lie outside the RGB cube. The model therefore starts from the
        // limited RGB colour, not from the triple itself.
        const uint32_t ycc = rng.next() & 0xFFFFFFu;
        SCOPED_TRACE(testing::Message() << std::hex << ycc);
        uint32_t c = 0;
        ycbcrToRgbPixel(ycc, &c);
        const double r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
        ColourHsv hsv{};
        ColourHsl hsl{};
        ycbcrToHsv(ycc, &hsv);
        ycbcrToHsl(ycc, &hsl);
        ASSERT_GE(hsv.hue, 0);
        ASSERT_LT(hsv.hue, 360);
        EXPECT_EQ(hsv.hue, hsl.hue);
        // Greys are skipped because the formulas below divide by d, by hi and by a term that is
        // zero for black and white; d > 0 keeps all three above zero.
        if (d > 0) {
            // The largest component picks the sector, with red winning ties, then green. For (200,
            // 100, 50) the hue is 60 * 50 / 150 = 20; with green and blue exchanged it is -20,
            // which becomes 340.
            double h = hi == r ? 60 * (g - b) / d : hi == g ? 120 + 60 * (b - r) / d : 240 + 60 * (r - g) / d;
            h = h < 0 ? h + 360 : h;
            const double dh = std::fabs(h - hsv.hue);
            // Hue is a circle, so 359.8 against a rounded 0 must count as 0.2 degrees apart, not
            // 359.8.
            EXPECT_LE(std::min(dh, 360 - dh), 0.5 + 1e-9);
            EXPECT_NEAR(hsv.saturation, 255 * d / hi, 0.5 + 1e-9);
            // For (200, 100, 50) the sum is 250, the divisor 255 - 5 = 250 and the saturation 153,
            // while the HSV form above gives 191.25.
            EXPECT_NEAR(hsl.saturation, 255 * d / (255 - std::fabs(hi + lo - 255)), 0.5 + 1e-9);
        }
        EXPECT_EQ(hsv.value, int32_t(hi));
        EXPECT_NEAR(hsl.lightness, (hi + lo) / 2, 0.5);

        // Back: a colour within the hue's whole-degree step of the original.
        uint32_t back = 0, backRgb = 0;
        hsvToYcbcr(&hsv, &back);
        ycbcrToRgbPixel(back, &backRgb);
        // Half a degree of hue shifts the middle component by up to 255 / 120, about 2.1. The
        // tolerance of 4 leaves space for the rounding of the other fields and of the Y, Cb, Cr
        // step.
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(double((backRgb >> shift) & 255), double((c >> shift) & 255), 4.0) << "hsv " << shift;
        hslToYcbcr(&hsl, &back);
        ycbcrToRgbPixel(back, &backRgb);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(double((backRgb >> shift) & 255), double((c >> shift) & 255), 4.0) << "hsl " << shift;
    }
}
