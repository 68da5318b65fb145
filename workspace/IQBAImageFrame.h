#pragma once
// Placeholder of the before/after host until the editing page lands: it holds the
// current image and the main window's zoom actions, and has no viewer yet.
#include <QFrame>
#include <QImage>

class QAction;

class IQBAImageFrame : public QFrame
{
    Q_OBJECT
public:
    explicit IQBAImageFrame(QWidget* parent = nullptr);
    ~IQBAImageFrame() override;

    const QImage& image() const { return currentImage; }
    int zoomState() const;
    void updateZoomActions();

    void zoomIn();
    void zoomOut();
    void zoomFit();
    void zoomActual();

    // The main window's View actions, written right after it builds the page; not owned.
    QAction* actualSizeAction = nullptr;
    QAction* fitInAction = nullptr;
    QAction* zoomInAction = nullptr;
    QAction* zoomOutAction = nullptr;

protected:
    QImage currentImage;
};
