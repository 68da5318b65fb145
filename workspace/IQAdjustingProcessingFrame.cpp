/*
 * Ties five sliders to the tab's settings record and renders after each change. A slider's name
 * leads through field() to its member of params. Drag positions are written here and rendered
 * unforced, while committed values go through store() and are rendered forced.
 */
#include "IQAdjustingProcessingFrame.h"

#include "IQEngineController.h"
#include "IQLomoEngine.h"
#include "TabSliders.h"
#include "ui_IQAdjustingProcessingFrame.h"

IQAdjustingProcessingFrame::IQAdjustingProcessingFrame(QWidget* parent)
    : IQLomoTabFrame(OperationAdjustment, parent)
    , ui(new Ui::IQAdjustingProcessingFrame)
{
    ui->setupUi(this);
    initControls();
    // The base constructor could not reach these overrides through virtual calls, so they run
    // here, once ui exists.
    resetControls();
    updateRestoreButton();
}

IQAdjustingProcessingFrame::~IQAdjustingProcessingFrame() { delete ui; }

void IQAdjustingProcessingFrame::initControls()
{
    // The name strings must match those field() compares, or drags of that slider are dropped.
    const TabSlider sliders[] = {
        { ui->saturationWidget, tr("IDS_SATURATION"), "SATURATION_NAME", -100, 100 },
        { ui->contrastWidget, tr("IDS_CONTRAST"), "CONTRAST_NAME", -100, 100 },
        { ui->brightnessWidget, tr("IDS_BRIGHTNESS"), "BRIGHTNESS_NAME", -100, 100 },
        { ui->temperatureWidget, tr("IDS_TEMPERATURE"), "TEMPERATURE_NAME", 2000, 12000 },
        { ui->tintWidget, tr("IDS_TINT"), "TINT_NAME", -150, 150 },
    };
    for (const TabSlider& s : sliders)
        initTabSlider(s, this);
    ui->restoreButn->setText(tr("IDS_RESTORE"));
}

void IQAdjustingProcessingFrame::resetControls()
{
    // The defaults come from a fresh record, so params is not read here.
    const auto defaults = IQLomoEngineParam::create();
    ui->saturationWidget->setValue(defaults->saturation);
    ui->contrastWidget->setValue(defaults->contrast);
    ui->brightnessWidget->setValue(defaults->brightness);
    ui->temperatureWidget->setValue(defaults->temperature);
    ui->tintWidget->setValue(defaults->tint);
}

void IQAdjustingProcessingFrame::setControlsEnabled(bool on)
{
    for (QSliderWidget* w : { ui->saturationWidget, ui->contrastWidget, ui->brightnessWidget,
                              ui->temperatureWidget, ui->tintWidget })
        w->setEnabled(on);
}

void IQAdjustingProcessingFrame::updateRestoreButton()
{
    ui->restoreButn->setEnabled(isRealImage(image) && controller && !params->isDefault());
}

// Points into the record params holds now, so callers write through it at once. Null for an
// unknown name.
int32_t* IQAdjustingProcessingFrame::field(const QString& name)
{
    if (name == QLatin1String("SATURATION_NAME"))
        return &params->saturation;
    if (name == QLatin1String("CONTRAST_NAME"))
        return &params->contrast;
    if (name == QLatin1String("BRIGHTNESS_NAME"))
        return &params->brightness;
    if (name == QLatin1String("TEMPERATURE_NAME"))
        return &params->temperature;
    if (name == QLatin1String("TINT_NAME"))
        return &params->tint;
    return nullptr;
}

// A drag position: stored and rendered unforced (the controller may hold it
// back for a moment).
void IQAdjustingProcessingFrame::onPropertyValueChanging(const QString& name, int value)
{
    int32_t* f = field(name);
    // A repeated position starts no render: from a stored 0, reports of 10, 10 and 11 call
    // process() twice.
    if (!f || *f == value)
        return;
    *f = value;
    updateRestoreButton();
    process(false);
}

// A committed value: rendered forced.
void IQAdjustingProcessingFrame::onPropertyValueChanged(const QString& name, int value)
{
    // store() decides here instead of the drag's equality test: after a drag the field may already
    // hold the final value, and that test would then skip the forced render.
    if (!store(name, value))
        return;
    process(true);
    updateRestoreButton();
}

void IQAdjustingProcessingFrame::on_restoreButn_clicked() { restore(); }
