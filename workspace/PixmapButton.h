// Push buttons that paint themselves: a picture on a flat surface with a
// dark-grey hover highlight and a thin frame when checked. PixmapTextButton
// puts the picture at the left with a white caption beside it.
#pragma once

#include <QColor>
#include <QPushButton>
#include <QSize>

class PixmapButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QSize fixedSize READ fixedSize WRITE setFixedSize)
    Q_PROPERTY(QPixmap pixmap READ pixmap WRITE setPixmap)
    Q_PROPERTY(bool fadeInactive READ fadeInactive WRITE setFadeInactive)
public:
    explicit PixmapButton(QWidget* parent = nullptr);
    ~PixmapButton() override;

    void setPixmap(const QPixmap& pixmap);
    QPixmap pixmap() const;
    bool hasPixmap() const { return picture != nullptr; }

    void setFixedSize(const QSize& size);
    void setFixedSize(int width, int height);
    QSize fixedSize() const { return fixed; }

    bool fadeInactive() const { return fade; }
    void setFadeInactive(bool on);

    void setColor(const QColor& color);

    bool isHovered() const { return hovered; }
    // The device pixel ratio the picture is drawn with, and whether it is
    // drawn at its device-independent size.
    double pictureScale() const { return pixmapScale; }
    bool drawsHighDpi() const { return highDpi; }

    QSize sizeHint() const override { return fixed; }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // The hover and checked surface; shared with the text button.
    void paintSurface(QPainter& p, bool hoverWhenDisabled);
    const QPixmap* picturePtr() const { return picture; }

private:
    QSize fixed{32, 32};
    QPixmap* picture = nullptr;
    bool fade = false;
    bool hovered = false;
    double devicePixelRatio = 1.0;
    double pixmapScale = 1.0;
    bool highDpi = false;
    QColor color = Qt::darkGray;
};

class PixmapTextButton : public PixmapButton {
    Q_OBJECT
public:
    explicit PixmapTextButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
