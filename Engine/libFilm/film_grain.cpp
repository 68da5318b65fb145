// Film grain: a strip of Gaussian noise seeded by the grain number, tiled over
// the image, enlarged by a random crop to set the grain size, and added to each
// pixel with gains that depend on the pixel's colour.
#include "film_alloc.h"
#include "film_private.h"

#include "engine_size.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace {

struct GrainParams {
    double sigma;
    double amplitudeSlope;
    double sizeSlope;
    double sizeOffset;
    bool mono;
};

// Grains 1..7 belong to the colour positive stocks, 8..12 to the negatives,
// 13..21 to the black-and-white stocks and 22..23 to the cross-processed ones.
// The sigmas are exact doubles; some sit one unit in the last place below the
// nearest double of their short decimal.
const GrainParams kGrains[23] = {
    {9.899999999999999, 0.08, 0.1, 1.25, false},
    {9.729, 0.1, 0.1, 1.25, false},
    {11.024999999999999, 0.11, 0.15, 1.0, false},
    {23.769, 0.1, 0.15, 1.25, false},
    {8.8845, 0.05, 0.16, 1.25, false},
    {9.3645, 0.1, 0.06, 1.25, false},
    {8.868, 0.1, 0.12, 1.25, false},
    {11.1855, 0.1, 0.1, 1.25, false},
    {11.6775, 0.1, 0.08, 1.25, false},
    {9.273, 0.04, 0.28, 1.25, false},
    {17.445, 0.04, 0.28, 1.25, false},
    {24.762, 0.04, 0.28, 1.25, false},
    {14.8224, 0.02, 0.03, 1.25, true},
    {32.9172, 0.02, 0.03, 1.25, true},
    {42.447599999999994, 0.02, 0.1, 1.2, true},
    {14.2464, 0.08, 0.18, 1.25, true},
    {13.928399999999998, 0.1, 0.25, 1.25, true},
    {17.508, 0.02, 0.035, 1.25, true},
    {24.682799999999997, 0.035, 0.04, 1.25, true},
    {36.5832, 0.05, 0.1, 1.25, true},
    {45.374399999999994, 0.06, 0.1, 1.25, true},
    {13.420499999999999, 0.08, 0.18, 1.25, false},
    {9.6585, 0.04, 0.28, 1.25, false},
};

GrainParams grainParams(int grain)
{
    if (grain >= 1 && grain <= 23)
        return kGrains[grain - 1];
    return {0.0, 0.02, 0.0125, 1.1, false};
}

constexpr int kStripPixels = 60000;

// Arithmetic right shift, rounding toward minus infinity. Branch-free: the
// grain's signs are random, so a branch here would mispredict half the time.
static_assert((-5 >> 1) == -3, "signed right shift must be arithmetic");
inline int32_t shiftDown(int32_t v, int bits)
{
    return v >> bits;
}

// trunc(v + 0.5), toward zero, held to the 16-bit range.
int16_t grainSample(double v)
{
    const double t = v + 0.5;
    if (std::isnan(t))
        return 0;
    return static_cast<int16_t>(static_cast<int32_t>(std::clamp(t, -32768.0, 32767.0)));
}

} // namespace

// ---------------------------------------------------------------------------
// Random numbers

static uint32_t s_randState = 1;

void grainSrand(uint32_t seed)
{
    s_randState = seed;
}

int grainRand()
{
    s_randState = s_randState * 214013u + 2531011u;
    return static_cast<int>((s_randState >> 16) & 0x7FFF);
}

double grainUniformRandom()
{
    return 2.0 * grainRand() / 32767.0 - 1.0;
}

static bool s_haveSpare = false;
static double s_spareS = 0.0, s_spareQ = 0.0;

double gaussRandom()
{
    if (s_haveSpare) {
        s_haveSpare = false;
        return s_spareQ * std::sqrt(std::log(s_spareS) * -2.0 / s_spareS);
    }
    double p, q, s;
    do {
        const int r1 = grainRand();
        const int r2 = grainRand();
        p = 2.0 * (r1 / 32767.0) - 1.0;
        q = 2.0 * (r2 / 32767.0) - 1.0;
        s = q * q + p * p;
    } while (!(s > 0.0 && s < 1.0));
    s_spareQ = q;
    s_spareS = s;
    s_haveSpare = true;
    return p * std::sqrt(std::log(s) * -2.0 / s);
}

double bsplineKernel(double x)
{
    const auto cube = [](double b) { return b > 0.0 ? b * b * b : 0.0; };
    return (cube(x + 2.0) - 4.0 * cube(x + 1.0) + 6.0 * cube(x) - 4.0 * cube(x - 1.0)) / 6.0;
}

// ---------------------------------------------------------------------------
// Resampling

namespace {

struct AxisTaps {
    int count = 0;               // taps per output position (2 or 4)
    int32_t* index = nullptr;    // M x count source positions
    int32_t* weight = nullptr;   // M x count weights in 1/1024
};

bool makeTaps(AxisTaps* taps, int m, int outSize, bool bspline)
{
    taps->count = bspline ? 4 : 2;
    int64_t bytes = 0;
    if (!engineSizeMul3(&bytes, outSize, taps->count, sizeof(int32_t)))
        return false;
    taps->index = static_cast<int32_t*>(filmMalloc(static_cast<size_t>(bytes)));
    taps->weight = static_cast<int32_t*>(filmMalloc(static_cast<size_t>(bytes)));
    if (!taps->index || !taps->weight)
        return false;
    for (int x = 0; x < outSize; ++x) {
        double fx = (x + 0.5) * m / outSize - 0.5;
        if (fx < 0)
            fx = 0;
        const int i = static_cast<int>(fx);
        const double t = fx - i;
        int32_t* idx = taps->index + x * taps->count;
        int32_t* wt = taps->weight + x * taps->count;
        if (!bspline) {
            const int w1 = static_cast<int>(t * 1024);
            idx[0] = i;
            idx[1] = i + 1 >= m ? m - 1 : i + 1;
            wt[0] = 1024 - w1;
            wt[1] = w1;
        } else {
            for (int k = 0; k < 4; ++k) {
                idx[k] = std::clamp(i - 1 + k, 0, m - 1);
                wt[k] = static_cast<int32_t>(bsplineKernel(k - 1 - t) * 1024);
            }
        }
    }
    return true;
}

void freeTaps(AxisTaps* taps)
{
    filmFree(taps->index);
    filmFree(taps->weight);
    taps->index = taps->weight = nullptr;
}

// Crops a block of (size / factor) at a random place and enlarges it back over
// the field, rows first, then columns.
int cropAndEnlarge(int16_t* field, int width, int height, double factor, int channels, bool bspline)
{
    // At least one pixel, so tiny images keep a block to enlarge.
    const int cw = std::clamp(static_cast<int>(width / factor + 0.5), 1, width);
    const int chh = std::clamp(static_cast<int>(height / factor + 0.5), 1, height);
    int64_t blockBytes = 0, rowsBytes = 0;
    if (!engineSizeMul4(&blockBytes, cw, chh, channels, sizeof(int16_t))
        || !engineSizeMul4(&rowsBytes, width, chh, channels, sizeof(int16_t)))
        return FILM_ERR_NO_MEMORY;
    auto* block = static_cast<int16_t*>(filmMalloc(static_cast<size_t>(blockBytes)));
    auto* rows = static_cast<int16_t*>(filmMalloc(static_cast<size_t>(rowsBytes)));
    AxisTaps across, down;
    if (!block || !rows || !makeTaps(&across, cw, width, bspline) || !makeTaps(&down, chh, height, bspline)) {
        filmFree(block);
        filmFree(rows);
        freeTaps(&across);
        freeTaps(&down);
        return FILM_ERR_NO_MEMORY;
    }
    const int ox = width > cw ? grainRand() % (width - cw) : 0;
    const int oy = height > chh ? grainRand() % (height - chh) : 0;

    const size_t rowSamples = static_cast<size_t>(width) * channels;
    const size_t blockRowSamples = static_cast<size_t>(cw) * channels;
    for (int y = 0; y < chh; ++y)
        std::memcpy(block + y * blockRowSamples, field + (static_cast<size_t>(oy + y) * width + ox) * channels,
                    blockRowSamples * sizeof(int16_t));

    for (int y = 0; y < chh; ++y) {
        const int16_t* in = block + y * blockRowSamples;
        int16_t* out = rows + y * rowSamples;
        for (int x = 0; x < width; ++x) {
            const int32_t* idx = across.index + x * across.count;
            const int32_t* wt = across.weight + x * across.count;
            for (int c = 0; c < channels; ++c) {
                int32_t sum = 0;
                for (int k = 0; k < across.count; ++k)
                    sum += in[idx[k] * channels + c] * wt[k];
                out[x * channels + c] = static_cast<int16_t>(shiftDown(sum, 10));
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        const int32_t* idx = down.index + y * down.count;
        const int32_t* wt = down.weight + y * down.count;
        int16_t* out = field + static_cast<size_t>(y) * rowSamples;
        for (size_t s = 0; s < rowSamples; ++s) {
            int32_t sum = 0;
            for (int k = 0; k < down.count; ++k)
                sum += rows[static_cast<size_t>(idx[k]) * rowSamples + s] * wt[k];
            out[s] = static_cast<int16_t>(shiftDown(sum, 10));
        }
    }
    filmFree(block);
    filmFree(rows);
    freeTaps(&across);
    freeTaps(&down);
    return FILM_OK;
}

} // namespace

int grainResizeBilinear(int16_t* field, int width, int height, double factor, int channels)
{
    return cropAndEnlarge(field, width, height, factor, channels, false);
}

int grainResize(int16_t* field, int width, int height, double factor, int channels)
{
    if (!(factor >= 1.0))
        return -1;
    if (factor <= 1.000001)
        return FILM_OK;
    if (factor < 2.0)
        return grainResizeBilinear(field, width, height, factor, channels);
    return cropAndEnlarge(field, width, height, factor, channels, true);
}

// ---------------------------------------------------------------------------
// Grain field and its addition

size_t filmGrainFieldBytes(int width, int height)
{
    int64_t bytes = 0;
    if (width < 1 || height < 1 || !engineSizeMul4(&bytes, width, height, 3, sizeof(int16_t)))
        return 0;
    return static_cast<size_t>(bytes);
}

// Seeds the generator with the grain number and fills the strip with Gaussian
// samples scaled to the grain's amplitude; returns the size factor to resize by.
static double fillStrip(int16_t* strip, int grainNumber, int amount, double scale)
{
    const GrainParams gp = grainParams(grainNumber);
    const double a = (gp.amplitudeSlope * (scale - 1.0) + 1.0) * (amount * gp.sigma * 0.005);
    for (int i = 0; i < kStripPixels; ++i) {
        int16_t* s = strip + 3 * i;
        if (gp.mono) {
            s[0] = s[1] = s[2] = grainSample(gaussRandom() * a);
        } else {
            const double g1 = gaussRandom();
            const double g2 = gaussRandom();
            const double g3 = gaussRandom();
            s[0] = grainSample(g3 * a);
            s[1] = grainSample(g2 * a);
            s[2] = grainSample(g1 * a);
        }
    }
    return (scale - 1.0) * gp.sizeSlope + gp.sizeOffset;
}

// The generator is process-wide and each grain field is a fixed sequence of
// its draws after seeding, so a field is drawn whole under this lock: renders
// of two photos (one still finishing in the background) may overlap.
static std::mutex s_generatorLock;

static void seedGrain(int grainNumber)
{
    grainSrand(static_cast<uint32_t>(grainNumber));
    // Draws come in pairs, so the pair cache is empty here after any whole
    // render; clearing it makes the pattern depend on the grain number alone.
    s_haveSpare = false;
}

static size_t nextTileStep()
{
    return 15000 + static_cast<size_t>(grainRand() % 30000);
}

int filmMakeGrain(int16_t* field, int width, int height, int grainNumber, int amount, double scale)
{
    std::lock_guard<std::mutex> lock(s_generatorLock);
    seedGrain(grainNumber);
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (grainNumber <= 0) {
        std::memset(field, 0, pixels * 3 * sizeof(int16_t));
        return FILM_OK;
    }
    auto* strip = static_cast<int16_t*>(filmMalloc(kStripPixels * 3 * sizeof(int16_t)));
    if (!strip)
        return FILM_ERR_NO_MEMORY;
    const double factor = fillStrip(strip, grainNumber, amount, scale);
    // Copies of the strip at random steps; later copies overwrite the overlap.
    for (size_t pos = 0; pos < pixels; pos += nextTileStep()) {
        const size_t count = pos + kStripPixels < pixels ? kStripPixels : pixels - pos;
        std::memcpy(field + pos * 3, strip, count * 3 * sizeof(int16_t));
    }
    filmFree(strip);
    // A factor below 1 keeps the tiled strip as it is; running out of memory
    // is reported.
    const int rc = grainResize(field, width, height, factor, 3);
    return rc == FILM_ERR_NO_MEMORY ? rc : FILM_OK;
}

// ---------------------------------------------------------------------------
// Grain rows on demand
//
// The same field as filmMakeGrain, one row at a time and without holding it:
// the tiled field is a function of the strip and the list of copy positions,
// and the enlarged field needs only the few block rows under each output row,
// resampled along the row once and kept in a small cache.

namespace {

constexpr int kCacheRows = 5; // the B-spline needs four block rows at a time

} // namespace

struct GrainStream {
    int width = 0, height = 0;
    size_t pixels = 0;
    int16_t* strip = nullptr;
    size_t* starts = nullptr;    // copy positions, increasing
    size_t startCount = 0;
    bool zero = false;           // grain number <= 0
    bool resized = false;
    bool fork = false;           // strip, positions and taps belong to another stream
    int cw = 0, chh = 0, ox = 0, oy = 0;
    AxisTaps across, down;
    int16_t* blockRow = nullptr;           // cw x 3
    int16_t* cache = nullptr;              // kCacheRows rows of width x 3
    int cacheRow[kCacheRows];
    uint64_t cacheUse[kCacheRows];
    uint64_t tick = 0;
    int16_t* row = nullptr;                // the row handed out, width x 3
};

// Samples [p, p + count) of the tiled field.
static void tiledSamples(const GrainStream* gs, size_t p, size_t count, int16_t* out)
{
    // The last copy starting at or before p covers it: copies are at most
    // 45000 pixels apart and 60000 long.
    size_t k = static_cast<size_t>(std::upper_bound(gs->starts, gs->starts + gs->startCount, p) - gs->starts) - 1;
    while (count > 0) {
        const size_t end = k + 1 < gs->startCount ? std::min(gs->starts[k + 1], p + count) : p + count;
        const size_t n = end - p;
        std::memcpy(out, gs->strip + (p - gs->starts[k]) * 3, n * 3 * sizeof(int16_t));
        out += n * 3;
        p += n;
        count -= n;
        ++k;
    }
}

// Block row j resampled along the row into a cache slot; returns the slot.
static const int16_t* resampledRow(GrainStream* gs, int j, const int* keep, int keepCount)
{
    int slot = -1;
    for (int s = 0; s < kCacheRows; ++s)
        if (gs->cacheRow[s] == j)
            slot = s;
    if (slot < 0) {
        // Reuse the least recently used slot that the current row does not need.
        for (int s = 0; s < kCacheRows; ++s) {
            bool needed = false;
            for (int i = 0; i < keepCount; ++i)
                needed = needed || gs->cacheRow[s] == keep[i];
            if (!needed && (slot < 0 || gs->cacheUse[s] < gs->cacheUse[slot]))
                slot = s;
        }
        int16_t* out = gs->cache + static_cast<size_t>(slot) * gs->width * 3;
        // The block row, then resampled along the row.
        tiledSamples(gs, static_cast<size_t>(gs->oy + j) * gs->width + gs->ox, static_cast<size_t>(gs->cw),
                     gs->blockRow);
        const AxisTaps& a = gs->across;
        const int16_t* in = gs->blockRow;
        if (a.count == 2) {
            for (int x = 0; x < gs->width; ++x, out += 3) {
                const int16_t* p = in + a.index[2 * x] * 3;
                const int16_t* q = in + a.index[2 * x + 1] * 3;
                const int32_t wp = a.weight[2 * x], wq = a.weight[2 * x + 1];
                out[0] = static_cast<int16_t>(shiftDown(p[0] * wp + q[0] * wq, 10));
                out[1] = static_cast<int16_t>(shiftDown(p[1] * wp + q[1] * wq, 10));
                out[2] = static_cast<int16_t>(shiftDown(p[2] * wp + q[2] * wq, 10));
            }
        } else {
            for (int x = 0; x < gs->width; ++x, out += 3) {
                const int32_t* idx = a.index + 4 * x;
                const int32_t* wt = a.weight + 4 * x;
                const int16_t *p0 = in + idx[0] * 3, *p1 = in + idx[1] * 3, *p2 = in + idx[2] * 3, *p3 = in + idx[3] * 3;
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<int16_t>(
                        shiftDown(p0[c] * wt[0] + p1[c] * wt[1] + p2[c] * wt[2] + p3[c] * wt[3], 10));
            }
        }
        gs->cacheRow[slot] = j;
    }
    gs->cacheUse[slot] = ++gs->tick;
    return gs->cache + static_cast<size_t>(slot) * gs->width * 3;
}

void grainStreamClose(GrainStream* gs)
{
    if (!gs)
        return;
    if (!gs->fork) {
        filmFree(gs->strip);
        filmFree(gs->starts);
        freeTaps(&gs->across);
        freeTaps(&gs->down);
    }
    filmFree(gs->blockRow);
    filmFree(gs->cache);
    filmFree(gs->row);
    gs->~GrainStream();
    filmFree(gs);
}

// The per-reader buffers of a stream whose geometry is set: the row handed
// out, and for an enlarged field the block row and the row cache.
static bool allocReaderBuffers(GrainStream* gs)
{
    int64_t rowBytes = 0, cacheBytes = 0, blockBytes = 0;
    if (!engineSizeMul3(&rowBytes, gs->width, 3, sizeof(int16_t)))
        return false;
    gs->row = static_cast<int16_t*>(filmMalloc(static_cast<size_t>(rowBytes)));
    if (!gs->row)
        return false;
    if (gs->zero)
        std::memset(gs->row, 0, static_cast<size_t>(rowBytes));
    if (!gs->resized)
        return true;
    if (!engineSizeMul(&cacheBytes, kCacheRows, rowBytes) || !engineSizeMul3(&blockBytes, gs->cw, 3, 2))
        return false;
    gs->cache = static_cast<int16_t*>(filmMalloc(static_cast<size_t>(cacheBytes)));
    gs->blockRow = static_cast<int16_t*>(filmMalloc(static_cast<size_t>(blockBytes)));
    if (!gs->cache || !gs->blockRow)
        return false;
    for (int s = 0; s < kCacheRows; ++s) {
        gs->cacheRow[s] = -1;
        gs->cacheUse[s] = 0;
    }
    return true;
}

int grainStreamFork(const GrainStream* from, GrainStream** out)
{
    *out = nullptr;
    void* block = filmMalloc(sizeof(GrainStream));
    if (!block)
        return FILM_ERR_NO_MEMORY;
    auto* gs = new (block) GrainStream();
    gs->width = from->width;
    gs->height = from->height;
    gs->pixels = from->pixels;
    gs->strip = from->strip;
    gs->starts = from->starts;
    gs->startCount = from->startCount;
    gs->zero = from->zero;
    gs->resized = from->resized;
    gs->fork = true;
    gs->cw = from->cw;
    gs->chh = from->chh;
    gs->ox = from->ox;
    gs->oy = from->oy;
    gs->across = from->across;
    gs->down = from->down;
    if (!allocReaderBuffers(gs)) {
        grainStreamClose(gs);
        return FILM_ERR_NO_MEMORY;
    }
    *out = gs;
    return FILM_OK;
}

int grainStreamOpen(GrainStream** out, int width, int height, int grainNumber, int amount, double scale)
{
    *out = nullptr;
    if (width < 1 || height < 1)
        return FILM_ERR_NO_MEMORY;
    void* block = filmMalloc(sizeof(GrainStream));
    if (!block)
        return FILM_ERR_NO_MEMORY;
    auto* gs = new (block) GrainStream();
    gs->width = width;
    gs->height = height;
    gs->pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const auto fail = [gs] {
        grainStreamClose(gs);
        return FILM_ERR_NO_MEMORY;
    };
    std::lock_guard<std::mutex> lock(s_generatorLock);
    seedGrain(grainNumber);
    if (grainNumber <= 0) {
        gs->zero = true;
        if (!allocReaderBuffers(gs))
            return fail();
        *out = gs;
        return FILM_OK;
    }
    const size_t maxStarts = gs->pixels / 15000 + 1;
    gs->strip = static_cast<int16_t*>(filmMalloc(kStripPixels * 3 * sizeof(int16_t)));
    gs->starts = static_cast<size_t*>(filmMalloc(maxStarts * sizeof(size_t)));
    if (!gs->strip || !gs->starts)
        return fail();
    const double factor = fillStrip(gs->strip, grainNumber, amount, scale);
    for (size_t pos = 0; pos < gs->pixels; pos += nextTileStep())
        gs->starts[gs->startCount++] = pos;

    // Enlarged unless the factor is at most 1.000001 (or below 1, which keeps
    // the tiled strip too).
    if (factor >= 1.0 && factor > 1.000001) {
        const bool bspline = !(factor < 2.0);
        gs->cw = std::clamp(static_cast<int>(width / factor + 0.5), 1, width);
        gs->chh = std::clamp(static_cast<int>(height / factor + 0.5), 1, height);
        if (!makeTaps(&gs->across, gs->cw, width, bspline) || !makeTaps(&gs->down, gs->chh, height, bspline))
            return fail();
        gs->ox = width > gs->cw ? grainRand() % (width - gs->cw) : 0;
        gs->oy = height > gs->chh ? grainRand() % (height - gs->chh) : 0;
        gs->resized = true;
    }
    if (!allocReaderBuffers(gs))
        return fail();
    *out = gs;
    return FILM_OK;
}

const int16_t* grainStreamRow(GrainStream* gs, int y)
{
    if (gs->zero)
        return gs->row;
    if (!gs->resized) {
        tiledSamples(gs, static_cast<size_t>(y) * gs->width, static_cast<size_t>(gs->width), gs->row);
        return gs->row;
    }
    const AxisTaps& d = gs->down;
    const int32_t* idx = d.index + y * d.count;
    const int32_t* wt = d.weight + y * d.count;
    const int16_t* src[4];
    for (int k = 0; k < d.count; ++k)
        src[k] = resampledRow(gs, idx[k], idx, d.count);
    const size_t samples = static_cast<size_t>(gs->width) * 3;
    int16_t* __restrict out = gs->row;
    if (d.count == 2) {
        const int16_t* __restrict a = src[0];
        const int16_t* __restrict b = src[1];
        const int32_t wa = wt[0], wb = wt[1];
        for (size_t s = 0; s < samples; ++s)
            out[s] = static_cast<int16_t>(shiftDown(a[s] * wa + b[s] * wb, 10));
    } else {
        const int16_t* __restrict a = src[0];
        const int16_t* __restrict b = src[1];
        const int16_t* __restrict c = src[2];
        const int16_t* __restrict e = src[3];
        const int32_t wa = wt[0], wb = wt[1], wc = wt[2], we = wt[3];
        for (size_t s = 0; s < samples; ++s)
            out[s] = static_cast<int16_t>(shiftDown(a[s] * wa + b[s] * wb + c[s] * wc + e[s] * we, 10));
    }
    return gs->row;
}

void filmAddGrainRow(const uint8_t* gains, const int16_t* field, const uint8_t* src, uint8_t* dst, int width)
{
    for (int x = 0; x < width; ++x, src += 3, dst += 3, field += 3) {
        const int b0 = src[0], b1 = src[1], b2 = src[2];
        const uint8_t* g = gains + 3 * ((b0 >> 4) | (b1 & 0xF0) | ((b2 >> 4) << 8));
        dst[0] = static_cast<uint8_t>(std::clamp(b0 + shiftDown(field[0] * g[0], 8), 0, 255));
        dst[1] = static_cast<uint8_t>(std::clamp(b1 + shiftDown(field[1] * g[1], 8), 0, 255));
        dst[2] = static_cast<uint8_t>(std::clamp(b2 + shiftDown(field[2] * g[2], 8), 0, 255));
    }
}

int filmAddGrain(FilmState* st, uint8_t* pixels, int width, int height, int stride)
{
    if (!st || !st->grainTable || !pixels)
        return FILM_ERR_NO_DATA;
    const size_t bytes = filmGrainFieldBytes(width, height);
    auto* field = bytes ? static_cast<int16_t*>(filmMalloc(bytes)) : nullptr;
    if (!field)
        return FILM_ERR_NO_MEMORY;
    const int rc = filmMakeGrain(field, width, height, st->grain, st->grainAmount, st->grainScale);
    if (rc != FILM_OK) {
        filmFree(field);
        return rc;
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        filmAddGrainRow(st->grainTable, field + static_cast<size_t>(y) * width * 3, row, row, width);
    }
    filmFree(field);
    return FILM_OK;
}
