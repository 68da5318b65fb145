// The colour-filter tab: a filter colour with its opacity, vignetting and
// fish-eye. Like the Adjustment tab it keeps a whole adjustment settings
// record of its own (the tone fields stay at their defaults) and copies it
// into the adjustment engine before each start.
#pragma once

#include "IQProcessingFrame.h"

#include <QColor>

#include <cstdint>
#include <memory>

namespace Ui {
class IQColorFilterProcessFrame;
}
struct IQLomoEngineParam;

class IQColorFilterProcessFrame : public IQProcessingFrame {
    Q_OBJECT
public:
    explicit IQColorFilterProcessFrame(QWidget* parent = nullptr);
    ~IQColorFilterProcessFrame() override;

    void setSource(const QImage* image, IQEngineController* controller) override;
    void adjustHeight(int total, int a, int b) override;
    void deactivate() override;

    const IQLomoEngineParam& parameters() const { return *params; }

private slots:
    void on_color_changed(const QColor& color);
    void onPropertyValueChanged(const QString& name, int value);
    void onPropertyValueChanging(const QString& name, int value);
    void on_restoreButton_clicked();

private:
    void initControls();
    void resetControls();
    void setControlsEnabled(bool on);
    void updateRestoreButton();
    void process(bool force);
    int32_t* field(const QString& name);
    // Stores a slider value unless the field holds it already (a 0 is always
    // taken again). False when nothing was stored.
    bool store(const QString& name, int value);

    Ui::IQColorFilterProcessFrame* ui;
    std::shared_ptr<IQLomoEngineParam> params;
};
