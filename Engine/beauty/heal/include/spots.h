// Blemish removal and region retouch: the entry points the beautify driver
// calls per face. Both work in place on the caller's pixels and keep no state.
#pragma once

#include "engine_core.h"

#include <cstdint>

// Finds the blemishes of the faces (F boxes left, top, right, bottom with
// right and bottom exclusive; the driver passes F = 1) and heals each from
// the smoothest neighbouring patch of skin. skinMask: the face's low-resolution
// skin mask (scale = image width / mask width). landmarks: F sets of 16 points
// in the order eye 1 corners (2), eye 2 corners (2), brow 1 ends (2), brow 2
// ends (2), mouth corner, upper lip, mouth corner, lower lip, nose point, the
// two contour points, chin; they are rewritten into the detector's normalised
// coordinates. src is copied into dst (the same image is allowed) before the
// first spot is healed; a face of at most 150 pixels both ways leaves dst alone
// and returns 0. Statuses: -2 (F < 1, missing arguments), -701 (an eye or nose
// shape outside the face), -101 (a layout without a luma path), -201, and the
// healing statuses.
[[nodiscard]] EngineStatus spotRemove(memCtx ctx, const EngineImage* src, const int32_t faceBoxes[][4],
                                      const MaskPlane* skinMask, const EngineImage* dst, LandmarkRef* landmarks,
                                      int32_t F);

// Evens out bright patches of the face's skin in place. skinRegion: the face's
// skin mask (or its crop around the face); strength and level as the user set
// them (nothing happens below 1); points: the face's landmarks (4, 16 or 95;
// the mouth is left out). Statuses: -1003 empty skin region, -101 a layout
// without a luma path, -2 a working size of 0, -201.
[[nodiscard]] EngineStatus regionRetouchRun(memCtx ctx, const EngineImage* image, const MaskPlane* skinRegion,
                                            int32_t strength, int32_t level, const LandmarkPoint* points,
                                            int32_t pointCount);
