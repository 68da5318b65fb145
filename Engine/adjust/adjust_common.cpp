/*
 * Supplies the groundwork for the pixel routines: allocation that can be made to fail on demand,
 * buffer validation, sRGB transfer tables and an in-place byte remap. A decode table takes stored
 * samples to linear light, the caller's curve acts there, and the matching encode table brings the
 * result back. The 8-bit pair meets at 12 bits, so curves placed between them need 4096 entries;
 * the 16-bit pair uses 65536 throughout. Validation must come before the remap, which trusts its
 * sizes.
 */
#include "adjust_common.h"

#include "engine_size.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace adjust {

void* adjustMalloc(size_t bytes)
{
    return engineInjectedAllocFailure() ? nullptr : std::malloc(bytes);
}

void* adjustCalloc(size_t count, size_t size)
{
    return engineInjectedAllocFailure() ? nullptr : std::calloc(count, size);
}

Geometry checkGeometry(const void* data, int width, int height, int stride, int bytesPerPixel)
{
    // Emptiness is decided before the pointer is looked at, so a null buffer with zero width is
    // Empty rather than NullData. Sizes come next, so a bad stride is reported even when data is
    // null.
    if (width <= 0 || height <= 0)
        return Geometry::Empty;
    int64_t rowBytes = 0;
    int64_t total = 0;
    if (!engineSizeMul(&rowBytes, width, bytesPerPixel) || !engineSizeRows(&total, rowBytes, stride, height))
        return Geometry::BadSize;
    if (!data)
        return Geometry::NullData;
    return Geometry::Ok;
}

int layoutBytesPerPixel(uint32_t layout)
{
    switch (layout) {
    case ADJUST_LAYOUT_BGR8: return 3;
    case ADJUST_LAYOUT_GRAY8: return 1;
    case ADJUST_LAYOUT_BGR16: return 6;
    case ADJUST_LAYOUT_GRAY16: return 2;
    default: return 0;
    }
}

int layoutChannels(uint32_t layout)
{
    return (layout == ADJUST_LAYOUT_BGR8 || layout == ADJUST_LAYOUT_BGR16) ? 3 : 1;
}

double srgbToLinear(double x)
{
    return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
}

double linearToSrgb(double x)
{
    return x <= 0.00304 ? 12.92 * x : 1.055 * std::pow(x, 0.4166666666666667) - 0.055;
}

// trunc(v + 0.5) for the non-negative values of the tables.
static int roundHalfUp(double v)
{
    return static_cast<int>(v + 0.5);
}

void buildDecodeTable8(uint16_t table[256])
{
    // Byte 128 gives x = 0.502, linear 0.2159, and 4095 times that rounds to 884.
    const double step = 1.0 / 255;
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<uint16_t>(roundHalfUp(4095 * srgbToLinear(i * step)));
}

void buildEncodeTable8(uint8_t table[4096])
{
    const double step = 1.0 / 4095;
    for (int i = 0; i < 4096; ++i)
        table[i] = static_cast<uint8_t>(roundHalfUp(255 * linearToSrgb(i * step)));
}

void buildDecodeTable16(uint16_t table[65536])
{
    const double step = 1.0 / 65535;
    for (int i = 0; i < 65536; ++i)
        table[i] = static_cast<uint16_t>(roundHalfUp(65535 * srgbToLinear(i * step)));
}

void buildEncodeTable16(uint16_t table[65536])
{
    const double step = 1.0 / 65535;
    for (int i = 0; i < 65536; ++i)
        table[i] = static_cast<uint16_t>(roundHalfUp(65535 * linearToSrgb(i * step)));
}

void applyByteLut(uint8_t* data, int width, int height, int stride, const uint8_t lut[256])
{
    // Only the pixel bytes are remapped; padding between the row end and the stride stays as it
    // was.
    const int rowBytes = width * 3;
    for (int y = 0; y < height; ++y) {
        uint8_t* p = rowAt(data, y, stride);
        int i = 0;
        for (; i + 4 <= rowBytes; i += 4) {
            const uint8_t a = lut[p[i]], b = lut[p[i + 1]], c = lut[p[i + 2]], d = lut[p[i + 3]];
            p[i] = a;
            p[i + 1] = b;
            p[i + 2] = c;
            p[i + 3] = d;
        }
        // Handles the one to three bytes left when the row length is not a multiple of four.
        for (; i < rowBytes; ++i)
            p[i] = lut[p[i]];
    }
}

} // namespace adjust
