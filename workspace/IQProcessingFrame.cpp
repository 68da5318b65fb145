/*
 * Stores the panel, controller and image pointers without owning them, and gives the panel's hooks
 * empty defaults so a tab overrides just those it needs.
 */
#include "IQProcessingFrame.h"

IQProcessingFrame::IQProcessingFrame(QWidget* parent)
    : QFrame(parent)
{
}

IQProcessingFrame::~IQProcessingFrame() = default;

void IQProcessingFrame::setAdjustingFrame(IQAdjustingFrame* frame) { adjustingFrame = frame; }

void IQProcessingFrame::setSource(const QImage* img, IQEngineController* c)
{
    image = img;
    controller = c;
}

void IQProcessingFrame::adjustHeight(int, int, int) {}
void IQProcessingFrame::aboutToSetSource() {}
void IQProcessingFrame::activate() {}
void IQProcessingFrame::deactivate() {}
