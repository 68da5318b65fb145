// Small helpers shared by the blemish detector, the healing solver and the
// region retouch: checked array allocation and clamping.
#pragma once

#include "engine_core.h"
#include "engine_size.h"

#include <cstdint>

// count elements of T from memAlloc, or null when the size would overflow or
// the heap refuses. A count of 0 still allocates one element, so a non-null
// pointer always means success.
template <class T> static inline T* spotAllocArray(memCtx ctx, int64_t count)
{
    int64_t bytes = 0;
    if (count < 1)
        count = 1;
    if (!engineSizeMul(&bytes, count, int64_t(sizeof(T))))
        return nullptr;
    return static_cast<T*>(memAlloc(ctx, int32_t(bytes)));
}

template <class T> static inline void spotFreeArray(memCtx ctx, T*& p)
{
    memFree(ctx, p);
    p = nullptr;
}

static inline int32_t spotClamp255(int64_t v) { return v < 0 ? 0 : (v > 255 ? 255 : int32_t(v)); }

// Wrap-around narrowing of a 64-bit value to 32 bits (the low 32 bits, no
// undefined behaviour).
static inline int32_t spotLow32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
