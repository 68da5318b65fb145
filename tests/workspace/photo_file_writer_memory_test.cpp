// A save that runs out of memory while the file is encoded fails with a
// reason and leaves the target alone; it does not end the program.
#include "PhotoFileWriter.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <random>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUSTREL_OWN_MALLOC 0
#else
#define LUSTREL_OWN_MALLOC 1
#endif

#if LUSTREL_OWN_MALLOC
// While armed, every request to grow a block beyond the limit fails, as it
// does on a machine whose memory has run short: the encoded file is a byte
// array that grows as the encoder writes. Fresh blocks are still given, so
// the encoders get as far as their output. This executable's realloc stands
// in for the C library's everywhere in the process (Qt, libtiff, libpng).
namespace {
std::atomic<size_t> failGrowthAbove { 0 };
} // namespace

extern "C" void* __libc_realloc(void*, size_t);

extern "C" void* realloc(void* p, size_t n)
{
    const size_t limit = failGrowthAbove.load(std::memory_order_relaxed);
    if (limit != 0 && n > limit) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(p, n);
}
#endif

namespace {

// Noise: it does not compress, so the encoded file outgrows the limit.
QImage noisePhoto(int width, int height)
{
    QImage img(width, height, QImage::Format_ARGB32);
    std::mt19937 gen(7);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = 0xff000000u | (gen() & 0xffffffu);
    }
    return img;
}

TEST(PhotoFileWriterMemory, EncodingShortOfMemoryFailsAndKeepsTheTarget)
{
#if !LUSTREL_OWN_MALLOC
    GTEST_SKIP() << "the sanitizer owns realloc in this build";
#else
    const QImage photo = noisePhoto(1024, 768);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* suffix : { "tif", "png" }) {
        SCOPED_TRACE(suffix);
        const QString path = dir.filePath(QStringLiteral("saved.") + QLatin1String(suffix));
        const QByteArray before("the file saved before");
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            ASSERT_EQ(old.write(before), before.size());
        }
        QString error;
        failGrowthAbove.store(256 * 1024);
        const bool written = writePhotoFile(photo, QString(), path, &error);
        failGrowthAbove.store(0);
        EXPECT_FALSE(written);
        EXPECT_FALSE(error.isEmpty());
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before);
        // With the memory back, the same save goes through.
        error.clear();
        EXPECT_TRUE(writePhotoFile(photo, QString(), path, &error)) << error.toStdString();
    }
#endif
}

} // namespace
