// Building blocks of the position-dependent effects: the 16-pixel node grid
// of warps and radial weights, bilinear sampling, and the byte and 16-bit
// plane helpers of the blurs.
#pragma once

#include <cstdint>

namespace adjust {

// Image centre: ((width + 1) >> 1, (height + 1) >> 1).
inline int centreOf(int size)
{
    return (size + 1) >> 1;
}

// Nodes sit at pixels (16 i, 16 j) for i = 0..(width + 15) >> 4 and
// j = 0..(height + 15) >> 4, stored row by row, `cols` per row.
struct NodeGrid {
    int32_t* values; // warp: two per node (x, y in 24.8); weight: one per node (Q8)
    int cols;        // (width + 31) >> 4
    int rows;        // (height + 31) >> 4
};
// Allocates a grid of `perNode` values per node; false when it cannot.
bool nodeGridAlloc(NodeGrid* grid, int width, int height, int perNode);
void nodeGridFree(NodeGrid* grid);

// 24.8 fixed point of a source coordinate: trunc(s) * 256 plus the rounded
// fraction.
int32_t toFixed8(float s);

// Warp nodes by the radial rule: a node at (gx, gy) from the centre, with
// d = (gx^2 + gy^2) / rr, takes its source at centre + (gx, gy) * s where
// s = c2 d + c1 sqrt(d) + c0 (single precision). Only node rows j0..j1
// (inclusive; j1 -1 for the last) are written: a band of pixel rows y0..y1 - 1
// needs rows y0 >> 4 to ((y1 - 1) >> 4) + 1.
void buildRadialWarp(NodeGrid* grid, int width, int height, float rr, float c2, float c1, float c0, int j0 = 0,
                     int j1 = -1);

// Source position of pixel (x, y) in 16.16, interpolated from its cell's nodes.
void interpolateWarp(const NodeGrid& grid, int x, int y, int64_t* sx, int64_t* sy);

// Bilinear sample at integer position (sx, sy) with 8-bit fractions; the
// right and lower neighbours repeat the edge pixel at the last column and row.
void sampleBilinear(const uint8_t* src, int width, int height, int stride, int sx, int sy, int ax, int ay,
                    uint8_t* out);

// How a warped pixel is written when its source lies outside the image or,
// for the fish-eye, outside the circle: black, or left as it is.
enum class Outside { Black, Keep };
// Writes the destination pixels of rows y0..y1 - 1 (y1 -1 for the last row)
// from the warp grid. Pixels farther than sqrt(radius2) from the centre are
// black when radius2 >= 0.
void warpRows(const uint8_t* src, int width, int height, int stride, uint8_t* dst, const NodeGrid& grid,
              int64_t radius2, Outside outside, int y0 = 0, int y1 = -1);
void warpRowsRef(const uint8_t* src, int width, int height, int stride, uint8_t* dst, const NodeGrid& grid,
                 int64_t radius2, Outside outside, int y0 = 0, int y1 = -1);

// Writes pixels x0..x1 of destination row y (`out` points at the row).
void warpSpan(const uint8_t* src, int width, int height, int stride, uint8_t* out, int y, int x0, int x1,
              const NodeGrid& grid, Outside outside);

// Radial blend weight nodes (Q8): `edge` at the corners (rn = 1) and
// ((100 - strength) * edge + strength * 0.2) / 100 at the centre. Only node
// rows j0..j1 (inclusive; j1 -1 for the last) are written.
void buildRadialWeights(NodeGrid* grid, int width, int height, int strength, double edge, int j0 = 0, int j1 = -1);

// Vignette factor table: entry i is the Q10 factor of squared distance
// i << shift. Returns the number of entries (at most 4096).
// One pixel scaled by a Q10 factor, clipped to 255.
inline void vignettePixel(uint8_t* p, int f)
{
    for (int c = 0; c < 3; ++c) {
        const int r = (p[c] * f) >> 10;
        p[c] = static_cast<uint8_t>(r > 255 ? 255 : r);
    }
}
int buildVignetteTable(uint16_t table[4096], int* shift, int width, int height, int amount);
// Scales rows y0..y1 - 1 (y1 -1 for the last row) of the image at bgr.
void vignetteRows(uint8_t* bgr, int width, int height, int stride, const uint16_t* table, int shift, int y0 = 0,
                  int y1 = -1);
void vignetteRowsRef(uint8_t* bgr, int width, int height, int stride, const uint16_t* table, int shift, int y0 = 0,
                     int y1 = -1);

// ----- byte and 16-bit planes (rows of `width` samples, no padding) -----

// How many times value can be halved (integer shift) while staying at least
// max(minimum, 1); 0 when it starts below that.
int halvingCount(int value, int minimum);
// out = a - b element-wise.
void planeDifference(int16_t* out, const uint8_t* a, const uint8_t* b, int count);
// Separable (1, 2, 1) / 4 blur in place, truncating; border rows and columns
// keep their values. Needs a scratch of width * height bytes.
void blurPlane3x3(uint8_t* plane, int width, int height, uint8_t* scratch);
// Halves a plane with (1, 2, 1) x (1, 2, 1) / 16 at even positions; a missing
// neighbour at the border repeats the edge sample. out is ((w + 1) / 2) x ((h + 1) / 2).
void planeHalve(const uint8_t* in, int width, int height, uint8_t* out);
// Doubles a plane to outWidth x outHeight (at most twice the input): copies at
// even positions, averages of two or four neighbours between them.
void planeDouble(const uint8_t* in, int width, int height, uint8_t* out, int outWidth, int outHeight);
// out = clamp(base + diff, 0, 255).
void planeAddClamped(uint8_t* out, const uint8_t* base, const int16_t* diff, int count);

} // namespace adjust
