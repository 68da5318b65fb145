/*
 * Trains and runs stages of a boosted-feature window classifier over integral images of square
 * canvases. trainBoostStage draws random candidates, lets a BoostBank lay them out through the
 * detector's own cascade code, fits a lookup to each and keeps the one that best separates the
 * weighted samples. canvasIntegral has to fill the tables before boostWindowInv, the bank or the
 * detector reads them. Bank and model share one feature index, so features must be in group order
 * before a bank is prepared. boostClassify scores with the bank's arithmetic,
 * detectorBoostClassify with the detector itself.
 */
#include "boost_trainer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "det_internal.h"
#include "train_data.h"

namespace facetrain {

namespace {

// Wraps the table without copying it, so the vector must outlive the header and must not
// reallocate meanwhile. The const_cast is there because the header's data pointer is mutable, even
// for tables that are just read. The row step is in bytes, hence the 4.
DetImageHeader integralHeader(const std::vector<uint32_t>& v)
{
    return DetImageHeader{DET_IMAGE_HEADER, kCanvasRow, kCanvasRow, DET_DEPTH_S32, 1, 4 * kCanvasRow,
                          reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(v.data()))};
}

// The normaliser's area per scale index, as the cascade's loader fills it.
struct Areas {
    // Same order as boostScale: the last entry belongs to factor 1.0 and entry 0 to the largest
    // scale.
    int32_t v[facemodel::kScaleCount];
    Areas()
    {
        double factor = 1.0;
        constexpr int32_t n = facemodel::kScaleCount, side = facemodel::kWindow - 2;
        for (int32_t j = 0; j < n; ++j) {
            // The side is rounded before squaring, so the area matches a whole-pixel rectangle. A
            // side of 18 at factor 1.2 gives 21.6, rounds to 22 and is stored as 484.
            const int32_t s = static_cast<int32_t>(side * factor + 0.5);
            v[n - 1 - j] = s * s;
            factor *= 1.2;
        }
    }
};

// Record-list words per feature of each group.
int32_t listWords(int32_t g) { return g <= 5 ? 3 : (g == 7 ? 6 : 4); }

}  // namespace

void canvasIntegral(const uint8_t* canvas, CanvasIntegral* out)
{
    // The detector's canvas rows are padded to four bytes.
    constexpr int32_t step = (kCanvasSide + 3) & ~3;
    // The source is copied row by row because its rows are packed tightly while the header
    // announces the padded step. A side of 41, for instance, would need a step of 44.
    std::vector<uint8_t> padded(static_cast<size_t>(step) * kCanvasSide, 0);
    for (int32_t y = 0; y < kCanvasSide; ++y)
        std::memcpy(padded.data() + y * step, canvas + y * kCanvasSide, kCanvasSide);
    // Both tables get their full size before the headers are made, since the headers keep the raw
    // data pointers and the integral is written straight through them.
    out->sum.assign(static_cast<size_t>(kCanvasRow) * kCanvasRow, 0);
    out->sq.assign(static_cast<size_t>(kCanvasRow) * kCanvasRow, 0);
    DetImageHeader src{DET_IMAGE_HEADER, kCanvasSide, kCanvasSide, DET_DEPTH_U8, 1, step, padded.data()};
    DetImageHeader hs = integralHeader(out->sum), hq = integralHeader(out->sq);
    fdIntegralFromHeadersAlt(&src, &hs, &hq);
}

double boostScale(int32_t k)
{
    // The verification's own constants, index 0 the largest.
    static const double scales[facemodel::kScaleCount] = {2.0736, 1.728, 1.44, 1.2, 1.0};
    // No range check: k must lie in 0..kScaleCount - 1.
    return scales[k];
}

int32_t boostWindowSide(int32_t k) { return static_cast<int32_t>(facemodel::kWindow * boostScale(k) + 0.5); }

// Returns 2^28 divided by the root of area * sum of squares - sum squared, which is area times
// standard deviation. Multiplying a feature value by it removes the window's contrast. A flat
// window gives 0, which boostClassify takes as a rejection. The window must lie wholly inside the
// canvas, as nothing is clipped here.
uint32_t boostWindowInv(const CanvasIntegral& ci, int32_t x, int32_t y, int32_t k)
{
    static const Areas areas;
    const double scale = boostScale(k);
    // The measured rectangle is inset from the window's corner by one model pixel at this scale,
    // rounded: 2 for scales 2.0736 and 1.728, and 1 for the other three.
    const int32_t d = static_cast<int32_t>(scale + 0.5);
    const int32_t x1 = d + static_cast<int32_t>((facemodel::kWindow - 2) * scale + 0.5), y1 = x1;
    const int32_t i = y * kCanvasRow + x;
    auto at = [&](const std::vector<uint32_t>& v, int32_t col, int32_t row) {
        return v[static_cast<size_t>(i + row * kCanvasRow + col)];
    };
    // Four-corner differences in unsigned arithmetic: intermediate wrap-around cancels out as long
    // as the true sum fits in 32 bits.
    const int32_t s = static_cast<int32_t>(at(ci.sum, d, d) - at(ci.sum, x1, d) - at(ci.sum, d, y1) + at(ci.sum, x1, y1));
    const uint32_t q = at(ci.sq, d, d) - at(ci.sq, x1, d) - at(ci.sq, d, y1) + at(ci.sq, x1, y1);
    // Widened to 64 bits before multiplying, because both products can exceed 32 bits.
    const int64_t v = static_cast<int64_t>(q) * areas.v[k] - static_cast<int64_t>(s) * s;
    if (v <= 0)
        return 0;
    // A value of 2^31 or more would not survive the cast to int32_t, so it takes the 64-bit root.
    // The divisor is kept at 1 or above. With a root of 1000 the result is 268435456 / 1000 =
    // 268435.
    const int32_t r = (v >> 31) ? static_cast<int32_t>(fdIsqrt64(static_cast<uint64_t>(v))) : fdIsqrt(static_cast<int32_t>(v));
    return static_cast<uint32_t>(268435456 / (r > 0 ? r : 1));
}

// Brings each stage into the order that prepare checks for. The sort is stable, so features of one
// group keep their relative order.
void sortByGroup(BoostModel* m)
{
    for (BoostStage& s : m->stages)
        std::stable_sort(s.features.begin(), s.features.end(),
                         [](const BoostFeature& a, const BoostFeature& b) { return a.group < b.group; });
}

// Exports the model, has the detector build a cascade from it, and copies the offset lists the
// detector computes for each scale. Sample values thus read the same table cells as the detector.
// Returns false and leaves the bank empty if the build fails or the features are not in group
// order.
bool BoostBank::prepare(const BoostModel& m)
{
    stages_.clear();
    const std::vector<uint8_t> image = exportBoost(m);
    BoostCascade* c = fdCascadeBuild(nullptr, nullptr, image.data(), static_cast<int64_t>(image.size()),
                                     facemodel::kScaleCount);
    if (!c)
        return false;
    // The pixel contents are irrelevant here. The tables just give the detector the canvas row
    // length from which it derives its offsets.
    const std::vector<uint32_t> dummy(static_cast<size_t>(kCanvasRow) * kCanvasRow, 0);
    DetImageHeader hs = integralHeader(dummy), hq = integralHeader(dummy);
    fdCascadeSetScale(c, &hs, &hq, &hs);
    bool ok = true;
    for (int32_t s = 0; s < c->stageCount && ok; ++s) {
        const CascadeStage& cs = c->stages[s];
        const BoostStage& ms = m.stages[static_cast<size_t>(s)];
        Stage st;
        // Rebuilds the group of each feature from the per-group counts, since the cascade stores
        // features group after group.
        for (int32_t g = 1; g <= facemodel::kBoostGroups; ++g)
            for (uint32_t i = 0; i < cs.count[g]; ++i)
                st.groups.push_back(g);
        const size_t F = st.groups.size();
        if (F != ms.features.size()) {
            ok = false;
            break;
        }
        for (size_t f = 0; f < F; ++f)
            ok = ok && ms.features[f].group == st.groups[f];
        // Each feature gets a fixed slot of 6 words, the longest record, so value can index
        // directly instead of walking the list. With 10 features, scale 2 and feature 3 start at
        // word (2 * 10 + 3) * 6 = 138.
        st.words.assign(F * 6 * facemodel::kScaleCount, 0);
        for (int32_t k = 0; k < facemodel::kScaleCount; ++k) {
            const int32_t* list = cs.lists[0][k];
            for (size_t f = 0; f < F; ++f) {
                const int32_t n = listWords(st.groups[f]);
                std::copy(list, list + n, st.words.begin() + static_cast<ptrdiff_t>((static_cast<size_t>(k) * F + f) * 6));
                // The detector's own records are packed, so the step depends on the group: 3, 4 or
                // 6 words.
                list += n;
            }
        }
        stages_.push_back(std::move(st));
    }
    // Reached on failure too, because the loop leaves by break and not by return. The words have
    // been copied out by now, so the bank needs nothing from the cascade afterwards.
    fdCascadeFree(&c);
    if (!ok)
        stages_.clear();
    return ok;
}

// Raw feature response for one sample, before normalisation. It only reads the bank, which lets
// the training threads share one. Stage and feature are not range-checked, and the canvas must be
// the one the sample refers to.
int32_t BoostBank::value(int32_t stage, int32_t feature, const CanvasIntegral& ci, const BoostSample& s) const
{
    const Stage& st = stages_[static_cast<size_t>(stage)];
    const size_t F = st.groups.size();
    const int32_t* p = st.words.data() + (static_cast<size_t>(s.k) * F + static_cast<size_t>(feature)) * 6;
    const uint32_t* P = ci.sum.data() + s.y * kCanvasRow + s.x;
    const int32_t g = st.groups[static_cast<size_t>(feature)];
    // base is the first cell's corner relative to the window, u the step to the next cell sideways
    // and v the step to the next one down.
    const int32_t base = p[0], u = p[1], v = p[2];
    // Sum over the cell i steps along and j steps down from b, taken from its four corners in the
    // integral table.
    auto cell = [P](int32_t b, int32_t du, int32_t dv, int32_t i, int32_t j) {
        const int32_t o = b + i * du + j * dv;
        return P[o] - P[o + du] - P[o + dv] + P[o + du + dv];
    };
    uint32_t value = 0;
    switch (g) {
    case 1: value = cell(base, u, v, 0, 0) - cell(base, u, v, 1, 0); break;
    case 2: value = cell(base, u, v, 0, 0) - cell(base, u, v, 0, 1); break;
    case 3:
        // Three times the middle minus all three equals twice the middle minus its neighbours, so
        // an even area gives 0. Cells of 10, 50 and 20 give 150 - 80 = 70.
        value = 3u * cell(base, u, v, 1, 0) - (cell(base, u, v, 0, 0) + cell(base, u, v, 1, 0) + cell(base, u, v, 2, 0));
        break;
    case 4:
        value = 3u * cell(base, u, v, 0, 1) - (cell(base, u, v, 0, 0) + cell(base, u, v, 0, 1) + cell(base, u, v, 0, 2));
        break;
    case 5:
        value = cell(base, u, v, 0, 0) + cell(base, u, v, 1, 1) - cell(base, u, v, 1, 0) - cell(base, u, v, 0, 1);
        break;
    // Both rectangles have the same size, so the second needs just its own base in p[3] and reuses
    // u and v.
    case 6: value = cell(p[3], u, v, 0, 0) - cell(base, u, v, 0, 0); break;
    // The second rectangle has other proportions, so its record carries steps of its own in p[4]
    // and p[5].
    case 7: value = cell(p[3], p[4], p[5], 0, 0) - cell(base, u, v, 0, 0); break;
    case 8:
    case 10:
        value = 3u * cell(p[3], u, v, 0, 0) - (cell(base, u, v, 0, 0) + cell(base, u, v, 1, 0) + cell(base, u, v, 2, 0));
        break;
    case 9:
        value = 3u * cell(p[3], u, v, 0, 0) - (cell(base, u, v, 0, 0) + cell(base, u, v, 0, 1) + cell(base, u, v, 0, 2));
        break;
    default:
        // Group 11: four times the picked cell minus the whole column of four, again 0 on an even
        // area.
        value = 4u * cell(p[3], u, v, 0, 0) -
                (cell(base, u, v, 0, 0) + cell(base, u, v, 0, 1) + cell(base, u, v, 0, 2) + cell(base, u, v, 0, 3));
        break;
    }
    // The unsigned result is reinterpreted as signed, which turns wrapped differences back into
    // negative values.
    return static_cast<int32_t>(value);
}

namespace {

int32_t featureBin(const BoostFeature& f, int32_t value, uint32_t inv)
{
    // Recovers the offset that fitParams stored as kBiasOrigin minus p0. Training and scoring both
    // pass through here, so a sample lands in the same bin in either.
    return facemodel::lookupIndex(value, inv, static_cast<int32_t>(facemodel::kBiasOrigin - f.bias), f.gain);
}

}  // namespace

int32_t boostStageScore(const BoostBank& bank, const BoostModel& m, int32_t stage, const CanvasIntegral& ci,
                        const BoostSample& s)
{
    const BoostStage& st = m.stages[static_cast<size_t>(stage)];
    // Summed unsigned so that an overflow wraps instead of being undefined.
    uint32_t score = 0;
    for (size_t f = 0; f < st.features.size(); ++f) {
        const BoostFeature& x = st.features[f];
        // f indexes both the model's row and the bank's words, so the bank must have been prepared
        // from this very model in its present order.
        score += static_cast<uint32_t>(static_cast<int32_t>(
            x.row[static_cast<size_t>(featureBin(x, bank.value(stage, static_cast<int32_t>(f), ci, s), s.inv))]));
    }
    return static_cast<int32_t>(score);
}

// Returns 1 when all stages pass, otherwise minus the index of the failing stage. A failure at
// stage 0 therefore returns 0, the same as a flat window. On a stage failure *margin is left
// unwritten.
int32_t boostClassify(const BoostBank& bank, const BoostModel& m, const CanvasIntegral& ci, const BoostSample& s,
                      uint32_t* margin)
{
    if (s.inv == 0) {
        *margin = 0;
        return 0;
    }
    const int32_t n = static_cast<int32_t>(m.stages.size());
    int32_t acc = 0;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(boostStageScore(bank, m, j, ci, s)) -
                                               static_cast<uint32_t>(m.stages[static_cast<size_t>(j)].threshold));
        // A score equal to the threshold is a rejection.
        if (d <= 0)
            return -j;
        // The margin is the mean excess over the thresholds in units of 1024, truncated twice.
        // Excesses of 5120 and 3000 add 5 and 2, and 7 / 2 gives 3.
        acc += d >> 10;
    }
    *margin = static_cast<uint32_t>(n > 0 ? acc / n : 0);
    return 1;
}

int32_t detectorBoostClassify(BoostCascade* c, const CanvasIntegral& ci, const BoostSample& s, uint32_t* margin)
{
    // The tables are bound again only when their addresses differ from those the cascade holds,
    // which spares the setup when many samples share a canvas.
    if (c->sum.data != reinterpret_cast<const uint8_t*>(ci.sum.data()) ||
        c->sq.data != reinterpret_cast<const uint8_t*>(ci.sq.data())) {
        DetImageHeader hs = integralHeader(ci.sum), hq = integralHeader(ci.sq);
        fdCascadeSetScale(c, &hs, &hq, &hs);
    }
    fdWindowSetCorners(c, boostScale(s.k));
    // The position is packed with x in the low and y in the high 32 bits. A negative x would
    // sign-extend over y, so coordinates must not be negative.
    return fdWindowClassify(c, static_cast<int64_t>(s.x) | static_cast<int64_t>(s.y) << 32, 1, s.k, margin);
}

// Sizes are drawn first and positions afterwards from the room that is left, so the rectangles
// stay inside the window. Rectangle a spans the whole pattern in the cell-based groups and b marks
// the cell of interest. Bias, gain and row are filled in later by training.
BoostFeature randomBoostFeature(TrainRng& rng)
{
    constexpr int32_t M = facemodel::kWindow;
    BoostFeature f;
    f.group = rng.uniform(1, facemodel::kBoostGroups);
    auto R = [](int32_t x, int32_t y, int32_t w, int32_t h) {
        Rect8 r;
        r.x = static_cast<uint8_t>(x);
        r.y = static_cast<uint8_t>(y);
        r.w = static_cast<uint8_t>(w);
        r.h = static_cast<uint8_t>(h);
        return r;
    };
    switch (f.group) {
    case 1:
    case 3:
    case 8:
    case 10: {
        // cells side by side, same height
        const int32_t cells = f.group == 1 ? 2 : (f.group == 10 ? 4 : 3);
        const int32_t cw = rng.uniform(1, M / cells), h = rng.uniform(1, M);
        const int32_t x = rng.uniform(0, M - cells * cw), y = rng.uniform(0, M - h);
        f.a = R(x, y, cells * cw, h);
        if (f.group == 1)
            f.b = R(x, y, cw, h);
        else if (f.group == 3)
            f.b = R(x + cw, y, cw, h);
        else
            f.b = R(rng.uniform(0, 1) ? x : x + (cells - 1) * cw, y, cw, h);
        break;
    }
    case 2:
    case 4:
    case 9:
    case 11: {
        // cells one above the other; B one cell high
        const int32_t cells = f.group == 2 ? 2 : (f.group == 11 ? 4 : 3);
        const int32_t ch = rng.uniform(1, M / cells), w = rng.uniform(1, M);
        const int32_t x = rng.uniform(0, M - w), y = rng.uniform(0, M - cells * ch);
        f.a = R(x, y, w, cells * ch);
        if (f.group == 2)
            f.b = R(x, y, w, ch);
        else if (f.group == 4)
            f.b = R(x, y + ch, w, ch);
        else
            f.b = R(x, rng.uniform(0, 1) ? y : y + (cells - 1) * ch, w, ch);
        break;
    }
    case 5: {
        const int32_t cw = rng.uniform(1, M / 2), ch = rng.uniform(1, M / 2);
        const int32_t x = rng.uniform(0, M - 2 * cw), y = rng.uniform(0, M - 2 * ch);
        f.a = R(x, y, 2 * cw, 2 * ch);
        f.b = R(x, y, cw, ch);
        // The cell diagonal to b. Together they are the two cells that count as positive in
        // BoostBank::value.
        f.c = R(x + cw, y + ch, cw, ch);
        break;
    }
    case 6: {
        // Equal rectangles in one row, in one column, or diagonal neighbours
        // (B below A, touching its corner).
        const int32_t kind = rng.uniform(0, 2);
        if (kind == 0) {
            const int32_t w = rng.uniform(1, M / 2), h = rng.uniform(1, M);
            const int32_t y = rng.uniform(0, M - h);
            // Coinciding rectangles would make the response 0 everywhere. The width limit of M / 2
            // guarantees that the fallback differs from x0. In a window of 24 with w = 10 and x0 =
            // 8, 18 exceeds 14, so x1 becomes max(0, -2) = 0.
            int32_t x0 = rng.uniform(0, M - w), x1 = rng.uniform(0, M - w);
            // Equal positions: B beside A, on the side where it still fits
            // (a wide A in the middle fits on neither: B at the left edge).
            if (x0 == x1)
                x1 = x0 + w <= M - w ? x0 + w : std::max(0, x0 - w);
            f.a = R(x0, y, w, h);
            f.b = R(x1, y, w, h);
        } else if (kind == 1) {
            const int32_t w = rng.uniform(1, M), h = rng.uniform(1, M / 2);
            const int32_t x = rng.uniform(0, M - w);
            int32_t y0 = rng.uniform(0, M - h), y1 = rng.uniform(0, M - h);
            if (y0 == y1)
                y1 = y0 + h <= M - h ? y0 + h : std::max(0, y0 - h);
            f.a = R(x, y0, w, h);
            f.b = R(x, y1, w, h);
        } else {
            const int32_t w = rng.uniform(1, M / 2), h = rng.uniform(1, M / 2);
            const int32_t y = rng.uniform(0, M - 2 * h);
            if (rng.uniform(0, 1)) {
                const int32_t x = rng.uniform(0, M - 2 * w);
                f.a = R(x, y, w, h);
                f.b = R(x + w, y + h, w, h);
            } else {
                // Starts at w so that B, one width to the left, does not go below column 0.
                const int32_t x = rng.uniform(w, M - w);
                f.a = R(x, y, w, h);
                f.b = R(x - w, y + h, w, h);
            }
        }
        break;
    }
    default: {
        // group 7: B is A turned a quarter, below A touching its corner
        int32_t w = rng.uniform(1, M / 2), h = rng.uniform(1, M / 2);
        // A square would look the same after a quarter turn, so one side is changed by a pixel:
        // downwards where possible, which keeps it within M / 2, and from 1 up to 2.
        if (w == h)
            h = h > 1 ? h - 1 : h + 1;
        const int32_t y = rng.uniform(0, M - h - w);
        if (rng.uniform(0, 1)) {
            const int32_t x = rng.uniform(0, M - w - h);
            f.a = R(x, y, w, h);
            f.b = R(x + w, y + h, h, w);
        } else {
            const int32_t x = rng.uniform(h, M - w);
            f.a = R(x, y, w, h);
            f.b = R(x - h, y + h, h, w);
        }
        break;
    }
    }
    return f;
}

namespace {

// Sample weight that falls in each lookup bin, kept apart for positives and negatives.
struct BinSums {
    double pos[facemodel::kLookupBins];
    double neg[facemodel::kLookupBins];
};

// Lookup parameters spreading the 1st..99th percentile of the normalised
// values over the 48 bins (as the pixel-pair trainer's).
void fitParams(const std::vector<int32_t>& values, const std::vector<const BoostSample*>& all, BoostFeature* f)
{
    // Needs at least one value. The product wraps at 32 bits, hence the unsigned multiplication.
    // For 1000 values the percentiles are the elements at ranks 10 and 989.
    std::vector<int32_t> z(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        z[i] = static_cast<int32_t>(static_cast<uint32_t>(values[i]) * all[i]->inv);
    const size_t lo = z.size() / 100, hi = z.size() - 1 - z.size() / 100;
    std::nth_element(z.begin(), z.begin() + static_cast<ptrdiff_t>(lo), z.end());
    const int64_t zlo = z[lo];
    std::nth_element(z.begin(), z.begin() + static_cast<ptrdiff_t>(hi), z.end());
    const int64_t zhi = z[hi];
    // At least 1, so the division for the gain is defined even when all values coincide.
    const int64_t range = std::max<int64_t>(1, (zhi - zlo) >> 14);
    // Negating INT32_MIN would not fit in 32 bits, so the offset is formed in 64 bits and clamped.
    const int32_t p0 = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, -zlo)));
    f->bias = facemodel::kBiasOrigin - static_cast<uint32_t>(p0);
    // Range times gain comes to about 47 << 21, which aims the upper percentile at the last bin. A
    // spread of 3276800 gives a range of 200 and a gain of 492830.
    f->gain = static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(1 << 26, (int64_t{47} << 21) / range)));
}

void binValues(const std::vector<int32_t>& values, const std::vector<const BoostSample*>& all, const BoostFeature& f,
               const std::vector<double>& weight, size_t nPos, std::vector<uint8_t>* bins, BinSums* sums)
{
    *sums = BinSums{};
    // Keeps the bin of each sample besides the totals, because finishBoostRound needs to know
    // where each one fell. Samples below nPos count as positive, so positives must come first.
    bins->resize(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const int32_t b = featureBin(f, values[i], all[i]->inv);
        (*bins)[i] = static_cast<uint8_t>(b);
        (i < nPos ? sums->pos : sums->neg)[b] += weight[i];
    }
}

}  // namespace

// Adds one feature per round until the false rate reaches the configured limit or maxFeatures is
// used up. If a bank cannot be prepared, the stage is returned with the features found so far,
// possibly none. There must be samples, and each sample's canvas index must be valid for canvases.
BoostStage trainBoostStage(const std::vector<CanvasIntegral>& canvases, const std::vector<BoostSample>& pos,
                           const std::vector<BoostSample>& neg, const StageConfig& cfg, TrainRng& rng,
                           StageReport* report)
{
    const size_t nPos = pos.size(), n = pos.size() + neg.size();
    std::vector<const BoostSample*> all;
    all.reserve(n);
    for (const BoostSample& s : pos)
        all.push_back(&s);
    for (const BoostSample& s : neg)
        all.push_back(&s);
    std::vector<double> weight(n);
    // Each class starts with half of the total weight whatever its size. With 1000 positives and
    // 4000 negatives a sample weighs 0.0005 or 0.000125.
    for (size_t i = 0; i < n; ++i)
        weight[i] = i < nPos ? 0.5 / static_cast<double>(nPos) : 0.5 / static_cast<double>(neg.size());
    std::vector<int64_t> score(n, 0);
    BoostStage stage;
    StageReport rep;
    for (int32_t round = 0; round < cfg.maxFeatures; ++round) {
        BoostModel poolModel;
        poolModel.stages.resize(1);
        for (int32_t c = 0; c < cfg.pool; ++c)
            poolModel.stages[0].features.push_back(randomBoostFeature(rng));
        // Must precede prepare, which rejects a pool out of group order. From here on a
        // candidate's index means the same in cands, bank and zs.
        sortByGroup(&poolModel);
        std::vector<BoostFeature>& cands = poolModel.stages[0].features;
        BoostBank bank;
        if (!bank.prepare(poolModel))
            break;
        std::vector<double> zs(cands.size(), 1e300);
        auto work = [&](size_t t, size_t nt) {
            std::vector<int32_t> values(n);
            std::vector<uint8_t> b;
            // Threads take every nt-th candidate and write just that candidate's entries in cands
            // and zs, so no lock is needed. The random draws are already done, so the result does
            // not depend on the thread count.
            for (size_t c = t; c < cands.size(); c += nt) {
                for (size_t i = 0; i < n; ++i)
                    values[i] = bank.value(0, static_cast<int32_t>(c), canvases[static_cast<size_t>(all[i]->canvas)], *all[i]);
                fitParams(values, all, &cands[c]);
                BinSums s;
                binValues(values, all, cands[c], weight, nPos, &b, &s);
                double z = 0;
                // Lower is better: 0 means no bin holds both classes. Two bins with weights
                // 0.4/0.1 and 0.1/0.4 give 0.2 + 0.2 = 0.4, while an even 0.25/0.25 in both gives
                // 0.5.
                for (int32_t k = 0; k < facemodel::kLookupBins; ++k)
                    z += std::sqrt(s.pos[k] * s.neg[k]);
                zs[c] = z;
            }
        };
        const size_t nt = static_cast<size_t>(std::max(1, cfg.threads));
        runOnThreads(static_cast<int32_t>(nt), [&](size_t t) { work(t, nt); });
        const size_t bi = static_cast<size_t>(std::min_element(zs.begin(), zs.end()) - zs.begin());
        // Taken after the threads have finished, so it carries the bias and gain fitted there.
        BoostFeature best = cands[bi];
        std::vector<int32_t> values(n);
        // Computed again because the workers' buffers were reused for their other candidates.
        for (size_t i = 0; i < n; ++i)
            values[i] = bank.value(0, static_cast<int32_t>(bi), canvases[static_cast<size_t>(all[i]->canvas)], *all[i]);
        std::vector<uint8_t> bins;
        BinSums s;
        binValues(values, all, best, weight, nPos, &bins, &s);
        // Weights and scores are handed over by pointer and persist across rounds, so the next
        // pool is judged on the weights this round leaves behind.
        finishBoostRound(s.pos, s.neg, bins, nPos, cfg, &best.row, &weight, &score, &stage.threshold, &rep);
        stage.features.push_back(best);
        rep.features = round + 1;
        if (rep.falseRate <= cfg.maxFalseRate)
            break;
    }
    // Rounds append features in the order found. Reordering them does not alter the stage score,
    // which is a plain sum, and it gives the group order that prepare requires.
    std::stable_sort(stage.features.begin(), stage.features.end(),
                     [](const BoostFeature& a, const BoostFeature& b) { return a.group < b.group; });
    if (report)
        *report = rep;
    return stage;
}

// Little-endian whatever the host's byte order. It does no bounds check, so callers must have
// verified four bytes from p.
static uint32_t rd32(const std::vector<uint8_t>& b, size_t p)
{
    return static_cast<uint32_t>(b[p]) | static_cast<uint32_t>(b[p + 1]) << 8 | static_cast<uint32_t>(b[p + 2]) << 16 |
           static_cast<uint32_t>(b[p + 3]) << 24;
}

// A boosted model back from its own (not mirror) image.
bool boostFromBytes(const std::vector<uint8_t>& b, BoostModel* out)
{
    // Built in a local and moved out at the end, so *out stays untouched when the image is
    // rejected.
    BoostModel m;
    if (b.size() < 16)
        return false;
    m.tag = rd32(b, 0);
    const uint32_t stages = rd32(b, 4);
    size_t p = 16;
    for (uint32_t s = 0; s < stages; ++s) {
        // A stage header is twelve counts and a threshold: 12 * 4 + 4 = 52 bytes.
        if (p + 52 > b.size())
            return false;
        uint32_t count[12];
        for (int g = 0; g < 12; ++g)
            count[g] = rd32(b, p + 4 * static_cast<size_t>(g));
        BoostStage st;
        st.threshold = static_cast<int32_t>(rd32(b, p + 48));
        p += 52;
        for (int g = 1; g <= 11; ++g)
            for (uint32_t i = 0; i < count[g]; ++i) {
                // 20 bytes is the group 5 record with its third rectangle; the others take 16. The
                // stricter test does not reject a complete image, since each feature also has a
                // 96-byte table further on.
                if (p + 20 > b.size() || count[g] > 100000)
                    return false;
                BoostFeature f;
                f.group = g;
                auto rect = [&](size_t q) { return Rect8{b[q], b[q + 1], b[q + 2], b[q + 3]}; };
                f.a = rect(p);
                f.b = rect(p + 4);
                p += 8;
                if (g == 5) {
                    f.c = rect(p);
                    p += 4;
                }
                f.bias = rd32(b, p);
                f.gain = static_cast<int32_t>(rd32(b, p + 4));
                p += 8;
                st.features.push_back(f);
            }
        // The lookup tables follow all the records and are stored in two runs: groups 1 and 5
        // first, then the rest. Reading them in plain feature order would give tables to the wrong
        // features.
        for (int pass = 0; pass < 2; ++pass)
            for (BoostFeature& f : st.features) {
                if ((f.group == 1 || f.group == 5) != (pass == 0))
                    continue;
                if (p + 96 > b.size())
                    return false;
                for (size_t e = 0; e < 48; ++e)
                    f.row[e] = static_cast<int16_t>(static_cast<uint16_t>(b[p + 2 * e] | b[p + 2 * e + 1] << 8));
                p += 96;
            }
        m.stages.push_back(std::move(st));
    }
    *out = std::move(m);
    return true;
}

// The mirror of a trained model. Groups 1 and 5 change sign under mirroring:
// with p0' = -p0 - 1 the mirrored value's shifted sum is exactly -1 less the
// original's negated, and a negated gain walks the same bins in the same
// direction (up to one step of the gain at a bin edge).
BoostModel mirrorTrained(const BoostModel& m)
{
    BoostModel out = mirrorBoost(m);
    for (BoostStage& s : out.stages)
        for (BoostFeature& f : s.features)
            if (f.group == 1 || f.group == 5) {
                // Unsigned arithmetic makes the negations wrap instead of overflowing. With p0 =
                // 100 and a normalised value of 30 the sum is 130; mirrored, p0 is -101 and the
                // value -30, giving -131 = -1 - 130.
                const uint32_t p0 = facemodel::kBiasOrigin - f.bias;
                f.bias = facemodel::kBiasOrigin - (0u - p0 - 1u);
                f.gain = static_cast<int32_t>(0u - static_cast<uint32_t>(f.gain));
            }
    return out;
}

}  // namespace facetrain
