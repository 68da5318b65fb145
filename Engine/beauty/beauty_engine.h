// The beautify engine's record (private to the engine's sources and tests).
#pragma once

#include "beauty.h"

struct LandmarkAligner;

// A work record of the engine: five buffers from the engine's memory context
// (none is filled today; beautyDestroy frees them).
struct BeautyScratch {
    void* buffer[5];
};
constexpr int32_t BEAUTY_SCRATCH_RECORDS = 16;

struct BeautyEngine {
    memCtx mem;
    int32_t faceCount;                          // faces of the last analysis, 0..32
    FaceBox boxes[BEAUTY_MAX_FACES];
    int32_t rollAngles[BEAUTY_MAX_FACES];
    int32_t orientation[BEAUTY_MAX_FACES];      // 1..4, or 0 for other angles
    OffscreenImage source;                      // record of the last analysed image
    OffscreenImage tracking;                    // record the landmark step compares against
    int32_t variant;                            // handed to every face context; 1
    LandmarkSet sets[BEAUTY_MAX_FACES];
    uint8_t* combinedMask;                      // merged skin mask, built only on request
    uint32_t statusBits;                        // bit 4 << 4i: the analysis of face i (below 8) failed
    uint8_t failed[BEAUTY_MAX_FACES];           // the analysis of face i failed (every face)
    LandmarkPoint saved[LANDMARK_SLOTS];
    LandmarkAligner* aligner;
    int32_t givenAngle;                         // -1: the given-points road is off
    int32_t givenDx, givenDy;
    int32_t mirror, mirrorAxis;
    uint32_t analysisFlags;
    uint32_t contextFlags;
    BeautySettings settings[BEAUTY_MAX_FACES];
    int32_t reportedCount;
    KeypointGroups* keypoints;                  // 32 records
    uint8_t* reserved;                          // 768 zero bytes
    BeautyFace* faces[BEAUTY_MAX_FACES];
    uintptr_t options[5];
    int32_t reservedValue;                      // stored by beautySetEngineReserved, read by nothing
    BeautyScratch scratch[BEAUTY_SCRATCH_RECORDS];
};

// The marking copy of a settings record: the same sections with the skin-tone
// section and the unused one in swapped order, and twelve further switch
// arrays after the skin-tone section that are not copied back.
struct BeautyMarkForm {
    BeautySettingsSection head[9];      // sections 0..8
    BeautySettingsSection unused;       // section 10
    BeautySettingsSection tone;         // section 9
    FeatureSwitch extra[12][BEAUTY_MAX_FACES];
    BeautySettingsSection tail[5];      // sections 11..15
};
void beautySettingsToMarkForm(const BeautySettings* s, BeautyMarkForm* m);
void beautySettingsFromMarkForm(const BeautyMarkForm* m, BeautySettings* s);
// The section record of a mark form by section number.
BeautySettingsSection* beautyMarkSection(BeautyMarkForm* m, int32_t section);
