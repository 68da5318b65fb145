// A small swatch that shows one colour.
#pragma once

#include <QBrush>
#include <QColor>
#include <QWidget>

// Setters call update() rather than painting at once, so several changes made in a row can end in
// a single repaint.
class QColorPreview : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged DESIGNABLE true)
    Q_PROPERTY(Alpha_Mode alpha_mode READ alphaMode WRITE setAlphaMode DESIGNABLE true)
    Q_PROPERTY(QBrush background READ background WRITE setBackground DESIGNABLE true)
public:
    enum Alpha_Mode { NoAlpha = 0, SplitAlpha = 1 };
    // Registers the names with the meta-object system, so the alpha_mode property can be read and
    // set by name.
    Q_ENUM(Alpha_Mode)

    explicit QColorPreview(QWidget* parent = nullptr);

    // Only a suggestion to layouts; paintEvent fills whatever size the widget really gets.
    QSize sizeHint() const override;

    QColor color() const { return col; }
    QBrush background() const { return back; }
    void setBackground(const QBrush& brush);
    Alpha_Mode alphaMode() const { return alpha_mode; }
    void setAlphaMode(Alpha_Mode mode);
    QColor secondColor() const { return second; }
    void setSecondColor(const QColor& c);

public slots:
    // Shows the colour; emits nothing.
    void setColor(const QColor& c);

signals:
    void colorChanged(const QColor&);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The one colour paintEvent draws; red until setColor is called.
    QColor col;
    // Holds the texture loaded in the constructor until setBackground replaces it.
    QBrush back;
    Alpha_Mode alpha_mode;
    QColor second;
};
