// JPEG encoding for saved photos through libjpeg, which (unlike Qt's own
// writer) can keep the colour at full resolution: every component is sampled
// 1 x 1 (4:4:4), so a save does not blur colour edges.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The pixel density of a JFIF header: unit 0 gives only the pixels' aspect
// ratio, 1 dots per inch, 2 dots per centimetre.
struct JfifDensity {
    int unit = 0;
    int x = 1;
    int y = 1;
};

// Encodes img (any format; alpha is dropped, greyscale images stay one
// component) at quality 1..100 with optimised Huffman tables into *out. The
// JFIF header carries the given density, or 1:1 without one.
// False with a reason in *error, and *out untouched, when the picture is null
// or the encoder fails.
bool encodeJpeg444(const QImage& img, int quality, QByteArray* out, QString* error,
                   const JfifDensity* density = nullptr);

// The density in the JFIF header of the JPEG file at path. False, with
// *density untouched, when the file cannot be read, is no JPEG or has no
// JFIF header.
bool readJfifDensity(const QString& path, JfifDensity* density);
