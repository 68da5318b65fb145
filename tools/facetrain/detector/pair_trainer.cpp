/*
 * Trains one cascade stage by real boosting over randomly drawn pixel-pair features. Each round of
 * trainPairStage draws a pool, computes every candidate's value on all windows, fits its lookup
 * parameters and keeps the candidate whose bins separate the classes best; finishBoostRound then
 * makes its row and updates weights, scores and threshold. Samples form one list with positives
 * first, so i < nPos tells the class throughout. Weights carry over from round to round, so only
 * the scoring inside a round can be threaded.
 */
#include "pair_trainer.h"

#include <algorithm>
#include <cmath>

#include "train_data.h"

namespace facetrain {

PairFeature randomPairFeature(TrainRng& rng)
{
    PairFeature f;
    const int32_t g = rng.uniform(1, facemodel::kPairGroups);
    for (int32_t i = 0; i < g; ++i) {
        std::array<uint16_t, 2> pr{};
        for (uint16_t& p : pr) {
            // A point on level l stands for a block of d by d pixels, so its corner stops at
            // kWindow - d to keep the block inside the window: level 3 gives d = 8 and a last
            // coordinate of kWindow - 8, as uniform includes both ends.
            const int32_t l = rng.uniform(0, facemodel::kPairMaxLevel), d = 1 << l;
            p = point(rng.uniform(0, facemodel::kWindow - d), rng.uniform(0, facemodel::kWindow - d), l);
        }
        f.pairs.push_back(pr);
    }
    return f;
}

// The lookup parameters from the feature's values on the windows (vals[i]
// of window i, whose normaliser is inv[i]).
static void fitLookupFromValues(const int32_t* vals, const uint32_t* inv, size_t n, std::vector<int32_t>* z,
                                PairFeature* f)
{
    // The detector's normalised value is v * inv in 32-bit wrap-around.
    z->resize(n);
    for (size_t i = 0; i < n; ++i)
        (*z)[i] = static_cast<int32_t>(static_cast<uint32_t>(vals[i]) * inv[i]);
    if (n == 0) {
        f->p0 = 0;
        f->p1 = 1;
        return;
    }
    // Cutting one percent at each end keeps a few outliers from stretching the range: n = 1000
    // gives lo = 10 and hi = 989, while n below 100 gives the minimum and maximum. nth_element
    // reorders z, so from here z[i] no longer belongs to window i.
    const size_t lo = n / 100, hi = n - 1 - n / 100;
    std::nth_element(z->begin(), z->begin() + static_cast<ptrdiff_t>(lo), z->end());
    const int64_t zlo = (*z)[lo];
    std::nth_element(z->begin(), z->begin() + static_cast<ptrdiff_t>(hi), z->end());
    const int64_t zhi = (*z)[hi];
    // At least 1, because it divides below; a spread under 16384 would otherwise give 0.
    const int64_t range = std::max<int64_t>(1, (zhi - zlo) >> 14);
    f->p0 = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, -zlo)));
    // Chosen so that range * p1 is about 47 << 21, the step to the last bin. A spread of 1638400
    // gives range 100 and p1 = 985661; range 1 hits the cap of 1 << 26.
    f->p1 = static_cast<int32_t>(std::max<int64_t>(1, std::min<int64_t>(1 << 26, (int64_t{47} << 21) / range)));
}

void fitLookupParams(const std::vector<const WindowPlanes*>& windows, PairFeature* f)
{
    std::vector<int32_t> vals, z;
    std::vector<uint32_t> inv;
    vals.reserve(windows.size());
    inv.reserve(windows.size());
    for (const WindowPlanes* w : windows) {
        vals.push_back(pairFeatureValue(*w, *f));
        inv.push_back(w->inv);
    }
    fitLookupFromValues(vals.data(), inv.data(), windows.size(), &z, f);
}

namespace {

struct BinSums {
    double pos[facemodel::kLookupBins];
    double neg[facemodel::kLookupBins];
};

// Fills bins[i] for every window and the weighted sums per bin.
void binFeature(const std::vector<const WindowPlanes*>& all, const PairFeature& f, const std::vector<double>& weight,
                size_t nPos, std::vector<uint8_t>* bins, BinSums* sums)
{
    *sums = BinSums{};
    bins->resize(all.size());
    for (size_t i = 0; i < all.size(); ++i) {
        const WindowPlanes& w = *all[i];
        const int32_t b = pairFeatureBin(w, f, pairFeatureValue(w, f));
        (*bins)[i] = static_cast<uint8_t>(b);
        (i < nPos ? sums->pos : sums->neg)[b] += weight[i];
    }
}

}  // namespace

void finishBoostRound(const double posSums[facemodel::kLookupBins], const double negSums[facemodel::kLookupBins],
                      const std::vector<uint8_t>& bins, size_t nPos, const StageConfig& cfg, Row* row,
                      std::vector<double>* weight, std::vector<int64_t>* score, int32_t* threshold,
                      StageReport* report)
{
    const size_t n = bins.size(), nNeg = n - nPos;
    // Half the average sample weight, added to both sums, keeps the logarithm finite when a bin
    // holds only one class; a bin with no samples gets log(1) = 0 and adds nothing to the score.
    const double eps = 1.0 / (2.0 * static_cast<double>(n));
    for (int32_t b = 0; b < facemodel::kLookupBins; ++b) {
        // Leaving eps aside, sums of 0.2 and 0.05 give 0.5 * ln 4 = 0.693, stored as 710 at a
        // rowScale of 1024. The clamp at 30000 keeps the entry within int16_t.
        const double h = 0.5 * std::log((posSums[b] + eps) / (negSums[b] + eps));
        const double e = std::max(-30000.0, std::min(30000.0, std::round(h * cfg.rowScale)));
        (*row)[static_cast<size_t>(b)] = static_cast<int16_t>(e);
    }
    double total = 0;
    for (size_t i = 0; i < n; ++i) {
        const int32_t e = (*row)[bins[i]];
        (*score)[i] += e;
        // The exponent uses the rounded entry, not h, so the weights follow the score the detector
        // will reach. With entry 710 a positive's weight halves and a negative's doubles.
        const double y = i < nPos ? 1.0 : -1.0;
        (*weight)[i] *= std::exp(-y * e / static_cast<double>(cfg.rowScale));
        total += (*weight)[i];
    }
    for (double& w : *weight)
        w /= total;
    // The largest threshold that keeps minHitRate of the positives (a
    // window passes when its score exceeds the threshold).
    std::vector<int64_t> ps(score->begin(), score->begin() + static_cast<ptrdiff_t>(nPos));
    std::sort(ps.begin(), ps.end());
    // For 1100 positives and a minHitRate of 0.995, drop is 5, so the threshold sits one below the
    // sixth lowest score and at most five positives fail; ties with that score still pass.
    const size_t drop = static_cast<size_t>(std::floor((1.0 - cfg.minHitRate) * static_cast<double>(nPos)));
    const int64_t thr = nPos ? ps[std::min(drop, nPos - 1)] - 1 : 0;
    *threshold = static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, thr)));
    size_t hits = 0, falses = 0;
    for (size_t i = 0; i < n; ++i)
        if ((*score)[i] > *threshold)
            (i < nPos ? hits : falses)++;
    report->hitRate = nPos ? static_cast<double>(hits) / static_cast<double>(nPos) : 0;
    report->falseRate = nNeg ? static_cast<double>(falses) / static_cast<double>(nNeg) : 0;
}

PairStage trainPairStage(const std::vector<WindowPlanes>& pos, const std::vector<WindowPlanes>& neg,
                         const StageConfig& cfg, TrainRng& rng, StageReport* report)
{
    const size_t nPos = pos.size(), n = pos.size() + neg.size();
    std::vector<const WindowPlanes*> all;
    all.reserve(n);
    for (const WindowPlanes& w : pos)
        all.push_back(&w);
    for (const WindowPlanes& w : neg)
        all.push_back(&w);
    // Positives and negatives weigh half each at the start.
    std::vector<double> weight(n);
    for (size_t i = 0; i < n; ++i)
        weight[i] = i < nPos ? 0.5 / static_cast<double>(nPos) : 0.5 / static_cast<double>(neg.size());
    std::vector<uint32_t> inv(n);      // the windows' normalisers
    for (size_t i = 0; i < n; ++i)
        inv[i] = all[i]->inv;
    std::vector<int64_t> score(n, 0);  // the stage's integer score so far
    PairStage stage;
    StageReport rep;
    std::vector<uint8_t> bestBins;
    for (int32_t round = 0; round < cfg.maxFeatures; ++round) {
        // The pool is drawn first, so the result does not depend on how the
        // candidates are shared among the threads.
        std::vector<PairFeature> cands(static_cast<size_t>(cfg.pool));
        for (PairFeature& f : cands)
            f = randomPairFeature(rng);
        std::vector<double> zs(cands.size(), 1e300);
        // Candidate c goes to thread c % nt, so each thread writes only its own entries of cands
        // and zs and needs no lock; weight and inv are only read here.
        auto work = [&](size_t t, size_t nt) {
            // This thread's candidates' values on every window, computed a
            // block of windows at a time so that the block stays in cache
            // while every candidate reads it, then fitted and binned.
            std::vector<size_t> mine;
            for (size_t c = t; c < cands.size(); c += nt)
                mine.push_back(c);
            std::vector<int32_t> vals(mine.size() * n), z;
            const size_t kBlock = 256;
            for (size_t i0 = 0; i0 < n; i0 += kBlock) {
                const size_t i1 = std::min(n, i0 + kBlock);
                for (size_t m = 0; m < mine.size(); ++m) {
                    const PairFeature& f = cands[mine[m]];
                    int32_t* v = vals.data() + m * n;
                    for (size_t i = i0; i < i1; ++i)
                        v[i] = pairFeatureValue(*all[i], f);
                }
            }
            for (size_t m = 0; m < mine.size(); ++m) {
                PairFeature& f = cands[mine[m]];
                const int32_t* v = vals.data() + m * n;
                fitLookupFromValues(v, inv.data(), n, &z, &f);
                BinSums s{};
                for (size_t i = 0; i < n; ++i) {
                    const int32_t b = facemodel::lookupIndex(v[i], inv[i], f.p0, f.p1);
                    (i < nPos ? s.pos : s.neg)[b] += weight[i];
                }
                // The criterion is the sum of sqrt(pos * neg) over the bins, lower being better: 0
                // when no bin mixes the classes, 0.5 when every bin holds equal sums of both.
                double zsum = 0;
                for (int32_t k = 0; k < facemodel::kLookupBins; ++k)
                    zsum += std::sqrt(s.pos[k] * s.neg[k]);
                zs[mine[m]] = zsum;
            }
        };
        const size_t nt = static_cast<size_t>(std::max(1, cfg.threads));
        runOnThreads(static_cast<int32_t>(nt), [&](size_t t) { work(t, nt); });
        const size_t bi = static_cast<size_t>(std::min_element(zs.begin(), zs.end()) - zs.begin());
        PairFeature best = cands[bi];
        BinSums s;
        // The threads keep no bins, so the winner's are computed again. This must come before
        // finishBoostRound, which changes the weights.
        binFeature(all, best, weight, nPos, &bestBins, &s);
        finishBoostRound(s.pos, s.neg, bestBins, nPos, cfg, &best.row, &weight, &score, &stage.threshold, &rep);
        stage.features.push_back(best);
        rep.features = round + 1;
        if (rep.falseRate <= cfg.maxFalseRate)
            break;
    }
    if (report)
        *report = rep;
    return stage;
}

PairStage passingStage()
{
    PairStage s;
    PairFeature f;
    f.pairs.push_back({point(0, 0, 0), point(1, 0, 0)});
    s.features.push_back(f);
    s.threshold = -1;
    return s;
}

}  // namespace facetrain
