// Region retouch: bright patches of facial skin split by luma into spots;
// spots surrounded by ordinary skin have their low-frequency luma pulled
// towards their parent region's mean, their chroma flattened towards the
// rim, and the fine detail under treated spots limited.
#include "spot_region.h"

#include "spot_common.h"
#include "spots.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// Coordinates count from the plane's data origin, not from its left/top window, and nothing is
// range-checked. The 64-bit row product keeps large planes from overflowing int32_t.
static inline uint8_t* maskAt(const MaskPlane* m, int32_t x, int32_t y)
{
    return m->data + int64_t(y) * m->stride + x;
}
static inline uint8_t* sampleAt(const SamplePlane* p, int32_t x, int32_t y)
{
    return p->data + int64_t(y) * p->stride + x;
}

// The luma sample under label pixel (x, y); f = luma width / labels width.
static inline int32_t lumaUnder(const SamplePlane* luma, int32_t f, int32_t x, int32_t y)
{
    // The factor comes from the widths alone, so y * f can pass the last luma row, and x * f the
    // last column when luma is narrower than the labels. Both are clamped at the far end only, so
    // x and y must not be negative.
    const int32_t lx = std::min(x * f, luma->width - 1), ly = std::min(y * f, luma->height - 1);
    return *sampleAt(luma, lx, ly);
}

// Whole luma samples per label pixel, rounded down. The floor of 1 covers luma narrower than the
// labels, and an empty label plane gives 1 instead of dividing by zero.
static int32_t lumaFactor(const SamplePlane* luma, const MaskPlane* labels)
{
    return labels->width > 0 ? std::max(luma->width / labels->width, 1) : 1;
}

// Averages the luma under one label inside the window. The result is either 0 (no sample above
// 100) or at least 101, which regionRetouchRun relies on for its early exit.
int32_t maskLabelMeanLuma(const SamplePlane* luma, const MaskPlane* labels, uint32_t label)
{
    const int32_t f = lumaFactor(luma, labels);
    int64_t sum = 0, count = 0;
    for (int32_t y = labels->top; y < labels->bottom; ++y)
        for (int32_t x = labels->left; x < labels->right; ++x) {
            if (*maskAt(labels, x, y) != label)
                continue;
            const int32_t v = lumaUnder(luma, f, x, y);
            // Dark samples are left out of both sum and count: 90, 120 and 140 give 260 / 2 = 130.
            if (v > 100) {
                sum += v;
                ++count;
            }
        }
    return count ? int32_t(sum / count) : 0;
}

// Changes only pixels strictly brighter than threshold; the remaining pixels of the label keep it.
// Compare maskRelabelByLuma, which leaves no pixel of the label behind.
void maskRelabelBright(const SamplePlane* luma, MaskPlane* labels, uint32_t from, uint8_t to, int32_t threshold)
{
    const int32_t f = lumaFactor(luma, labels);
    for (int32_t y = labels->top; y < labels->bottom; ++y)
        for (int32_t x = labels->left; x < labels->right; ++x) {
            uint8_t* p = maskAt(labels, x, y);
            if (*p == from && lumaUnder(luma, f, x, y) > threshold)
                *p = to;
        }
}

// Splits a label in two, so from is gone from the window afterwards unless above or other equals
// it. A sample equal to threshold goes to other; with a rounded-down mean as threshold, at least
// the darkest pixel therefore lands there.
void maskRelabelByLuma(const SamplePlane* luma, MaskPlane* labels, uint32_t from, uint8_t above, int32_t threshold,
                       uint8_t other)
{
    const int32_t f = lumaFactor(luma, labels);
    for (int32_t y = labels->top; y < labels->bottom; ++y)
        for (int32_t x = labels->left; x < labels->right; ++x) {
            uint8_t* p = maskAt(labels, x, y);
            if (*p == from)
                *p = lumaUnder(luma, f, x, y) > threshold ? above : other;
        }
}

// Counts pixel-neighbour pairs rather than distinct neighbours, so a skin pixel touching the label
// on two sides counts twice. Neighbours are checked against the whole plane, not the window, and
// may lie outside the window.
bool maskNeighbourVote(const MaskPlane* labels, uint32_t skinLabel, uint32_t label)
{
    int64_t hits = 0, others = 0, border = 0;
    for (int32_t y = labels->top; y < labels->bottom; ++y)
        for (int32_t x = labels->left; x < labels->right; ++x) {
            if (*maskAt(labels, x, y) != label)
                continue;
            const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int32_t k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= labels->width || ny[k] >= labels->height) {
                    ++border;
                    continue;
                }
                const uint8_t v = *maskAt(labels, nx[k], ny[k]);
                if (v == skinLabel)
                    ++hits;
                else if (v != label)
                    ++others;
            }
        }
    // Skin contacts must outnumber all other contacts more than eightfold. With 40 hits, 40 >> 3 =
    // 5 allows at most 4 others. Below 8 hits the shift gives 0 and the vote fails, so a single
    // pixel with its 4 contacts is not accepted.
    return (hits >> 3) > others + border;
}

// Rewrites the window to 128 or 0 in place and returns the number of pixels set to 128. A value
// equal to threshold is set.
int32_t maskBinarize(MaskPlane* plane, int32_t threshold)
{
    int32_t n = 0;
    for (int32_t y = plane->top; y < plane->bottom; ++y)
        for (int32_t x = plane->left; x < plane->right; ++x) {
            uint8_t* p = maskAt(plane, x, y);
            *p = *p >= threshold ? 128 : 0;
            n += *p == 128;
        }
    return n;
}

// Moves the samples under a label five eighths of the way to the mean of the label's own outline.
// The label window is first scaled to the size of level, so the two planes may differ in
// resolution.
EngineStatus regionFlattenLabel(memCtx ctx, SamplePlane* level, const MaskPlane* labels, uint32_t label)
{
    const int64_t area = int64_t(labels->right - labels->left) * (labels->bottom - labels->top);
    // Windows under 17 pixels are left unflattened, which still counts as success.
    if (area < 17 || level->width < 1 || level->height < 1)
        return ENGINE_OK;
    uint8_t* r = spotAllocArray<uint8_t>(ctx, int64_t(level->width) * level->height);
    if (!r)
        return ENGINE_ERR_NO_MEMORY;
    planeResize(maskAt(labels, labels->left, labels->top), labels->stride, labels->right - labels->left,
                labels->bottom - labels->top, r, level->width, level->width, level->height, 0);
    const int32_t w = level->width, h = level->height;
    auto R = [&](int32_t x, int32_t y) { return r[int64_t(y) * w + x]; };
    int64_t sum = 0, n = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (R(x, y) != label)
                continue;
            // The rim is made of label pixels that touch another label or the plane edge. The edge
            // tests come first so that short-circuiting stops R from reading outside the buffer.
            const bool rim = x == 0 || y == 0 || x == w - 1 || y == h - 1 || R(x - 1, y) != label ||
                             R(x + 1, y) != label || R(x, y - 1) != label || R(x, y + 1) != label;
            if (rim) {
                sum += *sampleAt(level, x, y);
                ++n;
            }
        }
    // No rim pixel means the label vanished in the scaling, and the plane stays as it was. The
    // mean is complete before the first write, so changed samples cannot feed back into it.
    if (n > 0) {
        const int64_t mean = sum / n;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (R(x, y) == label) {
                    // With a sample of 100 and a mean of 140 this gives (300 + 700) >> 3 = 125.
                    uint8_t* p = sampleAt(level, x, y);
                    *p = uint8_t(spotClamp255((3 * int64_t(*p) + 5 * mean) >> 3));
                }
    }
    memFree(ctx, r);
    return ENGINE_OK;
}

// Mixes the processed samples in level with their saved copy, in place. Weight and saved must
// cover the full size of level, each with its own stride.
EngineStatus regionBlend(const uint8_t* weight, int32_t weightStride, SamplePlane* level, const uint8_t* saved,
                         int32_t savedStride, int32_t strength)
{
    // Strength as a 16.16 fraction, where 100 percent is 65536.
    const int64_t a = (int64_t(strength) << 16) / 100;
    for (int32_t y = 0; y < level->height; ++y)
        for (int32_t x = 0; x < level->width; ++x) {
            const int64_t w = (int64_t(weight[int64_t(y) * weightStride + x]) * a) >> 16;
            uint8_t* p = sampleAt(level, x, y);
            // Strength 50 and weight 200 give w = 100, so saved 100 and new 140 become (15600 +
            // 14000) >> 8 = 115. At full strength and weight w is 255, which keeps 1/256 of the
            // saved sample. A strength above 100 can push w past 256, hence the clamp that
            // follows.
            const int64_t v = (int64_t(saved[int64_t(y) * savedStride + x]) * (256 - w) + w * *p) >> 8;
            *p = uint8_t(std::min<int64_t>(std::max<int64_t>(v, 0), 255));
        }
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

namespace {

// One pending region of splitPass. The area is a view on the shared label plane, so relabelling
// through one entry is seen by the others.
struct SplitEntry {
    MaskPlane area;
    uint32_t label;
    // Mean luma of the region this entry was split from; retouchSpot pulls its spots towards it.
    int32_t mean;
    int32_t row; // scan resumes here: rows above hold no pixel of the label any more
};

// Read-only context shared by both split passes, built once by regionRetouchRun. It owns none of
// the planes it refers to.
struct RunState {
    memCtx ctx;
    EngineImage view;      // the image moved to the base box
    const MaskPlane* skin; // the caller's skin region
    // Origin and width of the base box in pixels of the skin region, which may be coarser than the
    // work labels.
    int32_t baseLeft, baseTop, baseWidth;
    // Shift between work labels and view pixels, 0 or 1.
    int32_t j;
    int32_t strength;
    // Read once before the passes and not refreshed after a spot is written, so splitting does not
    // depend on which spots were retouched earlier.
    SamplePlane luma;      // inner view of the working luma
    MaskPlane* vote;       // first-pass labels (64 = not surrounded by skin)
};

// Luma pull, chroma flattening and detail limit of one spot (label L + 1).
[[nodiscard]] EngineStatus retouchSpot(RunState& rs, const MaskPlane* work, const MaskPlane* spot, uint32_t L1,
                                       int32_t M)
{
    memCtx ctx = rs.ctx;
    const int32_t j = rs.j;
    // An even origin keeps the image view on a whole chroma pair. The size is taken from the
    // rounded origin, so the box may gain a column or row.
    int32_t sLeft = spot->left & ~1, sTop = spot->top & ~1;
    const int32_t w = spot->right - sLeft, h = spot->bottom - sTop;
    if (w < 1 || h < 1)
        return ENGINE_OK;
    // S is a window on the work labels with its own origin at 0, not a copy.
    MaskPlane S = *work;
    S.data = maskAt(work, sLeft, sTop);
    S.width = w;
    S.height = h;
    S.left = S.top = 0;
    S.right = w;
    S.bottom = h;
    EngineImage I = rs.view;
    EngineStatus st = imageOffset(&I, sLeft << j, sTop << j);
    if (st != ENGINE_OK)
        return st;
    // At the image border the view can end before the last label's block, so the size is clipped
    // to what remains.
    I.width = std::min(w << j, rs.view.width - (sLeft << j));
    I.height = std::min(h << j, rs.view.height - (sTop << j));
    if (I.width < 2 || I.height < 2)
        return ENGINE_OK;
    // Zeroed first, and from here on failures are carried in st rather than returned, so that each
    // path reaches pyrFree at the end.
    PyramidSet set{};
    const int32_t margins[4] = {8, 8, 8, 8}, inner[4] = {0, 0, 0, 0};
    st = pyrSetInitLevels(ctx, &set, I.layout, I.width, I.height, nullptr, margins, inner, j + 1, 1, 1);
    uint8_t* wbuf = nullptr;
    uint8_t* tbuf = nullptr;
    if (st == ENGINE_OK) {
        pyrLevelGeometry(&set, 0, 0, I.width, I.height, I.width, I.height);
        // A last argument of 1 loads the image into the set; the 0 used at the end writes it back.
        st = pyrImageTransfer(&set, &I, 1);
    }
    // Only plane 0 is decomposed here and collapsed later. The chroma planes are edited directly
    // at level 0.
    if (st == ENGINE_OK)
        st = pyrBuild(ctx, &set.planes[0], nullptr);
    // Weight source: the caller's skin region under S.
    const int64_t q = (int64_t(rs.baseWidth) << 16) / std::max(work->width, 1);
    const int32_t srcX = rs.baseLeft + int32_t((sLeft * q + 32768) >> 16);
    const int32_t srcY = rs.baseTop + int32_t((sTop * q + 32768) >> 16);
    const int32_t srcW = std::min(int32_t((w * q + 32768) >> 16), rs.skin->width - srcX);
    const int32_t srcH = std::min(int32_t((h * q + 32768) >> 16), rs.skin->height - srcY);
    const uint8_t* src = srcX >= 0 && srcY >= 0 ? maskAt(rs.skin, srcX, srcY) : nullptr;
    // Without usable weights both the luma pull and the chroma flattening are skipped, while the
    // detail limit still runs.
    const bool haveWeights = src && srcW >= 1 && srcH >= 1;
    if (st == ENGINE_OK && haveWeights) {
        SamplePlane lt;
        samplePlaneInner(&lt, &set.planes[0].levels[j]);
        // Samples of this level per label pixel, at least 1, used as the side of the block each
        // label pixel covers.
        const int32_t s = std::max(lt.width / w, 1);
        wbuf = spotAllocArray<uint8_t>(ctx, int64_t(lt.width) * lt.height);
        if (!wbuf)
            st = ENGINE_ERR_NO_MEMORY;
        if (st == ENGINE_OK) {
            planeResize(src, rs.skin->stride, srcW, srcH, wbuf, lt.width, lt.width, lt.height, 1);
            const int64_t A = (int64_t(rs.strength) << 16) / 100;
            // The outermost row and column of S are not pulled, so a box under 3 pixels in either
            // direction gets no luma change.
            for (int32_t y = 1; y <= h - 2; ++y)
                for (int32_t x = 1; x <= w - 2; ++x) {
                    if (*maskAt(&S, x, y) != L1)
                        continue;
                    for (int32_t v = 0; v < s; ++v)
                        for (int32_t u = 0; u < s; ++u) {
                            // Centres the s x s block on x * s: for s = 2 and x = 5 it covers
                            // columns 9 and 10. Blocks can stick out of the level, hence the range
                            // test.
                            const int32_t px = x * s - s / 2 + u, py = y * s - s / 2 + v;
                            if (px < 0 || py < 0 || px >= lt.width || py >= lt.height)
                                continue;
                            uint8_t* p = sampleAt(&lt, px, py);
                            const int64_t Wt = wbuf[int64_t(py) * lt.width + px];
                            // The pull also scales with the sample itself, so brighter samples
                            // move further. Weight 255, strength 100 and luma 200 give t = 199;
                            // with M = 160 the result is (199 * 160 + 200 * 57) >> 8 = 168.
                            const int64_t t = ((((Wt * A) >> 16) * *p) >> 8);
                            *p = uint8_t(spotClamp255((t * M + int64_t(*p) * (256 - t)) >> 8));
                        }
                }
        }
        // Released and cleared because the chroma step reuses the same pointer for a buffer of
        // another size.
        memFree(ctx, wbuf);
        wbuf = nullptr;
        // Chroma flattening.
        if (st == ENGINE_OK && int64_t(w) * h > 100 && set.planeCount >= 3) {
            SamplePlane cb, cr;
            samplePlaneInner(&cb, &set.planes[1].levels[0]);
            samplePlaneInner(&cr, &set.planes[2].levels[0]);
            // One weight map and one backup buffer serve both chroma planes, so their sizes must
            // match.
            if (cb.width == cr.width && cb.height == cr.height && cb.width > 0 && cb.height > 0) {
                wbuf = spotAllocArray<uint8_t>(ctx, int64_t(cb.width) * cb.height);
                tbuf = spotAllocArray<uint8_t>(ctx, int64_t(cb.width) * cb.height);
                if (!wbuf || !tbuf)
                    st = ENGINE_ERR_NO_MEMORY;
                if (st == ENGINE_OK) {
                    planeResize(src, rs.skin->stride, srcW, srcH, wbuf, cb.width, cb.width, cb.height, 1);
                    for (SamplePlane* c : {&cb, &cr}) {
                        // The backup has to be taken before flattening, since regionBlend needs
                        // the untouched samples to weigh against the flattened ones.
                        copyRows(tbuf, c->width, c->data, c->stride, c->width, c->height);
                        if ((st = regionFlattenLabel(ctx, c, &S, L1)) != ENGINE_OK)
                            break;
                        (void)regionBlend(wbuf, cb.width, c, tbuf, c->width, rs.strength);
                    }
                }
                memFree(ctx, wbuf);
                memFree(ctx, tbuf);
                wbuf = tbuf = nullptr;
            }
        }
    }
    // Detail limit under the spots already treated.
    if (st == ENGINE_OK)
        for (int32_t d = 0; d + 1 < set.planes[0].levelCount; ++d) {
            SamplePlane band;
            samplePlaneInner(&band, &set.planes[0].details[d]);
            const int32_t s2 = std::max(band.width / w, 1);
            int64_t sum = 0, count = 0, maxAbs = 0;
            for (int32_t y = 1; y <= h - 2; ++y)
                for (int32_t x = 1; x <= w - 2; ++x) {
                    // 198 is what splitPass leaves on every blob it has finished, retouched or
                    // not. The current spot still carries L1, so its own pixels are not limited
                    // here, only finished neighbours in its box.
                    if (*maskAt(&S, x, y) != 198 || x * s2 >= band.width || y * s2 >= band.height)
                        continue;
                    // Detail samples are signed values kept in bytes. Widening to int before abs
                    // lets -128 become 128.
                    const int64_t v = std::abs(int32_t(int8_t(*sampleAt(&band, x * s2, y * s2))));
                    sum += v;
                    ++count;
                    maxAbs = std::max(maxAbs, v);
                }
            if (count == 0)
                continue;
            // The limit is the mean magnitude, doubled when the peak is far above it. Mean 3 and
            // peak 20 give 6 < 10, so the limit is 6; mean 5 and peak 18 give 10 < 9, which fails,
            // so it stays 5. A mean that rounds down to 0 wipes out the detail.
            int64_t limit = sum / count;
            if (2 * limit < maxAbs / 2)
                limit *= 2;
            for (int32_t y = 1; y <= h - 2; ++y)
                for (int32_t x = 1; x <= w - 2; ++x) {
                    if (*maskAt(&S, x, y) != 198)
                        continue;
                    for (int32_t v = 0; v < s2; ++v)
                        for (int32_t u = 0; u < s2; ++u) {
                            const int32_t px = x * s2 - s2 / 2 + u, py = y * s2 - s2 / 2 + v;
                            if (px < 0 || py < 0 || px >= band.width || py >= band.height)
                                continue;
                            uint8_t* p = sampleAt(&band, px, py);
                            const int64_t val = int8_t(*p);
                            *p = uint8_t(int8_t(std::min(std::max(val, -limit), limit)));
                        }
                }
        }
    // The limited bands and the pulled level only take effect once the plane is collapsed, so this
    // must precede the transfer back to the image.
    if (st == ENGINE_OK)
        st = pyrCollapsePlane(ctx, &set.planes[0]);
    if (st == ENGINE_OK)
        st = pyrImageTransfer(&set, &I, 0);
    pyrFree(ctx, &set);
    return st;
}

// One split pass over `plane` (first pass: the vote plane; second: the work labels).
[[nodiscard]] EngineStatus splitPass(RunState& rs, MaskPlane* plane, int32_t limit, bool second, int32_t meanLum)
{
    // Works depth first: the top entry yields one blob at a time, which is either split into a new
    // entry or settled. Children are finished before the parent looks for its next blob, so label
    // L + 2 does not belong to two unfinished blobs at once.
    memCtx ctx = rs.ctx;
    const int64_t area = int64_t(plane->right - plane->left) * (plane->bottom - plane->top);
    // The two sizes meet at the switch: 640000 >> 5 is 20000, and larger windows get one entry per
    // 32 pixels.
    const int32_t stackEntries = area > 639999 ? int32_t(std::min<int64_t>(area >> 5, INT32_MAX / 4)) : 20000;
    int32_t* stack = spotAllocArray<int32_t>(ctx, stackEntries);
    // Labels rise by 2 per nesting level, from 200 to at most 254, so no more than 28 entries are
    // pending together.
    SplitEntry* queue = spotAllocArray<SplitEntry>(ctx, 1024);
    if (!stack || !queue) {
        memFree(ctx, stack);
        memFree(ctx, queue);
        return ENGINE_ERR_NO_MEMORY;
    }
    int32_t nq = 0;
    // 200 is the label regionRetouchRun gives to skin brighter than the mean.
    queue[nq++] = {*plane, 200, meanLum, plane->top};
    const int64_t planeArea = int64_t(plane->width) * plane->height;
    EngineStatus st = ENGINE_OK;
    while (nq > 0 && st == ENGINE_OK) {
        // The reference stays valid across the push further down, because the array has a fixed
        // place and the push writes a different slot.
        SplitEntry& E = queue[nq - 1];
        const uint32_t L = E.label;
        int32_t fx = -1, fy = -1;
        for (int32_t y = E.row; y < E.area.bottom && fx < 0; ++y) {
            for (int32_t x = E.area.left; x < E.area.right; ++x)
                if (*maskAt(&E.area, x, y) == L) {
                    fx = x;
                    fy = y;
                    break;
                }
            // Only a row without any L is skipped for good. The row of a hit is scanned again, as
            // it may hold further blobs.
            if (fx < 0)
                E.row = y + 1;
        }
        if (fx < 0) {
            --nq;
            continue;
        }
        // The fill works on a copy of the window, so E.area stays whole for the search for the
        // next blob.
        MaskPlane V = E.area;
        const int32_t M = E.mean;
        // Repainting with the odd label L + 1 separates this blob from others of label L that are
        // still waiting.
        const int32_t n = planeRegionFill(&V, fx, fy, int32_t(L), uint8_t(L + 1), stack, stackEntries);
        if (n < 1) { // cannot happen for a pixel holding L; guards the loop
            *maskAt(&E.area, fx, fy) = 198;
            continue;
        }
        // Labels are bytes: no split past 254 in either pass.
        if (int64_t(n) * 4096 > planeArea * limit && L < 254) {
            const int32_t m = maskLabelMeanLuma(&rs.luma, &V, L + 1);
            // Pixels up to the blob's own mean return to ordinary skin (128), so each split
            // shrinks the bright part and the next vote sees more skin around it.
            maskRelabelByLuma(&rs.luma, &V, L + 1, uint8_t(L + 2), m, 128);
            if (nq < 1024)
                queue[nq++] = {V, L + 2, m, V.top};
            continue;
        }
        if (!second) {
            // The first pass only records a verdict in the vote plane: 198 for a blob enclosed by
            // skin, 64 for one that is not.
            const bool surrounded = maskNeighbourVote(&V, 128, L + 1);
            planeReplaceValue(&V, int32_t(L + 1), surrounded ? 198 : 64);
            continue;
        }
        // Both planes share size and origin, so the same x and y address the same place. One pixel
        // with verdict 64 is enough to reject the whole spot.
        bool touchesRejected = false;
        for (int32_t y = V.top; y < V.bottom && !touchesRejected; ++y)
            for (int32_t x = V.left; x < V.right; ++x)
                if (*maskAt(&V, x, y) == L + 1 && *maskAt(rs.vote, x, y) == 64) {
                    touchesRejected = true;
                    break;
                }
        // Spots need at least 10 pixels. The retouch has to run before the relabelling below,
        // because it finds its pixels by L + 1.
        if (n > 9 && !touchesRejected)
            st = retouchSpot(rs, plane, &V, L + 1, M);
        planeReplaceValue(&V, int32_t(L + 1), 198);
    }
    memFree(ctx, stack);
    memFree(ctx, queue);
    return st;
}

} // namespace

// Turns the skin region into a label plane and a matching luma plane, then runs splitPass twice:
// first to judge which blobs lie within skin, then to retouch the image in place.
EngineStatus regionRetouchRun(memCtx ctx, const EngineImage* image, const MaskPlane* skinRegion, int32_t strength,
                              int32_t level, const LandmarkPoint* points, int32_t pointCount)
{
    // Checked ahead of the arguments, so a disabled retouch succeeds even with null pointers.
    if (level < 1 || strength < 1)
        return ENGINE_OK;
    if (!image || !skinRegion || !skinRegion->data || skinRegion->width < 1 || skinRegion->height < 1)
        return ENGINE_ERR_NULL_ARG;
    // Mouth quadrilateral (left out of the retouch); only full quadrilaterals.
    LandmarkPoint quad[4] = {};
    bool haveQuad = false;
    // Only sets of 95 or 16 points supply a quadrilateral. With any other count the retouch runs
    // without leaving out the mouth.
    if (points && pointCount == 95) {
        quad[0] = points[75], quad[1] = points[78], quad[2] = points[81], quad[3] = points[84];
        haveQuad = true;
    } else if (points && pointCount == 16) {
        quad[0] = points[8], quad[1] = points[9], quad[2] = points[10], quad[3] = points[11];
        haveQuad = true;
    }
    // Empty descriptors let the shared cleanup run from any exit, including those before a plane
    // is allocated.
    MaskPlane base{}, work{}, vote{};
    SamplePlane lumaPlane{};
    auto finish = [&](EngineStatus st) {
        planeFree(ctx, &base);
        planeFree(ctx, &work);
        planeFree(ctx, &vote);
        samplePlaneFree(ctx, &lumaPlane);
        return st;
    };
    // A private copy, because the mask is binarised below and the caller's region must stay as it
    // is.
    EngineStatus st = planeCreate(ctx, &base, skinRegion->width, skinRegion->height);
    if (st != ENGINE_OK)
        return finish(st);
    if ((st = planeCopy(skinRegion, &base)) != ENGINE_OK)
        return finish(st);
    planeBoundingBox(&base);
    if (base.left >= base.right || base.top >= base.bottom)
        return finish(ENGINE_ERR_NO_MASK);
    // Skin values from 16 up become 128, the label for ordinary skin in everything that follows.
    maskBinarize(&base, 16);
    int32_t k = 0;
    const int32_t ratio = image->width / skinRegion->width;
    // Finds the largest k with 2^k <= ratio: a ratio of 5 gives k = 2, and a ratio of 0 or 1 gives
    // k = 0.
    while (k < 30 && (int64_t(1) << (k + 1)) <= ratio)
        ++k;
    // The work planes are at most halved against the image. With k = 2 they are therefore twice as
    // fine as the skin region.
    const int32_t j = std::min(k, 1);
    // Can only be odd when k is 0. Moving one column left makes the view start on a chroma pair,
    // which the packed luma reads below depend on.
    if ((int64_t(base.left) << k) & 1)
        base.left &= ~1;
    const int32_t w = base.right - base.left, h = base.bottom - base.top;
    EngineImage view = *image;
    if ((st = imageOffset(&view, base.left << k, base.top << k)) != ENGINE_OK)
        return finish(st);
    view.width = std::min(w << k, image->width - (base.left << k));
    view.height = std::min(h << k, image->height - (base.top << k));
    const int32_t ww = (w << k) >> j, wh = (h << k) >> j;
    if (ww < 1 || wh < 1)
        return finish(ENGINE_ERR_NULL_ARG);
    // The luma loop reads every layout without its own case as a plane of one byte per pixel, so
    // other formats must be turned away here.
    switch (image->layout) {
    case LAYOUT_YUY2:
    case LAYOUT_Y1VY0U:
    case LAYOUT_UYVY:
    case LAYOUT_I422:
    case LAYOUT_NV16:
    case LAYOUT_I420:
    case LAYOUT_NV12:
    case LAYOUT_NV21:
        break;
    default:
        return finish(ENGINE_ERR_FORMAT);
    }
    if ((st = planeCreate(ctx, &work, ww, wh)) != ENGINE_OK)
        return finish(st);
    planeResize(maskAt(&base, base.left, base.top), base.stride, w, h, work.data, work.stride, ww, wh, 0);
    work.left = work.top = 0;
    work.right = ww;
    work.bottom = wh;
    for (LandmarkPoint& p : quad) {
        // Image coordinates to work coordinates: with base.left = 30, k = 2 and j = 1, x = 200
        // becomes (200 - 120) >> 1 = 40.
        p.x = (p.x - (base.left << k)) >> j;
        p.y = (p.y - (base.top << k)) >> j;
    }
    // Working luma with a 4-sample border.
    if ((st = samplePlaneAlloc(ctx, &lumaPlane, SAMPLE_U8, ww + 8, wh + 8)) != ENGINE_OK)
        return finish(st);
    std::memset(lumaPlane.data, 0, size_t(lumaPlane.stride) * size_t(lumaPlane.height));
    SamplePlane luma = lumaPlane;
    // The inner view shares the buffer of lumaPlane, which remains the one to free. The border
    // around it stays 0.
    luma.data = sampleAt(&lumaPlane, 4, 4);
    luma.width = ww;
    luma.height = wh;
    {
        EngineImage v = view;
        if ((st = imageLayoutPlanes(&v)) != ENGINE_OK)
            return finish(st);
        // View pixels per work pixel in 16.16. A step of 2 is 131072, so x = 3 reads column (32768
        // + 393216) >> 16 = 6. The clamps cover a view cut short by the image edge.
        const int64_t sx = (int64_t(w << k) << 16) / ww, sy = (int64_t(h << k) << 16) / wh;
        for (int32_t y = 0; y < wh; ++y) {
            const int32_t row = std::min(int32_t((32768 + y * sy) >> 16), view.height - 1);
            for (int32_t x = 0; x < ww; ++x) {
                const int32_t col = std::min(int32_t((32768 + x * sx) >> 16), view.width - 1);
                uint8_t val;
                switch (image->layout) {
                case LAYOUT_YUY2: val = v.data[int64_t(row) * v.pitch[0] + 2 * col]; break;
                // Y1 V Y0 U: the even pixel of a pair is byte 2, the odd one byte 0
                // (the view starts on a pair).
                case LAYOUT_Y1VY0U:
                    val = v.data[int64_t(row) * v.pitch[0] + 4 * int64_t(col >> 1) + ((col & 1) ? 0 : 2)];
                    break;
                case LAYOUT_UYVY: val = v.data[int64_t(row) * v.pitch[0] + 2 * col + 1]; break;
                default: val = v.plane[0][int64_t(row) * v.pitch[0] + col]; break;
                }
                *sampleAt(&luma, x, y) = val;
            }
        }
    }
    const int32_t meanLum = maskLabelMeanLuma(&luma, &work, 128);
    // The mean is 0 or above 100, so this leaves the image alone when no skin sample is brighter
    // than 100.
    if (meanLum <= 100)
        return finish(ENGINE_OK);
    maskRelabelBright(&luma, &work, 128, 200, meanLum);
    if (haveQuad) {
        int32_t minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
        for (const LandmarkPoint& p : quad) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        const int32_t order[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
        for (int32_t y = std::max(std::max(minY, 20) - 20, 0); y < std::min(maxY + 20, wh); ++y)
            for (int32_t x = std::max(std::max(minX, 20) - 20, 0); x < std::min(maxX + 20, ww); ++x) {
                bool in = true;
                for (const auto& e : order) {
                    const LandmarkPoint a = quad[e[0]], b = quad[e[1]];
                    const int64_t v = int64_t(b.x - a.x) * (y - a.y) - int64_t(b.y - a.y) * (x - a.x);
                    // The point must lie on the positive side of all four edges, so the result
                    // depends on the winding of the corners. The margin drops points close to an
                    // edge: for an edge from (0, 0) to (10, 0), y = 1 gives 10 and fails, y = 2
                    // gives 20 and passes.
                    if (v <= 19) {
                        in = false;
                        break;
                    }
                }
                if (in)
                    *maskAt(&work, x, y) = 0;
            }
    }
    // Copied after the mouth has been cleared, so both passes leave it out. The first pass uses up
    // the labels in vote, while work keeps its 200 and 128 for the second.
    if ((st = planeCreate(ctx, &vote, ww, wh)) != ENGINE_OK)
        return finish(st);
    if ((st = planeCopy(&work, &vote)) != ENGINE_OK)
        return finish(st);
    RunState rs{ctx, view, skinRegion, base.left, base.top, w, j, strength, luma, &vote};
    // Has to finish before the second pass, which looks up its 64 verdicts. The vote uses a fixed
    // split limit of 100; the caller's level only steers the retouch pass.
    if ((st = splitPass(rs, &vote, 100, false, meanLum)) != ENGINE_OK)
        return finish(st);
    return finish(splitPass(rs, &work, level, true, meanLum));
}

// ---------------------------------------------------------------------------
// Component and rim tests on label planes
// ---------------------------------------------------------------------------

static int32_t nonZeroMember(int32_t pixel, int32_t) { return pixel != 0; }

// Numbers the connected non-zero areas of the window, then gives newLabel to their bright pixels,
// depending on the link value of each area's table entry.
EngineStatus maskRelabelBrightSmall(memCtx ctx, MaskPlane* labels, const SamplePlane* luma, uint8_t newLabel,
                                    int32_t threshold)
{
    if (!labels || !labels->data || !luma || !luma->data)
        return ENGINE_ERR_NULL_ARG;
    const int32_t w = labels->right - labels->left, h = labels->bottom - labels->top;
    if (w < 1 || h < 1)
        return ENGINE_OK;
    const int64_t area = int64_t(w) * h;
    int16_t* map = spotAllocArray<int16_t>(ctx, area);
    LabelEntry* table = spotAllocArray<LabelEntry>(ctx, std::max<int64_t>(area / 4, 1));
    if (!map || !table) {
        memFree(ctx, map);
        memFree(ctx, table);
        return ENGINE_ERR_NO_MEMORY;
    }
    const int32_t capacity = int32_t(std::min<int64_t>(std::max<int64_t>(area / 4, 1), INT32_MAX));
    planeLabelComponents(maskAt(labels, labels->left, labels->top), w, h, labels->stride, nonZeroMember, 0, map,
                         table, capacity);
    const int32_t f = lumaFactor(luma, labels);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The map is indexed from the window's corner and the labels from the plane's origin.
            // Component numbers start at 1, with 0 for none, hence table[c - 1].
            const int32_t c = map[int64_t(y) * w + x];
            if (c < 1)
                continue;
            const int32_t link = table[c - 1].link;
            uint8_t* p = maskAt(labels, labels->left + x, labels->top + y);
            // Areas whose link is outside 0 to 16383 are passed over, and so are pixels labelled 1
            // to 63.
            if (link < 0 || link > 16383 || (*p != 0 && *p < 64))
                continue;
            if (lumaUnder(luma, f, labels->left + x, labels->top + y) > threshold)
                *p = newLabel;
        }
    memFree(ctx, map);
    memFree(ctx, table);
    return ENGINE_OK;
}

// Compares the mean luma of a label with that of its outside neighbours. The scan stays one pixel
// inside the window so that all four neighbours can be read; a window with no interior gives true.
bool maskRegionBrighterThanRim(const MaskPlane* labels, int32_t label, const SamplePlane* luma)
{
    const int32_t x0 = labels->left + 1, x1 = labels->right - 1, y0 = labels->top + 1, y1 = labels->bottom - 1;
    if (x1 <= x0 || y1 <= y0)
        return true;
    const int32_t f = lumaFactor(luma, labels);
    // n and S are count and luma sum of the label, r and R those of outside neighbours (once per
    // contact), m the rim pixels and D their summed contrast.
    int64_t n = 0, S = 0, r = 0, R = 0, m = 0, D = 0;
    for (int32_t y = y0; y < y1; ++y)
        for (int32_t x = x0; x < x1; ++x) {
            if (int32_t(*maskAt(labels, x, y)) != label)
                continue;
            const int32_t Y = lumaUnder(luma, f, x, y);
            ++n;
            S += Y;
            const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            bool rim = false;
            int32_t around = 0;
            for (int k = 0; k < 4; ++k) {
                const int32_t v = lumaUnder(luma, f, nx[k], ny[k]);
                around += v;
                if (int32_t(*maskAt(labels, nx[k], ny[k])) != label) {
                    ++r;
                    R += v;
                    rim = true;
                }
            }
            if (rim) {
                ++m;
                D += std::abs(4 * Y - around);
            }
        }
    // Also true when the label is absent, since both counts are then 0.
    if (m == n)
        return true;
    // Rejects an average rim contrast of 32 or more. A pixel of 150 with neighbours 150, 150, 150
    // and 110 scores |600 - 560| = 40. A label without any outside contact ends here too, as 0 <=
    // 0.
    if (32 * m <= D)
        return false;
    // The test R / r < S / n - 6 multiplied out to avoid division. An inside mean of 140 passes
    // with 133 outside but not with 134.
    return R * n < r * S - 6 * n * r;
}

// Repaints the outline of a label and shrinks the window by one pixel on each side, so repeated
// calls work on ever smaller windows.
EngineStatus maskMarkBoundary(memCtx ctx, MaskPlane* labels, int32_t label, uint8_t newLabel)
{
    if (!labels || !labels->data)
        return ENGINE_ERR_NULL_ARG;
    const int32_t x0 = labels->left + 1, x1 = labels->right - 1, y0 = labels->top + 1, y1 = labels->bottom - 1;
    if (x1 > x0 && y1 > y0) {
        const int32_t w = x1 - x0, h = y1 - y0;
        // Results go to a copy so that the neighbour tests keep reading the old labels. Writing in
        // place would make each marked pixel turn the next one into rim, and the mark would spread
        // through the region.
        uint8_t* copy = spotAllocArray<uint8_t>(ctx, int64_t(w) * h);
        if (!copy)
            return ENGINE_ERR_NO_MEMORY;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x) {
                uint8_t v = *maskAt(labels, x, y);
                if (int32_t(v) == label) {
                    // Label pixels on the border of the shrunken window count as outline even when
                    // the label continues beyond it.
                    const bool edge = x == x0 || x == x1 - 1 || y == y0 || y == y1 - 1;
                    const bool rim = int32_t(*maskAt(labels, x - 1, y)) != label ||
                                     int32_t(*maskAt(labels, x + 1, y)) != label ||
                                     int32_t(*maskAt(labels, x, y - 1)) != label ||
                                     int32_t(*maskAt(labels, x, y + 1)) != label;
                    if (edge || rim)
                        v = newLabel;
                }
                copy[int64_t(y - y0) * w + (x - x0)] = v;
            }
        for (int32_t y = y0; y < y1; ++y)
            std::memcpy(maskAt(labels, x0, y), copy + int64_t(y - y0) * w, size_t(w));
        memFree(ctx, copy);
    }
    labels->left = x0;
    labels->top = y0;
    // Keeps a used-up window empty instead of inverted: left 10 and right 11 become 11 and 11, not
    // 11 and 10.
    labels->right = std::max(x1, x0);
    labels->bottom = std::max(y1, y0);
    return ENGINE_OK;
}
