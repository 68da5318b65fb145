// Moving pixels between Qt images, the 24/32-bit pixel buffers and the
// engine's OffscreenImage records. All colour-space work is libyuv's.
//
// The engines need packed 4:2:2 records whose width is a multiple of 4 (two
// pixels share a U,V pair, and the engines work in 4-byte words), while a
// photo can have any width. The record is therefore allowed to be wider than
// the image it is made from: the extra columns repeat the image's last column,
// and conversions back to 24 or 32 bits crop them off again. The photo keeps
// its exact size.
#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>

class IQBGRData;
class IQBandPool;
struct OffscreenImage;

// Width of the engine record for an image `width` pixels wide: rounded up to a
// multiple of 4; -1 when it does not fit an int or width < 1.
int engineWidthFor(int width);

// Fills pitches and planes of a record whose format, width and height are set
// and allocates its one pixel block into plane[0]: 0x501 (packed 4:2:2, even
// width), 0x601 (I420) or 0x802 (NV21). Returns false, leaving the record
// untouched, for another format, a size below 1 x 1, an odd width for 0x501,
// a size whose bytes overflow, or a refused allocation.
bool allocOffscreenImage(OffscreenImage* rec);
// Frees the record's pixel block and clears its planes and pitches.
void releaseOffscreenImage(OffscreenImage* rec);

// Converts a 32-bit B,G,R,A image (Format_ARGB32 or Format_RGB32) into an
// allocated 0x501 or 0x601 record of the same height. A 0x501 record may be
// wider than the image (padding as above); a 0x601 record must match exactly.
// Returns rec, or null (record's pixels untouched) when the image or record
// does not fit.
OffscreenImage* imageToOffscreen(QImage& image, OffscreenImage* rec);

// Copies geometry and pixels of a 0x501 or 0x802 record into dst, whose block
// has the same format and at least the bytes of src. False, copying nothing,
// for other formats or a too-small destination.
//
// The conversions that take a band pool may spread their rows over its
// workers; the bytes are those of the same call on one thread.
bool copyOffscreenImage(const OffscreenImage* src, OffscreenImage* dst, IQBandPool* bands = nullptr);

// 24-bit B,G,R buffer into an allocated 0x501 record of the same height and
// at least the buffer's width (padding as above). False when the sizes do not
// fit or the temporary rows cannot be had.
bool bgrToOffscreen(const IQBGRData* src, OffscreenImage* dst, IQBandPool* bands = nullptr);

// The record as 32-bit B,G,R,A (alpha 255) into dst, rows of record width x 4
// bytes. 0x501, 0x601 and 0x802 are read; other codes write nothing and
// return false.
bool offscreenToBgra(uint8_t* dst, const OffscreenImage* src);
// The same with an explicit destination row pitch, and only the first `width`
// columns when width is given (at most the record's width).
bool offscreenToBgra(uint8_t* dst, int dstPitch, const OffscreenImage* src, int width = -1,
                     IQBandPool* bands = nullptr);

// The record into a 24-bit buffer of the same height and at most the record's
// width (the record's extra columns are cropped). False when the sizes do not
// fit, the format is not read, or the temporary rows cannot be had.
bool offscreenToBgr(const OffscreenImage* src, IQBGRData* dst, IQBandPool* bands = nullptr);

// Copies as Qt images with the colours in Qt's order: a 24-bit buffer as
// Format_RGB888, the first `width` columns of a record as Format_ARGB32. A
// null image when the source is empty or the memory is refused.
QImage bgrToImage(const IQBGRData* src);
QImage offscreenToImage(const OffscreenImage* src, int width);
// The same into an existing unshared image of the right size and format
// (RGB888 for the buffer, ARGB32 for the record; the record may be wider).
// With a band pool the rows are converted in bands on its workers; the bytes are the same.
bool bgrToImage(const IQBGRData* src, QImage* dst, IQBandPool* bands = nullptr);
// Rows y0..y1 - 1 of the buffer into the same rows of R,G,B pixels at dst
// (rows of dstPitch bytes, at least 3 * width); rows of one buffer may be
// converted on several threads at once.
void bgrRowsToRgb(const IQBGRData* src, uint8_t* dst, int dstPitch, int y0, int y1);
bool offscreenToImage(const OffscreenImage* src, QImage* dst, IQBandPool* bands = nullptr);

// A new image of the size and format (Format_RGB888, rows padded to 4 bytes,
// or a 32-bit format) with uninitialised pixels in a block of allocPixelBlock,
// which it frees when the last copy goes; a null image for other formats,
// sizes below 1 x 1 or beyond an int's bytes per row, or refused memory.
QImage newPixelImage(int width, int height, QImage::Format format);

// Size fitting, pure arithmetic on numbers.
// Scales (*w, *h) to fill the box as far as the aspect ratio allows; returns
// the factor, or 0.0 (numbers unchanged) when either is 0.
double scaleToFit(int* w, int* h, int boxW, int boxH);
// Scales (*w, *h) to cover the box; without allowUpscale a factor >= 1 gives
// 1.0 and no change.
double scaleToCover(int* w, int* h, int boxW, int boxH, bool allowUpscale);
// Size of `size` fitted into `rect` (never enlarged) into *outW / *outH (each
// may be null); returns 1.0 when it already fits, else the factor less 0.001.
double fitScale(QSize size, const QRect& rect, double* outW, double* outH);
