/*
 * Runs the noise reduction over an image tile by tile. denoiseRunTiles picks a tile size, fills a
 * task array and lets up to four workers draw tiles from an atomic counter. For a tile, the
 * analysis pass builds the pyramids, derives threshold and edge maps from the coarsest luma level
 * and scales the detail bands; the filter pass then works from coarse to fine and exports the
 * result. The maps sit in per-worker scratch slots that denoiseScratchCreate must have filled
 * before a run. The side-plane functions at the end are separate helpers that keep a margin around
 * an image window.
 */
#include "denoise_tiles.h"

#include "denoise_kernels.h"
#include "engine_size.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

// Number of scratch slots. It matches the four-entry arrays that denoiseRunTiles uses for its
// workers, so each worker can have maps of its own.
constexpr int32_t kWorkers = 4;

} // namespace

// Made by a tile's analysis pass, released by its filter pass (or by the run).
struct DenoiseTileState {
    memCtx ctx;
    PyramidSet set;
    // Borrowed from the scratch slot, so releaseTileState frees the pyramids and the state but
    // leaves these maps for the next tile.
    ThresholdMap* maps;
    int32_t lumaLevels;
    int32_t chromaLevels;
    const DenoiseParams* params;
    int32_t index;
    int32_t slot;             // scratch slot of its maps and edge map
    EngineStatus status;
};

int32_t denoiseChromaShiftX(LayoutCode layout)
{
    return (layout >> 29) != 0 ? 1 : 0;
}

int32_t denoiseChromaShiftY(LayoutCode layout)
{
    // The mask leaves out bit 28, so that bit does not affect the first test. Layout 0x20000013
    // gives 1; a layout whose top three bits are 1 but with any of bits 24 to 27 set gives 0.
    return ((layout & 0xEF000000u) == 0x20000000u || (layout >> 29) == 2) ? 1 : 0;
}

uint32_t denoiseKernelWord(const uint8_t kernels[4])
{
    // Level l ends up in bits 8 * l to 8 * l + 7, which is how the memory estimate and the scratch
    // setup read it back. Bytes 0x37, 0x33, 0x33, 0x30 become 0x30333337.
    return static_cast<uint32_t>(kernels[0]) | (static_cast<uint32_t>(kernels[1]) << 8) |
           (static_cast<uint32_t>(kernels[2]) << 16) | (static_cast<uint32_t>(kernels[3]) << 24);
}

static inline int32_t maxi(int32_t a, int32_t b) { return a > b ? a : b; }

// count * size bytes through the engine's checked size arithmetic; null when
// the size does not fit or the heap refuses.
static void* allocArray(memCtx ctx, int64_t count, int64_t size)
{
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, count, size))
        return nullptr;
    return memAlloc(ctx, static_cast<int32_t>(bytes));
}
static inline int32_t mini(int32_t a, int32_t b) { return a < b ? a : b; }

// ---------------------------------------------------------------------------
// Tile size and memory estimates
// ---------------------------------------------------------------------------

int64_t denoisePyramidMemory(int32_t tw, int32_t th, int32_t L, int32_t Lc, int32_t border, LayoutCode layout)
{
    // Samples of one level including its border on both sides. The border halves with the level
    // but stays at 8 samples per side or more: a border of 64 adds 128 columns at level 0 and 16
    // at level 3.
    auto levelSize = [&](int32_t i) -> int64_t {
        const int32_t m = maxi((2 * border) >> i, 16);
        return static_cast<int64_t>(align4((tw >> i) + m)) * ((th >> i) + m);
    };
    int64_t total = 0;
    for (int32_t i = 0; i < L; ++i)
        total += levelSize(i);
    const uint32_t sub = layout >> 29;
    const bool halfBoth = (layout & 0xEF000000u) == 0x20000000u || sub == 2;
    for (int32_t i = 0; i < Lc; ++i) {
        const int64_t s = levelSize(i);
        // Size of both chroma planes together: two full planes without subsampling, two quarter
        // planes (s / 2) when both directions are halved, and two half planes (s) when just the
        // width is.
        total += sub == 0 ? 2 * s : (halfBoth ? s / 2 : s);
    }
    const int32_t bps = maxi(static_cast<int32_t>((layout >> 4) & 15u), 1);
    return total * bps;
}

int64_t denoiseTileMemory(int32_t tw, int32_t th, int32_t L, int32_t Lc, uint32_t lumaKernels,
                          uint32_t chromaKernels, int32_t border, LayoutCode layout)
{
    const int32_t K = maxi(L, Lc);
    const int32_t u = 1 << (K - 1);
    // Eight samples at the coarsest level span 8 * u samples at level 0, so a larger border is not
    // counted. With four levels u is 8 and the cap is 64.
    const int32_t b = mini(8 * u, border);
    int64_t total = denoisePyramidMemory(tw, th, L, Lc, b, layout);
    // Together with the constant added next, this is the same sum as denoiseEdgeMapMemory: the
    // coarsest luma level with 8 samples on each side.
    total += static_cast<int64_t>((tw >> (L - 1)) + 16) * ((th >> (L - 1)) + 16);
    total += 16384;
    // A threshold map has the size of the coarsest level plus four samples per side. Levels whose
    // kernel byte is 0 get no map, and a chroma level counts twice because there are two chroma
    // planes.
    const int64_t map = static_cast<int64_t>(align4(tw / u + 8)) * (th / u + 8);
    for (int32_t l = 0; l < L && l < 4; ++l) {
        if ((lumaKernels >> (8 * l)) & 0xFFu)
            total += map;
    }
    for (int32_t l = 0; l < Lc && l < 4; ++l) {
        if ((chromaKernels >> (8 * l)) & 0xFFu)
            total += 2 * map;
    }
    return total;
}

// Aims at one tile per 16384 pixels but no more tiles than workers, splits the image along its
// longer side, then rounds up and shrinks until the memory estimate fits. For 1920 x 1080 and four
// workers the count is 4, split as 2 * 2: first the width becomes 960, then the height 540. With
// four levels the unit is 16, so the height is rounded up to 544.
void denoiseTileSize(int32_t width, int32_t height, int32_t workers, int32_t L, int32_t Lc, uint32_t lumaKernels,
                     uint32_t chromaKernels, LayoutCode layout, int32_t* tileWidth, int32_t* tileHeight)
{
    const int32_t K = maxi(L, Lc);
    const int32_t unit = 1 << K;
    int64_t n = static_cast<int64_t>(width) * height / 16384 + 1;
    if (n > workers)
        n = workers;
    int32_t cw = width;
    int32_t ch = height;
    while (n > 1) {
        int64_t p = 2;
        // Takes the smallest prime factor of n. An odd n above 1 ends the search at p = n at the
        // latest, so the loop cannot run on.
        if (n % 2 != 0) {
            p = 3;
            while (n % p != 0)
                ++p;
        }
        n /= p;
        if (ch < cw)
            cw = static_cast<int32_t>(cw / p);
        else
            ch = static_cast<int32_t>(ch / p);
    }
    int32_t tw = 0;
    int32_t th = 0;
    const int32_t border = 8 * (1 << (K - 1));
    for (;;) {
        // A multiple of 2^K halves without remainder through the K - 1 coarser levels and once
        // more for half-size chroma, which keeps tile edges aligned between levels and planes.
        tw = maxi((cw + unit - 1) / unit * unit, unit);
        th = maxi((ch + unit - 1) / unit * unit, unit);
        if (denoiseTileMemory(tw, th, L, Lc, lumaKernels, chromaKernels, border, layout) <= kTileMemoryLimit)
            break;
        if (tw <= unit && th <= unit)
            break; // the smallest tile; its estimate is far below the limit
        // The longer side gives up one unit per round. It is above one unit here, because the
        // smallest tile has already left the loop, so the side cannot drop below a unit.
        if (tw <= th)
            ch = th - unit;
        else
            cw = tw - unit;
    }
    *tileWidth = mini(tw, width);
    *tileHeight = mini(th, height);
}

// Steps in row-major order: right by one tile, then back to column 0 of the next tile row. The
// result turns false once y passes the last row; start from x = 0, y = 0.
bool denoiseTileNext(int32_t* x, int32_t* y, int32_t tileWidth, int32_t tileHeight, int32_t width, int32_t height)
{
    *x += tileWidth;
    if (*x < width)
        return true;
    *x = 0;
    *y += tileHeight;
    return *y < height;
}

// ---------------------------------------------------------------------------
// Scratch
// ---------------------------------------------------------------------------

static int32_t mapRecordIndex(int32_t plane, int32_t level, int32_t L, int32_t Lc)
{
    // Luma records come first, followed by Lc records for each chroma plane. With L = 4 and Lc =
    // 3, level 1 of plane 2 is record 4 + 3 + 1 = 8. Setup, analysis and filter must all use this
    // same order.
    return plane == 0 ? level : L + (plane - 1) * Lc + level;
}

// Fills whatever is still null in the scratch, so the structure must start zeroed. Pieces already
// present keep the size they were made with; free the scratch before changing to other tile
// dimensions, level counts or kernel bytes. Any failed allocation frees the whole scratch,
// including pieces from an earlier call.
EngineStatus denoiseScratchCreate(memCtx ctx, DenoiseScratch* scratch, const EngineImage* source, int32_t L,
                                  int32_t Lc, uint32_t lumaKernels, uint32_t chromaKernels)
{
    int32_t tw = 0;
    int32_t th = 0;
    denoiseTileSize(source->width, source->height, kWorkers, L, Lc, lumaKernels, chromaKernels, source->layout, &tw,
                    &th);
    scratch->workerCount = kWorkers;
    // Edge and threshold maps have the resolution of the coarsest luma level, so a 960 x 544 tile
    // with four levels needs 120 x 68 entries plus borders.
    const int32_t coarseW = tw >> (L - 1);
    const int32_t coarseH = th >> (L - 1);
    for (int32_t s = 0; s < kWorkers; ++s) {
        EdgeMap& e = scratch->edgeMaps[s];
        if (!e.data) {
            if (samplePlaneAlloc(ctx, &e, 16, coarseW + 16, coarseH + 16) != ENGINE_OK) {
                denoiseScratchFree(ctx, scratch);
                return ENGINE_ERR_NO_MEMORY;
            }
            // fillEdgeMap does not write the outermost rows and columns, so zeroing gives them a
            // defined value.
            memFill(e.data, 0, e.stride * e.height);
        }
    }
    if (!scratch->profile.planes && noiseProfileCreate(ctx, &scratch->profile) != ENGINE_OK) {
        denoiseScratchFree(ctx, scratch);
        return ENGINE_ERR_NO_MEMORY;
    }
    const int32_t components = static_cast<int32_t>(source->layout & 15u);
    // Without chroma levels there are records for luma alone, however many components the layout
    // has.
    const int32_t records = Lc > 0 ? L + (components - 1) * Lc : L;
    const int32_t mapW = coarseW + 8;
    const int32_t mapH = coarseH + 8;
    for (int32_t s = 0; s < kWorkers; ++s) {
        if (scratch->maps[s])
            continue;
        ThresholdMap* maps = static_cast<ThresholdMap*>(allocArray(ctx, records, sizeof(ThresholdMap)));
        if (!maps) {
            denoiseScratchFree(ctx, scratch);
            return ENGINE_ERR_NO_MEMORY;
        }
        // The records must be zeroed and stored in the scratch before their data is allocated. If
        // a later allocation fails, denoiseScratchFree walks the whole table and finds null in the
        // records not yet reached.
        memFill(maps, 0, static_cast<int32_t>(sizeof(ThresholdMap)) * records);
        scratch->maps[s] = maps;
        scratch->mapCount = records;
        const int32_t sx = denoiseChromaShiftX(source->layout);
        const int32_t sy = denoiseChromaShiftY(source->layout);
        for (int32_t p = 0; p < (Lc > 0 ? components : 1); ++p) {
            const int32_t levels = p == 0 ? L : Lc;
            const uint32_t word = p == 0 ? lumaKernels : chromaKernels;
            for (int32_t l = 0; l < levels; ++l) {
                ThresholdMap& m = maps[mapRecordIndex(p, l, L, Lc)];
                // Halvings between this level and the map's resolution. With L = 4, luma level 1
                // gets 2, so four samples share an entry in each direction. Halved chroma is
                // already one step coarser, hence the extra subtraction; its level 3 gets -1,
                // where one sample spans two entries.
                m.xShift = L - 1 - l - (p > 0 ? sx : 0);
                m.yShift = L - 1 - l - (p > 0 ? sy : 0);
                // A level that is not filtered keeps its shifts but has no data. The analysis pass
                // tests the kernel byte as well and does not fill such a map.
                if (((word >> (8 * (l & 3))) & 0xFFu) == 0)
                    continue;
                m.width = mapW;
                m.height = mapH;
                m.stride = align4(mapW);
                m.data = static_cast<uint8_t*>(allocArray(ctx, m.stride, mapH));
                if (!m.data) {
                    denoiseScratchFree(ctx, scratch);
                    return ENGINE_ERR_NO_MEMORY;
                }
                memFill(m.data, 0, m.stride * mapH);
            }
        }
    }
    return ENGINE_OK;
}

void denoiseScratchFree(memCtx ctx, DenoiseScratch* scratch)
{
    if (!scratch)
        return;
    for (int32_t s = 0; s < 4; ++s) {
        if (scratch->maps[s]) {
            for (int32_t i = 0; i < scratch->mapCount; ++i)
                memFree(ctx, scratch->maps[s][i].data);
            memFree(ctx, scratch->maps[s]);
        }
        samplePlaneFree(ctx, &scratch->edgeMaps[s]);
    }
    noiseProfileFree(ctx, &scratch->profile);
    // Clearing the pointers and the count lets denoiseScratchCreate fill the same structure again.
    std::memset(scratch, 0, sizeof *scratch);
}

// ---------------------------------------------------------------------------
// Tile pyramids
// ---------------------------------------------------------------------------

static inline uint8_t* innerStart(const SamplePlane* p)
{
    // Address of the first sample inside the margins; the margins are counted in samples of one
    // byte here.
    return p->data + static_cast<ptrdiff_t>(p->marginTop) * p->stride + p->marginLeft;
}

// Import (direction 1) or export (0) of the packed Y0 U Y1 V layout with chroma
// kept at half height: the same pattern as the engine core's transfer of packed
// layouts, through the 4:2:0 converter.
static void transferYuyv420(PyramidSet* set, EngineImage* image, int32_t direction)
{
    SamplePlane* p[3] = {&set->planes[0].levels[0], &set->planes[1].levels[0], &set->planes[2].levels[0]};
    if (direction) {
        SamplePlane view[3];
        // Import works on copies whose origin is moved out by the margin, but not past the image's
        // left or top edge, so the context around the tile is read too. The planes in the set keep
        // their own geometry; the sample data is shared.
        for (int i = 0; i < 3; ++i) {
            view[i] = *p[i];
            samplePlaneSetOrigin(&view[i], maxi(p[i]->originX - p[i]->marginLeft, 0),
                                 maxi(p[i]->originY - p[i]->marginTop, 0));
        }
        const int32_t x = view[0].originX;
        const int32_t y = view[0].originY;
        // End of the buffer in image coordinates, cut to the image's extent, minus the start. Luma
        // decides the size, and the converter derives the chroma size from it.
        const int32_t w = mini(view[0].originX - view[0].marginLeft + view[0].width, view[0].extentWidth) - x;
        const int32_t h = mini(view[0].originY - view[0].marginTop + view[0].height, view[0].extentHeight) - y;
        if (w > 0 && h > 0) {
            // A packed pixel takes two bytes on average, hence 2 * x. Pairs share their chroma, so
            // x has to be even to start at a Y0.
            convYuyvPlanar420(image->data + static_cast<ptrdiff_t>(y) * image->pitch[0] + 2 * x, image->pitch[0],
                              innerStart(&view[0]), view[0].stride, innerStart(&view[1]), view[1].stride,
                              innerStart(&view[2]), view[2].stride, w, h, 1);
        }
        for (int i = 0; i < 3; ++i)
            samplePlanePad(&view[i], 0, 0);
        return;
    }
    // Export covers just the area inside the margins. Those areas do not overlap between the tiles
    // of a run, which lets several workers write into one image without a lock.
    const int32_t w = p[0]->width - p[0]->marginLeft - p[0]->marginRight;
    const int32_t h = p[0]->height - p[0]->marginTop - p[0]->marginBottom;
    if (w <= 0 || h <= 0)
        return;
    convYuyvPlanar420(image->data + static_cast<ptrdiff_t>(p[0]->originY) * image->pitch[0] + 2 * p[0]->originX,
                      image->pitch[0], innerStart(p[0]), p[0]->stride, innerStart(p[1]), p[1]->stride,
                      innerStart(p[2]), p[2]->stride, w, h, 0);
}

static void tileTransfer(PyramidSet* set, EngineImage* image, int32_t direction)
{
    // The special path reads planes 1 and 2, so it needs all three; a luma-only set goes through
    // the general transfer even for this layout.
    if (set->planeCount == 3 && image->layout == 0x20000013u)
        transferYuyv420(set, image, direction);
    else
        (void)pyrImageTransfer(set, image, direction);
}

void denoiseTilePyramidFree(memCtx ctx, PyramidSet* set)
{
    pyrFree(ctx, set);
}

// Allocates the pyramids of one tile, imports level 0 with its context and derives the coarser
// levels and detail bands. On a failure the set is freed before the status is returned, so the
// caller has nothing to export.
EngineStatus denoiseTilePyramidBuild(memCtx ctx, PyramidSet* set, const EngineImage* image,
                                     const TilePyramidGeometry* geom)
{
    const int32_t W = image->width;
    const int32_t H = image->height;
    const int32_t x = geom->x;
    const int32_t y = geom->y;
    const int32_t tw = geom->tileWidth;
    const int32_t th = geom->tileHeight;
    // Context per side, cut to what the image has there; a tile reaching past
    // the image keeps the full context on that side.
    int32_t margins[4];
    // A tile at x = 32 with a context of 64 gets a left margin of 32, since the image has no more
    // columns there. Tiles further in get the full 64.
    margins[0] = mini(geom->context, x);
    margins[1] = mini(geom->context, y);
    const int32_t right = W - (x + tw);
    const int32_t bottom = H - (y + th);
    margins[2] = right >= 0 ? mini(geom->context, right) : geom->context;
    margins[3] = bottom >= 0 ? mini(geom->context, bottom) : geom->context;
    const int32_t border[4] = {geom->minBorder, geom->minBorder, geom->minBorder, geom->minBorder};

    const int32_t components = static_cast<int32_t>(image->layout & 15u);
    const int32_t planes = geom->chromaLevels > 0 ? components : 1;
    EngineStatus st = pyrSetAlloc(ctx, set, planes, geom->lumaLevels, geom->chromaLevels);
    if (st != ENGINE_OK) {
        pyrFree(ctx, set);
        return st;
    }
    if (!set->planes || !set->planes[0].levels || (geom->lumaLevels > 1 && !set->planes[0].details)) {
        pyrFree(ctx, set);
        return ENGINE_ERR_FAILED;
    }
    const int32_t sx = denoiseChromaShiftX(image->layout);
    const int32_t sy = denoiseChromaShiftY(image->layout);
    for (int32_t p = 0; p < planes && st == ENGINE_OK; ++p) {
        const int32_t cx = p == 0 ? 0 : sx;
        const int32_t cy = p == 0 ? 0 : sy;
        // Tile size, margins and image size are shifted alike for chroma, so a chroma plane covers
        // the same part of the picture as luma.
        const int32_t size[2] = {tw >> cx, th >> cy};
        const int32_t m[4] = {margins[0] >> cx, margins[1] >> cy, margins[2] >> cx, margins[3] >> cy};
        st = pyrLevelsAlloc(ctx, &set->planes[p], 16, W >> cx, H >> cy, size, m, border,
                            p == 0 ? geom->lumaLevels : geom->chromaLevels, 1);
    }
    if (st != ENGINE_OK) {
        pyrFree(ctx, set);
        return st;
    }
    // Start from zeroed buffers: an image smaller than a margin leaves part of
    // a mirrored border without a source, and it must not hold stale bytes.
    for (int32_t p = 0; p < planes; ++p) {
        const PlanePyramid& pp = set->planes[p];
        for (int32_t i = 0; i < pp.levelCount; ++i)
            memFill(pp.levels[i].data, 0, pp.levels[i].stride * pp.levels[i].height);
    }
    // The order is fixed: the geometry gives the planes the origins that the transfer reads, and
    // the pyramid build needs the imported samples of level 0.
    pyrLevelGeometry(set, x, y, tw, th, W, H);
    // The cast is needed because one transfer function serves both directions; direction 1 is the
    // import, with the image as its source.
    tileTransfer(set, const_cast<EngineImage*>(image), 1);
    st = pyrBuildAll(ctx, set);
    if (st != ENGINE_OK)
        pyrFree(ctx, set);
    return st;
}

void denoiseTileExport(PyramidSet* set, EngineImage* image)
{
    tileTransfer(set, image, 0);
}

// ---------------------------------------------------------------------------
// Analysis and filter passes
// ---------------------------------------------------------------------------

void denoiseFilterArgsFill(const DenoiseParams* p, int32_t plane, int32_t level, int32_t slot,
                           DenoiseFilterArgs* args)
{
    // keepWeight below is the Q8 share of the original that stays. A strength of 192 keeps 64, and
    // strengths of 256 or more keep nothing.
    const int32_t strength = plane == 0 ? p->lumaStrength[level] : p->chromaStrength[level];
    // A negative strength means no filtering, never a blend past the original.
    args->keepWeight = strength >= 256 ? 0 : (strength <= 0 ? 256 : 256 - strength);
    args->plane = plane;
    args->level = level;
    args->kernel = plane == 0 ? p->lumaKernels[level] : p->chromaKernels[level];
    args->floorFlag = static_cast<int32_t>(p->floorFlag);
    // Left null here; denoiseFilterLevels sets it for luma levels below the coarsest.
    args->coarser = nullptr;
    const int32_t workers = p->scratch ? static_cast<int32_t>(p->scratch->workerCount) : kWorkers;
    args->edgeMap = p->scratch ? &p->scratch->edgeMaps[slot % workers] : nullptr;
}

// Writes, for each sample of the coarsest luma level, the noise threshold that the curve gives for
// its brightness. The map covers the tile plus four samples on each side, cut to the size the map
// was allocated with.
static void fillThresholdMap(ThresholdMap* map, const SamplePlane* coarse, const NoiseCurve* curve)
{
    const int32_t winW = coarse->width - coarse->marginLeft - coarse->marginRight;
    const int32_t winH = coarse->height - coarse->marginTop - coarse->marginBottom;
    // Scales an 8-bit sample to the number of curve entries. With log2Size 5 the shift is 3, and a
    // sample of 200 reads entry 25.
    const int32_t shift = 8 - static_cast<int32_t>(curve->log2Size);
    const int32_t w = mini(winW + 8, map->width);
    const int32_t h = mini(winH + 8, map->height);
    // Starts four samples up and left of the tile's interior, so the margins of the coarse plane
    // must be at least 4. The analysis pass asks for a minimum border of 8.
    const uint8_t* src = coarse->data + static_cast<ptrdiff_t>(coarse->marginTop - 4) * coarse->stride +
                         (coarse->marginLeft - 4);
    for (int32_t j = 0; j < h; ++j) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(j) * coarse->stride;
        uint8_t* d = map->data + static_cast<ptrdiff_t>(j) * map->stride;
        for (int32_t i = 0; i < w; ++i)
            d[i] = curve->entries[s[i] >> shift];
    }
    map->left = 4;
    map->top = 4;
    // Maps are reused between tiles, so the right and bottom margins are worked out afresh.
    // Entries beyond the window and its four samples count as margin: a width of 128 with a window
    // of 100 gives 24.
    map->right = map->width - winW - 4;
    map->bottom = map->height - winH - 4;
    map->curveIndex = curve->index;
}

// Stores |horizontal| + |vertical| second difference, each smoothed 1-2-1 across its direction.
// Flat areas and even ramps give 0, a single sample 10 above a flat surrounding gives 40 + 40 =
// 80, and a vertical step of 100 gives 400, stored as 255.
static void fillEdgeMap(EdgeMap* edge, const SamplePlane* coarse)
{
    // Takes over the coarse plane's geometry but keeps its own stride and buffer, so the coarse
    // plane has to fit into the map as allocated.
    edge->width = coarse->width;
    edge->height = coarse->height;
    edge->marginLeft = coarse->marginLeft;
    edge->marginTop = coarse->marginTop;
    edge->marginRight = coarse->marginRight;
    edge->marginBottom = coarse->marginBottom;
    const int32_t cs = coarse->stride;
    // The 3 x 3 neighbourhood must lie inside the plane, so the loops leave out the outermost rows
    // and columns.
    for (int32_t yy = 1; yy + 1 < coarse->height; ++yy) {
        const uint8_t* r0 = coarse->data + static_cast<ptrdiff_t>(yy - 1) * cs;
        const uint8_t* r1 = r0 + cs;
        const uint8_t* r2 = r1 + cs;
        uint8_t* out = edge->data + static_cast<ptrdiff_t>(yy) * edge->stride;
        for (int32_t xx = 1; xx + 1 < coarse->width; ++xx) {
            const int32_t a = r0[xx - 1], b = r0[xx], c = r0[xx + 1];
            const int32_t d = r1[xx - 1], e = r1[xx], f = r1[xx + 1];
            const int32_t g = r2[xx - 1], h = r2[xx], i = r2[xx + 1];
            const int32_t d2y = (a + 2 * b + c) + (g + 2 * h + i) - 2 * (d + 2 * e + f);
            const int32_t d2x = (a + 2 * d + g) + (c + 2 * f + i) - 2 * (b + 2 * e + h);
            const int32_t v = (d2x < 0 ? -d2x : d2x) + (d2y < 0 ? -d2y : d2y);
            out[xx] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
}

// Clears the task's pointer after freeing, so a second call for the same task returns at once.
// denoiseRunTiles relies on this when it goes over the finished tiles again.
static void releaseTileState(DenoiseTileTask* task)
{
    DenoiseTileState* s = task->state;
    if (!s)
        return;
    denoiseTilePyramidFree(s->ctx, &s->set);
    memFree(s->ctx, s);
    task->state = nullptr;
}

[[nodiscard]] static EngineStatus denoiseAnalyseTile(DenoiseTileTask* task)
{
    const DenoiseParams* p = task->params;
    DenoiseScratch* scratch = p->scratch;
    DenoiseTileState* s = static_cast<DenoiseTileState*>(memAlloc(task->ctx, sizeof(DenoiseTileState)));
    if (!s)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(s, 0, sizeof *s);
    s->ctx = task->ctx;
    s->lumaLevels = p->lumaLevels;
    s->chromaLevels = p->chromaLevels;
    s->params = p;
    s->index = task->index;
    // The modulo keeps the slot within the scratch and needs a non-zero worker count, which
    // denoiseScratchCreate sets.
    const int32_t slot = task->slot % static_cast<int32_t>(scratch->workerCount);
    s->slot = slot;
    s->maps = scratch->maps[slot];
    // Attached before the pyramid build can fail, so that the caller can release the state through
    // the task on any later error.
    task->state = s;

    const int32_t L = p->lumaLevels;
    const int32_t Lc = p->chromaLevels;
    const int32_t K = maxi(L, Lc);
    TilePyramidGeometry geom;
    geom.x = task->x;
    geom.y = task->y;
    geom.tileWidth = task->tileWidth;
    geom.tileHeight = task->tileHeight;
    geom.lumaLevels = L;
    geom.chromaLevels = Lc;
    geom.minBorder = 8;
    // Enough context to leave 8 samples at the coarsest level: with four levels, 8 * 8 = 64
    // samples at level 0.
    geom.context = 8 * (1 << (K - 1));
    EngineStatus st = denoiseTilePyramidBuild(task->ctx, &s->set, task->source, &geom);
    if (st != ENGINE_OK)
        return st;

    // Luma's coarsest level supplies the brightness for the chroma maps too. It stays unchanged
    // during this loop, because the gains are applied to detail bands and not to levels.
    const SamplePlane* coarse = &s->set.planes[0].levels[L - 1];
    const NoiseProfileStore* profile = task->profile;
    for (int32_t pl = 0; pl < s->set.planeCount; ++pl) {
        PlanePyramid& pp = s->set.planes[pl];
        const uint8_t* kernels = pl == 0 ? p->lumaKernels : p->chromaKernels;
        const int32_t* detail = pl == 0 ? p->lumaDetail : p->chromaDetail;
        for (int32_t l = pp.levelCount - 1; l >= 0; --l) {
            if (kernels[l] != 0)
                fillThresholdMap(&s->maps[mapRecordIndex(pl, l, L, Lc)], coarse, &profile->planes[pl].curves[l]);
            if (pl == 0 && l == pp.levelCount - 1)
                fillEdgeMap(&scratch->edgeMaps[slot], coarse);
            // Band l - 1 is the difference between level l - 1 and the expansion of level l. It is
            // scaled here, before the filter pass rebuilds levels from it; a gain of 256 would
            // change nothing and is skipped.
            if (l > 0 && detail[l - 1] != 256) {
                SamplePlane& band = pp.details[l - 1];
                bandGain(band.data, band.stride, band.data, band.stride, band.width, band.height, detail[l - 1]);
            }
        }
    }
    return ENGINE_OK;
}

// Goes from the coarsest level to the finest, because each rebuild needs the finished level above
// it. Luma rebuilds a level first and filters the level itself. Chroma filters its coarsest level,
// then below that filters the detail band and rebuilds afterwards. Filtering is done in place, and
// the first error ends the tile.
[[nodiscard]] static EngineStatus denoiseFilterLevels(memCtx ctx, PyramidSet* set, ThresholdMap* maps, int32_t slot,
                                                      const DenoiseParams* params)
{
    const int32_t L = params->lumaLevels;
    const int32_t Lc = params->chromaLevels;
    for (int32_t pl = 0; pl < set->planeCount; ++pl) {
        PlanePyramid& pp = set->planes[pl];
        const int32_t top = pp.levelCount - 1;
        for (int32_t l = top; l >= 0; --l) {
            DenoiseFilterArgs args;
            denoiseFilterArgsFill(params, pl, l, slot, &args);
            const ThresholdMap* map = &maps[mapRecordIndex(pl, l, L, Lc)];
            EngineStatus st;
            if (pl == 0 || l == top) {
                if (l < top) {
                    st = pyrLevelAt(ctx, &pp.levels[l], &pp.details[l], &pp.levels[l + 1]);
                    if (st != ENGINE_OK)
                        return st;
                    // This level was filtered in the previous round, so the filter sees the
                    // cleaned coarser version and not the imported one.
                    args.coarser = &pp.levels[l + 1];
                }
                st = denoisePatchFilter(ctx, &pp.levels[l], map, &args, &pp.levels[l]);
            } else {
                // The order is reversed against luma: the band has to be filtered before the
                // rebuild, or the filtered detail would not reach the level.
                st = denoisePatchFilter(ctx, &pp.details[l], map, &args, &pp.details[l]);
                if (st == ENGINE_OK)
                    st = pyrLevelAt(ctx, &pp.levels[l], &pp.details[l], &pp.levels[l + 1]);
            }
            if (st != ENGINE_OK)
                return st;
        }
    }
    return ENGINE_OK;
}

static void denoiseAnalyseTask(void* arg)
{
    DenoiseTileTask* task = static_cast<DenoiseTileTask*>(arg);
    task->status = denoiseAnalyseTile(task);
}

static void denoiseFilterTask(void* arg)
{
    DenoiseTileTask* task = static_cast<DenoiseTileTask*>(arg);
    DenoiseTileState* s = task->state;
    EngineStatus st = denoiseFilterLevels(s->ctx, &s->set, s->maps, s->slot, s->params);
    // A tile whose filter failed is not exported, so its part of the destination is left as it
    // was.
    if (st == ENGINE_OK)
        denoiseTileExport(&s->set, task->dest);
    releaseTileState(task);
    task->status = st;
}

// Runs both passes back to back on one worker. The slot's maps therefore still belong to this tile
// when the filter reads them. Either way the tile's state is released before returning, which
// limits the pyramids in memory to one tile per worker.
void denoiseAnalyseFilterTask(void* arg)
{
    DenoiseTileTask* task = static_cast<DenoiseTileTask*>(arg);
    denoiseAnalyseTask(task);
    if (task->status == ENGINE_OK) {
        denoiseFilterTask(task);
    } else {
        releaseTileState(task);
    }
}

namespace {

// The tiles of a run as the workers take them.
struct TileQueue {
    DenoiseTileTask* tasks;
    int32_t tiles;
    int32_t workers;
    std::atomic<int32_t> next{0};     // the next tile to take
    std::atomic<bool> stop{false};    // a tile failed or the callback asked to stop
    EngineProgressCallback callback;
    void* user;
    // Percent added per callback, worked out in denoiseRunTiles.
    int32_t step;
    std::mutex progressLock;          // the counts below and the callback's calls
    int32_t finished = 0;
    int32_t progress = 0;
    EngineStatus callbackStatus = ENGINE_OK;
};

// Slots must differ between workers running at the same time, since two tiles in one slot would
// overwrite each other's maps.
struct TileWorker {
    TileQueue* queue;
    int32_t slot;
};

// One worker's share: tiles in row-major order until none is left or the
// run stops, each with this worker's scratch slot.
void runTileWorker(void* arg)
{
    const TileWorker* w = static_cast<const TileWorker*>(arg);
    TileQueue& q = *w->queue;
    while (!q.stop.load()) {
        // fetch_add hands each index to one worker. The counter may run past the end, once for
        // each worker that finds the queue empty, so the index is checked before use.
        const int32_t i = q.next.fetch_add(1);
        if (i >= q.tiles)
            return;
        DenoiseTileTask* task = &q.tasks[i];
        // The slot follows the worker that took the tile, not the tile's position, because a fast
        // worker may take several tiles in a row.
        task->slot = w->slot;
        denoiseAnalyseFilterTask(task);
        if (task->status != ENGINE_OK) {
            // Other workers finish the tile they are on and see the flag before taking another.
            q.stop.store(true);
            return;
        }
        // Held until the end of the round, callback included, so callbacks during the run come one
        // at a time and with progress that does not go back. A slow callback holds up workers that
        // finish a tile meanwhile.
        std::lock_guard<std::mutex> lock(q.progressLock);
        // Progress after every fourth tile; the last few (fewer than four)
        // report only through the final 100.
        if (++q.finished % q.workers == 0 && q.callback && !q.stop.load()) {
            q.progress = mini(q.progress + q.step, 100);
            const EngineStatus rc = q.callback(q.progress, 0, q.user);
            if (rc != ENGINE_OK) {
                q.callbackStatus = rc;
                q.stop.store(true);
            }
        }
    }
}

} // namespace

// Splits the image into tiles, runs them on the pool or on the calling thread, and returns the
// status of the first failed tile in tile order. If no tile failed, a status with which the
// callback stopped the run is returned.
EngineStatus denoiseRunTiles(memCtx ctx, const EngineImage* source, EngineImage* dest,
                             const NoiseProfileStore* profile, const DenoiseParams* params,
                             EngineProgressCallback callback, void* user)
{
    const int32_t workers = workPoolWorkerCount();
    const int32_t W = source->width;
    const int32_t H = source->height;
    int32_t tw = 0;
    int32_t th = 0;
    denoiseTileSize(W, H, workers, params->lumaLevels, params->chromaLevels, denoiseKernelWord(params->lumaKernels),
                    denoiseKernelWord(params->chromaKernels), source->layout, &tw, &th);
    // Rounds up so that a partial tile covers the rest: 1080 rows with tiles of 544 need (1080 +
    // 543) / 544 = 2 tile rows.
    const int64_t tilesX = (static_cast<int64_t>(W) + tw - 1) / tw;
    const int64_t tilesY = (static_cast<int64_t>(H) + th - 1) / th;
    int64_t tileCount = 0;
    const bool countFits = engineSizeMul(&tileCount, tilesX, tilesY);
    const int32_t tiles = countFits ? static_cast<int32_t>(tileCount) : 0;
    // Share of the work done per group of as many tiles as there are workers. With 4 workers and
    // 40 tiles each callback adds 400 / 40 = 10 percent; the lower limit of 1 applies to very many
    // tiles.
    const int32_t step = tiles == 1 ? 50 : maxi(1, workers * 100 / maxi(tiles, 1));

    EngineStatus status = ENGINE_OK;
    DenoiseTileTask* tasks = countFits ? static_cast<DenoiseTileTask*>(allocArray(ctx, tiles, sizeof(DenoiseTileTask))) : nullptr;
    memCtx slots[4] = {nullptr, nullptr, nullptr, nullptr};
    void* budget[4] = {nullptr, nullptr, nullptr, nullptr};
    bool ok = tasks != nullptr;
    // Each worker's budget must be available before any tile starts; otherwise the run ends with
    // ENGINE_ERR_NO_MEMORY and the destination is untouched.
    for (int32_t i = 0; i < workers && i < 4 && ok; ++i) {
        budget[i] = memAlloc(ctx, kTileWorkerBudget);
        ok = budget[i] != nullptr;
    }
    if (!ok) {
        status = ENGINE_ERR_NO_MEMORY;
    } else {
        int32_t x = 0;
        int32_t y = 0;
        for (int32_t i = 0; i < tiles; ++i) {
            DenoiseTileTask& t = tasks[i];
            // Tiles that are never taken after a stop keep this zero status, which counts as
            // ENGINE_OK, so the search for the first failed tile passes over them.
            std::memset(&t, 0, sizeof t);
            t.ctx = slots[i % 4];
            t.source = source;
            t.dest = dest;
            t.tileWidth = tw;
            t.tileHeight = th;
            t.x = x;
            t.y = y;
            t.profile = profile;
            t.params = params;
            t.index = i;
            denoiseTileNext(&x, &y, tw, th, W, H);
        }
        // The queue and the workers' shares live in this stack frame, so workPoolRun must not
        // return before all shares have ended.
        TileQueue queue;
        queue.tasks = tasks;
        queue.tiles = tiles;
        queue.workers = workers;
        queue.callback = callback;
        queue.user = user;
        queue.step = step;
        TileWorker shares[4];
        void* shareArgs[4];
        const int32_t slotCount = mini(workers, 4);
        for (int32_t i = 0; i < slotCount; ++i) {
            shares[i] = TileWorker{&queue, i};
            shareArgs[i] = &shares[i];
        }
        if (params->pool) {
            workPoolRun(params->pool, runTileWorker, shareArgs, slotCount);
        } else {
            // Without a pool the shares run one after another. The first takes the tiles in order
            // until the queue is empty or the run stops, and the others then return at once.
            for (int32_t i = 0; i < slotCount; ++i)
                runTileWorker(shareArgs[i]);
        }
        // The first failed tile in tile order, else what stopped the run.
        for (int32_t i = 0; i < tiles && status == ENGINE_OK; ++i)
            status = tasks[i].status;
        if (status == ENGINE_OK)
            status = queue.callbackStatus;
        for (int32_t i = 0; i < tiles; ++i)
            releaseTileState(&tasks[i]);
    }
    for (int32_t i = 0; i < 4; ++i)
        memFree(ctx, budget[i]);
    memFree(ctx, tasks);
    // The closing 100 is reported after failures and stops as well, and its return value is not
    // used; the outcome is in the returned status.
    if (callback)
        callback(100, 0, user);
    return status;
}

// ---------------------------------------------------------------------------
// Further pieces of the same family
// ---------------------------------------------------------------------------

EngineStatus denoisePyramidCollapse(memCtx ctx, PlanePyramid* pyramid)
{
    if (!pyramid || !pyramid->levels)
        return ENGINE_ERR_NULL_ARG;
    if (pyramid->levelCount > 1 && !pyramid->details)
        return ENGINE_ERR_NULL_ARG;
    // Rebuilds from the second coarsest level down to the finest. Each step reads the level
    // rebuilt just before it, so the order cannot be reversed. With a single level there is
    // nothing to do and the result is ENGINE_OK.
    for (int32_t l = pyramid->levelCount - 2; l >= 0; --l) {
        const EngineStatus st = pyrLevelAt(ctx, &pyramid->levels[l], &pyramid->details[l], &pyramid->levels[l + 1]);
        if (st != ENGINE_OK)
            return st;
    }
    return ENGINE_OK;
}

void denoisePlaneInner(SamplePlane* view, const SamplePlane* plane)
{
    samplePlaneInner(view, plane);
}

int64_t denoiseEdgeMapMemory(int32_t tw, int32_t th, int32_t L)
{
    // For a 256 x 256 tile with four levels this is (32 + 16) * (32 + 16) + 16384 = 18688 bytes.
    return static_cast<int64_t>((tw >> (L - 1)) + 16) * ((th >> (L - 1)) + 16) + 16384;
}

void denoiseSleep(int32_t milliseconds)
{
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Reflects an index into 0..n-1 without repeating the edge sample; indices
// beyond one reflection stay at the far end.
static int32_t mirrorIndex(int64_t i, int32_t n)
{
    if (n <= 1)
        return 0;
    if (i < 0)
        i = -i;
    // With n = 5, index -2 gives 2 and 6 gives 2 * 4 - 6 = 2. Index 9 would give -1, which the
    // last line holds at 0.
    if (i >= n)
        i = 2 * static_cast<int64_t>(n - 1) - i;
    return static_cast<int32_t>(i < 0 ? 0 : (i >= n ? n - 1 : i));
}

// Describes a window of an image with margins around it. The window is cut to the image, so x = -5
// with a width of 20 becomes columns 0 to 14; a window entirely outside is an error. The margins
// are not cut and may reach past the image. The image stays the caller's and must outlive the
// plane.
EngineStatus denoiseSidePlaneInit(DenoiseSidePlane* plane, uint8_t* image, int32_t imageStride, int32_t imageWidth,
                                  int32_t imageHeight, int32_t x, int32_t y, int32_t width, int32_t height,
                                  const int32_t margins[4])
{
    if (!plane || !image || !margins || imageWidth < 1 || imageHeight < 1 || imageStride < imageWidth)
        return ENGINE_ERR_NULL_ARG;
    for (int i = 0; i < 4; ++i) {
        if (margins[i] < 0)
            return ENGINE_ERR_NULL_ARG;
    }
    const int64_t x0 = x > 0 ? x : 0;
    const int64_t y0 = y > 0 ? y : 0;
    const int64_t x1 = static_cast<int64_t>(x) + width < imageWidth ? static_cast<int64_t>(x) + width : imageWidth;
    const int64_t y1 = static_cast<int64_t>(y) + height < imageHeight ? static_cast<int64_t>(y) + height : imageHeight;
    if (x0 >= x1 || y0 >= y1)
        return ENGINE_ERR_NULL_ARG;
    // Drops any strip pointers without freeing them, so a plane that already has strips must go
    // through denoiseSidePlaneFree first.
    std::memset(plane, 0, sizeof *plane);
    plane->image = image;
    plane->imageStride = imageStride;
    plane->imageWidth = imageWidth;
    plane->imageHeight = imageHeight;
    plane->x = static_cast<int32_t>(x0);
    plane->y = static_cast<int32_t>(y0);
    plane->width = static_cast<int32_t>(x1 - x0);
    plane->height = static_cast<int32_t>(y1 - y0);
    for (int i = 0; i < 4; ++i)
        plane->margin[i] = margins[i];
    return ENGINE_OK;
}

// Makes four strips in the order left, top, right, bottom. Top and bottom span the full width and
// so hold the corners, while left and right cover the window's rows alone. For a 10 x 6 window
// with margins of 2, the left strip is 4 x 6 bytes after rounding its stride, and the top strip 16
// x 2.
EngineStatus denoiseSidePlaneAlloc(memCtx ctx, DenoiseSidePlane* plane)
{
    if (!plane)
        return ENGINE_ERR_NULL_ARG;
    const int64_t fullWidth = static_cast<int64_t>(plane->margin[0]) + plane->width + plane->margin[2];
    const int64_t widths[4] = {plane->margin[0], fullWidth, plane->margin[2], fullWidth};
    const int64_t heights[4] = {plane->height, plane->margin[1], plane->height, plane->margin[3]};
    uint8_t* sides[4] = {nullptr, nullptr, nullptr, nullptr};
    int32_t strides[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        int64_t bytes = 0;
        const int64_t stride = (widths[i] + 3) & ~int64_t{3};
        bool ok = stride <= INT32_MAX && engineSizeMul(&bytes, stride, heights[i]);
        // A margin of 0 needs no memory; its strip stays null and that counts as success.
        if (ok && bytes > 0) {
            sides[i] = static_cast<uint8_t*>(memAlloc(ctx, static_cast<int32_t>(bytes)));
            ok = sides[i] != nullptr;
            if (ok)
                memFill(sides[i], 0, static_cast<int32_t>(bytes));
        }
        if (!ok) {
            // Frees the strips made so far. The plane has not been changed yet and keeps its
            // earlier strips.
            for (int k = 0; k < 4; ++k)
                memFree(ctx, sides[k]);
            return ENGINE_ERR_NO_MEMORY;
        }
        strides[i] = static_cast<int32_t>(stride);
    }
    // Old strips go only after every new one exists, so their pointers must be valid or null when
    // this function is called.
    denoiseSidePlaneFree(ctx, plane);
    for (int i = 0; i < 4; ++i) {
        plane->side[i] = sides[i];
        plane->sideStride[i] = strides[i];
    }
    return ENGINE_OK;
}

void denoiseSidePlaneFree(memCtx ctx, DenoiseSidePlane* plane)
{
    if (!plane)
        return;
    for (int i = 0; i < 4; ++i) {
        // Window and margins stay set, so denoiseSidePlaneAlloc can be called again without a new
        // init.
        memFree(ctx, plane->side[i]);
        plane->side[i] = nullptr;
        plane->sideStride[i] = 0;
    }
}

void denoiseSidePlaneRect(const DenoiseSidePlane* plane, int32_t rect[4])
{
    // Image coordinates as {x0, y0, x1, y1} with exclusive ends. Near an image edge the values can
    // be negative or lie past the image's size.
    rect[0] = plane->x - plane->margin[0];
    rect[1] = plane->y - plane->margin[1];
    rect[2] = plane->x + plane->width + plane->margin[2];
    rect[3] = plane->y + plane->height + plane->margin[3];
}

// Finds one sample by its position relative to the window, where negative values lie in the left
// or top margin. Positions in the window point straight into the image, so writing there changes
// the image; margin positions point into a strip. Positions beyond the margins give null.
uint8_t* denoiseSidePlaneAt(const DenoiseSidePlane* plane, int32_t px, int32_t py)
{
    if (!plane || px < -plane->margin[0] || py < -plane->margin[1] || px >= plane->width + plane->margin[2] ||
        py >= plane->height + plane->margin[3])
        return nullptr;
    const bool inRows = py >= 0 && py < plane->height;
    if (inRows && px >= 0 && px < plane->width)
        return plane->image + static_cast<ptrdiff_t>(plane->y + py) * plane->imageStride + plane->x + px;
    int which;
    int32_t sx;
    int32_t sy;
    // Rows are tested before columns, so the corners fall to the top and bottom strips. This has
    // to match the full widths chosen in denoiseSidePlaneAlloc.
    if (py < 0) {
        which = 1;
        sx = px + plane->margin[0];
        sy = py + plane->margin[1];
    } else if (py >= plane->height) {
        which = 3;
        sx = px + plane->margin[0];
        sy = py - plane->height;
    } else if (px < 0) {
        which = 0;
        sx = px + plane->margin[0];
        sy = py;
    } else {
        which = 2;
        sx = px - plane->width;
        sy = py;
    }
    // The strips do not exist before denoiseSidePlaneAlloc, so callers must check for null even at
    // valid positions.
    if (!plane->side[which])
        return nullptr;
    return plane->side[which] + static_cast<ptrdiff_t>(sy) * plane->sideStride[which] + sx;
}

// Calls fn(px, py, ix, iy) for every margin sample with its image position.
template <class Fn>
static void forEachMarginSample(const DenoiseSidePlane* plane, Fn fn)
{
    for (int32_t py = -plane->margin[1]; py < plane->height + plane->margin[3]; ++py) {
        const bool inRows = py >= 0 && py < plane->height;
        for (int32_t px = -plane->margin[0]; px < plane->width + plane->margin[2]; ++px) {
            if (inRows && px == 0) {
                // Jumps to the window's last column, and the loop's own increment then lands on
                // the first sample of the right margin.
                px = plane->width - 1; // skip the window
                continue;
            }
            fn(px, py, static_cast<int64_t>(plane->x) + px, static_cast<int64_t>(plane->y) + py);
        }
    }
}

void denoiseSidePlaneLoad(DenoiseSidePlane* plane)
{
    if (!plane || !plane->image)
        return;
    // Copies the image around the window into the strips. Positions outside the image take a
    // mirrored sample: with the window at x = 0, the column at px = -2 is read from image column
    // 2.
    forEachMarginSample(plane, [plane](int32_t px, int32_t py, int64_t ix, int64_t iy) {
        uint8_t* d = denoiseSidePlaneAt(plane, px, py);
        if (d)
            *d = plane->image[static_cast<ptrdiff_t>(mirrorIndex(iy, plane->imageHeight)) * plane->imageStride +
                              mirrorIndex(ix, plane->imageWidth)];
    });
}

void denoiseSidePlaneStore(const DenoiseSidePlane* plane)
{
    if (!plane || !plane->image)
        return;
    forEachMarginSample(plane, [plane](int32_t px, int32_t py, int64_t ix, int64_t iy) {
        const uint8_t* s = denoiseSidePlaneAt(plane, px, py);
        // Mirrored samples have no place of their own in the image and are dropped; the rest of
        // the margin is written back. The window needs no copy, since it is the image's own
        // memory.
        if (s && ix >= 0 && iy >= 0 && ix < plane->imageWidth && iy < plane->imageHeight)
            plane->image[static_cast<ptrdiff_t>(iy) * plane->imageStride + ix] = *s;
    });
}
