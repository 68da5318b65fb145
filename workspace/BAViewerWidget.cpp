#include "BAViewerWidget.h"

#include "ScaledCopyMaker.h"

#include <QCursor>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <QLoggingCategory>

// Tracing lines, off unless asked for (QT_LOGGING_RULES="lustrel.viewer.debug=true").
Q_LOGGING_CATEGORY(lcViewer, "lustrel.viewer", QtInfoMsg)

void EvenSplitLayout::setGeometry(const QRect& r)
{
    QLayoutItem* shown[2] = { nullptr, nullptr };
    int n = 0;
    for (int i = 0; i < count(); ++i) {
        if (!itemAt(i)->isEmpty()) {
            if (n < 2)
                shown[n] = itemAt(i);
            ++n;
        }
    }
    const QMargins m = contentsMargins();
    const int shared = r.width() - m.left() - m.right() - spacing();
    if (n != 2 || shared <= 0 || shared % 2 == 0) {
        QHBoxLayout::setGeometry(r);
        return;
    }
    QHBoxLayout::setGeometry(r.adjusted(0, 0, -1, 0));
    shown[1]->setGeometry(shown[1]->geometry().translated(1, 0));
}

BAViewerWidget::BAViewerWidget(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MouseTracking);
    boxLayout.setContentsMargins(0, 0, 0, 0);
    boxLayout.setSpacing(1);
    setLayout(&boxLayout);

    createViewer(afterViewer);
    createViewer(beforeViewer);
    afterCopies = new ScaledCopyMaker(afterViewer.get());
    beforeCopies = new ScaledCopyMaker(beforeViewer.get());
    boxLayout.addWidget(beforeViewer.get(), 1);
    boxLayout.addWidget(afterViewer.get(), 1);

    if (viewersHidden)
        showViewers(compareOn);
    if (!wired)
        connectViewers();
    connect(&cursorTimer, &QTimer::timeout, this, &BAViewerWidget::hideCursor);
}

BAViewerWidget::~BAViewerWidget()
{
    // A viewer going away moves its scroll bars; nothing may reach the
    // synchronisation slots once the viewers start to go.
    afterViewer->disconnect(this);
    beforeViewer->disconnect(this);
    beforeViewer.reset();
    afterViewer.reset();
}

void BAViewerWidget::createViewer(std::unique_ptr<ImageViewerV2>& slot)
{
    slot.reset(new ImageViewerV2(this));
    ImageViewerV2* v = slot.get();
    connect(v, &ImageViewerV2::scalingRequested, this, &BAViewerWidget::scalingRequested);
    connect(v, &ImageViewerV2::scaleChanged, this, &BAViewerWidget::onScaleChanged);
    connect(v, &ImageViewerV2::scaleRangeChanged, this, &BAViewerWidget::onScaleRangeChanged);
    connect(v, &ImageViewerV2::positionChanged, this, &BAViewerWidget::onPositionChanged);
    connect(this, &BAViewerWidget::setFilterNearest, v, &ImageViewerV2::setFilterNearest);
    connect(this, &BAViewerWidget::setFilterBilinear, v, &ImageViewerV2::setFilterBilinear);
    v->hide();
}

// ---------------------------------------------------------------------------
// Command wiring

void BAViewerWidget::connectViewers()
{
    for (ImageViewerV2* v : { afterViewer.get(), beforeViewer.get() }) {
        connect(this, &BAViewerWidget::toggleLockZoom, v, &ImageViewerV2::toggleLockZoom);
        connect(this, &BAViewerWidget::toggleLockView, v, &ImageViewerV2::toggleLockView);
        connect(this, &BAViewerWidget::zoom, v, [v](double s) { v->zoom(float(s)); });
        // A zoom step goes to the after viewer only: the before viewer follows
        // its scale, so one command is one step for both.
        if (v == afterViewer.get()) {
            connect(this, &BAViewerWidget::zoomIn, v, &ImageViewerV2::zoomIn);
            connect(this, &BAViewerWidget::zoomOut, v, &ImageViewerV2::zoomOut);
            connect(this, &BAViewerWidget::zoomInCursor, v, &ImageViewerV2::zoomInCursor);
            connect(this, &BAViewerWidget::zoomOutCursor, v, &ImageViewerV2::zoomOutCursor);
        }
        connect(this, &BAViewerWidget::scrollUp, v, &ImageViewerV2::scrollUp);
        connect(this, &BAViewerWidget::scrollDown, v, &ImageViewerV2::scrollDown);
        connect(this, &BAViewerWidget::scrollLeft, v, &ImageViewerV2::scrollLeft);
        connect(this, &BAViewerWidget::scrollRight, v, &ImageViewerV2::scrollRight);
        connect(this, &BAViewerWidget::fitWindow, v, &ImageViewerV2::setFitWindow);
        connect(this, &BAViewerWidget::fitWidth, v, &ImageViewerV2::setFitWidth);
        connect(this, &BAViewerWidget::fitOriginal, v, &ImageViewerV2::setFitOriginal);
        connect(v, &ImageViewerV2::draggedOut, this, &BAViewerWidget::draggedOut);
        v->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }
    wired = true;
}

void BAViewerWidget::disconnectViewers()
{
    if (!wired)
        return;
    for (ImageViewerV2* v : { afterViewer.get(), beforeViewer.get() }) {
        disconnect(this, &BAViewerWidget::zoomIn, v, &ImageViewerV2::zoomIn);
        disconnect(this, &BAViewerWidget::zoomOut, v, &ImageViewerV2::zoomOut);
        disconnect(this, &BAViewerWidget::zoomInCursor, v, &ImageViewerV2::zoomInCursor);
        disconnect(this, &BAViewerWidget::zoomOutCursor, v, &ImageViewerV2::zoomOutCursor);
        disconnect(this, &BAViewerWidget::scrollUp, v, &ImageViewerV2::scrollUp);
        disconnect(this, &BAViewerWidget::scrollDown, v, &ImageViewerV2::scrollDown);
        disconnect(this, &BAViewerWidget::scrollLeft, v, &ImageViewerV2::scrollLeft);
        disconnect(this, &BAViewerWidget::scrollRight, v, &ImageViewerV2::scrollRight);
        disconnect(this, &BAViewerWidget::fitWindow, v, &ImageViewerV2::setFitWindow);
        disconnect(this, &BAViewerWidget::fitWidth, v, &ImageViewerV2::setFitWidth);
        disconnect(this, &BAViewerWidget::fitOriginal, v, &ImageViewerV2::setFitOriginal);
        disconnect(v, &ImageViewerV2::draggedOut, this, &BAViewerWidget::draggedOut);
        v->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    wired = false;
}

bool BAViewerWidget::viewersConnected() const { return wired; }

// ---------------------------------------------------------------------------
// Synchronisation

void BAViewerWidget::onScaleChanged(double s)
{
    if (!isVisible())
        return;
    // A hidden before view has a stale size and so its own fit scale: it follows
    // the after view but never leads it.
    if (sender() == beforeViewer.get() && beforeViewer->isHidden())
        return;
    const bool beforeBlocked = beforeViewer->blockSignals(true);
    const bool afterBlocked = afterViewer->blockSignals(true);
    // The follower zooms about its own centre, the leader about its anchor
    // (the cursor, for the wheel). The follower then takes the leader's scroll
    // position: the leader's own move after the new scale comes through
    // positionChanged, but a zoom about the picture's centre does not move
    // it at all, and the follower would be left showing another part.
    if (sender() == afterViewer.get()) {
        beforeViewer->zoom(float(s));
        beforeViewer->scrollTo(afterViewer->horizontalScrollBar()->value(), afterViewer->verticalScrollBar()->value());
        qCDebug(lcViewer) << "after";
        beforeViewer->viewport()->repaint();
    } else if (sender() == beforeViewer.get()) {
        qCDebug(lcViewer) << "before";
        afterViewer->zoom(float(s));
        afterViewer->scrollTo(beforeViewer->horizontalScrollBar()->value(), beforeViewer->verticalScrollBar()->value());
        afterViewer->viewport()->repaint();
    }
    beforeViewer->blockSignals(beforeBlocked);
    afterViewer->blockSignals(afterBlocked);
    // The follower zoomed with its signals blocked, so its request for a copy
    // at the new scale went nowhere: without one it would draw the picture
    // otherwise than the leader (from an old copy, or the full picture at
    // other sub-pixel places) and the two halves would not match.
    // A hidden before view gets its copy when it is shown.
    if (sender() == afterViewer.get() && !beforeViewer->isHidden())
        beforeViewer->requestScaledCopy();
    else if (sender() == beforeViewer.get())
        afterViewer->requestScaledCopy();
    emit scaleChanged(s);
}

void BAViewerWidget::onScaleRangeChanged(double min, double max)
{
    if (isVisible() && sender() == afterViewer.get())
        emit scaleRangeChanged(min, max);
}

void BAViewerWidget::connectPositions(bool on)
{
    for (ImageViewerV2* v : { beforeViewer.get(), afterViewer.get() }) {
        if (on)
            connect(v, &ImageViewerV2::positionChanged, this, &BAViewerWidget::onPositionChanged);
        else
            disconnect(v, &ImageViewerV2::positionChanged, this, &BAViewerWidget::onPositionChanged);
    }
}

void BAViewerWidget::onPositionChanged(int x, int y)
{
    if (!isVisible())
        return;
    ImageViewerV2* other = sender() == afterViewer.get() ? beforeViewer.get() : afterViewer.get();
    connectPositions(false);
    other->scrollTo(x, y);
    connectPositions(true);
}

// The before viewer follows the after viewer's scale when the synchronisation
// could not run (the widget hidden).
void BAViewerWidget::followAfterScale()
{
    if (beforeViewer->currentScale() == afterViewer->currentScale())
        return;
    const bool blocked = beforeViewer->blockSignals(true);
    beforeViewer->zoom(afterViewer->currentScale());
    beforeViewer->blockSignals(blocked);
    if (!beforeViewer->isHidden())
        beforeViewer->requestScaledCopy();
}

// ---------------------------------------------------------------------------
// Zoom commands

void BAViewerWidget::slotZoomIn()
{
    emit zoomIn();
    followAfterScale();
}

void BAViewerWidget::slotZoomOut()
{
    emit zoomOut();
    followAfterScale();
}

void BAViewerWidget::slotZoom(double scale) { emit zoom(scale); }

void BAViewerWidget::setFitMode(ImageFitMode mode)
{
    switch (mode) {
    case FitWindow: emit fitWindow(); break;
    case FitWidth: emit fitWidth(); break;
    case FitOriginal: emit fitOriginal(); break;
    case FitFree: break;
    }
}

// ---------------------------------------------------------------------------
// Pictures and compare mode

bool BAViewerWidget::showImage(std::unique_ptr<QPixmap>& p)
{
    if (!p || p->isNull())
        return false;
    if (viewersHidden)
        showViewers(compareOn);
    // The before viewer gets its own copy. Pixmaps share their pixels until one
    // is written to, and neither viewer writes, so the copy costs no memory;
    // the device pixel ratio is set first so neither viewer has to detach.
    p->setDevicePixelRatio(afterViewer->devicePixelRatioF());
    std::unique_ptr<QPixmap> copy(new QPixmap(*p));
    afterViewer->showImage(std::move(p));
    beforeViewer->showImage(std::move(copy));
    if (!cursorTimer.isActive())
        cursorTimer.start(cursorTimeout);
    return true;
}

void BAViewerWidget::setResultPixmap(std::unique_ptr<QPixmap>& p)
{
    if (!p || p->isNull())
        return;
    afterViewer->setScaledPixmap(std::move(p));
    if (!cursorTimer.isActive())
        cursorTimer.start(cursorTimeout);
}

bool BAViewerWidget::refillResult(QSize size, QImage::Format format, const std::function<bool(QImage*)>& fill)
{
    if (!afterViewer->refillPicture(size, format, fill))
        return false;
    if (!cursorTimer.isActive())
        cursorTimer.start(cursorTimeout);
    return true;
}

void BAViewerWidget::closeImage()
{
    afterViewer->closeImage();
    beforeViewer->closeImage();
    showCursor();
}

void BAViewerWidget::setCompareMode(bool on)
{
    if (viewersHidden)
        return;
    // The after view is about to change width: what lies at its centre now
    // stays there (a fit mode fits the picture anew by itself).
    const bool keepCentre = isVisible() && afterViewer->hasImage() && on != compareOn
        && (afterViewer->fitMode() == FitOriginal || afterViewer->fitMode() == FitFree);
    const QSize oldSize = afterViewer->viewport()->size();
    const int oldX = afterViewer->horizontalScrollBar()->value();
    const int oldY = afterViewer->verticalScrollBar()->value();
    afterViewer->show();
    beforeViewer->setVisible(on);
    viewersHidden = 0;
    compareOn = on;
    if (keepCentre)
        keepAfterCentre(oldSize, oldX, oldY);
    if (on)
        alignBeforeWithAfter();
}

// With the view's transform the identity, a scene point sits at the scroll
// position plus its place in the view: keeping the point at the centre moves
// the scroll position by half the change of the view's size.
void BAViewerWidget::keepAfterCentre(QSize oldSize, int oldX, int oldY)
{
    boxLayout.activate();
    const QSize newSize = afterViewer->viewport()->size();
    connectPositions(false);
    afterViewer->scrollTo(oldX + (oldSize.width() - newSize.width()) / 2,
                          oldY + (oldSize.height() - newSize.height()) / 2);
    connectPositions(true);
}

// While hidden, the before view keeps a stale size and so a scroll range of its
// own: following the after view there can leave it on another part of the
// picture (zoomed in to the maximum, for one). On showing, it is laid out
// beside the after view at once and moved to the after view's scale and
// position, so both views show the same part from the first frame.
void BAViewerWidget::alignBeforeWithAfter()
{
    if (!isVisible())
        return;
    boxLayout.activate();
    followAfterScale();
    connectPositions(false);
    beforeViewer->scrollTo(afterViewer->horizontalScrollBar()->value(), afterViewer->verticalScrollBar()->value());
    connectPositions(true);
    // It may have followed zooms while hidden, without asking for copies.
    beforeViewer->requestScaledCopy();
}

bool BAViewerWidget::compareMode() const { return compareOn; }

void BAViewerWidget::showViewers(bool both)
{
    afterViewer->show();
    if (both)
        beforeViewer->show();
    viewersHidden = 0;
}

void BAViewerWidget::showViewersIfHidden(bool both)
{
    if (viewersHidden)
        showViewers(both);
}

void BAViewerWidget::closeAndHide()
{
    if (viewersHidden)
        return;
    viewersHidden = 1;
    afterViewer->closeImage();
    afterViewer->hide();
    beforeViewer->closeImage();
    beforeViewer->hide();
}

// ---------------------------------------------------------------------------
// Queries

float BAViewerWidget::currentScale() const
{
    return viewersHidden ? 1.0f : afterViewer->currentScale();
}

double BAViewerWidget::minScale() const { return afterViewer->minScale(); }
double BAViewerWidget::maxScale() const { return afterViewer->maxScale(); }
ImageFitMode BAViewerWidget::fitMode() const { return afterViewer->fitMode(); }

QRect BAViewerWidget::scaledImageRect() const
{
    return viewersHidden ? QRect() : afterViewer->scaledImageRect();
}

QSize BAViewerWidget::sourceSize() const
{
    return viewersHidden ? QSize(0, 0) : afterViewer->sourceSize();
}

std::shared_ptr<QPixmap> BAViewerWidget::pixmap() const { return afterViewer->pixmap(); }
bool BAViewerWidget::lockZoomEnabled() const { return afterViewer->lockZoomEnabled(); }
bool BAViewerWidget::lockViewEnabled() const { return afterViewer->lockViewEnabled(); }
ScalingFilter BAViewerWidget::scalingFilter() const { return afterViewer->scalingFilter(); }

void BAViewerWidget::waitForScaledCopies()
{
    afterCopies->waitForDone();
    beforeCopies->waitForDone();
}

// ---------------------------------------------------------------------------
// Cursor idle timer and other handlers

void BAViewerWidget::showCursor()
{
    cursorTimer.stop();
    if (cursor().shape() == Qt::BlankCursor)
        setCursor(QCursor(Qt::ArrowCursor));
}

void BAViewerWidget::hideCursor() { cursorTimer.stop(); }

void BAViewerWidget::hideCursorTimed(bool restartTimer)
{
    if (restartTimer || !cursorTimer.isActive())
        cursorTimer.start(cursorTimeout);
}

void BAViewerWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton))) {
        showCursor();
        cursorTimer.start(cursorTimeout);
    }
    event->ignore();
}

void BAViewerWidget::mouseReleaseEvent(QMouseEvent* event)
{
    showCursor();
    if (!cursorTimer.isActive())
        cursorTimer.start(cursorTimeout);
    event->ignore();
}

void BAViewerWidget::mousePressEvent(QMouseEvent* event) { event->ignore(); }

void BAViewerWidget::keyPressEvent(QKeyEvent* event) { event->accept(); }

bool BAViewerWidget::focusNextPrevChild(bool) { return false; }

void BAViewerWidget::hideEvent(QHideEvent* event) { QWidget::hideEvent(event); }
void BAViewerWidget::enterEvent(QEvent* event) { QWidget::enterEvent(event); }
void BAViewerWidget::leaveEvent(QEvent* event) { QWidget::leaveEvent(event); }

void BAViewerWidget::showContextMenu() { (void)QCursor::pos(); }
void BAViewerWidget::showContextMenu(QPoint) {}
void BAViewerWidget::hideContextMenu() {}

void BAViewerWidget::onFullscreenModeChanged(bool mode)
{
    afterViewer->onFullscreenModeChanged(mode);
    beforeViewer->onFullscreenModeChanged(mode);
    fullscreen = mode;
}
