// The narrowing row-pair kernel shared by the packed, planar and semi-planar
// passes. One evaluation of the profile gives four targets: column i and its
// mirror w - i, in row r and in its mirror row m = h - 1 - r. Each target is a
// sample of the source at (col + fx, row + fy), the second row of the blend
// being row + rowDir.
#pragma once

#include <cstdint>

#include "reshape_private.h"

namespace reshape_detail {

struct Tap {
    int32_t tx;     // target column
    int32_t col;    // integer source column
    int32_t row;    // integer source row
    int32_t fx;     // weight of col + 1 (0..32768)
    int32_t fy;     // weight of row + rowDir (0..32768)
    int32_t rowDir; // +1, -1 or 0
};

// What the kernels of one family compute.
enum NarrowKind : int32_t {
    NARROW_FULL = 0,       // two-direction displacement, bilinear
    NARROW_AXIS = 1,       // semi-planar: one displacement axis, linear
    NARROW_AXIS_FAST = 2,  // semi-planar: one displacement axis, nearest
};

struct NarrowGeom {
    int32_t w, h;
    int32_t stepX, stepY, halfW, halfH;
    int32_t kx, ky; // local strengths kx', ky'
    int32_t orientation;
    int32_t kind;   // NarrowKind
    bool clamp;     // rc = max(r2, 0.6)
    bool bump;      // radius bump near u = +-0.5 on the centre rows
};

// Local strengths of the narrowing pass.
inline void narrowLocalStrengths(const RadialWarpSetup* s, int32_t orientation, int32_t* kx, int32_t* ky)
{
    if (orientation == 1 || orientation == 4) {
        *ky = static_cast<int32_t>(((static_cast<int64_t>(s->ky) * s->halfHeightQ15) >> 15) >> 5);
        *kx = s->kx;
    } else {
        *kx = static_cast<int32_t>(((static_cast<int64_t>(s->kx) * s->halfWidthQ15) >> 15) >> 5);
        *ky = s->ky;
    }
}

// The geometry of one narrowing pass of `setup` over a w x h picture.
NarrowGeom narrowGeometry(const RadialWarpSetup* setup, int32_t w, int32_t h, int32_t orientation, int32_t kind,
                          bool clamp, bool bump);

inline int32_t mul15(int64_t a, int64_t b) { return static_cast<int32_t>((a * b) >> 15); }

// Per row: the terms that do not depend on the column.
struct RowTerms {
    int32_t r, m, v;
    int32_t rowBase, vSq, one, vk, A, B, K;
};

inline RowTerms narrowRowTerms(const NarrowGeom& g, int32_t r, int32_t v)
{
    RowTerms t{};
    t.r = r;
    t.m = g.h - 1 - r;
    t.v = v;
    t.rowBase = mul15(static_cast<int64_t>(v) - g.stepY, g.halfH);
    t.vSq = mul15(v, v);
    t.one = mul15(g.stepX, g.halfW);
    if (g.orientation == 1 || g.orientation == 4) {
        t.vk = mul15(v, g.ky);
        int32_t a = mul15(mul15(((-v) >> 1) + 19661, g.kx), g.halfW);
        int32_t b = mul15(mul15((v >> 1) + 19661, g.kx), g.halfW);
        t.A = g.orientation == 1 ? a : b;
        t.B = g.orientation == 1 ? b : a;
    } else {
        t.K = mul15(mul15(v, g.ky), g.halfH);
    }
    return t;
}

// The four taps of column i (u, xAcc given). Returns false when the column
// lies on or outside the ellipse (the row ends there).
// Upright: orientation 1 or 4. Kind: NarrowKind. Clamp, Bump: the radius
// rules of the upright kernels (see NarrowGeom).
template <bool Upright, int Kind, bool Clamp, bool Bump>
inline bool narrowColumnTapsT(const NarrowGeom& g, const RowTerms& t, int32_t i, int32_t u, int32_t xAcc,
                              Tap taps[4])
{
    const int32_t uu = mul15(u, u);
    const int32_t r2 = uu + t.vSq;
    if (r2 >= 32768)
        return false;
    const int32_t w = g.w, h = g.h, hw = w >> 1, hh = h >> 1;
    if (Upright) {
        int32_t rc = r2;
        if (Clamp && rc < 19661)
            rc = 19661;
        if (Bump && uu >= 6555 && uu <= 9829 && t.vSq <= 1746)
            rc = (r2 < 19661 ? 19661 : r2) + ((9830 - uu) >> 1);
        const int32_t du = mul15(32768 - rc, u);
        int32_t q = 0;
        if (Kind == NARROW_FULL)
            q = t.rowBase + t.vk - mul15(rc, t.vk);
        const int32_t sx = mul15(t.B, du) + xAcc;
        const int32_t sxm = mul15(t.A, du) + xAcc;
        const int32_t c = (sx >> 15) + hw, fx = sx & 32767;
        const int32_t cm = (sxm >> 15) + hw, fxm = sxm & 32767;
        const bool fast = Kind == NARROW_AXIS_FAST;
        if (Kind == NARROW_FULL) {
            const int32_t R = (q >> 15) + hh, fy = q & 32767;
            const int32_t Rm = (h - hh) + ((-q) >> 15);
            taps[0] = {i, c, R, fx, fy, 1};
            taps[1] = {w - i, w - 1 - c, R, 32768 - fx, fy, 1};
            taps[2] = {i, cm, Rm, fxm, fy, -1};
            taps[3] = {w - i, w - 1 - cm, Rm, 32768 - fxm, fy, -1};
        } else {
            taps[0] = {i, c, t.r, fast ? 0 : fx, 0, 0};
            taps[1] = {w - i, w - 1 - c, t.r, fast ? 0 : 32768 - fx, 0, 0};
            taps[2] = {i, cm, t.m, fast ? 0 : fxm, 0, 0};
            taps[3] = {w - i, w - 1 - cm, t.m, fast ? 0 : 32768 - fxm, 0, 0};
        }
        return true;
    }
    // Turned faces (orientation 2 or 3): the across-face pull is vertical.
    const int32_t tt = 32768 - r2;
    const int32_t du = mul15(tt, u);
    const int32_t qR = t.rowBase + mul15((u >> 1) + 19661, mul15(tt, t.K));
    const int32_t qL = qR - mul15(du, t.K);
    const int32_t qi = g.orientation == 2 ? qR : qL;
    const int32_t qw = g.orientation == 2 ? qL : qR;
    if (Kind == NARROW_FULL) {
        const int32_t sx = mul15(g.kx, du) + xAcc;
        const int32_t c = (sx >> 15) + hw, fx = sx & 32767;
        const int32_t cw = (hw - 1) - (sx >> 15), fxw = (-sx) & 32767;
        taps[0] = {i, c, (qi >> 15) + hh, fx, qi & 32767, 1};
        taps[1] = {w - i, cw, (qw >> 15) + hh, fxw, qw & 32767, 1};
        taps[2] = {i, c, (h - 1 - hh) + ((-qi) >> 15), fx, (-qi) & 32767, 1};
        taps[3] = {w - i, cw, (h - 1 - hh) + ((-qw) >> 15), fxw, (-qw) & 32767, 1};
    } else {
        const bool fast = Kind == NARROW_AXIS_FAST;
        taps[0] = {i, i, (qi >> 15) + hh, 0, fast ? 0 : qi & 32767, 1};
        taps[1] = {w - i, w - i, (qw >> 15) + hh, 0, fast ? 0 : qw & 32767, 1};
        taps[2] = {i, i, (h - 1 - hh) + ((-qi) >> 15), 0, fast ? 0 : (-qi) & 32767, 1};
        taps[3] = {w - i, w - i, (h - 1 - hh) + ((-qw) >> 15), 0, fast ? 0 : (-qw) & 32767, 1};
    }
    return true;
}

// The same with the family chosen at run time (the reference the
// specialised row kernels are checked against).
inline bool narrowColumnTaps(const NarrowGeom& g, const RowTerms& t, int32_t i, int32_t u, int32_t xAcc, Tap taps[4])
{
    const bool up = g.orientation == 1 || g.orientation == 4;
    if (!up) {
        if (g.kind == NARROW_FULL)
            return narrowColumnTapsT<false, NARROW_FULL, false, false>(g, t, i, u, xAcc, taps);
        if (g.kind == NARROW_AXIS)
            return narrowColumnTapsT<false, NARROW_AXIS, false, false>(g, t, i, u, xAcc, taps);
        return narrowColumnTapsT<false, NARROW_AXIS_FAST, false, false>(g, t, i, u, xAcc, taps);
    }
    if (g.kind == NARROW_FULL) {
        if (g.clamp && g.bump)
            return narrowColumnTapsT<true, NARROW_FULL, true, true>(g, t, i, u, xAcc, taps);
        if (g.clamp)
            return narrowColumnTapsT<true, NARROW_FULL, true, false>(g, t, i, u, xAcc, taps);
        return narrowColumnTapsT<true, NARROW_FULL, false, false>(g, t, i, u, xAcc, taps);
    }
    if (g.kind == NARROW_AXIS)
        return narrowColumnTapsT<true, NARROW_AXIS, false, false>(g, t, i, u, xAcc, taps);
    return narrowColumnTapsT<true, NARROW_AXIS_FAST, false, false>(g, t, i, u, xAcc, taps);
}

inline int32_t clampi(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Q15 bilinear blend of four samples; truncating shifts.
inline uint8_t blend4(int32_t p00, int32_t p10, int32_t p01, int32_t p11, int32_t fx, int32_t fy)
{
    const int32_t top = p00 * 32768 + (p10 - p00) * fx;
    const int32_t bottom = p01 * 32768 + (p11 - p01) * fx;
    const int64_t v = (top + ((static_cast<int64_t>(bottom - top) * fy) >> 15)) >> 15;
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Luma addressing: order 0 = one byte a pixel (a luma plane), 1 = Y0 U Y1 V,
// 2 = Y1 V Y0 U. Positions are clamped into the w x h region so that no read
// leaves it.
template <int Order>
inline int32_t lumaOffset(int32_t x)
{
    if (Order == 0)
        return x;
    if (Order == 1)
        return 2 * x;
    return (x & 1) ? 2 * x - 2 : 2 * x + 2;
}

// Plain sample: every position clamped into the w x h region, so that no
// read leaves it. The reference of sampleTap.
template <int Order>
inline uint8_t sampleTapClamped(const uint8_t* base, int32_t pitch, int32_t w, int32_t h, const Tap& t)
{
    const int32_t c0 = clampi(t.col, 0, w - 1), c1 = clampi(t.col + 1, 0, w - 1);
    const int32_t r0 = clampi(t.row, 0, h - 1), r1 = clampi(t.row + t.rowDir, 0, h - 1);
    const uint8_t* a = base + static_cast<int64_t>(r0) * pitch;
    const uint8_t* b = base + static_cast<int64_t>(r1) * pitch;
    const int32_t o0 = lumaOffset<Order>(c0), o1 = lumaOffset<Order>(c1);
    if (t.fy == 0)
        return blend4(a[o0], a[o1], a[o0], a[o1], t.fx, 0);
    return blend4(a[o0], a[o1], b[o0], b[o1], t.fx, t.fy);
}

// Sample with the clamping skipped for taps inside the region.
template <int Order>
inline uint8_t sampleTap(const uint8_t* base, int32_t pitch, int32_t w, int32_t h, const Tap& t)
{
    const int32_t r1 = t.row + t.rowDir;
    if (static_cast<uint32_t>(t.col) < static_cast<uint32_t>(w - 1) &&
        static_cast<uint32_t>(t.row) < static_cast<uint32_t>(h) && static_cast<uint32_t>(r1) < static_cast<uint32_t>(h)) {
        const uint8_t* a = base + static_cast<int64_t>(t.row) * pitch;
        const int32_t o0 = lumaOffset<Order>(t.col), o1 = lumaOffset<Order>(t.col + 1);
        if (t.fy == 0) {
            const int32_t p0 = a[o0];
            return static_cast<uint8_t>((p0 * 32768 + (a[o1] - p0) * t.fx) >> 15);
        }
        const uint8_t* b = base + static_cast<int64_t>(r1) * pitch;
        return blend4(a[o0], a[o1], b[o0], b[o1], t.fx, t.fy);
    }
    return sampleTapClamped<Order>(base, pitch, w, h, t);
}

} // namespace reshape_detail
