// Engine core: colour conversion: full-range BT.601 in Q15, and the colour
// models.
// Part of engine_core.h; the conventions there hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_image.h"

// ---------------------------------------------------------------------------
// Colour conversion: full-range BT.601 in Q15
// ---------------------------------------------------------------------------

// Y << 16 | Cb << 8 | Cr  ->  R << 16 | G << 8 | B (bits 24-31 ignored / 0).
void ycbcrToRgbPixel(uint32_t ycc, uint32_t* out);
// R << 16 | G << 8 | B  ->  Y << 16 | Cb << 8 | Cr.
void rgbToYcbcrPixel(uint32_t rgb, uint32_t* out);
// Writes and returns the luma of one pixel.
uint8_t rgbToGrayPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t* out);

// Row converters between packed B,G,R (0x500013) and the other layouts.
// Pitches in bytes; they trust their arguments (sizes, pitches, pointers) and
// write only the destination samples of the pixels they cover: pixel pairs
// leave an odd last column, 8-pixel groups the last width mod 8 columns, 2 x 2
// blocks an odd last column and row.
void bgrToYuv444(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height);
void yuv444ToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height);
void bgrToGray(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height);
void bgrToRgb565(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height);
void rgb565ToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height);
void bgrToRgb(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
              uint32_t height);
void rgbToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
              uint32_t height);
void rgbToRgb565(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height);
void bgrToYuy2(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height);
void bgrToUyvy(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height);
void bgrToYyuv(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height);
void bgrToY1vY0u(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height);
// The packed 4:2:2 to B,G,R converters work from the last row and pair to the
// first, so a destination starting at the source's first byte with the larger
// pitch can be converted in place.
void yuy2ToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height);
void uyvyToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height);
void yyuvToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
               uint32_t height);
void y1vY0uToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height);
void bgrToYuvGroup8(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                    uint32_t height);
void yuvGroup8ToBgr(const uint8_t* src, uint32_t srcPitch, uint8_t* dst, uint32_t dstPitch, uint32_t width,
                    uint32_t height);
// Multi-plane sides pass the plane pointers and pitches of their EngineImage.
void bgrToNv16(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height);
void nv16ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height);
void bgrToYuv444Planar(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
                       uint32_t width, uint32_t height);
void yuv444PlanarToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
                       uint32_t width, uint32_t height);
void bgrToI422(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height);
void i422ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height);
void bgrToNv12(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height);
void nv12ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height);
void bgrToNv21(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height);
void nv21ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height);
void bgrToI420(const uint8_t* src, uint32_t srcPitch, uint8_t* const planes[], const uint32_t pitches[],
               uint32_t width, uint32_t height);
void i420ToBgr(const uint8_t* const planes[], const uint32_t pitches[], uint8_t* dst, uint32_t dstPitch,
               uint32_t width, uint32_t height);

// Converts src into dst by the pair of layouts: equal layouts are copied,
// every layout to and from packed B,G,R, and R,G,B to 5-6-5. Neither record
// is changed. ENGINE_ERR_FORMAT for a pair without a converter,
// ENGINE_ERR_NULL_ARG for missing records or pixels, ENGINE_ERR_SIZE when dst
// is smaller than src or a pitch is smaller than its row.
[[nodiscard]] EngineStatus convertImage(const EngineImage* src, EngineImage* dst);

// Green-to-red ratio of one Y, Cb, Cr pixel (as ycbcrGreenRatio), and of
// packed Y0 U Y1 V and Y1 V Y0 U images, one output per pixel of each pair.
uint8_t ycbcrGreenRatioPixel(uint8_t y, uint8_t cb, uint8_t cr);
void yuyvGreenRatio(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                    int32_t height);
void y1vy0uGreenRatio(const uint8_t* src, int32_t srcStride, uint8_t* dst, int32_t dstStride, int32_t width,
                      int32_t height);
// Colour models of a Y << 16 | Cb << 8 | Cr pixel (through its R, G, B colour):
// hue in whole degrees 0..359 (60 to a sector: red 0, yellow 60, green 120,
// ...), saturation and value or lightness in 0..255; divisions round to
// nearest. Greys have hue 0 and saturation 0. The inverse conversions clamp
// saturation, value and lightness to 0..255 and take the hue modulo 360.
struct ColourHsv {
    int32_t hue;
    int32_t saturation;
    int32_t value;
};
struct ColourHsl {
    int32_t hue;
    int32_t saturation;
    int32_t lightness;
};
void ycbcrToHsv(uint32_t ycc, ColourHsv* out);
void hsvToYcbcr(const ColourHsv* hsv, uint32_t* out);
void ycbcrToHsl(uint32_t ycc, ColourHsl* out);
void hslToYcbcr(const ColourHsl* hsl, uint32_t* out);
