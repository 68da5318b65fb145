// Mask routines of the skin-mask preparation: colour back-projection with its
// 1024-bin histogram, the small-component filter, smoothing inside the region
// of interest, the mark-bit eraser and the per-face crop.
#include "skin.h"
#include "skin_masker.h"

#include "engine_size.h"

#include <algorithm>
#include <cstring>

namespace {

inline uint8_t& at(MaskPlane* p, int32_t x, int32_t y)
{
    return p->data[static_cast<ptrdiff_t>(y) * p->stride + x];
}

// Packs two bits of the top colour byte and four bits of each lower one, giving 4 * 16 * 16 bins.
// For 0xC08040 the parts are 3, 8 and 4, so the bin is 768 + 128 + 4 = 900.
inline int32_t bin1024(uint32_t c)
{
    return int32_t(((c >> 16 & 255) >> 6) * 256 + ((c >> 8 & 255) >> 4) * 16 + ((c & 255) >> 4));
}

bool planeOk(const MaskPlane* p)
{
    return p && p->data && p->width > 0 && p->height > 0;
}

} // namespace

int32_t colourHistBins1024()
{
    return 1024;
}

// Spreads one colour over the two nearest bin centres on each axis, up to eight cells in all,
// using the index layout of bin1024. Returns the largest cell it touched, not the table's peak; a
// caller gets the peak by keeping the maximum over all its calls.
int32_t colourHistAdd1024(uint32_t colour, uint32_t* hist, uint32_t weight)
{
    if (!hist)
        return 0;
    const int32_t v[3] = {int32_t(colour >> 16 & 255), int32_t(colour >> 8 & 255), int32_t(colour & 255)};
    const int32_t s[3] = {64, 16, 16};
    int32_t bin[3][2], w[3][2];
    bool ok[3][2];
    for (int a = 0; a < 3; ++a) {
        // lo and hi are the bin centres around the value. With step 16, a value of 20 gives lo 8
        // and hi 24, so bin 0 gets weight 4 and bin 1 gets 12.
        const int32_t lo = ((v[a] + s[a] / 2) / s[a]) * s[a] - s[a] / 2, hi = lo + s[a];
        w[a][0] = hi - v[a];
        w[a][1] = v[a] - lo;
        // A centre outside 0 to 255 has no bin. A value of 3 has lo = -8, which would index bin
        // -1, so that share is dropped and not moved to the other bin.
        ok[a][0] = lo >= 0 && lo <= 255;
        ok[a][1] = hi >= 0 && hi <= 255;
        bin[a][0] = (lo - s[a] / 2) / s[a];
        bin[a][1] = bin[a][0] + 1;
    }
    uint32_t best = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                if (!ok[0][i] || !ok[1][j] || !ok[2][k])
                    continue;
                // The three axis weights of a colour sum to 64, 16 and 16, whose product is 1 <<
                // 14, so the shift brings the shares back to the scale of weight.
                const uint64_t add = (uint64_t(w[0][i]) * uint64_t(w[1][j]) * uint64_t(w[2][k]) * weight) >> 14;
                uint32_t& cell = hist[bin[0][i] * 256 + bin[1][j] * 16 + bin[2][k]];
                cell += static_cast<uint32_t>(add);
                best = std::max(best, cell);
            }
    return static_cast<int32_t>(std::min<uint32_t>(best, INT32_MAX));
}

// Grows a mask by colour in two rounds. The first spreads it to colours frequent under src; the
// second compares colour counts inside and outside the grown mask. src is overwritten with the
// first round's result. Pixels of dst are only ever raised, and the steps convert plane
// coordinates to image coordinates.
EngineStatus maskBackProject(memCtx ctx, const EngineImage* image, MaskPlane* src, uint32_t* histOut, MaskPlane* dst,
                             int32_t stepX, int32_t stepY)
{
    if (image && image->layout == LAYOUT_NV21)
        return ENGINE_ERR_FORMAT;
    if (!image || !src || !dst)
        return ENGINE_ERR_NULL_ARG;
    uint32_t* h1 = static_cast<uint32_t*>(memAlloc(ctx, 4096));
    uint32_t* h2 = static_cast<uint32_t*>(memAlloc(ctx, 4096));
    // Every return after the allocations goes through this helper, so both tables are released on
    // success and failure alike.
    auto release = [&](EngineStatus s) {
        memFree(ctx, h1);
        memFree(ctx, h2);
        return s;
    };
    if (!h1 || !h2)
        return release(ENGINE_ERR_NO_MEMORY);
    std::memset(h1, 0, 4096);
    std::memset(h2, 0, 4096);
    EngineStatus st = planeCopy(src, dst);
    if (st != ENGINE_OK)
        return release(st);
    auto colourAt = [&](int32_t x, int32_t y) { return imageGetPixel(image, x * stepX, y * stepY); };
    int32_t max1 = 0;
    for (int32_t y = 0; y < src->height; ++y)
        for (int32_t x = 0; x < src->width; ++x) {
            const uint8_t m = at(src, x, y);
            if (m)
                max1 = std::max(max1, colourHistAdd1024(colourAt(x, y), h1, m));
        }
    // No usable weight was added, so dst stays a plain copy of src. Leaving here also avoids
    // dividing by zero below.
    if (max1 == 0)
        return release(ENGINE_OK);
    for (int32_t y = 0; y < dst->height; ++y)
        for (int32_t x = 0; x < dst->width; ++x) {
            // Counts are scaled so that the fullest bin gives 255. With a peak of 4000, a bin of
            // 1000 gives 63 and is ignored, while 1100 gives 70 and raises any pixel below that.
            const int64_t v = int64_t(h1[bin1024(colourAt(x, y))]) * 255 / max1;
            uint8_t& p = at(dst, x, y);
            if (v > 64 && v > p)
                p = static_cast<uint8_t>(std::min<int64_t>(v, 255));
        }
    (void)planeCopy(dst, src);
    // h1 must be cleared because it still holds the counts of the ungrown mask; h2 has not been
    // used since it was zeroed. Each pixel is then split between the two, m to the inside table
    // and 255 - m to the outside one.
    std::memset(h1, 0, 4096);
    int64_t sumIn = 0, sumOut = 0;
    int32_t m1 = 0, m2 = 0;
    for (int32_t y = 0; y < src->height; ++y)
        for (int32_t x = 0; x < src->width; ++x) {
            const uint32_t m = at(src, x, y), c = colourAt(x, y);
            m1 = std::max(m1, colourHistAdd1024(c, h1, m));
            m2 = std::max(m2, colourHistAdd1024(c, h2, 255 - m));
            sumIn += m;
            sumOut += 255 - m;
        }
    // Both peaks are needed, and each sum must reach 256 so that it is not 0 after the shift by 8.
    // Otherwise dst keeps the first round's result, and its bounds and histOut are not touched
    // here.
    if (m1 >= 1 && m2 >= 1 && sumIn >= 256 && sumOut >= 256) {
        // Balances the two tables by their peaks and by the mask's share of the plane, in 8-bit
        // fixed point. With equal peaks and an inside to outside ratio of 1 to 4, ki is 64, and a
        // colour twice as frequent inside as outside scores 128.
        const float k = (float(m2) / float(m1)) * (float(sumIn >> 8) / float(sumOut >> 8)) * 256.0f;
        const int64_t ki = static_cast<int64_t>(k);
        for (int32_t y = 0; y < dst->height; ++y)
            for (int32_t x = 0; x < dst->width; ++x) {
                const int32_t b = bin1024(colourAt(x, y));
                uint8_t& p = at(dst, x, y);
                // A colour with no count outside the mask cannot be divided and gets a fixed 180,
                // whether or not it was seen inside.
                int64_t v = h2[b] != 0 ? ki * h1[b] / h2[b] : 180;
                v = std::min<int64_t>(v, 255);
                if (v > p)
                    p = static_cast<uint8_t>(v);
            }
        dst->left = 0;
        dst->top = 0;
        dst->right = dst->width;
        dst->bottom = dst->height;
        if (histOut)
            std::memcpy(histOut, h1, 4096);
    }
    return release(ENGINE_OK);
}

// Flood-fills four-connected pieces within the mask's bounds, clipped to the plane, and clears
// those whose values add up to too little. A piece that crosses the bounds is judged only by the
// part inside them.
EngineStatus maskFilterComponents(memCtx ctx, MaskPlane* mask)
{
    if (!planeOk(mask))
        return ENGINE_ERR_NULL_ARG;
    const int32_t l = std::max(mask->left, 0), t = std::max(mask->top, 0);
    const int32_t r = std::min(mask->right, mask->width), b = std::min(mask->bottom, mask->height);
    const int32_t w = r - l, h = b - t;
    if (w < 1 || h < 1)
        return ENGINE_OK;
    // A stack entry is two 16-bit coordinates, hence four bytes per cell, and positions must fit
    // in 16 bits.
    const int64_t cells = int64_t(w) * h;
    if (cells * 4 > INT32_MAX)
        return ENGINE_ERR_NO_MEMORY;
    uint8_t* state = static_cast<uint8_t*>(memAlloc(ctx, static_cast<int32_t>(cells)));
    uint16_t* stack = static_cast<uint16_t*>(memAlloc(ctx, static_cast<int32_t>(cells * 4)));
    if (!state || !stack) {
        memFree(ctx, state);
        memFree(ctx, stack);
        return ENGINE_ERR_NO_MEMORY;
    }
    std::memset(state, 0, static_cast<size_t>(cells));
    auto st = [&](int32_t x, int32_t y) -> uint8_t& { return state[static_cast<ptrdiff_t>(y - t) * w + (x - l)]; };
    for (int32_t y = t; y < b; ++y)
        for (int32_t x = l; x < r; ++x) {
            if (at(mask, x, y) == 0 || st(x, y))
                continue;
            int64_t top = 1;
            stack[0] = uint16_t(x);
            stack[1] = uint16_t(y);
            st(x, y) = 2;
            uint32_t sum = 0;
            int32_t bx0 = x, by0 = y, bx1 = x, by1 = y;
            while (top > 0) {
                --top;
                const int32_t px = stack[2 * top], py = stack[2 * top + 1];
                sum += at(mask, px, py);
                bx0 = std::min(bx0, px);
                by0 = std::min(by0, py);
                bx1 = std::max(bx1, px);
                by1 = std::max(by1, py);
                const int32_t nb[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
                for (const auto& q : nb) {
                    if (q[0] < l || q[0] >= r || q[1] < t || q[1] >= b || top >= cells - 2)
                        continue;
                    if (at(mask, q[0], q[1]) == 0 || st(q[0], q[1]))
                        continue;
                    // Marked when pushed, not when popped, so a pixel enters the stack only once.
                    st(q[0], q[1]) = 2;
                    stack[2 * top] = uint16_t(q[0]);
                    stack[2 * top + 1] = uint16_t(q[1]);
                    ++top;
                }
            }
            for (int32_t yy = by0; yy <= by1; ++yy)
                for (int32_t xx = bx0; xx <= bx1; ++xx) {
                    // State 2 singles out the piece just filled inside its bounding box. The limit
                    // is a sum of values, not an area: eight pixels of 255 make 2040 and stay,
                    // while twenty pixels of 100 make 2000 and go.
                    if (st(xx, yy) == 2 && sum < 2040)
                        at(mask, xx, yy) = 0;
                    st(xx, yy) = 1;
                }
        }
    memFree(ctx, state);
    memFree(ctx, stack);
    return ENGINE_OK;
}

EngineStatus maskSmoothInRoi(memCtx ctx, const MaskPlane* src, MaskPlane* dst, int32_t window)
{
    if (!planeOk(src) || !planeOk(dst))
        return ENGINE_ERR_NULL_ARG;
    if (src != dst) {
        EngineStatus st = planeCopy(src, dst);
        if (st != ENGINE_OK)
            return st;
    }
    // Averaging carries values up to half a window outwards, so the region is widened by that much
    // first, 2 pixels for a window of 5. The wider bounds stay in dst afterwards.
    const int32_t g = window / 2;
    dst->left = std::max(dst->left - g, 0);
    dst->top = std::max(dst->top - g, 0);
    dst->right = std::min(dst->right + g, dst->width);
    dst->bottom = std::min(dst->bottom + g, dst->height);
    const int32_t w = dst->right - dst->left, h = dst->bottom - dst->top;
    if (w < 1 || h < 1)
        return ENGINE_OK;
    // Source and destination of the filter are the same region of dst, with p pointing at its top
    // left pixel.
    uint8_t* p = dst->data + static_cast<ptrdiff_t>(dst->top) * dst->stride + dst->left;
    return boxMeanFilter(ctx, p, dst->stride, SAMPLE_U8, p, dst->stride, SAMPLE_U8, w, h, window);
}

// Clears bit 0 within the bounds plus a margin of 4 pixels, clipped to the plane, so 255 becomes
// 254 and 1 becomes 0. Empty bounds leave the mask as it is.
void maskClearMarkBit(MaskPlane* mask)
{
    if (!planeOk(mask) || mask->top >= mask->bottom || mask->left >= mask->right)
        return;
    const int32_t l = std::max(mask->left - 4, 0), t = std::max(mask->top - 4, 0);
    const int32_t r = std::min(mask->right + 4, mask->width), b = std::min(mask->bottom + 4, mask->height);
    for (int32_t y = t; y < b; ++y)
        for (int32_t x = l; x < r; ++x)
            at(mask, x, y) &= 0xFE;
}

// Keeps the mask pieces that reach the middle of the face box. Seeds are taken from an ellipse
// around the centre, and each fill then copies its whole connected piece from scratch to dst.
// Pixels are read only from scratch once it is filled, so src and dst may be the same plane.
EngineStatus maskCropToFace(memCtx ctx, const MaskPlane* src, MaskPlane* dst, const int32_t box[4])
{
    if (!planeOk(src) || !planeOk(dst) || !box)
        return ENGINE_ERR_NULL_ARG;
    if (dst->width != src->width || dst->height != src->height)
        return ENGINE_ERR_SIZE;
    MaskPlane scratch{};
    EngineStatus st = planeCreate(ctx, &scratch, src->width, src->height);
    if (st != ENGINE_OK)
        return st;
    (void)planeCopy(src, &scratch);
    const int32_t w = box[2] - box[0], h = box[3] - box[1];
    const int32_t cx = (box[0] + box[2]) / 2, cy = (box[1] + box[3]) / 2;
    const int64_t r = std::max(w / 2, h / 2);
    for (int32_t y = 0; y < scratch.height; ++y)
        for (int32_t x = 0; x < scratch.width; ++x) {
            uint8_t& v = at(&scratch, x, y);
            // Limits the fill to a circle of radius r * sqrt(2) and drops faint values. A box of
            // 100 by 80 gives r = 50, so pixels with a squared distance above 5000 go.
            if (int64_t(x - cx) * (x - cx) + int64_t(y - cy) * (y - cy) > 2 * r * r || v < 15)
                v = 0;
        }
    planeFill(dst, 0);
    dst->left = dst->right = cx;
    dst->top = dst->bottom = cy;
    const int64_t a = int64_t(w / 4) * (w / 4), b = int64_t(h / 4) * (h / 4);
    // A box side under 4 pixels makes a squared half axis 0, which would be a divisor below. The
    // call then succeeds with dst blank and its bounds collapsed on the centre.
    if (a < 1 || b < 1) {
        planeFree(ctx, &scratch);
        return ENGINE_OK;
    }
    const int64_t room = (int64_t(src->width) * src->height) / 4;
    bool any = false;
    const int32_t x0 = std::max(box[0], 0), y0 = std::max(box[1], 0);
    const int32_t x1 = std::min(box[2], src->width), y1 = std::min(box[3], src->height);
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            // Ellipse test in 8-bit fixed point, where 256 is the outline. For a box 100 wide, a
            // is 625; on the centre row an offset of 24 gives 235 and is inside, while 25 gives
            // 256 and is not.
            const int64_t e = int64_t(x - cx) * (x - cx) * 256 / a + int64_t(y - cy) * (y - cy) * 256 / b;
            if (e >= 256 || at(&scratch, x, y) == 0 || at(dst, x, y) != 0)
                continue;
            uint16_t* stack = room * 4 <= INT32_MAX && room > 0
                                  ? static_cast<uint16_t*>(memAlloc(ctx, static_cast<int32_t>(room * 4)))
                                  : nullptr;
            // A failed allocation only skips this seed. If no seed succeeds, the call ends with
            // ENGINE_ERR_NO_MASK.
            if (!stack)
                continue;
            int64_t top = 1;
            stack[0] = uint16_t(x);
            stack[1] = uint16_t(y);
            int32_t bx0 = x, by0 = y, bx1 = x, by1 = y;
            while (top > 0) {
                --top;
                const int32_t px = stack[2 * top], py = stack[2 * top + 1];
                uint8_t& v = at(&scratch, px, py);
                // Neighbours are pushed without being marked, so a pixel can be on the stack more
                // than once. Zeroing it in scratch on the first visit makes the later copies drop
                // out here.
                if (v == 0)
                    continue;
                at(dst, px, py) = v;
                v = 0;
                bx0 = std::min(bx0, px);
                by0 = std::min(by0, py);
                bx1 = std::max(bx1, px);
                by1 = std::max(by1, py);
                const int32_t nb[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
                for (const auto& q : nb) {
                    if (q[0] < 0 || q[1] < 0 || q[0] >= src->width || q[1] >= src->height || top >= room - 4)
                        continue;
                    if (at(&scratch, q[0], q[1]) == 0)
                        continue;
                    stack[2 * top] = uint16_t(q[0]);
                    stack[2 * top + 1] = uint16_t(q[1]);
                    ++top;
                }
            }
            memFree(ctx, stack);
            if (!any) {
                // Right and bottom are exclusive, hence the + 1. The first piece replaces the
                // collapsed bounds, because a union with them would always include the box centre.
                dst->left = bx0;
                dst->top = by0;
                dst->right = bx1 + 1;
                dst->bottom = by1 + 1;
                any = true;
            } else {
                dst->left = std::min(dst->left, bx0);
                dst->top = std::min(dst->top, by0);
                dst->right = std::max(dst->right, bx1 + 1);
                dst->bottom = std::max(dst->bottom, by1 + 1);
            }
        }
    planeFree(ctx, &scratch);
    return any ? ENGINE_OK : ENGINE_ERR_NO_MASK;
}
