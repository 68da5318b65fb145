// Region retouch helpers (the entry point, regionRetouchRun, is in spots.h).
#pragma once

#include "engine_core.h"

#include <cstdint>

int32_t maskLabelMeanLuma(const SamplePlane* luma, const MaskPlane* labels, uint32_t label);
void maskRelabelBright(const SamplePlane* luma, MaskPlane* labels, uint32_t from, uint8_t to, int32_t threshold);
void maskRelabelByLuma(const SamplePlane* luma, MaskPlane* labels, uint32_t from, uint8_t above, int32_t threshold,
                       uint8_t other);
bool maskNeighbourVote(const MaskPlane* labels, uint32_t skinLabel, uint32_t label);
int32_t maskBinarize(MaskPlane* plane, int32_t threshold);
[[nodiscard]] EngineStatus regionFlattenLabel(memCtx ctx, SamplePlane* level, const MaskPlane* labels, uint32_t label);
[[nodiscard]] EngineStatus regionBlend(const uint8_t* weight, int32_t weightStride, SamplePlane* level,
                                       const uint8_t* saved, int32_t savedStride, int32_t strength);

// Connected components of the non-zero pixels of the box of interest; a pixel
// of a component that does not touch the box's border becomes newLabel when
// its luma sample exceeds threshold and its value is 0 or at least 64.
// -201 without memory.
[[nodiscard]] EngineStatus maskRelabelBrightSmall(memCtx ctx, MaskPlane* labels, const SamplePlane* luma,
                                                  uint8_t newLabel, int32_t threshold);
// True when the rim of the label's pixels is darker than they are by more
// than 6 on average, unless the rim is busy (mean Laplacian of 32 or more);
// also true when every pixel is a rim pixel or the box has no inside.
bool maskRegionBrighterThanRim(const MaskPlane* labels, int32_t label, const SamplePlane* luma);
// Boundary pixels of the label inside the box shrunk by one become newLabel;
// the box of interest then shrinks by one on each side. -201 without memory.
[[nodiscard]] EngineStatus maskMarkBoundary(memCtx ctx, MaskPlane* labels, int32_t label, uint8_t newLabel);
