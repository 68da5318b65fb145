// A slider whose groove is painted as a gradient through a list of colours.
#pragma once

#include <QBrush>
#include <QColor>
#include <QLinearGradient>
#include <QSlider>
#include <QVector>

// So the gradient can travel through the property system.
Q_DECLARE_METATYPE(QLinearGradient)

class QGradientSlider : public QSlider {
    Q_OBJECT
    Q_PROPERTY(QBrush background READ background WRITE setBackground)
    Q_PROPERTY(QVector<QColor> colors READ colors WRITE setColors)
    Q_PROPERTY(QLinearGradient gradient READ gradient WRITE setGradient)
    Q_PROPERTY(QColor firstColor READ firstColor WRITE setFirstColor)
    Q_PROPERTY(QColor lastColor READ lastColor WRITE setLastColor)
public:
    explicit QGradientSlider(QWidget* parent = nullptr);

    QBrush background() const { return back; }
    void setBackground(const QBrush& brush);

    QVector<QColor> colors() const { return cols; }
    void setColors(const QVector<QColor>& colors);

    // Stops spread evenly over the groove, first to last.
    QLinearGradient gradient() const;
    // Takes the gradient's stop colours in stop order; the positions are not kept.
    void setGradient(const QLinearGradient& gradient);

    QColor firstColor() const;
    // The list becomes this one colour.
    void setFirstColor(const QColor& c);
    QColor lastColor() const;
    // Appends the colour.
    void setLastColor(const QColor& c);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<QColor> cols;
    QBrush back;
};
