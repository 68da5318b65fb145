// One zoomable image view in a plain widget: it lays out and owns the view,
// forwards the view's signals, turns its own request signals into view actions
// while interaction is on, controls playback of animated pictures and keeps a
// cursor timer.
#pragma once

#include "ImageViewerV2.h"

#include <QHBoxLayout>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

// The view's animated-picture type, under the name the meta-type system knows.
using QMovieProxy = AnimationSource;
// The macro specialises QMetaTypeId for the aliased type, AnimationSource*, so a second
// declaration under that spelling would be a redefinition. It has to stay at namespace scope,
// outside the class.
Q_DECLARE_METATYPE(QMovieProxy*)

class ViewerWidget : public QWidget {
    Q_OBJECT
public:
    explicit ViewerWidget(QWidget* parent = nullptr);
    ~ViewerWidget() override;

    // The pointer is taken by value, so the caller has given the picture up even when the result
    // is false.
    bool showImage(std::unique_ptr<QPixmap> pixmap);
    void setScaledPixmap(std::unique_ptr<QPixmap> pixmap);
    bool showAnimation(std::unique_ptr<AnimationSource> animation);
    bool isDisplaying() const;
    QRect imageRect() const;
    // This is a float while the scale signals carry doubles: 0.1f widened to double is about
    // 0.1000000015, so compare the two with a tolerance.
    float currentScale() const;
    QSize sourceSize() const;
    double minScale() const;
    double maxScale() const;
    ImageFitMode fitMode() const;
    ScalingFilter scalingFilter() const;
    bool lockZoomEnabled() const;
    bool lockViewEnabled() const;
    // Holding the returned pointer keeps the pixmap alive, whatever the view shows next.
    std::shared_ptr<QPixmap> pixmap() const;
    // A raw pointer keeps nothing alive: what user points to must last as long as the callback can
    // be called with it.
    void setFrameCallback(ImageViewerV2::FrameCallback callback, void* user);

    void enableImageViewer();
    void disableImageViewer();
    void enableInteraction();
    void disableInteraction();
    bool interactionEnabled() const { return interactionOn; }
    bool viewerEnabled() const { return viewerActive; }
    bool cursorTimerActive() const { return cursorTimer.isActive(); }

    // The view, for the host's tests.
    ImageViewerV2* viewer() const { return imageViewer; }

signals:
    void scalingRequested(QSize size, ScalingFilter filter);
    void zoomIn();
    void zoomOut();
    void zoomInCursor();
    void zoomOutCursor();
    void scrollUp();
    void scrollDown();
    void scrollLeft();
    void scrollRight();
    void fitWindow();
    void fitWidth();
    void fitOriginal();
    void toggleTransparencyGrid();
    void draggedOut();
    void setFilterNearest();
    void setFilterBilinear();
    void playbackFinished();
    void toggleLockZoom();
    void toggleLockView();
    void scaleChanged(double scale);
    void scaleRangeChanged(double minScale, double maxScale);
    void animationPaused(bool paused);
    // QImage shares its pixels until one copy is written to, so passing it by value copies no
    // pixel data.
    void frameChanged(int frame, QImage image);
    void durationChanged(int duration, int frames);

public slots:
    void stopPlayback();
    void startPlayback();
    void pauseResumePlayback();
    void seek(int pos);
    void frameStep();
    void frameStepBack();
    void setLoopPlayback(bool mode);
    void setFitMode(ImageFitMode mode);
    void slotZoomIn();
    void slotZoomOut();
    void slotZoom(double scale);
    void closeImage();
    void hideCursor();
    void showCursor();
    void hideCursorTimed(bool restartTimer);
    void onFullscreenModeChanged(bool mode);
    // With two overloads, a connect() by member pointer must pick one, for example with
    // QOverload<QPoint>::of.
    void showContextMenu();
    void showContextMenu(QPoint pos);
    void hideContextMenu();
    void readSettings();

private slots:
    void onScaleChanged(double scale);
    void onScaleRangeChanged(double minScale, double maxScale);
    void onAnimationPlaybackFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // QEvent* is the Qt 5 signature. Qt 6 passes QEnterEvent*, and this override would not compile
    // there.
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // QWidget asks this on Tab and Shift+Tab; a false result lets the key go on to
    // keyPressEvent().
    bool focusNextPrevChild(bool next) override;

private:
    void startCursorTimerIfIdle();

    // This member hides QWidget::layout(), which needs its class name spelled out here.
    QHBoxLayout layout;
    ImageViewerV2* imageViewer = nullptr;
    bool viewerActive = false;
    bool interactionOn = false;
    // Calling start() on a running QTimer begins the countdown afresh.
    QTimer cursorTimer;
    int cursorHideDelay = 1000;
    bool fullscreen = false;
    std::vector<QMetaObject::Connection> viewerForwards;
    // Dropping a handle does not cut its link: disconnect each one before clearing the list. A
    // link made twice fires twice, so one zoomIn would zoom two steps.
    std::vector<QMetaObject::Connection> interactionLinks;
};
