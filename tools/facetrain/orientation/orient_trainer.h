// Trainer of the detector's five-class orientation tables. A window is the
// detector's 20 x 20 level window of a face; classes 1..4 are the detector's
// coarse orientation codes (1 upright, 2 turned 90 degrees counterclockwise
// as displayed, 3 turned 270, 4 upside down) and 0 is "no decision".
//
// Each class gets a one-against-the-rest real-boosted sum of binary
// pixel-pair tests: 29 tests chosen greedily from a seeded pool of pairs,
// each adding its weight when its comparison comes out the expected way,
// and one test that compares a pixel with itself and so always counts: the
// class's bias. Weights are the boosting's half log ratios x `weightScale`,
// rounded; every normaliser is 65536, so a class's score is its integer
// weight sum, in the same units for every class.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "cascade_export.h"
#include "train_data.h"

namespace facetrain {

// A 20 x 20 window (rows packed) and its class 1..4.
struct OrientSample {
    std::array<uint8_t, 400> px{};
    int32_t cls = 0;
};

// The photo turned by quarters x 90 degrees counterclockwise as displayed
// (y down), pixel for pixel.
GreyImage turnQuarters(const GreyImage& src, int32_t quarters);
// A face box of a width x height photo, turned with the photo: its centre
// moves with the pixels, width and height swap on odd quarters.
LabelledFace turnFaceQuarters(const LabelledFace& f, int32_t width, int32_t height, int32_t quarters);
// The class of a face turned by quarters x 90 degrees counterclockwise:
// 0 -> 1, 1 -> 2, 2 -> 4, 3 -> 3 (the detector's orientation codes).
int32_t orientClassOfQuarters(int32_t quarters);

struct OrientConfig {
    int32_t pool = 20000;        // candidate pixel pairs
    uint32_t seed = 1;           // seed of the pool
    int32_t weightScale = 1024;  // weight units per unit of half log ratio
    int32_t threads = 1;         // threads scoring the pool (same result for any count)
};

// Trains the tables of classes 1..4 on samples; class 0's normaliser is 0,
// so it never scores and stands for "no decision".
OrientModel trainOrientation(const std::vector<OrientSample>& samples, const OrientConfig& cfg);

// The trainer's own evaluation of a model on a window (stride bytes a row):
// the class with the highest positive score, the first on ties, 0 when no
// score is positive. A class whose normaliser is 0 does not score.
int32_t orientClassify(const OrientModel& m, const uint8_t* window, int32_t stride);

// Reads tables written by exportOrientation; false when too short.
bool parseOrientation(const std::vector<uint8_t>& bytes, OrientModel* out);

}  // namespace facetrain
