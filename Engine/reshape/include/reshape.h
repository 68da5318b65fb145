// Face-part edits: local warps and a nose shading placed from facial
// landmarks and applied per face, in place, on YUV images.
//
// A caller opens one handle per edit type, sets its strength, applies it to a
// face list and closes it:
//   FaceWarp* h = nullptr;
//   warpOpen(type, planeMode, &h);
//   int32_t pair[2] = {value, 0};
//   warpSetStrength(h, pair);
//   warpApply(h, &image, &faces, &image);
//   warpClose(h);
//
// Status codes of this engine are small positive numbers (see WARP_*), except
// that an allocation failure inside the field warp or the nose shading is
// answered with ENGINE_ERR_NO_MEMORY (-201).
#pragma once

#include <cstdint>

#include "engine_core.h"

// Edit types.
constexpr int32_t WARP_TYPE_FACE_AND_EYES = 0; // narrowing with `strength`, eyes with `secondStrength`
constexpr int32_t WARP_TYPE_SLIM_FACE = 1;     // radial narrowing of the face
constexpr int32_t WARP_TYPE_BIG_EYES = 2;      // radial enlargement of both eyes
constexpr int32_t WARP_TYPE_SMILE = 3;         // mouth corners outwards and upwards
constexpr int32_t WARP_TYPE_CHEEK_LIFT = 4;    // cheeks upwards (95-point sets only)
constexpr int32_t WARP_TYPE_NOSE_SHADE = 5;    // nose ridge brighter, sides darker (95-point sets only)

// Status codes.
constexpr int32_t WARP_OK = 0;
constexpr int32_t WARP_ERR_ARG = 2;         // bad argument, size or geometry
constexpr int32_t WARP_ERR_UNSUPPORTED = 3; // format, type or landmark count
constexpr int32_t WARP_ERR_NO_MEMORY = 4;
constexpr int32_t WARP_STOPPED = 6;         // stopped by a progress function

// Plane modes: 1 spreads the semi-planar narrowing over four worker threads
// (with nearest sampling for two-plane 4:2:0); 2 keeps everything on the
// calling thread and sharpens the enlarged eyes.
constexpr int32_t WARP_PLANE_THREADED = 1;
constexpr int32_t WARP_PLANE_SINGLE = 2;

// The face list given to warpApply (not kept). Each face has
// totalPoints / count landmarks (4, 16 or 95), stored back to back.
struct WarpFaceSet {
    const FaceBox* boxes;       // one per face; required, geometry comes from the landmarks
    const int32_t* orientations; // FaceOrientationCode per face; faces outside 1..4 are skipped
    int32_t count;
    const LandmarkPoint* points;
    int32_t totalPoints;
};

struct FaceWarp;

// Opens a handle for one edit type. planeMode must be 1 or 2 and out non-null
// (else 2); 4 when out of memory. Strength starts at 50 (and the second
// strength at 50 for type 0, else 0).
int32_t warpOpen(int32_t warpType, int32_t planeMode, FaceWarp** out);
// Clamps both values of pair to 0..100 (written back into pair); the handle
// keeps the clamped values with 1..4 raised to 5. 2 for a null handle or pair.
int32_t warpSetStrength(FaceWarp* warp, int32_t pair[2]);
// Applies the handle's edit to every face of `faces`. dst null means in place
// on src; a given dst must match src's size and format. 2, before anything is
// written, when a plane the format uses is null or a pitch is shorter than a
// row of src or dst. 0 at once (nothing written) when the strength is 0. An error of one face ends the call with
// that status; earlier faces stay done.
int32_t warpApply(FaceWarp* warp, OffscreenImage* src, const WarpFaceSet* faces, OffscreenImage* dst);
// Releases the handle and everything it holds; null is harmless. Returns 0.
int32_t warpClose(FaceWarp* warp);
