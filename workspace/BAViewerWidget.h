// Two image viewers side by side, the picture as loaded (before) and the current
// result (after), kept at one scale and one scroll position.
#pragma once

#include "ImageViewerV2.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QWidget>

#include <memory>

class ScaledCopyMaker;

// The layout of the two views. With both shown, the width left after the gap
// is shared out evenly: when it is odd, the spare column widens the gap rather
// than one view, so that the views are of one size and show the same part of
// the picture at the same scale.
class EvenSplitLayout : public QHBoxLayout {
public:
    void setGeometry(const QRect& r) override;
};

class BAViewerWidget : public QWidget {
    Q_OBJECT
public:
    explicit BAViewerWidget(QWidget* parent = nullptr);
    ~BAViewerWidget() override;

    bool showImage(std::unique_ptr<QPixmap>& p);
    void setResultPixmap(std::unique_ptr<QPixmap>& p);
    // The after view's picture replaced in its own block (see
    // ImageViewerV2::refillPicture); false when that cannot be done.
    bool refillResult(QSize size, QImage::Format format, const std::function<bool(QImage*)>& fill);
    void setCompareMode(bool on);
    bool compareMode() const;
    float currentScale() const;
    double minScale() const;
    double maxScale() const;
    ImageFitMode fitMode() const;
    QRect scaledImageRect() const;
    QSize sourceSize() const;
    std::shared_ptr<QPixmap> pixmap() const;
    bool lockZoomEnabled() const;
    bool lockViewEnabled() const;
    ScalingFilter scalingFilter() const;
    void showViewers(bool both);
    void showViewersIfHidden(bool both);
    void closeAndHide();
    void connectViewers();
    void disconnectViewers();
    bool viewersConnected() const;

    // The two viewers, for the host's tests and benchmarks.
    ImageViewerV2* after() const { return afterViewer.get(); }
    ImageViewerV2* before() const { return beforeViewer.get(); }
    // Waits until both viewers' scaled copies are made (tests and benchmarks).
    void waitForScaledCopies();

signals:
    void scalingRequested(QSize size, ScalingFilter filter);
    void zoom(double scale);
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

public slots:
    void setFitMode(ImageFitMode mode);
    void closeImage();
    void hideCursor();
    void showCursor();
    void hideCursorTimed(bool restartTimer);
    void slotZoomIn();
    void slotZoomOut();
    void slotZoom(double scale);
    void showContextMenu();
    void hideContextMenu();
    void showContextMenu(QPoint pos);
    void onFullscreenModeChanged(bool mode);

private slots:
    void onScaleChanged(double scale);
    void onScaleRangeChanged(double minScale, double maxScale);
    void onPositionChanged(int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void hideEvent(QHideEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void createViewer(std::unique_ptr<ImageViewerV2>& slot);
    void connectPositions(bool on);
    void followAfterScale();
    void alignBeforeWithAfter();
    void keepAfterCentre(QSize oldSize, int oldX, int oldY);

    EvenSplitLayout boxLayout;
    std::unique_ptr<ImageViewerV2> afterViewer;
    std::unique_ptr<ImageViewerV2> beforeViewer;
    ScaledCopyMaker* afterCopies = nullptr;
    ScaledCopyMaker* beforeCopies = nullptr;
    int viewersHidden = 1;
    bool wired = false;
    QTimer cursorTimer;
    int cursorTimeout = 1000;
    bool fullscreen = false;
    bool compareOn = false;
};
