#include "IQFaceEngine.h"

#include "engine_core.h"

float faceAngleForCode(int code)
{
    static const float angles[12] = {0, 90, 270, 180, 30, 60, 120, 150, 210, 240, 300, 330};
    return code >= 1 && code <= 12 ? angles[code - 1] : 0.0f;
}

IQFaceList detectFaces(OffscreenImage* /*image*/)
{
    return IQFaceList();
}

bool IQFaceSalonParameters::isDefault() const
{
    return !spotRemoval && !underEyeLighten && soften == 0 && whiten == 0 && retouchStrength == 0 &&
           retouchLevel == 45 && tintAmount == 0 && mouthWhiten == 0 && eyeSmooth == 0 && warp1 == 0 &&
           warp2 == 0 && warp3 == 0 && warp4 == 0 && warp5 == 0;
}

IQFaceEngine::IQFaceEngine(const IQFaceList& faces)
    : faces_(faces), params_(faces.size()),
      // The portrait engine is not part of the program yet.
      createStatus_(ENGINE_ERR_NULL_HANDLE)
{
}

IQFaceEngine::~IQFaceEngine() = default;

void IQFaceEngine::setParameters(const IQFaceSalonParameters& p, int face)
{
    QMutexLocker lock(&paramLock_);
    if (face < 0 || face >= static_cast<int>(params_.size()))
        return;
    params_[static_cast<size_t>(face)] = p;
}

IQFaceSalonParameters IQFaceEngine::parameters(int face) const
{
    QMutexLocker lock(&paramLock_);
    if (face < 0 || face >= static_cast<int>(params_.size()))
        return IQFaceSalonParameters();
    return params_[static_cast<size_t>(face)];
}

int IQFaceEngine::analyzeFaces(const OffscreenImage* /*image*/)
{
    return 2;
}

int IQFaceEngine::process(const OffscreenImage* /*src*/, OffscreenImage* /*dst*/)
{
    if (faces_.empty())
        return ENGINE_ERR_NO_FACES;
    return createStatus_;
}
