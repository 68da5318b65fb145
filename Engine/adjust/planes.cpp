// Byte and 16-bit plane helpers of the softening and zoom blurs.
#include "adjust_common.h"
#include "spatial_internal.h"

#include <cstring>

namespace adjust {

int halvingCount(int value, int minimum)
{
    // A floor of at least 1 makes the loop end, since a positive value shifts down to 0. Example:
    // value 100 with minimum 30 passes at 50 and stops at 25, giving 1.
    const int floor = minimum > 1 ? minimum : 1;
    int count = 0;
    while ((value >> (count + 1)) >= floor)
        ++count;
    return value >= floor ? count : 0;
}

// Differences span -255..255, hence the 16-bit output; planeAddClamped with the same b gives a
// back exactly.
void planeDifference(int16_t* out, const uint8_t* a, const uint8_t* b, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(a[i] - b[i]);
}

void blurPlane3x3(uint8_t* plane, int width, int height, uint8_t* scratch)
{
    // Below three samples either way there is no interior, so the plane stays as it is.
    if (width < 3 || height < 3)
        return;
    std::memcpy(scratch, plane, static_cast<size_t>(width) * height);
    // Horizontal pass into the scratch copy.
    for (int y = 0; y < height; ++y) {
        // Every row is blurred, the top and bottom ones too, because the vertical pass reads them
        // as neighbours of the first and last interior rows.
        const uint8_t* in = plane + static_cast<ptrdiff_t>(y) * width;
        uint8_t* out = scratch + static_cast<ptrdiff_t>(y) * width;
        for (int x = 1; x < width - 1; ++x)
            out[x] = static_cast<uint8_t>((in[x - 1] + 2 * in[x] + in[x + 1]) >> 2);
    }
    // Vertical pass back into the plane, interior only.
    for (int y = 1; y < height - 1; ++y) {
        // Reads come from the scratch only, so writing the plane in place cannot disturb later
        // rows. Each pass truncates: a lone 255 among zeros becomes 127, then 63.
        const uint8_t* up = scratch + static_cast<ptrdiff_t>(y - 1) * width;
        const uint8_t* mid = up + width;
        const uint8_t* down = mid + width;
        uint8_t* out = plane + static_cast<ptrdiff_t>(y) * width;
        for (int x = 1; x < width - 1; ++x)
            out[x] = static_cast<uint8_t>((up[x] + 2 * mid[x] + down[x]) >> 2);
    }
}

void planeHalve(const uint8_t* in, int width, int height, uint8_t* out)
{
    // Rounding up keeps the last sample of an odd size: width 5 gives outputs centred on 0, 2 and
    // 4.
    const int ow = (width + 1) / 2, oh = (height + 1) / 2;
    for (int oy = 0; oy < oh; ++oy) {
        const int y = 2 * oy;
        const uint8_t* rm = in + static_cast<ptrdiff_t>(y) * width;
        const uint8_t* ru = y > 0 ? rm - width : rm;
        const uint8_t* rd = y + 1 < height ? rm + width : rm;
        uint8_t* o = out + static_cast<ptrdiff_t>(oy) * ow;
        for (int ox = 0; ox < ow; ++ox) {
            const int x = 2 * ox;
            const int xl = x > 0 ? x - 1 : x, xr = x + 1 < width ? x + 1 : x;
            const int u = ru[xl] + 2 * ru[x] + ru[xr];
            const int m = rm[xl] + 2 * rm[x] + rm[xr];
            const int d = rd[xl] + 2 * rd[x] + rd[xr];
            // The weights sum to 16, so the largest sum, 4080, shifts back to 255 and needs no
            // clamp.
            o[ox] = static_cast<uint8_t>((u + 2 * m + d) >> 4);
        }
    }
}

void planeDouble(const uint8_t* in, int width, int height, uint8_t* out, int outWidth, int outHeight)
{
    for (int oy = 0; oy < outHeight; ++oy) {
        const int y = oy >> 1;
        // An odd output row averages two input rows, unless none follows: with height 3, output
        // row 5 maps to row 2 and repeats it.
        const bool between = (oy & 1) && y + 1 < height;
        const uint8_t* r0 = in + static_cast<ptrdiff_t>(y) * width;
        const uint8_t* r1 = between ? r0 + width : r0;
        uint8_t* o = out + static_cast<ptrdiff_t>(oy) * outWidth;
        for (int ox = 0; ox < outWidth; ++ox) {
            const int x = ox >> 1;
            // The same rule for columns; x1 equal to x means no horizontal averaging.
            const int x1 = (ox & 1) && x + 1 < width ? x + 1 : x;
            if (x1 == x && !between)
                o[ox] = r0[x];
            else if (!between)
                o[ox] = static_cast<uint8_t>((r0[x] + r0[x1]) >> 1);
            else if (x1 == x)
                o[ox] = static_cast<uint8_t>((r0[x] + r1[x]) >> 1);
            else
                o[ox] = static_cast<uint8_t>((r0[x] + r0[x1] + r1[x] + r1[x1]) >> 2);
        }
    }
}

// The sum can run from -255 to 510 for differences made by planeDifference, so it is clamped
// before narrowing to a byte.
void planeAddClamped(uint8_t* out, const uint8_t* base, const int16_t* diff, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = clampU8(base[i] + diff[i]);
}

} // namespace adjust
