// The beautify engine's drawing kit: a small image record of its own with
// pixel access, outlines, discs, ellipses and lines in every layout it knows,
// plane resizing, and the face drawing that marks boxes and landmarks.
#include "beauty_utils.h"

#include "engine_size.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Reads, writes, scales and marks pixels directly in image memory, whatever the sample layout.
// infoOf turns a layout value into a small description; planeShape uses it to size planes for
// whole-row work, and samplesOf uses it to find the bytes of one pixel. A colour travels as one
// number, with the first sample in bits 16 to 23, the second in bits 8 to 15 and the third in bits
// 0 to 7. sketchCreate puts the planes in one block that sketchFree releases through plane 0,
// while beautyDrawFaces wraps the caller's planes and draws on them in place.
enum class Kind { None, Packed3, Grey, Pair422, Planar, SemiPlanar };

// How a kit layout stores its samples.
struct LayoutInfo {
    // Stays None for a layout the kit does not know; callers test for that before they touch a
    // plane.
    Kind kind = Kind::None;
    int32_t lumaOffset = 0;   // Pair422: luma at 2x + lumaOffset, U and V at the other two bytes
    int32_t shiftX = 0;       // chroma subsampling of the planar layouts
    int32_t shiftY = 0;
    bool swapUV = false;      // SemiPlanar: V before U
};

// Unlisted layouts fall through to the default and come back as Kind::None, which is how the
// functions below recognise an unsupported image. A new layout needs its case here, and a new Kind
// also needs one in samplesOf, planeShape and planeCount.
LayoutInfo infoOf(uint32_t layout)
{
    LayoutInfo i;
    switch (layout) {
    case SKETCH_YCC: case SKETCH_PACKED3_A: case SKETCH_PACKED3_B: i.kind = Kind::Packed3; break;
    case SKETCH_GREY: i.kind = Kind::Grey; break;
    case SKETCH_YUYV: i.kind = Kind::Pair422; break;
    case SKETCH_UYVY: i.kind = Kind::Pair422; i.lumaOffset = 1; break;
    case SKETCH_I444: i.kind = Kind::Planar; break;
    case SKETCH_I422: i.kind = Kind::Planar; i.shiftX = 1; break;
    case SKETCH_I420: i.kind = Kind::Planar; i.shiftX = 1; i.shiftY = 1; break;
    case SKETCH_NV16: i.kind = Kind::SemiPlanar; i.shiftX = 1; break;
    case SKETCH_NV12: i.kind = Kind::SemiPlanar; i.shiftX = 1; i.shiftY = 1; break;
    case SKETCH_NV21: i.kind = Kind::SemiPlanar; i.shiftX = 1; i.shiftY = 1; i.swapUV = true; break;
    default: break;
    }
    return i;
}

// Addresses of the three samples of pixel (x, y) (Grey: luma only).
struct SampleAt {
    uint8_t* s[3];
};

// Precondition for samplesOf and writeSamples, which do no range check of their own.
bool inside(const SketchImage* im, int32_t x, int32_t y)
{
    return x >= 0 && y >= 0 && x < im->width && y < im->height;
}

// Does pure address arithmetic, so (x, y) must already be inside the image and the planes set. The
// pointers are writable even though the record is const, and s[1] and s[2] stay null for Grey,
// which callers use as the test for missing chroma.
SampleAt samplesOf(const SketchImage* im, const LayoutInfo& li, int32_t x, int32_t y)
{
    SampleAt a{{nullptr, nullptr, nullptr}};
    // Widened to 64 bits before the multiplication, so that a row number times a pitch cannot
    // overflow on a large image.
    uint8_t* row0 = im->plane[0] + int64_t(y) * im->pitch[0];
    switch (li.kind) {
    case Kind::Packed3:
        a.s[0] = row0 + int64_t(x) * 3;
        a.s[1] = a.s[0] + 1;
        a.s[2] = a.s[0] + 2;
        break;
    case Kind::Grey:
        a.s[0] = row0 + x;
        break;
    case Kind::Pair422: {
        // Two neighbouring pixels share four bytes. For x = 5 the pair starts at byte 8: YUYV has
        // luma at 10, U at 9 and V at 11, while UYVY has luma at 11, U at 8 and V at 10.
        uint8_t* pair = row0 + int64_t(x / 2) * 4;
        a.s[0] = row0 + int64_t(x) * 2 + li.lumaOffset;
        a.s[1] = pair + (li.lumaOffset ? 0 : 1);
        a.s[2] = pair + (li.lumaOffset ? 2 : 3);
        break;
    }
    case Kind::Planar: {
        // The shifts round down to the chroma sample that covers the pixel: in I420 pixel (5, 3)
        // uses chroma (2, 1), shared with (4, 2), (5, 2) and (4, 3).
        const int32_t cx = x >> li.shiftX, cy = y >> li.shiftY;
        a.s[0] = row0 + x;
        a.s[1] = im->plane[1] + int64_t(cy) * im->pitch[1] + cx;
        a.s[2] = im->plane[2] + int64_t(cy) * im->pitch[2] + cx;
        break;
    }
    case Kind::SemiPlanar: {
        // Halving and then doubling x lands on the first byte of the chroma pair: x = 5 gives byte
        // 4, so U is at 4 and V at 5, or the reverse with swapUV.
        uint8_t* pair = im->plane[1] + int64_t(y >> li.shiftY) * im->pitch[1] + int64_t(x >> 1) * 2;
        a.s[0] = row0 + x;
        a.s[1] = pair + (li.swapUV ? 1 : 0);
        a.s[2] = pair + (li.swapUV ? 0 : 1);
        break;
    }
    case Kind::None:
        break;
    }
    return a;
}

// Bytes per row and rows of plane p of a kit layout at width x height.
void planeShape(const LayoutInfo& li, int32_t p, int32_t w, int32_t h, int64_t* rowBytes, int64_t* rows)
{
    *rowBytes = 0;
    *rows = 0;
    // Rounds up so that an odd last column or row still has chroma: width 5 with shift 1 gives (5
    // + 1) >> 1 = 3. With shift 0 the size is unchanged.
    const int64_t cw = (int64_t(w) + (1 << li.shiftX) - 1) >> li.shiftX;
    const int64_t ch = (int64_t(h) + (1 << li.shiftY) - 1) >> li.shiftY;
    switch (li.kind) {
    case Kind::Packed3: if (p == 0) { *rowBytes = int64_t(w) * 3; *rows = h; } break;
    case Kind::Grey: if (p == 0) { *rowBytes = w; *rows = h; } break;
    // An odd width still takes a whole last pair: 5 pixels need 3 pairs, 12 bytes.
    case Kind::Pair422: if (p == 0) { *rowBytes = ((int64_t(w) + 1) / 2) * 4; *rows = h; } break;
    case Kind::Planar:
        if (p == 0) { *rowBytes = w; *rows = h; }
        else if (p <= 2) { *rowBytes = cw; *rows = ch; }
        break;
    case Kind::SemiPlanar:
        // The second plane holds U and V side by side, hence two bytes per chroma column.
        if (p == 0) { *rowBytes = w; *rows = h; }
        else if (p == 1) { *rowBytes = cw * 2; *rows = ch; }
        break;
    case Kind::None: break;
    }
}

int32_t planeCount(const LayoutInfo& li)
{
    switch (li.kind) {
    case Kind::Planar: return 3;
    case Kind::SemiPlanar: return 2;
    case Kind::None: return 0;
    default: return 1;
    }
}

// Needs a known layout and a pixel inside the image. Where chroma is subsampled, the write also
// recolours the neighbours that share the sample: one I420 pixel changes the chroma of its whole 2
// x 2 block. Grey keeps only bits 16 to 23.
void writeSamples(const SketchImage* im, const LayoutInfo& li, int32_t x, int32_t y, uint32_t colour)
{
    const SampleAt a = samplesOf(im, li, x, y);
    *a.s[0] = uint8_t(colour >> 16);
    if (a.s[1]) {
        *a.s[1] = uint8_t(colour >> 8);
        *a.s[2] = uint8_t(colour);
    }
}

} // namespace

// A value without a case is returned unchanged rather than refused, so the result must still go
// through infoOf before anything is drawn.
uint32_t sketchLayoutOfFormat(uint32_t format)
{
    switch (format) {
    case 0x105: return 0x1600013;
    case 0x201: return SKETCH_PACKED3_A;
    case 0x204: return SKETCH_PACKED3_B;
    case 0x401: return SKETCH_YCC;
    case 0x501: return SKETCH_YUYV;
    case 0x502: return 0x25200013;
    case 0x503: return SKETCH_UYVY;
    case 0xB03: return 0x23200013;
    case 0x601: return SKETCH_I420;
    case 0x603: return SKETCH_I422;
    case 0x604: return SKETCH_I444;
    case 0x701: return SKETCH_GREY;
    case 0x801: return SKETCH_NV12;
    case 0x802: return SKETCH_NV21;
    case 0x803: return SKETCH_NV16;
    default: return format;
    }
}

// The image record is written only after the allocation succeeded, so every error return leaves it
// as it was. Success overwrites it without freeing its planes, so it must not still own a block.
EngineStatus sketchCreate(memCtx ctx, SketchImage* image, uint32_t layout, int32_t width, int32_t height)
{
    if (!image || width < 1 || height < 1)
        return ENGINE_ERR_NULL_ARG;
    const LayoutInfo li = infoOf(layout);
    if (li.kind == Kind::None)
        return ENGINE_ERR_FORMAT;
    int64_t pitch[4] = {}, offset[4] = {}, total = 0;
    for (int32_t p = 0; p < planeCount(li); ++p) {
        int64_t rowBytes = 0, rows = 0, bytes = 0;
        planeShape(li, p, width, height, &rowBytes, &rows);
        // Rows are padded to a multiple of four bytes: 5 becomes 8, 8 stays 8. An I420 image 5
        // wide gets pitch 8 for luma and 4 for each chroma plane.
        pitch[p] = (rowBytes + 3) & ~int64_t(3);
        if (!engineSizeRows(&bytes, rowBytes, pitch[p], rows) || !engineSizeAdd(&total, total, bytes))
            return ENGINE_ERR_NO_MEMORY;
        // The total already includes this plane, so subtracting its bytes gives the start. Plane 0
        // therefore starts at offset 0, which sketchFree relies on.
        offset[p] = total - bytes;
    }
    uint8_t* block = static_cast<uint8_t*>(memAlloc(ctx, static_cast<int32_t>(total)));
    if (!block)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(block, 0, size_t(total));
    std::memset(image, 0, sizeof *image);
    image->layout = layout;
    image->width = width;
    image->height = height;
    for (int32_t p = 0; p < planeCount(li); ++p) {
        image->plane[p] = block + offset[p];
        image->pitch[p] = static_cast<int32_t>(pitch[p]);
    }
    return ENGINE_OK;
}

// Frees through plane 0, so that pointer must still be the start of the block from sketchCreate.
// After sketchOffset or sketchPairOffset it may point into the middle; keep a copy of the original
// record for freeing. Layout, size and pitches are left in place.
void sketchFree(memCtx ctx, SketchImage* image)
{
    if (!image)
        return;
    memFree(ctx, image->plane[0]);
    std::memset(image->plane, 0, sizeof image->plane);
}

// Copies the used bytes of each row and steps each image by its own pitch, so the pitches may
// differ and the padding in dst is kept. Size and layout must match, as nothing is scaled or
// converted.
EngineStatus sketchCopy(const SketchImage* src, SketchImage* dst)
{
    if (!src || !dst)
        return ENGINE_ERR_NULL_ARG;
    const LayoutInfo li = infoOf(src->layout);
    if (src->layout != dst->layout || li.kind == Kind::None || src->width != dst->width ||
        src->height != dst->height)
        return ENGINE_ERR_FORMAT;
    // Checked for all planes before the first row moves, so a missing plane leaves dst untouched.
    for (int32_t p = 0; p < planeCount(li); ++p)
        if (!src->plane[p] || !dst->plane[p])
            return ENGINE_ERR_FAILED;
    for (int32_t p = 0; p < planeCount(li); ++p) {
        int64_t rowBytes = 0, rows = 0;
        planeShape(li, p, src->width, src->height, &rowBytes, &rows);
        for (int64_t y = 0; y < rows; ++y)
            std::memmove(dst->plane[p] + y * dst->pitch[p], src->plane[p] + y * src->pitch[p], size_t(rowBytes));
    }
    return ENGINE_OK;
}

// Pixels that fall outside either image are skipped one by one, so a partly or wholly outside
// rectangle still returns ENGINE_OK, as does a zero or negative size. Rows run downwards and
// columns rightwards with no buffer between, so an overlapping copy within one image can read
// pixels it has already replaced.
EngineStatus sketchBlit(const SketchImage* src, int32_t x, int32_t y, SketchImage* dst, int32_t dx, int32_t dy,
                        int32_t w, int32_t h)
{
    if (!src || !dst)
        return ENGINE_ERR_NULL_ARG;
    const LayoutInfo li = infoOf(src->layout);
    if (src->layout != dst->layout || li.kind == Kind::None)
        return ENGINE_ERR_FORMAT;
    // Pixel by pixel through the sample addresses: the chroma of subsampled
    // layouts lands at its subsampled coordinates.
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) {
            // Summed in 64 bits so that a large offset plus the loop index cannot wrap back into
            // the valid range.
            const int64_t sx = int64_t(x) + i, sy = int64_t(y) + j, tx = int64_t(dx) + i, ty = int64_t(dy) + j;
            if (sx < 0 || sy < 0 || sx >= src->width || sy >= src->height || tx < 0 || ty < 0 ||
                tx >= dst->width || ty >= dst->height)
                continue;
            writeSamples(dst, li, int32_t(tx), int32_t(ty), sketchGetPixel(src, int32_t(sx), int32_t(sy)));
        }
    return ENGINE_OK;
}

// Moves the origin of the view to (x, y) without moving pixels: plane pointers advance, width and
// height shrink, pitches stay. A point outside the image changes nothing. With even x and y, luma
// and subsampled chroma advance in step: (4, 2) in I420 moves the chroma planes by (2, 1).
void sketchOffset(SketchImage* image, int32_t x, int32_t y)
{
    if (!image)
        return;
    const LayoutInfo li = infoOf(image->layout);
    if (li.kind == Kind::None || !inside(image, x, y))
        return;
    const SampleAt a = samplesOf(image, li, x, y);
    // Handed over because plane 0 must keep pointing at the start of a four-byte pair, not at the
    // luma byte found above.
    if (li.kind == Kind::Pair422) {
        sketchPairOffset(image, x, y);
        return;
    }
    if (li.kind == Kind::Packed3 || li.kind == Kind::Grey || li.kind == Kind::Planar) {
        image->plane[0] = a.s[0];
        if (li.kind == Kind::Planar) {
            image->plane[1] = a.s[1];
            image->plane[2] = a.s[2];
        }
    } else {
        image->plane[0] = a.s[0];
        // The lower of the two addresses is the start of the chroma pair, whichever of U and V
        // comes first.
        image->plane[1] = std::min(a.s[1], a.s[2]);
    }
    image->width -= x;
    image->height -= y;
}

// Puts the same byte into luma and chroma alike, so it is not a fill with a colour. Row padding is
// left alone, which matters for a view into a larger image.
void sketchFill(SketchImage* image, uint8_t value)
{
    if (!image)
        return;
    const LayoutInfo li = infoOf(image->layout);
    for (int32_t p = 0; p < planeCount(li); ++p) {
        if (!image->plane[p])
            continue;
        int64_t rowBytes = 0, rows = 0;
        planeShape(li, p, image->width, image->height, &rowBytes, &rows);
        for (int64_t y = 0; y < rows; ++y)
            std::memset(image->plane[p] + y * image->pitch[p], value, size_t(rowBytes));
    }
}

// Returns 0 for a null image, an unknown layout or a point outside, which a caller cannot tell
// from a stored pixel of value 0.
uint32_t sketchGetPixel(const SketchImage* image, int32_t x, int32_t y)
{
    if (!image || !inside(image, x, y))
        return 0;
    const LayoutInfo li = infoOf(image->layout);
    if (li.kind == Kind::None)
        return 0;
    const SampleAt a = samplesOf(image, li, x, y);
    // Grey has no chroma, so the neutral value 0x80 stands in for both: luma 0x40 reads as
    // 0x408080.
    if (!a.s[1])
        return uint32_t(*a.s[0]) << 16 | 0x8080u;
    return uint32_t(*a.s[0]) << 16 | uint32_t(*a.s[1]) << 8 | *a.s[2];
}

// Takes the first sample of the pixel, which in the three-byte layouts is simply the first byte in
// memory.
uint8_t sketchGetLuma(const SketchImage* image, int32_t x, int32_t y)
{
    return uint8_t(sketchGetPixel(image, x, y) >> 16);
}

// Accepts SKETCH_YUYV alone; SKETCH_UYVY gives 0 here although sketchGetPixel reads it.
uint32_t sketchGetPairPixel(const SketchImage* image, int32_t x, int32_t y)
{
    if (!image || image->layout != SKETCH_YUYV || !inside(image, x, y))
        return 0;
    return sketchGetPixel(image, x, y);
}

// The other pixel of the pair keeps its luma but takes on the new U and V, as both share them.
void sketchSetPairPixel(SketchImage* image, int32_t x, int32_t y, uint32_t value)
{
    if (!image || image->layout != SKETCH_YUYV || !inside(image, x, y))
        return;
    writeSamples(image, infoOf(image->layout), x, y, value);
}

void sketchPairOffset(SketchImage* image, int32_t x, int32_t y)
{
    if (!image || infoOf(image->layout).kind != Kind::Pair422 || !inside(image, x, y))
        return;
    // A view has to begin on a pair, so x is rounded down to even. Asking for x = 5 moves by 4
    // pixels, 8 bytes, and takes 4 off the width; the requested pixel is then column 1 of the
    // view.
    x &= ~1;
    image->plane[0] += int64_t(y) * image->pitch[0] + int64_t(x) * 2;
    image->width -= x;
    image->height -= y;
}

void sketchSetPixel(SketchImage* image, int32_t x, int32_t y, uint32_t colour)
{
    if (!image || !inside(image, x, y))
        return;
    const LayoutInfo li = infoOf(image->layout);
    if (li.kind != Kind::None)
        writeSamples(image, li, x, y, colour);
}

// Fills [x0, x1] x [y0, y1] clipped to the image.
static void fillBand(SketchImage* im, int64_t x0, int64_t y0, int64_t x1, int64_t y1, uint32_t colour)
{
    // Both ends are inclusive. A band wholly outside ends up with its start beyond its end, so the
    // loops do not run.
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, im->width - 1);
    y1 = std::min<int64_t>(y1, im->height - 1);
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = x0; x <= x1; ++x)
            sketchSetPixel(im, int32_t(x), int32_t(y), colour);
}

// Right and bottom are exclusive, and an empty or inverted rectangle draws nothing. Lines are 2 *
// halfWidth + 1 pixels thick, centred on the edge pixels: {10, 10, 20, 20} with halfWidth 1 has
// its top line on rows 9 to 11 and its right line on columns 18 to 20.
void sketchDrawRect(SketchImage* image, const SketchRect* r, uint32_t colour, int32_t halfWidth)
{
    if (!image || !r || infoOf(image->layout).kind == Kind::None || r->right <= r->left || r->bottom <= r->top)
        return;
    const int64_t hw = std::max(halfWidth, 0);
    // Held in 64 bits so that adding or subtracting the half width cannot overflow; fillBand then
    // clips. The four bands overlap at the corners, which is harmless with a single colour.
    const int64_t l = r->left, t = r->top, rr = int64_t(r->right) - 1, b = int64_t(r->bottom) - 1;
    fillBand(image, l - hw, t - hw, rr + hw, t + hw, colour);
    fillBand(image, l - hw, b - hw, rr + hw, b + hw, colour);
    fillBand(image, l - hw, t - hw, l + hw, b + hw, colour);
    fillBand(image, rr - hw, t - hw, rr + hw, b + hw, colour);
}

void sketchDrawRectAlt(SketchImage* image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       uint32_t colour, int32_t halfWidth)
{
    const SketchRect r{left, top, right, bottom};
    sketchDrawRect(image, &r, colour, halfWidth);
}

// The comparison with the squared radius is strict, so the rim is left out: radius 1 draws one
// pixel and radius 2 a 3 x 3 square. The loops cover the full square around the centre even where
// it lies outside the image.
void sketchDrawDisc(SketchImage* image, SketchPoint c, uint32_t colour, int32_t radius)
{
    if (!image || radius < 1)
        return;
    const int64_t r = radius, r2 = r * r;
    for (int64_t dy = -r; dy <= r; ++dy)
        for (int64_t dx = -r; dx <= r; ++dx) {
            const int64_t x = c.x + dx, y = c.y + dy;
            if (dx * dx + dy * dy < r2 && x >= 0 && y >= 0 && x < image->width && y < image->height)
                sketchSetPixel(image, int32_t(x), int32_t(y), colour);
        }
}

void sketchDrawEllipse(SketchImage* image, const SketchEllipse* e, uint32_t colour)
{
    if (!image || !e || e->a < 1 || e->b < 1)
        return;
    const double rad = e->angle * 3.14159265358979323846 / 180.0;
    const double cs = std::cos(rad), sn = std::sin(rad);
    const double a2 = double(e->a) * e->a, b2 = double(e->b) * e->b;
    // 1.1 on the normalised value reaches sqrt(1.1) times the longer axis.
    const int64_t reach = int64_t(std::max(e->a, e->b) * 1.05) + 2;
    // The search box is cut to the image first, so a large ellipse costs no more than one pass
    // over the image.
    const int64_t x0 = std::max<int64_t>(int64_t(e->x) - reach, 0), x1 = std::min<int64_t>(int64_t(e->x) + reach, image->width - 1);
    const int64_t y0 = std::max<int64_t>(int64_t(e->y) - reach, 0), y1 = std::min<int64_t>(int64_t(e->y) + reach, image->height - 1);
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = x0; x <= x1; ++x) {
            const double dx = double(x - e->x), dy = double(y - e->y);
            // Turns the offset into the ellipse's own axes: u runs along a and v along b. An angle
            // of 90 degrees puts a along the image's y axis.
            const double u = dx * cs + dy * sn, v = -dx * sn + dy * cs;
            const double val = u * u / a2 + v * v / b2;
            if (val >= 0.9 && val <= 1.1)
                sketchSetPixel(image, int32_t(x), int32_t(y), colour);
        }
}

// Both end points must be inside the image, otherwise nothing is drawn; only the thickness may
// reach over the border, where it is clipped.
EngineStatus sketchDrawLine(SketchImage* image, SketchPoint p1, SketchPoint p2, uint32_t colour, int32_t halfWidth)
{
    if (!image)
        return ENGINE_ERR_NULL_ARG;
    if (!inside(image, p1.x, p1.y) || !inside(image, p2.x, p2.y))
        return ENGINE_ERR_POINT_OUTSIDE;
    const int64_t dx = int64_t(p2.x) - p1.x, dy = int64_t(p2.y) - p1.y;
    // Steps one pixel at a time along the longer axis, which leaves no gaps. On a tie x leads,
    // also when both points are the same.
    const bool alongX = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    const int64_t n = alongX ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    const int64_t hw = std::max(halfWidth, 0);
    for (int64_t i = 0; i <= n; ++i) {
        // Position on the shorter axis rounded half away from zero.
        const int64_t num = (alongX ? dy : dx) * i;
        // From (0, 0) to (4, 2), n is 4 and i = 1 gives num = 2, so (4 + 4) / 8 = 1; i = 2 also
        // gives 1, and i = 3 and 4 give 2. Negative slopes mirror this through the sign. The n ==
        // 0 case is a single point and avoids a division by zero.
        const int64_t off = n == 0 ? 0 : (num >= 0 ? (2 * num + n) / (2 * n) : -((-2 * num + n) / (2 * n)));
        const int64_t step = n == 0 ? 0 : ((alongX ? dx : dy) < 0 ? -i : i);
        const int64_t x = alongX ? p1.x + step : p1.x + off;
        const int64_t y = alongX ? p1.y + off : p1.y + step;
        // Thickness is laid along the shorter axis rather than at right angles to the line, giving
        // 2 * hw + 1 pixels per step.
        for (int64_t k = -hw; k <= hw; ++k) {
            const int64_t px = alongX ? x : x + k, py = alongX ? y + k : y;
            if (px >= 0 && py >= 0 && px < image->width && py < image->height)
                sketchSetPixel(image, int32_t(px), int32_t(py), colour);
        }
    }
    return ENGINE_OK;
}

// Handles one plane of single bytes. Mode 1 mixes the maximum and centre of each source block,
// mode 3 averages blocks, and everything else takes the nearest sample. Modes 1 and 3 fall back to
// nearest when their size conditions are not met.
void sketchResizePlane(const uint8_t* src, int32_t srcStride, int32_t w, int32_t h, uint8_t* dst,
                       int32_t dstStride, int32_t dw, int32_t dh, int32_t mode)
{
    if (!src || !dst || w < 1 || h < 1 || dw < 1 || dh < 1)
        return;
    if (w == dw && h == dh) {
        for (int32_t y = 0; y < h; ++y)
            std::memmove(dst + int64_t(y) * dstStride, src + int64_t(y) * srcStride, size_t(w));
        return;
    }
    // True only if neither axis grows; integer further asks that both ratios are whole, so that
    // every block in mode 3 has the same size.
    const bool shrink = dw <= w && dh <= h;
    const bool integer = shrink && w % dw == 0 && h % dh == 0;
    for (int32_t y = 0; y < dh; ++y) {
        uint8_t* d = dst + int64_t(y) * dstStride;
        // Source rows sy0 up to but not including sy1 belong to this output row. Going from 10
        // rows to 4 gives 0-1, 2-4, 5-6 and 7-9, with no row lost or used twice. When enlarging,
        // the maximum keeps the span at one row at least.
        const int32_t sy0 = int32_t(int64_t(y) * h / dh), sy1 = std::max(sy0 + 1, int32_t(int64_t(y + 1) * h / dh));
        for (int32_t x = 0; x < dw; ++x) {
            const int32_t sx0 = int32_t(int64_t(x) * w / dw), sx1 = std::max(sx0 + 1, int32_t(int64_t(x + 1) * w / dw));
            if (mode == 1 && shrink) {
                int32_t mx = 0;
                for (int32_t sy = sy0; sy < sy1; ++sy)
                    for (int32_t sx = sx0; sx < sx1; ++sx)
                        mx = std::max<int32_t>(mx, src[int64_t(sy) * srcStride + sx]);
                // With an even block size the centre rounds towards the top left. A 2 x 2 block of
                // 10, 20, 30, 200 has centre 10 and maximum 200, giving 105.
                const int32_t centre = src[int64_t((sy0 + sy1 - 1) / 2) * srcStride + (sx0 + sx1 - 1) / 2];
                d[x] = uint8_t((mx + centre) / 2);
            } else if (mode == 3 && integer) {
                const int64_t n = int64_t(sx1 - sx0) * (sy1 - sy0);
                // A rounded reciprocal of the block size in 23-bit fixed point replaces a division
                // per pixel. For n = 4 it is 2097152, so a sum of 263 gives 65, the fraction being
                // dropped.
                const int64_t factor = ((int64_t(1) << 23) + n / 2) / n;
                int64_t sum = 0;
                for (int32_t sy = sy0; sy < sy1; ++sy)
                    for (int32_t sx = sx0; sx < sx1; ++sx)
                        sum += src[int64_t(sy) * srcStride + sx];
                d[x] = uint8_t(std::min<int64_t>((sum * factor) >> 23, 255));
            } else {
                d[x] = src[int64_t(int64_t(y) * h / dh) * srcStride + int64_t(x) * w / dw];
            }
        }
    }
}

// The destination must already have its planes and size; the ratio follows from the two sizes.
// Mode reaches only Grey images, the other layouts take the nearest source pixel or pair.
EngineStatus sketchScale(const SketchImage* src, SketchImage* dst, int32_t mode)
{
    if (!src || !dst)
        return ENGINE_ERR_NULL_ARG;
    const LayoutInfo li = infoOf(src->layout);
    if (src->layout != dst->layout || li.kind == Kind::None)
        return ENGINE_ERR_FORMAT;
    if (src->width < 1 || src->height < 1 || dst->width < 1 || dst->height < 1)
        return ENGINE_ERR_NULL_ARG;
    if (li.kind == Kind::Grey) {
        sketchResizePlane(src->plane[0], src->pitch[0], src->width, src->height, dst->plane[0], dst->pitch[0],
                          dst->width, dst->height, mode);
        return ENGINE_OK;
    }
    const int32_t W = dst->width, H = dst->height;
    if (li.kind == Kind::Pair422) {
        // Whole Y0 U Y1 V pairs from the nearest source pair.
        const int32_t pairs = (W + 1) / 2, srcPairs = (src->width + 1) / 2;
        for (int32_t y = 0; y < H; ++y) {
            // The order of operations matters: the division by H must yield a whole row number
            // before the pitch multiplies it, or the pointer would land in the middle of a row.
            const uint8_t* s = src->plane[0] + int64_t(y) * src->height / H * src->pitch[0];
            uint8_t* d = dst->plane[0] + int64_t(y) * dst->pitch[0];
            for (int32_t p = 0; p < pairs; ++p)
                std::memcpy(d + int64_t(p) * 4, s + int64_t(p) * srcPairs / pairs * 4, 4);
        }
        return ENGINE_OK;
    }
    // Pixels sharing a chroma sample overwrite it in turn, so the last one visited, lower right in
    // the block, decides it.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            writeSamples(dst, li, x, y,
                         sketchGetPixel(src, int32_t(int64_t(x) * src->width / W),
                                        int32_t(int64_t(y) * src->height / H)));
    return ENGINE_OK;
}

// Finds the smallest box around the pixels that differ from the background, whose top byte is
// ignored. Right and bottom are inclusive here, so add 1 to both before passing the box to
// sketchDrawRect.
EngineStatus sketchTrimBox(SketchRect* out, const SketchImage* image, uint32_t background)
{
    if (!out || !image)
        return ENGINE_ERR_NULL_ARG;
    if (infoOf(image->layout).kind != Kind::Packed3)
        return ENGINE_ERR_FORMAT;
    // Starts inside out so that the first differing pixel sets all four sides. Pixels at (3, 2)
    // and (7, 5) give {3, 2, 7, 5}.
    SketchRect box{image->width, image->height, -1, -1};
    for (int32_t y = 0; y < image->height; ++y)
        for (int32_t x = 0; x < image->width; ++x)
            if (sketchGetPixel(image, x, y) != (background & 0xFFFFFFu)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    // Still -1 means that no pixel differed; out is then left unwritten.
    if (box.right < 0)
        return ENGINE_ERR_NO_MASK;
    *out = box;
    return ENGINE_OK;
}

SketchRecord* sketchRecordInit(SketchRecord* record, int32_t a, int32_t b)
{
    if (record) {
        record->pointer = nullptr;
        record->a = a;
        record->b = b;
    }
    return record;
}

// Draws into the caller's pixels using the faces already stored in the engine. A negative
// pointRadius leaves out the landmarks and draws boxes only.
EngineStatus beautyDrawFaces(BeautyEngine* e, OffscreenImage* image, int32_t pointRadius)
{
    if (!e || !image || image->width < 1 || image->height < 1 || !image->plane[0])
        return ENGINE_ERR_NULL_ARG;
    // A borrowed view: it takes over the caller's plane pointers and must not go to sketchFree.
    SketchImage sk;
    std::memset(&sk, 0, sizeof sk);
    sk.layout = sketchLayoutOfFormat(image->format);
    const LayoutInfo li = infoOf(sk.layout);
    if (li.kind == Kind::None)
        return ENGINE_ERR_FORMAT;
    for (int32_t p = 1; p < planeCount(li); ++p)
        if (!image->plane[p])
            return ENGINE_ERR_NULL_ARG;
    sk.width = image->width;
    sk.height = image->height;
    for (int32_t p = 0; p < 4; ++p) {
        sk.plane[p] = image->plane[p];
        sk.pitch[p] = image->pitch[p];
    }
    for (int32_t f = 0; f < e->faceCount && f < BEAUTY_MAX_FACES; ++f) {
        if (pointRadius >= 0) {
            const LandmarkSet& set = e->sets[f];
            const int32_t n = std::clamp(set.count, 0, LANDMARK_SLOTS);
            for (int32_t k = 0; k < n; ++k) {
                const int32_t x = set.point[k].x, y = set.point[k].y;
                // Two pixels wide and high, so radius 0 marks a 2 x 2 block and radius 1 a 4 x 4
                // block from x - 1 to x + 2. The sums are capped because a coordinate near the
                // limit would overflow.
                const SketchRect r{x, y, int32_t(std::min<int64_t>(int64_t(x) + 2, INT32_MAX)),
                                   int32_t(std::min<int64_t>(int64_t(y) + 2, INT32_MAX))};
                sketchDrawRect(&sk, &r, 0xFFFFFFu, pointRadius);
            }
        }
        // The engine's boxes include their right and bottom edges.
        const FaceBox& b = e->boxes[f];
        // Adding 1 turns the inclusive edges into the exclusive ones sketchDrawRect expects.
        // Colour 255 sets the third sample to 255 and the other two to 0.
        const SketchRect r{b.left, b.top, int32_t(std::min<int64_t>(int64_t(b.right) + 1, INT32_MAX)),
                           int32_t(std::min<int64_t>(int64_t(b.bottom) + 1, INT32_MAX))};
        sketchDrawRect(&sk, &r, 255u, 1);
    }
    return ENGINE_OK;
}
