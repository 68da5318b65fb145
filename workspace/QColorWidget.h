// The colour chooser of the colour-filter tab: a caption, a swatch and red,
// green and blue spin boxes above a colour square and a vertical hue slider.
// Every change made by the user is reported once through colorChanged.
#pragma once

#include <QColor>
#include <QWidget>

namespace Ui {
class QColorWidget;
}
class QColorSquare;
class QGradientSlider;
class QColorPreview;
class QSpinBox;

class QColorWidget : public QWidget {
    Q_OBJECT
public:
    explicit QColorWidget(QWidget* parent = nullptr);
    ~QColorWidget() override;

    // Shows a colour without any signal.
    void setColor(const QColor& c);
    // An empty text hides the caption.
    void setColorDescription(const QString& text);
    QColor color() const;

    QColorSquare* square() const;
    QGradientSlider* hueSlider() const;
    QColorPreview* preview() const;
    QSpinBox* redBox() const;
    QSpinBox* greenBox() const;
    QSpinBox* blueBox() const;

signals:
    void colorChanged(const QColor&);

private slots:
    void onRGBChanged();
    void onHSVChanged();
    void onColorChanged();

private:
    void blockAll(bool block);

    Ui::QColorWidget* ui;
};
