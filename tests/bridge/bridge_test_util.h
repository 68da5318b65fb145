// Helpers shared by the bridge tests: Qt images from the tiny test images and
// pixel comparisons. The tests look at the records and codes the bridge
// exchanges with the engines, so they see the engine's core header, which the
// bridge keeps to itself.
#pragma once

#include "engine_core.h"
#include "test_images.h"

#include <QImage>

#include <cstdlib>
#include <gtest/gtest.h>

namespace bridgetest {

// A Format_ARGB32 image whose B,G,R bytes come from a 3-channel test image
// (alpha 255).
inline QImage argbFrom(const testimg::Image& img)
{
    QImage out(img.width, img.height, QImage::Format_ARGB32);
    for (int y = 0; y < img.height; ++y) {
        uchar* d = out.scanLine(y);
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.px(x, y);
            d[4 * x] = p[0];
            d[4 * x + 1] = p[1];
            d[4 * x + 2] = p[2];
            d[4 * x + 3] = 255;
        }
    }
    return out;
}

inline QImage greyImage(int width, int height, int level)
{
    QImage out(width, height, QImage::Format_ARGB32);
    out.fill(qRgb(level, level, level));
    return out;
}

// Largest difference of any colour component between two images of the same
// size (any formats); -1 when the sizes differ.
inline int maxDiff(const QImage& a, const QImage& b)
{
    if (a.size() != b.size()) {
        // Different sizes are never "close": the comparison itself fails.
        ADD_FAILURE() << "images differ in size: " << a.width() << "x" << a.height() << " and " << b.width()
                      << "x" << b.height();
        return 256;
    }
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q))});
        }
    return worst;
}

} // namespace bridgetest
