// The AVX2 forms of the hot kernels, chosen at run time when the processor
// has AVX2. Each gives the same bytes as its plain reference.
#pragma once

#include "tone_kernels.h"
#include "spatial_internal.h"
#include "white_balance_internal.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define ADJUST_HAVE_AVX2_KERNELS 1
#else
#define ADJUST_HAVE_AVX2_KERNELS 0
#endif

namespace adjust {

#if ADJUST_HAVE_AVX2_KERNELS
// Contrast (when non-zero) then saturation (-100..100, non-zero) in one pass;
// `contrastTable` serves the pixels at the end of a row.
void contrastSaturationRowsAvx2(uint8_t* bgr, int width, int height, int stride, int contrast, int saturation,
                                const uint8_t contrastTable[256]);

void colorFilterRowsLumaAvx2(uint8_t* bgr, int width, int height, int stride, const ColorFilterParams& prm);

// Vignette rows; squared distances to the centre must fit in 32 bits.
// Rows y0..y1 - 1 of the image at bgr.
void vignetteRowsAvx2(uint8_t* bgr, int width, int height, int stride, const uint16_t* table, int shift, int y0,
                      int y1);

// Grid warps whose pixels outside the source turn black. The vector form
// keeps positions in 32 bits: every node must lie within 2^14 pixels (of node
// rows j0..j1 inclusive, which the rows to be warped read).
bool warpGridFitsAvx2(const NodeGrid& grid, int j0, int j1);
void warpSpanBlackAvx2(const uint8_t* src, int width, int height, int stride, uint8_t* out, int y, int x0, int x1,
                       const NodeGrid& grid);

// The vector form multiplies in 16 bits: every Q10 element must fit.
bool whiteBalanceFitsAvx2(const WhiteBalanceQ10& t);
void whiteBalanceRowsAvx2(uint8_t* bgr, int width, int height, int stride, const WhiteBalanceQ10& t,
                          const uint16_t* decodeTable, const uint8_t* encodeTable);
#endif

} // namespace adjust
