// Brightness: the curve 1 - (1 - u)^g on linear values through the transfer
// tables, an automatic-exposure analysis (histograms, a percentile, a gain and
// a highlight knee) and a plain contrast curve on stored samples.
#include "adjust_common.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace adjust {

// A walk over scanWidth x scanHeight pixels of a layout, checked.
struct Walk {
    // Points into the caller's pixels and does not own them; the stride is in bytes.
    uint8_t* data;
    int width;
    int height;
    int stride;
    uint32_t layout;
};

// ENGINE_ERR_NULL_ARG for an unknown layout or no buffer, ENGINE_ERR_SIZE for
// rows shorter than their pixels or sizes that overflow; *empty when there
// are no pixels.
static int checkWalk(const Walk& w, bool* empty)
{
    // Must come first: an unknown layout has 0 bytes per pixel, which would make the row length
    // meaningless in the geometry check.
    if (layoutBytesPerPixel(w.layout) == 0)
        return ENGINE_ERR_NULL_ARG;
    const Geometry geo = checkGeometry(w.data, w.width, w.height, w.stride, layoutBytesPerPixel(w.layout));
    *empty = geo == Geometry::Empty;
    // An empty walk yields ENGINE_OK, so callers have to look at *empty as well before touching
    // pixels.
    return geometryStatus(geo);
}

static inline uint16_t load16(const uint8_t* p)
{
    uint16_t v;
    // Copied bytewise because the caller's buffer and stride need not be 2-byte aligned. Samples
    // are in the machine's own byte order.
    std::memcpy(&v, p, 2);
    return v;
}
static inline void store16(uint8_t* p, uint16_t v)
{
    std::memcpy(p, &v, 2);
}

// Replaces every 8-bit sample (all channels) by lut8 or every 16-bit sample by lut16.
static void mapSamples(const Walk& w, const uint8_t* lut8, const uint16_t* lut16)
{
    // Only the table matching the sample width is read, so callers pass null for the other one.
    const int samples = w.width * layoutChannels(w.layout);
    const bool wide = w.layout == ADJUST_LAYOUT_BGR16 || w.layout == ADJUST_LAYOUT_GRAY16;
    if (!wide) {
        if (w.layout == ADJUST_LAYOUT_BGR8) {
            applyByteLut(w.data, w.width, w.height, w.stride, lut8);
            return;
        }
        for (int y = 0; y < w.height; ++y) {
            uint8_t* p = rowAt(w.data, y, w.stride);
            for (int i = 0; i < samples; ++i)
                p[i] = lut8[p[i]];
        }
        return;
    }
    for (int y = 0; y < w.height; ++y) {
        uint8_t* p = rowAt(w.data, y, w.stride);
        for (int i = 0; i < samples; ++i, p += 2)
            store16(p, lut16[load16(p)]);
    }
}

// Adds the pixels' bins to the blue, green, red and luma histograms.
static void histogramsWalk(const uint16_t* dec, const Walk& w, uint32_t* blue, uint32_t* green, uint32_t* red,
                           uint32_t* luma)
{
    // The callers admit only the two 8-bit layouts, so the else branch below is the grey one.
    // Counts are added to what the arrays already hold.
    for (int y = 0; y < w.height; ++y) {
        const uint8_t* p = rowAt(w.data, y, w.stride);
        if (w.layout == ADJUST_LAYOUT_BGR8) {
            for (int x = 0; x < w.width; ++x, p += 3) {
                const int b = dec[p[0]], g = dec[p[1]], r = dec[p[2]];
                // Decoded values have 12 bits, and dropping 4 leaves a bin in 0..255. Byte 128
                // decodes to 884 and lands in bin 55.
                ++blue[b >> 4];
                ++green[g >> 4];
                ++red[r >> 4];
                // The weights add up to 1024, so the shift by 14 removes 10 bits of weight and 4
                // bits of depth at once. White gives 4095 * 1024 >> 14 = 255, the last bin.
                ++luma[(601 * g + 117 * b + 306 * r) >> 14];
            }
        } else {
            for (int x = 0; x < w.width; ++x) {
                const int bin = dec[p[x]] >> 4;
                ++blue[bin];
                ++green[bin];
                ++red[bin];
                ++luma[bin];
            }
        }
    }
}

static void histogramsWalk(BrightnessContext* ctx, const Walk& w)
{
    histogramsWalk(ctx->decodeTable, w, ctx->histBlue, ctx->histGreen, ctx->histRed, ctx->histLuma);
}

static void clearHistograms(BrightnessContext* ctx)
{
    std::memset(ctx->histBlue, 0, 256 * sizeof(uint32_t));
    std::memset(ctx->histGreen, 0, 256 * sizeof(uint32_t));
    std::memset(ctx->histRed, 0, 256 * sizeof(uint32_t));
    std::memset(ctx->histLuma, 0, 256 * sizeof(uint32_t));
}

// Counts the scanned pixels but records the size of the full image, on which brightnessAnalyze
// bases its threshold. With clear false, several regions add up to one set of histograms. Bad
// arguments return before the context is changed; an empty walk still clears and records the size.
static int histogramsImpl(BrightnessContext* ctx, const Walk& w, int fullWidth, int fullHeight, bool clear)
{
    bool empty = false;
    if (!ctx || (w.layout != ADJUST_LAYOUT_BGR8 && w.layout != ADJUST_LAYOUT_GRAY8))
        return ENGINE_ERR_NULL_ARG;
    const int status = checkWalk(w, &empty);
    if (status != ENGINE_OK)
        return status;
    ctx->width = fullWidth;
    ctx->height = fullHeight;
    if (clear)
        clearHistograms(ctx);
    if (!empty)
        histogramsWalk(ctx, w);
    return ENGINE_OK;
}

// Largest bin b in 0..254 with more than t samples in the bins above it; 0 if none.
static int percentileBin(const uint32_t* hist, int64_t t)
{
    // With t = 10, 4 samples in bin 255 and 9 in bin 254, bin 254 has 4 above it and bin 253 has
    // 13, so the answer is 253. Bin 255 is never returned, which keeps 255 / m at 1 or more in
    // brightnessAnalyze.
    int64_t above = 0;
    for (int b = 254; b >= 0; --b) {
        above += hist[b + 1];
        if (above > t)
            return b;
    }
    return 0;
}

// The meaning of the table depends on k: below 1 it holds Q12 gains to multiply by, from 1 up it
// maps a linear value straight to its output. autoApplyWalk makes the same distinction through
// autoGain, so the curve and the gain must be changed together.
static void buildAutoCurve(uint16_t* curve, double k)
{
    if (k < 1) {
        // A gain table: the line i * k up to a quarter of full scale, then a
        // quadratic reaching 1.0 at full scale; stored as Q12 gains.
        const double c2 = (1 - k) * 1.7777777777777777;
        // c1 gives the quadratic the slope k at a quarter of full scale, and c0 makes it 1 at full
        // scale. Together with c2 this joins the line there without a jump or a kink.
        const double c1 = k - c2 / 2;
        const double c0 = 1 - c2 - c1;
        for (int i = 0; i < 1024; ++i)
            curve[i] = static_cast<uint16_t>(static_cast<int>(i * k + 0.5));
        for (int i = 1024; i < 4096; ++i) {
            const double x = i / 4095.0;
            curve[i] = static_cast<uint16_t>(static_cast<int>(((c2 * x + c1) * x + c0) * 4095 + 0.5));
        }
        // Turns outputs into gains. With k = 0.9487 entry 1000 is 949, and 949 * 4095 / 1000 =
        // 3886; applied to 1000, 1000 * 3886 >> 12 gives 948. Index 0 is skipped to avoid dividing
        // by zero and stays 0.
        for (int i = 1; i < 4096; ++i)
            curve[i] = static_cast<uint16_t>((curve[i] * 4095) / i);
        return;
    }
    // A knee continuing the identity at a quarter of D and reaching 1.0 at D.
    const double kk = k > 2 ? 2.0 : k;
    const double d = 4095 * kk + 0.5;
    // These coefficients give the value kk / 4 and the slope kk at x = 0.25, which in table units
    // is the identity with slope 1, and the value 1 at x = 1. For kk = 2 the identity holds up to
    // entry 2047, and entry 4095 comes to about 0.89 of full scale.
    const double c1 = (17 * kk - 8) / 9;
    const double c0 = (1 - kk) / 9;
    const double c2 = 1 - c1 - c0;
    const int s = static_cast<int>(0.25 * d);
    for (int i = 0; i < 4096; ++i) {
        if (i < s) {
            curve[i] = static_cast<uint16_t>(i);
            continue;
        }
        const double x = i / d;
        const double yv = (c2 * x + c1) * x + c0;
        curve[i] = yv > 1 ? 4095 : static_cast<uint16_t>(static_cast<int>(yv * 4095 + 0.5));
    }
    // The gain through the knee; the read index never falls below i.
    const int n = static_cast<int>(4095 / k);
    // Composes the gain with the knee in place. Since k is at least 1 the loop reads at or ahead
    // of the entry it writes, so going upwards it never reads one already replaced. For k = 4.5, n
    // is 910 and entry 100 takes entry 450, which is still 450; from 910 on the output is full
    // scale.
    for (int i = 0; i < n; ++i)
        curve[i] = curve[static_cast<int>(i * k + 0.5)];
    for (int i = n; i < 4096; ++i)
        curve[i] = 4095;
}

static double exponentFor(int amount)
{
    // Opposite amounts give reciprocal exponents: 50 gives 1.7 and -50 gives 1 / 1.7. Amount 0
    // gives 1, which leaves the curve an identity.
    return amount >= 0 ? 1 + 0.014 * amount : 1 / (1 - 0.014 * amount);
}

// Writes n + 1 entries, from 0 to n. The loop runs over x = 1 - u and fills the table from its top
// end, so 0 stays 0 and n stays n whatever the amount.
static void buildBrightnessCurve(uint16_t* table, int n, int amount)
{
    const double g = exponentFor(amount);
    // The slope makes the straight part meet the power exactly at x = 0.018. As x is the
    // complement of the input, this straight part covers the brightest inputs.
    const double slope = std::pow(0.018, g) / 0.018;
    for (int i = 0; i <= n; ++i) {
        const double x = static_cast<double>(i) / n;
        const double yv = x <= 0.018 ? slope * x : std::pow(x, g);
        // For n = 4095 and amount 50, i = 2048 gives x = 0.5001 and x^1.7 = 0.3079, which rounds
        // to 1261, so entry 2047 becomes 2834.
        table[n - i] = static_cast<uint16_t>(n - static_cast<int>(yv * n + 0.5));
    }
}

// Decode, curve and encode depend on the byte only: one table per call.
static void mapBrightness8(const BrightnessContext* ctx, const uint16_t* curve, const Walk& w)
{
    uint8_t lut[256];
    // With amount 50, byte 128 decodes to 884, the curve raises that to 1387, and encoding gives
    // byte 157.
    for (int c = 0; c < 256; ++c)
        lut[c] = ctx->encodeTable[curve[ctx->decodeTable[c]]];
    mapSamples(w, lut, nullptr);
}

static void applyBrightnessWalk(BrightnessContext* ctx, int amount, const Walk& w)
{
    // Rebuilds the curve in the context on every call, so two threads must not run this on the
    // same context; applySharedImpl avoids the write for 8-bit layouts.
    if (w.layout == ADJUST_LAYOUT_BGR8 || w.layout == ADJUST_LAYOUT_GRAY8) {
        buildBrightnessCurve(ctx->brightnessTable, 4095, amount);
        mapBrightness8(ctx, ctx->brightnessTable, w);
    } else {
        buildBrightnessCurve(ctx->brightnessTable16, 65535, amount);
        for (int y = 0; y < w.height; ++y) {
            uint8_t* p = rowAt(w.data, y, w.stride);
            const int samples = w.width * layoutChannels(w.layout);
            // The 16-bit path does the three lookups for every sample instead of first merging
            // them into one table.
            for (int i = 0; i < samples; ++i, p += 2)
                store16(p, ctx->encodeTable16[ctx->brightnessTable16[ctx->decodeTable16[load16(p)]]]);
        }
    }
}

static int applyImpl(BrightnessContext* ctx, int amount, const Walk& w)
{
    bool empty = false;
    if (!ctx)
        return ENGINE_ERR_NULL_ARG;
    const int status = checkWalk(w, &empty);
    // Amount 0 leaves the pixels and the context's table alone, but only after validation, so bad
    // arguments are reported for every amount.
    if (status != ENGINE_OK || amount == 0 || empty)
        return status;
    applyBrightnessWalk(ctx, amount, w);
    return ENGINE_OK;
}

// The 8-bit form with the curve kept on the stack: the context is only read.
static int applySharedImpl(const BrightnessContext* ctx, int amount, const Walk& w)
{
    bool empty = false;
    if (!ctx || (w.layout != ADJUST_LAYOUT_BGR8 && w.layout != ADJUST_LAYOUT_GRAY8))
        return ENGINE_ERR_NULL_ARG;
    const int status = checkWalk(w, &empty);
    if (status != ENGINE_OK || amount == 0 || empty)
        return status;
    // 8 KB on the stack. Calls may run side by side on one context as long as nothing else writes
    // to its tables meanwhile.
    uint16_t curve[4096];
    buildBrightnessCurve(curve, 4095, amount);
    mapBrightness8(ctx, curve, w);
    return ENGINE_OK;
}

// brightnessAnalyze must have run on this context before: until then autoCurve is all zeros, and
// every sample would map to the encoding of 0.
static void autoApplyWalk(BrightnessContext* ctx, const Walk& w)
{
    const uint16_t* dec = ctx->decodeTable;
    const uint8_t* enc = ctx->encodeTable;
    const uint16_t* curve = ctx->autoCurve;
    if (ctx->autoGain >= 1) {
        uint8_t lut[256];
        for (int c = 0; c < 256; ++c)
            lut[c] = enc[curve[dec[c]]];
        mapSamples(w, lut, nullptr);
        return;
    }
    // Gains by luma keep each pixel's hue.
    for (int y = 0; y < w.height; ++y) {
        uint8_t* p = rowAt(w.data, y, w.stride);
        if (w.layout == ADJUST_LAYOUT_BGR8) {
            for (int x = 0; x < w.width; ++x, p += 3) {
                const int b = dec[p[0]], g = dec[p[1]], r = dec[p[2]];
                // The weights add up to 1024, so the shift by 10 gives a luma in 0..4095, a valid
                // index into the curve.
                const int f = curve[(117 * b + 601 * g + 306 * r) >> 10];
                // The gain is in Q12, so the shift by 12 restores the scale; the clamp keeps the
                // index inside the 4096 entries of the encode table.
                p[0] = enc[clampI32((b * f) >> 12, 0, 4095)];
                p[1] = enc[clampI32((g * f) >> 12, 0, 4095)];
                p[2] = enc[clampI32((r * f) >> 12, 0, 4095)];
            }
        } else {
            for (int x = 0; x < w.width; ++x) {
                const int v = dec[p[x]];
                p[x] = enc[clampI32((v * curve[v]) >> 12, 0, 4095)];
            }
        }
    }
}

static int autoApplyImpl(BrightnessContext* ctx, const Walk& w)
{
    bool empty = false;
    if (!ctx || (w.layout != ADJUST_LAYOUT_BGR8 && w.layout != ADJUST_LAYOUT_GRAY8))
        return ENGINE_ERR_NULL_ARG;
    const int status = checkWalk(w, &empty);
    if (status != ENGINE_OK)
        return status;
    if (!empty)
        autoApplyWalk(ctx, w);
    return ENGINE_OK;
}

static void buildContrast8(uint8_t* table, int amount)
{
    // The offset forms two triangles, pulling values below 128 down and pushing those from 128 up,
    // strongest at 64 and 192 and zero at 0 and 128. Amount 100 moves 64 to 32 and 192 to 224; a
    // negative amount moves them toward the middle instead.
    const double k = amount / 200.0;
    for (int i = 0; i < 256; ++i) {
        const double off = i < 128 ? -(64 - std::abs(i - 64)) * k : (64 - std::abs(i - 192)) * k;
        // Clipped to the sample range for amounts beyond -100..100.
        const double v = i + std::trunc(off);
        table[i] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

static void buildContrast16(uint16_t* table, int amount)
{
    // The same shape on the 16-bit scale, with its peaks at 16384 and 49152: amount 100 moves them
    // to 8192 and 57344.
    const double k = amount / 200.0;
    for (int i = 0; i < 65536; ++i) {
        const double off = i < 32768 ? -(16384 - std::abs(i - 16384)) * k : (16384 - std::abs(i - 49152)) * k;
        const double v = i + std::trunc(off);
        table[i] = static_cast<uint16_t>(v < 0 ? 0 : (v > 65535 ? 65535 : v));
    }
}

static int contrastImpl(BrightnessContext* ctx, int amount, const Walk& w)
{
    bool empty = false;
    if (!ctx)
        return ENGINE_ERR_NULL_ARG;
    const int status = checkWalk(w, &empty);
    if (status != ENGINE_OK || amount == 0 || empty)
        return status;
    // The table is applied to the stored samples directly, with no decoding to linear light, and
    // is rebuilt in the context on each call.
    if (w.layout == ADJUST_LAYOUT_BGR8 || w.layout == ADJUST_LAYOUT_GRAY8) {
        buildContrast8(ctx->contrastTable, amount);
        mapSamples(w, ctx->contrastTable, nullptr);
    } else {
        buildContrast16(ctx->contrastTable16, amount);
        mapSamples(w, nullptr, ctx->contrastTable16);
    }
    return ENGINE_OK;
}

static Walk walkOf(const AdjustImage* img)
{
    return Walk{img->data, img->width, img->height, img->stride, img->layout};
}
static Walk walkOf(const AdjustRegion* r)
{
    // Walks only the scanned part. The region's own width and height are left out here and reach
    // the histograms as the full image size.
    return Walk{r->data, r->scanWidth, r->scanHeight, r->stride, r->layout};
}

} // namespace adjust

using namespace adjust;

int brightnessCreate(BrightnessContext** out)
{
    if (!out)
        return ENGINE_ERR_NULL_ARG;
    // Zeroed so that every table pointer starts as null and brightnessDestroy can be called on a
    // half-built context. *out is written only on success.
    auto* ctx = static_cast<BrightnessContext*>(adjustCalloc(1, sizeof(BrightnessContext)));
    if (!ctx)
        return ENGINE_ERR_NO_MEMORY;
    ctx->encodeTable = static_cast<uint8_t*>(adjustCalloc(4096, 1));
    ctx->decodeTable = static_cast<uint16_t*>(adjustCalloc(256, sizeof(uint16_t)));
    ctx->encodeTable16 = static_cast<uint16_t*>(adjustCalloc(65536, sizeof(uint16_t)));
    ctx->decodeTable16 = static_cast<uint16_t*>(adjustCalloc(65536, sizeof(uint16_t)));
    ctx->autoCurve = static_cast<uint16_t*>(adjustCalloc(4096, sizeof(uint16_t)));
    ctx->brightnessTable = static_cast<uint16_t*>(adjustCalloc(4096, sizeof(uint16_t)));
    ctx->contrastTable = static_cast<uint8_t*>(adjustCalloc(256, 1));
    ctx->brightnessTable16 = static_cast<uint16_t*>(adjustCalloc(65536, sizeof(uint16_t)));
    ctx->contrastTable16 = static_cast<uint16_t*>(adjustCalloc(65536, sizeof(uint16_t)));
    ctx->histBlue = static_cast<uint32_t*>(adjustCalloc(256, sizeof(uint32_t)));
    ctx->histGreen = static_cast<uint32_t*>(adjustCalloc(256, sizeof(uint32_t)));
    ctx->histRed = static_cast<uint32_t*>(adjustCalloc(256, sizeof(uint32_t)));
    ctx->histLuma = static_cast<uint32_t*>(adjustCalloc(256, sizeof(uint32_t)));
    if (!ctx->encodeTable || !ctx->decodeTable || !ctx->encodeTable16 || !ctx->decodeTable16 || !ctx->autoCurve
        || !ctx->brightnessTable || !ctx->contrastTable || !ctx->brightnessTable16 || !ctx->contrastTable16
        || !ctx->histBlue || !ctx->histGreen || !ctx->histRed || !ctx->histLuma) {
        brightnessDestroy(ctx); // frees whatever was allocated
        return ENGINE_ERR_NO_MEMORY;
    }
    buildDecodeTable8(ctx->decodeTable);
    buildEncodeTable8(ctx->encodeTable);
    buildDecodeTable16(ctx->decodeTable16);
    buildEncodeTable16(ctx->encodeTable16);
    // Gain 1 makes autoApplyWalk treat autoCurve as a direct map, but the curve itself is filled
    // only by brightnessAnalyze.
    ctx->autoGain = 1.0;
    *out = ctx;
    return ENGINE_OK;
}

// Accepts null and partly built contexts, since free ignores null pointers. The context goes last
// because its members are read until then.
int brightnessDestroy(BrightnessContext* ctx)
{
    if (!ctx)
        return ENGINE_OK;
    std::free(ctx->encodeTable);
    std::free(ctx->decodeTable);
    std::free(ctx->encodeTable16);
    std::free(ctx->decodeTable16);
    std::free(ctx->autoCurve);
    std::free(ctx->brightnessTable);
    std::free(ctx->contrastTable);
    std::free(ctx->brightnessTable16);
    std::free(ctx->contrastTable16);
    std::free(ctx->histBlue);
    std::free(ctx->histGreen);
    std::free(ctx->histRed);
    std::free(ctx->histLuma);
    std::free(ctx);
    return ENGINE_OK;
}

int brightnessHistograms(BrightnessContext* ctx, const AdjustImage* image)
{
    if (!image)
        return ENGINE_ERR_NULL_ARG;
    return histogramsImpl(ctx, walkOf(image), image->width, image->height, true);
}

// Pass a nonzero clear for the first region of an image and 0 for the rest. Each call stores the
// region's width and height again, so all of them should carry the same full size.
int brightnessHistogramsRegion(BrightnessContext* ctx, const AdjustRegion* region, int clear)
{
    if (!region)
        return ENGINE_ERR_NULL_ARG;
    return histogramsImpl(ctx, walkOf(region), region->width, region->height, clear != 0);
}

// Counts into the caller's memory and only reads the context. bins must hold 1024 counters, and
// they are added to without clearing, so the caller zeroes them first.
int brightnessHistogramsShared(const BrightnessContext* ctx, const AdjustImage* image, uint32_t* bins)
{
    if (!ctx || !image || !bins || (image->layout != ADJUST_LAYOUT_BGR8 && image->layout != ADJUST_LAYOUT_GRAY8))
        return ENGINE_ERR_NULL_ARG;
    const Walk w = walkOf(image);
    bool empty = false;
    const int status = checkWalk(w, &empty);
    if (status != ENGINE_OK || empty)
        return status;
    // Four blocks of 256 in the order blue, green, red, luma, the order brightnessHistogramsSet
    // reads back.
    histogramsWalk(ctx->decodeTable, w, bins, bins + 256, bins + 512, bins + 768);
    return ENGINE_OK;
}

// Replaces the context's histograms, so strips counted separately can be summed by the caller and
// loaded here before brightnessAnalyze. width and height should describe the full image, as they
// set the one per cent threshold.
int brightnessHistogramsSet(BrightnessContext* ctx, const uint32_t* bins, int width, int height)
{
    if (!ctx || !bins)
        return ENGINE_ERR_NULL_ARG;
    std::memcpy(ctx->histBlue, bins, 256 * sizeof(uint32_t));
    std::memcpy(ctx->histGreen, bins + 256, 256 * sizeof(uint32_t));
    std::memcpy(ctx->histRed, bins + 512, 256 * sizeof(uint32_t));
    std::memcpy(ctx->histLuma, bins + 768, 256 * sizeof(uint32_t));
    ctx->width = width;
    ctx->height = height;
    return ENGINE_OK;
}

int brightnessAnalyze(BrightnessContext* ctx)
{
    if (!ctx)
        return ENGINE_ERR_NULL_ARG;
    // Negative sizes count as 0, and the product is formed in 64 bits so that large images do not
    // overflow.
    const int64_t pixels = static_cast<int64_t>(ctx->width > 0 ? ctx->width : 0) * (ctx->height > 0 ? ctx->height : 0);
    const int64_t t = pixels / 100; // one per cent of the pixels
    const uint32_t* hists[4] = {ctx->histBlue, ctx->histGreen, ctx->histRed, ctx->histLuma};
    int m = 0;
    // The brightest of the four results decides, so a single strong channel is enough to hold the
    // gain down.
    for (const uint32_t* h : hists) {
        const int p = percentileBin(h, t);
        if (p > m)
            m = p;
    }
    double k = 1;
    if (m != 0) {
        // The division is whole: m = 51 gives q = 5 and a gain of 4.5. From m = 128 up q is 1 and
        // g is 0.9, whose square root, about 0.949, softens the darkening. An m of 14 would give
        // 16.2 and is held at 16. When m is 0 the gain stays 1.
        const int q = 255 / m;
        const double g = 0.9 * q;
        k = g > 16 ? 16 : (g < 1 ? std::sqrt(g) : g);
    }
    ctx->autoGain = k;
    buildAutoCurve(ctx->autoCurve, k);
    return ENGINE_OK;
}

// Needs room for 4096 entries and no context; the values are on the 12-bit linear scale, not the
// byte scale.
int brightnessCurve(uint16_t* table, int amount)
{
    if (!table)
        return ENGINE_ERR_NULL_ARG;
    buildBrightnessCurve(table, 4095, amount);
    return ENGINE_OK;
}

// Needs room for 65536 entries, indexed by 16-bit linear values.
int brightnessCurve16(uint16_t* table, int amount)
{
    if (!table)
        return ENGINE_ERR_NULL_ARG;
    buildBrightnessCurve(table, 65535, amount);
    return ENGINE_OK;
}

int contrastCurve8(uint8_t* table, int amount)
{
    if (!table)
        return ENGINE_ERR_NULL_ARG;
    buildContrast8(table, amount);
    return ENGINE_OK;
}

int contrastCurve16(uint16_t* table, int amount)
{
    if (!table)
        return ENGINE_ERR_NULL_ARG;
    buildContrast16(table, amount);
    return ENGINE_OK;
}

int brightnessApply(BrightnessContext* ctx, int amount, AdjustImage* image)
{
    if (!image)
        return ENGINE_ERR_NULL_ARG;
    return applyImpl(ctx, amount, walkOf(image));
}

int brightnessApplyShared(const BrightnessContext* ctx, int amount, AdjustImage* image)
{
    if (!image)
        return ENGINE_ERR_NULL_ARG;
    return applySharedImpl(ctx, amount, walkOf(image));
}

int brightnessApplyRegion(BrightnessContext* ctx, int amount, AdjustRegion* region)
{
    if (!region)
        return ENGINE_ERR_NULL_ARG;
    return applyImpl(ctx, amount, walkOf(region));
}

int brightnessAutoApply(BrightnessContext* ctx, AdjustImage* image)
{
    if (!image)
        return ENGINE_ERR_NULL_ARG;
    return autoApplyImpl(ctx, walkOf(image));
}

// Uses the gain and curve of the last analysis, so regions of one image match as long as the
// analysis is not repeated between them.
int brightnessAutoApplyRegion(BrightnessContext* ctx, AdjustRegion* region)
{
    if (!region)
        return ENGINE_ERR_NULL_ARG;
    return autoApplyImpl(ctx, walkOf(region));
}

int contrastApply(BrightnessContext* ctx, int amount, AdjustImage* image)
{
    if (!image)
        return ENGINE_ERR_NULL_ARG;
    return contrastImpl(ctx, amount, walkOf(image));
}

int contrastApplyRegion(BrightnessContext* ctx, int amount, AdjustRegion* region)
{
    if (!region)
        return ENGINE_ERR_NULL_ARG;
    return contrastImpl(ctx, amount, walkOf(region));
}
