// Accessors and settings of the beautify engine beside its main calls:
// per-face switches, the variant, the given-points mode, landmark read-back
// and copying the analysed faces between engines.
#pragma once

#include "beauty_engine.h"

// Byte `face` of a switch array; 0 for a null array or face < 0.
uint8_t beautyGetFaceFlag(const FeatureSwitch* switches, int32_t face);
// Setters: 0; ENGINE_ERR_NULL_ARG for a null engine.
[[nodiscard]] EngineStatus beautySetEngineVariant(BeautyEngine* e, int32_t variant);
// An angle of 0 or more switches the analysis to the given-points road.
[[nodiscard]] EngineStatus beautySetGivenAngle(BeautyEngine* e, int32_t angle);
[[nodiscard]] EngineStatus beautySetGivenMirror(BeautyEngine* e, int32_t flag, int32_t axis);
[[nodiscard]] EngineStatus beautySetGivenOffset(BeautyEngine* e, int32_t x, int32_t y);
// For 0 <= face < 32, copies the face's landmark points (count x 2 i32), its
// count and its box into the outputs that are not null.
void beautyGetFaceLandmarks(const BeautyEngine* e, int32_t face, int32_t* points, int32_t* count, FaceBox* box);
// Copies roll angles, boxes, face count, landmark sets and the tracking
// record from src. 0; ENGINE_ERR_NULL_ARG for a null engine.
[[nodiscard]] EngineStatus beautyCopyFaces(BeautyEngine* e, const BeautyEngine* src);

// Stores a value that nothing reads. 0; ENGINE_ERR_NULL_ARG for a null engine.
[[nodiscard]] EngineStatus beautySetEngineReserved(BeautyEngine* e, int32_t value);

// A mask region: the pixels [left, right) x [top, bottom) of a plane whose
// rows are `stride` bytes apart.
struct BeautyMaskRegion {
    uint8_t* data;
    int32_t stride;
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The skin mask of face `face` (prepared on demand), or with face < 0 the
// merged mask of all faces (maximum per pixel; kept by the engine until the
// next analysis; masks of another size than the first are left out).
// ENGINE_ERR_NULL_ARG for a null engine or output, a face past the analysed
// ones or a face without a context; ENGINE_ERR_FACE_INDEX for face >= 0 with
// one context for all faces; ENGINE_ERR_NO_MASK for an empty mask.
[[nodiscard]] EngineStatus beautyGetSkinMask(BeautyEngine* e, int32_t face, BeautyMaskRegion* out);
// Replaces the skin mask of face `face`; with face < 0 the mask is split into
// one mask per face: the connected region found nearest the centre of each
// face box. Errors as beautyGetSkinMask (null data or an empty region is
// ENGINE_ERR_NULL_ARG); ENGINE_ERR_NO_MEMORY when the work mask is refused.
[[nodiscard]] EngineStatus beautySetSkinMask(BeautyEngine* e, int32_t face, const BeautyMaskRegion* mask);

// Frees the five buffers of one engine scratch record and clears them.
void beautyScratchFree(memCtx ctx, BeautyScratch* scratch);

// ---------------------------------------------------------------------------
// Drawing kit for inspection
// ---------------------------------------------------------------------------

// An image of the drawing kit: planes addressed by its own layout codes.
struct SketchImage {
    uint32_t layout;
    int32_t width;
    int32_t height;
    uint8_t* plane[4];
    int32_t pitch[4];
};

// The kit's layouts. Colours are packed first sample << 16 | second << 8 |
// third; the YUV layouts take Y << 16 | U << 8 | V whatever their byte order.
constexpr uint32_t SKETCH_YCC = 0x200013;          // packed 3 bytes Y, Cb, Cr
constexpr uint32_t SKETCH_PACKED3_B = 0x600013;    // packed 3 bytes
constexpr uint32_t SKETCH_PACKED3_A = 0x700013;    // packed 3 bytes
constexpr uint32_t SKETCH_YUYV = 0x21200013;       // packed 4:2:2 Y0 U Y1 V
constexpr uint32_t SKETCH_UYVY = 0x22200013;       // packed 4:2:2 U Y0 V Y1
constexpr uint32_t SKETCH_I444 = 0x10200013;       // Y, U, V planes
constexpr uint32_t SKETCH_I422 = 0x30200013;       // Y, U, V planes 4:2:2
constexpr uint32_t SKETCH_I420 = 0x50200013;       // Y, U, V planes 4:2:0
constexpr uint32_t SKETCH_NV16 = 0x36200013;       // Y + U,V pairs 4:2:2
constexpr uint32_t SKETCH_NV12 = 0x51200013;       // Y + U,V pairs 4:2:0
constexpr uint32_t SKETCH_NV21 = 0x52200013;       // Y + V,U pairs 4:2:0
constexpr uint32_t SKETCH_GREY = 0x10100011;       // one luma plane

struct SketchRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
struct SketchPoint {
    int32_t x;
    int32_t y;
};
struct SketchEllipse {
    int32_t x;
    int32_t y;
    int32_t a;
    int32_t b;
    int32_t angle;   // degrees
};

// The kit layout of an image format (the format itself when it has none).
uint32_t sketchLayoutOfFormat(uint32_t format);

// Sets the record and allocates one block for all planes (rows padded to 4
// bytes). ENGINE_ERR_FORMAT for a layout the kit lacks, ENGINE_ERR_NULL_ARG
// for a null record or a size below 1, ENGINE_ERR_NO_MEMORY.
[[nodiscard]] EngineStatus sketchCreate(memCtx ctx, SketchImage* image, uint32_t layout, int32_t width, int32_t height);
// Frees the block of a record made by sketchCreate (before any sketchOffset).
void sketchFree(memCtx ctx, SketchImage* image);
// Copies every plane of two images of the same layout and size:
// ENGINE_ERR_FORMAT otherwise, ENGINE_ERR_FAILED when a plane is missing.
[[nodiscard]] EngineStatus sketchCopy(const SketchImage* src, SketchImage* dst);
// Copies the w x h rectangle at (x, y) of src to (dx, dy) of dst (same
// layout), clipped to both images.
[[nodiscard]] EngineStatus sketchBlit(const SketchImage* src, int32_t x, int32_t y, SketchImage* dst, int32_t dx,
                                      int32_t dy, int32_t w, int32_t h);
// Moves the plane pointers to pixel (x, y) (even x and, for 4:2:0, even y
// keep the chroma aligned).
void sketchOffset(SketchImage* image, int32_t x, int32_t y);
void sketchFill(SketchImage* image, uint8_t value);
// The pixel's three samples packed; grey gives luma << 16 | 0x8080. 0 outside.
uint32_t sketchGetPixel(const SketchImage* image, int32_t x, int32_t y);
// The first sample (luma, or the first colour byte). 0 outside.
uint8_t sketchGetLuma(const SketchImage* image, int32_t x, int32_t y);
// Read or write a pixel of a packed Y0 U Y1 V image (Y << 16 | U << 8 | V).
uint32_t sketchGetPairPixel(const SketchImage* image, int32_t x, int32_t y);
void sketchSetPairPixel(SketchImage* image, int32_t x, int32_t y, uint32_t value);
// Moves the data pointer of a packed 4:2:2 image to (x, y) (x rounded down to even).
void sketchPairOffset(SketchImage* image, int32_t x, int32_t y);
// Writes the colour at (x, y); nothing outside the image.
void sketchSetPixel(SketchImage* image, int32_t x, int32_t y, uint32_t colour);
// Outline of [left, right) x [top, bottom): bands of 2 halfWidth + 1 pixels
// around the top row, the row above the bottom, the left column and the
// column left of the right edge, clipped to the image.
void sketchDrawRect(SketchImage* image, const SketchRect* rect, uint32_t colour, int32_t halfWidth);
void sketchDrawRectAlt(SketchImage* image, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       uint32_t colour, int32_t halfWidth);
// Every pixel with dx^2 + dy^2 < radius^2.
void sketchDrawDisc(SketchImage* image, SketchPoint centre, uint32_t colour, int32_t radius);
// Pixels whose rotated, normalised ellipse value lies in [0.9, 1.1].
void sketchDrawEllipse(SketchImage* image, const SketchEllipse* e, uint32_t colour);
// ENGINE_ERR_POINT_OUTSIDE unless both ends lie inside; steps along the longer
// axis drawing 2 halfWidth + 1 pixels across.
[[nodiscard]] EngineStatus sketchDrawLine(SketchImage* image, SketchPoint p1, SketchPoint p2, uint32_t colour,
                                          int32_t halfWidth);
// 8-bit plane resize: a copy for equal sizes; mode 0 nearest neighbour; when
// shrinking, mode 1 the mean of the source block's maximum and its centre
// pixel, mode 3 the block average for integer factors; otherwise nearest.
void sketchResizePlane(const uint8_t* src, int32_t srcStride, int32_t w, int32_t h, uint8_t* dst,
                       int32_t dstStride, int32_t dw, int32_t dh, int32_t mode);
// Scales src into dst (same layout): grey by sketchResizePlane, packed
// Y0 U Y1 V by nearest pairs, other layouts pixel by pixel (nearest).
[[nodiscard]] EngineStatus sketchScale(const SketchImage* src, SketchImage* dst, int32_t mode);
// Box (inclusive) of the pixels of a 3-byte image that differ from the
// background; ENGINE_ERR_NO_MASK (box untouched) when none does.
[[nodiscard]] EngineStatus sketchTrimBox(SketchRect* out, const SketchImage* image, uint32_t background);

struct SketchRecord {
    void* pointer;
    int32_t a;
    int32_t b;
};
SketchRecord* sketchRecordInit(SketchRecord* record, int32_t a, int32_t b);

// Draws every analysed face of the image: each landmark point as a 2 x 2
// rectangle outline of half-width pointRadius in 0xFFFFFF (none when
// pointRadius < 0), then the face box outline in colour 255, half-width 1.
// ENGINE_ERR_NULL_ARG for a null engine or image, ENGINE_ERR_FORMAT for a
// format the kit cannot draw on.
[[nodiscard]] EngineStatus beautyDrawFaces(BeautyEngine* e, OffscreenImage* image, int32_t pointRadius);

// ---------------------------------------------------------------------------
// Image-view wrappers of the core image routines
// ---------------------------------------------------------------------------

// Allocates width x height pixels of the format number into the view (format
// kept); free with beautyViewFree. Statuses of imageCreate.
[[nodiscard]] EngineStatus beautyViewCreate(memCtx ctx, BeautyImageView* view, int32_t width, int32_t height,
                                            int32_t format);
// Frees pixels made by beautyViewCreate and clears the view's pointers.
void beautyViewFree(memCtx ctx, BeautyImageView* view);
[[nodiscard]] EngineStatus beautyViewConvert(const BeautyImageView* src, BeautyImageView* dst);
[[nodiscard]] EngineStatus beautyViewCopy(const BeautyImageView* src, BeautyImageView* dst);
// *out = the view moved to pixel (x, y), format kept. Statuses of imageOffset.
[[nodiscard]] EngineStatus beautyViewOffset(BeautyImageView* out, const BeautyImageView* view, int32_t x, int32_t y);
uint32_t beautyViewGetPixel(const BeautyImageView* view, int32_t x, int32_t y);
void beautyViewSetPixel(BeautyImageView* view, int32_t x, int32_t y, uint32_t value);
