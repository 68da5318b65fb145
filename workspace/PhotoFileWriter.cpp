#include "PhotoFileWriter.h"

#include "JpegWriter.h"
#include "PhotoMetadata.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

// JPEG quality of saved photos: high enough that a save is not a visible loss.
static const int kJpegQuality = 95;

// The writer's format for a file name, from its suffix.
static QByteArray formatForPath(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "jpeg";
    return suffix.toLatin1();
}

bool writePhotoFile(const QImage& img, const QString& sourcePath, const QString& path, QString* error,
                    bool cameraPreview)
{
    const QByteArray format = formatForPath(path);
    QByteArray encoded;
    if (format == "jpeg") {
        // Qt's writer always halves the colour resolution: libjpeg keeps it.
        // The source's pixel density goes with the picture; a photo without
        // Exif has it nowhere else.
        JfifDensity density;
        const bool haveDensity = !sourcePath.isEmpty() && readJfifDensity(sourcePath, &density);
        if (!encodeJpeg444(img, kJpegQuality, &encoded, error, haveDensity ? &density : nullptr))
            return false;
    } else {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        if (!writer.write(img)) {
            *error = writer.errorString();
            return false;
        }
    }
    if ((format == "jpeg" || format == "png") && !sourcePath.isEmpty()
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
