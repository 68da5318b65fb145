// Engine core: image records: the public OffscreenImage, layout codes and the
// engines' EngineImage.
// Part of engine_core.h; the conventions there hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_status.h"

// ---------------------------------------------------------------------------
// Image records and layout codes
// ---------------------------------------------------------------------------

// Format codes of OffscreenImage.
typedef uint32_t PublicFormatCode;
constexpr PublicFormatCode FORMAT_YCC_PACKED = 0x401;  // Y, Cb, Cr, 3 bytes per pixel
constexpr PublicFormatCode FORMAT_YUY2 = 0x501;        // packed 4:2:2 Y0 U Y1 V
constexpr PublicFormatCode FORMAT_UYVY = 0x503;        // packed 4:2:2 U Y0 V Y1
constexpr PublicFormatCode FORMAT_Y1VY0U = 0x506;      // packed 4:2:2 Y1 V Y0 U
constexpr PublicFormatCode FORMAT_I420 = 0x601;        // Y, U, V planes 4:2:0
constexpr PublicFormatCode FORMAT_I422 = 0x603;        // Y, U, V planes 4:2:2
constexpr PublicFormatCode FORMAT_I444 = 0x604;        // Y, Cb, Cr planes 4:4:4
constexpr PublicFormatCode FORMAT_PLANAR420_ALT = 0x605;
constexpr PublicFormatCode FORMAT_NV12 = 0x801;        // Y + U,V pairs 4:2:0
constexpr PublicFormatCode FORMAT_NV21 = 0x802;        // Y + V,U pairs 4:2:0
constexpr PublicFormatCode FORMAT_NV16 = 0x803;        // Y + U,V pairs 4:2:2
constexpr PublicFormatCode FORMAT_PACKED3_A = 0x201;
constexpr PublicFormatCode FORMAT_PACKED3_B = 0x204;

// The public image record at every engine entry point; the caller owns the pixels.
struct OffscreenImage {
    uint32_t format;     // PublicFormatCode
    int32_t width;
    int32_t height;
    uint8_t* plane[4];   // first row of each plane; packed formats use plane[0]
    int32_t pitch[4];    // bytes per row of each plane
};

// Pixel layout of an EngineImage: bits 0-3 samples per pixel, 4-7 bytes per
// sample, 20-23 packed 3-byte order, 24-27 arrangement variant, bit 28
// multi-plane, 29-31 chroma subsampling (1 = 4:2:2, 2 = 4:2:0).
typedef uint32_t LayoutCode;
constexpr LayoutCode LAYOUT_YCC = 0x13;               // packed Y, Cb, Cr
constexpr LayoutCode LAYOUT_ORDER2 = 0x200013;        // packed 3 bytes, order 2
constexpr LayoutCode LAYOUT_RGB = 0x400013;           // packed R, G, B
constexpr LayoutCode LAYOUT_BGR = 0x500013;           // packed B, G, R (the engines' common colour layout)
constexpr LayoutCode LAYOUT_ORDER6 = 0x600013;        // packed 3 bytes, order 6
constexpr LayoutCode LAYOUT_RGB565 = 0x1400013;       // packed 5-6-5 words
constexpr LayoutCode LAYOUT_PACKED16 = 0x2023;        // packed 3 samples of 2 bytes
constexpr LayoutCode LAYOUT_YUY2 = 0x20000013;        // Y0 U Y1 V
constexpr LayoutCode LAYOUT_UYVY = 0x21000013;        // U Y0 V Y1
constexpr LayoutCode LAYOUT_GROUP8 = 0x22000013;      // Y0..Y7 U0..U3 V0..V3
constexpr LayoutCode LAYOUT_YYUV = 0x23000013;        // Y0 Y1 U V
constexpr LayoutCode LAYOUT_Y1VY0U = 0x24000013;      // Y1 V Y0 U
constexpr LayoutCode LAYOUT_GREY = 0x10000011;        // one plane, addressed through data/pitch[0]
constexpr LayoutCode LAYOUT_YUV444P = 0x10000013;     // Y, Cb, Cr planes
constexpr LayoutCode LAYOUT_YUV444P_ORDER2 = 0x10200013;
constexpr LayoutCode LAYOUT_I422 = 0x30000013;        // Y, U, V planes 4:2:2
constexpr LayoutCode LAYOUT_NV16 = 0x35000013;        // Y + U,V pairs 4:2:2
constexpr LayoutCode LAYOUT_I420 = 0x50000013;        // Y, U, V planes 4:2:0
constexpr LayoutCode LAYOUT_NV12 = 0x51000013;        // Y + U,V pairs 4:2:0
constexpr LayoutCode LAYOUT_NV21 = 0x52800013;        // Y + V,U pairs 4:2:0

// Bit fields of a LayoutCode.
inline uint32_t layoutSamples(LayoutCode l) { return l & 15u; }
inline uint32_t layoutSampleBytes(LayoutCode l) { return (l >> 4) & 15u; }
inline uint32_t layoutArrangement(LayoutCode l) { return l & 0xEF000000u; }
inline bool layoutIsMultiPlane(LayoutCode l) { return (l & 0x10000000u) != 0; }
inline uint32_t layoutSubsampling(LayoutCode l) { return l >> 29; }

// The engines' internal image. An EngineImage owns at most one allocation
// block (`block`); a byte-for-byte copy is a view that shares the pixels and is
// never freed. Records wrapping caller memory set data/plane and leave block null.
struct EngineImage {
    int32_t width;
    int32_t height;
    uint32_t layout;     // LayoutCode
    int32_t pitch[4];    // row stride of each plane in samples (bytes for 1-byte samples)
    uint8_t* data;       // packed/grey pixels, or the start of a multi-plane block
    uint8_t* plane[4];   // planes of a multi-plane image; null until laid out
    uint8_t* block;      // the one allocation this record owns, or null
};

// Stores width, height and layout (kept on failure), computes pitch[0] and the
// block size and allocates the block into data and block. A record passed in
// starts zeroed. ENGINE_ERR_NULL_ARG for a null record or a size below 1 x 1,
// ENGINE_ERR_FORMAT for an unknown arrangement, ENGINE_ERR_NO_MEMORY when the
// size overflows or the heap refuses (data and block null).
[[nodiscard]] EngineStatus imageCreate(memCtx ctx, EngineImage* img, LayoutCode layout, int32_t width, int32_t height);
// Releases the owned block and clears block and data; null or a second call is harmless.
void imageFree(memCtx ctx, EngineImage* img);
// Lays out the planes of a multi-plane image whose plane[0] is null. 0 without
// change for packed layouts or when plane[0] is set; ENGINE_ERR_FORMAT for an
// unknown multi-plane arrangement; ENGINE_ERR_NULL_ARG for a null record.
[[nodiscard]] EngineStatus imageLayoutPlanes(EngineImage* img);
// Copies src's width x height pixels into dst of the same layout, plane by
// plane. 0 at once for the same record; ENGINE_ERR_FORMAT for differing or
// unknown layouts; ENGINE_ERR_SIZE when dst is smaller than src or a pitch is
// smaller than its row; ENGINE_ERR_NULL_ARG for null records or pixels.
// Neither record is changed.
[[nodiscard]] EngineStatus imageCopy(const EngineImage* src, EngineImage* dst);
// Moves the pixel pointers so that (x, y) becomes the first pixel (width and
// height unchanged). ENGINE_ERR_NULL_ARG for a null record, ENGINE_ERR_SIZE for
// a position outside 0..width x 0..height (record unchanged), else 0.
[[nodiscard]] EngineStatus imageOffset(EngineImage* img, int32_t x, int32_t y);
// The pixel's three samples as first << 16 | second << 8 | third; 0 for an
// unknown layout or a position outside the image.
uint32_t imageGetPixel(const EngineImage* img, int32_t x, int32_t y);
// Writes bits 16-23, 8-15, 0-7 of value as the three samples; layouts it does
// not handle and positions outside the image are left untouched.
void imageSetPixel(EngineImage* img, int32_t x, int32_t y, uint32_t value);
// imageGetPixel(...) >> 16.
uint32_t imageGetFirstSample(const EngineImage* img, int32_t x, int32_t y);
// The width a layout needs: multiple of 4 for 0x13 and multi-plane layouts, of
// 8 for 0x22000013, of 2 for other layouts; 0 for a negative width.
int32_t layoutAlignWidth(LayoutCode layout, int32_t width);
