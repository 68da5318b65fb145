// Boosted cascades (model A): loading from the model image, per-scale and
// per-orientation preparation of the record lists, and the window classifier.
#include <cstdlib>
#include <cstring>

#include "det_internal.h"
#include "engine_size.h"

using facemodel::kLookupBins;

// Bytes of one stage head in the image: twelve 32-bit counts, then the threshold at offset 48, so
// 12 * 4 + 4 = 52.
static constexpr int32_t kStageHead = 52;
// Size of one lookup row, two bytes per bin. Both walks in fdCascadeBuild and both score loops
// step by this amount, so they must keep sharing it.
static constexpr int32_t kRowBytes = 2 * kLookupBins;

// Record-list words of one stage per (orientation, scale).
static int32_t stageListWords(const uint32_t* count)
{
    // A feature takes three words (base, r1, r2). Groups 6 and 8 to 11 add one for a second base,
    // and group 7 adds three for a second base and its two steps. Two features of group 1 and one
    // of group 7 give 3 * 3 + 3 = 12 words. This has to match what fdCascadeSetScale writes and
    // how far stageScore moves p.
    return static_cast<int32_t>(3 * count[0] + count[6] + 3 * count[7] + count[8] + count[9] + count[10] +
                                count[11]);
}

// Group 5 carries a third rectangle word. The first walk in fdCascadeBuild counts the same extra
// four bytes through count[5].
static int32_t featureRecordBytes(int32_t group) { return group == 5 ? 20 : 16; }

// Fills the pixel count of the normalisation area, the window less its border, for each scale. The
// array runs from the largest scale at index 0 to the base scale at n - 1, the order
// fdCascadeSetScale uses for its lists.
static void fillArea(int32_t* area, int32_t n, int32_t width, int32_t height)
{
    double factor = 1.0;
    for (int32_t j = 0; j < n; ++j) {
        // The rounding is the same as in fdWindowSetCorners, so the area agrees with the rectangle
        // whose sums are read. A side of 20 gives 18 * 18 = 324 at factor 1.0, and 21.6 rounds to
        // 22 at 1.2, giving 484.
        const int32_t sw = static_cast<int32_t>((width - 2) * factor + 0.5);
        const int32_t sh = static_cast<int32_t>((height - 2) * factor + 0.5);
        area[n - 1 - j] = sw * sh;
        factor *= 1.2;
    }
}

// Releases the blocks the cascade owns and clears the caller's pointer, so a second call does
// nothing. The image and a partner's rows are borrowed and stay untouched. Free accepts null,
// which lets fdCascadeBuild call this on a half-allocated cascade.
void fdCascadeFree(BoostCascade** pc)
{
    if (!pc || !*pc)
        return;
    BoostCascade* c = *pc;
    std::free(c->stages);
    std::free(c->geometryBlock);
    std::free(c->paramBlock);
    std::free(c->packedBlock);
    std::free(c->listBlock);
    std::free(c);
    *pc = nullptr;
}

// Builds a cascade in two walks over the image: the first validates and totals, the second fills
// blocks sized from those totals. Lookup rows are not copied, so the image must outlive the
// cascade. With a partner, bank B rows come from the partner, whose image must stay alive too. The
// lists and packed words remain zero until fdCascadeSetScale runs. Returns null on rejected input
// or failed allocation.
BoostCascade* fdCascadeBuild(memCtx ctx, const BoostCascade* partner, const uint8_t* image, int64_t bytes,
                             int32_t scaleCount)
{
    (void)ctx;
    if (!image || bytes < 16 || scaleCount < 1 || scaleCount > DET_MAX_SCALES)
        return nullptr;
    const int32_t stageCount = detReadI32(image + 4);
    if (stageCount < 0 || stageCount > 4096)
        return nullptr;
    // A partner lends its bank B stage by stage, so both cascades need the same number of stages.
    if (partner && partner->stageCount != stageCount)
        return nullptr;
    // First walk: totals, and a check that every stage lies inside the image.
    int64_t pos = 16, features = 0, listWords = 0;
    for (int32_t s = 0; s < stageCount; ++s) {
        // The whole head must lie inside the image before any count is read from it.
        if (pos + kStageHead > bytes)
            return nullptr;
        uint32_t count[12];
        uint64_t sum = 0;
        for (int32_t g = 0; g < 12; ++g) {
            count[g] = detReadU32(image + pos + 4 * g);
            // The cap bounds one stage to at most 600000 list words (3 * 100000, plus 3 * 100000
            // if all are group 7), which keeps the int32 result of stageListWords from
            // overflowing.
            if (count[g] > 100000)
                return nullptr;
            if (g > 0)
                sum += count[g];
        }
        // count[0] is the total of groups 1 to 11. Sizes and cursors use count[0] while the loops
        // run over the single groups, so a mismatch would let them drift apart.
        if (sum != count[0])
            return nullptr;
        if (partner) {
            const CascadeStage& ps = partner->stages[s];
            // Bank B rows are consumed in group order, so borrowed rows line up with this
            // cascade's features only when all twelve counts agree.
            if (std::memcmp(ps.count, count, sizeof(count)) != 0)
                return nullptr;
        }
        features += count[0];
        listWords += stageListWords(count);
        // Skips the head, the 16-byte records with four more bytes for group 5, and the bank A
        // rows, which belong to groups 1 and 5.
        pos += kStageHead + 16 * static_cast<int64_t>(count[0]) + 4 * static_cast<int64_t>(count[5]) +
               kRowBytes * static_cast<int64_t>(count[1] + count[5]);
        // Bank B rows, for the remaining groups, are present in the image only when there is no
        // partner to borrow them from.
        if (!partner)
            pos += kRowBytes * static_cast<int64_t>(count[0] - count[1] - count[5]);
        if (pos > bytes)
            return nullptr;
    }
    BoostCascade* c = static_cast<BoostCascade*>(std::calloc(1, sizeof(BoostCascade)));
    if (!c)
        return nullptr;
    c->stageCount = stageCount;
    c->scaleCount = scaleCount;
    c->width = detReadI32(image + 8);
    c->height = detReadI32(image + 12);
    if (c->width != facemodel::kWindow || c->height != facemodel::kWindow) {
        // No block has been allocated yet, so freeing the structure alone is enough.
        std::free(c);
        return nullptr;
    }
    fillArea(c->area, scaleCount, c->width, c->height);
    c->featureTotal = static_cast<int32_t>(features);
    c->listTotal = static_cast<int32_t>(listWords);
    int64_t listBytes = 0;
    // The list block holds four orientations times scaleCount copies of all stages' list words,
    // four bytes each. A cascade without features still asks for one word, because a zero-sized
    // calloc may return null and look like a failure; the + 1 in the other sizes does the same.
    const bool sized = engineSizeMul4(&listBytes, 4, scaleCount, listWords > 0 ? listWords : 1, 4);
    c->stages = static_cast<CascadeStage*>(std::calloc(static_cast<size_t>(stageCount > 0 ? stageCount : 1),
                                                       sizeof(CascadeStage)));
    c->geometryBlock = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(features * 3 + 1), 4));
    c->paramBlock = static_cast<int32_t*>(std::calloc(static_cast<size_t>(features * 2 + 1), 4));
    c->packedBlock = static_cast<uint32_t*>(std::calloc(static_cast<size_t>(features * 4 + 1), 4));
    c->listBlock = sized ? static_cast<int32_t*>(std::calloc(static_cast<size_t>(listBytes), 1)) : nullptr;
    if (!c->stages || !c->geometryBlock || !c->paramBlock || !c->packedBlock || !c->listBlock) {
        fdCascadeFree(&c);
        return nullptr;
    }
    // Second walk: copy heads, geometry and parameters; point the banks.
    pos = 16;
    // Running offsets of the current stage inside the shared blocks, counted in features and in
    // list words.
    int64_t featCursor = 0, listCursor = 0;
    for (int32_t s = 0; s < stageCount; ++s) {
        CascadeStage& st = c->stages[s];
        for (int32_t g = 0; g < 12; ++g)
            st.count[g] = detReadU32(image + pos + 4 * g);
        st.threshold = detReadI32(image + pos + 48);
        for (int32_t o = 0; o < 4; ++o) {
            // The block is ordered by orientation, then scale, then stage. With scaleCount 3,
            // listWords 100 and listCursor 12, orientation index 1 at scale 2 starts at (1 * 3 +
            // 2) * 100 + 12 = 512.
            for (int32_t k = 0; k < scaleCount; ++k)
                st.lists[o][k] = c->listBlock + (static_cast<int64_t>(o) * scaleCount + k) * listWords + listCursor;
            st.packed[o] = c->packedBlock + static_cast<int64_t>(o) * features + featCursor;
        }
        st.geometry = c->geometryBlock + 3 * featCursor;
        st.params = c->paramBlock + 2 * featCursor;
        pos += kStageHead;
        // f numbers features across the whole stage and does not restart per group.
        // fdCascadeSetScale and the scorers walk groups 1 to 11 in the same order, which is what
        // keeps geometry, parameters, lists and rows in step.
        int32_t f = 0;
        for (int32_t g = 1; g <= 11; ++g) {
            for (uint32_t i = 0; i < st.count[g]; ++i, ++f) {
                const uint8_t* r = image + pos;
                st.geometry[3 * f] = detReadU32(r);
                st.geometry[3 * f + 1] = detReadU32(r + 4);
                // Parameters follow the rectangles, at byte 8, or at byte 12 when a third
                // rectangle is present. The third geometry word stays zero from calloc for groups
                // other than 5.
                int32_t off = 8;
                if (g == 5) {
                    st.geometry[3 * f + 2] = detReadU32(r + 8);
                    off = 12;
                }
                // The stored value is turned into its distance from kBiasOrigin once here, so the
                // scorers can hand params[0] straight to lookupIndex.
                st.params[2 * f] = static_cast<int32_t>(facemodel::kBiasOrigin - detReadU32(r + off));
                st.params[2 * f + 1] = detReadI32(r + off + 4);
                pos += featureRecordBytes(g);
            }
        }
        // Both banks are pointers into the image rather than copies. Bank A comes right after the
        // stage's records.
        st.bankA = image + pos;
        pos += kRowBytes * static_cast<int64_t>(st.count[1] + st.count[5]);
        if (partner) {
            // The rows stay the partner's. This image has none at this point, so pos must not
            // move.
            st.bankB = partner->stages[s].bankB;
        } else {
            st.bankB = image + pos;
            pos += kRowBytes * static_cast<int64_t>(st.count[0] - st.count[1] - st.count[5]);
        }
        featCursor += st.count[0];
        listCursor += stageListWords(st.count);
    }
    return c;
}

// ---------------------------------------------------------------------------
// Per-scale preparation
// ---------------------------------------------------------------------------

namespace {

struct Rect {
    int32_t x, y, w, h;
};

Rect unpack(uint32_t word)
{
    // The bytes from low to high are x, y, width and height: 0x04060302 unpacks to x 2, y 3, w 6,
    // h 4. The top byte needs no mask because the word is unsigned.
    return Rect{static_cast<int32_t>(word & 255), static_cast<int32_t>((word >> 8) & 255),
                static_cast<int32_t>((word >> 16) & 255), static_cast<int32_t>(word >> 24)};
}

// A block at (x, y) of cellsX x cellsY cells of a x b pixels.
struct Block {
    // x and y are the upper left corner in the upright window, a and b the pixel size of one cell,
    // cx and cy the number of cells across and down.
    int32_t x, y, a, b, cx, cy;
    int32_t width() const { return a * cx; }
    int32_t height() const { return b * cy; }
};

struct Corner {
    int32_t col, row;
};

int32_t maxi(int32_t a, int32_t b) { return a > b ? a : b; }

// The turned block's reference corner by the general rules.
Corner turnedCorner(const Block& k, int32_t o, int32_t N)
{
    // A quarter turn swaps the axes, and the far edge becomes the near one. For N = 20 and a block
    // at (2, 3) of 6 by 4 pixels, orientation 2 gives column 3, row 20 - 2 - 6 = 12, and
    // orientation 3 gives column 20 - 3 - 4 = 13, row 2. Orientation 4 gives (18, 17), the
    // opposite corner, because the classifier walks it with negative steps. Rounding can push a
    // block slightly past the window, hence the clamps on the quarter turns.
    switch (o) {
    case 1: return Corner{k.x, k.y};
    case 2: return Corner{maxi(k.y, 0), maxi(N - k.x - k.width(), 0)};
    case 3: return Corner{maxi(N - k.y - k.height(), 0), maxi(k.x, 0)};
    default: return Corner{N - k.x, N - k.y};
    }
}

}  // namespace

// Takes over the headers of the integral images and rewrites the record lists for every scale and
// orientation, plus the packed words for the base scale. Offsets have the image width multiplied
// in, so this must run again when that width changes. It must also precede fdWindowSetCorners,
// which reads the headers stored here.
void fdCascadeSetScale(BoostCascade* c, void* sum, void* sq, void* sum16)
{
    if (!c)
        return;
    DetMatrixHeader tmp;
    DetMatrixHeader* m = fdMatHeaderCheck(sum, &tmp, nullptr);
    // The header is copied by value before tmp is used for the next check. When a check yields
    // null, the previous header stays in place.
    if (m)
        c->sum = *m;
    m = fdMatHeaderCheck(sq, &tmp, nullptr);
    if (m)
        c->sq = *m;
    m = fdMatHeaderCheck(sum16, &tmp, nullptr);
    if (m)
        c->sum16 = *m;
    // Elements per row of the sum image. The vertical steps and base offsets below are multiples
    // of it.
    const int32_t L = static_cast<const DetImageHeader*>(sum)->width;
    const int32_t n = c->scaleCount;
    double fk = 1.0;
    for (int32_t i = 0; i < n - 1; ++i)
        fk *= 1.2;
    // Runs from the largest scale down to the base scale at k = n - 1. With n = 3 the factors are
    // about 1.44, 1.2 and 1.0, matching the order of area.
    for (int32_t k = 0; k < n; ++k, fk *= 0.8333333333333334) {
        const int32_t S = static_cast<int32_t>(fk * 1024);
        // Side of the scaled window, the length against which turned coordinates are mirrored.
        const int32_t N = static_cast<int32_t>(c->width * fk + 0.5);
        // Scales a base-window length in 10-bit fixed point with rounding. At factor 1.2, S is
        // 1228, so 10 becomes (12280 + 512) >> 10 = 12.
        auto q = [S](int32_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(S) + 512u) >> 10; };
        int32_t cursors[4] = {0, 0, 0, 0};
        for (int32_t s = 0; s < c->stageCount; ++s) {
            CascadeStage& st = c->stages[s];
            // The list pointers already start at this stage's words, so the write positions
            // restart at zero for each stage.
            for (int32_t o = 0; o < 4; ++o)
                cursors[o] = 0;
            int32_t f = 0;
            for (int32_t g = 1; g <= 11; ++g) {
                for (uint32_t i = 0; i < st.count[g]; ++i, ++f) {
                    const Rect A = unpack(st.geometry[3 * f]);
                    const Rect B = unpack(st.geometry[3 * f + 1]);
                    const Rect C = unpack(st.geometry[3 * f + 2]);
                    // Equal heights mean the cells lie side by side, otherwise they are stacked.
                    // The rule is picked from this shape rather than from g. Both groups of such a
                    // pair use the same record length, so the list layout does not depend on the
                    // choice.
                    const bool sameH = A.h == B.h;
                    Block b0{0, 0, 0, 0, 1, 1}, b1{0, 0, 0, 0, 1, 1};
                    bool two = false, g7 = false;
                    int32_t kind = g;  // geometry rule actually applied
                    int32_t w1 = 0, h1 = 0;
                    bool g10BisLeft = false;
                    if (g == 1 || g == 2) {
                        kind = sameH ? 1 : 2;
                        if (kind == 1) {
                            // Two cells side by side, each half of A rounded up. The line between
                            // them is scaled first and the block placed one cell to its left, so
                            // rounding does not move the dividing line. With S = 1228, A.x = 2,
                            // A.w = 10 and B.w = 5, the cell is (12 + 1) >> 1 = 6 wide, the line
                            // falls at q(7) = 8 and the block starts at 2.
                            b0.a = (q(A.w) + 1) >> 1;
                            b0.b = q(A.h);
                            b0.x = q(A.x + B.w) - b0.a;
                            b0.y = q(A.y);
                            b0.cx = 2;
                        } else {
                            b0.a = q(B.w);
                            b0.b = (q(A.h) + 1) >> 1;
                            b0.x = q(A.x);
                            b0.y = q(A.y + B.h) - b0.b;
                            b0.cy = 2;
                        }
                    } else if (g == 3 || g == 4) {
                        kind = sameH ? 3 : 4;
                        if (kind == 3) {
                            // 1365 / 4096 is about a third, and adding 2048 rounds: a scaled width
                            // of 11 gives (15015 + 2048) >> 12 = 4. B is the middle cell, so the
                            // block begins one cell before B's scaled position.
                            b0.a = (q(A.w) * 1365 + 2048) >> 12;
                            b0.b = q(A.h);
                            b0.x = q(B.x) - b0.a;
                            b0.y = q(B.y);
                            b0.cx = 3;
                        } else {
                            b0.a = q(B.w);
                            b0.b = (q(A.h) * 1365 + 2048) >> 12;
                            b0.x = q(B.x);
                            b0.y = q(B.y) - b0.b;
                            b0.cy = 3;
                        }
                    } else if (g == 5) {
                        // Four cells in a two by two block. C supplies the point where they meet,
                        // and the block starts one cell left of it and one above.
                        b0.a = (q(A.w) + 1) >> 1;
                        b0.b = (q(A.h) + 1) >> 1;
                        b0.x = q(C.x) - b0.a;
                        b0.y = q(C.y) - b0.b;
                        b0.cx = b0.cy = 2;
                    } else if (g == 6) {
                        const int32_t a = (q(2 * A.w) + 1) >> 1, b = (q(2 * A.h) + 1) >> 1;
                        int32_t x0, y0, x1, y1;
                        // Blocks that share a column or row, or sit half a height apart, are
                        // scaled independently. Otherwise they touch at a corner, and A is placed
                        // from B's scaled position so that rounding leaves neither a gap nor an
                        // overlap between them.
                        if (A.x == B.x || A.y == B.y || B.y - A.y == (A.h >> 1)) {
                            x0 = q(A.x);
                            y0 = q(A.y);
                            x1 = q(B.x);
                            y1 = q(B.y);
                        } else {
                            y1 = q(B.y);
                            y0 = y1 - b;
                            if (B.x <= A.x) {
                                x0 = q(B.x + A.w);
                                x1 = x0 - a;
                            } else {
                                x1 = q(B.x);
                                x0 = x1 - a;
                            }
                        }
                        b0 = Block{x0, y0, a, b, 1, 1};
                        b1 = Block{x1, y1, a, b, 1, 1};
                        two = true;
                    } else if (g == 7) {
                        w1 = q(A.w);
                        h1 = q(A.h);
                        int32_t x0, y0, x1, y1;
                        // The second rectangle has the sides of the first swapped, h1 wide and w1
                        // high. Both meet at B's top edge, and A is placed left or right of B from
                        // one shared scaled column.
                        y1 = q(B.y);
                        y0 = y1 - h1;
                        if (A.x < B.x) {
                            x1 = q(B.x);
                            x0 = x1 - w1;
                        } else {
                            x0 = q(B.x + B.w);
                            x1 = x0 - h1;
                        }
                        b0 = Block{x0, y0, w1, h1, 1, 1};
                        b1 = Block{x1, y1, h1, w1, 1, 1};
                        two = g7 = true;
                    } else if (g == 8 || g == 9) {
                        kind = sameH ? 8 : 9;
                        if (kind == 8) {
                            const int32_t a = (q(A.w) * 1365 + 2048) >> 12, b = q(A.h);
                            // b0 covers the three cells of A in a row, and b1 is the single cell B
                            // compared with them. b1 takes its row from A so that both stay
                            // aligned after rounding.
                            b0 = Block{q(A.x), q(A.y), a, b, 3, 1};
                            b1 = Block{q(B.x), q(A.y), a, b, 1, 1};
                        } else {
                            const int32_t a = q(B.w), b = (q(A.h) * 1365 + 2048) >> 12;
                            b0 = Block{q(A.x), q(A.y), a, b, 1, 3};
                            b1 = Block{q(A.x), q(B.y), a, b, 1, 1};
                        }
                        two = true;
                    } else {
                        kind = sameH ? 10 : 11;
                        if (kind == 10) {
                            // Shifting by 12 instead of 10 scales and divides by four in one step,
                            // giving the width of one of the four cells. For A.w = 8 and S = 1228
                            // this is (9824 + 512) >> 12 = 2.
                            const int32_t a = static_cast<int32_t>(static_cast<uint32_t>(A.w) * static_cast<uint32_t>(S) + 512u) >> 12;
                            const int32_t b = q(A.h);
                            // B is taken as the first cell when it shares A's column, and as the
                            // last one otherwise. The three remaining cells are then contiguous in
                            // either case.
                            g10BisLeft = A.x == B.x;
                            // b0 here is the whole four-cell block; the shift to
                            // the three non-B cells is applied per orientation.
                            b0 = Block{q(A.x), q(A.y), a, b, 4, 1};
                            b1 = Block{q(B.x), q(A.y), a, b, 1, 1};
                        } else {
                            const int32_t a = q(B.w);
                            const int32_t b = static_cast<int32_t>(static_cast<uint32_t>(A.h) * static_cast<uint32_t>(S) + 512u) >> 12;
                            b0 = Block{q(A.x), q(A.y), a, b, 1, 4};
                            b1 = Block{q(A.x), q(B.y), a, b, 1, 1};
                        }
                        two = true;
                    }
                    for (int32_t o = 1; o <= 4; ++o) {
                        int32_t* out = st.lists[o - 1][k] + cursors[o - 1];
                        Corner c0 = turnedCorner(b0, o, N);
                        // Exceptions where the classifier walks with negative steps.
                        if (kind == 1 && o == 2) {
                            // The two-cell difference changes sign if its cells are visited in
                            // reverse. This turn puts the first upright cell at the bottom, so the
                            // base moves to the lower right corner and stageScore walks up and
                            // left from there.
                            c0.col = maxi(b0.y, 0) + b0.b;
                            c0.row = maxi(N - b0.x - 2 * b0.a, 0) + 2 * b0.a;
                        } else if (kind == 2 && o == 3) {
                            // The same for stacked cells: this turn puts the upper cell on the
                            // right, so the base is the lower right corner and the walk goes left.
                            c0.col = maxi(N - b0.y - 2 * b0.b, 0) + 2 * b0.b;
                            c0.row = maxi(b0.x, 0) + b0.a;
                        } else if (kind == 5 && o == 2) {
                            // On both quarter turns the classifier steps left and down for this
                            // kind, so the base is the upper right corner.
                            c0.col = maxi(b0.y, 0) + 2 * b0.b;
                            c0.row = maxi(N - b0.x - 2 * b0.a, 0);
                        } else if (kind == 5 && o == 3) {
                            c0.col = maxi(N - b0.y - 2 * b0.b, 0) + 2 * b0.b;
                            c0.row = maxi(b0.x, 0);
                        } else if (kind == 10) {
                            const int32_t a = b0.a;
                            if (o == 1) {
                                // Moves the base past B when B comes first in walking order,
                                // leaving the three other cells. Orientation 2 reverses the order,
                                // so there the shift applies when B is the last upright cell.
                                // Orientation 4 walks left, so the skip is a subtraction.
                                c0.col = b0.x + (g10BisLeft ? a : 0);
                                c0.row = b0.y;
                            } else if (o == 2) {
                                c0.col = maxi(b0.y, 0);
                                c0.row = maxi(N - b0.x - 4 * a, 0) + (g10BisLeft ? 0 : a);
                            } else if (o == 3) {
                                c0.col = maxi(N - b0.y - b0.b, 0);
                                c0.row = maxi(b0.x, 0) + (g10BisLeft ? a : 0);
                            } else {
                                c0.col = g10BisLeft ? N - b0.x - a : N - b0.x;
                                c0.row = N - b0.y;
                            }
                        }
                        int32_t r1, r2;
                        // r1 is the step in columns and r2 the step in rows, already multiplied by
                        // L. A quarter turn exchanges the cell's width and height.
                        if (o == 1 || o == 4) {
                            r1 = b0.a;
                            r2 = b0.b * L;
                        } else {
                            r1 = b0.b;
                            r2 = b0.a * L;
                        }
                        int32_t w = 0;
                        // Word order is base, r1, r2, then a second base if there is one, then a
                        // second pair of steps for group 7. stageScore reads these by fixed
                        // position.
                        out[w++] = c0.row * L + c0.col;
                        out[w++] = r1;
                        out[w++] = r2;
                        Corner c1{0, 0};
                        if (two) {
                            c1 = turnedCorner(b1, o, N);
                            out[w++] = c1.row * L + c1.col;
                            if (g7) {
                                // Second rectangle: h1 wide, w1 high upright.
                                if (o == 1 || o == 4) {
                                    out[w++] = h1;
                                    out[w++] = w1 * L;
                                } else {
                                    out[w++] = w1;
                                    out[w++] = h1 * L;
                                }
                            }
                        }
                        // w is 3, 4 or 6 here, the same amount by which stageScore advances p for
                        // the group.
                        cursors[o - 1] += w;
                        // Only the last scale, the base one, is kept in packed form, where five
                        // bits are enough for small coordinates.
                        if (k == n - 1) {
                            int32_t col0 = c0.col, row0 = c0.row, col1 = two ? c1.col : 0, row1 = two ? c1.row : 0;
                            if (o == 4) {
                                // turnedCorner does not clamp orientation 4, and a negative value
                                // would turn into a large coordinate under the five-bit masks.
                                col0 = maxi(col0, 0);
                                row0 = maxi(row0, 0);
                                col1 = maxi(col1, 0);
                                row1 = maxi(row1, 0);
                            }
                            // Takes the image width out of the step again. The packed readers
                            // multiply rows by their own fixed stride instead.
                            const uint32_t r2cells = static_cast<uint32_t>(L ? r2 / L : 0);
                            st.packed[o - 1][f] = (static_cast<uint32_t>(col0) & 31u) |
                                                  (static_cast<uint32_t>(col1) & 31u) << 5 |
                                                  (static_cast<uint32_t>(row0) & 31u) << 10 |
                                                  (static_cast<uint32_t>(row1) & 31u) << 15 |
                                                  (static_cast<uint32_t>(r1) & 31u) << 20 | (r2cells & 127u) << 25;
                        }
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Window classifier
// ---------------------------------------------------------------------------

int32_t fdIsqrt(int32_t x)
{
    struct Table {
        int32_t v[256];
        Table()
        {
            // floor(16 * sqrt(i)) exactly, by integer search.
            for (int32_t i = 0; i < 256; ++i) {
                int32_t r = 0;
                while ((r + 1) * (r + 1) <= 256 * i)
                    ++r;
                v[i] = r;
            }
        }
    };
    static const Table table;
    const int32_t* T = table.v;
    if (x < 0)
        return -1;
    if (x < 256) return T[x] >> 4;
    // Each range shifts x right by an even count to get a table index below 256, then undoes half
    // of that shift together with the table's factor of 16. For x = 1000 the index is 250, the
    // entry 252, and 252 >> 3 = 31.
    if (x < 1024) return T[x >> 2] >> 3;
    if (x < 4096) return T[x >> 4] >> 2;
    if (x < 16384) return T[x >> 6] >> 1;
    if (x < 65536) return T[x >> 8];
    // From here on the low bits of x are lost and the result can fall short. For 1000000 the index
    // is 244, the entry 249, and 249 << 2 = 996 where the true root is 1000.
    if (x < (1 << 18)) return T[x >> 10] << 1;
    if (x < (1 << 20)) return T[x >> 12] << 2;
    if (x < (1 << 22)) return T[x >> 14] << 3;
    if (x < (1 << 24)) return T[x >> 16] << 4;
    if (x < (1 << 26)) return T[x >> 18] << 5;
    if (x < (1 << 28)) return T[x >> 20] << 6;
    if (x < (1 << 30)) return T[x >> 22] << 7;
    return T[x >> 24] << 8;
}

// Exact floor of the square root, found one result bit at a time from two input bits.
// fdWindowClassify uses it when the value does not fit the table version's int32 argument.
uint32_t fdIsqrt64(uint64_t x)
{
    uint32_t root = 0;
    uint64_t rem = 0;
    for (int32_t i = 0; i < 32; ++i) {
        rem = (rem << 2) | ((x >> 62) & 3u);
        x <<= 2;
        root <<= 1;
        // Setting the next root bit costs 2 * root + 1 after the doubling, so the bit is kept when
        // the remainder covers that. For x = 10 the last two rounds compare 2 with 1 and 6 with 5,
        // giving binary 11, which is 3.
        const uint64_t trial = (static_cast<uint64_t>(root) << 1) | 1u;
        if (rem >= trial) {
            rem -= trial;
            root |= 1u;
        }
    }
    return root;
}

// Stores where the four corners of the normalisation area lie for a window at the origin, in the
// three integral images. A window elsewhere adds its own element offset. Call it after
// fdCascadeSetScale, and with the scale that belongs to the index later passed to
// fdWindowClassify, or the sums will not match area[k].
void fdWindowSetCorners(BoostCascade* c, double scale)
{
    if (!c || scale <= 0)
        return;
    // The border left out is one base pixel, scaled and rounded. At scale 1.44 and width 20, d is
    // 1 and x1 is 1 + 26 = 27.
    const int32_t d = static_cast<int32_t>(scale + 0.5);
    const int32_t x1 = d + static_cast<int32_t>((c->width - 2) * scale + 0.5);
    const int32_t y1 = d + static_cast<int32_t>((c->height - 2) * scale + 0.5);
    // This order fixes the slots: 0 to 3 for squares, 4 to 7 for sums, 8 to 11 for 16-bit sums.
    // fdWindowClassify and fdWindowInvStdFixed index them directly. es holds the element sizes in
    // bytes, because step counts bytes.
    const DetMatrixHeader* hs[3] = {&c->sq, &c->sum, &c->sum16};
    const int32_t es[3] = {4, 4, 2};
    for (int32_t i = 0; i < 3; ++i) {
        const DetMatrixHeader* h = hs[i];
        if (!h->data) {
            // An image that is absent gets null corners, so pointers from an earlier call do not
            // linger.
            for (int32_t j = 0; j < 4; ++j)
                c->corners[4 * i + j] = nullptr;
            continue;
        }
        auto at = [&](int32_t col, int32_t row) {
            return h->data + static_cast<int64_t>(row) * h->step + static_cast<int64_t>(col) * es[i];
        };
        c->corners[4 * i] = at(d, d);
        c->corners[4 * i + 1] = at(x1, d);
        c->corners[4 * i + 2] = at(d, y1);
        c->corners[4 * i + 3] = at(x1, y1);
    }
}

namespace {

inline uint32_t rd(const uint32_t* p, int32_t i) { return p[i]; }

// Sum of one cell whose steps are u (first index) and v (second index).
inline uint32_t cellSum(const uint32_t* P, int32_t b, int32_t u, int32_t v, int32_t i, int32_t j)
{
    // Four reads of the integral image give the sum of cell (i, j). Two positive or two negative
    // steps give a positive sum, while mixed signs give its negative. Unsigned arithmetic keeps
    // the result right even if the image totals wrap.
    const int32_t p = b + i * u + j * v;
    return rd(P, p) - rd(P, p + u) - rd(P, p + v) + rd(P, p + u + v);
}

// Adds up the lookup values of one stage's features for one window. O is a template argument so
// that the step choices resolve at compile time. The list, the parameters and both row banks
// advance together, so every feature must consume exactly its own share of each.
template <int O>
int32_t stageScore(const CascadeStage* st, const int32_t* list, uint32_t inv, const uint32_t* P)
{
    uint32_t score = 0;
    const int32_t* p = list;
    const int32_t* params = st->params;
    const uint8_t* bankA = st->bankA;
    const uint8_t* bankB = st->bankB;
    for (int32_t g = 1; g <= 11; ++g) {
        const uint32_t cnt = st->count[g];
        for (uint32_t i = 0; i < cnt; ++i) {
            int32_t u, v;
            const int32_t base = p[0], r1 = p[1], r2 = p[2];
            uint32_t value = 0;
            if (g == 1) {
                // For the two-cell groups the order of the cells sets the sign, so quarter turns
                // may need negative steps. They start from the shifted bases that
                // fdCascadeSetScale stored for these cases.
                u = O == 1 ? r1 : O == 2 ? -r2 : O == 3 ? r2 : -r1;
                v = O == 1 ? r2 : O == 2 ? -r1 : O == 3 ? r1 : -r2;
            } else if (g == 2) {
                u = O == 1 ? r1 : O == 2 ? r2 : O == 3 ? -r2 : -r1;
                v = O == 1 ? r2 : O == 2 ? r1 : O == 3 ? -r1 : -r2;
            } else if (g == 5) {
                u = O == 1 ? r1 : O == 4 ? -r1 : -r1;
                v = O == 1 ? r2 : O == 4 ? -r2 : r2;
            } else {
                // On quarter turns these groups simply exchange the two steps. The three-cell
                // patterns are symmetric about their middle or have the single cell stored apart,
                // so walking direction does not affect the result.
                u = O == 1 ? r1 : O == 4 ? -r1 : r2;
                v = O == 1 ? r2 : O == 4 ? -r2 : r1;
            }
            switch (g) {
            case 1: value = cellSum(P, base, u, v, 0, 0) - cellSum(P, base, u, v, 1, 0); break;
            case 2: value = cellSum(P, base, u, v, 0, 0) - cellSum(P, base, u, v, 0, 1); break;
            case 3:
                // Three times the middle minus all three cells, so equal cells cancel to zero:
                // with every sum at 10 this is 30 - 30.
                value = 3u * cellSum(P, base, u, v, 1, 0) -
                        (cellSum(P, base, u, v, 0, 0) + cellSum(P, base, u, v, 1, 0) + cellSum(P, base, u, v, 2, 0));
                break;
            case 4:
                value = 3u * cellSum(P, base, u, v, 0, 1) -
                        (cellSum(P, base, u, v, 0, 0) + cellSum(P, base, u, v, 0, 1) + cellSum(P, base, u, v, 0, 2));
                break;
            case 5:
                value = cellSum(P, base, u, v, 0, 0) + cellSum(P, base, u, v, 1, 1) - cellSum(P, base, u, v, 1, 0) -
                        cellSum(P, base, u, v, 0, 1);
                // On quarter turns u is negative and v positive, so cellSum returned negated
                // areas. This restores the sign.
                if (O == 2 || O == 3)
                    value = 0u - value;
                break;
            case 6: value = cellSum(P, p[3], u, v, 0, 0) - cellSum(P, base, u, v, 0, 0); break;
            case 7: {
                // The second rectangle has different sides, so it needs its own pair of steps,
                // turned by the same rule as u and v.
                const int32_t s1 = p[4], s2 = p[5];
                const int32_t su = O == 1 ? s1 : O == 4 ? -s1 : s2;
                const int32_t sv = O == 1 ? s2 : O == 4 ? -s2 : s1;
                value = cellSum(P, p[3], su, sv, 0, 0) - cellSum(P, base, u, v, 0, 0);
                break;
            }
            case 8:
            case 10:
                // Group 10 can share this formula because its base was already moved past B. The
                // three cells summed here are the ones other than B.
                value = 3u * cellSum(P, p[3], u, v, 0, 0) -
                        (cellSum(P, base, u, v, 0, 0) + cellSum(P, base, u, v, 1, 0) + cellSum(P, base, u, v, 2, 0));
                break;
            case 9:
                value = 3u * cellSum(P, p[3], u, v, 0, 0) -
                        (cellSum(P, base, u, v, 0, 0) + cellSum(P, base, u, v, 0, 1) + cellSum(P, base, u, v, 0, 2));
                break;
            default:
                // Here all four cells are summed, B included, so the weight is four: 4B minus the
                // total equals 3B minus the other three.
                value = 4u * cellSum(P, p[3], u, v, 0, 0) -
                        (cellSum(P, base, u, v, 0, 0) + cellSum(P, base, u, v, 0, 1) + cellSum(P, base, u, v, 0, 2) +
                         cellSum(P, base, u, v, 0, 3));
                break;
            }
            p += g <= 5 ? 3 : (g == 7 ? 6 : 4);
            const int32_t idx = facemodel::lookupIndex(static_cast<int32_t>(value), inv, params[0], params[1]);
            params += 2;
            const uint8_t* row;
            // Groups 1 and 5 take their rows from bank A and the rest from bank B, the split
            // fdCascadeBuild used when it placed the banks.
            if (g == 1 || g == 5) {
                row = bankA;
                bankA += kRowBytes;
            } else {
                row = bankB;
                bankB += kRowBytes;
            }
            score += static_cast<uint32_t>(detRowEntry(row, idx));
        }
    }
    return static_cast<int32_t>(score);
}

}  // namespace

// Turns the run-time orientation into one of the compiled variants. Values other than 1, 2 and 3
// select the fourth. The list must belong to the same orientation.
int32_t fdStageScore(const CascadeStage* st, const int32_t* list, uint32_t inv, const uint32_t* windowSum,
                     int32_t orientation)
{
    switch (orientation) {
    case 1: return stageScore<1>(st, list, inv, windowSum);
    case 2: return stageScore<2>(st, list, inv, windowSum);
    case 3: return stageScore<3>(st, list, inv, windowSum);
    default: return stageScore<4>(st, list, inv, windowSum);
    }
}

// Runs one window through the stages at scale index k. Returns 1 if all of them pass, 0 for a
// window without contrast, and minus the stage index on rejection. Rejection at stage 0 therefore
// also reads as 0, so test for a positive value. The margin is written for a pass and for a flat
// window, but not on rejection.
int32_t fdWindowClassify(const BoostCascade* c, int64_t position, int32_t orientation, int32_t k, uint32_t* margin)
{
    // The position holds the column in the low 32 bits and the row in the high ones.
    const int32_t x = static_cast<int32_t>(position & 0xffffffff);
    const int32_t y = static_cast<int32_t>(position >> 32);
    const int32_t sumRow = c->sum.step / 4, sqRow = c->sq.step / 4;
    // The two images may have different row lengths, so each gets its own element index.
    const int32_t i = y * sumRow + x, j = y * sqRow + x;
    const uint32_t* const* cs = reinterpret_cast<const uint32_t* const*>(c->corners);
    const int32_t s = static_cast<int32_t>(cs[4][i] - cs[5][i] - cs[6][i] + cs[7][i]);
    const uint32_t q = cs[0][j] - cs[1][j] - cs[2][j] + cs[3][j];
    // Area times the sum of squares, less the squared sum, is the variance times the squared area.
    // Its root is the deviation times the area, so no division is needed before the root. A
    // uniform window gives zero: four pixels of 5 yield 100 * 4 - 20 * 20.
    const int64_t v = static_cast<int64_t>(q) * c->area[k] - static_cast<int64_t>(s) * s;
    if (v <= 0) {
        *margin = 0;
        return 0;
    }
    // Any bit at position 31 or above means the value does not fit int32, so the 64-bit root takes
    // over.
    const int32_t r = (v >> 31) ? static_cast<int32_t>(fdIsqrt64(static_cast<uint64_t>(v)))
                                : fdIsqrt(static_cast<int32_t>(v));
    // The reciprocal is 2^28 divided by the root, computed once per window, so features need no
    // division of their own. A root of 1000 gives 268435.
    const uint32_t inv = static_cast<uint32_t>(268435456 / (r > 0 ? r : 1));
    const uint32_t* P = reinterpret_cast<const uint32_t*>(c->sum.data) + i;
    int32_t acc = 0;
    for (int32_t st = 0; st < c->stageCount; ++st) {
        const CascadeStage* stage = &c->stages[st];
        const int32_t o = orientation >= 1 && orientation <= 3 ? orientation : 4;
        const int32_t* list = stage->lists[o - 1][k];
        const int32_t score = fdStageScore(stage, list, inv, P, o);
        // The subtraction is done unsigned so that extreme values wrap instead of overflowing. A
        // score equal to the threshold counts as a rejection.
        const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(score) - static_cast<uint32_t>(stage->threshold));
        if (d <= 0)
            return -st;
        // The excess is reduced by 10 bits before it is added, so 5000 over the threshold
        // contributes 4. The sum becomes an average over the stages at the end.
        acc += d >> 10;
    }
    *margin = static_cast<uint32_t>(c->stageCount > 0 ? acc / c->stageCount : 0);
    return 1;
}

// ---------------------------------------------------------------------------
// Packed 16-bit forms (base-scale packed words over a 16-bit sum image whose
// element index is column | row << shift); nothing on the detector's path
// uses them.
// ---------------------------------------------------------------------------

namespace {

inline uint32_t cell16(const uint16_t* P, int32_t b, int32_t u, int32_t v, int32_t i, int32_t j)
{
    const int32_t p = b + i * u + j * v;
    // The cast keeps the difference modulo 65536, so wrapped totals in the 16-bit image do no
    // harm. With both steps of the same sign the result is exact as long as the cell's own sum
    // stays below 65536.
    return static_cast<uint16_t>(P[p] - P[p + u] - P[p + v] + P[p + u + v]);
}

// Packed counterpart of stageScore. There is one word per feature whatever the group, so the word
// and the parameters move by fixed amounts, while the rows still come from two banks.
template <int O, int SHIFT>
int32_t packedStageScore(const CascadeStage* st, const uint32_t* packed, uint32_t inv, const uint16_t* P)
{
    uint32_t score = 0;
    const int32_t* params = st->params;
    const uint8_t* bankA = st->bankA;
    const uint8_t* bankB = st->bankB;
    for (int32_t g = 1; g <= 11; ++g) {
        for (uint32_t i = 0; i < st->count[g]; ++i, ++packed, params += 2) {
            const uint32_t w = *packed;
            const int32_t col0 = w & 31, col1 = (w >> 5) & 31, row0 = (w >> 10) & 31, row1 = (w >> 15) & 31;
            const int32_t r1 = (w >> 20) & 31, r2 = static_cast<int32_t>((w >> 25) & 31) << SHIFT;
            // A row is 2^SHIFT elements long, so OR can replace addition while the column stays
            // below that. With SHIFT 8, column 5 and row 3 give 768 + 5 = 773.
            const int32_t base = col0 | row0 << SHIFT, base1 = col1 | row1 << SHIFT;
            int32_t u, v;
            if (g == 1) {
                u = O == 1 ? r1 : O == 2 ? -r2 : O == 3 ? r2 : -r1;
                v = O == 1 ? r2 : O == 2 ? -r1 : O == 3 ? r1 : -r2;
            } else if (g == 2) {
                u = O == 1 ? r1 : O == 2 ? r2 : O == 3 ? -r2 : -r1;
                v = O == 1 ? r2 : O == 2 ? r1 : O == 3 ? -r1 : -r2;
            } else if (g == 5) {
                u = O == 1 ? r1 : -r1;
                v = O == 4 ? -r2 : r2;
            } else {
                u = O == 1 ? r1 : O == 4 ? -r1 : r2;
                v = O == 1 ? r2 : O == 4 ? -r2 : r1;
            }
            uint32_t value;
            switch (g) {
            case 1: value = cell16(P, base, u, v, 0, 0) - cell16(P, base, u, v, 1, 0); break;
            case 2: value = cell16(P, base, u, v, 0, 0) - cell16(P, base, u, v, 0, 1); break;
            case 3:
                value = 3u * cell16(P, base, u, v, 1, 0) -
                        (cell16(P, base, u, v, 0, 0) + cell16(P, base, u, v, 1, 0) + cell16(P, base, u, v, 2, 0));
                break;
            case 4:
                value = 3u * cell16(P, base, u, v, 0, 1) -
                        (cell16(P, base, u, v, 0, 0) + cell16(P, base, u, v, 0, 1) + cell16(P, base, u, v, 0, 2));
                break;
            case 5:
                value = cell16(P, base, u, v, 0, 0) + cell16(P, base, u, v, 1, 1) - cell16(P, base, u, v, 1, 0) -
                        cell16(P, base, u, v, 0, 1);
                if (O == 2 || O == 3)
                    value = 0u - value;
                break;
            case 6:
            case 7: value = cell16(P, base1, u, v, 0, 0) - cell16(P, base, u, v, 0, 0); break;
            case 8:
            case 10:
                value = 3u * cell16(P, base1, u, v, 0, 0) -
                        (cell16(P, base, u, v, 0, 0) + cell16(P, base, u, v, 1, 0) + cell16(P, base, u, v, 2, 0));
                break;
            case 9:
                value = 3u * cell16(P, base1, u, v, 0, 0) -
                        (cell16(P, base, u, v, 0, 0) + cell16(P, base, u, v, 0, 1) + cell16(P, base, u, v, 0, 2));
                break;
            default:
                value = 4u * cell16(P, base1, u, v, 0, 0) -
                        (cell16(P, base, u, v, 0, 0) + cell16(P, base, u, v, 0, 1) + cell16(P, base, u, v, 0, 2) +
                         cell16(P, base, u, v, 0, 3));
                break;
            }
            const int32_t idx = facemodel::lookupIndex(static_cast<int32_t>(value), inv, params[0], params[1]);
            const uint8_t* row;
            if (g == 1 || g == 5) {
                row = bankA;
                bankA += kRowBytes;
            } else {
                row = bankB;
                bankB += kRowBytes;
            }
            score += static_cast<uint32_t>(detRowEntry(row, idx));
        }
    }
    return static_cast<int32_t>(score);
}

template <int SHIFT>
int32_t packedScore(const CascadeStage* st, int32_t o, uint32_t inv, const uint16_t* P)
{
    // Orientations outside 1 to 3 take the fourth word list, in line with the default branch
    // below.
    const uint32_t* packed = st->packed[(o >= 1 && o <= 3 ? o : 4) - 1];
    switch (o) {
    case 1: return packedStageScore<1, SHIFT>(st, packed, inv, P);
    case 2: return packedStageScore<2, SHIFT>(st, packed, inv, P);
    case 3: return packedStageScore<3, SHIFT>(st, packed, inv, P);
    default: return packedStageScore<4, SHIFT>(st, packed, inv, P);
    }
}

// Runs the stages from firstStage on, so a caller can resume after stages it has already
// evaluated. window[0] is the element offset in the 16-bit sum image and window[1] the reciprocal,
// the pair layout fdWindowInvStdFixed fills.
template <int SHIFT>
int32_t classifyPacked(const BoostCascade* c, const uint32_t window[2], int32_t orientation, uint32_t* margin,
                       int32_t firstStage)
{
    const int32_t n = c->stageCount;
    // With nothing left to run the window passes with a zero margin. For a non-negative firstStage
    // this also keeps an empty cascade from reaching the division by n.
    if (firstStage >= n) {
        *margin = 0;
        return 1;
    }
    const uint16_t* P = reinterpret_cast<const uint16_t*>(c->sum16.data) + window[0];
    int32_t acc = 0;
    for (int32_t j = firstStage; j < n; ++j) {
        const CascadeStage* st = &c->stages[j];
        const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(packedScore<SHIFT>(st, orientation, window[1], P)) -
                                               static_cast<uint32_t>(st->threshold));
        // Unlike fdWindowClassify, a rejection also reports a margin. It is divided by the full
        // stage count, not by the number of stages that ran.
        if (d <= 0) {
            *margin = static_cast<uint32_t>(acc / n);
            return -j;
        }
        acc += d >> 10;
    }
    *margin = static_cast<uint32_t>(acc / n);
    return 1;
}

}  // namespace

int32_t fdPackedStageScore(const CascadeStage* st, int32_t orientation, uint32_t inv, const uint16_t* windowSum)
{
    // A shift of 8 expects a sum image with 256 elements per row.
    return packedScore<8>(st, orientation, inv, windowSum);
}

int32_t fdPackedStageScoreWide(const CascadeStage* st, int32_t orientation, uint32_t inv, const uint16_t* windowSum)
{
    // A shift of 9 expects 512 elements per row.
    return packedScore<9>(st, orientation, inv, windowSum);
}

int32_t fdWindowClassifyPacked(const BoostCascade* c, const uint32_t window[2], int32_t scaleIndex,
                               int32_t orientation, uint32_t* margin, int32_t firstStage)
{
    (void)scaleIndex;  // the packed words describe the base scale only
    return classifyPacked<8>(c, window, orientation, margin, firstStage);
}

int32_t fdWindowClassifyPackedWide(const BoostCascade* c, const uint32_t window[2], int32_t scaleIndex,
                                   int32_t orientation, uint32_t* margin, int32_t firstStage)
{
    (void)scaleIndex;
    return classifyPacked<9>(c, window, orientation, margin, firstStage);
}

// Fills in the reciprocal for a batch of windows. The list holds count pairs, an element offset
// that is read and the result written after it. fdWindowSetCorners must have run with both the
// square and the 16-bit sum image present.
void fdWindowInvStdFixed(const BoostCascade* c, uint32_t* list, int32_t count)
{
    const uint16_t* S[4];
    const uint32_t* Q[4];
    for (int32_t i = 0; i < 4; ++i) {
        // Slots 8 to 11 are the 16-bit sums and 0 to 3 the squares, as fdWindowSetCorners laid
        // them out.
        S[i] = reinterpret_cast<const uint16_t*>(c->corners[8 + i]);
        Q[i] = reinterpret_cast<const uint32_t*>(c->corners[i]);
    }
    for (int32_t i = 0; i < count; ++i) {
        // One offset serves both images, so their rows must have the same number of elements.
        const uint32_t o = list[2 * i];
        const uint32_t s = static_cast<uint16_t>(S[0][o] - S[1][o] - S[2][o] + S[3][o]);
        const uint32_t q = Q[0][o] - Q[1][o] - Q[2][o] + Q[3][o];
        // The same variance expression as in fdWindowClassify, but with a fixed area of 324 in
        // place of area[k]. The corners must therefore enclose 324 pixels, for example 18 by 18.
        const int64_t v = static_cast<int64_t>(q) * 324 - static_cast<int64_t>(s) * s;
        if (v == 0) {
            // A window without contrast has no reciprocal and is marked with zero.
            list[2 * i + 1] = 0;
            continue;
        }
        const int32_t r = (v < 0 || (v >> 31)) ? static_cast<int32_t>(fdIsqrt64(static_cast<uint64_t>(v)))
                                               : fdIsqrt(static_cast<int32_t>(v));
        list[2 * i + 1] = r > 0 ? static_cast<uint32_t>(268435456 / r) : 0u;
    }
}
