// Global adjustments of the image engine: tone and colour (contrast,
// saturation, greyscale, built-in look, colour filter), white balance,
// brightness and the position-dependent effects (fish-eye, radial blur,
// vignetting and a few warps and blurs the editor does not use).
//
// Pixel buffers are packed 8-bit B,G,R rows: data, width, height and stride
// (bytes from one row to the next, at least 3 * width). The caller owns every
// buffer; nothing here keeps a pointer to one after returning.
//
// Results:
//  - the pixel operations answer 1 when they ran and 0 when they refused an
//    argument (null data, a stride shorter than a row, a size that overflows,
//    or a value the operation documents as refused); a refused call leaves
//    every buffer as it was. A width or height of 0 or less is an empty image:
//    nothing is touched and the answer is 1;
//  - the context routines (white balance, brightness, sharpening) answer an
//    EngineStatus (engine_core.h): 0 on success, -2 for a null context,
//    image, settings record or pixel buffer or an unsupported layout, -102
//    for rows shorter than their pixels or sizes that overflow, -201 when
//    memory runs out and -401 for a white balance mode outside 0..8.
//
// Nothing here is thread-safe beyond what each routine states: the white
// balance keeps one process-wide transform, and a context serves one caller.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------
// Image record of the context routines.

enum AdjustLayout : uint32_t {
    ADJUST_LAYOUT_BGR8 = 1,   // 8-bit samples, 3 channels B,G,R
    ADJUST_LAYOUT_GRAY8 = 2,  // 8-bit samples, 1 channel
    ADJUST_LAYOUT_BGR16 = 3,  // 16-bit samples, 3 channels
    ADJUST_LAYOUT_GRAY16 = 4, // 16-bit samples, 1 channel
};

struct AdjustImage {
    int32_t width;
    int32_t height;
    uint32_t layout; // AdjustLayout
    int32_t stride;  // bytes per row
    uint8_t* data;   // first row
};

// A window of an image: scanWidth x scanHeight pixels walked from data, while
// width and height name the whole image (recorded by the histogram routine).
struct AdjustRegion {
    int32_t width;
    int32_t height;
    uint32_t layout;
    int32_t scanWidth;
    int32_t scanHeight;
    int32_t stride;
    uint8_t* data;
};

// ---------------------------------------------------------------------------
// Tone and colour. All in place; none allocates.

// Contrast curve on every byte (contrast -100..100; values beyond give a
// steeper curve clipped to 0..255), then saturation relative to each pixel's
// largest channel. Answers 0, with the contrast already applied, when
// saturation lies outside -100..100.
int contrastSaturationApply(uint8_t* bgr, int width, int height, int stride, int contrast, int saturation);

// Every pixel becomes its luma Y = (306 R + 601 G + 117 B) >> 10.
int grayscaleApply(uint8_t* bgr, int width, int height, int stride);

// The built-in look: trilinear interpolation in a constant 17 x 17 x 17 table.
int lookLutApply(uint8_t* bgr, int width, int height, int stride);

// Size and bytes of the built-in look table: three planes (B, G, R outputs) of
// 17 x 17 x 17 nodes, node (r, g, b) at byte r * 289 + g * 17 + b of a plane.
constexpr int kLookTableSize = 3 * 17 * 17 * 17;
extern const uint8_t kLookTable[kLookTableSize];

// Tints the image with the filter colour (r, g, b) at opacity 0..100 (values
// beyond are taken as the nearest end). With preserveLuma the luma of every
// pixel is kept and bright pixels keep more of their own colour.
int colorFilterApply(uint8_t* bgr, int width, int height, int stride,
                     uint8_t r, uint8_t g, uint8_t b, int opacity, int preserveLuma);

// Every byte through the sRGB encoding or decoding curve (8 bits to 8 bits).
int srgbEncodeImage(uint8_t* bgr, int width, int height, int stride);
int srgbDecodeImage(uint8_t* bgr, int width, int height, int stride);

// ---------------------------------------------------------------------------
// White balance: maps the white of a scene lit at a colour temperature (kelvin)
// and tint to the D50 white, in linear light.

enum WhiteBalanceMode : uint32_t {
    WB_MODE_RESET = 0,  // 5000 K, tint 10: the identity
    WB_MODE_AUTO = 1,   // estimated from the image, 3800..8500 K, tint >= 0
    WB_MODE_5500 = 2,   // presets 2..7
    WB_MODE_6500 = 3,
    WB_MODE_7500 = 4,
    WB_MODE_2850 = 5,
    WB_MODE_3800 = 6,
    WB_MODE_5500_TINT0 = 7,
    WB_MODE_CUSTOM = 8, // temperature 2000..12000 K, tint -150..150 (clamped)
};

struct WhiteBalanceSettings {
    uint32_t mode; // WhiteBalanceMode
    int32_t temperature;
    int32_t tint;
};

// Owned by its caller; the tables are read-only once made.
struct WhiteBalanceContext {
    uint16_t* decodeTable; // 256: sRGB byte to 12-bit linear
    uint8_t* encodeTable;  // 4096: 12-bit linear to sRGB byte
};

// The process-wide transform of the last application, in B, G, R order.
struct WhiteBalanceTransform {
    double matrix[3][3];
    double levels[3];
};

int whiteBalanceCreate(WhiteBalanceContext** out);
int whiteBalanceDestroy(WhiteBalanceContext* context);
// Sets the process-wide transform from the request (and, in the automatic
// mode, the image) and applies it to the image, treated as 8-bit B,G,R
// whatever its layout field says. Two applications must not run at once.
int whiteBalanceApply(WhiteBalanceContext* context, const WhiteBalanceSettings* settings, AdjustImage* image);
// The two halves of whiteBalanceApply, for an image run in bands of rows on
// several threads. The first sets the process-wide transform from the
// request (reading the image in the automatic mode) and writes no pixel; the
// second applies the transform in force and changes nothing else, so bands
// of one image may apply it at once while no transform is being set.
// Statuses as whiteBalanceApply's.
int whiteBalanceSetTransform(const WhiteBalanceContext* context, const WhiteBalanceSettings* settings,
                             const AdjustImage* image);
int whiteBalanceApplyTransform(const WhiteBalanceContext* context, AdjustImage* image);
// The transform the last application (or transform build) left behind.
const WhiteBalanceTransform* whiteBalanceCurrentTransform();
// Builds the transform for 2850 K tint 0, then for 7500 K tint 10, leaving the
// latter in place. Answers 0.
int whiteBalanceBuildPresetPair();

// ---------------------------------------------------------------------------
// Brightness: a tone curve 1 - (1 - u)^g in linear light, plus an automatic
// exposure analysis and a plain contrast curve.

struct BrightnessContext {
    uint8_t* encodeTable;         // 4096: 12-bit linear to sRGB byte
    uint16_t* decodeTable;        // 256: sRGB byte to 12-bit linear
    uint16_t* encodeTable16;      // 65536: 16-bit linear to 16-bit sRGB
    uint16_t* decodeTable16;      // 65536: 16-bit sRGB to 16-bit linear
    uint16_t* autoCurve;          // 4096: analysis result (curve, or Q12 gains when autoGain < 1)
    uint16_t* brightnessTable;    // 4096
    uint8_t* contrastTable;       // 256
    uint16_t* brightnessTable16;  // 65536
    uint16_t* contrastTable16;    // 65536
    uint32_t* histBlue;           // 256 bins each
    uint32_t* histGreen;
    uint32_t* histRed;
    uint32_t* histLuma;
    double autoGain;
    int32_t width;                // size of the last analysed image
    int32_t height;
};

int brightnessCreate(BrightnessContext** out);
int brightnessDestroy(BrightnessContext* context);
int brightnessHistograms(BrightnessContext* context, const AdjustImage* image);         // layouts 1, 2
int brightnessAnalyze(BrightnessContext* context);
// brightnessHistograms of an image counted in bands of rows on several
// threads: each band adds its counts to bins of its own (4 x 256: blue,
// green, red, luma) with the context only read; the sums of the bands are
// then handed to brightnessHistogramsSet with the whole image's size, which
// leaves the context as brightnessHistograms of the whole image would.
int brightnessHistogramsShared(const BrightnessContext* context, const AdjustImage* band, uint32_t* bins); // layouts 1, 2
int brightnessHistogramsSet(BrightnessContext* context, const uint32_t* bins, int width, int height);
int brightnessApply(BrightnessContext* context, int amount, AdjustImage* image);        // layouts 1..4
int brightnessAutoApply(BrightnessContext* context, AdjustImage* image);                // layouts 1, 2
// The pixels of brightnessApply with the context only read (its curve table
// is left as it was), so that bands of one image may run it at once.
int brightnessApplyShared(const BrightnessContext* context, int amount, AdjustImage* image); // layouts 1, 2
int contrastApply(BrightnessContext* context, int amount, AdjustImage* image);          // layouts 1..4
// Curve builders (amount -100..100; any amount gives a valid curve).
int brightnessCurve(uint16_t* table4096, int amount);
int brightnessCurve16(uint16_t* table65536, int amount);
int contrastCurve8(uint8_t* table256, int amount);
int contrastCurve16(uint16_t* table65536, int amount);
// Region forms. The histogram form clears the histograms first when `clear`
// is non-zero and otherwise adds to them.
int brightnessHistogramsRegion(BrightnessContext* context, const AdjustRegion* region, int clear);
int brightnessAutoApplyRegion(BrightnessContext* context, AdjustRegion* region);
int brightnessApplyRegion(BrightnessContext* context, int amount, AdjustRegion* region);
int contrastApplyRegion(BrightnessContext* context, int amount, AdjustRegion* region);

// ---------------------------------------------------------------------------
// Spatial effects. The warps and blurs read `src` and write `dst`, two buffers
// of the same width, height and stride that must not overlap.

// Fish-eye, amount 0..100 (refused outside); 0 copies height * stride bytes.
// Answers 0 when its node grid cannot be allocated.
int fishEyeApply(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int amount);
// Gaussian blur of `sigma` blended with the source by a radial weight (sharp
// centre, softer edges), strength 0..100. sigma <= 0 leaves dst as it was;
// sigma above 100 is refused. Answers 0 when scratch memory runs out.
int radialBlurApply(const uint8_t* src, int width, int height, int stride, uint8_t* dst,
                    double sigma, int strength);
// Scales every pixel by 4^(-0.02 * amount * q / D), q its squared distance to
// the centre and D that of the corner; a negative amount lightens (clipped).
int vignetteApply(uint8_t* bgr, int width, int height, int stride, int amount);

// Band forms of the three effects above, for one image run in bands of rows
// on several threads: the arguments describe the whole image, and only rows
// y0..y1 - 1 of the destination (of bgr for the vignette) are written, with
// the bytes the whole-image form gives them; the source is read wherever
// that form reads it (the blur `ceil(2 sigma)` rows beyond the band). Bands
// of one image may run at once. Answers as the whole-image form, and 0 for a
// band outside 0 <= y0 <= y1 <= height of an image that is not empty.
int fishEyeApplyRows(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int amount, int y0, int y1);
int radialBlurApplyRows(const uint8_t* src, int width, int height, int stride, uint8_t* dst, double sigma,
                        int strength, int y0, int y1);
int vignetteApplyRows(uint8_t* bgr, int width, int height, int stride, int amount, int y0, int y1);
// Barrel (k1 > 0) or pincushion (k1 < 0) distortion; pixels whose source lies
// outside the image are not written. Answers 0 when the grid cannot be made.
int lensDistortionApply(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int k1, int k2);
// Sharpening of the luma; answers 0, or -201 when its scratch cannot be made.
int unsharpMask(uint8_t* bgr, int width, int height, int stride, int amount);
int unsharpMaskImage(void* unused, int amount, AdjustImage* image);
// Light 3 x 3 blur blended by the radial weight.
int radialSoftenApply(const uint8_t* src, int width, int height, int stride, uint8_t* dst,
                      double sigma, int strength);
// Multi-scale softening over up to `levels` pyramid levels.
int radialSoftenPyramid(const uint8_t* src, int width, int height, int stride, uint8_t* dst,
                        int levels, int strength);
// Squeeze along the axes by ax and ay (0..200).
int axisDistortionApply(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int ax, int ay);
// Zoom blur toward the centre: up to `count` samples, a clear disc set by
// `clear` 0..100 around the centre.
int zoomBlurApply(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int count, int clear);
int zoomBlurMultiScale(const uint8_t* src, int width, int height, int stride, uint8_t* dst, int count, int clear);
