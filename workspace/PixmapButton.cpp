/*
 * Paints push buttons by hand instead of letting the style draw them. Both paint events first lay
 * the hover and checked surface through paintSurface and then put the picture on top, followed by
 * a focus frame or a caption. Enter and leave events keep the hover flag that painting reads, and
 * setPixmap settles beforehand how the picture is scaled. That choice rests on the pixel ratio
 * read once in the constructor.
 */
#include "PixmapButton.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

PixmapButton::PixmapButton(QWidget* parent)
    : QPushButton(parent)
{
    devicePixelRatio = devicePixelRatioF();
    QPushButton::setFixedSize(fixed);
}

PixmapButton::~PixmapButton() { delete picture; }

void PixmapButton::setPixmap(const QPixmap& pm)
{
    // The button owns its copy, so a pointer obtained earlier from picturePtr() is dangling after
    // this call.
    delete picture;
    picture = new QPixmap(pm);
    if (devicePixelRatio < 1.001) {
        highDpi = false;
        pixmapScale = devicePixelRatio;
    } else {
        highDpi = true;
        // Ratios between 1 and 2 are rounded up to 2, higher ones are kept: at 1.5 a 64-pixel
        // picture gets scale 2.0 and covers 32 units, the same size the ordinary path gives it by
        // halving.
        pixmapScale = devicePixelRatio >= 1.999 ? devicePixelRatio : 2.0;
        picture->setDevicePixelRatio(pixmapScale);
    }
    update();
}

QPixmap PixmapButton::pixmap() const { return picture ? *picture : QPixmap(); }

void PixmapButton::setFixedSize(const QSize& size)
{
    // Remembered so that event() can apply it again. The base function is not virtual, so a size
    // set through a QWidget pointer bypasses this field and is undone at the next polish.
    fixed = size;
    QPushButton::setFixedSize(size);
}

void PixmapButton::setFixedSize(int width, int height) { setFixedSize(QSize(width, height)); }

void PixmapButton::setFadeInactive(bool on)
{
    if (fade == on)
        return;
    fade = on;
    update();
}

void PixmapButton::setColor(const QColor& c)
{
    color = c;
    update();
}

// The button paints itself, so a style sheet's button padding and minimum
// height must not change its size: the fixed size is applied again after
// every polish.
bool PixmapButton::event(QEvent* event)
{
    const bool handled = QPushButton::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        QPushButton::setFixedSize(fixed);
    return handled;
}

void PixmapButton::mousePressEvent(QMouseEvent* event)
{
    // Cleared before the base class handles the press, so the button is not painted as hovered
    // while its menu opens; the next enterEvent sets the flag again.
    if (menu())
        hovered = false;
    QPushButton::mousePressEvent(event);
}

void PixmapButton::enterEvent(QEvent*)
{
    hovered = true;
    update();
}

void PixmapButton::leaveEvent(QEvent*)
{
    hovered = false;
    update();
}

void PixmapButton::paintSurface(QPainter& p, bool hoverWhenDisabled)
{
    const int w = width();
    const int h = height();
    // PixmapButton passes false and shows no highlight while disabled; PixmapTextButton passes
    // true and lights up even then.
    const bool hoverFill = hovered && (isEnabled() || hoverWhenDisabled);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (isChecked()) {
        p.setPen(QPen(QColor(Qt::lightGray), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRect(1, 1, w - 2, h - 2), 2, 2);
        if (hoverFill) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(Qt::darkGray));
            p.drawRoundedRect(QRect(0, 0, w, h), 2, 2);
        }
    } else if (hoverFill) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(Qt::darkGray));
        if (isCheckable())
            p.drawRoundedRect(QRect(0, 0, w, h), 2, 2);
        else
            p.fillRect(QRect(0, 0, w, h), QColor(Qt::darkGray));
    }
}

void PixmapButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paintSurface(p, false);

    const int w = width();
    const int h = height();
    if (picture && !picture->isNull()) {
        const int d = isDown() ? 1 : 0;
        // The picture is dimmed to 40 % only while the button is idle: a press, the pointer or the
        // keyboard focus each bring it back to full strength.
        const bool faded = fade && !isDown() && !hovered && !hasFocus();
        if (faded)
            p.setOpacity(0.4);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const int pw = picture->width();
        const int ph = picture->height();
        if (highDpi) {
            // Centres the picture by its size in device-independent units: in a 32-unit button, 64
            // pixels at scale 2.0 start at 16 - 64 / 4 = 0, or at 1 while pressed.
            const QPointF at(w / 2 + d - pw / (2 * pixmapScale), h / 2 + d - ph / (2 * pixmapScale));
            p.drawPixmap(at, *picture);
        } else {
            // Drawn at half its pixel size, hence a quarter of it to either side of the centre.
            p.drawPixmap(QRect(w / 2 + d - pw / 4, h / 2 + d - ph / 4, pw / 2, ph / 2), *picture);
        }
        if (faded)
            p.setOpacity(1.0);
    }

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p, this);
    }
}

PixmapTextButton::PixmapTextButton(QWidget* parent)
    : PixmapButton(parent)
{
}

void PixmapTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The base paintEvent is not called, so fading, the shift on a press and the focus frame do
    // not apply to this button.
    paintSurface(p, true);

    const int h = height();
    const QPixmap* pm = picturePtr();
    if (pm && !pm->isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const int pw = pm->width();
        const int ph = pm->height();
        p.drawPixmap(QRect(10, h / 2 - ph / 4, pw / 2, ph / 2), *pm);
    }

    const QString label = text();
    if (!label.isEmpty()) {
        // With a picture set, the caption starts at 90; the picture starts at 10 and is drawn at
        // half size, so one up to 160 pixels wide stays clear of it.
        const int left = pm ? 90 : 10;
        const QRect bounds = fontMetrics().boundingRect(label);
        const int tw = bounds.width();
        const int th = bounds.height();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setPen(QColor(Qt::white));
        p.setFont(font());
        p.drawText(QRect(left, (h - th) / 2, tw, th), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, label);
    }
}
