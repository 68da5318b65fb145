/*
 * Merges an engine's 4:2:2 result into the photo row by row, comparing the before and after
 * records in four-byte pairs of pixels. Both entry points check the geometry through fits and
 * allocate their scratch rows before the first write, which is why a false return leaves dst
 * untouched. The fast form narrows each row to its changed span and can spread rows over bands;
 * the reference form decides pixel by pixel.
 */
#include "IQWriteBack.h"

#include "IQBGRData.h"
#include "IQBandPool.h"
#include "engine_size.h"

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<uint8_t, FreeDeleter>;

// A product that engineSizeMul refuses, or one of zero, gives the same empty block as a failed
// malloc, so callers test one thing.
Block allocBytes(int64_t a, int64_t b)
{
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, a, b) || bytes == 0)
        return Block();
    return Block(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes))));
}

int bytesPerPixel(IQPixelLayout layout)
{
    return layout == IQPixelLayout::Bgra32 ? 4 : 3;
}

bool fits(const OffscreenImage* before, const OffscreenImage* after, const IQBGRData* photo, const uint8_t* dst,
          int dstPitch, IQPixelLayout layout)
{
    if (!before || !after || !photo || !dst || !photo->data || !before->plane[0] || !after->plane[0])
        return false;
    if (before->format != FORMAT_YUY2 || after->format != FORMAT_YUY2)
        return false;
    // Four record bytes hold two pixels, so a record row must have an even width; the photo's own
    // width may be odd.
    if (before->width != after->width || before->height != after->height || (before->width & 1))
        return false;
    const int64_t recordRow = static_cast<int64_t>(before->width) * 2;
    if (before->pitch[0] < recordRow || after->pitch[0] < recordRow)
        return false;
    if (photo->width < 1 || photo->width > before->width || photo->height != before->height)
        return false;
    // 3LL widens the product, which could overflow an int for a very wide photo.
    if (photo->bytesPerLine < 3LL * photo->width)
        return false;
    return dstPitch >= static_cast<int64_t>(bytesPerPixel(layout)) * photo->width;
}

// memcpy keeps the load valid at any alignment, since a record row may start at any address.
inline bool samePair(const uint8_t* a, const uint8_t* b, int pair)
{
    uint32_t x, y;
    std::memcpy(&x, a + 4 * pair, 4);
    std::memcpy(&y, b + 4 * pair, 4);
    return x == y;
}

// Reads pairs `pair` and `pair + 1`, so the caller must make sure that the second one is still in
// the row.
inline bool sameTwoPairs(const uint8_t* a, const uint8_t* b, int pair)
{
    uint64_t x, y;
    std::memcpy(&x, a + 4 * pair, 8);
    std::memcpy(&y, b + 4 * pair, 8);
    return x == y;
}

// Reads three bytes of bgr, so the source may be a 24-bit photo pixel or a decoded 32-bit one.
inline void putPixel(uint8_t* d, IQPixelLayout layout, const uint8_t* bgr)
{
    d[0] = bgr[0];
    d[1] = bgr[1];
    d[2] = bgr[2];
    if (layout == IQPixelLayout::Bgra32)
        d[3] = 255;
}

// Photo pixels x0 .. x1 - 1 into the same pixels of dst.
void copyPhotoPixels(const uint8_t* p, uint8_t* d, int x0, int x1, IQPixelLayout layout)
{
    if (x1 <= x0)
        return;
    // RGB24ToARGB sets alpha to 255 itself. In the 24-bit case d equals p when the photo is
    // updated in place: the pixels are already there, and memcpy must not be given overlapping
    // ranges.
    if (layout == IQPixelLayout::Bgra32)
        libyuv::RGB24ToARGB(p + 3 * x0, 0, d + 4 * x0, 0, x1 - x0, 1);
    else if (d != p)
        std::memcpy(d + 3 * x0, p + 3 * x0, static_cast<size_t>(x1 - x0) * 3);
}

// One row: b and a the record rows before and after, p the photo row, d the
// destination row, w pixels; temp holds w 32-bit pixels.
void writeBackRow(const uint8_t* b, const uint8_t* a, const uint8_t* p, uint8_t* d, int w, IQPixelLayout layout,
                  uint8_t* temp)
{
    // Rounded up so that an odd last pixel keeps its pair: w = 5 gives 3 pairs, the third with one
    // photo pixel.
    const int pairs = (w + 1) / 2;
    // The changed span [first, last]: most rows of a retouch have none, and
    // most changed rows one span around a face.
    int first = 0;
    // Eight bytes at a time while two whole pairs remain; the single-pair loop then settles which
    // pair differs first, or reaches the end.
    while (first + 2 <= pairs && sameTwoPairs(b, a, first))
        first += 2;
    while (first < pairs && samePair(b, a, first))
        ++first;
    if (first == pairs) {
        copyPhotoPixels(p, d, 0, w, layout);
        return;
    }
    int last = pairs - 1;
    // Pair `first` is known to differ, so the scan from the right stops there at the latest and
    // the span is never empty.
    while (last - 1 > first && sameTwoPairs(b, a, last - 1))
        last -= 2;
    while (last > first && samePair(b, a, last))
        --last;
    const int x0 = 2 * first;
    // With w = 5 and last = 2 the span would end at 6; the cut to 5 keeps writes inside the row.
    const int x1 = std::min(2 * last + 2, w);
    copyPhotoPixels(p, d, 0, x0, layout);
    copyPhotoPixels(p, d, x1, w, layout);
    if (layout == IQPixelLayout::Bgra32) {
        // Decoded in place, then the runs of unchanged pairs inside get the photo's.
        libyuv::YUY2ToARGB(a + 4 * first, 0, d + 4 * x0, 0, x1 - x0, 1);
        // The two end pairs differ, so only those between are tested. `end` stops at `last`, which
        // begins inside the row, so 2 * end needs no cut to w.
        for (int k = first + 1; k < last;) {
            if (!samePair(b, a, k)) {
                ++k;
                continue;
            }
            int end = k + 1;
            while (end < last && samePair(b, a, end))
                ++end;
            copyPhotoPixels(p, d, 2 * k, 2 * end, layout);
            k = end;
        }
        return;
    }
    // 24-bit (possibly the photo's own row): the span is decoded aside and
    // only the runs of changed pairs are written.
    libyuv::YUY2ToARGB(a + 4 * first, 0, temp, 0, x1 - x0, 1);
    for (int k = first; k <= last;) {
        const bool same = samePair(b, a, k);
        int end = k + 1;
        while (end <= last && samePair(b, a, end) == same)
            ++end;
        // temp starts at pixel x0, not 0: with first = 3, x0 is 6, and a changed run from k = 5
        // has xa = 10 and is read from temp byte 16.
        const int xa = 2 * k, xe = std::min(2 * end, w);
        if (same)
            copyPhotoPixels(p, d, xa, xe, layout);
        else
            libyuv::ARGBToRGB24(temp + 4 * (xa - x0), 0, d + 3 * xa, 0, xe - xa, 1);
        k = end;
    }
}

// Widened before multiplying, because y * pitch can exceed an int in a large image.
template <class T>
T* rowOf(T* base, int pitch, int y)
{
    return base + static_cast<ptrdiff_t>(y) * pitch;
}

} // namespace

bool writeBackOffscreen(const OffscreenImage* before, const OffscreenImage* after, const IQBGRData* photo,
                        uint8_t* dst, int dstPitch, IQPixelLayout layout, IQBandPool* bands)
{
    if (!fits(before, after, photo, dst, dstPitch, layout))
        return false;
    const int w = photo->width;
    const int bandCount = bands ? IQBandPool::kMaxBands : 1;
    // A scratch row for each band index, so that bands running at once do not decode into the same
    // memory.
    Block temps[IQBandPool::kMaxBands];
    for (int i = 0; i < bandCount; ++i) {
        temps[i] = allocBytes(w, 4);
        if (!temps[i])
            return false;
    }
    auto work = [&](int band, int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            writeBackRow(rowOf(before->plane[0], before->pitch[0], y), rowOf(after->plane[0], after->pitch[0], y),
                         rowOf(photo->data, photo->bytesPerLine, y), rowOf(dst, dstPitch, y), w, layout,
                         temps[band].get());
    };
    if (bands)
        bands->forBands(photo->height, work);
    else
        work(0, 0, photo->height);
    return true;
}

bool writeBackOffscreenReference(const OffscreenImage* before, const OffscreenImage* after,
                                 const IQBGRData* photo, uint8_t* dst, int dstPitch, IQPixelLayout layout)
{
    if (!fits(before, after, photo, dst, dstPitch, layout))
        return false;
    const int w = photo->width;
    Block decoded = allocBytes(w, 4);
    if (!decoded)
        return false;
    const int bpp = bytesPerPixel(layout);
    for (int y = 0; y < photo->height; ++y) {
        const uint8_t* b = rowOf(before->plane[0], before->pitch[0], y);
        const uint8_t* a = rowOf(after->plane[0], after->pitch[0], y);
        const uint8_t* p = rowOf(photo->data, photo->bytesPerLine, y);
        uint8_t* d = rowOf(dst, dstPitch, y);
        libyuv::YUY2ToARGB(a, 0, decoded.get(), 0, w, 1);
        for (int x = 0; x < w; ++x) {
            // Pixels 6 and 7 both give pair 3, record bytes 12 to 15, so both come from the same
            // source.
            const int pair = x / 2;
            const bool same = std::memcmp(b + 4 * pair, a + 4 * pair, 4) == 0;
            putPixel(d + bpp * x, layout, same ? p + 3 * x : decoded.get() + 4 * x);
        }
    }
    return true;
}
