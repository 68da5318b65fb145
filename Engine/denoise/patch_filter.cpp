/*
 * Smooths 8-bit image planes in small square blocks, steered by a map of noise thresholds.
 * denoisePatchFilter handles the cases that need no filtering, turns the kernel code into
 * PatchParams and hands over to patchFilterBlocks, which walks the block grid. Each block with a
 * nonzero threshold is first tried as flat, where its content is replaced by a mean or by the
 * coarser level. If that does not apply, patchBlockMatch averages it with similar patches nearby.
 * When source and destination share memory, later blocks read the results of earlier ones.
 */
#include "patch_filter.h"

#include <cstring>

// Weight of a candidate patch by its scaled distance: 16 for a perfect match, falling to 0 from
// index 56 on. The peak of 16 matters to patchBlockMatch, whose 16-bit sums rely on it.
const uint8_t patchWeightTable[64] = {
    16, 15, 14, 13, 12, 12, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6,
    6,  6,  5,  5,  5,  4,  4,  4,  4,  3, 3, 3, 3, 3, 2, 2,
    2,  2,  2,  2,  2,  2,  1,  1,  1,  1, 1, 1, 1, 1, 1, 1,
    1,  1,  1,  1,  1,  1,  1,  1,  0,  0, 0, 0, 0, 0, 0, 0,
};

EngineStatus patchWeightTableGet(memCtx, PatchWeightTable* out)
{
    out->weights = patchWeightTable;
    out->count = 64;
    return ENGINE_OK;
}

// The weights are static, so only the record is cleared; nothing is freed.
void patchWeightTableRelease(memCtx, PatchWeightTable* table)
{
    if (table) {
        table->weights = nullptr;
        table->count = 0;
    }
}

// Splits the kernel code into a family (bits 4 to 7) and three option bits. Returns false with out
// untouched for families other than 1 and 2. The keep, coarser and edgeMap fields are not set
// here, so the caller must fill them in.
bool patchParamsFromKernel(int32_t kernel, int32_t plane, int32_t level, uint32_t curveIndex, PatchParams* out)
{
    const int family = (kernel >> 4) & 15;
    if (family != 1 && family != 2)
        return false;
    const bool bit0 = (kernel & 1) != 0;
    const bool bit2 = (kernel & 4) != 0;
    const bool luma = plane == 0;
    const bool knownLevel = level >= 0 && level <= 3;
    const int32_t c = static_cast<int32_t>(curveIndex);
    out->blockSize = (kernel & 2) ? 8 : 4;
    if (family == 1) {
        // Family 1 either searches the full 7x7 square (49 candidates) or a 3x3 square followed by
        // three outward steps of three candidates each (1 + 8 + 9 = 18).
        out->radius = bit2 ? 1 : 3;
        out->walkSteps = bit2 ? 3 : 0;
        static const int32_t lumaFlat[4] = {8, 4, 0, 0};
        static const int32_t chromaFlat[4] = {12, 6, 4, 1};
        if (!knownLevel) {
            out->matchScale = 0;
            out->flatFactor = 0;
        } else if (luma) {
            // A larger scale makes weights fall faster with distance. With c = 2 the finest luma
            // level gets 8 and the other levels 16.
            out->matchScale = level == 0 ? (1 << (c + 1)) : (1 << (c + 2));
            out->flatFactor = bit0 ? lumaFlat[level] : 0;
        } else {
            out->matchScale = 1 << (c + 2);
            out->flatFactor = bit0 ? chromaFlat[level] : 0;
        }
    } else {
        // With bit 2 set both radius and walk are 0, so patchFilterBlocks skips matching and only
        // the flat path can change a block.
        out->radius = bit2 ? 0 : 1;
        out->walkSteps = bit2 ? 0 : (bit0 ? 0 : 2);
        static const int32_t chromaFlat[4] = {12, 8, 4, 1};
        if (!knownLevel) {
            out->matchScale = 0;
            out->flatFactor = 0;
        } else {
            // Bit 0 lowers the scale by a quarter: with c = 2 it is 16 without the bit and 12 with
            // it.
            out->matchScale = (1 << (c + 2)) - (bit0 ? (1 << c) : 0);
            out->flatFactor = luma ? 0 : chromaFlat[level];
        }
    }
    return true;
}

// Here x0 and y0 count from the start of the plane's data, margins included, unlike the
// coordinates of innerAt.
static void copyPlaneRows(const SamplePlane* src, SamplePlane* dst, int32_t x0, int32_t y0, int32_t w, int32_t h)
{
    copyRows(dst->data + static_cast<ptrdiff_t>(y0) * dst->stride + x0, dst->stride,
             src->data + static_cast<ptrdiff_t>(y0) * src->stride + x0, src->stride, w, h);
}

EngineStatus denoisePatchFilter(memCtx ctx, const SamplePlane* src, const ThresholdMap* map,
                                const DenoiseFilterArgs* args, SamplePlane* dst)
{
    if (!src || !map || !args || !dst)
        return ENGINE_ERR_NULL_ARG;
    // A keep weight of 256 leaves the samples as they are, so the whole plane is copied, margins
    // included, or nothing is done when both planes share their data.
    if (args->keepWeight == 256) {
        if (src != dst && src->data != dst->data)
            copyPlaneRows(src, dst, 0, 0, src->width, src->height);
        return ENGINE_OK;
    }
    const int family = (args->kernel >> 4) & 15;
    if (family == 0)
        return ENGINE_OK;
    PatchParams p;
    if (!patchParamsFromKernel(args->kernel, args->plane, args->level, map->curveIndex, &p))
        return kPatchErrFamily;
    p.keep = args->keepWeight;
    p.coarser = args->coarser;
    p.edgeMap = args->edgeMap;
    return patchFilterBlocks(ctx, src, map, &p, dst);
}

// Coordinates are relative to the inner area; negative ones reach into the margin.
static inline uint8_t* innerAt(const SamplePlane* p, int32_t x, int32_t y)
{
    return p->data + static_cast<ptrdiff_t>(p->marginTop + y) * p->stride + p->marginLeft + x;
}

EngineStatus patchFilterBlocks(memCtx ctx, const SamplePlane* src, const ThresholdMap* map,
                               const PatchParams* params, SamplePlane* dst)
{
    const int32_t W = src->width - src->marginLeft - src->marginRight;
    const int32_t H = src->height - src->marginTop - src->marginBottom;
    const int32_t B = params->blockSize;
    if (W <= 0 || H <= 0)
        return ENGINE_OK;
    // Shifts the grid by half a block when the remainder is small, so blocks overhang the inner
    // area by at most B / 2 on either side. With B = 8, a width of 64 starts at -4 and ends at 68,
    // while 70 starts at 0 and ends at 72.
    const int32_t ox = (W % B < B / 2) ? B / 2 : 0;
    const int32_t oy = (H % B < B / 2) ? B / 2 : 0;

    // Out of place: start from a copy of the inner area and its 8-sample frame.
    if (innerAt(src, -8, -8) != innerAt(dst, -8, -8)) {
        // Skipped blocks are never written, so dst must already hold their source samples. Eight
        // samples of frame are enough for the half-block overhang plus the widest search
        // patchParamsFromKernel can ask for, which is 4 samples.
        copyRows(innerAt(dst, -8, -8), dst->stride, innerAt(src, -8, -8), src->stride, W + 16, H + 16);
    }

    uint8_t* scratch = static_cast<uint8_t*>(memAlloc(ctx, kPatchScratchBytes));
    if (!scratch)
        return ENGINE_ERR_NO_MEMORY;
    PatchWeightTable table;
    (void)patchWeightTableGet(ctx, &table);

    const uint32_t code = src->code;
    const int32_t sx = map->xShift;
    const int32_t sy = map->yShift;
    const int32_t c = static_cast<int32_t>(map->curveIndex);
    const int32_t K = params->keep;
    const int32_t F = params->flatFactor;
    const int32_t r = params->radius;
    const int32_t n = params->walkSteps;
    const SamplePlane* coarser = params->coarser;
    const EdgeMap* edge = params->edgeMap;

    for (int32_t y = -oy; y < H; y += B) {
        // Takes the map cell nearest to the block centre. With a shift of 2 and B = 8, a block at
        // 60 gives (60 + 4 + 2) >> 2 = 16, one past the 16 cells of a 64-sample side, so the maps
        // need a margin cell there.
        const int32_t my = (y + B / 2 + ((1 << sy) >> 1)) >> sy;
        for (int32_t x = -ox; x < W; x += B) {
            const int32_t mx = (x + B / 2 + ((1 << sx) >> 1)) >> sx;
            const uint32_t thr = map->data[static_cast<ptrdiff_t>(my + map->top) * map->stride + mx + map->left];
            // Besides saving work, this keeps the threshold passed to patchBlockMatch nonzero,
            // which it divides by.
            if (thr == 0)
                continue;
            uint32_t e = 0;
            if (edge)
                e = edge->data[static_cast<ptrdiff_t>(my + edge->marginTop) * edge->stride + mx + edge->marginLeft];
            const uint8_t* sb = innerAt(src, x, y);
            uint8_t* db = innerAt(dst, x, y);
            // An edge value of 255 rules out flattening, whatever the block's statistics.
            if (F > 0 && e < 255) {
                // Block positions are even even when negative, so halving them is exact and does
                // not round towards zero.
                const uint8_t* cb = coarser ? innerAt(coarser, x / 2, y / 2) : nullptr;
                const uint32_t T = (static_cast<uint32_t>(F) * thr) >> c;
                if (patchBlockFlat(db, dst->stride, sb, src->stride, B, cb, coarser ? coarser->stride : 0, K, code, T))
                    continue;
            }
            if (r + n > 0) {
                // Edge strength raises the threshold: thr = 20 stays 20 at e = 0, becomes 40 at e
                // = 64 and 99 at e = 255. The result is never below thr.
                const uint32_t T2 = (thr * (e + 64)) >> 6;
                patchBlockMatch(sb, src->stride, db, dst->stride, code, B, n, r, K, T2, params->matchScale, &table,
                                scratch, kPatchScratchBytes);
            }
        }
    }
    patchWeightTableRelease(ctx, &table);
    memFree(ctx, scratch);
    return ENGINE_OK;
}

// Returns 1 when the block counts as flat, which makes the caller skip matching, and 0 when its
// 8x8 statistics exceed the threshold, with dst untouched.
int patchBlockFlat(uint8_t* dstBlock, int dstStride, const uint8_t* srcBlock, int srcStride, int B,
                   const uint8_t* coarseBlock, int coarseStride, int K, uint32_t sampleCode, uint32_t flatThreshold)
{
    // Statistics stay 0 for a code the kernels do not know: such a block counts
    // as flat and is not written.
    uint32_t sum = 0;
    uint32_t q = 0;
    const uint64_t T = flatThreshold;
    if (B == 8 && coarseBlock) {
        // An 8x8 block covers 4x4 samples of the coarser level, so the window starts 2 samples up
        // and left to centre on them. The limit is a quarter of the one used on the source level.
        blockStats8x8(coarseBlock - 2 * coarseStride - 2, coarseStride, &sum, &q, sampleCode);
        if (q > 1024 * T)
            return 0;
        if (sampleCode == kSampleU8)
            patchExpandBlend8(dstBlock, dstStride, coarseBlock, coarseStride, K);
        return 1;
    }
    // A 4x4 block is also judged on an 8x8 window, centred on it.
    const uint8_t* window = B == 8 ? srcBlock : srcBlock - 2 * srcStride - 2;
    blockStats8x8(window, srcStride, &sum, &q, sampleCode);
    if (q > 4096 * T)
        return 0;
    if (coarseBlock) {
        if (sampleCode == kSampleU8) {
            if (B == 8)
                patchExpandBlend8(dstBlock, dstStride, coarseBlock, coarseStride, K);
            else
                patchExpandBlend4(dstBlock, dstStride, coarseBlock, coarseStride, K);
        }
        return 1;
    }
    // Rounded mean of the 64 window samples: a sum of 6430 gives 6462 >> 6 = 100.
    const int32_t mean = (static_cast<int32_t>(sum) + 32) >> 6;
    patchFlattenMean(dstBlock, dstStride, B, mean, K, sampleCode);
    return 1;
}

namespace {

struct Candidate {
    int32_t dx;
    int32_t dy;
};

// Moves a coordinate one further from zero; zero stays, so a walk along an axis remains on it.
inline int32_t stepOut(int32_t v) { return v > 0 ? v + 1 : (v < 0 ? v - 1 : 0); }
inline int32_t absi(int32_t v) { return v < 0 ? -v : v; }

} // namespace

// Builds a weighted average of the block and similar patches around it. Candidates come from a
// full square of radius r, then from n steps outwards. Their distances become weights, and the
// weighted sums are normalised into dstBlock. matchThreshold must not be 0, and (2r + 1)^2 + 3n
// must not exceed 64, the room in scratch.
void patchBlockMatch(const uint8_t* srcBlock, int srcStride, uint8_t* dstBlock, int dstStride, uint32_t sampleCode,
                     int B, int n, int r, int K, uint32_t matchThreshold, int M, const PatchWeightTable* table,
                     void* scratch, int)
{
    if (sampleCode != kSampleU8 && sampleCode != kSampleS8)
        return;
    const int R = r + n;
    const int A = (R + 3) & ~3;
    const int S = (2 * R + 8 + 15) & ~15;
    const int rows = 2 * R + 8;
    const int cols = 2 * A + 8;

    // Scratch: 64 sums (up to 32 bits each), a distance/weight and an offset
    // per candidate, then the local copy of the search window.
    uint8_t* base = static_cast<uint8_t*>(scratch);
    uint8_t* sumBuf = base;                                             // 256 bytes
    uint32_t* dist = reinterpret_cast<uint32_t*>(base + 256);           // up to 64 candidates
    Candidate* cand = reinterpret_cast<Candidate*>(base + 512);         // 512 bytes
    uint8_t* local = base + 1024;                                       // rows x S <= 256 bytes

    // Distances are taken between 8x8 windows; a 4x4 block sits 2 samples in.
    const int inset = B == 4 ? 2 : 0;
    const uint8_t* window = srcBlock - inset * srcStride - inset;
    // All later reads use this copy. The margin is R rows but A columns, R rounded up to a
    // multiple of 4, hence the centre at R * S + A.
    copyRows(local, S, window - static_cast<ptrdiff_t>(R) * srcStride - A, srcStride, cols, rows);
    const uint8_t* centre = local + R * S + A;

    int N = 0;
    // The block itself is candidate 0 at distance 0, so it gets weight 16 and the total can never
    // be 0.
    cand[N] = {0, 0};
    dist[N++] = 0;
    Candidate P = {0, 0};
    uint32_t bestRing = 0xFFFFFFFFu;
    for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
            if (dx == 0 && dy == 0)
                continue;
            const uint32_t d = blockSad(centre + dy * S + dx, S, centre, S, sampleCode);
            cand[N] = {dx, dy};
            dist[N++] = d;
            // Only the outer ring can seed the walk, since inner offsets would lead it back over
            // candidates already taken. On a tie the first found wins.
            if (n > 0 && (absi(dx) == r || absi(dy) == r) && d < bestRing) {
                bestRing = d;
                P = {dx, dy};
            }
        }
    }
    for (int step = 0; step < n; ++step) {
        // Each step tries the next ring: the point straight outwards and its two neighbours on
        // that ring. From (1, 0) these are (2, 0), (2, -1) and (2, 1); from the corner (1, 1) they
        // are (2, 2), (1, 2) and (2, 1). The larger coordinate grows by exactly one, so no
        // candidate repeats and none goes beyond R.
        const Candidate a = {stepOut(P.dx), stepOut(P.dy)};
        Candidate s1;
        Candidate s2;
        if (absi(a.dy) < absi(a.dx)) {
            s1 = {a.dx, a.dy - 1};
            s2 = {a.dx, a.dy + 1};
        } else if (absi(a.dy) > absi(a.dx)) {
            s1 = {a.dx - 1, a.dy};
            s2 = {a.dx + 1, a.dy};
        } else {
            s1 = {a.dx >= 0 ? a.dx - 1 : a.dx + 1, a.dy};
            s2 = {a.dx, a.dy >= 0 ? a.dy - 1 : a.dy + 1};
        }
        const uint32_t da = blockSad(centre + a.dy * S + a.dx, S, centre, S, sampleCode);
        const uint32_t d1 = blockSad(centre + s1.dy * S + s1.dx, S, centre, S, sampleCode);
        const uint32_t d2 = blockSad(centre + s2.dy * S + s2.dx, S, centre, S, sampleCode);
        cand[N] = a;
        dist[N++] = da;
        cand[N] = s1;
        dist[N++] = d1;
        cand[N] = s2;
        dist[N++] = d2;
        // The best of the three leads on even if it is worse than the previous point; ties favour
        // the straight one.
        P = a;
        uint32_t dp = da;
        if (d1 < dp) {
            P = s1;
            dp = d1;
        }
        if (d2 < dp)
            P = s2;
    }

    // Weights from the distances: k = d * s / 2^13, w = table[k] for k < 64.
    const uint32_t s = (static_cast<uint32_t>(M) * 256u + matchThreshold / 2) / matchThreshold;
    uint32_t total = 0;
    for (int i = 0; i < N; ++i) {
        const uint64_t k = (static_cast<uint64_t>(dist[i]) * s) >> 13;
        // The weight overwrites the distance, so from here on dist holds weights.
        dist[i] = k < table->count ? table->weights[k] : 0;
        total += dist[i];
    }

    const int count = B * B;
    // Distances used the 8x8 window, but only the B x B block inside it is averaged.
    const uint8_t* own = centre + inset * S + inset;
    uint16_t* sums16 = reinterpret_cast<uint16_t*>(sumBuf);
    std::memset(sumBuf, 0, static_cast<size_t>(count) * 2);
    // Sixteen candidates of weight 16 at value 255 sum to 65280, the most that fits 16 bits;
    // further ones need the 32-bit sums.
    const int first = N < 16 ? N : 16;
    int i = 0;
    if (sampleCode == kSampleU8) {
        for (; i + 1 < first; i += 2) {
            patchAccumulatePair16(sums16, own + cand[i].dy * S + cand[i].dx, static_cast<int>(dist[i]),
                                  own + cand[i + 1].dy * S + cand[i + 1].dx, static_cast<int>(dist[i + 1]), S, B);
        }
    }
    uint32_t added = 0;
    for (int k = 0; k < i; ++k)
        added += dist[k];
    // Takes the odd candidate left over from the pairs, or all of the first 16 for signed samples.
    for (; i < first; ++i) {
        added += dist[i];
        if (dist[i] != 0)
            patchAccumulate16(sums16, own + cand[i].dy * S + cand[i].dx, S, static_cast<int>(dist[i]), B, sampleCode);
    }
    if (N <= 16) {
        patchNormalise16(own, S, total, K, B, dstBlock, dstStride, sums16, sampleCode);
        return;
    }
    // Widens the sums in place, which is why sumBuf has 4 bytes for each of 64 samples. For signed
    // samples the correction depends on added, so it must cover exactly the weights summed so far.
    patchWiden32(sumBuf, count, sampleCode == kSampleS8 ? static_cast<int32_t>(128 * added) : 0);
    int32_t* sums32 = reinterpret_cast<int32_t*>(sumBuf);
    for (; i < N; ++i) {
        if (dist[i] != 0)
            patchAccumulate32(sums32, own + cand[i].dy * S + cand[i].dx, S, static_cast<int>(dist[i]), B, sampleCode);
    }
    patchNormalise32(own, S, total, K, B, dstBlock, dstStride, sums32, sampleCode);
}
