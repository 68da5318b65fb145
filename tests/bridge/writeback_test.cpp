// Writing a 4:2:2 result back over the photo: pixel pairs the engine left
// alone keep the photo's own pixels, changed pairs are the result decoded; the
// fast form gives the bytes of the plain one.
#include "IQBGRData.h"
#include "IQBandPool.h"
#include "IQImageConvert.h"
#include "IQWriteBack.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A 24-bit photo over memory of the test's (any pitch, any alignment).
struct BorrowedBgr : IQBGRData {
    // Fills the fields directly instead of going through create, so the test decides the pitch and
    // the alignment.
    BorrowedBgr(uint8_t* pixels, int w, int h, int pitch)
    {
        data = pixels;
        width = w;
        height = h;
        bytesPerLine = pitch;
    }
    // Clears the pointer before the base destructor runs, so the base never gets hold of memory
    // that belongs to the test.
    ~BorrowedBgr() override { data = nullptr; }
};

// A 0x501 record over a guarded buffer of the test's.
struct Record {
    // Declared before rec, whose plane points into it, and so built first. A copied Record would
    // still point into the first one's buffer.
    testimg::GuardedBuffer buf;
    OffscreenImage rec{};
    Record(int width, int height, int pitch, size_t misalign)
        : buf(static_cast<size_t>(pitch) * height, misalign)
    {
        rec.format = FORMAT_YUY2;
        rec.width = width;
        rec.height = height;
        rec.pitch[0] = pitch;
        rec.plane[0] = buf.data();
    }
    // Four bytes hold two pixels, so pair k covers columns 2k and 2k + 1. With a pitch of 16, pair
    // 3 of row 1 starts at byte 16 + 12 = 28 and covers columns 6 and 7.
    uint8_t* pair(int k, int y) { return rec.plane[0] + static_cast<size_t>(y) * rec.pitch[0] + 4 * k; }
};

// The photo's pixels as 24 or 32 bits per pixel, rows of `pitch` bytes.
std::vector<uint8_t> photoAs(const testimg::Image& img, IQPixelLayout layout, int pitch)
{
    const int bpp = layout == IQPixelLayout::Bgra32 ? 4 : 3;
    std::vector<uint8_t> out(static_cast<size_t>(pitch) * img.height, 0);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            std::memcpy(&out[static_cast<size_t>(y) * pitch + bpp * x], img.px(x, y), 3);
            if (bpp == 4)
                out[static_cast<size_t>(y) * pitch + 4 * x + 3] = 255;
        }
    return out;
}

// Largest difference of the pixel bytes of two images of rows of `pitch`.
int maxByteDiff(const uint8_t* a, const uint8_t* b, int width, int height, int bpp, int pitch)
{
    int worst = 0;
    for (int y = 0; y < height; ++y)
        for (int i = 0; i < width * bpp; ++i)
            worst = std::max(worst, std::abs(a[static_cast<size_t>(y) * pitch + i] - b[static_cast<size_t>(y) * pitch + i]));
    return worst;
}

// How the engine changed the record in a case.
enum class Change { None, All, Scattered, Span, PaddingOnly };

// Changes the record in place, on top of what it already holds. The same seed gives the same
// changes, so a failing case can be repeated.
void applyChange(Record& after, Change change, int photoWidth, uint32_t seed)
{
    testimg::Rng rng(seed);
    const int pairs = after.rec.width / 2;
    for (int y = 0; y < after.rec.height; ++y) {
        // Drawn for every row whatever the kind of change. The second draw starts at s0, so the
        // span holds at least one pair.
        const int s0 = rng.uniform(0, pairs - 1), s1 = rng.uniform(s0, pairs - 1);
        for (int k = 0; k < pairs; ++k) {
            bool change_it = false;
            switch (change) {
            case Change::None: break;
            case Change::All: change_it = true; break;
            case Change::Scattered: change_it = rng.uniform(0, 9) < 3; break;
            case Change::Span: change_it = k >= s0 && k <= s1; break;
            // A pair counts as padding only if its first column lies beyond the photo. For width
            // 23, pair 11 covers columns 22 and 23 and is left alone, as column 22 is still photo;
            // pair 12 is the first that may change.
            case Change::PaddingOnly: change_it = 2 * k >= photoWidth; break;
            }
            if (!change_it)
                continue;
            // One byte of the pair is enough to make it changed.
            uint8_t* p = after.pair(k, y);
            const int byte = rng.uniform(0, 3);
            // Adding 1 to 255 modulo 256 can never give the old value back: 250 + 10 wraps to 4.
            // So a chosen pair really does differ from the record before.
            p[byte] = static_cast<uint8_t>(p[byte] + rng.uniform(1, 255));
        }
    }
}

} // namespace

TEST(WriteBack, UntouchedPairsKeepThePhotoAndChangedOnesAreTheResult)
{
    // Strong colour edges between neighbours: the whole-photo round trip
    // through 4:2:2 is far off, the write-back must not be.
    const testimg::Image img = testimg::random(21, 9, 3, 7u);
    const int recW = engineWidthFor(img.width);
    Record before(recW, img.height, 2 * recW, 0), after(recW, img.height, 2 * recW, 0);
    // The cast only satisfies the field's type; here the photo is read and the output goes to
    // buffers of its own.
    BorrowedBgr photo(const_cast<uint8_t*>(img.data.data()), img.width, img.height, img.stride);
    ASSERT_TRUE(bgrToOffscreen(&photo, &before.rec));
    // The result starts as an exact copy, so only what applyChange does counts as the engine's
    // work.
    std::memcpy(after.rec.plane[0], before.rec.plane[0], static_cast<size_t>(after.rec.pitch[0]) * img.height);

    const int pitch = img.width * 4;
    std::vector<uint8_t> roundTrip(static_cast<size_t>(pitch) * img.height);
    ASSERT_TRUE(offscreenToBgra(roundTrip.data(), pitch, &before.rec, img.width));
    const std::vector<uint8_t> own = photoAs(img, IQPixelLayout::Bgra32, pitch);
    // Makes sure the picture is hard enough: if decoding alone came close to the photo, the exact
    // comparisons below would not show which source a pixel came from.
    ASSERT_GT(maxByteDiff(roundTrip.data(), own.data(), img.width, img.height, 4, pitch), 20);

    // Nothing changed (also when only the record's padding columns changed):
    // the photo exactly, through either form.
    for (Change change : {Change::None, Change::PaddingOnly}) {
        // The change adds up over the loop, which is harmless here since None leaves the record as
        // it was.
        applyChange(after, change, img.width, 3u);
        std::vector<uint8_t> out(roundTrip.size(), 0), ref(roundTrip.size(), 0);
        ASSERT_TRUE(writeBackOffscreen(&before.rec, &after.rec, &photo, out.data(), pitch, IQPixelLayout::Bgra32));
        ASSERT_TRUE(writeBackOffscreenReference(&before.rec, &after.rec, &photo, ref.data(), pitch,
                                                IQPixelLayout::Bgra32));
        EXPECT_EQ(out, own);
        EXPECT_EQ(ref, own);
    }

    // Everything changed: the result decoded, as the whole conversion gives it.
    applyChange(after, Change::All, img.width, 4u);
    // The changed record is decoded as a whole to get the expected pixels. The rows are 21 * 4 =
    // 84 bytes with no padding, so the buffers can be compared outright.
    std::vector<uint8_t> decoded(roundTrip.size()), out(roundTrip.size(), 0);
    ASSERT_TRUE(offscreenToBgra(decoded.data(), pitch, &after.rec, img.width));
    ASSERT_TRUE(writeBackOffscreen(&before.rec, &after.rec, &photo, out.data(), pitch, IQPixelLayout::Bgra32));
    EXPECT_EQ(out, decoded);

    // One changed pair: its two pixels are the result's, every other pixel the photo's.
    std::memcpy(after.rec.plane[0], before.rec.plane[0], static_cast<size_t>(after.rec.pitch[0]) * img.height);
    // Flipping one bit is sure to change the byte, and it is only the first of the pair's four;
    // still, both pixels must come from the result.
    after.pair(3, 4)[0] ^= 0x40;
    ASSERT_TRUE(offscreenToBgra(decoded.data(), pitch, &after.rec, img.width));
    ASSERT_TRUE(writeBackOffscreen(&before.rec, &after.rec, &photo, out.data(), pitch, IQPixelLayout::Bgra32));
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const size_t at = static_cast<size_t>(y) * pitch + 4 * x;
            // Pair 3 covers columns 2 * 3 = 6 and 7, in row 4.
            const bool changed = y == 4 && (x == 6 || x == 7);
            const std::vector<uint8_t>& want = changed ? decoded : own;
            ASSERT_EQ(std::memcmp(&out[at], &want[at], 4), 0) << x << "," << y;
        }
}

TEST(WriteBack, FastFormAgreesWithThePlainOne)
{
    // The table mixes sizes, row lengths, alignments and kinds of change, with and without a pool.
    struct Case {
        int width, height;
        int recordExtra;   // record columns beyond the engine width (even)
        int pitchExtra;    // bytes beyond each row, for every buffer
        size_t misalign;
        Change change;
        IQPixelLayout layout;
        // The output goes over the photo itself, which needs the photo's own pixel size; so each
        // in-place case uses Bgr24.
        bool inPlace;
        bool bands;
    } cases[] = {
        {1, 1, 0, 0, 0, Change::All, IQPixelLayout::Bgra32, false, false},
        {5, 7, 0, 3, 1, Change::Scattered, IQPixelLayout::Bgra32, false, false},
        {33, 17, 2, 0, 3, Change::Span, IQPixelLayout::Bgra32, false, true},
        {64, 64, 0, 5, 1, Change::Scattered, IQPixelLayout::Bgra32, false, true},
        {63, 40, 4, 1, 2, Change::All, IQPixelLayout::Bgra32, false, true},
        {7, 3, 0, 1, 1, Change::Scattered, IQPixelLayout::Bgr24, false, false},
        {37, 29, 0, 2, 1, Change::Span, IQPixelLayout::Bgr24, false, true},
        {37, 29, 0, 0, 0, Change::Span, IQPixelLayout::Bgr24, true, true},
        {50, 31, 2, 7, 1, Change::Scattered, IQPixelLayout::Bgr24, true, false},
        {64, 64, 0, 0, 1, Change::All, IQPixelLayout::Bgr24, true, true},
        {23, 11, 0, 0, 1, Change::PaddingOnly, IQPixelLayout::Bgr24, true, true},
        {41, 13, 0, 3, 0, Change::None, IQPixelLayout::Bgra32, false, true},
    };
    // One pool serves all cases in turn, so it is also used again for pictures of different
    // heights.
    IQBandPool pool;
    uint32_t seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " change " << int(c.change) << " layout "
                                        << int(c.layout) << (c.inPlace ? " in place" : "") << (c.bands ? " bands" : ""));
        ++seed;
        const testimg::Image img = testimg::random(c.width, c.height, 3, seed, c.pitchExtra);
        const int recW = engineWidthFor(c.width) + c.recordExtra;
        // Two bytes per pixel plus the extra, so an odd extra puts every other row at an odd
        // offset.
        const int recPitch = 2 * recW + c.pitchExtra;
        // The two records get different misalignments, so code that assumed they line up with each
        // other would be caught.
        Record before(recW, c.height, recPitch, c.misalign), after(recW, c.height, recPitch, c.misalign + 1);
        // The photo is copied into an unaligned block of its own, since the
        // in-place cases write over it.
        const int bpp = c.layout == IQPixelLayout::Bgra32 ? 4 : 3;
        // In place, the rows are the photo's own. Otherwise they are sized for the output: width 5
        // at 4 bytes with 3 extra gives 23.
        const int dstPitch = c.inPlace ? img.stride : c.width * bpp + c.pitchExtra;
        // Each form gets a copy of the photo, because an in-place run of the first would change
        // the input of the second.
        testimg::GuardedBuffer photoFast(img.data.size(), c.misalign), photoRef(img.data.size(), c.misalign);
        std::memcpy(photoFast.data(), img.data.data(), img.data.size());
        std::memcpy(photoRef.data(), img.data.data(), img.data.size());
        BorrowedBgr fastPhoto(photoFast.data(), c.width, c.height, img.stride);
        BorrowedBgr refPhoto(photoRef.data(), c.width, c.height, img.stride);
        // Made from one photo only; the other holds the same bytes, so both forms can share the
        // two records.
        ASSERT_TRUE(bgrToOffscreen(&fastPhoto, &before.rec));
        std::memcpy(after.rec.plane[0], before.rec.plane[0], static_cast<size_t>(recPitch) * c.height);
        applyChange(after, c.change, c.width, seed * 7);

        const size_t dstBytes = static_cast<size_t>(dstPitch) * c.height;
        testimg::GuardedBuffer dstFast(dstBytes, c.misalign + 2, 64, 0xA5), dstRef(dstBytes, c.misalign + 2, 64, 0xA5);
        uint8_t* fastOut = c.inPlace ? photoFast.data() : dstFast.data();
        uint8_t* refOut = c.inPlace ? photoRef.data() : dstRef.data();
        // A null pool means the call gets no bands to spread its rows over. The plain form takes
        // no pool at all.
        ASSERT_TRUE(writeBackOffscreen(&before.rec, &after.rec, &fastPhoto, fastOut, dstPitch, c.layout,
                                       c.bands ? &pool : nullptr));
        ASSERT_TRUE(writeBackOffscreenReference(&before.rec, &after.rec, &refPhoto, refOut, dstPitch, c.layout));
        // The plain form is the yardstick, and every pixel byte must match it exactly; bytes
        // between the rows are not compared.
        EXPECT_EQ(maxByteDiff(fastOut, refOut, c.width, c.height, bpp, dstPitch), 0);
        // Both buffers are checked, as either can be the one written to, depending on the case.
        EXPECT_TRUE(dstFast.guardsIntact());
        EXPECT_TRUE(photoFast.guardsIntact());
    }
}

TEST(WriteBack, GeometryThatDoesNotFitWritesNothing)
{
    const testimg::Image img = testimg::random(8, 4, 3, 9u);
    BorrowedBgr photo(const_cast<uint8_t*>(img.data.data()), img.width, img.height, img.stride);
    // Against the 8x4 photo, one record is a row short and one is two columns too narrow; the
    // others have the right size.
    Record before(8, 4, 16, 0), after(8, 4, 16, 0), shortRec(8, 3, 16, 0), narrow(6, 4, 12, 0), other(8, 4, 16, 0);
    for (Record* r : {&before, &after, &shortRec, &narrow, &other})
        std::memset(r->rec.plane[0], 0x80, static_cast<size_t>(r->rec.pitch[0]) * r->rec.height);
    // Only the format differs from a record that would be accepted, so the refusal has to come
    // from the format check.
    other.rec.format = FORMAT_I420;
    struct Case {
        const char* what;
        const OffscreenImage* before;
        const OffscreenImage* after;
        // Eight pixels of 4 bytes need 32, so 31 is the longest row that is still too short.
        int dstPitch;
    } cases[] = {
        {"heights differ", &before.rec, &shortRec.rec, 32},
        {"record narrower than the photo", &narrow.rec, &narrow.rec, 32},
        {"not packed 4:2:2", &before.rec, &other.rec, 32},
        {"destination rows too short", &before.rec, &after.rec, 31},
        {"no record", nullptr, &after.rec, 32},
    };
    for (const Case& c : cases) {
        // A known fill over the full 32 * 4 bytes, so a single byte written before the refusal
        // would show in the last check.
        std::vector<uint8_t> out(32 * 4, 0x5A);
        EXPECT_FALSE(writeBackOffscreen(c.before, c.after, &photo, out.data(), c.dstPitch, IQPixelLayout::Bgra32))
            << c.what;
        EXPECT_FALSE(writeBackOffscreenReference(c.before, c.after, &photo, out.data(), c.dstPitch,
                                                 IQPixelLayout::Bgra32))
            << c.what;
        EXPECT_EQ(out, std::vector<uint8_t>(32 * 4, 0x5A)) << c.what;
    }
}
