/*
 * Keeps the tab's three noise and sharpness levels in params and passes each change to the
 * noise-reduction engine before starting a run. Slider signals go through storedLevel(), which
 * filters out repeats and unknown names, then through apply(), which stores and forwards the
 * level. Restore and re-entering the tab send the whole set with sendAllLevels(). Between leaving
 * and re-entering, params and the engine may differ on purpose, and engineOwesDefaults records
 * that.
 */
#include "IQDenoiseProcessFrame.h"

#include "IQEngineController.h"
#include "TabSliders.h"
#include "ui_IQDenoiseProcessFrame.h"

IQDenoiseProcessFrame::IQDenoiseProcessFrame(QWidget* parent)
    : IQProcessingFrame(parent)
    , ui(new Ui::IQDenoiseProcessFrame)
{
    ui->setupUi(this);
    initControls();
    resetControls();
}

IQDenoiseProcessFrame::~IQDenoiseProcessFrame() { delete ui; }

void IQDenoiseProcessFrame::initControls()
{
    const TabSlider sliders[] = {
        { ui->luminanceWidget, tr("IDS_LUMINANCE"), "LUMINANCE_NAME", 0, 100 },
        { ui->chrominanceWidget, tr("IDS_CHROMINANCE"), "CHROMINANCE_NAME", 0, 100 },
        { ui->sharpnessWidget, tr("IDS_SHARPNESS"), "SHARPNESS_NAME", 0, 100 },
    };
    for (const TabSlider& s : sliders)
        initTabSlider(s, this);
    ui->restoreButton->setText(tr("IDS_RESTORE"));
}

void IQDenoiseProcessFrame::resetControls()
{
    for (QSliderWidget* w : { ui->luminanceWidget, ui->chrominanceWidget, ui->sharpnessWidget })
        w->setValue(0);
}

void IQDenoiseProcessFrame::setControlsEnabled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ ui->luminanceWidget, ui->chrominanceWidget,
                                                       ui->sharpnessWidget, ui->restoreButton })
        w->setEnabled(on);
}

void IQDenoiseProcessFrame::updateRestoreButton() { ui->restoreButton->setEnabled(!params.isDefault()); }

void IQDenoiseProcessFrame::setSource(const QImage* img, IQEngineController* c)
{
    IQProcessingFrame::setSource(img, c);
    setControlsEnabled(isRealImage(img));
    // A new photo comes with engines of its own, at their defaults.
    engineOwesDefaults = false;
    params.reset();
    resetControls();
    // Has to follow setControlsEnabled(), which switches the Restore button along with the
    // sliders, and the reset of params, which decides its state.
    updateRestoreButton();
}

// The minimum height is what the two other parts leave over: a total of 900 with 200 and 50 taken
// gives 650.
void IQDenoiseProcessFrame::adjustHeight(int total, int a, int b) { setMinimumHeight(total - a - b); }

bool IQDenoiseProcessFrame::apply(const QString& name, int value)
{
    // The engine may be missing; the level is then still stored in params, so the Restore button
    // follows the sliders.
    IQDenoiseEngine* engine = controller ? controller->denoiseEngine() : nullptr;
    if (name == QLatin1String("LUMINANCE_NAME")) {
        params.luminance = value;
        if (engine)
            engine->setLuminance(value);
    } else if (name == QLatin1String("CHROMINANCE_NAME")) {
        params.chrominance = value;
        if (engine)
            engine->setChrominance(value);
    } else if (name == QLatin1String("SHARPNESS_NAME")) {
        params.sharpness = value;
        if (engine)
            engine->setSharpness(value);
    } else {
        return false;
    }
    return true;
}

// Returns 0 for an unknown name, which is also a valid level, so callers must check known as well.
static int storedLevel(const IQDenoiseEngineParam& p, const QString& name, bool* known)
{
    *known = true;
    if (name == QLatin1String("LUMINANCE_NAME"))
        return p.luminance;
    if (name == QLatin1String("CHROMINANCE_NAME"))
        return p.chrominance;
    if (name == QLatin1String("SHARPNESS_NAME"))
        return p.sharpness;
    *known = false;
    return 0;
}

void IQDenoiseProcessFrame::onPropertyValueChanging(const QString& name, int value)
{
    bool known = false;
    // The call has to stay left of the test of known, because it is what sets it. A drag step that
    // repeats the stored level, say 40 after 40, ends here without a run.
    if (storedLevel(params, name, &known) == value || !known)
        return;
    apply(name, value);
    if (controller)
        controller->startProcess(OperationDenoise, false);
    updateRestoreButton();
}

void IQDenoiseProcessFrame::onPropertyValueChanged(const QString& name, int value)
{
    bool known = false;
    if ((storedLevel(params, name, &known) == value && value != 0) || !known)
        return;
    apply(name, value);
    if (controller)
        controller->startProcess(OperationDenoise, true);
    updateRestoreButton();
}

void IQDenoiseProcessFrame::sendAllLevels()
{
    if (!controller)
        return;
    if (IQDenoiseEngine* engine = controller->denoiseEngine()) {
        engine->setSharpness(params.sharpness);
        engine->setChrominance(params.chrominance);
        engine->setLuminance(params.luminance);
    }
}

void IQDenoiseProcessFrame::on_restoreButton_clicked()
{
    // The reset comes first because sendAllLevels() reads params, and the levels must be with the
    // engine before the run is started.
    params.reset();
    sendAllLevels();
    // Forced, so a quick Restore is never lost to the start throttle.
    if (controller)
        controller->startProcess(OperationDenoise, true);
    resetControls();
    updateRestoreButton();
}

void IQDenoiseProcessFrame::activate()
{
    // deactivate() has already reset params, so this sends the defaults. Clearing the flag keeps a
    // later entry from sending them again without a leave in between.
    if (engineOwesDefaults)
        sendAllLevels();
    engineOwesDefaults = false;
}

// The levels reach the engine as queued settings that a run takes when it
// begins. The run the last change started may still be waiting behind
// another one: the engine's levels stay as they are until the tab is
// entered again, or that run would render the defaults and the change
// would be lost with the tab change.
void IQDenoiseProcessFrame::deactivate()
{
    params.reset();
    // With no controller there is no engine holding old levels, so nothing is owed.
    if (!controller)
        return;
    engineOwesDefaults = true;
    resetControls();
    updateRestoreButton();
}
