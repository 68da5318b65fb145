// Radial warps of the face-part edits: the eye enlargement (all formats), the
// face narrowing of the packed 4:2:2 formats, the generic per-pixel kernels
// of the 3-byte and 5-6-5 formats, the edge-gated eye sharpening and the eye
// regions built from the eye corners.
#include <cmath>
#include <cstring>

#include "reshape_kernels.h"
#include "reshape_private.h"

using namespace reshape_detail;

// Stores the centre zoom in Q15 as strength * 6 / 1000 (196608 is 6 * 32768), so strength 100
// gives 19660, about 0.6. The product is formed in 64 bits so that a large strength cannot
// overflow before the division.
void eyeWarpSetup(int32_t strength, RadialWarpSetup* setup)
{
    setup->kx = setup->ky = static_cast<int32_t>(static_cast<int64_t>(strength) * 196608 / 1000);
}

// Reads setup->orientation, so that field must be set before this call. One axis gets the full
// factor and the other half of it, and narrowProfile uses kx for the shift of u and ky for the
// shift of v.
void narrowSetup(int32_t strength, RadialWarpSetup* setup)
{
    // Strength 125 is 1.0 in Q15. Strength 100 gives 26214 (0.8), and the weaker axis then gets
    // 13107.
    int32_t k = static_cast<int32_t>(static_cast<int64_t>(strength) * 32768 / 125);
    if (setup->orientation == 1 || setup->orientation == 4) {
        setup->ky = k;
        setup->kx = k >> 1;
    } else {
        setup->kx = k;
        setup->ky = k >> 1;
    }
}

void eyeWarpDefaults(uint32_t* a, uint32_t* b)
{
    // Either pointer may be null when the caller wants just one of the two values.
    if (a)
        *a = 0;
    if (b)
        *b = 0;
}

void narrowDefaults(uint32_t* a, uint32_t* b)
{
    if (a)
        *a = 0;
    if (b)
        *b = 6554; // 0.2 in Q15
}

// Scales the target point towards the centre by 1 - k * (1 - r2). At the rim (r2 = 32768) the
// factor is exactly 1, so the warp joins the untouched surroundings without a seam. Sampling
// nearer to the centre is what enlarges the eye.
void eyeWarpProfile(int32_t r2, int32_t* u, int32_t* v, RadialWarpSetup* setup)
{
    const int32_t k = setup->kx;
    // With k = 19660 and r2 = 16384 this is 9830 + 32768 - 19660 = 22938, so the source lies at
    // 0.7 of the target's distance from the centre.
    const int32_t f = mul15(r2, k) + 32768 - k;
    *u = mul15(*u, f);
    *v = mul15(*v, f);
}

// Moves the source point outwards, which makes the content narrower. Both shifts carry the factor
// 1 - r2 and therefore vanish at the rim.
void narrowProfile(int32_t r2, int32_t* u, int32_t* v, RadialWarpSetup* setup)
{
    // Both results depend on the incoming pair, so it is saved before *v is overwritten.
    const int32_t u0 = *u, v0 = *v;
    const int32_t kx = setup->kx, ky = setup->ky;
    *v = mul15(v0, 32768 + ((ky - mul15(ky, r2)) >> 5));
    // The pull across grows with v: the term in front of 1 - r2 is 0.1 at v = -1, 0.6 at v = 0 and
    // 1.1 at v = 1. For u = 0.5, v = 0, r2 = 0.25 and kx = 0.8, across is 1.45 and u becomes about
    // 0.5 + 0.225 * 0.8 = 0.68.
    const int32_t across = mul15((v0 >> 1) + 19661, 32768 - r2) + 32768;
    *u = u0 + mul15(mul15(u0, across) - u0, kx);
}

void copyPlaneRows(uint8_t* dst, int32_t dstPitch, const uint8_t* src, int32_t srcPitch, int32_t rowBytes,
                   int32_t rows)
{
    // Row offsets are computed in 64 bits so that y * pitch cannot overflow on large planes. Bytes
    // of a row beyond rowBytes stay as they are in dst. The rows must not overlap, as memcpy
    // requires, and rowBytes must not be negative.
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(dst + static_cast<int64_t>(y) * dstPitch, src + static_cast<int64_t>(y) * srcPitch,
                    static_cast<size_t>(rowBytes));
}

// ---------------------------------------------------------------------------
// Eye pass
// ---------------------------------------------------------------------------

// Chroma families of the eye pass and the narrowing passes.
enum ChromaFamily { CHROMA_PACKED = 0, CHROMA_PLANAR = 1, CHROMA_SEMI = 2 };

// Computes the displacement for the right half only and writes each result twice, at column i and
// mirrored at w - i. Pixels outside the ellipse inscribed in the region are not written, so dst
// must already hold the picture there.
template <int Order, int Family>
static void eyePass(const RadialWarpSetup* s, const OffscreenImage* src, OffscreenImage* dst, uint32_t format)
{
    const int32_t w = src->width, h = src->height;
    const int32_t k = s->kx, stepX = s->stepX, stepY = s->stepY;
    const int32_t halfW = s->halfWidthQ15, halfH = s->halfHeightQ15;
    const int32_t hw = w >> 1;
    const bool c420 = warpFormatChroma420(format);
    const int32_t chromaRows = c420 ? h / 2 : h;
    // The formats with separate chroma planes stop one luma row earlier than the packed ones.
    const int32_t lastRow = Family == CHROMA_PACKED ? h - 1 : h - 2;
    const uint8_t* sy0 = src->plane[0];
    uint8_t* dy0 = dst->plane[0];
    for (int32_t j = 0; j <= lastRow; ++j) {
        const int32_t v = -32768 + j * stepY;
        const int32_t vSq = mul15(v, v);
        uint8_t* drow = dy0 + static_cast<int64_t>(j) * dst->pitch[0];
        for (int32_t i = hw; i <= w - 2; ++i) {
            // The half step puts the first column just right of the centre line. It is taken off
            // again when u is turned back into a column, so a scale of 1 leads back to about
            // column i.
            const int32_t u = (stepX >> 1) + (i - hw) * stepX;
            const int32_t r2 = mul15(u, u) + vSq;
            // u only grows along the row, so once the circle is left no later column can be inside
            // it.
            if (r2 >= 32768)
                break;
            // The radius is held at 0.7 or more, which gives the whole inner area one constant
            // zoom. With k = 19660 the scale there is 13762 + 32768 - 19660 = 26870, or 0.82.
            const int32_t rc = r2 < 22938 ? 22938 : r2;
            const int32_t sc = mul15(rc, k) + 32768 - k;
            // Adding 32768 shifts the range -1..1 to 0..2 before the multiplication by the half
            // height. The result is a row in Q15: the upper bits are the row, the low 15 bits the
            // blend weight.
            const int32_t syq = mul15(mul15(sc, v) + 32768, halfH);
            const int32_t R = syq >> 15, fy = syq & 32767;
            const int32_t sxq = mul15(mul15(sc, u) - (stepX >> 1), halfW);
            const int32_t c = (sxq >> 15) + hw, fx = sxq & 32767;
            const Tap a = {i, c, R, fx, fy, 1};
            // The mirror image of position c + fx is w - 1 - c with the complementary weight. For
            // w = 100, a source at 70.25 becomes 29.75, that is column 29 with weight 24576.
            const Tap b = {w - i, w - 1 - c, R, 32768 - fx, fy, 1};
            drow[lumaOffset<Order>(i)] = sampleTap<Order>(sy0, src->pitch[0], w, h, a);
            drow[lumaOffset<Order>(w - i)] = sampleTap<Order>(sy0, src->pitch[0], w, h, b);
            // Chroma is copied from the nearest sample without blending, so its row is clamped
            // here to stay inside the source.
            const int32_t Rc = clampi(R, 0, h - 1);
            if (Family == CHROMA_PACKED) {
                for (int t = 0; t < 2; ++t) {
                    const int32_t tx = t == 0 ? i : w - i;
                    // Four bytes hold two pixels that share one chroma pair, so the pair is
                    // written for the odd target column only.
                    if (!(tx & 1))
                        continue;
                    const int32_t scol = clampi(t == 0 ? c : w - 1 - c, 0, w - 1);
                    const uint8_t* sp = sy0 + static_cast<int64_t>(Rc) * src->pitch[0] + 4 * (scol >> 1);
                    uint8_t* dp = drow + 4 * (tx >> 1);
                    dp[1] = sp[1];
                    dp[3] = sp[3];
                }
            } else if (j & 1) {
                // Chroma is handled on every second luma row. A 4:2:0 source has half the rows,
                // hence the halved row number and the clamp against chromaRows.
                const int32_t srow = clampi(c420 ? Rc >> 1 : Rc, 0, chromaRows - 1);
                for (int t = 0; t < 2; ++t) {
                    const int32_t tx = t == 0 ? i : w - i;
                    const int32_t scol = clampi(t == 0 ? c : w - 1 - c, 0, w - 1);
                    // One pass at an odd j must fill all chroma rows of the luma pair: for j = 5
                    // that is row 2 in 4:2:0, but rows 4 and 5 when chroma has full height.
                    const int32_t d0 = c420 ? j >> 1 : j - 1;
                    const int32_t d1 = c420 ? j >> 1 : j;
                    for (int32_t dr = d0; dr <= d1; ++dr) {
                        if (Family == CHROMA_PLANAR) {
                            for (int p = 1; p <= 2; ++p)
                                dst->plane[p][static_cast<int64_t>(dr) * dst->pitch[p] + (tx >> 1)] =
                                    src->plane[p][static_cast<int64_t>(srow) * src->pitch[p] + (scol >> 1)];
                        } else {
                            // Clearing the low bit finds the first byte of the interleaved pair,
                            // so both chroma bytes come from the same source pixel pair.
                            const uint8_t* sp = src->plane[1] + static_cast<int64_t>(srow) * src->pitch[1] + (scol & ~1);
                            uint8_t* dp = dst->plane[1] + static_cast<int64_t>(dr) * dst->pitch[1] + (tx & ~1);
                            dp[0] = sp[0];
                            dp[1] = sp[1];
                        }
                    }
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Packed narrowing pass
// ---------------------------------------------------------------------------

template <int Order, bool Upright>
static void narrowPackedRows(const NarrowGeom& g, uint8_t* src, int32_t srcPitch, uint8_t* dst, int32_t dstPitch,
                             int32_t r, int32_t v)
{
    constexpr bool kClamp = Upright, kBump = Upright && Order == 2;
    // The row terms supply t.m, the second target row served by this call. Each column step yields
    // four taps: the first two are stored in row r, the last two in row t.m.
    const RowTerms t = narrowRowTerms(g, r, v);
    const int32_t w = g.w, h = g.h, hw = w >> 1;
    uint8_t* rowR = dst + static_cast<int64_t>(r) * dstPitch;
    uint8_t* rowM = dst + static_cast<int64_t>(t.m) * dstPitch;
    Tap taps[4];
    for (int32_t i = hw; i <= w - 2; ++i) {
        const int32_t u = g.stepX + (i - hw) * g.stepX;
        const int32_t xAcc = (i - hw) * t.one;
        // A false result ends the row, so the columns further out keep what dst holds.
        if (!narrowColumnTapsT<Upright, NARROW_FULL, kClamp, kBump>(g, t, i, u, xAcc, taps))
            break;
        rowR[lumaOffset<Order>(taps[0].tx)] = sampleTap<Order>(src, srcPitch, w, h, taps[0]);
        rowR[lumaOffset<Order>(taps[1].tx)] = sampleTap<Order>(src, srcPitch, w, h, taps[1]);
        rowM[lumaOffset<Order>(taps[2].tx)] = sampleTap<Order>(src, srcPitch, w, h, taps[2]);
        rowM[lumaOffset<Order>(taps[3].tx)] = sampleTap<Order>(src, srcPitch, w, h, taps[3]);
        // Chroma is written on even r only, and the inner loop below then fills two rows at once.
        if (r & 1)
            continue;
        for (int k = 0; k < 4; ++k) {
            if (!(taps[k].tx & 1))
                continue;
            const int32_t scol = clampi(taps[k].col, 0, w - 1);
            const int32_t srow = clampi(taps[k].row, 0, h - 1);
            const uint8_t* sp = src + static_cast<int64_t>(srow) * srcPitch + 4 * (scol >> 1);
            // Both bytes are read before any write. When src and dst are the same buffer, the
            // first of the two row writes could otherwise change the source group before the
            // second one.
            const uint8_t s1 = sp[1], s3 = sp[3];
            const int32_t trow = k < 2 ? r : t.m;
            // The test against h keeps the second row of the pair inside the image.
            for (int32_t dr = trow; dr <= trow + 1 && dr < h; ++dr) {
                uint8_t* dp = dst + static_cast<int64_t>(dr) * dstPitch + 4 * (taps[k].tx >> 1);
                dp[1] = s1;
                dp[3] = s3;
            }
        }
    }
}

// Walks the lower half of the rows and lets narrowPackedRows fill the paired row as well. A null
// dst means in place. An orientation outside 1..4 returns 0 with nothing changed. A non-zero
// result from the progress callback ends the work with WARP_STOPPED, leaving the rows done so far
// written.
int32_t narrowPacked(RadialWarpSetup* setup, uint8_t* src, int32_t w, int32_t h, int32_t srcPitch, uint8_t* dst,
                     int32_t dstPitch, int32_t orientation, int32_t byteOrder, WarpProgressFn progress,
                     void* progressUser, uint32_t progressRange)
{
    if (!dst) {
        dst = src;
        dstPitch = srcPitch;
    }
    if (orientation < 1 || orientation > 4)
        return 0;
    const bool upright = orientation == 1 || orientation == 4;
    const NarrowGeom g = narrowGeometry(setup, w, h, orientation, NARROW_FULL, upright, upright && byteOrder == 1);
    // The range packs two 16-bit values: the start in the low half and the end in the high half.
    const int32_t pStart = static_cast<int32_t>(progressRange & 0xffffu);
    const int32_t pEnd = static_cast<int32_t>(progressRange >> 16);
    int64_t acc = static_cast<int64_t>(pEnd - pStart) * ((h & ~1) - h);
    // The callback runs about every h / 16 rows, and not at all for h below 16. With h = 100 and a
    // range of 0 to 100, the first call comes on the sixth row, where acc is 5 * 200 = 1000, and
    // reports 10.
    const int32_t every = h >> 4;
    int32_t counter = 0;
    for (int32_t r = h / 2; r <= h - 2; ++r) {
        const int32_t v = (r - h / 2 + 1) * g.stepY;
        if (progress && every > 0 && ++counter >= every) {
            counter = 0;
            if (progress(static_cast<uint32_t>(pStart + acc / h), 0, progressUser))
                return WARP_STOPPED;
        }
        acc += 2 * (pEnd - pStart);
        // Byte order and orientation are template arguments, so the choice is made once per row
        // and not for each pixel.
        if (byteOrder == 1) {
            if (upright)
                narrowPackedRows<2, true>(g, src, srcPitch, dst, dstPitch, r, v);
            else
                narrowPackedRows<2, false>(g, src, srcPitch, dst, dstPitch, r, v);
        } else {
            if (upright)
                narrowPackedRows<1, true>(g, src, srcPitch, dst, dstPitch, r, v);
            else
                narrowPackedRows<1, false>(g, src, srcPitch, dst, dstPitch, r, v);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Per-pixel kernels through the profile function (3-byte and 5-6-5 pixels)
// ---------------------------------------------------------------------------

static void expand565(uint16_t p, int32_t ch[3])
{
    // Each field is moved to the top of its byte and the low bits stay zero, so 0xFFFF expands to
    // 248, 252, 248. pack565 takes the channels in this same order.
    ch[0] = (p << 3) & 255;
    ch[1] = (p >> 3) & 252;
    ch[2] = (p >> 8) & 248;
}

static uint16_t pack565(int32_t low, int32_t mid, int32_t high)
{
    // Rounds to the nearest step by looking at the highest bit about to be dropped: 11 packs to 1,
    // while 12 becomes 20 and packs to 2. The middle channel has six bits, so its test and step
    // are half as large.
    if (low & 4)
        low += 8;
    if (mid & 2)
        mid += 4;
    if (high & 4)
        high += 8;
    // Rounding can carry past 255. Without the limit, 252 would become 260 and the field mask
    // would turn the brightest value into 0.
    low = low > 255 ? 255 : low;
    mid = mid > 255 ? 255 : mid;
    high = high > 255 ? 255 : high;
    return static_cast<uint16_t>(((high << 8) & 0xF800) | ((mid << 3) & 0x7E0) | ((low >> 3) & 0x1F));
}

// Reads the 2 x 2 block starting at (col, row), so the caller must ensure that col + 1 and row + 1
// are still inside the image.
static void callbackSample(const OffscreenImage* src, bool is565, int32_t col, int32_t row, int32_t fx, int32_t fy,
                           int32_t out[3])
{
    const int32_t bpp = is565 ? 2 : 3;
    const uint8_t* a = src->plane[0] + static_cast<int64_t>(row) * src->pitch[0];
    const uint8_t* b = a + src->pitch[0];
    int32_t p[4][3];
    const uint8_t* px[4] = {a + col * bpp, a + (col + 1) * bpp, b + col * bpp, b + (col + 1) * bpp};
    for (int n = 0; n < 4; ++n) {
        if (is565) {
            uint16_t word;
            // A byte copy avoids any assumption about the alignment of the pixel address.
            std::memcpy(&word, px[n], 2);
            expand565(word, p[n]);
        } else {
            for (int ch = 0; ch < 3; ++ch)
                p[n][ch] = px[n][ch];
        }
    }
    for (int ch = 0; ch < 3; ++ch)
        out[ch] = blend4(p[0][ch], p[1][ch], p[2][ch], p[3][ch], fx, fy);
}

static void callbackStore(OffscreenImage* dst, bool is565, int32_t x, int32_t y, const int32_t ch[3])
{
    uint8_t* p = dst->plane[0] + static_cast<int64_t>(y) * dst->pitch[0] + x * (is565 ? 2 : 3);
    if (is565) {
        uint16_t word = pack565(ch[0], ch[1], ch[2]);
        std::memcpy(p, &word, 2);
    } else {
        for (int n = 0; n < 3; ++n)
            p[n] = static_cast<uint8_t>(ch[n]);
    }
}

// Warps through setup->profile. With grown equal to 1 only the right half is computed and mirrored
// to the left; with bit 2 set the lower half is mirrored upwards; otherwise every pixel is
// computed on its own. Targets that are skipped keep the contents of dst.
static void callbackPass(RadialWarpSetup* s, const OffscreenImage* src, OffscreenImage* dst, bool is565)
{
    const int32_t w = src->width, h = src->height;
    int32_t iStart = 0, jStart = 0, uStart = -32768, vStart = -32768;
    if (s->grown == 1) {
        iStart = w / 2;
        uStart = s->stepX / 2;
    } else if (s->grown & 2) {
        jStart = h / 2;
        vStart = s->stepY / 2;
    }
    for (int32_t j = jStart; j < h; ++j) {
        const int32_t v = vStart + (j - jStart) * s->stepY;
        const int32_t vv = mul15(v, v);
        for (int32_t i = iStart; i < w; ++i) {
            int32_t u = uStart + (i - iStart) * s->stepX;
            const int32_t uu = mul15(u, u);
            const int32_t r2 = uu + vv;
            // Unlike in eyePass the row must go on here: when u starts at -32768 the first columns
            // lie outside the circle and later ones enter it.
            if (r2 >= 32768)
                continue;
            // The profile sees a radius of at least 0.5, so the displacement factor is even across
            // the middle.
            int32_t rc = r2 < 16384 ? 16384 : r2;
            // Adds a small bump in a band beside the centre, where uu is about 0.2 to 0.3 and v is
            // small. r2 stays below 16384 there, so rc starts from the floor and rises by at most
            // (3275 * 1747) >> 16 = 87.
            if (uu >= 6555 && uu <= 9829 && vv < 1747)
                rc += static_cast<int32_t>((static_cast<int64_t>(9830 - uu) * (1747 - vv)) >> 16);
            int32_t uv = v;
            if (s->profile)
                s->profile(rc, &u, &uv, s);
            // Subtracting the start value turns the normalised coordinate into a distance from
            // iStart. Without a profile the point maps back to roughly its own pixel.
            const int32_t sx = mul15(static_cast<int64_t>(u) - uStart, s->halfWidthQ15);
            const int32_t sy = mul15(static_cast<int64_t>(uv) - vStart, s->halfHeightQ15);
            const int32_t c = (sx >> 15) + iStart, fx = sx & 32767;
            const int32_t R = (sy >> 15) + jStart, fy = sy & 32767;
            // The sampler needs a right and a lower neighbour, so the last column and row are
            // excluded as base positions.
            if (c < 0 || c >= w - 1 || R < 0 || R >= h - 1)
                continue;
            int32_t ch[3];
            callbackSample(src, is565, c, R, fx, fy, ch);
            callbackStore(dst, is565, i, j, ch);
            // The second test is false only for i = 0, where the mirrored column w would lie past
            // the end of the row.
            if (s->grown == 1 && w - i < w) {
                // mirrored sample at base column w - 1 - c with weight 32768 - fx
                int32_t mc = w - 1 - c;
                // Fails only for c = 0, where the mirrored block would need column w.
                if (mc + 1 < w) {
                    callbackSample(src, is565, mc, R, 32768 - fx, fy, ch);
                    callbackStore(dst, is565, w - i, j, ch);
                }
            } else if ((s->grown & 2) && h - j < h) {
                int32_t mr = h - 1 - R;
                if (mr + 1 < h) {
                    callbackSample(src, is565, c, mr, fx, 32768 - fy, ch);
                    callbackStore(dst, is565, i, h - j, ch);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Region driver
// ---------------------------------------------------------------------------

int32_t radialWarpRegion(RadialWarpSetup* setup, const WarpRect* region, OffscreenImage* src, OffscreenImage* dst,
                         int32_t bytesPerPixel, int32_t pass, int32_t planeMode, int32_t strength, uint32_t format)
{
    (void)bytesPerPixel;
    (void)strength;
    // The profile factors and the orientation must already be in setup. The steps and half sizes
    // are derived here from the size of src, so they are valid for this region only.
    if (!setup || !src || src->width < 1 || src->height < 1)
        return WARP_ERR_ARG;
    const int32_t w = src->width, h = src->height;
    // The range -1..1 is 65536 wide in Q15. Adding 1 keeps the step above zero for any width and
    // lets w steps cover the whole range: w = 100 gives 656, and 100 * 656 is 65600.
    setup->stepX = 65536 / w + 1;
    setup->stepY = 65536 / h + 1;
    setup->halfWidthQ15 = fxReciprocalSafe(static_cast<uint32_t>(setup->stepX));
    setup->halfHeightQ15 = fxReciprocalSafe(static_cast<uint32_t>(setup->stepY));
    const bool eye = pass == 2;
    switch (format) {
    case 0x601:
    case 0x603:
    case 0x605:
        if (eye) {
            // The eye pass needs a destination of its own, while the narrowing below accepts a
            // null dst.
            if (!dst)
                return WARP_ERR_ARG;
            eyePass<0, CHROMA_PLANAR>(setup, src, dst, format);
            return 0;
        }
        return narrowPlanar(setup, src->plane[0], src->pitch[0], src->plane[1], src->plane[2], src->pitch[1], w, h,
                            format, dst ? dst->plane[0] : nullptr, dst ? dst->pitch[0] : 0,
                            dst ? dst->plane[1] : nullptr, dst ? dst->plane[2] : nullptr, dst ? dst->pitch[1] : 0,
                            setup->orientation, nullptr, nullptr, 0);
    case 0x801:
    case 0x802:
    case 0x803:
        if (eye) {
            if (!dst)
                return WARP_ERR_ARG;
            eyePass<0, CHROMA_SEMI>(setup, src, dst, format);
            return 0;
        }
        return narrowSemiPlanar(setup, region, src->plane[0], src->pitch[0], src->plane[1], src->pitch[1], w, h,
                                format, dst ? dst->plane[0] : nullptr, dst ? dst->pitch[0] : 0,
                                dst ? dst->plane[1] : nullptr, dst ? dst->pitch[1] : 0, setup->orientation, planeMode);
    case 0x501:
    case 0x506:
        if (eye) {
            if (!dst)
                return WARP_ERR_ARG;
            if (format == 0x501)
                eyePass<1, CHROMA_PACKED>(setup, src, dst, format);
            else
                eyePass<2, CHROMA_PACKED>(setup, src, dst, format);
            return 0;
        }
        // Format 0x506 is passed as byte order 1, which selects the same luma order 2 that the eye
        // pass uses for it.
        return narrowPacked(setup, src->plane[0], w, h, src->pitch[0], dst ? dst->plane[0] : nullptr,
                            dst ? dst->pitch[0] : 0, setup->orientation, format == 0x506 ? 1 : 0, nullptr, nullptr, 0);
    case 0x201:
    case 0x204:
    case 0x101:
    case 0x105:
        // These formats take the same path for both edits: pass is not looked at, and the profile
        // function in setup decides which warp is applied.
        if (!dst || !dst->plane[0])
            return WARP_ERR_ARG;
        callbackPass(setup, src, dst, format == 0x101 || format == 0x105);
        return 0;
    // Any other format counts as done, with dst unchanged.
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Sharpening
// ---------------------------------------------------------------------------

// Edge-gated high-pass on luma samples `step` bytes apart.
static void sharpenLuma(const uint8_t* src, int32_t w, int32_t h, int32_t srcPitch, uint8_t* dst, int32_t dstPitch,
                        float amount, int32_t step)
{
    // Smaller images return before anything is written, so dst does not even receive a copy.
    if (w < 8 || h < 8)
        return;
    // The centre weight of the filter is 14, so amount is divided by 14 to get a Q12 gain. An
    // amount of 1.0 gives 293.
    const int32_t k = static_cast<int32_t>(4096.0f * amount / 14.0f + 0.5f);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = src + static_cast<int64_t>(y) * srcPitch;
        uint8_t* d = dst + static_cast<int64_t>(y) * dstPitch;
        // The filter reaches three samples sideways and two rows up and down, so a border of four
        // keeps all reads inside. Neighbours are read from src while d is written, so the two
        // buffers must differ or sharpened values would feed back.
        const bool border = y < 4 || y >= h - 4;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t o = x * step;
            const int32_t c = s[o];
            if (border || x < 4 || x >= w - 4) {
                d[o] = static_cast<uint8_t>(c);
                continue;
            }
            const int32_t L1 = s[o - step], R1 = s[o + step], L2 = s[o - 2 * step], R2 = s[o + 2 * step];
            const int32_t L3 = s[o - 3 * step], R3 = s[o + 3 * step];
            const int32_t U1 = s[o - srcPitch], D1 = s[o + srcPitch];
            const int32_t U2 = s[o - 2 * srcPitch], D2 = s[o + 2 * srcPitch];
            const int32_t gx = L1 > R1 ? L1 - R1 : R1 - L1;
            const int32_t gy = U1 > D1 ? U1 - D1 : D1 - U1;
            // The bitwise OR is never smaller than the larger gradient, so flat areas are copied
            // and their noise is not amplified. It can exceed both values: 3 and 4 give 7 and
            // count as an edge.
            if ((gx | gy) <= 5) {
                d[o] = static_cast<uint8_t>(c);
                continue;
            }
            // The neighbour weights add up to 14 as well, so t is 0 on an even area. With c = 100,
            // the three left samples at 80 and the rest at 100, t is 4 * 20 = 80, and a gain of
            // 293 adds 5.
            const int32_t t = 16 * c - 2 * (c + U1 + D1 + L1 + R1) - (U2 + D2 + L2 + R2) - (L3 + R3);
            const int32_t val = c + ((t * k) >> 12);
            d[o] = static_cast<uint8_t>(val < 0 ? 0 : (val > 255 ? 255 : val));
        }
    }
}

void sharpenPlaneLuma(const uint8_t* src, int32_t w, int32_t h, int32_t srcPitch, uint8_t* dst, int32_t dstPitch,
                      float amount)
{
    sharpenLuma(src, w, h, srcPitch, dst, dstPitch, amount, 1);
}

void sharpenPackedLuma(const uint8_t* src, int32_t w, int32_t h, int32_t srcPitch, uint8_t* dst, int32_t dstPitch,
                       float amount)
{
    // w counts pixels, not bytes. With a step of 2 only the even bytes of dst are written, so its
    // chroma has to come from elsewhere.
    sharpenLuma(src, w, h, srcPitch, dst, dstPitch, amount, 2);
}

// The Y1 V Y0 U order keeps its luma on the even bytes too; the pair-wise
// variant gives the same bytes for the even widths the packed formats use.
void sharpenPackedLumaPairs(const uint8_t* src, int32_t w, int32_t h, int32_t srcPitch, uint8_t* dst,
                            int32_t dstPitch, float amount)
{
    sharpenLuma(src, w, h, srcPitch, dst, dstPitch, amount, 2);
}

// ---------------------------------------------------------------------------
// Eye regions
// ---------------------------------------------------------------------------

void eyeRectFromCorners(const int32_t p0[2], const int32_t p1[2], int32_t rect[4])
{
    // Working in double keeps the squares of large coordinate differences from overflowing.
    const double dx = static_cast<double>(p1[0]) - p0[0];
    const double dy = static_cast<double>(p1[1]) - p0[1];
    // The corner distance is kept with 10 fractional bits, rounded to nearest. The sizes below use
    // factors with 10 more bits, hence the shift by 20.
    const int64_t d = static_cast<int64_t>(std::sqrt(dx * dx + dy * dy) * 1024.0 + 0.5);
    // The width is 1.2 and the height 0.8 of the corner distance. Corners (100, 50) and (150, 50)
    // give d = 51200, a = 60 and b = 39, and the rectangle 95, 31, 155, 70.
    const int32_t a = static_cast<int32_t>((d * 1229) >> 20);
    const int32_t b = static_cast<int32_t>((d * 819) >> 20);
    // Centred on the midpoint of the corners, so a tilted eye still gets an upright rectangle.
    rect[0] = (p0[0] + p1[0] - a + 1) >> 1;
    rect[1] = (p0[1] + p1[1] - b + 1) >> 1;
    rect[2] = rect[0] + a;
    rect[3] = rect[1] + b;
}

// Widens both eyes and builds a rectangle for each: the first in rects[0..3], the second in
// rects[4..7]. The x values of the four points are changed in place, so a second call with the
// same points would widen them again. Within each pair the left corner comes first.
void growFaceSpans(int32_t p0[2], int32_t p1[2], int32_t p2[2], int32_t p3[2], int32_t eyeStrength, int32_t rects[8])
{
    const float f = static_cast<float>(eyeStrength) / 50.0f;
    int32_t span = p1[0] - p0[0] < 1 ? 1 : p1[0] - p0[0];
    // Each side moves out by span * strength / 800. A span of 50 at strength 100 gives 6.25, cut
    // to 6 pixels.
    int32_t g = static_cast<int32_t>(static_cast<float>(span) * f * 0.0625f);
    p0[0] -= g;
    p1[0] += g;
    eyeRectFromCorners(p0, p1, rects);
    span = p3[0] - p2[0] < 1 ? 1 : p3[0] - p2[0];
    g = static_cast<int32_t>(static_cast<float>(span) * f * 0.0625f);
    p2[0] -= g;
    p3[0] += g;
    eyeRectFromCorners(p2, p3, rects + 4);
    // If the first rectangle reaches into the second, both edges move to the middle of the
    // overlap: 210 and 200 become 205. This relies on the first eye being the left one.
    if (rects[2] > rects[4]) {
        const int32_t mid = (rects[2] + rects[4]) >> 1;
        rects[2] = mid;
        rects[4] = mid;
    }
}
