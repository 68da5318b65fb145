// AVX2 forms of the hot colour converters (packed B,G,R to and from packed
// Y0 U Y1 V and three-plane 4:2:0), chosen at run time when the processor has
// AVX2. Integer arithmetic only, rearranged so every step is exact in 16-bit
// or 32-bit lanes; the results equal the per-pixel definitions byte for byte
// (tests compare them with the reference forms).
//
// Identities used (floor shifts, x any int):
//   (32768 Y + X) >> 15 = Y + (X >> 15)
//   (45941 v + 16384) >> 15 = v + ((13173 v + 16384) >> 15)    (pmulhrsw)
//   (58065 u + 16384) >> 15 = u + ((25297 u + 16384) >> 15)    (pmulhrsw)
//   ((((x k) >> 7) + 16384) >> 15) = ((((x k) >> 16) + 32) >> 6)  (pmulhw)
#include "engine_colour_avx2.h"

#if LUSTREL_COLOUR_AVX2

#include <immintrin.h>

#define AVX2_FN __attribute__((target("avx2")))

namespace {

// pshufb masks moving 16 packed 3-byte pixels (48 bytes in three registers)
// to three 16-byte channel registers and back.
struct ShuffleMasks {
    alignas(16) uint8_t split[3][3][16]; // [channel][source register][byte]
    alignas(16) uint8_t join[3][3][16];  // [output register][channel][byte]
    constexpr ShuffleMasks() : split(), join()
    {
        for (int ch = 0; ch < 3; ++ch)
            for (int r = 0; r < 3; ++r)
                for (int i = 0; i < 16; ++i) {
                    const int byte = 3 * i + ch; // channel ch of pixel i
                    split[ch][r][i] = byte / 16 == r ? uint8_t(byte % 16) : 0x80;
                }
        for (int o = 0; o < 3; ++o)
            for (int ch = 0; ch < 3; ++ch)
                for (int i = 0; i < 16; ++i) {
                    const int byte = 16 * o + i;
                    join[o][ch][i] = byte % 3 == ch ? uint8_t(byte / 3) : 0x80;
                }
    }
};
constexpr ShuffleMasks kMasks;

AVX2_FN inline __m256i maskAt(const uint8_t* m)
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(m)));
}

AVX2_FN inline __m256i load2x128(const uint8_t* lo, const uint8_t* hi)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}

// 32 pixels of B,G,R bytes into three channel registers: pixels 0-15 in the
// low 128-bit lane, 16-31 in the high lane.
AVX2_FN inline void splitBgr(const uint8_t* p, __m256i& b, __m256i& g, __m256i& r)
{
    const __m256i x0 = load2x128(p, p + 48), x1 = load2x128(p + 16, p + 64), x2 = load2x128(p + 32, p + 80);
    __m256i* out[3] = {&b, &g, &r};
    for (int ch = 0; ch < 3; ++ch)
        *out[ch] = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(x0, maskAt(kMasks.split[ch][0])),
                                                   _mm256_shuffle_epi8(x1, maskAt(kMasks.split[ch][1]))),
                                   _mm256_shuffle_epi8(x2, maskAt(kMasks.split[ch][2])));
}

// The inverse: channel registers laid out as splitBgr leaves them.
AVX2_FN inline void joinBgr(uint8_t* p, __m256i b, __m256i g, __m256i r)
{
    for (int o = 0; o < 3; ++o) {
        const __m256i v = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, maskAt(kMasks.join[o][0])),
                                                          _mm256_shuffle_epi8(g, maskAt(kMasks.join[o][1]))),
                                          _mm256_shuffle_epi8(r, maskAt(kMasks.join[o][2])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * o), _mm256_castsi256_si128(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 48 + 16 * o), _mm256_extracti128_si256(v, 1));
    }
}

// Forward conversion of 16 pixels given as 16-bit lanes (any lane order):
// Y and the clamped rounded Cb, Cr in the same order.
AVX2_FN inline void forwardMath(__m256i b, __m256i g, __m256i r, __m256i& Y, __m256i& Cb, __m256i& Cr)
{
    const __m256i kRG = _mm256_set1_epi32(int32_t(uint32_t(19235) << 16 | 9798u));
    const __m256i kB = _mm256_set1_epi32(3736);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i yqLo = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(r, g), kRG),
                                          _mm256_madd_epi16(_mm256_unpacklo_epi16(b, zero), kB));
    const __m256i yqHi = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(r, g), kRG),
                                          _mm256_madd_epi16(_mm256_unpackhi_epi16(b, zero), kB));
    const __m256i half = _mm256_set1_epi32(16384);
    Y = _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(yqLo, half), 15),
                           _mm256_srai_epi32(_mm256_add_epi32(yqHi, half), 15));
    const __m256i y7 = _mm256_packs_epi32(_mm256_srai_epi32(yqLo, 8), _mm256_srai_epi32(yqHi, 8));
    const __m256i xb = _mm256_sub_epi16(_mm256_slli_epi16(b, 7), y7);
    const __m256i xr = _mm256_sub_epi16(_mm256_slli_epi16(r, 7), y7);
    const __m256i c32 = _mm256_set1_epi16(32), c128 = _mm256_set1_epi16(128);
    const __m256i hi = _mm256_set1_epi16(255);
    Cb = _mm256_add_epi16(
        _mm256_srai_epi16(_mm256_add_epi16(_mm256_mulhi_epi16(xb, _mm256_set1_epi16(18492)), c32), 6), c128);
    Cr = _mm256_add_epi16(
        _mm256_srai_epi16(_mm256_add_epi16(_mm256_mulhi_epi16(xr, _mm256_set1_epi16(23372)), c32), 6), c128);
    Cb = _mm256_min_epi16(_mm256_max_epi16(Cb, zero), hi);
    Cr = _mm256_min_epi16(_mm256_max_epi16(Cr, zero), hi);
}

// Forward conversion of 32 pixels; register a holds pixels 0-7 and 16-23,
// register b pixels 8-15 and 24-31 (16-bit lanes).
struct Forward32 {
    __m256i Ya, Cba, Cra, Yb, Cbb, Crb;
};

AVX2_FN inline Forward32 forward32(const uint8_t* p)
{
    __m256i b8, g8, r8;
    splitBgr(p, b8, g8, r8);
    const __m256i z = _mm256_setzero_si256();
    Forward32 f;
    forwardMath(_mm256_unpacklo_epi8(b8, z), _mm256_unpacklo_epi8(g8, z), _mm256_unpacklo_epi8(r8, z), f.Ya, f.Cba,
                f.Cra);
    forwardMath(_mm256_unpackhi_epi8(b8, z), _mm256_unpackhi_epi8(g8, z), _mm256_unpackhi_epi8(r8, z), f.Yb, f.Cbb,
                f.Crb);
    return f;
}

// Per-pixel colour offsets of 16 pixels from their pairs' U, V (16-bit lanes
// U, V, U, V, ...): B, G and R offsets, each duplicated for both pixels.
AVX2_FN inline void chromaOffsets(__m256i uv, __m256i& bo, __m256i& go, __m256i& ro)
{
    const __m256i c = _mm256_sub_epi16(uv, _mm256_set1_epi16(128));
    // Even lanes: B offset from u; odd lanes: R offset from v.
    const __m256i k = _mm256_set1_epi32(int32_t(uint32_t(13173) << 16 | 25297u));
    const __m256i br = _mm256_add_epi16(c, _mm256_mulhrs_epi16(c, k));
    const __m256i kg = _mm256_set1_epi32(int32_t(uint32_t(uint16_t(-23401)) << 16 | uint16_t(-11277)));
    const __m256i g32 = _mm256_srai_epi32(_mm256_add_epi32(_mm256_madd_epi16(c, kg), _mm256_set1_epi32(16384)), 15);
    go = _mm256_or_si256(_mm256_and_si256(g32, _mm256_set1_epi32(0xFFFF)), _mm256_slli_epi32(g32, 16));
    bo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(br, 0xA0), 0xA0);
    ro = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(br, 0xF5), 0xF5);
}

// One colour channel of 32 pixels as bytes: Y plus offset, clamped. packus
// interleaves the two registers by lane; 0xD8 puts pixels 0-15 in the low
// lane and 16-31 in the high lane, as joinBgr wants.
AVX2_FN inline __m256i channelBytes(__m256i y0, __m256i o0, __m256i y1, __m256i o1)
{
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(_mm256_add_epi16(y0, o0), _mm256_add_epi16(y1, o1)), 0xD8);
}

// Backward conversion of 32 pixels: Y and U,V lanes of pixels 0-15 (y0, uv0)
// and 16-31 (y1, uv1); writes 96 bytes of B,G,R.
AVX2_FN inline void backward32(__m256i y0, __m256i uv0, __m256i y1, __m256i uv1, uint8_t* out)
{
    __m256i bo0, go0, ro0, bo1, go1, ro1;
    chromaOffsets(uv0, bo0, go0, ro0);
    chromaOffsets(uv1, bo1, go1, ro1);
    joinBgr(out, channelBytes(y0, bo0, y1, bo1), channelBytes(y0, go0, y1, go1), channelBytes(y0, ro0, y1, ro1));
}

// Sums of adjacent 16-bit lanes as 32-bit lanes.
AVX2_FN inline __m256i pairSums(__m256i v)
{
    return _mm256_madd_epi16(v, _mm256_set1_epi16(1));
}

} // namespace

// Y0 U Y1 V words of 16 pixels: each 16-bit lane holds a pixel's Y and, in
// its high byte, the pair's U (even lane) or V (odd lane).
AVX2_FN inline __m256i yuy2Words(__m256i Y, __m256i Cb, __m256i Cr)
{
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i u = _mm256_srli_epi32(_mm256_add_epi32(pairSums(Cb), one), 1);
    const __m256i v = _mm256_srli_epi32(_mm256_add_epi32(pairSums(Cr), one), 1);
    return _mm256_or_si256(Y, _mm256_slli_epi16(_mm256_or_si256(u, _mm256_slli_epi32(v, 16)), 8));
}

// Rounded mean of the 2 x 2 blocks of two rows' chroma, as 32-bit lanes.
AVX2_FN inline __m256i blockMeans(__m256i p, __m256i q)
{
    return _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(pairSums(p), pairSums(q)), _mm256_set1_epi32(2)), 2);
}

AVX2_FN void bgrToYuy2Avx2(const uint8_t* s, uint8_t* d, uint32_t blocks)
{
    for (uint32_t i = 0; i < blocks; ++i) {
        const Forward32 f = forward32(s + 96 * i);
        const __m256i a = yuy2Words(f.Ya, f.Cba, f.Cra), b = yuy2Words(f.Yb, f.Cbb, f.Crb);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 64 * i), _mm256_permute2x128_si256(a, b, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 64 * i + 32), _mm256_permute2x128_si256(a, b, 0x31));
    }
}

AVX2_FN void yuy2ToBgrAvx2(const uint8_t* s, uint8_t* d, uint32_t blocks)
{
    const __m256i lowByte = _mm256_set1_epi16(0x00FF);
    for (uint32_t i = 0; i < blocks; ++i) {
        const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 64 * i));
        const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 64 * i + 32));
        backward32(_mm256_and_si256(v0, lowByte), _mm256_srli_epi16(v0, 8), _mm256_and_si256(v1, lowByte),
                   _mm256_srli_epi16(v1, 8), d + 96 * i);
    }
}

AVX2_FN void bgrToI420Avx2(const uint8_t* s0, const uint8_t* s1, uint8_t* y0, uint8_t* y1, uint8_t* u, uint8_t* v,
                           uint32_t blocks)
{
    for (uint32_t i = 0; i < blocks; ++i) {
        const Forward32 a = forward32(s0 + 96 * i), b = forward32(s1 + 96 * i);
        // packus of (pixels 0-7|16-23, 8-15|24-31) gives pixels 0-31 in order.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y0 + 32 * i), _mm256_packus_epi16(a.Ya, a.Yb));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y1 + 32 * i), _mm256_packus_epi16(b.Ya, b.Yb));
        const __m256i u16 = _mm256_packus_epi32(blockMeans(a.Cba, b.Cba), blockMeans(a.Cbb, b.Cbb));
        const __m256i v16 = _mm256_packus_epi32(blockMeans(a.Cra, b.Cra), blockMeans(a.Crb, b.Crb));
        const __m256i uv = _mm256_permute4x64_epi64(_mm256_packus_epi16(u16, v16), 0xD8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + 16 * i), _mm256_castsi256_si128(uv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + 16 * i), _mm256_extracti128_si256(uv, 1));
    }
}

AVX2_FN void i420ToBgrAvx2(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* d, uint32_t blocks)
{
    for (uint32_t i = 0; i < blocks; ++i) {
        const __m128i uu = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + 16 * i));
        const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + 16 * i));
        const __m256i y0 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 32 * i)));
        const __m256i y1 = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 32 * i + 16)));
        backward32(y0, _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(uu, vv)), y1,
                   _mm256_cvtepu8_epi16(_mm_unpackhi_epi8(uu, vv)), d + 96 * i);
    }
}

#endif
