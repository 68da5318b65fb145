// Damaged files: a seeded mutation loop over small RAW files. Whatever the
// bytes, the reader answers with a clean success or a clean failure, and
// never reads or writes out of bounds (the sanitizer build checks that).
#include "dng_writer.h"
#include "raw_io_handler.h"
#include "test_images.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray sample(const char* name)
{
    QFile file(QStringLiteral(LUSTREL_TEST_DATA_DIR "/raw/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

QByteArray mutate(const QByteArray& original, testimg::Rng& rng)
{
    QByteArray bytes = original;
    static const uint32_t kInteresting[] = { 0u, 1u, 2u, 0x7Fu, 0xFFu, 0x7FFFu, 0x8000u, 0xFFFFu,
                                             0x10000u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu };
    const int edits = rng.uniform(1, 8);
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        const int at = rng.uniform(0, bytes.size() - 1);
        switch (rng.uniform(0, 4)) {
        case 0: // one bit
            bytes[at] = char(uint8_t(bytes[at]) ^ (1u << rng.uniform(0, 7)));
            break;
        case 1: // one byte
            bytes[at] = char(rng.uniform(0, 255));
            break;
        case 2: { // a boundary value over 2 or 4 bytes, little-endian
            const uint32_t v = kInteresting[rng.uniform(0, int(std::size(kInteresting)) - 1)];
            const int width = rng.uniform(0, 1) ? 2 : 4;
            for (int b = 0; b < width && at + b < bytes.size(); ++b)
                bytes[at + b] = char((v >> (8 * b)) & 0xFF);
            break;
        }
        case 3: // cut short
            bytes.truncate(at);
            break;
        default: { // a run of bytes copied from elsewhere
            const int from = rng.uniform(0, bytes.size() - 1);
            const int n = rng.uniform(1, 64);
            for (int b = 0; b < n && at + b < bytes.size() && from + b < bytes.size(); ++b)
                bytes[at + b] = bytes[from + b];
            break;
        }
        }
    }
    return bytes;
}

// Drives one handler the way the reading thread and the thumbnail pool do.
void readEveryWay(QByteArray bytes)
{
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));

    RawIOHandler full;
    full.setDevice(&device);
    full.canRead();
    const QSize size = full.option(QImageIOHandler::Size).toSize();
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QImage before = image;
    if (full.read(&image)) {
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(size.isValid());
    } else {
        EXPECT_EQ(image, before);
    }

    RawIOHandler thumb;
    thumb.setDevice(&device);
    thumb.setOption(QImageIOHandler::ScaledSize, QSize(40, 30));
    QImage small;
    if (thumb.read(&small))
        EXPECT_EQ(small.size(), QSize(40, 30));
    else
        EXPECT_TRUE(small.isNull());
}

} // namespace

TEST(RawFuzz, MutatedFilesGiveCleanAnswers)
{
    using namespace dngtest;
    DngLayout cfaBitmap;
    cfaBitmap.preview = Preview::Bitmap;
    cfaBitmap.orientation = 6;
    DngLayout linearJpeg;
    linearJpeg.mosaic = Mosaic::Linear;
    linearJpeg.preview = Preview::Jpeg;
    linearJpeg.width = 24;
    linearJpeg.height = 16;
    DngLayout stretched;
    stretched.scaleX = 2.0f;
    stretched.width = 16;
    stretched.height = 16;

    const QByteArray corpus[] = {
        writeDng(cfaBitmap),
        writeDng(linearJpeg),
        writeDng(stretched),
        sample("fuji45_jpeg_preview_raw_truncated.raf"),
        sample("refused_not_raw.cr2"),
    };
    testimg::Rng rng(20240611u);
    // Each handler builds a LibRaw object of most of a megabyte, which the
    // address sanitizer makes slow to allocate; that build is where overruns
    // show, so it still runs a third of the rounds (about 40 s on two cores).
#if defined(__SANITIZE_ADDRESS__)
    const int kRounds = 100;
#else
    const int kRounds = 300;
#endif
    for (const QByteArray& original : corpus) {
        ASSERT_FALSE(original.isEmpty());
        readEveryWay(original);
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            readEveryWay(mutate(original, rng));
            if (HasFatalFailure())
                return;
        }
    }
}
