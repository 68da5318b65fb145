// A horizontal slider that reports values while its handle is dragged, jumps
// to a position clicked off the handle and ignores the wheel and the keyboard. On
// release it reports the final value once more when it differs from the value
// at the press, so owners can tell a committed value from a passing one.
#pragma once

#include <QSlider>

class QContinuesSlider : public QSlider {
    Q_OBJECT
public:
    explicit QContinuesSlider(QWidget* parent = nullptr);

    // When false, the slider's signals are held back from a press near the
    // handle until the release.
    bool isContinuous() const { return continuous; }
    void setContinuous(bool on) { continuous = on; }

signals:
    // Every handle position reached while the handle is dragged.
    void valueChanging(int value);

public slots:
    // Moves the slider without its own signals; unless blockSignals is set,
    // then emits valueChanged with the given value (even when it is out of
    // range or unchanged).
    void setValue(int value, bool blockSignals);
    void setValue(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int valueAtPixel(int x) const;
    bool isOnHandle(const QPoint& at) const;

    bool continuous = true;
    int lastValue = 0;
};
