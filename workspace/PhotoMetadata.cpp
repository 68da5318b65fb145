#include "PhotoMetadata.h"

#include <QFile>
#include <QObject>

#include <cstring>

// The library's API hands out std::auto_ptr, deprecated in C++17 but still there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

bool copyPhotoMetadata(const QString& sourcePath, QByteArray* encoded, QSize size, QString* error)
{
    if (!encoded || encoded->isEmpty())
        return true;
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::DataBuf icc;
    try {
        const QByteArray name = QFile::encodeName(sourcePath);
        Exiv2::Image::AutoPtr source = Exiv2::ImageFactory::open(std::string(name.constData(), name.size()), false);
        if (!source.get())
            return true;
        source->readMetadata();
        exif = source->exifData();
        xmp = source->xmpData();
        if (source->iccProfileDefined()) {
            const Exiv2::DataBuf* profile = source->iccProfile();
            icc.alloc(profile->size_);
            std::memcpy(icc.pData_, profile->pData_, static_cast<size_t>(profile->size_));
        }
    } catch (const Exiv2::AnyError&) {
        // Unreadable metadata: the picture is saved as it is.
        return true;
    } catch (const std::exception&) {
        return true;
    }
    if (exif.empty() && xmp.empty() && icc.size_ == 0)
        return true;

    try {
        if (!exif.empty()) {
            Exiv2::ExifThumb(exif).erase();
            exif["Exif.Image.Orientation"] = uint16_t(1);
            const auto setIfPresent = [&exif](const char* key, uint32_t value) {
                const auto it = exif.findKey(Exiv2::ExifKey(key));
                if (it != exif.end())
                    it->setValue(std::to_string(value));
            };
            setIfPresent("Exif.Photo.PixelXDimension", static_cast<uint32_t>(size.width()));
            setIfPresent("Exif.Photo.PixelYDimension", static_cast<uint32_t>(size.height()));
        }
        if (!xmp.empty()) {
            const auto it = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
            if (it != xmp.end())
                it->setValue("1");
        }
        Exiv2::Image::AutoPtr target = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(encoded->constData()), static_cast<long>(encoded->size()));
        if (!target.get())
            return true;
        target->setExifData(exif);
        target->setXmpData(xmp);
        if (icc.size_ > 0)
            target->setIccProfile(icc, false);
        target->writeMetadata();
        Exiv2::BasicIo& io = target->io();
        if (io.open() != 0) {
            *error = QObject::tr("the photo's metadata could not be written");
            return false;
        }
        const long bytes = io.size();
        QByteArray out(static_cast<int>(bytes), Qt::Uninitialized);
        io.seek(0, Exiv2::BasicIo::beg);
        const long got = io.read(reinterpret_cast<Exiv2::byte*>(out.data()), bytes);
        io.close();
        if (got != bytes || bytes <= 0) {
            *error = QObject::tr("the photo's metadata could not be written");
            return false;
        }
        *encoded = out;
        return true;
    } catch (const Exiv2::AnyError& e) {
        *error = QObject::tr("the photo's metadata could not be written: %1").arg(QString::fromStdString(e.what()));
        return false;
    } catch (const std::exception& e) {
        *error = QObject::tr("the photo's metadata could not be written: %1").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
}
#pragma GCC diagnostic pop
