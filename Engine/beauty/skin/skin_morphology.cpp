// Skin-masker morphology on rasters: distance maps, trimaps, run pruning,
// uncertain bands and cross-shaped erosion, dilation and closing; beside them
// the raster conversions and moves, colour statistics and histograms, blob
// statistics, the box and parabola face shapes and two-class clustering that
// the masker's passes run with them.
#include "skin_masker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Gives the address of a pixel's first channel. The row offset is widened to ptrdiff_t before it
// is multiplied, so a big raster does not overflow 32 bits. Nothing is range-checked, so x and y
// must already lie inside the raster.
inline uint8_t* px(const RasterImage* r, int32_t x, int32_t y)
{
    return r->data + static_cast<ptrdiff_t>(y) * r->stride + static_cast<ptrdiff_t>(x) * r->channels;
}

// Steps by width rather than by stride, so it suits only one-channel 32-bit rasters whose rows
// follow each other without padding.
inline int32_t& cell(RasterImage* r, int32_t x, int32_t y)
{
    return reinterpret_cast<int32_t*>(r->data)[static_cast<ptrdiff_t>(y) * r->width + x];
}

// Channels and depth are not compared, so a caller that depends on them has to test them itself.
bool sameSize(const RasterImage* a, const RasterImage* b)
{
    return a && b && a->data && b->data && a->width == b->width && a->height == b->height;
}

// The value is clamped to the unsigned 32-bit range before the narrowing cast, which would
// otherwise wrap a large sum. Zero and negative input give 0.
int32_t isqrt64(int64_t v)
{
    return v <= 0 ? 0 : static_cast<int32_t>(intSqrtRound(static_cast<uint32_t>(std::min<int64_t>(v, 0xFFFFFFFFll))));
}

} // namespace

// The weights are the usual luma shares of blue, green and red in 16-bit fixed point, applied to
// channels 0, 1 and 2. They add up to 65535, not 65536, so the result cannot exceed a byte and
// pure white becomes 254: 255 * 65535 >> 16.
EngineStatus rasterToGrey(const RasterImage* c, RasterImage* g)
{
    if (!sameSize(c, g) || c->channels != 3)
        return SKIN_ERR_ARG;
    for (int32_t y = 0; y < c->height; ++y)
        for (int32_t x = 0; x < c->width; ++x) {
            const uint8_t* p = px(c, x, y);
            *px(g, x, y) = static_cast<uint8_t>((p[0] * 7471u + p[1] * 38469u + p[2] * 19595u) >> 16);
        }
    return ENGINE_OK;
}

// Walks width * channels bytes per row, so every channel is inverted alike. Each output byte
// depends only on the input byte at the same place, so s and d may be the same raster.
EngineStatus rasterInvert(const RasterImage* s, RasterImage* d)
{
    if (!sameSize(s, d) || s->channels != d->channels)
        return SKIN_ERR_ARG;
    for (int32_t y = 0; y < s->height; ++y)
        for (int32_t x = 0; x < s->width * s->channels; ++x)
            d->data[static_cast<ptrdiff_t>(y) * d->stride + x] =
                static_cast<uint8_t>(255 - s->data[static_cast<ptrdiff_t>(y) * s->stride + x]);
    return ENGINE_OK;
}

// The two rasters are aligned at the top left corner and may differ in size. A larger destination
// gets fill in every channel to the right of and below the source; a smaller one cuts the source
// off.
EngineStatus rasterPadCopy(RasterImage* d, const RasterImage* s, int32_t fill)
{
    if (!d || !s || !d->data || !s->data || d->channels != s->channels)
        return SKIN_ERR_ARG;
    const int32_t c = d->channels;
    for (int32_t y = 0; y < d->height; ++y)
        for (int32_t x = 0; x < d->width; ++x)
            for (int32_t k = 0; k < c; ++k)
                px(d, x, y)[k] = (x < s->width && y < s->height) ? px(s, x, y)[k] : static_cast<uint8_t>(fill);
    return ENGINE_OK;
}

// Positive dx moves the content right and positive dy moves it down. With dx = 2, column 5 takes
// the old column 3, while columns 0 and 1 have no source and become 0.
EngineStatus rasterShift(memCtx ctx, RasterImage* r, int32_t dx, int32_t dy)
{
    if (!r || !r->data)
        return SKIN_ERR_ARG;
    // Reading from a clone is needed because the loop overwrites r in place; without it a shift to
    // the right would pick up pixels that were already moved.
    RasterImage* copy = rasterClone(ctx, r);
    if (!copy)
        return ENGINE_ERR_NO_MEMORY;
    for (int32_t y = 0; y < r->height; ++y)
        for (int32_t x = 0; x < r->width; ++x) {
            const int32_t sx = x - dx, sy = y - dy;
            const bool in = sx >= 0 && sy >= 0 && sx < r->width && sy < r->height;
            for (int32_t k = 0; k < r->channels; ++k)
                px(r, x, y)[k] = in ? px(copy, sx, sy)[k] : 0;
        }
    rasterFree(ctx, &copy);
    return ENGINE_OK;
}

void rotatePointsToUpright(int32_t roll, int32_t w, int32_t h, int32_t* pts, int32_t count)
{
    // Points are stored as x, y pairs, hence the step of two. Each goes through the box rotation
    // with no box given, and a null pts ends the loop before it starts.
    for (int32_t i = 0; pts && i < count; ++i)
        rotateBoxToUpright(roll, w, h, nullptr, pts + 2 * i);
}

// Works in two passes over the pixels whose mask equals value: the first sums the channels for
// v[0..2], the second sums squared deviations from those whole-number means for v[3..5]. The mask
// is read at the image's own coordinates.
EngineStatus rasterColorStats(const RasterImage* c, const RasterImage* m, int32_t value, ColorStats* out)
{
    if (!c || !m || !out || !c->data || !m->data)
        return SKIN_ERR_ARG;
    if (c->height < 3)
        return SKIN_ERR_EMPTY_FACE_BOX;
    int64_t sum[3] = {0, 0, 0}, n = 0;
    // The outermost ring of pixels is left out of both passes, and the two loops must keep the
    // same limits so that sums and deviations cover the same n pixels. An image under three pixels
    // wide selects nothing and ends in the empty-box error.
    for (int32_t y = 1; y + 1 < c->height; ++y)
        for (int32_t x = 1; x + 1 < c->width; ++x)
            if (*px(m, x, y) == value) {
                for (int k = 0; k < 3; ++k)
                    sum[k] += px(c, x, y)[k];
                ++n;
            }
    if (n == 0)
        return SKIN_ERR_EMPTY_FACE_BOX;
    const int64_t inv = 65536 / n;
    int64_t mean[3], sq[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
        mean[k] = (sum[k] * inv) >> 16;
    for (int32_t y = 1; y + 1 < c->height; ++y)
        for (int32_t x = 1; x + 1 < c->width; ++x)
            if (*px(m, x, y) == value)
                for (int k = 0; k < 3; ++k) {
                    const int64_t d = px(c, x, y)[k] - mean[k];
                    sq[k] += d * d;
                }
    for (int k = 0; k < 3; ++k) {
        out->v[k] = static_cast<int32_t>(mean[k]);
        out->v[3 + k] = static_cast<int32_t>(std::min<int64_t>((sq[k] * inv) >> 16, INT32_MAX));
    }
    return ENGINE_OK;
}

// Unlike the masked version this takes in the border pixels and divides by n directly. Means are
// truncated before the deviations are taken: channel values 10 and 13 give mean 11, squares 1 and
// 4, and a stored spread of 5 / 2 = 2.
EngineStatus rasterColorStatsAll(const RasterImage* c, ColorStats* out)
{
    if (!c || !out || !c->data || c->width < 1 || c->height < 1)
        return SKIN_ERR_ARG;
    const int64_t n = int64_t(c->width) * c->height;
    int64_t sum[3] = {0, 0, 0}, sq[3] = {0, 0, 0};
    for (int32_t y = 0; y < c->height; ++y)
        for (int32_t x = 0; x < c->width; ++x)
            for (int k = 0; k < 3; ++k)
                sum[k] += px(c, x, y)[k];
    for (int k = 0; k < 3; ++k)
        out->v[k] = static_cast<int32_t>(sum[k] / n);
    for (int32_t y = 0; y < c->height; ++y)
        for (int32_t x = 0; x < c->width; ++x)
            for (int k = 0; k < 3; ++k) {
                const int64_t d = px(c, x, y)[k] - out->v[k];
                sq[k] += d * d;
            }
    for (int k = 0; k < 3; ++k)
        out->v[3 + k] = static_cast<int32_t>(sq[k] / n);
    return ENGINE_OK;
}

// On success with at least one bin per axis, h->counts is a new block from ctx that the caller has
// to free. With bins below 1 the call still succeeds, but only count is set and counts is left as
// it was.
EngineStatus cubeHistMasked(memCtx ctx, const RasterImage* c, const RasterImage* m, int32_t value, MaskedCubeHist* h)
{
    if (!c || !m || !h || !c->data || !m->data)
        return SKIN_ERR_ARG;
    h->count = 0;
    if (h->bins < 1)
        return ENGINE_OK;
    const int32_t b = h->bins, width = std::max(256 / b, 1);
    const int64_t cells = int64_t(b) * b * b;
    // memAlloc is given a 32-bit size, so the byte count is checked in 64 bits first. At four
    // bytes a cell, 812 bins per axis is the largest cube that fits.
    if (cells * 4 > INT32_MAX)
        return ENGINE_ERR_NO_MEMORY;
    h->counts = static_cast<uint32_t*>(memAlloc(ctx, static_cast<int32_t>(cells * 4)));
    if (!h->counts)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(h->counts, 0, static_cast<size_t>(cells) * 4u);
    for (int32_t y = 0; y < c->height; ++y)
        for (int32_t x = 0; x < c->width; ++x)
            if (*px(m, x, y) == value) {
                const uint8_t* p = px(c, x, y);
                // Channel 2 is the slowest index and channel 0 the fastest. The clamp matters when
                // bins does not divide 256: with 10 bins the width is 25, and 255 / 25 = 10 would
                // fall one past the last bin.
                const int32_t i = std::min(p[2] / width, b - 1) * b * b + std::min(p[1] / width, b - 1) * b +
                                  std::min(p[0] / width, b - 1);
                h->counts[i] += 1;
                ++h->count;
            }
    return ENGINE_OK;
}

// Adds to counts without clearing it, so the caller supplies b * b * b entries, zeroed unless
// several images are to be accumulated.
EngineStatus cubeHistogramAll(const RasterImage* c, int32_t binWidth, uint32_t* counts)
{
    if (!c || !counts || !c->data || binWidth < 1)
        return SKIN_ERR_ARG;
    // The bin count is derived first and the values are then scaled by it, so real bins can be
    // wider than binWidth. A width of 100 gives b = 2, and 130 * 2 >> 8 lands in bin 1. The scaled
    // index stays below b, so no clamp is needed.
    const uint32_t b = static_cast<uint32_t>(std::max(256 / binWidth, 1));
    for (int32_t y = 0; y < c->height; ++y)
        for (int32_t x = 0; x < c->width; ++x) {
            const uint8_t* p = px(c, x, y);
            counts[b * b * ((p[2] * b) >> 8) + ((p[1] * b) >> 8) * b + ((p[0] * b) >> 8)] += 1;
        }
    return ENGINE_OK;
}

// A null mask means every pixel counts; otherwise only pixels with mask value 255 do.
[[nodiscard]] static EngineStatus greyHist(memCtx ctx, const RasterImage* r, const RasterImage* m, uint32_t counts[256])
{
    if (!r || !counts || !r->data || (r->channels != 1 && r->channels != 3))
        return SKIN_ERR_ARG;
    // Three-channel input is converted into a temporary grey raster, one-channel input is read
    // directly. Pure white therefore lands in bin 254 when it comes from colour and in bin 255
    // when it is grey already.
    RasterImage* grey = nullptr;
    const RasterImage* g = r;
    if (r->channels == 3) {
        grey = rasterCreate(ctx, r->width, r->height, 8, 1);
        if (!grey)
            return ENGINE_ERR_NO_MEMORY;
        (void)rasterToGrey(r, grey);
        g = grey;
    }
    std::memset(counts, 0, 256 * 4);
    for (int32_t y = 0; y < g->height; ++y)
        for (int32_t x = 0; x < g->width; ++x)
            if (!m || *px(m, x, y) == 255)
                counts[*px(g, x, y)] += 1;
    rasterFree(ctx, &grey);
    return ENGINE_OK;
}

EngineStatus greyHistogram(memCtx ctx, const RasterImage* r, uint32_t counts[256])
{
    return greyHist(ctx, r, nullptr, counts);
}

EngineStatus greyHistogramMasked(memCtx ctx, const RasterImage* r, const RasterImage* m, uint32_t counts[256])
{
    // The test has to be made here, because greyHist takes a null mask as a request for the whole
    // image and would return an unmasked histogram without an error.
    if (!m || !m->data)
        return SKIN_ERR_ARG;
    return greyHist(ctx, r, m, counts);
}

EngineStatus maskBoundingBox(const RasterImage* m, int32_t box[4])
{
    if (!m || !box || !m->data)
        return SKIN_ERR_ARG;
    // For a mask with no set pixel the call succeeds and leaves this inverted box, with left and
    // top at the far edge and right and bottom at 0. Callers must look for left > right or top >
    // bottom. Otherwise the corners are inclusive, and any non-zero pixel counts.
    box[0] = m->width - 1;
    box[1] = m->height - 1;
    box[2] = 0;
    box[3] = 0;
    bool any = false;
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < m->height; ++y)
        for (int32_t x = 0; x < m->width; ++x)
            if (*px(m, x, y)) {
                any = true;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (any) {
        box[0] = x0;
        box[1] = y0;
        box[2] = x1;
        box[3] = y1;
    }
    return ENGINE_OK;
}

// The centre is truncated to whole pixels. When no pixel has the value, both coordinates are -1
// and the status is still ENGINE_OK, so callers must test for -1.
EngineStatus maskCentroid(const RasterImage* m, int32_t value, int32_t* cx, int32_t* cy)
{
    if (!m || !cx || !cy || !m->data)
        return SKIN_ERR_ARG;
    int64_t sx = 0, sy = 0, n = 0;
    for (int32_t y = 0; y < m->height; ++y)
        for (int32_t x = 0; x < m->width; ++x)
            if (*px(m, x, y) == value) {
                sx += x;
                sy += y;
                ++n;
            }
    *cx = n ? static_cast<int32_t>(sx / n) : -1;
    *cy = n ? static_cast<int32_t>(sy / n) : -1;
    return ENGINE_OK;
}

// The radius is the root of the mean squared distance to the centroid. Two pixels at x = 0 and x =
// 4 on one row give centre 2, a sum of 8, a mean of 4 and radius 2. With no matching pixel the
// radius is 0 and the centre is -1, -1.
EngineStatus maskCentroidRmsRadius(const RasterImage* m, int32_t centre[2], int32_t* radius, int32_t value)
{
    if (!centre || !radius)
        return SKIN_ERR_ARG;
    EngineStatus st = maskCentroid(m, value, &centre[0], &centre[1]);
    if (st != ENGINE_OK)
        return st;
    int64_t s = 0, n = 0;
    for (int32_t y = 0; y < m->height; ++y)
        for (int32_t x = 0; x < m->width; ++x)
            if (*px(m, x, y) == value) {
                s += int64_t(x - centre[0]) * (x - centre[0]) + int64_t(y - centre[1]) * (y - centre[1]);
                ++n;
            }
    *radius = n ? isqrt64(s / n) : 0;
    return ENGINE_OK;
}

// Mode 0 only raises pixels above t to 255 and mode 1 only lowers the rest to 0, each leaving the
// other pixels of d as they were. Mode 2 writes both sides, and any other mode writes nothing.
// Only the first channel is read and written.
EngineStatus rasterThreshold(const RasterImage* s, RasterImage* d, int32_t t, int32_t mode)
{
    if (!sameSize(s, d))
        return SKIN_ERR_ARG;
    for (int32_t y = 0; y < s->height; ++y)
        for (int32_t x = 0; x < s->width; ++x) {
            const int32_t v = *px(s, x, y);
            uint8_t* o = px(d, x, y);
            if (mode == 0 && v > t)
                *o = 255;
            else if (mode == 1 && v <= t)
                *o = 0;
            else if (mode == 2)
                *o = v <= t ? 0 : 255;
        }
    return ENGINE_OK;
}

// Expects seeds of 0 and 1 << 30 elsewhere, and turns them into city-block distances in place.
// Four sweeps, one from each corner, lower a cell to its smaller neighbour plus one. From a seed
// at (2,0), the second sweep carries 1 and 2 leftwards along row 0 and then gives (0,1) the value
// 3.
void cityBlockRelax(RasterImage* dist)
{
    const int32_t w = dist->width, h = dist->height;
    constexpr int32_t kFar = 1 << 30;
    auto at = [&](int32_t x, int32_t y) { return (x < 0 || y < 0 || x >= w || y >= h) ? kFar : cell(dist, x, y); };
    auto relax = [&](int32_t x, int32_t y, int32_t a, int32_t b) {
        const int32_t m = std::min(a, b);
        // A neighbour that no seed has reached yet is ignored, so a raster without seeds keeps its
        // far value everywhere. The far value also leaves room to add one without overflow.
        if (m < kFar && m + 1 < cell(dist, x, y))
            cell(dist, x, y) = m + 1;
    };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            relax(x, y, at(x, y - 1), at(x - 1, y));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = w - 1; x >= 0; --x)
            relax(x, y, at(x, y - 1), at(x + 1, y));
    for (int32_t y = h - 1; y >= 0; --y)
        for (int32_t x = 0; x < w; ++x)
            relax(x, y, at(x, y + 1), at(x - 1, y));
    for (int32_t y = h - 1; y >= 0; --y)
        for (int32_t x = w - 1; x >= 0; --x)
            relax(x, y, at(x, y + 1), at(x + 1, y));
}

// The result is 0 on the rim of the region, negative inside and positive outside. A 5 by 5 block
// holds 0 on its outer ring, -1 on the next and -2 in the middle, while pixels beside it hold 1.
// If nothing matches value, every cell stays at 1 << 30.
EngineStatus signedDistanceMap(const RasterImage* m, RasterImage* dist, int32_t value)
{
    if (!sameSize(m, dist) || dist->depth != 32)
        return SKIN_ERR_ARG;
    const int32_t w = m->width, h = m->height;
    constexpr int32_t kFar = 1 << 30;
    auto in = [&](int32_t x, int32_t y) { return *px(m, x, y) == value; };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            bool edge = false;
            if (in(x, y)) {
                // Region pixels on the raster border count as rim. Setting edge first also stops
                // the 3 by 3 scan below, which would otherwise read outside the raster.
                edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                for (int32_t dy = -1; dy <= 1 && !edge; ++dy)
                    for (int32_t dx = -1; dx <= 1 && !edge; ++dx)
                        edge = !in(x + dx, y + dy);
            }
            cell(dist, x, y) = edge ? 0 : kFar;
        }
    cityBlockRelax(dist);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (in(x, y))
                cell(dist, x, y) = -cell(dist, x, y);
    return ENGINE_OK;
}

// Rewrites m in place once the distance map is complete. With r = 2, distances of -2 and lower
// stay 255, -1 to 2 become 128, and 3 and beyond become 0, so the uncertain band lies on both
// sides of the rim.
EngineStatus maskTrimapFromDistance(memCtx ctx, RasterImage* m, int32_t r)
{
    if (!m || !m->data)
        return SKIN_ERR_NULL;
    RasterImage* dist = rasterCreate(ctx, m->width, m->height, 32, 1);
    if (!dist)
        return ENGINE_ERR_NO_MEMORY;
    (void)signedDistanceMap(m, dist, 255);
    for (int32_t y = 0; y < m->height; ++y)
        for (int32_t x = 0; x < m->width; ++x) {
            const int32_t d = cell(dist, x, y);
            *px(m, x, y) = d <= -r ? 255 : (d <= r ? 128 : 0);
        }
    rasterFree(ctx, &dist);
    return ENGINE_OK;
}

// Rows are pruned first, and the column pass then sees their result, so the order affects the
// outcome. Only 255 forms a run; other values end it and are kept.
EngineStatus maskPruneShortRuns(RasterImage* m, int32_t limit)
{
    if (!m || !m->data)
        return SKIN_ERR_ARG;
    const int32_t w = m->width, h = m->height;
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t lines = pass ? w : h, len = pass ? h : w;
        for (int32_t l = 0; l < lines; ++l) {
            auto v = [&](int32_t i) -> uint8_t& { return pass ? *px(m, l, i) : *px(m, i, l); };
            int32_t i = 0;
            while (i < len) {
                if (v(i) != 255) {
                    ++i;
                    continue;
                }
                int32_t e = i;
                while (e < len && v(e) == 255)
                    ++e;
                // A run of exactly limit pixels is cleared: with limit 3, runs of 1 to 3 go and 4
                // stays. A run that reaches the last pixel of its line is kept whatever its
                // length.
                if (e < len && e - i <= limit)
                    for (int32_t k = i; k < e; ++k)
                        v(k) = 0;
                i = e;
            }
        }
    }
    return ENGINE_OK;
}

EngineStatus maskUncertainBandRadius(memCtx ctx, RasterImage* m, int32_t r)
{
    if (!m || !m->data)
        return SKIN_ERR_NULL;
    const int32_t w = m->width, h = m->height;
    // The border strips below write r + 1 pixels inwards from each side, so both dimensions must
    // exceed r.
    if (r < 0 || w <= r || h <= r)
        return SKIN_ERR_ARG;
    RasterImage* work = rasterClone(ctx, m);
    if (!work)
        return ENGINE_ERR_NO_MEMORY;
    // Mask pixels on the raster border are treated as contour, since the shape is cut off there.
    // Tests read m and writes go to work, so a fresh 128 never makes a neighbour look like a new
    // contour.
    for (int32_t x = 0; x < w; ++x) {
        if (*px(m, x, 0) == 255)
            for (int32_t y = 0; y <= r; ++y)
                *px(work, x, y) = 128;
        if (*px(m, x, h - 1) == 255)
            for (int32_t y = h - 1 - r; y < h; ++y)
                *px(work, x, y) = 128;
    }
    for (int32_t y = 0; y < h; ++y) {
        if (*px(m, 0, y) == 255)
            for (int32_t x = 0; x <= r; ++x)
                *px(work, x, y) = 128;
        if (*px(m, w - 1, y) == 255)
            for (int32_t x = w - 1 - r; x < w; ++x)
                *px(work, x, y) = 128;
    }
    for (int32_t y = 1; y + 1 < h; ++y)
        for (int32_t x = 1; x + 1 < w; ++x) {
            if (*px(m, x, y) != 255)
                continue;
            // A pixel whose four direct neighbours are all 255 is interior and gets no band. The
            // others lay a cross of arm r around themselves, clipped to the raster.
            if (*px(m, x, y - 1) == 255 && *px(m, x - 1, y) == 255 && *px(m, x + 1, y) == 255 && *px(m, x, y + 1) == 255)
                continue;
            for (int32_t k = -std::min(r, y); k <= std::min(r, h - 1 - y); ++k)
                *px(work, x, y + k) = 128;
            for (int32_t k = -std::min(r, x); k <= std::min(r, w - 1 - x); ++k)
                *px(work, x + k, y) = 128;
        }
    // Copies w bytes per row, which fits a mask with one byte per pixel.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(px(m, 0, y), px(work, 0, y), static_cast<size_t>(w));
    rasterFree(ctx, &work);
    return ENGINE_OK;
}

// Takes the largest value under the cross when dilating and the smallest when eroding, always
// reading from a clone so that results do not feed into later pixels. Pixels closer than rad to a
// border keep their old value, and rowRad must not exceed rad or the row reads would leave the
// raster.
[[nodiscard]] static EngineStatus crossExtreme(memCtx ctx, RasterImage* r, int32_t rad, int32_t rowRad, bool dilate)
{
    if (!r || !r->data)
        return SKIN_ERR_ARG;
    RasterImage* src = rasterClone(ctx, r);
    if (!src)
        return ENGINE_ERR_NO_MEMORY;
    // Once the best value has reached 255 or 0 no further pixel can change it, so both arm loops
    // stop early.
    const int32_t stop = dilate ? 255 : 0;
    for (int32_t y = rad; y < r->height - rad; ++y)
        for (int32_t x = rad; x < r->width - rad; ++x) {
            int32_t best = dilate ? 0 : 255;
            for (int32_t k = -rad; k <= rad && best != stop; ++k) {
                const int32_t v = *px(src, x, y + k);
                best = dilate ? std::max(best, v) : std::min(best, v);
            }
            for (int32_t k = -rowRad; k < rowRad && best != stop; ++k) {
                const int32_t v = *px(src, x + k, y);
                best = dilate ? std::max(best, v) : std::min(best, v);
            }
            *px(r, x, y) = static_cast<uint8_t>(best);
        }
    rasterFree(ctx, &src);
    return ENGINE_OK;
}

EngineStatus rasterErodeCross(memCtx ctx, RasterImage* r, int32_t rad)
{
    return crossExtreme(ctx, r, rad, rad, false);
}

EngineStatus rasterDilateCross(memCtx ctx, RasterImage* r, int32_t rad)
{
    return crossExtreme(ctx, r, rad, rad, true);
}

// The erosion uses half the radius of the dilation, so part of the growth remains. With rad = 5 it
// erodes by 2; with rad = 1 it erodes by 0, which changes nothing. If the dilation fails, its
// status is returned and the erosion is skipped.
EngineStatus rasterCloseCross(memCtx ctx, RasterImage* r, int32_t rad)
{
    EngineStatus st = crossExtreme(ctx, r, rad, rad, true);
    return st == ENGINE_OK ? crossExtreme(ctx, r, rad / 2, rad / 2, false) : st;
}

EngineStatus faceShapeParabolaQ16(int32_t top, int32_t bottom, int32_t left, int32_t right, RasterImage* r,
                                  int32_t boxOut[4])
{
    if (!r || !r->data)
        return SKIN_ERR_NULL;
    for (int32_t y = 0; y < r->height; ++y)
        std::memset(px(r, 0, y), 0, static_cast<size_t>(r->width));
    // A sixth of the width is cut from each side, while the parabola below still spans the full
    // left to right.
    const int32_t x0 = left + (right - left) / 6, x1 = right - (right - left) / 6;
    const int32_t c = (left + right) / 2, hh = left - c;
    // Q16 curvature that puts the curve at bottom in the centre column and at top in the left
    // column. For top 100, bottom 200, left 0 and right 120, c is 60 and k is -1820; at x = 30 the
    // fill then ends at row 175. A zero half width gives a flat lower edge.
    const int64_t k = hh != 0 ? static_cast<int64_t>(65536.0f * float(top - bottom) / float(hh * hh)) : 0;
    for (int32_t y = std::max(top, 0); y < std::min(bottom + 1, r->height); ++y)
        for (int32_t x = std::max(x0, 0); x <= std::min(x1, r->width - 1); ++x) {
            const int64_t d = x - c;
            // The top fifth is filled across the whole trimmed width, even where the parabola
            // would already have cut it.
            if (y < top + (bottom - top) / 5 || int64_t(y - bottom) * 65536 <= k * d * d)
                *px(r, x, y) = 255;
        }
    // The reported box is not clipped to the raster, although the drawing is.
    if (boxOut) {
        boxOut[0] = x0;
        boxOut[1] = top;
        boxOut[2] = x1;
        boxOut[3] = bottom;
    }
    return ENGINE_OK;
}

// Uses the band from 40 to 85 percent of the box height. A box of 0, 0, 300, 200 gives top 80,
// bottom 170, left 50 and right 255. The raster is checked by the called function.
EngineStatus faceShapeFromBox(const int32_t b[4], RasterImage* r, int32_t boxOut[4])
{
    if (!b)
        return SKIN_ERR_NULL;
    const int32_t W = b[2] - b[0], H = b[3] - b[1];
    return faceShapeParabolaQ16(static_cast<int32_t>(b[1] + 0.4 * H), static_cast<int32_t>(b[1] + 0.85 * H),
                                b[0] + W / 6, static_cast<int32_t>(b[0] + 0.85 * W), r, boxOut);
}

// Label 255 is class 1 and 0 is class 0, and out holds the labels between rounds. The middle third
// in both directions seeds class 1; a raster one pixel wide or high gets no seed, so it comes back
// all 0.
EngineStatus twoMeansSegment(const RasterImage* c, RasterImage* out)
{
    if (!sameSize(c, out) || c->channels != 3)
        return SKIN_ERR_ARG;
    const int32_t w = c->width, h = c->height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            *px(out, x, y) = (x >= w / 3 && x < 2 * w / 3 && y >= h / 3 && y < 2 * h / 3) ? 255 : 0;
    int64_t prevMoves = -1, lastAvg = -1;
    for (int iter = 0; iter < 100; ++iter) {
        int64_t sum[2][3] = {{0, 0, 0}, {0, 0, 0}}, n[2] = {0, 0};
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int cls = *px(out, x, y) == 255;
                for (int k = 0; k < 3; ++k)
                    sum[cls][k] += px(c, x, y)[k];
                ++n[cls];
            }
        if (n[0] == 0 || n[1] == 0)
            break;   // one class emptied: the split stands
        int64_t mean[2][3];
        for (int cls = 0; cls < 2; ++cls)
            for (int k = 0; k < 3; ++k)
                mean[cls][k] = sum[cls][k] / n[cls];
        int64_t moves = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                int64_t d[2] = {0, 0};
                for (int cls = 0; cls < 2; ++cls)
                    for (int k = 0; k < 3; ++k) {
                        const int64_t e = px(c, x, y)[k] - mean[cls][k];
                        d[cls] += e * e;
                    }
                uint8_t* o = px(out, x, y);
                // On equal distance a pixel keeps its label, so ties cannot flip back and forth
                // between rounds.
                if (*o == 0 && d[1] < d[0]) {
                    *o = 255;
                    ++moves;
                } else if (*o == 255 && d[1] > d[0]) {
                    *o = 0;
                    ++moves;
                }
            }
        // The number of moves is averaged with that of the round before, and the loop ends when
        // this average shifts by less than 5. With 100 moves and then 104, the averages are 100
        // and 102, so it stops after the second round with those moves applied.
        const int64_t avg = prevMoves < 0 ? moves : (moves + prevMoves) / 2;
        if (lastAvg >= 0 && std::llabs(avg - lastAvg) < 5)
            break;
        if (moves == 0)
            break;
        lastAvg = avg;
        prevMoves = moves;
    }
    return ENGINE_OK;
}
