// A frameless, translucent dialog that shows one content widget for a moment:
// it fades in, stands at a relative position over its parent (or the primary
// screen), hides after a set time with or without a fade-out, and can delete
// itself once hidden.
#pragma once

#include <QDialog>
#include <QPointer>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QVBoxLayout;

class QToast : public QDialog {
    Q_OBJECT
public:
    explicit QToast(QWidget* parent = nullptr);
    ~QToast() override;

    void setContentWidget(QWidget* widget);
    void setDuration(int ms);
    void setAnimated(bool on);
    void setAutoDelete(bool on);
    void setRelativePosition(double x, double y);
    void centerPosition();
    void hideAfter(int ms);

    QWidget* contentWidget() const { return content; }
    double relativeX() const { return posX; }
    double relativeY() const { return posY; }
    int duration() const { return durationMs; }
    bool animated() const { return animatedHide; }
    bool autoDelete() const { return deleteWhenHidden; }
    QGraphicsOpacityEffect* opacityEffect() const { return effect; }

public slots:
    void StartShowAnimation();
    void StartHideAnimation();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void updatePosition();

    // Guarded: the holder may delete the shown widget while the toast lives.
    QPointer<QWidget> content;
    QVBoxLayout* box = nullptr;
    double posX = -1.0;
    double posY = -1.0;
    int durationMs = -1;
    bool animatedHide = true;
    bool deleteWhenHidden = false;
    QGraphicsOpacityEffect* effect = nullptr;
    QPropertyAnimation* fadeOutAnimation = nullptr;
    QPropertyAnimation* fadeInAnimation = nullptr;
};
