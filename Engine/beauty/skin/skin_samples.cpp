// Skin-colour samples and the colour-sample skin mask: grid samples inside the
// face oval, ranked by distance to the mean skin colour, grown into the mask
// by colour similarity.
#include "skin.h"
#include "skin_masker.h"

#include "engine_size.h"

#include <algorithm>
#include <cstring>

namespace {

// Rounds up, so a span cut into 16 steps has at most 16 grid points: ceilDiv(33, 16) = 48 / 16 =
// 3. Holds for a non-negative a and a positive b.
inline int32_t ceilDiv(int32_t a, int32_t b)
{
    return (a + b - 1) / b;
}

// Takes one 8-bit channel out of a packed pixel. The colours handled here are packed as Y << 16 |
// Cb << 8 | Cr, so the shifts 16, 8 and 0 give Y, Cb and Cr.
inline uint32_t comp(uint32_t c, int sh)
{
    return (c >> sh) & 255u;
}

// Fixed box test in YCbCr, with only the lower Cr limit set by the caller. Cb <= Cr drops colours
// that lean to blue. With crMin 128, Y 150, Cb 110, Cr 150 passes, and so does a mid grey with Cb
// = Cr = 128, since both limits are inclusive.
bool skinColour(uint32_t ycc, int32_t crMin)
{
    const int32_t Y = int32_t(comp(ycc, 16)), Cb = int32_t(comp(ycc, 8)), Cr = int32_t(comp(ycc, 0));
    return Cb >= 75 && Cb <= 140 && Cr >= crMin && Cr <= 189 && Y >= 32 && Cb <= Cr;
}

uint32_t toYcc(uint32_t layout, uint32_t v)
{
    uint32_t rgb = v;
    // LAYOUT_BGR pixels carry red in the low byte, so the outer channels are swapped before the
    // conversion. The other layouts go in unchanged.
    if (layout == LAYOUT_BGR)
        rgb = comp(v, 0) << 16 | comp(v, 8) << 8 | comp(v, 16);
    uint32_t out = 0;
    rgbToYcbcrPixel(rgb, &out);
    return out;
}

bool rgbLayout(uint32_t l)
{
    return l == LAYOUT_RGB || l == LAYOUT_BGR || l == LAYOUT_RGB565;
}

// Weighted squared distance in which brightness counts little: a Y difference of 16 costs 256 >> 5
// = 8, as much as a Cb difference of 2, while a Cr difference of 2 costs 16. The ranking limit of
// 512 and the growth limit in skinMaskFromSamples are both on this scale.
int64_t colourDistance(uint32_t a, uint32_t b)
{
    // The left operand is widened to signed 64 bits first. Subtracting the unsigned channels
    // directly would wrap for negative differences.
    const int64_t dY = int64_t(comp(a, 16)) - comp(b, 16), dCb = int64_t(comp(a, 8)) - comp(b, 8),
                  dCr = int64_t(comp(a, 0)) - comp(b, 0);
    return ((dY * dY) >> 5) + 2 * dCb * dCb + 4 * dCr * dCr;
}

} // namespace

// Three ways to shrink: YUY2 to YUY2 is averaged on the raw bytes, UYVY or Y1VY0U to YCC is
// averaged channel by channel, and every other pairing just takes the top left pixel of each fx by
// fy block. The size of the result comes from dst, not from src divided by the factors.
void imageDownscaleBox(const EngineImage* src, EngineImage* dst, int32_t fx, int32_t fy)
{
    if (!src || !dst || fx < 1 || fy < 1)
        return;
    const uint32_t sl = src->layout;
    if (sl == LAYOUT_YUY2 && dst->layout == LAYOUT_YUY2) {
        if (fx == 1 && fy == 1) {
            (void)imageCopy(src, dst);
            return;
        }
        for (int32_t y = 0; y < dst->height; ++y) {
            uint8_t* d = dst->data + static_cast<ptrdiff_t>(y) * dst->pitch[0];
            // One output step is a YUY2 pair, four bytes Y0 U Y1 V, so it draws on 2 * fx source
            // columns. With fx = 2 and k = 1 these are columns 4 to 7: 4 and 5 feed the first
            // luma, 6 and 7 the second.
            for (int32_t k = 0; k < dst->width / 2; ++k) {
                uint32_t y0 = 0, y1 = 0, u = 0, v = 0, n = 0;
                for (int32_t r = 0; r < fy; ++r) {
                    const int32_t sy = y * fy + r;
                    if (sy >= src->height)
                        break;
                    const uint8_t* s = src->data + static_cast<ptrdiff_t>(sy) * src->pitch[0];
                    for (int32_t c = 0; c < 2 * fx; ++c) {
                        const int32_t sx = 2 * fx * k + c;
                        if (sx >= (src->width / 2) * 2)
                            break;
                        (c < fx ? y0 : y1) += s[2 * sx];
                        // Chroma is stored once per source pair, so it is read at even columns
                        // only. As 2 * fx * k is even, a full row of the block gives fx chroma
                        // readings, counted in n apart from the luma divisor.
                        if ((sx & 1) == 0) {
                            u += s[2 * sx + 1];
                            v += s[2 * sx + 3];
                            ++n;
                        }
                    }
                }
                const uint32_t per = uint32_t(fx) * uint32_t(fy);
                d[4 * k] = uint8_t(y0 / per);
                d[4 * k + 2] = uint8_t(y1 / per);
                // 128 is neutral chroma. It stands in when no source pair was reached, which also
                // avoids dividing by zero.
                d[4 * k + 1] = uint8_t(n ? u / n : 128);
                d[4 * k + 3] = uint8_t(n ? v / n : 128);
            }
        }
        return;
    }
    const bool toYccOut = dst->layout == LAYOUT_YCC;
    for (int32_t y = 0; y < dst->height; ++y)
        for (int32_t x = 0; x < dst->width; ++x) {
            uint32_t value;
            if (toYccOut && (sl == LAYOUT_UYVY || sl == LAYOUT_Y1VY0U)) {
                uint32_t s[3] = {0, 0, 0}, n = 0;
                for (int32_t r = 0; r < fy; ++r)
                    for (int32_t c = 0; c < fx; ++c) {
                        const uint32_t p = imageGetPixel(src, x * fx + c, y * fy + r);
                        s[0] += comp(p, 16);
                        s[1] += comp(p, 8);
                        s[2] += comp(p, 0);
                        ++n;
                    }
                // n equals fx * fy here, and the check at the top keeps both factors at 1 or more,
                // so the division has a non-zero divisor.
                value = (s[0] / n) << 16 | (s[1] / n) << 8 | (s[2] / n);
            } else {
                value = imageGetPixel(src, x * fx, y * fy);
                // RGB sources are converted per pixel when the target is YCC, since imageSetPixel
                // gets a packed value that must already be in the target's colour space.
                if (toYccOut && rgbLayout(sl))
                    value = toYcc(sl, value);
            }
            imageSetPixel(dst, x, y, value);
        }
}

// Walks a grid of about 16 by 16 points over the box, shrunk by f grid steps, and keeps the
// smoothed colour of each point that lies in the inscribed oval and passes the skin test. A box
// too small to sample gives ENGINE_OK with a count of 0, while a usable box without any skin gives
// ENGINE_NOTHING_TO_DO, so callers need to look at the count as well as the status.
EngineStatus skinSampleColours(const EngineImage* image, const int32_t box[4], SkinSampleList* out, int32_t f)
{
    if (!image || !box || !out || !out->positions || !out->colours)
        return ENGINE_ERR_NULL_ARG;
    out->count = 0;
    const int32_t w = box[2] - box[0], h = box[3] - box[1];
    if (w < 1 || h < 1)
        return ENGINE_OK;
    // A box 160 wide gives stepX = 10, and f = 2 then trims 20 pixels from the left and right
    // sides.
    const int32_t stepX = ceilDiv(w, 16), stepY = ceilDiv(h, 16), margin = f * stepX;
    const int32_t x0 = box[0] + margin, x1 = box[2] - margin;
    const int32_t y0 = box[1] + f * stepY, yLast = std::min(box[3] - margin, image->height - 1);
    const int32_t cx = (x0 + x1) / 2, rx = x1 - cx, cy = (y0 + box[3] - margin) / 2, ry = (box[3] - margin) - cy;
    if (rx < 1 || ry < 1)
        return ENGINE_OK;
    if (yLast < y0)
        return ENGINE_NOTHING_TO_DO;
    // Ellipse test in 30-bit fixed point, so the loop needs no division. For rx = 100, kx is
    // 107374: an offset of 100 on the centre row gives 1073740000, just under 2^30 and inside,
    // while 101 gives 1095322174 and is outside.
    const int64_t kx = (int64_t(1) << 30) / (int64_t(rx) * rx), ky = (int64_t(1) << 30) / (int64_t(ry) * ry);
    for (int32_t y = y0; y <= yLast; y += stepY)
        for (int32_t x = x0; x < x1; x += stepX) {
            // The patch read below spans x - 2 to x + 1 and y - 2 to y + 1, so points whose patch
            // would leave the image are dropped.
            if (x < 2 || x + 1 >= image->width || y < 2 || y + 1 >= image->height)
                continue;
            if (kx * (x - cx) * (x - cx) + ky * (y - cy) * (y - cy) > (int64_t(1) << 30))
                continue;
            uint32_t s[3] = {0, 0, 0};
            for (int32_t yy = y - 2; yy <= y + 1; ++yy)
                for (int32_t xx = x - 2; xx <= x + 1; ++xx) {
                    const uint32_t p = imageGetPixel(image, xx, yy);
                    s[0] += comp(p, 16);
                    s[1] += comp(p, 8);
                    s[2] += comp(p, 0);
                }
            // Rounded mean of the 16 patch pixels, taken in the image's own channels. RGB colours
            // are converted once afterwards rather than 16 times.
            uint32_t c = ((s[0] + 8) >> 4) << 16 | ((s[1] + 8) >> 4) << 8 | ((s[2] + 8) >> 4);
            if (rgbLayout(image->layout))
                c = toYcc(image->layout, c);
            // The lists in out must have room for 272 entries, which means 544 values in
            // positions. That is what 16 columns by 17 rows can yield, as the row loop includes
            // yLast.
            if (!skinColour(c, 128) || out->count >= 272)
                continue;
            out->positions[2 * out->count] = static_cast<uint16_t>(x);
            out->positions[2 * out->count + 1] = static_cast<uint16_t>(y);
            out->colours[out->count] = c;
            ++out->count;
        }
    return out->count > 0 ? ENGINE_OK : ENGINE_NOTHING_TO_DO;
}

// Builds one typical colour from the median luma and the fullest Cb and Cr bins, each channel on
// its own, so the result need not equal any sample. Only the first 512 colours count. A return of
// 0 means no input or no memory.
uint32_t skinDominantColour(memCtx ctx, const uint32_t* colours, int32_t count)
{
    if (!colours || count < 1)
        return 0;
    count = std::min(count, 512);
    uint8_t* ys = static_cast<uint8_t*>(memAlloc(ctx, count));
    // Two tables of 64 uint16 bins, Cb first and Cr from index 64. With count capped at 512 no bin
    // can overflow.
    uint16_t* hist = static_cast<uint16_t*>(memAlloc(ctx, 2 * 64 * 2));
    if (!ys || !hist) {
        memFree(ctx, ys);
        memFree(ctx, hist);
        return 0;
    }
    std::memset(hist, 0, 2 * 64 * 2);
    for (int32_t i = 0; i < count; ++i) {
        ys[i] = uint8_t(comp(colours[i], 16));
        hist[comp(colours[i], 8) >> 2] += 1;
        hist[64 + (comp(colours[i], 0) >> 2)] += 1;
    }
    const uint32_t Y = uint32_t(arrayMedian(ys, count, 16));
    // Each bin covers four levels and the result is its middle: Cb 117 falls in bin 29 and comes
    // back as 4 * 29 + 2 = 118.
    const uint32_t cb = uint32_t(4 * histogramArgMax(hist, 64, 32) + 2);
    const uint32_t cr = uint32_t(4 * histogramArgMax(hist + 64, 64, 32) + 2);
    memFree(ctx, ys);
    memFree(ctx, hist);
    return Y << 16 | cb << 8 | cr;
}

// Sorts the samples in place by distance to the reference, drops the farthest tenth, optionally
// thins them, then keeps the close ones plus very bright ones. Colours and positions are parallel
// arrays, so each move must carry both along with the distance. A list that starts with samples
// ends with at least one.
EngineStatus rankColoursByDistance(memCtx ctx, uint32_t reference, SkinSampleList* list, int32_t spacing)
{
    if (!list || !list->colours || !list->positions)
        return ENGINE_ERR_NULL_ARG;
    int32_t n = list->count;
    if (n < 1)
        return ENGINE_OK;
    int64_t* d = static_cast<int64_t*>(memAlloc(ctx, n * 8));
    if (!d)
        return ENGINE_ERR_NO_MEMORY;
    for (int32_t i = 0; i < n; ++i)
        d[i] = colourDistance(list->colours[i], reference);
    auto swapEntries = [&](int32_t a, int32_t b) {
        std::swap(d[a], d[b]);
        std::swap(list->colours[a], list->colours[b]);
        std::swap(list->positions[2 * a], list->positions[2 * b]);
        std::swap(list->positions[2 * a + 1], list->positions[2 * b + 1]);
    };
    auto copyEntry = [&](int32_t from, int32_t to) {
        d[to] = d[from];
        list->colours[to] = list->colours[from];
        list->positions[2 * to] = list->positions[2 * from];
        list->positions[2 * to + 1] = list->positions[2 * from + 1];
    };
    // Selection sort, quadratic in the count, which is fine for lists of a few hundred samples.
    // The later steps depend on the ascending order.
    for (int32_t i = 0; i < n; ++i) {
        int32_t best = i;
        for (int32_t j = i + 1; j < n; ++j)
            if (d[j] < d[best])
                best = j;
        if (best != i)
            swapEntries(i, best);
    }
    // 20 samples become 18. A single sample gives 9 / 10 = 0, yet the first entry survives because
    // the final count starts from max(j, 0) + 1.
    n = (n * 9) / 10;
    if (spacing > 0) {
        int32_t kept = 0;
        // The entry to be kept as number kept must be at least spacing * kept away from the
        // reference. With spacing 10, distances 0, 4, 12, 15, 21 leave 0, 12, 21. Copying forwards
        // within the array is fine because kept does not pass i.
        for (int32_t i = 0; i < n; ++i)
            if (d[i] >= int64_t(spacing) * kept) {
                if (i != kept)
                    copyEntry(i, kept);
                ++kept;
            }
        n = kept;
    }
    // The list is sorted, so the last index within 512 marks the end of a prefix that is close as
    // a whole.
    int32_t j = -1;
    for (int32_t i = 0; i < n; ++i)
        if (d[i] <= 512)
            j = i;
    // The close samples (at least the first) stay; bright samples follow them.
    int32_t w = std::max(j, 0) + 1;
    for (int32_t i = w; i < n; ++i)
        if (comp(list->colours[i], 16) > 240) {
            if (i != w)
                copyEntry(i, w);
            ++w;
        }
    list->count = w;
    memFree(ctx, d);
    return ENGINE_OK;
}

// Extracts one 4-connected region per call and returns its pixel count, or 0 when nothing is left
// or the work cannot be done. Bit 0 of a src pixel is the visited mark, so mask values must be
// even to be found, and src is altered by the call. To list all regions, keep passing the same src
// and rowCursor. dst must be able to hold the coordinates of src.
int32_t maskNextRegion(memCtx ctx, MaskPlane* src, MaskPlane* dst, int32_t* rowCursor, uint32_t* sumOut)
{
    if (!src || !dst || !rowCursor || !src->data || !dst->data)
        return 0;
    const int32_t w = src->width, h = src->height;
    int64_t room = int64_t(w + 8) * (h + 8);
    // The stack takes four bytes per entry, two uint16 coordinates, and its byte size is passed as
    // an int32_t. Larger planes are refused before the cast could cut the size.
    if (room * 4 > INT32_MAX)
        return 0;
    uint16_t* stack = static_cast<uint16_t*>(memAlloc(ctx, static_cast<int32_t>(room * 4)));
    if (!stack)
        return 0;
    auto at = [&](MaskPlane* p, int32_t x, int32_t y) -> uint8_t& {
        return p->data[static_cast<ptrdiff_t>(y) * p->stride + x];
    };
    int32_t sx = -1, sy = -1;
    // The search resumes at the row of the previous seed, not the one after, because another
    // region may start further right in that same row.
    for (int32_t y = std::max(*rowCursor, 0); y < std::min(src->bottom, h) && sx < 0; ++y)
        for (int32_t x = std::max(src->left, 0); x < std::min(src->right, w); ++x) {
            const uint8_t v = at(src, x, y);
            if (v != 0 && (v & 1) == 0) {
                sx = x;
                sy = y;
                break;
            }
        }
    if (sx < 0) {
        memFree(ctx, stack);
        return 0;
    }
    // dst is cleared only once a seed is found, so a call that finds nothing leaves its old
    // content in place.
    planeFill(dst, 0);
    // The fill may run up to 4 pixels past the bounds of src. Pixels there count towards the sum
    // and the area, but the bounds written to dst are cut back to those of src.
    const int32_t gx0 = std::max(src->left - 4, 0), gy0 = std::max(src->top - 4, 0);
    const int32_t gx1 = std::min(src->right + 4, w), gy1 = std::min(src->bottom + 4, h);
    int32_t bx0 = sx, by0 = sy, bx1 = sx, by1 = sy;
    int64_t top = 0;
    uint32_t sum = 0;
    int32_t count = 0;
    stack[0] = uint16_t(sx);
    stack[1] = uint16_t(sy);
    top = 1;
    while (top > 0) {
        --top;
        const int32_t x = stack[2 * top], y = stack[2 * top + 1];
        uint8_t& v = at(src, x, y);
        // Several neighbours can push the same pixel before it is popped. The first pop marks it
        // and the later ones are skipped here, so it is counted once.
        if (v == 0 || (v & 1))
            continue;
        // The value is copied and summed before the mark is set, so dst and the sum hold the
        // unmarked even value.
        at(dst, x, y) = v;
        sum += v;
        ++count;
        v |= 1;
        bx0 = std::min(bx0, x);
        by0 = std::min(by0, y);
        bx1 = std::max(bx1, x);
        by1 = std::max(by1, y);
        const int32_t nb[4][2] = {{x, y + 1}, {x - 1, y}, {x + 1, y}, {x, y - 1}};
        for (const auto& q : nb) {
            if (q[0] < gx0 || q[0] >= gx1 || q[1] < gy0 || q[1] >= gy1 || top >= room - 4)
                continue;
            const uint8_t nv = at(src, q[0], q[1]);
            if (nv == 0 || (nv & 1))
                continue;
            stack[2 * top] = uint16_t(q[0]);
            stack[2 * top + 1] = uint16_t(q[1]);
            ++top;
        }
    }
    dst->left = std::max(bx0, src->left);
    dst->top = std::max(by0, src->top);
    dst->right = std::min(bx1 + 1, src->right);
    dst->bottom = std::min(by1 + 1, src->bottom);
    if (sumOut)
        *sumOut = sum;
    *rowCursor = sy;
    memFree(ctx, stack);
    return count;
}

// Cumulative histograms of the middle half of the box in each direction, with red at 0, green at
// 256 and blue at 512. Counts are added to what hist already holds, so the caller must pass zeroed
// tables.
EngineStatus faceColourHistograms(memCtx ctx, const EngineImage* image, const int32_t box[4], uint32_t hist[768])
{
    if (!image || !box || !hist)
        return ENGINE_ERR_NULL_ARG;
    const int32_t w = box[2] - box[0], h = box[3] - box[1];
    // A quarter is trimmed on each side: a box from 0 to 100 is read from 25 to 75.
    const int32_t l = box[0] + w / 4, t = box[1] + h / 4, r = box[2] - w / 4, b = box[3] - h / 4;
    EngineImage view = *image;
    EngineStatus st = imageOffset(&view, l, t);
    if (st != ENGINE_OK)
        return st;
    // Cuts the view at the right and bottom image edges. A view left empty by this returns
    // ENGINE_OK with hist untouched.
    view.width = std::min(r - l, image->width - l);
    view.height = std::min(b - t, image->height - t);
    if (view.width < 1 || view.height < 1)
        return ENGINE_OK;
    EngineImage bgr{};
    if ((st = imageCreate(ctx, &bgr, LAYOUT_BGR, view.width, view.height)) != ENGINE_OK)
        return st;
    if ((st = convertImage(&view, &bgr)) != ENGINE_OK) {
        imageFree(ctx, &bgr);
        return st;
    }
    for (int32_t y = 0; y < bgr.height; ++y) {
        const uint8_t* p = bgr.data + static_cast<ptrdiff_t>(y) * bgr.pitch[0];
        for (int32_t x = 0; x < bgr.width; ++x) {
            hist[512 + p[3 * x]] += 1;
            hist[256 + p[3 * x + 1]] += 1;
            hist[p[3 * x + 2]] += 1;
        }
    }
    // Running sums turn the counts into cumulative tables, so from zeroed tables the last entry of
    // each is the number of pixels read.
    for (int tbl = 0; tbl < 3; ++tbl)
        for (int i = 1; i < 256; ++i)
            hist[256 * tbl + i] += hist[256 * tbl + i - 1];
    imageFree(ctx, &bgr);
    return ENGINE_OK;
}

// Samples the box down to at most 128 by 128 BGR pixels and hands that to faceColourHistograms,
// which bounds the work for large faces. The pixels are converted from YCbCr, so image must
// deliver that colour space. The quarter trim and the need for zeroed tables apply here too.
EngineStatus faceBoxHistograms(memCtx ctx, const EngineImage* image, const int32_t box[4], uint32_t hist[768])
{
    if (!image || !box || !hist)
        return ENGINE_ERR_NULL_ARG;
    const int32_t w = box[2] - box[0], h = box[3] - box[1];
    if (w < 1 || h < 1)
        return ENGINE_OK;
    const int32_t ow = std::min(w, 128), oh = std::min(h, 128);
    // Steps have 8 fractional bits. A width of 300 gives 300 * 256 / 128 = 600, so x = 127 reads
    // column (127 * 600) >> 8 = 297, still inside the box. Sides up to 128 use 256, which is one
    // pixel per step.
    const int64_t stepX = w > 128 ? (int64_t(w) * 256) / 128 : 256, stepY = h > 128 ? (int64_t(h) * 256) / 128 : 256;
    EngineImage bgr{};
    EngineStatus st = imageCreate(ctx, &bgr, LAYOUT_BGR, ow, oh);
    if (st != ENGINE_OK)
        return st;
    for (int32_t y = 0; y < oh; ++y)
        for (int32_t x = 0; x < ow; ++x) {
            uint32_t rgb = 0;
            ycbcrToRgbPixel(imageGetPixel(image, box[0] + static_cast<int32_t>((x * stepX) >> 8),
                                          box[1] + static_cast<int32_t>((y * stepY) >> 8)),
                            &rgb);
            uint8_t* p = bgr.data + static_cast<ptrdiff_t>(y) * bgr.pitch[0] + 3 * x;
            p[0] = uint8_t(rgb);
            p[1] = uint8_t(rgb >> 8);
            p[2] = uint8_t(rgb >> 16);
        }
    const int32_t whole[4] = {0, 0, ow, oh};
    st = faceColourHistograms(ctx, &bgr, whole, hist);
    imageFree(ctx, &bgr);
    return st;
}

// Fills the upright bounding box of the four corners, not the quad itself, with the right and
// bottom edges left out. Nothing is clipped, so the corners must lie within the plane.
int32_t maskFillQuadBox(const int32_t p[8], uint8_t* plane, int32_t stride)
{
    if (!p || !plane)
        return 0;
    const int32_t x0 = std::min({p[0], p[2], p[4], p[6]}), x1 = std::max({p[0], p[2], p[4], p[6]});
    const int32_t y0 = std::min({p[1], p[3], p[5], p[7]}), y1 = std::max({p[1], p[3], p[5], p[7]});
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            plane[static_cast<ptrdiff_t>(y) * stride + x] = 255;
    return 0;
}

namespace {

// Diamond around the eye from point a to point b (16-point layout).
void eyeDiamond(const int32_t* p, int a, int b, int32_t out[8])
{
    // The two side corners lie a quarter of the a-to-b length off the midpoint, at right angles to
    // that line. For a = (10, 20) and b = (30, 20) the corners are (10, 20), (20, 15), (30, 20),
    // (20, 25).
    const int32_t dx = p[2 * b] - p[2 * a], dy = p[2 * b + 1] - p[2 * a + 1];
    const int32_t mx = (p[2 * a] + p[2 * b]) / 2, my = (p[2 * a + 1] + p[2 * b + 1]) / 2;
    const int32_t v[8] = {p[2 * a], p[2 * a + 1], mx + dy / 4, my - dx / 4, p[2 * b], p[2 * b + 1], mx - dy / 4, my + dx / 4};
    std::copy(v, v + 8, out);
}

void slotQuad(const int32_t* p, const int idx[4], int32_t out[8])
{
    for (int k = 0; k < 4; ++k) {
        out[2 * k] = p[2 * idx[k]];
        out[2 * k + 1] = p[2 * idx[k] + 1];
    }
}

} // namespace

// For each face, shrinks the padded surroundings to a YCC work image, collects skin samples in the
// face oval, removes those on excluded features, ranks the rest against their mean and flood-fills
// the mask from each. The mask works in cells of stepX by stepY image pixels. Faces share one
// mask, and where they overlap the higher similarity stays. With no faces the result is a cleared
// mask.
EngineStatus skinMaskFromSamples(memCtx ctx, const EngineImage* image, const int32_t* boxes, int32_t faceCount,
                                 const int32_t* angles, const LandmarkSet* sets, int32_t stepX, int32_t stepY,
                                 MaskPlane* mask, uint32_t* faceHists)
{
    if (!image || !mask || !mask->data || (faceCount > 0 && !boxes) || stepX < 1 || stepY < 1)
        return ENGINE_ERR_NULL_ARG;
    uint16_t* pos = static_cast<uint16_t*>(memAlloc(ctx, 256 * 4));
    uint32_t* col = static_cast<uint32_t*>(memAlloc(ctx, 256 * 4));
    int32_t* pts = static_cast<int32_t*>(memAlloc(ctx, LANDMARK_SLOTS * 8));
    EngineImage work{};
    uint8_t* visited = nullptr;
    uint16_t* stack = nullptr;
    // Common exit after the first allocations: frees all buffers and passes the status through.
    // The handles start as null or zeroed above so that it can be used from any point on.
    auto release = [&](EngineStatus s) {
        memFree(ctx, pos);
        memFree(ctx, col);
        memFree(ctx, pts);
        memFree(ctx, visited);
        memFree(ctx, stack);
        imageFree(ctx, &work);
        return s;
    };
    if (!pos || !col || !pts)
        return release(ENGINE_ERR_NO_MEMORY);
    planeFill(mask, 0);
    EngineStatus st = ENGINE_OK;
    for (int32_t i = 0; i < faceCount; ++i) {
        const int32_t* b = boxes + 4 * i;
        const int32_t a = angles ? angles[i] : 0;
        const int32_t w = b[2] - b[0], h = b[3] - b[1];
        int32_t l, t, r, btm;
        // The longer padding follows the face's long axis: 10/32 of the side there and 1/8 across.
        // An upright face 64 high grows by 20 at top and bottom, while one turned by 90 or 270
        // degrees grows that way at left and right.
        if (a == 90 || a == 270) {
            l = b[0] - (10 * w) / 32;
            r = b[2] + (10 * w) / 32;
            t = b[1] - h / 8;
            btm = b[3] + h / 8;
        } else {
            l = b[0] - w / 8;
            r = b[2] + w / 8;
            t = b[1] - (10 * h) / 32;
            btm = b[3] + (10 * h) / 32;
        }
        // Edges are moved inwards to a multiple of the step and then to an even number, which
        // keeps the view on a chroma pair in 4:2:2 layouts. With step 3, a left edge of 7 becomes
        // 9 and then 10.
        auto upTo = [](int32_t v, int32_t s) { v = ((v + s - 1) / s) * s; return (v + 1) & ~1; };
        auto downTo = [](int32_t v, int32_t s) { v = (v / s) * s; return v & ~1; };
        l = upTo(std::max(l, 0), stepX);
        t = upTo(std::max(t, 0), stepY);
        r = downTo(std::min(image->width, r), stepX);
        btm = downTo(std::min(image->height, btm), stepY);
        const int32_t ww = (r - l) / stepX, wh = (btm - t) / stepY;
        if (ww < 1 || wh < 1)
            continue;
        // The work image of the previous face is released before its handle is cleared, otherwise
        // its memory would be lost.
        imageFree(ctx, &work);
        std::memset(&work, 0, sizeof(work));
        if ((st = imageCreate(ctx, &work, LAYOUT_YCC, ww, wh)) != ENGINE_OK)
            return release(st);
        EngineImage view = *image;
        (void)imageLayoutPlanes(&view);
        if ((st = imageOffset(&view, l, t)) != ENGINE_OK)
            return release(st);
        view.width = r - l;
        view.height = btm - t;
        imageDownscaleBox(&view, &work, stepX, stepY);
        // From here on the face box and the landmarks are in work image cells relative to the
        // padded corner. l and t are needed again only to place the cells in the mask.
        const int32_t fb[4] = {(b[0] - l) / stepX, (b[1] - t) / stepY, (b[2] - l) / stepX, (b[3] - t) / stepY};
        // Each face has its own block of 768 entries. A failure here is ignored on purpose of the
        // call's main result, the mask.
        if (faceHists)
            (void)faceColourHistograms(ctx, &work, fb, faceHists + 768 * i);
        int32_t nPts = 0;
        if (sets) {
            nPts = std::clamp(sets[i].count, 0, LANDMARK_SLOTS);
            for (int32_t k = 0; k < nPts; ++k) {
                pts[2 * k] = (sets[i].point[k].x - l) / stepX;
                pts[2 * k + 1] = (sets[i].point[k].y - t) / stepY;
            }
        }
        // Samples on a grid inside the face oval.
        const int32_t fw = fb[2] - fb[0], fh = fb[3] - fb[1];
        if (fw < 1 || fh < 1)
            continue;
        const int32_t sX = ceilDiv(fw, 16), sY = ceilDiv(fh, 16);
        const int32_t c0 = fb[0] + 2 * sX, c1 = fb[2] - 2 * sX;
        const int32_t cx = (c0 + c1) / 2, rx = c1 - cx, cy = (fb[1] + fb[3]) / 2, ry = fb[3] - cy;
        if (rx < 1 || ry < 1)
            continue;
        const int64_t kx = (int64_t(1) << 30) / (int64_t(rx) * rx), ky = (int64_t(1) << 30) / (int64_t(ry) * ry);
        SkinSampleList list{pos, col, 0};
        for (int32_t y = fb[1]; y < fb[3]; y += sY)
            for (int32_t x = c0; x < c1; x += sX) {
                if (kx * (x - cx) * (x - cx) + ky * (y - cy) * (y - cy) > (int64_t(1) << 30))
                    continue;
                const uint32_t c = imageGetPixel(&work, x, y);
                if (x < 0 || y < 0 || x >= ww || y >= wh || !skinColour(c, 128) || list.count >= 256)
                    continue;
                pos[2 * list.count] = uint16_t(x);
                pos[2 * list.count + 1] = uint16_t(y);
                col[list.count++] = c;
            }
        if (list.count == 0)
            return release(ENGINE_NOTHING_TO_DO);
        int64_t sum[3] = {0, 0, 0}, n = 0;
        // The mean leaves out samples with a luma of 220 or more so that highlights do not shift
        // it. If all samples are that bright, the second pass takes them all. The list is not
        // empty here, so n ends above 0.
        for (int pass = 0; pass < 2 && n == 0; ++pass)
            for (int32_t k = 0; k < list.count; ++k)
                if (pass == 1 || comp(col[k], 16) < 220) {
                    sum[0] += comp(col[k], 16);
                    sum[1] += comp(col[k], 8);
                    sum[2] += comp(col[k], 0);
                    ++n;
                }
        const uint32_t ref = uint32_t(sum[0] / n) << 16 | uint32_t(sum[1] / n) << 8 | uint32_t(sum[2] / n);
        // Only these two landmark layouts have slots assigned below. With any other count no
        // samples are excluded.
        if (nPts == 16 || nPts == 95) {
            int32_t bx0 = pts[0], by0 = pts[1], bx1 = pts[0], by1 = pts[1];
            for (int32_t k = 1; k < nPts; ++k) {
                bx0 = std::min(bx0, pts[2 * k]);
                by0 = std::min(by0, pts[2 * k + 1]);
                bx1 = std::max(bx1, pts[2 * k]);
                by1 = std::max(by1, pts[2 * k + 1]);
            }
            // The plane's size goes through the checked helper: points far
            // apart give a byte count that does not fit a block, and then the
            // exclusion is skipped as when the plane cannot be had.
            const int64_t pw64 = int64_t(bx1) - bx0, ph64 = int64_t(by1) - by0;
            int64_t exBytes = 0;
            const bool exFits = pw64 > 0 && ph64 > 0 && engineSizeMul(&exBytes, pw64, ph64);
            const int32_t pw = exFits ? static_cast<int32_t>(pw64) : 0, ph = exFits ? static_cast<int32_t>(ph64) : 0;
            uint8_t* ex = exFits ? static_cast<uint8_t*>(memAlloc(ctx, static_cast<int32_t>(exBytes))) : nullptr;
            if (ex) {
                std::memset(ex, 0, static_cast<size_t>(exBytes));
                int32_t rel[2 * LANDMARK_SLOTS];
                // Points are shifted to the corner of the landmark bounding box, because the
                // exclusion plane covers just that box.
                for (int32_t k = 0; k < nPts; ++k) {
                    rel[2 * k] = pts[2 * k] - bx0;
                    rel[2 * k + 1] = pts[2 * k + 1] - by0;
                }
                int32_t q[8];
                if (nPts == 95) {
                    const int e1[4] = {39, 42, 45, 48}, e2[4] = {51, 54, 57, 60}, m[4] = {75, 78, 81, 84};
                    for (const int* idx : {e1, e2, m}) {
                        slotQuad(rel, idx, q);
                        maskFillQuadBox(q, ex, pw);
                    }
                } else {
                    eyeDiamond(rel, 0, 3, q);
                    maskFillQuadBox(q, ex, pw);
                    eyeDiamond(rel, 4, 7, q);
                    maskFillQuadBox(q, ex, pw);
                    const int m[4] = {8, 9, 10, 11};
                    slotQuad(rel, m, q);
                    maskFillQuadBox(q, ex, pw);
                }
                int32_t ox, oy;
                int64_t r2;
                auto d2 = [&](int a2) {
                    const int64_t dx = rel[2 * a2] - ox, dy = rel[2 * a2 + 1] - oy;
                    return dx * dx + dy * dy;
                };
                if (nPts == 95) {
                    ox = (rel[2 * 67] + rel[2 * 70]) / 2;
                    oy = (rel[2 * 67 + 1] + rel[2 * 70 + 1]) / 2;
                    r2 = std::min(d2(3), d2(15));
                } else {
                    ox = rel[30];
                    oy = rel[31];
                    r2 = std::min(d2(12), d2(13));
                }
                if (r2 >= 1) {
                    // Samples in the landmark box but outside an ellipse around (ox, oy) are
                    // excluded too. For r2 = 100, lim is 150 * 256 = 38400 and k is 384, so the
                    // ellipse reaches 10 cells sideways and about 12 up and down.
                    const int64_t lim = static_cast<int64_t>(1.5 * double(r2)) * 256, k = lim / r2;
                    for (int32_t y = 0; y < ph; ++y)
                        for (int32_t x = 0; x < pw; ++x)
                            if (int64_t(x - ox) * (x - ox) * k + int64_t(y - oy) * (y - oy) * 256 > lim)
                                ex[static_cast<ptrdiff_t>(y) * pw + x] = 255;
                }
                int32_t kept = 0;
                for (int32_t k2 = 0; k2 < list.count; ++k2) {
                    const int32_t x = pos[2 * k2] - bx0, y = pos[2 * k2 + 1] - by0;
                    // Samples beyond the exclusion plane are kept, since it says nothing about
                    // them. If no sample is left at all, ranking still returns ENGINE_OK and this
                    // face simply adds nothing to the mask.
                    if (x >= 0 && y >= 0 && x < pw && y < ph && ex[static_cast<ptrdiff_t>(y) * pw + x] == 255)
                        continue;
                    pos[2 * kept] = pos[2 * k2];
                    pos[2 * kept + 1] = pos[2 * k2 + 1];
                    col[kept++] = col[k2];
                }
                list.count = kept;
                memFree(ctx, ex);
            }
        }
        // Spacing 0 turns the thinning off. After this the seeds run from the closest to the mean
        // outwards.
        if ((st = rankColoursByDistance(ctx, ref, &list, 0)) != ENGINE_OK)
            return release(st);
        // Growth from every sample by colour similarity inside the face ellipse.
        const int32_t gx = (fb[0] + fb[2]) / 2, gy = (fb[1] + fb[3]) / 2;
        int64_t rxx = int64_t(fb[2] - gx) * (fb[2] - gx), ryy = int64_t(fb[3] - gy) * (fb[3] - gy);
        // Doubling the squared half axis stretches the ellipse by about 1.41 along the face's long
        // axis: a half height of 20 gives 400, then 800, a reach of about 28 cells. Angles near 90
        // and 270 stretch the width instead.
        if ((a >= 46 && a < 136) || (a >= 226 && a < 316))
            rxx *= 2;
        else
            ryy *= 2;
        if (rxx < 1 || ryy < 1)
            continue;
        // The cell count changes from face to face, so both buffers are allocated anew: one byte
        // per cell for the visited map and two uint16 coordinates per stack entry.
        const int64_t cells = int64_t(ww) * wh;
        memFree(ctx, visited);
        memFree(ctx, stack);
        visited = static_cast<uint8_t*>(memAlloc(ctx, static_cast<int32_t>(cells)));
        stack = static_cast<uint16_t*>(memAlloc(ctx, static_cast<int32_t>(cells * 4)));
        if (!visited || !stack)
            return release(ENGINE_ERR_NO_MEMORY);
        const int32_t mx0 = l / stepX, my0 = t / stepY;
        // Starting above 1 forces the first clear, as the new map has no defined content. Later, a
        // seed that got no further than one cell does not cost a clearing of the whole map.
        int32_t lastVisited = 2;
        for (int32_t s = 0; s < list.count; ++s) {
            if (lastVisited > 1)
                std::memset(visited, 0, static_cast<size_t>(cells));
            lastVisited = 0;
            const uint32_t seed = col[s];
            int64_t top = 1;
            stack[0] = pos[2 * s];
            stack[1] = pos[2 * s + 1];
            while (top > 0) {
                --top;
                const int32_t x = stack[2 * top], y = stack[2 * top + 1];
                uint8_t& vis = visited[static_cast<ptrdiff_t>(y) * ww + x];
                if (vis)
                    continue;
                vis = 1;
                ++lastVisited;
                const int32_t mxp = mx0 + x, myp = my0 + y;
                if (mxp < 0 || myp < 0 || mxp >= mask->width || myp >= mask->height)
                    continue;
                uint8_t& m = mask->data[static_cast<ptrdiff_t>(myp) * mask->stride + mxp];
                // A value of 220 or more counts as settled: it is not raised again, and growth
                // does not pass through it.
                if (m >= 220)
                    continue;
                // Multiplied-out form of dx² / rxx + dy² / ryy >= 1, which avoids dividing. Cells
                // on the rim count as outside.
                if (int64_t(x - gx) * (x - gx) * 64 * ryy + int64_t(y - gy) * (y - gy) * 64 * rxx >= 64 * rxx * ryy)
                    continue;
                const int64_t d = 255 - colourDistance(imageGetPixel(&work, x, y), seed);
                // Similarity is 255 minus the distance to the seed colour, not to the neighbour,
                // so growth cannot drift along a slow gradient. Differences of 16 in Y, 2 in Cb
                // and 3 in Cr cost 8 + 8 + 36 = 52 and give 203. Below 64, or below what an
                // earlier seed left, the cell is skipped and growth ends there.
                if (d < 64 || m > d)
                    continue;
                m = static_cast<uint8_t>(d);
                const int32_t nb[4][2] = {{x, y + 1}, {x - 1, y}, {x + 1, y}, {x, y - 1}};
                for (const auto& q : nb) {
                    // Besides the work image edges this guards the stack: each cell pushes up to
                    // four neighbours, and pushing stops once fewer than that many spare entries
                    // remain.
                    if (q[0] < 0 || q[1] < 0 || q[0] >= ww || q[1] >= wh || top >= cells - 4)
                        continue;
                    if (visited[static_cast<ptrdiff_t>(q[1]) * ww + q[0]])
                        continue;
                    stack[2 * top] = uint16_t(q[0]);
                    stack[2 * top + 1] = uint16_t(q[1]);
                    ++top;
                }
            }
        }
    }
    // The bounds are set to the whole plane rather than to the area actually filled.
    mask->left = 0;
    mask->top = 0;
    mask->right = mask->width;
    mask->bottom = mask->height;
    return release(ENGINE_OK);
}
