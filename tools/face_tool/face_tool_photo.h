// A photo file for face_tool, read and converted as the program reads and
// converts it when the user opens it: the program's own reader (orientation
// tag applied, camera RAW through the RAW plugin), 32-bit ARGB, and the packed
// 4:2:2 record the face engines take.
#pragma once

#include <QImage>
#include <QString>

#include <string>

#include "engine_core.h"

struct Photo {
    QImage argb;
    OffscreenImage rec{};
    bool ok = false;
    Photo() = default;
    Photo(const Photo&) = delete;
    Photo& operator=(const Photo&) = delete;
    ~Photo();
};

// False, with the reason in *error, when the file cannot be read or the photo
// is too large to convert.
bool loadPhoto(const QString& path, Photo* p, std::string* error);
