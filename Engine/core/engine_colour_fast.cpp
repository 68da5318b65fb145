// Row forms of the hot colour converters: packed B,G,R to and from packed
// Y0 U Y1 V and three-plane 4:2:0. Rows go through AVX2 blocks of 32 pixels
// when the processor has them, the rest through chunked portable loops the
// compiler can vectorise; the results are those of the per-pixel definitions
// (engine_colour.cpp), byte for byte.
#include "engine_colour_avx2.h"
#include "engine_colour_ref.h"
#include "engine_core.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr uint32_t kPairs = 128; // pixel pairs per portable chunk
}

// Forward conversion of n pixels of a B,G,R row: Y and the rounded chroma.
static inline void forwardRow(const uint8_t* s, uint32_t n, uint8_t* Y, int16_t* Cb, int16_t* Cr)
{
    for (uint32_t x = 0; x < n; ++x) {
        const YccQ15 f = yccForward(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
        Y[x] = uint8_t(f.Y);
        Cb[x] = int16_t(chromaOf(f.cbq));
        Cr[x] = int16_t(chromaOf(f.crq));
    }
}

// Backward conversion of pixel pairs whose chroma is given per pair.
static inline void backwardPairs(const uint8_t* Y, const uint8_t* U, const uint8_t* V, uint32_t pairs, uint8_t* d)
{
    for (uint32_t k = 0; k < pairs; ++k) {
        yccToBgr(Y[2 * k], U[k], V[k], d + 6 * k);
        yccToBgr(Y[2 * k + 1], U[k], V[k], d + 6 * k + 3);
    }
}

// Pairs of a row handled by AVX2 blocks (32 pixels = 16 pairs each).
constexpr uint32_t kBlockPairs = 16;
static inline uint32_t avx2Pairs(uint32_t pairs)
{
    return engineCpuHasAvx2() ? pairs / kBlockPairs * kBlockPairs : 0;
}

void bgrToYuy2(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height)
{
    uint8_t Y[2 * kPairs];
    int16_t Cb[2 * kPairs], Cr[2 * kPairs];
    const uint32_t pairs = width / 2, fast = avx2Pairs(pairs);
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* s = src + size_t(r) * srcPitch;
        uint8_t* d = dst + size_t(r) * dstPitch;
#if LUSTREL_COLOUR_AVX2
        if (fast)
            bgrToYuy2Avx2(s, d, fast / kBlockPairs);
#endif
        for (uint32_t k0 = fast; k0 < pairs; k0 += kPairs) {
            const uint32_t n = std::min(kPairs, pairs - k0);
            forwardRow(s + 6 * k0, 2 * n, Y, Cb, Cr);
            uint8_t* q = d + 4 * k0;
            for (uint32_t k = 0; k < n; ++k) {
                q[4 * k] = Y[2 * k];
                q[4 * k + 1] = uint8_t((Cb[2 * k] + Cb[2 * k + 1] + 1) >> 1);
                q[4 * k + 2] = Y[2 * k + 1];
                q[4 * k + 3] = uint8_t((Cr[2 * k] + Cr[2 * k + 1] + 1) >> 1);
            }
        }
    }
}

// True when the two row ranges share a byte.
static bool overlaps(const uint8_t* a, size_t aBytes, const uint8_t* b, size_t bBytes)
{
    const uintptr_t a0 = uintptr_t(a), b0 = uintptr_t(b);
    return a0 < b0 + bBytes && b0 < a0 + aBytes;
}

void yuy2ToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height)
{
    const uint32_t pairs = width / 2;
    if (height == 0 || pairs == 0)
        return;
    // In place (or any overlap): the per-pair form, which walks backwards.
    if (overlaps(src, size_t(height - 1) * srcPitch + 4 * size_t(pairs), dst,
                 size_t(height - 1) * dstPitch + 6 * size_t(pairs))) {
        yuy2ToBgrRef(src, srcPitch, dst, dstPitch, width, height);
        return;
    }
    uint8_t Y[2 * kPairs], U[kPairs], V[kPairs];
    const uint32_t fast = avx2Pairs(pairs);
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* s = src + size_t(r) * srcPitch;
        uint8_t* d = dst + size_t(r) * dstPitch;
#if LUSTREL_COLOUR_AVX2
        if (fast)
            yuy2ToBgrAvx2(s, d, fast / kBlockPairs);
#endif
        for (uint32_t k0 = fast; k0 < pairs; k0 += kPairs) {
            const uint32_t n = std::min(kPairs, pairs - k0);
            const uint8_t* q = s + 4 * k0;
            for (uint32_t k = 0; k < n; ++k) {
                Y[2 * k] = q[4 * k];
                U[k] = q[4 * k + 1];
                Y[2 * k + 1] = q[4 * k + 2];
                V[k] = q[4 * k + 3];
            }
            backwardPairs(Y, U, V, n, d + 6 * k0);
        }
    }
}

void bgrToI420(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height)
{
    int16_t Cb0[2 * kPairs], Cr0[2 * kPairs], Cb1[2 * kPairs], Cr1[2 * kPairs];
    const uint32_t pairs = width / 2, rowPairs = height / 2, fast = avx2Pairs(pairs);
    for (uint32_t rp = 0; rp < rowPairs; ++rp) {
        const uint8_t* s0 = src + size_t(2 * rp) * srcPitch;
        const uint8_t* s1 = s0 + srcPitch;
        uint8_t* y0 = planes[0] + size_t(2 * rp) * pitches[0];
        uint8_t* y1 = y0 + pitches[0];
        uint8_t* u = planes[1] + size_t(rp) * pitches[1];
        uint8_t* v = planes[2] + size_t(rp) * pitches[2];
#if LUSTREL_COLOUR_AVX2
        if (fast)
            bgrToI420Avx2(s0, s1, y0, y1, u, v, fast / kBlockPairs);
#endif
        for (uint32_t k0 = fast; k0 < pairs; k0 += kPairs) {
            const uint32_t n = std::min(kPairs, pairs - k0);
            forwardRow(s0 + 6 * k0, 2 * n, y0 + 2 * k0, Cb0, Cr0);
            forwardRow(s1 + 6 * k0, 2 * n, y1 + 2 * k0, Cb1, Cr1);
            for (uint32_t k = 0; k < n; ++k) {
                u[k0 + k] = uint8_t((Cb0[2 * k] + Cb0[2 * k + 1] + Cb1[2 * k] + Cb1[2 * k + 1] + 2) >> 2);
                v[k0 + k] = uint8_t((Cr0[2 * k] + Cr0[2 * k + 1] + Cr1[2 * k] + Cr1[2 * k + 1] + 2) >> 2);
            }
        }
    }
}

void i420ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height)
{
    const uint32_t pairs = width / 2, rowPairs = height / 2, fast = avx2Pairs(pairs);
    for (uint32_t rp = 0; rp < rowPairs; ++rp) {
        const uint8_t* u = planes[1] + size_t(rp) * pitches[1];
        const uint8_t* v = planes[2] + size_t(rp) * pitches[2];
        for (uint32_t j = 0; j < 2; ++j) {
            const uint8_t* y = planes[0] + size_t(2 * rp + j) * pitches[0];
            uint8_t* d = dst + size_t(2 * rp + j) * dstPitch;
#if LUSTREL_COLOUR_AVX2
            if (fast)
                i420ToBgrAvx2(y, u, v, d, fast / kBlockPairs);
#endif
            backwardPairs(y + 2 * fast, u + fast, v + fast, pairs - fast, d + 6 * fast);
        }
    }
}
