// Base of the retouch panel's tabs: what every tab needs from its surroundings
// (the panel, the engine controller, the current image) and the operations
// through which the panel drives all tabs alike.
#pragma once

#include <QFrame>
#include <QImage>

class IQAdjustingFrame;
class IQEngineController;

class IQProcessingFrame : public QFrame {
    Q_OBJECT
public:
    explicit IQProcessingFrame(QWidget* parent = nullptr);
    ~IQProcessingFrame() override;

    void setAdjustingFrame(IQAdjustingFrame* frame);

    // A new image was loaded (possibly a null image). The pointer is the
    // page's current image and stays valid until the next call; tabs keep it
    // to know whether they have a real image. Tabs call the base first.
    virtual void setSource(const QImage* image, IQEngineController* controller);
    // The panel's height and the heights of its thumbnail and save areas.
    virtual void adjustHeight(int total, int a, int b);
    virtual void aboutToSetSource();
    // The tab becomes visible (called before it is shown).
    virtual void activate();
    // The tab is left (called after it was hidden): tabs reset their settings
    // to the defaults without starting anything.
    virtual void deactivate();

protected:
    IQAdjustingFrame* adjustingFrame = nullptr;
    IQEngineController* controller = nullptr;
    const QImage* image = nullptr;
};
