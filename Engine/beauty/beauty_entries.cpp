// Feature entry points of a face context: argument checks, the landmark points
// each feature needs, and the call of its retouch core per face.
#include "beauty_face.h"
#include "retouch_smooth.h"
#include "retouch_tone.h"
#include "skin.h"

#include <cstring>

namespace {

// Common start: views of both images, same size and layout.
EngineStatus viewsOf(const BeautyFace* c, const BeautyImageView* in, BeautyImageView* out, EngineImage* ei,
                     EngineImage* eo)
{
    if (!c || !out)
        return ENGINE_ERR_NULL_ARG;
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
EngineStatus skinMaskReady(BeautyFace* c)
{
    return beautyPrepareSkinMask(c, 0, nullptr, nullptr);
}

inline EngineStatus nothingToDoIsDone(EngineStatus st) { return st == ENGINE_NOTHING_TO_DO ? ENGINE_OK : st; }

} // namespace

EngineStatus beautySkinSmooth(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out)
{
    EngineImage ei, eo;
    EngineStatus st = viewsOf(c, in, out, &ei, &eo);
    if (st != ENGINE_OK)
        return st;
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
static EngineStatus inPlaceStart(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out, EngineImage* ei,
                                 EngineImage* eo)
{
    EngineStatus st = viewsOf(c, in, out, ei, eo);
    if (st != ENGINE_OK)
        return st;
    if (in != out)
        return ENGINE_ERR_NULL_ARG;
    return ENGINE_OK;
}

static EngineStatus prepareInPlace(BeautyFace* c, EngineImage* ei, EngineImage* eo)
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

EngineStatus beautySkinTone(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out)
{
    EngineImage ei, eo;
    EngineStatus st = inPlaceStart(c, in, out, &ei, &eo);
    if (st != ENGINE_OK)
        return st;
    if (c->toneAmount < 1 && c->toneSecond < 1 && c->tintAmount < 1 && c->toneExtra < 1)
        return ENGINE_OK;
    st = prepareInPlace(c, &ei, &eo);
    if (st != ENGINE_OK)
        return nothingToDoIsDone(st);
    return nothingToDoIsDone(skinToneRun(c, &ei, &eo));
}

EngineStatus beautySkinBrighten(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out)
{
    EngineImage ei, eo;
    EngineStatus st = inPlaceStart(c, in, out, &ei, &eo);
    if (st != ENGINE_OK)
        return st;
    if (c->brighten < 1)
        return ENGINE_OK;
    st = prepareInPlace(c, &ei, &eo);
    if (st != ENGINE_OK)
        return nothingToDoIsDone(st);
    return nothingToDoIsDone(skinBrightenRun(c, &ei, &eo));
}

EngineStatus beautySkinBrightenAlt(BeautyFace* c, const BeautyImageView* in, BeautyImageView* out)
{
    EngineImage ei, eo;
    EngineStatus st = inPlaceStart(c, in, out, &ei, &eo);
    if (st != ENGINE_OK)
        return st;
    if (c->brightenAlt < 1)
        return ENGINE_OK;
    st = prepareInPlace(c, &ei, &eo);
    if (st != ENGINE_OK)
        return nothingToDoIsDone(st);
    return nothingToDoIsDone(skinBrightenRunAlt(c, &ei, &eo));
}
