// Boosted verification cascades: rectangle features of the 11 groups on the
// 50 x 50 verification canvas. Feature values are read through the record
// lists the detector itself prepares for the canvas integral, the window's
// inverse deviation and the lookup index are the detector's, so a trained
// cascade scores a canvas window exactly as the detector's classifier does.
// Stages are real-boosted 48-bin lookup weak learners like the pixel-pair
// ones (see pair_trainer.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cascade_export.h"
#include "pair_trainer.h"
#include "train_data.h"

struct BoostCascade;

namespace facetrain {

// The verification canvas: 50 x 50 pixels; its integrals have one more row
// and column (the first all 0).
constexpr int32_t kCanvasSide = 50;
constexpr int32_t kCanvasRow = kCanvasSide + 1;
constexpr int32_t kCanvasPixels = kCanvasSide * kCanvasSide;

// A canvas's 32-bit sum and squared-sum integrals, made with the detector's
// own integral routine.
struct CanvasIntegral {
    std::vector<uint32_t> sum, sq;
};
void canvasIntegral(const uint8_t* canvas, CanvasIntegral* out);

// Window scale index k (0 = the largest) of the verification: scale
// 1.2^(4 - k), window side round(20 x scale).
double boostScale(int32_t k);
int32_t boostWindowSide(int32_t k);
// Top-left positions the verification may try for window side n: 1 .. 48 - n.
inline int32_t boostLastPosition(int32_t n) { return kCanvasSide - 2 - n; }

// A training window: its canvas, top-left corner, scale index and the
// detector's inverse deviation (0 for a window the detector rejects as flat).
struct BoostSample {
    int32_t canvas = 0;
    uint8_t x = 0, y = 0, k = 0;
    uint32_t inv = 0;
};
uint32_t boostWindowInv(const CanvasIntegral& ci, int32_t x, int32_t y, int32_t k);

// The record lists the detector prepares for a model on the canvas layout,
// upright orientation, every scale. Features are taken in the model's stored
// order (each stage's features grouped by group; see sortByGroup).
class BoostBank {
public:
    bool prepare(const BoostModel& m);
    // The feature's value on a window (32-bit wrap-around, as the detector).
    int32_t value(int32_t stage, int32_t feature, const CanvasIntegral& ci, const BoostSample& s) const;

private:
    struct Stage {
        std::vector<int32_t> groups;
        std::vector<int32_t> words;  // per scale, per feature 6 words
    };
    std::vector<Stage> stages_;
};

// Each stage's features in stored order (stable by group), as the exporter
// writes them and the detector reads them.
void sortByGroup(BoostModel* m);

// A random feature of a random group with every rectangle inside the window
// and the geometry each group's preparation expects.
BoostFeature randomBoostFeature(TrainRng& rng);

// A stage's score and the classifier over all stages as the detector runs
// them: 1 when every stage's score exceeds its threshold (*margin the mean of
// (score - threshold) >> 10), -j when stage j fails, 0 for a flat window.
int32_t boostStageScore(const BoostBank& bank, const BoostModel& m, int32_t stage, const CanvasIntegral& ci,
                        const BoostSample& s);
int32_t boostClassify(const BoostBank& bank, const BoostModel& m, const CanvasIntegral& ci, const BoostSample& s,
                      uint32_t* margin);

// The detector's own classifier on the same window: the cascade built from
// the model's bytes, prepared for the canvas integrals and run at the
// window's scale. Result and margin as boostClassify.
int32_t detectorBoostClassify(BoostCascade* c, const CanvasIntegral& ci, const BoostSample& s, uint32_t* margin);

// One stage trained on positive and negative windows (the samples name
// canvases of `canvases`), as trainPairStage.
BoostStage trainBoostStage(const std::vector<CanvasIntegral>& canvases, const std::vector<BoostSample>& pos,
                           const std::vector<BoostSample>& neg, const StageConfig& cfg, TrainRng& rng,
                           StageReport* report);

// A boosted model back from its own (not mirror) image; false when the bytes
// are not one.
bool boostFromBytes(const std::vector<uint8_t>& bytes, BoostModel* out);
// The left-right mirror of a trained model, for the mirror partner: the
// rectangles mirrored (see mirrorBoost), and the lookups of groups 1 and 5,
// whose values change sign, turned so that the mirrored value reads the
// original's bin (exactly, or one bin off where the gain steps over a bin
// edge).
BoostModel mirrorTrained(const BoostModel& m);

}  // namespace facetrain
