// Quick effects: the known answers of each look on single colours, in every
// image format the effects meet, and the hand-over into B,G,R buffers.
#include "IQEffectEngine.h"
#include "engine_core.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <QColor>

#include <cstring>
#include <functional>

namespace {

QImage solidImage(int w, int h, QRgb c, QImage::Format format)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img.convertToFormat(format);
}

struct Known {
    const char* name;
    std::function<QImage(const QImage&)> fn;
    QRgb in;
    QRgb out;
};

} // namespace

TEST(QuickEffects, KnownAnswersInEveryFormat)
{
    const Known cases[] = {
        {"warm", [](const QImage& i) { return effectWarm(i, 30); }, qRgb(250, 10, 0), qRgb(255, 40, 0)},
        {"cool", [](const QImage& i) { return effectCool(i, 30); }, qRgb(0, 0, 240), qRgb(0, 0, 255)},
        {"grey red", effectGreyscale, qRgb(255, 0, 0), qRgb(76, 76, 76)},
        {"grey green", effectGreyscale, qRgb(0, 255, 0), qRgb(150, 150, 150)},
        {"grey one", effectGreyscale, qRgb(1, 1, 1), qRgb(1, 1, 1)},
        {"old white", effectOldPhoto, qRgb(255, 255, 255), qRgb(255, 255, 238)},
        {"old black", effectOldPhoto, qRgb(0, 0, 0), qRgb(0, 0, 0)},
        {"sepia 100", effectSepia, qRgb(100, 100, 100), qRgb(117, 83, 55)},
        {"sepia white", effectSepia, qRgb(255, 255, 255), qRgb(255, 213, 142)},
        {"invert", effectInvert, qRgb(10, 200, 255), qRgb(245, 55, 0)},
        {"grey average", effectGreyAverage, qRgb(10, 20, 31), qRgb(20, 20, 20)},
        {"threshold at 384", effectThreshold, qRgb(128, 128, 128), qRgb(255, 255, 255)},
        {"threshold below", effectThreshold, qRgb(128, 128, 127), qRgb(0, 0, 0)},
        {"brighten", [](const QImage& i) { return effectBrighten(i, -100); }, qRgb(50, 150, 250), qRgb(0, 50, 150)},
        {"levels", [](const QImage& i) { return effectLevels(i, 150, 10); }, qRgb(100, 200, 0), qRgb(10, 160, 0)},
    };
    for (QImage::Format format : {QImage::Format_RGB888, QImage::Format_RGB32, QImage::Format_ARGB32,
                                  QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB16}) {
        for (const Known& k : cases) {
            if (format == QImage::Format_RGB16)
                continue; // 5-6-5 cannot hold the inputs exactly
            const QImage src = solidImage(3, 2, k.in, format);
            const QImage out = k.fn(src);
            ASSERT_EQ(out.format(), format) << k.name;
            ASSERT_EQ(out.size(), src.size()) << k.name;
            EXPECT_EQ(out.pixel(2, 1), k.out) << k.name << " format " << format;
        }
    }
}

TEST(QuickEffects, SepiaAndThresholdKeepAlpha)
{
    const QImage src = solidImage(2, 2, qRgba(100, 100, 100, 80), QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(effectSepia(src).pixel(0, 0)), 80);
    EXPECT_EQ(qAlpha(effectThreshold(src).pixel(0, 0)), 80);
    EXPECT_EQ(qAlpha(effectWarm(src, 30).pixel(0, 0)), 255);
}

TEST(QuickEffects, MetalIsTheDarkGreyBlendedAtHalf)
{
    // White lowered by 100 is grey 155; half of it over white gives 205.
    const QImage out = effectMetal(solidImage(4, 3, qRgb(255, 255, 255), QImage::Format_RGB888));
    ASSERT_EQ(out.format(), QImage::Format_RGB888);
    const QRgb p = out.pixel(1, 1);
    EXPECT_NEAR(qRed(p), 205, 1);
    EXPECT_NEAR(qGreen(p), 205, 1);
    EXPECT_NEAR(qBlue(p), 205, 1);
}

TEST(QuickEffects, ContourDarkensOnlyWherePartialTapsMeetTheBorder)
{
    const QImage grey = effectContour(solidImage(6, 5, qRgb(90, 90, 90), QImage::Format_RGB32));
    ASSERT_EQ(grey.format(), QImage::Format_RGB888);
    // Inside every tap sum cancels. Along the last two columns and rows the
    // sums lose taps: 4 grey levels of magnitude, 2 in the far corner and
    // the maximum, 6, one pixel in from it.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            int level = 255;
            if (x == 4 && y == 3)
                level = 0;
            else if (x == 5 && y == 4)
                level = 255 - 2 * 255 / 6;
            else if (x >= 4 || y >= 3)
                level = 255 - 4 * 255 / 6;
            EXPECT_EQ(grey.pixel(x, y), qRgb(level, level, level)) << x << "," << y;
        }
    const QImage black = effectContour(solidImage(4, 4, qRgb(0, 0, 0), QImage::Format_RGB888));
    EXPECT_EQ(black.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(black.pixel(3, 3), qRgb(0, 0, 0));
}

TEST(QuickEffects, ApplyByIndex)
{
    const QImage src = solidImage(2, 2, qRgb(250, 10, 0), QImage::Format_RGB888);
    EXPECT_EQ(IQEffectEngine::apply(src, 0).constBits(), src.constBits()); // shared, not copied
    EXPECT_EQ(IQEffectEngine::apply(src, 1).pixel(0, 0), qRgb(255, 40, 0));
    EXPECT_TRUE(IQEffectEngine::apply(src, 8).isNull());
    EXPECT_TRUE(IQEffectEngine::apply(src, -1).isNull());
    for (int i = 0; i < IQEffectEngine::EffectCount; ++i)
        EXPECT_FALSE(IQEffectEngine::apply(src, i).isNull()) << i;
}

TEST(QuickEffects, SourceAndBufferHandOver)
{
    // B,G,R in, R,G,B in the kept source, B,G,R back out.
    const testimg::Image img = testimg::random(5, 3, 3, 4u);
    IQEffectEngine fx;
    fx.setSource(img.data.data(), img.width, img.height, img.stride);
    ASSERT_EQ(fx.source.format(), QImage::Format_RGB888);
    const uint8_t* p = img.px(2, 1);
    EXPECT_EQ(fx.source.pixel(2, 1), qRgb(p[2], p[1], p[0]));

    testimg::Image out = testimg::solid(5, 3, {0, 0, 0});
    EXPECT_EQ(fx.processToBuffer(out.data.data(), 5, 3, out.stride), 0);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(std::memcmp(out.row(y), img.row(y), 15), 0) << y;

    // An unknown effect draws nothing.
    fx.setEffect(8);
    testimg::Image untouched = testimg::solid(5, 3, {7, 7, 7});
    EXPECT_EQ(fx.processToBuffer(untouched.data.data(), 5, 3, untouched.stride), 0);
    EXPECT_EQ(untouched.px(4, 2)[0], 7);

    // A smaller buffer receives only the overlap: 2 x 2 pixels in a guarded block.
    fx.setEffect(IQEffectEngine::Greyscale);
    testimg::GuardedBuffer small(2 * 8, 3);
    EXPECT_EQ(fx.processToBuffer(small.data(), 2, 2, 8), 0);
    EXPECT_TRUE(small.guardsIntact());
    const uint8_t* q = img.px(1, 1);
    const int y11 = (299 * q[2] + 587 * q[1] + 114 * q[0] + 500) / 1000;
    EXPECT_EQ(small.data()[8 + 3], y11);
    EXPECT_EQ(small.data()[6], 0); // bytes past the two pixels of a row stay as they were

    // The controller's render takes only a render that covers the buffer and
    // otherwise leaves it untouched.
    testimg::Image wide = testimg::solid(6, 3, {7, 7, 7});
    EXPECT_EQ(fx.render(wide.data.data(), 6, 3, wide.stride), ENGINE_ERR_SIZE);
    fx.setEffect(8);
    EXPECT_EQ(fx.render(wide.data.data(), 5, 3, wide.stride), ENGINE_ERR_FAILED);
    EXPECT_EQ(IQEffectEngine().render(wide.data.data(), 5, 3, wide.stride), ENGINE_ERR_FAILED);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(wide.px(x, y)[1], 7);
    fx.setEffect(IQEffectEngine::NoEffect);
    EXPECT_EQ(fx.render(wide.data.data(), 5, 3, wide.stride), 0);
    EXPECT_EQ(std::memcmp(wide.row(2), img.row(2), 15), 0);
}

TEST(QuickEffects, HelpersAndUnusedLooks)
{
    EXPECT_EQ(clampInt(0, 300, 255), 255);
    EXPECT_EQ(clampInt(0, -5, 255), 0);
    EXPECT_EQ(clampInt(0, 17, 255), 17);
    EXPECT_EQ(max3(1, 9, 4), 9);
    EXPECT_EQ(min3(3, -2, 8), -2);

    const QImage src = solidImage(3, 3, qRgb(100, 150, 50), QImage::Format_RGB888);
    // 16 G + 11 R + 5 B = 3750 < 4128: black.
    EXPECT_EQ(effectBinarize(src).pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(effectSetAlpha(40, src).pixel(1, 1), qRgba(100, 150, 50, 40));
    // A uniform image has no edges to sharpen and no outline.
    EXPECT_EQ(effectSharpen(src).pixel(1, 1), qRgb(100, 150, 50));
    EXPECT_EQ(effectOutline(src).pixel(1, 1), qRgb(255, 255, 255));
    // No saturation change keeps grey and colour alike.
    EXPECT_EQ(effectSaturation(src, 0).pixel(0, 0), qRgb(100, 150, 50));
    const QImage grey = solidImage(2, 2, qRgb(9, 9, 9), QImage::Format_RGB888);
    EXPECT_EQ(effectSaturation(grey, 100).pixel(0, 0), qRgb(9, 9, 9));
    // A nearly grey pixel at full saturation: its spread is too small for the
    // scale (s = 128 / 201 truncates to 0); it takes the push of s = 1.
    const QImage nearlyGrey = solidImage(1, 1, qRgb(100, 101, 100), QImage::Format_RGB888);
    EXPECT_EQ(effectSaturation(nearlyGrey, 100).pixel(0, 0), qRgb(100, 228, 100));

    QImage lr = solidImage(2, 1, qRgb(0, 0, 0), QImage::Format_RGB888);
    lr.setPixel(0, 0, qRgb(255, 0, 0));
    EXPECT_EQ(effectMirrorHorizontal(lr).pixel(1, 0), qRgb(255, 0, 0));
}
