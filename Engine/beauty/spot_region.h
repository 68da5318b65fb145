// Region retouch helpers (the entry point, regionRetouchRun, is in spots.h).
#pragma once

#include "engine_core.h"

#include <cstdint>

// Works on a mask of region labels laid over a luma plane: one group of functions measures and
// rewrites labels, the other changes the level plane under a label or a weight plane. Those two
// level functions report an EngineStatus; the relabelling ones return nothing.
int32_t maskLabelMeanLuma(const SamplePlane* luma, const MaskPlane* labels, uint32_t label);
void maskRelabelBright(const SamplePlane* luma, MaskPlane* labels, uint32_t from, uint8_t to, int32_t threshold);
void maskRelabelByLuma(const SamplePlane* luma, MaskPlane* labels, uint32_t from, uint8_t above, int32_t threshold,
                       uint8_t other);
bool maskNeighbourVote(const MaskPlane* labels, uint32_t skinLabel, uint32_t label);
int32_t maskBinarize(MaskPlane* plane, int32_t threshold);
EngineStatus regionFlattenLabel(memCtx ctx, SamplePlane* level, const MaskPlane* labels, uint32_t label);
EngineStatus regionBlend(const uint8_t* weight, int32_t weightStride, SamplePlane* level, const uint8_t* saved,
                         int32_t savedStride, int32_t strength);
