// Blurs blended by position: the radial Gaussian blur (sharp centre, softer
// edges), the 3 x 3 and pyramid softening, and the zoom blur toward the centre.
#include "adjust_common.h"
#include "engine_size.h"
#include "spatial_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace adjust {

// Frees every pointer it was given when it goes out of scope.
class ScratchSet {
public:
    // Unused slots are still null, and free ignores null, so the whole array can be walked
    // whatever the number of blocks handed out.
    ~ScratchSet()
    {
        for (void* p : blocks_)
            std::free(p);
    }
    // count * size bytes, or null when the size overflows or memory runs out.
    void* alloc(int64_t count, int64_t size)
    {
        int64_t bytes = 0;
        // A full set answers null just like a failed allocation, so callers need a single check
        // for both.
        if (n_ == kMax || !engineSizeMul(&bytes, count, size))
            return nullptr;
        // Asks for at least one byte, because malloc(0) may return null and the caller would take
        // that for a lack of memory.
        void* p = adjustMalloc(static_cast<size_t>(bytes > 0 ? bytes : 1));
        if (p)
            blocks_[n_++] = p;
        return p;
    }

private:
    // The pyramid softening takes the most slots: three fixed blocks plus two for each of at most
    // seven halvings, 17 in total. Raise this if a routine needs more than 24.
    static constexpr int kMax = 24;
    void* blocks_[kMax] = {};
    int n_ = 0;
};

// Fills node rows j0 to j1 inclusive; a negative or too large j1 means up to the last row. With rn
// the distance from the centre relative to the corner, the weight runs from a strength-dependent
// value at the centre to `edge` at rn = 1. For edge 0.8 and strength 50 the centre gets (40 + 10)
// * 0.01 = 0.5, stored as 128, and the corner 0.8, stored as 205. Strength 0 gives 205 everywhere.
void buildRadialWeights(NodeGrid* grid, int width, int height, int strength, double edge, int j0, int j1)
{
    const int64_t cx = centreOf(width), cy = centreOf(height);
    const double norm = static_cast<double>(cx * cx + cy * cy);
    const int nx = (width + 15) >> 4, ny = (height + 15) >> 4;
    const int last = j1 < 0 || j1 > ny ? ny : j1;
    for (int j = j0; j <= last; ++j) {
        const int64_t gy = static_cast<int64_t>(j) * 16 - cy;
        int32_t* node = grid->values + static_cast<ptrdiff_t>(j) * grid->cols;
        for (int i = 0; i <= nx; ++i) {
            const int64_t gx = static_cast<int64_t>(i) * 16 - cx;
            const double rn = std::sqrt(static_cast<double>(gx * gx + gy * gy) / norm);
            const double w = (((100.0 - strength) * edge + strength * 0.2) * (1 - rn) * 0.01 + edge * rn) * 256 + 0.5;
            // Kept a blend weight (0..256) whatever the strength.
            node[i] = w <= 0 ? 0 : (w >= 256 ? 256 : static_cast<int32_t>(w));
        }
    }
}

static inline int weightAt(const NodeGrid& grid, int x, int y)
{
    // Takes the node at the top left of the pixel's 16 x 16 cell without interpolating, so the
    // whole cell shares one weight. Pixel x = 37 reads column 2.
    return grid.values[static_cast<ptrdiff_t>(y >> 4) * grid.cols + (x >> 4)];
}

// Largest sigma whose kernel sum still fits the 16-bit sums of the blur.
constexpr double kMaxBlurSigma = 100.0;

// Each channel of the destination becomes (src (256 - w) + blurred w) >> 8.
static inline uint8_t blend(int src, int blurred, int w)
{
    // Weight 0 returns the source exactly and 256 the blurred value; in between the result stays
    // between the two, so the cast cannot wrap. Source 100, blurred 200 and weight 64 give (19200
    // + 12800) >> 8 = 125.
    return static_cast<uint8_t>((src * (256 - w) + blurred * w) >> 8);
}

// Splits a 3-channel buffer into planes (rows of width samples).
static void splitChannel(const uint8_t* src, int width, int height, int stride, int c, uint8_t* plane)
{
    // The plane is packed, with no padding between rows, so later steps index it by width and not
    // by stride.
    for (int y = 0; y < height; ++y) {
        const uint8_t* p = rowAt(src, y, stride) + c;
        uint8_t* o = plane + static_cast<ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x)
            o[x] = p[3 * x];
    }
}

// Writes a blurred channel plane to dst blended with the source by the weights.
static void blendChannel(const uint8_t* src, int width, int height, int stride, int c, const uint8_t* blurred,
                         const NodeGrid& weights, uint8_t* dst)
{
    // Reads and writes only channel c. Because each channel is split off before it is blended, the
    // softening routines also work when src and dst are the same buffer.
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = rowAt(src, y, stride) + c;
        uint8_t* d = rowAt(dst, y, stride) + c;
        const uint8_t* b = blurred + static_cast<ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x)
            d[3 * x] = blend(s[3 * x], b[x], weightAt(weights, x, y));
    }
}

// Returns false for bad arguments, and true with *empty set when there are no pixels. dst is
// required only when there is something to write, and it is taken to have the same size and stride
// as src.
static bool checkPair(const uint8_t* src, int width, int height, int stride, const uint8_t* dst, bool* empty)
{
    const Geometry geo = checkGeometry(src, width, height, stride, 3);
    *empty = geo == Geometry::Empty;
    return !isBad(geo) && (geo == Geometry::Empty || dst);
}

// The radial weights use 16-pixel cells; their rows and columns fit an int
// for every accepted buffer (the block limit bounds both sides).

// Destination rows y0..y1 - 1 (y0 < y1). The horizontal pass covers the rows
// the vertical taps of the band reach, `radius` beyond it on either side.
static int radialBlur(const uint8_t* src, int width, int height, int stride, uint8_t* dst, double sigma,
                      int strength, int y0, int y1)
{
    // The kernel is cut off at two sigma: sigma 1.5 gives radius 3 and seven taps, the outermost
    // weighing about 0.135 of the centre.
    const int radius = static_cast<int>(std::ceil(2 * sigma));
    // For rows 100 to 199 and radius 3 the horizontal pass covers rows 97 to 202. As it reads
    // source rows outside the band, an image blurred in several bands needs a dst separate from
    // src; otherwise a later band would read rows already blurred.
    const int hy0 = std::max(0, y0 - radius), hy1 = std::min(height, y1 + radius);
    ScratchSet scratch;
    auto* kernel = static_cast<int32_t*>(scratch.alloc(2 * static_cast<int64_t>(radius) + 1, sizeof(int32_t)));
    auto* hpass =
        static_cast<uint16_t*>(scratch.alloc(static_cast<int64_t>(width) * 3 * (hy1 - hy0), sizeof(uint16_t)));
    auto* wsum = static_cast<uint16_t*>(scratch.alloc(width, sizeof(uint16_t)));
    // Zeroed first, because the failure branch also frees the grid when an earlier null pointer
    // kept nodeGridAlloc from running.
    NodeGrid weights{};
    if (!kernel || !hpass || !wsum || !nodeGridAlloc(&weights, width, height, 1)) {
        nodeGridFree(&weights);
        return 0;
    }
    // Only the node rows that weightAt will read for this band are filled: rows 100 to 199 need
    // node rows 6 to 12. The others must not be read.
    buildRadialWeights(&weights, width, height, strength, 0.8, y0 >> 4, (y1 - 1) >> 4);

    const int32_t* k = kernel + radius; // k[-radius..radius]
    int64_t k1 = 0;
    for (int i = -radius; i <= radius; ++i) {
        const double e = std::exp(-static_cast<double>(i) * i / (2 * sigma * sigma));
        // Weights are kept in Q8, so the centre tap is 256. Sigma 1.5 gives 256, 205, 105 and 35
        // going outwards, and a sum k1 of 946.
        kernel[i + radius] = static_cast<int32_t>(static_cast<float>(e) * 256 + 0.5);
        k1 += kernel[i + radius];
    }
    // At the largest accepted sigma, 100, the sum is about 61,000 and still fits.
    if (k1 > 65535) { // the sums are kept in 16 bits
        nodeGridFree(&weights);
        return 0;
    }
    // The two passes multiply a flat value by k1 twice and drop 8 bits once, so s is the total
    // scale, and multiplying by 2^24 / s replaces a division per sample. With k1 = 946, s is 3495
    // and mult 4800: a flat 200 becomes 739 after the horizontal pass, 699094 after the vertical
    // one, and 699094 * 4800 >> 24 is 200 again.
    const uint64_t s = static_cast<uint64_t>(k1 * k1) >> 8;
    int shift = 0;
    uint64_t mult = 0;
    if (s <= 65536) {
        mult = (uint64_t(1) << 24) / s;
    } else {
        // For large kernels 2^24 / s would shrink to a few units, down to 1, and lose its
        // precision. Dropping 8 bits from both the sum and s keeps mult at 256 or more.
        shift = 8;
        mult = (uint64_t(1) << 24) / ((s + 128) >> 8);
    }

    // Horizontal pass: sums >> 8 per channel, and the weight sum per column.
    for (int x = 0; x < width; ++x) {
        int64_t w = 0;
        for (int i = -radius; i <= radius; ++i)
            if (x + i >= 0 && x + i < width)
                w += k[i];
        // Sums only the taps that fall inside the image, so columns near the left and right
        // borders get a smaller divisor. It cannot exceed k1, which was checked to fit 16 bits.
        wsum[x] = static_cast<uint16_t>(w);
    }
    for (int y = hy0; y < hy1; ++y) {
        const uint8_t* p = rowAt(src, y, stride);
        uint16_t* h = hpass + static_cast<ptrdiff_t>(y - hy0) * width * 3;
        for (int x = 0; x < width; ++x) {
            // Taps outside the image are left out instead of repeating the border pixel; wsum
            // accounts for the missing weight.
            const int lo = std::max(-radius, -x), hi = std::min(radius, width - 1 - x);
            for (int c = 0; c < 3; ++c) {
                int64_t acc = 0;
                for (int i = lo; i <= hi; ++i)
                    acc += static_cast<int64_t>(k[i]) * p[(x + i) * 3 + c];
                // Fits 16 bits because the sum is at most 65535 * 255, which is below 65536 * 256.
                h[x * 3 + c] = static_cast<uint16_t>(acc >> 8);
            }
        }
    }

    // Vertical pass and blend.
    for (int y = y0; y < y1; ++y) {
        const uint8_t* sp = rowAt(src, y, stride);
        uint8_t* dp = rowAt(dst, y, stride);
        const int lo = std::max(-radius, -y), hi = std::min(radius, height - 1 - y);
        // Rows and columns at least `radius` from each border see the whole kernel, so the
        // precomputed reciprocal applies to them. The others divide by the weight they really
        // gathered.
        const bool rowInterior = y >= radius && y < height - radius;
        int64_t kRows = 0;
        for (int j = lo; j <= hi; ++j)
            kRows += k[j];
        for (int x = 0; x < width; ++x) {
            const int w = weightAt(weights, x, y);
            const bool interior = rowInterior && x >= radius && x < width - radius;
            // Shifted by 8 like the horizontal sums, so that acc / wTotal comes out on the scale
            // of a sample.
            const int64_t wTotal = (kRows * wsum[x]) >> 8;
            for (int c = 0; c < 3; ++c) {
                uint64_t acc = 0;
                for (int j = lo; j <= hi; ++j)
                    acc += static_cast<uint64_t>(k[j]) * hpass[(static_cast<ptrdiff_t>(y + j - hy0) * width + x) * 3 + c];
                int blurred;
                if (interior) {
                    // The divisor and its reciprocal are both rounded, which can push a bright
                    // area slightly above 255; without the limit the result would wrap to a dark
                    // value in blend.
                    blurred = static_cast<int>(std::min<uint64_t>(((acc >> shift) * mult) >> 24, 255));
                } else if (wTotal == 0) {
                    blurred = sp[x * 3 + c]; // no weight: the source pixel
                } else {
                    blurred = static_cast<int>(std::min<uint64_t>(acc / static_cast<uint64_t>(wTotal), 255));
                }
                dp[x * 3 + c] = blend(sp[x * 3 + c], blurred, w);
            }
        }
    }
    nodeGridFree(&weights);
    return 1;
}

static void copyImage(const uint8_t* src, int height, int stride, uint8_t* dst)
{
    // Copies whole strides including row padding, so dst must hold height * stride bytes. memmove
    // also allows src and dst to overlap.
    std::memmove(dst, src, static_cast<size_t>(height) * static_cast<size_t>(stride));
}

// ----- zoom blur -----

// Average of the pixel and up to `extra` further pixels stepping toward the
// centre along the stepped line given by the node offset (gx, gy); the walk
// stops at the image border.
static void zoomPixel(const uint8_t* src, int width, int height, int stride, int x, int y, int64_t gx, int64_t gy,
                      int extra, uint8_t* out)
{
    // Direction toward the centre; the major axis steps every sample, the minor
    // one every `ratio` samples.
    const int sx = gx > 0 ? -1 : (gx < 0 ? 1 : 0);
    const int sy = gy > 0 ? -1 : (gy < 0 ? 1 : 0);
    const int64_t ax = gx < 0 ? -gx : gx, ay = gy < 0 ? -gy : gy;
    // On a tie x counts as the major axis, and with a ratio of 1 both axes then step on every
    // sample.
    const bool xMajor = ax >= ay;
    const int64_t major = xMajor ? ax : ay, minor = xMajor ? ay : ax;
    // An offset of (96, 32) gives ratio 3: x moves on every sample and y on every third, so six
    // samples end 6 columns and 2 rows nearer the centre. A ratio of 0 means the offset lies on
    // one axis and the minor coordinate never moves.
    const int64_t ratio = minor > 0 ? major / minor : 0;
    int sum[3] = {0, 0, 0};
    const uint8_t* p0 = rowAt(src, y, stride) + static_cast<ptrdiff_t>(x) * 3;
    for (int c = 0; c < 3; ++c)
        sum[c] = p0[c];
    int samples = 1;
    int px = x, py = y;
    for (int n = 1; n <= extra; ++n) {
        if (xMajor) {
            px += sx;
            if (ratio > 0 && n % ratio == 0)
                py += sy;
        } else {
            py += sy;
            if (ratio > 0 && n % ratio == 0)
                px += sx;
        }
        // Samples taken so far are kept, and `samples` counts only those, so a shortened walk is
        // still a true average and does not darken.
        if (px < 0 || px >= width || py < 0 || py >= height)
            break;
        const uint8_t* p = rowAt(src, py, stride) + static_cast<ptrdiff_t>(px) * 3;
        for (int c = 0; c < 3; ++c)
            sum[c] += p[c];
        ++samples;
    }
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(sum[c] / samples);
}

// Pixels within the clear disc are copied; outside it each pixel becomes an average along the line
// to the centre, longer the further out it lies. src and dst must be separate buffers, since a
// walk reads pixels that earlier iterations would have overwritten.
static void zoomBlur(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int count, int clear)
{
    const int64_t cx = centreOf(width), cy = centreOf(height);
    const double norm = static_cast<double>(cx * cx + cy * cy);
    // The radius of the clear disc as a fraction of the centre-to-corner distance: clear 0 gives
    // 0.5 and clear 100 gives 0.9. From 125 on it reaches 1 and the whole image is copied.
    const double t = clear * 0.004 + 0.5;
    const int maxExtra = std::max(width, height);
    for (int y = 0; y < height; ++y) {
        // Offsets are taken from the corner of the 16-pixel cell, as in buildRadialWeights, so a
        // whole cell shares its direction and walk length.
        const int64_t gy = static_cast<int64_t>(y >> 4) * 16 - cy;
        const uint8_t* sp = rowAt(src, y, stride);
        uint8_t* dp = rowAt(dst, y, stride);
        for (int x = 0; x < width; ++x) {
            const int64_t gx = static_cast<int64_t>(x >> 4) * 16 - cx;
            const double rn = std::sqrt(static_cast<double>(gx * gx + gy * gy) / norm);
            // The t >= 1 test also keeps the division by 1 - t below from reaching zero.
            if (rn <= t || t >= 1 || count <= 0) {
                std::memcpy(dp + x * 3, sp + x * 3, 3);
                continue;
            }
            // With count 20, clear 0 and rn 0.75 this is 20 * 0.25 / 0.5 + 0.5, cut to 10 further
            // pixels.
            double e = std::trunc(count * (rn - t) / (1 - t) + 0.5);
            // Limited to the longer side, which no walk needs to exceed; this also keeps a huge
            // count within the int that zoomPixel takes.
            e = std::min(e, static_cast<double>(maxExtra));
            zoomPixel(src, width, height, stride, x, y, gx, gy, static_cast<int>(e), dp + x * 3);
        }
    }
}

} // namespace adjust

using namespace adjust;

int radialBlurApply(const uint8_t* src, int width, int height, int stride, uint8_t* dst, double sigma, int strength)
{
    return radialBlurApplyRows(src, width, height, stride, dst, sigma, strength, 0, height);
}

// Blurs rows y0 to y1 - 1 and leaves the other rows of dst alone. Returns 1 on success, including
// when there is nothing to do, and 0 for bad arguments, a sigma above the limit or lack of memory.
int radialBlurApplyRows(const uint8_t* src, int width, int height, int stride, uint8_t* dst, double sigma,
                        int strength, int y0, int y1)
{
    bool empty = false;
    // A NaN sigma passes this comparison and is caught by the !(sigma > 0) test further down,
    // before it can reach the radius computation.
    if (!checkPair(src, width, height, stride, dst, &empty) || sigma > kMaxBlurSigma)
        return 0;
    if (empty)
        return 1;
    if (y0 < 0 || y0 > y1 || y1 > height)
        return 0;
    // sigma 0 (and anything not positive) gives radius 0: nothing to blur.
    if (!(sigma > 0) || y0 == y1)
        return 1;
    return radialBlur(src, width, height, stride, dst, sigma, strength, y0, y1);
}

int radialSoftenApply(const uint8_t* src, int width, int height, int stride, uint8_t* dst, double sigma, int strength)
{
    (void)sigma; // the 3 x 3 blur has a fixed size
    bool empty = false;
    if (!checkPair(src, width, height, stride, dst, &empty))
        return 0;
    if (empty)
        return 1;
    ScratchSet scratch;
    const int64_t n = static_cast<int64_t>(width) * height;
    auto* plane = static_cast<uint8_t*>(scratch.alloc(n, 1));
    auto* tmp = static_cast<uint8_t*>(scratch.alloc(n, 1));
    NodeGrid weights{};
    if (!plane || !tmp || !nodeGridAlloc(&weights, width, height, 1)) {
        nodeGridFree(&weights);
        return 0;
    }
    buildRadialWeights(&weights, width, height, strength, 0.9);
    for (int c = 0; c < 3; ++c) {
        splitChannel(src, width, height, stride, c, plane);
        // The plane is blurred in place with tmp as working space, so plane is what gets blended.
        // Both buffers are reused for the next channel.
        blurPlane3x3(plane, width, height, tmp);
        blendChannel(src, width, height, stride, c, plane, weights, dst);
    }
    nodeGridFree(&weights);
    return 1;
}

// Softens detail instead of blurring directly: each channel is split into ever smaller levels plus
// the detail lost at each halving, the details are smoothed, and the channel is rebuilt from them.
// Level 0 then holds the softened plane, which is blended by the radial weights.
int radialSoftenPyramid(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int levels, int strength)
{
    bool empty = false;
    if (!checkPair(src, width, height, stride, dst, &empty))
        return 0;
    if (empty)
        return 1;
    if (levels <= 0) {
        copyImage(src, height, stride, dst);
        return 1;
    }
    // At most seven halvings, so that levels 0 to 7 fit the arrays of eight. One level means no
    // halving, and the blend then returns the source unchanged.
    const int halvings = std::min(std::min(levels, 8) - 1, halvingCount(std::min(width, height), 4));
    ScratchSet scratch;
    // Level planes, one difference plane per halving, and a doubling buffer.
    uint8_t* level[8] = {};
    int16_t* diff[8] = {};
    int lw[8], lh[8];
    lw[0] = width;
    lh[0] = height;
    const int64_t n0 = static_cast<int64_t>(width) * height;
    level[0] = static_cast<uint8_t*>(scratch.alloc(n0, 1));
    auto* up = static_cast<uint8_t*>(scratch.alloc(n0, 1));
    auto* smooth = static_cast<int16_t*>(scratch.alloc(n0, sizeof(int16_t)));
    bool ok = level[0] && up && smooth;
    for (int i = 1; ok && i <= halvings; ++i) {
        // Sizes round up, so a side of 5 becomes 3, then 2, then 1, and no row or column is lost.
        lw[i] = (lw[i - 1] + 1) / 2;
        lh[i] = (lh[i - 1] + 1) / 2;
        level[i] = static_cast<uint8_t*>(scratch.alloc(static_cast<int64_t>(lw[i]) * lh[i], 1));
        diff[i - 1] = static_cast<int16_t*>(scratch.alloc(static_cast<int64_t>(lw[i - 1]) * lh[i - 1], sizeof(int16_t)));
        ok = level[i] && diff[i - 1];
    }
    NodeGrid weights{};
    if (!ok || !nodeGridAlloc(&weights, width, height, 1)) {
        nodeGridFree(&weights);
        return 0;
    }
    buildRadialWeights(&weights, width, height, strength, 0.9);

    for (int c = 0; c < 3; ++c) {
        splitChannel(src, width, height, stride, c, level[0]);
        for (int i = 0; i < halvings; ++i) {
            planeHalve(level[i], lw[i], lh[i], level[i + 1]);
            planeDouble(level[i + 1], lw[i + 1], lh[i + 1], up, lw[i], lh[i]);
            int16_t* d = diff[i];
            const int w = lw[i], h = lh[i];
            // The detail is what halving and doubling back failed to keep. It lies in -255..255
            // and is therefore stored signed.
            for (int64_t k = 0; k < static_cast<int64_t>(w) * h; ++k)
                d[k] = static_cast<int16_t>(level[i][k] - up[k]);
            // Smooth the detail with (1, 2, 1) x (1, 2, 1) / 16, edges repeated.
            for (int y = 0; y < h; ++y) {
                const int16_t* ru = d + static_cast<ptrdiff_t>(y > 0 ? y - 1 : y) * w;
                const int16_t* rm = d + static_cast<ptrdiff_t>(y) * w;
                const int16_t* rd = d + static_cast<ptrdiff_t>(y + 1 < h ? y + 1 : y) * w;
                int16_t* o = smooth + static_cast<ptrdiff_t>(y) * w;
                for (int x = 0; x < w; ++x) {
                    const int xl = x > 0 ? x - 1 : x, xr = x + 1 < w ? x + 1 : x;
                    // The weights add up to 16, so a flat detail of 8 sums to 128 and comes back
                    // as 8.
                    const int v = (ru[xl] + 2 * ru[x] + ru[xr]) + 2 * (rm[xl] + 2 * rm[x] + rm[xr])
                                  + (rd[xl] + 2 * rd[x] + rd[xr]);
                    o[x] = static_cast<int16_t>(v >> 4);
                }
            }
            // The smoothed rows go to a separate buffer first, because the next row still needs
            // the unsmoothed values of this one.
            std::memcpy(d, smooth, static_cast<size_t>(w) * h * sizeof(int16_t));
        }
        // Rebuild from the coarsest level with the smoothed details.
        for (int i = halvings - 1; i >= 0; --i) {
            // Runs from coarse to fine, because each step doubles the level that the previous step
            // has just rebuilt.
            planeDouble(level[i + 1], lw[i + 1], lh[i + 1], up, lw[i], lh[i]);
            planeAddClamped(level[i], up, diff[i], lw[i] * lh[i]);
        }
        blendChannel(src, width, height, stride, c, level[0], weights, dst);
    }
    nodeGridFree(&weights);
    return 1;
}

int zoomBlurApply(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int count, int clear)
{
    bool empty = false;
    if (!checkPair(src, width, height, stride, dst, &empty))
        return 0;
    if (empty)
        return 1;
    zoomBlur(src, width, height, stride, dst, count, clear);
    return 1;
}

// Large images are blurred at reduced size and enlarged again; the enlarged result is then blended
// with the full-size source, so the clear disc keeps its original pixels.
int zoomBlurMultiScale(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int count, int clear)
{
    bool empty = false;
    if (!checkPair(src, width, height, stride, dst, &empty))
        return 0;
    if (empty)
        return 1;
    constexpr int kSmallSide = 639;
    if (std::max(width, height) <= kSmallSide) {
        zoomBlur(src, width, height, stride, dst, count, clear);
        return 1;
    }
    // Halve (at most four times) until the longer side is at most 639.
    int steps = 0, sw = width, sh = height;
    // 4000 x 3000 goes to 2000 x 1500, 1000 x 750 and 500 x 375 in three steps. After four steps
    // the side may still be above the limit, and the blur runs at that size.
    while (steps < 4 && std::max(sw, sh) > kSmallSide) {
        sw = (sw + 1) / 2;
        sh = (sh + 1) / 2;
        ++steps;
    }
    ScratchSet scratch;
    const int64_t n0 = static_cast<int64_t>(width) * height;
    auto* a = static_cast<uint8_t*>(scratch.alloc(n0, 1));
    auto* b = static_cast<uint8_t*>(scratch.alloc(n0, 1));
    const int smallStride = sw * 3;
    auto* small = static_cast<uint8_t*>(scratch.alloc(static_cast<int64_t>(smallStride) * sh, 1));
    auto* blurred = static_cast<uint8_t*>(scratch.alloc(static_cast<int64_t>(smallStride) * sh, 1));
    if (!a || !b || !small || !blurred)
        return 0;

    // Reduced image, channel by channel.
    for (int c = 0; c < 3; ++c) {
        splitChannel(src, width, height, stride, c, a);
        int w = width, h = height;
        for (int s = 0; s < steps; ++s) {
            planeHalve(a, w, h, b);
            w = (w + 1) / 2;
            h = (h + 1) / 2;
            // Copied back so that a holds the current plane at the start of every step, and the
            // reduced one at the end.
            std::memcpy(a, b, static_cast<size_t>(w) * h);
        }
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                small[y * smallStride + x * 3 + c] = a[y * sw + x];
    }
    // count is passed unscaled, so each step of a walk spans 2^steps full-size pixels: after three
    // halvings, 10 further samples reach about 80 pixels.
    zoomBlur(small, sw, sh, smallStride, blurred, count, clear);

    // Back to full size, blended by the distance beyond the clear disc.
    const int64_t cx = centreOf(width), cy = centreOf(height);
    const double norm = static_cast<double>(cx * cx + cy * cy);
    const double t = clear * 0.004 + 0.5;
    // Four halvings plus the full size make five entries. The sizes are recorded because rounding
    // up cannot be undone by doubling: 5 becomes 3, and twice 3 is 6.
    int sizesW[5], sizesH[5];
    sizesW[0] = width;
    sizesH[0] = height;
    for (int s = 1; s <= steps; ++s) {
        sizesW[s] = (sizesW[s - 1] + 1) / 2;
        sizesH[s] = (sizesH[s - 1] + 1) / 2;
    }
    for (int c = 0; c < 3; ++c) {
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                a[y * sw + x] = blurred[y * smallStride + x * 3 + c];
        for (int s = steps; s > 0; --s) {
            planeDouble(a, sizesW[s], sizesH[s], b, sizesW[s - 1], sizesH[s - 1]);
            std::memcpy(a, b, static_cast<size_t>(sizesW[s - 1]) * sizesH[s - 1]);
        }
        for (int y = 0; y < height; ++y) {
            const int64_t gy = static_cast<int64_t>(y >> 4) * 16 - cy;
            const uint8_t* sp = rowAt(src, y, stride) + c;
            uint8_t* dp = rowAt(dst, y, stride) + c;
            const uint8_t* up = a + static_cast<ptrdiff_t>(y) * width;
            for (int x = 0; x < width; ++x) {
                const int64_t gx = static_cast<int64_t>(x >> 4) * 16 - cx;
                const double rn = std::sqrt(static_cast<double>(gx * gx + gy * gy) / norm);
                int w = 0;
                // Rises from 0 at the rim of the clear disc to 256 at rn = 1; with clear 0, rn
                // 0.75 gives 128. The t < 1 test guards the division, and the limit keeps the
                // weight in the range blend expects.
                if (rn > t && t < 1)
                    w = std::min(256, static_cast<int>((rn - t) / (1 - t) * 256 + 0.5));
                dp[3 * x] = blend(sp[3 * x], up[x], w);
            }
        }
    }
    return 1;
}
