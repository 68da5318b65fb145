// The noise-reduction handle.
#pragma once

#include "denoise_params.h"
#include "denoise_tiles.h"
#include "noise_profile.h"

// Histograms gathered region by region until the estimate is finished.
struct DenoiseEstimateState {
    NoiseHistogramSet hist;
};

struct DenoiseContext {
    memCtx mem;
    void* reserved;
    WorkPool* pool;
    bool callingThreadOnly;        // runs leave the pool idle
    NoiseProfileStore stored;      // plane count 0: no profile, runs estimate
    uint8_t* profileBuffer;        // the handle's serialised copy (4096 bytes)
    uint32_t modeCode;             // default 6
    DenoiseChannelSettings luma;
    DenoiseChannelSettings chroma;
    int32_t lumaLevels;            // of the last run
    int32_t chromaLevels;
    DenoiseScratch scratch;        // ends with the working profile
    DenoiseEstimateState* estimate; // region-wise estimation in progress, or null
};
