// Overflow-checked size arithmetic. Every buffer size in the engine is computed
// through these before anything is allocated, so a huge or negative width,
// height, pitch or count is refused instead of wrapping into a small block.
#pragma once

#include <cstddef>
#include <cstdint>

// Largest block the engine hands to its allocators: sizes are passed on as i32.
constexpr int64_t kEngineMaxBlock = INT32_MAX;

// *out = a * b [* c [* d]] when every factor is >= 0 and the product is at most
// `limit`; returns false (and leaves *out untouched) otherwise.
bool engineSizeMul(int64_t* out, int64_t a, int64_t b, int64_t limit = kEngineMaxBlock);
bool engineSizeMul3(int64_t* out, int64_t a, int64_t b, int64_t c, int64_t limit = kEngineMaxBlock);
bool engineSizeMul4(int64_t* out, int64_t a, int64_t b, int64_t c, int64_t d, int64_t limit = kEngineMaxBlock);
// *out = a + b under the same rules.
bool engineSizeAdd(int64_t* out, int64_t a, int64_t b, int64_t limit = kEngineMaxBlock);
// Bytes of `rows` rows of `pitch` bytes, refused when pitch < rowBytes, when any
// value is negative or when the total passes `limit`.
bool engineSizeRows(int64_t* out, int64_t rowBytes, int64_t pitch, int64_t rows, int64_t limit = kEngineMaxBlock);
