// Eye-area enhancement: inside a soft mask of each eye, bright local detail is
// raised and the mid-scale noise around it smoothed; dark detail is kept.
#pragma once

#include "beauty_face.h"

#include <array>
#include <cstdint>

// Weights of the detail boost's edge-preserving passes, indexed by an absolute
// difference d: round(255 ((255 - d) / 255)^2) and the same to the sixth power.
extern const std::array<uint8_t, 256> eyeEdgeWeightsSoft;
extern const std::array<uint8_t, 256> eyeEdgeWeightsSharp;

// Smallest power of two s with (h / s) (w / s) <= budget for the box
// (left, top, right, bottom); 1 when the box already fits.
int32_t scaleToPixelBudget(const int32_t box[4], int64_t budget);

// Per-eye-box settings of a work scale and amount: the detail gains of levels
// 0..2 and their block-filter flag bytes. Scales above 32 take the settings of 32.
struct EyeLevelSettings {
    int32_t detailGain[3];
    uint8_t flags[3];
};
void eyeSmoothLevelSettings(int32_t s, int32_t amount, EyeLevelSettings* out);

// The two eye boxes (corners on multiples of 4) around the eye centres
// (x1, y1, x2, y2) inside the face box. ENGINE_ERR_INVALID_STATE (-3) for a
// centre outside the box, ENGINE_ERR_NO_POINTS without eyes.
[[nodiscard]] EngineStatus eyeSmoothEyeBoxes(const int32_t faceBox[4], int32_t orientation, const int32_t* eyes,
                                             int32_t box1[4], int32_t box2[4]);

// Clears a 4-pixel frame on each side the mask's non-zero box comes within
// 2 pixels of (the region of interest is kept).
void eyeMaskClearFrame(MaskPlane* mask);

// Breadth-first 4-connected fill from the seed over pixels of value 255, each
// reached pixel (the seed always) set to 128 and kept in points (x, y pairs;
// capacity points). The count, and the rounded mean position when asked.
void eyeMaskFloodFill(uint8_t* plane, int32_t stride, int32_t width, int32_t height, int32_t seedX, int32_t seedY,
                      int32_t* points, int32_t capacity, int32_t* count, int32_t mean[2]);

// The skin map of the face reduced by s (values 0..255: skin likelihood on
// skin, 255 in open background, 0 in holes enclosed by skin) and the two
// eye masks at 1/s of their boxes. ENGINE_NOTHING_TO_DO without a skin
// sample, ENGINE_ERR_NO_MEMORY.
[[nodiscard]] EngineStatus eyeSmoothBuildMasks(memCtx ctx, const EngineImage* in, const int32_t faceBox[4], int32_t s,
                                               const int32_t box1[4], const int32_t box2[4], MaskPlane* mask1,
                                               MaskPlane* mask2);

// One eye mask from the reduced colour image (packed Y, Cb, Cr) and skin map;
// offset: the mask's top-left in them. The mask arrives allocated at its size.
[[nodiscard]] EngineStatus eyeSmoothFeatherMask(memCtx ctx, const EngineImage* colour, const MaskPlane* skinMap,
                                                const int32_t offset[2], MaskPlane* mask, int32_t s);

// Detail boost and block smoothing of one eye box in place; view: the image
// moved to the box's corner. Nothing for an empty mask.
[[nodiscard]] EngineStatus smoothEyeRegions(memCtx ctx, EngineImage* view, int32_t amount, const MaskPlane* mask,
                                            int32_t s);

// Eye-area enhancement of one face: face box (left, top, right, bottom),
// orientation 1..4, eye centres (x1, y1, x2, y2), amount.
[[nodiscard]] EngineStatus eyeSmoothCore(memCtx ctx, const EngineImage* in, const int32_t faceBox[4],
                                         int32_t orientation, const int32_t eyes[4], int32_t amount, EngineImage* out);
// Eye boxes (left, top, right, bottom) from four landmark points per eye
// (x, y pairs, the first eye's four points first): each the points' bounding
// box with left and top rounded down and right and bottom up to multiples of
// 4, grown by min(32, (min(w, h) / 32 + 3) rounded down to a multiple of 4)
// for the face box's w x h, and clipped to the face box. ENGINE_ERR_NO_POINTS
// without points, ENGINE_ERR_NULL_ARG without a face box or outputs,
// ENGINE_ERR_INVALID_STATE when a box leaves the face box; the outputs are
// written only on success.
[[nodiscard]] EngineStatus eyeBoxesFromContours(const int32_t faceBox[4], const int32_t* points, int32_t box1[4],
                                                int32_t box2[4]);
