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

// --- plane and shape tools off the alignment road ----------------------------------
// Headers over a caller's block of w x h samples of one or four bytes; the
// sample pointer, or null for a null header or block or sizes below 1.
uint8_t* lmImageWrap8(LandmarkPlane* plane, int32_t w, int32_t h, void* block);
int32_t* lmImageWrap32(LandmarkPlane* plane, int32_t w, int32_t h, void* block);
// Frees *block and clears the pointer.
void lmFreeClear(memCtx ctx, void** block);
// Bilinear resize between f32 planes (positions i * src / dst, neighbours
// clamped to the last column and row); nearest resize between byte planes
// (positions floor(i * src / dst + 0.5)). 0, or -1 for bad planes.
int32_t lmResizeBilinear(LandmarkPlane* dst, const LandmarkPlane* src);
int32_t lmResizeNearest(LandmarkPlane* dst, const LandmarkPlane* src);
// One pass of an odd integer kernel of n taps divided by its sum over a byte
// plane into another of the same size; dst is cleared first and its (n-1)/2
// border columns (or rows, vertical) stay 0. -1 bad kernel, -2 bad source,
// -3 bad destination.
int32_t lmFilter1D(LandmarkPlane* dst, const LandmarkPlane* src, const int32_t* kernel, int32_t n, int32_t vertical);
// Horizontal then vertical pass through a temporary plane; a bad argument is
// also reported on the console. -4 when the temporary plane cannot be had.
int32_t lmFilter2D(memCtx ctx, LandmarkPlane* dst, const LandmarkPlane* src, const int32_t* kernel, int32_t n);
// Mode 1 the 3x3 mean, 2 the 3x3 median, 3 the kernel 1, 8, 1 both ways;
// border samples 0. 7 for bad planes, 1 for another mode.
int32_t lmFilter3x3(LandmarkPlane* dst, const LandmarkPlane* src, int32_t mode);
// Copies the dst-sized window of src at (x0, y0), 0 outside src.
int32_t lmClipImage(LandmarkPlane* dst, const LandmarkPlane* src, int32_t x0, int32_t y0);
// Luma (306 R + 601 G + 117 B) >> 10 of a 0x201 image into a byte plane of its
// size; -2 for another format, -1 for bad arguments.
int32_t lmBgrToGrey(LandmarkPlane* dst, const LandmarkImage* image);
// The descriptor patch (x, y, patch, patch) of a point; 1, or 0 (rect
// untouched) when the point lies outside the plane.
int32_t lmPatchRect(float x, float y, int32_t patch, const LandmarkPlane* plane, int32_t rect[4]);
// -2 bad input; -1 when 2v < table[0]; else i with table[i] <= 2v < table[i+1],
// n - 1 when none.
int32_t lmFindInterval(int32_t v, const int32_t* table, int32_t n);
// lmRegress after checking its arguments: 0, or -1.
int32_t lmRegressChecked(const int16_t* W, const int32_t* f, int32_t* out, int32_t rows, int32_t cols,
                         int32_t fcols);
// Mean point (out[0], out[1]) and x and y extents (out[2], out[3]) of K >= 4 points.
int32_t lmShapeCentre(const float* shape, int32_t K, float out[4]);
// The corners of box (x, y, w, h) mapped by m, written as the corners of
// smallest y, largest x, largest y and the remaining one.
int32_t lmBoxCorners(const int32_t box[4], const LandmarkAffine* m, float out[8]);
// out[v] = dot(shape, basis vector v) for the 2 * pairs vectors of 2K values.
int32_t lmProjectShape(const float* shape, int32_t K, const float* basis, int32_t pairs, float* out);
// A 34-point shape reduced to 24 points, or a 24-point one copied; -1 otherwise.
int32_t lmConvertShape(const float* in, int32_t K, float* out);
// The 39 mean points mapped by the similarity that fits the five reference
// points onto the first five points of shape; -1 for bad input or no fit.
int32_t lmShapeFrom5(const LandmarkPoint* shape, int32_t K, LandmarkPoint out[39]);
// Zero a 7-sample band across an i32 plane along a segment (rows y-2..y+4 for
// flat segments, columns x-2..x+4 for steep ones, only where the band fits),
// or along the four sides of a quadrilateral (x, y pairs).
int32_t lmClearSegment(LandmarkPlane* plane, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int32_t lmClearQuad(LandmarkPlane* plane, const int32_t corners[8]);
// Zero the samples above 40 from `row` down; above 25 in columns x0..x1, or
// in the rectangle (x, y, w, h).
int32_t lmClearAbove40(LandmarkPlane* plane, int32_t row);
int32_t lmClearColumns25(LandmarkPlane* plane, int32_t x0, int32_t x1);
int32_t lmClearRect25(LandmarkPlane* plane, const int32_t rect[4]);
