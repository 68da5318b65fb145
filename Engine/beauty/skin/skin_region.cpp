// Face-region mask: the coarse face area drawn from landmarks or from the
// face box, pruned to the colours near its mean and grown into strips beside
// the face.
#include "skin_masker.h"

#include <algorithm>
#include <cstring>

static inline uint8_t* rasterPixel(RasterImage* r, int32_t x, int32_t y)
{
    return r->data + static_cast<ptrdiff_t>(y) * r->stride + x;
}

static inline const uint8_t* rasterPixel(const RasterImage* r, int32_t x, int32_t y)
{
    return r->data + static_cast<ptrdiff_t>(y) * r->stride + x;
}

// byteX is a byte offset, not a pixel index: callers pass 3 * x for packed pixels and 4 * k for a
// YUYV pair.
static inline const uint8_t* imagePixel(const FormatImage* img, int32_t byteX, int32_t y)
{
    return img->plane[0] + static_cast<ptrdiff_t>(y) * img->stride[0] + byteX;
}

// Fills v[3] to v[5] with the mean squared deviations, rounded down; the means in v[0] to v[2] are
// set by the callers. count must not be zero.
static void statsFinish(ColorStats* out, const int64_t sum[3], int64_t count, const int64_t sq[3])
{
    for (int c = 0; c < 3; ++c)
        out->v[3 + c] = static_cast<int32_t>(sq[c] / count);
    (void)sum;
}

EngineStatus maskColorStatsPacked(const FormatImage* img, const RasterImage* mask, ColorStats* out)
{
    if (!img || !mask || !out)
        return SKIN_ERR_NULL;
    if (img->format != 16 && img->format != 32)
        return SKIN_ERR_ARG;
    int64_t sum[3] = {0, 0, 0}, count = 0;
    for (int32_t y = 0; y < img->height; ++y)
        for (int32_t x = 0; x < img->width; ++x) {
            if (*rasterPixel(mask, x, y) != 255)
                continue;
            const uint8_t* p = imagePixel(img, 3 * x, y);
            for (int c = 0; c < 3; ++c)
                sum[c] += p[c];
            ++count;
        }
    // An empty mask leaves out exactly as it was, whereas the YUYV variant zeroes it. Callers have
    // to initialise out beforehand.
    if (count == 0)
        return ENGINE_OK;
    int32_t mean[3];
    for (int c = 0; c < 3; ++c)
        mean[c] = static_cast<int32_t>(sum[c] / count);
    // Deviations are measured from the truncated mean, so a second scan is needed: values 10 and
    // 13 give mean 11, squares 1 and 4, and a variance of 5 / 2 = 2.
    int64_t sq[3] = {0, 0, 0};
    for (int32_t y = 0; y < img->height; ++y)
        for (int32_t x = 0; x < img->width; ++x) {
            if (*rasterPixel(mask, x, y) != 255)
                continue;
            const uint8_t* p = imagePixel(img, 3 * x, y);
            for (int c = 0; c < 3; ++c) {
                const int64_t d = p[c] - mean[c];
                sq[c] += d * d;
            }
        }
    for (int c = 0; c < 3; ++c)
        out->v[c] = mean[c];
    statsFinish(out, sum, count, sq);
    return ENGINE_OK;
}

EngineStatus maskColorStatsYuyv(const FormatImage* img, const RasterImage* mask, ColorStats* out)
{
    if (!img || !mask || !out)
        return SKIN_ERR_NULL;
    if (img->format != 33)
        return SKIN_ERR_ARG;
    int64_t sum[3] = {0, 0, 0}, count = 0;
    // Shared by both scans so that they select the same pixels. A pair is used as soon as one of
    // its two mask pixels is 255, and then both lumas count, each with the shared chroma. With an
    // odd width the last column is not visited.
    auto visit = [&](auto fn) {
        for (int32_t y = 0; y < img->height; ++y)
            for (int32_t k = 0; k < img->width / 2; ++k) {
                const uint8_t* m = rasterPixel(mask, 2 * k, y);
                if (m[0] != 255 && m[1] != 255)
                    continue;
                const uint8_t* p = imagePixel(img, 4 * k, y);
                fn(p[0], p[1], p[3]);
                fn(p[2], p[1], p[3]);
            }
    };
    visit([&](int32_t a, int32_t b, int32_t c) {
        sum[0] += a;
        sum[1] += b;
        sum[2] += c;
        ++count;
    });
    if (count == 0) {
        std::memset(out, 0, sizeof(*out));
        return ENGINE_OK;
    }
    int32_t mean[3];
    for (int c = 0; c < 3; ++c)
        mean[c] = static_cast<int32_t>(sum[c] / count);
    int64_t sq[3] = {0, 0, 0};
    visit([&](int32_t a, int32_t b, int32_t c) {
        const int64_t d[3] = {a - mean[0], b - mean[1], c - mean[2]};
        for (int i = 0; i < 3; ++i)
            sq[i] += d[i] * d[i];
    });
    for (int c = 0; c < 3; ++c)
        out->v[c] = mean[c];
    statsFinish(out, sum, count, sq);
    return ENGINE_OK;
}

EngineStatus maskColorStats(const FormatImage* img, const RasterImage* mask, ColorStats* out)
{
    if (!img || !mask || !out)
        return SKIN_ERR_NULL;
    if (img->format == 16 || img->format == 32)
        return maskColorStatsPacked(img, mask, out);
    if (img->format == 33)
        return maskColorStatsYuyv(img, mask, out);
    // Other formats report success without touching out.
    return ENGINE_OK;
}

static inline int64_t sq(int64_t v)
{
    return v * v;
}

// The rectangle is half-open and is not clipped here, so it must lie within both image and mask.
// The gate holds means in v[0] to v[2] and squared limits in v[3] to v[5]; a limit of 100 accepts
// differences up to 9.
EngineStatus maskGrowByColor(const FormatImage* img, const int32_t rect[4], const ColorStats* gate, RasterImage* mask)
{
    if (!img || !rect || !gate || !mask)
        return SKIN_ERR_NULL;
    if (img->format != 16 && img->format != 32)
        return SKIN_ERR_FORMAT;
    const int32_t* g = gate->v;
    for (int32_t y = rect[1]; y < rect[3]; ++y)
        for (int32_t x = rect[0]; x < rect[2]; ++x) {
            uint8_t* m = rasterPixel(mask, x, y);
            if (*m >= 255)
                continue;
            const uint8_t* p = imagePixel(img, 3 * x, y);
            if (sq(p[0] - g[0]) < g[3] && sq(p[1] - g[1]) < g[4] && sq(p[2] - g[2]) < g[5])
                *m = 255;
        }
    return ENGINE_OK;
}

EngineStatus maskGrowByColorYuyv(const FormatImage* img, const int32_t rect[4], const ColorStats* gate,
                                 RasterImage* mask)
{
    if (!img || !mask)
        return SKIN_ERR_NULL;
    if (img->format != 33)
        return SKIN_ERR_FORMAT;
    if (!rect || !gate)
        return SKIN_ERR_NULL;
    const int32_t* g = gate->v;
    // The left edge is rounded down to a whole pair and an odd remainder on the right is dropped:
    // columns 5 to 12 become 4 to 11, while 5 to 11 become 4 to 9.
    const int32_t first = rect[0] / 2;
    const int32_t pairs = (rect[2] - 2 * first) / 2;
    for (int32_t y = rect[1]; y < rect[3]; ++y)
        for (int32_t k = first; k < first + pairs; ++k) {
            const uint8_t* p = imagePixel(img, 4 * k, y);
            // Chroma is shared, so a miss here rules out both pixels of the pair. In contrast to
            // maskGrowByColor, a distance equal to the limit still passes.
            if (sq(p[1] - g[1]) > g[4] || sq(p[3] - g[2]) > g[5])
                continue;
            for (int i = 0; i < 2; ++i) {
                uint8_t* m = rasterPixel(mask, 2 * k + i, y);
                const int32_t luma = p[2 * i];
                if (*m < 255 && luma > 15 && sq(luma - g[0]) <= g[3])
                    *m = 255;
            }
        }
    return ENGINE_OK;
}

namespace {

// Clamps a start index to size - 1, while clampHigh lets an end reach size. Together they form
// half-open ranges that stay inside the raster.
int32_t clampLow(int32_t v, int32_t size)
{
    if (v >= size)
        return size < 2 ? 0 : size - 1;
    return v < 0 ? 0 : v;
}

int32_t clampHigh(int32_t v, int32_t size)
{
    return v < 0 ? 0 : (v > size ? size : v);
}

int32_t fracOf(float f, int32_t v)
{
    return static_cast<int32_t>(f * static_cast<float>(v));
}

bool usableLandmarks(const SkinFace* f)
{
    return f->points && (f->count == 4 || f->count == 16 || f->count == 95);
}

// Half-ellipse from the landmarks; writes the shape box (left, top, right, bottom).
void shapeFromLandmarks(const SkinFace* f, RasterImage* mask, int32_t box[4])
{
    // A and E become the two ends of the half-ellipse and B its apex; which points serve depends
    // on the size of the set.
    const int32_t* p = f->points;
    int32_t A[2], B[2], E[2];
    auto take = [&](int32_t* d, int idx) {
        d[0] = p[2 * idx];
        d[1] = p[2 * idx + 1];
    };
    if (f->count == 16) {
        take(A, 0);
        take(B, 14);
        take(E, 7);
    } else if (f->count == 95) {
        take(A, 39);
        take(B, 9);
        take(E, 57);
    } else {
        take(A, 0);
        take(E, 1);
        const int32_t mx = (p[4] + p[6]) / 2, my = (p[5] + p[7]) / 2;
        const int32_t nx = (p[0] + p[2]) / 2, ny = (p[1] + p[3]) / 2;
        // Four points give no apex directly, so it is put two fifths of the way beyond the
        // midpoint of the last pair, seen from that of the first: heights 100 and 150 give 170.
        B[0] = ((mx - nx) * 2) / 5 + mx;
        B[1] = ((my - ny) * 2) / 5 + my;
    }
    // Both ends move outwards by a sixth of their distance: 100 and 160 become 90 and 170.
    const int32_t pts[6] = {A[0] + (A[0] - E[0]) / 6, A[1] + (A[1] - E[1]) / 6, B[0], B[1],
                            E[0] + (E[0] - A[0]) / 6, E[1] + (E[1] - A[1]) / 6};
    (void)fillHalfEllipse(mask, pts, 255);
    box[1] = std::min({pts[1], pts[3], pts[5]});
    box[3] = std::max({pts[1], pts[3], pts[5]});
    box[0] = std::max(std::min({pts[0], pts[2], pts[4]}), 0);
    box[2] = std::max({pts[0], pts[2], pts[4]});
}

// Lower-face parabola from the box and roll angle; false when it has no room.
bool shapeFromBox(const SkinFace* f, RasterImage* mask, int32_t box[4])
{
    const int32_t W = f->x1 - f->x0, H = f->y1 - f->y0;
    const int32_t w = mask->width, h = mask->height;
    const int32_t roll = f->roll;
    // The roll angle picks which side of the box holds the apex: right for 46 to 134, top for 135
    // to 224, left for 225 to 315, otherwise bottom. The run axis is the one across the parabola.
    const bool lateral1 = roll >= 46 && roll <= 134;
    const bool upside = roll >= 135 && roll <= 224;
    const bool lateral2 = roll >= 225 && roll <= 315;
    const bool runsAlongY = lateral1 || lateral2;
    int32_t a, b, size;
    if (runsAlongY) {
        a = f->y0 + H / 6;
        b = f->y1 - H / 6;
        size = h;
    } else {
        a = f->x0 + W / 6;
        b = f->x1 - W / 6;
        size = w;
    }
    const int32_t lo = std::min(a, b), hi = std::max(a, b), D = hi - lo;
    // The run is trimmed a second time, so the curve is cut off before it reaches its full width:
    // x from 0 to 180 gives a = 30, b = 150 and a run from 50 to 130.
    const int32_t runStart = clampLow(lo + D / 6, size), runEnd = clampHigh(hi - D / 6, size);
    const int32_t c = (a + b) / 2;
    const int32_t half = runsAlongY ? a - c : D / 2;
    int32_t otherStart, otherEnd, near, apexForK, apexLine;
    if (lateral1) {
        otherStart = clampLow(f->x0 + fracOf(0.25f, W), w);
        apexLine = f->x1 - fracOf(0.05f, W);
        otherEnd = clampHigh(apexLine, w);
        near = otherStart;
        apexForK = apexLine;
    } else if (upside) {
        otherEnd = clampHigh(f->y1 - fracOf(0.25f, H), h);
        otherStart = clampLow(f->y0 + fracOf(0.05f, H), h);
        near = otherEnd;
        apexForK = otherStart;
        apexLine = otherStart;
    } else if (lateral2) {
        const int32_t fl = f->x1 - fracOf(0.25f, W);
        otherEnd = clampHigh(fl, w);
        apexLine = f->x0 + fracOf(0.05f, W);
        otherStart = clampLow(apexLine, w);
        near = fl;
        apexForK = otherStart;
    } else {
        otherStart = clampLow(f->y0 + fracOf(0.25f, H), h);
        otherEnd = clampHigh(f->y1 - fracOf(0.05f, H), h);
        near = otherStart;
        apexForK = otherEnd;
        apexLine = otherEnd;
    }
    if (runsAlongY) {
        box[0] = otherStart;
        box[1] = runStart;
        box[2] = otherEnd;
        box[3] = runEnd;
    } else {
        box[0] = runStart;
        box[1] = otherStart;
        box[2] = runEnd;
        box[3] = otherEnd;
    }
    // half is the divisor of the curvature; a box too small to have any width gives up here,
    // before anything is drawn.
    if (half == 0)
        return false;
    const int32_t h2 = half * half;
    // Curvature in 1/4096 units, so that the curve goes from the apex to near at distance half.
    // Upright with near = 50, apex = 190 and half = 60, k is -159: the centre column fills through
    // row 189, a column 40 away through row 127.
    const int64_t k = static_cast<int64_t>((static_cast<float>(near - apexForK) / static_cast<float>(h2)) * 4096.0f);
    for (int32_t r = runStart; r < runEnd; ++r) {
        const int64_t d = r - c;
        const int64_t curve = k * d * d;
        for (int32_t o = otherStart; o < otherEnd; ++o) {
            bool set;
            if (lateral1)
                set = 4096 * int64_t(o) < curve + 4096 * int64_t(apexLine);
            else if (upside)
                set = curve + 4096 * int64_t(apexLine) < 4096 * int64_t(o);
            else if (lateral2)
                set = curve + 4096 * int64_t(apexLine) < 4096 * int64_t(o);
            else
                set = 4096 * int64_t(o) < curve + 4096 * int64_t(apexLine);
            if (set) {
                if (runsAlongY)
                    *rasterPixel(mask, o, r) = 255;
                else
                    *rasterPixel(mask, r, o) = 255;
            }
        }
    }
    return true;
}

// A nearly uniform area yields tiny variances, and the gates multiply them; the floor keeps those
// gates from closing on slight colour changes.
void applyVarianceFloor(ColorStats* s)
{
    for (int c = 3; c < 6; ++c)
        s->v[c] = std::max(s->v[c], SKIN_VARIANCE_FLOOR);
}

void prune(const FormatImage* img, RasterImage* mask, const int32_t box[4], const ColorStats& s)
{
    const int32_t* g = s.v;
    if (img->format == 16 || img->format == 32) {
        // Limits are multiples of the variance, wider in the first channel for format 32: a
        // variance of 100 gives 400 there, so differences under 20 survive.
        const int64_t l0 = int64_t(img->format == 16 ? 3 : 4) * g[3], l1 = 3 * int64_t(g[4]), l2 = 3 * int64_t(g[5]);
        for (int32_t y = box[1]; y < box[3]; ++y)
            for (int32_t x = box[0]; x < box[2]; ++x) {
                uint8_t* m = rasterPixel(mask, x, y);
                if (*m != 255)
                    continue;
                const uint8_t* p = imagePixel(img, 3 * x, y);
                if (!(sq(p[0] - g[0]) < l0 && sq(p[1] - g[1]) < l1 && sq(p[2] - g[2]) < l2))
                    *m = 0;
            }
    } else if (img->format == 33) {
        const int64_t l0 = 6 * int64_t(g[3]), l1 = 3 * int64_t(g[4]), l2 = 3 * int64_t(g[5]);
        const int32_t first = box[0] / 2, pairs = (box[2] - 2 * first) / 2;
        for (int32_t y = box[1]; y < box[3]; ++y)
            for (int32_t k = first; k < first + pairs; ++k) {
                uint8_t* m = rasterPixel(mask, 2 * k, y);
                if (m[0] != 255 && m[1] != 255)
                    continue;
                const uint8_t* p = imagePixel(img, 4 * k, y);
                // Chroma belongs to the pair, so a miss clears whichever of its two pixels are
                // set; luma is then judged for each pixel alone.
                const bool chromaOk = sq(p[1] - g[1]) < l1 && sq(p[3] - g[2]) < l2;
                for (int i = 0; i < 2; ++i) {
                    if (m[i] != 255)
                        continue;
                    const int32_t luma = p[2 * i];
                    if (!(chromaOk && luma >= 15 && sq(luma - g[0]) < l0))
                        m[i] = 0;
                }
            }
    }
}

} // namespace

// Clears the mask, draws the shape, prunes it by its own colour statistics, measures again and
// grows into two strips. The mask must be as large as the image, since both are addressed with the
// same coordinates. A box without room yields an empty mask and success.
EngineStatus faceRegionMask(memCtx, const FormatImage* img, const SkinFace* face, RasterImage* mask)
{
    if (!img || !face || !mask)
        return SKIN_ERR_NULL;
    for (int32_t y = 0; y < mask->height; ++y)
        std::memset(rasterPixel(mask, 0, y), 0, static_cast<size_t>(mask->width));
    int32_t box[4];
    if (usableLandmarks(face))
        shapeFromLandmarks(face, mask, box);
    else if (!shapeFromBox(face, mask, box))
        return ENGINE_OK;
    // The shape functions may return a box that extends past the image; prune does not clip, so it
    // has to be done here.
    const int32_t L = clampLow(box[0], mask->width), T = clampLow(box[1], mask->height);
    const int32_t R = clampHigh(box[2], mask->width), B = clampHigh(box[3], mask->height);
    const int32_t clamped[4] = {L, T, R, B};
    ColorStats s{};
    (void)maskColorStats(img, mask, &s);
    applyVarianceFloor(&s);
    prune(img, mask, clamped, s);
    // Measured again on the pruned mask, so the outliers just removed no longer widen the gates
    // used for growing. If pruning left nothing, packed formats keep the first statistics.
    EngineStatus st = maskColorStats(img, mask, &s);
    applyVarianceFloor(&s);

    const int32_t X0 = face->x0, Y0 = face->y0, X1 = face->x1, Y1 = face->y1;
    const int32_t Wp = X1 - X0, Hp = Y1 - Y0;
    const int32_t roll = face->roll;
    int32_t r1[4], r2[4];
    if (roll >= 46 && roll <= 135) {
        const int32_t a[4] = {X0, T, L + (R - L) / 5, B}, b[4] = {R, T, R + (Wp * 3) / 5, B};
        std::copy(a, a + 4, r1);
        std::copy(b, b + 4, r2);
    } else if (roll >= 136 && roll <= 225) {
        const int32_t a[4] = {L, B - (B - T) / 5, R, Y1}, b[4] = {L, T - (Hp * 3) / 5, R, T};
        std::copy(a, a + 4, r1);
        std::copy(b, b + 4, r2);
    } else if (roll >= 226 && roll <= 315) {
        const int32_t a[4] = {R - (R - L) / 5, T, X1, B}, b[4] = {L - (Wp * 3) / 5, T, L, B};
        std::copy(a, a + 4, r1);
        std::copy(b, b + 4, r2);
    } else {
        // One strip runs from the face box edge to a fifth of the way into the shape, the other
        // extends three fifths of the face box beyond the apex. With Y0 = 0, T = 50, B = 190 and
        // Hp = 200 they cover rows 0 to 78 and 190 to 310; the other branches turn this with the
        // roll.
        const int32_t a[4] = {L, Y0, R, T + (B - T) / 5}, b[4] = {L, B, R, B + (Hp * 3) / 5};
        std::copy(a, a + 4, r1);
        std::copy(b, b + 4, r2);
    }
    // The grow functions index without checks, so the strips are clamped first. Ends stop at size
    // - 1 and are exclusive, so the last column and row are not grown into; a strip that turns
    // inside out is simply empty.
    for (int32_t* r : {r1, r2}) {
        r[0] = std::clamp(r[0], 0, std::max(img->width - 1, 0));
        r[2] = std::clamp(r[2], 0, std::max(img->width - 1, 0));
        r[1] = std::clamp(r[1], 0, std::max(img->height - 1, 0));
        r[3] = std::clamp(r[3], 0, std::max(img->height - 1, 0));
    }
    const int32_t* g = s.v;
    if (img->format == 16 || img->format == 32) {
        ColorStats gate1{{g[0], g[1], g[2], 2 * g[3], 2 * g[4], 2 * g[5]}};
        ColorStats gate2 = gate1;
        // Format 32 gets a wider first channel, 2.5 variances in the first strip and 3 in the
        // second; format 16 uses 2 throughout.
        if (img->format == 32) {
            gate1.v[3] = static_cast<int32_t>(2.5 * g[3]);
            gate2.v[3] = 3 * g[3];
        }
        (void)maskGrowByColor(img, r1, &gate1, mask);
        return maskGrowByColor(img, r2, &gate2, mask);
    }
    if (img->format == 33) {
        ColorStats gate1{{g[0], g[1], g[2], static_cast<int32_t>(2.5 * g[3]), 2 * g[4], 2 * g[5]}};
        ColorStats gate2{{g[0], g[1], g[2], 3 * g[3], 2 * g[4], 2 * g[5]}};
        (void)maskGrowByColorYuyv(img, r1, &gate1, mask);
        return maskGrowByColorYuyv(img, r2, &gate2, mask);
    }
    // Reached for other formats only, where neither pruning nor growing applies and the mask
    // remains the drawn shape.
    return st;
}

EngineStatus faceRegionMaskModel(memCtx ctx, const FormatImage* img, const SkinFace* face, ColorCubeModel* model,
                                 RasterImage** maskOut)
{
    if (!img || !face)
        return SKIN_ERR_NULL;
    RasterImage* mask = rasterCreate(ctx, img->width, img->height, 8, 1);
    if (!mask)
        return ENGINE_ERR_NO_MEMORY;
    EngineStatus st = faceRegionMask(ctx, img, face, mask);
    if (st == ENGINE_OK)
        st = colorCubeHistograms(ctx, img, mask, 255, 0, model);
    // The mask goes to the caller, who must free it, only on success and if maskOut is given.
    // Otherwise it is released here; with a null maskOut the call serves to fill the model alone.
    if (st != ENGINE_OK || !maskOut) {
        rasterFree(ctx, &mask);
        return st;
    }
    *maskOut = mask;
    return ENGINE_OK;
}
