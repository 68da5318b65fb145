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

    // Called once the dialog has closed. A waiting dialog that comes and goes
    // within moments can leave the window manager's focus back on the main
    // window while Qt, which took no note of that (the dialog was still up),
    // counts the closed dialog as the active window: once it goes there is
    // none, and shortcuts and keys do nothing until the user clicks the
    // window. The parent's window is made the active one again in that case
    // only; when the focus went elsewhere, Qt no longer counts the dialog.
    void handBackActivation();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ui::QWaitingDialog* ui;
};
