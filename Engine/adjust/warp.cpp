// Grid warps (fish-eye, lens distortion), the axis squeeze and vignetting.
// Warp positions are evaluated at the nodes of a 16-pixel grid and
// interpolated in fixed point in between.
#include "adjust_common.h"
#include "engine_size.h"
#include "kernels_avx2.h"
#include "spatial_internal.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace adjust {

// Warped images are limited to this side so that every source position that
// can fall inside the image fits the 24.8 node format with room to spare.
constexpr int kMaxWarpSide = 1 << 22;
// The largest magnitude whose 24.8 form fits an int32_t: 8388607 * 256 is 2147483392, while 2^23 *
// 256 would overflow.
constexpr float kMaxWarpCoord = 8388607.0f; // 2^23 - 1

// Makes room for one node every 16 pixels plus a closing node on each axis, so that every pixel
// has a node on both sides. A width of 16 gives 2 columns and a width of 17 gives 3. The node
// values are left for the caller to fill, and the caller releases them with nodeGridFree.
bool nodeGridAlloc(NodeGrid* grid, int width, int height, int perNode)
{
    // Cleared first so that a failed size calculation still leaves a grid that nodeGridFree
    // accepts.
    grid->values = nullptr;
    grid->cols = (width + 31) >> 4;
    grid->rows = (height + 31) >> 4;
    int64_t bytes = 0;
    if (!engineSizeMul4(&bytes, grid->cols, grid->rows, perNode, sizeof(int32_t)))
        return false;
    grid->values = static_cast<int32_t*>(adjustMalloc(static_cast<size_t>(bytes)));
    return grid->values != nullptr;
}

// Resetting the pointer makes a second call harmless. The buffer comes from adjustMalloc, which
// therefore has to stay compatible with std::free.
void nodeGridFree(NodeGrid* grid)
{
    std::free(grid->values);
    grid->values = nullptr;
}

// Converts a position to 24.8 fixed point by handling the whole part and the fraction separately.
// For 10.3 the whole part gives 2560 and the fraction 76.8 rounds to 77, so the result is 2637.
int32_t toFixed8(float s)
{
    // Positions this far out lie outside any accepted image; clamping keeps
    // the conversion defined (NaN goes to the low end).
    if (!(s > -kMaxWarpCoord))
        s = -kMaxWarpCoord;
    else if (s > kMaxWarpCoord)
        s = kMaxWarpCoord;
    const float t = std::trunc(s);
    // s - t and the scaling by 256 are exact; the rounding add is done in double.
    return static_cast<int32_t>(t) * 256 + static_cast<int32_t>(std::trunc(static_cast<double>(s - t) * 256 + 0.5));
}

// Fills node rows j0 to j1 inclusive with source positions, x then y; a negative or too large j1
// means the last row. Each node's offset from the centre is scaled by s, a polynomial in its
// distance relative to sqrt(rr). The grid must have been allocated with two values per node.
void buildRadialWarp(NodeGrid* grid, int width, int height, float rr, float c2, float c1, float c0, int j0, int j1)
{
    const int cx = centreOf(width), cy = centreOf(height);
    const int nx = (width + 15) >> 4, ny = (height + 15) >> 4;
    const int last = j1 < 0 || j1 > ny ? ny : j1;
    for (int j = j0; j <= last; ++j) {
        const int64_t gy = static_cast<int64_t>(j) * 16 - cy;
        int32_t* node = grid->values + static_cast<ptrdiff_t>(j) * grid->cols * 2;
        for (int i = 0; i <= nx; ++i, node += 2) {
            const int64_t gx = static_cast<int64_t>(i) * 16 - cx;
            // If rr is 0 this yields infinity or NaN; toFixed8 later brings such positions back
            // into the representable range.
            const float d = static_cast<float>(gx * gx + gy * gy) / rr;
            const float s = c2 * d + c1 * std::sqrt(d) + c0;
            node[0] = toFixed8(static_cast<float>(cx) + static_cast<float>(gx) * s);
            node[1] = toFixed8(static_cast<float>(cy) + static_cast<float>(gy) * s);
        }
    }
}

// Blends the four nodes around a pixel and returns the position with 16 fraction bits: 8 from the
// nodes and 4 from the weights of each axis. Node positions 10.0 and 26.0 (2560 and 6656) at fx =
// 8, fy = 0 give 1179648, which is 18.0. The sums need 64 bits because the weights multiply a
// 32-bit value by up to 256.
void interpolateWarp(const NodeGrid& grid, int x, int y, int64_t* sx, int64_t* sy)
{
    const int fx = x & 15, fy = y & 15;
    const int32_t* tl = grid.values + (static_cast<ptrdiff_t>(y >> 4) * grid.cols + (x >> 4)) * 2;
    const int32_t* tr = tl + 2;
    const int32_t* bl = tl + static_cast<ptrdiff_t>(grid.cols) * 2;
    const int32_t* br = bl + 2;
    for (int c = 0; c < 2; ++c) {
        const int64_t v = (static_cast<int64_t>(tl[c]) * (16 - fx) + static_cast<int64_t>(tr[c]) * fx) * (16 - fy)
                          + (static_cast<int64_t>(bl[c]) * (16 - fx) + static_cast<int64_t>(br[c]) * fx) * fy;
        (c == 0 ? *sx : *sy) = v;
    }
}

// Requires sx and sy inside the image and ax and ay in 0..255. The four weights total 65536, so
// the final shift brings the result back to a byte, rounding down.
void sampleBilinear(const uint8_t* src, int width, int height, int stride, int sx, int sy, int ax, int ay,
                    uint8_t* out)
{
    const uint8_t* p = rowAt(src, sy, stride) + static_cast<ptrdiff_t>(sx) * 3;
    // In the last column or row the neighbour offset becomes 0, so the edge pixel is blended with
    // itself instead of reading past the image.
    const ptrdiff_t right = sx < width - 1 ? 3 : 0;
    const ptrdiff_t down = sy < height - 1 ? stride : 0;
    const int wx0 = 256 - ax, wy0 = 256 - ay;
    for (int c = 0; c < 3; ++c) {
        const int top = p[c] * wx0 + p[c + right] * ax;
        const int bottom = p[c + down] * wx0 + p[c + down + right] * ax;
        out[c] = static_cast<uint8_t>((top * wy0 + bottom * ay) >> 16);
    }
}

// Writes one output pixel from a position with 16 fraction bits. Unless outside is Black, a
// position off the image leaves the output bytes as they were, so the destination must already
// hold something meaningful.
static inline void warpPixel(const uint8_t* src, int width, int height, int stride, int64_t sx16, int64_t sy16,
                             uint8_t* out, Outside outside)
{
    // The shift rounds down, so a position just below 0 becomes -1 and counts as outside instead
    // of landing on pixel 0.
    const int64_t ix = sx16 >> 16, iy = sy16 >> 16;
    if (ix < 0 || ix >= width || iy < 0 || iy >= height) {
        if (outside == Outside::Black)
            out[0] = out[1] = out[2] = 0;
        return;
    }
    sampleBilinear(src, width, height, stride, static_cast<int>(ix), static_cast<int>(iy),
                   static_cast<int>((sx16 >> 8) & 255), static_cast<int>((sy16 >> 8) & 255), out);
}

// Plain form that interpolates every pixel on its own. A negative radius2 switches the circle test
// off and a negative y1 means up to the last row. Pixels beyond the circle turn black whatever
// outside says.
void warpRowsRef(const uint8_t* src, int width, int height, int stride, uint8_t* dst, const NodeGrid& grid,
                 int64_t radius2, Outside outside, int y0, int y1)
{
    const int cx = centreOf(width), cy = centreOf(height);
    if (y1 < 0)
        y1 = height;
    for (int y = y0; y < y1; ++y) {
        uint8_t* out = rowAt(dst, y, stride);
        for (int x = 0; x < width; ++x, out += 3) {
            const int64_t dx = x - cx, dy = y - cy;
            if (radius2 >= 0 && dx * dx + dy * dy > radius2) {
                out[0] = out[1] = out[2] = 0;
                continue;
            }
            int64_t sx, sy;
            interpolateWarp(grid, x, y, &sx, &sy);
            warpPixel(src, width, height, stride, sx, sy, out, outside);
        }
    }
}

// Largest n >= 0 with n * n <= v (v >= 0).
static int64_t isqrt64(int64_t v)
{
    // The conversion to double and the square root can round for large v, so the estimate may be
    // slightly off either way; the two loops correct it to the exact integer root.
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r > 0 && r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

// Produces rows y0 to y1 - 1 by clearing what lies outside the circle and handing the remaining
// run of each row to a span function. Output goes to absolute row positions in dst. Source rows
// outside the band can be read, so src must be the whole image and must not share memory with dst.
void warpRows(const uint8_t* src, int width, int height, int stride, uint8_t* dst, const NodeGrid& grid,
              int64_t radius2, Outside outside, int y0, int y1)
{
    const int cx = centreOf(width), cy = centreOf(height);
    if (y1 < 0)
        y1 = height;
    if (y0 >= y1)
        return;
#if ADJUST_HAVE_AVX2_KERNELS
    // The node rows the rows y0..y1 - 1 interpolate between.
    const bool vector =
        outside == Outside::Black && engineCpuHasAvx2() && warpGridFitsAvx2(grid, y0 >> 4, ((y1 - 1) >> 4) + 1);
#endif
    for (int y = y0; y < y1; ++y) {
        uint8_t* out = rowAt(dst, y, stride);
        // Columns inside the circle form one run [x0, x1]; the rest is black.
        int64_t x0 = 0, x1 = width - 1;
        if (radius2 >= 0) {
            const int64_t dy = y - cy;
            // What is left of radius2 after the vertical offset bounds dx * dx. With radius2 = 25
            // and dy = 3 the room is 16 and half is 4, so for cx = 10 the run is columns 6 to 14.
            // The exact root makes this agree with the per-pixel test in warpRowsRef, which keeps
            // pixels lying on the circle.
            const int64_t room = radius2 - dy * dy;
            if (room < 0) {
                std::memset(out, 0, static_cast<size_t>(width) * 3);
                continue;
            }
            const int64_t half = isqrt64(room);
            x0 = std::max<int64_t>(0, cx - half);
            x1 = std::min<int64_t>(width - 1, cx + half);
            // An empty run has to be handled here, because the two partial clears below assume x0
            // <= x1.
            if (x0 > x1) {
                std::memset(out, 0, static_cast<size_t>(width) * 3);
                continue;
            }
            std::memset(out, 0, static_cast<size_t>(x0) * 3);
            std::memset(out + x1 * 3 + 3, 0, static_cast<size_t>(width - 1 - x1) * 3);
        }
#if ADJUST_HAVE_AVX2_KERNELS
        // The vector span is for Black only; with Keep, every row goes through warpSpan.
        if (vector) {
            warpSpanBlackAvx2(src, width, height, stride, out, y, static_cast<int>(x0), static_cast<int>(x1), grid);
            continue;
        }
#endif
        warpSpan(src, width, height, stride, out, y, static_cast<int>(x0), static_cast<int>(x1), grid, outside);
    }
}

// Warps columns x0 to x1 inclusive of row y, one 16-pixel cell at a time. It reaches the same
// positions as interpolateWarp but replaces the per-pixel blend with an addition.
void warpSpan(const uint8_t* src, int width, int height, int stride, uint8_t* out, int y, int x0, int x1,
              const NodeGrid& grid, Outside outside)
{
    const int fy = y & 15;
    const int32_t* top = grid.values + static_cast<ptrdiff_t>(y >> 4) * grid.cols * 2;
    const int32_t* bottom = top + static_cast<ptrdiff_t>(grid.cols) * 2;
    int x = x0;
    while (x <= x1) {
        // Along a cell's row the position is linear in fx: start and step.
        const int cell = x >> 4;
        const int32_t* t = top + cell * 2;
        const int32_t* b = bottom + cell * 2;
        // Blending the nodes vertically first gives the positions at the cell's left and right
        // edges, with 12 fraction bits.
        const int64_t lx = static_cast<int64_t>(t[0]) * (16 - fy) + static_cast<int64_t>(b[0]) * fy;
        const int64_t rx = static_cast<int64_t>(t[2]) * (16 - fy) + static_cast<int64_t>(b[2]) * fy;
        const int64_t ly = static_cast<int64_t>(t[1]) * (16 - fy) + static_cast<int64_t>(b[1]) * fy;
        const int64_t ry = static_cast<int64_t>(t[3]) * (16 - fy) + static_cast<int64_t>(b[3]) * fy;
        const int fx0 = x & 15;
        // Multiplying by 16 brings the start to 16 fraction bits, and the edge difference is then
        // exactly the step per pixel. As everything is integer, repeated adding builds up no
        // error. The span may begin inside a cell: x0 = 20 starts in cell 1 with fx0 = 4.
        int64_t sx = lx * 16 + (rx - lx) * fx0;
        int64_t sy = ly * 16 + (ry - ly) * fx0;
        const int64_t stepX = rx - lx, stepY = ry - ly;
        // Stops at the cell's last column or the span's end, whichever comes first. A span from 20
        // to 40 is done as 20..31 and 32..40.
        const int cellEnd = std::min(x1, (cell << 4) + 15);
        uint8_t* o = out + static_cast<ptrdiff_t>(x) * 3;
        for (; x <= cellEnd; ++x, o += 3, sx += stepX, sy += stepY)
            warpPixel(src, width, height, stride, sx, sy, o, outside);
    }
}

// Copies height * stride bytes (the row padding too).
static void copyImage(const uint8_t* src, int height, int stride, uint8_t* dst)
{
    // memmove allows src and dst to overlap or be the same buffer. Both images share one stride.
    std::memmove(dst, src, static_cast<size_t>(height) * static_cast<size_t>(stride));
}

// Tabulates Q10 brightness factors by squared distance from the centre, following 4^(-0.02 *
// amount * distance2 / d). The centre gets 1024, which is 1.0; at the corner distance an amount of
// 50 gives about 256, a quarter.
int buildVignetteTable(uint16_t table[4096], int* shiftOut, int width, int height, int amount)
{
    const double e = -static_cast<double>(amount) * 0.02;
    const int64_t cx = centreOf(width), cy = centreOf(height);
    const int64_t d = cx * cx + cy * cy;
    int shift = 0;
    // __builtin_clzll is undefined for 0, hence the test. The shift brings d below 4096 so that
    // the table has enough room: cx = 960 and cy = 540 give d = 1213200, shift 9 and 2370 entries.
    if (d > 0) {
        int log2d = 63 - __builtin_clzll(static_cast<unsigned long long>(d));
        shift = std::max(log2d - 11, 0);
    }
    // The table ends at distance d, so lookups stay inside it only while no pixel is farther from
    // the centre than the offset (cx, cy).
    const int entries = static_cast<int>(d >> shift) + 1;
    for (int i = 0; i < entries; ++i) {
        const double f = std::pow(4.0, e * static_cast<double>(static_cast<int64_t>(i) << shift) / static_cast<double>(d))
                         * 1024 + 0.5;
        // A negative amount lightens; its factors saturate instead of wrapping.
        table[i] = static_cast<uint16_t>(f >= 65535 ? 65535 : std::trunc(f));
    }
    *shiftOut = shift;
    return entries;
}

void vignetteRowsRef(uint8_t* bgr, int width, int height, int stride, const uint16_t* table, int shift, int y0,
                     int y1)
{
    const int64_t cx = centreOf(width), cy = centreOf(height);
    if (y1 < 0)
        y1 = height;
    for (int y = y0; y < y1; ++y) {
        uint8_t* p = rowAt(bgr, y, stride);
        for (int x = 0; x < width; ++x, p += 3) {
            const int64_t dx = x - cx, dy = y - cy;
            // The shift must be the one that buildVignetteTable returned with this table, since it
            // defines what an index means.
            vignettePixel(p, table[(dx * dx + dy * dy) >> shift]);
        }
    }
}

void vignetteRows(uint8_t* bgr, int width, int height, int stride, const uint16_t* table, int shift, int y0, int y1)
{
    if (y1 < 0)
        y1 = height;
#if ADJUST_HAVE_AVX2_KERNELS
    // The vector form keeps squared distances in 32 bits.
    const int64_t cx = centreOf(width), cy = centreOf(height);
    if (engineCpuHasAvx2() && cx * cx + cy * cy <= INT32_MAX) {
        vignetteRowsAvx2(bgr, width, height, stride, table, shift, y0, y1);
        return;
    }
#endif
    vignetteRowsRef(bgr, width, height, stride, table, shift, y0, y1);
}

} // namespace adjust

using namespace adjust;

static bool warpSizeOk(int width, int height)
{
    return width <= kMaxWarpSide && height <= kMaxWarpSide;
}

// A band y0..y1 - 1 of an image that is not empty.
static bool bandOk(int height, int y0, int y1)
{
    return y0 >= 0 && y0 <= y1 && y1 <= height;
}

// Runs the band version over all rows, so both share one set of checks.
int fishEyeApply(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int amount)
{
    return fishEyeApplyRows(src, width, height, stride, dst, amount, 0, height);
}

// Writes only rows y0 to y1 - 1 but takes the full image size, so separately made bands join up.
// Returns 0 for bad arguments or a failed allocation and 1 otherwise; an empty image succeeds
// before the band is even looked at.
int fishEyeApplyRows(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int amount, int y0, int y1)
{
    const Geometry geo = checkGeometry(src, width, height, stride, 3);
    if (isBad(geo) || (geo == Geometry::Ok && !dst) || amount < 0 || amount > 100)
        return 0;
    if (geo == Geometry::Empty)
        return 1;
    if (!bandOk(height, y0, y1))
        return 0;
    // Handled ahead of the size limit, because a plain copy needs no node grid and works for any
    // accepted image.
    if (amount == 0) {
        copyImage(rowAt(src, y0, stride), y1 - y0, stride, rowAt(dst, y0, stride));
        return 1;
    }
    if (!warpSizeOk(width, height))
        return 0;
    if (y0 == y1)
        return 1;
    const int cx = centreOf(width), cy = centreOf(height);
    const float a = static_cast<float>(amount) * 0.01f * 0.5f;
    // The radius slides from the longer centre distance at amount 0 to the shorter one at 100. For
    // cx = 960, cy = 540 and amount 50 it is 750. The size check above keeps these int products
    // from overflowing.
    const float r = static_cast<float>(std::min(cx, cy) * amount + std::max(cx, cy) * (100 - amount)) / 100.0f;
    const float rr = r * r;
    const int64_t radius2 = static_cast<int64_t>(static_cast<double>(rr) + 0.5);
    NodeGrid grid;
    if (!nodeGridAlloc(&grid, width, height, 2))
        return 0;
    // The centre is magnified by 1 / (1 - a); the circle of radius r maps
    // onto itself. Only the node rows of the band are made.
    buildRadialWarp(&grid, width, height, rr, 0.0f, a, 1.0f - a, y0 >> 4, ((y1 - 1) >> 4) + 1);
    warpRows(src, width, height, stride, dst, grid, radius2, Outside::Black, y0, y1);
    nodeGridFree(&grid);
    return 1;
}

// The sign of k1 selects the direction and the reference radius, and k2 shifts weight between the
// quadratic and the linear term. With k1 = 0 the image is copied and k2 has no effect.
int lensDistortionApply(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int k1, int k2)
{
    const Geometry geo = checkGeometry(src, width, height, stride, 3);
    if (isBad(geo) || (geo == Geometry::Ok && !dst))
        return 0;
    if (geo == Geometry::Empty)
        return 1;
    if (k1 == 0) {
        copyImage(src, height, stride, dst);
        return 1;
    }
    if (!warpSizeOk(width, height))
        return 0;
    const int cx = centreOf(width), cy = centreOf(height);
    float rr, c2, c1;
    // For negative k1 the fixed circle has the shorter centre distance as its radius. k1 = -100
    // with k2 = 0 gives a = -0.2 and c0 = 1.2, so the centre is shrunk.
    if (k1 < 0) {
        const int m = std::min(cx, cy);
        rr = static_cast<float>(static_cast<int64_t>(m) * m);
        const float a = static_cast<float>(k1) * 0.01f * 0.2f;
        const float b = static_cast<float>(k2) * 0.01f * 0.1f;
        c2 = (b + 0.1f) * a;
        c1 = a * (0.9f - b);
    } else {
        // For positive k1 the fixed distance is that of the corner (cx, cy). k1 = 100 gives a =
        // 0.25 and c0 = 0.75, which magnifies the centre by about 1.33.
        rr = static_cast<float>(static_cast<int64_t>(cx) * cx + static_cast<int64_t>(cy) * cy);
        const float a = static_cast<float>(k1) * 0.01f * 0.25f;
        const float b = static_cast<float>(k2) * 0.01f * 0.5f;
        c2 = (b + 0.5f) * a;
        c1 = a * (0.5f - b);
    }
    // The three coefficients sum to 1, so the scale is 1 at distance sqrt(rr) and points there do
    // not move.
    const float c0 = 1.0f - c2 - c1;
    NodeGrid grid;
    if (!nodeGridAlloc(&grid, width, height, 2))
        return 0;
    buildRadialWarp(&grid, width, height, rr, c2, c1, c0);
    // Without a circle and with Keep, output pixels whose source falls off the image retain what
    // dst held before the call.
    warpRows(src, width, height, stride, dst, grid, -1, Outside::Keep);
    nodeGridFree(&grid);
    return 1;
}

// Scales the horizontal offset of a pixel by a factor that depends on its row, and the vertical
// offset by one that depends on its column. It samples src while writing dst, so the two must be
// separate buffers.
int axisDistortionApply(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int ax, int ay)
{
    const Geometry geo = checkGeometry(src, width, height, stride, 3);
    if (isBad(geo) || (geo == Geometry::Ok && !dst))
        return 0;
    if (geo == Geometry::Empty)
        return 1;
    const int cx = centreOf(width), cy = centreOf(height);
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, static_cast<int64_t>(cx) + cy + 2, sizeof(int32_t)))
        return 0;
    // One block holds both tables: cx + 1 entries for tx, then cy + 1 for ty, each indexed by
    // distance from the centre.
    auto* tx = static_cast<int32_t*>(adjustMalloc(static_cast<size_t>(bytes)));
    if (!tx)
        return 0;
    int32_t* ty = tx + cx + 1;
    // Q10 scale of the other axis at each distance along one axis.
    auto fill = [](int32_t* t, int n, int amount) {
        for (int i = 0; i <= n; ++i) {
            const double q = static_cast<double>(i) / n;
            // The scale is sqrt(1 - 0.005 * amount * q * q): amount 100 at the edge gives 724 out
            // of 1024, and amount 0 gives 1024 throughout. A negative v counts as 0, which keeps
            // the square root defined.
            const double v = 1 - q * (amount * 0.005 * q);
            t[i] = static_cast<int32_t>(std::trunc(std::sqrt(v > 0 ? v : 0) * 1024 + 0.5));
        }
    };
    fill(tx, cx, ax);
    fill(ty, cy, ay);
    for (int y = 0; y < height; ++y) {
        uint8_t* out = rowAt(dst, y, stride);
        const int64_t dy = y - cy;
        for (int x = 0; x < width; ++x, out += 3) {
            const int64_t dx = x - cx;
            // The tables are used crosswise: ty, looked up by vertical distance, scales dx, and tx
            // scales dy. Positions carry 10 fraction bits.
            const int64_t sx = static_cast<int64_t>(cx) * 1024 + ty[dy < 0 ? -dy : dy] * dx;
            const int64_t sy = static_cast<int64_t>(cy) * 1024 + tx[dx < 0 ? -dx : dx] * dy;
            const int64_t ix = sx >> 10, iy = sy >> 10;
            if (ix < 0 || ix >= width || iy < 0 || iy >= height) {
                out[0] = out[1] = out[2] = 0;
                continue;
            }
            const int fx = static_cast<int>(sx & 1023), fyv = static_cast<int>(sy & 1023);
            const uint8_t* p = rowAt(src, static_cast<int>(iy), stride) + ix * 3;
            // As in sampleBilinear, a zero offset at the last column or row keeps the read inside
            // the image.
            const ptrdiff_t right = ix < width - 1 ? 3 : 0;
            const ptrdiff_t down = iy < height - 1 ? stride : 0;
            for (int c = 0; c < 3; ++c) {
                const int64_t topv = p[c] * (1024 - fx) + p[c + right] * fx;
                const int64_t botv = p[c + down] * (1024 - fx) + p[c + down + right] * fx;
                out[c] = static_cast<uint8_t>((topv * (1024 - fyv) + botv * fyv) >> 20);
            }
        }
    }
    // ty points into the same block, so this single call releases both tables.
    std::free(tx);
    return 1;
}

int vignetteApply(uint8_t* bgr, int width, int height, int stride, int amount)
{
    return vignetteApplyRows(bgr, width, height, stride, amount, 0, height);
}

// Darkens rows y0 to y1 - 1 in place. The table depends on the full width and height and not on
// the band, so an image processed in bands shows no seams as long as each row is covered once; a
// second pass over a row would apply the effect again.
int vignetteApplyRows(uint8_t* bgr, int width, int height, int stride, int amount, int y0, int y1)
{
    const Geometry geo = checkGeometry(bgr, width, height, stride, 3);
    if (isBad(geo))
        return 0;
    if (geo == Geometry::Empty)
        return 1;
    if (!bandOk(height, y0, y1))
        return 0;
    if (amount == 0 || y0 == y1)
        return 1;
    uint16_t table[4096];
    int shift = 0;
    buildVignetteTable(table, &shift, width, height, amount);
    vignetteRows(bgr, width, height, stride, table, shift, y0, y1);
    return 1;
}
