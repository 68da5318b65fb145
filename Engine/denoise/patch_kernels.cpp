// Block kernels of the patch filter. The word-wide forms keep two 16-bit lanes
// per 32 bits (masks 0x00FF00FF...) or spread four bytes into 16-bit lanes of a
// 64-bit word, so one add or multiply handles four or eight samples; every
// lane is sized so that it can never carry into its neighbour. Signed samples
// are handled by flipping their top bit (v + 128), which keeps differences and
// variances unchanged. Loads go through memcpy, so any alignment works.
#include "patch_filter.h"

#include <cstring>

// On such a target, byte i in memory lands in lane i counted from the low end, both when spread4
// widens samples and when load64 picks up four 16-bit sums, so a lane product can be added
// straight onto the sums.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the word-wide kernels map 16-bit lanes onto sums in little-endian order");

namespace {

// Selects the even bytes of a word; shifting the word right by 8 first selects the odd bytes.
// Either way each byte gets 16 bits of room.
constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
// As a multiplier this adds all four lanes together into the top lane, which a shift by 48 then
// extracts. It also copies a small constant into every lane.
constexpr uint64_t kLaneOnes = 0x0001000100010001ull;
constexpr uint64_t kSignFlip64 = 0x8080808080808080ull;
constexpr uint32_t kSignFlip32 = 0x80808080u;

inline uint64_t load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint32_t load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// |x - y| per 16-bit lane, for lanes holding 0..255.
inline uint64_t absDiffLanes(uint64_t x, uint64_t y)
{
    // With x = 3 and y = 10 the lane becomes 249. Bit 8 is clear, so neg is 1, and inverting the
    // low byte (6) and adding 1 gives 7. With x = 10 and y = 3 it becomes 263, bit 8 is set, and
    // the low byte is already 7.
    const uint64_t d = (x | (kLaneOnes << 8)) - y;                 // 256 + x - y, never borrows
    const uint64_t neg = ((d >> 8) & kLaneOnes) ^ kLaneOnes;         // 1 where x < y
    return ((d & kLanes) ^ (neg * 0xFFu)) + neg;
}

// Four bytes into the four 16-bit lanes of a 64-bit word, in order.
inline uint64_t spread4(uint32_t x)
{
    // The bytes move apart in two steps, first as pairs into 32-bit halves, then singly into
    // 16-bit lanes: 0x44332211 becomes 0x0044003300220011. The masks remove the copies that each
    // shift leaves behind.
    uint64_t t = (static_cast<uint64_t>(x) | (static_cast<uint64_t>(x) << 16)) & 0x0000FFFF0000FFFFull;
    return (t | (t << 8)) & kLanes;
}

// (v * k + t * (256 - k) + 128) >> 8 for eight bytes v and t, 0 <= k <= 256.
inline uint64_t blendBytes(uint64_t v, uint64_t t, uint32_t k)
{
    // The two weights add up to 256, so a lane holds at most 255 * 256 + 128 = 65408 and never
    // carries. This is why callers must keep k within 0..256; a larger k would make kt wrap.
    const uint32_t kt = 256u - k;
    const uint64_t round = kLaneOnes * 128u;
    // The shift by 8 also pulls the low byte of the next lane into the upper half of this one, so
    // the mask has to come after the shift.
    const uint64_t even = (((v & kLanes) * k + (t & kLanes) * kt + round) >> 8) & kLanes;
    const uint64_t odd = ((((v >> 8) & kLanes) * k + ((t >> 8) & kLanes) * kt + round) >> 8) & kLanes;
    return even | (odd << 8);
}

// Kernels that return early on an unknown code use this test; the accumulators do not, and treat
// any code other than kSampleS8 as unsigned.
inline bool knownCode(uint32_t code) { return code == kSampleU8 || code == kSampleS8; }

inline int32_t sampleValue(const uint8_t* p, uint32_t code)
{
    return code == kSampleS8 ? static_cast<int32_t>(static_cast<int8_t>(*p)) : static_cast<int32_t>(*p);
}

inline uint8_t clampSample(int32_t v, uint32_t code)
{
    if (code == kSampleS8) {
        if (v < -128)
            v = -128;
        if (v > 127)
            v = 127;
        return static_cast<uint8_t>(static_cast<int8_t>(v));
    }
    if (v < 0)
        v = 0;
    if (v > 255)
        v = 255;
    return static_cast<uint8_t>(v);
}

inline int32_t blendMean(int32_t v, int32_t m, int K)
{
    // Adding 128 before the shift rounds to nearest, with halves going up: v = 100, m = 90, K = 64
    // gives 23808 >> 8 = 93 for an exact 92.5. K = 256 returns v and K = 0 returns m. A K outside
    // 0..256 can push the result past the sample range, so callers clamp it.
    return ((v - m) * K + 256 * m + 128) >> 8;
}

} // namespace

// ---------------------------------------------------------------------------
// Distance
// ---------------------------------------------------------------------------

uint32_t blockSadRef(const uint8_t* a, int strideA, const uint8_t* b, int strideB, uint32_t sampleCode)
{
    if (!knownCode(sampleCode))
        return 0;
    uint32_t sad = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int32_t d = sampleValue(a + x, sampleCode) - sampleValue(b + x, sampleCode);
            sad += static_cast<uint32_t>(d < 0 ? -d : d);
        }
        a += strideA;
        b += strideB;
    }
    // The SAD is at most 64 * 255 = 16320, so its square fits in 32 bits. The result equals 64
    // times the squared mean difference: blocks that differ by 2 everywhere have a SAD of 128 and
    // a distance of 256.
    return (sad * sad) >> 6;
}

uint32_t blockSad(const uint8_t* a, int strideA, const uint8_t* b, int strideB, uint32_t sampleCode)
{
    if (!knownCode(sampleCode))
        return 0;
    const uint64_t flip = sampleCode == kSampleS8 ? kSignFlip64 : 0;
    uint64_t acc = 0; // four lanes of at most 8 rows x 2 x 255
    for (int y = 0; y < 8; ++y) {
        const uint64_t va = load64(a) ^ flip;
        const uint64_t vb = load64(b) ^ flip;
        // Even and odd bytes are compared separately because absDiffLanes needs bit 8 of each lane
        // free for its borrow marker.
        acc += absDiffLanes(va & kLanes, vb & kLanes);
        acc += absDiffLanes((va >> 8) & kLanes, (vb >> 8) & kLanes);
        a += strideA;
        b += strideB;
    }
    // Each lane holds at most 4080 and the four together at most 16320, so the sum fits the top
    // lane and no partial sum below it carries upwards.
    const uint32_t sad = static_cast<uint32_t>((acc * kLaneOnes) >> 48);
    return (sad * sad) >> 6;
}

// ---------------------------------------------------------------------------
// Statistics
// ---------------------------------------------------------------------------

void blockStats8x8Ref(const uint8_t* block, int stride, uint32_t* sum, uint32_t* q, uint32_t sampleCode)
{
    if (!knownCode(sampleCode))
        return;
    // The second output is 4096 times the block's variance, kept as an integer to avoid a
    // division. For 32 samples of 0 and 32 of 2, s = 64 and s2 = 128, which gives 64 * 128 - 64 *
    // 64 = 4096, a variance of 1.
    int32_t s = 0;
    int64_t s2 = 0;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int32_t v = sampleValue(block + x, sampleCode);
            s += v;
            s2 += v * v;
        }
        block += stride;
    }
    *sum = static_cast<uint32_t>(s);
    *q = static_cast<uint32_t>(64 * s2 - static_cast<int64_t>(s) * s);
}

void blockStats8x8(const uint8_t* block, int stride, uint32_t* sum, uint32_t* q, uint32_t sampleCode)
{
    if (!knownCode(sampleCode))
        return;
    // The variance term is the same for v and v + 128, so signed blocks are
    // measured as unsigned and only their sum is moved back.
    const uint64_t flip = sampleCode == kSampleS8 ? kSignFlip64 : 0;
    uint64_t lanes = 0;
    // 64 squares of at most 65025 total 4161600, so 32 bits are enough; the multiplication by 64
    // afterwards is done in 64 bits.
    uint32_t squares = 0;
    for (int y = 0; y < 8; ++y) {
        const uint64_t v = load64(block) ^ flip;
        lanes += (v & kLanes) + ((v >> 8) & kLanes);
        for (int i = 0; i < 64; i += 8) {
            const uint32_t b = static_cast<uint32_t>(v >> i) & 0xFFu;
            squares += b * b;
        }
        block += stride;
    }
    // For a signed block this is the sum of v + 128. A block of all -1 is read as 127 and sums to
    // 8128; taking off 64 * 128 = 8192 leaves -64. The variance term must use s before that
    // correction, because squares was built from the shifted samples too.
    const int64_t s = static_cast<int64_t>((lanes * kLaneOnes) >> 48);
    *q = static_cast<uint32_t>(64 * static_cast<int64_t>(squares) - s * s);
    *sum = static_cast<uint32_t>(sampleCode == kSampleS8 ? s - 64 * 128 : s);
}

// ---------------------------------------------------------------------------
// Weighted sums
// ---------------------------------------------------------------------------

void patchAccumulate16Ref(uint16_t* sums, const uint8_t* block, int stride, int w, int B, uint32_t sampleCode)
{
    // The bias keeps signed contributions from going below zero, so the sums can stay unsigned.
    // patchNormalise16 and patchWiden32 take it out again, using the total weight.
    const int bias = sampleCode == kSampleS8 ? 128 : 0;
    for (int y = 0; y < B; ++y) {
        for (int x = 0; x < B; ++x)
            sums[y * B + x] = static_cast<uint16_t>(sums[y * B + x] + w * (sampleValue(block + x, sampleCode) + bias));
        block += stride;
    }
}

void patchAccumulate16(uint16_t* sums, const uint8_t* block, int stride, int w, int B, uint32_t sampleCode)
{
    const uint32_t flip = sampleCode == kSampleS8 ? kSignFlip32 : 0;
    // w must not be negative, and the weights added into one set of sums may total at most 257,
    // since 257 * 255 = 65535. Past that a lane would carry into the neighbouring sum. Sixteen
    // candidates at the table's top weight of 16 total 256 and just fit.
    const uint64_t wl = static_cast<uint64_t>(w);
    uint8_t* out = reinterpret_cast<uint8_t*>(sums);
    for (int y = 0; y < B; ++y) {
        for (int x = 0; x < B; x += 4) {
            // Four sums of two bytes fill one 64-bit word, so column x of row y starts at byte 2 *
            // (y * B + x). The sums are packed B to a row, whatever the stride of the block.
            uint8_t* s = out + 2 * (y * B + x);
            store64(s, load64(s) + spread4(load32(block + x) ^ flip) * wl);
        }
        block += stride;
    }
}

void patchAccumulatePair16Ref(uint16_t* sums, const uint8_t* a, int wa, const uint8_t* b, int wb, int stride,
                              int B)
{
    for (int y = 0; y < B; ++y) {
        for (int x = 0; x < B; ++x)
            sums[y * B + x] = static_cast<uint16_t>(sums[y * B + x] + wa * a[x] + wb * b[x]);
        a += stride;
        b += stride;
    }
}

void patchAccumulatePair16(uint16_t* sums, const uint8_t* a, int wa, const uint8_t* b, int wb, int stride,
                           int B)
{
    const uint64_t la = static_cast<uint64_t>(wa);
    const uint64_t lb = static_cast<uint64_t>(wb);
    uint8_t* out = reinterpret_cast<uint8_t*>(sums);
    for (int y = 0; y < B; ++y) {
        for (int x = 0; x < B; x += 4) {
            uint8_t* s = out + 2 * (y * B + x);
            // Both products go in with a single load and store of the sums. There is no sign flip
            // here, so signed blocks must go through patchAccumulate16; the limit on the total
            // weight is the same.
            store64(s, load64(s) + spread4(load32(a + x)) * la + spread4(load32(b + x)) * lb);
        }
        a += stride;
        b += stride;
    }
}

void patchAccumulate32(int32_t* sums, const uint8_t* block, int stride, int w, int B, uint32_t sampleCode)
{
    // No bias is added here, so sums started in 16 bits must pass through patchWiden32 before this
    // function continues them.
    for (int y = 0; y < B; ++y) {
        for (int x = 0; x < B; ++x)
            sums[y * B + x] += w * sampleValue(block + x, sampleCode);
        block += stride;
    }
}

void patchWiden32(void* sums, int count, int32_t bias)
{
    uint8_t* b = static_cast<uint8_t*>(sums);
    // Entry i is written over the bytes of the 16-bit entries 2i and 2i + 1. Going downwards,
    // those have already been read; going upwards, the first write would destroy entry 1. The
    // buffer must have room for 4 * count bytes.
    for (int i = count - 1; i >= 0; --i) {
        uint16_t v16;
        std::memcpy(&v16, b + 2 * i, 2);
        // For three signed candidates of weight 16 the bias is 128 * 48 = 6144. If each sample is
        // -10, the stored sum is 48 * 118 = 5664, and 5664 - 6144 = -480 = 48 * -10.
        const int32_t v32 = static_cast<int32_t>(v16) - bias;
        std::memcpy(b + 4 * i, &v32, 4);
    }
}

// ---------------------------------------------------------------------------
// Means and blends
// ---------------------------------------------------------------------------

// Mean of a 16-bit sum by the reciprocal 65535 / Wt (signed sums are biased by
// 128 per unit of weight).
static inline int32_t mean16(uint32_t sum, uint32_t h, uint32_t recip, uint32_t weightTotal, uint32_t code)
{
    if (code == kSampleS8) {
        // The bias comes off before the multiplication, and the shift rounds down for negative
        // values too. With a total weight of 16 and samples of -10, the sum is 1888, centred is
        // 1896 - 2048 = -152, and -152 * 4095 >> 16 gives -10.
        const int32_t centred = static_cast<int32_t>(sum + h) - 128 * static_cast<int32_t>(weightTotal);
        return (centred * static_cast<int32_t>(recip)) >> 16;
    }
    // With weight 16 and a sum of 1600, (1600 + 8) * 4095 >> 16 gives 100. As the sum is at most
    // 255 times the weight, the product fits in 32 bits and the mean cannot exceed 255.
    return static_cast<int32_t>(((sum + h) * recip) >> 16);
}

void patchNormalise16Ref(const uint8_t* src, int srcStride, uint32_t weightTotal, int K, int B, uint8_t* dst,
                         int dstStride, const uint16_t* sums, uint32_t sampleCode)
{
    // A total weight of zero leaves dst untouched, which also keeps the divisions below from
    // dividing by zero.
    if (!knownCode(sampleCode) || weightTotal == 0)
        return;
    const uint32_t h = weightTotal / 2;
    const uint32_t recip = 65535u / weightTotal;
    for (int y = 0; y < B; ++y) {
        for (int x = 0; x < B; ++x) {
            const int32_t m = mean16(sums[y * B + x], h, recip, weightTotal, sampleCode);
            dst[x] = clampSample(blendMean(sampleValue(src + x, sampleCode), m, K), sampleCode);
        }
        src += srcStride;
        dst += dstStride;
    }
}

// The means go to a byte row (biased by 128 for signed blocks, where they stay
// within the sample range), then four samples are blended per word:
// (v - m) K + 256 m equals v K + m (256 - K).
void patchNormalise16(const uint8_t* src, int srcStride, uint32_t weightTotal, int K, int B, uint8_t* dst,
                      int dstStride, const uint16_t* sums, uint32_t sampleCode)
{
    if (!knownCode(sampleCode) || weightTotal == 0)
        return;
    // blendBytes has no room for weights outside 0..256 and does no clamping, so such a K goes to
    // the reference form, which computes in 32 bits and clamps.
    if (K < 0 || K > 256) {
        patchNormalise16Ref(src, srcStride, weightTotal, K, B, dst, dstStride, sums, sampleCode);
        return;
    }
    const uint32_t h = weightTotal / 2;
    const uint32_t recip = 65535u / weightTotal;
    const bool isSigned = sampleCode == kSampleS8;
    const uint32_t flip = isSigned ? kSignFlip32 : 0;
    uint8_t means[8];
    for (int y = 0; y < B; ++y) {
        for (int x = 0; x < B; ++x) {
            const int32_t m = mean16(sums[y * B + x], h, recip, weightTotal, sampleCode);
            means[x] = static_cast<uint8_t>(isSigned ? m + 128 : m);
        }
        for (int x = 0; x < B; x += 4) {
            // With v and m both raised by 128, the blend comes out raised by exactly 128 because
            // its weights add up to 256; flipping the top bit again on store removes it. The
            // result lies between two bytes, so it needs no clamp. Each word is loaded before it
            // is stored, so src and dst may be the same block.
            const uint64_t v = load32(src + x) ^ flip;
            const uint64_t t = load32(means + x);
            store32(dst + x, static_cast<uint32_t>(blendBytes(v, t, static_cast<uint32_t>(K))) ^ flip);
        }
        src += srcStride;
        dst += dstStride;
    }
}

void patchNormalise32(const uint8_t* src, int srcStride, uint32_t weightTotal, int K, int B, uint8_t* dst,
                      int dstStride, const int32_t* sums, uint32_t sampleCode)
{
    if (!knownCode(sampleCode) || weightTotal == 0)
        return;
    const int64_t h = weightTotal / 2;
    const uint32_t recip = 0xFFFFFFFFu / weightTotal;
    for (int y = 0; y < B; ++y) {
        for (int x = 0; x < B; ++x) {
            const int64_t q = static_cast<int64_t>(sums[y * B + x]) + h;
            int32_t m;
            // The two block sizes round negative means differently: the shift rounds down, while
            // the division drops the fraction towards zero. With a total weight of 32 and a sum of
            // -40, q is -24, which gives -1 for B = 8 and 0 for B = 4. Using one rule for both
            // sizes would change the output.
            if (sampleCode == kSampleS8) {
                m = B == 8 ? static_cast<int32_t>((q * static_cast<int64_t>(recip)) >> 32)
                           : static_cast<int32_t>(q / static_cast<int64_t>(weightTotal));
            } else {
                const uint64_t uq = static_cast<uint64_t>(q);
                m = B == 8 ? static_cast<int32_t>((uq * recip) >> 32) : static_cast<int32_t>(uq / weightTotal);
            }
            dst[x] = clampSample(blendMean(sampleValue(src + x, sampleCode), m, K), sampleCode);
        }
        src += srcStride;
        dst += dstStride;
    }
}

// Expansion targets of one coarse 2x2 cell, as the flat blend uses them.
static inline void expandCell(int a, int b, int g, int h, int B, int t[4])
{
    // a is the coarse sample under the cell, b its right neighbour, g the one below and h the
    // diagonal one. The targets are ordered top left, top right, bottom left, bottom right.
    const int ab = (a + b + 1) >> 1;
    t[0] = a;
    t[1] = ab;
    t[2] = (a + g + 1) >> 1;
    // The form for 8x8 blocks reuses the already rounded ab, so it can come out one higher than
    // the direct average of four: a = 0, b = 1, g = h = 0 gives 1 for B = 8 but 0 for B = 4.
    t[3] = B == 4 ? (a + b + g + h + 2) >> 2 : (g + h + 2 + 2 * ab) >> 2;
}

static void expandBlendRef(uint8_t* dst, int dstStride, const uint8_t* coarse, int coarseStride, int K, int B)
{
    // Each cell also reads its right and lower neighbours, so the coarse block must have B / 2 + 1
    // readable columns and rows: 5 x 5 for B = 8 and 3 x 3 for B = 4.
    for (int j = 0; j < B / 2; ++j) {
        const uint8_t* c0 = coarse + j * coarseStride;
        const uint8_t* c1 = c0 + coarseStride;
        uint8_t* d0 = dst + 2 * j * dstStride;
        uint8_t* d1 = d0 + dstStride;
        for (int i = 0; i < B / 2; ++i) {
            int t[4];
            expandCell(c0[i], c0[i + 1], c1[i], c1[i + 1], B, t);
            d0[2 * i] = static_cast<uint8_t>((d0[2 * i] * K + t[0] * (256 - K) + 128) >> 8);
            d0[2 * i + 1] = static_cast<uint8_t>((d0[2 * i + 1] * K + t[1] * (256 - K) + 128) >> 8);
            d1[2 * i] = static_cast<uint8_t>((d1[2 * i] * K + t[2] * (256 - K) + 128) >> 8);
            d1[2 * i + 1] = static_cast<uint8_t>((d1[2 * i + 1] * K + t[3] * (256 - K) + 128) >> 8);
        }
    }
}

void patchExpandBlend8Ref(uint8_t* dst, int dstStride, const uint8_t* coarse, int coarseStride, int K)
{
    expandBlendRef(dst, dstStride, coarse, coarseStride, K, 8);
}

void patchExpandBlend8(uint8_t* dst, int dstStride, const uint8_t* coarse, int coarseStride, int K)
{
    if (K < 0 || K > 256) {
        expandBlendRef(dst, dstStride, coarse, coarseStride, K, 8);
        return;
    }
    for (int j = 0; j < 4; ++j) {
        const uint8_t* c0 = coarse + j * coarseStride;
        const uint8_t* c1 = c0 + coarseStride;
        // The targets for two full output rows are laid out as bytes first, so that each row can
        // then be blended as one 64-bit word.
        uint8_t t0[8];
        uint8_t t1[8];
        for (int i = 0; i < 4; ++i) {
            int t[4];
            expandCell(c0[i], c0[i + 1], c1[i], c1[i + 1], 8, t);
            t0[2 * i] = static_cast<uint8_t>(t[0]);
            t0[2 * i + 1] = static_cast<uint8_t>(t[1]);
            t1[2 * i] = static_cast<uint8_t>(t[2]);
            t1[2 * i + 1] = static_cast<uint8_t>(t[3]);
        }
        uint8_t* d0 = dst + 2 * j * dstStride;
        uint8_t* d1 = d0 + dstStride;
        store64(d0, blendBytes(load64(d0), load64(t0), static_cast<uint32_t>(K)));
        store64(d1, blendBytes(load64(d1), load64(t1), static_cast<uint32_t>(K)));
    }
}

void patchExpandBlend4(uint8_t* dst, int dstStride, const uint8_t* coarse, int coarseStride, int K)
{
    expandBlendRef(dst, dstStride, coarse, coarseStride, K, 4);
}

void patchFlattenMeanRef(uint8_t* dst, int dstStride, int B, int32_t mean, int K, uint32_t sampleCode)
{
    if (!knownCode(sampleCode))
        return;
    for (int y = 0; y < B; ++y) {
        for (int x = 0; x < B; ++x)
            dst[x] = clampSample(blendMean(sampleValue(dst + x, sampleCode), mean, K), sampleCode);
        dst += dstStride;
    }
}

void patchFlattenMean(uint8_t* dst, int dstStride, int B, int32_t mean, int K, uint32_t sampleCode)
{
    if (!knownCode(sampleCode))
        return;
    const bool isSigned = sampleCode == kSampleS8;
    // The word form needs the mean as a single unsigned byte in the same shifted scale as the
    // flipped samples. A mean that does not fit there goes to the reference form, which accepts
    // any mean and clamps the result.
    const int32_t biased = isSigned ? mean + 128 : mean;
    if (K < 0 || K > 256 || biased < 0 || biased > 255) {
        patchFlattenMeanRef(dst, dstStride, B, mean, K, sampleCode);
        return;
    }
    const uint32_t flip = isSigned ? kSignFlip32 : 0;
    // The multiplication copies the byte into four positions: a signed mean of -28 becomes 100,
    // and t is 0x64646464.
    const uint64_t t = static_cast<uint64_t>(biased) * 0x01010101u;
    for (int y = 0; y < B; ++y) {
        for (int x = 0; x < B; x += 4) {
            const uint64_t v = load32(dst + x) ^ flip;
            store32(dst + x, static_cast<uint32_t>(blendBytes(v, t, static_cast<uint32_t>(K))) ^ flip);
        }
        dst += dstStride;
    }
}

// ---------------------------------------------------------------------------
// Further block helpers
// ---------------------------------------------------------------------------

int32_t patchCandidateAppend(PatchCandidateList* list, int32_t x, int32_t y, uint32_t value)
{
    // The old count is the new candidate's index. When two are already stored, the third goes to
    // offsets[4], offsets[5] and values[2], and 2 is returned. Nothing here checks the capacity.
    const int32_t n = list->count;
    list->offsets[2 * n] = x;
    list->offsets[2 * n + 1] = y;
    list->values[n] = value;
    list->count = n + 1;
    return n;
}

// Plain SAD of a w x h area.
static uint32_t areaSad(const uint8_t* a, int strideA, const uint8_t* b, int strideB, int w, int h, uint32_t code)
{
    // Any code other than kSampleS8 is read as unsigned here, so both callers reject unknown codes
    // first.
    uint32_t sad = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int32_t d = sampleValue(a + x, code) - sampleValue(b + x, code);
            sad += static_cast<uint32_t>(d < 0 ? -d : d);
        }
        a += strideA;
        b += strideB;
    }
    return sad;
}

uint32_t blockQuadrantDistance(const uint8_t* a, int strideA, const uint8_t* b, int strideB, uint32_t sampleCode)
{
    if (!knownCode(sampleCode))
        return 0;
    uint32_t total = 0;
    for (int qy = 0; qy < 8; qy += 4) {
        for (int qx = 0; qx < 8; qx += 4) {
            const uint32_t s = areaSad(a + qy * strideA + qx, strideA, b + qy * strideB + qx, strideB, 4, 4,
                                       sampleCode);
            // A SAD of 128 spread evenly is 32 per quadrant and gives 4 * (1024 >> 4) = 256, the
            // same as blockSad. Gathered in one quadrant it gives 16384 >> 4 = 1024.
            total += (s * s) >> 4;
        }
    }
    return total;
}

void blockCopyWords(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int B)
{
    // Columns advance four at a time, so a B that is not a multiple of 4 would write past the
    // block's right edge.
    for (int y = 0; y < B; ++y) {
        for (int x = 0; x < B; x += 4)
            store32(dst + x, load32(src + x));
        dst += dstStride;
        src += srcStride;
    }
}

void blockBlendQ17(uint8_t* dst, int dstStride, const uint8_t* target, int targetStride, int32_t num, int32_t den,
                   uint32_t sampleCode)
{
    if (!knownCode(sampleCode) || den <= 0 || num < 0)
        return;
    // A ratio of 1/4 becomes 32768. Widening num before the shift keeps its upper bits. A num
    // greater than den is allowed and moves samples beyond the target.
    const int64_t r = (static_cast<int64_t>(num) << 17) / den;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int64_t v = sampleValue(dst + x, sampleCode);
            const int64_t t = sampleValue(target + x, sampleCode);
            // With v = 100, t = 111 and a ratio of 1/4, the step of 2.75 is rounded to 3 and the
            // result is 103.
            const int64_t moved = v + (((t - v) * r + (int64_t{1} << 16)) >> 17);
            // The limits are applied in 64 bits because a large ratio can push moved beyond the
            // 32-bit range, and narrowing it first could wrap it back into the sample range.
            const int64_t lo = sampleCode == kSampleS8 ? -128 : 0;
            const int64_t hi = sampleCode == kSampleS8 ? 127 : 255;
            dst[x] = clampSample(static_cast<int32_t>(moved < lo ? lo : (moved > hi ? hi : moved)), sampleCode);
        }
        dst += dstStride;
        target += targetStride;
    }
}

// SADs of the block against itself displaced by (dx, dy) and by (-dx, -dy).
static void shiftSads(const uint8_t* block, int stride, uint32_t code, int dx, int dy, uint32_t out[2])
{
    if (!knownCode(code)) {
        out[0] = out[1] = 0;
        return;
    }
    // The block is compared with its own surroundings in the same plane, so the samples around it
    // must be readable. A flat area gives 0 for both shifts, and so does a pattern that does not
    // change along the shift direction.
    out[0] = areaSad(block, stride, block + dy * stride + dx, stride, 8, 8, code);
    out[1] = areaSad(block, stride, block - dy * stride - dx, stride, 8, 8, code);
}

void blockShiftSadVertical(const uint8_t* block, int stride, uint32_t sampleCode, uint32_t out[2])
{
    shiftSads(block, stride, sampleCode, 0, -1, out);
    // Squaring puts the value on the same scale as blockSad. For a ramp rising by 1 per row,
    // either shift has a SAD of 64 and the result is 64.
    out[0] = (out[0] * out[0]) >> 6;
    out[1] = (out[1] * out[1]) >> 6;
}

void blockShiftSadHorizontal(const uint8_t* block, int stride, uint32_t sampleCode, uint32_t out[2])
{
    shiftSads(block, stride, sampleCode, -1, 0, out);
    out[0] = (out[0] * out[0]) >> 6;
    out[1] = (out[1] * out[1]) >> 6;
}

void blockShiftSadDiagonal(const uint8_t* block, int stride, uint32_t sampleCode, uint32_t out[2])
{
    // These values stay unsquared, so they cannot be compared directly with the vertical and
    // horizontal results; a caller would first have to apply the same (SAD * SAD) >> 6.
    shiftSads(block, stride, sampleCode, -1, -1, out);
}

void blockShiftSadAntiDiagonal(const uint8_t* block, int stride, uint32_t sampleCode, uint32_t out[2])
{
    // dx = 1 with dy = -1 compares against the block up and to the right first; shiftSads then
    // negates both for down and to the left.
    shiftSads(block, stride, sampleCode, 1, -1, out);
}
