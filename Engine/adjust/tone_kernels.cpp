/*
 * Recolours packed B,G,R rows in place. Contrast and saturation run either in one pass through two
 * prebuilt tables or, in the reference form, as a contrast pass followed by the saturation
 * formula. For the colour filter, the filter colour and opacity are first reduced to a
 * ColorFilterParams; the row functions then take each pixel to luma and chroma, blend it with the
 * filter and convert it back.
 */
#include "tone_kernels.h"

#include "adjust_common.h"
#include "kernels_avx2.h"

#include <algorithm>
#include <cmath>

namespace adjust {

// ---------------------------------------------------------------------------
// Contrast and saturation

void contrastSaturationRows(uint8_t* bgr, int width, int height, int stride,
                            const uint8_t contrast[256], const uint8_t* saturation)
{
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rowAt(bgr, y, stride);
        for (int x = 0; x < width; ++x, p += 3) {
            // The maximum must be taken after the contrast lookup, since the saturation table is
            // indexed by contrasted values. All three channels are read before the first write.
            const int b = contrast[p[0]], g = contrast[p[1]], r = contrast[p[2]];
            const int mx = std::max(b, std::max(g, r));
            // A grey pixel maps to itself through the table (c == mx), so it
            // needs no test of its own.
            const uint8_t* t = saturation + mx * 256;
            p[0] = t[b];
            p[1] = t[g];
            p[2] = t[r];
        }
    }
}

void contrastSaturationRowsRef(uint8_t* bgr, int width, int height, int stride, int contrast, int saturation)
{
    if (contrast != 0) {
        uint8_t t[256];
        buildContrastTable(t, contrast);
        for (int y = 0; y < height; ++y) {
            uint8_t* p = rowAt(bgr, y, stride);
            for (int i = 0; i < width * 3; ++i)
                p[i] = t[p[i]];
        }
    }
    if (saturation == 0)
        return;
    int a[256], bt[256];
    for (int j = 0; j < 256; ++j) {
        a[j] = (50 - 128 * saturation * j) / 100;
        bt[j] = 128 * j - a[j];
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rowAt(bgr, y, stride);
        for (int x = 0; x < width; ++x, p += 3) {
            const int mx = std::max(p[0], std::max(p[1], p[2]));
            const int mn = std::min(p[0], std::min(p[1], p[2]));
            if (mx == mn)
                continue;
            // mx was fixed before this loop, so overwriting one channel does not disturb the
            // others.
            for (int c = 0; c < 3; ++c)
                p[c] = clampU8((bt[p[c]] + a[mx]) >> 7);
        }
    }
}

// ---------------------------------------------------------------------------
// Colour filter

void makeColorFilterParams(ColorFilterParams* prm, uint8_t r, uint8_t g, uint8_t b, int opacity)
{
    // Turns 0..100 into 0..1024: 50 gives 512 and 100 gives 1024.
    prm->a = static_cast<int>(opacity * 10.24 + 0.5);
    prm->yf = (kLumaR * r + kLumaG * g + kLumaB * b) >> 10;
    // The weights in each chroma row add up to zero, so a grey filter colour has no chroma. Pure
    // red (255, 0, 0) gives cbf = -44 and crf = 127.
    prm->cbf = (513 * b - 340 * g - 173 * r) >> 10;
    prm->crf = (512 * r - 429 * g - 83 * b) >> 10;
}

void colorFilterRowsLumaRef(uint8_t* bgr, int width, int height, int stride, const ColorFilterParams& prm)
{
    for (int yy = 0; yy < height; ++yy) {
        uint8_t* p = rowAt(bgr, yy, stride);
        for (int x = 0; x < width; ++x, p += 3)
            colorFilterLumaPixel(p, prm);
    }
}

void colorFilterRowsPlainRef(uint8_t* bgr, int width, int height, int stride, const ColorFilterParams& prm)
{
    const int a = prm.a;
    for (int yy = 0; yy < height; ++yy) {
        uint8_t* p = rowAt(bgr, yy, stride);
        for (int x = 0; x < width; ++x, p += 3) {
            int Y, cb, cr;
            toYCbCr(p, &Y, &cb, &cr);
            // The inner sum is the chroma of filter times pixel, which is then mixed with the
            // pixel's own chroma by weight a out of 1024.
            const int cb1 = ((((prm.cbf * Y + prm.yf * cb) >> 8) * a) + cb * (1024 - a)) >> 10;
            const int cr1 = ((((prm.crf * Y + prm.yf * cr) >> 8) * a) + cr * (1024 - a)) >> 10;
            // The luma stays scaled by 1024, as storeFromYCbCr expects, with its fraction cleared.
            // For yf = 128, Y = 200 and a = 512 this is 100 * 512 + 200 * 512 = 153600, a luma of
            // 150.
            const int yq = ((((prm.yf * Y) >> 8) * a) + Y * (1024 - a)) & ~1023;
            storeFromYCbCr(p, yq, cb1, cr1);
        }
    }
}

void colorFilterRowsLuma(uint8_t* bgr, int width, int height, int stride, const ColorFilterParams& prm)
{
#if ADJUST_HAVE_AVX2_KERNELS
    if (engineCpuHasAvx2()) {
        colorFilterRowsLumaAvx2(bgr, width, height, stride, prm);
        return;
    }
#endif
    colorFilterRowsLumaRef(bgr, width, height, stride, prm);
}

} // namespace adjust
