// A photo file for face_tool, read and converted as the program reads and
// converts it when the user opens it: the program's own reader (orientation
// tag applied, camera RAW through the RAW plugin), 32-bit ARGB, and the packed
// 4:2:2 record the face engines take.
#pragma once

#include <QImage>
#include <QString>

#include <string>
#include <vector>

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

// The photo's 4:2:2 record as the controller hands it to the portrait
// engines, which take rows in pairs: a photo of odd height gets a spare row
// under its last one, a copy of it. False when the memory is refused; release
// with releaseOffscreenImage.
bool pairedRecord(const Photo& photo, OffscreenImage* out);

// One face's skin mask from the portrait analysis: its status (0, or the
// step's code), its size (low resolution), photo pixels per mask pixel, the
// number of mask pixels above 0 and the mask's values row by row.
struct SkinMask {
    int32_t status = 0;
    int32_t width = 0, height = 0, scale = 0;
    int64_t skin = 0;
    std::vector<uint8_t> mask;
};

// Runs the portrait analysis on the faces (at most as many as it takes) as
// the Portrait tab runs it, on the record of pairedRecord, and copies out each
// face's skin mask. False, with the reason in *error, when the memory is
// refused.
bool skinMasks(const Photo& photo, const IQFaceList& faces, std::vector<SkinMask>* out, std::string* error);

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
