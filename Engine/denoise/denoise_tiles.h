// The tile pipeline: cuts the image into tiles whose working memory fits a
// fixed per-worker budget and filters them on the handle's pool of four
// workers, each tile in an analysis pass (pyramid, band gains, threshold and
// edge maps) and a filter pass (patch filter from the coarsest level down,
// write-back).
#pragma once

#include "denoise_params.h"
#include "engine_core.h"
#include "noise_profile.h"
#include "patch_filter.h"

constexpr int32_t kTileWorkerBudget = 0x380000;     // bytes reserved per worker
constexpr int64_t kTileMemoryLimit = 3661824;       // estimate one tile may reach

// Scratch of one run, kept in the handle: one slot per worker.
struct DenoiseScratch {
    uint32_t workerCount;
    ThresholdMap* maps[4];   // per slot: L luma records, then Lc per further plane
    EdgeMap edgeMaps[4];
    int32_t mapCount;        // records per slot
    NoiseProfileStore profile; // the run's working profile
};

// Geometry of one tile pyramid.
struct TilePyramidGeometry {
    int32_t x;
    int32_t y;
    int32_t tileWidth;   // unclipped
    int32_t tileHeight;
    int32_t lumaLevels;
    int32_t chromaLevels; // 0: luma plane only
    int32_t minBorder;
    int32_t context;      // wanted context per side at level 0, before cutting to the image
};

// One tile of a run; the run owns an array of them and hands them to the
// pool's workers.
struct DenoiseTileState;
struct DenoiseTileTask {
    DenoiseTileState* state;       // made by the analysis pass
    memCtx ctx;                    // for the tile's allocations
    const EngineImage* source;
    EngineImage* dest;
    int32_t tileWidth;             // unclipped
    int32_t tileHeight;
    int32_t x;
    int32_t y;
    const NoiseProfileStore* profile;
    const DenoiseParams* params;
    int32_t index;                 // 0-based, row-major
    EngineStatus status;
    int32_t slot;                  // scratch slot of the worker that runs the tile
};

// Chroma subsampling of the tile planes: the packed Y0 U Y1 V layout keeps
// chroma at half width and half height, like the 4:2:0 layouts.
int32_t denoiseChromaShiftX(LayoutCode layout);
int32_t denoiseChromaShiftY(LayoutCode layout);

// Allocates, places, imports (mirror-padded) and builds the pyramid of one tile;
// on failure everything is released. -201 out of memory, -1 without level arrays.
[[nodiscard]] EngineStatus denoiseTilePyramidBuild(memCtx ctx, PyramidSet* set, const EngineImage* image,
                                                   const TilePyramidGeometry* geom);
void denoiseTilePyramidFree(memCtx ctx, PyramidSet* set);
// Writes the level-0 windows of the tile back into the image.
void denoiseTileExport(PyramidSet* set, EngineImage* image);

int64_t denoisePyramidMemory(int32_t tw, int32_t th, int32_t L, int32_t Lc, int32_t border, LayoutCode layout);
int64_t denoiseTileMemory(int32_t tw, int32_t th, int32_t L, int32_t Lc, uint32_t lumaKernels,
                          uint32_t chromaKernels, int32_t border, LayoutCode layout);
void denoiseTileSize(int32_t width, int32_t height, int32_t workers, int32_t L, int32_t Lc, uint32_t lumaKernels,
                     uint32_t chromaKernels, LayoutCode layout, int32_t* tileWidth, int32_t* tileHeight);
// Kernel bytes of four levels packed into a word, level 0 in the low byte.
uint32_t denoiseKernelWord(const uint8_t kernels[4]);

[[nodiscard]] EngineStatus denoiseScratchCreate(memCtx ctx, DenoiseScratch* scratch, const EngineImage* source,
                                                int32_t L, int32_t Lc, uint32_t lumaKernels, uint32_t chromaKernels);
void denoiseScratchFree(memCtx ctx, DenoiseScratch* scratch);

// Moves the origin one tile on; false after the last tile.
bool denoiseTileNext(int32_t* x, int32_t* y, int32_t tileWidth, int32_t tileHeight, int32_t width, int32_t height);

// The edge map is that of scratch slot `slot` (taken modulo the slot count).
void denoiseFilterArgsFill(const DenoiseParams* p, int32_t plane, int32_t level, int32_t slot,
                           DenoiseFilterArgs* args);

// The whole pipeline. The four workers each take the next tile as soon as
// they are free, the analysis and filter of a tile back to back with the
// scratch slot of the worker; the callback receives progress after every
// fourth finished tile (from the worker that finished it, one call at a
// time) and always a final 100. A tile's result does not depend on the slot
// or the order, so the bytes are those of a run on one thread.
[[nodiscard]] EngineStatus denoiseRunTiles(memCtx ctx, const EngineImage* source, EngineImage* dest,
                                           const NoiseProfileStore* profile, const DenoiseParams* params,
                                           EngineProgressCallback callback, void* user);

// Both passes of one tile back to back (analysis, then filter and write-back
// when the analysis succeeded); the status lands in the task.
void denoiseAnalyseFilterTask(void* task);

// Rebuilds every level of a tile plane pyramid from its coarsest level and the
// detail bands in place (as the filter pass does level by level); the first
// non-zero status ends it.
[[nodiscard]] EngineStatus denoisePyramidCollapse(memCtx ctx, PlanePyramid* pyramid);
// A view of the plane's window (its buffer without the margins).
void denoisePlaneInner(SamplePlane* view, const SamplePlane* plane);
// Bytes of one worker slot's edge map for a tile, plus the 16,384 bytes the
// tile estimate adds with it.
int64_t denoiseEdgeMapMemory(int32_t tw, int32_t th, int32_t L);
// Suspends the calling thread for about `milliseconds` (nothing for 0 or less).
void denoiseSleep(int32_t milliseconds);

// ---------------------------------------------------------------------------
// A plane whose window stays in the caller's 8-bit image plane while its
// margins live in four side buffers of its own: left and right strips as high
// as the window, top and bottom strips as wide as the window with both side
// margins.
// ---------------------------------------------------------------------------

struct DenoiseSidePlane {
    uint8_t* image;       // the caller's plane
    int32_t imageStride;
    int32_t imageWidth;
    int32_t imageHeight;
    int32_t x;            // window, inside the image
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t margin[4];    // left, top, right, bottom
    uint8_t* side[4];     // left, top, right, bottom strips
    int32_t sideStride[4];
};

// Sets up the record for the window (x, y, width, height) of the image, cut to
// it, with the given margins; no side buffer yet. -2 for a null record or
// image, negative margins or a window with nothing inside the image.
[[nodiscard]] EngineStatus denoiseSidePlaneInit(DenoiseSidePlane* plane, uint8_t* image, int32_t imageStride,
                                                int32_t imageWidth, int32_t imageHeight, int32_t x, int32_t y,
                                                int32_t width, int32_t height, const int32_t margins[4]);
// Allocates the four side buffers (zeroed); -201 when memory runs out, with
// nothing kept.
[[nodiscard]] EngineStatus denoiseSidePlaneAlloc(memCtx ctx, DenoiseSidePlane* plane);
void denoiseSidePlaneFree(memCtx ctx, DenoiseSidePlane* plane);
// The window with its margins in image coordinates {x0, y0, x1, y1}.
void denoiseSidePlaneRect(const DenoiseSidePlane* plane, int32_t rect[4]);
// The sample at (px, py) counted from the window's top-left corner: in the
// image inside the window, in a side buffer in the margins; null elsewhere or
// before the side buffers exist.
uint8_t* denoiseSidePlaneAt(const DenoiseSidePlane* plane, int32_t px, int32_t py);
// Copy-in: every margin sample from the image around the window, mirrored
// without repeating the edge where it lies beyond the image.
void denoiseSidePlaneLoad(DenoiseSidePlane* plane);
// Copy-out: every margin sample that lies inside the image back into it.
void denoiseSidePlaneStore(const DenoiseSidePlane* plane);
