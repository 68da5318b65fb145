// Answers the modal message boxes the update checker shows, so tests can run
// its flows: each box's text is recorded and the chosen button clicked.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

class BoxAnswerer {
public:
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Yes)
        : answer(answer)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            texts << box->text() + QLatin1Char('|') + box->informativeText();
            QAbstractButton* button = box->button(this->answer);
            if (!button)
                button = box->buttons().value(0);
            if (button)
                button->click();
        });
        timer.start();
    }
    void setAnswer(QMessageBox::StandardButton a) { answer = a; }
    bool sawText(const QString& part) const
    {
        for (const QString& t : texts)
            if (t.contains(part))
                return true;
        return false;
    }

    QStringList texts;

private:
    QMessageBox::StandardButton answer;
    QTimer timer;
};
