// Records and internal routines shared by the face-part edit sources.
#pragma once

#include <cstdint>

#include "reshape.h"

// Rectangle with exclusive right and bottom edges.
struct WarpRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct WarpRegionList {
    WarpRect* rects; // room for 3 entries
    int32_t count;
};

struct RadialWarpSetup;
// Replaces (u, v) by the normalised source position of the target (u, v).
typedef void (*WarpProfileFn)(int32_t r2, int32_t* u, int32_t* v, RadialWarpSetup* setup);

// Per-face record of the radial edits (types 0 to 2).
struct RadialWarpSetup {
    int32_t kx;
    int32_t ky;
    int32_t stepX;
    int32_t stepY;
    int32_t halfWidthQ15;
    int32_t halfHeightQ15;
    int32_t imageWidth;
    int32_t imageHeight;
    int32_t grown;       // mirror selector of the callback kernels (1: left/right)
    WarpRect faceBox;
    int32_t orientation; // FaceOrientationCode 1..4
    LandmarkPoint keyPoints[12];
    WarpProfileFn profile;
};

struct WarpAnchor {
    LandmarkPoint from;
    LandmarkPoint to;
    WarpAnchor* next;
};

struct WarpSegmentPair {
    LandmarkPoint fromStart;
    LandmarkPoint fromEnd;
    LandmarkPoint toStart;
    LandmarkPoint toEnd;
    WarpSegmentPair* next;
};

struct WarpPart {
    WarpRect rect;
    WarpAnchor* anchors;
    WarpSegmentPair* segments;
    WarpPart* next;
};

// Per-face record of the field edits (types 3 to 5).
struct WarpRegion {
    LandmarkPoint* keyPoints; // valid during the per-face set-up only
    int32_t keyPointCount;
    int32_t eyeMouthDistance;
    int32_t mouthLift;
    int32_t mouthLiftCopy;
    WarpRect clip;
    WarpPart* parts;
    int32_t strengthQ15;
};

// Planes and sizes handed to the field warp and the nose shading.
struct WarpPlaneBinding {
    WarpRect bounds;
    WarpRect boundsQ15;
    int32_t widthQ15;
    int32_t heightQ15;
    int32_t shadeStrength;
    int32_t shadeBlurBase;
    int32_t frameWidth;
    int32_t frameHeight;
    uint32_t format;
    int32_t offsetX;
    int32_t offsetY;
    int32_t dstWidth;
    int32_t dstHeight;
    uint8_t* src[3];
    int32_t srcPitch[3];
    uint8_t* dst[3];
    int32_t dstPitch[3];
};

struct FaceWarp {
    int32_t width;
    int32_t height;
    uint32_t format;
    int32_t planeMode;
    int32_t warpType;
    int32_t strength;
    int32_t secondStrength;
    WarpRegionList* regions;
    int32_t orientationAngle;
    int32_t roll;
    int32_t frameWidth;
    int32_t frameHeight;
    RadialWarpSetup* radial;
    WarpRegion* field;
    WarpPlaneBinding* binding;
};

// ---- fixed-point toolkit -------------------------------------------------
int32_t fxReciprocal(int32_t x);
int32_t fxReciprocalSafe(uint32_t x);
int32_t fxDiv(int32_t a, int32_t b);
uint32_t fxIsqrt64(uint32_t high, uint32_t low);
uint32_t fxHypot(int32_t a, int32_t b);
void contrastLut(int32_t brightness, int32_t contrast, uint8_t table[256]);
void polygonBounds(const LandmarkPoint* vertices, int32_t count, int32_t bounds[4]);
int32_t polygonFill(uint8_t* mask, int32_t stride, const int32_t bounds[4], const LandmarkPoint* vertices,
                    int32_t count, int32_t* scratch, int8_t value, uint8_t threshold);
int32_t boxFilter(const uint8_t* src, int32_t width, int32_t height, int32_t stride, uint32_t format, uint8_t* dst,
                  int32_t left, int32_t top, int32_t right, int32_t bottom);
int32_t boxBlur3(const uint8_t* src, int32_t width, int32_t height, int32_t stride, uint32_t format, uint8_t* dst,
                 int32_t size);
// Inverse squared distance (about 2^18 / i) and the border weights of the field warp.
const uint32_t* fxReciprocalTable();  // 1024 entries
const uint32_t* fxBorderWeightTable(); // 256 entries

// ---- formats ------------------------------------------------------------
bool warpFormatSupported(uint32_t format);
bool warpFormatPacked422(uint32_t format);   // 0x501, 0x506
bool warpFormatThreePlane(uint32_t format);  // 0x601, 0x603, 0x605
bool warpFormatTwoPlane(uint32_t format);    // 0x801, 0x802, 0x803
bool warpFormatChroma420(uint32_t format);   // 0x601, 0x605, 0x801, 0x802
int32_t warpBytesPerPixel(uint32_t format);

// ---- per-face set-up -------------------------------------------------------
int32_t faceWarpAlloc(FaceWarp** out);
void faceWarpFree(FaceWarp** warp);
int32_t warpFaceRegion(FaceWarp* warp, const OffscreenImage* image, const FaceBox* box, int32_t orientation,
                       const LandmarkPoint* points, int32_t pointCount, int32_t warpType, const int32_t strengths[2],
                       WarpRegionList** out);
void warpGrowRegion(int32_t frameWidth, int32_t frameHeight, int32_t strength, int32_t eyeStrength,
                    RadialWarpSetup* setup, WarpRect* rects, int32_t* count);
void rotateBoxesAndPoints(int32_t width, int32_t height, WarpRect* rects, int32_t rectCount, int32_t angleDegrees,
                          LandmarkPoint* points, int32_t pointCount, int32_t* outWidth, int32_t* outHeight);
void rotatedBoxBounds(int32_t width, int32_t height, WarpRect* rects, int32_t rectCount, int32_t angleDegrees,
                      LandmarkPoint* points, int32_t pointCount, int32_t q15Flag, int32_t* outWidth,
                      int32_t* outHeight);
void warpRegionView(OffscreenImage* view, const OffscreenImage* image, int32_t x, int32_t y, int32_t bytesPerPixel);
void warpCopyRegion(OffscreenImage* dst, const OffscreenImage* src, int32_t width, int32_t height,
                    int32_t bytesPerPixel);
int32_t warpApplyRegion(FaceWarp* warp, OffscreenImage* srcView, OffscreenImage* dstView, const WarpRect* region);
int32_t warpApplyRegionTo(FaceWarp* warp, OffscreenImage* srcView, OffscreenImage* dstView, const WarpRect* region);
// A block copied out of an image: the image's pitches over one buffer
// (released by the owner with memFree).
struct WarpWork {
    OffscreenImage image;
    uint8_t* buffer;
    int64_t bufferBytes;
};
// Copies the width x height block at the image's plane origins into work,
// allocating its buffer on first use (or when the kept one is too small).
// 0, WARP_ERR_ARG for bad arguments, WARP_ERR_NO_MEMORY (work unchanged).
int32_t warpCopyToWork(WarpWork* work, const OffscreenImage* image, int32_t width, int32_t height,
                       int32_t bytesPerPixel);
// Nose shading: 1 done, ENGINE_ERR_NO_MEMORY when a mask cannot be allocated
// (nothing changed).
int32_t warpBuildBlendMask(WarpPlaneBinding* binding, const WarpPart* nose, int32_t roll);
// The nose shading of an upright face: WARP_ERR_UNSUPPORTED for formats the
// edits do not handle, otherwise as warpBuildBlendMask without roll.
int32_t warpBlendMaskUpright(WarpPlaneBinding* binding, const WarpPart* nose);

// ---- radial warps ------------------------------------------------------------
int32_t radialWarpRegion(RadialWarpSetup* setup, const WarpRect* region, OffscreenImage* src, OffscreenImage* dst,
                         int32_t bytesPerPixel, int32_t pass, int32_t planeMode, int32_t strength, uint32_t format);
void eyeWarpSetup(int32_t strength, RadialWarpSetup* setup);
void narrowSetup(int32_t strength, RadialWarpSetup* setup);
void eyeWarpProfile(int32_t r2, int32_t* u, int32_t* v, RadialWarpSetup* setup);
// Default profile parameters of the two radial edits (Q15).
void eyeWarpDefaults(uint32_t* a, uint32_t* b);
void narrowDefaults(uint32_t* a, uint32_t* b);
void narrowProfile(int32_t r2, int32_t* u, int32_t* v, RadialWarpSetup* setup);
typedef int32_t (*WarpProgressFn)(uint32_t progress, int32_t zero, void* user);
int32_t narrowPacked(RadialWarpSetup* setup, uint8_t* src, int32_t w, int32_t h, int32_t srcPitch, uint8_t* dst,
                     int32_t dstPitch, int32_t orientation, int32_t byteOrder, WarpProgressFn progress,
                     void* progressUser, uint32_t progressRange);
void sharpenPackedLuma(const uint8_t* src, int32_t w, int32_t h, int32_t srcPitch, uint8_t* dst, int32_t dstPitch,
                       float amount);
void sharpenPackedLumaPairs(const uint8_t* src, int32_t w, int32_t h, int32_t srcPitch, uint8_t* dst,
                            int32_t dstPitch, float amount);
void sharpenPlaneLuma(const uint8_t* src, int32_t w, int32_t h, int32_t srcPitch, uint8_t* dst, int32_t dstPitch,
                      float amount);
void eyeRectFromCorners(const int32_t p0[2], const int32_t p1[2], int32_t rect[4]);
void growFaceSpans(int32_t p0[2], int32_t p1[2], int32_t p2[2], int32_t p3[2], int32_t eyeStrength,
                   int32_t rects[8]);
void copyPlaneRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t rowBytes,
                   int32_t rows);

// ---- planar and semi-planar narrowing ------------------------------------------
int32_t narrowPlanar(RadialWarpSetup* setup, uint8_t* srcY, int32_t srcYPitch, uint8_t* srcU, uint8_t* srcV,
                     int32_t srcUVPitch, int32_t w, int32_t h, uint32_t format, uint8_t* dstY, int32_t dstYPitch,
                     uint8_t* dstU, uint8_t* dstV, int32_t dstUVPitch, int32_t orientation, WarpProgressFn progress,
                     void* progressUser, uint32_t progressRange);
int32_t narrowSemiPlanar(RadialWarpSetup* setup, const WarpRect* region, uint8_t* srcY, int32_t srcYPitch,
                         uint8_t* srcUV, int32_t srcUVPitch, int32_t w, int32_t h, uint32_t format, uint8_t* dstY,
                         int32_t dstYPitch, uint8_t* dstUV, int32_t dstUVPitch, int32_t orientation,
                         int32_t planeMode);
// The threaded variant with a chosen number of workers (the pass uses 4; tests
// compare 1 with 4).
int32_t narrowSemiPlanarThreaded(RadialWarpSetup* setup, uint8_t* srcY, int32_t srcYPitch, uint8_t* srcUV,
                                 int32_t srcUVPitch, int32_t w, int32_t h, uint32_t format, uint8_t* dstY,
                                 int32_t dstYPitch, uint8_t* dstUV, int32_t dstUVPitch, int32_t orientation,
                                 int32_t workers);

// Full narrowing of a face turned by 90 / 270 degrees on a two-plane region
// (two-direction displacement, bilinear luma); null dstY means in place. 0.
int32_t narrowSemiPlanarTurn90Full(RadialWarpSetup* setup, uint8_t* srcY, int32_t srcYPitch, uint8_t* srcUV,
                                   int32_t srcUVPitch, int32_t w, int32_t h, uint32_t format, uint8_t* dstY,
                                   int32_t dstYPitch, uint8_t* dstUV, int32_t dstUVPitch);
int32_t narrowSemiPlanarTurn270Full(RadialWarpSetup* setup, uint8_t* srcY, int32_t srcYPitch, uint8_t* srcUV,
                                    int32_t srcUVPitch, int32_t w, int32_t h, uint32_t format, uint8_t* dstY,
                                    int32_t dstYPitch, uint8_t* dstUV, int32_t dstUVPitch);

// ---- rescaling of packed images (0x201, 0x204, 0x501, 0x506) ---------------------
// dst keeps src's format; 0, WARP_ERR_ARG (null, empty, odd 4:2:2 widths,
// short pitches, or the kept size differs), WARP_ERR_UNSUPPORTED (other
// formats), WARP_ERR_NO_MEMORY (dst unchanged).
int32_t rescaleWidth(const OffscreenImage* src, OffscreenImage* dst);  // same height
int32_t rescaleHeight(const OffscreenImage* src, OffscreenImage* dst); // same width
int32_t rescaleImage(const OffscreenImage* src, OffscreenImage* dst);
// dst[k] = blend of src[offsets[2k]] and src[offsets[2k + 1]] with the
// 7-bit weight weights[k] of the second.
void rescaleRow(const uint8_t* src, uint8_t* dst, int32_t count, const int32_t* offsets, const uint8_t* weights);

// ---- field warp -----------------------------------------------------------------
void warpInitFaceRegion(WarpRegion* region, int32_t keyPointCount, LandmarkPoint* keyPoints, int32_t strength,
                        const WarpRect* clip);
int32_t warpBuildPartControls(WarpRegion* region, int32_t warpType, const int32_t groupFlags[3]);
void warpPartRect(WarpRect* clip, const LandmarkPoint* keyPoints, int32_t kind, WarpPart* part);
int32_t warpAppendAnchor(WarpAnchor** head, LandmarkPoint from, LandmarkPoint to);
int32_t warpAppendSegmentPair(WarpSegmentPair** head, const LandmarkPoint* fromSegment,
                              const LandmarkPoint* toSegment);
void warpBindPlanes(WarpPlaneBinding* binding, const OffscreenImage* srcView, const OffscreenImage* dstView,
                    int32_t offsetX, int32_t offsetY);
void warpBindPlanesSized(WarpPlaneBinding* binding, const OffscreenImage* srcView, const OffscreenImage* dstView,
                         int32_t offsetX, int32_t offsetY, int32_t width, int32_t height);
// 1 done, ENGINE_ERR_NO_MEMORY when a working copy cannot be allocated (region unchanged).
int32_t warpApplyField(WarpPlaneBinding* binding, const WarpPart* part);
void warpFreeControls(WarpRegion* region);
// A prepared segment pair of the field warp (Q15 points and directions).
struct WarpSegmentCopy {
    int32_t fromStartX, fromStartY, toStartX, toStartY, toEndX, toEndY;
    int32_t projX, projY, normX, normY, srcNormX, srcNormY, srcDirX, srcDirY;
    WarpSegmentCopy* next;
};
// Release a linked list of segment pairs / prepared segment pairs and null the head.
void warpFreeSegmentList(WarpSegmentPair** head);
void warpFreeSegmentCopies(WarpSegmentCopy** head);
