// AVX2 building blocks of the optimised kernels: moving 32 packed B,G,R pixels
// in and out of three byte vectors, and widening them for 32-bit arithmetic.
// Only functions carrying the avx2 target may include this header, and they
// run only after engineCpuHasAvx2() said yes.
#pragma once

#include "kernels_avx2.h"

#if ADJUST_HAVE_AVX2_KERNELS
#include <immintrin.h>

#include <cstdint>

#define ADJUST_AVX2 __attribute__((target("avx2")))

namespace adjust {
namespace avx2 {

// Lane-local shuffle masks: within each 128-bit lane, three 16-byte blocks hold
// 16 pixels; channel c of pixel i sits at byte 3 i + c of the 48.
struct BgrMasks {
    __m256i split[3][3]; // [channel][block]: picks that channel's bytes of a block
    __m256i merge[3][3]; // [block][channel]: places a channel's bytes in a block
};

ADJUST_AVX2 inline BgrMasks makeBgrMasks()
{
    BgrMasks m;
    alignas(32) int8_t bytes[32];
    for (int c = 0; c < 3; ++c)
        for (int b = 0; b < 3; ++b) {
            // split: output byte i (pixel i) comes from byte 3 i + c - 16 b of block b.
            for (int i = 0; i < 16; ++i) {
                const int pos = 3 * i + c - 16 * b;
                bytes[i] = bytes[i + 16] = static_cast<int8_t>(pos >= 0 && pos < 16 ? pos : -128);
            }
            m.split[c][b] = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
            // merge: block b's byte k (k = 3 i + c - 16 b) comes from pixel i of channel c.
            for (int k = 0; k < 16; ++k) {
                const int pos = 16 * b + k;
                bytes[k] = bytes[k + 16] = static_cast<int8_t>(pos % 3 == c ? pos / 3 : -128);
            }
            m.merge[b][c] = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
        }
    return m;
}

// Loads 32 pixels (96 bytes): pixels 0..15 in the low lanes, 16..31 in the high.
ADJUST_AVX2 inline void loadBgr32(const uint8_t* p, const BgrMasks& m, __m256i* b, __m256i* g, __m256i* r)
{
    __m256i blk[3];
    for (int k = 0; k < 3; ++k)
        blk[k] = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48 + 16 * k)), 1);
    __m256i* out[3] = {b, g, r};
    for (int c = 0; c < 3; ++c)
        *out[c] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(blk[0], m.split[c][0]),
                                                  _mm256_shuffle_epi8(blk[1], m.split[c][1])),
                                  _mm256_shuffle_epi8(blk[2], m.split[c][2]));
}

ADJUST_AVX2 inline void storeBgr32(uint8_t* p, const BgrMasks& m, __m256i b, __m256i g, __m256i r)
{
    for (int k = 0; k < 3; ++k) {
        const __m256i blk = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, m.merge[k][0]),
                                                            _mm256_shuffle_epi8(g, m.merge[k][1])),
                                            _mm256_shuffle_epi8(r, m.merge[k][2]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * k), _mm256_castsi256_si128(blk));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48 + 16 * k), _mm256_extracti128_si256(blk, 1));
    }
}

// Bytes to eight 32-bit lanes: group g (0..3) of the lanes unpacking with zero gives.
ADJUST_AVX2 inline __m256i widenGroup(__m256i v, int g)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i half = g < 2 ? _mm256_unpacklo_epi8(v, zero) : _mm256_unpackhi_epi8(v, zero);
    return (g & 1) ? _mm256_unpackhi_epi16(half, zero) : _mm256_unpacklo_epi16(half, zero);
}

} // namespace avx2
} // namespace adjust

#endif
