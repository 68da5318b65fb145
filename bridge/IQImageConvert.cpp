#include "IQImageConvert.h"

#include "IQBGRData.h"
#include "IQBandPool.h"
#include "engine_core.h"
#include "engine_size.h"

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/planar_functions.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Conversions through a 32-bit intermediate work in bands of rows so that the
// temporary stays in cache and small, whatever the photo's size.
constexpr int kBandRows = 16;

struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
};
using Block = std::unique_ptr<uint8_t, FreeDeleter>;

Block allocRows(int64_t rowBytes, int rows)
{
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, rowBytes, rows) || bytes == 0)
        return Block();
    return Block(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes))));
}

// Bytes of the one block of a record of the given format, or -1.
int64_t blockBytes(uint32_t format, int w, int h)
{
    int64_t n = 0;
    switch (format) {
    case FORMAT_YUY2:
        return engineSizeMul3(&n, w, h, 2) ? n : -1;
    case FORMAT_I420:
    case FORMAT_NV21:
        return engineSizeMul3(&n, w, h, 3) ? n / 2 : -1;
    default:
        return -1;
    }
}

bool isArgb32(const QImage& image)
{
    return image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32;
}

// Repeats pixel srcW - 1 of each row into columns srcW .. dstW - 1.
void padArgbRows(uint8_t* rows, int stride, int nrows, int srcW, int dstW)
{
    if (dstW <= srcW || srcW <= 0)
        return;
    for (int r = 0; r < nrows; ++r) {
        uint32_t* row = reinterpret_cast<uint32_t*>(rows + static_cast<ptrdiff_t>(r) * stride);
        std::fill(row + srcW, row + dstW, row[srcW - 1]);
    }
}

// Runs work(temp, y0, y1) over [0, h): on the band pool's workers when
// given, each band with a temporary of its own of kBandRows rows of
// rowBytes, else in one piece; `align` keeps band starts on even rows for the
// formats whose rows go in pairs. False, with nothing run, when the
// temporaries cannot be had.
template <class Work>
bool withTempRows(IQBandPool* bands, int h, int64_t rowBytes, int align, Work work)
{
    Block temps[IQBandPool::kMaxBands];
    const int count = bands ? IQBandPool::kMaxBands : 1;
    for (int i = 0; i < count; ++i) {
        temps[i] = allocRows(rowBytes, kBandRows);
        if (!temps[i])
            return false;
    }
    if (bands)
        bands->forBands(h, [&](int band, int y0, int y1) { work(temps[band].get(), y0, y1); }, align);
    else
        work(temps[0].get(), 0, h);
    return true;
}

// Packs 32-bit rows into a 0x501 record, kBandRows rows at a time through a
// temporary. fill(temp, stride, y0, rows) writes the srcW pixels of each
// row; the record's extra columns are padded from the last one.
template <class Fill>
bool argbBandsToYuy2(int srcW, int h, OffscreenImage* rec, Fill fill, IQBandPool* bands = nullptr)
{
    const int dstW = rec->width;
    const int64_t stride = static_cast<int64_t>(dstW) * 4;
    return withTempRows(bands, h, stride, 1, [&](uint8_t* temp, int b0, int b1) {
        for (int y0 = b0; y0 < b1; y0 += kBandRows) {
            const int rows = std::min(kBandRows, b1 - y0);
            fill(temp, static_cast<int>(stride), y0, rows);
            padArgbRows(temp, static_cast<int>(stride), rows, srcW, dstW);
            libyuv::ARGBToYUY2(temp, static_cast<int>(stride),
                               rec->plane[0] + static_cast<ptrdiff_t>(y0) * rec->pitch[0], rec->pitch[0], dstW, rows);
        }
    });
}

// Rows y0 .. y0 + rows - 1 of a record as 32-bit B,G,R,A; y0 is even for the
// 4:2:0 formats.
bool offscreenRowsToArgb(const OffscreenImage* src, int y0, int rows, uint8_t* dst, int dstPitch, int w)
{
    auto rowOf = [](uint8_t* base, int pitch, int y) { return base + static_cast<ptrdiff_t>(y) * pitch; };
    switch (src->format) {
    case FORMAT_YUY2:
        libyuv::YUY2ToARGB(rowOf(src->plane[0], src->pitch[0], y0), src->pitch[0], dst, dstPitch, w, rows);
        return true;
    case FORMAT_I420:
        libyuv::I420ToARGB(rowOf(src->plane[0], src->pitch[0], y0), src->pitch[0],
                           rowOf(src->plane[1], src->pitch[1], y0 / 2), src->pitch[1],
                           rowOf(src->plane[2], src->pitch[2], y0 / 2), src->pitch[2], dst, dstPitch, w, rows);
        return true;
    case FORMAT_NV21:
        libyuv::NV21ToARGB(rowOf(src->plane[0], src->pitch[0], y0), src->pitch[0],
                           rowOf(src->plane[1], src->pitch[1], y0 / 2), src->pitch[1], dst, dstPitch, w, rows);
        return true;
    default:
        return false;
    }
}

// Rows that go together in a band: the 4:2:0 formats share a chroma row
// between two rows.
int rowPairing(uint32_t format)
{
    return format == FORMAT_YUY2 ? 1 : 2;
}

bool validRecord(const OffscreenImage* rec)
{
    return rec && rec->plane[0] && rec->width > 0 && rec->height > 0;
}

// Copies n bytes, in pieces on the band pool's workers when there is one.
void copyBytes(uint8_t* dst, const uint8_t* src, size_t n, IQBandPool* bands)
{
    if (!bands) {
        std::memcpy(dst, src, n);
        return;
    }
    constexpr int kPieces = IQBandPool::kMaxBands;
    bands->forRows(kPieces, [=](int p0, int p1) {
        const size_t a = n / kPieces * static_cast<size_t>(p0);
        const size_t b = p1 == kPieces ? n : n / kPieces * static_cast<size_t>(p1);
        std::memcpy(dst + a, src + a, b - a);
    });
}

// Runs fn(y0, y1) over bands of [0, height), on the pool when given; `align`
// keeps band starts on even rows for the formats whose rows go in pairs.
template <class Fn>
void overRows(IQBandPool* bands, int height, int align, Fn fn)
{
    if (bands)
        bands->forRows(height, fn, align);
    else
        fn(0, height);
}

} // namespace

int engineWidthFor(int width)
{
    if (width < 1)
        return -1;
    const int64_t w = (static_cast<int64_t>(width) + 3) & ~int64_t(3);
    return w > INT32_MAX ? -1 : static_cast<int>(w);
}

bool allocOffscreenImage(OffscreenImage* rec)
{
    if (!rec || rec->width < 1 || rec->height < 1)
        return false;
    const int w = rec->width;
    const int h = rec->height;
    // Two pixels share a chroma pair; the 4:2:0 codes also share it between rows.
    if ((w & 1) || (rec->format != FORMAT_YUY2 && (h & 1)))
        return false;
    const int64_t bytes = blockBytes(rec->format, w, h);
    if (bytes <= 0)
        return false;
    auto* block = static_cast<uint8_t*>(allocPixelBlock(static_cast<size_t>(bytes)));
    if (!block)
        return false;
    const ptrdiff_t luma = static_cast<ptrdiff_t>(w) * h;
    std::memset(rec->plane, 0, sizeof rec->plane);
    std::memset(rec->pitch, 0, sizeof rec->pitch);
    rec->plane[0] = block;
    switch (rec->format) {
    case FORMAT_YUY2:
        rec->pitch[0] = 2 * w;
        break;
    case FORMAT_I420:
        rec->pitch[0] = w;
        rec->pitch[1] = rec->pitch[2] = w / 2;
        rec->plane[1] = block + luma;
        rec->plane[2] = rec->plane[1] + luma / 4;
        break;
    case FORMAT_NV21:
        rec->pitch[0] = rec->pitch[1] = w;
        rec->plane[1] = block + luma;
        break;
    }
    return true;
}

void releaseOffscreenImage(OffscreenImage* rec)
{
    if (!rec)
        return;
    std::free(rec->plane[0]);
    std::memset(rec->plane, 0, sizeof rec->plane);
    std::memset(rec->pitch, 0, sizeof rec->pitch);
}

OffscreenImage* imageToOffscreen(QImage& image, OffscreenImage* rec)
{
    if (!validRecord(rec) || image.isNull() || !isArgb32(image) || rec->height != image.height())
        return nullptr;
    const int w = image.width();
    const int h = image.height();
    const uint8_t* bits = image.constBits();
    const int bpl = image.bytesPerLine();
    if (rec->format == FORMAT_I420) {
        if (rec->width != w)
            return nullptr;
        libyuv::ARGBToI420(bits, bpl, rec->plane[0], rec->pitch[0], rec->plane[1], rec->pitch[1],
                           rec->plane[2], rec->pitch[2], w, h);
        return rec;
    }
    if (rec->format != FORMAT_YUY2 || rec->width < w)
        return nullptr;
    if (rec->width == w) {
        // A band of rows at a time: libyuv takes contiguous rows as one long
        // row and allocates its row buffer for all of them, which for the
        // whole picture is a temporary as large as the record.
        for (int y0 = 0; y0 < h; y0 += kBandRows) {
            const int rows = std::min(kBandRows, h - y0);
            libyuv::ARGBToYUY2(bits + static_cast<ptrdiff_t>(y0) * bpl, bpl,
                               rec->plane[0] + static_cast<ptrdiff_t>(y0) * rec->pitch[0], rec->pitch[0], w, rows);
        }
        return rec;
    }
    const bool ok = argbBandsToYuy2(w, h, rec, [&](uint8_t* band, int stride, int y0, int rows) {
        for (int r = 0; r < rows; ++r)
            std::memcpy(band + static_cast<ptrdiff_t>(r) * stride, bits + static_cast<ptrdiff_t>(y0 + r) * bpl,
                        static_cast<size_t>(w) * 4);
    });
    return ok ? rec : nullptr;
}

bool copyOffscreenImage(const OffscreenImage* src, OffscreenImage* dst, IQBandPool* bands)
{
    if (!validRecord(src) || !validRecord(dst) || src == dst || src->format != dst->format)
        return false;
    const int64_t need = blockBytes(src->format, src->width, src->height);
    const int64_t have = blockBytes(dst->format, dst->width, dst->height);
    if (need <= 0 || have < need)
        return false;
    if (src->format == FORMAT_YUY2) {
        int64_t rows = 0;
        if (!engineSizeRows(&rows, 2LL * src->width, src->pitch[0], src->height) || rows > have)
            return false;
        dst->width = src->width;
        dst->height = src->height;
        dst->pitch[0] = src->pitch[0];
        copyBytes(dst->plane[0], src->plane[0], static_cast<size_t>(rows), bands);
        return true;
    }
    if (src->format == FORMAT_NV21) {
        dst->width = src->width;
        dst->height = src->height;
        dst->pitch[0] = src->pitch[0];
        dst->pitch[1] = src->pitch[1];
        // Both planes lie in one block, so one copy moves them.
        copyBytes(dst->plane[0], src->plane[0], static_cast<size_t>(need), bands);
        dst->plane[1] = dst->plane[0] + static_cast<ptrdiff_t>(src->width) * src->height;
        return true;
    }
    return false;
}

bool bgrToOffscreen(const IQBGRData* src, OffscreenImage* dst, IQBandPool* bands)
{
    if (!src || !src->data || !validRecord(dst) || dst->format != FORMAT_YUY2 || dst->height != src->height ||
        dst->width < src->width || (dst->width & 1))
        return false;
    return argbBandsToYuy2(
        src->width, src->height, dst,
        [&](uint8_t* band, int stride, int y0, int rows) {
            libyuv::RGB24ToARGB(src->data + static_cast<ptrdiff_t>(y0) * src->bytesPerLine, src->bytesPerLine, band,
                                stride, src->width, rows);
        },
        bands);
}

bool offscreenToBgra(uint8_t* dst, int dstPitch, const OffscreenImage* src, int width, IQBandPool* bands)
{
    if (!dst || !validRecord(src))
        return false;
    if (width < 0)
        width = src->width;
    if (width < 1 || width > src->width || dstPitch < 4LL * width)
        return false;
    if (src->format != FORMAT_YUY2 && src->format != FORMAT_I420 && src->format != FORMAT_NV21)
        return false;
    overRows(bands, src->height, rowPairing(src->format), [=](int y0, int y1) {
        offscreenRowsToArgb(src, y0, y1 - y0, dst + static_cast<ptrdiff_t>(y0) * dstPitch, dstPitch, width);
    });
    return true;
}

bool offscreenToBgra(uint8_t* dst, const OffscreenImage* src)
{
    return src && offscreenToBgra(dst, 4 * src->width, src);
}

bool offscreenToBgr(const OffscreenImage* src, IQBGRData* dst, IQBandPool* bands)
{
    if (!validRecord(src) || !dst || !dst->data || dst->height != src->height || dst->width > src->width)
        return false;
    if (src->format != FORMAT_YUY2 && src->format != FORMAT_I420 && src->format != FORMAT_NV21)
        return false;
    const int64_t stride = static_cast<int64_t>(src->width) * 4;
    return withTempRows(bands, src->height, stride, rowPairing(src->format), [&](uint8_t* temp, int b0, int b1) {
        for (int y0 = b0; y0 < b1; y0 += kBandRows) {
            const int rows = std::min(kBandRows, b1 - y0);
            offscreenRowsToArgb(src, y0, rows, temp, static_cast<int>(stride), dst->width);
            libyuv::ARGBToRGB24(temp, static_cast<int>(stride),
                                dst->data + static_cast<ptrdiff_t>(y0) * dst->bytesPerLine, dst->bytesPerLine,
                                dst->width, rows);
        }
    });
}

static void freePixelBlock(void* block)
{
    std::free(block);
}

QImage newPixelImage(int width, int height, QImage::Format format)
{
    const bool packed24 = format == QImage::Format_RGB888;
    if (width < 1 || height < 1 || (!packed24 && QImage::toPixelFormat(format).bitsPerPixel() != 32))
        return QImage();
    const int64_t bpl = packed24 ? (static_cast<int64_t>(width) * 3 + 3) / 4 * 4 : static_cast<int64_t>(width) * 4;
    int64_t bytes = 0;
    if (bpl > INT_MAX || !engineSizeMul(&bytes, bpl, height))
        return QImage();
    void* block = allocPixelBlock(static_cast<size_t>(bytes));
    if (!block)
        return QImage();
    QImage img(static_cast<uchar*>(block), width, height, static_cast<int>(bpl), format, freePixelBlock, block);
    if (img.isNull())
        std::free(block);
    return img;
}

bool bgrToImage(const IQBGRData* src, QImage* dst, IQBandPool* bands)
{
    if (!src || !src->data || !dst || dst->format() != QImage::Format_RGB888 || dst->width() != src->width ||
        dst->height() != src->height)
        return false;
    // bits() may detach: it is taken once, before the bands start.
    uint8_t* out = dst->bits();
    const int outPitch = dst->bytesPerLine();
    overRows(bands, src->height, 1, [=](int y0, int y1) { bgrRowsToRgb(src, out, outPitch, y0, y1); });
    return true;
}

void bgrRowsToRgb(const IQBGRData* src, uint8_t* dst, int dstPitch, int y0, int y1)
{
    // B,G,R into R,G,B: the byte swap is its own inverse.
    libyuv::RAWToRGB24(src->data + static_cast<ptrdiff_t>(y0) * src->bytesPerLine, src->bytesPerLine,
                       dst + static_cast<ptrdiff_t>(y0) * dstPitch, dstPitch, src->width, y1 - y0);
}

QImage bgrToImage(const IQBGRData* src)
{
    if (!src || src->width < 1 || src->height < 1)
        return QImage();
    QImage out(src->width, src->height, QImage::Format_RGB888);
    return bgrToImage(src, &out) ? out : QImage();
}

bool offscreenToImage(const OffscreenImage* src, QImage* dst, IQBandPool* bands)
{
    if (!dst || dst->format() != QImage::Format_ARGB32 || !validRecord(src) || dst->height() != src->height)
        return false;
    return offscreenToBgra(dst->bits(), dst->bytesPerLine(), src, dst->width(), bands);
}

QImage offscreenToImage(const OffscreenImage* src, int width)
{
    if (!validRecord(src) || width < 1 || width > src->width)
        return QImage();
    QImage out(width, src->height, QImage::Format_ARGB32);
    return offscreenToImage(src, &out) ? out : QImage();
}

double scaleToFit(int* w, int* h, int boxW, int boxH)
{
    if (*w == 0 || *h == 0)
        return 0.0;
    const double f = std::min(static_cast<double>(boxH) / *h, static_cast<double>(boxW) / *w);
    *w = static_cast<int>(*w * f + 0.5);
    *h = static_cast<int>(*h * f + 0.5);
    return f;
}

double scaleToCover(int* w, int* h, int boxW, int boxH, bool allowUpscale)
{
    if (*w == 0 || *h == 0)
        return 0.0;
    const double f = std::max(static_cast<double>(boxH) / *h, static_cast<double>(boxW) / *w);
    if (f >= 1.0 && !allowUpscale)
        return 1.0;
    *w = static_cast<int>(*w * f + 0.5);
    *h = static_cast<int>(*h * f + 0.5);
    return f;
}

double fitScale(QSize size, const QRect& rect, double* outW, double* outH)
{
    const int rw = rect.right() - rect.left() + 1;
    const int rh = rect.bottom() - rect.top() + 1;
    if (size.width() <= rw && size.height() <= rh) {
        if (outW)
            *outW = size.width();
        if (outH)
            *outH = size.height();
        return 1.0;
    }
    const double f = std::min(static_cast<double>(rw) / size.width(), static_cast<double>(rh) / size.height());
    if (outW)
        *outW = size.width() * f;
    if (outH)
        *outH = size.height() * f;
    return f - 0.001;
}
