// The Portrait tab: skin softening and whitening for every face the controller
// found in the photo. All faces always carry the same two values; a photo
// without faces disables the sliders and says so.
#pragma once

#include "IQFaceEngine.h"
#include "IQProcessingFrame.h"

#include <QList>

#include <memory>

namespace Ui {
class IQSkinProcessingFrame;
}

class IQSkinProcessingFrame : public IQProcessingFrame {
    Q_OBJECT
public:
    explicit IQSkinProcessingFrame(QWidget* parent = nullptr);
    ~IQSkinProcessingFrame() override;

    void setSource(const QImage* image, IQEngineController* controller) override;
    void adjustHeight(int total, int a, int b) override;
    // Leaving resets the tab's own settings at once; the engine keeps the
    // ones in force until the tab is entered again, so a run started just
    // before the tab change still renders what the user set.
    void activate() override;
    void deactivate() override;

    // The current face's settings; null while the photo has no face.
    const IQFaceSalonParameters* currentParameters() const;
    int faceCount() const { return faceParams.size(); }
    // Copies the settings into the current face's record, hands them to the
    // portrait engine for the given face and starts the operation.
    void applyToFace(const IQFaceSalonParameters& p, int face);

private slots:
    void onPropertyValueChanged(const QString& name, int value);
    void onPropertyValueChanging(const QString& name, int value);
    void on_restoreButton_clicked();

private:
    void initControls();
    void showParameters(const IQFaceSalonParameters& p);
    void resetControls();
    void setControlsEnabled(bool on);
    void updateRestoreButton();
    void setCurrentParameters(const IQFaceSalonParameters& p);
    // Gives every face the settings; starts the operation when start is set.
    void applyToAllFaces(const IQFaceSalonParameters& p, bool start, bool force);
    void onValue(const QString& name, int value);

    Ui::IQSkinProcessingFrame* ui;
    int currentFace = 0;
    QList<std::shared_ptr<IQFaceSalonParameters>> faceParams;
    // The engine still holds the settings of before the last leave.
    bool engineOwesDefaults = false;
};
