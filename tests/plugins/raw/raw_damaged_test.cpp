// Damaged files that once corrupted memory or kept LibRaw busy for minutes:
// each is refused cleanly and soon, the way the program opens files.
#include "dng_writer.h"
#include "raw_io_handler.h"
#include "raw_stream.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtPlugin>

#include <libraw/libraw.h>

#include <algorithm>

#include <malloc.h>

#include <gtest/gtest.h>

Q_IMPORT_PLUGIN(QRawPlugin)

namespace {

// The shared camera samples, beside the checkout; empty when they are absent.
QString samplesDir()
{
    const QString dir = QStringLiteral(LUSTREL_RAW_SAMPLES_DIR);
    return !dir.isEmpty() && QFileInfo::exists(dir) ? dir : QString();
}

QByteArray sampleBytes(const QString& name)
{
    QFile file(QDir(samplesDir()).filePath(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

struct Opened {
    QSize size;          // what the reader reports before reading
    bool full = false;   // the full-size read gave a picture
    bool thumb = false;  // the file-strip read gave a picture
    QString error;       // the full read's message when it failed
};

// Opens the bytes as a file of the given suffix the way the program does: the
// reading thread (size, then a full read) and the file strip (a scaled read).
Opened openAsFile(const QByteArray& bytes, const QString& suffix)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("picture.") + suffix);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    Opened out;
    QImageReader full(path);
    full.setAutoTransform(true);
    out.size = full.size();
    const QImage picture = full.read();
    out.full = !picture.isNull();
    if (!out.full)
        out.error = full.errorString();

    QImageReader strip(path);
    strip.setAutoTransform(true);
    strip.setScaledSize(QSize(119, 80));
    const QImage tile = strip.read();
    out.thumb = !tile.isNull();
    if (out.thumb) {
        EXPECT_EQ(tile.size(), QSize(119, 80));
    }
    return out;
}

} // namespace

// A DNG whose bitmap preview directory claims compression 0 and whose raw
// directory has a CFA pattern size of 2^31 - 1 entries: LibRaw's preview
// unpack wrote past its block for it. The preview is refused before LibRaw
// touches it, and the raw data give the picture.
TEST(RawDamaged, BitmapPreviewThatDoesNotFitIsRefused)
{
    using namespace dngtest;
    DngLayout layout;
    layout.preview = Preview::Bitmap;
    layout.previewWidth = 320;
    layout.previewHeight = 200;
    layout.orientation = 6;
    // Raw data after the preview, so that the file holds more than the
    // preview's block.
    layout.width = 400;
    layout.height = 300;
    const QByteArray sound = writeDng(layout);
    ASSERT_FALSE(sound.isEmpty());
    QByteArray damaged = sound;
    ASSERT_TRUE(patchValue(&damaged, 0, 259 /* Compression */, 0));
    ASSERT_TRUE(patchCount(&damaged, 1, 33421 /* CFARepeatPatternDim */, 0x7FFFFFFFu));

    // Without the preview both the full read and the file strip's tile come
    // from the raw data.
    const Opened opened = openAsFile(damaged, QStringLiteral("dng"));
    EXPECT_EQ(opened.size, QSize(300, 400));
    EXPECT_TRUE(opened.full) << opened.error.toStdString();
    EXPECT_TRUE(opened.thumb);

    // The same file with its preview sound opens both ways too.
    const Opened before = openAsFile(sound, QStringLiteral("dng"));
    EXPECT_TRUE(before.full);
    EXPECT_TRUE(before.thumb);
}

// A Phase One file cut after 1,780 bytes kept LibRaw's open reading the end of
// the file for minutes, twice; a CR3 with two changed bytes (a box that holds
// itself) recursed for longer. Both are refused like any damaged file, and the
// reading thread is free again within moments.
TEST(RawDamaged, FilesThatKeepLibRawReadingAreRefused)
{
    ASSERT_FALSE(samplesDir().isEmpty()) << "the shared RAW samples (shared/data/raw-samples) are not beside the checkout";
    QByteArray cr3 = sampleBytes(QStringLiteral("CanonRaw.cr3"));
    ASSERT_GT(cr3.size(), 10575);
    cr3[9344] = char(0x01);
    cr3[10575] = char(0x09);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* suffix;
    } cases[] = {
        { "cut Phase One", sampleBytes(QStringLiteral("PhaseOne.iiq")).left(1780), "iiq" },
        { "looping CR3", cr3, "cr3" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened opened = openAsFile(c.bytes, QLatin1String(c.suffix));
        EXPECT_FALSE(opened.size.isValid());
        EXPECT_FALSE(opened.full);
        EXPECT_FALSE(opened.thumb);
        EXPECT_FALSE(opened.error.isEmpty());

        QByteArray bytes = c.bytes;
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        EXPECT_FALSE(RawIOHandler::canReadDevice(&device));
        EXPECT_EQ(device.pos(), 0);
    }
}

// The allowance: a call may read the whole file many times over, a loop that
// never ends is stopped with LibRaw's I/O error, and the next call starts afresh.
TEST(RawReadStream, StopsACallThatKeepsReading)
{
    QByteArray bytes(256 << 10, 'x');
    RawReadStream stream(bytes.data(), size_t(bytes.size()));
    QByteArray into(bytes.size(), '\0');
    for (int pass = 0; pass < 24; ++pass) {
        ASSERT_EQ(stream.seek(0, SEEK_SET), 0);
        ASSERT_EQ(stream.read(into.data(), 1, size_t(into.size())), bytes.size());
    }
    EXPECT_FALSE(stream.stopped());

    // Reading the end of the file over and over, as the cut Phase One file did.
    uint64_t calls = 0;
    bool ioError = false;
    try {
        for (; calls <= stream.budget(); ++calls) {
            char c[8];
            stream.read(c, 1, sizeof c);
        }
    } catch (LibRaw_exceptions e) {
        ioError = e == LIBRAW_EXCEPTION_IO_CORRUPT;
    }
    EXPECT_TRUE(ioError);
    EXPECT_TRUE(stream.stopped());
    EXPECT_LT(calls, stream.budget());
    EXPECT_THROW(stream.get_char(), LibRaw_exceptions);

    stream.startCall();
    EXPECT_FALSE(stream.stopped());
    ASSERT_EQ(stream.seek(0, SEEK_SET), 0);
    EXPECT_EQ(stream.get_char(), 'x');
}

namespace {

struct Unpacked {
    int open = 0;
    int unpack = 0;
    int thumb = 0;
    // Offsets where the decoder met damaged data: it then leaves the rest of
    // the raw buffer as it was allocated, so only undamaged samples compare.
    QList<int> damagedAt;
    QSize size;
    QByteArray rawData;
    QByteArray preview;
};

void noteDamage(void* data, const char*, const int offset)
{
    static_cast<QList<int>*>(data)->append(offset);
}

template <typename Stream>
Unpacked unpackWith(QByteArray bytes)
{
    Unpacked out;
    {
        Stream stream(bytes.data(), size_t(bytes.size()));
        auto raw = std::make_unique<LibRaw>(0);
        raw->set_dataerror_handler(noteDamage, &out.damagedAt);
        out.open = raw->open_datastream(&stream);
        if (out.open != LIBRAW_SUCCESS)
            return out;
        out.size = QSize(raw->imgdata.sizes.width, raw->imgdata.sizes.height);
        out.unpack = raw->unpack();
        const libraw_rawdata_t& rd = raw->imgdata.rawdata;
        if (out.unpack == LIBRAW_SUCCESS && rd.raw_alloc) {
            // The pixels of each row, not the row padding, which decoders of
            // tiled files leave as it was allocated.
            const libraw_image_sizes_t& s = raw->imgdata.sizes;
            const int pixelBytes = rd.raw_image ? 2 : rd.color3_image ? 6 : rd.color4_image ? 8
                                 : rd.float_image ? 4 : rd.float3_image ? 12 : 16;
            const int rowBytes = std::min(int(s.raw_pitch), int(s.raw_width) * pixelBytes);
            for (int y = 0; y < int(s.raw_height); ++y)
                out.rawData.append(static_cast<const char*>(rd.raw_alloc) + size_t(y) * s.raw_pitch, rowBytes);
        }
    }
    Stream stream(bytes.data(), size_t(bytes.size()));
    auto raw = std::make_unique<LibRaw>(0);
    if (raw->open_datastream(&stream) != LIBRAW_SUCCESS)
        return out;
    out.thumb = raw->unpack_thumb();
    if (out.thumb == LIBRAW_SUCCESS && raw->imgdata.thumbnail.thumb)
        out.preview = QByteArray(raw->imgdata.thumbnail.thumb, int(raw->imgdata.thumbnail.tlength));
    return out;
}

} // namespace

// The bounded stream hands LibRaw the same bytes as LibRaw's own memory
// stream: every camera sample opens, unpacks and gives its preview alike.
TEST(RawReadStream, SamplesReadAsThroughLibRawsOwnStream)
{
    ASSERT_FALSE(samplesDir().isEmpty()) << "the shared RAW samples (shared/data/raw-samples) are not beside the checkout";
    const QStringList names = QDir(samplesDir()).entryList(QDir::Files);
    // The samples are cut short: some decoders leave part of the raw buffer
    // unwritten without reporting it. Fresh heap blocks then hold one known
    // byte instead of whatever was freed there before, so such buffers still
    // compare alike.
#ifdef M_PERTURB
    mallopt(M_PERTURB, 0xA5);
#endif
    int opened = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = sampleBytes(name);
        const Unpacked plain = unpackWith<LibRaw_buffer_datastream>(bytes);
        const Unpacked bounded = unpackWith<RawReadStream>(bytes);
        EXPECT_EQ(bounded.open, plain.open);
        EXPECT_EQ(bounded.size, plain.size);
        EXPECT_EQ(bounded.unpack, plain.unpack);
        EXPECT_EQ(bounded.damagedAt, plain.damagedAt);
        if (plain.damagedAt.isEmpty())
            EXPECT_TRUE(bounded.rawData == plain.rawData);
        EXPECT_EQ(bounded.thumb, plain.thumb);
        EXPECT_TRUE(bounded.preview == plain.preview);
        opened += plain.open == LIBRAW_SUCCESS;
    }
#ifdef M_PERTURB
    mallopt(M_PERTURB, 0);
#endif
    EXPECT_GE(opened, 8);
}
