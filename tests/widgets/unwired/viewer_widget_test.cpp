/*
 * Checks how a viewer widget passes requests and state between its callers and the view inside it.
 * Requests go out as signals, which interaction connects to the view or cuts off from it, while
 * direct calls reach the view either way. The tests count signals with spies and read the scale,
 * size and enabled state back from the widget.
 */
#include "ViewerWidget.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The caller owns the picture and hands it over to showImage, so each call needs a new one.
std::unique_ptr<QPixmap> picture(int w, int h)
{
    auto p = std::make_unique<QPixmap>(w, h);
    p->fill(Qt::darkCyan);
    return p;
}

struct ViewerWidgetTest : ::testing::Test {
    ViewerWidget widget;
    void SetUp() override
    {
        widget.resize(400, 300);
        widget.show();
        // Delivers the pending show and resize events, so that a test starts with a laid out
        // widget.
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(ViewerWidgetTest, FitModesEmitTheirRequest)
{
    QSignalSpy window(&widget, &ViewerWidget::fitWindow);
    QSignalSpy width(&widget, &ViewerWidget::fitWidth);
    QSignalSpy original(&widget, &ViewerWidget::fitOriginal);
    widget.setFitMode(FitFree);
    // The free mode has no request of its own, so the sum over all three spies stays zero.
    EXPECT_EQ(window.count() + width.count() + original.count(), 0);
    widget.setFitMode(FitWindow);
    widget.setFitMode(FitWidth);
    widget.setFitMode(FitOriginal);
    EXPECT_EQ(window.count(), 1);
    EXPECT_EQ(width.count(), 1);
    EXPECT_EQ(original.count(), 1);
}

TEST_F(ViewerWidgetTest, InteractionOffKeepsRequestsAwayFromTheView)
{
    ASSERT_TRUE(widget.showImage(picture(1600, 1200)));
    QApplication::processEvents();
    const float fit = widget.currentScale();

    widget.disableInteraction();
    EXPECT_TRUE(widget.viewer()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QSignalSpy zoomIn(&widget, &ViewerWidget::zoomIn);
    widget.slotZoomIn();
    // The signal is still emitted; with the connections cut, the scale stays as it was.
    EXPECT_EQ(zoomIn.count(), 1);
    EXPECT_FLOAT_EQ(widget.currentScale(), fit);
    widget.slotZoom(2.0);  // a direct zoom still reaches the view
    EXPECT_FLOAT_EQ(widget.currentScale(), 2.0f);

    // Off and on again: one connection per request, so a toggle toggles once.
    widget.enableInteraction();
    widget.disableInteraction();
    widget.enableInteraction();
    // Enabling twice in a row is the risky case: a second connection would flip the lock twice per
    // signal and leave it at its old value, failing the last check.
    widget.enableInteraction();
    EXPECT_FALSE(widget.viewer()->testAttribute(Qt::WA_TransparentForMouseEvents));
    const bool locked = widget.lockZoomEnabled();
    emit widget.toggleLockZoom();
    EXPECT_NE(widget.lockZoomEnabled(), locked);
}

TEST_F(ViewerWidgetTest, ForwardsScaleOnlyWhileVisible)
{
    ASSERT_TRUE(widget.showImage(picture(800, 600)));
    QSignalSpy scale(&widget, &ViewerWidget::scaleChanged);
    widget.slotZoom(1.5);
    EXPECT_GE(scale.count(), 1);
    widget.hide();
    // Cleared after hiding, so that only what the next zoom emits is counted.
    scale.clear();
    widget.slotZoom(0.5);
    EXPECT_EQ(scale.count(), 0);
}

TEST_F(ViewerWidgetTest, DisabledViewerGivesNeutralAnswers)
{
    // A null picture is refused and leaves the widget with nothing on display.
    EXPECT_FALSE(widget.showImage(nullptr));
    EXPECT_FALSE(widget.isDisplaying());
    EXPECT_FALSE(widget.showAnimation(nullptr));

    ASSERT_TRUE(widget.showImage(picture(640, 480)));
    EXPECT_TRUE(widget.isDisplaying());
    EXPECT_EQ(widget.sourceSize(), QSize(640, 480));
    EXPECT_TRUE(widget.cursorTimerActive());
    widget.pauseResumePlayback();  // a still picture: nothing happens
    EXPECT_TRUE(widget.isDisplaying());

    widget.disableImageViewer();
    EXPECT_FALSE(widget.viewerEnabled());
    EXPECT_FALSE(widget.isDisplaying());
    // The size is an explicit 0 x 0, which differs from a default QSize of -1 x -1.
    EXPECT_EQ(widget.sourceSize(), QSize(0, 0));
    EXPECT_EQ(widget.imageRect(), QRect());
    EXPECT_FLOAT_EQ(widget.currentScale(), 1.0f);

    // Showing a picture turns the view back on.
    ASSERT_TRUE(widget.showImage(picture(64, 48)));
    EXPECT_TRUE(widget.viewerEnabled());
    EXPECT_EQ(widget.sourceSize(), QSize(64, 48));
}
