// Memory running short while a RAW file is opened or decoded: the reader
// refuses the file (or the read) and goes on, as for a damaged file, instead
// of an allocation failure ending the program from inside Qt's reader.
#include "dng_writer.h"
#include "raw_io_handler.h"
#include "short_of_memory.h"

#include <QBuffer>
#include <QFile>

#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

// operator new takes its blocks from malloc here, so that a refused block
// reaches the reader as the std::bad_alloc it meets when memory runs out;
// under a sanitizer, whose own operator new would not pass through malloc,
// too. The matching deletes hand the blocks back with free.
static void* allocateOrThrow(std::size_t n)
{
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new(std::size_t n) { return allocateOrThrow(n); }
void* operator new[](std::size_t n) { return allocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

// Allocations above `bytes` are refused while it lives, also when a test
// body is left through an exception.
struct ShortOfMemory {
    explicit ShortOfMemory(std::size_t bytes) { shortmem::refuseFreshAbove(bytes); }
    ~ShortOfMemory() { shortmem::refuseFreshAbove(0); }
};

constexpr std::size_t kSmallLimit = 512 * 1024; // less than one LibRaw object

} // namespace

TEST(RawMemory, OpeningShortOfMemoryRefusesTheFileCleanly)
{
    const QByteArray dng = dngtest::writeDng(dngtest::DngLayout());
    ASSERT_LT(dng.size(), int(kSmallLimit));
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        { "the file's bytes cannot be held", dng + QByteArray(2 * int(kSmallLimit), '\0') },
        { "LibRaw's object cannot be made (operator new)", dng },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = c.bytes;
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        device.seek(5);
        RawIOHandler handler;
        handler.setDevice(&device);
        bool readable = true;
        QSize size;
        bool read = true;
        QImage image(3, 3, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QImage before = image;
        try {
            ShortOfMemory shortOfMemory(kSmallLimit);
            readable = RawIOHandler::canReadDevice(&device);
            size = handler.option(QImageIOHandler::Size).toSize();
            read = handler.read(&image);
        } catch (...) {
            ADD_FAILURE() << "an exception left the handler";
        }
        EXPECT_FALSE(readable);
        EXPECT_EQ(size, QSize(-1, -1));
        EXPECT_FALSE(read);
        EXPECT_EQ(image, before) << "a failed read leaves the caller's image";
        EXPECT_EQ(device.pos(), 5);

        // With the memory back, the same handler reads the file.
        EXPECT_TRUE(handler.read(&image));
        EXPECT_EQ(image.size(), QSize(48, 32));
    }
}

// A second read on a handler opens LibRaw afresh (it unpacks once per open).
TEST(RawMemory, DecodingShortOfMemoryFailsTheReadCleanly)
{
    QByteArray bytes = dngtest::writeDng(dngtest::DngLayout());
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    RawIOHandler handler;
    handler.setDevice(&device);
    QImage first;
    ASSERT_TRUE(handler.read(&first));
    bool read = true;
    QImage image;
    try {
        ShortOfMemory shortOfMemory(kSmallLimit);
        read = handler.read(&image);
    } catch (...) {
        ADD_FAILURE() << "an exception left the handler";
    }
    EXPECT_FALSE(read);
    EXPECT_TRUE(image.isNull());
    EXPECT_TRUE(handler.read(&image));
    EXPECT_EQ(image, first);
}

// A JPEG preview larger than the picture asked for is decoded at that size,
// not at its own: a full-size preview costs hundreds of megabytes at its own
// size, and a damaged one can state a size its few KB never hold. Here the
// preview (whose raw data cannot be decoded) states 8000 x 6000, a block of
// 192 MB at its own size, while no block above 64 MB can be had.
TEST(RawMemory, LargePreviewIsDecodedAtTheSizeAskedFor)
{
    QFile file(QStringLiteral(LUSTREL_TEST_DATA_DIR "/raw/fuji45_jpeg_preview_raw_truncated.raf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    // The frame header of the preview: marker, length, precision, then the
    // height and the width, big-endian.
    const int sof = bytes.indexOf(QByteArray("\xFF\xC0", 2), bytes.indexOf(QByteArray("\xFF\xD8", 2)));
    ASSERT_GT(sof, 0);
    const auto put16 = [&bytes](int at, int value) {
        bytes[at] = char(value >> 8);
        bytes[at + 1] = char(value & 0xFF);
    };
    put16(sof + 5, 6000);
    put16(sof + 7, 8000);

    const struct {
        const char* what;
        QSize scaledSize; // invalid: none set
        QSize expected;
    } cases[] = {
        { "a file-strip tile", QSize(40, 30), QSize(40, 30) },
        { "the whole picture", QSize(), QSize(3030, 2036) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QBuffer device(&bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        RawIOHandler handler;
        handler.setDevice(&device);
        if (c.scaledSize.isValid())
            handler.setOption(QImageIOHandler::ScaledSize, c.scaledSize);
        QImage image;
        bool read = false;
        try {
            ShortOfMemory shortOfMemory(64u << 20);
            read = handler.read(&image);
        } catch (...) {
            ADD_FAILURE() << "an exception left the handler";
        }
        EXPECT_TRUE(read);
        EXPECT_EQ(image.size(), c.expected);
    }
}
