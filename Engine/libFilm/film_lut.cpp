// Colour tables: lookup, composition, the tone curve, application and the render.
#include "film_alloc.h"
#include "film_private.h"

#include "engine_core.h"
#include "engine_kit.h"
#include "engine_size.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

// ---------------------------------------------------------------------------
// Lookup

void filmLutLookup(const uint8_t* lut, const uint8_t in[3], uint8_t out[3])
{
    const int i0 = in[0] >> 4, i1 = in[1] >> 4, i2 = in[2] >> 4;
    const uint32_t f0 = in[0] & 15, f1 = in[1] & 15, f2 = in[2] & 15;
    const uint32_t w0[2] = {16 - f0, f0}, w1[2] = {16 - f1, f1}, w2[2] = {16 - f2, f2};
    const int e = i0 + 17 * i1 + 289 * i2;
    for (int p = 0; p < 3; ++p) {
        const uint8_t* plane = lut + p * kFilmEntries;
        uint32_t sum = 0;
        for (int d2 = 0; d2 < 2; ++d2)
            for (int d1 = 0; d1 < 2; ++d1)
                for (int d0 = 0; d0 < 2; ++d0)
                    sum += w0[d0] * w1[d1] * w2[d2] * plane[e + d0 + 17 * d1 + 289 * d2];
        out[p] = static_cast<uint8_t>(sum >> 12);
    }
}

int filmComposeLut(uint8_t* first, const uint8_t* second)
{
    auto* temp = static_cast<uint8_t*>(filmMalloc(kFilmLutBytes));
    if (!temp)
        return FILM_ERR_NO_MEMORY;
    std::memcpy(temp, first, kFilmLutBytes);
    for (int e = 0; e < kFilmEntries; ++e) {
        const uint8_t in[3] = {temp[e], temp[kFilmEntries + e], temp[2 * kFilmEntries + e]};
        uint8_t out[3];
        filmLutLookup(second, in, out);
        for (int p = 0; p < 3; ++p)
            first[p * kFilmEntries + e] = out[p];
    }
    filmFree(temp);
    return FILM_OK;
}

void filmLutApplyCurve(uint8_t* lut, const uint8_t curve[256])
{
    for (int k = 0; k < kFilmLutBytes; ++k)
        lut[k] = curve[lut[k]];
}

// ---------------------------------------------------------------------------
// Tone curve of the contrast grade: a power curve with a linear toe, reflected
// through the middle of the range.

void filmBuildToneCurve(FilmState* st)
{
    if (st->contrast == 0)
        return;
    double e;
    switch (st->contrast) {
    case 1: e = 0.5555555555555556; break; // 1 / 1.8
    case 2: e = 0.7142857142857143; break; // 1 / 1.4
    case 3: e = 1.4; break;
    default: e = 1.8; break;
    }
    const double s = std::pow(0.018, e) / 0.018;
    for (int i = 0; i < 255; ++i) {
        const double x = i / 255.0;
        const double y = x <= 0.018 ? x * s : std::pow(x, e);
        const int v = std::min(static_cast<int>(y * 255.0 + 0.5), 255);
        st->toneCurve[255 - i] = static_cast<uint8_t>(255 - v);
    }
}

// ---------------------------------------------------------------------------
// Working table

// Puts `table` into the working table: a copy when nothing is there yet, else
// composed after what is there.
static int addStage(FilmState* st, const uint8_t* table)
{
    if (!st->workingLutValid) {
        std::memcpy(st->workingLut, table, kFilmLutBytes);
        st->workingLutValid = 1;
        return FILM_OK;
    }
    return filmComposeLut(st->workingLut, table);
}

int filmBuildLut(FilmState* st)
{
    if (!st->workingLut) {
        st->workingLut = static_cast<uint8_t*>(filmMalloc(kFilmLutBytes));
        if (!st->workingLut)
            return FILM_ERR_NO_MEMORY;
    }
    st->workingLutValid = 0;
    // A stage counts when its number is set and its buffer has received a table.
    const bool film = st->filmLut != 0 && st->filmLutHeld;
    const bool contrast = st->contrast != 0 && st->contrastHeld;
    const bool saturation = st->saturation != 0 && st->saturationHeld;
    const bool special = st->special != 0 && st->specialHeld;
    int rc = FILM_OK;
    if (film)
        rc = addStage(st, st->filmLutData);
    if (rc == FILM_OK && contrast)
        rc = addStage(st, st->contrastLut);
    // The grade's tone curve belongs with a film table.
    if (rc == FILM_OK && film && contrast)
        filmLutApplyCurve(st->workingLut, st->toneCurve);
    if (rc == FILM_OK && saturation)
        rc = addStage(st, st->saturationLut);
    if (rc == FILM_OK && special)
        rc = addStage(st, st->specialLut);
    return rc;
}

// ---------------------------------------------------------------------------
// Application

void filmApplyLutReference(const uint8_t* lut, uint8_t* pixels, int width, int height, int stride)
{
    for (int r = 0; r < height; ++r) {
        uint8_t* px = pixels + static_cast<size_t>(r) * stride;
        for (int x = 0; x < width; ++x, px += 3) {
            const uint8_t in[3] = {px[0], px[1], px[2]};
            filmLutLookup(lut, in, px);
        }
    }
}

void filmPackLut(const uint8_t* lut, FilmPackedLut* packed)
{
    for (int e = 0; e < kFilmEntries; ++e) {
        // Nodes 16 along bytes 0 and 1 are never the lower corner of a cell;
        // their missing neighbours repeat the node.
        const bool end0 = e % kFilmNodes == kFilmNodes - 1;
        const bool end1 = (e / kFilmNodes) % kFilmNodes == kFilmNodes - 1;
        const int n1 = end0 ? e : e + 1;
        const int n17 = end1 ? e : e + 17;
        const int n18 = end1 ? n1 : (end0 ? n17 : e + 18);
        for (int p = 0; p < 3; ++p) {
            const uint8_t* plane = lut + p * kFilmEntries;
            packed->quads[e][4 * p] = plane[e];
            packed->quads[e][4 * p + 1] = plane[n1];
            packed->quads[e][4 * p + 2] = plane[n17];
            packed->quads[e][4 * p + 3] = plane[n18];
        }
        std::memset(packed->quads[e] + 12, 0, 4);
    }
}

// Weights of the kernel. Along byte 0: (16 - f0, f0) for each pair of a quad;
// along bytes 1 and 2 together, for the lower (d2 = 0) and upper face of the
// cell: (w1(0) w2, w1(1) w2) per plane, with w1 = (16 - f1, f1) and w2 = 16 - f2
// or f2. The sums are those of the plain lookup, taken in another order.
struct KernelWeights {
    alignas(16) int8_t along0[16][16];
    alignas(16) int16_t faces[256][2][8];
    KernelWeights()
    {
        for (int f0 = 0; f0 < 16; ++f0)
            for (int k = 0; k < 16; k += 2) {
                along0[f0][k] = static_cast<int8_t>(k < 12 ? 16 - f0 : 0);
                along0[f0][k + 1] = static_cast<int8_t>(k < 12 ? f0 : 0);
            }
        for (int i = 0; i < 256; ++i) {
            const int f1 = i & 15, f2 = i >> 4;
            for (int d2 = 0; d2 < 2; ++d2) {
                const int w2 = d2 ? f2 : 16 - f2;
                for (int p = 0; p < 4; ++p) {
                    faces[i][d2][2 * p] = static_cast<int16_t>(p < 3 ? (16 - f1) * w2 : 0);
                    faces[i][d2][2 * p + 1] = static_cast<int16_t>(p < 3 ? f1 * w2 : 0);
                }
            }
        }
    }
};

static const KernelWeights& kernelWeights()
{
    static const KernelWeights weights;
    return weights;
}

// One pixel from its node entry e, its byte-0 fraction f0 and the face index
// f1 | f2 << 4, in plain integers.
static inline void plainPixel(const FilmPackedLut* packed, const KernelWeights& kw, int e, int f0, int face,
                              uint8_t* out)
{
    const uint8_t* lo = packed->quads[e];
    const uint8_t* hi = packed->quads[e + 289];
    const int16_t* w = kw.faces[face][0];
    const int16_t* wu = kw.faces[face][1];
    const int a = 16 - f0;
    for (int p = 0; p < 3; ++p) {
        const int32_t l0 = a * lo[4 * p] + f0 * lo[4 * p + 1], l1 = a * lo[4 * p + 2] + f0 * lo[4 * p + 3];
        const int32_t h0 = a * hi[4 * p] + f0 * hi[4 * p + 1], h1 = a * hi[4 * p + 2] + f0 * hi[4 * p + 3];
        const int32_t sum = l0 * w[2 * p] + l1 * w[2 * p + 1] + h0 * wu[2 * p] + h1 * wu[2 * p + 1];
        out[p] = static_cast<uint8_t>(sum >> 12);
    }
}

static inline void plainPixelAt(const FilmPackedLut* packed, const KernelWeights& kw, const uint8_t* src,
                                uint8_t* dst)
{
    const int c0 = src[0], c1 = src[1], c2 = src[2];
    plainPixel(packed, kw, (c0 >> 4) + 17 * (c1 >> 4) + 289 * (c2 >> 4), c0 & 15, (c1 & 15) | ((c2 & 15) << 4), dst);
}

void filmApplyPackedRowPlain(const FilmPackedLut* packed, const uint8_t* src, uint8_t* dst, int width)
{
    const KernelWeights& kw = kernelWeights();
    for (int x = 0; x < width; ++x, src += 3, dst += 3)
        plainPixelAt(packed, kw, src, dst);
}

#if defined(__x86_64__) || defined(__i386__)
#define FILM_HAVE_SSSE3_KERNEL 1

// The sums of one pixel in four 32-bit lanes (planes 0..2, then 0).
__attribute__((target("ssse3"))) static inline __m128i ssse3Pixel(const FilmPackedLut* packed,
                                                                   const KernelWeights& kw, int e, int f0, int face)
{
    const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(kw.along0[f0]));
    const __m128i* w = reinterpret_cast<const __m128i*>(kw.faces[face]);
    // Along byte 0: u8 node values times (16 - f0, f0), at most 4080 per pair.
    const __m128i lo = _mm_maddubs_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(packed->quads[e])), a);
    const __m128i hi =
        _mm_maddubs_epi16(_mm_load_si128(reinterpret_cast<const __m128i*>(packed->quads[e + 289])), a);
    // Then along bytes 1 and 2 on the cell's two faces.
    const __m128i sum =
        _mm_add_epi32(_mm_madd_epi16(lo, _mm_load_si128(w)), _mm_madd_epi16(hi, _mm_load_si128(w + 1)));
    return _mm_srli_epi32(sum, 12);
}

__attribute__((target("ssse3"))) static void applyRowSsse3(const FilmPackedLut* packed, const uint8_t* src,
                                                           uint8_t* dst, int width)
{
    const KernelWeights& kw = kernelWeights();
    // Gather bytes 0, 1 and 2 of 16 pixels from three 16-byte loads.
    const __m128i g0a = _mm_setr_epi8(0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i g0b = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14, -1, -1, -1, -1, -1);
    const __m128i g0c = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 1, 4, 7, 10, 13);
    const __m128i g1a = _mm_setr_epi8(1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i g1b = _mm_setr_epi8(-1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15, -1, -1, -1, -1, -1);
    const __m128i g1c = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 2, 5, 8, 11, 14);
    const __m128i g2a = _mm_setr_epi8(2, 5, 8, 11, 14, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i g2b = _mm_setr_epi8(-1, -1, -1, -1, -1, 1, 4, 7, 10, 13, -1, -1, -1, -1, -1, -1);
    const __m128i g2c = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 3, 6, 9, 12, 15);
    // Keeps bytes 0..2 of each 4-byte group: four pixels in 12 bytes.
    const __m128i pack12 = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i zero = _mm_setzero_si128(), low4 = _mm_set1_epi16(15);
    alignas(16) uint16_t entry[16], frac0[16], face[16];
    int x = 0;
    // All 48 bytes of a block are read before any of them is written, so the
    // row may be converted in place.
    for (; x + 16 <= width; x += 16, src += 48, dst += 48) {
        const __m128i A = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
        const __m128i C = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 32));
        const __m128i c0 =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(A, g0a), _mm_shuffle_epi8(B, g0b)), _mm_shuffle_epi8(C, g0c));
        const __m128i c1 =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(A, g1a), _mm_shuffle_epi8(B, g1b)), _mm_shuffle_epi8(C, g1c));
        const __m128i c2 =
            _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(A, g2a), _mm_shuffle_epi8(B, g2b)), _mm_shuffle_epi8(C, g2c));
        for (int half = 0; half < 2; ++half) {
            const __m128i d0 = half ? _mm_unpackhi_epi8(c0, zero) : _mm_unpacklo_epi8(c0, zero);
            const __m128i d1 = half ? _mm_unpackhi_epi8(c1, zero) : _mm_unpacklo_epi8(c1, zero);
            const __m128i d2 = half ? _mm_unpackhi_epi8(c2, zero) : _mm_unpacklo_epi8(c2, zero);
            const __m128i e = _mm_add_epi16(
                _mm_add_epi16(_mm_srli_epi16(d0, 4), _mm_mullo_epi16(_mm_srli_epi16(d1, 4), _mm_set1_epi16(17))),
                _mm_mullo_epi16(_mm_srli_epi16(d2, 4), _mm_set1_epi16(289)));
            const __m128i f = _mm_or_si128(_mm_and_si128(d1, low4), _mm_slli_epi16(_mm_and_si128(d2, low4), 4));
            _mm_store_si128(reinterpret_cast<__m128i*>(entry + 8 * half), e);
            _mm_store_si128(reinterpret_cast<__m128i*>(frac0 + 8 * half), _mm_and_si128(d0, low4));
            _mm_store_si128(reinterpret_cast<__m128i*>(face + 8 * half), f);
        }
        for (int q = 0; q < 16; q += 4) {
            const __m128i r0 = ssse3Pixel(packed, kw, entry[q], frac0[q], face[q]);
            const __m128i r1 = ssse3Pixel(packed, kw, entry[q + 1], frac0[q + 1], face[q + 1]);
            const __m128i r2 = ssse3Pixel(packed, kw, entry[q + 2], frac0[q + 2], face[q + 2]);
            const __m128i r3 = ssse3Pixel(packed, kw, entry[q + 3], frac0[q + 3], face[q + 3]);
            const __m128i v =
                _mm_shuffle_epi8(_mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)), pack12);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + 3 * q), v);
            const uint32_t tail = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
            std::memcpy(dst + 3 * q + 8, &tail, 4);
        }
    }
    for (; x < width; ++x, src += 3, dst += 3)
        plainPixelAt(packed, kw, src, dst);
}
#endif

void filmApplyPackedRow(const FilmPackedLut* packed, const uint8_t* src, uint8_t* dst, int width)
{
#if defined(FILM_HAVE_SSSE3_KERNEL)
    if (engineCpuHasSsse3()) {
        applyRowSsse3(packed, src, dst, width);
        return;
    }
#endif
    filmApplyPackedRowPlain(packed, src, dst, width);
}

void filmApplyLut(const uint8_t* lut, uint8_t* pixels, int width, int height, int stride)
{
    auto* packed = static_cast<FilmPackedLut*>(filmMalloc(sizeof(FilmPackedLut)));
    if (!packed) {
        // Same result, only slower.
        filmApplyLutReference(lut, pixels, width, height, stride);
        return;
    }
    filmPackLut(lut, packed);
    for (int r = 0; r < height; ++r) {
        uint8_t* row = pixels + static_cast<size_t>(r) * stride;
        filmApplyPackedRow(packed, row, row, width);
    }
    filmFree(packed);
}

void filmFlipRows(uint8_t* buffer, int height, int stride)
{
    if (height < 2)
        return;
    for (int r = 0; r < height / 2; ++r) {
        uint8_t* a = buffer + static_cast<size_t>(r) * stride;
        uint8_t* b = buffer + static_cast<size_t>(height - 1 - r) * stride;
        std::swap_ranges(a, a + stride, b);
    }
}

// ---------------------------------------------------------------------------
// Single stages and weight curves (not used by the render)

static bool pixelsUsable(const uint8_t* pixels, int width, int height, int stride)
{
    int64_t rowBytes = 0, total = 0;
    return pixels && width >= 1 && height >= 1 && engineSizeMul(&rowBytes, width, 3)
        && engineSizeRows(&total, rowBytes, stride, height);
}

static int applyStage(FilmState* st, const uint8_t* table, bool held, uint8_t* pixels, int width, int height,
                      int stride)
{
    if (!st)
        return FILM_ERR_STATE;
    if (!held || !table)
        return FILM_ERR_NO_DATA;
    if (!pixelsUsable(pixels, width, height, stride))
        return FILM_ERR_NO_MEMORY;
    filmApplyLut(table, pixels, width, height, stride);
    return FILM_OK;
}

int filmApplyFilmLut(FilmState* st, uint8_t* pixels, int width, int height, int stride)
{
    return applyStage(st, st ? st->filmLutData : nullptr, st && st->filmLutHeld, pixels, width, height, stride);
}

int filmApplyContrastLut(FilmState* st, uint8_t* pixels, int width, int height, int stride)
{
    return applyStage(st, st ? st->contrastLut : nullptr, st && st->contrastHeld, pixels, width, height, stride);
}

int filmApplySaturationLut(FilmState* st, uint8_t* pixels, int width, int height, int stride)
{
    return applyStage(st, st ? st->saturationLut : nullptr, st && st->saturationHeld, pixels, width, height,
                      stride);
}

int filmApplySpecialLut(FilmState* st, uint8_t* pixels, int width, int height, int stride)
{
    return applyStage(st, st ? st->specialLut : nullptr, st && st->specialHeld, pixels, width, height, stride);
}

int filmApplyToneCurve(FilmState* st, uint8_t* pixels, int width, int height, int stride)
{
    if (!st)
        return FILM_ERR_STATE;
    if (!pixelsUsable(pixels, width, height, stride))
        return FILM_ERR_NO_MEMORY;
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    for (int r = 0; r < height; ++r) {
        uint8_t* row = pixels + static_cast<size_t>(r) * stride;
        for (size_t k = 0; k < rowBytes; ++k)
            row[k] = st->toneCurve[row[k]];
    }
    return FILM_OK;
}

void filmBuildToneCurveForFilm(FilmState* st)
{
    if (st && st->filmLut != 0)
        filmBuildToneCurve(st);
}

int filmBuildWeightCurve(uint16_t* curve, int shape)
{
    if (!curve || shape < FILM_WEIGHT_FLAT || shape > FILM_WEIGHT_DOME)
        return FILM_ERR_RANGE;
    enum Piece { Ramp, Flat, Arc };
    static const Piece kLeft[7] = {Flat, Ramp, Flat, Ramp, Arc, Flat, Arc};
    static const Piece kRight[7] = {Flat, Flat, Ramp, Ramp, Flat, Arc, Arc};
    for (int i = 0; i < 256; ++i) {
        const Piece piece = i < 128 ? kLeft[shape] : kRight[shape];
        int v = 256;
        if (piece == Ramp) {
            v = i < 128 ? 2 * i : 512 - 2 * i;
        } else if (piece == Arc) {
            const double d = 2.0 * i - 256.0;
            v = static_cast<int>(std::sqrt(65536.0 - d * d));
        }
        curve[i] = static_cast<uint16_t>(v);
    }
    return FILM_OK;
}

// ---------------------------------------------------------------------------
// Render

static_assert(kFilmMaxBands == kWorkPoolMaxBands, "a render's bands are the pool's bands");

namespace {

// What every band of a render reads. Each band has its own grain stream,
// since a stream keeps a cache of the rows it resampled.
struct RenderJob {
    const FilmState* st;
    const FilmPackedLut* packed;
    GrainStream* const* grain;
    uint8_t* out;
};

// Rows [r0, r1) of a render: output row r is source row height - 1 - r with
// grain and look applied, which is the copy, grain, table and row reversal
// in one pass.
void renderRows(void* ctx, int band, int r0, int r1)
{
    const RenderJob* job = static_cast<const RenderJob*>(ctx);
    const FilmState* st = job->st;
    const FilmPackedLut* packed = job->packed;
    GrainStream* grain = job->grain[band];
    const int width = st->width, height = st->height, stride = st->stride;
    const size_t pixelBytes = static_cast<size_t>(width) * 3;
    for (int r = r0; r < r1; ++r) {
        const int from = height - 1 - r;
        const uint8_t* srcRow = st->source + static_cast<size_t>(from) * stride;
        uint8_t* dstRow = job->out + static_cast<size_t>(r) * stride;
        // Pixels go straight from the source row to the output row; the
        // padding bytes travel with their row.
        std::memcpy(dstRow + pixelBytes, srcRow + pixelBytes, static_cast<size_t>(stride) - pixelBytes);
        if (grain) {
            filmAddGrainRow(st->grainTable, grainStreamRow(grain, from), srcRow, dstRow, width);
            if (packed)
                filmApplyPackedRow(packed, dstRow, dstRow, width);
        } else if (packed) {
            filmApplyPackedRow(packed, srcRow, dstRow, width);
        } else {
            std::memcpy(dstRow, srcRow, pixelBytes);
        }
    }
}

} // namespace

namespace {

// A render into `target`, or into the record's own output (made or remade
// here) when it is null.
int render(FilmImage* img, uint8_t* target, WorkPool* pool)
{
    FilmState* st = filmState(img);
    if (!st)
        return FILM_ERR_STATE;
    if (!st->source)
        return FILM_ERR_NO_MEMORY;
    const int height = st->height;
    const size_t bytes = static_cast<size_t>(height) * static_cast<size_t>(st->stride);

    // Everything that can fail is taken first; the output changes only once
    // all of it is in hand.
    uint8_t* out = target ? target : img->data;
    const bool newOutput = !target && (!out || st->outputBytes != bytes);
    if (newOutput) {
        out = static_cast<uint8_t*>(filmMalloc(bytes));
        if (!out)
            return FILM_ERR_NO_MEMORY;
    }
    GrainStream* grain[kFilmMaxBands] = {};
    FilmPackedLut* packed = nullptr;
    const auto release = [&] {
        for (GrainStream* g : grain)
            grainStreamClose(g);
        filmFree(packed);
    };
    const auto fail = [&](int status) {
        if (newOutput)
            filmFree(out);
        release();
        return status;
    };

    if (st->grain != 0 && st->grainTableHeld) {
        const int rc = grainStreamOpen(&grain[0], st->width, height, st->grain, st->grainAmount, st->grainScale);
        if (rc != FILM_OK)
            return fail(rc);
    }
    if (st->filmLut != 0)
        filmBuildToneCurve(st);
    const int rc = filmBuildLut(st);
    if (rc != FILM_OK)
        return fail(rc);
    if (st->workingLutValid) {
        packed = static_cast<FilmPackedLut*>(filmMalloc(sizeof(FilmPackedLut)));
        if (!packed)
            return fail(FILM_ERR_NO_MEMORY);
        filmPackLut(st->workingLut, packed);
    }
    // Every band after the first reads the grain through a stream of its
    // own; when one cannot be had the rows stay in fewer bands, which gives
    // the same bytes.
    int count = pool ? kFilmMaxBands : 1;
    for (int i = 1; i < count && grain[0]; ++i) {
        if (grainStreamFork(grain[0], &grain[i]) != FILM_OK) {
            count = i;
            break;
        }
    }

    if (newOutput) {
        filmFree(img->data);
        img->data = out;
        st->outputBytes = bytes;
    }
    RenderJob job{st, packed, grain, out};
    workPoolRunRows(pool, height, count, 1, renderRows, &job);
    release();
    return FILM_OK;
}

} // namespace

int filmRender(FilmImage* img, WorkPool* pool)
{
    return render(img, nullptr, pool);
}

int filmRenderTo(FilmImage* img, uint8_t* out, WorkPool* pool)
{
    if (!out)
        return FILM_ERR_NO_MEMORY;
    return render(img, out, pool);
}
