// Shared pieces of the adjustment library: status codes, checks of a caller's
// buffer geometry, the sRGB transfer tables and the Q10 colour weights.
#pragma once

#include "adjust.h"
#include "engine_core.h"
#include "engine_kit.h"

#include <cstddef>
#include <cstdint>

namespace adjust {

// Luma weights in Q10 (sum 1024).
constexpr int kLumaR = 306;
constexpr int kLumaG = 601;
constexpr int kLumaB = 117;

enum class Geometry {
    Empty,    // width or height <= 0: nothing to do
    Ok,
    NullData, // pixels to do but no buffer
    BadSize,  // stride shorter than a row, or a size that overflows
};
inline bool isBad(Geometry g)
{
    return g == Geometry::NullData || g == Geometry::BadSize;
}
// The status of a bad geometry for the routines that answer an EngineStatus.
[[nodiscard]] inline EngineStatus geometryStatus(Geometry g)
{
    return g == Geometry::NullData ? ENGINE_ERR_NULL_ARG : (g == Geometry::BadSize ? ENGINE_ERR_SIZE : ENGINE_OK);
}

// Checks rows of `width` pixels of `bytesPerPixel` bytes, `stride` bytes apart,
// `height` rows from `data`; the whole block (height * stride bytes) must stay
// within the engine's block limit.
Geometry checkGeometry(const void* data, int width, int height, int stride, int bytesPerPixel);

// Bytes per pixel of an AdjustImage layout; 0 for an unknown layout.
int layoutBytesPerPixel(uint32_t layout);
// Samples per pixel (3 or 1) of a known layout.
int layoutChannels(uint32_t layout);

// The runtime allocator; the tests' failure injection reaches it.
void* adjustMalloc(size_t bytes);
void* adjustCalloc(size_t count, size_t size);

// sRGB transfer curves with the library's thresholds (0.03928 and 0.00304).
double srgbToLinear(double x);
double linearToSrgb(double x);
// Transfer tables (entry i from x = i * (1/N), rounded half up).
void buildDecodeTable8(uint16_t table[256]);     // byte -> 12-bit linear
void buildEncodeTable8(uint8_t table[4096]);     // 12-bit linear -> byte
void buildDecodeTable16(uint16_t table[65536]);  // 16-bit -> 16-bit linear
void buildEncodeTable16(uint16_t table[65536]);  // 16-bit linear -> 16-bit

// Replaces every byte of a 3-byte-per-pixel buffer by its entry in `lut`.
// The geometry must already have been checked.
void applyByteLut(uint8_t* data, int width, int height, int stride, const uint8_t lut[256]);

} // namespace adjust
