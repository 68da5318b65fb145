// The retouch panel at the right of the editing page: a thumbnail of the current
// image, the tabs (processing frames) of which one is visible, the Save As
// button, and a column of icon buttons that selects the tab.
#pragma once

#include <QFrame>
#include <QImage>
#include <QList>

#include <functional>

namespace Ui {
class IQAdjustingFrame;
}
class QButtonGroup;
class QRadioButton;
class IQEditingFrame;
class IQEngineController;
class IQProcessingFrame;

class IQAdjustingFrame : public QFrame {
    Q_OBJECT
public:
    // Tab ids, the engine's operation ids.
    enum { TabCount = 6 };

    // Makes the tab of an id with the panel as parent; null for a tab this
    // build lacks. The default makes the program's own tabs.
    using FrameFactory = std::function<IQProcessingFrame*(int id, QWidget* parent)>;

    explicit IQAdjustingFrame(QWidget* parent = nullptr, FrameFactory factory = FrameFactory());
    ~IQAdjustingFrame() override;

    void setEditingFrame(IQEditingFrame* page) { editingFrame = page; }
    void setImage(const QImage* image, IQEngineController* controller);

    int currentTab() const { return currentId; }
    IQProcessingFrame* frame(int id) const { return frames.value(id); }
    QRadioButton* tabButton(int id) const;
    bool saveEnabled() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_saveButton_clicked();
    void onRetuchGroupToggled(int id, bool status);
    void on_idPhotoButton_clicked();

private:
    void initFrames(const FrameFactory& factory);
    void switchFrame(int id);
    void showThumbnail();
    static IQProcessingFrame* createFrame(int id, QWidget* parent);

    Ui::IQAdjustingFrame* ui;
    IQProcessingFrame* filmFrame = nullptr;
    IQProcessingFrame* adjustingProcessingFrame = nullptr;
    IQProcessingFrame* skinFrame = nullptr;
    IQProcessingFrame* colorFilterFrame = nullptr;
    IQProcessingFrame* denoiseFrame = nullptr;
    IQProcessingFrame* effectFrame = nullptr;
    IQEditingFrame* editingFrame = nullptr;
    QButtonGroup* retuchGroup = nullptr;
    QList<IQProcessingFrame*> frames;
    int currentId = 0;
    IQEngineController* controller = nullptr;
    // The loaded image reduced to at most kThumbSourceSide on its long side,
    // and the label size its thumbnail was last drawn for.
    static constexpr int kThumbSourceSide = 480;
    QImage thumbSource;
    QSize thumbSize;
};
