// Bilinear rescaling of packed images (3-byte pixels and packed 4:2:2) with
// 7-bit weights. Output index i samples the source at
// (i + 0.5) * (source size / output size) - 0.5, clamped at 0 below, with the
// last source column or row repeated at the far edge.
#include <cmath>
#include <cstring>

#include "engine_size.h"
#include "reshape_private.h"

static bool rescaleFormat(uint32_t f)
{
    return f == 0x201 || f == 0x204 || f == 0x501 || f == 0x506;
}

// Source index and weight (0..127, of the next sample) of output index i.
static void rescalePosition(int32_t srcSize, int32_t dstSize, int32_t i, int32_t* index, int32_t* weight)
{
    // Halving 4 samples to 2 puts index 0 at 0.5 * 2 - 0.5 = 0.5, so k = 0 and f = 64, an even mix
    // of samples 0 and 1. Equal sizes give pos = i and weight 0, a plain copy.
    double pos = (i + 0.5) * (static_cast<double>(srcSize) / dstSize) - 0.5;
    if (pos < 0)
        pos = 0;
    int32_t k = static_cast<int32_t>(std::floor(pos));
    int32_t f = static_cast<int32_t>((pos - k) * 128 + 0.5);
    // A fraction close to 1 rounds up to 128, outside the 0..127 range; it becomes the next sample
    // with weight 0, which blends to the same value.
    if (f >= 128) {
        ++k;
        f = 0;
    }
    // Runs after the carry above, which may itself have reached the last sample. A source of size
    // 1 lands here for each index.
    if (k >= srcSize - 1) {
        k = srcSize - 1;
        f = 0;
    }
    *index = k;
    *weight = f;
}

static inline uint8_t blend7(int32_t a, int32_t b, int32_t f)
{
    // The two weights sum to 128, so the result stays within 0..255, and the 64 rounds to nearest:
    // a = 10, b = 20, f = 32 gives (960 + 640 + 64) >> 7 = 13.
    return static_cast<uint8_t>((a * (128 - f) + b * f + 64) >> 7);
}

// Works on bytes and knows no pixel format, since the tables already hold the layout. dst must not
// overlap src, because a later output byte may still need a source byte that was overwritten.
void rescaleRow(const uint8_t* src, uint8_t* dst, int32_t count, const int32_t* offsets, const uint8_t* weights)
{
    for (int32_t k = 0; k < count; ++k)
        dst[k] = blend7(src[offsets[2 * k]], src[offsets[2 * k + 1]], weights[k]);
}

static inline int32_t lumaAt(uint32_t f, int32_t x)
{
    // Here the two luma bytes of a pair are swapped: pixels 0, 1, 2, 3 sit at bytes 2, 0, 6, 4.
    // Chroma is at the odd bytes in both packed layouts.
    if (f == 0x506)
        return (x & 1) ? 2 * x - 2 : 2 * x + 2;
    return 2 * x;
}

// Per output byte of a row: the two source byte offsets and the weight.
static void rescaleColumnTables(uint32_t f, int32_t srcW, int32_t dstW, int32_t* offsets, uint8_t* weights)
{
    int32_t k = 0, f7 = 0;
    if (f == 0x201 || f == 0x204) {
        for (int32_t i = 0; i < dstW; ++i) {
            rescalePosition(srcW, dstW, i, &k, &f7);
            // The neighbour index stays inside the row even at the last pixel, where its weight is
            // 0 but rescaleRow still reads the byte.
            const int32_t k1 = k + 1 < srcW ? k + 1 : k;
            for (int32_t c = 0; c < 3; ++c) {
                offsets[2 * (3 * i + c)] = 3 * k + c;
                offsets[2 * (3 * i + c) + 1] = 3 * k1 + c;
                weights[3 * i + c] = static_cast<uint8_t>(f7);
            }
        }
        return;
    }
    // Packed 4:2:2: luma per pixel, the chroma pair per pair of pixels.
    for (int32_t i = 0; i < dstW; ++i) {
        rescalePosition(srcW, dstW, i, &k, &f7);
        const int32_t k1 = k + 1 < srcW ? k + 1 : k;
        const int32_t o = lumaAt(f, i);
        offsets[2 * o] = lumaAt(f, k);
        offsets[2 * o + 1] = lumaAt(f, k1);
        weights[o] = static_cast<uint8_t>(f7);
    }
    // Chroma is positioned on the grid of pairs, at half the width. From 8 pixels to 4, pair 0
    // falls at 0.5 between source pairs 0 and 1, so byte 1 mixes source bytes 1 and 5 with weight
    // 64. Luma filled the even entries, so with an even width the two loops together set each
    // table entry once.
    const int32_t srcPairs = srcW / 2, dstPairs = dstW / 2;
    for (int32_t j = 0; j < dstPairs; ++j) {
        rescalePosition(srcPairs, dstPairs, j, &k, &f7);
        const int32_t k1 = k + 1 < srcPairs ? k + 1 : k;
        for (int32_t c = 1; c <= 3; c += 2) {
            offsets[2 * (4 * j + c)] = 4 * k + c;
            offsets[2 * (4 * j + c) + 1] = 4 * k1 + c;
            weights[4 * j + c] = static_cast<uint8_t>(f7);
        }
    }
}

static int32_t rescaleCheck(const OffscreenImage* src, const OffscreenImage* dst)
{
    if (!src || !dst || !src->plane[0] || !dst->plane[0] || src->width < 1 || src->height < 1 || dst->width < 1 ||
        dst->height < 1)
        return WARP_ERR_ARG;
    if (!rescaleFormat(src->format) || dst->format != src->format)
        return WARP_ERR_UNSUPPORTED;
    const bool packed422 = warpFormatPacked422(src->format);
    // An odd width would leave a last pixel without a complete pair, and the chroma loop would not
    // fill its table entry.
    if (packed422 && ((src->width & 1) || (dst->width & 1)))
        return WARP_ERR_ARG;
    // 64-bit, so that the products with the widths below cannot overflow.
    const int64_t bpp = packed422 ? 2 : 3;
    if (src->pitch[0] < bpp * src->width || dst->pitch[0] < bpp * dst->width)
        return WARP_ERR_ARG;
    return 0;
}

int32_t rescaleWidth(const OffscreenImage* src, OffscreenImage* dst)
{
    const int32_t st = rescaleCheck(src, dst);
    if (st)
        return st;
    if (src->height != dst->height)
        return WARP_ERR_ARG;
    const int32_t rowBytes = dst->width * (warpFormatPacked422(src->format) ? 2 : 3);
    int64_t offsetBytes = 0;
    // Two 32-bit offsets per output byte: 100 three-byte pixels need 300 * 2 * 4 = 2400 bytes.
    if (!engineSizeMul3(&offsetBytes, rowBytes, 2, sizeof(int32_t)))
        return WARP_ERR_NO_MEMORY;
    int32_t* offsets = static_cast<int32_t*>(memAlloc(nullptr, static_cast<int32_t>(offsetBytes)));
    uint8_t* weights = offsets ? static_cast<uint8_t*>(memAlloc(nullptr, rowBytes)) : nullptr;
    // A row of the source is staged so that src and dst may be one buffer.
    uint8_t* row = weights ? static_cast<uint8_t*>(memAlloc(nullptr, src->pitch[0])) : nullptr;
    // Each allocation is tried only if the one before succeeded, so a null row covers a failure of
    // any of the three.
    if (!row) {
        memFree(nullptr, offsets);
        memFree(nullptr, weights);
        return WARP_ERR_NO_MEMORY;
    }
    // The tables depend on the format and widths alone, so one set serves all the rows.
    rescaleColumnTables(src->format, src->width, dst->width, offsets, weights);
    const int32_t srcBytes = src->width * (warpFormatPacked422(src->format) ? 2 : 3);
    for (int32_t y = 0; y < dst->height; ++y) {
        std::memcpy(row, src->plane[0] + static_cast<int64_t>(y) * src->pitch[0], static_cast<size_t>(srcBytes));
        rescaleRow(row, dst->plane[0] + static_cast<int64_t>(y) * dst->pitch[0], rowBytes, offsets, weights);
    }
    memFree(nullptr, row);
    memFree(nullptr, weights);
    memFree(nullptr, offsets);
    return 0;
}

int32_t rescaleHeight(const OffscreenImage* src, OffscreenImage* dst)
{
    const int32_t st = rescaleCheck(src, dst);
    if (st)
        return st;
    if (src->width != dst->width)
        return WARP_ERR_ARG;
    const int32_t rowBytes = dst->width * (warpFormatPacked422(src->format) ? 2 : 3);
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, rowBytes, dst->height))
        return WARP_ERR_NO_MEMORY;
    // Output rows are assembled apart so that src and dst may be one buffer.
    uint8_t* out = static_cast<uint8_t*>(memAlloc(nullptr, static_cast<int32_t>(bytes)));
    if (!out)
        return WARP_ERR_NO_MEMORY;
    for (int32_t y = 0; y < dst->height; ++y) {
        int32_t k = 0, f7 = 0;
        // One pair of rows and one weight serve the whole output row. Luma and chroma need no
        // separate handling, as each byte blends with the byte at the same place in the other row.
        rescalePosition(src->height, dst->height, y, &k, &f7);
        const int32_t k1 = k + 1 < src->height ? k + 1 : k;
        const uint8_t* a = src->plane[0] + static_cast<int64_t>(k) * src->pitch[0];
        const uint8_t* b = src->plane[0] + static_cast<int64_t>(k1) * src->pitch[0];
        uint8_t* d = out + static_cast<int64_t>(y) * rowBytes;
        for (int32_t x = 0; x < rowBytes; ++x)
            d[x] = blend7(a[x], b[x], f7);
    }
    // out is packed without padding while dst steps by its own pitch; the bytes past each row's
    // pixels in dst are left alone.
    for (int32_t y = 0; y < dst->height; ++y)
        std::memcpy(dst->plane[0] + static_cast<int64_t>(y) * dst->pitch[0], out + static_cast<int64_t>(y) * rowBytes,
                    static_cast<size_t>(rowBytes));
    memFree(nullptr, out);
    return 0;
}

int32_t rescaleImage(const OffscreenImage* src, OffscreenImage* dst)
{
    const int32_t st = rescaleCheck(src, dst);
    if (st)
        return st;
    // Columns first into a work image of the output width, then rows.
    const int32_t bpp = warpFormatPacked422(src->format) ? 2 : 3;
    int64_t bytes = 0;
    if (!engineSizeMul3(&bytes, dst->width, bpp, src->height))
        return WARP_ERR_NO_MEMORY;
    OffscreenImage mid;
    std::memset(&mid, 0, sizeof(mid));
    mid.format = src->format;
    // With the output width and the source height, mid meets the equal-height rule of rescaleWidth
    // and the equal-width rule of rescaleHeight. Going from 400x300 to 200x100 makes it 200x300.
    mid.width = dst->width;
    mid.height = src->height;
    mid.pitch[0] = dst->width * bpp;
    mid.plane[0] = static_cast<uint8_t*>(memAlloc(nullptr, static_cast<int32_t>(bytes)));
    if (!mid.plane[0])
        return WARP_ERR_NO_MEMORY;
    // dst is written only at the end of rescaleHeight, so a failure in either pass leaves it
    // unchanged, and mid is freed in both cases.
    int32_t r = rescaleWidth(src, &mid);
    if (r == 0)
        r = rescaleHeight(&mid, dst);
    memFree(nullptr, mid.plane[0]);
    return r;
}
