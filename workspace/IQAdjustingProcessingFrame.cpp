#include "IQAdjustingProcessingFrame.h"

#include "IQEngineController.h"
#include "IQLomoEngine.h"
#include "TabSliders.h"
#include "ui_IQAdjustingProcessingFrame.h"

IQAdjustingProcessingFrame::IQAdjustingProcessingFrame(QWidget* parent)
    : IQProcessingFrame(parent)
    , ui(new Ui::IQAdjustingProcessingFrame)
    , params(IQLomoEngineParam::create())
{
    ui->setupUi(this);
    initControls();
    resetControls();
    updateRestoreButton();
}

IQAdjustingProcessingFrame::~IQAdjustingProcessingFrame() { delete ui; }

void IQAdjustingProcessingFrame::initControls()
{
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

void IQAdjustingProcessingFrame::setSource(const QImage* img, IQEngineController* c)
{
    IQProcessingFrame::setSource(img, c);
    setControlsEnabled(isRealImage(img));
    params = IQLomoEngineParam::create();
    resetControls();
    updateRestoreButton();
}

void IQAdjustingProcessingFrame::adjustHeight(int total, int a, int b) { setMinimumHeight(total - a - b); }

void IQAdjustingProcessingFrame::deactivate()
{
    params = IQLomoEngineParam::create();
    resetControls();
    updateRestoreButton();
}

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
    if (!f || *f == value)
        return;
    *f = value;
    updateRestoreButton();
    process(false);
}

// A committed value: rendered forced. A 0 is always rendered again, so a
// slider brought back to the middle shows the untouched photo.
void IQAdjustingProcessingFrame::onPropertyValueChanged(const QString& name, int value)
{
    int32_t* f = field(name);
    if (!f || (*f == value && value != 0))
        return;
    *f = value;
    process(true);
    updateRestoreButton();
}

void IQAdjustingProcessingFrame::on_restoreButn_clicked()
{
    params = IQLomoEngineParam::create();
    // Forced, so a quick Restore is never lost to the start throttle.
    process(true);
    resetControls();
    updateRestoreButton();
}

void IQAdjustingProcessingFrame::process(bool force)
{
    if (!controller)
        return;
    if (IQLomoEngine* engine = controller->lomoEngine())
        engine->setParam(params.get());
    controller->startProcess(OperationAdjustment, force);
}
