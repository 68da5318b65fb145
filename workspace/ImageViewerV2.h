// Zoomable, scrollable view of one picture, with frame-by-frame animation playback.
#pragma once

#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QPixmap>
#include <QPointF>
#include <QString>

#include <functional>
#include <memory>

class QGraphicsScene;
class QTimeLine;
class QTimer;

enum ImageFitMode { FitWindow = 0, FitWidth = 1, FitOriginal = 2, FitFree = 3 };
enum ScalingFilter { FilterNearest = 0, FilterBilinear = 1 };
enum ImageScrolling { ScrollingNone = 0, ScrollingByWheel = 1, ScrollingByDrag = 2 };

Q_DECLARE_METATYPE(ImageFitMode)
Q_DECLARE_METATYPE(ScalingFilter)

// An animated picture, frame by frame. The viewer owns one at a time.
class AnimationSource {
public:
    virtual ~AnimationSource() = default;
    virtual bool isValid() const = 0;
    virtual int frameCount() const = 0;
    virtual int currentFrameNumber() const = 0;
    virtual bool jumpToFrame(int frame) = 0;
    virtual bool jumpToNextFrame() = 0;
    virtual QPixmap currentPixmap() const = 0;
    virtual int nextFrameDelay() const = 0;
    virtual QString lastErrorString() const = 0;
};

// The scene item. Below actual size it draws from a ready-made scaled copy of the
// picture when one of the right size is at hand, so a large photo is not
// resampled in full on every paint; otherwise it draws the picture itself.
class ViewerPixmapItem : public QGraphicsPixmapItem {
public:
    void setScaledCopy(const QPixmap& copy, float forScale);
    void dropScaledCopy();
    bool hasScaledCopy() const { return !copy.isNull(); }
    float scaledCopyScale() const { return copyScale; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void paintPicture(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget);
    QPixmap copy;
    float copyScale = 0.0f;
};

class ImageViewerV2 : public QGraphicsView {
    Q_OBJECT
public:
    typedef void (*FrameCallback)(QPixmap* frame, void* data);

    explicit ImageViewerV2(QWidget* parent = nullptr);
    ~ImageViewerV2() override;

    virtual ImageFitMode fitMode() const;
    virtual QRect scaledImageRect() const;
    virtual float currentScale() const;
    virtual QSize sourceSize() const;
    virtual void showImage(std::unique_ptr<QPixmap> p);
    virtual void setScaledPixmap(std::unique_ptr<QPixmap> p);
    // Puts a new picture in place of the one shown, as setScaledPixmap does,
    // made in the shown picture's own block when that is of the given size and
    // format: the viewer lets go of the picture, and when nothing else holds
    // its pixels `fill` writes the new ones into that image (leaving its size
    // and format, and declining, if it does, before writing). False, with the
    // picture shown as before, when the shown one is of another size or
    // format, when its pixels are held elsewhere too (another view, a scaled
    // copy being made), when there is no still picture, or when `fill` declines.
    bool refillPicture(QSize size, QImage::Format format, const std::function<bool(QImage*)>& fill);
    virtual void showAnimation(std::unique_ptr<AnimationSource>& a);
    virtual bool hasImage() const;
    virtual bool imageFitsUnscaled() const;
    virtual ScalingFilter scalingFilter() const;
    virtual QWidget* widget();

    bool isAnimation() const { return animation != nullptr; }
    std::shared_ptr<QPixmap> pixmap() const { return shownPixmap; }
    float minScale() const { return minimumScale; }
    float maxScale() const { return maximumScale; }
    float fitWindowScaleValue() const { return fitWindowScale; }
    void scrollTo(int x, int y);
    void scrollBy(int dx, int dy);
    void togglePause();
    void setFrameCallback(FrameCallback callback, void* data);

    // Answer to scalingRequested: a copy of the picture now shown, scaled for the
    // given scale. Ignored when the picture changed since (sourceKey is the
    // shown pixmap's cache key).
    void setScaledCopy(const QPixmap& copy, qint64 sourceKey, float forScale);
    bool hasScaledCopy() const { return pixmapItem.hasScaledCopy(); }
    // Asks for a copy at the current scale (scalingRequested), as every zoom
    // does; for a viewer zoomed while its signals were blocked.
    void requestScaledCopy() { requestScaling(); }

    // Operations for hosts of the viewer; the program's own windows do not call them.
    void updateMinScaleIfImage();
    void showItemIfImage();
    void saveViewCentreIfLocked();
    QPointF snapToPixelGrid(QPointF scenePos) const;
    QSize scaledSizeOrEmpty() const;
    bool scaledFitsOrEmpty() const;
    void zoomToActual();
    void showPixmapIfAny(std::unique_ptr<QPixmap>& p);

public slots:
    virtual void setFitMode(ImageFitMode mode);
    virtual void setFitOriginal();
    virtual void setFitWidth();
    virtual void setFitWindow();
    virtual void zoomIn();
    virtual void zoomOut();
    virtual void zoomInCursor();
    virtual void zoomOutCursor();
    virtual void zoom(float scale);
    virtual void readSettings();
    virtual void scrollUp();
    virtual void scrollDown();
    virtual void scrollLeft();
    virtual void scrollRight();
    virtual void startAnimation();
    virtual void stopAnimation();
    virtual void closeImage();
    virtual void setExpandImage(bool mode);
    virtual void show();
    virtual void hide();
    virtual void setFilterNearest();
    virtual void setFilterBilinear();
    virtual void setScalingFilter(ScalingFilter filter);

    void setLoopPlayback(bool mode);
    void nextFrame();
    void prevFrame();
    bool showAnimationFrame(int frame);
    void onFullscreenModeChanged(bool mode);
    void toggleLockZoom();
    bool lockZoomEnabled() const;
    void toggleLockView();
    bool lockViewEnabled() const;
    ImageScrolling imageScrolling() const;

signals:
    void scalingRequested(QSize size, ScalingFilter filter);
    void scaleChanged(double scale);
    void scaleRangeChanged(double minScale, double maxScale);
    void sourceSizeChanged(QSize size);
    void imageAreaChanged(QRect area);
    void draggedOut();
    void playbackFinished();
    void animationPaused(bool paused);
    void frameChanged(int frame, QImage image);
    void durationChanged(int duration, int frames);
    void positionChanged(int x, int y);

protected slots:
    void onAnimationTimer();

private slots:
    void requestScaling();
    void scrollToX(int x);
    void scrollToY(int y);
    void onScrollTimelineFinished();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void reset();
    void showPixmap(std::unique_ptr<QPixmap>& p);
    void placeItem(const QSize& pixelSize);
    void swapPixmap(std::unique_ptr<QPixmap>& p);
    // Shows p in place of a picture of the same size, keeping place and zoom.
    void replacePixmap(std::unique_ptr<QPixmap>& p);
    void displayCurrentFrame(bool place);
    void updateFitWindowScale();
    void updateMinScale();
    void setScale(float s);
    void chooseTransformationMode();
    void setZoomAnchor(QPoint viewPos);
    void zoomAnchored(float s);
    QPoint viewportCentre() const;
    QPointF visibleCentre() const;
    void centreSmallImage();
    void snapEdges();
    void centreOnImage();
    QSize scaledImageSize() const;
    bool scaledImageFits() const;
    void afterZoomStep();
    void applyFitMode();
    // A new picture or animation: the locked scale (and view centre) when a
    // lock is on, else the fit mode.
    void fitNewPicture();
    void applyFitWindow();
    void applyFitWidth();
    void zoomTo(float s);
    void smoothScroll(int dx, int dy);
    void saveViewCentre();
    void restoreViewCentre();
    void toggleLock(int mode);
    bool parentVisible() const;

    QGraphicsScene* viewScene = nullptr;
    std::shared_ptr<QPixmap> shownPixmap;
    std::unique_ptr<AnimationSource> animation;
    ViewerPixmapItem pixmapItem;
    QTimer* animationTimer = nullptr;
    QTimer* scaleTimer = nullptr;
    QPoint lastMousePos;
    QPoint pressPos;
    bool expandImage = true;
    bool forceFastScale = false;
    bool loopPlayback = true;
    bool fullscreen = false;
    int mouseInteraction = 0;
    int scrollUpdateInterval = 7;
    int scrollStep = 220;
    double scrollAcceleration = 1.3;
    int scrollDuration = 150;
    float scalingThreshold = 1.0f;
    int fastScalePixels = 2073600;
    int zoomDragThreshold = 4;
    int dragOutThreshold = 10;
    double zoomStep = 0.1;
    double dpr = 1.0;
    float minimumScale = 0.01f;
    float maximumScale = 10.0f;
    float fitWindowScale = 0.125f;
    float expandLimit = 4.0f;
    float lockedScale = 1.0f;
    QPointF relativeCentre;
    int lockMode = 0;
    FrameCallback frameCallback = nullptr;
    void* frameCallbackData = nullptr;
    QPointF zoomAnchorItemPos;
    QPoint zoomAnchorViewPos;
    ImageFitMode currentFitMode = FitWindow;
    ScalingFilter currentFilter = FilterBilinear;
    QTimeLine* hScrollTimeLine = nullptr;
    QTimeLine* vScrollTimeLine = nullptr;
};
