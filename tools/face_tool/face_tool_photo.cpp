#include "face_tool_photo.h"

#include "IQImageConvert.h"
#include "IQReadThreads.h"

#include <QFileInfo>

#include <cstring>
#include <utility>

Photo::~Photo()
{
    if (ok)
        releaseOffscreenImage(&rec);
}

bool loadPhoto(const QString& path, Photo* p, std::string* error)
{
    // The editing page's reader: a photo taken upright but stored turned (an
    // orientation tag) must reach the detector the way the program shows it.
    QString reason;
    QImage img = IQImageReadThread::readImage(path, &reason);
    if (img.isNull()) {
        *error = QFileInfo::exists(path) ? "not a readable image" : "no such file";
        return false;
    }
    p->argb = std::move(img);
    const int ew = engineWidthFor(p->argb.width());
    std::memset(&p->rec, 0, sizeof p->rec);
    p->rec.format = FORMAT_YUY2;
    p->rec.width = ew;
    p->rec.height = p->argb.height();
    if (ew < 0 || !allocOffscreenImage(&p->rec)) {
        *error = "image too large";
        return false;
    }
    p->ok = true;
    if (!imageToOffscreen(p->argb, &p->rec)) {
        *error = "image too large";
        return false;
    }
    return true;
}
