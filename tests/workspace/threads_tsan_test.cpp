// The workspace's threads: photos and strip tiles read at the same time, the
// viewer's scaled copies made while new ones are asked for, and pictures made
// ready for display on several threads at once. Also built with
// ThreadSanitizer, which checks every access on both sides.
#include "DisplayImage.h"
#include "IQReadThreads.h"
#include "IQThreadHandOver.h"
#include "ImageViewerV2.h"
#include "ScaledCopyMaker.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtPlugin>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

Q_IMPORT_PLUGIN(QRawPlugin)

namespace {

QImage texture(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 5 + seed) & 255, (y * 9 + seed) & 255, (x + y + seed * 7) & 255));
    return img;
}

// Photos of several formats in a temporary folder, with a camera file.
struct PhotoFolder {
    QTemporaryDir dir;
    QStringList paths;
    PhotoFolder()
    {
        const char* formats[] = { "PNG", "JPEG", "BMP", "PNG", "JPEG" };
        for (int i = 0; i < 5; ++i) {
            const QString path = dir.filePath(QStringLiteral("photo%1.%2").arg(i).arg(QString::fromLatin1(formats[i]).toLower()));
            EXPECT_TRUE(texture(60 + 7 * i, 40 + 3 * i, i).save(path, formats[i]));
            paths << path;
        }
        paths << QStringLiteral(LUSTREL_TEST_DATA_DIR "/raw/rw2_jpeg_preview.rw2");
        paths << dir.filePath(QStringLiteral("missing.png"));
    }
};

} // namespace

TEST(ReadingThreads, PhotosAndTilesReadAtOnceMatchSerialReads)
{
    PhotoFolder folder;
    const int n = folder.paths.size();
    const size_t count = static_cast<size_t>(n);

    // The full photos, each read on a thread of its own, all at once. The
    // thread tells its end through an atomic flag, set after its results.
    std::vector<std::unique_ptr<IQImageReadThread>> readers;
    std::vector<QImage> photos(count);
    std::vector<QString> failures(count);
    std::unique_ptr<std::atomic<bool>[]> finished(new std::atomic<bool>[count]);
    for (int i = 0; i < n; ++i) {
        finished[size_t(i)] = false;
        readers.push_back(std::make_unique<IQImageReadThread>(folder.paths[i]));
        IQImageReadThread* t = readers.back().get();
        QObject::connect(t, &IQImageReadThread::readFailed, t,
                         [&failures, i](QString, QString reason) { failures[size_t(i)] = reason; },
                         Qt::DirectConnection);
        QObject::connect(t, &IQImageReadThread::readFinished, t,
                         [&photos, &finished, i](QImage img) {
                             photos[size_t(i)] = img;
                             finished[size_t(i)].store(true, std::memory_order_release);
                         },
                         Qt::DirectConnection);
    }
    for (auto& t : readers)
        t->start();
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(readers[size_t(i)]->wait(60000));
        while (!finished[size_t(i)].load(std::memory_order_acquire))
            std::this_thread::yield();
    }

    // The strip's tiles on a pool of four threads.
    std::vector<QImage> tiles(count);
    std::unique_ptr<std::atomic<bool>[]> tiled(new std::atomic<bool>[count]);
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    std::vector<std::unique_ptr<IQIconReadThread>> tileReaders;
    for (int i = 0; i < n; ++i) {
        tiled[size_t(i)] = false;
        tileReaders.push_back(std::make_unique<IQIconReadThread>(folder.paths[i], i));
        IQIconReadThread* t = tileReaders.back().get();
        t->setAutoDelete(false);
        QObject::connect(t, &IQIconReadThread::readFinished, t,
                         [&tiles, &tiled](QIcon icon, int index) {
                             tiles[size_t(index)] = icon.pixmap(120, 120).toImage();
                             tiled[size_t(index)].store(true, std::memory_order_release);
                         },
                         Qt::DirectConnection);
        handOverRelease(t);
        pool.start(t);
    }
    pool.waitForDone();
    for (int i = 0; i < n; ++i)
        while (!tiled[size_t(i)].load(std::memory_order_acquire))
            std::this_thread::yield();

    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(folder.paths[i].toStdString());
        QString error;
        const QImage serial = IQImageReadThread::readImage(folder.paths[i], &error);
        EXPECT_EQ(photos[size_t(i)], serial);
        EXPECT_EQ(failures[size_t(i)], error);
        EXPECT_EQ(tiles[size_t(i)].size(), QSize(120, 120));
    }
    EXPECT_TRUE(photos[size_t(n - 1)].isNull());
    EXPECT_FALSE(failures[size_t(n - 1)].isEmpty());
}

TEST(ScaledCopyThreads, RequestsWhileACopyIsMadeEndWithTheLatest)
{
    ImageViewerV2 viewer;
    viewer.resize(300, 200);
    auto* maker = new ScaledCopyMaker(&viewer);
    viewer.showImage(std::unique_ptr<QPixmap>(new QPixmap(QPixmap::fromImage(texture(900, 600, 3)))));
    // Sizes asked for in quick succession: copies are made one after the
    // other on the maker's thread, the last request is answered last.
    for (int i = 0; i < 12; ++i) {
        emit viewer.scalingRequested(QSize(100 + 20 * i, 70 + 13 * i), i % 2 ? FilterBilinear : FilterNearest);
        if (i % 3 == 0)
            QCoreApplication::processEvents();
    }
    maker->waitForDone();
    EXPECT_TRUE(viewer.hasScaledCopy());
    // A new picture while a copy of the old one is being made.
    emit viewer.scalingRequested(QSize(150, 100), FilterBilinear);
    viewer.showImage(std::unique_ptr<QPixmap>(new QPixmap(QPixmap::fromImage(texture(800, 500, 8)))));
    maker->waitForDone();
}

// As in the program: the copies arrive while the event loop runs, with no
// wait for the maker's pool in between (the thread checker sees that wait,
// which alone would order the worker's writes before the delivery).
TEST(ScaledCopyThreads, CopiesArriveThroughTheEventLoop)
{
    ImageViewerV2 viewer;
    viewer.resize(300, 200);
    new ScaledCopyMaker(&viewer);
    // Each picture's first copy is asked for while the viewer shows it, the
    // second while the first is made: that one starts as the first arrives,
    // while the worker may still be finishing the first.
    for (int i = 0; i < 60; ++i) {
        viewer.showImage(std::unique_ptr<QPixmap>(new QPixmap(QPixmap::fromImage(texture(600 + 5 * i, 400, i)))));
        emit viewer.scalingRequested(QSize(150 + i, 100), i % 2 ? FilterBilinear : FilterNearest);
        while (!viewer.hasScaledCopy())
            QCoreApplication::processEvents();
    }
}

TEST(DisplayImageThreads, ShareAndConvertOnSeveralThreadsAtOnce)
{
    // One opaque ARGB32 picture shared by every thread (its pixels are shared,
    // not copied), and one 24-bit picture converted by each.
    const QImage opaque = texture(41, 29, 1).convertToFormat(QImage::Format_ARGB32);
    const QImage rgb = texture(37, 23, 2).convertToFormat(QImage::Format_RGB888);
    const QImage wantOpaque = displayImage(opaque);
    const QImage wantRgb = displayImage(rgb);
    constexpr int kThreads = 4;
    std::vector<QImage> shared(kThreads);
    std::vector<QImage> converted(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                shared[size_t(t)] = displayImage(opaque);
                converted[size_t(t)] = displayImage(rgb);
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(shared[size_t(t)], wantOpaque) << t;
        EXPECT_EQ(shared[size_t(t)].constBits(), opaque.constBits()) << t;
        EXPECT_EQ(converted[size_t(t)], wantRgb) << t;
    }
}
