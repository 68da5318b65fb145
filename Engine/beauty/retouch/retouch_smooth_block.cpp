// Block smoothing filter: per 8 x 8 (or 4 x 4) block of a pyramid level, a
// flat-block test that pulls low-variance blocks towards their mean (or the
// upsampled coarser level), else a weighted mean of displaced copies found by
// block matching, weighted by their block distance.
//
// Every read goes through a small working copy whose positions are clamped
// into the plane's buffer, and every write is clipped to it, so blocks that
// reach into narrow margins never leave the plane.
#include "retouch_smooth.h"

#include "engine_size.h"

#include <algorithm>
#include <atomic>
#include <sched.h>
#include <climits>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const uint8_t blockMatchWeights[64] = {
    16, 15, 14, 13, 12, 12, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 6, 5, 5, 5, 4, 4, 4, 4, 3,
    3,  3,  3,  3,  2,  2,  2,  2,  2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1,  1,  1,  1,  0,  0,  0,  0,  0, 0, 0, 0,
};

namespace {

// Largest working copy: the 8 x 8 window plus 3 rows and 4 columns each side.
constexpr int kMaxRadius = 3;
constexpr int kCopyCols = 8 + 2 * 4;
constexpr int kCopyRows = 8 + 2 * kMaxRadius;
constexpr int kMaxCandidates = (2 * kMaxRadius + 1) * (2 * kMaxRadius + 1) + 3 * kMaxRadius;

struct Plane {
    uint8_t* data;
    int32_t stride;
    int32_t width;   // buffer size
    int32_t height;
    int32_t ox;      // inner origin in the buffer
    int32_t oy;
    bool sign;       // signed samples (code 272)
};

Plane planeOf(const SamplePlane* p)
{
    Plane q;
    q.data = p->data;
    q.stride = p->stride;
    q.width = p->width;
    q.height = p->height;
    q.ox = p->marginLeft;
    q.oy = p->marginTop;
    q.sign = p->code == SAMPLE_S8;
    return q;
}

inline int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

inline int32_t readAt(const Plane& p, int32_t x, int32_t y)
{
    // x, y relative to the inner origin; clamped into the buffer.
    const int32_t bx = clampi(x + p.ox, 0, p.width - 1);
    const int32_t by = clampi(y + p.oy, 0, p.height - 1);
    const uint8_t v = p.data[int64_t(by) * p.stride + bx];
    return p.sign ? int32_t(int8_t(v)) : int32_t(v);
}

inline bool inside(const Plane& p, int32_t x, int32_t y)
{
    const int32_t bx = x + p.ox, by = y + p.oy;
    return bx >= 0 && by >= 0 && bx < p.width && by < p.height;
}

inline void writeAt(const Plane& p, int32_t x, int32_t y, int32_t v)
{
    if (!inside(p, x, y))
        return;
    v = p.sign ? clampi(v, -128, 127) : clampi(v, 0, 255);
    p.data[int64_t(y + p.oy) * p.stride + x + p.ox] = uint8_t(v);
}

// Working copy: rows x cols samples whose sample (0, 0) is plane position
// (x0, y0), as bytes: unsigned samples as they are, signed ones offset by 128
// (the differences and so the block distances stay the same; the weighted
// sums take the offset back out).
struct Window {
    uint8_t u[kCopyRows][kCopyCols];
    int32_t x0, y0;
};

void loadWindow(const Plane& p, int32_t x0, int32_t y0, int32_t cols, int32_t rows, Window* w)
{
    w->x0 = x0;
    w->y0 = y0;
    const bool fits = x0 + p.ox >= 0 && y0 + p.oy >= 0 && x0 + p.ox + cols <= p.width && y0 + p.oy + rows <= p.height;
    const uint8_t bias = p.sign ? 0x80 : 0;
    for (int32_t r = 0; r < rows; ++r) {
        if (fits) {
            // Rows are a few bytes long: copied in registers, not by a call.
            const uint8_t* src = p.data + int64_t(y0 + r + p.oy) * p.stride + x0 + p.ox;
            int32_t c = 0;
#if defined(__SSE2__)
            const __m128i flip = _mm_set1_epi8(char(bias));
            for (; c + 16 <= cols; c += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(w->u[r] + c),
                                 _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + c)), flip));
#endif
            for (; c < cols; ++c)
                w->u[r][c] = uint8_t(src[c] ^ bias);
        } else {
            for (int32_t c = 0; c < cols; ++c)
                w->u[r][c] = uint8_t(readAt(p, x0 + c, y0 + r) + (p.sign ? 128 : 0));
        }
    }
}

// The displacements a search of radius R tries, in search order, with their
// offsets in the working copy and whether they lie on the radius's ring.
struct SearchShape {
    int32_t count;
    int32_t dx[kMaxCandidates], dy[kMaxCandidates], offset[kMaxCandidates];
    bool ring[kMaxCandidates];
    constexpr explicit SearchShape(int32_t R) : count(0), dx(), dy(), offset(), ring()
    {
        constexpr int32_t order[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {1, -1}, {-1, 1}};
        if (R == 1) {
            for (const auto& o : order)
                add(o[0], o[1], R);
        } else if (R > 1) {
            for (int32_t y = -R; y <= R; ++y)
                for (int32_t x = -R; x <= R; ++x)
                    if (x || y)
                        add(x, y, R);
        }
    }
    constexpr void add(int32_t x, int32_t y, int32_t R)
    {
        dx[count] = x;
        dy[count] = y;
        offset[count] = y * kCopyCols + x;
        ring[count] = x == R || x == -R || y == R || y == -R;
        ++count;
    }
};
constexpr SearchShape kSearchShapes[kMaxRadius + 1] = {SearchShape(0), SearchShape(1), SearchShape(2),
                                                        SearchShape(3)};

// Flat-block test; 1 when the block counted as flat (and was written).
int32_t blockFlat(const Plane& in, const Plane& out, int32_t bx, int32_t by, int32_t bs, const Plane* guide,
                  int32_t gx, int32_t gy, int32_t mix, int64_t threshold)
{
    const int32_t off = (8 - bs) / 2;
    int64_t sum = 0, sum2 = 0;
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c) {
            const int64_t v = readAt(in, bx - off + c, by - off + r);
            sum += v;
            sum2 += v * v;
        }
    const int64_t var = 64 * sum2 - sum * sum;
    if (var > threshold * 4096)
        return 0;
    if (!guide) {
        const int32_t mean = int32_t((sum + 32) >> 6);
        for (int32_t r = 0; r < bs; ++r)
            for (int32_t c = 0; c < bs; ++c) {
                const int32_t p = readAt(out, bx + c, by + r);
                writeAt(out, bx + c, by + r, (mean * 256 + (p - mean) * mix + 128) >> 8);
            }
        return 1;
    }
    if (in.sign)
        return 1;  // a guided difference band stays as it is
    const int32_t half = bs / 2;
    int32_t g[5][5];
    for (int32_t r = 0; r <= half; ++r)
        for (int32_t c = 0; c <= half; ++c)
            g[r][c] = readAt(*guide, gx + c, gy + r);
    for (int32_t k = 0; k < half; ++k)
        for (int32_t j = 0; j < half; ++j) {
            const int32_t g0 = g[k][j], g1 = g[k][j + 1], h0 = g[k + 1][j], h1 = g[k + 1][j + 1];
            int32_t t[2][2];
            t[0][0] = g0;
            t[0][1] = (g0 + g1 + 1) >> 1;
            t[1][0] = (g0 + h0 + 1) >> 1;
            t[1][1] = bs == 4 ? (g0 + g1 + h0 + h1 + 2) >> 2 : (h0 + h1 + 2 + 2 * ((g0 + g1 + 1) >> 1)) >> 2;
            for (int32_t a = 0; a < 2; ++a)
                for (int32_t b = 0; b < 2; ++b) {
                    const int32_t x = bx + 2 * j + b, y = by + 2 * k + a;
                    const int32_t p = readAt(out, x, y);
                    writeAt(out, x, y, ((p - t[a][b]) * mix + t[a][b] * 256 + 128) >> 8);
                }
        }
    return 1;
}

// The search's displacements as offsets in a plane of a given stride, made
// once per filtered plane: the working copy's own offsets are for its stride.
struct PlaneOffsets {
    int32_t offset[kMaxCandidates];
};

void planeOffsetsFor(const SearchShape& shape, int32_t stride, PlaneOffsets* o)
{
    for (int32_t i = 0; i < shape.count; ++i)
        o->offset[i] = shape.dy[i] * stride + shape.dx[i];
}

void blockMatch(const Plane& in, const Plane& out, int32_t bx, int32_t by, const BlockFilterParams& prm, int32_t w,
                const PlaneOffsets& direct)
{
    const int32_t bs = prm.blockSize;
    const int32_t off = (8 - bs) / 2;
    const int32_t R = prm.searchRadius, r = prm.searchRadius + prm.extendSteps;
    const int32_t rc = (r + 3) & ~3;
    const SearchShape& shape = kSearchShapes[R >= 0 && R <= kMaxRadius ? R : 0];
    // Unsigned samples whose whole search area lies in the buffer are read
    // where they are; anything else goes through the working copy. Either
    // way every read comes before the block's write, as with the copy.
    const int32_t x0 = bx - off - rc, y0 = by - off - r, cols = 8 + 2 * rc, rows = 8 + 2 * r;
    const bool inPlace = !in.sign && x0 + in.ox >= 0 && y0 + in.oy >= 0 && x0 + in.ox + cols <= in.width &&
                         y0 + in.oy + rows <= in.height;
    Window win;
    const uint8_t* base;
    int32_t stride;
    const int32_t* shapeOffsets;
    if (inPlace) {
        stride = in.stride;
        base = in.data + int64_t(y0 + in.oy) * stride + x0 + in.ox;
        shapeOffsets = direct.offset;
    } else {
        loadWindow(in, x0, y0, cols, rows, &win);
        stride = kCopyCols;
        base = &win.u[0][0];
        shapeOffsets = shape.offset;
    }
    const int32_t ax = rc, ay = r;  // test window origin inside the search area
    const uint8_t* test = base + int64_t(ay) * stride + ax;

    // Weights by block distance: index (cost * m + 8192) >> 14 into the
    // table, whose entries are 0 from 56 on and not before. So a candidate
    // counts exactly when cost * m + 8192 stays below 56 << 14, that is when
    // its cost is below `limit`, and then the product fits 32 bits.
    const uint32_t m = (uint32_t(prm.matchScale) * 256u + uint32_t(w) / 2u) / uint32_t(w);
    constexpr uint32_t kZeroFrom = (56u << 14) - 8192u;
    const uint32_t limit = m == 0 ? UINT32_MAX : (kZeroFrom + m - 1u) / m;
    const uint8_t* own = test + int64_t(off) * stride + off;
    int32_t wt[kMaxCandidates];
    const uint8_t* blocks[kMaxCandidates];
    int32_t kept = 0;
    int32_t W = 0;
    auto consider = [&](uint32_t cost, int32_t offset) {
        if (cost >= limit)
            return;
        const int32_t weight = blockMatchWeights[(cost * m + 8192u) >> 14];
        wt[kept] = weight;
        blocks[kept] = own + offset;
        W += weight;
        ++kept;
    };

    // Candidates in search order: the block itself, the search shape, then
    // the extension steps. The shape's distances are computed together
    // against the test window.
    uint32_t costs[kMaxCandidates];
    consider(0, 0);
    smoothWindowCostsBytes(test, stride, shapeOffsets, shape.count, costs);
    for (int32_t i = 0; i < shape.count; ++i)
        consider(costs[i], shapeOffsets[i]);
    if (prm.extendSteps > 0) {
        // The extension starts from the cheapest displacement on the ring.
        int32_t cx = 0, cy = 0;
        uint32_t ringCost = uint32_t(INT_MAX);
        for (int32_t i = 0; i < shape.count; ++i)
            if (shape.ring[i] && costs[i] < ringCost) {
                ringCost = costs[i];
                cx = shape.dx[i];
                cy = shape.dy[i];
            }
        int32_t offsets[3];
        for (int32_t step = 0; step < prm.extendSteps; ++step) {
            cx += (cx > 0) - (cx < 0);
            cy += (cy > 0) - (cy < 0);
            const int32_t adx = cx < 0 ? -cx : cx, ady = cy < 0 ? -cy : cy;
            int32_t pos[3][2] = {{cx, cy}, {0, 0}, {0, 0}};
            if (ady < adx) {
                pos[1][0] = cx; pos[1][1] = cy - 1;
                pos[2][0] = cx; pos[2][1] = cy + 1;
            } else if (adx < ady) {
                pos[1][0] = cx - 1; pos[1][1] = cy;
                pos[2][0] = cx + 1; pos[2][1] = cy;
            } else {
                pos[1][0] = cx >= 0 ? cx - 1 : cx + 1; pos[1][1] = cy;
                pos[2][0] = cx; pos[2][1] = cy >= 0 ? cy - 1 : cy + 1;
            }
            for (int32_t k = 0; k < 3; ++k)
                offsets[k] = pos[k][1] * stride + pos[k][0];
            uint32_t stepCosts[3];
            smoothWindowCostsBytes(test, stride, offsets, 3, stepCosts);
            int32_t bi = 0;
            for (int32_t k = 0; k < 3; ++k) {
                consider(stepCosts[k], offsets[k]);
                if (stepCosts[k] < stepCosts[bi])
                    bi = k;
            }
            cx = pos[bi][0];
            cy = pos[bi][1];
        }
    }
    const int32_t mix = prm.mix;
    const int32_t bias = in.sign ? 128 : 0;
    // Weighted sums candidate by candidate (at most 64 x 16 x 255 each: 32 bits hold them).
    int32_t sums[64];
    smoothAccumulateBytes(blocks, wt, kept, bs, stride, bias, sums);
    // The block's own samples as the mix takes them.
    int16_t ownWide[64];
    for (int32_t y = 0; y < bs; ++y)
        for (int32_t x = 0; x < bs; ++x)
            ownWide[y * bs + x] = int16_t(int32_t(own[int64_t(y) * stride + x]) - bias);
    uint8_t result[64];
    smoothBlockMeanMix(sums, bs, int32_t(W), kept, in.sign, mix, ownWide, bs, result);
    if (inside(out, bx, by) && inside(out, bx + bs - 1, by + bs - 1)) {
        // Constant-size copies (blocks are 8 or 4 wide), inlined rather than called.
        for (int32_t y = 0; y < bs; ++y) {
            uint8_t* dst = out.data + int64_t(by + y + out.oy) * out.stride + bx + out.ox;
            if (bs == 8)
                std::memcpy(dst, result + y * 8, 8);
            else
                std::memcpy(dst, result + y * 4, 4);
        }
    } else {
        for (int32_t y = 0; y < bs; ++y)
            for (int32_t x = 0; x < bs; ++x)
                if (inside(out, bx + x, by + y))
                    out.data[int64_t(by + y + out.oy) * out.stride + bx + x + out.ox] = result[y * bs + x];
    }
}

} // namespace

template <typename T>
static uint32_t windowCostRefOf(const T* a, const T* b, int32_t stride)
{
    uint32_t sad = 0;
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c) {
            const int32_t d = int32_t(a[int64_t(r) * stride + c]) - int32_t(b[int64_t(r) * stride + c]);
            sad += uint32_t(d < 0 ? -d : d);
        }
    return (sad * sad) >> 6;
}

uint32_t smoothWindowCostRef(const int16_t* a, const int16_t* b, int32_t stride)
{
    return windowCostRefOf(a, b, stride);
}

uint32_t smoothWindowCost(const int16_t* a, const int16_t* b, int32_t stride)
{
#if defined(__SSE2__)
    const __m128i ones = _mm_set1_epi16(1);
    __m128i total = _mm_setzero_si128();
    for (int32_t r = 0; r < 8; ++r) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + int64_t(r) * stride));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + int64_t(r) * stride));
        const __m128i d = _mm_sub_epi16(va, vb);
        const __m128i ad = _mm_max_epi16(d, _mm_sub_epi16(_mm_setzero_si128(), d));
        total = _mm_add_epi32(total, _mm_madd_epi16(ad, ones));
    }
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(1, 0, 3, 2)));
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(2, 3, 0, 1)));
    const uint32_t sad = uint32_t(_mm_cvtsi128_si32(total));
    return (sad * sad) >> 6;
#else
    return smoothWindowCostRef(a, b, stride);
#endif
}

void smoothAccumulateRef(const int16_t* const* blocks, const int32_t* weights, int32_t n, int32_t bs, int32_t stride,
                         int32_t* sums)
{
    for (int32_t k = 0; k < bs * bs; ++k)
        sums[k] = 0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t y = 0; y < bs; ++y)
            for (int32_t x = 0; x < bs; ++x)
                sums[y * bs + x] += weights[i] * blocks[i][int64_t(y) * stride + x];
}

void smoothAccumulate(const int16_t* const* blocks, const int32_t* weights, int32_t n, int32_t bs, int32_t stride,
                      int32_t* sums)
{
#if defined(__SSE2__)
    if (bs != 4 && bs != 8) {
        smoothAccumulateRef(blocks, weights, n, bs, stride, sums);
        return;
    }
    // Two candidates per step: their samples interleaved in 16-bit pairs and
    // multiplied by the weight pair with pmaddwd, which sums each pair into a
    // 32-bit lane exactly.
    __m128i acc[16];
    for (__m128i& a : acc)
        a = _mm_setzero_si128();
    for (int32_t i = 0; i < n; i += 2) {
        const bool pair = i + 1 < n;
        const int16_t* a = blocks[i];
        const int16_t* b = pair ? blocks[i + 1] : blocks[i];
        const uint32_t wa = uint32_t(weights[i]) & 0xFFFFu, wb = pair ? uint32_t(weights[i + 1]) & 0xFFFFu : 0u;
        const __m128i w = _mm_set1_epi32(int32_t(wa | wb << 16));
        for (int32_t y = 0; y < bs; ++y) {
            if (bs == 8) {
                const __m128i ra = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + int64_t(y) * stride));
                const __m128i rb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + int64_t(y) * stride));
                acc[2 * y] = _mm_add_epi32(acc[2 * y], _mm_madd_epi16(_mm_unpacklo_epi16(ra, rb), w));
                acc[2 * y + 1] = _mm_add_epi32(acc[2 * y + 1], _mm_madd_epi16(_mm_unpackhi_epi16(ra, rb), w));
            } else {
                const __m128i ra = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + int64_t(y) * stride));
                const __m128i rb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + int64_t(y) * stride));
                acc[y] = _mm_add_epi32(acc[y], _mm_madd_epi16(_mm_unpacklo_epi16(ra, rb), w));
            }
        }
    }
    for (int32_t k = 0; k < bs * bs / 4; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * k), acc[k]);
#else
    smoothAccumulateRef(blocks, weights, n, bs, stride, sums);
#endif
}

void smoothBlockMeanMixRef(const int32_t* sums, int32_t bs, int32_t W, int32_t kept, bool sign, int32_t mix,
                           const int16_t* src, int32_t srcStride, uint8_t* out)
{
    for (int32_t y = 0; y < bs; ++y)
        for (int32_t x = 0; x < bs; ++x) {
            const int64_t acc = sums[y * bs + x];
            int32_t mean;
            if (sign)
                mean = int32_t((acc + W / 2) / W);
            else if (kept <= 16)
                mean = int32_t((uint64_t(acc + W / 2) * uint64_t(65535 / W)) >> 16);
            else
                mean = int32_t((acc + W / 2) / W);
            const int32_t v = ((src[int64_t(y) * srcStride + x] - mean) * mix + mean * 256 + 128) >> 8;
            out[y * bs + x] = uint8_t(sign ? clampi(v, -128, 127) : clampi(v, 0, 255));
        }
}

void smoothBlockMeanMix(const int32_t* sums, int32_t bs, int32_t W, int32_t kept, bool sign, int32_t mix,
                        const int16_t* src, int32_t srcStride, uint8_t* out)
{
#if defined(__SSE2__)
    // Exact forms of the reference's integer arithmetic: the sums stay below
    // 2^24 in magnitude (at most 49 candidates x 16 x 255), so a single-precision
    // quotient truncated towards zero is the integer quotient; the reciprocal
    // product stays below 2^33 and is taken in 64-bit lanes.
    if ((bs != 4 && bs != 8) || W < 1 || W > 65535 || mix < 0 || mix > 256) {
        smoothBlockMeanMixRef(sums, bs, W, kept, sign, mix, src, srcStride, out);
        return;
    }
    const bool reciprocal = !sign && kept <= 16;
    const __m128i half = _mm_set1_epi32(W / 2);
    const __m128 wf = _mm_set1_ps(float(W));
    const __m128i recip = _mm_set1_epi32(65535 / W);
    const __m128i lowMask = _mm_set1_epi64x(0xFFFFFFFF);
    const __m128i mixPair = _mm_set1_epi32(int32_t(uint32_t(mix) | 256u << 16));
    const __m128i round = _mm_set1_epi32(128);
    for (int32_t k = 0; k < bs * bs; k += 8) {
        __m128i means[2];
        for (int32_t h = 0; h < 2; ++h) {
            const __m128i a = _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + k + 4 * h)), half);
            if (reciprocal) {
                const __m128i even = _mm_srli_epi64(_mm_mul_epu32(a, recip), 16);
                const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(a, 32), recip), 16);
                means[h] = _mm_or_si128(_mm_and_si128(even, lowMask), _mm_slli_epi64(odd, 32));
            } else {
                means[h] = _mm_cvttps_epi32(_mm_div_ps(_mm_cvtepi32_ps(a), wf));
            }
        }
        // Eight source samples: one row of an 8 x 8 block or two rows of a 4 x 4 one.
        __m128i s16;
        if (bs == 8) {
            s16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + int64_t(k / 8) * srcStride));
        } else {
            const int64_t row = k / 4;
            s16 = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + row * srcStride)),
                                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + (row + 1) * srcStride)));
        }
        const __m128i m16 = _mm_packs_epi32(means[0], means[1]);
        const __m128i d16 = _mm_sub_epi16(s16, m16);
        // (src - mean) * mix + mean * 256 per lane, from (d, mean) pairs.
        __m128i v0 = _mm_madd_epi16(_mm_unpacklo_epi16(d16, m16), mixPair);
        __m128i v1 = _mm_madd_epi16(_mm_unpackhi_epi16(d16, m16), mixPair);
        v0 = _mm_srai_epi32(_mm_add_epi32(v0, round), 8);
        v1 = _mm_srai_epi32(_mm_add_epi32(v1, round), 8);
        const __m128i v16 = _mm_packs_epi32(v0, v1);
        const __m128i v8 = sign ? _mm_packs_epi16(v16, v16) : _mm_packus_epi16(v16, v16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), v8);
    }
#else
    smoothBlockMeanMixRef(sums, bs, W, kept, sign, mix, src, srcStride, out);
#endif
}

void smoothWidenRowRef(const uint8_t* src, int16_t* dst, int32_t count, bool sign)
{
    for (int32_t c = 0; c < count; ++c)
        dst[c] = int16_t(sign ? int32_t(int8_t(src[c])) : int32_t(src[c]));
}

void smoothWidenRow(const uint8_t* src, int16_t* dst, int32_t count, bool sign)
{
#if defined(__SSE2__)
    int32_t c = 0;
    const __m128i zero = _mm_setzero_si128();
    for (; c + 16 <= count; c += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + c));
        const __m128i ext = sign ? _mm_cmpgt_epi8(zero, v) : zero;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + c), _mm_unpacklo_epi8(v, ext));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + c + 8), _mm_unpackhi_epi8(v, ext));
    }
    smoothWidenRowRef(src + c, dst + c, count - c, sign);
#else
    smoothWidenRowRef(src, dst, count, sign);
#endif
}

uint32_t smoothWindowCostBytesRef(const uint8_t* a, const uint8_t* b, int32_t stride)
{
    return windowCostRefOf(a, b, stride);
}

uint32_t smoothWindowCostBytes(const uint8_t* a, const uint8_t* b, int32_t stride)
{
#if defined(__SSE2__)
    // Two rows per psadbw.
    __m128i total = _mm_setzero_si128();
    for (int32_t r = 0; r < 8; r += 2) {
        const int64_t o0 = int64_t(r) * stride, o1 = o0 + stride;
        const __m128i va = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + o0)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + o1)));
        const __m128i vb = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + o0)),
                                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + o1)));
        total = _mm_add_epi64(total, _mm_sad_epu8(va, vb));
    }
    const uint32_t sad = uint32_t(_mm_cvtsi128_si32(total)) + uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(total, 8)));
    return (sad * sad) >> 6;
#else
    return smoothWindowCostBytesRef(a, b, stride);
#endif
}

void smoothWindowCostsBytesRef(const uint8_t* a, int32_t stride, const int32_t* offsets, int32_t n, uint32_t* costs)
{
    for (int32_t i = 0; i < n; ++i)
        costs[i] = smoothWindowCostBytesRef(a, a + offsets[i], stride);
}

void smoothWindowCostsBytes(const uint8_t* a, int32_t stride, const int32_t* offsets, int32_t n, uint32_t* costs)
{
#if defined(__SSE2__)
    // The test window's rows stay in registers, two rows per psadbw, for
    // every candidate.
    __m128i rows[4];
    for (int32_t k = 0; k < 4; ++k) {
        const int64_t o0 = int64_t(2 * k) * stride, o1 = o0 + stride;
        rows[k] = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + o0)),
                                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + o1)));
    }
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* b = a + offsets[i];
        __m128i total = _mm_setzero_si128();
        for (int32_t k = 0; k < 4; ++k) {
            const int64_t o0 = int64_t(2 * k) * stride, o1 = o0 + stride;
            const __m128i vb = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + o0)),
                                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + o1)));
            total = _mm_add_epi64(total, _mm_sad_epu8(rows[k], vb));
        }
        const uint32_t sad =
            uint32_t(_mm_cvtsi128_si32(total)) + uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(total, 8)));
        costs[i] = (sad * sad) >> 6;
    }
#else
    smoothWindowCostsBytesRef(a, stride, offsets, n, costs);
#endif
}

void smoothAccumulateBytesRef(const uint8_t* const* blocks, const int32_t* weights, int32_t n, int32_t bs,
                              int32_t stride, int32_t bias, int32_t* sums)
{
    for (int32_t k = 0; k < bs * bs; ++k)
        sums[k] = 0;
    for (int32_t i = 0; i < n; ++i)
        for (int32_t y = 0; y < bs; ++y)
            for (int32_t x = 0; x < bs; ++x)
                sums[y * bs + x] += weights[i] * (int32_t(blocks[i][int64_t(y) * stride + x]) - bias);
}

void smoothAccumulateBytes(const uint8_t* const* blocks, const int32_t* weights, int32_t n, int32_t bs,
                           int32_t stride, int32_t bias, int32_t* sums)
{
#if defined(__SSE2__)
    if (bs != 4 && bs != 8) {
        smoothAccumulateBytesRef(blocks, weights, n, bs, stride, bias, sums);
        return;
    }
    // Two candidates per step: their bytes interleaved, widened to 16-bit
    // pairs and multiplied by the weight pair with pmaddwd, which sums each
    // pair into a 32-bit lane exactly. The offset comes out once at the end,
    // as bias times the weight total.
    const __m128i zero = _mm_setzero_si128();
    __m128i acc[16];
    for (__m128i& a : acc)
        a = zero;
    int32_t total = 0;
    for (int32_t i = 0; i < n; i += 2) {
        const bool pair = i + 1 < n;
        const uint8_t* a = blocks[i];
        const uint8_t* b = pair ? blocks[i + 1] : blocks[i];
        const uint32_t wa = uint32_t(weights[i]) & 0xFFFFu, wb = pair ? uint32_t(weights[i + 1]) & 0xFFFFu : 0u;
        total += weights[i] + (pair ? weights[i + 1] : 0);
        const __m128i w = _mm_set1_epi32(int32_t(wa | wb << 16));
        for (int32_t y = 0; y < bs; ++y) {
            if (bs == 8) {
                const __m128i ra = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + int64_t(y) * stride));
                const __m128i rb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + int64_t(y) * stride));
                const __m128i ab = _mm_unpacklo_epi8(ra, rb);
                acc[2 * y] = _mm_add_epi32(acc[2 * y], _mm_madd_epi16(_mm_unpacklo_epi8(ab, zero), w));
                acc[2 * y + 1] = _mm_add_epi32(acc[2 * y + 1], _mm_madd_epi16(_mm_unpackhi_epi8(ab, zero), w));
            } else {
                int32_t la, lb;
                std::memcpy(&la, a + int64_t(y) * stride, 4);
                std::memcpy(&lb, b + int64_t(y) * stride, 4);
                const __m128i ab = _mm_unpacklo_epi8(_mm_cvtsi32_si128(la), _mm_cvtsi32_si128(lb));
                acc[y] = _mm_add_epi32(acc[y], _mm_madd_epi16(_mm_unpacklo_epi8(ab, zero), w));
            }
        }
    }
    const __m128i offset = _mm_set1_epi32(int32_t(uint32_t(bias) * uint32_t(total)));
    for (int32_t k = 0; k < bs * bs / 4; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + 4 * k), _mm_sub_epi32(acc[k], offset));
#else
    smoothAccumulateBytesRef(blocks, weights, n, bs, stride, bias, sums);
#endif
}

uint32_t smoothBlockSad(const uint8_t* a, int32_t strideA, const uint8_t* b, int32_t strideB, uint32_t code)
{
    if (!a || !b || (code != SAMPLE_U8 && code != SAMPLE_S8))
        return 0;
    uint32_t sad = 0;
    for (int32_t r = 0; r < 8; ++r)
        for (int32_t c = 0; c < 8; ++c) {
            const uint8_t pa = a[int64_t(r) * strideA + c], pb = b[int64_t(r) * strideB + c];
            const int32_t d = code == SAMPLE_S8 ? int32_t(int8_t(pa)) - int32_t(int8_t(pb)) : int32_t(pa) - int32_t(pb);
            sad += uint32_t(d < 0 ? -d : d);
        }
    return (sad * sad) >> 6;
}

void smoothBlockParams(const LevelFilterRequest* rq, BlockFilterParams* p)
{
    const bool luma = rq->plane == 0;
    const int32_t L = int32_t(rq->level);
    p->mix = int32_t(rq->mix);
    p->guide = rq->guide;
    p->blockSize = L >= 2 ? 4 : 8;
    p->searchRadius = 3;
    p->extendSteps = 0;
    p->flatFactor = 0;
    if (luma)
        p->matchScale = L >= 4 ? (5 * L - 10) * 8 : 40;
    else
        p->matchScale = L == 0 ? 20 : 40;
    const uint32_t f = rq->flags;
    if (f & SMOOTH_EXTENDED_SEARCH) {
        p->searchRadius = 1;
        p->extendSteps = 2;
        if (L <= 1) {
            p->matchScale = 20;
        } else {
            p->matchScale = 40;
            p->blockSize = 4;
        }
    }
    if (f & SMOOTH_SMALL_SEARCH) {
        p->searchRadius = 1;
        p->extendSteps = 0;
        p->matchScale = 2;
        if (L >= 2)
            p->blockSize = 4;
    }
    if (f & SMOOTH_FLAT_TEST) {
        static const int32_t lumaFlat[3] = {16, 8, 1};
        static const int32_t chromaFlat[3] = {4, 2, 1};
        p->flatFactor = L < 3 ? (luma ? lumaFlat[L] : chromaFlat[L]) : 0;
    }
    if (f & SMOOTH_NO_SEARCH)
        p->searchRadius = 0;
}

EngineStatus smoothLevelBlocks(memCtx ctx, const SamplePlane* in, const SmoothWeightMap* map,
                               const LevelFilterRequest* request, SamplePlane* out)
{
    if (!in || !map || !request || !out)
        return ENGINE_ERR_NULL_ARG;
    if (request->mix == 256 || request->flags == 0)
        return ENGINE_OK;
    if (!(request->flags & SMOOTH_LEVEL_ON))
        return ENGINE_ERR_FILTER_FLAGS;
    BlockFilterParams p;
    smoothBlockParams(request, &p);
    return smoothTiles(ctx, in, map, &p, out);
}

static int32_t floorLog2(int32_t v)
{
    int32_t s = 0;
    while (v > 1) {
        v >>= 1;
        ++s;
    }
    return s;
}

namespace {

// One filtering pass over a plane's blocks, cut into block rows.
struct TileRows {
    const Plane* in;
    const Plane* out;
    const SmoothWeightMap* map;
    const BlockFilterParams* p;
    const Plane* guide;
    PlaneOffsets direct;
    int32_t sx, sy, hx, hy;  // map scale (log2) and its rounding
    int32_t x0, y0;          // first block's position
    int32_t bs;
};

inline int32_t mapWeight(const TileRows& t, int32_t bx, int32_t by)
{
    const SmoothWeightMap* map = t.map;
    const int32_t my = clampi(((by + t.hy) >> t.sy) + map->border[1], 0, map->height - 1);
    const int32_t mx = clampi(((bx + t.hx) >> t.sx) + map->border[0], 0, map->width - 1);
    return map->data[int64_t(my) * map->stride + mx];
}

inline void tileBlock(const TileRows& t, int32_t row, int32_t c)
{
    const BlockFilterParams& p = *t.p;
    const int32_t by = t.y0 + row * t.bs, bx = t.x0 + c * t.bs;
    const int32_t w = mapWeight(t, bx, by);
    if (w == 0)
        return;
    if (p.flatFactor > 0) {
        if (blockFlat(*t.in, *t.out, bx, by, t.bs, t.guide, bx / 2, by / 2, p.mix, int64_t(p.flatFactor) * w))
            return;
    }
    if (p.searchRadius + p.extendSteps > 0)
        blockMatch(*t.in, *t.out, bx, by, p, w, t.direct);
}

// Filters block columns [c0, c1) of block row `row`, left to right.
void tileRow(const TileRows& t, int32_t row, int32_t c0, int32_t c1)
{
    for (int32_t c = c0; c < c1; ++c)
        tileBlock(t, row, c);
}

// Several threads on one plane. The pass works in place and a block reads up
// to two blocks around itself, across and down, and writes only itself. So a
// block must see the writes of the blocks before it in raster order that it
// reads, and none of those after it. With each block row run left to right by
// one thread, that holds when block c of row i starts only once row i - 1 has
// done its blocks up to c + 2 (or all of them):
// - what it reads of rows i - 1 and i - 2 is then written, as row i - 1 waited
//   likewise on row i - 2;
// - what it reads of rows i + 1 and i + 2 is not yet written, as row i + 1
//   can be at most at block c - 3 while row i is at block c.
// Rows are taken one at a time, in order, by whichever thread asks next: the
// caller and any helper that joins, so idle helpers join a pass as they come
// free and leave it when no row is left. Every order gives the bytes of the
// single pass.
struct alignas(64) RowProgress {
    std::atomic<int32_t> done;  // blocks of the row done, left to right
};

struct WaveShare {
    const TileRows* t;
    int32_t rows, cols, lead;  // lead: blocks the row above must be ahead
    RowProgress* progress;
    alignas(64) std::atomic<int32_t> nextRow{0};
};

void cpuPause()
{
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// Waits until row `row`'s progress reaches `need`; returns what it saw.
int32_t waitForRow(const WaveShare& s, int32_t row, int32_t need)
{
    const std::atomic<int32_t>& done = s.progress[row].done;
    int32_t seen = done.load(std::memory_order_acquire);
    for (int32_t spins = 0; seen < need; ++spins) {
        if (spins < 64)
            cpuPause();
        else
            sched_yield();
        seen = done.load(std::memory_order_acquire);
    }
    return seen;
}

void runWaveRow(const WaveShare& s, int32_t row)
{
    std::atomic<int32_t>& done = s.progress[row].done;
    int32_t above = row > 0 ? 0 : s.cols;  // progress of the row above as last seen
    for (int32_t c = 0; c < s.cols; ++c) {
        const int32_t need = std::min(c + s.lead, s.cols);
        if (above < need)
            above = waitForRow(s, row - 1, need);
        tileBlock(*s.t, row, c);
        done.store(c + 1, std::memory_order_release);
    }
}

// One thread's share: rows until none is left.
void waveJob(void* arg)
{
    WaveShare& s = *static_cast<WaveShare*>(arg);
    for (;;) {
        const int32_t row = s.nextRow.fetch_add(1, std::memory_order_relaxed);
        if (row >= s.rows)
            return;
        runWaveRow(s, row);
    }
}

// Below this many blocks to filter a plane stays on one thread.
std::atomic<int32_t> s_minWaveBlocks{kDefaultWaveBlocks};

// Runs the pass as a wavefront of rows when the plane is worth it and jobs may
// run on threads; false (nothing done) otherwise.
bool filterAsWave(memCtx ctx, const TileRows& t, int32_t rows, int32_t cols)
{
    constexpr int32_t kReach = 2;
    constexpr int32_t kMaxJoin = 8;
    if (smoothBandThreads() == 1 || rows < 2 || cols < kReach + 2)
        return false;
    int64_t total = 0;
    const int32_t threshold = s_minWaveBlocks.load();
    for (int32_t row = 0; row < rows && total < threshold; ++row)
        for (int32_t c = 0; c < cols; ++c)
            total += mapWeight(t, t.x0 + c * t.bs, t.y0 + row * t.bs) != 0;
    if (total < threshold)
        return false;
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, rows, int64_t(sizeof(RowProgress))) || bytes > INT32_MAX - 64)
        return false;
    void* raw = memAlloc(ctx, int32_t(bytes) + 64);
    if (!raw)
        return false;
    RowProgress* progress =
        reinterpret_cast<RowProgress*>((reinterpret_cast<uintptr_t>(raw) + 63) & ~uintptr_t(63));
    for (int32_t row = 0; row < rows; ++row)
        new (&progress[row]) RowProgress{};
    WaveShare share;
    share.t = &t;
    share.rows = rows;
    share.cols = cols;
    share.lead = kReach + 1;
    share.progress = progress;
    // As many threads as rows can be in flight at once, each lead blocks
    // behind the one above.
    const int32_t joiners = std::max(2, std::min({kMaxJoin, rows, cols / share.lead}));
    void* jobs[kMaxJoin];
    for (int32_t i = 0; i < joiners; ++i)
        jobs[i] = &share;
    const bool ran = smoothRunAtOnce(waveJob, jobs, joiners);
    if (!ran)
        waveJob(&share);  // no helpers: the same rows, in order, here
    memFree(ctx, raw);
    return true;
}

} // namespace

void smoothSetWaveMinimum(int32_t blocks)
{
    s_minWaveBlocks.store(blocks < 1 ? kDefaultWaveBlocks : blocks);
}

EngineStatus smoothTiles(memCtx ctx, const SamplePlane* inPlane, const SmoothWeightMap* map,
                         const BlockFilterParams* prm, SamplePlane* outPlane)
{
    if (!inPlane || !map || !prm || !outPlane || !inPlane->data || !outPlane->data || !map->data)
        return ENGINE_ERR_NULL_ARG;
    const Plane in = planeOf(inPlane);
    const Plane out = planeOf(outPlane);
    const int32_t innerW = inPlane->width - inPlane->marginLeft - inPlane->marginRight;
    const int32_t innerH = inPlane->height - inPlane->marginTop - inPlane->marginBottom;
    const int32_t bs = prm->blockSize == 4 ? 4 : 8;
    const int32_t shiftX = bs == 8 && (innerW % 8) < 4 ? 4 : 0;
    const int32_t shiftY = bs == 8 && (innerH % 8) < 4 ? 4 : 0;

    if (inPlane->data != outPlane->data) {
        for (int32_t y = -8; y < innerH + 8; ++y)
            for (int32_t x = -8; x < innerW + 8; ++x)
                if (inside(in, x, y) && inside(out, x, y))
                    out.data[int64_t(y + out.oy) * out.stride + x + out.ox] =
                        in.data[int64_t(y + in.oy) * in.stride + x + in.ox];
    }
    // The matcher's scratch lives on the stack here; the allocation keeps the
    // filter's failure contract when memory is short.
    void* scratch = memAlloc(ctx, 4096);
    if (!scratch)
        return ENGINE_ERR_NO_MEMORY;

    const int32_t sx = floorLog2(std::max(map->scaleX, 1)), sy = floorLog2(std::max(map->scaleY, 1));
    const int32_t hx = (1 << sx) >> 1, hy = (1 << sy) >> 1;
    Plane guide{};
    const bool haveGuide = prm->guide && prm->guide->data;
    if (haveGuide)
        guide = planeOf(prm->guide);
    const int32_t r = prm->searchRadius + prm->extendSteps;
    BlockFilterParams p = *prm;
    p.blockSize = bs;
    if (r > kMaxRadius) {
        // Wider searches do not fit the working copy: keep the radius inside it.
        p.extendSteps = std::max(0, std::min(p.extendSteps, kMaxRadius - std::min(p.searchRadius, kMaxRadius)));
        p.searchRadius = std::min(p.searchRadius, kMaxRadius);
    }
    TileRows t;
    t.in = &in;
    t.out = &out;
    t.map = map;
    t.p = &p;
    t.guide = haveGuide ? &guide : nullptr;
    planeOffsetsFor(kSearchShapes[p.searchRadius >= 0 && p.searchRadius <= kMaxRadius ? p.searchRadius : 0], in.stride,
                    &t.direct);
    t.sx = sx;
    t.sy = sy;
    t.hx = hx;
    t.hy = hy;
    t.x0 = -shiftX;
    t.y0 = -shiftY;
    t.bs = bs;
    const int32_t rows = (innerH + shiftY) / bs + 1, cols = (innerW + shiftX) / bs + 1;
    if (!filterAsWave(ctx, t, rows, cols)) {
        for (int32_t row = 0; row < rows; ++row)
            tileRow(t, row, 0, cols);
    }
    memFree(ctx, scratch);
    return ENGINE_OK;
}
