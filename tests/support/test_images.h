// Tiny test-image builder: solid colours, ramps, a colour cube and seeded random
// pixels, at most 64 x 64, in interleaved 8-bit buffers with any row stride.
// Buffers can carry guard bytes around the pixels and start at an unaligned
// address, so tests can show a routine neither writes outside its rows nor
// relies on alignment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testimg {

constexpr int kMaxSide = 64;

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;
    int stride = 0;           // bytes per row, >= width * channels
    std::vector<uint8_t> data; // stride * height bytes

    uint8_t* row(int y) { return data.data() + static_cast<size_t>(y) * stride; }
    const uint8_t* row(int y) const { return data.data() + static_cast<size_t>(y) * stride; }
    uint8_t* px(int x, int y) { return row(y) + static_cast<size_t>(x) * channels; }
    const uint8_t* px(int x, int y) const { return row(y) + static_cast<size_t>(x) * channels; }
};

// Default stride: width * channels rounded up to a multiple of 4, plus `extra`.
int defaultStride(int width, int channels, int extra = 0);

// Every pixel equal to `value` (one byte per channel).
Image solid(int width, int height, std::initializer_list<uint8_t> value, int extraStride = 0);
// Horizontal ramp: every channel of column x is x * 255 / (width - 1).
Image rampX(int width, int height, int channels, int extraStride = 0);
// Vertical ramp: every channel of row y is y * 255 / (height - 1).
Image rampY(int width, int height, int channels, int extraStride = 0);
// n*n x n image (n <= 8) holding an n x n x n cube of 3-channel colours:
// pixel (x, y) has c0 = level(x % n), c1 = level(x / n), c2 = level(y), level(i) = i * 255 / (n - 1).
Image colourCube(int n, int extraStride = 0);
// Seeded uniform random bytes (padding bytes included).
Image random(int width, int height, int channels, uint32_t seed, int extraStride = 0);

// Seeded generator shared by the builders (xorshift32, never returns 0 state).
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
    uint32_t next();
    int uniform(int lo, int hi); // inclusive bounds
private:
    uint32_t s_;
};
std::vector<uint8_t> randomBytes(size_t count, uint32_t seed);

// A byte buffer of `size` usable bytes starting `misalign` bytes past a 16-byte
// boundary, with `guard` bytes of a fixed pattern on both sides.
class GuardedBuffer {
public:
    GuardedBuffer(size_t size, size_t misalign = 1, size_t guard = 64, uint8_t fill = 0);
    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    // True when no byte of either guard zone was changed.
    bool guardsIntact() const;
private:
    std::vector<uint8_t> storage_;
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t guard_ = 0;
    size_t before_ = 0;
};

} // namespace testimg
