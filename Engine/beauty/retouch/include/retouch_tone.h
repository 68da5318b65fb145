// Skin colour operations: whitening towards a reference skin colour, the
// skin tone curve and tint, skin brightening, and the pieces they share
// (full-resolution bands of the skin mask, band jobs, Bezier ramp tables).
#pragma once

#include "beauty_face.h"

#include <cstdint>

struct RampPoint {
    int32_t x;
    int32_t y;
};

// Table of a quadratic Bezier curve from (0, 0) through p1 to p2, as y over x,
// gaps filled linearly. ENGINE_ERR_NULL_ARG for a null table.
[[nodiscard]] EngineStatus rampLut(memCtx ctx, const void* unused, RampPoint p1, RampPoint p2, int32_t lut[256]);

// A band of the low-resolution skin mask at full resolution: rect = x1, y1, x2,
// y2 in mask pixels (exclusive ends), n = the mask scale; out is written from
// its first row and column, fading the mask out beyond its last column and
// row (and below the mask for an empty row range).
[[nodiscard]] EngineStatus maskUpsampleBand(memCtx ctx, const MaskPlane* skin, const int32_t rect[4], int32_t n,
                                            MaskPlane* out);

// Reference skin colour (R << 16 | G << 8 | B) of the largest face.
uint32_t skinReferenceColour(const BeautyFace* face, const EngineImage* img);
// Whitening of the pixels of dst (src describes the same pixels) under a band
// mask with one byte per pixel.
[[nodiscard]] EngineStatus skinWhitenRefKernel(memCtx ctx, const EngineImage* src, EngineImage* dst,
                                               const MaskPlane* bandMask, int32_t a, int32_t b, uint32_t reference);
// Reference colour, then the whitening band by band.
[[nodiscard]] EngineStatus skinWhitenRefRun(BeautyFace* face, EngineImage* src, EngineImage* dst);

// Bilinear weights of an n x n cell, four i32 per entry ((n-r)(n-c), c(n-r),
// r(n-c), rc); from memAlloc, released with memFree; null when it cannot be had.
int32_t* bilinearWeightTable(memCtx ctx, int32_t n);

// Tone curve tables.
int32_t toneCurveLift(int32_t amount, uint8_t lut[256]);
void toneCurvePivot(uint8_t p, uint8_t lut[256]);
// Tint strength of a tint amount (0 below amount 16).
int32_t skinTintStrength(int32_t amount);
[[nodiscard]] EngineStatus skinToneCurveApply(memCtx ctx, const EngineImage* src, EngineImage* dst,
                                              const MaskPlane* bandMask, int32_t amount);
// The tint colour (r | g << 8 | b << 16) as the Y << 16 | Cb << 8 | Cr target the tint moves towards.
uint32_t skinTintTarget(uint32_t colour);
void skinTintKernel(uint8_t* data, int32_t pitch, const uint8_t* mask, int32_t maskStride, int32_t width,
                    int32_t height, int32_t strength, uint32_t target);
[[nodiscard]] EngineStatus skinTintApply(const EngineImage* src, EngineImage* dst, const MaskPlane* bandMask,
                                         int32_t strength, uint32_t colour);
// Entries off the retouch path. skinTintPlain runs skinTintKernel when strength
// is not 0 and returns 0 (ctx is not consulted). skinTintChecked: -2 when the
// destination's size differs from the source's, 0 when strength < 1, else the
// status of skinTintApply (the first argument is not consulted).
[[nodiscard]] EngineStatus skinTintPlain(memCtx ctx, uint8_t* data, int32_t pitch, const uint8_t* mask,
                                         int32_t maskStride, int32_t width, int32_t height, int32_t strength,
                                         uint32_t target);
[[nodiscard]] EngineStatus skinTintChecked(memCtx ctx, const EngineImage* src, EngineImage* dst,
                                           const MaskPlane* bandMask, int32_t strength, uint32_t colour);
// Whitening, tone curve and tint under the upsampled skin mask.
[[nodiscard]] EngineStatus skinToneRun(BeautyFace* face, EngineImage* src, EngineImage* dst);

// Skin brightening of packed Y0 U Y1 V images under the bilinearly sampled mask.
[[nodiscard]] EngineStatus skinBrightenKernel(memCtx ctx, uint8_t* data, int32_t pitch, const MaskPlane* skin,
                                              const int32_t box[4], int32_t n, int32_t amount);
[[nodiscard]] EngineStatus skinBrightenKernelAlt(memCtx ctx, uint8_t* data, int32_t pitch, const MaskPlane* skin,
                                                 const int32_t box[4], int32_t n, int32_t amount);
[[nodiscard]] EngineStatus skinBrightenBand(memCtx ctx, EngineImage* src, const EngineImage* dst, const MaskPlane* skin,
                                            int32_t n, int32_t amount);
[[nodiscard]] EngineStatus skinBrightenRun(BeautyFace* face, EngineImage* src, EngineImage* dst);
[[nodiscard]] EngineStatus skinBrightenRunAlt(BeautyFace* face, EngineImage* src, EngineImage* dst);

// Combined whitening and tint in one pass under the bilinearly sampled skin
// mask (nothing in the driver calls it). g: Q8 lift gain (whitening amount
// a * 96 / 50, at most 256); strength: tint strength; colour: tint colour
// packed r | g << 8 | b << 16; pull: blue-difference pull (0 in every caller).
// Image pixel (x, y) of the views lies over mask pixel (x / s, y / s); the
// mask's region of interest bounds the sampling (mask coordinates as
// planeTrimBox gives them: data column = column - roiLeft, likewise rows). A
// region of interest outside the plane gives ENGINE_ERR_NULL_ARG; one below
// 2 x 2 mask pixels leaves the image as it is. The packed and planar 4:2:2
// and 4:2:0 layouts are walked in pixel pairs (chroma tinted once per sample);
// every other layout, and any layout with a non-zero pull, pixel by pixel.
int32_t skinCombinedGain(int32_t whitenAmount);
[[nodiscard]] EngineStatus skinToneCombinedKernel(memCtx ctx, const EngineImage* src, EngineImage* dst,
                                                  const MaskPlane* skin, int32_t s, int32_t g, int32_t pull,
                                                  int32_t strength, uint32_t colour);
// The three-plane 4:2:0 case of the kernel, in place on view: box = the window
// in mask pixels (x1, y1, x2, y2, exclusive ends); target = Yt << 16 | Cbt << 8 | Crt.
[[nodiscard]] EngineStatus skinToneCombinedPlanar(memCtx ctx, EngineImage* view, const int32_t box[4],
                                                  const MaskPlane* skin, int32_t s, int32_t g, int32_t strength,
                                                  uint32_t target);
[[nodiscard]] EngineStatus skinToneCombinedBands(BandRunner runner, memCtx ctx, EngineImage* src, EngineImage* dst,
                                                 const MaskPlane* skin, int32_t s, int32_t g, int32_t strength,
                                                 uint32_t colour);
// Variant 0: the kernel over the whole image; any other variant: in bands.
[[nodiscard]] EngineStatus skinToneCombined(BeautyFace* face, EngineImage* src, EngineImage* dst);
