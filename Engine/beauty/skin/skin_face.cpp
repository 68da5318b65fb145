// Face skin mask from the face outline: a prior of the outline polygon, a
// forehead half-ellipse and a neck disc, damped by the skin-likelihood table,
// widened by a band, then grown from skin-coloured seeds by colour similarity.
#include "skin_masker.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

inline uint8_t& at(MaskPlane* p, int32_t x, int32_t y)
{
    return p->data[static_cast<ptrdiff_t>(y) * p->stride + x];
}

// One grid point: packed colour, position and prior value m. The 16-bit coordinates match the
// stack entries of the growth step and limit the sides to 65536 pixels.
struct Sample {
    uint32_t colour;
    uint16_t x, y;
    uint8_t m;
};

} // namespace

// Luma counts little and the third component most. Differences of 16, 3 and 5 give 8 + 18 + 100 =
// 126.
int32_t seedColorDistance(int32_t y, int32_t cb, int32_t cr, uint32_t ref)
{
    const int32_t dY = y - int32_t(ref >> 16 & 255), dCb = cb - int32_t(ref >> 8 & 255), dCr = cr - int32_t(ref & 255);
    return ((dY * dY) >> 5) + 2 * dCb * dCb + 4 * dCr * dCr;
}

// A looser measure than seedColorDistance: the same differences of 16, 3 and 5 give 9 + 4 + 50 =
// 63.
int32_t growColorDistance(int32_t y1, int32_t cb1, int32_t cr1, int32_t y2, int32_t cb2, int32_t cr2)
{
    const int32_t dY = y1 - y2, dCb = cb1 - cb2, dCr = cr1 - cr2;
    return dCb * dCb + ((dY * dY) >> 6) + 2 * dCr * dCr;
}

// Only lowers values: where the plane is above the table's likelihood it moves toward it by k /
// 256, elsewhere it stays. The image and plane must be of equal size.
EngineStatus skinLutClamp(const FormatImage* img, const int32_t box[4], uint8_t k, MaskPlane* plane)
{
    if (!img || !box || !plane || !plane->data || img->format != SKIN_FORMAT_YCC_LUT || img->width != plane->width ||
        img->height != plane->height)
        return SKIN_ERR_ARG;
    const int32_t w = img->width, h = img->height;
    // The box may reach outside the image. Right and bottom are exclusive, so they clamp to w and
    // h instead of the last index.
    const int32_t l = std::clamp(box[0], 0, std::max(w - 1, 0)), t = std::clamp(box[1], 0, std::max(h - 1, 0));
    const int32_t r = std::clamp(box[2], 0, w), b = std::clamp(box[3], 0, h);
    for (int32_t y = t; y < b; ++y) {
        const uint8_t* p = img->plane[0] + static_cast<ptrdiff_t>(y) * img->stride[0];
        for (int32_t x = l; x < r; ++x) {
            uint8_t& m = at(plane, x, y);
            if (m == 0)
                continue;
            // The index keeps 4 bits of the first component and 7 bits of each of the others. The
            // bytes (160, 110, 150) give 10 * 16384 + 55 * 128 + 75 = 170955.
            const int32_t L = kSkinLut[(p[3 * x] >> 4) * 16384 + (p[3 * x + 1] >> 1) * 128 + (p[3 * x + 2] >> 1)];
            if (m > L)
                m = static_cast<uint8_t>((m * (256 - k) + L * k) >> 8);
        }
    }
    return ENGINE_OK;
}

// Two planes are at work: w1 holds the soft prior, mask first holds only the shrunk polygon at 255
// and then receives the grown pixels. The prior has to be complete before samples are taken from
// it, since their weights and the growth limits come from w1.
EngineStatus buildFaceSkinMask(memCtx ctx, const FormatImage* img, const SkinFace* face, MaskPlane* mask)
{
    // The forehead and neck read the jaw ends and the chin (list points 0, 3
    // and 6): a shorter outline would be read past its end.
    if (!img || !face || !mask || !mask->data || face->count < 7 || !face->points)
        return SKIN_ERR_ARG;
    const int32_t n = face->count;
    const int32_t* p = face->points;
    std::vector<Sample> samples;
    std::vector<int32_t> shrunk;
    samples.reserve(4096);
    shrunk.resize(static_cast<size_t>(2 * n));
    FormatImage conv{};
    MaskPlane w1{}, w2{}, visited{};
    uint16_t* stack = nullptr;
    // Every exit after this point goes through here. All buffers start empty, so a failure halfway
    // also hands over ones that were never allocated.
    auto release = [&](EngineStatus s) {
        fmtImageFree(ctx, &conv);
        planeFree(ctx, &w1);
        planeFree(ctx, &w2);
        planeFree(ctx, &visited);
        memFree(ctx, stack);
        return s;
    };
    EngineStatus st = fmtImageAlloc(ctx, &conv, 32, img->width, img->height);
    if (st != ENGINE_OK)
        return release(st);
    if ((st = fmtConvertImage(img, &conv)) != ENGINE_OK)
        return release(st);
    // Shares the pixels of conv under another format tag, which skinLutClamp insists on. It owns
    // nothing and must not be freed.
    FormatImage lutView = conv;
    lutView.format = SKIN_FORMAT_YCC_LUT;
    planeFill(mask, 0);
    if ((st = planeCreate(ctx, &w1, mask->width, mask->height)) != ENGINE_OK)
        return release(st);
    planeFill(&w1, 0);
    RasterImage r1{};
    rasterFromPlane(&r1, &w1);
    const int32_t W = mask->width, H = mask->height;

    // Forehead half-ellipse over the jaw line, away from the chin.
    const int32_t j0x = p[0], j0y = p[1], j6x = p[12], j6y = p[13], kx = p[6], ky = p[7];
    const int32_t qx = (j0x + j6x) / 2, qy = (j0y + j6y) / 2;
    // Both jaw ends move outward by a seventh of the jaw vector, and the apex lies 0.85 of the
    // chin distance on the far side of the jaw midpoint. Jaw ends (100, 200) and (240, 200) with
    // chin (170, 300) give (80, 200), (170, 115) and (260, 200).
    const int32_t fore[6] = {j0x + (j0x - j6x) / 7, j0y + (j0y - j6y) / 7,
                             static_cast<int32_t>((qx - kx) * 0.85 + qx), static_cast<int32_t>((qy - ky) * 0.85 + qy),
                             j6x + (j6x - j0x) / 7, j6y + (j6y - j0y) / 7};
    int32_t box[4] = {0, 0, 0, 0};
    (void)fillHalfEllipseFalloff(&r1, fore, 250, box);
    // The size check inside also protects the later yccAt reads, which index the converted image
    // with mask coordinates.
    if ((st = skinLutClamp(&lutView, box, 40, &w1)) != ENGINE_OK)
        return release(st);
    // Neck disc below the chin.
    const float jd2 = float(j0x - j6x) * float(j0x - j6x) + float(j0y - j6y) * float(j0y - j6y);
    // The radius is 0.7 of the jaw width, about 98 for a jaw of 140. Coinciding jaw ends skip the
    // square root and give radius 0.
    const int32_t r = static_cast<int32_t>((jd2 > 0 ? fastSqrt(jd2) : 0.0f) * 0.7f);
    const int32_t D[2] = {static_cast<int32_t>((kx - qx) * 0.3 + kx), static_cast<int32_t>((ky - qy) * 0.3 + ky)};
    const int32_t K[2] = {kx, ky};
    (void)fillDiscFalloff(&r1, D, K, r, 200);
    const int32_t neck[4] = {std::clamp(D[0] - r, 0, std::max(W - 1, 0)), std::clamp(D[1] - r, 0, std::max(H - 1, 0)),
                             std::clamp(D[0] + r, 0, W), std::clamp(D[1] + r, 0, H)};
    // Damps more strongly than the forehead, 128 against 40, and affects everything already in w1
    // inside this square, including forehead values that reach into it.
    if ((st = skinLutClamp(&lutView, neck, 128, &w1)) != ENGINE_OK)
        return release(st);

    // The outline polygon, shrunk toward its centroid, into the mask.
    int32_t minX = p[0], maxX = p[0], minY = p[1], maxY = p[1];
    int64_t gx = 0, gy = 0;
    for (int32_t i = 0; i < n; ++i) {
        minX = std::min(minX, p[2 * i]);
        maxX = std::max(maxX, p[2 * i]);
        minY = std::min(minY, p[2 * i + 1]);
        maxY = std::max(maxY, p[2 * i + 1]);
        gx += p[2 * i];
        gy += p[2 * i + 1];
    }
    // This is the mean of the outline points, not of the area, so densely spaced points pull it
    // toward them.
    gx /= n;
    gy /= n;
    for (int32_t i = 0; i < n; ++i) {
        // With a centroid at 170 a point at 240 moves to 233.
        shrunk[2 * i] = static_cast<int32_t>((p[2 * i] - gx) * 0.9 + gx);
        shrunk[2 * i + 1] = static_cast<int32_t>((p[2 * i + 1] - gy) * 0.9 + gy);
    }
    // Taken from the outline before shrinking, so it encloses the shrunk polygon as well.
    const int32_t pbox[4] = {std::max(minX, 0), std::max(minY, 0), std::min(maxX, W), std::min(maxY, H)};
    (void)fillPolygon(mask->data, mask->stride, pbox, shrunk.data(), n, 255);
    // Merged only after both table clamps, so the inner face keeps its full 255 whatever its
    // colour.
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            at(&w1, x, y) = std::max(at(&w1, x, y), at(mask, x, y));

    // A band of 180 around the full-likelihood area.
    const int32_t s = std::clamp(W / 20, 3, 7);
    if ((st = planeCreate(ctx, &w2, W, H)) != ENGINE_OK)
        return release(st);
    (void)planeCopy(&w1, &w2);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const uint8_t v = at(&w1, x, y);
            // Inner pixels are at least s away from each edge, so the scans below need no bounds
            // checks.
            const bool inner = x >= s && x < W - s && y >= s && y < H - s;
            if (inner && v < 255) {
                bool row = false, col = false;
                for (int32_t d = -s; d <= s && !row; ++d)
                    row = at(&w1, x + d, y) == 255;
                for (int32_t d = -s; d <= s && !row && !col; ++d)
                    col = at(&w1, x, y + d) == 255;
                // A hit along the row sets 180 even where the prior was higher, so 230 drops to
                // 180. A hit only along the column raises lower values and leaves higher ones
                // alone.
                if (row)
                    at(&w2, x, y) = 180;
                else if (col && at(&w2, x, y) < 180)
                    at(&w2, x, y) = 180;
            } else if (!inner && v == 0) {
                // Near the edges only empty pixels are considered, with a single probe s pixels
                // inward instead of a full scan.
                const bool hit = (x < s && x + s < W && at(&w1, x + s, y) == 255) ||
                                 (x >= W - s && x - s >= 0 && at(&w1, x - s, y) == 255) ||
                                 (y < s && y + s < H && at(&w1, x, y + s) == 255) ||
                                 (y >= H - s && y - s >= 0 && at(&w1, x, y - s) == 255);
                if (hit)
                    at(&w2, x, y) = 180;
            }
        }
    (void)planeCopy(&w2, &w1);
    planeFree(ctx, &w2);

    // Skin-coloured samples of the prior on a grid of the face box.
    const int32_t sx = (face->x1 - face->x0 + 15) / 16, sy = (face->y1 - face->y0 + 15) / 16;
    // Steps below 1 would keep the grid loops from advancing, and a mask too narrow for the side
    // margins has nothing to sample.
    if (W - 2 * sx - W / 2 < 1 || H - H / 2 < 1 || sx < 1 || sy < 1)
        return release(SKIN_ERR_EMPTY_WORK_REGION);
    auto yccAt = [&](int32_t x, int32_t y) {
        const uint8_t* q = conv.plane[0] + static_cast<ptrdiff_t>(y) * conv.stride[0] + 3 * x;
        return uint32_t(q[0]) << 16 | uint32_t(q[1]) << 8 | q[2];
    };
    for (int32_t y = 0; y < H; y += sy)
        for (int32_t x = 2 * sx; x < W - 2 * sx; x += sx) {
            const uint8_t m = at(&w1, x, y);
            // The cap bounds the quadratic sort below; once it is reached, lower grid points are
            // ignored.
            if (!m || samples.size() >= 4096)
                continue;
            const uint32_t c = yccAt(x, y);
            const int32_t Y = c >> 16, Cb = c >> 8 & 255, Cr = c & 255;
            if (Cb >= 75 && Cb <= 140 && Cr >= 127 && Cr <= 189 && Y >= 32 && Cb <= Cr)
                samples.push_back({c, uint16_t(x), uint16_t(y), m});
        }
    // On this exit the mask holds just the shrunk polygon. Going on would divide by a weight of
    // zero.
    if (samples.empty())
        return release(ENGINE_NOTHING_TO_DO);
    int64_t sum[3] = {0, 0, 0}, weight = 0;
    // The first pass leaves out very bright samples. The second runs only if that left nothing;
    // each sample has m of at least 1, so the weight is then above zero.
    for (int pass = 0; pass < 2 && weight == 0; ++pass)
        for (const Sample& q : samples)
            if (pass == 1 || (q.colour >> 16) < 230) {
                sum[0] += int64_t(q.colour >> 16) * q.m;
                sum[1] += int64_t(q.colour >> 8 & 255) * q.m;
                sum[2] += int64_t(q.colour & 255) * q.m;
                weight += q.m;
            }
    const uint32_t ref = uint32_t(sum[0] / weight) << 16 | uint32_t(sum[1] / weight) << 8 | uint32_t(sum[2] / weight);
    std::vector<int64_t> d(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
        const uint32_t c = samples[i].colour;
        // A higher prior shortens the distance: 126 becomes 98 for m = 255 and 252 for m = 99.
        d[i] = int64_t(seedColorDistance(c >> 16, c >> 8 & 255, c & 255, ref)) * 200 / (samples[i].m + 1);
    }
    // Selection sort, nearest first, moving d and samples together so that an index refers to the
    // same sample in both.
    for (size_t i = 0; i < samples.size(); ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < samples.size(); ++j)
            if (d[j] < d[best])
                best = j;
        std::swap(d[i], d[best]);
        std::swap(samples[i], samples[best]);
    }
    // Drops the farthest tenth. A single sample gives nTop = 0, yet kLast = 0 still keeps it as a
    // seed.
    const int32_t nTop = static_cast<int32_t>(samples.size()) * 9 / 10;
    int32_t kLast = 0;
    for (int32_t i = 0; i < nTop; ++i)
        if (d[i] <= 600)
            kLast = i;
    std::vector<Sample> seeds(samples.begin(), samples.begin() + kLast + 1);
    // Past the distance limit only very bright samples are still accepted, so highlights can seed
    // as well.
    for (int32_t i = kLast + 1; i < nTop; ++i)
        if ((samples[i].colour >> 16) > 240)
            seeds.push_back(samples[i]);

    // Growth from the seeds into the soft part of the prior.
    if ((st = planeCreate(ctx, &visited, W, H)) != ENGINE_OK)
        return release(st);
    const int64_t room = int64_t(W) * H;
    // Four bytes per pixel hold one x, y entry each. memAlloc takes a 32-bit size, so a larger
    // request is treated as out of memory.
    stack = room * 4 <= INT32_MAX ? static_cast<uint16_t*>(memAlloc(ctx, static_cast<int32_t>(room * 4))) : nullptr;
    if (!stack)
        return release(ENGINE_ERR_NO_MEMORY);
    const int64_t seedCount = static_cast<int64_t>(seeds.size());
    // Starts above 1 so that the first seed clears the plane. Later clears are skipped after a
    // seed that marked at most one pixel, whose mark then stays.
    int64_t lastVisited = 2;
    for (int64_t i = 0; i < seedCount; ++i) {
        if (lastVisited > 1)
            planeFill(&visited, 0);
        lastVisited = 0;
        // Strength in 1/256, full for the first third of the seeds and falling after that. Of 30
        // seeds the 10th still has 256 and the last 85.
        const int64_t g = std::min<int64_t>(256, seedCount * 256 / (3 * (i + 1)));
        const uint32_t sc = seeds[i].colour;
        int64_t top = 1;
        stack[0] = seeds[i].x;
        stack[1] = seeds[i].y;
        while (top > 0) {
            const int64_t t0 = top - 1;
            const int32_t x = stack[2 * t0], y = stack[2 * t0 + 1];
            bool replaced = false;
            // A pixel can be pushed by several neighbours before it is looked at, so the test
            // belongs here too.
            if (!at(&visited, x, y)) {
                at(&visited, x, y) = 1;
                ++lastVisited;
                const int32_t m0 = at(mask, x, y), w = at(&w1, x, y);
                // Growth stays in the soft part of the prior: the polygon and other pixels at 255
                // in w1 neither change nor pass it on.
                if (m0 < 220 && w >= 1 && w <= 254) {
                    const uint32_t c = yccAt(x, y);
                    const int64_t Dc = growColorDistance(c >> 16, c >> 8 & 255, c & 255, sc >> 16, sc >> 8 & 255, sc & 255);
                    // Similarity to the seed's colour, not to the neighbour's, scaled by prior and
                    // strength. Dc = 55 and w = 180 give 180 at full strength, but 59 at g = 85,
                    // which is below 64 and ends the growth there.
                    const int64_t v = (255 - Dc) > 0 ? ((((255 - Dc) * w) / 200) * g) >> 8 : 0;
                    // Requiring m0 <= v means a later seed can raise a pixel but not lower it.
                    if (v >= 64 && m0 <= v) {
                        at(mask, x, y) = static_cast<uint8_t>(std::min<int64_t>(v, 255));
                        if (top - 1 < room - 4) {
                            auto free = [&](int32_t qx2, int32_t qy2) {
                                return qx2 >= 0 && qy2 >= 0 && qx2 < W && qy2 < H && !at(&visited, qx2, qy2);
                            };
                            // The pixel below takes over the slot of the entry being looked at;
                            // the other three go on top and are handled first.
                            if (free(x, y + 1)) {
                                stack[2 * (top - 1)] = uint16_t(x);
                                stack[2 * (top - 1) + 1] = uint16_t(y + 1);
                                replaced = true;
                            }
                            const int32_t nb[3][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}};
                            for (const auto& q : nb)
                                if (free(q[0], q[1]) && top < room) {
                                    stack[2 * top] = uint16_t(q[0]);
                                    stack[2 * top + 1] = uint16_t(q[1]);
                                    ++top;
                                }
                        }
                    }
                }
            }
            if (!replaced) {
                // Remove the entry looked at; any neighbours pushed above it move down.
                for (int64_t j = t0; j + 1 < top; ++j) {
                    stack[2 * j] = stack[2 * (j + 1)];
                    stack[2 * j + 1] = stack[2 * (j + 1) + 1];
                }
                --top;
            }
        }
    }
    // The closing runs before release frees the buffers, and its status becomes the result.
    return release(planeClose(ctx, mask, 3));
}
