// Writes face-detector cascades in the detector's model byte formats: boosted
// cascades (11 rectangle-feature groups), pixel-pair cascades and the tables
// of the five-class orientation classifier. Used by the trainer, by the tests
// (small synthetic models) and to make the placeholder models.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace facetrain {

using Row = std::array<int16_t, 48>;

// A rectangle in the 20 x 20 window.
struct Rect8 {
    uint8_t x = 0, y = 0, w = 0, h = 0;
};

struct BoostFeature {
    int32_t group = 1;     // 1..11
    Rect8 a, b, c;         // c for group 5 only
    uint32_t bias = 8192;  // stored bias word: p0 = 8192 - bias
    int32_t gain = 0;      // p1
    Row row{};
};

struct BoostStage {
    int32_t threshold = 0;
    std::vector<BoostFeature> features;  // any order; written group by group
};

struct BoostModel {
    uint32_t tag = 0;  // the head's first word
    std::vector<BoostStage> stages;
};

// A model without partner: every lookup row in its own image.
std::vector<uint8_t> exportBoost(const BoostModel& m);
// A mirror image: only the rows of groups 1 and 5; the other rows come from
// the partner at load time.
std::vector<uint8_t> exportBoostMirror(const BoostModel& m);
// The left-right mirror of a model: rectangles mirrored about the window's
// centre line (group 1 keeps B the left half, group 5 keeps B and C the
// top-left and bottom-right cells of the mirrored A); parameters and rows
// copied. A mirror's group-1 and group-5 rows are its own to change.
BoostModel mirrorBoost(const BoostModel& m);

// Pixel-pair cascades. A point is x | y << 5 | level << 10.
inline uint16_t point(int32_t x, int32_t y, int32_t level)
{
    return static_cast<uint16_t>(x | y << 5 | level << 10);
}

struct PairFeature {
    std::vector<std::array<uint16_t, 2>> pairs;  // 1..4 pairs: group = pair count
    int32_t p0 = 0;
    int32_t p1 = 0;
    Row row{};
};

struct PairStage {
    int32_t threshold = 0;
    std::vector<PairFeature> features;  // any order; written group by group
};

struct PairModel {
    uint32_t tag = 0;
    std::vector<PairStage> stages;
};

std::vector<uint8_t> exportPair(const PairModel& m);
// A mirror image: heads and points only.
std::vector<uint8_t> exportPairMirror(const PairModel& m);
// Every point mirrored: x becomes 20 - x - 2^level.
PairModel mirrorPair(const PairModel& m);

// Five-class orientation tables: per class a normaliser and 30 tests, each
// two pixel offsets in the window, an order (0: counts when the first pixel
// is not brighter; -1: when it is brighter) and a weight.
struct OrientTest {
    int32_t dx1 = 0, dy1 = 0, dx2 = 0, dy2 = 0;
    int32_t order = 0;
    int32_t weight = 0;
};
struct OrientModel {
    std::array<int32_t, 5> normaliser{{1, 1, 1, 1, 1}};
    std::array<std::array<OrientTest, 30>, 5> tests{};
};
std::vector<uint8_t> exportOrientation(const OrientModel& m);

// Placeholder models that load and run but accept no window: one stage (or
// the required minimum) with one feature of every group and a threshold no
// score reaches. `stages` is the stage count to write.
BoostModel placeholderBoost(int32_t stages);
PairModel placeholderPair(int32_t stages);
OrientModel placeholderOrientation();

}  // namespace facetrain
