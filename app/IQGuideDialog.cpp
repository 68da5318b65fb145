/*
 * Runs a dialog that passes each check box change to IQSettings at once, without waiting for the
 * button that closes it.
 */
#include "IQGuideDialog.h"

#include "IQSettings.h"
#include "ui_IQGuideDialog.h"

IQGuideDialog::IQGuideDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::IQGuideDialog)
{
    // Connects the on_ slots by object name, so renaming a widget cuts off its slot.
    ui->setupUi(this);
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui->showAgainChckButn->setText(tr("IDS_AC_DONTSHOWAGAIN"));
    ui->okButn->setText(tr("IDS_AC_CLOSE"));
}

IQGuideDialog::~IQGuideDialog()
{
    delete ui;
}

void IQGuideDialog::on_okButn_clicked()
{
    accept();
}

void IQGuideDialog::on_showAgainChckButn_stateChanged(int state)
{
    IQSettings::instance()->setShowGuide(state);
}
