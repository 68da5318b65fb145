// Per-pixel kernels of the tone and colour operations. Each optimised kernel
// has a plain reference beside it (the *Ref functions) that states the
// arithmetic directly; the two give identical bytes. Callers check the buffer
// geometry first.
#pragma once

#include "adjust_common.h"

#include <cstdint>

namespace adjust {

// 256-entry contrast curve (clipped to 0..255).
void buildContrastTable(uint8_t table[256], int contrast);
// 256 x 256 table: entry [mx * 256 + c] is channel c of a pixel whose largest
// channel is mx after the saturation step (saturation -100..100).
void buildSaturationTable(uint8_t* table, int saturation);

// Contrast table on every byte, then the saturation table per pixel.
void contrastSaturationRows(uint8_t* bgr, int width, int height, int stride,
                            const uint8_t contrast[256], const uint8_t* saturation);
// Reference: contrast pass, then the saturation formula with its grey test.
void contrastSaturationRowsRef(uint8_t* bgr, int width, int height, int stride,
                               int contrast, int saturation);

// Single-precision contrast factor: (c / 200 + 1) - 1, in that order.
inline float contrastFactor(int contrast)
{
    return (static_cast<float>(contrast) / 200.0f + 1.0f) - 1.0f;
}

// Saturation of one pixel whose bytes already went through the contrast
// curve: c becomes (128 c - A[c] + A[mx]) >> 7, A[j] = (50 - 128 s j) / 100.
inline void saturationPixel(uint8_t* p, int saturation)
{
    const int mx = p[0] > p[1] ? (p[0] > p[2] ? p[0] : p[2]) : (p[1] > p[2] ? p[1] : p[2]);
    const int amx = (50 - 128 * saturation * mx) / 100;
    for (int c = 0; c < 3; ++c)
        p[c] = clampU8((128 * p[c] - (50 - 128 * saturation * p[c]) / 100 + amx) >> 7);
}

struct ColorFilterParams {
    int a;    // opacity as a Q10 weight, 0..1024
    int yf;   // filter colour in Q10 YCbCr
    int cbf;
    int crf;
};
void makeColorFilterParams(ColorFilterParams* prm, uint8_t r, uint8_t g, uint8_t b, int opacity);

// Pixel in Q10 YCbCr (shifts round toward minus infinity).
inline void toYCbCr(const uint8_t* p, int* y, int* cb, int* cr)
{
    const int B = p[0], G = p[1], R = p[2];
    *y = (kLumaR * R + kLumaG * G + kLumaB * B) >> 10;
    *cb = (513 * B - 340 * G - 173 * R) >> 10;
    *cr = (512 * R - 429 * G - 83 * B) >> 10;
}

inline void storeFromYCbCr(uint8_t* p, int yq, int cb, int cr)
{
    p[2] = clampU8((yq + 1437 * cr) >> 10);
    p[1] = clampU8((yq - 352 * cb - 731 * cr) >> 10);
    p[0] = clampU8((yq + 1812 * cb) >> 10);
}

// One pixel of the luma-preserving colour filter.
inline void colorFilterLumaPixel(uint8_t* p, const ColorFilterParams& prm)
{
    const int a = prm.a;
    int Y, cb, cr;
    toYCbCr(p, &Y, &cb, &cr);
    const int cb1 = ((((prm.cbf * Y + prm.yf * cb) >> 8) * a) + cb * (1024 - a)) >> 10;
    const int cr1 = ((((prm.crf * Y + prm.yf * cr) >> 8) * a) + cr * (1024 - a)) >> 10;
    // Bright pixels keep more of their own chroma.
    const int w0 = ((3 * Y) >> 1) - 128;
    const int w = w0 > 0 ? w0 : 0;
    const int cb2 = (cb * w + cb1 * (256 - w)) >> 8;
    const int cr2 = (cr * w + cr1 * (256 - w)) >> 8;
    storeFromYCbCr(p, Y * 1024, cb2, cr2);
}

// Luma-preserving colour filter.
void colorFilterRowsLuma(uint8_t* bgr, int width, int height, int stride, const ColorFilterParams& prm);
void colorFilterRowsLumaRef(uint8_t* bgr, int width, int height, int stride, const ColorFilterParams& prm);
// Colour filter that multiplies the luma too (no optimised form).
void colorFilterRowsPlainRef(uint8_t* bgr, int width, int height, int stride, const ColorFilterParams& prm);

} // namespace adjust
