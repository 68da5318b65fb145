// The plugin as Qt sees it: registration, metadata, the capability test and
// reading real camera files through QImageReader.
#include "dng_writer.h"
#include "raw_io_handler.h"
#include "raw_plugin.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QtPlugin>

#include <libraw/libraw.h>

#include <gtest/gtest.h>

// Makes the plugin part of the test program: the macro declares qt_static_plugin_QRawPlugin(),
// called below, and registers it before main runs, so QImageReader finds it without a plugin
// folder. It stays at global scope, where the function it declares lives.
Q_IMPORT_PLUGIN(QRawPlugin)

namespace {

// Order matters: the metadata test compares entry i here with entry i of the plugin's JSON. A new
// format needs an entry at the same index in both tables, and the literal 16s in that test raised.
const char* const kKeys[] = { "crw", "cr2", "cr3", "arw", "sr2", "srf", "orf", "nef",
                              "nrw", "dng", "rw2", "raw", "pef", "mrw", "raf", "iiq" };
const char* const kMimeTypes[] = {
    "image/x-canon-crw",  "image/x-canon-cr2",  "image/x-canon-cr3",   "image/x-sony-arw",
    "image/x-sony-sr2",   "image/x-sony-srf",   "image/x-olympus-orf", "image/x-nikon-nef",
    "image/x-nikon-nrw",  "image/x-adobe-dng",  "image/x-panasonic-rw2", "image/x-panasonic-raw",
    "image/x-pentax-pef", "image/x-minolta-mrw", "image/x-fuji-raf", "image/x-phaseone-iiq" };

// The folder macro has to be a string literal, since it is joined to "/raw/" at compile time.
QString dataFile(const char* name)
{
    return QStringLiteral(LUSTREL_TEST_DATA_DIR "/raw/") + QLatin1String(name);
}

// EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning void.
// A file that cannot be opened is therefore reported by name and yields an empty array, and the
// calling test goes on with it.
QByteArray fileBytes(const char* name)
{
    QFile file(dataFile(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

} // namespace

TEST(RawPlugin, MetadataAndRegistration)
{
    const QJsonObject meta = qt_static_plugin_QRawPlugin().metaData();
    EXPECT_EQ(meta.value(QStringLiteral("IID")).toString(),
              QStringLiteral("org.qt-project.Qt.QImageIOHandlerFactoryInterface"));
    EXPECT_EQ(meta.value(QStringLiteral("className")).toString(), QStringLiteral("QRawPlugin"));
    const QJsonObject data = meta.value(QStringLiteral("MetaData")).toObject();
    const QJsonArray keys = data.value(QStringLiteral("Keys")).toArray();
    const QJsonArray mimes = data.value(QStringLiteral("MimeTypes")).toArray();
    // The exact count catches a surplus entry, which the loop over 16 indices would pass over.
    ASSERT_EQ(keys.size(), 16);
    ASSERT_EQ(mimes.size(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(keys.at(i).toString(), QLatin1String(kKeys[i]));
        EXPECT_EQ(mimes.at(i).toString(), QLatin1String(kMimeTypes[i]));
    }

    // The instance function hands out one object.
    QObject* first = qt_static_plugin_QRawPlugin().instance();
    EXPECT_NE(qobject_cast<QRawPlugin*>(first), nullptr);
    EXPECT_EQ(first, qt_static_plugin_QRawPlugin().instance());

    // Asks Qt's own registry instead of the metadata. The lists also hold Qt's other formats,
    // hence contains() and not a comparison of whole lists.
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    const QList<QByteArray> types = QImageReader::supportedMimeTypes();
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(formats.contains(kKeys[i])) << kKeys[i];
        EXPECT_TRUE(types.contains(kMimeTypes[i])) << kMimeTypes[i];
    }
    // The count and the lookups together prove the same set in whatever order: 16 different keys
    // all found among 16 suffixes leave no room for another.
    EXPECT_EQ(rawSuffixes().size(), 16);
    for (const char* key : kKeys)
        EXPECT_TRUE(rawSuffixes().contains(QLatin1String(key)));
}

TEST(RawPlugin, CapabilitiesByName)
{
    QRawPlugin plugin;
    struct Case { const char* format; bool canRead; };
    // "tif" and "tiff" are accepted although they are not among the metadata keys, and "NEF" is
    // refused because the plugin compares names by letter case.
    const Case cases[] = { { "nef", true }, { "dng", true }, { "raw", true }, { "tif", true },
                           { "tiff", true }, { "NEF", false }, { "jpg", false }, { "png", false },
                           { "nef\0xx", true } };
    // A named format never touches the device: a closed one is fine.
    QBuffer closed;
    for (const Case& c : cases) {
        // The conversion from const char* stops at the first NUL, so the last case arrives as the
        // three bytes "nef".
        const QByteArray format = c.format;
        const auto caps = plugin.capabilities(&closed, format);
        EXPECT_EQ(bool(caps & QImageIOPlugin::CanRead), c.canRead) << c.format;
        EXPECT_FALSE(caps & QImageIOPlugin::CanWrite);
        EXPECT_FALSE(caps & QImageIOPlugin::CanReadIncremental);
    }
    // The explicit length keeps all six bytes, NUL and "xx" included, and the name must still
    // count as "nef". The null device shows again that a named format needs none.
    const QByteArray withNul("nef\0xx", 6);
    EXPECT_TRUE(plugin.capabilities(nullptr, withNul) & QImageIOPlugin::CanRead);
}

TEST(RawPlugin, CapabilitiesByContent)
{
    QRawPlugin plugin;
    // An empty format asks for a judgement by content, which is impossible without a device.
    EXPECT_FALSE(plugin.capabilities(nullptr, QByteArray()));

    QByteArray raw = fileBytes("nef_preview_unreadable.nef");
    QBuffer rawDevice(&raw);
    // Has to come before open() below: the buffer already holds a good file here, so only its
    // closed state can cause the refusal.
    EXPECT_FALSE(plugin.capabilities(&rawDevice, QByteArray())) << "device not open";
    ASSERT_TRUE(rawDevice.open(QIODevice::ReadOnly));
    EXPECT_TRUE(plugin.capabilities(&rawDevice, QByteArray()) & QImageIOPlugin::CanRead);
    // Acceptance leaves the device at its end, unlike a refusal, which restores the position.
    EXPECT_EQ(rawDevice.pos(), raw.size());

    // Not a RAW file: refused, and the device goes back where it was.
    QByteArray refused = fileBytes("refused_not_raw.cr2");
    QBuffer refusedDevice(&refused);
    ASSERT_TRUE(refusedDevice.open(QIODevice::ReadOnly));
    // Starting at 5 instead of 0 tells a restored position from a mere rewind to the start.
    refusedDevice.seek(5);
    EXPECT_FALSE(plugin.capabilities(&refusedDevice, QByteArray()));
    EXPECT_EQ(refusedDevice.pos(), 5);
}

TEST(RawIOHandler, OptionsBeforeReading)
{
    RawIOHandler handler;
    EXPECT_EQ(handler.option(QImageIOHandler::ImageFormat).toInt(), int(QImage::Format_RGB32));
    // QSize(-1, -1) is Qt's invalid size. An empty QVariant converts to it as well, so either
    // answer passes here.
    EXPECT_EQ(handler.option(QImageIOHandler::Size).toSize(), QSize(-1, -1));
    EXPECT_EQ(handler.option(QImageIOHandler::ScaledSize).toSize(), QSize(-1, -1));
    EXPECT_FALSE(handler.option(QImageIOHandler::Gamma).isValid());
    EXPECT_TRUE(handler.supportsOption(QImageIOHandler::Size));
    EXPECT_TRUE(handler.supportsOption(QImageIOHandler::ScaledSize));
    EXPECT_TRUE(handler.supportsOption(QImageIOHandler::ImageFormat));
    // Without this option QImageReader has no turn to apply, so the handler itself must deliver
    // pictures and sizes upright.
    EXPECT_FALSE(handler.supportsOption(QImageIOHandler::ImageTransformation));
    EXPECT_FALSE(handler.supportsOption(QImageIOHandler::ClipRect));
    handler.setOption(QImageIOHandler::ScaledSize, QSize(160, 100));
    EXPECT_EQ(handler.option(QImageIOHandler::ScaledSize).toSize(), QSize(160, 100));
}

TEST(RawReader, ThumbnailFromPreviewAndCleanRefusals)
{
    // The workspace's thumbnail road: Size, a scaled size inside the box, read.
    QImageReader reader(dataFile("fuji45_jpeg_preview_raw_truncated.raf"));
    reader.setAutoTransform(true);
    EXPECT_TRUE(reader.canRead());
    EXPECT_EQ(reader.size(), QSize(3030, 2036)); // the 45-degree layout turned upright
    // Keeps the proportions of the full size: 3030 * 80 / 2036 is about 119.
    reader.setScaledSize(QSize(119, 80));
    const QImage thumb = reader.read();
    EXPECT_EQ(thumb.size(), QSize(119, 80));

    // The raw data of this file are cut off: a full read hands out the camera's
    // preview at its own size, marked as such, and the size follows it.
    QImageReader full(dataFile("fuji45_jpeg_preview_raw_truncated.raf"));
    const QImage preview = full.read();
    ASSERT_FALSE(preview.isNull());
    EXPECT_EQ(preview.text(QStringLiteral("Source")), QStringLiteral("camera preview"));
    // Between the two widths seen above: the preview is neither enlarged to the raw size nor left
    // at the thumbnail's.
    EXPECT_LT(preview.width(), 3030);
    EXPECT_GT(preview.width(), 119);
    // A file whose raw data decode is not marked.
    QImageReader decoded(dataFile("nef_preview_unreadable.nef"));
    const QImage picture = decoded.read();
    ASSERT_FALSE(picture.isNull());
    // text() gives an empty string for a key that was never set.
    EXPECT_TRUE(picture.text(QStringLiteral("Source")).isEmpty());

    QImageReader refused(dataFile("refused_not_raw.cr2"));
    EXPECT_TRUE(refused.read().isNull());
}

// Qt sends every RAW suffix, in any letter case, to the plugin.
TEST(RawReader, EverySuffixReadsThroughQImageReader)
{
    dngtest::DngLayout layout;
    layout.preview = dngtest::Preview::Jpeg;
    // The same bytes go under every name, so the suffix is all that differs between the rounds.
    const QByteArray dng = dngtest::writeDng(layout);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList suffixes = rawSuffixes();
    // The plugin refuses "NEF" when asked directly; these names work because QImageReader lowers
    // the suffix before it asks.
    suffixes << QStringLiteral("NEF") << QStringLiteral("Dng");
    for (const QString& suffix : suffixes) {
        SCOPED_TRACE(suffix.toStdString());
        const QString path = dir.filePath(QStringLiteral("picture.") + suffix);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(dng);
        // Closing writes out what QFile still buffers; the reader below could otherwise find a
        // short file.
        file.close();

        QImageReader reader(path);
        reader.setAutoTransform(true);
        EXPECT_TRUE(reader.canRead());
        EXPECT_EQ(reader.size(), QSize(48, 32));
        reader.setScaledSize(QSize(24, 16));
        EXPECT_EQ(reader.read().size(), QSize(24, 16));

        // A fresh reader, because the scaled size set on the one above would still apply.
        QImageReader full(path);
        const QImage image = full.read();
        EXPECT_EQ(image.size(), QSize(48, 32)) << full.errorString().toStdString();
    }
}

// The size reported right after opening is the size LibRaw's processing will
// produce (45-degree sensors turned upright, quarter turns swapped).
TEST(RawReader, ReportedSizeIsTheProcessedSize)
{
    // Unequal scales together with orientation 8, a quarter turn in TIFF's numbering, so that
    // stretching and swapping the sides have to work in combination.
    dngtest::DngLayout stretched;
    stretched.scaleX = 1.0f;
    stretched.scaleY = 3.0f;
    stretched.orientation = 8;
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        { "fuji45_jpeg_preview_raw_truncated.raf", fileBytes("fuji45_jpeg_preview_raw_truncated.raf") },
        { "flip6_preview_unreadable.dng", fileBytes("flip6_preview_unreadable.dng") },
        { "nef_preview_unreadable.nef", fileBytes("nef_preview_unreadable.nef") },
        { "rw2_jpeg_preview.rw2", fileBytes("rw2_jpeg_preview.rw2") },
        { "stretched", dngtest::writeDng(stretched) },
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        // LibRaw's own answer, from a separate object.
        QByteArray copy = f.bytes;
        // On the heap, as a LibRaw object takes more than half a megabyte.
        auto raw = std::make_unique<LibRaw>(0);
        raw->imgdata.params.use_fuji_rotate = 1;
        // The stream reads straight from the memory of `copy`, which must therefore outlive its
        // use.
        LibRaw_buffer_datastream stream(copy.data(), size_t(copy.size()));
        ASSERT_EQ(raw->open_datastream(&stream), LIBRAW_SUCCESS);
        // Works out the output size without unpacking, and changes the sizes inside the object as
        // it does so. The Fuji setting above must be in place by then.
        ASSERT_EQ(raw->adjust_sizes_info_only(), LIBRAW_SUCCESS);
        const QSize libraw(raw->imgdata.sizes.iwidth, raw->imgdata.sizes.iheight);

        QByteArray bytes = f.bytes;
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        RawIOHandler handler;
        handler.setDevice(&device);
        // Nothing has been read yet, so this size comes from opening the file alone.
        EXPECT_EQ(handler.option(QImageIOHandler::Size).toSize(), libraw);
    }
}

// A real quarter-turned camera file (flip 6) whose declared full-size preview
// cannot be unpacked: the raw data are decoded instead, upright.
TEST(RawReader, QuarterTurnedCameraFileComesOutUpright)
{
    QImageReader reader(dataFile("flip6_preview_unreadable.dng"));
    reader.setAutoTransform(true);
    EXPECT_EQ(reader.size(), QSize(3024, 4032));
    const QImage image = reader.read();
    // Must equal the size announced before reading. A turn applied twice, by the handler and again
    // by the reader, would give 4032 x 3024.
    EXPECT_EQ(image.size(), QSize(3024, 4032)) << reader.errorString().toStdString();
    // The same format the handler reports through its ImageFormat option before reading.
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
}
