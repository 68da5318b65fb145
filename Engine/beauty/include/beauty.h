// The beautify engine: portrait retouch of the faces of one photo.
//
// Calling order on one handle: beautyCreate; then for every run
// beautyAnalyzeFaces followed by beautyProcess; beautyDestroy last. All calls
// on one handle come from one thread; the engine takes no locks.
#pragma once

#include "beauty_face.h"

#include <cstdint>

struct BeautyEngine;

// Analysis flags (the last argument of beautyAnalyzeFaces).
constexpr uint32_t BEAUTY_LAYOUT_MASK = 0xF;           // 0: 95 slots, 1: 16, 2: none, 3: 4
constexpr uint32_t BEAUTY_KEYPOINTS_SEVEN = 0x10;      // 95-slot key points with 7-point lip groups
constexpr uint32_t BEAUTY_KEYPOINTS_NO_INNER = 0x20;   // 95-slot key points without the inner lips
constexpr uint32_t BEAUTY_SMOOTH_MODE0 = 0x100;        // (or 0x200) smoothing mode 0
constexpr uint32_t BEAUTY_ONE_CONTEXT = 0x1000;        // one face context for all faces
constexpr uint32_t BEAUTY_TRACKING = 0x10000;          // track the first two faces between calls
constexpr uint32_t BEAUTY_SKIN_MASKER = 0x100000;      // skin masks from the skin masker (the program's flags)

// Creates an engine. *out receives the handle in every case (null when the
// engine itself could not be allocated, else a possibly partly built engine
// that beautyDestroy accepts). ENGINE_ERR_NO_MEMORY when an allocation fails.
// `options` (five values) may be null and has no effect.
[[nodiscard]] EngineStatus beautyCreate(memCtx ctx, const void* options, BeautyEngine** out);
// Frees the engine and everything it owns; null is accepted. Always 0.
[[nodiscard]] EngineStatus beautyDestroy(BeautyEngine* engine);

// Analyses the faces of `image` (may be null): landmark layout per face, key
// points, default settings with every switch marked, face contexts.
// landmarks (one per face), settingsOut (one record per face) and infoOut may
// be null.
[[nodiscard]] EngineStatus beautyAnalyzeFaces(BeautyEngine* engine, const OffscreenImage* image,
                                              const BeautyFaceList* faces, const LandmarkRef* landmarks,
                                              BeautySettings* settingsOut, BeautyFaceInfo* infoOut, uint32_t flags);

// Copies src into dst (same width, height and format) and retouches the
// selected faces in dst. settings: one record per face, or null for the
// engine's own; info: null or an analysis result whose key points are taken
// back; select: null or one i32 per face (0 leaves the face out); progress:
// null or a callback whose non-zero answer stops the run with that value.
[[nodiscard]] EngineStatus beautyProcess(BeautyEngine* engine, const OffscreenImage* src,
                                         const BeautySettings* settings, const BeautyFaceInfo* info,
                                         const int32_t* select, OffscreenImage* dst, EngineProgressCallback progress,
                                         void* user);

// Takes a caller's switch byte over the engine's at `face` unless the engine's
// byte is 3 or 4 or the caller's is neither 1 nor 2.
void beautyMergeSwitch(uint8_t* engineSwitches, const uint8_t* callerSwitches, int32_t face);

// Orientation code (1..4) of a roll angle in degrees; 0 for any angle other
// than the twelve detector angles.
int32_t beautyOrientationOfAngle(int32_t rollAngle);
