/*
 * Draws the closed combo box with its label shortened to the room the style leaves, and offers the
 * whole entry as a tool tip when it was cut. Painting and the tool tip both ask shownText(), so
 * they agree on whether anything is missing.
 */
#include "ElidedComboBox.h"

#include <QHelpEvent>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolTip>

ElidedComboBox::ElidedComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

int ElidedComboBox::textWidth() const
{
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    // An icon takes its width plus 4 pixels: a 120-pixel field with a 16-pixel icon leaves 100,
    // then 98 after the margins.
    if (!opt.currentIcon.isNull())
        field.setLeft(field.left() + opt.iconSize.width() + 4);
    // The label is drawn one pixel in from each side of the field.
    return qMax(0, field.width() - 2);
}

QString ElidedComboBox::shownText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideRight, textWidth());
}

void ElidedComboBox::paintEvent(QPaintEvent* event)
{
    if (isEditable()) {
        QComboBox::paintEvent(event);
        return;
    }
    // As QComboBox paints itself, with the label's text shortened.
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    opt.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

bool ElidedComboBox::event(QEvent* event)
{
    // A tool tip set on the box itself wins and goes to the base class.
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (shownText() != currentText())
            QToolTip::showText(help->globalPos(), currentText(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QComboBox::event(event);
}
