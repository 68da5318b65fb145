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
