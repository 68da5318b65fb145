// AVX2 kernels. Every function here carries the avx2 target and is reached
// only through engineCpuHasAvx2(); the pixels a vector step cannot cover at the end
// of a row go through the same per-pixel code as the references.
#include "kernels_avx2.h"

#if ADJUST_HAVE_AVX2_KERNELS

#include "simd_avx2.h"
#include "spatial_internal.h"

#include <algorithm>
#include <cstring>

namespace adjust {

namespace {

using namespace avx2;

// Forced inlining lets the helpers and the per-pixel ops dissolve into the row loops, so vector
// arguments stay in registers and constants are set up outside the loops.
#define ADJUST_AVX2_INLINE ADJUST_AVX2 inline __attribute__((always_inline))

// Two 16-bit values per 32-bit lane, `lo` in the low half (both must fit in
// 16 bits), ready for _mm256_madd_epi16.
ADJUST_AVX2_INLINE __m256i pair16(__m256i lo, __m256i hi)
{
    // Mask 0xAA takes the odd 16-bit halves from the shifted `hi` and the even ones from `lo`. The
    // sign extension of a negative `lo` is thereby dropped without a mask: lo = -3, hi = 5 gives
    // 0x0005FFFD.
    return _mm256_blend_epi16(lo, _mm256_slli_epi32(hi, 16), 0xAA);
}

// The constant counterpart of pair16: madd of pair16(a, b) with coeffs(p, q) yields a * p + b * q
// in each 32-bit lane. Both numbers must fit in signed 16 bits. The unsigned casts avoid shifting
// a negative number, and the mask stops the sign bits of `lo` from overwriting `hi`.
ADJUST_AVX2_INLINE __m256i coeffs(int lo, int hi)
{
    return _mm256_set1_epi32(
        static_cast<int32_t>((static_cast<uint32_t>(hi) << 16) | (static_cast<uint32_t>(lo) & 0xFFFFu)));
}

// Runs a per-pixel operation on 32 pixels: `op(in, g, out)` turns widen
// group g of the three channel byte vectors into three vectors of 32-bit
// results, which are packed back (clamped to 0..255) and stored.
template <class Op>
ADJUST_AVX2_INLINE void mapBlock32(uint8_t* p, const BgrMasks& masks, const Op& op)
{
    // Clamping happens in two saturating steps, first to signed 16 bits and then to 0..255, which
    // gives the same bytes as one clamp: 40000 becomes 32767 and then 255, while -5 stays -5 and
    // then becomes 0.
    __m256i in[3];
    loadBgr32(p, masks, &in[0], &in[1], &in[2]);
    __m256i lo[3], hi[3], a[3], b[3];
    op(in, 0, a);
    op(in, 1, b);
    // Both packs work within 128-bit halves, and the widen groups are split the same way. Packing
    // groups 0 with 1 and 2 with 3 therefore restores pixel order with no permute; any other
    // pairing would shuffle pixels inside the block.
    for (int c = 0; c < 3; ++c)
        lo[c] = _mm256_packs_epi32(a[c], b[c]);
    op(in, 2, a);
    op(in, 3, b);
    for (int c = 0; c < 3; ++c)
        hi[c] = _mm256_packs_epi32(a[c], b[c]);
    storeBgr32(p, masks, _mm256_packus_epi16(lo[0], hi[0]), _mm256_packus_epi16(lo[1], hi[1]),
               _mm256_packus_epi16(lo[2], hi[2]));
}

// ---------------------------------------------------------------------------
// Contrast and saturation

template <bool PositiveSaturation>
struct ContrastSaturationOp {
    // False for contrast 0, in which case the vector path leaves out the curve altogether.
    bool hasContrast;
    __m256 k;
    // Holds -128 * saturation, the factor of c in the numerator of A[c] below.
    __m256i sat;
    __m256 hundredth;

    ADJUST_AVX2_INLINE void operator()(const __m256i in[3], int g, __m256i out[3]) const
    {
        const __m256i c64 = _mm256_set1_epi32(64), c127 = _mm256_set1_epi32(127);
        __m256i c[3], a[3];
        for (int ch = 0; ch < 3; ++ch) {
            __m256i v = widenGroup(in[ch], g);
            if (hasContrast) {
                // i -/+ trunc((64 - |i - centre|) k), centre 64 below 128 and 192 above.
                const __m256i upper = _mm256_cmpgt_epi32(v, c127);
                // The adjustment m runs from 0 at v = 0 and 128 up to 64 at the centres, so 0 and
                // 128 stay fixed for any k. For example, v = 100 gives m = 64 - 36 = 28 and
                // becomes 100 - trunc(28k); v = 200 gives m = 56 and becomes 200 + trunc(56k).
                const __m256i centre = _mm256_blendv_epi8(c64, _mm256_set1_epi32(192), upper);
                const __m256i m = _mm256_sub_epi32(c64, _mm256_abs_epi32(_mm256_sub_epi32(v, centre)));
                const __m256i d = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(m), k));
                v = _mm256_blendv_epi8(_mm256_sub_epi32(v, d), _mm256_add_epi32(v, d), upper);
                // A steep curve leaves the byte range (v = 64 with k above 1 goes negative), and
                // the saturation step needs the clipped value, so waiting for the final pack would
                // give different results.
                v = _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
            }
            c[ch] = v;
            // A[c] = trunc((50 - 128 s c) / 100). The numerator (below 2^22) is
            // exact in single precision; multiplied by the float nearest 0.01
            // an integer quotient comes out exact and any other stays more
            // than 0.007 from the integers around it, so truncation agrees.
            const __m256i n = _mm256_add_epi32(_mm256_mullo_epi32(v, sat), _mm256_set1_epi32(50));
            a[ch] = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(n), hundredth));
        }
        // A is monotone in c, so A[mx] is the extreme of the three.
        const __m256i amx = PositiveSaturation ? _mm256_min_epi32(a[0], _mm256_min_epi32(a[1], a[2]))
                                               : _mm256_max_epi32(a[0], _mm256_max_epi32(a[1], a[2]));
        // The largest channel has A[c] equal to A[mx] and comes back unchanged; the others move
        // away from it or toward it. With saturation 50, a maximum of 200 and c = 100: A[100] =
        // -6399, A[200] = -12799, and (12800 + 6399 - 12799) >> 7 = 50. Negative results are
        // clipped by the pack in mapBlock32.
        for (int ch = 0; ch < 3; ++ch)
            out[ch] = _mm256_srai_epi32(_mm256_add_epi32(_mm256_sub_epi32(_mm256_slli_epi32(c[ch], 7), a[ch]), amx), 7);
    }
};

// The sign of the saturation is a template parameter because it decides whether A falls or rises
// with c, and so whether the minimum or the maximum of the three belongs to the largest channel.
// Instantiating with the wrong sign would anchor the pixel to its smallest channel.
template <bool PositiveSaturation>
ADJUST_AVX2 void contrastSaturationRowsT(uint8_t* bgr, int width, int height, int stride, int contrast,
                                         int saturation, const uint8_t contrastTable[256])
{
    const BgrMasks masks = makeBgrMasks();
    const ContrastSaturationOp<PositiveSaturation> op{contrast != 0, _mm256_set1_ps(contrastFactor(contrast)),
                                                      _mm256_set1_epi32(-128 * saturation), _mm256_set1_ps(0.01f)};
    // Whole blocks of 32 pixels go through the vector op and the rest through scalar code: a width
    // of 100 gives vecEnd = 96 and 4 scalar pixels, and a width below 32 is all scalar.
    const int vecEnd = width - width % 32;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rowAt(bgr, y, stride);
        for (int x = 0; x < vecEnd; x += 32)
            mapBlock32(row + x * 3, masks, op);
        uint8_t* p = row + vecEnd * 3;
        for (int x = vecEnd; x < width; ++x, p += 3) {
            // All three channels need their contrast first, since the saturation step compares
            // them with one another.
            for (int ch = 0; ch < 3; ++ch)
                p[ch] = contrastTable[p[ch]];
            saturationPixel(p, saturation);
        }
    }
}

// ---------------------------------------------------------------------------
// Colour filter

struct ColorFilterOp {
    // Each is a pair of weights for one madd: the first two weigh (Y, own chroma), kOpacity weighs
    // (filtered chroma, own chroma).
    __m256i kCbMix, kCrMix, kOpacity;

    ADJUST_AVX2_INLINE void operator()(const __m256i in[3], int g, __m256i out[3]) const
    {
        const __m256i zero = _mm256_setzero_si256();
        // Channel 0 is blue, 1 green and 2 red, on input and output alike.
        const __m256i b = widenGroup(in[0], g), gr = widenGroup(in[1], g), r = widenGroup(in[2], g);
        const __m256i bg = pair16(b, gr);
        // r alone is the pair (r, 0).
        const __m256i Y = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(bg, coeffs(117, 601)), _mm256_madd_epi16(r, coeffs(306, 0))), 10);
        // The chroma coefficients sum to zero (513 - 340 - 173, and 512 - 429 - 83 for cr), so a
        // grey pixel has cb = cr = 0. Those of Y sum to 1024, so white gives exactly 255.
        const __m256i cb = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(bg, coeffs(513, -340)), _mm256_madd_epi16(r, coeffs(-173, 0))), 10);
        const __m256i cr = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(bg, coeffs(-83, -429)), _mm256_madd_epi16(r, coeffs(512, 0))), 10);
        // The pixel's chroma times the filter colour, mixed by the opacity.
        const __m256i ucb = _mm256_srai_epi32(_mm256_madd_epi16(pair16(Y, cb), kCbMix), 8);
        const __m256i ucr = _mm256_srai_epi32(_mm256_madd_epi16(pair16(Y, cr), kCrMix), 8);
        // The two weights add up to 1024, matching the shift by 10: with a = 0 the pixel's own
        // chroma comes back exactly, with a = 1024 the filtered one replaces it.
        const __m256i cb1 = _mm256_srai_epi32(_mm256_madd_epi16(pair16(ucb, cb), kOpacity), 10);
        const __m256i cr1 = _mm256_srai_epi32(_mm256_madd_epi16(pair16(ucr, cr), kOpacity), 10);
        // Bright pixels keep more of their own chroma.
        const __m256i y3 = _mm256_add_epi32(Y, _mm256_slli_epi32(Y, 1));
        // w = max((3Y >> 1) - 128, 0) is the share of the original chroma out of 256. It is 0 up
        // to Y = 85, 1 at Y = 86 and 254 at Y = 255, so dark pixels take the full filter result
        // and white nearly none.
        const __m256i w = _mm256_max_epi32(_mm256_sub_epi32(_mm256_srai_epi32(y3, 1), _mm256_set1_epi32(128)), zero);
        const __m256i wMix = pair16(w, _mm256_sub_epi32(_mm256_set1_epi32(256), w));
        const __m256i cb2 = _mm256_srai_epi32(_mm256_madd_epi16(pair16(cb, cb1), wMix), 8);
        const __m256i cr2 = _mm256_srai_epi32(_mm256_madd_epi16(pair16(cr, cr1), wMix), 8);
        const __m256i ycb = pair16(Y, cb2), ycr = pair16(Y, cr2);
        // Back to B, G, R with the original Y, which is how the luma survives the tint. Results
        // may fall outside 0..255 here; the packs in mapBlock32 clip them.
        out[2] = _mm256_srai_epi32(_mm256_madd_epi16(ycr, coeffs(1024, 1437)), 10);
        out[0] = _mm256_srai_epi32(_mm256_madd_epi16(ycb, coeffs(1024, 1812)), 10);
        // Green depends on both chroma values. Y is counted once, through ycb; its weight in the
        // ycr product is 0.
        out[1] = _mm256_srai_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(ycb, coeffs(1024, -352)), _mm256_madd_epi16(ycr, coeffs(0, -731))),
            10);
    }
};

// ---------------------------------------------------------------------------
// White balance

struct WhiteBalanceOp {
    // Both tables have 32-bit entries because the gathers fetch four bytes per index; the narrow
    // tables of the context cannot be passed here directly.
    const int32_t* dec;
    const int32_t* enc;
    // Row k of the Q10 matrix, split into its blue and green pair and its red coefficient paired
    // with 0, plus the upper limit for input channel k.
    __m256i kBg[3], kR[3], clip[3];

    ADJUST_AVX2_INLINE void operator()(const __m256i in[3], int g, __m256i out[3]) const
    {
        __m256i lin[3];
        // The limit applies in linear light before the matrix mixes the channels. With 12-bit
        // samples and 16-bit coefficients, the sum of three products stays below 2^31.
        for (int c = 0; c < 3; ++c)
            lin[c] = _mm256_min_epi32(_mm256_i32gather_epi32(dec, widenGroup(in[c], g), 4), clip[c]);
        const __m256i bg = pair16(lin[0], lin[1]);
        for (int k = 0; k < 3; ++k) {
            __m256i v = _mm256_srai_epi32(
                _mm256_add_epi32(_mm256_madd_epi16(bg, kBg[k]), _mm256_madd_epi16(lin[2], kR[k])), 10);
            // This clamp keeps the gather inside the 4096 entries of `enc`: matrix rows with
            // negative coefficients or gains above one can leave that range.
            v = _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(4095));
            out[k] = _mm256_i32gather_epi32(enc, v, 4);
        }
    }
};

} // namespace

// Picks the instantiation by sign. Saturation 0 takes the second branch, where each A is trunc(50
// / 100) = 0 and the channels pass through with only the contrast applied.
void contrastSaturationRowsAvx2(uint8_t* bgr, int width, int height, int stride, int contrast, int saturation,
                                const uint8_t contrastTable[256])
{
    if (saturation > 0)
        contrastSaturationRowsT<true>(bgr, width, height, stride, contrast, saturation, contrastTable);
    else
        contrastSaturationRowsT<false>(bgr, width, height, stride, contrast, saturation, contrastTable);
}

// The op and colorFilterLumaPixel share each row, so a change to the arithmetic or rounding of one
// has to be made in the other, or a seam appears at the last multiple of 32.
ADJUST_AVX2 void colorFilterRowsLumaAvx2(uint8_t* bgr, int width, int height, int stride, const ColorFilterParams& prm)
{
    const BgrMasks masks = makeBgrMasks();
    const ColorFilterOp op{coeffs(prm.cbf, prm.yf), coeffs(prm.crf, prm.yf), coeffs(prm.a, 1024 - prm.a)};
    const int vecEnd = width - width % 32;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rowAt(bgr, y, stride);
        for (int x = 0; x < vecEnd; x += 32)
            mapBlock32(row + x * 3, masks, op);
        uint8_t* p = row + vecEnd * 3;
        for (int x = vecEnd; x < width; ++x, p += 3)
            colorFilterLumaPixel(p, prm);
    }
}

// Tells whether the matrix can go through whiteBalanceRowsAvx2, which packs coefficients into
// signed 16 bits. A coefficient of 40000 would wrap to -25536 there. In Q10 the limit is a gain of
// about 32 either way. The clip values are not examined.
bool whiteBalanceFitsAvx2(const WhiteBalanceQ10& t)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (t.q[i][j] < -32768 || t.q[i][j] > 32767)
                return false;
    return true;
}

ADJUST_AVX2 void whiteBalanceRowsAvx2(uint8_t* bgr, int width, int height, int stride, const WhiteBalanceQ10& t,
                                      const uint16_t* decodeTable, const uint8_t* encodeTable)
{
    // Tables widened to 32 bits for the gathers.
    alignas(32) int32_t dec[256];
    // Takes 16 KB of stack and is refilled on each call, a fixed cost that weighs more when an
    // image is cut into many small bands.
    alignas(32) int32_t enc[4096];
    for (int i = 0; i < 256; ++i)
        dec[i] = decodeTable[i];
    for (int i = 0; i < 4096; ++i)
        enc[i] = encodeTable[i];
    const BgrMasks masks = makeBgrMasks();
    WhiteBalanceOp op;
    op.dec = dec;
    op.enc = enc;
    // k is the output channel and the second index of q the input channel, both in B, G, R order.
    for (int k = 0; k < 3; ++k) {
        op.kBg[k] = coeffs(t.q[k][0], t.q[k][1]);
        op.kR[k] = coeffs(t.q[k][2], 0);
        op.clip[k] = _mm256_set1_epi32(t.clip[k]);
    }
    const int vecEnd = width - width % 32;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rowAt(bgr, y, stride);
        for (int x = 0; x < vecEnd; x += 32)
            mapBlock32(row + x * 3, masks, op);
        uint8_t* p = row + vecEnd * 3;
        for (int x = vecEnd; x < width; ++x, p += 3)
            whiteBalancePixel(p, t, decodeTable, encodeTable);
    }
}

// ---------------------------------------------------------------------------
// Vignetting

ADJUST_AVX2 void vignetteRowsAvx2(uint8_t* bgr, int width, int height, int stride, const uint16_t* table, int shift,
                                  int y0, int y1)
{
    // The centre comes from the whole image's size and y is an absolute row, so a band y0..y1 - 1
    // gets the same factors as a full run.
    const int cx = centreOf(width), cy = centreOf(height);
    // Factors widened for the gathers; only the entries the image can reach.
    const int entries = static_cast<int>((static_cast<int64_t>(cx) * cx + static_cast<int64_t>(cy) * cy) >> shift) + 1;
    // The shift must bring the squared distance of pixel (0, 0) below 4096, or the fill would
    // overrun this array. For example, cx = 960 and cy = 540 give 1213200, and a shift of 9 makes
    // 2369 the last index.
    alignas(32) int32_t factors[4096];
    for (int i = 0; i < entries; ++i)
        factors[i] = table[i];
    const BgrMasks masks = makeBgrMasks();
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m256i zero = _mm256_setzero_si256();
    // Pixel offsets of the lanes of widen group g within a block of 32.
    __m256i lanes[4];
    // Group 1, for instance, covers pixels 4..7 and 20..23, the order that unpacking bytes within
    // 128-bit halves produces. The factors must follow it to meet their own pixels in the
    // multiplication.
    for (int g = 0; g < 4; ++g)
        lanes[g] = _mm256_setr_epi32(4 * g, 4 * g + 1, 4 * g + 2, 4 * g + 3, 16 + 4 * g, 17 + 4 * g, 18 + 4 * g,
                                     19 + 4 * g);
    const int vecEnd = width - width % 32;
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = rowAt(bgr, y, stride);
        const int dy = y - cy;
        const __m256i dy2 = _mm256_set1_epi32(dy * dy);
        for (int x = 0; x < vecEnd; x += 32) {
            uint8_t* p = row + x * 3;
            const __m256i base = _mm256_set1_epi32(x - cx);
            __m256i f[4];
            for (int g = 0; g < 4; ++g) {
                const __m256i dx = _mm256_add_epi32(base, lanes[g]);
                const __m256i q = _mm256_srl_epi32(_mm256_add_epi32(_mm256_mullo_epi32(dx, dx), dy2), count);
                f[g] = _mm256_i32gather_epi32(factors, q, 4);
            }
            // Packing groups 0 with 1 and 2 with 3 lines the factors up with the low and high byte
            // unpacks below. The factors come from a 16-bit table, so the unsigned pack changes
            // none.
            const __m256i fLo = _mm256_packus_epi32(f[0], f[1]), fHi = _mm256_packus_epi32(f[2], f[3]);
            __m256i ch[3];
            loadBgr32(p, masks, &ch[0], &ch[1], &ch[2]);
            // With v = 200 and f = 1536 (a gain of 1.5): 12800 * 1536 >> 16 = 300, stored as 255.
            // The product's high half never exceeds 16319, so the signed input of the pack cannot
            // mistake a bright value for a negative one.
            for (int c = 0; c < 3; ++c) {
                // (v << 6) * f >> 16 is (v * f) >> 10; the pack clips at 255.
                const __m256i lo = _mm256_slli_epi16(_mm256_unpacklo_epi8(ch[c], zero), 6);
                const __m256i hi = _mm256_slli_epi16(_mm256_unpackhi_epi8(ch[c], zero), 6);
                ch[c] = _mm256_packus_epi16(_mm256_mulhi_epu16(lo, fLo), _mm256_mulhi_epu16(hi, fHi));
            }
            storeBgr32(p, masks, ch[0], ch[1], ch[2]);
        }
        uint8_t* p = row + vecEnd * 3;
        for (int x = vecEnd; x < width; ++x, p += 3) {
            const int dx = x - cx;
            vignettePixel(p, table[(dx * dx + dy * dy) >> shift]);
        }
    }
}

// ---------------------------------------------------------------------------
// Grid warps

bool warpGridFitsAvx2(const NodeGrid& grid, int j0, int j1)
{
    // Node rows j0..j1 are checked, both included, with two values (x, y) per node. The bound
    // keeps warpSpanBlackAvx2 within 32 bits: interpolating between rows reaches 2^26, a
    // difference of two such values 2^27, and 15 times that is still below 2^31. A row y reads
    // node rows y >> 4 and the one after it, so the range has to include both.
    const int32_t* v = grid.values + static_cast<ptrdiff_t>(j0) * grid.cols * 2;
    const int64_t n = static_cast<int64_t>(grid.cols) * (j1 - j0 + 1) * 2;
    for (int64_t i = 0; i < n; ++i)
        if (v[i] <= -(1 << 22) || v[i] >= (1 << 22))
            return false;
    return true;
}


// Writes columns x0..x1, both included, of row y; `out` points at the start of that destination
// row. Each pixel's source position is interpolated from the four nodes of its 16 x 16 cell, then
// its colour from the four source pixels around that position; positions outside the image give
// black. The nodes must have passed warpGridFitsAvx2.
ADJUST_AVX2 void warpSpanBlackAvx2(const uint8_t* src, int width, int height, int stride, uint8_t* out, int y,
                                   int x0, int x1, const NodeGrid& grid)
{
    // Scalar up to a multiple of 8, so that each vector step lies in one cell.
    const int xa = std::min(x1 + 1, (x0 + 7) & ~7);
    // With x0 = 5 and x1 = 100 the scalar part covers 5..7 and vectors start at 8. For a span
    // ending before the next multiple of 8, xa is x1 + 1 and the scalar call does it all.
    if (x0 < xa)
        warpSpan(src, width, height, stride, out, y, x0, xa - 1, grid, Outside::Black);
    // Nodes are 16 pixels apart. Row 37 lies in cell row 2 with fy = 5, so the top nodes weigh 11
    // and the bottom ones 5.
    const int fy = y & 15;
    const int32_t* top = grid.values + static_cast<ptrdiff_t>(y >> 4) * grid.cols * 2;
    const int32_t* bottom = top + static_cast<ptrdiff_t>(grid.cols) * 2;
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i minusOne = _mm256_set1_epi32(-1), c255 = _mm256_set1_epi32(255), c256 = _mm256_set1_epi32(256);
    const __m256i w = _mm256_set1_epi32(width), h = _mm256_set1_epi32(height);
    const __m256i wLast = _mm256_set1_epi32(width - 1), hLast = _mm256_set1_epi32(height - 1);
    const __m256i three = _mm256_set1_epi32(3), strideV = _mm256_set1_epi32(stride);
    // `round` equals 32768 * 256, just what the bias takes away, so it adds no rounding half and
    // the final shift truncates.
    const __m256i bias = _mm256_set1_epi32(32768), round = _mm256_set1_epi32(1 << 23);
    // Largest offset an 8-byte read may start at: it ends at the buffer's last byte.
    const int64_t bufferBytes = static_cast<int64_t>(height - 1) * stride + static_cast<int64_t>(width) * 3;
    // For a buffer under 8 bytes this is negative, which sends each chunk to the scalar path.
    // Offsets are computed in 32-bit lanes, so the buffer has to stay below 2^31 bytes.
    const __m256i lastLoad = _mm256_set1_epi32(static_cast<int32_t>(bufferBytes - 8));
    // Keeps bytes 0..2 of each word: 12 bytes per 128-bit lane.
    const __m256i compact = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6,
                                             8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    int x = xa;
    for (; x + 7 <= x1; x += 8) {
        // x is a multiple of 8 here, so the eight pixels share one cell and its four nodes need
        // reading only once.
        const int cell = x >> 4;
        const int32_t* t = top + cell * 2;
        const int32_t* b = bottom + cell * 2;
        const int lx = t[0] * (16 - fy) + b[0] * fy, rx = t[2] * (16 - fy) + b[2] * fy;
        const int ly = t[1] * (16 - fy) + b[1] * fy, ry = t[3] * (16 - fy) + b[3] * fy;
        const __m256i fx = _mm256_add_epi32(_mm256_set1_epi32(x & 15), lane);
        // The vertical and horizontal weights each sum to 16, which scales node values by 256.
        // They are in 1/256 pixel and sx, sy come out as 16.16 fixed point: nodes of 2560 give
        // 655360, that is 10.0 pixels.
        const __m256i sx = _mm256_add_epi32(_mm256_set1_epi32(lx * 16), _mm256_mullo_epi32(_mm256_set1_epi32(rx - lx), fx));
        const __m256i sy = _mm256_add_epi32(_mm256_set1_epi32(ly * 16), _mm256_mullo_epi32(_mm256_set1_epi32(ry - ly), fx));
        // The arithmetic shift rounds down, so a position of -0.5 becomes -1 and fails the test
        // below instead of passing as column 0.
        const __m256i ix = _mm256_srai_epi32(sx, 16), iy = _mm256_srai_epi32(sy, 16);
        const __m256i valid = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpgt_epi32(ix, minusOne), _mm256_cmpgt_epi32(w, ix)),
            _mm256_and_si256(_mm256_cmpgt_epi32(iy, minusOne), _mm256_cmpgt_epi32(h, iy)));
        // Positions outside the image are read at a clamped place and blacked out.
        const __m256i cxv = _mm256_min_epi32(_mm256_max_epi32(ix, _mm256_setzero_si256()), wLast);
        const __m256i cyv = _mm256_min_epi32(_mm256_max_epi32(iy, _mm256_setzero_si256()), hLast);
        // Byte steps to the right and lower neighbours, 0 at the last column or row, so that the
        // edge pixel is repeated.
        const __m256i right = _mm256_and_si256(_mm256_cmpgt_epi32(wLast, cxv), three);
        const __m256i down = _mm256_and_si256(_mm256_cmpgt_epi32(hLast, cyv), strideV);
        const __m256i off = _mm256_add_epi32(_mm256_mullo_epi32(cyv, strideV), _mm256_mullo_epi32(cxv, three));
        // The two pixels of each source row are read with one 8-byte load; a
        // chunk whose lower reads would pass the end of the buffer goes
        // through the scalar path instead.
        const __m256i lowerOff = _mm256_add_epi32(off, down);
        // Testing the lower offset is enough, as it is never smaller than the upper one. One lane
        // past the limit sends all eight pixels to warpSpan.
        if (_mm256_movemask_epi8(_mm256_cmpgt_epi32(lowerOff, lastLoad)) != 0) {
            warpSpan(src, width, height, stride, out, y, x, x + 7, grid, Outside::Black);
            continue;
        }
        alignas(32) int32_t o00[8], o10[8], rr[8];
        alignas(32) uint32_t w00[8], w01[8], w10[8], w11[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(o00), off);
        _mm256_store_si256(reinterpret_cast<__m256i*>(o10), lowerOff);
        _mm256_store_si256(reinterpret_cast<__m256i*>(rr), right);
        // In each little-endian 8-byte load, bytes 0..2 are the pixel and 3..5 its right
        // neighbour; the last two are ignored. memcpy allows for the unaligned addresses.
        for (int i = 0; i < 8; ++i) {
            uint64_t u, l;
            std::memcpy(&u, src + o00[i], 8);
            std::memcpy(&l, src + o10[i], 8);
            w00[i] = static_cast<uint32_t>(u) & 0xFFFFFFu;
            w10[i] = static_cast<uint32_t>(l) & 0xFFFFFFu;
            // At the last column the right neighbour is the pixel itself.
            w01[i] = rr[i] ? static_cast<uint32_t>(u >> 24) & 0xFFFFFFu : w00[i];
            w11[i] = rr[i] ? static_cast<uint32_t>(l >> 24) & 0xFFFFFFu : w10[i];
        }
        const __m256i p00 = _mm256_load_si256(reinterpret_cast<const __m256i*>(w00));
        const __m256i p01 = _mm256_load_si256(reinterpret_cast<const __m256i*>(w01));
        const __m256i p10 = _mm256_load_si256(reinterpret_cast<const __m256i*>(w10));
        const __m256i p11 = _mm256_load_si256(reinterpret_cast<const __m256i*>(w11));
        // The top eight bits of the 16-bit fraction become the blend weight, 0..255 out of 256.
        const __m256i ax = _mm256_and_si256(_mm256_srli_epi32(sx, 8), c255);
        const __m256i ay = _mm256_and_si256(_mm256_srli_epi32(sy, 8), c255);
        const __m256i wx = pair16(_mm256_sub_epi32(c256, ax), ax);
        const __m256i wy = pair16(_mm256_sub_epi32(c256, ay), ay);
        __m256i packed = _mm256_setzero_si256();
        for (int c = 0; c < 3; ++c) {
            const __m256i v00 = _mm256_and_si256(_mm256_srli_epi32(p00, 8 * c), c255);
            const __m256i v01 = _mm256_and_si256(_mm256_srli_epi32(p01, 8 * c), c255);
            const __m256i v10 = _mm256_and_si256(_mm256_srli_epi32(p10, 8 * c), c255);
            const __m256i v11 = _mm256_and_si256(_mm256_srli_epi32(p11, 8 * c), c255);
            // Example for one channel: upper = 65280, lower = 0 and ay = 64 become 32512 and
            // -32768 after the bias; 32512 * 192 - 32768 * 64 + 2^23 = 12533760, and the shift by
            // 16 gives 191, which is 255 * 0.75 truncated.
            const __m256i upper = _mm256_madd_epi16(pair16(v00, v01), wx);
            const __m256i lower = _mm256_madd_epi16(pair16(v10, v11), wx);
            // Both rows are below 2^16: biased into signed 16 bits for the
            // second multiply-add, the bias (32768 * 256) added back after.
            const __m256i sum = _mm256_add_epi32(
                _mm256_madd_epi16(pair16(_mm256_sub_epi32(upper, bias), _mm256_sub_epi32(lower, bias)), wy), round);
            // The sum is below 2^24, so each channel is a clean byte and can be merged at its own
            // place in the word.
            packed = _mm256_or_si256(packed, _mm256_slli_epi32(_mm256_srli_epi32(sum, 16), 8 * c));
        }
        // The mask has to come before the shuffle: `valid` has one 32-bit word per pixel, and
        // after compacting the pixels no longer line up with it.
        packed = _mm256_shuffle_epi8(_mm256_and_si256(packed, valid), compact);
        // Exactly 24 bytes are written, as 8 + 4 from each half. A full 32-byte store would run
        // over the columns after x + 7, which may lie beyond x1 or past the end of the row.
        uint8_t* o = out + static_cast<ptrdiff_t>(x) * 3;
        const __m128i lo = _mm256_castsi256_si128(packed), hi = _mm256_extracti128_si256(packed, 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o), lo);
        const int32_t lo2 = _mm_extract_epi32(lo, 2);
        std::memcpy(o + 8, &lo2, 4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 12), hi);
        const int32_t hi2 = _mm_extract_epi32(hi, 2);
        std::memcpy(o + 20, &hi2, 4);
    }
    // At most seven columns remain, fewer than a vector step.
    if (x <= x1)
        warpSpan(src, width, height, stride, out, y, x, x1, grid, Outside::Black);
}

} // namespace adjust

#endif
