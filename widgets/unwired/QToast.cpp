/*
 * Fades a frameless dialog in and out through one opacity effect that starts at 0. The show event
 * places the dialog and arms the timed hide, so position and duration must be set before it;
 * StartShowAnimation shows the dialog and then raises the opacity. When the time is up, the toast
 * either fades out, with the end of the fade calling hide, or hides at once. The hide event can
 * then schedule deletion.
 */
#include "QToast.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

QToast::QToast(QWidget* parent)
    : QDialog(parent)
{
    // With a parent, the flags name no window type, so the toast becomes a plain child widget and
    // move() works in the parent's coordinates.
    if (parent)
        setWindowFlags(Qt::FramelessWindowHint);
    else
        setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_AlwaysStackOnTop);
    setAttribute(Qt::WA_TranslucentBackground);

    effect = new QGraphicsOpacityEffect(this);
    effect->setOpacity(0.0);
    setGraphicsEffect(effect);

    // No start value is set, so a run begins at the current opacity: from 0.4 it goes to 0 over
    // the full 1000 ms.
    fadeOutAnimation = new QPropertyAnimation(effect, "opacity");
    fadeOutAnimation->setEasingCurve(QEasingCurve::Linear);
    fadeOutAnimation->setDuration(1000);
    fadeOutAnimation->setEndValue(0.0);
    connect(fadeOutAnimation, &QPropertyAnimation::finished, this, &QWidget::hide);

    fadeInAnimation = new QPropertyAnimation(effect, "opacity");
    fadeInAnimation->setEasingCurve(QEasingCurve::Linear);
    fadeInAnimation->setDuration(200);
    fadeInAnimation->setEndValue(1.0);
}

QToast::~QToast()
{
    // The animations run on the opacity effect, a child that goes with the
    // toast: stop them before it does.
    fadeOutAnimation->stop();
    fadeInAnimation->stop();
    fadeOutAnimation->disconnect(this);
    fadeOutAnimation->deleteLater();
    fadeInAnimation->deleteLater();
    if (content) {
        content->setParent(nullptr);
        content->deleteLater();
    }
}

void QToast::setContentWidget(QWidget* widget)
{
    if (!widget || widget == content)
        return;  // setting the shown widget again must not delete it
    if (!box) {
        box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
    }
    if (content) {
        box->removeWidget(content);
        content->setParent(nullptr);
        content->deleteLater();
    }
    content = widget;
    box->addWidget(content);
}

void QToast::setDuration(int ms)
{
    durationMs = ms;
}

void QToast::setAnimated(bool on)
{
    animatedHide = on;
}

void QToast::setAutoDelete(bool on)
{
    deleteWhenHidden = on;
}

void QToast::setRelativePosition(double x, double y)
{
    // Below 0 becomes -1, the mark of an unset axis: -0.2 gives -1.0, while 1.5 gives 1.0.
    auto limit = [](double v) { return v < 0.0 ? -1.0 : (v > 1.0 ? 1.0 : v); };
    posX = limit(x);
    posY = limit(y);
}

void QToast::centerPosition()
{
    posX = 0.5;
    posY = 0.5;
}

void QToast::hideAfter(int ms)
{
    if (ms < 1)
        return;
    // animatedHide is read when the timer fires, so a later setAnimated still counts. With this as
    // context, the callback is dropped if the toast dies first.
    QTimer::singleShot(ms, this, [this]() {
        if (animatedHide)
            StartHideAnimation();
        else
            hide();
    });
}

void QToast::StartShowAnimation()
{
    setVisible(true);
    fadeInAnimation->start();
}

void QToast::StartHideAnimation()
{
    fadeOutAnimation->start();
}

void QToast::updatePosition()
{
    if (posX == -1.0 || posY == -1.0)
        return;
    QSize reference;
    if (parentWidget())
        reference = parentWidget()->size();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        reference = screen->size();
    else
        return;
    // Centres the toast on the relative point: at 0.5, 0.5 a 200 by 100 toast in an 800 by 600
    // reference moves to 300, 250.
    move(int(reference.width() * posX - width() * 0.5), int(reference.height() * posY - height() * 0.5));
}

void QToast::showEvent(QShowEvent* event)
{
    updatePosition();
    QDialog::showEvent(event);
    if (durationMs >= 1)
        hideAfter(durationMs);
}

void QToast::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (deleteWhenHidden)
        deleteLater();
}
