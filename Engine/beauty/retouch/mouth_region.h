// Mouth region finder: the mouth opening of a reduced face, found as the area
// that skin grown inwards from the edges of the chin-side half encloses.
#pragma once

#include "engine_core.h"

// The mouth region (255 inside, 0 outside) with its box of interest set;
// greenRatio is a grey image of mouth's size, skin the face's skin plane.
[[nodiscard]] EngineStatus mouthMaskByOrientation(memCtx ctx, const EngineImage* greenRatio, const MaskPlane* skin,
                                                  int32_t orientationCode, const LandmarkPoint* points,
                                                  int32_t pointCount, MaskPlane* mouth);
// One growing from seed; returns 1 + the number of pushes and leaves the box of
// the accepted pixels (inclusive ends) in growView's box of interest.
int32_t mouthGrowFromSeed(const EngineImage* greenRatioView, const int16_t seed[2], MaskPlane* growView,
                          int16_t* stack, int32_t stackBytes);
// Seeds every position between the first and the last skin position of one
// border line of the half box.
void mouthSeedBorderLine(const EngineImage* greenRatioView, const uint8_t* skinLine, int32_t length,
                         int32_t fixedCoordinate, int32_t step, int32_t alongRow, int16_t* stack, int32_t stackBytes,
                         MaskPlane* growView);
// Seeds from both ends of every interior line (rows or columns) of the half box.
void mouthSeedInteriorLines(const EngineImage* greenRatioView, const uint8_t* skinAtBoxOrigin, int32_t skinStride,
                            int32_t boxWidth, int32_t boxHeight, int32_t alongRows, int16_t* stack,
                            int32_t stackBytes, MaskPlane* growView);
