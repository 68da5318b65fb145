// Mouth whitening: tooth mask on the reduced face (mouth region, local
// contrast of the green ratio, clustering, region filters, luma gate) and the
// whitening of the full-resolution pixels under it.
#include "mouth_whiten.h"

#include "engine_size.h"
#include "mouth_region.h"
#include "skin.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds a tooth mask on a reduced copy of a face box and uses it to brighten the full-size pixels
// below it and take out their yellow. mouthWhitenMask scales the box down, gets the mouth region
// from mouthMaskByOrientation, splits teeth from background by local contrast and kmeansColours,
// and then thins out the regions in passes that share the tooth plane and the label plane.
// mouthWhitenApply has to be given the same box afterwards, because it snaps the crop again
// through cropOf and maps the mask's box back onto it. An empty mask box leaves the image
// unchanged.
inline int32_t evenTowardsZero(int32_t v) { return (v / 2) * 2; }

inline uint8_t& px(MaskPlane& p, int32_t x, int32_t y) { return p.data[int64_t(y) * p.stride + x]; }

// Region labelling of the non-zero tooth pixels (4-neighbours, last in first
// out, a pixel labelled when popped). Labels run 1..maxLabel; returns false
// when the counter passes maxLabel. size[label] = 1 + pushes; outside[label]
// counts the pixels failing `inside` when it is given.
template <typename Inside>
bool labelRegions(MaskPlane& tooth, MaskPlane& labels, int32_t* stack, int64_t capacity, int32_t maxLabel,
                  int64_t* size, int64_t* outside, Inside inside)
{
    const int32_t w = tooth.width, h = tooth.height;
    for (int32_t y = 0; y < h; ++y)
        std::memset(labels.data + int64_t(y) * labels.stride, 0, size_t(w));
    static const int32_t step[4][2] = {{0, 1}, {-1, 0}, {1, 0}, {0, -1}};
    int32_t next = 0;
    for (int32_t y0 = 0; y0 < h; ++y0)
        for (int32_t x0 = 0; x0 < w; ++x0) {
            if (!px(tooth, x0, y0) || px(labels, x0, y0))
                continue;
            // Labels are stored in bytes, so maxLabel must not exceed 255. On a false return the
            // regions labelled so far stay in the plane and the rest keep label 0.
            if (++next > maxLabel)
                return false;
            int64_t sp = 1, pushes = 0, out = 0;
            stack[0] = x0;
            stack[1] = y0;
            while (sp > 0) {
                --sp;
                const int32_t x = stack[2 * sp], y = stack[2 * sp + 1];
                // A pixel may be pushed by several neighbours before it is popped; only the first
                // copy is labelled and tested with inside.
                if (px(labels, x, y) || !px(tooth, x, y))
                    continue;
                px(labels, x, y) = uint8_t(next);
                out += inside(x, y) ? 0 : 1;
                if (sp >= capacity - 4)
                    continue;
                for (const auto& s : step) {
                    const int32_t nx = x + s[0], ny = y + s[1];
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h || !px(tooth, nx, ny) || px(labels, nx, ny))
                        continue;
                    stack[2 * sp] = nx;
                    stack[2 * sp + 1] = ny;
                    ++sp;
                    ++pushes;
                }
            }
            // Repeated pushes are included, so size can exceed the pixel count: a 2 by 2 block
            // makes four pushes and gets size 5. The limits the callers compare it with refer to
            // this number.
            size[next] = 1 + pushes;
            if (outside)
                outside[next] = out;
        }
    return true;
}

// Clears tooth and label of every pixel whose label is marked in drop.
void dropLabels(MaskPlane& tooth, MaskPlane& labels, const bool* drop)
{
    // drop[0] has to stay false, because label 0 is every pixel outside the regions.
    for (int32_t y = 0; y < tooth.height; ++y)
        for (int32_t x = 0; x < tooth.width; ++x)
            if (drop[px(labels, x, y)]) {
                px(tooth, x, y) = 0;
                px(labels, x, y) = 0;
            }
}

// Owns the working buffers of mouthWhitenMask, so each early return after its construction
// releases them. The members start out empty, which lets the destructor run on a half-built set;
// the tooth plane is not among them because it goes back to the caller.
struct MaskWork {
    memCtx ctx;
    EngineImage reduced{};
    MaskPlane skin{}, green{}, labels{}, mouth{};
    uint32_t* integral = nullptr;
    uint32_t* samples = nullptr;
    uint8_t* sampleLabels = nullptr;
    int32_t* stack = nullptr;
    explicit MaskWork(memCtx c) : ctx(c) {}
    ~MaskWork()
    {
        imageFree(ctx, &reduced);
        planeFree(ctx, &skin);
        planeFree(ctx, &green);
        planeFree(ctx, &labels);
        planeFree(ctx, &mouth);
        memFree(ctx, integral);
        memFree(ctx, samples);
        memFree(ctx, sampleLabels);
        memFree(ctx, stack);
    }
};

void* allocBytes(memCtx ctx, int64_t a, int64_t b)
{
    int64_t bytes = 0;
    // A count of zero is raised to one element, so a null result means overflow, more than
    // INT32_MAX bytes or a failed allocation, and not an empty request.
    if (!engineSizeMul(&bytes, std::max<int64_t>(a, 1), b) || bytes > INT32_MAX)
        return nullptr;
    return memAlloc(ctx, int32_t(bytes));
}

// The crop of the image to the snapped box, with its planes laid out.
[[nodiscard]] EngineStatus cropOf(const EngineImage* image, const int32_t box[4], EngineImage* crop, int32_t rect[4])
{
    if (!image || !box)
        return ENGINE_ERR_NULL_ARG;
    *crop = *image;
    EngineStatus st = imageLayoutPlanes(crop);
    if (st != ENGINE_OK)
        return st;
    for (int32_t k = 0; k < 4; ++k)
        rect[k] = box[k];
    // rect returns the snapped corners, which callers need to turn image coordinates into crop
    // coordinates. The crop is a copied header over the same pixels, so writing through it changes
    // the image.
    return imageCropToRect(crop, rect);
}

} // namespace

int32_t parkMillerNext(int32_t x)
{
    // Schrage's split of 48271 * x mod 2147483647, using 2147483647 = 48271 * 44488 + 3399. From
    // 48271 we get hi = 1 and lo = 3783, so the next state is 182605794. A state of 0 would stay
    // 0, so seeds must lie between 1 and 2147483646.
    const int64_t hi = x / 44488, lo = x % 44488;
    int64_t t = 48271 * lo - 3399 * hi;
    if (t < 0)
        t += 2147483647;
    return int32_t(t);
}

int32_t maskScalePow2(int32_t width, int32_t height)
{
    const int64_t area = int64_t(width) * height;
    int64_t s = 1;
    // Doubles the divisor until the reduced box has at most 32768 pixels. A box of 1000 by 800 has
    // 800000, then 200000, 50000 and 12500, so s becomes 8.
    while (area / (s * s) > 32768)
        s *= 2;
    return int32_t(s);
}

int32_t mouthOrientationCode(int32_t r)
{
    static const int32_t codes[11] = {5, 6, 2, 7, 8, 4, 9, 10, 3, 11, 12};
    // Sectors are 30 degrees wide and centred on multiples of 30, with code 1 around zero. A roll
    // of 100 gives index 85 / 30 = 2 and code 2, for which mouthMaskByOrientation keeps the right
    // half.
    if (r < 15 || r > 344)
        return 1;
    return codes[(r - 15) / 30];
}

EngineStatus imageCropToRect(EngineImage* view, int32_t rect[4])
{
    // Snapping keeps the crop's origin on a boundary where luma and chroma samples start together.
    // The caller's rect is changed in place on purpose, so that it shows the box really used.
    rect[0] = layoutAlignWidth(view->layout, rect[0]);
    rect[1] = evenTowardsZero(rect[1]);
    rect[2] = evenTowardsZero(rect[2]);
    rect[3] = evenTowardsZero(rect[3]);
    // The size is read before the view is moved, since the right and bottom edges are cut against
    // the uncropped image.
    const int32_t w = view->width, h = view->height;
    const EngineStatus st = imageOffset(view, rect[0], rect[1]);
    if (st != ENGINE_OK)
        return st;
    // Never past the image: a box reaching beyond it is cut at its edge.
    view->width = std::max(std::min(rect[2], w) - rect[0], 0);
    view->height = std::max(std::min(rect[3], h) - rect[1], 0);
    return ENGINE_OK;
}

// Lloyd's clustering of three-component samples with a fixed random start, so equal input gives
// equal labels. Only the samples that changed cluster update the sums in later rounds. With fewer
// than two samples or clusters it returns ENGINE_OK and leaves labels and counts untouched.
EngineStatus kmeansColours(memCtx ctx, const uint32_t* samples, int32_t n, int32_t dims, int32_t k, uint8_t* labels,
                           int32_t iterations, int32_t shiftLimit, uint32_t* counts)
{
    (void)dims;
    if (n < 2 || k < 2)
        return ENGINE_OK;
    // No more clusters than samples, and at most 256 because labels are bytes. counts still needs
    // room for k entries, which are all cleared.
    const int32_t kk = std::min(std::min(n, k), 256);
    uint8_t* previous = static_cast<uint8_t*>(memAlloc(ctx, n));
    uint32_t* sums = static_cast<uint32_t*>(allocBytes(ctx, int64_t(kk) * 4, 4));
    int64_t* centres = static_cast<int64_t*>(allocBytes(ctx, int64_t(kk) * 3, 8));
    if (!previous || !sums || !centres) {
        memFree(ctx, previous);
        memFree(ctx, sums);
        memFree(ctx, centres);
        return ENGINE_ERR_NO_MEMORY;
    }
    // Overwrites whatever labels held. With three clusters the first states 48271, 182605794 and
    // 1291394886 give labels 1, 0 and 0.
    int32_t state = 48271;
    for (int32_t i = 0; i < n; ++i) {
        labels[i] = uint8_t(state % kk);
        state = parkMillerNext(state);
    }
    std::memset(sums, 0, size_t(kk) * 16);
    std::memset(centres, 0, size_t(kk) * 24);
    for (int32_t it = 0; it < iterations; ++it) {
        if (it == 0) {
            for (int32_t i = 0; i < n; ++i) {
                // Four values per cluster: three component sums and the sample count. They fit 32
                // bits for the mouth's samples: the largest component is 255 * 255 = 65025, and
                // 32768 such samples sum to about 2.13 billion.
                uint32_t* s = sums + 4 * labels[i];
                s[0] += samples[3 * i], s[1] += samples[3 * i + 1], s[2] += samples[3 * i + 2], s[3] += 1;
            }
        } else {
            int32_t changed = 0;
            for (int32_t i = 0; i < n; ++i) {
                if (labels[i] == previous[i])
                    continue;
                ++changed;
                uint32_t* o = sums + 4 * previous[i];
                uint32_t* s = sums + 4 * labels[i];
                for (int32_t c = 0; c < 3; ++c) {
                    o[c] -= samples[3 * i + c];
                    s[c] += samples[3 * i + c];
                }
                o[3] -= 1;
                s[3] += 1;
            }
            // Fewer than one percent of the samples moved, so the labels are final: with 5000
            // samples 49 changes stop the loop and 50 do not.
            if (int64_t(changed) * 100 < n)
                break;
        }
        int64_t largestMove = 0;
        for (int32_t c = 0; c < kk; ++c) {
            int64_t next[3];
            const uint32_t* s = sums + 4 * c;
            if (s[3]) {
                // Division by the count through a 16-bit fixed-point reciprocal with rounding. A
                // sum of 300 over 3 samples gives (300 * 21845 + 32768) >> 16 = 100. The count
                // must not exceed 65536, or the reciprocal becomes 0.
                const int64_t inv = 65536 / int64_t(s[3]);
                for (int32_t d = 0; d < 3; ++d)
                    next[d] = (int64_t(s[d]) * inv + 32768) >> 16;
            } else {
                // A cluster that lost all its samples restarts at a randomly drawn sample, which
                // also avoids a division by zero.
                state = parkMillerNext(state);
                const int32_t idx = state % n;
                for (int32_t d = 0; d < 3; ++d)
                    next[d] = samples[3 * idx + d];
            }
            int64_t move = 0;
            for (int32_t d = 0; d < 3; ++d) {
                const int64_t m = next[d] - centres[3 * c + d];
                move += m * m;
                centres[3 * c + d] = next[d];
            }
            // In the first round the centres jump from zero to their first means, which says
            // nothing about convergence.
            if (it >= 1)
                largestMove = std::max(largestMove, move);
        }
        // Has to happen before the reassignment below, because the next round finds the moved
        // samples by comparing the two label sets.
        std::memcpy(previous, labels, size_t(n));
        for (int32_t i = 0; i < n; ++i) {
            int64_t best = -1;
            for (int32_t c = 0; c < kk; ++c) {
                int64_t d2 = 0;
                for (int32_t d = 0; d < 3; ++d) {
                    const int64_t v = int64_t(samples[3 * i + d]) - centres[3 * c + d];
                    d2 += v * v;
                }
                // The strict comparison gives a tie to the lower cluster number.
                if (best < 0 || d2 < best) {
                    best = d2;
                    labels[i] = uint8_t(c);
                }
            }
        }
        // largestMove is a squared distance, so shiftLimit is one too. A limit of 2 stops once no
        // centre moved by more than one unit in a single component.
        if (it >= 1 && largestMove < shiftLimit)
            break;
    }
    if (counts) {
        std::memset(counts, 0, size_t(k) * sizeof(uint32_t));
        for (int32_t i = 0; i < n; ++i)
            ++counts[labels[i]];
    }
    memFree(ctx, previous);
    memFree(ctx, sums);
    memFree(ctx, centres);
    return ENGINE_OK;
}

EngineStatus mouthWhitenMask(memCtx ctx, const EngineImage* image, const int32_t box[4], int32_t roll,
                             const LandmarkPoint* points, int32_t pointCount, MaskPlane* tooth)
{
    if (!tooth)
        return ENGINE_ERR_NULL_ARG;
    EngineImage crop;
    int32_t rect[4];
    EngineStatus st = cropOf(image, box, &crop, rect);
    if (st != ENGINE_OK)
        return st;
    // The divisor comes from the box as given, not from the snapped and cut crop, so the crop may
    // reduce to fewer pixels than the box would.
    const int32_t s = maskScalePow2(box[2] - box[0], box[3] - box[1]);
    const int32_t code = mouthOrientationCode(roll);
    LandmarkPoint reducedPts[4] = {};
    const int32_t np = points ? std::min(std::max(pointCount, 0), 4) : 0;
    // Landmarks move from image to reduced crop coordinates, and at most four are used. They must
    // be based on the snapped corner in rect, or they would be offset against the mask.
    for (int32_t k = 0; k < np; ++k)
        reducedPts[k] = {(points[k].x - rect[0]) / s, (points[k].y - rect[1]) / s};
    const int32_t rw = crop.width / s, rh = crop.height / s;
    if (rw < 1 || rh < 1)
        return ENGINE_OK;  // nothing of the face inside the image
    // A tooth plane without data is created here and belongs to the caller afterwards, also when a
    // later step fails. One that has data must already match the reduced size.
    if (!tooth->data) {
        st = planeCreate(ctx, tooth, rw, rh);
        if (st != ENGINE_OK)
            return st;
    } else if (tooth->width != rw || tooth->height != rh) {
        return ENGINE_ERR_SIZE;
    }
    MaskWork wk(ctx);
    st = imageCreate(ctx, &wk.reduced, LAYOUT_YCC, rw, rh);
    if (st == ENGINE_OK)
        st = planeCreate(ctx, &wk.skin, rw, rh);
    if (st != ENGINE_OK)
        return st;
    imageDownscaleBox(&crop, &wk.reduced, s, s);
    std::memset(wk.skin.data, 0, size_t(wk.skin.stride) * size_t(rh));
    const int32_t faceBox[4] = {0, 0, rw, rh};
    // Its status is not needed: a build that fails leaves the cleared plane with what it wrote.
    (void)skinMaskBuild(ctx, nullptr, &wk.reduced, faceBox, 1, &roll, nullptr, 1, 1, &wk.skin, nullptr, 0);
    // mouthMaskByOrientation halves the skin's box of interest, so the box is set to the whole
    // reduced face.
    wk.skin.left = wk.skin.top = 0;
    wk.skin.right = rw;
    wk.skin.bottom = rh;

    const int32_t w = rw, h = rh;
    const EngineImage& work = wk.reduced;
    st = planeCreate(ctx, &wk.green, w, h);
    if (st == ENGINE_OK)
        st = planeCreate(ctx, &wk.labels, w, h);
    if (st == ENGINE_OK)
        st = planeCreate(ctx, &wk.mouth, w, h);
    if (st != ENGINE_OK)
        return st;
    ycbcrGreenRatio(work.data, work.pitch[0], wk.green.data, wk.green.stride, w, h);
    planeFill(tooth, 0);
    planeFill(&wk.labels, 0);
    planeFill(&wk.mouth, 0);
    // Cleared before the early returns below, so a face without a mouth region ends with an empty
    // box and mouthWhitenApply has nothing to do.
    tooth->left = tooth->top = tooth->right = tooth->bottom = 0;
    EngineImage greenImage;
    planeAsImage(&wk.green, &greenImage);
    st = mouthMaskByOrientation(ctx, &greenImage, &wk.skin, code, np ? reducedPts : nullptr, np, &wk.mouth);
    if (st != ENGINE_OK)
        return st;
    const MaskPlane& mouth = wk.mouth;
    if (mouth.right <= mouth.left || mouth.bottom <= mouth.top)
        return ENGINE_OK;

    // Local contrast of the green ratio over a window of the mouth's half height.
    const int32_t r = (mouth.bottom - mouth.top) >> 1;
    // A mouth box only one pixel high gives r = 0, and the reciprocal below would divide by zero.
    if (r <= 0)
        return -1;
    // At least w + 1 entries, rounded up to a multiple of four: 125 gives 128. Row 0 and column 0
    // of the table stay zero, so window sums at the plane's edge need no special case.
    const int32_t sumStride = (w + 4) & ~3;
    wk.integral = static_cast<uint32_t*>(allocBytes(ctx, int64_t(sumStride) * (h + 1), 4));
    if (!wk.integral)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(wk.integral, 0, size_t(sumStride) * size_t(h + 1) * 4);
    for (int32_t y = 0; y < h; ++y) {
        uint32_t row = 0;
        for (int32_t x = 0; x < w; ++x) {
            row += px(wk.green, x, y);
            wk.integral[int64_t(y + 1) * sumStride + x + 1] = wk.integral[int64_t(y) * sumStride + x + 1] + row;
        }
    }
    // Inside the plane the window is 2r by 2r pixels, so one reciprocal serves all of them. With r
    // = 10 it is 2097152 / 400 = 5242, and a flat area of 100 has the mean (40000 * 5242) >> 21 =
    // 99. The product stays below 255 * 2^21 and fits 32 bits.
    const uint32_t recip = uint32_t((1u << 21) / (4u * uint32_t(r) * uint32_t(r)));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t x0 = std::max(x - r, 0), x1 = std::min(x + r, w);
            const int32_t y0 = std::max(y - r, 0), y1 = std::min(y + r, h);
            const uint32_t* I = wk.integral;
            const uint32_t S = I[int64_t(y1) * sumStride + x1] - I[int64_t(y0) * sumStride + x1] -
                               I[int64_t(y1) * sumStride + x0] + I[int64_t(y0) * sumStride + x0];
            uint32_t mean;
            if (x >= r && x < w - r && y >= r && y < h - r)
                mean = (S * recip) >> 21;
            else
                mean = S / uint32_t((x1 - x0) * (y1 - y0));
            // Only pixels with more green than their surroundings keep a value; darker ones become
            // 0.
            px(*tooth, x, y) = uint8_t(std::min(std::max(int32_t(px(wk.green, x, y)) - int32_t(mean), 0), 255));
        }

    // Clustering of the mouth box: the largest cluster is the background.
    const int32_t mw = mouth.right - mouth.left, mh = mouth.bottom - mouth.top;
    const int32_t n = mw * mh;
    wk.samples = static_cast<uint32_t*>(allocBytes(ctx, int64_t(n) * 3, 4));
    wk.sampleLabels = static_cast<uint8_t*>(allocBytes(ctx, n, 1));
    if (!wk.samples || !wk.sampleLabels)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(wk.sampleLabels, 0, size_t(n));
    for (int32_t y = mouth.top, i = 0; y < mouth.bottom; ++y)
        for (int32_t x = mouth.left; x < mouth.right; ++x, ++i) {
            const uint32_t v = px(*tooth, x, y);
            // Position and squared contrast are clustered together, so pixels group by place as
            // well as by strength. Squaring spreads the strong ones: contrasts of 10 and 20 end up
            // 300 apart. The index i runs row by row and has to match the loop that reads the
            // labels back.
            wk.samples[3 * i] = uint32_t(x);
            wk.samples[3 * i + 1] = uint32_t(y);
            wk.samples[3 * i + 2] = v * v;
        }
    uint32_t counts[3] = {0, 0, 0};
    st = kmeansColours(ctx, wk.samples, n, 3, 3, wk.sampleLabels, 10, 2, counts);
    if (st != ENGINE_OK)
        return st;
    // Finds the cluster with the most samples; on a tie the lower number stays.
    int32_t c = counts[1] > counts[0] ? 1 : 0;
    if (counts[c] < counts[2])
        c = 2;
    for (int32_t y = mouth.top, i = 0; y < mouth.bottom; ++y)
        for (int32_t x = mouth.left; x < mouth.right; ++x, ++i) {
            uint8_t& t = px(*tooth, x, y);
            // Background goes to 0, the other clusters add half their green value to the contrast:
            // contrast 30 and green 120 give 90.
            t = wk.sampleLabels[i] == c ? 0 : uint8_t(std::min(t + (px(wk.green, x, y) >> 1), 255));
        }
    // The box also holds pixels outside the mouth region, and outside the box the raw contrast is
    // still in the plane; both are cleared here.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (!px(wk.mouth, x, y))
                px(*tooth, x, y) = 0;

    // Size filter.
    const int64_t area = int64_t(w) * h;
    wk.stack = static_cast<int32_t*>(allocBytes(ctx, area * 2, 4));
    if (!wk.stack)
        return ENGINE_ERR_NO_MEMORY;
    int64_t size[256] = {}, outside[256] = {};
    bool drop[256] = {};
    auto always = [](int32_t, int32_t) { return true; };
    // Both limits are exclusive. On a 200 by 150 face the area is 30000, so they are 5 and 1875
    // and sizes from 6 to 1874 stay.
    const int64_t minSize = std::max<int64_t>(area >> 13, 5), maxSize = area / 16;
    // With more than 254 regions no size is tested, and pixels that got no label are passed over
    // by the label tests further down.
    if (labelRegions(*tooth, wk.labels, wk.stack, area, 254, size, nullptr, always)) {
        std::fill(drop, drop + 256, false);
        for (int32_t l = 1; l < 256; ++l)
            drop[l] = l <= 254 && !(minSize < size[l] && size[l] < maxSize);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                if (!px(wk.labels, x, y))
                    continue;
                else if (drop[px(wk.labels, x, y)])
                    px(*tooth, x, y) = 0, px(wk.labels, x, y) = 0;
    }

    // Border contrast: regions with a sharp rim against their surroundings stay strong.
    int64_t sum[256] = {}, count[256] = {};
    for (int32_t y = 1; y <= h - 2; ++y)
        for (int32_t x = 1; x <= w - 2; ++x) {
            const int32_t l = px(wk.labels, x, y);
            if (!l)
                continue;
            bool rim = false;
            int32_t lo = 255, hi = 0;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    // A rim pixel has at least one unlabelled pixel among its eight neighbours.
                    // Its contrast is the range of green over the same 3 by 3 window, so the loops
                    // leave out the plane's outermost rows and columns.
                    rim = rim || px(wk.labels, x + dx, y + dy) == 0;
                    const int32_t g = px(wk.green, x + dx, y + dy);
                    lo = std::min(lo, g);
                    hi = std::max(hi, g);
                }
            if (rim) {
                sum[l] += hi - lo;
                ++count[l];
            }
        }
    int64_t mean[256] = {}, M = 0;
    for (int32_t l = 1; l <= 254; ++l)
        if (count[l] && sum[l]) {
            mean[l] = sum[l] / count[l];
            M = std::max(M, mean[l]);
        }
    // Each region is scaled by its rim contrast relative to the strongest one: t = 100, mean 20
    // and M = 40 give (100 * 20 * 1638) >> 16 = 49. A mean of 4 or less, which includes a region
    // without a measured rim, clears the region's pixels but leaves their labels, so later passes
    // test both planes. With M = 0 nothing is scaled.
    if (M > 0) {
        const int64_t inv = 65536 / M;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                uint8_t& t = px(*tooth, x, y);
                const int32_t l = px(wk.labels, x, y);
                if (!l || !t)
                    continue;
                t = mean[l] > 4 ? uint8_t(std::min<int64_t>((int64_t(t) * mean[l] * inv) >> 16, 255)) : 0;
            }
    }

    // Regions lying at least half outside the mouth quadrilateral go.
    if (np == 4) {
        const LandmarkPoint* q = reducedPts;
        auto inside = [q](int32_t x, int32_t y) {
            static const int32_t edge[4][2] = {{3, 0}, {0, 1}, {1, 2}, {2, 3}};
            for (const auto& e : edge) {
                const LandmarkPoint a = q[e[0]], b = q[e[1]];
                // Cross product of the edge with the vector to the pixel. With rows counted
                // downwards it is positive inside when the landmarks run clockwise on screen. For
                // the edge (0,0) to (10,0), the pixel (5,2) gives 20 and passes, while (5,-1)
                // gives -10 and fails; -5 leaves a little slack for the rounded landmarks.
                const int64_t v = (int64_t(y) - a.y) * (int64_t(b.x) - a.x) - (int64_t(b.y) - a.y) * (int64_t(x) - a.x);
                if (v < -5)
                    return false;
            }
            return true;
        };
        // The regions are labelled afresh because the contrast pass may have cleared pixels. size
        // may still hold entries of the first labelling above the new highest label; they do no
        // harm, since no pixel carries those labels.
        if (labelRegions(*tooth, wk.labels, wk.stack, area, 127, size, outside, inside)) {
            std::fill(drop, drop + 256, false);
            for (int32_t l = 1; l <= 127; ++l)
                drop[l] = outside[l] * 100 >= size[l] * 50;
            // A label with size 0 would meet 0 >= 0 above and be marked although it has no region.
            for (int32_t l = 1; l <= 127; ++l)
                if (size[l] == 0)
                    drop[l] = false;
            dropLabels(*tooth, wk.labels, drop);
        }
    }

    // Luma gate: dark pixels are not teeth; each region takes its mean.
    std::memset(sum, 0, sizeof sum);
    std::memset(count, 0, sizeof count);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t& t = px(*tooth, x, y);
            uint8_t& l = px(wk.labels, x, y);
            if (!l || !t)
                continue;
            const int32_t Y = work.data[int64_t(y) * work.pitch[0] + 3 * x];
            if (Y < 33) {
                t = 0;
                l = 0;
                continue;
            }
            // Dim pixels get a value from their luma alone, whatever the mask held: 40 gives 1 and
            // 64 gives 16. From 33 to 39 it is 0, yet the pixel still counts and lowers its
            // region's mean.
            if (Y < 65)
                t = uint8_t(((Y - 32) * (Y - 32)) >> 6);
            sum[l] += t;
            ++count[l];
        }
    int64_t total = 0;
    std::memset(mean, 0, sizeof mean);
    for (int32_t l = 1; l <= 255; ++l)
        if (count[l] && sum[l]) {
            total += count[l];
            mean[l] = sum[l] / count[l];
        }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            uint8_t& t = px(*tooth, x, y);
            const int32_t l = px(wk.labels, x, y);
            if (l && t)
                t = uint8_t(mean[l]);
        }
    // The threshold at 72 applies only once enough teeth were found: with an area of 30000 that
    // means 499 pixels or more, and with fewer the region means stay as they are.
    if ((total * 1024) / area > 16) {
        st = planeThreshold(tooth->data, tooth->stride, tooth->data, tooth->stride, w, h, 72, 2);
        if (st != ENGINE_OK)
            return st;
    }

    // Finish: widen and soften the teeth.
    planeBoundingBox(tooth);
    if (tooth->right > tooth->left && tooth->bottom > tooth->top) {
        // The margin gives the teeth room to spread, while the filters see only this view and
        // leave the rest of the plane alone. rr and bb are exclusive ends.
        const int32_t l = std::max(tooth->left - 16, 0), t = std::max(tooth->top - 16, 0);
        const int32_t rr = std::min(tooth->right + 16, w - 1), bb = std::min(tooth->bottom + 16, h - 1);
        if (rr > l && bb > t) {
            MaskPlane v{};
            v.data = tooth->data + int64_t(t) * tooth->stride + l;
            v.stride = tooth->stride;
            v.width = rr - l;
            v.height = bb - t;
            v.right = v.width;
            v.bottom = v.height;
            st = planeDilate(ctx, &v, &v, 3);
            if (st == ENGINE_OK)
                st = boxMeanFilter(ctx, v.data, v.stride, SAMPLE_U8, v.data, v.stride, SAMPLE_U8, v.width, v.height,
                                   4);
            if (st != ENGINE_OK)
                return st;
        }
    }
    // The widening changed the extent of the teeth, and mouthWhitenApply visits only the pixels
    // under this box.
    planeBoundingBox(tooth);
    return ENGINE_OK;
}

EngineStatus mouthWhitenApply(const EngineImage* image, const int32_t box[4], const MaskPlane* tooth, int32_t amount)
{
    if (!tooth || !tooth->data)
        return ENGINE_ERR_NULL_ARG;
    EngineImage crop;
    int32_t rect[4];
    EngineStatus st = cropOf(image, box, &crop, rect);
    if (st != ENGINE_OK)
        return st;
    const int32_t cw = crop.width, ch = crop.height, tw = tooth->width, th = tooth->height;
    if (cw < 1 || ch < 1 || tw < 1 || th < 1 || tooth->right <= tooth->left || tooth->bottom <= tooth->top)
        return ENGINE_OK;
    // Mask positions advance in 16.16 fixed point, which follows the true size ratio; the
    // whole-number factors fx and fy only place the box to visit.
    const int64_t stepX = (int64_t(tw) << 16) / cw, stepY = (int64_t(th) << 16) / ch;
    const int32_t fx = cw / tw, fy = ch / th;
    // Scales the amount by 3.6, so 100 becomes 360.
    const int64_t s = int64_t(amount) * 23040 / 6400;
    const uint32_t L = crop.layout;
    // Starting on snapped coordinates keeps the loops below aligned with whole chroma groups.
    const int32_t x0 = layoutAlignWidth(L, tooth->left * fx), x1 = evenTowardsZero(tooth->right * fx);
    const int32_t y0 = evenTowardsZero(tooth->top * fy), y1 = evenTowardsZero(tooth->bottom * fy);

    auto maskAt = [&](int32_t x, int32_t y) -> int32_t {
        // With a crop 1000 wide and a mask 125 wide stepX is 8192, so x = 20 lands at 2.5, halfway
        // between mask columns 2 and 3.
        const int64_t mx = x * stepX, my = y * stepY;
        const int32_t ix = int32_t(mx >> 16), iy = int32_t(my >> 16);
        if (ix >= tw || iy >= th)
            return 0;
        const uint8_t* row = tooth->data + int64_t(iy) * tooth->stride;
        const int64_t m00 = row[ix];
        // Blending happens only where the upper left mask pixel is set, so the whitening does not
        // leak into a cell that starts outside the teeth.
        if (!m00)
            return 0;
        // At the last column or row the pixel is blended with itself instead of reading past the
        // mask.
        const int32_t rx = ix + 1 < tw ? ix + 1 : ix;
        const uint8_t* low = iy + 1 < th ? row + tooth->stride : row;
        const int64_t ax = mx & 0xFFFF, ay = my & 0xFFFF;
        const int64_t top = ((m00 * (65536 - ax) + row[rx] * ax) >> 16) & 255;
        const int64_t bottom = ((low[ix] * (65536 - ax) + low[rx] * ax) >> 16) & 255;
        return int32_t(((top * (65536 - ay) + bottom * ay) >> 16) & 255);
    };
    // One chroma group: luma samples, Cb, Cr; the first luma decides.
    auto whiten = [&](uint8_t* const* ys, int32_t nY, uint8_t* cb, uint8_t* cr, int32_t x, int32_t y) {
        const int64_t m = maskAt(x, y);
        const int32_t Cb = *cb, Cr = *cr, Y = *ys[0];
        // Low Cb means yellow, so pixels at 131 or above have no yellow to remove and stay
        // unchanged.
        if (!m || Cb >= 131)
            return;
        // The lift grows with the yellowness and is capped at 60 before scaling. With m = 128, s =
        // 180, Cb = 110, Cr = 140 and Y = 150, dY is (40 * 128 * 180) >> 16 = 14 and d is 414720
        // >> 15 = 12, so Cb rises to 122 and Cr falls to 134.
        const int64_t dY = ((130 - Cb < 31 ? 2 * (130 - Cb) : 60) * m * s) >> 16;
        const int64_t t = m * (128 - Cb) * s;
        // Strongly red pixels get a quarter of the colour shift, and those whose Cr exceeds their
        // luma by 48 or more a quarter again. The luma lift is not reduced by either test.
        int64_t d = Cr < 171 ? t >> 15 : t >> 17;
        if (Cr - Y >= 48)
            d >>= 2;
        // Above 40 the shift grows at a sixteenth of its rate: 72 becomes 42.
        if (d > 40)
            d = 40 + ((d - 40) >> 4);
        for (int32_t k = 0; k < nY; ++k)
            *ys[k] = uint8_t(std::min<int64_t>(*ys[k] + dY, 255));
        *cb = uint8_t(std::min<int64_t>(std::max<int64_t>(Cb + d, 0), 255));
        *cr = uint8_t(std::min<int64_t>(std::max<int64_t>(Cr - d / 2, 0), 255));
    };

    const bool planar3 = L == LAYOUT_YUV444P || L == LAYOUT_I422 || L == LAYOUT_I420;
    const bool planar2 = L == LAYOUT_NV16 || L == LAYOUT_NV12 || L == LAYOUT_NV21;
    if (planar3 || planar2) {
        const int32_t gw = (L == LAYOUT_YUV444P) ? 1 : 2;
        const int32_t gh = (L == LAYOUT_I420 || L == LAYOUT_NV12 || L == LAYOUT_NV21) ? 2 : 1;
        // A group is processed only if it lies wholly inside the crop, so a leftover odd row or
        // column of a subsampled image is not touched.
        for (int32_t y = y0; y <= y1 && y + gh <= ch; y += gh)
            for (int32_t x = x0; x < x1 && x + gw <= cw; x += gw) {
                uint8_t* ys[4];
                int32_t nY = 0;
                for (int32_t dy = 0; dy < gh; ++dy)
                    for (int32_t dx = 0; dx < gw; ++dx)
                        ys[nY++] = crop.plane[0] + int64_t(y + dy) * crop.pitch[0] + x + dx;
                const int64_t cy = y / gh, cx = x / gw;
                uint8_t *cb, *cr;
                if (planar3) {
                    cb = crop.plane[1] + cy * crop.pitch[1] + cx;
                    cr = crop.plane[2] + cy * crop.pitch[2] + cx;
                } else {
                    uint8_t* pair = crop.plane[1] + cy * crop.pitch[1] + 2 * cx;
                    // NV21 stores Cr before Cb, the other two-plane layouts the reverse.
                    cb = L == LAYOUT_NV21 ? pair + 1 : pair;
                    cr = L == LAYOUT_NV21 ? pair : pair + 1;
                }
                whiten(ys, nY, cb, cr, x, y);
            }
        return ENGINE_OK;
    }
    const bool packed422 = L == LAYOUT_YUY2 || L == LAYOUT_UYVY || L == LAYOUT_Y1VY0U;
    for (int32_t y = y0; y < y1 && y < ch; ++y) {
        uint8_t* row = crop.data + int64_t(y) * crop.pitch[0];
        if (packed422) {
            for (int32_t x = x0; x < x1 && x + 2 <= cw; x += 2) {
                uint8_t* g = row + 2 * int64_t(x);
                uint8_t* ys[2];
                uint8_t *cb, *cr;
                if (L == LAYOUT_YUY2)
                    ys[0] = g, ys[1] = g + 2, cb = g + 1, cr = g + 3;
                else if (L == LAYOUT_UYVY)
                    ys[0] = g + 1, ys[1] = g + 3, cb = g, cr = g + 2;
                else
                    ys[0] = g + 2, ys[1] = g, cb = g + 3, cr = g + 1;
                whiten(ys, 2, cb, cr, x, y);
            }
        } else {
            // The remaining layouts are handled as three bytes per pixel, luma, Cb and Cr, so each
            // pixel forms its own chroma group.
            for (int32_t x = x0; x < x1 && x < cw; ++x) {
                uint8_t* g = row + 3 * int64_t(x);
                uint8_t* ys[1] = {g};
                whiten(ys, 1, g + 1, g + 2, x, y);
            }
        }
    }
    return ENGINE_OK;
}
