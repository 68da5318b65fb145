// What the sliders send for each user action: the tabs rely on this table to
// tell a passing drag value (unforced start) from a committed one (forced).
#include "QContinuesSlider.h"
#include "QDoubleSlider.h"
#include "QSliderWidget.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, at, w->mapToGlobal(at.toPoint()), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QPoint handleCentre(QSlider* s)
{
    QStyleOptionSlider opt;
    opt.initFrom(s);
    opt.orientation = s->orientation();
    opt.minimum = s->minimum();
    opt.maximum = s->maximum();
    opt.sliderPosition = s->sliderPosition();
    opt.sliderValue = s->value();
    opt.upsideDown = false;
    opt.subControls = QStyle::SC_All;
    return s->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, s).center();
}

// x at which the style's handle centre lands for a value.
int xForValue(QSlider* s, int v)
{
    const int span = s->width() - (s->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, s));
    return s->style()->pixelMetric(QStyle::PM_SliderLength, nullptr, s) / 2
        + QStyle::sliderPositionFromValue(s->minimum(), s->maximum(), v, span);
}

// Records both signals of a QSliderWidget in order: "~v" changing, "=v" changed.
struct Recorder : QObject {
    QStringList log;
    QString key;
    void attach(QSliderWidget* w)
    {
        connect(w, &QSliderWidget::propertyValueChanging, this, [this](const QString& k, int v) {
            key = k;
            log << QStringLiteral("~%1").arg(v);
        });
        connect(w, &QSliderWidget::propertyValueChanged, this, [this](const QString& k, int v) {
            key = k;
            log << QStringLiteral("=%1").arg(v);
        });
    }
};

struct SliderWidgetTest : ::testing::Test {
    QSliderWidget w;
    Recorder rec;
    QContinuesSlider* s = nullptr;
    void SetUp() override
    {
        w.propertyName = QStringLiteral("SATURATION_NAME");
        w.setRange(0, 100);
        w.resize(300, 60);
        w.show();
        QApplication::processEvents();
        s = w.slider();
        rec.attach(&w);
    }
};

TEST_F(SliderWidgetTest, DragSendsChangingThenChangedPerPositionAndCommitsOnRelease)
{
    w.setValue(20);
    const QPoint start = handleCentre(s);
    send(s, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    const int v1 = 30, v2 = 45;
    for (int v : { v1, v2 }) {
        const QPoint to(start.x() + xForValue(s, v) - xForValue(s, 20), start.y());
        send(s, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    }
    const int end = s->value();
    send(s, QEvent::MouseButtonRelease, QPointF(start.x() + xForValue(s, v2) - xForValue(s, 20), start.y()),
         Qt::LeftButton, Qt::NoButton);

    ASSERT_EQ(rec.log.size(), 5) << rec.log.join(' ').toStdString();
    EXPECT_TRUE(rec.log[0].startsWith('~'));
    EXPECT_EQ(rec.log[1], QStringLiteral("=") + rec.log[0].mid(1));
    EXPECT_EQ(rec.log[2], QStringLiteral("~%1").arg(end));
    EXPECT_EQ(rec.log[3], QStringLiteral("=%1").arg(end));
    EXPECT_EQ(rec.log[4], QStringLiteral("=%1").arg(end)); // the release
    EXPECT_EQ(rec.key, QStringLiteral("SATURATION_NAME"));
    EXPECT_EQ(w.spinBox()->value(), end);
}

TEST_F(SliderWidgetTest, DragBackToItsStartSendsNothingAtRelease)
{
    w.setValue(50);
    const QPoint start = handleCentre(s);
    send(s, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(s, QEvent::MouseMove, start + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    send(s, QEvent::MouseMove, start, Qt::NoButton, Qt::LeftButton);
    rec.log.clear();
    send(s, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(rec.log.isEmpty()) << rec.log.join(' ').toStdString();
    EXPECT_EQ(s->value(), 50);

    // A press on the handle without movement sends nothing at all.
    send(s, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    send(s, QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(rec.log.isEmpty());
}

TEST_F(SliderWidgetTest, FarPressOfAnyButtonJumpsWithOneCommitAndNoChanging)
{
    for (Qt::MouseButton b : { Qt::LeftButton, Qt::RightButton, Qt::MiddleButton }) {
        w.setValue(0);
        rec.log.clear();
        // 0..100 over 300 pixels: x = 150 is 50.
        send(s, QEvent::MouseButtonPress, QPointF(150, 10), b, b);
        send(s, QEvent::MouseButtonRelease, QPointF(150, 10), b, Qt::NoButton);
        EXPECT_EQ(rec.log, QStringList{ QStringLiteral("=50") }) << int(b);
        EXPECT_EQ(w.spinBox()->value(), 50);
    }
}

TEST_F(SliderWidgetTest, SpinBoxCommitsOnEnterOnce)
{
    QSpinBox* box = w.spinBox();
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QStringLiteral("73"));
    EXPECT_TRUE(rec.log.isEmpty()) << "no value while typing";
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(rec.log, QStringList{ QStringLiteral("=73") });
    EXPECT_EQ(s->value(), 73);
}

TEST_F(SliderWidgetTest, WheelAndProgrammaticSettersSendNothing)
{
    w.setValue(40);
    QWheelEvent wheel(QPointF(150, 10), s->mapToGlobal(QPoint(150, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(s, &wheel);
    EXPECT_EQ(s->value(), 40);
    EXPECT_FALSE(wheel.isAccepted());

    w.setRange(60, 80); // bounds the value to 60 without a signal
    EXPECT_EQ(s->value(), 60);
    w.setValue(70);
    EXPECT_TRUE(rec.log.isEmpty());
    EXPECT_FALSE(w.signalsBlocked());
    EXPECT_FALSE(s->signalsBlocked());
    EXPECT_FALSE(w.spinBox()->signalsBlocked());
    EXPECT_EQ(w.spinBox()->value(), 70);
}

// A press off the handle jumps to the value whose handle would be centred
// under the pointer (so the ends of the slider give its minimum and maximum),
// but only farther than 2 % of the range from the handle.
TEST(ContinuesSliderTest, PressMapsAndJumpsByRange)
{
    struct Case {
        int min, max, width, value;
        int x;      // -1: where the handle of `target` would be centred
        int target; // expected value when it jumps
        bool jumps;
    };
    const Case cases[] = {
        { -150, 150, 600, 0, 0, -150, true },      // the left end is the minimum
        { -150, 150, 600, 0, 599, 150, true },     // the right end is the maximum
        { 0, 100, 300, 0, -1, 50, true },
        { 0, 100, 300, 100, -1, 1, true },
        { 0, 10000, 4000, 5000, -1, 5150, false }, // threshold 200
        { 0, 10000, 4000, 5000, -1, 4700, true },
        { 0, 50, 300, 10, -1, 13, true },          // range under 100: threshold 0
        { 5, 5, 100, 5, 90, 5, false },            // empty range never jumps
    };
    for (const Case& c : cases) {
        QContinuesSlider s;
        s.setRange(c.min, c.max);
        s.setPageStep(0);
        s.setSingleStep(0);
        s.resize(c.width, 20);
        s.setValue(c.value, true);
        const int x = c.x >= 0 ? c.x : xForValue(&s, c.target);
        ASSERT_GT(std::abs(x - handleCentre(&s).x()), s.style()->pixelMetric(QStyle::PM_SliderLength, nullptr, &s))
            << "the press is off the handle";
        QSignalSpy changed(&s, &QSlider::valueChanged);
        send(&s, QEvent::MouseButtonPress, QPointF(x, 10), Qt::LeftButton, Qt::LeftButton);
        send(&s, QEvent::MouseButtonRelease, QPointF(x, 10), Qt::LeftButton, Qt::NoButton);
        // One pixel stands for more than one value on the widest range.
        const int slack = (c.max - c.min) / c.width + 1;
        if (c.jumps)
            EXPECT_NEAR(s.value(), c.target, slack) << c.min << ".." << c.max << " x=" << x;
        else
            EXPECT_EQ(s.value(), c.value) << c.min << ".." << c.max << " x=" << x;
        EXPECT_EQ(changed.count(), c.jumps ? 1 : 0) << c.min << ".." << c.max << " x=" << x;
    }
}

// Wherever the handle stands (both ends included), a press on it starts a
// drag and changes nothing by itself; a press near its edge is still on it.
TEST(ContinuesSliderTest, HandleAtEitherEndOrMiddleDrags)
{
    for (int start : { 0, 100, 50 }) {
        SCOPED_TRACE(start);
        QContinuesSlider s;
        s.setRange(0, 100);
        s.resize(300, 20);
        s.show();
        QApplication::processEvents();
        s.setValue(start, true);
        QSignalSpy changing(&s, &QContinuesSlider::valueChanging);
        QSignalSpy changed(&s, &QSlider::valueChanged);
        const QPoint centre = handleCentre(&s);
        const int half = s.style()->pixelMetric(QStyle::PM_SliderLength, nullptr, &s) / 2;
        // Repeated presses without movement, on the centre and near both edges.
        for (int dx : { 0, 0, 1 - half, half - 1 }) {
            QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, centre + QPoint(dx, 0));
            QTest::mouseRelease(&s, Qt::LeftButton, Qt::NoModifier, centre + QPoint(dx, 0));
        }
        EXPECT_EQ(s.value(), start);
        EXPECT_EQ(changed.count(), 0);

        // A drag of 60 pixels toward the inside moves the value by about 20.
        const int dir = start == 100 ? -1 : 1;
        const QPoint to = centre + QPoint(dir * (xForValue(&s, 20) - xForValue(&s, 0)), 0);
        QTest::mousePress(&s, Qt::LeftButton, Qt::NoModifier, centre);
        QMouseEvent move(QEvent::MouseMove, to, s.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&s, &move);
        QTest::mouseRelease(&s, Qt::LeftButton, Qt::NoModifier, to);
        EXPECT_NEAR(s.value(), start + dir * 20, 1);
        EXPECT_GE(changing.count(), 1) << "the handle was dragged";
        ASSERT_GE(changed.count(), 2);
        EXPECT_EQ(changed.last()[0].toInt(), s.value()) << "the release commits the end value";
    }
}

TEST(ContinuesSliderTest, SetValueEmitsTheArgumentUnlessBlocked)
{
    QContinuesSlider s;
    s.setRange(0, 100);
    QSignalSpy changed(&s, &QSlider::valueChanged);
    s.setValue(150, false);
    EXPECT_EQ(s.value(), 100);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed[0][0].toInt(), 150);
    s.setValue(100, false); // unchanged still emits
    EXPECT_EQ(changed.count(), 2);
    s.setValue(30, true);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(s.value(), 30);

    s.blockSignals(true);
    s.setValue(40, true);
    EXPECT_TRUE(s.signalsBlocked()) << "the blocked state is restored";
}

} // namespace

// The zoom slider: shown values are truncated onto its integer steps and never
// echo back as a zoom; a user step reports the step's own value.
TEST(DoubleSliderTest, ProgrammaticValuesAreSilentAndUserStepsReportOnce)
{
    QDoubleSlider s;
    s.setRange(0.05, 8.0);
    EXPECT_EQ(s.QSlider::minimum(), 500);
    EXPECT_EQ(s.QSlider::maximum(), 80000);
    QSignalSpy changed(&s, qOverload<double>(&QDoubleSlider::valueChanged));

    s.blockSignals(true);
    s.setValue(0.12349, true); // truncated, not rounded
    EXPECT_EQ(s.QSlider::value(), 1234);
    EXPECT_DOUBLE_EQ(s.value(), 0.1234);
    EXPECT_FALSE(s.signalsBlocked()) << "a shown value leaves the signals on";
    EXPECT_EQ(changed.count(), 0);

    s.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(changed[0][0].toDouble(), 0.1235);

    // An unblocked set reports the slider's step, then the argument.
    s.setValue(2.00009, false);
    ASSERT_EQ(changed.count(), 3);
    EXPECT_DOUBLE_EQ(changed[1][0].toDouble(), 2.0);
    EXPECT_DOUBLE_EQ(changed[2][0].toDouble(), 2.00009);
}

