// Carrying a photo's metadata (Exif, XMP, IPTC, colour profile) over to the
// file an edit of it is saved as.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// Copies the Exif, XMP, IPTC and ICC profile of the file at sourcePath into
// the encoded JPEG, PNG, TIFF or WebP in *encoded, which holds a picture of the
// given size. The pixels are saved upright, so the orientation becomes
// "normal"; the Exif pixel dimensions (and image width and length, where the original states
// them), and the same sizes where the XMP packet repeats them, become the
// saved size. The original's thumbnails and previews (the Exif thumbnail,
// a camera maker note's preview, the XMP packet's and Photoshop's
// thumbnails) are dropped: they show the photo before the edit. So is the
// XMP the metadata library makes up for a movie container (a CR3 file's),
// which is not the photo's, and what the XMP says of parts of the original
// that the copy does not have: the items appended after its picture and its
// extended XMP (a motion photo's video, an HDR photo's gain map, a
// portrait's depth map and its picture before the blur, the directory of
// those items). The IPTC datasets go along but for those that describe the
// original's file and pixels (its preview, its file format and version, its
// colour components, its newsphoto parameters and object sizes); Photoshop's
// digest of the IPTC, kept among its resources, becomes the copy's IPTC's
// when it was the original's IPTC's (a WebP file, which has no place for
// IPTC, gets the datasets in its XMP instead). The colour profile goes
// along only when it describes the saved picture's colour model (an RGB
// profile for an RGB picture): a CMYK or grey original is saved as RGB, and
// its profile would have viewers show wrong colours. A camera RAW original's
// profile goes along only when the picture is the camera's own preview
// (cameraPreview): the program's rendering of the raw data is in sRGB, while
// the profile describes the camera's previews; the Exif colour space of such a
// rendering says sRGB, whatever the camera was set to. A source without
// metadata, or one whose metadata cannot be read, leaves *encoded as it was and answers
// true. Metadata a JPEG file cannot hold (an XMP packet over 64 KB) is left
// out rather than failing the save. False, with a reason in *error and
// *encoded unchanged, when the metadata could not be written into the
// encoded picture.
bool copyPhotoMetadata(const QString& sourcePath, QByteArray* encoded, QSize size, QString* error,
                       bool cameraPreview = false);

// The Exif orientation of the photo at path, as its main directory states
// it, 1 to 8 as the Exif standard numbers them, into *orientation: 1 (stored
// upright) when it states none, or none of the eight. False, with
// *orientation untouched, when the photo's metadata cannot be read.
bool readPhotoOrientation(const QString& path, int* orientation);

// The density the Exif of the photo at path states for its picture, in dots
// per metre (x and y), into *dotsPerMeter. False, with *dotsPerMeter
// untouched, when it states none (or no unit), or its metadata cannot be read.
bool readExifDensity(const QString& path, QSize* dotsPerMeter);
