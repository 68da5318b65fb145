/*
 * Checks the helpers that prepare pictures for drawing: conversion to a drawable format,
 * allocation of large pixel blocks and smooth shrinking. The sources are computed rather than
 * loaded, so each run compares the same pixels. Conversion must reproduce opaque pixels exactly
 * and share the source's memory where the table says so, while shrinking is measured against Qt's
 * own scaling with a small tolerance. Empty or impossible requests must give a null image.
 */
#include "DisplayImage.h"

#include <QColor>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// Gives the requested alpha to the single pixel (3, 2) and leaves the rest opaque, so a conversion
// that overlooks one see-through pixel is caught. The picture must be at least 4 wide and 3 high
// to contain that pixel.
QImage pattern(int w, int h, QImage::Format f, int alpha)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba((x * 37 + y) & 255, (y * 53 + 7) & 255, (x * y) & 255, x == 3 && y == 2 ? alpha : 255));
    return img.convertToFormat(f);
}

TEST(DisplayImage, SamePixelsInADrawableFormat)
{
    struct Case { QImage::Format in; int alpha; QImage::Format out; bool shared; };
    const Case cases[] = {
        { QImage::Format_ARGB32, 255, QImage::Format_RGB32, true },
        { QImage::Format_ARGB32, 128, QImage::Format_ARGB32_Premultiplied, false },
        { QImage::Format_RGB32, 255, QImage::Format_RGB32, true },
        { QImage::Format_RGB888, 255, QImage::Format_RGB32, false },
        { QImage::Format_Grayscale8, 255, QImage::Format_ARGB32_Premultiplied, false },
    };
    for (const Case& c : cases) {
        // 37 rows: the conversion goes in bands of rows.
        for (int w : { 4, 7, 33 }) {
            const int h = w == 33 ? 37 : 5;
            const QImage src = pattern(w, h, c.in, c.alpha);
            const QImage out = displayImage(src);
            ASSERT_EQ(out.format(), c.out) << c.in << " width " << w;
            ASSERT_EQ(out.size(), src.size());
            // Equal addresses mean that the pixels were shared, not copied. constBits is needed
            // for this, as bits would detach a shared image and make the addresses differ.
            EXPECT_EQ(out.constBits() == src.constBits(), c.shared) << c.in;
            const QImage a = out.convertToFormat(QImage::Format_ARGB32);
            const QImage b = src.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    // Premultiplying by an alpha such as 128 rounds the colours, so only opaque
                    // pixels can be expected back exactly.
                    if (qAlpha(b.pixel(x, y)) == 255) {
                        ASSERT_EQ(a.pixel(x, y), b.pixel(x, y)) << c.in << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(DisplayImage, LargeImageBlockAndRefusals)
{
    QImage big = allocateLargeImage(3000, 2001, QImage::Format_RGB32);
    ASSERT_FALSE(big.isNull());
    // 3000 pixels of 4 bytes each, with no padding at the end of the row.
    EXPECT_EQ(big.bytesPerLine(), 12000);
    big.fill(Qt::red);
    EXPECT_EQ(big.pixelColor(2999, 2000), QColor(Qt::red));
    QImage copy = big; // shares, and the block lives until the last user goes
    big = QImage();
    EXPECT_EQ(copy.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(allocateLargeImage(0, 10, QImage::Format_RGB32).isNull());
    // One row would take 2^30 * 4 = 2^32 bytes, more than the int that holds a QImage's bytes per
    // line can express.
    EXPECT_TRUE(allocateLargeImage(1 << 30, 4, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(displayImage(QImage()).isNull());
}

} // namespace

namespace {

// A photo-like picture: gradients, a sharp edge and fine seeded noise, with
// alpha varying over it when asked.
QImage photoLike(int w, int h, QImage::Format f, bool varyAlpha)
{
    QImage img(w, h, QImage::Format_ARGB32);
    uint32_t s = 2024u;
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The unsigned arithmetic wraps at 32 bits, and with the fixed seed the noise is the
            // same on each run. The top four bits, less 8, give n from -8 to 7.
            s = s * 1664525u + 1013904223u;
            const int n = int(s >> 28) - 8;
            const int edge = x < w / 3 ? 40 : 0;
            // The noise can push a channel out of range: green in row 0 with n = -8 would be -8
            // without the bound.
            const int r = qBound(0, x * 200 / w + edge + n, 255);
            const int g = qBound(0, y * 220 / h + n, 255);
            const int b = qBound(0, (x + y) * 255 / (w + h) + n, 255);
            // Varying alpha runs from 60 at the left to 249 at the right, so no pixel is then
            // fully opaque or fully clear.
            const int a = varyAlpha ? 60 + (x * 190 / w) : 255;
            row[x] = qRgba(r, g, b, a);
        }
    }
    return img.convertToFormat(f);
}

} // namespace

// Small copies of large pictures: the same size and format as Qt's smooth
// scaling gives, and pixels within a step or two of its own.
TEST(DisplayImage, SmoothScaledCopyMatchesQtScaling)
{
    struct Case { QImage::Format in; bool alpha; int w; int h; QSize size; };
    const Case cases[] = {
        { QImage::Format_ARGB32, false, 1603, 1201, QSize(96, 72) },   // averaged, blocks left over
        { QImage::Format_ARGB32, true, 1603, 1201, QSize(96, 72) },    // alpha averaged premultiplied
        { QImage::Format_RGB888, false, 1200, 1603, QSize(72, 96) },   // the effects' 24-bit copy
        { QImage::Format_RGB32, false, 2000, 1000, QSize(120, 60) },
        { QImage::Format_ARGB32_Premultiplied, true, 1000, 1000, QSize(96, 96) },
        { QImage::Format_ARGB32, false, 500, 400, QSize(120, 96) },    // too small to average: Qt's own
        { QImage::Format_Grayscale8, false, 1600, 1200, QSize(96, 72) }, // other formats: Qt's own
    };
    for (const Case& c : cases) {
        const QImage src = photoLike(c.w, c.h, c.in, c.alpha);
        const QImage want = src.scaled(c.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage got = smoothScaledCopy(src, c.size);
        ASSERT_EQ(got.size(), c.size) << c.in;
        // Size and format must match before pixels are compared: a smaller result would be read
        // outside its bounds, and channel values are comparable only within one format.
        ASSERT_EQ(got.format(), want.format()) << c.in;
        int worst = 0;
        for (int y = 0; y < c.size.height(); ++y) {
            for (int x = 0; x < c.size.width(); ++x) {
                const QRgb a = got.pixel(x, y);
                const QRgb b = want.pixel(x, y);
                worst = std::max({ worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                   std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b)) });
            }
        }
        // The limit applies to the largest difference in any channel of any pixel, so one bad
        // block at an edge fails the case instead of vanishing in an average.
        EXPECT_LE(worst, 3) << c.in << " " << c.w << "x" << c.h;
    }
    EXPECT_TRUE(smoothScaledCopy(QImage(), QSize(96, 96)).isNull());
    EXPECT_TRUE(smoothScaledCopy(photoLike(800, 800, QImage::Format_RGB32, false), QSize(0, 10)).isNull());
}
