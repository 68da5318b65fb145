/*
 * Turns a ring of bars with a QObject timer. The timer id doubles as the running state, so
 * starting, stopping and changing the delay must all keep it in step with the real timer. A tick
 * only advances the angle and asks for an update; the drawing is done from the stored state in
 * paintEvent.
 */
#include "QProgressIndicator.h"

#include <QPainter>

QProgressIndicator::QProgressIndicator(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
}

void QProgressIndicator::startAnimation()
{
    angle = 0;
    // A repeated start only resets the angle; a second timer would overwrite the first one's id,
    // which could then no longer be killed.
    if (timerId == -1)
        timerId = startTimer(delay, Qt::CoarseTimer);
}

void QProgressIndicator::stopAnimation()
{
    if (timerId != -1)
        killTimer(timerId);
    timerId = -1;
    update();
}

void QProgressIndicator::setAnimationDelay(int d)
{
    const bool running = timerId != -1;
    if (running)
        killTimer(timerId);
    delay = d;
    if (running)
        timerId = startTimer(delay, Qt::CoarseTimer);
}

void QProgressIndicator::setDisplayedWhenStopped(bool state)
{
    displayedWhenStopped = state;
    update();
}

void QProgressIndicator::setColor(const QColor& c)
{
    barColor = c;
    update();
}

void QProgressIndicator::timerEvent(QTimerEvent*)
{
    angle = (angle + 30) % 360;
    update();
}

void QProgressIndicator::paintEvent(QPaintEvent*)
{
    if (!displayedWhenStopped && !isAnimated())
        return;
    const int side = std::min(width(), height());
    const int outerRadius = int((side - 1) * 0.5);
    const int innerRadius = int((side - 1) * 0.5 * 0.38);
    // For a side of 20 the radii are 9 and 3, giving bars 6 long and 2 wide.
    const int capsuleHeight = outerRadius - innerRadius;
    const int capsuleWidth = side > 32 ? int(capsuleHeight * 0.23) : int(capsuleHeight * 0.35);
    const int capsuleRadius = capsuleWidth / 2;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 12; ++i) {
        QColor c = barColor;
        // Bar 0 is opaque and bar 11 has 1/12 of full opacity.
        c.setAlphaF(1.0 - i / 12.0);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.save();
        p.translate((width() - 1) / 2, (height() - 1) / 2);
        p.rotate(angle - i * 30);
        p.drawRoundedRect(QRectF(int(-capsuleWidth * 0.5), -outerRadius, capsuleWidth, capsuleHeight),
                          capsuleRadius, capsuleRadius, Qt::AbsoluteSize);
        p.restore();
    }
}
