// The film tab: film type and stock profile, contrast, saturation and special
// toning grades, and film grain with its intensity and size. Each change goes
// into the tab's settings record and at once into the film engine, then the
// film operation is started.
#pragma once

#include "IQProcessingFrame.h"

#include <cstdint>
#include <memory>

namespace Ui {
class IQFilmProcessingFrame;
}
class IQFilmEngine;
struct IQFilmEngineParam;

class IQFilmProcessingFrame : public IQProcessingFrame {
    Q_OBJECT
public:
    explicit IQFilmProcessingFrame(QWidget* parent = nullptr);
    ~IQFilmProcessingFrame() override;

    void setSource(const QImage* image, IQEngineController* controller) override;
    void adjustHeight(int total, int a, int b) override;
    // Leaving resets the tab's own settings at once; the engine keeps the
    // ones in force until the tab is entered again, so a run started just
    // before the tab change still renders what the user set.
    void activate() override;
    void deactivate() override;

    const IQFilmEngineParam& parameters() const { return *param; }

    // The film stock table: for film type 0..4 and profile index d, the
    // colour table number and the film's own grain number; -1 outside.
    static int filmLut(int type, int profile);
    static int filmOwnGrain(int type, int profile);
    // The profile a film type starts with.
    static int defaultProfile(int type);

private slots:
    void on_colorProfileCombo_currentIndexChanged(int index);
    void on_grainCombo_currentIndexChanged(int index);
    void on_contrastCombo_currentIndexChanged(int index);
    void on_sizeSlider_valueChanged(int value);
    void on_intensitySlider_valueChanged(int value);
    void on_saturationCombo_currentIndexChanged(int index);
    void on_specialCombo_currentIndexChanged(int index);
    void on_colorProfileFilmCombo_currentIndexChanged(int index);
    void on_restoreButton_clicked();

private:
    void fillFixedCombos();
    void applyParam(const IQFilmEngineParam& p);
    void refreshControls();
    void fillFilmCombo(int type, int index);
    void updateRestoreButton();
    void setControlsEnabled(bool on);
    void start(bool force = false);
    IQFilmEngine* engine() const;
    // The grain scale handed to the engine: the size the user chose times
    // the factor the engine derived from the photo's size.
    double effectiveGrainScale(double size) const;
    // A control's new value for one setting: stored, handed to the engine
    // through `set` and rendered. False when the setting already held it (or
    // there is no controller), and nothing was done.
    bool changeSetting(int32_t* field, int value, int (IQFilmEngine::*set)(int));

    Ui::IQFilmProcessingFrame* ui;
    std::shared_ptr<IQFilmEngineParam> param;
    // The engine still holds the settings of before the last leave.
    bool engineOwesDefaults = false;
};
