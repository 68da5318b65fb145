// Mouth region finder: chin-side half of the skin, skin grown inwards by
// green-to-red ratio, pixels enclosed from three sides, region nearest the mouth.
#include "mouth_region.h"

#include "engine_size.h"
#include "skin.h"

#include <algorithm>
#include <cstring>

namespace {

// Finds the mouth opening as the hole that grown skin leaves in one half of the skin box.
// mouthMaskByOrientation picks that half by its code, and the two seeding functions start
// mouthGrowFromSeed through seedAt from the half's border and interior lines. The growths share
// one weight plane, whose bit 0 marks visited pixels while a growth runs. The plane is then
// thresholded, countGaps counts from how many sides an unset pixel is bounded, and pixels bounded
// from at least three sides are labelled as regions, one of which becomes the mouth mask.
inline int32_t greenAt(const EngineImage* view, int32_t x, int32_t y)
{
    return int32_t((imageGetPixel(view, x, y) >> 16) & 0xFFu);
}

void seedAt(const EngineImage* gv, int32_t x, int32_t y, int16_t* stack, int32_t stackBytes, MaskPlane* growView)
{
    const int16_t seed[2] = {int16_t(x), int16_t(y)};
    // The marks in bit 0 have to go before the next seed, or its growth would stop at pixels this
    // one visited. A result of 1 means nothing was pushed, so at most the seed itself carries a
    // mark and the pass over the plane is saved.
    if (mouthGrowFromSeed(gv, seed, growView, stack, stackBytes) > 1)
        maskClearMarkBit(growView);
}

// Raises the unset pixels after a set run and before the next one by 1,
// along one line of n pixels at p with the given step.
void countGaps(uint8_t* p, int32_t n, int64_t step, int32_t gap)
{
    // Set means above 64, so the small counts written into the gaps still read as unset, both
    // later in this scan and when the columns are scanned after the rows.
    auto set = [&](int32_t k) { return p[k * step] > 64; };
    for (int32_t x = 1; x < n; ++x) {
        if (set(x - 1) && !set(x)) {
            // Both walks stop after gap pixels or at the next set one. With gap 3, set pixels at 0
            // and 6 and five unset ones between them, the counts become 1 1 2 1 1.
            for (int32_t k = x; k < std::min(x + gap, n) && !set(k); ++k)
                ++p[k * step];
        } else if (!set(x - 1) && set(x)) {
            for (int32_t k = x - 1; k >= std::max(x - gap, 0) && !set(k); --k)
                ++p[k * step];
        }
    }
}

} // namespace

// Flood fill with its own stack instead of recursion. A pixel is weighted by how close its green
// value is to the seed's, not to its neighbour's, so a slow gradient cannot carry the growth far
// from the seed's colour.
int32_t mouthGrowFromSeed(const EngineImage* gv, const int16_t seed[2], MaskPlane* growView, int16_t* stack,
                          int32_t stackBytes)
{
    // A stack entry is an x, y pair of 16-bit values, four bytes together, so cap counts entries
    // and not bytes.
    const int32_t w = growView->width, h = growView->height, cap = stackBytes / 4;
    int32_t left = w, top = h, right = 0, bottom = 0;
    int32_t pushes = 0;
    if (cap < 1 || seed[0] < 0 || seed[1] < 0 || seed[0] >= w || seed[1] >= h) {
        // An inverted box stands for "nothing accepted", the same box a growth leaves when its
        // seed is refused.
        growView->left = w, growView->top = h, growView->right = 0, growView->bottom = 0;
        return 1;
    }
    const int32_t g0 = greenAt(gv, seed[0], seed[1]);
    int32_t sp = 0;
    stack[0] = seed[0];
    stack[1] = seed[1];
    sp = 1;
    static const int32_t step[4][2] = {{0, 1}, {-1, 0}, {1, 0}, {0, -1}};
    while (sp > 0) {
        --sp;
        const int32_t x = stack[2 * sp], y = stack[2 * sp + 1];
        uint8_t& m = growView->data[int64_t(y) * growView->stride + x];
        // Pixels are marked when popped, not when pushed, so one pixel can lie on the stack
        // several times; the later copies end here.
        if (m & 1)
            continue;
        const int32_t old = m;
        // Marked before the tests below, so a refused pixel is not looked at again during this
        // growth.
        m = uint8_t(old | 1);
        // An earlier growth already matched this pixel closely (a green difference of 5 or less
        // gives 224 or more), so the fill neither rewrites it nor passes through it.
        if (old > 219)
            continue;
        const int32_t d = g0 - greenAt(gv, x, y);
        // The weight falls with the square of the difference: d = 12 gives 255 - 180 = 75 and is
        // accepted, d = 13 gives 255 - 211 = 44 and is refused. The square makes the sign of d
        // irrelevant.
        const int32_t wgt = 255 - ((5 * d * d) >> 2);
        // Weights from different seeds combine as a maximum: a pixel that already holds a larger
        // one keeps it.
        if (wgt < 64 || old > wgt)
            continue;
        m = uint8_t(wgt | 1);
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
        // Four pushes may follow, so with too little room left the pixel is accepted but not
        // expanded. The growth then ends early instead of writing past the stack.
        if (sp >= cap - 4)
            continue;
        for (const auto& s : step) {
            const int32_t nx = x + s[0], ny = y + s[1];
            if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                continue;
            if (growView->data[int64_t(ny) * growView->stride + nx] & 1)
                continue;
            stack[2 * sp] = int16_t(nx);
            stack[2 * sp + 1] = int16_t(ny);
            ++sp;
            ++pushes;
        }
    }
    growView->left = left;
    growView->top = top;
    growView->right = right;
    growView->bottom = bottom;
    return 1 + pushes;
}

// The same code serves rows and columns: step is the distance in bytes between neighbouring skin
// positions, and alongRow tells whether k is the x or the y of the seed. A line without skin
// plants no seed.
void mouthSeedBorderLine(const EngineImage* gv, const uint8_t* skinLine, int32_t length, int32_t fixedCoordinate,
                         int32_t step, int32_t alongRow, int16_t* stack, int32_t stackBytes, MaskPlane* growView)
{
    int32_t first = -1, last = -1;
    for (int32_t k = 0; k < length; ++k)
        if (skinLine[int64_t(k) * step]) {
            if (first < 0)
                first = k;
            last = k;
        }
    if (first < 0)
        return;
    for (int32_t k = first; k <= last; ++k) {
        if (alongRow)
            seedAt(gv, k, fixedCoordinate, stack, stackBytes, growView);
        else
            seedAt(gv, fixedCoordinate, k, stack, stackBytes, growView);
    }
}

// The first and last lines are left out because mouthSeedBorderLine handles them, so a box of two
// lines or fewer gets no seeds here.
void mouthSeedInteriorLines(const EngineImage* gv, const uint8_t* skin, int32_t skinStride, int32_t boxWidth,
                            int32_t boxHeight, int32_t alongRows, int16_t* stack, int32_t stackBytes,
                            MaskPlane* growView)
{
    const int32_t count = alongRows ? boxHeight : boxWidth, n = alongRows ? boxWidth : boxHeight;
    if (count - 1 <= 1)
        return;
    for (int32_t line = 1; line <= count - 2; ++line) {
        auto skinAt = [&](int32_t k) {
            return alongRows ? skin[int64_t(line) * skinStride + k] : skin[int64_t(k) * skinStride + line];
        };
        auto seed = [&](int32_t k) {
            if (alongRows)
                seedAt(gv, k, line, stack, stackBytes, growView);
            else
                seedAt(gv, line, k, stack, stackBytes, growView);
        };
        // Only strong skin, above 219, starts a growth, and the seed lies one step further
        // inwards. Stopping at n - 2 keeps k + 1 inside the line.
        for (int32_t k = 0; k <= n - 2; ++k)
            if (skinAt(k) > 219) {
                seed(k + 1);
                break;
            }
        // From the far end the strong position itself is the seed. The search starts at n - 2, so
        // the last position of the line is not tested.
        for (int32_t k = n - 2; k >= 0; --k)
            if (skinAt(k) > 219) {
                seed(k);
                break;
            }
    }
}

EngineStatus mouthMaskByOrientation(memCtx ctx, const EngineImage* greenRatio, const MaskPlane* skin,
                                    int32_t code, const LandmarkPoint* points, int32_t pointCount, MaskPlane* mouth)
{
    if (!greenRatio || !skin || !mouth || !mouth->data || !skin->data)
        return ENGINE_ERR_NULL_ARG;
    const int32_t W = mouth->width, H = mouth->height;
    MaskPlane grow{};
    EngineStatus st = planeCreate(ctx, &grow, W, H);
    if (st != ENGINE_OK)
        return st;
    std::memset(grow.data, 0, size_t(grow.stride) * size_t(H));
    // The half of the skin box towards the chin, kept inside every plane involved.
    int32_t l = std::max(skin->left, 0), t = std::max(skin->top, 0);
    int32_t r = std::min({skin->right, skin->width, W, greenRatio->width});
    int32_t b = std::min({skin->bottom, skin->height, H, greenRatio->height});
    // Taken before the box is halved, so the growth stack has one entry per pixel of the whole box
    // although only half of it is grown.
    const int64_t capacity = int64_t(std::max(r - l, 0)) * std::max(b - t, 0);
    // Codes 3, 10 and 11 keep the left half, 4, 8 and 9 the top, 2, 6 and 7 the right, and the
    // remaining ones the bottom. The values come from mouthOrientationCode, so both lists have to
    // change together.
    if (code == 3 || code == 10 || code == 11)
        r = (l + r) / 2;
    else if (code == 4 || code == 8 || code == 9)
        b = (t + b) / 2;
    else if (code == 2 || code == 6 || code == 7)
        l = (l + r) / 2;
    else
        t = (t + b) / 2;
    // A box cut into top or bottom is seeded along its rows, one cut into left or right along its
    // columns.
    const bool rows = !(code == 2 || code == 3 || code == 6 || code == 7 || code == 10 || code == 11);
    const int32_t hw = r - l, hh = b - t;
    int16_t* stack = nullptr;
    int64_t bytes = 0;
    // With an empty box no growth runs. The cleared plane then encloses nothing, and the function
    // ends with an empty mask and ENGINE_OK.
    if (hw > 0 && hh > 0 && capacity > 0) {
        if (!engineSizeMul(&bytes, capacity, 4) || bytes > INT32_MAX ||
            !(stack = static_cast<int16_t*>(memAlloc(ctx, int32_t(bytes))))) {
            planeFree(ctx, &grow);
            return ENGINE_ERR_NO_MEMORY;
        }
        // Both views have their origin at l, t of the full planes, so the seeding functions work
        // in box coordinates while the weights land directly in grow.
        EngineImage gv = *greenRatio;
        (void)imageOffset(&gv, l, t);
        gv.width = hw;
        gv.height = hh;
        MaskPlane growView{};
        growView.data = grow.data + int64_t(t) * grow.stride + l;
        growView.stride = grow.stride;
        growView.width = hw;
        growView.height = hh;
        growView.right = hw;
        growView.bottom = hh;
        const uint8_t* skinAt = skin->data + int64_t(t) * skin->stride + l;
        const int32_t sb = int32_t(bytes);
        if (rows) {
            mouthSeedBorderLine(&gv, skinAt, hw, 0, 1, 1, stack, sb, &growView);
            mouthSeedBorderLine(&gv, skinAt + int64_t(hh - 1) * skin->stride, hw, hh - 1, 1, 1, stack, sb, &growView);
        } else {
            mouthSeedBorderLine(&gv, skinAt, hh, 0, skin->stride, 0, stack, sb, &growView);
            mouthSeedBorderLine(&gv, skinAt + (hw - 1), hh, hw - 1, skin->stride, 0, stack, sb, &growView);
        }
        mouthSeedInteriorLines(&gv, skinAt, skin->stride, hw, hh, rows ? 1 : 0, stack, sb, &growView);
        memFree(ctx, stack);
        stack = nullptr;
    }
    st = planeThreshold(grow.data, grow.stride, grow.data, grow.stride, W, H, 64, 0);
    if (st != ENGINE_OK) {
        planeFree(ctx, &grow);
        return st;
    }
    // A run reaches at most half the shorter side, so unset pixels far from any skin are not
    // counted as bounded.
    const int32_t gap = std::min(W, H) / 2;
    for (int32_t y = 0; y < H; ++y)
        countGaps(grow.data + int64_t(y) * grow.stride, W, 1, gap);
    for (int32_t x = 0; x < W; ++x)
        countGaps(grow.data + x, H, grow.stride, gap);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            uint8_t& v = grow.data[int64_t(y) * grow.stride + x];
            // A row adds at most 2 and a column at most 2, so 3 or 4 means bounded from three or
            // four sides. The upper limit keeps the grown skin itself, at 255, out of the result.
            v = (v >= 3 && v <= 254) ? 255 : 0;
        }

    int64_t px = 0, py = 0;
    if (points) {
        if (pointCount >= 1) {
            for (int32_t k = 0; k < pointCount; ++k)
                px += points[k].x, py += points[k].y;
            px /= pointCount;
            py /= pointCount;
        }
    }
    // Regions of the enclosed pixels, 4-neighbours; the winner is kept.
    int64_t area = 0, labelBytes = 0;
    if (!engineSizeMul(&area, W, H) || !engineSizeMul(&bytes, area, 4) || !engineSizeMul(&labelBytes, area, 4) ||
        bytes > INT32_MAX) {
        planeFree(ctx, &grow);
        return ENGINE_ERR_NO_MEMORY;
    }
    int32_t* labels = static_cast<int32_t*>(memAlloc(ctx, int32_t(labelBytes)));
    stack = static_cast<int16_t*>(memAlloc(ctx, int32_t(bytes)));
    if (!labels || !stack) {
        memFree(ctx, labels);
        memFree(ctx, stack);
        planeFree(ctx, &grow);
        return ENGINE_ERR_NO_MEMORY;
    }
    std::memset(labels, 0, size_t(labelBytes));
    const int64_t cap = area;
    int32_t next = 0, winner = 0;
    int64_t bestSize = -1, bestDist = -1;
    static const int32_t step[4][2] = {{0, 1}, {-1, 0}, {1, 0}, {0, -1}};
    for (int32_t y0 = 0; y0 < H; ++y0)
        for (int32_t x0 = 0; x0 < W; ++x0) {
            if (grow.data[int64_t(y0) * grow.stride + x0] != 255 || labels[int64_t(y0) * W + x0])
                continue;
            const int32_t label = ++next;
            labels[int64_t(y0) * W + x0] = label;
            int64_t size = 1, sx = x0, sy = y0, sp = 0;
            stack[0] = int16_t(x0);
            stack[1] = int16_t(y0);
            sp = 1;
            while (sp > 0) {
                --sp;
                const int32_t x = stack[2 * sp], y = stack[2 * sp + 1];
                if (sp >= cap - 4)
                    continue;
                for (const auto& s : step) {
                    const int32_t nx = x + s[0], ny = y + s[1];
                    if (nx < 0 || ny < 0 || nx >= W || ny >= H)
                        continue;
                    // Labelled when pushed, unlike in mouthGrowFromSeed, so a pixel enters the
                    // stack once and size is the true pixel count.
                    if (grow.data[int64_t(ny) * grow.stride + nx] != 255 || labels[int64_t(ny) * W + nx])
                        continue;
                    labels[int64_t(ny) * W + nx] = label;
                    stack[2 * sp] = int16_t(nx);
                    stack[2 * sp + 1] = int16_t(ny);
                    ++sp;
                    ++size;
                    sx += nx;
                    sy += ny;
                }
            }
            // Specks are ignored: on a 128 by 96 plane the area is 12288, so a region needs at
            // least 97 pixels.
            if (size <= area / 128)
                continue;
            if (points) {
                const int64_t cx = sx / size, cy = sy / size;
                // Squared distance from the region's centroid to the mean of the landmarks. The
                // strict comparison lets the region found first win a tie; without landmarks the
                // largest region wins instead.
                const int64_t d = (cx - px) * (cx - px) + (cy - py) * (cy - py) + 1;
                if (bestDist < 0 || d < bestDist)
                    bestDist = d, winner = label;
            } else if (size > bestSize) {
                bestSize = size, winner = label;
            }
        }
    std::memset(mouth->data, 0, size_t(mouth->stride) * size_t(H));
    // Labels start at 1, so 0 means no region qualified and the mask stays empty.
    if (winner)
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                if (labels[int64_t(y) * W + x] == winner)
                    mouth->data[int64_t(y) * mouth->stride + x] = 255;
    mouth->left = mouth->top = mouth->right = mouth->bottom = 0;
    planeBoundingBox(mouth);
    memFree(ctx, labels);
    memFree(ctx, stack);
    planeFree(ctx, &grow);
    return ENGINE_OK;
}
