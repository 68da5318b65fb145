// Pixel-pair cascades (model B): loading, preparation of the per-orientation
// point offsets into the level planes, window normalisers and the classifier.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "det_internal.h"

using facemodel::kLookupBins;

// Loads pixel-pair cascades from a byte image and classifies windows stage by stage, summing table
// entries picked by normalised pixel differences. After fdPairCascadeBuild, fdCascadeSetScaleAlt
// turns the stored points into byte offsets for four orientations and records the integral tables;
// fdWindowSetCornersAlt then locates the window's corners in those tables. fdWindowInvStd needs
// these corners to write a normaliser beside each window position, and the list-based classifiers
// read both words. A cascade borrows its rows from the image, or its rows and parameters from a
// partner, so these must outlive it.
static constexpr int32_t kRowBytes = 2 * kLookupBins;

// Also cleans up a half-built cascade: the blocks start null from calloc, and free accepts null.
// Stage pointers lead into the blocks, the partner or the image, so they are not freed one by one.
void fdPairCascadeFree(PairCascade** pc)
{
    if (!pc || !*pc)
        return;
    PairCascade* c = *pc;
    std::free(c->stages);
    std::free(c->pairBlock);
    std::free(c->paramBlock);
    std::free(c->wordsABlock);
    std::free(c->wordsBBlock);
    std::free(c);
    *pc = nullptr;
}

static bool pointInside(uint16_t p, int32_t side)
{
    // A point packs x in bits 0 to 4, y in bits 5 to 9 and the level above them. With side 20,
    // 1107 = 1024 + 64 + 19 is level 1, y 2, x 19; its block is 2 pixels wide and 19 + 2 exceeds
    // 20, so it is refused.
    const int32_t x = p & 31, y = (p >> 5) & 31, l = p >> 10;
    if (l > facemodel::kPairMaxLevel)
        return false;
    // The level check has to come first: a 16-bit point can name level 63, and shifting an int
    // that far is undefined.
    const int32_t d = 1 << l;
    return x + d <= side && y + d <= side;
}

// Walks the image twice: first to validate and count without allocating, then to fill blocks of
// exactly the counted size. Points and parameters are copied, rows are not. Bad input and lack of
// memory both give null.
PairCascade* fdPairCascadeBuild(memCtx ctx, const PairCascade* partner, const uint8_t* image, int64_t bytes,
                                int32_t scaleCount)
{
    (void)ctx;
    if (!image || bytes < 16 || scaleCount < 1 || scaleCount > DET_MAX_SCALES)
        return nullptr;
    const int32_t stageCount = detReadI32(image + 4);
    const int32_t width = detReadI32(image + 8), height = detReadI32(image + 12);
    if (stageCount < 0 || stageCount > 4096 || width != facemodel::kWindow || height != facemodel::kWindow)
        return nullptr;
    // Stages are matched to the partner's by index, so the partner needs at least as many. It may
    // have more.
    if (partner && partner->stageCount < stageCount)
        return nullptr;
    // First walk: totals and a check that the image holds what its heads say.
    int64_t pos = 16, features = 0, pairs = 0;
    for (int32_t s = 0; s < stageCount; ++s) {
        // A stage head is 24 bytes: feature count, threshold and the four group counts. It must
        // fit before it is read.
        if (pos + 24 > bytes)
            return nullptr;
        const uint32_t F = detReadU32(image + pos);
        // Entry 0 is a filler, so that the index equals the number of pairs per feature in the
        // group.
        uint32_t c[5] = {0, detReadU32(image + pos + 8), detReadU32(image + pos + 12), detReadU32(image + pos + 16),
                         detReadU32(image + pos + 20)};
        // The caps are tested before the sum, so the four counts cannot wrap around to match F.
        if (c[1] > 100000 || c[2] > 100000 || c[3] > 100000 || c[4] > 100000 || F != c[1] + c[2] + c[3] + c[4])
            return nullptr;
        if (partner) {
            const PairStage& ps = partner->stages[s];
            // Parameters and rows will be read from the partner in step with this cascade's pairs,
            // so the groups must agree one by one and not just in total.
            if (ps.featureCount != static_cast<int32_t>(F) || std::memcmp(&ps.count[1], &c[1], 4 * sizeof(uint32_t)))
                return nullptr;
        }
        // A feature of group g owns g pairs, and a pair takes 4 bytes. Counts of 2, 1, 0, 0 give P
        // = 4 and thus 16 bytes of points.
        const int64_t P = c[1] + 2 * static_cast<int64_t>(c[2]) + 3 * static_cast<int64_t>(c[3]) + 4 * static_cast<int64_t>(c[4]);
        if (pos + 24 + 4 * P > bytes)
            return nullptr;
        // Checking the points here is what keeps the turned coordinates in fdCascadeSetScaleAlt
        // from going negative or leaving the window.
        for (int64_t i = 0; i < 2 * P; ++i)
            if (!pointInside(detReadU16(image + pos + 24 + 2 * i), width))
                return nullptr;
        features += F;
        pairs += P;
        // With a partner, no parameters or rows follow the points. Otherwise a feature takes 8
        // bytes of parameters plus one row, so 104 agrees with the second walk only while
        // kRowBytes is 96.
        pos += 24 + 4 * P + (partner ? 0 : 104 * static_cast<int64_t>(F));
        if (pos > bytes)
            return nullptr;
    }
    PairCascade* c = static_cast<PairCascade*>(std::calloc(1, sizeof(PairCascade)));
    if (!c)
        return nullptr;
    c->stageCount = stageCount;
    c->scaleCount = scaleCount;
    c->width = width;
    c->height = height;
    double factor = 1.0;
    // Fills the areas backwards, so the last entry belongs to scale 1. For a side of 20 and three
    // scales, the inner side 18 grows to 22 and 26, giving area = {676, 484, 324}.
    for (int32_t j = 0; j < scaleCount; ++j, factor *= 1.2)
        c->area[scaleCount - 1 - j] =
            static_cast<int32_t>((width - 2) * factor + 0.5) * static_cast<int32_t>((height - 2) * factor + 0.5);
    c->featureTotal = static_cast<int32_t>(features);
    c->pairTotal = static_cast<int32_t>(pairs);
    // The minimum of one stage, like the + 1 on the blocks below, avoids a zero-size calloc, which
    // may return null and would look like a failure.
    c->stages = static_cast<PairStage*>(std::calloc(static_cast<size_t>(stageCount > 0 ? stageCount : 1), sizeof(PairStage)));
    c->pairBlock = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(2 * pairs + 1), 2));
    if (!partner)
        c->paramBlock = static_cast<int32_t*>(std::calloc(static_cast<size_t>(2 * features + 1), 4));
    c->wordsABlock = static_cast<uint64_t*>(std::calloc(static_cast<size_t>(4 * pairs + 1), 8));
    c->wordsBBlock = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(4 * pairs + 1), 4));
    if (!c->stages || !c->pairBlock || (!partner && !c->paramBlock) || !c->wordsABlock || !c->wordsBBlock) {
        fdPairCascadeFree(&c);
        return nullptr;
    }
    pos = 16;
    int64_t pairCursor = 0, paramCursor = 0;
    for (int32_t s = 0; s < stageCount; ++s) {
        PairStage& st = c->stages[s];
        st.featureCount = static_cast<int32_t>(detReadU32(image + pos));
        st.threshold = detReadI32(image + pos + 4);
        for (int32_t g = 1; g <= 4; ++g)
            st.count[g] = detReadU32(image + pos + 4 + 4 * g);
        st.pairCount = static_cast<int32_t>(st.count[1] + 2 * st.count[2] + 3 * st.count[3] + 4 * st.count[4]);
        st.pairs = c->pairBlock + 2 * pairCursor;
        for (int32_t i = 0; i < 2 * st.pairCount; ++i)
            st.pairs[i] = detReadU16(image + pos + 24 + 2 * i);
        pos += 24 + 4 * static_cast<int64_t>(st.pairCount);
        if (partner) {
            st.params = partner->stages[s].params;
            st.rows = partner->stages[s].rows;
        } else {
            int32_t* dst = c->paramBlock + 2 * paramCursor;
            for (int32_t i = 0; i < 2 * st.featureCount; ++i)
                dst[i] = detReadI32(image + pos + 4 * i);
            st.params = dst;
            paramCursor += st.featureCount;
            pos += 8 * static_cast<int64_t>(st.featureCount);
            // Points into the image without copying, so the image has to stay in memory as long as
            // this cascade and those that use it as partner.
            st.rows = image + pos;
            pos += kRowBytes * static_cast<int64_t>(st.featureCount);
        }
        for (int32_t o = 0; o < 4; ++o) {
            // The block holds one run of all pairs per orientation, and the stage's slice lies
            // inside each run. With 100 pairs in total and 30 before this stage, index 2 starts at
            // word 230.
            st.wordsA[o] = c->wordsABlock + static_cast<int64_t>(o) * pairs + pairCursor;
            st.wordsB[o] = c->wordsBBlock + static_cast<int64_t>(o) * pairs + pairCursor;
        }
        pairCursor += st.pairCount;
    }
    return c;
}

// Must run again when a plane's row step or the height of level 0 changes, since both are baked
// into the offsets. Matrix headers are copied, while plane headers are kept by pointer and must
// stay alive. A matrix whose check returns null leaves the earlier header in place.
void fdCascadeSetScaleAlt(PairCascade* c, void* sumA, void* sq, void* sum16, DetImageHeader* planesA[4],
                          DetImageHeader* planesB[4])
{
    if (!c)
        return;
    DetMatrixHeader tmp;
    DetMatrixHeader* m = fdMatHeaderCheck(sumA, &tmp, nullptr);
    if (m)
        c->sumA = *m;
    m = fdMatHeaderCheck(sq, &tmp, nullptr);
    if (m)
        c->sq = *m;
    m = fdMatHeaderCheck(sum16, &tmp, nullptr);
    if (m)
        c->sum16 = *m;
    for (int32_t i = 0; i < 4; ++i) {
        c->planesA[i] = planesA[i];
        c->planesB[i] = planesB[i];
    }
    const int32_t M = c->width;
    for (int32_t set = 0; set < 2; ++set) {
        DetImageHeader** planes = set == 0 ? planesA : planesB;
        // Without a level 0 plane, this set's words keep their previous contents.
        if (!planes[0])
            continue;
        int32_t row[4];
        for (int32_t l = 0; l < 4; ++l)
            row[l] = planes[l] ? planes[l]->rowStep : planes[0]->rowStep;
        // Offsets count from the data of level 0, so level l must start l * size bytes after it,
        // even if its own row step differs.
        const int64_t size = static_cast<int64_t>(planes[0]->rowStep) * planes[0]->height;
        for (int32_t s = 0; s < c->stageCount; ++s) {
            PairStage& st = c->stages[s];
            for (int32_t o = 1; o <= 4; ++o) {
                for (int32_t i = 0; i < st.pairCount; ++i) {
                    int64_t off[2];
                    for (int32_t e = 0; e < 2; ++e) {
                        const uint16_t p = st.pairs[2 * i + e];
                        const int32_t x = p & 31, y = (p >> 5) & 31, l = p >> 10, d = 1 << l;
                        int32_t col, rw;
                        // Turns the block's top-left corner: upright, a quarter turn left, a
                        // quarter turn right, upside down. The block size d is subtracted because
                        // the opposite edge becomes the leading one. With M = 20, x = 3, y = 5, d
                        // = 2, the (col, row) results are (3, 5), (5, 15), (13, 3) and (15, 13).
                        switch (o) {
                        case 1: col = x; rw = y; break;
                        case 2: col = y; rw = M - x - d; break;
                        case 3: col = M - y - d; rw = x; break;
                        default: col = M - x - d; rw = M - y - d; break;
                        }
                        off[e] = l * size + static_cast<int64_t>(rw) * row[l] + col;
                    }
                    // Set A keeps 32 bits per offset, with the first point in the low half. Set B
                    // keeps 16 bits, so its offsets must stay below 65536.
                    if (set == 0)
                        st.wordsA[o - 1][i] = (static_cast<uint64_t>(static_cast<uint32_t>(off[0]))) |
                                              static_cast<uint64_t>(static_cast<uint32_t>(off[1])) << 32;
                    else
                        st.wordsB[o - 1][i] = (static_cast<uint32_t>(off[0]) & 0xffffu) |
                                              (static_cast<uint32_t>(off[1]) & 0xffffu) << 16;
                }
            }
        }
    }
}

// Stores four corners per table: 0 to 3 for the squares, 4 to 7 for sumA, 8 to 11 for sum16. A
// one-pixel rim, scaled, is left out: with side 20 and scale 1, the corners sit at 1 and 19 and
// enclose the 18 x 18 = 324 pixels that area counts.
void fdWindowSetCornersAlt(PairCascade* c, double scale)
{
    if (!c || scale <= 0)
        return;
    const int32_t d = static_cast<int32_t>(scale + 0.5);
    const int32_t x1 = d + static_cast<int32_t>((c->width - 2) * scale + 0.5);
    const int32_t y1 = d + static_cast<int32_t>((c->height - 2) * scale + 0.5);
    const DetMatrixHeader* hs[3] = {&c->sq, &c->sumA, &c->sum16};
    const int32_t es[3] = {4, 2, 2};
    for (int32_t i = 0; i < 3; ++i) {
        const DetMatrixHeader* h = hs[i];
        for (int32_t j = 0; j < 4; ++j)
            c->corners[4 * i + j] = nullptr;
        // The corners of a table without data stay null. fdWindowInvStd reads 0 to 3 and 8 to 11
        // unchecked, so both of those tables must be present by then.
        if (!h->data)
            continue;
        auto at = [&](int32_t col, int32_t row) {
            return h->data + static_cast<int64_t>(row) * h->step + static_cast<int64_t>(col) * es[i];
        };
        c->corners[4 * i] = at(d, d);
        c->corners[4 * i + 1] = at(x1, d);
        c->corners[4 * i + 2] = at(d, y1);
        c->corners[4 * i + 3] = at(x1, y1);
    }
}

void fdWindowInvStd(const PairCascade* c, int32_t k, uint32_t* list, int32_t count)
{
    if (!c || !list || count < 1)
        return;
    const int32_t N = c->area[k];
    // The packed position y << 10 | x doubles as an element index, which requires tables with 1024
    // elements per row. Half the window height is shifted the same way.
    const int32_t h = (c->height >> 1) << 10;
    const uint16_t* TL = reinterpret_cast<const uint16_t*>(c->corners[8]);
    const uint16_t* TR = reinterpret_cast<const uint16_t*>(c->corners[9]);
    const uint16_t* BL = reinterpret_cast<const uint16_t*>(c->corners[10]);
    const uint16_t* BR = reinterpret_cast<const uint16_t*>(c->corners[11]);
    const uint32_t* QTL = reinterpret_cast<const uint32_t*>(c->corners[0]);
    const uint32_t* QTR = reinterpret_cast<const uint32_t*>(c->corners[1]);
    const uint32_t* QBL = reinterpret_cast<const uint32_t*>(c->corners[2]);
    const uint32_t* QBR = reinterpret_cast<const uint32_t*>(c->corners[3]);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t o = static_cast<int32_t>(list[2 * i]);
        // The 16-bit sums wrap, so the window is summed in two halves that each fit. With side 20
        // the upper half is 10 rows of 18 pixels, at most 45900, and the lower 8 rows, at most
        // 36720; together they could reach 82620 and overflow.
        const uint32_t upper = static_cast<uint32_t>(TL[o] - TR[o] - TL[o + h] + TR[o + h]) & 0xffffu;
        const uint32_t lower = static_cast<uint32_t>(TL[o + h] - TR[o + h] - BL[o] + BR[o]) & 0xffffu;
        const int64_t s = static_cast<int64_t>(upper) + lower;
        const uint32_t q = QTL[o] - QTR[o] - QBL[o] + QBR[o];
        // This is N squared times the variance, so its root is N times the standard deviation.
        // Half the 324 pixels at 100 and half at 110 give v = 2624400, r = 1620 and a stored
        // inverse of 268435456 / 1620 = 165700.
        const int64_t v = static_cast<int64_t>(q) * N - s * s;
        // A flat window gets 0, which detSweepTask takes as "skip this window".
        if (v == 0) {
            list[2 * i + 1] = 0;
            continue;
        }
        int32_t r;
        if (v < 0 || (v >> 31))
            r = static_cast<int32_t>(fdIsqrt64(static_cast<uint64_t>(v)));
        else
            r = fdIsqrt(static_cast<int32_t>(v));
        list[2 * i + 1] = r > 0 ? static_cast<uint32_t>(268435456 / r) : 0u;
    }
}

namespace {

inline int32_t lo(const uint64_t w) { return static_cast<int32_t>(static_cast<uint32_t>(w)); }
inline int32_t hi(const uint64_t w) { return static_cast<int32_t>(static_cast<uint32_t>(w >> 32)); }

// Sum of the looked-up entries of `count` features of group G. A feature's
// 2G points in pair order (first, second of each pair): the first G are
// added, the last G subtracted.
template <int G>
inline uint32_t groupScore(uint32_t count, const uint64_t*& w, const int32_t*& params, const uint8_t*& row, uint32_t inv,
                           const uint8_t* px)
{
    uint32_t score = 0;
    // The cursors are references, so the call for the next group continues where this one stopped.
    for (uint32_t f = 0; f < count; ++f, w += G, params += 2, row += kRowBytes) {
        int32_t value;
        if (G == 1)
            value = px[lo(w[0])] - px[hi(w[0])];
        else if (G == 2)
            value = px[lo(w[0])] + px[hi(w[0])] - px[lo(w[1])] - px[hi(w[1])];
        else if (G == 3)
            value = px[lo(w[0])] + px[hi(w[0])] + px[lo(w[1])] - px[hi(w[1])] - px[lo(w[2])] - px[hi(w[2])];
        else
            value = px[lo(w[0])] + px[hi(w[0])] + px[lo(w[1])] + px[hi(w[1])] - px[lo(w[2])] - px[hi(w[2])] -
                    px[lo(w[3])] - px[hi(w[3])];
        score += static_cast<uint32_t>(detRowEntry(row, facemodel::lookupIndex(value, inv, params[0], params[1])));
    }
    return score;
}

}  // namespace

// The groups must run from 1 to 4, the order in which pairs, parameters and rows are stored. An
// orientation outside 1 to 4 is treated as 4.
int32_t fdPairStageScore(const PairStage* st, int32_t orientation, uint32_t inv, const uint8_t* px)
{
    const int32_t o = orientation >= 1 && orientation <= 4 ? orientation - 1 : 3;
    const uint64_t* w = st->wordsA[o];
    const int32_t* params = st->params;
    const uint8_t* row = st->rows;
    uint32_t score = groupScore<1>(st->count[1], w, params, row, inv, px);
    score += groupScore<2>(st->count[2], w, params, row, inv, px);
    score += groupScore<3>(st->count[3], w, params, row, inv, px);
    score += groupScore<4>(st->count[4], w, params, row, inv, px);
    return static_cast<int32_t>(score);
}

// Returns 1 when all stages in the range pass, otherwise minus the failing stage. Failing stage 0
// gives 0, so callers must test for > 0. The margin divides by the length of the range even after
// a rejection: excesses of 4096 and 2048 over two stages give (4 + 2) / 2 = 3.
int32_t fdPixelPairClassifyRange(const PairCascade* c, const uint32_t* entry, int32_t orientation, uint32_t* margin,
                                 int32_t firstStage, int32_t endStage)
{
    const uint32_t inv = entry[1];
    const int32_t x = static_cast<int32_t>(entry[0] & 1023u), y = static_cast<int32_t>(entry[0] >> 10);
    const DetImageHeader* p0 = c->planesA[0];
    const uint8_t* px = p0->data + static_cast<int64_t>(y) * p0->rowStep + x;
    const int32_t n = endStage < c->stageCount ? endStage : c->stageCount;
    // An empty range passes, and returning here also avoids dividing by zero below.
    if (firstStage >= n) {
        *margin = 0;
        return 1;
    }
    const int32_t o = orientation >= 1 && orientation <= 4 ? orientation - 1 : 3;
    int32_t acc = 0;
    for (int32_t j = firstStage; j < n; ++j) {
        const PairStage& st = c->stages[j];
        const uint32_t score = static_cast<uint32_t>(fdPairStageScore(&st, o + 1, inv, px));
        // Subtracting as unsigned keeps a wrapped score well defined. A score equal to the
        // threshold fails.
        const int32_t d = static_cast<int32_t>(score - static_cast<uint32_t>(st.threshold));
        if (d <= 0) {
            *margin = static_cast<uint32_t>(acc / (n - firstStage));
            return -j;
        }
        acc += d >> 10;
    }
    *margin = static_cast<uint32_t>(acc / (n - firstStage));
    return 1;
}

int32_t fdPixelPairClassify(const PairCascade* c, const uint32_t* entry, int32_t orientation, uint32_t* margin,
                            int32_t firstStage)
{
    return fdPixelPairClassifyRange(c, entry, orientation, margin, firstStage, c->stageCount);
}

// ---------------------------------------------------------------------------
// Packed forms (two 16-bit point offsets per u32); nothing on the scan's path
// uses them.
// ---------------------------------------------------------------------------

void fdCascadeSetScaleAlt16(PairCascade* c, void* sumA, void* sq, void* sum16, DetImageHeader* planesA[4],
                            DetImageHeader* planesB[4])
{
    // Afterwards wordsA holds packed words that fdPairStageScore would misread, so use the packed
    // classifiers until fdCascadeSetScaleAlt runs again.
    fdCascadeSetScaleAlt(c, sumA, sq, sum16, planesA, planesB);
    if (!c)
        return;
    // Re-store the plane-A words of every stage as packed u32 words at the
    // start of their slices.
    for (int32_t s = 0; s < c->stageCount; ++s) {
        PairStage& st = c->stages[s];
        for (int32_t o = 0; o < 4; ++o) {
            uint8_t* slice = reinterpret_cast<uint8_t*>(st.wordsA[o]);
            // Packing in place works because writing trails reading: step 3 reads bytes 24 to 31
            // and writes 12 to 15. Going backwards would overwrite words not yet read.
            for (int32_t i = 0; i < st.pairCount; ++i) {
                uint64_t w;
                std::memcpy(&w, slice + 8 * static_cast<size_t>(i), 8);
                const uint32_t packed = (static_cast<uint32_t>(w) & 0xffffu) | (static_cast<uint32_t>(w >> 32) & 0xffffu) << 16;
                std::memcpy(slice + 4 * static_cast<size_t>(i), &packed, 4);
            }
        }
    }
}

int32_t fdPairStageScorePacked(const PairStage* st, const uint32_t* packed, uint32_t inv, const uint8_t* px)
{
    const int32_t* params = st->params;
    const uint8_t* row = st->rows;
    uint32_t score = 0;
    for (int32_t g = 1; g <= 4; ++g) {
        for (uint32_t f = 0; f < st->count[g]; ++f, packed += g, params += 2, row += kRowBytes) {
            int32_t value = 0;
            for (int32_t t = 0; t < 2 * g; ++t) {
                const uint32_t word = packed[t >> 1];
                const uint32_t off = (t & 1) ? word >> 16 : word & 0xffffu;
                // Same rule as groupScore: for g = 3, points 0 to 2 are added and 3 to 5
                // subtracted.
                value += t < g ? px[off] : -px[off];
            }
            score += static_cast<uint32_t>(detRowEntry(row, facemodel::lookupIndex(value, inv, params[0], params[1])));
        }
    }
    return static_cast<int32_t>(score);
}

int32_t fdPairClassifyPacked(const PairCascade* c, const uint32_t* entry, int32_t orientation, uint32_t* margin,
                             int32_t firstStage)
{
    const uint32_t inv = entry[1];
    // Here x has 8 bits, not the 10 of the scan's window list, so entries are not interchangeable:
    // 0x0305 is x 5, y 3 here but x 773, y 0 there.
    const int32_t x = static_cast<int32_t>(entry[0] & 255u), y = static_cast<int32_t>(entry[0] >> 8);
    const DetImageHeader* p0 = c->planesA[0];
    const uint8_t* px = p0->data + static_cast<int64_t>(y) * p0->rowStep + x;
    const int32_t n = c->stageCount;
    const int32_t o = orientation >= 1 && orientation <= 4 ? orientation - 1 : 3;
    int32_t acc = 0;
    for (int32_t j = firstStage; j < n; ++j) {
        const PairStage& st = c->stages[j];
        std::vector<uint32_t> words(static_cast<size_t>(st.pairCount) + 1);
        // The slice is typed as 64-bit words, so the packed ones are copied out instead of being
        // read through a cast pointer.
        std::memcpy(words.data(), st.wordsA[o], 4 * static_cast<size_t>(st.pairCount));
        const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(fdPairStageScorePacked(&st, words.data(), inv, px)) -
                                               static_cast<uint32_t>(st.threshold));
        if (d <= 0) {
            *margin = static_cast<uint32_t>(n > 0 ? acc / n : 0);
            return -j;
        }
        acc += d >> 10;
    }
    *margin = static_cast<uint32_t>(n > 0 ? acc / n : 0);
    return 1;
}

// Classifies one window on plane set B and works out its normaliser itself, from sumA and the
// squares. The position holds x in the low and y in the high 32 bits.
int32_t fdPairWindowClassifyPacked(const PairCascade* c, int64_t position, int32_t orientation, uint32_t* margin)
{
    const int32_t x = static_cast<int32_t>(position & 0xffffffff), y = static_cast<int32_t>(position >> 32);
    const int32_t L = c->sumA.step / 2;
    const int32_t o16 = y * L + x;
    const int32_t h = (c->height >> 1) * L;
    const uint16_t* TL = reinterpret_cast<const uint16_t*>(c->corners[4]);
    const uint16_t* TR = reinterpret_cast<const uint16_t*>(c->corners[5]);
    const uint16_t* BL = reinterpret_cast<const uint16_t*>(c->corners[6]);
    const uint16_t* BR = reinterpret_cast<const uint16_t*>(c->corners[7]);
    const uint32_t upper = static_cast<uint32_t>(TL[o16] - TR[o16] - TL[o16 + h] + TR[o16 + h]) & 0xffffu;
    const uint32_t lower = static_cast<uint32_t>(TL[o16 + h] - TR[o16 + h] - BL[o16] + BR[o16]) & 0xffffu;
    const int64_t s = static_cast<int64_t>(upper) + lower;
    const int32_t qL = c->sq.step / 4;
    const int32_t oq = y * qL + x;
    const uint32_t* Q[4];
    for (int32_t i = 0; i < 4; ++i)
        Q[i] = reinterpret_cast<const uint32_t*>(c->corners[i]);
    const uint32_t q = Q[0][oq] - Q[1][oq] - Q[2][oq] + Q[3][oq];
    // The last area belongs to scale 1, so the corners must have been set with that scale.
    const int64_t v = static_cast<int64_t>(q) * c->area[c->scaleCount - 1] - s * s;
    const int32_t n = c->stageCount;
    // Unlike in the list-based path, a flat window passes here, with margin 0.
    if (v < 1 || n < 1) {
        *margin = 0;
        return 1;
    }
    // With 324 inner pixels, v is at most (324 * 127.5) squared = 1706516100, so the mask changes
    // nothing.
    const int32_t r = fdIsqrt(static_cast<int32_t>(static_cast<uint32_t>(v) & 0x7fffffffu));
    const uint32_t inv = r > 0 ? static_cast<uint32_t>(268435456 / r) : 0u;
    const DetImageHeader* b0 = c->planesB[0];
    const uint8_t* px = b0->data + static_cast<int64_t>(y) * b0->rowStep + x;
    const int32_t o = orientation >= 1 && orientation <= 4 ? orientation - 1 : 3;
    int32_t acc = 0;
    for (int32_t j = 0; j < n; ++j) {
        const PairStage& st = c->stages[j];
        const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(fdPairStageScorePacked(&st, st.wordsB[o], inv, px)) -
                                               static_cast<uint32_t>(st.threshold));
        if (d <= 0) {
            *margin = static_cast<uint32_t>(acc / n);
            return -j;
        }
        acc += d >> 10;
    }
    *margin = static_cast<uint32_t>(acc / n);
    return 1;
}
