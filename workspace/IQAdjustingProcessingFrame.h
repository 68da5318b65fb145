// The Adjustment tab: saturation, contrast, brightness, colour temperature and
// tint. Every change goes into the tab's settings record, which is copied into
// the controller's adjustment engine before the operation is started.
#pragma once

#include "IQProcessingFrame.h"

#include <cstdint>
#include <memory>

namespace Ui {
class IQAdjustingProcessingFrame;
}
struct IQLomoEngineParam;

class IQAdjustingProcessingFrame : public IQProcessingFrame {
    Q_OBJECT
public:
    explicit IQAdjustingProcessingFrame(QWidget* parent = nullptr);
    ~IQAdjustingProcessingFrame() override;

    void setSource(const QImage* image, IQEngineController* controller) override;
    void adjustHeight(int total, int a, int b) override;
    void deactivate() override;

    const IQLomoEngineParam& parameters() const { return *params; }

private slots:
    void onPropertyValueChanged(const QString& name, int value);
    void onPropertyValueChanging(const QString& name, int value);
    void on_restoreButn_clicked();

private:
    void initControls();
    void resetControls();
    void updateRestoreButton();
    void setControlsEnabled(bool on);
    void process(bool force);
    int32_t* field(const QString& name);

    Ui::IQAdjustingProcessingFrame* ui;
    std::shared_ptr<IQLomoEngineParam> params;
};
