// Mouth whitening: a soft tooth mask found on a reduced copy of the face, then
// luma raised and yellow taken out of the full-resolution pixels under it.
#pragma once

#include "engine_core.h"

// Fills toothMask (created at the reduced face size when its data is null).
[[nodiscard]] EngineStatus mouthWhitenMask(memCtx ctx, const EngineImage* image, const int32_t box[4],
                                           int32_t rollDegrees, const LandmarkPoint* points, int32_t pointCount,
                                           MaskPlane* toothMask);
// Whitens the pixels of image inside the box under the tooth mask, in place.
[[nodiscard]] EngineStatus mouthWhitenApply(const EngineImage* image, const int32_t box[4], const MaskPlane* toothMask,
                                            int32_t amount);
// Snaps rect (left to the layout's width step, the others towards zero to
// even numbers) and moves the view onto it.
[[nodiscard]] EngineStatus imageCropToRect(EngineImage* view, int32_t rect[4]);
// k-means of count samples of three u32 components into at most `clusters`
// clusters; labels and clusterCounts receive the result.
[[nodiscard]] EngineStatus kmeansColours(memCtx ctx, const uint32_t* samples, int32_t count, int32_t dims,
                                         int32_t clusters, uint8_t* labels, int32_t iterations, int32_t shiftLimit,
                                         uint32_t* clusterCounts);
// Smallest power of two s with width * height / (s * s) <= 32768.
int32_t maskScalePow2(int32_t width, int32_t height);
// Next state of the minimal-standard generator (48271, 2^31 - 1).
int32_t parkMillerNext(int32_t x);
// Orientation code (1..12) of a roll angle in whole degrees.
int32_t mouthOrientationCode(int32_t rollDegrees);
