// A simple image display on an existing graphics view: one image at a chosen
// scale, zoom by factors, fit, zoom to a rectangle, rotation with a live preview,
// crop, in-place pixel refresh, and a report of every scroll movement so that two
// displays can scroll in step. The scene lets the user drag the image.
#pragma once

#include <QGraphicsScene>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QRect>

class QGraphicsPixmapItem;
class QGraphicsView;
class IQImageDisplayController;

class IQImageScene : public QGraphicsScene {
    Q_OBJECT
public:
    IQImageScene(QObject* parent, QGraphicsView* view, IQImageDisplayController* controller);
    ~IQImageScene() override;

    bool isDragging() const { return dragging; }

signals:
    void scrollValueChanged(IQImageScene* imageScene, int x, int y);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;

private:
    void emitScrollValues();

    QGraphicsView* view;
    IQImageDisplayController* controller;
    QPointF lastPos;
    bool dragging = false;
    QMetaObject::Connection scrollLinks[2];
};

class IQImageDisplayController : public QObject {
    Q_OBJECT
public:
    IQImageDisplayController(QGraphicsView* view, QObject* parent = nullptr);
    ~IQImageDisplayController() override;

    virtual void setImage(const QImage& image);
    virtual void scaleImage(double factor);
    virtual void setScale(double scale);

    void fitToWindow();
    void zoomToRect(const QRect& rect);
    void setScrollValues(int x, int y);
    // Copies the colour bytes of `pixels` (same size, 4 bytes a pixel) into the
    // image, keeping its fourth byte; a different size is refused.
    void updateImage(const QImage& pixels);
    // Copies the colour bytes of every pixel from a caller's buffer. Refused (the
    // display is still refreshed) when the buffer's width, height or row stride
    // cannot hold the image.
    void updateImageData(const uchar* data, int width, int height, int bytesPerLine, int format);
    void rotateImage(double angle, bool preview);
    void cropToRect(const QRect& rect);
    void refresh();

    const QImage& image() const { return currentImage; }
    const QPixmap& displayedPixmap() const { return displayed; }
    double scale() const { return currentScale; }
    double rotation() const { return currentRotation; }
    double maxScale() const { return maximumScale; }
    IQImageScene* imageScene() const { return scene; }

signals:
    void controllerScrollValueChanged(IQImageDisplayController* displayController, int x, int y);

private slots:
    void onSceneScrollValueChanged(IQImageScene* imageScene, int x, int y);

private:
    void rebuild(double s, double k);
    void adjustScrollBars(double k);
    void refreshFromImage();
    void showDisplayed(bool replaceItem);

    QGraphicsView* view;
    QImage currentImage;
    IQImageScene* scene = nullptr;
    QPixmap displayed;
    double currentScale = 1.0;
    double maximumScale = 2.0;
    double currentRotation = 0.0;
    QGraphicsPixmapItem* item = nullptr;
    QPixmap source;
};
