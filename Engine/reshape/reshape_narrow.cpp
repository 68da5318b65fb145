// Face narrowing on three-plane and two-plane YUV regions. The two-plane pass
// can spread its rows (upright faces) or columns (turned faces) over four
// worker threads that take 16 chunks from a shared counter.
#include <cstring>

#include "engine_size.h"
#include "reshape_kernels.h"
#include "reshape_private.h"

using namespace reshape_detail;

namespace {

// Each pass takes two of these, one to sample and one to write. They are the same planes when the
// caller gives no destination, except in the threaded pass, which then samples a private copy. For
// two-plane pictures v is null and u holds the chroma pairs.
struct Planes {
    uint8_t* y;
    int32_t yPitch;
    uint8_t* u;   // U plane, or the interleaved chroma plane
    uint8_t* v;   // V plane (three-plane formats only)
    int32_t uvPitch;
};

// Row numbers count chroma rows, not luma rows. With half-height chroma dst0 equals dst1; with
// full-height chroma two rows are written, because only every second luma row carries chroma.
struct ChromaRows {
    int32_t srcRow; // chroma row read
    int32_t dst0;   // first chroma row written
    int32_t dst1;   // last chroma row written
};

// Chroma rows of a tap in row r (mirror = false) or in the mirror row m.
inline ChromaRows chromaRowsOf(int32_t h, bool c420, int32_t r, bool mirror, int32_t srcRow)
{
    ChromaRows out{};
    if (!mirror) {
        if (c420) {
            // Half the luma displacement is added to the chroma row, rounding down: r = 100 with
            // source row 93 gives 50 - 4 = 46.
            out.srcRow = (r >> 1) + ((srcRow - r) >> 1);
            out.dst0 = out.dst1 = r >> 1;
        } else {
            out.srcRow = srcRow;
            out.dst0 = r;
            out.dst1 = r + 1;
        }
    } else {
        const int32_t m = h - 1 - r;
        if (c420) {
            // r is at least h / 2, so the dividend is negative and the division truncates toward
            // zero. For h = 100 and r = 60, M = 30 + (-21) / 2 = 20, not the 19 that m >> 1 would
            // give.
            const int32_t M = (r >> 1) + (h - 2 * r - 1) / 2;
            out.srcRow = M + ((srcRow - m) >> 1);
            out.dst0 = out.dst1 = M;
        } else {
            out.srcRow = srcRow;
            out.dst0 = m;
            out.dst1 = m + 1;
        }
    }
    return out;
}


// One row pair of the planar (threePlane) or semi-planar pass restricted to
// columns columnStart .. columnEnd - 1. With dedupEdge, a chroma pair that
// the next column (the first of the neighbouring chunk) would write again is
// left to that chunk.
template <bool Upright, int Kind, bool Clamp, bool Bump, bool ThreePlane>
void narrowRowPairT(const NarrowGeom& g, const Planes& rd, const Planes& wr, bool c420, int32_t r, int32_t v,
                    int32_t columnStart, int32_t columnEnd, int32_t uStart, bool dedupEdge)
{
    // Walks outward from columnStart; every column yields four luma pixels and, on chroma rows, up
    // to four chroma copies. Pixels outside the ellipse are not written, so a separate destination
    // keeps what it held there.
    const bool threePlane = ThreePlane;
    const RowTerms t = narrowRowTerms(g, r, v);
    const int32_t w = g.w, h = g.h;
    const int32_t chromaRows = c420 ? h / 2 : h;
    const int32_t chromaCols = threePlane ? (w + 1) / 2 : w;
    // Every second row pair carries chroma; for even h these are the even r, whose mirror rows are
    // odd.
    const bool chromaRow = ((h - 1 - r) & 1) != 0;
    const bool fast = g.kind == NARROW_AXIS_FAST;
    uint8_t* rowR = wr.y + static_cast<int64_t>(r) * wr.yPitch;
    // With odd h the first row is its own mirror, so taps 2 and 3 overwrite taps 0 and 1 where
    // their columns meet.
    uint8_t* rowM = wr.y + static_cast<int64_t>(t.m) * wr.yPitch;
    // i ends at w - 2 at the latest, so the mirror column w - i stays at 2 or more.
    const int32_t end = columnEnd < w - 1 ? columnEnd : w - 1;
    const int32_t xAcc0 = mul15(static_cast<int64_t>(uStart) - g.stepX, t.one);
    Tap taps[4];
    Tap nextTaps[4];
    for (int32_t i = columnStart; i < end; ++i) {
        const int32_t u = uStart + (i - columnStart) * g.stepX;
        const int32_t xAcc = xAcc0 + (i - columnStart) * t.one;
        // The radius only grows along the row, so the first column outside the ellipse ends it.
        if (!narrowColumnTapsT<Upright, Kind, Clamp, Bump>(g, t, i, u, xAcc, taps))
            break;
        rowR[taps[0].tx] = sampleTap<0>(rd.y, rd.yPitch, w, h, taps[0]);
        rowR[taps[1].tx] = sampleTap<0>(rd.y, rd.yPitch, w, h, taps[1]);
        rowM[taps[2].tx] = sampleTap<0>(rd.y, rd.yPitch, w, h, taps[2]);
        rowM[taps[3].tx] = sampleTap<0>(rd.y, rd.yPitch, w, h, taps[3]);
        // The nearest kind writes chroma from odd columns only. In the other kinds both columns of
        // a pair write it and the later one stands.
        if (!chromaRow || (fast && !(i & 1)))
            continue;
        bool skip[4] = {false, false, false, false};
        // Two threads must not write one chroma pair in an unknown order, so the pair goes to the
        // next chunk, whose column would write last in a serial run. With w = 88 and a chunk
        // ending at column 45, mirrors 43 and 42 share pair 42, and this side skips it.
        if (dedupEdge && i == end - 1 && end < w - 1 && !threePlane) {
            // If the next column is outside the ellipse, nobody else writes the pair, so nothing
            // is skipped.
            if (narrowColumnTapsT<Upright, Kind, Clamp, Bump>(g, t, i + 1, u + g.stepX, xAcc + t.one, nextTaps) && !(fast && !((i + 1) & 1)))
                for (int k = 0; k < 4; ++k)
                    skip[k] = (taps[k].tx & ~1) == (nextTaps[k].tx & ~1);
        }
        for (int k = 0; k < 4; ++k) {
            if (skip[k])
                continue;
            // Taps 2 and 3 belong to the mirror row.
            const ChromaRows cr = chromaRowsOf(h, c420, r, k >= 2, taps[k].row);
            // Displaced positions can leave the region, so source row and column are clamped
            // before the chroma read.
            const int32_t srow = clampi(cr.srcRow, 0, chromaRows - 1);
            const int32_t scol = clampi(taps[k].col, 0, w - 1);
            // In full-height chroma the second row can be past the end, hence the limit.
            for (int32_t dr = cr.dst0; dr <= cr.dst1 && dr < chromaRows; ++dr) {
                if (threePlane) {
                    const int32_t sc = clampi(scol >> 1, 0, chromaCols - 1);
                    const int32_t dc = taps[k].tx >> 1;
                    wr.u[static_cast<int64_t>(dr) * wr.uvPitch + dc] = rd.u[static_cast<int64_t>(srow) * rd.uvPitch + sc];
                    wr.v[static_cast<int64_t>(dr) * wr.uvPitch + dc] = rd.v[static_cast<int64_t>(srow) * rd.uvPitch + sc];
                } else {
                    // Clearing the low bit lands on the first byte of a pair, so the two chroma
                    // bytes keep their order.
                    const int32_t sc = scol & ~1;
                    const int32_t dc = taps[k].tx & ~1;
                    if (sc + 1 >= w || dc + 1 >= w)
                        continue; // odd width: the last column has no full pair
                    const uint8_t* sp = rd.u + static_cast<int64_t>(srow) * rd.uvPitch + sc;
                    uint8_t* dp = wr.u + static_cast<int64_t>(dr) * wr.uvPitch + dc;
                    dp[0] = sp[0];
                    dp[1] = sp[1];
                }
            }
        }
    }
}

// Picks the compiled kernel once per row pair, so the column loop has no such choices to make. The
// clamp and bump rules come from the template arguments, not from g. Other orientations than 1 to
// 4 write nothing.
void narrowRowPair(const NarrowGeom& g, const Planes& rd, const Planes& wr, bool threePlane, bool c420, int32_t r,
                   int32_t v, int32_t columnStart, int32_t columnEnd, int32_t uStart, bool dedupEdge)
{
    if (g.orientation < 1 || g.orientation > 4)
        return;
    const bool up = g.orientation == 1 || g.orientation == 4;
    if (threePlane) {
        if (up)
            narrowRowPairT<true, NARROW_FULL, true, true, true>(g, rd, wr, c420, r, v, columnStart, columnEnd, uStart,
                                                                dedupEdge);
        else
            narrowRowPairT<false, NARROW_FULL, false, false, true>(g, rd, wr, c420, r, v, columnStart, columnEnd,
                                                                   uStart, dedupEdge);
        return;
    }
    // Every kind but the nearest one takes the linear one-axis kernel here. Two-plane full
    // displacement therefore has to call narrowRowPairT directly, as narrowSemiPlanarTurnFull
    // does.
    if (g.kind == NARROW_AXIS_FAST) {
        if (up)
            narrowRowPairT<true, NARROW_AXIS_FAST, false, false, false>(g, rd, wr, c420, r, v, columnStart, columnEnd,
                                                                        uStart, dedupEdge);
        else
            narrowRowPairT<false, NARROW_AXIS_FAST, false, false, false>(g, rd, wr, c420, r, v, columnStart,
                                                                         columnEnd, uStart, dedupEdge);
    } else {
        if (up)
            narrowRowPairT<true, NARROW_AXIS, false, false, false>(g, rd, wr, c420, r, v, columnStart, columnEnd,
                                                                   uStart, dedupEdge);
        else
            narrowRowPairT<false, NARROW_AXIS, false, false, false>(g, rd, wr, c420, r, v, columnStart, columnEnd,
                                                                    uStart, dedupEdge);
    }
}

// vStart belongs to rowStart, and each further row adds one stepY. Callers starting at a later row
// must pass the matching v.
void narrowSemiPlanarRows(const NarrowGeom& g, const Planes& rd, const Planes& wr, bool c420, int32_t rowStart,
                          int32_t rowEnd, int32_t vStart, int32_t columnStart, int32_t columnEnd, int32_t uStart,
                          bool dedupEdge)
{
    for (int32_t r = rowStart; r < rowEnd; ++r)
        narrowRowPair(g, rd, wr, false, c420, r, vStart + (r - rowStart) * g.stepY, columnStart, columnEnd, uStart,
                      dedupEdge);
}

// Nearest sampling needs both plane mode 1 and format 0x801 or 0x802; format 0x803 is interpolated
// in either mode.
int32_t semiKind(int32_t planeMode, uint32_t format)
{
    return (planeMode == 1 && (format == 0x801 || format == 0x802)) ? NARROW_AXIS_FAST : NARROW_AXIS;
}

// The jobs of one pass share the counter and the lock through pointers into the caller's stack
// frame, so the caller must outlive the workers. The planes and geometry are plain copies.
struct NarrowJob {
    int32_t index;
    int32_t chunkCount;
    int32_t chunkSize;
    uint32_t* nextChunk;
    EngineEvent** lock;
    Planes read;
    Planes write;
    NarrowGeom geom;
    bool c420;
};

// Takes chunk numbers until none are left. The event serves as a mutex: the wait takes it and the
// signal hands it on, and the counter is touched only in between.
void* narrowWorker(void* arg)
{
    NarrowJob* job = static_cast<NarrowJob*>(arg);
    const NarrowGeom& g = job->geom;
    const int32_t w = g.w, h = g.h, c = job->chunkSize;
    const bool rows = g.orientation == 1 || g.orientation == 4;
    // The event calls have nothing to fail on while the lock lives; their
    // results are not read.
    for (;;) {
        (void)eventWait(*job->lock, -1);
        const uint32_t k = *job->nextChunk;
        // This exit still holds the lock, which is why the signal after the loop is needed;
        // without it the other workers would wait forever.
        if (k >= static_cast<uint32_t>(job->chunkCount))
            break;
        *job->nextChunk = k + 1;
        (void)eventSignal(*job->lock);
        const int32_t ki = static_cast<int32_t>(k);
        const bool last = ki == job->chunkCount - 1;
        if (rows) {
            // The last chunk also takes the remainder. For h = 200 a chunk has 6 rows, and chunk
            // 15 covers rows 190 to 198. On small pictures the chunk size is 0, and the last chunk
            // does all the work.
            const int32_t r0 = h / 2 + ki * c;
            const int32_t r1 = last ? h - 1 : h / 2 + (ki + 1) * c;
            narrowSemiPlanarRows(g, job->read, job->write, job->c420, r0, r1, g.stepY * (ki * c) + g.stepY, w / 2,
                                 w - 1, g.stepX, false);
        } else {
            // Turned faces are split by columns, and each chunk runs over all row pairs. Its
            // starting u matches its first column, and only the last chunk has no neighbour to
            // leave an edge pair to.
            const int32_t c0 = w / 2 + ki * c;
            const int32_t c1 = last ? w - 1 : w / 2 + (ki + 1) * c;
            narrowSemiPlanarRows(g, job->read, job->write, job->c420, h / 2, h - 1, g.stepY, c0, c1,
                                 g.stepX * (ki * c) + g.stepX, !last);
        }
    }
    (void)eventSignal(*job->lock);
    return nullptr;
}

} // namespace

// Gathers what the row kernels need, so they do not touch the setup, which is only read here. The
// orientation decides which of the two strengths is scaled by the half size.
NarrowGeom reshape_detail::narrowGeometry(const RadialWarpSetup* s, int32_t w, int32_t h, int32_t orientation,
                                          int32_t kind, bool clamp, bool bump)
{
    NarrowGeom g{};
    g.w = w;
    g.h = h;
    g.stepX = s->stepX;
    g.stepY = s->stepY;
    g.halfW = s->halfWidthQ15;
    g.halfH = s->halfHeightQ15;
    g.orientation = orientation;
    g.kind = kind;
    g.clamp = clamp;
    g.bump = bump;
    narrowLocalStrengths(s, orientation, &g.kx, &g.ky);
    return g;
}

// Runs on the calling thread from the centre row outward. Without a destination it reads and
// writes the same planes, so later samples can see earlier writes and the loop order is part of
// the result.
int32_t narrowPlanar(RadialWarpSetup* setup, uint8_t* srcY, int32_t srcYPitch, uint8_t* srcU, uint8_t* srcV,
                     int32_t srcUVPitch, int32_t w, int32_t h, uint32_t format, uint8_t* dstY, int32_t dstYPitch,
                     uint8_t* dstU, uint8_t* dstV, int32_t dstUVPitch, int32_t orientation, WarpProgressFn progress,
                     void* progressUser, uint32_t progressRange)
{
    Planes rd = {srcY, srcYPitch, srcU, srcV, srcUVPitch};
    Planes wr = dstY ? Planes{dstY, dstYPitch, dstU, dstV, dstUVPitch} : rd;
    const bool upright = orientation == 1 || orientation == 4;
    const NarrowGeom g = narrowGeometry(setup, w, h, orientation, NARROW_FULL, upright, upright);
    // Only format 0x603 has chroma rows at full height; any other value is handled as half height.
    const bool c420 = format != 0x603;
    // The low half of progressRange is the start value and the high half the end value.
    const int32_t pStart = static_cast<int32_t>(progressRange & 0xffffu);
    const int32_t pEnd = static_cast<int32_t>(progressRange >> 16);
    int64_t acc = static_cast<int64_t>(pEnd - pStart) * ((h & ~1) - h);
    // Progress is reported every h / 16 rows: for h = 160 that is every 10th of 79 rows, or 7
    // calls. Below 16 rows there are no reports.
    const int32_t every = h >> 4;
    int32_t counter = 0;
    for (int32_t r = h / 2; r <= h - 2; ++r) {
        if (progress && every > 0 && ++counter >= every) {
            counter = 0;
            // A nonzero answer stops the pass; rows already written stay changed.
            if (progress(static_cast<uint32_t>(pStart + acc / h), 0, progressUser))
                return WARP_STOPPED;
        }
        acc += 2 * (pEnd - pStart);
        // The centre row starts at one stepY, not zero; narrowRowTerms takes that step off again
        // for the base position.
        narrowRowPair(g, rd, wr, true, c420, r, (r - h / 2 + 1) * g.stepY, w / 2, w - 1, g.stepX, false);
    }
    return 0;
}

// Splits the work into 16 chunks for up to four threads. The worker count affects speed, not which
// chunks are done, since one worker alone would take all 16.
int32_t narrowSemiPlanarThreaded(RadialWarpSetup* setup, uint8_t* srcY, int32_t srcYPitch, uint8_t* srcUV,
                                 int32_t srcUVPitch, int32_t w, int32_t h, uint32_t format, uint8_t* dstY,
                                 int32_t dstYPitch, uint8_t* dstUV, int32_t dstUVPitch, int32_t orientation,
                                 int32_t workers)
{
    const bool c420 = format != 0x803;
    const NarrowGeom g = narrowGeometry(setup, w, h, orientation, semiKind(1, format), false, false);
    const int32_t chromaRows = c420 ? h / 2 : h;
    Planes rd = {srcY, srcYPitch, srcUV, nullptr, srcUVPitch};
    Planes wr = {dstY, dstYPitch, dstUV, nullptr, dstUVPitch};
    uint8_t* copy = nullptr;
    // Chunks finish in no fixed order, so working in place could sample pixels another worker has
    // already moved. A copy of the source prevents that.
    if (!dstY) {
        // In place: the workers read a copy and write the image planes.
        const int32_t P = (w + 3) & ~3;
        int64_t bytes = 0;
        // The size is computed in 64 bits and checked before it is narrowed for the allocation.
        if (!engineSizeMul(&bytes, P, static_cast<int64_t>(h) + chromaRows))
            return WARP_ERR_NO_MEMORY;
        copy = static_cast<uint8_t*>(memAlloc(nullptr, static_cast<int32_t>(bytes)));
        if (!copy)
            return WARP_ERR_NO_MEMORY;
        copyPlaneRows(copy, P, srcY, srcYPitch, w, h);
        // Chroma follows the h luma rows in the same block and uses the same pitch.
        copyPlaneRows(copy + static_cast<int64_t>(P) * h, P, srcUV, srcUVPitch, w, chromaRows);
        // The write planes must take over the image pointers before rd is turned to the copy.
        wr = rd;
        rd = Planes{copy, P, copy + static_cast<int64_t>(P) * h, nullptr, P};
    }
    EngineEvent* lock = eventCreate();
    if (!lock) {
        // Without the lock the workers cannot share the counter: fail cleanly.
        memFree(nullptr, copy);
        return WARP_ERR_NO_MEMORY;
    }
    // A chunk is a sixteenth of the half picture, rounded down to an even count, so all chunks
    // start on the same row or column parity. For w = 300, 150 / 16 = 9 becomes 8.
    int32_t chunkSize = 0;
    if (orientation == 1 || orientation == 4)
        chunkSize = ((h - h / 2) / 16) & ~1;
    else if (orientation == 2 || orientation == 3)
        chunkSize = ((w - w / 2) / 16) & ~1;
    uint32_t nextChunk = 0;
    NarrowJob jobs[4];
    std::memset(static_cast<void*>(jobs), 0, sizeof(jobs));
    EngineThread threads[4] = {0, 0, 0, 0};
    if (workers < 1)
        workers = 1;
    // Four is the size of the job and thread arrays.
    if (workers > 4)
        workers = 4;
    // All jobs are complete before the first thread starts, as a worker reads its job at once.
    for (int32_t n = 0; n < 4; ++n) {
        jobs[n].index = n;
        jobs[n].chunkCount = 16;
        jobs[n].chunkSize = chunkSize;
        jobs[n].nextChunk = &nextChunk;
        jobs[n].lock = &lock;
        jobs[n].read = rd;
        jobs[n].write = wr;
        jobs[n].geom = g;
        jobs[n].c420 = c420;
    }
    (void)eventSignal(lock);
    for (int32_t n = 0; n < workers; ++n)
        threads[n] = threadStart(narrowWorker, &jobs[n]);
    // Every worker must be done before the lock is destroyed, the copy is freed and the stack data
    // behind the job pointers goes away.
    for (int32_t n = 0; n < workers; ++n)
        (void)threadJoin(threads[n]);
    (void)eventWait(lock, -1);
    (void)eventDestroy(lock);
    memFree(nullptr, copy);
    return 0;
}

// Plane mode 1 goes to the threaded pass, which can fail for lack of memory. Other modes run
// serially with linear sampling, need no copy and return 0.
int32_t narrowSemiPlanar(RadialWarpSetup* setup, const WarpRect* region, uint8_t* srcY, int32_t srcYPitch,
                         uint8_t* srcUV, int32_t srcUVPitch, int32_t w, int32_t h, uint32_t format, uint8_t* dstY,
                         int32_t dstYPitch, uint8_t* dstUV, int32_t dstUVPitch, int32_t orientation, int32_t planeMode)
{
    (void)region;
    if (planeMode == 1)
        return narrowSemiPlanarThreaded(setup, srcY, srcYPitch, srcUV, srcUVPitch, w, h, format, dstY, dstYPitch,
                                        dstUV, dstUVPitch, orientation, 4);
    const bool c420 = format != 0x803;
    const NarrowGeom g = narrowGeometry(setup, w, h, orientation, semiKind(planeMode, format), false, false);
    Planes rd = {srcY, srcYPitch, srcUV, nullptr, srcUVPitch};
    Planes wr = dstY ? Planes{dstY, dstYPitch, dstUV, nullptr, dstUVPitch} : rd;
    narrowSemiPlanarRows(g, rd, wr, c420, h / 2, h - 1, g.stepY, w / 2, w - 1, g.stepX, false);
    return 0;
}

// Two-plane twins of the turned planar kernels: two-direction displacement
// and bilinear luma, chroma pairs copied from the integer source position.
static int32_t narrowSemiPlanarTurnFull(RadialWarpSetup* setup, int32_t orientation, uint8_t* srcY,
                                        int32_t srcYPitch, uint8_t* srcUV, int32_t srcUVPitch, int32_t w, int32_t h,
                                        uint32_t format, uint8_t* dstY, int32_t dstYPitch, uint8_t* dstUV,
                                        int32_t dstUVPitch)
{
    // Calls the full-displacement kernel directly, compiled for turned faces, so the orientation
    // must be 2 or 3.
    const bool c420 = format != 0x803;
    const NarrowGeom g = narrowGeometry(setup, w, h, orientation, NARROW_FULL, false, false);
    Planes rd = {srcY, srcYPitch, srcUV, nullptr, srcUVPitch};
    Planes wr = dstY ? Planes{dstY, dstYPitch, dstUV, nullptr, dstUVPitch} : rd;
    // Covers the same rows with the same v values as narrowPlanar, but without progress calls.
    for (int32_t r = h / 2; r <= h - 2; ++r)
        narrowRowPairT<false, NARROW_FULL, false, false, false>(g, rd, wr, c420, r, (r - h / 2 + 1) * g.stepY, w / 2,
                                                                 w - 1, g.stepX, false);
    return 0;
}

// Orientation 2 gives column i the qR displacement and its mirror column qL.
int32_t narrowSemiPlanarTurn90Full(RadialWarpSetup* setup, uint8_t* srcY, int32_t srcYPitch, uint8_t* srcUV,
                                   int32_t srcUVPitch, int32_t w, int32_t h, uint32_t format, uint8_t* dstY,
                                   int32_t dstYPitch, uint8_t* dstUV, int32_t dstUVPitch)
{
    return narrowSemiPlanarTurnFull(setup, 2, srcY, srcYPitch, srcUV, srcUVPitch, w, h, format, dstY, dstYPitch,
                                    dstUV, dstUVPitch);
}

// Orientation 3 swaps the two: column i gets qL and its mirror qR.
int32_t narrowSemiPlanarTurn270Full(RadialWarpSetup* setup, uint8_t* srcY, int32_t srcYPitch, uint8_t* srcUV,
                                    int32_t srcUVPitch, int32_t w, int32_t h, uint32_t format, uint8_t* dstY,
                                    int32_t dstYPitch, uint8_t* dstUV, int32_t dstUVPitch)
{
    return narrowSemiPlanarTurnFull(setup, 3, srcY, srcYPitch, srcUV, srcUVPitch, w, h, format, dstY, dstYPitch,
                                    dstUV, dstUVPitch);
}
