#include "DisplayImage.h"

#include <QColor>
#include <gtest/gtest.h>

namespace {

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
            EXPECT_EQ(out.constBits() == src.constBits(), c.shared) << c.in;
            const QImage a = out.convertToFormat(QImage::Format_ARGB32);
            const QImage b = src.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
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
    EXPECT_EQ(big.bytesPerLine(), 12000);
    big.fill(Qt::red);
    EXPECT_EQ(big.pixelColor(2999, 2000), QColor(Qt::red));
    QImage copy = big; // shares, and the block lives until the last user goes
    big = QImage();
    EXPECT_EQ(copy.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(allocateLargeImage(0, 10, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(allocateLargeImage(1 << 30, 4, QImage::Format_RGB32).isNull());
    EXPECT_TRUE(displayImage(QImage()).isNull());
}

} // namespace
