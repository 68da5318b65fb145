/*
 * Edits collect in a settings record that resets replace whole, and process() hands the record to
 * the engine before asking the controller to start the operation.
 */
#include "IQLomoTabFrame.h"

#include "IQEngineController.h"
#include "IQLomoEngine.h"
#include "TabSliders.h"

IQLomoTabFrame::IQLomoTabFrame(int op, QWidget* parent)
    : IQProcessingFrame(parent)
    , params(IQLomoEngineParam::create())
    , operation(op)
{
}

void IQLomoTabFrame::resetToDefaults()
{
    params = IQLomoEngineParam::create();
    resetControls();
    updateRestoreButton();
}

void IQLomoTabFrame::setSource(const QImage* img, IQEngineController* c)
{
    IQProcessingFrame::setSource(img, c);
    setControlsEnabled(isRealImage(img));
    resetToDefaults();
}

void IQLomoTabFrame::adjustHeight(int total, int a, int b) { setMinimumHeight(total - a - b); }

void IQLomoTabFrame::deactivate() { resetToDefaults(); }

bool IQLomoTabFrame::store(const QString& name, int value)
{
    // Looked up afresh on each call, since a reset swaps in a new record and a kept pointer could
    // dangle.
    int32_t* f = field(name);
    if (!f || (*f == value && value != 0))
        return false;
    *f = value;
    return true;
}

void IQLomoTabFrame::restore()
{
    params = IQLomoEngineParam::create();
    process(true);
    resetControls();
    updateRestoreButton();
}

void IQLomoTabFrame::process(bool force)
{
    if (!controller)
        return;
    // Without an engine only the hand-over is skipped; the start below is still requested.
    if (IQLomoEngine* engine = controller->lomoEngine())
        engine->setParam(params.get());
    controller->startProcess(operation, force);
}
