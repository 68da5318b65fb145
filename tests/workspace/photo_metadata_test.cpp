// What of a photo's metadata goes along into the file it is saved as.
#include "IQReadThreads.h"
#include "JpegWriter.h"
#include "PhotoFileWriter.h"
#include "exif_text.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTransform>
#include <QTemporaryDir>
#include <QtPlugin>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

// The camera RAW reader, as the program registers it.
Q_IMPORT_PLUGIN(QRawPlugin)

namespace {

// The metadata of the file at path, read.
Exiv2::Image::AutoPtr metadataOf(const QString& path)
{
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    return image;
}

// Saves picture as out with the metadata of the file at src and reads the
// saved file's metadata back; null, with a failure noted, when the save fails.
Exiv2::Image::AutoPtr savedCopy(const QImage& picture, const QString& src, const QString& out,
                                bool cameraPreview = false)
{
    QString error;
    if (!writePhotoFile(picture, src, out, &error, cameraPreview)) {
        ADD_FAILURE() << "saving " << out.toStdString() << " failed: " << error.toStdString();
        return Exiv2::Image::AutoPtr();
    }
    return metadataOf(out);
}

// A minimal ICC profile of the given data colour space ("RGB ", "GRAY",
// "CMYK"): the 128-byte header and an empty tag table.
std::vector<Exiv2::byte> iccProfile(const char* colourSpace)
{
    std::vector<Exiv2::byte> p(132, 0);
    p[3] = 132;
    std::memcpy(&p[4], "lcms", 4);
    p[8] = 2;
    p[9] = 0x10;
    std::memcpy(&p[12], "mntr", 4);
    std::memcpy(&p[16], colourSpace, 4);
    std::memcpy(&p[20], "XYZ ", 4);
    std::memcpy(&p[36], "acsp", 4);
    return p;
}

QImage colourPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(40 + 7 * x, 200 - 5 * y, 90));
    return img;
}

// The picture encoded as a file of the given format would hold it, or an
// empty array when it cannot be.
QByteArray encoded(const QImage& picture, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, format, quality))
        return QByteArray();
    return bytes;
}

// The text of an XMP property, or "<absent>".
std::string xmpText(const Exiv2::XmpData& xmp, const char* key)
{
    const auto it = xmp.findKey(Exiv2::XmpKey(key));
    return it == xmp.end() ? std::string("<absent>") : it->toString();
}

// Saves the picture the tests use as a copy of src in each format given
// (saved.jpg, saved.png ...) and hands each copy's metadata to check, under
// a trace naming the format (after `what`, when given).
template <typename Check>
void forEachCopy(const QTemporaryDir& dir, const QString& src, std::initializer_list<const char*> suffixes,
                 const std::string& what, Check check)
{
    for (const char* suffix : suffixes) {
        SCOPED_TRACE(what.empty() ? std::string(suffix) : what + " as " + suffix);
        const QString out = dir.filePath(QStringLiteral("saved.%1").arg(QLatin1String(suffix)));
        auto saved = savedCopy(colourPicture(24, 16), src, out);
        ASSERT_TRUE(saved.get());
        check(out, saved.get());
    }
}

// The data colour space of the saved file's profile, or "<none>".
std::string savedProfile(const QString& path)
{
    auto img = Exiv2::ImageFactory::open(path.toStdString());
    img->readMetadata();
    if (!img->iccProfileDefined())
        return "<none>";
    const Exiv2::DataBuf* p = img->iccProfile();
    if (p->size_ < 20)
        return "<short>";
    return std::string(reinterpret_cast<const char*>(p->pData_) + 16, 4);
}

// Every value the Exif states for a key, in order: a damaged file can state
// one twice.
std::vector<std::string> exifTexts(const Exiv2::ExifData& exif, const char* key)
{
    std::vector<std::string> texts;
    for (const Exiv2::Exifdatum& d : exif) {
        if (d.key() == key)
            texts.push_back(d.toString());
    }
    return texts;
}

// Every copy of the orientation and size tags in exif describes the saved
// picture: upright, 16 x 24. The tags in `stated` must be there.
void expectUpright16x24(const Exiv2::ExifData& exif, std::initializer_list<const char*> stated)
{
    const struct {
        const char* key;
        const char* value;
    } expected[] = { { "Exif.Image.Orientation", "1" },     { "Exif.Photo.PixelXDimension", "16" },
                     { "Exif.Photo.PixelYDimension", "24" }, { "Exif.Image.ImageWidth", "16" },
                     { "Exif.Image.ImageLength", "24" } };
    for (const auto& e : expected) {
        const std::vector<std::string> texts = exifTexts(exif, e.key);
        for (const std::string& v : texts) {
            EXPECT_EQ(v, e.value) << e.key;
        }
        if (std::find_if(stated.begin(), stated.end(), [&](const char* k) { return std::strcmp(k, e.key) == 0; })
            != stated.end()) {
            EXPECT_FALSE(texts.empty()) << e.key << " is missing";
        }
    }
}

// One entry of an Exif directory as a file states it. A RATIONAL's value is
// its numerator, over 1.
struct ExifEntry {
    uint16_t tag;
    uint16_t type;
    uint32_t value;
};
constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;

// A JPEG's Exif segment (little-endian) with the given entries in its first
// directory and in its Exif directory, repeats and odd types as they are:
// files from broken writers have them.
QByteArray exifSegment(const std::vector<ExifEntry>& first, const std::vector<ExifEntry>& photo)
{
    QByteArray tiff("II*\0", 4);
    const auto u16 = [&tiff](uint16_t v) { tiff.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&u16](uint32_t v) {
        u16(uint16_t(v & 0xFFFF));
        u16(uint16_t(v >> 16));
    };
    const uint32_t photoAt = 8 + 2 + 12 * uint32_t(first.size() + 1) + 4;
    uint32_t dataAt = photoAt + 2 + 12 * uint32_t(photo.size()) + 4;
    std::vector<uint32_t> rationals;
    const auto entry = [&](const ExifEntry& e) {
        u16(e.tag);
        u16(e.type);
        u32(1);
        if (e.type == kRational) {
            u32(dataAt);
            dataAt += 8;
            rationals.push_back(e.value);
        } else {
            u32(e.value);
        }
    };
    u32(8);
    u16(uint16_t(first.size() + 1));
    for (const ExifEntry& e : first)
        entry(e);
    entry({ 0x8769, kLong, photoAt }); // where the Exif directory starts
    u32(0);
    u16(uint16_t(photo.size()));
    for (const ExifEntry& e : photo)
        entry(e);
    u32(0);
    for (const uint32_t numerator : rationals) {
        u32(numerator);
        u32(1);
    }
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
    return segment + body;
}

// Replaces the file's Exif, XMP and IPTC data with the given ones (a null
// pointer leaves that part as it is).
void writeMetadata(const QString& path, const Exiv2::ExifData* exif, const Exiv2::XmpData* xmp,
                   const Exiv2::IptcData* iptc = nullptr)
{
    auto img = Exiv2::ImageFactory::open(path.toStdString());
    img->readMetadata();
    if (exif)
        img->setExifData(*exif);
    if (xmp)
        img->setXmpData(*xmp);
    if (iptc)
        img->setIptcData(*iptc);
    img->writeMetadata();
}

// Stores the given ICC profile in the file at path, its other metadata kept.
void writeIccProfile(const QString& path, const void* profile, size_t size)
{
    auto img = Exiv2::ImageFactory::open(path.toStdString());
    img->readMetadata();
    Exiv2::DataBuf icc(static_cast<const Exiv2::byte*>(profile), long(size));
    img->setIccProfile(icc, false);
    img->writeMetadata();
}

// The 24 x 16 colour picture as "turned.jpg" in `dir`, carrying `exif` and
// `xmp` (when given); and as the reader hands it out once turned a quarter
// (orientation 6): upright, 16 x 24.
QString turnedSource(const QTemporaryDir& dir, const Exiv2::ExifData& exif, const Exiv2::XmpData* xmp = nullptr)
{
    const QString src = dir.filePath(QStringLiteral("turned.jpg"));
    if (!colourPicture(24, 16).save(src, "JPEG", 95))
        return QString();
    writeMetadata(src, &exif, xmp);
    return src;
}
QImage turnedUpright()
{
    return colourPicture(24, 16).transformed(QTransform().rotate(90));
}


// The 24 x 16 colour picture as `name` in `dir`, a JPEG whose XMP packet
// describes the properties in `description` (attributes of the description
// element, then its child elements, as phones write them), with `appended`
// after the picture's end, where phones put a motion photo's video or a
// second picture.
QString photoWithPacket(const QTemporaryDir& dir, const char* name, const std::string& description,
                        const QByteArray& appended = QByteArray())
{
    const QString path = dir.filePath(QLatin1String(name));
    if (!colourPicture(24, 16).save(path, "JPEG", 95))
        return QString();
    const std::string packet = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                               "<rdf:Description rdf:about=\"\" "
        + description + "</rdf:Description></rdf:RDF></x:xmpmeta>";
    auto img = Exiv2::ImageFactory::open(path.toStdString());
    img->readMetadata();
    img->setXmpPacket(packet);
    img->writeXmpFromPacket(true);
    img->writeMetadata();
    QFile f(path);
    if (!f.open(QIODevice::Append) || f.write(appended) != appended.size())
        return QString();
    return path;
}

// The XMP namespace of a property, as its key's prefix names it.
std::string namespaceOf(const Exiv2::Xmpdatum& d)
{
    return Exiv2::XmpProperties::ns(d.groupName());
}

// Every value the IPTC data states for a key, in order: keywords are one
// dataset each.
std::vector<std::string> iptcTexts(const Exiv2::IptcData& iptc, const char* key)
{
    std::vector<std::string> texts;
    for (const Exiv2::Iptcdatum& d : iptc) {
        if (d.key() == key)
            texts.push_back(d.toString());
    }
    return texts;
}

// The datasets (record, number) of IPTC data that describe the original's
// file and pixels, not the photo: the preview of the photo, the file's format
// and version, the colour components, a newsphoto parameter (pixels per
// line), the object's announced and confirmed sizes.
const std::pair<uint16_t, uint16_t> kOriginalFileDatasets[] = { { 2, 200 }, { 2, 201 }, { 2, 202 }, { 1, 20 },
                                                                { 1, 22 },  { 2, 130 }, { 3, 20 },  { 7, 90 },
                                                                { 9, 10 } };

// A photographer's IPTC data, as cataloguing programs write it: in UTF-8,
// with a caption and keywords in other scripts than ASCII, credits, and the
// datasets above.
Exiv2::IptcData photographersIptc()
{
    Exiv2::IptcData iptc;
    iptc["Iptc.Envelope.ModelVersion"] = uint16_t(4);
    iptc["Iptc.Envelope.FileFormat"] = uint16_t(11);
    iptc["Iptc.Envelope.FileVersion"] = uint16_t(1);
    iptc["Iptc.Envelope.CharacterSet"] = "\x1b%G";
    iptc["Iptc.Application2.RecordVersion"] = uint16_t(4);
    iptc["Iptc.Application2.Caption"] = "Caf\xc3\xa9 au lait, Z\xc3\xbcrich \xe2\x80\x94 \xe6\x9d\xb1\xe4\xba\xac";
    for (const char* keyword : { "alpha", "b\xc3\xaata" }) {
        Exiv2::StringValue value(keyword);
        iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), &value);
    }
    iptc["Iptc.Application2.Byline"] = "Jane Doe";
    iptc["Iptc.Application2.Copyright"] = "\xc2\xa9 2026 Jane Doe";
    iptc["Iptc.Application2.City"] = "Gen\xc3\xa8ve";
    iptc["Iptc.Application2.ImageType"] = "3R";
    iptc["Iptc.Application2.PreviewFormat"] = uint16_t(11);
    iptc["Iptc.Application2.PreviewVersion"] = uint16_t(1);
    Exiv2::DataValue preview(reinterpret_cast<const Exiv2::byte*>("\xff\xd8\xff\xe0preview\xff\xd9"), 13);
    iptc.add(Exiv2::IptcKey("Iptc.Application2.Preview"), &preview);
    iptc["Iptc.0x0003.0x0014"] = uint16_t(24);
    iptc["Iptc.0x0007.0x005a"] = "4321";
    iptc["Iptc.0x0009.0x000a"] = "4321";
    return iptc;
}

// IPTC data as a file holds it, and its MD5 digest, which Photoshop keeps
// (resource 1061) to tell whether the IPTC changed since it wrote the XMP.
QByteArray iptcBytes(const Exiv2::IptcData& iptc)
{
    const Exiv2::DataBuf bytes = Exiv2::IptcParser::encode(iptc);
    return QByteArray(reinterpret_cast<const char*>(bytes.pData_), int(bytes.size_));
}
QByteArray iptcDigestOf(const Exiv2::IptcData& iptc)
{
    return QCryptographicHash::hash(iptcBytes(iptc), QCryptographicHash::Md5);
}

// One Photoshop resource block: signature, id, empty name (padded), size,
// data (padded to an even length).
QByteArray photoshopResource(quint16 id, const QByteArray& data)
{
    QByteArray b("8BIM");
    b.append(char(id >> 8)).append(char(id & 0xFF));
    b.append('\0').append('\0');
    const quint32 size = quint32(data.size());
    b.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
    b.append(data);
    if (data.size() % 2)
        b.append('\0');
    return b;
}

// The data of each block of the Photoshop resources in the Exif, by id;
// empty when the Exif has none (or they do not add up).
std::map<quint16, QByteArray> photoshopResources(const Exiv2::ExifData& exif)
{
    std::map<quint16, QByteArray> blocks;
    const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.ImageResources"));
    if (it == exif.end())
        return blocks;
    QByteArray bytes(int(it->size()), '\0');
    it->copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::bigEndian);
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    int at = 0;
    while (at + 12 <= bytes.size() && bytes.mid(at, 4) == "8BIM") {
        const quint16 id = quint16((b[at + 4] << 8) | b[at + 5]);
        const int sizeAt = at + 6 + (b[at + 6] + 2) / 2 * 2;
        if (sizeAt + 4 > bytes.size())
            return {};
        const int length
            = int((quint32(b[sizeAt]) << 24) | (b[sizeAt + 1] << 16) | (b[sizeAt + 2] << 8) | b[sizeAt + 3]);
        if (length < 0 || sizeAt + 4 + length > bytes.size())
            return {};
        blocks[id] = bytes.mid(sizeAt + 4, length);
        at = sizeAt + 4 + length + length % 2;
    }
    return blocks;
}

const char kGoogleCamera[] = "http://ns.google.com/photos/1.0/camera/";
const char kGoogleContainer[] = "http://ns.google.com/photos/1.0/container/";

} // namespace

// A save that fails says so, with its reason, whatever step failed: the file
// already at the target stays as it was, and no temporary file is left
// beside it.
TEST(PhotoFileWriter, FailedSaveIsReportedWithItsReasonAndLeavesTheFileWhole)
{
    struct Case {
        const char* what;
        QImage picture;
        const char* target;
        bool existing;  // a file is already at the target
    };
    const Case cases[] = {
        { "no picture, as JPEG", QImage(), "old.jpg", true },
        { "no picture, as PNG", QImage(), "old.png", true },
        { "no picture, as TIFF", QImage(), "old.tif", true },
        { "a format without a writer", colourPicture(8, 8), "old.xyz", true },
        { "a folder that does not exist", colourPicture(8, 8), "no/such/folder/new.png", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString target = dir.filePath(QLatin1String(c.target));
        if (c.existing) {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("precious");
        }
        QString error;
        EXPECT_FALSE(writePhotoFile(c.picture, QString(), target, &error));
        EXPECT_FALSE(error.isEmpty());
        QFile kept(target);
        EXPECT_EQ(kept.open(QIODevice::ReadOnly), c.existing);
        if (c.existing) {
            EXPECT_EQ(kept.readAll(), QByteArray("precious"));
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.existing ? 1 : 0);
    }
}

// A disk that fills up during the write (here: a limit on file sizes) is a
// failed save with the system's reason; the file already there stays whole.
TEST(PhotoFileWriter, WriteThatRunsOutOfSpaceIsAFailedSave)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("old.png"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("precious");
    old.close();
    QImage noisy(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (x * y) & 0xFF, (x ^ y) * 7 & 0xFF));

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    const bool saved_ok = writePhotoFile(noisy, QString(), target, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved_ok);
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("precious"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A copy in a lossy format is as faithful as a JPEG copy is: the WebP writer
// is given the same high quality instead of its own default of 75, which
// loses visibly (here 34.6 dB on soft colour waves, against 39.3 at 95; the
// format halves colour resolution, which bounds both).
TEST(PhotoFileWriter, WebpCopyIsSavedAtTheQualityOfAJpegCopy)
{
    QImage waves(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < waves.height(); ++y)
        for (int x = 0; x < waves.width(); ++x)
            waves.setPixel(x, y, qRgb(int(128 + 90 * std::sin(x / 5.0) * std::cos(y / 7.0)),
                                      int(120 + 80 * std::sin((x + y) / 9.0)),
                                      int(100 + 60 * std::cos(x / 4.0 - y / 6.0))));
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("copy.webp"));
    QString error;
    ASSERT_TRUE(writePhotoFile(waves, QString(), target, &error)) << error.toStdString();
    const QImage back = QImage(target).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(back.size(), waves.size());
    double squares = 0;
    for (int y = 0; y < waves.height(); ++y)
        for (int x = 0; x < waves.width(); ++x) {
            const QRgb a = waves.pixel(x, y), b = back.pixel(x, y);
            for (const int d : { qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b) })
                squares += double(d) * d;
        }
    const double psnr = 10 * std::log10(255.0 * 255.0 * 3 * waves.width() * waves.height() / squares);
    EXPECT_GT(psnr, 38.0);
}

// A WebP file states each side in 14 bits: a wider panorama is refused with
// that reason, not the writer's "Unknown error", and nothing is written.
TEST(PhotoFileWriter, WebpCopyTooLargeForTheFormatSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        int width, height;
        bool fits;
    } cases[] = { { 16383, 4, true }, { 16384, 4, false }, { 4, 16384, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        QImage picture(c.width, c.height, QImage::Format_RGB32);
        picture.fill(qRgb(200, 120, 40));
        const QString target = dir.filePath(QStringLiteral("wide%1.webp").arg(c.width));
        QString error;
        EXPECT_EQ(writePhotoFile(picture, QString(), target, &error), c.fits) << error.toStdString();
        EXPECT_EQ(QFile::exists(target), c.fits);
        if (!c.fits) {
            EXPECT_EQ(error, QStringLiteral("a WebP file holds pictures of at most 16383 x 16383 pixels"));
        }
    }
}

// A profile goes along only when it describes the saved picture: the photo
// is read as RGB whatever it was stored as, so the profile of a CMYK or grey
// original would have viewers show the saved colours wrong.
TEST(PhotoMetadata, ProfileGoesAlongOnlyWhenItDescribesTheSavedPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* profile;
        bool greyPicture;
        const char* suffix;
        const char* expected;
    } cases[] = {
        { "RGB ", false, "jpg", "RGB " }, { "RGB ", false, "png", "RGB " },
        { "CMYK", false, "jpg", "<none>" }, { "CMYK", false, "png", "<none>" },
        { "GRAY", false, "jpg", "<none>" }, { "GRAY", false, "png", "<none>" },
        { "GRAY", true, "jpg", "GRAY" },   { "GRAY", true, "png", "GRAY" },
        { "RGB ", true, "jpg", "<none>" }, { "RGB ", true, "png", "<none>" },
        { "RGB ", false, "tif", "RGB " },  { "CMYK", false, "tif", "<none>" },
        { "GRAY", true, "tif", "GRAY" },   { "RGB ", true, "tif", "<none>" },
        { "RGB ", false, "webp", "RGB " }, { "CMYK", false, "webp", "<none>" },
        { "GRAY", false, "webp", "<none>" },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + (c.greyPicture ? " grey ." : " colour .") + c.suffix);
        const QString src = dir.filePath(QStringLiteral("source%1.jpg").arg(n));
        ASSERT_TRUE(colourPicture(24, 16).save(src, "JPEG", 95));
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "TestCam";
        writeMetadata(src, &exif, nullptr);
        const std::vector<Exiv2::byte> profile = iccProfile(c.profile);
        writeIccProfile(src, profile.data(), profile.size());
        ASSERT_EQ(savedProfile(src), c.profile);
        QImage picture = colourPicture(24, 16);
        if (c.greyPicture)
            picture = picture.convertToFormat(QImage::Format_Grayscale8);
        const QString out = dir.filePath(QStringLiteral("saved%1.%2").arg(n++).arg(QLatin1String(c.suffix)));
        auto saved = savedCopy(picture, src, out);
        ASSERT_TRUE(saved.get());
        EXPECT_EQ(savedProfile(out), c.expected);
        // The rest of the metadata goes along either way.
        EXPECT_EQ(exifText(saved->exifData(), "Exif.Image.Make"), "TestCam");
    }
}

// An ICC profile Qt's readers take as the picture's colour space: a grey
// one (a white point and a grey curve) or an RGB one (Qt's own sRGB).
QByteArray readableProfile(const char* colourSpace)
{
    if (std::strcmp(colourSpace, "GRAY") != 0)
        return QColorSpace(QColorSpace::SRgb).iccProfile();
    const auto be32 = [](QByteArray* b, int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            (*b)[at + i] = char(v >> (24 - 8 * i));
    };
    // Header, a table of two tags, a white point (D50) and a curve of gamma 2.2.
    QByteArray p(132 + 24 + 20 + 16, '\0');
    be32(&p, 0, quint32(p.size()));
    p[8] = 2;
    p[9] = 0x10;
    std::memcpy(p.data() + 12, "mntr", 4);
    std::memcpy(p.data() + 16, "GRAY", 4);
    std::memcpy(p.data() + 20, "XYZ ", 4);
    std::memcpy(p.data() + 36, "acsp", 4);
    be32(&p, 68, 0xF6D6);
    be32(&p, 72, 0x10000);
    be32(&p, 76, 0xD32D);
    be32(&p, 128, 2);
    std::memcpy(p.data() + 132, "wtpt", 4);
    be32(&p, 136, 156);
    be32(&p, 140, 20);
    std::memcpy(p.data() + 144, "kTRC", 4);
    be32(&p, 148, 176);
    be32(&p, 152, 14);
    std::memcpy(p.data() + 156, "XYZ ", 4);
    be32(&p, 164, 0xF6D6);
    be32(&p, 168, 0x10000);
    be32(&p, 172, 0xD32D);
    std::memcpy(p.data() + 176, "curv", 4);
    be32(&p, 184, 1);
    p[188] = 2;
    p[189] = 0x33;
    return p;
}

// The photo as the program reads it carries its file's profile as its colour
// space, which Qt's PNG and TIFF writers store as the saved file's profile. A
// grey photo is read and saved as RGB: its grey profile does not go along,
// whichever way it would; an RGB photo's does.
TEST(PhotoMetadata, ProfileOfTheReadPhotoGoesAlongOnlyWhenItDescribesTheSavedPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* profile;
        const char* suffix;
        const char* expected;
    } cases[] = {
        { "GRAY", "tif", "<none>" }, { "GRAY", "png", "<none>" }, { "GRAY", "jpg", "<none>" },
        { "RGB ", "tif", "RGB " },   { "RGB ", "png", "RGB " },   { "RGB ", "jpg", "RGB " },
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " as ." + c.suffix);
        const bool grey = std::strcmp(c.profile, "GRAY") == 0;
        const QString src = dir.filePath(QStringLiteral("source%1.jpg").arg(n));
        QImage stored = colourPicture(24, 16);
        if (grey)
            stored = stored.convertToFormat(QImage::Format_Grayscale8);
        ASSERT_TRUE(stored.save(src, "JPEG", 95));
        const QByteArray profile = readableProfile(c.profile);
        writeIccProfile(src, profile.constData(), size_t(profile.size()));
        QString error;
        const QImage picture = IQImageReadThread::readImage(src, &error);
        ASSERT_FALSE(picture.isNull()) << error.toStdString();
        ASSERT_TRUE(picture.colorSpace().isValid());
        const QString out = dir.filePath(QStringLiteral("saved%1.%2").arg(n++).arg(QLatin1String(c.suffix)));
        auto saved = savedCopy(picture, src, out);
        ASSERT_TRUE(saved.get());
        EXPECT_EQ(savedProfile(out), c.expected);
    }
}

// The RAW reader renders a camera file's raw data into sRGB, whatever the
// camera was set to; the profile in the file belongs to the camera's previews.
// A Nikon file from a camera set to Adobe RGB carries an Adobe RGB profile, in
// its first directory: a rendering saved with it would show oversaturated
// colours. When the picture is the camera's preview itself (the raw data could
// not be decoded), the profile describes it and goes along.
TEST(PhotoMetadata, CameraRawProfileGoesAlongOnlyWithTheCameraPreview)
{
    const QString src = QStringLiteral(LUSTREL_TEST_DATA_DIR "/raw/nef_preview_unreadable.nef");
    ASSERT_EQ(savedProfile(src), "RGB ");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const bool cameraPreview : { false, true }) {
        for (const char* suffix : { "jpg", "png" }) {
            SCOPED_TRACE(std::string(suffix) + (cameraPreview ? ", camera preview" : ", raw data rendered"));
            const QString out = dir.filePath(QStringLiteral("saved.%1").arg(QLatin1String(suffix)));
            auto saved = savedCopy(colourPicture(24, 16), src, out, cameraPreview);
            ASSERT_TRUE(saved.get());
            EXPECT_EQ(savedProfile(out), cameraPreview ? "RGB " : "<none>");
            const Exiv2::ExifData& exif = saved->exifData();
            if (!cameraPreview) {
                EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.InterColorProfile")), exif.end());
            }
            // The rest of the metadata goes along.
            EXPECT_EQ(exifText(exif, "Exif.Image.Model"), "NIKON D70");
        }
    }
}

// A camera set to Adobe RGB marks its files "uncalibrated" with the Adobe RGB
// interoperability index (R03), which viewers honour. The rendering of the raw
// data is sRGB, and its saved copy says so; the camera's own preview is in the
// camera's colour space and keeps the marks.
TEST(PhotoMetadata, CameraRawColourSpaceIsSrgbOnlyForTheRendering)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("adobe-rgb.nef"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(LUSTREL_TEST_DATA_DIR "/raw/nef_preview_unreadable.nef"), src));
    {
        auto img = Exiv2::ImageFactory::open(src.toStdString());
        img->readMetadata();
        Exiv2::ExifData exif = img->exifData();
        exif["Exif.Photo.ColorSpace"] = uint16_t(65535);
        exif["Exif.Iop.InteroperabilityIndex"] = "R03";
        img->setExifData(exif);
        img->writeMetadata();
    }
    const struct {
        bool cameraPreview;
        const char* colourSpace;
        const char* index;
    } cases[] = { { false, "1", "R98" }, { true, "65535", "R03" } };
    for (const auto& c : cases) {
        for (const char* suffix : { "jpg", "png" }) {
            SCOPED_TRACE(std::string(suffix) + (c.cameraPreview ? ", camera preview" : ", raw data rendered"));
            const QString out = dir.filePath(QStringLiteral("saved.%1").arg(QLatin1String(suffix)));
            auto saved = savedCopy(colourPicture(24, 16), src, out, c.cameraPreview);
            ASSERT_TRUE(saved.get());
            EXPECT_EQ(exifTexts(saved->exifData(), "Exif.Photo.ColorSpace"), std::vector<std::string>{ c.colourSpace });
            EXPECT_EQ(exifTexts(saved->exifData(), "Exif.Iop.InteroperabilityIndex"),
                      std::vector<std::string>{ c.index });
            EXPECT_EQ(exifText(saved->exifData(), "Exif.Image.Model"), "NIKON D70");
        }
    }
}

// A TIFF-based original (a DNG from a phone, turned a quarter) states its
// size, before the turn, in the first directory as well as in the Exif
// pixel dimensions: the saved copy states its own size in both.
TEST(PhotoMetadata, StatedSizesBecomeTheSavedSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Exiv2::ExifData exif;
    exif["Exif.Image.ImageWidth"] = uint32_t(24);
    exif["Exif.Image.ImageLength"] = uint32_t(16);
    exif["Exif.Image.Orientation"] = uint16_t(6);
    exif["Exif.Photo.PixelXDimension"] = uint32_t(24);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(16);
    const QString src = turnedSource(dir, exif);
    ASSERT_FALSE(src.isEmpty());
    const QImage upright = turnedUpright();
    for (const char* suffix : { "jpg", "png", "tif", "tiff", "webp" }) {
        SCOPED_TRACE(suffix);
        const QString out = dir.filePath(QStringLiteral("saved.%1").arg(QLatin1String(suffix)));
        auto saved = savedCopy(upright, src, out);
        ASSERT_TRUE(saved.get());
        expectUpright16x24(saved->exifData(),
                           { "Exif.Image.Orientation", "Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension",
                             "Exif.Image.ImageWidth", "Exif.Image.ImageLength" });
    }
}

// Editing programs repeat the orientation and the sizes in the XMP packet:
// the saved copy's packet states the saved picture there too, as its Exif
// does, and keeps what it has not.
TEST(PhotoMetadata, XmpStatedSizesBecomeTheSavedSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = uint16_t(6);
    Exiv2::XmpData xmp;
    xmp["Xmp.tiff.Orientation"] = "6";
    xmp["Xmp.tiff.ImageWidth"] = "24";
    xmp["Xmp.tiff.ImageLength"] = "16";
    xmp["Xmp.exif.PixelXDimension"] = "24";
    xmp["Xmp.exif.PixelYDimension"] = "16";
    xmp["Xmp.dc.creator"] = "Someone";
    const QString src = turnedSource(dir, exif, &xmp);
    ASSERT_FALSE(src.isEmpty());
    const QImage upright = turnedUpright();
    const struct {
        const char* key;
        const char* value;
    } expected[] = { { "Xmp.tiff.Orientation", "1" },     { "Xmp.tiff.ImageWidth", "16" },
                     { "Xmp.tiff.ImageLength", "24" },    { "Xmp.exif.PixelXDimension", "16" },
                     { "Xmp.exif.PixelYDimension", "24" }, { "Xmp.dc.creator", "Someone" } };
    for (const char* suffix : { "jpg", "png" }) {
        SCOPED_TRACE(suffix);
        const QString out = dir.filePath(QStringLiteral("saved.%1").arg(QLatin1String(suffix)));
        auto saved = savedCopy(upright, src, out);
        ASSERT_TRUE(saved.get());
        for (const auto& e : expected) {
            const auto it = saved->xmpData().findKey(Exiv2::XmpKey(e.key));
            ASSERT_NE(it, saved->xmpData().end()) << e.key;
            EXPECT_EQ(it->toString(), e.value) << e.key;
        }
    }
    // A packet that does not state the sizes is not given them.
    {
        Exiv2::XmpData xmp;
        xmp["Xmp.dc.creator"] = "Someone";
        writeMetadata(src, nullptr, &xmp);
    }
    auto saved = savedCopy(upright, src, dir.filePath(QStringLiteral("bare.jpg")));
    ASSERT_TRUE(saved.get());
    for (const char* key : { "Xmp.tiff.ImageWidth", "Xmp.exif.PixelXDimension", "Xmp.tiff.Orientation" })
        EXPECT_EQ(saved->xmpData().findKey(Exiv2::XmpKey(key)), saved->xmpData().end()) << key;
}

// Editing programs write XMP packets of hundreds of KB, more than the one
// 64 KB segment a JPEG file has for it: such a photo is still saved as JPEG,
// with its Exif and without the XMP; a PNG file keeps the XMP.
TEST(PhotoMetadata, XmpTooLargeForAJpegIsLeftOutNotTheSave)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("edited.png"));
    ASSERT_TRUE(colourPicture(24, 16).save(src, "PNG"));
    const std::string description(100000, 'd');
    {
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "TestCam";
        Exiv2::XmpData xmp;
        xmp["Xmp.dc.creator"] = "Someone";
        xmp["Xmp.photoshop.Instructions"] = description;
        writeMetadata(src, &exif, &xmp);
    }
    const struct {
        const char* suffix;
        bool keepsXmp;
    } cases[] = { { "jpg", false }, { "png", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        const QString out = dir.filePath(QStringLiteral("saved.%1").arg(QLatin1String(c.suffix)));
        auto saved = savedCopy(colourPicture(24, 16), src, out);
        ASSERT_TRUE(saved.get());
        EXPECT_EQ(QImage(out).size(), QSize(24, 16));
        EXPECT_EQ(exifText(saved->exifData(), "Exif.Image.Make"), "TestCam");
        const auto creator = saved->xmpData().findKey(Exiv2::XmpKey("Xmp.dc.creator"));
        EXPECT_EQ(creator != saved->xmpData().end(), c.keepsXmp);
    }
}

// A photo whose Exif states its orientation or its sizes twice, or its
// sizes in a type other than a whole number, is saved with every copy made
// over to what the saved picture is: a stale copy would tell viewers that
// take the last one to turn the upright picture, or give the original's size.
TEST(PhotoMetadata, RepeatedOrOddlyTypedTagsAreMadeOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray jpeg = encoded(colourPicture(24, 16), "JPEG", 95);
    ASSERT_FALSE(jpeg.isEmpty());
    const ExifEntry turned = { 0x0112, kShort, 6 };
    const struct {
        const char* name;
        std::vector<ExifEntry> first;
        std::vector<ExifEntry> photo;
    } cases[] = {
        { "orientation twice", { turned, turned }, { { 0xA002, kLong, 24 }, { 0xA003, kLong, 16 } } },
        { "pixel dimensions twice",
          { turned },
          { { 0xA002, kLong, 24 }, { 0xA002, kLong, 24 }, { 0xA003, kShort, 16 }, { 0xA003, kShort, 16 } } },
        { "sizes as rationals",
          { turned, { 0x0100, kRational, 24 }, { 0x0101, kRational, 16 } },
          { { 0xA002, kRational, 24 }, { 0xA003, kRational, 16 } } },
    };
    const QImage upright = colourPicture(24, 16).transformed(QTransform().rotate(90));
    int n = 0;
    for (const auto& c : cases) {
        const QString src = dir.filePath(QStringLiteral("source%1.jpg").arg(n++));
        {
            QFile file(src);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(jpeg.left(2) + exifSegment(c.first, c.photo) + jpeg.mid(2));
        }
        for (const char* suffix : { "jpg", "png" }) {
            SCOPED_TRACE(std::string(c.name) + " ." + suffix);
            const QString out = dir.filePath(QStringLiteral("saved.%1").arg(QLatin1String(suffix)));
            auto saved = savedCopy(upright, src, out);
            ASSERT_TRUE(saved.get());
            expectUpright16x24(saved->exifData(), { "Exif.Image.Orientation", "Exif.Photo.PixelXDimension" });
        }
    }
}

// The metadata library describes a file it takes for a QuickTime movie in
// XMP of its own making ("video" and "audio" properties: a movie's MIME
// type, its duration, the container's sizes and the original's full path on
// this computer); none of it is the photo's, and the saved copy carries none
// of it.
TEST(PhotoMetadata, ContainerPropertiesTheLibraryMakesUpStayBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file type box naming the QuickTime brand, then a movie box with its header.
    const auto box = [](const char* type, const QByteArray& body) {
        QByteArray b;
        const quint32 size = quint32(8 + body.size());
        b.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
        return b + QByteArray(type, 4) + body;
    };
    const QByteArray container = box("ftyp", QByteArray("qt  \0\0\0\0qt  ", 12))
        + box("moov", box("mvhd", QByteArray(100, '\0')));
    const QString src = dir.filePath(QStringLiteral("camera.mov"));
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(container), container.size());
    }
    {
        auto source = metadataOf(src);
        ASSERT_NE(source->xmpData().findKey(Exiv2::XmpKey("Xmp.video.FileName")), source->xmpData().end())
            << "the library no longer describes the container";
    }
    forEachCopy(dir, src, { "jpg", "png" }, "", [&](const QString& out, Exiv2::Image* saved) {
        for (const Exiv2::Xmpdatum& d : saved->xmpData()) {
            EXPECT_NE(d.groupName(), "video") << d.key();
            EXPECT_NE(d.groupName(), "audio") << d.key();
        }
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().indexOf("camera.mov"), -1) << "the original's name went along";
    });
}

// A Canon CR3 file is an ISO media file: its Exif is in TIFF structures in
// boxes of Canon's own inside the movie box. A copy carries the camera's
// Exif as from any other photo.
TEST(PhotoMetadata, CanonCr3ExifGoesAlong)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Canon";
    exif["Exif.Image.Model"] = "Canon EOS R6";
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(1600);
    exif["Exif.Photo.DateTimeOriginal"] = "2026:05:04 10:11:12";
    Exiv2::Blob tiff;
    Exiv2::ExifParser::encode(tiff, Exiv2::littleEndian, exif);
    ASSERT_GT(tiff.size(), 8u);
    const auto box = [](const char* type, const QByteArray& body) {
        QByteArray b;
        const quint32 size = quint32(8 + body.size());
        b.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
        return b + QByteArray(type, 4) + body;
    };
    static const char kCanonBoxes[16] = { '\x85', '\xc0', '\xb6', '\x87', '\x82', '\x0f', '\x11', '\xe0',
                                          '\x81', '\x11', '\xf4', '\xce', '\x46', '\x2b', '\x6a', '\x48' };
    const QByteArray cmt1 = box("CMT1", QByteArray(reinterpret_cast<const char*>(tiff.data()), int(tiff.size())));
    const QByteArray cr3 = box("ftyp", QByteArray("crx \0\0\0\1crx isom", 16))
        + box("moov", box("uuid", QByteArray(kCanonBoxes, 16) + cmt1));
    const QString src = dir.filePath(QStringLiteral("camera.cr3"));
    {
        QFile f(src);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(cr3), cr3.size());
    }
    forEachCopy(dir, src, { "jpg", "png", "tif" }, "", [&](const QString&, Exiv2::Image* saved) {
        EXPECT_EQ(exifText(saved->exifData(), "Exif.Image.Make"), "Canon");
        EXPECT_EQ(exifText(saved->exifData(), "Exif.Image.Model"), "Canon EOS R6");
        EXPECT_EQ(exifText(saved->exifData(), "Exif.Photo.ISOSpeedRatings"), "1600");
        EXPECT_EQ(exifText(saved->exifData(), "Exif.Photo.DateTimeOriginal"), "2026:05:04 10:11:12");
    });
}

// Cameras keep a preview of the photo in their maker note too (a Nikon's
// preview directory, say), which viewers and photo managers show in place of
// the picture. It shows the photo before the edit: the saved copy keeps the
// maker note's other entries and carries no preview.
TEST(PhotoMetadata, MakerNotePreviewStaysBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray preview = encoded(colourPicture(16, 8), "JPEG", 80);
    ASSERT_FALSE(preview.isEmpty());
    const QString src = dir.filePath(QStringLiteral("camera.jpg"));
    ASSERT_TRUE(colourPicture(24, 16).save(src, "JPEG", 95));
    {
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "NIKON CORPORATION";
        exif["Exif.Image.Model"] = "NIKON D70";
        exif["Exif.Nikon3.ISOSpeed"] = "0 200";
        exif["Exif.NikonPreview.Compression"] = uint16_t(6);
        exif["Exif.NikonPreview.JPEGInterchangeFormat"] = uint32_t(0);
        exif["Exif.NikonPreview.JPEGInterchangeFormatLength"] = uint32_t(preview.size());
        exif["Exif.NikonPreview.JPEGInterchangeFormat"].setDataArea(
            reinterpret_cast<const Exiv2::byte*>(preview.constData()), long(preview.size()));
        writeMetadata(src, &exif, nullptr);
    }
    {
        auto source = metadataOf(src);
        ASSERT_EQ(Exiv2::PreviewManager(*source).getPreviewProperties().size(), 1u)
            << "the fixture has no maker note preview";
    }
    forEachCopy(dir, src, { "jpg", "png" }, "", [&](const QString&, Exiv2::Image* saved) {
        EXPECT_EQ(Exiv2::PreviewManager(*saved).getPreviewProperties().size(), 0u);
        EXPECT_EQ(exifText(saved->exifData(), "Exif.Nikon3.ISOSpeed"), "0 200");
    });
}

// Editing and cataloguing programs keep a thumbnail of the photo in the XMP
// packet as well, which photo browsers show for the file. It shows the photo
// before the edit: the copy carries the packet's other properties only.
TEST(PhotoMetadata, XmpThumbnailStaysBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("catalogued.jpg"));
    ASSERT_TRUE(colourPicture(24, 16).save(src, "JPEG", 95));
    {
        Exiv2::XmpData xmp;
        xmp["Xmp.dc.creator"] = "Someone";
        Exiv2::XmpTextValue seq;
        seq.setXmpArrayType(Exiv2::XmpValue::xaAlt);
        xmp.add(Exiv2::XmpKey("Xmp.xmp.Thumbnails"), &seq);
        xmp["Xmp.xmp.Thumbnails[1]/xmpGImg:format"] = "JPEG";
        xmp["Xmp.xmp.Thumbnails[1]/xmpGImg:width"] = "16";
        xmp["Xmp.xmp.Thumbnails[1]/xmpGImg:height"] = "8";
        xmp["Xmp.xmp.Thumbnails[1]/xmpGImg:image"] = "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBD";
        writeMetadata(src, nullptr, &xmp);
        ASSERT_NE(metadataOf(src)->xmpData().findKey(Exiv2::XmpKey("Xmp.xmp.Thumbnails[1]/xmpGImg:image")),
                  metadataOf(src)->xmpData().end())
            << "the fixture has no XMP thumbnail";
    }
    forEachCopy(dir, src, { "jpg", "png" }, "", [&](const QString&, Exiv2::Image* saved) {
        for (const Exiv2::Xmpdatum& d : saved->xmpData())
            EXPECT_EQ(d.key().rfind("Xmp.xmp.Thumbnails", 0), std::string::npos) << d.key();
        EXPECT_EQ(xmpText(saved->xmpData(), "Xmp.dc.creator"), "Someone");
    });
}

// A camera's JPEG states its density in the Exif only (it has no JFIF
// header), which the picture reader does not see: the picture comes at the
// screen's default density. The PNG or TIFF copy carries the Exif, and its
// own density field states the same density, not another.
TEST(PhotoMetadata, CopyStatesTheDensityItsExifStates)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        uint16_t unit;
        uint32_t x, y;
        int dpmX, dpmY;
    } cases[] = { { 2, 300, 300, 11811, 11811 }, { 3, 118, 59, 11800, 5900 }, { 2, 72, 144, 2835, 5669 } };
    int n = 0;
    for (const auto& c : cases) {
        const QString src = dir.filePath(QStringLiteral("camera%1.jpg").arg(n));
        ASSERT_TRUE(colourPicture(24, 16).save(src, "JPEG", 95));
        {
            Exiv2::ExifData exif;
            exif["Exif.Image.Make"] = "TestCam";
            exif["Exif.Image.XResolution"] = Exiv2::URational(c.x, 1);
            exif["Exif.Image.YResolution"] = Exiv2::URational(c.y, 1);
            exif["Exif.Image.ResolutionUnit"] = c.unit;
            writeMetadata(src, &exif, nullptr);
        }
        for (const char* suffix : { "png", "tif" }) {
            SCOPED_TRACE(std::to_string(c.x) + " per " + (c.unit == 3 ? "cm" : "inch") + " as " + suffix);
            const QString out = dir.filePath(QStringLiteral("saved%1.%2").arg(n).arg(QLatin1String(suffix)));
            QImage picture = colourPicture(24, 16);
            picture.setDotsPerMeterX(3780);
            picture.setDotsPerMeterY(3780);
            ASSERT_TRUE(savedCopy(picture, src, out).get());
            const QImage saved(out);
            EXPECT_EQ(saved.dotsPerMeterX(), c.dpmX);
            EXPECT_EQ(saved.dotsPerMeterY(), c.dpmY);
        }
        ++n;
    }
}

// The Photoshop resources a TIFF keeps in its first directory hold a
// thumbnail of the photo (resource 1036, 1033 in older files), which
// photo browsers show for the file. It shows the photo before the edit: the
// copy keeps the other resources and no thumbnail.
TEST(PhotoMetadata, PhotoshopThumbnailStaysBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray kept
        = photoshopResource(1005, QByteArray("\x01\x2c\x00\x00\x00\x01\x00\x01\x01\x2c\x00\x00\x00\x01\x00\x01", 16));
    const QByteArray resources
        = kept + photoshopResource(1036, QByteArray(28, 'T')) + photoshopResource(1033, QByteArray(15, 't'));
    const QString src = dir.filePath(QStringLiteral("retouched.tif"));
    ASSERT_TRUE(colourPicture(24, 16).save(src, "TIFF"));
    {
        Exiv2::ExifData exif;
        exif["Exif.Image.Make"] = "TestCam";
        Exiv2::DataValue irb(reinterpret_cast<const Exiv2::byte*>(resources.constData()), long(resources.size()));
        exif.add(Exiv2::ExifKey("Exif.Image.ImageResources"), &irb);
        writeMetadata(src, &exif, nullptr);
    }
    forEachCopy(dir, src, { "jpg", "png", "tif" }, "", [&](const QString&, Exiv2::Image* saved) {
        const auto it = saved->exifData().findKey(Exiv2::ExifKey("Exif.Image.ImageResources"));
        ASSERT_NE(it, saved->exifData().end());
        QByteArray bytes(int(it->size()), '\0');
        it->copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::bigEndian);
        EXPECT_EQ(bytes.toHex().toStdString(), kept.toHex().toStdString());
    });
}

// A PNG states its density in its pHYs chunk, in dots per metre. Its JPEG
// copy states the same density in its JFIF header (in dots per inch), not
// none; a PNG that states none gives its copy none either.
TEST(PhotoMetadata, JpegCopyOfAPngKeepsItsDensity)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        int dpmX, dpmY; // 0: the PNG states no density
        bool stated;
        int x, y;
    } cases[] = { { 11811, 11811, true, 300, 300 }, { 2835, 5669, true, 72, 144 }, { 0, 0, false, 1, 1 } };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpmX);
        const QString src = dir.filePath(QStringLiteral("dense%1.png").arg(n));
        QImage picture = colourPicture(24, 16);
        if (c.dpmX > 0) {
            picture.setDotsPerMeterX(c.dpmX);
            picture.setDotsPerMeterY(c.dpmY);
        }
        QByteArray png = encoded(picture, "PNG");
        ASSERT_FALSE(png.isEmpty());
        if (c.dpmX == 0) {
            // Qt always writes the chunk: the fixture takes it out again.
            const int at = png.indexOf("pHYs");
            ASSERT_GT(at, 4);
            png.remove(at - 4, 4 + 4 + 9 + 4);
        }
        {
            QFile f(src);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(png), png.size());
        }
        const QString out = dir.filePath(QStringLiteral("saved%1.jpg").arg(n++));
        QString error;
        ASSERT_TRUE(writePhotoFile(colourPicture(24, 16), src, out, &error)) << error.toStdString();
        JfifDensity density;
        ASSERT_TRUE(readJfifDensity(out, &density));
        EXPECT_EQ(density.unit, c.stated ? 1 : 0);
        EXPECT_EQ(density.x, c.x);
        EXPECT_EQ(density.y, c.y);
    }
}

// A phone's "motion photo" is the picture with a short video appended; its
// XMP says so (that it is one, where the video starts, its timestamp) and
// lists the appended items with their lengths. The copy is the picture
// alone: a viewer that believed those properties would play the copy's last
// bytes, which are the picture's, as a video. The packet's other properties
// go along.
TEST(PhotoMetadata, MotionPhotoPropertiesStayBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray video = QByteArray("\0\0\0\x18" "ftypmp42", 12) + QByteArray(2000, '\x5a');
    const std::string length = std::to_string(video.size());
    const std::string common = "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                               "xmlns:GCamera=\"http://ns.google.com/photos/1.0/camera/\" "
                               "GCamera:BurstID=\"b-17\" ";
    const struct {
        const char* name;
        std::string description;
    } cases[] = {
        // The current form: the flags, and the directory of the items.
        { "motion.jpg",
          common
              + "xmlns:Container=\"http://ns.google.com/photos/1.0/container/\" "
                "xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\" "
                "GCamera:MotionPhoto=\"1\" GCamera:MotionPhotoVersion=\"1\" "
                "GCamera:MotionPhotoPresentationTimestampUs=\"233000\">"
                "<dc:creator><rdf:Seq><rdf:li>Someone</rdf:li></rdf:Seq></dc:creator>"
                "<Container:Directory><rdf:Seq>"
                "<rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Mime=\"image/jpeg\" "
                "Item:Semantic=\"Primary\" Item:Length=\"0\" Item:Padding=\"0\"/></rdf:li>"
                "<rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Mime=\"video/mp4\" "
                "Item:Semantic=\"MotionPhoto\" Item:Length=\""
              + length + "\"/></rdf:li></rdf:Seq></Container:Directory>" },
        // The older form: the video's offset from the end of the file, and
        // the directory under other prefixes.
        { "micro.jpg",
          common
              + "xmlns:GContainer=\"http://ns.google.com/photos/1.0/container/\" "
                "xmlns:GContainerItem=\"http://ns.google.com/photos/1.0/container/item/\" "
                "GCamera:MicroVideo=\"1\" GCamera:MicroVideoVersion=\"1\" GCamera:MicroVideoOffset=\""
              + length
              + "\" GCamera:MicroVideoPresentationTimestampUs=\"233000\">"
                "<dc:creator><rdf:Seq><rdf:li>Someone</rdf:li></rdf:Seq></dc:creator>"
                "<GContainer:Directory><rdf:Seq>"
                "<rdf:li rdf:parseType=\"Resource\"><GContainer:Item GContainerItem:Mime=\"video/mp4\" "
                "GContainerItem:Semantic=\"MotionPhoto\" GContainerItem:Length=\""
              + length + "\"/></rdf:li></rdf:Seq></GContainer:Directory>" },
    };
    for (const auto& c : cases) {
        const QString src = photoWithPacket(dir, c.name, c.description, video);
        ASSERT_FALSE(src.isEmpty());
        {
            auto source = metadataOf(src);
            const bool described = std::any_of(source->xmpData().begin(), source->xmpData().end(),
                                               [](const Exiv2::Xmpdatum& d) { return namespaceOf(d) == kGoogleContainer; });
            ASSERT_TRUE(described) << c.name << ": the fixture lists no appended items";
        }
        forEachCopy(dir, src, { "jpg", "png", "tif" }, c.name, [&](const QString&, Exiv2::Image* saved) {
            for (const Exiv2::Xmpdatum& d : saved->xmpData()) {
                EXPECT_NE(namespaceOf(d), kGoogleContainer) << d.key();
                if (namespaceOf(d) == kGoogleCamera) {
                    EXPECT_NE(d.tagName().rfind("MotionPhoto", 0), 0u) << d.key();
                    EXPECT_NE(d.tagName().rfind("MicroVideo", 0), 0u) << d.key();
                }
            }
            EXPECT_EQ(xmpText(saved->xmpData(), "Xmp.dc.creator"), "Someone");
            EXPECT_EQ(xmpText(saved->xmpData(), "Xmp.GCamera.BurstID"), "b-17");
        });
    }
}

// An HDR photo keeps a gain map as a second picture after the first; the
// first one's XMP says that there is one (and lists it with its length) and
// a multi-picture segment gives its offset. A viewer that believed them in
// the copy, which is the picture alone, would apply the copy's own bytes as
// the gain map, or fail to show it at all. The packet's other properties go
// along.
TEST(PhotoMetadata, GainMapPropertiesStayBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray gainMap = encoded(colourPicture(6, 4), "JPEG");
    ASSERT_FALSE(gainMap.isEmpty());
    const std::string length = std::to_string(gainMap.size());
    const std::string creator = "<dc:creator><rdf:Seq><rdf:li>Someone</rdf:li></rdf:Seq></dc:creator>";
    const struct {
        const char* name;
        const char* gainMapNamespace;
        std::string description;
    } cases[] = {
        { "ultrahdr.jpg", "http://ns.adobe.com/hdr-gain-map/1.0/",
          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:hdrgm=\"http://ns.adobe.com/hdr-gain-map/1.0/\" "
          "xmlns:Container=\"http://ns.google.com/photos/1.0/container/\" "
          "xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\" hdrgm:Version=\"1.0\">"
              + creator
              + "<Container:Directory><rdf:Seq>"
                "<rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Mime=\"image/jpeg\" "
                "Item:Semantic=\"Primary\"/></rdf:li>"
                "<rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Mime=\"image/jpeg\" "
                "Item:Semantic=\"GainMap\" Item:Length=\""
              + length + "\"/></rdf:li></rdf:Seq></Container:Directory>" },
        { "phone-hdr.jpg", "http://ns.apple.com/HDRGainMap/1.0/",
          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:HDRGainMap=\"http://ns.apple.com/HDRGainMap/1.0/\" "
          "HDRGainMap:HDRGainMapVersion=\"65536\">"
              + creator },
    };
    for (const auto& c : cases) {
        const QString src = photoWithPacket(dir, c.name, c.description, gainMap);
        ASSERT_FALSE(src.isEmpty());
        {
            // The multi-picture segment after the start of the first
            // picture: two entries, the second at its offset.
            QFile f(src);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray bytes = f.readAll();
            QByteArray mpf("MPF\0MM\0\x2a\0\0\0\x08", 12);
            const auto u16 = [&mpf](quint16 v) { mpf.append(char(v >> 8)).append(char(v)); };
            const auto u32 = [&u16](quint32 v) { u16(quint16(v >> 16)); u16(quint16(v)); };
            u16(3);
            u16(0xB000), u16(7), u32(4), mpf.append("0100");
            u16(0xB001), u16(4), u32(1), u32(2);
            u16(0xB002), u16(7), u32(32), u32(8 + 2 + 3 * 12 + 4);
            u32(0);
            const quint32 second = quint32(bytes.size() - gainMap.size());
            u32(0x20030000), u32(second), u32(0), u32(0);
            u32(0), u32(quint32(gainMap.size())), u32(second), u32(0);
            const quint16 segmentLength = quint16(mpf.size() + 2);
            QByteArray segment("\xff\xe2", 2);
            segment.append(char(segmentLength >> 8)).append(char(segmentLength)).append(mpf);
            bytes.insert(2, segment);
            ASSERT_TRUE(f.seek(0));
            ASSERT_EQ(f.write(bytes), bytes.size());
        }
        forEachCopy(dir, src, { "jpg", "png", "tif" }, c.name, [&](const QString& out, Exiv2::Image* saved) {
            for (const Exiv2::Xmpdatum& d : saved->xmpData()) {
                EXPECT_NE(namespaceOf(d), c.gainMapNamespace) << d.key();
                EXPECT_NE(namespaceOf(d), kGoogleContainer) << d.key();
            }
            EXPECT_EQ(xmpText(saved->xmpData(), "Xmp.dc.creator"), "Someone");
            QFile f(out);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll().indexOf(QByteArray("MPF\0", 4)), -1) << "the multi-picture segment went along";
        });
    }
}

// A portrait photo keeps a depth map and the picture before its background
// was blurred: in the XMP packet, in the packet's extension (further
// segments of the original, which the copy has no part of), or as items
// appended after the picture that the packet describes. Applied to the copy
// they would bring back the photo before the edit, or point at data the copy
// does not have. The packet's other properties go along.
TEST(PhotoMetadata, DepthMapPropertiesStayBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* const depthNamespaces[] = { "http://ns.google.com/photos/1.0/depthmap/",
                                            "http://ns.google.com/photos/1.0/image/",
                                            "http://ns.google.com/photos/dd/1.0/device/" };
    const std::string dc = "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" ";
    const std::string creator = "<dc:creator><rdf:Seq><rdf:li>Someone</rdf:li></rdf:Seq></dc:creator>";
    const std::string lensBlur = "xmlns:GDepth=\"http://ns.google.com/photos/1.0/depthmap/\" "
                                 "xmlns:GImage=\"http://ns.google.com/photos/1.0/image/\" "
                                 "GDepth:Format=\"RangeInverse\" GDepth:Near=\"0.5\" GDepth:Far=\"3.2\" "
                                 "GDepth:Mime=\"image/png\" GImage:Mime=\"image/jpeg\" ";
    const struct {
        const char* name;
        std::string description;
    } cases[] = {
        // The depth map and the picture before the blur in the packet.
        { "lens-blur.jpg", dc + lensBlur + "GDepth:Data=\"iVBORw0KGgo=\" GImage:Data=\"/9j/4AAQSkZJRg==\">" + creator },
        // Their data in the packet's extension.
        { "extended.jpg",
          dc + lensBlur
              + "xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" "
                "xmpNote:HasExtendedXMP=\"0123456789ABCDEF0123456789ABCDEF\">"
              + creator },
        // The cameras of a depth photo and their depth maps, as items
        // after the picture.
        { "dynamic-depth.jpg",
          dc
              + "xmlns:Device=\"http://ns.google.com/photos/dd/1.0/device/\" "
                "xmlns:Camera=\"http://ns.google.com/photos/dd/1.0/camera/\" "
                "xmlns:DepthMap=\"http://ns.google.com/photos/dd/1.0/depthmap/\">"
              + creator
              + "<Device:Cameras><rdf:Seq><rdf:li rdf:parseType=\"Resource\">"
                "<Device:Camera rdf:parseType=\"Resource\"><Camera:DepthMap rdf:parseType=\"Resource\">"
                "<DepthMap:ItemSemantic>Depth</DepthMap:ItemSemantic>"
                "<DepthMap:Format>RangeInverse</DepthMap:Format>"
                "</Camera:DepthMap></Device:Camera></rdf:li></rdf:Seq></Device:Cameras>" },
    };
    const auto depthProperty = [&depthNamespaces](const Exiv2::Xmpdatum& d) {
        return std::find(std::begin(depthNamespaces), std::end(depthNamespaces), namespaceOf(d))
            != std::end(depthNamespaces);
    };
    for (const auto& c : cases) {
        const QString src = photoWithPacket(dir, c.name, c.description, QByteArray(300, '\x11'));
        ASSERT_FALSE(src.isEmpty());
        {
            auto source = metadataOf(src);
            ASSERT_TRUE(std::any_of(source->xmpData().begin(), source->xmpData().end(), depthProperty))
                << c.name << ": the fixture has no depth map";
        }
        forEachCopy(dir, src, { "jpg", "png", "tif" }, c.name, [&](const QString&, Exiv2::Image* saved) {
            for (const Exiv2::Xmpdatum& d : saved->xmpData()) {
                EXPECT_FALSE(depthProperty(d)) << d.key();
                EXPECT_NE(d.key(), "Xmp.xmpNote.HasExtendedXMP");
            }
            EXPECT_EQ(xmpText(saved->xmpData(), "Xmp.dc.creator"), "Someone");
        });
    }
}

// A RAW file (TIFF-based) describes its other pictures, the raw data and
// the previews, in further directories: chained after the first one or
// hanging under it, each with offsets into the original. The copy holds one
// picture; a TIFF copy that carried them would have pages and sub-pictures
// pointing at its own unrelated bytes (and pass for a RAW file). The first
// directory's other entries go along.
TEST(PhotoMetadata, OtherPicturesOfTheOriginalStayBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const char* const originals[] = { "flip6_preview_unreadable.dng", "nef_preview_unreadable.nef",
                                      "fuji45_jpeg_preview_raw_truncated.raf", "refused_not_raw.cr2" };
    const auto otherPicture = [](const Exiv2::Exifdatum& d) {
        const std::string group = d.groupName();
        return group == "Image2" || group == "Image3" || group.rfind("SubImage", 0) == 0
            || group.rfind("SubThumb", 0) == 0 || d.key() == "Exif.Image.SubIFDs";
    };
    for (const char* original : originals) {
        const QString src = QStringLiteral(LUSTREL_TEST_DATA_DIR "/raw/") + QLatin1String(original);
        std::string make;
        {
            auto source = metadataOf(src);
            const Exiv2::ExifData& exif = source->exifData();
            ASSERT_TRUE(std::any_of(exif.begin(), exif.end(), otherPicture)) << original << " has no other picture";
            make = exifText(exif, "Exif.Image.Make");
            ASSERT_NE(make, "<none>");
        }
        forEachCopy(dir, src, { "tif", "jpg", "png" }, original, [&](const QString& out, Exiv2::Image* saved) {
            for (const Exiv2::Exifdatum& d : saved->exifData())
                EXPECT_FALSE(otherPicture(d)) << d.key();
            EXPECT_EQ(exifText(saved->exifData(), "Exif.Image.Make"), make);
            EXPECT_EQ(QImage(out).size(), QSize(24, 16));
        });
    }
}

// Maker notes give the offsets of data kept elsewhere in the original file:
// Canon's the editing recipe its software appends to the file and the data
// its verification kit checks the original with; Nikon's the data its
// editing software keeps in the file, and the directory of a scanner's
// settings inside the maker note itself, which the copy's maker note does
// not lay out where the original's did. The copy has none of them; the
// offsets would point at its own unrelated bytes. The maker notes' other
// entries go along.
TEST(PhotoMetadata, MakerNoteOffsetsIntoTheOriginalStayBehind)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* makerNoteFrom;
        std::vector<const char*> offsets;
        const char* kept;
    };
    const Case cases[] = {
        { "refused_not_raw.cr2", { "Exif.Canon.VRDOffset", "Exif.Canon.OriginalDecisionDataOffset" },
          "Exif.Canon.FocalLength" },
        { "nef_preview_unreadable.nef", { "Exif.Nikon3.CaptureOffsets", "Exif.Nikon3.ScanIFD" },
          "Exif.Nikon3.ISOSpeed" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.makerNoteFrom);
        const QString src = dir.filePath(QStringLiteral("recipe.jpg"));
        QFile::remove(src);
        ASSERT_TRUE(colourPicture(24, 16).save(src, "JPEG", 95));
        {
            Exiv2::ExifData exif
                = metadataOf(QStringLiteral(LUSTREL_TEST_DATA_DIR "/raw/") + QLatin1String(c.makerNoteFrom))->exifData();
            for (const char* key : c.offsets)
                exif[key] = uint32_t(4321);
            writeMetadata(src, &exif, nullptr);
            auto source = metadataOf(src);
            for (const char* key : c.offsets) {
                const auto it = source->exifData().findKey(Exiv2::ExifKey(key));
                ASSERT_NE(it, source->exifData().end()) << key;
                ASSERT_EQ(it->toLong(), 4321) << key;
            }
        }
        forEachCopy(dir, src, { "jpg", "png", "tif" }, "", [&](const QString&, Exiv2::Image* saved) {
            for (const char* key : c.offsets) {
                const auto it = saved->exifData().findKey(Exiv2::ExifKey(key));
                EXPECT_TRUE(it == saved->exifData().end() || it->toLong() == 0) << key;
            }
            EXPECT_NE(saved->exifData().findKey(Exiv2::ExifKey(c.kept)), saved->exifData().end());
        });
    }
}

// A DNG's version tags say that the file is a DNG, with raw data in it.
// Carried into a TIFF copy they make it pass for a DNG (metadata readers
// name its type so) that has no raw data. The copy states neither; the
// first directory's other entries go along.
TEST(PhotoMetadata, CopyOfADngDoesNotPassForOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = QStringLiteral(LUSTREL_TEST_DATA_DIR "/raw/flip6_preview_unreadable.dng");
    const char* const versions[] = { "Exif.Image.DNGVersion", "Exif.Image.DNGBackwardVersion" };
    {
        auto source = metadataOf(src);
        for (const char* key : versions)
            ASSERT_NE(source->exifData().findKey(Exiv2::ExifKey(key)), source->exifData().end()) << key;
    }
    forEachCopy(dir, src, { "tif", "jpg", "png" }, "", [&](const QString&, Exiv2::Image* saved) {
        for (const char* key : versions)
            EXPECT_EQ(saved->exifData().findKey(Exiv2::ExifKey(key)), saved->exifData().end()) << key;
        EXPECT_NE(saved->exifData().findKey(Exiv2::ExifKey("Exif.Image.Make")), saved->exifData().end());
    });
}

// The IPTC datasets a photographer or an agency gives a photo (caption,
// keywords, by-line, copyright notice, city) go along into the copy, in the
// character set they are written in, from every kind of file that holds them
// into every kind of copy. What describes the original's file and pixels does
// not: the preview of the photo shows it before the edit, and the copy has a
// format, a colour model and sizes of its own.
TEST(PhotoMetadata, IptcGoesAlongWithoutWhatDescribesTheOriginalFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Exiv2::IptcData iptc = photographersIptc();
    const QString dng = QStringLiteral(LUSTREL_TEST_DATA_DIR "/raw/flip6_preview_unreadable.dng");
    const struct {
        const char* name;
        const char* format; // as the picture is saved; null: a copy of `original`
        QString original;
    } sources[] = { { "catalogued.jpg", "JPEG", QString() },
                    { "catalogued.png", "PNG", QString() },
                    { "catalogued.tif", "TIFF", QString() },
                    { "catalogued.dng", nullptr, dng } };
    for (const auto& source : sources) {
        const QString src = dir.filePath(QLatin1String(source.name));
        if (source.format) {
            ASSERT_TRUE(colourPicture(24, 16).save(src, source.format));
        } else {
            ASSERT_TRUE(QFile::copy(source.original, src));
            ASSERT_TRUE(QFile::setPermissions(src, QFile::ReadOwner | QFile::WriteOwner));
        }
        writeMetadata(src, nullptr, nullptr, &iptc);
        {
            auto stored = metadataOf(src);
            ASSERT_EQ(stored->iptcData().count(), iptc.count()) << source.name << ": the fixture lost datasets";
        }
        forEachCopy(dir, src, { "jpg", "png", "tif" }, source.name, [&](const QString&, Exiv2::Image* saved) {
            const Exiv2::IptcData& kept = saved->iptcData();
            const struct {
                const char* key;
                std::vector<std::string> values;
            } expected[] = {
                { "Iptc.Envelope.CharacterSet", { "\x1b%G" } },
                { "Iptc.Application2.Caption",
                  { "Caf\xc3\xa9 au lait, Z\xc3\xbcrich \xe2\x80\x94 \xe6\x9d\xb1\xe4\xba\xac" } },
                { "Iptc.Application2.Keywords", { "alpha", "b\xc3\xaata" } },
                { "Iptc.Application2.Byline", { "Jane Doe" } },
                { "Iptc.Application2.Copyright", { "\xc2\xa9 2026 Jane Doe" } },
                { "Iptc.Application2.City", { "Gen\xc3\xa8ve" } },
            };
            for (const auto& e : expected)
                EXPECT_EQ(iptcTexts(kept, e.key), e.values) << e.key;
            for (const Exiv2::Iptcdatum& d : kept) {
                const std::pair<uint16_t, uint16_t> dataset(d.record(), d.tag());
                EXPECT_EQ(std::find(std::begin(kOriginalFileDatasets), std::end(kOriginalFileDatasets), dataset),
                          std::end(kOriginalFileDatasets))
                    << d.record() << ":" << d.tag() << " went along";
            }
        });
    }
}

// The four-character names of the chunks of a WebP file, in order; empty
// when the file's chunks do not add up to the size its RIFF header states.
std::vector<std::string> webpChunks(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray d = file.readAll();
    const auto u32 = [&d](int at) {
        return quint32(uchar(d[at])) | quint32(uchar(d[at + 1])) << 8 | quint32(uchar(d[at + 2])) << 16
            | quint32(uchar(d[at + 3])) << 24;
    };
    if (d.size() < 12 || !d.startsWith("RIFF") || d.mid(8, 4) != "WEBP" || u32(4) != quint32(d.size() - 8))
        return {};
    std::vector<std::string> names;
    int at = 12;
    while (at + 8 <= d.size()) {
        const quint32 n = u32(at + 4);
        names.push_back(d.mid(at, 4).toStdString());
        at += 8 + int(n + (n & 1));
    }
    if (at != d.size())
        return {};
    return names;
}

// A WebP copy carries the photo's Exif, XMP and colour profile as the other
// copies do, in the format's own chunks, whether or not its picture has
// see-through parts (which the writer keeps in a chunk of its own). The
// format has no place for IPTC: its datasets go into the XMP, where the
// packet does not already say otherwise.
TEST(PhotoMetadata, WebpCopyCarriesThePhotosMetadata)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath(QStringLiteral("catalogued.jpg"));
    ASSERT_TRUE(colourPicture(24, 16).save(src, "JPEG", 95));
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "TestCam";
    exif["Exif.Image.Copyright"] = "Jane Doe";
    exif["Exif.Image.Orientation"] = uint16_t(1);
    exif["Exif.Photo.DateTimeOriginal"] = "2026:05:01 10:20:30";
    Exiv2::XmpData xmp;
    xmp["Xmp.dc.creator"] = "Jane Doe";
    xmp["Xmp.photoshop.City"] = "Lausanne";
    const Exiv2::IptcData iptc = photographersIptc();
    writeMetadata(src, &exif, &xmp, &iptc);
    const std::vector<Exiv2::byte> profile = iccProfile("RGB ");
    writeIccProfile(src, profile.data(), profile.size());
    QImage seeThrough = colourPicture(24, 16);
    seeThrough.setPixel(3, 3, qRgba(0, 0, 0, 0));
    const struct {
        const char* name;
        QImage picture;
    } pictures[] = { { "opaque", colourPicture(24, 16).convertToFormat(QImage::Format_RGB32) },
                     { "see-through", seeThrough } };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.name);
        const QString out = dir.filePath(QStringLiteral("%1.webp").arg(QLatin1String(p.name)));
        auto saved = savedCopy(p.picture, src, out);
        ASSERT_TRUE(saved.get());
        const std::vector<std::string> chunks = webpChunks(out);
        ASSERT_FALSE(chunks.empty()) << "the chunks do not add up";
        EXPECT_EQ(chunks.front(), "VP8X");
        EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "VP8X"), 1);
        EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "ICCP"), 1);
        EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "EXIF"), 1);
        EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "XMP "), 1);
        const QImage back(out);
        ASSERT_EQ(back.size(), QSize(24, 16));
        EXPECT_EQ(qAlpha(back.pixel(3, 3)), p.picture.hasAlphaChannel() ? 0 : 255);
        EXPECT_EQ(qAlpha(back.pixel(10, 10)), 255);

        EXPECT_EQ(savedProfile(out), "RGB ");
        const Exiv2::ExifData& e = saved->exifData();
        EXPECT_EQ(exifText(e, "Exif.Image.Make"), "TestCam");
        EXPECT_EQ(exifText(e, "Exif.Image.Copyright"), "Jane Doe");
        EXPECT_EQ(exifText(e, "Exif.Photo.DateTimeOriginal"), "2026:05:01 10:20:30");
        const Exiv2::XmpData& x = saved->xmpData();
        EXPECT_EQ(xmpText(x, "Xmp.dc.creator"), "Jane Doe");
        EXPECT_EQ(xmpText(x, "Xmp.photoshop.City"), "Lausanne");
        EXPECT_EQ(xmpText(x, "Xmp.dc.subject"), "alpha, b\xc3\xaata");
        EXPECT_EQ(xmpText(x, "Xmp.dc.rights"), "lang=\"x-default\" \xc2\xa9 2026 Jane Doe");
        EXPECT_EQ(xmpText(x, "Xmp.dc.description"),
                  "lang=\"x-default\" Caf\xc3\xa9 au lait, Z\xc3\xbcrich \xe2\x80\x94 \xe6\x9d\xb1\xe4\xba\xac");
    }
}

// Photoshop keeps the digest of the IPTC data among its resources (a TIFF's
// first directory holds them, and the copy carries them in its Exif), to
// tell whether another program changed the IPTC since Photoshop wrote the XMP
// from it. The copy's IPTC lacks the datasets that described the original's
// file: a digest that matched the original's IPTC is made the copy's IPTC's
// (the two still agree with the XMP), and one that did not match stays as it
// is (the IPTC was changed since, and readers are still told so).
TEST(PhotoMetadata, PhotoshopIptcDigestFollowsTheCopysIptc)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Exiv2::IptcData iptc = photographersIptc();
    const QByteArray resolution = photoshopResource(1005, QByteArray("\x01\x2c\x00\x00\x00\x01\x00\x01"
                                                                     "\x01\x2c\x00\x00\x00\x01\x00\x01", 16));
    const struct {
        const char* name;
        QByteArray digest;
        bool current; // the copy's digest is that of its own IPTC data
    } cases[] = { { "in step with the XMP", iptcDigestOf(iptc), true },
                  { "changed since", QByteArray(16, 'x'), false } };
    for (const auto& c : cases) {
        const QString src = dir.filePath(QStringLiteral("photoshop.tif"));
        QFile::remove(src);
        ASSERT_TRUE(colourPicture(24, 16).save(src, "TIFF"));
        writeMetadata(src, nullptr, nullptr, &iptc);
        {
            Exiv2::ExifData exif = metadataOf(src)->exifData();
            const QByteArray resources = resolution + photoshopResource(1028, iptcBytes(iptc))
                + photoshopResource(1061, c.digest);
            const Exiv2::DataValue irb(reinterpret_cast<const Exiv2::byte*>(resources.constData()),
                                       long(resources.size()));
            exif.add(Exiv2::ExifKey("Exif.Image.ImageResources"), &irb);
            writeMetadata(src, &exif, nullptr);
            auto stored = metadataOf(src);
            ASSERT_EQ(photoshopResources(stored->exifData())[1061], c.digest);
            ASSERT_EQ(iptcDigestOf(stored->iptcData()), iptcDigestOf(iptc));
        }
        forEachCopy(dir, src, { "jpg", "png", "tif" }, c.name, [&](const QString&, Exiv2::Image* saved) {
            std::map<quint16, QByteArray> blocks = photoshopResources(saved->exifData());
            ASSERT_EQ(blocks.count(1061), 1u);
            const QByteArray copyDigest = iptcDigestOf(saved->iptcData());
            EXPECT_NE(copyDigest, iptcDigestOf(iptc)) << "the copy kept the whole of the original's IPTC";
            EXPECT_EQ(blocks[1061].toHex().toStdString(),
                      (c.current ? copyDigest : c.digest).toHex().toStdString());
            EXPECT_EQ(blocks[1005], resolution.mid(12));
            // The IPTC data among the resources, where the copy has it, is the copy's.
            if (blocks.count(1028)) {
                EXPECT_EQ(blocks[1028].toHex().toStdString(), iptcBytes(saved->iptcData()).toHex().toStdString());
            }
        });
    }
}

#pragma GCC diagnostic pop
