// Block kernels of the smoothing filter's toolkit that the filter itself does
// not use: a 32-bit row copy, a ratio blend of two 8 x 8 blocks, two
// accumulators of signed 8 x 8 blocks, and a block distance that rejects
// windows whose quadrants differ too much.

#include <algorithm>
#include <cstring>

#include "retouch_smooth.h"

// Works on pixel blocks through raw pointers whose strides count bytes, and turns null pointers
// away before touching memory. The blends and the distance each share one template between an
// unsigned and a signed entry point. The two accumulators add to arrays that the caller must clear
// before the first block; smoothOffsetLanesMean then turns the 16-bit lanes back into signed
// samples, given the total of the weights used. No state is kept between calls.
void smoothCopyRows32(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t words,
                      int32_t rows)
{
    if (!src || !dst || words < 1 || rows < 1)
        return;
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(dst + ptrdiff_t(y) * dstStride, src + ptrdiff_t(y) * srcStride, size_t(words) * 4);
}

// out = p + (((q - p) * k + 65536) >> 17) with k = (a << 17) / b, kept within
// the sample type's range.
template <typename T, int Lo, int Hi>
static void blendBlocks(const T* p, int32_t pStride, const T* q, int32_t qStride, T* out, int32_t outStride, int32_t a,
                        int32_t b)
{
    if (!p || !q || !out || a < 0 || b < 1)
        return;
    // k is a / b in 17-bit fixed point, rounded down. With a = 1 and b = 2 it is 65536, so p = 100
    // and q = 201 give (101 * 65536 + 65536) >> 17 = 51 and an output of 151.
    const int64_t k = (int64_t(a) << 17) / b;
    for (int y = 0; y < 8; ++y) {
        const T* pr = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(p) + ptrdiff_t(y) * pStride);
        const T* qr = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(q) + ptrdiff_t(y) * qStride);
        T* o = reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(out) + ptrdiff_t(y) * outStride);
        for (int x = 0; x < 8; ++x) {
            const int64_t d = int64_t(qr[x]) - pr[x];
            // Arithmetic shift of a signed product: floor division by 2^17.
            const int64_t prod = d * k + 65536;
            const int64_t step = prod >= 0 ? prod >> 17 : -((-prod + (int64_t(1) << 17) - 1) >> 17);
            // With a <= b the step lies between 0 and q - p, so the clamp only acts when a > b
            // carries the result past q.
            o[x] = T(std::min<int64_t>(Hi, std::max<int64_t>(Lo, pr[x] + step)));
        }
    }
}

void smoothBlendBlocks(const uint8_t* p, int32_t pStride, const uint8_t* q, int32_t qStride, uint8_t* out,
                       int32_t outStride, int32_t a, int32_t b)
{
    blendBlocks<uint8_t, 0, 255>(p, pStride, q, qStride, out, outStride, a, b);
}

void smoothBlendBlocksSigned(const int8_t* p, int32_t pStride, const int8_t* q, int32_t qStride, int8_t* out,
                             int32_t outStride, int32_t a, int32_t b)
{
    blendBlocks<int8_t, -128, 127>(p, pStride, q, qStride, out, outStride, a, b);
}

void smoothAccumulateSigned(const int8_t* block, int32_t stride, int32_t sums[64])
{
    if (!block || !sums)
        return;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            sums[8 * y + x] += block[ptrdiff_t(y) * stride + x];
}

void smoothAccumulateOffset(const int8_t* block, int32_t stride, uint32_t weight, uint16_t lanes[64])
{
    if (!block || !lanes)
        return;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Adding 128 moves the sample to 0..255. Weights that total at most 257 keep a lane
            // from wrapping, since 255 * 257 = 65535.
            const uint32_t v = uint32_t(int32_t(block[ptrdiff_t(y) * stride + x]) + 128);
            lanes[8 * y + x] = uint16_t(lanes[8 * y + x] + v * weight);  // 16-bit lanes wrap
        }
}

void smoothOffsetLanesMean(const uint16_t lanes[64], int32_t W, int8_t* out, int32_t stride)
{
    if (!lanes || !out || W < 1 || W > 65535)
        return;
    const int64_t recip = 65535 / W;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Takes out the 128 * W that the offsets added, W being the total weight. For W = 4
            // and a sample of 10 the lane holds 552, t is 42 * 16383 and m is 10.
            const int64_t t = (int64_t(lanes[8 * y + x]) + W / 2 - 128 * int64_t(W)) * recip;
            const int64_t m = t >= 0 ? t >> 16 : -((-t + 65535) >> 16);
            out[ptrdiff_t(y) * stride + x] = int8_t(std::min<int64_t>(127, std::max<int64_t>(-128, m)));
        }
}

template <typename T>
static uint32_t quadrantDistance(const T* a, int32_t strideA, const T* b, int32_t strideB)
{
    uint32_t q[4] = {0, 0, 0, 0};
    for (int y = 0; y < 8; ++y) {
        const T* ra = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(a) + ptrdiff_t(y) * strideA);
        const T* rb = reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(b) + ptrdiff_t(y) * strideB);
        for (int x = 0; x < 8; ++x) {
            const int32_t d = int32_t(ra[x]) - int32_t(rb[x]);
            q[(y >> 2) * 2 + (x >> 2)] += uint32_t(d < 0 ? -d : d);
        }
    }
    const uint32_t lo = std::min(std::min(q[0], q[1]), std::min(q[2], q[3]));
    const uint32_t hi = std::max(std::max(q[0], q[1]), std::max(q[2], q[3]));
    // A quadrant sum more than 32 times another rejects the window; with lo = 0, a difference of 1
    // in another quadrant is enough.
    if (uint64_t(32) * lo < hi)
        return 0x7fffffffu;
    const uint64_t total = uint64_t(q[0]) + q[1] + q[2] + q[3];
    // The squared total over 64, scaled by how uneven the quadrants are. Four sums of 16 give 64 *
    // 17 / 34 = 32, while 4, 20, 20 and 20 give 64 * 21 / 10 = 134. The ratio stays below 16, so a
    // computed score cannot reach 0x7fffffff.
    const float v = float((total * total) >> 6) * float(hi + 1) / float(2 * lo + 2);
    return uint32_t(v);
}

uint32_t smoothQuadrantDistance(const uint8_t* a, int32_t strideA, const uint8_t* b, int32_t strideB)
{
    if (!a || !b)
        return 0x7fffffffu;
    return quadrantDistance(a, strideA, b, strideB);
}

uint32_t smoothQuadrantDistanceSigned(const int8_t* a, int32_t strideA, const int8_t* b, int32_t strideB)
{
    if (!a || !b)
        return 0x7fffffffu;
    return quadrantDistance(a, strideA, b, strideB);
}
