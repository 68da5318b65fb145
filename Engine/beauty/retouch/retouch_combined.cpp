// Combined whitening and tint: a luma lift weighted by the skin mask and the
// skin tint, in one pass that samples the low-resolution mask bilinearly
// pixel by pixel. Run directly or in bands whose seams are redone afterwards.
#include "retouch_tone.h"

#include "engine_kit.h"
#include "engine_size.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {


// The per-pixel rule: lift, then the tint of luma (luma 0 stays); the tint
// of chroma once per chroma sample.
struct ToneRule {
    int32_t g, strength, Yt, Cbt, Crt;
    int32_t luma(int32_t Y, int32_t m) const
    {
        if (Y <= 0)
            return Y;
        const int64_t e = (int64_t(g) * m) >> 8;
        if (e > 0) {
            const int64_t t = e * Y;
            Y = clamp255(((256 - (t >> 8)) * Y + (t & ~int64_t(255))) >> 8);
        }
        const int64_t w = (int64_t(strength) * m) >> 8;
        if (w > 0) {
            const int64_t y = Y;
            Y = clamp255(y + (((120 - std::abs(int32_t(y) - Yt)) * ((w * y) >> 8) * (Yt - y)) >> 15));
        }
        return Y;
    }
    void chroma(int32_t& Cb, int32_t& Cr, int64_t wc) const
    {
        if (wc <= 0)
            return;
        const int64_t cb = Cb, cr = Cr;
        Cb = clamp255(cb + (((120 - std::abs(int32_t(cb) - Cbt)) * (Cbt - cb) * wc) >> 15));
        Cr = clamp255(cr + (((120 - std::abs(int32_t(cr) - Crt)) * (Crt - cr) * wc) >> 15));
    }
};

ToneRule toneRuleOf(int32_t g, int32_t strength, uint32_t target)
{
    return ToneRule{g, strength, int32_t((target >> 16) & 255), int32_t((target >> 8) & 255), int32_t(target & 255)};
}

// The mask's box of interest must lie inside the plane.
bool maskRoiInside(const MaskPlane* skin)
{
    return skin->left >= 0 && skin->top >= 0 && skin->right >= skin->left && skin->bottom >= skin->top &&
           int64_t(skin->right) - skin->left <= skin->width && int64_t(skin->bottom) - skin->top <= skin->height &&
           skin->width <= skin->stride;
}

// A box of interest narrower than 2 x 2 mask pixels has no block to sample.
bool maskHasBlock(const MaskPlane* skin)
{
    return skin->right - skin->left >= 2 && skin->bottom - skin->top >= 2;
}

// Mask coordinates are those of planeTrimBox: data column = column - roiLeft,
// data row = row - roiTop. The block holding mask pixel (mx, my) starts at
// (mx, my) but never past (roiRight - 2, roiBottom - 2), so the last column
// and row of the box of interest repeat the interpolation of the block before.
struct MaskBlock {
    int32_t p00, p01, p10, p11;
};

MaskBlock maskBlockAt(const MaskPlane* skin, int32_t mx, int32_t my)
{
    const int32_t bx = std::max(skin->left, std::min(mx, skin->right - 2)) - skin->left;
    const int32_t by = std::max(skin->top, std::min(my, skin->bottom - 2)) - skin->top;
    const uint8_t* row = skin->data + int64_t(by) * skin->stride + bx;
    return MaskBlock{row[0], row[1], row[skin->stride], row[skin->stride + 1]};
}

// Weight (0..255) of image pixel (x, y) from the table of the s x s phases.
struct MaskSampler {
    const MaskPlane* skin;
    const int32_t* table;
    int32_t s, q;
    int32_t at(int32_t x, int32_t y) const
    {
        const int32_t mx = x / s, my = y / s;
        const MaskBlock b = maskBlockAt(skin, mx, my);
        const int32_t* e = table + 4 * ((y - my * s) * s + (x - mx * s));
        const int64_t sum = int64_t(e[0]) * b.p00 + int64_t(e[1]) * b.p01 + int64_t(e[2]) * b.p10 + int64_t(e[3]) * b.p11;
        return int32_t((sum * q) >> 12);
    }
};

// Where a layout keeps pixel pair k (image columns 2k and 2k + 1) of a row:
// luma bytes yStep * k + y0 (even pixel) and + y1 (odd pixel) of the luma
// row, chroma bytes cStep * k + cb and + cr of their planes' rows.
struct PairLayout {
    int32_t lumaPlane, cbPlane, crPlane;
    int32_t yStep, y0, y1;
    int32_t cStep, cb, cr;
    int32_t chromaRowDiv; // 2: one chroma row per row pair, changed on the odd row
};

const PairLayout* pairLayoutOf(LayoutCode layout)
{
    static const PairLayout yuy2{0, 0, 0, 4, 0, 2, 4, 1, 3, 1};
    static const PairLayout uyvy{0, 0, 0, 4, 1, 3, 4, 0, 2, 1};
    static const PairLayout y1vy0u{0, 0, 0, 4, 2, 0, 4, 3, 1, 1};
    static const PairLayout i422{0, 1, 2, 2, 0, 1, 1, 0, 0, 1};
    static const PairLayout nv16{0, 1, 1, 2, 0, 1, 2, 0, 1, 1};
    static const PairLayout i420{0, 1, 2, 2, 0, 1, 1, 0, 0, 2};
    static const PairLayout nv12{0, 1, 1, 2, 0, 1, 2, 0, 1, 2};
    static const PairLayout nv21{0, 1, 1, 2, 0, 1, 2, 1, 0, 2};
    switch (layout) {
    case LAYOUT_YUY2:
        return &yuy2;
    case LAYOUT_UYVY:
        return &uyvy;
    case LAYOUT_Y1VY0U:
        return &y1vy0u;
    case LAYOUT_I422:
        return &i422;
    case LAYOUT_NV16:
        return &nv16;
    case LAYOUT_I420:
        return &i420;
    case LAYOUT_NV12:
        return &nv12;
    case LAYOUT_NV21:
        return &nv21;
    default:
        return nullptr;
    }
}

// Image rows [s * box[1], s * box[3]) and columns [s * box[0], s * box[2]),
// cut to the image (columns to whole pixel pairs of its width).
struct PixelWindow {
    int32_t x0, y0, x1, y1;
};

PixelWindow pixelWindowOf(const int32_t box[4], int32_t s, int32_t width, int32_t height, bool pairs)
{
    const int64_t right = pairs ? (width & ~1) : width;
    int64_t x0 = std::max<int64_t>(0, int64_t(box[0]) * s), x1 = std::min<int64_t>(right, int64_t(box[2]) * s);
    if (pairs) {
        x0 = (x0 + 1) & ~int64_t(1);
        x1 &= ~int64_t(1);
    }
    const int64_t y0 = std::max<int64_t>(0, int64_t(box[1]) * s), y1 = std::min<int64_t>(height, int64_t(box[3]) * s);
    return PixelWindow{int32_t(x0), int32_t(y0), int32_t(std::max(x0, x1)), int32_t(std::max(y0, y1))};
}

// The walk of the subsampled layouts, in place on img: per pixel pair both
// lumas under their own weights, then the pair's chroma sample once with the
// mean of the two weights; with row pairs the chroma changes on odd rows only,
// from the weights of that row.
[[nodiscard]] EngineStatus pairWalk(memCtx ctx, EngineImage* img, const PairLayout& L, const int32_t box[4],
                                    const MaskPlane* skin, int32_t s, const ToneRule& rule)
{
    EngineImage v = *img;
    if (layoutIsMultiPlane(v.layout) && imageLayoutPlanes(&v) != ENGINE_OK)
        return ENGINE_ERR_NULL_ARG;
    uint8_t* base[3];
    int32_t pitch[3];
    for (int32_t i = 0; i < 3; ++i) {
        base[i] = layoutIsMultiPlane(v.layout) ? v.plane[i] : v.data;
        pitch[i] = layoutIsMultiPlane(v.layout) ? v.pitch[i] : v.pitch[0];
    }
    if (!base[L.lumaPlane] || !base[L.cbPlane] || !base[L.crPlane])
        return ENGINE_ERR_NULL_ARG;
    const PixelWindow w = pixelWindowOf(box, s, v.width, v.height, true);
    if (w.x1 <= w.x0 || w.y1 <= w.y0)
        return ENGINE_OK;
    int32_t* table = bilinearWeightTable(ctx, s);
    if (!table)
        return ENGINE_ERR_NO_MEMORY;
    const MaskSampler ms{skin, table, s, int32_t(4096 / (int64_t(s) * s))};
    for (int32_t y = w.y0; y < w.y1; ++y) {
        uint8_t* luma = base[L.lumaPlane] + int64_t(y) * pitch[L.lumaPlane];
        const int64_t cy = y / L.chromaRowDiv;
        uint8_t* cb = base[L.cbPlane] + cy * pitch[L.cbPlane];
        uint8_t* cr = base[L.crPlane] + cy * pitch[L.crPlane];
        const bool chromaRow = L.chromaRowDiv == 1 || (y & 1) != 0;
        for (int32_t x = w.x0; x < w.x1; x += 2) {
            const int32_t m0 = ms.at(x, y), m1 = ms.at(x + 1, y);
            if (m0 < 1 && m1 < 1)
                continue;
            const int64_t k = x / 2;
            uint8_t* p0 = luma + L.yStep * k + L.y0;
            uint8_t* p1 = luma + L.yStep * k + L.y1;
            *p0 = uint8_t(rule.luma(*p0, m0));
            *p1 = uint8_t(rule.luma(*p1, m1));
            if (chromaRow) {
                uint8_t* pb = cb + L.cStep * k + L.cb;
                uint8_t* pr = cr + L.cStep * k + L.cr;
                int32_t b = *pb, r = *pr;
                rule.chroma(b, r, (int64_t((m0 + m1) >> 1) * rule.strength) / 100);
                *pb = uint8_t(b);
                *pr = uint8_t(r);
            }
        }
    }
    memFree(ctx, table);
    return ENGINE_OK;
}

// Every other layout (or a non-zero pull): pixel by pixel through
// imageGetPixel / imageSetPixel, the weight interpolated in Q8 and the chroma
// tinted with the pixel's own weight. A non-zero pull first moves Cb towards
// the largest Cb of the image sampled every s pixels (at most 128).
void genericWalk(const EngineImage* src, EngineImage* dst, const int32_t box[4], const MaskPlane* skin, int32_t s,
                 int32_t pull, const ToneRule& rule)
{
    int32_t maxCb = 0;
    if (pull != 0) {
        for (int32_t y = 0; y < src->height; y += s)
            for (int32_t x = 0; x < src->width; x += s)
                maxCb = std::max(maxCb, int32_t((imageGetPixel(src, x, y) >> 8) & 255));
        maxCb = std::min(maxCb, 128);
    }
    const PixelWindow w = pixelWindowOf(box, s, dst->width, dst->height, false);
    for (int32_t y = w.y0; y < w.y1; ++y)
        for (int32_t x = w.x0; x < w.x1; ++x) {
            const int32_t cx = x / s, cy = y / s;
            const int32_t fx = int32_t((256 * int64_t(x)) / s - 256 * int64_t(cx));
            const int32_t fy = int32_t((256 * int64_t(y)) / s - 256 * int64_t(cy));
            const MaskBlock b = maskBlockAt(skin, cx, cy);
            const int32_t m = b.p00 + ((fx * (b.p01 - b.p00) + fy * (b.p10 - b.p00) +
                                        (((b.p11 + b.p00 - b.p01 - b.p10) * fx * fy) >> 8)) >>
                                       8);
            if (m <= 0)
                continue;
            const uint32_t px = imageGetPixel(dst, x, y);
            const int32_t Y = rule.luma(int32_t((px >> 16) & 255), m);
            int32_t cb = int32_t((px >> 8) & 255), cr = int32_t(px & 255);
            const int64_t c = (int64_t(m) * pull) / 100;
            if (c > 0)
                cb = clamp255(cb + ((c * (maxCb - cb) * (64 - std::abs(cb - maxCb))) >> 15));
            rule.chroma(cb, cr, (int64_t(rule.strength) * m) / 100);
            imageSetPixel(dst, x, y, uint32_t(Y) << 16 | uint32_t(cb) << 8 | uint32_t(cr));
        }
}

// The box of the non-zero mask pixels grown by one mask pixel on each side
// within the box of interest; false when the mask holds no such pixel.
bool grownMaskBox(const MaskPlane* skin, PlaneBox* out)
{
    PlaneBox t{0, 0, 0, 0};
    planeTrimBox(&t, skin, 0);
    if (t.right <= t.left || t.bottom <= t.top)
        return false;
    *out = PlaneBox{std::max(t.left - 1, skin->left), std::max(t.top - 1, skin->top),
                    std::min(t.right + 1, skin->right), std::min(t.bottom + 1, skin->bottom)};
    return true;
}

// Window of the kernel in mask pixels (x1, y1, x2, y2): the grown mask box
// taken to image pixels (left and right to multiples of 4 columns) and back.
bool windowOf(const MaskPlane* skin, int32_t s, int32_t box[4])
{
    PlaneBox g;
    if (!grownMaskBox(skin, &g))
        return false;
    const int64_t x0 = (int64_t(g.left) * s) & ~int64_t(3), x1 = (int64_t(g.right) * s + 3) & ~int64_t(3);
    if (x1 <= x0 || g.bottom <= g.top)
        return false;
    box[0] = int32_t(x0 / s);
    box[1] = g.top;
    box[2] = int32_t(x1 / s);
    box[3] = g.bottom;
    return box[2] > box[0];
}

} // namespace

int32_t skinCombinedGain(int32_t a)
{
    if (a < 1)
        return 0;
    return int64_t(a) * 96 < 12850 ? a * 96 / 50 : 256;
}

EngineStatus skinToneCombinedPlanar(memCtx ctx, EngineImage* view, const int32_t box[4], const MaskPlane* skin,
                                    int32_t s, int32_t g, int32_t strength, uint32_t target)
{
    if (!view || !box || !skin || !skin->data || s < 1 || view->layout != LAYOUT_I420 || !maskRoiInside(skin))
        return ENGINE_ERR_NULL_ARG;
    if (!maskHasBlock(skin))
        return ENGINE_OK;
    return pairWalk(ctx, view, *pairLayoutOf(LAYOUT_I420), box, skin, s, toneRuleOf(g, strength, target));
}

EngineStatus skinToneCombinedKernel(memCtx ctx, const EngineImage* src, EngineImage* dst, const MaskPlane* skin,
                                    int32_t s, int32_t g, int32_t pull, int32_t strength, uint32_t colour)
{
    if (!src || !dst || !skin || !skin->data || s < 1 || !maskRoiInside(skin))
        return ENGINE_ERR_NULL_ARG;
    if (dst->width != src->width || dst->height != src->height)
        return ENGINE_ERR_NULL_ARG;
    int32_t box[4];
    if (!windowOf(skin, s, box))
        return ENGINE_OK;
    if (g == 0 && strength == 0 && pull == 0)
        return ENGINE_OK;
    if (!maskHasBlock(skin))
        return ENGINE_OK;
    const uint32_t target = skinTintTarget(colour);
    const PairLayout* pairs = pull == 0 ? pairLayoutOf(dst->layout) : nullptr;
    if (pairs && dst->layout == LAYOUT_I420)
        return skinToneCombinedPlanar(ctx, dst, box, skin, s, g, strength, target);
    if (pairs)
        return pairWalk(ctx, dst, *pairs, box, skin, s, toneRuleOf(g, strength, target));
    genericWalk(src, dst, box, skin, s, pull, toneRuleOf(g, strength, target));
    return ENGINE_OK;
}

namespace {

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

EngineStatus skinToneCombinedBands(BandRunner runner, memCtx ctx, EngineImage* src, EngineImage* dst,
                                   const MaskPlane* skin, int32_t s, int32_t g, int32_t strength, uint32_t colour)
{
    if (!src || !dst || !skin || !skin->data || s < 1 || !maskRoiInside(skin))
        return ENGINE_ERR_NULL_ARG;
    const int32_t count = std::max(1, parallelBandCount());
    if (dst->width != src->width || dst->height != src->height)
        return ENGINE_ERR_NULL_ARG;
    // The window in mask pixels; bands of its rows.
    PlaneBox box;
    if (!grownMaskBox(skin, &box))
        return ENGINE_OK;
    const int32_t l = box.left, t = box.top, r = box.right, b = box.bottom;
    // Whole mask rows and columns inside the image only.
    const int32_t rLimit = std::min(r, (dst->width & ~1) / s), bLimit = std::min(b, dst->height / s);
    // Odd scales would put band views between the pixels of a packed pair:
    // such masks (and windows too small to cut) run in one piece.
    if (rLimit - l < 2 || bLimit - t < 2 || (s & 1) != 0)
        return skinToneCombinedKernel(ctx, src, dst, skin, s, g, 0, strength, colour);
    const int32_t rows = bLimit - t, per = rows / count;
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
        const int32_t seamRow = t + (k + 1) * bandRows - 1;
        st = imageCreate(ctx, &strips[k], dst->layout, winW, 2 * s);
        // Planes laid out now, for the full strip: a view of its upper half
        // must not lay them out again for its own height.
        if (st == ENGINE_OK)
            st = imageLayoutPlanes(&strips[k]);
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
        j.mask.data = skin->data + int64_t(first - skin->top) * skin->stride + (l - skin->left);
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
        j = jobs[0];
        j.src = strips[k];
        j.dst = strips[k];
        j.mask = *skin;
        j.mask.data = skin->data + int64_t(seamRow - skin->top) * skin->stride + (l - skin->left);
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
        upper.height = s;
        st = viewAt(dst, winX, seamRow * s, winW, s, &to);
        if (st == ENGINE_OK)
            st = imageCopy(&upper, &to);
        if (st != ENGINE_OK)
            return release(st);
    }
    return release(ENGINE_OK);
}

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
