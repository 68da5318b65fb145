/*
 * Puts an IQImageDisplayController on a small, shown QGraphicsView and checks the pixmap, scale,
 * rotation, image and scroll bars that result. The fixture gives each test a fresh view and
 * controller; the tests load synthetic images, then call the controller or send mouse events
 * straight to its scene. Tests that expect exact scroll values drain the event queue after loading
 * an image and before they move a bar. Loading another image within a test serves as a reset,
 * since scale and rotation start over with it.
 */
#include "IQImageDisplayController.h"

#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The three channels mix x and y differently, so a shifted or cropped copy shows up in a pixel
// comparison: (10, 5) holds red 70, green 25, blue 15. Pass only formats for which setPixel takes
// a colour and not a palette index.
QImage pattern(int w, int h, QImage::Format format = QImage::Format_ARGB32)
{
    QImage img(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgba((x * 7) & 255, (y * 5) & 255, (x + y) & 255, 255));
    return img;
}

// The view is sized and shown before the controller is built on it. At 200 by 150 it is far
// smaller than the 1000 by 800 images, which gives both scroll bars a range to test with.
struct DisplayTest : ::testing::Test {
    QGraphicsView view;
    IQImageDisplayController* ctl = nullptr;
    void SetUp() override
    {
        view.resize(200, 150);
        view.show();
        ctl = new IQImageDisplayController(&view, &view);
        // Delivers the pending show and layout events, so the viewport has its real size before a
        // test reads a page step.
        QApplication::processEvents();
    }
};

// Delivers the event synchronously and past the view, so its effects are visible on return and
// scenePos is used as given. button is the one that changed, buttons the ones held: a drag move
// passes NoButton with LeftButton.
void sendSceneMouse(QGraphicsScene* scene, QEvent::Type type, QPointF scenePos, Qt::MouseButton button,
                    Qt::MouseButtons buttons)
{
    QGraphicsSceneMouseEvent ev(type);
    ev.setScenePos(scenePos);
    ev.setButton(button);
    ev.setButtons(buttons);
    // Qt events start out accepted; clearing the flag leaves acceptance to whatever handles the
    // event.
    ev.setAccepted(false);
    QCoreApplication::sendEvent(scene, &ev);
}

} // namespace

TEST_F(DisplayTest, ScaleRebuildsFromTheSourceAndMovesScrollBars)
{
    ctl->setScale(2.0);  // no image yet: nothing
    EXPECT_DOUBLE_EQ(ctl->scale(), 1.0);

    ctl->setImage(pattern(100, 50));
    ctl->setScale(2.0);
    EXPECT_EQ(ctl->displayedPixmap().size(), QSize(200, 100));
    EXPECT_DOUBLE_EQ(ctl->scale(), 2.0);
    // scaleImage multiplies the current scale, 2.0 * 1.5 = 3.0, and the pixmap size follows from
    // the 100 by 50 source.
    ctl->scaleImage(1.5);
    EXPECT_DOUBLE_EQ(ctl->scale(), 3.0);
    EXPECT_EQ(ctl->displayedPixmap().size(), QSize(300, 150));

    // The centre of the view stays on one image point: value' = k v + (k - 1) page / 2.
    ctl->setImage(pattern(1000, 800));
    QApplication::processEvents();
    QScrollBar* h = view.horizontalScrollBar();
    h->setValue(100);
    // The page step depends on the platform's style, hence it is read and not hard-coded. In the
    // formula k is the new scale over the old, which is 2 only because setImage put the scale back
    // to 1. A page of 185 would give int(200 + 92.5) = 292.
    const int page = h->pageStep();
    ctl->setScale(2.0);
    EXPECT_EQ(h->value(), int(2.0 * 100 + 1.0 * page / 2.0));
}

TEST_F(DisplayTest, ZoomToRectNormalisesCornersAndLimitsTheFactor)
{
    ctl->setImage(pattern(1000, 800));
    // QRect keeps the corners as given, so this one has a width of 100 - 400 + 1 = -299 until it
    // is normalised.
    ctl->zoomToRect(QRect(QPoint(400, 300), QPoint(100, 100)));  // bottom-right first
    const double a = ctl->scale();
    const QPoint scrollA(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value());
    // Zooming multiplies the current scale, so the image is loaded again to give both corner
    // orders the same start.
    ctl->setImage(pattern(1000, 800));
    ctl->zoomToRect(QRect(QPoint(100, 100), QPoint(400, 300)));
    EXPECT_DOUBLE_EQ(ctl->scale(), a);
    EXPECT_EQ(QPoint(view.horizontalScrollBar()->value(), view.verticalScrollBar()->value()), scrollA);

    ctl->setImage(pattern(1000, 800));
    ctl->zoomToRect(QRect(QPoint(10, 10), QPoint(20, 20)));  // would be far above 2
    EXPECT_DOUBLE_EQ(ctl->scale(), 2.0);
    // The limit of 2 holds for one call, not for the total: without a reload the scale goes from
    // 2.0 to 4.0.
    ctl->zoomToRect(QRect(QPoint(10, 10), QPoint(10, 10)));  // no width: the limit applies
    EXPECT_DOUBLE_EQ(ctl->scale(), 4.0);
}

TEST_F(DisplayTest, RotationPreviewDoesNotAccumulate)
{
    ctl->setImage(pattern(120, 60));
    // A preview (true) draws the turned image but leaves rotation() alone, so the next one starts
    // from the same angle. Adding up to 60 degrees would turn a box of about 134 by 112 into one
    // of about 112 by 134, which the size comparison catches.
    ctl->rotateImage(30, true);
    const QSize once = ctl->displayedPixmap().size();
    ctl->rotateImage(30, true);
    EXPECT_EQ(ctl->displayedPixmap().size(), once);
    EXPECT_DOUBLE_EQ(ctl->rotation(), 0.0);

    ctl->rotateImage(30, false);
    ctl->rotateImage(30, false);
    EXPECT_DOUBLE_EQ(ctl->rotation(), 60.0);

    ctl->setImage(pattern(120, 60));
    // Committed turns add up and wrap at a full circle: 200 + 200 = 400 becomes 40.
    ctl->rotateImage(200, false);
    ctl->rotateImage(200, false);
    EXPECT_DOUBLE_EQ(ctl->rotation(), 40.0);
}

TEST_F(DisplayTest, UpdateImageDataChecksTheCallersBuffer)
{
    const QImage start = pattern(5, 3);
    ctl->setImage(start);

    // ARGB32 source rows with padding: the stride is honoured.
    const int stride = 5 * 4 + 12;
    // Each row takes 32 bytes, 20 of pixels and 12 of padding. Pixel (4, 2) therefore starts at
    // byte 2 * 32 + 4 * 4 = 80.
    std::vector<uchar> buf(size_t(stride) * 3, 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            uchar* p = &buf[size_t(y * stride + x * 4)];
            // ARGB32 lies in memory as blue, green, red, alpha on a little-endian machine, so x
            // ends up in blue and y in green.
            p[0] = uchar(x);
            p[1] = uchar(y);
            p[2] = 77;
            p[3] = 0;  // the image keeps its own fourth byte
        }
    ctl->updateImageData(buf.data(), 5, 3, stride, QImage::Format_ARGB32);
    EXPECT_EQ(ctl->image().pixel(4, 2), qRgba(77, 2, 4, 255));

    struct Bad {
        int width, height, bytesPerLine, format;
    };
    const Bad refused[] = {
        { 4, 3, stride, QImage::Format_ARGB32 },   // narrower than the image
        { 5, 2, stride, QImage::Format_ARGB32 },   // fewer rows
        { 5, 3, 5 * 4 - 1, QImage::Format_ARGB32 },// a row does not fit its stride
        { 5, 3, 0, QImage::Format_RGB888 },
        { 5, 3, stride, QImage::Format_Grayscale8 },// other formats copy nothing
    };
    // No pixel of the current image holds 200 in its colour channels, so even a partly copied row
    // would break the comparison below.
    std::vector<uchar> other(size_t(stride) * 3, 200);
    for (const Bad& b : refused) {
        const QImage before = ctl->image();
        ctl->updateImageData(other.data(), b.width, b.height, b.bytesPerLine, b.format);
        EXPECT_EQ(ctl->image(), before) << b.width << "x" << b.height << " " << b.bytesPerLine;
    }

    // RGB888 source, 3 bytes a pixel, rows bytesPerLine apart.
    std::vector<uchar> rgb(size_t(16) * 3, 9);
    ctl->updateImageData(rgb.data(), 5, 3, 16, QImage::Format_RGB888);
    EXPECT_EQ(ctl->image().pixel(0, 0), qRgba(9, 9, 9, 255));
    // A null source has no expectation of its own; returning from the call is the check.
    ctl->updateImageData(nullptr, 5, 3, 16, QImage::Format_RGB888);
}

TEST_F(DisplayTest, DragScrollsAFixedStepPerMove)
{
    ctl->setImage(pattern(1000, 800));
    QApplication::processEvents();
    QScrollBar* h = view.horizontalScrollBar();
    QScrollBar* v = view.verticalScrollBar();
    h->setValue(300);
    v->setValue(300);
    IQImageScene* scene = ctl->imageScene();
    const QPointF start = view.mapToScene(QPoint(50, 50));
    // The image item accepts no presses, so the scene starts a drag.
    sendSceneMouse(scene, QEvent::GraphicsSceneMousePress, start, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(scene->isDragging());
    // One unit to the right moves the horizontal bar by the full step of 10 and leaves the
    // vertical one alone: the direction counts, not the distance.
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, start + QPointF(1, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(h->value(), 290);
    EXPECT_EQ(v->value(), 300);
    // Mapped afresh because the view has scrolled since. The point lies 90 units right of and 100
    // below the last one, yet each bar again moves by just 10.
    const QPointF next = view.mapToScene(QPoint(151, 50 + 100));
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseMove, next, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(h->value(), 280);
    EXPECT_EQ(v->value(), 290);
    sendSceneMouse(scene, QEvent::GraphicsSceneMouseRelease, next, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(scene->isDragging());
}

TEST_F(DisplayTest, TwoDisplaysScrollInStep)
{
    QGraphicsView otherView;
    otherView.resize(200, 150);
    otherView.show();
    // Declared after otherView, so the controller is destroyed before the view it works on.
    IQImageDisplayController other(&otherView);
    ctl->setImage(pattern(1000, 800));
    other.setImage(pattern(1000, 800));
    QApplication::processEvents();
    // The two connections form a loop. The spy's count of 1 shows that the echo from the other
    // display does not make ctl emit again.
    QObject::connect(ctl, &IQImageDisplayController::controllerScrollValueChanged, &other,
                     [&](IQImageDisplayController*, int x, int y) { other.setScrollValues(x, y); });
    QObject::connect(&other, &IQImageDisplayController::controllerScrollValueChanged, ctl,
                     [&](IQImageDisplayController*, int x, int y) { ctl->setScrollValues(x, y); });
    QSignalSpy spy(ctl, &IQImageDisplayController::controllerScrollValueChanged);
    view.horizontalScrollBar()->setValue(123);
    EXPECT_EQ(otherView.horizontalScrollBar()->value(), 123);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(1).toInt(), 123);
}

TEST_F(DisplayTest, CropKeepsTheInclusiveRectangle)
{
    ctl->setImage(pattern(100, 80));
    // Both corners belong to the crop once they are put in order: 30 - 10 + 1 = 21 wide and 20 - 5
    // + 1 = 16 high, with source pixel (10, 5) at the origin.
    ctl->cropToRect(QRect(QPoint(30, 20), QPoint(10, 5)));
    EXPECT_EQ(ctl->image().size(), QSize(21, 16));
    EXPECT_EQ(ctl->image().pixel(0, 0), pattern(100, 80).pixel(10, 5));
}
