// Engine core: memory wrappers: the engine's heap calls, copies and fills.
// Part of engine_core.h; the conventions there hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_status.h"

// ---------------------------------------------------------------------------
// Memory wrappers
// ---------------------------------------------------------------------------

// size bytes from the heap (contents undefined), or null; a negative size gives
// null. A size of 0 gives a valid block that must still be freed.
void* memAlloc(memCtx ctx, int32_t size);
// memAlloc with every byte of the block 0. A large block (128 KB and up) is
// mapped in whole at once rather than page by page on first use, and once
// freed is kept for a later large request instead of going back to the
// system (at most 96 MB kept idle; see memReleaseKept).
void* memAllocZeroed(memCtx ctx, int32_t size);
// Returns a block from memAlloc or memAllocZeroed; null does nothing.
void memFree(memCtx ctx, void* block);
// Hands every idle kept block back to the system.
void memReleaseKept();
// Bytes of the idle kept blocks.
int64_t memKeptIdleBytes();
// (n + 3) with the two low bits cleared: the row-padding rule of every plane.
int32_t align4(int32_t n);
// Copies n bytes between non-overlapping ranges; nothing for n <= 0.
void memCopy(void* dst, const void* src, int32_t n);
// Sets n bytes to the low byte of value; nothing for n <= 0.
void memFill(void* dst, int32_t value, int32_t n);
// Copies rowBytes bytes of `rows` rows, stepping each buffer by its stride
// (strides may be negative). Nothing when dst == src, rows <= 0, rowBytes <= 0
// or a pointer is null.
void copyRows(uint8_t* dst, int32_t dstStride, const uint8_t* src, int32_t srcStride, int32_t rowBytes,
              int32_t rows);
// Largest size from 5,242,880 down to 0 in steps of 262,144 that the heap
// grants (freed at once); 0 when none.
int32_t memLargestBlock();
