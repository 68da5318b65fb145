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
    // The worker hands each copy back through a queued signal: Qt copies the
    // arguments into its event, and the object that makes the receiving call
    // is built here, once, on the GUI thread. A call object built on the
    // worker for each copy would be written there and read on the GUI thread
    // with only Qt's event queue, which the thread checker does not see,
    // between the two.
    connect(
        this, &ScaledCopyMaker::copyMade, this,
        [this](const QImage& copy, qint64 key, float scale, QSize size) {
            handOverAcquire(this);
            deliver(copy, key, scale, size);
        },
        Qt::QueuedConnection);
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

// One copy, made on the maker's pool. Its first step takes up the hand-over
// that launch() marks: everything the task reads was written on the GUI
// thread, and Qt's pool queue, which the thread checker does not see, lies
// between the two (a lambda's captures would be read before any mark in its
// body could be taken up).
class ScaledCopyMaker::CopyTask : public QRunnable {
public:
    CopyTask(ScaledCopyMaker* owner, const Job& given)
        : maker(owner)
        , job(given)
    {
    }

    void run() override
    {
        handOverAcquire(this);
        const QImage copy = job.source.scaled(job.size, Qt::IgnoreAspectRatio,
                                              job.filter == FilterBilinear ? Qt::SmoothTransformation
                                                                           : Qt::FastTransformation);
        handOverRelease(maker);
        emit maker->copyMade(copy, job.key, job.scale, job.size, QPrivateSignal());
    }

private:
    ScaledCopyMaker* const maker;
    const Job job;
};

void ScaledCopyMaker::launch(const Job& job)
{
    running = true;
    auto* task = new CopyTask(this, job);
    handOverRelease(task);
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
