// A spinning busy indicator: twelve bars around the centre, fading behind the
// brightest one.
#pragma once

#include <QColor>
#include <QWidget>

class QProgressIndicator : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int delay READ animationDelay WRITE setAnimationDelay)
    Q_PROPERTY(bool displayedWhenStopped READ isDisplayedWhenStopped WRITE setDisplayedWhenStopped)
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    explicit QProgressIndicator(QWidget* parent = nullptr);

    int animationDelay() const { return delay; }
    bool isAnimated() const { return timerId != -1; }
    bool isDisplayedWhenStopped() const { return displayedWhenStopped; }
    const QColor& color() const { return barColor; }
    int currentAngle() const { return angle; }
    QSize sizeHint() const override { return QSize(20, 20); }
    int heightForWidth(int w) const override { return w; }

public slots:
    void startAnimation();
    void stopAnimation();
    // Takes effect at once: a running timer is replaced by one with the new interval, and the
    // angle is kept.
    void setAnimationDelay(int delay);
    void setDisplayedWhenStopped(bool state);
    void setColor(const QColor& color);

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Degrees clockwise from the top at which the brightest bar stands, from 0 to 330.
    int angle = 0;
    // -1 exactly while stopped; isAnimated() relies on it.
    int timerId = -1;
    // Milliseconds per step of 30 degrees: at 40, a full turn takes 12 steps or 480 ms.
    int delay = 40;
    bool displayedWhenStopped = false;
    QColor barColor = Qt::black;
};
