/*
 * Measures image noise as curves from intensity to a noise level, one curve per plane and detail
 * level, and stores, scales, serialises and repairs those curves. Estimation has two stages: tiles
 * of the image are split into pyramids whose detail bands fill histograms of 8 x 8 block variance
 * against intensity, and the histograms are then fitted into curves. Because the stages are
 * separate, several rectangles can be gathered into one histogram set before a fit. Workers take
 * tiles from a shared atomic counter and, when there are several, count into histograms of their
 * own that are summed at the end. The curves sit in a block laid out by noiseProfileCreate, which
 * has to run before counts are set, a serialised profile is read or a fit is made.
 */
#include "noise_profile.h"

#include "denoise_tiles.h"
#include "engine_size.h"

#include <cmath>
#include <atomic>
#include <cstring>

namespace {

constexpr int32_t kCurveEntries = 256;
constexpr int32_t kHistBins = 64;
constexpr int32_t kHistCounters = kCurveEntries * kHistBins;
constexpr int64_t kEstimateBudget = 3538944; // working memory of one estimation tile

// Stores the bytes lowest first, so a serialised profile reads the same whatever the byte order or
// alignment of the host.
inline void putU32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Each byte is widened to unsigned before its shift; shifting a promoted int by 24 could run into
// the sign bit.
inline uint32_t getU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline int32_t clampCount(int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

} // namespace

// ---------------------------------------------------------------------------
// Store
// ---------------------------------------------------------------------------

EngineStatus noiseProfileCreate(memCtx ctx, NoiseProfileStore* store)
{
    if (!store)
        return ENGINE_ERR_NULL_ARG;
    // One block: plane records, curve records, then the entries, all zeroed so
    // that no curve is ever read uninitialised.
    const int32_t curves = kProfileMaxPlanes * kProfileMaxCurves;
    // The records come first and the byte-sized entries last, so the casts below keep the records
    // aligned without padding. Each curve gets 256 entry bytes whatever size it later uses.
    const int32_t bytes = static_cast<int32_t>(sizeof(NoiseProfilePlane) * kProfileMaxPlanes +
                                               sizeof(NoiseCurve) * curves) + curves * kCurveEntries;
    uint8_t* block = static_cast<uint8_t*>(memAlloc(ctx, bytes));
    if (!block)
        return ENGINE_ERR_NO_MEMORY;
    memFill(block, 0, bytes);
    NoiseProfilePlane* planes = reinterpret_cast<NoiseProfilePlane*>(block);
    NoiseCurve* curveRecords = reinterpret_cast<NoiseCurve*>(block + sizeof(NoiseProfilePlane) * kProfileMaxPlanes);
    uint8_t* entries = reinterpret_cast<uint8_t*>(curveRecords + curves);
    // Wires the fixed pointers once: later count changes alter only curveCount and log2Size, never
    // where a curve's entries live. Curve 2 of plane 0, for example, has its entries at byte 512
    // of the entry area.
    for (int32_t p = 0; p < kProfileMaxPlanes; ++p) {
        planes[p].curves = curveRecords + p * kProfileMaxCurves;
        planes[p].curveCount = kProfileMaxCurves;
        for (int32_t c = 0; c < kProfileMaxCurves; ++c) {
            NoiseCurve& curve = planes[p].curves[c];
            curve.log2Size = kProfileMaxLog2;
            curve.index = static_cast<uint32_t>(c);
            curve.entries = entries + (p * kProfileMaxCurves + c) * kCurveEntries;
        }
    }
    store->planes = planes;
    store->planeCount = kProfileMaxPlanes;
    return ENGINE_OK;
}

void noiseProfileFree(memCtx ctx, NoiseProfileStore* store)
{
    if (!store)
        return;
    // The plane records start the single block, so this one call also releases the curve records
    // and entries.
    memFree(ctx, store->planes);
    store->planes = nullptr;
    store->planeCount = 0;
}

// Clears the record without releasing anything, so it suits a store that does not own a block yet,
// not one that is finished with.
void noiseProfileZero(NoiseProfileStore* store)
{
    if (store)
        std::memset(store, 0, sizeof *store);
}

// Reshapes the store within the capacity it was created with: counts and sizes are clamped, so the
// active curves stay inside the block. Plane 0 takes the luma values and all later planes the
// chroma values. Entries are not cleared, and planes or curves beyond the new counts keep their
// old records.
void noiseProfileSetCounts(NoiseProfileStore* store, int32_t planes, int32_t lumaCurves, int32_t lumaLog2,
                           int32_t chromaCurves, int32_t chromaLog2)
{
    store->planeCount = static_cast<uint32_t>(clampCount(planes, kProfileMaxPlanes));
    for (uint32_t p = 0; p < store->planeCount; ++p) {
        NoiseProfilePlane& plane = store->planes[p];
        const int32_t count = clampCount(p == 0 ? lumaCurves : chromaCurves, kProfileMaxCurves);
        const int32_t log2 = clampCount(p == 0 ? lumaLog2 : chromaLog2, kProfileMaxLog2);
        plane.curveCount = static_cast<uint32_t>(count);
        for (int32_t c = 0; c < count; ++c) {
            plane.curves[c].log2Size = static_cast<uint32_t>(log2);
            plane.curves[c].index = static_cast<uint32_t>(c);
        }
    }
}

// Copies values into the destination's own entry storage and leaves its pointers alone, so the two
// stores stay independent. The destination must already have its block; entries beyond a curve's
// active size are not copied.
void noiseProfileCopy(const NoiseProfileStore* src, NoiseProfileStore* dst)
{
    dst->planeCount = src->planeCount;
    for (uint32_t p = 0; p < src->planeCount; ++p) {
        dst->planes[p].curveCount = src->planes[p].curveCount;
        for (uint32_t c = 0; c < src->planes[p].curveCount; ++c) {
            const NoiseCurve& s = src->planes[p].curves[c];
            NoiseCurve& d = dst->planes[p].curves[c];
            d.log2Size = s.log2Size;
            d.index = s.index;
            memCopy(d.entries, s.entries, 1 << s.log2Size);
        }
    }
}

// Serialised length: 4 bytes for the plane count, 4 per plane for its curve count, and 8 plus the
// entries per curve. One plane with four 256-entry curves takes 4 + 4 + 4 * 264 = 1064 bytes.
int32_t noiseProfileBytes(const NoiseProfileStore* store)
{
    int32_t bytes = 4 + 4 * static_cast<int32_t>(store->planeCount);
    for (uint32_t p = 0; p < store->planeCount; ++p) {
        for (uint32_t c = 0; c < store->planes[p].curveCount; ++c)
            bytes += 8 + (1 << store->planes[p].curves[c].log2Size);
    }
    return bytes;
}

// The buffer must hold 4096 bytes, and the length noiseProfileBytes gives for the store must not
// exceed that. Clearing the whole buffer first makes the unused tail zero, so equal profiles give
// equal buffers.
void noiseProfileWrite(uint8_t* buffer, const NoiseProfileStore* store)
{
    memFill(buffer, 0, 4096);
    uint8_t* p = buffer;
    putU32(p, store->planeCount);
    p += 4;
    for (uint32_t pl = 0; pl < store->planeCount; ++pl) {
        const NoiseProfilePlane& plane = store->planes[pl];
        putU32(p, plane.curveCount);
        p += 4;
        for (uint32_t c = 0; c < plane.curveCount; ++c) {
            const NoiseCurve& curve = plane.curves[c];
            putU32(p, curve.log2Size);
            putU32(p + 4, curve.index);
            memCopy(p + 8, curve.entries, 1 << curve.log2Size);
            p += 8 + (1 << curve.log2Size);
        }
    }
}

// Parses in two passes over the same bytes: the first checks counts, sizes and the running offset,
// the second stores. A rejected buffer therefore leaves the previous profile intact.
EngineStatus noiseProfileRead(const uint8_t* buffer, NoiseProfileStore* store)
{
    if (!buffer || !store || !store->planes)
        return ENGINE_ERR_NULL_ARG;
    // Check the whole buffer before touching the store.
    int64_t at = 0;
    const uint32_t planes = getU32(buffer);
    at += 4;
    if (planes > static_cast<uint32_t>(kProfileMaxPlanes))
        return ENGINE_ERR_FORMAT;
    for (uint32_t p = 0; p < planes; ++p) {
        if (at + 4 > 4096)
            return ENGINE_ERR_FORMAT;
        const uint32_t curves = getU32(buffer + at);
        at += 4;
        if (curves > static_cast<uint32_t>(kProfileMaxCurves))
            return ENGINE_ERR_FORMAT;
        for (uint32_t c = 0; c < curves; ++c) {
            // The 8-byte curve header must lie inside the buffer before its size and index are
            // read; the entries are checked after the size is known.
            if (at + 8 > 4096)
                return ENGINE_ERR_FORMAT;
            const uint32_t log2 = getU32(buffer + at);
            const uint32_t index = getU32(buffer + at + 4);
            // The size has to be checked before it is used as a shift count, and it also bounds
            // the later copy into the curve's fixed entry storage.
            if (log2 > static_cast<uint32_t>(kProfileMaxLog2) || index >= static_cast<uint32_t>(kProfileMaxCurves))
                return ENGINE_ERR_FORMAT;
            at += 8 + (int64_t{1} << log2);
            if (at > 4096)
                return ENGINE_ERR_FORMAT;
        }
    }
    // No bounds checks are needed from here on, since the first pass walked exactly these offsets.
    // Planes beyond the new count keep their old contents.
    const uint8_t* q = buffer + 4;
    store->planeCount = planes;
    for (uint32_t p = 0; p < planes; ++p) {
        NoiseProfilePlane& plane = store->planes[p];
        plane.curveCount = getU32(q);
        q += 4;
        for (uint32_t c = 0; c < plane.curveCount; ++c) {
            NoiseCurve& curve = plane.curves[c];
            curve.log2Size = getU32(q);
            curve.index = getU32(q + 4);
            memCopy(curve.entries, q + 8, 1 << curve.log2Size);
            q += 8 + (1 << curve.log2Size);
        }
    }
    return ENGINE_OK;
}

// Raises low entries to the floor and leaves higher ones as they are. The floor is stored in a
// byte, so it has to lie within 0..255.
void noiseProfileFloor(NoiseProfileStore* store, int32_t floor)
{
    for (uint32_t p = 0; p < store->planeCount; ++p) {
        for (uint32_t c = 0; c < store->planes[p].curveCount; ++c) {
            NoiseCurve& curve = store->planes[p].curves[c];
            for (int32_t i = 0; i < (1 << curve.log2Size); ++i) {
                if (curve.entries[i] < floor)
                    curve.entries[i] = static_cast<uint8_t>(floor);
            }
        }
    }
}

// Multiplies the curves by Q8 gains (256 leaves an entry unchanged), rounded and limited to 255.
// Each gain array has four values, so curves from the fifth on are not scaled.
void noiseProfileScale(NoiseProfileStore* store, const uint32_t lumaGains[4], const uint32_t chromaGains[4])
{
    for (uint32_t p = 0; p < store->planeCount; ++p) {
        const uint32_t* gains = p == 0 ? lumaGains : chromaGains;
        for (uint32_t c = 0; c < store->planes[p].curveCount && c < 4; ++c) {
            NoiseCurve& curve = store->planes[p].curves[c];
            const uint64_t g = gains[c];
            for (int32_t i = 0; i < (1 << curve.log2Size); ++i) {
                const uint64_t e = curve.entries[i];
                // A zero entry would stay zero under any gain, so gains above 256 give it one less
                // than an entry of 1 would get: with gain 512 an entry of 0 becomes (512 - 128) >>
                // 8 = 1 and an entry of 1 becomes 2. An ordinary entry of 10 at gain 384 becomes
                // (3840 + 128) >> 8 = 15.
                uint64_t v = (g > 256 && e == 0) ? (g - 128) >> 8 : (e * g + 128) >> 8;
                curve.entries[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
            }
        }
    }
}

// Tells whether the profile has a curve for each level a run would use. Without chroma levels only
// plane 0 counts, so a luma-only profile is enough; surplus planes or curves do no harm.
bool noiseProfileCovers(const NoiseProfileStore* store, int32_t components, int32_t lumaLevels,
                        int32_t chromaLevels)
{
    if (store->planeCount == 0)
        return false;
    const int32_t planesNeeded = chromaLevels > 0 ? components : 1;
    if (static_cast<int32_t>(store->planeCount) < planesNeeded)
        return false;
    for (int32_t p = 0; p < planesNeeded; ++p) {
        const int32_t need = p == 0 ? lumaLevels : chromaLevels;
        if (static_cast<int32_t>(store->planes[p].curveCount) < need)
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Histograms and their accumulation
// ---------------------------------------------------------------------------

EngineStatus noiseHistCreateCounts(memCtx ctx, NoiseHistogramSet* set, int32_t planes, int32_t lumaCurves,
                                   int32_t chromaCurves)
{
    // Clearing the set first lets the failure path below call noiseHistFree on a half-built set:
    // slots not reached yet hold null instead of stray pointers.
    std::memset(set, 0, sizeof *set);
    set->planeCount = static_cast<uint32_t>(clampCount(planes, kProfileMaxPlanes));
    for (uint32_t p = 0; p < set->planeCount; ++p) {
        set->curveCount[p] = static_cast<uint32_t>(clampCount(p == 0 ? lumaCurves : chromaCurves, kProfileMaxCurves));
        for (uint32_t c = 0; c < set->curveCount[p]; ++c) {
            uint32_t* h = static_cast<uint32_t*>(memAlloc(ctx, kHistCounters * 4));
            if (!h) {
                noiseHistFree(ctx, set);
                return ENGINE_ERR_NO_MEMORY;
            }
            memFill(h, 0, kHistCounters * 4);
            set->hist[p][c] = h;
        }
    }
    return ENGINE_OK;
}

// Sizes the set after the store's active counts. Plane 1 stands for all chroma planes, which share
// one curve count in a histogram set.
EngineStatus noiseHistCreate(memCtx ctx, NoiseHistogramSet* set, const NoiseProfileStore* shape)
{
    const int32_t planes = static_cast<int32_t>(shape->planeCount);
    const int32_t luma = planes > 0 ? static_cast<int32_t>(shape->planes[0].curveCount) : 0;
    const int32_t chroma = planes > 1 ? static_cast<int32_t>(shape->planes[1].curveCount) : 0;
    return noiseHistCreateCounts(ctx, set, planes, luma, chroma);
}

void noiseHistFree(memCtx ctx, NoiseHistogramSet* set)
{
    // Visits every slot rather than the active ones, so it also works on a zeroed or partly
    // created set, and a second call finds only nulls.
    for (int32_t p = 0; p < kProfileMaxPlanes; ++p) {
        for (int32_t c = 0; c < kProfileMaxCurves; ++c) {
            memFree(ctx, set->hist[p][c]);
            set->hist[p][c] = nullptr;
        }
        set->curveCount[p] = 0;
    }
    set->planeCount = 0;
}

// Adds with saturation: an unsigned sum smaller than one of its operands has wrapped. 0xFFFFFFF0 +
// 0x20 wraps to 0x10, which is stored as 0xFFFFFFFF.
void noiseHistAdd(uint32_t* dst, const uint32_t* src)
{
    for (int32_t i = 0; i < kHistCounters; ++i) {
        const uint32_t sum = dst[i] + src[i];
        dst[i] = sum < dst[i] ? 0xFFFFFFFFu : sum;
    }
}

// For each inner sample of a detail band, computes the variance of the 8 x 8 block around it and
// counts it in the row of the intensity found at the same place. The scratch arrays need (iw + 9)
// * (ih + 9) cells each. Counts are added to what the histogram holds, which is what lets tiles
// and regions build up.
void noiseHistAccumulate(uint32_t* hist, const SamplePlane* band, int32_t level, const SamplePlane* intensity,
                         int32_t xShift, int32_t yShift, uint16_t* sums, uint32_t* squares)
{
    // A block reaches 4 samples to the left and above its centre, so at least 4 samples are kept
    // clear on each side even where the band has a smaller margin.
    const int32_t ml = band->marginLeft > 4 ? band->marginLeft : 4;
    const int32_t mt = band->marginTop > 4 ? band->marginTop : 4;
    const int32_t mr = band->marginRight > 4 ? band->marginRight : 4;
    const int32_t mb = band->marginBottom > 4 ? band->marginBottom : 4;
    const int32_t iw = band->width - ml - mr;
    const int32_t ih = band->height - mt - mb;
    if (iw <= 0 || ih <= 0)
        return;
    const bool isSigned = band->code == 272;
    // 64 * Q - S * S below is 4096 times the block variance, so a shift of 12 yields the variance
    // itself. Each level lowers the shift by one and so doubles the bin for the same variance.
    const int32_t shift = (isSigned ? 12 : 15) - level;
    // One column more than the iw + 8 samples of the enlarged region, for the integral image's
    // leading column; the block differences below rely on it.
    const int32_t sumStride = iw + 9;
    // Integral image over the inner region enlarged by 4 samples on each side.
    const uint8_t* origin = band->data + static_cast<ptrdiff_t>(mt - 4) * band->stride + (ml - 4);
    integralImage16(origin, band->stride, static_cast<int32_t>(band->code), sums, squares, sumStride, iw + 8, ih + 8);

    const uint8_t* iwin = intensity->data + static_cast<ptrdiff_t>(intensity->marginTop) * intensity->stride +
                          intensity->marginLeft;
    // Band coordinates include the margin, while iwin starts after the intensity plane's margin,
    // so the scaled margin is subtracted. With a margin of 8 and a shift of 2, band column 13
    // reads intensity column (13 >> 2) - 2 = 1.
    const int32_t bl = band->marginLeft >> xShift;
    const int32_t bt = band->marginTop >> yShift;
    for (int32_t y = mt; y < mt + ih; ++y) {
        const int32_t y0 = y - mt;
        const uint16_t* s0 = sums + static_cast<ptrdiff_t>(y0) * sumStride;
        const uint16_t* s1 = s0 + 8 * sumStride;
        const uint32_t* q0 = squares + static_cast<ptrdiff_t>(y0) * sumStride;
        const uint32_t* q1 = q0 + 8 * sumStride;
        const uint8_t* irow = iwin + static_cast<ptrdiff_t>((y >> yShift) - bt) * intensity->stride;
        for (int32_t x = ml; x < ml + iw; ++x) {
            const int32_t x0 = x - ml;
            // The 16-bit sums may wrap across the integral image; the difference of four corners
            // is still right modulo 65536, and the cast recovers it as long as the block's own sum
            // fits int16_t. The squares work the same way modulo 2^32.
            const int16_t S = static_cast<int16_t>(static_cast<uint16_t>(s1[x0 + 8] - s0[x0 + 8] - s1[x0] + s0[x0]));
            const uint32_t Q = q1[x0 + 8] - q0[x0 + 8] - q1[x0] + q0[x0];
            // A block of 32 samples of +2 and 32 of -2 has S = 0 and Q = 256, so this is 16384; in
            // a signed band that is bin 4 at level 0 and bin 16 at level 2.
            const int64_t var = 64 * static_cast<int64_t>(Q) - static_cast<int64_t>(S) * S;
            const int64_t v = var >> shift;
            // Blocks with a larger variance are left out altogether, not collected in the last
            // bin, so strong texture and edges do not form a false peak there.
            if (v < 64) {
                const uint32_t I = irow[(x >> xShift) - bl];
                hist[I * kHistBins + static_cast<uint32_t>(v)] += 1;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Fitting
// ---------------------------------------------------------------------------

void noiseHistMode(const uint32_t* row, int32_t* bin, uint32_t* count)
{
    // A clear peak among the lowest bins wins at once.
    int32_t best = 0;
    // The strict comparison keeps the lowest bin on a tie.
    for (int32_t i = 1; i <= 10; ++i) {
        if (row[i] > row[best])
            best = i;
    }
    // A count of 0 marks an empty row for the callers, so a zero peak must not be returned here. A
    // row whose largest low bin is 3 ends here with bin 3, whatever the higher bins hold; one that
    // peaks at 7 goes on to the window search.
    if (best < 5 && row[best] != 0) {
        *bin = best;
        *count = row[best];
        return;
    }
    // Otherwise the first 11-bin window whose centre holds the window's maximum.
    for (int32_t s = 0; s <= 52; ++s) {
        // Centres run from bin 5 to bin 57, the first match wins, and a neighbour with an equal
        // count does not disqualify the centre. Later, higher peaks are therefore ignored.
        const uint32_t centre = row[s + 5];
        if (centre == 0)
            continue;
        bool isMax = true;
        for (int32_t i = s; i < s + 11; ++i) {
            if (row[i] > centre) {
                isMax = false;
                break;
            }
        }
        if (isMax) {
            *bin = s + 5;
            *count = centre;
            return;
        }
    }
    // Bin 58 is the last resort and is taken without comparing its neighbours. Bins 59 to 63 are
    // never returned; a row with counts only there is reported as empty.
    if (row[58] != 0) {
        *bin = 58;
        *count = row[58];
    } else {
        *bin = 0;
        *count = 0;
    }
}

// A parabola over intensity that is 0 at both 0 and 255 and highest, 63.5, at 127 and 128. Fitted
// curves are multiplied by it, so they fall to zero at black and white.
static inline float fitWeight(int32_t i)
{
    return static_cast<float>((255 - i) * i) / 256.0f;
}

// A curve that starts with 0 gets 1 up to its first non-zero entry; an all-zero
// curve stays zero.
static void fixCurveStart(uint8_t* e, int32_t count)
{
    // Only the leading run of zeros is replaced: 0, 0, 3, 0 becomes 1, 1, 3, 0. A curve from
    // fitFree starts with 0 because the weight at intensity 0 is 0.
    if (e[0] != 0)
        return;
    int32_t first = 0;
    while (first < count && e[first] == 0)
        ++first;
    if (first == count)
        return;
    for (int32_t i = 0; i < first; ++i)
        e[i] = 1;
}

// Fits a curve from the histogram alone. The mode of each intensity row is the data point and its
// count the confidence; the model is the parabola of fitWeight times a quadratic in the intensity,
// solved by least squares.
static void fitFree(uint8_t* e, const uint32_t* hist)
{
    int32_t m[kCurveEntries];
    uint32_t cnt[kCurveEntries];
    int64_t T = 0;
    int64_t N = 0;
    int64_t M = 0;
    for (int32_t i = 0; i < kCurveEntries; ++i) {
        noiseHistMode(hist + i * kHistBins, &m[i], &cnt[i]);
        // The 16 darkest intensities do not enter the averages used to fill empty rows, though
        // their modes still take part in the fit below.
        if (i >= 16) {
            T += static_cast<int64_t>(static_cast<float>(cnt[i]) * fitWeight(i));
            N += cnt[i];
            M += static_cast<int64_t>(m[i]) * cnt[i];
        }
    }
    std::memset(e, 0, kCurveEntries);
    // With too few counted blocks the curve stays all zero, which fixCurveStart leaves as it is.
    // The check also keeps the divisions by N below from dividing by zero.
    if (N < 261)
        return;
    const int64_t mean = M / N + 1;
    const int64_t wmean = T / N;
    // Filled-in rows get a weight of N / 512, small beside well-populated rows; for N below 512 it
    // is 0 and they have no influence.
    const uint32_t cEmpty = static_cast<uint32_t>(N / 512);
    for (int32_t i = 0; i < kCurveEntries; ++i) {
        if (cnt[i] == 0) {
            // An empty row gets the weight parabola scaled to the average mode. With mean 6 and
            // wmean 41, intensity 127 becomes 63 * 6 / 42 = 9.
            m[i] = static_cast<int32_t>(static_cast<int64_t>(fitWeight(i)) * mean / (wmean + 1));
            cnt[i] = cEmpty;
        }
    }
    // Weighted least squares for m(i) ~ w(i) (a + b i + c i^2).
    double A[5] = {0, 0, 0, 0, 0};
    double Bv[3] = {0, 0, 0};
    // Builds the normal equations: A[j] sums g * w * w * i^j and Bv[j] sums g * w * m * i^j. Five
    // moments are enough because the 3 x 3 matrix depends only on the sum of its row and column
    // index.
    for (int32_t i = 0; i < kCurveEntries; ++i) {
        const double g = static_cast<double>(cnt[i]) / 256.0;
        const double w = static_cast<double>(fitWeight(i));
        const double ww = g * w * w;
        const double wm = g * w * m[i];
        double p = 1.0;
        for (int32_t j = 0; j < 5; ++j) {
            A[j] += ww * p;
            if (j < 3)
                Bv[j] += wm * p;
            p *= i;
        }
    }
    // Determinant of the matrix with rows (A0, A1, A2), (A1, A2, A3), (A2, A3, A4); da, db and dc
    // replace one column each with Bv, as in Cramer's rule.
    const double det = A[0] * (A[2] * A[4] - A[3] * A[3]) - A[1] * (A[1] * A[4] - A[3] * A[2]) +
                       A[2] * (A[1] * A[3] - A[2] * A[2]);
    double a = 0;
    double b = 0;
    double c = 0;
    // A near-singular system leaves the coefficients at 0, which produces an all-zero curve
    // instead of dividing by almost nothing.
    if (!(det < 1e-8)) {
        const double da = Bv[0] * (A[2] * A[4] - A[3] * A[3]) - A[1] * (Bv[1] * A[4] - A[3] * Bv[2]) +
                          A[2] * (Bv[1] * A[3] - A[2] * Bv[2]);
        const double db = A[0] * (Bv[1] * A[4] - A[3] * Bv[2]) - Bv[0] * (A[1] * A[4] - A[3] * A[2]) +
                          A[2] * (A[1] * Bv[2] - Bv[1] * A[2]);
        const double dc = A[0] * (A[2] * Bv[2] - Bv[1] * A[3]) - A[1] * (A[1] * Bv[2] - Bv[1] * A[2]) +
                          Bv[0] * (A[1] * A[3] - A[2] * A[2]);
        a = da / det;
        b = db / det;
        c = dc / det;
    }
    // Rounds toward zero and limits the result to 0..63, the range of the histogram bins; the
    // quadratic can leave that range where data is thin.
    for (int32_t i = 0; i < kCurveEntries; ++i) {
        const double v = std::trunc((a + b * i + c * i * i) * static_cast<double>(fitWeight(i)));
        e[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 63 ? 63 : v));
    }
}

// Keeps the shape of an already fitted curve and finds a single factor for it: the count-weighted
// least-squares scale, sum(c * m * p) / sum(c * p * p). If the modes are 15 and 30 where the prior
// has 10 and 20, the factor is 1.5.
static void fitWithPrior(uint8_t* e, const uint32_t* hist, const uint8_t* prior)
{
    double counts = 0;
    double mpc = 0;
    double ppc = 0;
    for (int32_t i = 0; i < kCurveEntries; ++i) {
        int32_t m;
        uint32_t c;
        noiseHistMode(hist + i * kHistBins, &m, &c);
        const double p = prior[i];
        counts += c;
        mpc += static_cast<double>(m) * p * c;
        ppc += p * p * c;
    }
    std::memset(e, 0, kCurveEntries);
    // Too few counts, or no overlap between the modes and the prior, gives an all-zero curve; the
    // test on ppc also guards the division.
    if (mpc < 1e-6 || ppc < 1e-6 || counts < 260)
        return;
    double s = mpc / ppc;
    // A factor above 5 is not trusted and the prior is taken over unchanged.
    if (s > 5.0)
        s = 1.0;
    for (int32_t i = 0; i < kCurveEntries; ++i) {
        const double v = std::trunc(prior[i] * s);
        e[i] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
}

void estimateNoiseCurve(NoiseCurve* curve, const uint32_t* hist, const NoiseCurve* prior)
{
    const int32_t entries = 1 << curve->log2Size;
    // A one-entry curve does not depend on intensity: it takes the most frequent bin of the
    // histogram's first row, at least 1, and ignores the prior.
    if (curve->log2Size == 0) {
        uint32_t best = 0;
        for (int32_t i = 1; i < kHistBins; ++i) {
            if (hist[i] > hist[best])
                best = static_cast<uint32_t>(i);
        }
        curve->entries[0] = static_cast<uint8_t>(best < 1 ? 1 : best);
        return;
    }
    if (curve->log2Size > static_cast<uint32_t>(kProfileMaxLog2)) {
        std::memset(curve->entries, 0, kCurveEntries);
        return;
    }
    // The fit always runs over the 256 intensities; a shorter curve keeps
    // every (256 / entries)-th value of it.
    uint8_t fitted[kCurveEntries];
    // fitWithPrior reads 256 prior entries, so a shorter prior is not used and the curve is fitted
    // freely instead.
    if (prior && prior->log2Size == static_cast<uint32_t>(kProfileMaxLog2))
        fitWithPrior(fitted, hist, prior->entries);
    else
        fitFree(fitted, hist);
    fixCurveStart(fitted, kCurveEntries);
    // With 64 entries the step is 4, so entry 1 takes the fitted value of intensity 4. Fitting
    // into a local buffer first also keeps the shorter curve's storage from being the working
    // area.
    const int32_t step = kCurveEntries / entries;
    for (int32_t i = 0; i < entries; ++i)
        curve->entries[i] = fitted[i * step];
}

// Fits the finer levels freely and derives the coarser ones from one luma curve, since coarse
// bands offer fewer blocks. The larger the image, the more levels are fitted freely. The set must
// hold a histogram for each active curve of the store.
void noiseFitCurves(NoiseProfileStore* store, const NoiseHistogramSet* set, int64_t pixels)
{
    const int32_t sizeClass = pixels <= 614399 ? 0 : (pixels < 2457600 ? 1 : 2);
    const int32_t L = store->planeCount > 0 ? static_cast<int32_t>(store->planes[0].curveCount) : 0;
    if (L == 0)
        return;
    // The prior is the last freely fitted luma curve. Plane 0 is handled first with rising k, so
    // the prior is finished before any curve uses it; changing that order would scale stale
    // entries.
    const int32_t priorIndex = sizeClass < L ? sizeClass : L - 1;
    const NoiseCurve* prior = &store->planes[0].curves[priorIndex];
    for (uint32_t p = 0; p < store->planeCount; ++p) {
        const int32_t count = static_cast<int32_t>(store->planes[p].curveCount);
        int32_t freeUpTo = sizeClass;
        if (p > 0) {
            // Chroma lines up with luma from the coarsest level back. For a 5 megapixel image with
            // 4 luma and 3 chroma curves, the size class is 2 and the limit is 3 - 4 + 2 = 1: luma
            // 0..2 and chroma 0..1 are free, luma 3 and chroma 2 use luma curve 2.
            freeUpTo = count - L + sizeClass;
            if (freeUpTo < 0)
                freeUpTo = 0;
        }
        for (int32_t k = 0; k < count; ++k) {
            NoiseCurve* curve = &store->planes[p].curves[k];
            const bool useFree = k <= freeUpTo || (p == 0 && k <= priorIndex);
            estimateNoiseCurve(curve, set->hist[p][k], useFree ? nullptr : prior);
        }
    }
}

// ---------------------------------------------------------------------------
// Estimation over an image
// ---------------------------------------------------------------------------

int64_t noiseEstimateMemory(int32_t tw, int32_t th, LayoutCode layout, int32_t L, int32_t Lc, int32_t border,
                            int32_t workers)
{
    // This is a planning figure for choosing a tile size; nothing is allocated from it.
    int64_t total = static_cast<int64_t>(L + 2 * Lc) * 32768;
    auto levelSize = [&](int32_t i) -> int64_t {
        // Both margins of a level together: the border halves with each level but never falls
        // below 4 samples a side. A 512-sample side with border 64 counts as 64 + 16 = 80 at level
        // 3.
        int32_t m = 2 * (border >> i);
        if (m < 8)
            m = 8;
        return static_cast<int64_t>(align4((tw >> i) + m)) * ((th >> i) + m);
    };
    for (int32_t i = 0; i <= L; ++i)
        total += levelSize(i);
    if (Lc > 0) {
        const uint32_t key = layout & 0xEF000000u;
        const uint32_t sub = layout >> 29;
        for (int32_t i = 0; i <= Lc; ++i) {
            const int64_t s = levelSize(i);
            // Depending on the layout's top bits, chroma adds two planes of full level size, half
            // a level size in total, or one level size in total.
            if (sub == 0)
                total += 2 * s;
            else if (key == 0x20000000u || sub == 2)
                total += s / 2;
            else
                total += s;
        }
    }
    // Six bytes per cell cover the 2-byte sums and 4-byte squares that each worker keeps as
    // integral-image scratch.
    total += static_cast<int64_t>(workers) * 6 * (th + 16) * align4(tw + 16);
    return total;
}

void noiseEstimateTileSize(int32_t width, int32_t height, LayoutCode layout, int32_t L, int32_t Lc,
                           int32_t* tileWidth, int32_t* tileHeight)
{
    const int32_t K = ((layout & 15u) > 1 && Lc > L) ? Lc : L;
    const int32_t u = 1 << K;
    // Sides are rounded up to multiples of 2^K so that a full tile halves evenly through all
    // levels: 1000 with K = 4 becomes 1008.
    int32_t tw = (width + u - 1) / u * u;
    int32_t th = (height + u - 1) / u * u;
    // Takes one unit off the longer side (the height on a tie) until the estimate fits. A side
    // never drops below one unit, so the loop also ends when even the smallest tile exceeds the
    // budget.
    while (noiseEstimateMemory(tw, th, layout, L, Lc, 4 * u, 4) > kEstimateBudget && (tw > u || th > u)) {
        if (tw <= th)
            th -= u;
        else
            tw -= u;
    }
    *tileWidth = tw;
    *tileHeight = th;
}

namespace {

// The tiles of one accumulation, as the workers take them.
struct EstimateTiles {
    memCtx ctx;
    const EngineImage* image;
    TilePyramidGeometry geom; // levels, borders and context; each tile sets its place
    // L is the number of luma detail bands; cx and cy are the chroma shifts of the layout.
    int32_t L, cx, cy;
    // The rectangle after cutting, with x1 and y1 exclusive, and the full tile size.
    int32_t x0, y0, x1, y1, tw, th;
    int32_t tilesX, tiles;
    // Index of the next tile to hand out; fetch_add gives each index to exactly one worker.
    std::atomic<int32_t> next{0};
    std::atomic<bool> failed{false};
};

// One worker's histograms and integral-image scratch.
struct EstimateShare {
    EstimateTiles* tiles;
    // The caller's set when there is one share, otherwise the worker's own, so no counter is
    // written by two threads.
    NoiseHistogramSet* hist;
    uint16_t* sums;
    uint32_t* squares;
    EngineStatus status;
};

// Builds the pyramid of tile i and counts each of its detail bands into the share's histograms,
// then drops the pyramid.
[[nodiscard]] EngineStatus estimateTile(const EstimateTiles& t, int32_t i, const EstimateShare& share)
{
    const int32_t x = t.x0 + (i % t.tilesX) * t.tw;
    const int32_t y = t.y0 + (i / t.tilesX) * t.th;
    // The shared geometry is copied because several workers place their tiles at the same time.
    TilePyramidGeometry geom = t.geom;
    // The last tile of a row or column ends with the rectangle, also at the
    // image's edge: its levels then hold (size >> level) samples, so a last
    // odd coarse row or column of the image is not counted.
    geom.x = x;
    geom.y = y;
    geom.tileWidth = x + t.tw > t.x1 ? t.x1 - x : t.tw;
    geom.tileHeight = y + t.th > t.y1 ? t.y1 - y : t.th;
    PyramidSet pyr;
    std::memset(&pyr, 0, sizeof pyr);
    const EngineStatus st = denoiseTilePyramidBuild(t.ctx, &pyr, t.image, &geom);
    if (st != ENGINE_OK)
        return st;
    // Intensity comes from the coarsest luma level, for chroma bands too, so the noise itself
    // hardly disturbs the row a block is counted in.
    const SamplePlane* intensity = &pyr.planes[0].levels[t.L];
    for (int32_t p = 0; p < pyr.planeCount; ++p) {
        const PlanePyramid& pp = pyr.planes[p];
        for (int32_t k = 0; k + 1 < pp.levelCount; ++k) {
            // Detail band k is 2^(L - k) times finer than that level, and a subsampled chroma band
            // one step less. With L = 4, band 1 uses a shift of 3 for luma and 2 for 4:2:0 chroma.
            int32_t xs = t.L - k;
            int32_t ys = t.L - k;
            if (p > 0) {
                xs -= t.cx;
                ys -= t.cy;
            }
            noiseHistAccumulate(share.hist->hist[p][k], &pp.details[k], k, intensity, xs, ys, share.sums,
                                share.squares);
        }
    }
    denoiseTilePyramidFree(t.ctx, &pyr);
    return ENGINE_OK;
}

// Tiles in row-major order until none is left or one has failed.
void runEstimateShare(void* arg)
{
    EstimateShare* share = static_cast<EstimateShare*>(arg);
    EstimateTiles& t = *share->tiles;
    // A failure elsewhere is noticed between tiles, so a worker always completes the tile it has
    // started.
    while (!t.failed.load()) {
        const int32_t i = t.next.fetch_add(1);
        if (i >= t.tiles)
            return;
        share->status = estimateTile(t, i, *share);
        if (share->status != ENGINE_OK) {
            t.failed.store(true);
            return;
        }
    }
}

// Matches the four workers noiseEstimateTileSize plans scratch memory for; the two have to change
// together.
constexpr int32_t kEstimateShares = 4;

} // namespace

// Adds the counts of rect (left, top, right, bottom, the last two exclusive) to the set. If the
// pool was used, a failure leaves the set unchanged; on a single share the tiles finished before
// the failure are already in it.
EngineStatus noiseEstimateAccumulate(memCtx ctx, NoiseHistogramSet* set, const EngineImage* image,
                                     const int32_t rect[4], WorkPool* pool)
{
    if (!set || !image || set->planeCount == 0)
        return ENGINE_ERR_NULL_ARG;
    EstimateTiles t;
    t.ctx = ctx;
    t.image = image;
    t.L = static_cast<int32_t>(set->curveCount[0]);
    const int32_t Lc = set->planeCount > 1 ? static_cast<int32_t>(set->curveCount[1]) : 0;
    const LayoutCode layout = image->layout;
    const bool chroma = (layout & 15u) > 1 && Lc > 0;
    const int32_t K = (chroma && Lc > t.L) ? Lc : t.L;
    const int32_t u = 1 << K;
    t.cx = denoiseChromaShiftX(layout);
    t.cy = denoiseChromaShiftY(layout);
    // The rectangle, cut to the image, starts and ends on chroma sample pairs,
    // so that every tile and its borders split into whole chroma samples.
    t.x0 = (rect[0] > 0 ? rect[0] : 0) & ~t.cx;
    t.y0 = (rect[1] > 0 ? rect[1] : 0) & ~t.cy;
    t.x1 = (rect[2] < image->width ? rect[2] : image->width) & ~t.cx;
    t.y1 = (rect[3] < image->height ? rect[3] : image->height) & ~t.cy;
    // A rectangle outside the image, or one cut down to nothing, counts nothing and is not an
    // error.
    if (t.x0 >= t.x1 || t.y0 >= t.y1)
        return ENGINE_OK;
    noiseEstimateTileSize(t.x1 - t.x0, t.y1 - t.y0, layout, t.L, chroma ? Lc : 0, &t.tw, &t.th);
    t.tilesX = (t.x1 - t.x0 + t.tw - 1) / t.tw;
    t.tiles = t.tilesX * ((t.y1 - t.y0 + t.th - 1) / t.th);
    std::memset(&t.geom, 0, sizeof t.geom);
    // One level more than there are detail bands, because the coarsest level remains as the base
    // the intensities come from.
    t.geom.lumaLevels = t.L + 1;
    t.geom.chromaLevels = chroma ? Lc + 1 : 0;
    t.geom.minBorder = 4;
    // The same border of 4 * 2^K samples that the tile size was planned with; it still leaves 4
    // samples at the coarsest level.
    t.geom.context = 4 * u;

    // On one thread the tiles add into the set itself; on the pool each
    // worker counts into histograms of its own, added to the set once all
    // tiles are done (sums of counts, so the order does not matter).
    const int32_t shares = pool && t.tiles > 1 ? kEstimateShares : 1;
    EstimateShare share[kEstimateShares];
    NoiseHistogramSet own[kEstimateShares];
    // Zeroed so that noiseHistFree can run on shares whose histograms were never created, as
    // happens on one thread or after an early failure.
    std::memset(own, 0, sizeof own);
    // Integral-image scratch for the largest band (level 0 of luma, window + 8).
    int64_t sumBytes = 0;
    int64_t sqBytes = 0;
    const int64_t cells = static_cast<int64_t>(t.tw + 9) * (t.th + 9);
    // If the byte sizes do not fit, the scratch pointers stay null and the check below reports it
    // as lack of memory.
    const bool sized = engineSizeMul(&sumBytes, cells, 2) && engineSizeMul(&sqBytes, cells, 4);
    EngineStatus st = ENGINE_OK;
    for (int32_t i = 0; i < shares; ++i) {
        share[i] = EstimateShare{&t, set, nullptr, nullptr, ENGINE_OK};
        if (sized) {
            share[i].sums = static_cast<uint16_t*>(memAlloc(ctx, static_cast<int32_t>(sumBytes)));
            share[i].squares = static_cast<uint32_t*>(memAlloc(ctx, static_cast<int32_t>(sqBytes)));
        }
        if (!share[i].sums || !share[i].squares)
            st = ENGINE_ERR_NO_MEMORY;
        if (st == ENGINE_OK && shares > 1) {
            st = noiseHistCreateCounts(ctx, &own[i], static_cast<int32_t>(set->planeCount),
                                       static_cast<int32_t>(set->curveCount[0]),
                                       static_cast<int32_t>(set->curveCount[1]));
            share[i].hist = &own[i];
        }
        if (st != ENGINE_OK) {
            // Releases this share and the ones before it; later shares have not been set up yet.
            for (int32_t j = 0; j <= i; ++j) {
                memFree(ctx, share[j].sums);
                memFree(ctx, share[j].squares);
                noiseHistFree(ctx, &own[j]);
            }
            return st;
        }
    }
    if (shares > 1) {
        void* args[kEstimateShares];
        for (int32_t i = 0; i < shares; ++i)
            args[i] = &share[i];
        // The shares, their arguments and the tile record live on this stack frame, so every
        // worker has to be finished with them when this call returns.
        workPoolRun(pool, runEstimateShare, args, shares);
    } else {
        runEstimateShare(&share[0]);
    }
    // Reports the first failure in share order, which need not be the one that happened first.
    for (int32_t i = 0; i < shares && st == ENGINE_OK; ++i)
        st = share[i].status;
    for (int32_t i = 0; i < shares; ++i) {
        if (st == ENGINE_OK && shares > 1) {
            for (uint32_t p = 0; p < set->planeCount; ++p)
                for (uint32_t c = 0; c < set->curveCount[p]; ++c)
                    for (int32_t k = 0; k < kHistCounters; ++k)
                        set->hist[p][c][k] += own[i].hist[p][c][k];
        }
        memFree(ctx, share[i].sums);
        memFree(ctx, share[i].squares);
        noiseHistFree(ctx, &own[i]);
    }
    return st;
}

// Estimates the whole image with the curve counts and sizes already set in the store. The fit runs
// only after all tiles were counted, so a failure does not touch the curve entries.
EngineStatus noiseEstimate(memCtx ctx, NoiseProfileStore* store, const EngineImage* image, WorkPool* pool)
{
    NoiseHistogramSet hist;
    EngineStatus st = noiseHistCreate(ctx, &hist, store);
    if (st != ENGINE_OK)
        return st;
    const int32_t whole[4] = {0, 0, image->width, image->height};
    st = noiseEstimateAccumulate(ctx, &hist, image, whole, pool);
    if (st == ENGINE_OK)
        noiseFitCurves(store, &hist, static_cast<int64_t>(image->width) * image->height);
    noiseHistFree(ctx, &hist);
    return st;
}

// Shapes the store for the image's plane count and the wanted depths, using full-size curves, and
// then estimates.
EngineStatus noiseEstimateLevels(memCtx ctx, NoiseProfileStore* store, const EngineImage* image, int32_t L,
                                 int32_t Lc, WorkPool* pool)
{
    if (!store || !store->planes || !image)
        return ENGINE_ERR_NULL_ARG;
    // Keep the counts so that a failed estimate leaves the store as it was.
    const uint32_t planes = store->planeCount;
    uint32_t counts[kProfileMaxPlanes];
    uint32_t log2s[kProfileMaxPlanes][kProfileMaxCurves];
    uint32_t indices[kProfileMaxPlanes][kProfileMaxCurves];
    // Records beyond the active counts are saved as well, since the new counts may reach them.
    // Entries need no copy: they are written only by the fit, after which nothing can fail.
    for (int32_t p = 0; p < kProfileMaxPlanes; ++p) {
        counts[p] = store->planes[p].curveCount;
        for (int32_t c = 0; c < kProfileMaxCurves; ++c) {
            log2s[p][c] = store->planes[p].curves[c].log2Size;
            indices[p][c] = store->planes[p].curves[c].index;
        }
    }
    noiseProfileSetCounts(store, static_cast<int32_t>(image->layout & 15u), L, kProfileMaxLog2, Lc, kProfileMaxLog2);
    const EngineStatus st = noiseEstimate(ctx, store, image, pool);
    if (st != ENGINE_OK) {
        store->planeCount = planes;
        for (int32_t p = 0; p < kProfileMaxPlanes; ++p) {
            store->planes[p].curveCount = counts[p];
            for (int32_t c = 0; c < kProfileMaxCurves; ++c) {
                store->planes[p].curves[c].log2Size = log2s[p][c];
                store->planes[p].curves[c].index = indices[p][c];
            }
        }
    }
    return st;
}

// ---------------------------------------------------------------------------
// Curve clean-up
// ---------------------------------------------------------------------------

static void markJumpsOneSide(uint8_t* e, int32_t from, int32_t to, int32_t dir, int32_t tolerance, int32_t step)
{
    int32_t ref = e[from - dir];
    int32_t tol = tolerance;
    for (int32_t i = from; i != to; i += dir) {
        const int32_t d = e[i] > ref ? e[i] - ref : ref - e[i];
        if (d > tol) {
            e[i] = 255;
            tol += step;
        } else {
            ref = e[i];
            tol = tolerance;
        }
    }
}

// Cleans outward from an entry taken as good; the start entry itself is never marked. At either
// end of the curve one of the two walks is empty.
void noiseCurveMarkJumps(uint8_t* entries, int32_t count, int32_t start, int32_t tolerance, int32_t step)
{
    if (!entries || count < 1 || start < 0 || start >= count)
        return;
    markJumpsOneSide(entries, start + 1, count, 1, tolerance, step);
    markJumpsOneSide(entries, start - 1, -1, -1, tolerance, step);
}

// Replaces marked entries by straight lines between their kept neighbours, and by the nearest kept
// value at the ends. Any entry of 255 counts as marked, whichever way it got that value.
void noiseCurveFillMarked(uint8_t* entries, int32_t count)
{
    if (!entries || count < 1)
        return;
    int32_t prev = -1; // last kept entry
    // The extra pass at i == count acts as a kept entry behind the curve, so a marked run at the
    // very end is closed as well.
    for (int32_t i = 0; i <= count; ++i) {
        if (i < count && entries[i] == 255)
            continue;
        if (i - prev > 1) {
            // Entries prev + 1 .. i - 1 are marked.
            if (prev < 0 && i == count) {
                // Nothing was kept, so there is no value to spread and the curve becomes zero.
                std::memset(entries, 0, static_cast<size_t>(count));
                return;
            }
            const int32_t a = prev >= 0 ? entries[prev] : entries[i];
            const int32_t b = i < count ? entries[i] : a;
            const int32_t span = i - prev;
            // Inside the curve the interpolation is rounded to nearest: kept entries 10 at index 2
            // and 16 at index 5 give (20 + 16 + 1) / 3 = 12 at index 3 and (10 + 32 + 1) / 3 = 14
            // at index 4.
            for (int32_t k = prev + 1; k < i; ++k) {
                if (prev < 0)
                    entries[k] = static_cast<uint8_t>(b);
                else if (i == count)
                    entries[k] = static_cast<uint8_t>(a);
                else
                    entries[k] = static_cast<uint8_t>((a * (i - k) + b * (k - prev) + span / 2) / span);
            }
        }
        prev = i;
    }
}
