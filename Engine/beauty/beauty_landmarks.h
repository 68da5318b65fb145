// Landmark step of the beautify engine: runs the landmark aligner for one or
// two faces and lays its points out in each face's landmark set (95 slots for
// the 39-point aligner, 16 for the 10-point one).
#pragma once

#include <cstdint>

#include "engine_core.h"
#include "face_align.h"

// Slot groups of the 95-slot layout (left and right as seen in the image of an
// upright face).
constexpr int32_t LM95_JAW_FIRST = 0;          // 0..18, left temple to right temple; 9 the chin
constexpr int32_t LM95_CHIN = 9;
constexpr int32_t LM95_BROW_LEFT_FIRST = 19;   // 19..28
constexpr int32_t LM95_BROW_RIGHT_FIRST = 29;  // 29..38
constexpr int32_t LM95_EYE_LEFT_FIRST = 39;    // 39..45 upper lid outer->inner, 46..50 lower lid
constexpr int32_t LM95_EYE_RIGHT_FIRST = 51;   // 51..57 upper lid inner->outer, 58..62 lower lid
constexpr int32_t LM95_NOSE_FIRST = 63;        // 63..74; 67 and 70 the nostrils
constexpr int32_t LM95_MOUTH_FIRST = 75;       // 75..81 upper outer lip, 82..86 lower outer,
                                               // 87..91 upper inner, 92..94 lower inner

// The engine's landmark step for `count` (1 or 2) faces.
//  trackingImage: format, width, height of the engine's tracking image.
//  boxes: detector boxes (left, top, right, bottom); orientation: 1..4 per face.
//  aligner: the engine's aligner slot, created here when empty; destroyed after
//           a one-off (fresh or given-points) run, kept while tracking.
//  saved: 95-point scratch that receives each face's set before it is rewritten.
//  sets: per face the set's points and count (95 or 16); the first face's count
//        chooses 39 points (95) or 10 points (16).
//  track: non-zero to track from the previous call.
//  mirror, mirrorAxis, angle, dx, dy: given-points settings; angle < 0 turns
//        that road off.
// Returns ENGINE_OK; ENGINE_ERR_NULL_ARG (also for a box whose width or
// height does not fit an int); ENGINE_ERR_ORIENTATION; ENGINE_ERR_LANDMARK_LAYOUT;
// ENGINE_ERR_SIZE (given-points aspect); ENGINE_ERR_NO_MEMORY when the aligner
// cannot be created; or the aligner's code (2, 3, 5, 7, 8) unchanged. On any
// failure the sets are untouched.
int32_t beautyAlignLandmarks(memCtx ctx, const int32_t* trackingImage, OffscreenImage* image, FaceBox* boxes,
                             int32_t* orientation, int32_t count, LandmarkAligner** aligner, LandmarkPoint* saved,
                             LandmarkRef* sets, int32_t track, int32_t mirror, int32_t mirrorAxis, int32_t angle,
                             int32_t dx, int32_t dy);

// Fills every slot of a 95-slot set that the 39-point scatter left empty:
// jaw, lids and lips interpolated between their scattered neighbours; brows
// and the nose bridge placed in the frame of the eye corners. Slots already
// set by the scatter are kept.
void beautyCompleteLandmarks(LandmarkPoint* points);
