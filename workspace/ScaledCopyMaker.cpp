#include "ScaledCopyMaker.h"

#include "IQThreadHandOver.h"

#include <QCoreApplication>
#include <QRunnable>

ScaledCopyMaker::ScaledCopyMaker(ImageViewerV2* v)
    : QObject(v)
    , viewer(v)
{
    pool.setMaxThreadCount(1);
    connect(v, &ImageViewerV2::scalingRequested, this, &ScaledCopyMaker::request);
}

ScaledCopyMaker::~ScaledCopyMaker()
{
    pool.waitForDone();
}

void ScaledCopyMaker::waitForDone()
{
    while (running) {
        pool.waitForDone();
        QCoreApplication::sendPostedEvents(this);
    }
}

void ScaledCopyMaker::request(QSize size, ScalingFilter filter)
{
    if (!viewer || size.isEmpty())
        return;
    const std::shared_ptr<QPixmap> px = viewer->pixmap();
    if (!px || px->isNull())
        return;
    // Copies smaller than the picture only; an equal size needs no copy.
    if (size.width() >= px->width() || size.height() >= px->height())
        return;
    Job job;
    job.key = px->cacheKey();
    job.size = size;
    job.filter = filter;
    job.scale = viewer->currentScale();
    if (job.key == lastKey && job.size == lastSize)
        return; // already made, or being made
    job.source = px->toImage();
    lastKey = job.key;
    lastSize = job.size;
    if (running) {
        pending = job;
        hasPending = true;
        return;
    }
    launch(job);
}

void ScaledCopyMaker::launch(const Job& job)
{
    running = true;
    const Job j = job;
    QRunnable* task = QRunnable::create([this, j]() {
        handOverAcquire(this);
        const QImage copy = j.source.scaled(j.size, Qt::IgnoreAspectRatio,
                                            j.filter == FilterBilinear ? Qt::SmoothTransformation
                                                                       : Qt::FastTransformation);
        handOverRelease(this);
        QMetaObject::invokeMethod(
            this,
            [this, copy, j]() {
                handOverAcquire(this);
                deliver(copy, j.key, j.scale, j.size);
            },
            Qt::QueuedConnection);
    });
    handOverRelease(this);
    pool.start(task);
}

void ScaledCopyMaker::deliver(const QImage& copy, qint64 key, float scale, QSize size)
{
    running = false;
    if (viewer && !copy.isNull())
        viewer->setScaledCopy(QPixmap::fromImage(copy), key, scale);
    if (hasPending) {
        hasPending = false;
        const Job next = pending;
        pending = Job();
        launch(next);
    }
}
