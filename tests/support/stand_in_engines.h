#pragma once
// Stand-in engine tables for tests of the wrappers' callers: every call
// succeeds and changes nothing, and the handles are never dereferenced. A
// test copies one and replaces the calls it drives or watches.
#include "IQDenoiseEngine.h"
#include "IQLomoEngine.h"

// Noise filter: no progress hook, so runs go through process().
inline IQDenoiseOps quietDenoiseOps()
{
    return IQDenoiseOps{
        [](DenoiseContext** out) {
            *out = reinterpret_cast<DenoiseContext*>(0x30);
            return 0;
        },
        [](DenoiseContext*) {},
        [](DenoiseContext*, int32_t) { return 0; },
        [](DenoiseContext*, int32_t) { return 0; },
        [](DenoiseContext*, int32_t) { return 0; },
        [](DenoiseContext*, int32_t) { return 0; },
        [](DenoiseContext*, int32_t) { return 0; },
        [](DenoiseContext*, const OffscreenImage*, uint8_t*) { return 0; },
        [](DenoiseContext*, const uint8_t*) { return 0; },
        [](DenoiseContext*, const OffscreenImage*, OffscreenImage*) { return 0; },
        nullptr,
    };
}

// Adjustment chain.
inline IQLomoOps quietLomoOps()
{
    return IQLomoOps{
        [](uint8_t*, int, int, int, int, int) { return 1; },
        [](BrightnessContext** out) {
            *out = reinterpret_cast<BrightnessContext*>(0x10);
            return 0;
        },
        [](BrightnessContext*, uint8_t*, int, int, int) { return 0; },
        [](BrightnessContext*, int, uint8_t*, int, int, int) { return 0; },
        [](BrightnessContext*) { return 0; },
        [](WhiteBalanceContext** out) {
            *out = reinterpret_cast<WhiteBalanceContext*>(0x20);
            return 0;
        },
        [](WhiteBalanceContext*, int, int, uint8_t*, int, int, int) { return 0; },
        [](WhiteBalanceContext*) { return 0; },
        [](uint8_t*, int, int, int) { return 1; },
        [](uint8_t*, int, int, int) { return 1; },
        [](uint8_t*, int, int, int, uint8_t, uint8_t, uint8_t, int, int) { return 1; },
        [](const uint8_t*, int, int, int, uint8_t*, double, int) { return 1; },
        [](const uint8_t*, int, int, int, uint8_t*, int) { return 1; },
        [](uint8_t*, int, int, int, int) { return 1; },
    };
}
