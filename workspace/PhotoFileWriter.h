// Writing an edited photo to disk, safe to run off the GUI thread.
#pragma once

#include <QImage>
#include <QString>

// Encodes img in the format named by path's suffix (JPEG at quality 95 with
// full-resolution colour, so a save does not visibly degrade the photo),
// carries over the metadata and JFIF density of the file at sourcePath (none
// when it is empty), then writes through a temporary file beside the target
// that replaces it only when every byte is on disk. False, with the reason
// in *error and any existing file left whole, when any step fails.
bool writePhotoFile(const QImage& img, const QString& sourcePath, const QString& path, QString* error);
