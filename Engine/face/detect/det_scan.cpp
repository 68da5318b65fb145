// The multi-scale scan: level images from coarse to fine, the window list of
// each level, the 16 pixel-pair sweeps on the worker pool, grouping and
// verification, and the final round.
//
// Determinism: the sweep tasks of one batch read the shared window list and
// write only their own kind's candidates and carried windows. Kind 0 does not
// switch windows off while the others read them; it records them and the
// switch-offs are applied after the batch, so results are the same whatever
// the number of workers or their timing.
#include <cmath>
#include <cstring>

#include "det_state.h"

namespace {

using SweepTask = DetSweepTask;

// Searches a picture for faces by shrinking it in steps of 5/6 in scale and sliding a 20-pixel
// window over the resulting levels. faceDetectorScan owns the level loop; runPasses picks the
// orientation plans, and runPass prepares the window list and starts one detSweepTask per kind.
// Full levels test the listed windows and carry promising ones on, while parity levels test just
// those carried windows on the next finer level. Candidates flow from the kinds' sequences into
// the plan's pending groups and, through verification, into the hit list, whose faces then mask
// windows and raise the smallest scale.
int32_t r100(int32_t p, int32_t v) { return (v * p + 50) / 100; }

// Window region of the current level by orientation mode; false when empty.
bool levelRegion(const DetState* st, int32_t* y0, int32_t* y1, int32_t* x0, int32_t* x1)
{
    // The bounds are inclusive top-left positions of a 20-pixel window, so a level under 20 pixels
    // makes an end negative and the region empty.
    const int32_t W = st->levelW, H = st->levelH;
    *y0 = 0;
    *y1 = H - 20;
    *x0 = 0;
    *x1 = W - 20;
    switch (st->orientationMode) {
    case 3:
        // Limits the rows to between 5 and 85 percent of the height, moved up by 9. For H = 400
        // that gives 20 - 9 = 11 to 340 - 9 = 331, below the usual end of 380.
        if (W > 89) {
            *y0 = r100(5, H) - 9 > 0 ? r100(5, H) - 9 : 0;
            *y1 = r100(85, H) - 9 < H - 20 ? r100(85, H) - 9 : H - 20;
        }
        break;
    case 4:
    case 5:
        if (W >= 90) {
            // Mode 4 searches 5 to 85 percent of the width, mode 5 searches 15 to 95. For W = 400,
            // mode 5 gives columns 51 to 371.
            const int32_t a = st->orientationMode == 4 ? 5 : 15, b = st->orientationMode == 4 ? 85 : 95;
            *x0 = r100(a, W) - 9 > 0 ? r100(a, W) - 9 : 0;
            *x1 = r100(b, W) - 9 < W - 20 ? r100(b, W) - 9 : W - 20;
        }
        break;
    default:
        *y0 = r100(5, H) - 9 > 0 ? r100(5, H) - 9 : 0;
        break;
    }
    return *y1 >= *y0 && *x1 >= *x0;
}

// Positions and step are in 1/1024 pixel, so a step of 1536 is one and a half pixels and rounds to
// 0, 2, 3, 5, 6. Windows beyond windowCap are dropped.
void detWindowList(DetState* st, int32_t S, int32_t y0, int32_t y1, int32_t step, int32_t x0, int32_t x1)
{
    int32_t n = 0;
    for (int32_t p = y0; p <= y1; p += step) {
        const int32_t r = (p + 512) >> 10;
        // Looks up the window's centre: times S / 1024 gives source pixels, and the one extra
        // shift halves them for the mask.
        const int32_t mr = ((r + 10) * S) >> 11;
        if (mr >= st->maskH)
            continue;
        const uint8_t* mrow = st->mask + static_cast<int64_t>(mr) * st->maskStride;
        for (int32_t q = x0; q <= x1; q += step) {
            const int32_t c = (q + 512) >> 10;
            // The two terms are truncated separately, so the column can be one less than the row
            // formula gives: for S = 2000 and c = 5 it is 9 + 4 = 13, not 14.
            const int32_t mc = ((10 * S) >> 11) + ((c * S) >> 11);
            if (mc < st->maskW && mrow[mc] == 1 && n < st->windowCap) {
                st->windows[2 * n] = static_cast<uint32_t>(c) | static_cast<uint32_t>(r) << 10;
                // Zero marks the window as unusable until fdWindowInvStd stores its normaliser.
                st->windows[2 * n + 1] = 0;
                ++n;
            }
        }
    }
    st->windowCount = n;
}

void detTrackedRects(DetState* st, double s)
{
    seqClear(st->tracked);
    // Converts source pixels to level pixels in 1/1024 units. At s = 2, R is 512 and a hit from
    // 100 to 199 becomes x 50, width 50.
    const int32_t R = static_cast<int32_t>(1024 / s);
    for (int32_t i = 0; i < st->hits.count; ++i) {
        const FaceBox& b = st->hits.boxes[i];
        DetCandidate c{};
        c.x = (b.left * R) >> 10;
        c.y = (b.top * R) >> 10;
        c.width = ((b.right - b.left + 1) * R) >> 10;
        c.height = ((b.bottom - b.top + 1) * R) >> 10;
        if (c.x < 0)
            c.x = 0;
        if (c.y < 0)
            c.y = 0;
        seqPush(st->tracked, &c);
    }
}

bool insideTracked(DetSequence* tracked, uint32_t position)
{
    // Tests the window's centre, 10 pixels in, and strictly: a centre on the rectangle's edge
    // counts as outside.
    const int32_t cx = static_cast<int32_t>(position & 1023u) + 10, cy = static_cast<int32_t>(position >> 10) + 10;
    for (int32_t i = 0; i < tracked->total; ++i) {
        const DetCandidate* t = static_cast<const DetCandidate*>(seqGetElem(tracked, i));
        if (t->x < cx && cx < t->x + t->width && t->y < cy && cy < t->y + t->height)
            return true;
    }
    return false;
}

// Whether a window one step right/down stays inside the level.
bool windowFits(const DetState* st, uint32_t pos)
{
    const int32_t x = static_cast<int32_t>(pos & 1023u), y = static_cast<int32_t>(pos >> 10);
    return x + 20 <= st->levelW && y + 20 <= st->levelH;
}

// Stores the window in source pixels and, if a direct neighbour passes the whole cascade too, that
// neighbour as a second candidate. The right neighbour is tried first, then the one below.
void addCandidate(SweepTask* t, const uint32_t* entry, int32_t score, const uint32_t* next)
{
    DetState* st = t->st;
    const int32_t S = st->levelS;
    const uint32_t pos = entry[0];
    DetCandidate c;
    c.score = score;
    // Packs plan and kind into one number: plan 2, kind 5 is 69. This needs kinds below 32.
    c.kind = 32 * t->plan + t->k;
    c.x = static_cast<int32_t>((static_cast<int64_t>(pos & 0x3ffu) * S + 512) >> 10);
    c.y = static_cast<int32_t>((static_cast<int64_t>(pos >> 10) * S + 512) >> 10);
    c.width = c.height = (20 * S + 512) >> 10;
    c.neighbours = 1;
    seqPush(t->seq, &c);
    if (t->cascadeIndex == 9 || t->cascadeIndex == 10 || t->k == 9 || t->k == 10)
        return;
    // The neighbour borrows this window's normaliser, as none has been computed for its position.
    uint32_t probe[2] = {pos + 1u, entry[1]};
    uint32_t margin = 0;
    bool passed = false;
    // If the right neighbour is next in the list, the sweep will test it anyway, so the probe is
    // skipped to avoid storing it twice.
    if (!(next && next[0] == pos + 1u) && windowFits(st, probe[0]))
        passed = fdPixelPairClassify(t->cascade, probe, t->plan, &margin, 0) > 0;
    if (!passed) {
        probe[0] = pos + (1u << 10);
        if (windowFits(st, probe[0]))
            passed = fdPixelPairClassify(t->cascade, probe, t->plan, &margin, 0) > 0;
    }
    if (passed) {
        c.score = static_cast<int32_t>(margin);
        c.x = static_cast<int32_t>((static_cast<int64_t>(probe[0] & 0x3ffu) * S + 512) >> 10);
        c.y = static_cast<int32_t>((static_cast<int64_t>(probe[0] >> 10) * S + 512) >> 10);
        seqPush(t->seq, &c);
    }
}

// Waits until one of the four buffers is free. The acquire pairs with the release store at the end
// of detSweepTask, so the new owner sees the previous one's writes as finished.
uint32_t* claimScratch(DetState* st, int32_t* slot)
{
    for (;;) {
        for (int32_t i = 0; i < 4; ++i) {
            // Must be reset for every try, because a failed exchange overwrites it with the value
            // it found.
            int32_t expected = 0;
            if (st->busy[i].compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
                *slot = i;
                return st->scratch[i];
            }
        }
        detSleep(0);
    }
}

void carry(SweepTask* t, const uint32_t* entry)
{
    DetState* st = t->st;
    // Counter and list slice belong to one plan and kind, so tasks running side by side need no
    // lock.
    int32_t& n = st->carriedCount[t->plan - 1][t->k];
    if (n >= st->carriedCap)
        return;
    const uint32_t x = entry[0] & 1023u, y = entry[0] >> 10;
    // Moves the window to the next level, 1.2 times larger: 78643 / 65536 is about 1.2, and the 2
    // keeps the centre in place. For x = 50 the centre 60 becomes 72, and the new x is 60 + 2 =
    // 62.
    const uint32_t nx = ((x * 78643u + 32768u) >> 16) + 2u, ny = ((y * 78643u + 32768u) >> 16) + 2u;
    uint32_t* list = st->carried[t->k] + 2 * (static_cast<int64_t>(t->plan - 1) * st->carriedCap);
    list[2 * n] = (ny << 10) + nx;
    // The normaliser travels along, since a parity level builds no table of squares to compute a
    // new one.
    list[2 * n + 1] = entry[1];
    ++n;
}

}  // namespace

// Runs one cascade over the windows of a level. Mode 0 tests the full list and carries windows on,
// mode 1 tests the carried ones, and mode 2 tests the full list on the first level without
// carrying.
void detSweepTask(void* arg)
{
    SweepTask* t = static_cast<SweepTask*>(arg);
    DetState* st = t->st;
    const bool tracking = st->tracked->total > 0;
    if (t->mode == 1) {
        const int32_t n = st->carriedCount[t->plan - 1][t->k];
        const uint32_t* list = st->carried[t->k] + 2 * (static_cast<int64_t>(t->plan - 1) * st->carriedCap);
        for (int32_t i = 0; i < n; ++i) {
            const uint32_t* e = list + 2 * i;
            // Scaling and shifting can push a carried window past the level's edge, hence the
            // check before any pixel is read.
            if (!windowFits(st, e[0]) || e[1] == 0)
                continue;
            if (tracking && insideTracked(st->tracked, e[0]))
                continue;
            uint32_t margin = 0;
            // Starts at stage 3 because a window is carried only after passing stages 0 to 2 on
            // the level it came from.
            if (fdPixelPairClassify(t->cascade, e, t->plan, &margin, 3) > 0)
                addCandidate(t, e, static_cast<int32_t>(margin), i + 1 < n ? e + 2 : nullptr);
        }
        return;
    }
    const int32_t count = st->windowCount;
    if (count < 1)
        return;
    int32_t slot = 0;
    // Claimed after the early return for an empty list. Any new exit below must also clear the
    // busy flag, or other tasks could wait forever.
    uint32_t* scratch = claimScratch(st, &slot);
    int32_t kept = 0;
    const bool firstLevel = t->mode == 2;
    const int32_t pre = firstLevel ? 2 : 3;
    // Only kind 0 records switch-offs, so switchOffCount has a single writer per batch and needs
    // no atomic.
    const bool switchOff = t->k == 0;
    int32_t last = -2;
    int32_t lastResult = 1;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t* e = st->windows + 2 * i;
        if (e[1] == 0)
            continue;
        if (tracking && insideTracked(st->tracked, e[0]))
            continue;
        bool test;
        // After a rejected window the next list entry is skipped. As last does not move on a skip,
        // the one after that is tested again: if 4 fails, 5 is skipped and 6 tested.
        if (firstLevel)
            test = !(i == last + 1 && lastResult <= 0 && lastResult >= -1);
        else
            test = i >= last + 2 || lastResult > 0;
        if (!test) {
            if (switchOff && !firstLevel)
                st->switchOff[st->switchOffCount++] = static_cast<uint32_t>(i);
            continue;
        }
        uint32_t margin = 0;
        // The first few stages sort out the list, and the survivors then run the remaining ones.
        // Their margin therefore covers just the stages from pre onwards.
        lastResult = fdPixelPairClassifyRange(t->cascade, e, t->plan, &margin, 0, pre);
        last = i;
        if (lastResult > 0) {
            scratch[2 * kept] = e[0];
            scratch[2 * kept + 1] = e[1];
            ++kept;
        }
    }
    // A rejected window is still carried if it got far enough: past stage 14 for cascades 9 to 11,
    // past stage 8 for the others.
    const int32_t nearMiss = (t->cascadeIndex >= 9 && t->cascadeIndex <= 11) ? -14 : -8;
    for (int32_t i = 0; i < kept; ++i) {
        const uint32_t* e = scratch + 2 * i;
        uint32_t margin = 0;
        const int32_t r = fdPixelPairClassify(t->cascade, e, t->plan, &margin, pre);
        const uint32_t* next = i + 1 < kept ? e + 2 : nullptr;
        if (r > 0) {
            addCandidate(t, e, static_cast<int32_t>(margin), next);
            if (!firstLevel)
                carry(t, e);
        } else if (!firstLevel && r < nearMiss) {
            carry(t, e);
        }
    }
    st->busy[slot].store(0, std::memory_order_release);
}

namespace {

void runTasks(DetState* st, SweepTask* tasks, int32_t n)
{
    // Limits a batch to 16 tasks, the size of the array in runPass.
    void* args[16];
    for (int32_t i = 0; i < n; ++i)
        args[i] = &tasks[i];
    st->switchOffCount = 0;
    if (st->pool && st->workers > 1)
        workPoolRun(st->pool, detSweepTask, args, n);
    else
        for (int32_t i = 0; i < n; ++i)
            detSweepTask(args[i]);
    // Kind 0's switch-offs take effect for the later passes and kinds.
    for (int32_t i = 0; i < st->switchOffCount; ++i)
        st->windows[2 * st->switchOff[i] + 1] = 0;
    st->switchOffCount = 0;
}

// Sets the plan and returns a code that steers runPasses: the next index is code + 1, so 3 ends
// the level after this pass, and 4 stops before another one. Mode 2 tries the plans in turn until
// passCounter moves, then stays with the plan it has.
int32_t detPassPlan(DetState* st, int32_t i)
{
    switch (st->orientationMode) {
    case 1:
        st->plan = i + 1;
        return i;
    case 2:
        if (st->passCounter == 0) {
            st->plan = i + 1;
            return i;
        }
        return st->passCounter == 1 ? 4 : 3;
    case 3: st->plan = 1; return 3;
    case 4: st->plan = 2; return 3;
    case 5: st->plan = 3; return 3;
    default: return i;
    }
}

void detUpdateMinScale(DetState* st)
{
    for (int32_t i = 0; i < st->hits.count; ++i) {
        const int32_t w = st->hits.boxes[i].right - st->hits.boxes[i].left + 1;
        if (w > st->widest) {
            st->widest = w;
            // The smallest window searched is a quarter of the widest hit: a width of 400 gives
            // scale 5, which is a 100-pixel window. The limit can only rise.
            const double m = static_cast<float>(w * 0.25 * 0.05);
            if (m > st->minScale)
                st->minScale = m;
        }
    }
}

void levelImages(DetState* st, const DetImageHeader* src, const DetImageHeader* srcIntegral, bool withSq)
{
    fdResizeBilinear(st->resizeTable[0], src, st->levelA[0], reinterpret_cast<const int32_t*>(srcIntegral->data), DET_ROW,
                     st->W, st->H, st->levelW, st->levelH);
    // Has to follow the resize and precede the block means, which are computed from this sum
    // table. The squares are left out on parity levels.
    fdIntegralU16(st->levelA[0]->data, st->levelA[0]->rowStep, reinterpret_cast<uint16_t*>(st->levelSumH->data),
                  st->levelSumH->rowStep, withSq ? reinterpret_cast<uint32_t*>(st->levelSqH->data) : nullptr,
                  st->levelSqH->rowStep, static_cast<int64_t>(st->levelW) | static_cast<int64_t>(st->levelH) << 32);
    for (int32_t k = 1; k <= 3; ++k)
        fdBlockMeanIntegralJump(st->levelA[k], reinterpret_cast<const uint16_t*>(st->levelSumH->data), DET_ROW,
                                st->levelW, st->levelH, k, 0, 0);
}

// One pass of the 16 (or 10) sweeps with the current plan; mode as SweepTask.
void runPass(DetState* st, bool secondSweep, int32_t mode)
{
    // The second sweep skips cascades 5 to 10. Its kinds are numbered from 16, so their candidates
    // and carried windows stay apart from the first sweep's.
    static const int32_t secondCascades[10] = {0, 1, 2, 3, 4, 11, 12, 13, 14, 15};
    const bool parity = mode == 1;
    // Every pass of a scanned level starts its plan's carrying afresh, also
    // when the plan reuses the upright plan's window list: its carried
    // windows must not still hold an earlier level's (in that level's
    // coordinates), while the other plans keep what they carry from this one.
    if (!parity)
        for (int32_t k = 0; k < DET_KINDS; ++k)
            st->carriedCount[st->plan - 1][k] = 0;
    // In modes below 3, and while passCounter is 0, plans 2 and 3 reuse the list of plan 1,
    // including the windows kind 0 switched off.
    if (!parity && !(st->plan != 1 && st->orientationMode < 3 && st->passCounter == 0)) {
        int32_t y0, y1, x0, x1;
        if (!levelRegion(st, &y0, &y1, &x0, &x1)) {
            st->windowCount = 0;
            return;
        }
        // The limit is 3.1 * 1024: coarser levels are searched at every pixel, finer ones at every
        // one and a half.
        const int32_t step = st->levelS > 3174.4 ? 1024 : 1536;
        detWindowList(st, st->levelS, y0 * 1024, y1 * 1024, step, x0 * 1024, x1 * 1024);
        fdWindowInvStd(st->pair[0], st->pair[0]->scaleCount - 1, st->windows, st->windowCount);
    } else if (!parity) {
        int32_t y0, y1, x0, x1;
        if (!levelRegion(st, &y0, &y1, &x0, &x1))
            return;
    }
    // Rebuilt for each pass, because the hit list and the level scale may have changed.
    detTrackedRects(st, st->levelScale);
    SweepTask tasks[16];
    const int32_t n = secondSweep ? 10 : 16;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t kind = secondSweep ? 16 + i : i;
        const int32_t ci = secondSweep ? secondCascades[i] : i;
        tasks[i] = SweepTask{st, st->pair[ci], st->kindSeq[kind], st->plan, kind, ci, mode};
    }
    runTasks(st, tasks, n);
    // Merging happens after the batch, on this thread and in kind order, so it does not depend on
    // which task finished first.
    for (int32_t i = 0; i < n; ++i)
        detCommitGroups(st, st->kindSeq[secondSweep ? 16 + i : i], st->pending[st->plan - 1], 1);
}

// The passes of one level (step 6); returns true when the hit list is full.
bool runPasses(DetState* st, bool secondSweep, bool firstLevel)
{
    for (int32_t i = 0; i <= 2;) {
        const int32_t code = detPassPlan(st, i);
        if (code > 3) {
            ++st->passCounter;
            break;
        }
        if (firstLevel)
            runPass(st, secondSweep, 2);
        else
            runPass(st, secondSweep, st->parity ? 1 : 0);
        // faceDetectorScan flips parity again after the level, so one flip here makes the next
        // level a full scan. It has to be one, as mode 2 carries nothing over.
        if (firstLevel && (st->passCounter != 0 || (st->orientationMode == 2 && st->plan == 3) ||
                           (st->orientationMode >= 3 && st->orientationMode <= 5)))
            st->parity ^= 1;
        if (st->hits.count >= st->maxFaces)
            return true;
        if (st->hits.count > 0) {
            ++st->passCounter;
            if (secondSweep)
                return false;
        }
        i = code + 1;
    }
    return false;
}

}  // namespace

// Creates the working storage, runs the level loop and frees everything again, also after a
// failure. Lack of memory is the one error reported; the faces themselves are left in st->hits.
int32_t faceDetectorScan(DetState* st)
{
    bool ok = true;
    for (int32_t i = 0; i < 16; ++i)
        ok = ok && (st->storages[i] = memStorageCreate(0, st->ctx)) != nullptr;
    DetMemStorage* own = ok ? st->storages[15] : nullptr;
    auto make = [&](DetSequence** seq, DetMemStorage* storage) {
        ok = ok && (*seq = seqCreate(0, DET_SEQ_MIN_HEADER, sizeof(DetCandidate), storage, st->ctx)) != nullptr;
    };
    // Kinds running in the same batch, 0 to 15 or 16 to 25, get different storages, so no two
    // tasks allocate from one. The shared storage 15 serves its other sequences between batches.
    for (int32_t k = 0; k < DET_KINDS; ++k)
        make(&st->kindSeq[k], ok ? st->storages[k % 16] : nullptr);
    for (int32_t p = 0; p < 3; ++p) {
        make(&st->pending[p], own);
        make(&st->work[p], own);
    }
    make(&st->verify, own);
    make(&st->tracked, own);
    make(&st->leftovers, own);
    if (ok && st->workers > 1 && workPoolCreate(st->ctx, &st->pool) != ENGINE_OK)
        ok = false;
    int32_t status = 0;
    if (!ok) {
        status = FACE_DET_NO_MEMORY;
    } else {
        // Scale 1 fits all levels, because the picture is resized and the window is not.
        for (int32_t k = 0; k < facemodel::kPairKinds; ++k)
            fdWindowSetCornersAlt(st->pair[k], 1.0);
        std::memset(st->carriedCount, 0, sizeof(st->carriedCount));
        st->secondSweepOn = false;
        double s = st->levelScale;
        double total = 0;
        bool full = false;
        // The first level runs even if its scale is below minScale, which may itself rise inside
        // the loop.
        do {
            st->levelScale = s;
            detUpdateMinScale(st);
            st->levelW = static_cast<int32_t>(st->W / s);
            st->levelH = static_cast<int32_t>(st->H / s);
            if (st->levelW > st->Lw)
                st->levelW = st->Lw;
            if (st->levelH > st->Lh)
                st->levelH = st->Lh;
            st->levelS = static_cast<int32_t>(1024 * s);
            const bool big = (st->levelW < st->levelH ? st->levelW : st->levelH) > 39;
            const bool firstLevel = std::fabs(st->firstMarker - s) <= 2.220446049250313e-16;
            levelImages(st, st->plane, st->workSumH, !st->parity);
            if (firstLevel) {
                full = runPasses(st, false, true);
            } else {
                full = runPasses(st, false, false);
                // A second sweep over the filtered plane; only when that
                // plane was built (luma-only input has none).
                if (!full && st->scanFlag == 1 && st->secondBuilt && (big || st->secondSweepOn)) {
                    st->secondSweepOn = true;
                    // Overwrites the level images of the first sweep, so that sweep has to be
                    // finished by now.
                    levelImages(st, st->second, st->secondSumH, !st->parity);
                    full = runPasses(st, true, false);
                }
            }
            if (!full) {
                detRankCandidates(st, st->pending[st->plan - 1]);
                detVerifyCandidates(st);
                full = st->hits.count >= st->maxFaces;
            }
            if (full)
                break;
            const bool wasParity = st->parity != 0;
            // This is the inverse of the 1.2 in carry. Changing one without the other would
            // misplace carried windows.
            s *= 0.8333333333333334;
            st->parity ^= 1;
            for (int32_t p = 0; p < 3; ++p) {
                if (st->passCounter != 0 && p != st->plan - 1)
                    continue;
                for (int32_t k = 0; k < DET_KINDS; ++k)
                    total += st->carriedCount[p][k];
            }
            // With nothing carried, the following parity level would have no windows to test, so
            // it is skipped and the one after it is scanned in full.
            if (!wasParity && total == 0) {
                s *= 0.8333333333333334;
                st->parity = 0;
                total = 0;
            }
        } while (s >= st->minScale);
        if (!full)
            detFinalRound(st);
    }
    if (st->pool) {
        workPoolFree(st->pool);
        st->pool = nullptr;
    }
    // The sequences end with their storages.
    for (int32_t k = 0; k < DET_KINDS; ++k)
        seqFree(&st->kindSeq[k]);
    for (int32_t p = 0; p < 3; ++p) {
        seqFree(&st->pending[p]);
        seqFree(&st->work[p]);
    }
    seqFree(&st->verify);
    seqFree(&st->tracked);
    seqFree(&st->leftovers);
    for (int32_t i = 0; i < 16; ++i)
        memStorageRelease(&st->storages[i], st->ctx);
    return status;
}

// ---------------------------------------------------------------------------
// Task kinds run one at a time through the pool, and level coordinates
// ---------------------------------------------------------------------------

void detScanWorker(void* arg)
{
    DetSweepTask* t = static_cast<DetSweepTask*>(arg);
    const int32_t mode = t->mode;
    // Forces a full-list sweep that neither carries windows nor records switch-offs, then puts the
    // caller's mode back.
    t->mode = 2;
    detSweepTask(t);
    t->mode = mode;
}

void detResizeBandTask(void* arg)
{
    const DetResizeJob* j = static_cast<const DetResizeJob*>(arg);
    fdResizeBilinear(j->table, j->src, j->dst, j->srcIntegral, j->integralRow, j->srcW, j->srcH, j->dstW, j->dstH);
}

// Runs `fn` on every record, on the pool when there is one, else in order on
// the calling thread; returns when all are done.
static void runOnPool(WorkPool* pool, EngineTaskFn fn, void* records, size_t recordSize, int32_t count)
{
    void* args[16];
    for (int32_t done = 0; done < count;) {
        // Works in batches that fit args: 40 records run as 16, 16 and 8.
        const int32_t n = count - done < 16 ? count - done : 16;
        for (int32_t i = 0; i < n; ++i)
            args[i] = static_cast<uint8_t*>(records) + static_cast<size_t>(done + i) * recordSize;
        if (pool)
            workPoolRun(pool, fn, args, n);
        else
            for (int32_t i = 0; i < n; ++i)
                fn(args[i]);
        done += n;
    }
}

void detPoolRunResizeBands(WorkPool* pool, DetResizeJob* jobs, int32_t count)
{
    if (jobs && count > 0)
        runOnPool(pool, detResizeBandTask, jobs, sizeof(DetResizeJob), count);
}

void detToLevelPixels(const int32_t in[3], int32_t out[3], int32_t S)
{
    if (S < 1)
        return;
    // Rounds to the nearest level pixel. The floor matters below zero: -7 with S = 4096 is -1.75,
    // plus 0.5 is -1.25, which gives -2, while a plain cast would give -1. With S below 1, out is
    // left untouched.
    for (int32_t i = 0; i < 3; ++i)
        out[i] = static_cast<int32_t>(std::floor(in[i] * 1024.0 / S + 0.5));
}
