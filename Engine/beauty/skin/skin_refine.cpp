// Skin-masker refinement: local deviation maps, boundary fading, class
// filling, column ramps, row trimming, face shapes from the 16-point set and
// the jaw contour, colour growth, deviation refining, Otsu thresholds in a box
// and the region passes that keep, drop or add mask regions.
#include "skin_masker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Rows are addressed through stride in bytes, so padded rows work. The result points at the first
// of the pixel's interleaved 8-bit channels; x and y are not checked.
inline uint8_t* px(const RasterImage* r, int32_t x, int32_t y)
{
    return r->data + static_cast<ptrdiff_t>(y) * r->stride + static_cast<ptrdiff_t>(x) * r->channels;
}

// The row offset is added while the pointer still counts bytes, because stride is in bytes; only
// the channel offset counts in int32_t steps.
inline int32_t* cell(const RasterImage* r, int32_t x, int32_t y)
{
    return reinterpret_cast<int32_t*>(r->data + static_cast<ptrdiff_t>(y) * r->stride) +
           static_cast<ptrdiff_t>(x) * r->channels;
}

bool ok(const RasterImage* r)
{
    return r && r->data;
}

bool sameSize(const RasterImage* a, const RasterImage* b)
{
    return a->width == b->width && a->height == b->height;
}

void clearRaster(RasterImage* r)
{
    for (int32_t y = 0; y < r->height; ++y)
        std::memset(px(r, 0, y), 0, static_cast<size_t>(r->width) * static_cast<size_t>(r->channels));
}

// Window sums of |p - centre| per channel at one interior pixel.
void absDevSums(const RasterImage* c, int32_t x, int32_t y, int32_t r, int64_t sum[3])
{
    // The window is not clipped, so callers must keep x and y at least r pixels away from every
    // border. The centre itself adds zero: with r = 1 a channel sum is at most 8 * 255 = 2040.
    const uint8_t* centre = px(c, x, y);
    sum[0] = sum[1] = sum[2] = 0;
    for (int32_t dy = -r; dy <= r; ++dy)
        for (int32_t dx = -r; dx <= r; ++dx) {
            const uint8_t* p = px(c, x + dx, y + dy);
            for (int k = 0; k < 3; ++k)
                sum[k] += std::abs(p[k] - centre[k]);
        }
}

bool fitsDeviation(const RasterImage* c, const RasterImage* d, int32_t r)
{
    return c->channels == 3 && c->depth == 8 && d->depth == 32 && d->channels == 3 && sameSize(c, d) && r >= 0;
}

} // namespace

// Stores, per channel, the mean of the sums from absDevSums over the (2r+1) by (2r+1) window. The
// outer r rows and columns of d are not written and keep whatever the caller had there.
EngineStatus rasterLocalAbsDev3(memCtx, const RasterImage* c, RasterImage* d, int32_t r)
{
    if (!ok(c) || !ok(d))
        return SKIN_ERR_NULL;
    if (!fitsDeviation(c, d, r))
        return SKIN_ERR_ARG;
    const int64_t n = int64_t(2 * r + 1) * (2 * r + 1);
    // The division becomes a 16-bit fixed-point factor, rounded down, so a mean can come out one
    // lower: r = 1 gives n = 9 and q = 7281, and a sum of 90 yields 90 * 7281 >> 16 = 9. The
    // factor is nonzero only up to r = 127.
    const int64_t q = 65536 / n;
    for (int32_t y = r; y < c->height - r; ++y)
        for (int32_t x = r; x < c->width - r; ++x) {
            int64_t sum[3];
            absDevSums(c, x, y, r, sum);
            int32_t* o = cell(d, x, y);
            for (int k = 0; k < 3; ++k)
                o[k] = static_cast<int32_t>((sum[k] * q) >> 16);
        }
    return ENGINE_OK;
}

// Unlike rasterLocalAbsDev3 this stores the raw window sums, so the values scale with the window
// size. The mask gates the centre pixel alone: neighbours outside it still count, and cells of d
// whose centre is not 255 stay as they were.
EngineStatus rasterLocalAbsDevMasked(memCtx, const RasterImage* c, const RasterImage* m, RasterImage* d, int32_t r)
{
    if (!ok(c) || !ok(m) || !ok(d))
        return SKIN_ERR_NULL;
    if (!fitsDeviation(c, d, r) || !sameSize(c, m))
        return SKIN_ERR_ARG;
    for (int32_t y = r; y < c->height - r; ++y)
        for (int32_t x = r; x < c->width - r; ++x) {
            if (*px(m, x, y) != 255)
                continue;
            int64_t sum[3];
            absDevSums(c, x, y, r, sum);
            int32_t* o = cell(d, x, y);
            for (int k = 0; k < 3; ++k)
                o[k] = static_cast<int32_t>(sum[k]);
        }
    return ENGINE_OK;
}

EngineStatus maskFadeBoundary(memCtx ctx, RasterImage* m, int32_t r, int32_t levels)
{
    if (!ok(m))
        return SKIN_ERR_NULL;
    // Levels 0.4, 0.6, 0.8 (at most 0.9); each thresholds at the level below it.
    const int32_t count = std::min(levels, 3);
    for (int32_t i = 0; i < count; ++i) {
        // Edges are judged on a thresholded copy taken at the start of the pass, so darkening m
        // does not move the boundary during the scan. If a later clone fails, the earlier passes
        // have already changed m.
        RasterImage* work = rasterClone(ctx, m);
        if (!work)
            return ENGINE_ERR_NO_MEMORY;
        (void)rasterThreshold(m, work, (2 + 2 * i) * 255 / 10, 2);
        // The factors are 409, 614 and 819 over 1024, which turn 255 into 101, 152 and 203. The
        // first two lie just under the next pass's thresholds, 102 and 153, so the faded rim falls
        // below that level and the next pass can work further in.
        const int32_t factor = (4 + 2 * i) * 1024 / 10;
        for (int32_t y = 0; y < m->height; ++y)
            for (int32_t x = 0; x < m->width; ++x) {
                if (*px(work, x, y) == 0)
                    continue;
                bool edge = false;
                // Only eight points at distance r are probed, not the whole window. Points outside
                // the image are ignored, so a mask that runs off the image is not faded along that
                // side.
                for (int32_t dy = -1; dy <= 1 && !edge; ++dy)
                    for (int32_t dx = -1; dx <= 1 && !edge; ++dx) {
                        const int32_t nx = x + dx * r, ny = y + dy * r;
                        if ((dx || dy) && nx >= 0 && ny >= 0 && nx < m->width && ny < m->height)
                            edge = *px(work, nx, ny) == 0;
                    }
                if (edge) {
                    uint8_t* p = px(m, x, y);
                    *p = static_cast<uint8_t>((*p * factor) >> 10);
                }
            }
        rasterFree(ctx, &work);
    }
    return ENGINE_OK;
}

// Pass 0 gives pixels below t the mean of the pixels at or above t within a disc of radius r; pass
// 1 does the reverse. On a 0/255 mask with t = 128 this grows the bright area and then shrinks it
// again, which closes narrow dark gaps. A border of r pixels is left alone.
EngineStatus rasterFillFromOtherClass(memCtx ctx, RasterImage* ras, int32_t r, int32_t t)
{
    if (!ok(ras))
        return SKIN_ERR_NULL;
    if (r < 0)
        return SKIN_ERR_ARG;
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass reads a fresh copy: pass 1 has to see what pass 0 filled, yet within a pass a
        // new value must not feed into its neighbours' means.
        RasterImage* src = rasterClone(ctx, ras);
        if (!src)
            return ENGINE_ERR_NO_MEMORY;
        for (int32_t y = r; y < ras->height - r; ++y)
            for (int32_t x = r; x < ras->width - r; ++x) {
                const bool low = *px(src, x, y) < t;
                if (low != (pass == 0))
                    continue;
                int64_t sum = 0, n = 0;
                for (int32_t dy = -r; dy <= r; ++dy)
                    for (int32_t dx = -r; dx <= r; ++dx) {
                        if (dx * dx + dy * dy > r * r)
                            continue;
                        const int32_t v = *px(src, x + dx, y + dy);
                        if ((v < t) != low) {
                            sum += v;
                            ++n;
                        }
                    }
                // A pixel with none of the other class in reach keeps its value, which also avoids
                // dividing by zero.
                if (n > 0)
                    *px(ras, x, y) = static_cast<uint8_t>(sum / n);
            }
        rasterFree(ctx, &src);
    }
    return ENGINE_OK;
}

// Walks each column of the band downwards and replaces a dark gap (below 128) between two bright
// stretches by a linear ramp. The band leaves out a tenth of the box on either side, the top
// eighth and the lower half.
EngineStatus maskRampColumns(RasterImage* ras, const int32_t box[4])
{
    if (!ok(ras) || !box)
        return SKIN_ERR_ARG;
    const int32_t bw = box[2] - box[0], bh = box[3] - box[1];
    const int32_t x0 = std::max(box[0] + bw / 10, 0), x1 = std::min(box[2] - bw / 10, ras->width - 1);
    const int32_t y0 = std::max(box[1] + bh / 8, 0), y1 = std::min(box[3] - bh / 2, ras->height - 1);
    for (int32_t x = x0; x <= x1; ++x) {
        int32_t y = y0;
        while (y <= y1) {
            if (*px(ras, x, y) >= 128) {
                ++y;
                continue;
            }
            int32_t e = y;
            while (e <= y1 && *px(ras, x, e) < 128)
                ++e;
            // A gap that reaches the bottom of the band has no lower end value to ramp towards, so
            // it stays dark.
            if (e > y1)
                break;
            const int32_t vEnd = *px(ras, x, e);
            // Gaps that begin in the first nine rows of the band are left alone; the others ramp
            // from the value two rows above the gap to vEnd. With y = 20, e = 26, vTop = 200 and
            // vEnd = 140 the span is 8, so row 20 gets 140 + 60 * 6 / 8 = 185 and row 25 gets 147.
            if (y >= y0 + 9 && vEnd >= 129) {
                const int32_t top = y - 2, vTop = *px(ras, x, top), span = e - top;
                for (int32_t k = y; k < e; ++k)
                    *px(ras, x, k) = static_cast<uint8_t>(vEnd + (vTop - vEnd) * (e - k) / span);
            }
            y = e + 1;
        }
    }
    return ENGINE_OK;
}

// Distance from the first to the last 255 pixel of the row, holes included: pixels at columns 3
// and 10 give 8. An empty row gives 0.
static int32_t rowSpan(const RasterImage* m, int32_t y)
{
    int32_t lo = -1, hi = -1;
    for (int32_t x = 0; x < m->width; ++x)
        if (*px(m, x, y) == 255) {
            if (lo < 0)
                lo = x;
            hi = x;
        }
    return lo < 0 ? 0 : hi - lo + 1;
}

// Works on a copy in out. It first climbs from an eighth of the way down the box, looking for the
// row where the mask suddenly widens, and clears all rows above it; then it removes short runs
// from the rows near and above the box top.
EngineStatus maskTrimBelowGap(const RasterImage* m, const int32_t box[4], RasterImage* out)
{
    if (!ok(m) || !ok(out) || !box)
        return SKIN_ERR_ARG;
    if (!sameSize(m, out) || m->channels != 1 || out->channels != 1)
        return SKIN_ERR_ARG;
    for (int32_t y = 0; y < m->height; ++y)
        std::memcpy(px(out, 0, y), px(m, 0, y), static_cast<size_t>(m->width));
    const int32_t bw = box[2] - box[0], bh = box[3] - box[1];
    const int32_t start = std::min(box[1] + bh / 8, m->height - 1);
    int32_t w2 = -1, w1 = -1, cut = -1;
    for (int32_t y = start; y >= 0; y -= 2) {
        const int32_t w = rowSpan(out, y);
        // Two earlier samples are needed, hence the -1 start values. The cut comes when the span
        // grows by more than 1 twice in a row, as in 10, 12, 14, or exceeds twice the span two
        // samples back plus 2. After an empty sample, a span of 3 is enough.
        if (w2 >= 0 && ((w - w1 > 1 && w1 - w2 > 1) || w > 2 * w2 + 2)) {
            cut = y;
            break;
        }
        w2 = w1;
        w1 = w;
    }
    for (int32_t y = 0; y < cut; ++y)
        std::memset(px(out, 0, y), 0, static_cast<size_t>(out->width));
    // From the image top to a tenth of the way down the box, a run must be at least a sixth of the
    // box width: for a width of 120, runs under 20 pixels are cleared.
    const int32_t last = std::min(box[1] + bh / 10, out->height - 1), minRun = bw / 6;
    for (int32_t y = 0; y <= last; ++y) {
        int32_t x = 0;
        while (x < out->width) {
            if (*px(out, x, y) != 255) {
                ++x;
                continue;
            }
            int32_t e = x;
            while (e < out->width && *px(out, e, y) == 255)
                ++e;
            if (e - x < minRun)
                std::memset(px(out, x, y), 0, static_cast<size_t>(e - x));
            x = e;
        }
    }
    return ENGINE_OK;
}

// Draws the union of a rectangle and a parabola-bounded area into a cleared mask. The point set is
// stored as x, y pairs, and both shapes are clipped to the image while they are drawn.
EngineStatus faceShapeFrom16(const RasterImage* c, RasterImage* m, const int32_t box[4], const int32_t* p,
                             int32_t boxOut[4])
{
    if (!ok(c) || !ok(m) || !box || !p || !boxOut)
        return SKIN_ERR_NULL;
    if (!sameSize(c, m))
        return SKIN_ERR_ARG;
    auto X = [&](int i) { return p[2 * i]; };
    auto Y = [&](int i) { return p[2 * i + 1]; };
    clearRaster(m);
    const int32_t w = m->width, h = m->height;
    const int32_t browEye = Y(3) - Y(2);
    // The band between the eyes and the nose.
    const int32_t rx0 = std::max(X(0) + (X(3) - X(0)) / 5, 0), rx1 = std::min(X(7) - (X(7) - X(4)) / 5, w - 1);
    const int32_t ry0 = std::max(Y(3) + browEye / 3, 0), ry1 = std::min(Y(15), h - 1);
    for (int32_t y = ry0; y <= ry1; ++y)
        for (int32_t x = rx0; x <= rx1; ++x)
            *px(m, x, y) = 255;
    // The cheeks and the chin under a parabola through the chin.
    const int64_t chinX = X(14), chinY = Y(14);
    // The half width is the smaller horizontal distance from point 14 to points 12 and 13, less a
    // sixth of the span from point 0 to point 3. If it turns out negative, no column passes the
    // test below and only the rectangle remains.
    const int64_t half = std::min(std::llabs(chinX - X(12)), std::llabs(chinX - X(13))) - (X(3) - X(0)) / 6;
    // Curvature in 1/4096 units, chosen so that the edge passes through chinY at the centre and
    // close to Y(15) at the half width; the + 1 prevents a division by zero. With chinY = 200,
    // Y(15) = 140 and half = 50, k is -98: the centre column fills down to 200, the outermost down
    // to 140.
    const int64_t k = ((int64_t(Y(15)) - chinY) * 4096) / (half * half + 1);
    for (int32_t y = std::max(Y(3) + browEye / 2, 0); y <= std::min(Y(14), h - 1); ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int64_t d = x - chinX;
            if (std::llabs(d) <= half && (y - chinY) * 4096 <= k * d * d)
                *px(m, x, y) = 255;
        }
    (void)maskBoundingBox(m, boxOut);
    // boxOut has been filled by now, so it describes the drawn shape as it was before this
    // weighting.
    return maskLevelWeight(c, m, 1);
}

// Fills each column between points 1 and 17 from the height of point 1 down to the contour,
// interpolated linearly. The points must run from left to right, because the segment index only
// moves forward.
EngineStatus faceShapeFromContour(memCtx, const RasterImage* c, RasterImage* m, const int32_t* points,
                                  int32_t boxOut[4])
{
    if (!ok(c) || !ok(m) || !points || !boxOut)
        return SKIN_ERR_NULL;
    if (!sameSize(c, m))
        return SKIN_ERR_ARG;
    int32_t x[19], y[19];
    for (int i = 0; i < 19; ++i) {
        x[i] = points[2 * i];
        y[i] = points[2 * i + 1];
    }
    // Moves mirrored pairs towards each other by a twentieth of their distance: 100 and 300 become
    // 110 and 290. Point 9, the middle one, has no partner and stays put.
    for (int i = 0; i < 9; ++i) {
        const int32_t pull = (x[18 - i] - x[i]) / 20;
        x[i] += pull;
        x[18 - i] -= pull;
    }
    clearRaster(m);
    int32_t seg = 1;
    for (int32_t cx = x[1]; cx <= x[17]; ++cx) {
        // The limit of 16 keeps seg + 1 at 17 or below, so the two end points are never used as a
        // segment end.
        while (seg < 16 && cx > x[seg + 1])
            ++seg;
        const int32_t dx = x[seg + 1] - x[seg];
        // Points that share a column would divide by zero; the lower of the two, with the larger
        // y, is taken instead.
        const int32_t bottom = dx > 0 ? y[seg] + (y[seg + 1] - y[seg]) * (cx - x[seg]) / dx : std::max(y[seg], y[seg + 1]);
        // Columns off the image are skipped only after seg has advanced, so the segment is right
        // when the first visible column is reached.
        if (cx < 0 || cx >= m->width)
            continue;
        for (int32_t cy = std::max(y[1], 0); cy <= std::min(bottom, m->height - 1); ++cy)
            *px(m, cx, cy) = 255;
    }
    // This box comes from the contour points rather than from the drawn pixels, and it is not
    // clipped to the image.
    boxOut[0] = x[1];
    boxOut[1] = y[1];
    boxOut[2] = x[17];
    boxOut[3] = y[9];
    return maskLevelWeight(c, m, 1);
}

// Adds pixels to the mask and never removes any. Both ends of the rectangle are inclusive and are
// clipped here, so callers may pass coordinates outside the image.
static void growRect(const RasterImage* c, RasterImage* m, const ColorStats& s, int32_t x0, int32_t y0, int32_t x1,
                     int32_t y1, const int32_t f[3])
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, c->width - 1);
    y1 = std::min(y1, c->height - 1);
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const uint8_t* p = px(c, x, y);
            bool near = true;
            // Every channel must have its squared distance from the mean below f times the
            // variance: factor 6 and variance 100 accept differences up to 24. The comparison is
            // strict, so a channel with zero variance accepts nothing.
            for (int k = 0; k < 3 && near; ++k)
                near = int64_t(p[k] - s.v[k]) * (p[k] - s.v[k]) < int64_t(f[k]) * s.v[3 + k];
            if (near)
                *px(m, x, y) = 255;
        }
}

EngineStatus rasterGrowByStats(const RasterImage* c, RasterImage* m, const int32_t face[4], const int32_t region[4],
                               int32_t layout, const int32_t* p)
{
    if (!ok(c) || !ok(m) || !face || !region || (layout != 0 && !p))
        return SKIN_ERR_NULL;
    if (!sameSize(c, m))
        return SKIN_ERR_ARG;
    ColorStats s{};
    // The colour statistics are taken once from the mask as it came in, so pixels added by the
    // first strip do not widen the gate for the second.
    EngineStatus st = rasterColorStats(c, m, 255, &s);
    if (st != ENGINE_OK)
        return st;
    const int32_t faceH = face[3] - face[1];
    // Factors per channel; the strip above the region is held to a tighter gate in the second and
    // third channels than the one below.
    const int32_t below[3] = {6, 3, 3}, above[3] = {6, 2, 2};
    growRect(c, m, s, region[0], region[3], region[2], region[3] + faceH, below);
    auto X = [&](int i) { return p[2 * i]; };
    auto Y = [&](int i) { return p[2 * i + 1]; };
    // The upper strip depends on the layout: the face box for 0, fixed points for 16 and 95. Any
    // other value leaves just the strip below. For 16 the top lies one and a half times the gap
    // between points 2 and 3 above point 2, so heights 100 and 120 start it at 70.
    if (layout == 0)
        growRect(c, m, s, region[0], std::max(face[1] - faceH / 5, 0), region[2], region[1], above);
    else if (layout == 16)
        growRect(c, m, s, (X(1) + X(2)) / 2, std::max(int32_t(Y(2) - 1.5 * (Y(3) - Y(2))), 0), (X(5) + X(6)) / 2,
                 Y(3), above);
    else if (layout == 95)
        growRect(c, m, s, X(20), std::max(2 * Y(21) - Y(45), 0), X(33), Y(64), above);
    return ENGINE_OK;
}

// Erodes a copy of src, checks it against the colour image converted to YUV, and copies the result
// to m. The source mask itself is left unmodified.
EngineStatus maskRefineByDeviation(memCtx ctx, const RasterImage* c, const RasterImage* src, RasterImage* m)
{
    if (!ok(c) || !ok(src) || !ok(m))
        return SKIN_ERR_NULL;
    if (!sameSize(c, src) || !sameSize(c, m) || c->channels != 3 || src->channels != 1 || m->channels != 1)
        return SKIN_ERR_ARG;
    RasterImage* yuv = rasterCreate(ctx, c->width, c->height, 8, 3);
    RasterImage* eroded = rasterClone(ctx, src);
    if (!yuv || !eroded) {
        rasterFree(ctx, &yuv);
        rasterFree(ctx, &eroded);
        return ENGINE_ERR_NO_MEMORY;
    }
    bgrToYuv444(c->data, uint32_t(c->stride), yuv->data, uint32_t(yuv->stride), uint32_t(c->width),
                uint32_t(c->height));
    EngineStatus st = rasterErodeCross(ctx, eroded, 2);
    if (st == ENGINE_OK)
        st = maskBoxDeviation(yuv, eroded, 2);
    // m is written only when both steps succeeded; after an error it still holds its old content.
    if (st == ENGINE_OK)
        for (int32_t y = 0; y < m->height; ++y)
            std::memcpy(px(m, 0, y), px(eroded, 0, y), static_cast<size_t>(m->width));
    rasterFree(ctx, &yuv);
    rasterFree(ctx, &eroded);
    return st;
}

// Keeps the first pixel of each factor by factor block, without averaging. The result is built in
// a local image and assigned at the end, so dst is untouched on failure; whatever planes it
// pointed to before are not freed here.
EngineStatus fmtImageDecimate24(memCtx ctx, int32_t factor, const FormatImage* src, FormatImage* dst)
{
    if (!src || !dst || !src->plane[0])
        return SKIN_ERR_NULL;
    if (factor < 1 || (src->format != 16 && src->format != 32))
        return SKIN_ERR_ARG;
    // Rounds down, so leftover columns and rows are dropped: width 641 with factor 2 gives 320.
    // This also keeps the last sampled pixel inside the source.
    const int32_t w = src->width / factor, h = src->height / factor;
    if (w < 1 || h < 1)
        return SKIN_ERR_ARG;
    FormatImage out{};
    EngineStatus st = fmtImageAlloc(ctx, &out, 16, w, h);
    if (st != ENGINE_OK)
        return st;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = src->plane[0] + static_cast<ptrdiff_t>(y) * factor * src->stride[0];
        uint8_t* d = out.plane[0] + static_cast<ptrdiff_t>(y) * out.stride[0];
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(d + 3 * x, s + static_cast<ptrdiff_t>(3) * x * factor, 3);
    }
    *dst = out;
    return ENGINE_OK;
}

// Equal strides are required because the two copy functions below move the whole plane, padding
// included, with one memcpy.
[[nodiscard]] static EngineStatus planeFits(const FormatImage* img, const RasterImage* r)
{
    if (!img || !r || !img->plane[0] || !r->data)
        return SKIN_ERR_NULL;
    if (img->width != r->width || img->height != r->height || img->stride[0] != r->stride)
        return SKIN_ERR_ARG;
    return ENGINE_OK;
}

EngineStatus fmtPlaneToRaster(const FormatImage* src, RasterImage* raster)
{
    EngineStatus st = planeFits(src, raster);
    if (st == ENGINE_OK)
        std::memcpy(raster->data, src->plane[0], static_cast<size_t>(raster->stride) * size_t(raster->height));
    return st;
}

EngineStatus rasterToFmtPlane(const RasterImage* raster, FormatImage* dst)
{
    EngineStatus st = planeFits(dst, raster);
    if (st == ENGINE_OK)
        std::memcpy(dst->plane[0], raster->data, static_cast<size_t>(raster->stride) * size_t(raster->height));
    return st;
}

// Returns a new raster that the caller must free, or null on mismatched input or lack of memory.
// Only pixels that are exactly 255 in both masks are cleared; other values of a carry over.
RasterImage* rasterMaskAndNot(memCtx ctx, const RasterImage* a, const RasterImage* b)
{
    if (!ok(a) || !ok(b) || !sameSize(a, b) || a->depth != 8 || a->channels != 1 || b->depth != 8 ||
        b->channels != 1)
        return nullptr;
    RasterImage* out = rasterClone(ctx, a);
    if (!out)
        return nullptr;
    for (int32_t y = 0; y < a->height; ++y)
        for (int32_t x = 0; x < a->width; ++x)
            if (*px(a, x, y) == 255 && *px(b, x, y) == 255)
                *px(out, x, y) = 0;
    return out;
}

// Finds the grey level that best splits the masked pixels of the box, and when the split is strong
// keeps only the brighter part in out. Without a strong split, out is not written at all. The
// return value is the threshold, -1 if no split qualified, or an error status.
int32_t otsuBoxThreshold(memCtx, const RasterImage* g, const RasterImage* m, const int32_t box[4], int32_t flag,
                         RasterImage* out, int32_t* score)
{
    if (!ok(g) || !ok(m) || !ok(out) || !box)
        return SKIN_ERR_ARG;
    if (!sameSize(g, m) || !sameSize(g, out))
        return SKIN_ERR_ARG;
    const int32_t x0 = box[0], y0 = box[1], x1 = box[2], y1 = box[3];
    // The box is inclusive and must stop short of the last column and row of the image.
    if (x0 < 0 || y0 < 0 || x1 >= g->width - 1 || y1 >= g->height - 1 || x1 < x0 || y1 < y0)
        return ENGINE_ERR_NULL_ARG;
    int64_t hist[256] = {}, total = 0;
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            if (*px(m, x, y) == 255) {
                ++hist[*px(g, x, y)];
                ++total;
            }
    if (total == 0)
        return ENGINE_ERR_NULL_ARG;
    float best = 0.0f;
    int32_t threshold = -1;
    int64_t n0 = 0, s0 = 0, all = 0;
    for (int32_t v = 0; v < 256; ++v)
        all += hist[v] * v;
    // Class 0 holds the values below t, class 1 the rest. The score is p * (1 - p) times the
    // squared distance of the means: equal halves at 50 and 100 score 0.25 * 2500 = 625. Ties keep
    // the lowest t, here 51.
    for (int32_t t = 1; t <= 255; ++t) {
        n0 += hist[t - 1];
        s0 += hist[t - 1] * (t - 1);
        const int64_t n1 = total - n0;
        if (n0 == 0 || n1 == 0)
            continue;
        const float m0 = float(s0) / float(n0), m1 = float(all - s0) / float(n1), p = float(n0) / float(total);
        const float var = p * (1.0f - p) * (m0 - m1) * (m0 - m1);
        if (var > best) {
            best = var;
            if (m1 - m0 >= 6.0f || m0 - m1 >= 6.0f)
                threshold = t;
        }
    }
    if (score)
        *score = static_cast<int32_t>(best);
    // A weak split, or none, is only reported.
    if (best < 200.0f || threshold < 0)
        return threshold;
    // Lowers the split by 8 levels so that pixels slightly darker than it still count as bright;
    // the lowered value is also what gets returned. The score of 200 needed to get here implies
    // means at least 28 apart.
    threshold -= 8;
    int64_t n[2] = {0, 0}, sx[2] = {0, 0}, sy[2] = {0, 0};
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            const int c = *px(g, x, y) > threshold ? 1 : 0;
            ++n[c];
            sx[c] += x;
            sy[c] += y;
        }
    if (n[0] == 0 || n[1] == 0)
        return threshold;
    // With flag 0 the bright and dark parts must lie side by side: their centroids have to differ
    // in x, and by at least as much as in y. Both centroids cover the whole box, not just the
    // masked pixels.
    if (flag == 0) {
        const int64_t dx = sx[1] / n[1] - sx[0] / n[0], dy = sy[1] / n[1] - sy[0] / n[0];
        if (dx == 0 || std::llabs(dy) > std::llabs(dx))
            return threshold;
    }
    // out may be the same raster as m, since each mask pixel is read before it is overwritten.
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x)
            *px(out, x, y) = (*px(m, x, y) == 255 && *px(g, x, y) > threshold) ? 255 : 0;
    return threshold;
}

namespace {

// Short runs dropped from the mask in place, then its 8-connected regions
// labelled. Returns the region count (records in *rec, labels in *labels) or
// a negative status.
int32_t dropRunsAndLabel(memCtx ctx, RasterImage* m, const int32_t box[4], RasterImage** labels, RegionStats** rec)
{
    (void)maskDropShortRuns(m, box, 7);
    RasterImage* wide = rasterCreate(ctx, m->width, m->height, 32, 1);
    *labels = rasterCreate(ctx, m->width, m->height, 32, 1);
    if (!wide || !*labels) {
        rasterFree(ctx, &wide);
        rasterFree(ctx, labels);
        return ENGINE_ERR_NO_MEMORY;
    }
    rasterWiden(m, wide);
    *rec = nullptr;
    const int32_t n = labelRegions(ctx, wide, 0, *labels, rec);
    rasterFree(ctx, &wide);
    return n;
}

// Clears in out the pixels whose label is marked in drop (labels 1..n).
void clearLabelled(RasterImage* out, const RasterImage* labels, const std::vector<char>& drop)
{
    for (int32_t y = 0; y < out->height; ++y)
        for (int32_t x = 0; x < out->width; ++x) {
            const uint32_t l = static_cast<uint32_t>(*cell(labels, x, y));
            // Label 0 is background. drop has one entry more than there are regions, so labels
            // index it directly.
            if (l >= 1 && l < drop.size() && drop[l])
                *px(out, x, y) = 0;
        }
}

bool copyMask(const RasterImage* src, RasterImage* dst)
{
    if (!sameSize(src, dst) || src->channels != 1 || dst->channels != 1 || src->depth != 8 || dst->depth != 8)
        return false;
    for (int32_t y = 0; y < src->height; ++y)
        std::memcpy(px(dst, 0, y), px(src, 0, y), static_cast<size_t>(src->width));
    return true;
}

} // namespace

// Keeps every region that passes the position tests; the largest of them only supplies the column
// range returned in outLeft and outRight. If none passes, that range is the full width. The mask m
// itself loses its short runs.
EngineStatus maskKeepLargestUpperRegion(memCtx ctx, RasterImage* m, const int32_t box[4], RasterImage* out,
                                        int32_t* outLeft, int32_t* outRight)
{
    if (!ok(m) || !ok(out) || !box || !outLeft || !outRight)
        return SKIN_ERR_ARG;
    // The copy has to precede dropRunsAndLabel, which edits m. Short runs removed there carry no
    // label, so they survive in out.
    if (!copyMask(m, out))
        return SKIN_ERR_ARG;
    RasterImage* labels = nullptr;
    RegionStats* rec = nullptr;
    const int32_t n = dropRunsAndLabel(ctx, m, box, &labels, &rec);
    if (n < 0)
        return n;
    if (n == 0 || !rec) {
        std::free(rec);
        rasterFree(ctx, &labels);
        return -1;
    }
    const int32_t bw = box[2] - box[0], bh = box[3] - box[1];
    const int32_t mid0 = box[0] + bw / 10, mid1 = box[2] - bw / 10;
    const int64_t area = int64_t(m->width) * m->height;
    std::vector<char> drop(static_cast<size_t>(n) + 1, 0);
    int32_t largest = -1;
    for (int32_t i = 0; i < n; ++i) {
        const RegionStats& r = rec[i];
        // A region counts as low if its centroid is below the top eighth of the box, or if it
        // covers at least a sixtieth of the image: 4000 pixels in 600 by 400.
        const bool low = r.centroidY >= box[1] + bh / 8 || int64_t(r.pixelCount) * 60 >= area;
        const bool middle = r.left <= mid1 && r.right >= mid0;
        if (low && middle) {
            if (largest < 0 || r.pixelCount > rec[largest].pixelCount)
                largest = i;
        } else {
            drop[static_cast<size_t>(r.label)] = 1;
        }
    }
    clearLabelled(out, labels, drop);
    *outLeft = largest >= 0 ? rec[largest].left : 0;
    *outRight = largest >= 0 ? rec[largest].right : m->width;
    std::free(rec);
    rasterFree(ctx, &labels);
    return ENGINE_OK;
}

// Drops regions by position and size, then splits the remaining ones towards the sides by grey
// level. The splits happen in m, which is therefore changed along with out.
EngineStatus maskDropRegionsOutsideFace(memCtx ctx, RasterImage* m, const RasterImage* grey, const int32_t box[4],
                                        RasterImage* out, int32_t x0, int32_t x1)
{
    if (!ok(m) || !ok(grey) || !ok(out) || !box)
        return SKIN_ERR_ARG;
    if (!sameSize(m, grey) || !sameSize(m, out))
        return SKIN_ERR_ARG;
    RasterImage* labels = nullptr;
    RegionStats* rec = nullptr;
    const int32_t n = dropRunsAndLabel(ctx, m, box, &labels, &rec);
    if (n < 0)
        return n;
    if (n == 0 || !rec) {
        std::free(rec);
        rasterFree(ctx, &labels);
        return -1;
    }
    const int32_t bw = box[2] - box[0], bh = box[3] - box[1], centre = (box[0] + box[2]) / 2;
    const int64_t area = int64_t(m->width) * m->height;
    std::vector<char> drop(static_cast<size_t>(n) + 1, 0);
    for (int32_t i = 0; i < n; ++i) {
        const RegionStats& r = rec[i];
        const uint32_t label = static_cast<uint32_t>(r.label);
        // The centroid must lie within two fifths of the box width from its centre, the region
        // must cover less than a third of the image, and it must start below the top fifth of the
        // box.
        const bool keep = std::abs(r.centroidX - centre) <= 2 * bw / 5 && int64_t(r.pixelCount) * 3 < area &&
                          r.top > box[1] + bh / 5;
        if (!keep) {
            drop[label] = 1;
            continue;
        }
        bool inColumns = false;
        if (r.left <= x0 || r.right >= x1) {
            int64_t total = 0, within = 0;
            for (int32_t y = r.top; y <= r.bottom; ++y)
                for (int32_t x = r.left; x <= r.right; ++x)
                    if (static_cast<uint32_t>(*cell(labels, x, y)) == label) {
                        ++total;
                        within += x >= x0 && x <= x1;
                    }
            // A region that touches or crosses the column limits stays only if more than 95
            // percent of its pixels lie within them; exactly 95 of 100 is not enough.
            inColumns = within * 100 > total * 95;
            if (!inColumns) {
                drop[label] = 1;
                continue;
            }
        }
        // Regions wholly inside the middle two fifths of the box are kept as they are, without a
        // grey-level split.
        if (r.left >= box[0] + 3 * bw / 10 && r.right <= box[2] - 3 * bw / 10)
            continue;
        const int32_t rb[4] = {r.left, r.top, r.right, r.bottom};
        // m is both input and output here. Regions that passed the column count use flag 1 and so
        // skip the side-by-side test. If no usable split is found, m stays unchanged for this
        // region.
        otsuBoxThreshold(ctx, grey, m, rb, inColumns ? 1 : 0, m, nullptr);
    }
    copyMask(m, out);
    clearLabelled(out, labels, drop);
    std::free(rec);
    rasterFree(ctx, &labels);
    return ENGINE_OK;
}

// Aligns a copy of a with b by their centroids, takes what a has and b lacks, and adds those
// pieces to b that are small and lie within its bounds.
EngineStatus maskAddMissingRegions(memCtx ctx, const RasterImage* a, RasterImage* b)
{
    if (!ok(a) || !ok(b))
        return SKIN_ERR_NULL;
    if (!sameSize(a, b) || a->channels != 1 || b->channels != 1)
        return SKIN_ERR_ARG;
    int32_t ax = -1, ay = -1, bx = -1, by = -1;
    (void)maskCentroid(a, 255, &ax, &ay);
    (void)maskCentroid(b, 255, &bx, &by);
    if (ax < 0 || bx < 0)
        return ENGINE_OK;
    // A is moved on a copy; the caller's A stays as it was.
    RasterImage* missing = rasterClone(ctx, a);
    RasterImage* wide = rasterCreate(ctx, a->width, a->height, 32, 1);
    RasterImage* labels = rasterCreate(ctx, a->width, a->height, 32, 1);
    // Shifts by the centroid difference: a at (120, 80) and b at (125, 78) give a shift of 5 and
    // -2.
    EngineStatus st = (missing && wide && labels) ? rasterShift(ctx, missing, bx - ax, by - ay) : ENGINE_ERR_NO_MEMORY;
    RegionStats* rec = nullptr;
    int32_t n = 0;
    if (st == ENGINE_OK) {
        for (int32_t y = 0; y < b->height; ++y)
            for (int32_t x = 0; x < b->width; ++x) {
                uint8_t* p = px(missing, x, y);
                *p = (*p == 255 && *px(b, x, y) != 255) ? 255 : 0;
            }
        (void)maskPruneShortRuns(missing, 5);
        rasterWiden(missing, wide);
        n = labelRegions(ctx, wide, 0, labels, &rec);
    }
    if (st == ENGINE_OK && n > 0 && rec) {
        int32_t bb[4];
        (void)maskBoundingBox(b, bb);
        const int64_t area = int64_t(bb[2] - bb[0] + 1) * (bb[3] - bb[1] + 1);
        std::vector<char> add(static_cast<size_t>(n) + 1, 0);
        for (int32_t i = 0; i < n; ++i) {
            const RegionStats& r = rec[i];
            // A piece may stick out of b's box by 4 columns at the sides but must lie strictly
            // between its top and bottom, and needs less than a fifth of the box area: under 2400
            // pixels for 100 by 120.
            add[static_cast<size_t>(r.label)] = r.left >= bb[0] - 4 && r.right <= bb[2] + 4 && r.top > bb[1] &&
                                                r.bottom < bb[3] && int64_t(r.pixelCount) * 5 < area;
        }
        for (int32_t y = 0; y < b->height; ++y)
            for (int32_t x = 0; x < b->width; ++x) {
                const uint32_t l = static_cast<uint32_t>(*cell(labels, x, y));
                if (l >= 1 && l < add.size() && add[l])
                    *px(b, x, y) = 255;
            }
    }
    std::free(rec);
    rasterFree(ctx, &missing);
    rasterFree(ctx, &wide);
    rasterFree(ctx, &labels);
    return st;
}
