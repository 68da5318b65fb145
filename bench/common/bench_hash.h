// FNV-1a over result bytes: a benchmark prints it so two builds can be shown to
// give the same output, not just the same speed.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint64_t benchHashBytes(const uint8_t* bytes, size_t count, uint64_t hash = 1469598103934665603ull)
{
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}
