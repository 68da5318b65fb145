// Colour tables: lookup, composition, the tone curve, application and the render.
#include "film_alloc.h"
#include "film_private.h"

#include "engine_size.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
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
        // Node 16 along byte 0 is never the lower corner of a cell; pair it with itself.
        const int next = (e % kFilmNodes == kFilmNodes - 1) ? e : e + 1;
        for (int p = 0; p < 3; ++p) {
            packed->pairs[e][2 * p] = lut[p * kFilmEntries + e];
            packed->pairs[e][2 * p + 1] = lut[p * kFilmEntries + next];
        }
        packed->pairs[e][6] = 0;
        packed->pairs[e][7] = 0;
    }
}

// Weights of the four node pairs of a cell for every fraction triple
// (f0 | f1 << 4 | f2 << 8): pair k = d1 + 2 d2 gets w1 w2 times (16 - f0, f0)
// in each plane's two lanes. 4096 x 64 bytes, made once.
struct CellWeights {
    alignas(64) int16_t w[4096][4][8];
    CellWeights()
    {
        for (int idx = 0; idx < 4096; ++idx) {
            const int f0 = idx & 15, f1 = (idx >> 4) & 15, f2 = idx >> 8;
            for (int k = 0; k < 4; ++k) {
                const int d1 = k & 1, d2 = k >> 1;
                const int w12 = (d1 ? f1 : 16 - f1) * (d2 ? f2 : 16 - f2);
                for (int p = 0; p < 3; ++p) {
                    w[idx][k][2 * p] = static_cast<int16_t>(w12 * (16 - f0));
                    w[idx][k][2 * p + 1] = static_cast<int16_t>(w12 * f0);
                }
                w[idx][k][6] = w[idx][k][7] = 0;
            }
        }
    }
};

static const CellWeights& cellWeights()
{
    static const CellWeights weights;
    return weights;
}

void filmApplyPackedRow(const FilmPackedLut* packed, const uint8_t* src, uint8_t* dst, int width)
{
    const CellWeights& cw = cellWeights();
    static const int kPairOffset[4] = {0, 17, 289, 306};
    for (int x = 0; x < width; ++x, src += 3, dst += 3) {
        const int c0 = src[0], c1 = src[1], c2 = src[2];
        const int e = (c0 >> 4) + 17 * (c1 >> 4) + 289 * (c2 >> 4);
        const int16_t(*w)[8] = cw.w[(c0 & 15) | ((c1 & 15) << 4) | ((c2 & 15) << 8)];
#if defined(__SSE2__)
        (void)kPairOffset;
        const __m128i* pr = reinterpret_cast<const __m128i*>(packed->pairs[e]);
        const __m128i* wv = reinterpret_cast<const __m128i*>(w);
        __m128i acc = _mm_madd_epi16(_mm_loadu_si128(pr), _mm_load_si128(wv));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_loadu_si128(pr + 17), _mm_load_si128(wv + 1)));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_loadu_si128(pr + 289), _mm_load_si128(wv + 2)));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(_mm_loadu_si128(pr + 306), _mm_load_si128(wv + 3)));
        acc = _mm_srli_epi32(acc, 12);
        acc = _mm_packs_epi32(acc, acc);
        acc = _mm_packus_epi16(acc, acc);
        const uint32_t v = static_cast<uint32_t>(_mm_cvtsi128_si32(acc));
        dst[0] = static_cast<uint8_t>(v);
        dst[1] = static_cast<uint8_t>(v >> 8);
        dst[2] = static_cast<uint8_t>(v >> 16);
#else
        int32_t sum[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const int16_t* pair = packed->pairs[e + kPairOffset[k]];
            for (int p = 0; p < 3; ++p)
                sum[p] += pair[2 * p] * w[k][2 * p] + pair[2 * p + 1] * w[k][2 * p + 1];
        }
        dst[0] = static_cast<uint8_t>(sum[0] >> 12);
        dst[1] = static_cast<uint8_t>(sum[1] >> 12);
        dst[2] = static_cast<uint8_t>(sum[2] >> 12);
#endif
    }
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
// Render

int filmRender(FilmImage* img)
{
    FilmState* st = filmState(img);
    if (!st)
        return FILM_ERR_STATE;
    if (!st->source)
        return FILM_ERR_NO_MEMORY;
    const int width = st->width, height = st->height, stride = st->stride;
    const size_t bytes = static_cast<size_t>(height) * static_cast<size_t>(stride);

    // Everything that can fail is taken first; the output changes only once
    // all of it is in hand.
    uint8_t* out = img->data;
    const bool newOutput = !out || st->outputBytes != bytes;
    if (newOutput) {
        out = static_cast<uint8_t*>(filmMalloc(bytes));
        if (!out)
            return FILM_ERR_NO_MEMORY;
    }
    int16_t* field = nullptr;
    FilmPackedLut* packed = nullptr;
    const auto fail = [&](int status) {
        if (newOutput)
            filmFree(out);
        filmFree(field);
        filmFree(packed);
        return status;
    };

    if (st->grain != 0 && st->grainTableHeld) {
        const size_t fieldBytes = filmGrainFieldBytes(width, height);
        field = fieldBytes ? static_cast<int16_t*>(filmMalloc(fieldBytes)) : nullptr;
        if (!field)
            return fail(FILM_ERR_NO_MEMORY);
        const int rc = filmMakeGrain(field, width, height, st->grain, st->grainAmount, st->grainScale);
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

    if (newOutput) {
        filmFree(img->data);
        img->data = out;
        st->outputBytes = bytes;
    }
    // The source copy is stored bottom-up; output row r is source row
    // height - 1 - r with grain and look applied, which is the copy, grain,
    // table and row reversal in one pass.
    const size_t pixelBytes = static_cast<size_t>(width) * 3;
    for (int r = 0; r < height; ++r) {
        const int from = height - 1 - r;
        const uint8_t* srcRow = st->source + static_cast<size_t>(from) * stride;
        uint8_t* dstRow = out + static_cast<size_t>(r) * stride;
        if (packed && !field) {
            filmApplyPackedRow(packed, srcRow, dstRow, width);
            std::memcpy(dstRow + pixelBytes, srcRow + pixelBytes, static_cast<size_t>(stride) - pixelBytes);
            continue;
        }
        std::memcpy(dstRow, srcRow, static_cast<size_t>(stride));
        if (field)
            filmAddGrainRow(st->grainTable, field + static_cast<size_t>(from) * width * 3, dstRow, width);
        if (packed)
            filmApplyPackedRow(packed, dstRow, dstRow, width);
    }
    filmFree(packed);
    filmFree(field);
    return FILM_OK;
}
