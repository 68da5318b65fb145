// Accessors and settings of the beautify engine beside its main calls.
#include "beauty_utils.h"

#include "engine_size.h"
#include "skin.h"

#include <algorithm>
#include <cstring>

// Serves the smaller requests around a beautify engine: it stores settings, reads back or copies
// face results, exchanges skin masks with the caller and wraps the core image routines for views.
// The mask calls work from the engine's face count, boxes and face contexts, so these must be
// filled first. Reading a mask prepares it on demand and exposes it in place, or merges several
// into a buffer the engine owns. Writing one for all faces finds a seed near each box centre,
// grows the connected region there and hands it to that face. The view calls translate a view into
// a temporary image record, and write it back only where the view itself changes.
uint8_t beautyGetFaceFlag(const FeatureSwitch* switches, int32_t face)
{
    if (!switches || face < 0)
        return 0;
    // The array carries no length, so the caller must keep face below its size.
    return switches[face];
}

// Only stores the number, without a range check, as do the four other setters here; a null engine
// is the one error they report.
EngineStatus beautySetEngineVariant(BeautyEngine* e, int32_t variant)
{
    if (!e)
        return ENGINE_ERR_NULL_ARG;
    e->variant = variant;
    return ENGINE_OK;
}

EngineStatus beautySetGivenAngle(BeautyEngine* e, int32_t angle)
{
    if (!e)
        return ENGINE_ERR_NULL_ARG;
    e->givenAngle = angle;
    return ENGINE_OK;
}

EngineStatus beautySetGivenMirror(BeautyEngine* e, int32_t flag, int32_t axis)
{
    if (!e)
        return ENGINE_ERR_NULL_ARG;
    e->mirror = flag;
    e->mirrorAxis = axis;
    return ENGINE_OK;
}

EngineStatus beautySetGivenOffset(BeautyEngine* e, int32_t x, int32_t y)
{
    if (!e)
        return ENGINE_ERR_NULL_ARG;
    e->givenDx = x;
    e->givenDy = y;
    return ENGINE_OK;
}

// Outputs stay untouched for a null engine or a face outside the table, so a caller should preset
// them if it needs to notice that case.
void beautyGetFaceLandmarks(const BeautyEngine* e, int32_t face, int32_t* points, int32_t* count, FaceBox* box)
{
    if (!e || face < 0 || face >= BEAUTY_MAX_FACES)
        return;
    const LandmarkSet& set = e->sets[face];
    // The stored count is limited to 0..LANDMARK_SLOTS before it drives the loop, so points needs
    // room for at most 2 * LANDMARK_SLOTS values, laid out x, y, x, y.
    const int32_t n = set.count < 0 ? 0 : (set.count > LANDMARK_SLOTS ? LANDMARK_SLOTS : set.count);
    if (points)
        for (int32_t i = 0; i < n; ++i) {
            points[2 * i] = set.point[i].x;
            points[2 * i + 1] = set.point[i].y;
        }
    if (count)
        *count = set.count;
    if (box)
        *box = e->boxes[face];
}

// Carries over the analysis results but not the face contexts in faces, so skin masks held there
// stay with src.
EngineStatus beautyCopyFaces(BeautyEngine* e, const BeautyEngine* src)
{
    if (!e || !src)
        return ENGINE_ERR_NULL_ARG;
    // Copying an engine onto itself would give memcpy overlapping ranges, which is undefined, so
    // it ends here as a success.
    if (e == src)
        return ENGINE_OK;
    std::memcpy(e->rollAngles, src->rollAngles, sizeof e->rollAngles);
    std::memcpy(e->boxes, src->boxes, sizeof e->boxes);
    e->faceCount = src->faceCount;
    std::memcpy(e->sets, src->sets, sizeof e->sets);
    e->tracking = src->tracking;
    return ENGINE_OK;
}

EngineStatus beautySetEngineReserved(BeautyEngine* e, int32_t value)
{
    if (!e)
        return ENGINE_ERR_NULL_ARG;
    e->reservedValue = value;
    return ENGINE_OK;
}

void beautyScratchFree(memCtx ctx, BeautyScratch* scratch)
{
    if (!scratch)
        return;
    // The loop variable is a reference to the pointer, so the null lands in the record itself and
    // a later call cannot release the same block twice.
    for (void*& b : scratch->buffer) {
        memFree(ctx, b);
        b = nullptr;
    }
}

// The context's skin mask, built on first use; null when the context is
// missing or the mask could not be made.
static const MaskPlane* preparedMask(BeautyEngine* e, int32_t k)
{
    BeautyFace* c = (k >= 0 && k < BEAUTY_MAX_FACES) ? e->faces[k] : nullptr;
    if (!c)
        return nullptr;
    (void)beautyPrepareSkinMask(c, 0, nullptr, nullptr);
    // The status of the preparation is dropped; the data pointer alone decides whether there is a
    // mask. The result points into the face's own record.
    return c->skinMask.data ? &c->skinMask : nullptr;
}

// Describes a whole plane as a region without copying, so the caller shares the pixels with their
// owner. A null plane is accepted, which lets the result of preparedMask be passed straight in.
[[nodiscard]] static EngineStatus regionOf(const MaskPlane* m, BeautyMaskRegion* out)
{
    if (!m || !m->data || m->width < 1 || m->height < 1)
        return ENGINE_ERR_NO_MASK;
    out->data = m->data;
    out->stride = m->stride;
    out->left = 0;
    out->top = 0;
    out->right = m->width;
    out->bottom = m->height;
    return ENGINE_OK;
}

EngineStatus beautyGetSkinMask(BeautyEngine* e, int32_t face, BeautyMaskRegion* out)
{
    if (!e || !out || face >= e->faceCount)
        return ENGINE_ERR_NULL_ARG;
    const bool oneContext = (e->analysisFlags & BEAUTY_ONE_CONTEXT) != 0;
    // With one context for all faces the only mask sits in slot 0 and is asked for with a negative
    // face, so a specific index is refused.
    if (oneContext && face >= 0)
        return ENGINE_ERR_FACE_INDEX;
    if (face >= 0) {
        if (!e->faces[face])
            return ENGINE_ERR_NULL_ARG;
        return regionOf(preparedMask(e, face), out);
    }
    if (!e->faces[0])
        return ENGINE_ERR_NULL_ARG;
    const MaskPlane* first = preparedMask(e, 0);
    // Nothing needs merging here: the first face's own mask is returned, or ENGINE_ERR_NO_MASK
    // through regionOf when it is null.
    if (oneContext || e->faceCount <= 1 || !first)
        return regionOf(first, out);

    // Merge every face's mask into the engine's combined mask by the maximum.
    const int32_t w = first->width, h = first->height;
    // Rounds the row up to a multiple of 4 bytes: a width of 5 gives (5 + 3) & ~3 = 8.
    const int32_t stride = (w + 3) & ~3;
    int64_t bytes = 0;
    if (w < 1 || h < 1 || !engineSizeMul(&bytes, stride, h))
        return ENGINE_ERR_NO_MASK;
    // Each merge releases the previous combined mask, so a region returned by an earlier merged
    // call must not be used after this point.
    memFree(e->mem, e->combinedMask);
    e->combinedMask = static_cast<uint8_t*>(memAlloc(e->mem, static_cast<int32_t>(bytes)));
    if (!e->combinedMask)
        return ENGINE_ERR_NO_MEMORY;
    // Zeroes the row padding too, which the copy of w bytes per row below does not reach.
    std::memset(e->combinedMask, 0, static_cast<size_t>(bytes));
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(e->combinedMask + int64_t(y) * stride, first->data + int64_t(y) * first->stride, size_t(w));
    for (int32_t k = 1; k < e->faceCount && k < BEAUTY_MAX_FACES; ++k) {
        const MaskPlane* m = preparedMask(e, k);
        // Masks of another size cannot be merged pixel for pixel.
        if (!m || m->width != w || m->height != h)
            continue;
        for (int32_t y = 0; y < h; ++y) {
            // Both planes are addressed by their own stride, since a face's mask may pad its rows
            // differently from the combined one. Where two masks overlap the stronger value stays:
            // 40 and 200 give 200.
            uint8_t* d = e->combinedMask + int64_t(y) * stride;
            const uint8_t* s = m->data + int64_t(y) * m->stride;
            for (int32_t x = 0; x < w; ++x)
                d[x] = std::max(d[x], s[x]);
        }
    }
    out->data = e->combinedMask;
    out->stride = stride;
    out->left = 0;
    out->top = 0;
    out->right = w;
    out->bottom = h;
    return ENGINE_OK;
}

// The first non-zero pixel on squares of growing half-size around (cx, cy):
// per square, each column from left to right, its top row then its bottom
// row. The centre (clamped into the mask) without a hit.
static void findSeed(const MaskPlane& m, int32_t cx, int32_t cy, int32_t* sx, int32_t* sy)
{
    // Radius 0 tests the centre alone; with the centre at (10, 10), radius 1 tests columns 9 to 11
    // on rows 9 and 11. The bounds are 64-bit so that a centre far outside the mask cannot
    // overflow when the radius is added or subtracted.
    for (int32_t r = 0; r < m.width / 2; ++r) {
        const int64_t x0 = std::max<int64_t>(int64_t(cx) - r, 0), x1 = std::min<int64_t>(int64_t(cx) + r, m.width - 1);
        const int64_t rows[2] = {int64_t(cy) - r, int64_t(cy) + r};
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y : rows)
                if (y >= 0 && y < m.height && m.data[y * m.stride + x] != 0) {
                    *sx = int32_t(x);
                    *sy = int32_t(y);
                    return;
                }
    }
    *sx = std::clamp(cx, 0, m.width - 1);
    *sy = std::clamp(cy, 0, m.height - 1);
}

// Copies the four-connected non-zero region of src around the seed into dst
// (cleared first; same size, rows dst.stride apart).
static void copyRegion(const MaskPlane& src, MaskPlane& dst, int32_t sx, int32_t sy, int32_t* stack)
{
    const int32_t w = src.width, h = src.height;
    for (int32_t y = 0; y < h; ++y)
        std::memset(dst.data + int64_t(y) * dst.stride, 0, size_t(w));
    // findSeed falls back to the clamped centre without a hit, so the seed may be zero; dst then
    // stays an empty mask.
    if (src.data[int64_t(sy) * src.stride + sx] == 0)
        return;
    int64_t top = 0;
    // A pixel is packed as y * w + x: with w = 4, (2, 1) becomes 6, and 6 % 4 = 2 and 6 / 4 = 1
    // recover it. The stack must hold w * h entries.
    stack[top++] = sy * w + sx;
    dst.data[int64_t(sy) * dst.stride + sx] = src.data[int64_t(sy) * src.stride + sx];
    while (top > 0) {
        const int32_t p = stack[--top];
        const int32_t x = p % w, y = p / w;
        const int32_t nx[4] = {x - 1, x + 1, x, x};
        const int32_t ny[4] = {y, y, y - 1, y + 1};
        for (int32_t k = 0; k < 4; ++k) {
            if (nx[k] < 0 || nx[k] >= w || ny[k] < 0 || ny[k] >= h)
                continue;
            const uint8_t v = src.data[int64_t(ny[k]) * src.stride + nx[k]];
            uint8_t& d = dst.data[int64_t(ny[k]) * dst.stride + nx[k]];
            // dst doubles as the visited map: it starts at zero and receives only non-zero values,
            // so a filled pixel is never pushed again. Marking at the push, not at the pop, keeps
            // two neighbours from queueing the same pixel.
            if (v == 0 || d != 0)
                continue;
            d = v;   // every pixel enters the stack once: at most w x h entries
            stack[top++] = ny[k] * w + nx[k];
        }
    }
}

EngineStatus beautySetSkinMask(BeautyEngine* e, int32_t face, const BeautyMaskRegion* region)
{
    if (!e || !region || face >= e->faceCount || !region->data)
        return ENGINE_ERR_NULL_ARG;
    // Taken in 64 bits because right - left can overflow 32 bits when the edges have opposite
    // signs.
    const int64_t w64 = int64_t(region->right) - region->left, h64 = int64_t(region->bottom) - region->top;
    if (w64 < 1 || h64 < 1 || w64 > INT32_MAX || h64 > INT32_MAX)
        return ENGINE_ERR_NULL_ARG;
    MaskPlane mask;
    std::memset(&mask, 0, sizeof mask);
    // The plane borrows the caller's pixels and starts at the region's top left corner, which is
    // why its right and bottom edges equal its width and height.
    mask.data = region->data + int64_t(region->top) * region->stride + region->left;
    mask.stride = region->stride;
    mask.width = static_cast<int32_t>(w64);
    mask.height = static_cast<int32_t>(h64);
    mask.right = mask.width;
    mask.bottom = mask.height;
    const bool oneContext = (e->analysisFlags & BEAUTY_ONE_CONTEXT) != 0;
    if (oneContext && face >= 0)
        return ENGINE_ERR_FACE_INDEX;
    if (oneContext || face >= 0) {
        BeautyFace* c = e->faces[oneContext ? 0 : face];
        return c ? beautyFaceSetMask(c, &mask) : ENGINE_ERR_NULL_ARG;
    }

    // Split: one mask per face, the connected region nearest its box centre.
    const int32_t w = mask.width, h = mask.height;
    MaskPlane work;
    std::memset(&work, 0, sizeof work);
    int64_t cells = 0, stackBytes = 0;
    if (!engineSizeMul(&cells, w, h) || !engineSizeMul(&stackBytes, cells, int64_t(sizeof(int32_t))))
        return ENGINE_ERR_NO_MEMORY;
    int32_t* stack = static_cast<int32_t*>(memAlloc(e->mem, static_cast<int32_t>(stackBytes)));
    if (!stack || planeCreate(e->mem, &work, w, h) != ENGINE_OK) {
        memFree(e->mem, stack);
        return ENGINE_ERR_NO_MEMORY;
    }
    // Boxes are in source pixels and the mask may be smaller. A source 1080 high with a mask 270
    // high gives 4, so box edges 400 and 600 become 100 and 150, with the centre at 125. The
    // height ratio serves both axes; a mask taller than the source gives 0 and leaves the box
    // unscaled.
    const int32_t scale = e->source.height / h;
    EngineStatus st = ENGINE_OK;
    for (int32_t k = 0; k < e->faceCount && k < BEAUTY_MAX_FACES; ++k) {
        BeautyFace* c = e->faces[k];
        if (!c)
            continue;
        FaceBox b = e->boxes[k];
        if (scale > 0) {
            b.left /= scale;
            b.top /= scale;
            b.right /= scale;
            b.bottom /= scale;
        }
        const int32_t cx = static_cast<int32_t>((int64_t(b.left) + b.right) / 2);
        const int32_t cy = static_cast<int32_t>((int64_t(b.top) + b.bottom) / 2);
        int32_t sx = 0, sy = 0;
        findSeed(mask, cx, cy, &sx, &sy);
        // The work plane is cleared and refilled for each face. Faces whose seeds fall in the same
        // connected region each receive that whole region.
        copyRegion(mask, work, sx, sy, stack);
        const EngineStatus fs = beautyFaceSetMask(c, &work);
        // Keeps the first failure as the result while the remaining faces still get their masks.
        if (fs != ENGINE_OK && st == ENGINE_OK)
            st = fs;
    }
    planeFree(e->mem, &work);
    memFree(e->mem, stack);
    return st;
}

// Writes an image record's size and pixel pointers back into a view; the
// view keeps its format number.
static void viewFromImage(BeautyImageView* view, const EngineImage& img)
{
    view->width = img.width;
    view->height = img.height;
    for (int32_t i = 0; i < 4; ++i) {
        view->pitch[i] = img.pitch[i];
        view->plane[i] = img.plane[i];
    }
    view->data = img.data;
}

EngineStatus beautyViewCreate(memCtx ctx, BeautyImageView* view, int32_t width, int32_t height, int32_t format)
{
    if (!view)
        return ENGINE_ERR_NULL_ARG;
    // An empty view carrying just the format number lets beautyImageFromView translate it into a
    // layout code; the record is then zeroed before the real allocation.
    BeautyImageView shape{};
    shape.format = format;
    EngineImage img;
    beautyImageFromView(&img, &shape);
    const LayoutCode layout = img.layout;
    std::memset(&img, 0, sizeof img);
    EngineStatus st = imageCreate(ctx, &img, layout, width, height);
    if (st == ENGINE_OK)
        st = imageLayoutPlanes(&img);
    if (st != ENGINE_OK) {
        imageFree(ctx, &img);
        return st;
    }
    // Reached only on success, so a failed call leaves the view as it was. Pixels the view held
    // earlier are not released here.
    std::memset(view, 0, sizeof *view);
    view->format = format;
    viewFromImage(view, img);
    view->data = img.block;   // the block start, which beautyViewFree releases
    return ENGINE_OK;
}

// Expects the data pointer that beautyViewCreate stored, since that is the start of the block. The
// plane pointers lead into the same block and are cleared with it; size, pitches and format
// remain.
void beautyViewFree(memCtx ctx, BeautyImageView* view)
{
    if (!view)
        return;
    memFree(ctx, view->data);
    view->data = nullptr;
    std::memset(view->plane, 0, sizeof view->plane);
}

// The image records are temporary and not written back, so dst must already describe its size,
// format and pixel memory.
EngineStatus beautyViewConvert(const BeautyImageView* src, BeautyImageView* dst)
{
    if (!src || !dst)
        return ENGINE_ERR_NULL_ARG;
    EngineImage s, d;
    beautyImageFromView(&s, src);
    beautyImageFromView(&d, dst);
    return convertImage(&s, &d);
}

EngineStatus beautyViewCopy(const BeautyImageView* src, BeautyImageView* dst)
{
    if (!src || !dst)
        return ENGINE_ERR_NULL_ARG;
    EngineImage s, d;
    beautyImageFromView(&s, src);
    beautyImageFromView(&d, dst);
    return imageCopy(&s, &d);
}

// The result refers to the same pixels as view and owns nothing; the block is still released
// through the view that was created.
EngineStatus beautyViewOffset(BeautyImageView* out, const BeautyImageView* view, int32_t x, int32_t y)
{
    if (!out || !view)
        return ENGINE_ERR_NULL_ARG;
    EngineImage img;
    beautyImageFromView(&img, view);
    const EngineStatus st = imageOffset(&img, x, y);
    if (st != ENGINE_OK)
        return st;
    // Building the result in a local copy lets out and view be the same object, and a failed
    // offset leaves out unchanged.
    BeautyImageView moved = *view;
    viewFromImage(&moved, img);
    *out = moved;
    return ENGINE_OK;
}

// A null view also reads as 0, which a caller cannot tell from a pixel whose value is 0.
uint32_t beautyViewGetPixel(const BeautyImageView* view, int32_t x, int32_t y)
{
    if (!view)
        return 0;
    EngineImage img;
    beautyImageFromView(&img, view);
    return imageGetPixel(&img, x, y);
}

void beautyViewSetPixel(BeautyImageView* view, int32_t x, int32_t y, uint32_t value)
{
    if (!view)
        return;
    EngineImage img;
    beautyImageFromView(&img, view);
    imageSetPixel(&img, x, y, value);
}
