// Skin-masker sessions: the one-shot run (one work image per face, pasted
// into the caller's plane), the persistent run with face tracking, and the
// raw skin-mask entry of the beautify engine.
#include "engine_size.h"
#include "skin.h"
#include "skin_masker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Returns n zeroed elements, or null when the size check or the allocation fails. The zero fill
// matters to the callers: skinMaskerCreate may destroy a half-built session, and the clean-up code
// reads every table and record that was not filled yet as null.
template <class T>
T* allocArray(memCtx ctx, int32_t n)
{
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, n, static_cast<int64_t>(sizeof(T))))
        return nullptr;
    T* p = static_cast<T*>(memAlloc(ctx, static_cast<int32_t>(bytes)));
    if (p)
        std::memset(p, 0, static_cast<size_t>(bytes));
    return p;
}

// The codes match the layout switch in skinMaskBuild: 33 is YUY2, 48 NV21, 49 NV12, 50 I420, 64
// NV16 and 65 I422. A new layout has to be added in both places.
bool acceptedFormat(uint32_t f)
{
    return f == 33 || f == 48 || f == 49 || f == 50 || f == 64 || f == 65;
}

// Clears width bytes of each row and leaves the padding up to the stride untouched. A header
// without pixels is left as it is.
void clearHeader(MaskHeader* h)
{
    for (int32_t y = 0; h->pixels && y < h->height; ++y)
        std::memset(h->pixels + static_cast<ptrdiff_t>(y) * h->stride, 0, static_cast<size_t>(h->width));
}

// An output plane with pixels must be the image divided by one integer
// ratio. The skin-mask step makes its plane W/s by H/s: for a large s the
// truncations can make W / width and H / height differ by one although the
// plane is exactly the image reduced by s (12000 x 16050 at s = 128 gives
// 93 x 125, and 12000 / 93 is 129 while 16050 / 125 is 128). Such a plane is
// taken too: some one s gives both of its sides.
bool outputFits(const FormatImage* img, const MaskHeader* out)
{
    // Also keeps the divisions below from dividing by zero.
    if (out->width < 1 || out->height < 1 || out->width > out->stride)
        return false;
    if (img->width / out->width == img->height / out->height)
        return true;
    // The ratios s with W / s == width are W / (width + 1) < s <= W / width.
    const int64_t loW = int64_t(img->width) / (int64_t(out->width) + 1) + 1, hiW = img->width / out->width;
    // In the example above, the width allows s from 12000 / 94 + 1 = 128 to 129 and the height
    // from 16050 / 126 + 1 = 128 to 128. The ranges share 128, so the plane is taken.
    const int64_t loH = int64_t(img->height) / (int64_t(out->height) + 1) + 1, hiH = img->height / out->height;
    return std::max(loW, loH) <= std::min(hiW, hiH);
}

// Frees the pixels before the record that points to them, then nulls the caller's pointer, so a
// second call on the same pointer does nothing.
void freePlane(memCtx ctx, MaskPlane** p)
{
    if (!*p)
        return;
    planeFree(ctx, *p);
    memFree(ctx, *p);
    *p = nullptr;
}

// The plane starts at zero because masks are merged into it by maximum. The caller owns it and
// gives it back through freePlane.
MaskPlane* newPlane(memCtx ctx, int32_t w, int32_t h)
{
    MaskPlane* p = allocArray<MaskPlane>(ctx, 1);
    if (!p)
        return nullptr;
    if (planeCreate(ctx, p, w, h) != ENGINE_OK) {
        memFree(ctx, p);
        return nullptr;
    }
    planeFill(p, 0);
    return p;
}

// The header borrows the plane's pixels and owns nothing, so it must not be used after the plane
// is freed.
MaskHeader headerOf(const MaskPlane* p)
{
    MaskHeader h{p->data, p->stride, p->width, p->height};
    return h;
}

} // namespace

// Builds a session with empty slots. With a null out the session is built and destroyed again, and
// the call still reports ENGINE_OK.
EngineStatus skinMaskerCreate(memCtx ctx, SkinMasker** out)
{
    SkinMasker* s = allocArray<SkinMasker>(ctx, 1);
    if (!s)
        return ENGINE_ERR_NO_MEMORY;
    s->ctx = ctx;
    s->owned = allocArray<SkinMaskerOutput>(ctx, 1);
    s->slotValid = allocArray<int32_t>(ctx, SKIN_SLOTS);
    s->slotSkin = allocArray<uint32_t*>(ctx, SKIN_SLOTS);
    s->slotBackground = allocArray<uint32_t*>(ctx, SKIN_SLOTS);
    s->slotSkinTotal = allocArray<int32_t>(ctx, SKIN_SLOTS);
    s->slotBackgroundTotal = allocArray<int32_t>(ctx, SKIN_SLOTS);
    s->slotStability = allocArray<int32_t>(ctx, SKIN_SLOTS);
    s->slotBox = allocArray<int32_t*>(ctx, SKIN_SLOTS);
    s->slotMask = allocArray<MaskPlane*>(ctx, SKIN_SLOTS);
    // One check covers all the tables: the session was zeroed, so skinMaskerDestroy can take it
    // with some of them missing.
    if (!s->owned || !s->slotValid || !s->slotSkin || !s->slotBackground || !s->slotSkinTotal ||
        !s->slotBackgroundTotal || !s->slotStability || !s->slotBox || !s->slotMask) {
        skinMaskerDestroy(s);
        return ENGINE_ERR_NO_MEMORY;
    }
    EngineStatus st = parallelInit(ctx, &s->runner);
    if (st != ENGINE_OK) {
        skinMaskerDestroy(s);
        return st;
    }
    if (out)
        *out = s;
    else
        skinMaskerDestroy(s);
    return ENGINE_OK;
}

// Empties one slot's tracking data, which makes the slot unmatched in the next run. The slot's
// mask plane stays; faceSlotsFree releases that. Each table is tested first because this also runs
// on a session whose creation failed halfway.
EngineStatus faceSlotClear(SkinMasker* s, int32_t slot)
{
    if (!s)
        return SKIN_ERR_NULL;
    if (slot < 0 || slot >= SKIN_SLOTS)
        return SKIN_ERR_TOO_MANY_FACES;
    if (s->slotSkin) {
        memFree(s->ctx, s->slotSkin[slot]);
        s->slotSkin[slot] = nullptr;
    }
    if (s->slotBackground) {
        memFree(s->ctx, s->slotBackground[slot]);
        s->slotBackground[slot] = nullptr;
    }
    if (s->slotBox) {
        memFree(s->ctx, s->slotBox[slot]);
        s->slotBox[slot] = nullptr;
    }
    if (s->slotSkinTotal)
        s->slotSkinTotal[slot] = 0;
    if (s->slotBackgroundTotal)
        s->slotBackgroundTotal[slot] = 0;
    if (s->slotStability)
        s->slotStability[slot] = 0;
    if (s->slotValid)
        s->slotValid[slot] = 0;
    return ENGINE_OK;
}

// Drops everything remembered from earlier frames but keeps the tables, the runner, the output
// plane and the output mode, so the session can go on with the next frame as if it had seen no
// face.
void faceSlotsFree(SkinMasker* s)
{
    if (!s)
        return;
    s->modelFlag = 0;
    for (int32_t i = 0; i < SKIN_SLOTS; ++i) {
        (void)faceSlotClear(s, i);
        if (s->slotMask)
            freePlane(s->ctx, &s->slotMask[i]);
    }
    if (s->likelihood) {
        memFree(s->ctx, s->likelihood->pixels);
        memFree(s->ctx, s->likelihood);
        s->likelihood = nullptr;
    }
    freePlane(s->ctx, &s->temporal);
    freePlane(s->ctx, &s->previousUnion);
}

// The slots are emptied first, since their buffers can only be reached through the tables freed
// after them. An output plane handed out by ownOutput dies here too, so a caller must be done with
// it.
void skinMaskerDestroy(SkinMasker* s)
{
    if (!s)
        return;
    s->started = 0;
    faceSlotsFree(s);
    const memCtx ctx = s->ctx;
    memFree(ctx, s->slotValid);
    memFree(ctx, s->slotSkin);
    memFree(ctx, s->slotBackground);
    memFree(ctx, s->slotSkinTotal);
    memFree(ctx, s->slotBackgroundTotal);
    memFree(ctx, s->slotStability);
    memFree(ctx, s->slotBox);
    memFree(ctx, s->slotMask);
    if (s->owned)
        memFree(ctx, s->owned->pixels);
    memFree(ctx, s->owned);
    parallelRelease(s->runner);
    memFree(ctx, s);
}

// Allocates the session's own output plane (released first).
[[nodiscard]] static EngineStatus ownOutput(SkinMasker* s, MaskHeader* out, int32_t w, int32_t h)
{
    // The pixels belong to the session, not to the header they are returned in. A plane handed out
    // by an earlier call becomes invalid here.
    freeAndNull(s->ctx, reinterpret_cast<void**>(&s->owned->pixels));
    EngineStatus st = maskAlloc(s->ctx, out, w, h);
    if (st == ENGINE_OK)
        s->owned->pixels = out->pixels;
    return st;
}

// Handles each face on its own and keeps no tracking state: cut out and scale the face's region,
// build a mask for it, then paste that into the output plane. The first face that fails ends the
// loop, and masks already pasted stay in the plane.
EngineStatus skinMaskerRunOnce(SkinMasker* s, const FormatImage* img, const FaceList* faces, MaskHeader* out)
{
    if (!faces)
        return SKIN_ERR_NULL;
    // Tested before the other pointers, so an empty list reports SKIN_ERR_NO_FACES whatever else
    // was passed.
    if (faces->count < 1)
        return SKIN_ERR_NO_FACES;
    if (!faces->boxes || !s || !img || !out)
        return SKIN_ERR_NULL;
    if (!acceptedFormat(img->format))
        return SKIN_ERR_FORMAT;
    memCtx ctx = s->ctx;
    EngineStatus st;
    if (out->pixels) {
        if (!outputFits(img, out))
            return SKIN_ERR_MASK_SIZE;
    } else {
        int32_t maxW = 0;
        for (int32_t i = 0; i < faces->count; ++i)
            maxW = std::max(maxW, faces->boxes[i][2] - faces->boxes[i][0]);
        // Sizes the plane so that the widest face is about 70 pixels across, and never enlarges
        // it. With a widest box of 140, f is 2 and a 1280 x 720 image gets a 640 x 360 plane; with
        // a box of 50, f stays 1.
        const float f = std::max(1.0f, float(maxW) / 70.0f);
        const int32_t w = maxW > 0 ? static_cast<int32_t>(float(img->width) / f) : img->width;
        const int32_t h = maxW > 0 ? static_cast<int32_t>(float(img->height) / f) : img->height;
        if ((st = ownOutput(s, out, w, h)) != ENGINE_OK)
            return st;
    }
    clearHeader(out);
    FaceList list{};
    // Normalising changes the list, so it works on a private copy. The copy is freed on failure
    // too, as it may be partly filled.
    if ((st = faceListCopy(ctx, faces, &list)) != ENGINE_OK || (st = faceListNormalize(&list, img->width, img->height)) != ENGINE_OK) {
        faceListFree(ctx, &list);
        return st;
    }
    for (int32_t i = 0; i < list.count; ++i) {
        const int32_t* box = list.boxes[i];
        const int32_t a = list.angles ? list.angles[i] : 0;
        const FaceLandmarks* lm = list.landmarks ? &list.landmarks[i] : nullptr;
        const int32_t size = faceSizeForAngle(box, a);
        if (size < 1) {
            st = SKIN_ERR_EMPTY_FACE_BOX;
            break;
        }
        int32_t region[4];
        (void)faceRegionFromAngle(box, a, img->width, img->height, 15, region);
        if (out->width < 1) {
            st = SKIN_ERR_SCALE;
            break;
        }
        // Image pixels per output pixel, taken from the widths and used for both axes when the
        // region is mapped to the output.
        const float ratio = float(img->width) / float(out->width);
        float scale = 1.0f;
        (void)faceRegionScale(region, size, a, ratio, &scale, s->regionWeight);
        FormatImage work{};
        RasterImage* wmask = nullptr;
        int32_t* pts = nullptr;
        // These buffers belong to one face, so each way out of the loop body from here on has to
        // call this.
        auto release = [&]() {
            memFree(ctx, pts);
            rasterFree(ctx, &wmask);
            fmtImageFree(ctx, &work);
        };
        if ((st = faceRegionConvert(ctx, img, scale, region, &work)) != ENGINE_OK) {
            release();
            break;
        }
        wmask = rasterCreate(ctx, work.width, work.height, 8, 1);
        if (!wmask) {
            release();
            st = ENGINE_ERR_NO_MEMORY;
            break;
        }
        SkinFace face{};
        // Maps an image coordinate into the work image and clamps it there. Box edges are
        // truncated and landmarks rounded: with origin 100 and scale 2.5, the value 302 gives
        // 80.8, which becomes 80 for a box edge and 81 for a landmark.
        auto toWork = [&](int32_t v, int32_t origin, int32_t size2, bool round) {
            const float f = float(v - origin) / scale + (round ? 0.5f : 0.0f);
            const int32_t t = static_cast<int32_t>(f);
            return size2 < 2 ? 0 : std::clamp(t, 0, size2 - 1);
        };
        face.x0 = toWork(box[0], region[0], work.width, false);
        face.y0 = toWork(box[1], region[1], work.height, false);
        face.x1 = toWork(box[2], region[0], work.width, false);
        face.y1 = toWork(box[3], region[1], work.height, false);
        face.roll = a;
        if (lm && lm->points && lm->count > 0) {
            // Each point is an x, y pair of 32-bit values, hence 8 bytes.
            pts = static_cast<int32_t*>(memAlloc(ctx, lm->count * 8));
            if (!pts) {
                release();
                st = ENGINE_ERR_NO_MEMORY;
                break;
            }
            for (int32_t k = 0; k < lm->count; ++k) {
                pts[2 * k] = toWork(lm->points[2 * k], region[0], work.width, true);
                pts[2 * k + 1] = toWork(lm->points[2 * k + 1], region[1], work.height, true);
            }
            face.count = lm->count;
            face.points = pts;
        }
        if ((st = buildSkinMask(ctx, &work, &face, wmask, 0)) != ENGINE_OK) {
            release();
            break;
        }
        int32_t ob[4];
        // Region edges in output pixels, rounded to the nearest: an edge at 101 with ratio 2
        // becomes 51.
        for (int k = 0; k < 4; ++k)
            ob[k] = static_cast<int32_t>(float(region[k]) / ratio + 0.5f);
        // The step comes from the integer sizes; a region with no width pastes nothing.
        if (ob[2] > ob[0] && work.width > 0) {
            // Source pixels per output pixel with 10 fraction bits, used for rows and columns
            // alike. A work image 200 wide pasted over 50 columns gives 4096; starting half a
            // source pixel in (512), column 1 reads source column (512 + 4096) >> 10 = 4.
            const int64_t step = (int64_t(1024) * work.width) / (ob[2] - ob[0]);
            // Clips the target to the plane, with y1 and x1 exclusive.
            const int32_t y0 = std::max(std::min(ob[1], out->height - 1), 0), y1 = std::max(std::min(ob[3], out->height), 0);
            const int32_t x0 = std::max(std::min(ob[0], out->width - 1), 0), x1 = std::max(std::min(ob[2], out->width), 0);
            for (int32_t y = y0, j = 0; y < y1; ++y, ++j) {
                const int64_t sy = (512 + j * step) >> 10;
                if (sy >= work.height)
                    break;
                const uint8_t* src = wmask->data + sy * wmask->stride;
                uint8_t* d = out->pixels + static_cast<ptrdiff_t>(y) * out->stride;
                for (int32_t x = x0, k = 0; x < x1; ++x, ++k) {
                    const int64_t sx = (512 + k * step) >> 10;
                    // The larger value wins, so where the regions of two faces overlap, the later
                    // one cannot erase the earlier one's mask.
                    if (sx < work.width && src[sx] > d[x])
                        d[x] = src[sx];
                }
            }
        }
        release();
    }
    faceListFree(ctx, &list);
    return st;
}

// ---------------------------------------------------------------------------
// Persistent run
// ---------------------------------------------------------------------------

struct BandJob {
    uint8_t* dst;
    int32_t dstStride;
    // Half-open ranges in the output plane. Bands share both planes but write separate rows, so
    // they need no lock.
    int32_t x0, x1, y0, y1;
    const uint8_t* src;
    int32_t srcWidth, srcHeight, srcStride;
    // Source pixels per output pixel, applied to both axes.
    float scale;
    EngineStatus status;
};

// Copies the nearest source pixel, with positions kept to 8 fraction bits. At scale 3 the step is
// 768 and column 5 reads (3840 + 128) >> 8 = 15. Positions come from the absolute row, not from
// the band's start, so the result does not depend on how the rows are split.
void faceRegionResample(void* arg)
{
    BandJob* j = static_cast<BandJob*>(arg);
    const int64_t step = static_cast<int64_t>(256.0f * j->scale);
    for (int32_t y = j->y0; y < j->y1; ++y) {
        const int64_t sy = (y * step + 128) >> 8;
        // Output pixels that map to the last source row or column, or beyond, are not written and
        // keep the zero from clearHeader.
        if (sy >= j->srcHeight - 1)
            continue;
        for (int32_t x = j->x0; x < j->x1; ++x) {
            const int64_t sx = (x * step + 128) >> 8;
            if (sx < j->srcWidth - 1)
                j->dst[static_cast<ptrdiff_t>(y) * j->dstStride + x] = j->src[sy * j->srcStride + sx];
        }
    }
    j->status = ENGINE_OK;
}

// Writes the same blend, three parts of the smaller value and one of the larger, to both planes:
// 200 and 40 give (120 + 200) >> 2 = 80. Masks thus fade in slowly and drop quickly. The stride of
// the second plane is used for both, so the two must have the same layout.
void faceRegionBlendMin(uint8_t* first, MaskHeader* second)
{
    if (!first || !second || !second->pixels)
        return;
    for (int32_t y = 0; y < second->height; ++y) {
        uint8_t* a = first + static_cast<ptrdiff_t>(y) * second->stride;
        uint8_t* b = second->pixels + static_cast<ptrdiff_t>(y) * second->stride;
        for (int32_t x = 0; x < second->width; ++x) {
            const int32_t lo = std::min(a[x], b[x]), hi = std::max(a[x], b[x]);
            a[x] = b[x] = static_cast<uint8_t>((3 * lo + hi) >> 2);
        }
    }
}

// Works on a grid 360 pixels wide. Faces are matched to the slots of the last call,
// faceRegionProcess makes one mask per face, still faces keep their earlier mask, the masks are
// merged and blended with the last result, and bands of rows scale that to the output plane. Slots
// are indexed by this call's face order.
EngineStatus skinMaskerRun(SkinMasker* s, const FormatImage* img, const FaceList* faces, MaskHeader* out)
{
    if (!s || !faces)
        return SKIN_ERR_NULL;
    // An empty list also ends the tracking: the slots and remembered masks are dropped before the
    // error is returned. skinMaskBuild relies on this when it has no faces, so the test must stay
    // ahead of the image and format checks.
    if (faces->count < 1) {
        faceSlotsFree(s);
        return SKIN_ERR_NO_FACES;
    }
    if (!faces->boxes || !out || !img)
        return SKIN_ERR_NULL;
    if (!acceptedFormat(img->format))
        return SKIN_ERR_FORMAT;
    if (faces->count > SKIN_SLOTS)
        return SKIN_ERR_TOO_MANY_FACES;
    if (img->width < 1)
        return SKIN_ERR_SCALE;
    memCtx ctx = s->ctx;
    const int32_t n = faces->count;
    // Grid height at the image's proportions: 1920 x 1080 gives 202. A very flat image such as
    // 4000 x 10 would give 0 rows and is refused.
    const int32_t H360 = static_cast<int32_t>((int64_t(img->height) * 360) / img->width);
    if (H360 < 1)
        return SKIN_ERR_SCALE;
    FaceList list1{}, list2{};
    // The records own the pixels; the headers only point into them, for the calls that want a
    // MaskHeader. An entry of planeRecs is nulled once a session slot takes its plane over, so
    // that release does not free it.
    MaskHeader* planes[SKIN_SLOTS] = {};
    MaskPlane* planeRecs[SKIN_SLOTS] = {};
    MaskPlane* unionPlane = nullptr;
    EngineStatus st;
    // Hands its argument back, so that an exit can clean up and return the status in one
    // statement.
    auto release = [&](EngineStatus r) {
        faceListFree(ctx, &list1);
        faceListFree(ctx, &list2);
        for (int32_t i = 0; i < SKIN_SLOTS; ++i) {
            freePlane(ctx, &planeRecs[i]);
            memFree(ctx, planes[i]);
        }
        freePlane(ctx, &unionPlane);
        return r;
    };
    // list1 uses separate ratios, so its boxes lie in the 360 x H360 grid even though H360 was
    // truncated. list2 uses the width ratio on both axes and serves only the comparison window
    // further down.
    const float sx = float(img->width) / 360.0f, sy = float(img->height) / float(H360);
    if ((st = faceListScaled(ctx, sx, sy, faces, &list1)) != ENGINE_OK ||
        (st = faceListNormalize(&list1, 360, H360)) != ENGINE_OK || (st = faceListScaled(ctx, sx, sx, faces, &list2)) != ENGINE_OK)
        return release(st);
    // Output plane.
    if (!s->started) {
        // The first call decides who supplies the output plane, and the mode holds for the later
        // calls; faceSlotsFree does not reset it.
        s->started = 1;
        if (out->pixels) {
            if (!outputFits(img, out))
                return release(SKIN_ERR_MASK_SIZE);
            s->outputMode = 1;
        }
    }
    if (s->outputMode == 0) {
        int32_t maxW = 0;
        for (int32_t i = 0; i < n; ++i)
            maxW = std::max(maxW, list1.boxes[i][2] - list1.boxes[i][0]);
        // The same rule as in the one-shot run, in grid units: a widest face of 140 halves the
        // grid to 180 columns, while one under 70 leaves it at 360.
        const float f = float(maxW) / 70.0f;
        int32_t w = 360, h = H360;
        if (maxW > 0 && f >= 1.0f) {
            w = static_cast<int32_t>(360.0f / f);
            h = static_cast<int32_t>(float(H360) / f);
        }
        if ((st = ownOutput(s, out, w, h)) != ENGINE_OK)
            return release(st);
    }
    clearHeader(out);
    for (int32_t i = 0; i < n; ++i) {
        planeRecs[i] = newPlane(ctx, 360, H360);
        planes[i] = allocArray<MaskHeader>(ctx, 1);
        if (!planeRecs[i] || !planes[i])
            return release(ENGINE_ERR_NO_MEMORY);
        *planes[i] = headerOf(planeRecs[i]);
    }
    // Tracking: match this call's faces to the slots of the last call.
    if (s->slotBox[0]) {
        // match[f] is the old slot that face f continues, or -1 for a new face. A slot in taken
        // cannot be claimed by a second face.
        int32_t match[SKIN_SLOTS];
        bool taken[SKIN_SLOTS] = {};
        std::fill_n(match, SKIN_SLOTS, -1);
        const MaskPlane* prev = s->previousUnion;
        if (prev && prev->width >= 1 && prev->height >= 1) {
            // The stored boxes are in the last call's grid, so they are brought to the current one
            // with 8 fraction bits (92160 is 360 * 256). If the grid height went from 202 to 405,
            // ky is 513 and a y of 100 becomes 200.
            const int64_t kx = 92160 / prev->width, ky = (int64_t(H360) * 256) / prev->height;
            for (int32_t k = 0; k < SKIN_SLOTS; ++k)
                if (s->slotBox[k])
                    for (int c = 0; c < 4; ++c)
                        s->slotBox[k][c] = static_cast<int32_t>((s->slotBox[k][c] * (c % 2 ? ky : kx)) >> 8);
            for (int32_t f = 0; f < n; ++f) {
                if (!s->slotBox[f])
                    continue;
                const int32_t* fb = list1.boxes[f];
                int32_t best = -1;
                // A slot whose box edges differ by this much in total, or more, is no candidate.
                int64_t bestD = 100000;
                for (int32_t k = f; k < SKIN_SLOTS && s->slotBox[k]; ++k) {
                    if (taken[k])
                        continue;
                    const int32_t* kb = s->slotBox[k];
                    const int64_t d = std::llabs(int64_t(kb[0]) - fb[0]) + std::llabs(int64_t(kb[1]) - fb[1]) +
                                      std::llabs(int64_t(kb[2]) - fb[2]) + std::llabs(int64_t(kb[3]) - fb[3]);
                    if (d < bestD) {
                        bestD = d;
                        best = k;
                    }
                }
                if (best < 0)
                    continue;
                const int32_t* kb = s->slotBox[best];
                const int64_t dx = (kb[0] + kb[2]) / 2 - (fb[0] + fb[2]) / 2, dy = (kb[1] + kb[3]) / 2 - (fb[1] + fb[3]) / 2;
                // The sum is capped because intSqrtRound takes a 32-bit value.
                const int32_t dist = static_cast<int32_t>(intSqrtRound(static_cast<uint32_t>(std::min<int64_t>(dx * dx + dy * dy, 0xFFFFFFFFll))));
                // The nearest box is accepted only if its centre moved less than a third of the
                // face's width plus height. For a 60 x 60 face that is less than 40 grid pixels.
                if (dist < ((fb[2] - fb[0]) + (fb[3] - fb[1])) / 3) {
                    taken[best] = true;
                    match[f] = best;
                }
            }
        }
        bool matchedSlot[SKIN_SLOTS] = {};
        for (int32_t f = 0; f < n; ++f)
            if (match[f] >= 0)
                matchedSlot[match[f]] = true;
        // Slots that no face claimed are emptied before the move, so an old face's data cannot
        // pass to a new face.
        for (int32_t k = 0; k < SKIN_SLOTS; ++k)
            if (!matchedSlot[k])
                (void)faceSlotClear(s, k);
        // Move the matched slots' data into their faces' slots: take everything
        // out first, then place it, so that no slot is freed while another owns it.
        struct SlotData {
            int32_t valid, skinTotal, backTotal, stability;
            uint32_t *skin, *back;
            int32_t* box;
        } moved[SKIN_SLOTS] = {};
        for (int32_t f = 0; f < n; ++f) {
            const int32_t k = match[f];
            if (k < 0)
                continue;
            moved[f] = {s->slotValid[k], s->slotSkinTotal[k], s->slotBackgroundTotal[k], s->slotStability[k],
                        s->slotSkin[k], s->slotBackground[k], s->slotBox[k]};
            // From here moved owns the buffers. Without the nulls, faceSlotClear in the next loop
            // would free them: if faces 0 and 1 swapped places, filling slot 0 would destroy the
            // data of face 1.
            s->slotSkin[k] = s->slotBackground[k] = nullptr;
            s->slotBox[k] = nullptr;
            s->slotValid[k] = s->slotSkinTotal[k] = s->slotBackgroundTotal[k] = s->slotStability[k] = 0;
        }
        for (int32_t f = 0; f < n; ++f) {
            if (match[f] < 0) {
                (void)faceSlotClear(s, f);
                continue;
            }
            (void)faceSlotClear(s, f);
            s->slotValid[f] = moved[f].valid;
            s->slotSkinTotal[f] = moved[f].skinTotal;
            s->slotBackgroundTotal[f] = moved[f].backTotal;
            s->slotStability[f] = moved[f].stability;
            s->slotSkin[f] = moved[f].skin;
            s->slotBackground[f] = moved[f].back;
            s->slotBox[f] = moved[f].box;
        }
    }
    // Takes the caller's unscaled faces together with the full image, and an inclusive range of
    // faces.
    if ((st = faceRegionProcess(ctx, s, faces, img, 0, n - 1, planes)) != ENGINE_OK)
        return release(st);
    // With bit 0 clear nothing is carried over to the next call. The merge below then uses this
    // call's own planes, and the temporal plane starts anew.
    if (!(s->modelFlag & 1)) {
        faceSlotsFree(s);
    } else {
        MaskPlane* u = newPlane(ctx, 360, H360);
        if (!u)
            return release(ENGINE_ERR_NO_MEMORY);
        for (int32_t i = 0; i < n; ++i) {
            MaskHeader uh = headerOf(u);
            (void)maskMaxInto(planes[i], &uh);
        }
        // Replaced only once the new plane exists. Its size tells the next call which grid the
        // stored boxes belong to.
        freePlane(ctx, &s->previousUnion);
        s->previousUnion = u;
        // All boxes go first, so a face whose slot is not valid has none and starts untracked in
        // the next call.
        for (int32_t k = 0; k < SKIN_SLOTS; ++k) {
            memFree(ctx, s->slotBox[k]);
            s->slotBox[k] = nullptr;
        }
        for (int32_t f = 0; f < n; ++f) {
            if (!s->slotValid[f])
                continue;
            s->slotBox[f] = allocArray<int32_t>(ctx, 4);
            if (!s->slotBox[f])
                return release(ENGINE_ERR_NO_MEMORY);
            std::memcpy(s->slotBox[f], list1.boxes[f], 16);
        }
        // Stabilisation: a still face keeps its previous mask.
        for (int32_t f = 0; f < n; ++f) {
            MaskPlane*& prev = s->slotMask[f];
            MaskPlane* cur = planeRecs[f];
            // Without an earlier mask of the same size there is nothing to compare, so the slot
            // takes the new plane over. This also happens when the image's proportions change the
            // grid height.
            if (!prev || prev->width != cur->width || prev->height != cur->height) {
                freePlane(ctx, &prev);
                prev = cur;
                planeRecs[f] = nullptr;
                continue;
            }
            // Without landmarks this stays true, and the pixel comparison alone decides.
            bool still = true;
            const FaceLandmarks* lm = faces->landmarks ? &faces->landmarks[f] : nullptr;
            if (lm && lm->points && lm->count > 0) {
                const int32_t cnt = std::min(lm->count, LANDMARK_SLOTS);
                // D sums the movement of the landmarks in image pixels and N is the size it is
                // measured against. With N at 1.01, one point moving one pixel already gives 1.01
                // / 1.01 = 1, above the 0.7 limit.
                float D = 0.01f, N = 1.01f;
                for (int32_t k = 0; k < cnt; ++k)
                    D += float(std::abs(lm->points[2 * k] - s->slotLandmarks[f][k].x) +
                               std::abs(lm->points[2 * k + 1] - s->slotLandmarks[f][k].y));
                if (lm->count == 95) {
                    const float dx = float(lm->points[0] - lm->points[36]), dy = float(lm->points[1] - lm->points[37]);
                    // With 95 points, N is the distance between points 0 and 18, so the tolerance
                    // grows with the face: at 200 pixels, about 140 pixels of movement in total
                    // are allowed. The added 0.01 keeps N above zero when the two points coincide.
                    N = 0.01f + (dx * dx + dy * dy > 0 ? fastSqrt(dx * dx + dy * dy) : 0.0f);
                }
                still = D / N <= 0.7f;
                // A single point can move far while the sum stays low, so these points are also
                // tested one by one. With N at 200, a move of more than 16 pixels counts as
                // motion.
                if (still && lm->count == 95)
                    for (int jaw : {0, 3, 6, 9, 12, 15, 18}) {
                        const float m = float(std::abs(lm->points[2 * jaw] - s->slotLandmarks[f][jaw].x) +
                                              std::abs(lm->points[2 * jaw + 1] - s->slotLandmarks[f][jaw].y));
                        if (m / N > 0.08f)
                            still = false;
                    }
            }
            const int32_t* b2 = list2.boxes[f];
            const int32_t bw = b2[2] - b2[0], bh = b2[3] - b2[1];
            // The window is the face box widened by half its size on each side and cut to the
            // plane: a box from 100 to 160 covers 70 to 190.
            const int32_t wx0 = std::clamp(b2[0] - bw / 2, 0, cur->width), wx1 = std::clamp(b2[2] + bw / 2, 0, cur->width);
            const int32_t wy0 = std::clamp(b2[1] - bh / 2, 0, cur->height), wy1 = std::clamp(b2[3] + bh / 2, 0, cur->height);
            int64_t cnt = 0, diff = 0;
            for (int32_t y = wy0; y < wy1; ++y)
                for (int32_t x = wx0; x < wx1; ++x) {
                    const int32_t c = cur->data[static_cast<ptrdiff_t>(y) * cur->stride + x];
                    const int32_t p = prev->data[static_cast<ptrdiff_t>(y) * prev->stride + x];
                    cnt += c >= 61;
                    diff += std::abs(p - c);
                }
            const bool emptyWindow = wx1 <= wx0 || wy1 <= wy0;
            // The old mask stays while the total difference is at most 40 for each current pixel
            // of 61 or more: 500 such pixels allow a total of 20000. If there are none, the masks
            // must be equal within the window.
            if (still && (emptyWindow || 40 * cnt >= diff)) {
                freePlane(ctx, &planeRecs[f]);
            } else {
                freePlane(ctx, &prev);
                prev = cur;
                planeRecs[f] = nullptr;
            }
        }
    }
    for (int32_t f = 0; f < n; ++f) {
        // Saved only after the comparison above, which needs the last call's points. Clearing
        // first leaves no points from a face that had more of them.
        std::memset(s->slotLandmarks[f], 0, sizeof(s->slotLandmarks[f]));
        const FaceLandmarks* lm = faces->landmarks ? &faces->landmarks[f] : nullptr;
        if (!lm || !lm->points)
            continue;
        for (int32_t k = 0; k < std::min(lm->count, LANDMARK_SLOTS); ++k)
            s->slotLandmarks[f][k] = {lm->points[2 * k], lm->points[2 * k + 1]};
    }
    unionPlane = newPlane(ctx, 360, H360);
    if (!unionPlane)
        return release(ENGINE_ERR_NO_MEMORY);
    MaskHeader uh = headerOf(unionPlane);
    for (int32_t f = 0; f < n; ++f) {
        // A slot's mask comes first, because it may be the kept one. planeRecs serves when the
        // slots were dropped.
        const MaskPlane* m = s->slotMask[f] ? s->slotMask[f] : planeRecs[f];
        if (m && m->width == 360 && m->height == H360) {
            MaskHeader mh = headerOf(m);
            (void)maskMaxInto(&mh, &uh);
        }
    }
    if (!s->temporal) {
        s->temporal = newPlane(ctx, 360, H360);
        if (!s->temporal)
            return release(ENGINE_ERR_NO_MEMORY);
        (void)planeCopy(unionPlane, s->temporal);
    } else if (s->temporal->width == 360 && s->temporal->height == H360) {
        // Both planes receive the blend: the union goes to the output now, and the temporal plane
        // carries it into the next call.
        faceRegionBlendMin(s->temporal->data, &uh);
    } else {
        // A plane of another size cannot be blended. This call's result goes out unblended, and
        // the next call starts a new history.
        freePlane(ctx, &s->temporal);
    }
    if (out->width < 1 || out->height < 1 || uh.width < 1 || uh.height < 1)
        return release(ENGINE_ERR_NULL_ARG);
    const int32_t bands = parallelBandCount();
    BandJob jobs[16];
    void* ptrs[16];
    const int32_t count = std::min(bands, 16);
    // The last band takes the remainder: 130 rows in 4 bands are 32, 32, 32 and 34. With fewer
    // rows than bands, the last band does them all.
    const int32_t rows = out->height / count;
    for (int32_t b = 0; b < count; ++b) {
        jobs[b] = {out->pixels, out->stride, 0, out->width, b * rows, b == count - 1 ? out->height : (b + 1) * rows,
                   uh.pixels, uh.width, uh.height, uh.stride, float(uh.width) / float(out->width), ENGINE_OK};
        ptrs[b] = &jobs[b];
    }
    // The jobs and the union plane they read are released when this function ends, so all bands
    // must be finished when this call returns.
    parallelRunBands(s->runner, faceRegionResample, ptrs, count);
    st = ENGINE_OK;
    for (int32_t b = 0; b < count && st == ENGINE_OK; ++b)
        st = jobs[b].status;
    return release(st);
}

// ---------------------------------------------------------------------------
// Raw skin mask of the beautify engine
// ---------------------------------------------------------------------------

EngineStatus skinMaskBuild(memCtx ctx, SkinMasker* session, const EngineImage* image, const int32_t* boxes,
                           int32_t faceCount, const int32_t* angles, const LandmarkSet* sets, int32_t stepX,
                           int32_t stepY, MaskPlane* mask, uint32_t* faceHists, uint32_t flags)
{
    // Without the flag the mask comes from skinMaskFromSamples. Past this point stepX, stepY and
    // faceHists are not used.
    if (!(flags & SKIN_FLAG_MASKER))
        return skinMaskFromSamples(ctx, image, boxes, faceCount, angles, sets, stepX, stepY, mask, faceHists);
    if (!image || !mask)
        return ENGINE_ERR_NULL_ARG;
    // A copy, so that working out the planes does not change the caller's image.
    EngineImage view = *image;
    EngineStatus st = imageLayoutPlanes(&view);
    if (st != ENGINE_OK)
        return st;
    FormatImage fmt{};
    fmt.width = view.width;
    fmt.height = view.height;
    MaskHeader out{mask->data, mask->stride, mask->width, mask->height};
    // Lets the session forget its faces; the result is SKIN_ERR_NO_FACES. The format can still be
    // unset here, because skinMaskerRun tests the count first.
    if (session && faceCount < 1) {
        FaceList none{};
        return skinMaskerRun(session, &fmt, &none, &out);
    }
    FaceList list{};
    list.count = std::max(faceCount, 0);
    auto release = [&](EngineStatus r) {
        faceListFree(ctx, &list);
        return r;
    };
    if (faceCount > 0) {
        if (!boxes)
            return SKIN_ERR_NULL;
        // A count whose copies cannot be sized is a copy that cannot be made.
        int64_t boxBytes = 0, angleBytes = 0;
        // A box is four 32-bit values and an angle is one.
        if (!engineSizeMul(&boxBytes, faceCount, 16) || !engineSizeMul(&angleBytes, faceCount, 4))
            return release(ENGINE_ERR_NO_MEMORY);
        list.boxes = static_cast<int32_t(*)[4]>(memAlloc(ctx, static_cast<int32_t>(boxBytes)));
        if (!list.boxes)
            return release(ENGINE_ERR_NO_MEMORY);
        std::memcpy(list.boxes, boxes, static_cast<size_t>(boxBytes));
        if (angles) {
            list.angles = static_cast<int32_t*>(memAlloc(ctx, static_cast<int32_t>(angleBytes)));
            if (!list.angles)
                return release(ENGINE_ERR_NO_MEMORY);
            std::memcpy(list.angles, angles, static_cast<size_t>(angleBytes));
        }
        if (sets) {
            // Zeroed records matter here: a face without points keeps a null pointer, and a list
            // that fails halfway can be given to faceListFree.
            list.landmarks = allocArray<FaceLandmarks>(ctx, faceCount);
            if (!list.landmarks)
                return release(ENGINE_ERR_NO_MEMORY);
            for (int32_t i = 0; i < faceCount; ++i) {
                // Limits the count to the session's landmark table; a negative count is treated as
                // none.
                const int32_t c = std::clamp(sets[i].count, 0, LANDMARK_SLOTS);
                if (c == 0)
                    continue;
                int32_t* p = static_cast<int32_t*>(memAlloc(ctx, c * 8));
                if (!p)
                    return release(ENGINE_ERR_NO_MEMORY);
                for (int32_t k = 0; k < c; ++k) {
                    p[2 * k] = sets[i].point[k].x;
                    p[2 * k + 1] = sets[i].point[k].y;
                }
                list.landmarks[i].points = p;
                list.landmarks[i].count = c;
            }
        }
    }
    switch (view.layout) {
    case LAYOUT_YUY2: fmt.format = 33; break;
    case LAYOUT_NV21: fmt.format = 48; break;
    case LAYOUT_NV12: fmt.format = 49; break;
    case LAYOUT_I420: fmt.format = 50; break;
    case LAYOUT_NV16: fmt.format = 64; break;
    case LAYOUT_I422: fmt.format = 65; break;
    default: return release(ENGINE_ERR_FORMAT);
    }
    // YUY2 is packed into one plane, so only the first entry is filled; the other layouts pass on
    // their plane table.
    if (fmt.format == 33) {
        fmt.plane[0] = view.data;
        fmt.stride[0] = view.pitch[0];
    } else {
        for (int k = 0; k < 4; ++k) {
            fmt.plane[k] = view.plane[k];
            fmt.stride[k] = view.pitch[k];
        }
    }
    if (session) {
        st = skinMaskerRun(session, &fmt, &list, &out);
    } else {
        // A temporary session does the one-shot run. The result is written through out into the
        // mask's own pixels, so it outlives the session. If creation fails, tmp is still null,
        // which skinMaskerDestroy accepts.
        SkinMasker* tmp = nullptr;
        st = skinMaskerCreate(ctx, &tmp);
        if (st == ENGINE_OK)
            st = skinMaskerRunOnce(tmp, &fmt, &list, &out);
        skinMaskerDestroy(tmp);
    }
    if (st == ENGINE_OK) {
        // On success the valid rectangle covers the whole mask; on failure it keeps its earlier
        // values.
        mask->left = 0;
        mask->top = 0;
        mask->right = mask->width;
        mask->bottom = mask->height;
    }
    return release(st);
}
