/*
 * Finds the faces in a photo and retouches them with settings kept per face. Detection turns the
 * detector's boxes and angle codes into a list of faces; an IQFaceEngine built from that list
 * holds one settings entry per face, matched by index. A portrait run calls analyzeFaces on the
 * source, then process on the same source, which turns the settings into one engine block per face
 * and renders into dst. The settings may be changed from another thread during a run: paramLock_
 * guards them, and process works on a copy.
 */
#include "IQFaceEngine.h"

#include "engine_core.h"
#include "face.h"
#include "beauty.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static constexpr int32_t kMaxFaces = 32;

// The codes are 1-based and not in order of angle: code 2 gives 90, code 3 gives 270, code 4 gives
// 180. A code outside 1..12 counts as upright, like code 1.
float faceAngleForCode(int code)
{
    static const float angles[12] = {0, 90, 270, 180, 30, 60, 120, 150, 210, 240, 300, 330};
    return code >= 1 && code <= 12 ? angles[code - 1] : 0.0f;
}

IQFaceList detectFaces(OffscreenImage* image)
{
    // The detector lives for this one call, so each call pays for creating it. For several images,
    // keep an IQFaceDetector and call detect on it.
    IQFaceDetector detector;
    return detector.detect(image);
}

IQFaceDetector::~IQFaceDetector()
{
    faceDetectorDestroy(nullptr, detector_);
}

// An empty list means no image, a detector that could not be made, a failed detection or no face
// found; the caller cannot tell these apart. Codes are appended without clearing, so they line up
// with the returned faces only if the vector came in empty.
IQFaceList IQFaceDetector::detect(OffscreenImage* image, std::vector<int>* codes)
{
    IQFaceList faces;
    if (!image)
        return faces;
    // Made on the first call and kept for later ones. After a failed creation detector_ stays
    // null, so the next call tries again.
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
    // The size is put back after the call, on failure too, because the caller goes on using this
    // record.
    const int32_t width = image->width, height = image->height;
    const int32_t status = faceDetectorDetect(nullptr, detector_, image, 1, &list, nullptr, nullptr, nullptr, nullptr);
    image->width = width;
    image->height = height;
    if (status != FACE_DET_OK)
        return faces;
    for (int32_t i = 0; i < list.count && i < kMaxFaces; ++i) {
        auto face = std::make_shared<IQFace>();
        // Both corners belong to the box, as QRect counts them: left 10 and right 19 give a width
        // of 10, and right() returns 19 again when analyzeFaces reads it back.
        face->rect = QRect(QPoint(boxes[i].left, boxes[i].top), QPoint(boxes[i].right, boxes[i].bottom));
        face->angle = faceAngleForCode(faceCodes[i]);
        faces.push_back(face);
        if (codes)
            codes->push_back(faceCodes[i]);
    }
    return faces;
}

// Every amount of the portrait settings is a level 0..100, as the Portrait
// tab's sliders write them; the engine's features are made for that range (a
// tint of 1000 turns a face red), so nothing outside it is passed on.
static IQFaceSalonParameters withinRange(IQFaceSalonParameters p)
{
    for (int32_t* v : {&p.soften, &p.whiten, &p.retouchStrength, &p.retouchLevel, &p.tintAmount, &p.mouthWhiten,
                       &p.eyeSmooth, &p.warp1, &p.warp2, &p.warp3, &p.warp4, &p.warp5})
        *v = std::clamp<int32_t>(*v, 0, 100);
    return p;
}

// The neutral retouchLevel is 45, not 0, so moving it counts as a change even while
// retouchStrength is 0. The tint colour is not compared: with tintAmount 0, any colour still
// counts as default.
bool IQFaceSalonParameters::isDefault() const
{
    return !spotRemoval && !underEyeLighten && soften == 0 && whiten == 0 && retouchStrength == 0 &&
           retouchLevel == 45 && tintAmount == 0 && mouthWhiten == 0 && eyeSmooth == 0 && warp1 == 0 &&
           warp2 == 0 && warp3 == 0 && warp4 == 0 && warp5 == 0;
}

IQFaceEngine::IQFaceEngine(const IQFaceList& faces) : faces_(faces), params_(faces.size())
{
    BeautyEngine* engine = nullptr;
    createStatus_ = beautyCreate(nullptr, nullptr, &engine);
    if (createStatus_ != 0) {
        // A partly made engine is released; its status is what a run reports.
        (void)beautyDestroy(engine);
        engine = nullptr;
    } else if (!engine) {
        // A creation that reports success but yields no engine gets an error status here;
        // otherwise process would return 0 without having rendered.
        createStatus_ = ENGINE_ERR_NULL_HANDLE;
    }
    engine_ = engine;
}

IQFaceEngine::~IQFaceEngine()
{
    (void)beautyDestroy(engine_);
}

void IQFaceEngine::setParameters(const IQFaceSalonParameters& p, int face)
{
    std::lock_guard<std::mutex> lock(paramLock_);
    // The number of entries is fixed by the face list given at construction; a setting for any
    // other index is dropped.
    if (face < 0 || face >= static_cast<int>(params_.size()))
        return;
    params_[static_cast<size_t>(face)] = withinRange(p);
}

IQFaceSalonParameters IQFaceEngine::parameters(int face) const
{
    std::lock_guard<std::mutex> lock(paramLock_);
    if (face < 0 || face >= static_cast<int>(params_.size()))
        return IQFaceSalonParameters();
    return params_[static_cast<size_t>(face)];
}

int IQFaceEngine::analyzeFaces(const OffscreenImage* image)
{
    if (faces_.empty() || !engine_)
        return 2;
    BeautyFaceList list;
    std::memset(&list, 0, sizeof list);
    // Faces past the engine's limit are left out. The order is kept, so index i here is the same
    // face as entry i of the settings.
    const int count = std::min(static_cast<int>(faces_.size()), static_cast<int>(BEAUTY_MAX_FACES));
    list.count = count;
    for (int i = 0; i < count; ++i) {
        const IQFace& face = *faces_[static_cast<size_t>(i)];
        list.box[i] = FaceBox{face.rect.left(), face.rect.top(), face.rect.right(), face.rect.bottom()};
        // Truncated towards zero; an angle outside the int range is no
        // detector angle and counts as upright.
        const float a = face.angle;
        // The range test comes before the cast because converting a float that does not fit an int
        // is undefined in C++; 1e9 lies below the int32_t limit of about 2.1e9.
        list.rollAngle[i] = std::isfinite(a) && std::fabs(a) < 1e9f ? static_cast<int32_t>(a) : 0;
    }
    return beautyAnalyzeFaces(engine_, image, &list, nullptr, nullptr, nullptr, BEAUTY_SKIN_MASKER);
}

void IQFaceEngine::fillSettings(const IQFaceSalonParameters& given, int face, BeautySettings* block)
{
    if (!block || face < 0 || face >= BEAUTY_MAX_FACES)
        return;
    // Clamped again because process may be given a list that never went through setParameters.
    const IQFaceSalonParameters p = withinRange(given);
    // The values are written even when the feature is off. The warp numbers of settings and
    // sections differ: warp1 goes to section WARP5, warp3 to WARP4, warp4 to WARP1 and warp5 to
    // WARP3.
    auto set = [&](int32_t section, bool on, int32_t v0, int32_t v1 = 0) {
        BeautySettingsSection& s = block->section[section];
        beautySetFaceFlag(s.flag, on ? FEATURE_ON : FEATURE_OFF, face);
        s.value[0] = v0;
        s.value[1] = v1;
    };
    set(BEAUTY_SECTION_SPOTS, p.spotRemoval, 0);
    set(BEAUTY_SECTION_EYE_BRIGHTEN, p.underEyeLighten, 0);
    set(BEAUTY_SECTION_SMOOTH, true, p.soften);
    set(BEAUTY_SECTION_WHITEN, true, p.whiten);
    set(BEAUTY_SECTION_REGION, true, p.retouchStrength, p.retouchLevel);
    // The tint colour goes in packed R | G << 8 | B << 16.
    const QColor c = p.tintColor.toRgb();
    // Red 255, green 128, blue 0 gives 255 + 32768 + 0 = 33023.
    const int32_t colour = c.red() + 256 * c.green() + 65536 * c.blue();
    set(BEAUTY_SECTION_TINT, true, colour, p.tintAmount);
    set(BEAUTY_SECTION_MOUTH_WHITEN, true, p.mouthWhiten);
    set(BEAUTY_SECTION_EYE_SMOOTH, true, p.eyeSmooth);
    set(BEAUTY_SECTION_WARP5, true, p.warp1);
    set(BEAUTY_SECTION_WARP2, p.warp2 >= 1, p.warp2);
    set(BEAUTY_SECTION_WARP4, p.warp3 >= 1, p.warp3);
    set(BEAUTY_SECTION_WARP1, p.warp4 >= 1, p.warp4);
    set(BEAUTY_SECTION_WARP3, true, p.warp5);
}

std::vector<IQFaceSalonParameters> IQFaceEngine::allParameters() const
{
    std::lock_guard<std::mutex> lock(paramLock_);
    return params_;
}

int IQFaceEngine::process(const OffscreenImage* src, OffscreenImage* dst)
{
    return process(src, dst, nullptr);
}

int IQFaceEngine::process(const OffscreenImage* src, OffscreenImage* dst,
                          const std::vector<IQFaceSalonParameters>* settings)
{
    // Tested before the engine, so a photo without faces reports that even when the engine could
    // not be made.
    if (faces_.empty())
        return ENGINE_ERR_NO_FACES;
    if (!engine_)
        return createStatus_;
    // The lock is held just for the copy inside allParameters, so setParameters does not wait for
    // the render.
    const std::vector<IQFaceSalonParameters> params = settings ? *settings : allParameters();
    std::vector<BeautySettings> blocks(params.size());
    if (!blocks.empty())
        std::memset(blocks.data(), 0, sizeof(BeautySettings) * blocks.size());
    // For an index of BEAUTY_MAX_FACES or more fillSettings returns at once, and that block stays
    // all zero.
    for (size_t i = 0; i < params.size(); ++i)
        fillSettings(params[i], static_cast<int>(i), &blocks[i]);
    return beautyProcess(engine_, src, blocks.data(), nullptr, nullptr, dst, nullptr, nullptr);
}
