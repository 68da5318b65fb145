#include "IQBAImageFrame.h"

#include "BAViewerWidget.h"
#include "DisplayImage.h"
#include "QDoubleSlider.h"

#include <QAction>
#include <QLayout>

#include <cmath>

IQBAImageFrame::IQBAImageFrame(QWidget* parent)
    : QFrame(parent)
{
}

IQBAImageFrame::~IQBAImageFrame()
{
    delete viewer;
    viewer = nullptr;
}

void IQBAImageFrame::setZoomSlider(QDoubleSlider* slider)
{
    zoomSlider = slider;
    if (slider)
        connect(slider, qOverload<double>(&QDoubleSlider::valueChanged), this,
                &IQBAImageFrame::onZoomSliderValueChanged);
}

void IQBAImageFrame::setViewerLayout(QLayout* layout)
{
    if (viewer || !layout)
        return;
    viewer = new BAViewerWidget(nullptr);
    viewerLayout = layout;
    layout->addWidget(viewer);
    connect(viewer, &BAViewerWidget::scaleChanged, this, &IQBAImageFrame::onViewerScaleChanged);
    connect(viewer, &BAViewerWidget::scaleRangeChanged, this, &IQBAImageFrame::onViewerScaleRangeChanged);
}

void IQBAImageFrame::setSourceImage(const QImage& img)
{
    currentImage = img;
    if (viewer) {
        if (img.isNull()) {
            // Nothing to show: never leave the previous photo on screen.
            viewer->closeImage();
        } else {
            std::unique_ptr<QPixmap> p(new QPixmap(QPixmap::fromImage(displayImage(img))));
            viewer->showImage(p);
        }
    }
    updateZoomActions();
}

void IQBAImageFrame::setResultImage(const QImage& img)
{
    currentImage = img;
    if (!viewer)
        return;
    // A 24-bit result is shown from a 32-bit copy. The copy shown until now
    // has the same size run after run: its block takes the new pixels, so
    // the old and the new copy are never held at once.
    if (img.format() == QImage::Format_RGB888
        && viewer->refillResult(img.size(), QImage::Format_RGB32,
                                [&img](QImage* shown) { return displayImageInto(img, shown); }))
        return;
    std::unique_ptr<QPixmap> p(new QPixmap(QPixmap::fromImage(displayImage(img))));
    viewer->setResultPixmap(p);
}

const QImage& IQBAImageFrame::image() const { return currentImage; }

int IQBAImageFrame::zoomState() const
{
    if (!viewer)
        return 0;
    switch (viewer->fitMode()) {
    case FitOriginal:
        return 1;
    case FitFree: {
        const double s = viewer->currentScale();
        if (std::fabs(s - viewer->maxScale()) < 1e-6)
            return 3;
        if (std::fabs(s - viewer->minScale()) < 1e-6)
            return 4;
        return 2;
    }
    case FitWidth:
        return 2;
    case FitWindow:
        break;
    }
    return 0;
}

void IQBAImageFrame::updateZoomActions()
{
    auto set = [](QAction* a, bool on) {
        if (a)
            a->setEnabled(on);
    };
    if (currentImage.isNull()) {
        set(fitInAction, false);
        set(actualSizeAction, false);
        set(zoomInAction, false);
        set(zoomOutAction, false);
        return;
    }
    const int z = zoomState();
    set(fitInAction, z != 0);
    set(actualSizeAction, z != 1);
    set(zoomInAction, z != 3);
    set(zoomOutAction, z != 0 && z != 4);
}

// The viewers report a new scale before they settle their zoom mode, so the
// actions are refreshed again once a command is complete.
void IQBAImageFrame::zoomIn()
{
    viewer->slotZoomIn();
    updateZoomActions();
}

void IQBAImageFrame::zoomOut()
{
    viewer->slotZoomOut();
    updateZoomActions();
}

void IQBAImageFrame::zoomFit()
{
    viewer->setFitMode(FitWindow);
    updateZoomActions();
}

void IQBAImageFrame::zoomActual()
{
    viewer->setFitMode(FitOriginal);
    updateZoomActions();
}

double IQBAImageFrame::currentScale() const
{
    return viewer ? viewer->currentScale() : 1.0;
}

void IQBAImageFrame::closeImage()
{
    if (viewer)
        viewer->closeImage();
    currentImage = QImage();
}

void IQBAImageFrame::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void IQBAImageFrame::onZoomSliderValueChanged(double value)
{
    if (viewer && !currentImage.isNull())
        viewer->slotZoom(value);
}

void IQBAImageFrame::onViewerScaleChanged(double scale)
{
    if (currentImage.isNull())
        return;
    if (zoomSlider)
        zoomSlider->setValue(scale, true);
    updateZoomActions();
    // Zooms by wheel, drag or slider settle their mode after this signal.
    if (!refreshQueued) {
        refreshQueued = true;
        QMetaObject::invokeMethod(this, [this]() {
            refreshQueued = false;
            updateZoomActions();
        }, Qt::QueuedConnection);
    }
}

void IQBAImageFrame::onViewerScaleRangeChanged(double min, double max)
{
    if (currentImage.isNull())
        return;
    if (zoomSlider) {
        zoomSlider->blockSignals(true);
        zoomSlider->setRange(min, max);
        // With blocking: the value follows the viewer and must not zoom it back.
        zoomSlider->setValue(viewer ? double(viewer->currentScale()) : 1.0, true);
        zoomSlider->blockSignals(false);
    }
    updateZoomActions();
}
