// Healing solver: replaces the pixels of a region of one 8-bit channel by the
// solution of a discrete Poisson equation (the region keeps the local
// differences of what the caller placed there and meets its surroundings at
// the border). Integer arithmetic in Q19 with conjugate gradients started
// from a one-dimensional estimate; large regions are solved on a sub-sampled
// grid first and finished with a short pass over the border band.
//
// Planes handed to the solver are bordered: region pixel (x, y) lives at
// column x + 1, row y + 1 of a (w + 2) x (h + 2) SamplePlane of code 16.
// A mask byte v is a region pixel when 65 <= v <= 192.
#pragma once

#include "engine_core.h"

#include <cstdint>

inline bool healInRegion(uint8_t v) { return v >= 65 && v <= 192; }

// Runs of region pixels along one direction: spans (start, end exclusive) in
// the mask's coordinates and the line (row or column) of each run.
struct RunList {
    int32_t* spans; // 2 per run
    int32_t* lines; // 1 per run
    int32_t count;
};

// One segment where a run of row r and a run of row r + 1 overlap: absolute
// offsets into the packed value arrays of the lower and upper row, length.
struct RowOverlapSeg {
    int32_t lower;
    int32_t upper;
    int32_t length;
};

// Per-row packing of the region pixels (rows in run order, left to right)
// and the vertical coupling between adjacent rows.
struct RowIndex {
    int32_t firstRow;
    int32_t rowCount;
    int32_t* rowLen;      // region pixels of each row
    int32_t* rowOffset;   // rowCount + 1 offsets into the packed arrays
    int32_t* rowRunFirst; // first horizontal run of each row
    int32_t* rowRunCount; // horizontal runs of each row
    int32_t* runOffset;   // packed offset of every horizontal run
    RowOverlapSeg* segs;  // every overlap segment, in row then x order
    int32_t* segFirst;    // rowCount entries: first segment of pair (r, r + 1)
    int32_t* segCount;
    int32_t total;        // region pixels
};

struct RegionRuns {
    RunList rows;
    RunList columns;
    RowIndex index;
    const MaskPlane* mask;
};

struct RegionGrid {
    RegionRuns main;
    RegionRuns band;
    MaskPlane coarse; // sub-sampled: owned plane; else a copy of the region's record
    MaskPlane bandMask;
    MaskPlane cells;
    int32_t sx;
    int32_t sy;
    int32_t fx; // sampling steps actually used (>= sx, sy)
    int32_t fy;
    const MaskPlane* region;
};

[[nodiscard]] EngineStatus healBuildRuns(memCtx ctx, RegionRuns* out, const MaskPlane* mask);
void healFreeRuns(memCtx ctx, RegionRuns* runs);
[[nodiscard]] EngineStatus healSolve(memCtx ctx, const SamplePlane* in, const RegionRuns* runs, int32_t iterations,
                                     SamplePlane* out);
[[nodiscard]] EngineStatus healGridSetup(memCtx ctx, RegionGrid* grid, const MaskPlane* region, int32_t sx, int32_t sy);
void healGridFree(memCtx ctx, RegionGrid* grid);
[[nodiscard]] EngineStatus healSolvePlane(memCtx ctx, SamplePlane* out, const SamplePlane* in, const RegionGrid* grid,
                                          int32_t iterations);
[[nodiscard]] EngineStatus spotSolveRegion(memCtx ctx, const SamplePlane* in, const MaskPlane* mask, int32_t iterations,
                                           SamplePlane* out);
// Feather weights over a region of mask > 64: 0 outside, rising to 255 over a
// band of bandWidth pixels inside. weights: (region width + 2) x (height + 2).
[[nodiscard]] EngineStatus healSolveCoarse(memCtx ctx, const MaskPlane* region, int32_t bandWidth,
                                           SamplePlane* weights);
// out = (unhealed (255 - w) + solved w + 127) / 255 over solved's size.
void healBlendFeather(const SamplePlane* solved, const SamplePlane* unhealed, const SamplePlane* weights,
                      SamplePlane* out);
[[nodiscard]] EngineStatus healSolveOnce(memCtx ctx, SamplePlane* out, const SamplePlane* in, const MaskPlane* region,
                                         int32_t sx, int32_t sy, int32_t iterations);
// Only the one-dimensional estimate of the region, written into out.
[[nodiscard]] EngineStatus healEstimate1D(memCtx ctx, const SamplePlane* in, const MaskPlane* mask, SamplePlane* out);

// Exposed for the tests: the right-hand side of the 2-D system (one value per
// region pixel in packed row order) and the operator applied to a packed vector.
[[nodiscard]] EngineStatus healRhsGrid(memCtx ctx, const SamplePlane* in, const RegionRuns* runs, int16_t* b);
void healLaplacian(const RegionRuns* runs, const int32_t* x, int32_t* out);
// Conjugate gradients from the start vector x (Q19, packed rows) with the
// work vectors r, p, q of the same length; at most limit - 1 steps.
void spotSolveCG(const RegionRuns* runs, const int16_t* b, int32_t* x, int32_t* r, int32_t* p, int32_t* q,
                 int32_t limit);
