// Allocation for the film library: the runtime's plain allocator, with a
// failure switch for tests of the out-of-memory paths.
#pragma once

#include <cstddef>
#include <cstdint>

void* filmMalloc(size_t bytes);
void* filmCalloc(size_t count, size_t bytes);
void filmFree(void* block);

// The allocation that comes `n` allocations from now fails (0 = the next one);
// later ones succeed again. A negative n disarms. Tests only.
void filmTestFailAllocAfter(int32_t n);
