// Engine core: the skin masker's two image records and their routines.
//
// RasterImage: a general raster of 8-bit or 32-bit samples for masks, label
// maps and coordinate maps, with views over mask planes, sample conversions,
// fixed-point bilinear scaling, quarter turns and rotation by any angle, and
// an 8-connected region labeller with two region choosers.
//
// FormatImage: a colour image record laid out like OffscreenImage with codes
// of its own, and its allocation, copy, conversion, nearest and bilinear
// resizing, cropping, crop-and-scale and decimation.
//
// Part of engine_core.h; the conventions there hold.
#pragma once

#include "engine_core.h"

// ---------------------------------------------------------------------------
// Raster images
// ---------------------------------------------------------------------------

// A raster of `channels` samples of `depth` bits (8 or 32) per pixel.
// stride = width x channels x depth / 8 rounded up to a multiple of 4;
// size = height x stride. A raster made by rasterCreate (or rasterClone, or a
// rotation) owns the record, the pixel block and the row table and is released
// only with rasterFree. A view (rasterFromPlane) lives in caller storage, has
// no row table and is never passed to rasterFree.
// A 32-bit one-channel raster (stride 4 x width) is addressed as one
// contiguous array of width x height u32 cells by the labellers, rasterWiden
// (destination) and rasterNarrow (source).
struct RasterImage {
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t size;
    int32_t channels;
    int32_t depth;
    uint8_t* data;   // zeroed when created
    uint8_t** rows;  // height row pointers (row i at data + i x stride); null in a view
};

// One labelled region: label 1..count (the r-th record has label r), the
// inclusive box in raster pixels, the counted pixels and their mean position
// (truncated). Also the layout of the labellers' working table.
struct RegionStats {
    int32_t label;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    int32_t pixelCount;
    int32_t centroidX;
    int32_t centroidY;
};

// A new raster with zeroed pixels and a filled row table; null when a size is
// below 1, the sizes overflow or an allocation fails (nothing is kept).
RasterImage* rasterCreate(memCtx ctx, int32_t width, int32_t height, int32_t depth, int32_t channels);
// Frees pixels, row table and record and sets *raster to null; nothing for a
// null pointer or a null record.
void rasterFree(memCtx ctx, RasterImage** raster);
// Fills `view` over the plane's pixels (width, height, stride, data; size =
// height x stride; one 8-bit channel; no row table) and returns it. A null
// plane gives an all-zero view.
RasterImage* rasterFromPlane(RasterImage* view, const MaskPlane* plane);
// Fills data, stride, width and height of `out` from the raster and clears its
// region of interest; a null raster clears all of them. Returns out.
MaskPlane* planeFromRaster(MaskPlane* out, const RasterImage* raster);
// Sets only data, stride, width and height (zero for a null raster); the
// region of interest is kept. Returns out.
MaskPlane* planeWrapRaster(MaskPlane* out, const RasterImage* raster);
// A new raster of the same width, height, depth and channels holding a copy of
// the pixels; null for a null source or pixels, or when it cannot be made.
RasterImage* rasterClone(memCtx ctx, const RasterImage* src);
// Replaces dst's pixels and row table by a copy of src's (dst's fields take
// src's). SKIN_ERR_ARG for a null raster; ENGINE_ERR_NO_MEMORY when an
// allocation fails (dst is then left as it was).
[[nodiscard]] EngineStatus rasterCopyInto(memCtx ctx, RasterImage* dst, const RasterImage* src);

// Sample conversions between rasters of equal width and height (otherwise
// nothing happens). Widen: 32-bit cell = first sample of the 8-bit pixel.
// Narrow: 8-bit pixel = low byte of the 32-bit cell. MarkAbove: 32-bit cell =
// 255 where the first 8-bit sample exceeds the threshold, other cells kept.
void rasterWiden(const RasterImage* src, RasterImage* dst);
void rasterNarrow(const RasterImage* src, RasterImage* dst);
void rasterMarkAbove(const RasterImage* src, RasterImage* dst, uint8_t threshold);

// Fixed-point bilinear scaling of src into dst's size (nothing when dst's
// width or height is 0 or a raster is null). Gray: one 8-bit channel, Q7,
// both rasters through their row tables. Color: three 8-bit channels, Q7,
// source through its row table. ColorQ8: three 8-bit channels, Q8.
void rasterScaleGray(const RasterImage* src, RasterImage* dst);
void rasterScaleColor(const RasterImage* src, RasterImage* dst);
void rasterScaleColorQ8(const RasterImage* src, RasterImage* dst);

// Output slots of the rotations and rasterRemap: a raster already in the slot
// that was made with exactly the result's size, depth and channels, and is not
// an input of the call, is filled again in place; otherwise the result is a
// new raster and the one in the slot is released. A failed call leaves the
// slots as they were.
//
// Quarter and half turns. rotate90 is clockwise: destination (x, y) = source
// (y, H - 1 - x); rotate270 counter-clockwise: source (W - 1 - y, x).
// 0; SKIN_ERR_ARG for a null or empty src or a null out; ENGINE_ERR_NO_MEMORY.
[[nodiscard]] EngineStatus rotate90(memCtx ctx, const RasterImage* src, RasterImage** out);
[[nodiscard]] EngineStatus rotate180(memCtx ctx, const RasterImage* src, RasterImage** out);
[[nodiscard]] EngineStatus rotate270(memCtx ctx, const RasterImage* src, RasterImage** out);
// Extent of the box between the centres of the outer pixels after turning by
// `angle` degrees, rounded half up (angle 0: width - 1 by height - 1).
// 0; SKIN_ERR_NULL for a null output pointer.
[[nodiscard]] EngineStatus rotatedSize(int32_t width, int32_t height, int32_t angle, int32_t* outWidth,
                                       int32_t* outHeight);
// Turns src by `angle` degrees about its centre into *out of rotatedSize's
// size, at least 1 x 1 (pixels sampled from outside become 255 in every byte)
// and makes *map, a 32-bit two-channel raster of src's size holding for each
// source pixel the (x, y) of the last destination pixel that sampled it.
// 0; SKIN_ERR_ARG for a null src, out or map; ENGINE_ERR_NO_MEMORY.
[[nodiscard]] EngineStatus rotateByAngle(memCtx ctx, const RasterImage* src, int32_t angle, RasterImage** out,
                                         RasterImage** map);
// Samples src through a map (as made by rotateByAngle) into *out of the
// map's size, then whitens (255) interior pixels with at least three white
// 4-neighbours. 0; SKIN_ERR_ARG for a null raster; ENGINE_ERR_NO_MEMORY.
[[nodiscard]] EngineStatus rasterRemap(memCtx ctx, const RasterImage* map, const RasterImage* src, RasterImage** out);
// Normalises the angle, runs rotate90/180/270 when it lies strictly within
// `tolerance` degrees of that turn, otherwise rotateByAngle. SKIN_ERR_ARG for
// a null src, out or map; otherwise the status of the rotation run.
[[nodiscard]] EngineStatus rotateRaster(memCtx ctx, const RasterImage* src, int32_t angle, RasterImage** out,
                                        RasterImage** map, int32_t tolerance);

// Two-pass 8-connected labelling of the cells of a 32-bit one-channel raster
// that differ from `background`. The first row and column never hold a
// region (src's are set to background during the call and restored after);
// `labels` (same size) gets background outside regions and the region's label
// inside (cells of the last row and column keep their provisional number).
// Boxes come from the whole raster; counts and centroids cover rows and
// columns 1 .. size - 2. *out receives `count` records allocated with
// std::malloc (release with std::free), or null when there are none.
// Returns count; 0 when the label table fills up, when a raster is too small
// or unfit, or when scratch memory is refused; SKIN_ERR_NULL for a null src,
// labels or out.
int32_t labelRegions(memCtx ctx, RasterImage* src, uint32_t background, RasterImage* labels, RegionStats** out);
// The older form: rasters through their row tables, src's first row and column
// set to background for good, centroids in single precision.
int32_t labelRegionsByRows(memCtx ctx, RasterImage* src, uint32_t background, RasterImage* labels,
                           RegionStats** out);
// Chooses the region of a 32-bit one-channel mask that best fits a box
// (left, top, right, bottom): a much larger region, or a comparable one closer
// to the box centre. The mask becomes 255 on the chosen region and 64 (mark)
// or 0 (keep) elsewhere; outBox gets the region's box. Returns the number of
// 255 cells; 0 with mask and outBox untouched when no region is chosen.
int32_t markRegionNearBox(memCtx ctx, RasterImage* mask, uint32_t background, int32_t outBox[4],
                          const int32_t box[4]);
int32_t keepRegionNearBox(memCtx ctx, RasterImage* mask, uint32_t background, int32_t outBox[4],
                          const int32_t box[4]);

// ---------------------------------------------------------------------------
// Format images
// ---------------------------------------------------------------------------

// Codes of FormatImage (strides are multiples of 4; halves round down).
typedef uint32_t FormatImageCode;
constexpr FormatImageCode FMTIMG_BGR = 16;   // packed B,G,R
constexpr FormatImageCode FMTIMG_YCC = 32;   // packed Y,Cb,Cr
constexpr FormatImageCode FMTIMG_YUYV = 33;  // packed 4:2:2 Y0 U Y1 V
constexpr FormatImageCode FMTIMG_NV21 = 48;  // Y plane + V,U pairs 4:2:0
constexpr FormatImageCode FMTIMG_NV12 = 49;  // Y plane + U,V pairs 4:2:0
constexpr FormatImageCode FMTIMG_I420 = 50;  // Y, U, V planes 4:2:0
constexpr FormatImageCode FMTIMG_NV16 = 64;  // Y plane + U,V pairs 4:2:2
constexpr FormatImageCode FMTIMG_I422 = 65;  // Y, U, V planes 4:2:2

// The skin masker's colour image. Each used plane is a separate allocation
// owned by the record once fmtImageAlloc has filled it; packed codes use
// plane 0 only; plane[3] and stride[3] are never used.
struct FormatImage {
    uint32_t format;    // FormatImageCode
    int32_t width;
    int32_t height;
    uint32_t reserved;  // not read or written
    uint8_t* plane[4];
    int32_t stride[4];  // bytes per row
};

// One component cut out of an image: width x height bytes at `stride`
// (align4(width)) and the rectangle (left, top, right, bottom) it came from.
struct CropBuffer {
    int32_t width;
    int32_t height;
    int32_t stride;
    uint8_t* data;
    int32_t rect[4];
};

// Stores format, width and height (also when refused), then the strides and
// planes of the code (packed planes cleared to 0, others not). An empty record
// is expected. 0; SKIN_ERR_NULL for a null record; SKIN_ERR_FORMAT for an
// unknown code; SKIN_ERR_ARG for a negative size; ENGINE_ERR_NO_MEMORY (planes
// obtained stay for fmtImageFree).
[[nodiscard]] EngineStatus fmtImageAlloc(memCtx ctx, FormatImage* img, uint32_t format, int32_t width, int32_t height);
// Frees and clears the planes the code uses; format, size and strides stay.
void fmtImageFree(memCtx ctx, FormatImage* img);
// Copies every used plane (src's strides and rows). 0; SKIN_ERR_NULL;
// SKIN_ERR_FORMAT when the formats differ; nothing for an unknown code.
[[nodiscard]] EngineStatus fmtImageCopy(const FormatImage* src, FormatImage* dst);
// Converts src into dst's format (same size). Pairs without a converter
// return 0 with dst untouched. SKIN_ERR_NULL; SKIN_ERR_ARG for differing sizes.
[[nodiscard]] EngineStatus fmtConvertImage(const FormatImage* src, FormatImage* dst);
// Nearest-neighbour resize into dst's size and format (same as src's).
// SKIN_ERR_NULL; SKIN_ERR_ARG for differing formats; SKIN_ERR_FORMAT for 50.
[[nodiscard]] EngineStatus fmtImageResize(memCtx ctx, const FormatImage* src, FormatImage* dst);
// Allocates dst and copies rect (right and bottom exclusive) of a 16, 32 or 33
// image; 33 rounds left and right down to even columns. The status of
// fmtImageAlloc; SKIN_ERR_ARG for an empty 33 rectangle or one outside src;
// other codes: 0, dst untouched.
[[nodiscard]] EngineStatus fmtImageCrop(memCtx ctx, const FormatImage* src, const int32_t rect[4], FormatImage* dst);
// Allocates dst and fills it with rect of src scaled by 1 / factor.
// SKIN_ERR_NULL; SKIN_ERR_ARG for factor 0 (and an empty 33 result).
[[nodiscard]] EngineStatus fmtImageCropScale(memCtx ctx, const FormatImage* src, float factor, const int32_t rect[4],
                                             FormatImage* dst);
// Q16 nearest-neighbour resizers of 16 and 33 images into dst's size.
[[nodiscard]] EngineStatus fmtResizeBgrNearest(const FormatImage* src, FormatImage* dst);
[[nodiscard]] EngineStatus fmtResizeYuyvNearest(const FormatImage* src, FormatImage* dst);
// Q8 bilinear shrink of a 16 image into a dst no larger than src.
[[nodiscard]] EngineStatus fmtShrinkBgrBilinear(const FormatImage* src, FormatImage* dst);
// Integer subsampling by xFactor and yFactor into dst's size.
[[nodiscard]] EngineStatus fmtImageDecimate(memCtx ctx, const FormatImage* src, FormatImage* dst, int32_t xFactor,
                                            int32_t yFactor);
// Crop buffers: allocate for rect (0; SKIN_ERR_NULL; ENGINE_ERR_NO_MEMORY),
// free, copy one component of a 48/49 image to (toBuffer != 0) or from the
// buffer, and Q8 nearest scaling between buffers.
[[nodiscard]] EngineStatus cropBufferAlloc(memCtx ctx, CropBuffer* buf, const int32_t rect[4]);
void cropBufferFree(memCtx ctx, CropBuffer* buf);
[[nodiscard]] EngineStatus fmtPlaneCropCopy(FormatImage* img, CropBuffer* buf, int32_t component, int32_t toBuffer);
[[nodiscard]] EngineStatus cropBufferScale(const CropBuffer* src, CropBuffer* dst);
