#include "IQReadThreads.h"
#include "QProgressIndicator.h"
#include "block_picture.h"
#include "not_plain_files.h"
#include "viewer_fixture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <QtPlugin>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "exiv2_quiet.h"
#include "temp_file.h"

Q_IMPORT_PLUGIN(QRawPlugin)

namespace {

// 6 x 4 blocks of 8 x 8 pixels: the top-left block red, the top-right one
// blue, the rest grey (blocks, so that JPEG keeps the colours).
QImage marked()
{
    return blockPicture({ { QPoint(0, 0), qRgb(255, 0, 0) }, { QPoint(5, 0), qRgb(0, 0, 255) } });
}

// The marked picture encoded as JPEG (quality -1: Qt's default); empty when
// the encoder fails.
QByteArray markedJpeg(int quality)
{
    QByteArray jpeg;
    QBuffer buf(&jpeg);
    buf.open(QIODevice::WriteOnly);
    if (!marked().save(&buf, "JPEG", quality))
        return QByteArray();
    return jpeg;
}

QPoint block(QPoint p) { return QPoint(p.x() * 8 + 4, p.y() * 8 + 4); }

// The file strip's tile of the file at path, as the strip draws it (120 x 120).
QImage tileOf(const QString& path)
{
    IQIconReadThread tile(path, 0);
    QImage tileImage;
    QObject::connect(&tile, &IQIconReadThread::readFinished,
                     [&tileImage](const QIcon& icon, int) { tileImage = icon.pixmap(120, 120).toImage(); });
    tile.run();
    return tileImage;
}

// Where the centre of block b of a picture of `blocks` 8 x 8 blocks lies in
// its tile (the picture fitted into 110 x 110, never enlarged over 8 times).
QPoint tilePointOfBlock(QSize blocks, QPoint b)
{
    const QSize fitted = blocks.scaled(110, 110, Qt::KeepAspectRatio).boundedTo(blocks * 8);
    const QPoint origin(5 + (110 - fitted.width()) / 2, (110 - fitted.height()) / 2);
    return origin + QPoint((b.x() * 2 + 1) * fitted.width() / (blocks.width() * 2),
                           (b.y() * 2 + 1) * fitted.height() / (blocks.height() * 2));
}

TEST(ImageReadThread, DeliversOwnSizeAsArgb32)
{
    QTemporaryDir dir;
    QImage img(33, 21, QImage::Format_RGB888);
    img.fill(qRgb(10, 200, 30));
    const QString path = dir.filePath(QStringLiteral("odd.png"));
    ASSERT_TRUE(img.save(path));
    IQImageReadThread t(path);
    QSignalSpy done(&t, &IQImageReadThread::readFinished);
    QSignalSpy failed(&t, &IQImageReadThread::readFailed);
    t.start();
    ASSERT_TRUE(t.wait(10000));
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    const QImage out = done.first().at(0).value<QImage>();
    EXPECT_EQ(out.size(), QSize(33, 21));
    EXPECT_EQ(out.format(), QImage::Format_ARGB32);
    EXPECT_EQ(out.pixel(32, 20), qRgb(10, 200, 30));
}

TEST(ImageReadThread, AppliesEveryOrientation)
{
    QTemporaryDir dir;
    // A wide-gamut photo: turned, it is still in its colour space.
    const QColorSpace adobe(QColorSpace::AdobeRgb);
    QImage stored = marked();
    stored.setColorSpace(adobe);
    // Where the red and blue corners of the stored picture end up once its
    // orientation tag is applied.
    struct Case { QImageIOHandler::Transformations t; QSize size; QPoint red, blue; };
    const Case cases[] = {
        { QImageIOHandler::TransformationNone, QSize(6, 4), QPoint(0, 0), QPoint(5, 0) },
        { QImageIOHandler::TransformationMirror, QSize(6, 4), QPoint(5, 0), QPoint(0, 0) },
        { QImageIOHandler::TransformationRotate180, QSize(6, 4), QPoint(5, 3), QPoint(0, 3) },
        { QImageIOHandler::TransformationFlip, QSize(6, 4), QPoint(0, 3), QPoint(5, 3) },
        { QImageIOHandler::TransformationFlipAndRotate90, QSize(4, 6), QPoint(0, 0), QPoint(0, 5) },
        { QImageIOHandler::TransformationRotate90, QSize(4, 6), QPoint(3, 0), QPoint(3, 5) },
        { QImageIOHandler::TransformationMirrorAndRotate90, QSize(4, 6), QPoint(3, 5), QPoint(3, 0) },
        { QImageIOHandler::TransformationRotate270, QSize(4, 6), QPoint(0, 5), QPoint(0, 0) },
    };
    // JPEG and TIFF through Qt's readers; PNG and WebP, whose Qt readers
    // ignore the Exif orientation, with the tag written into the file
    // afterwards.
    for (const char* format : { "jpg", "tif", "png", "webp" }) {
        int exifOrientation = 0;
        for (const Case& c : cases) {
            ++exifOrientation; // the cases are in Exif order, 1 to 8
            SCOPED_TRACE(std::string(format) + " orientation " + std::to_string(exifOrientation));
            const QString path = dir.filePath(QStringLiteral("o%1.%2").arg(int(c.t)).arg(QLatin1String(format)));
            QImageWriter w(path);
            w.setQuality(100);
            const bool readerTurns = qstrcmp(format, "jpg") == 0 || qstrcmp(format, "tif") == 0;
            if (readerTurns)
                w.setTransformation(c.t);
            ASSERT_TRUE(w.write(stored));
            if (!readerTurns) {
                auto img = Exiv2::ImageFactory::open(path.toStdString());
                img->readMetadata();
                Exiv2::ExifData exif;
                exif["Exif.Image.Orientation"] = uint16_t(exifOrientation);
                img->setExifData(exif);
                img->writeMetadata();
            }
            QString error;
            const QImage out = IQImageReadThread::readImage(path, &error);
            ASSERT_EQ(out.size(), c.size * 8);
            EXPECT_GT(qRed(out.pixel(block(c.red))), 200);
            EXPECT_GT(qBlue(out.pixel(block(c.blue))), 200);
            // In the colour space the file states (Qt's JPEG writer turns the
            // pixels itself, and leaves the colour space behind).
            QImageReader unturned(path);
            unturned.setAutoTransform(false);
            const QColorSpace stated = unturned.read().colorSpace();
            if (!readerTurns || c.t == QImageIOHandler::TransformationNone) {
                ASSERT_EQ(stated, adobe);
            }
            EXPECT_EQ(out.colorSpace(), stated);
            // The file strip's tile shows it the same way up.
            const QImage tileImage = tileOf(path);
            ASSERT_FALSE(tileImage.isNull());
            EXPECT_GT(qRed(tileImage.pixel(tilePointOfBlock(c.size, c.red))), 150);
        }
    }
}

// An Exif segment (little-endian) whose main directory and thumbnail
// directory state the given orientations; 0 leaves a directory without one.
QByteArray exifOrientationSegment(uint16_t mainOrientation, uint16_t thumbnailOrientation)
{
    QByteArray tiff("II*\0", 4);
    const auto u16 = [&tiff](uint16_t v) { tiff.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&u16](uint32_t v) {
        u16(uint16_t(v & 0xFFFF));
        u16(uint16_t(v >> 16));
    };
    const auto directory = [&](uint16_t orientation, uint32_t next) {
        u16(orientation ? 2 : 1);
        if (orientation) {
            u16(0x0112); // orientation, one SHORT
            u16(3);
            u32(1);
            u32(orientation);
        }
        u16(0x011A); // x resolution, one RATIONAL (72 / 1, stored at the end)
        u16(5);
        u32(1);
        u32(0); // patched below
        u32(next);
    };
    const uint32_t mainSize = 2 + 12 * (mainOrientation ? 2 : 1) + 4;
    const uint32_t thumbnailSize = 2 + 12 * (thumbnailOrientation ? 2 : 1) + 4;
    const uint32_t rationalAt = 8 + mainSize + thumbnailSize;
    u32(8);
    directory(mainOrientation, 8 + mainSize);
    directory(thumbnailOrientation, 0);
    u32(72);
    u32(1);
    // Both resolutions point at the one rational.
    for (int at = tiff.indexOf(QByteArray("\x1a\x01\x05\x00", 4)); at >= 0;
         at = tiff.indexOf(QByteArray("\x1a\x01\x05\x00", 4), at + 1)) {
        for (int k = 0; k < 4; ++k)
            tiff[at + 8 + k] = char((rationalAt >> (8 * k)) & 0xFF);
    }
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
    return segment + body;
}

// An XMP segment stating an orientation, as editing programs write one.
QByteArray xmpSegment(int orientation)
{
    const QByteArray body = QByteArray("http://ns.adobe.com/xap/1.0/\0", 29)
        + QByteArray("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                     "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
                     "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Orientation=\"")
        + QByteArray::number(orientation) + QByteArray("\"/></rdf:RDF></x:xmpmeta>");
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
    return segment + body;
}

// The orientation of a JPEG photo is the one its main Exif directory states,
// wherever the Exif segment stands among the file's segments, as other viewers
// read it: an XMP segment ahead of it does not hide it, and the thumbnail's
// directory does not stand in for a main directory without one.
TEST(ImageReadThread, JpegOrientationIsTheMainDirectorys)
{
    QTemporaryDir dir;
    const QByteArray jpeg = markedJpeg(100);
    ASSERT_FALSE(jpeg.isEmpty());
    const QByteArray soi = jpeg.left(2);
    const QByteArray rest = jpeg.mid(2);
    // Where the red and blue corners of the stored picture end up.
    const struct {
        const char* name;
        QByteArray segments;
        QSize size;
        QPoint red, blue;
    } cases[] = {
        { "exif first", exifOrientationSegment(6, 0) + xmpSegment(6), QSize(4, 6), QPoint(3, 0), QPoint(3, 5) },
        { "xmp first", xmpSegment(6) + exifOrientationSegment(6, 0), QSize(4, 6), QPoint(3, 0), QPoint(3, 5) },
        { "xmp first, turned 270", xmpSegment(8) + exifOrientationSegment(8, 0), QSize(4, 6), QPoint(0, 5),
          QPoint(0, 0) },
        { "thumbnail turned, main upright", exifOrientationSegment(1, 6), QSize(6, 4), QPoint(0, 0), QPoint(5, 0) },
        { "thumbnail turned, main states none", exifOrientationSegment(0, 6), QSize(6, 4), QPoint(0, 0),
          QPoint(5, 0) },
        { "both turned", exifOrientationSegment(3, 3), QSize(6, 4), QPoint(5, 3), QPoint(0, 3) },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, QStringLiteral("photo%1.jpg").arg(n++), soi + c.segments + rest);
        QString error;
        const QImage out = IQImageReadThread::readImage(path, &error);
        ASSERT_EQ(out.size(), c.size * 8) << error.toStdString();
        EXPECT_GT(qRed(out.pixel(block(c.red))), 200);
        EXPECT_GT(qBlue(out.pixel(block(c.blue))), 200);
        // The tile the same way up: its red corner.
        const QImage tileImage = tileOf(path);
        ASSERT_FALSE(tileImage.isNull());
        const QPoint redAt = tilePointOfBlock(c.size, c.red);
        EXPECT_GT(qRed(tileImage.pixel(redAt)), 150);
        EXPECT_LT(qBlue(tileImage.pixel(redAt)), 100);
    }
}

TEST(ImageReadThread, BadFilesGiveNullImageAndReason)
{
    QTemporaryDir dir;
    QByteArray jpeg;
    {
        QImage img(64, 64, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPEG");
    }
    // A BMP header claiming 100000 x 100000 pixels, with no pixels behind it.
    QByteArray huge(54, '\0');
    auto put32 = [&](int at, quint32 v) { for (int i = 0; i < 4; ++i) huge[at + i] = char((v >> (8 * i)) & 0xFF); };
    huge[0] = 'B';
    huge[1] = 'M';
    put32(2, 54);
    put32(10, 54);
    put32(14, 40);
    put32(18, 100000);
    put32(22, 100000);
    huge[26] = 1;
    huge[28] = 24;
    const struct { QString name; QByteArray bytes; bool exists; } cases[] = {
        { QStringLiteral("notes.jpg"), QByteArray("this is not an image\n"), true },
        { QStringLiteral("empty.png"), QByteArray(), true },
        { QStringLiteral("huge.bmp"), huge, true },
        { QStringLiteral("missing.jpg"), QByteArray(), false },
    };
    for (const auto& c : cases) {
        const QString path = c.exists ? writeFile(dir, c.name, c.bytes) : dir.filePath(c.name);
        QString error;
        EXPECT_TRUE(IQImageReadThread::readImage(path, &error).isNull()) << c.name.toStdString();
        EXPECT_FALSE(error.isEmpty()) << c.name.toStdString();
    }
    // A truncated JPEG never crashes the reader; what survives is at its size.
    const QString cut = writeFile(dir, QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() / 2));
    QString error;
    const QImage partial = IQImageReadThread::readImage(cut, &error);
    EXPECT_TRUE(partial.isNull() || partial.size() == QSize(64, 64));
}

TEST(ImageReadThread, FilesThatCannotBeReadAtAllSayWhy)
{
    QTemporaryDir dir;
    const QByteArray jpeg = markedJpeg(-1);
    ASSERT_FALSE(jpeg.isEmpty());
    const QString empty = writeFile(dir, QStringLiteral("empty.jpg"), QByteArray());
    const QString locked = writeFile(dir, QStringLiteral("locked.jpg"), jpeg);
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::WriteOwner));
    // An administrator reads the file whatever its permissions say.
    const bool lockedReadable = QFile(locked).open(QIODevice::ReadOnly);
    const struct { QString path; const char* reason; bool skip; } cases[] = {
        { empty, "empty", false },
        { locked, "Permission denied", lockedReadable },
        { dir.filePath(QStringLiteral("missing.jpg")), "No such file", false },
    };
    for (const auto& c : cases) {
        if (c.skip)
            continue;
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        EXPECT_TRUE(IQImageReadThread::readImage(c.path, &error).isNull());
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
}

TEST(ImageReadThread, DamagedOrPreviewPicturesOpenWithANotice)
{
    QTemporaryDir dir;
    QByteArray jpeg;
    {
        QImage img(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                img.setPixel(x, y, qRgb(x * 4, y * 4, (x ^ y) * 4));
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPEG");
    }
    const struct { QString path; bool opens; const char* notice; } cases[] = {
        { writeFile(dir, QStringLiteral("whole.jpg"), jpeg), true, "" },
        { writeFile(dir, QStringLiteral("cut.jpg"), jpeg.left(jpeg.size() * 2 / 3)), true, "damaged" },
        { QStringLiteral(LUSTREL_TEST_DATA_DIR "/raw/fuji45_jpeg_preview_raw_truncated.raf"), true, "preview" },
        // Cut short: LibRaw decodes what it has and reports the rest as damaged.
        { QStringLiteral(LUSTREL_TEST_DATA_DIR "/raw/nef_preview_unreadable.nef"), true, "damaged" },
        // Raw data past the end of the file, which LibRaw skips without a word.
        { QStringLiteral(LUSTREL_TEST_DATA_DIR "/raw/flip6_preview_unreadable.dng"), true, "damaged" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        QString notice = QStringLiteral("old");
        const QImage img = IQImageReadThread::readImage(c.path, &error, &notice);
        EXPECT_EQ(!img.isNull(), c.opens);
        if (*c.notice)
            EXPECT_TRUE(notice.contains(QLatin1String(c.notice))) << notice.toStdString();
        else
            EXPECT_EQ(notice, QStringLiteral("old"));
    }
}

// A GIF of the given pictures, each w x h with pixel (x, y) in colour
// index(x, y) of a 128-colour table. The codes are written 8 bits wide, a
// clear code before each 100 pixels, so that no code grows wider.
QByteArray gifOf(int w, int h, const std::vector<std::function<int(int, int)>>& pictures)
{
    QByteArray gif("GIF89a");
    const auto put16 = [&gif](int v) { gif.append(char(v & 0xFF)).append(char(v >> 8)); };
    put16(w);
    put16(h);
    gif.append(char(0x86)).append('\0').append('\0'); // a global table of 128 colours
    for (int i = 0; i < 128; ++i)
        gif.append(char(i * 2)).append(char(255 - i * 2)).append(char(100));
    for (const auto& index : pictures) {
        gif.append(',');
        put16(0);
        put16(0);
        put16(w);
        put16(h);
        gif.append('\0').append(char(7)); // no local table; 7-bit codes
        QByteArray codes;
        for (int i = 0; i < w * h; ++i) {
            if (i % 100 == 0)
                codes.append(char(128)); // clear
            codes.append(char(index(i % w, i / w)));
        }
        codes.append(char(129)); // end of the picture
        for (int at = 0; at < codes.size(); at += 255) {
            const QByteArray block = codes.mid(at, 255);
            gif.append(char(block.size())).append(block);
        }
        gif.append('\0');
    }
    gif.append(';');
    return gif;
}

// A PNG chunk that claims more bytes than the file holds is refused before the
// decoder sees it (it would allocate what the chunk claims); so is a 1 x 1
// picture out of a large file, which is a placeholder a foreign reader found,
// and a BMP file cut short, whose decoder fills the rows it has and leaves the
// others as whatever the memory held, without a word; likewise a GIF cut
// short in its first picture, whose missing part the decoder leaves empty.
// A file that its reader takes on but cannot decode is called damaged too,
// whatever its format. A refused file's tile in the strip stays empty.
TEST(ImageReadThread, DamagedCutOrPlaceholderPicturesAreRefused)
{
    QTemporaryDir dir;
    QByteArray png;
    {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(qRgb(20, 90, 160));
        img.setText(QStringLiteral("Comment"), QStringLiteral("a short note"));
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(img.save(&buf, "PNG"));
    }
    const int text = png.indexOf("tEXt");
    const int idat = png.indexOf("IDAT");
    ASSERT_GT(text, 4);
    ASSERT_GT(idat, 4);
    QByteArray claims2G = png;
    claims2G.replace(text - 4, 4, QByteArray("\x7f\xff\xff\xff", 4));
    QByteArray pastEnd = png;
    pastEnd.replace(text - 4, 4, QByteArray("\x00\x00\x10\x00", 4)); // 4096 bytes, the file has fewer
    QByteArray tooLong = png;
    tooLong.replace(text - 4, 4, QByteArray("\x80\x00\x00\x00", 4)); // beyond what PNG allows

    QByteArray tiny; // a real 1 x 1 picture in a small file
    {
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(Qt::green);
        QBuffer buf(&tiny);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(one.save(&buf, "PNG"));
    }
    QByteArray placeholder; // 1 x 1 TIFF followed by 2 MB the TIFF reader never looks at
    {
        QImage one(1, 1, QImage::Format_RGB32);
        one.fill(Qt::green);
        QBuffer buf(&placeholder);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(one.save(&buf, "TIFF"));
        placeholder.append(QByteArray(2 << 20, '\x5a'));
    }
    const auto bmp = [](QImage img) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "BMP");
        return bytes;
    };
    QImage colour(40, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            colour.setPixel(x, y, qRgb(x * 6, y * 8, 100));
    const QByteArray rgb = bmp(colour);
    const QByteArray indexed = bmp(colour.convertToFormat(QImage::Format_Indexed8));
    ASSERT_EQ(int(rgb.at(28)), 24);
    ASSERT_EQ(int(indexed.at(28)), 8);
    // The same pixels stored top row first (a negative height).
    QByteArray topDown = rgb;
    topDown.replace(22, 4, QByteArray("\xe2\xff\xff\xff", 4)); // -30
    // A header claiming 2^31 - 1 rows of 2^31 - 1 pixels.
    QByteArray endless = rgb;
    endless.replace(18, 8, QByteArray("\xff\xff\xff\x7f\xff\xff\xff\x7f", 8));
    const auto encoded = [&colour](const char* format, int compression) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        QImageWriter writer(&buf, format);
        writer.setCompression(compression);
        writer.write(colour);
        return bytes;
    };
    const QByteArray tiff = encoded("tiff", 0);
    const QByteArray lzwTiff = encoded("tiff", 1);
    const QByteArray webp = encoded("webp", 0);
    const QByteArray jpeg = encoded("jpeg", 0);
    ASSERT_FALSE(tiff.isEmpty());
    ASSERT_FALSE(webp.isEmpty());
    // The code counts of the first Huffman table overwritten, so that they
    // claim more codes than a table holds.
    QByteArray jpegTable = jpeg;
    const int dht = jpeg.indexOf("\xff\xc4");
    ASSERT_GT(dht, 0);
    jpegTable.replace(dht + 5, 16, QByteArray(16, '\xff'));
    const auto gradient = [](int x, int y) { return (x + y) % 128; };
    const auto inverse = [](int x, int y) { return 127 - (x + y) % 128; };
    const QByteArray gif = gifOf(40, 30, { gradient });
    const QByteArray twoGifs = gifOf(40, 30, { gradient, inverse });
    const struct { const char* name; QByteArray bytes; QSize size; const char* error; } cases[] = {
        { "whole.png", png, QSize(40, 30), "" },
        { "trailing.png", png + QByteArray(100, '\0'), QSize(40, 30), "" },
        { "claims2g.png", claims2G, QSize(), "damaged" },
        { "pastend.png", pastEnd, QSize(), "damaged" },
        { "toolong.png", tooLong, QSize(), "damaged" },
        { "cut.png", png.left(idat + 10), QSize(), "damaged" },
        { "header_cut.png", png.left(idat - 2), QSize(), "damaged" },
        { "one.png", tiny, QSize(1, 1), "" },
        { "placeholder.tif", placeholder, QSize(), "cannot be read" },
        { "whole.bmp", rgb, QSize(40, 30), "" },
        { "trailing.bmp", rgb + QByteArray(64, '\0'), QSize(40, 30), "" },
        { "whole8.bmp", indexed, QSize(40, 30), "" },
        { "topdown.bmp", topDown, QSize(40, 30), "" },
        { "cut.bmp", rgb.left(rgb.size() / 2), QSize(), "damaged" },
        { "lastbyte.bmp", rgb.left(rgb.size() - 1), QSize(), "damaged" },
        { "cut8.bmp", indexed.left(indexed.size() - 100), QSize(), "damaged" },
        { "cuttopdown.bmp", topDown.left(topDown.size() / 2), QSize(), "damaged" },
        { "endless.bmp", endless, QSize(), "damaged" },
        { "whole.tif", tiff, QSize(40, 30), "" },
        { "cut.tif", tiff.left(tiff.size() / 2), QSize(), "damaged" },
        { "lzw.tif", lzwTiff, QSize(40, 30), "" },
        { "cutlzw.tif", lzwTiff.left(lzwTiff.size() * 99 / 100), QSize(), "damaged" },
        { "cut.webp", webp.left(webp.size() / 2), QSize(), "damaged" },
        { "table.jpg", jpegTable, QSize(), "damaged" },
        { "whole.gif", gif, QSize(40, 30), "" },
        { "cut.gif", gif.left(gif.size() / 2), QSize(), "damaged" },
        { "lastcode.gif", gif.left(gif.size() - 3), QSize(), "damaged" },
        { "header.gif", gif.left(400), QSize(), "damaged" },
        { "secondcut.gif", twoGifs.left(twoGifs.size() - 100), QSize(40, 30), "" },
    };
    QThreadPool pool;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, QLatin1String(c.name), c.bytes);
        QString error;
        const QImage img = IQImageReadThread::readImage(path, &error);
        EXPECT_EQ(img.size(), c.size.isValid() ? c.size : QSize(0, 0)); // a refused file gives a null image
        if (*c.error) {
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        }

        // The strip's tile of a refused file is empty.
        auto* icon = new IQIconReadThread(path, 3);
        icon->setAutoDelete(false);
        QSignalSpy tile(icon, &IQIconReadThread::readFinished);
        pool.start(icon);
        pool.waitForDone();
        ASSERT_EQ(tile.count(), 1);
        const QImage drawn = tile.first().at(0).value<QIcon>().pixmap(120, 120).toImage();
        bool painted = false;
        for (int y = 0; !drawn.isNull() && y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                painted = painted || qAlpha(drawn.pixel(x, y)) > 200;
        EXPECT_EQ(painted, c.size.isValid());
        delete icon;
    }
}

// A run-length encoded BMP (8 or 4 bits a pixel) of an indexed picture, rows
// bottom first, each row as runs of equal pixels and literal stretches, ended
// by an end-of-line code and the whole by an end-of-bitmap code. `gap` extra
// bytes stand between the palette and the pixel data.
QByteArray rleBmp(const QImage& indexed, int bits, int gap = 0)
{
    const int w = indexed.width();
    const int h = indexed.height();
    const auto at = [&indexed](int x, int y) { return uchar(indexed.pixelIndex(x, y)); };
    QByteArray data;
    for (int y = h - 1; y >= 0; --y) {
        const auto runAt = [&](int x) {
            int n = 1;
            while (x + n < w && n < 255 && at(x + n, y) == at(x, y))
                ++n;
            return n;
        };
        int x = 0;
        while (x < w) {
            int literal = 0;
            while (x + literal < w && literal < 254 && runAt(x + literal) < 3)
                ++literal;
            if (literal < 3) {
                const int n = runAt(x);
                data.append(char(n));
                data.append(char(bits == 8 ? at(x, y) : (at(x, y) << 4) | at(x, y)));
                x += n;
                continue;
            }
            data.append('\0');
            data.append(char(literal));
            QByteArray run;
            for (int i = 0; i < literal; ++i) {
                if (bits == 8)
                    run.append(char(at(x + i, y)));
                else if (i % 2 == 0)
                    run.append(char(at(x + i, y) << 4));
                else
                    run[run.size() - 1] = char(run.at(run.size() - 1) | at(x + i, y));
            }
            if (run.size() % 2)
                run.append('\0'); // literal stretches end on a 16-bit boundary
            data.append(run);
            x += literal;
        }
        data.append(QByteArray("\x00\x00", 2));
    }
    data.append(QByteArray("\x00\x01", 2));

    const int colours = 1 << bits;
    const int pixelsAt = 14 + 40 + colours * 4 + gap;
    QByteArray file(pixelsAt, '\0');
    auto put16 = [&file](int pos, quint32 v) { file[pos] = char(v & 0xFF); file[pos + 1] = char((v >> 8) & 0xFF); };
    auto put32 = [&put16](int pos, quint32 v) { put16(pos, v & 0xFFFF); put16(pos + 2, v >> 16); };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, quint32(pixelsAt + data.size()));
    put32(10, quint32(pixelsAt));
    put32(14, 40);
    put32(18, quint32(w));
    put32(22, quint32(h));
    put16(26, 1);
    put16(28, quint32(bits));
    put32(30, bits == 8 ? 1 : 2);
    put32(34, quint32(data.size()));
    put32(46, quint32(colours));
    const QVector<QRgb> table = indexed.colorTable();
    for (int i = 0; i < colours && i < table.size(); ++i)
        put32(54 + i * 4, table.at(i) & 0xFFFFFF);
    return file + data;
}

// A run-length encoded BMP cut short opens in Qt with the missing rows in the
// palette's first colour and not a word: it is refused like an uncompressed
// one. Every complete one opens with its own pixels, whether or not its end
// codes are there, and whatever its header claims for the size of the data.
TEST(ImageReadThread, RunLengthBmpCutShortIsRefused)
{
    QTemporaryDir dir;
    // Odd widths, runs and literal stretches of odd and even lengths.
    const auto picture = [](int w, int h, int colours) {
        QImage img(w, h, QImage::Format_Indexed8);
        QVector<QRgb> table;
        for (int i = 0; i < colours; ++i)
            table.append(qRgb(255 - i * 15, i * 15, (i * 97) % 256));
        img.setColorTable(table);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.setPixel(x, y, uint(x < w / 3 ? (y + 1) % colours : (x * 7 + y * 3) % colours));
        return img;
    };
    const QImage wide = picture(37, 11, 16);
    const QImage narrow = picture(5, 3, 16);
    const QImage wide8 = picture(41, 9, 200);
    const QByteArray rle4 = rleBmp(wide, 4);
    const QByteArray rle8 = rleBmp(wide8, 8);
    const QByteArray rle4Gap = rleBmp(narrow, 4, 6);
    // The end codes only: the last row is there in full.
    const QByteArray noEnd = rle8.left(rle8.size() - 2);
    const QByteArray noEndOfLine = rle8.left(rle8.size() - 4);
    // A header claiming far more data than the file holds, and 2^32 - 1 rows.
    QByteArray claimsMore = rle4;
    claimsMore.replace(34, 4, QByteArray("\xff\xff\xff\x7f", 4));
    QByteArray endless = rle8;
    endless.replace(18, 8, QByteArray("\xff\xff\xff\x7f\xff\xff\xff\x7f", 8));
    const int rle4At = 14 + 40 + 16 * 4;
    const int rle8At = 14 + 40 + 256 * 4;
    const struct { const char* name; QByteArray bytes; QImage expected; const char* error; } cases[] = {
        { "rle4.bmp", rle4, wide, "" },
        { "rle8.bmp", rle8, wide8, "" },
        { "gap.bmp", rle4Gap, narrow, "" },
        { "trailing.bmp", rle8 + QByteArray(10, '\0'), wide8, "" },
        { "noend.bmp", noEnd, wide8, "" },
        { "noendofline.bmp", noEndOfLine, wide8, "" },
        { "claimsmore.bmp", claimsMore, wide, "" },
        { "cut4.bmp", rle4.left(rle4.size() - 5), QImage(), "damaged" },
        { "half4.bmp", rle4.left(rle4At + (rle4.size() - rle4At) / 2), QImage(), "damaged" },
        { "cut8.bmp", rle8.left(rle8.size() - 5), QImage(), "damaged" },
        { "half8.bmp", rle8.left(rle8At + (rle8.size() - rle8At) / 2), QImage(), "damaged" },
        // Only the first byte of a code.
        { "escape8.bmp", rle8.left(rle8At) + QByteArray(1, '\0'), QImage(), "damaged" },
        { "nodata.bmp", rle8.left(rle8At), QImage(), "damaged" },
        { "cutgap.bmp", rle4Gap.left(rle4Gap.size() - 7), QImage(), "damaged" },
        // Whole, but larger than the program takes.
        { "endless.bmp", endless, QImage(), "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, QLatin1String(c.name), c.bytes);
        QString error;
        const QImage img = IQImageReadThread::readImage(path, &error);
        if (c.expected.isNull()) {
            EXPECT_TRUE(img.isNull());
            EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
        } else {
            EXPECT_EQ(img, c.expected.convertToFormat(QImage::Format_ARGB32)) << error.toStdString();
        }
        const QImage tile = tileOf(path);
        ASSERT_FALSE(tile.isNull());
        EXPECT_EQ(qAlpha(tile.pixel(60, 55)) == 255, !c.expected.isNull());
    }
}

TEST(ImageReadThread, NonAsciiPath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fotografía_写真_ü.png"));
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::yellow);
    ASSERT_TRUE(img.save(path));
    QString error;
    EXPECT_EQ(IQImageReadThread::readImage(path, &error).size(), QSize(8, 8));
}

// Messages of Qt's colour-profile category, counted while installed.
struct ProfileWarnings {
    static int& count()
    {
        static int n = 0;
        return n;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (context.category && qstrcmp(context.category, "qt.gui.icc") == 0)
            ++count();
        if (previous())
            previous()(type, context, message);
    }
    ProfileWarnings() { previous() = qInstallMessageHandler(handler); }
    ~ProfileWarnings() { qInstallMessageHandler(previous()); }
};

// A photo whose colour profile Qt cannot parse (it claims more tags than it
// holds) opens, as photo and as tile, without Qt's profile warnings.
TEST(ImageReadThread, ProfileQtCannotParseReadsQuietly)
{
    QTemporaryDir dir;
    QByteArray jpeg = markedJpeg(95);
    ASSERT_FALSE(jpeg.isEmpty());
    QByteArray profile = QColorSpace(QColorSpace::SRgb).iccProfile();
    ASSERT_GT(profile.size(), 132);
    profile[128] = 0;
    profile[129] = 0;
    profile[130] = 0x10;
    profile[131] = 0;
    const QByteArray body = QByteArray("ICC_PROFILE", 12) + QByteArray("\x01\x01", 2) + profile;
    QByteArray app2("\xFF\xE2", 2);
    app2.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF)).append(body);
    jpeg.insert(2, app2);
    const QString path = writeFile(dir, QStringLiteral("profiled.jpg"), jpeg);

    ProfileWarnings warnings;
    QString error;
    EXPECT_EQ(IQImageReadThread::readImage(path, &error).size(), QSize(48, 32)) << error.toStdString();
    QThreadPool pool;
    auto* reader = new IQIconReadThread(path, 0);
    reader->setAutoDelete(false);
    QSignalSpy done(reader, &IQIconReadThread::readFinished);
    pool.start(reader);
    pool.waitForDone();
    EXPECT_EQ(done.count(), 1);
    delete reader;
    EXPECT_EQ(ProfileWarnings::count(), 0);
}

TEST(IconReadThread, TilesAreShrunkNotEnlargedAndCentredAtTop)
{
    struct Case { QSize image; QRect content; };
    const Case cases[] = {
        { QSize(100, 50), QRect(10, 30, 100, 50) },  // kept at its size, centred in 110 x 110 at (5, 0)
        { QSize(120, 90), QRect(5, 14, 110, 82) },   // shrunk to fit 110 x 110
    };
    for (const Case& c : cases) {
        QImage img(c.image, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QImage tile = IQIconReadThread::makeTile(img);
        ASSERT_EQ(tile.size(), QSize(120, 120));
        QRect painted;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x)
                if (qAlpha(tile.pixel(x, y)) > 128)
                    painted |= QRect(x, y, 1, 1);
        EXPECT_NEAR(painted.left(), c.content.left(), 1) << c.image.width();
        EXPECT_NEAR(painted.top(), c.content.top(), 1) << c.image.width();
        EXPECT_NEAR(painted.width(), c.content.width(), 1) << c.image.width();
        EXPECT_NEAR(painted.height(), c.content.height(), 1) << c.image.width();
    }
}

TEST(IconReadThread, RunsOnPoolAndHonoursAbort)
{
    QTemporaryDir dir;
    QImage img(4000, 3000, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString path = dir.filePath(QStringLiteral("big.jpg"));
    ASSERT_TRUE(img.save(path));

    QThreadPool pool;
    auto* reader = new IQIconReadThread(path, 7);
    reader->setAutoDelete(false);
    QSignalSpy done(reader, &IQIconReadThread::readFinished);
    pool.start(reader);
    pool.waitForDone();
    ASSERT_EQ(done.count(), 1);
    EXPECT_EQ(done.first().at(1).toInt(), 7);
    const QImage tile = done.first().at(0).value<QIcon>().pixmap(120, 120).toImage();
    EXPECT_GT(qAlpha(tile.pixel(60, 40)), 200);
    EXPECT_EQ(qAlpha(tile.pixel(60, 115)), 0);
    delete reader;

    auto* aborted = new IQIconReadThread(path, 1);
    aborted->setAutoDelete(false);
    QSignalSpy none(aborted, &IQIconReadThread::readFinished);
    aborted->abort();
    pool.start(aborted);
    pool.waitForDone();
    EXPECT_EQ(none.count(), 0);
    delete aborted;

    // An unreadable file, and one larger than the program takes (a JPEG
    // whose header claims 40000 x 40000 pixels), give a fully transparent
    // tile: the second is not decoded at all.
    QByteArray bomb;
    {
        QImage small(64, 64, QImage::Format_RGB32);
        small.fill(Qt::darkCyan);
        QBuffer buf(&bomb);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(small.save(&buf, "JPEG"));
        const int sof = bomb.indexOf(QByteArray("\xff\xc0", 2));
        ASSERT_GT(sof, 0);
        for (int at : { sof + 5, sof + 7 }) {
            bomb[at] = char(40000 >> 8);
            bomb[at + 1] = char(40000 & 0xFF);
        }
    }
    ASSERT_GT(qint64(40000) * 40000, IQImageReadThread::maxPixels());
    for (const QString& path : { dir.filePath(QStringLiteral("none.png")), writeFile(dir, QStringLiteral("bomb.jpg"), bomb) }) {
        auto* bad = new IQIconReadThread(path, 2);
        bad->setAutoDelete(false);
        QSignalSpy empty(bad, &IQIconReadThread::readFinished);
        pool.start(bad);
        pool.waitForDone();
        ASSERT_EQ(empty.count(), 1) << path.toStdString();
        const QImage blank = empty.first().at(0).value<QIcon>().pixmap(120, 120).toImage();
        EXPECT_TRUE(blank.isNull() || qAlpha(blank.pixel(60, 30)) == 0) << path.toStdString();
        delete bad;
    }
}

// A named pipe or a device standing in a folder under a picture's name is no
// picture: opening a pipe waits for a writer that never comes, and a device
// such as /dev/zero never ends. Both readers refuse such a file before they
// open it, with the reason given for a file the program cannot read, and the
// tile stays empty. A link to a photo still opens the photo.
TEST(ImageReadThread, FilesThatAreNotPlainFilesAreRefusedUnopened)
{
    QTemporaryDir dir;
    const NotPlainFiles odd = makeNotPlainFiles(dir);
    ASSERT_TRUE(odd.made);
    const QString& pipe = odd.pipe;
    const QString& toPipe = odd.toPipe;
    const QString& toDevice = odd.toDevice;
    const QString photo = writeFile(dir, QStringLiteral("photo.jpg"), markedJpeg(-1));
    const QString toPhoto = dir.filePath(QStringLiteral("to_photo.jpg"));
    ASSERT_TRUE(QFile::link(photo, toPhoto));

    // A reader that does wait on the pipe is let go at the end of the test (a
    // writer that comes and goes hands it the end of the file), so that a
    // failure cannot hang the test run.
    const auto releasePipe = [&pipe] {
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    };
    const struct { QString path; bool opens; } cases[] = {
        { pipe, false },
        { toPipe, false },
        { toDevice, false },
        { toPhoto, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        IQImageReadThread full(c.path);
        QSignalSpy done(&full, &IQImageReadThread::readFinished);
        QSignalSpy failed(&full, &IQImageReadThread::readFailed);
        full.start();
        const bool fullEnded = full.wait(10000);
        QThreadPool pool;
        auto* icon = new IQIconReadThread(c.path, 1);
        icon->setAutoDelete(false);
        QSignalSpy tile(icon, &IQIconReadThread::readFinished);
        pool.start(icon);
        const bool tileEnded = pool.waitForDone(10000);
        while (!full.wait(50) || !pool.waitForDone(50))
            releasePipe();
        EXPECT_TRUE(fullEnded);
        EXPECT_TRUE(tileEnded);
        ASSERT_EQ(done.count(), 1);
        EXPECT_EQ(done.first().at(0).value<QImage>().isNull(), !c.opens);
        if (c.opens) {
            EXPECT_EQ(failed.count(), 0);
        } else {
            ASSERT_EQ(failed.count(), 1);
            EXPECT_TRUE(failed.first().at(1).toString().contains(QLatin1String("cannot be read")))
                << failed.first().at(1).toString().toStdString();
        }
        ASSERT_EQ(tile.count(), 1);
        const QImage drawn = tile.first().at(0).value<QIcon>().pixmap(120, 120).toImage();
        EXPECT_EQ(!drawn.isNull() && qAlpha(drawn.pixel(tilePointOfBlock(QSize(6, 4), QPoint(0, 0)))) > 200,
                  c.opens);
        delete icon;
    }
}

TEST(ProgressIndicator, AnimatesAndPaintsOnlyWhenAsked)
{
    QProgressIndicator p;
    p.resize(80, 80);
    EXPECT_FALSE(p.isAnimated());
    QImage stopped(80, 80, QImage::Format_ARGB32_Premultiplied);
    stopped.fill(Qt::transparent);
    p.setAttribute(Qt::WA_NoSystemBackground);
    p.render(&stopped, QPoint(), QRegion(), QWidget::DrawChildren);
    bool any = false;
    for (int y = 0; y < 80 && !any; ++y)
        for (int x = 0; x < 80 && !any; ++x)
            any = qAlpha(stopped.pixel(x, y)) != 0;
    EXPECT_FALSE(any);

    p.setColor(Qt::white);
    p.setAnimationDelay(5);
    p.startAnimation(); // from angle 0: the brightest bar points up
    EXPECT_TRUE(p.isAnimated());
    QImage shown(80, 80, QImage::Format_ARGB32_Premultiplied);
    shown.fill(Qt::transparent);
    p.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    spin(60);
    EXPECT_EQ(p.currentAngle() % 30, 0);
    p.stopAnimation();
    EXPECT_FALSE(p.isAnimated());
    EXPECT_GT(qAlpha(shown.pixel(40, 5)), 100); // the bar at the top
}

} // namespace

namespace {

// A JPEG file of img written with progressive scans (or sequential ones).
bool saveJpeg(const QImage& img, const QString& path, bool progressive)
{
    QImageWriter writer(path, "jpeg");
    writer.setProgressiveScanWrite(progressive);
    return writer.write(img);
}

} // namespace

// Which tiles are read as full-size pictures: those of formats decoded
// whole, and progressive JPEG files, whose decoder keeps the whole
// picture's coefficients even when it hands out a reduced picture.
TEST(IconReadThread, TilesReadAtFullSizeAreThoseDecodedWhole)
{
    QTemporaryDir dir;
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    const struct {
        const char* name;
        bool progressive;
        bool fullSize;
    } cases[] = {
        { "a.png", false, true },
        { "a.tif", false, true },
        { "a.bmp", false, true },
        { "sequential.jpg", false, false },
        { "progressive.jpg", true, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QLatin1String(c.name));
        ASSERT_TRUE(path.endsWith(QLatin1String(".jpg")) ? saveJpeg(img, path, c.progressive) : img.save(path));
        QImageReader reader(path);
        EXPECT_EQ(IQIconReadThread::decodesAtFullSize(path, reader.format()), c.fullSize);
    }
}

// Tiles of formats decoded at full size wait for their share of the budget;
// sequential JPEG tiles, decoded reduced, never wait. A tile aborted while it
// waits delivers nothing and frees its pool thread.
TEST(IconReadThread, FullSizeDecodesWaitForTheirShareOfTheBudget)
{
    QTemporaryDir dir;
    QImage img(1200, 1000, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    const QString png = dir.filePath(QStringLiteral("large.png"));
    const QString tif = dir.filePath(QStringLiteral("large.tif"));
    const QString progressive = dir.filePath(QStringLiteral("progressive.jpg"));
    const QString jpg = dir.filePath(QStringLiteral("large.jpg"));
    ASSERT_TRUE(img.save(png));
    ASSERT_TRUE(img.save(tif));
    ASSERT_TRUE(saveJpeg(img, progressive, true));
    ASSERT_TRUE(img.save(jpg));

    QSemaphore& budget = IQIconReadThread::fullSizeBudget();
    ASSERT_EQ(budget.available(), IQIconReadThread::kFullSizeBudgetMegapixels);
    budget.acquire(IQIconReadThread::kFullSizeBudgetMegapixels); // the budget is spent elsewhere

    QThreadPool pool;
    pool.setMaxThreadCount(5);
    std::atomic<int> delivered[4] = { { 0 }, { 0 }, { 0 }, { 0 } };
    std::vector<std::unique_ptr<IQIconReadThread>> readers;
    const QString paths[4] = { png, tif, jpg, progressive };
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back(new IQIconReadThread(paths[i], i));
        readers.back()->setAutoDelete(false);
        QObject::connect(readers.back().get(), &IQIconReadThread::readFinished, readers.back().get(),
                         [&delivered](const QIcon&, int index) { ++delivered[index]; }, Qt::DirectConnection);
        pool.start(readers.back().get());
    }
    auto aborted = std::make_unique<IQIconReadThread>(png, 9);
    aborted->setAutoDelete(false);
    std::atomic<int> abortedDelivered{ 0 };
    QObject::connect(aborted.get(), &IQIconReadThread::readFinished, aborted.get(),
                     [&abortedDelivered](const QIcon&, int) { ++abortedDelivered; }, Qt::DirectConnection);
    pool.start(aborted.get());

    // The sequential JPEG tile comes while the others wait.
    QElapsedTimer waited;
    waited.start();
    while (delivered[2] == 0 && waited.elapsed() < 20000)
        QThread::msleep(5);
    ASSERT_EQ(delivered[2].load(), 1);
    EXPECT_EQ(delivered[0].load(), 0);
    EXPECT_EQ(delivered[1].load(), 0);
    EXPECT_EQ(delivered[3].load(), 0);

    aborted->abort();
    budget.release(IQIconReadThread::kFullSizeBudgetMegapixels);
    pool.waitForDone();
    EXPECT_EQ(delivered[0].load(), 1);
    EXPECT_EQ(delivered[1].load(), 1);
    EXPECT_EQ(delivered[3].load(), 1);
    EXPECT_EQ(abortedDelivered.load(), 0);
    EXPECT_EQ(budget.available(), IQIconReadThread::kFullSizeBudgetMegapixels);
}
