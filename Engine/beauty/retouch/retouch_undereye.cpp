// Under-eye lightening: crescent mask, pyramid lift of the coarse level and
// tidy of the middle detail bands.
#include "retouch_undereye.h"

#include "engine_size.h"
#include "skin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The one conversion of out-of-range doubles to int: truncation towards zero,
// saturated to the int32 range (NaN gives 0).
int32_t truncToInt(double v)
{
    // Only NaN differs from itself. This and the two range tests must precede the cast, because
    // converting an out-of-range double to int is undefined behaviour.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

// 255-runs of the crescent per row: row, then inclusive column pairs; -1 ends a row.
const int16_t kCrescentRuns[] = {
    20, 102, 105, -1, 21, 100, 109, -1, 22, 24, 30, 98, 110, -1, 23, 18, 32, 95, 110, -1,
    24, 16, 35, 92, 110, -1, 25, 15, 39, 89, 110, -1, 26, 14, 42, 85, 110, -1, 27, 14, 47, 81, 110, -1,
    28, 14, 53, 75, 111, -1, 29, 14, 111, -1, 30, 13, 109, -1, 31, 12, 108, -1, 32, 12, 107, -1,
    33, 12, 106, -1, 34, 13, 105, -1, 35, 14, 104, -1, 36, 14, 104, -1, 37, 13, 104, -1, 38, 12, 104, -1,
    39, 13, 105, 112, 113, -1, 40, 14, 106, 110, 112, -1, 41, 14, 112, -1, 42, 18, 112, -1, 43, 19, 111, -1,
    44, 20, 111, -1, 45, 20, 108, -1, 46, 21, 107, -1, 47, 21, 106, -1, 48, 21, 105, -1, 49, 21, 105, -1,
    50, 21, 105, -1, 51, 21, 106, -1, 52, 21, 105, -1, 53, 21, 98, -1, 54, 22, 97, -1, 55, 22, 96, -1,
    56, 22, 96, -1, 57, 22, 96, -1, 58, 27, 96, -1, 59, 28, 97, -1, 60, 31, 98, -1, 61, 32, 99, -1,
    62, 33, 100, -1, 63, 34, 97, -1, 64, 34, 96, -1, 65, 35, 95, -1, 66, 35, 94, -1, 67, 35, 93, -1,
    68, 36, 88, -1, 69, 36, 48, 52, 87, -1, 70, 37, 47, 53, 86, -1, 71, 38, 46, 54, 86, -1,
    72, 54, 76, 84, 86, -1, 73, 55, 67, 74, 75, -1, 74, 56, 63, -1, 75, 57, 61, -1,
};

// Expands the run table once into a plane of 0 and 255 without row padding.
struct Crescent {
    uint8_t px[UNDER_EYE_TEMPLATE_W * UNDER_EYE_TEMPLATE_H];
    Crescent()
    {
        std::memset(px, 0, sizeof px);
        const size_t n = sizeof kCrescentRuns / sizeof kCrescentRuns[0];
        size_t i = 0;
        while (i < n) {
            const int32_t row = kCrescentRuns[i++];
            // Columns are never negative, so a negative entry can end the row. Both ends are
            // inclusive: 20, 102, 105, -1 sets four pixels in row 20.
            while (i < n && kCrescentRuns[i] >= 0) {
                const int32_t a = kCrescentRuns[i], b = kCrescentRuns[i + 1];
                std::memset(px + row * UNDER_EYE_TEMPLATE_W + a, 255, size_t(b - a + 1));
                i += 2;
            }
            ++i;
        }
    }
};

// Three brightening gamma tables. Exponents below 1 raise mid tones and keep 0 and 255 fixed:
// input 128 becomes 135 with 0.92 and 147 with 0.80.
struct Curves {
    uint8_t t[3][256];
    Curves()
    {
        static const double g[3] = {0.92, 0.88, 0.80};
        for (int32_t k = 0; k < 3; ++k)
            for (int32_t i = 0; i < 256; ++i)
                t[k][i] = uint8_t(truncToInt(std::floor(255.0 * std::pow(i / 255.0, g[k]) + 0.5)));
    }
};

// Masking the two's complement bits rounds towards minus infinity, so -5 becomes -16, not 0.
inline int32_t floor16(int32_t v) { return int32_t(uint32_t(v) & ~15u); }
// The sum is taken in 64 bits so that adding 15 cannot overflow near the top of the int32 range;
// 17 becomes 32.
inline int32_t ceil16(int32_t v) { return int32_t((int64_t(v) + 15) & ~int64_t(15)); }

int32_t dist(const LandmarkPoint& a, const LandmarkPoint& b)
{
    const float dx = float(a.x - b.x), dy = float(a.y - b.y);
    return truncToInt(fastSqrtSafe(dx * dx + dy * dy));
}

// The inner part (without margins) of a pyramid level as a margin-free view.
SamplePlane innerView(const SamplePlane& p)
{
    // The view shares the level's samples, so writing through it changes the pyramid. It owns
    // nothing and must not be freed.
    SamplePlane v = p;
    v.data = p.data + int64_t(p.marginTop) * p.stride + p.marginLeft;
    v.width = p.width - p.marginLeft - p.marginRight;
    v.height = p.height - p.marginTop - p.marginBottom;
    v.marginLeft = v.marginTop = v.marginRight = v.marginBottom = 0;
    return v;
}

// Weight of the level sample (x, y), nearest sample of the plane.
struct NearestWeight {
    // Held by pointer, so the weight plane must outlive this object and later changes to it are
    // seen.
    const MaskPlane* w;
    // Steps in 16.16 fixed point: a weight plane 80 wide over a level 20 wide gives 4.0, so x = 3
    // reads column 12.
    int32_t sx, sy;
    NearestWeight(const MaskPlane* weight, int32_t lw, int32_t lh)
        : w(weight), sx(lw > 0 ? int32_t((int64_t(weight->width) << 16) / lw) : 0),
          sy(lh > 0 ? int32_t((int64_t(weight->height) << 16) / lh) : 0)
    {
    }
    uint8_t at(int32_t x, int32_t y) const
    {
        const int64_t wy = std::min<int64_t>((int64_t(y) * sy) >> 16, w->height - 1);
        const int64_t wx = std::min<int64_t>((int64_t(x) * sx) >> 16, w->width - 1);
        return w->data[wy * w->stride + wx];
    }
};

// Flattens dark (or bright) details of one band under the work plane.
[[nodiscard]] EngineStatus detailTidy(memCtx ctx, const SamplePlane& band, const MaskPlane& work, int32_t amount)
{
    const int32_t lw = band.width, lh = band.height;
    if (lw < 1 || lh < 1)
        return ENGINE_OK;
    MaskPlane weight{}, marks{};
    EngineStatus st = planeCreate(ctx, &weight, lw, lh);
    if (st != ENGINE_OK)
        return st;
    const NearestWeight nw(&work, lw, lh);
    // The weights are resampled to the band's own size, so weight, marks and band can share
    // coordinates below.
    for (int32_t y = 0; y < lh; ++y)
        for (int32_t x = 0; x < lw; ++x)
            weight.data[int64_t(y) * weight.stride + x] = nw.at(x, y);
    weight.left = 0;
    weight.top = 0;
    weight.right = lw;
    weight.bottom = lh;
    planeBoundingBox(&weight);
    // The box grows outward to multiples of 4 and is capped at the band size: 5..10 becomes 4..12.
    // An empty box means there is nothing to tidy.
    const int32_t left = weight.left & ~3, top = weight.top & ~3;
    const int32_t right = std::min((weight.right + 3) & ~3, lw), bottom = std::min((weight.bottom + 3) & ~3, lh);
    if (right <= left || bottom <= top) {
        planeFree(ctx, &weight);
        return ENGINE_OK;
    }
    weight.left = left;
    weight.top = top;
    weight.right = right;
    weight.bottom = bottom;
    st = planeCreate(ctx, &marks, lw, lh);
    for (int32_t pass = 0; pass < 2 && st == ENGINE_OK; ++pass) {
        // Marks that survived the dark pass are still 128 and would count as hits in the bright
        // pass, so the plane is cleared each time.
        std::memset(marks.data, 0, size_t(marks.stride) * size_t(lh));
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) {
                // Band samples are signed differences stored in bytes: 254 means -2.
                const int32_t c = int8_t(band.data[int64_t(y) * band.stride + x]);
                // First pass takes dark details, second pass bright ones. Values from -1 to 2 are
                // left alone in both.
                const bool hit = pass == 0 ? c <= -2 : c >= 3;
                if (hit && weight.data[int64_t(y) * weight.stride + x] != 0)
                    marks.data[int64_t(y) * marks.stride + x] = 255;
            }
        marks.left = left;
        marks.top = top;
        marks.right = right;
        marks.bottom = bottom;
        // Removes specks under five pixels, so isolated details are not flattened. The survivors
        // become 128, which is enough for the blend, as it tests for non-zero.
        st = maskDropSmallBlobs(ctx, &marks);
        if (st == ENGINE_OK)
            underEyeDetailBlend(band.data, band.stride, amount, &weight, marks.data, marks.stride);
    }
    planeFree(ctx, &marks);
    planeFree(ctx, &weight);
    return st;
}

} // namespace

const uint8_t* underEyeTemplate()
{
    // Built on the first call and kept until the program ends; C++ makes this initialisation safe
    // across threads. Callers must not free the pointer.
    static const Crescent c;
    return c.px;
}

const uint8_t* underEyeCurve(int32_t which)
{
    static const Curves c;
    // An index outside 0..2 is clamped to the nearest table, so the result is never null.
    return c.t[std::min(std::max(which, 0), 2)];
}

// Clears the pixels strictly on one side of the line through a and b; pixels on the line stay.
// Swapping a and b clears the other side. pixels points at the box origin, not at the image
// origin. If a equals b, nothing is cleared.
void maskCutHalfPlane(uint8_t* pixels, int32_t stride, const int32_t box[4], const int32_t a[2], const int32_t b[2])
{
    const int64_t ex = int64_t(a[0]) - b[0], ey = int64_t(a[1]) - b[1];
    for (int32_t y = box[1]; y < box[3]; ++y) {
        uint8_t* row = pixels + int64_t(y - box[1]) * stride;
        // Sign of a cross product. For a = (60, 29) and b = (59, 80), ex = 1 and ey = -51; the
        // point (119, 29) gives 3009, so the right side is cleared.
        for (int32_t x = box[0]; x < box[2]; ++x)
            if (ex * (int64_t(y) - a[1]) - ey * (int64_t(x) - a[0]) > 0)
                row[x - box[0]] = 0;
    }
}

// Finds the affine map that takes the target triangle back to the source triangle, then samples
// the source for each pixel of the target box. There is no inside-triangle test: the map also
// applies beyond the triangle, so the source must already be cut to the wanted half. Returns 1
// without writing if the target points are collinear, otherwise 0.
int32_t maskWarpTriangle(const MaskPlane* source, const int32_t sp[3][2], const int32_t tp[3][2], MaskPlane* target)
{
    const float u1x = float(tp[1][0] - tp[0][0]), u1y = float(tp[1][1] - tp[0][1]);
    const float u2x = float(tp[2][0] - tp[0][0]), u2y = float(tp[2][1] - tp[0][1]);
    const float det = u1x * u2y - u2x * u1y;
    if (det == 0.0f)
        return 1;  // collinear target points: the map has no inverse
    const float v1x = float(sp[1][0] - sp[0][0]), v1y = float(sp[1][1] - sp[0][1]);
    const float v2x = float(sp[2][0] - sp[0][0]), v2y = float(sp[2][1] - sp[0][1]);
    // Cramer's rule on the two edge vectors. Target (0,0), (10,0), (0,10) with source (0,0),
    // (20,0), (0,20) gives det = 100 and a = 2, so target column 5 reads source column 10.
    const float a = (v1x * u2y - v2x * u1y) / det, b = (v2x * u1x - v1x * u2x) / det;
    const float d = (v1y * u2y - v2y * u1y) / det, e = (v2y * u1x - v1y * u2x) / det;
    const float c = float(sp[0][0]) - a * float(tp[0][0]) - b * float(tp[0][1]);
    const float f = float(sp[0][1]) - d * float(tp[0][0]) - e * float(tp[0][1]);
    // 16.16 fixed point. A nearly collinear triangle gives huge slopes, which truncToInt
    // saturates.
    const int64_t A = truncToInt(double(a) * 65536.0), B = truncToInt(double(b) * 65536.0);
    const int64_t C = truncToInt(double(c) * 65536.0), D = truncToInt(double(d) * 65536.0);
    const int64_t E = truncToInt(double(e) * 65536.0), F = truncToInt(double(f) * 65536.0);
    for (int32_t y = target->top; y < target->bottom; ++y) {
        uint8_t* row = target->data + int64_t(y) * target->stride;
        for (int32_t x = target->left; x < target->right; ++x) {
            const int64_t sx = A * x + B * y + C, sy = D * x + E * y + F;
            const int64_t ix = sx >> 16, iy = sy >> 16;
            // Bilinear sampling reads the next column and row too, so the last of each is
            // excluded. The shift rounds down, so slightly negative positions become -1 and are
            // rejected.
            if (ix < source->left || ix >= int64_t(source->right) - 1 || iy < source->top ||
                iy >= int64_t(source->bottom) - 1)
                continue;
            const int32_t fx = int32_t(sx & 0xFFFF), fy = int32_t(sy & 0xFFFF);
            const uint8_t* s0 = source->data + iy * source->stride + ix;
            const uint8_t* s1 = s0 + source->stride;
            const int32_t top = s0[0] + (((s0[1] - s0[0]) * fx) >> 16);
            const int32_t bottom = s1[0] + (((s1[1] - s1[0]) * fx) >> 16);
            const int32_t v = top + (((bottom - top) * fy) >> 16);
            // Keeping the maximum lets two halves be drawn into one plane without erasing each
            // other. The target must therefore be cleared beforehand.
            if (v > row[x])
                row[x] = uint8_t(v);
        }
    }
    return 0;
}

// Flood-fills each 8-connected group of 255 pixels found in the box. Groups of fewer than five
// pixels are set to 0 and larger ones end as 128, so callers must test for non-zero afterwards
// rather than for 255.
EngineStatus maskDropSmallBlobs(memCtx ctx, MaskPlane* marks)
{
    const int32_t bw = marks->right - marks->left, bh = marks->bottom - marks->top;
    if (bw < 1 || bh < 1)
        return ENGINE_OK;
    // The queue holds x, y pairs for at most half the box area; the request below is for at least
    // one pair, so a one-pixel box still gets a valid allocation.
    const int64_t capacity = (int64_t(bw) * bh) / 2;
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, std::max<int64_t>(capacity, 1), int64_t(sizeof(int32_t)) * 2))
        return ENGINE_ERR_NO_MEMORY;
    int32_t* queue = static_cast<int32_t*>(memAlloc(ctx, int32_t(bytes)));
    if (!queue)
        return ENGINE_ERR_NO_MEMORY;
    static const int32_t step[8][2] = {{0, 1}, {-1, 0}, {1, 0}, {0, -1}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    uint8_t* px = marks->data;
    const int32_t stride = marks->stride;
    for (int32_t y0 = marks->top; y0 < marks->bottom; ++y0)
        for (int32_t x0 = marks->left; x0 < marks->right; ++x0) {
            if (px[int64_t(y0) * stride + x0] != 255)
                continue;
            px[int64_t(y0) * stride + x0] = 128;
            int64_t tail = 0;
            int32_t cx = x0, cy = y0;
            // head starts at -1 because the seed is expanded first without being in the queue.
            for (int64_t head = -1;;) {
                for (const auto& s : step) {
                    const int32_t nx = cx + s[0], ny = cy + s[1];
                    if (nx < 0 || ny < 0 || nx >= marks->width || ny >= marks->height)
                        continue;
                    uint8_t& v = px[int64_t(ny) * stride + nx];
                    // With a full queue the neighbour stays 255, and the outer scan later starts a
                    // new group from it.
                    if (v != 255 || tail >= capacity)
                        continue;
                    // Marked when queued, not when expanded, so that no pixel enters the queue
                    // twice.
                    v = 128;
                    queue[2 * tail] = nx;
                    queue[2 * tail + 1] = ny;
                    ++tail;
                }
                if (++head >= tail)
                    break;
                cx = queue[2 * head];
                cy = queue[2 * head + 1];
            }
            // tail leaves out the seed, hence the + 1. A 2 by 2 group has three queued pixels,
            // counts as 4 and is removed.
            if (tail + 1 < 5) {
                px[int64_t(y0) * stride + x0] = 0;
                for (int64_t k = 0; k < tail; ++k)
                    px[int64_t(queue[2 * k + 1]) * stride + queue[2 * k]] = 0;
            }
        }
    memFree(ctx, queue);
    return ENGINE_OK;
}

// Shrinks marked signed details towards zero, more strongly where the weight is higher. All three
// planes use the same coordinates, and only the weight's box is visited.
void underEyeDetailBlend(uint8_t* detail, int32_t detailStride, int32_t amount, const MaskPlane* weight,
                         const uint8_t* marks, int32_t marksStride)
{
    // Percent to 8-bit fraction: 50 gives 128 and 100 gives 256, the full effect.
    const int32_t a = amount * 256 / 100;
    for (int32_t y = weight->top; y < weight->bottom; ++y)
        for (int32_t x = weight->left; x < weight->right; ++x) {
            if (!marks[int64_t(y) * marksStride + x])
                continue;
            uint8_t& cell = detail[int64_t(y) * detailStride + x];
            const int32_t c = int8_t(cell);
            const int32_t m = weight->data[int64_t(y) * weight->stride + x];
            // With m = 255 and amount 50, c = -20 gives an inner term of 0, then (-20 * 128 + 128)
            // >> 8 = -10. With amount 100 the result is 0.
            const int32_t v = (((((256 - m) * c + 128) >> 8) * a) + c * (256 - a) + 128) >> 8;
            cell = uint8_t(uint32_t(v) & 0xFFu);
        }
}

// Pulls weighted samples towards their blurred surroundings. For luma the blurred value first goes
// through a brightening curve, and samples already above that target are kept, so luma is never
// pulled down. For chroma the blurred value itself is the target, in either direction.
EngineStatus underEyeLift(memCtx ctx, const SamplePlane* level, int32_t amount, const MaskPlane* weight,
                          int32_t isLuma)
{
    const int32_t w = level->width, h = level->height;
    if (w < 1 || h < 1 || weight->width < 1 || weight->height < 1)
        return ENGINE_OK;
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, w, h))
        return ENGINE_ERR_NO_MEMORY;
    uint8_t* t = static_cast<uint8_t*>(memAlloc(ctx, int32_t(bytes)));
    if (!t)
        return ENGINE_ERR_NO_MEMORY;
    // Blurring a packed copy leaves the level's own samples intact for the mean and the blend.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(t + int64_t(y) * w, level->data + int64_t(y) * level->stride, size_t(w));
    EngineStatus st = boxMeanFilter(ctx, t, w, SAMPLE_U8, t, w, SAMPLE_U8, w, h, 12);
    if (st != ENGINE_OK) {
        memFree(ctx, t);
        return st;
    }
    const NearestWeight nw(weight, w, h);
    int64_t sum = 0, count = 0;
    // The mean must be complete before the blend starts, because the blend overwrites the same
    // samples.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (nw.at(x, y)) {
                sum += level->data[int64_t(y) * level->stride + x];
                ++count;
            }
    if (count > 0) {
        const int64_t mean = (sum + count / 2) / count;
        // The average under the mask picks the curve: up to 105 the mildest, up to 160 the middle
        // one, above that the strongest.
        const uint8_t* curve = underEyeCurve(mean <= 105 ? 0 : mean <= 160 ? 1 : 2);
        const int32_t a = amount * 256 / 100;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int32_t m = nw.at(x, y);
                if (!m)
                    continue;
                uint8_t& cell = level->data[int64_t(y) * level->stride + x];
                const int32_t p = cell, local = t[int64_t(y) * w + x];
                const int32_t target = isLuma ? curve[local] : local;
                if (isLuma && p > target)
                    continue;
                // For p = 100, target 135 and m = 255 the inner term is 135. Amount 100 stores
                // 135; amount 50 gives (135 * 128 + 100 * 128 + 128) >> 8 = 118.
                const int32_t v = (((((target - p) * m + p * 256 + 128) >> 8) * a) + p * (256 - a) + 128) >> 8;
                cell = uint8_t(std::min(std::max(v, 0), 255));
            }
    }
    memFree(ctx, t);
    return ENGINE_OK;
}

// Box around the quadrilateral and a square centred on P, widened by margin, aligned outward to 16
// and clipped to the image. A quadrilateral outside the image can give an empty box, which
// underEyeRegion accepts as nothing to do.
void underEyeBounds(int32_t box[4], const LandmarkPoint quad[4], int32_t imageWidth, int32_t imageHeight,
                    int32_t margin)
{
    const LandmarkPoint &A = quad[0], &P = quad[1], &B = quad[2], &Q = quad[3];
    // Half side of the square: the mean distance from P to the other points. Distances 64, 72 and
    // 48 give 61.
    const int32_t m = int32_t((int64_t(dist(P, A)) + dist(P, B) + dist(P, Q)) / 3);
    const int32_t minX = std::min({A.x, P.x, B.x, Q.x, std::max(P.x - m, 0)});
    const int32_t minY = std::min({A.y, P.y, B.y, Q.y, std::max(P.y - m, 0)});
    const int32_t maxX = std::max({A.x, P.x, B.x, Q.x, std::min(P.x + m, imageWidth)});
    const int32_t maxY = std::max({A.y, P.y, B.y, Q.y, std::min(P.y + m, imageHeight)});
    box[0] = std::max(floor16(minX - margin), 0);
    box[1] = std::max(floor16(minY - margin), 0);
    // Clipping comes after the alignment, so at the image border the far edges need not be
    // multiples of 16.
    box[2] = std::min(ceil16(maxX + margin), imageWidth);
    box[3] = std::min(ceil16(maxY + margin), imageHeight);
}

// Draws the crescent into a reduced mask, loads the box into a pyramid, lifts the coarsest level,
// tidies some luma detail bands and rebuilds the image from coarse to fine. The steps share st, so
// after a failure the later ones are skipped while the buffers are still freed.
EngineStatus underEyeRegion(memCtx ctx, const EngineImage* image, int32_t amount, const int32_t box[4],
                            const LandmarkPoint quad[4], int32_t firstEye)
{
    const int32_t w = box[2] - box[0], h = box[3] - box[1];
    if (w <= 0 || h <= 0)
        return ENGINE_OK;
    // Area in 8 by 8 cells selects mask scale and pyramid depth. A 160 by 96 box gives 20 * 12 =
    // 240, so s = 2 and the mask is 40 by 24.
    const int64_t n = int64_t((w + 4) >> 3) * ((h + 4) >> 3);
    int32_t s, o, L, chromaL, levelMargin;
    if (n < 576) {
        s = 2, o = 2, L = 3, chromaL = 3, levelMargin = 8;
    } else if (n <= 2303) {
        s = 3, o = 4, L = 4, chromaL = 3, levelMargin = 8;
    } else {
        s = 4, o = 8, L = 5, chromaL = 4, levelMargin = 16;
    }
    const int32_t mw = (w + o) >> s, mh = (h + o) >> s;
    MaskPlane crescent{}, work{}, half{};
    EngineStatus st = planeCreate(ctx, &crescent, mw, mh);
    if (st != ENGINE_OK)
        return st;
    // maskWarpTriangle only raises values, so the mask has to start at zero.
    std::memset(crescent.data, 0, size_t(crescent.stride) * size_t(mh));
    crescent.left = crescent.top = 0;
    crescent.right = mw;
    crescent.bottom = mh;
    int32_t q[4][2];
    for (int32_t k = 0; k < 4; ++k) {
        // Corners are made relative to the box and scaled like the mask; o is half of 1 << s, so
        // this rounds to nearest.
        q[k][0] = int32_t((int64_t(quad[k].x) - box[0] + o) >> s);
        q[k][1] = int32_t((int64_t(quad[k].y) - box[1] + o) >> s);
    }
    const int32_t TW = UNDER_EYE_TEMPLATE_W, TH = UNDER_EYE_TEMPLATE_H;
    // A hand-made plane over a plain buffer, which is why it is released with memFree. right and
    // bottom must be set, since the warp checks the source box.
    half.stride = TW;
    half.width = TW;
    half.height = TH;
    half.right = TW;
    half.bottom = TH;
    half.data = static_cast<uint8_t*>(memAlloc(ctx, TW * TH));
    if (!half.data) {
        planeFree(ctx, &crescent);
        return ENGINE_ERR_NO_MEMORY;
    }
    const uint8_t* tpl = underEyeTemplate();
    const int32_t tbox[4] = {0, 0, TW, TH};
    // Per half: cut line a -> b, then the three source points (horn, top or
    // bottom) and the target indexes into the quadrilateral (A, P, B, Q).
    struct Half {
        int32_t a[2], b[2];
        int32_t src[3][2];
        int32_t dst[3];
    };
    // The two halves name the same cut line in opposite order, so each keeps the side the other
    // loses.
    static const Half firstHalves[2] = {{{60, 29}, {59, 80}, {{0, 5}, {60, 29}, {59, 80}}, {0, 1, 3}},
                                        {{59, 80}, {60, 29}, {{60, 29}, {119, 11}, {59, 80}}, {1, 2, 3}}};
    // The first table mirrored by x -> 119 - x, matching the mirrored template used for the second
    // eye.
    static const Half secondHalves[2] = {{{59, 29}, {60, 80}, {{0, 11}, {59, 29}, {60, 80}}, {0, 1, 3}},
                                         {{60, 80}, {59, 29}, {{59, 29}, {119, 5}, {60, 80}}, {1, 2, 3}}};
    const Half* halves = firstEye ? firstHalves : secondHalves;
    for (int32_t k = 0; k < 2; ++k) {
        // The template is copied again for each half because the previous cut has erased part of
        // it.
        for (int32_t y = 0; y < TH; ++y)
            for (int32_t x = 0; x < TW; ++x)
                half.data[y * TW + x] = firstEye ? tpl[y * TW + x] : tpl[y * TW + (TW - 1 - x)];
        maskCutHalfPlane(half.data, TW, tbox, halves[k].a, halves[k].b);
        const int32_t tp[3][2] = {{q[halves[k].dst[0]][0], q[halves[k].dst[0]][1]},
                                  {q[halves[k].dst[1]][0], q[halves[k].dst[1]][1]},
                                  {q[halves[k].dst[2]][0], q[halves[k].dst[2]][1]}};
        maskWarpTriangle(&half, halves[k].src, tp, &crescent);  // a collinear half is skipped
    }
    memFree(ctx, half.data);

    // Only the header is copied; the view still refers to the caller's pixels, so writing it back
    // changes the image in place.
    EngineImage view = *image;
    st = imageOffset(&view, box[0], box[1]);
    view.width = w;
    view.height = h;
    PyramidSet set{};
    if (st == ENGINE_OK) {
        const int32_t margins[4] = {levelMargin, levelMargin, levelMargin, levelMargin};
        const int32_t none[4] = {0, 0, 0, 0};
        const int32_t size[2] = {w, h};
        st = pyrSetInitLevels(ctx, &set, view.layout, w, h, size, margins, none, L, chromaL, 1);
    }
    if (st == ENGINE_OK) {
        // Limits the work to the first three planes. Plane 0 is treated as luma and the others as
        // chroma.
        set.planeCount = std::min(set.planeCount, 3);
        for (int32_t p = 0; p < set.planeCount; ++p) {
            const PlanePyramid& pp = set.planes[p];
            for (int32_t i = 0; i < pp.levelCount; ++i)
                memFill(pp.levels[i].data, 0, pp.levels[i].stride * pp.levels[i].height);
        }
        pyrLevelGeometry(&set, 0, 0, w, h, w, h);
        st = pyrImageTransfer(&set, &view, 1);
    }
    if (st == ENGINE_OK)
        st = pyrBuildAll(ctx, &set);
    if (st == ENGINE_OK)
        st = planeCreate(ctx, &work, mw, mh);
    for (int32_t p = 0; p < set.planeCount && st == ENGINE_OK; ++p) {
        PlanePyramid& pp = set.planes[p];
        const int32_t top = pp.levelCount - 1;
        for (int32_t i = top; i >= 0 && st == ENGINE_OK; --i) {
            // Each level starts from the sharp crescent again; otherwise the in-place smoothing
            // would add up from level to level.
            st = planeCopy(&crescent, &work);
            if (st != ENGINE_OK)
                break;
            if (i == top) {
                // The coarsest level gets the softest mask, scaled with its size and held to
                // 2..10: a 40 by 24 mask gives 64 / 12 = 5.
                st = maskSmoothInRoi(ctx, &work, &work, std::min(std::max((mw + mh) / 12, 2), 10));
                if (st == ENGINE_OK) {
                    const SamplePlane lv = innerView(pp.levels[i]);
                    st = underEyeLift(ctx, &lv, amount, &work, p == 0 ? 1 : 0);
                }
                continue;
            }
            if (L > 3)
                st = maskSmoothInRoi(ctx, &work, &work, 4);
            // Luma only. Band 0, the finest, is left as it is; with L = 5 just bands 2 and 3 are
            // tidied.
            if (st == ENGINE_OK && p == 0 && i >= 1 && (L == 3 || L == 4 || (L == 5 && (i == 2 || i == 3))))
                st = detailTidy(ctx, innerView(pp.details[i]), work, amount);
        }
    }
    for (int32_t p = 0; p < set.planeCount && st == ENGINE_OK; ++p) {
        PlanePyramid& pp = set.planes[p];
        // Runs from coarse to fine because level i is combined from its own details and level i +
        // 1, which must already carry the changes.
        for (int32_t i = pp.levelCount - 2; i >= 0 && st == ENGINE_OK; --i)
            st = pyrLevelAt(ctx, &pp.levels[i], &pp.details[i], &pp.levels[i + 1]);
    }
    // The first write to the image, so a failure in any earlier step leaves this region untouched.
    if (st == ENGINE_OK)
        st = pyrImageTransfer(&set, &view, 0);
    planeFree(ctx, &work);
    planeFree(ctx, &crescent);
    pyrFree(ctx, &set);
    return st;
}

// Takes two corners per eye, derives a quadrilateral below each eye and processes the eyes in
// turn. The second eye is skipped if the first fails, and a failure in the second does not undo
// the first. Missing corners count as nothing to do.
EngineStatus eyeBrightenCore(memCtx ctx, const EngineImage* image, const LandmarkPoint corners[4], int32_t amount,
                             int32_t extraA, int32_t extraB)
{
    (void)extraA;
    (void)extraB;
    if (!corners)
        return ENGINE_OK;
    if (!image)
        return ENGINE_ERR_NULL_ARG;
    for (int32_t eye = 0; eye < 2; ++eye) {
        const int64_t x0 = corners[2 * eye].x, y0 = corners[2 * eye].y;
        const int64_t x1 = corners[2 * eye + 1].x, y1 = corners[2 * eye + 1].y;
        LandmarkPoint quad[4];
        // Extends the eye line past both corners, by 1/4 of its length here and 26/74 at the other
        // end. Corners at x = 100 and 180 give 80 and 208.
        quad[0] = {int32_t((100 * x0 - 20 * x1) / 80), int32_t((100 * y0 - 20 * y1) / 80)};
        quad[2] = {int32_t((100 * x1 - 26 * x0) / 74), int32_t((100 * y1 - 26 * y0) / 74)};
        const double ddx = double(x0 - x1), ddy = double(y0 - y1);
        const float d = float(std::sqrt(ddx * ddx + ddy * ddy));
        const LandmarkPoint M{int32_t((x0 + x1 + 1) / 2), int32_t((y0 + y1 + 1) / 2)};
        if (x0 != x1 || y0 != y1) {
            const double dx = double(x1 - x0), dy = double(y1 - y0);
            const double len = std::sqrt(dx * dx + dy * dy);
            // Steps off the midpoint at right angles to the eye line, by 0.3 and 0.9 of its
            // length. With y growing downwards, the points lie below the eye only if the first
            // corner is the left one. Corners (100, 50) and (180, 50) give (140, 74) and (140,
            // 122).
            quad[1] = {truncToInt(M.x - 0.3 * d * dy / len + 0.5), truncToInt(M.y + 0.3 * d * dx / len + 0.5)};
            quad[3] = {truncToInt(M.x - 0.9 * d * dy / len + 0.5), truncToInt(M.y + 0.9 * d * dx / len + 0.5)};
        } else {
            // Coinciding corners have no direction, and len would be zero in the divisions above.
            quad[1] = quad[3] = M;
        }
        int32_t box[4];
        underEyeBounds(box, quad, image->width, image->height, truncToInt(d) / 16);
        const EngineStatus st = underEyeRegion(ctx, image, amount, box, quad, eye == 0 ? 1 : 0);
        if (st != ENGINE_OK)
            return st;
    }
    return ENGINE_OK;
}
