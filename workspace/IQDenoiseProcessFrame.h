// The De-noise tab: luminance noise, chrominance noise and sharpness. Each
// changed level goes straight to the noise-reduction engine through its own
// setter before the operation is started.
#pragma once

#include "IQDenoiseEngine.h"
#include "IQProcessingFrame.h"

namespace Ui {
class IQDenoiseProcessFrame;
}

class IQDenoiseProcessFrame : public IQProcessingFrame {
    Q_OBJECT
public:
    explicit IQDenoiseProcessFrame(QWidget* parent = nullptr);
    ~IQDenoiseProcessFrame() override;

    void setSource(const QImage* image, IQEngineController* controller) override;
    void adjustHeight(int total, int a, int b) override;
    // Leaving resets the tab's own settings at once; the engine keeps the
    // ones in force until the tab is entered again, so a run started just
    // before the tab change still renders what the user set.
    void activate() override;
    void deactivate() override;

    const IQDenoiseEngineParam& parameters() const { return params; }

private slots:
    void onPropertyValueChanged(const QString& name, int value);
    void onPropertyValueChanging(const QString& name, int value);
    void on_restoreButton_clicked();

private:
    void initControls();
    void resetControls();
    void setControlsEnabled(bool on);
    void updateRestoreButton();
    // Stores the level and hands it to the engine; false for an unknown name.
    bool apply(const QString& name, int value);
    void sendAllLevels();

    Ui::IQDenoiseProcessFrame* ui;
    IQDenoiseEngineParam params;
    // The engine still holds the levels of before the last leave.
    bool engineOwesDefaults = false;
};
