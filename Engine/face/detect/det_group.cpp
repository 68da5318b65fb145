// Candidate grouping and commit, ranking, verification with the boosted
// cascades on a small canvas, the final round and the box output.
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "det_state.h"

using facemodel::VerifyEntry;

// Turns raw detections into final face boxes. detCommitGroups merges similar candidates of the
// current plan, puts strong groups straight into st->hits, parks doubtful ones as pending and
// returns weak ones to their source. detRankCandidates moves pending candidates into st->verify in
// order, and detVerifyCandidates examines them again on a small canvas, sending failures to
// st->leftovers. detFinalRound runs that chain once more over what is left, and
// faceCandidatesToBoxes writes the output. The steps share st->plan, which must be set first, and
// scratch sequences that the calls overwrite.
static int32_t candCompare(const void* a, const void* b, void*)
{
    return candidatesSame(static_cast<const DetCandidate*>(a), static_cast<const DetCandidate*>(b));
}

// Two candidates match when the larger width is under one and a half times the smaller and their
// centres lie within a quarter of the larger on both axes. Widths 20 and 29 pass, since 29 < 30,
// with up to 7 pixels between centres; 20 and 30 fail. Height takes no part, because
// detMergeCandidate keeps pairing ids in that field.
int32_t candidatesSame(const DetCandidate* a, const DetCandidate* b)
{
    const int32_t sa = a->width, sb = b->width;
    const int32_t L = sa > sb ? sa : sb, M = sa > sb ? sb : sa;
    if (!(L < (3 * M) / 2))
        return 0;
    const int32_t dx = (a->x + sa / 2) - (b->x + sb / 2);
    const int32_t dy = (a->y + sa / 2) - (b->y + sb / 2);
    return (std::abs(dx) <= (L >> 2) && std::abs(dy) <= (L >> 2)) ? 1 : 0;
}

// Edges are inclusive. Results 2 and 3 mean the common area exceeds 5/8 of at least one box; 1 and
// 3 mean the larger area is at least 5 times the smaller. Callers therefore test for more than 1.
// Two 20 x 20 boxes shifted 5 pixels sideways share 300 of 400 pixels, and 2400 > 2000 gives 2.
// Shifted by 8 they share 240, and 1920 gives 0.
int32_t classifyRectOverlap(const FaceBox* a, const FaceBox* b)
{
    const int64_t A = static_cast<int64_t>(a->right - a->left + 1) * (a->bottom - a->top + 1);
    const int64_t B = static_cast<int64_t>(b->right - b->left + 1) * (b->bottom - b->top + 1);
    const int64_t mn = A < B ? A : B, mx = A < B ? B : A;
    const int64_t ratio = mn > 0 ? mx / mn : 0;
    const int32_t l = a->left > b->left ? a->left : b->left, r = a->right < b->right ? a->right : b->right;
    const int32_t t = a->top > b->top ? a->top : b->top, bt = a->bottom < b->bottom ? a->bottom : b->bottom;
    int64_t I = 0;
    if (l < r && t < bt)
        I = 8 * static_cast<int64_t>(r - l + 1) * (bt - t + 1);
    if (I > 5 * A || I > 5 * B)
        return ratio >= 5 ? 3 : 2;
    return ratio >= 5 ? 1 : 0;
}

// Enlarges a square about its centre: x 100, width 40 and f 1.1 give centre 120, radius 22, x 98
// and side 44.
DetCandidate faceBoxScale(const DetCandidate* c, double f, int32_t W, int32_t H)
{
    const int32_t half = (c->width + 1) >> 1;
    const int32_t cx = c->x + half, cy = c->y + ((c->height + 1) >> 1);
    int32_t n = static_cast<int32_t>(c->width * f);
    const int32_t r = static_cast<int32_t>(f * half + 0.5);
    int32_t x = cx - r;
    if (x < 0) {
        // Cutting twice the overhang takes the same amount off the far side, so the square stays
        // centred on this axis.
        n += 2 * x;
        x = 0;
    }
    int32_t y = cy - r;
    if (y < 0) {
        n += 2 * y;
        x -= y;
        y = 0;
    }
    if (x + n >= W)
        n = W - 1 - x;
    if (y + n >= H)
        n = H - 1 - y;
    return DetCandidate{c->score, c->kind, x, y, n, n, c->neighbours};
}

// Builds a square from the box's width alone: edges 10 and 49 give centre 30, radius 22 and edges
// 8 and 52 for f 1.1.
FaceBox faceBoxSquare(const FaceBox* b, double f, int32_t W, int32_t H)
{
    const int32_t cx = (b->left + b->right + 1) >> 1, cy = (b->top + b->bottom + 1) >> 1;
    const int32_t r = static_cast<int32_t>(f * ((b->right - b->left + 1) >> 1) + 0.5);
    FaceBox o{cx - r, cy - r, cx + r, cy + r};
    if (o.top < 0) {
        // Each edge pulled back into range moves one edge of the other axis by the same amount, so
        // the box stays square: a top of -3 becomes 0 and left grows by 3.
        o.left -= o.top;
        o.top = 0;
    }
    if (o.left < 0) {
        o.top -= o.left;
        o.left = 0;
    }
    if (o.bottom >= H) {
        o.right -= o.bottom - (H - 1);
        o.bottom = H - 1;
    }
    if (o.right >= W) {
        o.bottom -= o.right - (W - 1);
        o.right = W - 1;
    }
    return o;
}

// The offset k from 32 * plan picks the code: kind 71 is plan 2 with k 7, so the code is 7.
// Unlisted kinds give 4, and k 0 is one of them, so kind 32 * plan has to be rewritten to 32 *
// plan - 1 earlier, as detCommitGroups does. *squared becomes 0 for k 11 to 15 and 21 to 25, whose
// boxes faceCandidatesToBoxes does not square.
int32_t detKindCode(int32_t kind, int32_t* squared)
{
    static const int32_t straight[3] = {1, 2, 3}, tiltA[3] = {5, 7, 11}, tiltB[3] = {12, 6, 10};
    *squared = 1;
    int32_t plan = 0;
    if (kind >= 31 && kind <= 57)
        plan = 1;
    else if (kind >= 63 && kind <= 89)
        plan = 2;
    else if (kind >= 95 && kind <= 121)
        plan = 3;
    if (!plan)
        return 4;
    const int32_t k = kind - 32 * plan;
    switch (k) {
    case -1: case 1: case 2: case 9: case 10: case 16: case 17: case 18: return straight[plan - 1];
    case 3: case 6: case 7: case 19: return tiltA[plan - 1];
    case 4: case 5: case 8: case 20: return tiltB[plan - 1];
    case 11: case 12: case 13: case 21: case 22: case 23: *squared = 0; return straight[plan - 1];
    case 14: case 24: *squared = 0; return tiltA[plan - 1];
    case 15: case 25: *squared = 0; return tiltB[plan - 1];
    default: return 4;
    }
}

void detClearMaskArea(DetState* st, int32_t x, int32_t y, int32_t size)
{
    // The mask has half the resolution of the coordinates: x 20, y 30 and size 40 clear columns 10
    // to 29 and rows 15 to 33.
    const int32_t r0 = y / 2, r1 = y / 2 + size / 2 - 2;
    const int32_t c0 = x / 2 > 0 ? x / 2 : 0, c1 = x / 2 + size / 2 - 1;
    for (int32_t r = r0 < 0 ? 0 : r0; r <= r1 && r < st->maskH; ++r)
        for (int32_t c = c0; c <= c1 && c < st->maskW; ++c)
            st->mask[static_cast<int64_t>(r) * st->maskStride + c] = 0;
}

// Offers one candidate to the hit list and returns 1 when it was appended. A candidate that
// overlaps existing hits takes over each weaker one in place, even when the list is full, and
// still returns 0; on equal scores the older hit stays.
int32_t detCommitHit(DetState* st, const DetCandidate* c, bool clearMask)
{
    DetHitList& h = st->hits;
    const FaceBox nb{c->x, c->y, c->x + c->width, c->y + c->width};
    bool matched = false;
    // The loop runs on after a match, so one candidate may replace several hits and leave equal
    // boxes; detCommitLeftovers is where overlapping hits are merged.
    for (int32_t i = 0; i < h.count; ++i) {
        if (classifyRectOverlap(&nb, &h.boxes[i]) <= 1)
            continue;
        matched = true;
        if (h.scores[i] < c->score) {
            h.kinds[i] = c->kind;
            h.scores[i] = c->score;
            h.boxes[i] = FaceBox{c->x, c->y, c->x + c->width - 1, c->y + c->width - 1};
        }
    }
    if (matched || h.count >= st->maxFaces)
        return 0;
    h.boxes[h.count] = FaceBox{c->x, c->y, c->x + c->width - 1, c->y + c->width - 1};
    h.kinds[h.count] = c->kind;
    h.scores[h.count] = c->score;
    ++h.count;
    if (clearMask)
        detClearMaskArea(st, c->x, c->y, c->width);
    return 1;
}

// Groups the plan's candidates and sends each group one of three ways: back to src member by
// member when its neighbours do not exceed threshold, to pending when they are few or the kind
// calls for verification, or into the hits. Candidates of other plans return to src. Once the hits
// are full, the remaining groups are dropped.
void detCommitGroups(DetState* st, DetSequence* src, DetSequence* pending, int32_t threshold)
{
    if (st->hits.count >= st->maxFaces || !src)
        return;
    const int32_t plan = st->plan;
    DetSequence* mine = st->work[0];
    DetSequence* other = st->work[1];
    seqClear(mine);
    seqClear(other);
    for (int32_t i = 0; i < src->total; ++i) {
        const DetCandidate* c = static_cast<const DetCandidate*>(seqGetElem(src, i));
        seqPush(c->kind >= 32 * plan - 1 && c->kind < 32 * plan + 31 ? mine : other, c);
    }
    std::vector<int32_t> labels(static_cast<size_t>(mine->total) + 1);
    const int32_t classes = seqPartition(mine, labels.data(), candCompare, nullptr);
    seqClear(src);
    if (classes < 0) {
        // Out of memory: keep every candidate for a later pass.
        for (int32_t i = 0; i < mine->total; ++i)
            seqPush(src, seqGetElem(mine, i));
    } else {
        struct Acc {
            int32_t best = INT_MIN, kind = 0, n = 0, neighbours = 0;
            int64_t sx = 0, sy = 0, sw = 0;
        };
        std::vector<Acc> acc(static_cast<size_t>(classes));
        for (int32_t i = 0; i < mine->total; ++i) {
            const DetCandidate* c = static_cast<const DetCandidate*>(seqGetElem(mine, i));
            Acc& a = acc[static_cast<size_t>(labels[static_cast<size_t>(i)])];
            a.neighbours += c->neighbours;
            // Kind 32 * plan - 1, whether brought by the first member or rewritten from 32 * plan,
            // sticks once set; otherwise the kind follows the best-scoring member.
            if (a.n == 0)
                a.kind = c->kind;
            else if (a.kind != 32 * plan - 1) {
                if (c->kind == 32 * plan)
                    a.kind = 32 * plan - 1;
                else if (c->score > a.best)
                    a.kind = c->kind;
            }
            if (a.n == 0 && c->kind == 32 * plan)
                a.kind = 32 * plan - 1;
            // Must come after the kind test above, which compares with the best score so far.
            if (c->score > a.best)
                a.best = c->score;
            a.sx += c->x;
            a.sy += c->y;
            a.sw += c->width;
            ++a.n;
        }
        bool full = false;
        for (int32_t cl = 0; cl < classes && !full; ++cl) {
            const Acc& a = acc[static_cast<size_t>(cl)];
            if (a.neighbours <= threshold) {
                for (int32_t i = 0; i < mine->total; ++i)
                    if (labels[static_cast<size_t>(i)] == cl)
                        seqPush(src, seqGetElem(mine, i));
                continue;
            }
            DetCandidate g;
            // Adding half the divisor rounds the mean to nearest: x values 10, 11 and 11 give 67 /
            // 6 = 11.
            g.x = static_cast<int32_t>((2 * a.sx + a.n) / (2 * a.n));
            g.y = static_cast<int32_t>((2 * a.sy + a.n) / (2 * a.n));
            g.width = g.height = static_cast<int32_t>((2 * a.sw + a.n) / (2 * a.n));
            g.score = a.best;
            g.neighbours = a.neighbours;
            g.kind = a.kind;
            const int32_t k = a.kind - 32 * plan;
            // A first-round group with k 1 needs more than 3 neighbours to skip verification, with
            // k 12 more than 4, and in the final round more than 5. k 9 and 10 go to pending
            // whatever their count.
            int32_t limit = ((k >= 12 && k <= 15) || (k >= 22 && k <= 25)) ? 4 : 3;
            if (st->finalRound)
                limit = 5;
            if (g.neighbours <= limit || k == 9 || k == 10) {
                seqPush(pending, &g);
                continue;
            }
            if (k <= 8 || (k >= 16 && k <= 20))
                g = faceBoxScale(&g, 1.1, st->W, st->H);
            detCommitHit(st, &g, true);
            full = st->hits.count >= st->maxFaces;
        }
    }
    for (int32_t i = 0; i < other->total; ++i)
        seqPush(src, seqGetElem(other, i));
}

// ---------------------------------------------------------------------------
// Ranking
// ---------------------------------------------------------------------------

static bool insideGrownHit(const DetState* st, const DetCandidate* c, int32_t margin)
{
    // The hit grows by a twentieth of its width on a side that depends on the plan: a box 100 wide
    // gains 5 pixels at the bottom for plan 1, on the right for plan 2 and on the left otherwise.
    // margin widens the left side alone.
    const int32_t cx = c->x + c->width / 2, cy = c->y + c->height / 2;
    for (int32_t i = 0; i < st->hits.count; ++i) {
        FaceBox b = st->hits.boxes[i];
        const int32_t grow = (b.right - b.left + 1) / 20;
        if (st->plan == 1)
            b.bottom += grow;
        else if (st->plan == 2)
            b.right += grow;
        else
            b.left += grow;
        if (b.left - margin <= cx && cx <= b.right && b.top <= cy && cy <= b.bottom)
            return true;
    }
    return false;
}

static bool nestedIn(const DetCandidate* c, const DetCandidate* d)
{
    // c must have less than a quarter of d's area, and the region it has to lie in reaches one d
    // width below d. For d 100 x 100 at the origin, a 49 x 49 c passes the area test and 50 x 50
    // does not; its bottom must stay above 200.
    const int64_t ac = static_cast<int64_t>(c->width) * c->height, ad = static_cast<int64_t>(d->width) * d->height;
    return 4 * ac < ad && c->x > d->x && c->y > d->y && c->x + c->width < d->x + d->width &&
           c->y + c->height < d->y + d->height + d->width;
}

// Removes nested candidates (those inside a much larger one) in place.
static void dropNested(DetSequence* s, std::vector<char>* skip)
{
    // Marks are collected first and a marked candidate still counts as a container, so the result
    // does not depend on the order of the sequence.
    std::vector<char> drop(static_cast<size_t>(s->total), 0);
    for (int32_t i = 0; i < s->total; ++i) {
        if (skip && (*skip)[static_cast<size_t>(i)])
            continue;
        const DetCandidate* c = static_cast<const DetCandidate*>(seqGetElem(s, i));
        for (int32_t j = 0; j < s->total && !drop[static_cast<size_t>(i)]; ++j) {
            if (j == i || (skip && (*skip)[static_cast<size_t>(j)]))
                continue;
            if (nestedIn(c, static_cast<const DetCandidate*>(seqGetElem(s, j))))
                drop[static_cast<size_t>(i)] = 1;
        }
    }
    if (skip) {
        for (size_t i = 0; i < drop.size(); ++i)
            if (drop[i])
                (*skip)[i] = 1;
        return;
    }
    // Back to front, so that a removal does not shift the indices still to be visited.
    for (int32_t i = s->total - 1; i >= 0; --i)
        if (drop[static_cast<size_t>(i)])
            seqRemove(s, i);
}

// Index of the next candidate in the verification order among those not taken.
static int32_t bestInOrder(const DetState* st, DetSequence* s, const std::vector<char>& taken)
{
    // Each mode is expressed as a key to maximise. Mode 1 negates a distance: with W 640 and H
    // 480, a candidate centred at (300, 250) gets -(20 + 10) = -30. Since keys can be negative,
    // best < 0 marks the first one, and a tie keeps the lower index.
    int32_t best = -1;
    int64_t bestKey = 0;
    for (int32_t i = 0; i < s->total; ++i) {
        if (taken[static_cast<size_t>(i)])
            continue;
        const DetCandidate* c = static_cast<const DetCandidate*>(seqGetElem(s, i));
        int64_t key;
        if (st->rankMode == 1)
            key = -(static_cast<int64_t>(std::abs(c->x + c->width / 2 - st->W / 2)) +
                    std::abs(c->y + c->height / 2 - st->H / 2));
        else if (st->rankMode == 2)
            key = c->width;
        else
            key = c->score;
        if (best < 0 || key > bestKey) {
            best = i;
            bestKey = key;
        }
    }
    return best;
}

// Moves the pending candidates to st->verify in verification order, after removing those a hit
// already covers and those nested in a larger one. With the hit list full it returns 1 and queues
// nothing. st->verify is appended to, so older entries stay ahead until detVerifyCandidates clears
// it.
int32_t detRankCandidates(DetState* st, DetSequence* pending)
{
    for (int32_t i = pending->total - 1; i >= 0; --i)
        if (insideGrownHit(st, static_cast<const DetCandidate*>(seqGetElem(pending, i)), 4))
            seqRemove(pending, i);
    dropNested(pending, nullptr);
    if (st->hits.count >= st->maxFaces)
        return 1;
    std::vector<char> taken(static_cast<size_t>(pending->total), 0);
    for (;;) {
        const int32_t i = bestInOrder(st, pending, taken);
        if (i < 0)
            break;
        taken[static_cast<size_t>(i)] = 1;
        seqPush(st->verify, seqGetElem(pending, i));
    }
    seqClear(pending);
    return st->hits.count >= st->maxFaces ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Verification
// ---------------------------------------------------------------------------

// Cuts the surroundings of a candidate centred at (cx, cy) out of a plane,
// reduced by `factor`, onto the 50 x 50 canvas. Canvas pixels whose source
// area leaves the image are 0.
void detResizeWindow(DetState* st, const DetImageHeader* plane, const DetImageHeader* integral, double factor,
                     int32_t cx, int32_t cy)
{
    DetImageHeader* cv = st->canvas;
    const int32_t W = st->W, H = st->H;
    for (int32_t y = 0; y < DET_CANVAS; ++y)
        std::memset(cv->data + static_cast<int64_t>(y) * cv->rowStep, 0, DET_CANVAS);
    // At a factor of 1 each canvas pixel is one source pixel, so the window is copied without the
    // integral, with (cx, cy) landing on canvas pixel (25, 25).
    if (std::fabs(factor - 1.0) < 1e-5) {
        const int32_t x0 = cx - DET_CANVAS / 2, y0 = cy - DET_CANVAS / 2;
        for (int32_t v = 0; v < DET_CANVAS; ++v) {
            const int32_t sy = y0 + v;
            if (sy < 0 || sy >= H)
                continue;
            for (int32_t u = 0; u < DET_CANVAS; ++u) {
                const int32_t sx = x0 + u;
                if (sx >= 0 && sx < W)
                    cv->data[static_cast<int64_t>(v) * cv->rowStep + u] =
                        plane->data[static_cast<int64_t>(sy) * plane->rowStep + sx];
            }
        }
        return;
    }
    // Edges in 1/128 pixel; the integral is interpolated bilinearly. A
    // point on a whole column or row reads no element beyond it, so an area
    // ending on the photo's last integral column or row reads nothing past it.
    const uint32_t* S = reinterpret_cast<const uint32_t*>(integral->data);
    const int32_t L = integral->rowStep / 4;
    auto I = [&](int64_t x128, int64_t y128) -> int64_t {
        const int64_t xi = x128 >> 7, yi = y128 >> 7, fx = x128 & 127, fy = y128 & 127;
        const uint32_t* r0 = S + yi * L;
        // The 64-bit weights widen the 32-bit entries before multiplying, and the two weightings
        // by 128 leave the result scaled by 2^14.
        int64_t v = (r0[xi] * (128 - fx) + (fx ? r0[xi + 1] * fx : 0)) * (128 - fy);
        if (fy) {
            const uint32_t* r1 = r0 + L;
            v += (r1[xi] * (128 - fx) + (fx ? r1[xi + 1] * fx : 0)) * fy;
        }
        return v;
    };
    const double x0 = cx - DET_CANVAS / 2.0 * factor, y0 = cy - DET_CANVAS / 2.0 * factor;
    // The reciprocal of the source area scaled by 2^16; with the 2^14 from I, the final shift is
    // 30. At factor 2, K is 16384, and four pixels of 100 give 400 * 2^14 * 2^14 >> 30 = 100.
    const int64_t K = static_cast<int64_t>(65536.0 / (factor * factor) + 0.5);
    std::vector<int64_t> ex(DET_CANVAS + 1), ey(DET_CANVAS + 1);
    for (int32_t i = 0; i <= DET_CANVAS; ++i) {
        // floor, unlike a plain cast, keeps an edge just outside the image negative, so the range
        // test below rejects it: -0.6 + 0.5 gives -1, not 0. Neighbouring canvas pixels share an
        // edge, so their source areas neither overlap nor leave gaps.
        ex[static_cast<size_t>(i)] = static_cast<int64_t>(std::floor((x0 + i * factor) * 128.0 + 0.5));
        ey[static_cast<size_t>(i)] = static_cast<int64_t>(std::floor((y0 + i * factor) * 128.0 + 0.5));
    }
    for (int32_t v = 0; v < DET_CANVAS; ++v) {
        const int64_t ya = ey[static_cast<size_t>(v)], yb = ey[static_cast<size_t>(v + 1)];
        if (ya < 0 || yb > static_cast<int64_t>(H) * 128)
            continue;
        for (int32_t u = 0; u < DET_CANVAS; ++u) {
            const int64_t xa = ex[static_cast<size_t>(u)], xb = ex[static_cast<size_t>(u + 1)];
            if (xa < 0 || xb > static_cast<int64_t>(W) * 128)
                continue;
            const int64_t sum = I(xb, yb) - I(xa, yb) - I(xb, ya) + I(xa, ya);  // x 2^14
            int64_t val = (sum * K) >> 30;
            cv->data[static_cast<int64_t>(v) * cv->rowStep + u] = static_cast<uint8_t>(val < 0 ? 0 : (val > 255 ? 255 : val));
        }
    }
}

// Pairs the newest window with an earlier one; 1 with *out the pair.
int32_t detMergeCandidate(DetState* st, DetSequence* wins, DetCandidate* out)
{
    // A window's height field is its pairing state: 0 for none, -1 for already paired, a positive
    // id otherwise. The most recent earlier match decides alone. If that match is already paired,
    // the new window keeps 0, and a later window whose match it is gets an id instead of forming a
    // pair.
    DetCandidate* nw = static_cast<DetCandidate*>(seqGetElem(wins, -1));
    if (!nw)
        return 0;
    for (int32_t i = wins->total - 2; i >= 0; --i) {
        DetCandidate* m = static_cast<DetCandidate*>(seqGetElem(wins, i));
        if (!candidatesSame(nw, m))
            continue;
        const int32_t id = m->height;
        if (id == 0) {
            nw->height = st->pairingId++;
            return 0;
        }
        if (id == -1)
            return 0;
        nw->height = -1;
        m->height = -1;
        out->score = nw->score > m->score ? nw->score : m->score;
        out->kind = m->kind;
        // The pair is the mean of both windows, halves rounded up: widths 24 and 29 give 27.
        out->x = (m->x + nw->x + 1) >> 1;
        out->y = (m->y + nw->y + 1) >> 1;
        out->width = out->height = (m->width + nw->width + 1) >> 1;
        out->neighbours = 2;
        return 1;
    }
    if (nw->height == 0)
        nw->height = st->pairingId++;
    return 0;
}

// The same cut with the reduction factor and the area edges in 1/1024 pixel.
void detResizeWindowQ10(DetState* st, const DetImageHeader* plane, const DetImageHeader* integral, int32_t factorQ10,
                        int32_t cx, int32_t cy)
{
    if (factorQ10 <= 1024) {
        detResizeWindow(st, plane, integral, 1.0, cx, cy);
        return;
    }
    DetImageHeader* cv = st->canvas;
    const int64_t W = st->W, H = st->H, fq = factorQ10;
    for (int32_t y = 0; y < DET_CANVAS; ++y)
        std::memset(cv->data + static_cast<int64_t>(y) * cv->rowStep, 0, DET_CANVAS);
    const uint32_t* S = reinterpret_cast<const uint32_t*>(integral->data);
    const int64_t L = integral->rowStep / 4;
    // Integral at a point in 1/1024 pixel, interpolated bilinearly (x 2^20);
    // nothing beyond a whole column or row is read, as in the cut above.
    auto I = [&](int64_t xq, int64_t yq) -> int64_t {
        const int64_t xi = xq >> 10, yi = yq >> 10, fx = xq & 1023, fy = yq & 1023;
        const uint32_t* r0 = S + yi * L;
        // The two weightings by 1024 bring a 32-bit entry to at most 52 bits, which still fits 64.
        int64_t v = (r0[xi] * (1024 - fx) + (fx ? r0[xi + 1] * fx : 0)) * (1024 - fy);
        if (fy) {
            const uint32_t* r1 = r0 + L;
            v += (r1[xi] * (1024 - fx) + (fx ? r1[xi + 1] * fx : 0)) * fy;
        }
        return v;
    };
    // In these units the edges are whole numbers and each canvas pixel spans exactly fq, so no
    // edge is rounded.
    const int64_t x0 = static_cast<int64_t>(cx) * 1024 - DET_CANVAS / 2 * fq;
    const int64_t y0 = static_cast<int64_t>(cy) * 1024 - DET_CANVAS / 2 * fq;
    for (int32_t v = 0; v < DET_CANVAS; ++v) {
        const int64_t ya = y0 + v * fq, yb = ya + fq;
        if (ya < 0 || yb > H * 1024)
            continue;
        for (int32_t u = 0; u < DET_CANVAS; ++u) {
            const int64_t xa = x0 + u * fq, xb = xa + fq;
            if (xa < 0 || xb > W * 1024)
                continue;
            // The sum is scaled by 2^20 and the area is fq^2 / 2^20 pixels.
            const int64_t sum = I(xb, yb) - I(xa, yb) - I(xb, ya) + I(xa, ya);
            // At fq 2048 four pixels of 100 give 400 * 2^20, and dividing by 2^22 returns 100.
            const int64_t val = sum / (fq * fq);
            cv->data[static_cast<int64_t>(v) * cv->rowStep + u] =
                static_cast<uint8_t>(val < 0 ? 0 : (val > 255 ? 255 : val));
        }
    }
}

// Pairing that also takes the pair out of the window mask (with a margin of
// 0.15 of its size), queues it as a pending candidate of the current plan and
// ranks the plan's pending candidates. 1 when a pair was formed.
int32_t detMergeAndRank(DetState* st, DetSequence* wins, DetCandidate* out)
{
    DetCandidate pair{};
    if (!detMergeCandidate(st, wins, &pair))
        return 0;
    *out = pair;
    // A pair 50 wide gets a margin of 7, so an area of size 64 is cleared around it.
    const int32_t m = static_cast<int32_t>(0.15 * pair.width);
    detClearMaskArea(st, pair.x - m, pair.y - m, pair.width + 2 * m);
    DetSequence* pending = st->pending[st->plan - 1];
    // *out was filled before this, so the caller sees the kind unchanged while the queued pair has
    // one that detKindCode lists.
    if (pair.kind == 32 * st->plan)
        pair.kind = 32 * st->plan - 1;
    if (pending && seqPush(pending, &pair))
        detRankCandidates(st, pending);
    return 1;
}

// Scan step in 1/1024 pixel, so 1536 is 1.5 pixels. c runs from the largest window scale at 0 to
// the smallest at 4, and within each case the step stays equal or grows with c.
static int32_t verifyStep(int32_t cascade, int32_t plan, int32_t k, int32_t c)
{
    switch (cascade) {
    case 6: return 1536;
    case 4:
    case 5:
        if (plan == 1)
            return c < 2 ? 2048 : 2560;
        return c < 2 ? 2560 : 3072;
    case 9:
    case 10:
        if (k == 8 || k == 9 || k == 14 || k == 15)
            return c < 2 ? 2048 : 2560;
        if (plan == 1)
            return c > 2 ? 2048 : 1536;
        return 2560;
    case 7:
    case 8:
        if (plan == 1)
            return c > 2 ? 2048 : 1536;
        return 2048;
    case 0:
    case 1:
        if (plan == 1)
            return c > 1 ? 2048 : 1536;
        return 2048;
    default:  // 2, 3
        if (plan == 1)
            return c < 2 ? 1536 : 2560;
        return c < 3 ? 2048 : 2560;
    }
}

// Classifies the canvas windows of one candidate; true when it is verified.
static bool verifyOnCanvas(DetState* st, const DetCandidate* cand, const VerifyEntry& e, int32_t k)
{
    // Scales are tried from the middle outwards, and index gives the number of each, where 0 is
    // the largest: 1.44 is number 2. Windows stay in wins from one scale to the next, so a
    // 29-pixel window can pair with a 24-pixel one.
    static const double scales[5] = {1.44, 1.2, 1.728, 1.0, 2.0736};
    static const int32_t index[5] = {2, 3, 1, 4, 0};
    BoostCascade* bc = st->boost[e.cascade];
    DetSequence* wins = st->pending[st->plan - 1];
    const int32_t tries = (e.cascade == 4 || e.cascade == 5) ? 1 : 5;
    for (int32_t t = 0; t < tries; ++t) {
        const double scale = scales[t];
        const int32_t c = index[t];
        if (c >= bc->scaleCount)
            continue;
        fdWindowSetCorners(bc, scale);
        const int32_t N = static_cast<int32_t>(20 * scale + 0.5);
        int32_t step = verifyStep(e.cascade, st->plan, k, c);
        if (cand->neighbours == 1 && step < 2048)
            step = 2048;
        // With scale 1.44, N is 29 and the limit 20 * 1024, so windows start at 1 to 19 and end by
        // 48. That leaves the extra tests below room to look one pixel further right or down
        // inside the canvas.
        const int32_t limit = (49 - N) * 1024;
        for (int32_t py = 1024; py < limit; py += step) {
            for (int32_t px = 1024; px < limit; px += step) {
                // Dropping the fraction makes a step of 1536 visit 1, 2, 4, 5 and so on.
                const int32_t x = px >> 10, y = py >> 10;
                uint32_t margin = 0;
                if (fdWindowClassify(bc, static_cast<int64_t>(x) | static_cast<int64_t>(y) << 32, st->plan, c, &margin) <= 0)
                    continue;
                DetCandidate w{static_cast<int32_t>(margin), 32 * st->plan + k, x, y, N, 0, 1};
                if (!seqPush(wins, &w))
                    return false;
                // The window's own width field holds N; its height the pairing id.
                DetCandidate pair;
                if (detMergeCandidate(st, wins, &pair))
                    return true;
                // For plan 1 with k below 5, a second acceptance one pixel to the right or below
                // confirms the candidate without waiting for a pair.
                if (st->plan == 1 && k < 5 && px + step < limit) {
                    uint32_t m2 = 0;
                    if (fdWindowClassify(bc, static_cast<int64_t>(x + 1) | static_cast<int64_t>(y) << 32, 1, c, &m2) > 0 ||
                        fdWindowClassify(bc, static_cast<int64_t>(x) | static_cast<int64_t>(y + 1) << 32, 1, c, &m2) > 0)
                        return true;
                }
            }
        }
    }
    return false;
}

// Decides each queued candidate by cutting its surroundings onto the canvas, building the canvas
// integrals and scanning them: confirmed ones are offered to the hits, the others go to
// st->leftovers. The plan's pending sequence serves as scratch for windows, so its candidates must
// have been moved to st->verify before this call or they are lost.
void detVerifyCandidates(DetState* st)
{
    DetSequence* wins = st->pending[st->plan - 1];
    seqClear(wins);
    for (int32_t i = 0; i < st->verify->total; ++i) {
        if (st->hits.count >= st->maxFaces)
            break;
        DetCandidate cand = *static_cast<const DetCandidate*>(seqGetElem(st->verify, i));
        int32_t k = cand.kind - 32 * st->plan;
        while (k > 32)
            k -= 32;
        bool second = false;
        // Offsets above 15 select the second table and are then lowered by 16: kind 51 in plan 1
        // has k 19, so it uses row 3 of kVerifySecond.
        if (k > 15) {
            second = true;
            k -= 16;
        }
        const int32_t row = k < 0 ? 0 : (k > 15 ? 15 : k);
        VerifyEntry e = second ? facemodel::kVerifySecond[row > 10 ? 10 : row] : facemodel::kVerifyFirst[row];
        const DetImageHeader* plane = st->plane;
        const DetImageHeader* integral = st->workSumH;
        if (second && st->secondBuilt) {
            plane = st->second;
            integral = st->secondSumH;
        }
        double factor = static_cast<double>(cand.width) / e.canvas;
        // Width 96 with an entry canvas of 32 gives factor 3. Candidates narrower than the entry
        // canvas are cut at 1, not enlarged.
        if (factor < 1.0)
            factor = 1.0;
        bool verified = false;
        if (!second || st->secondBuilt) {
            detResizeWindow(st, plane, integral, factor, cand.x + cand.width / 2, cand.y + cand.width / 2);
            fdIntegralFromHeadersAlt(st->canvas, st->canvasSumH, st->canvasSqH);
            // Ids must start above 0, which stands for no id, and windows of the previous
            // candidate must not pair with this one's.
            st->pairingId = 1;
            seqClear(wins);
            verified = verifyOnCanvas(st, &cand, e, k);
            seqClear(wins);
        }
        if (verified) {
            DetCandidate c = cand;
            c.height = c.width;
            if (e.square && !st->finalRound)
                c = faceBoxScale(&c, 1.1, st->W, st->H);
            if (detCommitHit(st, &c, true))
                st->passCounter = 1;
        } else {
            // The lower count weighs less in later grouping and against kLeftoverNeighbours.
            if (e.canvas == 32)
                cand.neighbours = 1;
            seqPush(st->leftovers, &cand);
            // The callback is polled after a failed candidate; stopping here discards the rest of
            // the queue through the clear below.
            if (st->abortFn && st->abortFn(0, st->abortArg))
                break;
        }
    }
    seqClear(st->verify);
}

// ---------------------------------------------------------------------------
// Final round
// ---------------------------------------------------------------------------

static int32_t planOfKind(int32_t kind) { return kind < 63 ? 1 : (kind < 95 ? 2 : 3); }

// Last chance for candidates that failed verification: those with enough neighbours or score,
// outside the hits and not nested, fill the remaining places best first. Marks in skip stand in
// for removal, so indices stay valid throughout.
static void detCommitLeftovers(DetState* st, DetSequence* left)
{
    DetHitList& h = st->hits;
    std::vector<char> skip(static_cast<size_t>(left->total), 0);
    for (int32_t i = 0; i < left->total; ++i)
        if (insideGrownHit(st, static_cast<const DetCandidate*>(seqGetElem(left, i)), 0))
            skip[static_cast<size_t>(i)] = 1;
    // Merge overlapping hits, keeping the better of each pair.
    for (bool again = true; again;) {
        again = false;
        for (int32_t i = 0; i < h.count && !again; ++i) {
            for (int32_t j = h.count - 1; j > i; --j) {
                if (classifyRectOverlap(&h.boxes[i], &h.boxes[j]) <= 1)
                    continue;
                if (h.scores[j] > h.scores[i]) {
                    h.kinds[i] = h.kinds[j];
                    h.boxes[i] = h.boxes[j];
                    h.scores[i] = h.scores[j];
                }
                for (int32_t m = j; m + 1 < h.count; ++m) {
                    h.kinds[m] = h.kinds[m + 1];
                    h.boxes[m] = h.boxes[m + 1];
                    h.scores[m] = h.scores[m + 1];
                }
                --h.count;
                // The scan restarts because the kept box may have changed and now overlap others;
                // it ends because each merge lowers the count.
                again = true;
                break;
            }
        }
    }
    if (h.count >= st->maxFaces)
        return;
    dropNested(left, &skip);
    for (int32_t i = 0; i < left->total; ++i) {
        if (skip[static_cast<size_t>(i)])
            continue;
        const DetCandidate* c = static_cast<const DetCandidate*>(seqGetElem(left, i));
        int32_t k = c->kind - 32 * st->plan;
        while (k > 32)
            k -= 32;
        const bool wide = k == 9 || k == 10;
        const bool eligible = c->neighbours >= facemodel::kLeftoverNeighbours ||
                              (c->score >= facemodel::kLeftoverScore && !(wide && c->score < facemodel::kLeftoverScoreWide));
        if (!eligible)
            skip[static_cast<size_t>(i)] = 1;
    }
    while (h.count < st->maxFaces) {
        const int32_t i = bestInOrder(st, left, skip);
        if (i < 0)
            break;
        skip[static_cast<size_t>(i)] = 1;
        const DetCandidate* c = static_cast<const DetCandidate*>(seqGetElem(left, i));
        const FaceBox nb{c->x, c->y, c->x + c->width, c->y + c->width};
        bool overlapped = false;
        for (int32_t j = 0; j < h.count; ++j) {
            if (classifyRectOverlap(&nb, &h.boxes[j]) <= 1)
                continue;
            overlapped = true;
            if (c->score > h.scores[j]) {
                h.kinds[j] = c->kind;
                h.scores[j] = c->score;
                h.boxes[j] = FaceBox{c->x, c->y, c->x + c->width - 1, c->y + c->width - 1};
            }
            // In contrast to detCommitHit, just the first overlapping hit is compared.
            break;
        }
        if (!overlapped) {
            h.boxes[h.count] = FaceBox{c->x, c->y, c->x + c->width - 1, c->y + c->width - 1};
            h.kinds[h.count] = c->kind;
            h.scores[h.count] = c->score;
            ++h.count;
        }
    }
}

// Gathers what is still unresolved and runs grouping, ranking and verification again, with a
// higher neighbour limit for skipping verification. Depending on the orientation mode it tries
// plans 1 to 3 until one adds a hit, or stays with the current plan; leftovers of the plan it ends
// on may then fill free places.
void detFinalRound(DetState* st)
{
    st->finalRound = 1;
    // work[2], because detCommitGroups clears work[0] and work[1] while common is still needed.
    DetSequence* common = st->work[2];
    seqClear(common);
    for (int32_t k = 0; k < DET_KINDS; ++k) {
        for (int32_t i = 0; i < st->kindSeq[k]->total; ++i)
            seqPush(common, seqGetElem(st->kindSeq[k], i));
        seqClear(st->kindSeq[k]);
    }
    for (int32_t i = 0; i < st->leftovers->total; ++i)
        seqPush(common, seqGetElem(st->leftovers, i));
    seqClear(st->leftovers);
    DetSequence* planSeq = st->kindSeq[0];  // reused as scratch now that the kinds are gathered
    if (st->orientationMode == 1 || (st->orientationMode == 2 && st->passCounter == 0)) {
        for (int32_t p = 1; p <= 3; ++p) {
            seqClear(planSeq);
            // Walking backwards keeps the indices valid during removal but reverses the order,
            // which the swap loop undoes.
            for (int32_t i = common->total - 1; i >= 0; --i) {
                const DetCandidate* c = static_cast<const DetCandidate*>(seqGetElem(common, i));
                if (planOfKind(c->kind) == p) {
                    seqPush(planSeq, c);
                    seqRemove(common, i);
                }
            }
            // Keep the original order.
            for (int32_t a = 0, b = planSeq->total - 1; a < b; ++a, --b) {
                DetCandidate t = *static_cast<DetCandidate*>(seqGetElem(planSeq, a));
                *static_cast<DetCandidate*>(seqGetElem(planSeq, a)) = *static_cast<DetCandidate*>(seqGetElem(planSeq, b));
                *static_cast<DetCandidate*>(seqGetElem(planSeq, b)) = t;
            }
            st->plan = p;
            const int32_t before = st->hits.count;
            detCommitGroups(st, planSeq, st->pending[p - 1], 0);
            detRankCandidates(st, st->pending[p - 1]);
            detVerifyCandidates(st);
            // Success is a longer hit list; improving an existing hit in place does not show here.
            if (st->hits.count > before) {
                st->passCounter = 2;
                seqClear(planSeq);
                break;
            }
            for (int32_t i = 0; i < planSeq->total; ++i)
                seqPush(common, seqGetElem(planSeq, i));
            seqClear(planSeq);
        }
    } else {
        seqClear(planSeq);
        for (int32_t i = 0; i < common->total; ++i) {
            const DetCandidate* c = static_cast<const DetCandidate*>(seqGetElem(common, i));
            if (planOfKind(c->kind) == st->plan)
                seqPush(planSeq, c);
        }
        DetSequence* pend = st->pending[st->plan - 1];
        // With threshold 1, groups with a total of 1 neighbour return to planSeq and are dropped
        // by the clear that ends this branch.
        detCommitGroups(st, planSeq, pend, 1);
        seqClear(common);
        for (int32_t i = 0; i < pend->total; ++i)
            seqPush(common, seqGetElem(pend, i));
        seqClear(pend);
        for (int32_t i = 0; i < common->total; ++i)
            seqPush(pend, seqGetElem(common, i));
        detRankCandidates(st, pend);
        detVerifyCandidates(st);
        seqClear(planSeq);
    }
    if (st->hits.count < st->maxFaces) {
        DetSequence* mine = st->work[2];
        seqClear(mine);
        for (int32_t i = 0; i < st->leftovers->total; ++i) {
            const DetCandidate* c = static_cast<const DetCandidate*>(seqGetElem(st->leftovers, i));
            if (planOfKind(c->kind) == st->plan)
                seqPush(mine, c);
        }
        detCommitLeftovers(st, mine);
    }
}

// Writes up to outputCap boxes with inclusive edges. Clamping precedes squaring, so the square's
// size comes from the part of the box that lies in range: edges 10 to 49 become 8 to 52 when there
// is room. The hits themselves stay unchanged.
void faceCandidatesToBoxes(DetState* st)
{
    int32_t n = 0;
    for (int32_t i = 0; i < st->hits.count && n < st->outputCap; ++i, ++n) {
        FaceBox b = st->hits.boxes[i];
        if (b.left < 0)
            b.left = 0;
        if (b.top < 0)
            b.top = 0;
        if (b.right > st->W - 1)
            b.right = st->W - 1;
        if (b.bottom > st->H - 1)
            b.bottom = st->H - 1;
        int32_t squared = 0;
        const int32_t code = detKindCode(st->hits.kinds[i], &squared);
        if (squared)
            b = faceBoxSquare(&b, 1.1, st->W, st->H);
        st->outBoxes[n] = b;
        st->outCodes[n] = code;
    }
    st->outCount = n;
}
