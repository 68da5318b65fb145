// Accessors and settings of the beautify engine beside its main calls.
#include "beauty_utils.h"

#include <cstring>

uint8_t beautyGetFaceFlag(const FeatureSwitch* switches, int32_t face)
{
    if (!switches || face < 0)
        return 0;
    return switches[face];
}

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

void beautyGetFaceLandmarks(const BeautyEngine* e, int32_t face, int32_t* points, int32_t* count, FaceBox* box)
{
    if (!e || face < 0 || face >= BEAUTY_MAX_FACES)
        return;
    const LandmarkSet& set = e->sets[face];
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

EngineStatus beautyCopyFaces(BeautyEngine* e, const BeautyEngine* src)
{
    if (!e || !src)
        return ENGINE_ERR_NULL_ARG;
    if (e == src)
        return ENGINE_OK;
    std::memcpy(e->rollAngles, src->rollAngles, sizeof e->rollAngles);
    std::memcpy(e->boxes, src->boxes, sizeof e->boxes);
    e->faceCount = src->faceCount;
    std::memcpy(e->sets, src->sets, sizeof e->sets);
    e->tracking = src->tracking;
    return ENGINE_OK;
}
