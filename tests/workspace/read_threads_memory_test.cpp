// Opening a photo while memory runs short: a sound file whose picture cannot
// be made now is said to be too large, not unreadable, and opens once memory
// is back.
#include "IQReadThreads.h"
#include "short_of_memory.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTranslator>

namespace {

TEST(ReadThreadsMemory, PictureThatCannotBeMadeIsTooLargeNotUnreadable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":/qm/lustrel_en.qm")));
    QCoreApplication::installTranslator(&english);
    const QSize size(1500, 1000);
    // A 16-bit TIFF decodes into eight bytes a pixel, a JPEG into four.
    const struct {
        const char* name;
        QImage::Format format;
    } files[] = { { "deep.tif", QImage::Format_RGBA64 }, { "plain.jpg", QImage::Format_RGB32 } };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(QLatin1String(f.name));
        QImage picture(size, f.format);
        picture.fill(QColor(180, 120, 90));
        ASSERT_TRUE(QImageWriter(path).write(picture));

        QString error;
        QImage read;
        shortmem::refuseFreshAbove(4 * 1024 * 1024);
        read = IQImageReadThread::readImage(path, &error);
        shortmem::refuseFreshAbove(0);
        EXPECT_TRUE(read.isNull());
        EXPECT_EQ(error.toStdString(), "The picture is too large to edit (1500 x 1000 pixels).");

        error.clear();
        read = IQImageReadThread::readImage(path, &error);
        EXPECT_EQ(read.size(), size) << error.toStdString();
    }
    QCoreApplication::removeTranslator(&english);
}

} // namespace
