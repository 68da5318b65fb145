// Feature entry points of a face context: argument checks, the landmark points
// each feature needs, and the call of its retouch core per face.
#include "beauty_face.h"
#include "retouch_smooth.h"
#include "retouch_tone.h"
#include "retouch_eyes.h"
#include "retouch_undereye.h"
#include "mouth_whiten.h"
#include "skin.h"
#include "spots.h"

#include <cstring>

namespace {

// Common start: views of both images, same size and layout.
[[nodiscard]] EngineStatus viewsOf(const BeautyFace* c, const BeautyImageView* in, BeautyImageView* out,
                                   EngineImage* ei, EngineImage* eo)
{
    // A success status guarantees that c, in and out are non-null and that both images agree in
    // size and layout, so callers may dereference the context without another check.
    if (!c || !out)
        return ENGINE_ERR_NULL_ARG;
    // Only headers and pointers are translated here, no pixels. A null `in` gives a zeroed image,
    // so the check on it can wait until both are filled.
    beautyImageFromView(ei, in);
    beautyImageFromView(eo, out);
    if (!in)
        return ENGINE_ERR_NULL_ARG;
    if (ei->width != eo->width || ei->height != eo->height)
        return ENGINE_ERR_SIZE;
    if (ei->layout != eo->layout)
        return ENGINE_ERR_FORMAT;
    return ENGINE_OK;
}

// The context's skin mask, built once per input.
[[nodiscard]] EngineStatus skinMaskReady(BeautyFace* c)
{
    return beautyPrepareSkinMask(c, 0, nullptr, nullptr);
}

// A retouch core or the mask step may report that it found no work, for instance no skin. The
// features that use this wrapper present that to their caller as success, while real errors pass
// through unchanged.
[[nodiscard]] inline EngineStatus nothingToDoIsDone(EngineStatus st)
{
    return st == ENGINE_NOTHING_TO_DO ? ENGINE_OK : st;
}

} // namespace

// Smooths skin from `in` to `out`, which may be separate views. Arguments are checked first, then
// the skin mask is readied, because smoothSkinRegions takes only the context and the two images
// and has no mask argument of its own.
EngineStatus beautySkinSmooth(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out)
{
    EngineImage ei, eo;
    EngineStatus st = viewsOf(c, in, out, &ei, &eo);
    if (st != ENGINE_OK)
        return st;
    // Clearing the lowest bit rounds each size down to even, so 641 x 481 becomes 640 x 480. Both
    // images must be cut alike to stay equal in size, and only these local headers change, not the
    // caller's views.
    ei.width &= ~1;
    ei.height &= ~1;
    eo.width &= ~1;
    eo.height &= ~1;
    st = skinMaskReady(c);
    if (st != ENGINE_OK)
        return nothingToDoIsDone(st);
    return nothingToDoIsDone(smoothSkinRegions(c, &ei, &eo));
}

// Shared start of the skin-tone and brightening entries: one image in place,
// planes laid out, even size, mask ready.
[[nodiscard]] static EngineStatus inPlaceStart(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out,
                                               EngineImage* ei, EngineImage* eo)
{
    EngineStatus st = viewsOf(c, in, out, ei, eo);
    if (st != ENGINE_OK)
        return st;
    // The test compares the view pointers, not the pixels behind them, so two different view
    // structs that describe the same buffer are refused as well.
    if (in != out)
        return ENGINE_ERR_NULL_ARG;
    return ENGINE_OK;
}

// Gives both headers their plane pointers before any size is rounded, so the layout is worked out
// from the true dimensions. ENGINE_NOTHING_TO_DO from the mask step is returned as it is, and
// runInPlace turns it into success.
[[nodiscard]] static EngineStatus prepareInPlace(BeautyFace* c, EngineImage* ei, EngineImage* eo)
{
    EngineStatus st = imageLayoutPlanes(ei);
    if (st == ENGINE_OK)
        st = imageLayoutPlanes(eo);
    if (st != ENGINE_OK)
        return st;
    ei->width &= ~1;
    ei->height &= ~1;
    eo->width &= ~1;
    eo->height &= ~1;
    return skinMaskReady(c);
}

// The in-place tone features: refused unless input and output are one view,
// nothing to do while `active` is false, otherwise `run` on the prepared images.
[[nodiscard]] static EngineStatus runInPlace(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out,
                                             bool active, EngineStatus (*run)(BeautyFace*, EngineImage*, EngineImage*))
{
    EngineImage ei, eo;
    EngineStatus st = inPlaceStart(c, in, out, &ei, &eo);
    if (st != ENGINE_OK)
        return st;
    // The activity test comes after the argument checks, so a disabled feature still reports bad
    // arguments, but it spends no time on building a mask.
    if (!active)
        return ENGINE_OK;
    st = prepareInPlace(c, &ei, &eo);
    if (st != ENGINE_OK)
        return nothingToDoIsDone(st);
    return nothingToDoIsDone(run(c, &ei, &eo));
}

EngineStatus beautySkinTone(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out)
{
    // Any one of the four amounts reaching 1 switches the whole feature on. With a null context
    // `active` is simply false, and runInPlace still returns the null-argument error because it
    // checks its arguments first.
    const bool active = c && (c->toneAmount >= 1 || c->toneSecond >= 1 || c->tintAmount >= 1 || c->toneExtra >= 1);
    return runInPlace(c, in, out, active, skinToneRun);
}

EngineStatus beautySkinBrighten(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out)
{
    return runInPlace(c, in, out, c && c->brighten >= 1, skinBrightenRun);
}

EngineStatus beautySkinBrightenAlt(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out)
{
    return runInPlace(c, in, out, c && c->brightenAlt >= 1, skinBrightenRunAlt);
}

// ---------------------------------------------------------------------------
// Spot removal and mouth-region retouch: one skin mask per face
// ---------------------------------------------------------------------------

namespace {

// The skin mask of each face in turn: the context's own mask with one face,
// else the mask cropped around the face's box.
struct FaceMasks {
    // Borrowed, not owned: the context must outlive this object, whose destructor uses the
    // context's allocator to free both planes.
    BeautyFace* c;
    // `copy` holds the full mask as the source for every crop, and `crop` is overwritten for each
    // face. Both stay zeroed when there is only one face, and the zero start also lets the
    // destructor run after a prepare() that failed halfway.
    MaskPlane copy{};
    MaskPlane crop{};
    bool several = false;

    explicit FaceMasks(BeautyFace* ctx) : c(ctx) {}
    ~FaceMasks()
    {
        planeFree(c->mem, &copy);
        planeFree(c->mem, &crop);
    }
    // Must succeed before forFace is called, because it sets `several` and creates the planes that
    // the multi-face path reads. With zero or one face it allocates nothing.
    EngineStatus prepare()
    {
        several = c->faceCount > 1;
        if (!several)
            return ENGINE_OK;
        EngineStatus st = planeCreate(c->mem, &copy, c->skinMask.width, c->skinMask.height);
        if (st == ENGINE_OK)
            st = planeCreate(c->mem, &crop, c->skinMask.width, c->skinMask.height);
        if (st == ENGINE_OK)
            st = planeCopy(&c->skinMask, &copy);
        return st;
    }
    // The mask of face i; null when the face's crop failed (skip the face).
    const MaskPlane* forFace(int32_t i, MaskPlane* narrowed)
    {
        // With a single face the result shares its pixel data with the context's mask. Only the
        // header is copied into `narrowed`, and its box is tightened to what planeTrimBox finds,
        // so the context's own box stays as it was.
        if (!several) {
            *narrowed = c->skinMask;
            PlaneBox b;
            planeTrimBox(&b, &c->skinMask, 0);
            narrowed->left = b.left;
            narrowed->top = b.top;
            narrowed->right = b.right;
            narrowed->bottom = b.bottom;
            return narrowed;
        }
        // Face boxes are in image pixels and the mask may be smaller, so the edges are divided by
        // the mask scale: at scale 4 a left edge of 200 becomes mask column 50. A scale below 1 is
        // treated as 1, which also avoids dividing by zero.
        const int32_t s = c->maskScale > 0 ? c->maskScale : 1;
        const FaceBox& fb = c->boxes[i];
        const int32_t box[4] = {fb.left / s, fb.top / s, fb.right / s, fb.bottom / s};
        if (maskCropToFace(c->mem, &copy, &crop, box) != ENGINE_OK)
            return nullptr;
        // The same plane is returned for every face, so a result is valid only until the next
        // call.
        return &crop;
    }
};

bool maskUsable(const BeautyFace* c)
{
    return c->skinMask.data && c->skinMask.width > 0 && c->skinMask.height > 0;
}

// The 16-point set the spot removal reads, from a 16- or 95-point face.
bool spotPoints(const LandmarkRef& ref, LandmarkPoint out[16])
{
    if (!ref.points)
        return false;
    if (ref.count == 16) {
        // Reorders the 16-point layout into the order used here: the four eye corners (0, 3, 4, 7)
        // come first, and input point 15 moves to position 12. For example, out[4] is taken from
        // input point 1.
        static const int order[16] = {0, 3, 4, 7, 1, 2, 5, 6, 8, 9, 10, 11, 15, 12, 13, 14};
        for (int k = 0; k < 16; ++k)
            out[k] = ref.points[order[k]];
        return true;
    }
    if (ref.count == 95) {
        // The same roles picked from the 95-slot layout: eye corners, then the outer and inner
        // ends of both brows (19, 24, 29, 34), then four points of the outer lip loop.
        static const int order[12] = {39, 45, 51, 57, 19, 24, 29, 34, 75, 78, 81, 84};
        const LandmarkPoint* p = ref.points;
        for (int k = 0; k < 12; ++k)
            out[k] = p[order[k]];
        // The midpoint of slots 67 and 70 on either side of the nose. The added 1 rounds a half
        // upwards for positive sums: x values 100 and 121 give 222 / 2 = 111.
        out[12] = {(p[67].x + p[70].x + 1) / 2, (p[67].y + p[70].y + 1) / 2};
        out[13] = p[3];
        out[14] = p[15];
        out[15] = p[9];
        return true;
    }
    return false;
}

} // namespace

EngineStatus beautySpotRemove(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out, int32_t, int32_t)
{
    // These two checks come before viewsOf so that a null context and a null output get their own
    // codes here instead of the shared ENGINE_ERR_NULL_ARG.
    if (!c)
        return ENGINE_ERR_FORMAT;
    if (!out)
        return ENGINE_ERR_NO_DESTINATION;
    EngineImage ei, eo;
    EngineStatus st = viewsOf(c, in, out, &ei, &eo);
    if (st != ENGINE_OK)
        return st;
    // Unlike the smoothing and tone entries, this one hands ENGINE_NOTHING_TO_DO from the mask
    // step back to the caller.
    st = skinMaskReady(c);
    if (st != ENGINE_OK)
        return st;
    if (!c->landmarks)
        return ENGINE_ERR_NO_LANDMARKS;
    if (!c->boxes)
        return ENGINE_ERR_NULL_ARG;
    FaceMasks masks(c);
    st = masks.prepare();
    if (st != ENGINE_OK)
        return st;
    for (int32_t i = 0; i < c->faceCount; ++i) {
        if (!maskUsable(c))
            break;
        LandmarkPoint pts[16];
        // An unsupported layout ends the whole call, not just this face, and results already
        // written for earlier faces stay in the output.
        if (!spotPoints(c->landmarks[i], pts))
            return ENGINE_ERR_LANDMARK_COUNT;
        MaskPlane narrowed;
        const MaskPlane* mask = masks.forFace(i, &narrowed);
        if (!mask)
            continue;
        const FaceBox& fb = c->boxes[i];
        // The face box has inclusive right and bottom edges, so 1 is added to make them exclusive.
        // A box from 10 to 19 becomes 10 to 20, which is 10 columns.
        const int32_t box[1][4] = {{fb.left, fb.top, fb.right + 1, fb.bottom + 1}};
        LandmarkRef ref{pts, 16};
        st = spotRemove(c->mem, &ei, box, mask, &eo, &ref, 1);
        if (st != ENGINE_OK)
            return st;
    }
    return ENGINE_OK;
}

EngineStatus beautyRegionRetouch(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out)
{
    EngineImage ei, eo;
    EngineStatus st = viewsOf(c, in, out, &ei, &eo);
    if (st != ENGINE_OK)
        return st;
    st = imageLayoutPlanes(&ei);
    if (st == ENGINE_OK)
        st = imageLayoutPlanes(&eo);
    if (st == ENGINE_OK)
        st = skinMaskReady(c);
    if (st != ENGINE_OK)
        return st;
    // The scale is a whole-number quotient of image width by mask width, so a value below 1 means
    // that there is no mask or that it is wider than the image.
    if (c->maskScale < 1)
        return ENGINE_ERR_NO_MASK;
    // The retouch below works in place on the output, so the output must hold the picture before
    // the first face. Each later face then builds on the result of the earlier ones.
    st = imageCopy(&ei, &eo);
    if (st != ENGINE_OK)
        return st;
    FaceMasks masks(c);
    st = masks.prepare();
    if (st != ENGINE_OK)
        return st;
    for (int32_t i = 0; i < c->faceCount; ++i) {
        if (!maskUsable(c))
            break;
        MaskPlane narrowed;
        const MaskPlane* mask = masks.forFace(i, &narrowed);
        if (!mask)
            continue;
        // Landmarks are optional here: without them the core is called with a null pointer and a
        // count of 0, and the mask alone guides it.
        const LandmarkPoint* pts = c->landmarks ? c->landmarks[i].points : nullptr;
        const int32_t count = c->landmarks && pts ? c->landmarks[i].count : 0;
        st = regionRetouchRun(c->mem, &eo, mask, c->regionAmountA, c->regionAmountB, pts, count);
        if (st != ENGINE_OK)
            return st;
    }
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Under-eye lightening
// ---------------------------------------------------------------------------

// The four eye corners of a landmark set: first eye, then second eye.
// ENGINE_ERR_LANDMARK_COUNT for a layout without them.
[[nodiscard]] static EngineStatus eyeCorners(const LandmarkRef& ref, LandmarkPoint corners[4])
{
    // The 24-point layout holds just the two 12-point eye loops. Its indices 0, 6, 12 and 18 are
    // therefore the 95-slot numbers 39, 45, 51 and 57 less 39.
    static const int32_t slots95[4] = {39, 45, 51, 57}, slots16[4] = {0, 3, 4, 7}, slots24[4] = {0, 6, 12, 18};
    const int32_t* slots = ref.count == 95 ? slots95 : ref.count == 16 ? slots16 : ref.count == 24 ? slots24 : nullptr;
    if (!slots || !ref.points)
        return ENGINE_ERR_LANDMARK_COUNT;
    for (int32_t k = 0; k < 4; ++k)
        corners[k] = ref.points[slots[k]];
    return ENGINE_OK;
}

EngineStatus beautyEyeBrighten(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out, int32_t extraA,
                               int32_t extraB)
{
    EngineImage ei, eo;
    EngineStatus st = viewsOf(c, in, out, &ei, &eo);
    if (st != ENGINE_OK)
        return st;
    st = imageLayoutPlanes(&ei);
    if (st == ENGINE_OK)
        st = imageLayoutPlanes(&eo);
    if (st != ENGINE_OK)
        return st;
    // Copied before the face checks, so a separate output holds the picture even when there is no
    // face to treat.
    if (in != out) {
        st = imageCopy(&ei, &eo);
        if (st != ENGINE_OK)
            return st;
    }
    c->eyeBrighten = 75;
    if (c->faceCount < 1)
        return ENGINE_OK;
    if (!c->landmarks || !c->boxes)
        return ENGINE_ERR_NO_LANDMARKS;
    for (int32_t i = 0; i < c->faceCount; ++i) {
        LandmarkPoint corners[4];
        st = eyeCorners(c->landmarks[i], corners);
        if (st != ENGINE_OK)
            return st;
        // All four corners must lie in the face box, edges included. One corner outside means that
        // landmarks and box do not belong together, and the face is left as it is.
        const FaceBox& b = c->boxes[i];
        bool inside = true;
        for (const LandmarkPoint& p : corners)
            inside = inside && p.x >= b.left && p.x <= b.right && p.y >= b.top && p.y <= b.bottom;
        if (!inside)
            continue;
        st = eyeBrightenCore(c->mem, &eo, corners, c->eyeBrighten, extraA, extraB);
        if (st != ENGINE_OK)
            return st;
    }
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Eye-area enhancement
// ---------------------------------------------------------------------------

// The two eye centres of a 16- or 95-point set; false for other layouts.
static bool eyeCentres(const LandmarkRef& ref, int32_t eyes[4])
{
    if (!ref.points)
        return false;
    const LandmarkPoint* p = ref.points;
    if (ref.count == 16) {
        // Each eye centre is the midpoint of its two corners, rounded with the added 1.
        const int32_t pairs[2][2] = {{0, 3}, {4, 7}};
        for (int e = 0; e < 2; ++e) {
            eyes[2 * e] = (p[pairs[e][0]].x + p[pairs[e][1]].x + 1) / 2;
            eyes[2 * e + 1] = (p[pairs[e][0]].y + p[pairs[e][1]].y + 1) / 2;
        }
        return true;
    }
    if (ref.count == 95) {
        // Averages four points spaced evenly around each 12-point eye loop: the two corners and
        // the middle of each lid. Adding 2 before dividing by 4 rounds to nearest for positive
        // sums: 40 + 43 + 46 + 49 = 178 gives 180 / 4 = 45.
        const int32_t quads[2][4] = {{39, 42, 45, 48}, {51, 54, 57, 60}};
        for (int e = 0; e < 2; ++e) {
            int32_t sx = 0, sy = 0;
            for (int32_t k : quads[e]) {
                sx += p[k].x;
                sy += p[k].y;
            }
            eyes[2 * e] = (sx + 2) / 4;
            eyes[2 * e + 1] = (sy + 2) / 4;
        }
        return true;
    }
    return false;
}

EngineStatus beautyEyeSmooth(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out)
{
    EngineImage ei, eo;
    EngineStatus st = viewsOf(c, in, out, &ei, &eo);
    if (st != ENGINE_OK)
        return st;
    if (in != out) {
        st = imageCopy(&ei, &eo);
        if (st != ENGINE_OK)
            return st;
    }
    if (c->eyeSmooth < 1 || !c->landmarks || !c->boxes)
        return ENGINE_OK;
    for (int32_t i = 0; i < c->faceCount; ++i) {
        int32_t eyes[4];
        // Faces without eye points (other layouts) are left alone.
        if (!eyeCentres(c->landmarks[i], eyes))
            continue;
        // The code describes the direction from the first eye to the second, which tells the core
        // how the face is turned.
        const int32_t code = beautyEyeLineCode(eyes[2] - eyes[0], eyes[3] - eyes[1]);
        const FaceBox& b = c->boxes[i];
        const int32_t box[4] = {b.left, b.top, b.right, b.bottom};
        // The output image is both source and destination, so the result of one face is the input
        // of the next.
        st = eyeSmoothCore(c->mem, &eo, box, code, eyes, c->eyeSmooth, &eo);
        if (st == ENGINE_NOTHING_TO_DO || st == ENGINE_ERR_NO_POINTS)
            return ENGINE_OK;
        if (st != ENGINE_OK)
            return st;
    }
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Mouth whitening
// ---------------------------------------------------------------------------

// The mouth points of a landmark set (4 of 95 or 16 points, the two corners of
// a 4-point set); 0 points for other layouts.
static int32_t mouthPoints(const LandmarkRef* ref, LandmarkPoint out[4])
{
    // In the 95 and 16 layouts the order is corner, upper lip, corner, lower lip, so the mouth
    // corners are entries 0 and 2 of the result. The 4-point layout yields only the corners, as
    // entries 0 and 1.
    static const int32_t slots95[4] = {75, 78, 81, 84}, slots16[4] = {8, 9, 10, 11}, slots4[2] = {2, 3};
    if (!ref || !ref->points)
        return 0;
    const int32_t* slots = ref->count == 95 ? slots95 : ref->count == 16 ? slots16 : ref->count == 4 ? slots4 : nullptr;
    const int32_t n = ref->count == 4 ? 2 : 4;
    if (!slots)
        return 0;
    for (int32_t k = 0; k < n; ++k)
        out[k] = ref->points[slots[k]];
    return n;
}

EngineStatus beautyMouthWhiten(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out)
{
    EngineImage ei, eo;
    EngineStatus st = viewsOf(c, in, out, &ei, &eo);
    if (st != ENGINE_OK)
        return st;
    // Nothing in this function copies pixels, and mouthWhitenApply is given only the output. A
    // separate output view must therefore already hold the picture.
    if (c->mouthWhiten <= 0 || c->faceCount < 1 || !c->boxes)
        return ENGINE_OK;
    for (int32_t i = 0; i < c->faceCount; ++i) {
        LandmarkPoint pts[4];
        const int32_t n = mouthPoints(c->landmarks ? &c->landmarks[i] : nullptr, pts);
        int32_t roll = 0;
        // A stored roll angle wins. Otherwise the angle comes from the line between the mouth
        // corners, whose second index depends on how many points were found, and with no points it
        // stays 0.
        if (c->rollAngles)
            roll = c->rollAngles[i];
        else if (n >= 2)
            roll = beautyMouthAngle(pts[0], pts[n == 4 ? 2 : 1]);
        const FaceBox& fb = c->boxes[i];
        const int32_t box[4] = {fb.left, fb.top, fb.right + 1, fb.bottom + 1};
        MaskPlane tooth{};
        st = mouthWhitenMask(c->mem, &ei, box, roll, n ? pts : nullptr, n, &tooth);
        // No mask is made for a face with nothing inside the image: nothing to whiten there.
        if (st == ENGINE_OK && tooth.data)
            st = mouthWhitenApply(&eo, box, &tooth, c->mouthWhiten);
        // Freed before the status is looked at, so the skip, the error return and the normal path
        // all release the mask.
        planeFree(c->mem, &tooth);
        // A mouth only one reduced row high skips this face; other failures end
        // the feature and are reported (a face without skin samples is no failure).
        if (st == -1)
            continue;
        if (st != ENGINE_OK)
            return nothingToDoIsDone(st);
    }
    return ENGINE_OK;
}
