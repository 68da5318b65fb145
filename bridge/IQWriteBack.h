// Writing the result of a 4:2:2 operation back over the photo.
//
// The portrait and noise engines work on the packed 4:2:2 form of the photo,
// in which two neighbouring pixels share one colour pair. Converting the whole
// result back to 24 or 32 bits would therefore alter every pixel whose colour
// differs from its neighbour's, also where the engine left the picture alone.
// Instead, only the pixel pairs whose four bytes the engine changed are taken
// from its result; every other pixel is the photo's own.
#pragma once

#include "engine_core.h"

#include <cstdint>

class IQBGRData;
class IQBandPool;

enum class IQPixelLayout {
    Bgr24,  // B, G, R
    Bgra32, // B, G, R, A (alpha 255), the bytes of a Format_ARGB32 image
};

// before: the 0x501 record the engine read (made from `photo`, or standing for
// it); after: the 0x501 record the engine wrote, of the same width and height;
// photo: the photo in 24-bit B,G,R, of the records' height and at most their
// width (the records' extra columns are ignored). dst receives photo->width
// pixels per row for photo->height rows of dstPitch bytes; it may be the
// photo's own rows (Bgr24 at the photo's pitch), which are then updated in
// place. Returns false, with nothing written, when the geometries do not fit
// or the temporary rows cannot be had. With a band pool the rows are spread
// over its workers; the bytes are those of the reference.
bool writeBackOffscreen(const OffscreenImage* before, const OffscreenImage* after, const IQBGRData* photo,
                        uint8_t* dst, int dstPitch, IQPixelLayout layout, IQBandPool* bands = nullptr);

// The plain form of the same: each row decoded whole, each pixel chosen on
// its own. Kept to check the fast form against.
bool writeBackOffscreenReference(const OffscreenImage* before, const OffscreenImage* after,
                                 const IQBGRData* photo, uint8_t* dst, int dstPitch, IQPixelLayout layout);
