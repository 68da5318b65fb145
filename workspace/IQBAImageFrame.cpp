#include "IQBAImageFrame.h"

#include <QAction>

IQBAImageFrame::IQBAImageFrame(QWidget* parent)
    : QFrame(parent)
{
}

IQBAImageFrame::~IQBAImageFrame() = default;

int IQBAImageFrame::zoomState() const
{
    return 0; // no viewer yet: fit to window
}

void IQBAImageFrame::updateZoomActions()
{
    const bool has = !currentImage.isNull();
    const int z = zoomState();
    if (fitInAction)
        fitInAction->setEnabled(has && z != 0);
    if (actualSizeAction)
        actualSizeAction->setEnabled(has && z != 1);
    if (zoomInAction)
        zoomInAction->setEnabled(has && z != 3);
    if (zoomOutAction)
        zoomOutAction->setEnabled(has && z != 0 && z != 4);
}

void IQBAImageFrame::zoomIn() {}
void IQBAImageFrame::zoomOut() {}
void IQBAImageFrame::zoomFit() {}
void IQBAImageFrame::zoomActual() {}
