/*
 * Builds the small pictures and byte buffers that tests feed to image routines. Each picture
 * starts in blank, which checks the size, sets the stride and zeroes the bytes; the builders then
 * write through px, so row padding stays zero, except that random replaces the whole buffer. Rng
 * supplies the random bytes from its advancing state, so an equal seed repeats them. GuardedBuffer
 * instead surrounds its usable bytes with a pattern that guardsIntact checks later.
 */
#include "test_images.h"

#include <cassert>
#include <cstdlib>

namespace testimg {

static constexpr uint8_t kGuardByte = 0xA5;

static void checkSize(int width, int height, int channels)
{
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || channels < 1 || channels > 4)
        std::abort(); // test images are tiny by design
}

int defaultStride(int width, int channels, int extra)
{
    // Adding 3 and clearing the low two bits rounds up: 5 pixels of 3 channels need 15 bytes,
    // which become 16 before extra is added.
    return ((width * channels + 3) & ~3) + extra;
}

static Image blank(int width, int height, int channels, int extraStride)
{
    checkSize(width, height, channels);
    Image img;
    img.width = width;
    img.height = height;
    img.channels = channels;
    img.stride = defaultStride(width, channels, extraStride);
    img.data.assign(static_cast<size_t>(img.stride) * height, 0);
    return img;
}

Image solid(int width, int height, std::initializer_list<uint8_t> value, int extraStride)
{
    // The number of listed values is the channel count, so an empty list or more than four values
    // aborts in checkSize.
    Image img = blank(width, height, static_cast<int>(value.size()), extraStride);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int c = 0;
            for (uint8_t v : value)
                img.px(x, y)[c++] = v;
        }
    return img;
}

Image rampX(int width, int height, int channels, int extraStride)
{
    Image img = blank(width, height, channels, extraStride);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                img.px(x, y)[c] = static_cast<uint8_t>(width > 1 ? x * 255 / (width - 1) : 0);
    return img;
}

Image rampY(int width, int height, int channels, int extraStride)
{
    Image img = blank(width, height, channels, extraStride);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c)
                img.px(x, y)[c] = static_cast<uint8_t>(height > 1 ? y * 255 / (height - 1) : 0);
    return img;
}

Image colourCube(int n, int extraStride)
{
    // level divides by n - 1, so n must be at least 2; n = 8 makes the width 64, exactly kMaxSide.
    if (n < 2 || n > 8)
        std::abort();
    Image img = blank(n * n, n, 3, extraStride);
    auto level = [n](int i) { return static_cast<uint8_t>(i * 255 / (n - 1)); };
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n * n; ++x) {
            uint8_t* p = img.px(x, y);
            p[0] = level(x % n);
            p[1] = level(x / n);
            p[2] = level(y);
        }
    return img;
}

uint32_t Rng::next()
{
    // A zero state would stay zero through these shifts and XORs, hence the constructor's
    // replacement of a zero seed.
    uint32_t x = s_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s_ = x;
    return x;
}

int Rng::uniform(int lo, int hi)
{
    // Needs lo <= hi. For -4 to 4 the span is 9, and remainders 0 to 8 land on -4 to 4.
    const uint32_t span = static_cast<uint32_t>(hi - lo) + 1u;
    return lo + static_cast<int>(next() % span);
}

std::vector<uint8_t> randomBytes(size_t count, uint32_t seed)
{
    Rng rng(seed);
    std::vector<uint8_t> out(count);
    for (auto& b : out)
        b = static_cast<uint8_t>(rng.next() >> 24);
    return out;
}

Image random(int width, int height, int channels, uint32_t seed, int extraStride)
{
    Image img = blank(width, height, channels, extraStride);
    img.data = randomBytes(img.data.size(), seed);
    return img;
}

GuardedBuffer::GuardedBuffer(size_t size, size_t misalign, size_t guard, uint8_t fill)
    : size_(size), guard_(guard)
{
    // The 32 spare bytes cover rounding up to 16 (at most 15) plus the misalignment (at most 15),
    // so the trailing zone keeps at least guard bytes.
    storage_.assign(size + 2 * guard + 32, kGuardByte);
    uintptr_t base = reinterpret_cast<uintptr_t>(storage_.data()) + guard;
    uintptr_t aligned = (base + 15) & ~static_cast<uintptr_t>(15);
    data_ = reinterpret_cast<uint8_t*>(aligned + (misalign % 16));
    before_ = static_cast<size_t>(data_ - storage_.data());
    for (size_t i = 0; i < size; ++i)
        data_[i] = fill;
}

bool GuardedBuffer::guardsIntact() const
{
    for (size_t i = 0; i < before_; ++i)
        if (storage_[i] != kGuardByte)
            return false;
    for (size_t i = before_ + size_; i < storage_.size(); ++i)
        if (storage_[i] != kGuardByte)
            return false;
    return true;
}

} // namespace testimg
