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

[[nodiscard]] EngineStatus spotLocalStats(memCtx ctx, const uint8_t* luma, int32_t lumaStride, const uint8_t* skin,
                                          int32_t skinStride, uint8_t* Y, int32_t yStride, uint8_t* X, int32_t xStride,
                                          uint16_t* cost, int32_t costStride, int32_t W, int32_t H);
[[nodiscard]] EngineStatus spotDilateValue(memCtx ctx, uint8_t* plane, int32_t stride, int32_t w, int32_t h, int32_t kw,
                                           int32_t kh, uint8_t value);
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
[[nodiscard]] EngineStatus planeMarkWhere(memCtx ctx, uint8_t* dst, int32_t dstStride, const uint8_t* src,
                                          int32_t srcStride, uint8_t value, int32_t x0, int32_t y0, int32_t w,
                                          int32_t h);
// Template of n x n (stride >= n); nothing for n < 1.
void spotTemplate(uint8_t* buffer, int32_t stride, int32_t n);
[[nodiscard]] EngineStatus spotTemplateDetect(memCtx ctx, const uint8_t* luma, int32_t lumaStride, int32_t W, int32_t H,
                                              uint8_t* Y, int32_t yStride, uint8_t* scores, int32_t scoreStride,
                                              int32_t firstSize, int32_t endSize, int32_t sizeStep);
[[nodiscard]] EngineStatus spotFindPeaks(memCtx ctx, uint8_t* labels, int32_t stride, int32_t w, int32_t h,
                                         SpotPoint* stack, int32_t stackCapacity, int32_t t1, int32_t t2,
                                         int32_t percent, uint8_t newLabel);

// Pixels whose whole kw x kh window (centred, inside the plane) holds value
// become 0, every other pixel 255. -201 without memory.
[[nodiscard]] EngineStatus spotErodeValue(memCtx ctx, uint8_t* plane, int32_t stride, int32_t w, int32_t h, int32_t kw,
                                          int32_t kh, uint8_t value);
// Floods every blob of label with newLabel and erases (255) those of fewer
// than limit points.
void spotDropSmall(uint8_t* plane, int32_t stride, int32_t w, int32_t h, SpotPoint* points, int32_t capacity,
                   uint8_t label, uint8_t newLabel, int32_t limit);
// Depth-first fill with 127 of the 4-connected region holding the seed whose
// pixels equal value in plane while other holds otherValue at the same place.
// The stack drops pushes four entries short of capacity. Returns the pixels filled.
int32_t spotMarkEqual(uint8_t* plane, int32_t stride, const uint8_t* other, int32_t otherStride, int32_t w, int32_t h,
                      int32_t seedX, int32_t seedY, uint8_t value, uint8_t otherValue, SpotPoint* stack,
                      int32_t capacity);
// Breadth-first fill of the 4-connected blob of label holding the seed, with a
// queue of kSpotSmallQueue points (pushes dropped when full); visited pixels
// become 255. Returns the pixels visited; box (optional) gets min x, min y,
// max x, max y in plane coordinates.
constexpr int32_t kSpotSmallQueue = 1020;
int32_t spotFloodSmallQueue(uint8_t* plane, int32_t stride, int32_t w, int32_t h, int32_t seedX, int32_t seedY,
                            uint8_t label, int32_t box[4]);
// Floods every blob of label (and of value 64) with newLabel; a blob whose
// mean luma differs by less than 6 from the mean luma of the skin pixels
// (skin above 254) in its box grown by 2 is erased (255). The seeds of kept
// blobs go to seeds (pairs, when given) up to seedLimit; *seedCount gets how
// many were written.
void spotFilterContrast(uint8_t* plane, int32_t stride, const uint8_t* luma, int32_t lumaStride, const uint8_t* skin,
                        int32_t skinStride, int32_t w, int32_t h, SpotPoint* points, int32_t capacity, uint8_t label,
                        uint8_t newLabel, int32_t* seeds, int32_t seedLimit, int32_t* seedCount);
