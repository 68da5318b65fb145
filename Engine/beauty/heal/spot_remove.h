// Spot healing over a detected label map (used by spotRemove).
#pragma once

#include "engine_core.h"

#include <cstdint>

// The detector's label plane at its normalised size.
struct SpotLabelView {
    uint8_t* data;
    int32_t stride;
    int32_t width;
    int32_t height;
};

// Heals every spot (100) of the label view inside view (the destination
// restricted to the grown face box); spots found are relabelled 80.
[[nodiscard]] EngineStatus spotHealAll(memCtx ctx, EngineImage* view, const SpotLabelView* labels, const uint16_t* cost,
                                       int32_t costStride);
// Grows `label` by a kw x kh window into skin (255) only; the border ring becomes 255.
[[nodiscard]] EngineStatus spotDilateLabel(memCtx ctx, uint8_t* plane, int32_t stride, int32_t w, int32_t h, int32_t kw,
                                           int32_t kh, uint8_t label);
