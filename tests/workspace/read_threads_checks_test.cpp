// The checks that look at a photo's structure before its decoder sees it
// (a progressive JPEG frame, a GIF or PNG file cut short) step through the
// file a few bytes at a time. Files made of millions of tiny steps must be
// read in one pass, not with a call into the system per step.
#include "IQReadThreads.h"
#include "temp_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Read calls this process has made into the system so far.
qint64 readCalls()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    qint64 value = 0;
    while (io >> key >> value)
        if (key == "syscr:")
            return value;
    return -1;
}

TEST(ReadThreadsChecks, JpegFrameFoundPastMillionsOfFillBytesInOnePass)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Start of image, 4 million fill bytes, then a progressive frame header
    // (or a sequential one): the format allows any number of fill bytes
    // before a marker.
    const int fill = 4 << 20;
    const auto jpeg = [fill](char frame) {
        QByteArray bytes("\xFF\xD8", 2);
        bytes.append(QByteArray(fill, '\xFF'));
        bytes.append(frame);
        bytes.append(QByteArray("\x00\x0B\x08\x00\x10\x00\x10\x01\x01\x11\x00", 11));
        return bytes;
    };
    const QString progressive = writeFile(dir, QStringLiteral("progressive.jpg"), jpeg('\xC2'));
    const QString sequential = writeFile(dir, QStringLiteral("sequential.jpg"), jpeg('\xC0'));
    ASSERT_FALSE(progressive.isEmpty());
    ASSERT_FALSE(sequential.isEmpty());

    const qint64 before = readCalls();
    ASSERT_GE(before, 0) << "the system's count of read calls is needed";
    EXPECT_TRUE(IQIconReadThread::decodesAtFullSize(progressive, "jpeg"));
    const qint64 calls = readCalls() - before;
    EXPECT_FALSE(IQIconReadThread::decodesAtFullSize(sequential, "jpeg"));
    // A pass over 4 MB in blocks takes some tens of calls; one a step, millions.
    EXPECT_LT(calls, fill / 1000) << calls << " read calls";
}

// A GIF whose first picture is preceded by a comment of millions of one-byte
// data blocks: the check follows every block to the picture and still tells
// a whole file from one cut inside the picture.
TEST(ReadThreadsChecks, GifCheckedPastMillionsOfTinyDataBlocksInOnePass)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray gif("GIF89a\x04\x00\x04\x00\x80\x00\x00", 13); // 4 x 4, a table of 2 colours
    gif.append(QByteArray("\x00\x00\x00\xFF\xFF\xFF", 6));
    gif.append("\x21\xFE", 2); // a comment
    const int blocks = 3 << 20;
    QByteArray tiny(2 * blocks, 'c');
    for (int i = 0; i < blocks; ++i)
        tiny[2 * i] = '\x01';
    gif.append(tiny).append('\0');
    // The picture: 2-bit codes, clear, 16 pixels of colour 1, end.
    gif.append(QByteArray(",\x00\x00\x00\x00\x04\x00\x04\x00\x00", 10));
    gif.append('\x02');
    QByteArray codes;
    {
        // Codes 3 bits wide from the start (clear = 4, end = 5), packed low bits first.
        quint32 acc = 0;
        int bits = 0;
        const auto put = [&](int code) {
            acc |= quint32(code) << bits;
            bits += 3;
            while (bits >= 8) {
                codes.append(char(acc & 0xFF));
                acc >>= 8;
                bits -= 8;
            }
        };
        put(4);
        for (int i = 0; i < 16; ++i) {
            put(1);
            put(4); // clear again so that codes stay 3 bits wide
        }
        put(5);
        if (bits > 0)
            codes.append(char(acc & 0xFF));
    }
    gif.append(char(codes.size())).append(codes).append('\0').append(';');

    const QString whole = writeFile(dir, QStringLiteral("whole.gif"), gif);
    const QString cut = writeFile(dir, QStringLiteral("cut.gif"), gif.left(gif.size() - 4));
    ASSERT_FALSE(whole.isEmpty());
    ASSERT_FALSE(cut.isEmpty());

    // The cut file is refused by the check alone, before any decoder reads it.
    const qint64 before = readCalls();
    ASSERT_GE(before, 0) << "the system's count of read calls is needed";
    QString error;
    EXPECT_TRUE(IQImageReadThread::readImage(cut, &error).isNull());
    const qint64 calls = readCalls() - before;
    EXPECT_TRUE(error.contains(QLatin1String("damaged"))) << error.toStdString();
    EXPECT_LT(calls, blocks / 1000) << calls << " read calls";

    const QImage image = IQImageReadThread::readImage(whole, &error);
    EXPECT_EQ(image.size(), QSize(4, 4)) << error.toStdString();
}

} // namespace
