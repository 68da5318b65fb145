// Filters on single-sample planes passed as raw strided buffers: integral
// images, box means, Q8 gains, signed difference bands, thresholds, resizing.
#include "engine_core.h"
#include "engine_kit.h"
#include "engine_size.h"

#include <algorithm>

// Keeps bits 4 to 11 of a code. The filters below compare the result with 16 (0x010, unsigned
// bytes) and 272 (0x110, signed bytes), so the low four bits and the bits from 12 up never affect
// that choice.
static inline uint32_t kindOf(int32_t code)
{
    return uint32_t(code) & 0xFF0u;
}

// Shared argument check of the plane filters: null buffers or negative sizes
// give ENGINE_ERR_NULL_ARG, a stride shorter than a row ENGINE_ERR_SIZE.
[[nodiscard]] static EngineStatus checkPlane(const void* p, int32_t stride, int32_t width, int32_t height)
{
    // Zero width or height passes, and the callers' loops then do nothing.
    if (!p || width < 0 || height < 0)
        return ENGINE_ERR_NULL_ARG;
    // A single row never steps by its stride, so the stride matters from two rows on.
    if (height > 1 && stride < width)
        return ENGINE_ERR_SIZE;
    return ENGINE_OK;
}

// Checks the planes in order and returns the first failure. Filters with two buffers pass null and
// 0 for c, which skips the third check.
[[nodiscard]] static EngineStatus checkPlanes(const void* a, int32_t aStride, const void* b, int32_t bStride,
                                              const void* c, int32_t cStride, int32_t width, int32_t height)
{
    EngineStatus st = checkPlane(a, aStride, width, height);
    if (st == ENGINE_OK)
        st = checkPlane(b, bStride, width, height);
    if (st == ENGINE_OK && c)
        st = checkPlane(c, cStride, width, height);
    return st;
}

// Saturates to -128..127 and returns the two's complement byte: -1 is stored as 255, and -200
// becomes -128, stored as 128.
static inline uint8_t clampS8(int64_t v)
{
    return uint8_t(int8_t(v < -128 ? -128 : (v > 127 ? 127 : v)));
}

// ---------------------------------------------------------------------------
// Integral images
// ---------------------------------------------------------------------------

template <typename Sum>
static void integralImage(const uint8_t* src, int32_t srcStride, int32_t code, Sum* sum, uint32_t* sumSq,
                          int32_t sumStride, int32_t width, int32_t height)
{
    // The tables have (width + 1) by (height + 1) entries, and entry (y + 1, x + 1) is the sum of
    // the source over rows 0..y and columns 0..x. For the rows 1 2 and 3 4 the table is 0 0 0,
    // then 0 1 3, then 0 4 10.
    const uint32_t kind = kindOf(code);
    // A bad argument returns without a report and without touching the tables, not even their zero
    // row. sumStride counts table entries, not bytes, and serves both tables.
    if ((kind != 16 && kind != 272) || !src || !sum || width < 0 || height < 1 || sumStride < width + 1)
        return;
    const bool isSigned = kind == 272;
    // The zero row, and the zero column set per row below, let a box that touches the top or left
    // edge use the same four-corner formula as the others.
    for (int32_t x = 0; x <= width; ++x)
        sum[x] = 0;
    if (sumSq)
        for (int32_t x = 0; x <= width; ++x)
            sumSq[x] = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + int64_t(y) * srcStride;
        const Sum* up = sum + int64_t(y) * sumStride;
        Sum* row = sum + int64_t(y + 1) * sumStride;
        // The running sums cover the current row alone; adding the entry above brings in the
        // earlier rows.
        uint32_t run = 0, runSq = 0;
        row[0] = 0;
        for (int32_t x = 0; x < width; ++x) {
            const int32_t v = isSigned ? int32_t(int8_t(s[x])) : int32_t(s[x]);
            // A negative sample wraps when converted, so adding it subtracts modulo 2^32: -1 adds
            // 0xFFFFFFFF.
            run += uint32_t(v);
            // The 16-bit table keeps sums modulo 65536. A difference of corners is still exact as
            // long as the sum of the box itself fits the type.
            row[x + 1] = Sum(up[x + 1] + Sum(run));
        }
        if (sumSq) {
            const uint32_t* upSq = sumSq + int64_t(y) * sumStride;
            uint32_t* rowSq = sumSq + int64_t(y + 1) * sumStride;
            rowSq[0] = 0;
            for (int32_t x = 0; x < width; ++x) {
                const int32_t v = isSigned ? int32_t(int8_t(s[x])) : int32_t(s[x]);
                // The square is at most 255 * 255 = 65025, or 128 * 128 = 16384 for signed
                // samples, so the int product cannot overflow.
                runSq += uint32_t(v * v);
                rowSq[x + 1] = upSq[x + 1] + runSq;
            }
        }
    }
}

// 32-bit instance, the one boxMeanFilter uses; sumSq may be null when the squares are not needed.
void integralImage32(const uint8_t* src, int32_t srcStride, int32_t code, uint32_t* sum, uint32_t* sumSq,
                     int32_t sumStride, int32_t width, int32_t height)
{
    integralImage<uint32_t>(src, srcStride, code, sum, sumSq, sumStride, width, height);
}

// Same walk with sums wrapping at 16 bits; the table of squares stays 32 bits wide.
void integralImage16(const uint8_t* src, int32_t srcStride, int32_t code, uint16_t* sum, uint32_t* sumSq,
                     int32_t sumStride, int32_t width, int32_t height)
{
    integralImage<uint16_t>(src, srcStride, code, sum, sumSq, sumStride, width, height);
}

// ---------------------------------------------------------------------------
// Box mean
// ---------------------------------------------------------------------------

static int32_t significantBits(int32_t code)
{
    // Bits 4 to 7 give the sample size in bytes and bits 12 to 15 the number of unused bits. Code
    // 16 gives 8 * 1 - 0 = 8, and code 0x1010 gives 8 - 1 = 7.
    return 8 * int32_t((uint32_t(code) >> 4) & 15u) - int32_t((uint32_t(code) >> 12) & 15u);
}

EngineStatus boxMeanFilter(memCtx ctx, const uint8_t* src, int32_t srcStride, int32_t srcCode, uint8_t* dst,
                           int32_t dstStride, int32_t dstCode, int32_t width, int32_t height, int32_t window)
{
    const EngineStatus st = checkPlanes(src, srcStride, dst, dstStride, nullptr, 0, width, height);
    if (st != ENGINE_OK)
        return st;
    // The window must be smaller than both sides. Otherwise the call reports success and leaves
    // dst as it was, as it does for unsupported codes below.
    if (window < 1 || uint32_t(width) <= uint32_t(window) || uint32_t(window) >= uint32_t(height))
        return ENGINE_OK;
    const uint32_t srcKind = kindOf(srcCode), dstKind = kindOf(dstCode);
    if ((srcKind != 16 && srcKind != 272) || (dstKind != 16 && dstKind != 272))
        return ENGINE_OK;
    // Output (x + w2, y + w2) is the mean of the w by w box that starts at (x, y). For an even
    // window the box reaches one sample further up and left than down and right.
    const int32_t W = width, H = height, w = window, w2 = window / 2, ss = W + 1;
    int64_t bytes;
    if (!engineSizeMul3(&bytes, int64_t(W) + 1, int64_t(H) + 1, 4))
        return ENGINE_ERR_NO_MEMORY;
    uint32_t* table = static_cast<uint32_t*>(memAlloc(ctx, int32_t(bytes)));
    if (!table)
        return ENGINE_ERR_NO_MEMORY;
    // The source is read completely here and not again, so the output may be written over it. Null
    // leaves out the squares.
    integralImage32(src, srcStride, srcCode, table, nullptr, ss, W, H);
    // Sum over columns x0..x1-1 and rows y0..y1-1 from four table entries. The subtractions may
    // wrap, but the result is right modulo 2^32.
    auto boxSum = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        return table[int64_t(y1) * ss + x1] - table[int64_t(y0) * ss + x1] - table[int64_t(y1) * ss + x0] +
               table[int64_t(y0) * ss + x0];
    };
    // Significant bits the source has beyond the destination. They are divided away along with the
    // box area; a wider destination gives 0, so values are never scaled up.
    const int32_t shift = std::max(significantBits(srcCode) - significantBits(dstCode), 0);
    // k becomes log2 of the window when it is a power of two and stays -1 otherwise; it selects
    // the shift form of the division.
    int32_t k = -1;
    for (int32_t b = 0; b < 31; ++b)
        if ((1 << b) == w)
            k = b;
    // The multiplication binds before the shift: w = 3 with shift 0 gives 9, and w = 4 with shift
    // 1 gives 16 << 1 = 32.
    const uint32_t n = uint32_t(w) * uint32_t(w) << shift;
    // Interior: boxes wholly inside the plane.
    for (int32_t y = 0; y < H - w; ++y) {
        // The loops fill rows w2 to H - (w - w2) - 1, and columns likewise. The border passes
        // start exactly where these ranges stop, so the two sets of limits must change together.
        uint8_t* out = dst + int64_t(y + w2) * dstStride + w2;
        for (int32_t x = 0; x < W - w; ++x) {
            const uint32_t S = boxSum(x, y, x + w, y + w);
            if (dstKind == 16) {
                // Power-of-two windows truncate and the others round to nearest: a 2 by 2 sum of 7
                // gives 7 >> 2 = 1, and a 3 by 3 sum of 14 gives (14 + 4) / 9 = 2.
                out[x] = uint8_t(k >= 0 ? S >> (2 * k + shift) : (S + n / 2) / n);
            } else {
                // Signed bands: floor of the rounded mean, saturated.
                const int64_t s = int32_t(S), nn = n;
                int64_t q = s + nn / 2;
                // Division in C++ truncates towards zero, so negative values take this form to get
                // the floor. With n = 9 and a sum of -14, q is -10, and -((10 + 8) / 9) = -2.
                q = q >= 0 ? q / nn : -((-q + nn - 1) / nn);
                // Saturation matters for an unsigned source, whose mean can exceed 127.
                out[x] = clampS8(q);
            }
        }
    }
    // Signed destinations get the interior alone; their border samples keep the values they had.
    if (dstKind == 16) {
        // Mean over the part of the window that lies inside the plane, divided by that part's own
        // area. With w = 3 at the top left corner the box is columns 0..1 and rows 0..1, so A is
        // 4.
        auto border = [&](int32_t c, int32_t r) {
            const int32_t x0 = std::max(c - w2, 0), x1 = std::min(c - w2 + w, W);
            const int32_t y0 = std::max(r - w2, 0), y1 = std::min(r - w2 + w, H);
            const int32_t A = (x1 - x0) * (y1 - y0);
            const int32_t S = int32_t(boxSum(x0, y0, x1, y1));
            dst[int64_t(r) * dstStride + c] = uint8_t((S + A / 2) / A);
        };
        // First w2 rows at full width, then the last w - w2 rows, then the left and right strips
        // between them. For w = 3 that is one row on top and two at the bottom.
        for (int32_t r = 0; r < w2; ++r)
            for (int32_t c = 0; c < W; ++c)
                border(c, r);
        for (int32_t r = H - (w - w2); r < H; ++r)
            for (int32_t c = 0; c < W; ++c)
                border(c, r);
        for (int32_t r = w2; r < H - (w - w2); ++r) {
            for (int32_t c = 0; c < w2; ++c)
                border(c, r);
            for (int32_t c = W - (w - w2); c < W; ++c)
                border(c, r);
        }
    }
    memFree(ctx, table);
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Gains and signed bands
// ---------------------------------------------------------------------------

EngineStatus planeGain(const uint8_t* src, int32_t srcStride, int32_t srcCode, uint8_t* dst, int32_t dstStride,
                       int32_t dstCode, int32_t width, int32_t height, int32_t gain)
{
    // The whole codes are compared, not just their kinds, and this happens before the buffers are
    // looked at.
    if (srcCode != dstCode)
        return ENGINE_ERR_DEPTH;
    // Unity gain leaves the destination alone whatever the (equal) codes are.
    if (gain == 256)
        return ENGINE_OK;
    const uint32_t kind = kindOf(srcCode);
    if (kind != 16 && kind != 272)
        return ENGINE_ERR_DEPTH;
    const EngineStatus st = checkPlanes(src, srcStride, dst, dstStride, nullptr, 0, width, height);
    if (st != ENGINE_OK)
        return st;
    // 64-bit products hold a byte times any 32-bit gain without overflow.
    const int64_t g = gain;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + int64_t(y) * srcStride;
        uint8_t* d = dst + int64_t(y) * dstStride;
        // Adding 128 before the shift rounds to nearest: 100 at gain 384 gives 38528 >> 8 = 150.
        // In the signed branch halves go up, so -3 at gain 128 gives -256 >> 8 = -1.
        if (kind == 16)
            for (int32_t x = 0; x < width; ++x)
                d[x] = clampU8((int64_t(s[x]) * g + 128) >> 8);
        else
            for (int32_t x = 0; x < width; ++x)
                d[x] = clampS8((int64_t(int8_t(s[x])) * g + 128) >> 8);
    }
    return ENGINE_OK;
}

// Computes (sample + offset) * gain / 256: the offset goes in before the gain, and the shift
// floors, with no rounding as in planeGain. Sample 10 with offset 5 and gain 384 gives 5760 >> 8 =
// 22.
EngineStatus planeGainOffset(const uint8_t* src, int32_t srcStride, int32_t srcCode, uint8_t* dst, int32_t dstStride,
                             int32_t dstCode, int32_t width, int32_t height, int32_t offset, int32_t gain)
{
    const EngineStatus st = checkPlanes(src, srcStride, dst, dstStride, nullptr, 0, width, height);
    if (st != ENGINE_OK)
        return st;
    // With nothing to change this is a plain copy, and it accepts codes the arithmetic branches
    // below do not handle.
    if (offset == 0 && gain == 256 && srcCode == dstCode) {
        // Strides and width count samples here, so they are scaled to bytes for the row copy.
        const int32_t bps = sampleBytes(uint32_t(srcCode));
        if (src != dst && bps > 0)
            copyRows(dst, dstStride * bps, src, srcStride * bps, width * bps, height);
        return ENGINE_OK;
    }
    // Only the pairs 16 to 16 and 272 to 272 are computed. Another pairing falls through, leaves
    // dst untouched and still returns ENGINE_OK.
    const uint32_t sk = kindOf(srcCode), dk = kindOf(dstCode);
    const int64_t g = gain, o = offset;
    if (sk == 16 && dk == 16) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* s = src + int64_t(y) * srcStride;
            uint8_t* d = dst + int64_t(y) * dstStride;
            for (int32_t x = 0; x < width; ++x)
                d[x] = clampU8(((int64_t(s[x]) + o) * g) >> 8);
        }
    } else if (sk == 272 && dk == 272) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* s = src + int64_t(y) * srcStride;
            uint8_t* d = dst + int64_t(y) * dstStride;
            for (int32_t x = 0; x < width; ++x)
                d[x] = clampS8(((int64_t(int8_t(s[x])) + o) * g) >> 8);
        }
    }
    return ENGINE_OK;
}

// Stores a - b per sample as a signed byte, the band planeAddSigned adds back. Both sources must
// share one unsigned code, and the destination must be of the signed kind.
EngineStatus planeDiffSigned(const uint8_t* a, int32_t aStride, int32_t aCode, const uint8_t* b, int32_t bStride,
                             int32_t bCode, uint8_t* dst, int32_t dstStride, int32_t dstCode, int32_t width,
                             int32_t height)
{
    if (aCode != bCode || kindOf(aCode) != 16 || kindOf(dstCode) != 272)
        return ENGINE_ERR_DEPTH;
    const EngineStatus st = checkPlanes(a, aStride, b, bStride, dst, dstStride, width, height);
    if (st != ENGINE_OK)
        return st;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* pa = a + int64_t(y) * aStride;
        const uint8_t* pb = b + int64_t(y) * bStride;
        uint8_t* d = dst + int64_t(y) * dstStride;
        for (int32_t x = 0; x < width; ++x) {
            int32_t v = int32_t(pa[x]) - int32_t(pb[x]);
            // The difference spans -255..255 but the band holds -128..127, so large ones saturate:
            // 200 - 30 is stored as 127, and adding it back to 30 gives 157, not 200.
            v = v < -128 ? -128 : (v > 127 ? 127 : v);
            // The conversion keeps the two's complement pattern: -20 is stored as 236.
            d[x] = uint8_t(v);
        }
    }
    return ENGINE_OK;
}

// Adds a band made by planeDiffSigned to its second source. This restores the first source exactly
// wherever the difference was not saturated.
EngineStatus planeAddSigned(const uint8_t* a, int32_t aStride, int32_t aCode, const uint8_t* d, int32_t dStride,
                            int32_t dCode, uint8_t* dst, int32_t dstStride, int32_t dstCode, int32_t width,
                            int32_t height)
{
    if (aCode != dstCode || kindOf(aCode) != 16 || kindOf(dCode) != 272)
        return ENGINE_ERR_DEPTH;
    const EngineStatus st = checkPlanes(a, aStride, d, dStride, dst, dstStride, width, height);
    if (st != ENGINE_OK)
        return st;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* pa = a + int64_t(y) * aStride;
        const uint8_t* pd = d + int64_t(y) * dStride;
        uint8_t* o = dst + int64_t(y) * dstStride;
        for (int32_t x = 0; x < width; ++x) {
            // The band byte must pass through int8_t to recover its sign: 236 counts as -20.
            int32_t v = int32_t(pa[x]) + int32_t(int8_t(pd[x]));
            v = v < 0 ? 0 : (v > 255 ? 255 : v);
            o[x] = uint8_t(v);
        }
    }
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Threshold and resize
// ---------------------------------------------------------------------------

EngineStatus planeThreshold(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                            int32_t height, int32_t threshold, int32_t mode)
{
    const EngineStatus st = checkPlanes(src, srcStride, dst, dstStride, nullptr, 0, width, height);
    if (st != ENGINE_OK)
        return st;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + int64_t(y) * srcStride;
        uint8_t* d = dst + int64_t(y) * dstStride;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t v = s[x];
            // Strictly above: a sample equal to the threshold counts as below. A negative
            // threshold puts all samples above, and one of 255 or more puts none there.
            const bool above = int32_t(v) > threshold;
            uint8_t r;
            // At threshold 100 a sample of 150 gives 0, 150, 0, 255, 150 for modes 1 to 5, and a
            // sample of 100 gives 255, 0, 100, 100, 255. Mode 0 and unknown modes give the plain
            // 255 or 0.
            switch (mode) {
            case 1: r = above ? 0 : 255; break;
            case 2: r = above ? v : 0; break;
            case 3: r = above ? 0 : v; break;
            case 4: r = above ? 255 : v; break;
            case 5: r = above ? v : 255; break;
            default: r = above ? 255 : 0; break;
            }
            d[x] = r;
        }
    }
    return ENGINE_OK;
}

// Mode 0 takes the nearest sample, 1 blends four neighbours, 2 mixes a block's maximum with its
// centre. Bad arguments, unknown modes and enlarging in mode 2 leave dst unwritten.
void planeResize(const uint8_t* src, int32_t srcStride, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                 int32_t dstStride, int32_t dstWidth, int32_t dstHeight, int32_t mode)
{
    if (!src || !dst || srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1 || srcStride < srcWidth ||
        dstStride < dstWidth)
        return;
    const int64_t sw = srcWidth, sh = srcHeight, dw = dstWidth, dh = dstHeight;
    auto px = [&](int64_t r, int64_t c) { return int64_t(src[r * srcStride + c]); };
    // Equal sizes are copied whatever the mode is.
    if (sw == dw && sh == dh) {
        copyRows(dst, dstStride, src, srcStride, srcWidth, srcHeight);
        return;
    }
    if (mode == 0) {
        // Column step in 1/256 of a sample, rounded to nearest, with positions starting half a
        // sample in. For 4 to 2 columns the step is 512, and positions 128 and 640 pick columns 0
        // and 2.
        const int64_t step = (sw * 256 + dw / 2) / dw;
        for (int64_t y = 0; y < dh; ++y) {
            // Rows use the exact floored ratio, which stays below sh. Columns accumulate a rounded
            // step and do need the clamp: 1 to 200 columns has step 1 and ends at 327, which is
            // column 1.
            const int64_t r = y * sh / dh;
            uint8_t* d = dst + y * dstStride;
            int64_t pos = 128;
            for (int64_t x = 0; x < dw; ++x, pos += step)
                d[x] = uint8_t(px(r, std::min(pos >> 8, sw - 1)));
        }
    } else if (mode == 1) {
        if (dw <= sw && dh <= sh) {
            for (int64_t y = 0; y < dh; ++y) {
                // Each position is computed afresh from the index, so no error builds up. The
                // upper bits are the sample and the low 8 bits the blend fraction.
                const int64_t py = y * sh * 256 / dh, r = py >> 8, fy = py & 255;
                const int64_t r2 = std::min(r + 1, sh - 1);
                uint8_t* d = dst + y * dstStride;
                for (int64_t x = 0; x < dw; ++x) {
                    // For 4 to 3 columns, x = 1 gives 1024 / 3 = 341: column 1 with fraction 85.
                    const int64_t pxq = x * sw * 256 / dw, c = pxq >> 8, fx = pxq & 255;
                    const int64_t c2 = std::min(c + 1, sw - 1);
                    // The four weights add up to 256 * 256 = 65536, so the shift by 16 restores
                    // the sample range.
                    d[x] = uint8_t((px(r, c) * (256 - fx) * (256 - fy) + px(r, c2) * fx * (256 - fy) +
                                    px(r2, c) * (256 - fx) * fy + px(r2, c2) * fx * fy) >>
                                   16);
                }
            }
        } else {
            // When a side grows, truncated steps are accumulated instead, which can land slightly
            // lower than the exact form: 2 to 3 columns reaches 340 at x = 2, where the other
            // branch's formula gives 341.
            const int64_t ystep = (sh << 8) / dh, xstep = (sw << 8) / dw;
            int64_t py = 0;
            for (int64_t y = 0; y < dh; ++y, py += ystep) {
                const int64_t r = py >> 8, fy = py & 255;
                const int64_t r2 = r + 1 < sh ? r + 1 : sh - 1;
                uint8_t* d = dst + y * dstStride;
                int64_t pxq = 0;
                for (int64_t x = 0; x < dw; ++x, pxq += xstep) {
                    const int64_t c = pxq >> 8, fx = pxq & 255;
                    const int64_t c2 = std::min(c + 1, sw - 1);
                    // On the last source row or column the sample is copied unblended, even along
                    // the axis that still has a neighbour.
                    if (c2 == c || r2 == r)
                        d[x] = uint8_t(px(r, c));
                    else
                        d[x] = uint8_t((px(r, c) * (256 - fx) * (256 - fy) + px(r, c2) * fx * (256 - fy) +
                                        px(r2, c) * (256 - fx) * fy + px(r2, c2) * fx * fy) >>
                                       16);
                }
            }
        }
    } else if (mode == 2 && dw <= sw && dh <= sh) {
        for (int64_t y = 0; y < dh; ++y) {
            // Source rows covered by this output row. Since dh <= sh, the block has at least one
            // row: 5 to 2 rows gives 0..1 and 2..4. Columns work the same way.
            const int64_t r0 = y * sh / dh, r1 = std::min((y + 1) * sh / dh, sh);
            uint8_t* d = dst + y * dstStride;
            for (int64_t x = 0; x < dw; ++x) {
                const int64_t c0 = x * sw / dw, c1 = std::min((x + 1) * sw / dw, sw);
                int64_t m = 0;
                for (int64_t r = r0; r < r1; ++r)
                    for (int64_t c = c0; c < c1; ++c)
                        m = std::max(m, px(r, c));
                // The middle index rounds down and stays inside the block: rows 2..4 have r0 = 2,
                // r1 = 5 and centre 3.
                const int64_t centre = px((r0 + r1) / 2, (c0 + c1) / 2);
                // Averages the block's maximum and its centre sample, truncated: 200 and 101 give
                // 150.
                d[x] = uint8_t((m + centre) >> 1);
            }
        }
    }
}

// Nearest sampling with 16-bit fractions and positions starting at 0, so its picks can differ from
// mode 0 of planeResize. With a mode other than 0 it still copies planes of equal size.
void planeResizeNearestRaw(const uint8_t* src, int32_t srcStride, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                           int32_t dstStride, int32_t dstWidth, int32_t dstHeight, int32_t mode)
{
    if (!src || !dst || srcWidth < 1 || srcHeight < 1 || dstWidth < 1 || dstHeight < 1 || srcStride < srcWidth ||
        dstStride < dstWidth)
        return;
    if (srcWidth == dstWidth && srcHeight == dstHeight) {
        copyRows(dst, dstStride, src, srcStride, srcWidth, srcHeight);
        return;
    }
    if (mode != 0)
        return;
    // The added 32768 is a fixed half sample spread over the output, not half the divisor. For 4
    // to 2 columns the step is 147456, or 2.25, which picks columns 0 and 2.
    const int64_t fx = ((int64_t(srcWidth) << 16) + 32768) / dstWidth;
    const int64_t fy = ((int64_t(srcHeight) << 16) + 32768) / dstHeight;
    int64_t py = 0;
    for (int32_t y = 0; y < dstHeight; ++y, py += fy) {
        // The enlarged step can run past the end, hence the clamp: 1 to 3 rows has step 32768, and
        // the third position, 65536, would be row 1.
        const uint8_t* s = src + std::min<int64_t>(py >> 16, srcHeight - 1) * srcStride;
        uint8_t* d = dst + int64_t(y) * dstStride;
        int64_t px = 0;
        for (int32_t x = 0; x < dstWidth; ++x, px += fx)
            d[x] = s[std::min<int64_t>(px >> 16, srcWidth - 1)];
    }
}
