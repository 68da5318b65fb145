// Contrast and saturation, greyscale, the built-in look table, the colour
// filter and the plain sRGB curves on packed B,G,R buffers.
#include "adjust_common.h"
#include "kernels_avx2.h"
#include "tone_kernels.h"

#include <cmath>
#include <cstdlib>

namespace adjust {

// Moves each level by a tent-shaped offset that is zero at 0 and 128 and largest at 64 and 192, so
// the two halves bend in opposite directions around 128. With contrast 100, k is 0.5: 64 becomes
// 32 and 192 becomes 224, while 0 and 128 stay put.
void buildContrastTable(uint8_t table[256], int contrast)
{
    // Evaluated in single precision in exactly this order: the rounding of
    // (c / 200 + 1) - 1 decides several entries for small amounts.
    const float k = contrastFactor(contrast);
    for (int i = 0; i < 256; ++i) {
        int v;
        if (i < 128)
            v = i - static_cast<int>(static_cast<float>(64 - std::abs(i - 64)) * k);
        else
            v = i + static_cast<int>(static_cast<float>(64 - std::abs(i - 192)) * k);
        // Within -100..100 every entry stays in range; beyond it the curve clips.
        table[i] = clampU8(v);
    }
}

// The caller provides 65536 bytes. Where c equals mx the two A terms cancel, so the largest
// channel keeps its value. For saturation 50, c = 100 and mx = 200, A is -6399 and -12799, and
// (12800 + 6399 + -12799) >> 7 gives 50.
void buildSaturationTable(uint8_t* table, int saturation)
{
    // A[j] = (50 - 128 s j) / 100 (truncating), Bt[j] = 128 j - A[j];
    // a channel c of a pixel whose largest channel is mx becomes
    // (Bt[c] + A[mx]) >> 7, i.e. c - s (mx - c) / 100 in Q7.
    int a[256];
    for (int j = 0; j < 256; ++j)
        a[j] = (50 - 128 * saturation * j) / 100;
    for (int mx = 0; mx < 256; ++mx) {
        uint8_t* row = table + mx * 256;
        for (int c = 0; c < 256; ++c)
            row[c] = clampU8((128 * c - a[c] + a[mx]) >> 7);
    }
}

} // namespace adjust

using namespace adjust;

// Returns 0 for bad geometry or a saturation outside -100..100, otherwise 1. An out-of-range
// saturation does not stop the contrast step, so a result of 0 can still come with a changed
// image.
int contrastSaturationApply(uint8_t* bgr, int width, int height, int stride, int contrast, int saturation)
{
    const Geometry geo = checkGeometry(bgr, width, height, stride, 3);
    if (isBad(geo))
        return 0;
    const bool saturationValid = saturation >= -100 && saturation <= 100;
    if (geo == Geometry::Empty)
        return saturationValid ? 1 : 0;

    uint8_t contrastTable[256];
    const bool hasContrast = contrast != 0;
    if (hasContrast)
        buildContrastTable(contrastTable, contrast);

    if (saturation == 0 || !saturationValid) {
        if (hasContrast)
            applyByteLut(bgr, width, height, stride, contrastTable);
        return saturationValid ? 1 : 0;
    }

    // The one-pass kernels look every byte up in the contrast table first, so without contrast
    // they need an identity table; the array is uninitialised up to here.
    if (!hasContrast) {
        for (int i = 0; i < 256; ++i)
            contrastTable[i] = static_cast<uint8_t>(i);
    }
    // The two steps are per pixel, so they run in one pass over the image.
#if ADJUST_HAVE_AVX2_KERNELS
    if (engineCpuHasAvx2()) {
        contrastSaturationRowsAvx2(bgr, width, height, stride, contrast, saturation, contrastTable);
        return 1;
    }
#endif
    uint8_t saturationTable[256 * 256];
    buildSaturationTable(saturationTable, saturation);
    contrastSaturationRows(bgr, width, height, stride, contrastTable, saturationTable);
    return 1;
}

int grayscaleApply(uint8_t* bgr, int width, int height, int stride)
{
    const Geometry geo = checkGeometry(bgr, width, height, stride, 3);
    if (isBad(geo))
        return 0;
    if (geo == Geometry::Empty)
        return 1;
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rowAt(bgr, y, stride);
        for (int x = 0; x < width; ++x, p += 3) {
            // The weighted sum is in Q10 and is finished before any byte of the pixel is
            // overwritten, because all three channels feed it.
            const uint8_t lum = static_cast<uint8_t>((kLumaR * p[2] + kLumaG * p[1] + kLumaB * p[0]) >> 10);
            p[0] = p[1] = p[2] = lum;
        }
    }
    return 1;
}

// Maps each pixel through a 17 x 17 x 17 colour lattice by trilinear interpolation between the
// eight nodes around it.
int lookLutApply(uint8_t* bgr, int width, int height, int stride)
{
    const Geometry geo = checkGeometry(bgr, width, height, stride, 3);
    if (isBad(geo))
        return 0;
    if (geo == Geometry::Empty)
        return 1;
    constexpr int kPlane = 17 * 17 * 17;
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rowAt(bgr, y, stride);
        for (int x = 0; x < width; ++x, p += 3) {
            // The high four bits of a channel pick the lattice cell and the low four the position
            // in it. A red of 200 gives cell 12 and fraction 8, so nodes 12 and 13 weigh 8 each.
            // Cell 15 still has an upper node, number 16, which is why an axis has 17 nodes.
            const int fr = p[2] & 15, fg = p[1] & 15, fb = p[0] & 15;
            const int base = (p[2] >> 4) * 289 + (p[1] >> 4) * 17 + (p[0] >> 4);
            // Corner weights, Q4 per axis, 4096 in total.
            const int wr[2] = {16 - fr, fr}, wg[2] = {16 - fg, fg}, wb[2] = {16 - fb, fb};
            int sum[3] = {0, 0, 0};
            for (int dr = 0; dr < 2; ++dr)
                for (int dg = 0; dg < 2; ++dg)
                    for (int db = 0; db < 2; ++db) {
                        const int w = wr[dr] * wg[dg] * wb[db];
                        // Red advances by 289 nodes, green by 17 and blue by 1. The three output
                        // channels lie in separate planes of kPlane entries, blue first.
                        const int n = base + 289 * dr + 17 * dg + db;
                        sum[0] += w * kLookTable[n];
                        sum[1] += w * kLookTable[kPlane + n];
                        sum[2] += w * kLookTable[2 * kPlane + n];
                    }
            p[0] = static_cast<uint8_t>(sum[0] >> 12);
            p[1] = static_cast<uint8_t>(sum[1] >> 12);
            p[2] = static_cast<uint8_t>(sum[2] >> 12);
        }
    }
    return 1;
}

// Works in place. An opacity that clamps to 0 returns success without touching a pixel;
// preserveLuma chooses between keeping each pixel's luma and multiplying it by the filter's.
int colorFilterApply(uint8_t* bgr, int width, int height, int stride,
                     uint8_t r, uint8_t g, uint8_t b, int opacity, int preserveLuma)
{
    const Geometry geo = checkGeometry(bgr, width, height, stride, 3);
    if (isBad(geo))
        return 0;
    // Opacity beyond 0..100 is taken as the nearest end.
    const int amount = clampI32(opacity, 0, 100);
    if (geo == Geometry::Empty || amount == 0)
        return 1;
    ColorFilterParams prm;
    makeColorFilterParams(&prm, r, g, b, amount);
    if (preserveLuma)
        colorFilterRowsLuma(bgr, width, height, stride, prm);
    else
        colorFilterRowsPlainRef(bgr, width, height, stride, prm);
    return 1;
}

// Samples the curve once per byte value and applies the result to all three channels alike, so the
// cost of the curve does not grow with the image.
static int applyCurveImage(uint8_t* bgr, int width, int height, int stride, double (*curve)(double))
{
    const Geometry geo = checkGeometry(bgr, width, height, stride, 3);
    if (isBad(geo))
        return 0;
    if (geo == Geometry::Empty)
        return 1;
    uint8_t lut[256];
    const double step = 1.0 / 255;
    // The curve gets inputs from 0 to 1 and must return values in that range too, since the
    // rounded result is narrowed to a byte without a clamp.
    for (int i = 0; i < 256; ++i)
        lut[i] = static_cast<uint8_t>(static_cast<int>(255 * curve(i * step) + 0.5));
    applyByteLut(bgr, width, height, stride, lut);
    return 1;
}

int srgbEncodeImage(uint8_t* bgr, int width, int height, int stride)
{
    return applyCurveImage(bgr, width, height, stride, linearToSrgb);
}

int srgbDecodeImage(uint8_t* bgr, int width, int height, int stride)
{
    return applyCurveImage(bgr, width, height, stride, srgbToLinear);
}
