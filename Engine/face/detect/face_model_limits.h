// What the detector's code fixes and every face-detector model must meet.
// Shared by the detector and the model trainer/exporter, so the two agree.
#pragma once

#include <cstdint>

namespace facemodel {

// Every cascade works on a 20 x 20 window; contrast is normalised over the
// window less a one-pixel border (18 x 18 = 324 pixels at the base scale).
constexpr int32_t kWindow = 20;
constexpr int32_t kNormBorder = 1;
constexpr int32_t kNormSide = kWindow - 2 * kNormBorder;
constexpr int32_t kNormArea = kNormSide * kNormSide;
// Five window scales 1.2^0 .. 1.2^4; index 0 is the largest.
constexpr int32_t kScaleCount = 5;

// Lookup rows: 48 signed 16-bit entries. A feature value v with the window's
// inverse deviation inv (2^28 / (N x standard deviation)) and parameters
// (p0, p1) reads entry
//   idx = ((((v * inv + p0) >> 14) * p1 + 2^20) >> 21), clamped to 0..47,
// in 32-bit two's-complement arithmetic with arithmetic shifts.
constexpr int32_t kLookupBins = 48;
inline int32_t lookupIndex(int32_t value, uint32_t inv, int32_t p0, int32_t p1)
{
    uint32_t t = static_cast<uint32_t>(value) * inv + static_cast<uint32_t>(p0);
    int32_t s = static_cast<int32_t>(t) >> 14;
    t = static_cast<uint32_t>(s) * static_cast<uint32_t>(p1) + 1048576u;
    int32_t idx = static_cast<int32_t>(t) >> 21;
    if (idx > kLookupBins - 1)
        idx = kLookupBins - 1;
    if (idx < 0)
        idx = 0;
    return idx;
}
// Boosted-cascade records store a bias word b; the parameter used is
// p0 = 8192 - b (32-bit wrap-around), p1 = the stored gain.
constexpr uint32_t kBiasOrigin = 8192;

// Boosted cascades (model A): 11 feature groups; each record holds geometry
// words A, B (and C for group 5) of bytes x, y, w, h in the 20 x 20 window.
//  1: A whole rectangle, B its left half (same height as A)
//  2: A whole rectangle, B its top half (height differs from A)
//  3: A three cells wide, B its middle cell (same height)
//  4: A three cells high, B its middle cell (height differs)
//  5: A 2 x 2 cells, B its top-left cell, C its bottom-right cell
//  6: two rectangles of equal size: same x, same y, B half a height lower, or
//     B the diagonal neighbour touching A's corner
//  7: B has A's width and height swapped and touches A at a corner:
//     B.y = A.y + A.h and (B.x = A.x + A.w or A.x = B.x + B.w); A.w != A.h
//  8: A three cells wide, B its left or right cell (same height)
//  9: A three cells high, B its top or bottom cell (height differs)
// 10: A four cells wide, B its left or right cell (same height)
// 11: A four cells high, B its top or bottom cell (height differs)
// The preparation tells 1/2, 3/4, 8/9 and 10/11 apart by A.h == B.h, so only
// groups 1, 3, 8 and 10 may have equal heights.
constexpr int32_t kBoostGroups = 11;

// Pixel-pair cascades (model B): feature groups 1..4 use 1..4 point pairs; a
// point is u16 x | y << 5 | level << 10 naming the 2^level block at (x, y),
// which lies inside the window. A feature's 2g points in stored order (first
// and second point of its first pair, then of its second pair, ...) give the
// value: the pixels of the first g points minus those of the last g.
constexpr int32_t kPairGroups = 4;
constexpr int32_t kPairMaxLevel = 3;
// The scan tries the first 3 stages of every window before the rest (2 on
// the marked first level), so each pixel-pair cascade needs at least 3.
constexpr int32_t kPairMinStages = 3;

// The detector's cascades. Model B: 16 kinds; model A: 11 cascades A0..A10.
// A partner of -1 means the model carries its own tables; otherwise the model
// is the left-right mirror of its partner and shares them.
constexpr int32_t kPairKinds = 16;
constexpr int32_t kPairPartner[kPairKinds] = {-1, -1, 1, -1, 3, -1, 5, -1, 7, -1, 9, -1, -1, 12, -1, 14};
constexpr int32_t kBoostCascades = 11;
constexpr int32_t kBoostPartner[kBoostCascades] = {-1, 0, -1, 2, -1, 4, -1, -1, 7, -1, 9};
// Kinds 0 and 11 carry one spare last stage that the detector never runs.
inline bool pairKindHasSpareStage(int32_t kind) { return kind == 0 || kind == 11; }

// Verification: the boosted cascade, canvas size and square flag used for
// a candidate of pixel-pair kind k (0..15), on the first plane and on the
// second (filtered) plane.
struct VerifyEntry {
    int32_t cascade;
    int32_t canvas;
    int32_t square;
};
constexpr VerifyEntry kVerifyFirst[kPairKinds] = {
    {6, 29, 1}, {7, 29, 1}, {8, 29, 1}, {9, 29, 1}, {10, 29, 1}, {2, 29, 1}, {3, 29, 1}, {0, 29, 1},
    {1, 29, 1}, {4, 29, 1}, {5, 29, 1}, {6, 33, 0}, {7, 32, 0}, {8, 32, 0}, {9, 32, 0}, {10, 32, 0}};
constexpr VerifyEntry kVerifySecond[11] = {
    {6, 29, 1}, {7, 29, 1}, {8, 29, 1}, {9, 29, 1}, {10, 29, 1}, {6, 33, 0},
    {7, 32, 0}, {8, 32, 0}, {9, 32, 0}, {10, 32, 0}, {5, 29, 1}};

// Leftover candidates of the final round become faces with this support:
// at least 8 neighbours, or a score of at least 101 (111 for kinds 9, 10).
constexpr int32_t kLeftoverNeighbours = 8;
constexpr int32_t kLeftoverScore = 101;
constexpr int32_t kLeftoverScoreWide = 111;

// Five-class orientation classifier: 30 comparisons per class.
constexpr int32_t kOrientClasses = 5;
constexpr int32_t kOrientTests = 30;

}  // namespace facemodel
