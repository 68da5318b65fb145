// Combined whitening and tint: a luma lift weighted by the skin mask and the
// skin tint, in one pass that samples the low-resolution mask bilinearly
// pixel by pixel. Run directly or in bands whose seams are redone afterwards.
#include "retouch_tone.h"

#include "engine_size.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The 64-bit argument lets callers pass unreduced products; narrowing happens only once the value
// is within 0..255.
inline int32_t clamp255(int64_t v) { return v < 0 ? 0 : (v > 255 ? 255 : int32_t(v)); }

// The per-pixel rule: lift, then the tint of luma (luma 0 stays).
struct ToneRule {
    // g and strength scale the mask value. Yt, Cbt and Crt are the tint colour's luma and chroma,
    // each 0..255.
    int32_t g, strength, Yt, Cbt, Crt;
    int32_t luma(int32_t Y, int32_t m) const
    {
        if (Y <= 0)
            return Y;
        // With g at most 256 and m at most 255, e stays below 256, so the blend weight below
        // cannot exceed its range.
        const int64_t e = (int64_t(g) * m) >> 8;
        if (e > 0) {
            // Blends Y toward 256 with weight t >> 8, which itself grows with Y, so dark pixels
            // are lifted little. With g = 256, m = 255, Y = 128: e = 255, t = 32640, the weight is
            // 127, and (129 * 128 + 32512) >> 8 gives 191.
            const int64_t t = e * Y;
            Y = clamp255(((256 - (t >> 8)) * Y + (t & ~int64_t(255))) >> 8);
        }
        const int64_t w = (int64_t(strength) * m) >> 8;
        if (w > 0) {
            // Works on the lifted luma, so the lift must come first. The step is the gap to Yt
            // times 120 minus that gap: for gaps up to 120 it peaks at 60 and fades to zero at
            // 120. The extra factor y weakens the tint in dark pixels.
            const int64_t y = Y;
            Y = clamp255(y + (((120 - std::abs(int32_t(y) - Yt)) * ((w * y) >> 8) * (Yt - y)) >> 15));
        }
        return Y;
    }
    // Same gap rule as the luma tint but without the brightness factor; wc is the tint strength
    // times the mask, divided by 100 by the caller. With Cb = 100, Cbt = 120 and wc = 50, the step
    // is (100 * 20 * 50) >> 15 = 3, giving 103.
    void chroma(int32_t& Cb, int32_t& Cr, int64_t wc) const
    {
        if (wc <= 0)
            return;
        const int64_t cb = Cb, cr = Cr;
        Cb = clamp255(cb + (((120 - std::abs(int32_t(cb) - Cbt)) * (Cbt - cb) * wc) >> 15));
        Cr = clamp255(cr + (((120 - std::abs(int32_t(cr) - Crt)) * (Crt - cr) * wc) >> 15));
    }
};

uint32_t tintTargetOf(uint32_t colour)
{
    // The colour carries red in its low byte, while the converter is handed red in the high one,
    // hence the repacking. The kernel reads the result as Y << 16 | Cb << 8 | Cr.
    const uint32_t r = colour & 255, g = (colour >> 8) & 255, b = (colour >> 16) & 255;
    uint32_t ycc = 0;
    rgbToYcbcrPixel(r << 16 | g << 8 | b, &ycc);
    return ycc;
}

// Window of the kernel: the trimmed mask box grown by one mask pixel within
// the region of interest, in image pixels (x0, y0, x1, y1), cut at the image.
bool windowOf(const MaskPlane* skin, int32_t s, int32_t width, int32_t height, int32_t win[4])
{
    PlaneBox box;
    planeTrimBox(&box, skin, 0);
    if (box.right <= box.left || box.bottom <= box.top)
        return false;
    // Sampling blends a mask pixel with its right and lower neighbours, so image pixels one mask
    // step left of or above the box already receive some mask and belong to the window.
    const int32_t l = std::max(box.left - 1, skin->left), t = std::max(box.top - 1, skin->top);
    const int32_t r = std::min(box.right + 1, skin->right), b = std::min(box.bottom + 1, skin->bottom);
    // The left edge rounds down and the right edge up to multiples of 4, so x starts even and
    // two-pixel YUY2 groups are never split. With s = 3, l = 3 and r = 7, the columns 9..21 become
    // 8..24 before the cut at the even image width.
    win[0] = int32_t((int64_t(l) * s) & ~int64_t(3));
    win[1] = int32_t(int64_t(t) * s);
    win[2] = int32_t(std::min<int64_t>((int64_t(r) * s + 3) & ~int64_t(3), width & ~1));
    win[3] = int32_t(std::min<int64_t>(int64_t(b) * s, height));
    return win[2] > win[0] && win[3] > win[1];
}

} // namespace

// Maps the whitening amount to a gain of 0..256: 50 gives 96, 133 gives 255, and from 134 on it
// stays at 256. The comparison is done in 64 bits, so the 32-bit product is formed only for small
// amounts.
int32_t skinCombinedGain(int32_t a)
{
    if (a < 1)
        return 0;
    return int64_t(a) * 96 < 12850 ? a * 96 / 50 : 256;
}

// Tones dst in place: pixels are read from and written to dst, so it must already hold the
// picture. src supplies only the size check and, with a non-zero pull, the Cb reference. An empty
// mask or all-zero settings succeed without touching dst.
EngineStatus skinToneCombinedKernel(memCtx ctx, const EngineImage* src, EngineImage* dst, const MaskPlane* skin,
                                    int32_t s, int32_t g, int32_t pull, int32_t strength, uint32_t colour)
{
    if (!src || !dst || !skin || !skin->data || s < 1)
        return ENGINE_ERR_NULL_ARG;
    if (dst->width != src->width || dst->height != src->height)
        return ENGINE_ERR_NULL_ARG;
    int32_t win[4];
    if (!windowOf(skin, s, dst->width, dst->height, win))
        return ENGINE_OK;
    if (g == 0 && strength == 0 && pull == 0)
        return ENGINE_OK;
    // A region of interest narrower than 2 x 2 mask pixels has no block to sample.
    if (skin->right - skin->left < 2 || skin->bottom - skin->top < 2 || skin->right > skin->width ||
        skin->bottom > skin->height)
        return ENGINE_OK;
    const uint32_t target = tintTargetOf(colour);
    const ToneRule rule{g, strength, int32_t((target >> 16) & 255), int32_t((target >> 8) & 255),
                        int32_t(target & 255)};
    // Holds a cell index so that the index and its successor both lie inside the region: with hi =
    // 10, cell 9 becomes 8. The last row or column of a region thus reads the pair before it,
    // which is why bands need their seams redone.
    auto corner = [&](int32_t c, int32_t lo, int32_t hi) { return std::max(lo, std::min(c, hi - 2)); };

    if (dst->layout == LAYOUT_YUY2 && pull == 0) {
        int32_t* w = bilinearWeightTable(ctx, s);
        if (!w)
            return ENGINE_ERR_NO_MEMORY;
        // Replaces a division by s * s for each pixel with a multiply and shift. For s = 4, q is
        // 256 and the result is exactly sum / 16; for s = 3, q is 455, just under 4096 / 9, so
        // values round down slightly.
        const int32_t q = 4096 / (s * s);
        auto weight = [&](int32_t x, int32_t y) {
            const int32_t bx = corner(x / s, skin->left, skin->right), by = corner(y / s, skin->top, skin->bottom);
            const uint8_t* row = skin->data + int64_t(by) * skin->stride;
            // The table holds four corner weights for each position inside a mask cell, row by
            // row: upper left, upper right, lower left, lower right.
            const int32_t* e = w + 4 * ((y % s) * s + (x % s));
            const int64_t sum = int64_t(e[0]) * row[bx] + int64_t(e[1]) * row[bx + 1] +
                                int64_t(e[2]) * row[skin->stride + bx] + int64_t(e[3]) * row[skin->stride + bx + 1];
            return int32_t((sum * q) >> 12);
        };
        for (int32_t y = win[1]; y < win[3]; ++y) {
            uint8_t* row = dst->data + int64_t(y) * dst->pitch[0];
            for (int32_t x = win[0]; x + 1 < win[2]; x += 2) {
                const int32_t m0 = weight(x, y), m1 = weight(x + 1, y);
                if (m0 < 1 && m1 < 1)
                    continue;
                uint8_t* p = row + 2 * x;
                p[0] = uint8_t(rule.luma(p[0], m0));
                p[2] = uint8_t(rule.luma(p[2], m1));
                int32_t cb = p[1], cr = p[3];
                // The pair shares one Cb and one Cr, so the chroma tint uses the mean of the two
                // mask values, while each luma keeps its own.
                rule.chroma(cb, cr, (int64_t((m0 + m1) >> 1) * strength) / 100);
                p[1] = uint8_t(cb);
                p[3] = uint8_t(cr);
            }
        }
        memFree(ctx, w);
        return ENGINE_OK;
    }

    // Generic path: every other layout, or a non-zero pull.
    int32_t maxCb = 0;
    if (pull != 0) {
        // Takes the largest Cb on a grid of one sample per s pixels, capped at 128. It reads src
        // rather than dst, and the whole image rather than the window.
        for (int32_t y = 0; y < src->height; y += s)
            for (int32_t x = 0; x < src->width; x += s)
                maxCb = std::max(maxCb, int32_t((imageGetPixel(src, x, y) >> 8) & 255));
        maxCb = std::min(maxCb, 128);
    }
    for (int32_t y = win[1]; y < win[3]; ++y)
        for (int32_t x = win[0]; x < win[2]; ++x) {
            const int32_t cx = x / s, cy = y / s;
            // Position inside the cell in 256ths: x = 7 with s = 4 is cell 1, and 448 - 256 gives
            // 192, three quarters across.
            const int32_t fx = int32_t((256 * int64_t(x)) / s - 256 * int64_t(cx));
            const int32_t fy = int32_t((256 * int64_t(y)) / s - 256 * int64_t(cy));
            const int32_t bx = corner(cx, skin->left, skin->right), by = corner(cy, skin->top, skin->bottom);
            const uint8_t* row = skin->data + int64_t(by) * skin->stride;
            const int32_t p00 = row[bx], p01 = row[bx + 1], p10 = row[skin->stride + bx],
                          p11 = row[skin->stride + bx + 1];
            // Bilinear value in integer form: the corner, plus the horizontal and vertical slopes,
            // plus the cross term. With p00 = p10 = 0, p01 = p11 = 100, fx = 128 and fy = 0, m is
            // 50.
            const int32_t m =
                p00 + ((fx * (p01 - p00) + fy * (p10 - p00) + (((p11 + p00 - p01 - p10) * fx * fy) >> 8)) >> 8);
            if (m <= 0)
                continue;
            const uint32_t px = imageGetPixel(dst, x, y);
            const int32_t Y = rule.luma(int32_t((px >> 16) & 255), m);
            int32_t cb = int32_t((px >> 8) & 255), cr = int32_t(px & 255);
            const int64_t c = (int64_t(m) * pull) / 100;
            // Moves Cb toward maxCb, with a step that fades to zero at a gap of 64. It precedes
            // the tint, which then starts from the pulled value.
            if (c > 0)
                cb = clamp255(cb + ((c * (maxCb - cb) * (64 - std::abs(cb - maxCb))) >> 15));
            rule.chroma(cb, cr, (int64_t(strength) * m) / 100);
            imageSetPixel(dst, x, y, uint32_t(Y) << 16 | uint32_t(cb) << 8 | uint32_t(cr));
        }
    return ENGINE_OK;
}

namespace {

// Arguments and result of one band or seam. The images and the mask are held by value but share
// their pixels with the originals, so a job frees nothing.
struct CombinedJob {
    memCtx ctx;
    EngineImage src, dst;
    MaskPlane mask;
    int32_t s, g, pull, strength;
    uint32_t colour;
    EngineStatus status;
};

void combinedWorker(void* arg)
{
    CombinedJob* j = static_cast<CombinedJob*>(arg);
    j->status = skinToneCombinedKernel(j->ctx, &j->src, &j->dst, &j->mask, j->s, j->g, j->pull, j->strength, j->colour);
}

} // namespace

// Same toning as the kernel with pull 0, cut into horizontal bands of mask rows. Bands write
// disjoint rows of dst; each seam is toned on a saved strip and copied back once the parallel runs
// are over.
EngineStatus skinToneCombinedBands(BandRunner runner, memCtx ctx, EngineImage* src, EngineImage* dst,
                                   const MaskPlane* skin, int32_t s, int32_t g, int32_t strength, uint32_t colour)
{
    if (!src || !dst || !skin || !skin->data || s < 1)
        return ENGINE_ERR_NULL_ARG;
    const int32_t count = std::max(1, parallelBandCount());
    if (dst->width != src->width || dst->height != src->height)
        return ENGINE_ERR_NULL_ARG;
    PlaneBox box;
    planeTrimBox(&box, skin, 0);
    if (box.right <= box.left || box.bottom <= box.top)
        return ENGINE_OK;
    // The window in mask pixels; bands of its rows.
    const int32_t l = std::max(box.left - 1, skin->left), t = std::max(box.top - 1, skin->top);
    const int32_t r = std::min(box.right + 1, skin->right), b = std::min(box.bottom + 1, skin->bottom);
    // Whole mask rows and columns inside the image only.
    const int32_t rLimit = std::min(r, (dst->width & ~1) / s), bLimit = std::min(b, dst->height / s);
    // Odd scales would put band views between the pixels of a packed pair:
    // such masks (and windows too small to cut) run in one piece.
    if (rLimit - l < 2 || bLimit - t < 2 || (s & 1) != 0)
        return skinToneCombinedKernel(ctx, src, dst, skin, s, g, 0, strength, colour);
    const int32_t rows = bLimit - t, per = rows / count;
    // A band needs two mask rows, since the kernel skips a smaller region. With 11 rows and a
    // count of 4, per is 2 and the last band takes the remaining 5; with 7 rows, per is 1 and a
    // single band takes them all.
    const int32_t bands = per >= 2 ? count : 1;
    const int32_t bandRows = bands == 1 ? rows : per;
    const int32_t seams = bands - 1;
    const int32_t winX = l * s, winW = ((rLimit - l) * s) & ~1;

    CombinedJob* jobs = static_cast<CombinedJob*>(memAlloc(ctx, int32_t(sizeof(CombinedJob)) * (bands + seams)));
    EngineImage* strips = static_cast<EngineImage*>(memAlloc(ctx, int32_t(sizeof(EngineImage)) * std::max(seams, 1)));
    void** ptrs = static_cast<void**>(memAlloc(ctx, int32_t(sizeof(void*)) * bands));
    EngineStatus st = ENGINE_OK;
    if (!jobs || !strips || !ptrs)
        st = ENGINE_ERR_NO_MEMORY;
    else {
        // Zeroed so that release can walk every strip even when creation stopped partway.
        std::memset(jobs, 0, sizeof(CombinedJob) * size_t(bands + seams));
        std::memset(strips, 0, sizeof(EngineImage) * size_t(std::max(seams, 1)));
    }
    auto release = [&](EngineStatus r2) {
        if (strips)
            for (int32_t k = 0; k < seams; ++k)
                imageFree(ctx, &strips[k]);
        memFree(ctx, jobs);
        memFree(ctx, strips);
        memFree(ctx, ptrs);
        return r2;
    };
    if (st != ENGINE_OK)
        return release(st);
    // A view of an image at image pixel (x, y), w x h.
    auto viewAt = [](const EngineImage* img, int32_t x, int32_t y, int32_t w, int32_t h, EngineImage* out) {
        *out = *img;
        const EngineStatus e = imageOffset(out, x, y);
        out->width = w;
        out->height = h;
        return e;
    };
    // Seams: the upper band's last mask row and the lower band's first, saved
    // before the bands change them.
    for (int32_t k = 0; k < seams && st == ENGINE_OK; ++k) {
        // With t = 2 and bandRows = 3, band 0 covers mask rows 2..4 and band 1 starts at 5, so the
        // first strip holds rows 4 and 5. Saving must precede the bands because they tone dst in
        // place, and a later copy would be toned twice.
        const int32_t seamRow = t + (k + 1) * bandRows - 1;
        st = imageCreate(ctx, &strips[k], dst->layout, winW, 2 * s);
        EngineImage from;
        if (st == ENGINE_OK)
            st = viewAt(dst, winX, seamRow * s, winW, 2 * s, &from);
        if (st == ENGINE_OK)
            st = imageCopy(&from, &strips[k]);
    }
    if (st != ENGINE_OK)
        return release(st);
    for (int32_t k = 0; k < bands && st == ENGINE_OK; ++k) {
        const int32_t first = t + k * bandRows, n = k == bands - 1 ? bLimit - first : bandRows;
        CombinedJob& j = jobs[k];
        // The caller's memory context is not shared among the workers; the kernel gets null for
        // its weight table.
        j.ctx = nullptr;
        j.s = s;
        j.g = g;
        j.pull = 0;
        j.strength = strength;
        j.colour = colour;
        st = viewAt(src, winX, first * s, winW, n * s, &j.src);
        if (st == ENGINE_OK)
            st = viewAt(dst, winX, first * s, winW, n * s, &j.dst);
        j.mask = *skin;
        // The mask view starts at the window's own corner, so its coordinates restart at 0 and
        // line up with the image views; the stride stays that of the full mask.
        j.mask.data = skin->data + int64_t(first) * skin->stride + l;
        j.mask.width = rLimit - l;
        j.mask.height = n;
        j.mask.left = j.mask.top = 0;
        j.mask.right = rLimit - l;
        j.mask.bottom = n;
        ptrs[k] = &j;
    }
    if (st != ENGINE_OK)
        return release(st);
    parallelRunBands(runner, combinedWorker, ptrs, bands);
    for (int32_t k = 0; k < bands; ++k)
        if (jobs[k].status != ENGINE_OK)
            return release(jobs[k].status);
    // The seams again, each with both of its mask rows in view.
    for (int32_t k = 0; k < seams; ++k) {
        const int32_t seamRow = t + (k + 1) * bandRows - 1;
        CombinedJob& j = jobs[bands + k];
        // Inherits the scale, gain, strength, colour and null context from the first band; images
        // and mask are replaced below. ptrs is reused, as there is one seam fewer than bands.
        j = jobs[0];
        j.src = strips[k];
        j.dst = strips[k];
        j.mask = *skin;
        j.mask.data = skin->data + int64_t(seamRow) * skin->stride + l;
        j.mask.width = rLimit - l;
        j.mask.height = 2;
        j.mask.left = j.mask.top = 0;
        j.mask.right = rLimit - l;
        j.mask.bottom = 2;
        ptrs[k] = &j;
    }
    if (seams > 0)
        parallelRunBands(runner, combinedWorker, ptrs, seams);
    for (int32_t k = 0; k < seams; ++k) {
        if (jobs[bands + k].status != ENGINE_OK)
            return release(jobs[bands + k].status);
        const int32_t seamRow = t + (k + 1) * bandRows - 1;
        EngineImage to, upper = strips[k];
        // Only the upper half is copied back. There the strip blends the two mask rows across the
        // seam, which the upper band could not do. The lower half again lacks its next row, and
        // the lower band has already toned that part with it.
        upper.height = s;
        st = viewAt(dst, winX, seamRow * s, winW, s, &to);
        if (st == ENGINE_OK)
            st = imageCopy(&upper, &to);
        if (st != ENGINE_OK)
            return release(st);
    }
    return release(ENGINE_OK);
}

// Checks the images, turns the face's amounts into gains, and picks the route: variant 0 runs the
// kernel in one piece, other values go through the bands. Both routes use a pull of 0.
EngineStatus skinToneCombined(BeautyFace* face, EngineImage* src, EngineImage* dst)
{
    if (!face || !src || !dst)
        return ENGINE_ERR_NULL_ARG;
    if (src->width != dst->width || src->height != dst->height)
        return ENGINE_ERR_SIZE;
    if (src->layout != dst->layout)
        return ENGINE_ERR_FORMAT;
    const int32_t g = skinCombinedGain(face->toneAmount);
    const int32_t strength = skinTintStrength(face->tintAmount);
    if (face->variant == 0)
        return skinToneCombinedKernel(face->mem, src, dst, &face->skinMask, face->maskScale, g, 0, strength,
                                      face->tintColour);
    return skinToneCombinedBands(face->runner, face->mem, src, dst, &face->skinMask, face->maskScale, g, strength,
                                 face->tintColour);
}
