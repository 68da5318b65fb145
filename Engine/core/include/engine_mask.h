// Engine core: mask planes: 8-bit planes with a region of interest and their
// routines.
// Part of engine_core.h; the conventions there hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_pyramid.h"

// ---------------------------------------------------------------------------
// Mask planes
// ---------------------------------------------------------------------------

// An 8-bit plane with a region of interest [left, right) x [top, bottom).
// Operations write only the first `width` bytes of a row.
struct MaskPlane {
    uint8_t* data;
    int32_t stride;
    int32_t width;
    int32_t height;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct PlaneBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Component table entry of planeLabelComponents: count (mod 65536) and link
// (root: own index in bits 0-13, 0x4000 when the component touches the
// area's border; negative: merged, the complement of its root's link).
struct LabelEntry {
    int16_t count;
    int16_t link;
};

// A member test (non-zero: the pixel belongs to the set) and a replacement
// (the pixel's new value, low byte stored); both get the pixel and a value.
typedef int32_t (*MaskMemberFn)(int32_t pixel, int32_t value);
typedef int32_t (*MaskReplaceFn)(int32_t pixel, int32_t value);

// Span of planeRegionFill's stack: first and last column and a signed row.
struct FillSpan {
    int32_t first;
    int32_t last;
    int32_t row;
};

// stride = align4(width), ROI zeroed, pixels not initialised.
// ENGINE_ERR_NULL_ARG for a null plane or a size below 1 x 1;
// ENGINE_ERR_NO_MEMORY (data null, other fields kept) when refused.
[[nodiscard]] EngineStatus planeCreate(memCtx ctx, MaskPlane* plane, int32_t width, int32_t height);
void planeFree(memCtx ctx, MaskPlane* plane);
// Copies width bytes of every row and the ROI. 0 without copying for the same
// record or pixels; ENGINE_ERR_SIZE when the sizes differ or a stride is
// shorter than a row; ENGINE_ERR_NULL_ARG for missing records or pixels.
[[nodiscard]] EngineStatus planeCopy(const MaskPlane* src, MaskPlane* dst);
// The skin masker's copy: ENGINE_ERR_COPY_SIZE where planeCopy answers ENGINE_ERR_SIZE.
[[nodiscard]] EngineStatus skinPlaneCopy(const MaskPlane* src, MaskPlane* dst);
void planeFill(MaskPlane* plane, uint8_t value);
void rectClamp(PlaneBox* box, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);
PlaneBox* rectUnion(PlaneBox* out, const PlaneBox* a, const PlaneBox* b);
PlaneBox* rectIntersect(PlaneBox* out, const PlaneBox* a, const PlaneBox* b);
// ROI = box of the non-zero pixels, right and bottom exclusive except that a
// value equal to width or height is stored as width - 1 or height - 1.
void planeBoundingBox(MaskPlane* plane);
// Box of the pixels that differ from value, in the owner's coordinates
// (left and top added); an empty result is (left + 1, top + height,
// left + 1, top + height).
PlaneBox* planeTrimBox(PlaneBox* out, const MaskPlane* plane, int32_t value);
// The skin masker's form: an empty result is (left + width, top + height, left + 1, top + height).
PlaneBox* skinPlaneTrimBox(PlaneBox* out, const MaskPlane* plane, int32_t value);
// Grey maximum / minimum over a (2 (size / 2) + 1) square for the pixels
// whose window lies inside the plane; others keep src. src and dst may be the
// same record. ENGINE_ERR_SIZE when the sizes differ, ENGINE_ERR_NO_MEMORY
// when the in-place temporary cannot be made.
[[nodiscard]] EngineStatus planeDilate(memCtx ctx, const MaskPlane* src, MaskPlane* dst, int32_t size);
[[nodiscard]] EngineStatus planeErode(memCtx ctx, const MaskPlane* src, MaskPlane* dst, int32_t size);
// In-place closing over a cross of the radius (skin masker); SKIN_ERR_ARG for a null plane.
[[nodiscard]] EngineStatus planeClose(memCtx ctx, MaskPlane* plane, int32_t radius);
// 4-connected components of the member pixels of a width x height area (see
// LabelEntry); labels receive 1 + table index, or 0. A member neighbour left
// unlabelled by a full table counts as no neighbour.
void planeLabelComponents(const uint8_t* data, int32_t width, int32_t height, int32_t stride, MaskMemberFn member,
                          int32_t value, int16_t* labels, LabelEntry* table, int32_t capacity);
// Scanline fill of the 4-connected region of oldValue holding (x, y), inside
// the ROI, with newValue; the ROI becomes the filled box. Returns the pixels filled.
int32_t planeRegionFill(MaskPlane* plane, int32_t x, int32_t y, int32_t oldValue, uint8_t newValue, int32_t* stack,
                        int32_t stackCapacity);
void planeReplaceValue(MaskPlane* plane, int32_t from, uint8_t to);
// A grey EngineImage view (0x10000011) of the plane.
void planeAsImage(const MaskPlane* plane, EngineImage* out);
[[nodiscard]] EngineStatus planeResizeNearest(const MaskPlane* src, MaskPlane* dst);
// Low 16 bits: first index with values[i] >= threshold (count when none);
// high 16 bits: last such index + 1 (0 when none).
uint32_t spanAtLeast(const uint8_t* values, int32_t count, int32_t threshold);
void planeSubtractMasked(const MaskPlane* a, const MaskPlane* b, MaskPlane* dst);
[[nodiscard]] EngineStatus planeErodeCross(memCtx ctx, const MaskPlane* src, MaskPlane* dst, int32_t r);
void planeMergeMax(const MaskPlane* a, const MaskPlane* b, MaskPlane* dst);
void planeMergeMin(const MaskPlane* a, const MaskPlane* b, MaskPlane* dst);
int32_t planeReplaceIf(MaskPlane* plane, MaskMemberFn member, int32_t value, MaskReplaceFn replace,
                       int32_t newValue);
int32_t planeFloodFill(memCtx ctx, MaskPlane* plane, int32_t x, int32_t y, MaskMemberFn member, int32_t value,
                       MaskReplaceFn replace, int32_t newValue);
void planeHullOutline(MaskPlane* plane, MaskMemberFn member, int32_t value, MaskReplaceFn replace,
                      int32_t newValue);
void planeDrawLine(uint8_t* data, int32_t stride, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   MaskReplaceFn replace, int32_t value);
// Joins the components of labels a and b in a union-find table; the smaller
// root survives and is returned.
uint32_t labelUnion(uint32_t* parent, uint32_t a, uint32_t b);
// 8-connected labelling of the ROI pixels that differ from background (the
// ROI's first row and column count as background): labels (ROI width per row)
// receive 1..n, *records an allocated array of n records of five i32 (min x,
// min y, max x, max y inclusive, in plane coordinates; pixel count) which the
// caller frees with memFree. Returns n; -1 when the label table is full;
// ENGINE_ERR_NULL_ARG; ENGINE_ERR_NO_MEMORY.
int32_t planeLabelBoxes(memCtx ctx, const MaskPlane* plane, uint8_t background, uint32_t* labels,
                        uint8_t** records);
// Skin masker: mean row and column of the pixels >= threshold ((0, 0) for none).
struct MaskCentroid {
    int32_t row;
    int32_t column;
};
MaskCentroid planeCentroid(const MaskPlane* plane, uint8_t threshold);
// Skin masker: pixel (x, y) becomes the old (x - dx, y - dy), 0 outside; ROI zeroed.
[[nodiscard]] EngineStatus planeShift(memCtx ctx, MaskPlane* plane, int32_t dx, int32_t dy);
