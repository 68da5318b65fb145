// Per-face settings records, image views and the per-face working context.
#include "beauty_face.h"

#include "engine_size.h"
#include "skin.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Settings
// ---------------------------------------------------------------------------

static const int32_t kSectionValueCount[BEAUTY_SECTION_COUNT] = {0, 1, 0, 1, 2, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1};
// Rows run parallel to kSectionValueCount. A section with one value keeps 0 in the second column,
// and a section with none has 0 in both, so changing a count means revisiting its row here.
static const int32_t kSectionDefaults[BEAUTY_SECTION_COUNT][2] = {
    {0, 0},   {50, 0}, {0, 0},  {50, 0}, {50, 45}, {50, 0}, {30, 30}, {0xEAC599, 50},
    {50, 0},  {50, 0}, {50, 0}, {50, 0}, {50, 0},  {50, 0}, {50, 0},  {30, 0},
};

// An unknown section number answers 0, the same as a known section without values, so callers
// cannot tell the two apart.
int32_t beautySectionValueCount(int32_t section)
{
    if (section < 0 || section >= BEAUTY_SECTION_COUNT)
        return 0;
    return kSectionValueCount[section];
}

void beautySettingsDefaults(BeautySettings* s)
{
    if (!s)
        return;
    std::memset(s, 0, sizeof *s);
    for (int32_t k = 0; k < BEAUTY_SECTION_COUNT; ++k) {
        // memset writes one byte value throughout, so FEATURE_NO_LAYOUT must fit in a byte for the
        // flags to read back as that constant.
        std::memset(s->section[k].flag, FEATURE_NO_LAYOUT, sizeof s->section[k].flag);
        s->section[k].value[0] = kSectionDefaults[k][0];
        s->section[k].value[1] = kSectionDefaults[k][1];
    }
}

// A negative face number sets the switch of every face, and a number at or above BEAUTY_MAX_FACES
// is ignored. `switches` must therefore have room for BEAUTY_MAX_FACES bytes.
void beautySetFaceFlag(uint8_t* switches, uint8_t value, int32_t face)
{
    if (!switches || face >= BEAUTY_MAX_FACES)
        return;
    if (face < 0) {
        std::memset(switches, value, BEAUTY_MAX_FACES);
        return;
    }
    switches[face] = value;
}

void keypointGroupsFree(memCtx ctx, KeypointGroups* k)
{
    if (!k)
        return;
    // Only the first group's pointer is released before the whole record is cleared, so the other
    // groups must not own blocks of their own. The record itself still belongs to the caller.
    memFree(ctx, k->group[0].points);
    std::memset(k, 0, sizeof *k);
}

// ---------------------------------------------------------------------------
// Views
// ---------------------------------------------------------------------------

void beautyMapFormat(BeautyImageView* out, const OffscreenImage* img)
{
    if (!out)
        return;
    // Cleared first, so a null image gives an empty view. A format that the switch does not handle
    // gives a view with a size but null data pointers.
    std::memset(out, 0, sizeof *out);
    if (!img)
        return;
    out->width = img->width;
    out->height = img->height;
    int32_t number = 0;
    bool packed = false;
    switch (img->format) {
    case FORMAT_YUY2: number = BEAUTY_FORMAT_YUY2; packed = true; break;
    case FORMAT_Y1VY0U: number = BEAUTY_FORMAT_Y1VY0U; packed = true; break;
    case FORMAT_I420: number = BEAUTY_FORMAT_I420; break;
    case FORMAT_I422: number = BEAUTY_FORMAT_I422; break;
    case FORMAT_I444: number = BEAUTY_FORMAT_I444; break;
    case FORMAT_NV12: number = BEAUTY_FORMAT_NV12; break;
    case FORMAT_NV21: number = BEAUTY_FORMAT_NV21; break;
    case FORMAT_NV16: number = BEAUTY_FORMAT_NV16; break;
    default: return;
    }
    out->format = number;
    // Packed formats have a single plane, which is passed through `data` alone while the `plane`
    // entries stay null. The other formats fill `plane` and also repeat the first one in `data`.
    if (packed) {
        out->pitch[0] = img->pitch[0];
        out->data = img->plane[0];
        return;
    }
    for (int i = 0; i < 4; ++i) {
        out->pitch[i] = img->pitch[i];
        out->plane[i] = img->plane[i];
    }
    out->data = img->plane[0];
}

// Turns a view's small format number into a layout constant. Number 11 is a gap in the table and
// counts as unknown, like anything outside 0 to 15, and `known` is what tells the caller so.
static uint32_t layoutOfFormatNumber(int32_t number, bool* known)
{
    static const uint32_t table[16] = {
        LAYOUT_GREY,  LAYOUT_Y1VY0U, LAYOUT_YUY2,   LAYOUT_NV12, LAYOUT_NV21, LAYOUT_I420,
        LAYOUT_I422,  LAYOUT_YYUV,   LAYOUT_UYVY,   LAYOUT_NV16, LAYOUT_YUV444P, 0,
        LAYOUT_YCC,   LAYOUT_GROUP8, LAYOUT_BGR,    LAYOUT_RGB,
    };
    *known = number >= 0 && number < 16 && number != 11;
    return *known ? table[number] : 0u;
}

void beautyImageFromView(EngineImage* out, const BeautyImageView* view)
{
    if (!out)
        return;
    std::memset(out, 0, sizeof *out);
    if (!view)
        return;
    out->width = view->width;
    out->height = view->height;
    bool known = false;
    const uint32_t layout = layoutOfFormatNumber(view->format, &known);
    // A format that is not one of the table's numbers is taken to be a layout constant already, so
    // views may carry either kind of value.
    out->layout = known ? layout : static_cast<uint32_t>(view->format);
    for (int i = 0; i < 4; ++i) {
        out->pitch[i] = view->pitch[i];
        out->plane[i] = view->plane[i];
    }
    out->data = view->data;
    out->block = nullptr;
}

// ---------------------------------------------------------------------------
// Context
// ---------------------------------------------------------------------------

static void freeLandmarkCopies(BeautyFace* f)
{
    // The point arrays are freed before the array that holds their pointers. The loop relies on
    // faceCount still being the count the array was allocated for.
    if (f->landmarks) {
        for (int32_t i = 0; i < f->faceCount; ++i)
            memFree(f->mem, f->landmarks[i].points);
        memFree(f->mem, f->landmarks);
        f->landmarks = nullptr;
    }
}

// Releases the per-input copies (boxes, angles, landmarks, mask, histograms).
static void releaseInput(BeautyFace* f)
{
    planeFree(f->mem, &f->skinMask);
    // Zeroing the header after the free drops the old size and data pointer, so maskUsable answers
    // false until a new mask is set. maskWork is not touched here: it outlives a change of input
    // and goes only with the context.
    std::memset(&f->skinMask, 0, sizeof f->skinMask);
    memFree(f->mem, f->colourHists);
    f->colourHists = nullptr;
    memFree(f->mem, f->boxes);
    f->boxes = nullptr;
    memFree(f->mem, f->rollAngles);
    f->rollAngles = nullptr;
    freeLandmarkCopies(f);
}

EngineStatus beautyFaceCreate(memCtx ctx, uint32_t flags, BeautyFace** out)
{
    if (!out)
        return ENGINE_ERR_NULL_ARG;
    BeautyFace* f = static_cast<BeautyFace*>(memAlloc(ctx, static_cast<int32_t>(sizeof(BeautyFace))));
    *out = f;
    if (!f)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(f, 0, sizeof *f);
    f->mem = ctx;
    f->flags = flags;
    // Starting values for a context whose setters are never called. The features that test their
    // amount against 1 are off at 0, so both brightening features start switched off.
    f->variant = 1;
    f->eyeBrighten = 100;
    f->mouthWhiten = 50;
    f->toneAmount = 30;
    f->toneSecond = 0;
    f->toneExtra = 0;
    f->coarseLift = 0;
    f->curveGain = 0;
    f->eyeSmooth = 50;
    f->smoothMode = 259;
    f->smoothAmount = 50;
    f->brighten = 0;
    f->brightenAlt = 0;
    f->tintAmount = 50;
    f->tintColour = 0xABD7EFu;
    f->regionAmountA = 50;
    f->regionAmountB = 50;
    // If creating the masker fails, its status is returned but *out still holds the context, which
    // the caller must then release with beautyFaceDestroy. Only a failed allocation leaves *out
    // null.
    EngineStatus st = ENGINE_OK;
    if (flags & BEAUTY_FACE_TRACKING)
        st = skinMaskerCreate(ctx, &f->masker);
    (void)parallelInit(ctx, &f->runner);
    return st;
}

// Everything reached through the context is released before the context itself, because each step
// reads its pointer or the allocator from it.
void beautyFaceDestroy(BeautyFace* face)
{
    if (!face)
        return;
    if (face->masker)
        skinMaskerDestroy(face->masker);
    face->masker = nullptr;
    parallelRelease(face->runner);
    releaseInput(face);
    memFree(face->mem, face->maskWork);
    face->maskWork = nullptr;
    memFree(face->mem, face);
}

// Returns null both when engineSizeMul rejects the byte count and when the allocation fails, so
// callers report either case as ENGINE_ERR_NO_MEMORY.
template <typename T>
static T* allocArray(memCtx ctx, int64_t count)
{
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, count, static_cast<int64_t>(sizeof(T))))
        return nullptr;
    return static_cast<T*>(memAlloc(ctx, static_cast<int32_t>(bytes)));
}

// Boxes, angles and landmarks are copied, but of the image only the header and pointers are kept,
// so its pixels must outlive their use through the context. If memory runs out, the arrays copied
// so far remain and the next release frees them.
EngineStatus beautyFaceSetInput(BeautyFace* face, const BeautyImageView* view, const BeautyFaceInput* in)
{
    if (!face || !view || !in)
        return ENGINE_ERR_NULL_ARG;
    beautyImageFromView(&face->input, view);
    // Must come before the new faceCount is stored, because the old count tells how many landmark
    // arrays to free. With 1 face before and 2 now, the loop would otherwise run past the old
    // array.
    releaseInput(face);
    face->faceCount = in->count;
    EngineStatus st = ENGINE_OK;
    if (in->count > 0) {
        const int64_t n = in->count;
        if (in->boxes) {
            face->boxes = allocArray<FaceBox>(face->mem, n);
            if (face->boxes)
                std::memcpy(face->boxes, in->boxes, static_cast<size_t>(n) * sizeof(FaceBox));
            else
                st = ENGINE_ERR_NO_MEMORY;
        }
        if (st == ENGINE_OK && in->rollAngles) {
            face->rollAngles = allocArray<int32_t>(face->mem, n);
            if (face->rollAngles)
                std::memcpy(face->rollAngles, in->rollAngles, static_cast<size_t>(n) * sizeof(int32_t));
            else
                st = ENGINE_ERR_NO_MEMORY;
        }
        if (st == ENGINE_OK && in->landmarks) {
            face->landmarks = allocArray<LandmarkRef>(face->mem, n);
            if (!face->landmarks) {
                st = ENGINE_ERR_NO_MEMORY;
            } else {
                // The loop below can stop early or skip a face, yet the release walks all entries,
                // so every pointer must start out null.
                std::memset(face->landmarks, 0, static_cast<size_t>(n) * sizeof(LandmarkRef));
                for (int32_t i = 0; i < in->count; ++i) {
                    const LandmarkRef& src = in->landmarks[i];
                    // The count is stored even when there are no points to copy, so readers must
                    // test the pointer and not rely on the count alone.
                    face->landmarks[i].count = src.count;
                    if (src.count <= 0 || !src.points)
                        continue;
                    LandmarkPoint* p = allocArray<LandmarkPoint>(face->mem, src.count);
                    if (!p) {
                        st = ENGINE_ERR_NO_MEMORY;
                        break;
                    }
                    std::memcpy(p, src.points, static_cast<size_t>(src.count) * sizeof(LandmarkPoint));
                    face->landmarks[i].points = p;
                }
            }
        }
    }
    face->option = in->option;
    return st;
}

// ---------------------------------------------------------------------------
// Setters
// ---------------------------------------------------------------------------

#define BEAUTY_CHECK(c)              \
    if (!(c))                        \
        return ENGINE_ERR_NULL_ARG

// The simple setters store the value without a range check, and limits such as "below 1 means off"
// are applied where the value is used.
EngineStatus beautySetVariant(BeautyFace* c, int32_t v) { BEAUTY_CHECK(c); c->variant = v; return ENGINE_OK; }
EngineStatus beautySetEyeBrighten(BeautyFace* c, int32_t v) { BEAUTY_CHECK(c); c->eyeBrighten = v; return ENGINE_OK; }
EngineStatus beautySetMouthWhiten(BeautyFace* c, int32_t v) { BEAUTY_CHECK(c); c->mouthWhiten = v; return ENGINE_OK; }

EngineStatus beautySetSkinToneAmounts(BeautyFace* c, int32_t a, int32_t t)
{
    BEAUTY_CHECK(c);
    // -1 means "leave this amount alone", so a caller can change one of the two without knowing
    // the other. Other negative values are stored.
    if (a != -1)
        c->toneAmount = a;
    if (t != -1)
        c->tintAmount = t;
    return ENGINE_OK;
}

EngineStatus beautySetSkinToneSecond(BeautyFace* c, int32_t v)
{
    BEAUTY_CHECK(c);
    // Here every negative value is ignored, not only -1.
    if (v >= 0)
        c->toneSecond = v;
    return ENGINE_OK;
}

EngineStatus beautySetTintColour(BeautyFace* c, uint32_t rgb) { BEAUTY_CHECK(c); c->tintColour = rgb; return ENGINE_OK; }

EngineStatus beautySetSkinBrighten(BeautyFace* c, int32_t v)
{
    BEAUTY_CHECK(c);
    if (v != -1)
        c->brighten = v;
    return ENGINE_OK;
}

EngineStatus beautySetSkinBrightenAlt(BeautyFace* c, int32_t v)
{
    BEAUTY_CHECK(c);
    if (v != -1)
        c->brightenAlt = v;
    return ENGINE_OK;
}

EngineStatus beautySetSkinToneExtra(BeautyFace* c, int32_t v)
{
    BEAUTY_CHECK(c);
    if (v != -1)
        c->toneExtra = v;
    return ENGINE_OK;
}

EngineStatus beautySetSmoothAmount(BeautyFace* c, int32_t v)
{
    BEAUTY_CHECK(c);
    // On success this setter returns the previous amount in place of a status, so a non-zero
    // result does not signal failure. The setters for coarse lift and smooth mode work the same
    // way.
    const int32_t old = c->smoothAmount;
    c->smoothAmount = v;
    return old;
}

EngineStatus beautySetCoarseLift(BeautyFace* c, int32_t v)
{
    BEAUTY_CHECK(c);
    const int32_t old = c->coarseLift;
    c->coarseLift = v;
    return old;
}

EngineStatus beautySetSmoothMode(BeautyFace* c, int32_t v)
{
    BEAUTY_CHECK(c);
    const int32_t old = c->smoothMode;
    c->smoothMode = v;
    return old;
}

EngineStatus beautySetCurveGain(BeautyFace* c, int32_t v) { BEAUTY_CHECK(c); c->curveGain = v; return ENGINE_OK; }
EngineStatus beautySetEyeSmooth(BeautyFace* c, int32_t v) { BEAUTY_CHECK(c); c->eyeSmooth = v; return ENGINE_OK; }
EngineStatus beautySetRegionAmountA(BeautyFace* c, int32_t v) { BEAUTY_CHECK(c); c->regionAmountA = v; return ENGINE_OK; }
EngineStatus beautySetRegionAmountB(BeautyFace* c, int32_t v) { BEAUTY_CHECK(c); c->regionAmountB = v; return ENGINE_OK; }

// Installs a mask made by the caller. Call it after beautyFaceSetInput, which drops any earlier
// mask and supplies the image width that the scale is computed from.
EngineStatus beautyFaceSetMask(BeautyFace* c, const MaskPlane* mask)
{
    BEAUTY_CHECK(c);
    if (!mask)
        return ENGINE_OK;
    // A mask narrower than one pixel has no scale.
    if (mask->width < 1 || mask->height < 1)
        return ENGINE_ERR_SIZE;
    // The caller may pass the context's own mask buffer back. Then only the dimensions are taken
    // over, since copying and freeing would release the very memory being handed in.
    if (mask->data && mask->data == c->skinMask.data) {
        c->skinMask.width = mask->width;
        c->skinMask.height = mask->height;
        c->skinMask.stride = mask->stride;
    } else {
        MaskPlane fresh;
        std::memset(&fresh, 0, sizeof fresh);
        // The new plane is made before the old one is freed, so a failed allocation leaves the
        // current mask in place.
        const EngineStatus st = planeCreate(c->mem, &fresh, mask->width, mask->height);
        if (st != ENGINE_OK)
            return st;
        copyRows(fresh.data, fresh.stride, mask->data, mask->stride, mask->width, mask->height);
        planeFree(c->mem, &c->skinMask);
        c->skinMask = fresh;
    }
    c->skinMask.right = c->skinMask.width;
    c->skinMask.bottom = c->skinMask.height;
    // Whole-number division: an image 1280 wide with a mask 320 wide gives 4. A mask wider than
    // the image gives 0.
    c->maskScale = c->input.width / c->skinMask.width;
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Landmark geometry shared by the entry points
// ---------------------------------------------------------------------------

int32_t beautyEyeLineCode(int32_t dx, int32_t dy)
{
    // Sorts a direction into four quarters, with y pointing down: (60, 8) gives 1 for right, (5,
    // -40) gives 2 for up, (5, 40) gives 3 for down and (-60, 8) gives 4 for left. Exact diagonals
    // go to right or left, and a zero vector gives 4. The 64-bit values keep the negation of the
    // smallest int from overflowing.
    const int64_t adx = dx < 0 ? -static_cast<int64_t>(dx) : dx;
    const int64_t ady = dy < 0 ? -static_cast<int64_t>(dy) : dy;
    if (dx > 0 && ady <= dx)
        return 1;
    if (dy < 0 && -static_cast<int64_t>(dy) > adx)
        return 2;
    if (dy > 0 && adx < dy)
        return 3;
    return 4;
}

int32_t beautyMouthAngle(LandmarkPoint p0, LandmarkPoint p1)
{
    // Level and upright lines are answered directly, which also keeps a zero x difference out of
    // the division below.
    if (p0.y == p1.y)
        return p0.x < p1.x ? 0 : 180;
    if (p0.x == p1.x)
        return p0.y < p1.y ? 270 : 90;
    // Widened to 64 bits before subtracting, since the difference of two extreme coordinates does
    // not fit in an int.
    const float ratio = static_cast<float>(static_cast<double>(static_cast<int64_t>(p1.y) - p0.y) /
                                           static_cast<double>(static_cast<int64_t>(p1.x) - p0.x));
    const int32_t t = static_cast<int32_t>(fastAtan(ratio) * 57.29577951f);
    // Angles grow counter-clockwise as seen on screen, where y points down. From (0, 0), the point
    // (10, -10) has t near -45 and gives about 45, while (10, 10) gives about 315. A point to the
    // left, such as (-10, -10), has t near 45 and gives about 135.
    if (p0.x < p1.x)
        return p0.y < p1.y ? 360 - t : -t;
    return 180 - t;
}
