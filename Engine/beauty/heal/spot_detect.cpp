// Blemish detection: normalised face planes, landmark exclusions, edge and
// candidate maps, dark-pit template scores, peak growth and blob tests.
#include "spot_detect.h"

#include "spot_common.h"
#include "spot_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// Geometry helpers
// ---------------------------------------------------------------------------

int32_t pointDistL1(LandmarkPoint p, LandmarkPoint q) { return std::abs(p.x - q.x) + std::abs(p.y - q.y); }

// The cast drops the fraction, so adding 0.5 first rounds non-negative values to the nearest
// integer: 2.4 gives 2 and 2.5 gives 3.
static int32_t roundHalf(float v) { return int32_t(v + 0.5f); }

// Yields the two points on the perpendicular bisector of p0-p1 that lie width / 2 either side of
// its midpoint. Which side q1 falls on depends on the slope: left for a vertical segment, smaller
// y for a horizontal one, larger y for a slanted one. Callers therefore have to use the pair
// symmetrically, as the quads a, q1, b, q2 in clearFaceParts do.
void spotQuadFromSegment(LandmarkPoint p0, LandmarkPoint p1, int32_t width, LandmarkPoint* q1, LandmarkPoint* q2)
{
    const LandmarkPoint M{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
    const int32_t r = width / 2;
    // Vertical and horizontal segments are taken out first because the general case divides by the
    // x difference and by the slope k. Two identical points also end here and are treated as
    // vertical.
    if (p0.x == p1.x) {
        *q1 = {M.x - r, M.y};
        *q2 = {M.x + r, M.y};
        return;
    }
    if (p0.y == p1.y) {
        *q1 = {M.x, M.y - r};
        *q2 = {M.x, M.y + r};
        return;
    }
    // The segment lies on y = k*x + b and its bisector on y = -x/k + bp. Shifting the first line
    // by r at right angles moves it vertically by o = r * sqrt(k*k + 1), and each result is where
    // a shifted line meets the bisector. For (0,0)-(8,8) with width 4, o is 2.83, x1 is 2.59 and
    // x2 is 5.41, which gives q1 = (3,6) and q2 = (5,2).
    const float k = float(p0.y - p1.y) / float(p0.x - p1.x);
    const float b = float(M.y) - float(M.x) * k;
    const float bp = float(M.y) + float(M.x) / k;
    const float o = float(double(r) * std::sqrt(double(k) * double(k) + 1.0));
    const float den = -1.0f / k - k;
    const float x1 = -(bp - b - o) / den;
    const float x2 = -(bp - b + o) / den;
    // x is rounded first and y is then computed from the rounded x, so the point stays on the
    // shifted line rather than on the bisector.
    const int32_t rx1 = roundHalf(x1), rx2 = roundHalf(x2);
    *q1 = {rx1, roundHalf(float(rx1) * k + b + o)};
    *q2 = {rx2, roundHalf(k * float(rx2) + b - o)};
}

// Draws both end points inclusively. The loop ranges are clipped to the plane, so end points far
// outside cost no extra steps, and put() rejects whatever still falls outside on the other axis.
void planeDrawLine(uint8_t* plane, int32_t stride, int32_t w, int32_t h, uint8_t value, LandmarkPoint p,
                   LandmarkPoint q)
{
    auto put = [&](int32_t x, int32_t y) {
        if (x >= 0 && y >= 0 && x < w && y < h)
            plane[int64_t(y) * stride + x] = value;
    };
    if (p.x == q.x) {
        for (int32_t y = std::max(std::min(p.y, q.y), 0); y <= std::min(std::max(p.y, q.y), h - 1); ++y)
            put(p.x, y);
        return;
    }
    if (p.y == q.y) {
        for (int32_t x = std::max(std::min(p.x, q.x), 0); x <= std::min(std::max(p.x, q.x), w - 1); ++x)
            put(x, p.y);
        return;
    }
    const float k = float(p.y - q.y) / float(p.x - q.x);
    const float b = float(p.y) - float(p.x) * k;
    // Stepping along the axis with the larger extent leaves no gaps, which planeFillPolygon relies
    // on to find an edge pixel in each row. From (0,0) to (4,2) k is 0.5 and the rows drawn are 0,
    // 0, 1, 1, 2.
    if (std::fabs(k) < 1.0f) {
        for (int32_t x = std::max(std::min(p.x, q.x), 0); x <= std::min(std::max(p.x, q.x), w - 1); ++x)
            put(x, int32_t(float(x) * k + b));
    } else {
        for (int32_t y = std::max(std::min(p.y, q.y), 0); y <= std::min(std::max(p.y, q.y), h - 1); ++y)
            put(int32_t((float(y) - b) / k), y);
    }
}

// Draws the outline and then fills each row between its outermost pixels of that value. A concave
// outline is therefore filled across its notches, and pixels inside the bounding box that already
// held the value before the call count as outline too. One point sets one pixel and two points
// give just a line.
void planeFillPolygon(uint8_t* plane, int32_t stride, int32_t w, int32_t h, const LandmarkPoint* pts, int32_t n,
                      uint8_t value)
{
    if (n < 1)
        return;
    if (n == 1) {
        if (pts[0].x >= 0 && pts[0].y >= 0 && pts[0].x < w && pts[0].y < h)
            plane[int64_t(pts[0].y) * stride + pts[0].x] = value;
        return;
    }
    // The closing edge from the last point back to the first; the loop below draws only
    // consecutive pairs.
    planeDrawLine(plane, stride, w, h, value, pts[0], pts[n - 1]);
    if (n == 2)
        return;
    for (int32_t i = 0; i + 1 < n; ++i)
        planeDrawLine(plane, stride, w, h, value, pts[i], pts[i + 1]);
    int32_t minX = pts[0].x, maxX = pts[0].x, minY = pts[0].y, maxY = pts[0].y;
    for (int32_t i = 1; i < n; ++i) {
        minX = std::min(minX, pts[i].x);
        maxX = std::max(maxX, pts[i].x);
        minY = std::min(minY, pts[i].y);
        maxY = std::max(maxY, pts[i].y);
    }
    // The scan stays inside the outline's bounding box so that equal values elsewhere in the row
    // don't stretch the span.
    const int32_t l = std::max(minX, 0), r = std::min(maxX, w - 1);
    for (int32_t y = std::max(minY, 0); y <= std::min(maxY, h - 1); ++y) {
        uint8_t* row = plane + int64_t(y) * stride;
        int32_t first = -1, last = -1;
        for (int32_t x = l; x <= r; ++x)
            if (row[x] == value) {
                first = x;
                break;
            }
        for (int32_t x = r; x >= l; --x)
            if (row[x] == value) {
                last = x;
                break;
            }
        // No pixel of this value in the row, so there is no span to fill.
        if (first < 0)
            continue;
        // The fill runs one pixel past the last outline pixel, clamped to the plane, so a shape
        // can be one column wider on the right than its points.
        for (int32_t x = first; x <= std::min(last + 1, w - 1); ++x)
            row[x] = value;
    }
}

// The distance test is strict, so a radius of 0 sets nothing and a radius of 1 sets the centre
// alone. That is also why the half-open loop bounds lose no pixel: those exactly r away are
// excluded anyway.
void planeFillDisc(uint8_t* plane, int32_t stride, int32_t w, int32_t h, LandmarkPoint c, int32_t r, uint8_t value)
{
    for (int32_t y = std::max(c.y - r, 0); y < std::min(c.y + r, h); ++y)
        for (int32_t x = std::max(c.x - r, 0); x < std::min(c.x + r, w); ++x) {
            const int64_t dx = x - c.x, dy = y - c.y;
            if (dx * dx + dy * dy < int64_t(r) * r)
                plane[int64_t(y) * stride + x] = value;
        }
}

// The differences are taken as 64-bit values so that their squares cannot overflow before the
// conversion to float.
static float distF(int64_t dx, int64_t dy) { return fastSqrtSafe(float(dx * dx + dy * dy)); }

// q[0] and q[2] are the ends of one axis, q[1] and q[3] the ends of the other; the axes may be
// rotated. A pixel belongs to the ellipse when its distances to the two foci add up to at most the
// long axis.
void planeFillEllipse(uint8_t* plane, int32_t stride, int32_t w, int32_t h, const LandmarkPoint q[4], uint8_t value)
{
    const int32_t a = int32_t(distF(q[0].x - q[2].x, q[0].y - q[2].y) * 0.5f);
    const int32_t b = int32_t(distF(q[1].x - q[3].x, q[1].y - q[3].y) * 0.5f);
    // A first axis shorter than 2 pixels draws nothing. Past this point the larger half axis A is
    // at least 1, so the divisions by A below are defined.
    if (a == 0)
        return;
    if (a == b) {
        planeFillDisc(plane, stride, w, h, {(q[0].x + q[2].x) / 2, (q[0].y + q[2].y) / 2}, a, value);
        return;
    }
    const LandmarkPoint& e0 = a > b ? q[0] : q[1];
    const LandmarkPoint& e1 = a > b ? q[2] : q[3];
    const int32_t A = std::max(a, b), B = std::min(a, b);
    const LandmarkPoint M{(e0.x + e1.x) / 2, (e0.y + e1.y) / 2};
    // The foci sit c = sqrt(A*A - B*B) from the centre along the long axis. With half axes 5 and
    // 3, c is 4, so each focus is 4/5 of the way from the centre to an axis end.
    const int32_t c = int32_t(fastSqrtSafe(float(int64_t(A) * A - int64_t(B) * B)));
    const LandmarkPoint F1{M.x + int32_t(int64_t(e0.x - M.x) * c / A), M.y + int32_t(int64_t(e0.y - M.y) * c / A)};
    const LandmarkPoint F2{M.x + int32_t(int64_t(e1.x - M.x) * c / A), M.y + int32_t(int64_t(e1.y - M.y) * c / A)};
    // The long half axis bounds the search in both directions because the ellipse can point any
    // way.
    for (int32_t y = std::max(M.y - A, 0); y < std::min(M.y + A, h); ++y)
        for (int32_t x = std::max(M.x - A, 0); x < std::min(M.x + A, w); ++x)
            if (distF(x - F1.x, y - F1.y) + distF(x - F2.x, y - F2.y) <= float(2 * A))
                plane[int64_t(y) * stride + x] = value;
}

// ---------------------------------------------------------------------------
// Planes
// ---------------------------------------------------------------------------

void spotFaceBox(int32_t out[4], const int32_t box[4], int32_t imageWidth, int32_t imageHeight, int32_t s)
{
    // The margin m is about a tenth of the box width and is used on all four sides, whatever the
    // height. For a width of 400 the shifted product is 565, half of it is 282, less 200 leaves
    // 82, and m is 41.
    const int64_t w = int64_t(box[2]) - box[0];
    const int64_t m = (((w * 92668) >> 16) / 2 - w / 2) / 2;
    // The grid is four mask pixels wide in image pixels, so the left and top edges divide exactly
    // by the mask scale s. With s = 4 a left edge of 100 and margin 41 goes from 59 down to 48,
    // and a right edge of 500 goes from 541 up to 544. Right and bottom are clamped to the image
    // last, so there they may leave the grid.
    const int64_t g = 4 * int64_t(std::max(s, 1));
    const int64_t l = (std::max<int64_t>(box[0] - m, 0) / g) * g;
    const int64_t t = (std::max<int64_t>(box[1] - m, 0) / g) * g;
    const int64_t r = std::min<int64_t>(imageWidth, ((std::min<int64_t>(box[2] + m, imageWidth) + g - 1) / g) * g);
    const int64_t b = std::min<int64_t>(imageHeight, ((std::min<int64_t>(box[3] + m, imageHeight) + g - 1) / g) * g);
    out[0] = int32_t(l);
    out[1] = int32_t(t);
    out[2] = int32_t(r);
    out[3] = int32_t(b);
}

// The threshold itself counts as background: with 50, a value of 50 becomes 0 and 51 becomes 255.
void spotBinarize(const uint8_t* src, int32_t srcStride, int32_t w, int32_t h, uint8_t* dst, int32_t dstStride,
                  int32_t threshold)
{
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            dst[int64_t(y) * dstStride + x] = src[int64_t(y) * srcStride + x] > threshold ? 255 : 0;
}

void spotPlaneResample(const uint8_t* src, int32_t srcStride, int32_t srcW, int32_t srcH, uint8_t* dst,
                       int32_t dstStride, int32_t W, int32_t H)
{
    // The steps are 16.16 fixed point and rounded down, so the last sample stays below srcW and
    // srcH. Shrinking 600 columns to 300 gives a step of 2.0 and reads columns 0, 2, 4 and so on.
    // W and H must be at least 1.
    const int64_t fx = (int64_t(srcW) << 16) / W, fy = (int64_t(srcH) << 16) / H;
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* row = src + ((int64_t(y) * fy) >> 16) * srcStride;
        for (int32_t x = 0; x < W; ++x)
            dst[int64_t(y) * dstStride + x] = row[(int64_t(x) * fx) >> 16];
    }
}

EngineStatus spotLumaResample(const EngineImage* view, uint8_t* dst, int32_t dstStride, int32_t W, int32_t H)
{
    if (!view || !dst || W < 1 || H < 1)
        return ENGINE_ERR_NULL_ARG;
    const LayoutCode l = view->layout;
    switch (l) {
    case LAYOUT_YUV444P:
    case LAYOUT_I422:
    case LAYOUT_NV16:
    case LAYOUT_I420:
    case LAYOUT_NV12:
    case LAYOUT_NV21: {
        // The plane pointers are worked out on a copy, so the caller's const view is not altered.
        EngineImage v = *view;
        EngineStatus st = imageLayoutPlanes(&v);
        if (st != ENGINE_OK)
            return st;
        if (!v.plane[0])
            return ENGINE_ERR_NULL_ARG;
        spotPlaneResample(v.plane[0], v.pitch[0], v.width, v.height, dst, dstStride, W, H);
        return ENGINE_OK;
    }
    case LAYOUT_YUY2:
    case LAYOUT_UYVY:
    case LAYOUT_Y1VY0U: {
        if (!view->data)
            return ENGINE_ERR_NULL_ARG;
        const int64_t fx = (int64_t(view->width) << 16) / W, fy = (int64_t(view->height) << 16) / H;
        for (int32_t y = 0; y < H; ++y) {
            const int32_t sy = int32_t((int64_t(y) * fy) >> 16);
            const uint8_t* row = view->data + int64_t(sy) * view->pitch[0];
            for (int32_t x = 0; x < W; ++x) {
                const int32_t sx = int32_t((int64_t(x) * fx) >> 16);
                // The packed layouts have no separate luma plane. YUY2 keeps luma in the even
                // bytes and UYVY in the odd ones; for the third layout it is taken from bits 16 to
                // 23 of the pixel value.
                uint8_t v;
                if (l == LAYOUT_YUY2)
                    v = row[2 * sx];
                else if (l == LAYOUT_UYVY)
                    v = row[2 * sx + 1];
                else
                    v = uint8_t(imageGetPixel(view, sx, sy) >> 16);
                dst[int64_t(y) * dstStride + x] = v;
            }
        }
        return ENGINE_OK;
    }
    default:
        return ENGINE_ERR_FORMAT;
    }
}

// Compares the midpoints of the two eyes. If they lie mainly side by side the result is 1 with eye
// 1 on the left and 4 otherwise; if mainly one above the other, 2 with eye 1 on top and 3
// otherwise. Midpoints (100,200) and (180,210) give 1. Sets with fewer than 16 points count as
// upright.
int32_t spotOrientation(const LandmarkRef* set)
{
    if (!set || !set->points || set->count <= 15)
        return 1;
    const LandmarkPoint* p = set->points;
    const LandmarkPoint e1{(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2};
    const LandmarkPoint e2{(p[2].x + p[3].x) / 2, (p[2].y + p[3].y) / 2};
    if (std::abs(e2.y - e1.y) <= std::abs(e2.x - e1.x))
        return e1.x < e2.x ? 1 : 4;
    return e1.y < e2.y ? 2 : 3;
}

void spotMapFree(memCtx ctx, SpotMap* map)
{
    if (!map)
        return;
    memFree(ctx, map->labels);
    memFree(ctx, map->cost);
    // Clearing the whole struct drops the freed pointers, so calling this again on the same map
    // does not free them twice.
    std::memset(map, 0, sizeof(*map));
}

// ---------------------------------------------------------------------------
// Detection
// ---------------------------------------------------------------------------

static bool inside(LandmarkPoint p, int32_t W, int32_t H) { return p.x >= 0 && p.y >= 0 && p.x < W && p.y < H; }

// Clears the eyes, brows, mouth, nose and the area below the chin of one
// normalised landmark set from the skin plane.
[[nodiscard]] static EngineStatus clearFaceParts(uint8_t* skin, int32_t stride, int32_t W, int32_t H,
                                                 const LandmarkPoint* p)
{
    // Each eye becomes a rhombus with the corners as its long diagonal. The width passed is half
    // the corner distance and is halved again inside, so a level eye 40 pixels long reaches 10
    // pixels up and 10 down.
    for (int32_t e = 0; e < 2; ++e) {
        const LandmarkPoint a = p[2 * e], b = p[2 * e + 1];
        LandmarkPoint q1, q2;
        spotQuadFromSegment(a, b, pointDistL1(a, b) / 2, &q1, &q2);
        // An eye shape that leaves the plane ends the call with an error. Parts cleared before
        // that stay cleared, so the skin plane is not usable afterwards.
        if (!inside(q1, W, H) || !inside(q2, W, H))
            return ENGINE_ERR_DEPTH;
        const LandmarkPoint quad[4] = {a, q1, b, q2};
        planeFillPolygon(skin, stride, W, H, quad, 4, 0);
    }
    for (int32_t e = 0; e < 2; ++e) {
        const LandmarkPoint a = p[4 + 2 * e], b = p[5 + 2 * e];
        // The brow line is lengthened by a quarter at both ends and then widened by a quarter of
        // the new length to either side; (qy, -qx) is the perpendicular of (qx, qy). A level brow
        // from x = 100 to 140 at y = 50 becomes x 90 to 150 and y 35 to 65.
        const int32_t ex = (b.x - a.x) / 4, ey = (b.y - a.y) / 4;
        const LandmarkPoint A{a.x - ex, a.y - ey}, E{b.x + ex, b.y + ey};
        const int32_t qx = (E.x - A.x) / 4, qy = (E.y - A.y) / 4;
        LandmarkPoint quad[4] = {{A.x + qy, A.y - qx}, {E.x + qy, E.y - qx}, {E.x - qy, E.y + qx}, {A.x - qy, A.y + qx}};
        // Brow corners are pulled back into the plane instead of being rejected like the eyes, so
        // a brow near the border is still cleared.
        for (LandmarkPoint& q : quad) {
            q.x = std::min(std::max(q.x, 0), W - 1);
            q.y = std::min(std::max(q.y, 0), H - 1);
        }
        planeFillPolygon(skin, stride, W, H, quad, 4, 0);
    }
    // Points 8 to 11 already run around the mouth (corner, upper lip, corner, lower lip), so they
    // can be filled as a polygon unsorted.
    planeFillPolygon(skin, stride, W, H, p + 8, 4, 0);
    // The nose ellipse is centred on the nose point and runs parallel to the mouth, a third of the
    // mouth's width to each side. With a level mouth 60 wide its half axes are 20 along the mouth
    // and 10 across it.
    const int32_t dx = (p[8].x - p[10].x) / 3, dy = (p[8].y - p[10].y) / 3;
    const LandmarkPoint Pa{p[12].x + dx, p[12].y + dy}, Pb{p[12].x - dx, p[12].y - dy};
    LandmarkPoint q1, q2;
    spotQuadFromSegment(Pa, Pb, pointDistL1(Pa, Pb) / 2, &q1, &q2);
    if (!inside(q1, W, H) || !inside(q2, W, H))
        return ENGINE_ERR_DEPTH;
    const LandmarkPoint nose[4] = {Pa, q1, Pb, q2};
    planeFillEllipse(skin, stride, W, H, nose, 0);
    // The chin cut is a line parallel to the one through contour points 13 and 14. It passes
    // through the chin point moved by an eighth of the offset between point 13 and the nose end
    // Pb, turned by a right angle.
    const LandmarkPoint Pc{p[15].x - (p[13].y - Pb.y) / 8, p[15].y - (Pb.x - p[13].x) / 8};
    const int32_t hx = (p[13].x - p[14].x) / 2, hy = (p[13].y - p[14].y) / 2;
    const LandmarkPoint A{Pc.x + hx, Pc.y + hy}, D{Pc.x - hx, Pc.y - hy};
    // The sign of the test depends on the order of the contour points; swapping them would clear
    // the other side. With A = (100,280) and D = (200,280), c is 28000 and the test reads 100 * y
    // > 28000, which clears the rows below 280. If A and D coincide nothing is cleared.
    const int64_t c = int64_t(D.x) * A.y - int64_t(A.x) * D.y;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if (int64_t(x) * (A.y - D.y) + int64_t(y) * (D.x - A.x) > c)
                skin[int64_t(y) * stride + x] = 0;
    return ENGINE_OK;
}

// Exact floor of the square root. The double result can be off by one for large values, so the two
// loops correct it in either direction; zero and negative input give 0.
static int64_t isqrt64(int64_t v)
{
    if (v <= 0)
        return 0;
    int64_t r = int64_t(std::sqrt(double(v)));
    while (r * r > v)
        --r;
    while ((r + 1) * (r + 1) <= v)
        ++r;
    return r;
}

// Candidates on the bridge of the nose between the inner eye corners become 128.
static void clearNoseBridge(uint8_t* labels, int32_t stride, int32_t W, int32_t H, const LandmarkPoint* p)
{
    const LandmarkPoint p1 = p[1], p2 = p[2], c = p[12];
    const int64_t dd = int64_t(p1.x - p2.x) * (p1.x - p2.x) + int64_t(p1.y - p2.y) * (p1.y - p2.y);
    const int64_t d = isqrt64(dd);
    // Extra reach beyond the nose point in pixels: 6, or half the eye distance rounded up when
    // that distance is below 6.
    const int64_t k = d < 6 ? (d + 1) / 2 : 6;
    // L is the signed distance from the line through p1 and p2, multiplied by their distance d.
    // Keeping that factor allows the whole test to run in integers.
    auto L = [&](int64_t x, int64_t y) {
        return int64_t(p2.y - p1.y) * x - int64_t(p2.x - p1.x) * y + (int64_t(p1.y) * p2.x - int64_t(p1.x) * p2.y);
    };
    // With p2 to the right of p1, L is negative below the eye line, so subtracting d * k moves the
    // limit k pixels past the nose point. For corners (100,100) and (130,100) and a nose point at
    // y = 130, L is -900 and M is -1080, a limit of 36 pixels from the eye line.
    const int64_t M = L(c.x, c.y) - d * k;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const int64_t dx = x - c.x, dy = y - c.y;
            // Limits the area to a disc around the nose point whose diameter is the distance
            // between the eye corners; comparing 4 * r * r with dd avoids a root.
            if (4 * (dx * dx + dy * dy) > dd)
                continue;
            const int64_t l = L(x, y);
            // Both squares stay far below 2^63 for any plane the detector builds.
            if (l * l <= M * M)
                labels[int64_t(y) * stride + x] = 128;
        }
}

// Builds the label and cost maps in a normalised plane covering all the faces. Early returns leave
// out zeroed. Once finish is in use, out can own labels and cost even when the status is an error,
// so the caller has to release it with spotMapFree either way. An ENGINE_OK result may come with
// null labels, when there was nothing to analyse.
EngineStatus spotDetect(memCtx ctx, const EngineImage* image, const MaskPlane* skinMask, const int32_t faceBoxes[][4],
                        LandmarkRef* landmarks, int32_t F, SpotMap* out)
{
    if (!out)
        return ENGINE_ERR_NULL_ARG;
    std::memset(out, 0, sizeof(*out));
    if (F < 1)
        return ENGINE_ERR_NULL_ARG;
    if (!image || !skinMask || !skinMask->data || !faceBoxes || !landmarks)
        return ENGINE_ERR_NULL_ARG;
    if (skinMask->width < 1 || image->width < skinMask->width)
        return ENGINE_ERR_NULL_ARG; // no mask scale
    // Only the first face decides the orientation, the scale and the blob size limit; the others
    // just enlarge the box.
    const int32_t orientation = spotOrientation(&landmarks[0]);
    const int32_t s = image->width / skinMask->width;
    int32_t B[4];
    spotFaceBox(B, faceBoxes[0], image->width, image->height, s);
    // B grows to the union of all the faces in the loop below, so the first face's own box is kept
    // for the size limit further down.
    int32_t firstBox[4] = {B[0], B[1], B[2], B[3]};
    for (int32_t f = 1; f < F; ++f) {
        int32_t g[4];
        spotFaceBox(g, faceBoxes[f], image->width, image->height, s);
        B[0] = std::min(B[0], g[0]);
        B[1] = std::min(B[1], g[1]);
        B[2] = std::max(B[2], g[2]);
        B[3] = std::max(B[3], g[3]);
    }
    // Face scale from the first box. A box without width or height, or of at
    // most 150 pixels both ways, is too small: no map.
    const int64_t w0 = int64_t(faceBoxes[0][2]) - faceBoxes[0][0], h0 = int64_t(faceBoxes[0][3]) - faceBoxes[0][1];
    // Image pixels per plane pixel in 16.16. Faces up to 300 both ways are analysed at 1:1, others
    // so that the first face becomes 300 wide: a width of 600 gives 2.0. A face 240 wide and 320
    // high gives 0.8 and is enlarged.
    int64_t scale = 0;
    if (w0 < 1 || h0 < 1)
        scale = 0;
    else if (w0 <= 300 && h0 <= 300)
        scale = (h0 > 150 || w0 > 150) ? 0x10000 : 0;
    else
        scale = (w0 << 16) / 300;
    const int64_t bw = int64_t(B[2]) - B[0], bh = int64_t(B[3]) - B[1];
    if (scale == 0 || bw < 1 || bh < 1)
        return ENGINE_OK;
    if (scale > INT32_MAX)
        return ENGINE_ERR_SIZE;
    const int64_t W64 = (bw << 16) / scale, H64 = (bh << 16) / scale;
    // Planes under 8 pixels or over 32768 on a side end the call with ENGINE_OK and an empty map.
    if (W64 < 8 || H64 < 8 || W64 > 0x8000 || H64 > 0x8000)
        return ENGINE_OK; // nothing to analyse at this size
    const int32_t W = int32_t(W64), H = int32_t(H64);

    EngineStatus st = ENGINE_OK;
    MaskPlane P{}, skin{}, labels{};
    SamplePlane luma{};
    uint16_t* cost = nullptr;
    uint8_t* X = nullptr;
    uint8_t* Yp = nullptr;
    SpotPoint* points = nullptr;
    // Row length of X, Yp and cost, rounded up to a multiple of 4: W = 361 gives 364. The luma,
    // skin and label planes use their own strides instead.
    const int32_t aW = (W + 3) & ~3;
    const int32_t pw = int32_t(bw / s), ph = int32_t(bh / s);
    // Common exit from here on: frees the temporaries, whichever of them exist yet, and hands
    // labels and cost over to out together with the box and scale. A plain return after this point
    // would leak them.
    auto finish = [&](EngineStatus status) {
        planeFree(ctx, &P);
        planeFree(ctx, &skin);
        samplePlaneFree(ctx, &luma);
        memFree(ctx, X);
        memFree(ctx, Yp);
        memFree(ctx, points);
        out->labels = labels.data;
        out->labelStride = labels.stride;
        out->labelWidth = labels.data ? W : 0;
        out->cost = cost;
        out->costStride = aW;
        out->scale = int32_t(scale);
        out->x0 = B[0];
        out->y0 = B[1];
        out->x1 = B[2];
        out->y1 = B[3];
        return status;
    };
    // Skin mask cut around the box, binarised.
    if (pw < 1 || ph < 1)
        return finish(ENGINE_OK);
    if ((st = planeCreate(ctx, &P, pw, ph)) != ENGINE_OK)
        return finish(st);
    // Parts of the box that reach beyond the skin mask are not copied below, so they have to start
    // as 0 and count as not skin.
    planeFill(&P, 0);
    {
        const int32_t mx = B[0] / s, my = B[1] / s;
        const int32_t cw = std::max(0, std::min(pw, skinMask->width - mx));
        const int32_t ch = std::max(0, std::min(ph, skinMask->height - my));
        if (cw > 0 && ch > 0)
            spotBinarize(skinMask->data + int64_t(my) * skinMask->stride + mx, skinMask->stride, cw, ch, P.data,
                         P.stride, 50);
    }
    if ((st = samplePlaneAlloc(ctx, &luma, SAMPLE_U8, W, H)) != ENGINE_OK)
        return finish(st);
    {
        // Works on a copy of the image header narrowed to the box. The box origin is a multiple of
        // 4, so the offset never splits a packed pixel pair.
        EngineImage view = *image;
        if ((st = imageOffset(&view, B[0], B[1])) != ENGINE_OK)
            return finish(st);
        view.width = int32_t(bw);
        view.height = int32_t(bh);
        if ((st = spotLumaResample(&view, luma.data, luma.stride, W, H)) != ENGINE_OK)
            return finish(st);
    }
    if ((st = planeCreate(ctx, &skin, W, H)) != ENGINE_OK)
        return finish(st);
    planeResizeNearestRaw(P.data, P.stride, pw, ph, skin.data, skin.stride, W, H, 0);

    for (int32_t f = 0; f < F; ++f) {
        LandmarkRef& set = landmarks[f];
        if (!set.points || set.count < 1)
            continue;
        for (int32_t i = 0; i < 16; ++i) {
            LandmarkPoint& p = set.points[i];
            // Both axes use the same factor W / bw, which keeps the angles and proportions the
            // shape tests depend on. With bw = 720 and W = 360, a point 200 pixels right of the
            // box edge moves to x = 100. The caller's points are overwritten, so running this
            // twice on the same set would scale them twice.
            p.x = int32_t((int64_t(p.x) - B[0]) * W / bw);
            p.y = int32_t((int64_t(p.y) - B[1]) * W / bw);
        }
        if ((st = clearFaceParts(skin.data, skin.stride, W, H, set.points)) != ENGINE_OK)
            return finish(st);
    }

    cost = spotAllocArray<uint16_t>(ctx, int64_t(aW) * H);
    X = spotAllocArray<uint8_t>(ctx, int64_t(aW) * H);
    Yp = spotAllocArray<uint8_t>(ctx, int64_t(aW) * H);
    if (!cost || !X || !Yp)
        return finish(ENGINE_ERR_NO_MEMORY);
    if ((st = planeCreate(ctx, &labels, W, H)) != ENGINE_OK)
        return finish(st);
    planeFill(&labels, 0);
    // The skin plane passed here must already have the face parts cleared, which is why the
    // landmark loop comes first.
    if ((st = spotLocalStats(ctx, luma.data, luma.stride, skin.data, skin.stride, Yp, aW, X, aW, cost, aW, W, H)) !=
        ENGINE_OK)
        return finish(st);
    if ((st = spotDilateValue(ctx, Yp, aW, W, H, 3, 3, 0)) != ENGINE_OK ||
        (st = spotDilateValue(ctx, X, aW, W, H, 3, 3, 2)) != ENGINE_OK)
        return finish(st);
    // One entry per 64 plane pixels and at least 8: a 360 by 360 plane gets 2025. The same buffer
    // is reused by the blob, peak, candidate and promotion steps, so nothing in it survives from
    // one to the next by design of the calls here.
    const int32_t cap = int32_t(std::max<int64_t>((int64_t(W) * H) >> 6, 8));
    points = spotAllocArray<SpotPoint>(ctx, cap);
    if (!points)
        return finish(ENGINE_ERR_NO_MEMORY);
    spotFilterEdgeBlobs(X, aW, W, H, points, cap, 2, 1, 30, 50, orientation);
    if ((st = spotDilateValue(ctx, X, aW, W, H, 3, 3, 1)) != ENGINE_OK)
        return finish(st);
    (void)planeMarkWhere(ctx, Yp, aW, X, aW, 1, 0, 0, W, H);
    if ((st = spotTemplateDetect(ctx, luma.data, luma.stride, W, H, Yp, aW, labels.data, labels.stride, 18, 20, 8)) !=
        ENGINE_OK)
        return finish(st);
    if ((st = spotFindPeaks(ctx, labels.data, labels.stride, W, H, points, cap, 148, 133, 80, 0)) != ENGINE_OK)
        return finish(st);
    // The blob size limit is 1/1024 of the first face's enlarged box: 640 by 800 gives 500.
    const int32_t limit = int32_t((int64_t(firstBox[2]) - firstBox[0]) * (int64_t(firstBox[3]) - firstBox[1]) / 1024);
    spotFilterCandidates(labels.data, labels.stride, W, H, points, cap, 0, 90, limit, 50, orientation);
    // Has to come after the candidate filter and before the promotion, so that spotPromoteSpots
    // works on labels with the nose area already overwritten.
    if (landmarks[0].points && landmarks[0].count > 0)
        clearNoseBridge(labels.data, labels.stride, W, H, landmarks[0].points);
    spotPromoteSpots(labels.data, labels.stride, W, H, skin.data, skin.stride, W, H, 0, 0, points, cap, 0, 90, 100, 50);
    // Reduces the working values to three labels. Exclusion is tested first, so a spot pixel
    // outside the skin or on an X value of 1 is dropped; whatever is neither excluded nor a spot
    // becomes skin.
    for (int32_t y = 0; y < H; ++y) {
        uint8_t* lab = labels.data + int64_t(y) * labels.stride;
        const uint8_t* sk = skin.data + int64_t(y) * skin.stride;
        const uint8_t* xr = X + int64_t(y) * aW;
        for (int32_t x = 0; x < W; ++x) {
            if (sk[x] == 0 || xr[x] == 1)
                lab[x] = SPOT_LABEL_EXCLUDED;
            else if (lab[x] != SPOT_LABEL_SPOT)
                lab[x] = SPOT_LABEL_SKIN;
        }
    }
    return finish(ENGINE_OK);
}

// ---------------------------------------------------------------------------
// Plane helpers for face-box refinement
// ---------------------------------------------------------------------------

void planeResizeNearestFast(const uint8_t* src, int32_t srcStride, int32_t sw, int32_t sh, uint8_t* dst,
                            int32_t dstStride, int32_t dw, int32_t dh)
{
    if (sw < 1 || sh < 1 || dw < 1 || dh < 1)
        return;
    for (int32_t y = 0; y < dh; ++y) {
        // Dividing per pixel instead of using a fixed-point step gives the exact floor: 4 source
        // columns stretched to 6 read 0, 0, 1, 2, 2, 3. The index stays below sw and sh.
        const uint8_t* s = src + (int64_t(y) * sh / dh) * srcStride;
        uint8_t* d = dst + int64_t(y) * dstStride;
        for (int32_t x = 0; x < dw; ++x)
            d[x] = s[int64_t(x) * sw / dw];
    }
}

// Copies only the cells holding the label, each as a solid block; the rest of dst keeps its
// content, so this can overlay an existing plane.
void planeExpandLabel(const uint8_t* src, int32_t srcStride, int32_t sw, int32_t sh, uint8_t* dst, int32_t dstStride,
                      int32_t dw, int32_t dh, uint8_t label)
{
    if (sw < 1 || sh < 1 || dw < sw || dh < sh)
        return;
    // Block sizes are whole numbers, so a remainder at the right and bottom stays untouched: 100
    // columns into 450 gives blocks of 4 and leaves columns 400 to 449.
    const int32_t bx = dw / sw, by = dh / sh;
    for (int32_t y = 0; y < sh; ++y)
        for (int32_t x = 0; x < sw; ++x) {
            if (src[int64_t(y) * srcStride + x] != label)
                continue;
            for (int32_t v = 0; v < by; ++v)
                std::memset(dst + (int64_t(y) * by + v) * dstStride + int64_t(x) * bx, label, size_t(bx));
        }
}

// Distance to the endless line through a and b, not to the segment: the cross product divided by
// the length of a-b. For a = (0,0), b = (4,3) and p = (0,5) that is 20 / 5 = 4. If a and b
// coincide the result is the distance to a.
float pointLineDistance(LandmarkPoint p, LandmarkPoint a, LandmarkPoint b)
{
    const float dx = float(b.x) - float(a.x), dy = float(b.y) - float(a.y);
    const float px = float(p.x) - float(a.x), py = float(p.y) - float(a.y);
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len == 0.0f)
        return std::sqrt(px * px + py * py);
    return std::fabs(dx * py - dy * px) / len;
}

// Smooths in place with weights 1, 2, 1 over 4, first along the rows into tmp and then down the
// columns. The border columns skip the horizontal pass and the border rows the vertical one, so
// the four corners keep their values. Results are rounded down: 0, 255, 0 gives 127 in the middle.
EngineStatus planeSmooth121(memCtx ctx, uint8_t* plane, int32_t stride, int32_t w, int32_t h)
{
    if (!plane || w < 1 || h < 1)
        return ENGINE_ERR_NULL_ARG;
    uint8_t* tmp = spotAllocArray<uint8_t>(ctx, int64_t(w) * h);
    if (!tmp)
        return ENGINE_ERR_NO_MEMORY;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = plane + int64_t(y) * stride;
        uint8_t* t = tmp + int64_t(y) * w;
        t[0] = s[0];
        t[w - 1] = s[w - 1];
        for (int32_t x = 1; x < w - 1; ++x)
            t[x] = uint8_t((s[x - 1] + 2 * s[x] + s[x + 1]) >> 2);
    }
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* d = plane + int64_t(y) * stride;
        const uint8_t* t = tmp + int64_t(y) * w;
        if (y == 0 || y == h - 1) {
            std::memcpy(d, t, size_t(w));
            continue;
        }
        // Reads only tmp, so rows already written back to the plane do not feed into the next
        // ones.
        for (int32_t x = 0; x < w; ++x)
            d[x] = uint8_t((t[x - w] + 2 * t[x] + t[x + w]) >> 2);
    }
    memFree(ctx, tmp);
    return ENGINE_OK;
}

// The box is inclusive on all four sides, so callers needing exclusive edges add 1 as
// spotRefineFaceBox does. When the value does not occur, box is left as it was.
bool planeValueBox(const uint8_t* plane, int32_t stride, int32_t w, int32_t h, uint8_t value, int32_t box[4])
{
    int32_t x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (plane[int64_t(y) * stride + x] == value) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return false;
    box[0] = x0, box[1] = y0, box[2] = x1, box[3] = y1;
    return true;
}

EngineStatus spotTrimColumns(memCtx ctx, uint8_t* plane, int32_t stride, int32_t w, int32_t h)
{
    if (!plane || w < 1 || h < 1)
        return ENGINE_ERR_NULL_ARG;
    // One allocation holds two arrays of w entries: the raw column counts and, from s on, the
    // smoothed ones.
    int32_t* counts = spotAllocArray<int32_t>(ctx, int64_t(w) * 2);
    if (!counts)
        return ENGINE_ERR_NO_MEMORY;
    int32_t* s = counts + w;
    for (int32_t x = 0; x < w; ++x) {
        counts[x] = 0;
        for (int32_t y = 0; y < h; ++y)
            counts[x] += plane[int64_t(y) * stride + x] > 254;
    }
    int32_t most = 0;
    for (int32_t x = 0; x < w; ++x) {
        s[x] = (x == 0 || x == w - 1) ? counts[x] : (counts[x - 1] + 2 * counts[x] + counts[x + 1]) / 4;
        most = std::max(most, s[x]);
    }
    // A column is a cut when it is empty, or when it is a strict local minimum of at most a fifth
    // of the highest smoothed count: with a peak of 50, a valley of 10 qualifies and one of 11
    // does not.
    auto cut = [&](int32_t x) {
        if (s[x] == 0)
            return true;
        return x > 0 && x < w - 1 && s[x] < s[x - 1] && s[x] < s[x + 1] && 5 * s[x] <= most;
    };
    // Only the outer quarter on each side is searched, and later hits replace earlier ones, so the
    // innermost cut wins. With w = 100 these are columns 0 to 24 and 99 down to 75.
    int32_t left = -1, right = w;
    for (int32_t x = 0; x < w / 4; ++x)
        if (cut(x))
            left = x;
    for (int32_t x = w - 1; x >= w - w / 4; --x)
        if (cut(x))
            right = x;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = plane + int64_t(y) * stride;
        // The cut column itself is kept; only what lies outside it is cleared. The start values -1
        // and w mean no cut was found and clear nothing.
        if (left > 0)
            std::memset(row, 0, size_t(left));
        if (right < w - 1)
            std::memset(row + right + 1, 0, size_t(w - 1 - right));
    }
    memFree(ctx, counts);
    return ENGINE_OK;
}

// Grows box, given in the plane's coordinates, to take in the skin that remains after clean-up. It
// never cuts skin off the box's sides, and a plane without skin leaves box unchanged and still
// returns ENGINE_OK.
EngineStatus spotRefineFaceBox(memCtx ctx, const uint8_t* skin, int32_t stride, int32_t w, int32_t h, int32_t box[4],
                               int32_t holeLimit)
{
    if (!skin || !box || w < 1 || h < 1)
        return ENGINE_ERR_NULL_ARG;
    const int64_t area = int64_t(w) * h;
    uint8_t* work = spotAllocArray<uint8_t>(ctx, area);
    // Room for every pixel of the plane, since a single fill may cover all of it.
    SpotPoint* points = spotAllocArray<SpotPoint>(ctx, area + 8);
    if (!work || !points) {
        memFree(ctx, work);
        memFree(ctx, points);
        return ENGINE_ERR_NO_MEMORY;
    }
    const int32_t capacity = int32_t(std::min<int64_t>(area + 8, INT32_MAX));
    spotBinarize(skin, stride, w, h, work, w, 50);
    // Background: what a fill from either end of a row reaches; the holes
    // left inside the skin are dropped when small.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x : {0, w - 1})
            if (work[int64_t(y) * w + x] == 0) {
                const int32_t seed[2] = {x, y};
                spotFloodFill(work, w, w, h, points, capacity, nullptr, 0, 128, nullptr, seed);
            }
    spotDropSmall(work, w, w, h, points, capacity, 0, 64, holeLimit);
    int32_t sb[4];
    if (planeValueBox(work, w, w, h, 255, sb)) {
        // sb is inclusive while box has exclusive right and bottom edges, hence the + 1.
        const int32_t l = std::min(box[0], sb[0]), t = std::min(box[1], sb[1]);
        const int32_t r = std::max(box[2], sb[2] + 1), b = std::max(box[3], sb[3] + 1);
        // Edges move outward to multiples of 4: a left edge of 13 becomes 12. Right and bottom are
        // capped at the plane size unless they already lay beyond it: with w = 90, a right edge of
        // 89 rounds to 92 and is cut to 90.
        box[0] = l & ~3;
        box[1] = t & ~3;
        box[2] = std::min(int32_t((int64_t(r) + 3) & ~int64_t(3)), std::max(w, r));
        box[3] = std::min(int32_t((int64_t(b) + 3) & ~int64_t(3)), std::max(h, b));
    }
    memFree(ctx, work);
    memFree(ctx, points);
    return ENGINE_OK;
}
