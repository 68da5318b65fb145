// Pixel kernels under the tile pipeline: the 2x reduce and expand between
// pyramid levels, the in-place detail and rebuild steps, band arithmetic and
// the conversions between packed layouts and tile planes. Where the engine
// core already has the same arithmetic these forward to it.
#pragma once

#include "engine_core.h"

// Coarser samples of the region [x0, x1) x [y0, y1) from the finer plane (W x H):
// 1-2-1 by 1-2-1 with edge samples mirrored. Nothing unless code is 16.
[[nodiscard]] EngineStatus denoiseReduce2x(memCtx ctx, const uint8_t* finer, int32_t stride, int32_t W, int32_t H,
                                           int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t* coarser,
                                           int32_t coarserStride, uint32_t code);
// Finer samples of the region from the coarser plane's expansion.
void denoiseExpand2x(uint8_t* finer, int32_t stride, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                     const uint8_t* coarser, int32_t coarserStride, int32_t coarserWidth, int32_t coarserHeight,
                     uint32_t code);
// Level -> signed detail clamp(s - E, -128, 127), in place.
[[nodiscard]] EngineStatus denoiseDetailInPlace(memCtx ctx, uint8_t* level, int32_t stride, int32_t x0, int32_t x1,
                                                int32_t y0, int32_t y1, const uint8_t* coarser, int32_t coarserStride,
                                                int32_t coarserWidth, int32_t coarserHeight, uint32_t code);
// Signed detail -> level clamp(d + E, 0, 255), in place.
[[nodiscard]] EngineStatus denoiseRebuildInPlace(memCtx ctx, uint8_t* level, int32_t stride, int32_t x0, int32_t x1,
                                                 int32_t y0, int32_t y1, const uint8_t* coarser, int32_t coarserStride,
                                                 int32_t coarserWidth, int32_t coarserHeight, uint32_t code);

// The reduce and the expand with their regions given as absolute rectangles
// {x0, y0, x1, y1} in the coordinates of each plane's level.
// Reduce: the finer plane holds finerRect with its data at the rectangle's
// top-left (which must lie at even coordinates); the coarser samples of
// coarserRect are written into `coarser`, whose data is coarser position
// coarserOrigin. Edge samples of finerRect are mirrored as in denoiseReduce2x.
// -102 for a finer rectangle starting at odd coordinates, else 0.
[[nodiscard]] EngineStatus denoiseReduce2xRect(memCtx ctx, const uint8_t* finer, int32_t finerStride,
                                               const int32_t finerRect[4], uint8_t* coarser, int32_t coarserStride,
                                               const int32_t coarserRect[4], const int32_t coarserOrigin[2],
                                               uint32_t code);
// Expand: the finer samples of finerRect are written into `finer`, whose data
// is finer position finerOrigin; the coarser plane holds coarserRect with its
// data at the rectangle's top-left.
void denoiseExpand2xRect(uint8_t* finer, int32_t finerStride, const int32_t finerRect[4],
                         const int32_t finerOrigin[2], const uint8_t* coarser, int32_t coarserStride,
                         const int32_t coarserRect[4], uint32_t code);

void bandSubtract(const uint8_t* a, int32_t aStride, const uint8_t* b, int32_t bStride, uint8_t* out,
                  int32_t outStride, int32_t width, int32_t height);
void bandAdd(const uint8_t* a, int32_t aStride, const uint8_t* d, int32_t dStride, uint8_t* out, int32_t outStride,
             int32_t width, int32_t height);
// out = clamp((v * gain + 128) >> 8, -128, 127); out may be the band itself.
// A gain of 256 leaves out as it is.
void bandGain(const uint8_t* band, int32_t bandStride, uint8_t* out, int32_t outStride, int32_t width,
              int32_t height, int32_t gain);
uint32_t bandAbsSum(const uint8_t* band, int32_t stride, int32_t width, int32_t height);

// Packed Y0 U Y1 V <-> Y (full size) and U, V at half width and half height.
// Import (direction 1) takes the chroma of the first row of each pair; export
// (0) writes it into both rows. A last odd row is not processed.
void convYuyvPlanar420(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u,
                       int32_t uStride, uint8_t* v, int32_t vStride, int32_t width, int32_t height,
                       int32_t direction);
// Packed 3-byte pixels <-> three planes; both codes must be 16.
void convPacked3Planar(uint8_t* packed, int32_t packedStride, uint32_t packedCode, uint8_t* p0, int32_t s0,
                       uint8_t* p1, int32_t s1, uint8_t* p2, int32_t s2, uint32_t planeCode, int32_t width,
                       int32_t height, int32_t direction);
// Packed Y0..Y7 U0..U3 V0..V3 groups <-> planes, and its luma-only form.
void convBlock8Planar(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u,
                      int32_t uStride, uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction);
void convBlock8Luma(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, int32_t width,
                    int32_t height, int32_t direction);
// One channel at byte (x * step + offset) * bytes per sample of each row <-> a plane;
// -701 for samples other than 8 or 16 bits.
[[nodiscard]] EngineStatus channelStepCopy(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride,
                                           int32_t width, int32_t height, int32_t step, int32_t offset, uint32_t code,
                                           int32_t direction);
