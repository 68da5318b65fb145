// A two-dimensional colour picker: one component fixed (the hue, in this
// program), the other two spread over the square's width and height.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class QColorSquare : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged DESIGNABLE true)
    Q_PROPERTY(double hue READ hue WRITE setHue DESIGNABLE false)
    Q_PROPERTY(double saturation READ saturation WRITE setSaturation DESIGNABLE false)
    Q_PROPERTY(double value READ value WRITE setValue DESIGNABLE false)
public:
    explicit QColorSquare(QWidget* parent = nullptr);

    // The colour of hue, saturation and value, fully opaque.
    QColor color() const;
    double hue() const { return hueValue; }
    double saturation() const { return saturationValue; }
    double value() const { return valueValue; }
    // The marker's position, 0..1 from the left and from the top.
    double selectionX() const { return selX; }
    double selectionY() const { return selY; }
    char checkedColor() const { return checked; }

public slots:
    void setColor(const QColor& c);
    void setHue(double h);
    void setSaturation(double s);
    void setValue(double v);
    void setCheckedColor(char checked);

signals:
    void colorChanged(const QColor&);
    // A pick by the user; emitted before colorChanged.
    void colorSelected(const QColor&);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void pick(const QPointF& at);
    void renderSquare();

    double hueValue = 0;
    double saturationValue = 0;
    double valueValue = 0;
    double selX = 0;
    double selY = 0;
    QImage squareImage;
    char checked = 'H';
};
