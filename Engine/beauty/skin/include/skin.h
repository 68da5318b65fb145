// The skin masker's entry points for the retouch features and the beautify
// engine: the raw skin mask of an image and its faces, the skin-mask
// preparation of a face context, and the mask and skin-sample routines the
// features call directly. Qt-free; EngineStatus returns.
#pragma once

#include "engine_core.h"

struct SkinMasker;        // a skin-masker session
struct BeautyFace;        // beauty_face.h
struct BeautyImageView;   // beauty_face.h

// Flag bits of a face context that steer the skin mask.
constexpr uint32_t SKIN_FLAG_MASKER = 0x100000;      // build with the skin masker
constexpr uint32_t SKIN_FLAG_PERSISTENT = 0x10000;   // the context keeps a session
constexpr uint32_t SKIN_FLAG_BACKPROJECT = 0x10;     // refine by colour back-projection

// ---------------------------------------------------------------------------
// Sessions and the raw skin mask
// ---------------------------------------------------------------------------

[[nodiscard]] EngineStatus skinMaskerCreate(memCtx ctx, SkinMasker** out);
// Null is accepted; the caller's pointer is not cleared.
void skinMaskerDestroy(SkinMasker* s);

// The raw low-resolution skin mask of `faceCount` faces (boxes: left, top,
// right, bottom per face in image pixels; angles in degrees or null; sets: one
// landmark set per face or null) into `mask`, allocated by the caller at image
// size / step. With SKIN_FLAG_MASKER the skin masker builds it (a temporary
// session when `session` is null); otherwise skin-colour samples grow it.
[[nodiscard]] EngineStatus skinMaskBuild(memCtx ctx, SkinMasker* session, const EngineImage* image,
                                         const int32_t* boxes, int32_t faceCount, const int32_t* angles,
                                         const LandmarkSet* sets, int32_t stepX, int32_t stepY, MaskPlane* mask,
                                         uint32_t* faceHists, uint32_t flags);
[[nodiscard]] EngineStatus skinMaskFromSamples(memCtx ctx, const EngineImage* image, const int32_t* boxes,
                                               int32_t faceCount, const int32_t* angles, const LandmarkSet* sets,
                                               int32_t stepX, int32_t stepY, MaskPlane* mask, uint32_t* faceHists);

// ---------------------------------------------------------------------------
// Skin-mask preparation of a face context and its mask routines
// ---------------------------------------------------------------------------

// Builds the context's skin mask once (later calls return at once), fades it
// below the chin, optionally refines it and smooths it; maskOut (may be null)
// receives a grey view of the mask. image may be null (the stored input).
// A build for at least one face that fails leaves the context without a mask.
[[nodiscard]] EngineStatus beautyPrepareSkinMask(BeautyFace* face, uintptr_t option, const BeautyImageView* image,
                                                 BeautyImageView* maskOut);

// 1024-bin colour histogram of packed c2 << 16 | c1 << 8 | c0: 4 bins of 64 on
// c2, 16 of 16 on c1 and c0; trilinear adds, the largest bin touched returned.
int32_t colourHistAdd1024(uint32_t colour, uint32_t* hist, uint32_t weight);
int32_t colourHistBins1024();
// Raises mask pixels whose colour is common under the mask (mask pixel (x, y)
// stands for image pixel (x * stepX, y * stepY)); src and dst may be the same.
[[nodiscard]] EngineStatus maskBackProject(memCtx ctx, const EngineImage* image, MaskPlane* src, uint32_t* histOut,
                                           MaskPlane* dst, int32_t stepX, int32_t stepY);
// Clears 4-connected components inside the region of interest whose values sum below 2040.
[[nodiscard]] EngineStatus maskFilterComponents(memCtx ctx, MaskPlane* mask);
// Copies src into dst (when they differ), grows dst's region of interest by
// window / 2 and box-mean smooths it there.
[[nodiscard]] EngineStatus maskSmoothInRoi(memCtx ctx, const MaskPlane* src, MaskPlane* dst, int32_t window);
// Clears bit 0 of every byte of the region of interest grown by 4 pixels:
// undoes the marks maskNextRegion leaves.
void maskClearMarkBit(MaskPlane* mask);
// The components of src that reach the inner ellipse of the face box
// (left, top, right, bottom in mask pixels) into dst; ENGINE_ERR_NO_MASK when none does.
[[nodiscard]] EngineStatus maskCropToFace(memCtx ctx, const MaskPlane* src, MaskPlane* dst, const int32_t box[4]);

// ---------------------------------------------------------------------------
// Skin samples
// ---------------------------------------------------------------------------

// Sample positions (x, y pairs of u16) and colours Y << 16 | Cb << 8 | Cr; the
// caller owns both arrays.
struct SkinSampleList {
    uint16_t* positions;
    uint32_t* colours;
    int32_t count;
};

// Integer-factor reduction of src into dst (allocated by the caller at the
// reduced size); fx and fy are 1 or even.
void imageDownscaleBox(const EngineImage* src, EngineImage* dst, int32_t fx, int32_t fy);
// Skin-coloured grid samples inside the face oval of box; out's arrays hold 272
// entries. ENGINE_NOTHING_TO_DO when the grid finds none.
[[nodiscard]] EngineStatus skinSampleColours(const EngineImage* image, const int32_t box[4], SkinSampleList* out,
                                             int32_t marginFactor);
// Median luma and the fullest chroma bins of up to 512 colours; 0 for none.
uint32_t skinDominantColour(memCtx ctx, const uint32_t* colours, int32_t count);
// Orders the samples by colour distance to the reference, trims the far tail
// and keeps bright samples after the close ones.
[[nodiscard]] EngineStatus rankColoursByDistance(memCtx ctx, uint32_t reference, SkinSampleList* list, int32_t spacing);
// Copies the next unmarked region of src (from row *rowCursor) into dst,
// marking it in src (bit 0); its pixel count, 0 when none is left.
int32_t maskNextRegion(memCtx ctx, MaskPlane* src, MaskPlane* dst, int32_t* rowCursor, uint32_t* sumOut);
// Cumulative B, G, R histograms of the inner half of the box, added to hist.
[[nodiscard]] EngineStatus faceColourHistograms(memCtx ctx, const EngineImage* image, const int32_t box[4],
                                                uint32_t hist[768]);
[[nodiscard]] EngineStatus faceBoxHistograms(memCtx ctx, const EngineImage* image, const int32_t box[4],
                                             uint32_t hist[768]);
// Sets the box [min x, max x) x [min y, max y) of four points to 255.
int32_t maskFillQuadBox(const int32_t points[8], uint8_t* plane, int32_t stride);
