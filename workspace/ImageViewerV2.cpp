#include "ImageViewerV2.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimeLine>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
const double kSceneSide = 200000.0;
const QColor kBackground(0x22, 0x22, 0x22);
}

// ---------------------------------------------------------------------------
// ViewerPixmapItem

void ViewerPixmapItem::setScaledCopy(const QPixmap& c, float forScale)
{
    copy = c;
    copyScale = forScale;
    update();
}

void ViewerPixmapItem::dropScaledCopy()
{
    copy = QPixmap();
    copyScale = 0.0f;
}

// The view scrolls in whole view pixels, and a picture centred on the scene
// whose scaled width (or height) in view pixels is odd has its edges half-way
// between view pixels. At a device pixel ratio of 1 Qt rounds such an edge to
// a whole pixel; at a ratio of 2 it falls on the device pixel in the middle of
// a view pixel, and a picture fitted to the view leaves the view's first
// device column (or row) empty. At ratios other than 1 the picture is drawn
// moved by at most half a view pixel, its left and top edges on whole view
// pixels (halves up, as Qt rounds at a ratio of 1), so that it covers the view
// pixels it covers at a ratio of 1. Only the drawing moves: the item, and with
// it every scroll position, stays where it is, so that a zoom step does not
// become a scroll of the view as well.
void ViewerPixmapItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    const QTransform world = painter->worldTransform();
    const QPaintDevice* device = painter->device();
    if (device && device->devicePixelRatioF() != 1.0 && world.type() <= QTransform::TxScale) {
        const QRectF r = world.mapRect(boundingRect());
        const qreal dx = std::floor(r.left() + 0.5) - r.left();
        const qreal dy = std::floor(r.top() + 0.5) - r.top();
        if (dx != 0.0 || dy != 0.0) {
            painter->setWorldTransform(world * QTransform::fromTranslate(dx, dy));
            paintPicture(painter, option, widget);
            painter->setWorldTransform(world);
            return;
        }
    }
    paintPicture(painter, option, widget);
}

void ViewerPixmapItem::paintPicture(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    // A picture thinner than a device pixel at this scale (a line of one pixel
    // fitted to the view, for one) covers no pixel's centre and would not be
    // drawn at all: it is drawn one device pixel thick, on the pixel where its
    // middle lies.
    const QTransform world = painter->worldTransform();
    const qreal d = pixmap().devicePixelRatio();
    if (!pixmap().isNull() && world.type() <= QTransform::TxScale) {
        QRectF target = world.mapRect(boundingRect());
        if (target.width() * d < 1.0 || target.height() * d < 1.0) {
            if (target.width() * d < 1.0) {
                const qreal x = std::floor(target.center().x() * d) / d;
                target.setLeft(x);
                target.setWidth(1.0 / d);
            }
            if (target.height() * d < 1.0) {
                const qreal y = std::floor(target.center().y() * d) / d;
                target.setTop(y);
                target.setHeight(1.0 / d);
            }
            painter->save();
            painter->setWorldTransform(QTransform());
            painter->setRenderHint(QPainter::SmoothPixmapTransform, transformationMode() == Qt::SmoothTransformation);
            painter->drawPixmap(target, pixmap(), QRectF(pixmap().rect()));
            painter->restore();
            return;
        }
    }
    if (!copy.isNull() && transformationMode() == Qt::SmoothTransformation) {
        const QTransform& t = world;
        const float s = float(t.m11());
        // The copy holds every pixel needed at its own scale and below; above
        // it the picture itself is sharper.
        if (t.type() <= QTransform::TxScale && s > 0.0f && s <= copyScale * 1.0001f) {
            const QRectF target = t.mapRect(boundingRect());
            painter->save();
            painter->setWorldTransform(QTransform());
            if (std::fabs(s - copyScale) <= copyScale * 1e-4f) {
                // Same size: a plain copy of pixels at a pixel-aligned place.
                // Halves go up, as Qt rounds where it draws the picture
                // itself: std::round would take -0.5 to -1 and leave the
                // last column of the view empty.
                const qreal d = copy.devicePixelRatio();
                const QPointF at(std::floor(target.x() * d + 0.5) / d, std::floor(target.y() * d + 0.5) / d);
                painter->drawPixmap(at, copy);
            } else {
                painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
                painter->drawPixmap(target, copy, QRectF(copy.rect()));
            }
            painter->restore();
            return;
        }
    }
    QGraphicsPixmapItem::paint(painter, option, widget);
}

// ---------------------------------------------------------------------------
// Construction

ImageViewerV2::ImageViewerV2(QWidget* parent)
    : QGraphicsView(parent)
{
    qRegisterMetaType<ScalingFilter>("ScalingFilter");
    qRegisterMetaType<ImageFitMode>("ImageFitMode");
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setAcceptDrops(false);
    dpr = devicePixelRatioF();

    vScrollTimeLine = new QTimeLine(1000);
    vScrollTimeLine->setEasingCurve(QEasingCurve::OutSine);
    vScrollTimeLine->setDuration(scrollDuration);
    vScrollTimeLine->setUpdateInterval(scrollUpdateInterval);
    connect(vScrollTimeLine, &QTimeLine::finished, this, &ImageViewerV2::onScrollTimelineFinished);
    hScrollTimeLine = new QTimeLine(1000);
    hScrollTimeLine->setEasingCurve(QEasingCurve::OutSine);
    hScrollTimeLine->setDuration(scrollDuration);
    hScrollTimeLine->setUpdateInterval(scrollUpdateInterval);
    connect(hScrollTimeLine, &QTimeLine::finished, this, &ImageViewerV2::onScrollTimelineFinished);

    animationTimer = new QTimer(this);
    animationTimer->setSingleShot(true);
    scaleTimer = new QTimer(this);
    scaleTimer->setSingleShot(true);
    scaleTimer->setInterval(80);

    zoomDragThreshold = int(dpr * 4.0);

    pixmapItem.setTransformationMode(Qt::SmoothTransformation);
    pixmapItem.setScale(1.0);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    viewScene = new QGraphicsScene();
    viewScene->setSceneRect(0.0, 0.0, kSceneSide, kSceneSide);
    viewScene->setBackgroundBrush(QBrush(kBackground, Qt::SolidPattern));
    viewScene->addItem(&pixmapItem);
    setFrameShape(QFrame::NoFrame);
    setScene(viewScene);

    connect(hScrollTimeLine, &QTimeLine::frameChanged, this, &ImageViewerV2::scrollToX);
    connect(vScrollTimeLine, &QTimeLine::frameChanged, this, &ImageViewerV2::scrollToY);
    connect(animationTimer, &QTimer::timeout, this, &ImageViewerV2::onAnimationTimer, Qt::UniqueConnection);
    connect(scaleTimer, &QTimer::timeout, this, &ImageViewerV2::requestScaling, Qt::DirectConnection);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int) { emit positionChanged(horizontalScrollBar()->value(), verticalScrollBar()->value()); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int) { emit positionChanged(horizontalScrollBar()->value(), verticalScrollBar()->value()); });

    readSettings();
}

ImageViewerV2::~ImageViewerV2()
{
    // The item is a member: take it out of the scene before the scene goes, so
    // the scene does not delete it.
    viewScene->removeItem(&pixmapItem);
    setScene(nullptr);
    delete viewScene;
    animation.reset();
    shownPixmap.reset();
    delete hScrollTimeLine;
    delete vScrollTimeLine;
}

// ---------------------------------------------------------------------------
// Plain queries

ImageFitMode ImageViewerV2::fitMode() const { return currentFitMode; }

QRect ImageViewerV2::scaledImageRect() const
{
    const QRectF r = pixmapItem.sceneBoundingRect();
    return QRect(mapFromScene(r.topLeft()), mapFromScene(r.bottomRight()));
}

float ImageViewerV2::currentScale() const { return float(pixmapItem.scale()); }

QSize ImageViewerV2::sourceSize() const
{
    return shownPixmap ? shownPixmap->size() : QSize(0, 0);
}

bool ImageViewerV2::hasImage() const { return shownPixmap != nullptr; }

bool ImageViewerV2::imageFitsUnscaled() const
{
    if (!shownPixmap)
        return true;
    const double cdpr = devicePixelRatioF();
    return cdpr * viewport()->width() >= shownPixmap->width()
        && cdpr * viewport()->height() >= shownPixmap->height();
}

ScalingFilter ImageViewerV2::scalingFilter() const { return currentFilter; }

QWidget* ImageViewerV2::widget() { return this; }

ImageScrolling ImageViewerV2::imageScrolling() const { return ScrollingByDrag; }

bool ImageViewerV2::lockZoomEnabled() const { return lockMode == 1; }

bool ImageViewerV2::lockViewEnabled() const { return lockMode == 2; }

bool ImageViewerV2::parentVisible() const
{
    const QWidget* p = parentWidget();
    return p ? p->isVisible() : isVisible();
}

// ---------------------------------------------------------------------------
// Settings, fit scale and scale range

void ImageViewerV2::readSettings()
{
    expandImage = true;
    expandLimit = 4.0f;
    zoomStep = 0.2;
    onFullscreenModeChanged(fullscreen);
    if (shownPixmap)
        updateMinScale();
    setScalingFilter(FilterBilinear);
    setFitMode(FitWindow);
}

void ImageViewerV2::onFullscreenModeChanged(bool mode)
{
    fullscreen = mode;
    QColor c = kBackground;
    c.setAlphaF(1.0);
    viewScene->setBackgroundBrush(QBrush(c, Qt::SolidPattern));
}

// The scale, as a float, at which `picture` device pixels fill `view`. The
// ratio goes to float; where that rounds down, the picture would miss the
// view's size by a hair, and a centred picture whose edges lie half-way
// between pixels would then be drawn a pixel in from one edge, leaving an
// empty column or row there. The next float up covers it.
static float coveringScale(double picture, double view)
{
    float f = float(view / picture);
    if (double(f) * picture < view)
        f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

void ImageViewerV2::updateFitWindowScale()
{
    if (!shownPixmap || shownPixmap->isNull())
        return;
    const double cdpr = devicePixelRatioF();
    const double pw = shownPixmap->width();
    const double ph = shownPixmap->height();
    const double vw = cdpr * double(float(viewport()->width()));
    const double vh = cdpr * double(float(viewport()->height()));
    fitWindowScale = std::min(coveringScale(pw, vw), coveringScale(ph, vh));
    if (expandImage && fitWindowScale > expandLimit)
        fitWindowScale = expandLimit;
}

void ImageViewerV2::updateMinScale()
{
    updateFitWindowScale();
    minimumScale = imageFitsUnscaled() ? 1.0f : fitWindowScale;
    if (lockMode != 0 && minimumScale > lockedScale)
        minimumScale = lockedScale;
    emit scaleRangeChanged(minimumScale, maximumScale);
}

// ---------------------------------------------------------------------------
// Scale

void ImageViewerV2::chooseTransformationMode()
{
    Qt::TransformationMode m;
    if (forceFastScale)
        m = Qt::FastTransformation;
    else if (animation)
        m = Qt::SmoothTransformation;
    else
        m = currentFilter == FilterBilinear ? Qt::SmoothTransformation : Qt::FastTransformation;
    pixmapItem.setTransformationMode(m);
}

void ImageViewerV2::setScale(float s)
{
    if (!shownPixmap)
        return;
    s = std::min(s, maximumScale);
    s = std::max(s, minimumScale);
    pixmapItem.setScale(s);
    chooseTransformationMode();
    pixmapItem.show();
    emit scaleChanged(s);
}

void ImageViewerV2::setZoomAnchor(QPoint viewPos)
{
    zoomAnchorViewPos = viewPos;
    zoomAnchorItemPos = pixmapItem.mapFromScene(mapToScene(viewPos));
}

void ImageViewerV2::zoomAnchored(float s)
{
    if (currentScale() == s)
        return;
    QPointF c = visibleCentre();
    setScale(s);
    const QPoint q = mapFromScene(pixmapItem.mapToScene(zoomAnchorItemPos));
    c.rx() -= zoomAnchorViewPos.x() - q.x();
    c.ry() -= zoomAnchorViewPos.y() - q.y();
    centerOn(c);
    requestScaling();
}

QPoint ImageViewerV2::viewportCentre() const
{
    return QPoint((viewport()->width() - 1) / 2, (viewport()->height() - 1) / 2);
}

QPointF ImageViewerV2::visibleCentre() const
{
    return mapToScene(viewport()->rect()).boundingRect().center();
}

// ---------------------------------------------------------------------------
// Keeping the picture in place

void ImageViewerV2::centreSmallImage()
{
    if (!shownPixmap)
        return;
    QPointF c = visibleCentre();
    const QSize s = scaledImageSize();
    if (s.width() <= viewport()->width())
        c.setX(sceneRect().center().x());
    if (s.height() <= viewport()->height())
        c.setY(sceneRect().center().y());
    centerOn(c);
}

void ImageViewerV2::snapEdges()
{
    const QRect r = scaledImageRect();
    const int w1 = width() - 1;
    const int h1 = height() - 1;
    int dx = 0;
    int dy = 0;
    if (r.right() - r.left() > w1) {
        if (r.left() > 0)
            dx = r.left();
        else if (w1 >= r.right())
            dx = r.right() - (w1 + 1);
    }
    if (r.bottom() - r.top() > h1) {
        if (r.top() > 0)
            dy = r.top();
        else if (h1 >= r.bottom())
            dy = r.bottom() - (h1 + 1);
    }
    if (dx != 0 || dy != 0)
        centerOn(visibleCentre() + QPointF(dx, dy));
}

void ImageViewerV2::centreOnImage()
{
    centerOn(pixmapItem.sceneBoundingRect().center());
}

QSize ImageViewerV2::scaledImageSize() const
{
    const QRectF r = pixmapItem.sceneBoundingRect();
    return QSize(qRound(r.width()), qRound(r.height()));
}

bool ImageViewerV2::scaledImageFits() const
{
    const QSize s = scaledImageSize();
    return s.width() <= viewport()->width() && s.height() <= viewport()->height();
}

// ---------------------------------------------------------------------------
// Zoom slots

void ImageViewerV2::afterZoomStep()
{
    currentFitMode = pixmapItem.scale() == qreal(fitWindowScale) ? FitWindow : FitFree;
    centreSmallImage();
    snapEdges();
}

void ImageViewerV2::zoomIn()
{
    if (!shownPixmap)
        return;
    setZoomAnchor(viewportCentre());
    zoomAnchored(float(double(currentScale()) * (1.0 + zoomStep)));
    afterZoomStep();
}

void ImageViewerV2::zoomOut()
{
    if (!shownPixmap)
        return;
    setZoomAnchor(viewportCentre());
    zoomAnchored(float(double(currentScale()) * (1.0 - zoomStep)));
    afterZoomStep();
}

void ImageViewerV2::zoom(float scale)
{
    if (!shownPixmap)
        return;
    setZoomAnchor(viewportCentre());
    zoomAnchored(scale);
    afterZoomStep();
}

void ImageViewerV2::zoomInCursor()
{
    if (!underMouse()) {
        zoomIn();
        return;
    }
    if (!shownPixmap)
        return;
    setZoomAnchor(viewport()->mapFromGlobal(QCursor::pos()));
    zoomAnchored(float(double(currentScale()) * (1.0 + zoomStep)));
    afterZoomStep();
}

void ImageViewerV2::zoomOutCursor()
{
    if (!underMouse()) {
        zoomOut();
        return;
    }
    if (!shownPixmap)
        return;
    setZoomAnchor(viewport()->mapFromGlobal(QCursor::pos()));
    zoomAnchored(float(double(currentScale()) * (1.0 - zoomStep)));
    afterZoomStep();
}

// ---------------------------------------------------------------------------
// Fit modes

void ImageViewerV2::setFitMode(ImageFitMode mode)
{
    if (scaleTimer->isActive())
        scaleTimer->stop();
    hScrollTimeLine->stop();
    vScrollTimeLine->stop();
    currentFitMode = mode;
    applyFitMode();
    requestScaling();
}

void ImageViewerV2::setFitOriginal() { setFitMode(FitOriginal); }

void ImageViewerV2::setFitWidth()
{
    setFitMode(FitWidth);
    requestScaling();
}

void ImageViewerV2::setFitWindow()
{
    setFitMode(FitWindow);
    requestScaling();
}

void ImageViewerV2::applyFitMode()
{
    switch (currentFitMode) {
    case FitWidth: applyFitWidth(); break;
    case FitWindow: applyFitWindow(); break;
    case FitOriginal: zoomTo(1.0f); break;
    case FitFree: break;
    }
}

void ImageViewerV2::applyFitWindow()
{
    if (!shownPixmap)
        return;
    if (imageFitsUnscaled() && !expandImage) {
        zoomTo(1.0f);
        return;
    }
    if (currentScale() == fitWindowScale) {
        centreOnImage();
    } else {
        pixmapItem.show();
        setScale(fitWindowScale);
        centreOnImage();
    }
    // A picture that fills an odd-sized view exactly has its edges half-way
    // between pixels once centred; the edge snap settles it on the same pixel
    // every other move (scrolling, zooming, the other view's follow) would, so
    // both views of a comparison land on the same place.
    snapEdges();
}

void ImageViewerV2::applyFitWidth()
{
    if (!shownPixmap)
        return;
    float s = coveringScale(shownPixmap->width(), devicePixelRatioF() * viewport()->width());
    if (!expandImage)
        s = std::min(s, 1.0f);
    s = std::min(s, expandLimit);
    if (s != currentScale()) {
        pixmapItem.show();
        setScale(s);
    }
    centreSmallImage();
    if (scaledImageSize().height() > viewport()->height())
        centerOn(QPointF(visibleCentre().x(), sceneRect().top()));
    snapEdges();
}

void ImageViewerV2::zoomTo(float s)
{
    if (!shownPixmap)
        return;
    setZoomAnchor(viewportCentre());
    zoomAnchored(s);
    centreSmallImage();
    snapEdges();
}

void ImageViewerV2::setExpandImage(bool mode)
{
    expandImage = mode;
    if (shownPixmap)
        updateMinScale();
    applyFitMode();
    requestScaling();
}

// ---------------------------------------------------------------------------
// Showing a picture

void ImageViewerV2::showImage(std::unique_ptr<QPixmap> p)
{
    reset();
    if (p && !p->isNull())
        showPixmap(p);
}

void ImageViewerV2::placeItem(const QSize& pixelSize)
{
    // The scene keeps its centre and grows, when it must, to hold the picture
    // at the largest scale: the view scrolls only within the scene, and the
    // parts of a very long picture beyond it could not be reached.
    const double largest = std::max(pixelSize.width(), pixelSize.height()) / dpr * double(maximumScale);
    const double side = std::max(kSceneSide, std::ceil(largest) + 2.0);
    viewScene->setSceneRect(kSceneSide * 0.5 - side * 0.5, kSceneSide * 0.5 - side * 0.5, side, side);
    const double ox = kSceneSide * 0.5 - pixelSize.width() / (2.0 * dpr);
    const double oy = kSceneSide * 0.5 - pixelSize.height() / (2.0 * dpr);
    pixmapItem.setOffset(ox, oy);
    pixmapItem.setTransformOriginPoint(pixmapItem.boundingRect().center());
}

void ImageViewerV2::fitNewPicture()
{
    currentFitMode = FitWindow;
    if (lockMode != 0) {
        currentFitMode = FitFree;
        zoomTo(lockedScale);
        if (lockMode == 2)
            restoreViewCentre();
    } else {
        applyFitMode();
    }
}

void ImageViewerV2::showPixmap(std::unique_ptr<QPixmap>& p)
{
    shownPixmap = std::shared_ptr<QPixmap>(p.release());
    shownPixmap->setDevicePixelRatio(dpr);
    pixmapItem.dropScaledCopy();
    pixmapItem.setPixmap(*shownPixmap);
    pixmapItem.setTransformationMode(currentFilter == FilterBilinear ? Qt::SmoothTransformation
                                                                      : Qt::FastTransformation);
    pixmapItem.show();
    placeItem(shownPixmap->size());
    updateMinScale();
    fitNewPicture();
    requestScaling();
    viewport()->update();
}

void ImageViewerV2::setScaledPixmap(std::unique_ptr<QPixmap> p)
{
    if (!p || p->isNull())
        return;
    // Nothing placed yet, or a picture of another size: place it as a new one.
    if (!shownPixmap || animation || shownPixmap->size() != p->size()) {
        showImage(std::move(p));
        return;
    }
    replacePixmap(p);
}

void ImageViewerV2::replacePixmap(std::unique_ptr<QPixmap>& p)
{
    shownPixmap = std::shared_ptr<QPixmap>(p.release());
    shownPixmap->setDevicePixelRatio(dpr);
    pixmapItem.dropScaledCopy();
    pixmapItem.setPixmap(*shownPixmap);
    pixmapItem.update();
    // A new picture needs its own scaled copy.
    requestScaling();
}

bool ImageViewerV2::refillPicture(QSize size, QImage::Format format, const std::function<bool(QImage*)>& fill)
{
    if (!shownPixmap || animation || shownPixmap->isNull() || shownPixmap->size() != size
        || shownPixmap->toImage().format() != format)
        return false;
    // The picture's pixmaps go (the item's and the viewer's own), so that the
    // image is the only holder of its pixels. A picture that another view
    // shows too stays as it is. Nothing is painted in between.
    pixmapItem.setPixmap(QPixmap());
    if (!shownPixmap->isDetached() || shownPixmap.use_count() != 1) {
        pixmapItem.setPixmap(*shownPixmap);
        return false;
    }
    QImage pixels = shownPixmap->toImage();
    pixmapItem.dropScaledCopy();
    shownPixmap.reset();
    // A scaled copy still being made from the pixels holds them too: the
    // picture is then shown again as it was.
    const bool filled = pixels.isDetached() && fill(&pixels) && pixels.size() == size && pixels.format() == format;
    std::unique_ptr<QPixmap> p(new QPixmap(QPixmap::fromImage(std::move(pixels))));
    replacePixmap(p);
    return filled;
}

void ImageViewerV2::setScaledCopy(const QPixmap& copy, qint64 sourceKey, float forScale)
{
    if (!shownPixmap || animation || copy.isNull() || shownPixmap->cacheKey() != sourceKey)
        return;
    QPixmap c = copy;
    c.setDevicePixelRatio(dpr);
    pixmapItem.setScaledCopy(c, forScale);
}

void ImageViewerV2::reset()
{
    hScrollTimeLine->stop();
    vScrollTimeLine->stop();
    pixmapItem.dropScaledCopy();
    pixmapItem.setPixmap(QPixmap());
    pixmapItem.setScale(1.0);
    shownPixmap.reset();
    stopAnimation();
    animation.reset();
    centerOn(sceneRect().center());
    viewport()->update();
}

void ImageViewerV2::closeImage() { reset(); }

// ---------------------------------------------------------------------------
// Scaled copies and scaling filter

void ImageViewerV2::requestScaling()
{
    if (!shownPixmap || animation)
        return;
    const float s = currentScale();
    if (s == 1.0f || s >= scalingThreshold)
        return;
    const QSize sz = scaledImageSize();
    emit scalingRequested(QSize(qRound(sz.width() * dpr), qRound(sz.height() * dpr)), currentFilter);
}

void ImageViewerV2::setScalingFilter(ScalingFilter filter)
{
    if (filter == currentFilter)
        return;
    currentFilter = filter;
    chooseTransformationMode();
    if (filter == FilterNearest && shownPixmap)
        pixmapItem.show();
    requestScaling();
}

void ImageViewerV2::setFilterNearest()
{
    if (shownPixmap)
        pixmapItem.show();
    setScalingFilter(FilterNearest);
}

void ImageViewerV2::setFilterBilinear() { setScalingFilter(FilterBilinear); }

// ---------------------------------------------------------------------------
// Scrolling

void ImageViewerV2::smoothScroll(int dx, int dy)
{
    const int accelerated = int(scrollStep * scrollAcceleration);
    auto run = [&](int amount, QScrollBar* bar, QTimeLine* line) {
        if (amount == 0)
            return;
        const int v = bar->value();
        int target = amount > 0 ? v + scrollStep : v - scrollStep;
        if (line->state() == QTimeLine::Running) {
            const int end = line->endFrame();
            if (amount > 0 && v <= end)
                target = end + accelerated;
            else if (amount < 0 && v >= end)
                target = end - accelerated;
        }
        line->stop();
        line->setFrameRange(v, target);
        line->start();
    };
    run(dx, horizontalScrollBar(), hScrollTimeLine);
    run(dy, verticalScrollBar(), vScrollTimeLine);
    if (lockMode == 2)
        saveViewCentre();
}

void ImageViewerV2::scrollUp() { smoothScroll(0, -scrollStep); }
void ImageViewerV2::scrollDown() { smoothScroll(0, scrollStep); }
void ImageViewerV2::scrollLeft() { smoothScroll(-scrollStep, 0); }
void ImageViewerV2::scrollRight() { smoothScroll(scrollStep, 0); }

void ImageViewerV2::scrollToX(int x)
{
    horizontalScrollBar()->setValue(x);
    centreSmallImage();
    snapEdges();
    viewport()->update();
    QCoreApplication::processEvents();
}

void ImageViewerV2::scrollToY(int y)
{
    verticalScrollBar()->setValue(y);
    centreSmallImage();
    snapEdges();
    viewport()->update();
    QCoreApplication::processEvents();
}

void ImageViewerV2::onScrollTimelineFinished()
{
    if (lockMode == 2)
        saveViewCentre();
}

void ImageViewerV2::scrollTo(int x, int y)
{
    hScrollTimeLine->stop();
    vScrollTimeLine->stop();
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
    centreSmallImage();
    snapEdges();
    if (lockMode == 2)
        saveViewCentre();
}

void ImageViewerV2::scrollBy(int dx, int dy)
{
    scrollTo(horizontalScrollBar()->value() + dx, verticalScrollBar()->value() + dy);
}

// ---------------------------------------------------------------------------
// Lock modes

void ImageViewerV2::toggleLock(int mode)
{
    if (!shownPixmap)
        return;
    lockMode = lockMode == mode ? 0 : mode;
    if (lockMode != 0) {
        lockedScale = currentScale();
        currentFitMode = FitFree;
        if (lockMode == 2)
            saveViewCentre();
    }
}

void ImageViewerV2::toggleLockZoom() { toggleLock(1); }
void ImageViewerV2::toggleLockView() { toggleLock(2); }

void ImageViewerV2::saveViewCentre()
{
    const QPointF c = mapToScene(viewportCentre());
    const QRectF r = pixmapItem.sceneBoundingRect();
    if (r.width() <= 0.0 || r.height() <= 0.0)
        return;
    relativeCentre.setX(std::clamp((c.x() + 1.0 - r.x()) / r.width(), 0.0, 1.0));
    relativeCentre.setY(std::clamp((c.y() + 1.0 - r.y()) / r.height(), 0.0, 1.0));
}

void ImageViewerV2::restoreViewCentre()
{
    const QRectF r = pixmapItem.sceneBoundingRect();
    centerOn(QPointF(relativeCentre.x() * r.width() + r.x(), relativeCentre.y() * r.height() + r.y()));
    centreSmallImage();
    snapEdges();
}

// ---------------------------------------------------------------------------
// Mouse and keys

void ImageViewerV2::mousePressEvent(QMouseEvent* event)
{
    if (!shownPixmap) {
        QWidget::mousePressEvent(event);
        return;
    }
    lastMousePos = event->localPos().toPoint();
    pressPos = lastMousePos;
    if (event->button() == Qt::RightButton) {
        setZoomAnchor(pressPos);
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void ImageViewerV2::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    if (!shownPixmap || mouseInteraction == 5)
        return;
    const QPoint pos = event->localPos().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        if (mouseInteraction == 0) {
            if (scaledImageFits()) {
                mouseInteraction = 1;
            } else {
                mouseInteraction = 3;
                if (cursor().shape() != Qt::ClosedHandCursor)
                    setCursor(Qt::ClosedHandCursor);
            }
        }
        if (mouseInteraction == 1) {
            if (std::abs(pressPos.x() - pos.x()) > dragOutThreshold
                || std::abs(pressPos.y() - pos.y()) > dragOutThreshold) {
                mouseInteraction = 0;
                emit draggedOut();
            }
        } else if (mouseInteraction == 3 && !scaledImageFits()) {
            const QPoint d = lastMousePos - pos;
            scrollBy(d.x(), d.y());
            lastMousePos = pos;
            if (lockMode == 2)
                saveViewCentre();
        }
        return;
    }
    if (event->buttons() & Qt::RightButton) {
        if (mouseInteraction != 4 && std::abs(pressPos.y() - pos.y()) <= zoomDragThreshold / dpr)
            return;
        if (cursor().shape() != Qt::SizeVerCursor)
            setCursor(Qt::SizeVerCursor);
        mouseInteraction = 4;
        if (qint64(viewport()->width()) * viewport()->height() > fastScalePixels)
            forceFastScale = true;
        const int dy = lastMousePos.y() - pos.y();
        const float factor = float(dy) * 0.003f;
        const float newScale = float(double(currentScale()) * (1.0 + double(factor) * dpr));
        lastMousePos = pos;
        currentFitMode = FitFree;
        zoomAnchored(newScale);
        centreSmallImage();
        snapEdges();
        if (pixmapItem.scale() == qreal(fitWindowScale))
            currentFitMode = FitWindow;
        return;
    }
    event->ignore();
}

void ImageViewerV2::mouseReleaseEvent(QMouseEvent* event)
{
    unsetCursor();
    if (forceFastScale) {
        forceFastScale = false;
        chooseTransformationMode();
    }
    if (shownPixmap && mouseInteraction != 0) {
        mouseInteraction = 0;
        return;
    }
    QGraphicsView::mouseReleaseEvent(event);
    event->ignore();
    mouseInteraction = 0;
}

void ImageViewerV2::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollEnd)
        return;
    mouseInteraction = 5;
    const int d = event->angleDelta().y();
    if (d > 0)
        zoomInCursor();
    else if (d < 0)
        zoomOutCursor();
    mouseInteraction = 0;
}

void ImageViewerV2::keyPressEvent(QKeyEvent* event) { event->accept(); }

// ---------------------------------------------------------------------------
// Show, hide and resize

void ImageViewerV2::show()
{
    setMouseTracking(false);
    QWidget::show();
    setMouseTracking(true);
}

void ImageViewerV2::hide()
{
    setMouseTracking(false);
    QWidget::hide();
}

void ImageViewerV2::showEvent(QShowEvent* event)
{
    QGraphicsView::showEvent(event);
    QCoreApplication::processEvents();
    if (currentFitMode == FitOriginal)
        applyFitMode();
}

void ImageViewerV2::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    pressPos = mapFromGlobal(QCursor::pos());
    if (!parentVisible())
        return;
    hScrollTimeLine->stop();
    vScrollTimeLine->stop();
    if (shownPixmap)
        updateMinScale();
    if (shownPixmap && currentFitMode == FitFree && currentScale() < minimumScale) {
        // The view grew (the window, or the before view went away) past a
        // zoom smaller than it now allows: the picture is never left smaller
        // than fitting the view.
        setZoomAnchor(viewportCentre());
        zoomAnchored(minimumScale);
        afterZoomStep();
    } else if (currentFitMode == FitOriginal || currentFitMode == FitFree) {
        centreSmallImage();
        snapEdges();
        // A free zoom that now fits the view exactly is fit window, as after
        // any zoom: the other view of a comparison, zoomed to follow this
        // one's fit before its own resize, fits with it from then on.
        if (shownPixmap && currentFitMode == FitFree && pixmapItem.scale() == qreal(fitWindowScale))
            currentFitMode = FitWindow;
    } else {
        applyFitMode();
    }
    viewport()->update();
    scaleTimer->start(80);
    if (lockMode == 2)
        saveViewCentre();
}

// ---------------------------------------------------------------------------
// Members nothing in the program calls

void ImageViewerV2::updateMinScaleIfImage()
{
    if (shownPixmap)
        updateMinScale();
}

void ImageViewerV2::showItemIfImage()
{
    if (shownPixmap)
        pixmapItem.show();
}

void ImageViewerV2::saveViewCentreIfLocked()
{
    if (lockMode == 2)
        saveViewCentre();
}

QPointF ImageViewerV2::snapToPixelGrid(QPointF scenePos) const
{
    return mapToScene(mapFromScene(scenePos));
}

QSize ImageViewerV2::scaledSizeOrEmpty() const
{
    return shownPixmap ? scaledImageSize() : QSize(0, 0);
}

bool ImageViewerV2::scaledFitsOrEmpty() const
{
    return shownPixmap ? scaledImageFits() : true;
}

void ImageViewerV2::zoomToActual() { zoomTo(1.0f); }

void ImageViewerV2::showPixmapIfAny(std::unique_ptr<QPixmap>& p)
{
    if (p)
        showPixmap(p);
}
