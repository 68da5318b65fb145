/*
 * Paints a slider's groove and marker by hand from a background brush and a list of colours. The
 * setters change that state and ask for a repaint. paintEvent lays the brush first and the
 * gradient built from the list over it, so the brush shows through translucent colours, and works
 * out the marker's place afresh from value and range.
 */
#include "QGradientSlider.h"

#include <QPainter>
#include <QPolygon>

QGradientSlider::QGradientSlider(QWidget* parent)
    : QSlider(parent)
    , back(Qt::darkGray, Qt::DiagCrossPattern)
{
    cols << QColor(Qt::black) << QColor(Qt::white);
    setOrientation(Qt::Horizontal);
}

void QGradientSlider::setBackground(const QBrush& brush)
{
    back = brush;
    update();
}

void QGradientSlider::setColors(const QVector<QColor>& colors)
{
    cols = colors;
    update();
}

QLinearGradient QGradientSlider::gradient() const
{
    // In this coordinate mode 0 to 1 spans the whole painted device, so the gradient needs no
    // pixel sizes.
    QLinearGradient g(0, 0, orientation() == Qt::Horizontal ? 1 : 0, orientation() == Qt::Horizontal ? 0 : 1);
    g.setCoordinateMode(QGradient::StretchToDeviceMode);
    const int n = cols.size();
    // A single colour fills the whole groove.
    for (int i = 0; i < n; ++i)
        g.setColorAt(n > 1 ? double(i) / (n - 1) : 0.0, cols[i]);
    return g;
}

void QGradientSlider::setGradient(const QLinearGradient& gradient)
{
    cols.clear();
    for (const QGradientStop& stop : gradient.stops())
        cols << stop.second;
    update();
}

QColor QGradientSlider::firstColor() const { return cols.isEmpty() ? QColor() : cols.first(); }

void QGradientSlider::setFirstColor(const QColor& c)
{
    cols.clear();
    cols << c;
    update();
}

QColor QGradientSlider::lastColor() const { return cols.isEmpty() ? QColor() : cols.last(); }

void QGradientSlider::setLastColor(const QColor& c)
{
    cols << c;
    update();
}

void QGradientSlider::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    const int span = maximum() - minimum();
    // An empty range puts the marker at the minimum.
    const double pos = span != 0 ? double(value() - minimum()) / span : 0.0;

    QPainter p(this);
    p.setPen(QPen(Qt::black, 0.5, Qt::SolidLine));
    if (orientation() == Qt::Horizontal) {
        // At a height of 24, b is 23 - 5 - 9 = 9: the groove ends at 9 and the marker reaches from
        // its tip at 10 to its base at 17.
        const int b = (h - 1) - 5 - ((h - 1) - 4) / 2;
        const QRect bar(QPoint(5, 0), QPoint(w - 6, b));
        p.setBrush(back);
        p.drawRect(bar);
        p.setBrush(gradient());
        p.drawRect(bar);
        const int t = int(pos * (w - 10));
        QPolygon marker;
        marker << QPoint(t + 5, b + 1) << QPoint(t, h - 7) << QPoint(t + 10, h - 7);
        p.setBrush(Qt::white);
        p.drawPolygon(marker, Qt::OddEvenFill);
    } else {
        if (minimumWidth() != 24 || maximumWidth() != 24)
            setFixedWidth(24);
        const QRect bar(QPoint(5, 5), QPoint(w - 7, h - 7));
        p.setBrush(back);
        p.drawRect(bar);
        p.setBrush(gradient());
        p.drawRect(bar);
        // Pixel rows count downwards, so 1 - pos puts the maximum at the top: at a height of 110,
        // t is 0 for the maximum and 100 for the minimum.
        const int t = int((1 - pos) * (h - 10));
        p.setBrush(Qt::white);
        p.drawRect(QRect(QPoint(4, t + 3), QPoint(w - 6, t + 7)));
    }
}
