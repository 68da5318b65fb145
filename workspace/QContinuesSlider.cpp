#include "QContinuesSlider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

QContinuesSlider::QContinuesSlider(QWidget* parent)
    : QSlider(parent)
{
    setSingleStep(1);
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::NoFocus);
    continuous = true;
    connect(this, &QSlider::sliderMoved, this, &QContinuesSlider::valueChanging);
}

void QContinuesSlider::setValue(int value, bool block)
{
    const bool wasBlocked = signalsBlocked();
    blockSignals(true);
    QSlider::setValue(value);
    blockSignals(false);
    if (!block)
        emit valueChanged(value);
    blockSignals(wasBlocked);
}

void QContinuesSlider::setValue(int value) { setValue(value, false); }

// A press on the handle starts a drag, wherever the handle stands. A press
// elsewhere jumps to the value under the pointer when that is farther from the
// handle than 2 % of the range; a nearer one is left to the base slider.
void QContinuesSlider::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->localPos().toPoint();
    if (!isOnHandle(at)) {
        const qint64 range = qint64(maximum()) - minimum();
        const int clickValue = valueAtPixel(at.x());
        const qint64 threshold = 2 * (range / 100);
        if (std::llabs(qint64(sliderPosition()) - clickValue) > threshold) {
            event->accept();
            lastValue = clickValue;
            setValue(clickValue, false);
            return;
        }
    }
    lastValue = value();
    QSlider::mousePressEvent(event);
    if (!continuous)
        blockSignals(true);
}

void QContinuesSlider::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    if (!continuous)
        blockSignals(false);
    if (value() != lastValue)
        emit valueChanged(value());
    lastValue = value();
}

void QContinuesSlider::mouseMoveEvent(QMouseEvent* event) { QSlider::mouseMoveEvent(event); }

// The wheel never moves the slider; the event goes on to the parent (a
// scroll area, typically).
void QContinuesSlider::wheelEvent(QWheelEvent* event) { QWidget::wheelEvent(event); }

// The value a press at x stands for: the handle centred under the pointer,
// over the part of the groove the handle can travel (as the base slider maps
// a drag), so the ends of the slider reach its minimum and maximum exactly.
int QContinuesSlider::valueAtPixel(int x) const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const int span = groove.width() - handle.width();
    const int pos = x - handle.width() / 2 - groove.x();
    return QStyle::sliderValueFromPosition(minimum(), maximum(), pos, std::max(0, span), opt.upsideDown);
}

bool QContinuesSlider::isOnHandle(const QPoint& at) const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return style()->hitTestComplexControl(QStyle::CC_Slider, &opt, at, this) == QStyle::SC_SliderHandle;
}
