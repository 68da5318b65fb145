#include "DisplayImage.h"

#include "IQBandPool.h"
#include "IQImageConvert.h"

#include <libyuv/convert_argb.h>

#include <atomic>
#include <cstdint>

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

// libyuv's "RAW" is R, G, B in memory, QImage's RGB888; its ARGB is the
// B, G, R, A memory order of RGB32 with alpha 255. The rows go in bands over
// the worker pool: the destination is a fresh block, and first touching the
// hundred megabytes of a large photo costs the system more than the
// conversion itself, a cost that threads share out.
bool rgb888ToRgb32(const QImage& src, QImage& dst)
{
    static IQBandPool bands;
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

} // namespace

QImage allocateLargeImage(int width, int height, QImage::Format format)
{
    return newPixelImage(width, height, format);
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
