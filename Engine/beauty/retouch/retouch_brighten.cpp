// Skin brightening: lifts the luma of the skin and pulls its blue towards
// green, sampling the low-resolution skin mask bilinearly pixel by pixel over
// the box of its non-zero pixels. Packed Y0 U Y1 V images only.
#include "retouch_tone.h"

#include "engine_kit.h"
#include "engine_size.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {



// Mask weight of image pixel (x, y) relative to the box's first mask pixel.
struct MaskSampler {
    const MaskPlane* skin;
    const int32_t* w;
    // n is the number of image pixels per mask pixel along each axis, and x1, y1 is the mask pixel
    // that image pixel (0, 0) falls in.
    int32_t n, q, x1, y1;
    // x and y must not be negative, since division and remainder round towards zero.
    int32_t at(int32_t x, int32_t y) const
    {
        const int32_t mx = x1 + x / n, my = y1 + y / n;
        const int32_t r = y % n, c = x % n;
        // The block starts at least one column and row before the end, so that bx + 1 and the row
        // below stay inside the mask. The last mask column and row therefore reuse the block
        // before them.
        const int32_t bx = std::max(0, std::min(mx, skin->right - 2));
        const int32_t by = std::max(0, std::min(my, skin->bottom - 2));
        const uint8_t* row = skin->data + int64_t(by) * skin->stride;
        // Four weights are stored per phase, row by row: with n = 4, pixel (5, 2) has c = 1 and r
        // = 2, so its weights start at entry 4 * 9 = 36.
        const int32_t* e = w + 4 * (r * n + c);
        const int64_t s = int64_t(e[0]) * row[bx] + int64_t(e[1]) * row[bx + 1] +
                          int64_t(e[2]) * row[skin->stride + bx] + int64_t(e[3]) * row[skin->stride + bx + 1];
        return int32_t((s * q) >> 12);
    }
};

// Shared walk of both kernels: f(Y, Cb, Cr, m, odd) per pixel with m >= 1.
template <typename PerPixel>
[[nodiscard]] EngineStatus walk(memCtx ctx, uint8_t* data, int32_t pitch, const MaskPlane* skin, const int32_t box[4],
                                int32_t n, PerPixel f)
{
    // A mask box narrower than 2 x 2 has no block to sample.
    if (skin->right - skin->left < 2 || skin->bottom - skin->top < 2 || skin->right > skin->width ||
        skin->bottom > skin->height)
        return ENGINE_OK;
    int32_t* w = bilinearWeightTable(ctx, n);
    if (!w)
        return ENGINE_ERR_NO_MEMORY;
    // q stands in for a division by n * n in Q12: n = 4 gives 256, n = 3 gives 455. Above n = 64
    // it is 0, which makes every weight 0 and leaves the image unchanged.
    const MaskSampler ms{skin, w, n, 4096 / (n * n), box[0], box[1]};
    const int32_t width = (box[2] - box[0]) * n, height = (box[3] - box[1]) * n;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = data + int64_t(y) * pitch;
        // Pixels go in pairs because two lumas share one Cb and Cr; the last column of an odd
        // width is left alone.
        for (int32_t x = 0; x + 1 < width; x += 2) {
            uint8_t* p = row + 2 * x;
            const int32_t m0 = ms.at(x, y), m1 = ms.at(x + 1, y);
            if (m0 < 1 && m1 < 1)
                continue;
            int32_t Y0 = p[0], Cb = p[1], Y1 = p[2], Cr = p[3];
            if (m0 >= 1)
                f(Y0, Cb, Cr, m0, false);
            // The odd pixel starts from the chroma that the even pixel may just have changed, so
            // the order of the two calls affects the result.
            if (m1 >= 1)
                f(Y1, Cb, Cr, m1, true);
            p[0] = uint8_t(Y0);
            p[1] = uint8_t(Cb);
            p[2] = uint8_t(Y1);
            p[3] = uint8_t(Cr);
        }
    }
    memFree(ctx, w);
    return ENGINE_OK;
}

} // namespace

EngineStatus skinBrightenKernel(memCtx ctx, uint8_t* data, int32_t pitch, const MaskPlane* skin, const int32_t box[4],
                                int32_t n, int32_t A)
{
    if (!data || !skin || !box || n == 0 || !skin->data)
        return ENGINE_ERR_NULL_ARG;
    if (A == 0)
        return ENGINE_OK;
    int32_t* table = static_cast<int32_t*>(memAlloc(ctx, 256 * int32_t(sizeof(int32_t))));
    if (!table)
        return ENGINE_ERR_NO_MEMORY;
    EngineStatus st = rampLut(ctx, nullptr, {25, 255}, {50, 255}, table);
    if (st != ENGINE_OK) {
        memFree(ctx, table);
        return st;
    }
    // Differences of 50 and more between green and blue get the full factor 256 in place of the
    // ramp's values.
    for (int32_t i = 50; i < 256; ++i)
        table[i] = 256;
    const int64_t k1 = int64_t(1.6 * A), k2 = int64_t(0.6 * A);
    st = walk(ctx, data, pitch, skin, box, n, [&](int32_t& Y, int32_t& Cb, int32_t& Cr, int32_t m, bool odd) {
        const int64_t e = (k1 * m) >> 8;
        // A weak weight leaves chroma alone too: with A = 50, k1 is 80 and m = 3 gives 240 >> 8 =
        // 0.
        if (Y <= 0 || e <= 0)
            return;
        const int64_t t = e * Y;
        // Blends Y towards 256 with weight t >> 8, which itself grows with Y, so dark pixels move
        // little and bright ones have little room left. With A = 50, m = 255 and Y = 100: e = 79,
        // t = 7900, the weight is 30 and Y becomes 118.
        Y = clamp255(((256 - (t >> 8)) * Y + (t & ~int64_t(255))) >> 8);
        uint32_t rgb = 0;
        ycbcrToRgbPixel(uint32_t(Y) << 16 | uint32_t(Cb) << 8 | uint32_t(Cr), &rgb);
        const int64_t R = (rgb >> 16) & 255, G = (rgb >> 8) & 255;
        int64_t B = rgb & 255;
        const int64_t p = (int64_t(m) * k2 * table[std::abs(int32_t(G - B))]) >> 8;
        // p is green's share out of 25600, and 163 / 2^22 approximates the division by 25600. Even
        // pixels add half a unit to round, odd ones truncate: B = 100, G = 161 and p = 7650 give
        // about 117.6, so 118 or 117.
        B = clamp255(((B * (25600 - p) + p * G) * 163 + (odd ? 0 : 2097152)) >> 22);
        uint32_t ycc = 0;
        rgbToYcbcrPixel(uint32_t(R) << 16 | uint32_t(G) << 8 | uint32_t(B), &ycc);
        // Luma is taken back as well, because changing blue alone shifts all three components.
        Y = int32_t((ycc >> 16) & 255);
        Cb = int32_t((ycc >> 8) & 255);
        Cr = int32_t(ycc & 255);
    });
    memFree(ctx, table);
    return st;
}

EngineStatus skinBrightenKernelAlt(memCtx ctx, uint8_t* data, int32_t pitch, const MaskPlane* skin,
                                   const int32_t box[4], int32_t n, int32_t A)
{
    if (!data || !skin || !box || n == 0 || !skin->data)
        return ENGINE_ERR_NULL_ARG;
    if (A == 0)
        return ENGINE_OK;
    int32_t* table = static_cast<int32_t*>(memAlloc(ctx, 256 * int32_t(sizeof(int32_t))));
    if (!table)
        return ENGINE_ERR_NO_MEMORY;
    EngineStatus st = rampLut(ctx, nullptr, {50, 170}, {255, 210}, table);
    if (st == ENGINE_OK)
        st = walk(ctx, data, pitch, skin, box, n, [&](int32_t& Y, int32_t&, int32_t&, int32_t m, bool) {
            if (Y <= 0)
                return;
            const int64_t mA = int64_t(m) * A;
            // Only luma changes here, blended towards its table value with share mA / 25600. With
            // m = 128 and A = 50 the share is a quarter, so Y = 100 with table value 140 becomes
            // 109.
            Y = clamp255(((Y * (25600 - mA) + mA * table[Y]) * 163) >> 22);
        });
    memFree(ctx, table);
    return st;
}

// Works in place on src; dst serves only for the size comparison.
[[nodiscard]] static EngineStatus brightenBand(memCtx ctx, EngineImage* src, const EngineImage* dst,
                                               const MaskPlane* skin, int32_t n, int32_t amount, bool alt)
{
    if (!src || !dst || !skin || !skin->data || n < 1)
        return ENGINE_ERR_NULL_ARG;
    if (dst->width != src->width || dst->height != src->height)
        return ENGINE_ERR_NULL_ARG;
    PlaneBox box;
    planeTrimBox(&box, skin, 0);
    const int64_t L = (int64_t(box.left) * n) & ~int64_t(3);
    int64_t Rb = (int64_t(box.right) * n + 3) & ~int64_t(3);
    int64_t bottom = box.bottom;
    // Keep the walk inside the image: whole pixel pairs of its width and its rows.
    Rb = std::min<int64_t>(Rb, src->width & ~1);
    bottom = std::min<int64_t>(bottom, src->height / n);
    if (int64_t(box.top) * n >= bottom * n || L >= Rb)
        return ENGINE_OK;
    if (src->layout != LAYOUT_YUY2 || !src->data)
        return ENGINE_OK;
    // Back to whole mask pixels, rounding down: with n = 4, a right edge of 160 and width 638, Rb
    // is cut to 638 and k[2] is 159, so the walk ends before column 636.
    const int32_t k[4] = {int32_t(L / n), box.top, int32_t(Rb / n), int32_t(bottom)};
    // The start pointer and k must describe the same corner, since the walk counts pixels from
    // this address but looks up the mask from k[0] and k[1]. A pixel takes 2 bytes.
    uint8_t* at = src->data + int64_t(n) * box.top * src->pitch[0] + 2 * (int64_t(k[0]) * n);
    return alt ? skinBrightenKernelAlt(ctx, at, src->pitch[0], skin, k, n, amount)
               : skinBrightenKernel(ctx, at, src->pitch[0], skin, k, n, amount);
}

EngineStatus skinBrightenBand(memCtx ctx, EngineImage* src, const EngineImage* dst, const MaskPlane* skin, int32_t n,
                              int32_t amount)
{
    return brightenBand(ctx, src, dst, skin, n, amount, false);
}

[[nodiscard]] static EngineStatus brightenRun(BeautyFace* face, EngineImage* src, EngineImage* dst, bool alt)
{
    if (!face || !src || !dst)
        return ENGINE_ERR_NULL_ARG;
    if (src->width != dst->width || src->height != dst->height)
        return ENGINE_ERR_SIZE;
    if (src->layout != dst->layout)
        return ENGINE_ERR_FORMAT;
    // The flag picks the amount and the kernel together, so each kernel runs with its own setting.
    return brightenBand(face->mem, src, dst, &face->skinMask, face->maskScale, alt ? face->brightenAlt : face->brighten,
                        alt);
}

EngineStatus skinBrightenRun(BeautyFace* face, EngineImage* src, EngineImage* dst)
{
    return brightenRun(face, src, dst, false);
}

EngineStatus skinBrightenRunAlt(BeautyFace* face, EngineImage* src, EngineImage* dst)
{
    return brightenRun(face, src, dst, true);
}
