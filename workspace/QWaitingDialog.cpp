#include "QWaitingDialog.h"

#include "KeyboardFocus.h"
#include "QProgressIndicator.h"
#include "ui_QWaitingDialog.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

// How long after the dialog's close a loss of the activation is undone. The
// window system's word on a dialog that came and went can trail the close
// by hundreds of milliseconds on a busy display.
static const int kSettleMs = 1500;

// Whether the owner is to be counted active again while Qt counts the closed
// dialog or no window: where the display server can be asked, when the
// keyboard is in the owner's window; elsewhere only when `blind`, that is
// when Qt still counted the closed dialog at its close (so the focus had not
// gone to another program as far as Qt knew). Never while a dialog or a
// popup is up.
static bool takesActivationBack(const QWidget* owner, bool blind)
{
    if (!owner || !owner->isVisible() || QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return false;
    switch (keyboardFocusOf(owner)) {
    case KeyboardFocus::InWindow:
        return true;
    case KeyboardFocus::Elsewhere:
        return false;
    case KeyboardFocus::Unknown:
        break;
    }
    return blind;
}

// Watches the owner for a short while after the dialog's close: the window
// system can still report the dialog's focus leaving, with no word that it
// came back to the owner (it never left it as far as the system knows), and
// Qt then counts no window active. Such a loss is undone once the event that
// reported it is over. Removes itself after the settle time.
class ActivationKeeper : public QObject {
public:
    ActivationKeeper(QWidget* owner, bool blind)
        : QObject(owner)
        , owner(owner)
        , blind(blind)
    {
        owner->installEventFilter(this);
        QTimer::singleShot(kSettleMs, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == owner && event->type() == QEvent::WindowDeactivate
            && !QApplication::activeWindow()) {
            QPointer<QWidget> target(owner);
            const bool blindly = blind;
            QTimer::singleShot(0, this, [target, blindly]() {
                if (target && !QApplication::activeWindow() && takesActivationBack(target, blindly))
                    QApplication::setActiveWindow(target);
            });
        }
        return false;
    }

private:
    QWidget* owner;
    bool blind;
};

QWaitingDialog::QWaitingDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::QWaitingDialog)
{
    ui->setupUi(this);
    ui->progressIndictor->setColor(Qt::white);
    ui->progressIndictor->startAnimation();
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
}

QWaitingDialog::~QWaitingDialog()
{
    ui->progressIndictor->stopAnimation();
    delete ui;
}

QProgressIndicator* QWaitingDialog::indicator() const { return ui->progressIndictor; }

void QWaitingDialog::handBackActivation()
{
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QWidget* active = QApplication::activeWindow();
    if (!owner || !owner->isVisible() || isVisible() || (active && active != this))
        return;
    const bool counted = active == this;
    if (takesActivationBack(owner, counted))
        QApplication::setActiveWindow(owner);
    new ActivationKeeper(owner, counted);
}

void QWaitingDialog::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(Qt::transparent));
    p.setBrush(QColor(34, 34, 34, 128));
    p.drawRoundedRect(QRectF(0, 0, width() - 1, height() - 1), 12, 12, Qt::AbsoluteSize);
    QDialog::paintEvent(event);
}
