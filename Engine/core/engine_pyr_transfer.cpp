// Moving level 0 of a band pyramid between an EngineImage and the pyramid's
// planes, for every layout the engine handles.
#include "engine_core.h"
#include "engine_kit.h"
#include "engine_kernels.h"
#include "engine_layout.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// Row converters
// ---------------------------------------------------------------------------

static bool rowsOk(const void* a, const void* b, int32_t width, int32_t height)
{
    // The converters below call this first, so a null pointer or an empty or negative size makes
    // them return without touching either side.
    return a && b && width > 0 && height > 0;
}

void convY1VY0UPlanar(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u,
                      int32_t uStride, uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction)
{
    // Positions of Y0, U, Y1 and V inside the 4-byte group Y1 V Y0 U; packed422Byte gives the same
    // ones for key 0x24000000, so the two must be changed together.
    static const int order[4] = {2, 3, 0, 1};
    convPair422Planar(order, packed, packedStride, y, yStride, u, uStride, v, vStride, width, height, direction);
}

// Works in groups of 8 pixels held in 16 bytes: 8 luma, then 4 U, then 4 V. A nonzero direction
// copies packed to planes, zero copies planes to packed, as in the other converters. Pixels past
// the last whole group stay untouched on both sides: width 20 gives 2 groups, so the last 4 pixels
// are skipped.
void convGroup8Planar(uint8_t* packed, int32_t packedStride, uint8_t* y, int32_t yStride, uint8_t* u,
                      int32_t uStride, uint8_t* v, int32_t vStride, int32_t width, int32_t height, int32_t direction)
{
    if (!rowsOk(packed, y, width, height) || !u || !v)
        return;
    const int32_t groups = width / 8;
    for (int32_t r = 0; r < height; ++r) {
        // The row offset is widened to 64 bits because row times stride can exceed 32 bits on
        // large images.
        uint8_t* s = packed + int64_t(r) * packedStride;
        uint8_t* py = y + int64_t(r) * yStride;
        uint8_t* pu = u + int64_t(r) * uStride;
        uint8_t* pv = v + int64_t(r) * vStride;
        for (int32_t g = 0; g < groups; ++g) {
            uint8_t* q = s + 16 * g;
            for (int i = 0; i < 8; ++i) {
                if (direction)
                    py[8 * g + i] = q[i];
                else
                    q[i] = py[8 * g + i];
            }
            for (int i = 0; i < 4; ++i) {
                if (direction) {
                    pu[4 * g + i] = q[8 + i];
                    pv[4 * g + i] = q[12 + i];
                } else {
                    q[8 + i] = pu[4 * g + i];
                    q[12 + i] = pv[4 * g + i];
                }
            }
        }
    }
}

// Splits or joins three interleaved samples per pixel, one plane at a time. Samples are moved byte
// by byte, so 2-byte samples need no alignment and keep their byte order.
void convPixel3Planar(uint8_t* packed, int32_t packedStride, uint32_t packedCode, uint8_t* p0, int32_t stride0,
                      uint8_t* p1, int32_t stride1, uint8_t* p2, int32_t stride2, uint32_t planeCode, int32_t width,
                      int32_t height, int32_t direction)
{
    if (!rowsOk(packed, p0, width, height) || !p1 || !p2)
        return;
    int32_t bps;
    // The image code and the plane code must form one of these two pairs, since samples are copied
    // without conversion. For other pairs the function returns with nothing written.
    if (packedCode == 16 && planeCode == 16)
        bps = 1;
    else if (packedCode == 0x2020 && planeCode == 32)
        bps = 2;
    else
        return;
    uint8_t* planes[3] = {p0, p1, p2};
    const int32_t strides[3] = {stride0, stride1, stride2};
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* s = packed + int64_t(r) * packedStride;
        for (int i = 0; i < 3; ++i) {
            uint8_t* p = planes[i] + int64_t(r) * strides[i];
            for (int32_t x = 0; x < width; ++x)
                for (int32_t b = 0; b < bps; ++b) {
                    // For x = 2, plane i = 1 and bps = 2, the image bytes are (6 + 1) * 2 = 14 and
                    // 15, matched with bytes 4 and 5 of the plane row.
                    uint8_t& img = s[(int64_t(3) * x + i) * bps + b];
                    uint8_t& pl = p[int64_t(x) * bps + b];
                    if (direction)
                        pl = img;
                    else
                        img = pl;
                }
        }
    }
}

// Touches just the first 8 bytes of each 16-byte group, so a store leaves the chroma already in
// the image as it was.
void convGroup8Luma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                    int32_t height, int32_t direction)
{
    if (!rowsOk(packed, plane, width, height))
        return;
    const int32_t groups = width / 8;
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* s = packed + int64_t(r) * packedStride;
        uint8_t* p = plane + int64_t(r) * planeStride;
        for (int32_t g = 0; g < groups; ++g)
            for (int i = 0; i < 8; ++i) {
                if (direction)
                    p[8 * g + i] = s[16 * g + i];
                else
                    s[16 * g + i] = p[8 * g + i];
            }
    }
}

// Luma is bytes 0 and 1 of each 4-byte group; bytes 2 and 3 are not written on a store. With an
// odd width the last pixel is skipped, because only whole pairs are handled.
void convY0Y1UVLuma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                    int32_t height, int32_t direction)
{
    if (!rowsOk(packed, plane, width, height))
        return;
    const int32_t pairs = width / 2;
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* s = packed + int64_t(r) * packedStride;
        uint8_t* p = plane + int64_t(r) * planeStride;
        for (int32_t k = 0; k < pairs; ++k) {
            if (direction) {
                p[2 * k] = s[4 * k];
                p[2 * k + 1] = s[4 * k + 1];
            } else {
                s[4 * k] = p[2 * k];
                s[4 * k + 1] = p[2 * k + 1];
            }
        }
    }
}

// The second pixel of a pair comes first in memory, so plane sample 2k pairs with byte 4k + 2 and
// sample 2k + 1 with byte 4k. The chroma bytes 4k + 1 and 4k + 3 keep their values.
void convY1VY0ULuma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                    int32_t height, int32_t direction)
{
    if (!rowsOk(packed, plane, width, height))
        return;
    const int32_t pairs = width / 2;
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* s = packed + int64_t(r) * packedStride;
        uint8_t* p = plane + int64_t(r) * planeStride;
        for (int32_t k = 0; k < pairs; ++k) {
            if (direction) {
                p[2 * k] = s[4 * k + 2];
                p[2 * k + 1] = s[4 * k];
            } else {
                s[4 * k + 2] = p[2 * k];
                s[4 * k] = p[2 * k + 1];
            }
        }
    }
}

static inline int32_t lumaOf(int32_t r, int32_t g, int32_t b)
{
    // Weights 0.299, 0.587 and 0.114 scaled by 32768, with 16384 added to round. They sum to
    // 32769, yet white still gives 255 (8372479 >> 15), so callers can narrow the result to a byte
    // without wrapping.
    return (9798 * r + 19235 * g + 3736 * b + 16384) >> 15;
}

static inline uint8_t addClamped(int32_t v, int32_t d)
{
    // Saturates instead of wrapping: 250 + 10 gives 255, and 5 - 10 gives 0.
    v += d;
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Luma of 3-byte pixels whose R sample is byte `ri` and B sample byte 2 - ri.
static void convPacked3Luma(int ri, uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride,
                            int32_t width, int32_t height, int32_t direction)
{
    if (!rowsOk(packed, plane, width, height))
        return;
    const int bi = 2 - ri;
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* s = packed + int64_t(r) * packedStride;
        uint8_t* p = plane + int64_t(r) * planeStride;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* q = s + 3 * int64_t(x);
            // The pixel's present luma is needed in both directions: it is the result when
            // loading, and when storing it is what the new luma is compared with.
            const int32_t l = lumaOf(q[ri], q[1], q[bi]);
            if (direction) {
                p[x] = uint8_t(l);
            } else {
                // Storing shifts R, G and B by the same luma difference, which keeps the
                // differences between channels unless one clamps. Pixel (100, 150, 50) has luma
                // 124; a plane value of 134 gives d = 10 and (110, 160, 60), whose luma is 134.
                const int32_t d = int32_t(p[x]) - l;
                if (d != 0) {
                    q[0] = addClamped(q[0], d);
                    q[1] = addClamped(q[1], d);
                    q[2] = addClamped(q[2], d);
                }
            }
        }
    }
}

void convRgbLuma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                 int32_t height, int32_t direction)
{
    convPacked3Luma(0, packed, packedStride, plane, planeStride, width, height, direction);
}

void convBgrLuma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                 int32_t height, int32_t direction)
{
    convPacked3Luma(2, packed, packedStride, plane, planeStride, width, height, direction);
}

// Same scheme as convPacked3Luma, on 16-bit pixels: the luma difference is added to the expanded
// channels, which are then packed again.
void convRgb565Luma(uint8_t* packed, int32_t packedStride, uint8_t* plane, int32_t planeStride, int32_t width,
                    int32_t height, int32_t direction)
{
    if (!rowsOk(packed, plane, width, height))
        return;
    for (int32_t r = 0; r < height; ++r) {
        uint8_t* s = packed + int64_t(r) * packedStride;
        uint8_t* p = plane + int64_t(r) * planeStride;
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* q = s + 2 * int64_t(x);
            // The word is put together low byte first, so the result does not depend on the host's
            // byte order or on the alignment of the row.
            const uint32_t w = uint32_t(q[0]) | uint32_t(q[1]) << 8;
            // Fields are widened by shifting, so their low bits are zero: full white expands to
            // (248, 252, 248), and its luma is 250, not 255.
            const int32_t R = int32_t(w >> 11) << 3, G = int32_t((w >> 5) & 63u) << 2, B = int32_t(w & 31u) << 3;
            const int32_t l = lumaOf(R, G, B);
            if (direction) {
                p[x] = uint8_t(l);
            } else {
                const int32_t d = int32_t(p[x]) - l;
                if (d != 0) {
                    // Channels are cut back to 5, 6 and 5 bits without rounding, so the stored
                    // luma may differ from the plane's. R = 80 with d = 10 becomes 90, is stored
                    // as 11 and reads back as 88.
                    const uint32_t v = uint32_t(addClamped(R, d) >> 3) << 11 | uint32_t(addClamped(G, d) >> 2) << 5 |
                                       uint32_t(addClamped(B, d) >> 3);
                    q[0] = uint8_t(v);
                    q[1] = uint8_t(v >> 8);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Plane transfers
// ---------------------------------------------------------------------------

// Level position of a plane buffer's first sample.
static inline int32_t bufferX(const SamplePlane& p) { return p.originX - p.marginLeft; }
static inline int32_t bufferY(const SamplePlane& p) { return p.originY - p.marginTop; }

// The load view of a plane: its inner area moved to the valid area (the part
// of the buffer inside the image).
static SamplePlane loadView(const SamplePlane& p)
{
    // Works on a copy of the record, so the caller's origin and margins stay as they are, while
    // the copy still points at the same samples.
    SamplePlane v = p;
    samplePlaneSetOrigin(&v, std::max(bufferX(p), 0), std::max(bufferY(p), 0));
    // The right and bottom margins become whatever part of the buffer lies past the image. A
    // buffer starting at 48 with width 96 ends at 144; with an extent of 128 the right margin is
    // 16, and it is 0 if the buffer ends inside the image.
    v.marginRight = std::max(bufferX(p) + p.width - p.extentWidth, 0);
    v.marginBottom = std::max(bufferY(p) + p.height - p.extentHeight, 0);
    return v;
}

static uint8_t* innerStart(const SamplePlane& p)
{
    // Margins and stride count samples, so the sum is scaled to bytes only at the end.
    return p.data + (int64_t(p.marginTop) * p.stride + p.marginLeft) * sampleBytes(p.code);
}

static inline int32_t innerWidth(const SamplePlane& p) { return p.width - p.marginLeft - p.marginRight; }
static inline int32_t innerHeight(const SamplePlane& p) { return p.height - p.marginTop - p.marginBottom; }

// The plane's region in the direction of the transfer: the valid area when
// loading, the inner area when storing, cut to the image plane.
struct Region {
    // A copy of the record that shares the sample buffer, so writes through it land in the pyramid
    // plane itself.
    SamplePlane view;  // the plane record whose inner area is the region
    // Position and size in samples of this plane, not in luma pixels: for a half-width chroma
    // plane, x is already halved.
    int32_t x, y, w, h;
};

// Returns false when nothing can be moved: no buffer, a start left of or above the image, or
// nothing left after the cut to the extent. Callers must not use the region then.
static bool regionOf(const SamplePlane* p, int32_t direction, Region* r)
{
    if (!p || !p->data || p->width < 1 || p->height < 1)
        return false;
    r->view = direction ? loadView(*p) : *p;
    r->x = r->view.originX;
    r->y = r->view.originY;
    r->w = std::min(innerWidth(r->view), p->extentWidth - r->x);
    r->h = std::min(innerHeight(r->view), p->extentHeight - r->y);
    return r->x >= 0 && r->y >= 0 && r->w > 0 && r->h > 0;
}

// The pitch is in samples, not bytes; callers in this code divide the byte pitch by the sample
// size first. The unnamed pointer argument is not used.
void samplePlaneImageCopy(SamplePlane* p, const void*, int32_t direction, uint8_t* image, int32_t pitch,
                          uint32_t code, int32_t step, int32_t channel)
{
    if (!p || !p->data || !image)
        return;
    if (direction) {
        SamplePlane v = loadView(*p);
        samplePlaneTransfer(&v, 1, image, pitch, code, step, channel);
        // Padding goes through the view, whose margins cover just the parts outside the image.
        // With the margins of p, samples that were just loaded would count as margin.
        samplePlanePad(&v, 0, 0);
    } else {
        samplePlaneTransfer(p, 0, image, pitch, code, step, channel);
    }
}

// Level-0 planes must not describe more than the image holds.
static bool fitsImage(const SamplePlane* p, int32_t width, int32_t height)
{
    // The null test comes first, so callers may pass an absent level straight in and get false.
    return p && p->data && p->extentWidth <= width && p->extentHeight <= height && p->extentWidth >= 0 &&
           p->extentHeight >= 0;
}

// Common signature of the packed 4:2:2 converters: the packed row, then Y, U and V, each with a
// stride in bytes, then the luma width, the height and the direction.
typedef void (*PlanarConv)(uint8_t*, int32_t, uint8_t*, int32_t, uint8_t*, int32_t, uint8_t*, int32_t, int32_t,
                           int32_t, int32_t);

// Byte of a packed 4:2:2 row holding sample x of plane `which` (0 luma: pixel
// x; 1 U, 2 V: pixel pair x), by arrangement key.
static int64_t packed422Byte(uint32_t key, int32_t which, int32_t x)
{
    const int64_t k = x;
    switch (key) {
    case 0x21000000u:  // U Y0 V Y1
        return which == 0 ? 2 * k + 1 : 4 * k + (which == 1 ? 0 : 2);
    case 0x22000000u:  // Y0..Y7 U0..U3 V0..V3
        // Luma sample 11 is in group 1 at offset 3, byte 19. U sample 5 is in group 1 at offset 1,
        // byte 16 + 8 + 1 = 25.
        return which == 0 ? 16 * (k / 8) + k % 8 : 16 * (k / 4) + (which == 1 ? 8 : 12) + k % 4;
    case 0x24000000u:  // Y1 V Y0 U
        // Luma samples 4 and 5 form pair 2, whose bytes start at 8: sample 4 is byte 10 and sample
        // 5 is byte 8.
        return which == 0 ? 4 * (k / 2) + (k % 2 ? 0 : 2) : 4 * k + (which == 1 ? 3 : 1);
    default:  // Y0 U Y1 V
        return which == 0 ? 2 * k : 4 * k + (which == 1 ? 1 : 3);
    }
}

// Loads each plane of a packed 4:2:2 image over its own valid area, sample by
// sample. The one-call converter assumes that the chroma planes' valid areas
// start at half the luma plane's and hold half its width; chroma margins that
// are not half the luma margins (band margins wider than half the level
// margins) or an odd luma start break that, and the converter would put every
// chroma sample at the wrong column and leave part of the valid area unloaded.
// Like the converters, only whole pixel pairs (whole groups of 8) are read.
static void loadPacked422PerPlane(uint32_t key, const Region* r[3], uint8_t* image, int32_t pitch, int32_t width)
{
    // Width 20 gives 8 pairs in the group-of-8 layout, since its last 4 pixels form no whole
    // group, and 10 pairs in the others.
    const int32_t pairs = key == 0x22000000u ? width / 8 * 4 : width / 2;
    for (int32_t i = 0; i < 3; ++i) {
        const Region& g = *r[i];
        // The limit is in samples of the plane at hand, twice the pairs for luma. If the region
        // starts past it, w is zero or negative and the inner loop does not run.
        const int32_t w = std::min(g.w, (i == 0 ? 2 * pairs : pairs) - g.x);
        uint8_t* dst = innerStart(g.view);
        for (int32_t y = 0; y < g.h; ++y) {
            const uint8_t* row = image + int64_t(g.y + y) * pitch;
            // The stride is used as a byte count, which holds because the caller takes this path
            // only when all three planes have 1-byte samples.
            uint8_t* out = dst + int64_t(y) * g.view.stride;
            for (int32_t x = 0; x < w; ++x)
                out[x] = row[packed422Byte(key, i, g.x + x)];
        }
    }
}

// True when the chroma regions are the ones the one-call converter fills: the
// pairs of the luma region.
static bool chromaPairsLuma(const Region& r0, const Region& c)
{
    // A luma region at x = 32 with width 64 needs chroma at x = 16 with width 32. Rows must match
    // exactly, because 4:2:2 halves chroma only horizontally.
    return r0.x % 2 == 0 && c.x == r0.x / 2 && c.w == r0.w / 2 && c.y == r0.y && c.h == r0.h;
}

// Moves all three components along one of three paths: one packed plane, luma plus a plane of
// interleaved chroma pairs, or separate planes. It returns no status; unusable input or an
// unhandled layout simply moves nothing.
void pyrImageTransferPlanes(SamplePlane* level0[3], const void*, const EngineImage* img, int32_t direction)
{
    ImagePlanes ip;
    // img is read only after imagePlanes has succeeded, so this call must stay ahead of the layout
    // and size reads below.
    if (!level0 || imagePlanes(img, &ip) != ENGINE_OK)
        return;
    const LayoutCode l = img->layout;
    const uint32_t key = layoutArrangement(l);
    const int32_t W = img->width, H = img->height;
    if (!layoutIsMultiPlane(l)) {
        // Keys not listed leave conv null. Unless the layout then has key 0 and three samples,
        // nothing is moved, which is the case for 0x23000000 although lumaRouteOf handles it.
        PlanarConv conv = nullptr;
        switch (key) {
        case 0x20000000u: conv = convYuyvPlanar; break;
        case 0x21000000u: conv = convUyvyPlanar; break;
        case 0x22000000u: conv = convGroup8Planar; break;
        case 0x24000000u: conv = convY1VY0UPlanar; break;
        default: break;
        }
        const bool pixel3 = key == 0 && layoutSamples(l) == 3;
        if (!conv && !pixel3)
            return;
        // Chroma planes have half the image width for packed 4:2:2 and the full width for
        // three-sample pixels.
        const int32_t cw = conv ? W / 2 : W;
        if (!fitsImage(level0[0], W, H) || !fitsImage(level0[1], cw, H) || !fitsImage(level0[2], cw, H))
            return;
        Region r0, r1, r2;
        // All three regions are worked out before any sample moves, so one empty plane stops the
        // whole transfer rather than leaving the others half updated.
        if (!regionOf(level0[0], direction, &r0) || !regionOf(level0[1], direction, &r1) ||
            !regionOf(level0[2], direction, &r2))
            return;
        const int32_t s = ip.g.sampleBytes;
        // Packed 4:2:2 averages 2 bytes per pixel (4 bytes per pair), so x = 6 starts at byte 12.
        // Three-sample pixels take 3 * s bytes each.
        const int32_t xb = conv ? 2 * r0.x : 3 * r0.x * s;
        uint8_t* at = ip.plane[0] + int64_t(r0.y) * ip.pitchBytes[0] + xb;
        // SamplePlane strides count samples while the converters expect bytes, so each stride is
        // multiplied by its plane's sample size.
        const int32_t bps0 = sampleBytes(r0.view.code), bps1 = sampleBytes(r1.view.code),
                      bps2 = sampleBytes(r2.view.code);
        // Taken only when loading. With luma at x = 32 and chroma at x = 8, the converter would
        // start chroma at pair 16, so each plane is read over its own region instead. Stores go
        // through conv, which takes its position and size from the luma region.
        if (conv && direction && bps0 == 1 && bps1 == 1 && bps2 == 1 &&
            !(chromaPairsLuma(r0, r1) && chromaPairsLuma(r0, r2))) {
            const Region* rs[3] = {&r0, &r1, &r2};
            loadPacked422PerPlane(key, rs, ip.plane[0], ip.pitchBytes[0], W);
        } else if (conv)
            conv(at, ip.pitchBytes[0], innerStart(r0.view), r0.view.stride * bps0, innerStart(r1.view),
                 r1.view.stride * bps1, innerStart(r2.view), r2.view.stride * bps2, r0.w, r0.h, direction);
        else
            convPixel3Planar(at, ip.pitchBytes[0], l & 0xFFF0u, innerStart(r0.view), r0.view.stride * bps0,
                             innerStart(r1.view), r1.view.stride * bps1, innerStart(r2.view), r2.view.stride * bps2,
                             r0.view.code, r0.w, r0.h, direction);
        // Each plane is padded through its own load view, because the margins outside the image
        // can differ between luma and chroma.
        if (direction) {
            samplePlanePad(&r0.view, 0, 0);
            samplePlanePad(&r1.view, 0, 0);
            samplePlanePad(&r2.view, 0, 0);
        }
        return;
    }
    const uint32_t code = l & 0xFFF0u;
    // These arrangements keep luma in plane 0 and both chroma components interleaved in plane 1.
    if (key == 0x25000000u || key == 0x41000000u || key == 0x42000000u) {
        // The chroma row count comes from the plane geometry, so vertical subsampling needs no
        // separate case here.
        const int32_t ch = ip.g.rows[1];
        // Luma is moved independently of chroma: it is still transferred when the chroma planes
        // turn out not to fit.
        if (fitsImage(level0[0], W, H))
            samplePlaneImageCopy(level0[0], nullptr, direction, ip.plane[0], ip.pitchBytes[0] / ip.g.sampleBytes, code, 1, 0);
        Region r1, r2;
        if (!fitsImage(level0[1], W / 2, ch) || !fitsImage(level0[2], W / 2, ch) ||
            !regionOf(level0[1], direction, &r1) || !regionOf(level0[2], direction, &r2))
            return;
        // Each chroma position takes 2 bytes. The start and size come from r1 alone, and r2
        // supplies only its buffer start and stride, so both chroma planes must describe the same
        // region.
        uint8_t* at = ip.plane[1] + int64_t(r1.y) * ip.pitchBytes[1] + 2 * int64_t(r1.x);
        convPackedTwoPlanes(at, ip.pitchBytes[1], innerStart(r1.view), r1.view.stride, innerStart(r2.view),
                            r2.view.stride, r1.w, r1.h, direction);
        if (direction) {
            samplePlanePad(&r1.view, 0, 0);
            samplePlanePad(&r2.view, 0, 0);
        }
        return;
    }
    for (int32_t i = 0; i < ip.g.planeCount; ++i) {
        // A plane that is absent or too large is skipped, and the remaining ones are still moved.
        if (!fitsImage(level0[i], ip.g.rowSamples[i], ip.g.rows[i]))
            continue;
        samplePlaneImageCopy(level0[i], nullptr, direction, ip.plane[i], ip.pitchBytes[i] / ip.g.sampleBytes, code, 1, 0);
    }
}

typedef void (*LumaConv)(uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t, int32_t);

// How the luma of a single-plane layout moves: through a row converter over
// pixels of `bytesPerPixel` bytes, or (no converter) as every `step`-th sample
// from sample `channel` on.
struct LumaRoute {
    // When this is null, step and channel apply; otherwise bytesPerPixel does. The tables set the
    // fields that do not apply to 0.
    LumaConv conv;
    int32_t bytesPerPixel;
    int32_t step;
    int32_t channel;
};

// Returns false for a layout without a route and leaves *route unset, so the caller must test the
// result before reading it.
static bool lumaRouteOf(LayoutCode l, LumaRoute* route)
{
    static const struct {
        LayoutCode layout;
        LumaRoute route;
    } kByLayout[] = {
        {LAYOUT_RGB, {convRgbLuma, 3, 0, 0}},
        {LAYOUT_BGR, {convBgrLuma, 3, 0, 0}},
        {LAYOUT_RGB565, {convRgb565Luma, 2, 0, 0}},
    };
    static const struct {
        uint32_t arrangement;
        LumaRoute route;
    } kByArrangement[] = {
        {0x20000000u, {nullptr, 0, 2, 0}},
        {0x21000000u, {nullptr, 0, 2, 1}},
        {0x22000000u, {convGroup8Luma, 2, 0, 0}},
        {0x23000000u, {convY0Y1UVLuma, 2, 0, 0}},
        {0x24000000u, {convY1VY0ULuma, 2, 0, 0}},
    };
    // Exact layouts are tried before the general rules, so a layout listed here gets its converter
    // even if it also has key 0 and three samples.
    for (const auto& e : kByLayout)
        if (l == e.layout) {
            *route = e.route;
            return true;
        }
    const uint32_t key = layoutArrangement(l);
    // The first of the three samples is taken as luma, that is samples 0, 3, 6 and so on. By the
    // same step and channel scheme, key 0x21000000 reads samples 1, 3, 5.
    if (key == 0 && layoutSamples(l) == 3) {
        *route = {nullptr, 0, 3, 0};
        return true;
    }
    for (const auto& e : kByArrangement)
        if (key == e.arrangement) {
            *route = e.route;
            return true;
        }
    return false;
}

// Moves only luma. Storing into a layout with separate chroma leaves that chroma alone, while RGB
// images have their pixels shifted to the new luma by the row converters.
void pyrImageTransferLuma(SamplePlane* level0, const void*, const EngineImage* img, int32_t direction)
{
    ImagePlanes ip;
    // The order of the tests matters: img is read for its size only after imagePlanes has accepted
    // it.
    if (!level0 || imagePlanes(img, &ip) != ENGINE_OK || !fitsImage(level0, img->width, img->height))
        return;
    const LayoutCode l = img->layout;
    const uint32_t code = l & 0xFFF0u;
    const int32_t pitch = ip.pitchBytes[0] / ip.g.sampleBytes;
    if (layoutIsMultiPlane(l)) {
        samplePlaneImageCopy(level0, nullptr, direction, ip.plane[0], pitch, code, 1, 0);
        return;
    }
    LumaRoute route;
    if (!lumaRouteOf(l, &route))
        return;
    if (!route.conv) {
        samplePlaneImageCopy(level0, nullptr, direction, ip.plane[0], pitch, code, route.step, route.channel);
        return;
    }
    // The row converters handle one byte per luma sample. This test is also why the stride can be
    // passed to them below without scaling.
    if (level0->code != SAMPLE_U8)
        return;
    Region r;
    if (!regionOf(level0, direction, &r))
        return;
    // Byte position of the region's first pixel: with 3 bytes per pixel, x = 10 starts 30 bytes
    // into the row.
    uint8_t* at = ip.plane[0] + int64_t(r.y) * ip.pitchBytes[0] + int64_t(route.bytesPerPixel) * r.x;
    route.conv(at, ip.pitchBytes[0], innerStart(r.view), r.view.stride, r.w, r.h, direction);
    if (direction)
        samplePlanePad(&r.view, 0, 0);
}

// Transfers all components when the set has as many planes as the layout has samples, and luma
// alone otherwise. ENGINE_OK means only that the arguments were usable; it is also returned when
// the layout or the plane sizes caused nothing to be moved.
EngineStatus pyrImageTransfer(PyramidSet* set, EngineImage* img, int32_t direction)
{
    if (!set || !img || !set->planes || set->planeCount < 1)
        return ENGINE_ERR_NULL_ARG;
    // Gives null for a plane that is out of range or has no levels, so the array of three can be
    // filled from a smaller set and the checks further down reject the gaps.
    auto level0 = [set](int32_t p) -> SamplePlane* {
        if (p >= set->planeCount || set->planes[p].levelCount < 1 || !set->planes[p].levels)
            return nullptr;
        return &set->planes[p].levels[0];
    };
    if (uint32_t(set->planeCount) == layoutSamples(img->layout)) {
        SamplePlane* planes[3] = {level0(0), level0(1), level0(2)};
        pyrImageTransferPlanes(planes, nullptr, img, direction);
    } else {
        pyrImageTransferLuma(level0(0), nullptr, img, direction);
    }
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Green-to-red ratio
// ---------------------------------------------------------------------------

namespace {
struct RecipTable {
    // Entry k is 2^25 / k, rounded down. Entry 0 stays 0 and is never read, because greenRatio
    // returns early when R is 0.
    uint32_t t[256];
    constexpr RecipTable() : t()
    {
        for (uint32_t k = 1; k < 256; ++k)
            t[k] = (1u << 25) / k;
    }
};
constexpr RecipTable kRecip;
} // namespace

static inline uint8_t greenRatio(int32_t Y, int32_t Cb, int32_t Cr)
{
    // YCbCr to RGB with coefficients scaled by 32768 (0.344, 0.714 and 1.402) and rounded. Blue is
    // not computed, since the ratio does not need it.
    const int32_t G = clamp255((32768 * Y - 11277 * (Cb - 128) - 23401 * (Cr - 128) + 16384) >> 15);
    const int32_t R = clamp255((32768 * Y + 45941 * (Cr - 128) + 16384) >> 15);
    // Also covers R = 0, so black gives 255 and no zero divisor arises. Below this point the
    // result is at most 254, so 255 always means green is at least red.
    if (G >= R)
        return 255;
    const uint64_t t = kRecip.t[R];
    // Yields 256 * G / R rounded down: G = 86, R = 128 gives 172. Adding t >> 9 makes up for the
    // rounding in the table: for G = 3, R = 6 the product 16777215 alone would shift to 127, and
    // with the added 10922 it gives 128.
    return uint8_t((uint64_t(G) * t + (t >> 9)) >> 17);
}

// Reads 3 interleaved bytes per pixel in the order Y, Cb, Cr and writes one ratio byte. Both
// strides are in bytes, and a null pointer or an empty size leaves dst untouched.
void ycbcrGreenRatio(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                     int32_t height)
{
    if (!src || !dst || height < 1 || width <= 0)
        return;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + int64_t(y) * srcStride;
        uint8_t* d = dst + int64_t(y) * dstStride;
        for (int32_t x = 0; x < width; ++x)
            d[x] = greenRatio(s[3 * x], s[3 * x + 1], s[3 * x + 2]);
    }
}
