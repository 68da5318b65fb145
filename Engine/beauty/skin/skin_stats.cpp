// Mask statistics on three-byte rasters: luma-level colour means, Otsu
// thresholds under a mask, raster arithmetic, run filters, and pruning of mask
// pixels by colour frequency and colour likelihood.
#include "skin_masker.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Steps by the raster's own channel count, so the same helper serves one-channel masks and colour
// rasters. No bounds are checked.
inline uint8_t* px(const RasterImage* r, int32_t x, int32_t y)
{
    return r->data + static_cast<ptrdiff_t>(y) * r->stride + static_cast<ptrdiff_t>(x) * r->channels;
}

// BT.601 weights in 1/65536, with blue in byte 0 and red in byte 2. They add up to 65535, so pure
// white gives 254 and the result always fits a 256-entry histogram.
inline int32_t lumaOf(const uint8_t* p)
{
    return static_cast<int32_t>((p[0] * 7471u + p[1] * 38469u + p[2] * 19595u) >> 16);
}

// Splits the pixels into brightness levels of roughly equal count, then averages each colour
// channel per level. out receives 3 * levels values, darkest level first, and a level without
// pixels gets 0. A null m selects all pixels; otherwise m is read at c's coordinates and must
// cover them.
[[nodiscard]] EngineStatus levelMeans(const RasterImage* c, const RasterImage* m, int32_t levels, int32_t* out)
{
    if (!c || !c->data || !out || levels < 1 || (m && !m->data))
        return SKIN_ERR_ARG;
    int64_t hist[256] = {};
    int64_t total = 0;
    auto take = [&](int32_t x, int32_t y) { return !m || *px(m, x, y) == 255; };
    for (int32_t y = 0; y < c->height; ++y)
        for (int32_t x = 0; x < c->width; ++x)
            if (take(x, y)) {
                ++hist[lumaOf(px(c, x, y))];
                ++total;
            }
    std::vector<int32_t> thr(static_cast<size_t>(levels > 1 ? levels - 1 : 0), 256);
    int64_t cum = 0;
    int32_t bin = -1;
    for (int32_t k = 0; k + 1 < levels; ++k) {
        const int64_t goal = total * (k + 1) / levels;
        // bin and cum carry over from one threshold to the next, so thresholds rise by at least
        // one bin each until they stop at 256, which no luma reaches.
        for (++bin; bin < 256; ++bin) {
            cum += hist[bin];
            if (cum >= goal)
                break;
        }
        thr[static_cast<size_t>(k)] = std::min(bin, 256);
    }
    std::vector<int64_t> sums(static_cast<size_t>(levels) * 4, 0);
    for (int32_t y = 0; y < c->height; ++y)
        for (int32_t x = 0; x < c->width; ++x) {
            if (!take(x, y))
                continue;
            const uint8_t* p = px(c, x, y);
            const int32_t l = lumaOf(p);
            int32_t level = 0;
            // The level is the number of thresholds at or below the luma, so a pixel on a
            // threshold joins the upper level. For lumas 10, 20, 30, 40 and two levels the goal is
            // 2, the threshold becomes 20, and only 10 stays in level 0.
            for (int32_t t : thr)
                level += t <= l;
            // Four sums per level: three channels, then the pixel count.
            for (int k = 0; k < 3; ++k)
                sums[static_cast<size_t>(level) * 4 + k] += p[k];
            ++sums[static_cast<size_t>(level) * 4 + 3];
        }
    for (int32_t l = 0; l < levels; ++l) {
        const int64_t n = sums[static_cast<size_t>(l) * 4 + 3];
        for (int k = 0; k < 3; ++k)
            out[3 * l + k] = n ? static_cast<int32_t>(sums[static_cast<size_t>(l) * 4 + k] / n) : 0;
    }
    return ENGINE_OK;
}

bool sameSize3(const RasterImage* a, const RasterImage* b, const RasterImage* c)
{
    return a && b && c && a->data && b->data && c->data && a->width == b->width && a->width == c->width &&
           a->height == b->height && a->height == c->height;
}

// Applies fn to the first channel of each pixel pair. Both inputs are read before the write, so
// out may be a or b itself.
template <class Fn>
[[nodiscard]] EngineStatus combine(const RasterImage* a, const RasterImage* b, RasterImage* out, Fn fn)
{
    if (!sameSize3(a, b, out))
        return SKIN_ERR_ARG;
    for (int32_t y = 0; y < a->height; ++y)
        for (int32_t x = 0; x < a->width; ++x)
            *px(out, x, y) = static_cast<uint8_t>(fn(*px(a, x, y), *px(b, x, y)));
    return ENGINE_OK;
}

// Packs the top five bits of each channel into an index from 0 to 32767, with byte 2 most
// significant. The bytes 8, 16, 255 give 31 * 1024 + 2 * 32 + 1 = 31809. The order must match the
// cells of the 32-bin histograms it indexes.
int32_t cubeIndex(const uint8_t* p)
{
    return (p[2] >> 3) * 1024 + (p[1] >> 3) * 32 + (p[0] >> 3);
}

} // namespace

EngineStatus levelMeanColours(memCtx, const RasterImage* c, int32_t levels, int32_t* out)
{
    return levelMeans(c, nullptr, levels, out);
}

EngineStatus levelMeanColoursMasked(memCtx, const RasterImage* c, const RasterImage* m, int32_t levels, int32_t* out)
{
    // levelMeans takes a null mask to mean all pixels, so a missing mask has to be refused here.
    if (!m)
        return SKIN_ERR_ARG;
    return levelMeans(c, m, levels, out);
}

// Picks the split with the largest between-class variance among pixels where m is 255, and writes
// the brighter ones to out as 255. It returns the threshold, or -1 if no split qualifies. An empty
// mask returns an error before out or score is touched.
int32_t otsuMaskThreshold(memCtx, const RasterImage* g, const RasterImage* m, RasterImage* out, int32_t* score)
{
    if (!g || !m || !out || !g->data || !m->data || !out->data)
        return SKIN_ERR_ARG;
    int64_t hist[256] = {}, total = 0;
    for (int32_t y = 0; y < g->height; ++y)
        for (int32_t x = 0; x < g->width; ++x)
            if (*px(m, x, y) == 255) {
                ++hist[*px(g, x, y)];
                ++total;
            }
    if (total == 0)
        return ENGINE_ERR_NULL_ARG;
    float best = 0.0f;
    int32_t threshold = -1;
    for (int32_t t = 1; t <= 255; ++t) {
        int64_t n0 = 0, s0 = 0, s1 = 0;
        for (int32_t v = 0; v < t; ++v) {
            n0 += hist[v];
            s0 += hist[v] * v;
        }
        for (int32_t v = t; v < 256; ++v)
            s1 += hist[v] * v;
        const int64_t n1 = total - n0;
        // A split with one empty side has no mean for it, so it is skipped before the division.
        if (n0 == 0 || n1 == 0)
            continue;
        const float m0 = float(s0) / float(n0), m1 = float(s1) / float(n1), p = float(n0) / float(total);
        const float var = p * (1.0f - p) * (m0 - m1) * (m0 - m1);
        // The strict comparison keeps the first of equal splits. With 50 pixels at 10 and 50 at
        // 30, every t from 11 to 30 scores 0.25 * 400 = 100, and 11 is kept.
        if (var > best) {
            best = var;
            // Means less than 6 apart raise best and hence the score, but do not set a threshold.
            if (m1 - m0 >= 6.0f || m0 - m1 >= 6.0f)
                threshold = t;
        }
    }
    if (score)
        *score = static_cast<int32_t>(best);
    // Testing for threshold >= 0 blanks out when no split qualified; otherwise -1 would let every
    // masked pixel through.
    for (int32_t y = 0; y < g->height; ++y)
        for (int32_t x = 0; x < g->width; ++x)
            *px(out, x, y) = (*px(m, x, y) == 255 && threshold >= 0 && *px(g, x, y) > threshold) ? 255 : 0;
    return threshold;
}

// Differences wrap modulo 256 and do not stop at 0: 10 - 20 gives 246.
EngineStatus rasterSubtract(const RasterImage* a, const RasterImage* b, RasterImage* out)
{
    return combine(a, b, out, [](int32_t x, int32_t y) { return (x - y) & 255; });
}

// Sums wrap modulo 256 as well: 200 + 100 gives 44.
EngineStatus rasterAdd(const RasterImage* a, const RasterImage* b, RasterImage* out)
{
    return combine(a, b, out, [](int32_t x, int32_t y) { return (x + y) & 255; });
}

EngineStatus rasterMin(const RasterImage* a, const RasterImage* b, RasterImage* out)
{
    return combine(a, b, out, [](int32_t x, int32_t y) { return std::min(x, y); });
}

// Works on each row alone. With length 3, runs of one or two 255 pixels are zeroed and a run of
// three stays; pixels with other values are left as they are.
EngineStatus maskDropShortRuns(RasterImage* m, const int32_t* box, int32_t length)
{
    if (!m || !m->data)
        return SKIN_ERR_NULL;
    if (!box)
        return SKIN_ERR_ARG;
    for (int32_t y = 0; y < m->height; ++y) {
        int32_t x = 0;
        while (x < m->width) {
            if (*px(m, x, y) != 255) {
                ++x;
                continue;
            }
            int32_t e = x;
            while (e < m->width && *px(m, e, y) == 255)
                ++e;
            if (e - x < length)
                for (int32_t k = x; k < e; ++k)
                    *px(m, k, y) = 0;
            x = e;
        }
    }
    return ENGINE_OK;
}

// Erases mask pixels whose colour cell holds too small a share of the histogram. At level 0 and a
// count of 10000, cells below 40 are dropped. The histogram is taken before any erasing, so scan
// order does not matter. Levels outside 0..2 leave the mask unchanged.
EngineStatus maskPruneRareColours(memCtx ctx, const RasterImage* c, RasterImage* m, int32_t level)
{
    MaskedCubeHist h{32, 0, nullptr};
    EngineStatus st = cubeHistMasked(ctx, c, m, 255, &h);
    if (st != ENGINE_OK)
        return st;
    const double frac[3] = {0.004, 0.006, 0.008};
    if (level >= 0 && level <= 2)
        for (int32_t y = 0; y < m->height; ++y)
            for (int32_t x = 0; x < m->width; ++x)
                if (*px(m, x, y) == 255 && h.counts[cubeIndex(px(c, x, y))] < frac[level] * h.count)
                    *px(m, x, y) = 0;
    memFree(ctx, h.counts);
    return ENGINE_OK;
}

// Counterpart of maskPruneRareColours: pixels at 0 anywhere in the raster become 255 if their cell
// holds more than 1 percent of the count.
EngineStatus maskAddFrequentColours(memCtx ctx, const RasterImage* c, RasterImage* m)
{
    MaskedCubeHist h{32, 0, nullptr};
    EngineStatus st = cubeHistMasked(ctx, c, m, 255, &h);
    if (st != ENGINE_OK)
        return st;
    for (int32_t y = 0; y < m->height; ++y)
        for (int32_t x = 0; x < m->width; ++x)
            if (*px(m, x, y) == 0 && h.counts[cubeIndex(px(c, x, y))] > 0.01 * h.count)
                *px(m, x, y) = 255;
    memFree(ctx, h.counts);
    return ENGINE_OK;
}

// Erases pixels whose Gaussian-style likelihood under the mask's own colour statistics is too low.
// Higher levels have higher limits and erase more; levels outside 1..4 change nothing.
EngineStatus maskLevelWeight(const RasterImage* c, RasterImage* m, int32_t level)
{
    ColorStats s{};
    EngineStatus st = rasterColorStats(c, m, 255, &s);
    if (st != ENGINE_OK)
        return st;
    const double limits[4] = {0.008, 0.015, 0.05, 0.1};
    if (level < 1 || level > 4)
        return ENGINE_OK;
    // Weights are integers scaled by 100000, undone by 0.00001f below. The + 1 avoids a division
    // by zero when a spread is 0, and channel 0 counts a tenth as much as the others. With spread
    // 2, a difference of 3 in channel 1 alone gives 9 * 40000, so e^-3.6 or about 0.027: kept at
    // level 2, erased at level 3.
    const int64_t w[3] = {static_cast<int64_t>(0.2 / (2.0 * s.v[3] + 1) * 100000),
                          static_cast<int64_t>(2.0 / (2.0 * s.v[4] + 1) * 100000),
                          static_cast<int64_t>(2.0 / (2.0 * s.v[5] + 1) * 100000)};
    for (int32_t y = 0; y < m->height; ++y)
        for (int32_t x = 0; x < m->width; ++x) {
            if (*px(m, x, y) == 0)
                continue;
            const uint8_t* p = px(c, x, y);
            int64_t sum = 0;
            for (int k = 0; k < 3; ++k)
                sum += int64_t(p[k] - s.v[k]) * (p[k] - s.v[k]) * w[k];
            if (fastExpClamped(-float(sum) * 0.00001f) < limits[level - 1])
                *px(m, x, y) = 0;
        }
    return ENGINE_OK;
}

// Keeps a pixel only if, in all three channels, its squared distance from s.v[k] is below f[k]
// times s.v[3 + k]. Factor 4 and spread 25 allow differences under 10. The comparison is strict,
// so a spread of 0 erases even an exact match.
[[nodiscard]] static EngineStatus boxDeviation(const RasterImage* c, RasterImage* m, const int32_t f[3])
{
    ColorStats s{};
    EngineStatus st = rasterColorStats(c, m, 255, &s);
    if (st != ENGINE_OK)
        return st;
    for (int32_t y = 0; y < m->height; ++y)
        for (int32_t x = 0; x < m->width; ++x) {
            if (*px(m, x, y) == 0)
                continue;
            const uint8_t* p = px(c, x, y);
            bool keep = true;
            for (int k = 0; k < 3 && keep; ++k)
                keep = int64_t(p[k] - s.v[k]) * (p[k] - s.v[k]) < int64_t(f[k]) * s.v[3 + k];
            if (!keep)
                *px(m, x, y) = 0;
        }
    return ENGINE_OK;
}

EngineStatus maskBoxDeviation(const RasterImage* c, RasterImage* m, int32_t level)
{
    // Rows 0 to 3 get tighter with the level. Any other level picks the zero row, whose limit
    // nothing can be below, so the whole mask is erased.
    static const int32_t f[5][3] = {{8, 4, 4}, {6, 3, 3}, {6, 2, 2}, {4, 2, 2}, {0, 0, 0}};
    return boxDeviation(c, m, f[(level >= 0 && level <= 3) ? level : 4]);
}

EngineStatus maskBoxDeviation3(const RasterImage* c, RasterImage* m)
{
    static const int32_t f[3] = {3, 3, 3};
    return boxDeviation(c, m, f);
}
