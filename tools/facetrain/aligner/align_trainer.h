// Landmark aligner trainer: the aligner's work frames made exactly as the
// aligner makes them (fresh crop from a face box; the refining pass's crop,
// turn and start shape from earlier points), the cascade of ridge-regressed
// stages over the aligner's own integer descriptors, and the trainer's own
// evaluation of a table set that the validator compares with the program.
#pragma once

#include <cstdint>
#include <vector>

#include "face_align.h"

namespace facetrain {

constexpr int32_t kAlignK = 39;
constexpr int32_t kAlignFrame = 200;
constexpr int32_t kAlignCols = 72 * kAlignK + 1;  // descriptor length of a shape, with the bias
constexpr int32_t kAlignRows = 2 * kAlignK;

// The 39-point mirror partner of each point (left and right swap).
extern const int32_t kMirror39[kAlignK];

// One point configuration of the aligner: point count, work frame side,
// descriptor patch and mean shape (39 points: 200, 15; 10 points: 100, 9;
// 5 points: 200, 30). The fresh pass of each runs the same steps.
struct PointSet {
    int32_t K;
    int32_t frame;
    int32_t patch;
    const float* mean;
};
extern const PointSet kPointSet39, kPointSet10, kPointSet5;

// One alignment in the aligner's work frame: the frame the stages describe,
// where they start, and (for training) where the points should end.
struct AlignFrame {
    std::vector<uint8_t> frame;  // frame^2 grey samples (kAlignFrame for 39 points)
    float start[kAlignRows] = {};  // 2K values used
    int32_t crop[4] = {};        // the crop's left, top and size in the image
    float scale = 1.0f;          // frame pixels per image pixel
    float affine[6] = {1, 0, 0, 0, 1, 0};  // turned frame -> crop frame (identity for a fresh crop)
    bool turned = false;         // the refining pass turns the crop by the points' roll
};

// The fresh pass's frame for a face box (left, top, width, height) read
// upright. False when the aligner would refuse the image.
bool freshFrame(const LandmarkImage& image, const int32_t box[4], AlignFrame* out, const PointSet& set = kPointSet39);
// The refining (seeded) pass's frame for earlier points; `box` is what the
// caller hands the aligner along with them. False where the aligner answers
// LM_ERR_SEED or cannot crop.
bool seededFrame(const LandmarkImage& image, const int32_t box[4], const LandmarkPoint* seed, AlignFrame* out);

// Runs four stages over a frame from its start shape, as the aligner does.
// `shape` receives the final frame shape (before it is mapped back).
void runStages(const AlignFrame& f, const int16_t* const stages[LM_STAGES], float shape[kAlignRows],
               const PointSet& set = kPointSet39);
// The image points the aligner reports for a frame shape after its stages.
void framePoints(const AlignFrame& f, const float shape[kAlignRows], int32_t imageWidth, int32_t imageHeight,
                 LandmarkPoint* points, const PointSet& set = kPointSet39);
// An image point (x, y) in the frame the stages work in.
void imageToFrame(const AlignFrame& f, double x, double y, float* fx, float* fy);

// One training example: a frame, its target shape and the shape so far.
struct TrainSample {
    AlignFrame f;
    float truth[kAlignRows] = {};
    float shape[kAlignRows] = {};
    float norm = 1.0f;  // outer-eye-corner distance in frame pixels
    int32_t group = 0;  // the labelled face it was made from: the ridge is chosen on held-out faces
};

struct CascadeOptions {
    int32_t threads = 3;
    bool verbose = true;
};

// Trains LM_STAGES ridge stages over `samples` (their `shape` is advanced
// stage by stage with the quantised tables, as the aligner would). Each
// stage's weights are written to weights[s] (row-major [2K][72K + 1], frame
// pixels per Q12 feature unit, the exporter's units) and its quantised table
// to tables[s].
void trainCascade(std::vector<TrainSample>& samples, const CascadeOptions& opt, std::vector<float> weights[LM_STAGES],
                  std::vector<int16_t> tables[LM_STAGES], const PointSet& set = kPointSet39);

// Score weights (the aligner's 2304: descriptors of points 7..38 at the final
// shape, no bias) fitted by ridge regression to 1 for `faces` and 0 for
// `others`, classes weighted alike; every sample's `shape` is its final
// shape. `weights` in the exporter's units, `table` quantised as the exporter
// does. Prints the share of each class above `accept`.
void trainScore(const std::vector<TrainSample>& faces, const std::vector<TrainSample>& others, double accept,
                const CascadeOptions& opt, std::vector<float>* weights, std::vector<int32_t>* table);
// The aligner's score of a frame at a final shape (as the tracking pass computes it).
float frameScore(const AlignFrame& f, const float shape[kAlignRows], const int32_t* table);

// The exporter's quantisation of one stage weight.
int16_t quantizeStageWeight(float v);

// Mean and median of the per-sample error (mean point distance over the
// outer-eye-corner distance) of samples' current shapes.
void cascadeError(const std::vector<TrainSample>& samples, double* mean, double* median, int32_t K = kAlignK);

}  // namespace facetrain
