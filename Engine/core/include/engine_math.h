// Engine core: selection routines and table-driven maths.
// Part of engine_core.h; the conventions there hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_status.h"

// ---------------------------------------------------------------------------
// Selection routines and table-driven maths
// ---------------------------------------------------------------------------

// One quickselect partition step over a[lo..hi] with a[hi] as pivot; returns
// the pivot's final index.
int32_t partitionU8(uint8_t* a, int32_t lo, int32_t hi);
int32_t partitionU16(uint16_t* a, int32_t lo, int32_t hi);
// The element at index count/2 of the sorted order (the array is reordered):
// sample code 16 for u8 arrays, 32 for u16; -1 (array untouched) for other
// codes, a null array or a count below 1.
int32_t arrayMedian(void* a, int32_t count, int32_t sampleCode);
// Index of the first largest entry; -1 when sampleCode is not 32 or hist is
// null; 0 when count is below 2.
int32_t histogramArgMax(const uint16_t* hist, int32_t count, int32_t sampleCode);

// Single-precision maths from constant tables, for set-up code (angles in radians).
float fastExp(float x);          // |x| < 89, relative error below 2e-6
float fastExpClamped(float x);   // 0 below -88
float fastLog(float x);          // 2^-30 .. 2^30, absolute error below 1e-5
float fastLogInt(int32_t n);     // ln n for n >= 2, 0 below
float fastPow(float x, float y); // 0 for x = 0, 1 for y = 0; integer powers for negative x
float fastSqrt(float x);         // x > 0
float fastSqrtSafe(float x);     // 0 below 1e-6
float fastAcos(float x);         // quarter-degree steps, 0 .. pi
float fastAtan(float x);         // quarter-degree steps, with the sign of x
float fastSin(float r);          // |r| < 1e8
float fastCos(float r);          // |r| < 1e8
// Floor of the square root (bitwise); 0 for negative n.
int32_t intSqrt(int32_t n);
// Square root rounded to the nearest integer.
uint32_t intSqrtRound(uint32_t n);
// Seeded pseudo-random int; advances the seed.
int32_t lcgRand(int32_t* seed);

// Signed 64-bit numbers as two 32-bit words, low word first.
struct Int64Pair {
    uint32_t lo;
    uint32_t hi;
};
constexpr int32_t INT64_OK = 10;
constexpr int32_t INT64_OVERFLOW = -10;
int32_t mul32To64(uint32_t a, uint32_t b, Int64Pair* out);
void int64FromInt(int32_t v, Int64Pair* out);
// Arithmetic shift right by n (1..31); in and out may be the same.
void int64ShiftRight(const Int64Pair* in, int32_t n, Int64Pair* out);
// out = a + b (a - b) modulo 2^64; returns the sign of out (-1, 0, 1).
int32_t int64Add(Int64Pair a, Int64Pair b, Int64Pair* out);
int32_t int64Sub(Int64Pair a, Int64Pair b, Int64Pair* out);
int32_t int64Abs(Int64Pair a, Int64Pair* out);
// out = a x b and INT64_OK, or INT64_OVERFLOW with out unchanged.
int32_t int64Mul(Int64Pair a, Int64Pair b, Int64Pair* out);
