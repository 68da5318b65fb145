// The two skin-mask builders: landmark sketch + soft prior + graph cut +
// clean-up, and the trimap cut with colour-cube models.
#include "skin_masker.h"

#include <algorithm>
#include <cstring>

namespace {

// Addresses one byte through the row stride, so it suits 8-bit single-channel rasters. Coordinates
// are not checked; the callers keep them inside the raster.
inline uint8_t& px(RasterImage* r, int32_t x, int32_t y)
{
    return r->data[static_cast<ptrdiff_t>(y) * r->stride + x];
}

// Addresses a 32-bit value by width, not by stride, so it holds only for rasters whose 32-bit rows
// are packed without padding.
inline int32_t& cell(RasterImage* r, int32_t x, int32_t y)
{
    return reinterpret_cast<int32_t*>(r->data)[static_cast<ptrdiff_t>(y) * r->width + x];
}

void fillRaster(RasterImage* r, uint8_t v)
{
    for (int32_t y = 0; y < r->height; ++y)
        std::memset(r->data + static_cast<ptrdiff_t>(y) * r->stride, v, static_cast<size_t>(r->width));
}

// Zero and negative input give 0. Squared lengths above 32 bits are clamped before the cast,
// because a plain cast would wrap a very long distance to a short one.
int32_t isqrt(int64_t v)
{
    if (v <= 0)
        return 0;
    return static_cast<int32_t>(intSqrtRound(static_cast<uint32_t>(std::min<int64_t>(v, 0xFFFFFFFFll))));
}

// Maps the landmark count to the mode that maskPruneRunsByFace expects: 16 points give 1, 95
// points give 2. All other counts, 4 included, give 0, which works from the face box alone.
int32_t runModeOf(const SkinFace* f)
{
    return f->count == 16 ? 1 : (f->count == 95 ? 2 : 0);
}

// Signed city-block distance to the boundary of the shapes (value > 100).
void distanceMap(RasterImage* shape, RasterImage* dist)
{
    const int32_t w = shape->width, h = shape->height;
    // A start value of 2^30 leaves room below INT32_MAX, so adding small steps to it or negating
    // it does not overflow.
    constexpr int32_t kFar = 1 << 30;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            cell(dist, x, y) = kFar;
    // The outermost pixels are skipped because the test below reads all eight neighbours. They
    // therefore do not become zero seeds, even where a shape touches the frame.
    for (int32_t y = 1; y + 1 < h; ++y)
        for (int32_t x = 1; x + 1 < w; ++x) {
            if (px(shape, x, y) <= 100)
                continue;
            // A shape pixel is a seed when at least one of its eight neighbours is at or below
            // 100. The break leaves only the dx loop; the outer condition then ends the dy loop.
            bool edge = false;
            for (int32_t dy = -1; dy <= 1 && !edge; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && px(shape, x + dx, y + dy) <= 100) {
                        edge = true;
                        break;
                    }
            if (edge)
                cell(dist, x, y) = 0;
        }
    // The relaxation must run on the unsigned seeds first. The sign comes afterwards: pixels
    // inside a shape turn negative, the seeds stay 0 and the outside stays positive.
    cityBlockRelax(dist);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (px(shape, x, y) > 100)
                cell(dist, x, y) = -cell(dist, x, y);
}

// Ellipse points of a face with 4 landmarks or none (step 2 of the builder).
void fallbackEllipse(const SkinFace* f, int32_t pts[6])
{
    // Everything is built from offsets between the landmarks, so a tilted face gives a tilted
    // ellipse. With points (30,40), (70,40), (35,80), (65,80) the midpoints are (50,40) and
    // (50,80), and the three results are (17,50), (50,128) and (83,50): side, far end, side.
    if (f->count == 4 && f->points) {
        const int32_t* p = f->points;
        const int32_t nx = (p[0] + p[2]) / 2, ny = (p[1] + p[3]) / 2;
        const int32_t mx = (p[4] + p[6]) / 2, my = (p[5] + p[7]) / 2;
        const int32_t dx = mx - nx, dy = my - ny, qx = dx / 4, qy = dy / 4;
        pts[0] = p[0] + (p[0] - p[2]) / 3 + qx;
        pts[1] = p[1] + (p[1] - p[3]) / 3 + qy;
        pts[2] = static_cast<int32_t>(1.2 * dx + mx);
        pts[3] = static_cast<int32_t>(1.2 * dy + my);
        pts[4] = p[2] + qx + (p[2] - p[0]) / 3;
        pts[5] = p[3] + qy + (p[3] - p[1]) / 3;
        return;
    }
    const int32_t W = f->x1 - f->x0, H = f->y1 - f->y0, cx = (f->x0 + f->x1) / 2, cy = (f->y0 + f->y1) / 2;
    const int32_t a = f->roll;
    // The side points are inset by a tenth of the box and the end point lies a fifth beyond it. A
    // box from (100,50) to (200,150) gives (110,100), (150,170), (190,100). The remaining rolls
    // swap the axes.
    if (a <= 45 || a > 315 || (a >= 136 && a <= 224)) {
        const int32_t v[6] = {f->x0 + W / 10, cy, cx, f->y1 + H / 5, f->x1 - W / 10, cy};
        std::copy(v, v + 6, pts);
    } else {
        const int32_t v[6] = {cx, f->y1 - H / 10, f->x1 + W / 5, cy, cx, f->y0 + H / 10};
        std::copy(v, v + 6, pts);
    }
}

// Owns all temporaries of buildSkinMask, so each early return releases them. Handles start null or
// zeroed because the destructor can run before they are filled. buildSkinMask also frees soft and
// ycc early, so the free calls must accept a handle that was already released.
struct BuilderWork {
    memCtx ctx;
    RasterImage* copy = nullptr;
    RasterImage* shape = nullptr;
    RasterImage* dist = nullptr;
    RasterImage* soft = nullptr;
    RasterImage* disc = nullptr;
    FormatImage ycc{};
    ColorHist skin{}, back{};
    ~BuilderWork()
    {
        rasterFree(ctx, &copy);
        rasterFree(ctx, &shape);
        rasterFree(ctx, &dist);
        rasterFree(ctx, &soft);
        rasterFree(ctx, &disc);
        fmtImageFree(ctx, &ycc);
        colorHistFree(ctx, &skin);
        colorHistFree(ctx, &back);
    }
};

// Paints half a disc on the side chosen by the roll, learns skin colours from the pixels the mask
// already marks, then writes a colour score into disc pixels that are not yet 255. The mask can
// hold values between 0 and 255 afterwards. The image is read as packed YUYV, so the caller must
// check the format.
[[nodiscard]] EngineStatus foreheadRefill(BuilderWork& k, const FormatImage* img, const SkinFace* f, RasterImage* mask)
{
    k.disc = rasterCreate(k.ctx, img->width, img->height, 8, 1);
    if (!k.disc)
        return ENGINE_ERR_NO_MEMORY;
    const int32_t W = f->x1 - f->x0, H = f->y1 - f->y0, cxBox = (f->x0 + f->x1) / 2, cyBox = (f->y0 + f->y1) / 2;
    const int32_t a = f->roll;
    int32_t cx = 0, cy = 0, r = 0;
    bool have = true;
    const int32_t* p = f->points;
    if (!p) {
        // Without landmarks the disc comes from the box: a box of 100 by 120 gives r = 48, centred
        // 0.4 of the way in from the side that the roll selects.
        r = static_cast<int32_t>((W + H) * 0.22);
        if (a < 45 || a > 315) {
            cx = cxBox;
            cy = static_cast<int32_t>(f->y0 + 0.4 * H);
        } else if (a <= 134) {
            cx = static_cast<int32_t>(f->x0 + 0.4 * W);
            cy = cyBox;
        } else if (a <= 224) {
            cx = cxBox;
            cy = static_cast<int32_t>(f->y1 - 0.4 * H);
        } else {
            cx = static_cast<int32_t>(f->x1 - 0.4 * W);
            cy = cyBox;
        }
    } else if (f->count == 95 || f->count == 16) {
        // Four landmarks averaged give the centre, and the distance between two others, scaled by
        // 0.6 or 0.65, gives the radius. The index tables belong to the two layouts and cannot be
        // exchanged.
        const int idx95[4] = {39, 45, 51, 57}, idx16[4] = {0, 3, 4, 7};
        const int* idx = f->count == 95 ? idx95 : idx16;
        for (int i = 0; i < 4; ++i) {
            cx += p[2 * idx[i]];
            cy += p[2 * idx[i] + 1];
        }
        cx /= 4;
        cy /= 4;
        const int a0 = f->count == 95 ? 18 : 12, a1 = f->count == 95 ? 0 : 13;
        const float dx = float(p[2 * a0] - p[2 * a1]), dy = float(p[2 * a0 + 1] - p[2 * a1 + 1]);
        const float d2 = dx * dx + dy * dy;
        r = static_cast<int32_t>((f->count == 95 ? 0.6f : 0.65f) * (d2 > 0 ? fastSqrt(d2) : 0.0f));
    } else if (f->count == 4) {
        cx = (p[0] + p[2]) / 2;
        cy = (p[1] + p[3]) / 2;
        const float dx = float(p[2] - p[0]), dy = float(p[3] - p[1]);
        const float d2 = dx * dx + dy * dy;
        r = static_cast<int32_t>(0.8f * (d2 > 0 ? fastSqrt(d2) : 0.0f));
    } else {
        have = false;
    }
    // The box ends are exclusive. The roll then cuts the box to one half of the disc, and only
    // within about 15 degrees of a right-angle position. At a roll of 30, for example, have
    // becomes false and the mask is left as it is.
    int32_t bx0 = cx - r, bx1 = cx + r + 1, by0 = cy - r, by1 = cy + r + 1;
    if (a < 15 || a > 345)
        by1 = cy;
    else if (a >= 76 && a <= 104)
        bx1 = cx;
    else if (a >= 166 && a <= 194)
        by0 = cy, by1 = cy + r;
    else if (a >= 256 && a <= 284)
        bx0 = cx, bx1 = cx + r;
    else
        have = false;
    if (!have)
        return ENGINE_OK;
    const int32_t w = img->width, h = img->height;
    // Limits the box to the frame before pixels are addressed. A disc wholly to one side collapses
    // to an empty range, and the inner max keeps the clamp limits ordered.
    bx0 = std::clamp(bx0, 0, std::max(w - 1, 0));
    bx1 = std::clamp(bx1, 0, std::max(w - 1, 0));
    by0 = std::clamp(by0, 0, std::max(h - 1, 0));
    by1 = std::clamp(by1, 0, std::max(h - 1, 0));
    for (int32_t y = by0; y < by1; ++y)
        for (int32_t x = bx0; x < bx1; ++x)
            if (int64_t(x - cx) * (x - cx) + int64_t(y - cy) * (y - cy) <= int64_t(r) * r)
                px(k.disc, x, y) = 255;
    // These bin counts match the index computed further down: 4 luma bins need the shift by 6, 16
    // chroma bins the shift by 4. Change both places together.
    k.skin.binsFirst = k.back.binsFirst = 4;
    k.skin.binsSecond = k.back.binsSecond = 16;
    k.skin.binsThird = k.back.binsThird = 16;
    EngineStatus st;
    if ((st = colorHistAlloc(k.ctx, &k.skin)) != ENGINE_OK || (st = colorHistAlloc(k.ctx, &k.back)) != ENGINE_OK)
        return st;
    if ((st = colorHistFromLabelsYuyv(img, mask, 255, 0, &k.skin, &k.back)) != ENGINE_OK)
        return st;
    // An empty skin histogram gives nothing to compare with, and the score below divides by this
    // peak.
    const int64_t peak = k.skin.peak;
    if (peak == 0)
        return ENGINE_OK;
    // Two neighbouring pixels share one chroma pair, so the walk must start on an even column. A
    // box from 11 to 20 starts at 10 and covers five pairs, columns 10 to 19.
    const int32_t left = bx0 & ~1, pairs = (bx1 - left) / 2;
    for (int32_t y = by0; y < by1; ++y)
        for (int32_t q = 0; q < pairs; ++q) {
            const int32_t x = left + 2 * q;
            if (x + 1 >= w)
                break;
            // Skips pairs that are already fully skin or lie wholly outside the disc. A mixed pair
            // goes on, and each of its pixels is tested again below.
            if ((px(mask, x, y) == 255 && px(mask, x + 1, y) == 255) ||
                (px(k.disc, x, y) == 0 && px(k.disc, x + 1, y) == 0))
                continue;
            const uint8_t* s = img->plane[0] + static_cast<ptrdiff_t>(y) * img->stride[0] + 2 * x;
            for (int i = 0; i < 2; ++i) {
                if (px(mask, x + i, y) >= 255 || px(k.disc, x + i, y) != 255)
                    continue;
                // Bytes 0 and 2 are the two luma samples, bytes 1 and 3 the shared chroma. Luma
                // 200 with chroma 100 and 150 gives 3 * 256 + 6 * 16 + 9 = 873.
                const uint32_t count = k.skin.counts[(s[2 * i] >> 6) * 256 + (s[1] >> 4) * 16 + (s[3] >> 4)];
                // The score is relative to the most frequent skin colour: a count of 100 against a
                // peak of 400 gives 63. It replaces the former value of the pixel.
                px(mask, x + i, y) = static_cast<uint8_t>(std::min<int64_t>(255, int64_t(count) * 255 / peak));
            }
        }
    return ENGINE_OK;
}

} // namespace

// Takes the mean of points 8 to 11 and moves on by nearly 128 pixels, along the line that comes
// from the mean of points 0, 3, 4 and 7. The radius does not depend on face size. At least 12
// points must be present.
EngineStatus discBelowMouth(const int32_t* p, int32_t centre[2], int32_t* radius)
{
    if (!p || !centre || !radius)
        return SKIN_ERR_NULL;
    const int32_t ax = (p[16] + p[18] + p[20] + p[22]) / 4, ay = (p[17] + p[19] + p[21] + p[23]) / 4;
    const int32_t ex = (p[0] + p[6] + p[8] + p[14]) / 4, ey = (p[1] + p[7] + p[9] + p[15]) / 4;
    const int32_t dx = ax - ex, dy = ay - ey;
    // The added 1 avoids a division by zero when both means coincide. It also shortens the step a
    // little: an offset of 80 moves the centre by 80 * 128 / 81 = 126.
    const int32_t len = isqrt(int64_t(dx) * dx + int64_t(dy) * dy) + 1;
    centre[0] = ax + (dx * 128) / len;
    centre[1] = ay + (dy * 128) / len;
    *radius = 128;
    return ENGINE_OK;
}

// Needs 16 points and returns side, far end, side in the order fillEllipse is given. Points 12 and
// 13 set the direction of the width, and the far end is placed at a right angle to it.
EngineStatus faceEllipsePoints(const int32_t* p, int32_t out[6], float widthGain, float heightGain)
{
    if (!p || !out)
        return SKIN_ERR_NULL;
    const int32_t Mx = (p[6] + p[8] + p[30]) / 3, My = (p[7] + p[9] + p[31]) / 3;
    const int32_t mx = (p[24] + p[26]) / 2, my = (p[25] + p[27]) / 2;
    const int32_t dx = p[26] - p[24], dy = p[27] - p[25];
    const int32_t len = isqrt(int64_t(dx) * dx + int64_t(dy) * dy);
    // Coinciding points 12 and 13 leave no direction and would cause divisions by zero.
    // buildSkinMask passes this error on to its caller.
    if (len == 0)
        return SKIN_ERR_ARG;
    // Removes from M its offset along the axis, which centres F between points 12 and 13. With
    // these at (20,100) and (120,100) and M at (75,60), proj is 5 and F becomes (70,60).
    const int64_t proj = (int64_t(Mx - mx) * dx + int64_t(My - my) * dy) / len;
    const int32_t Fx = Mx - static_cast<int32_t>(proj * dx / len), Fy = My - static_cast<int32_t>(proj * dy / len);
    const float hx = float(dx) * (widthGain + 1.0f) * 0.5f, hy = float(dy) * (widthGain + 1.0f) * 0.5f;
    out[0] = static_cast<int32_t>(float(Fx) + hx);
    out[1] = static_cast<int32_t>(float(Fy) + hy);
    out[4] = static_cast<int32_t>(float(Fx) - hx);
    out[5] = static_cast<int32_t>(float(Fy) - hy);
    const int32_t L = isqrt(int64_t(Fx - p[28]) * (Fx - p[28]) + int64_t(Fy - p[29]) * (Fy - p[29]));
    // Turns the axis by 90 degrees, (dx, dy) to (-dy, dx), and scales it by the distance from F to
    // point 14. With F at (70,60), point 14 at (70,180) and a gain of 0.2, the end lies 144 below
    // F, at y 204.
    out[2] = static_cast<int32_t>(float(int64_t(p[25] - p[27]) * L) * (heightGain + 1.0f) / float(len) + float(Fx));
    out[3] = static_cast<int32_t>((heightGain + 1.0f) * float(int64_t(L) * dx) / float(len) + float(Fy));
    return ENGINE_OK;
}

// Builds a graded prior in the mask, lets the graph cut replace it with labels, then cleans these
// up. A non-zero plainPrior drops the soft ellipse and the forehead refill. On failure the mask
// can hold an intermediate state.
EngineStatus buildSkinMask(memCtx ctx, const FormatImage* img, const SkinFace* face, RasterImage* mask,
                           int32_t plainPrior)
{
    if (!img || !face || !mask)
        return SKIN_ERR_NULL;
    const bool layoutCount = face->count == 4 || face->count == 16 || face->count == 95;
    if (layoutCount && !face->points)
        return SKIN_ERR_NULL;
    fillRaster(mask, 0);
    const int32_t w = mask->width, h = mask->height;
    BuilderWork k{ctx};
    k.copy = rasterCreate(ctx, w, h, 32, 1);
    k.shape = rasterCreate(ctx, w, h, 8, 1);
    k.dist = rasterCreate(ctx, w, h, 32, 1);
    if (!k.copy || !k.shape || !k.dist)
        return ENGINE_ERR_NO_MEMORY;
    const bool dense = face->count == 16 || face->count == 95;
    int32_t p16[32];
    const int32_t* pts16 = face->points;
    // The 95-point layout is reduced to 16 points for the ellipse and disc geometry only. The
    // later steps still receive the original face with its own count.
    if (face->count == 95) {
        (void)landmarks95To16(face->points, p16, w, h);
        pts16 = p16;
    }
    EngineStatus st;
    int32_t ell[6];
    if (dense) {
        int32_t c[2], r;
        (void)discBelowMouth(pts16, c, &r);
        (void)fillDisc(k.shape, c, r, 200);
        if ((st = faceEllipsePoints(pts16, ell, 0.2f, 0.2f)) != ENGINE_OK)
            return st;
        (void)fillEllipse(k.shape, ell, 200);
        distanceMap(k.shape, k.dist);
    } else {
        fillRaster(k.shape, 100);
        fallbackEllipse(face, ell);
        (void)fillEllipse(k.shape, ell, 200);
    }
    // The region mask always works on Y, Cb, Cr.
    const FormatImage* regionImage = img;
    // Only format 16 is converted. The graph cut below still reads the original image, not this
    // copy.
    if (img->format == 16) {
        if ((st = fmtImageAlloc(ctx, &k.ycc, 32, img->width, img->height)) != ENGINE_OK)
            return st;
        bgrToYuv444(img->plane[0], static_cast<uint32_t>(img->stride[0]), k.ycc.plane[0],
                    static_cast<uint32_t>(k.ycc.stride[0]), static_cast<uint32_t>(img->width),
                    static_cast<uint32_t>(img->height));
        regionImage = &k.ycc;
    }
    if ((st = faceRegionMask(ctx, regionImage, face, mask)) != ENGINE_OK)
        return st;
    // Releases the converted image before the next raster is allocated. regionImage may point at
    // it, so it must not be used from here on.
    fmtImageFree(ctx, &k.ycc);
    k.soft = rasterCreate(ctx, w, h, 8, 1);
    if (!k.soft)
        return ENGINE_ERR_NO_MEMORY;
    // A box alone earns a weaker prior than landmarks do. A value of 0 has no effect, since the
    // merge below ignores zero pixels.
    int32_t softValue = (dense || face->count == 4) ? 100 : 50;
    if (plainPrior)
        softValue = 0;
    if (dense && (st = faceEllipsePoints(pts16, ell, 0.008f, 0.01f)) != ENGINE_OK)
        return st;
    (void)fillEllipse(k.soft, ell, softValue);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // The ellipse only raises the mask: 30 becomes 100 under a prior of 100, while 180
            // stays.
            const uint8_t v = px(k.soft, x, y);
            if (v && v > px(mask, x, y))
                px(mask, x, y) = v;
        }
    rasterFree(ctx, &k.soft);
    const int32_t a = face->roll;
    int32_t band[4];
    // For a sideways face the band spans the full width and is bounded by the box rows; otherwise
    // it spans the full height between the box columns.
    if ((a >= 45 && a <= 135) || (a >= 225 && a <= 315)) {
        band[0] = 0;
        band[1] = face->y0;
        band[2] = img->width;
        band[3] = face->y1;
    } else {
        band[0] = face->x0;
        band[1] = 0;
        band[2] = face->x1;
        band[3] = img->height;
    }
    if ((st = graphCutSkin(ctx, img, mask, band, mask, k.dist)) != ENGINE_OK)
        return st;
    if ((st = maskSmoothThreshold(ctx, mask, 2, 1, 100, 130)) != ENGINE_OK)
        return st;
    if ((st = maskSelectFaceRegions(ctx, mask, 1, runModeOf(face), face)) != ENGINE_OK)
        return st;
    // Hole filling works on 32-bit cells, so the mask is widened into copy and narrowed back
    // afterwards.
    rasterWiden(mask, k.copy);
    if ((st = maskFillHoles(ctx, k.copy, 0)) != ENGINE_OK)
        return st;
    rasterNarrow(k.copy, mask);
    // Runs after region choice and hole filling, so that the colour histograms are learned from
    // the cleaned labels.
    if (!plainPrior && img->format == 33 && (st = foreheadRefill(k, img, face, mask)) != ENGINE_OK)
        return st;
    return rasterClose(ctx, mask, 1);
}

// Turns the rim of each 255 area into 128, which leaves those pixels for the graph cut to decide.
// Tests read mask while marks go to work; marking in place would make fresh 128 pixels look like
// new edges.
EngineStatus maskUncertainBand(memCtx ctx, RasterImage* mask)
{
    if (!mask)
        return SKIN_ERR_NULL;
    const int32_t w = mask->width, h = mask->height;
    if (w < 5 || h < 5)
        return SKIN_ERR_ARG;
    RasterImage* work = rasterCreate(ctx, w, h, 8, 1);
    if (!work)
        return ENGINE_ERR_NO_MEMORY;
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(&px(work, 0, y), &px(mask, 0, y), static_cast<size_t>(w));
    // Skin that touches the frame has no visible edge there, so a strip 5 pixels deep is marked
    // instead. This is why smaller masks are refused above.
    for (int32_t x = 0; x < w; ++x) {
        if (px(mask, x, 0) == 255)
            for (int32_t y = 0; y < 5; ++y)
                px(work, x, y) = 128;
        if (px(mask, x, h - 1) == 255)
            for (int32_t y = h - 5; y < h; ++y)
                px(work, x, y) = 128;
    }
    for (int32_t y = 0; y < h; ++y) {
        if (px(mask, 0, y) == 255)
            for (int32_t x = 0; x < 5; ++x)
                px(work, x, y) = 128;
        if (px(mask, w - 1, y) == 255)
            for (int32_t x = w - 5; x < w; ++x)
                px(work, x, y) = 128;
    }
    for (int32_t y = 1; y + 1 < h; ++y)
        for (int32_t x = 1; x + 1 < w; ++x) {
            if (px(mask, x, y) != 255)
                continue;
            if (px(mask, x, y - 1) == 255 && px(mask, x - 1, y) == 255 && px(mask, x + 1, y) == 255 &&
                px(mask, x, y + 1) == 255)
                continue;
            // Marks a cross reaching 4 pixels each way, cut off at the frame. Where skin starts at
            // column 20, columns 16 to 24 become 128, so the band covers both sides of the edge.
            for (int32_t k = -std::min(4, y); k <= std::min(4, h - 1 - y); ++k)
                px(work, x, y + k) = 128;
            for (int32_t k = -std::min(4, x); k <= std::min(4, w - 1 - x); ++k)
                px(work, x + k, y) = 128;
        }
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(&px(mask, 0, y), &px(work, 0, y), static_cast<size_t>(w));
    rasterFree(ctx, &work);
    return ENGINE_OK;
}

// Without a prior, the region mask of this image becomes the trimap. With one, the trimap is a
// copy of the prior and the colour model is combined with the accumulated one.
EngineStatus buildSkinMaskCut(memCtx ctx, const FormatImage* img, const SkinFace* face, const RasterImage* prior,
                              const ColorCubeModel* accumulated, RasterImage* mask)
{
    if (!img || !face || !mask)
        return SKIN_ERR_NULL;
    if (face->count > 0 && !face->points)
        return SKIN_ERR_ARG;
    if (prior && (!accumulated || !accumulated->skinCounts || !accumulated->backgroundCounts))
        return SKIN_ERR_NULL;
    fillRaster(mask, 0);
    ColorCubeModel model{};
    model.bins = img->format == 16 ? 16 : ((img->format == 32 || img->format == 33) ? 32 : 0);
    RasterImage* region = nullptr;
    RasterImage* trimap = nullptr;
    // Returns after this point go through here, so the rasters and both count arrays are released
    // on success and failure alike.
    auto release = [&](EngineStatus s) {
        rasterFree(ctx, &region);
        rasterFree(ctx, &trimap);
        memFree(ctx, model.skinCounts);
        memFree(ctx, model.backgroundCounts);
        return s;
    };
    EngineStatus st = faceRegionMaskModel(ctx, img, face, &model, &region);
    if (st != ENGINE_OK)
        return release(st);
    if (!prior) {
        // Ownership moves to trimap. Clearing region keeps release from freeing the same raster
        // twice.
        trimap = region;
        region = nullptr;
    } else {
        const int64_t cells = int64_t(model.bins) * model.bins * model.bins;
        const int64_t accCells = int64_t(accumulated->bins) * accumulated->bins * accumulated->bins;
        // The accumulated model shares the image's bins; a mismatch would read past its arrays.
        if (accumulated->bins != 0 && accCells != cells)
            return release(SKIN_ERR_ARG);
        // Skin counts are added to those of this image, while background counts are replaced. The
        // totals after the loop follow the same rule and must stay in step.
        for (int64_t i = 0; i < cells; ++i) {
            model.skinCounts[i] += accumulated->skinCounts[i];
            model.backgroundCounts[i] = accumulated->backgroundCounts[i];
        }
        model.skinCount += accumulated->skinCount;
        model.backgroundCount = accumulated->backgroundCount;
        // The prior is const and the band step edits in place, so it needs its own copy.
        trimap = rasterCreate(ctx, prior->width, prior->height, 8, 1);
        if (!trimap)
            return release(ENGINE_ERR_NO_MEMORY);
        for (int32_t y = 0; y < prior->height; ++y)
            std::memcpy(&px(trimap, 0, y), prior->data + static_cast<ptrdiff_t>(y) * prior->stride,
                        static_cast<size_t>(prior->width));
    }
    if ((st = maskUncertainBand(ctx, trimap)) != ENGINE_OK)
        return release(st);
    if ((st = graphCutSkinModel(ctx, img, trimap, &model, mask)) != ENGINE_OK)
        return release(st);
    return release(maskSelectFaceRegions(ctx, mask, 2, runModeOf(face), face));
}
