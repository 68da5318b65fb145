// Saved JPEG files keep full-resolution colour: every component sampled 1 x 1,
// read back from the file's frame header by libjpeg itself.
#include "JpegWriter.h"
#include "jpeg_header.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace {

struct Header {
    int components = 0;
    std::vector<int> factors; // h, v of each component
};

// The frame header of a JPEG file, read by libjpeg (which does not return on
// a damaged file: only files this program wrote are read here).
Header readHeader(const QByteArray& bytes)
{
    Header h;
    readJpegHeader(bytes, [&h](const jpeg_decompress_struct& cinfo) {
        h.components = cinfo.num_components;
        for (int c = 0; c < cinfo.num_components; ++c) {
            h.factors.push_back(cinfo.comp_info[c].h_samp_factor);
            h.factors.push_back(cinfo.comp_info[c].v_samp_factor);
        }
    });
    return h;
}

QImage fromTestImage(const testimg::Image& t)
{
    QImage out(t.width, t.height, QImage::Format_RGB888);
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            const uint8_t* p = t.px(x, y);
            out.setPixel(x, y, qRgb(p[0], p[1], p[2]));
        }
    return out;
}

int maxDiff(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    if (x.size() != y.size())
        return 256;
    int worst = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            worst = std::max({ worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                               std::abs(qBlue(p) - qBlue(q)) });
        }
    return worst;
}

// Columns two pixels wide alternating pure red and pure blue: colour detail
// that halved colour resolution smears into purple.
QImage colourStripes(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, y, (x / 2) % 2 ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
    return img;
}

} // namespace

TEST(JpegWriter, FullColourResolutionAndCloseRoundTrip)
{
    struct Case {
        const char* name;
        QImage image;
        int components;
        int tolerance;
    };
    QImage withAlpha = fromTestImage(testimg::rampX(17, 9, 3)).convertToFormat(QImage::Format_ARGB32);
    withAlpha.setPixel(3, 3, qRgba(200, 10, 10, 0)); // alpha is dropped, the colour kept
    const Case cases[] = {
        { "colour cube 64x8", fromTestImage(testimg::colourCube(4)), 3, 12 },
        { "ramp, odd size", fromTestImage(testimg::rampY(33, 21, 3)), 3, 4 },
        { "alpha dropped", withAlpha, 3, 24 },
        { "one pixel", QImage(1, 1, QImage::Format_RGB32), 3, 3 },
        { "grey stays one component", fromTestImage(testimg::rampX(19, 7, 3)).convertToFormat(QImage::Format_Grayscale8),
          1, 3 },
        { "colour stripes", colourStripes(31, 16), 3, 24 },
    };
    for (const Case& k : cases) {
        QImage src = k.image;
        if (k.image.width() == 1)
            src.fill(qRgb(30, 160, 90));
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(encodeJpeg444(src, 95, &bytes, &error)) << k.name << ": " << error.toStdString();
        EXPECT_TRUE(error.isEmpty()) << k.name;
        const Header h = readHeader(bytes);
        EXPECT_EQ(h.components, k.components) << k.name;
        for (int f : h.factors)
            EXPECT_EQ(f, 1) << k.name;
        const QImage back = QImage::fromData(bytes, "JPEG");
        ASSERT_EQ(back.size(), src.size()) << k.name;
        EXPECT_LE(maxDiff(back, src), k.tolerance) << k.name;
    }
    // A transparent pixel keeps its colour rather than turning black.
    QByteArray bytes;
    QString error;
    ASSERT_TRUE(encodeJpeg444(withAlpha, 95, &bytes, &error));
    EXPECT_GT(qRed(QImage::fromData(bytes, "JPEG").pixel(3, 3)), 150);
}

// A picture in another layout than the encoder's is converted a band of rows
// at a time as it is encoded: the file is byte for byte the one its whole
// conversion gives, at band edges and in the last, shorter band too.
TEST(JpegWriter, ConvertedPicturesEncodeAsTheirWholeConversion)
{
    QImage indexed(23, 70, QImage::Format_Indexed8);
    indexed.setColorTable({ qRgb(10, 200, 30), qRgb(250, 20, 90), qRgb(0, 0, 255) });
    QImage greyIndexed(23, 70, QImage::Format_Indexed8);
    greyIndexed.setColorTable({ qRgb(0, 0, 0), qRgb(128, 128, 128), qRgb(255, 255, 255) });
    for (QImage* img : { &indexed, &greyIndexed })
        for (int y = 0; y < img->height(); ++y)
            for (int x = 0; x < img->width(); ++x)
                img->setPixel(x, y, (x * 7 + y * 3) % 3);
    // Colours that change along both axes, some of them see-through.
    auto pattern = [](int w, int h, QImage::Format format) {
        QImage img(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, qRgba(7 * x % 256, 3 * y % 256, (x * y) % 256, (x + y) % 9 ? 255 : 40));
        return img.convertToFormat(format);
    };
    QImage mono = colourStripes(29, 130).convertToFormat(QImage::Format_Mono);
    const QImage cases[] = {
        pattern(37, 100, QImage::Format_ARGB32),
        pattern(31, 64, QImage::Format_RGB32),
        pattern(17, 65, QImage::Format_RGB16),
        pattern(19, 1, QImage::Format_ARGB32_Premultiplied),
        indexed,
        greyIndexed,
        mono,
    };
    for (const QImage& img : cases) {
        const bool grey = img.format() == QImage::Format_Mono || (img.format() == QImage::Format_Indexed8 && img.allGray());
        const QImage whole = img.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        QByteArray banded, expected;
        QString error;
        ASSERT_TRUE(encodeJpeg444(img, 95, &banded, &error)) << img.format() << ": " << error.toStdString();
        ASSERT_TRUE(encodeJpeg444(whole, 95, &expected, &error)) << img.format();
        EXPECT_EQ(banded, expected) << "format " << img.format() << ", " << img.width() << " x " << img.height();
    }
}

TEST(JpegWriter, KeepsColourEdgesThatSubsamplingLoses)
{
    // The reason for the writer: Qt's own at the same quality halves the
    // colour resolution and the stripes lose most of their colour.
    const QImage stripes = colourStripes(32, 16);
    QByteArray ours;
    QString error;
    ASSERT_TRUE(encodeJpeg444(stripes, 95, &ours, &error));
    QByteArray qts;
    QBuffer buffer(&qts);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(stripes.save(&buffer, "JPEG", 95));
    const int oursError = maxDiff(QImage::fromData(ours, "JPEG"), stripes);
    const int qtError = maxDiff(QImage::fromData(qts, "JPEG"), stripes);
    EXPECT_LE(oursError, 24);
    EXPECT_GE(qtError, 3 * oursError);
}

TEST(JpegWriter, NullPictureIsRefusedAndLeavesTheOutput)
{
    QByteArray out("kept");
    QString error;
    EXPECT_FALSE(encodeJpeg444(QImage(), 95, &out, &error));
    EXPECT_EQ(out, QByteArray("kept"));
    EXPECT_FALSE(error.isEmpty());
}
