// What the sliders send for each user action: the tabs rely on this table to
// tell a passing drag value (unforced start) from a committed one (forced).
#include "QContinuesSlider.h"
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

// Press positions map onto values by truncation toward zero; a press jumps
// only farther than 2 % of the range from the handle.
TEST(ContinuesSliderTest, PressMapsAndJumpsByRange)
{
    struct Case {
        int min, max, width, value;
        double x;
        bool jumps;
        int expected;
    };
    const Case cases[] = {
        { -150, 150, 600, 0, 1.0, true, -149 },  // -149.5 truncates to -149
        { 0, 100, 100, 50, 52.0, false, 50 },    // 2 away: within the threshold
        { 0, 100, 100, 50, 53.0, true, 53 },     // 3 away
        { 0, 50, 100, 10, 22.0, true, 11 },      // range under 100: threshold 0
        { 0, 50, 100, 11, 22.0, false, 11 },     // exactly on the value
        { 5, 5, 100, 5, 90.0, false, 5 },        // empty range never jumps
        { 0, 10000, 100, 0, 3.0, true, 300 },    // threshold 200
        { 0, 10000, 100, 0, 2.0, false, 0 },
    };
    for (const Case& c : cases) {
        QContinuesSlider s;
        s.setRange(c.min, c.max);
        s.setPageStep(0);
        s.setSingleStep(0);
        s.resize(c.width, 20);
        s.setValue(c.value, true);
        QSignalSpy changed(&s, &QSlider::valueChanged);
        // A press far from the handle in the groove: only the jump can move it.
        send(&s, QEvent::MouseButtonPress, QPointF(c.x, 30), Qt::LeftButton, Qt::LeftButton);
        send(&s, QEvent::MouseButtonRelease, QPointF(c.x, 30), Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(s.value(), c.expected) << c.min << ".." << c.max << " x=" << c.x;
        EXPECT_EQ(changed.count(), c.jumps ? 1 : 0) << c.min << ".." << c.max << " x=" << c.x;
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
