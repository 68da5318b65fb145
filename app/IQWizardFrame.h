#pragma once
// The import page shown until the first pictures are opened.
#include <QFrame>

namespace Ui {
class IQWizardFrame;
}

class IQWizardFrame : public QFrame
{
    Q_OBJECT
public:
    explicit IQWizardFrame(QWidget* parent = nullptr);
    ~IQWizardFrame() override;

signals:
    void select_file();

private slots:
    void on_importButn_clicked();

private:
    void initTexts();

    Ui::IQWizardFrame* ui;
};
