// Face shape from the skin density of a face-box mask, and moving a mask into
// the rows of another with its mean column on a box's centre.
#include "skin_masker.h"

#include <algorithm>
#include <cstring>

namespace {

// Returns a writable pointer even for a const raster; the caller decides whether it may write.
inline uint8_t* px(const RasterImage* r, int32_t x, int32_t y)
{
    return r->data + static_cast<ptrdiff_t>(y) * r->stride + static_cast<ptrdiff_t>(x) * r->channels;
}

// The helpers here compare single bytes, so other depths, channel counts and empty rasters have to
// be turned away first.
bool isMask(const RasterImage* r)
{
    return r && r->data && r->depth == 8 && r->channels == 1 && r->width >= 1 && r->height >= 1;
}

// Skin (255) and all pixels of [x0, x1] x [y0, y1] clipped to the mask.
void countSkin(const RasterImage* m, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int64_t* skin, int64_t* all)
{
    *skin = 0;
    *all = 0;
    // A window wholly outside the mask leaves the loops empty and all at 0, which is why callers
    // test all before dividing by it. Only 255 counts as skin; 128 does not.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, m->width - 1);
    y1 = std::min(y1, m->height - 1);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            *skin += *px(m, x, y) == 255;
            ++*all;
        }
}

// The three-column strip at x (x - 1..x + 1, all rows) is less than 80% non-skin.
bool sideColumn(const RasterImage* m, int32_t x)
{
    int64_t skin = 0, all = 0;
    countSkin(m, x - 1, 0, x + 1, m->height - 1, &skin, &all);
    // 52428 is 0.8 in 16.16. In a strip of 300 pixels 61 skin pixels pass (239 * 65536 / 300 =
    // 52210), while 60 give exactly 52428 and fail.
    return all > 0 && (all - skin) * 65536 / all < 52428;
}

// The three-row strip at y over [left, right] is more than 90% skin.
bool topRow(const RasterImage* m, int32_t y, int32_t left, int32_t right)
{
    int64_t skin = 0, all = 0;
    countSkin(m, left, y - 1, right, y + 1, &skin, &all);
    // 58982 is 0.9 in 16.16: of 300 pixels 271 pass and 270 do not.
    return all > 0 && skin * 65536 / all > 58982;
}

bool allSkinBlock(const RasterImage* m, int32_t x, int32_t y)
{
    // Blocks that would cross the border count as not skin, so callers may scan right up to the
    // edges.
    if (x < 1 || y < 1 || x + 1 >= m->width || y + 1 >= m->height)
        return false;
    for (int32_t j = -1; j <= 1; ++j)
        for (int32_t i = -1; i <= 1; ++i)
            if (*px(m, x + i, y + j) != 255)
                return false;
    return true;
}

} // namespace

// Measures sides and top in mask coordinates, limits each to a plausible range, then adds the box
// origin and has the parabola drawn into raster. Only the first two values of box are used.
EngineStatus faceShapeFromMaskDensity(memCtx, const RasterImage* mask, const int32_t box[4], RasterImage* raster,
                                      int32_t boxOut[4])
{
    if (!mask || !mask->data || !box || !raster || !raster->data)
        return SKIN_ERR_NULL;
    if (!isMask(mask))
        return SKIN_ERR_ARG;
    const int32_t w = mask->width, h = mask->height;

    // Sides: from each edge inward over the outer quarter.
    int32_t left = w / 4, right = 3 * w / 4;
    for (int32_t x = 0; x < w / 4; ++x)
        if (sideColumn(mask, x)) {
            left = x;
            break;
        }
    for (int32_t x = w - 1; x >= 3 * w / 4; --x)
        if (sideColumn(mask, x)) {
            right = x;
            break;
        }
    // Limits relative to the width; for w = 160 left stays in 20..53 and right in 133..140. A side
    // that was not found starts at a quarter and is limited the same way. The std::max keeps the
    // upper bound from falling below the lower one, which std::clamp requires.
    left = std::clamp(left, w / 8, std::max(w / 8, w / 3));
    right = std::clamp(right, 5 * w / 6, std::max(5 * w / 6, 7 * w / 8));

    // Top: from the first row down.
    int32_t top = h;
    for (int32_t y = 0; y < h; ++y)
        if (topRow(mask, y, left, right)) {
            top = y;
            break;
        }
    // With h = 200 the top lies in 60..100; if no row qualified, h is brought down to 100.
    top = std::clamp(top, 3 * h / 10, std::max(3 * h / 10, h / 2));

    // Span of the 3 x 3 all-skin blocks in the upper face.
    int32_t lo = INT32_MAX, hi = -1;
    for (int32_t y = top; y <= h / 2 + 2; ++y)
        for (int32_t x = left; x <= right; ++x)
            if (allSkinBlock(mask, x, y)) {
                lo = std::min(lo, x);
                hi = std::max(hi, x);
            }
    // hi stays -1 when no block was found, and the column estimates are kept.
    if (hi >= 0) {
        left = lo;
        right = hi;
    }
    // For w = 160 the width is at least 96 and the centre lies in 75..85. A span of 40..100
    // becomes centre 75 and width 96, hence 27..123.
    const int32_t width = std::max(right - left, 3 * w / 5);
    const int32_t centre = std::clamp((left + right) / 2, 15 * w / 32, std::max(15 * w / 32, 17 * w / 32));
    left = centre - width / 2;
    right = left + width;
    const int32_t bottom = 9 * h / 10;

    const int64_t ox = box[0], oy = box[1];
    // Limiting to a quarter of the int32_t range leaves room to add or subtract two of these
    // values without overflow.
    auto fit = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 4, INT32_MAX / 4)); };
    return faceShapeParabolaQ16(fit(oy + top), fit(oy + bottom), fit(ox + left), fit(ox + right), raster, boxOut);
}

// Starts from a copy of reference and replaces its non-skin pixels, in the rows both boxes share,
// with the shifted source. The caller owns the returned raster; null means bad input or a failed
// step.
RasterImage* maskTransferShifted(memCtx ctx, const int32_t box[4], const RasterImage* source,
                                 const RasterImage* reference)
{
    if (!box || !isMask(source) || !isMask(reference) || source->width != reference->width ||
        source->height != reference->height)
        return nullptr;
    const int32_t w = reference->width, h = reference->height;
    RasterImage* out = rasterClone(ctx, reference);
    RasterImage* eroded = rasterClone(ctx, source);
    // Either clone may have failed while the other exists, so both are released.
    if (!out || !eroded || rasterErodeCross(ctx, eroded, 5) != ENGINE_OK) {
        rasterFree(ctx, &out);
        rasterFree(ctx, &eroded);
        return nullptr;
    }
    int32_t refBox[4];
    (void)maskBoundingBox(reference, refBox);
    int32_t meanX = -1, meanY = -1;
    (void)maskCentroid(source, 255, &meanX, &meanY);
    // The shift is applied when reading: with mean column 90 and box centre 80, d is 10 and output
    // column 80 reads source column 90. Without a mean column nothing is shifted.
    const int64_t d = meanX < 0 ? 0 : int64_t(meanX) - (int64_t(box[0]) + box[2]) / 2;
    const int32_t y0 = std::max({refBox[1], box[1], 0}), y1 = std::min({refBox[3], box[3], h - 1});
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Skin of the reference always survives; any other value in these rows is overwritten,
            // with 0 where the shifted column leaves the source.
            if (*px(reference, x, y) == 255)
                continue;
            const int64_t sx = x + d;
            *px(out, x, y) = (sx >= 0 && sx < w) ? *px(source, static_cast<int32_t>(sx), y) : 0;
        }
    // Covers all rows and uses the eroded source at its unshifted place. The core of the source
    // that ended up as 0 is marked 128, the value graphCutSkinModel treats as undecided.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (*px(reference, x, y) == 0 && *px(out, x, y) == 0 && *px(eroded, x, y) == 255)
                *px(out, x, y) = 128;
    rasterFree(ctx, &eroded);
    return out;
}
