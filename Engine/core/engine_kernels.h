// Per-sample reference forms of the pyramid kernels. The public kernels work
// a row at a time so the compiler can vectorise them; tests check that both
// give identical bytes.
#pragma once

#include "engine_core.h"

void pyrReduce8Ref(const uint8_t* src, int32_t srcStride, int32_t srcWidth, int32_t srcHeight, int32_t x0,
                   int32_t x1, int32_t y0, int32_t y1, uint8_t* dst, int32_t dstStride);
// mode 0: expand into dst; 1: difference in place; 2: reconstruct in place.
void pyrExpandFamilyRef(int mode, uint8_t* dst, int32_t dstStride, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                        const uint8_t* child, int32_t childStride, int32_t childWidth, int32_t childHeight);

// Pixel pairs of a packed 4:2:2 row to Y, U, V planes and back; order gives
// the byte positions of Y0, U, Y1 and V within each 4-byte pair.
void convPair422Planar(const int order[4], uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride,
                       uint8_t* u, int32_t uStride, uint8_t* v, int32_t vStride, int32_t width, int32_t height,
                       int32_t direction);
void convPair422PlanarRef(const int order[4], uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride,
                          uint8_t* u, int32_t uStride, uint8_t* v, int32_t vStride, int32_t width, int32_t height,
                          int32_t direction);
