/*
 * Stores a fractional value in QSlider's integer position, multiplying on the way in and dividing
 * on the way out. A move of the slider arrives through its integer valueChanged in setValue(int),
 * which moves nothing itself and only sends the value on as a double.
 */
#include "QDoubleSlider.h"

QDoubleSlider::QDoubleSlider(QWidget* parent)
    : QSlider(parent)
{
    multiplier = 10000.0;
    connect(this, SIGNAL(valueChanged(int)), this, SLOT(setValue(int)));
    setSingleStep(1);
    setOrientation(Qt::Horizontal);
    setFocusPolicy(Qt::NoFocus);
}

// Receives the slider's own integer value changes.
void QDoubleSlider::setValue(int value)
{
    emit valueChanged(value / multiplier);
}

void QDoubleSlider::setValue(double value, bool blockSignals)
{
    QSlider::blockSignals(blockSignals);
    // The cast drops anything finer than one step: with the factor 10000, 0.12345 becomes position
    // 1234 and reads back as 0.1234.
    QSlider::setValue(int(value * multiplier));
    if (!blockSignals)
        emit valueChanged(value);
    QSlider::blockSignals(false);
}

void QDoubleSlider::setValue(double value) { setValue(value, false); }

void QDoubleSlider::setRange(double min, double max)
{
    QSlider::setRange(int(min * multiplier), int(max * multiplier));
    emit rangeChanged(min, max);
}

void QDoubleSlider::setMinimum(double min)
{
    QSlider::setMinimum(int(min * multiplier));
    emit rangeChanged(minimum(), maximum());
}

void QDoubleSlider::setMaximum(double max)
{
    QSlider::setMaximum(int(max * multiplier));
    emit rangeChanged(minimum(), maximum());
}

double QDoubleSlider::minimum() const { return QSlider::minimum() / multiplier; }
double QDoubleSlider::maximum() const { return QSlider::maximum() / multiplier; }
double QDoubleSlider::value() const { return QSlider::value() / multiplier; }
