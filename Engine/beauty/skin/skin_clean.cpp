// Clean-up of a face's 0/255 skin mask: run pruning, choice of the face's own
// regions, hole filling, closing and smoothing with re-thresholding.
#include "skin_masker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

inline uint8_t& px(RasterImage* r, int32_t x, int32_t y)
{
    return r->data[static_cast<ptrdiff_t>(y) * r->stride + x];
}

// Callers index the result with y * width + x, so 32-bit rows must be packed without padding.
inline uint32_t* cellsOf(RasterImage* r)
{
    return reinterpret_cast<uint32_t*>(r->data);
}

// Equal data pointers return at once: maskSelectFaceRegions prunes in place, and memcpy must not
// be given overlapping memory. Otherwise each row is copied through its own stride, so the padding
// may differ.
void copyPixels(const RasterImage* src, RasterImage* dst)
{
    if (src->data == dst->data)
        return;
    for (int32_t y = 0; y < src->height; ++y)
        std::memcpy(dst->data + static_cast<ptrdiff_t>(y) * dst->stride,
                    src->data + static_cast<ptrdiff_t>(y) * src->stride,
                    static_cast<size_t>(src->width) * static_cast<size_t>(src->channels) *
                        static_cast<size_t>(src->depth / 8));
}

} // namespace

// Turns a box, a point or both in quarter steps so that later tests can treat larger y as further
// down the face. Either pointer may be null. W and H are the frame size before the turn, and rolls
// outside the three ranges change nothing.
void rotateBoxToUpright(int32_t roll, int32_t W, int32_t H, int32_t box[4], int32_t point[2])
{
    const int32_t x0 = box ? box[0] : 0, y0 = box ? box[1] : 0, x1 = box ? box[2] : 0, y1 = box ? box[3] : 0;
    if (roll >= 46 && roll <= 135) {
        if (box) {
            // The corners trade places so that the first stays the smaller one. In a 200 by 100
            // frame the box (10,20,30,60) becomes (39,10,79,30), and the point (10,20) becomes
            // (79,10).
            box[0] = H - 1 - y1;
            box[1] = x0;
            box[2] = H - 1 - y0;
            box[3] = x1;
        }
        if (point) {
            const int32_t x = point[0], y = point[1];
            point[0] = H - 1 - y;
            point[1] = x;
        }
    } else if (roll >= 136 && roll <= 225) {
        if (box) {
            box[0] = W - 1 - x1;
            box[1] = H - 1 - y1;
            box[2] = W - 1 - x0;
            box[3] = H - 1 - y0;
        }
        if (point) {
            point[0] = W - 1 - point[0];
            point[1] = H - 1 - point[1];
        }
    } else if (roll >= 226 && roll <= 315) {
        if (box) {
            // The quarter turn in the opposite direction: in a 200 by 100 frame the point (10,20)
            // becomes (20,189).
            box[0] = y0;
            box[1] = W - 1 - x1;
            box[2] = y1;
            box[3] = W - 1 - x0;
        }
        if (point) {
            const int32_t x = point[0], y = point[1];
            point[0] = y;
            point[1] = W - 1 - x;
        }
    }
}

// Clears short runs of 255, first along rows and then along columns, so the column pass sees what
// the row pass removed. The band holds left, top and right limits; there is no lower limit.
EngineStatus maskPruneRuns(RasterImage* mask, const int32_t band[3], int32_t minLength)
{
    if (!mask || !band || !mask->data)
        return SKIN_ERR_ARG;
    const int32_t w = mask->width, h = mask->height;
    for (int32_t y = 0; y < h; ++y) {
        int32_t x = 0;
        while (x < w) {
            if (px(mask, x, y) != 255) {
                ++x;
                continue;
            }
            int32_t e = x;
            while (e < w && px(mask, e, y) == 255)
                ++e;
            const int32_t len = e - x;
            // A run that reaches the right frame edge is kept whatever its length, since it may go
            // on outside the picture.
            if (e < w) {
                // The end e is exclusive. With minLength 5 and a left limit of 40, a run over
                // columns 10 to 13 is cleared, while a run of 4 inside the band stays. A single
                // pixel is cleared in both places.
                const bool far = e < band[0] || x > band[2] || y < band[1];
                if (len == 1 || (len < minLength && far))
                    for (int32_t k = x; k < e; ++k)
                        px(mask, k, y) = 0;
            }
            x = e;
        }
    }
    for (int32_t x = 0; x < w; ++x) {
        int32_t y = 0;
        while (y < h) {
            if (px(mask, x, y) != 255) {
                ++y;
                continue;
            }
            int32_t e = y;
            while (e < h && px(mask, x, e) == 255)
                ++e;
            const int32_t len = e - y;
            if (e < h) {
                // Columns are judged only by the side limits. The top limit applies to the row
                // pass alone.
                const bool far = x < band[0] || x > band[2];
                if (len == 1 || (len < minLength && far))
                    for (int32_t k = y; k < e; ++k)
                        px(mask, x, k) = 0;
            }
            y = e;
        }
    }
    return ENGINE_OK;
}

// Derives the band from the box or the landmarks and prunes a copy in dst; src and dst may be the
// same raster. The arguments are checked before the copy, so dst is unchanged on error.
EngineStatus maskPruneRunsByFace(const RasterImage* src, const int32_t b[4], int32_t mode, const int32_t* lm,
                                 RasterImage* dst)
{
    if (!src || !b || !dst || src->size != dst->size || !src->data || !dst->data)
        return SKIN_ERR_ARG;
    if ((mode == 1 || mode == 2) && !lm)
        return SKIN_ERR_ARG;
    copyPixels(src, dst);
    int32_t band[3], minLength;
    if (mode == 0) {
        band[0] = b[0];
        // Extends the band a fifth of the box height above the box: a box from 50 to 150 gives a
        // top of 30. The clamp keeps it inside the frame.
        band[1] = std::max(b[1] - (b[3] - b[1]) / 5, 0);
        band[2] = b[2];
        minLength = 4;
    } else if (mode == 1) {
        band[0] = lm[2 * 12];
        // Mirrors point 14 about point 2 to estimate how far up the band must reach. With point 2
        // at y 120 and point 14 at y 200 the top is 40.
        band[1] = std::max(2 * lm[2 * 2 + 1] - lm[2 * 14 + 1], 0);
        band[2] = lm[2 * 13];
        minLength = 5;
    } else if (mode == 2) {
        band[0] = lm[2 * 1];
        // The same mirroring for the 95-point layout, with points 21 and 9 for the top and points
        // 1 and 17 for the sides.
        band[1] = std::max(2 * lm[2 * 21 + 1] - lm[2 * 9 + 1], 0);
        band[2] = lm[2 * 17];
        minLength = 5;
    } else {
        // An unknown mode still leaves a plain copy in dst and counts as success.
        return ENGINE_OK;
    }
    return maskPruneRuns(dst, band, minLength);
}

// Picks the region that covers most of the face box, then keeps others only if their position fits
// the rules of regionMode or the landmarks. The rest is cleared. The position tests run in upright
// coordinates, while labels and pixels stay in image coordinates.
EngineStatus maskSelectFaceRegions(memCtx ctx, RasterImage* mask, int32_t regionMode, int32_t runMode,
                                   const SkinFace* face)
{
    if (!mask || !face)
        return SKIN_ERR_NULL;
    const int32_t w = mask->width, h = mask->height;
    RasterImage* copy = rasterCreate(ctx, w, h, 32, 1);
    RasterImage* labels = rasterCreate(ctx, w, h, 32, 1);
    if (!copy || !labels) {
        rasterFree(ctx, &copy);
        rasterFree(ctx, &labels);
        return ENGINE_ERR_NO_MEMORY;
    }
    const int32_t faceBox[4] = {face->x0, face->y0, face->x1, face->y1};
    // Run modes 1 and 2 without landmarks leave the mask unpruned.
    (void)maskPruneRunsByFace(mask, faceBox, runMode, face->points, mask);
    rasterWiden(mask, copy);
    RegionStats* rec = nullptr;
    const int32_t n = labelRegions(ctx, copy, 0, labels, &rec);
    // With no regions there is nothing to choose, and the mask stays as pruned. rec is released
    // with std::free, unlike the memory taken from the context; keep the two apart.
    if (n <= 0 || !rec) {
        std::free(rec);
        rasterFree(ctx, &copy);
        rasterFree(ctx, &labels);
        return ENGINE_OK;
    }
    const int32_t x0 = face->x0, y0 = face->y0, x1 = face->x1, y1 = face->y1;
    int32_t cand[3] = {-1, -1, -1};
    for (int32_t i = 0; i < n; ++i) {
        const RegionStats& r = rec[i];
        if (!(r.left < x1 && r.right > x0 && r.top < y1 && r.bottom > y0))
            continue;
        // Keeps the indexes of the three largest regions that touch the box, in falling order.
        // Sizes 50, 80, 60 lead to 0, then 1,0, then 1,2,0. On equal size the earlier region stays
        // ahead.
        for (int k = 0; k < 3; ++k) {
            if (cand[k] < 0 || r.pixelCount > rec[cand[k]].pixelCount) {
                for (int m = 2; m > k; --m)
                    cand[m] = cand[m - 1];
                cand[k] = i;
                break;
            }
        }
    }
    const uint32_t* lab = cellsOf(labels);
    // Size alone does not decide: the pixels inside the box do, so a large background area that
    // only brushes the box loses. A tie goes to the larger candidate, and region 0 is used if none
    // has pixels inside.
    int32_t chosen = 0, bestInside = 0;
    for (int k = 0; k < 3; ++k) {
        if (cand[k] < 0)
            continue;
        const RegionStats& r = rec[cand[k]];
        int32_t inside = 0;
        for (int32_t y = std::max(r.top, y0); y < std::min(r.bottom, y1); ++y)
            for (int32_t x = std::max(r.left, x0); x < std::min(r.right, x1); ++x)
                inside += lab[static_cast<ptrdiff_t>(y) * w + x] == static_cast<uint32_t>(r.label);
        if (inside > bestInside) {
            bestInside = inside;
            chosen = cand[k];
        }
    }
    // One flag per region, set for all but the chosen one; the rules below can only clear flags.
    // The final loop looks flags up by label - 1, so record i must carry label i + 1.
    int32_t* remove = static_cast<int32_t*>(memAlloc(ctx, n * 4));
    if (!remove) {
        std::free(rec);
        rasterFree(ctx, &copy);
        rasterFree(ctx, &labels);
        return ENGINE_ERR_NO_MEMORY;
    }
    for (int32_t i = 0; i < n; ++i)
        remove[i] = i != chosen;
    int32_t fb[4] = {x0, y0, x1, y1};
    rotateBoxToUpright(face->roll, w, h, fb, nullptr);
    const int32_t Wp = fb[2] - fb[0], Hp = fb[3] - fb[1];
    // Works on copies, so the records keep the image coordinates that the labels refer to.
    auto mapped = [&](const RegionStats& r, int32_t box[4], int32_t mean[2]) {
        box[0] = r.left;
        box[1] = r.top;
        box[2] = r.right;
        box[3] = r.bottom;
        mean[0] = r.centroidX;
        mean[1] = r.centroidY;
        rotateBoxToUpright(face->roll, w, h, box, mean);
    };
    int32_t cb[4], cm[2];
    mapped(rec[chosen], cb, cm);
    if (regionMode == 1 || regionMode == 2) {
        for (int32_t i = 0; i < n; ++i) {
            // Regions of up to 19 pixels cannot be kept by these rules, though the landmark test
            // below can still keep those of 11 or more.
            if (i == chosen || rec[i].pixelCount <= 19)
                continue;
            int32_t rb[4], rm[2];
            mapped(rec[i], rb, rm);
            bool keep;
            // Accepts a region just below the chosen one. For a face of 90 by 120 whose chosen
            // region ends at y 200, the centre must lie at 200 or lower and less than 30 to the
            // side, and the top must be above 212.
            if (regionMode == 1)
                keep = rm[1] >= cb[3] && std::abs(rm[0] - cm[0]) < Wp / 3 && rb[1] - cb[3] < Hp / 10;
            else
                keep = fb[0] < rm[0] && rm[0] < fb[2] && std::abs(rm[0] - cm[0]) < Wp / 2 && rb[3] - cb[1] >= -11;
            if (keep)
                remove[i] = 0;
        }
    }
    // Gives small pieces between the landmarks a second chance, whatever the regionMode. The
    // landmark bounds are found in image coordinates first and then turned as one box.
    if ((face->count == 16 || face->count == 95) && face->points) {
        int32_t lb[4] = {face->points[0], face->points[1], face->points[0], face->points[1]};
        for (int32_t k = 1; k < face->count; ++k) {
            lb[0] = std::min(lb[0], face->points[2 * k]);
            lb[1] = std::min(lb[1], face->points[2 * k + 1]);
            lb[2] = std::max(lb[2], face->points[2 * k]);
            lb[3] = std::max(lb[3], face->points[2 * k + 1]);
        }
        rotateBoxToUpright(face->roll, w, h, lb, nullptr);
        for (int32_t i = 0; i < n; ++i) {
            if (!remove[i])
                continue;
            const int32_t cnt = rec[i].pixelCount;
            int32_t rb[4], rm[2];
            mapped(rec[i], rb, rm);
            // The piece must have at least 11 pixels and less than half of the chosen region. Its
            // box may pass the sides of the landmark box by 9 pixels, but its centre must lie
            // between them.
            if (cnt >= 11 && cnt < rec[chosen].pixelCount / 2 && rb[3] >= lb[1] - 11 && rb[3] <= lb[3] - 1 &&
                rb[0] >= lb[0] - 9 && rb[2] <= lb[2] + 9 && lb[0] < rm[0] && rm[0] < lb[2])
                remove[i] = 0;
        }
    }
    uint32_t* cp = cellsOf(copy);
    // The product is taken in 64 bits. The range test on the label protects the lookup from label
    // 0 and from values beyond n.
    for (int64_t i = 0; i < int64_t(w) * h; ++i) {
        const uint32_t l = lab[i];
        if (cp[i] == 255 && l >= 1 && l <= static_cast<uint32_t>(n) && remove[l - 1])
            cp[i] = 0;
    }
    rasterNarrow(copy, mask);
    // Clears edge pixels whose inner neighbour is not skin, which removes lines one pixel thick
    // along the frame. The size tests make sure that an inner neighbour exists.
    for (int32_t y = 0; y < h && w >= 2; ++y) {
        if (px(mask, 0, y) == 255 && px(mask, 1, y) != 255)
            px(mask, 0, y) = 0;
        if (px(mask, w - 1, y) == 255 && px(mask, w - 2, y) != 255)
            px(mask, w - 1, y) = 0;
    }
    if (h >= 2)
        for (int32_t x = 0; x < w; ++x) {
            if (px(mask, x, 0) == 255 && px(mask, x, 1) != 255)
                px(mask, x, 0) = 0;
            if (px(mask, x, h - 1) == 255 && px(mask, x, h - 2) != 255)
                px(mask, x, h - 1) = 0;
        }
    memFree(ctx, remove);
    std::free(rec);
    rasterFree(ctx, &copy);
    rasterFree(ctx, &labels);
    return ENGINE_OK;
}

// Labels the areas that are not 255 when value is 0 and turns the enclosed ones into skin. The
// mask must have 32-bit cells; its width and height also set the size of the label raster.
EngineStatus maskFillHoles(memCtx ctx, RasterImage* mask32, int32_t value)
{
    if (!mask32)
        return SKIN_ERR_NULL;
    const int32_t w = mask32->width, h = mask32->height;
    RasterImage* labels = rasterCreate(ctx, w, h, 32, 1);
    if (!labels)
        return ENGINE_ERR_NO_MEMORY;
    RegionStats* rec = nullptr;
    const int32_t n = labelRegions(ctx, mask32, static_cast<uint32_t>(255 - value), labels, &rec);
    const uint32_t* lab = cellsOf(labels);
    uint32_t* m = cellsOf(mask32);
    for (int32_t i = 0; i < n && rec; ++i) {
        const RegionStats& r = rec[i];
        // An area that comes within 2 pixels of the frame counts as open background and stays. At
        // width 100 an area may reach column 97 and still be filled.
        if (r.left < 2 || r.top < 2 || r.right >= w - 2 || r.bottom >= h - 2)
            continue;
        // The bounding box can also cover parts of other areas, so each pixel is checked against
        // the label before it is filled. Right and bottom are inclusive here.
        for (int32_t y = r.top; y <= r.bottom; ++y)
            for (int32_t x = r.left; x <= r.right; ++x)
                if (lab[static_cast<ptrdiff_t>(y) * w + x] == static_cast<uint32_t>(r.label))
                    m[static_cast<ptrdiff_t>(y) * w + x] = 255;
    }
    std::free(rec);
    rasterFree(ctx, &labels);
    return ENGINE_OK;
}

// Takes the maximum over a square window and then the minimum, which closes narrow gaps without
// growing the shape. With radius 1 a gap of 2 pixels between skin areas is filled, while a gap of
// 3 comes back unchanged. A negative radius acts as 0.
EngineStatus rasterClose(memCtx ctx, RasterImage* mask, int32_t radius)
{
    if (!mask || !mask->data)
        return SKIN_ERR_NULL;
    const int32_t r = std::max(radius, 0);
    // The margin gives the growing step room beyond the frame, so that shapes at the edge are not
    // cut off before the shrinking step.
    const int32_t pw = mask->width + 2 * r, ph = mask->height + 2 * r;
    RasterImage* a = rasterCreate(ctx, pw, ph, 8, 1);
    RasterImage* b = rasterCreate(ctx, pw, ph, 8, 1);
    if (!a || !b) {
        rasterFree(ctx, &a);
        rasterFree(ctx, &b);
        return ENGINE_ERR_NO_MEMORY;
    }
    for (int32_t y = 0; y < mask->height; ++y)
        std::memcpy(&px(a, r, y + r), &px(mask, 0, y), static_cast<size_t>(mask->width));
    // The first pass goes from a to b and the second from b to a, so the result is read from a at
    // the end.
    for (int pass = 0; pass < 2; ++pass) {
        RasterImage* src = pass == 0 ? a : b;
        RasterImage* dst = pass == 0 ? b : a;
        const bool dilate = pass == 0;
        for (int32_t y = 0; y < ph; ++y)
            for (int32_t x = 0; x < pw; ++x) {
                int32_t best = dilate ? 0 : 255;
                const int32_t ya = std::max(y - r, 0), yb = std::min(y + r, ph - 1);
                const int32_t xa = std::max(x - r, 0), xb = std::min(x + r, pw - 1);
                for (int32_t yy = ya; yy <= yb; ++yy) {
                    for (int32_t xx = xa; xx <= xb; ++xx) {
                        const int32_t v = px(src, xx, yy);
                        best = dilate ? std::max(best, v) : std::min(best, v);
                        // Once the extreme value is found no other pixel can change the result, so
                        // both loops stop early.
                        if (best == (dilate ? 255 : 0))
                            break;
                    }
                    if (best == (dilate ? 255 : 0))
                        break;
                }
                px(dst, x, y) = static_cast<uint8_t>(best);
            }
    }
    for (int32_t y = 0; y < mask->height; ++y)
        std::memcpy(&px(mask, 0, y), &px(a, r, y + r), static_cast<size_t>(mask->width));
    rasterFree(ctx, &a);
    rasterFree(ctx, &b);
    return ENGINE_OK;
}

// Replaces each pixel by the mean of its window, using a table of sums so that the cost per pixel
// does not depend on the radius. Pixels closer to the frame than the radius keep their value.
EngineStatus rasterBoxMean(memCtx ctx, RasterImage* raster, int32_t radius)
{
    if (!raster || !raster->data)
        return SKIN_ERR_ARG;
    const int32_t w = raster->width, h = raster->height;
    if (w < 1 || h < 1)
        return ENGINE_OK;
    const int64_t cells = int64_t(w + 1) * (h + 1);
    // memAlloc takes a 32-bit size, so a table that would not fit is reported as lack of memory
    // before the cast.
    if (cells * 4 > INT32_MAX)
        return ENGINE_ERR_NO_MEMORY;
    uint32_t* sum = static_cast<uint32_t*>(memAlloc(ctx, static_cast<int32_t>(cells * 4)));
    if (!sum)
        return ENGINE_ERR_NO_MEMORY;
    const int32_t sw = w + 1;
    // Only the extra top row is cleared here. The loop sets the extra left cell of each row and
    // writes all the others, so no full clear is needed.
    std::memset(sum, 0, static_cast<size_t>(sw) * 4u);
    for (int32_t y = 0; y < h; ++y) {
        uint32_t rowSum = 0;
        sum[static_cast<ptrdiff_t>(y + 1) * sw] = 0;
        for (int32_t x = 0; x < w; ++x) {
            // The totals can wrap on very large rasters. The differences taken below are still
            // right, because unsigned arithmetic wraps the same way and the sum of one window fits
            // in 32 bits.
            rowSum += px(raster, x, y);
            sum[static_cast<ptrdiff_t>(y + 1) * sw + x + 1] = sum[static_cast<ptrdiff_t>(y) * sw + x + 1] + rowSum;
        }
    }
    const int32_t side = 2 * radius + 1;
    // A 16-bit fixed-point reciprocal replaces the division and rounds down. Radius 2 gives 65536
    // / 25 = 2621, so a window filled with 255 yields 254; thresholds must allow for that.
    const uint32_t m = 65536u / static_cast<uint32_t>(side * side);
    for (int32_t y = radius; y < h - radius; ++y)
        for (int32_t x = radius; x < w - radius; ++x) {
            const ptrdiff_t top = static_cast<ptrdiff_t>(y - radius) * sw, bot = static_cast<ptrdiff_t>(y + radius + 1) * sw;
            // The table is one row and one column larger than the raster, hence the + 1 on the far
            // edges. Writing into the raster during the loop is harmless, as the means come from
            // the table alone.
            const uint32_t s = sum[bot + x + radius + 1] - sum[bot + x - radius] - sum[top + x + radius + 1] +
                               sum[top + x - radius];
            px(raster, x, y) = static_cast<uint8_t>((uint64_t(s) * m) >> 16);
        }
    memFree(ctx, sum);
    return ENGINE_OK;
}

// Smooths a copy and moves each mask pixel to 255 or 0 only when the mean is clear. With radius 2
// and limits 100 and 130, 13 or more skin pixels out of 25 set it, 9 or fewer clear it, and 10 to
// 12 leave it as it was.
EngineStatus maskSmoothThreshold(memCtx ctx, RasterImage* mask, int32_t radius, int32_t iterations, int32_t low,
                                 int32_t high)
{
    if (!mask)
        return SKIN_ERR_NULL;
    if (iterations < 1)
        return ENGINE_OK;
    RasterImage* work = rasterCreate(ctx, mask->width, mask->height, 8, 1);
    if (!work)
        return ENGINE_ERR_NO_MEMORY;
    for (int32_t it = 0; it < iterations; ++it) {
        // Each round starts from the mask as the previous round left it, so the effect builds up
        // with the iterations.
        copyPixels(mask, work);
        EngineStatus st = rasterBoxMean(ctx, work, radius);
        if (st != ENGINE_OK) {
            rasterFree(ctx, &work);
            return st;
        }
        for (int32_t y = 0; y < mask->height; ++y)
            for (int32_t x = 0; x < mask->width; ++x) {
                const int32_t v = px(work, x, y);
                if (v > high)
                    px(mask, x, y) = 255;
                else if (v < low)
                    px(mask, x, y) = 0;
            }
    }
    rasterFree(ctx, &work);
    return ENGINE_OK;
}
