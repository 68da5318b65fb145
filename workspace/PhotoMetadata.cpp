#include "PhotoMetadata.h"

#include "JpegFrame.h"

#include <QCryptographicHash>
#include <QFile>
#include <QImageReader>
#include <QObject>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>

// The library's API hands out std::auto_ptr, deprecated in C++17 but still there.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <webp/mux.h>

namespace {

// The profile name written into a PNG colour-profile chunk that has none.
const char kIccProfileName[] = "ICC Profile";

quint32 crc32Of(const char* data, qint64 size, quint32 crc = 0)
{
    crc = ~crc;
    for (qint64 i = 0; i < size; ++i) {
        crc ^= uchar(data[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

quint32 readBigEndian32(const char* p)
{
    return (quint32(uchar(p[0])) << 24) | (quint32(uchar(p[1])) << 16) | (quint32(uchar(p[2])) << 8) | uchar(p[3]);
}

void appendBigEndian32(QByteArray* out, quint32 v)
{
    const char bytes[4] = { char(v >> 24), char(v >> 16), char(v >> 8), char(v) };
    out->append(bytes, 4);
}

// The metadata library writes a PNG's colour-profile chunk (iCCP) with an
// empty profile name, which the format forbids (the name is 1 to 79
// characters), so strict readers drop the profile. Gives every such chunk a
// name, with its checksum made anew; everything else is copied as it is. A
// picture that is no PNG, or whose chunks do not add up, is left alone.
void nameIccProfileChunks(QByteArray* png)
{
    static const char signature[8] = { char(0x89), 'P', 'N', 'G', '\r', '\n', char(0x1A), '\n' };
    if (png->size() < 8 || std::memcmp(png->constData(), signature, 8) != 0)
        return;
    QByteArray out = png->left(8);
    bool renamed = false;
    qint64 at = 8;
    const qint64 total = png->size();
    while (at < total) {
        if (total - at < 12)
            return;
        const char* chunk = png->constData() + at;
        const quint32 length = readBigEndian32(chunk);
        if (length > quint32(total - at - 12))
            return;
        const char* type = chunk + 4;
        const char* data = chunk + 8;
        if (std::memcmp(type, "iCCP", 4) == 0 && length >= 2 && data[0] == '\0') {
            QByteArray body(type, 4);
            body.append(kIccProfileName);
            body.append(data, int(length));
            appendBigEndian32(&out, quint32(body.size() - 4));
            out.append(body);
            appendBigEndian32(&out, crc32Of(body.constData(), body.size()));
            renamed = true;
        } else {
            out.append(chunk, int(length) + 12);
        }
        at += qint64(length) + 12;
    }
    if (renamed)
        *png = out;
}

// True when the bytes are a WebP file: a RIFF container of the WEBP form.
bool isWebp(const QByteArray& encoded)
{
    return encoded.size() >= 12 && std::memcmp(encoded.constData(), "RIFF", 4) == 0
        && std::memcmp(encoded.constData() + 8, "WEBP", 4) == 0;
}

// The WebP file in webp with the given metadata in the format's own chunks,
// through the format's own muxer: the metadata library writes a WebP file's
// colour profile under the wrong chunk name, which loses the profile and
// leaves a damaged file. The Exif goes as the TIFF structure the EXIF chunk
// holds. The format has no place for IPTC: the datasets go into the XMP as
// its standard properties, where the packet does not already state them.
// The profile, when given, replaces the one the writer took from the
// picture. Empty when the file cannot be read or put together; throws what
// the metadata library throws.
QByteArray webpWithMetadata(const QByteArray& webp, const Exiv2::ExifData& exif, const Exiv2::XmpData& xmp,
                            const Exiv2::IptcData& iptc, const QByteArray& profile)
{
    Exiv2::Blob exifBlob;
    if (!exif.empty())
        Exiv2::ExifParser::encode(exifBlob, Exiv2::littleEndian, exif);
    Exiv2::XmpData allXmp = xmp;
    if (!iptc.empty()) {
        Exiv2::XmpData fromIptc;
        Exiv2::copyIptcToXmp(iptc, fromIptc);
        for (const Exiv2::Xmpdatum& d : fromIptc) {
            if (allXmp.findKey(Exiv2::XmpKey(d.key())) == allXmp.end())
                allXmp.add(d);
        }
    }
    std::string packet;
    // A packet the library cannot encode is left out, as the library itself
    // does for the other formats.
    if (!allXmp.empty() && Exiv2::XmpParser::encode(packet, allXmp, Exiv2::XmpParser::useCompactFormat) != 0)
        packet.clear();

    const WebPData in = { reinterpret_cast<const uint8_t*>(webp.constData()), size_t(webp.size()) };
    WebPMux* mux = WebPMuxCreate(&in, 0);
    if (!mux)
        return QByteArray();
    const auto setChunk = [mux](const char* fourcc, const void* bytes, size_t size) {
        const WebPData data = { static_cast<const uint8_t*>(bytes), size };
        return WebPMuxSetChunk(mux, fourcc, &data, 1) == WEBP_MUX_OK;
    };
    bool ok = (exifBlob.empty() || setChunk("EXIF", exifBlob.data(), exifBlob.size()))
        && (packet.empty() || setChunk("XMP ", packet.data(), packet.size()))
        && (profile.isEmpty() || setChunk("ICCP", profile.constData(), size_t(profile.size())));
    WebPData assembled;
    WebPDataInit(&assembled);
    ok = ok && WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
    WebPMuxDelete(mux);
    QByteArray out;
    if (ok && assembled.size > 0 && assembled.size <= size_t(std::numeric_limits<int>::max()))
        out = QByteArray(reinterpret_cast<const char*>(assembled.bytes), int(assembled.size));
    WebPDataClear(&assembled);
    return out;
}

// The colour model of the picture in an encoded JPEG, PNG, TIFF or WebP, as the ICC
// profile header names it ("GRAY", "RGB ", "CMYK"); empty when the bytes do
// not tell.
QByteArray pictureColourSpace(const QByteArray& encoded)
{
    const auto* b = reinterpret_cast<const uchar*>(encoded.constData());
    const qint64 size = encoded.size();
    static const char pngSignature[8] = { char(0x89), 'P', 'N', 'G', '\r', '\n', char(0x1A), '\n' };
    if (size >= 33 && std::memcmp(b, pngSignature, 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0) {
        // The colour type of the header chunk: 0 and 4 are grey, 2, 3 and 6 colour.
        switch (b[25]) {
        case 0:
        case 4:
            return "GRAY";
        case 2:
        case 3:
        case 6:
            return "RGB ";
        default:
            return QByteArray();
        }
    }
    if (size >= 8 && ((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M'))) {
        // A TIFF file: the photometric interpretation of its first directory.
        const bool little = b[0] == 'I';
        const auto u16 = [b, little](qint64 at) {
            return little ? quint32(b[at] | (b[at + 1] << 8)) : quint32((b[at] << 8) | b[at + 1]);
        };
        const auto u32 = [&u16, little](qint64 at) {
            return little ? u16(at) | (u16(at + 2) << 16) : (u16(at) << 16) | u16(at + 2);
        };
        if (u16(2) != 42)
            return QByteArray();
        const qint64 ifd = u32(4);
        if (ifd < 8 || ifd + 2 > size)
            return QByteArray();
        const qint64 count = u16(ifd);
        for (qint64 i = 0; i < count && ifd + 2 + 12 * (i + 1) <= size; ++i) {
            const qint64 entry = ifd + 2 + 12 * i;
            if (u16(entry) != 262)
                continue;
            // 0 and 1 are grey, 2 and 6 (YCbCr) colour, 5 separated (CMYK).
            switch (u16(entry + 2) == 3 ? u16(entry + 8) : 0xFFFF) {
            case 0:
            case 1:
                return "GRAY";
            case 2:
            case 6:
                return "RGB ";
            case 5:
                return "CMYK";
            default:
                return QByteArray();
            }
        }
        return QByteArray();
    }
    // WebP holds colour pictures only.
    if (isWebp(encoded))
        return "RGB ";
    if (size < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return QByteArray();
    // The JPEG frame header's component count: 1 grey, 3 colour, 4 CMYK.
    uchar marker = 0;
    const qint64 frame = jpegFrameHeaderAt(
        [b, size](qint64 at, uchar* out) {
            if (at < 0 || at + 4 > size)
                return false;
            std::memcpy(out, b + at, 4);
            return true;
        },
        &marker);
    if (frame < 0)
        return QByteArray();
    const qint64 length = (qint64(b[frame + 2]) << 8) | b[frame + 3];
    if (length < 8 || frame + 2 + length > size)
        return QByteArray();
    switch (b[frame + 9]) {
    case 1:
        return "GRAY";
    case 3:
        return "RGB ";
    case 4:
        return "CMYK";
    default:
        return QByteArray();
    }
}

// True when an ICC profile describes pixels of the given colour model: the
// data colour space field of its header (bytes 16 to 19). A photo is read as
// RGB whatever it was stored as (CMYK and grey photos among them), so the
// profile of a CMYK or grey original does not describe what is saved, and a
// viewer that applied it would show the colours wrong.
bool profileDescribes(const Exiv2::DataBuf& profile, const QByteArray& colourSpace)
{
    return colourSpace.size() == 4 && profile.size_ >= 128
        && std::memcmp(profile.pData_ + 16, colourSpace.constData(), 4) == 0;
}

// True when an Exif entry is, or points at, a preview picture that a
// camera keeps in its maker note (the places the metadata library finds
// previews in).
bool isMakerNotePreview(const Exiv2::Exifdatum& datum)
{
    static const char* const kGroups[] = { "NikonPreview" };
    static const char* const kKeys[] = {
        "Exif.Nikon3.Preview",
        "Exif.Pentax.PreviewOffset",
        "Exif.Pentax.PreviewLength",
        "Exif.PentaxDng.PreviewOffset",
        "Exif.PentaxDng.PreviewLength",
        "Exif.Minolta.Thumbnail",
        "Exif.Minolta.ThumbnailOffset",
        "Exif.Minolta.ThumbnailLength",
        "Exif.SonyMinolta.ThumbnailOffset",
        "Exif.SonyMinolta.ThumbnailLength",
        "Exif.Sony1.PreviewImage",
        "Exif.Sony2.PreviewImage",
        "Exif.Olympus.ThumbnailImage",
        "Exif.Olympus2.ThumbnailImage",
        "Exif.OlympusCs.PreviewImageValid",
        "Exif.OlympusCs.PreviewImageStart",
        "Exif.OlympusCs.PreviewImageLength",
        "Exif.Casio2.PreviewImage",
    };
    const std::string group = datum.groupName();
    for (const char* g : kGroups) {
        if (group == g)
            return true;
    }
    const std::string key = datum.key();
    for (const char* k : kKeys) {
        if (key == k)
            return true;
    }
    return false;
}

// The namespace an XMP property belongs to, whatever prefix the file gave it.
std::string xmpNamespaceOf(const Exiv2::Xmpdatum& datum)
{
    try {
        return Exiv2::XmpProperties::ns(datum.groupName());
    } catch (const Exiv2::AnyError&) {
        return std::string();
    }
}

// True when an XMP property describes a part of the original file that is
// not the photo's picture and that the saved copy does not have: the video a
// phone appends to a "motion photo" (its presence, offset and timestamp),
// the gain map an HDR photo keeps as a second picture (that there is one,
// and how to apply it), a portrait's depth map, and the directory of the
// items appended after the picture, with their lengths. Viewers that read
// them look for the video or the gain map at the end of the copy and play or
// apply its unrelated bytes, or fail to.
bool describesAppendedPart(const Exiv2::Xmpdatum& datum)
{
    static const char* const kNamespaces[] = {
        "http://ns.google.com/photos/1.0/container/",
        "http://ns.adobe.com/hdr-gain-map/1.0/",
        "http://ns.apple.com/HDRGainMap/1.0/",
        // A portrait's depth map and the picture before its background was
        // blurred, kept in the packet (or its extension, which the copy has
        // no part of) or as items after the picture. A viewer that applied
        // them to the copy would bring back the photo before the edit.
        "http://ns.google.com/photos/1.0/depthmap/",
        "http://ns.google.com/photos/1.0/image/",
        "http://ns.google.com/photos/dd/1.0/device/",
    };
    const std::string ns = xmpNamespaceOf(datum);
    for (const char* n : kNamespaces) {
        if (ns == n)
            return true;
    }
    // The packet's extension, in further segments of the original: only
    // the packet itself goes along.
    if (ns == "http://ns.adobe.com/xmp/note/" && datum.tagName() == "HasExtendedXMP")
        return true;
    if (ns == "http://ns.google.com/photos/1.0/camera/") {
        const std::string name = datum.tagName();
        return name.compare(0, std::strlen("MotionPhoto"), "MotionPhoto") == 0
            || name.compare(0, std::strlen("MicroVideo"), "MicroVideo") == 0;
    }
    return false;
}

// True when an Exif entry is the offset of data a camera maker's software
// keeps elsewhere in the original file (Canon's editing recipe, appended to
// the file, and the data its verification kit checks the original with;
// the data Nikon's editing software keeps in the file), or of a directory
// in the original's maker note that the metadata library does not follow
// (a Nikon scanner's settings) and so does not lay out again in the copy's.
// The copy has no such data: the offset would point at its own unrelated
// bytes.
bool isOffsetIntoOriginal(const Exiv2::Exifdatum& datum)
{
    const std::string key = datum.key();
    return key == "Exif.Canon.VRDOffset" || key == "Exif.Canon.OriginalDecisionDataOffset"
        || key == "Exif.Nikon3.CaptureOffsets" || key == "Exif.Nikon3.ScanIFD";
}

// True when an IPTC dataset describes the original's file or its pixels
// rather than the photo: the preview of the photo (2:200 to 2:202), which
// shows it before the edit; the format of the original's file and its
// version (1:20, 1:22) and the number of its colour components (2:130): the
// copy is saved in a format, and with a colour model, of its own, which its
// file states; the newsphoto parameters (record 3: the original's pixel
// counts, colour model, rotation and compression); and the description of
// the object data and the data itself (records 7 to 9: its announced and
// confirmed sizes). The other datasets (caption, keywords, credits, the
// character set they are written in ...) are the photographer's and go along.
bool describesOriginalFile(const Exiv2::Iptcdatum& datum)
{
    const uint16_t record = datum.record();
    const uint16_t tag = datum.tag();
    if (record == Exiv2::IptcDataSets::envelope)
        return tag == Exiv2::IptcDataSets::FileFormat || tag == Exiv2::IptcDataSets::FileVersion;
    if (record == Exiv2::IptcDataSets::application2)
        return tag == Exiv2::IptcDataSets::PreviewFormat || tag == Exiv2::IptcDataSets::PreviewVersion
            || tag == Exiv2::IptcDataSets::Preview || tag == Exiv2::IptcDataSets::ImageType;
    return record == 3 || (record >= 7 && record <= 9);
}

// The MD5 digest of IPTC data as a file holds it, which Photoshop keeps
// (resource 1061) to tell whether the IPTC was changed since it wrote the
// XMP from it.
QByteArray iptcDigest(const Exiv2::IptcData& iptc)
{
    const Exiv2::DataBuf bytes = Exiv2::IptcParser::encode(iptc);
    return QCryptographicHash::hash(
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.pData_), int(bytes.size_)),
        QCryptographicHash::Md5);
}

// Photoshop's resource blocks (a TIFF keeps them in its first directory)
// without the thumbnails of the photo (resources 1033 and 1036), with the
// IPTC digest (resource 1061) made copyDigest when it is originalDigest,
// the digest of the original's IPTC: the original's IPTC and XMP agree, and
// so do the copy's, whose IPTC lacks what described the original's file. A
// digest that was not the original's IPTC's stays as it is: it still tells
// readers that the IPTC was changed since the XMP was written. The other
// blocks as they are. False, with *kept untouched, when the blocks do not
// add up.
bool photoshopResourcesForCopy(const QByteArray& resources, const QByteArray& originalDigest,
                               const QByteArray& copyDigest, QByteArray* kept)
{
    QByteArray out;
    const auto* b = reinterpret_cast<const uchar*>(resources.constData());
    const qint64 size = resources.size();
    qint64 at = 0;
    while (at < size) {
        // "8BIM", the id, a Pascal name padded to an even length, the data's
        // size and the data, padded to an even length.
        if (size - at < 12 || std::memcmp(b + at, "8BIM", 4) != 0)
            return false;
        const quint16 id = quint16((b[at + 4] << 8) | b[at + 5]);
        qint64 name = 1 + b[at + 6];
        name += name % 2;
        const qint64 sizeAt = at + 6 + name;
        if (sizeAt + 4 > size)
            return false;
        const qint64 length = (qint64(b[sizeAt]) << 24) | (b[sizeAt + 1] << 16) | (b[sizeAt + 2] << 8) | b[sizeAt + 3];
        const qint64 end = sizeAt + 4 + length + length % 2;
        // The last block's padding may be missing.
        if (sizeAt + 4 + length > size)
            return false;
        const qint64 blockEnd = std::min(end, size);
        if (id == 1061 && length == 16 && originalDigest.size() == 16 && copyDigest.size() == 16
            && std::memcmp(b + sizeAt + 4, originalDigest.constData(), 16) == 0) {
            out.append(resources.constData() + at, int(sizeAt + 4 - at));
            out.append(copyDigest);
        } else if (id != 1033 && id != 1036) {
            out.append(resources.constData() + at, int(blockEnd - at));
        }
        at = blockEnd;
    }
    *kept = out;
    return true;
}

// True when the photo at path is read through the camera RAW reader (which
// names its format "raw"). Its picture is LibRaw's rendering of the raw data
// into sRGB, whatever colour space the camera was set to: the profile a RAW
// file carries belongs to the camera's own JPEG previews (a Nikon set to Adobe
// RGB carries Adobe RGB) and does not describe the picture the program shows.
bool readAsCameraRaw(const QString& path)
{
    return QImageReader::imageFormat(path) == "raw";
}

// The XMP toolkit's namespace registry, which reading a packet can add to,
// is guarded by this lock (recursive, as the toolkit may ask for it again
// while holding it).
std::recursive_mutex xmpToolkitMutex;

void lockXmpToolkit(void* data, bool lock)
{
    auto* mutex = static_cast<std::recursive_mutex*>(data);
    if (lock)
        mutex->lock();
    else
        mutex->unlock();
}

// The library's XMP toolkit must be set up once, with its lock, before
// threads use it: the photo and thumbnail readers and the save run on threads
// of their own. Its reader of ISO media files (Canon's CR3 raw files among
// them) is off until asked for; without it a CR3 file is read as a movie,
// whose Exif the library does not find, and copies lose the camera's
// settings, the date and the orientation.
void initialiseMetadataLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize(lockXmpToolkit, &xmpToolkitMutex);
        Exiv2::enableBMFF(true);
    });
}

} // namespace

// read(exif) over the Exif of the photo at path; false when the file's
// metadata cannot be read (or read says so).
template <typename Read>
static bool withPhotoExif(const QString& path, Read read)
{
    initialiseMetadataLibrary();
    try {
        const QByteArray name = QFile::encodeName(path);
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(std::string(name.constData(), name.size()), false);
        if (!image.get())
            return false;
        image->readMetadata();
        return read(static_cast<const Exiv2::ExifData&>(image->exifData()));
    } catch (const Exiv2::AnyError&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

bool readPhotoOrientation(const QString& path, int* orientation)
{
    return withPhotoExif(path, [orientation](const Exiv2::ExifData& exif) {
        const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it == exif.end() || it->count() < 1) {
            *orientation = 1;
            return true;
        }
        const long value = it->toLong();
        *orientation = value >= 1 && value <= 8 ? int(value) : 1;
        return true;
    });
}

bool readExifDensity(const QString& path, QSize* dotsPerMeter)
{
    return withPhotoExif(path, [dotsPerMeter](const Exiv2::ExifData& exif) {
        const auto x = exif.findKey(Exiv2::ExifKey("Exif.Image.XResolution"));
        const auto y = exif.findKey(Exiv2::ExifKey("Exif.Image.YResolution"));
        if (x == exif.end() || y == exif.end() || x->count() < 1 || y->count() < 1)
            return false;
        // Inches unless the unit says centimetres; 1 states no unit at all.
        const auto unitTag = exif.findKey(Exiv2::ExifKey("Exif.Image.ResolutionUnit"));
        const long unit = unitTag != exif.end() && unitTag->count() >= 1 ? unitTag->toLong() : 2;
        if (unit != 2 && unit != 3)
            return false;
        const double perMetre = unit == 3 ? 100.0 : 1.0 / 0.0254;
        const Exiv2::Rational rx = x->toRational();
        const Exiv2::Rational ry = y->toRational();
        if (rx.first <= 0 || rx.second <= 0 || ry.first <= 0 || ry.second <= 0)
            return false;
        const double dx = double(rx.first) / rx.second * perMetre;
        const double dy = double(ry.first) / ry.second * perMetre;
        // Beyond what any printer or screen has: not a density.
        if (dx < 1 || dy < 1 || dx > 1e7 || dy > 1e7)
            return false;
        *dotsPerMeter = QSize(qRound(dx), qRound(dy));
        return true;
    });
}

bool copyPhotoMetadata(const QString& sourcePath, QByteArray* encoded, QSize size, QString* error, bool cameraPreview)
{
    if (!encoded || encoded->isEmpty())
        return true;
    initialiseMetadataLibrary();
    Exiv2::ExifData exif;
    Exiv2::XmpData xmp;
    Exiv2::IptcData iptc;
    // The digests of the original's IPTC data and of the copy's.
    QByteArray originalIptcDigest;
    QByteArray copyIptcDigest;
    QByteArray profile;
    // The program's own rendering of a camera's raw data, which is in sRGB.
    bool rawRendering = false;
    try {
        const QByteArray name = QFile::encodeName(sourcePath);
        Exiv2::Image::AutoPtr source = Exiv2::ImageFactory::open(std::string(name.constData(), name.size()), false);
        if (!source.get())
            return true;
        source->readMetadata();
        exif = source->exifData();
        xmp = source->xmpData();
        // Reading a movie container (a camera's CR3 file is one), the
        // library describes the container in properties of its own making:
        // a movie's type and duration, the container's sizes, the file's
        // full path on this computer. None of it is the photo's. A
        // thumbnail in the packet (editing and cataloguing programs keep
        // one, and photo browsers show it) shows the photo before the edit.
        // The copy is the picture alone: what the packet says of the parts
        // appended to the original (a motion photo's video, an HDR photo's
        // gain map, a portrait's depth map) goes too.
        for (auto it = xmp.begin(); it != xmp.end();) {
            if (it->groupName() == "video" || it->groupName() == "audio"
                || it->key().compare(0, std::strlen("Xmp.xmp.Thumbnails"), "Xmp.xmp.Thumbnails") == 0
                || describesAppendedPart(*it))
                it = xmp.erase(it);
            else
                ++it;
        }
        // The photographer's caption, keywords, credits and the like, in
        // the IPTC datasets, go along; what describes the original's file
        // and pixels does not.
        iptc = source->iptcData();
        originalIptcDigest = iptcDigest(iptc);
        for (auto it = iptc.begin(); it != iptc.end();) {
            if (describesOriginalFile(*it))
                it = iptc.erase(it);
            else
                ++it;
        }
        copyIptcDigest = iptcDigest(iptc);
        rawRendering = !cameraPreview && readAsCameraRaw(sourcePath);
        if (source->iccProfileDefined() && profileDescribes(*source->iccProfile(), pictureColourSpace(*encoded))
            && !rawRendering) {
            const Exiv2::DataBuf* icc = source->iccProfile();
            profile = QByteArray(reinterpret_cast<const char*>(icc->pData_), static_cast<int>(icc->size_));
        }
    } catch (const Exiv2::AnyError&) {
        // Unreadable metadata: the picture is saved as it is.
        return true;
    } catch (const std::exception&) {
        return true;
    }
    if (exif.empty() && xmp.empty() && iptc.empty() && profile.isEmpty())
        return true;

    const QString failed = QObject::tr("the photo's metadata could not be written");
    try {
        if (!exif.empty()) {
            Exiv2::ExifThumb(exif).erase();
            // Cameras keep further previews in their maker notes, which
            // viewers and photo managers show in place of the picture: they
            // show the photo before the edit too; and offsets of data kept
            // elsewhere in the original. The maker notes' other entries stay.
            for (auto it = exif.begin(); it != exif.end();) {
                if (isMakerNotePreview(*it) || isOffsetIntoOriginal(*it))
                    it = exif.erase(it);
                else
                    ++it;
            }
            // Photoshop's resources hold a thumbnail of the photo as well,
            // and the digest of the original's IPTC data.
            for (auto it = exif.begin(); it != exif.end();) {
                QByteArray kept;
                if (it->key() == "Exif.Image.ImageResources" && it->size() > 0) {
                    QByteArray resources(int(it->size()), Qt::Uninitialized);
                    it->copy(reinterpret_cast<Exiv2::byte*>(resources.data()), Exiv2::bigEndian);
                    if (photoshopResourcesForCopy(resources, originalIptcDigest, copyIptcDigest, &kept)
                        && kept != resources) {
                        if (kept.isEmpty()) {
                            it = exif.erase(it);
                            continue;
                        }
                        const Exiv2::DataValue value(reinterpret_cast<const Exiv2::byte*>(kept.constData()),
                                                     long(kept.size()), Exiv2::invalidByteOrder, it->typeId());
                        it->setValue(&value);
                    }
                }
                ++it;
            }
            // A TIFF-based original (a TIFF, a DNG) describes in its first
            // directory how its own pixels are stored; none of that holds for
            // the saved picture, whose own format describes its pixels.
            for (const char* key : { "Exif.Image.NewSubfileType", "Exif.Image.SubfileType", "Exif.Image.BitsPerSample",
                                     "Exif.Image.Compression", "Exif.Image.PhotometricInterpretation",
                                     "Exif.Image.FillOrder", "Exif.Image.StripOffsets", "Exif.Image.SamplesPerPixel",
                                     "Exif.Image.RowsPerStrip", "Exif.Image.StripByteCounts",
                                     "Exif.Image.PlanarConfiguration", "Exif.Image.Predictor", "Exif.Image.TileWidth",
                                     "Exif.Image.TileLength", "Exif.Image.TileOffsets", "Exif.Image.TileByteCounts",
                                     "Exif.Image.ExtraSamples", "Exif.Image.SampleFormat", "Exif.Image.JPEGTables",
                                     "Exif.Image.SubIFDs" }) {
                for (auto it = exif.findKey(Exiv2::ExifKey(key)); it != exif.end(); it = exif.findKey(Exiv2::ExifKey(key)))
                    exif.erase(it);
            }
            // A DNG's version tags say the file is a DNG, whose raw data is
            // in it: with them a TIFF copy passes for a DNG (its type, as
            // metadata readers name it) that has no raw data. The DNG's
            // other tags, which describe the raw data, are of no use to
            // readers of a file without these.
            for (const char* key : { "Exif.Image.DNGVersion", "Exif.Image.DNGBackwardVersion" }) {
                for (auto it = exif.findKey(Exiv2::ExifKey(key)); it != exif.end(); it = exif.findKey(Exiv2::ExifKey(key)))
                    exif.erase(it);
            }
            // A TIFF-based original's further directories describe its
            // other pictures (a RAW file's raw data and previews, in the chain
            // after the first directory or under it), with their offsets
            // into the original. The copy holds one picture: written into a
            // TIFF, they would become pages and sub-pictures of the copy
            // whose offsets point at its own unrelated bytes (and make the
            // copy pass for a RAW file).
            for (auto it = exif.begin(); it != exif.end();) {
                const std::string group = it->groupName();
                if (group == "Image2" || group == "Image3" || group.compare(0, 8, "SubImage") == 0
                    || group.compare(0, 8, "SubThumb") == 0)
                    it = exif.erase(it);
                else
                    ++it;
            }
            // A TIFF-based original keeps its colour profile in its first
            // directory too; a profile left out above must not go along there.
            if (profile.isEmpty()) {
                const Exiv2::ExifKey iccKey("Exif.Image.InterColorProfile");
                for (auto it = exif.findKey(iccKey); it != exif.end(); it = exif.findKey(iccKey))
                    exif.erase(it);
            }
            // A damaged original can state a tag twice in one directory. The
            // library keeps every copy and writes each into the saved file, so
            // each copy is set: a stale one would still describe the original
            // (readers that take the last copy would turn the upright picture).
            for (auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")); it != exif.end();
                 it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")))
                exif.erase(it);
            exif["Exif.Image.Orientation"] = uint16_t(1);
            // Set as a LONG, which the standard allows for all four: an
            // original that states one in another type (a rational, say) would
            // otherwise keep its own number, or none, as text in that type
            // cannot always hold it.
            const auto setIfPresent = [&exif](const char* key, uint32_t value) {
                for (Exiv2::Exifdatum& datum : exif) {
                    if (datum.key() == key)
                        datum = value;
                }
            };
            setIfPresent("Exif.Photo.PixelXDimension", static_cast<uint32_t>(size.width()));
            setIfPresent("Exif.Photo.PixelYDimension", static_cast<uint32_t>(size.height()));
            // A TIFF-based original (a DNG, a TIFF) also states its size in
            // the first directory, before any turn: it becomes the saved size too.
            setIfPresent("Exif.Image.ImageWidth", static_cast<uint32_t>(size.width()));
            setIfPresent("Exif.Image.ImageLength", static_cast<uint32_t>(size.height()));
            // A camera set to Adobe RGB marks its files so ("uncalibrated",
            // with the interoperability index of the Adobe RGB option, R03),
            // and viewers that read those marks show the picture as Adobe
            // RGB. The rendering of the raw data is sRGB: the saved copy says
            // so, as the camera's own sRGB files do.
            if (rawRendering) {
                for (Exiv2::Exifdatum& datum : exif) {
                    if (datum.key() == "Exif.Photo.ColorSpace")
                        datum = uint16_t(1);
                    else if (datum.key() == "Exif.Iop.InteroperabilityIndex")
                        datum = std::string("R98");
                }
            }
        }
        if (!xmp.empty()) {
            const auto it = xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation"));
            if (it != xmp.end())
                it->setValue("1");
            // The packet repeats the sizes the Exif states: they become the
            // saved size there too.
            const struct {
                const char* key;
                int value;
            } sizes[] = { { "Xmp.tiff.ImageWidth", size.width() },
                          { "Xmp.tiff.ImageLength", size.height() },
                          { "Xmp.exif.PixelXDimension", size.width() },
                          { "Xmp.exif.PixelYDimension", size.height() } };
            for (const auto& s : sizes) {
                const auto stated = xmp.findKey(Exiv2::XmpKey(s.key));
                if (stated != xmp.end())
                    stated->setValue(std::to_string(s.value));
            }
            if (rawRendering) {
                const auto space = xmp.findKey(Exiv2::XmpKey("Xmp.exif.ColorSpace"));
                if (space != xmp.end())
                    space->setValue("1");
            }
        }
    } catch (const Exiv2::AnyError& e) {
        *error = QObject::tr("the photo's metadata could not be written: %1").arg(QString::fromStdString(e.what()));
        return false;
    } catch (const std::exception& e) {
        *error = QObject::tr("the photo's metadata could not be written: %1").arg(QString::fromLocal8Bit(e.what()));
        return false;
    }

    // The encoded picture with the given metadata and the profile; throws
    // what the library throws, and answers an empty array when the result
    // cannot be read back.
    const auto writeInto = [&encoded, &profile, &iptc](const Exiv2::ExifData& e, const Exiv2::XmpData& x) {
        if (isWebp(*encoded))
            return webpWithMetadata(*encoded, e, x, iptc, profile);
        Exiv2::Image::AutoPtr target = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(encoded->constData()), static_cast<long>(encoded->size()));
        if (!target.get())
            return *encoded;
        target->setExifData(e);
        target->setXmpData(x);
        target->setIptcData(iptc);
        if (!profile.isEmpty()) {
            // The library's buffers hand their bytes over on assignment.
            Exiv2::DataBuf icc(reinterpret_cast<const Exiv2::byte*>(profile.constData()), profile.size());
            target->setIccProfile(icc, false);
        }
        target->writeMetadata();
        Exiv2::BasicIo& io = target->io();
        if (io.open() != 0)
            return QByteArray();
        const long bytes = io.size();
        // A result larger than one array can hold is refused here: its int
        // size would wrap, and the read below would run past the array.
        if (bytes <= 0 || bytes > long(std::numeric_limits<int>::max())) {
            io.close();
            return QByteArray();
        }
        QByteArray out(static_cast<int>(bytes), Qt::Uninitialized);
        io.seek(0, Exiv2::BasicIo::beg);
        const long got = io.read(reinterpret_cast<Exiv2::byte*>(out.data()), bytes);
        io.close();
        if (got != bytes || bytes <= 0)
            return QByteArray();
        if (!profile.isEmpty())
            nameIccProfileChunks(&out);
        return out;
    };

    // A JPEG file holds each kind of metadata in one segment of at most 64 KB.
    // The library leaves out Exif entries that do not fit, but refuses XMP
    // that does not (editing programs write packets of hundreds of KB): the
    // picture is then saved without the XMP, and, should the Exif still not
    // fit, without the Exif either, rather than not at all.
    const Exiv2::ExifData noExif;
    const Exiv2::XmpData noXmp;
    const struct {
        const Exiv2::ExifData* exif;
        const Exiv2::XmpData* xmp;
    } attempts[] = { { &exif, &xmp }, { &exif, &noXmp }, { &noExif, &noXmp } };
    const int count = int(sizeof attempts / sizeof attempts[0]);
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        try {
            const QByteArray out = writeInto(*attempts[i].exif, *attempts[i].xmp);
            if (out.isEmpty()) {
                *error = failed;
                return false;
            }
            *encoded = out;
            return true;
        } catch (const Exiv2::AnyError& e) {
            if (last || e.code() != Exiv2::kerTooLargeJpegSegment) {
                *error = QObject::tr("the photo's metadata could not be written: %1")
                             .arg(QString::fromStdString(e.what()));
                return false;
            }
        } catch (const std::exception& e) {
            *error = QObject::tr("the photo's metadata could not be written: %1").arg(QString::fromLocal8Bit(e.what()));
            return false;
        }
    }
    *error = failed;
    return false;
}
#pragma GCC diagnostic pop
