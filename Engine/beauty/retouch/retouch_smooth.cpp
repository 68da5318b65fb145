// Multi-scale skin smoothing: per skin region a pyramid depth and filter gains
// from the softening strength, bands cut from the region, and per band a
// pyramid whose coarsest luma level is lifted (whitening), whose mid-scale
// detail is amplified and whose levels are block-smoothed under a weight map
// made from the mask and the coarse brightness.
#include "retouch_smooth.h"

#include "engine_size.h"
#include "skin.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

struct ToneWeights {
    uint8_t t[256];
    constexpr ToneWeights() : t()
    {
        for (int v = 0; v < 256; ++v) {
            int w = 0;
            if (v < 64)
                w = (v >> 4) + 1;
            else if (v < 80)
                w = ((v - 64) >> 2) + 5;
            else if (v < 96)
                w = ((v - 80) >> 1) + 9;
            else if (v < 144)
                w = v - 79;
            else
                w = 64;
            t[v] = uint8_t(w);
        }
    }
};
constexpr ToneWeights kToneWeights;

// How band and plane jobs run: 1 = all on the calling thread, else on threads.
std::atomic<int32_t> s_bandThreads{0};

inline int32_t innerW(const SamplePlane& p) { return p.width - p.marginLeft - p.marginRight; }
inline int32_t innerH(const SamplePlane& p) { return p.height - p.marginTop - p.marginBottom; }

int32_t floorLog2(int64_t v)
{
    int32_t s = 0;
    while (v > 1) {
        v >>= 1;
        ++s;
    }
    return s;
}

uint32_t flagByte(uint32_t flags, int32_t level)
{
    const int32_t b = level >= 4 ? 3 : level;
    return (flags >> (8 * b)) & 0xFFu;
}

} // namespace

const uint8_t smoothToneWeights[256] = {
#define W4(v) kToneWeights.t[v], kToneWeights.t[v + 1], kToneWeights.t[v + 2], kToneWeights.t[v + 3]
#define W16(v) W4(v), W4(v + 4), W4(v + 8), W4(v + 12)
    W16(0),   W16(16),  W16(32),  W16(48),  W16(64),  W16(80),  W16(96),  W16(112),
    W16(128), W16(144), W16(160), W16(176), W16(192), W16(208), W16(224), W16(240),
#undef W16
#undef W4
};

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

void smoothStrengthSet(SmoothPlaneGains gains[2], int32_t levelCount, int32_t S, uint32_t mode)
{
    std::memset(gains, 0, 2 * sizeof(SmoothPlaneGains));
    const int32_t a = S <= 50 ? 256 : int32_t(int64_t(S) * S * 256 / 2500);
    int32_t b, c, d, e;
    if (S <= 50) {
        b = S * 256 / 100;
        e = S * 256 / 50;
        c = e * 70 / 100;
        d = e * 80 / 100;
    } else {
        b = 128;
        c = 179;
        d = 204;
        e = 256;
    }
    const int32_t g = S <= 100 ? ((S / 2 + 100) * 256) / 100 : 384;
    SmoothPlaneGains& luma = gains[0];
    SmoothPlaneGains& chroma = gains[1];
    for (int32_t L = 0; L < 6; ++L) {
        luma.weightScale[L] = a;
        chroma.weightScale[L] = a;
        luma.smoothWeight[L] = L == 0 ? b : c;
        chroma.smoothWeight[L] = L == 0 ? c : (L == 1 ? d : e);
    }
    for (int32_t L = 0; L < 5; ++L) {
        luma.detailGain[L] = L == 0 ? 256 : g;
        chroma.detailGain[L] = 256;
    }
    uint8_t lb[4], cb[4];
    switch (mode & 15u) {
    case 3: {
        const uint8_t v[4] = {0x14, 0x10, 0x10, 0x10};
        std::memcpy(lb, v, 4);
        std::memcpy(cb, v, 4);
        break;
    }
    case 2: {
        const uint8_t v[4] = {0x14, 0x14, 0x10, 0x10};
        std::memcpy(lb, v, 4);
        std::memcpy(cb, v, 4);
        break;
    }
    case 1: {
        const uint8_t v[4] = {0x00, 0x14, 0x14, 0x14};
        std::memcpy(lb, v, 4);
        std::memcpy(cb, v, 4);
        break;
    }
    default: {
        const uint8_t l[4] = {0x00, 0x19, 0x14, 0x14};
        const uint8_t c4[4] = {0x00, 0x00, 0x14, 0x14};
        std::memcpy(lb, l, 4);
        std::memcpy(cb, c4, 4);
        break;
    }
    }
    if (levelCount >= 1 && levelCount <= 3) {
        lb[levelCount - 1] = lb[3];
        cb[levelCount - 1] = cb[3];
        if (levelCount > 1)
            cb[levelCount - 2] = cb[3];
    }
    luma.levelFlags = uint32_t(lb[0]) | uint32_t(lb[1]) << 8 | uint32_t(lb[2]) << 16 | uint32_t(lb[3]) << 24;
    chroma.levelFlags = uint32_t(cb[0]) | uint32_t(cb[1]) << 8 | uint32_t(cb[2]) << 16 | uint32_t(cb[3]) << 24;
}

int32_t smoothLevelCountForArea(int64_t area)
{
    int64_t k = 2;
    while (area / (k * k) > 32768)
        k *= 2;
    return std::min(floorLog2(k) + 1, 6);
}

int32_t smoothLiftGain(int32_t whiten)
{
    if (whiten < 1)
        return 0;
    return int64_t(whiten) * 96 < 12850 ? whiten * 96 / 50 : 256;
}

int32_t smoothCurveGain(int32_t curve)
{
    if (curve < 1)
        return 0;
    return int64_t(curve) * 128 < 25700 ? curve * 128 / 100 : 256;
}

int64_t smoothBandMemEstimate(const int32_t size[2], int32_t levelCount, int32_t chromaLevelCount, int32_t msx,
                              int32_t msy, uint32_t lumaFlags, uint32_t chromaFlags, uint32_t layout)
{
    const int64_t w = size[0], h = size[1];
    const int32_t top = std::max(levelCount, chromaLevelCount);
    const int64_t M = int64_t(8) << std::min(std::max(top, 0), 20);
    auto levelsSum = [&](int32_t n) {
        int64_t s = 0;
        for (int32_t L = 0; L < n; ++L)
            s += ((w + M) >> L) * ((h + M) >> L);
        return s;
    };
    const uint32_t sub = layout >> 29;
    auto chromaShare = [&](int64_t v) { return sub == 0 ? 2 * v : (sub == 1 ? v : v / 2); };
    int64_t total = levelsSum(levelCount);
    if (chromaLevelCount >= 1)
        total += chromaShare(levelsSum(chromaLevelCount));
    const int64_t mapBytes =
        int64_t(align4(int32_t(w / std::max(msx, 1) + 8))) * (h / std::max(msy, 1) + 8);
    for (int32_t L = 0; L < levelCount; ++L)
        if ((lumaFlags >> (8 * (L % 4))) & 0xFFu)
            total += mapBytes;
    int64_t chromaMaps = 0;
    for (int32_t L = 0; L < chromaLevelCount; ++L)
        if ((chromaFlags >> (8 * (L % 4))) & 0xFFu)
            chromaMaps += mapBytes;
    total += chromaShare(chromaMaps);
    return total + 16384;
}

// ---------------------------------------------------------------------------
// One band
// ---------------------------------------------------------------------------

EngineStatus smoothBandPyramid(memCtx ctx, const EngineImage* in, const MaskPlane* band, int32_t s,
                               int32_t levelCount, int32_t chromaLevelCount, PyramidSet** out)
{
    *out = nullptr;
    PyramidSet* set = static_cast<PyramidSet*>(memAlloc(ctx, int32_t(sizeof(PyramidSet))));
    if (!set)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(set, 0, sizeof *set);
    *out = set;
    const bool chroma = chromaLevelCount >= 1;
    int64_t x0 = (int64_t(band->left) * s + 3) & ~int64_t(3);
    const int64_t y0 = int64_t(band->top) * s;
    int64_t x1 = int64_t(band->right) * s;
    int64_t y1 = int64_t(band->bottom) * s;
    if (chroma || in->layout == LAYOUT_GROUP8) {
        x0 = (x0 + 7) & ~int64_t(7);
        x1 &= ~int64_t(7);
    } else {
        x1 &= ~int64_t(3);
    }
    // A box that reaches the photo's right edge keeps the photo's last
    // columns: rounded down to the alignment it would leave up to 7 columns
    // of skin at the edge unretouched. Layouts that share chroma between two
    // pixels stop at the last whole pixel pair; the others keep every column.
    if (int64_t(band->right) * s >= in->width && in->layout != LAYOUT_GROUP8)
        x1 = layoutSubsampling(in->layout) != 0 ? in->width & ~int64_t(1) : in->width;
    x1 = std::min<int64_t>(x1, in->width);
    y1 = std::min<int64_t>(y1, in->height);
    if (x0 >= x1 || y0 >= y1)
        return ENGINE_OK;  // a set without planes: the band is skipped
    const int32_t top = std::max(levelCount, chromaLevelCount);
    const int32_t m0 = std::max(8, 8 << (std::max(top, 1) - 1));
    const int32_t margins[4] = {m0, m0, m0, m0};
    const int32_t inner[4] = {8, 8, 8, 8};
    const int32_t size[2] = {int32_t(x1 - x0), int32_t(y1 - y0)};
    // The set is fresh, so every level gets a buffer of its own; zeroed at
    // allocation, its pages are written once instead of cleared then written.
    EngineStatus st = pyrSetInitLevelsZeroed(ctx, set, in->layout, in->width, in->height, size, margins, inner,
                                             levelCount, chroma ? chromaLevelCount : 0, 1);
    if (st != ENGINE_OK)
        return st;
    pyrLevelGeometry(set, int32_t(x0), int32_t(y0), size[0], size[1], in->width, in->height);
    return pyrImageTransfer(set, const_cast<EngineImage*>(in), 1);
}

static void fillWeightMap(uint8_t* map, int32_t mapStride, int32_t mapW, int32_t mapH, const MaskPlane* band,
                          const SamplePlane& G, int32_t sc, int32_t weightScale)
{
    std::memset(map, 0, size_t(mapStride) * mapH);
    const int32_t sp = std::max(sc, 1);
    auto grow = [&](int32_t avail, int32_t margin) { return std::max(0, std::min(std::min(4, avail), margin / sp)); };
    const int32_t gl = grow(band->left, G.marginLeft);
    const int32_t gt = grow(band->top, G.marginTop);
    const int32_t gr = grow(band->width - band->right, G.marginRight);
    const int32_t gb = grow(band->height - band->bottom, G.marginBottom);
    for (int32_t my = band->top - gt; my < band->bottom + gb; ++my) {
        const int32_t ry = my - band->top + 4;
        if (ry < 0 || ry >= mapH)
            continue;
        const int32_t gy = std::min(std::max((my - band->top) * sp + G.marginTop, 0), G.height - 1);
        const uint8_t* grow_ = G.data + int64_t(gy) * G.stride;
        const uint8_t* mrow = band->data + int64_t(my) * band->stride;
        for (int32_t mx = band->left - gl; mx < band->right + gr; ++mx) {
            const int32_t rx = mx - band->left + 4;
            if (rx < 0 || rx >= mapW)
                continue;
            const int32_t m = mrow[mx];
            if (!m)
                continue;
            const int32_t gx = std::min(std::max((mx - band->left) * sp + G.marginLeft, 0), G.width - 1);
            const int64_t v = (int64_t(m) * smoothToneWeights[grow_[gx]] * weightScale) >> 16;
            map[int64_t(ry) * mapStride + rx] = uint8_t(std::min<int64_t>(v, 255));
        }
    }
}

namespace {

// The filtering of one plane of a band's pyramid, coarsest level first.
struct PlaneWork {
    memCtx ctx;
    PyramidSet* set;
    int32_t plane;
    const SmoothSettings* st;
    const MaskPlane* band;
    int32_t s, sc;
    uint8_t* map;
    int32_t mapW, mapH, mapStride;
    int32_t* mapFilledWith;  // weight scale the map holds (-1: none, or the coarse level changed since)
    int32_t firstLevel, lastLevel;  // levels to run, coarsest first (INT32_MAX, 0: the whole plane)
    EngineStatus status;
    bool buildFirst;                // the plane's pyramid is still to be built
    EngineStatus buildStatus;
};

void filterPlane(PlaneWork& w)
{
    PyramidSet* set = w.set;
    PlanePyramid& luma = set->planes[0];
    const SamplePlane& G = luma.levels[luma.levelCount - 1];
    const int32_t lumaInnerW = innerW(luma.levels[0]), lumaInnerH = innerH(luma.levels[0]);
    PlanePyramid& pp = set->planes[w.plane];
    const SmoothPlaneGains& gains = w.plane == 0 ? w.st->luma : w.st->chroma;
    const int32_t top = pp.levelCount - 1;
    const int32_t first = std::min(w.firstLevel, top);
    EngineStatus status = ENGINE_OK;
    for (int32_t l = first; l >= w.lastLevel && status == ENGINE_OK; --l) {
        LevelFilterRequest rq{};
        rq.mix = gains.smoothWeight[l] >= 256 ? 0u : uint32_t(256 - gains.smoothWeight[l]);
        rq.plane = uint32_t(w.plane);
        rq.level = uint32_t(l);
        rq.flags = flagByte(gains.levelFlags, l);
        SmoothWeightMap wm{};
        wm.data = w.map;
        wm.width = w.mapW;
        wm.height = w.mapH;
        wm.stride = w.mapStride;
        for (int32_t& b : wm.border)
            b = 4;
        wm.scaleX = lumaInnerW > 0 ? int32_t((int64_t(w.s) * innerW(pp.levels[0]) / lumaInnerW) >> l) : 0;
        wm.scaleY = lumaInnerH > 0 ? int32_t((int64_t(w.s) * innerH(pp.levels[0]) / lumaInnerH) >> l) : 0;
        // The map of every filtered level comes from the coarse luma level as
        // it is now; a map still holding the same scale since that level last
        // changed is the same map.
        if (rq.flags != 0 && *w.mapFilledWith != gains.weightScale[l]) {
            fillWeightMap(w.map, w.mapStride, w.mapW, w.mapH, w.band, G, w.sc, gains.weightScale[l]);
            *w.mapFilledWith = gains.weightScale[l];
        }
        if (l < top && gains.detailGain[l] != 256) {
            SamplePlane& d = pp.details[l];
            status = planeGain(d.data, d.stride, SAMPLE_S8, d.data, d.stride, SAMPLE_S8, d.width, d.height,
                               gains.detailGain[l]);
            if (status != ENGINE_OK)
                break;
        }
        if (w.plane == 0 || l == top) {
            if (l < top) {
                status = pyrLevelAt(w.ctx, &pp.levels[l], &pp.details[l], &pp.levels[l + 1]);
                if (status != ENGINE_OK)
                    break;
                rq.guide = &pp.levels[l + 1];
            }
            status = smoothLevelBlocks(w.ctx, &pp.levels[l], &wm, &rq, &pp.levels[l]);
            // Filtering the luma top level changes the coarse level the maps
            // are made from: later levels fill theirs afresh.
            if (w.plane == 0 && l == top)
                *w.mapFilledWith = -1;
        } else {
            status = smoothLevelBlocks(w.ctx, &pp.details[l], &wm, &rq, &pp.details[l]);
            if (status == ENGINE_OK)
                status = pyrLevelAt(w.ctx, &pp.levels[l], &pp.details[l], &pp.levels[l + 1]);
        }
    }
    w.status = status;
}

void planeJob(void* arg)
{
    PlaneWork& w = *static_cast<PlaneWork*>(arg);
    if (w.buildFirst) {
        w.buildStatus = pyrBuild(w.ctx, &w.set->planes[w.plane], nullptr);
        if (w.buildStatus != ENGINE_OK)
            return;
    }
    filterPlane(w);
}

// Runs jobs at once where helpers can take them, else one after another here.
void runJobs(EngineTaskFn fn, void** jobs, int32_t count)
{
    if (!smoothRunAtOnce(fn, jobs, count))
        for (int32_t i = 0; i < count; ++i)
            fn(jobs[i]);
}

constexpr int32_t kMaxPlanes = 4;

// True when every level of both planes scales the weight map alike: once the
// luma top level is filtered the coarse level stays as it is, so every later
// level of every plane then fills the same map.
bool oneWeightScale(const SmoothSettings* st)
{
    for (int32_t l = 0; l < 6; ++l)
        if (st->luma.weightScale[l] != st->luma.weightScale[0] || st->chroma.weightScale[l] != st->luma.weightScale[0])
            return false;
    return true;
}

// True when a level after the luma top level fills a map.
bool laterLevelFiltered(const PyramidSet* set, const SmoothSettings* st)
{
    for (int32_t p = 0; p < set->planeCount; ++p) {
        const int32_t below = p == 0 ? set->planes[0].levelCount - 1 : set->planes[p].levelCount;
        for (int32_t l = 0; l < below; ++l)
            if (flagByte(p == 0 ? st->luma.levelFlags : st->chroma.levelFlags, l) != 0)
                return true;
    }
    return false;
}

} // namespace

// Builds, lifts and filters a band's pyramid; touches nothing but the set.
[[nodiscard]] static EngineStatus smoothBandFilter(memCtx ctx, const MaskPlane* band, int32_t s, SmoothSettings* st,
                                                   PyramidSet* set)
{
    // With the planes on threads of their own, each chroma plane builds its
    // pyramid on its thread: until its filtering it is needed by no one else.
    const int32_t planes = std::min(set->planeCount, kMaxPlanes);
    const bool planeThreads =
        planes > 1 && set->planeCount <= kMaxPlanes && s_bandThreads.load() != 1 && oneWeightScale(st);
    EngineStatus status = planeThreads ? pyrBuild(ctx, &set->planes[0], nullptr) : pyrBuildAll(ctx, set);
    if (status != ENGINE_OK)
        return status;
    const int32_t L = st->levelCount;
    PlanePyramid& luma = set->planes[0];
    SamplePlane& G = luma.levels[luma.levelCount - 1];
    const int32_t sc = s >> (L - 1);
    if (st->liftGain != 0)
        (void)smoothCoarseLift(ctx, &G, band, std::max(sc, 1), uint32_t(st->liftGain), &G);
    if (st->curveGain != 0) {
        status = smoothCoarseCurve(ctx, &G, band, std::max(sc, 1), uint32_t(st->curveGain), &G);
        if (status != ENGINE_OK)
            return status;
    }
    const int32_t boxW = band->right - band->left, boxH = band->bottom - band->top;
    const int32_t mapW = boxW + 8, mapH = boxH + 8, mapStride = align4(mapW);
    int64_t mapBytes = 0;
    if (!engineSizeMul(&mapBytes, mapStride, mapH))
        return ENGINE_ERR_NO_MEMORY;
    uint8_t* map = static_cast<uint8_t*>(memAlloc(ctx, int32_t(mapBytes)));
    if (!map)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(map, 0, size_t(mapBytes));
    int32_t mapFilledWith = -1;
    PlaneWork work[kMaxPlanes];
    for (int32_t p = 0; p < planes; ++p)
        work[p] = {ctx,      set, p,         st,   band, s, sc, map, mapW, mapH, mapStride, &mapFilledWith,
                   INT32_MAX, 0,  ENGINE_OK, planeThreads && p > 0, ENGINE_OK};
    if (planeThreads) {
        // The luma top level goes first: filtering it changes the coarse level
        // the maps are made from. From then on that level stays as it is and
        // every later level fills the same map, so it is filled here once and
        // the rest of luma (on this thread) and each chroma plane (on a thread
        // of its own) only read it.
        const int32_t lumaTop = luma.levelCount - 1;
        work[0].firstLevel = lumaTop;
        work[0].lastLevel = lumaTop;
        filterPlane(work[0]);
        status = work[0].status;
        if (status == ENGINE_OK) {
            if (laterLevelFiltered(set, st))
                fillWeightMap(map, mapStride, mapW, mapH, band, G, sc, st->luma.weightScale[0]);
            int32_t filled[kMaxPlanes];
            void* jobs[kMaxPlanes];
            for (int32_t p = 0; p < planes; ++p) {
                filled[p] = st->luma.weightScale[0];
                work[p].mapFilledWith = &filled[p];
                jobs[p] = &work[p];
            }
            work[0].firstLevel = lumaTop - 1;
            work[0].lastLevel = 0;
            runJobs(planeJob, jobs, planes);
            // A failed build counts before any filtering failure, as when
            // every plane is built first.
            for (int32_t p = 0; p < planes && status == ENGINE_OK; ++p)
                status = work[p].buildStatus;
            for (int32_t p = 0; p < planes && status == ENGINE_OK; ++p)
                status = work[p].status;
        }
    } else {
        for (int32_t p = 0; p < set->planeCount && status == ENGINE_OK; ++p) {
            if (p >= kMaxPlanes) {
                work[0].plane = p;
                filterPlane(work[0]);
                status = work[0].status;
            } else {
                filterPlane(work[p]);
                status = work[p].status;
            }
        }
    }
    memFree(ctx, map);
    return status;
}

// Filters a band's pyramid and writes its level 0 back into out.
[[nodiscard]] static EngineStatus smoothBandLevels(memCtx ctx, const MaskPlane* band, int32_t s, SmoothSettings* st,
                                                   PyramidSet* set, EngineImage* out)
{
    const EngineStatus status = smoothBandFilter(ctx, band, s, st, set);
    if (status != ENGINE_OK)
        return status;
    return pyrImageTransfer(set, out, 0);
}

static void freeSet(memCtx ctx, PyramidSet* set)
{
    if (!set)
        return;
    pyrFree(ctx, set);
    memFree(ctx, set);
}

EngineStatus smoothBand(memCtx ctx, EngineImage* out, const EngineImage* in, const MaskPlane* band, int32_t maskScale,
                        int32_t, SmoothSettings* settings)
{
    PyramidSet* set = nullptr;
    EngineStatus st =
        smoothBandPyramid(ctx, in, band, maskScale, settings->levelCount, settings->chromaLevelCount, &set);
    if (st == ENGINE_OK && set && set->planeCount > 0)
        st = smoothBandLevels(ctx, band, maskScale, settings, set, out);
    freeSet(ctx, set);
    return st;
}

// ---------------------------------------------------------------------------
// Band splitters
// ---------------------------------------------------------------------------

namespace {

struct SmoothBandJob {
    memCtx ctx;
    const EngineImage* in;
    EngineImage* out;
    MaskPlane band;
    int32_t maskScale;
    SmoothSettings* settings;
    EngineStatus status;
    PyramidSet* set;
    EngineStatus buildStatus;  // overlapped runs: the pyramid's own status
};

void jobBuild(void* arg)
{
    SmoothBandJob* j = static_cast<SmoothBandJob*>(arg);
    j->status = smoothBandPyramid(j->ctx, j->in, &j->band, j->maskScale, j->settings->levelCount,
                                  j->settings->chromaLevelCount, &j->set);
}

void jobFilter(void* arg)
{
    SmoothBandJob* j = static_cast<SmoothBandJob*>(arg);
    if (!j->set || j->set->planeCount < 1) {
        j->status = ENGINE_OK;
    } else {
        j->status = smoothBandLevels(j->ctx, &j->band, j->maskScale, j->settings, j->set, j->out);
    }
    freeSet(j->ctx, j->set);
    j->set = nullptr;
}

// Overlapped runs: the pyramid is built and filtered at once; nothing is
// written to the image yet.
void jobBuildFilter(void* arg)
{
    SmoothBandJob* j = static_cast<SmoothBandJob*>(arg);
    jobBuild(arg);
    j->buildStatus = j->status;
    if (j->status == ENGINE_OK && j->set && j->set->planeCount > 0)
        j->status = smoothBandFilter(j->ctx, &j->band, j->maskScale, j->settings, j->set);
}

// Overlapped runs: writes a filtered band back and frees its pyramid.
void jobWriteBack(void* arg)
{
    SmoothBandJob* j = static_cast<SmoothBandJob*>(arg);
    if (j->status == ENGINE_OK && j->set && j->set->planeCount > 0)
        j->status = pyrImageTransfer(j->set, j->out, 0);
    freeSet(j->ctx, j->set);
    j->set = nullptr;
}

void jobRun(void* arg)
{
    SmoothBandJob* j = static_cast<SmoothBandJob*>(arg);
    jobBuild(arg);
    if (j->status == ENGINE_OK) {
        jobFilter(arg);
    } else {
        freeSet(j->ctx, j->set);
        j->set = nullptr;
    }
}

int64_t budgetFor(const EngineImage* img)
{
    const int64_t px = int64_t(img->width) * img->height;
    if (px <= 2097152)
        return 0x380000;
    if (px <= 5242880)
        return 0x400000;
    if (px <= 16777216)
        return 0x800000;
    return 0xA00000;
}

// Runs one phase of band jobs. Within a phase the jobs read the image as it
// was before the phase and write disjoint rows (and their own records), so
// running them at once does not change the result.
void runPhase(BandRunner runner, EngineTaskFn fn, void** jobs, int32_t count)
{
    if (s_bandThreads.load() == 1 || !smoothRunAtOnce(fn, jobs, count))
        parallelRunBands(runner, fn, jobs, count);
}

} // namespace

void smoothSetBandThreads(int32_t threads)
{
    s_bandThreads.store(threads);
}

int32_t smoothBandThreads()
{
    return s_bandThreads.load();
}

EngineStatus smoothBandsRunThreaded(memCtx ctx, const EngineImage* in, const MaskPlane* view, int32_t s,
                                    SmoothSettings* settings, EngineImage* out)
{
    const int32_t n = parallelBandCount();
    if (n < 1)
        return ENGINE_ERR_FAILED;
    const int64_t budget = budgetFor(in);
    int64_t jobBytes = 0, reserveBytes = 0;
    if (!engineSizeMul(&jobBytes, n, int64_t(sizeof(SmoothBandJob))) || !engineSizeMul(&reserveBytes, budget, n))
        return ENGINE_ERR_NO_MEMORY;
    SmoothBandJob* jobs = static_cast<SmoothBandJob*>(memAlloc(ctx, int32_t(jobBytes)));
    memCtx* contexts = static_cast<memCtx*>(memAlloc(ctx, int32_t(sizeof(memCtx)) * n));
    void* reserve = memAlloc(ctx, int32_t(reserveBytes));
    void** ptrs = static_cast<void**>(memAlloc(ctx, int32_t(sizeof(void*)) * n));
    if (!jobs || !contexts || !reserve || !ptrs) {
        memFree(ctx, jobs);
        memFree(ctx, contexts);
        memFree(ctx, reserve);
        memFree(ctx, ptrs);
        return ENGINE_ERR_NO_MEMORY;
    }
    std::memset(jobs, 0, size_t(jobBytes));
    std::memset(contexts, 0, sizeof(memCtx) * size_t(n));

    int64_t total = 0;
    for (int32_t y = view->top; y < view->bottom; ++y) {
        const uint8_t* row = view->data + int64_t(y) * view->stride;
        for (int32_t x = view->left; x < view->right; ++x)
            total += row[x] != 0;
    }
    const int64_t quota = (total + n - 1) / n;
    int32_t count = 0;
    int32_t y0 = view->top & ~3;
    while (y0 < view->bottom && count < n) {
        int64_t found = 0;
        int32_t minX = INT32_MAX, maxX = -1;
        int32_t y = y0;
        while (y < view->bottom && found < quota) {
            const uint8_t* row = view->data + int64_t(y) * view->stride;
            for (int32_t x = view->left; x < view->right; ++x)
                if (row[x]) {
                    ++found;
                    minX = std::min(minX, x);
                    maxX = std::max(maxX, x);
                }
            ++y;
        }
        const int32_t y1 = y;
        if (found == 0)
            break;
        int32_t bottom = y1;
        if (y1 <= y0 + 1 || y1 + 1 >= view->bottom)
            bottom = view->bottom;
        bottom = std::min((bottom + 3) & ~3, view->height);
        if (bottom - y0 < 2) {
            // Cut short by the view's height, this band would hold only the
            // spare row under the mask's last one, which stands for the photo's
            // rows below the last whole mask row. Left out, those rows would
            // stay as they were under retouched skin: the band above takes
            // the row on instead.
            if (count > 0 && bottom > y0) {
                MaskPlane& above = jobs[count - 1].band;
                above.bottom = bottom;
                above.left = std::min(above.left, minX & ~3);
                above.right = std::max(above.right, maxX + 1);
            }
            break;
        }
        SmoothBandJob& j = jobs[count++];
        j.ctx = contexts[count - 1];
        j.in = in;
        j.out = out;
        j.band = *view;
        j.band.left = minX & ~3;
        j.band.top = y0;
        j.band.right = maxX + 1;
        j.band.bottom = bottom;
        j.maskScale = s;
        j.settings = settings;
        y0 = bottom;
    }
    for (int32_t i = 0; i < count; ++i)
        ptrs[i] = &jobs[i];
    BandRunner runner = reinterpret_cast<BandRunner>(uintptr_t(settings->runner));
    EngineStatus status = ENGINE_OK;
    auto firstFailure = [&]() {
        for (int32_t i = 0; i < count; ++i)
            if (jobs[i].status != ENGINE_OK)
                return jobs[i].status;
        return ENGINE_OK;
    };
    if ((count == n || settings->liftGain != 0) && s_bandThreads.load() != 1 && count >= 2) {
        // Two phases as below, with each band's filtering moved into the
        // first: filtering works in the band's own pyramid only, so a band
        // filters as soon as its pyramid is built while others still read
        // the image, and the writes all come after every build. The statuses
        // are those of the phases below: a failed build fails the call before
        // anything is written, else the bands that filtered are written and
        // the first failure is returned.
        runPhase(runner, jobBuildFilter, ptrs, count);
        for (int32_t i = 0; i < count && status == ENGINE_OK; ++i)
            status = jobs[i].buildStatus;
        if (status == ENGINE_OK) {
            runPhase(runner, jobWriteBack, ptrs, count);
            status = firstFailure();
        }
    } else if (count == n || settings->liftGain != 0) {
        // Two phases: every pyramid is built before any band writes, so the
        // jobs of each phase are independent and may run at once.
        runPhase(runner, jobBuild, ptrs, count);
        status = firstFailure();
        if (status == ENGINE_OK) {
            runPhase(runner, jobFilter, ptrs, count);
            status = firstFailure();
        }
    } else {
        // One job after another: each later band builds its pyramid from
        // rows the earlier ones may have written.
        parallelRunBands(runner, jobRun, ptrs, count);
        status = firstFailure();
    }
    for (int32_t i = 0; i < count; ++i)
        freeSet(ctx, jobs[i].set);
    memFree(ctx, jobs);
    memFree(ctx, contexts);
    memFree(ctx, reserve);
    memFree(ctx, ptrs);
    return status;
}

EngineStatus smoothBandsRun(memCtx ctx, const EngineImage* in, const MaskPlane* view, int32_t s,
                            SmoothSettings* settings, EngineImage* out)
{
    const int64_t budget = budgetFor(in);
    auto rowSpan = [&](int32_t y, int32_t* minX, int32_t* maxX) {
        const uint8_t* row = view->data + int64_t(y) * view->stride;
        bool any = false;
        for (int32_t x = view->left; x < view->right; ++x)
            if (row[x]) {
                if (!any)
                    *minX = x;
                *maxX = x;
                any = true;
            }
        return any;
    };
    int32_t y = view->top;
    while (y < view->bottom) {
        int32_t minX = 0, maxX = 0;
        while (y < view->bottom && !rowSpan(y, &minX, &maxX))
            ++y;
        if (y >= view->bottom)
            break;
        const int32_t first = y;
        int32_t last = y;
        for (int32_t r = y + 1; r < view->bottom; ++r) {
            int32_t a = 0, b = 0;
            if (!rowSpan(r, &a, &b))
                continue;
            const int32_t nMin = std::min(minX, a), nMax = std::max(maxX, b);
            const int32_t size[2] = {(nMax - nMin + 1) * s, (r - first + 1) * s};
            const int64_t est = smoothBandMemEstimate(size, settings->levelCount, settings->chromaLevelCount, s, s,
                                                      settings->luma.levelFlags, settings->chroma.levelFlags,
                                                      in->layout);
            if (est + 32767 >= budget)
                break;
            minX = nMin;
            maxX = nMax;
            last = r;
        }
        MaskPlane band = *view;
        band.left = minX;
        band.top = first;
        band.right = (maxX <= minX || maxX + 2 >= view->right) ? view->right : maxX + 1;
        band.bottom = (last == first || last + 2 >= view->bottom) ? view->bottom : last + 1;
        if (band.left < band.right && band.top < band.bottom) {
            const EngineStatus st = smoothBand(ctx, out, in, &band, s, 0, settings);
            if (st != ENGINE_OK)
                return st;
        }
        y = std::max(band.bottom, last + 1);
    }
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// One region of the mask
// ---------------------------------------------------------------------------

// Smooths the skin of `box` (mask pixels) of the region plane: its settings
// from the box's size, then the bands.
[[nodiscard]] static EngineStatus smoothRegionBox(BeautyFace* face, EngineImage* in, EngineImage* out,
                                                  const MaskPlane* region, const PlaneBox& box,
                                                  SmoothSettings* settings)
{
    const MaskPlane& mask = face->skinMask;
    const int32_t s = face->maskScale;
    MaskPlane view = *region;
    view.left = box.left;
    view.top = box.top;
    view.right = box.right;
    view.bottom = box.bottom;
    if (view.left >= view.right || view.top >= view.bottom)
        return ENGINE_OK;
    // The spare column and row repeat the last ones when the box reaches them.
    if (view.right >= view.width) {
        for (int32_t y = 0; y < view.height; ++y)
            view.data[int64_t(y) * view.stride + view.width] = view.data[int64_t(y) * view.stride + view.width - 1];
        view.width += 1;
        view.right += 1;
    }
    if (view.bottom >= view.height) {
        std::memcpy(view.data + int64_t(view.height) * view.stride, view.data + int64_t(view.height - 1) * view.stride,
                    size_t(view.width));
        view.height += 1;
        view.bottom += 1;
    }
    std::memset(&settings->luma, 0, sizeof settings->luma);
    std::memset(&settings->chroma, 0, sizeof settings->chroma);
    settings->workerSets = nullptr;
    settings->chromaLevelCount = 0;
    const int64_t bw = int64_t(view.right - view.left) * s, bh = int64_t(view.bottom - view.top) * s;
    const int64_t maskArea = int64_t(mask.width) * mask.height * s * s;
    const int64_t area = std::min(bw * bh, maskArea);
    settings->levelCount = smoothLevelCountForArea(area);
    SmoothPlaneGains gains[2];
    smoothStrengthSet(gains, settings->levelCount, face->smoothAmount, uint32_t(face->smoothMode));
    settings->luma = gains[0];
    settings->chroma = gains[1];
    settings->liftGain = smoothLiftGain(face->coarseLift);
    settings->curveGain = smoothCurveGain(face->curveGain);
    if ((uint32_t(face->smoothMode) & 0xF00u) == 0) {
        settings->chroma.levelFlags = 0;
        settings->chromaLevelCount = 0;
    } else {
        settings->chromaLevelCount = settings->levelCount;
        if (layoutSubsampling(in->layout) != 0)
            settings->chromaLevelCount -= 1;
    }
    settings->runner = uint64_t(reinterpret_cast<uintptr_t>(face->runner));
    if (face->variant != 0)
        return smoothBandsRunThreaded(face->mem, in, &view, s, settings, out);
    return smoothBandsRun(face->mem, in, &view, s, settings, out);
}

EngineStatus smoothMaskRegion(BeautyFace* face, EngineImage* in, EngineImage* out, MaskPlane* region,
                              SmoothSettings* settings)
{
    // Grow by one mask pixel, not beyond the mask's region of interest.
    const MaskPlane& mask = face->skinMask;
    const PlaneBox box{std::max(region->left - 1, mask.left), std::max(region->top - 1, mask.top),
                       std::min(region->right + 1, mask.right), std::min(region->bottom + 1, mask.bottom)};
    return smoothRegionBox(face, in, out, region, box, settings);
}

// ---------------------------------------------------------------------------
// Region driver
// ---------------------------------------------------------------------------

EngineStatus smoothSkinRegions(BeautyFace* face, EngineImage* in, EngineImage* out)
{
    if (!face || !in || !out)
        return ENGINE_ERR_NULL_ARG;
    if (in->width != out->width || in->height != out->height)
        return ENGINE_ERR_SIZE;
    if (in->layout != out->layout)
        return ENGINE_ERR_FORMAT;
    if (face->smoothAmount < 1 && face->coarseLift < 1 && face->curveGain < 1)
        return ENGINE_OK;
    const MaskPlane& mask = face->skinMask;
    if (!mask.data || mask.width < 1 || mask.height < 1 || face->maskScale < 1)
        return ENGINE_ERR_NO_MASK;
    // Region plane with a spare column and row.
    MaskPlane region;
    std::memset(&region, 0, sizeof region);
    EngineStatus st = planeCreate(face->mem, &region, mask.width + 1, mask.height + 1);
    if (st != ENGINE_OK)
        return st;
    std::memset(region.data, 0, size_t(region.stride) * (mask.height + 1));
    region.width = mask.width;
    region.height = mask.height;
    SmoothSettings* settings = static_cast<SmoothSettings*>(memAlloc(face->mem, int32_t(sizeof(SmoothSettings))));
    if (!settings) {
        planeFree(face->mem, &region);
        return ENGINE_ERR_NO_MEMORY;
    }
    std::memset(settings, 0, sizeof *settings);
    maskClearMarkBit(&face->skinMask);
    if (face->flags & BEAUTY_FACE_WHOLE_IMAGE) {
        // The whole mask is one region, its box the whole plane: neither grown
        // nor narrowed to the mask's region of interest.
        copyRows(region.data, region.stride, mask.data, mask.stride, mask.width, mask.height);
        st = smoothRegionBox(face, in, out, &region, PlaneBox{0, 0, mask.width, mask.height}, settings);
    } else {
        // Connected skin regions one at a time; each is marked in the mask.
        int32_t row = mask.top;
        while (st == ENGINE_OK && maskNextRegion(face->mem, &face->skinMask, &region, &row, nullptr) > 0)
            st = smoothMaskRegion(face, in, out, &region, settings);
    }
    if (st == ENGINE_OK)
        maskClearMarkBit(&face->skinMask);
    memFree(face->mem, settings);
    planeFree(face->mem, &region);
    return st;
}
