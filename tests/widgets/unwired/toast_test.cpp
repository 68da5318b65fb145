/*
 * Drives a toast through placement, timed hiding, content replacement and self-deletion. Each test
 * builds its own toast, under a shown parent where the position or the hiding matters. Hiding and
 * deferred deletion happen through the event loop, so those tests must wait or send posted events
 * before they look at the outcome.
 */
#include "QToast.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

TEST(Toast, RelativePositionIsLimited)
{
    QToast toast;
    EXPECT_EQ(toast.relativeX(), -1.0);
    struct Case {
        double x, y, wantX, wantY;
    };
    // Each axis is limited by itself: above 1 becomes 1.0, while a value below 0 becomes -1.0, the
    // unplaced mark, and not 0. So even -0.0001 gives -1.0.
    const Case cases[] = { { -0.2, 1.5, -1.0, 1.0 }, { 0.25, 0.0, 0.25, 0.0 }, { 1.0, -0.0001, 1.0, -1.0 } };
    for (const Case& c : cases) {
        toast.setRelativePosition(c.x, c.y);
        EXPECT_EQ(toast.relativeX(), c.wantX);
        EXPECT_EQ(toast.relativeY(), c.wantY);
    }
    toast.centerPosition();
    EXPECT_EQ(toast.relativeX(), 0.5);
    EXPECT_EQ(toast.relativeY(), 0.5);
}

TEST(Toast, PlacedOverItsParentWhenShown)
{
    QWidget parent;
    parent.resize(800, 600);
    parent.show();
    QToast toast(&parent);
    // No window bits: the toast is a child, so the positions below are relative to the parent.
    EXPECT_FALSE(toast.windowFlags() & Qt::Tool);
    toast.resize(200, 100);
    toast.centerPosition();
    toast.show();
    // Half of the space left over: (800 - 200) / 2 = 300 and (600 - 100) / 2 = 250.
    EXPECT_EQ(toast.pos(), QPoint(300, 250));
    toast.hide();

    // Unplaced: the toast stays where it was.
    toast.move(7, 9);
    // Only x becomes -1.0, y is limited to 1.0: one unplaced axis is enough to keep both
    // coordinates.
    toast.setRelativePosition(-0.2, 1.5);
    toast.show();
    EXPECT_EQ(toast.pos(), QPoint(7, 9));

    QToast free;
    EXPECT_TRUE(free.windowFlags() & Qt::Tool);
}

TEST(Toast, DurationBelowOneNeverHides)
{
    QWidget parent;
    parent.show();
    QToast toast(&parent);
    toast.setDuration(0);
    toast.setAnimated(false);
    toast.show();
    toast.hideAfter(0);
    QTest::qWait(60);
    EXPECT_TRUE(toast.isVisible());
}

TEST(Toast, HidesAfterItsDurationAtOnceOrFading)
{
    QWidget parent;
    parent.show();
    QToast plain(&parent);
    plain.setAnimated(false);
    plain.setDuration(20);
    plain.StartShowAnimation();
    EXPECT_TRUE(plain.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&]() { return !plain.isVisible(); }, 2000));

    QToast fading(&parent);
    fading.setDuration(20);
    fading.StartShowAnimation();
    // Covers the 20 ms delay and roughly 130 ms of the fade, so the opacity has begun to drop.
    QTest::qWait(150);
    // Past the delay the toast is still there, fading out for a second.
    EXPECT_TRUE(fading.isVisible());
    EXPECT_LT(fading.opacityEffect()->opacity(), 1.0);
    EXPECT_TRUE(QTest::qWaitFor([&]() { return !fading.isVisible(); }, 3000));
    EXPECT_EQ(fading.opacityEffect()->opacity(), 0.0);
}

TEST(Toast, ContentIsReplacedAndAutoDeleteRemovesTheToast)
{
    QWidget parent;
    parent.show();
    QPointer<QToast> toast = new QToast(&parent);
    toast->setContentWidget(nullptr);
    EXPECT_EQ(toast->contentWidget(), nullptr);
    QPointer<QLabel> first = new QLabel("one");
    toast->setContentWidget(first);
    EXPECT_EQ(first->parentWidget(), toast.data());
    QLabel* second = new QLabel("two");
    toast->setContentWidget(second);
    EXPECT_EQ(toast->contentWidget(), second);
    EXPECT_EQ(toast->layout()->indexOf(second), 0);
    EXPECT_EQ(toast->layout()->count(), 1);
    // The replaced label is detached at once but still alive here. Without a parent it cannot go
    // down with the toast, so the null check at the end shows that it is deleted on its own.
    EXPECT_EQ(first->parentWidget(), nullptr);

    toast->setAutoDelete(true);
    toast->show();
    toast->hide();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(toast.isNull());
    EXPECT_TRUE(first.isNull());
}

TEST(Toast, ContentSetAgainStaysAndContentDeletedElsewhereIsLetGo)
{
    QToast toast;
    QPointer<QLabel> label = new QLabel("same");
    toast.setContentWidget(label);
    // Setting the same widget again must not run it through the replacement path, which would
    // delete it once deferred deletes are sent.
    toast.setContentWidget(label);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(label.isNull());
    EXPECT_EQ(toast.contentWidget(), label.data());
    EXPECT_EQ(label->parentWidget(), &toast);
    EXPECT_EQ(toast.layout()->count(), 1);

    // The holder deletes the shown label itself: the toast no longer refers to
    // it and takes a new content as if it had none.
    delete label;
    EXPECT_EQ(toast.contentWidget(), nullptr);
    QLabel* next = new QLabel("next");
    toast.setContentWidget(next);
    EXPECT_EQ(toast.contentWidget(), next);
    // One item means the deleted label left none behind in the layout.
    EXPECT_EQ(toast.layout()->count(), 1);
}
