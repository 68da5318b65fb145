// Input preparation: the caller's image becomes the working plane (8-bit luma
// at the working size) and the window mask, which keeps windows off pixels
// whose chroma is not skin-like.
#include <cmath>
#include <cstring>
#include <vector>

#include "det_state.h"
#include "engine_kit.h"

namespace {

// Source index and Q16 fraction of a Q16 sample position, clamped to the
// plane: before the first sample index 0 with weight 0, at or past the last
// sample the last two with weight 1.0.
inline void samplePos(int64_t pos, int32_t n, int32_t* i, int32_t* frac)
{
    if (n < 2) {
        *i = 0;
        *frac = 0;
        return;
    }
    if (pos < 0) {
        *i = 0;
        *frac = 0;
        return;
    }
    int32_t idx = static_cast<int32_t>(pos >> 16);
    if (idx >= n - 1) {
        *i = n - 2;
        *frac = 0x10000;
        return;
    }
    *i = idx;
    *frac = static_cast<int32_t>(pos & 0xffff);
}

inline uint8_t bilinear(const uint8_t* r0, const uint8_t* r1, int32_t i0, int32_t i1, int32_t fx, int32_t fy)
{
    const int64_t top = static_cast<int64_t>(r0[i0]) * (0x10000 - fx) + static_cast<int64_t>(r0[i1]) * fx;
    const int64_t bot = static_cast<int64_t>(r1[i0]) * (0x10000 - fx) + static_cast<int64_t>(r1[i1]) * fx;
    const int64_t v = (top * (0x10000 - fy) + bot * fy + (static_cast<int64_t>(1) << 31)) >> 32;
    return static_cast<uint8_t>(v > 255 ? 255 : v);
}

}  // namespace

bool detSkinChroma(int32_t U, int32_t V)
{
    return U * 1816 - V * 1437 <= 48512 && U * 587 + V * 1437 >= 254847;
}

// The packed Y0 U Y1 V branch: luma and mask in one pass.
static void detLumaMaskYuy2(DetState* st, int32_t t)
{
    const OffscreenImage& in = st->input;
    const uint8_t* src = in.plane[0];
    const int32_t pitch = in.pitch[0];
    const int64_t start = (t >> 1) - 32768;
    for (int32_t y = 0; y < st->H; ++y) {
        int32_t j, fy;
        samplePos(start + static_cast<int64_t>(y) * t, in.height, &j, &fy);
        const uint8_t* r0 = src + static_cast<int64_t>(j) * pitch;
        const uint8_t* r1 = r0 + (in.height > 1 ? pitch : 0);
        uint8_t* out = st->plane->data + static_cast<int64_t>(y) * st->plane->rowStep;
        for (int32_t x = 0; x < st->W; ++x) {
            int32_t i, fx;
            samplePos(start + static_cast<int64_t>(x) * t, in.width, &i, &fx);
            const int32_t i1 = in.width > 1 ? i + 1 : i;
            out[x] = bilinear(r0, r1, 2 * i, 2 * i1, fx, fy);
            if (((x | y) & 1) == 0) {
                const uint8_t* g = r0 + 4 * (i / 2);
                if (!detSkinChroma(g[1], g[3]))
                    st->mask[static_cast<int64_t>(y / 2) * st->maskStride + x / 2] = 0;
            }
        }
    }
}

// Three-plane input (and luma-only input when chroma is null).
static void detLumaMaskPlanar(DetState* st, int32_t t, int32_t chromaRowShift)
{
    const OffscreenImage& in = st->input;
    const int64_t start = (t >> 1) - 32768;
    const bool chroma = chromaRowShift >= 0 && in.plane[1] && in.plane[2];
    // Luma-only input (a shift of -1) has no chroma rows to count.
    const int32_t cw = (in.width + 1) / 2, ch = chroma ? (in.height + (1 << chromaRowShift) - 1) >> chromaRowShift : 0;
    for (int32_t y = 0; y < st->H; ++y) {
        const int64_t py = start + static_cast<int64_t>(y) * t;
        int32_t j, fy;
        samplePos(py, in.height, &j, &fy);
        const uint8_t* r0 = in.plane[0] + static_cast<int64_t>(j) * in.pitch[0];
        const uint8_t* r1 = r0 + (in.height > 1 ? in.pitch[0] : 0);
        uint8_t* out = st->plane->data + static_cast<int64_t>(y) * st->plane->rowStep;
        int32_t cj = 0, cfy = 0;
        if (chroma)
            samplePos(chromaRowShift ? (py - 32768) / 2 : py, ch, &cj, &cfy);
        for (int32_t x = 0; x < st->W; ++x) {
            const int64_t px = start + static_cast<int64_t>(x) * t;
            int32_t i, fx;
            samplePos(px, in.width, &i, &fx);
            out[x] = bilinear(r0, r1, i, in.width > 1 ? i + 1 : i, fx, fy);
            if (chroma && ((x | y) & 1) == 0) {
                int32_t ci, cfx;
                samplePos((px - 32768) / 2, cw, &ci, &cfx);
                const int32_t ci1 = cw > 1 ? ci + 1 : ci;
                const int32_t cj1 = ch > 1 ? 1 : 0;
                const uint8_t* u0 = in.plane[1] + static_cast<int64_t>(cj) * in.pitch[1];
                const uint8_t* v0 = in.plane[2] + static_cast<int64_t>(cj) * in.pitch[2];
                const uint8_t U = bilinear(u0, u0 + cj1 * in.pitch[1], ci, ci1, cfx, cfy);
                const uint8_t V = bilinear(v0, v0 + cj1 * in.pitch[2], ci, ci1, cfx, cfy);
                if (!detSkinChroma(U, V))
                    st->mask[static_cast<int64_t>(y / 2) * st->maskStride + x / 2] = 0;
            }
        }
    }
}

// Separable smoothing with a symmetric kernel (taps sum to about 2048; sums
// shifted right by 11), edge pixels repeated. The plain form, kept as the
// reference of detSmoothPlane.
void detSmoothPlaneRef(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t w, int32_t h,
                           const int32_t* half, int32_t halfCount)
{
    const int32_t r = halfCount - 1;  // taps: half[0..r-1], half[r] centre, mirrored
    std::vector<int32_t> k(static_cast<size_t>(2 * r + 1));
    for (int32_t i = 0; i <= r; ++i)
        k[static_cast<size_t>(i)] = k[static_cast<size_t>(2 * r - i)] = half[i];
    std::vector<uint8_t> tmp(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = src + static_cast<int64_t>(y) * srcStep;
        for (int32_t x = 0; x < w; ++x) {
            int32_t acc = 0;
            for (int32_t t = -r; t <= r; ++t) {
                const int32_t xx = x + t < 0 ? 0 : (x + t >= w ? w - 1 : x + t);
                acc += k[static_cast<size_t>(t + r)] * row[xx];
            }
            const int32_t v = acc >> 11;
            tmp[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            int32_t acc = 0;
            for (int32_t t = -r; t <= r; ++t) {
                const int32_t yy = y + t < 0 ? 0 : (y + t >= h ? h - 1 : y + t);
                acc += k[static_cast<size_t>(t + r)] * tmp[static_cast<size_t>(yy) * w + x];
            }
            const int32_t v = acc >> 11;
            dst[static_cast<int64_t>(y) * dstStep + x] = static_cast<uint8_t>(v > 255 ? 255 : v);
        }
}

// The same smoothing, arranged for speed: each row is copied once with its
// edge pixels repeated, so the taps need no bounds tests, mirrored taps are
// added before the multiply, and both passes run tap by tap along whole rows
// (loops the compiler turns into vector code; built twice below, for the
// baseline instruction set and for AVX2). Integer sums in another order: the
// same bytes as detSmoothPlaneRef. padded holds w + 2r values, acc w, tmp w x h.
// Sums shifted right by 11 and clamped to a byte.
__attribute__((always_inline)) static inline void storeSmoothedRow(const int32_t* acc, uint8_t* out, int32_t w)
{
    for (int32_t x = 0; x < w; ++x) {
        const int32_t v = acc[x] >> 11;
        out[x] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
}

__attribute__((always_inline)) static inline void smoothBody(const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                                             int32_t dstStep, int32_t w, int32_t h,
                                                             const int32_t* half, int32_t r, int32_t* padded,
                                                             int32_t* acc, uint8_t* tmp)
{
    const int32_t centre = half[r];
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = src + static_cast<int64_t>(y) * srcStep;
        for (int32_t i = 0; i < r; ++i) {
            padded[i] = row[0];
            padded[w + r + i] = row[w - 1];
        }
        for (int32_t x = 0; x < w; ++x)
            padded[x + r] = row[x];
        const int32_t* c = padded + r;
        for (int32_t x = 0; x < w; ++x)
            acc[x] = centre * c[x];
        for (int32_t t = 1; t <= r; ++t) {
            const int32_t k = half[r - t];
            const int32_t* lo = c - t;
            const int32_t* hi = c + t;
            for (int32_t x = 0; x < w; ++x)
                acc[x] += k * (lo[x] + hi[x]);
        }
        storeSmoothedRow(acc, tmp + static_cast<int64_t>(y) * w, w);
    }
    const int32_t lastRow = h - 1;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* mid = tmp + static_cast<int64_t>(y) * w;
        for (int32_t x = 0; x < w; ++x)
            acc[x] = centre * mid[x];
        for (int32_t t = 1; t <= r; ++t) {
            const int32_t up = y - t < 0 ? 0 : y - t, down = y + t > lastRow ? lastRow : y + t;
            const uint8_t* a = tmp + static_cast<int64_t>(up) * w;
            const uint8_t* b = tmp + static_cast<int64_t>(down) * w;
            const int32_t k = half[r - t];
            for (int32_t x = 0; x < w; ++x)
                acc[x] += k * (a[x] + b[x]);
        }
        storeSmoothedRow(acc, dst + static_cast<int64_t>(y) * dstStep, w);
    }
}

static void smoothPlain(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t w, int32_t h,
                        const int32_t* half, int32_t r, int32_t* padded, int32_t* acc, uint8_t* tmp)
{
    smoothBody(src, srcStep, dst, dstStep, w, h, half, r, padded, acc, tmp);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) static void smoothAvx2(const uint8_t* src, int32_t srcStep, uint8_t* dst,
                                                       int32_t dstStep, int32_t w, int32_t h, const int32_t* half,
                                                       int32_t r, int32_t* padded, int32_t* acc, uint8_t* tmp)
{
    smoothBody(src, srcStep, dst, dstStep, w, h, half, r, padded, acc, tmp);
}
#endif

void detSmoothPlane(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t w, int32_t h,
                    const int32_t* half, int32_t halfCount, int32_t* rows, uint8_t* tmp)
{
    const int32_t r = halfCount - 1;
    int32_t* padded = rows;
    int32_t* acc = rows + w + 2 * r;
#if defined(__x86_64__) || defined(__i386__)
    if (engineCpuHasAvx2()) {
        smoothAvx2(src, srcStep, dst, dstStep, w, h, half, r, padded, acc, tmp);
        return;
    }
#endif
    smoothPlain(src, srcStep, dst, dstStep, w, h, half, r, padded, acc, tmp);
}

// The contrast-enhanced second plane, made from the working plane for packed
// and three-plane input alike: packed input is what the program hands in, and
// the second sweep over this plane finds medium-small faces the first misses.
void detContrastPlane(const uint8_t* src, int32_t srcStep, int32_t w, int32_t h, uint8_t* dst, int32_t dstStep,
                      uint8_t* planes, int32_t* rows)
{
    static const int32_t k27[14] = {5, 9, 14, 22, 32, 45, 61, 80, 99, 119, 137, 151, 161, 164};
    static const int32_t k21[11] = {22, 33, 47, 63, 82, 102, 123, 141, 156, 166, 169};
    // Combination of a pixel with its smoothed surround: the pixel's
    // difference from the surround is amplified by half (rises with the pixel
    // for a given surround).
    struct Table {
        uint8_t v[256 * 256];
        Table()
        {
            for (int32_t s = 0; s < 256; ++s)
                for (int32_t u = 0; u < 256; ++u) {
                    const int32_t c = u + (u - s) / 2;
                    v[s * 256 + u] = static_cast<uint8_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
                }
        }
    };
    static const Table table;
    // The caller's working buffers: the combined plane, its smoothing and
    // the smoothing's intermediate plane.
    const size_t n = static_cast<size_t>(w) * h;
    uint8_t* comb = planes;
    uint8_t* smooth2 = comb + n;
    uint8_t* tmp = smooth2 + n;
    // The first smoothing goes to comb and is combined in place.
    detSmoothPlane(src, srcStep, comb, w, w, h, k27, 14, rows, tmp);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* in = src + static_cast<int64_t>(y) * srcStep;
        uint8_t* row = comb + static_cast<size_t>(y) * w;
        for (int32_t x = 0; x < w; ++x)
            row[x] = table.v[row[x] * 256 + in[x]];
    }
    detSmoothPlane(comb, w, smooth2, w, w, h, k21, 11, rows, tmp);
    // Each pixel raised by |d / 255|^0.75 x 255 of its difference d from the
    // surround, at least 0: a value of the two bytes alone, so one table.
    struct Raised {
        float v[256 * 256];  // [combined x 256 + smoothed]
        Raised()
        {
            float lift[256];
            for (int32_t d = 0; d < 256; ++d)
                lift[d] = 255.0f * std::pow(static_cast<float>(d) / 255.0f, 0.75f);
            for (int32_t c = 0; c < 256; ++c)
                for (int32_t m = 0; m < 256; ++m) {
                    const int32_t d = c - m;
                    const float up = lift[d < 0 ? -d : d];
                    const float r = static_cast<float>(c) + (d < 0 ? -up : up);
                    v[c * 256 + m] = r < 0 ? 0.0f : r;
                }
        }
    };
    static const Raised raisedTable;
    auto raised = [&](size_t i) { return raisedTable.v[comb[i] * 256 + smooth2[i]]; };
    float peak = 0;
    for (size_t i = 0; i < n; ++i) {
        const float v = raised(i);
        peak = v > peak ? v : peak;
    }
    const float gain = peak > 0 ? 255.0f / peak : 0.0f;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* out = dst + static_cast<int64_t>(y) * dstStep;
        for (int32_t x = 0; x < w; ++x) {
            const float v = raised(static_cast<size_t>(y) * w + x) * gain + 0.5f;
            out[x] = static_cast<uint8_t>(v > 255.0f ? 255.0f : v);
        }
    }
}

static void detBuildFilteredPlanes(DetState* st)
{
    // Working buffers set aside at set-up: fresh blocks per call would cost
    // their page faults every time.
    detContrastPlane(st->plane->data, st->plane->rowStep, st->W, st->H, st->second->data, st->second->rowStep,
                     st->filterPlanes, st->filterRows);
    st->secondBuilt = true;
}

void detPrepareInput(DetState* st, int32_t mode)
{
    if (mode == 0) {
        // Only the level plane: the working plane resized to the current
        // level size through its integral (built once per call).
        fdResizeBilinear(st->resizeTable[0], st->plane, st->levelA[0],
                         reinterpret_cast<const int32_t*>(st->workSumH->data), DET_ROW, st->W, st->H, st->levelW,
                         st->levelH);
        return;
    }
    if (mode != 1)
        return;
    std::memset(st->mask, 1, static_cast<size_t>(st->maskStride) * ((st->Hs + 1) / 2));
    const int32_t t = static_cast<int32_t>(65536.0f * st->f + 0.5f);
    st->secondBuilt = false;
    switch (st->input.format) {
    case FORMAT_YUY2:
        detLumaMaskYuy2(st, t);
        if (st->scanFlag == 1)
            detBuildFilteredPlanes(st);
        break;
    case FORMAT_I420:
    case FORMAT_I422:
        detLumaMaskPlanar(st, t, st->input.format == FORMAT_I420 ? 1 : 0);
        if (st->scanFlag == 1)
            detBuildFilteredPlanes(st);
        break;
    case 0x701: detLumaMaskPlanar(st, t, -1); break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Plain resizes and conversions of 8-bit planes (off the detection path)
// ---------------------------------------------------------------------------

static bool planeOk(const DetPlane& p, int32_t bytesPerPixel)
{
    return p.data && p.width >= 1 && p.height >= 1 &&
           static_cast<int64_t>(p.stride) >= static_cast<int64_t>(p.width) * bytesPerPixel;
}

[[nodiscard]] static EngineStatus planeCheck(const DetPlane& p, int32_t bytesPerPixel)
{
    if (!p.data || p.width < 1 || p.height < 1)
        return ENGINE_ERR_NULL_ARG;
    return planeOk(p, bytesPerPixel) ? ENGINE_OK : ENGINE_ERR_SIZE;
}

// Q16 step from n source samples to m destination samples, and the first
// sample position (sample centres line up).
static void q16Step(int32_t n, int32_t m, int64_t* step, int64_t* start)
{
    *step = (static_cast<int64_t>(n) << 16) / m;
    *start = (*step >> 1) - 32768;
}

static uint8_t clampByte(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// A source plane of `bytesPerPixel` and luma, U and V planes where the chroma
// planes hold at least half the luma size, rounded up.
[[nodiscard]] static EngineStatus checkThreePlanes(const DetPlane& src, int32_t bytesPerPixel, const DetPlane& y,
                                                   const DetPlane& u, const DetPlane& v)
{
    EngineStatus s = planeCheck(src, bytesPerPixel);
    if (s == ENGINE_OK)
        s = planeCheck(y, 1);
    if (s == ENGINE_OK)
        s = planeCheck(u, 1);
    if (s == ENGINE_OK)
        s = planeCheck(v, 1);
    if (s != ENGINE_OK)
        return s;
    const int32_t cw = (y.width + 1) / 2, ch = (y.height + 1) / 2;
    if (u.width < cw || u.height < ch || v.width < cw || v.height < ch)
        return ENGINE_ERR_SIZE;
    return ENGINE_OK;
}

EngineStatus detResizeBgrToYuv(const DetPlane& bgr, const DetPlane& y, const DetPlane& u, const DetPlane& v)
{
    const EngineStatus s = checkThreePlanes(bgr, 3, y, u, v);
    if (s != ENGINE_OK)
        return s;
    int64_t tx, sx0, ty, sy0;
    q16Step(bgr.width, y.width, &tx, &sx0);
    q16Step(bgr.height, y.height, &ty, &sy0);
    for (int32_t r = 0; r < y.height; ++r) {
        int32_t j, fy;
        samplePos(sy0 + r * ty, bgr.height, &j, &fy);
        const uint8_t* r0 = bgr.data + static_cast<int64_t>(j) * bgr.stride;
        const uint8_t* r1 = r0 + (bgr.height > 1 ? bgr.stride : 0);
        for (int32_t c = 0; c < y.width; ++c) {
            int32_t i, fx;
            samplePos(sx0 + c * tx, bgr.width, &i, &fx);
            const int32_t i1 = bgr.width > 1 ? i + 1 : i;
            const int32_t B = bilinear(r0, r1, 3 * i, 3 * i1, fx, fy);
            const int32_t G = bilinear(r0, r1, 3 * i + 1, 3 * i1 + 1, fx, fy);
            const int32_t R = bilinear(r0, r1, 3 * i + 2, 3 * i1 + 2, fx, fy);
            const int32_t Y = (117 * B + 601 * G + 306 * R) >> 10;
            y.data[static_cast<int64_t>(r) * y.stride + c] = static_cast<uint8_t>(Y);
            if (((r | c) & 1) == 0) {
                u.data[static_cast<int64_t>(r / 2) * u.stride + c / 2] = clampByte(((B - Y) * 578 + 0x20000) >> 10);
                v.data[static_cast<int64_t>(r / 2) * v.stride + c / 2] = clampByte(((R - Y) * 730 + 0x20000) >> 10);
            }
        }
    }
    return ENGINE_OK;
}

EngineStatus detResizePlaneQ16(const DetPlane& src, const DetPlane& dst)
{
    EngineStatus s = planeCheck(src, 1);
    if (s == ENGINE_OK)
        s = planeCheck(dst, 1);
    if (s != ENGINE_OK)
        return s;
    int64_t tx, sx0, ty, sy0;
    q16Step(src.width, dst.width, &tx, &sx0);
    q16Step(src.height, dst.height, &ty, &sy0);
    for (int32_t r = 0; r < dst.height; ++r) {
        int32_t j, fy;
        samplePos(sy0 + r * ty, src.height, &j, &fy);
        const uint8_t* r0 = src.data + static_cast<int64_t>(j) * src.stride;
        const uint8_t* r1 = r0 + (src.height > 1 ? src.stride : 0);
        for (int32_t c = 0; c < dst.width; ++c) {
            int32_t i, fx;
            samplePos(sx0 + c * tx, src.width, &i, &fx);
            dst.data[static_cast<int64_t>(r) * dst.stride + c] = bilinear(r0, r1, i, src.width > 1 ? i + 1 : i, fx, fy);
        }
    }
    return ENGINE_OK;
}

// Source index of destination sample d with a Q10 step: the sample's centre
// (half-pixel offset), clamped to the plane.
static int32_t nearestIndex(int32_t d, int64_t step, int32_t n)
{
    const int64_t i = (d * step + (step >> 1)) >> 10;
    return static_cast<int32_t>(i < n ? i : n - 1);
}

EngineStatus detResizePlaneNearest(const DetPlane& src, const DetPlane& dst)
{
    EngineStatus s = planeCheck(src, 1);
    if (s == ENGINE_OK)
        s = planeCheck(dst, 1);
    if (s != ENGINE_OK)
        return s;
    const int64_t tx = (static_cast<int64_t>(src.width) << 10) / dst.width;
    const int64_t ty = (static_cast<int64_t>(src.height) << 10) / dst.height;
    for (int32_t r = 0; r < dst.height; ++r) {
        const uint8_t* row = src.data + static_cast<int64_t>(nearestIndex(r, ty, src.height)) * src.stride;
        for (int32_t c = 0; c < dst.width; ++c)
            dst.data[static_cast<int64_t>(r) * dst.stride + c] = row[nearestIndex(c, tx, src.width)];
    }
    return ENGINE_OK;
}

EngineStatus detYuy2ToPlanesNearest(const DetPlane& yuy2, const DetPlane& y, const DetPlane& u, const DetPlane& v)
{
    const EngineStatus s = checkThreePlanes(yuy2, 2, y, u, v);
    if (s != ENGINE_OK)
        return s;
    const int64_t tx = (static_cast<int64_t>(yuy2.width) << 10) / y.width;
    const int64_t ty = (static_cast<int64_t>(yuy2.height) << 10) / y.height;
    for (int32_t r = 0; r < y.height; ++r) {
        const uint8_t* row = yuy2.data + static_cast<int64_t>(nearestIndex(r, ty, yuy2.height)) * yuy2.stride;
        for (int32_t c = 0; c < y.width; ++c) {
            const int32_t sx = nearestIndex(c, tx, yuy2.width);
            y.data[static_cast<int64_t>(r) * y.stride + c] = row[2 * sx];
            if (((r | c) & 1) == 0) {
                // The group of two pixels holding the sample carries U then V;
                // a last odd pixel has no group of its own and uses the one before.
                int32_t g = sx / 2;
                if (4 * g + 3 >= 2 * yuy2.width)
                    g = g > 0 ? g - 1 : 0;
                const uint8_t* grp = row + 4 * g;
                if (4 * g + 3 < 2 * yuy2.width) {
                    u.data[static_cast<int64_t>(r / 2) * u.stride + c / 2] = grp[1];
                    v.data[static_cast<int64_t>(r / 2) * v.stride + c / 2] = grp[3];
                } else {
                    u.data[static_cast<int64_t>(r / 2) * u.stride + c / 2] = 128;
                    v.data[static_cast<int64_t>(r / 2) * v.stride + c / 2] = 128;
                }
            }
        }
    }
    return ENGINE_OK;
}

EngineStatus detContrastStretch(const DetPlane& img)
{
    const EngineStatus s = planeCheck(img, 1);
    if (s != ENGINE_OK)
        return s;
    int32_t lo = 255, hi = 0;
    for (int32_t r = 0; r < img.height; ++r)
        for (int32_t c = 0; c < img.width; ++c) {
            const int32_t p = img.data[static_cast<int64_t>(r) * img.stride + c];
            lo = p < lo ? p : lo;
            hi = p > hi ? p : hi;
        }
    if (hi <= lo)
        return ENGINE_OK;  // a flat image has no range to stretch
    uint8_t table[256];
    for (int32_t i = 0; i < 256; ++i)
        table[i] = clampByte(((i - lo) * 255 + (hi - lo) / 2) / (hi - lo));
    for (int32_t r = 0; r < img.height; ++r)
        for (int32_t c = 0; c < img.width; ++c) {
            uint8_t& p = img.data[static_cast<int64_t>(r) * img.stride + c];
            p = table[p];
        }
    return ENGINE_OK;
}
