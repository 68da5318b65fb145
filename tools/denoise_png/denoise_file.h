// The work of lustrel-denoise: one photo through the program's noise
// reduction, kept apart from the command line so that tests can run it.
#pragma once

#include <QImage>

struct DenoiseFileResult {
    QImage image;          // the denoised photo (32-bit), null on failure
    bool created = false;  // false when the noise reduction could not be made
    int status = 0;        // 0, or the engine's failure
    qint64 estimateMs = 0; // time of the noise estimate
    qint64 totalMs = 0;    // time of estimate and filter
};

// Denoises `photo` with the De-noise tab's slider levels (0..100).
DenoiseFileResult denoisePhoto(const QImage& photo, int luma, int chroma, int sharpness);
