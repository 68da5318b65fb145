#include "IQFaceEngine.h"

#include "engine_core.h"
#include "face.h"

static constexpr int32_t kMaxFaces = 32;

float faceAngleForCode(int code)
{
    static const float angles[12] = {0, 90, 270, 180, 30, 60, 120, 150, 210, 240, 300, 330};
    return code >= 1 && code <= 12 ? angles[code - 1] : 0.0f;
}

IQFaceList detectFaces(OffscreenImage* image)
{
    IQFaceDetector detector;
    return detector.detect(image);
}

IQFaceDetector::~IQFaceDetector()
{
    faceDetectorDestroy(nullptr, detector_);
}

IQFaceList IQFaceDetector::detect(OffscreenImage* image, std::vector<int>* codes)
{
    IQFaceList faces;
    if (!image)
        return faces;
    if (!detector_) {
        // Upright first, then turned a quarter either way; the working image
        // is at most 640 pixels on its longer side; up to 32 faces.
        FaceDetector* det = nullptr;
        if (faceDetectorCreate(nullptr, &det, 2, 32, kMaxFaces) != FACE_DET_OK) {
            faceDetectorDestroy(nullptr, det);
            return faces;
        }
        detector_ = det;
    }
    FaceBox boxes[kMaxFaces];
    int32_t faceCodes[kMaxFaces];
    FaceBoxList list{boxes, 0, faceCodes};
    const int32_t width = image->width, height = image->height;
    const int32_t status = faceDetectorDetect(nullptr, detector_, image, 1, &list, nullptr, nullptr, nullptr, nullptr);
    image->width = width;
    image->height = height;
    if (status != FACE_DET_OK)
        return faces;
    for (int32_t i = 0; i < list.count && i < kMaxFaces; ++i) {
        auto face = std::make_shared<IQFace>();
        face->rect = QRect(QPoint(boxes[i].left, boxes[i].top), QPoint(boxes[i].right, boxes[i].bottom));
        face->angle = faceAngleForCode(faceCodes[i]);
        faces.push_back(face);
        if (codes)
            codes->push_back(faceCodes[i]);
    }
    return faces;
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
    std::lock_guard<std::mutex> lock(paramLock_);
    if (face < 0 || face >= static_cast<int>(params_.size()))
        return;
    params_[static_cast<size_t>(face)] = p;
}

IQFaceSalonParameters IQFaceEngine::parameters(int face) const
{
    std::lock_guard<std::mutex> lock(paramLock_);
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
