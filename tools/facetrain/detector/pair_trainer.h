// Boosted stages of 48-bin lookup weak learners for pixel-pair cascades.
// Each weak learner is one pixel-pair feature whose lookup parameters spread
// its normalised values over the 48 bins; each bin's entry is half the log
// ratio of the weighted positive and negative sums falling in it (real
// boosting), scaled to 16-bit integers. Every score the trainer uses is the
// integer score the detector computes.
#pragma once

#include <cstdint>
#include <vector>

#include "cascade_export.h"
#include "window_features.h"

namespace facetrain {

struct StageConfig {
    int32_t maxFeatures = 40;   // features per stage at most
    int32_t pool = 300;         // random candidate features tried per round
    double minHitRate = 0.995;  // positives a stage must keep
    double maxFalseRate = 0.4;  // negatives a stage may keep, then it stops
    int32_t rowScale = 1024;    // lookup entry per unit of weak-learner output
    int32_t threads = 1;        // threads scoring the candidate pool
};

struct StageReport {
    int32_t features = 0;
    double hitRate = 0, falseRate = 0;
};

// Seeded generator for the feature pool (xorshift32).
class TrainRng {
public:
    explicit TrainRng(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
    uint32_t next()
    {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    int32_t uniform(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(next() % static_cast<uint32_t>(hi - lo + 1)); }

private:
    uint32_t s_;
};

// A random feature of group 1..4 with points on levels 0..3 inside the window.
PairFeature randomPairFeature(TrainRng& rng);
// Lookup parameters (p0, p1) mapping the 1st..99th percentile of the
// feature's normalised values over `windows` onto bins 0..47.
void fitLookupParams(const std::vector<const WindowPlanes*>& windows, PairFeature* f);
// The end of one real-boosting round, shared by the stage trainers: the
// chosen feature's lookup row from the weighted positive and negative sums
// of its bins, every sample's weight and integer stage score updated with
// the quantised entry the detector will add, the stage threshold that keeps
// cfg.minHitRate of the positives (samples [0, nPos) are positives), and the
// hit and false rates it gives. `bins[i]` is sample i's bin.
void finishBoostRound(const double posSums[facemodel::kLookupBins], const double negSums[facemodel::kLookupBins],
                      const std::vector<uint8_t>& bins, size_t nPos, const StageConfig& cfg, Row* row,
                      std::vector<double>* weight, std::vector<int64_t>* score, int32_t* threshold,
                      StageReport* report);
// One stage trained on positives and negatives: features added greedily
// (the pool's best by the real-boosting criterion) until the threshold that
// keeps minHitRate of the positives lets at most maxFalseRate of the
// negatives through, or maxFeatures is reached.
PairStage trainPairStage(const std::vector<WindowPlanes>& pos, const std::vector<WindowPlanes>& neg,
                         const StageConfig& cfg, TrainRng& rng, StageReport* report);
// A stage every window passes (one feature of zero rows, score 0 above
// threshold -1): pads a cascade to the stage count the detector needs.
PairStage passingStage();

}  // namespace facetrain
