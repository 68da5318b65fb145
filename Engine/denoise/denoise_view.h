// How the noise reduction sees the caller's pixels: at the public edge a
// DenoiseView names the layout by a small format index, inside every routine
// works on an EngineImage. Views never own pixels.
#pragma once

#include "engine_core.h"

struct DenoiseView {
    uint32_t width;
    uint32_t height;
    uint32_t formatIndex; // 1..14, see denoiseFormatLayout
    uint32_t reserved;
    int32_t pitch[4];     // bytes; packed layouts use pitch[0]
    uint8_t* plane[4];    // packed layouts use plane[0]
};

// Format index (1..14) -> LayoutCode; index 0 and the indices without a layout hold 0.
constexpr int32_t kDenoiseFormatCount = 15;
extern const LayoutCode denoiseFormatTable[kDenoiseFormatCount];

// Format index -> LayoutCode (0 for an index without a layout or outside 1..14).
LayoutCode denoiseFormatLayout(uint32_t formatIndex);

// Maps an OffscreenImage of an accepted format into a view; -101 otherwise,
// -2 for a null record.
[[nodiscard]] EngineStatus denoiseMapFormat(const OffscreenImage* image, DenoiseView* view);
// The view as an EngineImage (pitches in samples); layout 0 for an unknown index.
EngineImage denoiseViewToImage(const DenoiseView* view);
// The reverse mapping (index 0 for a layout without one).
DenoiseView denoiseImageToView(const EngineImage* image);
// Completes a multi-plane image before use: clears the plane pointers its layout
// does not have, or lays the planes out from `data` when plane 0 is null.
// Packed layouts pass unchanged. -101 for a multi-plane layout it cannot lay out.
[[nodiscard]] EngineStatus denoiseViewCheck(EngineImage* image);
// Copies the whole image (0 for the same record, -101 for differing layouts,
// -1 when a plane the layout needs is null).
[[nodiscard]] EngineStatus denoiseImageCopy(const EngineImage* src, EngineImage* dst);

// ---------------------------------------------------------------------------
// View forms of the engine core's image operations (the run does not use them).
// ---------------------------------------------------------------------------

// Makes an image for a view of `formatIndex`: one zeroed allocation holding
// every plane, each row rounded up to 4 bytes. -101 for an index without a
// layout, -103 when a chroma plane's row (in bytes) is not a multiple of 4,
// -2 for a size below 1 x 1, -201 when memory runs out or the size does not
// fit; on failure the view is left as it was.
[[nodiscard]] EngineStatus denoiseViewCreate(memCtx ctx, DenoiseView* view, uint32_t formatIndex, int32_t width,
                                             int32_t height);
// Frees an image made by denoiseViewCreate and clears its pointers.
void denoiseViewFree(memCtx ctx, DenoiseView* view);
// Copies src into dst: -101 unless both have the same format index, else the
// status of denoiseImageCopy.
[[nodiscard]] EngineStatus denoiseViewCopy(const DenoiseView* src, DenoiseView* dst);
// *view becomes `base` moved so that its pixel (x, y) is the first one (width
// and height unchanged), as imageOffset does; *view is untouched on failure.
[[nodiscard]] EngineStatus denoiseViewAt(DenoiseView* view, const DenoiseView* base, int32_t x, int32_t y);
// One pixel as first << 16 | second << 8 | third sample (0 outside the image
// or for a layout without a pixel form), and its reverse.
uint32_t denoiseViewGetPixel(const DenoiseView* view, int32_t x, int32_t y);
void denoiseViewSetPixel(DenoiseView* view, int32_t x, int32_t y, uint32_t value);
// Copies every plane of src into dst as clamp(((v + offset) * gain) >> 8)
// (gain Q8, no rounding). -101 unless both have the same format index and a
// layout, -701 for samples wider than 8 bits.
[[nodiscard]] EngineStatus denoiseViewGainCopy(const DenoiseView* src, DenoiseView* dst, int32_t offset, int32_t gain);
// Working memory of one tile (denoiseTileMemory) or of its level planes
// (denoisePyramidMemory) plus 8,192 bytes, at most the per-worker budget.
int64_t denoiseViewTileMemory(int32_t tw, int32_t th, int32_t L, int32_t Lc, uint32_t lumaKernels,
                              uint32_t chromaKernels, int32_t border, LayoutCode layout);
int64_t denoiseViewPyramidMemory(int32_t tw, int32_t th, int32_t L, int32_t Lc, int32_t border, LayoutCode layout);
