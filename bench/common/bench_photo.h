// A photo-like test picture for the benchmarks that go through Qt images:
// smooth colour ramps with fine seeded noise, so every operation has work.
#pragma once

#include <QImage>

#include <cstdint>

// ramp: the pixel steps per level of red, green and of the diagonal blue ramp.
inline QImage benchPhoto(int width, int height, uint32_t seed, int rampX, int rampY, int rampXY)
{
    QImage img(width, height, QImage::Format_ARGB32);
    uint32_t s = seed;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            s = s * 1664525u + 1013904223u;
            const int n = static_cast<int>(s >> 28);
            row[x] = qRgb((x / rampX + n) & 255, (y / rampY + n) & 255, ((x + y) / rampXY + n) & 255);
        }
    }
    return img;
}
