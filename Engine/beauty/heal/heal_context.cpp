// Healing context and region driver.
#include "heal_context.h"

#include "spot_common.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------------------
// Formats
// ---------------------------------------------------------------------------

void healImageFromView(EngineImage* out, const HealImage* in)
{
    *out = *in;
    // The struct assignment above carries over size, pitches and pixel pointers, so only the
    // layout field is rewritten here. The pixels are shared with the caller, not duplicated. Codes
    // 2 and 4 both end up as LAYOUT_BGR and can't be told apart afterwards.
    switch (int32_t(in->layout)) {
    case 1: out->layout = LAYOUT_GREY; break;
    case 2:
    case 4: out->layout = LAYOUT_BGR; break;
    case 6: out->layout = LAYOUT_YUY2; break;
    case 7: out->layout = LAYOUT_UYVY; break;
    case 8: out->layout = LAYOUT_YCC; break;
    case 9: out->layout = LAYOUT_I422; break;
    case 10: out->layout = LAYOUT_I420; break;
    case 11: out->layout = LAYOUT_NV16; break;
    case 12: out->layout = LAYOUT_NV12; break;
    case 13: out->layout = LAYOUT_Y1VY0U; break;
    case 14: out->layout = LAYOUT_YUV444P; break;
    case 15: out->layout = LAYOUT_NV21; break;
    default: break; // passed on as a layout code
    }
}

// The inverse for the YCbCr layouts with sub-sampled or planar chroma (the
// layouts the spot healer works on); -1 for every other layout.
HealFormat healFormatFromLayout(LayoutCode layout)
{
    // Grey, BGR and YCC return -1 although healImageFromView accepts their codes, so a caller has
    // to test for a negative result before using the value as a HealFormat.
    switch (layout) {
    case LAYOUT_YUY2: return 6;
    case LAYOUT_UYVY: return 7;
    case LAYOUT_I422: return 9;
    case LAYOUT_I420: return 10;
    case LAYOUT_NV16: return 11;
    case LAYOUT_NV12: return 12;
    case LAYOUT_Y1VY0U: return 13;
    case LAYOUT_YUV444P: return 14;
    case LAYOUT_NV21: return 15;
    default: return -1;
    }
}

void chromaFactors(LayoutCode layout, int32_t* mx, int32_t* my)
{
    // The top three bits of the layout code select the sub-sampling. Zero gives 1 x 1, 0x40000000
    // gives 2 x 2, and any other pattern is treated as pairs, two pixels wide and one row high.
    // healComponent uses the factors both as border widths and to decide whether a box must start
    // on an even coordinate.
    const uint32_t sub = layout & 0xE0000000u;
    if (sub == 0) {
        *mx = 1;
        *my = 1;
    } else if (sub == 0x40000000u) {
        *mx = 2;
        *my = 2;
    } else {
        *mx = 2;
        *my = 1;
    }
}

// ---------------------------------------------------------------------------
// Channel access: the sample of channel c that covers pixel (x, y)
// ---------------------------------------------------------------------------

namespace {
// Chroma of odd sizes: the core stores width / 2 pairs and height / 2 rows of
// 4:2:0 chroma, so the last odd column or row borrows the previous sample.
struct ChannelAccess {
    LayoutCode layout = 0;
    // The kind decides how at() maps a pixel to a sample and whether owns() lets a pixel write.
    // Kind 2 halves x only; kind 3 halves x and y.
    int32_t kind = 0; // 0 unknown, 1 whole-resolution sample, 2 pair chroma, 3 quad chroma
    uint8_t* base = nullptr;
    int64_t pitch = 0;
    int32_t step = 1;   // bytes between horizontally adjacent samples (or pairs)
    int32_t offset = 0; // byte offset within a pixel or pair
    bool y1vy0u = false;
    int32_t width = 0;
    int32_t height = 0;

    // With width 5 there are two stored pairs, so x = 4 would ask for pair 2 and is clamped to
    // pair 1. The inner max keeps the index at 0 when the width is below 2.
    int32_t pairIndex(int32_t x) const { return std::min(x >> 1, std::max(width / 2 - 1, 0)); }
    int32_t rowIndex(int32_t y) const { return kind == 3 ? std::min(y >> 1, std::max(height / 2 - 1, 0)) : y; }
    // True where (x, y) is the pixel that owns its chroma sample (writes go there only).
    bool owns(int32_t x, int32_t y) const
    {
        // Whole-resolution samples belong to exactly one pixel, so writing from any position is
        // unambiguous.
        if (kind < 2)
            return true;
        // An odd column shares its pair with the even one before it. The second test rejects the
        // clamped last column: with width 5, x = 4 reads pair 1, but that pair belongs to x = 2,
        // which must not be overwritten.
        if ((x & 1) || pairIndex(x) != (x >> 1))
            return false;
        // For 2 x 2 chroma the owner must also sit on an even row whose index was not clamped,
        // which leaves the top-left pixel of a block as its single writer.
        return kind == 2 || (!(y & 1) && rowIndex(y) == (y >> 1));
    }
    uint8_t* at(int32_t x, int32_t y) const
    {
        // This test has to come before the switch, because the luma access of this layout has kind
        // 1 but its samples are in swapped order and don't fit the plain step and offset formula.
        // Pixel 0 is at byte 2, pixel 1 at byte 0, pixel 2 at byte 6.
        if (y1vy0u) // Y1 V Y0 U: even pixels at byte 2, odd ones at byte 0 (as the core reads them)
            return base + y * pitch + 4 * int64_t(x >> 1) + ((x & 1) ? 0 : 2);
        switch (kind) {
        case 1: return base + y * pitch + int64_t(x) * step + offset;
        case 2: return base + y * pitch + int64_t(pairIndex(x)) * step + offset;
        case 3: return base + rowIndex(y) * pitch + int64_t(pairIndex(x)) * step + offset;
        default: return nullptr;
        }
    }
};
} // namespace

static uint8_t* planeBase(const EngineImage* img, int32_t i)
{
    if (img->layout == LAYOUT_GREY)
        return img->data;
    return img->plane[i];
}

// Sets up the access to channel c of img (a laid-out copy); false for a
// layout or channel without one.
static bool channelAccessRaw(const EngineImage* imgIn, int32_t c, ChannelAccess* a);

static bool channelAccess(const EngineImage* img, int32_t c, ChannelAccess* a)
{
    // The size check runs first because the clamps in pairIndex and rowIndex assume at least one
    // pixel. The caller's ChannelAccess may have been partly filled when this returns false, so it
    // must not be used then.
    if (!img || img->width < 1 || img->height < 1 || !channelAccessRaw(img, c, a))
        return false;
    // channelAccessRaw assigns whole ChannelAccess values with zero width and height, so the size
    // has to be set after it. Left at zero, the clamps would send every chroma read to the first
    // pair.
    a->width = img->width;
    a->height = img->height;
    // No chroma stored at all (a 4:2:0 image one pixel high, say).
    if ((a->kind == 3 && img->height < 2) || (a->kind >= 2 && !a->y1vy0u && img->width < 2 &&
                                               layoutIsMultiPlane(img->layout)))
        return false;
    return true;
}

static bool channelAccessRaw(const EngineImage* imgIn, int32_t c, ChannelAccess* a)
{
    // The plane setup runs on a local copy, so the caller's const image stays as it was. The
    // pointers stored in the result refer to the pixel buffers, not to this copy, and stay usable
    // after it goes out of scope.
    EngineImage img = *imgIn;
    const LayoutCode l = img.layout;
    a->layout = l;
    if (layoutIsMultiPlane(l) && l != LAYOUT_GREY) {
        if (imageLayoutPlanes(&img) != ENGINE_OK)
            return false;
    }
    if (c < 0 || c > 2)
        return false;
    switch (l) {
    case LAYOUT_GREY:
        if (c != 0 || !img.data)
            return false;
        *a = ChannelAccess{l, 1, img.data, img.pitch[0], 1, 0, false, 0, 0};
        return true;
    case LAYOUT_YUY2:
    case LAYOUT_UYVY:
    case LAYOUT_Y1VY0U: {
        if (!img.data)
            return false;
        if (c == 0) {
            if (l == LAYOUT_Y1VY0U)
                *a = ChannelAccess{l, 1, img.data, img.pitch[0], 2, 0, true, 0, 0};
            else
                *a = ChannelAccess{l, 1, img.data, img.pitch[0], 2, l == LAYOUT_UYVY ? 1 : 0, false, 0, 0};
        } else {
            // Offsets of channels 1 and 2 in the four-byte group are 1 and 3 for YUY2, 0 and 2 for
            // UYVY, and 3 and 1 for Y1VY0U.
            const int32_t off = l == LAYOUT_YUY2 ? 2 * c - 1 : (l == LAYOUT_UYVY ? 2 * c - 2 : (c == 1 ? 3 : 1));
            *a = ChannelAccess{l, 2, img.data, img.pitch[0], 4, off, false, 0, 0};
        }
        return true;
    }
    case LAYOUT_YUV444P:
    case LAYOUT_I422:
    case LAYOUT_I420:
    case LAYOUT_NV16:
    case LAYOUT_NV12:
    case LAYOUT_NV21: {
        if (c == 0) {
            if (!planeBase(&img, 0))
                return false;
            *a = ChannelAccess{l, 1, planeBase(&img, 0), img.pitch[0], 1, 0, false, 0, 0};
            return true;
        }
        // Two-plane layouts interleave both chroma channels in plane 1, so the step is 2 and the
        // channel picks byte 0 or 1. Channels follow storage order: channel 1 of NV21 is its first
        // chroma byte, which is V. That does no harm in healing, since source, target and
        // destination must share one layout.
        const bool twoPlane = l == LAYOUT_NV16 || l == LAYOUT_NV12 || l == LAYOUT_NV21;
        const int32_t p = twoPlane ? 1 : c;
        if (!img.plane[p])
            return false;
        const int32_t kind = l == LAYOUT_YUV444P ? 1 : ((l == LAYOUT_I422 || l == LAYOUT_NV16) ? 2 : 3);
        *a = ChannelAccess{l, kind, img.plane[p], img.pitch[p], twoPlane ? 2 : 1, twoPlane ? c - 1 : 0, false, 0, 0};
        return true;
    }
    default:
        break;
    }
    // Packed layouts without sub-sampling: one byte per sample, interleaved.
    if (!layoutIsMultiPlane(l) && (l >> 24) == 0 && layoutSampleBytes(l) == 1 && img.data &&
        int32_t(layoutSamples(l)) > c) {
        *a = ChannelAccess{l, 1, img.data, img.pitch[0], int32_t(layoutSamples(l)), c, false, 0, 0};
        return true;
    }
    return false;
}

[[nodiscard]] static EngineStatus channelCheck(const EngineImage* view, const SamplePlane* plane, int32_t channel,
                                               ChannelAccess* a)
{
    if (!view || !plane || !plane->data)
        return ENGINE_ERR_NULL_ARG;
    // The copy loops index image and plane with the same coordinates, so the sizes must match
    // exactly. The depth test after it compares the sample type bits of the layout with the
    // plane's code.
    if (view->width != plane->width || view->height != plane->height)
        return ENGINE_ERR_SIZE;
    if ((view->layout & 0xFFF0u) != plane->code)
        return ENGINE_ERR_DEPTH;
    if (!channelAccess(view, channel, a))
        return ENGINE_ERR_FORMAT;
    return ENGINE_OK;
}

EngineStatus healChannelToPlane(const EngineImage* view, SamplePlane* plane, int32_t channel)
{
    ChannelAccess a;
    EngineStatus st = channelCheck(view, plane, channel, &a);
    if (st != ENGINE_OK)
        return st;
    // Chroma is expanded to pixel resolution by repetition: in a 4:2:0 image the four pixels of a
    // block all receive the same sample.
    for (int32_t y = 0; y < plane->height; ++y)
        for (int32_t x = 0; x < plane->width; ++x)
            plane->data[int64_t(y) * plane->stride + x] = *a.at(x, y);
    return ENGINE_OK;
}

EngineStatus healPlaneToChannel(EngineImage* view, const SamplePlane* plane, int32_t channel)
{
    ChannelAccess a;
    EngineStatus st = channelCheck(view, plane, channel, &a);
    if (st != ENGINE_OK)
        return st;
    // Only owner pixels write, so for 4:2:0 the top-left value of a block is stored and the other
    // three are dropped. A plane filled by healChannelToPlane therefore goes back unchanged.
    for (int32_t y = 0; y < plane->height; ++y)
        for (int32_t x = 0; x < plane->width; ++x)
            if (a.owns(x, y))
                *a.at(x, y) = plane->data[int64_t(y) * plane->stride + x];
    return ENGINE_OK;
}

EngineStatus healMaskToPlane(EngineImage* maskView, MaskPlane* out)
{
    if (!maskView || !out || !out->data)
        return ENGINE_ERR_NULL_ARG;
    if (maskView->width != out->width || maskView->height != out->height)
        return ENGINE_ERR_SIZE;
    const LayoutCode l = maskView->layout;
    // Packed layouts with any of the top three bits set are refused before an access is set up.
    if (!layoutIsMultiPlane(l) && l > 0x1FFFFFFFu)
        return ENGINE_ERR_FORMAT;
    ChannelAccess a;
    // The planes are set up in the caller's view itself, so maskView can come back modified; that
    // is why the parameter is not const.
    if (layoutIsMultiPlane(l) && l != LAYOUT_GREY) {
        EngineStatus st = imageLayoutPlanes(maskView);
        if (st != ENGINE_OK)
            return st;
    }
    if (!channelAccess(maskView, 0, &a))
        return ENGINE_ERR_FORMAT;
    for (int32_t y = 0; y < out->height; ++y)
        for (int32_t x = 0; x < out->width; ++x)
            out->data[int64_t(y) * out->stride + x] = *a.at(x, y);
    // The region of interest is opened to the full plane, because the seed search and
    // moveComponent only look inside it.
    out->left = 0;
    out->top = 0;
    out->right = out->width;
    out->bottom = out->height;
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Context
// ---------------------------------------------------------------------------

EngineStatus healCreate(memCtx ctx, int32_t mode, HealContext** out)
{
    if (!out)
        return ENGINE_ERR_NULL_ARG;
    *out = nullptr;
    HealContext* hc = spotAllocArray<HealContext>(ctx, 1);
    if (!hc)
        return ENGINE_ERR_NO_MEMORY;
    // Zeroed planes and grid let healCtxSetCoarse recognise a context without a region, and let
    // healDestroy run on a context that was never used.
    std::memset(hc, 0, sizeof(*hc));
    hc->ctx = ctx;
    hc->mode = mode;
    *out = hc;
    return ENGINE_OK;
}

EngineStatus healSetImage(HealContext* hc, const HealImage* image)
{
    if (!hc)
        return ENGINE_ERR_NULL_HANDLE;
    if (!image)
        return ENGINE_ERR_NULL_ARG;
    // Only the view is kept. Its pixels are read during spotHealRegion, so the caller's buffer
    // must remain valid and hold the wanted patch until then.
    healImageFromView(&hc->targetView, image);
    return ENGINE_OK;
}

EngineStatus healSetMask(HealContext* hc, const HealImage* mask)
{
    if (!hc)
        return ENGINE_ERR_NULL_HANDLE;
    if (!mask)
        return ENGINE_ERR_NULL_ARG;
    healImageFromView(&hc->maskView, mask);
    return ENGINE_OK;
}

void healDestroy(HealContext* hc)
{
    if (!hc)
        return;
    // The members are released through hc->ctx, so the context block itself has to go last.
    planeFree(hc->ctx, &hc->region);
    healGridFree(hc->ctx, &hc->grid);
    samplePlaneFree(hc->ctx, &hc->feather);
    memFree(hc->ctx, hc);
}

EngineStatus healCtxSetCoarse(HealContext* hc, int32_t n)
{
    if (!hc)
        return ENGINE_ERR_NULL_HANDLE;
    // The count is stored even when there is no region yet. healComponent calls this function
    // again with the stored value once a component has been loaded, and the weights are built at
    // that point.
    hc->coarseIterations = n;
    if (n < 1 || !hc->region.data || hc->region.width < 1 || hc->region.height < 1)
        return ENGINE_OK;
    samplePlaneFree(hc->ctx, &hc->feather);
    // The fields are cleared between free and allocation so that a failed allocation can't leave
    // the old pointer behind for healDestroy to free again.
    std::memset(&hc->feather, 0, sizeof(hc->feather));
    EngineStatus st =
        samplePlaneAlloc(hc->ctx, &hc->feather, SAMPLE_U8, hc->region.width + 2, hc->region.height + 2);
    if (st != ENGINE_OK)
        return st;
    // n serves as the width in pixels of the soft edge, not only as an iteration count. The plane
    // is two larger than the region in both directions because the weights carry a one-pixel
    // border.
    return healSolveCoarse(hc->ctx, &hc->region, n, &hc->feather);
}

EngineStatus healSetCoarseIterations(HealContext* hc, int32_t n) { return healCtxSetCoarse(hc, n); }

EngineStatus healRun(HealContext* hc, const HealImage* src, int32_t x, int32_t y, HealImage* dst, int32_t, void*)
{
    if (!hc || !src)
        return ENGINE_ERR_NULL_HANDLE;
    if (!dst)
        return ENGINE_ERR_NULL_ARG;
    EngineImage s, d;
    // Both views are translated into local copies, so the caller's structs keep their HealFormat
    // codes. The target and mask were already translated by their setters.
    healImageFromView(&s, src);
    healImageFromView(&d, dst);
    return spotHealRegion(hc, &s, x, y, &d);
}

// ---------------------------------------------------------------------------
// Region driver
// ---------------------------------------------------------------------------

static int32_t subsampleFactor(int32_t n)
{
    if (n <= 50)
        return 1;
    // Finds the smallest factor that brings the integer quotient down to 50 or less. For n = 120,
    // 120 / 2 = 60 is too large and 120 / 3 = 40 gives 3; for n = 101, 101 / 2 = 50 already gives
    // 2.
    int32_t k = 2;
    while (n / k > 50)
        ++k;
    return k;
}

static inline uint8_t* sampleAt(const SamplePlane* p, int32_t x, int32_t y)
{
    return p->data + int64_t(y) * p->stride + x;
}

// Loads channel c of dst around the component into W (origin dst(ox, oy));
// cells outside dst take the nearest pixel inside, so the solver never reads
// unloaded memory. Then the target's channel overwrites the component's
// pixels (component value above 64) at the inner area.
[[nodiscard]] static EngineStatus healLoadChannel(const EngineImage* dst, int32_t ox, int32_t oy, int32_t mx,
                                                  int32_t my, const EngineImage* target, int32_t tx, int32_t ty,
                                                  const MaskPlane* comp, SamplePlane* W, SamplePlane* unhealed,
                                                  int32_t c)
{
    ChannelAccess da, ta;
    if (!channelAccess(dst, c, &da))
        return ENGINE_ERR_FORMAT;
    if ((dst->layout & 0xFFF0u) != W->code)
        return ENGINE_ERR_DEPTH;
    for (int32_t v = 0; v < W->height; ++v) {
        const int32_t yy = std::min(std::max(oy + v, 0), dst->height - 1);
        for (int32_t u = 0; u < W->width; ++u) {
            const int32_t xx = std::min(std::max(ox + u, 0), dst->width - 1);
            *sampleAt(W, u, v) = *da.at(xx, yy);
        }
    }
    // The snapshot has to be taken before the target is pasted in, since healBlendFeather later
    // fades the result back towards these destination pixels.
    if (unhealed)
        for (int32_t v = 0; v < W->height; ++v)
            std::memcpy(sampleAt(unhealed, 0, v), sampleAt(W, 0, v), size_t(W->width));
    // A target without this channel is not an error: W then keeps the destination pixels. Target
    // coordinates equal mask coordinates, so the patch is taken from the same place in the target
    // as the component has in the mask.
    const bool haveTarget = channelAccess(target, c, &ta);
    if (!haveTarget)
        return ENGINE_OK;
    for (int32_t v = 0; v < comp->height; ++v) {
        const int32_t yy = oy + my + v;
        if (yy < 0 || yy >= dst->height || ty + v >= target->height)
            continue;
        const uint8_t* crow = comp->data + int64_t(v) * comp->stride;
        for (int32_t u = 0; u < comp->width; ++u) {
            const int32_t xx = ox + mx + u;
            if (xx < 0 || xx >= dst->width || tx + u >= target->width || crow[u] <= 64)
                continue;
            *sampleAt(W, mx + u, my + v) = *ta.at(tx + u, ty + v);
        }
    }
    return ENGINE_OK;
}

[[nodiscard]] static EngineStatus healStoreChannel(EngineImage* dst, int32_t x0, int32_t y0, int32_t w, int32_t h,
                                                   int32_t mx, int32_t my, const SamplePlane* W, int32_t c)
{
    // The write range is the inner box clipped to the destination; the border of W is never
    // stored. A box completely outside the image succeeds without writing.
    const int32_t l = std::max(x0, 0), t = std::max(y0, 0);
    const int32_t r = std::min(dst->width, x0 + w), b = std::min(dst->height, y0 + h);
    if (l >= r || t >= b)
        return ENGINE_OK;
    ChannelAccess a;
    if (!channelAccess(dst, c, &a))
        return ENGINE_ERR_FORMAT;
    // Chroma is normally written by its owner pixel. The extra condition covers a range that
    // begins on an odd column, where the owner lies just outside and the pair would otherwise get
    // no value.
    for (int32_t y = t; y < b; ++y)
        for (int32_t x = l; x < r; ++x)
            if (a.owns(x, y) || (a.kind >= 2 && x == l && (x & 1)))
                *a.at(x, y) = *sampleAt(W, mx + (x - x0), my + (y - y0));
    return ENGINE_OK;
}

// Moves the 4-connected component holding the seed from T into the region
// plane; returns -201 when the stack cannot be allocated.
[[nodiscard]] static EngineStatus moveComponent(memCtx ctx, MaskPlane* T, MaskPlane* region, int32_t sx, int32_t sy,
                                                int32_t* box)
{
    // The stack holds one coordinate pair per mask pixel, hence two integers for each unit of cap.
    const int64_t cap = int64_t(T->width) * T->height;
    int32_t* stack = spotAllocArray<int32_t>(ctx, cap * 2);
    if (!stack)
        return ENGINE_ERR_NO_MEMORY;
    int64_t n = 0;
    stack[0] = sx;
    stack[1] = sy;
    n = 1;
    box[0] = sx;
    box[1] = sy;
    box[2] = sx;
    box[3] = sy;
    while (n > 0) {
        --n;
        const int32_t x = stack[2 * n], y = stack[2 * n + 1];
        uint8_t* t = T->data + int64_t(y) * T->stride + x;
        // A pixel can be pushed by several neighbours before it is popped. Clearing it in T on the
        // first visit makes later copies drop out here.
        if (*t == 0)
            continue;
        // The original mask value is moved, not a flag. Any nonzero value connects pixels, while
        // the later threshold tests still see the real strength.
        region->data[int64_t(y) * region->stride + x] = *t;
        *t = 0;
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
        // Four pushes must still fit, so expansion pauses when the stack is nearly full.
        // Neighbours skipped here remain in T, and the scan in spotHealRegion picks them up as
        // seeds of a further component.
        if (n >= cap - 4)
            continue;
        const int32_t nx[4] = {x, x - 1, x + 1, x}, ny[4] = {y + 1, y, y, y - 1};
        for (int32_t k = 0; k < 4; ++k) {
            if (nx[k] < T->left || nx[k] >= T->right || ny[k] < T->top || ny[k] >= T->bottom)
                continue;
            if (T->data[int64_t(ny[k]) * T->stride + nx[k]] == 0)
                continue;
            stack[2 * n] = nx[k];
            stack[2 * n + 1] = ny[k];
            ++n;
        }
    }
    memFree(ctx, stack);
    return ENGINE_OK;
}

// Heals one component whose box is [L, right) x [Tp, bottom) of the region plane.
[[nodiscard]] static EngineStatus healComponent(HealContext* hc, int32_t L, int32_t Tp, int32_t right, int32_t bottom,
                                                int32_t x, int32_t y, EngineImage* dst)
{
    memCtx ctx = hc->ctx;
    const int32_t w = right - L, h = bottom - Tp;
    // comp is a window into the region plane and shares its pixels. The grid keeps a pointer to
    // this local variable, which is why the grid has to be freed before the function returns.
    MaskPlane comp = hc->region;
    comp.data = hc->region.data + int64_t(Tp) * hc->region.stride + L;
    comp.width = w;
    comp.height = h;
    comp.left = 0;
    comp.top = 0;
    comp.right = w;
    comp.bottom = h;
    EngineStatus st = ENGINE_OK;

    // Mode 0 solves at full size with w + h as the limit. In mode 1 a 120 x 60 box gets factors 3
    // and 2 and a limit of (40 + 30) / 2 = 35. Other modes pass -1, which makes healSolve return
    // at once and leaves the pasted patch as it is.
    if (hc->mode == 0) {
        hc->sx = hc->sy = 1;
        hc->iterations = w + h;
    } else if (hc->mode == 1) {
        hc->sx = subsampleFactor(w);
        hc->sy = subsampleFactor(h);
        hc->iterations = (w / hc->sx + h / hc->sy) / 2;
    } else {
        hc->sx = hc->sy = hc->iterations = -1;
    }
    st = healGridSetup(ctx, &hc->grid, &comp, hc->sx, hc->sy);
    if (st == ENGINE_OK)
        st = healCtxSetCoarse(hc, hc->coarseIterations);
    SamplePlane W{}, U{};
    if (st == ENGINE_OK) {
        int32_t mx, my;
        chromaFactors(dst->layout, &mx, &my);
        // The low four bits of the layout give the channel count. At most three channels are
        // healed; a fourth keeps what imageCopy wrote.
        const int32_t nc = std::min(int32_t(dst->layout & 15u), 3);
        // Chroma blocks need an even start, so an odd position moves one pixel right or down: 7
        // becomes 8, -3 becomes -2. L and Tp are multiples of 4, so the shift depends only on x
        // and y and is the same for all components.
        int32_t xp = L + x, yp = Tp + y;
        if (mx == 2)
            xp += xp & 1;
        if (my == 2)
            yp += yp & 1;
        // The border is as wide as the chroma factor, which keeps the origin of W on an even
        // coordinate too.
        st = samplePlaneAlloc(ctx, &W, SAMPLE_U8, w + 2 * mx, h + 2 * my);
        if (st == ENGINE_OK && hc->coarseIterations > 0)
            st = samplePlaneAlloc(ctx, &U, SAMPLE_U8, w + 2 * mx, h + 2 * my);
        for (int32_t c = 0; c < nc && st == ENGINE_OK; ++c) {
            st = healLoadChannel(dst, xp - mx, yp - my, mx, my, &hc->targetView, L, Tp, &comp, &W,
                                 U.data ? &U : nullptr, c);
            if (st != ENGINE_OK)
                break;
            // The solver expects exactly one border pixel, so V is a window into W. With w = 10
            // and mx = 2, W is 14 wide, and V starts at column 1 and is 12 wide.
            SamplePlane V = W;
            V.data = sampleAt(&W, mx - 1, my - 1);
            V.width = w + 2;
            V.height = h + 2;
            st = healSolvePlane(ctx, &V, &V, &hc->grid, hc->iterations);
            if (st != ENGINE_OK)
                break;
            if (U.data && hc->feather.data) {
                // The feather weights cover the whole region plane with a
                // one-pixel border; V's pixel (u, v) is region (L + u - 1, Tp + v - 1).
                SamplePlane Uv = U, Fv = hc->feather;
                Uv.data = sampleAt(&U, mx - 1, my - 1);
                Fv.data = sampleAt(&hc->feather, L, Tp);
                healBlendFeather(&V, &Uv, &Fv, &V);
            }
            st = healStoreChannel(dst, xp, yp, w, h, mx, my, &W, c);
        }
    }
    samplePlaneFree(ctx, &W);
    samplePlaneFree(ctx, &U);
    // Runs on success and failure alike, because healGridSetup may have allocated part of the grid
    // before failing.
    healGridFree(ctx, &hc->grid);
    // The region plane must hold one component at a time. Without this clearing, the weights and
    // boxes of the next component would include pixels of this one.
    for (int32_t v = 0; v < h; ++v)
        std::memset(comp.data + int64_t(v) * comp.stride, 0, size_t(w));
    return st;
}

EngineStatus spotHealRegion(HealContext* hc, const EngineImage* src, int32_t x, int32_t y, EngineImage* dst)
{
    if (!hc || !src)
        return ENGINE_ERR_NULL_HANDLE;
    if (!dst)
        return ENGINE_ERR_NULL_ARG;
    if (src->width != dst->width || src->height != dst->height)
        return ENGINE_ERR_SIZE;
    // Channels are matched by index alone, so the three images must use the same layout for
    // channel c to mean the same thing in each.
    if (src->layout != dst->layout || dst->layout != hc->targetView.layout)
        return ENGINE_ERR_FORMAT;
    if (src->width < 1 || src->height < 1 || hc->maskView.width < 1 || hc->maskView.height < 1)
        return ENGINE_ERR_NULL_ARG;
    memCtx ctx = hc->ctx;
    // The copy comes first because the healing then works on dst only. A component near an earlier
    // one sees its healed pixels as surroundings.
    EngineStatus st = imageCopy(src, dst);
    if (st != ENGINE_OK)
        return st;
    MaskPlane T{};
    st = planeCreate(ctx, &T, hc->maskView.width, hc->maskView.height);
    if (st == ENGINE_OK)
        st = healMaskToPlane(&hc->maskView, &T);
    if (st == ENGINE_OK) {
        planeFree(ctx, &hc->region);
        std::memset(&hc->region, 0, sizeof(hc->region));
        st = planeCreate(ctx, &hc->region, T.width, T.height);
    }
    if (st != ENGINE_OK) {
        planeFree(ctx, &T);
        return st;
    }
    planeFill(&hc->region, 0);
    hc->region.right = hc->region.width;
    hc->region.bottom = hc->region.height;
    EngineStatus first = ENGINE_OK;
    int32_t row = T.top;
    // Each round takes the first nonzero pixel in scan order and moves at least that pixel out of
    // T, so the loop ends. Rows above the seed are already empty, which lets the next search
    // resume at the seed's row.
    for (;;) {
        int32_t seedX = -1, seedY = -1;
        for (int32_t yy = row; yy < T.bottom && seedX < 0; ++yy) {
            const uint8_t* r = T.data + int64_t(yy) * T.stride;
            for (int32_t xx = T.left; xx < T.right; ++xx)
                if (r[xx]) {
                    seedX = xx;
                    seedY = yy;
                    break;
                }
        }
        if (seedX < 0)
            break;
        row = seedY;
        int32_t box[4];
        st = moveComponent(ctx, &T, &hc->region, seedX, seedY, box);
        if (st != ENGINE_OK) {
            if (first == ENGINE_OK)
                first = st;
            break;
        }
        // The box from moveComponent is inclusive, so one is added to get exclusive ends. Left and
        // top are rounded down to a multiple of 4 in the call below, for example 7 to 4, which
        // can't go below zero.
        const int32_t right = std::min(box[2] + 1, T.right), bottom = std::min(box[3] + 1, T.bottom);
        const int32_t left = std::max(box[0], T.left), top = std::max(box[1], T.top);
        st = healComponent(hc, left & ~3, top & ~3, right, bottom, x, y, dst);
        // A failing component does not stop the others; the run reports the first failure.
        if (st != ENGINE_OK && first == ENGINE_OK)
            first = st;
    }
    // After the run the context has no region, so a later healSetCoarseIterations only records its
    // value.
    planeFree(ctx, &hc->region);
    std::memset(&hc->region, 0, sizeof(hc->region));
    planeFree(ctx, &T);
    return first;
}
