// The colour-filter tab: a filter colour with its opacity, vignetting and
// fish-eye. Like the Adjustment tab it keeps a whole adjustment settings
// record of its own (the tone fields stay at their defaults) and copies it
// into the adjustment engine before each start.
#pragma once

#include "IQLomoTabFrame.h"

#include <QColor>

namespace Ui {
class IQColorFilterProcessFrame;
}
class IQColorFilterProcessFrame : public IQLomoTabFrame {
    Q_OBJECT
public:
    explicit IQColorFilterProcessFrame(QWidget* parent = nullptr);
    ~IQColorFilterProcessFrame() override;

private slots:
    void on_color_changed(const QColor& color);
    void onPropertyValueChanged(const QString& name, int value);
    void onPropertyValueChanging(const QString& name, int value);
    void on_restoreButton_clicked();

private:
    void initControls();
    void resetControls() override;
    void setControlsEnabled(bool on) override;
    void updateRestoreButton() override;
    int32_t* field(const QString& name) override;

    Ui::IQColorFilterProcessFrame* ui;
};
