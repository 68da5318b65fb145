// The small translucent modal dialog with a spinner shown while a photo is read.
#pragma once

#include <QDialog>

namespace Ui {
class QWaitingDialog;
}
class QProgressIndicator;

class QWaitingDialog : public QDialog {
    Q_OBJECT
public:
    explicit QWaitingDialog(QWidget* parent = nullptr);
    ~QWaitingDialog() override;

    QProgressIndicator* indicator() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ui::QWaitingDialog* ui;
};
