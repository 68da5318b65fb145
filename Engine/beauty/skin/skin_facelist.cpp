// Face lists and mask headers of the skin masker.
#include "skin_masker.h"

#include "engine_size.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Allocates, copies, combines and measures 8-bit masks, and copies, rescales and clamps lists of
// faces. Mask rows are reached through the stride, and a header either owns its pixels, as after
// maskAlloc and maskCopy, or borrows them, as after maskViewFromRaster. maskAlloc overwrites the
// pixel pointer without releasing it, so old pixels have to be freed first. A face list owns its
// boxes, angles and per-face points: faceListScaled builds on faceListCopy, faceListNormalize
// edits a list in place, and faceListFree releases it.
EngineStatus maskAlloc(memCtx ctx, MaskHeader* h, int32_t width, int32_t height)
{
    if (!h)
        return SKIN_ERR_NULL;
    const int32_t stride = align4(std::max(width, 0));
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, stride, std::max(height, 0)))
        return ENGINE_ERR_NO_MEMORY;
    h->stride = stride;
    h->width = width;
    h->height = height;
    h->pixels = nullptr;
    // An empty mask is a success with null pixels, so callers have to test the pointer and not
    // only the status.
    if (bytes >= 1) {
        uint8_t* p = static_cast<uint8_t*>(memAlloc(ctx, static_cast<int32_t>(bytes)));
        if (!p)
            return ENGINE_ERR_NO_MEMORY;
        std::memset(p, 0, static_cast<size_t>(bytes));
        h->pixels = p;
    }
    return ENGINE_OK;
}

void freeAndNull(memCtx ctx, void** p)
{
    if (!p)
        return;
    memFree(ctx, *p);
    *p = nullptr;
}

// Returns null for an empty request as well as for a failed one. faceListCopy reports null as out
// of memory, so it asks only for counts of at least 1.
static void* allocZero(memCtx ctx, int64_t count, int64_t size)
{
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, count, size) || bytes < 1)
        return nullptr;
    void* p = memAlloc(ctx, static_cast<int32_t>(bytes));
    if (p)
        std::memset(p, 0, static_cast<size_t>(bytes));
    return p;
}

// Makes a deep copy. The old contents of dst are overwritten, not released, and a failure midway
// leaves a partial copy that faceListFree can still release.
EngineStatus faceListCopy(memCtx ctx, const FaceList* src, FaceList* dst)
{
    if (!src || !dst)
        return SKIN_ERR_NULL;
    std::memset(dst, 0, sizeof(*dst));
    if (src->count < 1)
        return SKIN_ERR_NO_FACES;
    if (!src->boxes)
        return SKIN_ERR_NO_FACE_BOXES;
    const int32_t n = src->count;
    dst->boxes = static_cast<int32_t(*)[4]>(allocZero(ctx, n, 16));
    if (!dst->boxes)
        return ENGINE_ERR_NO_MEMORY;
    // Set before the later allocations, because faceListFree uses the count to walk the landmark
    // entries of a partial copy.
    dst->count = n;
    std::memcpy(dst->boxes, src->boxes, static_cast<size_t>(n) * 16u);
    // Angles are allocated even when the source has none; they then stay 0 and give
    // faceListNormalize a place to write.
    dst->angles = static_cast<int32_t*>(allocZero(ctx, n, 4));
    if (!dst->angles)
        return ENGINE_ERR_NO_MEMORY;
    if (src->angles)
        std::memcpy(dst->angles, src->angles, static_cast<size_t>(n) * 4u);
    if (!src->landmarks)
        return ENGINE_OK;
    dst->landmarks = static_cast<FaceLandmarks*>(allocZero(ctx, n, sizeof(FaceLandmarks)));
    if (!dst->landmarks)
        return ENGINE_ERR_NO_MEMORY;
    for (int32_t i = 0; i < n; ++i) {
        const FaceLandmarks& s = src->landmarks[i];
        // A face without points keeps its zeroed entry, that is null points and count 0.
        if (s.count < 1 || !s.points)
            continue;
        // Each point is an x, y pair of 32-bit values, hence twice the count here and 8 bytes per
        // point in the copy.
        int32_t* p = static_cast<int32_t*>(allocZero(ctx, int64_t(s.count) * 2, 4));
        if (!p)
            return ENGINE_ERR_NO_MEMORY;
        std::memcpy(p, s.points, static_cast<size_t>(s.count) * 8u);
        dst->landmarks[i].points = p;
        dst->landmarks[i].count = s.count;
    }
    return ENGINE_OK;
}

// Divides the coordinates by sx and sy; the angles are carried over unchanged.
EngineStatus faceListScaled(memCtx ctx, float sx, float sy, const FaceList* src, FaceList* dst)
{
    if (!src || !dst)
        return SKIN_ERR_NULL;
    // Written as a negated comparison so that NaN is rejected along with zero and negative scales.
    if (!(sx > 0.0f) || !(sy > 0.0f))
        return SKIN_ERR_ARG;
    EngineStatus st = faceListCopy(ctx, src, dst);
    if (st != ENGINE_OK)
        return st;
    // The reciprocals are held with 10 fractional bits and both steps round down. With sx = 3, kx
    // is 341, and x = 300 becomes 102300 >> 10 = 99, not 100.
    const int64_t kx = static_cast<int64_t>(1024.0f / sx), ky = static_cast<int64_t>(1024.0f / sy);
    auto sxf = [&](int32_t v) { return static_cast<int32_t>((int64_t(v) * kx) >> 10); };
    auto syf = [&](int32_t v) { return static_cast<int32_t>((int64_t(v) * ky) >> 10); };
    for (int32_t i = 0; i < dst->count; ++i) {
        dst->boxes[i][0] = sxf(dst->boxes[i][0]);
        dst->boxes[i][1] = syf(dst->boxes[i][1]);
        dst->boxes[i][2] = sxf(dst->boxes[i][2]);
        dst->boxes[i][3] = syf(dst->boxes[i][3]);
        if (!dst->landmarks)
            continue;
        FaceLandmarks& l = dst->landmarks[i];
        for (int32_t k = 0; l.points && k < l.count; ++k) {
            l.points[2 * k] = sxf(l.points[2 * k]);
            l.points[2 * k + 1] = syf(l.points[2 * k + 1]);
        }
    }
    return ENGINE_OK;
}

void faceListFree(memCtx ctx, FaceList* list)
{
    if (!list)
        return;
    // The points go first, since their pointers are stored in the landmark array released next.
    if (list->landmarks)
        for (int32_t i = 0; i < list->count; ++i)
            memFree(ctx, list->landmarks[i].points);
    memFree(ctx, list->landmarks);
    memFree(ctx, list->angles);
    memFree(ctx, list->boxes);
    list->landmarks = nullptr;
    list->angles = nullptr;
    list->boxes = nullptr;
}

static int32_t clampTo(int32_t v, int32_t size)
{
    // Sizes below 2 leave index 0 as the only result; for size 0 the upper bound would be -1,
    // below the lower one, which std::clamp does not allow.
    if (size < 2)
        return 0;
    return std::clamp(v, 0, size - 1);
}

// Clamps boxes and points into a W x H image, then derives each face's angle in degrees from two
// eye centres. The centres use the clamped points, so a face cut by the border can get a different
// angle.
EngineStatus faceListNormalize(FaceList* list, int32_t W, int32_t H)
{
    if (!list)
        return SKIN_ERR_NULL;
    if (list->count < 1 || !list->boxes)
        return ENGINE_OK;
    for (int32_t i = 0; i < list->count; ++i) {
        int32_t* b = list->boxes[i];
        b[0] = clampTo(b[0], W);
        b[2] = clampTo(b[2], W);
        b[1] = clampTo(b[1], H);
        b[3] = clampTo(b[3], H);
        if (!list->landmarks)
            continue;
        FaceLandmarks& l = list->landmarks[i];
        if (!l.points || l.count < 1)
            continue;
        for (int32_t k = 0; k < l.count; ++k) {
            l.points[2 * k] = clampTo(l.points[2 * k], W);
            l.points[2 * k + 1] = clampTo(l.points[2 * k + 1], H);
        }
        const int32_t* p = l.points;
        int32_t e1x, e1y, e2x, e2y;
        // The slots are x, y pairs: p[78] and p[90] are the x values of points 39 and 45, whose
        // midpoint is the first centre. The 16-point layout averages points 0 and 3, then 4 and 7.
        if (l.count == 95) {
            e1x = (p[78] + p[90]) / 2;
            e1y = (p[79] + p[91]) / 2;
            e2x = (p[102] + p[114]) / 2;
            e2y = (p[103] + p[115]) / 2;
        } else if (l.count == 16) {
            e1x = (p[0] + p[6]) / 2;
            e1y = (p[1] + p[7]) / 2;
            e2x = (p[8] + p[14]) / 2;
            e2y = (p[9] + p[15]) / 2;
        } else if (l.count == 4) {
            e1x = p[0];
            e1y = p[1];
            e2x = p[2];
            e2y = p[3];
        } else {
            // A layout without known eye slots keeps the face's own angle.
            continue;
        }
        if (!list->angles)
            continue;
        // The y difference is taken the other way round, so a second eye with the smaller y gives
        // a positive angle.
        const int32_t dx = e2x - e1x, dy = e1y - e2y;
        int32_t angle;
        // Vertical and horizontal lines are settled first, which also keeps a zero dx out of the
        // division below.
        if (dx == 0) {
            angle = dy > 0 ? 90 : 270;
        } else if (dy == 0) {
            angle = dx > 0 ? 0 : 180;
        } else {
            const int32_t a = static_cast<int32_t>(fastAtan(float(dy) / float(dx)) * 180.0f / 3.14159265f);
            // The arctangent of a quotient cannot tell opposite directions apart, so the signs
            // pick the quadrant. An arctangent of -45 becomes 135 for dx = -10, dy = 10, but 315
            // for dx = 10, dy = -10.
            angle = dx < 0 ? a + 180 : (dy < 0 ? a + 360 : a);
        }
        list->angles[i] = angle;
    }
    return ENGINE_OK;
}

void maskViewFromRaster(MaskHeader* out, const RasterImage* in)
{
    if (!out)
        return;
    if (!in) {
        std::memset(out, 0, sizeof(*out));
        return;
    }
    // The header shares the raster's memory, so it must not be passed to code that frees its
    // pixels, such as maskCopy as the destination.
    out->pixels = in->data;
    out->stride = in->stride;
    out->width = in->width;
    out->height = in->height;
}

EngineStatus maskMaxInto(const MaskHeader* src, MaskHeader* dst)
{
    if (!src || !dst || !src->pixels || !dst->pixels)
        return SKIN_ERR_NULL;
    // Sizes have to match, but strides may differ because each row address uses its own.
    if (src->width != dst->width || src->height != dst->height)
        return SKIN_ERR_ARG;
    for (int32_t y = 0; y < src->height; ++y) {
        const uint8_t* s = src->pixels + static_cast<ptrdiff_t>(y) * src->stride;
        uint8_t* d = dst->pixels + static_cast<ptrdiff_t>(y) * dst->stride;
        for (int32_t x = 0; x < src->width; ++x)
            if (s[x] && s[x] > d[x])
                d[x] = s[x];
    }
    return ENGINE_OK;
}

EngineStatus maskCopy(memCtx ctx, const MaskHeader* src, MaskHeader* dst)
{
    if (!src || !dst)
        return SKIN_ERR_NULL;
    // dst needs to hold null or pixels it owns, and must not be src, whose pixels would be gone
    // before the copy.
    freeAndNull(ctx, reinterpret_cast<void**>(&dst->pixels));
    EngineStatus st = maskAlloc(ctx, dst, src->width, src->height);
    if (st != ENGINE_OK)
        return st;
    // Copied row by row since the strides may differ. A source without pixels yields a zeroed mask
    // of the same size.
    for (int32_t y = 0; src->pixels && dst->pixels && y < src->height; ++y)
        std::memcpy(dst->pixels + static_cast<ptrdiff_t>(y) * dst->stride,
                    src->pixels + static_cast<ptrdiff_t>(y) * src->stride, static_cast<size_t>(src->width));
    return ENGINE_OK;
}

void maskThreshold(MaskHeader* h, int32_t t)
{
    if (!h || !h->pixels)
        return;
    for (int32_t y = 0; y < h->height; ++y) {
        uint8_t* r = h->pixels + static_cast<ptrdiff_t>(y) * h->stride;
        // The comparison is strict: with t = 127, a value of 127 becomes 0 and 128 becomes 255.
        for (int32_t x = 0; x < h->width; ++x)
            r[x] = r[x] > t ? 255 : 0;
    }
}

int32_t rasterCountValue(const RasterImage* r, int32_t v)
{
    if (!r || !r->data)
        return 0;
    int32_t n = 0;
    for (int32_t y = 0; y < r->height; ++y)
        for (int32_t x = 0; x < r->width; ++x)
            n += r->data[static_cast<ptrdiff_t>(y) * r->stride + x] == v;
    return n;
}

// The box holds inclusive corners: matches at (3, 1) and (5, 4) give 3, 1, 5, 4, which is 3 pixels
// wide.
EngineStatus maskValueBox(const MaskHeader* h, int32_t v, int32_t box[4])
{
    if (!h || !box || !h->pixels)
        return SKIN_ERR_NULL;
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = -1, y1 = -1;
    for (int32_t y = 0; y < h->height; ++y)
        for (int32_t x = 0; x < h->width; ++x)
            if (h->pixels[static_cast<ptrdiff_t>(y) * h->stride + x] == v) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    // No match still returns ENGINE_OK with a zero box, the same box as for a single match at (0,
    // 0).
    if (x1 < 0) {
        box[0] = box[1] = box[2] = box[3] = 0;
    } else {
        box[0] = x0;
        box[1] = y0;
        box[2] = x1;
        box[3] = y1;
    }
    return ENGINE_OK;
}
