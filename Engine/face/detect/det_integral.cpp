// Integral images over headers (32-bit sums and squared sums) and the level
// images of the scan: area resize, 16-bit integrals and block means.
#include <cmath>
#include <cstring>

#include "det_internal.h"

// Builds summed-area tables and reads them back, so that the sum over a rectangle costs four reads
// whatever its size. Tables carry an extra zero row on top and zero column at the left, which
// spares the readers a border case. A plane goes through fdIntegralWithEdge, which narrows it and
// sums it by way of fdIntegralFromHeaders, and fdResizeBilinear then shrinks it from that table;
// fdBlockMeanIntegral does its averaging from a 16-bit table such as fdIntegralU16 writes. The
// header-based entries return without writing when a header is refused or has the wrong element
// type. Buffers belong to the caller and no state is kept between calls.
static bool integralInputs(void* src, void* sum, DetMatrixHeader* ms, DetMatrixHeader* mi, DetMatrixHeader** s,
                           DetMatrixHeader** i)
{
    *s = fdMatHeaderCheck(src, ms, nullptr);
    *i = fdMatHeaderCheck(sum, mi, nullptr);
    if (!*s || !*i)
        return false;
    return ((*s)->typeWord & 31u) == 0 && ((*i)->typeWord & 31u) == 3;
}

// Each entry is the entry above plus the running sum of the current row. Pixels 1 2 over 3 4 give
// the rows 0 0 0, 0 1 3 and 0 4 10. The output needs h + 1 rows of w + 1 elements.
static void sumRows(const DetMatrixHeader* s, DetMatrixHeader* i)
{
    const int32_t w = s->cols, h = s->rows;
    const int32_t srcStep = s->step ? s->step : w;
    // The step is in bytes and is turned into elements; a step of 0 means tightly packed rows.
    const int32_t row = (i->step ? i->step : 4 * (w + 1)) / 4;
    uint32_t* out = reinterpret_cast<uint32_t*>(i->data);
    std::memset(out, 0, static_cast<size_t>(w + 1) * 4);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* p = s->data + static_cast<size_t>(y) * srcStep;
        const uint32_t* above = out + static_cast<size_t>(y) * row;
        uint32_t* cur = out + static_cast<size_t>(y + 1) * row;
        uint32_t run = 0;
        cur[0] = 0;
        for (int32_t x = 0; x < w; ++x) {
            run += p[x];
            cur[x + 1] = above[x + 1] + run;
        }
    }
}

// Ignores sq and does not compare the two sizes, so the caller must supply a sum with one more row
// and column than the source.
void fdIntegralFromHeaders(void* src, void* sum, void* sq)
{
    (void)sq;
    DetMatrixHeader ms, mi;
    DetMatrixHeader *s, *i;
    if (!integralInputs(src, sum, &ms, &mi, &s, &i))
        return;
    sumRows(s, i);
}

void fdIntegralFromHeadersAlt(void* src, void* sum, void* sq)
{
    DetMatrixHeader ms, mi, mq;
    DetMatrixHeader *s, *i;
    if (!integralInputs(src, sum, &ms, &mi, &s, &i))
        return;
    if (i->cols != s->cols + 1 || i->rows != s->rows + 1)
        return;
    // Squared sums are optional: without a usable sq header only the plain sums are written.
    DetMatrixHeader* q = sq ? fdMatHeaderCheck(sq, &mq, nullptr) : nullptr;
    // This exit comes before sumRows, so an sq of type 6 leaves the plain sums unwritten too.
    if (q && (q->typeWord & 31u) == 6)
        return;
    sumRows(s, i);
    if (!q)
        return;
    const int32_t w = s->cols, h = s->rows;
    const int32_t srcStep = s->step ? s->step : w;
    const int32_t row = (q->step ? q->step : 4 * (w + 1)) / 4;
    uint32_t* out = reinterpret_cast<uint32_t*>(q->data);
    std::memset(out, 0, static_cast<size_t>(w + 1) * 4);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* p = s->data + static_cast<size_t>(y) * srcStep;
        const uint32_t* above = out + static_cast<size_t>(y) * row;
        uint32_t* cur = out + static_cast<size_t>(y + 1) * row;
        uint32_t run = 0;
        cur[0] = 0;
        for (int32_t x = 0; x < w; ++x) {
            // One square is at most 65025. The totals may wrap at 32 bits, yet differences between
            // entries stay right while the rectangle's own sum fits.
            run += static_cast<uint32_t>(p[x]) * p[x];
            cur[x + 1] = above[x + 1] + run;
        }
    }
}

void fdIntegralWithEdge(const DetImageHeader* plane, int32_t W, int32_t H, DetImageHeader* sum)
{
    // Narrowing a copy leaves the caller's header alone and keeps its rowStep, so rows are still
    // found in the wider plane.
    DetImageHeader view = *plane;
    view.width = W;
    view.height = H;
    fdIntegralFromHeaders(&view, sum, nullptr);
    // Repeat the last integral column and row once, for reads just past the image.
    int32_t* S = reinterpret_cast<int32_t*>(sum->data);
    const int64_t row = sum->rowStep / 4;
    for (int32_t y = 0; y <= H; ++y)
        S[y * row + W + 1] = S[y * row + W];
    // Copies W + 2 elements so that the corner is included, which is why the column loop has to
    // run first.
    std::memcpy(S + (H + 1) * row, S + H * row, static_cast<size_t>(W + 2) * 4);
}

void fdResizeBilinear(int32_t* table, const DetImageHeader* src, DetImageHeader* dst, const int32_t* srcIntegral,
                      int32_t integralRow, int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH)
{
    // The width ratio serves both axes; dstH only sets how many rows are produced.
    const float f = static_cast<float>(srcW) / static_cast<float>(dstW);
    // Same size: a plain copy. (An enlargement, f below 1, is computed like a
    // reduction; copying would leave the level's extra rows and columns stale.)
    if (std::fabs(f - 1.0f) < 0.00001f) {
        for (int32_t y = 0; y < srcH; ++y)
            std::memcpy(dst->data + static_cast<size_t>(y) * dst->rowStep,
                        src->data + static_cast<size_t>(y) * src->rowStep, static_cast<size_t>(srcW));
        return;
    }
    // Rows and columns share one table, so it covers the longer side: M + 1 fractions, then M + 1
    // whole positions.
    const int32_t M = dstW > dstH ? dstW : dstH;
    int32_t* F = table;
    int32_t* I = table + M + 1;
    I[0] = F[0] = 0;
    // Output edge i falls at i * f in the source, split into a whole part and a fraction in
    // 128ths. With f = 1.5, edge 1 is 1 and 64/128, edge 2 is 3 and 0.
    for (int32_t i = 1; i <= M; ++i) {
        const float t = static_cast<float>(i) * f;
        I[i] = static_cast<int32_t>(t);
        F[i] = static_cast<int32_t>((t - static_cast<float>(I[i])) * 128.0f);
    }
    // The reciprocal of the source area under one output pixel, in 16-bit fixed point: 29127 for f
    // = 1.5.
    const int32_t K = static_cast<int32_t>(static_cast<double>(65536.0f / (f * f)) + 0.5);
    const int32_t L = integralRow;
    const uint32_t* S = reinterpret_cast<const uint32_t*>(srcIntegral);
    // The steps come from the widths, so on a level whose width was rounded
    // down the rows run past the photo's last integral row (by several rows
    // on small levels): read them as that row repeated, like the one row past
    // it the caller provides, never as whatever the buffer held before.
    for (int32_t y = 0; y < dstH; ++y) {
        // Once both edges are clamped, A and B read the two equal rows srcH and srcH + 1, so the
        // fractions cancel and the pixel becomes 0. This relies on the repeated row of
        // fdIntegralWithEdge.
        const int32_t r0 = (I[y] < srcH ? I[y] : srcH) * L, r1 = (I[y + 1] < srcH ? I[y + 1] : srcH) * L;
        const int32_t fy0 = F[y], fy1 = F[y + 1];
        uint8_t* out = dst->data + static_cast<size_t>(y) * dst->rowStep;
        for (int32_t x = 0; x < dstW; ++x) {
            const int32_t c0 = I[x], c1 = I[x + 1], fx0 = F[x], fx1 = F[x + 1];
            // Sum of the rows above r between the two fractional column edges: whole columns, plus
            // the covered part of column c1, less the skipped part of column c0. The result is
            // scaled by 16 (128 >> 3).
            auto Hr = [&](int32_t r) -> int32_t {
                const uint32_t a = 128u * (S[r + c1] - S[r + c0]);
                const uint32_t b = static_cast<uint32_t>(fx1) * (S[r + c1 + 1] - S[r + c1]);
                const uint32_t c = static_cast<uint32_t>(fx0) * (S[r + c0] - S[r + c0 + 1]);
                return static_cast<int32_t>(a + b + c) >> 3;
            };
            const uint32_t A = static_cast<uint32_t>(Hr(r1)) * static_cast<uint32_t>(128 - fy1) +
                               static_cast<uint32_t>(Hr(r1 + L)) * static_cast<uint32_t>(fy1);
            const uint32_t B = static_cast<uint32_t>(Hr(r0)) * static_cast<uint32_t>(128 - fy0) +
                               static_cast<uint32_t>(Hr(r0 + L)) * static_cast<uint32_t>(fy0);
            // Removes the factor 16 * 128. For a flat image of 100 and f = 1.5 the first pixel has
            // area 225, and 225 * 29127 >> 16 gives 99, since the fraction is cut off.
            const int32_t area = static_cast<int32_t>(A - B) >> 11;
            int32_t v = static_cast<int32_t>(static_cast<uint32_t>(area) * static_cast<uint32_t>(K)) >> 16;
            out[x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
        }
    }
}

void fdIntegralU16(const uint8_t* src, int32_t srcStep, uint16_t* sum, int32_t sumStep, uint32_t* sq, int32_t sqStep,
                   int64_t size)
{
    // The width is in the low half of size and the height in the high half.
    const int32_t w = static_cast<int32_t>(size & 0xffffffff);
    const int32_t h = static_cast<int32_t>(size >> 32);
    const int32_t sr = sumStep / 2, qr = sqStep / 4;
    std::memset(sum, 0, static_cast<size_t>(w + 1) * 2);
    if (sq)
        std::memset(sq, 0, static_cast<size_t>(w + 1) * 4);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* p = src + static_cast<size_t>(y) * srcStep;
        const uint16_t* above = sum + static_cast<size_t>(y) * sr;
        uint16_t* cur = sum + static_cast<size_t>(y + 1) * sr;
        uint32_t run = 0;
        cur[0] = 0;
        for (int32_t x = 0; x < w; ++x) {
            run += p[x];
            // Only the low 16 bits are kept: 300 pixels of 255 sum to 76500, stored as 10964.
            // Differences taken modulo 65536 still give a block's sum if it is at most 65535, as
            // for 16 x 16 pixels (65280).
            cur[x + 1] = static_cast<uint16_t>(above[x + 1] + run);
        }
        if (sq) {
            const uint32_t* qa = sq + static_cast<size_t>(y) * qr;
            uint32_t* qc = sq + static_cast<size_t>(y + 1) * qr;
            uint32_t rq = 0;
            qc[0] = 0;
            for (int32_t x = 0; x < w; ++x) {
                rq += static_cast<uint32_t>(p[x]) * p[x];
                qc[x + 1] = qa[x + 1] + rq;
            }
        }
    }
}

// Reads the table up to B rows and columns beyond the last block origin, and writes each mean at
// its block's top-left position in dst.
void fdBlockMeanIntegral(DetImageHeader* dst, const uint16_t* sum, int32_t sumRow, int32_t w, int32_t h, int32_t k,
                         int32_t x0, int32_t y0)
{
    const int32_t B = 1 << k;
    const uint16_t* S = sum + x0 + static_cast<size_t>(y0) * sumRow;
    for (int32_t y = 0; y < h; ++y) {
        const uint16_t* a = S + static_cast<size_t>(y) * sumRow;
        const uint16_t* b = S + static_cast<size_t>(y + B) * sumRow;
        uint8_t* out = dst->data + static_cast<size_t>(y0 + y) * dst->rowStep + x0;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t v = static_cast<int32_t>(a[x]) - a[x + B] - b[x] + b[x + B];
            // Wrapped entries can put v off by a multiple of 65536. For k up to 4 that shifts to a
            // multiple of 256 and drops out in the byte cast. With k = 2 and corners 65000, 65500,
            // 65400 and 1964 (67500 wrapped), v is -63936 and the byte is 100, the mean of a block
            // summing to 1600.
            out[x] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (2 * k));
        }
    }
}

// Variants of the 16-bit integral: over halved pixel values (p >> 1), and
// with the squared sums accumulated at 32 bits. The scan does not use them.
static void integralU16With(const uint8_t* src, int32_t srcStep, uint16_t* sum, int32_t sumStep, uint32_t* sq,
                            int32_t sqStep, int64_t size, int32_t shift)
{
    const int32_t w = static_cast<int32_t>(size & 0xffffffff);
    const int32_t h = static_cast<int32_t>(size >> 32);
    const int32_t sr = sumStep / 2, qr = sqStep / 4;
    std::memset(sum, 0, static_cast<size_t>(w + 1) * 2);
    if (sq)
        std::memset(sq, 0, static_cast<size_t>(w + 1) * 4);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* p = src + static_cast<size_t>(y) * srcStep;
        uint16_t* cur = sum + static_cast<size_t>(y + 1) * sr;
        const uint16_t* above = cur - sr;
        uint32_t run = 0, runq = 0;
        cur[0] = 0;
        uint32_t* qc = sq ? sq + static_cast<size_t>(y + 1) * qr : nullptr;
        if (qc)
            qc[0] = 0;
        for (int32_t x = 0; x < w; ++x) {
            // The shift comes before squaring, so both tables describe the reduced values. At
            // shift 1 a pixel is at most 127, and blocks of up to 516 pixels fit in 16 bits
            // instead of 257.
            const uint32_t v = static_cast<uint32_t>(p[x]) >> shift;
            run += v;
            cur[x + 1] = static_cast<uint16_t>(above[x + 1] + run);
            if (qc) {
                runq += v * v;
                // qr elements back is the same column one row up; for the first row that is the
                // zeroed top row.
                qc[x + 1] = qc[x + 1 - qr] + runq;
            }
        }
    }
}

void fdIntegralHalfU16(const uint8_t* src, int32_t srcStep, uint16_t* sum, int32_t sumStep, uint32_t* sq,
                       int32_t sqStep, int64_t size)
{
    integralU16With(src, srcStep, sum, sumStep, sq, sqStep, size, 1);
}

// Gives the same result as fdIntegralHalfU16.
void fdIntegralHalfU16Alt(const uint8_t* src, int32_t srcStep, uint16_t* sum, int32_t sumStep, uint32_t* sq,
                          int32_t sqStep, int64_t size)
{
    integralU16With(src, srcStep, sum, sumStep, sq, sqStep, size, 1);
}

// Shift 0 keeps the pixels whole, so the tables equal those of fdIntegralU16.
void fdIntegralU16Alt(const uint8_t* src, int32_t srcStep, uint16_t* sum, int32_t sumStep, uint32_t* sq,
                      int32_t sqStep, int64_t size)
{
    integralU16With(src, srcStep, sum, sumStep, sq, sqStep, size, 0);
}

void fdBlockMeanIntegralJump(DetImageHeader* dst, const uint16_t* sum, int32_t sumRow, int32_t w, int32_t h, int32_t k,
                             int32_t x0, int32_t y0)
{
    fdBlockMeanIntegral(dst, sum, sumRow, w, h, k, x0, y0);
}
