// Per-pixel BT.601 arithmetic shared by the colour converters, and the plain
// reference forms of the converters that have faster row forms (tests check
// both give identical bytes).
#pragma once

#include "engine_core.h"
#include "engine_kit.h"

// Forward conversion of one pixel: Y, and the chroma offsets in Q15.
struct YccQ15 {
    int32_t Y, cbq, crq;
};

static inline YccQ15 yccForward(int32_t r, int32_t g, int32_t b)
{
    const int32_t yq = 9798 * r + 19235 * g + 3736 * b;
    const int32_t y7 = yq >> 8;
    return YccQ15{(yq + 16384) >> 15, ((128 * b - y7) * 18492) >> 7, ((128 * r - y7) * 23372) >> 7};
}

// Rounded, offset and clamped chroma of one pixel.
static inline int32_t chromaOf(int32_t q)
{
    return clamp255(((q + 16384) >> 15) + 128);
}

// Backward conversion into B, G, R bytes.
static inline void yccToBgr(int32_t Y, int32_t Cb, int32_t Cr, uint8_t* bgr)
{
    const int32_t u = Cb - 128, v = Cr - 128, y = 32768 * Y + 16384;
    bgr[2] = uint8_t(clamp255((y + 45941 * v) >> 15));
    bgr[1] = uint8_t(clamp255((y - 11277 * u - 23401 * v) >> 15));
    bgr[0] = uint8_t(clamp255((y + 58065 * u) >> 15));
}

void bgrToYuy2Ref(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                  uint32_t height);
void yuy2ToBgrRef(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                  uint32_t height);
void bgrToI420Ref(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
                  uint32_t width, uint32_t height);
void i420ToBgrRef(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
                  uint32_t width, uint32_t height);
