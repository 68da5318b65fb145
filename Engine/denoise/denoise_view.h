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
EngineStatus denoiseMapFormat(const OffscreenImage* image, DenoiseView* view);
// The view as an EngineImage (pitches in samples); layout 0 for an unknown index.
EngineImage denoiseViewToImage(const DenoiseView* view);
// The reverse mapping (index 0 for a layout without one).
DenoiseView denoiseImageToView(const EngineImage* image);
// Completes a multi-plane image before use: clears the plane pointers its layout
// does not have, or lays the planes out from `data` when plane 0 is null.
// Packed layouts pass unchanged. -101 for a multi-plane layout it cannot lay out.
EngineStatus denoiseViewCheck(EngineImage* image);
// Copies the whole image (0 for the same record, -101 for differing layouts,
// -1 when a plane the layout needs is null).
EngineStatus denoiseImageCopy(const EngineImage* src, EngineImage* dst);
