// Pixel buffers, record layout and the conversions between Qt images, 24-bit
// buffers and packed 4:2:2 records, including records padded past the photo.
#include "IQBGRData.h"
#include "IQBandPool.h"
#include "IQImageConvert.h"
#include "bridge_test_util.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <libyuv/convert_from_argb.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace bridgetest;

namespace {

// Copies a 3-channel test image into a new buffer row by row, because the buffer's rows may be
// longer than their pixels: 5 pixels take 15 bytes of a 16-byte row. Padding bytes are not set
// here. The caller owns the result.
std::unique_ptr<IQBGRData> bgrFrom(const testimg::Image& img)
{
    std::unique_ptr<IQBGRData> b(IQBGRData::create(img.width, img.height));
    for (int y = 0; y < img.height; ++y)
        std::memcpy(b->data + y * b->bytesPerLine, img.row(y), static_cast<size_t>(img.width) * 3);
    return b;
}

// Owns the pixel memory of one record for the length of a test. The constructor sets just format
// and size; a test calls allocOffscreenImage() to get the planes. The destructor releases the
// record on every way out, also after a failed ASSERT or a refused allocation.
struct Record {
    // The braces zero the planes and pitches, which the test of refused records relies on.
    OffscreenImage rec{};
    Record(uint32_t format, int w, int h)
    {
        rec.format = format;
        rec.width = w;
        rec.height = h;
    }
    ~Record() { releaseOffscreenImage(&rec); }
};

} // namespace

TEST(PixelBuffers, RowsArePaddedToFourBytes)
{
    // A row is width x 3 bytes rounded up to a multiple of 4: 5 pixels need 15 and get 16, 7 need
    // 21 and get 24, while 16 need 48 and get no padding.
    const struct { int width, bpl; } cases[] = {{1, 4}, {2, 8}, {3, 12}, {5, 16}, {7, 24}, {16, 48}, {20, 60}};
    for (const auto& c : cases) {
        std::unique_ptr<IQBGRData> b(IQBGRData::create(c.width, 3));
        ASSERT_TRUE(b);
        EXPECT_EQ(b->bytesPerLine, c.bpl) << "width " << c.width;
    }
    std::unique_ptr<IQBGRAData> a(IQBGRAData::create(5, 2));
    ASSERT_TRUE(a);
    // Four-byte pixels are aligned already: 5 x 4 = 20.
    EXPECT_EQ(a->bytesPerLine, 20);
}

TEST(PixelBuffers, ImpossibleSizesAreRefused)
{
    EXPECT_EQ(IQBGRData::create(0, 5), nullptr);
    EXPECT_EQ(IQBGRData::create(5, -1), nullptr);
    // One row would take 3 x 2^30 bytes, more than a 32-bit int can hold.
    EXPECT_EQ(IQBGRData::create(1 << 30, 4), nullptr);
    // 2^29 pixels of 4 bytes make 2^31, just one past the largest int.
    EXPECT_EQ(IQBGRAData::create(1 << 29, 1), nullptr);
    // Here a row of 400000 bytes is fine, but the whole buffer would take 40000000000.
    EXPECT_EQ(IQBGRAData::create(100000, 100000), nullptr);
}

TEST(PixelBuffers, CloneKeepsTheDynamicTypeAndOwnsItsPixels)
{
    // Held through the base class, so that clone() has to find the real type by itself. The buffer
    // is 2 rows of 12 bytes, 24 in all.
    std::unique_ptr<IQBGRData> a(IQBGRAData::create(3, 2));
    for (int i = 0; i < 24; ++i)
        a->data[i] = static_cast<uint8_t>(i * 7);
    std::unique_ptr<IQBGRData> c(a->clone());
    // The cast is the real proof of the type: a 3-channel buffer of width 3 would have 12-byte
    // rows as well, 9 rounded up.
    ASSERT_NE(dynamic_cast<IQBGRAData*>(c.get()), nullptr);
    EXPECT_NE(c->data, a->data);
    EXPECT_EQ(c->bytesPerLine, 12);
    EXPECT_EQ(std::memcmp(c->data, a->data, 24), 0);
}

TEST(OffscreenRecords, LayoutOfEachFormat)
{
    // YUY2 packs two pixels into 4 bytes, so 4 pixels take a row of 8.
    Record yuy2(FORMAT_YUY2, 4, 2);
    ASSERT_TRUE(allocOffscreenImage(&yuy2.rec));
    EXPECT_EQ(yuy2.rec.pitch[0], 8);

    // The three planes lie in one block: 4 x 2 = 8 luma bytes, then two chroma planes of 2 x 1.
    // They therefore start at 0, 8 and 10.
    Record i420(FORMAT_I420, 4, 2);
    ASSERT_TRUE(allocOffscreenImage(&i420.rec));
    EXPECT_EQ(i420.rec.pitch[0], 4);
    EXPECT_EQ(i420.rec.pitch[1], 2);
    EXPECT_EQ(i420.rec.pitch[2], 2);
    EXPECT_EQ(i420.rec.plane[1] - i420.rec.plane[0], 8);
    EXPECT_EQ(i420.rec.plane[2] - i420.rec.plane[0], 10);

    // NV21 has a single chroma plane with both components interleaved. Its 3 pairs per row take 6
    // bytes, the same pitch as the luma, and it starts after 6 x 4 = 24 luma bytes.
    Record nv21(FORMAT_NV21, 6, 4);
    ASSERT_TRUE(allocOffscreenImage(&nv21.rec));
    EXPECT_EQ(nv21.rec.pitch[0], 6);
    EXPECT_EQ(nv21.rec.pitch[1], 6);
    EXPECT_EQ(nv21.rec.plane[1] - nv21.rec.plane[0], 24);
}

TEST(OffscreenRecords, RefusedRecordsStayUntouched)
{
    const struct { uint32_t format; int w, h; } cases[] = {
        {FORMAT_YUY2, 5, 2},          // two pixels share a chroma pair
        {FORMAT_I420, 4, 3},          // and two rows in 4:2:0
        {FORMAT_UYVY, 4, 2},          // not made by the bridge
        {FORMAT_YUY2, 0, 2},
        {FORMAT_YUY2, 1 << 16, 1 << 15}, // bytes beyond what an int can hold
    };
    for (const auto& c : cases) {
        Record r(c.format, c.w, c.h);
        EXPECT_FALSE(allocOffscreenImage(&r.rec)) << std::hex << c.format << " " << c.w << "x" << c.h;
        // Still the zeros set by the constructor, so a refused record holds nothing to release.
        EXPECT_EQ(r.rec.plane[0], nullptr);
        EXPECT_EQ(r.rec.pitch[0], 0);
    }
}

// The two ways a photo reaches the 4:2:2 form (loading from the Qt image and
// committing a 24-bit result) must give the same bytes, padding included,
// also over several bands of rows.
TEST(Conversions, ImageAndBufferGiveTheSameRecord)
{
    for (int height : {5, 37})
        for (int width : {4, 5, 6, 7, 33}) {
            // The seed changes with the size, yet is the same on every run, so a failure can be
            // repeated. Both inputs below come from this one image.
            const testimg::Image img = testimg::random(width, height, 3, 77u + width + height);
            QImage argb = argbFrom(img);
            std::unique_ptr<IQBGRData> bgr = bgrFrom(img);

            // The records are as wide as the engine wants, which can be more than the photo: width
            // 5 becomes 8.
            Record a(FORMAT_YUY2, engineWidthFor(width), height), b(FORMAT_YUY2, engineWidthFor(width), height);
            ASSERT_TRUE(allocOffscreenImage(&a.rec));
            ASSERT_TRUE(allocOffscreenImage(&b.rec));
            ASSERT_EQ(imageToOffscreen(argb, &a.rec), &a.rec);
            ASSERT_TRUE(bgrToOffscreen(bgr.get(), &b.rec));
            EXPECT_EQ(std::memcmp(a.rec.plane[0], b.rec.plane[0], static_cast<size_t>(a.rec.pitch[0]) * height), 0)
                << "width " << width << " height " << height;
        }
}

TEST(Conversions, PaddingRepeatsTheLastColumnAndIsCroppedBack)
{
    const int w = 5;
    const testimg::Image img = testimg::random(w, 4, 3, 9u);
    QImage argb = argbFrom(img);
    Record rec(FORMAT_YUY2, engineWidthFor(w), 4);
    ASSERT_EQ(rec.rec.width, 8);
    ASSERT_TRUE(allocOffscreenImage(&rec.rec));
    ASSERT_EQ(imageToOffscreen(argb, &rec.rec), &rec.rec);

    // Padded pixels 5..7 carry the luma of pixel 4 (Y sits at even bytes).
    for (int y = 0; y < 4; ++y) {
        // Pixel x has its luma at byte 2x, so pixels 5, 6 and 7 are read at bytes 10, 12 and 14
        // and compared with byte 8.
        const uint8_t* row = rec.rec.plane[0] + y * rec.rec.pitch[0];
        for (int x = 5; x < 8; ++x)
            EXPECT_EQ(row[2 * x], row[2 * 4]) << x << "," << y;
    }

    // Back to 24 bits at the photo's own width: close to the original, and
    // nothing written past the 5 pixels of each row.
    std::unique_ptr<IQBGRData> back(IQBGRData::create(w, 4));
    // A marker value shows stray writes. A row has 16 bytes and 5 pixels fill bytes 0 to 14, so
    // byte 15 must still hold the marker after the conversion.
    std::memset(back->data, 0xEE, static_cast<size_t>(back->bytesPerLine) * 4);
    ASSERT_TRUE(offscreenToBgr(&rec.rec, back.get()));
    for (int y = 0; y < 4; ++y) {
        const uint8_t* row = back->data + y * back->bytesPerLine;
        EXPECT_EQ(row[15], 0xEE) << "row padding written in row " << y;
    }
    const QImage cropped = offscreenToImage(&rec.rec, w);
    ASSERT_EQ(cropped.width(), w);
    // Both ways back from the record, straight to a Qt image and through the 24-bit buffer, must
    // agree exactly, even though neither need equal the photo. maxDiff compares colours, so the
    // formats may differ.
    EXPECT_EQ(maxDiff(cropped, bgrToImage(back.get())), 0);

    // A grey ramp keeps its values through the padded 4:2:2 form.
    QImage ramp = argbFrom(testimg::rampX(w, 4, 3));
    ASSERT_EQ(imageToOffscreen(ramp, &rec.rec), &rec.rec);
    // Sharing chroma between two pixels costs a grey image nothing, which leaves the rounding to
    // luma and back. Random colours could not be held to so small a difference.
    EXPECT_LE(maxDiff(offscreenToImage(&rec.rec, w), ramp), 2);
}

TEST(Conversions, GreyRoundTripIsClose)
{
    for (uint32_t format : {FORMAT_YUY2, FORMAT_I420}) {
        // Width and height are both even, as I420 requires.
        QImage grey = greyImage(8, 4, 137);
        Record rec(format, 8, 4);
        ASSERT_TRUE(allocOffscreenImage(&rec.rec));
        ASSERT_EQ(imageToOffscreen(grey, &rec.rec), &rec.rec);
        // Rows without padding: 8 x 4 pixels of 4 bytes, 128 in all.
        std::vector<uint8_t> bgra(8 * 4 * 4);
        ASSERT_TRUE(offscreenToBgra(bgra.data(), &rec.rec));
        for (size_t i = 0; i < bgra.size(); i += 4) {
            EXPECT_NEAR(bgra[i], 137, 2);
            EXPECT_EQ(bgra[i + 3], 255);
        }
    }
}

TEST(Conversions, MismatchedArgumentsWriteNothing)
{
    QImage grey = greyImage(8, 4, 10);
    Record rec(FORMAT_YUY2, 8, 4);
    ASSERT_TRUE(allocOffscreenImage(&rec.rec));
    // 64 bytes are the whole record, 4 rows of 16, so the check below would notice a write
    // anywhere in it.
    std::memset(rec.rec.plane[0], 0x5A, 64);

    QImage rgb888 = grey.convertToFormat(QImage::Format_RGB888);
    EXPECT_EQ(imageToOffscreen(rgb888, &rec.rec), nullptr); // not 32-bit
    QImage wide = greyImage(10, 4, 10);
    EXPECT_EQ(imageToOffscreen(wide, &rec.rec), nullptr); // wider than the record
    QImage tall = greyImage(8, 5, 10);
    EXPECT_EQ(imageToOffscreen(tall, &rec.rec), nullptr);
    EXPECT_EQ(imageToOffscreen(grey, nullptr), nullptr);
    // ASSERT stops at the first changed byte instead of reporting up to 64 of them.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(rec.rec.plane[0][i], 0x5A);

    // One row fewer than the record. Heights must match, whereas a buffer narrower than the record
    // is accepted, as the padding test shows with 5 pixels out of 8.
    std::unique_ptr<IQBGRData> small(IQBGRData::create(8, 3));
    EXPECT_FALSE(offscreenToBgr(&rec.rec, small.get()));
    // One pixel wider than the record, which has no data for the ninth column. The opposite
    // direction is refused too.
    std::unique_ptr<IQBGRData> wider(IQBGRData::create(9, 4));
    EXPECT_FALSE(offscreenToBgr(&rec.rec, wider.get()));
    EXPECT_FALSE(bgrToOffscreen(wider.get(), &rec.rec));
}

TEST(Conversions, CopyRecords)
{
    Record a(FORMAT_YUY2, 8, 2), b(FORMAT_YUY2, 8, 2), small(FORMAT_YUY2, 4, 2), nv(FORMAT_NV21, 8, 2);
    for (Record* r : {&a, &b, &small, &nv})
        ASSERT_TRUE(allocOffscreenImage(&r->rec));
    // An 8 x 2 YUY2 record holds 2 rows of 16 bytes, 32 in all.
    for (int i = 0; i < 32; ++i)
        a.rec.plane[0][i] = static_cast<uint8_t>(i);
    ASSERT_TRUE(copyOffscreenImage(&a.rec, &b.rec));
    EXPECT_EQ(std::memcmp(a.rec.plane[0], b.rec.plane[0], 32), 0);
    EXPECT_FALSE(copyOffscreenImage(&a.rec, &small.rec));
    // The same width and height are not enough; the formats must match as well.
    EXPECT_FALSE(copyOffscreenImage(&a.rec, &nv.rec));

    Record nv2(FORMAT_NV21, 8, 2);
    ASSERT_TRUE(allocOffscreenImage(&nv2.rec));
    // 16 luma bytes and 8 chroma bytes make 24, so this fills both planes.
    std::memset(nv.rec.plane[0], 3, 24);
    ASSERT_TRUE(copyOffscreenImage(&nv.rec, &nv2.rec));
    EXPECT_EQ(nv2.rec.plane[1], nv2.rec.plane[0] + 16);
    // The last byte of the chroma plane, which shows that the copy did not stop after the luma.
    EXPECT_EQ(nv2.rec.plane[1][7], 3);
}

TEST(Conversions, BufferToQtImageSwapsToRgb)
{
    std::unique_ptr<IQBGRData> b(IQBGRData::create(3, 1));
    // The bytes are in B,G,R order, so the first pixel has blue 10 and red 30. Three different
    // values per pixel make a wrong channel order visible.
    const uint8_t px[9] = {10, 20, 30, 1, 2, 3, 200, 100, 0};
    std::memcpy(b->data, px, 9);
    const QImage img = bgrToImage(b.get());
    ASSERT_EQ(img.format(), QImage::Format_RGB888);
    EXPECT_EQ(img.pixel(0, 0), qRgb(30, 20, 10));
    EXPECT_EQ(img.pixel(2, 0), qRgb(0, 100, 200));
}

TEST(SizeFitting, KnownAnswers)
{
    int w = 400, h = 300;
    // The smaller of 200/400 and 200/300 is used, and both sizes are changed in place.
    EXPECT_DOUBLE_EQ(scaleToFit(&w, &h, 200, 200), 0.5);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);
    // An empty size gives scale 0 and leaves the height as it was, with no division by zero.
    w = 0, h = 300;
    EXPECT_EQ(scaleToFit(&w, &h, 200, 200), 0.0);
    EXPECT_EQ(h, 300);

    w = 400, h = 300;
    // Covering uses the larger ratio, 200/300, so the width becomes 266.67, rounded to 267, and
    // sticks out of the 200 asked for.
    EXPECT_NEAR(scaleToCover(&w, &h, 200, 200, false), 2.0 / 3.0, 1e-12);
    EXPECT_EQ(w, 267);
    EXPECT_EQ(h, 200);
    w = 100, h = 50;
    // The last argument decides whether enlarging is allowed. Covering 200 x 200 from 100 x 50
    // needs a scale of 4; without permission it stays 1 and the size is kept, so the next call
    // starts from the same 100 x 50.
    EXPECT_EQ(scaleToCover(&w, &h, 200, 200, false), 1.0);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(scaleToCover(&w, &h, 200, 200, true), 4.0);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 200);

    double fw = 0, fh = 0;
    // An image smaller than the rectangle is not enlarged to fill it.
    EXPECT_EQ(fitScale(QSize(100, 100), QRect(0, 0, 120, 120), &fw, &fh), 1.0);
    EXPECT_EQ(fw, 100.0);
    EXPECT_EQ(fh, 100.0);
    // The returned scale is 0.001 below the exact 120/240, while the sizes handed back are the
    // exact half, 120 x 60. Code using both must not expect width times scale to give the fitted
    // width.
    EXPECT_NEAR(fitScale(QSize(240, 120), QRect(0, 0, 120, 120), &fw, &fh), 0.499, 1e-12);
    EXPECT_EQ(fw, 120.0);
    EXPECT_EQ(fh, 60.0);
    // The two size outputs are optional.
    EXPECT_NEAR(fitScale(QSize(240, 120), QRect(0, 0, 120, 120), nullptr, nullptr), 0.499, 1e-12);
}

TEST(Conversions, PoolBandsGiveTheSameImages)
{
    // Banded hand-over conversions against the one-thread ones, into images
    // made by newPixelImage (their own blocks, rows padded like Qt's).
    IQBandPool bands;
    IQBandPool* pool = &bands;
    // The sizes run from a single row, which cannot be split, to 64 rows. Odd widths bring
    // padding: 33 pixels take 99 bytes in a row of 100.
    for (const QSize& s : {QSize(1, 1), QSize(5, 2), QSize(33, 17), QSize(63, 64)}) {
        const testimg::Image img = testimg::random(s.width(), s.height(), 3, 300u + s.width());
        std::unique_ptr<IQBGRData> bgr = bgrFrom(img);
        QImage one = newPixelImage(s.width(), s.height(), QImage::Format_RGB888);
        QImage banded = newPixelImage(s.width(), s.height(), QImage::Format_RGB888);
        ASSERT_FALSE(banded.isNull());
        EXPECT_EQ(banded.bytesPerLine() % 4, 0);
        ASSERT_TRUE(bgrToImage(bgr.get(), &one));
        // The same conversion with the pool passed in; the call above leaves it out and is the
        // reference.
        ASSERT_TRUE(bgrToImage(bgr.get(), &banded, pool));
        EXPECT_EQ(maxDiff(one, banded), 0) << s.width() << "x" << s.height();

        QImage argb = argbFrom(img);
        // The record may be wider than the photo, so the conversions below also have to crop each
        // row to the width of the target image.
        Record rec(FORMAT_YUY2, engineWidthFor(s.width()), s.height());
        ASSERT_TRUE(allocOffscreenImage(&rec.rec));
        ASSERT_EQ(imageToOffscreen(argb, &rec.rec), &rec.rec);
        QImage oneArgb = newPixelImage(s.width(), s.height(), QImage::Format_ARGB32);
        QImage bandedArgb = newPixelImage(s.width(), s.height(), QImage::Format_ARGB32);
        ASSERT_TRUE(offscreenToImage(&rec.rec, &oneArgb));
        ASSERT_TRUE(offscreenToImage(&rec.rec, &bandedArgb, pool));
        EXPECT_EQ(maxDiff(oneArgb, bandedArgb), 0) << s.width() << "x" << s.height();
    }
    // A size or format that cannot be served gives a null image, which callers can test with
    // isNull().
    EXPECT_TRUE(newPixelImage(0, 4, QImage::Format_RGB888).isNull());
    EXPECT_TRUE(newPixelImage(4, 4, QImage::Format_Indexed8).isNull());
}
