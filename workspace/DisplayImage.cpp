#include "DisplayImage.h"

#include "IQBandPool.h"
#include "IQImageConvert.h"

#include <libyuv/convert_argb.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace {

// Keeps the source image alive while another QImage views its pixels.
void releaseViewedImage(void* info)
{
    delete static_cast<QImage*>(info);
}

// Runs on the GUI thread for every result: the size is read once, not at
// every pixel (QImage's accessors are calls the loop cannot hoist itself).
bool isOpaque(const QImage& img)
{
    const int width = img.width();
    const int height = img.height();
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        uint32_t all = 0xFF000000u;
        for (int x = 0; x < width; ++x)
            all &= row[x];
        if ((all & 0xFF000000u) != 0xFF000000u)
            return false;
    }
    return true;
}

// Workers of the conversions and reductions here, shared by every caller
// (a call while another thread's batch runs does its rows on its own thread).
IQBandPool& displayBands()
{
    static IQBandPool bands;
    return bands;
}

// libyuv's "RAW" is R, G, B in memory, QImage's RGB888; its ARGB is the
// B, G, R, A memory order of RGB32 with alpha 255. The rows go in bands over
// the worker pool: the destination is a fresh block, and first touching the
// hundred megabytes of a large photo costs the system more than the
// conversion itself, a cost that threads share out.
bool rgb888ToRgb32(const QImage& src, QImage& dst)
{
    IQBandPool& bands = displayBands();
    const uchar* in = src.constBits();
    uchar* out = dst.bits();
    const qsizetype inStep = src.bytesPerLine(), outStep = dst.bytesPerLine();
    const int width = src.width();
    std::atomic<bool> ok{true};
    bands.forRows(src.height(), [&](int y0, int y1) {
        if (libyuv::RAWToARGB(in + y0 * inStep, int(inStep), out + y0 * outStep, int(outStep), width, y1 - y0) != 0)
            ok = false;
    });
    return ok;
}

// How many source pixels along each side one pixel of the averaged picture
// stands for: as many as keep it at least four times the wanted size.
constexpr int kKeepFactor = 4;

// Averages `image` (32-bit or 24-bit RGB) over square blocks of `block`
// pixels; the last column and row of blocks take what is left. ARGB32 is
// averaged premultiplied, as Qt's smooth scaling does. Each row of blocks
// reads only its own source rows: the rows of blocks go in bands over the
// workers (a 24-megapixel photo's pass takes a fifth of a second on one
// processor, on the GUI thread while a photo opens).
QImage blockAverage(const QImage& image, int block)
{
    const QImage::Format format = image.format();
    const int width = image.width();
    const int height = image.height();
    const int outWidth = (width + block - 1) / block;
    const int outHeight = (height + block - 1) / block;
    const bool alpha = format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied;
    QImage out(outWidth, outHeight, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (out.isNull())
        return out;
    // Reached once here: scanLine() on the workers would each detach-check the image.
    uchar* const outBits = out.bits();
    const qsizetype outStep = out.bytesPerLine();
    displayBands().forRows(outHeight, [&](int firstRow, int endRow) {
        // Per block of the row: sums of B, G, R (premultiplied for ARGB32) and A.
        std::vector<uint64_t> sums(size_t(outWidth) * 4);
        for (int by = firstRow; by < endRow; ++by) {
            std::fill(sums.begin(), sums.end(), 0);
            const int y0 = by * block;
            const int y1 = std::min(height, y0 + block);
            for (int y = y0; y < y1; ++y) {
                const uchar* row = image.constScanLine(y);
                for (int bx = 0; bx < outWidth; ++bx) {
                    const int x0 = bx * block;
                    const int x1 = std::min(width, x0 + block);
                    uint64_t b = 0, g = 0, r = 0, a = 0;
                    if (format == QImage::Format_RGB888) {
                        for (const uchar* p = row + 3 * x0; p < row + 3 * x1; p += 3) {
                            r += p[0];
                            g += p[1];
                            b += p[2];
                        }
                        a = uint64_t(x1 - x0) * 255;
                    } else if (format == QImage::Format_ARGB32) {
                        // Premultiplied by alpha, scaled by 255 (divided out below).
                        for (const QRgb* p = reinterpret_cast<const QRgb*>(row) + x0,
                                       *e = reinterpret_cast<const QRgb*>(row) + x1;
                             p < e; ++p) {
                            const uint32_t al = qAlpha(*p);
                            b += qBlue(*p) * al;
                            g += qGreen(*p) * al;
                            r += qRed(*p) * al;
                            a += al;
                        }
                    } else {
                        for (const QRgb* p = reinterpret_cast<const QRgb*>(row) + x0,
                                       *e = reinterpret_cast<const QRgb*>(row) + x1;
                             p < e; ++p) {
                            b += qBlue(*p);
                            g += qGreen(*p);
                            r += qRed(*p);
                            a += qAlpha(*p);
                        }
                    }
                    uint64_t* s = &sums[size_t(bx) * 4];
                    s[0] += b;
                    s[1] += g;
                    s[2] += r;
                    s[3] += a;
                }
            }
            QRgb* dst = reinterpret_cast<QRgb*>(outBits + by * outStep);
            for (int bx = 0; bx < outWidth; ++bx) {
                const int x0 = bx * block;
                const uint64_t n = uint64_t(std::min(width, x0 + block) - x0) * uint64_t(y1 - y0);
                const uint64_t* s = &sums[size_t(bx) * 4];
                const uint64_t d = format == QImage::Format_ARGB32 ? n * 255 : n;
                auto mean = [](uint64_t sum, uint64_t count) { return int((sum + count / 2) / count); };
                const int a = format == QImage::Format_RGB32 || format == QImage::Format_RGB888 ? 255 : mean(s[3], n);
                dst[bx] = qRgba(std::min(a, mean(s[2], d)), std::min(a, mean(s[1], d)), std::min(a, mean(s[0], d)), a);
            }
        }
    });
    return out;
}

} // namespace

QImage smoothScaledCopy(const QImage& image, QSize size)
{
    const QImage::Format format = image.format();
    const bool direct = format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB888;
    if (image.isNull() || size.isEmpty())
        return QImage();
    if (!direct)
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int block = std::min(image.width() / (kKeepFactor * size.width()),
                               image.height() / (kKeepFactor * size.height()));
    if (block < 2)
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage averaged = blockAverage(image, block);
    if (averaged.isNull())
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return averaged.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage allocateLargeImage(int width, int height, QImage::Format format)
{
    return newPixelImage(width, height, format);
}

bool displayImageInto(const QImage& image, QImage* out)
{
    if (image.isNull() || image.format() != QImage::Format_RGB888 || out->format() != QImage::Format_RGB32
        || out->size() != image.size())
        return false;
    return rgb888ToRgb32(image, *out);
}

QImage displayImage(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return image;
    case QImage::Format_ARGB32: {
        if (!isOpaque(image))
            break;
        auto* keep = new QImage(image);
        return QImage(keep->constBits(), keep->width(), keep->height(), keep->bytesPerLine(),
                      QImage::Format_RGB32, releaseViewedImage, keep);
    }
    case QImage::Format_RGB888: {
        QImage out = allocateLargeImage(image.width(), image.height(), QImage::Format_RGB32);
        if (out.isNull() || !rgb888ToRgb32(image, out))
            break;
        return out;
    }
    default:
        break;
    }
    if (image.isNull())
        return image;
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
