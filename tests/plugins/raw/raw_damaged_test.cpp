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
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <malloc.h>

#include <gtest/gtest.h>

Q_IMPORT_PLUGIN(QRawPlugin)

namespace {

#ifdef LUSTREL_RAW_SAMPLES_DIR
// The shared camera samples, found beside the checkout when it was configured
// (the tests that read them are built only then); empty when they have gone.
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
#endif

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

// A DNG whose JPEG preview states 15000 x 16000 pixels in its frame header
// while the preview directory and the data are those of a 96 x 64 picture:
// Qt's JPEG decoder allocated the stated size (about 1 GB for a file of a few
// KB) and spent many seconds filling it in before the plugin shrank it to the
// photo's size. The preview is refused, and the raw data give the picture.
TEST(RawDamaged, JpegPreviewStatingAHugeSizeIsRefused)
{
    using namespace dngtest;
    DngLayout layout;
    layout.preview = Preview::Jpeg;
    QByteArray bytes = writeDng(layout);
    ASSERT_FALSE(bytes.isEmpty());
    // The preview's baseline frame header: marker, length, precision, height, width.
    const int start = bytes.indexOf(QByteArray("\xFF\xD8\xFF", 3));
    ASSERT_GE(start, 0);
    const int frame = bytes.indexOf(QByteArray("\xFF\xC0", 2), start);
    ASSERT_GT(frame, start);
    const uint16_t stated[2] = { 16000, 15000 };
    for (int i = 0; i < 2; ++i) {
        bytes[frame + 5 + 2 * i] = char(stated[i] >> 8);
        bytes[frame + 6 + 2 * i] = char(stated[i] & 0xFF);
    }

    for (const QSize asked : { QSize(-1, -1), QSize(40, 30) }) {
        SCOPED_TRACE(asked.width());
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        RawIOHandler handler;
        handler.setDevice(&device);
        EXPECT_EQ(handler.option(QImageIOHandler::Size).toSize(), QSize(48, 32));
        if (asked.isValid())
            handler.setOption(QImageIOHandler::ScaledSize, asked);
        QImage image;
        ASSERT_TRUE(handler.read(&image));
        EXPECT_EQ(image.size(), asked.isValid() ? asked : QSize(48, 32));
        QString why;
        EXPECT_TRUE(showsPattern(image, 1, 4, 8, &why)) << why.toStdString();
    }
}

#ifdef LUSTREL_RAW_SAMPLES_DIR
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
    // The cut file, whose missing part reads as zeros, is refused when its
    // picture is read rather than when it is opened.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* suffix;
        bool refusedAtOpen;
    } cases[] = {
        { "cut Phase One", sampleBytes(QStringLiteral("PhaseOne.iiq")).left(1780), "iiq", false },
        { "looping CR3", cr3, "cr3", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened opened = openAsFile(c.bytes, QLatin1String(c.suffix));
        EXPECT_FALSE(opened.full);
        EXPECT_FALSE(opened.thumb);
        EXPECT_FALSE(opened.error.isEmpty());
        if (!c.refusedAtOpen)
            continue;
        EXPECT_FALSE(opened.size.isValid());
        QByteArray bytes = c.bytes;
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        EXPECT_FALSE(RawIOHandler::canReadDevice(&device));
        EXPECT_EQ(device.pos(), 0);
    }
}
#endif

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

// What a LibRaw call wanted from beyond the end of the file: a position past
// the end, or more missing bytes than the read-ahead of a block reader.
TEST(RawReadStream, NotesDataWantedPastTheEnd)
{
    constexpr uint64_t slack = RawReadStream::kReadAheadSlack;
    QByteArray bytes(1000, 'x');
    QByteArray into(int(slack) * 2, '\0');
    const struct {
        const char* name;
        std::function<void(RawReadStream&)> run;
        bool pastEnd;
    } cases[] = {
        { "the whole file", [&](RawReadStream& s) { s.seek(0, SEEK_SET); s.read(into.data(), 1, 1000); }, false },
        { "up to the end", [&](RawReadStream& s) { s.seek(1000, SEEK_SET); s.seek(0, SEEK_END); }, false },
        { "the last block read ahead",
          [&](RawReadStream& s) { s.seek(900, SEEK_SET); s.read(into.data(), 1, size_t(slack) + 100); }, false },
        { "blocks past the end",
          [&](RawReadStream& s) {
              s.seek(990, SEEK_SET);
              s.read(into.data(), 2, size_t(slack) / 2);
              s.read(into.data(), 2, size_t(slack) / 2);
          },
          true },
        { "characters up to the slack",
          [&](RawReadStream& s) {
              s.seek(0, SEEK_END);
              for (uint64_t i = 0; i < slack; ++i)
                  s.get_char();
          },
          false },
        { "characters past the slack",
          [&](RawReadStream& s) {
              s.seek(0, SEEK_END);
              for (uint64_t i = 0; i <= slack; ++i)
                  s.get_char();
          },
          true },
        { "set past the end", [&](RawReadStream& s) { s.seek(1001, SEEK_SET); }, true },
        { "moved past the end", [&](RawReadStream& s) { s.seek(990, SEEK_SET); s.seek(11, SEEK_CUR); }, true },
        { "past the end from the end", [&](RawReadStream& s) { s.seek(1, SEEK_END); }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RawReadStream stream(bytes.data(), size_t(bytes.size()));
        c.run(stream);
        EXPECT_EQ(stream.ranPastEnd(), c.pastEnd);
        // Each call is judged on its own.
        stream.startCall();
        EXPECT_FALSE(stream.ranPastEnd());
    }
}

// A read that runs past the end of the file hands over the bytes there are
// and zeros for the rest of the buffer, never what the buffer held before.
TEST(RawReadStream, ReadPastTheEndZeroesTheRest)
{
    QByteArray bytes(100, 'x');
    RawReadStream stream(bytes.data(), size_t(bytes.size()));
    for (const int from : { 0, 60, 100 }) {
        SCOPED_TRACE(from);
        QByteArray into(160, char(0xAA));
        ASSERT_EQ(stream.seek(from, SEEK_SET), 0);
        stream.read(into.data(), 2, 80);
        EXPECT_EQ(into.left(100 - from), QByteArray(100 - from, 'x'));
        EXPECT_EQ(into.mid(100 - from), QByteArray(60 + from, '\0'));
    }
}

namespace {

QString dataFile(const char* name)
{
    return QStringLiteral(LUSTREL_TEST_DATA_DIR "/raw/") + QLatin1String(name);
}

// True when the picture says it is not the whole photo.
bool marked(const QImage& image)
{
    return image.text(QStringLiteral("Damaged")) == QLatin1String("raw data")
        || image.text(QStringLiteral("Source")) == QLatin1String("camera preview");
}

} // namespace

// Several of LibRaw's decoders unpack raw data that run past the end of the
// file, or that the file does not list, without reporting it: the picture
// comes out black where the data are missing. Such a picture is marked
// damaged like one LibRaw reports; a whole file, also one whose raw data end
// with the file, is not.
TEST(RawDamaged, RawDataPastTheEndOrMissingAreMarked)
{
    // A DNG whose tile table lists one lossless-JPEG tile where the picture
    // has about 140: LibRaw stops after it, and no sample of the picture is
    // there.
    {
        QImageReader reader(dataFile("dng_tile_table_short.dng"));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.text(QStringLiteral("Damaged")), QStringLiteral("raw data"));
    }
    // A quarter-turned DNG whose lossless-JPEG tiles all lie past its end:
    // LibRaw stops at the first one without a word.
    {
        QImageReader reader(dataFile("flip6_preview_unreadable.dng"));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.text(QStringLiteral("Damaged")), QStringLiteral("raw data"));
    }
    // A Panasonic file cut after its headers: the picture says so, and it is
    // the same at every read. The decoder goes on with what its buffers hold
    // where the file ends; memory left dirty by other work between the reads
    // must not show.
    {
        QImage first;
        for (int i = 0; i < 3; ++i) {
            std::vector<std::unique_ptr<char[]>> dirt;
            for (int k = 0; k < 16; ++k) {
                dirt.emplace_back(new char[size_t(1) << (12 + k % 10)]);
                std::fill_n(dirt.back().get(), size_t(1) << (12 + k % 10), char(0x5a + 17 * i + k));
            }
            dirt.clear();
            QImageReader reader(dataFile("rw2_jpeg_preview.rw2"));
            const QImage image = reader.read();
            ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
            EXPECT_TRUE(marked(image));
            if (i == 0)
                first = image;
            else
                EXPECT_TRUE(image == first) << "read " << i;
        }
    }

    using namespace dngtest;
    for (Mosaic mosaic : { Mosaic::Cfa, Mosaic::Linear }) {
        for (Preview preview : { Preview::None, Preview::Jpeg }) {
            DngLayout layout;
            layout.mosaic = mosaic;
            layout.preview = preview;
            layout.previewWidth = 24;
            layout.previewHeight = 16;
            QByteArray whole = writeDng(layout);
            ASSERT_TRUE(putRawDataLast(&whole));
            const struct {
                const char* name;
                QByteArray bytes;
            } files[] = {
                { "whole", whole },
                { "last rows cut", whole.left(whole.size() - 48 * 2 * 3) },
                { "half cut", whole.left(whole.size() - 48 * 16 * 2 * 3) },
            };
            for (const auto& f : files) {
                SCOPED_TRACE(testing::Message() << (mosaic == Mosaic::Cfa ? "cfa " : "linear ")
                                                << (preview == Preview::None ? "" : "with preview ") << f.name);
                QByteArray bytes = f.bytes;
                QBuffer device(&bytes);
                ASSERT_TRUE(device.open(QIODevice::ReadOnly));
                RawIOHandler handler;
                handler.setDevice(&device);
                QImage image;
                const bool read = handler.read(&image);
                if (f.bytes.size() == whole.size()) {
                    ASSERT_TRUE(read);
                    EXPECT_FALSE(marked(image));
                    QString why;
                    EXPECT_TRUE(showsPattern(image, 1, 3, 8, &why)) << why.toStdString();
                } else if (read) {
                    // A cut file opens only as a picture that says so.
                    EXPECT_TRUE(marked(image));
                }
            }
        }
    }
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

// LibRaw's own memory stream, with the part of a read that runs past the end
// of the file zeroed, as the program's stream hands it over.
class ZeroFilledBufferStream : public LibRaw_buffer_datastream
{
public:
    using LibRaw_buffer_datastream::LibRaw_buffer_datastream;
    int read(void* ptr, size_t size, size_t count) override
    {
        const INT64 before = tell();
        const int got = LibRaw_buffer_datastream::read(ptr, size, count);
        const size_t delivered = size_t(tell() - before);
        if (size * count > delivered)
            std::memset(static_cast<char*>(ptr) + delivered, 0, size * count - delivered);
        return got;
    }
};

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

#ifdef LUSTREL_RAW_SAMPLES_DIR
// The bounded stream hands LibRaw the same bytes as LibRaw's own memory
// stream (zeros past the end of the file): every camera sample opens, unpacks
// and gives its preview alike.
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
        const Unpacked plain = unpackWith<ZeroFilledBufferStream>(bytes);
        const Unpacked bounded = unpackWith<RawReadStream>(bytes);
        EXPECT_EQ(bounded.open, plain.open);
        EXPECT_EQ(bounded.size, plain.size);
        EXPECT_EQ(bounded.unpack, plain.unpack);
        EXPECT_EQ(bounded.damagedAt, plain.damagedAt);
        if (plain.damagedAt.isEmpty()) {
            EXPECT_TRUE(bounded.rawData == plain.rawData);
        }
        EXPECT_EQ(bounded.thumb, plain.thumb);
        EXPECT_TRUE(bounded.preview == plain.preview);
        opened += plain.open == LIBRAW_SUCCESS;
    }
#ifdef M_PERTURB
    mallopt(M_PERTURB, 0);
#endif
    EXPECT_GE(opened, 8);
}
#endif
