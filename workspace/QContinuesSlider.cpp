#include "QContinuesSlider.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <climits>
#include <cmath>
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

void QContinuesSlider::mousePressEvent(QMouseEvent* event)
{
    const qint64 range = qint64(maximum()) - minimum();
    const int x = qRound(event->localPos().x());
    const double fraction = width() > 0 ? double(x) / width() : 0.0;
    const double target = minimum() + double(range) * fraction;
    // Truncated toward zero; kept inside int for a press outside the widget.
    const qint64 clickValue = qint64(std::trunc(qBound(double(INT_MIN), target, double(INT_MAX))));
    const qint64 threshold = 2 * (range / 100);
    if (std::llabs(qint64(sliderPosition()) - clickValue) > threshold) {
        event->accept();
        lastValue = int(clickValue);
        setValue(int(clickValue), false);
        return;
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
