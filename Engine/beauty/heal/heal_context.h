// Healing context: a handle-based interface that clones a target patch into
// every 4-connected component of a mask and blends it into a destination
// image with the healing solver, channel by channel.
#pragma once

#include "engine_core.h"
#include "heal_solver.h"

#include <cstdint>

// Pixel-format numbering of the healing interface (see healImageFromView).
typedef int32_t HealFormat;

// An EngineImage whose layout field holds a HealFormat.
typedef EngineImage HealImage;

struct HealContext {
    memCtx ctx;
    EngineImage maskView;
    EngineImage targetView;
    MaskPlane region;
    int32_t mode; // 0 full resolution, 1 sub-sampled, other: copy without solving
    int32_t sx;
    int32_t sy;
    int32_t iterations;
    RegionGrid grid;
    SamplePlane feather;
    int32_t coarseIterations;
};

[[nodiscard]] EngineStatus healCreate(memCtx ctx, int32_t mode, HealContext** out);
[[nodiscard]] EngineStatus healSetImage(HealContext* hc, const HealImage* image);
[[nodiscard]] EngineStatus healSetMask(HealContext* hc, const HealImage* mask);
// The two trailing arguments are accepted and not read.
[[nodiscard]] EngineStatus healRun(HealContext* hc, const HealImage* src, int32_t x, int32_t y, HealImage* dst,
                                   int32_t reserved0, void* reserved1);
void healDestroy(HealContext* hc);
[[nodiscard]] EngineStatus healSetCoarseIterations(HealContext* hc, int32_t n);

void healImageFromView(EngineImage* out, const HealImage* in);
HealFormat healFormatFromLayout(LayoutCode layout);
[[nodiscard]] EngineStatus spotHealRegion(HealContext* hc, const EngineImage* src, int32_t x, int32_t y,
                                          EngineImage* dst);
[[nodiscard]] EngineStatus healCtxSetCoarse(HealContext* hc, int32_t n);
void chromaFactors(LayoutCode layout, int32_t* mx, int32_t* my);
[[nodiscard]] EngineStatus healMaskToPlane(EngineImage* maskView, MaskPlane* out);
[[nodiscard]] EngineStatus healChannelToPlane(const EngineImage* view, SamplePlane* plane, int32_t channel);
[[nodiscard]] EngineStatus healPlaneToChannel(EngineImage* view, const SamplePlane* plane, int32_t channel);
