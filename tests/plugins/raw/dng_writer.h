// Writes small DNG files of known content with libtiff, for decoding tests.
//
// The picture is a 2 x 2 grid of flat quadrants (red, green, blue, white from
// the top left, reading order), all distinct, so any turn or mirror of it can
// be told apart. The camera colour space is made linear sRGB (the colour matrix
// is sRGB's), so the decoded quadrants keep their colours.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QRgb>

namespace dngtest {

enum class Mosaic { Cfa, Linear };     // Bayer RGGB data, or three samples a pixel
enum class Preview { None, Bitmap, Jpeg, BrokenJpeg };

struct DngLayout {
    int width = 48;
    int height = 32;
    Mosaic mosaic = Mosaic::Cfa;
    int orientation = 1;               // TIFF orientation tag
    float scaleX = 1.0f;               // DefaultScale: non-square pixels when they differ
    float scaleY = 1.0f;
    int tileSize = 0;                  // square tiles of this side for the raw data; 0: one strip
    Preview preview = Preview::None;
    int previewWidth = 96;
    int previewHeight = 64;
};

// The quadrant colours in reading order: top left, top right, bottom left, bottom right.
extern const QRgb kQuadrants[4];

// The upright 8-bit picture of the pattern at any size.
QImage patternImage(int width, int height);

// The DNG file's bytes; empty (and a test failure) when libtiff refuses.
QByteArray writeDng(const DngLayout& layout);

// The quadrant colour (index into kQuadrants) that the quadrant `q` (reading
// order) of a picture shows after the TIFF orientation `orientation` is applied.
int orientedQuadrant(int orientation, int q);

// True when each quadrant's inner part (an inset of `inset` pixels from the
// quadrant edges) of `image` is within `tolerance` of its expected colour;
// `why` tells the first mismatch.
bool showsPattern(const QImage& image, int orientation, int inset, int tolerance, QString* why);

// Replaces the value of every entry of `tag` (SHORT or LONG) in IFD0 and its
// sub-IFDs of a little-endian TIFF; returns how many entries were changed.
int patchTag(QByteArray* tiff, unsigned tag, unsigned value);

// Sets the count of the entry `tag` in one directory of a little-endian TIFF:
// `ifd` 0 is IFD0, 1 its first sub-IFD. Returns false when there is no such entry.
bool patchCount(QByteArray* tiff, int ifd, unsigned tag, uint32_t count);

// Sets the (SHORT or LONG) value of the entry `tag` in one directory, as patchCount.
bool patchValue(QByteArray* tiff, int ifd, unsigned tag, uint32_t value);

// Moves the raw data (the strip or tiles of the raw directory: the sub-IFD
// when IFD0 has one, else IFD0) of a little-endian TIFF to the end of the
// file, as cameras store them, behind every directory and offset table:
// cutting the file then cuts the raw data and nothing else. Returns false when
// the file has no such data.
bool putRawDataLast(QByteArray* tiff);

} // namespace dngtest
