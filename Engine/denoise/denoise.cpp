/*
 * Holds the noise-reduction handle: its creation and release, its settings, its stored noise
 * profile and the run over an image. Settings are only stored when set; a run reads them as it
 * starts, so they must be in place before denoiseProcess. A profile reaches ctx->stored by a
 * whole-image estimate, by serialised bytes, or by regions added one at a time and then finished.
 * A run works on a copy of it, or measures the source when it lacks curves. Images pass through
 * toImage, evenSize, the tile run and copyUnprocessed. Scratch and profile live in the handle, so
 * calls on one handle must not overlap.
 */
#include "denoise.h"

#include "denoise_context.h"
#include "denoise_tiles.h"
#include "denoise_view.h"
#include "engine_size.h"

#include <cstring>

namespace {

// The memset leaves the per-level offsets at 0 except one: level 3 starts with a detail offset of
// -20, the negative of the base detail of 20.
void setChannelDefaults(DenoiseChannelSettings* s, int32_t strength)
{
    std::memset(s, 0, sizeof *s);
    s->smoothness = 50;
    s->strength = strength;
    s->detail = 20;
    s->detailOffset[3] = -20;
}

// Channel 0 is luma and any other number selects chroma. ctx must not be null here; the replace
// functions below test it first.
DenoiseChannelSettings* channelOf(DenoiseContext* ctx, int32_t channel)
{
    return channel == 0 ? &ctx->luma : &ctx->chroma;
}

// Strength and smoothness of one slider level: up to 50 the strength grows to
// its maximum, above that the smoothness does.
void applyLevel(DenoiseContext* ctx, int32_t channel, int32_t v, int32_t maxStrength)
{
    // The two halves meet at 50. With maxStrength 80, v = 25 gives strength 25 * 80 / 50 = 40 and
    // smoothness 50, v = 50 gives 80 and 50, and v = 75 gives 80 and 75. v is not clamped, so its
    // range is up to the caller. A chroma v of 0 stores strength 0, which denoiseRun takes as
    // chroma switched off.
    if (v <= 50) {
        denoiseSetChannelStrength(ctx, v * maxStrength / 50, channel);
        denoiseSetChannelSmoothness(ctx, 50, channel);
    } else {
        denoiseSetChannelStrength(ctx, maxStrength, channel);
        denoiseSetChannelSmoothness(ctx, v, channel);
    }
}

// Guards the index into the four-entry offset arrays of DenoiseChannelSettings.
bool validLevel(int32_t level) { return level >= 0 && level < 4; }

// The setters of one channel's values: store the new value and give back the
// one it replaces, or -1 without a context (or, per level, a level out of range).
int32_t replaceChannelValue(DenoiseContext* ctx, int32_t channel, int32_t DenoiseChannelSettings::*field,
                            int32_t value)
{
    if (!ctx)
        return -1;
    // channelOf picks the record and the member pointer picks the value in it, so one body serves
    // the smoothness, strength and detail setters. The value is stored without a range check.
    int32_t& slot = channelOf(ctx, channel)->*field;
    const int32_t old = slot;
    slot = value;
    return old;
}

int32_t replaceLevelValue(DenoiseContext* ctx, int32_t channel, int32_t level,
                          int32_t (DenoiseChannelSettings::*offsets)[4], int32_t value)
{
    // The level must be checked before it indexes the array; a refused level changes nothing.
    if (!ctx || !validLevel(level))
        return -1;
    int32_t& slot = (channelOf(ctx, channel)->*offsets)[level];
    const int32_t old = slot;
    slot = value;
    return old;
}

// The pool a run or an estimate spreads its tiles over; none when the
// handle keeps to the calling thread.
WorkPool* runPool(const DenoiseContext* ctx)
{
    // Given a null pool, workPoolRunRows runs its bands one after another on the calling thread.
    return ctx->callingThreadOnly ? nullptr : ctx->pool;
}

// Pyramid depths of a run on an image of the processed size.
void levelCounts(const EngineImage* img, int32_t* L, int32_t* Lc)
{
    // The product is taken in 64 bits because it can pass the int32 range. 320 x 240 = 76800
    // pixels still give 2 levels, 640 x 479 = 306560 give 3 and 640 x 480 = 307200 give 4.
    // Subsampled chroma is already halved, so it gets one level less than luma, such as 3 beside
    // 4.
    const int64_t area = static_cast<int64_t>(img->width) * img->height;
    *L = area <= 76800 ? 2 : (area > 307199 ? 4 : 3);
    *Lc = (img->layout >> 29) != 0 ? *L - 1 : *L;
}

// Even sizes for the subsampled layouts: packed Y0 U Y1 V and 4:2:0 in both
// directions, other 4:2:2 layouts in width only.
void evenSize(EngineImage* img)
{
    const LayoutCode l = img->layout;
    // Clearing the lowest bit rounds down: 641 becomes 640, and 1 becomes 0, so callers must test
    // for an empty image afterwards. A layout whose top three bits are zero keeps its size.
    if ((l & 0xEF000000u) == 0x20000000u || (l >> 29) == 2) {
        img->width &= ~1;
        img->height &= ~1;
    } else if ((l >> 29) == 1) {
        img->width &= ~1;
    }
}

// Checks that a view's pixels exist and every pitch holds its row.
[[nodiscard]] EngineStatus checkPixels(const EngineImage* img)
{
    if (img->width < 1 || img->height < 1)
        return ENGINE_ERR_NULL_ARG;
    const LayoutCode l = img->layout;
    const int64_t w = img->width;
    // Without bit 0x10000000 the pixels lie in one packed plane: 3 bytes per pixel for three
    // components at full resolution, 2 bytes otherwise. w is 64 bits wide so that 3 * w cannot
    // overflow.
    if (!(l & 0x10000000u)) {
        const int64_t rowBytes = (l & 15u) == 3 && (l >> 29) == 0 ? 3 * w : 2 * w;
        if (!img->data)
            return ENGINE_ERR_NULL_ARG;
        if (img->pitch[0] < rowBytes)
            return ENGINE_ERR_SIZE;
        return ENGINE_OK;
    }
    const uint32_t key = l & 0xEF000000u;
    const int planes = (key == 0x41000000u || key == 0x42000000u) ? 2 : 3;
    for (int i = 0; i < planes; ++i) {
        if (!img->plane[i])
            return ENGINE_ERR_NULL_ARG;
        // With two planes the second one interleaves both chroma components and needs w bytes a
        // row, like luma. With three, each chroma row needs w / 2: for w = 641 that is 320, since
        // the odd last column has no chroma sample.
        const int64_t rowBytes = i == 0 || planes == 2 ? w : w / 2;
        if (img->pitch[i] < rowBytes)
            return ENGINE_ERR_SIZE;
    }
    return ENGINE_OK;
}

// Turns a caller's image record into the EngineImage the run and the estimates work on. An error
// can come back after *img has been filled in, so use it only on ENGINE_OK.
[[nodiscard]] EngineStatus toImage(const OffscreenImage* record, EngineImage* img)
{
    DenoiseView view;
    EngineStatus st = denoiseMapFormat(record, &view);
    if (st != ENGINE_OK)
        return st;
    *img = denoiseViewToImage(&view);
    if (img->layout == 0)
        return ENGINE_ERR_FORMAT;
    st = denoiseViewCheck(img);
    if (st != ENGINE_OK)
        return st;
    return checkPixels(img);
}

// Copies what the run does not process (a last odd row or column of the
// subsampled layouts) from the source, so the destination is fully written.
void copyUnprocessed(const EngineImage* src, EngineImage* dst, int32_t procW, int32_t procH)
{
    // Offsets into both images follow the source's layout and size, so the two must agree in
    // these; denoiseProcess compares them before a run.
    const LayoutCode l = src->layout;
    const int32_t W = src->width;
    const int32_t H = src->height;
    if (procW == W && procH == H)
        return;
    if (!(l & 0x10000000u)) {
        const int32_t bpp = (l & 15u) == 3 && (l >> 29) == 0 ? 3 : 2;
        // The bottom strip spans the full width and the right strip only the processed rows, so
        // the corner is copied once. For 641 x 481 processed as 640 x 480 that is one row of 641
        // pixels, then one column of 480.
        if (procH < H) {
            // The row offset is widened before the multiplication, so a large image cannot
            // overflow a 32-bit product.
            copyRows(dst->data + static_cast<ptrdiff_t>(procH) * dst->pitch[0], dst->pitch[0],
                     src->data + static_cast<ptrdiff_t>(procH) * src->pitch[0], src->pitch[0], W * bpp, H - procH);
        }
        if (procW < W) {
            copyRows(dst->data + procW * bpp, dst->pitch[0], src->data + procW * bpp, src->pitch[0],
                     (W - procW) * bpp, procH);
        }
        return;
    }
    // Planar layouts: the luma plane's last row and column (the chroma planes
    // hold no sample for them).
    if (procH < H)
        copyRows(dst->plane[0] + static_cast<ptrdiff_t>(procH) * dst->pitch[0], dst->pitch[0],
                 src->plane[0] + static_cast<ptrdiff_t>(procH) * src->pitch[0], src->pitch[0], W, H - procH);
    if (procW < W)
        copyRows(dst->plane[0] + procW, dst->pitch[0], src->plane[0] + procW, src->pitch[0], W - procW, procH);
}

} // namespace

// ---------------------------------------------------------------------------
// Handle
// ---------------------------------------------------------------------------

EngineStatus denoiseCreate(DenoiseContext** out)
{
    return denoiseCreateContext(nullptr, out);
}

// Builds the record, the pool, the profile store and the byte buffer in that order. *out is null
// from the start and receives the handle only when all of them exist, so a caller never sees a
// half-built one.
EngineStatus denoiseCreateContext(memCtx mem, DenoiseContext** out)
{
    if (!out)
        return ENGINE_ERR_NULL_ARG;
    *out = nullptr;
    DenoiseContext* ctx = static_cast<DenoiseContext*>(memAlloc(mem, sizeof(DenoiseContext)));
    if (!ctx)
        return ENGINE_ERR_NO_MEMORY;
    // The failure path depends on this clearing: denoiseDestroyContext may be handed a handle
    // whose later parts were not made yet, and those must read as zero.
    std::memset(ctx, 0, sizeof *ctx);
    ctx->mem = mem;
    ctx->modeCode = 6;
    setChannelDefaults(&ctx->luma, 80);
    setChannelDefaults(&ctx->chroma, 90);
    EngineStatus st = workPoolCreate(mem, &ctx->pool);
    if (st == ENGINE_OK)
        st = noiseProfileCreate(mem, &ctx->stored);
    if (st == ENGINE_OK) {
        ctx->stored.planeCount = 0;
        ctx->profileBuffer = static_cast<uint8_t*>(memAlloc(mem, kNoiseProfileBytes));
        if (!ctx->profileBuffer)
            st = ENGINE_ERR_NO_MEMORY;
        else
            memFill(ctx->profileBuffer, 0, kNoiseProfileBytes);
    }
    if (st != ENGINE_OK) {
        denoiseDestroyContext(ctx);
        // A pool whose event or thread could not be made is reported as ENGINE_ERR_FAILED; any
        // other cause is folded into ENGINE_ERR_NO_MEMORY.
        return st == ENGINE_ERR_FAILED ? ENGINE_ERR_FAILED : ENGINE_ERR_NO_MEMORY;
    }
    *out = ctx;
    return ENGINE_OK;
}

void denoiseDestroy(DenoiseContext* ctx)
{
    denoiseDestroyContext(ctx);
}

void denoiseDestroyContext(DenoiseContext* ctx)
{
    if (!ctx)
        return;
    // Read out first, because the last call below needs the memory context while it frees the
    // record that holds it. The estimate is reset while ctx is still whole, as the reset uses
    // ctx->mem.
    memCtx mem = ctx->mem;
    (void)denoiseEstimateReset(ctx);
    denoiseScratchFree(mem, &ctx->scratch);
    memFree(mem, ctx->profileBuffer);
    noiseProfileFree(mem, &ctx->stored);
    workPoolFree(ctx->pool);
    memFree(mem, ctx);
}

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

EngineStatus denoiseSetThreadCount(DenoiseContext* ctx, int32_t n)
{
    if (!ctx)
        return ENGINE_ERR_NULL_ARG;
    // 1 keeps runs and estimates on the calling thread and 0 lets them use the pool. The pool's
    // workers exist either way, so switching starts or stops no thread.
    if (n != 0 && n != 1)
        return ENGINE_ERR_MODE;
    ctx->callingThreadOnly = n == 1;
    return ENGINE_OK;
}

EngineStatus denoiseSetMode(DenoiseContext* ctx, int32_t mode)
{
    // The mode is tested before the context: a bad mode is refused even without a handle, while a
    // valid one with a null handle gives ENGINE_OK. Mode 1 stores code 6, which a new handle also
    // starts with.
    if (mode != 0 && mode != 1)
        return ENGINE_ERR_MODE;
    if (ctx)
        ctx->modeCode = mode == 0 ? 4 : 6;
    return ENGINE_OK;
}

// The maxima 80 here and 90 for chroma equal the strengths of a new handle, so level 50 brings
// back the default strength and smoothness. A null handle is accepted and ignored.
EngineStatus denoiseSetLumaLevel(DenoiseContext* ctx, int32_t v)
{
    if (ctx)
        applyLevel(ctx, 0, v, 80);
    return ENGINE_OK;
}

EngineStatus denoiseSetChromaLevel(DenoiseContext* ctx, int32_t v)
{
    if (ctx)
        applyLevel(ctx, 1, v, 90);
    return ENGINE_OK;
}

EngineStatus denoiseSetLevel(DenoiseContext* ctx, int32_t v)
{
    if (ctx) {
        applyLevel(ctx, 0, v, 80);
        applyLevel(ctx, 1, v, 90);
    }
    return ENGINE_OK;
}

// Acts on luma alone. 50 gives the default detail of 50 * 20 / 50 = 20, 25 gives 10 and 100 gives
// 40.
EngineStatus denoiseSetDetail(DenoiseContext* ctx, int32_t v)
{
    if (ctx)
        denoiseSetChannelDetail(ctx, v * 20 / 50, 0);
    return ENGINE_OK;
}

// Stores the code unchecked, unlike denoiseSetMode, and so is the way to codes 16 and 17, which
// denoiseRun treats specially.
int32_t denoiseSetModeCode(DenoiseContext* ctx, uint32_t code)
{
    if (!ctx)
        return -1;
    const uint32_t old = ctx->modeCode;
    ctx->modeCode = code;
    return static_cast<int32_t>(old);
}

int32_t denoiseSetChannelSmoothness(DenoiseContext* ctx, int32_t value, int32_t channel)
{
    return replaceChannelValue(ctx, channel, &DenoiseChannelSettings::smoothness, value);
}

int32_t denoiseSetChannelStrength(DenoiseContext* ctx, int32_t value, int32_t channel)
{
    return replaceChannelValue(ctx, channel, &DenoiseChannelSettings::strength, value);
}

int32_t denoiseSetChannelDetail(DenoiseContext* ctx, int32_t value, int32_t channel)
{
    return replaceChannelValue(ctx, channel, &DenoiseChannelSettings::detail, value);
}

// The offset is kept apart from the channel's base value, so setting one leaves the other alone.
// Levels run from 0 to 3.
int32_t denoiseSetLevelSmoothness(DenoiseContext* ctx, int32_t value, int32_t channel, int32_t level)
{
    return replaceLevelValue(ctx, channel, level, &DenoiseChannelSettings::smoothnessOffset, value);
}

int32_t denoiseSetLevelStrength(DenoiseContext* ctx, int32_t value, int32_t channel, int32_t level)
{
    return replaceLevelValue(ctx, channel, level, &DenoiseChannelSettings::strengthOffset, value);
}

int32_t denoiseSetLevelDetail(DenoiseContext* ctx, int32_t value, int32_t channel, int32_t level)
{
    return replaceLevelValue(ctx, channel, level, &DenoiseChannelSettings::detailOffset, value);
}

// ---------------------------------------------------------------------------
// Noise profile hand-over
// ---------------------------------------------------------------------------

EngineStatus denoiseEstimateNoise(DenoiseContext* ctx, const OffscreenImage* image, uint8_t* profileOut)
{
    // The result replaces the profile in ctx->stored, and later runs reuse it as long as it covers
    // the curves they need.
    if (!ctx || !image)
        return ENGINE_ERR_NULL_ARG;
    EngineImage img;
    EngineStatus st = toImage(image, &img);
    if (st != ENGINE_OK)
        return st;
    evenSize(&img);
    if (img.width < 1 || img.height < 1)
        return ENGINE_ERR_NULL_ARG;
    int32_t L = 0;
    int32_t Lc = 0;
    levelCounts(&img, &L, &Lc);
    // The chroma curves are estimated whatever the chroma setting, so that a
    // profile kept from a run without chroma still serves one with chroma.
    st = noiseEstimateLevels(ctx->mem, &ctx->stored, &img, L, (img.layout & 15u) > 1 ? Lc : 0, runPool(ctx));
    if (st == ENGINE_OK && profileOut) {
        // The bytes go through the handle's own buffer, so this overwrites what an earlier
        // denoiseGetNoiseProfile pointed to. profileOut must have room for kNoiseProfileBytes.
        noiseProfileWrite(ctx->profileBuffer, &ctx->stored);
        memCopy(profileOut, ctx->profileBuffer, kNoiseProfileBytes);
    }
    return st;
}

EngineStatus denoiseApplyNoiseProfile(DenoiseContext* ctx, const uint8_t* profile)
{
    if (!ctx)
        return ENGINE_ERR_NULL_ARG;
    // Null drops the stored profile, after which runs measure their own source again.
    if (!profile) {
        ctx->stored.planeCount = 0;
        return ENGINE_OK;
    }
    return noiseProfileRead(profile, &ctx->stored);
}

EngineStatus denoiseSetNoiseProfile(DenoiseContext* ctx, const uint8_t* profile)
{
    return denoiseApplyNoiseProfile(ctx, profile);
}

EngineStatus denoiseEstimateReset(DenoiseContext* ctx)
{
    if (!ctx)
        return ENGINE_ERR_NULL_ARG;
    // Having no estimate in progress is a success too. The pointer is cleared so that the next
    // denoiseEstimateAddRegion starts with new histograms.
    if (ctx->estimate) {
        noiseHistFree(ctx->mem, &ctx->estimate->hist);
        memFree(ctx->mem, ctx->estimate);
        ctx->estimate = nullptr;
    }
    return ENGINE_OK;
}

EngineStatus denoiseEstimateAddRegion(DenoiseContext* ctx, const OffscreenImage* image, int32_t x, int32_t y,
                                      int32_t width, int32_t height)
{
    if (!ctx || !image)
        return ENGINE_ERR_NULL_ARG;
    EngineImage img;
    EngineStatus st = toImage(image, &img);
    if (st != ENGINE_OK)
        return st;
    evenSize(&img);
    if (img.width < 1 || img.height < 1)
        return ENGINE_OK; // nothing a run would filter
    // Only the first region creates the histograms; later ones add to the same set until
    // denoiseEstimateFinish or denoiseEstimateReset.
    if (!ctx->estimate) {
        DenoiseEstimateState* state = static_cast<DenoiseEstimateState*>(memAlloc(ctx->mem, sizeof(DenoiseEstimateState)));
        if (!state)
            return ENGINE_ERR_NO_MEMORY;
        // The first region's layout and the chroma setting at that moment fix the number of chroma
        // curves for the whole estimate, so set chroma before adding regions. 3 and 4 are the
        // greatest chroma depths levelCounts gives for subsampled and full-resolution layouts.
        const bool chromaOff = ctx->chroma.strength == 0 || ctx->chroma.smoothness == 0;
        const int32_t chromaCurves = chromaOff ? 0 : ((img.layout >> 29) != 0 ? 3 : 4);
        st = noiseHistCreateCounts(ctx->mem, &state->hist, kProfileMaxPlanes, 4, chromaCurves);
        if (st != ENGINE_OK) {
            memFree(ctx->mem, state);
            return st;
        }
        // Attached only once its histograms exist, so a failed creation leaves ctx->estimate null.
        ctx->estimate = state;
    }
    // The far edges are summed in 64 bits and then cut to the int32 range: x = 2147483000 with
    // width 1000 reaches 2147484000 and becomes 2147483647. A negative width or height counts as 0
    // and gives an empty rectangle.
    const int64_t x1 = static_cast<int64_t>(x) + (width > 0 ? width : 0);
    const int64_t y1 = static_cast<int64_t>(y) + (height > 0 ? height : 0);
    const int32_t rect[4] = {x, y, static_cast<int32_t>(x1 < INT32_MAX ? x1 : INT32_MAX),
                             static_cast<int32_t>(y1 < INT32_MAX ? y1 : INT32_MAX)};
    return noiseEstimateAccumulate(ctx->mem, &ctx->estimate->hist, &img, rect, runPool(ctx));
}

EngineStatus denoiseEstimateFinish(DenoiseContext* ctx)
{
    // An image that was empty after trimming creates no histograms, so if no other region was
    // added, this call is refused.
    if (!ctx || !ctx->estimate)
        return ENGINE_ERR_NULL_ARG;
    // This refers into ctx->estimate, so the fit has to be done before the reset at the end frees
    // it.
    const NoiseHistogramSet& hist = ctx->estimate->hist;
    noiseProfileSetCounts(&ctx->stored, static_cast<int32_t>(hist.planeCount), static_cast<int32_t>(hist.curveCount[0]),
                          8, static_cast<int32_t>(hist.curveCount[1]), 6);
    // Fitted with the priors of a photo of 2560 x 1920 pixels.
    noiseFitCurves(&ctx->stored, &hist, 4915200);
    return denoiseEstimateReset(ctx);
}

EngineStatus denoiseInitialize()
{
    return ENGINE_OK;
}

const uint8_t* denoiseGetNoiseProfile(DenoiseContext* ctx)
{
    if (!ctx)
        return nullptr;
    // The returned bytes belong to the handle: they are rewritten by the next call and go away
    // with the handle, so a caller that keeps them must copy them.
    noiseProfileWrite(ctx->profileBuffer, &ctx->stored);
    return ctx->profileBuffer;
}

// ---------------------------------------------------------------------------
// One run
// ---------------------------------------------------------------------------

[[nodiscard]] static EngineStatus denoiseRun(DenoiseContext* ctx, const EngineImage* srcFull, EngineImage* dstFull,
                                             EngineProgressCallback callback, void* user, bool* finalSent)
{
    // Only these copies of the descriptors are trimmed; they share the pixels with srcFull and
    // dstFull, whose full sizes copyUnprocessed needs at the end.
    EngineImage src = *srcFull;
    EngineImage dst = *dstFull;
    evenSize(&src);
    evenSize(&dst);
    if (src.width < 1 || src.height < 1) {
        // Nothing left to filter (a one-pixel row or column of a subsampled
        // layout): the destination receives the source unchanged.
        return denoiseImageCopy(srcFull, dstFull);
    }

    DenoiseParams* p = static_cast<DenoiseParams*>(memAlloc(ctx->mem, sizeof(DenoiseParams)));
    if (!p)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(p, 0, sizeof *p);
    denoiseBuildParams(p, &ctx->luma, &ctx->chroma);
    p->scratch = &ctx->scratch;
    p->pool = runPool(ctx);

    int32_t L = 0;
    int32_t Lc = 0;
    levelCounts(&src, &L, &Lc);
    p->lumaLevels = L;
    p->chromaLevels = Lc;
    denoiseApplyMode(p, ctx->modeCode);
    const int32_t components = static_cast<int32_t>(src.layout & 15u);
    // Chroma that is switched off or absent gets depth 0. chromaLevels is written again because it
    // was first set, before denoiseApplyMode, to the depth the image size allows.
    if (ctx->chroma.strength == 0 || ctx->chroma.smoothness == 0 || components < 2)
        Lc = 0;
    p->chromaLevels = Lc;

    const uint32_t lumaWord = denoiseKernelWord(p->lumaKernels);
    const uint32_t chromaWord = denoiseKernelWord(p->chromaKernels);
    EngineStatus st = denoiseScratchCreate(ctx->mem, &ctx->scratch, &src, L, Lc, lumaWord, chromaWord);
    if (st == ENGINE_OK) {
        // The floor and the scalings below change this working profile, not ctx->stored, so a
        // second run does not scale the same values twice.
        NoiseProfileStore* work = &ctx->scratch.profile;
        // A stored profile that lacks curves this run needs (one read from an
        // older buffer, or made for a smaller image) is not used: the run then
        // measures the source itself, like a run without a profile.
        if (noiseProfileCovers(&ctx->stored, components, L, Lc))
            noiseProfileCopy(&ctx->stored, work);
        else
            st = noiseEstimateLevels(ctx->mem, work, &src, L, Lc, p->pool);
    }
    if (st == ENGINE_OK) {
        ctx->lumaLevels = L;
        ctx->chromaLevels = Lc;
        NoiseProfileStore* work = &ctx->scratch.profile;
        if (ctx->modeCode == 16 || ctx->modeCode == 17) {
            p->floorFlag = 1;
            noiseProfileFloor(work, 1);
        }
        uint32_t lumaDetail[4];
        uint32_t chromaDetail[4];
        for (int l = 0; l < 4; ++l) {
            // A negative detail would turn into a huge factor when cast, -5 becoming 4294967291,
            // so it is held at 0 first.
            lumaDetail[l] = static_cast<uint32_t>(p->lumaDetail[l] < 0 ? 0 : p->lumaDetail[l]);
            chromaDetail[l] = static_cast<uint32_t>(p->chromaDetail[l] < 0 ? 0 : p->chromaDetail[l]);
        }
        noiseProfileScale(work, p->lumaSmoothness, p->chromaSmoothness);
        noiseProfileScale(work, lumaDetail, chromaDetail);
        // With no chroma levels to filter, the source's chroma has to reach the destination by
        // this copy. It must come before the tiles, or it would overwrite their luma.
        if (Lc == 0 && components > 1)
            st = denoiseImageCopy(&src, &dst);
        // From here the tile run reports progress, the closing 100 included, so finalSent is set
        // before it starts and denoiseProcess does not send a second one.
        if (st == ENGINE_OK) {
            *finalSent = callback != nullptr;
            st = denoiseRunTiles(ctx->mem, &src, &dst, work, p, callback, user);
        }
    }
    // Once p exists, success and failure both pass through here, a failed denoiseScratchCreate
    // included.
    denoiseScratchFree(ctx->mem, &ctx->scratch);
    memFree(ctx->mem, p);
    if (st == ENGINE_OK)
        copyUnprocessed(srcFull, dstFull, src.width, src.height);
    return st;
}

EngineStatus denoiseProcess(DenoiseContext* ctx, const OffscreenImage* src, OffscreenImage* dst,
                            EngineProgressCallback callback, void* user)
{
    // While this stays false, the closing 100 is sent from here, also for null or mismatched
    // images, and what the callback returns to it is ignored.
    bool finalSent = false;
    EngineStatus st = ENGINE_OK;
    if (!src || !dst) {
        st = ENGINE_ERR_NULL_ARG;
    } else if (src->width != dst->width || src->height != dst->height || src->format != dst->format) {
        st = ENGINE_ERR_MISMATCH;
    } else {
        // These two views serve only for their status: both formats are tested before the handle,
        // so an unsupported format is reported ahead of a null ctx.
        DenoiseView sv;
        DenoiseView dv;
        st = denoiseMapFormat(src, &sv);
        if (st == ENGINE_OK)
            st = denoiseMapFormat(dst, &dv);
        if (st == ENGINE_OK && !ctx)
            st = ENGINE_ERR_NULL_ARG;
        EngineImage si;
        EngineImage di;
        if (st == ENGINE_OK)
            st = toImage(src, &si);
        if (st == ENGINE_OK)
            st = toImage(dst, &di);
        if (st == ENGINE_OK)
            st = denoiseRun(ctx, &si, &di, callback, user, &finalSent);
    }
    // Every run ends with a final 100, also when it failed before the tiles.
    if (callback && !finalSent)
        callback(100, 0, user);
    return st;
}
