// Face work regions (cut, reduce, paste back) and the per-face driver of the
// persistent skin masker with its accumulated colour models.
#include "skin_masker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr float kPi = 3.14159265f;

// Limits a start coordinate to a valid pixel, 0..size - 1, and gives 0 for an empty image.
int32_t clampLow(int32_t v, int32_t size)
{
    if (v >= size)
        return size < 2 ? 0 : size - 1;
    return v < 0 ? 0 : v;
}

// Limits an exclusive end coordinate, so size itself is allowed, unlike in clampLow.
int32_t clampHigh(int32_t v, int32_t size)
{
    return v < 0 ? 0 : (v > size ? size : v);
}

// True when a is less than tol degrees from a multiple of 90. Both 0 and 360 are listed so that
// 350 with tolerance 20 counts as near upright.
bool nearAxis(int32_t a, int32_t tol)
{
    // In 64 bits: any int angle, however far outside 0..360, has a distance.
    for (int64_t k : {0, 90, 180, 270, 360})
        if (std::llabs(int64_t(a) - k) < tol)
            return true;
    return false;
}

} // namespace

int32_t faceSizeForAngle(const int32_t box[4], int32_t a)
{
    return (a <= 45 || a >= 315 || (a >= 135 && a <= 225)) ? box[2] - box[0] : box[3] - box[1];
}

// Grows the face box into a work region and keeps it within 0..W - 1 and 0..H - 1. The larger
// margin goes in the direction (sin a, cos a), with y pointing down: below at 0 degrees, right at
// 90, above at 180 and left at 270. Angles within tol of an axis use fixed fractions of the box,
// others a computed length.
EngineStatus faceRegionFromAngle(const int32_t box[4], int32_t a, int32_t W, int32_t H, int32_t tol,
                                 int32_t region[4])
{
    const int32_t w = box[2] - box[0], h = box[3] - box[1];
    int32_t l = box[0], t = box[1], r = box[2], b = box[3];
    if (!nearAxis(a, tol)) {
        const float rad = float(a) * kPi / 180.0f;
        // th is the angle from the vertical to the box diagonal. It decides whether a line at
        // angle a leaves through the top and bottom or through the sides; a box without height
        // takes 90 degrees.
        const float th = h != 0 ? fastAtan(float(w) / float(h)) : kPi / 2.0f;
        const float s = fastSin(rad), c = fastCos(rad);
        float L;
        // L is the length of the line through the box centre at angle a, cut off by the box. The
        // tests against 1e-6 avoid dividing by a vanishing sine or cosine.
        if (rad <= th || (rad >= kPi - th && rad <= kPi + th) || rad >= 2.0f * kPi - th)
            L = std::fabs(c) > 1e-6f ? float(h) / std::fabs(c) : float(h);
        else
            L = std::fabs(s) > 1e-6f ? float(w) / std::fabs(s) : float(w);
        // The region reaches a full L one way and a third of it the other. For a 100 by 100 box at
        // 30 degrees L is about 115, so it grows about 57 right, 100 down, 19 left and 33 up.
        const int32_t d1 = static_cast<int32_t>(L * s), d2 = static_cast<int32_t>(L * c);
        const int32_t e1 = static_cast<int32_t>(-L / 3.0f * s), e2 = static_cast<int32_t>(-L / 3.0f * c);
        l = std::max(l + std::min(d1, e1), 0);
        r = std::min(r + std::max(d1, e1), W - 1);
        t = std::max(t + std::min(d2, e2), 0);
        b = std::min(b + std::max(d2, e2), H - 1);
    } else if ((a >= 46 && a <= 134) || (a >= 226 && a <= 314)) {
        // Sideways face: a quarter of the height is added above and below, the full width towards
        // the larger margin and 0.6 of it opposite.
        t = std::max(t - static_cast<int32_t>(0.25 * h), 0);
        b = std::min(b + static_cast<int32_t>(0.25 * h), H - 1);
        if (a <= 134) {
            l = std::max(l - static_cast<int32_t>(0.6 * w), 0);
            r = std::min(r + w, W - 1);
        } else {
            l = std::max(l - w, 0);
            r = std::min(r + static_cast<int32_t>(0.6 * w), W - 1);
        }
    } else {
        // Upright or upside-down face: a quarter of the width goes on each side. An upright 100 by
        // 100 box gains 60 rows above and 100 below, before the image limits.
        l = std::max(l - static_cast<int32_t>(0.25 * w), 0);
        r = std::min(r + static_cast<int32_t>(0.25 * w), W - 1);
        if (a <= 45 || a >= 315) {
            t = std::max(t - static_cast<int32_t>(0.6 * h), 0);
            b = std::min(b + h, H - 1);
        } else {
            t = std::max(t - h, 0);
            b = std::min(b + static_cast<int32_t>(0.6 * h), H - 1);
        }
    }
    region[0] = l;
    region[1] = t;
    region[2] = r;
    region[3] = b;
    return ENGINE_OK;
}

// Chooses how many source pixels go into one work pixel. The result is the largest of minScale, an
// area-based and a size-based value, capped by base and never below 1, so the region is never
// enlarged. Size 130, weight 0, a 200 by 300 region at angle 0 and minScale 1 give 1.73 and 2, so
// 2 is used.
EngineStatus faceRegionScale(const int32_t region[4], int32_t size, int32_t a, float minScale, float* scale,
                             int32_t weight)
{
    // This cap keeps the face about 45 work pixels across when size allows it, and it overrides
    // minScale.
    const float base = float(size) / 45.0f;
    int32_t rw = region[2] - region[0], rh = region[3] - region[1];
    if (a >= 20 && a <= 340)
        (void)rotatedSize(rw, rh, a, &rw, &rh);
    // Aims at a work image of roughly 20000 pixels.
    const float area = float(rw) * float(rh) / 20000.0f;
    const float s1 = area > 0.0f ? fastSqrt(area) : 0.0f;
    // weight is a percentage that moves from size / 65 at 0 to the much finer max(1, size / 300)
    // at 100.
    const float s2 = (float(100 - weight) * (float(size) / 65.0f) + float(std::max(1, size / 300) * weight)) / 100.0f;
    const float s = std::max({minScale, s1, s2});
    const float m = std::min(s, base);
    *scale = m > 1.0f ? m : 1.0f;
    return ENGINE_OK;
}

// Cuts and scales the region into work. Formats 16, 32 and 33 keep their format, while the second
// group goes through a temporary image and ends up as 33.
EngineStatus faceRegionConvert(memCtx ctx, const FormatImage* img, float scale, const int32_t region[4],
                               FormatImage* work)
{
    if (!img)
        return SKIN_ERR_NULL;
    if (scale == 0.0f)
        return SKIN_ERR_ARG;
    const uint32_t f = img->format;
    if (f == 16 || f == 32 || f == 33)
        return fmtImageCropScale(ctx, img, scale, region, work);
    if (f == 48 || f == 49 || f == 50 || f == 64 || f == 65) {
        FormatImage tmp{};
        EngineStatus st = fmtImageCropScale(ctx, img, scale, region, &tmp);
        // Each step runs only if the one before succeeded, so tmp is freed at a single place. work
        // can already hold memory when a later step fails, and the caller releases it.
        if (st == ENGINE_OK)
            st = fmtImageAlloc(ctx, work, 33, tmp.width, tmp.height);
        if (st == ENGINE_OK)
            st = fmtConvertImage(&tmp, work);
        fmtImageFree(ctx, &tmp);
        return st;
    }
    return ENGINE_OK;
}

// Shifts a box by the region's origin and divides by the scale: 110 with origin 50 and scale 2
// becomes 30. All four values are computed before any is stored, so in and out may be the same
// array, as faceRegionProcess does with region.
EngineStatus faceBoxToWork(const int32_t in[4], int32_t out[4], int32_t W, int32_t H, int32_t ox, int32_t oy,
                           float s)
{
    // Written as a negation so that a NaN scale is refused along with 0 and negative ones.
    if (!in || !out || !(s > 0.0f))
        return SKIN_ERR_NULL;
    const int32_t l = static_cast<int32_t>(float(in[0] - ox) / s), t = static_cast<int32_t>(float(in[1] - oy) / s);
    const int32_t r = static_cast<int32_t>(float(in[2] - ox) / s), b = static_cast<int32_t>(float(in[3] - oy) / s);
    out[0] = clampLow(l, W);
    out[1] = clampLow(t, H);
    out[2] = clampHigh(r, W);
    out[3] = clampHigh(b, H);
    return ENGINE_OK;
}

// Scales a one-channel mask into box on the destination by nearest pixel, keeping the larger of
// old and new value. Overlapping faces therefore add to each other and never erase.
EngineStatus faceRegionPaste(const RasterImage* src, const int32_t box[4], MaskHeader* dst)
{
    if (!src || !dst || !box)
        return SKIN_ERR_NULL;
    if (box[2] <= box[0] || src->width < 1 || !dst->pixels)
        return ENGINE_OK;
    // Source pixels per destination pixel in 1/256, from the integer sizes:
    // a region narrower than its work image no longer divides by zero.
    const int64_t step = (int64_t(256) * src->width) / (box[2] - box[0]);
    const int32_t y0 = std::max(std::min(box[1], dst->height - 1), 0), y1 = std::max(std::min(box[3], dst->height), 0);
    const int32_t x0 = std::max(std::min(box[0], dst->width - 1), 0), x1 = std::max(std::min(box[2], dst->width), 0);
    for (int32_t y = y0, j = 0; y < y1; ++y, ++j) {
        // The 128 adds half a unit before the shift. With a 50-pixel source and a 100-pixel box
        // the step is 128, so columns 0, 1, 2, 3 read 0, 1, 1, 2. Rows use the same step, taken
        // from the widths.
        const int64_t sy = (128 + j * step) >> 8;
        if (sy >= src->height)
            break;
        const uint8_t* s = src->data + sy * src->stride;
        uint8_t* d = dst->pixels + static_cast<ptrdiff_t>(y) * dst->stride;
        for (int32_t x = x0, k = 0; x < x1; ++x, ++k) {
            const int64_t sx = (128 + k * step) >> 8;
            if (sx >= src->width)
                continue;
            if (s[sx] > d[x])
                d[x] = s[sx];
        }
    }
    return ENGINE_OK;
}

// Runs each face from first to last inclusive through cut, mask, check, model update and paste.
// planes is indexed by face number and needs an entry for each face visited. The first error ends
// the loop, but faces already pasted stay in their planes.
EngineStatus faceRegionProcess(memCtx ctx, SkinMasker* s, const FaceList* faces, const FormatImage* img,
                               int32_t first, int32_t last, MaskHeader** planes)
{
    if (!s || !faces || !planes || !img || img->width == 0 || img->height == 0 || !faces->boxes)
        return SKIN_ERR_ARG;
    if (first > last)
        return ENGINE_OK;
    EngineStatus st = ENGINE_OK;
    for (int32_t i = first; i <= last && i < faces->count; ++i) {
        MaskHeader* plane = planes[i];
        if (!plane)
            return SKIN_ERR_NULL;
        if (plane->width < 1 || plane->height < 1)
            return SKIN_ERR_SCALE;
        const int32_t* box = faces->boxes[i];
        const int32_t a = faces->angles ? faces->angles[i] : 0;
        const int32_t size = faceSizeForAngle(box, a);
        if (size < 1)
            return SKIN_ERR_EMPTY_FACE_BOX;
        int32_t region[4];
        (void)faceRegionFromAngle(box, a, img->width, img->height, 20, region);
        // Source pixels per plane pixel. It maps boxes into the plane and also serves as the
        // minimum scale for the work image.
        const float toPlane = float(img->width) / float(plane->width);
        float scale = 1.0f;
        (void)faceRegionScale(region, size, a, toPlane, &scale, s->regionWeight);
        FormatImage work{};
        if ((st = faceRegionConvert(ctx, img, scale, region, &work)) != ENGINE_OK) {
            fmtImageFree(ctx, &work);
            return st;
        }
        RasterImage* result = rasterCreate(ctx, work.width, work.height, 8, 1);
        RasterImage* prior = nullptr;
        // Captures by reference, so it also covers prior, which is created later. Every exit from
        // this point on has to call it.
        auto release = [&]() {
            rasterFree(ctx, &result);
            rasterFree(ctx, &prior);
            fmtImageFree(ctx, &work);
        };
        if (!result) {
            release();
            return ENGINE_ERR_NO_MEMORY;
        }
        int32_t boxPlane[4], workBox[4];
        (void)faceBoxToWork(box, boxPlane, plane->width, plane->height, 0, 0, toPlane);
        (void)faceBoxToWork(box, workBox, work.width, work.height, region[0], region[1], scale);
        SkinFace face{};
        face.x0 = workBox[0];
        face.y0 = workBox[1];
        face.x1 = workBox[2];
        face.y1 = workBox[3];
        face.roll = a;
        // Faces beyond the slot count still get a mask, but have no stored model to use or update.
        const bool slotOk = i < SKIN_SLOTS;
        const MaskPlane* prev = s->previousUnion;
        // With a valid slot, a previous mask and both stored histograms, the old mask is carried
        // over as a prior. If anything is lacking, the mask is built from this image alone.
        if (slotOk && s->slotValid[i] && s->slotBox[i] && prev && prev->data && prev->width > 0 && prev->height > 0 &&
            s->slotSkin[i] && s->slotBackground[i]) {
            int32_t rp[4];
            (void)faceBoxToWork(region, rp, prev->width, prev->height, 0, 0, float(img->width) / float(prev->width));
            // acc only borrows the slot's arrays; the slot remains their owner, so they are not
            // freed with the work images.
            ColorCubeModel acc{};
            acc.skinCount = s->slotSkinTotal[i];
            acc.backgroundCount = s->slotBackgroundTotal[i];
            acc.skinCounts = s->slotSkin[i];
            acc.backgroundCounts = s->slotBackground[i];
            prior = rasterCreate(ctx, work.width, work.height, 8, 1);
            if (!prior) {
                release();
                return ENGINE_ERR_NO_MEMORY;
            }
            const int32_t rpw = rp[2] - rp[0];
            // Previous-mask pixels per work pixel in 1/65536. A 50-pixel span over 100 work pixels
            // gives 32768, so x = 3 reads offset 1.
            const int64_t step = static_cast<int64_t>(65536.0f * (float(rpw) / float(work.width)));
            const float k = float(plane->width) / float(prev->width);
            const int32_t* sb = s->slotBox[i];
            const int32_t cap = static_cast<int32_t>(10.0f * float(rpw) / float(work.width));
            // Both centres are compared in previous-mask pixels, which is why the plane box is
            // divided by k, and two thirds of the movement is used. With k = 1, a centre moving
            // from 44 to 50 gives 6 * 2 / 3 = 4 before the cap. Subtracting it when sampling makes
            // the old mask follow the face.
            const int32_t shiftX =
                std::min(static_cast<int32_t>(float(boxPlane[0] + boxPlane[2]) / (2.0f * k) - float((sb[0] + sb[2]) / 2)) * 2 / 3, cap);
            const int32_t shiftY =
                std::min(static_cast<int32_t>(float(boxPlane[1] + boxPlane[3]) / (2.0f * k) - float((sb[1] + sb[3]) / 2)) * 2 / 3, cap);
            for (int32_t y = 0; y < work.height; ++y)
                for (int32_t x = 0; x < work.width; ++x) {
                    const int32_t px = std::clamp(static_cast<int32_t>((x * step) >> 16) + rp[0] - shiftX, 0, prev->width - 1);
                    const int32_t py = std::clamp(static_cast<int32_t>((y * step) >> 16) + rp[1] - shiftY, 0, prev->height - 1);
                    prior->data[static_cast<ptrdiff_t>(y) * prior->stride + x] =
                        prev->data[static_cast<ptrdiff_t>(py) * prev->stride + px] >= 121 ? 255 : 0;
                }
            // Up to three passes, each using the previous result as its prior. The result is
            // cleared first so that nothing from the last pass remains.
            for (int iter = 0; iter < 3; ++iter) {
                for (int32_t y = 0; y < result->height; ++y)
                    std::memset(result->data + static_cast<ptrdiff_t>(y) * result->stride, 0,
                                static_cast<size_t>(result->width));
                if ((st = buildSkinMaskCut(ctx, &work, &face, prior, &acc, result)) != ENGINE_OK) {
                    release();
                    return st;
                }
                int64_t n = 0, diff = 0;
                for (int32_t y = 0; y < result->height; ++y)
                    for (int32_t x = 0; x < result->width; ++x) {
                        uint8_t& pv = prior->data[static_cast<ptrdiff_t>(y) * prior->stride + x];
                        const uint8_t rv = result->data[static_cast<ptrdiff_t>(y) * result->stride + x];
                        n += rv == 255;
                        diff += std::abs(int32_t(rv) - int32_t(pv));
                        // Storing the result here turns it into the next pass's prior, after the
                        // difference has been taken.
                        pv = rv;
                    }
                // Stops once the total change is small against the mask. With 1000 mask pixels the
                // limit is 30000, or 117 pixels flipped between 0 and 255.
                if (30 * n >= diff)
                    break;
            }
        } else if ((st = buildSkinMask(ctx, &work, &face, result, 1)) != ENGINE_OK) {
            release();
            return st;
        }
        // Plausibility of the new mask against the face box.
        const int32_t x0 = workBox[0], y0 = workBox[1], x1 = workBox[2], y1 = workBox[3];
        const int64_t area = int64_t(x1 - x0) * (y1 - y0);
        int64_t total = 0, inside = 0, left = 0, right = 0, above = 0, below = 0;
        for (int32_t y = 0; y < result->height; ++y)
            for (int32_t x = 0; x < result->width; ++x) {
                if (result->data[static_cast<ptrdiff_t>(y) * result->stride + x] != 255)
                    continue;
                ++total;
                // Strict comparisons leave pixels on the box lines out of all groups, and diagonal
                // corners count only in total.
                const bool midY = y0 < y && y < y1, midX = x0 < x && x < x1;
                if (midX && midY)
                    ++inside;
                else if (midY && x < x0)
                    ++left;
                else if (midY && x > x1)
                    ++right;
                else if (midX && y < y0)
                    ++above;
                else if (midX && y > y1)
                    ++below;
            }
        // One direction is left out by roll: below, right, above or left. It is the one where
        // faceRegionFromAngle puts its larger margin, so mask pixels there do not count against
        // the face.
        int64_t sides;
        if (a < 46 || a > 315)
            sides = left + right + above;
        else if (a <= 135)
            sides = left + above + below;
        else if (a <= 224)
            sides = left + right + below;
        else
            sides = right + above + below;
        // A 40 by 50 box has area 2000, so the mask needs at least 400 pixels, 250 of them inside,
        // and no more beside the box than inside. Filling over 95 percent of the work image also
        // fails.
        const bool plausible = total >= area / 5 &&
                               total <= static_cast<int64_t>(0.95 * double(work.width) * double(work.height)) &&
                               inside >= area / 8 && sides <= inside;
        // The check only decides whether the model learns from this mask; the mask is pasted into
        // the plane either way.
        if (slotOk && plausible) {
            s->slotValid[i] = 1;
            s->modelFlag |= 1;
            // Counts plausible results for this slot and saturates at 5.
            s->slotStability[i] = std::min(s->slotStability[i] + 1, 5);
            // Bins per channel follow the work format, and cells below is their cube.
            int32_t bins = work.format == 16 ? 16 : ((work.format == 32 || work.format == 33) ? 32 : 0);
            if (bins == 0) {
                release();
                return SKIN_ERR_FORMAT;
            }
            ColorHist sk{bins, bins, bins, 0, nullptr}, bg{bins, bins, bins, 0, nullptr};
            if ((st = colorHistAlloc(ctx, &sk)) != ENGINE_OK || (st = colorHistAlloc(ctx, &bg)) != ENGINE_OK) {
                colorHistFree(ctx, &sk);
                release();
                return st;
            }
            const size_t cells = size_t(bins) * bins * bins;
            std::memset(sk.counts, 0, cells * 4u);
            std::memset(bg.counts, 0, cells * 4u);
            (void)colorHistBuild(&work, result, 255, 0, &sk, &bg);
            int64_t skinTotal = sk.peak, backTotal = bg.peak;
            // Old counts fade to 7/8 before the new ones are added: 80 stored and 10 new give 70 +
            // 10 = 80. The totals fade by the same factor to stay in step with the cells.
            if (s->slotSkin[i] && s->slotBackground[i]) {
                for (size_t c = 0; c < cells; ++c) {
                    sk.counts[c] += (s->slotSkin[i][c] * 7u) >> 3;
                    bg.counts[c] += (s->slotBackground[i][c] * 7u) >> 3;
                }
                skinTotal += (int64_t(s->slotSkinTotal[i]) * 7) >> 3;
                backTotal += (int64_t(s->slotBackgroundTotal[i]) * 7) >> 3;
            }
            // The old arrays are freed only after blending has read them. The slot then takes over
            // the new ones, so sk and bg must not be freed on this path.
            memFree(ctx, s->slotSkin[i]);
            memFree(ctx, s->slotBackground[i]);
            s->slotSkin[i] = sk.counts;
            s->slotBackground[i] = bg.counts;
            // The sum is kept in 64 bits and limited here, so a long-running total cannot overflow
            // the 32-bit slot field.
            s->slotSkinTotal[i] = static_cast<int32_t>(std::min<int64_t>(skinTotal, INT32_MAX));
            s->slotBackgroundTotal[i] = static_cast<int32_t>(std::min<int64_t>(backTotal, INT32_MAX));
        } else if (slotOk) {
            // An implausible mask drops the slot's history, so with slotValid at 0 the next call
            // starts this face without a prior.
            s->slotValid[i] = 0;
            (void)faceSlotClear(s, i);
        }
        (void)faceBoxToWork(region, region, plane->width, plane->height, 0, 0, toPlane);
        (void)faceRegionPaste(result, region, plane);
        // Must come after the paste, which still reads result.
        release();
    }
    return st;
}
