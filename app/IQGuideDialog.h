#pragma once
// Start-up guide dialog with its "Don't show again" choice.
#include <QDialog>

namespace Ui {
class IQGuideDialog;
}

class IQGuideDialog : public QDialog
{
    Q_OBJECT
public:
    explicit IQGuideDialog(QWidget* parent = nullptr);
    ~IQGuideDialog() override;

private slots:
    void on_okButn_clicked();
    void on_showAgainChckButn_stateChanged(int state);

private:
    Ui::IQGuideDialog* ui;
};
