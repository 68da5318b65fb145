// Feature entry points of a face context: argument checks, the landmark points
// each feature needs, and the call of its retouch core per face.
#include "beauty_face.h"
#include "retouch_smooth.h"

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
    return c->skinMask.data ? ENGINE_OK : ENGINE_ERR_NO_MASK;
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
