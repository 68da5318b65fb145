// Pieces shared by the skin colour operations: Bezier ramp tables and the
// full-resolution bands of the skin mask.
#include "retouch_tone.h"

#include "engine_size.h"

#include <algorithm>
#include <cstring>

// Builds 256-entry tone curves from quadratic Bezier control points and enlarges a band of a small
// skin mask n times in both directions. The upsampler takes its blend weights from the table
// builder, which hands over ownership, so the caller frees the table with memFree. The four
// weights of a sub-pixel sum to n * n, and the upsampler divides by that through a 16-bit
// reciprocal. Output beyond the enlarged cells fades towards zero instead of repeating the edge.
// No state is kept between calls.
int32_t* bilinearWeightTable(memCtx ctx, int32_t n)
{
    int64_t bytes = 0;
    if (!engineSizeMul3(&bytes, n, n, 4 * int64_t(sizeof(int32_t))))
        return nullptr;
    int32_t* w = static_cast<int32_t*>(memAlloc(ctx, int32_t(bytes)));
    if (!w)
        return nullptr;
    for (int32_t r = 0; r < n; ++r)
        for (int32_t c = 0; c < n; ++c) {
            int32_t* e = w + 4 * (r * n + c);
            e[0] = (n - r) * (n - c);
            e[1] = c * (n - r);
            e[2] = r * (n - c);
            e[3] = r * c;
        }
    return w;
}

// Samples the curve from (0, 0) towards p2, bent by p1, at 256 steps, then interpolates the
// columns that no sample hit. The second parameter is ignored.
EngineStatus rampLut(memCtx ctx, const void*, RampPoint p1, RampPoint p2, int32_t lut[256])
{
    if (!lut)
        return ENGINE_ERR_NULL_ARG;
    int32_t* marks = static_cast<int32_t*>(memAlloc(ctx, 256 * int32_t(sizeof(int32_t))));
    if (!marks)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(marks, 0, 256 * sizeof(int32_t));
    for (int32_t i = 0; i < 256; ++i)
        lut[i] = i;
    for (int64_t t = 0; t < 256; ++t) {
        // With u = t / 256 this is 2u(1 - u) * p1 + u * u * p2, rounded. For p1.x = 128 and p2.x =
        // 255, t = 128 gives 8404992 >> 16 = 128.
        const int64_t x = (t * 512 * p1.x + t * t * (p2.x - 2 * int64_t(p1.x)) + 32768) >> 16;
        if (x < 0 || x > 255)
            continue;
        // The column counts as hit even if y turns out of range; the entry then keeps its previous
        // value.
        marks[x] = 1;
        const int64_t y = (t * 512 * p1.y + t * t * (p2.y - 2 * int64_t(p1.y)) + 32768) >> 16;
        if (y >= 0 && y <= 255)
            lut[x] = int32_t(y);
    }
    for (int32_t i = 1; i < 256; ++i) {
        if (marks[i])
            continue;
        if (i == 255) {
            lut[255] = lut[254];
            break;
        }
        int32_t j = i + 1;
        while (j < 256 && !marks[j])
            ++j;
        // No hit further right, so the last known value is held flat up to 255.
        if (j >= 256) {
            for (int32_t k = i; k < 256; ++k)
                lut[k] = lut[i - 1];
            break;
        }
        // Straight line between the known neighbours: 20 at column 9 and 28 at column 13 give span
        // 4 and the values 22, 24, 26.
        const int32_t span = j - i + 1;
        for (int32_t k = 1; k <= j - i; ++k)
            lut[i - 1 + k] = (lut[i - 1] * (span - k) + lut[j] * k) / span;
    }
    memFree(ctx, marks);
    return ENGINE_OK;
}

// rect is a half-open box in mask cells; cell (x1, y1) lands at the output origin and each cell
// covers n by n pixels.
EngineStatus maskUpsampleBand(memCtx ctx, const MaskPlane* skin, const int32_t rect[4], int32_t n, MaskPlane* out)
{
    if (!skin || !rect || !out || !skin->data || !out->data || n < 1)
        return ENGINE_ERR_NULL_ARG;
    const int32_t x1 = rect[0], y1 = rect[1], x2 = rect[2], y2 = rect[3];
    if (x1 < 0 || y1 < 0 || x2 > skin->width || y2 > skin->height || x2 < x1)
        return ENGINE_ERR_NULL_ARG;
    if (int64_t(x2 - x1) * n > out->width || int64_t(std::max(y2 - y1, 0)) * n > out->height)
        return ENGINE_ERR_NULL_ARG;
    auto S = [&](int32_t x, int32_t y) { return int32_t(skin->data[int64_t(y) * skin->stride + x]); };
    auto put = [&](int32_t row, int32_t col, int32_t v) { out->data[int64_t(row) * out->stride + col] = uint8_t(v); };
    // An empty row range means the band lies below the mask: its last row is faded out over the
    // output height.
    if (y1 >= y2) {
        const int32_t H = out->height;
        if (H < 1 || skin->height < 1)
            return ENGINE_OK;
        const int32_t row = skin->height - 1;
        const int32_t k = 4096 / (H * n);
        for (int32_t x = x1; x < x2; ++x) {
            const int32_t p0 = S(x, row), p1 = x + 1 < skin->width ? S(x + 1, row) : 0;
            for (int32_t r = 0; r < H; ++r)
                for (int32_t c = 0; c < n; ++c)
                    put(r, (x - x1) * n + c, (k * (H - r) * (n * p0 + c * (p1 - p0))) >> 12);
        }
        return ENGINE_OK;
    }
    int32_t* w = bilinearWeightTable(ctx, n);
    if (!w)
        return ENGINE_ERR_NO_MEMORY;
    // Reciprocal of the weight sum, truncated: n = 8 keeps 255 exact, while n = 3 gives q = 7281
    // and turns 255 into 254.
    const int32_t q = 65536 / (n * n);
    for (int32_t y = y1; y < y2; ++y)
        for (int32_t x = x1; x < x2; ++x) {
            const int32_t p00 = S(x, y);
            int32_t p01, p10, p11;
            const bool below = y + 1 < skin->height;
            if (x + 1 < skin->width) {
                p01 = S(x + 1, y);
                p10 = below ? S(x, y + 1) : p00;
                p11 = below ? S(x + 1, y + 1) : p01;
            } else {
                p01 = p00;
                p11 = p00;
                p10 = below ? S(x, y + 1) : p00;
            }
            for (int32_t r = 0; r < n; ++r)
                for (int32_t c = 0; c < n; ++c) {
                    const int32_t* e = w + 4 * (r * n + c);
                    const int64_t v = (int64_t(e[0] * p00 + e[1] * p01 + e[2] * p10 + e[3] * p11) * q) >> 16;
                    put((y - y1) * n + r, (x - x1) * n + c, int32_t(v));
                }
        }
    // Columns right of the last cell fade from its value towards zero. Without the x2 > x1 test an
    // empty rect would read column x2 - 1 outside it.
    if ((x2 - x1) * n < out->width && x2 > x1) {
        const int32_t M = out->width - (x2 - x1) * n;
        const int32_t k = 4096 / (M * n);
        for (int32_t y = y1; y < y2; ++y) {
            const int32_t p0 = S(x2 - 1, y), p1 = y + 1 < skin->height ? S(x2 - 1, y + 1) : 0;
            for (int32_t r = 0; r < n; ++r)
                for (int32_t c = 0; c < M; ++c)
                    put((y - y1) * n + r, (x2 - x1) * n + c, (k * (M - c) * (n * p0 + r * (p1 - p0))) >> 12);
        }
    }
    // The same fade downwards for rows left below the last cell row; y1 < y2 holds here, so row y2
    // - 1 exists.
    if ((y2 - y1) * n < out->height) {
        const int32_t M = out->height - (y2 - y1) * n;
        const int32_t k = 4096 / (n * M);
        for (int32_t x = x1; x < x2; ++x) {
            const int32_t p0 = S(x, y2 - 1), p1 = x + 1 < skin->width ? S(x + 1, y2 - 1) : 0;
            for (int32_t r = 0; r < M; ++r)
                for (int32_t c = 0; c < n; ++c)
                    put((y2 - y1) * n + r, (x - x1) * n + c, (k * (M - r) * (n * p0 + c * (p1 - p0))) >> 12);
        }
    }
    memFree(ctx, w);
    return ENGINE_OK;
}
