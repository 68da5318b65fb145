// Shape fills of the skin masker's face priors (discs, ellipses, half shapes,
// falloffs) and the 95-to-16 landmark reduction.
#include "skin_masker.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Pixel range with inclusive x0, y0 and exclusive x1, y1. When a low end reaches its high end, the
// fill loops simply do not run.
struct Square {
    int32_t x0, y0, x1, y1;
};

// Clips the square around a centre to the raster, so the pixel writes in the fill loops need no
// bounds test. The + 1 makes the upper end exclusive: centre 5 with radius 2 gives 3 to 8, which
// is pixels 3 to 7. A negative radius, or a square wholly outside the raster, gives an empty
// range.
Square clipSquare(const RasterImage* r, int32_t cx, int32_t cy, int32_t radius)
{
    Square s;
    s.x0 = std::max(cx - radius, 0);
    s.y0 = std::max(cy - radius, 0);
    s.x1 = std::min(cx + radius + 1, r->width);
    s.y1 = std::min(cy + radius + 1, r->height);
    return s;
}

// Addresses one byte per pixel and checks nothing, so x and y must already lie inside the raster.
inline uint8_t* pixelAt(RasterImage* r, int32_t x, int32_t y)
{
    return r->data + static_cast<ptrdiff_t>(y) * r->stride + x;
}

inline uint8_t clampValue(float v)
{
    // The negated test also catches NaN, such as the 0 / 0 that a zero radius can produce in
    // halfDisc, and turns it into 0 before the integer cast.
    if (!(v > 0.0f))
        return 0;
    int32_t i = static_cast<int32_t>(v);
    return static_cast<uint8_t>(i > 255 ? 255 : i);
}

inline float sqrtOf(int64_t d2)
{
    return d2 > 0 ? fastSqrt(static_cast<float>(d2)) : 0.0f;
}

inline int32_t isqrt(int64_t v)
{
    if (v <= 0)
        return 0;
    // Larger squares are held at the biggest 32-bit value. A plain cast would wrap and turn a huge
    // distance into a small one.
    if (v > 0xFFFFFFFFll)
        v = 0xFFFFFFFFll;
    return static_cast<int32_t>(intSqrtRound(static_cast<uint32_t>(v)));
}

// Geometry of an ellipse given by P0, P1, P2.
struct Ellipse {
    // Midpoint of P0 and P2, used as the centre for every distance below.
    int32_t mx, my;
    // r1 is the distance from the centre to P0 and r2 the distance to P1; a is the larger of the
    // two and b the smaller.
    int32_t r1, r2, a, b;
    // Focal points on the longer axis. They stay 0 when r1 equals r2 or either is 0, so
    // focalInside must not be called for such shapes; the ellipse fills branch off before that.
    int32_t f1x, f1y, f2x, f2y;
    int32_t x0, y0, x2, y2;
    // Value of sideOf for P1, kept as the reference sign for onP1Side.
    int32_t sideP1;
};

// Cross product of the P0-P2 line with the point: its sign tells the side and 0 means on the line.
// The products are taken unsigned so that an overflow wraps instead of being undefined.
inline int32_t sideOf(const Ellipse& e, int32_t qx, int32_t qy)
{
    return static_cast<int32_t>(static_cast<uint32_t>(qx - e.x0) * static_cast<uint32_t>(e.y2 - e.y0) -
                                static_cast<uint32_t>(qy - e.y0) * static_cast<uint32_t>(e.x2 - e.x0));
}

// The XOR is negative when the two sign bits differ, which rejects pixels across the P0-P2 line
// from P1. With a reference of 120, a pixel at 40 gives 80 and passes, while one at -40 gives a
// negative number and fails.
inline bool onP1Side(const Ellipse& e, int32_t qx, int32_t qy)
{
    return (sideOf(e, qx, qy) ^ e.sideP1) >= 1;
}

// Takes P0, P1, P2 as x, y pairs, with P0 and P2 as the ends of one axis and P1 as an end of the
// other. For (0,10), (10,4), (20,10) the centre is (10,10), r1 is 10, r2 is 6 and the foci are
// (2,10) and (18,10).
Ellipse ellipseOf(const int32_t p[6])
{
    Ellipse e{};
    e.x0 = p[0];
    e.y0 = p[1];
    e.x2 = p[4];
    e.y2 = p[5];
    // Integer division drops the half, so an odd span puts the centre up to half a pixel off. P1's
    // radius is measured from this rounded centre too.
    e.mx = (p[0] + p[4]) / 2;
    e.my = (p[1] + p[5]) / 2;
    const int64_t d0x = p[0] - e.mx, d0y = p[1] - e.my;
    const int64_t d1x = p[2] - e.mx, d1y = p[3] - e.my;
    e.r1 = isqrt(d0x * d0x + d0y * d0y);
    e.r2 = isqrt(d1x * d1x + d1y * d1y);
    e.a = std::max(e.r1, e.r2);
    e.b = std::min(e.r1, e.r2);
    e.sideP1 = sideOf(e, p[2], p[3]);
    if (e.r1 != e.r2 && e.r1 > 0 && e.r2 > 0) {
        // The foci lie sqrt(a*a - b*b) from the centre towards the end of the longer axis, so the
        // offset is scaled from P1 here and from P0 in the other branch. With radii 10 and 6 the
        // distance is 8.
        if (e.r2 > e.r1) {
            const int32_t c = isqrt(int64_t(e.r2) * e.r2 - int64_t(e.r1) * e.r1);
            const int32_t ox = static_cast<int32_t>(d1x * c / e.r2), oy = static_cast<int32_t>(d1y * c / e.r2);
            e.f1x = e.mx + ox;
            e.f1y = e.my + oy;
            e.f2x = e.mx - ox;
            e.f2y = e.my - oy;
        } else {
            const int32_t c = isqrt(int64_t(e.r1) * e.r1 - int64_t(e.r2) * e.r2);
            const int32_t ox = static_cast<int32_t>(d0x * c / e.r1), oy = static_cast<int32_t>(d0y * c / e.r1);
            e.f1x = e.mx + ox;
            e.f1y = e.my + oy;
            e.f2x = e.mx - ox;
            e.f2y = e.my - oy;
        }
    }
    return e;
}

// A point is inside when its distances to the two foci add up to at most 2 * a. In the example at
// ellipseOf, (10,4) is 10 from each focus, and 20 <= 20 accepts it. Each distance is a whole
// number, so the rim is only pixel-accurate.
inline bool focalInside(const Ellipse& e, int32_t x, int32_t y)
{
    const int64_t ax = x - e.f1x, ay = y - e.f1y, bx = x - e.f2x, by = y - e.f2y;
    return int64_t(isqrt(ax * ax + ay * ay)) + isqrt(bx * bx + by * by) <= 2 * int64_t(e.a);
}

// Paints the part of the disc around the P0-P2 midpoint that lies on P1's side. P1 only picks the
// side; the radius comes from P0. The box is tracked only with falloff, and may be null.
[[nodiscard]] EngineStatus halfDisc(RasterImage* r, const int32_t pts[6], int32_t value, bool falloff, int32_t box[4])
{
    if (!r || !pts)
        return SKIN_ERR_NULL;
    const Ellipse e = ellipseOf(pts);
    const int32_t rad = e.r1;
    const Square s = clipSquare(r, e.mx, e.my, rad);
    // The box starts at the centre and only grows, so it covers the centre even if no pixel is
    // painted.
    int32_t bx0 = e.mx, by0 = e.my, bx1 = e.mx, by1 = e.my;
    for (int32_t y = s.y0; y < s.y1; ++y)
        for (int32_t x = s.x0; x < s.x1; ++x) {
            const int64_t dx = x - e.mx, dy = y - e.my;
            const int64_t d2 = dx * dx + dy * dy;
            if (d2 > int64_t(rad) * rad || !onP1Side(e, x, y))
                continue;
            // The value fades linearly from full at the centre to 40 percent at the rim: 200
            // becomes about 140 halfway out and about 80 at the edge.
            if (falloff) {
                *pixelAt(r, x, y) = clampValue(float(value) * (1.0f - sqrtOf(d2) * 0.6f / float(rad)));
                bx0 = std::min(bx0, x);
                by0 = std::min(by0, y);
                bx1 = std::max(bx1, x);
                by1 = std::max(by1, y);
            } else {
                *pixelAt(r, x, y) = static_cast<uint8_t>(value);
            }
        }
    if (box) {
        box[0] = bx0;
        box[1] = by0;
        // The + 1 turns the last painted column into an exclusive end, kept within the raster
        // width.
        box[2] = std::min(bx1 + 1, r->width);
        box[3] = std::min(by1 + 1, r->height);
    }
    return ENGINE_OK;
}

} // namespace

// The rim counts as inside, so radius 0 paints exactly one pixel when the centre is on the raster.
EngineStatus fillDisc(RasterImage* r, const int32_t c[2], int32_t radius, int32_t value)
{
    if (!r || !c)
        return SKIN_ERR_NULL;
    const Square s = clipSquare(r, c[0], c[1], radius);
    const int64_t r2 = int64_t(radius) * radius;
    for (int32_t y = s.y0; y < s.y1; ++y)
        for (int32_t x = s.x0; x < s.x1; ++x) {
            const int64_t dx = x - c[0], dy = y - c[1];
            if (dx * dx + dy * dy <= r2)
                *pixelAt(r, x, y) = static_cast<uint8_t>(value);
        }
    return ENGINE_OK;
}

// The disc around c decides which pixels are written, while brightness falls with distance from p.
// With value 200 and radius 10, a pixel 5 away from p gets about 100. One inside the disc but 10
// or more from p is overwritten with 0, not left alone.
EngineStatus fillDiscFalloff(RasterImage* r, const int32_t c[2], const int32_t p[2], int32_t radius, int32_t value)
{
    if (!r || !c || !p)
        return SKIN_ERR_NULL;
    const Square s = clipSquare(r, c[0], c[1], radius);
    const int64_t r2 = int64_t(radius) * radius;
    for (int32_t y = s.y0; y < s.y1; ++y)
        for (int32_t x = s.x0; x < s.x1; ++x) {
            const int64_t dx = x - c[0], dy = y - c[1];
            if (dx * dx + dy * dy > r2)
                continue;
            const int64_t px = x - p[0], py = y - p[1];
            const int64_t d2 = px * px + py * py;
            float f;
            // A zero radius would divide by zero, so it is handled apart: only a pixel that
            // coincides with p keeps the value.
            if (radius > 0)
                f = 1.0f - sqrtOf(d2) / float(radius);
            else
                f = d2 == 0 ? 1.0f : 0.0f;
            *pixelAt(r, x, y) = clampValue(float(value) * f);
        }
    return ENGINE_OK;
}

// Like fillDiscFalloff, but the farther of a and b sets the brightness, so a pixel is bright only
// when it is near both points.
EngineStatus fillDiscFalloffPair(RasterImage* r, const int32_t c[2], const int32_t a[2], const int32_t b[2],
                                 int32_t radius, int32_t value)
{
    if (!r || !c || !a || !b)
        return SKIN_ERR_NULL;
    const Square s = clipSquare(r, c[0], c[1], radius);
    const int64_t r2 = int64_t(radius) * radius;
    for (int32_t y = s.y0; y < s.y1; ++y)
        for (int32_t x = s.x0; x < s.x1; ++x) {
            const int64_t dx = x - c[0], dy = y - c[1];
            if (dx * dx + dy * dy > r2)
                continue;
            const int64_t ax = x - a[0], ay = y - a[1], bx = x - b[0], by = y - b[1];
            const float d = std::max(sqrtOf(ax * ax + ay * ay), sqrtOf(bx * bx + by * by));
            const float f = radius > 0 ? 1.0f - d / float(radius) : (d == 0.0f ? 1.0f : 0.0f);
            *pixelAt(r, x, y) = clampValue(float(value) * f);
        }
    return ENGINE_OK;
}

// Common path of fillEllipse and fillHalfEllipse. A zero radius draws nothing and still succeeds;
// equal radii go to the disc fills, because ellipseOf sets no foci for them.
[[nodiscard]] static EngineStatus ellipseFill(RasterImage* r, const int32_t pts[6], int32_t value, bool half)
{
    if (!r || !pts)
        return SKIN_ERR_NULL;
    const Ellipse e = ellipseOf(pts);
    if (e.r1 == 0 || e.r2 == 0)
        return ENGINE_OK;
    if (e.r1 == e.r2) {
        if (half)
            return halfDisc(r, pts, value, false, nullptr);
        const int32_t c[2] = {e.mx, e.my};
        return fillDisc(r, c, e.r1, value);
    }
    const Square s = clipSquare(r, e.mx, e.my, e.a);
    const int64_t a2 = int64_t(e.a) * e.a, b2 = int64_t(e.b) * e.b;
    for (int32_t y = s.y0; y < s.y1; ++y)
        for (int32_t x = s.x0; x < s.x1; ++x) {
            if (half && !onP1Side(e, x, y))
                continue;
            const int64_t dx = x - e.mx, dy = y - e.my;
            const int64_t d2 = dx * dx + dy * dy;
            // Pixels within the short radius are accepted without the two square roots of
            // focalInside, and those beyond the long radius are dropped. Only the ring between
            // needs the focal test.
            const bool inner = half ? d2 < b2 : d2 <= b2;
            if (inner || (d2 <= a2 && focalInside(e, x, y)))
                *pixelAt(r, x, y) = static_cast<uint8_t>(value);
        }
    return ENGINE_OK;
}

EngineStatus fillEllipse(RasterImage* r, const int32_t pts[6], int32_t value)
{
    return ellipseFill(r, pts, value, false);
}

EngineStatus fillHalfEllipse(RasterImage* r, const int32_t pts[6], int32_t value)
{
    return ellipseFill(r, pts, value, true);
}

EngineStatus fillHalfDisc(RasterImage* r, const int32_t pts[6], int32_t value)
{
    return halfDisc(r, pts, value, false, nullptr);
}

EngineStatus fillHalfDiscFalloff(RasterImage* r, const int32_t pts[6], int32_t value, int32_t box[4])
{
    return halfDisc(r, pts, value, true, box);
}

// Half ellipse with the fade of halfDisc, measured against the long radius, so 40 percent is
// reached only at the ends of the long axis.
EngineStatus fillHalfEllipseFalloff(RasterImage* r, const int32_t pts[6], int32_t value, int32_t box[4])
{
    if (!r || !pts)
        return SKIN_ERR_NULL;
    const Ellipse e = ellipseOf(pts);
    if (e.r1 == 0 || e.r2 == 0) {
        // Nothing drawn: the caller gets an empty box rather than stale values.
        if (box)
            box[0] = box[1] = box[2] = box[3] = 0;
        return ENGINE_OK;
    }
    if (e.r1 == e.r2)
        return halfDisc(r, pts, value, true, box);
    const Square s = clipSquare(r, e.mx, e.my, e.a);
    const int64_t a2 = int64_t(e.a) * e.a, b2 = int64_t(e.b) * e.b;
    int32_t bx0 = e.mx, by0 = e.my, bx1 = e.mx, by1 = e.my;
    for (int32_t y = s.y0; y < s.y1; ++y)
        for (int32_t x = s.x0; x < s.x1; ++x) {
            if (!onP1Side(e, x, y))
                continue;
            const int64_t dx = x - e.mx, dy = y - e.my;
            const int64_t d2 = dx * dx + dy * dy;
            bool write = false;
            if (d2 < b2) {
                write = true;
            } else if (d2 <= a2) {
                write = focalInside(e, x, y);
            } else {
                continue;
            }
            // The box grows for each pixel on P1's side within the long radius, even if the focal
            // test then leaves it unpainted. It can therefore be larger than the painted area.
            bx0 = std::min(bx0, x);
            by0 = std::min(by0, y);
            bx1 = std::max(bx1, x);
            by1 = std::max(by1, y);
            if (write)
                *pixelAt(r, x, y) = clampValue(float(value) * (1.0f - sqrtOf(d2) * 0.6f / float(e.a)));
        }
    if (box) {
        box[0] = bx0;
        box[1] = by0;
        box[2] = std::min(bx1 + 1, r->width);
        box[3] = std::min(by1 + 1, r->height);
    }
    return ENGINE_OK;
}

// Copies 15 chosen points and makes the sixteenth from two others, then limits all of them to the
// image. src and dst hold x, y pairs, so dst needs room for 32 values.
EngineStatus landmarks95To16(const int32_t* src, int32_t* dst, int32_t width, int32_t height)
{
    if (!src || !dst)
        return SKIN_ERR_NULL;
    static const int kSlots[15] = {39, 19, 24, 45, 51, 29, 34, 57, 75, 78, 81, 84, 3, 15, 9};
    // Results are gathered locally and copied at the end, so dst may overlap src.
    int32_t out[32];
    for (int k = 0; k < 15; ++k) {
        out[2 * k] = src[2 * kSlots[k]];
        out[2 * k + 1] = src[2 * kSlots[k] + 1];
    }
    // The last point is the midpoint of source points 70 and 67.
    out[30] = (src[2 * 70] + src[2 * 67]) / 2;
    out[31] = (src[2 * 70 + 1] + src[2 * 67 + 1]) / 2;
    for (int k = 0; k < 16; ++k) {
        int32_t& x = out[2 * k];
        int32_t& y = out[2 * k + 1];
        // Limits x to 0..width - 1; a width of 0 or 1 gives 0 and never a negative coordinate.
        x = x < width ? std::max(x, 0) : (width > 1 ? width - 1 : 0);
        y = y < height ? std::max(y, 0) : (height > 1 ? height - 1 : 0);
    }
    std::copy(out, out + 32, dst);
    return ENGINE_OK;
}

// Even-odd scanline fill: each row collects its edge crossings, sorts them and paints between
// pairs. Missing input or an empty point list counts as success with nothing drawn. Writes are
// limited by box alone, so box must lie inside buf.
EngineStatus fillPolygon(uint8_t* buf, int32_t stride, const int32_t box[4], const int32_t* pts, int32_t count,
                         int32_t value)
{
    if (!buf || !box || !pts || count < 1)
        return ENGINE_OK;
    std::vector<int32_t> xs;
    xs.reserve(static_cast<size_t>(count));
    for (int32_t y = box[1]; y < box[3]; ++y) {
        xs.clear();
        for (int32_t i = 0; i < count; ++i) {
            // The previous vertex wraps to the last one for i = 0, which closes the polygon
            // without a repeated point.
            const int32_t j = i == 0 ? count - 1 : i - 1;
            const int32_t xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
            // The strict test on both ends counts a vertex shared by two edges once, so crossings
            // pair up. The rectangle (2,2), (6,2), (6,5), (2,5) crosses row 3 at 2 and 6 and
            // paints x = 2 to 5. The two ends differ in y here, so the division cannot be by zero.
            if ((yi < y) != (yj < y))
                xs.push_back(xi + static_cast<int32_t>(int64_t(xj - xi) * (y - yi) / (yj - yi)));
            else if (y == 0 && yi == yj)
                xs.push_back(xi);
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2) {
            int32_t a = xs[k], b = xs[k + 1];
            // Crossings are sorted, so once one starts past the box all later pairs do too.
            if (a >= box[2])
                break;
            if (b <= box[0])
                continue;
            a = std::max(a, box[0]);
            b = std::min(b, box[2]);
            uint8_t* row = buf + static_cast<ptrdiff_t>(y) * stride;
            for (int32_t x = a; x < b; ++x)
                row[x] = static_cast<uint8_t>(value);
        }
    }
    return ENGINE_OK;
}

// Finds pixels equal to value with at least one of four neighbours different, and draws a cross
// with arms of r pixels on each in dst. The range must stay r >= 1 pixels from every border, since
// neighbours and arms are not bounds-checked. src and dst must be separate buffers, or fresh marks
// would disturb the neighbour tests.
[[nodiscard]] static EngineStatus boundaryCrosses(const MaskPlane* src, MaskPlane* dst, int32_t x0, int32_t y0,
                                                  int32_t x1, int32_t y1, int32_t r, int32_t value, int32_t mark)
{
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* row = src->data + static_cast<ptrdiff_t>(y) * src->stride;
        for (int32_t x = x0; x < x1; ++x) {
            if (row[x] != value)
                continue;
            const bool edge = row[x - 1] != value || row[x + 1] != value || row[x - src->stride] != value ||
                              row[x + src->stride] != value;
            if (!edge)
                continue;
            for (int32_t k = -r; k <= r; ++k) {
                dst->data[static_cast<ptrdiff_t>(y) * dst->stride + x + k] = static_cast<uint8_t>(mark);
                dst->data[static_cast<ptrdiff_t>(y + k) * dst->stride + x] = static_cast<uint8_t>(mark);
            }
        }
    }
    return ENGINE_OK;
}

EngineStatus maskBoundaryCrosses(const MaskPlane* src, MaskPlane* dst, int32_t r, int32_t value, int32_t mark)
{
    if (!src || !dst || !src->data || !dst->data)
        return SKIN_ERR_NULL;
    // Both planes must match in size, and each side must exceed 2 * r + 1 so the inset range is
    // not empty: r = 2 needs at least 6 pixels.
    if (r < 1 || 2 * r + 1 >= src->width || 2 * r + 1 >= src->height || dst->width != src->width ||
        dst->height != src->height)
        return SKIN_ERR_ARG;
    for (int32_t y = 0; y < dst->height; ++y)
        std::fill_n(dst->data + static_cast<ptrdiff_t>(y) * dst->stride, dst->width, uint8_t(0));
    return boundaryCrosses(src, dst, r, r, src->width - r, src->height - r, r, value, mark);
}

// Unlike maskBoundaryCrosses it does not clear dst, so marks add to what is there. Arms may reach
// r pixels outside the box.
EngineStatus maskBoundaryCrossesInBox(const MaskPlane* src, MaskPlane* dst, const int32_t box[4], int32_t r,
                                      int32_t value, int32_t mark)
{
    if (!src || !dst || !box || !src->data || !dst->data)
        return SKIN_ERR_NULL;
    if (r < 1 || dst->stride != src->stride || dst->width != src->width || dst->height != src->height)
        return SKIN_ERR_ARG;
    // The box is cut back to the r-pixel inset that boundaryCrosses relies on; a box outside it
    // gives an empty range and marks nothing.
    const int32_t x0 = std::max(box[0], r), y0 = std::max(box[1], r);
    const int32_t x1 = std::min(box[2], src->width - r), y1 = std::min(box[3], src->height - r);
    return boundaryCrosses(src, dst, x0, y0, x1, y1, r, value, mark);
}
