// Engine core: the small shared kit of every engine library: clamps, row
// addressing, the processor's vector instruction sets (with the one switch the
// tests use to keep every vector kernel out), and the failure points that the
// tests' failure injection (engine_testing.h) arms.
// Part of engine_core.h; the conventions there hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// ---------------------------------------------------------------------------
// Clamps
// ---------------------------------------------------------------------------

// v limited to 0..255, as a number and as a byte.
inline int32_t clamp255(int64_t v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int32_t>(v));
}
inline uint8_t clampU8(int64_t v)
{
    return static_cast<uint8_t>(clamp255(v));
}
// v limited to lo..hi (lo <= hi).
inline int32_t clampI32(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// ---------------------------------------------------------------------------
// Row addressing
// ---------------------------------------------------------------------------

// Row y of a buffer of `stride` bytes a row (stride may be negative for a
// bottom-up buffer); the product is formed in pointer width, so rows past
// 2 GB are addressed correctly.
template <class T>
inline T* rowAt(T* base, int64_t y, int64_t stride)
{
    using Byte = typename std::conditional<std::is_const<T>::value, const uint8_t, uint8_t>::type;
    return reinterpret_cast<T*>(reinterpret_cast<Byte*>(base) + static_cast<ptrdiff_t>(y * stride));
}

// ---------------------------------------------------------------------------
// Processor features
// ---------------------------------------------------------------------------

// True when the running processor has the instruction set (checked once) and
// the tests have not switched the vector kernels off. Every optimised kernel
// is chosen through these, and each keeps a plain reference giving the same
// bytes.
bool engineCpuHasAvx2();
bool engineCpuHasSsse3();

// ---------------------------------------------------------------------------
// Failure points
// ---------------------------------------------------------------------------

// True when the tests' failure injection says this heap allocation (or this
// thread creation) must fail. Never true in the program, which never arms it.
// Every engine allocator and thread start asks it once per attempt.
bool engineInjectedAllocFailure();
bool engineThreadInjectedFailure();
