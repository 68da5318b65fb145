// JPEG encoding for saved photos through libjpeg, which (unlike Qt's own
// writer) can keep the colour at full resolution: every component is sampled
// 1 x 1 (4:4:4), so a save does not blur colour edges.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Encodes img (any format; alpha is dropped, greyscale images stay one
// component) at quality 1..100 with optimised Huffman tables into *out.
// False with a reason in *error, and *out untouched, when the picture is null
// or the encoder fails.
bool encodeJpeg444(const QImage& img, int quality, QByteArray* out, QString* error);
