// Engine core: sample planes, pyramid kernels, pyramids, plane filters, pyramid
// image transfer and the packed luma kernels.
// Part of engine_core.h; the conventions there hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_image.h"

// ---------------------------------------------------------------------------
// Sample planes and pyramid kernels
// ---------------------------------------------------------------------------

// Sample code of a single-component plane: bits 4-7 bytes per sample, bit 8
// signed samples. Callers may also pass a LayoutCode masked with 0xFFF0.
typedef uint32_t SampleCode;
constexpr SampleCode SAMPLE_U8 = 16;    // unsigned 8-bit (levels, work planes)
constexpr SampleCode SAMPLE_S8 = 272;   // signed 8-bit difference band
constexpr SampleCode SAMPLE_U16 = 32;   // 16-bit
inline int32_t sampleBytes(SampleCode c) { return int32_t((c >> 4) & 15u); }

// A single-component plane with margins around an inner area; sizes and
// offsets in samples. Inner area: columns [marginLeft, width - marginRight),
// rows [marginTop, height - marginBottom). Buffer sample (0, 0) lies at level
// position (originX - marginLeft, originY - marginTop); the whole image plane
// at this level is extentWidth x extentHeight.
struct SamplePlane {
    uint8_t* data;
    uint32_t code;      // SampleCode
    int32_t width;
    int32_t height;
    int32_t stride;
    int32_t marginLeft;
    int32_t marginTop;
    int32_t marginRight;
    int32_t marginBottom;
    int32_t originX;
    int32_t originY;
    int32_t extentWidth;
    int32_t extentHeight;
};

// Stores code, width and height. With data already set the record becomes a
// view of that buffer (stride kept) and nothing is allocated. Otherwise
// stride = align4(width) and bytes-per-sample x stride x height bytes are
// allocated. ENGINE_ERR_NULL_ARG for a null plane or a negative size,
// ENGINE_ERR_DEPTH for a code without a sample size, ENGINE_ERR_NO_MEMORY
// (data null) when the heap refuses or the size overflows.
[[nodiscard]] EngineStatus samplePlaneAlloc(memCtx ctx, SamplePlane* p, uint32_t code, int32_t width, int32_t height);
// Sets the extent, origin (0, 0) and margins (zeros for null), then
// samplePlaneAlloc with the band size plus margins.
[[nodiscard]] EngineStatus samplePlaneAllocPadded(memCtx ctx, SamplePlane* p, uint32_t code, const int32_t margins[4],
                                                  const int32_t size[2], int32_t extentWidth, int32_t extentHeight);
// samplePlaneAllocPadded whose newly allocated buffer is all zeros.
[[nodiscard]] EngineStatus samplePlaneAllocPaddedZeroed(memCtx ctx, SamplePlane* p, uint32_t code,
                                                        const int32_t margins[4], const int32_t size[2],
                                                        int32_t extentWidth, int32_t extentHeight);
// samplePlaneAllocPadded with the band size as two integers, origin and extent left as they are.
[[nodiscard]] EngineStatus samplePlaneAllocMargins(memCtx ctx, SamplePlane* p, uint32_t code, const int32_t margins[4],
                                                   int32_t bandWidth, int32_t bandHeight);
[[nodiscard]] EngineStatus samplePlaneAllocMargins(SamplePlane* p, uint32_t code, const int32_t margins[4],
                                                   int32_t bandWidth, int32_t bandHeight);
// Frees data (when set) and clears it; only the record that allocated it may be passed.
void samplePlaneFree(memCtx ctx, SamplePlane* p);
// Makes `view` a view of p's inner area (data, code, stride, width, height).
void samplePlaneInner(SamplePlane* view, const SamplePlane* p);
// Moves the inner area to level position (x, y) without moving the buffer.
void samplePlaneSetOrigin(SamplePlane* p, int32_t x, int32_t y);
// Mirror-pads the parts of the buffer outside the image (the valid area
// widened by extraX columns and extraY rows on the far sides).
void samplePlanePad(SamplePlane* p, int32_t extraX, int32_t extraY);
// Fills everything outside rect (l, t, r, b) by mirroring its content without
// repeating the edge sample. 1-byte samples only; a rectangle that does not
// lie inside the buffer leaves it untouched.
void planeMirrorPad(uint8_t* data, int32_t width, int32_t height, int32_t stride, uint32_t code,
                    const int32_t rect[4]);
// Copies between p's inner area and an image buffer at level position
// (originX, originY); direction non-zero loads buffer into plane, 0 stores.
// Nothing when the origin lies at or beyond the extent.
void samplePlaneTransfer(const SamplePlane* p, int32_t direction, uint8_t* buf, int32_t bufStride, uint32_t bufCode,
                         int32_t step, int32_t channel);
// Copies view.width x view.height samples between the view and the buffer
// region whose first pixel is (x, y). step 1: plain rows; other steps: one
// channel of an interleaved buffer (channelInterleave).
void samplePlaneCopyAt(const SamplePlane* view, uint8_t* buf, int32_t bufStride, uint32_t bufCode, int32_t step,
                       int32_t channel, int32_t x, int32_t y, int32_t direction);
// Copies one channel between an interleaved buffer (step samples per pixel,
// channel at offset `channel`) and a plane; strides in samples. Direction
// non-zero: buffer to plane. 0, ENGINE_ERR_DEPTH for samples other than 1 or 2
// bytes, ENGINE_ERR_NULL_ARG for null buffers or a negative size or step.
[[nodiscard]] EngineStatus channelInterleave(uint8_t* buf, int32_t bufStride, uint8_t* plane, int32_t planeStride,
                                             int32_t width, int32_t height, int32_t step, int32_t channel,
                                             uint32_t code, int32_t direction);
// Stores value into the four words; returns quad.
uint32_t* quadFill(uint32_t* quad, uint32_t value);

// Pyramid kernels. Each takes base pointers and strides and a window
// [x0, x1) x [y0, y1) in destination coordinates; parent position (X, Y)
// pairs with child position (X >> 1, Y >> 1). They do nothing unless code is
// 16 and the window is not empty, never allocate and return 0. Windows are
// clipped to what the source or child can supply.
// 2x reduce (1-2-1 by 1-2-1, rounded; two-tap forms at the first and the last
// column and row).
[[nodiscard]] EngineStatus pyrReduce8(memCtx ctx, const uint8_t* src, int32_t srcStride, int32_t srcWidth,
                                      int32_t srcHeight, int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t* dst,
                                      int32_t dstStride, uint32_t code);
// 2x expansion of the child into dst (truncating averages).
[[nodiscard]] EngineStatus pyrExpand8(uint8_t* dst, int32_t dstStride, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                                      const uint8_t* child, int32_t childStride, int32_t childWidth,
                                      int32_t childHeight, uint32_t code);
// In place: unsigned level samples become the signed difference to the
// child's expansion, clamped to -128..127.
[[nodiscard]] EngineStatus pyrDetail8(memCtx ctx, uint8_t* level, int32_t stride, int32_t x0, int32_t x1, int32_t y0,
                                      int32_t y1, const uint8_t* child, int32_t childStride, int32_t childWidth,
                                      int32_t childHeight, uint32_t code);
// In place: signed difference samples become difference + expansion, clamped to 0..255.
[[nodiscard]] EngineStatus pyrReconstruct8(memCtx ctx, uint8_t* level, int32_t stride, int32_t x0, int32_t x1,
                                           int32_t y0, int32_t y1, const uint8_t* child, int32_t childStride,
                                           int32_t childWidth, int32_t childHeight, uint32_t code);

// Row converters between packed rows and planes; strides in bytes; direction
// non-zero splits the packed rows into planes, 0 joins the planes into the
// packed rows (only the bytes the mapping names are written).
// Y0 U Y1 V: width/2 pairs per row.
void convYuyvPlanar(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u, int32_t uStride,
                    uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction);
// U Y0 V Y1: width/2 pairs per row.
void convUyvyPlanar(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u, int32_t uStride,
                    uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction);
// count byte pairs per row: a[k] = byte 2k, b[k] = byte 2k+1.
void convPackedTwoPlanes(uint8_t* packed, int32_t packedStride, uint8_t* a, int32_t aStride, uint8_t* b,
                         int32_t bStride, int32_t count, int32_t height, int32_t direction);
// count byte pairs per row: plane[k] = byte 2k; joining leaves the odd bytes.
void convPackedEvenBytes(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t count,
                         int32_t height, int32_t direction);

// ---------------------------------------------------------------------------
// Pyramid
// ---------------------------------------------------------------------------

// One image plane's pyramid: levelCount levels (level 0 finest) and
// levelCount - 1 signed difference bands, one zeroed block of 2L - 1 records.
struct PlanePyramid {
    int32_t levelCount;
    SamplePlane* levels;
    SamplePlane* details;
    int32_t levelCapacity;  // records allocated (bookkeeping: a re-prepared plane never grows)
};

// One PlanePyramid per image plane (plane 0 luma, then the chroma planes in
// the layout's order).
struct PyramidSet {
    int32_t planeCount;
    PlanePyramid* planes;
    int32_t planeCapacity;  // records allocated (bookkeeping: a re-prepared set never grows)
};

// Prepares a set for an image of width x height in `layout`: plane count
// (layout & 15 when chromaLevels > 0, else 1), level records and buffers.
// size: the band size (null: the whole image); margins: level margins;
// detailMargins: difference-band margins; share: bands live in their level's
// buffer. ENGINE_ERR_NO_MEMORY with what was allocated kept for pyrFree.
[[nodiscard]] EngineStatus pyrSetInitLevels(memCtx ctx, PyramidSet* set, LayoutCode layout, int32_t width,
                                            int32_t height, const int32_t size[2], const int32_t margins[4],
                                            const int32_t detailMargins[4], int32_t lumaLevels, int32_t chromaLevels,
                                            int32_t share);
// pyrSetInitLevels whose newly allocated level and band buffers are all zeros.
[[nodiscard]] EngineStatus pyrSetInitLevelsZeroed(memCtx ctx, PyramidSet* set, LayoutCode layout, int32_t width,
                                                  int32_t height, const int32_t size[2], const int32_t margins[4],
                                                  const int32_t detailMargins[4], int32_t lumaLevels,
                                                  int32_t chromaLevels, int32_t share);
// The same, except that the counts of a set that already has a plane array are kept.
[[nodiscard]] EngineStatus pyrSetAllocLevels(memCtx ctx, PyramidSet* set, LayoutCode layout, int32_t width,
                                             int32_t height, const int32_t size[2], const int32_t margins[4],
                                             const int32_t detailMargins[4], int32_t lumaLevels, int32_t chromaLevels,
                                             int32_t share);
// Allocates the plane array and every plane's level records.
[[nodiscard]] EngineStatus pyrSetAlloc(memCtx ctx, PyramidSet* set, int32_t planeCount, int32_t lumaLevels,
                                       int32_t chromaLevels);
// Allocates the 2L - 1 zeroed records and sets levelCount (only the count for L <= 0).
[[nodiscard]] EngineStatus pyrPlaneAllocLevels(memCtx ctx, PlanePyramid* pp, int32_t levelCount);
// Allocates (or re-uses) the buffers of every level and band of one plane.
[[nodiscard]] EngineStatus pyrLevelsAlloc(memCtx ctx, PlanePyramid* pp, uint32_t code, int32_t extentWidth,
                                          int32_t extentHeight, const int32_t size[2], const int32_t margins[4],
                                          const int32_t detailMargins[4], int32_t levelCount, int32_t share);
// Places the band (x, y, w, h) of an image of extentWidth x extentHeight in
// every plane and level of the set.
void pyrLevelGeometry(PyramidSet* set, int32_t x, int32_t y, int32_t w, int32_t h, int32_t extentWidth,
                      int32_t extentHeight);
void pyrPlaneGeometry(PlanePyramid* pp, int32_t x, int32_t y, int32_t w, int32_t h, int32_t extentWidth,
                      int32_t extentHeight);
// Reduces level by level and turns levels 0 .. L-2 into difference bands;
// copies (null or L plane heads) receive copies of the levels.
[[nodiscard]] EngineStatus pyrBuild(memCtx ctx, PlanePyramid* pp, SamplePlane* copies);
[[nodiscard]] EngineStatus pyrBuildAll(memCtx ctx, PyramidSet* set);
[[nodiscard]] EngineStatus pyrReduce(memCtx ctx, SamplePlane* dst, const void* seam, const SamplePlane* src);
[[nodiscard]] EngineStatus pyrDetail(memCtx ctx, SamplePlane* detail, const void* seam, const SamplePlane* level,
                                     const SamplePlane* child);
[[nodiscard]] EngineStatus pyrExpandAdd(memCtx ctx, SamplePlane* level, const SamplePlane* detail,
                                        const SamplePlane* child);
[[nodiscard]] EngineStatus pyrLevelAt(memCtx ctx, const SamplePlane* level, const SamplePlane* detail,
                                      const SamplePlane* child);
[[nodiscard]] EngineStatus pyrCollapsePlane(memCtx ctx, PlanePyramid* pp);
void pyrLevelCopyOut(SamplePlane* head, const SamplePlane* level);
// Frees every buffer the plane owns and its record block.
void pyrPlaneFree(memCtx ctx, PlanePyramid* pp);
// Frees the record blocks and the plane array (not the buffers).
void pyrSetFree(memCtx ctx, PyramidSet* set);
// pyrPlaneFree for every plane, then pyrSetFree.
void pyrFree(memCtx ctx, PyramidSet* set);

// Further pyramid entry points that no operation calls.
// The same as pyrLevelsAlloc, under a second name.
[[nodiscard]] EngineStatus pyrLevelsAllocAlias(memCtx ctx, PlanePyramid* pp, uint32_t code, int32_t extentWidth,
                                               int32_t extentHeight, const int32_t size[2], const int32_t margins[4],
                                               const int32_t detailMargins[4], int32_t levelCount, int32_t share);
// Conditional forms: the allocations act only on a plane (set) without its
// record array and return 0 otherwise; the free acts only on a plane that has one.
[[nodiscard]] EngineStatus pyrPlaneAllocLevelsIfMissing(memCtx ctx, PlanePyramid* pp, int32_t levelCount);
[[nodiscard]] EngineStatus pyrSetAllocIfMissing(memCtx ctx, PyramidSet* set, int32_t planeCount, int32_t lumaLevels,
                                                int32_t chromaLevels);
void pyrPlaneFreeIfPresent(memCtx ctx, PlanePyramid* pp);
// Frees one plane's record block (not its buffers): levels and details null, levelCount 0.
void pyrPlaneFreeRecords(memCtx ctx, PlanePyramid* pp);
// Placement that sets only the origins: level i (and its band) gets origin
// (x >> i, y >> i), and its width and height lose what the inner area would
// reach past the level's extent (margins kept; band sizes are not set).
void pyrPlaneOrigins(PlanePyramid* pp, int32_t x, int32_t y, int32_t extentWidth, int32_t extentHeight);
// The same for every plane of a set, scaled per plane as pyrLevelGeometry does.
void pyrLevelOrigins(PyramidSet* set, int32_t x, int32_t y, int32_t extentWidth, int32_t extentHeight);

// ---------------------------------------------------------------------------
// Plane filters on strided buffers (strides in samples)
// ---------------------------------------------------------------------------

// Integral image (and of the squares when sumSq is set) of a plane of code 16
// or 272: (height + 1) rows of sumStride entries. Other codes write nothing.
void integralImage32(const uint8_t* src, int32_t srcStride, int32_t code, uint32_t* sum, uint32_t* sumSq,
                     int32_t sumStride, int32_t width, int32_t height);
void integralImage16(const uint8_t* src, int32_t srcStride, int32_t code, uint16_t* sum, uint32_t* sumSq,
                     int32_t sumStride, int32_t width, int32_t height);
// Mean over a window x window box clipped at the edges; in place allowed.
[[nodiscard]] EngineStatus boxMeanFilter(memCtx ctx, const uint8_t* src, int32_t srcStride, int32_t srcCode,
                                         uint8_t* dst, int32_t dstStride, int32_t dstCode, int32_t width,
                                         int32_t height, int32_t window);
// Q8 gain with rounding: code 16 clamps to 0..255, code 272 to -128..127.
// ENGINE_ERR_DEPTH for differing codes; gain 256 then returns 0 untouched,
// other codes than these two ENGINE_ERR_DEPTH.
[[nodiscard]] EngineStatus planeGain(const uint8_t* src, int32_t srcStride, int32_t srcCode, uint8_t* dst,
                                     int32_t dstStride, int32_t dstCode, int32_t width, int32_t height, int32_t gain);
// (x + offset) x gain >> 8 without rounding; a plain copy for offset 0, gain 256.
[[nodiscard]] EngineStatus planeGainOffset(const uint8_t* src, int32_t srcStride, int32_t srcCode, uint8_t* dst,
                                           int32_t dstStride, int32_t dstCode, int32_t width, int32_t height,
                                           int32_t offset, int32_t gain);
// dst (signed) = clamp(a - b, -128, 127).
[[nodiscard]] EngineStatus planeDiffSigned(const uint8_t* a, int32_t aStride, int32_t aCode, const uint8_t* b,
                                           int32_t bStride, int32_t bCode, uint8_t* dst, int32_t dstStride,
                                           int32_t dstCode, int32_t width, int32_t height);
// dst = clamp(a + signed d, 0, 255); dst may be a.
[[nodiscard]] EngineStatus planeAddSigned(const uint8_t* a, int32_t aStride, int32_t aCode, const uint8_t* d,
                                          int32_t dStride, int32_t dCode, uint8_t* dst, int32_t dstStride,
                                          int32_t dstCode, int32_t width, int32_t height);
// Maps each pixel by mode against the threshold; src may equal dst.
[[nodiscard]] EngineStatus planeThreshold(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride,
                                          int32_t width, int32_t height, int32_t threshold, int32_t mode);
// Resamples an 8-bit plane: mode 0 nearest, 1 bilinear, 2 maximum-and-centre (reduction only).
void planeResize(const uint8_t* src, int32_t srcStride, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                 int32_t dstStride, int32_t dstWidth, int32_t dstHeight, int32_t mode);
// Nearest-neighbour resize of an 8-bit raw buffer (the spot detector's form;
// planeResizeNearest is the mask-plane form): steps ((src << 16) + 32768) / dst,
// positions accumulated from 0 and clamped to the last source column and row.
// Equal sizes copy the rows in any mode; otherwise only mode 0 writes. Nothing
// for a destination size below 1.
void planeResizeNearestRaw(const uint8_t* src, int32_t srcStride, int32_t srcWidth, int32_t srcHeight, uint8_t* dst,
                           int32_t dstStride, int32_t dstWidth, int32_t dstHeight, int32_t mode);

// ---------------------------------------------------------------------------
// Pyramid image transfer
// ---------------------------------------------------------------------------

// Loads (direction 1) level 0 of every plane from the image, or stores it
// (direction 0): all planes when planeCount equals layout & 15, else luma only.
[[nodiscard]] EngineStatus pyrImageTransfer(PyramidSet* set, EngineImage* img, int32_t direction);
void pyrImageTransferPlanes(SamplePlane* level0[3], const void* seams, const EngineImage* img, int32_t direction);
void pyrImageTransferLuma(SamplePlane* level0, const void* seams, const EngineImage* img, int32_t direction);
void samplePlaneImageCopy(SamplePlane* p, const void* seam, int32_t direction, uint8_t* image, int32_t pitch,
                          uint32_t code, int32_t step, int32_t channel);
// Packed row converters of the transfer (direction non-zero splits, 0 joins).
void convY1VY0UPlanar(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u,
                      int32_t uStride, uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction);
void convGroup8Planar(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u,
                      int32_t uStride, uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction);
void convPixel3Planar(uint8_t* packed, int32_t packedStride, uint32_t packedCode, uint8_t* p0, int32_t stride0,
                      uint8_t* p1, int32_t stride1, uint8_t* p2, int32_t stride2, uint32_t planeCode, int32_t width,
                      int32_t height, int32_t direction);
void convGroup8Luma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                    int32_t height, int32_t direction);
void convY0Y1UVLuma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                    int32_t height, int32_t direction);
void convY1VY0ULuma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                    int32_t height, int32_t direction);
// Luma of packed R,G,B / B,G,R / 5-6-5 pixels; storing adds the luma change to
// every colour sample (clamped).
void convRgbLuma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                 int32_t height, int32_t direction);
void convBgrLuma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                 int32_t height, int32_t direction);
void convRgb565Luma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                    int32_t height, int32_t direction);
// Per pixel of a packed Y, Cb, Cr image: 256 G / R (rounded down, at most
// 255), 255 where G >= R.
void ycbcrGreenRatio(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                     int32_t height);

// ---------------------------------------------------------------------------
// Packed luma kernels and further transfer helpers
// ---------------------------------------------------------------------------

// The 2x-reduced luma of a packed 4:2:2 image over a window (destination
// coordinates, base at image position 0): 1-2-1 by 1-2-1 with (s + 8) >> 4,
// the edge sample standing in for a missing outer tap. Y0 U Y1 V, U Y0 V Y1
// (F21) and Y1 V Y0 U (F24). Return 0.
[[nodiscard]] EngineStatus pyrReduceLuma422(const uint8_t* packed, int32_t packedStride, int32_t width, int32_t height,
                                            int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t* dst,
                                            int32_t dstStride);
[[nodiscard]] EngineStatus pyrReduceLuma422F21(const uint8_t* packed, int32_t packedStride, int32_t width,
                                               int32_t height, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                                               uint8_t* dst, int32_t dstStride);
[[nodiscard]] EngineStatus pyrReduceLuma422F24(const uint8_t* packed, int32_t packedStride, int32_t width,
                                               int32_t height, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                                               uint8_t* dst, int32_t dstStride);
// Blends a half-size luma plane (halfWidth x halfHeight), expanded with
// rounding, into the luma of a packed 4:2:2 image under a mask read in cells
// of sx by sy pixels: where m > 1, Y = ((Y - t)(256 - m) + (t << 8) + 128) >> 8.
void pyrBlendLuma422(uint8_t* packed, int32_t packedStride, int32_t width, int32_t height, const uint8_t* half,
                     int32_t halfStride, int32_t halfWidth, int32_t halfHeight, const uint8_t* mask,
                     int32_t maskStride, int32_t sx, int32_t sy);
void pyrBlendLuma422F21(uint8_t* packed, int32_t packedStride, int32_t width, int32_t height, const uint8_t* half,
                        int32_t halfStride, int32_t halfWidth, int32_t halfHeight, const uint8_t* mask,
                        int32_t maskStride, int32_t sx, int32_t sy);
void pyrBlendLuma422F24(uint8_t* packed, int32_t packedStride, int32_t width, int32_t height, const uint8_t* half,
                        int32_t halfStride, int32_t halfWidth, int32_t halfHeight, const uint8_t* mask,
                        int32_t maskStride, int32_t sx, int32_t sy);
// The same into a luma plane; 2 x 2 blocks whose mask value is below 6 are skipped.
void pyrBlendLumaPlanar(uint8_t* luma, int32_t stride, int32_t width, int32_t height, const uint8_t* half,
                        int32_t halfStride, int32_t halfWidth, int32_t halfHeight, const uint8_t* mask,
                        int32_t maskStride, int32_t sx, int32_t sy);
// pyrReduce8 and pyrExpand8 with the planes and the window given as
// rectangles (left, top, right, bottom) in the finer level's coordinates: a
// coarse plane's sample (i, j) stands at (rect left + 2i, rect top + 2j).
// Corners of coarse rectangles and of the fine source must be even.
[[nodiscard]] EngineStatus pyrReduce8Rect(memCtx ctx, const uint8_t* src, int32_t srcStride, const int32_t srcRect[4],
                                          uint8_t* dst, int32_t dstStride, const int32_t dstRect[4],
                                          const int32_t window[4], uint32_t code);
[[nodiscard]] EngineStatus pyrExpand8Rect(uint8_t* dst, int32_t dstStride, const int32_t dstRect[4],
                                          const uint8_t* child, int32_t childStride, const int32_t childRect[4],
                                          const int32_t window[4], uint32_t code);
// Fills a half-size luma level straight from an image (multi-plane layouts:
// pyrReduce8 of plane 0; packed 4:2:2 orders: the packed luma reduce), over
// the plane's valid area, then mirror-pads it. ENGINE_ERR_FORMAT for other
// layouts, ENGINE_ERR_DEPTH for a level that is not 8-bit.
[[nodiscard]] EngineStatus pyrLumaLevel1(memCtx ctx, SamplePlane* level1, const EngineImage* img);
// Blends such a level (covering the whole half-size image) back into the
// image's luma under a mask of sx by sy cells. ENGINE_ERR_FORMAT for other
// layouts, ENGINE_ERR_SIZE when the level does not cover the image.
[[nodiscard]] EngineStatus pyrLumaBlend(memCtx ctx, EngineImage* img, const SamplePlane* level1, const uint8_t* mask,
                                        int32_t maskStride, int32_t sx, int32_t sy);
