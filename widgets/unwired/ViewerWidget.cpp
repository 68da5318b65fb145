/*
 * Wraps one ImageViewerV2 that shows still pixmaps and animations, and passes commands and
 * notifications between it and the outside. Showing something new stops a running animation, makes
 * sure the viewer is enabled, hands over the content and starts the cursor timer. Two sets of
 * stored connections can be switched separately: viewerForwards carries playback news outward
 * while the viewer is active, and interactionLinks carries mainly zoom, scroll and fit commands
 * inward. Commands sent as signals thus depend on interaction being on, while direct calls such as
 * seek or slotZoom do not.
 */
#include "ViewerWidget.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>

ViewerWidget::ViewerWidget(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_MouseTracking);
    layout.setContentsMargins(0, 0, 0, 0);
    layout.setSpacing(0);
    // The layout is a member, not a heap object: it is destroyed before the QWidget base, which
    // therefore never tries to delete it as a child.
    setLayout(&layout);

    imageViewer = new ImageViewerV2(this);
    layout.addWidget(imageViewer);
    imageViewer->hide();

    // These links last as long as the viewer. The filter signals are among them, so they still
    // reach the viewer after disableInteraction.
    connect(imageViewer, &ImageViewerV2::scalingRequested, this, &ViewerWidget::scalingRequested);
    connect(imageViewer, &ImageViewerV2::scaleChanged, this, &ViewerWidget::onScaleChanged);
    connect(imageViewer, &ImageViewerV2::scaleRangeChanged, this, &ViewerWidget::onScaleRangeChanged);
    connect(imageViewer, &ImageViewerV2::playbackFinished, this, &ViewerWidget::onAnimationPlaybackFinished);
    connect(this, &ViewerWidget::setFilterNearest, imageViewer, &ImageViewerV2::setFilterNearest);
    connect(this, &ViewerWidget::setFilterBilinear, imageViewer, &ImageViewerV2::setFilterBilinear);

    enableImageViewer();
    enableInteraction();

    connect(&cursorTimer, &QTimer::timeout, this, &ViewerWidget::hideCursor);
    // Registering the pointer type by name lets queued signal connections carry it as an argument.
    qRegisterMetaType<QMovieProxy*>("QMovieProxy*");
}

ViewerWidget::~ViewerWidget()
{
    cursorTimer.stop();
    // The view goes before the layout member it sits in.
    delete imageViewer;
    imageViewer = nullptr;
}

// A countdown already running is left alone, so showing several pictures in quick succession does
// not push its end back.
void ViewerWidget::startCursorTimerIfIdle()
{
    if (!cursorTimer.isActive())
        cursorTimer.start(cursorHideDelay);
}

bool ViewerWidget::showImage(std::unique_ptr<QPixmap> pixmap)
{
    // A null pixmap is refused before anything is touched, so the current picture and its playback
    // go on.
    if (!pixmap)
        return false;
    stopPlayback();
    enableImageViewer();
    imageViewer->showImage(std::move(pixmap));
    startCursorTimerIfIdle();
    return true;
}

void ViewerWidget::setScaledPixmap(std::unique_ptr<QPixmap> pixmap)
{
    if (!pixmap)
        return;
    stopPlayback();
    enableImageViewer();
    imageViewer->setScaledPixmap(std::move(pixmap));
    startCursorTimerIfIdle();
}

bool ViewerWidget::showAnimation(std::unique_ptr<AnimationSource> animation)
{
    if (!animation)
        return false;
    stopPlayback();
    enableImageViewer();
    imageViewer->showAnimation(animation);
    startCursorTimerIfIdle();
    return true;
}

// Both tests are needed: closeImage drops the picture but leaves viewerActive set, so the flag
// alone does not mean that something is shown.
bool ViewerWidget::isDisplaying() const
{
    return viewerActive && imageViewer->hasImage();
}

QRect ViewerWidget::imageRect() const
{
    return viewerActive ? imageViewer->scaledImageRect() : QRect();
}

// An inactive viewer reports the neutral scale 1.0. The scale limits, fit mode and filter below
// are read from the viewer whether it is active or not.
float ViewerWidget::currentScale() const
{
    return viewerActive ? imageViewer->currentScale() : 1.0f;
}

QSize ViewerWidget::sourceSize() const
{
    return viewerActive ? imageViewer->sourceSize() : QSize(0, 0);
}

double ViewerWidget::minScale() const
{
    return imageViewer->minScale();
}

double ViewerWidget::maxScale() const
{
    return imageViewer->maxScale();
}

ImageFitMode ViewerWidget::fitMode() const
{
    return imageViewer->fitMode();
}

ScalingFilter ViewerWidget::scalingFilter() const
{
    return imageViewer->scalingFilter();
}

bool ViewerWidget::lockZoomEnabled() const
{
    return imageViewer->lockZoomEnabled();
}

bool ViewerWidget::lockViewEnabled() const
{
    return imageViewer->lockViewEnabled();
}

std::shared_ptr<QPixmap> ViewerWidget::pixmap() const
{
    return imageViewer->pixmap();
}

void ViewerWidget::setFrameCallback(ImageViewerV2::FrameCallback callback, void* user)
{
    imageViewer->setFrameCallback(callback, user);
}

// The early return keeps the forwards from being connected twice, which would make each
// frameChanged reach listeners two times. The connections are kept so that disableImageViewer can
// undo exactly these.
void ViewerWidget::enableImageViewer()
{
    if (viewerActive)
        return;
    viewerForwards.push_back(connect(imageViewer, &ImageViewerV2::durationChanged, this, &ViewerWidget::durationChanged));
    viewerForwards.push_back(connect(imageViewer, &ImageViewerV2::frameChanged, this, &ViewerWidget::frameChanged));
    viewerForwards.push_back(connect(imageViewer, &ImageViewerV2::animationPaused, this, &ViewerWidget::animationPaused));
    imageViewer->show();
    viewerActive = true;
}

void ViewerWidget::disableImageViewer()
{
    if (!viewerActive)
        return;
    // Cleared before the image is closed, so a playbackFinished raised by the closing is swallowed
    // in onAnimationPlaybackFinished. The forwards are cut only afterwards, so frame or duration
    // signals sent while closing still get out.
    viewerActive = false;
    imageViewer->closeImage();
    imageViewer->hide();
    for (const QMetaObject::Connection& c : viewerForwards)
        disconnect(c);
    viewerForwards.clear();
}

// Connects the command signals of this widget to the viewer, and draggedOut in the other
// direction. The flag prevents double links, with which one zoomIn would zoom twice.
void ViewerWidget::enableInteraction()
{
    if (interactionOn)
        return;
    ImageViewerV2* v = imageViewer;
    auto& l = interactionLinks;
    l.push_back(connect(this, &ViewerWidget::toggleLockZoom, v, &ImageViewerV2::toggleLockZoom));
    l.push_back(connect(this, &ViewerWidget::toggleLockView, v, &ImageViewerV2::toggleLockView));
    l.push_back(connect(this, &ViewerWidget::zoomIn, v, &ImageViewerV2::zoomIn));
    l.push_back(connect(this, &ViewerWidget::zoomOut, v, &ImageViewerV2::zoomOut));
    l.push_back(connect(this, &ViewerWidget::zoomInCursor, v, &ImageViewerV2::zoomInCursor));
    l.push_back(connect(this, &ViewerWidget::zoomOutCursor, v, &ImageViewerV2::zoomOutCursor));
    l.push_back(connect(this, &ViewerWidget::scrollUp, v, &ImageViewerV2::scrollUp));
    l.push_back(connect(this, &ViewerWidget::scrollDown, v, &ImageViewerV2::scrollDown));
    l.push_back(connect(this, &ViewerWidget::scrollLeft, v, &ImageViewerV2::scrollLeft));
    l.push_back(connect(this, &ViewerWidget::scrollRight, v, &ImageViewerV2::scrollRight));
    l.push_back(connect(this, &ViewerWidget::fitWindow, v, &ImageViewerV2::setFitWindow));
    l.push_back(connect(this, &ViewerWidget::fitWidth, v, &ImageViewerV2::setFitWidth));
    l.push_back(connect(this, &ViewerWidget::fitOriginal, v, &ImageViewerV2::setFitOriginal));
    l.push_back(connect(v, &ImageViewerV2::draggedOut, this, &ViewerWidget::draggedOut));
    v->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    interactionOn = true;
}

void ViewerWidget::disableInteraction()
{
    if (!interactionOn)
        return;
    for (const QMetaObject::Connection& c : interactionLinks)
        disconnect(c);
    interactionLinks.clear();
    // A viewer transparent to the mouse lets events fall through to this widget, whose own
    // handlers then receive them.
    imageViewer->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    interactionOn = false;
}

// Scale changes are passed on only while the widget is visible; a listener that missed one can ask
// currentScale().
void ViewerWidget::onScaleChanged(double scale)
{
    if (isVisible())
        emit scaleChanged(scale);
}

void ViewerWidget::onScaleRangeChanged(double minScale, double maxScale)
{
    if (isVisible())
        emit scaleRangeChanged(minScale, maxScale);
}

void ViewerWidget::onAnimationPlaybackFinished()
{
    if (viewerActive)
        emit playbackFinished();
}

void ViewerWidget::stopPlayback()
{
    if (viewerActive && imageViewer->isAnimation())
        imageViewer->stopAnimation();
}

void ViewerWidget::startPlayback()
{
    if (viewerActive && imageViewer->isAnimation())
        imageViewer->startAnimation();
}

// Unlike stopPlayback and startPlayback, this asks only whether an animation is loaded, not
// whether the viewer is active.
void ViewerWidget::pauseResumePlayback()
{
    if (imageViewer->isAnimation())
        imageViewer->togglePause();
}

// Stops playback first so that the running animation does not move on from the requested frame.
// Nothing here restarts it, and pos is handed on without a range check.
void ViewerWidget::seek(int pos)
{
    if (!imageViewer->isAnimation())
        return;
    imageViewer->stopAnimation();
    imageViewer->showAnimationFrame(pos);
}

void ViewerWidget::frameStep()
{
    if (!imageViewer->isAnimation())
        return;
    imageViewer->stopAnimation();
    imageViewer->nextFrame();
}

void ViewerWidget::frameStepBack()
{
    if (!imageViewer->isAnimation())
        return;
    imageViewer->stopAnimation();
    imageViewer->prevFrame();
}

void ViewerWidget::setLoopPlayback(bool mode)
{
    imageViewer->setLoopPlayback(mode);
}

// Works by emitting signals linked in enableInteraction, so with interaction off the call has no
// effect on the viewer. FitFree has no command of its own and changes nothing.
void ViewerWidget::setFitMode(ImageFitMode mode)
{
    switch (mode) {
    case FitWindow:
        emit fitWindow();
        break;
    case FitWidth:
        emit fitWidth();
        break;
    case FitOriginal:
        emit fitOriginal();
        break;
    case FitFree:
        break;
    }
}

void ViewerWidget::slotZoomIn()
{
    emit zoomIn();
}

void ViewerWidget::slotZoomOut()
{
    emit zoomOut();
}

// Calls the viewer directly, so it works even with interaction off, unlike slotZoomIn and
// slotZoomOut.
void ViewerWidget::slotZoom(double scale)
{
    imageViewer->zoom(float(scale));
}

void ViewerWidget::closeImage()
{
    imageViewer->closeImage();
    showCursor();
}

void ViewerWidget::hideCursor()
{
    // The pointer stays as it is: the timer only ends. Whether an idle pointer
    // should be blanked over the picture is left open.
    cursorTimer.stop();
}

// Also ends the countdown, so callers that want it to go on must start it again afterwards.
void ViewerWidget::showCursor()
{
    cursorTimer.stop();
    if (cursor().shape() == Qt::BlankCursor)
        setCursor(QCursor(Qt::ArrowCursor));
}

// With true the full delay counts again from now; with false a running countdown keeps its
// remaining time.
void ViewerWidget::hideCursorTimed(bool restartTimer)
{
    if (restartTimer)
        cursorTimer.start(cursorHideDelay);
    else
        startCursorTimerIfIdle();
}

void ViewerWidget::onFullscreenModeChanged(bool mode)
{
    imageViewer->onFullscreenModeChanged(mode);
    fullscreen = mode;
}

void ViewerWidget::showContextMenu() {}
void ViewerWidget::showContextMenu(QPoint) {}
void ViewerWidget::hideContextMenu() {}
void ViewerWidget::readSettings() {}

void ViewerWidget::mousePressEvent(QMouseEvent* event)
{
    // Ignoring the event lets Qt offer it to the parent widget; release and move do the same after
    // their cursor work.
    event->ignore();
}

void ViewerWidget::mouseReleaseEvent(QMouseEvent* event)
{
    showCursor();
    startCursorTimerIfIdle();
    event->ignore();
}

void ViewerWidget::mouseMoveEvent(QMouseEvent* event)
{
    // A move with the left or right button held, such as a drag, leaves cursor and timer alone.
    // Other moves restart the full delay.
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton))) {
        showCursor();
        cursorTimer.start(cursorHideDelay);
    }
    event->ignore();
}

void ViewerWidget::keyPressEvent(QKeyEvent* event)
{
    // Accepting stops the key here, so it does not travel on to the parent widget.
    event->accept();
}

void ViewerWidget::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
}

void ViewerWidget::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
}

void ViewerWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
}

// Refusing the focus change keeps Tab and Shift+Tab from leaving this widget; Qt then delivers
// them to keyPressEvent like other keys.
bool ViewerWidget::focusNextPrevChild(bool)
{
    return false;
}
