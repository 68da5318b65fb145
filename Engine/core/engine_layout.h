// Plane geometry of the layout codes, shared by the image record functions and
// the colour converters.
#pragma once

#include "engine_core.h"

struct LayoutGeometry {
    int32_t planeCount;     // 1 for packed and grey layouts
    int32_t sampleBytes;    // 1, or 2 for 0x2023
    int32_t rowSamples[3];  // samples one row of plane i covers for the image width
    int32_t rows[3];        // rows of plane i
    int32_t pitch[3];       // pitch (in samples) imageCreate / imageLayoutPlanes give plane i
    int32_t colMul[3];      // plane-i sample column of pixel x is x * colMul / colDiv
    int32_t colDiv[3];
    int32_t rowDiv[3];      // plane-i row of pixel y is y / rowDiv
};

// Fills *g for layout at width x height (both >= 0). ENGINE_ERR_FORMAT for an
// arrangement the record functions do not know, ENGINE_ERR_SIZE when a row or
// pitch would not fit in 31 bits.
[[nodiscard]] EngineStatus layoutGeometry(LayoutCode layout, int32_t width, int32_t height, LayoutGeometry* g);

// Private laid-out copy of a record: planes[i] and pitches in bytes for every
// plane the layout uses (packed and grey images: plane 0 = data). Checks that
// every plane is present and every pitch holds its row. ENGINE_ERR_NULL_ARG for
// missing pixels or a size below 1 x 1, ENGINE_ERR_FORMAT, ENGINE_ERR_SIZE.
struct ImagePlanes {
    LayoutGeometry g;
    uint8_t* plane[3];
    int32_t pitchBytes[3];
};
[[nodiscard]] EngineStatus imagePlanes(const EngineImage* img, ImagePlanes* out);
