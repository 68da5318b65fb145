// Faces found in the loaded photo, the Portrait tab's per-face settings and
// the portrait wrapper that holds them.
#pragma once

#include <QColor>
#include <QImage>
#include <mutex>
#include <QRect>

#include <memory>
#include <vector>

struct OffscreenImage;
struct BeautyEngine;
struct BeautySettings;

// One detected face, shared between the controller's face list and the
// portrait wrapper.
struct IQFace {
    QRect rect;          // in image pixels; null until set
    float angle = 0.0f;  // roll in degrees
    QImage thumbnail;    // the part of the photo under rect
    int reserved = 0;
};

using IQFaceList = std::vector<std::shared_ptr<IQFace>>;

// Roll angle in degrees of a detector orientation code 1..12; 0 for any other.
float faceAngleForCode(int code);

struct FaceDetector;

// Finds the faces in a loaded photo, in the detector's order, with a
// detector made for this call. The record's width and height are the same
// afterwards. Any detector failure finds no face.
IQFaceList detectFaces(OffscreenImage* image);

// One face detector kept across photos: made and prepared on the first
// detection, reused for every later one (a controller holds one).
class IQFaceDetector {
public:
    IQFaceDetector() = default;
    ~IQFaceDetector();
    IQFaceDetector(const IQFaceDetector&) = delete;
    IQFaceDetector& operator=(const IQFaceDetector&) = delete;

    // As detectFaces. When codes is given it receives the orientation code
    // (1..12) of each face, in the same order.
    IQFaceList detect(OffscreenImage* image, std::vector<int>* codes = nullptr);

private:
    FaceDetector* detector_ = nullptr;
};

// The portrait settings of one face.
struct IQFaceSalonParameters {
    bool spotRemoval = false;
    bool underEyeLighten = false;
    int32_t soften = 0;
    int32_t whiten = 0;
    int32_t retouchStrength = 0;
    int32_t retouchLevel = 45;
    int32_t tintAmount = 0;
    QColor tintColor = Qt::white;
    int32_t mouthWhiten = 0;
    int32_t eyeSmooth = 0;
    int32_t warp1 = 0;
    int32_t warp2 = 0;
    int32_t warp3 = 0;
    int32_t warp4 = 0;
    int32_t warp5 = 0;

    // The tint colour is not compared.
    bool isDefault() const;
};

class IQFaceEngine {
public:
    // Copies the face list and gives every face the default settings.
    explicit IQFaceEngine(const IQFaceList& faces);
    ~IQFaceEngine();
    IQFaceEngine(const IQFaceEngine&) = delete;
    IQFaceEngine& operator=(const IQFaceEngine&) = delete;

    const IQFaceList& faces() const { return faces_; }
    int faceCount() const { return static_cast<int>(faces_.size()); }

    // Copies p into the settings of that face for the next run, each amount
    // clamped to 0..100; ignored for an index outside the faces. Safe to call
    // while a run is going.
    void setParameters(const IQFaceSalonParameters& p, int face);
    IQFaceSalonParameters parameters(int face) const;
    // The settings of every face as they stand now.
    std::vector<IQFaceSalonParameters> allParameters() const;

    // Prepares the faces on the image: 2 when there is no face or no
    // portrait engine.
    int analyzeFaces(const OffscreenImage* image);
    // Retouches src into dst. Without faces ENGINE_ERR_NO_FACES and dst is not
    // written; without a portrait engine the reason it could not be made.
    int process(const OffscreenImage* src, OffscreenImage* dst);
    // The same with the given settings of every face (allParameters() taken
    // earlier) instead of those in force; null: those in force.
    int process(const OffscreenImage* src, OffscreenImage* dst, const std::vector<IQFaceSalonParameters>* settings);

    // Whether the portrait engine was made, and the status of its creation.
    bool hasHandle() const { return engine_ != nullptr; }
    int createStatus() const { return createStatus_; }

    // Writes the engine settings of face `face` from p into a zeroed block:
    // the switch byte of that face and the amounts of every section the
    // Portrait tab drives, each clamped to 0..100 (brightening, tone and the
    // unused section stay 0).
    static void fillSettings(const IQFaceSalonParameters& p, int face, BeautySettings* block);

private:
    IQFaceList faces_;
    mutable std::mutex paramLock_;
    std::vector<IQFaceSalonParameters> params_;
    BeautyEngine* engine_ = nullptr;
    int createStatus_ = 0;
};
