// Accessors and settings of the beautify engine beside its main calls:
// per-face switches, the variant, the given-points mode, landmark read-back
// and copying the analysed faces between engines.
#pragma once

#include "beauty_engine.h"

// Byte `face` of a switch array; 0 for a null array or face < 0.
uint8_t beautyGetFaceFlag(const FeatureSwitch* switches, int32_t face);
// Setters: 0; ENGINE_ERR_NULL_ARG for a null engine.
EngineStatus beautySetEngineVariant(BeautyEngine* e, int32_t variant);
// An angle of 0 or more switches the analysis to the given-points road.
EngineStatus beautySetGivenAngle(BeautyEngine* e, int32_t angle);
EngineStatus beautySetGivenMirror(BeautyEngine* e, int32_t flag, int32_t axis);
EngineStatus beautySetGivenOffset(BeautyEngine* e, int32_t x, int32_t y);
// For 0 <= face < 32, copies the face's landmark points (count x 2 i32), its
// count and its box into the outputs that are not null.
void beautyGetFaceLandmarks(const BeautyEngine* e, int32_t face, int32_t* points, int32_t* count, FaceBox* box);
// Copies roll angles, boxes, face count, landmark sets and the tracking
// record from src. 0; ENGINE_ERR_NULL_ARG for a null engine.
EngineStatus beautyCopyFaces(BeautyEngine* e, const BeautyEngine* src);
