// Base of the two tabs that drive the adjustment engine (Adjustment and colour
// filter). Each keeps a whole adjustment settings record of its own, reset to
// the defaults on a new photo, on leaving the tab and on Restore, and copies
// it into the engine before every start of its operation.
#pragma once

#include "IQProcessingFrame.h"

#include <QString>

#include <cstdint>
#include <memory>

struct IQLomoEngineParam;

class IQLomoTabFrame : public IQProcessingFrame {
    Q_OBJECT
public:
    void setSource(const QImage* image, IQEngineController* controller) override;
    void adjustHeight(int total, int a, int b) override;
    void deactivate() override;

    const IQLomoEngineParam& parameters() const { return *params; }

protected:
    // `operation` is the controller's operation the tab starts.
    IQLomoTabFrame(int operation, QWidget* parent);

    // The tab's controls: shown at the record's defaults, enabled or not, and
    // the Restore button following the record.
    virtual void resetControls() = 0;
    virtual void setControlsEnabled(bool on) = 0;
    virtual void updateRestoreButton() = 0;
    // The record's field a slider of the given property name sets, or null.
    virtual int32_t* field(const QString& name) = 0;

    // Stores a slider value unless the field holds it already (a 0 is always
    // taken again, so a slider brought back to the middle shows the untouched
    // photo). False when nothing was stored.
    bool store(const QString& name, int value);
    // Back to the defaults, rendered forced so a quick Restore is never lost
    // to the start throttle.
    void restore();
    // Copies the record into the engine and starts the tab's operation.
    void process(bool force);

    std::shared_ptr<IQLomoEngineParam> params;

private:
    // Defaults in the record and the controls, without starting anything.
    void resetToDefaults();

    int operation;
};
