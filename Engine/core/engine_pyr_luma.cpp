// Packed-luma pyramid kernels (reduce from and blend into packed 4:2:2
// images), the rectangle forms of the reduce and expansion, green-ratio
// variants and the half-size luma level helpers.
#include "engine_core.h"
#include "engine_layout.h"

#include <algorithm>

namespace {
// Byte offset of pixel x's luma in a packed 4:2:2 row.
enum Order422 { kOrderYuyv, kOrderUyvy, kOrderY1vy0u };

// In kOrderY1vy0u the second pixel of a pair comes first in memory, so the offset is built from
// the pair index: x = 4 gives 8 + 2 = 10, while x = 5 gives 8. The other two orders step two bytes
// per pixel, starting at byte 0 or byte 1.
inline int64_t lumaOffset(Order422 o, int64_t x)
{
    switch (o) {
    case kOrderYuyv: return 2 * x;
    case kOrderUyvy: return 2 * x + 1;
    default: return 4 * (x / 2) + ((x & 1) ? 0 : 2);
    }
}
} // namespace

// Filters the luma bytes with a 3x3 kernel (1 2 1 in each direction) centred on every second pixel
// and writes a plain one-byte-per-sample plane. The window x0..x1, y0..y1 is half-open and in
// coarse coordinates. A null pointer or an empty image returns ENGINE_OK with dst untouched, so
// the status does not tell whether anything was written.
[[nodiscard]] static EngineStatus reduceLuma422(Order422 o, const uint8_t* packed, int32_t stride, int32_t width,
                                                int32_t height, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                                                uint8_t* dst, int32_t dstStride)
{
    if (!packed || !dst || width < 1 || height < 1)
        return ENGINE_OK;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    // The coarse size rounds up: a width of 5 yields 3 columns, centred on pixels 0, 2 and 4.
    x1 = std::min(x1, (width + 1) / 2);
    y1 = std::min(y1, (height + 1) / 2);
    // Clamping repeats the border pixel, so the kernel can ask for column -1 or row `height`
    // without reading outside the image. The row offset is computed in 64 bits because y * stride
    // can exceed 32 bits on large images.
    auto Y = [&](int32_t x, int32_t y) {
        x = std::min(std::max(x, 0), width - 1);
        y = std::min(std::max(y, 0), height - 1);
        return int32_t(packed[int64_t(y) * stride + lumaOffset(o, x)]);
    };
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const int32_t X = 2 * x, R = 2 * y;
            // The nine weights add up to 16, so adding 8 and shifting by 4 rounds to nearest. The
            // largest sum, 255 * 16 = 4080, gives 255, which is why the cast needs no clamp.
            const int32_t s = (Y(X - 1, R - 1) + 2 * Y(X, R - 1) + Y(X + 1, R - 1)) +
                              2 * (Y(X - 1, R) + 2 * Y(X, R) + Y(X + 1, R)) +
                              (Y(X - 1, R + 1) + 2 * Y(X, R + 1) + Y(X + 1, R + 1));
            // dst is indexed by absolute coarse position, not relative to x0 and y0. A caller with
            // a partial window must still pass the address that sample (0, 0) would have.
            dst[int64_t(y) * dstStride + x] = uint8_t((s + 8) >> 4);
        }
    return ENGINE_OK;
}

EngineStatus pyrReduceLuma422(const uint8_t* packed, int32_t packedStride, int32_t width, int32_t height, int32_t x0,
                              int32_t x1, int32_t y0, int32_t y1, uint8_t* dst, int32_t dstStride)
{
    return reduceLuma422(kOrderYuyv, packed, packedStride, width, height, x0, x1, y0, y1, dst, dstStride);
}

EngineStatus pyrReduceLuma422F21(const uint8_t* packed, int32_t packedStride, int32_t width, int32_t height,
                                 int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t* dst, int32_t dstStride)
{
    return reduceLuma422(kOrderUyvy, packed, packedStride, width, height, x0, x1, y0, y1, dst, dstStride);
}

EngineStatus pyrReduceLuma422F24(const uint8_t* packed, int32_t packedStride, int32_t width, int32_t height,
                                 int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t* dst, int32_t dstStride)
{
    return reduceLuma422(kOrderY1vy0u, packed, packedStride, width, height, x0, x1, y0, y1, dst, dstStride);
}

// Expansion with rounding of the half plane at full-size position (X, Y).
static inline int32_t expandRounded(const uint8_t* half, int32_t hs, int32_t hw, int32_t hh, int32_t X, int32_t Y)
{
    // Indices are clamped to the last coarse sample, so positions past the end repeat it. With hw
    // = 3 and X = 5, both x and xn become 2 and the average is simply sample 2. This needs hw and
    // hh of at least 1.
    const int32_t x = std::min(X >> 1, hw - 1), y = std::min(Y >> 1, hh - 1);
    const int32_t xn = std::min(x + 1, hw - 1), yn = std::min(y + 1, hh - 1);
    const uint8_t* r0 = half + int64_t(y) * hs;
    const uint8_t* r1 = half + int64_t(yn) * hs;
    const bool ox = X & 1, oy = Y & 1;
    // Even positions coincide with a coarse sample and copy it. A position odd in one direction
    // averages two samples, and one odd in both averages four, each rounding halves up.
    if (!ox && !oy)
        return r0[x];
    if (ox && !oy)
        return (r0[x] + r0[xn] + 1) >> 1;
    if (!ox)
        return (r0[x] + r1[x] + 1) >> 1;
    return (r0[x] + r0[xn] + r1[x] + r1[xn] + 2) >> 2;
}

// Mixes y towards t with weight m out of 256, equal to (y * (256 - m) + t * m + 128) >> 8. With y
// = 100, t = 200, m = 128 the sum is 38528 and the result 150. A byte mask tops out at 255, so y
// always keeps 1/256 of the weight: y = 0, t = 200, m = 255 gives 199, not 200.
static inline uint8_t blendValue(int32_t y, int32_t t, int32_t m)
{
    const int32_t v = ((y - t) * (256 - m) + (t << 8) + 128) >> 8;
    return uint8_t(std::min(255, std::max(0, v)));
}

// sx and sy are divisors in the mask lookup and hw - 1 and hh - 1 are clamp limits, so all four
// must be positive. Strides are not checked here.
static bool blendArgsOk(const uint8_t* image, int32_t width, int32_t height, const uint8_t* half, int32_t hw,
                        int32_t hh, const uint8_t* mask, int32_t sx, int32_t sy)
{
    return image && half && mask && width > 0 && height > 0 && hw > 0 && hh > 0 && sx > 0 && sy > 0;
}

// Blends in place and writes luma bytes only, leaving chroma as it was. Each mask sample covers sx
// by sy pixels: with sx = 4, pixel 7 uses mask column 1. A pixel depends only on its own old
// value, the half plane and the mask, so the visiting order does not affect the result.
static void blendLuma422(Order422 o, uint8_t* packed, int32_t stride, int32_t width, int32_t height,
                         const uint8_t* half, int32_t hs, int32_t hw, int32_t hh, const uint8_t* mask, int32_t ms,
                         int32_t sx, int32_t sy)
{
    if (!blendArgsOk(packed, width, height, half, hw, hh, mask, sx, sy))
        return;
    for (int32_t Y = 0; Y < height; ++Y) {
        uint8_t* row = packed + int64_t(Y) * stride;
        const uint8_t* mrow = mask + int64_t(Y / sy) * ms;
        for (int32_t X = 0; X < width; ++X) {
            const int32_t m = mrow[X / sx];
            // A weight of 1 could move a pixel by at most one level, so it is treated like 0 and
            // the expansion is skipped.
            if (m <= 1)
                continue;
            uint8_t& p = row[lumaOffset(o, X)];
            p = blendValue(p, expandRounded(half, hs, hw, hh, X, Y), m);
        }
    }
}

void pyrBlendLuma422(uint8_t* packed, int32_t packedStride, int32_t width, int32_t height, const uint8_t* half,
                     int32_t halfStride, int32_t halfWidth, int32_t halfHeight, const uint8_t* mask,
                     int32_t maskStride, int32_t sx, int32_t sy)
{
    blendLuma422(kOrderYuyv, packed, packedStride, width, height, half, halfStride, halfWidth, halfHeight, mask,
                 maskStride, sx, sy);
}

void pyrBlendLuma422F21(uint8_t* packed, int32_t packedStride, int32_t width, int32_t height, const uint8_t* half,
                        int32_t halfStride, int32_t halfWidth, int32_t halfHeight, const uint8_t* mask,
                        int32_t maskStride, int32_t sx, int32_t sy)
{
    blendLuma422(kOrderUyvy, packed, packedStride, width, height, half, halfStride, halfWidth, halfHeight, mask,
                 maskStride, sx, sy);
}

void pyrBlendLuma422F24(uint8_t* packed, int32_t packedStride, int32_t width, int32_t height, const uint8_t* half,
                        int32_t halfStride, int32_t halfWidth, int32_t halfHeight, const uint8_t* mask,
                        int32_t maskStride, int32_t sx, int32_t sy)
{
    blendLuma422(kOrderY1vy0u, packed, packedStride, width, height, half, halfStride, halfWidth, halfHeight, mask,
                 maskStride, sx, sy);
}

// Works in 2x2 blocks, unlike the packed form, and applies two mask tests: one for the block, then
// one per pixel. A uniform mask of 4 therefore changes a packed image but leaves a planar one
// untouched.
void pyrBlendLumaPlanar(uint8_t* luma, int32_t stride, int32_t width, int32_t height, const uint8_t* half,
                        int32_t halfStride, int32_t halfWidth, int32_t halfHeight, const uint8_t* mask,
                        int32_t maskStride, int32_t sx, int32_t sy)
{
    if (!blendArgsOk(luma, width, height, half, halfWidth, halfHeight, mask, sx, sy))
        return;
    for (int32_t by = 0; by < height; by += 2)
        for (int32_t bx = 0; bx < width; bx += 2) {
            // The mask at the block's top-left pixel decides for the whole block. With sx = sy =
            // 1, a corner value of 5 skips the block even if a neighbour holds 200. When sx and sy
            // are both even, all four pixels share one mask sample.
            if (mask[int64_t(by / sy) * maskStride + bx / sx] < 6)
                continue;
            // The limits cut the last block short when the width or height is odd.
            for (int32_t Y = by; Y < std::min(by + 2, height); ++Y)
                for (int32_t X = bx; X < std::min(bx + 2, width); ++X) {
                    const int32_t m = mask[int64_t(Y / sy) * maskStride + X / sx];
                    if (m <= 1)
                        continue;
                    uint8_t& p = luma[int64_t(Y) * stride + X];
                    p = blendValue(p, expandRounded(half, halfStride, halfWidth, halfHeight, X, Y), m);
                }
        }
}

// Tests only left and top; right and bottom may be odd, since sizes are rounded up where they are
// halved.
static bool evenCorners(const int32_t r[4])
{
    return (r[0] & 1) == 0 && (r[1] & 1) == 0;
}

// The rectangles are left, top, right, bottom with exclusive ends, all in full-size coordinates,
// although dst holds half-size samples. The window is cut to dstRect and then made relative to the
// source corner. Null arguments, odd corners or an empty intersection return ENGINE_OK without
// writing.
EngineStatus pyrReduce8Rect(memCtx ctx, const uint8_t* src, int32_t srcStride, const int32_t srcRect[4], uint8_t* dst,
                            int32_t dstStride, const int32_t dstRect[4], const int32_t window[4], uint32_t code)
{
    if (!src || !dst || !srcRect || !dstRect || !window || !evenCorners(srcRect) || !evenCorners(dstRect))
        return ENGINE_OK;
    // Coarse coordinates relative to the source's corner.
    const int32_t ox = srcRect[0], oy = srcRect[1];
    const int32_t l = std::max(window[0], dstRect[0]), t = std::max(window[1], dstRect[1]);
    const int32_t r = std::min(window[2], dstRect[2]), b = std::min(window[3], dstRect[3]);
    if (l >= r || t >= b)
        return ENGINE_OK;
    // Address that coarse sample (0, 0) of the source would have in dst. With source left 10 and
    // destination left 14 it lies 2 samples before dst, so coarse column 2 lands on dst[0]. The
    // even corners make both halvings exact.
    uint8_t* base = dst + (int64_t(oy - dstRect[1]) / 2) * dstStride + (ox - dstRect[0]) / 2;
    // The window is halved outward, start down and end up, so partly covered coarse samples are
    // included: with ox = 10, columns 13..20 become 1..5.
    return pyrReduce8(ctx, src, srcStride, srcRect[2] - ox, srcRect[3] - oy, (l - ox) >> 1, (r - ox + 1) >> 1,
                      (t - oy) >> 1, (b - oy + 1) >> 1, base, dstStride, code);
}

// childRect is given in full-size coordinates while child holds half-size samples, so its corner
// must be even to coincide with a coarse sample. dstRect may start at an odd position because its
// offsets are never halved.
EngineStatus pyrExpand8Rect(uint8_t* dst, int32_t dstStride, const int32_t dstRect[4], const uint8_t* child,
                            int32_t childStride, const int32_t childRect[4], const int32_t window[4], uint32_t code)
{
    if (!dst || !child || !dstRect || !childRect || !window || !evenCorners(childRect))
        return ENGINE_OK;
    const int32_t ox = childRect[0], oy = childRect[1];
    const int32_t l = std::max(window[0], dstRect[0]), t = std::max(window[1], dstRect[1]);
    const int32_t r = std::min(window[2], dstRect[2]), b = std::min(window[3], dstRect[3]);
    if (l >= r || t >= b)
        return ENGINE_OK;
    uint8_t* base = dst + int64_t(oy - dstRect[1]) * dstStride + (ox - dstRect[0]);
    // The child's size rounds up: a childRect 7 wide describes 4 samples per row.
    return pyrExpand8(base, dstStride, l - ox, r - ox, t - oy, b - oy, child, childStride,
                      (childRect[2] - ox + 1) / 2, (childRect[3] - oy + 1) / 2, code);
}

// Runs the plane routine on a single three-byte pixel, so the packed variants share its arithmetic
// instead of repeating it.
uint8_t ycbcrGreenRatioPixel(uint8_t y, uint8_t cb, uint8_t cr)
{
    const uint8_t px[3] = {y, cb, cr};
    uint8_t out = 0;
    ycbcrGreenRatio(px, 3, &out, 1, 1, 1);
    return out;
}

// Both pixels of a four-byte group use the same cb and cr. Only whole pairs are processed: a width
// of 5 fills columns 0..3 and leaves column 4 of dst unwritten.
static void pairGreenRatio(Order422 o, const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                           int32_t width, int32_t height)
{
    if (!src || !dst || width < 2 || height < 1)
        return;
    // Only kOrderYuyv and kOrderY1vy0u may be passed: in both, bytes 1 and 3 hold chroma, with cb
    // and cr swapped between them. In kOrderUyvy those bytes are luma.
    const int32_t u = o == kOrderYuyv ? 1 : 3, v = o == kOrderYuyv ? 3 : 1;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + int64_t(y) * srcStride;
        uint8_t* d = dst + int64_t(y) * dstStride;
        for (int32_t k = 0; k < width / 2; ++k) {
            const uint8_t* q = s + 4 * k;
            d[2 * k] = ycbcrGreenRatioPixel(q[lumaOffset(o, 0)], q[u], q[v]);
            d[2 * k + 1] = ycbcrGreenRatioPixel(q[lumaOffset(o, 1)], q[u], q[v]);
        }
    }
}

void yuyvGreenRatio(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                    int32_t height)
{
    pairGreenRatio(kOrderYuyv, src, srcStride, dst, dstStride, width, height);
}

void y1vy0uGreenRatio(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                      int32_t height)
{
    pairGreenRatio(kOrderY1vy0u, src, srcStride, dst, dstStride, width, height);
}

// Fills level1 with the half-size luma of the image, choosing the kernel from the layout.
// Arguments, sample type and layout are checked before level1 is written, so an error return
// leaves it unchanged.
EngineStatus pyrLumaLevel1(memCtx ctx, SamplePlane* level1, const EngineImage* img)
{
    if (!level1 || !level1->data || !img)
        return ENGINE_ERR_NULL_ARG;
    if (level1->code != SAMPLE_U8)
        return ENGINE_ERR_DEPTH;
    const uint32_t key = layoutArrangement(img->layout);
    const bool planar = layoutIsMultiPlane(img->layout);
    // The three accepted arrangement codes must stay in step with the dispatch below, whose final
    // else takes whatever passed this test as 0x24000000.
    if (!planar && key != 0x20000000u && key != 0x21000000u && key != 0x24000000u)
        return ENGINE_ERR_FORMAT;
    ImagePlanes ip;
    const EngineStatus st = imagePlanes(img, &ip);
    if (st != ENGINE_OK)
        return st;
    // Base of the level at level position (0, 0); the window is its valid area.
    const int32_t bx = level1->originX - level1->marginLeft, by = level1->originY - level1->marginTop;
    // data[0] holds level position (bx, by), so stepping back by that amount gives the address of
    // (0, 0), as the kernels expect. With bx = -8 and by = 0, base is data + 8.
    uint8_t* base = level1->data - (int64_t(by) * level1->stride + bx);
    const int32_t x0 = std::max(bx, 0), y0 = std::max(by, 0);
    const int32_t x1 = std::min(bx + level1->width, level1->extentWidth);
    const int32_t y1 = std::min(by + level1->height, level1->extentHeight);
    // The reduce kernels have nothing to refuse once the level and the image are checked.
    if (planar)
        (void)pyrReduce8(ctx, ip.plane[0], ip.pitchBytes[0], img->width, img->height, x0, x1, y0, y1, base,
                         level1->stride, SAMPLE_U8);
    else if (key == 0x20000000u)
        (void)pyrReduceLuma422(ip.plane[0], ip.pitchBytes[0], img->width, img->height, x0, x1, y0, y1, base,
                               level1->stride);
    else if (key == 0x21000000u)
        (void)pyrReduceLuma422F21(ip.plane[0], ip.pitchBytes[0], img->width, img->height, x0, x1, y0, y1, base,
                                  level1->stride);
    else
        (void)pyrReduceLuma422F24(ip.plane[0], ip.pitchBytes[0], img->width, img->height, x0, x1, y0, y1, base,
                                  level1->stride);
    // Must follow the reduce, which writes only positions inside the level's extent; the margins
    // have received nothing up to this point.
    samplePlanePad(level1, 0, 0);
    return ENGINE_OK;
}

// Blends the expanded level1 into the image's luma in place, weighted by the mask. A non-positive
// sx or sy makes the kernels return early, so the image stays unchanged and the result is still
// ENGINE_OK.
EngineStatus pyrLumaBlend(memCtx, EngineImage* img, const SamplePlane* level1, const uint8_t* mask,
                          int32_t maskStride, int32_t sx, int32_t sy)
{
    if (!img || !level1 || !level1->data || !mask)
        return ENGINE_ERR_NULL_ARG;
    if (level1->code != SAMPLE_U8)
        return ENGINE_ERR_DEPTH;
    const uint32_t key = layoutArrangement(img->layout);
    const bool planar = layoutIsMultiPlane(img->layout);
    if (!planar && key != 0x20000000u && key != 0x21000000u && key != 0x24000000u)
        return ENGINE_ERR_FORMAT;
    ImagePlanes ip;
    const EngineStatus st = imagePlanes(img, &ip);
    if (st != ENGINE_OK)
        return st;
    const int32_t hw = (img->width + 1) / 2, hh = (img->height + 1) / 2;
    const int32_t bx = level1->originX - level1->marginLeft, by = level1->originY - level1->marginTop;
    // The buffer must cover the whole half-size image, since the kernels read it without a window.
    // For an image 101 wide, hw is 51, so bx = -8 needs a level width of at least 59.
    if (bx > 0 || by > 0 || bx + level1->width < hw || by + level1->height < hh)
        return ENGINE_ERR_SIZE;
    const uint8_t* half = level1->data - (int64_t(by) * level1->stride + bx);
    if (planar)
        pyrBlendLumaPlanar(ip.plane[0], ip.pitchBytes[0], img->width, img->height, half, level1->stride, hw, hh, mask,
                           maskStride, sx, sy);
    else if (key == 0x20000000u)
        pyrBlendLuma422(ip.plane[0], ip.pitchBytes[0], img->width, img->height, half, level1->stride, hw, hh, mask,
                        maskStride, sx, sy);
    else if (key == 0x21000000u)
        pyrBlendLuma422F21(ip.plane[0], ip.pitchBytes[0], img->width, img->height, half, level1->stride, hw, hh, mask,
                           maskStride, sx, sy);
    else
        pyrBlendLuma422F24(ip.plane[0], ip.pitchBytes[0], img->width, img->height, half, level1->stride, hw, hh, mask,
                           maskStride, sx, sy);
    return ENGINE_OK;
}
