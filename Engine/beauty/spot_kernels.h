// Image-analysis kernels of the blemish detector, run on the normalised face
// planes: an edge detector that also yields the gradient-cost plane and the
// strong-gradient skin map, value dilation, breadth-first flood fill, blob
// classifiers, dark-pit template correlation and peak growth.
#pragma once

#include "engine_core.h"

#include <cstdint>

// Blob-shape weights indexed by 20 * shorter side / longer side of a blob's box.
extern const int32_t kSpotShapeTable[21];
// Dark-pit template profiles by Chebyshev distance from the centre.
extern const uint8_t kSpotPit7[4];
extern const uint8_t kSpotPit11[6];
extern const uint8_t kSpotPit15[8];
extern const uint8_t kSpotPit21[11];

// One point of the flood-fill lists.
struct SpotPoint {
    int32_t x;
    int32_t y;
};

// True when (x, y) lies strictly inside the central zone of a w x h plane for
// the orientation code (1 upright, 2 and 3 turned, 4 upside down).
bool spotInCentralZone(int32_t x, int32_t y, int32_t w, int32_t h, int32_t orientation);

EngineStatus spotLocalStats(memCtx ctx, const uint8_t* luma, int32_t lumaStride, const uint8_t* skin,
                            int32_t skinStride, uint8_t* Y, int32_t yStride, uint8_t* X, int32_t xStride,
                            uint16_t* cost, int32_t costStride, int32_t W, int32_t H);
EngineStatus spotDilateValue(memCtx ctx, uint8_t* plane, int32_t stride, int32_t w, int32_t h, int32_t kw, int32_t kh,
                             uint8_t value);
// Breadth-first relabelling of the 4-connected blob of `label` holding the
// seed (plane base, seed position). box: min x, min y, max x, max y offsets
// relative to the seed.
void spotFloodFill(uint8_t* plane, int32_t stride, int32_t w, int32_t h, SpotPoint* points, int32_t capacity,
                   int32_t* count, uint8_t label, uint8_t newLabel, int32_t box[4], const int32_t seedXY[2]);
void spotFilterEdgeBlobs(uint8_t* plane, int32_t stride, int32_t w, int32_t h, SpotPoint* points, int32_t capacity,
                         uint8_t label, uint8_t newLabel, int32_t limit, int32_t threshold, int32_t orientation);
void spotFilterCandidates(uint8_t* plane, int32_t stride, int32_t w, int32_t h, SpotPoint* points, int32_t capacity,
                          uint8_t label, uint8_t newLabel, int32_t limit, int32_t threshold, int32_t orientation);
void spotPromoteSpots(uint8_t* labels, int32_t stride, int32_t w, int32_t h, const uint8_t* skin, int32_t skinStride,
                      int32_t columns, int32_t rows, int32_t x0, int32_t y0, SpotPoint* points, int32_t capacity,
                      uint8_t skinValue, uint8_t label, uint8_t newLabel, int32_t percent);
EngineStatus planeMarkWhere(memCtx ctx, uint8_t* dst, int32_t dstStride, const uint8_t* src, int32_t srcStride,
                            uint8_t value, int32_t x0, int32_t y0, int32_t w, int32_t h);
// Template of n x n (stride >= n); nothing for n < 1.
void spotTemplate(uint8_t* buffer, int32_t stride, int32_t n);
EngineStatus spotTemplateDetect(memCtx ctx, const uint8_t* luma, int32_t lumaStride, int32_t W, int32_t H, uint8_t* Y,
                                int32_t yStride, uint8_t* scores, int32_t scoreStride, int32_t firstSize,
                                int32_t endSize, int32_t sizeStep);
EngineStatus spotFindPeaks(memCtx ctx, uint8_t* labels, int32_t stride, int32_t w, int32_t h, SpotPoint* stack,
                           int32_t stackCapacity, int32_t t1, int32_t t2, int32_t percent, uint8_t newLabel);
