/*
 * Adapts the engine's shared pyramid, plane and pixel-conversion routines to the needs of noise
 * reduction. Most functions pass their arguments on with sample codes filled in, while the Rect
 * forms translate image positions into the coordinates those routines count in. Bands, the
 * differences between two planes, are held as signed bytes: bandSubtract makes them, bandGain
 * scales them, bandAbsSum measures them and bandAdd puts them back on a plane. No state is kept
 * between calls, and the buffers belong to the caller.
 */
#include "denoise_kernels.h"

// W and H are the finer plane's size, while x0 to y1 count coarser samples, as denoiseReduce2xRect
// passes them.
EngineStatus denoiseReduce2x(memCtx ctx, const uint8_t* finer, int32_t stride, int32_t W, int32_t H, int32_t x0,
                             int32_t x1, int32_t y0, int32_t y1, uint8_t* coarser, int32_t coarserStride,
                             uint32_t code)
{
    return pyrReduce8(ctx, finer, stride, W, H, x0, x1, y0, y1, coarser, coarserStride, code);
}

// Here x0 to y1 count finer samples, unlike in denoiseReduce2x, and the size given is the coarser
// plane's.
void denoiseExpand2x(uint8_t* finer, int32_t stride, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                     const uint8_t* coarser, int32_t coarserStride, int32_t coarserWidth, int32_t coarserHeight,
                     uint32_t code)
{
    (void)pyrExpand8(finer, stride, x0, x1, y0, y1, coarser, coarserStride, coarserWidth, coarserHeight, code);
}

// level is both input and output, so its former samples are gone afterwards; coarser is only read.
EngineStatus denoiseDetailInPlace(memCtx ctx, uint8_t* level, int32_t stride, int32_t x0, int32_t x1, int32_t y0,
                                  int32_t y1, const uint8_t* coarser, int32_t coarserStride, int32_t coarserWidth,
                                  int32_t coarserHeight, uint32_t code)
{
    return pyrDetail8(ctx, level, stride, x0, x1, y0, y1, coarser, coarserStride, coarserWidth, coarserHeight, code);
}

EngineStatus denoiseRebuildInPlace(memCtx ctx, uint8_t* level, int32_t stride, int32_t x0, int32_t x1, int32_t y0,
                                   int32_t y1, const uint8_t* coarser, int32_t coarserStride, int32_t coarserWidth,
                                   int32_t coarserHeight, uint32_t code)
{
    return pyrReconstruct8(ctx, level, stride, x0, x1, y0, y1, coarser, coarserStride, coarserWidth, coarserHeight,
                           code);
}

EngineStatus denoiseReduce2xRect(memCtx ctx, const uint8_t* finer, int32_t finerStride, const int32_t finerRect[4],
                                 uint8_t* coarser, int32_t coarserStride, const int32_t coarserRect[4],
                                 const int32_t coarserOrigin[2], uint32_t code)
{
    // An odd origin would fall between two coarser samples. An even one also makes the halving
    // below exact for negative positions.
    if ((finerRect[0] & 1) || (finerRect[1] & 1))
        return ENGINE_ERR_SIZE;
    // Coarser position (X, Y) pairs with finer (2X, 2Y); in the reduce's own
    // terms that is finer (2X - fx0, 2Y - fy0) against coarser (X - fx0/2, Y - fy0/2).
    const int32_t hx = finerRect[0] / 2;
    const int32_t hy = finerRect[1] / 2;
    // base is where coarser position (hx, hy) would lie, which may be ahead of the buffer. With
    // finerRect starting at (64, 32) and coarserRect and coarserOrigin at (40, 20), hx = 32 and hy
    // = 16, so base is 4 rows and 8 columns before coarser. The range passed on starts at x = 8, y
    // = 4, which leads back to the first byte of coarser.
    uint8_t* base = coarser + (static_cast<ptrdiff_t>(hy) - coarserOrigin[1]) * coarserStride +
                    (static_cast<ptrdiff_t>(hx) - coarserOrigin[0]);
    return denoiseReduce2x(ctx, finer, finerStride, finerRect[2] - finerRect[0], finerRect[3] - finerRect[1],
                           coarserRect[0] - hx, coarserRect[2] - hx, coarserRect[1] - hy, coarserRect[3] - hy, base,
                           coarserStride, code);
}

void denoiseExpand2xRect(uint8_t* finer, int32_t finerStride, const int32_t finerRect[4],
                         const int32_t finerOrigin[2], const uint8_t* coarser, int32_t coarserStride,
                         const int32_t coarserRect[4], uint32_t code)
{
    // The expansion reads coarser (x / 2, y / 2) for finer (x, y) counted from
    // twice the coarser rectangle's origin.
    const int32_t ox = 2 * coarserRect[0];
    const int32_t oy = 2 * coarserRect[1];
    // The same shift on the finer side. With coarserRect starting at (32, 16) and finerRect and
    // finerOrigin at (70, 40), ox = 64 and oy = 32, so base is 8 rows and 6 columns before finer
    // and the range starts at (6, 8). Column 6 reads coarser column 3, which is position 35 = 70 /
    // 2.
    uint8_t* base = finer + (static_cast<ptrdiff_t>(oy) - finerOrigin[1]) * finerStride +
                    (static_cast<ptrdiff_t>(ox) - finerOrigin[0]);
    denoiseExpand2x(base, finerStride, finerRect[0] - ox, finerRect[2] - ox, finerRect[1] - oy, finerRect[3] - oy,
                    coarser, coarserStride, coarserRect[2] - coarserRect[0], coarserRect[3] - coarserRect[1], code);
}

// Plane samples are passed with code 16 and band samples with 272. bandAdd and bandGain use the
// same pairing, so a change to one of them has to be made in all three.
void bandSubtract(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride, uint8_t* out,
                  int32_t outStride, int32_t width, int32_t height)
{
    (void)planeDiffSigned(a, aStride, 16, b, bStride, 16, out, outStride, 272, width, height);
}

void bandAdd(const uint8_t* a, int32_t aStride, const uint8_t* d, int32_t dStride, uint8_t* out, int32_t outStride,
             int32_t width, int32_t height)
{
    (void)planeAddSigned(a, aStride, 16, d, dStride, 272, out, outStride, 16, width, height);
}

void bandGain(const uint8_t* band, int32_t bandStride, uint8_t* out, int32_t outStride, int32_t width,
              int32_t height, int32_t gain)
{
    (void)planeGain(band, bandStride, 272, out, outStride, 272, width, height, gain);
}

uint32_t bandAbsSum(const uint8_t* band, int32_t stride, int32_t width, int32_t height)
{
    // The samples must be read as signed: the bytes of -3, 5 and -128 add 3 + 5 + 128 = 136.
    // Negation happens in int, so -128 is no special case. At 128 per sample at most, the sum
    // cannot wrap below 33,554,432 samples.
    uint32_t sum = 0;
    for (int32_t y = 0; y < height; ++y) {
        const int8_t* row = reinterpret_cast<const int8_t*>(band + static_cast<ptrdiff_t>(y) * stride);
        for (int32_t x = 0; x < width; ++x)
            sum += static_cast<uint32_t>(row[x] < 0 ? -row[x] : row[x]);
    }
    return sum;
}

void convYuyvPlanar420(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u,
                       int32_t uStride, uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction)
{
    // Rows are handled in pairs by doubling the strides, so an odd last row is left untouched:
    // height 481 gives 240 pairs.
    const int32_t pairs = height / 2;
    if (pairs <= 0 || width < 2)
        return;
    // Even rows carry the chroma of the pair; odd rows give their luma on
    // import and receive the same chroma on export.
    convYuyvPlanar(packed, 2 * packedStride, y, 2 * yStride, u, uStride, v, vStride, width, pairs, direction);
    // On import (direction not 0) the odd rows give only their luma, the even bytes of Y0 U Y1 V.
    // A second full conversion would replace the chroma just taken from the even rows.
    if (direction) {
        convPackedEvenBytes(packed + packedStride, 2 * packedStride, y + yStride, 2 * yStride, width & ~1, pairs, 1);
    } else {
        convYuyvPlanar(packed + packedStride, 2 * packedStride, y + yStride, 2 * yStride, u, uStride, v, vStride,
                       width, pairs, 0);
    }
}

void convPacked3Planar(uint8_t* packed, int32_t packedStride, uint32_t packedCode, uint8_t* p0, int32_t s0,
                       uint8_t* p1, int32_t s1, uint8_t* p2, int32_t s2, uint32_t planeCode, int32_t width,
                       int32_t height, int32_t direction)
{
    // Only samples of code 16 on both sides are converted; with any other code the call returns
    // and writes nothing.
    if (packedCode != 16 || planeCode != 16)
        return;
    convPixel3Planar(packed, packedStride, packedCode, p0, s0, p1, s1, p2, s2, planeCode, width, height, direction);
}

void convBlock8Planar(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u,
                      int32_t uStride, uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction)
{
    convGroup8Planar(packed, packedStride, y, yStride, u, uStride, v, vStride, width, height, direction);
}

void convBlock8Luma(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, int32_t width,
                    int32_t height, int32_t direction)
{
    convGroup8Luma(packed, packedStride, y, yStride, width, height, direction);
}

EngineStatus channelStepCopy(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride,
                             int32_t width, int32_t height, int32_t step, int32_t offset, uint32_t code,
                             int32_t direction)
{
    // This copy counts strides in bytes, the core's interleave in samples.
    const int32_t bytes = static_cast<int32_t>((code >> 4) & 15u);
    // The sample size sits in bits 4 to 7 of the code: 16 gives 1 byte and 32 gives 2. The check
    // also keeps a size of 0 away from the divisions below.
    if (bytes != 1 && bytes != 2)
        return ENGINE_ERR_DEPTH;
    // A stride of 1920 bytes becomes 960 samples at 2 bytes each. Both strides must be multiples
    // of the sample size, since the division drops a remainder.
    return channelInterleave(packed, packedStride / bytes, plane, planeStride / bytes, width, height, step, offset,
                             code, direction);
}
