// Sample planes, mirror padding, channel copies and the kernels that move
// samples between neighbouring pyramid levels.
#include "engine_core.h"
#include "engine_kernels.h"
#include "engine_size.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>

// ---------------------------------------------------------------------------
// Sample planes
// ---------------------------------------------------------------------------

[[nodiscard]] static EngineStatus planeAlloc(memCtx ctx, SamplePlane* p, uint32_t code, int32_t width, int32_t height,
                                             bool zeroed)
{
    // Negative sizes share the error code of a null plane.
    if (!p || width < 0 || height < 0)
        return ENGINE_ERR_NULL_ARG;
    const int32_t bps = sampleBytes(code);
    if (bps == 0)
        return ENGINE_ERR_DEPTH;
    p->code = code;
    p->width = width;
    p->height = height;
    // An existing buffer is kept together with its old stride, and only code, width and height
    // change. The caller must know that it is large enough for the new size; samplePlaneFree first
    // forces a fresh one.
    if (p->data)
        return ENGINE_OK;
    int64_t bytes;
    // The stride counts samples, not bytes, and is rounded up to a multiple of four: width 5 gives
    // 8.
    const int64_t stride = (int64_t(width) + 3) & ~int64_t(3);
    if (!engineSizeMul3(&bytes, bps, stride, height))
        return ENGINE_ERR_NO_MEMORY;
    p->stride = static_cast<int32_t>(stride);
    // The cast relies on engineSizeMul3 refusing products that do not fit. A zero-sized plane
    // still gets a non-null block, as both allocators request at least one byte.
    const int32_t n = static_cast<int32_t>(bytes);
    p->data = static_cast<uint8_t*>(zeroed ? memAllocZeroed(ctx, n) : memAlloc(ctx, n));
    return p->data ? ENGINE_OK : ENGINE_ERR_NO_MEMORY;
}

EngineStatus samplePlaneAlloc(memCtx ctx, SamplePlane* p, uint32_t code, int32_t width, int32_t height)
{
    return planeAlloc(ctx, p, code, width, height, false);
}

// Adds the margins around the band and allocates the whole. It does not check p, so callers must
// do so first.
[[nodiscard]] static EngineStatus allocWithMargins(memCtx ctx, SamplePlane* p, uint32_t code, const int32_t margins[4],
                                                   int32_t bandWidth, int32_t bandHeight, bool zeroed = false)
{
    // Margins come in the order left, top, right, bottom; a null array means none.
    const int32_t m[4] = {margins ? margins[0] : 0, margins ? margins[1] : 0, margins ? margins[2] : 0,
                          margins ? margins[3] : 0};
    if (m[0] < 0 || m[1] < 0 || m[2] < 0 || m[3] < 0 || bandWidth < 0 || bandHeight < 0)
        return ENGINE_ERR_NULL_ARG;
    // Summed in 64 bits so that large margins cannot wrap. The limit of INT32_MAX - 3 leaves room
    // for planeAlloc to round the stride up to a multiple of four.
    const int64_t w = int64_t(m[0]) + bandWidth + m[2];
    const int64_t h = int64_t(m[1]) + bandHeight + m[3];
    if (w > INT32_MAX - 3 || h > INT32_MAX)
        return ENGINE_ERR_NO_MEMORY;
    p->marginLeft = m[0];
    p->marginTop = m[1];
    p->marginRight = m[2];
    p->marginBottom = m[3];
    return planeAlloc(ctx, p, code, int32_t(w), int32_t(h), zeroed);
}

[[nodiscard]] static EngineStatus allocPadded(memCtx ctx, SamplePlane* p, uint32_t code, const int32_t margins[4],
                                              const int32_t size[2], int32_t extentWidth, int32_t extentHeight,
                                              bool zeroed)
{
    if (!p || !size)
        return ENGINE_ERR_NULL_ARG;
    // The extent is the size of the image plane that the band belongs to, as samplePlanePad and
    // samplePlaneTransfer read it. The origin, the band's position in that plane, starts at (0,
    // 0).
    p->extentWidth = extentWidth;
    p->extentHeight = extentHeight;
    p->originX = 0;
    p->originY = 0;
    return allocWithMargins(ctx, p, code, margins, size[0], size[1], zeroed);
}

EngineStatus samplePlaneAllocPadded(memCtx ctx, SamplePlane* p, uint32_t code, const int32_t margins[4],
                                    const int32_t size[2], int32_t extentWidth, int32_t extentHeight)
{
    return allocPadded(ctx, p, code, margins, size, extentWidth, extentHeight, false);
}

EngineStatus samplePlaneAllocPaddedZeroed(memCtx ctx, SamplePlane* p, uint32_t code, const int32_t margins[4],
                                          const int32_t size[2], int32_t extentWidth, int32_t extentHeight)
{
    return allocPadded(ctx, p, code, margins, size, extentWidth, extentHeight, true);
}

// Leaves extent and origin as they are, unlike the padded variants, so a caller that goes on to
// pad or transfer the plane must have set them.
EngineStatus samplePlaneAllocMargins(memCtx ctx, SamplePlane* p, uint32_t code, const int32_t margins[4],
                                     int32_t bandWidth, int32_t bandHeight)
{
    if (!p)
        return ENGINE_ERR_NULL_ARG;
    return allocWithMargins(ctx, p, code, margins, bandWidth, bandHeight);
}

EngineStatus samplePlaneAllocMargins(SamplePlane* p, uint32_t code, const int32_t margins[4], int32_t bandWidth,
                                     int32_t bandHeight)
{
    return samplePlaneAllocMargins(nullptr, p, code, margins, bandWidth, bandHeight);
}

// Clearing data makes a second call harmless and lets the next allocation on the same plane get a
// new buffer.
void samplePlaneFree(memCtx ctx, SamplePlane* p)
{
    if (!p || !p->data)
        return;
    memFree(ctx, p->data);
    p->data = nullptr;
}

// Makes view describe the band without its margins. It borrows the buffer of p, so it must not be
// freed and is valid only as long as p keeps its data. Margins, origin and extent of view are not
// written.
void samplePlaneInner(SamplePlane* view, const SamplePlane* p)
{
    if (!view || !p)
        return;
    const int64_t bps = sampleBytes(p->code);
    // Everything is computed into locals before the first write, so view and p may be the same
    // plane.
    uint8_t* data = p->data ? p->data + (int64_t(p->marginTop) * p->stride + p->marginLeft) * bps : nullptr;
    const uint32_t code = p->code;
    const int32_t stride = p->stride;
    const int32_t width = p->width - p->marginLeft - p->marginRight;
    const int32_t height = p->height - p->marginTop - p->marginBottom;
    view->data = data;
    view->code = code;
    view->stride = stride;
    view->width = width;
    view->height = height;
}

// Moves the band inside its buffer without moving samples. Margin and origin change by the same
// amount, so marginLeft - originX, the buffer column of image column 0, stays constant: 8 - 0
// becomes 12 - 4 when x goes from 0 to 4. The right and bottom margins stay, so the inner band
// shrinks by the shift.
void samplePlaneSetOrigin(SamplePlane* p, int32_t x, int32_t y)
{
    if (!p)
        return;
    p->marginLeft += x - p->originX;
    p->originX = x;
    p->marginTop += y - p->originY;
    p->originY = y;
}

// rect holds left, top, right, bottom with the last two exclusive, and is the area with real
// samples. Everything in the buffer outside it is overwritten. Only one-byte samples are handled;
// other codes return without a change.
void planeMirrorPad(uint8_t* data, int32_t width, int32_t height, int32_t stride, uint32_t code,
                    const int32_t rect[4])
{
    if (!data || !rect || sampleBytes(code) != 1 || width < 1 || height < 1 || stride < width)
        return;
    const int32_t l = rect[0], t = rect[1], r = rect[2], b = rect[3];
    if (l < 0 || t < 0 || r > width || b > height || l >= r || t >= b)
        return;
    // The mirror does not repeat the edge sample: the first sample outside
    // equals the second one inside. A pad wider than the rectangle reflects
    // again at the rectangle's far edge (a one-sample rectangle repeats its
    // sample), so every padded sample comes from inside the rectangle; a
    // narrow image's pads must not keep whatever the buffer held.
    auto reflect = [](int32_t i, int32_t lo, int32_t hi) {
        const int32_t n = hi - lo;
        if (n <= 1)
            return lo;
        // The pattern repeats after going to the far edge and back. For the range [2, 6), n = 4
        // and the period is 6: index 1 gives k = -1, then 5, then 6 - 5 = 1, so it reads index 3.
        const int32_t period = 2 * (n - 1);
        int32_t k = (i - lo) % period;
        // The remainder of a negative number is negative in C++, which happens for each index
        // before lo.
        if (k < 0)
            k += period;
        return lo + (k < n ? k : period - k);
    };
    // Side pads come first. The row copies below take the full width, so they carry the finished
    // side pads into the corners.
    for (int32_t y = t; y < b; ++y) {
        uint8_t* p = data + int64_t(y) * stride;
        for (int32_t c = 0; c < l; ++c)
            p[c] = p[reflect(c, l, r)];
        for (int32_t c = r; c < width; ++c)
            p[c] = p[reflect(c, l, r)];
    }
    // Source rows lie inside [t, b) and target rows outside it, so memcpy never sees overlapping
    // rows.
    for (int32_t y = 0; y < t; ++y)
        std::memcpy(data + int64_t(y) * stride, data + int64_t(reflect(y, t, b)) * stride, size_t(width));
    for (int32_t y = b; y < height; ++y)
        std::memcpy(data + int64_t(y) * stride, data + int64_t(reflect(y, t, b)) * stride, size_t(width));
}

// Mirrors only what lies outside the image. Margin samples that fall inside the image count as
// real and are kept. extraX and extraY extend the real area past the right and bottom edges of the
// extent.
void samplePlanePad(SamplePlane* p, int32_t extraX, int32_t extraY)
{
    if (!p || !p->data)
        return;
    // Buffer column of image column 0, or 0 when the image starts left of the buffer. With
    // marginLeft 8, origin 0, extent 100, no extra and a 116-wide buffer, columns 8 to 107 are
    // real.
    const int64_t l = std::max<int64_t>(int64_t(p->marginLeft) - p->originX, 0);
    const int64_t t = std::max<int64_t>(int64_t(p->marginTop) - p->originY, 0);
    const int64_t r = std::min<int64_t>(p->width, int64_t(p->marginLeft) + extraX + p->extentWidth - p->originX);
    const int64_t b = std::min<int64_t>(p->height, int64_t(p->marginTop) + extraY + p->extentHeight - p->originY);
    if (l >= r || t >= b)
        return;
    const int32_t rect[4] = {int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
    planeMirrorPad(p->data, p->width, p->height, p->stride, p->code, rect);
}

// A nonzero direction unpacks into plane and zero packs back. Packing writes only the even bytes,
// so whatever the odd bytes hold survives.
void convPackedEvenBytes(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t count,
                         int32_t height, int32_t direction)
{
    if (!packed || !plane || count < 1 || height < 1)
        return;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* s = packed + int64_t(y) * packedStride;
        uint8_t* p = plane + int64_t(y) * planeStride;
        if (direction)
            for (int32_t k = 0; k < count; ++k)
                p[k] = s[2 * k];
        else
            for (int32_t k = 0; k < count; ++k)
                s[2 * k] = p[k];
    }
}

// Copies one channel between a buffer with step samples per pixel and a plane. Nonzero direction
// reads the buffer, zero writes it and leaves the other channels alone. Both strides count
// samples.
EngineStatus channelInterleave(uint8_t* buf, int32_t bufStride, uint8_t* plane, int32_t planeStride, int32_t width,
                               int32_t height, int32_t step, int32_t channel, uint32_t code, int32_t direction)
{
    const int32_t bps = sampleBytes(code);
    if (bps != 1 && bps != 2)
        return ENGINE_ERR_DEPTH;
    if (!buf || !plane || width < 0 || height < 0 || step < 1 || channel < 0 || channel >= step)
        return ENGINE_ERR_NULL_ARG;
    if (width == 0 || height == 0)
        return ENGINE_OK;
    // With one-byte samples strides in samples and bytes are equal, so they can be passed on
    // unchanged.
    if (bps == 1 && step == 2 && channel == 0) {
        convPackedEvenBytes(buf, bufStride, plane, planeStride, width, height, direction);
        return ENGINE_OK;
    }
    for (int32_t y = 0; y < height; ++y) {
        if (bps == 1) {
            uint8_t* b = buf + int64_t(y) * bufStride + channel;
            uint8_t* p = plane + int64_t(y) * planeStride;
            if (direction)
                for (int32_t k = 0; k < width; ++k)
                    p[k] = b[int64_t(k) * step];
            else
                for (int32_t k = 0; k < width; ++k)
                    b[int64_t(k) * step] = p[k];
        } else {
            // Offsets are counted in samples and doubled here. The two-byte memcpy calls below
            // work at any alignment.
            uint8_t* b = buf + (int64_t(y) * bufStride + channel) * 2;
            uint8_t* p = plane + int64_t(y) * planeStride * 2;
            if (direction)
                for (int32_t k = 0; k < width; ++k)
                    std::memcpy(p + 2 * k, b + int64_t(k) * step * 2, 2);
            else
                for (int32_t k = 0; k < width; ++k)
                    std::memcpy(b + int64_t(k) * step * 2, p + 2 * k, 2);
        }
    }
    return ENGINE_OK;
}

// Copies the whole view to or from pixel (x, y) of buf. The view is const, but a nonzero direction
// writes the samples that its data points to.
void samplePlaneCopyAt(const SamplePlane* view, uint8_t* buf, int32_t bufStride, uint32_t bufCode, int32_t step,
                       int32_t channel, int32_t x, int32_t y, int32_t direction)
{
    if (!view || !view->data || !buf || view->width <= 0 || view->height <= 0)
        return;
    const int32_t vb = sampleBytes(view->code);
    if (vb == 0)
        return;
    // Without interleaving, whole rows go through copyRows, which wants byte strides. The view's
    // sample size serves both sides; bufCode and channel are not used.
    if (step == 1) {
        uint8_t* b = buf + (int64_t(y) * bufStride + x) * vb;
        if (direction)
            copyRows(view->data, view->stride * vb, b, bufStride * vb, view->width * vb, view->height);
        else
            copyRows(b, bufStride * vb, view->data, view->stride * vb, view->width * vb, view->height);
        return;
    }
    const int32_t bb = sampleBytes(bufCode);
    if (bb == 0)
        return;
    // The start is placed with the sample size of bufCode, but channelInterleave steps through
    // both sides with that of view->code, so the two sizes must agree.
    uint8_t* b = buf + (int64_t(y) * bufStride + int64_t(x) * step) * bb;
    (void)channelInterleave(b, bufStride, view->data, view->stride, view->width, view->height, step, channel,
                            view->code, direction);
}

// Exchanges the band of p, without margins, with its place in the full image plane in buf. The
// direction is that of samplePlaneCopyAt.
void samplePlaneTransfer(const SamplePlane* p, int32_t direction, uint8_t* buf, int32_t bufStride, uint32_t bufCode,
                         int32_t step, int32_t channel)
{
    if (!p || p->originX >= p->extentWidth || p->originY >= p->extentHeight)
        return;
    // A copy, so that clipping the view leaves the plane itself unchanged.
    SamplePlane view = *p;
    samplePlaneInner(&view, p);
    // Never reach past the image plane, whatever the margins say.
    view.width = std::min<int64_t>(view.width, int64_t(p->extentWidth) - p->originX);
    // A band at origin row 96 with 64 rows in an extent of 100 transfers four rows. If nothing
    // remains, samplePlaneCopyAt returns at once.
    view.height = std::min<int64_t>(view.height, int64_t(p->extentHeight) - p->originY);
    if (p->originX < 0 || p->originY < 0)
        return;
    samplePlaneCopyAt(&view, buf, bufStride, bufCode, step, channel, p->originX, p->originY, direction);
}

// Returns its argument, null included, so a call can be nested in another expression.
uint32_t* quadFill(uint32_t* quad, uint32_t value)
{
    if (quad)
        quad[0] = quad[1] = quad[2] = quad[3] = value;
    return quad;
}

// ---------------------------------------------------------------------------
// Reduce
// ---------------------------------------------------------------------------

static inline int32_t clampIndex(int32_t v, int32_t n)
{
    return v < 0 ? 0 : (v >= n ? n - 1 : v);
}

// Taps of one axis at output position x of window end x1 over a source of n samples.
struct Taps {
    // Source positions to read, already clamped to the source; only the first count entries are
    // meaningful.
    int32_t idx[3];
    // Weights matching idx: 1-1 for two taps and 1-2-1 for three.
    int32_t w[3];
    int32_t count;
};

static Taps reduceTaps(int32_t x, int32_t x1, int32_t n)
{
    Taps t;
    // The first output has no source sample on its left, so it averages samples 0 and 1. A
    // one-sample source reads sample 0 twice after the clamp.
    if (x == 0) {
        t = {{0, 1, 0}, {1, 1, 0}, 2};
    } else if (x == x1 - 1 && 2 * int64_t(x1) > n) {
        t = {{2 * x - 1, 2 * x, 0}, {1, 1, 0}, 2};
    } else {
        // Output x is centred on source sample 2x. The two-tap case above applies when an odd
        // source ends there: with n = 5 and x1 = 3, output 2 reads samples 3 and 4, as 5 does not
        // exist. With n = 6 it takes all of 3, 4 and 5.
        t = {{2 * x - 1, 2 * x, 2 * x + 1}, {1, 2, 1}, 3};
    }
    for (int i = 0; i < t.count; ++i)
        t.idx[i] = clampIndex(t.idx[i], n);
    return t;
}

// Clips a reduce window to what the source can supply.
static bool clipReduceWindow(int32_t srcWidth, int32_t srcHeight, int32_t& x0, int32_t& x1, int32_t& y0,
                             int32_t& y1)
{
    if (srcWidth < 1 || srcHeight < 1)
        return false;
    // Outputs run from 0 to half the source rounded up, so five samples give three. Because x1 is
    // capped at that number, 2 * x1 exceeds the source only for an odd size. False means that
    // nothing is left to compute.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, int32_t((int64_t(srcWidth) + 1) / 2));
    y1 = std::min(y1, int32_t((int64_t(srcHeight) + 1) / 2));
    return x0 < x1 && y0 < y1;
}

// Plain per-sample form of the reduction: the two axes' weights are multiplied and the sum is
// divided by their total, 4, 8 or 16, rounding to nearest. dst points at output (0, 0), not at the
// window's corner.
void pyrReduce8Ref(const uint8_t* src, int32_t srcStride, int32_t srcWidth, int32_t srcHeight, int32_t x0,
                   int32_t x1, int32_t y0, int32_t y1, uint8_t* dst, int32_t dstStride)
{
    if (!src || !dst || !clipReduceWindow(srcWidth, srcHeight, x0, x1, y0, y1))
        return;
    for (int32_t y = y0; y < y1; ++y) {
        const Taps ty = reduceTaps(y, y1, srcHeight);
        for (int32_t x = x0; x < x1; ++x) {
            const Taps tx = reduceTaps(x, x1, srcWidth);
            int32_t sum = 0, total = 0;
            for (int j = 0; j < ty.count; ++j)
                for (int i = 0; i < tx.count; ++i) {
                    const int32_t w = ty.w[j] * tx.w[i];
                    sum += w * src[int64_t(ty.idx[j]) * srcStride + tx.idx[i]];
                    total += w;
                }
            dst[int64_t(y) * dstStride + x] = uint8_t((sum + total / 2) / total);
        }
    }
}

// Columns handled per pass; keeps the row scratch on the stack.
constexpr int32_t kChunk = 1024;

// Gives the same values as pyrReduce8Ref, but sums vertically once per source column and shares
// those sums between neighbouring outputs. Sample codes other than SAMPLE_U8, null pointers and
// empty windows return ENGINE_OK with dst untouched.
EngineStatus pyrReduce8(memCtx, const uint8_t* src, int32_t srcStride, int32_t srcWidth, int32_t srcHeight,
                        int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint8_t* dst, int32_t dstStride,
                        uint32_t code)
{
    if (code != SAMPLE_U8 || !src || !dst || !clipReduceWindow(srcWidth, srcHeight, x0, x1, y0, y1))
        return ENGINE_OK;
    // Interior columns take the full 1-2-1 form: x >= 1 and 2x + 1 inside the
    // source, and not the two-tap last column.
    const bool lastShort = 2 * int64_t(x1) > srcWidth;
    // When ia reaches ib there is no interior, and the edge loop does the whole row.
    const int32_t ia = std::max(x0, 1);
    const int32_t ib = lastShort ? x1 - 1 : x1;
    // A full chunk needs 2 * kChunk + 1 column sums. Each is at most 4 * 255 = 1020, so 16 bits
    // are ample.
    uint16_t v[2 * kChunk + 2];
    for (int32_t y = y0; y < y1; ++y) {
        const Taps ty = reduceTaps(y, y1, srcHeight);
        const int32_t vshift = ty.count == 3 ? 2 : 1; // vertical total 4 or 2
        const uint8_t* r0 = src + int64_t(ty.idx[0]) * srcStride;
        const uint8_t* r1 = src + int64_t(ty.idx[1]) * srcStride;
        // With two vertical taps this points at row 1 again, a valid row whose weight w2 is 0. The
        // inner loops therefore need no branch on the tap count.
        const uint8_t* r2 = src + int64_t(ty.idx[ty.count == 3 ? 2 : 1]) * srcStride;
        const int32_t w1 = ty.w[1], w2 = ty.count == 3 ? 1 : 0;
        uint8_t* out = dst + int64_t(y) * dstStride;
        // Edge columns through the per-sample form.
        for (int32_t x = x0; x < x1; ++x) {
            if (x >= ia && x < ib)
                continue;
            const Taps tx = reduceTaps(x, x1, srcWidth);
            int32_t sum = 0, total = 0;
            for (int i = 0; i < tx.count; ++i) {
                const int32_t c = tx.idx[i];
                sum += tx.w[i] * (r0[c] + w1 * r1[c] + w2 * r2[c]);
                total += tx.w[i];
            }
            // The horizontal total, 2 or 4, times the vertical total gives the divisor that
            // pyrReduce8Ref uses.
            total <<= vshift;
            out[x] = uint8_t((sum + total / 2) / total);
        }
        // Interior: vertical sums of source columns [2a - 1, 2b), then 1-2-1.
        const int32_t round = 1 << (vshift + 1), shift = vshift + 2;
        // Chunks step through output columns. Neighbouring chunks share one source column, 2b - 1,
        // whose sum is simply computed again.
        for (int32_t a = ia; a < ib; a += kChunk) {
            const int32_t b = std::min(ib, a + kChunk);
            // Output a needs source columns 2a - 1 to 2a + 1. Since ia is at least 1, c0 cannot go
            // below 1.
            const int32_t c0 = 2 * a - 1, n = 2 * (b - a) + 1;
            const uint8_t* s0 = r0 + c0;
            const uint8_t* s1 = r1 + c0;
            const uint8_t* s2 = r2 + c0;
            for (int32_t i = 0; i < n; ++i)
                v[i] = uint16_t(s0[i] + w1 * s1[i] + w2 * s2[i]);
            uint8_t* o = out + a;
            // round is half of 1 << shift, giving the same nearest rounding as the division: 8 and
            // 4 with three rows, 4 and 3 with two.
            for (int32_t k = 0; k < b - a; ++k)
                o[k] = uint8_t((v[2 * k] + 2 * v[2 * k + 1] + v[2 * k + 2] + round) >> shift);
        }
    }
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Expansion, difference band, reconstruction
// ---------------------------------------------------------------------------

namespace {
struct ExpandWindow {
    // Window in parent coordinates after clipping; x1 and y1 are exclusive.
    int32_t x0, x1, y0, y1;
    int32_t xe;      // end of the computed columns (x1, or x1 - 1 when the last column is skipped)
    int32_t ye;      // end of the computed rows
    bool copyLast;   // row y1 - 1 is a copy of row y1 - 2
};
} // namespace

// Clips a parent window to twice the child's size and decides how the far edges are treated.
// Returns false when the window is empty, and w must not be used then.
static bool expandWindow(int32_t childWidth, int32_t childHeight, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                         ExpandWindow* w)
{
    if (childWidth < 1 || childHeight < 1)
        return false;
    w->x0 = std::max(x0, 0);
    w->y0 = std::max(y0, 0);
    w->x1 = int32_t(std::min<int64_t>(x1, 2 * int64_t(childWidth)));
    w->y1 = int32_t(std::min<int64_t>(y1, 2 * int64_t(childHeight)));
    if (w->x0 >= w->x1 || w->y0 >= w->y1)
        return false;
    // Parent column 2 * childWidth - 1 would need a child column past the end. It is not computed,
    // and the destination keeps its value there apart from the last-row copy.
    w->xe = (w->x1 == 2 * childWidth) ? w->x1 - 1 : w->x1;
    // The last row copies the row above; a one-row window has no row above
    // inside it and is computed with the child's last row repeated instead.
    w->copyLast = w->y1 == 2 * childHeight && w->y1 - 2 >= w->y0;
    w->ye = w->copyLast ? w->y1 - 1 : w->y1;
    return true;
}

// Expansion value at parent (X, Y); child rows and columns past the child's
// end repeat its last one (only reached by one-row windows, see above).
static inline int32_t expandAt(const uint8_t* c, int32_t cs, int32_t cw, int32_t ch, int32_t X, int32_t Y)
{
    // Even parent positions coincide with a child sample; odd ones lie between two.
    const int32_t x = X >> 1, y = Y >> 1;
    const int32_t xn = std::min(x + 1, cw - 1), yn = std::min(y + 1, ch - 1);
    const uint8_t* r0 = c + int64_t(y) * cs;
    const uint8_t* r1 = c + int64_t(yn) * cs;
    if (!(X & 1) && !(Y & 1))
        return r0[x];
    if ((X & 1) && !(Y & 1))
        return (r0[x] + r0[xn]) >> 1;
    if (!(X & 1))
        return (r0[x] + r1[x]) >> 1;
    // Each average rounds down, vertical before horizontal, and expandFamily must keep that order.
    // For rows 1 2 and 2 3 the steps give 1, 2 and then 1, while a single sum divided by four
    // would give 2.
    return (((r0[x] + r1[x]) >> 1) + ((r0[xn] + r1[xn]) >> 1)) >> 1;
}

// Mode 0 stores the expansion, mode 1 the difference from it, and any other mode adds it back.
// Differences are signed bytes in unsigned storage: 40 - 100 = -60 is kept as 196 and restores 40.
// Outside -128 to 127 they are clamped, so 200 over 50 stores 127 and comes back as 177.
static inline uint8_t applyExpand(int mode, uint8_t p, int32_t e)
{
    if (mode == 0)
        return uint8_t(e);
    if (mode == 1) {
        const int32_t d = std::min(127, std::max(-128, int32_t(p) - e));
        return uint8_t(d);
    }
    const int32_t r = int32_t(int8_t(p)) + e;
    return uint8_t(std::min(255, std::max(0, r)));
}

// Must run after all other rows, since it copies the finished row above. The copy runs to x1, so
// it also takes along the column that xe left out.
static void copyLastRow(uint8_t* dst, int32_t stride, const ExpandWindow& w)
{
    if (w.copyLast)
        std::memmove(dst + int64_t(w.y1 - 1) * stride + w.x0, dst + int64_t(w.y1 - 2) * stride + w.x0,
                     size_t(w.x1 - w.x0));
}

// Per-sample form of expandFamily. The destination is read as well as written, because modes 1 and
// 2 work in place.
void pyrExpandFamilyRef(int mode, uint8_t* dst, int32_t dstStride, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                        const uint8_t* child, int32_t childStride, int32_t childWidth, int32_t childHeight)
{
    ExpandWindow w;
    if (!dst || !child || !expandWindow(childWidth, childHeight, x0, x1, y0, y1, &w))
        return;
    for (int32_t Y = w.y0; Y < w.ye; ++Y)
        for (int32_t X = w.x0; X < w.xe; ++X) {
            uint8_t* p = dst + int64_t(Y) * dstStride + X;
            *p = applyExpand(mode, *p, expandAt(child, childStride, childWidth, childHeight, X, Y));
        }
    copyLastRow(dst, dstStride, w);
}

// Row form: the child row (or the average of two child rows) is expanded
// horizontally into a scratch row, which is then combined with the
// destination row in one straight pass.
static void expandFamily(int mode, uint8_t* dst, int32_t dstStride, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                         const uint8_t* child, int32_t childStride, int32_t childWidth, int32_t childHeight)
{
    ExpandWindow w;
    if (!dst || !child || !expandWindow(childWidth, childHeight, x0, x1, y0, y1, &w))
        return;
    // An odd start column makes a full chunk touch 1025 child columns plus one neighbour. That is
    // the reason for the two spare entries here and, doubled up, in e.
    uint8_t m[kChunk + 2];
    uint8_t e[2 * kChunk + 2];
    for (int32_t Y = w.y0; Y < w.ye; ++Y) {
        const int32_t y = Y >> 1;
        const uint8_t* r0 = child + int64_t(y) * childStride;
        // The clamp matters only when a one-row window computes the last parent row; otherwise
        // that row is copied.
        const uint8_t* r1 = child + int64_t(std::min(y + 1, childHeight - 1)) * childStride;
        uint8_t* out = dst + int64_t(Y) * dstStride;
        for (int32_t a = w.x0; a < w.xe; a += 2 * kChunk) {
            const int32_t b = std::min(w.xe, a + 2 * kChunk);
            // Parent columns [a, b) read child columns ca .. ca + K (the last
            // one only for an odd parent column, which then lies inside the child).
            const int32_t ca = a >> 1;
            // Child columns whose pairs cover [a, b). For a = 3 and b = 8, ca = 1 and K = 3, so e
            // holds parent columns 2 to 7.
            const int32_t K = (b - 2 * ca + 1) / 2;
            // One more child column than K serves as right neighbour of the last pair, unless the
            // child ends there.
            const int32_t need = std::min(K + 1, childWidth - ca);
            const uint8_t* s;
            if (Y & 1) {
                for (int32_t k = 0; k < need; ++k)
                    m[k] = uint8_t((r0[ca + k] + r1[ca + k]) >> 1);
                s = m;
            } else {
                // Even parent rows lie on a child row and need no averaging, so the child is read
                // directly.
                s = r0 + ca;
            }
            // e[j] is the expansion at parent column 2 * ca + j.
            for (int32_t k = 0; k < K - 1; ++k) {
                e[2 * k] = s[k];
                e[2 * k + 1] = uint8_t((s[k] + s[k + 1]) >> 1);
            }
            e[2 * (K - 1)] = s[K - 1];
            // Handled apart because s[K] may not exist. The last sample is then repeated, and the
            // value falls on a parent column beyond b.
            e[2 * K - 1] = uint8_t((s[K - 1] + s[std::min(K, need - 1)]) >> 1);
            // Skips the even column of the first pair when a is odd.
            const uint8_t* ex = e + (a - 2 * ca);
            uint8_t* o = out + a;
            const int32_t n = b - a;
            if (mode == 0) {
                std::memcpy(o, ex, size_t(n));
            } else if (mode == 1) {
                for (int32_t k = 0; k < n; ++k) {
                    // Same clamping as in applyExpand, over a whole row; the two must stay in
                    // step.
                    int32_t d = int32_t(o[k]) - int32_t(ex[k]);
                    d = d < -128 ? -128 : (d > 127 ? 127 : d);
                    o[k] = uint8_t(d);
                }
            } else {
                for (int32_t k = 0; k < n; ++k) {
                    int32_t r = int32_t(int8_t(o[k])) + int32_t(ex[k]);
                    r = r < 0 ? 0 : (r > 255 ? 255 : r);
                    o[k] = uint8_t(r);
                }
            }
        }
    }
    copyLastRow(dst, dstStride, w);
}

// Writes the child's expansion over the destination window. Coordinates are those of the parent
// level, and dst is its sample (0, 0).
EngineStatus pyrExpand8(uint8_t* dst, int32_t dstStride, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                        const uint8_t* child, int32_t childStride, int32_t childWidth, int32_t childHeight,
                        uint32_t code)
{
    if (code == SAMPLE_U8)
        expandFamily(0, dst, dstStride, x0, x1, y0, y1, child, childStride, childWidth, childHeight);
    return ENGINE_OK;
}

// Replaces the level by its difference from the expanded child. The level's own samples are lost,
// so undoing this takes pyrReconstruct8 with the same child contents.
EngineStatus pyrDetail8(memCtx, uint8_t* level, int32_t stride, int32_t x0, int32_t x1, int32_t y0, int32_t y1,
                        const uint8_t* child, int32_t childStride, int32_t childWidth, int32_t childHeight,
                        uint32_t code)
{
    if (code == SAMPLE_U8)
        expandFamily(1, level, stride, x0, x1, y0, y1, child, childStride, childWidth, childHeight);
    return ENGINE_OK;
}

// Adds the expanded child to the signed differences in level, in place. The child has to be final
// before this runs, so a chain of levels is rebuilt from the smallest upwards.
EngineStatus pyrReconstruct8(memCtx, uint8_t* level, int32_t stride, int32_t x0, int32_t x1, int32_t y0,
                             int32_t y1, const uint8_t* child, int32_t childStride, int32_t childWidth,
                             int32_t childHeight, uint32_t code)
{
    if (code == SAMPLE_U8)
        expandFamily(2, level, stride, x0, x1, y0, y1, child, childStride, childWidth, childHeight);
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Row converters
// ---------------------------------------------------------------------------

void convPair422PlanarRef(const int order[4], uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride,
                       uint8_t* u, int32_t uStride, uint8_t* v, int32_t vStride, int32_t width, int32_t height,
                       int32_t direction)
{
    // An odd last pixel has no partner and is left out, as pairs rounds down.
    if (!packed || !y || !u || !v || width < 2 || height < 1)
        return;
    const int32_t pairs = width / 2;
    // order gives the byte position, within each four-byte pair, of the first luma, u, the second
    // luma and v. Nonzero direction unpacks, zero packs.
    const int y0 = order[0], pu = order[1], y1 = order[2], pv = order[3];
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* s = packed + int64_t(r) * packedStride;
        uint8_t* ry = y + int64_t(r) * yStride;
        uint8_t* ru = u + int64_t(r) * uStride;
        uint8_t* rv = v + int64_t(r) * vStride;
        if (direction) {
            for (int32_t k = 0; k < pairs; ++k) {
                const uint8_t* q = s + 4 * k;
                ry[2 * k] = q[y0];
                ru[k] = q[pu];
                ry[2 * k + 1] = q[y1];
                rv[k] = q[pv];
            }
        } else {
            for (int32_t k = 0; k < pairs; ++k) {
                uint8_t* q = s + 4 * k;
                q[y0] = ry[2 * k];
                q[pu] = ru[k];
                q[y1] = ry[2 * k + 1];
                q[pv] = rv[k];
            }
        }
    }
}

#if defined(__SSE2__)
// Sixteen pixels (32 packed bytes) per step. The even bytes of each pair hold
// one of luma or chroma and the odd bytes the other; order says which, and
// whether the two luma samples or the two chroma samples are swapped.
static void pair422RowSse2(const int order[4], uint8_t* s, uint8_t* ry, uint8_t* ru, uint8_t* rv, int32_t groups,
                           int32_t direction)
{
    // Derived from order, which the caller has checked. For {1, 0, 3, 2} luma is on the odd bytes,
    // nothing is swapped and u comes first.
    const bool lumaOdd = (order[0] & 1) != 0;
    const bool lumaSwap = order[0] > order[2];
    const bool uSecond = (order[1] >> 1) != 0;
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (int32_t g = 0; g < groups; ++g) {
        uint8_t* q = s + 32 * g;
        if (direction) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16));
            // Masking or shifting leaves each 16-bit lane at 255 or less, so the saturating pack
            // only narrows and changes no value.
            const __m128i even = _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
            const __m128i odd = _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
            __m128i luma = lumaOdd ? odd : even;
            const __m128i chroma = lumaOdd ? even : odd;
            // Exchanges the two bytes in every 16-bit lane. The swap undoes itself, so packing
            // below uses the same expression.
            if (lumaSwap)
                luma = _mm_or_si128(_mm_slli_epi16(luma, 8), _mm_srli_epi16(luma, 8));
            const __m128i first = _mm_packus_epi16(_mm_and_si128(chroma, low), _mm_setzero_si128());
            const __m128i second = _mm_packus_epi16(_mm_srli_epi16(chroma, 8), _mm_setzero_si128());
            _mm_storeu_si128(reinterpret_cast<__m128i*>(ry + 16 * g), luma);
            // Sixteen pixels carry eight samples of each chroma, so only the low half is stored.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(ru + 8 * g), uSecond ? second : first);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(rv + 8 * g), uSecond ? first : second);
        } else {
            __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ry + 16 * g));
            const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(ru + 8 * g));
            const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rv + 8 * g));
            if (lumaSwap)
                luma = _mm_or_si128(_mm_slli_epi16(luma, 8), _mm_srli_epi16(luma, 8));
            // Interleaves the chroma bytes in packed order, undoing the split into first and
            // second.
            const __m128i chroma = uSecond ? _mm_unpacklo_epi8(v, u) : _mm_unpacklo_epi8(u, v);
            const __m128i evenBytes = lumaOdd ? chroma : luma;
            const __m128i oddBytes = lumaOdd ? luma : chroma;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm_unpacklo_epi8(evenBytes, oddBytes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q + 16), _mm_unpackhi_epi8(evenBytes, oddBytes));
        }
    }
}
#endif

void convPair422Planar(const int order[4], uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride,
                       uint8_t* u, int32_t uStride, uint8_t* v, int32_t vStride, int32_t width, int32_t height,
                       int32_t direction)
{
    if (!packed || !y || !u || !v || width < 2 || height < 1)
        return;
#if defined(__SSE2__)
    // Luma and chroma must sit on opposite byte parities, as in every 4:2:2
    // order the engine knows; any other order takes the reference.
    const bool split = ((order[0] ^ order[2]) & 1) == 0 && ((order[1] ^ order[3]) & 1) == 0 &&
                       ((order[0] ^ order[1]) & 1) == 1 && order[0] != order[2] && order[1] != order[3];
    // Each group is eight pairs, or sixteen pixels. Zero groups, from a narrow image or an unusual
    // order, fall through to the reference.
    const int32_t groups = split ? (width / 2) / 8 : 0;
    if (groups > 0) {
        for (int32_t r = 0; r < height; ++r)
            pair422RowSse2(order, packed + int64_t(r) * packedStride, y + int64_t(r) * yStride,
                           u + int64_t(r) * uStride, v + int64_t(r) * vStride, groups, direction);
        // The rest of each row starts 2 * done packed bytes, done luma and done / 2 chroma samples
        // in. Width 38 gives two groups, done = 32, and leaves three pairs to the reference.
        const int32_t done = 16 * groups;
        if (width - done >= 2)
            convPair422PlanarRef(order, packed + 2 * done, packedStride, y + done, yStride, u + done / 2, uStride,
                                 v + done / 2, vStride, width - done, height, direction);
        return;
    }
#endif
    convPair422PlanarRef(order, packed, packedStride, y, yStride, u, uStride, v, vStride, width, height, direction);
}

void convYuyvPlanar(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u, int32_t uStride,
                    uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction)
{
    // Luma on bytes 0 and 2, u on 1, v on 3.
    static const int order[4] = {0, 1, 2, 3};
    convPair422Planar(order, packed, packedStride, y, yStride, u, uStride, v, vStride, width, height, direction);
}

void convUyvyPlanar(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u, int32_t uStride,
                    uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction)
{
    // Luma on bytes 1 and 3, u on 0, v on 2.
    static const int order[4] = {1, 0, 3, 2};
    convPair422Planar(order, packed, packedStride, y, yStride, u, uStride, v, vStride, width, height, direction);
}

// Splits alternating bytes into two planes when direction is nonzero and merges them otherwise.
// count is the number of byte pairs per row, so packed rows hold 2 * count bytes; strides are in
// bytes.
void convPackedTwoPlanes(uint8_t* packed, int32_t packedStride, uint8_t* a, int32_t aStride, uint8_t* b,
                         int32_t bStride, int32_t count, int32_t height, int32_t direction)
{
    if (!packed || !a || !b || count < 1 || height < 1)
        return;
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* s = packed + int64_t(r) * packedStride;
        uint8_t* pa = a + int64_t(r) * aStride;
        uint8_t* pb = b + int64_t(r) * bStride;
        if (direction) {
            for (int32_t k = 0; k < count; ++k) {
                pa[k] = s[2 * k];
                pb[k] = s[2 * k + 1];
            }
        } else {
            for (int32_t k = 0; k < count; ++k) {
                s[2 * k] = pa[k];
                s[2 * k + 1] = pb[k];
            }
        }
    }
}
