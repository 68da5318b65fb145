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
    // window while Qt, which took no note of that (the dialog was still up,
    // and took the main window's focus-in for itself), counts the closed
    // dialog or no window as the active one: shortcuts and keys then do
    // nothing until the user clicks the window. The parent's window is made
    // the active one again when the display server says the keyboard is in
    // it, or, where it cannot be asked, while Qt still counts the dialog.
    // A loss of the activation reported within moments after is undone the
    // same way. Never while another dialog or a popup is up.
    void handBackActivation();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ui::QWaitingDialog* ui;
};
