// A horizontal slider with a floating-point value and range, mapped onto the
// integer slider by a fixed factor.
#pragma once

#include <QSlider>

class QDoubleSlider : public QSlider {
    Q_OBJECT
public:
    explicit QDoubleSlider(QWidget* parent = nullptr);

    void setRange(double min, double max);
    void setMinimum(double min);
    void setMaximum(double max);
    double minimum() const;
    double maximum() const;
    double value() const;

signals:
    void valueChanged(double value);
    void rangeChanged(double min, double max);

public slots:
    void setValue(int value);
    void setValue(double value, bool blockSignals);
    void setValue(double value);

private:
    double multiplier = 10000.0;
};
