#include "PhotoFileWriter.h"

#include "JpegWriter.h"
#include "PhotoMetadata.h"

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QObject>
#include <QSaveFile>

#include <new>

// The longest side a WebP file can state.
static const int kWebpMaxSide = 16383;

// Quality of saved photos in the lossy formats (JPEG, WebP): high enough
// that a save is not a visible loss. Qt's WebP writer would take 75.
static const int kJpegQuality = 95;

// The writer's format for a file name, from its suffix.
static QByteArray formatForPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "jpeg";
    return suffix.toLatin1();
}

// The density a PNG file states in its pHYs chunk, in dots per inch as a
// JFIF header states it. False when the file is no PNG or states no density
// in metres (the chunk may also give a pixel shape alone).
static bool readPngDensity(const QString& path, JfifDensity* density)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const char signature[8] = { char(0x89), 'P', 'N', 'G', '\r', '\n', char(0x1A), '\n' };
    if (file.read(8) != QByteArray(signature, 8))
        return false;
    // The chunk comes before the picture data.
    for (;;) {
        const QByteArray head = file.read(8);
        if (head.size() != 8)
            return false;
        const auto* h = reinterpret_cast<const uchar*>(head.constData());
        const qint64 length = (qint64(h[0]) << 24) | (h[1] << 16) | (h[2] << 8) | h[3];
        const QByteArray type = head.mid(4, 4);
        if (type == "IDAT" || type == "IEND")
            return false;
        if (type == "pHYs") {
            const QByteArray body = file.read(9);
            if (length != 9 || body.size() != 9)
                return false;
            const auto* b = reinterpret_cast<const uchar*>(body.constData());
            const qint64 x = (qint64(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
            const qint64 y = (qint64(b[4]) << 24) | (b[5] << 16) | (b[6] << 8) | b[7];
            if (b[8] != 1)
                return false;
            const qint64 dpiX = qRound64(x * 0.0254);
            const qint64 dpiY = qRound64(y * 0.0254);
            if (dpiX < 1 || dpiY < 1 || dpiX > 65535 || dpiY > 65535)
                return false;
            density->unit = 1;
            density->x = int(dpiX);
            density->y = int(dpiY);
            return true;
        }
        if (!file.seek(file.pos() + length + 4))
            return false;
    }
}

// A new image of `format` over the rows of `rows` (a 32-bit picture, read as
// `format` in place), with the density, offset, colour space and texts of
// `metadata`. It keeps a reference to the rows until it goes and is given
// only metadata, never pixels, so the rows it shares are never written.
static QImage overSameRows(const QImage& rows, QImage::Format format, const QImage& metadata)
{
    QImage out(const_cast<uchar*>(rows.constBits()), rows.width(), rows.height(), rows.bytesPerLine(), format,
               [](void* held) { delete static_cast<QImage*>(held); }, new QImage(rows));
    out.setDotsPerMeterX(metadata.dotsPerMeterX());
    out.setDotsPerMeterY(metadata.dotsPerMeterY());
    out.setOffset(metadata.offset());
    out.setColorSpace(metadata.colorSpace());
    for (const QString& key : metadata.textKeys())
        out.setText(key, metadata.text(key));
    return out;
}

// The picture as a PNG or TIFF encoder should see it. Photos are held as
// 32-bit ARGB (as read, and as the YUV-based engines hand them back), and Qt's
// PNG and TIFF writers store an alpha channel for every image whose format has
// one, whether or not any pixel is see-through: a third more bytes for nothing. A picture whose
// pixels are all opaque is handed over without alpha; one with see-through
// pixels is handed over as it is.
static QImage opaqueWhereNoPixelIsSeeThrough(const QImage& img)
{
    if (!img.hasAlphaChannel())
        return img;
    const bool argb32 = img.format() == QImage::Format_ARGB32 || img.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage argb = argb32 ? img : img.convertToFormat(QImage::Format_ARGB32);
    if (argb.isNull())
        return img;
    const int width = argb.width();
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (qAlpha(row[x]) != 255)
                return img;
    }
    // Opaque ARGB32 and RGB32 pixels are the same bytes (premultiplied ones
    // too): the picture's rows are read as RGB32 in place, not copied.
    return overSameRows(argb, QImage::Format_RGB32, img);
}

// For 32-bit pictures, a new image over img's pixels with img's density,
// offset, colour space and texts (see overSameRows): its metadata can change
// without the rows being copied. Other pictures are img itself (their
// metadata changes copy the rows).
static QImage sameRowsForNewMetadata(const QImage& img)
{
    if (QImage::toPixelFormat(img.format()).bitsPerPixel() != 32)
        return img;
    return overSameRows(img, img.format(), img);
}

QImage imageWithDensity(const QImage& img, QSize density)
{
    if (img.isNull() || density.width() <= 0 || density.height() <= 0
        || (img.dotsPerMeterX() == density.width() && img.dotsPerMeterY() == density.height()))
        return img;
    QImage out = sameRowsForNewMetadata(img);
    out.setDotsPerMeterX(density.width());
    out.setDotsPerMeterY(density.height());
    return out;
}

QImage imageWithColourSpace(const QImage& img, const QColorSpace& colourSpace)
{
    if (img.isNull() || !colourSpace.isValid() || img.colorSpace().isValid())
        return img;
    QImage out = sameRowsForNewMetadata(img);
    out.setColorSpace(colourSpace);
    return out;
}

// The picture without a colour space that does not describe its pixels as
// the PNG and TIFF writers store them (RGB, but for grey picture formats).
// Qt's readers give a picture the colour space of its file's profile, and
// those writers store it as the saved file's profile. A grey photo is read,
// edited and saved as RGB: its grey profile on the RGB copy has
// colour-managed viewers show the colours wrong or refuse the profile (which
// is why the metadata copy leaves such a profile out). The pixels are
// shared, not copied, as for the density.
static QImage withoutProfileForOtherColours(const QImage& img)
{
    const QByteArray icc = img.colorSpace().iccProfile();
    const bool greyPicture = img.format() == QImage::Format_Grayscale8 || img.format() == QImage::Format_Grayscale16;
    if (icc.isEmpty() || greyPicture || (icc.size() >= 20 && icc.mid(16, 4) == "RGB "))
        return img;
    QImage out = sameRowsForNewMetadata(img);
    out.setColorSpace(QColorSpace());
    return out;
}

// The encoded file grows in memory, and Qt's byte array reports a growth it
// cannot make by throwing. Thrown through the PNG and TIFF libraries' own
// frames, that would skip their clean-up and leak the encoder's state and
// the picture's converted copy at every failed save. Here it becomes a
// failed write instead, which the encoders clean up after as after a full
// disk.
class EncodedFileBuffer : public QBuffer {
public:
    using QBuffer::QBuffer;
    bool ranOutOfMemory = false;

protected:
    qint64 writeData(const char* data, qint64 len) override
    {
        try {
            return QBuffer::writeData(data, len);
        } catch (const std::bad_alloc&) {
            ranOutOfMemory = true;
            return -1;
        }
    }
};

// Qt's TIFF writer converts an 8-bit picture in strips of at most 16 MB,
// each a copy of the picture's rows and then that copy converted to the
// file's layout; when a strip's copy cannot be made it tries the same strip
// again, forever, and the save hangs with its waiting dialog up. The strips
// it will ask for are made here first: when memory is that short now, the
// save fails with the reason instead.
static bool tiffStripsFitInMemory(const QImage& picture)
{
    // 64-bit pictures are written row by row from a line of their own.
    if (picture.depth() != 32)
        return true;
    const bool alpha = picture.hasAlphaChannel();
    const qint64 height = picture.height();
    const qint64 strips = qint64(picture.width()) * height * (alpha ? 4 : 3) / (1024 * 1024 * 16) + 1;
    const int stripHeight = int(qMin(qMax(height / strips, qint64(1)), height));
    const QImage rows(picture.width(), stripHeight, picture.format());
    const QImage converted(picture.width(), stripHeight, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    return !rows.isNull() && !converted.isNull();
}

static bool writePhotoFileOrThrow(const QImage& img, const QString& sourcePath, const QString& path, QString* error,
                                  bool cameraPreview)
{
    const QByteArray format = formatForPath(path);
    QByteArray encoded;
    if (format == "jpeg") {
        // Qt's writer always halves the colour resolution: libjpeg keeps it.
        // The source's pixel density goes with the picture; a photo without
        // Exif has it nowhere else.
        JfifDensity density;
        const bool haveDensity = !sourcePath.isEmpty()
            && (readJfifDensity(sourcePath, &density) || readPngDensity(sourcePath, &density));
        if (!encodeJpeg444(img, kJpegQuality, &encoded, error, haveDensity ? &density : nullptr))
            return false;
    } else {
        EncodedFileBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        // A camera's JPEG states its density in the Exif alone, which the
        // reader does not see: the copy, which carries that Exif, states the
        // same density in its own field.
        QImage picture = img;
        QSize exifDensity;
        if (!sourcePath.isEmpty() && (format == "png" || format == "tif" || format == "tiff")
            && readExifDensity(sourcePath, &exifDensity))
            picture = imageWithDensity(img, exifDensity);
        const QImage handedOver = opaqueWhereNoPixelIsSeeThrough(withoutProfileForOtherColours(picture));
        // The format stores each side in 14 bits; the writer's own refusal
        // of a wider panorama says only "Unknown error".
        if (format == "webp" && (handedOver.width() > kWebpMaxSide || handedOver.height() > kWebpMaxSide)) {
            *error = QObject::tr("a WebP file holds pictures of at most %1 x %1 pixels").arg(kWebpMaxSide);
            return false;
        }
        if ((format == "tif" || format == "tiff") && !tiffStripsFitInMemory(handedOver)) {
            *error = QObject::tr("there is not enough memory");
            return false;
        }
        QImageWriter writer(&buffer, format);
        if (format == "webp")
            writer.setQuality(kJpegQuality);
        // Qt's TIFF writer can report success after a write of its last strip
        // failed: a write that ran short of memory fails the save whatever the
        // writer says.
        if (!writer.write(handedOver) || buffer.ranOutOfMemory) {
            *error = buffer.ranOutOfMemory ? QObject::tr("there is not enough memory") : writer.errorString();
            return false;
        }
    }
    // Every copy carries them: without the profile, the pixels of a
    // wide-gamut photo would be shown as sRGB, dull and wrong; camera, date,
    // place and copyright go with the picture.
    const bool carriesMetadata
        = format == "jpeg" || format == "png" || format == "tif" || format == "tiff" || format == "webp";
    if (carriesMetadata && !sourcePath.isEmpty()
        && !copyPhotoMetadata(sourcePath, &encoded, img.size(), error, cameraPreview))
        return false;
    QSaveFile file(path);
    // Unbuffered, so that each write reaches the system and a short one is
    // seen here: a full disk first takes part of a block, and only the next
    // write fails with the reason ("No space left on device").
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = file.errorString();
        return false;
    }
    for (qint64 done = 0; done < encoded.size();) {
        const qint64 n = file.write(encoded.constData() + done, encoded.size() - done);
        if (n <= 0) {
            *error = file.errorString();
            file.cancelWriting();
            return false;
        }
        done += n;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

bool writePhotoFile(const QImage& img, const QString& sourcePath, const QString& path, QString* error,
                    bool cameraPreview)
{
    // The encoded file is built in memory first, and Qt's byte arrays report
    // an allocation they cannot make by throwing: a photo of a hundred
    // megapixels grows its TIFF or PNG to hundreds of megabytes. The encoders'
    // own output fails as a write (above); any other such throw is a failed
    // save as well, not the end of the program and the user's edits. The
    // temporary file, if any, goes with its QSaveFile and the target stays.
    try {
        return writePhotoFileOrThrow(img, sourcePath, path, error, cameraPreview);
    } catch (const std::bad_alloc&) {
        *error = QObject::tr("there is not enough memory");
        return false;
    }
}
