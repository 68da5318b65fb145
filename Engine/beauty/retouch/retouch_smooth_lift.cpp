// Whitening inside the skin smoothing: a soft lift of the coarsest luma level
// under the bilinearly sampled skin mask, and a blend of the same samples
// towards a fixed tone curve.
#include "retouch_smooth.h"

#include <algorithm>
#include <cstring>

namespace {

// Brightens samples in two steps: the inner area of the input is copied to the output, then
// forMaskedSamples walks the coarser mask and changes output samples in place. It interpolates the
// mask within cells of s x s samples, turns it into a strength and hands sample and strength to
// the caller's formula. smoothCoarseLift passes a screen-like blend, smoothCoarseCurve a mix with
// the table from smoothCoarseCurveTable. The copy must come first, since the walk reads its
// samples from the output.
void copyInner(const SamplePlane* in, SamplePlane* out)
{
    if (in->data == out->data)
        return;
    const int32_t iw = std::min(in->width - in->marginLeft - in->marginRight,
                                out->width - out->marginLeft - out->marginRight);
    const int32_t ih = std::min(in->height - in->marginTop - in->marginBottom,
                                out->height - out->marginTop - out->marginBottom);
    if (iw <= 0 || ih <= 0)
        return;
    copyRows(out->data + int64_t(out->marginTop) * out->stride + out->marginLeft, out->stride,
             in->data + int64_t(in->marginTop) * in->stride + in->marginLeft, in->stride, iw, ih);
}

// Calls apply(sample, a) for every level sample under the mask range with its
// mask strength a > 0 (see the lift and the curve).
template <typename Apply>
void forMaskedSamples(SamplePlane* out, const MaskPlane* mask, int32_t s, uint32_t gain, Apply apply)
{
    if (!mask->data || s < 1 || mask->width < 1 || mask->height < 1)
        return;
    const int32_t mw = mask->width, mh = mask->height;
    // Mask column mask->left lies over the first inner sample, so the range grows by the margin's
    // width in cells. The walk can therefore also change margin samples, which copyInner does not
    // fill.
    const int32_t c0 = std::max(0, mask->left - out->marginLeft / s);
    const int32_t c1 = std::min(mw, mask->right + out->marginRight / s);
    const int32_t r0 = std::max(0, mask->top - out->marginTop / s);
    const int32_t r1 = std::min(mh, mask->bottom + out->marginBottom / s);
    const int32_t cEnd = c1 < mw ? c1 - 1 : c1;
    const int32_t s2 = s * s;
    const int32_t scale = s2 > 4096 ? 0 : 4096 / s2;
    for (int32_t my = r0; my < r1; ++my) {
        const uint8_t* row = mask->data + int64_t(my) * mask->stride;
        const uint8_t* below = my + 1 < mh ? row + mask->stride : nullptr;
        for (int32_t mx = c0; mx < cEnd; ++mx) {
            const bool lastCol = mx + 1 >= mw;
            if (lastCol && !below)
                continue;  // the bottom-right corner cell
            const int32_t m00 = row[mx];
            // Past the last column or row the nearest mask value is repeated.
            const int32_t m01 = lastCol ? m00 : row[mx + 1];
            const int32_t m10 = below ? below[mx] : m00;
            const int32_t m11 = lastCol ? m10 : (below ? below[mx + 1] : m01);
            for (int32_t j = 0; j < s; ++j) {
                const int32_t y = (my - mask->top) * s + j + out->marginTop;
                if (y < 0 || y >= out->height)
                    continue;
                uint8_t* line = out->data + int64_t(y) * out->stride;
                for (int32_t i = 0; i < s; ++i) {
                    const int32_t x = (mx - mask->left) * s + i + out->marginLeft;
                    if (x < 0 || x >= out->width)
                        continue;
                    const uint32_t B = uint32_t(m00 * s2 + (m01 - m00) * s * i + (m10 - m00) * s * j +
                                                (m11 - m01 - m10 + m00) * i * j);
                    // B is the interpolated mask times s2, and scale brings that factor to about
                    // 4096 for s up to 64. With s = 4, a mask of 200 and gain 128: (3200 * 128 *
                    // 256) >> 20 = 100. Above s = 64 scale is 0 and nothing changes.
                    const int32_t a = int32_t((B * gain * uint32_t(scale)) >> 20);
                    if (a > 0 && line[x] != 0)
                        line[x] = apply(line[x], a);
                }
            }
        }
    }
}

} // namespace

EngineStatus smoothCoarseLift(memCtx, const SamplePlane* in, const MaskPlane* mask, int32_t s, uint32_t gain,
                              SamplePlane* out)
{
    if (!in || !mask || !out || !in->data || !out->data)
        return ENGINE_OK;
    copyInner(in, out);
    forMaskedSamples(out, mask, s, gain, [](int32_t p, int32_t a) {
        const int32_t q = (a * p) >> 8;
        // Equals p + q - p * q / 256, so for a up to 256 it cannot pass 255: p = 128 and a = 128
        // give q = 64 and a result of 160.
        return uint8_t((q * 256 + p * (256 - q)) >> 8);
    });
    return ENGINE_OK;
}

void smoothCoarseCurveTable(uint8_t out[256])
{
    int32_t K[256];
    bool marked[256];
    for (int32_t v = 0; v < 256; ++v) {
        K[v] = v;
        marked[v] = false;
    }
    for (int32_t t = 0; t < 256; ++t) {
        // t runs along a curve whose points are (x, K). Early steps of x exceed 1 and leave gaps
        // (t = 1 lands on x = 2); late ones repeat an x, and the last t wins.
        const int32_t x = (102400 * t - 145 * t * t + 32768) >> 16;
        if (x >= 0 && x < 256) {
            marked[x] = true;
            K[x] = (25600 * t + 155 * t * t + 32768) >> 16;
        }
    }
    for (int32_t i = 1; i < 256; ++i) {
        if (marked[i])
            continue;
        int32_t j = i + 1;
        while (j < 256 && !marked[j])
            ++j;
        if (j >= 256) {
            for (int32_t k = i; k < 256; ++k)
                K[k] = K[i - 1];
            break;
        }
        // Climbs in even steps to the next marked entry: two gaps between 10 and 16 get (16 + 10 *
        // 2) / 3 = 12, then (16 + 12) / 2 = 14.
        K[i] = (K[j] + K[i - 1] * (j - i)) / (j - i + 1);
    }
    for (int32_t v = 0; v < 256; ++v) {
        // Stretches contrast around 128 by 360 / 256: 200 becomes 229, and values up to 37 end at
        // 0.
        const int32_t w = 128 + (((K[v] - 128) * 360) >> 8);
        out[v] = uint8_t(w < 0 ? 0 : (w > 255 ? 255 : w));
    }
}

EngineStatus smoothCoarseCurve(memCtx ctx, const SamplePlane* in, const MaskPlane* mask, int32_t s, uint32_t gain,
                               SamplePlane* out)
{
    if (!in || !mask || !out || !in->data || !out->data)
        return ENGINE_OK;
    uint8_t* tables = static_cast<uint8_t*>(memAlloc(ctx, 256 + 256 + 1024));
    if (!tables)
        return ENGINE_ERR_NO_MEMORY;
    uint8_t* curve = tables;
    smoothCoarseCurveTable(curve);
    copyInner(in, out);
    forMaskedSamples(out, mask, s, gain,
                     [curve](int32_t p, int32_t a) { return uint8_t(((256 - a) * p + curve[p] * a) >> 8); });
    memFree(ctx, tables);
    return ENGINE_OK;
}
