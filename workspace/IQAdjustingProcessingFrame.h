// The Adjustment tab: saturation, contrast, brightness, colour temperature and
// tint. Every change goes into the tab's settings record, which is copied into
// the controller's adjustment engine before the operation is started.
#pragma once

#include "IQLomoTabFrame.h"

namespace Ui {
class IQAdjustingProcessingFrame;
}
class IQAdjustingProcessingFrame : public IQLomoTabFrame {
    Q_OBJECT
public:
    explicit IQAdjustingProcessingFrame(QWidget* parent = nullptr);
    ~IQAdjustingProcessingFrame() override;

private slots:
    void onPropertyValueChanged(const QString& name, int value);
    void onPropertyValueChanging(const QString& name, int value);
    void on_restoreButn_clicked();

private:
    void initControls();
    void resetControls() override;
    void updateRestoreButton() override;
    void setControlsEnabled(bool on) override;
    int32_t* field(const QString& name) override;

    Ui::IQAdjustingProcessingFrame* ui;
};
