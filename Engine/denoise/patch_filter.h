// The patch filter: denoises one pyramid level (unsigned 8-bit) or detail band
// (signed 8-bit) in place, block by block. Flat blocks are pulled towards their
// mean (or the expansion of the filtered coarser level); every other block is
// replaced by a weighted mean of similar blocks found in a small search around
// it, then blended with itself by the level's keep weight.
#pragma once

#include "engine_core.h"

// Per-plane-and-level noise thresholds at the tile's coarsest luma resolution.
struct ThresholdMap {
    uint8_t* data;
    uint32_t curveIndex; // pyramid level of the noise curve that filled it
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t xShift; // position of the filtered plane >> shift = map position
    int32_t yShift;
};

// Structure values 0..255 over the tile's coarsest luma level.
typedef SamplePlane EdgeMap;

// Arguments of one patch-filter call, built by the tile pipeline.
struct DenoiseFilterArgs {
    int32_t keepWeight;          // Q8, 256 = unchanged
    int32_t plane;               // 0 luma, other chroma
    int32_t level;
    int32_t kernel;              // kernel byte of this plane and level
    int32_t floorFlag;           // not read by the filter
    const SamplePlane* coarser;  // already filtered next coarser level, or null
    const EdgeMap* edgeMap;      // or null
};

// What one call derives from its kernel byte.
struct PatchParams {
    int32_t keep;      // K, Q8
    int32_t matchScale; // M
    int32_t blockSize; // B: 8 or 4
    int32_t flatFactor; // F, 0 = no flat test
    int32_t radius;    // r: exhaustive search radius
    int32_t walkSteps; // n: steps of the outward walk
    const SamplePlane* coarser;
    const EdgeMap* edgeMap;
};

struct PatchWeightTable {
    const uint8_t* weights;
    uint32_t count;
};

// w[k] = round(16 * exp(-k / 16)), k = 0..63.
extern const uint8_t patchWeightTable[64];

constexpr uint32_t kSampleU8 = 16;   // SampleCode: unsigned 8-bit level
constexpr uint32_t kSampleS8 = 272;  // SampleCode: signed 8-bit detail band
constexpr int32_t kPatchScratchBytes = 4096;
constexpr EngineStatus kPatchErrFamily = -801; // kernel family the filter does not have

// Filters src into dst (the pipeline passes one plane as both). 0, -201 when
// the scratch cannot be allocated, -801 for a kernel family other than 0, 1, 2.
[[nodiscard]] EngineStatus denoisePatchFilter(memCtx ctx, const SamplePlane* src, const ThresholdMap* map,
                                              const DenoiseFilterArgs* args, SamplePlane* dst);
// Fills the parameters of a family-1 or family-2 kernel byte; false for any other family.
bool patchParamsFromKernel(int32_t kernel, int32_t plane, int32_t level, uint32_t curveIndex,
                           PatchParams* out);
// The block loop.
[[nodiscard]] EngineStatus patchFilterBlocks(memCtx ctx, const SamplePlane* src, const ThresholdMap* map,
                                             const PatchParams* params, SamplePlane* dst);

// Flat test of one block: 1 when the block was flat (and handled), 0 when
// block matching must run.
int patchBlockFlat(uint8_t* dstBlock, int dstStride, const uint8_t* srcBlock, int srcStride, int B,
                   const uint8_t* coarseBlock, int coarseStride, int K, uint32_t sampleCode,
                   uint32_t flatThreshold);
// Block matching of one block. scratch holds kPatchScratchBytes; scratchSize is not read.
void patchBlockMatch(const uint8_t* srcBlock, int srcStride, uint8_t* dstBlock, int dstStride,
                     uint32_t sampleCode, int B, int n, int r, int K, uint32_t matchThreshold, int M,
                     const PatchWeightTable* table, void* scratch, int scratchSize);

[[nodiscard]] EngineStatus patchWeightTableGet(memCtx ctx, PatchWeightTable* out);
void patchWeightTableRelease(memCtx ctx, PatchWeightTable* table);

// ---------------------------------------------------------------------------
// Block kernels. Each has a per-sample reference form (...Ref) and a word-wide
// form that works on 8 samples per 64-bit word; both give the same results for
// any alignment and stride. The plain names are the forms the filter uses.
// ---------------------------------------------------------------------------

// Distance of two 8x8 blocks: (SAD * SAD) >> 6; signed samples for code 272,
// 0 for codes other than 16 and 272.
uint32_t blockSad(const uint8_t* a, int strideA, const uint8_t* b, int strideB, uint32_t sampleCode);
uint32_t blockSadRef(const uint8_t* a, int strideA, const uint8_t* b, int strideB, uint32_t sampleCode);

// Sum and 64 * (sum of squares) - sum^2 of an 8x8 block; signed samples for
// code 272 (sum then holds the two's complement of a negative total); other
// codes write nothing.
void blockStats8x8(const uint8_t* block, int stride, uint32_t* sum, uint32_t* q, uint32_t sampleCode);
void blockStats8x8Ref(const uint8_t* block, int stride, uint32_t* sum, uint32_t* q, uint32_t sampleCode);

// sums[p] += w * v(p) over a B x B block (B = 8 or 4), 16-bit sums; signed
// blocks add w * (v + 128).
void patchAccumulate16(uint16_t* sums, const uint8_t* block, int stride, int w, int B, uint32_t sampleCode);
void patchAccumulate16Ref(uint16_t* sums, const uint8_t* block, int stride, int w, int B, uint32_t sampleCode);
// Two unsigned candidates at once: sums[p] += wa * a(p) + wb * b(p).
void patchAccumulatePair16(uint16_t* sums, const uint8_t* a, int wa, const uint8_t* b, int wb, int stride,
                           int B);
void patchAccumulatePair16Ref(uint16_t* sums, const uint8_t* a, int wa, const uint8_t* b, int wb, int stride,
                              int B);
// 32-bit sums (signed sums of w * v for signed blocks).
void patchAccumulate32(int32_t* sums, const uint8_t* block, int stride, int w, int B, uint32_t sampleCode);
// Turns the first count 16-bit sums of the buffer into 32-bit sums in place,
// from the end backwards. For signed blocks bias = 128 * (weight added so far)
// is taken off, leaving sums of w * v.
void patchWiden32(void* sums, int count, int32_t bias);

// Mean of the weighted sums and blend with the block's own samples:
// out = clamp(((v - m) * K + 256 * m + 128) >> 8). The 16-bit form serves up to
// 16 candidates, the 32-bit form more (mean rules differ, see the filter).
void patchNormalise16(const uint8_t* src, int srcStride, uint32_t weightTotal, int K, int B, uint8_t* dst,
                      int dstStride, const uint16_t* sums, uint32_t sampleCode);
void patchNormalise16Ref(const uint8_t* src, int srcStride, uint32_t weightTotal, int K, int B, uint8_t* dst,
                         int dstStride, const uint16_t* sums, uint32_t sampleCode);
void patchNormalise32(const uint8_t* src, int srcStride, uint32_t weightTotal, int K, int B, uint8_t* dst,
                      int dstStride, const int32_t* sums, uint32_t sampleCode);

// Flattening of an unsigned B x B block towards the expansion of its coarser
// block: v = (v * K + t * (256 - K) + 128) >> 8, in place in dst.
void patchExpandBlend8(uint8_t* dst, int dstStride, const uint8_t* coarse, int coarseStride, int K);
void patchExpandBlend8Ref(uint8_t* dst, int dstStride, const uint8_t* coarse, int coarseStride, int K);
void patchExpandBlend4(uint8_t* dst, int dstStride, const uint8_t* coarse, int coarseStride, int K);

// Flattening of a B x B block towards the mean m: v = clamp(((v - m) * K + 256 m + 128) >> 8).
void patchFlattenMean(uint8_t* dst, int dstStride, int B, int32_t mean, int K, uint32_t sampleCode);
void patchFlattenMeanRef(uint8_t* dst, int dstStride, int B, int32_t mean, int K, uint32_t sampleCode);

// ---------------------------------------------------------------------------
// Further block helpers of the same family (the filter above does not use them).
// ---------------------------------------------------------------------------

// Candidate offsets and their values, appended in order; the caller sizes both
// arrays (offsets holds two entries, x then y, per candidate).
struct PatchCandidateList {
    int32_t* offsets;
    uint32_t* values;
    int32_t count;
};
// Appends (x, y) and value; returns the count before the append.
int32_t patchCandidateAppend(PatchCandidateList* list, int32_t x, int32_t y, uint32_t value);

// Distance of two 8x8 blocks from their four 4x4 quadrants: the sum of
// (quadrant SAD)^2 >> 4. Equal to blockSad when the differences spread evenly
// over the quadrants, larger when they gather in one. 0 for codes other than
// 16 and 272.
uint32_t blockQuadrantDistance(const uint8_t* a, int strideA, const uint8_t* b, int strideB, uint32_t sampleCode);

// Copies the B rows of a B x B block (B = 4 or 8) in 32-bit words.
void blockCopyWords(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int B);

// Moves an 8x8 block towards a second one by the Q17 ratio r = (num << 17) / den:
// v += ((t - v) * r + 2^16) >> 17 (arithmetic shift), clamped to the sample
// range (signed samples for code 272). Nothing for den <= 0, num < 0 or codes
// other than 16 and 272.
void blockBlendQ17(uint8_t* dst, int dstStride, const uint8_t* target, int targetStride, int32_t num,
                   int32_t den, uint32_t sampleCode);

// Self-similarity of an 8x8 block under one-sample shifts; out receives two
// values and every form reads one sample beyond the block on the sides it
// shifts towards. Signed samples for code 272; zeros for other codes.
// (SAD * SAD) >> 6 against the block shifted one row up, then one row down.
void blockShiftSadVertical(const uint8_t* block, int stride, uint32_t sampleCode, uint32_t out[2]);
// The same for one column left, then one column right.
void blockShiftSadHorizontal(const uint8_t* block, int stride, uint32_t sampleCode, uint32_t out[2]);
// Plain SADs for the shifts (-1, -1), then (+1, +1).
void blockShiftSadDiagonal(const uint8_t* block, int stride, uint32_t sampleCode, uint32_t out[2]);
// Plain SADs for the shifts (+1, -1), then (-1, +1).
void blockShiftSadAntiDiagonal(const uint8_t* block, int stride, uint32_t sampleCode, uint32_t out[2]);
