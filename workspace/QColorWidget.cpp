/*
 * Keeps a hue slider, a colour square, a swatch and three spin boxes on one colour. The square
 * holds that colour: a change in the boxes or the slider is written to it first, and
 * onColorChanged then reads it back, updates the boxes and the swatch and reports it. While one
 * control is written from another, blockAll silences them all, so the slots do not trigger each
 * other.
 */
#include "QColorWidget.h"

#include "QColorPreview.h"
#include "QColorSquare.h"
#include "QGradientSlider.h"
#include "ui_QColorWidget.h"

QColorWidget::QColorWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::QColorWidget)
{
    ui->setupUi(this);
    for (QSpinBox* box : { ui->rSpinBox, ui->gSpinBox, ui->bSpinBox })
        connect(box, SIGNAL(valueChanged(int)), this, SLOT(onRGBChanged()));
    connect(ui->hueSlider, SIGNAL(valueChanged(int)), this, SLOT(onHSVChanged()));

    // Hue 360 at the top down to hue 0 at the bottom, matching a vertical
    // slider whose maximum is at the top.
    QVector<QColor> hues;
    // Stands for hue 360, which fromHsv does not accept; it is the same red as hue 0.
    hues << QColor(Qt::red);
    for (int h : { 300, 240, 180, 120, 60, 0 })
        hues << QColor::fromHsv(h, 255, 255, 255);
    ui->hueSlider->setColors(hues);
    ui->hueSlider->setMaximum(359);
    ui->hueSlider->setValue(0);

    connect(ui->colorSquareWidget, SIGNAL(colorSelected(QColor)), this, SLOT(onColorChanged()));
}

// Frees only the holder of the pointers; the widgets are children of this one and go with the base
// destructor.
QColorWidget::~QColorWidget() { delete ui; }

void QColorWidget::blockAll(bool block)
{
    // Covers this widget and its descendants at every depth. Calls do not nest: one unblocking
    // ends the silence however many blocks came before.
    blockSignals(block);
    const QList<QWidget*> children = findChildren<QWidget*>();
    for (QWidget* w : children)
        w->blockSignals(block);
}

void QColorWidget::setColor(const QColor& c)
{
    blockAll(true);
    ui->hueSlider->setValue(c.hue());
    ui->colorSquareWidget->setColor(c);
    ui->colorPreviewWidget->setColor(c);
    ui->rSpinBox->setValue(c.red());
    ui->gSpinBox->setValue(c.green());
    ui->bSpinBox->setValue(c.blue());
    blockAll(false);
}

void QColorWidget::setColorDescription(const QString& text)
{
    ui->colorDescLabel->setText(text);
    ui->colorDescLabel->setVisible(!text.isEmpty());
}

QColor QColorWidget::color() const { return ui->colorSquareWidget->color(); }

QColorSquare* QColorWidget::square() const { return ui->colorSquareWidget; }
QGradientSlider* QColorWidget::hueSlider() const { return ui->hueSlider; }
QColorPreview* QColorWidget::preview() const { return ui->colorPreviewWidget; }
QSpinBox* QColorWidget::redBox() const { return ui->rSpinBox; }
QSpinBox* QColorWidget::greenBox() const { return ui->gSpinBox; }
QSpinBox* QColorWidget::blueBox() const { return ui->bSpinBox; }

void QColorWidget::onColorChanged()
{
    const QColor c = ui->colorSquareWidget->color();
    blockAll(true);
    ui->rSpinBox->setValue(c.red());
    ui->gSpinBox->setValue(c.green());
    ui->bSpinBox->setValue(c.blue());
    ui->colorPreviewWidget->setColor(c);
    blockAll(false);
    // Must come after the unblocking, since blockAll silences this widget's own signals too.
    emit colorChanged(c);
}

void QColorWidget::onRGBChanged()
{
    if (signalsBlocked())
        return;
    blockAll(true);
    ui->colorSquareWidget->setColor(QColor(ui->rSpinBox->value(), ui->gSpinBox->value(), ui->bSpinBox->value()));
    blockAll(false);
    // Called after the unblocking because it blocks and unblocks by itself and then emits.
    onColorChanged();
}

void QColorWidget::onHSVChanged()
{
    if (signalsBlocked())
        return;
    const QColor c = ui->colorSquareWidget->color();
    blockAll(true);
    // Only the hue comes from the slider: with pure red in the square, 120 gives pure green, while
    // a grey has saturation 0 and stays the same grey.
    ui->colorSquareWidget->setColor(QColor::fromHsv(ui->hueSlider->value(), c.hsvSaturation(), c.value(), 255));
    blockAll(false);
    onColorChanged();
}
