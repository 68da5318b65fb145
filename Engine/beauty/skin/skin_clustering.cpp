// Skin-masker colour clustering: two- and three-class segmentation, k-means
// colour labels and the rare-colour and likely-skin passes built on them;
// beside them cube-histogram pairs, boxed statistics, masked hole filling,
// disc closing, dark-pixel lifting, edge weights and zoom.
#include "skin_masker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Rows step by stride bytes and columns by channels bytes; both products are widened first, so a
// large raster cannot overflow 32-bit arithmetic. There is no bounds check, so callers clamp their
// coordinates beforehand, and a const raster still yields a writable pointer.
inline uint8_t* px(const RasterImage* r, int32_t x, int32_t y)
{
    return r->data + static_cast<ptrdiff_t>(y) * r->stride + static_cast<ptrdiff_t>(x) * r->channels;
}

bool ok(const RasterImage* r)
{
    return r && r->data;
}

// The centre is held in 64-bit values, so the subtraction and squaring run at that width. The
// result is the squared distance over the first three channels, enough for comparing candidates
// without a root.
int64_t dist2(const uint8_t* p, const int64_t* c)
{
    int64_t s = 0;
    for (int k = 0; k < 3; ++k)
        s += (p[k] - c[k]) * (p[k] - c[k]);
    return s;
}

} // namespace

// Allocates two tables of 4096 four-byte counters and clears them. Whatever the pair pointed to
// before is overwritten, so a filled pair must go through cubeHistPairFree first. On success the
// caller owns both tables.
EngineStatus cubeHistPairAlloc(memCtx ctx, CubeHistPair* pair)
{
    if (!pair)
        return SKIN_ERR_ARG;
    pair->first = static_cast<uint32_t*>(memAlloc(ctx, 4096 * 4));
    pair->second = static_cast<uint32_t*>(memAlloc(ctx, 4096 * 4));
    if (!pair->first || !pair->second) {
        // One of the two allocations may have succeeded; releasing the pair here returns that
        // block and leaves both pointers null for the caller.
        cubeHistPairFree(ctx, pair);
        return ENGINE_ERR_NO_MEMORY;
    }
    std::memset(pair->first, 0, 4096 * 4);
    std::memset(pair->second, 0, 4096 * 4);
    return ENGINE_OK;
}

void cubeHistPairFree(memCtx ctx, CubeHistPair* pair)
{
    if (!pair)
        return;
    memFree(ctx, pair->first);
    memFree(ctx, pair->second);
    // Nulling both pointers keeps a second call from releasing the same blocks again.
    pair->first = pair->second = nullptr;
}

// Adds the per-channel mean (v[0] to v[2]) and variance (v[3] to v[5]) of the pixels labelled
// value inside a half-open box. It takes two passes because the variance needs the finished mean.
// All divisions truncate: samples 10 and 11 give mean 10 and variance 0.
EngineStatus rasterColorStatsBox(const RasterImage* c, const RasterImage* l, int32_t value, ColorStats* io,
                                 const int32_t box[4])
{
    if (!ok(c) || !ok(l) || !io || !box)
        return SKIN_ERR_ARG;
    const int32_t x0 = std::max(box[0], 0), y0 = std::max(box[1], 0);
    // The box is clipped to the size of c alone, so l must cover the same area.
    const int32_t x1 = std::min(box[2], c->width), y1 = std::min(box[3], c->height);
    int64_t sum[3] = {0, 0, 0}, n = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            if (*px(l, x, y) == value) {
                for (int k = 0; k < 3; ++k)
                    sum[k] += px(c, x, y)[k];
                ++n;
            }
    // With no matching pixel the statistics stay as they were and the call still succeeds; this
    // also keeps the divisions below from dividing by zero.
    if (n == 0)
        return ENGINE_OK;
    int64_t mean[3], sq[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
        mean[k] = sum[k] / n;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x)
            if (*px(l, x, y) == value)
                for (int k = 0; k < 3; ++k)
                    sq[k] += (px(c, x, y)[k] - mean[k]) * (px(c, x, y)[k] - mean[k]);
    for (int k = 0; k < 3; ++k) {
        // Results are added to io, not stored, so a caller wanting plain statistics must zero it
        // first.
        io->v[k] += static_cast<int32_t>(mean[k]);
        io->v[3 + k] += static_cast<int32_t>(sq[k] / n);
    }
    return ENGINE_OK;
}

// Lets maskFillHoles change the whole mask, then undoes each change where reference is not 255.
// The copy taken beforehand is what makes the undo possible. The status of the fill is returned
// after the undo pass.
EngineStatus maskFillHolesWhere(memCtx ctx, RasterImage* mask32, int32_t value, const RasterImage* reference)
{
    if (!mask32 || !ok(reference))
        return SKIN_ERR_NULL;
    RasterImage* before = rasterClone(ctx, mask32);
    if (!before)
        return ENGINE_ERR_NO_MEMORY;
    EngineStatus st = maskFillHoles(ctx, mask32, value);
    uint32_t* now = reinterpret_cast<uint32_t*>(mask32->data);
    const uint32_t* was = reinterpret_cast<const uint32_t*>(before->data);
    for (int32_t y = 0; y < mask32->height; ++y)
        for (int32_t x = 0; x < mask32->width; ++x) {
            // The index uses width rather than stride, so the mask must hold one 32-bit value per
            // pixel with no padding between rows.
            const ptrdiff_t i = static_cast<ptrdiff_t>(y) * mask32->width + x;
            if (now[i] != was[i] && *px(reference, x, y) != 255)
                now[i] = was[i];
        }
    rasterFree(ctx, &before);
    return st;
}

// A morphological closing in two passes: the first grows value by a disc of radius 3, the second
// grows 0 by the same disc and so shrinks the region back. Gaps too narrow for the disc stay
// filled. A three-pixel border is never written, since the disc would reach outside the raster
// there.
EngineStatus maskCloseDisc3(memCtx ctx, RasterImage* r, int32_t value)
{
    if (!ok(r))
        return SKIN_ERR_NULL;
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass reads from a fresh copy. Reading the raster being written would let newly set
        // pixels spread further along the scan.
        RasterImage* src = rasterClone(ctx, r);
        if (!src)
            return ENGINE_ERR_NO_MEMORY;
        const int32_t want = pass == 0 ? value : 0;
        for (int32_t y = 3; y < r->height - 3; ++y)
            for (int32_t x = 3; x < r->width - 3; ++x) {
                bool hit = false;
                // The test dx*dx + dy*dy <= 9 cuts the 7 by 7 window to a disc: offset (2,2) gives
                // 8 and counts, (3,1) gives 10 and does not. Both loops end at the first hit.
                for (int32_t dy = -3; dy <= 3 && !hit; ++dy)
                    for (int32_t dx = -3; dx <= 3 && !hit; ++dx)
                        hit = dx * dx + dy * dy <= 9 && *px(src, x + dx, y + dy) == want;
                if (hit)
                    *px(r, x, y) = static_cast<uint8_t>(want);
            }
        rasterFree(ctx, &src);
    }
    return ENGINE_OK;
}

// Replaces each pixel below t by 204/256 of the largest value in the square window around it; a
// window maximum of 200 gives 200 * 204 >> 8 = 159. Further iterations work on the previous
// result. Pixels within rad of the border are left alone so the window stays inside.
EngineStatus rasterRaiseDark(memCtx ctx, RasterImage* r, int32_t rad, int32_t iterations, int32_t t)
{
    if (!ok(r))
        return SKIN_ERR_NULL;
    for (int32_t it = 0; it < iterations; ++it) {
        // The copy holds the state before this iteration, so the outcome does not depend on scan
        // order.
        RasterImage* src = rasterClone(ctx, r);
        if (!src)
            return ENGINE_ERR_NO_MEMORY;
        for (int32_t y = rad; y < r->height - rad; ++y)
            for (int32_t x = rad; x < r->width - rad; ++x) {
                if (*px(src, x, y) >= t)
                    continue;
                int32_t mx = 0;
                for (int32_t dy = -rad; dy <= rad; ++dy)
                    for (int32_t dx = -rad; dx <= rad; ++dx)
                        mx = std::max<int32_t>(mx, *px(src, x + dx, y + dy));
                *px(r, x, y) = static_cast<uint8_t>((mx * 204) >> 8);
            }
        rasterFree(ctx, &src);
    }
    return ENGINE_OK;
}

// Runs rasterBoxMean on one channel at a time through a single-channel scratch plane that is
// reused for all three. The loop stops after the first channel whose filter reports an error, and
// that status is returned.
EngineStatus rasterBoxMean3(memCtx ctx, RasterImage* r, int32_t rad)
{
    if (!ok(r) || r->channels != 3)
        return SKIN_ERR_ARG;
    RasterImage* plane = rasterCreate(ctx, r->width, r->height, 8, 1);
    if (!plane)
        return ENGINE_ERR_NO_MEMORY;
    EngineStatus st = ENGINE_OK;
    for (int k = 0; k < 3 && st == ENGINE_OK; ++k) {
        for (int32_t y = 0; y < r->height; ++y)
            for (int32_t x = 0; x < r->width; ++x)
                *px(plane, x, y) = px(r, x, y)[k];
        st = rasterBoxMean(ctx, plane, rad);
        for (int32_t y = 0; y < r->height; ++y)
            for (int32_t x = 0; x < r->width; ++x)
                px(r, x, y)[k] = *px(plane, x, y);
    }
    rasterFree(ctx, &plane);
    return st;
}

// Stores four link weights per pixel: up-left, up, up-right and right. The opposite four
// directions are held by the neighbours, so a link is stored once. Row 0 and the first and last
// columns are not written.
EngineStatus edgeWeights4(const RasterImage* c, RasterImage* w)
{
    if (!ok(c) || !ok(w) || w->width != c->width || w->height != c->height || w->depth != 32 || w->channels != 4)
        return SKIN_ERR_ARG;
    uint32_t* out = reinterpret_cast<uint32_t*>(w->data);
    auto d2 = [&](int32_t x, int32_t y, int32_t x2, int32_t y2) {
        const uint8_t *a = px(c, x, y), *b = px(c, x2, y2);
        int64_t s = 0;
        for (int k = 0; k < 3; ++k)
            s += (a[k] - b[k]) * (a[k] - b[k]);
        return s;
    };
    for (int32_t y = 1; y < c->height; ++y)
        for (int32_t x = 1; x + 1 < c->width; ++x) {
            // Weights are addressed by width, four 32-bit values per pixel, so rows of w must be
            // packed.
            uint32_t* o = out + 4 * (static_cast<ptrdiff_t>(y) * w->width + x);
            // Similar colours give heavy links: distance 0 gives 2040, squared distance 1 gives
            // 1020, and from 2040 upward integer division gives 0. The added 1 avoids dividing by
            // zero for equal colours.
            o[0] = static_cast<uint32_t>(2040 / (d2(x, y, x - 1, y - 1) + 1));
            o[1] = static_cast<uint32_t>(2040 / (d2(x, y, x, y - 1) + 1));
            o[2] = static_cast<uint32_t>(2040 / (d2(x, y, x + 1, y - 1) + 1));
            o[3] = static_cast<uint32_t>(2040 / (d2(x, y, x + 1, y) + 1));
        }
    return ENGINE_OK;
}

// Finds the centroid of the pixels equal to value, then averages the distance from it to the
// region's edge pixels. If maskCentroid fails, its status is returned and radius is not written.
EngineStatus maskCentroidEdgeRadius(const RasterImage* m, int32_t centre[2], int32_t* radius, int32_t value)
{
    if (!centre || !radius)
        return SKIN_ERR_ARG;
    EngineStatus st = maskCentroid(m, value, &centre[0], &centre[1]);
    if (st != ENGINE_OK)
        return st;
    int64_t s = 0, n = 0;
    for (int32_t y = 0; y < m->height; ++y)
        for (int32_t x = 0; x < m->width; ++x) {
            if (*px(m, x, y) != value)
                continue;
            // The border comparisons must come first: they short-circuit the four neighbour reads,
            // which would otherwise leave the raster. A region pixel on the raster border
            // therefore counts as edge.
            const bool edge = x == 0 || y == 0 || x == m->width - 1 || y == m->height - 1 || *px(m, x - 1, y) != value ||
                              *px(m, x + 1, y) != value || *px(m, x, y - 1) != value || *px(m, x, y + 1) != value;
            if (!edge)
                continue;
            const int64_t dx = x - centre[0], dy = y - centre[1];
            s += static_cast<int64_t>(intSqrtRound(static_cast<uint32_t>(dx * dx + dy * dy)));
            ++n;
        }
    *radius = n ? static_cast<int32_t>(s / n) : 0;
    return ENGINE_OK;
}

// Scales about centre and shifts by (dx, dy), working backwards: each target pixel looks up one
// source pixel, so enlarging leaves no gaps. Targets whose source lies outside become 0 in all
// channels. The negated scale test also rejects NaN.
EngineStatus rasterZoomAbout(memCtx ctx, RasterImage* r, const int32_t centre[2], int32_t dx, int32_t dy, float scale)
{
    if (!ok(r) || !centre || !(scale > 0.0f))
        return SKIN_ERR_ARG;
    RasterImage* src = rasterClone(ctx, r);
    if (!src)
        return ENGINE_ERR_NO_MEMORY;
    // The inverse scale in 16.16 fixed point. Scale 2 gives 32768, so a target 10 columns right of
    // the centre, with no shift, reads the source 5 columns right of it.
    const int64_t k = static_cast<int64_t>(65536.0f / scale);
    for (int32_t y = 0; y < r->height; ++y)
        for (int32_t x = 0; x < r->width; ++x) {
            const int64_t sx = (((x - dx - centre[0]) * k) >> 16) + centre[0];
            const int64_t sy = (((y - dy - centre[1]) * k) >> 16) + centre[1];
            const bool in = sx >= 0 && sy >= 0 && sx < r->width && sy < r->height;
            for (int32_t c = 0; c < r->channels; ++c)
                px(r, x, y)[c] = in ? px(src, int32_t(sx), int32_t(sy))[c] : 0;
        }
    rasterFree(ctx, &src);
    return ENGINE_OK;
}

// Splits the pixels that are nonzero in the mask into two colour classes, 255 and 0, starting from
// the middle ninth of the image as class 255. Pixels outside the mask also read 0 in out, so a
// caller must consult the mask to tell them from class 0.
EngineStatus twoMeansSegmentMasked(const RasterImage* c, const RasterImage* in, RasterImage* out)
{
    if (!ok(c) || !ok(in) || !ok(out) || c->channels != 3)
        return SKIN_ERR_ARG;
    const int32_t w = c->width, h = c->height;
    int64_t seed = 0, members = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const bool member = *px(in, x, y) != 0;
            const bool centre = x >= w / 3 && x < 2 * w / 3 && y >= h / 3 && y < 2 * h / 3;
            *px(out, x, y) = member && centre ? 255 : 0;
            members += member;
            seed += member && centre;
        }
    // Both classes need a starting pixel: the call fails when no masked pixel lies in the middle
    // or when all of them do. By then out already holds the seed labels.
    if (seed == 0 || seed == members)
        return ENGINE_ERR_NULL_ARG;
    int64_t prevMoves = -1, lastAvg = -1;
    for (int iter = 0; iter < 100; ++iter) {
        int64_t sum[2][3] = {}, n[2] = {};
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (!*px(in, x, y))
                    continue;
                const int cls = *px(out, x, y) == 255;
                for (int k = 0; k < 3; ++k)
                    sum[cls][k] += px(c, x, y)[k];
                ++n[cls];
            }
        // If a class has lost its last pixel there is no mean to compute; the current labels stand
        // and the call succeeds.
        if (!n[0] || !n[1])
            break;
        int64_t mean[2][3];
        for (int cls = 0; cls < 2; ++cls)
            for (int k = 0; k < 3; ++k)
                mean[cls][k] = sum[cls][k] / n[cls];
        int64_t moves = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (!*px(in, x, y))
                    continue;
                const int64_t d0 = dist2(px(c, x, y), mean[0]), d1 = dist2(px(c, x, y), mean[1]);
                uint8_t* o = px(out, x, y);
                // Only a strictly nearer mean moves a pixel. At equal distance it keeps its label,
                // so ties do not flip back and forth between rounds.
                if (*o == 0 && d1 < d0) {
                    *o = 255;
                    ++moves;
                } else if (*o == 255 && d1 > d0) {
                    *o = 0;
                    ++moves;
                }
            }
        // Stops when the move count, averaged over two rounds, settles. With 40 moves and then 42,
        // the averages are 40 and 41, which differ by less than 5, so the second round is the
        // last.
        const int64_t avg = prevMoves < 0 ? moves : (moves + prevMoves) / 2;
        if ((lastAvg >= 0 && std::llabs(avg - lastAvg) < 5) || moves == 0)
            break;
        lastAvg = avg;
        prevMoves = moves;
    }
    return ENGINE_OK;
}

// Clusters the whole image into labels 0, 128 and 255. The top third starts as 128, the middle
// ninth as 255 and the rest as 0; later rounds reassign pixels by colour alone. It ends after a
// round with fewer than 5 changes, or after 100 rounds.
EngineStatus threeMeansSegment(const RasterImage* c, RasterImage* labels)
{
    if (!ok(c) || !ok(labels) || c->channels != 3)
        return SKIN_ERR_ARG;
    const int32_t w = c->width, h = c->height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t v = y < h / 3 ? 128 : 0;
            if (x >= w / 3 && x < 2 * w / 3 && y >= h / 3 && y < 2 * h / 3)
                v = 255;
            *px(labels, x, y) = v;
        }
    const uint8_t values[3] = {0, 128, 255};
    for (int iter = 0; iter < 100; ++iter) {
        int64_t sum[3][3] = {}, n[3] = {};
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t v = *px(labels, x, y);
                const int cls = v == 0 ? 0 : (v == 128 ? 1 : 2);
                for (int k = 0; k < 3; ++k)
                    sum[cls][k] += px(c, x, y)[k];
                ++n[cls];
            }
        int64_t mean[3][3];
        bool have[3];
        for (int cls = 0; cls < 3; ++cls) {
            have[cls] = n[cls] > 0;   // an empty class takes no pixels
            for (int k = 0; k < 3; ++k)
                mean[cls][k] = have[cls] ? sum[cls][k] / n[cls] : 0;
        }
        int64_t changes = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                int best = -1;
                int64_t bd = 0;
                for (int cls = 0; cls < 3; ++cls) {
                    if (!have[cls])
                        continue;
                    // Classes are compared on intSqrtRound of the squared distance. On equal
                    // results the lower class wins, because only a strictly smaller value replaces
                    // the best so far.
                    const int64_t d = static_cast<int64_t>(intSqrtRound(static_cast<uint32_t>(dist2(px(c, x, y), mean[cls]))));
                    if (best < 0 || d < bd) {
                        best = cls;
                        bd = d;
                    }
                }
                if (best >= 0 && *px(labels, x, y) != values[best]) {
                    *px(labels, x, y) = values[best];
                    ++changes;
                }
            }
        if (changes < 5)
            break;
    }
    return ENGINE_OK;
}

// Shared k-means for the two entry points below. A null m means all pixels take part; otherwise
// only those where m is 255, and labels elsewhere are not written. Labels are cluster indices 0 to
// k-1 in one byte, so k must not exceed 256.
[[nodiscard]] static EngineStatus kmeans(memCtx ctx, const RasterImage* c, const RasterImage* m, int32_t k,
                                         RasterImage* labels)
{
    if (!ok(c) || !ok(labels) || c->channels != 3 || k < 2 || (m && !m->data))
        return SKIN_ERR_ARG;
    std::vector<int32_t> seeds(static_cast<size_t>(3 * k));
    // The starting centres come from the image itself, three values per cluster, so no random
    // seeding is involved.
    EngineStatus st = m ? levelMeanColoursMasked(ctx, c, m, k, seeds.data()) : levelMeanColours(ctx, c, k, seeds.data());
    if (st != ENGINE_OK)
        return st;
    std::vector<int64_t> centre(seeds.begin(), seeds.end());
    int64_t previous = 0;
    for (int iter = 0; iter < 200; ++iter) {
        // Four slots per cluster: three channel sums, then the pixel count.
        std::vector<int64_t> sum(static_cast<size_t>(4 * k), 0);
        for (int32_t y = 0; y < c->height; ++y)
            for (int32_t x = 0; x < c->width; ++x) {
                if (m && *px(m, x, y) != 255)
                    continue;
                const uint8_t* p = px(c, x, y);
                int best = 0;
                int64_t bd = dist2(p, &centre[0]);
                for (int j = 1; j < k; ++j) {
                    const int64_t d = dist2(p, &centre[static_cast<size_t>(3 * j)]);
                    if (d < bd) {
                        bd = d;
                        best = j;
                    }
                }
                *px(labels, x, y) = static_cast<uint8_t>(best);
                for (int q = 0; q < 3; ++q)
                    sum[static_cast<size_t>(4 * best + q)] += p[q];
                ++sum[static_cast<size_t>(4 * best + 3)];
            }
        // A cluster that received no pixel keeps its old centre, which also avoids a division by
        // zero.
        for (int j = 0; j < k; ++j)
            if (const int64_t n = sum[static_cast<size_t>(4 * j + 3)])
                for (int q = 0; q < 3; ++q)
                    centre[static_cast<size_t>(3 * j + q)] = sum[static_cast<size_t>(4 * j + q)] / n;
        int64_t total = 0;
        for (int32_t y = 0; y < c->height; ++y)
            for (int32_t x = 0; x < c->width; ++x)
                if (!m || *px(m, x, y) == 255)
                    total += dist2(px(c, x, y), &centre[static_cast<size_t>(3 * *px(labels, x, y))]);
        // Compares the summed squared error with the previous round's; 5000 followed by 4950
        // differs by 50 and ends the loop. The first round compares with 0, so it ends the loop
        // only when the error itself is at most 99.
        if (std::llabs(total - previous) <= 99)
            break;
        previous = total;
    }
    return ENGINE_OK;
}

EngineStatus kmeansColourLabels(memCtx ctx, const RasterImage* c, int32_t k, RasterImage* labels)
{
    return kmeans(ctx, c, nullptr, k, labels);
}

EngineStatus kmeansColourLabelsMasked(memCtx ctx, const RasterImage* c, const RasterImage* m, int32_t k,
                                      RasterImage* labels)
{
    // A null mask must be refused here, because kmeans would take it to mean the whole image.
    if (!m)
        return SKIN_ERR_ARG;
    return kmeans(ctx, c, m, k, labels);
}

// Clears mask pixels whose colour bin is rare among all masked pixels, sparing columns strictly
// between x0 and x1. A larger level, from 0 to 2, removes more; other levels change nothing and
// still succeed.
EngineStatus maskPruneRareColoursOutside(memCtx ctx, const RasterImage* c, RasterImage* m, int32_t x0, int32_t x1,
                                         int32_t level)
{
    MaskedCubeHist h{32, 0, nullptr};
    // The histogram is taken once, before any pixel is cleared, so removals do not alter the
    // frequencies that later pixels are judged by.
    EngineStatus st = cubeHistMasked(ctx, c, m, 255, &h);
    if (st != ENGINE_OK)
        return st;
    const double frac[3] = {0.008, 0.012, 0.02};
    if (level >= 0 && level <= 2)
        for (int32_t y = 0; y < m->height; ++y)
            for (int32_t x = 0; x < m->width; ++x) {
                if ((x > x0 && x < x1) || *px(m, x, y) != 255)
                    continue;
                const uint8_t* p = px(c, x, y);
                // The top five bits of each channel select the bin. At level 1 with 10000 counted
                // pixels, a bin holding fewer than 120 is rare.
                if (h.counts[(p[2] >> 3) * 1024 + (p[1] >> 3) * 32 + (p[0] >> 3)] < frac[level] * h.count)
                    *px(m, x, y) = 0;
            }
    memFree(ctx, h.counts);
    return ENGINE_OK;
}

// Marks pixels below the box whose colour lies close to that of the already masked pixels. The
// statistics are gathered before anything is added, so new pixels do not shift the model.
EngineStatus maskAddLikelyBelow(const RasterImage* c, RasterImage* m, float scale, const int32_t box[4])
{
    if (!ok(c) || !ok(m) || !box)
        return SKIN_ERR_ARG;
    ColorStats s{};
    // An empty mask leaves the statistics at zero.
    (void)rasterColorStats(c, m, 255, &s);
    const int32_t bw = box[2] - box[0], bh = box[3] - box[1];
    // The search area is the middle half of the box's width, running down two thirds of its height
    // from its bottom edge. A box {40, 20, 80, 80} gives columns 50 to 69 and rows 80 to 119.
    const int32_t y1 = std::min(box[3] + (2 * bh) / 3, m->height - 1);
    const int32_t x0 = std::max(box[0] + bw / 4, 0), x1 = std::min(box[2] - bw / 4, m->width);
    for (int32_t y = std::max(box[3], 0); y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            const uint8_t* p = px(c, x, y);
            float sum = 0.0f;
            // Squared deviation over scaled variance; the added 1 keeps a zero variance from
            // dividing by zero. With variance 24 and scale 1, a deviation of 10 in one channel
            // adds 100 / 25 = 4.
            for (int k = 0; k < 3; ++k)
                sum += float((p[k] - s.v[k]) * (p[k] - s.v[k])) / (float(s.v[3 + k]) * scale + 1.0f);
            if (fastExpClamped(-sum) > 0.015f)
                *px(m, x, y) = 255;
        }
    return ENGINE_OK;
}
