// Writing an edited photo to disk, safe to run off the GUI thread.
#pragma once

#include <QColorSpace>
#include <QImage>
#include <QSize>
#include <QString>

// Encodes img in the format named by path's suffix (JPEG at quality 95 with
// full-resolution colour, so a save does not visibly degrade the photo),
// carries over the metadata and density (a JPEG's JFIF header, a PNG's pHYs
// chunk) of the file at sourcePath (none when it is empty), then writes
// through a temporary file beside the target that replaces it only when
// every byte is on disk. False, with the reason
// in *error and any existing file left whole, when any step fails.
// cameraPreview: the photo shown is a camera RAW file's own preview (its
// raw data could not be decoded), whose colour profile then applies.
bool writePhotoFile(const QImage& img, const QString& sourcePath, const QString& path, QString* error,
                    bool cameraPreview = false);

// img at the given density (dots per metre, x and y), sharing its pixels: a
// photo of tens of megapixels is not copied for it. img itself when the
// density is not valid or already img's.
QImage imageWithDensity(const QImage& img, QSize dotsPerMeter);

// img in the given colour space, sharing its pixels as imageWithDensity
// does. img itself when it has a colour space of its own or the given one is
// not valid.
QImage imageWithColourSpace(const QImage& img, const QColorSpace& colourSpace);
