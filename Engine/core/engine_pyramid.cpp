// Band pyramids: level records and buffers for a layout, placement of a band
// in level coordinates, build (reduce + difference bands) and collapse.
#include "engine_core.h"
#include "engine_size.h"

#include <algorithm>
#include <cstring>

// Turns the planes of an image band into reduced levels plus difference bands, and back again.
// Record blocks are made first, then levelsAlloc gives levels and bands their buffers, a band
// either owning samples or viewing its level's buffer. Placement through the geometry or origin
// calls follows allocation, since it reads margins and extents from the records. pyrBuild then
// works from fine to coarse with pyrReduce and pyrDetail, and pyrCollapsePlane runs pyrExpandAdd
// from coarse to fine. Freeing tests for sharing first, so that a buffer seen by two records is
// released once.
EngineStatus pyrPlaneAllocLevels(memCtx ctx, PlanePyramid* pp, int32_t levelCount)
{
    if (!pp)
        return ENGINE_ERR_NULL_ARG;
    // Zero levels is a valid request: the count is stored, no block is made, and the levels
    // pointer stays as it was.
    if (levelCount <= 0) {
        pp->levelCount = levelCount;
        return ENGINE_OK;
    }
    int64_t bytes;
    // One block holds the level records followed by the band records, one band fewer than levels
    // because the coarsest level has none. Four levels need 2 * 4 - 1 = 7 records, with the bands
    // starting at record 4.
    if (!engineSizeMul(&bytes, 2 * int64_t(levelCount) - 1, int64_t(sizeof(SamplePlane))))
        return ENGINE_ERR_NO_MEMORY;
    SamplePlane* block = static_cast<SamplePlane*>(memAlloc(ctx, int32_t(bytes)));
    if (!block)
        return ENGINE_ERR_NO_MEMORY;
    // Zeroed records have null data, which sharesBuffer reads as "no band buffer yet"; levelsAlloc
    // depends on that the first time it visits a plane.
    std::memset(static_cast<void*>(block), 0, size_t(bytes));
    pp->levels = block;
    // The bands lie in the same block as the levels, so details must not be freed by itself;
    // releasing levels ends both.
    pp->details = levelCount > 1 ? block + levelCount : nullptr;
    pp->levelCount = levelCount;
    // setLevels may lower levelCount later; the capacity keeps the real length of the block, so
    // that freeing still reaches the records no longer counted.
    pp->levelCapacity = levelCount;
    return ENGINE_OK;
}

// Makes the plane records and then each plane's level records, plane 0 with lumaLevels and the
// others with chromaLevels. No sample buffers are made here; that is left to levelsAlloc.
EngineStatus pyrSetAlloc(memCtx ctx, PyramidSet* set, int32_t planeCount, int32_t lumaLevels, int32_t chromaLevels)
{
    if (!set || planeCount < 1 || planeCount > 4)
        return ENGINE_ERR_NULL_ARG;
    const int32_t bytes = int32_t(sizeof(PlanePyramid)) * planeCount;
    PlanePyramid* planes = static_cast<PlanePyramid*>(memAlloc(ctx, bytes));
    if (!planes)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(static_cast<void*>(planes), 0, size_t(bytes));
    // The array is stored in the set before the loop runs, so if a later plane fails, the records
    // made so far can still be reached and released through the set.
    set->planes = planes;
    set->planeCount = planeCount;
    set->planeCapacity = planeCount;
    for (int32_t p = 0; p < planeCount; ++p) {
        const EngineStatus st = pyrPlaneAllocLevels(ctx, &planes[p], p == 0 ? lumaLevels : chromaLevels);
        if (st != ENGINE_OK)
            return st;
    }
    return ENGINE_OK;
}

// Records a plane or set holds (callers that fill the records themselves leave
// the capacity 0; their count is then the capacity).
static inline int32_t levelsHeld(const PlanePyramid& pp)
{
    // The larger value covers both a re-used plane whose count was lowered and caller-filled
    // records with capacity 0. Six prepared records with a count of 4 give 6.
    return pp.levels ? std::max(pp.levelCount, pp.levelCapacity) : 0;
}

static inline int32_t planesHeld(const PyramidSet& set)
{
    return set.planes ? std::max(set.planeCount, set.planeCapacity) : 0;
}

static inline int32_t bytesOf(const SamplePlane& p)
{
    return sampleBytes(p.code);
}

// Address of the inner area's first sample.
static inline const uint8_t* innerAddress(const SamplePlane& p)
{
    if (!p.data)
        return nullptr;
    // Data points at the buffer's first sample, margins included, and stride counts samples, so
    // bytes come in last. Margins of 2 rows and 4 columns with stride 100 and 2-byte samples give
    // (200 + 4) * 2 = 408 bytes.
    return p.data + (int64_t(p.marginTop) * p.stride + p.marginLeft) * bytesOf(p);
}

// Tells a band that views its level from one with its own buffer. The inner areas are compared
// rather than the data pointers, because a view with narrower margins starts later in the same
// buffer.
static bool sharesBuffer(const SamplePlane& detail, const SamplePlane& level)
{
    return detail.data && innerAddress(detail) == innerAddress(level);
}

// Walks from the finest level to the coarsest and gives each level and band a buffer, creating the
// records if the plane has none. On failure the buffers made so far stay in the records, for the
// caller to release through pyrPlaneFree.
[[nodiscard]] static EngineStatus levelsAlloc(memCtx ctx, PlanePyramid* pp, uint32_t code, int32_t extentWidth,
                                              int32_t extentHeight, const int32_t size[2], const int32_t margins[4],
                                              const int32_t detailMargins[4], int32_t levelCount, int32_t share,
                                              bool zeroed)
{
    auto alloc = zeroed ? samplePlaneAllocPaddedZeroed : samplePlaneAllocPadded;
    if (!pp)
        return ENGINE_ERR_NULL_ARG;
    if (levelCount < 1)
        return ENGINE_OK;
    if (!pp->levels) {
        const EngineStatus st = pyrPlaneAllocLevels(ctx, pp, levelCount);
        if (st != ENGINE_OK)
            return st;
    }
    // The records hold only as many levels as the plane was prepared with.
    if (levelsHeld(*pp) < levelCount)
        return ENGINE_ERR_SIZE;
    // s is the inner area's size and E the image extent; without an explicit size the buffer
    // covers the whole extent.
    int32_t s[2] = {size ? size[0] : extentWidth, size ? size[1] : extentHeight};
    int32_t m[4] = {0, 0, 0, 0};
    int32_t d[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        m[k] = margins ? margins[k] : 0;
        d[k] = detailMargins ? detailMargins[k] : 0;
    }
    int32_t E[2] = {extentWidth, extentHeight};
    // Bands carry the level's code with one extra bit. Both codes must yield the same sample size,
    // or the address comparison in sharesBuffer would not match for a view.
    const uint32_t detailCode = code | 0x100u;
    const int32_t bps = sampleBytes(code);
    for (int32_t i = 0; i + 1 < levelCount; ++i) {
        // A level gets the larger of its inherited margin and the band margin, so the band's
        // window fits inside the level's buffer. This is what allows a band to be a view at all.
        int32_t M[4];
        for (int k = 0; k < 4; ++k)
            M[k] = std::max(d[k], m[k]);
        SamplePlane& level = pp->levels[i];
        SamplePlane& band = pp->details[i];
        // A re-prepared plane may change its margins or its share flag: decide
        // before the level moves whether the band was a view into it, so that
        // a view is never taken for a buffer of its own (or the reverse).
        const bool wasShared = sharesBuffer(band, level);
        EngineStatus st = alloc(ctx, &level, code, M, s, E[0], E[1]);
        // Callers see only two failures from the allocator: a null argument is passed on, and
        // anything else is reported as lack of memory.
        if (st != ENGINE_OK)
            return st == ENGINE_ERR_NULL_ARG ? ENGINE_ERR_NULL_ARG : ENGINE_ERR_NO_MEMORY;
        // The band's inner area has to coincide with the level's, so the view skips the margin
        // difference. With a level margin of 8 and a band margin of 2 on the left, it starts 6
        // samples into the row. A buffer the band owned before is released first, or it would be
        // lost.
        if (share) {
            if (!wasShared)
                samplePlaneFree(ctx, &band);
            band.stride = level.stride;
            band.data = level.data + (int64_t(M[1] - d[1]) * level.stride + (M[0] - d[0])) * bps;
        } else if (wasShared) {
            // The old pointer led into the level's buffer, which the call above may have replaced;
            // it is dropped, not freed, because the band never owned it.
            band.data = nullptr;
        }
        // The same call serves both modes; for a shared band the record arrives with data and
        // stride already pointing into the level's buffer.
        st = alloc(ctx, &band, detailCode, d, s, E[0], E[1]);
        if (st != ENGINE_OK)
            return st == ENGINE_ERR_NULL_ARG ? ENGINE_ERR_NULL_ARG : ENGINE_ERR_NO_MEMORY;
        // Margins halve with the level, the first two rounding down and the last two up: a margin
        // of 5 becomes 2 at indices 0 and 1, and 3 at indices 2 and 3. The next pass raises them
        // again if the band margin, which is not halved, is larger.
        m[0] = M[0] / 2;
        m[1] = M[1] / 2;
        m[2] = (M[2] + 1) / 2;
        m[3] = (M[3] + 1) / 2;
        // Sizes and extents round up so that an odd last column keeps a sample: 101 becomes 51,
        // then 26. The placement functions halve the extent in the same way and must stay in step.
        s[0] = (s[0] + 1) >> 1;
        s[1] = (s[1] + 1) >> 1;
        E[0] = (E[0] + 1) >> 1;
        E[1] = (E[1] + 1) >> 1;
    }
    int32_t M[4];
    for (int k = 0; k < 4; ++k)
        M[k] = std::max(d[k], m[k]);
    // The coarsest level stands outside the loop because it has no band, yet its margins are still
    // raised to the band margins.
    SamplePlane& top = pp->levels[levelCount - 1];
    // A plane prepared before with more levels keeps a band record for this
    // level; one that viewed the level's buffer is dropped (it owns nothing),
    // since the level's margins may change below.
    if (levelCount < levelsHeld(*pp) && sharesBuffer(pp->details[levelCount - 1], top))
        pp->details[levelCount - 1].data = nullptr;
    const EngineStatus st = alloc(ctx, &top, code, M, s, E[0], E[1]);
    if (st != ENGINE_OK)
        return st == ENGINE_ERR_NULL_ARG ? ENGINE_ERR_NULL_ARG : ENGINE_ERR_NO_MEMORY;
    return ENGINE_OK;
}

// Public entry to levelsAlloc for a single plane, using the allocator variant that does not ask
// for zeroed samples.
EngineStatus pyrLevelsAlloc(memCtx ctx, PlanePyramid* pp, uint32_t code, int32_t extentWidth, int32_t extentHeight,
                            const int32_t size[2], const int32_t margins[4], const int32_t detailMargins[4],
                            int32_t levelCount, int32_t share)
{
    return levelsAlloc(ctx, pp, code, extentWidth, extentHeight, size, margins, detailMargins, levelCount, share,
                       false);
}

// Splits a layout into planes and prepares each through levelsAlloc. A set without records gets
// them here; a set that has them is checked against its capacity first, before any count or buffer
// is changed.
[[nodiscard]] static EngineStatus setLevels(memCtx ctx, PyramidSet* set, LayoutCode layout, int32_t width,
                                            int32_t height, const int32_t size[2], const int32_t margins[4],
                                            const int32_t detailMargins[4], int32_t lumaLevels, int32_t chromaLevels,
                                            int32_t share, bool resetCounts, bool zeroed = false)
{
    if (!set)
        return ENGINE_ERR_NULL_ARG;
    // The low four bits give the number of planes, 1 to 3. The top three bits choose subsampling:
    // 0 for none, 0x20000000 for half width, 0x40000000 for half width and height; other values
    // are refused.
    const int32_t samples = int32_t(layout & 15u);
    const uint32_t sub = layout & 0xE0000000u;
    if (samples < 1 || samples > 3 || (sub != 0 && sub != 0x20000000u && sub != 0x40000000u) ||
        sampleBytes(layout & 0xFFF0u) == 0)
        return ENGINE_ERR_FORMAT;
    if (width < 0 || height < 0)
        return ENGINE_ERR_NULL_ARG;
    // With no chroma levels requested only plane 0 is prepared, whatever the layout says.
    const int32_t n = chromaLevels > 0 ? samples : 1;
    EngineStatus st;
    if (set->planes) {
        // A prepared set is re-used as it stands: it cannot grow.
        if (n > planesHeld(*set) || lumaLevels > levelsHeld(set->planes[0]))
            return ENGINE_ERR_SIZE;
        for (int32_t p = 1; p < n; ++p)
            if (chromaLevels > levelsHeld(set->planes[p]))
                return ENGINE_ERR_SIZE;
        // Without resetCounts the counts of a re-used set stay as they are, and the plane loop
        // below is then also bounded by the set's current planeCount.
        if (resetCounts) {
            set->planeCount = n;
            set->planes[0].levelCount = lumaLevels;
            for (int32_t p = 1; p < n; ++p)
                set->planes[p].levelCount = chromaLevels;
        }
    } else {
        st = pyrSetAlloc(ctx, set, n, lumaLevels, chromaLevels);
        if (st != ENGINE_OK)
            return st;
    }
    const uint32_t code = layout & 0xFFF0u;
    st = levelsAlloc(ctx, &set->planes[0], code, width, height, size, margins, detailMargins, lumaLevels, share,
                     zeroed);
    if (st != ENGINE_OK)
        return st;
    const bool halfX = sub != 0, halfY = sub == 0x40000000u;
    int32_t cs[2] = {0, 0}, cm[4] = {0, 0, 0, 0};
    if (size) {
        // Chroma sizes, margins and extents round down, unlike the step from level to level: a
        // luma width of 101 gives chroma 50, while luma level 1 is 51 wide.
        cs[0] = halfX ? size[0] / 2 : size[0];
        cs[1] = halfY ? size[1] / 2 : size[1];
    }
    if (margins) {
        cm[0] = halfX ? margins[0] / 2 : margins[0];
        cm[1] = halfY ? margins[1] / 2 : margins[1];
        cm[2] = halfX ? margins[2] / 2 : margins[2];
        cm[3] = halfY ? margins[3] / 2 : margins[3];
    }
    const int32_t cw = halfX ? width / 2 : width, ch = halfY ? height / 2 : height;
    // Band margins go to the chroma planes unhalved, just as levelsAlloc keeps them the same on
    // all levels.
    for (int32_t p = 1; p < n && p < set->planeCount; ++p) {
        st = levelsAlloc(ctx, &set->planes[p], code, cw, ch, size ? cs : nullptr, margins ? cm : nullptr,
                         detailMargins, chromaLevels, share, zeroed);
        if (st != ENGINE_OK)
            return st;
    }
    return ENGINE_OK;
}

// Prepares a set and makes its counts match the request, so that a re-used set may run with fewer
// planes or levels than it was built with.
EngineStatus pyrSetInitLevels(memCtx ctx, PyramidSet* set, LayoutCode layout, int32_t width, int32_t height,
                              const int32_t size[2], const int32_t margins[4], const int32_t detailMargins[4],
                              int32_t lumaLevels, int32_t chromaLevels, int32_t share)
{
    return setLevels(ctx, set, layout, width, height, size, margins, detailMargins, lumaLevels, chromaLevels, share,
                     true);
}

// Works as pyrSetInitLevels does, but through the zeroing allocator.
EngineStatus pyrSetInitLevelsZeroed(memCtx ctx, PyramidSet* set, LayoutCode layout, int32_t width, int32_t height,
                                    const int32_t size[2], const int32_t margins[4], const int32_t detailMargins[4],
                                    int32_t lumaLevels, int32_t chromaLevels, int32_t share)
{
    return setLevels(ctx, set, layout, width, height, size, margins, detailMargins, lumaLevels, chromaLevels, share,
                     true, true);
}

// Prepares buffers but leaves the plane and level counts of an already prepared set alone; a new
// set gets its counts from pyrSetAlloc.
EngineStatus pyrSetAllocLevels(memCtx ctx, PyramidSet* set, LayoutCode layout, int32_t width, int32_t height,
                               const int32_t size[2], const int32_t margins[4], const int32_t detailMargins[4],
                               int32_t lumaLevels, int32_t chromaLevels, int32_t share)
{
    return setLevels(ctx, set, layout, width, height, size, margins, detailMargins, lumaLevels, chromaLevels, share,
                     false);
}

// Sets position and size from scratch, so it can be called for band after band. The part past the
// right or bottom extent is cut: x 90, w 32, W 100 and margins of 4 give 4 + 32 + 4 - 22 = 18,
// which leaves 10 inner columns.
static void placeLevel(SamplePlane& p, int32_t x, int32_t y, int32_t w, int32_t h, int32_t W, int32_t H)
{
    p.originX = x;
    p.originY = y;
    p.width = p.marginLeft + w + p.marginRight - std::max(x + w - W, 0);
    p.height = p.marginTop + h + p.marginBottom - std::max(y + h - H, 0);
}

// Places the levels and bands of one plane for the band (x, y, w, h) given in level-0 coordinates.
// The records need their margins beforehand, since the buffer size is computed from them.
void pyrPlaneGeometry(PlanePyramid* pp, int32_t x, int32_t y, int32_t w, int32_t h, int32_t extentWidth,
                      int32_t extentHeight)
{
    if (!pp || !pp->levels)
        return;
    int32_t W = extentWidth, H = extentHeight;
    for (int32_t i = 0; i < pp->levelCount; ++i) {
        // Positions and sizes are shifted, hence rounded down, so band edges should be multiples
        // of the coarsest level's step: y 64 and h 32 become 16 and 8 at level 2. The shift stops
        // at 31 because shifting a 32-bit value by 32 is undefined.
        const int32_t xi = x >> std::min(i, 31), yi = y >> std::min(i, 31);
        const int32_t wi = w >> std::min(i, 31), hi = h >> std::min(i, 31);
        placeLevel(pp->levels[i], xi, yi, wi, hi, W, H);
        if (i + 1 < pp->levelCount)
            placeLevel(pp->details[i], xi, yi, wi, hi, W, H);
        W = (W + 1) >> 1;
        H = (H + 1) >> 1;
    }
}

// Calls place(plane, rx, ry) for every plane with levels, rx and ry being how
// many times smaller the plane's level-0 extent is than plane 0's.
template <typename Place>
static void forEachPlaneScale(PyramidSet* set, Place place)
{
    if (!set || !set->planes || set->planeCount < 1 || set->planes[0].levelCount < 1 || !set->planes[0].levels)
        return;
    // Plane 0's level-0 extent is the reference for the ratios, so the extents have to be in the
    // records before any set-wide placement.
    const SamplePlane& ref = set->planes[0].levels[0];
    for (int32_t p = 0; p < set->planeCount; ++p) {
        PlanePyramid& pp = set->planes[p];
        if (pp.levelCount <= 0 || !pp.levels)
            continue;
        const SamplePlane& l0 = pp.levels[0];
        if (l0.extentWidth <= 0 || l0.extentHeight <= 0)
            continue;
        // Integer division absorbs the rounding of odd sizes: 101 against a chroma extent of 50
        // still gives 2. A plane larger than plane 0 would give 0 and is skipped, which also
        // avoids dividing by zero in the callbacks.
        const int32_t rx = ref.extentWidth / l0.extentWidth, ry = ref.extentHeight / l0.extentHeight;
        if (rx <= 0 || ry <= 0)
            continue;
        place(&pp, rx, ry);
    }
}

// Places a luma band in all planes by dividing its coordinates by each plane's ratio; with a ratio
// of 2, y 64 and h 32 become 32 and 16.
void pyrLevelGeometry(PyramidSet* set, int32_t x, int32_t y, int32_t w, int32_t h, int32_t extentWidth,
                      int32_t extentHeight)
{
    forEachPlaneScale(set, [&](PlanePyramid* pp, int32_t rx, int32_t ry) {
        pyrPlaneGeometry(pp, x / rx, y / ry, w / rx, h / ry, extentWidth / rx, extentHeight / ry);
    });
}

// Origin (x, y) for one level or band; the inner area is cut at the extent.
static void placeOrigin(SamplePlane& p, int32_t x, int32_t y, int32_t W, int32_t H)
{
    p.originX = x;
    p.originY = y;
    const int32_t innerW = p.width - p.marginLeft - p.marginRight;
    const int32_t innerH = p.height - p.marginTop - p.marginBottom;
    // The cut is limited to the inner area, so the margins survive even when the band lies wholly
    // past the extent. Sizes only shrink here: after a cut band the full size has to be set again
    // before the record serves a larger one.
    p.width -= std::min(std::max(x + innerW - W, 0), std::max(innerW, 0));
    p.height -= std::min(std::max(y + innerH - H, 0), std::max(innerH, 0));
}

// Moves a plane to a new origin while keeping the sizes already in the records, unlike
// pyrPlaneGeometry, which computes them from the band size.
void pyrPlaneOrigins(PlanePyramid* pp, int32_t x, int32_t y, int32_t extentWidth, int32_t extentHeight)
{
    if (!pp || !pp->levels)
        return;
    int32_t W = extentWidth, H = extentHeight;
    for (int32_t i = 0; i < pp->levelCount; ++i) {
        const int32_t xi = x >> std::min(i, 31), yi = y >> std::min(i, 31);
        placeOrigin(pp->levels[i], xi, yi, W, H);
        if (i + 1 < pp->levelCount && pp->details)
            placeOrigin(pp->details[i], xi, yi, W, H);
        W = (W + 1) >> 1;
        H = (H + 1) >> 1;
    }
}

void pyrLevelOrigins(PyramidSet* set, int32_t x, int32_t y, int32_t extentWidth, int32_t extentHeight)
{
    forEachPlaneScale(set, [&](PlanePyramid* pp, int32_t rx, int32_t ry) {
        pyrPlaneOrigins(pp, x / rx, y / ry, extentWidth / rx, extentHeight / ry);
    });
}

// Fills dst with the half-size version of src, working out which output samples both buffers can
// serve. The unnamed pointer is ignored.
EngineStatus pyrReduce(memCtx ctx, SamplePlane* dst, const void*, const SamplePlane* src)
{
    if (!dst || !src || !dst->data || !src->data)
        return ENGINE_ERR_NULL_ARG;
    // Level position of the first buffered sample, margins included; it is negative where a margin
    // reaches past the image's left or top edge.
    const int32_t sx0 = src->originX - src->marginLeft, sy0 = src->originY - src->marginTop;
    const int32_t dx0 = dst->originX - dst->marginLeft, dy0 = dst->originY - dst->marginTop;
    const int32_t hx = sx0 / 2, hy = sy0 / 2;
    // base stands for output position (hx, hy), the source start halved. It may lie before the
    // buffer if dst starts later; x0 and y0 then bring the writes back inside.
    uint8_t* base = dst->data + (int64_t(hy - dy0) * dst->stride + (hx - dx0)) * bytesOf(*dst);
    // The first output sample must be inside dst and not left of or above the image. With src at
    // origin 0 and margin 8, and dst at margin 4, hx and dx0 are -4 and x0 is 4, which is image
    // column 0.
    const int32_t x0 = std::max(std::max(dx0, 0) - hx, 0), y0 = std::max(std::max(dy0, 0) - hy, 0);
    int32_t x1 = std::min(dx0 + dst->width, dst->extentWidth) - hx;
    int32_t y1 = std::min(dy0 + dst->height, dst->extentHeight) - hy;
    // No more output than the source can feed, an odd last column counting as one: a source width
    // of 101 allows 51. The doubling is done in 64 bits so it cannot overflow.
    if (2 * int64_t(x1) > src->width)
        x1 = (src->width + 1) / 2;
    if (2 * int64_t(y1) > src->height)
        y1 = (src->height + 1) / 2;
    const EngineStatus st =
        pyrReduce8(ctx, src->data, src->stride, src->width, src->height, x0, x1, y0, y1, base, dst->stride, dst->code);
    if (st != ENGINE_OK)
        return st;
    // Padding follows the kernel, once the samples it starts from are in place, and is skipped on
    // failure.
    samplePlanePad(dst, 0, 0);
    return ENGINE_OK;
}

// Window of an expansion from `child` into a plane whose buffer starts at
// level position (px0, py0), `width` x `height` samples, image extent ew x eh.
struct ExpandGeom {
    int64_t baseOffset; // samples from the plane's data to level position (2 cx0, 2 cy0)
    // Half-open window in samples, counted from level position (2 cx0, 2 cy0).
    int32_t x0, x1, y0, y1;
};

// Relates a plane to the next coarser level, whose sample n stands at position 2n. A plane at
// origin 64 with margin 8 starts at 56; a child at 32 with margin 4 starts at 28, so both line up
// and the offset is 0.
static ExpandGeom expandGeometry(const SamplePlane& plane, const SamplePlane& child)
{
    const int32_t cx0 = child.originX - child.marginLeft, cy0 = child.originY - child.marginTop;
    const int32_t px0 = plane.originX - plane.marginLeft, py0 = plane.originY - plane.marginTop;
    ExpandGeom g;
    g.baseOffset = int64_t(2 * cy0 - py0) * plane.stride + (2 * cx0 - px0);
    // The start skips positions before the plane's buffer or the image; the end below is cut at
    // the buffer, at the extent and at twice the child's size.
    g.x0 = std::max(std::max(px0, 0) - 2 * cx0, 0);
    g.y0 = std::max(std::max(py0, 0) - 2 * cy0, 0);
    g.x1 = std::min(std::min(px0 + plane.width, plane.extentWidth) - 2 * cx0, 2 * child.width);
    g.y1 = std::min(std::min(py0 + plane.height, plane.extentHeight) - 2 * cy0, 2 * child.height);
    return g;
}

// Makes the band as level minus the expanded child. The child must already hold the reduction of
// this level. The level survives only if the band has its own buffer.
EngineStatus pyrDetail(memCtx ctx, SamplePlane* detail, const void*, const SamplePlane* level,
                       const SamplePlane* child)
{
    if (!detail || !level || !child || !detail->data || !level->data || !child->data)
        return ENGINE_ERR_NULL_ARG;
    const ExpandGeom g = expandGeometry(*detail, *child);
    uint8_t* base = detail->data + g.baseOffset * bytesOf(*detail);
    EngineStatus st = ENGINE_OK;
    // With a shared buffer the level's samples are replaced by the differences in place, so
    // whatever still needs the plain level has to be done before this call.
    if (sharesBuffer(*detail, *level)) {
        st = pyrDetail8(ctx, base, level->stride, g.x0, g.x1, g.y0, g.y1, child->data, child->stride, child->width,
                        child->height, level->code);
    } else if (g.x0 < g.x1 && g.y0 < g.y1) {
        // With separate buffers the expansion is written into the band first and serves as the
        // second operand of the subtraction, which then overwrites it.
        st = pyrExpand8(base, detail->stride, g.x0, g.x1, g.y0, g.y1, child->data, child->stride, child->width,
                        child->height, child->code);
        if (st != ENGINE_OK)
            return st;
        // The level's samples at the same level positions.
        const int32_t cx0 = child->originX - child->marginLeft, cy0 = child->originY - child->marginTop;
        const int32_t lx0 = level->originX - level->marginLeft, ly0 = level->originY - level->marginTop;
        const uint8_t* a = level->data +
                           (int64_t(2 * cy0 + g.y0 - ly0) * level->stride + (2 * cx0 + g.x0 - lx0)) * bytesOf(*level);
        uint8_t* b = base + (int64_t(g.y0) * detail->stride + g.x0) * bytesOf(*detail);
        st = planeDiffSigned(a, level->stride, int32_t(level->code), b, detail->stride, int32_t(level->code), b,
                             detail->stride, int32_t(detail->code), g.x1 - g.x0, g.y1 - g.y0);
    }
    if (st != ENGINE_OK)
        return st;
    samplePlanePad(detail, 0, 0);
    return ENGINE_OK;
}

// Inverse of pyrDetail: rebuilds the level from the expanded child plus the band. The child has to
// be fully rebuilt itself before this call.
EngineStatus pyrExpandAdd(memCtx ctx, SamplePlane* level, const SamplePlane* detail, const SamplePlane* child)
{
    if (!level || !detail || !child || !level->data || !detail->data || !child->data)
        return ENGINE_ERR_NULL_ARG;
    const ExpandGeom g = expandGeometry(*level, *child);
    uint8_t* base = level->data + g.baseOffset * bytesOf(*level);
    EngineStatus st = ENGINE_OK;
    // In the shared case the buffer holds the band on entry and the level on return, so running it
    // twice would add the expansion twice.
    if (sharesBuffer(*detail, *level)) {
        st = pyrReconstruct8(ctx, base, level->stride, g.x0, g.x1, g.y0, g.y1, child->data, child->stride,
                             child->width, child->height, level->code);
    } else if (g.x0 < g.x1 && g.y0 < g.y1) {
        st = pyrExpand8(base, level->stride, g.x0, g.x1, g.y0, g.y1, child->data, child->stride, child->width,
                        child->height, child->code);
        if (st != ENGINE_OK)
            return st;
        // The band is added where it has samples: its buffer may cover less
        // than the level's window (narrower band margins); the rest of the
        // window keeps the expansion.
        const int32_t cx0 = child->originX - child->marginLeft, cy0 = child->originY - child->marginTop;
        const int32_t ex0 = detail->originX - detail->marginLeft, ey0 = detail->originY - detail->marginTop;
        // Intersection of the window with the band's buffer. For a level margin of 8 and a band
        // margin of 2 at origin 64, the band starts at 62 and the window at 56, so the addition
        // begins at column 6.
        const int32_t ax0 = std::max(g.x0, ex0 - 2 * cx0), ax1 = std::min(g.x1, ex0 + detail->width - 2 * cx0);
        const int32_t ay0 = std::max(g.y0, ey0 - 2 * cy0), ay1 = std::min(g.y1, ey0 + detail->height - 2 * cy0);
        if (ax0 < ax1 && ay0 < ay1) {
            uint8_t* a = base + (int64_t(ay0) * level->stride + ax0) * bytesOf(*level);
            const uint8_t* d = detail->data +
                               (int64_t(2 * cy0 + ay0 - ey0) * detail->stride + (2 * cx0 + ax0 - ex0)) *
                                   bytesOf(*detail);
            st = planeAddSigned(a, level->stride, int32_t(level->code), d, detail->stride, int32_t(detail->code), a,
                                level->stride, int32_t(level->code), ax1 - ax0, ay1 - ay0);
        }
    }
    if (st != ENGINE_OK)
        return st;
    samplePlanePad(level, 0, 0);
    return ENGINE_OK;
}

// Rebuilds only the band's window of a level. The level record is not changed, but the samples it
// points to are written.
EngineStatus pyrLevelAt(memCtx ctx, const SamplePlane* level, const SamplePlane* detail, const SamplePlane* child)
{
    if (!level || !detail || !child || !level->data)
        return ENGINE_ERR_NULL_ARG;
    // The view has the band's margins, size and origin with the level's code and stride. Its inner
    // area matches the level's, so sharesBuffer still recognises a shared band. The level's
    // margins must be at least the band's, or the view would start before the buffer.
    SamplePlane view = *detail;
    view.code = level->code;
    view.stride = level->stride;
    view.data = level->data + (int64_t(level->marginTop - detail->marginTop) * level->stride + level->marginLeft -
                               detail->marginLeft) *
                                  bytesOf(*level);
    return pyrExpandAdd(ctx, &view, detail, child);
}

// Copies a level's inner area and a common border into head. It returns without a message when
// codes differ or the rectangle does not fit, so head then keeps its old samples.
void pyrLevelCopyOut(SamplePlane* head, const SamplePlane* level)
{
    if (!head || !level || !head->data || !level->data || head->code != level->code)
        return;
    const int32_t bps = bytesOf(*level);
    const int32_t iw = level->width - level->marginLeft - level->marginRight;
    const int32_t ih = level->height - level->marginTop - level->marginBottom;
    // The border is the smaller left and top margin of the two, used on both sides. Level margin
    // 8, head margin 4 and 100 inner columns give 108 columns, from column 4 of the level to
    // column 0 of head.
    const int32_t bx = std::min(level->marginLeft, head->marginLeft);
    const int32_t by = std::min(level->marginTop, head->marginTop);
    const int32_t cols = iw + 2 * bx, rows = ih + 2 * by;
    if (iw < 0 || ih < 0 || bps == 0)
        return;
    // Both rectangles must lie inside their buffers.
    const int32_t sx = level->marginLeft - bx, sy = level->marginTop - by;
    const int32_t dx = head->marginLeft - bx, dy = head->marginTop - by;
    if (sx + cols > level->stride || sy + rows > level->height || dx + cols > head->stride || dy + rows > head->height)
        return;
    copyRows(head->data + (int64_t(dy) * head->stride + dx) * bps, head->stride * bps,
             level->data + (int64_t(sy) * level->stride + sx) * bps, level->stride * bps, cols * bps, rows);
    // Head keeps its own width, height and origin; its right and bottom margins absorb the
    // difference, so its inner size becomes that of the level.
    head->marginRight = head->width - head->marginLeft - iw;
    head->marginBottom = head->height - head->marginTop - ih;
}

// Builds reduced levels and bands from level 0, which must already hold the image samples. copies
// may be null, otherwise it needs one entry per level, and entries without data are skipped. With
// shared bands only the coarsest level is still a plain image afterwards.
EngineStatus pyrBuild(memCtx ctx, PlanePyramid* pp, SamplePlane* copies)
{
    if (!pp)
        return ENGINE_ERR_NULL_ARG;
    // levelsHeld is at least levelCount whenever records exist, so this catches a count without
    // records.
    if (pp->levelCount > levelsHeld(*pp))
        return ENGINE_ERR_SIZE;
    if (pp->levelCount >= 1 && copies && copies[0].data)
        pyrLevelCopyOut(&copies[0], &pp->levels[0]);
    if (pp->levelCount < 2)
        return ENGINE_OK;
    for (int32_t i = 0; i + 1 < pp->levelCount; ++i) {
        // The order matters: level i is reduced while it still holds plain samples, level i + 1 is
        // copied out, and only then may pyrDetail overwrite level i.
        EngineStatus st = pyrReduce(ctx, &pp->levels[i + 1], nullptr, &pp->levels[i]);
        if (st != ENGINE_OK)
            return st;
        if (copies && copies[i + 1].data)
            pyrLevelCopyOut(&copies[i + 1], &pp->levels[i + 1]);
        st = pyrDetail(ctx, &pp->details[i], nullptr, &pp->levels[i], &pp->levels[i + 1]);
        if (st != ENGINE_OK)
            return st;
    }
    return ENGINE_OK;
}

// Builds the planes one after another and stops at the first failure, leaving earlier planes
// already built.
EngineStatus pyrBuildAll(memCtx ctx, PyramidSet* set)
{
    if (!set)
        return ENGINE_ERR_NULL_ARG;
    for (int32_t p = 0; p < set->planeCount && set->planes; ++p) {
        const EngineStatus st = pyrBuild(ctx, &set->planes[p], nullptr);
        if (st != ENGINE_OK)
            return st;
    }
    return ENGINE_OK;
}

EngineStatus pyrCollapsePlane(memCtx ctx, PlanePyramid* pp)
{
    if (!pp)
        return ENGINE_ERR_NULL_ARG;
    if (pp->levelCount > levelsHeld(*pp))
        return ENGINE_ERR_SIZE;
    // Starts just below the coarsest level, since each step needs a finished child: with three
    // levels it rebuilds level 1, then level 0. Fewer than two levels leave nothing to do.
    for (int32_t i = pp->levelCount - 2; i >= 0; --i) {
        const EngineStatus st = pyrExpandAdd(ctx, &pp->levels[i], &pp->details[i], &pp->levels[i + 1]);
        if (st != ENGINE_OK)
            return st;
    }
    return ENGINE_OK;
}

// Releases sample buffers and records of one plane and resets it, so that it can be prepared
// again.
void pyrPlaneFree(memCtx ctx, PlanePyramid* pp)
{
    if (!pp)
        return;
    // Covers all records held rather than only those counted, because an earlier preparation with
    // more levels may have left buffers in the rest.
    const int32_t held = levelsHeld(*pp);
    if (pp->levels) {
        for (int32_t i = 0; i < held; ++i) {
            const bool hasBand = pp->details && i + 1 < held;
            // Sharing is tested before the level is freed, since the test needs both data pointers
            // intact; a view is then merely cleared.
            const bool shared = hasBand && sharesBuffer(pp->details[i], pp->levels[i]);
            samplePlaneFree(ctx, &pp->levels[i]);
            if (hasBand) {
                if (!shared)
                    samplePlaneFree(ctx, &pp->details[i]);
                pp->details[i].data = nullptr;
            }
        }
        memFree(ctx, pp->levels);
    }
    pp->levels = nullptr;
    pp->details = nullptr;
    pp->levelCount = 0;
    pp->levelCapacity = 0;
}

// Drops the records without touching sample buffers. Buffers owned through them must be released
// earlier or be reachable elsewhere, or they are lost.
void pyrPlaneFreeRecords(memCtx ctx, PlanePyramid* pp)
{
    if (!pp)
        return;
    memFree(ctx, pp->levels);
    pp->levels = nullptr;
    pp->details = nullptr;
    pp->levelCount = 0;
    pp->levelCapacity = 0;
}

// Releases the records of all held planes and the plane array, but no sample buffers; pyrFree is
// the call that does both.
void pyrSetFree(memCtx ctx, PyramidSet* set)
{
    if (!set)
        return;
    const int32_t held = planesHeld(*set);
    if (set->planes) {
        for (int32_t p = 0; p < held; ++p)
            pyrPlaneFreeRecords(ctx, &set->planes[p]);
        memFree(ctx, set->planes);
    }
    set->planes = nullptr;
    set->planeCount = 0;
    set->planeCapacity = 0;
}

void pyrFree(memCtx ctx, PyramidSet* set)
{
    if (!set)
        return;
    // Buffers go first, plane by plane, while the records that lead to them still exist;
    // pyrSetFree then removes the plane array.
    const int32_t held = planesHeld(*set);
    for (int32_t p = 0; p < held; ++p)
        pyrPlaneFree(ctx, &set->planes[p]);
    pyrSetFree(ctx, set);
}

EngineStatus pyrLevelsAllocAlias(memCtx ctx, PlanePyramid* pp, uint32_t code, int32_t extentWidth,
                                 int32_t extentHeight, const int32_t size[2], const int32_t margins[4],
                                 const int32_t detailMargins[4], int32_t levelCount, int32_t share)
{
    return pyrLevelsAlloc(ctx, pp, code, extentWidth, extentHeight, size, margins, detailMargins, levelCount, share);
}

// Keeps existing records as they are, even if they hold fewer levels than requested; the capacity
// check is made later in levelsAlloc.
EngineStatus pyrPlaneAllocLevelsIfMissing(memCtx ctx, PlanePyramid* pp, int32_t levelCount)
{
    if (pp && pp->levels)
        return ENGINE_OK;
    return pyrPlaneAllocLevels(ctx, pp, levelCount);
}

// An existing plane array is accepted without comparing its plane or level counts with the
// request.
EngineStatus pyrSetAllocIfMissing(memCtx ctx, PyramidSet* set, int32_t planeCount, int32_t lumaLevels,
                                  int32_t chromaLevels)
{
    if (set && set->planes)
        return ENGINE_OK;
    return pyrSetAlloc(ctx, set, planeCount, lumaLevels, chromaLevels);
}

// A plane without level records is left entirely untouched, including its stored counts.
void pyrPlaneFreeIfPresent(memCtx ctx, PlanePyramid* pp)
{
    if (pp && pp->levels)
        pyrPlaneFree(ctx, pp);
}
