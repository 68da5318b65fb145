// Colour models of the skin masker: trilinear and nearest-bin histograms and
// colour-cube pairs of skin and background pixels.
#include "skin_masker.h"

#include "engine_size.h"

#include <cstring>

// Returns 0 when any axis has no bins, which callers treat as nothing to allocate or clear. The
// first factor is widened so the product is formed in 64 bits.
static int64_t histBins(const ColorHist* h)
{
    if (h->binsFirst < 1 || h->binsSecond < 1 || h->binsThird < 1)
        return 0;
    return int64_t(h->binsFirst) * h->binsSecond * h->binsThird;
}

// The three bin counts must be set before the call, as they decide the size. With no bins it
// succeeds and leaves counts as it was. The new counters are not cleared here, so they need
// clearing before anything is added.
EngineStatus colorHistAlloc(memCtx ctx, ColorHist* h)
{
    if (!h)
        return SKIN_ERR_NULL;
    const int64_t n = histBins(h);
    if (n < 1)
        return ENGINE_OK;
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, n, 4))
        return ENGINE_ERR_NO_MEMORY;
    uint32_t* p = static_cast<uint32_t*>(memAlloc(ctx, static_cast<int32_t>(bytes)));
    if (!p)
        return ENGINE_ERR_NO_MEMORY;
    h->counts = p;
    return ENGINE_OK;
}

void colorHistFree(memCtx ctx, ColorHist* h)
{
    if (!h)
        return;
    memFree(ctx, h->counts);
    h->counts = nullptr;
}

// Spreads one colour over the up to eight bins whose centres surround it, in proportion to
// closeness. It returns the largest value among the cells it touched, from which the builders
// track a peak, or 0 if the bin layout is unusable. Counts and layout come separately, so two
// tables can share one layout.
uint32_t colorHistAdd(uint32_t colour, uint32_t* counts, uint32_t weight, const ColorHist* bins)
{
    const int32_t n[3] = {bins->binsFirst, bins->binsSecond, bins->binsThird};
    int32_t s[3];
    for (int a = 0; a < 3; ++a) {
        if (n[a] <= 0)
            return 0;
        s[a] = 256 / n[a];
        if (s[a] == 0)
            return 0;
    }
    // The final division by the cell volume is done as a shift, so the volume must be a power of
    // two. With 16 bins per axis each bin is 16 wide, the volume is 4096 and k becomes 12.
    const uint32_t p = uint32_t(s[0]) * uint32_t(s[1]) * uint32_t(s[2]);
    if ((p & (p - 1)) != 0)
        return 0;
    int k = 0;
    while ((1u << k) < p)
        ++k;
    const int32_t c[3] = {int32_t(colour >> 16 & 255), int32_t(colour >> 8 & 255), int32_t(colour & 255)};
    int32_t weightOf[3][2], bin[3][2];
    bool inside[3][2];
    for (int a = 0; a < 3; ++a) {
        // lo and hi are the bin centres on either side of the channel value. With 16 bins, value
        // 100 gives lo 88 and hi 104, weights 4 and 12, and bins 5 and 6; the nearer centre gets
        // the larger share.
        const int32_t lo = ((c[a] + s[a] / 2) / s[a]) * s[a] - s[a] / 2;
        const int32_t hi = lo + s[a];
        weightOf[a][0] = hi - c[a];
        weightOf[a][1] = c[a] - lo;
        bin[a][0] = (n[a] * lo) >> 8;
        bin[a][1] = (n[a] * hi) >> 8;
        // Near the ends of the range one centre falls outside 0 to 255. Value 3 with 16 bins gives
        // lo -8, so that side is dropped and its share is not handed to the other bin.
        inside[a][0] = lo > 0;
        inside[a][1] = hi <= 255;
    }
    uint32_t best = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int l = 0; l < 2; ++l) {
                if (!inside[0][i] || !inside[1][j] || !inside[2][l])
                    continue;
                // The shift truncates separately for each corner, so the added shares can sum to
                // slightly less than weight.
                const uint32_t add = ((uint32_t(weightOf[0][i]) * weight) * uint32_t(weightOf[1][j]) *
                                      uint32_t(weightOf[2][l])) >> k;
                uint32_t& cell = counts[(bin[0][i] * n[1] + bin[1][j]) * n[2] + bin[2][l]];
                cell += add;
                if (cell > best)
                    best = cell;
            }
    return best;
}

static inline const uint8_t* rasterRow(const RasterImage* r, int32_t y)
{
    return r->data + static_cast<ptrdiff_t>(y) * r->stride;
}

static inline const uint8_t* imageRow(const FormatImage* img, int32_t y)
{
    return img->plane[0] + static_cast<ptrdiff_t>(y) * img->stride[0];
}

// The layout is passed apart from the table because startPair clears both tables using one layout.
// A null table or an empty layout is skipped.
static void clearCounts(const ColorHist* bins, uint32_t* counts)
{
    const int64_t n = histBins(bins);
    if (counts && n > 0)
        std::memset(counts, 0, static_cast<size_t>(n) * 4u);
}

// Walks the pixels of a YUYV (pairs) or three-byte image, calling fn(colour, x, y).
template <class Fn>
static void forEachPixel(const FormatImage* img, Fn fn)
{
    // Format 33 is read as YUYV and anything else as three bytes per pixel, so callers must check
    // the format first.
    const bool yuyv = img->format == 33;
    for (int32_t y = 0; y < img->height; ++y) {
        const uint8_t* p = imageRow(img, y);
        if (yuyv) {
            // Four bytes hold two pixels, Y0 U Y1 V, so both pixels get the same U and V. The
            // colour is packed with Y in the high byte, then U, then V. With an odd width the last
            // column is not visited.
            for (int32_t k = 0; k < img->width / 2; ++k) {
                const uint8_t* q = p + 4 * k;
                const uint32_t uv = uint32_t(q[1]) << 8 | q[3];
                fn(uint32_t(q[0]) << 16 | uv, 2 * k, y);
                fn(uint32_t(q[2]) << 16 | uv, 2 * k + 1, y);
            }
        } else {
            for (int32_t x = 0; x < img->width; ++x) {
                const uint8_t* q = p + 3 * x;
                fn(uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2], x, y);
            }
        }
    }
}

// The checks both pair builders make, then both histograms' counts cleared.
[[nodiscard]] static EngineStatus startPair(const FormatImage* img, const RasterImage* map, ColorHist* skin,
                                            ColorHist* background, uint32_t format, bool checkCounts)
{
    if (!img || !map || !skin || !background)
        return SKIN_ERR_NULL;
    if (img->format != format)
        return SKIN_ERR_ARG;
    if (checkCounts && (!skin->counts || !background->counts))
        return SKIN_ERR_ARG;
    // Both tables are cleared with the skin layout, and the builders also fill both with it. The
    // background table must therefore have at least as many cells as the skin layout describes.
    clearCounts(skin, skin->counts);
    clearCounts(skin, background->counts);
    return ENGINE_OK;
}

// Adds each pixel with a fixed weight to the table its label selects; other labels are ignored.
// The skin label is tested first, so if both labels are equal all matches go to skin.
[[nodiscard]] static EngineStatus fromLabels(const FormatImage* img, const RasterImage* labels, int32_t skinLabel,
                                             int32_t backgroundLabel, ColorHist* skin, ColorHist* background,
                                             uint32_t format, uint32_t weight, bool checkCounts)
{
    const EngineStatus st = startPair(img, labels, skin, background, format, checkCounts);
    if (st != ENGINE_OK)
        return st;
    uint32_t peakSkin = 0, peakBack = 0;
    forEachPixel(img, [&](uint32_t colour, int32_t x, int32_t y) {
        const int32_t label = rasterRow(labels, y)[x];
        if (label == skinLabel) {
            uint32_t v = colorHistAdd(colour, skin->counts, weight, skin);
            if (v > peakSkin)
                peakSkin = v;
        } else if (label == backgroundLabel) {
            uint32_t v = colorHistAdd(colour, background->counts, weight, skin);
            if (v > peakBack)
                peakBack = v;
        }
    });
    // Here peak is the largest cell value reached, unlike countNearest, which stores a pixel total
    // in the same field.
    skin->peak = static_cast<int32_t>(peakSkin);
    background->peak = static_cast<int32_t>(peakBack);
    return ENGINE_OK;
}

// The weight of 255 equals what fromPrior shares out per pixel, so label-based and prior-based
// YUYV tables are on the same scale.
EngineStatus colorHistFromLabelsYuyv(const FormatImage* img, const RasterImage* labels, int32_t skinLabel,
                                     int32_t backgroundLabel, ColorHist* skin, ColorHist* background)
{
    return fromLabels(img, labels, skinLabel, backgroundLabel, skin, background, 33, 255, true);
}

// Uses a weight of 800 per pixel, so its cell values are not directly comparable with those of the
// YUYV builder.
EngineStatus colorHistFromLabelsBgr(const FormatImage* img, const RasterImage* labels, int32_t skinLabel,
                                    int32_t backgroundLabel, ColorHist* skin, ColorHist* background)
{
    return fromLabels(img, labels, skinLabel, backgroundLabel, skin, background, 16, 800, false);
}

// Counts each pixel in both tables, split by its prior: a prior of 200 adds weight 200 to skin and
// 55 to background. No pixel is skipped, and the two weights always add up to 255.
[[nodiscard]] static EngineStatus fromPrior(const FormatImage* img, const RasterImage* prior, ColorHist* skin,
                                            ColorHist* background, uint32_t format, bool checkCounts)
{
    const EngineStatus st = startPair(img, prior, skin, background, format, checkCounts);
    if (st != ENGINE_OK)
        return st;
    uint32_t peakSkin = 0, peakBack = 0;
    forEachPixel(img, [&](uint32_t colour, int32_t x, int32_t y) {
        const uint32_t p = rasterRow(prior, y)[x];
        uint32_t v = colorHistAdd(colour, skin->counts, p, skin);
        if (v > peakSkin)
            peakSkin = v;
        v = colorHistAdd(colour, background->counts, 255u - p, skin);
        if (v > peakBack)
            peakBack = v;
    });
    skin->peak = static_cast<int32_t>(peakSkin);
    background->peak = static_cast<int32_t>(peakBack);
    return ENGINE_OK;
}

EngineStatus colorHistFromPriorYuyv(const FormatImage* img, const RasterImage* prior, ColorHist* skin,
                                    ColorHist* background)
{
    return fromPrior(img, prior, skin, background, 33, true);
}

EngineStatus colorHistFromPriorBgr(const FormatImage* img, const RasterImage* prior, ColorHist* skin,
                                   ColorHist* background)
{
    return fromPrior(img, prior, skin, background, 16, false);
}

// Scales each channel to its bin by multiplying and shifting, which keeps the index between 0 and
// bins - 1. With 32 bins, value 200 gives 200 * 32 >> 8 = 25. The first channel varies slowest in
// the flat index.
static inline int32_t nearestIndex(const ColorHist* h, uint32_t colour)
{
    const int32_t i1 = int32_t((colour >> 16 & 255) * uint32_t(h->binsFirst)) >> 8;
    const int32_t i2 = int32_t((colour >> 8 & 255) * uint32_t(h->binsSecond)) >> 8;
    const int32_t i3 = int32_t((colour & 255) * uint32_t(h->binsThird)) >> 8;
    return (i1 * h->binsSecond + i2) * h->binsThird + i3;
}

// Adds one per labelled pixel to a single bin, without the spreading of colorHistAdd. Nothing is
// cleared here, so the tables must be zeroed by the caller for a fresh count. Each histogram is
// indexed with its own layout.
[[nodiscard]] static EngineStatus countNearest(const FormatImage* img, const RasterImage* labels, int32_t skinLabel,
                                               int32_t backgroundLabel, ColorHist* skin, ColorHist* background,
                                               uint32_t format)
{
    if (!img || !labels || !skin || !background)
        return SKIN_ERR_NULL;
    if (img->format != format)
        return SKIN_ERR_ARG;
    int32_t nSkin = 0, nBack = 0;
    forEachPixel(img, [&](uint32_t colour, int32_t x, int32_t y) {
        const int32_t label = rasterRow(labels, y)[x];
        if (label == skinLabel) {
            skin->counts[nearestIndex(skin, colour)] += 1;
            ++nSkin;
        } else if (label == backgroundLabel) {
            background->counts[nearestIndex(background, colour)] += 1;
            ++nBack;
        }
    });
    // Stores the number of pixels counted per class, which serves as the divisor for turning
    // counts into frequencies.
    skin->peak = nSkin;
    background->peak = nBack;
    return ENGINE_OK;
}

EngineStatus colorHistCountYuyv(const FormatImage* img, const RasterImage* labels, int32_t skinLabel,
                                int32_t backgroundLabel, ColorHist* skin, ColorHist* background)
{
    return countNearest(img, labels, skinLabel, backgroundLabel, skin, background, 33);
}

EngineStatus colorHistCountBgr(const FormatImage* img, const RasterImage* labels, int32_t skinLabel,
                               int32_t backgroundLabel, ColorHist* skin, ColorHist* background)
{
    return countNearest(img, labels, skinLabel, backgroundLabel, skin, background, 16);
}

// Picks the counter by pixel format. Any other format returns success with both histograms
// untouched, so success alone does not show that something was counted.
EngineStatus colorHistBuild(const FormatImage* img, const RasterImage* labels, int32_t skinLabel,
                            int32_t backgroundLabel, ColorHist* skin, ColorHist* background)
{
    if (!img || !labels || !skin || !background)
        return SKIN_ERR_NULL;
    if (img->format == 16)
        return colorHistCountBgr(img, labels, skinLabel, backgroundLabel, skin, background);
    if (img->format == 33)
        return colorHistCountYuyv(img, labels, skinLabel, backgroundLabel, skin, background);
    return ENGINE_OK;
}

// Builds two cubes with bins cells per axis, where bins is set by the caller in the model. The new
// tables are handed to the model, replacing its pointers without releasing them, so a model in use
// must be freed first. With no bins it stores null tables and zero totals.
[[nodiscard]] static EngineStatus cubeHist(memCtx ctx, const FormatImage* img, const RasterImage* labels,
                                           int32_t firstLabel, int32_t secondLabel, ColorCubeModel* model)
{
    const int64_t n = model->bins;
    const int64_t cells = n > 0 ? n * n * n : 0;
    uint32_t* skin = nullptr;
    uint32_t* back = nullptr;
    if (cells > 0) {
        int64_t bytes = 0;
        if (!engineSizeMul(&bytes, cells, 4))
            return ENGINE_ERR_NO_MEMORY;
        skin = static_cast<uint32_t*>(memAlloc(ctx, static_cast<int32_t>(bytes)));
        back = static_cast<uint32_t*>(memAlloc(ctx, static_cast<int32_t>(bytes)));
        // Either allocation may have succeeded, so both are released. The model has not been
        // written yet and keeps its former contents.
        if (!skin || !back) {
            memFree(ctx, skin);
            memFree(ctx, back);
            return ENGINE_ERR_NO_MEMORY;
        }
        std::memset(skin, 0, static_cast<size_t>(bytes));
        std::memset(back, 0, static_cast<size_t>(bytes));
    }
    int32_t nSkin = 0, nBack = 0;
    const uint32_t b = static_cast<uint32_t>(n);
    if (cells > 0) {
        forEachPixel(img, [&](uint32_t colour, int32_t x, int32_t y) {
            const int32_t label = rasterRow(labels, y)[x];
            // Each channel is scaled to 0 to b - 1 and the three form one index. With b = 16,
            // channels 200, 100 and 50 give 12, 6 and 3, hence 12 * 256 + 6 * 16 + 3 = 3171.
            const uint32_t idx = (((colour >> 16 & 255) * b) >> 8) * b * b + (((colour >> 8 & 255) * b) >> 8) * b +
                                 (((colour & 255) * b) >> 8);
            if (label == firstLabel) {
                skin[idx] += 1;
                ++nSkin;
            } else if (label == secondLabel) {
                back[idx] += 1;
                ++nBack;
            }
        });
    }
    // The model is filled in only after all steps that can fail, so an error never leaves it half
    // updated.
    model->skinCount = nSkin;
    model->backgroundCount = nBack;
    model->skinCounts = skin;
    model->backgroundCounts = back;
    return ENGINE_OK;
}

EngineStatus colorCubeHistBgr(memCtx ctx, const FormatImage* img, const RasterImage* labels, int32_t firstLabel,
                              int32_t secondLabel, ColorCubeModel* model)
{
    if (!img || !labels || !model || (img->format != 16 && img->format != 32))
        return SKIN_ERR_ARG;
    return cubeHist(ctx, img, labels, firstLabel, secondLabel, model);
}

EngineStatus colorCubeHistYuyv(memCtx ctx, const FormatImage* img, const RasterImage* labels, int32_t firstLabel,
                               int32_t secondLabel, ColorCubeModel* model)
{
    if (!img || !labels || !model)
        return SKIN_ERR_NULL;
    if (img->format != 33)
        return SKIN_ERR_ARG;
    return cubeHist(ctx, img, labels, firstLabel, secondLabel, model);
}

// Chooses the reader by format. Unlike colorHistBuild, it reports an unsupported format as an
// error, and the model is then left unchanged.
EngineStatus colorCubeHistograms(memCtx ctx, const FormatImage* img, const RasterImage* labels, int32_t firstLabel,
                                 int32_t secondLabel, ColorCubeModel* model)
{
    if (!img || !labels || !model)
        return SKIN_ERR_NULL;
    if (img->format == 16 || img->format == 32)
        return colorCubeHistBgr(ctx, img, labels, firstLabel, secondLabel, model);
    if (img->format == 33)
        return colorCubeHistYuyv(ctx, img, labels, firstLabel, secondLabel, model);
    return SKIN_ERR_FORMAT;
}
