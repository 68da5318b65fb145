// Blemish detection on one face at a normalised scale (about 300 pixels
// across): a label plane of spots, healable skin and excluded pixels, and the
// gradient-cost plane the healer uses to choose clean skin.
#pragma once

#include "engine_core.h"

#include <cstdint>

constexpr uint8_t SPOT_LABEL_EXCLUDED = 0;
constexpr uint8_t SPOT_LABEL_SPOT = 100;
constexpr uint8_t SPOT_LABEL_SKIN = 255;

struct SpotMap {
    uint8_t* labels;     // labelWidth x H, 0 excluded, 100 spot, 255 skin
    int32_t labelStride;
    int32_t labelWidth;
    uint16_t* cost;      // |gx| + |gy| of the normalised luma
    int32_t costStride;  // in samples
    int32_t scale;       // Q16 face scale; 0 when the face was too small
    int32_t x0, y0, x1, y1; // grown face box in image pixels
};

[[nodiscard]] EngineStatus spotDetect(memCtx ctx, const EngineImage* image, const MaskPlane* skinMask,
                                      const int32_t faceBoxes[][4], LandmarkRef* landmarks, int32_t F, SpotMap* out);
void spotMapFree(memCtx ctx, SpotMap* map);
void spotFaceBox(int32_t out[4], const int32_t box[4], int32_t imageWidth, int32_t imageHeight, int32_t s);
void spotBinarize(const uint8_t* src, int32_t srcStride, int32_t w, int32_t h, uint8_t* dst, int32_t dstStride,
                  int32_t threshold);
[[nodiscard]] EngineStatus spotLumaResample(const EngineImage* view, uint8_t* dst, int32_t dstStride, int32_t W,
                                            int32_t H);
void spotPlaneResample(const uint8_t* src, int32_t srcStride, int32_t srcW, int32_t srcH, uint8_t* dst,
                       int32_t dstStride, int32_t W, int32_t H);

// Landmark shapes drawn into 8-bit planes (w x h, stride).
int32_t pointDistL1(LandmarkPoint p, LandmarkPoint q);
void spotQuadFromSegment(LandmarkPoint p0, LandmarkPoint p1, int32_t width, LandmarkPoint* q1, LandmarkPoint* q2);
void planeDrawLine(uint8_t* plane, int32_t stride, int32_t w, int32_t h, uint8_t value, LandmarkPoint p,
                   LandmarkPoint q);
void planeFillPolygon(uint8_t* plane, int32_t stride, int32_t w, int32_t h, const LandmarkPoint* points, int32_t n,
                      uint8_t value);
void planeFillEllipse(uint8_t* plane, int32_t stride, int32_t w, int32_t h, const LandmarkPoint quad[4],
                      uint8_t value);
void planeFillDisc(uint8_t* plane, int32_t stride, int32_t w, int32_t h, LandmarkPoint centre, int32_t r,
                   uint8_t value);
// Orientation code of a 16-point set (1 upright, 2 and 3 turned, 4 upside down).
int32_t spotOrientation(const LandmarkRef* set);

// Nearest-neighbour resize taking source (x * sw / dw, y * sh / dh), no
// rounding.
void planeResizeNearestFast(const uint8_t* src, int32_t srcStride, int32_t sw, int32_t sh, uint8_t* dst,
                            int32_t dstStride, int32_t dw, int32_t dh);
// Writes every source pixel equal to label as a (dw / sw) x (dh / sh) block of
// label into the larger plane; other destination pixels are left alone.
void planeExpandLabel(const uint8_t* src, int32_t srcStride, int32_t sw, int32_t sh, uint8_t* dst, int32_t dstStride,
                      int32_t dw, int32_t dh, uint8_t label);
// Distance from p to the line through a and b (to a when they coincide).
float pointLineDistance(LandmarkPoint p, LandmarkPoint a, LandmarkPoint b);
// Separable 1-2-1 smoothing (sum / 4): the horizontal pass keeps the first
// and last columns, the vertical pass the first and last rows. -201 without
// memory.
[[nodiscard]] EngineStatus planeSmooth121(memCtx ctx, uint8_t* plane, int32_t stride, int32_t w, int32_t h);
// Bounding box (min x, min y, max x, max y, inclusive) of the pixels equal to
// value; false, box untouched, when there is none.
bool planeValueBox(const uint8_t* plane, int32_t stride, int32_t w, int32_t h, uint8_t value, int32_t box[4]);
// Clears the columns beyond the cut column nearest the centre in each outer
// quarter, a cut being a column whose smoothed skin count (pixels above 254)
// is 0 or a strict local minimum of at most a fifth of the largest count.
// -201 without memory.
[[nodiscard]] EngineStatus spotTrimColumns(memCtx ctx, uint8_t* plane, int32_t stride, int32_t w, int32_t h);
// Widens box (left, top, right, bottom, right and bottom exclusive) to the
// bounding box of the skin crop (above 50, holes of fewer than holeLimit
// points filled), with left and top snapped down and right and bottom up to
// multiples of 4 (right and bottom never beyond w and h). The background is
// what a fill from either end of a row reaches. -201 without memory.
[[nodiscard]] EngineStatus spotRefineFaceBox(memCtx ctx, const uint8_t* skin, int32_t stride, int32_t w, int32_t h,
                                             int32_t box[4], int32_t holeLimit);
