#include "IQSkinProcessingFrame.h"

#include "IQEngineController.h"
#include "TabSliders.h"
#include "ui_IQSkinProcessingFrame.h"

IQSkinProcessingFrame::IQSkinProcessingFrame(QWidget* parent)
    : IQProcessingFrame(parent)
    , ui(new Ui::IQSkinProcessingFrame)
{
    ui->setupUi(this);
    initControls();
}

IQSkinProcessingFrame::~IQSkinProcessingFrame() { delete ui; }

void IQSkinProcessingFrame::initControls()
{
    const TabSlider sliders[] = {
        { ui->skinSoftenWidget, tr("IDS_SKIN_SOFT"), "SKINSOFTEN_NAME", 0, 100 },
        { ui->skinWhitenWidget, tr("IDS_SKIN_WHITEN"), "SKINWHITEN_NAME", 0, 100 },
    };
    for (const TabSlider& s : sliders)
        initTabSlider(s, this);
    ui->restoreButton->setText(tr("IDS_RESTORE"));
    showParameters(IQFaceSalonParameters());
}

void IQSkinProcessingFrame::showParameters(const IQFaceSalonParameters& p)
{
    ui->skinSoftenWidget->setValue(p.soften);
    ui->skinWhitenWidget->setValue(p.whiten);
}

void IQSkinProcessingFrame::resetControls() { showParameters(IQFaceSalonParameters()); }

void IQSkinProcessingFrame::setControlsEnabled(bool on)
{
    ui->skinSoftenWidget->setEnabled(on);
    ui->skinWhitenWidget->setEnabled(on);
}

const IQFaceSalonParameters* IQSkinProcessingFrame::currentParameters() const
{
    if (currentFace < 0 || currentFace >= faceParams.size())
        return nullptr;
    return faceParams[currentFace].get();
}

void IQSkinProcessingFrame::updateRestoreButton()
{
    const IQFaceSalonParameters* p = currentParameters();
    ui->restoreButton->setEnabled(p && !p->isDefault());
}

void IQSkinProcessingFrame::setSource(const QImage* img, IQEngineController* c)
{
    IQProcessingFrame::setSource(img, c);
    currentFace = -1;
    faceParams.clear();
    // A new photo comes with engines of its own, at their defaults.
    engineOwesDefaults = false;
    // A photo that could not be read has no faces, whatever the list says.
    const std::size_t faces = c && isRealImage(img) ? c->faces().size() : 0;
    for (std::size_t i = 0; i < faces; ++i)
        faceParams.append(std::make_shared<IQFaceSalonParameters>());
    if (!faceParams.isEmpty()) {
        setControlsEnabled(true);
        ui->faceLabel->setText(QString());
        currentFace = 0;
    } else {
        setControlsEnabled(false);
        ui->faceLabel->setText(tr("IDS_NO_FACE_DETECTED"));
    }
    resetControls();
    updateRestoreButton();
}

void IQSkinProcessingFrame::adjustHeight(int total, int a, int b) { setMinimumHeight(total - a - b); }

void IQSkinProcessingFrame::setCurrentParameters(const IQFaceSalonParameters& p)
{
    if (currentFace < 0 || currentFace >= faceParams.size())
        return;
    IQFaceSalonParameters& mine = *faceParams[currentFace];
    if (&mine != &p)
        mine = p;
}

void IQSkinProcessingFrame::applyToAllFaces(const IQFaceSalonParameters& record, bool start, bool force)
{
    // The record may be one of the faces' own: work on a copy.
    const IQFaceSalonParameters p = record;
    setCurrentParameters(p);
    IQFaceEngine* engine = nullptr;
    for (int i = 0; i < faceParams.size(); ++i) {
        *faceParams[i] = p;
        if (!engine && controller)
            engine = controller->faceEngine();
        if (engine)
            engine->setParameters(p, i);
    }
    if (start && controller)
        controller->startProcess(OperationPortrait, force);
}

void IQSkinProcessingFrame::applyToFace(const IQFaceSalonParameters& p, int face)
{
    setCurrentParameters(p);
    if (!controller)
        return;
    if (IQFaceEngine* engine = controller->faceEngine())
        engine->setParameters(p, face);
    controller->startProcess(OperationPortrait, false);
}

// Drag and commit are handled alike: a value equal to the stored one is
// ignored, and starts are unforced.
void IQSkinProcessingFrame::onValue(const QString& name, int value)
{
    if (currentFace < 0 || currentFace >= faceParams.size())
        return;
    IQFaceSalonParameters& p = *faceParams[currentFace];
    int32_t* f = nullptr;
    if (name == QLatin1String("SKINSOFTEN_NAME"))
        f = &p.soften;
    else if (name == QLatin1String("SKINWHITEN_NAME"))
        f = &p.whiten;
    if (!f || *f == value)
        return;
    *f = value;
    applyToAllFaces(p, true, false);
    updateRestoreButton();
}

void IQSkinProcessingFrame::onPropertyValueChanged(const QString& name, int value) { onValue(name, value); }

void IQSkinProcessingFrame::onPropertyValueChanging(const QString& name, int value) { onValue(name, value); }

void IQSkinProcessingFrame::on_restoreButton_clicked()
{
    // Forced, so a quick Restore is never lost to the start throttle.
    applyToAllFaces(IQFaceSalonParameters(), true, true);
    resetControls();
    updateRestoreButton();
}

void IQSkinProcessingFrame::activate()
{
    if (!engineOwesDefaults)
        return;
    engineOwesDefaults = false;
    applyToAllFaces(IQFaceSalonParameters(), false, false);
}

// The engine reads the faces' settings when a run begins, and the run the
// last change started may still be waiting behind another one: the engine
// keeps them until the tab is entered again, or that run would render the
// defaults and the change would be lost with the tab change.
void IQSkinProcessingFrame::deactivate()
{
    for (const std::shared_ptr<IQFaceSalonParameters>& p : faceParams)
        *p = IQFaceSalonParameters();
    engineOwesDefaults = controller != nullptr && !faceParams.isEmpty();
    resetControls();
    updateRestoreButton();
}
