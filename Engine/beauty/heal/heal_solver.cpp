// Healing solver: run encoding, right-hand sides, one-dimensional estimate,
// fixed-point conjugate gradients and the two-level (sub-sampled) solve.
#include "heal_solver.h"

#include "spot_common.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The 128-bit type is a GCC and Clang extension; the keyword in front keeps pedantic builds from
// warning about it.
__extension__ typedef __int128 heal_i128;

// A scale in 1/128 units: multiplying by it and shifting right by 7 gives a factor of exactly 1,
// so the patch's differences are used at full strength and no rounding occurs.
static const int32_t kGuidance = 128;

static inline uint8_t* samplePtr(const SamplePlane* p, int32_t x, int32_t y)
{
    return p->data + int64_t(y) * p->stride + x;
}

static inline const uint8_t* maskRow(const MaskPlane* m, int32_t y) { return m->data + int64_t(y) * m->stride; }

// The mask's region of interest clamped to the plane.
static void maskRoi(const MaskPlane* m, int32_t* l, int32_t* t, int32_t* r, int32_t* b)
{
    *l = std::max(m->left, 0);
    *t = std::max(m->top, 0);
    *r = std::min(m->right, m->width);
    *b = std::min(m->bottom, m->height);
}

// ---------------------------------------------------------------------------
// Runs
// ---------------------------------------------------------------------------

static int32_t healCountRowRuns(const MaskPlane* m)
{
    int32_t l, t, r, b, n = 0;
    maskRoi(m, &l, &t, &r, &b);
    for (int32_t y = t; y < b; ++y) {
        const uint8_t* row = maskRow(m, y);
        // Resetting prev for each row makes a run that touches the left edge count, and stops runs
        // from joining across rows. A row 0 1 1 0 1 adds two.
        bool prev = false;
        for (int32_t x = l; x < r; ++x) {
            const bool in = healInRegion(row[x]);
            n += in && !prev;
            prev = in;
        }
    }
    return n;
}

static int32_t healCountColumnRuns(const MaskPlane* m)
{
    // The counts size the arrays that the fill functions write without bounds checks. Counting and
    // filling therefore have to use the same region of interest and the same healInRegion test.
    int32_t l, t, r, b, n = 0;
    maskRoi(m, &l, &t, &r, &b);
    for (int32_t x = l; x < r; ++x) {
        bool prev = false;
        for (int32_t y = t; y < b; ++y) {
            const bool in = healInRegion(maskRow(m, y)[x]);
            n += in && !prev;
            prev = in;
        }
    }
    return n;
}

static void healFillRowRuns(const MaskPlane* m, RunList* list)
{
    int32_t l, t, r, b, n = 0;
    maskRoi(m, &l, &t, &r, &b);
    for (int32_t y = t; y < b; ++y) {
        const uint8_t* row = maskRow(m, y);
        int32_t x = l;
        while (x < r) {
            if (!healInRegion(row[x])) {
                ++x;
                continue;
            }
            const int32_t s = x;
            while (x < r && healInRegion(row[x]))
                ++x;
            // Spans are half-open: the row 0 1 1 0 1 gives [1, 3) and [4, 5). Runs come out sorted
            // by row and then by x, an order that healBuildRowIndex and the packed vectors depend
            // on.
            list->spans[2 * n] = s;
            list->spans[2 * n + 1] = x;
            list->lines[n++] = y;
        }
    }
}

static void healFillColumnRuns(const MaskPlane* m, RunList* list)
{
    int32_t l, t, r, b, n = 0;
    maskRoi(m, &l, &t, &r, &b);
    for (int32_t x = l; x < r; ++x) {
        int32_t y = t;
        while (y < b) {
            if (!healInRegion(maskRow(m, y)[x])) {
                ++y;
                continue;
            }
            const int32_t s = y;
            while (y < b && healInRegion(maskRow(m, y)[x]))
                ++y;
            // Here the span runs along y and the line is the column, so the packed order of column
            // data differs from that of row data.
            list->spans[2 * n] = s;
            list->spans[2 * n + 1] = y;
            list->lines[n++] = x;
        }
    }
}

[[nodiscard]] static EngineStatus runListAlloc(memCtx ctx, RunList* list, int32_t count)
{
    list->spans = spotAllocArray<int32_t>(ctx, int64_t(count) * 2);
    list->lines = spotAllocArray<int32_t>(ctx, count);
    // On failure one of the arrays may already exist. It is left in the list, and the caller
    // releases it through runListFree.
    if (!list->spans || !list->lines)
        return ENGINE_ERR_NO_MEMORY;
    list->count = count;
    return ENGINE_OK;
}

static void runListFree(memCtx ctx, RunList* list)
{
    spotFreeArray(ctx, list->spans);
    spotFreeArray(ctx, list->lines);
    list->count = 0;
}

static void healFreeRowIndex(memCtx ctx, RowIndex* ix)
{
    spotFreeArray(ctx, ix->rowLen);
    spotFreeArray(ctx, ix->rowOffset);
    spotFreeArray(ctx, ix->rowRunFirst);
    spotFreeArray(ctx, ix->rowRunCount);
    spotFreeArray(ctx, ix->runOffset);
    spotFreeArray(ctx, ix->segs);
    spotFreeArray(ctx, ix->segFirst);
    spotFreeArray(ctx, ix->segCount);
    ix->rowCount = 0;
    ix->total = 0;
    ix->firstRow = 0;
}

[[nodiscard]] static EngineStatus healBuildRowIndex(memCtx ctx, const RunList* rows, RowIndex* ix)
{
    const int32_t n = rows->count;
    // Reads the first and last run, so at least one run is required; healBuildRuns makes sure of
    // that. The row range can contain rows without runs, and these keep zero counts.
    ix->firstRow = rows->lines[0];
    ix->rowCount = rows->lines[n - 1] - rows->lines[0] + 1;
    const int32_t rc = ix->rowCount;
    ix->rowLen = spotAllocArray<int32_t>(ctx, rc);
    ix->rowOffset = spotAllocArray<int32_t>(ctx, int64_t(rc) + 1);
    ix->rowRunFirst = spotAllocArray<int32_t>(ctx, rc);
    ix->rowRunCount = spotAllocArray<int32_t>(ctx, rc);
    ix->runOffset = spotAllocArray<int32_t>(ctx, n);
    ix->segFirst = spotAllocArray<int32_t>(ctx, rc);
    ix->segCount = spotAllocArray<int32_t>(ctx, rc);
    if (!ix->rowLen || !ix->rowOffset || !ix->rowRunFirst || !ix->rowRunCount || !ix->runOffset || !ix->segFirst ||
        !ix->segCount)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(ix->rowLen, 0, sizeof(int32_t) * size_t(rc));
    std::memset(ix->rowRunCount, 0, sizeof(int32_t) * size_t(rc));
    std::memset(ix->rowRunFirst, 0, sizeof(int32_t) * size_t(rc));
    int32_t off = 0;
    // Region pixels are numbered consecutively, run after run. Runs of length 2, 1 and 3 get
    // offsets 0, 2 and 3 and a total of 6. These offsets address all the solver vectors.
    for (int32_t i = 0; i < n; ++i) {
        const int32_t r = rows->lines[i] - ix->firstRow;
        if (ix->rowRunCount[r] == 0)
            ix->rowRunFirst[r] = i;
        ++ix->rowRunCount[r];
        const int32_t len = rows->spans[2 * i + 1] - rows->spans[2 * i];
        ix->rowLen[r] += len;
        ix->runOffset[i] = off;
        off += len;
    }
    ix->total = off;
    ix->rowOffset[0] = 0;
    for (int32_t r = 0; r < rc; ++r)
        ix->rowOffset[r + 1] = ix->rowOffset[r] + ix->rowLen[r];
    // Overlap segments: at most (runs of r) + (runs of r + 1) per row pair.
    ix->segs = spotAllocArray<RowOverlapSeg>(ctx, int64_t(n) * 2);
    if (!ix->segs)
        return ENGINE_ERR_NO_MEMORY;
    int32_t ns = 0;
    for (int32_t r = 0; r < rc; ++r) {
        ix->segFirst[r] = ns;
        ix->segCount[r] = 0;
        if (r + 1 >= rc || ix->rowRunCount[r] == 0 || ix->rowRunCount[r + 1] == 0)
            continue;
        int32_t a = ix->rowRunFirst[r], ae = a + ix->rowRunCount[r];
        int32_t c = ix->rowRunFirst[r + 1], ce = c + ix->rowRunCount[r + 1];
        // Walks the runs of two adjacent rows together and records where they share columns. An
        // upper run [2, 6) and a lower run [4, 9) share [4, 6): the segment starts 2 into the
        // upper run and 0 into the lower one, with length 2.
        while (a < ae && c < ce) {
            const int32_t sa = rows->spans[2 * a], ea = rows->spans[2 * a + 1];
            const int32_t sc = rows->spans[2 * c], ec = rows->spans[2 * c + 1];
            const int32_t s = std::max(sa, sc), e = std::min(ea, ec);
            if (s < e) {
                ix->segs[ns].upper = ix->runOffset[a] + (s - sa);
                ix->segs[ns].lower = ix->runOffset[c] + (s - sc);
                ix->segs[ns].length = e - s;
                ++ns;
                ++ix->segCount[r];
            }
            // The run that ends first can't overlap anything further in the other row, so it is
            // the one to advance. With equal ends, moving the upper one is enough, because its
            // successor starts beyond the lower run.
            if (ea <= ec)
                ++a;
            else
                ++c;
        }
    }
    return ENGINE_OK;
}

void healFreeRuns(memCtx ctx, RegionRuns* runs)
{
    if (!runs)
        return;
    runListFree(ctx, &runs->rows);
    runListFree(ctx, &runs->columns);
    healFreeRowIndex(ctx, &runs->index);
    runs->mask = nullptr;
}

EngineStatus healBuildRuns(memCtx ctx, RegionRuns* out, const MaskPlane* mask)
{
    if (!out || !mask || !mask->data)
        return ENGINE_ERR_NULL_ARG;
    const int32_t nr = healCountRowRuns(mask), nc = healCountColumnRuns(mask);
    // Cleared before the first possible failure after the argument check, so healFreeRuns can be
    // called on a partly built or empty result.
    std::memset(out, 0, sizeof(*out));
    if (nr < 1 || nc < 1)
        return ENGINE_ERR_EMPTY_REGION;
    EngineStatus st = runListAlloc(ctx, &out->rows, nr);
    if (st == ENGINE_OK)
        st = runListAlloc(ctx, &out->columns, nc);
    if (st == ENGINE_OK) {
        healFillRowRuns(mask, &out->rows);
        healFillColumnRuns(mask, &out->columns);
        st = healBuildRowIndex(ctx, &out->rows, &out->index);
    }
    if (st != ENGINE_OK) {
        healFreeRuns(ctx, out);
        return st;
    }
    // Only the pointer is kept, and healRhsGrid reads the mask through it. The mask must therefore
    // outlive the runs and stay unchanged.
    out->mask = mask;
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Right-hand sides and the operator
// ---------------------------------------------------------------------------

static inline bool inOmega(const MaskPlane* m, int32_t x, int32_t y)
{
    // Coordinates outside the region of interest count as not in the region, so neighbours one
    // step beyond the edge may be passed in.
    int32_t l, t, r, b;
    maskRoi(m, &l, &t, &r, &b);
    return x >= l && x < r && y >= t && y < b && healInRegion(maskRow(m, y)[x]);
}

EngineStatus healRhsGrid(memCtx, const SamplePlane* in, const RegionRuns* runs, int16_t* b)
{
    const MaskPlane* m = runs->mask;
    const RunList& rows = runs->rows;
    int32_t k = 0;
    for (int32_t i = 0; i < rows.count; ++i) {
        const int32_t y = rows.lines[i];
        for (int32_t x = rows.spans[2 * i]; x < rows.spans[2 * i + 1]; ++x) {
            // The image plane has a one-pixel border, so mask pixel (x, y) is at (x + 1, y + 1),
            // and neighbours at -1 or at the width can still be read.
            const int32_t P = *samplePtr(in, x + 1, y + 1);
            const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            int32_t sum = 0;
            for (int32_t q = 0; q < 4; ++q) {
                const int32_t Pq = *samplePtr(in, nx[q] + 1, ny[q] + 1);
                // A neighbour in the region contributes the patch's difference; one outside
                // contributes its known value. With P = 100, inner neighbours 90, 120 and 110 and
                // an outer neighbour of 80, the sum is 10 - 20 - 10 + 80 = 60.
                const bool inside = nx[q] >= 0 && ny[q] >= 0 && nx[q] < m->width && ny[q] < m->height;
                if (inside && inOmega(m, nx[q], ny[q]))
                    sum += ((P - Pq) * kGuidance) >> 7;
                else
                    sum += Pq;
            }
            // Four terms of at most 255 in magnitude stay within 1020, so 16 bits suffice. The
            // entries follow the packed row order that healLaplacian uses.
            b[k++] = int16_t(sum);
        }
    }
    return ENGINE_OK;
}

// 1-D right-hand side of one run of n pixels; P(i) reads the bordered plane
// at run position i (i = -1 and n are the known ends).
template <class F> static void rhsRun(int32_t n, F P, int32_t* b)
{
    // A single pixel has no neighbour within its run, so just the two known ends remain.
    if (n == 1) {
        b[0] = P(-1) + P(1);
        return;
    }
    // End pixels mix one inner difference with one known value. For pixels 10, 20, 40 between
    // known ends 50 and 70 the three sides are -10 + 50 = 40, 40 - 10 - 40 = -10 and 20 + 70 = 90.
    b[0] = (((P(0) - P(1)) * kGuidance) >> 7) + P(-1);
    for (int32_t i = 1; i < n - 1; ++i)
        b[i] = ((2 * P(i) - P(i - 1) - P(i + 1)) * kGuidance) >> 7;
    b[n - 1] = (((P(n - 1) - P(n - 2)) * kGuidance) >> 7) + P(n);
}

static void healRhsRows(const SamplePlane* in, const RunList* rows, int32_t* b)
{
    int32_t k = 0;
    for (int32_t i = 0; i < rows->count; ++i) {
        const int32_t y = rows->lines[i], x0 = rows->spans[2 * i], n = rows->spans[2 * i + 1] - x0;
        // The lambda shifts the run position by the border, so position -1 lands on the known
        // pixel before the run.
        rhsRun(n, [&](int32_t j) { return int32_t(*samplePtr(in, x0 + j + 1, y + 1)); }, b + k);
        k += n;
    }
}

static void healRhsColumns(const SamplePlane* in, const RunList* cols, int32_t* b)
{
    int32_t k = 0;
    for (int32_t i = 0; i < cols->count; ++i) {
        const int32_t x = cols->lines[i], y0 = cols->spans[2 * i], n = cols->spans[2 * i + 1] - y0;
        rhsRun(n, [&](int32_t j) { return int32_t(*samplePtr(in, x + 1, y0 + j + 1)); }, b + k);
        k += n;
    }
}

// Exact solve of 2 f(i) - f(i - 1) - f(i + 1) = b(i) along one run, Q11,
// in 64 bits (long runs with strong guidance pass 32 bits).
static void solveRun1D(const int32_t* b, int32_t n, int64_t* c, int64_t* d)
{
    // Forward elimination for the matrix with 2 on the diagonal and -1 beside it. Its pivots are
    // (i + 2) / (i + 1), so no pivot table is needed. For sides 40, -10, 90, ignoring the Q11
    // scale, c becomes 40, 10 and 96.67.
    c[0] = int64_t(b[0]) * 2048;
    for (int32_t i = 1; i < n; ++i)
        c[i] = c[i - 1] * i / (i + 1) + int64_t(b[i]) * 2048;
    // Back substitution then runs from the last pixel to the first. Continuing the example, d
    // becomes 72.5, then (10 + 72.5) * 2 / 3 = 55, then (40 + 55) / 2 = 47.5.
    d[n - 1] = c[n - 1] * n / (n + 1);
    for (int32_t i = n - 2; i >= 0; --i)
        d[i] = (c[i] + d[i + 1]) * (i + 1) / (i + 2);
}

[[nodiscard]] static EngineStatus healInitial1D(memCtx ctx, const RunList* rows, const RunList* cols,
                                                const int32_t* rhsRows, const int32_t* rhsCols, SamplePlane* out)
{
    // One pair of scratch arrays is shared by all runs, so it is sized for the longest row or
    // column run.
    int32_t longest = 1;
    for (int32_t i = 0; i < rows->count; ++i)
        longest = std::max(longest, rows->spans[2 * i + 1] - rows->spans[2 * i]);
    for (int32_t i = 0; i < cols->count; ++i)
        longest = std::max(longest, cols->spans[2 * i + 1] - cols->spans[2 * i]);
    int64_t* c = spotAllocArray<int64_t>(ctx, longest);
    int64_t* d = spotAllocArray<int64_t>(ctx, longest);
    if (!c || !d) {
        memFree(ctx, c);
        memFree(ctx, d);
        return ENGINE_ERR_NO_MEMORY;
    }
    int32_t k = 0;
    // Columns go first and store their result directly in out; the row pass below reads it back to
    // form the average. Swapping or separating the two passes would average against stale pixels.
    for (int32_t i = 0; i < cols->count; ++i) {
        const int32_t x = cols->lines[i], y0 = cols->spans[2 * i], n = cols->spans[2 * i + 1] - y0;
        solveRun1D(rhsCols + k, n, c, d);
        // Adding 2047 before the shift rounds any fraction up: 47.5 in Q11 is 97280, and (97280 +
        // 2047) >> 11 is 48.
        for (int32_t j = 0; j < n; ++j)
            *samplePtr(out, x + 1, y0 + j + 1) = uint8_t(spotClamp255((d[j] + 2047) >> 11));
        k += n;
    }
    k = 0;
    for (int32_t i = 0; i < rows->count; ++i) {
        const int32_t y = rows->lines[i], x0 = rows->spans[2 * i], n = rows->spans[2 * i + 1] - x0;
        solveRun1D(rhsRows + k, n, c, d);
        // Averages column and row estimates with halves rounded up: 48 and 55 give (48 + 55 + 1)
        // >> 1 = 52. The row value is clamped only after averaging, while the column value was
        // clamped when stored.
        for (int32_t j = 0; j < n; ++j) {
            uint8_t* px = samplePtr(out, x0 + j + 1, y + 1);
            *px = uint8_t(spotClamp255((int64_t(*px) + ((d[j] + 2047) >> 11) + 1) >> 1));
        }
        k += n;
    }
    memFree(ctx, c);
    memFree(ctx, d);
    return ENGINE_OK;
}

// A x over the packed rows. Arithmetic wraps in 32 bits (the values the
// solver works with stay far inside that range).
void healLaplacian(const RegionRuns* runs, const int32_t* x, int32_t* out)
{
    const RowIndex& ix = runs->index;
    const RunList& rows = runs->rows;
    // Unsigned arithmetic makes wrapping well defined. Since x is still read after out has been
    // written, the two vectors must not overlap.
    uint32_t* o = reinterpret_cast<uint32_t*>(out);
    for (int32_t i = 0; i < rows.count; ++i) {
        const int32_t off = ix.runOffset[i], n = rows.spans[2 * i + 1] - rows.spans[2 * i];
        // First pass: four times the pixel minus its left and right neighbours in the run.
        // Neighbours outside the region are left out here because healRhsGrid has already put
        // their values on the right-hand side.
        for (int32_t j = 0; j < n; ++j) {
            uint32_t v = 4u * uint32_t(x[off + j]);
            if (j > 0)
                v -= uint32_t(x[off + j - 1]);
            if (j + 1 < n)
                v -= uint32_t(x[off + j + 1]);
            o[off + j] = v;
        }
    }
    // Second pass: vertical neighbours through the overlap segments. Each shared column is
    // subtracted in both directions, which keeps the operator symmetric as conjugate gradients
    // require.
    for (int32_t r = 0; r < ix.rowCount; ++r) {
        const RowOverlapSeg* s = ix.segs + ix.segFirst[r];
        for (int32_t k = 0; k < ix.segCount[r]; ++k) {
            const int32_t lo = s[k].lower, up = s[k].upper, len = s[k].length;
            int32_t j = 0;
            // Handles four columns at a time; the loop after it finishes the remaining zero to
            // three.
            for (; j + 4 <= len; j += 4) {
                o[up + j] -= uint32_t(x[lo + j]);
                o[up + j + 1] -= uint32_t(x[lo + j + 1]);
                o[up + j + 2] -= uint32_t(x[lo + j + 2]);
                o[up + j + 3] -= uint32_t(x[lo + j + 3]);
                o[lo + j] -= uint32_t(x[up + j]);
                o[lo + j + 1] -= uint32_t(x[up + j + 1]);
                o[lo + j + 2] -= uint32_t(x[up + j + 2]);
                o[lo + j + 3] -= uint32_t(x[up + j + 3]);
            }
            for (; j < len; ++j) {
                o[up + j] -= uint32_t(x[lo + j]);
                o[lo + j] -= uint32_t(x[up + j]);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Conjugate gradients in Q19
// ---------------------------------------------------------------------------

static int64_t cgDot(const int32_t* r, int32_t n)
{
    // Both factors are Q19, so 38 bits have to be removed. Half of the shift is applied to each
    // product to keep the 64-bit sum from overflowing, and the result is in whole squared grey
    // levels.
    int64_t s = 0;
    for (int32_t i = 0; i < n; ++i)
        s += (int64_t(r[i]) * r[i]) >> 19;
    return s >> 19;
}

// y = x + ((p a) >> 30) with a in Q30 held in 64 bits and the product in 128
// bits: the step ratios of smooth residuals are far above 2.
static void cgAxpy(int32_t* y, const int32_t* x, int64_t a, const int32_t* p, int32_t n)
{
    // Each element is read before it is written, so y may be the same vector as x or p;
    // spotSolveCG uses both forms.
    for (int32_t i = 0; i < n; ++i)
        y[i] = spotLow32(int64_t(x[i]) + int64_t((heal_i128(p[i]) * a) >> 30));
}

static int64_t ratioQ30(int64_t num, int64_t den)
{
    // The factor is 2 to the power 30. Working in double avoids overflowing the scaled numerator;
    // a ratio of 3 / 2 becomes 1610612736. The limit stays below the 64-bit maximum because
    // converting a larger double would be undefined.
    const double v = std::trunc(double(num) * 1073741824.0 / double(den));
    const double lim = 4.0e18;
    return v > lim ? int64_t(lim) : (v < -lim ? -int64_t(lim) : int64_t(v));
}

static void residual(const RegionRuns* runs, const int16_t* b, const int32_t* x, int32_t* r, int32_t n)
{
    healLaplacian(runs, x, r);
    // The right-hand side is in whole grey levels and is scaled by 2 to the power 19 to match x
    // before subtracting.
    for (int32_t i = 0; i < n; ++i)
        r[i] = spotLow32(int64_t(b[i]) * 524288 - int64_t(r[i]));
}

void spotSolveCG(const RegionRuns* runs, const int16_t* b, int32_t* x, int32_t* r, int32_t* p, int32_t* q,
                        int32_t limit)
{
    const int32_t n = runs->index.total;
    // The start vector is the caller's estimate in x. The first search direction is the residual
    // itself, and r, p and q are work vectors of the packed length that the caller supplies.
    residual(runs, b, x, r, n);
    std::memcpy(p, r, sizeof(int32_t) * size_t(n));
    int64_t rr = cgDot(r, n);
    // The loop below tests for inequality, so a limit under 2 has to leave here. A limit of 70
    // allows at most 69 steps, and 0 or 1 leaves the estimate unchanged.
    if (limit < 2)
        return;
    for (int32_t k = 1; k != limit; ++k) {
        healLaplacian(runs, p, q);
        int64_t s = 0;
        for (int32_t i = 0; i < n; ++i)
            s += (int64_t(p[i]) * q[i]) >> 19;
        const int64_t pq = s >> 19;
        // Guards the division for alpha. A zero here means that the remaining direction is too
        // small to register in this precision.
        if (pq == 0)
            break;
        const int64_t alpha = ratioQ30(rr, pq);
        cgAxpy(x, x, alpha, p, n);
        // The cheap residual update collects rounding errors, so every eighth step recomputes it
        // from x itself.
        if (k % 8 == 0)
            residual(runs, b, x, r, n);
        else
            cgAxpy(r, r, -alpha, q, n);
        const int64_t rrNew = cgDot(r, n);
        // Stops when the squared residual summed over the whole region is at most 10. It also
        // keeps rr above 10 as the divisor for beta in later steps.
        if (rrNew <= 10)
            break;
        const int64_t beta = ratioQ30(rrNew, rr);
        cgAxpy(p, r, beta, p, n);
        rr = rrNew;
    }
}

EngineStatus healSolve(memCtx ctx, const SamplePlane* in, const RegionRuns* runs, int32_t iterations,
                       SamplePlane* out)
{
    if (!in || !runs || !out || !in->data || !out->data)
        return ENGINE_ERR_NULL_ARG;
    // A negative iteration count is how the copy-only mode reaches this point: the call succeeds
    // and out is not touched.
    if (iterations < 0 || runs->rows.count < 1 || runs->columns.count < 1 || runs->index.total < 1)
        return ENGINE_OK;
    const int32_t n = runs->index.total;
    int32_t* rhsR = spotAllocArray<int32_t>(ctx, n);
    int32_t* rhsC = spotAllocArray<int32_t>(ctx, n);
    int16_t* b = spotAllocArray<int16_t>(ctx, n);
    int32_t* x = spotAllocArray<int32_t>(ctx, n);
    int32_t* r = spotAllocArray<int32_t>(ctx, n);
    int32_t* p = spotAllocArray<int32_t>(ctx, n);
    int32_t* q = spotAllocArray<int32_t>(ctx, n);
    EngineStatus st = ENGINE_OK;
    if (!rhsR || !rhsC || !b || !x || !r || !p || !q)
        st = ENGINE_ERR_NO_MEMORY;
    // The three right-hand sides must be complete before healInitial1D writes its estimate,
    // because in and out are often the same plane. Computing one of them later would mix solved
    // pixels into the guidance.
    if (st == ENGINE_OK) {
        healRhsRows(in, &runs->rows, rhsR);
        healRhsColumns(in, &runs->columns, rhsC);
        (void)healRhsGrid(ctx, in, runs, b);
        st = healInitial1D(ctx, &runs->rows, &runs->columns, rhsR, rhsC, out);
    }
    if (st == ENGINE_OK) {
        const RunList& rows = runs->rows;
        int32_t k = 0;
        // Pixels are gathered in packed row order and scaled to Q19. The largest, 255 << 19, is
        // about 134 million, which leaves room in 32 bits for the factor 4 in healLaplacian.
        for (int32_t i = 0; i < rows.count; ++i)
            for (int32_t xx = rows.spans[2 * i]; xx < rows.spans[2 * i + 1]; ++xx)
                x[k++] = int32_t(*samplePtr(out, xx + 1, rows.lines[i] + 1)) << 19;
        spotSolveCG(runs, b, x, r, p, q, iterations);
        k = 0;
        // The shift drops the fraction and the clamp catches overshoot. Only pixels covered by
        // runs are written, so the surroundings in out keep their values.
        for (int32_t i = 0; i < rows.count; ++i)
            for (int32_t xx = rows.spans[2 * i]; xx < rows.spans[2 * i + 1]; ++xx)
                *samplePtr(out, xx + 1, rows.lines[i] + 1) = uint8_t(spotClamp255(x[k++] >> 19));
    }
    memFree(ctx, rhsR);
    memFree(ctx, rhsC);
    memFree(ctx, b);
    memFree(ctx, x);
    memFree(ctx, r);
    memFree(ctx, p);
    memFree(ctx, q);
    return st;
}

EngineStatus spotSolveRegion(memCtx ctx, const SamplePlane* in, const MaskPlane* mask, int32_t iterations,
                             SamplePlane* out)
{
    // The runs are left uninitialised on purpose: healBuildRuns clears them and releases its own
    // allocations when it fails. A null mask returns before the clearing, so the early return must
    // not free anything.
    RegionRuns runs;
    EngineStatus st = healBuildRuns(ctx, &runs, mask);
    if (st != ENGINE_OK)
        return st;
    st = healSolve(ctx, in, &runs, iterations, out);
    healFreeRuns(ctx, &runs);
    return st;
}

EngineStatus healEstimate1D(memCtx ctx, const SamplePlane* in, const MaskPlane* mask, SamplePlane* out)
{
    if (!in || !mask || !out || !mask->data)
        return ENGINE_ERR_NULL_ARG;
    const int32_t nr = healCountRowRuns(mask), nc = healCountColumnRuns(mask);
    // An empty mask is a success that writes nothing, unlike in spotSolveRegion, which passes on
    // ENGINE_ERR_EMPTY_REGION.
    if (nr < 1 || nc < 1)
        return ENGINE_OK;
    RunList rows{}, cols{};
    EngineStatus st = runListAlloc(ctx, &rows, nr);
    if (st == ENGINE_OK)
        st = runListAlloc(ctx, &cols, nc);
    int32_t* rhsR = nullptr;
    int32_t* rhsC = nullptr;
    if (st == ENGINE_OK) {
        healFillRowRuns(mask, &rows);
        healFillColumnRuns(mask, &cols);
        // Row and column runs cover the same pixels, so the total taken from the rows also sizes
        // the column vector.
        int32_t total = 0;
        for (int32_t i = 0; i < nr; ++i)
            total += rows.spans[2 * i + 1] - rows.spans[2 * i];
        rhsR = spotAllocArray<int32_t>(ctx, total);
        rhsC = spotAllocArray<int32_t>(ctx, total);
        if (!rhsR || !rhsC)
            st = ENGINE_ERR_NO_MEMORY;
    }
    if (st == ENGINE_OK) {
        healRhsRows(in, &rows, rhsR);
        healRhsColumns(in, &cols, rhsC);
        st = healInitial1D(ctx, &rows, &cols, rhsR, rhsC, out);
    }
    memFree(ctx, rhsR);
    memFree(ctx, rhsC);
    runListFree(ctx, &rows);
    runListFree(ctx, &cols);
    return st;
}

// ---------------------------------------------------------------------------
// Two-level solve
// ---------------------------------------------------------------------------

static void healReduceMask(const MaskPlane* region, MaskPlane* coarse, int32_t fx, int32_t fy)
{
    // Takes the top-left pixel of each fx by fy cell instead of an average. healReducePlane
    // samples the image at the same positions, so mask and image stay aligned.
    for (int32_t i = 0; i < coarse->height; ++i) {
        const uint8_t* src = maskRow(region, i * fy);
        uint8_t* dst = coarse->data + int64_t(i) * coarse->stride;
        for (int32_t j = 0; j < coarse->width; ++j)
            dst[j] = src[j * fx];
    }
    coarse->left = 0;
    coarse->top = 0;
    coarse->right = coarse->width;
    coarse->bottom = coarse->height;
}

[[nodiscard]] static EngineStatus healMarkInteriorCells(const MaskPlane* region, MaskPlane* band, MaskPlane* cells,
                                                        int32_t fx, int32_t fy)
{
    // The band starts as the full region and loses the interior cells below. What remains is the
    // rim that has to be solved at full resolution.
    EngineStatus st = planeCopy(region, band);
    if (st != ENGINE_OK)
        return st;
    cells->left = 0;
    cells->top = 0;
    cells->right = cells->width;
    cells->bottom = cells->height;
    planeFill(cells, 0);
    const int32_t w = region->width, h = region->height;
    for (int32_t i = 0; i < cells->height; ++i) {
        // Stops while the row i * fy + fy still exists, because the test below reads one row and
        // one column beyond the cell.
        if (int64_t(i) * fy >= h - fy)
            break;
        for (int32_t j = 0; j < cells->width; ++j) {
            if (int64_t(j) * fx >= w - fx)
                break;
            bool all = true;
            // The window is fx + 1 by fy + 1, so it includes the first pixels of the neighbouring
            // cells. The interpolation uses those as corners, and all four corners must have been
            // solved. The region is tested, not the band, so cells cleared earlier don't affect
            // the result.
            for (int32_t y = i * fy; y <= i * fy + fy && all; ++y)
                for (int32_t x = j * fx; x <= j * fx + fx; ++x)
                    if (!healInRegion(maskRow(region, y)[x])) {
                        all = false;
                        break;
                    }
            if (!all)
                continue;
            // Only the cell's own fx by fy pixels leave the band; the shared far row and column
            // belong to the next cells.
            for (int32_t y = i * fy; y < i * fy + fy; ++y)
                std::memset(band->data + int64_t(y) * band->stride + j * fx, 0, size_t(fx));
            cells->data[int64_t(i) * cells->stride + j] = 128;
        }
    }
    return ENGINE_OK;
}

EngineStatus healGridSetup(memCtx ctx, RegionGrid* grid, const MaskPlane* region, int32_t sx, int32_t sy)
{
    if (!grid)
        return ENGINE_ERR_NULL_ARG;
    // Cleared before anything else: every caller frees the grid whatever the
    // outcome, so even a refused region must leave no stale pointers in it.
    std::memset(grid, 0, sizeof(*grid));
    if (!region || !region->data)
        return ENGINE_ERR_NULL_ARG;
    grid->sx = sx;
    grid->sy = sy;
    grid->fx = 1;
    grid->fy = 1;
    grid->region = region;
    EngineStatus st;
    if (sx > 1 || sy > 1) {
        // The real cell size follows from the coarse size and can exceed the requested factor:
        // width 7 with factor 4 gives one cell of 7. Leftover columns or rows at the far side
        // belong to no cell and stay in the band.
        const int32_t cw = region->width / std::max(sx, 1), ch = region->height / std::max(sy, 1);
        if (cw < 1 || ch < 1)
            return ENGINE_ERR_EMPTY_REGION;
        grid->fx = region->width / cw;
        grid->fy = region->height / ch;
        if ((st = planeCreate(ctx, &grid->coarse, cw, ch)) != ENGINE_OK)
            return st;
        healReduceMask(region, &grid->coarse, grid->fx, grid->fy);
        if ((st = planeCreate(ctx, &grid->bandMask, region->width, region->height)) != ENGINE_OK)
            return st;
        if ((st = planeCreate(ctx, &grid->cells, cw, ch)) != ENGINE_OK)
            return st;
        if ((st = healMarkInteriorCells(region, &grid->bandMask, &grid->cells, grid->fx, grid->fy)) != ENGINE_OK)
            return st;
        // The band can't be empty when the region isn't: the cell around the region's rightmost
        // pixel also needs a pixel further right, so that cell is never removed.
        if ((st = healBuildRuns(ctx, &grid->band, &grid->bandMask)) != ENGINE_OK)
            return st;
    } else {
        // Shares the caller's mask pixels instead of copying them, so healGridFree must not
        // release this plane.
        grid->coarse = *region;
    }
    // The runs store the address of grid->coarse, a member of the grid itself, so a grid must not
    // be copied or moved once it is set up. A region that no sampled position hits ends here with
    // ENGINE_ERR_EMPTY_REGION.
    return healBuildRuns(ctx, &grid->main, &grid->coarse);
}

void healGridFree(memCtx ctx, RegionGrid* grid)
{
    if (!grid)
        return;
    healFreeRuns(ctx, &grid->main);
    // Matches the condition in healGridSetup under which these planes were created. In the
    // full-resolution case coarse belongs to the caller.
    if (grid->sx >= 2 || grid->sy >= 2) {
        planeFree(ctx, &grid->coarse);
        healFreeRuns(ctx, &grid->band);
        planeFree(ctx, &grid->bandMask);
        planeFree(ctx, &grid->cells);
    }
    // With the factors back at zero, a second call, as healDestroy makes after healComponent,
    // skips the planes.
    std::memset(grid, 0, sizeof(*grid));
}

static void healReducePlane(const SamplePlane* in, SamplePlane* coarse, int32_t fx, int32_t fy)
{
    // Both planes include a one-pixel border, which is taken off to get the inner sizes. The
    // border is reduced separately because it holds the known values: corners first, then top and
    // bottom, then the sides along with the interior.
    const int32_t cw = coarse->width - 2, ch = coarse->height - 2;
    const int32_t rw = in->width - 2, rh = in->height - 2;
    *samplePtr(coarse, 0, 0) = *samplePtr(in, 0, 0);
    *samplePtr(coarse, cw + 1, 0) = *samplePtr(in, rw + 1, 0);
    *samplePtr(coarse, 0, ch + 1) = *samplePtr(in, 0, rh + 1);
    *samplePtr(coarse, cw + 1, ch + 1) = *samplePtr(in, rw + 1, rh + 1);
    for (int32_t k = 0; k < cw; ++k) {
        *samplePtr(coarse, 1 + k, 0) = *samplePtr(in, 1 + k * fx, 0);
        *samplePtr(coarse, 1 + k, ch + 1) = *samplePtr(in, 1 + k * fx, rh + 1);
    }
    for (int32_t m = 0; m < ch; ++m) {
        *samplePtr(coarse, 0, 1 + m) = *samplePtr(in, 0, 1 + m * fy);
        *samplePtr(coarse, cw + 1, 1 + m) = *samplePtr(in, rw + 1, 1 + m * fy);
        for (int32_t k = 0; k < cw; ++k)
            *samplePtr(coarse, 1 + k, 1 + m) = *samplePtr(in, 1 + k * fx, 1 + m * fy);
    }
}

// Bilinear correction of every interior cell from the coarse solution (Q20).
static void healProlongCells(const SamplePlane* in, const SamplePlane* coarse, const MaskPlane* cells, int32_t fx,
                             int32_t fy, SamplePlane* out)
{
    const int32_t rw = in->width - 2, rh = in->height - 2;
    const int64_t area = int64_t(fx) * fy;
    // The reciprocal of the cell area in Q20, rounded to nearest, replaces a division per pixel. A
    // 3 x 2 cell gives (3 + 1048576) / 6 = 174763.
    const int64_t m = ((area >> 1) + (int64_t(1) << 20)) / area;
    const int32_t nj = std::min((rw - 1) / fx, cells->width), ni = std::min((rh - 1) / fy, cells->height);
    // in and out may be the same plane. A cell reads its corners before writing, and the corners
    // it borrows lie to the right or below, in cells that this order has not reached yet.
    for (int32_t i = 0; i < ni; ++i)
        for (int32_t j = 0; j < nj; ++j) {
            if (!healInRegion(cells->data[int64_t(i) * cells->stride + j]))
                continue;
            const int32_t x0 = 1 + j * fx, y0 = 1 + i * fy;
            // The corners are differences between coarse solution and input, so only the smooth
            // correction is interpolated and the fine detail of the patch survives.
            const int64_t d00 = int64_t(*samplePtr(coarse, 1 + j, 1 + i)) - *samplePtr(in, x0, y0);
            const int64_t d10 = int64_t(*samplePtr(coarse, 2 + j, 1 + i)) - *samplePtr(in, x0 + fx, y0);
            const int64_t d01 = int64_t(*samplePtr(coarse, 1 + j, 2 + i)) - *samplePtr(in, x0, y0 + fy);
            const int64_t d11 = int64_t(*samplePtr(coarse, 2 + j, 2 + i)) - *samplePtr(in, x0 + fx, y0 + fy);
            for (int32_t v = 0; v < fy; ++v)
                for (int32_t u = 0; u < fx; ++u) {
                    // Bilinear weights scaled by the area. For a 2 x 2 cell with corrections 8, 4,
                    // 0 and 0, the pixel u = v = 1 gets 32 - 8 - 16 + 4 = 12, which divided by 4
                    // is a correction of 3.
                    const int64_t a = m * (d00 * area + (d10 - d00) * fy * u + (d01 - d00) * fx * v +
                                           (d00 - d10 - d01 + d11) * u * v);
                    const int32_t src = *samplePtr(in, x0 + u, y0 + v);
                    *samplePtr(out, x0 + u, y0 + v) = uint8_t(spotClamp255(src + (a >> 20)));
                }
        }
}

EngineStatus healSolvePlane(memCtx ctx, SamplePlane* out, const SamplePlane* in, const RegionGrid* grid,
                            int32_t iterations)
{
    if (!out || !in || !grid)
        return ENGINE_ERR_NULL_ARG;
    // Without sub-sampling the main runs already describe the full-size region, so one solve does
    // the job.
    if (grid->sx < 2 && grid->sy < 2)
        return healSolve(ctx, in, &grid->main, iterations, out);
    const int32_t cw = grid->coarse.width, ch = grid->coarse.height;
    SamplePlane coarse{};
    EngineStatus st = samplePlaneAlloc(ctx, &coarse, SAMPLE_U8, cw + 2, ch + 2);
    if (st != ENGINE_OK)
        return st;
    healReducePlane(in, &coarse, grid->fx, grid->fy);
    // The coarse plane is solved in place; healSolve builds its right-hand sides before writing.
    st = healSolve(ctx, &coarse, &grid->main, iterations, &coarse);
    if (st == ENGINE_OK && iterations >= 0) {
        // The interior must be corrected before the band is solved, because those pixels then act
        // as known values around the band. The band solve reads out, so out must already hold the
        // input's border and band pixels; healComponent ensures this by passing the same plane
        // twice.
        healProlongCells(in, &coarse, &grid->cells, grid->fx, grid->fy, out);
        st = healSolve(ctx, out, &grid->band, grid->sx + grid->sy, out);
    }
    samplePlaneFree(ctx, &coarse);
    return st;
}

EngineStatus healSolveOnce(memCtx ctx, SamplePlane* out, const SamplePlane* in, const MaskPlane* region, int32_t sx,
                           int32_t sy, int32_t iterations)
{
    RegionGrid grid;
    EngineStatus st = healGridSetup(ctx, &grid, region, sx, sy);
    // The grid is freed whether or not setup succeeded, which works because healGridSetup clears
    // it first.
    if (st == ENGINE_OK)
        st = healSolvePlane(ctx, out, in, &grid, iterations);
    healGridFree(ctx, &grid);
    return st;
}

// ---------------------------------------------------------------------------
// Feather weights
// ---------------------------------------------------------------------------

static void markBand(uint8_t* base, int64_t step, int32_t start, int32_t len, int32_t n)
{
    // Marks n pixels at both ends of a run, or the entire run if the ends would meet. With start
    // 3, length 10 and n = 2 the marks are 3, 4, 11 and 12. A step of 1 walks a row and a step of
    // one stride walks a column.
    if (len > 2 * n) {
        for (int32_t i = 0; i < n; ++i) {
            base[(start + i) * step] = 128;
            base[(start + len - 1 - i) * step] = 128;
        }
    } else {
        for (int32_t i = 0; i < len; ++i)
            base[(start + i) * step] = 128;
    }
}

EngineStatus healSolveCoarse(memCtx ctx, const MaskPlane* region, int32_t bandWidth, SamplePlane* weights)
{
    if (!region || !weights || !region->data || !weights->data)
        return ENGINE_ERR_NULL_ARG;
    if (bandWidth < 1)
        return ENGINE_OK;
    const int32_t w = region->width, h = region->height;
    // The weights need a one-pixel border around the region, which later supplies the known zeros
    // at the plane's edge.
    if (weights->width < w + 2 || weights->height < h + 2)
        return ENGINE_ERR_SIZE;
    MaskPlane band{};
    EngineStatus st = planeCreate(ctx, &band, w, h);
    if (st != ENGINE_OK)
        return st;
    planeFill(&band, 0);
    band.right = w;
    band.bottom = h;
    // Row runs mark the pixels near left and right edges, and the column pass below adds those
    // near top and bottom. The band is the union of both.
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = maskRow(region, y);
        for (int32_t x = 0; x < w;) {
            if (row[x] <= 64) {
                ++x;
                continue;
            }
            const int32_t s = x;
            while (x < w && row[x] > 64)
                ++x;
            markBand(band.data + int64_t(y) * band.stride, 1, s, x - s, bandWidth);
        }
    }
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h;) {
            if (maskRow(region, y)[x] <= 64) {
                ++y;
                continue;
            }
            const int32_t s = y;
            while (y < h && maskRow(region, y)[x] > 64)
                ++y;
            markBand(band.data + x, band.stride, s, y - s, bandWidth);
        }
    // Starts from a hard step, 0 outside and 255 inside. These values are also the fixed
    // surroundings for the solve, so they must be set before it.
    for (int32_t y = 0; y < weights->height; ++y)
        std::memset(samplePtr(weights, 0, y), 0, size_t(weights->width));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (maskRow(region, y)[x] > 64)
                *samplePtr(weights, x + 1, y + 1) = 255;
    // Inside the band the start values are equal, so the guidance is zero and the solver produces
    // a smooth ramp between 0 outside and 255 in the core. Along one line with a band of 3 this is
    // roughly 64, 128 and 191. The limit grows with the width: 3 gives 12.
    st = spotSolveRegion(ctx, weights, &band, 4 * bandWidth, weights);
    // A region without any pixel above 64 has no band; the weights are then zero everywhere, which
    // is a valid result.
    if (st == ENGINE_ERR_EMPTY_REGION)
        st = ENGINE_OK;
    planeFree(ctx, &band);
    return st;
}

void healBlendFeather(const SamplePlane* solved, const SamplePlane* unhealed, const SamplePlane* weights,
                      SamplePlane* out)
{
    if (!solved || !unhealed || !weights || !out)
        return;
    // The size comes from solved, so the other planes must cover at least that area. healComponent
    // relies on this when it passes a weight window whose width was not adjusted.
    for (int32_t y = 0; y < solved->height; ++y)
        for (int32_t x = 0; x < solved->width; ++x) {
            // Weight 255 returns the solved pixel and 0 the unhealed one; 127 rounds to nearest.
            // With weight 64, unhealed 100 and solved 200, (19100 + 12800 + 127) / 255 gives 125.
            // Pixels are handled one by one, so out may be the solved plane.
            const int32_t w = *samplePtr(weights, x, y);
            const int32_t v = (*samplePtr(unhealed, x, y) * (255 - w) + *samplePtr(solved, x, y) * w + 127) / 255;
            *samplePtr(out, x, y) = uint8_t(v);
        }
}
