#include "IQReadThreads.h"

#include "IQImageConvert.h"
#include "IQThreadHandOver.h"
#include "JpegFrame.h"
#include "PhotoMetadata.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QTransform>

#include <unistd.h>

#include <cstring>
#include <mutex>

#include <QLoggingCategory>

// Tracing lines, off unless asked for (QT_LOGGING_RULES="lustrel.read.debug=true").
Q_LOGGING_CATEGORY(lcRead, "lustrel.read", QtInfoMsg)

namespace {

// Bytes per pixel that one open photo costs in the program: the 32-bit image,
// the engines' 24-bit and 4:2:2 copies and their results, and the two views.
const qint64 kBytesPerPixel = 24;

// The JPEG decoder reports damaged data only as warnings in Qt's message log
// ("Corrupt JPEG data: ...", "Premature end of JPEG file") and hands out the
// picture with the missing part filled in. Such warnings are counted per
// thread, so a read can tell whether its own decode met damage; every message
// still goes on to the handler installed before.
thread_local int damageWarnings = 0;
QtMessageHandler previousHandler = nullptr;

void countDamageWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg
        && (message.startsWith(QLatin1String("Corrupt JPEG data"))
            || message.startsWith(QLatin1String("Premature end of JPEG file"))))
        ++damageWarnings;
    if (previousHandler)
        previousHandler(type, context, message);
}

void watchDamageWarnings()
{
    static std::once_flag once;
    std::call_once(once, [] { previousHandler = qInstallMessageHandler(countDamageWarnings); });
}

// A photo's colour profile is carried to saved files as the file's own bytes
// and never read through Qt's colour spaces. Qt's decoders still parse it, and
// one they cannot parse costs a warning on the terminal at every read of the
// photo ("fromIccProfile: failed minimal tag size sanity"), about something
// the program does not use: that category's warnings stay off.
QLoggingCategory::CategoryFilter previousCategoryFilter = nullptr;

void quietProfileWarnings(QLoggingCategory* category)
{
    if (previousCategoryFilter)
        previousCategoryFilter(category);
    if (qstrcmp(category->categoryName(), "qt.gui.icc") == 0)
        category->setEnabled(QtWarningMsg, false);
}

void quietProfileParsing()
{
    static std::once_flag once;
    std::call_once(once, [] { previousCategoryFilter = QLoggingCategory::installFilter(quietProfileWarnings); });
}

// A file read through a window of its bytes held in memory. The checks below
// step through a file's structure a few bytes at a time, forward and now and
// then a few bytes back; read straight from the file, every step would be a
// seek and a read of its own, and a file made of millions of tiny blocks (or
// fill bytes) would cost millions of calls into the system, or a read of the
// device's whole buffer at each. The window moves only when a step leaves it.
class FileWindow {
public:
    explicit FileWindow(QFile& file)
        : file_(file)
        , size_(file.size())
    {
    }

    qint64 size() const { return size_; }

    // Copies the n bytes at offset `at` to out; false when the file does not
    // hold them (or n is more than a window).
    bool bytesAt(qint64 at, uchar* out, int n)
    {
        if (at < 0 || n < 0 || n > kBytes || at > size_ - n)
            return false;
        if (at < start_ || at + n > start_ + bytes_.size()) {
            if (!file_.seek(at))
                return false;
            bytes_ = file_.read(kBytes);
            start_ = at;
            if (bytes_.size() < n)
                return false;
        }
        memcpy(out, bytes_.constData() + (at - start_), size_t(n));
        return true;
    }

    // The byte at offset `at`, or -1 when the file does not hold it.
    int byteAt(qint64 at)
    {
        uchar b = 0;
        return bytesAt(at, &b, 1) ? b : -1;
    }

private:
    static constexpr int kBytes = 1 << 16;
    QFile& file_;
    const qint64 size_;
    qint64 start_ = 0;
    QByteArray bytes_;
};

// True for a path that names something other than a plain file once links
// are followed: a named pipe, a device, a socket, a folder. Opening a pipe
// waits for a writer that may never come, and a device such as /dev/zero
// never ends, so such a path is refused before anything opens it. A path
// that names nothing is left to the opening, which says so.
bool notAPlainFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

// True for a PNG file one of whose chunks claims more bytes than the file has
// left. The decoder believes a claimed length and allocates for it before it
// finds the data missing: one text chunk claiming 0x7FFFFFFF bytes costs 2 GB
// and seconds, on every thread reading the file at once. Only the 8-byte chunk
// headers are read. Files that are not PNG, and PNG files whose chunks all fit,
// are left to the decoder.
bool pngChunksRunPastEnd(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    FileWindow window(file);
    static const uchar kSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    uchar b[8];
    if (!window.bytesAt(0, b, 8) || memcmp(b, kSignature, 8) != 0)
        return false;
    const qint64 size = window.size();
    qint64 at = 8;
    while (at < size) {
        if (!window.bytesAt(at, b, 8))
            return true; // a chunk header cut off by the end of the file
        const quint32 length = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | b[3];
        // Length, type and CRC around the data; PNG lengths stop at 2^31 - 1.
        if (length > 0x7FFFFFFFu || qint64(length) + 12 > size - at)
            return true;
        if (memcmp(b + 4, "IEND", 4) == 0)
            return false;
        at += qint64(length) + 12;
    }
    return false;
}

// The fields of a BMP file's headers that the checks below look at, read
// from the start of `file`. Not valid for a file that is no BMP file, or whose
// header is cut or of a kind the checks do not know; `coloursUsed` is read
// only from a header long enough to hold it.
struct BmpHeader {
    bool valid = false;
    quint32 pixelsAt = 0;
    quint32 infoSize = 0;
    qint64 width = 0;
    qint64 height = 0; // negative: stored top row first
    quint32 bitsPerPixel = 0;
    quint32 compression = 0;
    bool hasColoursUsed = false;
    quint32 coloursUsed = 0;
};

BmpHeader readBmpHeader(QFile& file)
{
    BmpHeader h;
    const QByteArray header = file.read(50);
    if (header.size() < 26 || !header.startsWith("BM"))
        return h;
    const auto* b = reinterpret_cast<const uchar*>(header.constData());
    const auto le16 = [b](int at) { return quint32(b[at]) | (quint32(b[at + 1]) << 8); };
    const auto le32 = [&le16](int at) { return le16(at) | (le16(at + 2) << 16); };
    h.pixelsAt = le32(10);
    h.infoSize = le32(14);
    if (h.infoSize == 12) {
        // The old core header: 16-bit sizes, never compressed.
        h.width = le16(18);
        h.height = le16(20);
        h.bitsPerPixel = le16(24);
    } else if (h.infoSize >= 40 && header.size() >= 34) {
        h.width = qint32(le32(18));
        h.height = qint32(le32(22));
        h.bitsPerPixel = le16(28);
        h.compression = le32(30);
        if (header.size() >= 50) {
            h.hasColoursUsed = true;
            h.coloursUsed = le32(46);
        }
    } else {
        return h;
    }
    h.valid = true;
    return h;
}

// True for an uncompressed BMP file that ends before the rows its header
// announces. The decoder stops at the end of the file without a word and
// hands out the picture with the missing rows left as whatever the memory
// held. Only the headers are read; compressed BMP files and files whose
// headers do not add up are left to the decoder.
bool bmpRowsRunPastEnd(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const BmpHeader h = readBmpHeader(file);
    if (!h.valid)
        return false;
    // Plain rows (0), and rows with bit-field masks (3, 6).
    if (h.compression != 0 && h.compression != 3 && h.compression != 6)
        return false;
    if (h.width <= 0 || h.height == 0 || h.bitsPerPixel == 0 || h.bitsPerPixel > 32)
        return false;
    // Rows are padded to 4 bytes. Counted in rows, so that no header makes
    // the product overflow.
    const qint64 rowBytes = (h.width * h.bitsPerPixel + 31) / 32 * 4;
    const qint64 available = file.size() - qint64(h.pixelsAt);
    return available < 0 || qAbs(h.height) > available / rowBytes;
}

// True for a run-length encoded BMP file (8 or 4 bits a pixel) whose data
// end before its end-of-bitmap code while rows are still to come. The decoder
// stops at the end of the file without a word and hands out the picture with
// the missing rows in the palette's first colour. The codes are followed
// from the start of the pixel data as the format lays them out; a file that
// ends right after its last row, without the end codes, is whole. Files that
// are not such BMP files, or whose headers do not add up, are left to the
// decoder.
bool bmpRunsEndEarly(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const BmpHeader h = readBmpHeader(file);
    if (!h.valid || !h.hasColoursUsed)
        return false;
    const bool rle8 = h.compression == 1 && h.bitsPerPixel == 8;
    const bool rle4 = h.compression == 2 && h.bitsPerPixel == 4;
    // Run-length data are stored bottom row first: the height is positive.
    if ((!rle8 && !rle4) || h.infoSize < 40 || h.width <= 0 || h.height <= 0)
        return false;
    const quint32 colours = h.coloursUsed != 0 ? h.coloursUsed : (1u << h.bitsPerPixel);
    if (colours > 256)
        return false;
    // The data start at the stated offset, never inside the headers or the
    // palette (where the decoder would not go back to either).
    const qint64 paletteEnd = 14 + qint64(h.infoSize) + qint64(colours) * 4;
    if (!file.seek(std::max<qint64>(h.pixelsAt, paletteEnd)))
        return true;

    // Read in blocks; -1 at the end of the file.
    QByteArray block;
    int next = 0;
    const auto byte = [&file, &block, &next]() -> int {
        if (next == block.size()) {
            block = file.read(1 << 16);
            next = 0;
            if (block.isEmpty())
                return -1;
        }
        return uchar(block.at(next++));
    };
    const auto skip = [&byte](qint64 n) {
        for (; n > 0; --n)
            if (byte() < 0)
                return false;
        return true;
    };
    qint64 x = 0;
    qint64 y = 0; // counted from the bottom row
    for (;;) {
        // The rows are complete once past the last one, or the last one full.
        if (y >= h.height || (y == h.height - 1 && x >= h.width))
            return false;
        const int count = byte();
        if (count < 0)
            return true;
        if (count > 0) { // a run of one value (two alternating ones for 4 bits)
            if (byte() < 0)
                return true;
            x += count;
            continue;
        }
        const int code = byte();
        if (code < 0)
            return true;
        if (code == 0) { // end of the row
            x = 0;
            ++y;
        } else if (code == 1) { // end of the picture
            return false;
        } else if (code == 2) { // a jump right and up
            const int dx = byte();
            const int dy = byte();
            if (dx < 0 || dy < 0)
                return true;
            x += dx;
            y += dy;
        } else { // `code` pixels as they are, padded to 16 bits
            const qint64 bytes = rle8 ? code : (code + 1) / 2;
            if (!skip(bytes + bytes % 2))
                return true;
            x += code;
        }
    }
}

// True for a GIF file that ends before the data of its first picture do (the
// empty block that closes them). The decoder hands out such a picture, with
// the part it never reached left empty, without a word. Only the block
// structure is followed, never the pixel data; pictures after the first are
// not read and not looked at. Files that are not GIF files, or whose blocks
// are of a kind the format does not know, are left to the decoder.
bool gifFirstPictureEndsEarly(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    FileWindow window(file);
    uchar header[13];
    if (!window.bytesAt(0, header, 6)
        || (memcmp(header, "GIF87a", 6) != 0 && memcmp(header, "GIF89a", 6) != 0))
        return false;
    if (!window.bytesAt(0, header, 13))
        return true;
    const qint64 size = window.size();
    // A colour table of 2^(n + 1) entries of 3 bytes, when the flag byte has one.
    const auto tableBytes = [](uchar flags) { return (flags & 0x80) ? 3 * (qint64(2) << (flags & 7)) : 0; };
    qint64 at = 13 + tableBytes(header[10]);
    if (at > size)
        return true;
    // Sub-blocks of data, each a length byte and that many bytes, up to an
    // empty one; false when the file ends first.
    const auto skipSubBlocks = [&window, &at, size]() {
        for (;;) {
            const int length = window.byteAt(at++);
            if (length < 0)
                return false;
            if (length == 0)
                return true;
            if (size - at < length)
                return false;
            at += length;
        }
    };
    for (;;) {
        const int kind = window.byteAt(at++);
        if (kind < 0)
            return true;
        if (kind == 0x21) { // an extension: its label, then its data
            if (window.byteAt(at++) < 0 || !skipSubBlocks())
                return true;
        } else if (kind == 0x2C) { // the first picture
            uchar descriptor[9];
            if (!window.bytesAt(at, descriptor, 9))
                return true;
            at += 9;
            // The local colour table, then the code size byte.
            at += tableBytes(descriptor[8]) + 1;
            if (at > size)
                return true;
            return !skipSubBlocks();
        } else {
            return false; // the end of the file's blocks, or no block the format knows
        }
    }
}

// A file cut short that its decoder would still hand out, with made-up parts.
bool cutShort(const QString& path)
{
    return pngChunksRunPastEnd(path) || bmpRowsRunPastEnd(path) || bmpRunsEndEarly(path)
        || gifFirstPictureEndsEarly(path);
}

// A 1 x 1 picture out of a file of a megabyte or more is not the photo: a
// reader that does not know the format took only a placeholder from it.
bool placeholderOfLargeFile(QSize size, const QString& path)
{
    return size == QSize(1, 1) && QFileInfo(path).size() >= (qint64(1) << 20);
}

// Exif orientation 1..8 as the reader's transformation flags.
QImageIOHandler::Transformations transformationFor(int orientation)
{
    static const QImageIOHandler::Transformations kTransformations[] = {
        QImageIOHandler::TransformationNone,           QImageIOHandler::TransformationNone,
        QImageIOHandler::TransformationMirror,         QImageIOHandler::TransformationRotate180,
        QImageIOHandler::TransformationFlip,           QImageIOHandler::TransformationFlipAndRotate90,
        QImageIOHandler::TransformationRotate90,       QImageIOHandler::TransformationMirrorAndRotate90,
        QImageIOHandler::TransformationRotate270,
    };
    return orientation >= 1 && orientation <= 8 ? kTransformations[orientation] : QImageIOHandler::TransformationNone;
}

// The turn a picture still needs once its reader has read it, so that it
// shows (and is saved) the way the camera meant it, as other viewers show it:
// by the orientation its main Exif directory states.
// - Qt's PNG and WebP readers ignore the Exif orientation those files can
//   carry: the whole turn is left to the caller.
// - Qt's JPEG reader applies it, but misses it when the Exif segment comes
//   after another APP1 segment (an XMP packet), and where the main directory
//   states none it takes the thumbnail directory's, which describes only the
//   thumbnail. Where its turn is not the stated one, its own is switched off
//   and the stated one is left to the caller.
// - The TIFF reader reads the file's own tag and the RAW plugin delivers its
//   pictures upright: nothing is left.
// A photo whose metadata cannot be read keeps what its reader does.
QImageIOHandler::Transformations turnLeftAfterReading(QImageReader* reader, const QByteArray& format,
                                                      const QString& path)
{
    const bool readerIgnores = format == "png" || format == "webp";
    if (!readerIgnores && format != "jpeg")
        return QImageIOHandler::TransformationNone;
    int orientation = 1;
    if (!readPhotoOrientation(path, &orientation))
        return QImageIOHandler::TransformationNone;
    const QImageIOHandler::Transformations stated = transformationFor(orientation);
    if (readerIgnores)
        return stated;
    if (reader->transformation() == stated)
        return QImageIOHandler::TransformationNone;
    reader->setAutoTransform(false);
    return stated;
}

// The picture turned as t says: mirrored first, then turned a quarter
// clockwise, as Qt's readers do. Qt's quarter turn leaves the picture's
// colour space behind; the turned picture keeps it.
QImage turned(const QImage& img, QImageIOHandler::Transformations t)
{
    if (img.isNull() || t == QImageIOHandler::TransformationNone)
        return img;
    QImage out = img.mirrored(t & QImageIOHandler::TransformationMirror, t & QImageIOHandler::TransformationFlip);
    if (t & QImageIOHandler::TransformationRotate90) {
        out = out.transformed(QTransform().rotate(90));
        if (!out.isNull())
            out.setColorSpace(img.colorSpace());
    }
    return out.isNull() ? img : out;
}

} // namespace

// ---------------------------------------------------------------------------
// IQImageReadThread

IQImageReadThread::IQImageReadThread(const QString& p)
    : QThread(nullptr)
    , path(p)
{
}

qint64 IQImageReadThread::maxPixels()
{
    qint64 physical = 0;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0)
        physical = qint64(pages) * pageSize;
    if (physical <= 0)
        physical = qint64(4) << 30;
    // Half of the memory for one photo, and never beyond what a 32-bit QImage
    // can address.
    const qint64 byMemory = physical / 2 / kBytesPerPixel;
    const qint64 byImage = qint64(0x7FFFFFFF) / 4;
    return std::min(byMemory, byImage);
}

// Whether a picture of the given size and format can be made now.
static bool roomFor(const QSize& size, QImage::Format format)
{
    const QImage room(size, format == QImage::Format_Invalid ? QImage::Format_ARGB32 : format);
    return !room.isNull();
}

QImage IQImageReadThread::readImage(const QString& path, QString* error)
{
    return readImage(path, error, nullptr);
}

QImage IQImageReadThread::readImage(const QString& path, QString* error, QString* notice)
{
    watchDamageWarnings();
    quietProfileParsing();
    if (notAPlainFile(path)) {
        if (error)
            *error = tr("The file cannot be read: its picture is in a form the program does not know.");
        return QImage();
    }
    // Qt's readers call a file they may not open "not found" and an empty one
    // of an "unsupported image format": the file's own state is the reason.
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = file.errorString();
            return QImage();
        }
        if (file.size() == 0) {
            if (error)
                *error = tr("The file is empty.");
            return QImage();
        }
    }
    if (cutShort(path)) {
        if (error)
            *error = tr("The file is damaged and cannot be opened.");
        return QImage();
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > maxPixels()) {
        if (error)
            *error = tr("IDS_IMAGE_TOO_LARGE").arg(size.width()).arg(size.height());
        return QImage();
    }
    // Asked before reading: some readers forget it once they have read.
    const QByteArray format = reader.format();
    QImageIOHandler::Transformations turn = turnLeftAfterReading(&reader, format, path);
    // A turn the reader would make itself is made here: Qt's readers turn a
    // picture a quarter without its colour space, and a copy of a turned
    // wide-gamut photo would then carry no profile where the picture alone
    // gives it (WebP).
    if (turn == QImageIOHandler::TransformationNone && reader.autoTransform()) {
        turn = reader.transformation();
        reader.setAutoTransform(false);
    }
    const QImage::Format decodedFormat = reader.imageFormat();
    QImage img;
    const int warningsBefore = damageWarnings;
    const bool read = reader.read(&img);
    // The RAW plugin marks a picture decoded in spite of damaged raw data.
    const bool damaged = damageWarnings != warningsBefore || !img.text(QStringLiteral("Damaged")).isEmpty();
    if (!read || img.isNull()) {
        if (error) {
            // Qt's readers say "Unable to read image data" alike when the
            // picture they decode into cannot be made: a sound file that
            // memory cannot hold now is too large, not unreadable.
            // Otherwise, a file its reader took on and then could not decode
            // (cut short, its data overwritten) is damaged, whatever the
            // format; Qt's own words for that say nothing to the user.
            if (size.isValid() && !roomFor(size, decodedFormat))
                *error = tr("IDS_IMAGE_TOO_LARGE").arg(size.width()).arg(size.height());
            else if (reader.error() == QImageReader::InvalidDataError)
                *error = tr("The file is damaged and cannot be opened.");
            else
                *error = reader.errorString();
        }
        return QImage();
    }
    img = turned(img, turn);
    if (placeholderOfLargeFile(img.size(), path)) {
        if (error)
            *error = tr("The file cannot be read: its picture is in a form the program does not know.");
        return QImage();
    }
    if (qint64(img.width()) * img.height() > maxPixels()) {
        if (error)
            *error = tr("IDS_IMAGE_TOO_LARGE").arg(img.width()).arg(img.height());
        return QImage();
    }
    // In place where the layout allows it (32-bit images), else a converted copy.
    img.convertTo(QImage::Format_ARGB32);
    if (img.isNull() && error)
        *error = tr("IDS_IMAGE_TOO_LARGE").arg(size.width()).arg(size.height());
    if (notice && !img.isNull()) {
        if (damaged)
            *notice = tr("The photo is damaged: part of it may be missing or grey. It can still be edited.");
        else if (img.text(QStringLiteral("Source")) == QLatin1String("camera preview"))
            *notice = tr("The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown "
                         "instead.").arg(img.width()).arg(img.height());
    }
    return img;
}

void IQImageReadThread::run()
{
    QString error;
    QString notice;
    const QImage img = readImage(path, &error, &notice);
    if (img.isNull())
        emit readFailed(path, error);
    else if (!notice.isEmpty())
        emit readNotice(path, notice);
    emit readFinished(img);
}

// ---------------------------------------------------------------------------
// IQIconReadThread

IQIconReadThread::IQIconReadThread(const QString& p, int i)
    : QThread(nullptr)
    , path(p)
    , index(i)
{
}

void IQIconReadThread::abort() { aborted = true; }

QImage IQIconReadThread::makeTile(const QImage& image)
{
    QImage tile(120, 120, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    if (!image.isNull()) {
        // Shrunk to fit 110 x 110 keeping its shape, never enlarged, centred in
        // the box at (5, 0).
        QSize s = image.size();
        if (s.width() > 110 || s.height() > 110) {
            s.scale(110, 110, Qt::KeepAspectRatio);
            // A picture much longer than wide (a line of one pixel) would
            // shrink to less than a pixel and not be drawn at all: it keeps
            // one pixel.
            s = s.expandedTo(QSize(1, 1));
        }
        const QRect box(5, 0, 110, 110);
        const QRect target(box.x() + (box.width() - s.width()) / 2, box.y() + (box.height() - s.height()) / 2,
                           s.width(), s.height());
        QPainter p(&tile);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(target, image);
    }
    return tile;
}

QSemaphore& IQIconReadThread::fullSizeBudget()
{
    static QSemaphore budget(kFullSizeBudgetMegapixels);
    return budget;
}

namespace {

// True for a JPEG file whose frame is progressive (or of any kind but the
// baseline and extended sequential ones): its decoder keeps the coefficients
// of the whole picture until the last scan, even when it hands out a reduced
// picture, about 3 bytes a pixel (6 for full-resolution colour). Only the
// segment headers before the frame header are read.
bool progressiveJpeg(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    FileWindow window(file);
    uchar marker = 0;
    const qint64 frame
        = jpegFrameHeaderAt([&window](qint64 at, uchar* out) { return window.bytesAt(at, out, 4); }, &marker);
    // C0 and C1 and their arithmetic-coded C9 are sequential.
    return frame >= 0 && marker != 0xC0 && marker != 0xC1 && marker != 0xC9;
}

} // namespace

// Qt's readers of these formats decode every pixel and scale afterwards: a
// 45-megapixel 16-bit TIFF costs 360 MB and more for its 110-pixel tile. A
// progressive JPEG file is decoded reduced, but its decoder holds the whole
// picture's coefficients meanwhile: ten 24-megapixel ones at once cost
// 700 MB.
bool IQIconReadThread::decodesAtFullSize(const QString& path, const QByteArray& format)
{
    static const char* const kFormats[] = { "tiff", "tif", "png", "bmp", "ppm", "pgm", "pbm" };
    for (const char* f : kFormats)
        if (format == f)
            return true;
    return format == "jpeg" && progressiveJpeg(path);
}

void IQIconReadThread::run()
{
    // Started on a thread pool by whoever made it (see the header).
    handOverAcquire(this);
    if (stopped())
        return;
    quietProfileParsing();
    if (notAPlainFile(path) || cutShort(path)) {
        emit readFinished(QIcon(QPixmap::fromImage(makeTile(QImage()))), index);
        return;
    }
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (placeholderOfLargeFile(size, path)) {
        emit readFinished(QIcon(QPixmap::fromImage(makeTile(QImage()))), index);
        return;
    }
    if (size.isValid() && qint64(size.width()) * size.height() > IQImageReadThread::maxPixels()) {
        // Too large to open: not decoded for its tile either (a decoder that
        // shrinks while reading still works at a large fraction of the size).
        emit readFinished(QIcon(QPixmap::fromImage(makeTile(QImage()))), index);
        return;
    }
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        // The reported size is before the orientation is applied; the decoder
        // scales first, so fit the stored size.
        double w = 0;
        double h = 0;
        fitScale(size, QRect(0, 0, 120, 120), &w, &h);
        reader.setScaledSize(QSize(std::max(1, int(w)), std::max(1, int(h))));
    }
    const QByteArray format = reader.format();
    const QImageIOHandler::Transformations turn = turnLeftAfterReading(&reader, format, path);
    // Its share of the full-size budget, taken while it decodes; an abort
    // while it waits for its turn ends the read.
    int share = 0;
    if (size.isValid() && decodesAtFullSize(path, format)) {
        const qint64 megapixels = (qint64(size.width()) * size.height() + 999999) / 1000000;
        share = int(std::min<qint64>(std::max<qint64>(megapixels, 1), kFullSizeBudgetMegapixels));
        while (!fullSizeBudget().tryAcquire(share, 50)) {
            if (stopped()) {
                qCDebug(lcRead) << "abort:" << path;
                return;
            }
        }
    }
    const QImage img = turned(reader.read(), turn);
    if (share > 0)
        fullSizeBudget().release(share);
    if (stopped()) {
        qCDebug(lcRead) << "abort:" << path;
        return;
    }
    // Drawn as an image, which is safe on any thread; the icon only wraps it.
    emit readFinished(QIcon(QPixmap::fromImage(makeTile(img))), index);
}
