// A packed B,G,R test buffer in guarded memory, for the adjustment tests: any
// size and stride, an unaligned start, and guard bytes on both sides so that a
// write outside the rows shows.
#pragma once

#include "engine_testing.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace adjtest {

class Bgr {
public:
    Bgr(int width, int height, int stride, size_t misalign = 1)
        : width(width), height(height), stride(stride),
          buf_(static_cast<size_t>(stride > 0 ? stride : 0) * (height > 0 ? height : 0), misalign)
    {
    }
    // Tightly padded to a multiple of 4, like the application's buffers.
    Bgr(int width, int height) : Bgr(width, height, testimg::defaultStride(width, 3)) {}

    uint8_t* data() { return buf_.data(); }
    const uint8_t* data() const { return buf_.data(); }
    uint8_t* px(int x, int y) { return data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3; }
    const uint8_t* px(int x, int y) const
    {
        return data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 3;
    }
    size_t size() const { return buf_.size(); }

    void fillRandom(uint32_t seed)
    {
        const std::vector<uint8_t> r = testimg::randomBytes(size(), seed);
        std::memcpy(data(), r.data(), size());
    }
    void fillSolid(uint8_t b, uint8_t g, uint8_t r)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                px(x, y)[0] = b;
                px(x, y)[1] = g;
                px(x, y)[2] = r;
            }
    }
    void copyFrom(const Bgr& other) { std::memcpy(data(), other.data(), size()); }
    std::vector<uint8_t> bytes() const { return std::vector<uint8_t>(data(), data() + size()); }
    // True when the guards and every padding byte after the rows equal `before`'s.
    bool outsideRowsUnchanged(const std::vector<uint8_t>& before) const
    {
        if (!buf_.guardsIntact())
            return false;
        for (int y = 0; y < height; ++y)
            for (int i = width * 3; i < stride; ++i) {
                const size_t k = static_cast<size_t>(y) * stride + i;
                if (data()[k] != before[k])
                    return false;
            }
        return true;
    }
    bool guardsIntact() const { return buf_.guardsIntact(); }
    bool samePixels(const Bgr& other) const
    {
        for (int y = 0; y < height; ++y)
            if (std::memcmp(px(0, y), other.px(0, y), static_cast<size_t>(width) * 3) != 0)
                return false;
        return true;
    }

    const int width;
    const int height;
    const int stride;

private:
    testimg::GuardedBuffer buf_;
};

// Geometries for comparing an optimised kernel with its reference: odd and
// tiny widths, extra stride, unaligned starts.
struct Shape {
    int width;
    int height;
    int extraStride;
    size_t misalign;
};
inline std::vector<Shape> kernelShapes()
{
    return {{1, 1, 0, 1}, {2, 3, 1, 3}, {7, 5, 0, 0}, {17, 9, 5, 7}, {31, 4, 2, 1},
            {33, 17, 0, 2}, {64, 7, 3, 5}, {63, 33, 9, 3}};
}

// Runs body once with the vector kernels (where the processor has them) and
// once with the plain table forms the library falls back to without them.
template <class Fn>
void withEachKernelPath(Fn body)
{
    for (bool vector : {true, false}) {
        SCOPED_TRACE(vector ? "vector kernels" : "plain kernels");
        engineTestUseVectorKernels(vector);
        body();
    }
    engineTestUseVectorKernels(true);
}

} // namespace adjtest
