/*
 * Holds a colour as hue, saturation and value, each 0 to 1, and lets the pointer choose two
 * components while the letter in checked names the one that stays fixed. pick() turns a position
 * into components and renderSquare() paints the colour belonging to each position, so their two
 * switches must assign the axes alike. The setters emit colorChanged only, while a pick emits
 * colorSelected as well, which lets a listener tell the user's changes from the program's.
 */
#include "QColorSquare.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

// Bounded to 0..1; not-a-number becomes 0.
double unit(double x)
{
    // Written as a negated comparison because any comparison with not-a-number is false, which
    // sends it here too.
    if (!(x > 0))
        return 0.0;
    return x > 1 ? 1.0 : x;
}

} // namespace

QColorSquare::QColorSquare(QWidget* parent)
    : QWidget(parent)
{
    setStyleSheet(QStringLiteral("border:1px; border-style:solid;border-color:black;"));
}

QColor QColorSquare::color() const { return QColor::fromHsvF(hueValue, saturationValue, valueValue, 1.0); }

void QColorSquare::setColor(const QColor& c)
{
    const double h = c.hsvHueF();
    // Qt reports a hue of -1 for greys, which have none; it is stored as 0 to keep the field in
    // range.
    hueValue = h < 0 ? 0.0 : h;
    saturationValue = c.hsvSaturationF();
    valueValue = c.valueF();
    // Saturation runs across and value runs down, as in 'H' mode, so full value lies at the
    // bottom.
    selX = saturationValue;
    selY = valueValue;
    update();
    emit colorChanged(c);
}

void QColorSquare::setHue(double h)
{
    // The marker stays where it is, since hue is on neither axis in 'H' mode; only the colours
    // under it change.
    hueValue = unit(h);
    update();
    emit colorChanged(color());
}

void QColorSquare::setSaturation(double s)
{
    saturationValue = unit(s);
    update();
    emit colorChanged(color());
}

void QColorSquare::setValue(double v)
{
    valueValue = unit(v);
    update();
    emit colorChanged(color());
}

void QColorSquare::setCheckedColor(char c)
{
    checked = c;
    update();
}

void QColorSquare::pick(const QPointF& at)
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    const int x = qRound(at.x());
    const int y = qRound(at.y());
    // Gives the fraction of the width: at x = 50 in a width of 200, (50 - 100) / 200 + 0.5 = 0.25.
    // A drag that leaves the widget is held at the edge by unit().
    const double u = unit(double(x - w / 2) / w + 0.5);
    const double t = unit(double(y - h / 2) / h + 0.5);
    selX = u;
    selY = t;

    // Read before any field changes, because the RGB cases take their fixed channel from the old
    // colour.
    const QColor current = color();
    QColor picked;
    switch (checked) {
    case 'H':
        saturationValue = u;
        valueValue = t;
        break;
    case 'S':
        hueValue = u;
        valueValue = t;
        break;
    case 'V':
        hueValue = u;
        saturationValue = t;
        break;
    case 'R':
        picked = QColor::fromRgbF(current.redF(), u, t);
        break;
    case 'G':
        picked = QColor::fromRgbF(u, current.greenF(), t);
        break;
    case 'B':
        picked = QColor::fromRgbF(u, t, current.blueF());
        break;
    default:
        break;
    }
    // Only the RGB cases fill picked; the HSV cases wrote the fields directly, so picking black
    // there does not lose the hue.
    if (picked.isValid()) {
        const double ph = picked.hsvHueF();
        hueValue = ph < 0 ? 0.0 : ph;
        saturationValue = picked.hsvSaturationF();
        valueValue = picked.valueF();
    }
    emit colorSelected(color());
    emit colorChanged(color());
    update();
}

// Nothing is picked until a move or the release. Not calling the base class leaves the press
// accepted, so it does not go on to the parent.
void QColorSquare::mousePressEvent(QMouseEvent*) {}

void QColorSquare::mouseReleaseEvent(QMouseEvent* event) { pick(event->localPos()); }

void QColorSquare::mouseMoveEvent(QMouseEvent* event) { pick(event->localPos()); }

void QColorSquare::renderSquare()
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0) {
        // The null image tells paintEvent to skip drawing.
        squareImage = QImage();
        return;
    }
    if (squareImage.size() != QSize(w, h))
        squareImage = QImage(w, h, QImage::Format_RGB32);
    if (squareImage.isNull())
        return;
    const QColor current = color();
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(squareImage.scanLine(y));
        // Runs from 0 to just under 1: with 100 rows the last one is 0.99.
        const double t = double(y) / h;
        for (int x = 0; x < w; ++x) {
            const double u = double(x) / w;
            QColor c;
            switch (checked) {
            case 'H': c = QColor::fromHsvF(hueValue, u, t); break;
            case 'S': c = QColor::fromHsvF(u, saturationValue, t); break;
            case 'V': c = QColor::fromHsvF(u, t, valueValue); break;
            case 'R': c = QColor::fromRgbF(current.redF(), u, t); break;
            case 'G': c = QColor::fromRgbF(u, current.greenF(), t); break;
            case 'B': c = QColor::fromRgbF(u, t, current.blueF()); break;
            default: c = QColor(Qt::black); break;
            }
            row[x] = c.rgb();
        }
    }
}

void QColorSquare::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    renderSquare();
    const int w = width();
    const int h = height();
    if (!squareImage.isNull())
        p.drawImage(QRect(1, 1, w, h), squareImage);
    p.setBrush(Qt::NoBrush);
    // Black on bright colours and white on dark ones, so the marker stays visible.
    p.setPen(QPen(valueValue > 0.5 ? Qt::black : Qt::white, 1));
    p.drawEllipse(QRectF(w * selX - 6, h * selY - 6, 12, 12));
}
