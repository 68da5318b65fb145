// AVX2 blocks of 32 pixels for the hot colour converters (x86 only); callers
// check engineCpuHasAvx2() first and finish rows with the portable forms.
#pragma once

#include <cstdint>

#include "engine_kit.h"

#if defined(__x86_64__) || defined(__i386__)
#define LUSTREL_COLOUR_AVX2 1
// blocks of 32 pixels: 96 bytes of B,G,R to 64 bytes of Y0 U Y1 V.
void bgrToYuy2Avx2(const uint8_t* src, uint8_t* dst, uint32_t blocks);
void yuy2ToBgrAvx2(const uint8_t* src, uint8_t* dst, uint32_t blocks);
// Two rows of blocks of 32 pixels to two luma rows and 16 U, 16 V per block.
void bgrToI420Avx2(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
                   uint32_t blocks);
void i420ToBgrAvx2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst, uint32_t blocks);
#else
#define LUSTREL_COLOUR_AVX2 0
#endif
