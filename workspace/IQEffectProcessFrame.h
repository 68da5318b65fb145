// The Effect tab: eight picture buttons, one per quick effect, each showing a
// small preview of its effect on the photo. "No Effect" undoes the tab's
// effect, so the tab needs no Restore button.
#pragma once

#include "IQProcessingFrame.h"

namespace Ui {
class IQEffectProcessFrame;
}
class QButtonGroup;
class PixmapTextButton;

class IQEffectProcessFrame : public IQProcessingFrame {
    Q_OBJECT
public:
    explicit IQEffectProcessFrame(QWidget* parent = nullptr);
    ~IQEffectProcessFrame() override;

    void setSource(const QImage* image, IQEngineController* controller) override;
    void adjustHeight(int total, int a, int b) override;
    void activate() override;
    void deactivate() override;

    PixmapTextButton* button(int id) const;
    int checkedEffect() const;

    // The image the previews are rendered from: at most 96 pixels on its long
    // side, with the colours not premultiplied by the alpha (as a click
    // renders them), or a transparent 96 x 96 image when there is no picture.
    static QImage previewSource(const QImage* image);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void on_effect_toggled(int id, bool checked);
    // The controller has committed the edits of the tab left: the previews
    // are drawn again from the photo as it now is.
    void photoCommitted();

private:
    void initButtons();
    void setButtonsEnabled(bool on);
    void resetEffect();
    void showPreviews(const QImage* image);
    QImage currentPhoto() const;

    Ui::IQEffectProcessFrame* ui;
    QButtonGroup* buttonGroup = nullptr;
    bool active = false;
};
