// A save that runs out of memory while the file is encoded fails with a
// reason and leaves the target alone; it does not end the program.
#include "JpegWriter.h"
#include "PhotoFileWriter.h"
#include "short_of_memory.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <random>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Noise: it does not compress, so the encoded file outgrows the limit.
QImage noisePhoto(int width, int height)
{
    QImage img(width, height, QImage::Format_ARGB32);
    std::mt19937 gen(7);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xff000000u | (gen() & 0xffffffu);
    }
    return img;
}

TEST(PhotoFileWriterMemory, EncodingShortOfMemoryFailsAndKeepsTheTarget)
{
    const QImage photo = noisePhoto(1024, 768);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* suffix : { "tif", "png" }) {
        SCOPED_TRACE(suffix);
        const QString path = dir.filePath(QStringLiteral("saved.") + QLatin1String(suffix));
        const QByteArray before("the file saved before");
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            ASSERT_EQ(old.write(before), before.size());
        }
        QString error;
        bool written;
        {
#if defined(__SANITIZE_ADDRESS__)
            // Qt's PNG writer keeps a row buffer of its own when libpng
            // reports the failed write; that one is not the program's to free.
            const bool qtKeepsARow = std::strcmp(suffix, "png") == 0;
            if (qtKeepsARow)
                __lsan_disable();
#endif
            shortmem::refuseGrowthAbove(256 * 1024);
            written = writePhotoFile(photo, QString(), path, &error);
            shortmem::refuseGrowthAbove(0);
#if defined(__SANITIZE_ADDRESS__)
            if (qtKeepsARow)
                __lsan_enable();
#endif
        }
        EXPECT_FALSE(written);
        EXPECT_EQ(error.toStdString(), "there is not enough memory");
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before);
        // With the memory back, the same save goes through.
        error.clear();
        EXPECT_TRUE(writePhotoFile(photo, QString(), path, &error)) << error.toStdString();
    }
}

// Qt's TIFF writer copies the picture in strips and, when a strip's copy
// cannot be made, tries it again forever: the save hung with its waiting
// dialog up and the window could not be closed. The picture itself is in
// memory; only blocks of a strip's size are refused.
TEST(PhotoFileWriterMemory, TiffStripsThatCannotBeMadeFailTheSaveInsteadOfHanging)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("saved.tif"));
    for (const bool seeThrough : { false, true }) {
        SCOPED_TRACE(seeThrough ? "with see-through pixels" : "opaque");
        // 3000 x 2000: two strips of 1000 rows, a 12 MB copy each.
        QImage photo(3000, 2000, QImage::Format_ARGB32);
        ASSERT_FALSE(photo.isNull());
        photo.fill(seeThrough ? qRgba(90, 120, 150, 128) : qRgb(90, 120, 150));
        QString error;
        shortmem::refuseFreshAbove(8 * 1024 * 1024);
        const bool written = writePhotoFile(photo, QString(), path, &error);
        shortmem::refuseFreshAbove(0);
        EXPECT_FALSE(written);
        EXPECT_EQ(error.toStdString(), "there is not enough memory");
        EXPECT_FALSE(QFile::exists(path));
        // With the memory back, the same save goes through.
        error.clear();
        EXPECT_TRUE(writePhotoFile(photo, QString(), path, &error)) << error.toStdString();
        EXPECT_EQ(QImage(path).size(), photo.size());
        QFile::remove(path);
    }
}

// libjpeg's own words for running out of memory ("Insufficient memory
// (case 4)") tell a user nothing: the reason says what happened.
TEST(PhotoFileWriterMemory, JpegShortOfMemorySaysSo)
{
    // Already in the encoder's layout, so the encoder's own buffers are the
    // first large blocks asked for.
    const QImage photo = noisePhoto(1024, 768).convertToFormat(QImage::Format_RGB888);
    QByteArray bytes;
    QString error;
    shortmem::refuseFreshAbove(1024 * 1024);
    const bool encoded = encodeJpeg444(photo, 95, &bytes, &error);
    shortmem::refuseFreshAbove(0);
    EXPECT_FALSE(encoded);
    EXPECT_EQ(error.toStdString(), "not enough memory to encode the picture");
    EXPECT_TRUE(bytes.isEmpty());
}

} // namespace
