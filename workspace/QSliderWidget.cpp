/*
 * Keeps a slider and a spin box on the same number and reports changes under the owner's property
 * key. setupUi connects the on_ slots by name, so renaming a slot or a control cuts the link
 * without a compile error. Each slot updates the other control quietly, then emits.
 */
#include "QSliderWidget.h"

#include "QContinuesSlider.h"
#include "ui_QSliderWidget.h"

QSliderWidget::QSliderWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::QSliderWidget)
{
    ui->setupUi(this);
    ui->valueSlider->setSingleStep(0);
    ui->valueSlider->setPageStep(0);
    ui->valueSpinBox->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // A typed value counts once, on Enter or when the box loses focus.
    ui->valueSpinBox->setKeyboardTracking(false);
    ui->valueSlider->setContinuous(true);
}

QSliderWidget::~QSliderWidget() { delete ui; }

void QSliderWidget::setDescription(const QString& text) { ui->valueDescLabel->setText(text); }

// blockAll(false) unblocks whatever the state was before, so pairs of calls must not be nested.
void QSliderWidget::blockAll(bool block)
{
    blockSignals(block);
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* w : children)
        w->blockSignals(block);
}

void QSliderWidget::setValue(int value)
{
    blockAll(true);
    ui->valueSpinBox->setValue(value);
    ui->valueSlider->setValue(value, true);
    blockAll(false);
}

void QSliderWidget::setRange(int min, int max)
{
    blockAll(true);
    // Both controls clamp a value outside the new bounds; the block keeps that from being reported
    // as a user's change.
    ui->valueSlider->setMinimum(min);
    ui->valueSlider->setMaximum(max);
    ui->valueSpinBox->setMinimum(min);
    ui->valueSpinBox->setMaximum(max);
    blockAll(false);
}

int QSliderWidget::value() const { return ui->valueSlider->value(); }
QContinuesSlider* QSliderWidget::slider() const { return ui->valueSlider; }
QSpinBox* QSliderWidget::spinBox() const { return ui->valueSpinBox; }

void QSliderWidget::on_valueSlider_valueChanged(int value)
{
    // Unblocked, the spin box would answer through its own slot and the change would be sent
    // twice.
    const bool was = ui->valueSpinBox->blockSignals(true);
    ui->valueSpinBox->setValue(value);
    ui->valueSpinBox->blockSignals(was);
    emit propertyValueChanged(propertyName, value);
}

void QSliderWidget::on_valueSlider_valueChanging(int value)
{
    const bool was = ui->valueSpinBox->blockSignals(true);
    ui->valueSpinBox->setValue(value);
    ui->valueSpinBox->blockSignals(was);
    emit propertyValueChanging(propertyName, value);
}

void QSliderWidget::on_valueSpinBox_valueChanged(int arg1)
{
    ui->valueSlider->setValue(arg1, true);
    emit propertyValueChanged(propertyName, arg1);
}
