// The colour chooser of the colour-filter tab: values shown by the program
// round-trip without signals; each user change is reported exactly once.
#include "QColorPreview.h"
#include "QColorSquare.h"
#include "QColorWidget.h"
#include "QGradientSlider.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// sendEvent runs the widget's handler before it returns, so signal counts can be checked on the
// next line. As in Qt's own events, button is the one that changed (NoButton for a move) and held
// is the state after the event, so a release passes NoButton there.
void send(QWidget* w, QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, at, w->mapToGlobal(at.toPoint()), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct ColourWidgetTest : ::testing::Test {
    QColorWidget w;
    void SetUp() override
    {
        w.show();
        QApplication::processEvents();
    }
};

TEST_F(ColourWidgetTest, SetColorShowsEveryPartAndEmitsNothing)
{
    QSignalSpy changed(&w, &QColorWidget::colorChanged);
    QSignalSpy squareChanged(w.square(), &QColorSquare::colorChanged);
    w.setColor(Qt::white);
    EXPECT_EQ(w.redBox()->value(), 255);
    EXPECT_EQ(w.greenBox()->value(), 255);
    EXPECT_EQ(w.blueBox()->value(), 255);
    // White has no hue (Qt reports -1 for it); the slider is expected to show 0 instead.
    EXPECT_EQ(w.hueSlider()->value(), 0);
    EXPECT_DOUBLE_EQ(w.square()->selectionX(), 0.0); // saturation 0
    EXPECT_DOUBLE_EQ(w.square()->selectionY(), 1.0); // value 1
    EXPECT_EQ(w.preview()->color(), QColor(Qt::white));

    w.setColor(QColor(120, 120, 120));
    EXPECT_DOUBLE_EQ(w.square()->hue(), 0.0) << "grey has no hue";
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(squareChanged.count(), 0);
    // A signal block left on after a silent update would swallow the user's next change.
    EXPECT_FALSE(w.signalsBlocked());
    EXPECT_FALSE(w.redBox()->signalsBlocked());
    EXPECT_FALSE(w.square()->signalsBlocked());
}

// Every 8-bit colour typed into the spin boxes comes back unchanged through
// the square's hue, saturation and value.
TEST_F(ColourWidgetTest, RgbEntriesRoundTripThroughTheSquare)
{
    // Besides the primaries, the table holds near-greys such as (254, 254, 253), whose saturation
    // is only 1/254, and black, whose value of 0 leaves no hue or saturation to work from.
    const QColor table[] = { QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(1, 2, 3),
                             QColor(12, 200, 37), QColor(254, 254, 253), QColor(0, 0, 0), QColor(128, 64, 255),
                             QColor(17, 17, 18), QColor(250, 251, 252) };
    for (const QColor& c : table) {
        // From white each box starts at 255. A box set to the value it already has emits nothing,
        // so (255, 0, 0) is reported for green and blue only; no row is white, so at least one
        // report comes.
        w.setColor(Qt::white);
        QSignalSpy changed(&w, &QColorWidget::colorChanged);
        w.redBox()->setValue(c.red());
        w.greenBox()->setValue(c.green());
        w.blueBox()->setValue(c.blue());
        ASSERT_FALSE(changed.isEmpty());
        // Earlier reports hold half-entered colours, for (1, 2, 3) first (1, 255, 255) and then
        // (1, 2, 255), so only the last one is compared.
        const QColor got = changed.last()[0].value<QColor>();
        EXPECT_EQ(got.rgb(), c.rgb()) << c.name().toStdString() << " came back " << got.name().toStdString();
        EXPECT_EQ(w.redBox()->value(), c.red());
        EXPECT_EQ(w.greenBox()->value(), c.green());
        EXPECT_EQ(w.blueBox()->value(), c.blue());
        EXPECT_EQ(w.preview()->color().rgb(), c.rgb());
    }
}

TEST_F(ColourWidgetTest, TypingEachDigitIsOneChange)
{
    w.setColor(Qt::black);
    QSignalSpy changed(&w, &QColorWidget::colorChanged);
    w.redBox()->setFocus();
    // With the text selected, the first key replaces the 0 of black, so the box reads 1 and then
    // 12.
    w.redBox()->selectAll();
    QTest::keyClick(w.redBox(), Qt::Key_1);
    QTest::keyClick(w.redBox(), Qt::Key_2);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[0][0].value<QColor>().red(), 1);
    EXPECT_EQ(changed[1][0].value<QColor>().red(), 12);
}

TEST_F(ColourWidgetTest, HueSliderKeepsItsPlaceAndCombinesWithSaturationAndValue)
{
    w.setColor(QColor::fromHsv(200, 128, 200));
    QSignalSpy changed(&w, &QColorWidget::colorChanged);
    // Red drops from about 100 to 10, which moves the colour's true hue to roughly 190 while the
    // slider has to stay at 200.
    w.redBox()->setValue(10); // an RGB edit leaves the slider where it was
    EXPECT_EQ(w.hueSlider()->value(), 200);
    // Taken after the red edit, which raised the saturation from 128 to about 242 (190/200 of
    // 255): the slider has to combine with the edited colour, not with the one set at the start.
    const QColor before = w.square()->color();

    w.hueSlider()->setValue(90);
    ASSERT_EQ(changed.count(), 2);
    const QColor got = changed.last()[0].value<QColor>();
    EXPECT_EQ(got.hue(), 90);
    EXPECT_EQ(got.hsvSaturation(), before.hsvSaturation());
    EXPECT_EQ(got.value(), before.value());
    EXPECT_EQ(w.redBox()->value(), got.red());
}

TEST_F(ColourWidgetTest, DragAcrossTheSquareReportsEachMoveAndTheRelease)
{
    w.setColor(QColor::fromHsvF(0.5, 1.0, 1.0));
    QColorSquare* sq = w.square();
    QSignalSpy changed(&w, &QColorWidget::colorChanged);
    QSignalSpy selected(sq, &QColorSquare::colorSelected);
    send(sq, QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(changed.count(), 0) << "a press alone picks nothing";
    send(sq, QEvent::MouseMove, QPointF(10, 10), Qt::NoButton, Qt::LeftButton);
    send(sq, QEvent::MouseMove, QPointF(20, 15), Qt::NoButton, Qt::LeftButton);
    // Here x = -50 is bounded to the left edge, saturation 0, and y = 9999 to the bottom edge,
    // value 1: value grows downwards in the square.
    send(sq, QEvent::MouseButtonRelease, QPointF(-50, 9999), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(selected.count(), 3);
    // The colour is now white, which has no hue of its own, yet the square keeps the hue it was
    // given.
    EXPECT_DOUBLE_EQ(sq->hue(), 0.5);
    // The release outside the square is bounded to its edge.
    EXPECT_DOUBLE_EQ(sq->saturation(), 0.0);
    EXPECT_DOUBLE_EQ(sq->value(), 1.0);
    EXPECT_DOUBLE_EQ(sq->selectionX(), 0.0);
    EXPECT_DOUBLE_EQ(sq->selectionY(), 1.0);
}

TEST(ColourSquareTest, SettersBoundToUnitRangeAndMarkerContrasts)
{
    QColorSquare sq;
    sq.resize(100, 100);
    sq.setHue(1.5);
    EXPECT_DOUBLE_EQ(sq.hue(), 1.0);
    sq.setSaturation(-0.2);
    EXPECT_DOUBLE_EQ(sq.saturation(), 0.0);
    // Comparisons with NaN are false, so the bound it ends at depends on how the limiting is
    // written; 0 is the result required here.
    sq.setValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(sq.value(), 0.0);

    // The ring is white over the dark upper half, black over the light lower half.
    auto ringLightness = [&sq](double v, bool lightest) {
        sq.setColor(QColor::fromHsvF(0.0, 0.5, v));
        const QImage img = sq.grab().toImage();
        // The square is 100 pixels high, so the marker's centre is at row 100 * v and the top of
        // its ring about 6 rows higher. For v = 0.3 that is row 24, and rows 22 to 26 are
        // searched.
        const int top = qRound(100 * v) - 6;
        int best = lightest ? 0 : 255;
        for (int y = top - 2; y <= top + 2; ++y) {
            const int l = img.pixelColor(50, y).lightness();
            best = lightest ? std::max(best, l) : std::min(best, l);
        }
        return best;
    };
    // The plain colour at v = 0.3 has a lightness of about 57 and at v = 0.8 of about 153, so only
    // the ring can pass either limit.
    EXPECT_GT(ringLightness(0.3, true), 150);
    EXPECT_LT(ringLightness(0.8, false), 100);
}

TEST(GradientSliderTest, ColourListProperties)
{
    QGradientSlider s;
    EXPECT_EQ(s.colors(), (QVector<QColor>{ Qt::black, Qt::white }));
    s.setColors(QVector<QColor>(7, Qt::red));
    // Setting the first colour cuts the list of seven down to that one; setting the last colour
    // then adds a second entry.
    s.setFirstColor(Qt::green);
    EXPECT_EQ(s.colors(), QVector<QColor>{ QColor(Qt::green) });
    s.setLastColor(Qt::blue);
    EXPECT_EQ(s.colors(), (QVector<QColor>{ Qt::green, Qt::blue }));
    s.setColors({});
    EXPECT_FALSE(s.firstColor().isValid());
    EXPECT_FALSE(s.lastColor().isValid());

    QLinearGradient g;
    g.setColorAt(0.0, Qt::red);
    g.setColorAt(0.3, Qt::green);
    g.setColorAt(1.0, Qt::blue);
    s.setProperty("gradient", QVariant::fromValue(g));
    const QGradientStops stops = s.gradient().stops();
    ASSERT_EQ(stops.size(), 3);
    // Only the colours of the gradient are kept, not their positions: the middle stop given at 0.3
    // comes back evenly spaced at 0.5.
    EXPECT_DOUBLE_EQ(stops[1].first, 0.5);
    EXPECT_EQ(stops[1].second, QColor(Qt::green));
}

TEST(GradientSliderTest, VerticalMarkerFollowsTheValue)
{
    QGradientSlider s;
    s.setOrientation(Qt::Vertical);
    s.setRange(0, 359);
    s.resize(24, 100);
    // With both ends of the gradient black, a white pixel can only come from the marker. The
    // maximum lies at the top, so 359 is looked for at row 5 and 0 at row 95.
    s.setColors({ Qt::black, Qt::black });
    s.setValue(359);
    QImage atMax = s.grab().toImage();
    EXPECT_EQ(atMax.width(), 24) << "a vertical slider is 24 pixels wide";
    EXPECT_EQ(atMax.pixelColor(12, 5), QColor(Qt::white));
    EXPECT_EQ(atMax.pixelColor(12, 50), QColor(Qt::black));
    s.setValue(0);
    QImage atMin = s.grab().toImage();
    EXPECT_EQ(atMin.pixelColor(12, 95), QColor(Qt::white));
    EXPECT_EQ(atMin.pixelColor(12, 5), QColor(Qt::black));
}

TEST(ColourPreviewTest, PaintsItsColourWithoutSignals)
{
    QColorPreview p;
    p.resize(12, 12);
    // Red is the colour shown before one has been set.
    EXPECT_EQ(p.grab().toImage().pixelColor(6, 6), QColor(Qt::red));
    QSignalSpy changed(&p, &QColorPreview::colorChanged);
    p.setColor(Qt::cyan);
    EXPECT_EQ(p.grab().toImage().pixelColor(6, 6), QColor(Qt::cyan));
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
