// Eye-area enhancement: eye boxes from the eye centres, eye masks from a skin
// map of the reduced face, and per eye box a three-level luma pyramid whose
// bright detail is boosted and whose mid scales are block-smoothed under the
// mask.
#include "retouch_eyes.h"

#include "engine_size.h"
#include "retouch_smooth.h"
#include "skin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// round(255 ((255 - d) / 255)^k) in exact integers (no ties occur: the
// doubled numerator is even, the divisor odd).
constexpr std::array<uint8_t, 256> edgeTable(int k)
{
    // The 64-bit arithmetic holds for k up to 7: 255^7 is about 7e16, while 255^8 no longer fits
    // in int64_t. For d = 10 the result is 235 with k = 2 and 201 with k = 6.
    std::array<uint8_t, 256> t{};
    int64_t den = 1;
    for (int i = 1; i < k; ++i)
        den *= 255;
    for (int d = 0; d < 256; ++d) {
        int64_t num = 1;
        for (int i = 0; i < k; ++i)
            num *= 255 - d;
        t[size_t(d)] = uint8_t((2 * num + den) / (2 * den));
    }
    return t;
}

inline int32_t clampI(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }
// The sum is taken in 64 bits so that adding 3 near the top of the int range cannot overflow.
// Negative values also round upwards: -5 gives -4.
inline int32_t up4(int32_t v) { return int32_t((int64_t(v) + 3) & ~int64_t(3)); }
// Clearing the low two bits rounds towards minus infinity, so -1 gives -4, not 0.
inline int32_t down4(int32_t v) { return v & ~3; }
inline int32_t innerW(const SamplePlane& p) { return p.width - p.marginLeft - p.marginRight; }
inline int32_t innerH(const SamplePlane& p) { return p.height - p.marginTop - p.marginBottom; }

// There is no bounds check; callers keep x and y inside the plane. The row offset is formed in 64
// bits.
inline uint8_t* at(const MaskPlane* m, int32_t x, int32_t y) { return m->data + int64_t(y) * m->stride + x; }

} // namespace

// Weights indexed by the absolute difference of two samples: 255 for equal samples, 0 at a
// difference of 255. The soft table falls off slowly, so averaging carries on over moderate steps;
// the sharp one cuts it off much sooner.
const std::array<uint8_t, 256> eyeEdgeWeightsSoft = edgeTable(2);
const std::array<uint8_t, 256> eyeEdgeWeightsSharp = edgeTable(6);

// Doubles the divisor until the reduced box fits the budget, so the result is a power of two,
// which the later shifts by pyramid level depend on. With a budget of 65536, a 1000 by 1200 box
// gives 300000 pixels at 2, 75000 at 4 and 18750 at 8, so 8 is returned.
int32_t scaleToPixelBudget(const int32_t box[4], int64_t budget)
{
    // An inverted box counts as size 0 and so yields scale 1 for a budget of zero or more. The
    // differences are widened first because they may not fit an int.
    const int64_t w = std::max<int64_t>(0, int64_t(box[2]) - box[0]);
    const int64_t h = std::max<int64_t>(0, int64_t(box[3]) - box[1]);
    int32_t s = 1;
    // The bound of 2^30 ends the loop for a budget that can never be met, before s could overflow.
    while (s < (1 << 30) && (h / s) * (w / s) > budget)
        s *= 2;
    return s;
}

void eyeSmoothLevelSettings(int32_t s, int32_t amount, EyeLevelSettings* out)
{
    // In 64 bits: every int amount gives its exact gain, which fits an int.
    const int64_t a = amount;
    // The finest level has a fixed gain that does not depend on amount. The other two are
    // percentages rounded to nearest: amount 50 gives 12 for level 1, and for level 2 it gives 7
    // at scale 2 and 8 at other scales.
    out->detailGain[0] = 4;
    out->detailGain[1] = static_cast<int32_t>((a * 24 + 50) / 100);
    out->detailGain[2] = static_cast<int32_t>(s == 2 ? (a * 14 + 50) / 100 : (a * 16 + 50) / 100);
    out->flags[0] = 0;
    // A zero flag word switches block smoothing off for that level. Level 1 needs a scale of at
    // least 2 and level 2 at least 4, which also guarantees that s >> level is at least 1 wherever
    // smoothing runs.
    out->flags[1] = s >= 2 ? 0x13 : 0;
    // Scales above 32 (face boxes past 64 M pixels) have no settings of their
    // own: they filter as 32 does.
    out->flags[2] = s >= 4 ? 0x13 : 0;
}

// Places a box around each eye centre, with half sizes taken as fractions of the face box, cut at
// the face box and aligned to multiples of 4. When the second eye is rejected, box1 has already
// been written, so the outputs count only on ENGINE_OK.
EngineStatus eyeSmoothEyeBoxes(const int32_t fb[4], int32_t orientation, const int32_t* eyes, int32_t box1[4],
                               int32_t box2[4])
{
    if (!eyes)
        return ENGINE_ERR_NO_POINTS;
    const int32_t w = fb[2] - fb[0], h = fb[3] - fb[1];
    const bool turned = orientation == 2 || orientation == 3;
    // Half extents, rounded to nearest. An upright 600 by 600 face gives 100 across and 60 down;
    // for the turned orientations the same face gives 60 across and 75 down.
    const int32_t hx = turned ? (w + 5) / 10 : (w + 3) / 6;
    const int32_t hy = turned ? (h + 4) / 8 : (h + 5) / 10;
    int32_t* boxes[2] = {box1, box2};
    for (int e = 0; e < 2; ++e) {
        const int32_t x = eyes[2 * e], y = eyes[2 * e + 1];
        // The far edges are inclusive here: a centre lying exactly on fb[2] or fb[3] is still
        // accepted.
        if (x < fb[0] || x > fb[2] || y < fb[1] || y > fb[3])
            return ENGINE_ERR_INVALID_STATE;
        int32_t* b = boxes[e];
        b[0] = up4(std::max(x - hx, fb[0]));
        b[1] = up4(std::max(y - hy, fb[1]));
        // The length is rounded down from the aligned start, so both edges are multiples of 4 and
        // the far one never passes the face box. The result may be empty; eyeSmoothBuildMasks
        // skips such a box.
        b[2] = b[0] + down4(std::min(fb[2], x + hx) - b[0]);
        b[3] = b[1] + down4(std::min(fb[3], y + hy) - b[1]);
    }
    return ENGINE_OK;
}

// Zeroes a strip of up to 4 pixels along those sides that the mask content comes close to, so that
// the mask does not end abruptly at its border. Sides the content stays away from are left alone.
void eyeMaskClearFrame(MaskPlane* mask)
{
    if (!mask || !mask->data || mask->width < 1 || mask->height < 1)
        return;
    // The caller's bounds are kept aside because the fields are used below for the extent found by
    // planeBoundingBox; they are put back at the end.
    const int32_t roi[4] = {mask->left, mask->top, mask->right, mask->bottom};
    planeBoundingBox(mask);
    const int32_t w = mask->width, h = mask->height;
    // Planes narrower or lower than 4 get a thinner strip, which keeps the memset calls inside the
    // row.
    const int32_t n = std::min(4, w), m = std::min(4, h);
    const bool clearLeft = mask->left <= 2, clearRight = mask->right >= w - 4;
    const bool clearTop = mask->top <= 2, clearBottom = mask->bottom >= h - 4;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = at(mask, 0, y);
        if ((clearTop && y < m) || (clearBottom && y >= h - m)) {
            std::memset(row, 0, size_t(w));
            continue;
        }
        if (clearLeft)
            std::memset(row, 0, size_t(n));
        if (clearRight)
            std::memset(row + (w - n), 0, size_t(n));
    }
    mask->left = roi[0];
    mask->top = roi[1];
    mask->right = roi[2];
    mask->bottom = roi[3];
}

// Breadth-first fill over 4-connected pixels of value 255. The points array is both the result and
// the queue: head reads entries while n appends them. It must hold two ints per unit of capacity.
// Filled pixels become 128, so a later call on the same plane finds only the components still at
// 255.
void eyeMaskFloodFill(uint8_t* plane, int32_t stride, int32_t width, int32_t height, int32_t seedX, int32_t seedY,
                      int32_t* points, int32_t capacity, int32_t* count, int32_t mean[2])
{
    *count = 0;
    if (mean)
        mean[0] = mean[1] = 0;
    if (!plane || !points || capacity < 1 || seedX < 0 || seedY < 0 || seedX >= width || seedY >= height)
        return;
    int32_t n = 0;
    // The seed is marked and counted whatever its value, so a valid call reports at least one
    // point even when the seed lies on background.
    plane[int64_t(seedY) * stride + seedX] = 128;
    points[0] = seedX;
    points[1] = seedY;
    n = 1;
    int64_t sx = 0, sy = 0;
    for (int32_t head = 0; head < n; ++head) {
        const int32_t x = points[2 * head], y = points[2 * head + 1];
        sx += x;
        sy += y;
        const int32_t nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& q : nb) {
            // Once capacity is reached, further neighbours are neither marked nor listed and keep
            // the value 255.
            if (q[0] < 0 || q[1] < 0 || q[0] >= width || q[1] >= height || n >= capacity)
                continue;
            uint8_t& v = plane[int64_t(q[1]) * stride + q[0]];
            if (v != 255)
                continue;
            // Marking happens on append, not on removal, so a pixel enters the list once even if
            // several neighbours reach it.
            v = 128;
            points[2 * n] = q[0];
            points[2 * n + 1] = q[1];
            ++n;
        }
    }
    *count = n;
    if (mean) {
        // The mean is rounded to nearest with halves going up: x values 3 and 4 sum to 7 over 2
        // points and give 4.
        mean[0] = int32_t((sx + n / 2) / n);
        mean[1] = int32_t((sy + n / 2) / n);
    }
}

// ---------------------------------------------------------------------------
// Skin map and eye masks
// ---------------------------------------------------------------------------

namespace {

// Pixels are packed with Y in bits 16 to 23, Cb in bits 8 to 15 and Cr in the low byte.
inline int32_t ycc(uint32_t p, int shift) { return int32_t((p >> shift) & 0xFFu); }

// Region growing from every ranked skin sample into the map.
[[nodiscard]] EngineStatus growSkinMap(memCtx ctx, const EngineImage* colour, const SkinSampleList& list,
                                       MaskPlane* map)
{
    const int32_t w = map->width, h = map->height;
    const int64_t pixels = int64_t(w) * h;
    // Entries are x, y pairs of 8 bytes. The lower limit of 1 leaves room for the seed on tiny
    // maps; a neighbour that finds the stack full is dropped below.
    const int64_t capacity = std::max<int64_t>(1, pixels - 4);
    int64_t bytes = 0;
    if (!engineSizeMul(&bytes, capacity, 8))
        return ENGINE_ERR_NO_MEMORY;
    int32_t* stack = static_cast<int32_t*>(memAlloc(ctx, int32_t(bytes)));
    uint8_t* visited = static_cast<uint8_t*>(memAlloc(ctx, int32_t(pixels)));
    if (!stack || !visited) {
        memFree(ctx, stack);
        memFree(ctx, visited);
        return ENGINE_ERR_NO_MEMORY;
    }
    std::memset(visited, 0, size_t(pixels));
    int64_t lastReach = 2;
    for (int32_t k = 0; k < list.count; ++k) {
        const int32_t sx = list.positions[2 * k], sy = list.positions[2 * k + 1];
        if (sx >= w || sy >= h)
            continue;
        // Clearing the whole array for each sample would be costly, so it is skipped when the
        // previous sample raised at most one pixel. Marks such a sample left stay set for the next
        // one.
        if (lastReach > 1)
            std::memset(visited, 0, size_t(pixels));
        const uint32_t ref = list.colours[k];
        const int32_t y0 = ycc(ref, 16), cb0 = ycc(ref, 8), cr0 = ycc(ref, 0);
        int64_t top = 0, reach = 0;
        stack[0] = sx;
        stack[1] = sy;
        top = 1;
        while (top > 0) {
            --top;
            const int32_t x = stack[2 * top], y = stack[2 * top + 1];
            const int64_t i = int64_t(y) * w + x;
            // A pixel can be pushed by several neighbours before it is first handled, so the test
            // is repeated when it is popped.
            if (visited[i])
                continue;
            uint8_t& m = *at(map, x, y);
            // Pixels already scoring 220 or more are not scored again or expanded. A sample whose
            // seed lies in a well-matched area therefore ends at once.
            if (m >= 220) {
                visited[i] = 1;
                continue;
            }
            const uint32_t p = imageGetPixel(colour, x, y);
            const int32_t Y = ycc(p, 16), cb = ycc(p, 8), cr = ycc(p, 0);
            // Fixed chroma and brightness limits for skin. They bound the growth whatever the
            // sample's own colour is, and Cb may not exceed Cr.
            if (cb < 75 || cb > 140 || cr < 128 || cr > 189 || Y < 32 || cb > cr)
                continue;
            // Similarity to the sample: luma differences count little, Cr differences double.
            // Differences of 16 in Y, 4 in Cb and 5 in Cr cost 8 + 16 + 50 = 74 and give 181.
            const int32_t v = 255 - (((Y - y0) * (Y - y0) >> 5) + (cb - cb0) * (cb - cb0) + 2 * (cr - cr0) * (cr - cr0));
            // Growth continues only where this sample beats what the map holds, so the map ends up
            // with the best score of the samples that reached each pixel. Accepted scores lie
            // between 64 and 255, which keeps 0 free to mean not skin.
            if (v < 64 || v <= m)
                continue;
            m = uint8_t(v);
            visited[i] = 1;
            ++reach;
            const int32_t nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& q : nb) {
                if (q[0] < 0 || q[1] < 0 || q[0] >= w || q[1] >= h || visited[int64_t(q[1]) * w + q[0]])
                    continue;
                if (top >= capacity)
                    continue;
                stack[2 * top] = q[0];
                stack[2 * top + 1] = q[1];
                ++top;
            }
        }
        lastReach = reach;
    }
    memFree(ctx, stack);
    memFree(ctx, visited);
    return ENGINE_OK;
}

// Open background becomes 255: pixels that skin encloses from fewer than
// three sides (the count is 8 bits wide and wraps, as the map's own value
// starts it).
[[nodiscard]] EngineStatus encloseSkinMap(memCtx ctx, MaskPlane* map)
{
    const int32_t w = map->width, h = map->height;
    uint8_t* count = static_cast<uint8_t*>(memAlloc(ctx, int32_t(int64_t(w) * h)));
    if (!count)
        return ENGINE_ERR_NO_MEMORY;
    // The counts start from the map's values, so skin, at 64 or more, normally stays above the
    // limit of 2, while background starts at 0 and must collect its sides from the four scans.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(count + int64_t(y) * w, at(map, 0, y), size_t(w));
    // One scan line: start, step and length over the map.
    auto scan = [&](int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t n) {
        bool prev = false, seen = false;
        for (int32_t i = 0; i < n; ++i, x += dx, y += dy) {
            const bool cur = *at(map, x, y) != 0;
            // A background pixel gains one if skin was met anywhere earlier on the line; a skin
            // pixel gains one only if the pixel just before it was skin too. The map is not
            // changed until all scans are done, so their order does not matter.
            if (prev || (!cur && seen))
                count[int64_t(y) * w + x] = uint8_t(count[int64_t(y) * w + x] + 1);
            seen = seen || cur;
            prev = cur;
        }
    };
    for (int32_t y = 0; y < h; ++y) {
        scan(0, y, 1, 0, w);
        scan(w - 1, y, -1, 0, w);
    }
    for (int32_t x = 0; x < w; ++x) {
        scan(x, 0, 0, 1, h);
        scan(x, h - 1, 0, -1, h);
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (count[int64_t(y) * w + x] <= 2)
                *at(map, x, y) = 255;
    memFree(ctx, count);
    return ENGINE_OK;
}

} // namespace

// Turns the part of the skin map under one eye box into a soft mask. The offset is the mask's
// origin within the reduced face. The mask plane must already exist; the working buffers are
// released on each path after their allocation.
EngineStatus eyeSmoothFeatherMask(memCtx ctx, const EngineImage* colour, const MaskPlane* map, const int32_t offset[2],
                                  MaskPlane* mask, int32_t s)
{
    const int32_t w = mask->width, h = mask->height;
    if (w < 1 || h < 1)
        return ENGINE_OK;
    // Pixels outside the reduced face count as open background.
    auto mapAt = [&](int32_t x, int32_t y) -> int32_t {
        const int32_t mx = x + offset[0], my = y + offset[1];
        if (mx < 0 || my < 0 || mx >= map->width || my >= map->height)
            return 255;
        return *at(map, mx, my);
    };
    // 1. Darkness.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Holes in the skin give 255 and open background 0. The cut drops good skin matches: a
            // map value of 146 gives 109 and becomes 0, while 145 gives 110 and is kept.
            const int32_t d = 255 - mapAt(x, y);
            *at(mask, x, y) = uint8_t(d > 109 ? d : 0);
        }
    mask->left = mask->top = 0;
    mask->right = w;
    mask->bottom = h;
    // 2.
    eyeMaskClearFrame(mask);

    const int64_t pixels = int64_t(w) * h;
    int64_t integralBytes = 0, pointBytes = 0;
    // The summed table has one extra row and column of zeros, so window sums at the top and left
    // edge need no special case.
    if (!engineSizeMul3(&integralBytes, int64_t(w) + 1, int64_t(h) + 1, 8) || !engineSizeMul(&pointBytes, pixels, 8))
        return ENGINE_ERR_NO_MEMORY;
    int64_t* integral = static_cast<int64_t*>(memAlloc(ctx, int32_t(integralBytes)));
    uint8_t* next = static_cast<uint8_t*>(memAlloc(ctx, int32_t(pixels)));
    uint8_t* comp = static_cast<uint8_t*>(memAlloc(ctx, int32_t(pixels)));
    int32_t* points = static_cast<int32_t*>(memAlloc(ctx, int32_t(pointBytes)));
    auto release = [&](EngineStatus st) {
        memFree(ctx, integral);
        memFree(ctx, next);
        memFree(ctx, comp);
        memFree(ctx, points);
        return st;
    };
    if (!integral || !next || !comp || !points)
        return release(ENGINE_ERR_NO_MEMORY);

    // 3.-4. Colour ratio against the local mean of the darkness mask.
    const int32_t iw = w + 1;
    for (int32_t x = 0; x <= w; ++x)
        integral[x] = 0;
    for (int32_t y = 0; y < h; ++y) {
        int64_t rowSum = 0;
        integral[int64_t(y + 1) * iw] = 0;
        for (int32_t x = 0; x < w; ++x) {
            rowSum += *at(mask, x, y);
            integral[int64_t(y + 1) * iw + x + 1] = integral[int64_t(y) * iw + x + 1] + rowSum;
        }
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t out = 0;
            // Only strong darkness is looked at, meaning map values below 76. Positions outside
            // the map read as 255 and hence as darkness 0, so they cannot get here and the colour
            // image is read only within the map's area.
            if (*at(mask, x, y) > 179) {
                const uint32_t p = imageGetPixel(colour, x + offset[0], y + offset[1]);
                const int32_t Y = ycc(p, 16), cb = ycc(p, 8), cr = ycc(p, 0);
                // YCbCr to RGB in 15-bit fixed point with rounding, using the factors 1.402 for
                // red and 1.772 for blue. Green is not needed for the ratio.
                const int32_t R = clampI((Y * 32768 + (cr - 128) * 45941 + 16384) >> 15, 0, 255);
                const int32_t B = clampI((Y * 32768 + (cb - 128) * 58065 + 16384) >> 15, 0, 255);
                // Reddish pixels get a low ratio: R = 200 and B = 120 give 153. Neutral or bluish
                // ones get 255. R > B also ensures that R is not zero when dividing.
                const int32_t ratio = R > B ? (B * 256) / R : 255;
                const int32_t y0 = std::max(0, y - 30), y1 = std::min(y + 30, h - 1);
                const int32_t x0 = std::max(0, x - 30), x1 = std::min(x + 30, w - 1);
                int64_t mean = 0;
                // The window excludes its last row and column, in the count as in the sum, so away
                // from the borders it covers 60 by 60 pixels. On a plane one pixel wide or high
                // the count is 0 and the mean stays 0.
                const int64_t n = int64_t(y1 - y0) * (x1 - x0);
                if (n > 0) {
                    const int64_t sum = integral[int64_t(y1) * iw + x1] - integral[int64_t(y0) * iw + x1] -
                                        integral[int64_t(y1) * iw + x0] + integral[int64_t(y0) * iw + x0];
                    mean = sum / n;
                }
                // With ratio 255 and a local mean of 90 the pixel gets 165; a ratio below the mean
                // gives 0.
                out = uint8_t(clampI(int32_t(ratio - mean), 0, 255));
            }
            next[int64_t(y) * w + x] = out;
        }
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(at(mask, 0, y), next + int64_t(y) * w, size_t(w));

    // 5. Components of the dilated mask; the one at the centre first.
    for (int64_t i = 0; i < pixels; ++i)
        comp[i] = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            comp[int64_t(y) * w + x] = *at(mask, x, y) > 15 ? 255 : 0;
    MaskPlane compPlane{comp, w, w, h, 0, 0, w, h};
    // Dilating by 2 joins fragments lying close together, so that they are filled and judged as
    // one component.
    EngineStatus st = planeDilate(ctx, &compPlane, &compPlane, 2);
    if (st != ENGINE_OK)
        return release(st);
    // The limits matter for a size of 1, where the rounded half would be 1 and fall outside the
    // plane.
    const int32_t cx = std::min((w + 1) / 2, w - 1), cy = std::min((h + 1) / 2, h - 1);
    int32_t n = 0;
    eyeMaskFloodFill(comp, w, w, h, cx, cy, points, int32_t(pixels), &n, nullptr);
    const int64_t area = pixels;
    // The central component must cover more than 5 percent of the mask; for 1000 pixels that means
    // at least 51. All other content is then discarded.
    if (n > (5 * area + 50) / 100) {
        // 6. A large dark centre: a uniform mask over it.
        for (int32_t y = 0; y < h; ++y)
            std::memset(at(mask, 0, y), 0, size_t(w));
        for (int32_t k = 0; k < n; ++k)
            *at(mask, points[2 * k], points[2 * k + 1]) = 220;
        // Above 20 percent the component is eroded by the same amount of 2 that the dilation used.
        if (n > (20 * area + 50) / 100) {
            st = planeErode(ctx, mask, mask, 2);
            if (st != ENGINE_OK)
                return release(st);
        }
    } else {
        // 7. Other components fade with their distance from the centre.
        const int64_t R2 = int64_t((w + 1) / 3) * ((h + 1) / 3);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                // The central component was marked 128 by the first fill, so it is passed over and
                // keeps its graded values. Each fill here marks its own component as well, so the
                // scan handles it once.
                if (comp[int64_t(y) * w + x] != 255)
                    continue;
                int32_t m = 0, mean[2];
                eyeMaskFloodFill(comp, w, w, h, x, y, points, int32_t(pixels), &m, mean);
                const int64_t dx = mean[0] - cx, dy = mean[1] - cy, d2 = dx * dx + dy * dy;
                // The value falls linearly with the squared distance and is 0 at the limit. For a
                // 59 by 59 mask R2 is 400, so a component centred 10 pixels away gets 255 - 64 =
                // 191. Testing R2 < 1 first avoids dividing by zero on tiny masks.
                const uint8_t v = (R2 < 1 || d2 > R2) ? 0 : uint8_t(255 - (255 * d2 + R2 / 2) / R2);
                for (int32_t k = 0; k < m; ++k)
                    *at(mask, points[2 * k], points[2 * k + 1]) = v;
            }
    }

    // 8. Spread limit around the weighted centre.
    int64_t sm = 0, smx = 0, smy = 0, smr = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int64_t m = *at(mask, x, y);
            if (!m)
                continue;
            sm += m;
            smx += m * x;
            smy += m * y;
            smr += m * (int64_t(x) * x + int64_t(y) * y);
        }
    if (sm > 0) {
        const double mx = double(smx) / double(sm), my = double(smy) / double(sm);
        const int64_t lo = (std::min(w, h) + 4) >> 3;
        // The weighted variance about the centre: the mean of x² + y² minus the squared mean
        // position. It grows as the mask content scatters, and the floor of an eighth of the
        // shorter side keeps a compact mask from being trimmed too tightly.
        const int64_t spread = std::llround(double(smr) / double(sm) - mx * mx - my * my);
        const int64_t r2 = std::max(lo * lo, spread);
        const int64_t rx = std::llround(mx), ry = std::llround(my);
        if (rx > 0 && ry > 0 && r2 >= 1)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    uint8_t& m = *at(mask, x, y);
                    if (!m)
                        continue;
                    const int64_t d2 = (x - rx) * (x - rx) + (y - ry) * (y - ry);
                    // With r2 = 100, squared distances above 200 get 64 and those from 151 to 200
                    // get 128. These values are assigned, not used as a ceiling, and pixels at 0
                    // stay 0.
                    if (d2 > 2 * r2)
                        m = 64;
                    else if (d2 > (3 * r2 + 1) >> 1)
                        m = 128;
                }
    }

    // 9. Feather.
    mask->left = mask->top = 0;
    mask->right = w;
    mask->bottom = h;
    // The smoothing size follows the reduction: 4 for scales 1 and 2, 6 for scale 4, and 10 from 8
    // upwards. The bounds cover the whole plane before the call and are set so again afterwards.
    st = maskSmoothInRoi(ctx, mask, mask, s <= 2 ? 4 : (s < 8 ? 6 : 10));
    mask->left = mask->top = 0;
    mask->right = w;
    mask->bottom = h;
    if (st == ENGINE_OK)
        eyeMaskClearFrame(mask);
    return release(st);
}

// Reduces the face, grows a skin map from sampled skin colours, and derives one feathered mask per
// eye from it. The masks belong to the caller, who must pass them zeroed and free them even on
// failure; everything else is released here.
EngineStatus eyeSmoothBuildMasks(memCtx ctx, const EngineImage* in, const int32_t fb[4], int32_t s,
                                 const int32_t box1[4], const int32_t box2[4], MaskPlane* mask1, MaskPlane* mask2)
{
    const int32_t fw = (fb[2] - fb[0]) / s, fh = (fb[3] - fb[1]) / s;
    if (fw < 2 || fh < 2)
        return ENGINE_NOTHING_TO_DO;
    // The face reduced by s: each pixel the top-left one of its block.
    EngineImage colour{};
    EngineStatus st = imageCreate(ctx, &colour, LAYOUT_YCC, fw, fh);
    if (st != ENGINE_OK)
        return st;
    for (int32_t y = 0; y < fh; ++y)
        for (int32_t x = 0; x < fw; ++x)
            imageSetPixel(&colour, x, y, imageGetPixel(in, fb[0] + x * s, fb[1] + y * s));
    MaskPlane map{};
    // Room for 272 samples, each with a 16-bit x, y pair and a packed colour. As eyeSmoothCore
    // chooses s, the reduced face has at most 65536 pixels with both sides at least 2, so the
    // coordinates fit 16 bits.
    uint16_t* positions = static_cast<uint16_t*>(memAlloc(ctx, 272 * 2 * int32_t(sizeof(uint16_t))));
    uint32_t* colours = static_cast<uint32_t*>(memAlloc(ctx, 272 * int32_t(sizeof(uint32_t))));
    auto release = [&](EngineStatus r) {
        memFree(ctx, positions);
        memFree(ctx, colours);
        planeFree(ctx, &map);
        imageFree(ctx, &colour);
        return r;
    };
    if (!positions || !colours || planeCreate(ctx, &map, fw, fh) != ENGINE_OK)
        return release(ENGINE_ERR_NO_MEMORY);
    // The map has to start at 0, since growSkinMap raises a pixel only when the new score is
    // higher than the stored one.
    for (int32_t y = 0; y < fh; ++y)
        std::memset(at(&map, 0, y), 0, size_t(fw));
    SkinSampleList list{positions, colours, 0};
    const int32_t whole[4] = {0, 0, fw, fh};
    st = skinSampleColours(&colour, whole, &list, 2);
    if (list.count < 1)
        return release(ENGINE_NOTHING_TO_DO);
    const uint32_t reference = skinDominantColour(ctx, list.colours, list.count);
    st = rankColoursByDistance(ctx, reference, &list, 0);
    if (st == ENGINE_OK)
        st = growSkinMap(ctx, &colour, list, &map);
    if (st == ENGINE_OK)
        st = encloseSkinMap(ctx, &map);
    const int32_t* boxes[2] = {box1, box2};
    MaskPlane* masks[2] = {mask1, mask2};
    for (int e = 0; e < 2 && st == ENGINE_OK; ++e) {
        const int32_t* b = boxes[e];
        const int32_t mw = (b[2] - b[0]) / s, mh = (b[3] - b[1]) / s;
        if (mw < 1 || mh < 1)
            continue;  // an empty eye box keeps an empty mask
        if (planeCreate(ctx, masks[e], mw, mh) != ENGINE_OK) {
            st = ENGINE_ERR_NO_MEMORY;
            break;
        }
        // The eye box is given in image coordinates; its origin is moved into the face and reduced
        // by the same s as the colour image and the map.
        const int32_t offset[2] = {(b[0] - fb[0]) / s, (b[1] - fb[1]) / s};
        st = eyeSmoothFeatherMask(ctx, &colour, &map, offset, masks[e], s);
    }
    return release(st);
}

// ---------------------------------------------------------------------------
// One eye box
// ---------------------------------------------------------------------------

namespace {

// Detail boost of one row of the coarsest (unsigned) level or of a signed band.
void boostRow(uint8_t* row, int32_t w, bool isSigned, const uint8_t* weights, const uint8_t* maskRow,
              int64_t maskStep, int32_t gain, int32_t* b, int32_t* f)
{
    const int32_t lo = isSigned ? -128 : 0, hi = isSigned ? 127 : 255;
    auto sample = [&](int32_t i) { return isSigned ? int32_t(int8_t(row[i])) : int32_t(row[i]); };
    auto mixStep = [&](int32_t x, int32_t prev) {
        // The closer the running value is to the new sample, the more of it is carried on, so the
        // average follows flat areas and restarts at strong edges.
        const int32_t t = weights[std::min(255, std::abs(prev - x))];
        // The two weights sum to 255 but the shift divides by 256, so the average sits slightly
        // low: 200 mixed with 200 gives 199.
        return clampI((x * (255 - t) + prev * t + 128) >> 8, lo, hi);
    };
    // One pass from the right and one from the left, averaged below, keep the smoothing from
    // trailing to one side. Both finish before the row is changed.
    int32_t prev = sample(w - 1);
    for (int32_t i = w - 1; i >= 0; --i)
        prev = b[i] = mixStep(sample(i), prev);
    prev = sample(0);
    for (int32_t i = 0; i < w; ++i)
        prev = f[i] = mixStep(sample(i), prev);
    int64_t pos = 0;
    // The mask column advances in 16.16 fixed point, because the mask usually has a different
    // width from the row.
    for (int32_t i = 0; i < w; ++i, pos += maskStep) {
        const int32_t m = maskRow[pos >> 16];
        const int32_t x = sample(i);
        const int32_t d = x - ((b[i] + f[i]) >> 1);
        if (!m)
            continue;
        int32_t v;
        if (!isSigned) {
            if (d < -2)
                continue;
            // A gain of 8 under a full mask adds roughly the difference itself. With x = 100, d =
            // 10, m = 255 and gain 16 the sum is 5100 + 25600, and the result is 119.
            v = clampI((((m * d * gain + 4) >> 3) + x * 256) >> 8, 0, 255);
        } else {
            // In signed bands only samples above the average are strengthened; the coarsest level
            // also lets differences of -1 and -2 through.
            if (d < 1)
                continue;
            v = clampI((x * 256 + ((d * m * gain + 4) >> 3)) >> 8, -128, 127);
        }
        row[i] = uint8_t(v);
    }
}

} // namespace

// Works on a pyramid copy of the view: boost the detail, then rebuild from coarse to fine with
// block smoothing on the flagged levels. The view is written only by the last transfer, so a
// failure before that leaves it unchanged.
EngineStatus smoothEyeRegions(memCtx ctx, EngineImage* view, int32_t amount, const MaskPlane* mask, int32_t s)
{
    if (!view || !mask || !mask->data || mask->width < 1 || mask->height < 1 || s < 1)
        return ENGINE_OK;
    const int32_t mw = mask->width, mh = mask->height;
    // Whole pixel quads of the view (packed pairs and the filter's 4-sample steps).
    int64_t pw = std::min<int64_t>(int64_t(mw) * s, view->width) & ~int64_t(3);
    int64_t ph = std::min<int64_t>(int64_t(mh) * s, view->height);
    if (pw < 4 || ph < 1)
        return ENGINE_OK;
    EyeLevelSettings settings;
    eyeSmoothLevelSettings(s, amount, &settings);

    PyramidSet* set = static_cast<PyramidSet*>(memAlloc(ctx, int32_t(sizeof(PyramidSet))));
    if (!set)
        return ENGINE_ERR_NO_MEMORY;
    // The set is zeroed before anything can fail, because release hands it to pyrFree even when it
    // was set up only in part.
    std::memset(set, 0, sizeof *set);
    uint8_t* maps[3] = {nullptr, nullptr, nullptr};
    int32_t* rows = nullptr;
    auto release = [&](EngineStatus st) {
        for (uint8_t*& m : maps)
            memFree(ctx, m);
        memFree(ctx, rows);
        pyrFree(ctx, set);
        memFree(ctx, set);
        return st;
    };
    const int32_t margins[4] = {16, 16, 16, 16}, inner[4] = {8, 8, 8, 8};
    const int32_t size[2] = {int32_t(pw), int32_t(ph)};
    EngineStatus st = pyrSetInitLevels(ctx, set, view->layout, view->width, view->height, size, margins, inner, 3, 0, 1);
    if (st != ENGINE_OK)
        return release(st);
    if (set->planeCount < 1 || set->planes[0].levelCount < 3)
        return release(ENGINE_OK);
    PlanePyramid& pp = set->planes[0];
    for (int32_t i = 0; i < pp.levelCount; ++i)
        memFill(pp.levels[i].data, 0, pp.levels[i].stride * pp.levels[i].height);
    pyrLevelGeometry(set, 0, 0, size[0], size[1], view->width, view->height);
    st = pyrImageTransfer(set, view, 1);
    if (st == ENGINE_OK)
        st = pyrBuildAll(ctx, set);
    if (st != ENGINE_OK)
        return release(st);

    int32_t widest = 0;
    for (int32_t l = 0; l < 3; ++l)
        widest = std::max(widest, pp.levels[l].width);
    // Two scratch rows in one block, for the right-to-left and left-to-right averages. The level
    // widths include the margins, so they cover the inner width processed.
    rows = static_cast<int32_t*>(memAlloc(ctx, int32_t(sizeof(int32_t)) * 2 * std::max(widest, 1)));
    if (!rows)
        return release(ENGINE_ERR_NO_MEMORY);

    SmoothWeightMap wmaps[3]{};
    // The finest band is boosted only at scale 1; at larger scales the work starts at band 1.
    // Level 2 is changed directly as an unsigned image, the finer ones through their signed detail
    // bands.
    for (int32_t l = s == 1 ? 0 : 1; l <= 2; ++l) {
        SamplePlane& p = l == 2 ? pp.levels[2] : pp.details[l];
        const int32_t iw = innerW(p), ih = innerH(p);
        if (iw < 1 || ih < 1)
            continue;
        // The sharp table is used for a band at least twice as wide as the mask, where one mask
        // pixel spans several samples.
        const uint8_t* table =
            l == 2 ? eyeEdgeWeightsSoft.data() : (iw < 2 * mw ? eyeEdgeWeightsSoft.data() : eyeEdgeWeightsSharp.data());
        // Mask pixels per sample in 16.16 fixed point. A 100 wide mask over 400 samples steps by
        // 16384, so sample 4 reads mask column 1. Rounding the step down keeps the column below
        // mw.
        const int64_t stepX = (int64_t(mw) << 16) / iw, stepY = (int64_t(mh) << 16) / ih;
        int64_t posY = 0;
        for (int32_t y = 0; y < ih; ++y, posY += stepY) {
            uint8_t* row = p.data + int64_t(y + p.marginTop) * p.stride + p.marginLeft;
            const uint8_t* maskRow = at(mask, 0, std::min<int32_t>(int32_t(posY >> 16), mh - 1));
            boostRow(row, iw, l < 2, table, maskRow, stepX, settings.detailGain[l], rows, rows + widest);
        }
    }
    for (int32_t l = 0; l < 3; ++l) {
        if (!settings.flags[l] || (s >> l) < 1)
            continue;
        // The mask with a mirrored border of 4, scaled to 0..3.
        const int32_t w = mw + 8, h = mh + 8, stride = (w + 3) & ~3;
        maps[l] = static_cast<uint8_t*>(memAlloc(ctx, stride * h));
        if (!maps[l])
            return release(ENGINE_ERR_NO_MEMORY);
        std::memset(maps[l], 0, size_t(stride) * h);
        for (int32_t y = 0; y < mh; ++y)
            std::memcpy(maps[l] + int64_t(y + 4) * stride + 4, at(mask, 0, y), size_t(mw));
        const int32_t rect[4] = {4, 4, 4 + mw, 4 + mh};
        planeMirrorPad(maps[l], w, h, stride, SAMPLE_U8, rect);
        (void)planeGainOffset(maps[l], stride, SAMPLE_U8, maps[l], stride, SAMPLE_U8, w, h, 0, 4);
        SmoothWeightMap& wm = wmaps[l];
        wm.data = maps[l];
        wm.width = w;
        wm.height = h;
        wm.stride = stride;
        for (int32_t& b : wm.border)
            b = 4;
        // One mask pixel covers s image pixels, and thus s >> l samples at level l: 4 samples for
        // s = 8 at level 1. The division is exact because s is a power of two.
        wm.scaleX = wm.scaleY = s >> l;
    }
    // Coarse to fine is required: each finer level is rebuilt from the next coarser one, so it
    // takes up the boost and smoothing already applied there.
    for (int32_t l = 2; l >= 0 && st == ENGINE_OK; --l) {
        LevelFilterRequest rq{};
        rq.mix = 0;
        rq.plane = 0;
        rq.level = uint32_t(l);
        rq.flags = settings.flags[l];
        if (l < 2) {
            st = pyrLevelAt(ctx, &pp.levels[l], &pp.details[l], &pp.levels[l + 1]);
            if (st != ENGINE_OK)
                break;
            rq.guide = &pp.levels[l + 1];
        }
        if (rq.flags)
            st = smoothLevelBlocks(ctx, &pp.levels[l], &wmaps[l], &rq, &pp.levels[l]);
    }
    if (st == ENGINE_OK)
        st = pyrImageTransfer(set, view, 0);
    return release(st);
}

// Masks are computed from in, while the pixels changed are those of out, which must therefore
// already hold the picture at the same position and size.
EngineStatus eyeSmoothCore(memCtx ctx, const EngineImage* in, const int32_t faceBox[4], int32_t orientation,
                           const int32_t eyes[4], int32_t amount, EngineImage* out)
{
    if (!in || !out || !faceBox)
        return ENGINE_ERR_NULL_ARG;
    const int32_t s = scaleToPixelBudget(faceBox, 65536);
    // The box inwards to multiples of 4, cut at the image.
    int32_t fb[4] = {up4(std::max(faceBox[0], 0)), up4(std::max(faceBox[1], 0)),
                     down4(std::min(faceBox[2], in->width)), down4(std::min(faceBox[3], in->height))};
    // Faces below 10000 pixels are left alone; 100 by 100 just passes. The separate side tests are
    // needed because two negative sides would give a positive product.
    if (int64_t(fb[2] - fb[0]) * (fb[3] - fb[1]) <= 9999 || fb[2] <= fb[0] || fb[3] <= fb[1])
        return ENGINE_OK;
    if (!eyes)
        return ENGINE_ERR_NO_POINTS;
    int32_t box1[4], box2[4];
    EngineStatus st = eyeSmoothEyeBoxes(fb, orientation, eyes, box1, box2);
    if (st != ENGINE_OK)
        return st;
    MaskPlane masks[2]{};
    st = eyeSmoothBuildMasks(ctx, in, fb, s, box1, box2, &masks[0], &masks[1]);
    const int32_t* boxes[2] = {box1, box2};
    for (int e = 0; e < 2 && st == ENGINE_OK; ++e) {
        // A plane without data marks an eye box that was empty, since the masks start out zeroed.
        if (!masks[e].data)
            continue;
        // The view is a copy of the image header that still refers to the pixels of out, so moving
        // its origin and cutting its size leaves the caller's header as it was.
        EngineImage view = *out;
        st = imageOffset(&view, boxes[e][0], boxes[e][1]);
        if (st != ENGINE_OK)
            break;
        view.width = boxes[e][2] - boxes[e][0];
        view.height = boxes[e][3] - boxes[e][1];
        st = smoothEyeRegions(ctx, &view, amount, &masks[e], s);
    }
    planeFree(ctx, &masks[0]);
    planeFree(ctx, &masks[1]);
    return st;
}

// Builds the boxes from four contour points per eye instead of a centre: the points' extent is
// widened to multiples of 4, enlarged by a margin and cut at the face box.
EngineStatus eyeBoxesFromContours(const int32_t fb[4], const int32_t* points, int32_t box1[4], int32_t box2[4])
{
    if (!points)
        return ENGINE_ERR_NO_POINTS;
    if (!fb || !box1 || !box2)
        return ENGINE_ERR_NULL_ARG;
    const int64_t w = int64_t(fb[2]) - fb[0], h = int64_t(fb[3]) - fb[1];
    // A thirty-second of the shorter side, rounded up to a multiple of 4 and limited to 32. A 600
    // by 800 face gives 18 and so 20; a lowest x of 103 then becomes 100 - 20 = 80.
    const int64_t margin = std::min<int64_t>(32, (std::min(w, h) / 32 + 3) & ~int64_t(3));
    int64_t out[2][4];
    for (int e = 0; e < 2; ++e) {
        // Each eye takes 8 ints, four x, y pairs, with the second eye directly after the first.
        const int32_t* p = points + 8 * e;
        int64_t minx = p[0], maxx = p[0], miny = p[1], maxy = p[1];
        for (int i = 1; i < 4; ++i) {
            minx = std::min<int64_t>(minx, p[2 * i]);
            maxx = std::max<int64_t>(maxx, p[2 * i]);
            miny = std::min<int64_t>(miny, p[2 * i + 1]);
            maxy = std::max<int64_t>(maxy, p[2 * i + 1]);
        }
        int64_t* b = out[e];
        b[0] = std::max<int64_t>((minx & ~int64_t(3)) - margin, fb[0]);
        b[1] = std::max<int64_t>((miny & ~int64_t(3)) - margin, fb[1]);
        b[2] = std::min<int64_t>(((maxx + 3) & ~int64_t(3)) + margin, fb[2]);
        b[3] = std::min<int64_t>(((maxy + 3) & ~int64_t(3)) + margin, fb[3]);
        if (b[2] <= b[0] || b[3] <= b[1])
            return ENGINE_ERR_INVALID_STATE;
    }
    // The results are copied out only after both boxes have proved non-empty, so the caller's
    // arrays stay untouched on an error.
    for (int i = 0; i < 4; ++i) {
        box1[i] = int32_t(out[0][i]);
        box2[i] = int32_t(out[1][i]);
    }
    return ENGINE_OK;
}
