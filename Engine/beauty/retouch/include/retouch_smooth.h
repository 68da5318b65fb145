// Skin smoothing: the block smoothing filter of one pyramid level, the
// multi-scale smoothing of the skin regions of a face, and the lift of the
// coarsest luma level (whitening) inside it.
#pragma once

#include "beauty_face.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// Block smoothing filter
// ---------------------------------------------------------------------------

// Flag byte bits of a level.
constexpr uint32_t SMOOTH_LEVEL_ON = 16;       // required for any filtering
constexpr uint32_t SMOOTH_FLAT_TEST = 1;
constexpr uint32_t SMOOTH_SMALL_SEARCH = 2;
constexpr uint32_t SMOOTH_EXTENDED_SEARCH = 4;
constexpr uint32_t SMOOTH_NO_SEARCH = 8;

// What a caller asks of the filter for one plane and level.
struct LevelFilterRequest {
    uint32_t mix;          // Q8 share of a sample's own value (256: unchanged)
    uint32_t plane;        // 0 luma, else chroma
    uint32_t level;        // 0 = full resolution
    uint32_t flags;        // flag byte
    const SamplePlane* guide;  // next coarser level, or null
};

// Derived per call.
struct BlockFilterParams {
    int32_t mix;
    int32_t matchScale;
    int32_t blockSize;     // 8 or 4
    int32_t flatFactor;    // 0: no flat test
    int32_t searchRadius;
    int32_t extendSteps;
    const SamplePlane* guide;
};

// Per-level weight map at mask resolution with a border around it; map sample
// (border[0], border[1]) lies over the inner area's origin; one sample covers
// scaleX x scaleY plane samples. 0 leaves a block alone.
struct SmoothWeightMap {
    const uint8_t* data;
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t border[4];
    int32_t scaleX;
    int32_t scaleY;
};

// 16 e^(-i/16) rounded, for i = 0..63.
extern const uint8_t blockMatchWeights[64];

// Parameters the filter derives from a request.
void smoothBlockParams(const LevelFilterRequest* request, BlockFilterParams* out);
// Filters one level (code 16) or difference band (code 272) in place or into
// out. 0 at once for mix 256 or flags 0; ENGINE_ERR_FILTER_FLAGS for flags
// without SMOOTH_LEVEL_ON; ENGINE_ERR_NO_MEMORY when scratch is refused.
[[nodiscard]] EngineStatus smoothLevelBlocks(memCtx ctx, const SamplePlane* in, const SmoothWeightMap* map,
                                             const LevelFilterRequest* request, SamplePlane* out);
[[nodiscard]] EngineStatus smoothTiles(memCtx ctx, const SamplePlane* in, const SmoothWeightMap* map,
                                       const BlockFilterParams* params, SamplePlane* out);
// A pass with at least this many blocks to filter runs its block rows on
// several threads at once (a wavefront that gives the bytes of the single
// pass) when band threads are on; the default suits photos. Tests lower it;
// 0 or less restores it.
constexpr int32_t kDefaultWaveBlocks = 256;
void smoothSetWaveMinimum(int32_t blocks);
// The block distance of two 8 x 8 windows: SAD^2 >> 6 (signed samples for
// code 272); 0 for other codes.
uint32_t smoothBlockSad(const uint8_t* a, int32_t strideA, const uint8_t* b, int32_t strideB, uint32_t code);
// SAD^2 >> 6 of two 8 x 8 windows of 16-bit samples (the filter's -128..255;
// rows `stride` samples apart): the SSE2 form the filter uses and its plain
// reference, equal for samples whose differences fit 16 bits.
uint32_t smoothWindowCost(const int16_t* a, const int16_t* b, int32_t stride);
uint32_t smoothWindowCostRef(const int16_t* a, const int16_t* b, int32_t stride);
// The same distance of two 8 x 8 windows of bytes (rows `stride` apart):
// the SSE2 form the filter uses and its plain reference.
uint32_t smoothWindowCostBytes(const uint8_t* a, const uint8_t* b, int32_t stride);
uint32_t smoothWindowCostBytesRef(const uint8_t* a, const uint8_t* b, int32_t stride);
// The same distance from one 8 x 8 window `a` to n others, the i-th at
// a + offsets[i] (rows `stride` apart): the SSE2 form the filter uses and its
// plain reference.
void smoothWindowCostsBytes(const uint8_t* a, int32_t stride, const int32_t* offsets, int32_t n, uint32_t* costs);
void smoothWindowCostsBytesRef(const uint8_t* a, int32_t stride, const int32_t* offsets, int32_t n, uint32_t* costs);
// Weighted sums of the block matcher: for every i < n, weights[i] times the
// bs x bs samples at blocks[i] (rows `stride` samples apart) is added to sums
// (bs x bs, rows bs apart); bs is 4 or 8. The SSE2 form and its plain
// reference give the same sums (the filter takes the byte form below).
void smoothAccumulate(const int16_t* const* blocks, const int32_t* weights, int32_t n, int32_t bs, int32_t stride,
                      int32_t* sums);
void smoothAccumulateRef(const int16_t* const* blocks, const int32_t* weights, int32_t n, int32_t bs, int32_t stride,
                         int32_t* sums);
// The same sums from byte samples less `bias` (0 for unsigned samples, 128
// for signed ones stored offset by 128): the SSE2 form the filter uses and
// its plain reference.
void smoothAccumulateBytes(const uint8_t* const* blocks, const int32_t* weights, int32_t n, int32_t bs,
                           int32_t stride, int32_t bias, int32_t* sums);
void smoothAccumulateBytesRef(const uint8_t* const* blocks, const int32_t* weights, int32_t n, int32_t bs,
                              int32_t stride, int32_t bias, int32_t* sums);
// The block matcher's result: per sample of a bs x bs block (bs 4 or 8) the
// weighted mean of `sums` (W the weight total; up to 16 kept candidates of
// unsigned samples take the reciprocal form) mixed with the block's own sample
// (`src`, rows `srcStride` apart) by the Q8 `mix`, clamped to 0..255 or, for
// signed samples, -128..127 and stored as a byte. The SSE2 form the filter uses
// and its plain reference.
void smoothBlockMeanMix(const int32_t* sums, int32_t bs, int32_t W, int32_t kept, bool sign, int32_t mix,
                        const int16_t* src, int32_t srcStride, uint8_t* out);
void smoothBlockMeanMixRef(const int32_t* sums, int32_t bs, int32_t W, int32_t kept, bool sign, int32_t mix,
                           const int16_t* src, int32_t srcStride, uint8_t* out);
// Widens `count` samples to 16 bits (signed bytes when `sign`): the SSE2 form
// and its plain reference.
void smoothWidenRow(const uint8_t* src, int16_t* dst, int32_t count, bool sign);
void smoothWidenRowRef(const uint8_t* src, int16_t* dst, int32_t count, bool sign);

// ---------------------------------------------------------------------------
// Coarse-level whitening
// ---------------------------------------------------------------------------

// Lifts the samples of a coarse luma level under the mask (region of interest
// = the band's box; the level's inner origin lies over mask pixel (left, top));
// s level samples per mask pixel; gain Q8 1..256. Always 0.
[[nodiscard]] EngineStatus smoothCoarseLift(memCtx ctx, const SamplePlane* in, const MaskPlane* mask, int32_t s,
                                            uint32_t gain, SamplePlane* out);
// Blends the same samples towards a fixed tone curve. ENGINE_ERR_NO_MEMORY
// when its tables cannot be allocated.
[[nodiscard]] EngineStatus smoothCoarseCurve(memCtx ctx, const SamplePlane* in, const MaskPlane* mask, int32_t s,
                                             uint32_t gain, SamplePlane* out);
// The stretched tone curve of smoothCoarseCurve.
void smoothCoarseCurveTable(uint8_t out[256]);

// ---------------------------------------------------------------------------
// Multi-scale skin smoothing
// ---------------------------------------------------------------------------

struct SmoothPlaneGains {
    int32_t weightScale[6];   // Q8 factor of the weight map per level
    int32_t smoothWeight[6];  // Q8 share of the filtered value per level
    int32_t detailGain[5];    // Q8 gain of the difference band of levels 0..4
    uint32_t levelFlags;      // byte L = flag byte of level L (levels >= 4 use byte 3)
};

struct SmoothSettings {
    uint64_t runner;
    SmoothPlaneGains luma;
    SmoothPlaneGains chroma;
    PyramidSet* workerSets;   // always null: every band has its own set
    int32_t levelCount;       // 2..6
    int32_t chromaLevelCount; // < 1: chroma untouched
    int32_t liftGain;         // Q8
    int32_t curveGain;        // Q8
};

// Coarse-luma weights: dark coarse areas get little smoothing.
extern const uint8_t smoothToneWeights[256];

// Gains of both planes (gains[0] luma, gains[1] chroma) for a strength and mode word.
void smoothStrengthSet(SmoothPlaneGains gains[2], int32_t levelCount, int32_t strength, uint32_t mode);
// Pyramid depth (2..6) of a region of `area` image pixels.
int32_t smoothLevelCountForArea(int64_t area);
// Q8 lift and curve gains of the whiten and curve amounts.
int32_t smoothLiftGain(int32_t whiten);
int32_t smoothCurveGain(int32_t curve);
// Estimated bytes of one band's pyramid and weight maps.
int64_t smoothBandMemEstimate(const int32_t size[2], int32_t levelCount, int32_t chromaLevelCount, int32_t maskScaleX,
                              int32_t maskScaleY, uint32_t lumaFlags, uint32_t chromaFlags, uint32_t layout);
// A band's pyramid set with the image's samples of the band's box (mask
// pixels, aligned to 4 or 8 image pixels) loaded into level 0; a set without
// planes for an empty box. The caller frees a set it gets, also on failure.
[[nodiscard]] EngineStatus smoothBandPyramid(memCtx ctx, const EngineImage* in, const MaskPlane* band,
                                             int32_t maskScale, int32_t levelCount, int32_t chromaLevelCount,
                                             PyramidSet** out);
// Smooths one band: builds its pyramid over the box (band->left.. in mask
// pixels), lifts, filters and writes level 0 back into out.
[[nodiscard]] EngineStatus smoothBand(memCtx ctx, EngineImage* out, const EngineImage* in, const MaskPlane* band,
                                      int32_t maskScale, int32_t worker, SmoothSettings* settings);
// How the balanced splitter runs the band jobs of one phase, and each band the
// filtering of its planes: 1 = one after another on the calling thread,
// anything else = each on a thread of its own (the default). The jobs of a
// phase read only the unchanged image and write disjoint rows, and the planes
// of a band start once the luma top level is filtered and then share only the
// coarse luma level and a weight map filled from it, so both give the same
// bytes.
void smoothSetBandThreads(int32_t threads);
int32_t smoothBandThreads();
// Runs independent jobs at once: the first on the calling thread, the others
// on the process's helper threads (started at first use, one fewer than the
// processors), and returns when all have finished; a job no helper has taken
// when the caller is done with its own runs on the calling thread. Jobs may
// run jobs of their own this way. False (nothing run) for a null function or
// jobs, fewer than two jobs, more than 16, or when there are no helpers.
bool smoothRunAtOnce(EngineTaskFn fn, void** jobs, int32_t count);
// Tests: with `off`, smoothRunAtOnce refuses as it does on a one-processor
// machine, where the callers run their jobs one after another themselves.
void smoothSetHelpersOff(bool off);
// Cuts a region into at most four bands of equal skin count and smooths them.
[[nodiscard]] EngineStatus smoothBandsRunThreaded(memCtx ctx, const EngineImage* in, const MaskPlane* regionView,
                                                  int32_t maskScale, SmoothSettings* settings, EngineImage* out);
// Cuts a region into bands that fit a memory budget and smooths them.
[[nodiscard]] EngineStatus smoothBandsRun(memCtx ctx, const EngineImage* in, const MaskPlane* regionView,
                                          int32_t maskScale, SmoothSettings* settings, EngineImage* out);
// Multi-scale skin smoothing of every skin region of the face's mask.
[[nodiscard]] EngineStatus smoothSkinRegions(BeautyFace* face, EngineImage* in, EngineImage* out);
// Smooths one skin region: `region` holds the region's pixels with its
// bounding box as region of interest, in a plane of the mask's size with one
// spare column and row beyond its width and height (its stride must leave room
// for the spare column and its buffer for the spare row).
[[nodiscard]] EngineStatus smoothMaskRegion(BeautyFace* face, EngineImage* in, EngineImage* out, MaskPlane* region,
                                            SmoothSettings* settings);

// Block kernels off the filter's path (strides in bytes).
// Copies `rows` rows of `words` 32-bit words between two strided buffers.
void smoothCopyRows32(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t words,
                      int32_t rows);
// out = p + (((q - p) * k + 65536) >> 17) per sample of two 8 x 8 blocks, with
// the ratio a / b as the Q17 factor k = (a << 17) / b (b >= 1, a >= 0).
void smoothBlendBlocks(const uint8_t* p, int32_t pStride, const uint8_t* q, int32_t qStride, uint8_t* out,
                       int32_t outStride, int32_t a, int32_t b);
void smoothBlendBlocksSigned(const int8_t* p, int32_t pStride, const int8_t* q, int32_t qStride, int8_t* out,
                             int32_t outStride, int32_t a, int32_t b);
// Adds an 8 x 8 signed block to 64 32-bit sums.
void smoothAccumulateSigned(const int8_t* block, int32_t stride, int32_t sums[64]);
// Adds weight x (sample + 128) of an 8 x 8 signed block to 64 16-bit lanes, and
// the weighted mean of such lanes over a weight total W:
// ((acc + W/2 - 128 W) * floor(65535 / W)) >> 16.
void smoothAccumulateOffset(const int8_t* block, int32_t stride, uint32_t weight, uint16_t lanes[64]);
void smoothOffsetLanesMean(const uint16_t lanes[64], int32_t W, int8_t* out, int32_t stride);
// Distance of two 8 x 8 windows from their four 4 x 4 quadrant SADs: 2^31 - 1
// when 32 min < max, else (total^2 >> 6) (max + 1) / (2 min + 2), truncated.
uint32_t smoothQuadrantDistance(const uint8_t* a, int32_t strideA, const uint8_t* b, int32_t strideB);
uint32_t smoothQuadrantDistanceSigned(const int8_t* a, int32_t strideA, const int8_t* b, int32_t strideB);

