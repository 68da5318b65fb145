#include "IQBAImageFrame.h"
#include "BAViewerWidget.h"
#include "QDoubleSlider.h"
#include "viewer_fixture.h"

#include <QAction>
#include <QCursor>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <functional>

namespace {

struct BAViewerTest : ::testing::Test {
    QWidget host;
    BAViewerWidget* ba = nullptr;
    void SetUp() override
    {
        auto* l = new QHBoxLayout(&host);
        l->setContentsMargins(0, 0, 0, 0);
        ba = new BAViewerWidget;
        l->addWidget(ba);
        host.resize(801, 300);
        host.show();
        QApplication::processEvents();
    }
};

TEST_F(BAViewerTest, EmptyWidgetAnswersActualScale)
{
    EXPECT_FLOAT_EQ(ba->currentScale(), 1.0f);
    EXPECT_TRUE(ba->viewersConnected());
    EXPECT_FALSE(ba->compareMode());
    std::unique_ptr<QPixmap> none;
    EXPECT_FALSE(ba->showImage(none));
}

TEST_F(BAViewerTest, OneZoomCommandIsOneStepForBothViews)
{
    ba->setCompareMode(true);
    QApplication::processEvents();
    auto p = solidPixmap(4000, 3000);
    ASSERT_TRUE(ba->showImage(p));
    ba->setFitMode(FitOriginal);
    QSignalSpy scale(ba, &BAViewerWidget::scaleChanged);
    ba->slotZoomIn();
    EXPECT_FLOAT_EQ(ba->after()->currentScale(), 1.2f);
    EXPECT_FLOAT_EQ(ba->before()->currentScale(), 1.2f);
    EXPECT_EQ(scale.count(), 1);
    ba->setFitMode(FitOriginal);
    ba->slotZoomOut();
    EXPECT_FLOAT_EQ(ba->after()->currentScale(), 0.8f);
    EXPECT_FLOAT_EQ(ba->before()->currentScale(), 0.8f);
    ba->slotZoom(2.5);
    EXPECT_FLOAT_EQ(ba->after()->currentScale(), 2.5f);
    EXPECT_FLOAT_EQ(ba->before()->currentScale(), 2.5f);
}

TEST_F(BAViewerTest, WheelOverBeforeViewMovesBothOneStep)
{
    ba->setCompareMode(true);
    QApplication::processEvents();
    auto p = solidPixmap(4000, 3000);
    ba->showImage(p);
    ba->setFitMode(FitOriginal);
    QSignalSpy scale(ba, &BAViewerWidget::scaleChanged);
    QWheelEvent w(QPointF(100, 100), ba->before()->mapToGlobal(QPoint(100, 100)), QPoint(), QPoint(0, 120),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ba->before()->viewport(), &w);
    EXPECT_FLOAT_EQ(ba->before()->currentScale(), 1.2f);
    EXPECT_FLOAT_EQ(ba->after()->currentScale(), 1.2f);
    EXPECT_EQ(scale.count(), 1);
}

// The picture point under a viewer's centre, in picture pixels.
QPointF pointAtCentre(ImageViewerV2* v)
{
    const QRect r = v->scaledImageRect();
    const QPointF centre((v->viewport()->width() - 1) / 2, (v->viewport()->height() - 1) / 2);
    return (centre - QPointF(r.topLeft())) / double(v->currentScale());
}

// Actual Size zooms about the view's centre: the part of the picture the
// user looked at stays in the middle, with or without the before view.
TEST_F(BAViewerTest, ActualSizeKeepsThePointUnderTheCentre)
{
    for (bool compare : { false, true }) {
        SCOPED_TRACE(compare);
        ba->setCompareMode(compare);
        QApplication::processEvents();
        auto p = solidPixmap(4000, 3000);
        ASSERT_TRUE(ba->showImage(p));
        QApplication::processEvents();
        ba->slotZoom(0.5);
        ba->after()->scrollTo(ba->after()->horizontalScrollBar()->value() + 300,
                              ba->after()->verticalScrollBar()->value() - 200);
        const QPointF looked = pointAtCentre(ba->after());
        ba->setFitMode(FitOriginal);
        QApplication::processEvents();
        EXPECT_FLOAT_EQ(ba->after()->currentScale(), 1.0f);
        const QPointF shown = pointAtCentre(ba->after());
        EXPECT_NEAR(shown.x(), looked.x(), 2.0);
        EXPECT_NEAR(shown.y(), looked.y(), 2.0);
        if (compare) {
            const QPointF before = pointAtCentre(ba->before());
            EXPECT_NEAR(before.x(), looked.x(), 2.0);
            EXPECT_NEAR(before.y(), looked.y(), 2.0);
        }
    }
}

TEST_F(BAViewerTest, ScrollingOneViewScrollsTheOther)
{
    ba->setCompareMode(true);
    QApplication::processEvents();
    auto p = solidPixmap(4000, 3000);
    ba->showImage(p);
    ba->setFitMode(FitOriginal);
    QScrollBar* ah = ba->after()->horizontalScrollBar();
    QScrollBar* bh = ba->before()->horizontalScrollBar();
    ba->before()->scrollTo(bh->value() + 250, ba->before()->verticalScrollBar()->value() + 40);
    EXPECT_EQ(ah->value(), bh->value());
    EXPECT_EQ(ba->after()->verticalScrollBar()->value(), ba->before()->verticalScrollBar()->value());
    ba->after()->scrollTo(ah->value() - 90, ba->after()->verticalScrollBar()->value());
    EXPECT_EQ(ah->value(), bh->value());
}

TEST_F(BAViewerTest, ResultGoesToAfterViewOnlyAndKeepsZoom)
{
    ba->setCompareMode(true);
    QApplication::processEvents();
    auto p = solidPixmap(4000, 3000, Qt::green);
    ba->showImage(p);
    ba->slotZoom(1.5);
    ba->after()->scrollTo(ba->after()->horizontalScrollBar()->value() + 120,
                          ba->after()->verticalScrollBar()->value() + 60);
    const QRect r = ba->after()->scaledImageRect();
    auto res = solidPixmap(4000, 3000, Qt::magenta);
    ba->setResultPixmap(res);
    EXPECT_EQ(ba->after()->scaledImageRect(), r);
    EXPECT_FLOAT_EQ(ba->after()->currentScale(), 1.5f);
    EXPECT_EQ(ba->after()->pixmap()->toImage().pixelColor(5, 5), QColor(Qt::magenta));
    EXPECT_EQ(ba->before()->pixmap()->toImage().pixelColor(5, 5), QColor(Qt::green));
}

// A picture whose every pixel differs from its neighbours, so that a shift or
// another resampling of one view shows in its pixels.
std::unique_ptr<QPixmap> detailedPixmap(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7) & 255, (y * 5) & 255, ((x + y) * 3) & 255));
    return std::unique_ptr<QPixmap>(new QPixmap(QPixmap::fromImage(img)));
}

// Below actual size, whichever view leads a zoom, both views end up drawn the
// same way and show the same pixels: the one that follows included, and the
// before view that followed while hidden once it is shown.
TEST_F(BAViewerTest, ZoomedOutViewsShowTheSamePixels)
{
    auto wheelOut = [](ImageViewerV2* v) {
        QWheelEvent w(QPointF(150, 120), v->mapToGlobal(QPoint(150, 120)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v->viewport(), &w);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> zooms = {
        { "wheel over the before view", [&] { wheelOut(ba->before()); } },
        { "wheel over the after view", [&] { wheelOut(ba->after()); } },
        { "zoom slider", [&] { ba->slotZoom(0.7); } },
        { "zoom out command", [&] { ba->slotZoomOut(); } },
    };
    for (bool compareWhileZooming : { true, false }) {
        for (const auto& zoom : zooms) {
            if (!compareWhileZooming && zoom.first == zooms[0].first)
                continue; // no before view to turn the wheel over
            SCOPED_TRACE(zoom.first);
            SCOPED_TRACE(compareWhileZooming);
            ba->setCompareMode(compareWhileZooming);
            QApplication::processEvents();
            auto p = detailedPixmap(1200, 900);
            ASSERT_TRUE(ba->showImage(p));
            ba->setFitMode(FitOriginal);
            ba->waitForScaledCopies();
            zoom.second();
            ba->waitForScaledCopies();
            ba->setCompareMode(true);
            ba->waitForScaledCopies();
            QApplication::processEvents();
            ASSERT_LT(ba->after()->currentScale(), 1.0f);
            ASSERT_FLOAT_EQ(ba->before()->currentScale(), ba->after()->currentScale());
            ASSERT_EQ(ba->before()->viewport()->size(), ba->after()->viewport()->size());
            EXPECT_TRUE(ba->before()->viewport()->grab().toImage() == ba->after()->viewport()->grab().toImage());
        }
    }
}

// A wheel step with the cursor over the picture's centre zooms about the point
// the picture scales around, so the view under the cursor does not scroll at
// all; the other view, zoomed about its own centre, must still end up showing
// the same part.
TEST_F(BAViewerTest, WheelOverThePictureCentreKeepsBothViewsTogether)
{
    ba->setCompareMode(true);
    QApplication::processEvents();
    for (bool overBefore : { true, false }) {
        SCOPED_TRACE(overBefore);
        auto p = detailedPixmap(1200, 900);
        ASSERT_TRUE(ba->showImage(p));
        ba->setFitMode(FitOriginal);
        // Panned, so that the picture's centre is away from the views' centres.
        ba->after()->scrollTo(ba->after()->horizontalScrollBar()->value() + 100,
                              ba->after()->verticalScrollBar()->value() + 60);
        ImageViewerV2* v = overBefore ? ba->before() : ba->after();
        const QPoint c = v->scaledImageRect().center();
        QCursor::setPos(v->viewport()->mapToGlobal(c));
        v->setAttribute(Qt::WA_UnderMouse, true);
        QWheelEvent w(QPointF(c), v->viewport()->mapToGlobal(c), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(v->viewport(), &w);
        v->setAttribute(Qt::WA_UnderMouse, false);
        ASSERT_FLOAT_EQ(ba->before()->currentScale(), 1.2f);
        ASSERT_FLOAT_EQ(ba->after()->currentScale(), 1.2f);
        EXPECT_EQ(ba->before()->scaledImageRect(), ba->after()->scaledImageRect());
        EXPECT_EQ(ba->before()->horizontalScrollBar()->value(), ba->after()->horizontalScrollBar()->value());
        EXPECT_EQ(ba->before()->verticalScrollBar()->value(), ba->after()->verticalScrollBar()->value());
    }
}

// At fit window in a view of odd width or height the picture fills that
// direction exactly, with its edges half-way between device pixels. It must
// still cover the view to its last pixel on both sides, in both views alike,
// with or without a scaled copy to draw from.
TEST_F(BAViewerTest, FittedPictureCoversOddViewsAlike)
{
    struct Case {
        const char* what;
        bool compare;
        QSize picture;
    };
    const Case cases[] = {
        { "width fills each half", true, { 4096, 2752 } },
        { "height fills each half", true, { 1000, 2000 } },
        { "width fills the single view", false, { 4215, 1000 } },
        { "width fills each half, scale not exact in float", true, { 641, 479 } },
        { "height fills each half, scale not exact in float", true, { 479, 641 } },
    };
    host.resize(843, 503);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ba->setCompareMode(c.compare);
        QApplication::processEvents();
        auto p = detailedPixmap(c.picture.width(), c.picture.height());
        ASSERT_TRUE(ba->showImage(p));
        // First as drawn from the picture itself (the copies come back through
        // the event loop), then from the copies.
        for (bool withCopy : { false, true }) {
            SCOPED_TRACE(withCopy);
            if (withCopy) {
                ba->waitForScaledCopies();
                QApplication::processEvents();
            }
            std::vector<ImageViewerV2*> views{ ba->after() };
            if (c.compare)
                views.push_back(ba->before());
            for (ImageViewerV2* v : views) {
                ASSERT_EQ(v->fitMode(), FitWindow);
                ASSERT_EQ(v->hasScaledCopy(), withCopy);
                const QImage g = v->viewport()->grab().toImage();
                const QRgb background = qRgb(0x22, 0x22, 0x22);
                const QRect r = v->scaledImageRect();
                if (r.width() >= g.width()) {
                    EXPECT_NE(g.pixel(0, g.height() / 2), background);
                    EXPECT_NE(g.pixel(g.width() - 1, g.height() / 2), background);
                }
                if (r.height() >= g.height()) {
                    EXPECT_NE(g.pixel(g.width() / 2, 0), background);
                    EXPECT_NE(g.pixel(g.width() / 2, g.height() - 1), background);
                }
            }
            if (c.compare) {
                EXPECT_EQ(ba->before()->horizontalScrollBar()->value(), ba->after()->horizontalScrollBar()->value());
                EXPECT_EQ(ba->before()->verticalScrollBar()->value(), ba->after()->verticalScrollBar()->value());
                EXPECT_TRUE(ba->before()->viewport()->grab().toImage() == ba->after()->viewport()->grab().toImage());
            }
        }
    }
}

// Side by side, the two views are of one size whatever the width shared out:
// a picture opened, fitted again after a resize or zoomed and panned is shown
// at one scale and on the same pixels in both, and both stay in fit mode.
TEST_F(BAViewerTest, ViewsSplitEvenlyAndShowTheSamePixels)
{
    ba->setCompareMode(true);
    auto p = detailedPixmap(4000, 2000);
    const struct {
        const char* step;
        std::function<void()> run;
        ImageFitMode mode;
    } steps[] = {
        { "opened", [&] { ASSERT_TRUE(ba->showImage(p)); }, FitWindow },
        { "resized", [&] { host.resize(host.width() + 203, 350); }, FitWindow },
        { "resized back", [&] { host.resize(host.width() - 203, 300); }, FitWindow },
        { "zoomed and panned",
          [&] {
              ba->slotZoom(0.6);
              ba->after()->scrollTo(ba->after()->horizontalScrollBar()->value() + 37,
                                    ba->after()->verticalScrollBar()->value() + 11);
          },
          FitFree },
    };
    for (int width : { 800, 801, 802, 803 }) {
        SCOPED_TRACE(width);
        host.resize(width, 300);
        QApplication::processEvents();
        p = detailedPixmap(4000, 2000);
        for (const auto& s : steps) {
            SCOPED_TRACE(s.step);
            s.run();
            QApplication::processEvents();
            ASSERT_EQ(ba->before()->viewport()->size(), ba->after()->viewport()->size());
            EXPECT_LE(ba->before()->width() + ba->after()->width(), host.width() - 1);
            EXPECT_FLOAT_EQ(ba->before()->currentScale(), ba->after()->currentScale());
            EXPECT_EQ(ba->after()->fitMode(), s.mode);
            EXPECT_EQ(ba->before()->fitMode(), s.mode);
            // After a resize the views ask for their scaled copies a moment
            // later; until both have them they may draw a little differently.
            auto samePixels = [&] {
                ba->waitForScaledCopies();
                return ba->before()->viewport()->grab().toImage() == ba->after()->viewport()->grab().toImage();
            };
            spinUntil(samePixels);
            EXPECT_TRUE(samePixels());
        }
    }
}

TEST_F(BAViewerTest, CompareModeIgnoredWhileHidden)
{
    ba->setCompareMode(true);
    EXPECT_TRUE(ba->compareMode());
    EXPECT_TRUE(ba->before()->isVisible());
    ba->setCompareMode(false);
    ba->closeAndHide();
    ba->setCompareMode(true);
    EXPECT_FALSE(ba->compareMode());
    auto p = solidPixmap(100, 100);
    ba->showImage(p);
    ba->setCompareMode(true);
    EXPECT_TRUE(ba->compareMode());
}

// ---------------------------------------------------------------------------
// Host: zoom actions and slider

struct HostTest : ::testing::Test {
    QWidget window;
    IQBAImageFrame* frame = nullptr;
    QDoubleSlider* slider = nullptr;
    QAction actual{ nullptr }, fit{ nullptr }, in{ nullptr }, out{ nullptr };
    void SetUp() override
    {
        auto* l = new QHBoxLayout(&window);
        frame = new IQBAImageFrame;
        l->addWidget(frame);
        auto* inner = new QHBoxLayout(frame);
        inner->setContentsMargins(0, 0, 0, 0);
        slider = new QDoubleSlider(&window);
        frame->setViewerLayout(inner);
        frame->setZoomSlider(slider);
        frame->actualSizeAction = &actual;
        frame->fitInAction = &fit;
        frame->zoomInAction = &in;
        frame->zoomOutAction = &out;
        window.resize(800, 600);
        window.show();
        QApplication::processEvents();
    }
    // A 4000 x 3000 grey picture in the views, laid out; the views.
    BAViewerWidget* showLargeGreyPicture()
    {
        QImage img(4000, 3000, QImage::Format_ARGB32);
        img.fill(Qt::gray);
        frame->setSourceImage(img);
        QApplication::processEvents();
        return frame->baViewer();
    }
    QString states() const
    {
        return QString("%1%2%3%4").arg(fit.isEnabled()).arg(actual.isEnabled()).arg(in.isEnabled()).arg(out.isEnabled());
    }
};

TEST_F(HostTest, ZoomActionsFollowZoomState)
{
    frame->updateZoomActions();
    EXPECT_EQ(states(), "0000"); // no image
    EXPECT_EQ(frame->zoomState(), 0);

    QImage img(4000, 3000, QImage::Format_ARGB32);
    img.fill(Qt::gray);
    frame->setSourceImage(img);
    EXPECT_EQ(states(), "0110"); // fit window: Fit In and Zoom Out off

    frame->zoomActual();
    EXPECT_EQ(frame->zoomState(), 1);
    EXPECT_EQ(states(), "1011");

    frame->zoomIn();
    EXPECT_EQ(frame->zoomState(), 2);
    EXPECT_EQ(states(), "1111");
    for (int i = 0; i < 30; ++i)
        frame->zoomIn();
    EXPECT_EQ(frame->zoomState(), 3);
    EXPECT_EQ(states(), "1101");
    frame->zoomFit();
    EXPECT_EQ(states(), "0110");

    frame->baViewer()->setFitMode(FitWidth);
    frame->baViewer()->after()->zoomIn(); // refresh through a scale change
    frame->baViewer()->setFitMode(FitWidth);
    EXPECT_EQ(frame->zoomState(), 2);
}

// Turning the before view on while zoomed in and scrolled: both views show the
// same part of the picture at once, not only after the next scroll.
TEST_F(HostTest, CompareTurnedOnWhileZoomedShowsTheSamePart)
{
    QImage img(1024, 819, QImage::Format_ARGB32);
    img.fill(Qt::gray);
    frame->setSourceImage(img);
    QApplication::processEvents();
    BAViewerWidget* ba = frame->baViewer();
    for (int steps : { 2, 30 }) {
        SCOPED_TRACE(steps);
        ba->setCompareMode(false);
        frame->zoomFit();
        QApplication::processEvents();
        for (int i = 0; i < steps; ++i)
            frame->zoomIn();
        ba->setCompareMode(true);
        QApplication::processEvents();
        EXPECT_FLOAT_EQ(ba->before()->currentScale(), ba->after()->currentScale());
        const QPointF after = pointAtCentre(ba->after());
        const QPointF before = pointAtCentre(ba->before());
        EXPECT_NEAR(before.x(), after.x(), 1.0);
        EXPECT_NEAR(before.y(), after.y(), 1.0);
    }
}

// The after view halves its width when the before view comes beside it, and
// takes the whole width again when it goes: the part of the picture the user
// was looking at stays in the middle of the views, in both of them, instead of
// sliding off to one side.
TEST_F(HostTest, CompareOnAndOffKeepsThePartLookedAt)
{
    BAViewerWidget* ba = showLargeGreyPicture();
    frame->zoomActual();
    ba->after()->scrollTo(ba->after()->horizontalScrollBar()->value() + 300,
                          ba->after()->verticalScrollBar()->value() + 200);
    const QPointF looked = pointAtCentre(ba->after());
    const struct {
        const char* step;
        std::function<void()> run;
    } steps[] = {
        { "compare on", [&] { ba->setCompareMode(true); } },
        { "compare off", [&] { ba->setCompareMode(false); } },
        { "compare on again", [&] { ba->setCompareMode(true); } },
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.run();
        QApplication::processEvents();
        const QPointF after = pointAtCentre(ba->after());
        EXPECT_NEAR(after.x(), looked.x(), 2.0);
        EXPECT_NEAR(after.y(), looked.y(), 2.0);
        if (ba->compareMode()) {
            const QPointF before = pointAtCentre(ba->before());
            EXPECT_NEAR(before.x(), looked.x(), 2.0);
            EXPECT_NEAR(before.y(), looked.y(), 2.0);
        }
    }
}

// Zoomed out as far as the views go in compare mode, then compare off: the
// after view, now twice as wide, shows the picture fitting it, not at half size.
TEST_F(HostTest, CompareOffAfterZoomingOutFitsTheWiderView)
{
    BAViewerWidget* ba = showLargeGreyPicture();
    ba->setCompareMode(true);
    QApplication::processEvents();
    // The layout splits an odd width unevenly: the wider view's least scale
    // is a little larger, and zooming out over it zooms both views to it.
    ImageViewerV2* wider = ba->before()->width() > ba->after()->width() ? ba->before() : ba->after();
    QWheelEvent w(QPointF(100, 100), wider->mapToGlobal(QPoint(100, 100)), QPoint(), QPoint(0, -120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(wider->viewport(), &w);
    ba->setCompareMode(false);
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(ba->after()->currentScale(), ba->after()->minScale());
    EXPECT_EQ(frame->zoomState(), 0);
}

TEST_F(HostTest, ActualSizeOfSmallPictureIsStateOne)
{
    QImage img(100, 80, QImage::Format_ARGB32);
    img.fill(Qt::gray);
    frame->setSourceImage(img);
    frame->zoomActual();
    EXPECT_EQ(frame->zoomState(), 1);
    EXPECT_TRUE(out.isEnabled());
}

TEST_F(HostTest, SliderZoomsWithoutFeedback)
{
    QImage img(4000, 3000, QImage::Format_ARGB32);
    img.fill(Qt::gray);
    frame->setSourceImage(img);
    const double minScale = frame->baViewer()->minScale();
    EXPECT_NEAR(slider->minimum(), minScale, 1e-4);
    EXPECT_NEAR(slider->maximum(), 10.0, 1e-4);
    EXPECT_NEAR(slider->value(), frame->currentScale(), 1e-4);

    slider->QSlider::setValue(20000); // the user drags to 2.0
    EXPECT_FLOAT_EQ(frame->baViewer()->after()->currentScale(), 2.0f);
    EXPECT_EQ(slider->QSlider::value(), 20000);

    frame->zoomIn();
    EXPECT_EQ(slider->QSlider::value(), int(2.4f * 10000));
    EXPECT_FALSE(slider->signalsBlocked());
}

TEST_F(HostTest, ResultKeepsZoomAndBecomesCurrentImage)
{
    QImage img(4000, 3000, QImage::Format_ARGB32);
    img.fill(Qt::gray);
    frame->setSourceImage(img);
    frame->zoomActual();
    frame->zoomIn();
    const QString st = states();
    QImage res(4000, 3000, QImage::Format_RGB888);
    res.fill(Qt::red);
    frame->setResultImage(res);
    EXPECT_EQ(frame->image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_FLOAT_EQ(frame->baViewer()->after()->currentScale(), 1.2f);
    EXPECT_EQ(states(), st);
}

// A 24-bit result is shown from a 32-bit copy, made in the block of the copy
// shown until then when nothing else holds that: the two are never held at
// once. Pixels that the before view or anyone else holds are never written,
// and zoom and place stay.
TEST_F(HostTest, ResultsReuseTheShownCopyOnlyWhenNothingElseHoldsIt)
{
    QImage img(400, 300, QImage::Format_ARGB32);
    img.fill(Qt::gray);
    frame->setSourceImage(img);
    frame->zoomActual();
    frame->zoomIn();
    ImageViewerV2* after = frame->baViewer()->after();
    const float scale = after->currentScale();
    auto result = [](QColor c, int w = 400) {
        QImage r(w, 300, QImage::Format_RGB888);
        r.fill(c);
        return r;
    };
    auto colourOf = [](const std::shared_ptr<QPixmap>& p) { return p->toImage().pixelColor(7, 5); };
    auto shownBlock = [&]() { return after->pixmap()->toImage().constBits(); };

    // The first result: the after view showed the photo the before view shows.
    frame->setResultImage(result(Qt::red));
    EXPECT_EQ(colourOf(frame->baViewer()->before()->pixmap()), QColor(Qt::gray));
    EXPECT_EQ(colourOf(after->pixmap()), QColor(Qt::red));
    const uchar* block = shownBlock();
    frame->setResultImage(result(Qt::blue));
    EXPECT_EQ(colourOf(after->pixmap()), QColor(Qt::blue));
    EXPECT_EQ(shownBlock(), block) << "the shown copy's block takes the next result";

    // Held elsewhere, as a pixmap or as an image: kept as it is.
    const std::shared_ptr<QPixmap> heldPixmap = after->pixmap();
    frame->setResultImage(result(Qt::green));
    EXPECT_EQ(colourOf(heldPixmap), QColor(Qt::blue));
    EXPECT_EQ(colourOf(after->pixmap()), QColor(Qt::green));
    const QImage heldImage = after->pixmap()->toImage();
    frame->setResultImage(result(Qt::yellow));
    EXPECT_EQ(heldImage.pixelColor(7, 5), QColor(Qt::green));
    EXPECT_EQ(colourOf(after->pixmap()), QColor(Qt::yellow));
    EXPECT_EQ(colourOf(frame->baViewer()->before()->pixmap()), QColor(Qt::gray));
    EXPECT_FLOAT_EQ(after->currentScale(), scale);
    EXPECT_EQ(frame->image().pixelColor(7, 5), QColor(Qt::yellow));

    // A result of another size is placed as a new picture.
    frame->setResultImage(result(Qt::cyan, 200));
    EXPECT_EQ(after->pixmap()->size(), QSize(200, 300));
    EXPECT_EQ(colourOf(after->pixmap()), QColor(Qt::cyan));
}

TEST_F(HostTest, NullSourceClosesBothViews)
{
    QImage img(400, 300, QImage::Format_ARGB32);
    img.fill(Qt::gray);
    frame->setSourceImage(img);
    ASSERT_TRUE(frame->baViewer()->after()->hasImage());
    frame->setSourceImage(QImage());
    EXPECT_FALSE(frame->baViewer()->after()->hasImage());
    EXPECT_FALSE(frame->baViewer()->before()->hasImage());
    EXPECT_TRUE(frame->image().isNull());
    EXPECT_EQ(states(), "0000");
}

} // namespace
