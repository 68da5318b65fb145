// The beautify engine's handle: creation, destruction and the settings helpers.
#include "beauty_engine.h"

#include "beauty_utils.h"
#include "face_align.h"

#include <cstring>

// Builds and tears down the engine record and converts its settings between two section orders.
// beautyCreate hands the record out before its two tables are allocated, so after a later failure
// *out is still set and the caller still owns it. beautyDestroy releases what hangs on the record
// first and the record last, since the memory context is read from it.
EngineStatus beautyCreate(memCtx ctx, const void* options, BeautyEngine** out)
{
    if (!out)
        return ENGINE_ERR_NULL_ARG;
    BeautyEngine* e = static_cast<BeautyEngine*>(memAlloc(ctx, int32_t(sizeof(BeautyEngine))));
    *out = e;
    if (!e)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(e, 0, sizeof *e);
    e->mem = ctx;
    e->variant = 1;
    e->givenAngle = -1;
    // Copies the full size of the options array, so the caller must supply at least five
    // pointer-sized values.
    if (options)
        std::memcpy(e->options, options, sizeof e->options);
    const int32_t tableBytes = int32_t(sizeof(KeypointGroups)) * BEAUTY_MAX_FACES;
    e->keypoints = static_cast<KeypointGroups*>(memAlloc(ctx, tableBytes));
    if (!e->keypoints)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(e->keypoints, 0, size_t(tableBytes));
    e->reserved = static_cast<uint8_t*>(memAlloc(ctx, BEAUTY_RESERVED_BYTES));
    if (!e->reserved)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(e->reserved, 0, BEAUTY_RESERVED_BYTES);
    return ENGINE_OK;
}

EngineStatus beautyDestroy(BeautyEngine* e)
{
    if (!e)
        return ENGINE_OK;
    if (e->keypoints) {
        // The contents of each record go before the table that holds them.
        for (int32_t i = 0; i < BEAUTY_MAX_FACES; ++i)
            keypointGroupsFree(e->mem, &e->keypoints[i]);
        memFree(e->mem, e->keypoints);
    }
    memFree(e->mem, e->reserved);
    for (int32_t i = 0; i < BEAUTY_MAX_FACES; ++i) {
        beautyFaceDestroy(e->faces[i]);
        e->faces[i] = nullptr;
    }
    if (e->aligner)
        lmDestroy(e->mem, &e->aligner);
    memFree(e->mem, e->combinedMask);
    for (BeautyScratch& s : e->scratch)
        beautyScratchFree(e->mem, &s);
    memFree(e->mem, e);
    return ENGINE_OK;
}

void beautyMergeSwitch(uint8_t* engineSwitches, const uint8_t* callerSwitches, int32_t face)
{
    if (!engineSwitches || !callerSwitches || face < 0 || face >= BEAUTY_MAX_FACES)
        return;
    const uint8_t mine = engineSwitches[face], theirs = callerSwitches[face];
    // A failure recorded by the engine outranks the caller's wish; otherwise only plain on or off
    // is taken over.
    if (mine == FEATURE_FAILED || mine == FEATURE_NO_LAYOUT)
        return;
    if (theirs == FEATURE_ON || theirs == FEATURE_OFF)
        engineSwitches[face] = theirs;
}

// Matches listed angles exactly: 330 gives 1, but 45, 360 and -30 give 0.
int32_t beautyOrientationOfAngle(int32_t a)
{
    switch (a) {
    case 330: case 0: case 30: return 1;
    case 60: case 90: case 120: return 2;
    case 150: case 180: case 210: return 4;
    case 240: case 270: case 300: return 3;
    default: return 0;
    }
}

BeautySettingsSection* beautyMarkSection(BeautyMarkForm* m, int32_t k)
{
    if (k < 0 || k >= BEAUTY_SECTION_COUNT)
        return nullptr;
    if (k < 9)
        return &m->head[k];
    if (k == 9)
        return &m->tone;
    if (k == 10)
        return &m->unused;
    // Section 11 is tail[0]. Sections 9 and 10 are picked by name above because the form stores
    // them in swapped order.
    return &m->tail[k - 11];
}

void beautySettingsToMarkForm(const BeautySettings* s, BeautyMarkForm* m)
{
    // Also clears the extra switches, which no section copy fills.
    std::memset(m, 0, sizeof *m);
    for (int32_t k = 0; k < BEAUTY_SECTION_COUNT; ++k)
        *beautyMarkSection(m, k) = s->section[k];
}

void beautySettingsFromMarkForm(const BeautyMarkForm* m, BeautySettings* s)
{
    // The cast only serves the shared accessor; the form is read, not changed.
    BeautyMarkForm* mm = const_cast<BeautyMarkForm*>(m);
    for (int32_t k = 0; k < BEAUTY_SECTION_COUNT; ++k)
        s->section[k] = *beautyMarkSection(mm, k);
}
