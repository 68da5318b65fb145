/*
 * Drives an ImageViewerV2 in a small window and checks its scale, fit mode, position, signals and
 * the pixels it paints. Most tests show a plain pixmap, change the view through the public calls
 * and compare with numbers worked out from the sizes of picture and view. Playback is tested with
 * a fake animation source that hands out coloured frames and can be told to fail at one of them.
 * Layout and timers need the event loop, so tests process events before they look at results that
 * arrive later.
 */
#include "ImageViewerV2.h"
#include "ScaledCopyMaker.h"
#include "viewer_fixture.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// A new window and viewer are made for each test. The viewer has host as its parent and is deleted
// with it. Unless a test resizes it, the view is 400 x 300, and the expected scales below rest on
// that.
struct ViewerTest : ::testing::Test {
    QWidget host;
    ImageViewerV2* v = nullptr;
    void SetUp() override
    {
        host.resize(400, 300);
        v = new ImageViewerV2(&host);
        v->setGeometry(0, 0, 400, 300);
        host.show();
        v->show();
        QApplication::processEvents();
    }
};

TEST_F(ViewerTest, InitialStateBeforeAnyPicture)
{
    // A separate viewer that is neither shown nor resized, so these are the values it is built
    // with, before any layout or picture has had a say.
    ImageViewerV2 fresh;
    EXPECT_FLOAT_EQ(fresh.minScale(), 0.01f);
    EXPECT_FLOAT_EQ(fresh.maxScale(), 10.0f);
    EXPECT_FLOAT_EQ(fresh.fitWindowScaleValue(), 0.125f);
    EXPECT_FLOAT_EQ(fresh.currentScale(), 1.0f);
    EXPECT_FALSE(fresh.hasImage());
    EXPECT_TRUE(fresh.imageFitsUnscaled());
    EXPECT_EQ(fresh.sourceSize(), QSize(0, 0));
    EXPECT_EQ(fresh.fitMode(), FitWindow);
}

TEST_F(ViewerTest, LargePictureOpensAtFitAndStaysWithinRange)
{
    QSignalSpy range(v, &ImageViewerV2::scaleRangeChanged);
    v->showImage(solidPixmap(1600, 900));
    ASSERT_TRUE(v->hasImage());
    // Fitting takes the smaller of the two ratios: 400 / 1600 = 0.25 and 300 / 900 = 0.33, so
    // 0.25. For a picture larger than the view this is also the least scale, as the range signal
    // confirms.
    EXPECT_FLOAT_EQ(v->currentScale(), 0.25f);
    EXPECT_EQ(v->fitMode(), FitWindow);
    ASSERT_FALSE(range.isEmpty());
    EXPECT_DOUBLE_EQ(range.last().at(0).toDouble(), 0.25);
    EXPECT_DOUBLE_EQ(range.last().at(1).toDouble(), 10.0);

    // A step out would give 0.25 * 0.8 = 0.2, below the least scale. The scale is held there, and
    // the mode stays FitWindow and does not turn into a free zoom.
    v->zoomOut();
    EXPECT_FLOAT_EQ(v->currentScale(), 0.25f);
    EXPECT_EQ(v->fitMode(), FitWindow);

    v->zoom(9.0f);
    // The spy is set up after zoom(9) so that it counts just the two steps that follow. The first
    // would reach 9 * 1.2 = 10.8 and is cut to 10.
    QSignalSpy scale(v, &ImageViewerV2::scaleChanged);
    v->zoomIn();
    EXPECT_FLOAT_EQ(v->currentScale(), 10.0f);
    v->zoomIn();
    EXPECT_FLOAT_EQ(v->currentScale(), 10.0f);
    EXPECT_EQ(scale.count(), 2); // emitted also when the limit holds the scale
    EXPECT_EQ(v->fitMode(), FitFree);
}

TEST_F(ViewerTest, ZoomStepsAndFitWindowReturn)
{
    v->showImage(solidPixmap(1600, 900));
    v->setFitOriginal();
    EXPECT_FLOAT_EQ(v->currentScale(), 1.0f);
    v->zoomIn();
    v->zoomOut();
    // A step in and a step out do not cancel: 1.2 * 0.8 = 0.96. The expected value repeats the
    // rounding to float after each step, and since 0.96 is neither fit the mode is free.
    EXPECT_FLOAT_EQ(v->currentScale(), float(double(float(1.0 * 1.2)) * 0.8));
    EXPECT_EQ(v->fitMode(), FitFree);

    v->setFitWindow();
    v->zoomIn();
    EXPECT_FLOAT_EQ(v->currentScale(), float(0.25 * 1.2));
    v->zoomOut(); // 0.24 is below the minimum
    EXPECT_FLOAT_EQ(v->currentScale(), 0.25f);
    EXPECT_EQ(v->fitMode(), FitWindow);
}

TEST_F(ViewerTest, SmallPictureExpandsToLimitOrStaysAtActualSize)
{
    struct Case { int w, h; bool expand; float scale; };
    // 200 x 100 has ratios of 2 and 3, so it grows to 2. 50 x 30 has 8 and 10 and would grow to 8,
    // but enlarging stops at 4. Without expanding, a small picture stays at 1.
    const Case cases[] = {
        { 200, 100, true, 2.0f },   // fills the width
        { 50, 30, true, 4.0f },     // capped by the expand limit
        { 200, 100, false, 1.0f },
    };
    for (const Case& c : cases) {
        v->setExpandImage(c.expand);
        v->showImage(solidPixmap(c.w, c.h));
        EXPECT_FLOAT_EQ(v->currentScale(), c.scale) << c.w << "x" << c.h << " expand " << c.expand;
        // For pictures smaller than the view the least scale is 1 and not the fitting scale,
        // whether they are expanded or not.
        EXPECT_FLOAT_EQ(v->minScale(), 1.0f);
        // Centred in the view.
        const QRect r = v->scaledImageRect();
        // The view's centre is (200, 150). QRect's right() and bottom() are the last pixel inside,
        // which together with rounding explains the tolerance.
        EXPECT_NEAR((r.left() + r.right()) / 2.0, 200.0, 1.5);
        EXPECT_NEAR((r.top() + r.bottom()) / 2.0, 150.0, 1.5);
    }
}

// A picture one pixel thin fitted to the view is less than a pixel thick on
// screen; it is still drawn, one device pixel thick, where it lies.
TEST_F(ViewerTest, ThinPictureAtFitIsStillShown)
{
    // At fit these come out at 0.3, 0.4 and 0.2 pixels thick: 300 / 1000, 400 / 1000, and 2 * 300
    // / 3000.
    const QSize sizes[] = { { 1, 1000 }, { 1000, 1 }, { 2, 3000 } };
    for (const QSize& size : sizes) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        v->showImage(solidPixmap(size.width(), size.height(), Qt::white));
        ASSERT_EQ(v->fitMode(), FitWindow);
        const QRectF r = v->scene()->items().first()->sceneBoundingRect(); // scene units are view pixels
        ASSERT_TRUE(r.width() < 1.0 || r.height() < 1.0);
        const QImage g = v->viewport()->grab().toImage();
        // White on a dark view makes the line countable. The exact count catches a line that is
        // missing, one spread over two rows or columns, and one so faint that it falls under the
        // threshold.
        int lit = 0;
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width(); ++x)
                if (qGray(g.pixel(x, y)) > 128)
                    ++lit;
        // A line across the whole view's height (or width), one pixel thick.
        EXPECT_EQ(lit, size.width() < size.height() ? g.height() : g.width());
    }
}

TEST_F(ViewerTest, FitWidthShowsTopOfTallPictureAndCentresWideOne)
{
    // 400 / 800 = 0.5 makes the picture 1200 high, more than the view's 300, so it opens at its
    // top. The next one is 100 high at 0.25 and is centred instead.
    v->showImage(solidPixmap(800, 2400));
    v->setFitWidth();
    EXPECT_FLOAT_EQ(v->currentScale(), 0.5f);
    EXPECT_EQ(v->scaledImageRect().top(), 0);

    v->showImage(solidPixmap(1600, 400));
    v->setFitWidth();
    EXPECT_FLOAT_EQ(v->currentScale(), 0.25f);
    const QRect r = v->scaledImageRect();
    EXPECT_NEAR((r.top() + r.bottom()) / 2.0, 150.0, 1.5);
}

// Fit width fills the view from its first column to its last, also when the
// view's width is odd or the scale not exact in float, and shows the top.
TEST_F(ViewerTest, FitWidthCoversEveryColumnOfTheView)
{
    // The grey the view shows where no picture lies. A pixel of this colour at an edge means that
    // the picture stops short of it.
    const QRgb background = qRgb(0x22, 0x22, 0x22);
    for (int width : { 800, 801, 803, 643 }) {
        // All three are taller than the view at these widths, so the top row must be covered as
        // well. The lowest is 4000 x 2000 at a width of 643, with 2000 * 643 / 4000 = 321 against
        // 300.
        for (QSize picture : { QSize(4000, 2000), QSize(641, 2000), QSize(1000, 3000) }) {
            SCOPED_TRACE(QString("%1 wide, %2x%3").arg(width).arg(picture.width()).arg(picture.height()).toStdString());
            host.resize(width, 300);
            v->setGeometry(0, 0, width, 300);
            QApplication::processEvents();
            v->showImage(solidPixmap(picture.width(), picture.height()));
            v->setFitWidth();
            const QImage g = v->viewport()->grab().toImage();
            EXPECT_NE(g.pixel(0, g.height() / 2), background);
            EXPECT_NE(g.pixel(g.width() - 1, g.height() / 2), background);
            EXPECT_NE(g.pixel(g.width() / 2, 0), background);
        }
    }
}

// Fit window fills the view across the direction the picture is limited in,
// to the first and last device pixel, with views of odd size and scales not
// exact in float; a zoom in and back out to the fit leaves it so.
TEST_F(ViewerTest, FitWindowCoversTheViewAcrossItsFittedDirection)
{
    const QRgb background = qRgb(0x22, 0x22, 0x22);
    // fillsWidth says which ratio is the smaller one. For a 643 x 481 view, 641 x 379 gives 1.003
    // across and 1.27 down, so the width is filled; 379 x 641 gives 1.70 and 0.75, so the height
    // is.
    const struct {
        QSize view;
        QSize picture;
        bool fillsWidth;
    } cases[] = {
        { { 800, 300 }, { 4000, 1000 }, true },
        { { 801, 301 }, { 4000, 1000 }, true },
        { { 803, 503 }, { 1000, 4000 }, false },
        { { 643, 481 }, { 641, 379 }, true },
        { { 643, 481 }, { 379, 641 }, false },
    };
    for (const auto& c : cases) {
        for (bool zoomedBack : { false, true }) {
            SCOPED_TRACE(QString("%1x%2 view, %3x%4 picture, zoomed back %5")
                             .arg(c.view.width()).arg(c.view.height())
                             .arg(c.picture.width()).arg(c.picture.height())
                             .arg(zoomedBack).toStdString());
            host.resize(c.view);
            v->setGeometry(QRect(QPoint(0, 0), c.view));
            QApplication::processEvents();
            v->showImage(solidPixmap(c.picture.width(), c.picture.height()));
            // The steps in and out multiply to 0.96 and need not end at the fit. Zooming to the
            // exact fit value must bring back FitWindow, with the same coverage as a picture that
            // was just opened.
            if (zoomedBack) {
                v->zoomIn();
                v->zoomOut();
                v->zoom(v->fitWindowScaleValue());
            }
            ASSERT_EQ(v->fitMode(), FitWindow);
            const QImage g = v->viewport()->grab().toImage();
            // Bars may remain in the other direction, so just the two edges of the fitted one are
            // looked at.
            if (c.fillsWidth) {
                EXPECT_NE(g.pixel(0, g.height() / 2), background);
                EXPECT_NE(g.pixel(g.width() - 1, g.height() / 2), background);
            } else {
                EXPECT_NE(g.pixel(g.width() / 2, 0), background);
                EXPECT_NE(g.pixel(g.width() / 2, g.height() - 1), background);
            }
        }
    }
}

// However long a picture is, at the largest zoom every part of it can be
// scrolled to: panned all the way, its edges come to the view's edges. Fit
// width still opens a very tall strip at its top.
TEST_F(ViewerTest, VeryLongPicturesCanBePannedToTheirEdgesAtTheLargestZoom)
{
    for (QSize size : { QSize(30000, 40), QSize(40, 30000) }) {
        SCOPED_TRACE(size.width());
        v->showImage(solidPixmap(size.width(), size.height()));
        v->zoom(10.0f);
        ASSERT_FLOAT_EQ(v->currentScale(), 10.0f);
        // At scale 10 the long side measures 300000 pixels, so a move of a million is bound to run
        // into the limit, wherever the picture was before.
        v->scrollTo(v->horizontalScrollBar()->value() - 1000000, v->verticalScrollBar()->value() - 1000000);
        QRect r = v->scaledImageRect();
        EXPECT_EQ(size.width() > size.height() ? r.left() : r.top(), 0);
        v->scrollTo(v->horizontalScrollBar()->value() + 1000000, v->verticalScrollBar()->value() + 1000000);
        r = v->scaledImageRect();
        EXPECT_EQ(size.width() > size.height() ? r.right() : r.bottom(), size.width() > size.height() ? 400 : 300);
    }
    v->showImage(solidPixmap(2, 60000));
    v->setFitWidth();
    // Filling the width would take 400 / 2 = 200. The scale stops at 4, the limit that also holds
    // for small pictures that are expanded.
    EXPECT_FLOAT_EQ(v->currentScale(), 4.0f);
    EXPECT_EQ(v->scaledImageRect().top(), 0);
}

TEST_F(ViewerTest, ResultReplacesPictureKeepingZoomAndPosition)
{
    v->showImage(solidPixmap(1600, 900));
    v->setFitOriginal();
    // Moves off the starting position, so that a result which recentred the picture would show up
    // in the checks below.
    v->scrollTo(v->horizontalScrollBar()->value() + 300, v->verticalScrollBar()->value() + 100);
    const QRect before = v->scaledImageRect();
    const int h = v->horizontalScrollBar()->value();
    // Unlike showImage(), which opens a picture at its fit, this swaps in a result of the same
    // size and leaves scale, position and mode as they are.
    v->setScaledPixmap(solidPixmap(1600, 900, Qt::blue));
    EXPECT_FLOAT_EQ(v->currentScale(), 1.0f);
    EXPECT_EQ(v->scaledImageRect(), before);
    EXPECT_EQ(v->horizontalScrollBar()->value(), h);
    EXPECT_EQ(v->pixmap()->toImage().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(v->fitMode(), FitOriginal);

    // Null pictures are refused and change nothing.
    v->setScaledPixmap(nullptr);
    // Two kinds of null are covered: no pixmap at all, and a pixmap object that is itself null.
    v->setScaledPixmap(std::unique_ptr<QPixmap>(new QPixmap));
    EXPECT_EQ(v->pixmap()->toImage().pixelColor(0, 0), QColor(Qt::blue));
    // Here a null pointer does have an effect: showImage() leaves the viewer without a picture.
    v->showImage(nullptr);
    EXPECT_FALSE(v->hasImage());
}

// A view that grows raises its least scale (the picture fitting it). A free
// zoom below that is raised to it, so the picture never shows smaller than
// fitting the view; a zoom above it stays as the user left it.
TEST_F(ViewerTest, GrowingViewRaisesAZoomBelowItsLeastScale)
{
    // At 400 x 300 the least scale is 0.25, so both zooms are allowed at first. At 800 x 600 it is
    // the smaller of 800 / 1600 = 0.5 and 600 / 900 = 0.67, which overtakes 0.3 but not 0.6. The
    // raised zoom now equals the fit, so its mode becomes FitWindow.
    const struct {
        const char* name;
        float zoomed;
        float expected;
        ImageFitMode mode;
    } cases[] = {
        { "below the new least scale", 0.3f, 0.5f, FitWindow },
        { "above it", 0.6f, 0.6f, FitFree },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The second pass starts with the view still at 800 x 600, so it is made small again
        // before the picture opens.
        v->setGeometry(0, 0, 400, 300);
        QApplication::processEvents();
        v->showImage(solidPixmap(1600, 900));
        v->zoom(c.zoomed);
        ASSERT_EQ(v->fitMode(), FitFree);
        host.resize(800, 600);
        v->setGeometry(0, 0, 800, 600);
        QApplication::processEvents();
        EXPECT_FLOAT_EQ(v->minScale(), 0.5f);
        EXPECT_FLOAT_EQ(v->currentScale(), c.expected);
        EXPECT_EQ(v->fitMode(), c.mode);
        if (c.mode == FitWindow) {
            // Fitting the view, centred in it.
            const QRect r = v->scaledImageRect();
            EXPECT_NEAR(r.left(), 0, 1);
            EXPECT_NEAR(r.right(), 799, 1);
        }
    }
}

TEST_F(ViewerTest, PanningKeepsPictureAgainstItsEdges)
{
    v->showImage(solidPixmap(1600, 900));
    v->setFitOriginal();
    // Far past the right and bottom edges: the picture's corner stays at the view's.
    v->scrollTo(v->horizontalScrollBar()->value() + 5000, v->verticalScrollBar()->value() + 5000);
    QRect r = v->scaledImageRect();
    EXPECT_EQ(r.right(), 400);
    EXPECT_EQ(r.bottom(), 300);
    // At scale 1 the picture can move by 1600 - 400 = 1200 across and 900 - 300 = 600 down, so
    // this goes well past the left and top edges even from the far corner.
    v->scrollTo(v->horizontalScrollBar()->value() - 9000, v->verticalScrollBar()->value() - 9000);
    r = v->scaledImageRect();
    EXPECT_EQ(r.left(), 0);
    EXPECT_EQ(r.top(), 0);
}

TEST_F(ViewerTest, RepeatedScrollStepsAccelerate)
{
    v->showImage(solidPixmap(1600, 9000));
    v->setFitOriginal();
    // Starts from the top, so that the two steps have their full way to go and are not cut short
    // by the lower edge.
    v->scrollTo(v->horizontalScrollBar()->value(), v->verticalScrollBar()->value() - 100000);
    const int start = v->verticalScrollBar()->value();
    v->scrollDown();
    spin(20);
    v->scrollDown();
    spin(400);
    // The first step is 220 long and the second, coming soon after it, 1.3 times that: 286. The
    // sum also shows that the second step adds to the first even if that is still moving.
    EXPECT_EQ(v->verticalScrollBar()->value(), start + 220 + 286);
}

TEST_F(ViewerTest, ScalingRequestsAndScaledCopies)
{
    QSignalSpy req(v, &ImageViewerV2::scalingRequested);
    v->showImage(solidPixmap(1600, 900));
    ASSERT_FALSE(req.isEmpty());
    // The request carries the size on screen: 1600 * 0.25 by 900 * 0.25.
    EXPECT_EQ(req.last().at(0).toSize(), QSize(400, 225));

    // The cache key ties a scaled copy to the pixmap it was made from. A copy that arrives with
    // another key is refused, which matters when a picture changes while its copy is still being
    // made.
    const qint64 key = v->pixmap()->cacheKey();
    v->setScaledCopy(*solidPixmap(400, 225), key + 12345, 0.25f); // another picture's copy
    EXPECT_FALSE(v->hasScaledCopy());
    v->setScaledCopy(*solidPixmap(400, 225), key, 0.25f);
    EXPECT_TRUE(v->hasScaledCopy());

    // No requests at actual size.
    req.clear();
    v->setFitOriginal();
    EXPECT_TRUE(req.isEmpty());
    // A new picture drops the copy made for the old one.
    v->setScaledPixmap(solidPixmap(1600, 900, Qt::red));
    EXPECT_FALSE(v->hasScaledCopy());
}

TEST_F(ViewerTest, CopyMakerAnswersRequestsAndPaintingMatches)
{
    ScaledCopyMaker* maker = new ScaledCopyMaker(v);
    // The picture is made of blocks of 100 pixels whose red tells the column and whose green tells
    // the row, so a sampled colour shows which part of the picture was painted there.
    QImage img(1600, 900, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, qRgb((x / 100) * 15, (y / 100) * 25, 90));
    v->showImage(std::unique_ptr<QPixmap>(new QPixmap(QPixmap::fromImage(img))));
    // The copy has to be in place before the view is grabbed, or the pixels checked would not come
    // from it.
    maker->waitForDone();
    ASSERT_TRUE(v->hasScaledCopy());
    // The view painted from the copy shows the picture where it belongs.
    const QImage shot = v->viewport()->grab().toImage();
    const QRect r = v->scaledImageRect();
    const QColor c = shot.pixelColor(r.left() + 12, r.top() + 12); // inside block (0, 0)
    EXPECT_NEAR(c.red(), 0, 2);
    EXPECT_NEAR(c.blue(), 90, 2);
    // At 0.25 a block is 25 pixels wide, so 387 / 25 gives column 15 and 212 / 25 row 8. That
    // makes red 15 * 15 = 225 and green 8 * 25 = 200. Both points lie near the middle of a block,
    // away from blended borders.
    const QColor d = shot.pixelColor(r.left() + 387, r.top() + 212); // block (15, 8)
    EXPECT_NEAR(d.red(), 225, 2);
    EXPECT_NEAR(d.green(), 200, 2);
}

TEST_F(ViewerTest, DragOutFromFittingPicture)
{
    // This picture fits in the view, so there is nothing to pan and a drag can mean taking the
    // picture out.
    v->showImage(solidPixmap(200, 100));
    QSignalSpy out(v, &ImageViewerV2::draggedOut);
    // Follows Qt's rule for mouse events: a move names no button as its cause, while the buttons
    // held down are passed separately in b.
    auto send = [&](QEvent::Type t, QPoint p, Qt::MouseButtons b) {
        QMouseEvent e(t, p, v->viewport()->mapToGlobal(p), t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      b, Qt::NoModifier);
        QApplication::sendEvent(v->viewport(), &e);
    };
    send(QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(105, 100), Qt::LeftButton);
    // Five pixels from the press is still too little to be a drag; eleven is enough. After that a
    // further move of a single pixel signals again.
    EXPECT_EQ(out.count(), 0);
    send(QEvent::MouseMove, QPoint(111, 100), Qt::LeftButton);
    EXPECT_EQ(out.count(), 1);
    send(QEvent::MouseMove, QPoint(112, 100), Qt::LeftButton);
    EXPECT_EQ(out.count(), 2);
    send(QEvent::MouseButtonRelease, QPoint(112, 100), Qt::NoButton);
}

TEST_F(ViewerTest, LockZoomCarriesScaleToNextPicture)
{
    v->showImage(solidPixmap(1600, 900));
    v->setFitOriginal();
    v->zoomIn();
    v->toggleLockZoom();
    EXPECT_TRUE(v->lockZoomEnabled());
    v->showImage(solidPixmap(1200, 1200));
    // Without the lock the new picture would open at 300 / 1200 = 0.25. The lock carries over 1.0
    // * 1.2 from the picture before, and the free mode with it.
    EXPECT_FLOAT_EQ(v->currentScale(), 1.2f);
    EXPECT_EQ(v->fitMode(), FitFree);
    v->toggleLockZoom();
    EXPECT_FALSE(v->lockZoomEnabled());
}

// ---------------------------------------------------------------------------
// Animation playback

struct FakeAnimation : AnimationSource {
    int frames;
    int current = 0;
    int failAt = -1;
    QList<QSize> sizes;
    explicit FakeAnimation(int n) : frames(n) {}
    bool isValid() const override { return frames > 0; }
    int frameCount() const override { return frames; }
    int currentFrameNumber() const override { return current; }
    bool jumpToFrame(int f) override { current = f; return true; }
    bool jumpToNextFrame() override
    {
        // A refused advance leaves current where it was, on the frame before the failing one; the
        // tests rely on that number.
        if (current + 1 == failAt)
            return false;
        ++current;
        return true;
    }
    QPixmap currentPixmap() const override
    {
        // Frames without an entry in sizes are 40 x 30, so a test lists sizes just when they
        // matter.
        QSize s = current < sizes.size() ? sizes[current] : QSize(40, 30);
        QPixmap p(s);
        p.fill(QColor(current * 20, 0, 0));
        return p;
    }
    int nextFrameDelay() const override { return 10; }
    QString lastErrorString() const override { return "broken frame"; }
};

TEST_F(ViewerTest, AnimationSingleFrameDoesNotPlay)
{
    QSignalSpy paused(v, &ImageViewerV2::animationPaused);
    std::unique_ptr<AnimationSource> a(new FakeAnimation(1));
    v->showAnimation(a);
    EXPECT_TRUE(v->isAnimation());
    EXPECT_TRUE(v->hasImage());
    v->startAnimation();
    // A single frame has nothing to play, so even an explicit start must not announce a change of
    // the playing state.
    EXPECT_EQ(paused.count(), 0);
}

TEST_F(ViewerTest, AnimationPlaysToEndWithoutLoop)
{
    QSignalSpy frames(v, &ImageViewerV2::frameChanged);
    QSignalSpy finished(v, &ImageViewerV2::playbackFinished);
    QSignalSpy paused(v, &ImageViewerV2::animationPaused);
    QSignalSpy duration(v, &ImageViewerV2::durationChanged);
    // Looping is switched off before the animation is shown, because showing it starts playback
    // without a call to startAnimation().
    v->setLoopPlayback(false);
    std::unique_ptr<AnimationSource> a(new FakeAnimation(3));
    v->showAnimation(a);
    ASSERT_EQ(duration.count(), 1);
    EXPECT_EQ(duration.first().at(1).toInt(), 3);
    spinUntil([&] { return !finished.isEmpty(); });
    spin(50); // nothing more after the end
    EXPECT_EQ(finished.count(), 1);
    ASSERT_GE(frames.count(), 3);
    EXPECT_EQ(frames.last().at(0).toInt(), 2); // the last frame stays shown
    EXPECT_TRUE(paused.last().at(0).toBool());
}

TEST_F(ViewerTest, AnimationSeekingAndStepping)
{
    auto* fake = new FakeAnimation(8);
    std::unique_ptr<AnimationSource> a(fake);
    v->showAnimation(a);
    // Playback is stopped first, as a timer tick between a seek and its check would move the
    // frame.
    v->stopAnimation();
    QSignalSpy frames(v, &ImageViewerV2::frameChanged);
    EXPECT_TRUE(v->showAnimationFrame(5));
    EXPECT_EQ(fake->current, 5);
    frames.clear();
    // Asking for the frame already shown succeeds but sends no signal. The spy was cleared above
    // so that the earlier seek does not count.
    EXPECT_TRUE(v->showAnimationFrame(5));
    EXPECT_EQ(frames.count(), 0);
    EXPECT_TRUE(v->showAnimationFrame(2));
    EXPECT_EQ(fake->current, 2);
    // Valid frames are 0 to 7, so these are one past each end. The steps after them, in contrast,
    // wrap around: back from 0 to 7 and on from 7 to 0.
    EXPECT_FALSE(v->showAnimationFrame(8));
    EXPECT_FALSE(v->showAnimationFrame(-1));
    v->showAnimationFrame(0);
    v->prevFrame();
    EXPECT_EQ(fake->current, 7);
    v->nextFrame();
    EXPECT_EQ(fake->current, 0);
    // A failed advance shows the frame reached so far.
    fake->failAt = 4;
    // Seeking forward goes frame by frame: from 0 it passes 1, 2 and 3, and the advance to 4 is
    // refused. The call still returns true, with frame 3 shown.
    EXPECT_TRUE(v->showAnimationFrame(6));
    EXPECT_EQ(fake->current, 3);
}

// Lines written to Qt's message log while one is installed.
QStringList* loggedLines = nullptr;
// Qt takes a plain function as its message handler, which cannot carry a list of its own; the
// pointer above tells it where to write.
void keepLogLine(QtMsgType, const QMessageLogContext&, const QString& line)
{
    if (loggedLines)
        loggedLines->append(line);
}

// Collects messages for as long as it lives and keeps them from the handler that was there before.
// The destructor puts that handler back before clearing the pointer, and lines must not be used by
// the handler after that. One capture at a time, since they share a single pointer.
struct LogCapture {
    QStringList lines;
    QtMessageHandler previous;
    LogCapture() { loggedLines = &lines; previous = qInstallMessageHandler(keepLogLine); }
    ~LogCapture() { qInstallMessageHandler(previous); loggedLines = nullptr; }
};

TEST_F(ViewerTest, AnimationFrameThatFailsIsLoggedWithTheSourcesReason)
{
    const QString expected = "[Error] QMovie: broken frame";
    {
        // Playing: the failed advance is told once and playback pauses on
        // the frame shown before.
        auto* fake = new FakeAnimation(5);
        fake->failAt = 2;
        std::unique_ptr<AnimationSource> a(fake);
        QSignalSpy paused(v, &ImageViewerV2::animationPaused);
        // Installed before the animation is shown, so that a message sent right at the start is
        // caught. The exact comparison below also rejects unrelated messages.
        LogCapture log;
        v->showAnimation(a);
        spinUntil([&] { return !log.lines.isEmpty(); });
        spin(50); // the failure is told once, not at every tick
        EXPECT_EQ(log.lines, QStringList{expected});
        EXPECT_EQ(fake->current, 1);
        ASSERT_FALSE(paused.isEmpty());
        EXPECT_TRUE(paused.last().at(0).toBool());
    }
    {
        // Seeking: told once, and the frame reached is shown.
        auto* fake = new FakeAnimation(8);
        std::unique_ptr<AnimationSource> a(fake);
        v->showAnimation(a);
        v->stopAnimation();
        // Set after playback is stopped, so that it is the seek and not a timer tick that meets
        // the failing frame.
        fake->failAt = 4;
        LogCapture log;
        EXPECT_TRUE(v->showAnimationFrame(6));
        EXPECT_EQ(log.lines, QStringList{expected});
        EXPECT_EQ(fake->current, 3);
    }
}

TEST_F(ViewerTest, AnimationFrameOfNewSizeIsPlacedAnew)
{
    auto* fake = new FakeAnimation(2);
    // The second frame is far larger than the view, so keeping the placement of the first would be
    // wrong: the fit has to be worked out again as 400 / 1600 = 0.25.
    fake->sizes = { QSize(40, 30), QSize(1600, 900) };
    std::unique_ptr<AnimationSource> a(fake);
    v->showAnimation(a);
    v->stopAnimation();
    v->nextFrame();
    EXPECT_EQ(v->sourceSize(), QSize(1600, 900));
    EXPECT_FLOAT_EQ(v->currentScale(), 0.25f);
    v->closeImage();
    EXPECT_FALSE(v->isAnimation());
    EXPECT_FALSE(v->hasImage());
}

} // namespace
