// Unsharp masking of the luma: a 5-tap binomial blur of Y, and the difference
// to it added to all three channels where it passes a threshold.
#include "adjust_common.h"
#include "engine_size.h"

#include <cstdlib>

using namespace adjust;

int unsharpMask(uint8_t* bgr, int width, int height, int stride, int amount)
{
    const Geometry geo = checkGeometry(bgr, width, height, stride, 3);
    if (isBad(geo))
        return geometryStatus(geo);
    if (geo == Geometry::Empty || amount == 0)
        return ENGINE_OK;
    // Scratch: the luma plane and five rows of its horizontal blur.
    int64_t lumaBytes = 0, ringBytes = 0;
    if (!engineSizeMul(&lumaBytes, width, height) || !engineSizeMul(&ringBytes, width, 5))
        return ENGINE_ERR_NO_MEMORY;
    auto* luma = static_cast<uint8_t*>(adjustMalloc(static_cast<size_t>(lumaBytes)));
    auto* ring = static_cast<uint8_t*>(adjustMalloc(static_cast<size_t>(ringBytes)));
    if (!luma || !ring) {
        // Either pointer may be null here; free accepts null, so one path covers both failures.
        std::free(luma);
        std::free(ring);
        return ENGINE_ERR_NO_MEMORY;
    }
    // The whole luma plane is taken before any pixel changes. The image is sharpened in place, and
    // later rows would otherwise blur luma that had already been altered.
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = rowAt(bgr, y, stride);
        uint8_t* l = luma + static_cast<ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x, p += 3)
            l[x] = static_cast<uint8_t>((kLumaG * p[1] + kLumaB * p[0] + kLumaR * p[2]) >> 10);
    }
    // Integer division steps the threshold: amount 60 gives 4 - 2 = 2, so differences of 1 or 2
    // are left alone, while 100 gives 0.
    const int threshold = 4 - amount / 25;
    const int64_t gain = static_cast<int64_t>(amount) * 10;
    // Only pixels at least two from every border are sharpened.
    auto hblur = [&](int y) {
        const uint8_t* l = luma + static_cast<ptrdiff_t>(y) * width;
        // Row y lives in slot y % 5, so a new row overwrites the one five above it.
        uint8_t* out = ring + static_cast<ptrdiff_t>(y % 5) * width;
        for (int x = 2; x < width - 2; ++x)
            out[x] = static_cast<uint8_t>((l[x - 2] + 4 * l[x - 1] + 6 * l[x] + 4 * l[x + 1] + l[x + 2]) >> 4);
    };
    // Smaller images have no pixel two away from every border; they stay unchanged and still
    // return ENGINE_OK.
    if (width >= 5 && height >= 5) {
        for (int y = 0; y < 4; ++y)
            hblur(y);
        for (int y = 2; y < height - 2; ++y) {
            // Rows 0..3 are already in the ring, so adding row y + 2 completes the window y - 2..y
            // + 2. At y = 3, row 5 replaces row 0, which is no longer needed.
            hblur(y + 2);
            const uint8_t* r[5];
            // Puts the slots back in image order, so that r[2] is the centre row whatever the ring
            // position.
            for (int k = 0; k < 5; ++k)
                r[k] = ring + static_cast<ptrdiff_t>((y - 2 + k) % 5) * width;
            const uint8_t* l = luma + static_cast<ptrdiff_t>(y) * width;
            uint8_t* p = rowAt(bgr, y, stride);
            for (int x = 2; x < width - 2; ++x) {
                const int blur = (r[0][x] + 4 * r[1][x] + 6 * r[2][x] + 4 * r[3][x] + r[4][x]) >> 4;
                const int d = l[x] - blur;
                if ((d < 0 ? -d : d) <= threshold)
                    continue;
                // Example: luma 120 over blur 110 at amount 100 gives (10 * 1000) >> 8 = 39. One
                // amount goes to all three channels, which keeps their differences unless a
                // channel clips.
                const int64_t add = (d * gain) >> 8;
                for (int c = 0; c < 3; ++c) {
                    const int64_t v = p[x * 3 + c] + add;
                    p[x * 3 + c] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
                }
            }
        }
    }
    std::free(luma);
    std::free(ring);
    return ENGINE_OK;
}

int unsharpMaskImage(void* unused, int amount, AdjustImage* image)
{
    (void)unused;
    // The pointer is checked before its fields are read; the geometry is left to unsharpMask.
    if (!image)
        return ENGINE_ERR_NULL_ARG;
    return unsharpMask(image->data, image->width, image->height, image->stride, amount);
}
