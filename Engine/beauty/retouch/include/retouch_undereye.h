// Under-eye lightening: a crescent drawing warped below each eye, the coarse
// level of the area lifted through a brightening curve and dark and bright
// details under the crescent flattened.
#pragma once

#include "engine_core.h"

constexpr int32_t UNDER_EYE_TEMPLATE_W = 120;
constexpr int32_t UNDER_EYE_TEMPLATE_H = 95;

// The crescent drawing, 120 x 95 bytes of 0 or 255, row by row.
const uint8_t* underEyeTemplate();
// Lift curve `which` (0: gamma 0.92, 1: 0.88, 2: 0.80), 256 entries.
const uint8_t* underEyeCurve(int32_t which);

// Lightens the area below both eyes of one face in place; corners are the
// corners of the first eye, then of the second. Null corners: 0.
[[nodiscard]] EngineStatus eyeBrightenCore(memCtx ctx, const EngineImage* image, const LandmarkPoint corners[4],
                                           int32_t amount, int32_t extraA, int32_t extraB);
// The area around the quadrilateral (A, P, B, Q), grown by margin, in 16-pixel
// steps, clamped to the image.
void underEyeBounds(int32_t box[4], const LandmarkPoint quad[4], int32_t imageWidth, int32_t imageHeight,
                    int32_t margin);
// One eye's area; an empty box does nothing.
[[nodiscard]] EngineStatus underEyeRegion(memCtx ctx, const EngineImage* image, int32_t amount, const int32_t box[4],
                                          const LandmarkPoint quad[4], int32_t firstEye);
// Clears the pixels of the box on the positive side of the line a -> b.
void maskCutHalfPlane(uint8_t* pixels, int32_t stride, const int32_t box[4], const int32_t a[2], const int32_t b[2]);
// Draws source into target by the affine map of the three point pairs,
// keeping the larger value. Returns 0 when drawn, 1 when the target points are
// collinear (nothing drawn).
int32_t maskWarpTriangle(const MaskPlane* source, const int32_t sourcePoints[3][2], const int32_t targetPoints[3][2],
                         MaskPlane* target);
// Lifts an 8-bit level under the weight (luma through the curve chosen by the
// mean, chroma towards its local mean).
[[nodiscard]] EngineStatus underEyeLift(memCtx ctx, const SamplePlane* level, int32_t amount, const MaskPlane* weight,
                                        int32_t isLuma);
// 255-components of fewer than 5 pixels become 0, the others 128.
[[nodiscard]] EngineStatus maskDropSmallBlobs(memCtx ctx, MaskPlane* marks);
// Flattens the marked signed details inside the weight's box of interest.
void underEyeDetailBlend(uint8_t* detail, int32_t detailStride, int32_t amount, const MaskPlane* weight,
                         const uint8_t* marks, int32_t marksStride);
