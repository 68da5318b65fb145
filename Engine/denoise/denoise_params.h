// The per-run parameter block and the mode table of the noise reduction.
#pragma once

#include "engine_core.h"

struct DenoiseScratch;
struct WorkPool;

// One channel's settings as the handle keeps them (slider units) with the
// per-level offsets; level 0 is the finest pyramid level.
struct DenoiseChannelSettings {
    int32_t smoothness;
    int32_t strength;
    int32_t detail;
    int32_t smoothnessOffset[4];
    int32_t strengthOffset[4];
    int32_t detailOffset[4];
};

// Built by each run from the handle's settings and read by the tile pipeline
// and, through the per-call filter arguments, the patch filter. Gains are Q8.
struct DenoiseParams {
    uint32_t lumaSmoothness[4];
    int32_t lumaStrength[4];
    int32_t lumaDetail[4];
    uint32_t chromaSmoothness[4];
    int32_t chromaStrength[4];
    int32_t chromaDetail[4];
    int32_t lumaLevels;     // 2..4
    int32_t chromaLevels;   // 0..4, 0 = chroma not filtered
    uint8_t lumaKernels[4]; // patch-filter kernel byte per level, 0 = not filtered
    uint8_t chromaKernels[4];
    uint32_t floorFlag;     // modes 16 and 17
    DenoiseScratch* scratch;
    WorkPool* pool;
};

// Kernel bytes of one mode code and the detail gains it pins to 256.
struct DenoiseModeEntry {
    uint8_t luma[4];
    uint8_t chroma[4];
    uint8_t lumaDetailOverride;   // bit l: luma detail gain of level l forced to 256
    uint8_t chromaDetailOverride;
};

// The mode table: codes 8..15 and above 19 give all-zero bytes (nothing filtered).
DenoiseModeEntry denoiseModeEntry(uint32_t modeCode);

// Q8 conversions of one setting plus its level offset.
uint32_t denoiseSmoothnessQ8(int32_t value); // s*s*256/2500, 0 for s < 0
int32_t denoiseStrengthQ8(int32_t value);    // value*256/100
int32_t denoiseDetailQ8(int32_t value);      // 256 + value*256/100

// Fills the twelve gains of each channel from the settings; levels, kernels,
// scratch and pool are left for the run; the floor flag starts at 0.
void denoiseBuildParams(DenoiseParams* p, const DenoiseChannelSettings* luma,
                        const DenoiseChannelSettings* chroma);

// Kernel bytes and detail overrides of the mode applied to a block whose level
// counts are set: the coarsest level in use takes the level-3 byte.
void denoiseApplyMode(DenoiseParams* p, uint32_t modeCode);
