// Turns an image into the form the screen draws directly (32 bits per pixel,
// opaque or premultiplied) without needless copies of large pictures.
#pragma once

#include <QImage>

// An image of the given size and 32-bit format whose pixels live in a block
// that the system may back with large pages, so that first touching a picture
// of many megapixels costs a few faults rather than tens of thousands (the
// bridge's newPixelImage, which the engine controller's results use too). The
// pixels are left uninitialised. Null when the memory is not available.
QImage allocateLargeImage(int width, int height, QImage::Format format);

// The picture as the viewers should hold it:
// - 32-bit images that are already opaque or premultiplied come back as they are;
// - an ARGB32 image whose alpha is all 255 comes back as an RGB32 image sharing
//   the same pixels (no copy);
// - 24-bit RGB is converted into a new RGB32 image;
// - anything else is converted to premultiplied ARGB32.
QImage displayImage(const QImage& image);

// Writes displayImage(image) into `out` when that is a 24-bit RGB picture's
// conversion and `out` a 32-bit RGB image of its size, whose block is reused
// (written through bits()). False, with `out` untouched, otherwise.
bool displayImageInto(const QImage& image, QImage* out);

// The picture scaled to `size` with smooth transformation, as
// QImage::scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) makes
// it, for the small copies of a photo the panel shows (thumbnail, previews).
// Qt's smooth scaling first converts the whole picture to a premultiplied or
// 24-to-32-bit copy, which for a photo of tens of megapixels costs far more
// than the scaling itself. A 32-bit or 24-bit RGB picture much larger than
// `size` is therefore first averaged down straight from its rows in square
// blocks, to no less than four times `size`, and that small picture is scaled.
// The result has the format Qt gives (RGB32 for opaque pictures, premultiplied
// ARGB32 for ones with alpha); a null image for an empty size.
QImage smoothScaledCopy(const QImage& image, QSize size);
