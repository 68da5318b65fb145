// Whole-image skin likelihood of a session, and the face task record.
#include "skin_masker.h"

#include <algorithm>
#include <cstring>

// Turns an image into a plane of skin likelihoods by shrinking it, converting it to YUYV and
// looking each pixel up in kSkinLut. The keeping variant runs the same path, then mixes the result
// with the plane stored in the session, so repeated calls share state. A separate worker entry
// runs face-region processing from a task record.
EngineStatus skinLikelihoodPlane(SkinMasker* s, const FormatImage* img, MaskHeader* out)
{
    if (!s || !img || !out)
        return SKIN_ERR_NULL;
    const uint32_t f = img->format;
    if (!(f == 33 || f == 48 || f == 49 || f == 50 || f == 64 || f == 65))
        return SKIN_ERR_FORMAT;
    if (out->pixels) {
        // Integer ratios must match on both axes: 1920 x 1080 into 640 x 360 gives 3 and 3.
        if (out->width < 1 || out->height < 1 || img->width / out->width != img->height / out->height ||
            out->stride != align4(out->width))
            return SKIN_ERR_MASK_SIZE;
    } else {
        int32_t k = 1;
        // Finds the smallest whole divisor that fits the limit: for 1920 x 1080, k = 2 leaves
        // 518400 and k = 3 leaves 230400, so the plane is 640 x 360.
        while ((int64_t(img->width) * img->height) / (int64_t(k) * k) > 262144)
            ++k;
        memFree(s->ctx, s->owned->pixels);
        s->owned->pixels = nullptr;
        EngineStatus st = maskAlloc(s->ctx, out, img->width / k, img->height / k);
        if (st != ENGINE_OK)
            return st;
        // The session keeps ownership; the next call with an empty plane frees these pixels.
        s->owned->pixels = out->pixels;
    }
    FormatImage small{}, yuyv{};
    auto release = [&](EngineStatus st) {
        fmtImageFree(s->ctx, &small);
        fmtImageFree(s->ctx, &yuyv);
        return st;
    };
    EngineStatus st = fmtImageAlloc(s->ctx, &small, f, out->width, out->height);
    if (st != ENGINE_OK || (st = fmtImageResize(s->ctx, img, &small)) != ENGINE_OK)
        return release(st);
    if ((st = fmtImageAlloc(s->ctx, &yuyv, 33, out->width, out->height)) != ENGINE_OK ||
        (st = fmtConvertImage(&small, &yuyv)) != ENGINE_OK)
        return release(st);
    if (yuyv.width != out->width || yuyv.height != out->height)
        return release(SKIN_ERR_ARG);
    if (yuyv.format != 33)
        return release(SKIN_ERR_FORMAT);
    for (int32_t y = 0; y < out->height; ++y) {
        const uint8_t* p = yuyv.plane[0] + static_cast<ptrdiff_t>(y) * yuyv.stride[0];
        uint8_t* o = out->pixels + static_cast<ptrdiff_t>(y) * out->stride;
        for (int32_t k = 0; k < out->width / 2; ++k) {
            // Each pixel pair shares one chroma pair. Y 200, Cb 110, Cr 150 give 12 * 16384 + 55 *
            // 128 + 75 = 203723.
            const int32_t uv = (p[4 * k + 1] >> 1) * 128 + (p[4 * k + 3] >> 1);
            o[2 * k] = kSkinLut[(p[4 * k] >> 4) * 16384 + uv];
            o[2 * k + 1] = kSkinLut[(p[4 * k + 2] >> 4) * 16384 + uv];
        }
    }
    return release(ENGINE_OK);
}

EngineStatus skinLikelihoodKeep(SkinMasker* s, const FormatImage* img, MaskHeader* out)
{
    EngineStatus st = skinLikelihoodPlane(s, img, out);
    if (st != ENGINE_OK)
        return st;
    MaskHeader*& kept = s->likelihood;
    if (kept && kept->width == out->width && kept->height == out->height && kept->stride == out->stride) {
        // Rewrites out as well as the history. Kept 100 and new 200 give 125, as do kept 200 and
        // new 100, so likelihood falls faster than it rises.
        faceRegionBlendMin(kept->pixels, out);
        return ENGINE_OK;
    }
    if (kept) {
        memFree(s->ctx, kept->pixels);
        memFree(s->ctx, kept);
        kept = nullptr;
    }
    kept = static_cast<MaskHeader*>(memAlloc(s->ctx, sizeof(MaskHeader)));
    if (!kept)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(kept, 0, sizeof(*kept));
    if ((st = maskAlloc(s->ctx, kept, out->width, out->height)) != ENGINE_OK) {
        memFree(s->ctx, kept);
        // Clearing the session's pointer makes the next call start afresh instead of blending into
        // a freed header.
        kept = nullptr;
        return st;
    }
    // A deep copy is needed because out's pixels may be the session's plane, which a later call
    // frees.
    for (int32_t y = 0; y < out->height; ++y)
        std::memcpy(kept->pixels + static_cast<ptrdiff_t>(y) * kept->stride,
                    out->pixels + static_cast<ptrdiff_t>(y) * out->stride, static_cast<size_t>(out->width));
    return ENGINE_OK;
}

void skinMaskerFaceTask(void* arg)
{
    SkinFaceTask* t = static_cast<SkinFaceTask*>(arg);
    if (!t)
        return;
    // The task returns nothing, so the result travels back in the record.
    t->status = faceRegionProcess(t->session ? t->session->ctx : nullptr, t->session, t->faces, t->image, t->first,
                                  t->last, t->planes);
}
