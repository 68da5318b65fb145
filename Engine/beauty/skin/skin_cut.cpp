// Graph-cut skin segmentation of a face's work image: terminal capacities from
// colour likelihoods, pairwise capacities from colour similarity between
// 4-neighbours, one minimum cut.
#include "skin_masker.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int64_t kMaxCost = 0x7FFF;   // a cost still representable after << 16

// Clamps to 0..32767 and shifts into the 16.16 scale that the pair weights also use. A cost of 100
// becomes 6553600; 40000 is held at 32767 and becomes 2147418112, just under INT32_MAX, so the
// shift cannot reach the sign bit.
inline int32_t capacityOf(int64_t cost)
{
    if (cost < 0)
        cost = 0;
    if (cost > kMaxCost)
        cost = kMaxCost;
    return static_cast<int32_t>(cost << 16);
}

// The row offset is widened before the multiply, so a tall image with a long stride does not
// overflow 32 bits.
inline const uint8_t* imageRow(const FormatImage* img, int32_t y)
{
    return img->plane[0] + static_cast<ptrdiff_t>(y) * img->stride[0];
}

// Reads one byte without a bounds check, so the raster has to be 8-bit, single-channel and at
// least as large as the image walked.
inline uint8_t rasterAt(const RasterImage* r, int32_t x, int32_t y)
{
    return r->data[static_cast<ptrdiff_t>(y) * r->stride + x];
}

// Callers index these cells as y * width + x and ignore the stride, which holds only while the
// rows of a 32-bit raster are packed without padding.
inline uint32_t* cells(RasterImage* r)
{
    return reinterpret_cast<uint32_t*>(r->data);
}

// Colour components of pixel (x, y) as c0 << 16 | c1 << 8 | c2.
inline uint32_t colourAt(const FormatImage* img, int32_t x, int32_t y)
{
    const uint8_t* row = imageRow(img, y);
    if (img->format == 33) {
        // Two pixels share four bytes: c0 at 0 and 2, the shared c1 and c2 at 1 and 3. For x = 5
        // the group starts at byte 8 and c0 is byte 10. With an odd width the last pixel has no
        // complete group, so callers stop at (w / 2) * 2.
        const uint8_t* q = row + 4 * (x / 2);
        return uint32_t(q[(x & 1) * 2]) << 16 | uint32_t(q[1]) << 8 | q[3];
    }
    const uint8_t* q = row + 3 * x;
    return uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
}

// Valid only for format 33, where c0 sits on every second byte.
inline int32_t lumaAt(const FormatImage* img, int32_t x, int32_t y)
{
    return imageRow(img, y)[2 * x];
}

// Squared distance over the three packed bytes, at most 3 * 255 * 255 = 195075. Each byte is
// widened to signed before subtracting, otherwise a negative difference would wrap.
inline int64_t colourDist2(uint32_t a, uint32_t b)
{
    int64_t s = 0;
    for (int sh = 0; sh <= 16; sh += 8) {
        const int64_t d = int64_t(a >> sh & 255) - int64_t(b >> sh & 255);
        s += d * d;
    }
    return s;
}

// The cast truncates toward zero, so adding 0.5 rounds to nearest for non-negative values only.
// The negative costs that remain are raised to 0 by capacityOf.
inline int32_t roundLog(float v)
{
    return static_cast<int32_t>(v + 0.5f);
}

// Owns the scratch memory of one cut, so each early return releases it through the destructor.
// Members freed ahead of time are passed to the same free functions again here, which therefore
// have to accept an already released member.
struct Work {
    memCtx ctx;
    RasterImage* nodes = nullptr;
    RasterImage* weights = nullptr;
    RasterImage* sure = nullptr;
    ColorHist skin{};
    ColorHist back{};
    FlowGraph graph{};
    // Set only after graphCreate succeeded, so a graph that was never built is not handed to
    // graphFree.
    bool graphMade = false;

    ~Work()
    {
        rasterFree(ctx, &nodes);
        rasterFree(ctx, &weights);
        rasterFree(ctx, &sure);
        colorHistFree(ctx, &skin);
        colorHistFree(ctx, &back);
        if (graphMade)
            (void)graphFree(ctx, &graph);
    }
};

// The formats for which the fall-through branch of colourAt, with three bytes per pixel, is used.
bool threeByte(const FormatImage* img)
{
    return img->format == 16 || img->format == 32;
}

// Down and right weights (two u32 per pixel). onlyUnknown limits them to
// trimap pixels of 128 and skips the last row and column.
void pairWeights(const FormatImage* img, RasterImage* weights, int64_t lumaNum, int64_t colourNum, bool fullGrid,
                 const RasterImage* trimap)
{
    const int32_t w = img->width, h = img->height;
    uint32_t* wt = cells(weights);
    // Slot 0 of a pixel holds the weight to the pixel below, slot 1 the weight to the pixel on its
    // right. The edge loops of both cuts read them in this order.
    auto at = [&](int32_t x, int32_t y) { return wt + 2 * (static_cast<ptrdiff_t>(y) * w + x); };
    if (img->format == 33) {
        for (int32_t y = 0; y + 1 < h; ++y)
            for (int32_t x = 0; x + 1 < w; ++x) {
                // A null trimap means every pixel gets weights.
                if (trimap && rasterAt(trimap, x, y) != 128)
                    continue;
                const int64_t dy = lumaAt(img, x, y) - lumaAt(img, x, y + 1);
                const int64_t dx = lumaAt(img, x, y) - lumaAt(img, x + 1, y);
                // Similar neighbours get a strong link, which makes a cut between them costly.
                // With lumaNum 450, equal luma gives 450 << 16 = 29491200 and a difference of 10
                // gives 29491200 / 101 = 291992, about 4.5. The + 1 keeps the divisor above zero
                // and caps the weight at lumaNum.
                at(x, y)[0] = static_cast<uint32_t>((lumaNum << 16) / (dy * dy + 1));
                at(x, y)[1] = static_cast<uint32_t>((lumaNum << 16) / (dx * dx + 1));
            }
        return;
    }
    if (!threeByte(img))
        return;
    for (int32_t y = 0; y + 1 < h; ++y)
        for (int32_t x = 0; x + 1 < w; ++x) {
            if (trimap && rasterAt(trimap, x, y) != 128)
                continue;
            const uint32_t c = colourAt(img, x, y);
            // Same falloff over all three components. The largest value, 2250 << 16 = 147456000,
            // still fits the int32_t that the edge loops cast it to.
            at(x, y)[0] = static_cast<uint32_t>((colourNum << 16) / (colourDist2(c, colourAt(img, x, y + 1)) + 1));
            at(x, y)[1] = static_cast<uint32_t>((colourNum << 16) / (colourDist2(c, colourAt(img, x + 1, y)) + 1));
        }
    // The loop above needs both a right and a lower neighbour, so it leaves out the downward links
    // of the last column and the rightward links of the last row. The two loops below add them for
    // three-byte images.
    if (!fullGrid)
        return;
    for (int32_t y = 0; y + 1 < h; ++y) {
        const int32_t x = w - 1;
        at(x, y)[0] = static_cast<uint32_t>((colourNum << 16) /
                                            (colourDist2(colourAt(img, x, y), colourAt(img, x, y + 1)) + 1));
    }
    for (int32_t x = 0; x + 1 < w; ++x) {
        const int32_t y = h - 1;
        at(x, y)[1] = static_cast<uint32_t>((colourNum << 16) /
                                            (colourDist2(colourAt(img, x, y), colourAt(img, x + 1, y)) + 1));
    }
}

// Scales each component to 0..bins - 1 by truncation and combines them with the third running
// fastest. With 8, 32 and 32 bins the colour (200, 100, 150) falls into 6, 12 and 18, which is
// index (6 * 32 + 12) * 32 + 18 = 6546. The order has to match the one in which the counts were
// filled.
int32_t nearestBin(const ColorHist* h, uint32_t c)
{
    const int32_t i1 = int32_t((c >> 16 & 255) * uint32_t(h->binsFirst)) >> 8;
    const int32_t i2 = int32_t((c >> 8 & 255) * uint32_t(h->binsSecond)) >> 8;
    const int32_t i3 = int32_t((c & 255) * uint32_t(h->binsThird)) >> 8;
    return (i1 * h->binsSecond + i2) * h->binsThird + i3;
}

} // namespace

// Gives each pixel a node, with the source standing for skin and the sink for background. Prior
// values of 255 pull toward skin by an added cost, not by a fixed label, so strong links to
// neighbours can still overrule them. The result in out is 255 or 0 per pixel.
EngineStatus graphCutSkin(memCtx ctx, const FormatImage* img, const RasterImage* prior, const int32_t* band,
                          RasterImage* out, const RasterImage* extra)
{
    if (!img || !prior || !band || !out)
        return SKIN_ERR_NULL;
    const int32_t w = img->width, h = img->height;
    Work k{ctx};
    k.nodes = rasterCreate(ctx, w, h, 32, 1);
    k.weights = rasterCreate(ctx, w, h, 32, 2);
    if (!k.nodes || !k.weights)
        return ENGINE_ERR_NO_MEMORY;
    pairWeights(img, k.weights, 450, 2250, true, nullptr);
    const int64_t pixels = int64_t(w) * h;
    // Bounds the pixel count so that 4 * pixels, passed below as int32_t, cannot overflow.
    if (pixels + 10 > INT32_MAX / 4)
        return SKIN_ERR_GRAPH_TOO_LARGE;
    // At most two links per pixel are added, down and right, each with a capacity in both
    // directions, hence four per pixel.
    EngineStatus st = graphCreate(ctx, &k.graph, static_cast<int32_t>(pixels + 10), static_cast<int32_t>(4 * pixels));
    if (st != ENGINE_OK)
        return st;
    k.graphMade = true;

    k.sure = rasterCreate(ctx, w, h, 8, 1);
    if (!k.sure)
        return ENGINE_ERR_NO_MEMORY;
    // Sure skin as the statistics read it (YUYV: the pairs of the image).
    const int32_t statWidth = img->format == 33 ? (w / 2) * 2 : w;
    bool haveSure = false;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (rasterAt(prior, x, y) == 255) {
                k.sure->data[static_cast<ptrdiff_t>(y) * k.sure->stride + x] = 255;
                // A sure pixel in the unpaired last column of an odd-width YUYV image is not read
                // by the statistics. Counting it here could switch on the distance term with no
                // samples behind it.
                haveSure = haveSure || x < statWidth;
            }
    ColorStats stats{};
    (void)maskColorStats(img, k.sure, &stats);
    int32_t* nodeOf = reinterpret_cast<int32_t*>(k.nodes->data);
    for (int64_t i = 0; i < pixels; ++i)
        nodeOf[i] = graphAddNode(&k.graph);

    const bool yuyv = img->format == 33;
    if (yuyv || threeByte(img)) {
        // YUYV gets few bins for luma and more for the two chroma components, 8 * 32 * 32 = 8192
        // cells; three-byte formats use 16 for each component, 4096 cells.
        k.skin.binsFirst = k.back.binsFirst = yuyv ? 8 : 16;
        k.skin.binsSecond = k.back.binsSecond = yuyv ? 32 : 16;
        k.skin.binsThird = k.back.binsThird = yuyv ? 32 : 16;
        if ((st = colorHistAlloc(ctx, &k.skin)) != ENGINE_OK || (st = colorHistAlloc(ctx, &k.back)) != ENGINE_OK)
            return st;
        st = yuyv ? colorHistFromPriorYuyv(img, prior, &k.skin, &k.back)
                  : colorHistFromPriorBgr(img, prior, &k.skin, &k.back);
        if (st != ENGINE_OK)
            return st;
        const int32_t peak = k.skin.peak;
        // The peak is the divisor of the histogram terms below and the argument of the logarithm,
        // so zero has to stop here.
        if (peak == 0)
            return SKIN_ERR_SCALE;
        int64_t q[3];
        // Inverse spread per component in 16.16. The + 1 keeps a perfectly uniform sure area, with
        // spread 0, from dividing by zero.
        for (int c = 0; c < 3; ++c)
            q[c] = 65536 / (int64_t(stats.v[3 + c]) + 1);
        const float logPeak = fastLogInt(peak);
        const int32_t* extraCells = extra ? reinterpret_cast<const int32_t*>(extra->data) : nullptr;
        // The unpaired last column of an odd-width YUYV image gets no terminal capacities; only
        // its links to neighbours decide it.
        const int32_t visitWidth = yuyv ? (w / 2) * 2 : w;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < visitWidth; ++x) {
                const uint32_t c = colourAt(img, x, y);
                const int32_t p = rasterAt(prior, x, y);
                const uint32_t hs = k.skin.counts[nearestBin(&k.skin, c)];
                // Mahalanobis distance to the sure-skin colour, only when there is sure skin.
                int64_t S = 0;
                if (haveSure) {
                    const int32_t comp[3] = {int32_t(c >> 16 & 255), int32_t(c >> 8 & 255), int32_t(c & 255)};
                    for (int i = 0; i < 3; ++i) {
                        const int64_t d = comp[i] - stats.v[i];
                        S += d * d * q[i];
                    }
                    // After the cap, S >> 16 is at most 32767, which keeps the products below
                    // small.
                    S = std::min<int64_t>(S, INT32_MAX);
                }
                // A component 10 away from its mean with spread 24 has q = 65536 / 25 = 2621, so S
                // = 262100 and M = 3 + 1 = 4. The source term is then 10 / 4 = 2.5, held with 24
                // fraction bits. M is at least 1, so this term never exceeds 10.
                const int64_t M = (S >> 16) + 1;
                const int64_t mahalSource = haveSure ? (int64_t(10) << 24) / M : 0;
                // 52428 is about 0.8 in 16.16. An empty bin takes 786420 = 15 * 52428, as if its
                // rounded log ratio were 15.
                const int64_t nll = hs > 0 ? int64_t(roundLog(logPeak - fastLogInt(static_cast<int32_t>(hs)))) * 52428
                                           : 786420;
                // Mixes about 0.2 of half the colour distance with the 0.8-weighted log ratio.
                // With S = 262100 and an empty bin this is (1 * 13107 + 786420) >> 16 = 12.
                int64_t sinkCost = ((S >> 17) * 13107 + nll) >> 16;
                int64_t sourceCost;
                if (yuyv) {
                    // A bin that holds the peak count adds close to 20. With peak 400 and hs 100,
                    // A is 838860 and the product is just under 5; with a distance term of 2.5 the
                    // sum truncates to 7.
                    const int64_t A = (int64_t(20) << 24) / peak;
                    sourceCost = (A * hs + mahalSource) >> 24;
                    if (p == 255)
                        sourceCost += 100;
                    if (extraCells) {
                        // Positive cells push the pixel toward background at twice their value;
                        // zero and negative cells change nothing. Only the YUYV branch reads them.
                        const int64_t e = extraCells[static_cast<ptrdiff_t>(y) * w + x];
                        if (e > 0)
                            sinkCost += 2 * e;
                    }
                } else {
                    const int64_t B = (int64_t(10) << 24) / peak;
                    // For three-byte images a prior of 0 drops all skin evidence and adds 50
                    // toward background.
                    if (p == 0) {
                        sourceCost = 0;
                        sinkCost += 50;
                    } else {
                        sourceCost = (mahalSource + int64_t(hs) * B) >> 24;
                        if (p == 255)
                            sourceCost += 100;
                    }
                }
                (void)graphAddTerminal(&k.graph, nodeOf[static_cast<ptrdiff_t>(y) * w + x], capacityOf(sourceCost),
                                       capacityOf(sinkCost));
            }
    }
    const uint32_t* wt = cells(k.weights);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const ptrdiff_t i = static_cast<ptrdiff_t>(y) * w + x;
            // Only down and right are linked, so each neighbour pair is joined once, with equal
            // capacity both ways.
            const int32_t down = static_cast<int32_t>(wt[2 * i]), right = static_cast<int32_t>(wt[2 * i + 1]);
            if (y < h - 1)
                (void)graphAddEdge(&k.graph, nodeOf[i], nodeOf[i + w], down, down);
            if (x < w - 1)
                (void)graphAddEdge(&k.graph, nodeOf[i], nodeOf[i + 1], right, right);
        }
    // The edges now carry the weights, so these buffers can go before the flow runs. The nodes
    // raster has to stay, because nodeOf points into it and is read for the result.
    colorHistFree(ctx, &k.skin);
    colorHistFree(ctx, &k.back);
    rasterFree(ctx, &k.sure);
    rasterFree(ctx, &k.weights);
    if ((st = maxFlow(ctx, &k.graph)) != ENGINE_OK)
        return st;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t n = nodeOf[static_cast<ptrdiff_t>(y) * w + x];
            // Only nodes in the sink tree become background, so a node that ends in neither tree
            // comes out as skin.
            out->data[static_cast<ptrdiff_t>(y) * out->stride + x] =
                (n >= 0 && graphInSinkTree(&k.graph, n)) ? 0 : 255;
        }
    return ENGINE_OK;
}

// Cuts only the trimap pixels of 128. Known pixels get no node and do not influence their unknown
// neighbours; they are written through as 255, or as 0 for any other value.
EngineStatus graphCutSkinModel(memCtx ctx, const FormatImage* img, const RasterImage* trimap,
                               const ColorCubeModel* model, RasterImage* out)
{
    if (!img || !trimap || !out || !model)
        return SKIN_ERR_NULL;
    const int32_t w = img->width, h = img->height;
    Work k{ctx};
    k.nodes = rasterCreate(ctx, w, h, 32, 1);
    k.weights = rasterCreate(ctx, w, h, 32, 2);
    if (!k.nodes || !k.weights)
        return ENGINE_ERR_NO_MEMORY;
    // Counted first because the graph is sized from it; the node loop below uses the same test for
    // 128 and so adds exactly this many nodes. The extra 50 keeps the sizes above zero when
    // nothing is unknown.
    int64_t unknown = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            unknown += rasterAt(trimap, x, y) == 128;
    pairWeights(img, k.weights, 50, 150, false, trimap);
    if (unknown + 50 > INT32_MAX / 4)
        return SKIN_ERR_GRAPH_TOO_LARGE;
    EngineStatus st =
        graphCreate(ctx, &k.graph, static_cast<int32_t>(unknown + 50), static_cast<int32_t>(4 * unknown + 50));
    if (st != ENGINE_OK)
        return st;
    k.graphMade = true;
    if (!model->skinCounts || !model->backgroundCounts)
        return SKIN_ERR_NULL;
    int32_t* nodeOf = reinterpret_cast<int32_t*>(k.nodes->data);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const ptrdiff_t i = static_cast<ptrdiff_t>(y) * w + x;
            nodeOf[i] = rasterAt(trimap, x, y) == 128 ? graphAddNode(&k.graph) : -1;
        }
    const bool yuyv = img->format == 33;
    if (yuyv || threeByte(img)) {
        // Bins follow the model's own bin count for every layout.
        const uint32_t n = static_cast<uint32_t>(std::max(model->bins, 0));
        const float logSkin = fastLogInt(model->skinCount), logBack = fastLogInt(model->backgroundCount);
        const int32_t visitWidth = yuyv ? (w / 2) * 2 : w;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < visitWidth; ++x) {
                const int32_t node = nodeOf[static_cast<ptrdiff_t>(y) * w + x];
                if (node < 0)
                    continue;
                const uint32_t c = colourAt(img, x, y);
                // With 32 bins the colour (200, 100, 150) gives 25, 12 and 18, index 25 * 1024 +
                // 12 * 32 + 18 = 26002.
                const uint32_t bin = (((c >> 16 & 255) * n) >> 8) * n * n + (((c >> 8 & 255) * n) >> 8) * n +
                                     (((c & 255) * n) >> 8);
                const uint32_t cs = model->skinCounts[bin], cb = model->backgroundCounts[bin];
                // The capacities are crossed: a colour that is rare in the background table raises
                // the source side and so favours skin, and the reverse for the sink. A count of
                // zero has no logarithm and takes the fixed cost 15.
                const int64_t source = cb > 0 ? roundLog(logBack - fastLogInt(static_cast<int32_t>(cb))) : 15;
                const int64_t sink = cs > 0 ? roundLog(logSkin - fastLogInt(static_cast<int32_t>(cs))) : 15;
                if ((st = graphAddTerminal(&k.graph, node, capacityOf(source), capacityOf(sink))) != ENGINE_OK)
                    return st;
            }
    }
    const uint32_t* wt = cells(k.weights);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const ptrdiff_t i = static_cast<ptrdiff_t>(y) * w + x;
            if (nodeOf[i] < 0)
                continue;
            const int32_t down = static_cast<int32_t>(wt[2 * i]), right = static_cast<int32_t>(wt[2 * i + 1]);
            // A link needs a node at both ends, so pairs with a known pixel are left out.
            if (y < h - 1 && nodeOf[i + w] >= 0)
                (void)graphAddEdge(&k.graph, nodeOf[i], nodeOf[i + w], down, down);
            if (x < w - 1 && nodeOf[i + 1] >= 0)
                (void)graphAddEdge(&k.graph, nodeOf[i], nodeOf[i + 1], right, right);
        }
    rasterFree(ctx, &k.weights);
    if ((st = maxFlow(ctx, &k.graph)) != ENGINE_OK)
        return st;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t t = rasterAt(trimap, x, y);
            const int32_t n = nodeOf[static_cast<ptrdiff_t>(y) * w + x];
            uint8_t v = 0;
            if (t == 255)
                v = 255;
            else if (t == 128)
                v = (n >= 0 && graphInSinkTree(&k.graph, n)) ? 0 : 255;
            out->data[static_cast<ptrdiff_t>(y) * out->stride + x] = v;
        }
    return ENGINE_OK;
}
