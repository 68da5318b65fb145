// Decoding DNG files of known content: the picture, its orientation and its
// size must come out as written, from the raw data and from the previews.
#include "dng_writer.h"
#include "raw_io_handler.h"

#include <QBuffer>
#include <QImageReader>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <QLoggingCategory>

using namespace dngtest;

namespace {

// Reads `bytes` through a fresh handler the way Qt's reader drives it.
struct Decoded {
    bool ok = false;
    QSize size;
    QImage image;
};

Decoded decode(QByteArray bytes, QSize scaledSize = QSize(-1, -1))
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    RawIOHandler handler;
    handler.setDevice(&device);
    Decoded out;
    out.size = handler.option(QImageIOHandler::Size).toSize();
    if (scaledSize.isValid())
        handler.setOption(QImageIOHandler::ScaledSize, scaledSize);
    out.ok = handler.read(&out.image);
    return out;
}

QSize oriented(int orientation, QSize size)
{
    return orientation >= 5 ? size.transposed() : size;
}

} // namespace

// The raw data of CFA and linear DNGs decode to the written pattern, turned
// or mirrored as the file's orientation says, at the size reported beforehand.
TEST(RawDecode, RawDataFollowPatternAndOrientation)
{
    for (Mosaic mosaic : { Mosaic::Cfa, Mosaic::Linear }) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << (mosaic == Mosaic::Cfa ? "cfa" : "linear")
                                            << " orientation " << orientation);
            DngLayout layout;
            layout.mosaic = mosaic;
            layout.orientation = orientation;
            const Decoded d = decode(writeDng(layout));
            ASSERT_TRUE(d.ok);
            const QSize want = oriented(orientation, QSize(layout.width, layout.height));
            EXPECT_EQ(d.size, want);
            EXPECT_EQ(d.image.size(), want);
            EXPECT_EQ(d.image.format(), QImage::Format_RGB32);
            QString why;
            EXPECT_TRUE(showsPattern(d.image, orientation, 3, 8, &why)) << why.toStdString();
        }
    }
}

namespace {

// Collects the handler's debug lines, which tell which source it used.
QStringList g_messages;
void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_messages << text;
}

// The handler's tracing lines are off unless asked for; these tests ask.
struct MessageLog {
    explicit MessageLog(bool tracing = true)
    {
        g_messages.clear();
        QLoggingCategory::setFilterRules(tracing ? QStringLiteral("lustrel.raw.debug=true") : QString());
        previous = qInstallMessageHandler(collect);
    }
    ~MessageLog()
    {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
    }
    QtMessageHandler previous;
};

const QString kUsingThumbnail = QStringLiteral("Using thumbnail");
const QString kDecodingRaw = QStringLiteral("Decoding raw data");
const QString kDecodingRawHalf = QStringLiteral("Decoding raw data at half size");

} // namespace

// Bitmap and JPEG previews are used when they are larger than the size asked
// for, and come out turned like the raw data (bitmap previews included).
TEST(RawDecode, PreviewsFollowPatternAndOrientation)
{
    for (Preview preview : { Preview::Bitmap, Preview::Jpeg }) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << (preview == Preview::Bitmap ? "bitmap" : "jpeg")
                                            << " orientation " << orientation);
            DngLayout layout;
            layout.preview = preview;
            layout.orientation = orientation;
            // Smaller than the 96 x 64 preview, larger than the 48 x 32 raw picture.
            const QSize asked = oriented(orientation, QSize(80, 54));
            MessageLog log;
            const Decoded d = decode(writeDng(layout), asked);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(g_messages, QStringList { kUsingThumbnail });
            EXPECT_EQ(d.image.size(), asked);
            QString why;
            EXPECT_TRUE(showsPattern(d.image, orientation, 3, preview == Preview::Jpeg ? 12 : 0, &why))
                << why.toStdString();
        }
    }
}

TEST(RawDecode, SourceChoiceFollowsTheTarget)
{
    DngLayout layout;
    layout.preview = Preview::Bitmap;
    layout.orientation = 6;
    const QByteArray file = writeDng(layout);

    struct Case {
        QSize asked;
        QSize delivered;
        QString source;
        int inset; // blur of the scaling at the quadrant edges
    };
    const Case cases[] = {
        // No scaled size: the target is the picture's size (32 x 48 upright);
        // the preview is larger, so it is used and brought to that size.
        { QSize(-1, -1), QSize(32, 48), kUsingThumbnail, 3 },
        // A negative side means unset.
        { QSize(-5, 100), QSize(32, 48), kUsingThumbnail, 3 },
        // The aspect ratio of the request wins.
        { QSize(160, 100), QSize(160, 100), kDecodingRaw, 12 },
        { QSize(20, 10), QSize(20, 10), kUsingThumbnail, 1 },
        // The stored preview size is compared as stored (96 x 64).
        { QSize(96, 64), QSize(96, 64), kDecodingRaw, 8 },
        { QSize(95, 64), QSize(95, 64), kUsingThumbnail, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "asked " << c.asked.width() << "x" << c.asked.height());
        MessageLog log;
        const Decoded d = decode(file, c.asked);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.size, QSize(32, 48));
        EXPECT_EQ(d.image.size(), c.delivered);
        EXPECT_EQ(g_messages, QStringList { c.source });
        QString why;
        EXPECT_TRUE(showsPattern(d.image, 6, c.inset, 8, &why)) << why.toStdString();
    }
    // Nothing to deliver is a failure, not an empty success.
    EXPECT_FALSE(decode(file, QSize(0, 0)).ok);
}

// Without a preview, a picture asked for at half the size or less comes from a
// half-size decode (the file strip's tiles stay light); the size the reader
// reports stays the full one.
TEST(RawDecode, SmallRequestsDecodeAtHalfSize)
{
    for (int orientation : { 1, 6 }) {
        DngLayout layout;
        layout.orientation = orientation;
        const QByteArray file = writeDng(layout);
        const QSize full = oriented(orientation, QSize(48, 32));
        struct Case { QSize asked; QString source; };
        const Case cases[] = {
            { full / 2, kDecodingRawHalf },
            { oriented(orientation, QSize(12, 8)), kDecodingRawHalf },
            { oriented(orientation, QSize(25, 16)), kDecodingRaw },
            { oriented(orientation, QSize(24, 17)), kDecodingRaw },
            { QSize(-1, -1), kDecodingRaw },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << " asked " << c.asked.width()
                                            << "x" << c.asked.height());
            MessageLog log;
            const Decoded d = decode(file, c.asked);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.size, full);
            EXPECT_EQ(d.image.size(), c.asked.isValid() ? c.asked : full);
            EXPECT_EQ(g_messages, QStringList { c.source });
            QString why;
            EXPECT_TRUE(showsPattern(d.image, orientation, 2, 8, &why)) << why.toStdString();
        }
    }
}

// A preview that cannot be decoded gives the raw data's picture, never an
// empty picture reported as a success.
TEST(RawDecode, BrokenJpegPreviewFallsBackToRawData)
{
    DngLayout layout;
    layout.preview = Preview::BrokenJpeg;
    layout.orientation = 8;
    MessageLog log;
    const Decoded d = decode(writeDng(layout), QSize(40, 60));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(g_messages, (QStringList { kUsingThumbnail, kDecodingRaw }));
    EXPECT_EQ(d.image.size(), QSize(40, 60));
    QString why;
    EXPECT_TRUE(showsPattern(d.image, 8, 4, 8, &why)) << why.toStdString();
}

// Non-square pixels are stretched square; the reported size is the real
// output size (not the sensor's, which would squash the picture).
TEST(RawDecode, NonSquarePixelsKeepTheirShape)
{
    for (int orientation : { 1, 6 }) {
        for (const QSizeF scale : { QSizeF(2.0, 1.0), QSizeF(1.0, 2.0) }) {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << " scale "
                                            << scale.width() << "x" << scale.height());
            DngLayout layout;
            layout.orientation = orientation;
            layout.scaleX = float(scale.width());
            layout.scaleY = float(scale.height());
            const Decoded d = decode(writeDng(layout));
            ASSERT_TRUE(d.ok);
            const QSize want = oriented(orientation, QSize(int(48 * scale.width()), int(32 * scale.height())));
            EXPECT_EQ(d.size, want);
            EXPECT_EQ(d.image.size(), want);
            QString why;
            EXPECT_TRUE(showsPattern(d.image, orientation, 4, 8, &why)) << why.toStdString();
        }
    }
}

namespace {

// A buffer that counts the bytes read from it, or claims to be sequential.
class ProbeDevice : public QBuffer
{
public:
    explicit ProbeDevice(QByteArray* bytes, bool sequential = false) : QBuffer(bytes), sequential_(sequential) {}
    bool isSequential() const override { return sequential_; }
    qint64 bytesRead = 0;

protected:
    qint64 readData(char* data, qint64 size) override
    {
        const qint64 n = QBuffer::readData(data, size);
        bytesRead += qMax<qint64>(n, 0);
        return n;
    }

private:
    bool sequential_;
};

} // namespace

// LibRaw unpacks once per open: a second read on the same handler must still
// work, from the bytes already held.
TEST(RawDecode, SecondReadReusesTheBytes)
{
    DngLayout layout;
    layout.preview = Preview::Bitmap;
    QByteArray file = writeDng(layout);
    ProbeDevice device(&file);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    RawIOHandler handler;
    handler.setDevice(&device);

    QImage first;
    ASSERT_TRUE(handler.read(&first));
    EXPECT_EQ(device.bytesRead, file.size());
    QImage second;
    ASSERT_TRUE(handler.read(&second));
    EXPECT_EQ(second, first);
    // Preview, then the raw data again, on the same handler.
    handler.setOption(QImageIOHandler::ScaledSize, QSize(24, 16));
    QImage thumb;
    ASSERT_TRUE(handler.read(&thumb));
    handler.setOption(QImageIOHandler::ScaledSize, QSize(-1, -1));
    QImage third;
    ASSERT_TRUE(handler.read(&third));
    EXPECT_EQ(third, first);
    EXPECT_EQ(device.bytesRead, file.size());
    EXPECT_EQ(device.pos(), 0);
}

TEST(RawDecode, SequentialDevicesAreNeverRead)
{
    QByteArray file = writeDng(DngLayout());
    ProbeDevice device(&file, true);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    RawIOHandler handler;
    handler.setDevice(&device);
    EXPECT_FALSE(handler.canRead());
    EXPECT_EQ(handler.option(QImageIOHandler::Size).toSize(), QSize(-1, -1));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QImage before = image;
    EXPECT_FALSE(handler.read(&image));
    EXPECT_EQ(image, before);
    EXPECT_EQ(device.bytesRead, 0);
}

// Headers that claim absurd sizes are refused before LibRaw unpacks
// anything; the caller's image stays as it was.
TEST(RawDecode, OversizedHeadersAreRefused)
{
    QByteArray file = writeDng(DngLayout());
    ASSERT_EQ(patchTag(&file, 256, 60000), 1); // ImageWidth
    ASSERT_EQ(patchTag(&file, 257, 60000), 1); // ImageLength
    QBuffer device(&file);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    RawIOHandler handler;
    handler.setDevice(&device);
    // LibRaw opens it (the size is known), but no decode is attempted.
    EXPECT_EQ(handler.option(QImageIOHandler::Size).toSize(), QSize(60000, 60000));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QImage before = image;
    EXPECT_FALSE(handler.read(&image));
    EXPECT_EQ(image, before);
}

// Handlers share nothing: many reads at once on a pool (as the thumbnail pool
// and the reading threads do) give what each gives alone.
TEST(RawDecode, ConcurrentReadsMatchSerialReads)
{
    std::vector<QByteArray> files;
    std::vector<QSize> asked;
    for (int i = 0; i < 16; ++i) {
        DngLayout layout;
        layout.mosaic = (i & 1) ? Mosaic::Linear : Mosaic::Cfa;
        layout.preview = (i & 2) ? Preview::Bitmap : Preview::Jpeg;
        layout.orientation = 1 + i % 8;
        files.push_back(writeDng(layout));
        asked.push_back((i & 4) ? QSize(30, 30) : QSize(-1, -1));
    }
    std::vector<QImage> serial;
    for (size_t i = 0; i < files.size(); ++i) {
        const Decoded d = decode(files[i], asked[i]);
        ASSERT_TRUE(d.ok);
        serial.push_back(d.image);
    }

    std::vector<QImage> parallel(files.size());
    QThreadPool pool;
    pool.setMaxThreadCount(8);
    for (int round = 0; round < 4; ++round) {
        for (size_t i = 0; i < files.size(); ++i)
            pool.start([&, i] { parallel[i] = decode(files[i], asked[i]).image; });
        pool.waitForDone();
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(parallel[i], serial[i]) << "file " << i;
    }
}

// Reading prints nothing unless tracing is asked for.
TEST(RawDecode, QuietUnlessTracingIsAskedFor)
{
    for (const bool tracing : { false, true }) {
        MessageLog log(tracing);
        EXPECT_FALSE(decode(writeDng(DngLayout())).image.isNull());
        EXPECT_EQ(g_messages.contains(kDecodingRaw), tracing) << g_messages.join(QLatin1Char('|')).toStdString();
    }
}

// Uncompressed raw data in tiles, their offset table ahead of them as cameras
// and converters write it: a LibRaw that reads such data as one strip hands
// out the table and the tiles as rows, a picture of noise. The picture is the
// written one, or the camera's preview marked as such, or none at all; never
// noise passed off as the photo.
TEST(RawDecode, TiledUncompressedDataAreTheirPictureOrNone)
{
    for (Mosaic mosaic : { Mosaic::Cfa, Mosaic::Linear }) {
        for (Preview preview : { Preview::None, Preview::Jpeg }) {
            SCOPED_TRACE(testing::Message() << (mosaic == Mosaic::Cfa ? "cfa" : "linear")
                                            << (preview == Preview::None ? "" : " with preview"));
            DngLayout layout;
            layout.mosaic = mosaic;
            layout.preview = preview;
            layout.previewWidth = 24;
            layout.previewHeight = 16;
            layout.width = 96;
            layout.height = 64;
            layout.tileSize = 32;
            QByteArray file = writeDng(layout);
            ASSERT_TRUE(putRawDataLast(&file));
            const Decoded d = decode(file);
            // With a preview there is always a picture.
            if (preview == Preview::None && !d.ok)
                continue;
            ASSERT_TRUE(d.ok);
            QString why;
            if (d.image.text(QStringLiteral("Source")) == QLatin1String("camera preview")) {
                EXPECT_EQ(d.image.size(), QSize(24, 16));
                EXPECT_TRUE(showsPattern(d.image, 1, 1, 12, &why)) << why.toStdString();
            } else {
                EXPECT_EQ(d.image.size(), QSize(96, 64));
                EXPECT_TRUE(showsPattern(d.image, 1, 3, 8, &why)) << why.toStdString();
            }
        }
    }
}

// An orientation value that is none of the eight TIFF orientations (0 for
// unknown, values past 8) leaves the photo as stored, as other readers take
// it: LibRaw alone would turn or mirror it by the value's lowest bits. From
// the raw data and from a preview alike.
TEST(RawDecode, OrientationOutsideTheEightLeavesThePhotoAsStored)
{
    for (Preview preview : { Preview::None, Preview::Jpeg }) {
        for (unsigned value : { 0u, 9u, 10u, 11u, 13u, 14u, 16u, 65535u }) {
            SCOPED_TRACE(testing::Message() << "orientation " << value
                                            << (preview == Preview::None ? "" : " from the preview"));
            DngLayout layout;
            layout.preview = preview;
            QByteArray file = writeDng(layout);
            ASSERT_GE(patchTag(&file, 274, value), 1);
            // Larger than the raw picture, smaller than the 96 x 64 preview.
            const QSize asked = preview == Preview::None ? QSize(-1, -1) : QSize(80, 54);
            const Decoded d = decode(file, asked);
            ASSERT_TRUE(d.ok);
            EXPECT_EQ(d.size, QSize(48, 32));
            EXPECT_EQ(d.image.size(), preview == Preview::None ? QSize(48, 32) : asked);
            QString why;
            EXPECT_TRUE(showsPattern(d.image, 1, 3, preview == Preview::None ? 8 : 12, &why)) << why.toStdString();
        }
    }
}
