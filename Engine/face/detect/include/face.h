// Face analysis: the face detector (and, in face_align.h, the landmark
// aligner). The one header the bridge and the face tools include. Qt-free.
//
// The detector finds upright and turned faces in one image and returns boxes
// (left, top, right, bottom inclusive, image pixels) with a FaceOrientationCode
// each. Its functions return small positive codes (FACE_DET_*), not
// EngineStatus values.
#pragma once

#include <cstdint>

#include "engine_core.h"

// Result codes of the face detector.
constexpr int32_t FACE_DET_OK = 0;
constexpr int32_t FACE_DET_MODEL_FAILED = 1;  // a cascade could not be built from its model
constexpr int32_t FACE_DET_BAD_ARGUMENT = 2;
constexpr int32_t FACE_DET_NO_MEMORY = 4;     // also: no detector

// Opaque detector handle.
struct FaceDetector;

// Abort callback of a detection: called as cb(0, arg) after each candidate
// that verification rejects; a non-zero result ends that verification round.
typedef int32_t (*FaceDetectAbortFn)(int32_t reserved, void* arg);

// Makes a detector. orientationMode 1..6 (other values 1; the program uses 2:
// upright, then 90 and 270 degrees until faces are found); scale sets the
// working size (the longer side is reduced to 20 x scale pixels, 640 for 32);
// maxFaces is the capacity of the caller's lists. 0 and *out set; 2 for a bad
// argument; 4 out of memory; 1 when a built-in model cannot be built. On
// failure *out is left as it was.
int32_t faceDetectorCreate(memCtx ctx, FaceDetector** out, int32_t orientationMode, int32_t scale,
                           int32_t maxFaces);

// Finds the faces of `image` (formats 0x501 packed Y0 U Y1 V; 0x601, 0x603
// three-plane 4:2:0 / 4:2:2; 0x701 luma only). The image's width and height
// are rounded down to even numbers in place first. scanFlag 1 adds the second
// sweep over a contrast-enhanced plane made from the luma (packed and
// three-plane input; luma-only input skips it). Writes count, boxes and codes of `out`,
// whose arrays hold maxFaces entries. An image more than 7 times wider than
// high (or higher than wide) is refused: 0 with out->count set to 0.
// 0 success; 2 a null argument, a null plane or a pitch shorter than its row
// (count 0); 4 a null detector or no memory for the scan (count 0). cb, cbArg, extra1 and extra2 may be null.
int32_t faceDetectorDetect(memCtx ctx, FaceDetector* det, OffscreenImage* image, int32_t scanFlag,
                           FaceBoxList* out, FaceDetectAbortFn cb, void* cbArg, void* extra1, void* extra2);

// Frees the detector and everything it holds; null does nothing.
void faceDetectorDestroy(memCtx ctx, FaceDetector* det);

// Settings the program does not change (each refuses a null handle with 2).
// Verification order: 0 best score first, 1 nearest the image centre, 2 largest.
int32_t faceDetectorSetRankMode(FaceDetector* det, int32_t mode);
// Orientation mode 2..5; other values give 3.
int32_t faceDetectorSetOrientationMode(FaceDetector* det, int32_t mode);
// Most faces reported: 1 <= value < maxFaces, otherwise maxFaces.
int32_t faceDetectorSetMaxOutput(FaceDetector* det, int32_t value);
// Stored, unused: 2 when count < 1 or offset outside -2..2.
int32_t faceDetectorSetParams(FaceDetector* det, int32_t count, int32_t offset);

// Forwarder of faceDetectorSetRankMode; and three checks that report 0 for
// any detector (2 for a null handle).
int32_t faceDetectorSetRankModeAlias(FaceDetector* det, int32_t mode);
int32_t faceDetectorCheck(FaceDetector* det);
int32_t faceDetectorCheckAlias(FaceDetector* det);
int32_t faceDetectorCheckCopy(FaceDetector* det);

// Five-class head-orientation classifier over a 20 x 20 window of an 8-bit
// plane at (x, y) = position & 0xffffffff, position >> 32: 30 weighted pixel
// comparisons per class; the best-scoring class 0..4 (0 when none scores
// above 0).
int32_t faceOrientationClass(const uint8_t* plane, int64_t position, int32_t stride);
