// Engine core: face records shared by the detector, the aligner, the beautify
// engine and the face-part edits.
// Part of engine_core.h; the conventions there hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_status.h"

// ---------------------------------------------------------------------------
// Face records shared by the detector, the aligner, the beautify engine and
// the face-part edits
// ---------------------------------------------------------------------------

// A face rectangle in image pixels; right and bottom are inclusive.
struct FaceBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Orientation of a found face: 1 = 0, 2 = 90, 3 = 270, 4 = 180 degrees, then
// 5..12 = 30, 60, 120, 150, 210, 240, 300, 330 degrees. 1..4 double as the
// coarse orientation of the aligner and the face-part edits.
typedef int32_t FaceOrientationCode;

// A caller-owned list of faces: `count` boxes and one orientation code each.
struct FaceBoxList {
    FaceBox* boxes;
    int32_t count;
    int32_t* codes;
};

// One landmark in image pixels.
struct LandmarkPoint {
    int32_t x;
    int32_t y;
};

// One face's landmarks in the beautify engine: 95 slots; `count` (95, 16 or 4)
// says which layout is in use. Slots the layout does not fill are (0, 0).
constexpr int32_t LANDMARK_SLOTS = 95;
struct LandmarkSet {
    LandmarkPoint point[LANDMARK_SLOTS];
    int32_t count;
};

// A reference to one face's landmark points.
struct LandmarkRef {
    LandmarkPoint* points;
    int32_t count;
};
