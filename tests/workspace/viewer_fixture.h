// Shared set-up for the viewer tests: a shown host widget of a known size and
// solid pictures of any size.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QWidget>

#include <memory>

inline std::unique_ptr<QPixmap> solidPixmap(int w, int h, QColor c = QColor(200, 120, 40))
{
    std::unique_ptr<QPixmap> p(new QPixmap(w, h));
    p->fill(c);
    return p;
}

// Runs the event loop for about ms milliseconds.
inline void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (t.elapsed() < ms);
}

// Runs the event loop until done() holds or ms milliseconds have passed: for
// waits on timers, which a loaded machine may fire late.
template <typename Done>
void spinUntil(Done done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}
