// Noise profiles: one curve per image plane and pyramid level mapping a coarse
// luma intensity (0..255) to a noise level, the 4096-byte serialised form the
// engine bridge keeps between runs, and the estimator that measures a profile
// from an image.
#pragma once

#include "engine_core.h"

struct NoiseCurve {
    uint32_t log2Size; // 8: 256 entries
    uint32_t index;    // pyramid level the curve belongs to
    uint8_t* entries;  // 2^log2Size bytes
};

struct NoiseProfilePlane {
    NoiseCurve* curves;
    uint32_t curveCount;
};

// Always made with room for 3 planes of 4 curves of 256 entries; the counts in
// use may be smaller. planeCount 0 means "no profile".
struct NoiseProfileStore {
    NoiseProfilePlane* planes;
    uint32_t planeCount;
};

constexpr int32_t kProfileMaxPlanes = 3;
constexpr int32_t kProfileMaxCurves = 4;
constexpr int32_t kProfileMaxLog2 = 8;

// Histograms of local variance per intensity: per plane and curve, 256
// intensity rows of 64 counters. The counters are 32-bit so that large smooth
// photos cannot overflow them.
struct NoiseHistogramSet {
    uint32_t planeCount;
    uint32_t curveCount[kProfileMaxPlanes];
    uint32_t* hist[kProfileMaxPlanes][kProfileMaxCurves]; // 256 * 64 counters each
};

[[nodiscard]] EngineStatus noiseProfileCreate(memCtx ctx, NoiseProfileStore* store);
void noiseProfileFree(memCtx ctx, NoiseProfileStore* store);
// Counts clamp to the store's capacity.
void noiseProfileSetCounts(NoiseProfileStore* store, int32_t planes, int32_t lumaCurves, int32_t lumaLog2,
                           int32_t chromaCurves, int32_t chromaLog2);
void noiseProfileCopy(const NoiseProfileStore* src, NoiseProfileStore* dst);
// Serialised size of the store in bytes (4 + 4 P + sum of 8 + 2^n per curve).
int32_t noiseProfileBytes(const NoiseProfileStore* store);
// Writes the serialised form into a 4096-byte buffer (bytes past the last curve are zeroed).
void noiseProfileWrite(uint8_t* buffer, const NoiseProfileStore* store);
// Reads a serialised profile. The buffer is checked first: more than 3 planes,
// more than 4 curves in a plane, a curve of more than 256 entries, a curve
// index above 3 or counts that run past 4096 bytes answer -101 and leave the
// store untouched.
[[nodiscard]] EngineStatus noiseProfileRead(const uint8_t* buffer, NoiseProfileStore* store);
void noiseProfileFloor(NoiseProfileStore* store, int32_t floor);
// Q8 scaling of every curve by the gain of its position (plane 0 luma gains,
// other planes chroma gains): e = 0 with g > 256 gives (g - 128) >> 8, else
// (e * g + 128) >> 8; capped at 255.
void noiseProfileScale(NoiseProfileStore* store, const uint32_t lumaGains[4], const uint32_t chromaGains[4]);
// True when the store has a curve of at least 1 entry for every plane and level a
// run of `components` planes with lumaLevels / chromaLevels needs.
bool noiseProfileCovers(const NoiseProfileStore* store, int32_t components, int32_t lumaLevels,
                        int32_t chromaLevels);

// Clears the record itself (plane pointer and count), not the entries it pointed to.
void noiseProfileZero(NoiseProfileStore* store);

// Sets the store's counts (plane count = the layout's components, L curves for
// luma, Lc for the others) and estimates over the whole image. On failure the
// store keeps its earlier counts and curves. With a worker pool the tiles are
// measured on its workers, with the same result.
[[nodiscard]] EngineStatus noiseEstimateLevels(memCtx ctx, NoiseProfileStore* store, const EngineImage* image,
                                               int32_t L, int32_t Lc, WorkPool* pool = nullptr);
// Estimates with the counts the store already has.
[[nodiscard]] EngineStatus noiseEstimate(memCtx ctx, NoiseProfileStore* store, const EngineImage* image,
                                         WorkPool* pool = nullptr);

// Accumulates the local-variance histograms of the rectangle {x0, y0, x1, y1}
// of the image (cut to the image) into `set`, whose shape gives the luma and
// chroma level counts; the pyramids of its tiles take their borders from the
// image around the rectangle. -201 out of memory, -1 without level arrays.
// With a worker pool the workers take the tiles as they come free, each
// counting into histograms of its own that are added to `set` at the end
// (the same counts); a failure then leaves `set` as it was.
[[nodiscard]] EngineStatus noiseEstimateAccumulate(memCtx ctx, NoiseHistogramSet* set, const EngineImage* image,
                                                   const int32_t rect[4], WorkPool* pool = nullptr);

// Estimation pieces, exposed for tests.
[[nodiscard]] EngineStatus noiseHistCreate(memCtx ctx, NoiseHistogramSet* set, const NoiseProfileStore* shape);
// A set of `planes` planes with lumaCurves histograms for plane 0 and
// chromaCurves for the others, all counters 0 (counts clamp to 3 and 4).
[[nodiscard]] EngineStatus noiseHistCreateCounts(memCtx ctx, NoiseHistogramSet* set, int32_t planes, int32_t lumaCurves,
                                                 int32_t chromaCurves);
void noiseHistFree(memCtx ctx, NoiseHistogramSet* set);
// Tile size of the estimation for an image (keeps the tile's working memory under 3,538,944 bytes).
void noiseEstimateTileSize(int32_t width, int32_t height, LayoutCode layout, int32_t L, int32_t Lc,
                           int32_t* tileWidth, int32_t* tileHeight);
int64_t noiseEstimateMemory(int32_t tileWidth, int32_t tileHeight, LayoutCode layout, int32_t L, int32_t Lc,
                            int32_t border, int32_t workers);
// Adds one signed (272) or unsigned (16) band into a histogram: every sample of
// the band's window whose 8x8 local variance (scaled by 2^level) is below 64
// counts at the intensity found at (x >> xShift, y >> yShift) of the intensity
// plane's window.
void noiseHistAccumulate(uint32_t* hist, const SamplePlane* band, int32_t level, const SamplePlane* intensity,
                         int32_t xShift, int32_t yShift, uint16_t* sums, uint32_t* squares);
// Adds every counter of one 256 x 64 histogram into another, saturating.
void noiseHistAdd(uint32_t* dst, const uint32_t* src);
// Robust mode of one 64-bin row: bin and count.
void noiseHistMode(const uint32_t* row, int32_t* bin, uint32_t* count);
// Fits one curve of 2^log2Size entries from its histogram, freely (prior null)
// or as a scaled copy of a prior curve. Curves of fewer than 256 entries take
// the fitted 256-entry curve at every (256 >> log2Size)-th intensity, the
// intensity whose coarse luma value indexes that entry first.
void estimateNoiseCurve(NoiseCurve* curve, const uint32_t* hist, const NoiseCurve* prior);
// Fits every curve of the store from the histograms; pixels = the image's pixel count.
void noiseFitCurves(NoiseProfileStore* store, const NoiseHistogramSet* set, int64_t pixels);

// Marks the entries of a curve that jump away from their neighbours as 255.
// The walk starts at entry `start` (kept) and goes outwards on both sides; an
// entry is kept when it lies within the tolerance of the last kept entry on
// its side, else it is marked. The tolerance grows by `step` with every
// marked entry and returns to `tolerance` when one is kept.
void noiseCurveMarkJumps(uint8_t* entries, int32_t count, int32_t start, int32_t tolerance, int32_t step);
// Replaces the runs of 255 by a straight line between the nearest kept entries
// (rounded to nearest); a leading run takes the first kept value, a trailing
// run the last; a curve with no kept entry becomes all zero.
void noiseCurveFillMarked(uint8_t* entries, int32_t count);
