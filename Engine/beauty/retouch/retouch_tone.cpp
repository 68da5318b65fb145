// Skin whitening towards a reference skin colour, the skin tone curve and the
// tint, all under full-resolution bands of the skin mask, in place.
#include "retouch_tone.h"

#include "engine_kit.h"
#include "engine_size.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {


// Changes skin colour in dst band by band, with strengths taken from the face's low-resolution
// skin mask. skinToneRun leads: it calls skinWhitenRefRun, then applies the tone curve and after
// it the tint, so a later step reads what an earlier one wrote. Both runners cut the mask into
// bands, enlarge them to pixel size and let runBandJobs split them into jobs; leftover rows are
// done on the calling thread. The kernels read and write dst, while src gives size, layout and the
// reference colour, so dst must hold the picture beforehand.
inline bool unchangedLayout(uint32_t l)
{
    return l == LAYOUT_UYVY || l == LAYOUT_Y1VY0U || l == LAYOUT_I422 || l == LAYOUT_NV16 || l == LAYOUT_I420 ||
           l == LAYOUT_NV12 || l == LAYOUT_NV21;
}

// A band plane of w x h pixels, cleared.
[[nodiscard]] EngineStatus bandPlane(memCtx ctx, MaskPlane* p, int32_t w, int32_t h)
{
    // Freeing first lets one MaskPlane serve band after band, so the caller must zero it before
    // the first call.
    planeFree(ctx, p);
    std::memset(p, 0, sizeof *p);
    const EngineStatus st = planeCreate(ctx, p, w, h);
    if (st != ENGINE_OK)
        return st;
    std::memset(p->data, 0, size_t(p->stride) * size_t(h));
    return ENGINE_OK;
}

// Views of src and dst moved to (x, y) and sized to the band plane.
[[nodiscard]] EngineStatus bandViews(const EngineImage* src, const EngineImage* dst, int32_t x, int32_t y,
                                     const MaskPlane& band, EngineImage* vs, EngineImage* vd)
{
    *vs = *src;
    *vd = *dst;
    EngineStatus st = imageOffset(vs, x, y);
    if (st == ENGINE_OK)
        st = imageOffset(vd, x, y);
    // The views share their pixels with src and dst. The size is set even when an offset failed,
    // so the status must be checked before the views are used.
    vs->width = vd->width = band.width;
    vs->height = vd->height = band.height;
    return st;
}

// Four band jobs over the rows of one band: fn(srcView, dstView, maskView).
template <typename Fn>
[[nodiscard]] EngineStatus runBandJobs(BandRunner runner, const EngineImage* src, EngineImage* dst,
                                       const MaskPlane* bandMask, Fn fn)
{
    struct Job {
        EngineImage s, d;
        MaskPlane m;
        EngineStatus status;
        Fn* fn;
    };
    const int32_t count = parallelBandCount();
    if (count < 1 || count > 16)
        return ENGINE_ERR_FAILED;
    // The jobs live on this stack frame and their results are read below, so parallelRunBands must
    // not return before they have finished.
    Job jobs[16];
    void* ptrs[16];
    int32_t given = 0;
    for (int32_t k = 0; k < count; ++k) {
        // Row counts are even so that two luma rows sharing one chroma row stay in the same job.
        // Each job takes its share of what is left: 50 rows for 4 jobs become 12, 12, 12 and 14.
        // An odd last row is left out.
        int32_t rows = k == 0 ? (src->height / count) & ~1 : ((src->height - given) / (count - k)) & ~1;
        Job& j = jobs[k];
        j.s = *src;
        j.d = *dst;
        EngineStatus st = imageOffset(&j.s, 0, given);
        if (st == ENGINE_OK)
            st = imageOffset(&j.d, 0, given);
        if (st != ENGINE_OK)
            return st;
        j.s.height = j.d.height = rows;
        j.m = *bandMask;
        j.m.data = bandMask->data + int64_t(bandMask->stride) * given;
        j.m.height = rows;
        j.status = ENGINE_OK;
        // One fn is shared by the jobs, so it must bear being called from several threads at once.
        j.fn = &fn;
        ptrs[k] = &j;
        given += rows;
    }
    parallelRunBands(
        runner,
        [](void* arg) {
            Job* j = static_cast<Job*>(arg);
            j->status = (*j->fn)(&j->s, &j->d, &j->m);
        },
        ptrs, count);
    for (int32_t k = 0; k < count; ++k)
        if (jobs[k].status != ENGINE_OK)
            return jobs[k].status;
    return ENGINE_OK;
}

} // namespace

// ---------------------------------------------------------------------------
// Whitening
// ---------------------------------------------------------------------------

uint32_t skinReferenceColour(const BeautyFace* face, const EngineImage* img)
{
    const uint32_t fallback = 0x968064;
    if (!face || !img || face->faceCount < 1 || !face->boxes || !face->skinMask.data || face->maskScale < 1)
        return fallback;
    int32_t best = -1;
    int64_t bestArea = 0;
    for (int32_t i = 0; i < face->faceCount; ++i) {
        const FaceBox& b = face->boxes[i];
        const int64_t area = int64_t(b.right - b.left) * (b.bottom - b.top);
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (best < 0)
        return fallback;
    const FaceBox& b = face->boxes[best];
    // Widens the box to columns divisible by 4. If the widened right edge leaves the image, the
    // fallback is returned: right = 98 becomes 100, too far for a width of 99.
    const int32_t L = b.left & ~3, R = (b.right + 3) & ~3, T = b.top, B = b.bottom;
    if (!(R <= img->width && B <= img->height && T < B && T >= 0 && b.left >= 0 && L < R))
        return fallback;
    const int32_t s = face->maskScale;
    const MaskPlane& mask = face->skinMask;
    int64_t sy = 0, scb = 0, scr = 0, count = 0;
    // Takes one pixel per mask cell, at the cell's top left corner; a cell cut by the right or
    // bottom edge is left out.
    for (int32_t y = s * (T / s); y < (B / s) * s; y += s) {
        for (int32_t x = s * (L / s); x < s * (R / s); x += s) {
            const int32_t mx = x / s - mask.left, my = y / s - mask.top;
            if (mx < 0 || my < 0 || mx >= mask.width || my >= mask.height)
                continue;
            // Only pixels with a mask value of at least 150 enter the mean.
            if (mask.data[int64_t(my) * mask.stride + mx] <= 149)
                continue;
            if (img->layout == LAYOUT_YUY2) {
                const uint8_t* p = img->data + int64_t(y) * img->pitch[0] + 2 * (x & ~1);
                sy += p[0];
                scb += p[1];
                scr += p[3];
            } else if (img->layout == LAYOUT_NV21) {
                sy += img->plane[0][int64_t(y) * img->pitch[0] + x];
                const uint8_t* c = img->plane[1] + int64_t(y / 2) * img->pitch[1] + (x & ~1);
                scr += c[0];
                scb += c[1];
            } else {
                // Other layouts add nothing, so count stays 0 and the fallback is returned.
                continue;
            }
            ++count;
        }
    }
    if (count == 0)
        return fallback;
    uint32_t rgb = 0;
    ycbcrToRgbPixel(uint32_t(sy / count) << 16 | uint32_t(scb / count) << 8 | uint32_t(scr / count), &rgb);
    const int32_t r = std::min(230, std::max(30, int32_t((rgb >> 16) & 255)));
    const int32_t g = std::min(225, std::max(25, int32_t((rgb >> 8) & 255)));
    const int32_t bl = std::min(210, std::max(20, int32_t(rgb & 255)));
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(bl);
}

EngineStatus skinWhitenRefKernel(memCtx ctx, const EngineImage* src, EngineImage* dst, const MaskPlane* bandMask,
                                 int32_t a, int32_t b, uint32_t reference)
{
    if (a == 0 && b == 0)
        return ENGINE_OK;
    if (!src || !dst || !bandMask || src->width != dst->width || src->height != dst->height)
        return ENGINE_ERR_NULL_ARG;
    const uint32_t layout = src->layout;
    // Of the layouts in unchangedLayout only NV12 and NV21 go on; the others succeed without any
    // change.
    if (unchangedLayout(layout) && layout != LAYOUT_NV12 && layout != LAYOUT_NV21)
        return ENGINE_OK;
    if (layout != LAYOUT_YUY2 && layout != LAYOUT_NV12 && layout != LAYOUT_NV21)
        return ENGINE_ERR_FORMAT;
    if ((layout == LAYOUT_NV12 || layout == LAYOUT_NV21) && dst->layout != layout)
        return ENGINE_ERR_NULL_ARG;
    // b is a percentage. The power 0.7 raises middle amounts: b = 60 gives pb = 153 and a gain
    // near 178.
    const int32_t pb = std::min(b * 255 / 100, 255);
    const float g = fastPow(float(std::max(pb, 0)) / 255.0f, 0.7f);
    const int32_t gain = int32_t(255.0f * g);
    int32_t* T = static_cast<int32_t*>(memAlloc(ctx, 4096));
    if (!T)
        return ENGINE_ERR_NO_MEMORY;
    int32_t *T0 = T, *T1 = T + 256, *T2 = T + 512, *T3 = T + 768;
    EngineStatus st = rampLut(ctx, nullptr, {100, 250}, {250, 255}, T0);
    if (st != ENGINE_OK) {
        memFree(ctx, T);
        return st;
    }
    const int32_t pa = std::min(a * 255 / 100, 255);
    const float f = float(a) * 0.6f / 255.0f + 1.0f;
    const int32_t F = int32_t(256.0f * f);
    const float ref[3] = {float((reference >> 16) & 255), float((reference >> 8) & 255), float(reference & 255)};
    int32_t o[3];
    // Together with F this stretches each channel around the reference: u + o is about ref + f *
    // (v - ref), so the reference itself stays put. With a = 60, F is 292 and a reference of 150
    // gives o = -21; v = 200 becomes 228 - 21 = 207, v = 100 becomes 93 and v = 150 stays 150.
    for (int c = 0; c < 3; ++c)
        o[c] = int32_t(ref[c] - f * ref[c]);
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t v = (T0[i] * pa + i * (256 - pa)) >> 8;
        const int32_t u = (F * v) >> 8;
        T1[i] = (clamp255(u + o[0]) * pa + v * (256 - pa)) >> 8;
        T2[i] = (clamp255(u + o[1]) * pa + v * (256 - pa)) >> 8;
        T3[i] = (clamp255(u + o[2]) * pa + v * (256 - pa)) >> 8;
    }
    auto pixel = [&](int32_t Y, int32_t Cb, int32_t Cr, int32_t m) {
        uint32_t rgb = 0;
        ycbcrToRgbPixel(uint32_t(Y) << 16 | uint32_t(Cb) << 8 | uint32_t(Cr), &rgb);
        const int32_t R = (rgb >> 16) & 255, G = (rgb >> 8) & 255, B = rgb & 255;
        // The mask weight steers only the red and blue lift below; T1 to T3 act on the whole band,
        // pixels with mask 0 included.
        const int32_t w = (gain * m) >> 8;
        int32_t iR = R, iB = B;
        if (w >= 1 && R > G && B < R && B > 20) {
            // k reaches at most 19 of 256, so red moves only slightly towards T0. Blue follows the
            // gap between green and blue: G - B = 40 gives d = 111, and w = 128 then gives w2 =
            // 55. With G <= B, d is 0 and blue stays as it is.
            const int32_t k = (5 * w) >> 6;
            const int32_t d = std::min(200, clamp255(((G - B) * 715) >> 8));
            const int32_t w2 = (w * d) >> 8;
            iR = (T0[R] * k + (256 - k) * R) >> 8;
            iB = (w2 * T0[B] + (256 - w2) * B) >> 8;
        }
        uint32_t ycc = 0;
        rgbToYcbcrPixel(uint32_t(T1[clamp255(iR)]) << 16 | uint32_t(T2[G]) << 8 | uint32_t(T3[clamp255(iB)]), &ycc);
        return ycc;
    };
    if (layout == LAYOUT_YUY2) {
        for (int32_t y = 0; y < dst->height; ++y) {
            uint8_t* row = dst->data + int64_t(y) * src->pitch[0];
            const uint8_t* m = bandMask->data + int64_t(y) * bandMask->stride;
            for (int32_t k = 0; k < dst->width / 2; ++k) {
                uint8_t* p = row + 4 * k;
                // Both pixels are converted before anything is written, since they share the
                // pair's chroma. The two new chroma values are then averaged.
                const uint32_t a0 = pixel(p[0], p[1], p[3], m[2 * k]);
                const uint32_t a1 = pixel(p[2], p[1], p[3], m[2 * k + 1]);
                p[0] = uint8_t(a0 >> 16);
                p[2] = uint8_t(a1 >> 16);
                p[1] = uint8_t((((a0 >> 8) & 255) + ((a1 >> 8) & 255)) >> 1);
                p[3] = uint8_t(((a0 & 255) + (a1 & 255)) >> 1);
            }
        }
    } else {
        const bool crFirst = layout == LAYOUT_NV21;
        for (int32_t j = 0; j < dst->height / 2; ++j) {
            uint8_t* c = dst->plane[1] + int64_t(j) * dst->pitch[1];
            for (int32_t i = 0; i < dst->width / 2; ++i) {
                uint8_t* pc = c + 2 * i;
                // One chroma pair serves a 2 x 2 luma block, so it is read before the inner loops
                // and written after them as the mean of the four results.
                const int32_t Cb = crFirst ? pc[1] : pc[0], Cr = crFirst ? pc[0] : pc[1];
                int32_t sumCb = 0, sumCr = 0;
                for (int32_t r = 0; r < 2; ++r)
                    for (int32_t q = 0; q < 2; ++q) {
                        uint8_t* py = dst->plane[0] + int64_t(2 * j + r) * dst->pitch[0] + 2 * i + q;
                        const uint8_t m = bandMask->data[int64_t(2 * j + r) * bandMask->stride + 2 * i + q];
                        const uint32_t v = pixel(*py, Cb, Cr, m);
                        *py = uint8_t(v >> 16);
                        sumCb += (v >> 8) & 255;
                        sumCr += v & 255;
                    }
                pc[crFirst ? 1 : 0] = uint8_t(sumCb >> 2);
                pc[crFirst ? 0 : 1] = uint8_t(sumCr >> 2);
            }
        }
    }
    memFree(ctx, T);
    return ENGINE_OK;
}

[[nodiscard]] static EngineStatus whitenBands(BandRunner runner, memCtx ctx, EngineImage* src, EngineImage* dst,
                                              const MaskPlane* band, int32_t a, int32_t b, uint32_t reference)
{
    if (dst->width != src->width || dst->height != src->height)
        return ENGINE_ERR_NULL_ARG;
    if (a < 1 && b < 1)
        return ENGINE_OK;
    return runBandJobs(runner, src, dst, band, [&](const EngineImage* s, EngineImage* d, const MaskPlane* m) {
        return skinWhitenRefKernel(ctx, s, d, m, a, b, reference);
    });
}

EngineStatus skinWhitenRefRun(BeautyFace* face, EngineImage* src, EngineImage* dst)
{
    if (!face || !src || !dst)
        return ENGINE_ERR_NULL_ARG;
    if (src->width != dst->width || src->height != dst->height)
        return ENGINE_ERR_SIZE;
    const MaskPlane& mask = face->skinMask;
    const int32_t s = face->maskScale;
    if (!mask.data || s < 1)
        return ENGINE_ERR_NULL_ARG;
    // The mask must fit the image at scale s; the band offsets here and in skinToneRun rely on
    // this.
    if (int64_t(mask.width) * s > src->width || int64_t(mask.height) * s > src->height)
        return ENGINE_ERR_NULL_ARG;
    if (src->layout != dst->layout)
        return ENGINE_ERR_FORMAT;
    if (face->toneAmount < 1 && face->toneSecond < 1)
        return ENGINE_OK;
    // Read before any band is written, so when src and dst share pixels the colour still comes
    // from the picture before whitening.
    const uint32_t reference = skinReferenceColour(face, src);
    if (mask.width < 1 || mask.height < 1)
        return ENGINE_OK;
    const bool whole = (face->flags & BEAUTY_FACE_WHOLE_IMAGE) != 0;
    const int32_t W = whole ? src->width : mask.width * s;
    // Amounts of 100 reach the kernel as 60, and an amount of 1 becomes 0.
    const int32_t a = face->toneAmount * 60 / 100, b = face->toneSecond * 60 / 100;
    // Rows per band, counted in mask cells and limited so that an enlarged band covers at most
    // 0x300000 pixels. For W = 4000, height 3000 and s = 8, 786 pixel rows give 98 cells, cut to
    // 96. A result of 0 sends the whole mask through the n == 0 path.
    const int32_t R = (std::min(0x300000 / std::max(W, 1), src->height) / s) & ~3;
    MaskPlane band;
    std::memset(&band, 0, sizeof band);
    EngineStatus st = ENGINE_OK;
    int32_t y = 0;
    while (st == ENGINE_OK) {
        const int32_t n = std::min((mask.height - y) & ~3, R);
        EngineImage vs, vd;
        // Fewer than 4 mask rows are left, or R is 0: the rest is done in one piece on the calling
        // thread. A 135-row mask can run 132 rows as bands and the last 3 here.
        if (n == 0) {
            st = bandPlane(face->mem, &band, W, s * mask.height - s * y);
            const int32_t rect[4] = {0, y, mask.width, mask.height};
            if (st == ENGINE_OK)
                st = maskUpsampleBand(face->mem, &mask, rect, s, &band);
            if (st == ENGINE_OK)
                st = bandViews(src, dst, 0, s * y, band, &vs, &vd);
            if (st == ENGINE_OK)
                st = skinWhitenRefKernel(face->mem, &vs, &vd, &band, a, b, reference);
            y = mask.height;
            break;
        }
        st = bandPlane(face->mem, &band, W, s * n);
        const int32_t rect[4] = {0, y, mask.width, y + n};
        if (st == ENGINE_OK)
            st = maskUpsampleBand(face->mem, &mask, rect, s, &band);
        if (st == ENGINE_OK)
            st = bandViews(src, dst, 0, s * y, band, &vs, &vd);
        if (st == ENGINE_OK)
            st = whitenBands(face->runner, face->mem, &vs, &vd, &band, a, b, reference);
        y += n;
        if (y >= mask.height)
            break;
    }
    const int32_t evenH = src->height & ~1;
    // In whole-image mode the mask may end above the image's bottom. With s = 4, 270 mask rows and
    // 1083 image rows, evenH is 1082 and a strip of 2 rows is left, handled with a rectangle that
    // holds no mask rows.
    if (st == ENGINE_OK && whole && s * mask.height < evenH) {
        st = bandPlane(face->mem, &band, W, evenH - s * mask.height);
        const int32_t rect[4] = {0, mask.height, mask.width, mask.height};
        EngineImage vs, vd;
        if (st == ENGINE_OK)
            st = maskUpsampleBand(face->mem, &mask, rect, s, &band);
        if (st == ENGINE_OK)
            st = bandViews(src, dst, 0, s * mask.height, band, &vs, &vd);
        if (st == ENGINE_OK)
            st = skinWhitenRefKernel(face->mem, &vs, &vd, &band, a, b, reference);
    }
    // Errors in the bands reach this point through st instead of returning early, so the band
    // plane is freed on failure too.
    planeFree(face->mem, &band);
    return st;
}

// ---------------------------------------------------------------------------
// Tone curve and tint
// ---------------------------------------------------------------------------

int32_t toneCurveLift(int32_t amount, uint8_t lut[256])
{
    // An S curve: one loop fills both halves, since what is taken from i is added to 255 - i. With
    // amount = 50, i = 64 gives v = 16, so 64 maps to 48 and 191 to 207; 0 and 255 stay fixed.
    for (int32_t i = 0; i < 128; ++i) {
        const float fi = float(i);
        const float q = fi / 256.0f;
        const float v = (fi - 2.0f * q * q * 256.0f) * float(amount) / 100.0f;
        lut[i] = uint8_t(clamp255(int64_t(fi - v)));
        lut[255 - i] = uint8_t(clamp255(int64_t(float(255 - i) + v)));
    }
    return 0;
}

// Flattens the table around p with two cubic arcs: 0 and p map to themselves, and values on either
// side of p move towards it. For p = 128, 64 maps to 112 and 192 to 144.
void toneCurvePivot(uint8_t p, uint8_t lut[256])
{
    const float P = float(p) / 256.0f;
    // p = 0 would divide by P * P = 0; the second loop then fills the whole table.
    if (p > 0)
        for (int32_t i = 0; i <= p; ++i) {
            const float d = P - float(i) / 256.0f;
            const float inner = (P - d * d * d / (P * P)) * 256.0f;
            lut[i] = uint8_t(clamp255(int64_t(double(inner) + 0.5)));
        }
    if (p < 255)
        for (int32_t i = p; i < 256; ++i) {
            const double e = double(i) / 256.0 - double(P);
            const double den = (1.0 - double(P)) * (1.0 - double(P));
            lut[i] = uint8_t(clamp255(int64_t(e * e * e / den * 256.0 + 0.5) + p));
        }
}

int32_t skinTintStrength(int32_t amount)
{
    // Squared as unsigned, so the sign of amount does not matter. Amounts up to 15 give 225 / 250
    // = 0 and no tint; 16 gives 21 and 100 gives 60, so strengths from 1 to 20 do not occur.
    const uint32_t sq = uint32_t(amount) * uint32_t(amount);
    const uint32_t ts = sq / 250u + 20u;
    return ts == 20u ? 0 : int32_t(std::min<uint32_t>(ts, 0x7FFFFFFF));
}

EngineStatus skinToneCurveApply(memCtx ctx, const EngineImage* src, EngineImage* dst, const MaskPlane* bandMask,
                                int32_t A)
{
    if (!src || !dst || !bandMask || dst->width != src->width || dst->height != src->height)
        return ENGINE_ERR_NULL_ARG;
    if (A < 1)
        return ENGINE_OK;
    if (unchangedLayout(src->layout))
        return ENGINE_OK;
    if (src->layout != LAYOUT_YUY2)
        return ENGINE_ERR_FORMAT;
    uint8_t* tables = static_cast<uint8_t*>(memAlloc(ctx, 512));
    if (!tables)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(tables, 0, 512);
    uint8_t *L = tables, *P = tables + 256;
    const uint32_t c = uint32_t(A) * 160u / 100u;
    toneCurveLift(std::min(A, 100), L);
    toneCurvePivot(10, P);
    for (int32_t y = 0; y < dst->height; ++y) {
        uint8_t* row = dst->data + int64_t(y) * dst->pitch[0];
        const uint8_t* m = bandMask->data + int64_t(y) * bandMask->stride;
        for (int32_t k = 0; k < dst->width / 2; ++k) {
            for (int32_t h = 0; h < 2; ++h) {
                const uint32_t mm = m[2 * k + h];
                if (!mm)
                    continue;
                uint8_t& Y = row[4 * k + 2 * h];
                // Y is first mixed with P by c, then the result goes through L and is mixed with
                // the old Y by the mask. With A = 50, Y = 128 and P[128] = 37 give i = 99, L[99]
                // is 87, and a mask of 255 writes 87. Chroma is not touched.
                const uint32_t i = (((256u - c) * Y + uint32_t(P[Y]) * c) >> 8) & 255u;
                Y = uint8_t(std::min<uint32_t>((uint32_t(L[i]) * mm + uint32_t(Y) * (256u - mm)) >> 8, 255u));
            }
        }
    }
    memFree(ctx, tables);
    return ENGINE_OK;
}

void skinTintKernel(uint8_t* data, int32_t pitch, const uint8_t* mask, int32_t maskStride, int32_t width,
                    int32_t height, int32_t ts, uint32_t target)
{
    const int32_t Yt = (target >> 16) & 255, Cbt = (target >> 8) & 255, Crt = target & 255;
    auto luma = [&](uint8_t& Y, int32_t m) {
        const int64_t w = (int64_t(m) * ts) >> 8;
        if (w <= 0)
            return;
        const int64_t y = Y;
        // The pull grows with the distance from the target up to 60, falls to zero at 120 and
        // changes sign beyond it; the factor w * y makes dark samples move less. Y = 100, Yt =
        // 160, m = 255 and ts = 60 give w = 59 and (60 * 23 * 60) >> 15 = 2, so Y becomes 102.
        Y = uint8_t(clamp255(y + (((120 - std::abs(int32_t(y) - Yt)) * ((w * y) >> 8) * (Yt - y)) >> 15)));
    };
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = data + int64_t(y) * pitch;
        const uint8_t* m = mask + int64_t(y) * maskStride;
        for (int32_t k = 0; k < width / 2; ++k) {
            const int32_t m0 = m[2 * k], m1 = m[2 * k + 1];
            if (!m0 && !m1)
                continue;
            uint8_t* p = row + 4 * k;
            luma(p[0], m0);
            luma(p[2], m1);
            // The chroma weight divides by 100, not 256, and uses the mean of the two masks: 255
            // with ts = 60 gives 153. A cb of 110 with a target of 120 then moves by (110 * 10 *
            // 153) >> 15 = 5.
            const int64_t wc = (int64_t((m0 + m1) >> 1) * ts) / 100;
            if (wc > 0) {
                const int64_t cb = p[1], cr = p[3];
                p[1] = uint8_t(clamp255(cb + (((120 - std::abs(int32_t(cb) - Cbt)) * (Cbt - cb) * wc) >> 15)));
                p[3] = uint8_t(clamp255(cr + (((120 - std::abs(int32_t(cr) - Crt)) * (Crt - cr) * wc) >> 15)));
            }
        }
    }
}

uint32_t skinTintTarget(uint32_t colour)
{
    // colour carries red in its lowest byte, the reverse of the packing handed to rgbToYcbcrPixel.
    // The result holds Y, Cb and Cr from high to low byte, as skinTintKernel unpacks it.
    const uint32_t r = colour & 255, g = (colour >> 8) & 255, b = (colour >> 16) & 255;
    uint32_t ycc = 0;
    rgbToYcbcrPixel(r << 16 | g << 8 | b, &ycc);
    return ycc;
}

EngineStatus skinTintApply(const EngineImage* src, EngineImage* dst, const MaskPlane* bandMask, int32_t strength,
                           uint32_t colour)
{
    if (!src || !dst || !bandMask)
        return ENGINE_ERR_NULL_ARG;
    const uint32_t target = skinTintTarget(colour);
    if (unchangedLayout(src->layout))
        return ENGINE_OK;
    if (src->layout != LAYOUT_YUY2)
        return ENGINE_ERR_FORMAT;
    skinTintKernel(dst->data, dst->pitch[0], bandMask->data, bandMask->stride, dst->width, dst->height, strength,
                   target);
    return ENGINE_OK;
}

EngineStatus skinToneRun(BeautyFace* face, EngineImage* src, EngineImage* dst)
{
    if (!face || !src || !dst)
        return ENGINE_ERR_NULL_ARG;
    if (src->width != dst->width || src->height != dst->height)
        return ENGINE_ERR_SIZE;
    if (src->layout != dst->layout)
        return ENGINE_ERR_FORMAT;
    const int32_t ts = skinTintStrength(face->tintAmount);
    // Called even when the whitening amounts are zero; its check that the mask fits the image at
    // scale s then still covers the steps below.
    EngineStatus st = skinWhitenRefRun(face, src, dst);
    if (st != ENGINE_OK)
        return st;
    const MaskPlane& mask = face->skinMask;
    const int32_t s = face->maskScale;
    if (!mask.data || s < 1)
        return ENGINE_ERR_NULL_ARG;
    const bool whole = (face->flags & BEAUTY_FACE_WHOLE_IMAGE) != 0;
    int32_t x1, x2, y1, y2, X0, W;
    if (!whole) {
        PlaneBox box;
        planeTrimBox(&box, &mask, 0);
        x1 = box.left;
        x2 = box.right;
        // Rounds the rows outwards to multiples of 4 and steps back by 4 past the mask's end: a
        // bottom of 134 in a 135-row mask becomes 136, then 132. The row count is then divisible
        // by 4, so in this mode n == 0 happens only when R is 0.
        y1 = box.top & ~3;
        y2 = (box.bottom + 3) & ~3;
        if (y2 > mask.height)
            y2 -= 4;
        if (x2 <= x1 || y2 <= y1)
            return ENGINE_OK;
        X0 = s * x1;
        W = s * x2 - s * x1;
    } else {
        x1 = 0;
        x2 = mask.width;
        y1 = 0;
        y2 = mask.height;
        if (x2 < 1 || y2 < 1)
            return ENGINE_OK;
        X0 = 0;
        W = src->width;
    }
    const int32_t R = (std::min(0x300000 / std::max(W, 1), src->height) / s) & ~3;
    MaskPlane band;
    std::memset(&band, 0, sizeof band);
    const int32_t amount = face->toneExtra;
    const uint32_t colour = face->tintColour;
    int32_t y = y1;
    while (st == ENGINE_OK && y < y2) {
        const int32_t n = std::min((y2 - y) & ~3, R);
        EngineImage vs, vd;
        const int32_t rows = n == 0 ? s * y2 - s * y : s * n;
        st = bandPlane(face->mem, &band, W, rows);
        const int32_t rect[4] = {x1, y, x2, n == 0 ? y2 : y + n};
        if (st == ENGINE_OK)
            st = maskUpsampleBand(face->mem, &mask, rect, s, &band);
        if (st == ENGINE_OK)
            st = bandViews(src, dst, X0, s * y, band, &vs, &vd);
        if (st != ENGINE_OK)
            break;
        if (n == 0) {
            st = skinToneCurveApply(face->mem, &vs, &vd, &band, amount);
            if (st == ENGINE_OK && ts != 0)
                st = skinTintApply(&vs, &vd, &band, ts, colour);
            y = y2;
            break;
        }
        // The curve jobs must finish before the tint jobs start, because the tint computes from
        // the luma the curve has written. These jobs pass a null memory context, the leftover path
        // above passes face->mem.
        if (amount >= 1)
            st = runBandJobs(face->runner, &vs, &vd, &band,
                             [&](const EngineImage* a, EngineImage* b, const MaskPlane* m) {
                                 return skinToneCurveApply(nullptr, a, b, m, amount);
                             });
        if (st == ENGINE_OK && ts >= 1)
            st = runBandJobs(face->runner, &vs, &vd, &band,
                             [&](const EngineImage* a, EngineImage* b, const MaskPlane* m) {
                                 return skinTintApply(a, b, m, ts, colour);
                             });
        y += n;
    }
    const int32_t evenH = src->height & ~1;
    if (st == ENGINE_OK && whole && s * y < evenH) {
        st = bandPlane(face->mem, &band, W, evenH - s * mask.height);
        const int32_t rect[4] = {x1, mask.height, x2, mask.height};
        EngineImage vs, vd;
        if (st == ENGINE_OK)
            st = maskUpsampleBand(face->mem, &mask, rect, s, &band);
        if (st == ENGINE_OK)
            st = bandViews(src, dst, 0, s * mask.height, band, &vs, &vd);
        if (st == ENGINE_OK)
            st = skinToneCurveApply(face->mem, &vs, &vd, &band, amount);
        if (st == ENGINE_OK && ts != 0)
            st = skinTintApply(&vs, &vd, &band, ts, colour);
    }
    planeFree(face->mem, &band);
    return st;
}

EngineStatus skinTintPlain(memCtx, uint8_t* data, int32_t pitch, const uint8_t* mask, int32_t maskStride,
                           int32_t width, int32_t height, int32_t strength, uint32_t target)
{
    if (strength != 0)
        skinTintKernel(data, pitch, mask, maskStride, width, height, strength, target);
    return ENGINE_OK;
}

EngineStatus skinTintChecked(memCtx, const EngineImage* src, EngineImage* dst, const MaskPlane* bandMask,
                             int32_t strength, uint32_t colour)
{
    if (!src || !dst)
        return ENGINE_ERR_NULL_ARG;
    if (dst->width != src->width || dst->height != src->height)
        return ENGINE_ERR_NULL_ARG;
    // Tested before the mask, so a strength below 1 succeeds even with a null bandMask.
    if (strength < 1)
        return ENGINE_OK;
    return skinTintApply(src, dst, bandMask, strength, colour);
}
