#include "QWaitingDialog.h"

#include "QProgressIndicator.h"
#include "ui_QWaitingDialog.h"

#include <QApplication>
#include <QPainter>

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
    if (owner && owner->isVisible() && !isVisible() && QApplication::activeWindow() == this)
        QApplication::setActiveWindow(owner);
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
