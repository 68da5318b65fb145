/*
 * Fills a page with translated texts and turns a click on its import button into select_file,
 * leaving the choice of files to the receiver.
 */
#include "IQWizardFrame.h"

#include "ui_IQWizardFrame.h"

IQWizardFrame::IQWizardFrame(QWidget* parent)
    : QFrame(parent), ui(new Ui::IQWizardFrame)
{
    ui->setupUi(this);
    initTexts();
}

IQWizardFrame::~IQWizardFrame()
{
    delete ui;
}

void IQWizardFrame::initTexts()
{
    ui->importButn->setText(tr("IDS_IMPORT"));
    ui->orLabel->setText(tr("IDS_OR"));
    ui->dragLabel->setText(tr("IDS_DARGDROP"));
}

void IQWizardFrame::on_importButn_clicked()
{
    emit select_file();
}
