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

EngineStatus spotDetect(memCtx ctx, const EngineImage* image, const MaskPlane* skinMask, const int32_t faceBoxes[][4],
                        LandmarkRef* landmarks, int32_t F, SpotMap* out);
void spotMapFree(memCtx ctx, SpotMap* map);
void spotFaceBox(int32_t out[4], const int32_t box[4], int32_t imageWidth, int32_t imageHeight, int32_t s);
void spotBinarize(const uint8_t* src, int32_t srcStride, int32_t w, int32_t h, uint8_t* dst, int32_t dstStride,
                  int32_t threshold);
EngineStatus spotLumaResample(const EngineImage* view, uint8_t* dst, int32_t dstStride, int32_t W, int32_t H);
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
