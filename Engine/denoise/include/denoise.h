// Noise reduction on YUV images: a handle that keeps the user's luma and chroma
// settings, a noise profile estimated from the photo itself and a pool of four
// workers; each run filters the image tile by tile with a multi-scale,
// block-matching filter whose thresholds come from the noise profile.
//
// Typical use (what the engine bridge does):
//   denoiseCreate(&ctx); denoiseSetMode(ctx, 0); denoiseSetLevel(ctx, 0); denoiseSetDetail(ctx, 0);
//   ... denoiseSetLumaLevel / denoiseSetChromaLevel / denoiseSetDetail from the sliders ...
//   first run:  denoiseEstimateNoise(ctx, &src, profile4096);   (keep the buffer)
//   later runs: denoiseApplyNoiseProfile(ctx, profile4096);
//   denoiseProcess(ctx, &src, &dst, nullptr, nullptr);
//   denoiseDestroy(ctx);
//
// Accepted formats (both images of a call alike): 0x501 packed Y0 U Y1 V,
// 0x503 packed U Y0 V Y1, 0x401 packed Y Cb Cr, 0x601 three-plane 4:2:0,
// 0x801 / 0x802 Y plus interleaved U,V / V,U 4:2:0. Everything else: -101.
#pragma once

#include "engine_core.h"

struct DenoiseContext;

// Size of a serialised noise profile; holders copy all of it.
constexpr int32_t kNoiseProfileBytes = 4096;

// Makes a handle with its worker pool and default settings (mode code 6, luma
// smoothness 50 / strength 80 / detail 20, chroma 50 / 90 / 20) and no profile.
// 0, or -201 with *out null.
[[nodiscard]] EngineStatus denoiseCreate(DenoiseContext** out);
[[nodiscard]] EngineStatus denoiseCreateContext(memCtx ctx, DenoiseContext** out);
// Frees the handle, its pool, profiles and scratch; null is ignored.
void denoiseDestroy(DenoiseContext* ctx);
void denoiseDestroyContext(DenoiseContext* ctx);

// Filters src into dst (same width, height and format; -103 otherwise, -101 for
// an unaccepted format). The callback, when given, is called after every fourth
// finished tile (by the worker that finished it, one call at a time) and always
// once more with 100 at the end on the calling thread, also after a failure or
// a stop; a non-zero return stops the run, which returns that value.
[[nodiscard]] EngineStatus denoiseProcess(DenoiseContext* ctx, const OffscreenImage* src, OffscreenImage* dst,
                                          EngineProgressCallback callback, void* user);

// Workers of the runs: 0 (the default) runs the tiles on the handle's pool, 1
// runs them in turn on the calling thread; the result is the same byte for
// byte. -2 for a null handle, -401 for any other count.
[[nodiscard]] EngineStatus denoiseSetThreadCount(DenoiseContext* ctx, int32_t n);

// 0 selects the application's mode (code 4), 1 the default mode (code 6); any
// other value answers -401 and changes nothing.
[[nodiscard]] EngineStatus denoiseSetMode(DenoiseContext* ctx, int32_t mode);
// Slider levels 0..100 (not clamped). Luma: v <= 50 gives strength v*80/50 at
// smoothness 50, above that strength 80 and smoothness v. Chroma: the same with 90.
[[nodiscard]] EngineStatus denoiseSetLumaLevel(DenoiseContext* ctx, int32_t v);
[[nodiscard]] EngineStatus denoiseSetChromaLevel(DenoiseContext* ctx, int32_t v);
// Both channels at once by the two rules above.
[[nodiscard]] EngineStatus denoiseSetLevel(DenoiseContext* ctx, int32_t v);
// Luma detail (sharpness) = v*20/50; the chroma detail keeps its value.
[[nodiscard]] EngineStatus denoiseSetDetail(DenoiseContext* ctx, int32_t v);

// Internal setters: store the value and return the previous one (-1 for a null
// handle). channel 0 is luma, any other value chroma; level 0..3.
int32_t denoiseSetModeCode(DenoiseContext* ctx, uint32_t code);
int32_t denoiseSetChannelSmoothness(DenoiseContext* ctx, int32_t value, int32_t channel);
int32_t denoiseSetChannelStrength(DenoiseContext* ctx, int32_t value, int32_t channel);
int32_t denoiseSetChannelDetail(DenoiseContext* ctx, int32_t value, int32_t channel);
int32_t denoiseSetLevelSmoothness(DenoiseContext* ctx, int32_t value, int32_t channel, int32_t level);
int32_t denoiseSetLevelStrength(DenoiseContext* ctx, int32_t value, int32_t channel, int32_t level);
int32_t denoiseSetLevelDetail(DenoiseContext* ctx, int32_t value, int32_t channel, int32_t level);

// Estimates the image's noise into the handle's stored profile, at the pyramid
// depths a run would use for this image, and, when profileOut is given, copies
// the 4096-byte serialised profile there. Returns the estimation status
// (-101 for an unaccepted format, -2 for a missing handle or image).
[[nodiscard]] EngineStatus denoiseEstimateNoise(DenoiseContext* ctx, const OffscreenImage* image, uint8_t* profileOut);
// Installs a serialised profile (4096 bytes) as the stored profile; null marks
// the profile absent so that the following runs estimate. -2 for a null handle;
// -101 for a buffer whose counts do not describe a profile (the stored profile
// is then left as it was).
[[nodiscard]] EngineStatus denoiseApplyNoiseProfile(DenoiseContext* ctx, const uint8_t* profile);
[[nodiscard]] EngineStatus denoiseSetNoiseProfile(DenoiseContext* ctx, const uint8_t* profile);
// Region-wise estimation: histograms gathered over any number of regions of
// one photo, then fitted into the stored profile.
// Reset drops a gathering in progress. AddRegion accumulates the rectangle
// (x, y, width, height) of the image (cut to it; its context is taken from the
// image around it), creating the gathering on first use with 4 luma levels and
// 3 chroma levels (4 for packed Y, Cb, Cr), or no chroma levels while the
// chroma strength or smoothness is 0. Finish fits the stored profile from
// what was gathered (256-entry luma curves, 64-entry chroma curves, as for a
// photo of about 5 megapixels) and drops the gathering. Each answers -2 for a
// null handle; Finish also without a gathering; AddRegion -101 for an
// unaccepted format and -201 when memory runs out.
[[nodiscard]] EngineStatus denoiseEstimateReset(DenoiseContext* ctx);
[[nodiscard]] EngineStatus denoiseEstimateAddRegion(DenoiseContext* ctx, const OffscreenImage* image, int32_t x,
                                                    int32_t y, int32_t width, int32_t height);
[[nodiscard]] EngineStatus denoiseEstimateFinish(DenoiseContext* ctx);

// Library entry kept for callers that initialise their engines in turn; it
// has nothing to set up and answers 0.
[[nodiscard]] EngineStatus denoiseInitialize();

// Serialises the stored profile into the handle's own 4096-byte buffer and
// returns it (valid until the next call on the handle); null for a null handle.
const uint8_t* denoiseGetNoiseProfile(DenoiseContext* ctx);
