// Landmark aligner internals: the model record, work planes, and the crop,
// feature, regression and shape routines the per-face alignment is built from.
// Private to Engine/face (and its tests).
#pragma once

#include <cstdint>

#include "face_align.h"

// A work plane: samples of 1, 2 or 4 bytes follow the header in one block.
struct LandmarkPlane {
    int32_t width;
    int32_t height;
    void* data;
    int32_t capacity;   // samples the block holds (planes are never reallocated)
    int32_t sampleBytes;
};

// x' = m0*x + m1*y + m2, y' = m3*x + m4*y + m5.
struct LandmarkAffine {
    float m[6];
};

constexpr int32_t LM_MAX_POINTS = 39;
constexpr int32_t LM_DESCRIPTOR = 72;
constexpr int32_t LM_MAX_FEATURES = LM_DESCRIPTOR * LM_MAX_POINTS + 1;  // 2809
constexpr int32_t LM_MAX_FRAME = 200;

struct LandmarkModel {
    int32_t frameSize;
    int32_t stageCount;
    int32_t featureLength;
    int32_t pointCount;
    int32_t descriptorLength;
    int32_t patchSize;
    int32_t hasPrevious;
    float score;
    float angle;
    int32_t crop[4];
    LandmarkPlane* frame;
    LandmarkPlane* frameSpare;
    LandmarkPlane* magnitude;
    LandmarkPlane* orientation;
    const int16_t* stages[LM_STAGES + 1];   // the installed set
    const int16_t* trackStages[LM_STAGES];  // 39 points: the set used when a previous shape is known
    int32_t* features;
    int32_t* descriptorScratch;
    float* delta;
    int32_t* rawDelta;
    const int32_t* scoreWeights;
    const uint16_t* orientationTable;
    float* meanShapes;          // 4 rotations x K points (x, y)
    float* imageShape;
    float* frameShape;
    float* previousImageShape;
    float* initialShape;
    float* uprightShape;
    LandmarkAffine* affine;
    int32_t mode;               // 0 ten points, 1 thirty-nine points, 2 five points
    TaskPool* pool;             // made on first use by the tracking road
    const LandmarkTableSet* tables;
};

// One face for the task pool.
struct LandmarkTask {
    memCtx ctx;
    LandmarkModel* model;
    const LandmarkImage* image;
    int32_t box[4];
    int32_t code;
    int32_t mode;
    int32_t result;
    LandmarkPoint* points;
};

// --- constant tables ---------------------------------------------------------
// Mean shapes in frame pixels (x, y): 39 points (frame 200), 10 (frame 100), 5 (frame 200).
extern const float kLmMean39[2 * 39];
extern const float kLmMean10[2 * 10];
extern const float kLmMean5[2 * 5];
extern const float kLmYawWeights[2 * 24];
// Built once, shared read-only: u16 [65536] magnitudes by abs(gy) + 256*abs(gx),
// u16 [256 * 511] angles by 511*abs(gy) + gx + 255.
const uint16_t* lmMagnitudeTable();
const uint16_t* lmAngleTable();
// (bin, weight) per orientation 0..359.
const int8_t* lmBinTable();
extern const int8_t kLmBinWrap[10];
// (cell, weight) per patch position; S the weight total. Null for other patches.
const int8_t* lmCellTable(int32_t patch, int32_t* S);

// --- models -----------------------------------------------------------------
LandmarkModel* lmModelCreate(memCtx ctx);
LandmarkModel* lmModelCreateWithTables(memCtx ctx, const LandmarkTableSet* tables);
void lmModelFree(memCtx ctx, LandmarkModel** model);
int32_t lmSetMode(LandmarkModel* model, int32_t mode);
int32_t lmSetModeChecked(LandmarkModel* model, int32_t mode);
void lmFaceTask(void* task);
void lmAssignFaces(const FaceBoxList* faces, LandmarkAligner* aligner, int32_t* assignment);
int32_t lmBoxesMatch(const int32_t a[4], const int32_t b[4]);
int32_t lmShapeBox(const float* shape, int32_t K, int32_t box[4]);
int32_t lmAlign39(memCtx ctx, LandmarkModel* model, const LandmarkImage* image, const int32_t* box, int32_t code,
                  int32_t mode, LandmarkPoint* points);
int32_t lmAlign10(memCtx ctx, LandmarkModel* model, const LandmarkImage* image, const int32_t* box, int32_t code,
                  int32_t mode, LandmarkPoint* points);
int32_t lmAlign5(memCtx ctx, LandmarkModel* model, const LandmarkImage* image, const int32_t* box, int32_t code,
                 int32_t mode, LandmarkPoint* points);

// --- planes -----------------------------------------------------------------
// kind 1: two-byte samples; 2, 3: four-byte; others one byte. Null for w < 1,
// h < 1, kind < 0 or no memory. Samples zeroed.
LandmarkPlane* lmImageCreate(memCtx ctx, int32_t w, int32_t h, int32_t kind);
void lmImageFree(memCtx ctx, LandmarkPlane* plane);

// --- crop, features, regression ----------------------------------------------
int32_t lmCropFace(LandmarkPlane* frame, const LandmarkImage* image, const int32_t box[4], int32_t frameSize,
                   int32_t crop[4], float* scale, int32_t usePrevious, int32_t code, int32_t valid[4]);
void lmGradients(const LandmarkPlane* frame, LandmarkPlane* magnitude, LandmarkPlane* orientation,
                 const uint16_t* angleTable);
int32_t lmDescribePoints(const float* points, int32_t n, int32_t patch, const LandmarkPlane* magnitude,
                         const LandmarkPlane* orientation, int32_t* features, int32_t* scratch);
int32_t lmDescriptor(float x, float y, int32_t patch, const LandmarkPlane* magnitude,
                     const LandmarkPlane* orientation, int32_t out[72]);
int32_t lmHistogram(const LandmarkPlane* orientation, const LandmarkPlane* magnitude, const int8_t* cells,
                    int32_t S, const int32_t rect[4], int32_t out[72]);
void lmNormalizeDescriptor(int32_t* v, int32_t n);
void lmApplyStage(const int16_t* table, const int32_t* features, int32_t* delta, int32_t K);
void lmRegress(const int16_t* W, const int32_t* f, int32_t* out, int32_t rows, int32_t cols, int32_t fcols);
int32_t lmScore(const int32_t* features, const int32_t* weights, int32_t n, float* out);

// --- shape geometry ------------------------------------------------------------
void lmCopyPoints(float* dst, const float* src, int32_t K);
int32_t lmSubtractShape(float* a, const float* b, int32_t K);
int32_t lmFrameToImage(const float* frame, float* image, int32_t K, int32_t ox, int32_t oy, float scale);
int32_t lmImageToFrame(const float* image, float* frame, int32_t K, int32_t ox, int32_t oy, float scale);
int32_t lmApplyAffine(float* out, const float* in, int32_t K, const LandmarkAffine* a);
int32_t lmRotationMatrix(float angle, int32_t w, int32_t h, LandmarkAffine* out);
int32_t lmWarpRotate(LandmarkPlane* dst, const LandmarkPlane* src, const LandmarkAffine* a);
int32_t lmRotateImage(LandmarkPlane* dst, const LandmarkPlane* src, int32_t code);
int32_t lmRotatePoints(float* dst, const float* src, int32_t K, int32_t W, int32_t H, int32_t mode);
int32_t lmShapeAngle(const float* shape, int32_t K, float* angle);
float lmYawScore(const float* points, int32_t n);
// Whole-pixel horizontal shift (-6..6) of the 39-point start shape for the yaw
// of an upright shape, from the yaw score of points 7, 9, ..., 21 and 23..38;
// 0 when the face looks straight on. The trainer starts its frames the same way.
int32_t lmYawShift(const float* upright);
// Similarity (a, b, tx, ty) mapping source onto target over points first..last:
// x' = a*x - b*y + tx, y' = b*x + a*y + ty. weights and mask may be null.
void lmFitSimilarity(const float* target, const float* source, const float* weights, const int32_t* mask,
                     float out[4], int32_t first, int32_t last);
int32_t lmShapeToBox(const float* shape, const float* mean, int32_t K, int32_t w, int32_t h, int32_t box[4]);
int32_t lmRefitShape(float* shape, const float* reference, int32_t K, const int32_t* weights);
int32_t lmSmoothTemporal(const float* previous, const float* current, int32_t K, float* out, float s);
int32_t lmFixMouth(float* shape, int32_t K);
int32_t lmClampPoints(LandmarkPoint* points, int32_t K, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax);
int32_t lmPointsAny(const LandmarkPoint* points, int32_t K);
