// Q15 fixed-point maths, the field-warp weight tables, polygon fill, the
// brightness/contrast table and the box blur of the face-part edits.
#include <cmath>
#include <cstring>

#include "engine_size.h"
#include "reshape_private.h"

// Entry k is 131072 / (8 + k) rounded down, half the Q15 reciprocal of 1 + k/8; entry 4 is 131072
// / 12 = 10922 for 1.5.
static const uint32_t kSeed[8] = {16384, 14563, 13107, 11915, 10922, 10082, 9362, 8738};

// Returns about 2^30 / x, the Q15 reciprocal, from a table seed and two Newton steps. For x =
// 49152 (1.5) the seed is 21844 and the steps settle on 21845, or 2/3. Zero saturates.
int32_t fxReciprocal(int32_t x)
{
    if (x == 0)
        return 0x7fffffff;
    // Negating as unsigned gives INT32_MIN a defined magnitude, 2^31.
    uint32_t m = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
    // Finds the leading one bit; the loop ends because zero was returned above.
    int p = 31;
    while (!(m & (1u << p)))
        --p;
    // The three bits below the leading one pick the seed; short values are shifted up first.
    uint32_t k = (p >= 3 ? (m >> (p - 3)) : (m << (3 - p))) & 7u;
    int64_t r = static_cast<int64_t>(2u * kSeed[k]);
    if (p <= 15)
        r <<= (15 - p);
    else
        r >>= (p - 15);
    // t is r * m with 32768 as 1.0, so each step computes r * (2 - t) and roughly squares the
    // relative error.
    for (int step = 0; step < 2; ++step) {
        int64_t t = (r * static_cast<int64_t>(m)) >> 15;
        r = ((65536 - t) * r) >> 15;
    }
    if (r > 0x7fffffff)
        r = 0x7fffffff;
    return x < 0 ? static_cast<int32_t>(-r) : static_cast<int32_t>(r);
}

int32_t fxReciprocalSafe(uint32_t x)
{
    if (x == 0)
        return 0x7fffffff;
    return fxReciprocal(static_cast<int32_t>(x));
}

// Q15 quotient a / b, computed as a times the reciprocal of b. The true quotient must stay below
// 65536 in magnitude to fit the result.
int32_t fxDiv(int32_t a, int32_t b)
{
    // From 2^24 up the reciprocal would keep only a few bits, so both operands lose 8 bits and the
    // ratio stays. With a = 2^24 and b = 2^25 this becomes 65536 / 131072, giving 16384.
    if ((b >> 24) != 0 && (b >> 24) != -1) {
        a >>= 8;
        b >>= 8;
    }
    if (b == 0)
        return static_cast<int32_t>((static_cast<int64_t>(a) * 0x7fffffff) >> 15);
    return static_cast<int32_t>((static_cast<int64_t>(fxReciprocal(b)) * a) >> 15);
}

// Returns half the square root of the 64-bit value high:low, rounded down, one result bit per
// pass. Values from 2^62 up give the fixed maximum.
uint32_t fxIsqrt64(uint32_t high, uint32_t low)
{
    if (high >= 0x40000000u)
        return 0x7fffffffu;
    uint64_t v = ((static_cast<uint64_t>(high) << 32) | low) >> 2;
    uint64_t root = 0;
    uint64_t rem = 0;
    // The value is below 2^60 after the shift by 2, so its top digit pair sits at bit 58.
    for (int shift = 58; shift >= 0; shift -= 2) {
        rem = (rem << 2) | ((v >> shift) & 3u);
        uint64_t trial = (root << 2) | 1u;
        root <<= 1;
        if (rem >= trial) {
            rem -= trial;
            root |= 1u;
        }
    }
    return static_cast<uint32_t>(root);
}

// Doubles the halved root, so the result is always even: 300 and 400 give 500, but 3 and 4 give 4.
uint32_t fxHypot(int32_t a, int32_t b)
{
    uint64_t ua = a < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(a)) : static_cast<uint64_t>(a);
    uint64_t ub = b < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(b)) : static_cast<uint64_t>(b);
    uint64_t sum = ua * ua + ub * ub;
    return 2u * fxIsqrt64(static_cast<uint32_t>(sum >> 32), static_cast<uint32_t>(sum));
}

// Entry i is 2^18 / i rounded to nearest, with 0 for i = 0. The table is built on the first call
// and lives until the program ends.
const uint32_t* fxReciprocalTable()
{
    struct Table {
        uint32_t v[1024];
        Table()
        {
            v[0] = 0;
            for (int i = 1; i < 1024; ++i)
                v[i] = (262144u + static_cast<uint32_t>(i) / 2u) / static_cast<uint32_t>(i);
            // These two entries differ from the formula, which gives 307 and 277.
            v[853] = 308;
            v[948] = 276;
        }
    };
    static const Table table;
    return table.v;
}

const uint32_t* fxBorderWeightTable()
{
    struct Table {
        uint32_t v[256];
        Table()
        {
            for (int d = 0; d < 256; ++d) {
                double r = (d + 0.5) * (d + 0.5) + 4.0;
                // At d = 255 the quotient is 513, so the last weight is exactly 0 and the unsigned
                // subtraction does not wrap.
                v[d] = static_cast<uint32_t>(std::floor(33554432.0 / r)) - 513u;
            }
        }
    };
    static const Table table;
    return table.v;
}

// Scales each level around mid-grey 128 and then shifts it. Brightness 10 and contrast 50 map 200
// to 72 * 1.5 + 138 = 246.
void contrastLut(int32_t brightness, int32_t contrast, uint8_t table[256])
{
    float gain = static_cast<float>(contrast + 100) / 100.0f;
    float offset = static_cast<float>(brightness + 128);
    for (int i = -128; i < 128; ++i) {
        float f = static_cast<float>(i) * gain + offset + 0.5f;
        int32_t v;
        // The range is tested as float first, because converting an out-of-range float to an
        // integer is undefined.
        if (f <= -1.0f)
            v = 0;
        else if (f >= 256.0f)
            v = 255;
        else
            v = static_cast<int32_t>(f);
        table[i + 128] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

// Writes left, top, right, bottom as the extreme vertex coordinates themselves. Needs at least one
// vertex.
void polygonBounds(const LandmarkPoint* vertices, int32_t count, int32_t bounds[4])
{
    bounds[0] = bounds[2] = vertices[0].x;
    bounds[1] = bounds[3] = vertices[0].y;
    for (int32_t i = 1; i < count; ++i) {
        if (vertices[i].x < bounds[0])
            bounds[0] = vertices[i].x;
        if (vertices[i].x > bounds[2])
            bounds[2] = vertices[i].x;
        if (vertices[i].y < bounds[1])
            bounds[1] = vertices[i].y;
        if (vertices[i].y > bounds[3])
            bounds[3] = vertices[i].y;
    }
}

// Even-odd scanline fill. Right and bottom bounds are exclusive, the bounds must lie inside the
// mask, and scratch needs room for count values.
int32_t polygonFill(uint8_t* mask, int32_t stride, const int32_t bounds[4], const LandmarkPoint* vertices,
                    int32_t count, int32_t* scratch, int8_t value, uint8_t threshold)
{
    const uint8_t fill = static_cast<uint8_t>(value);
    for (int32_t y = bounds[1]; y < bounds[3]; ++y) {
        int32_t n = 0;
        for (int32_t i = 0; i < count; ++i) {
            const LandmarkPoint& a = vertices[i];
            const LandmarkPoint& b = vertices[i == 0 ? count - 1 : i - 1];
            // An end on the scan line counts as below it, so a vertex shared by two edges is not
            // counted twice. Horizontal edges drop out here, which keeps the divisor below
            // nonzero.
            if ((a.y >= y) == (b.y >= y))
                continue;
            int64_t x = static_cast<int64_t>(y - a.y) * (b.x - a.x) / (b.y - a.y) + a.x;
            scratch[n++] = static_cast<int32_t>(x);
        }
        for (int32_t i = 1; i < n; ++i) { // insertion sort: a handful of crossings
            int32_t v = scratch[i];
            int32_t j = i - 1;
            while (j >= 0 && scratch[j] > v) {
                scratch[j + 1] = scratch[j];
                --j;
            }
            scratch[j + 1] = v;
        }
        uint8_t* row = mask + static_cast<int64_t>(y) * stride;
        for (int32_t i = 0; i + 1 < n && scratch[i] < bounds[2]; i += 2) {
            int32_t x0 = scratch[i] < bounds[0] ? bounds[0] : scratch[i];
            int32_t x1 = scratch[i + 1] > bounds[2] ? bounds[2] : scratch[i + 1];
            // Pixels already at or above the threshold keep their value.
            for (int32_t x = x0; x < x1; ++x)
                if (row[x] < threshold)
                    row[x] = fill;
        }
    }
    return 0;
}

// Box mean over one channel of interleaved samples (`channels` bytes a pixel,
// channel `ch`), from a wrap-around integral image; exact because every window
// sum fits in 32 bits.
static void boxChannel(const uint8_t* src, int32_t width, int32_t height, int32_t stride, int32_t channels,
                       int32_t ch, uint8_t* dst, uint32_t* integral, const uint32_t* weight, int32_t left,
                       int32_t top, int32_t right, int32_t bottom)
{
    // The extra zero row and column let windows touching the top or left edge use the same
    // four-corner formula.
    const int32_t iw = width + 1;
    for (int32_t x = 0; x <= width; ++x)
        integral[x] = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = src + static_cast<int64_t>(y) * stride;
        uint32_t* above = integral + static_cast<int64_t>(y) * iw;
        uint32_t* cur = above + iw;
        uint32_t run = 0;
        cur[0] = 0;
        for (int32_t x = 0; x < width; ++x) {
            run += row[x * channels + ch];
            cur[x + 1] = above[x + 1] + run;
        }
    }
    const int32_t maxCols = left + right + 1;
    for (int32_t y = 0; y < height; ++y) {
        // Windows are clipped to the picture, and the weight is chosen for the clipped size, so
        // edge pixels average fewer samples.
        int32_t y0 = y - top < 0 ? 0 : y - top;
        int32_t y1 = y + bottom + 1 > height ? height : y + bottom + 1;
        const uint32_t* a = integral + static_cast<int64_t>(y0) * iw;
        const uint32_t* b = integral + static_cast<int64_t>(y1) * iw;
        uint8_t* out = dst + static_cast<int64_t>(y) * stride;
        int32_t cy = y1 - y0;
        for (int32_t x = 0; x < width; ++x) {
            int32_t x0 = x - left < 0 ? 0 : x - left;
            int32_t x1 = x + right + 1 > width ? width : x + right + 1;
            uint32_t sum = b[x1] - b[x0] - a[x1] + a[x0];
            uint32_t wgt = weight[(cy - 1) * maxCols + (x1 - x0 - 1)];
            // The product is at most 255 * 2^23 and fits 32 bits. Truncation can lose one level:
            // nine samples of 200 give 1800 * 932067 >> 23 = 199.
            out[x * channels + ch] = static_cast<uint8_t>((sum * wgt) >> 23);
        }
    }
}

// Returns 1 on success and 0 on refusal. Source and destination may be the same, since each
// channel is summed completely before any of it is written.
int32_t boxFilter(const uint8_t* src, int32_t width, int32_t height, int32_t stride, uint32_t format, uint8_t* dst,
                  int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (!src || !dst || left < 0 || top < 0 || right < 0 || bottom < 0 || left + right == 0 ||
        top + bottom == 0 || width < 1 || height < 1)
        return 0;
    int32_t channels = 1;
    if (format == 0x201)
        channels = 3;
    else if (format == 0x501 || format == 0x506)
        return 0; // packed 4:2:2 masks are not used by the shading
    int64_t integralBytes = 0, weightBytes = 0;
    const int32_t maxCols = left + right + 1, maxRows = top + bottom + 1;
    if (!engineSizeMul3(&integralBytes, width + 1, height + 1, 4) ||
        !engineSizeMul3(&weightBytes, maxCols, maxRows, 4) || stride < width * channels)
        return 0;
    uint32_t* integral = static_cast<uint32_t*>(memAlloc(nullptr, static_cast<int32_t>(integralBytes)));
    uint32_t* weight = static_cast<uint32_t*>(memAlloc(nullptr, static_cast<int32_t>(weightBytes)));
    if (!integral || !weight) {
        memFree(nullptr, integral);
        memFree(nullptr, weight);
        return 0;
    }
    // One weight for each possible clipped window size saves a division per pixel.
    for (int32_t cy = 1; cy <= maxRows; ++cy)
        for (int32_t cx = 1; cx <= maxCols; ++cx)
            weight[(cy - 1) * maxCols + (cx - 1)] = (1u << 23) / static_cast<uint32_t>(cx * cy);
    for (int32_t ch = 0; ch < channels; ++ch)
        boxChannel(src, width, height, stride, channels, ch, dst, integral, weight, left, top, right, bottom);
    memFree(nullptr, integral);
    memFree(nullptr, weight);
    return 1;
}

// Three box passes approximate a Gaussian blur. A later pass that fails leaves dst holding the
// earlier result.
int32_t boxBlur3(const uint8_t* src, int32_t width, int32_t height, int32_t stride, uint32_t format, uint8_t* dst,
                 int32_t size)
{
    if (!src || !dst)
        return 0;
    if (size < 2) {
        if (src != dst)
            for (int32_t y = 0; y < height; ++y)
                std::memcpy(dst + static_cast<int64_t>(y) * stride, src + static_cast<int64_t>(y) * stride,
                            static_cast<size_t>(stride));
        return 1;
    }
    // Sizes 4 and 5 both give radius 2, a window of 5.
    int32_t r = size >> 1;
    if (2 * r >= width)
        return 0;
    if (!boxFilter(src, width, height, stride, format, dst, r, r, r, r))
        return 0;
    if (!boxFilter(dst, width, height, stride, format, dst, r, r, r, r))
        return 0;
    if (!boxFilter(dst, width, height, stride, format, dst, r, r, r, r))
        return 0;
    return 1;
}
