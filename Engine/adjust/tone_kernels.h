// Per-pixel kernels of the tone and colour operations. Each optimised kernel
// has a plain reference beside it (the *Ref functions) that states the
// arithmetic directly; the two give identical bytes. Callers check the buffer
// geometry first.
#pragma once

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

struct ColorFilterParams {
    int a;    // opacity as a Q10 weight, 0..1024
    int yf;   // filter colour in Q10 YCbCr
    int cbf;
    int crf;
};
void makeColorFilterParams(ColorFilterParams* prm, uint8_t r, uint8_t g, uint8_t b, int opacity);

// Luma-preserving colour filter.
void colorFilterRowsLuma(uint8_t* bgr, int width, int height, int stride, const ColorFilterParams& prm);
void colorFilterRowsLumaRef(uint8_t* bgr, int width, int height, int stride, const ColorFilterParams& prm);
// Colour filter that multiplies the luma too (no optimised form).
void colorFilterRowsPlainRef(uint8_t* bgr, int width, int height, int stride, const ColorFilterParams& prm);

// True when the running processor has the instructions of the optimised
// kernels; the tests use it to know which path they compare.
bool haveFastKernels();

} // namespace adjust
