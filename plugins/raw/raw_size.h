// Overflow-checked size arithmetic for what a RAW file's header claims, before
// anything is allocated or read for it.
#pragma once

#include <cstdint>

// *out = a * b when both factors are >= 0 and the product is at most `limit`;
// returns false, leaving *out untouched, otherwise.
bool rawSizeMul(int64_t* out, int64_t a, int64_t b, int64_t limit = INT32_MAX);
