// A photo file for face_tool, read and converted as the program reads and
// converts it when the user opens it: the program's own reader (orientation
// tag applied, camera RAW through the RAW plugin), 32-bit ARGB, and the packed
// 4:2:2 record the face engines take.
#pragma once

#include <QImage>
#include <QString>

#include <string>

#include "IQFaceEngine.h"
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

// The --draw file of photo `index` of `count`: OUT itself for one photo, else
// OUT-1.png, OUT-2.png, ... (the number before the file name's extension, or
// at its end when it has none; a dot of a folder is no extension).
std::string drawFileName(const std::string& out, size_t index, size_t count);

// False, with the reason in *error, when the file cannot be read or the photo
// is too large to convert.
bool loadPhoto(const QString& path, Photo* p, std::string* error);

// The Portrait tab's retouch of a loaded photo, every face at the given
// softening and whitening: the wrapper's analysis and process statuses, and
// the picture the tab then shows. As in the program, only the pixel pairs the
// retouch changed come from its 4:2:2 result, every other pixel is the
// photo's own; when the process fails (a photo without faces, say) the photo
// stays as it was.
struct PortraitRetouch {
    int analysis = 2;
    int process = 0;
    QImage picture;
};

// False, with the reason in *error and *out untouched, when the memory for
// the run is refused.
bool retouchPortrait(const Photo& photo, const IQFaceList& faces, int soften, int whiten, PortraitRetouch* out,
                     std::string* error);
