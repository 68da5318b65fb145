// Colour conversion in integer arithmetic: per-pixel BT.601 full range in Q15,
// row converters between packed B,G,R and every other layout, and
// convertImage, which picks the converter for a pair of layouts.
#include "engine_colour_ref.h"
#include "engine_core.h"
#include "engine_layout.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Per-pixel conversions
// ---------------------------------------------------------------------------

void ycbcrToRgbPixel(uint32_t ycc, uint32_t* out)
{
    // A null out makes the call do nothing, with no error reported to the caller.
    if (!out)
        return;
    uint8_t bgr[3];
    // The word holds Y in bits 16 to 23, Cb in 8 to 15 and Cr in 0 to 7. yccToBgr writes bytes in
    // B,G,R order, so the result is packed again from index 2 down to 0 to give R the high
    // position.
    yccToBgr(int32_t((ycc >> 16) & 255), int32_t((ycc >> 8) & 255), int32_t(ycc & 255), bgr);
    *out = uint32_t(bgr[2]) << 16 | uint32_t(bgr[1]) << 8 | bgr[0];
}

void rgbToYcbcrPixel(uint32_t rgb, uint32_t* out)
{
    if (!out)
        return;
    // Y comes back as a finished value, while cbq and crq are still signed Q15 offsets from
    // neutral grey. They have to pass through chromaOf before they fit a byte field.
    const YccQ15 f = yccForward(int32_t((rgb >> 16) & 255), int32_t((rgb >> 8) & 255), int32_t(rgb & 255));
    *out = uint32_t(f.Y) << 16 | uint32_t(chromaOf(f.cbq)) << 8 | uint32_t(chromaOf(f.crq));
}

uint8_t rgbToGrayPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t* out)
{
    // The weights add up to 32769, one more than 1.0 in Q15, and 16384 is the rounding half. White
    // still fits the byte: 255 * 32769 + 16384 = 8372479, and shifted right by 15 this gives 255.
    const uint8_t y = uint8_t((9798 * r + 19235 * g + 3736 * b + 16384) >> 15);
    // The value is returned as well as stored, so out may be null; bgrToGray relies on that.
    if (out)
        *out = y;
    return y;
}

// ---------------------------------------------------------------------------
// Per-pixel row converters
// ---------------------------------------------------------------------------

void bgrToYuv444(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height)
{
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* s = src + size_t(r) * srcPitch;
        uint8_t* d = dst + size_t(r) * dstPitch;
        for (uint32_t x = 0; x < width; ++x) {
            // yccForward takes R, G, B while the pixel is stored B, G, R, hence the falling
            // indices. The source bytes are consumed before the first write, so the same buffer
            // and pitch can serve as input and output.
            const YccQ15 f = yccForward(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
            d[3 * x] = uint8_t(f.Y);
            d[3 * x + 1] = uint8_t(chromaOf(f.cbq));
            d[3 * x + 2] = uint8_t(chromaOf(f.crq));
        }
    }
}

void yuv444ToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height)
{
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* s = src + size_t(r) * srcPitch;
        uint8_t* d = dst + size_t(r) * dstPitch;
        for (uint32_t x = 0; x < width; ++x)
            yccToBgr(s[3 * x], s[3 * x + 1], s[3 * x + 2], d + 3 * x);
    }
}

void bgrToGray(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height)
{
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* s = src + size_t(r) * srcPitch;
        uint8_t* d = dst + size_t(r) * dstPitch;
        for (uint32_t x = 0; x < width; ++x)
            d[x] = rgbToGrayPixel(s[3 * x + 2], s[3 * x + 1], s[3 * x], nullptr);
    }
}

// 5-6-5 words from 3-byte pixels whose R sample is byte ri (B is byte 2 - ri).
static void packed3To565(int ri, const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                         uint32_t width, uint32_t height)
{
    // G sits in the middle byte in both orders, so ri alone fixes the layout: ri = 2 gives B at
    // byte 0 (B,G,R), and ri = 0 gives B at byte 2 (R,G,B).
    const int bi = 2 - ri;
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* s = src + size_t(r) * srcPitch;
        uint8_t* d = dst + size_t(r) * dstPitch;
        for (uint32_t x = 0; x < width; ++x) {
            // Low bits are cut off, not rounded. R = 255, G = 128, B = 8 become 31, 32 and 1,
            // which pack to 0xFC01.
            const uint32_t w = uint32_t(s[3 * x + ri] >> 3) << 11 | uint32_t(s[3 * x + 1] >> 2) << 5 |
                               uint32_t(s[3 * x + bi] >> 3);
            // Storing the word byte by byte, low byte first, keeps the layout independent of the
            // host's byte order and needs no 2-byte alignment of dst. 0xFC01 is stored as 01 FC.
            d[2 * x] = uint8_t(w);
            d[2 * x + 1] = uint8_t(w >> 8);
        }
    }
}

void bgrToRgb565(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height)
{
    packed3To565(2, src, srcPitch, dst, dstPitch, width, height);
}

void rgbToRgb565(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height)
{
    packed3To565(0, src, srcPitch, dst, dstPitch, width, height);
}

void rgb565ToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height)
{
    // Pixels grow from 2 to 3 bytes and are handled front to back, so src and dst must not share a
    // buffer: writing pixel 0 would already overwrite the first byte of pixel 1.
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* s = src + size_t(r) * srcPitch;
        uint8_t* d = dst + size_t(r) * dstPitch;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t w = uint32_t(s[2 * x]) | uint32_t(s[2 * x + 1]) << 8;
            // The missing low bits are left at zero, not filled from the high ones, so a white
            // word comes back as R 248, G 252, B 248 and not as 255 in each channel.
            d[3 * x + 2] = uint8_t((w >> 11) << 3);
            d[3 * x + 1] = uint8_t(((w >> 5) & 63u) << 2);
            d[3 * x] = uint8_t((w & 31u) << 3);
        }
    }
}

void bgrToRgb(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
              uint32_t height)
{
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* s = src + size_t(r) * srcPitch;
        uint8_t* d = dst + size_t(r) * dstPitch;
        for (uint32_t x = 0; x < width; ++x) {
            // The three bytes are held in locals before any is written; without that, converting
            // in place would lose one of the two swapped samples.
            const uint8_t b = s[3 * x], g = s[3 * x + 1], rr = s[3 * x + 2];
            d[3 * x] = rr;
            d[3 * x + 1] = g;
            d[3 * x + 2] = b;
        }
    }
}

void rgbToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
              uint32_t height)
{
    // Swapping the outer bytes is its own inverse, so both directions share one loop.
    bgrToRgb(src, srcPitch, dst, dstPitch, width, height);
}

// ---------------------------------------------------------------------------
// Pixel-pair layouts (packed 4:2:2 and the 4:2:2 planes)
// ---------------------------------------------------------------------------

namespace {
// One pixel pair converted forward: two lumas and the pair's chroma
// (rounded values averaged with rounding).
struct PairYcc {
    // The two lumas stay separate; u and v stand for both pixels.
    uint8_t y0, y1, u, v;
};
} // namespace

// Both pixels are B,G,R. Chroma is rounded per pixel and then averaged with halves going up, so
// 100 and 101 give 101. This can differ by one from bgrToYuvGroup8, which averages before
// rounding: offsets 0.0 and 0.6 give 129 here and 128 there.
static inline PairYcc forwardPair(const uint8_t* p0, const uint8_t* p1)
{
    const YccQ15 a = yccForward(p0[2], p0[1], p0[0]);
    const YccQ15 b = yccForward(p1[2], p1[1], p1[0]);
    return PairYcc{uint8_t(a.Y), uint8_t(b.Y), uint8_t((chromaOf(a.cbq) + chromaOf(b.cbq) + 1) >> 1),
                   uint8_t((chromaOf(a.crq) + chromaOf(b.crq) + 1) >> 1)};
}

// Byte positions of Y0, U, Y1 and V inside a 4-byte pair.
struct PairOrder {
    int y0, u, y1, v;
};
// In memory order these are Y0 U Y1 V, then U Y0 V Y1, then Y0 Y1 U V, and last Y1 V Y0 U. The
// initialisers list positions in the order y0, u, y1, v, so they must not be read as the byte
// sequence itself.
static constexpr PairOrder kYuy2{0, 1, 2, 3}, kUyvy{1, 0, 3, 2}, kYyuv{0, 2, 1, 3}, kY1vY0u{2, 3, 0, 1};

static void bgrToPacked422(PairOrder o, const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                           uint32_t width, uint32_t height)
{
    // An odd last column is left out and its destination bytes keep their old content: width 5
    // gives 2 pairs, covering pixels 0 to 3.
    const uint32_t pairs = width / 2;
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* s = src + size_t(r) * srcPitch;
        uint8_t* d = dst + size_t(r) * dstPitch;
        for (uint32_t k = 0; k < pairs; ++k) {
            // The pair is fully read into p before the writes, and output advances 4 bytes for 6
            // of input, so writing never runs ahead of reading within a row.
            const PairYcc p = forwardPair(s + 6 * k, s + 6 * k + 3);
            uint8_t* q = d + 4 * k;
            q[o.y0] = p.y0;
            q[o.u] = p.u;
            q[o.y1] = p.y1;
            q[o.v] = p.v;
        }
    }
}

// From the last row and pair to the first: safe in place (see the header).
static void packed422ToBgr(PairOrder o, const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch,
                           uint32_t width, uint32_t height)
{
    const uint32_t pairs = width / 2;
    // The test compares before decrementing, so the unsigned counter runs from height - 1 down to
    // 0 and a height of 0 skips the loop.
    for (uint32_t r = height; r-- > 0;) {
        const uint8_t* s = src + size_t(r) * srcPitch;
        uint8_t* d = dst + size_t(r) * dstPitch;
        // Six bytes are written for four read. In place, pair 0 writes bytes 0 to 5, and bytes 4
        // and 5 belong to the input of pair 1, which must therefore have been converted already.
        for (uint32_t k = pairs; k-- > 0;) {
            const uint8_t* q = s + 4 * k;
            // Copying the four samples first matters for pair 0, where input and output start at
            // the same byte: the first yccToBgr call would overwrite samples the second one needs.
            const uint8_t y0 = q[o.y0], u = q[o.u], y1 = q[o.y1], v = q[o.v];
            yccToBgr(y0, u, v, d + 6 * k);
            yccToBgr(y1, u, v, d + 6 * k + 3);
        }
    }
}

void bgrToYuy2Ref(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                  uint32_t height)
{
    bgrToPacked422(kYuy2, src, srcPitch, dst, dstPitch, width, height);
}

void yuy2ToBgrRef(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                  uint32_t height)
{
    packed422ToBgr(kYuy2, src, srcPitch, dst, dstPitch, width, height);
}

void bgrToUyvy(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height)
{
    bgrToPacked422(kUyvy, src, srcPitch, dst, dstPitch, width, height);
}

void uyvyToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height)
{
    packed422ToBgr(kUyvy, src, srcPitch, dst, dstPitch, width, height);
}

void bgrToYyuv(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height)
{
    bgrToPacked422(kYyuv, src, srcPitch, dst, dstPitch, width, height);
}

void yyuvToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height)
{
    packed422ToBgr(kYyuv, src, srcPitch, dst, dstPitch, width, height);
}

void bgrToY1vY0u(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height)
{
    bgrToPacked422(kY1vY0u, src, srcPitch, dst, dstPitch, width, height);
}

void y1vY0uToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height)
{
    packed422ToBgr(kY1vY0u, src, srcPitch, dst, dstPitch, width, height);
}

// Planar 4:2:2: luma plane, and chroma either interleaved U,V in one plane
// (two-plane) or in two planes.
static void bgrToPlanar422(bool interleaved, const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[],
                           const uint32_t pitches[], uint32_t width, uint32_t height)
{
    // As in the packed layouts, an odd last column is neither read nor written.
    const uint32_t pairs = width / 2;
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* s = src + size_t(r) * srcPitch;
        uint8_t* y = planes[0] + size_t(r) * pitches[0];
        uint8_t* c1 = planes[1] + size_t(r) * pitches[1];
        // With interleaved chroma planes[2] and pitches[2] are not touched, so callers may pass
        // arrays that hold two entries.
        uint8_t* c2 = interleaved ? nullptr : planes[2] + size_t(r) * pitches[2];
        for (uint32_t k = 0; k < pairs; ++k) {
            const PairYcc p = forwardPair(s + 6 * k, s + 6 * k + 3);
            y[2 * k] = p.y0;
            y[2 * k + 1] = p.y1;
            if (interleaved) {
                // U comes first in the shared plane, and a chroma row takes two bytes per pair,
                // the same as a luma row. In the separate planes it takes one byte per pair.
                c1[2 * k] = p.u;
                c1[2 * k + 1] = p.v;
            } else {
                c1[k] = p.u;
                c2[k] = p.v;
            }
        }
    }
}

static void planar422ToBgr(bool interleaved, const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst,
                           uint32_t dstPitch, uint32_t width, uint32_t height)
{
    const uint32_t pairs = width / 2;
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* y = planes[0] + size_t(r) * pitches[0];
        const uint8_t* c1 = planes[1] + size_t(r) * pitches[1];
        const uint8_t* c2 = interleaved ? nullptr : planes[2] + size_t(r) * pitches[2];
        uint8_t* d = dst + size_t(r) * dstPitch;
        for (uint32_t k = 0; k < pairs; ++k) {
            // Both pixels of a pair get the same U and V; there is no interpolation between
            // neighbouring pairs.
            const uint8_t u = interleaved ? c1[2 * k] : c1[k];
            const uint8_t v = interleaved ? c1[2 * k + 1] : c2[k];
            yccToBgr(y[2 * k], u, v, d + 6 * k);
            yccToBgr(y[2 * k + 1], u, v, d + 6 * k + 3);
        }
    }
}

void bgrToNv16(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height)
{
    bgrToPlanar422(true, src, srcPitch, planes, pitches, width, height);
}

void nv16ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height)
{
    planar422ToBgr(true, planes, pitches, dst, dstPitch, width, height);
}

void bgrToI422(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height)
{
    bgrToPlanar422(false, src, srcPitch, planes, pitches, width, height);
}

void i422ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height)
{
    planar422ToBgr(false, planes, pitches, dst, dstPitch, width, height);
}

void bgrToYuv444Planar(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
                       uint32_t width, uint32_t height)
{
    // Chroma has full resolution here, so there is no pairing and an odd last column is converted
    // like the others.
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* s = src + size_t(r) * srcPitch;
        uint8_t* y = planes[0] + size_t(r) * pitches[0];
        uint8_t* cb = planes[1] + size_t(r) * pitches[1];
        uint8_t* cr = planes[2] + size_t(r) * pitches[2];
        for (uint32_t x = 0; x < width; ++x) {
            const YccQ15 f = yccForward(s[3 * x + 2], s[3 * x + 1], s[3 * x]);
            y[x] = uint8_t(f.Y);
            cb[x] = uint8_t(chromaOf(f.cbq));
            cr[x] = uint8_t(chromaOf(f.crq));
        }
    }
}

void yuv444PlanarToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
                       uint32_t width, uint32_t height)
{
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* y = planes[0] + size_t(r) * pitches[0];
        const uint8_t* cb = planes[1] + size_t(r) * pitches[1];
        const uint8_t* cr = planes[2] + size_t(r) * pitches[2];
        uint8_t* d = dst + size_t(r) * dstPitch;
        for (uint32_t x = 0; x < width; ++x)
            yccToBgr(y[x], cb[x], cr[x], d + 3 * x);
    }
}

// ---------------------------------------------------------------------------
// 8-pixel groups
// ---------------------------------------------------------------------------

void bgrToYuvGroup8(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                    uint32_t height)
{
    // Eight pixels become 16 bytes: eight lumas, four Cb, four Cr. Columns beyond the last full
    // group are skipped, so width 20 converts 16 pixels and leaves 4 output columns unwritten.
    const uint32_t groups = width / 8;
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* s = src + size_t(r) * srcPitch;
        uint8_t* d = dst + size_t(r) * dstPitch;
        for (uint32_t g = 0; g < groups; ++g) {
            const uint8_t* p = s + 24 * g;
            uint8_t* q = d + 16 * g;
            for (int k = 0; k < 4; ++k) {
                const YccQ15 a = yccForward(p[6 * k + 2], p[6 * k + 1], p[6 * k]);
                const YccQ15 b = yccForward(p[6 * k + 5], p[6 * k + 4], p[6 * k + 3]);
                q[2 * k] = uint8_t(a.Y);
                q[2 * k + 1] = uint8_t(b.Y);
                // The sum of two Q15 offsets is their mean in Q16, so 32768 is the rounding half.
                // Offsets 10.0 and 11.0 give 688128 + 32768 = 720896, which shifts to 11 and is
                // stored as 139. The clamp is needed at the top end: a mean of 127.5 rounds to
                // 128, and 128 + 128 = 256 does not fit a byte.
                q[8 + k] = uint8_t(clamp255(((a.cbq + b.cbq + 32768) >> 16) + 128));
                q[12 + k] = uint8_t(clamp255(((a.crq + b.crq + 32768) >> 16) + 128));
            }
        }
    }
}

void yuvGroup8ToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                    uint32_t height)
{
    const uint32_t groups = width / 8;
    for (uint32_t r = 0; r < height; ++r) {
        const uint8_t* s = src + size_t(r) * srcPitch;
        uint8_t* d = dst + size_t(r) * dstPitch;
        for (uint32_t g = 0; g < groups; ++g) {
            const uint8_t* q = s + 16 * g;
            // Integer division makes neighbours share chroma: pixels 4 and 5 both read q[10] and
            // q[14]. Output grows from 16 to 24 bytes a group while running forwards, so src and
            // dst must be separate buffers.
            for (int i = 0; i < 8; ++i)
                yccToBgr(q[i], q[8 + i / 2], q[12 + i / 2], d + 24 * g + 3 * i);
        }
    }
}

// ---------------------------------------------------------------------------
// 2 x 2 blocks (4:2:0)
// ---------------------------------------------------------------------------

// Chroma of a 2 x 2 block: in Q15 (two-plane layouts) or from rounded values (three-plane).
static void bgrTo420(int kind, const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[],
                     const uint32_t pitches[], uint32_t width, uint32_t height)
{
    // Only complete 2 x 2 blocks are converted. A 7 x 5 image yields 3 x 2 blocks, so column 6 and
    // row 4 are left out.
    const uint32_t pairs = width / 2, rowPairs = height / 2;
    for (uint32_t rp = 0; rp < rowPairs; ++rp) {
        const uint8_t* s0 = src + size_t(2 * rp) * srcPitch;
        const uint8_t* s1 = s0 + srcPitch;
        uint8_t* y0 = planes[0] + size_t(2 * rp) * pitches[0];
        uint8_t* y1 = y0 + pitches[0];
        uint8_t* c1 = planes[1] + size_t(rp) * pitches[1];
        // kind selects the chroma layout: 0 is separate U and V planes, 1 is one plane of U,V
        // pairs, 2 is one plane of V,U pairs. planes[2] is read for kind 0 alone.
        uint8_t* c2 = kind == 0 ? planes[2] + size_t(rp) * pitches[2] : nullptr;
        for (uint32_t k = 0; k < pairs; ++k) {
            const YccQ15 a = yccForward(s0[6 * k + 2], s0[6 * k + 1], s0[6 * k]);
            const YccQ15 b = yccForward(s0[6 * k + 5], s0[6 * k + 4], s0[6 * k + 3]);
            const YccQ15 c = yccForward(s1[6 * k + 2], s1[6 * k + 1], s1[6 * k]);
            const YccQ15 d = yccForward(s1[6 * k + 5], s1[6 * k + 4], s1[6 * k + 3]);
            y0[2 * k] = uint8_t(a.Y);
            y0[2 * k + 1] = uint8_t(b.Y);
            y1[2 * k] = uint8_t(c.Y);
            y1[2 * k + 1] = uint8_t(d.Y);
            if (kind == 0) {
                // Four rounded values are averaged, with 2 as the rounding half: 100, 101, 101,
                // 101 add up to 403, and 405 >> 2 gives 101.
                c1[k] = uint8_t(
                    (chromaOf(a.cbq) + chromaOf(b.cbq) + chromaOf(c.cbq) + chromaOf(d.cbq) + 2) >> 2);
                c2[k] = uint8_t(
                    (chromaOf(a.crq) + chromaOf(b.crq) + chromaOf(c.crq) + chromaOf(d.crq) + 2) >> 2);
            } else {
                // Four Q15 offsets add up to their mean in Q17, which makes 65536 the rounding
                // half. Because rounding happens once, after the sum, the result can be one step
                // away from the three-plane branch for the same block.
                const uint8_t u = uint8_t(clamp255(((a.cbq + b.cbq + c.cbq + d.cbq + 65536) >> 17) + 128));
                const uint8_t v = uint8_t(clamp255(((a.crq + b.crq + c.crq + d.crq + 65536) >> 17) + 128));
                c1[2 * k] = kind == 1 ? u : v;
                c1[2 * k + 1] = kind == 1 ? v : u;
            }
        }
    }
}

// kind has the same meaning as in bgrTo420, and the two must stay in step or U and V would be
// swapped on the way back.
static void i420Kind2ToBgr(int kind, const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst,
                           uint32_t dstPitch, uint32_t width, uint32_t height)
{
    const uint32_t pairs = width / 2, rowPairs = height / 2;
    for (uint32_t rp = 0; rp < rowPairs; ++rp) {
        const uint8_t* c1 = planes[1] + size_t(rp) * pitches[1];
        const uint8_t* c2 = kind == 0 ? planes[2] + size_t(rp) * pitches[2] : nullptr;
        // Both luma rows of a block row read the same chroma row, so each U,V pair colours four
        // pixels. Odd last rows and columns of dst are left as they were.
        for (uint32_t j = 0; j < 2; ++j) {
            const uint8_t* y = planes[0] + size_t(2 * rp + j) * pitches[0];
            uint8_t* d = dst + size_t(2 * rp + j) * dstPitch;
            for (uint32_t k = 0; k < pairs; ++k) {
                uint8_t u, v;
                if (kind == 0) {
                    u = c1[k];
                    v = c2[k];
                } else {
                    // The samples are picked by position: for V,U pairs the U value is the second
                    // byte.
                    u = kind == 1 ? c1[2 * k] : c1[2 * k + 1];
                    v = kind == 1 ? c1[2 * k + 1] : c1[2 * k];
                }
                yccToBgr(y[2 * k], u, v, d + 6 * k);
                yccToBgr(y[2 * k + 1], u, v, d + 6 * k + 3);
            }
        }
    }
}

void bgrToI420Ref(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
                  uint32_t width, uint32_t height)
{
    // Kind 0, so chroma is averaged from values already rounded per pixel.
    bgrTo420(0, src, srcPitch, planes, pitches, width, height);
}

void i420ToBgrRef(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
                  uint32_t width, uint32_t height)
{
    i420Kind2ToBgr(0, planes, pitches, dst, dstPitch, width, height);
}

void bgrToNv12(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height)
{
    // Kind 1 stores U before V and averages chroma in Q15.
    bgrTo420(1, src, srcPitch, planes, pitches, width, height);
}

void nv12ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height)
{
    i420Kind2ToBgr(1, planes, pitches, dst, dstPitch, width, height);
}

void bgrToNv21(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height)
{
    // Kind 2 differs from the call in bgrToNv12 just in the order of the two chroma bytes.
    bgrTo420(2, src, srcPitch, planes, pitches, width, height);
}

void nv21ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height)
{
    i420Kind2ToBgr(2, planes, pitches, dst, dstPitch, width, height);
}

// ---------------------------------------------------------------------------
// convertImage
// ---------------------------------------------------------------------------

typedef void (*PackedConv)(const uint8_t*, uint32_t, uint8_t*, uint32_t, uint32_t, uint32_t);
// The multi-plane signatures take arrays of plane pointers and pitches in place of a single
// pointer and pitch; the B,G,R side stays one packed buffer in both directions.
typedef void (*ToPlanesConv)(const uint8_t*, uint32_t, uint8_t* const[], const uint32_t[], uint32_t, uint32_t);
typedef void (*FromPlanesConv)(const uint8_t* const[], const uint32_t[], uint8_t*, uint32_t, uint32_t, uint32_t);

namespace {
// An entry fills either the packed pair or the planes pair and leaves the other null. convertImage
// tells the two kinds apart by these null checks.
struct ConverterEntry {
    LayoutCode layout;
    PackedConv fromBgr, toBgr;             // packed (and grey) layouts
    ToPlanesConv fromBgrPlanes;            // multi-plane layouts
    FromPlanesConv toBgrPlanes;
};
} // namespace

// B,G,R is the hub and has no entry of its own. Grey has no way back, so converting grey to B,G,R
// ends in ENGINE_ERR_FORMAT. The YUY2 and I420 entries name bgrToYuy2, yuy2ToBgr, bgrToI420 and
// i420ToBgr, not the Ref functions defined above.
static const ConverterEntry kConverters[] = {
    {LAYOUT_YCC, bgrToYuv444, yuv444ToBgr, nullptr, nullptr},
    {LAYOUT_RGB, bgrToRgb, rgbToBgr, nullptr, nullptr},
    {LAYOUT_RGB565, bgrToRgb565, rgb565ToBgr, nullptr, nullptr},
    {LAYOUT_GREY, bgrToGray, nullptr, nullptr, nullptr},
    {LAYOUT_YUY2, bgrToYuy2, yuy2ToBgr, nullptr, nullptr},
    {LAYOUT_UYVY, bgrToUyvy, uyvyToBgr, nullptr, nullptr},
    {LAYOUT_GROUP8, bgrToYuvGroup8, yuvGroup8ToBgr, nullptr, nullptr},
    {LAYOUT_YYUV, bgrToYyuv, yyuvToBgr, nullptr, nullptr},
    {LAYOUT_Y1VY0U, bgrToY1vY0u, y1vY0uToBgr, nullptr, nullptr},
    {LAYOUT_YUV444P, nullptr, nullptr, bgrToYuv444Planar, yuv444PlanarToBgr},
    {LAYOUT_I422, nullptr, nullptr, bgrToI422, i422ToBgr},
    {LAYOUT_NV16, nullptr, nullptr, bgrToNv16, nv16ToBgr},
    {LAYOUT_I420, nullptr, nullptr, bgrToI420, i420ToBgr},
    {LAYOUT_NV12, nullptr, nullptr, bgrToNv12, nv12ToBgr},
    {LAYOUT_NV21, nullptr, nullptr, bgrToNv21, nv21ToBgr},
};

// Returns a pointer into the static table, so there is nothing to free, or null for a layout
// without an entry, LAYOUT_BGR included.
static const ConverterEntry* findConverter(LayoutCode l)
{
    for (const ConverterEntry& e : kConverters)
        if (e.layout == l)
            return &e;
    return nullptr;
}

EngineStatus convertImage(const EngineImage* src, EngineImage* dst)
{
    if (!src || !dst)
        return ENGINE_ERR_NULL_ARG;
    // Equal layouts leave here, before the size check below, so imageCopy's own result decides
    // that case. It also guarantees that the two layouts differ from here on.
    if (src->layout == dst->layout)
        return imageCopy(src, dst);
    // As the layouts differ, at most one of to and from is non-null: one needs a B,G,R source, the
    // other a B,G,R destination.
    const ConverterEntry* to = src->layout == LAYOUT_BGR ? findConverter(dst->layout) : nullptr;
    const ConverterEntry* from = dst->layout == LAYOUT_BGR ? findConverter(src->layout) : nullptr;
    const bool rgbTo565 = src->layout == LAYOUT_RGB && dst->layout == LAYOUT_RGB565;
    // RGB to 565 is the one direct pair without B,G,R on either side. Another such pair, for
    // example RGB to NV12, leaves both pointers null and is refused; the caller has to go through
    // B,G,R in two calls. This test also lets the dispatch below use from without a null check.
    if (!rgbTo565 && !(to && (to->fromBgr || to->fromBgrPlanes)) && !(from && (from->toBgr || from->toBgrPlanes)))
        return ENGINE_ERR_FORMAT;
    // A larger destination is accepted. The loops run over the source size, so the extra rows and
    // columns of dst are not written.
    if (dst->width < src->width || dst->height < src->height)
        return ENGINE_ERR_SIZE;
    ImagePlanes a, b;
    // The destination is resolved only if the source was, so the first failure is the one
    // returned, and no converter has run by then.
    EngineStatus st = imagePlanes(src, &a);
    if (st == ENGINE_OK)
        st = imagePlanes(dst, &b);
    if (st != ENGINE_OK)
        return st;
    const uint32_t w = uint32_t(src->width), h = uint32_t(src->height);
    // The converters take 32-bit unsigned pitches. Three are copied whatever the layout, and a
    // converter reads just those its planes need.
    uint32_t pa[3], pb[3];
    for (int i = 0; i < 3; ++i) {
        pa[i] = uint32_t(a.pitchBytes[i]);
        pb[i] = uint32_t(b.pitchBytes[i]);
    }
    if (rgbTo565) {
        rgbToRgb565(a.plane[0], pa[0], b.plane[0], pb[0], w, h);
    } else if (to) {
        // Packed layouts use plane 0 alone; the others receive the whole plane and pitch arrays of
        // the destination.
        if (to->fromBgr)
            to->fromBgr(a.plane[0], pa[0], b.plane[0], pb[0], w, h);
        else
            to->fromBgrPlanes(a.plane[0], pa[0], b.plane, pb, w, h);
    } else if (from->toBgr) {
        // Reached when to is null and the pair is not RGB to 565, so the format test has already
        // proved that from has one of its two converters.
        from->toBgr(a.plane[0], pa[0], b.plane[0], pb[0], w, h);
    } else {
        from->toBgrPlanes(a.plane, pa, b.plane[0], pb[0], w, h);
    }
    return ENGINE_OK;
}
