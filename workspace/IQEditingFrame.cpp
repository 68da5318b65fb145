#include "IQEditingFrame.h"

IQEditingFrame::IQEditingFrame(QWidget* parent)
    : IQBAImageFrame(parent)
{
}

IQEditingFrame::~IQEditingFrame() = default;

void IQEditingFrame::addFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        bool listed = false;
        for (const QString& f : files) {
            if (f.compare(path, Qt::CaseInsensitive) == 0) {
                listed = true;
                break;
            }
        }
        if (!listed)
            files.append(path);
    }
}

int IQEditingFrame::save()
{
    return 0;
}

bool IQEditingFrame::isBeforeAfter() const
{
    return false;
}

void IQEditingFrame::toggleBeforeAfter()
{
}
