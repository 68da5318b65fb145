// Blemish-detector kernels.
#include "spot_kernels.h"

#include "spot_common.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The kernels here find dark spots on a luma plane and clean the resulting label planes.
// spotLocalStats turns luma into gradient cost, an edge map and a plane that is 0 where skin has
// strong gradient. spotTemplateDetect scores the pixels whose Y entry is 0 against dark-pit
// templates, and spotFindPeaks grows regions around peaks in a score plane. The blob filters scan
// a plane in raster order, flood each blob with spotFloodFill into a caller-supplied point buffer,
// then judge it by size, shape, skin or contrast. In these filters 255 is background, and a
// rejected blob is erased to it.
const int32_t kSpotShapeTable[21] = {0,     4171,  8321,  12430, 16480, 20452, 24332, 28107, 31767, 35302, 38708,
                                     41980, 45117, 48119, 50987, 53723, 56331, 58815, 61179, 63429, 65503};
// Each pit profile is indexed by ring, the larger of the horizontal and vertical distance from the
// centre, so it needs n / 2 + 1 entries: 4 for size 7, 11 for size 21. Values start at 0 in the
// middle and rise to a flat rim.
const uint8_t kSpotPit7[4] = {0, 45, 56, 56};
const uint8_t kSpotPit11[6] = {0, 11, 26, 30, 30, 30};
const uint8_t kSpotPit15[8] = {0, 4, 13, 21, 24, 24, 24, 24};
const uint8_t kSpotPit21[11] = {0, 5, 16, 28, 38, 43, 43, 43, 43, 43, 43};

// All four bounds are exclusive. For a 300 x 300 plane, orientation 1 accepts x 76 to 224 and y
// 151 to 224, while orientation 4 moves the rows to 76 to 149. Unknown codes fall back to the
// upright zone.
bool spotInCentralZone(int32_t x, int32_t y, int32_t w, int32_t h, int32_t orientation)
{
    int32_t x0 = w / 4, x1 = 3 * w / 4, y0 = h / 2, y1 = 3 * h / 4;
    switch (orientation) {
    case 2:
        x0 = w / 2, x1 = 3 * w / 4, y0 = h / 4, y1 = 3 * h / 4;
        break;
    case 3:
        x0 = w / 4, x1 = w / 2, y0 = h / 4, y1 = 3 * h / 4;
        break;
    case 4:
        x0 = w / 4, x1 = 3 * w / 4, y0 = h / 4, y1 = h / 2;
        break;
    default:
        break;
    }
    return x > x0 && x < x1 && y > y0 && y < y1;
}

// ---------------------------------------------------------------------------
// Edge and candidate maps
// ---------------------------------------------------------------------------

namespace {
// A growable stack of pixel indices.
struct IndexStack {
    memCtx ctx;
    int32_t* data = nullptr;
    int32_t size = 0;
    int32_t capacity = 0;
    // Ensures room for need entries in total, not need more. Growth is by half, at least 8, so
    // repeated pushes stay cheap. On failure the old block and its contents are untouched and
    // still owned by the stack, so the caller must free data either way.
    bool reserve(int32_t need)
    {
        if (need <= capacity)
            return true;
        int64_t cap = std::max<int64_t>(int64_t(capacity) * 3 / 2, int64_t(capacity) + 8);
        cap = std::max<int64_t>(cap, need);
        int32_t* p = spotAllocArray<int32_t>(ctx, cap);
        if (!p)
            return false;
        if (size)
            std::memcpy(p, data, sizeof(int32_t) * size_t(size));
        memFree(ctx, data);
        data = p;
        capacity = int32_t(cap);
        return true;
    }
};
} // namespace

// Edge detection in the Canny manner: Sobel gradients, thresholds taken from the histogram of skin
// pixels, thinning across the gradient, then linking from strong pixels. X ends as 2 for a linked
// edge, 0 for a thinned pixel that no strong one reached and 1 elsewhere. Y ends as 0 where the
// magnitude passes T on full skin, otherwise 255. A null skin plane counts as skin everywhere, and
// cost may be null.
EngineStatus spotLocalStats(memCtx ctx, const uint8_t* luma, int32_t lumaStride, const uint8_t* skin,
                            int32_t skinStride, uint8_t* Y, int32_t yStride, uint8_t* X, int32_t xStride,
                            uint16_t* cost, int32_t costStride, int32_t W, int32_t H)
{
    if (!luma || !Y || !X || W < 1 || H < 1)
        return ENGINE_ERR_NULL_ARG;
    const int32_t gs = costStride > 0 ? costStride : (W + 3) & ~3;
    int16_t* gx = spotAllocArray<int16_t>(ctx, int64_t(gs) * H);
    int16_t* gy = spotAllocArray<int16_t>(ctx, int64_t(gs) * H);
    int32_t* mag = spotAllocArray<int32_t>(ctx, int64_t(gs) * H);
    uint32_t* hist = spotAllocArray<uint32_t>(ctx, 257);
    IndexStack stack{ctx};
    // Captures by reference, so it frees the stack block that is current at the time of the call,
    // even after reserve has replaced it.
    auto release = [&]() {
        memFree(ctx, gx);
        memFree(ctx, gy);
        memFree(ctx, mag);
        memFree(ctx, hist);
        memFree(ctx, stack.data);
    };
    if (!gx || !gy || !mag || !hist) {
        release();
        return ENGINE_ERR_NO_MEMORY;
    }
    auto P = [&](int32_t x, int32_t y) { return int32_t(luma[int64_t(y) * lumaStride + x]); };
    auto M = [&](int32_t x, int32_t y) -> int32_t& { return mag[int64_t(y) * gs + x]; };
    auto GX = [&](int32_t x, int32_t y) -> int16_t& { return gx[int64_t(y) * gs + x]; };
    auto GY = [&](int32_t x, int32_t y) -> int16_t& { return gy[int64_t(y) * gs + x]; };
    auto XA = [&](int32_t x, int32_t y) -> uint8_t& { return X[int64_t(y) * xStride + x]; };
    auto YA = [&](int32_t x, int32_t y) -> uint8_t& { return Y[int64_t(y) * yStride + x]; };
    auto skinAt = [&](int32_t x, int32_t y) { return skin ? skin[int64_t(y) * skinStride + x] : uint8_t(255); };
    int64_t sum = 0;
    int32_t maxM = 0;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            // The outermost pixels have no full 3 x 3 neighbourhood and keep a zero gradient.
            // Elsewhere each component lies within 4 * 255 = 1020 either way, so it fits int16_t
            // and the sum of both, at most 2040, fits the uint16_t cost.
            int32_t a = 0, b = 0;
            if (x >= 1 && y >= 1 && x <= W - 2 && y <= H - 2) {
                a = (P(x + 1, y - 1) - P(x - 1, y - 1)) + 2 * (P(x + 1, y) - P(x - 1, y)) +
                    (P(x + 1, y + 1) - P(x - 1, y + 1));
                b = (P(x - 1, y + 1) - P(x - 1, y - 1)) + 2 * (P(x, y + 1) - P(x, y - 1)) +
                    (P(x + 1, y + 1) - P(x + 1, y - 1));
            }
            GX(x, y) = int16_t(a);
            GY(x, y) = int16_t(b);
            const int32_t m = std::abs(a) + std::abs(b);
            M(x, y) = m;
            if (cost)
                cost[int64_t(y) * costStride + x] = uint16_t(m);
            sum += m;
            maxM = std::max(maxM, m);
        }
    // A plane without gradient has no edges, and leaving here also avoids dividing by maxM below.
    if (maxM == 0) {
        for (int32_t y = 0; y < H; ++y) {
            std::memset(X + int64_t(y) * xStride, 1, size_t(W));
            std::memset(Y + int64_t(y) * yStride, 255, size_t(W));
        }
        release();
        return ENGINE_OK;
    }
    std::memset(hist, 0, sizeof(uint32_t) * 257);
    int64_t n = 0;
    // Maps magnitudes to bins 0 to 256. The top bin is reached when the division is exact, for
    // example maxM 1024 gives scale 16384 and bin 256, which is why the histogram has 257 entries.
    const int64_t scale = 0x1000000 / maxM;
    // Sampling every second row and column is enough for percentiles and costs a quarter of the
    // work.
    for (int32_t y = 0; y < H; y += 2)
        for (int32_t x = 0; x < W; x += 2)
            if (skinAt(x, y) == 255) {
                ++hist[(M(x, y) * scale) >> 16];
                ++n;
            }
    int64_t run = 0;
    bool reset = false;
    int32_t bin = -1;
    // Walks down from the strong end. The bins holding roughly the top 1 % of samples are
    // discarded as outliers, including the whole bin that crosses the mark, and counting restarts.
    // The bin at which the next 5 % is reached sets the high threshold.
    for (int32_t i = 255; i >= 0; --i) {
        run += hist[i];
        if (!reset && run >= n / 100) {
            run = 0;
            reset = true;
            continue;
        }
        if (reset && run >= 5 * n / 100) {
            bin = i;
            break;
        }
    }
    // Converts the bin back to a magnitude and clamps it to 50 to 200. With maxM 800 and bin 60
    // this gives 48000 >> 8 = 187, so low becomes 112.
    const uint32_t prod = (uint32_t(maxM) * uint32_t(bin)) >> 8; // bin -1 gives a huge value: 200
    const int32_t high = int32_t(std::min<uint32_t>(std::max<uint32_t>(prod, 50u), 200u));
    const int32_t low = high * 60 / 100;
    for (int32_t y = 0; y < H; ++y)
        std::memset(X + int64_t(y) * xStride, 1, size_t(W));
    // The main loop fills Y only for rows 2 to H - 3, so these four rows are set here. The range
    // test handles planes so short that the rows coincide or fall outside.
    for (int32_t y : {0, 1, H - 2, H - 1})
        if (y >= 0 && y < H)
            std::memset(Y + int64_t(y) * yStride, 255, size_t(W));
    // One and a half times the mean magnitude, with the divisor kept at 1 or more for planes one
    // pixel wide or high.
    const int64_t T = 3 * sum / (2 * int64_t(std::max(W - 1, 1)) * std::max(H - 1, 1));
    if (H - 2 < 3) {
        release();
        return ENGINE_OK;
    }
    if (!stack.reserve(std::max<int32_t>(1024, int32_t(int64_t(W) * H / 10)))) {
        release();
        return ENGINE_ERR_NO_MEMORY;
    }
    // Y is written for row r and X for the row above it, c. Thinning row c reads magnitudes from
    // rows c - 1 to r, and the seed test reads the X row above, which must already be final.
    for (int32_t r = 2; r <= H - 3; ++r) {
        for (int32_t x = 0; x < W; ++x)
            YA(x, r) = (M(x, r) > T && skinAt(x, r) == 255) ? 0 : 255;
        // A row pushes fewer than W seeds, so reserving W entries up front lets the inner loop
        // push without checking.
        if (stack.size + W > stack.capacity && !stack.reserve(stack.size + W)) {
            release();
            return ENGINE_ERR_NO_MEMORY;
        }
        const int32_t c = r - 1;
        bool flag = false;
        for (int32_t x = 2; x <= W - 3; ++x) {
            const int32_t m = M(x, c);
            // The gradient direction is classed without division by comparing |gy| * 32768 with
            // multiples of |gx|. A ratio above about 2.41 compares vertical neighbours, below
            // about 0.414 horizontal ones, and between them the diagonal chosen by the signs.
            const int64_t ax = std::abs(int32_t(GX(x, c)));
            const int64_t ay = int64_t(std::abs(int32_t(GY(x, c)))) << 15;
            bool isMax = false;
            if (m > low) {
                // Strict on one side and not on the other, so two equal neighbours across an edge
                // yield one maximum instead of none or two.
                if (ay > ax * 79109)
                    isMax = m > M(x, c - 1) && m >= M(x, r);
                else if (ay >= ax * 13573) {
                    const int32_t s = ((GX(x, c) < 0) != (GY(x, c) < 0)) ? -1 : 1;
                    isMax = m > M(x - s, c - 1) && m > M(x + s, r);
                } else
                    isMax = m > M(x - 1, c) && m >= M(x + 1, c);
            }
            if (!isMax) {
                XA(x, c) = 1;
                flag = false;
            } else if (m <= high) {
                // Weak maxima wait as 0 until the linking pass below reaches them from a strong
                // pixel.
                XA(x, c) = 0;
            } else if (!flag && XA(x, c - 1) != 2) {
                // Only the first strong pixel of a horizontal run is pushed, and only when the
                // pixel above is not already a seed. The others are stored as 0, because the
                // linking pass will reach them through their neighbours. This keeps the stack
                // small.
                XA(x, c) = 2;
                stack.data[stack.size++] = c * W + x;
                flag = true;
            } else {
                XA(x, c) = 0;
            }
        }
    }
    // Links edges through all eight neighbours. A pixel turns from 0 to 2 as it is pushed, so it
    // cannot enter the stack twice. Indices are built with W, not xStride, and must be decoded the
    // same way.
    while (stack.size > 0) {
        const int32_t idx = stack.data[--stack.size];
        const int32_t x = idx % W, y = idx / W;
        if (stack.size + 7 >= stack.capacity && !stack.reserve(stack.size + 8)) {
            release();
            return ENGINE_ERR_NO_MEMORY;
        }
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) {
                const int32_t nx = x + dx, ny = y + dy;
                if ((dx || dy) && nx >= 0 && ny >= 0 && nx < W && ny < H && XA(nx, ny) == 0) {
                    XA(nx, ny) = 2;
                    if (!stack.reserve(stack.size + 1)) {
                        release();
                        return ENGINE_ERR_NO_MEMORY;
                    }
                    stack.data[stack.size++] = ny * W + nx;
                }
            }
    }
    release();
    return ENGINE_OK;
}

// Rebuilds the plane so that it holds only value and 255; other labels are lost. Only 3 x 3 and 5
// x 5 kernels stamp anything, and with another size the plane comes back entirely 255. Matching
// pixels closer to the border than the kernel radius are not stamped, which keeps the writes in
// range.
EngineStatus spotDilateValue(memCtx ctx, uint8_t* plane, int32_t stride, int32_t w, int32_t h, int32_t kw, int32_t kh,
                             uint8_t value)
{
    if (!plane || w < 1 || h < 1)
        return ENGINE_ERR_NULL_ARG;
    // Stamps go to a scratch plane, since writing in place would let fresh pixels be dilated again
    // later in the scan.
    uint8_t* tmp = spotAllocArray<uint8_t>(ctx, int64_t(w) * h);
    if (!tmp)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(tmp, 255, size_t(w) * size_t(h));
    const bool sized = (kw == 3 && kh == 3) || (kw == 5 && kh == 5);
    const int32_t rx = kw / 2, ry = kh / 2;
    if (sized)
        for (int32_t y = ry; y < h - ry; ++y)
            for (int32_t x = rx; x < w - rx; ++x)
                if (plane[int64_t(y) * stride + x] == value)
                    for (int32_t v = -ry; v <= ry; ++v)
                        std::memset(tmp + int64_t(y + v) * w + x - rx, value, size_t(kw));
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(plane + int64_t(y) * stride, tmp + int64_t(y) * w, size_t(w));
    memFree(ctx, tmp);
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Flood fill and blob classifiers
// ---------------------------------------------------------------------------

void spotFloodFill(uint8_t* plane, int32_t stride, int32_t w, int32_t h, SpotPoint* points, int32_t capacity,
                   int32_t* count, uint8_t label, uint8_t newLabel, int32_t box[4], const int32_t seedXY[2])
{
    // Breadth-first fill over four neighbours, with points serving as the queue and afterwards as
    // the list of blob pixels. Points and box are offsets from the seed, so callers must add the
    // seed back. The seed's own label is not checked here. newLabel must differ from label, or
    // finished pixels would be queued again.
    const int32_t sx = seedXY[0], sy = seedXY[1];
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0, processed = 0;
    if (capacity >= 1 && sx >= 0 && sy >= 0 && sx < w && sy < h) {
        plane[int64_t(sy) * stride + sx] = newLabel;
        int32_t write = 0, read = 0;
        points[write++] = {0, 0};
        while (read < write) {
            const SpotPoint p = points[read++];
            const int32_t x = sx + p.x, y = sy + p.y;
            // Near capacity, queued pixels are still finished but no longer expanded. The rest of
            // a very large blob keeps label, and the raster scans of the filters later meet it as
            // a separate blob.
            if (write + 4 < capacity) {
                const int32_t nx[4] = {x, x - 1, x + 1, x}, ny[4] = {y - 1, y, y, y + 1};
                for (int32_t k = 0; k < 4; ++k) {
                    if (nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h)
                        continue;
                    uint8_t& v = plane[int64_t(ny[k]) * stride + nx[k]];
                    if (v != label)
                        continue;
                    // 254 marks a pixel as queued so that another neighbour does not add it again;
                    // it becomes newLabel when its turn comes.
                    v = 254;
                    points[write++] = {nx[k] - sx, ny[k] - sy};
                }
            }
            plane[int64_t(y) * stride + x] = newLabel;
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
            ++processed;
        }
    }
    if (count)
        *count = processed;
    if (box) {
        box[0] = minX;
        box[1] = minY;
        box[2] = maxX;
        box[3] = maxY;
    }
}

// Needs the points of the latest fill together with the same seed, because the next fill
// overwrites the buffer.
static void eraseBlob(uint8_t* plane, int32_t stride, int32_t sx, int32_t sy, const SpotPoint* points, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        plane[int64_t(sy + points[i].y) * stride + sx + points[i].x] = 255;
}

// Shorter side over longer side in twentieths, 0 for a thin line and 20 for a square. A 6 x 9 box
// gives 120 / 9 = 13.
static int32_t shapeIndex(int32_t bw, int32_t bh)
{
    const int32_t a = 20 * std::min(bw, bh) / std::max(std::max(bw, bh), 1);
    return std::min(a, 20);
}

// Keeps long or thin, sparse blobs and erases small or compact ones. Survivors carry newLabel. The
// zone test looks at the first pixel met in the scan, not at the blob centre, and inside the zone
// both tests are looser: half the size limit and a threshold raised by about a tenth.
void spotFilterEdgeBlobs(uint8_t* plane, int32_t stride, int32_t w, int32_t h, SpotPoint* points, int32_t capacity,
                         uint8_t label, uint8_t newLabel, int32_t limit, int32_t threshold, int32_t orientation)
{
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (plane[int64_t(y) * stride + x] != label)
                continue;
            int32_t count = 0, box[4];
            const int32_t seed[2] = {x, y};
            spotFloodFill(plane, stride, w, h, points, capacity, &count, label, newLabel, box, seed);
            const int32_t bw = box[2] - box[0] + 1, bh = box[3] - box[1] + 1;
            const bool inside = spotInCentralZone(x, y, w, h, orientation);
            const int32_t lim = inside ? limit / 2 : limit;
            const int64_t T = int64_t(inside ? (threshold * 282) >> 8 : threshold) << 16;
            // Box fill weighted 60 plus squareness weighted 40, in Q16. A 10 x 10 box with 50
            // pixels scores 30 + 40, just under 70. A threshold of 64 erases it outside the zone,
            // but inside it becomes 64 * 282 >> 8 = 70 and the blob stays. A box side above 14
            // skips this test.
            const int64_t density = int64_t(count) * 0x3C0000 / (int64_t(bw) * bh);
            const bool kept =
                count >= lim && (bw > 14 || bh > 14 || T >= density + int64_t(kSpotShapeTable[shapeIndex(bw, bh)]) * 40);
            if (!kept)
                eraseBlob(plane, stride, x, y, points, count);
        }
}

// The counterpart of spotFilterEdgeBlobs: compact blobs of 3 to lim pixels in a box of at most 9 x
// 9 stay. Here halving the limit in the central zone makes the test stricter, not looser.
void spotFilterCandidates(uint8_t* plane, int32_t stride, int32_t w, int32_t h, SpotPoint* points, int32_t capacity,
                          uint8_t label, uint8_t newLabel, int32_t limit, int32_t threshold, int32_t orientation)
{
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (plane[int64_t(y) * stride + x] != label)
                continue;
            int32_t count = 0, box[4];
            const int32_t seed[2] = {x, y};
            spotFloodFill(plane, stride, w, h, points, capacity, &count, label, newLabel, box, seed);
            const int32_t bw = box[2] - box[0] + 1, bh = box[3] - box[1] + 1;
            const int32_t lim = spotInCentralZone(x, y, w, h, orientation) ? limit / 2 : limit;
            // Fill and squareness weigh 50 each, in Q16. A 5 x 5 box with 20 pixels scores 40 +
            // 50, about 90, while a full 9 x 2 box scores 50 + 12.6, so a threshold of 70 keeps
            // only the first.
            const int64_t fill = int64_t(count) * 3276800 / (int64_t(bw) * bh);
            const bool kept = count > 2 && count <= lim && bw <= 9 && bh <= 9 &&
                              (int64_t(threshold) << 16) <= fill + int64_t(kSpotShapeTable[shapeIndex(bw, bh)]) * 50;
            if (!kept)
                eraseBlob(plane, stride, x, y, points, count);
        }
}

// The window limits where a blob may be first met, while the fill itself runs over the whole plane
// and may leave the window. A blob is erased when more than percent of its pixels have skinValue
// in the skin plane; at 30 percent, a blob of 10 survives with 3 such pixels and goes with 4.
void spotPromoteSpots(uint8_t* labels, int32_t stride, int32_t w, int32_t h, const uint8_t* skin, int32_t skinStride,
                      int32_t columns, int32_t rows, int32_t x0, int32_t y0, SpotPoint* points, int32_t capacity,
                      uint8_t skinValue, uint8_t label, uint8_t newLabel, int32_t percent)
{
    const int32_t xe = std::min(w, x0 + columns), ye = std::min(h, y0 + rows);
    for (int32_t y = std::max(y0, 0); y < ye; ++y)
        for (int32_t x = std::max(x0, 0); x < xe; ++x) {
            if (labels[int64_t(y) * stride + x] != label)
                continue;
            int32_t count = 0;
            const int32_t seed[2] = {x, y};
            spotFloodFill(labels, stride, w, h, points, capacity, &count, label, newLabel, nullptr, seed);
            int64_t zeros = 0;
            for (int32_t i = 0; i < count; ++i)
                zeros += skin[int64_t(y + points[i].y) * skinStride + x + points[i].x] == skinValue;
            if (zeros * 100 > int64_t(percent) * count)
                eraseBlob(labels, stride, x, y, points, count);
        }
}

// The source is read from its own origin and written at x0, y0 without clipping, so the shifted w
// x h rectangle must lie inside dst.
EngineStatus planeMarkWhere(memCtx, uint8_t* dst, int32_t dstStride, const uint8_t* src, int32_t srcStride,
                            uint8_t value, int32_t x0, int32_t y0, int32_t w, int32_t h)
{
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (src[int64_t(y) * srcStride + x] == value)
                dst[int64_t(y0 + y) * dstStride + x0 + x] = 255;
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Dark-pit template correlation
// ---------------------------------------------------------------------------

static const uint8_t* pitProfile(int32_t n)
{
    switch (n) {
    case 11: return kSpotPit11;
    case 15: return kSpotPit15;
    case 21: return kSpotPit21;
    default: return kSpotPit7;
    }
}

// Draws the profile as nested square rings. Sizes other than 7, 11, 15 and 21 use the size 7
// profile, whose last value repeats out to the rim.
void spotTemplate(uint8_t* buffer, int32_t stride, int32_t n)
{
    if (!buffer || n < 1)
        return;
    const uint8_t* prof = pitProfile(n);
    const int32_t half = n / 2;
    const int32_t last = (n == 7 ? 4 : (n == 11 ? 6 : (n == 15 ? 8 : (n == 21 ? 11 : 4)))) - 1;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const int32_t d = std::max(std::abs(x - half), std::abs(y - half));
            buffer[int64_t(y) * stride + x] = prof[std::min(d, last)];
        }
}

namespace {
// Per-size values that let each window be scored from box sums instead of pixel by pixel. meanT is
// in Q8, VT is the sum of squared deviations from the mean and VT16 the same shifted down 8 more
// bits. w0 is the rim value less the mean, in Q8, and delta holds the step from each ring to the
// next one inwards.
struct TemplateConstants {
    int64_t meanT;
    uint64_t VT;
    uint64_t VT16;
    int32_t e;
    uint64_t qn;
    int64_t w0;
    int32_t delta[16];
};
} // namespace

static void templateConstants(const uint8_t* T, int32_t stride, int32_t n, TemplateConstants* c)
{
    int64_t sumT = 0;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x)
            sumT += T[y * stride + x];
    c->meanT = (sumT << 8) / (int64_t(n) * n);
    uint64_t v = 0;
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < n; ++x) {
            const int64_t d = (int64_t(T[y * stride + x]) << 4) - (c->meanT >> 4);
            v += uint64_t(d * d);
        }
    c->VT = v >> 8;
    c->VT16 = v >> 16;
    int32_t p = 0;
    while ((1 << p) <= n)
        ++p;
    c->e = p + 16;
    // A fixed-point reciprocal of n with e fractional bits, rounded up so that exact multiples do
    // not fall one short. For n = 7, e is 19 and qn is 74899; a sum of 700 then gives 74899 * 700
    // >> 19 = 100.
    c->qn = ((uint64_t(1) << p) + (uint64_t(1) << c->e) - 1) / uint64_t(n);
    const uint8_t* prof = pitProfile(n);
    const int32_t half = n / 2;
    c->w0 = (int64_t(T[half * stride + 0]) << 8) - c->meanT; // rim value (distance n / 2)
    for (int32_t i = 1; i <= half && i < 16; ++i)
        c->delta[i] = int32_t(T[half * stride + i]) - int32_t(T[half * stride + i - 1]);
    (void)prof;
}

// Y is both input and output: only pixels at 0 are tested, and a pixel that fails to resemble a
// pit at one size is set to 255, so later sizes skip it. scores is cleared first and keeps the
// best value over all sizes, 129 to 255, or 0 where nothing scored.
EngineStatus spotTemplateDetect(memCtx ctx, const uint8_t* luma, int32_t lumaStride, int32_t W, int32_t H, uint8_t* Y,
                                int32_t yStride, uint8_t* scores, int32_t scoreStride, int32_t firstSize,
                                int32_t endSize, int32_t sizeStep)
{
    if (!luma || !Y || !scores || W < 1 || H < 1)
        return ENGINE_ERR_NULL_ARG;
    for (int32_t y = 0; y < H; ++y)
        std::memset(scores + int64_t(y) * scoreStride, 0, size_t(W));
    // At least W + 1 columns, rounded to a multiple of 4, because the sum planes have one more
    // column and row than the image.
    const int32_t is = (W + 4) & ~3;
    uint8_t* tpl = spotAllocArray<uint8_t>(ctx, 625);
    uint32_t* sums = spotAllocArray<uint32_t>(ctx, int64_t(is) * (H + 1));
    uint32_t* sq = spotAllocArray<uint32_t>(ctx, int64_t(is) * (H + 1));
    if (!tpl || !sums || !sq) {
        memFree(ctx, tpl);
        memFree(ctx, sums);
        memFree(ctx, sq);
        return ENGINE_ERR_NO_MEMORY;
    }
    integralImage32(luma, lumaStride, SAMPLE_U8, sums, sq, is, W, H);
    // Tall planes are processed in bands whose last one ends b * (H / b)
    // rows down; windows are limited the same way.
    int32_t rowsLimit = H;
    if (int64_t(H) * is * 6 + 102400 > 0x200000) {
        int32_t b = 2;
        while (int64_t(is / b) * H * 6 + 102400 > 0x200000 && b < (1 << 20))
            b *= 2;
        rowsLimit = b * (H / b);
    }
    // Sum over the s x s square at x, y from four corners. Unsigned wrap-around in the table
    // cancels in the subtraction, so the result holds as long as the box sum itself fits 32 bits.
    auto boxSum = [&](const uint32_t* I, int32_t x, int32_t y, int32_t s) -> uint32_t {
        return I[int64_t(y + s) * is + x + s] - I[int64_t(y) * is + x + s] - I[int64_t(y + s) * is + x] +
               I[int64_t(y) * is + x];
    };
    for (int32_t s = firstSize; s < endSize && sizeStep > 0; s += sizeStep) {
        // The template side is odd and about 0.6 of s: 10 gives 7, 25 gives 15 and 35 gives 21.
        // Sides above 25 are skipped because the template buffer is 25 x 25.
        const int32_t n = (3 * s / 10) * 2 + 1;
        if (n < 1 || n > 25)
            continue;
        spotTemplate(tpl, 25, n);
        TemplateConstants c{};
        templateConstants(tpl, 25, n, &c);
        const int32_t half = n / 2;
        for (int32_t y = 0; y < rowsLimit - n; ++y)
            for (int32_t x = 0; x < W - n; ++x) {
                uint8_t& yc = Y[int64_t(y + half) * yStride + x + half];
                if (yc != 0)
                    continue;
                const uint32_t S = boxSum(sums, x, y, n) & 0xFFFFu;
                const uint32_t Q = boxSum(sq, x, y, n);
                // a is S / n, so Q - a * a is the window's sum of squared deviations from its
                // mean. A flat window gives 0 and is skipped, which leaves its Y entry at 0 for
                // the next size.
                const uint64_t a = (c.qn * S) >> c.e;
                const uint32_t V = uint32_t(uint64_t(Q) - a * a);
                if (V == 0)
                    continue;
                // D is V * VT / 256. The branches choose which factor loses its low bits, so that
                // precision is dropped from a large factor rather than a small one. The zero test
                // below protects the division.
                uint64_t D;
                if (V >= 0x10001u)
                    D = uint64_t(V >> 8) * c.VT;
                else if (c.VT > 0x10000u)
                    D = uint64_t(V) * c.VT16;
                else if (c.VT > 65535u || V > 65535u)
                    continue;
                else
                    D = (uint64_t(V) * c.VT) >> 8;
                if (D == 0)
                    continue;
                // Covariance with the template, built from nested boxes: the whole window weighted
                // by w0, then each inner square weighted by the step at its ring. For size 7 the
                // rings read 56, 56, 45, 0 inwards, so the steps are 0, -11 and -45 and just two
                // inner sums are needed.
                int64_t cov = (int64_t(S) * c.w0) >> 8;
                for (int32_t i = 1; i <= half; ++i)
                    if (c.delta[i] != 0)
                        cov += int64_t(c.delta[i]) * int64_t(boxSum(sums, x + i, y + i, n - 2 * i) & 0xFFFFu);
                // The square of the covariance in 64 bits: strong windows pass 32.
                const uint64_t r = ((uint64_t(cov < 0 ? -cov : cov) * uint64_t(cov < 0 ? -cov : cov)) / D) >> 1;
                int64_t score = cov > 0 ? 128 + int64_t(std::min<uint64_t>(r, 1024)) : 128 - int64_t(std::min<uint64_t>(r, 1024));
                score = std::min<int64_t>(std::max<int64_t>(score, 0), 255);
                if (score <= 128) {
                    yc = 255;
                    continue;
                }
                uint8_t& lab = scores[int64_t(y + half) * scoreStride + x + half];
                lab = std::max<uint8_t>(lab, uint8_t(score));
            }
    }
    memFree(ctx, tpl);
    memFree(ctx, sums);
    memFree(ctx, sq);
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Peaks
// ---------------------------------------------------------------------------

EngineStatus spotFindPeaks(memCtx ctx, uint8_t* labels, int32_t stride, int32_t w, int32_t h, SpotPoint* stack,
                           int32_t stackCapacity, int32_t t1, int32_t t2, int32_t percent, uint8_t newLabel)
{
    // Turns a score plane into regions of newLabel in place: find local maxima, then grow each one
    // down to a threshold relative to its height. Scores that pass t1 or t2 but join no region
    // keep their value in the plane.
    SpotPoint* peaks = spotAllocArray<SpotPoint>(ctx, 1024);
    uint8_t* values = spotAllocArray<uint8_t>(ctx, 1024);
    if (!peaks || !values) {
        memFree(ctx, peaks);
        memFree(ctx, values);
        return ENGINE_ERR_NO_MEMORY;
    }
    int32_t np = 0;
    auto L = [&](int32_t x, int32_t y) -> uint8_t& { return labels[int64_t(y) * stride + x]; };
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t& v = L(x, y);
            // The border is forced to 128, so the four neighbour reads below stay inside the
            // plane.
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
                v = 128;
                continue;
            }
            // Ties count as peaks, so a plateau may give several. After 1024 peaks further ones
            // are not recorded, though their scores remain and can still be absorbed by a
            // neighbouring region.
            if (v > t1 && L(x - 1, y) <= v && L(x + 1, y) <= v && L(x, y - 1) <= v && L(x, y + 1) <= v) {
                if (np < 1024) {
                    peaks[np] = {x, y};
                    values[np++] = v;
                }
                continue;
            }
            if (!(v > t1 || v >= t2))
                v = 128;
        }
    // Sorts ascending, with the points moved alongside their values; the loop below runs backwards
    // and so grows the strongest peak first.
    for (int32_t i = 0; i < np; ++i) {
        int32_t m = i;
        for (int32_t j = i + 1; j < np; ++j)
            if (values[j] < values[m])
                m = j;
        std::swap(values[i], values[m]);
        std::swap(peaks[i], peaks[m]);
    }
    for (int32_t i = np - 1; i >= 0; --i) {
        const int32_t v = values[i];
        // The growth threshold is percent of the peak, lowered by up to 9 points for high peaks.
        // With t1 150, percent 80 and v 200, -500 / 106 truncates to -4, so t is 76 % of 200 =
        // 152. It never drops below t2.
        int32_t t = ((v * ((((-10 * (v - t1)) / (256 - t1)) + percent) * 256) + 50) / 100 + 128) >> 8;
        t = std::max(t, t2);
        int32_t n = 0;
        stack[n++] = peaks[i];
        while (n > 0) {
            const SpotPoint p = stack[--n];
            // Guarantees room for the four pushes below. A pixel popped while the stack is this
            // full is dropped without being labelled.
            if (n >= stackCapacity - 4)
                continue;
            if (p.x < 0 || p.y < 0 || p.x >= w || p.y >= h)
                continue;
            // Labelling happens on popping, so a pixel can be on the stack more than once; the
            // newLabel test on neighbours is what stops the growth from going round in circles.
            L(p.x, p.y) = newLabel;
            const SpotPoint nb[4] = {{p.x, p.y + 1}, {p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}};
            for (const SpotPoint& q : nb)
                if (q.x >= 0 && q.y >= 0 && q.x < w && q.y < h && L(q.x, q.y) >= t && L(q.x, q.y) != newLabel)
                    stack[n++] = q;
        }
    }
    memFree(ctx, peaks);
    memFree(ctx, values);
    return ENGINE_OK;
}

// ---------------------------------------------------------------------------
// Erosion, small-blob removal, masked fills and the contrast filter
// ---------------------------------------------------------------------------

EngineStatus spotErodeValue(memCtx ctx, uint8_t* plane, int32_t stride, int32_t w, int32_t h, int32_t kw, int32_t kh,
                            uint8_t value)
{
    if (!plane || w < 1 || h < 1 || kw < 1 || kh < 1)
        return ENGINE_ERR_NULL_ARG;
    uint8_t* tmp = spotAllocArray<uint8_t>(ctx, int64_t(w) * h);
    if (!tmp)
        return ENGINE_ERR_NO_MEMORY;
    // The result is 0 where the whole kernel holds value and 255 elsewhere, so survivors do not
    // keep value itself. Positions whose kernel would cross the border stay 255. For an even width
    // such as 4, the kernel covers x - 2 to x + 1.
    std::memset(tmp, 255, size_t(w) * size_t(h));
    const int32_t rx = kw / 2, ry = kh / 2;
    for (int32_t y = ry; y + (kh - 1 - ry) < h; ++y)
        for (int32_t x = rx; x + (kw - 1 - rx) < w; ++x) {
            bool all = true;
            for (int32_t v = 0; v < kh && all; ++v) {
                const uint8_t* row = plane + int64_t(y - ry + v) * stride + (x - rx);
                for (int32_t u = 0; u < kw; ++u)
                    if (row[u] != value) {
                        all = false;
                        break;
                    }
            }
            if (all)
                tmp[int64_t(y) * w + x] = 0;
        }
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(plane + int64_t(y) * stride, tmp + int64_t(y) * w, size_t(w));
    memFree(ctx, tmp);
    return ENGINE_OK;
}

// Blobs of at least limit pixels stay and take newLabel, which also keeps the scan from meeting
// them again, provided it differs from label.
void spotDropSmall(uint8_t* plane, int32_t stride, int32_t w, int32_t h, SpotPoint* points, int32_t capacity,
                   uint8_t label, uint8_t newLabel, int32_t limit)
{
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            if (plane[int64_t(y) * stride + x] != label)
                continue;
            int32_t count = 0;
            const int32_t seed[2] = {x, y};
            spotFloodFill(plane, stride, w, h, points, capacity, &count, label, newLabel, nullptr, seed);
            if (count < limit)
                eraseBlob(plane, stride, x, y, points, count);
        }
}

// Fills over four neighbours where plane equals value and other equals otherValue at the same
// position, marks the pixels 127 in plane and returns how many. A seed that does not qualify
// returns 0 and changes nothing.
int32_t spotMarkEqual(uint8_t* plane, int32_t stride, const uint8_t* other, int32_t otherStride, int32_t w, int32_t h,
                      int32_t seedX, int32_t seedY, uint8_t value, uint8_t otherValue, SpotPoint* stack,
                      int32_t capacity)
{
    auto member = [&](int32_t x, int32_t y) {
        return x >= 0 && y >= 0 && x < w && y < h && plane[int64_t(y) * stride + x] == value &&
               other[int64_t(y) * otherStride + x] == otherValue;
    };
    // 127 is the visited mark, so a fill of value 127 could never finish and is refused.
    if (capacity < 1 || !member(seedX, seedY) || value == 127)
        return 0;
    int32_t size = 0, filled = 0;
    plane[int64_t(seedY) * stride + seedX] = 127;
    stack[size++] = {seedX, seedY};
    while (size > 0) {
        const SpotPoint p = stack[--size];
        ++filled;
        const int32_t nx[4] = {p.x, p.x - 1, p.x + 1, p.x}, ny[4] = {p.y + 1, p.y, p.y, p.y - 1};
        // Pixels are marked when pushed, so each is counted once. When the stack is nearly full,
        // neighbours are left out and keep value.
        for (int k = 0; k < 4; ++k)
            if (size + 4 < capacity && member(nx[k], ny[k])) {
                plane[int64_t(ny[k]) * stride + nx[k]] = 127;
                stack[size++] = {nx[k], ny[k]};
            }
    }
    return filled;
}

// Erases a blob to 255 while measuring it, using a fixed ring buffer on the stack instead of a
// caller's buffer. The box is in plane coordinates, unlike the seed-relative box of spotFloodFill,
// and is left untouched when 0 is returned. Label 255 is refused because it is the visited mark.
int32_t spotFloodSmallQueue(uint8_t* plane, int32_t stride, int32_t w, int32_t h, int32_t seedX, int32_t seedY,
                            uint8_t label, int32_t box[4])
{
    if (seedX < 0 || seedY < 0 || seedX >= w || seedY >= h || plane[int64_t(seedY) * stride + seedX] != label ||
        label == 255)
        return 0;
    SpotPoint queue[kSpotSmallQueue];
    int32_t head = 0, used = 0, visited = 0;
    int32_t minX = seedX, minY = seedY, maxX = seedX, maxY = seedY;
    plane[int64_t(seedY) * stride + seedX] = 255;
    queue[0] = {seedX, seedY};
    used = 1;
    while (used > 0) {
        const SpotPoint p = queue[head];
        head = (head + 1) % kSpotSmallQueue;
        --used;
        ++visited;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        const int32_t nx[4] = {p.x, p.x - 1, p.x + 1, p.x}, ny[4] = {p.y - 1, p.y, p.y, p.y + 1};
        for (int k = 0; k < 4; ++k) {
            // With the ring full, a neighbour is passed over and keeps label unless another pixel
            // reaches it later, so count and box may cover only part of a wide blob.
            if (used >= kSpotSmallQueue || nx[k] < 0 || ny[k] < 0 || nx[k] >= w || ny[k] >= h)
                continue;
            uint8_t* q = plane + int64_t(ny[k]) * stride + nx[k];
            if (*q != label)
                continue;
            *q = 255;
            queue[(head + used) % kSpotSmallQueue] = {nx[k], ny[k]};
            ++used;
        }
    }
    if (box) {
        box[0] = minX, box[1] = minY, box[2] = maxX, box[3] = maxY;
    }
    return visited;
}

// Erases blobs, labelled label or 64, whose mean luma is too close to that of the surrounding
// skin. Survivors take newLabel, and their first pixel in scan order is stored in seeds as an x, y
// pair. Survivors beyond seedLimit stay in the plane but are not listed.
void spotFilterContrast(uint8_t* plane, int32_t stride, const uint8_t* luma, int32_t lumaStride, const uint8_t* skin,
                        int32_t skinStride, int32_t w, int32_t h, SpotPoint* points, int32_t capacity, uint8_t label,
                        uint8_t newLabel, int32_t* seeds, int32_t seedLimit, int32_t* seedCount)
{
    int32_t written = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t v = plane[int64_t(y) * stride + x];
            // The second test passes over blobs already relabelled, which matters when newLabel is
            // itself label or 64.
            if ((v != label && v != 64) || v == newLabel)
                continue;
            int32_t count = 0, box[4];
            const int32_t seed[2] = {x, y};
            spotFloodFill(plane, stride, w, h, points, capacity, &count, v, newLabel, box, seed);
            int64_t blobSum = 0;
            for (int32_t i = 0; i < count; ++i)
                blobSum += luma[int64_t(y + points[i].y) * lumaStride + x + points[i].x];
            // The box is relative to the seed, so the seed is added back, then two pixels of
            // margin, clipped to the plane. Blob pixels inside it also count towards the skin mean
            // if the skin plane marks them 255.
            const int32_t x0 = std::max(x + box[0] - 2, 0), x1 = std::min(x + box[2] + 2, w - 1);
            const int32_t y0 = std::max(y + box[1] - 2, 0), y1 = std::min(y + box[3] + 2, h - 1);
            int64_t skinSum = 0, skinCount = 0;
            for (int32_t yy = y0; yy <= y1; ++yy)
                for (int32_t xx = x0; xx <= x1; ++xx)
                    if (skin[int64_t(yy) * skinStride + xx] > 254) {
                        skinSum += luma[int64_t(yy) * lumaStride + xx];
                        ++skinCount;
                    }
            // Without skin around it the blob cannot be compared and stays.
            bool kept = true;
            if (count > 0 && skinCount > 0) {
                // Integer means compared in both directions, so lighter blobs pass as well as
                // darker ones. Against skin at 125, a blob at 118 differs by 7 and stays, while
                // one at 120 is erased.
                const int64_t diff = blobSum / count - skinSum / skinCount;
                kept = diff >= 6 || diff <= -6;
            }
            if (!kept) {
                eraseBlob(plane, stride, x, y, points, count);
                continue;
            }
            if (seeds && written < seedLimit) {
                seeds[2 * written] = x;
                seeds[2 * written + 1] = y;
                ++written;
            }
        }
    if (seedCount)
        *seedCount = written;
}
