// Answers the modal message boxes the update checker shows, so tests can run
// its flows: each box's text is recorded and the chosen button clicked.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <functional>

class BoxAnswerer {
public:
    // Picks the button to click on a box; null leaves the box open.
    using Chooser = std::function<QAbstractButton*(QMessageBox*)>;

    // Clicks `answer`, or Ok where a box has no such button (the install
    // question has OK and Cancel), or else the box's first button.
    explicit BoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Yes)
        : BoxAnswerer(Chooser())
    {
        setAnswer(answer);
    }
    explicit BoxAnswerer(Chooser choose)
        : choose(std::move(choose))
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            QAbstractButton* button = this->choose(box);
            if (!button)
                return;
            texts << box->text() + QLatin1Char('|') + box->informativeText();
            button->click();
        });
        timer.start();
    }
    void setAnswer(QMessageBox::StandardButton answer)
    {
        choose = [answer](QMessageBox* box) {
            QAbstractButton* button = box->button(answer);
            if (!button && answer == QMessageBox::Yes)
                button = box->button(QMessageBox::Ok);
            if (!button)
                button = box->buttons().value(0);
            return button;
        };
    }
    void setChooser(Chooser c) { choose = std::move(c); }
    bool sawText(const QString& part) const
    {
        for (const QString& t : texts)
            if (t.contains(part))
                return true;
        return false;
    }

    QStringList texts;

private:
    Chooser choose;
    QTimer timer;
};
