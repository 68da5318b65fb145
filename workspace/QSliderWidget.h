// The labelled slider of the retouch tabs: a caption, a spin box and a
// QContinuesSlider kept in step. It sends its property key with every value,
// so one slot of a tab can serve all of the tab's sliders.
#pragma once

#include <QWidget>

namespace Ui {
class QSliderWidget;
}
class QContinuesSlider;
class QSpinBox;

class QSliderWidget : public QWidget {
    Q_OBJECT
public:
    explicit QSliderWidget(QWidget* parent = nullptr);
    ~QSliderWidget() override;

    void setDescription(const QString& text);
    // Show a value or a range without any signal.
    void setValue(int value);
    void setRange(int min, int max);

    int value() const;
    QContinuesSlider* slider() const;
    QSpinBox* spinBox() const;

    // Sent as the first argument of both signals; assigned by the owner.
    QString propertyName;

signals:
    // A value set by the user: each drag position, a drag's final value, a
    // jump to a clicked position, a committed spin-box entry.
    void propertyValueChanged(const QString& propertyName, int value);
    // The handle is being dragged.
    void propertyValueChanging(const QString& propertyName, int value);

private slots:
    void on_valueSlider_valueChanged(int value);
    void on_valueSlider_valueChanging(int value);
    void on_valueSpinBox_valueChanged(int arg1);

private:
    void blockAll(bool block);

    Ui::QSliderWidget* ui;
};
