// Answers an image viewer's requests for scaled copies of its picture. The copy is
// made on a worker thread and handed back to the viewer, which then paints from
// it instead of resampling the full picture on every paint.
#pragma once

#include "ImageViewerV2.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QThreadPool>

class ScaledCopyMaker : public QObject {
    Q_OBJECT
public:
    // Becomes a child of the viewer and answers its scalingRequested.
    explicit ScaledCopyMaker(ImageViewerV2* viewer);
    ~ScaledCopyMaker() override;

    // Waits until no copy is being made (for tests and benchmarks).
    void waitForDone();

public slots:
    void request(QSize size, ScalingFilter filter);

signals:
    // A copy made on the worker thread, for deliver() on the GUI thread.
    void copyMade(QImage copy, qint64 key, float scale, QSize size, QPrivateSignal);

private:
    struct Job {
        QImage source;
        qint64 key = 0;
        float scale = 0.0f;
        QSize size;
        ScalingFilter filter = FilterBilinear;
    };
    class CopyTask;
    void launch(const Job& job);
    void deliver(const QImage& copy, qint64 key, float scale, QSize size);

    QPointer<ImageViewerV2> viewer;
    QThreadPool pool;
    bool running = false;
    bool hasPending = false;
    Job pending;
    qint64 lastKey = 0;
    QSize lastSize;
};
