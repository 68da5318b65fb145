// The frame that hosts the before/after viewer on the editing page, keeps the
// window's zoom actions and the page's zoom slider in step with it, and holds the
// current image (the picture Save As writes).
#pragma once

#include <QFrame>
#include <QImage>

class QAction;
class QLayout;
class QDoubleSlider;
class BAViewerWidget;

class IQBAImageFrame : public QFrame {
    Q_OBJECT
public:
    explicit IQBAImageFrame(QWidget* parent = nullptr);
    ~IQBAImageFrame() override;

    // The main window's zoom entries, written by the window after it made the
    // page; not owned, null until set.
    QAction* actualSizeAction = nullptr;
    QAction* fitInAction = nullptr;
    QAction* zoomInAction = nullptr;
    QAction* zoomOutAction = nullptr;

    void setZoomSlider(QDoubleSlider* slider);
    void setViewerLayout(QLayout* layout);
    void setSourceImage(const QImage& img);
    void setResultImage(const QImage& img);
    const QImage& image() const;
    int zoomState() const;
    void updateZoomActions();
    void zoomIn();
    void zoomOut();
    void zoomFit();
    void zoomActual();
    double currentScale() const;
    void closeImage();

    BAViewerWidget* baViewer() const { return viewer; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onZoomSliderValueChanged(double value);
    void onViewerScaleChanged(double scale);
    void onViewerScaleRangeChanged(double min, double max);

    BAViewerWidget* viewer = nullptr;
    QLayout* viewerLayout = nullptr;
    QDoubleSlider* zoomSlider = nullptr;
    QImage currentImage;
    bool refreshQueued = false;
};
