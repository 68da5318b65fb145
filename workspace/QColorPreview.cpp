/*
 * Fills a small swatch with one flat colour. The setters only store their value and schedule a
 * repaint, and of the stored values paintEvent uses the main colour alone.
 */
#include "QColorPreview.h"

#include <QPainter>

QColorPreview::QColorPreview(QWidget* parent)
    : QWidget(parent)
    , col(Qt::red)
    , back(Qt::darkGray, Qt::DiagCrossPattern)
    , alpha_mode(NoAlpha)
    , second(Qt::blue)
{
    // The checkerboard for translucent colours; painting does not use it yet.
    back.setTexture(QPixmap(QStringLiteral(":/images/alphaback.png")));
}

QSize QColorPreview::sizeHint() const { return QSize(24, 24); }

void QColorPreview::setColor(const QColor& c)
{
    col = c;
    update();
}

void QColorPreview::setBackground(const QBrush& brush)
{
    back = brush;
    update();
}

void QColorPreview::setAlphaMode(Alpha_Mode mode)
{
    alpha_mode = mode;
    update();
}

void QColorPreview::setSecondColor(const QColor& c)
{
    second = c;
    update();
}

void QColorPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    // The brush keeps the colour's alpha, so a translucent colour blends with what is already
    // painted behind the swatch.
    p.setBrush(col);
    // Inclusive corners (1, 1) and (w, h).
    p.drawRect(QRect(QPoint(1, 1), QPoint(width(), height())));
}
