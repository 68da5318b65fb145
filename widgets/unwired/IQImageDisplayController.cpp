/*
 * Shows one image in a graphics view and lets the user scroll it by dragging. The pixels live in
 * currentImage, source is the full-size pixmap made from it, and displayed is the scaled pixmap
 * that the scene's item shows. Zooming goes back to source each time, so repeated steps do not add
 * up their smoothing losses. Scroll movements travel the other way: the view's bars notify the
 * scene, which passes both values to the controller, which emits them under its own name. The
 * pixmap and the scene rectangle have to change together, because the scroll range follows that
 * rectangle.
 */
#include "IQImageDisplayController.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QScrollBar>
#include <QTransform>

#include <cmath>
#include <cstring>
#include <limits>

// ---------------------------------------------------------------------------
// Scene

IQImageScene::IQImageScene(QObject* parent, QGraphicsView* view, IQImageDisplayController* controller)
    : QGraphicsScene(parent)
    , view(view)
    , controller(controller)
{
    view->setScene(this);
    // The connections are kept so that the destructor can cut exactly these two.
    scrollLinks[0] = connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
                             &IQImageScene::emitScrollValues);
    scrollLinks[1] = connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
                             &IQImageScene::emitScrollValues);
}

IQImageScene::~IQImageScene()
{
    // Leaving its view moves the view's scroll bars: nothing may reach this
    // scene from them any more. (The view may be gone already; the links then
    // went with its scroll bars.)
    disconnect(scrollLinks[0]);
    disconnect(scrollLinks[1]);
}

// Reads both bars whichever one moved, so a listener gets a complete position each time.
void IQImageScene::emitScrollValues()
{
    emit scrollValueChanged(this, view->horizontalScrollBar()->value(), view->verticalScrollBar()->value());
}

void IQImageScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsScene::mousePressEvent(event);
    // The base class has offered the press to the scene's items first; a drag starts only when
    // none of them took it.
    if (event->isAccepted() || event->button() != Qt::LeftButton)
        return;
    dragging = true;
    // Kept in view coordinates: a drag scrolls the scene, so scene coordinates would shift under a
    // pointer that stands still.
    const QPoint p = view->mapFromScene(event->scenePos());
    lastPos = QPointF(p);
    event->accept();
}

void IQImageScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (dragging) {
        const QPointF p = QPointF(view->mapFromScene(event->scenePos()));
        QScrollBar* h = view->horizontalScrollBar();
        QScrollBar* v = view->verticalScrollBar();
        // A fixed step per move event, in the direction that drags the content
        // with the pointer.
        int dx = 0;
        int dy = 0;
        // Only the sign of the movement counts. A pointer going from x 100 to 103 lowers the
        // horizontal bar by 10, which moves the content right.
        if (p.x() > lastPos.x())
            dx = -10;
        else if (p.x() < lastPos.x())
            dx = 10;
        if (p.y() > lastPos.y())
            dy = -10;
        else if (p.y() < lastPos.y())
            dy = 10;
        lastPos = p;
        if (dy)
            v->setValue(v->value() + dy);
        if (dx)
            h->setValue(h->value() + dx);
    }
    QGraphicsScene::mouseMoveEvent(event);
}

void IQImageScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
    QGraphicsScene::mouseReleaseEvent(event);
}

void IQImageScene::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    QGraphicsScene::wheelEvent(event);
}

// ---------------------------------------------------------------------------
// Controller

IQImageDisplayController::IQImageDisplayController(QGraphicsView* view, QObject* parent)
    : QObject(parent)
    , view(view)
{
    // The scene has no parent; the controller owns it and deletes it in its destructor.
    scene = new IQImageScene(nullptr, view, this);
    maximumScale = 2.0;
    scene->clear();
    item = scene->addPixmap(displayed);
    connect(scene, &IQImageScene::scrollValueChanged, this, &IQImageDisplayController::onSceneScrollValueChanged);
}

IQImageDisplayController::~IQImageDisplayController()
{
    // A scene going away detaches itself from the views that still show it;
    // the view itself may already be gone when the controller is its child.
    delete scene;
}

void IQImageDisplayController::onSceneScrollValueChanged(IQImageScene*, int x, int y)
{
    emit controllerScrollValueChanged(this, x, y);
}

// With replaceItem, clear() deletes every item in the scene, the old pixmap item included, so item
// must be set again at once.
void IQImageDisplayController::showDisplayed(bool replaceItem)
{
    if (replaceItem) {
        scene->clear();
        item = scene->addPixmap(displayed);
    }
    scene->setSceneRect(displayed.rect());
}

// A new image starts over at scale 1 and rotation 0, whatever was shown before.
void IQImageDisplayController::setImage(const QImage& image)
{
    currentImage = image;
    source = QPixmap::fromImage(currentImage);
    displayed = source;
    showDisplayed(true);
    currentRotation = 0.0;
    currentScale = 1.0;
}

// For example, a width of 101 at scale 0.5 gives 50.5 + 0.5, so 51.
static QSize scaledSize(const QPixmap& p, double s)
{
    // Nearest integer, halves going up.
    return QSize(int(std::floor(p.width() * s + 0.5)), int(std::floor(p.height() * s + 0.5)));
}

// Keeps the point in the middle of the view in the middle after zooming by k. With value 100, page
// 400 and k = 2 the new value is 200 + 200 = 400: the middle moves from 300 to 600, twice as far.
// A bar limits the result to its range.
void IQImageDisplayController::adjustScrollBars(double k)
{
    for (QScrollBar* bar : { view->horizontalScrollBar(), view->verticalScrollBar() }) {
        const double value = k * bar->value() + (k - 1.0) * bar->pageStep() / 2.0;
        bar->setValue(int(std::trunc(value)));
    }
}

// s is the whole scale measured from source, while k is used only to move the scroll bars.
void IQImageDisplayController::rebuild(double s, double k)
{
    displayed = source.scaled(scaledSize(source, s), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (item) {
        // removeItem gives the item back to the caller, hence the delete. Unlike clear(), this
        // leaves other items in the scene alone.
        scene->removeItem(item);
        delete item;
    }
    item = scene->addPixmap(displayed);
    item->setZValue(-1);
    scene->setSceneRect(displayed.rect());
    // Comes after the scene rectangle is set, so that the bars already have the range of the new
    // size.
    adjustScrollBars(k);
}

void IQImageDisplayController::setScale(double s)
{
    if (currentImage.isNull())
        return;
    currentScale = s;
    rebuild(s, s);
}

// Factors multiply: 1.5 followed by 2 shows source at scale 3.
void IQImageDisplayController::scaleImage(double factor)
{
    currentScale *= factor;
    rebuild(currentScale, factor);
}

// Going back to scale 1 first makes displayed as large as source, so f is measured from the full
// size. A 1000 x 1000 image in an 800 x 600 view gets 0.8 from the width; 800 is too high, so f
// becomes 600 / 1000 = 0.6.
void IQImageDisplayController::fitToWindow()
{
    currentScale = 1.0;
    scaleImage(1.0);
    if (displayed.width() <= 0 || displayed.height() <= 0)
        return;
    const double vw = view->width();
    const double vh = view->height();
    double f = vw / displayed.width();
    if (displayed.height() * f > vh)
        f = vh / displayed.height();
    scaleImage(f);
}

// The rectangle is in pixels of the displayed pixmap, its corners in either order. In an 800 x 600
// view, x 100 to 300 and y 50 to 150 give f = 4, capped to 2, and the bars go to 200 and 100.
void IQImageDisplayController::zoomToRect(const QRect& rect)
{
    const int x1 = std::min(rect.left(), rect.right());
    const int x2 = std::max(rect.left(), rect.right());
    const int y1 = std::min(rect.top(), rect.bottom());
    const int y2 = std::max(rect.top(), rect.bottom());
    // A rectangle without width asks for no limit from the width; the limit
    // to the largest scale then applies.
    double f = (x2 > x1) ? double(view->width()) / (x2 - x1) : std::numeric_limits<double>::infinity();
    if (y2 > y1 && (y2 - y1) * f > view->height())
        f = double(view->height()) / (y2 - y1);
    f = std::min(f, maximumScale);
    scaleImage(f);
    // Set after scaleImage, which has its own idea of the scroll position and first has to enlarge
    // the range.
    view->horizontalScrollBar()->setValue(int(std::trunc(x1 * f)));
    view->verticalScrollBar()->setValue(int(std::trunc(y1 * f)));
}

// Each bar that changes reports at once, so moving both sends two reports, the first with the new
// y and the old x. A bar already at its value reports nothing, which lets two linked displays
// settle.
void IQImageDisplayController::setScrollValues(int x, int y)
{
    view->verticalScrollBar()->setValue(y);
    view->horizontalScrollBar()->setValue(x);
}

void IQImageDisplayController::refreshFromImage()
{
    source = QPixmap::fromImage(currentImage);
    displayed = source;
    if (item)
        item->setPixmap(displayed);
    // A factor of 1 leaves scale and scroll position alone but makes displayed again from the new
    // source.
    scaleImage(1.0);
    scene->update();
}

void IQImageDisplayController::updateImage(const QImage& pixels)
{
    if (pixels.size() == currentImage.size() && pixels.depth() == 32 && currentImage.depth() == 32) {
        for (int y = 0; y < currentImage.height(); ++y) {
            const uchar* src = pixels.constScanLine(y);
            // scanLine detaches currentImage when its data is shared, so the image handed to
            // setImage is not written to.
            uchar* dst = currentImage.scanLine(y);
            for (int x = 0; x < currentImage.width(); ++x) {
                // Colour bytes only: the image's own fourth byte stays.
                std::memcpy(dst + 4 * x, src + 4 * x, 3);
            }
        }
    }
    refreshFromImage();
}

void IQImageDisplayController::updateImageData(const uchar* data, int width, int height, int bytesPerLine,
                                               int format)
{
    // A null image has an invalid format and returns here too, without a refresh.
    const QImage::Format own = currentImage.format();
    if (own != QImage::Format_ARGB32 && own != QImage::Format_RGB888)
        return;
    // A size of 0 marks a format that cannot be read and makes the check below fail.
    const int srcPixel = (format == QImage::Format_ARGB32) ? 4 : (format == QImage::Format_RGB888 ? 3 : 0);
    // The caller's buffer must hold every pixel of the image: its width and
    // height at least the image's, and a stride that holds a row.
    const bool fits = data && srcPixel && width >= currentImage.width() && height >= currentImage.height() &&
                      bytesPerLine > 0 && qint64(bytesPerLine) >= qint64(width) * srcPixel;
    if (fits) {
        const int dstPixel = (own == QImage::Format_ARGB32) ? 4 : 3;
        for (int y = 0; y < currentImage.height(); ++y) {
            // The offset is computed in 64 bits, so a large buffer does not overflow an int.
            const uchar* src = data + qint64(y) * bytesPerLine;
            uchar* dst = currentImage.scanLine(y);
            for (int x = 0; x < currentImage.width(); ++x)
                std::memcpy(dst + dstPixel * x, src + srcPixel * x, 3);
        }
    }
    refreshFromImage();
}

// The calls apply to a point in reverse order: the centre moves to the origin, the turn happens,
// and the centre moves back.
static QTransform rotationAbout(const QSize& size, double degrees)
{
    QTransform t;
    t.translate(size.width() / 2, size.height() / 2);
    t.rotate(degrees, Qt::ZAxis);
    t.translate(-(size.width() / 2), -(size.height() / 2));
    return t;
}

// Starts from currentImage at each call, so turns do not degrade one another. A preview changes
// only what is shown; otherwise the angle is added to currentRotation and source is turned at full
// size, so later zooming keeps the rotation. From 300, a turn by 90 gives 390, wrapped to 30.
void IQImageDisplayController::rotateImage(double angle, bool preview)
{
    const QPixmap whole = QPixmap::fromImage(currentImage);
    const QPixmap p = whole.scaled(scaledSize(whole, currentScale), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    double a = currentRotation + angle;
    if (a > 360.0)
        a -= 360.0;
    displayed = p.transformed(rotationAbout(p.size(), a), Qt::FastTransformation);
    showDisplayed(true);
    if (!preview) {
        currentRotation += angle;
        if (currentRotation > 360.0)
            currentRotation -= 360.0;
        source = whole.transformed(rotationAbout(whole.size(), currentRotation), Qt::FastTransformation);
    }
}

// Cuts from the displayed pixmap, so its scale and rotation become part of the new image. Both
// corners are included: x 10 to 19 is ten pixels wide.
void IQImageDisplayController::cropToRect(const QRect& rect)
{
    const QPoint a(std::min(rect.left(), rect.right()), std::min(rect.top(), rect.bottom()));
    const QPoint b(std::max(rect.left(), rect.right()), std::max(rect.top(), rect.bottom()));
    setImage(displayed.copy(QRect(a, b)).toImage());
}

// Only repaints; no pixmap is made again.
void IQImageDisplayController::refresh()
{
    view->viewport()->update();
}
