#pragma once
// Placeholder of the editing page until the editing page lands: it keeps the list of
// paths it is given and nothing else (no thumbnails, no reading, no processing).
#include "IQBAImageFrame.h"

#include <QStringList>

class IQEditingFrame : public IQBAImageFrame
{
    Q_OBJECT
public:
    explicit IQEditingFrame(QWidget* parent = nullptr);
    ~IQEditingFrame() override;

    void addFiles(const QStringList& paths);
    int save();
    bool isBeforeAfter() const;
    void toggleBeforeAfter();

    bool modified = false;

signals:
    void imageChanged(const QImage* image);
    void zoomChanged();

private:
    QStringList files;
};
