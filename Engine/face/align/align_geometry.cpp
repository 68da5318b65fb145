// Landmark aligner: shape geometry (frame and image coordinates, rotations,
// roll and yaw), similarity fits, temporal smoothing and work-plane rotation.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "align_internal.h"

void lmCopyPoints(float* dst, const float* src, int32_t K) {
    if (!dst || !src || K < 1 || dst == src) return;
    std::memmove(dst, src, static_cast<size_t>(K) * 2 * sizeof(float));
}

int32_t lmSubtractShape(float* a, const float* b, int32_t K) {
    if (!a || !b || K < 1) return 0;
    for (int32_t i = 0; i < 2 * K; ++i) a[i] -= b[i];
    return 1;
}

// scale is frame pixels per image pixel and has to be nonzero. With scale 0.5 and ox 30, frame x
// 100 becomes image x 230; lmImageToFrame undoes it as (230 - 30) * 0.5 = 100.
int32_t lmFrameToImage(const float* frame, float* image, int32_t K, int32_t ox, int32_t oy, float scale) {
    if (!frame || !image || K < 1) return 1;
    for (int32_t i = 0; i < K; ++i) {
        image[2 * i] = frame[2 * i] / scale + static_cast<float>(ox);
        image[2 * i + 1] = frame[2 * i + 1] / scale + static_cast<float>(oy);
    }
    return 0;
}

int32_t lmImageToFrame(const float* image, float* frame, int32_t K, int32_t ox, int32_t oy, float scale) {
    if (!frame || !image || K < 1) return 1;
    for (int32_t i = 0; i < K; ++i) {
        frame[2 * i] = (image[2 * i] - static_cast<float>(ox)) * scale;
        frame[2 * i + 1] = (image[2 * i + 1] - static_cast<float>(oy)) * scale;
    }
    return 0;
}

int32_t lmApplyAffine(float* out, const float* in, int32_t K, const LandmarkAffine* a) {
    if (!out || !in || !a || K < 1) return -1;
    const float* m = a->m;
    for (int32_t i = 0; i < K; ++i) {
        // Both coordinates are read before either is written, so out and in may be the same array.
        float x = in[2 * i], y = in[2 * i + 1];
        out[2 * i] = m[0] * x + m[1] * y + m[2];
        out[2 * i + 1] = m[3] * x + m[4] * y + m[5];
    }
    return 0;
}

// The offsets are chosen so that the centre (w / 2, h / 2) maps onto itself. A quarter turn (angle
// in radians) with w = h = 200 comes to x' = 200 - y, y' = x.
int32_t lmRotationMatrix(float angle, int32_t w, int32_t h, LandmarkAffine* out) {
    if (!out) return -1;
    float c = static_cast<float>(std::cos(static_cast<double>(angle)));
    float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    out->m[0] = c;
    out->m[1] = -s;
    out->m[2] = static_cast<float>(((-c) * w + h * s + w) * 0.5);
    out->m[3] = s;
    out->m[4] = c;
    out->m[5] = static_cast<float>(((-c) * h - w * s + h) * 0.5);
    return 0;
}

// 16.16 fixed point: 1.5 becomes 98304. NaN is tested first because the min and max would turn it
// into 1e15; the clamp keeps the cast within int64.
static int64_t q16(float v) {
    double d = static_cast<double>(v) * 65536.0;
    if (!(d == d)) return 0;
    d = std::max(-1e15, std::min(1e15, d));
    return static_cast<int64_t>(d);
}

// Walks dst and looks each pixel up in src, so a maps dst coordinates to src coordinates. m[3] and
// m[4] are not read but taken as -m[1] and m[0], as lmRotationMatrix builds them; a matrix with
// shear or unequal scales does not fit here. dst and src need separate blocks.
int32_t lmWarpRotate(LandmarkPlane* dst, const LandmarkPlane* src, const LandmarkAffine* a) {
    if (!dst || !src || !a || !dst->data || !src->data || dst->width != src->width || dst->height != src->height ||
        dst->sampleBytes != 1 || src->sampleBytes != 1)
        return -1;
    const int32_t w = src->width, h = src->height;
    const uint8_t* p = static_cast<const uint8_t*>(src->data);
    uint8_t* out = static_cast<uint8_t*>(dst->data);
    const int64_t A = q16(a->m[0]);
    const int64_t B = q16(-a->m[1]);
    const int64_t m2 = q16(a->m[2]), m5 = q16(a->m[5]);
    for (int32_t y = 0; y < h; ++y) {
        int64_t sx = m2 - y * B;
        int64_t sy = m5 + y * A;
        for (int32_t x = 0; x < w; ++x, sx += A, sy += B) {
            int64_t ix = sx >> 16, iy = sy >> 16;
            uint32_t v = 0;
            // The right and lower neighbours are read too, so the last source column and row
            // cannot start a cell. Positions outside give 0, and even an identity matrix leaves
            // the last column and row of dst at 0.
            if (ix >= 0 && ix < w - 1 && iy >= 0 && iy < h - 1) {
                // Bilinear weights out of 4096: the left/upper neighbour gets
                // 4096 minus the fraction, so a whole-pixel position copies it.
                uint32_t wx = static_cast<uint32_t>((65536 - (sx - (ix << 16))) >> 4);
                uint32_t wy = static_cast<uint32_t>((65536 - (sy - (iy << 16))) >> 4);
                const uint8_t* r0 = p + iy * w + ix;
                const uint8_t* r1 = r0 + w;
                uint32_t top = wx * r0[0] + (4096 - wx) * r0[1];
                uint32_t bottom = wx * r1[0] + (4096 - wx) * r1[1];
                // Two weights out of 4096 multiply to 2^24, hence the shift. The largest sum, 255
                // * 4096 * 4096 = 4278190080, still fits in 32 unsigned bits; finer weights would
                // overflow.
                v = (top * wy + bottom * (4096 - wy)) >> 24;
            }
            out[y * w + x] = static_cast<uint8_t>(v);
        }
    }
    return 0;
}

// Code 2 is a clockwise quarter turn (the bottom left sample goes to the top left), 3 a
// counterclockwise one, 4 a half turn. Other codes leave dst untouched, and the result is 0 either
// way. dst and src need separate blocks.
int32_t lmRotateImage(LandmarkPlane* dst, const LandmarkPlane* src, int32_t code) {
    if (!dst || !src || !dst->data || !src->data || src->width != src->height || dst->width != src->width ||
        dst->height != src->height || dst->sampleBytes != 1 || src->sampleBytes != 1)
        return 0;
    const int32_t n = src->width;
    const uint8_t* s = static_cast<const uint8_t*>(src->data);
    uint8_t* d = static_cast<uint8_t*>(dst->data);
    if (code == 4) {
        for (int32_t i = 0; i < n * n; ++i) d[i] = s[n * n - 1 - i];
    } else if (code == 2) {
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c) d[r * n + c] = s[(n - 1 - c) * n + r];
    } else if (code == 3) {
        for (int32_t r = 0; r < n; ++r)
            for (int32_t c = 0; c < n; ++c) d[r * n + c] = s[c * n + (n - 1 - r)];
    }
    return 0;
}

// Modes 2 and 3 turn the opposite way to the same codes of lmRotateImage, so they take points of a
// turned plane back. With W 640 and H 480, (100, 50) becomes (50, 540) in mode 2, (430, 100) in
// mode 3 and (540, 430) in mode 4. Another mode writes nothing to dst.
int32_t lmRotatePoints(float* dst, const float* src, int32_t K, int32_t W, int32_t H, int32_t mode) {
    if (!dst || !src || K < 1) return 5;
    const float fw = static_cast<float>(W), fh = static_cast<float>(H);
    for (int32_t i = 0; i < K; ++i) {
        float x = src[2 * i], y = src[2 * i + 1];
        switch (mode) {
        case 2: dst[2 * i] = y; dst[2 * i + 1] = fw - x; break;
        case 4: dst[2 * i] = fw - x; dst[2 * i + 1] = fh - y; break;
        case 3: dst[2 * i] = fh - y; dst[2 * i + 1] = x; break;
        default: break;
        }
    }
    return 0;
}

int32_t lmShapeAngle(const float* shape, int32_t K, float* angle) {
    if (!angle) return -2;
    if (!shape || K < 1) {
        *angle = 0.0f;
        return -1;
    }
    int32_t a = 0, b = 0, n = 0;
    if (K == 39) {
        a = 7; b = 15; n = 8;
    } else if (K == 10) {
        a = 0; b = 2; n = 2;
    }
    if (n == 0) {
        *angle = 0.0f;
        return 0;
    }
    // Plain sums are enough: both groups have n points, and atan2 depends only on the ratio of the
    // differences.
    float dx = 0.0f, dy = 0.0f, ax = 0.0f, ay = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        dx += shape[2 * (b + i)];
        dy += shape[2 * (b + i) + 1];
        ax += shape[2 * (a + i)];
        ay += shape[2 * (a + i) + 1];
    }
    *angle = static_cast<float>(std::atan2(static_cast<double>(dy - ay), static_cast<double>(dx - ax)));
    return 0;
}

float lmYawScore(const float* points, int32_t n) {
    if (!points || n < 1) return 0.0f;
    n = std::min<int32_t>(n, 24);
    float mx = 0.0f, my = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        mx += points[2 * i];
        my += points[2 * i + 1];
    }
    mx /= static_cast<float>(n);
    my /= static_cast<float>(n);
    float ss = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        float x = points[2 * i] - mx, y = points[2 * i + 1] - my;
        ss += x * x + y * y;
    }
    // Dividing the centred points by this norm makes the score independent of position and size,
    // though not of roll. Points that all coincide, or a NaN, fail the test below and score 0.
    float norm = std::sqrt(ss);
    if (!(norm > 0.0f)) return 0.0f;
    float score = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        float x = (points[2 * i] - mx) / norm, y = (points[2 * i + 1] - my) / norm;
        score += kLmYawWeights[2 * i] * x + kLmYawWeights[2 * i + 1] * y;
    }
    return score;
}

static int64_t round64(float v) {
    double d = std::trunc(static_cast<double>(v) + 0.5);
    if (!(d == d)) return 0;
    return static_cast<int64_t>(std::max(-1e6, std::min(1e6, d)));
}

// Solves the least squares fit in closed form from one pass of integer sums. Source (0, 0), (10,
// 0) and target (5, 5), (25, 5) give D = 100 and the result 2, 0, 5, 5: twice the size, no turn,
// shifted by 5.
void lmFitSimilarity(const float* target, const float* source, const float* weights, const int32_t* mask,
                     float out[4], int32_t first, int32_t last) {
    if (!out) return;
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (!target || !source || first < 0 || last < first) return;
    int64_t SAx = 0, SAy = 0, SBx = 0, SBy = 0, P = 0, Q = 0, R = 0, n = 0;
    for (int32_t i = first; i <= last; ++i) {
        if (mask && mask[i] == 0) continue;
        // Weights are cut to whole numbers, so 0.9 counts as 0 and drops the point.
        int64_t w = weights ? static_cast<int64_t>(weights[i]) : 1;
        int64_t ax = round64(target[2 * i]), ay = round64(target[2 * i + 1]);
        int64_t bx = round64(source[2 * i]), by = round64(source[2 * i + 1]);
        SAx += w * ax;
        SAy += w * ay;
        SBx += w * bx;
        SBy += w * by;
        P += w * (ax * bx + ay * by);
        Q += w * (ay * bx - ax * by);
        R += w * (bx * bx + by * by);
        n += w;
    }
    int64_t D = n * R - SBx * SBx - SBy * SBy;
    float fD = static_cast<float>(D);
    // D is 0 when no point was used or the used source points all coincide. The zeros set above
    // then stand for no fit, which lmShapeToBox recognises by the zero scale.
    if (static_cast<int64_t>(fD) == 0) return;
    out[0] = static_cast<float>(n * P - SAx * SBx - SAy * SBy) / fD;
    out[1] = static_cast<float>(n * Q + SAx * SBy - SAy * SBx) / fD;
    out[2] = static_cast<float>(SAx * R - P * SBx + SBy * Q) / fD;
    out[3] = static_cast<float>(R * SAy - SBy * P - Q * SBx) / fD;
}

// Fits the mean shape onto shape and scales a w by h frame by the result, giving x, y, width and
// height. The mapped corners supply only the centre; the size is w and h times the scale, so a
// rolled shape does not widen the box.
int32_t lmShapeToBox(const float* shape, const float* mean, int32_t K, int32_t w, int32_t h, int32_t box[4]) {
    if (!shape || !mean || !box || K <= 3 || w < 0 || h < 0) return -1;
    float f[4];
    lmFitSimilarity(shape, mean, nullptr, nullptr, f, 0, K - 1);
    float a = f[0], b = f[1];
    float norm = std::sqrt(a * a + b * b);
    if (!(norm >= 1e-5f)) return -1;
    const float corners[8] = {0.0f, 0.0f, 0.0f, static_cast<float>(w), static_cast<float>(w), 0.0f,
                              static_cast<float>(w), static_cast<float>(w)};
    float minx = 100000.0f, maxx = -100000.0f, miny = 100000.0f, maxy = -100000.0f;
    for (int i = 0; i < 4; ++i) {
        float x = corners[2 * i], y = corners[2 * i + 1];
        float X = a * x - b * y + f[2], Y = b * x + a * y + f[3];
        minx = std::min(minx, X);
        maxx = std::max(maxx, X);
        miny = std::min(miny, Y);
        maxy = std::max(maxy, Y);
    }
    float s = 1.0f / norm;
    float width;
    // Scales within about 5 percent of 1 snap to 1, so small changes in the fit leave the box size
    // alone. With w 200, a norm of 1.02 gives width 200 and a norm of 1.5 gives 300.
    if (s > 0.95f && s < 1.05f) {
        s = 1.0f;
        width = static_cast<float>(w);
    } else {
        width = static_cast<float>(w) / s;
    }
    double bw = std::max(-1e9, std::min(1e9, static_cast<double>(width)));
    double bh = std::max(-1e9, std::min(1e9, static_cast<double>(static_cast<float>(h) / s)));
    int32_t boxW = static_cast<int32_t>(bw), boxH = static_cast<int32_t>(bh);
    double l = (static_cast<double>(minx) + maxx - boxW) * 0.5, t = (static_cast<double>(miny) + maxy - boxH) * 0.5;
    box[0] = static_cast<int32_t>(std::max(-1e9, std::min(1e9, l)));
    box[1] = static_cast<int32_t>(std::max(-1e9, std::min(1e9, t)));
    box[2] = boxW;
    box[3] = boxH;
    return 0;
}

// Fits x and y as separate weighted lines, so there is no rotation and the two scales may differ.
// Shape x 0, 10, 20, 30 against reference x 5, 14, 23, 32 with equal weights gives ax 0.9 and bx
// 5, and x 10 moves to 14.
int32_t lmRefitShape(float* shape, const float* reference, int32_t K, const int32_t* weights) {
    if (!shape || !reference || !weights || K < 4) return 1;
    float Sxx = 0, Sx = 0, Syy = 0, Sy = 0, Px = 0, Py = 0, Sxp = 0, Syp = 0, W = 0;
    for (int32_t i = 0; i < K; ++i) {
        if (weights[i] == 0) continue;
        float w = static_cast<float>(weights[i]);
        float x = shape[2 * i], y = shape[2 * i + 1], px = reference[2 * i], py = reference[2 * i + 1];
        Sxx += w * x * x;
        Sx += w * x;
        Syy += w * y * y;
        Sy += w * y;
        Px += w * px;
        Py += w * py;
        Sxp += w * x * px;
        Syp += w * y * py;
        W += w;
    }
    if (W == 0.0f) return 1;
    float dx = W * Sxx - Sx * Sx, dy = W * Syy - Sy * Sy;
    // A shape without spread along an axis cannot be fitted along it: that axis stays.
    bool fitX = dx != 0.0f, fitY = dy != 0.0f;
    float ax = fitX ? (W * Sxp - Sx * Px) / dx : 1.0f;
    float bx = fitX ? (Px - ax * Sx) / W : 0.0f;
    float ay = fitY ? (W * Syp - Sy * Py) / dy : 1.0f;
    float by = fitY ? (Py - ay * Sy) / W : 0.0f;
    for (int32_t i = 0; i < K; ++i) {
        if (weights[i] == 0) continue;
        // A fit that would enlarge an axis by 5 percent or more in x, or 15 percent in y, is not
        // applied to that axis; shrinking has no such limit.
        if (fitX && ax < 1.05f) shape[2 * i] = shape[2 * i] * ax + bx;
        if (fitY && ay < 1.15f) shape[2 * i + 1] = shape[2 * i + 1] * ay + by;
    }
    return 0;
}

static int32_t truncAbs(float v) {
    double d = std::trunc(static_cast<double>(v));
    if (!(d == d)) return 0;
    d = std::fabs(std::max(-1e9, std::min(1e9, d)));
    return static_cast<int32_t>(d);
}

// Blends by distance moved: below lo on both axes a point leans on its previous place, from there
// up to hi it takes the midpoint, and beyond hi the current place stands. For K 10 and s 6 a unit
// is 2, so a move of 3 gives the previous coordinate a weight of 1 - 0.2 * 3 / 2 = 0.7. out may be
// current but not previous, which the first copy would overwrite.
int32_t lmSmoothTemporal(const float* previous, const float* current, int32_t K, float* out, float s) {
    if (!previous || !current || !out || K < 1) return 0;
    if (!(s > 0.0f)) {
        if (out != current) lmCopyPoints(out, current, K);
        return 0;
    }
    // With 39 points only the first 7 are smoothed, on halved distances; the other 32 keep their
    // current places through the copy.
    const bool jawOnly = K == 39;
    const int32_t n = jawOnly ? 7 : K;
    const float hi = jawOnly ? 3.0f * s : s;
    const float lo = jawOnly ? 2.0f * s : 2.0f * s / 3.0f;
    const float unit = jawOnly ? s : s / 3.0f;
    if (out != current) lmCopyPoints(out, current, K);
    for (int32_t i = 0; i < n; ++i) {
        float px = previous[2 * i], py = previous[2 * i + 1], cx = current[2 * i], cy = current[2 * i + 1];
        // Fractions are cut off, so on a point below lo a move under one pixel counts as 0 and
        // keeps the previous coordinate whole.
        int32_t dx = truncAbs(px - cx), dy = truncAbs(py - cy);
        if (jawOnly) {
            dx >>= 1;
            dy >>= 1;
        }
        if (!(dx < hi && dy < hi)) continue;
        if (dx < lo && dy < lo) {
            float wx = static_cast<float>(1.0 - 0.2 * dx / unit);
            float wy = static_cast<float>(1.0 - 0.2 * dy / unit);
            out[2 * i] = px * wx + cx * (1.0f - wx);
            out[2 * i + 1] = py * wy + cy * (1.0f - wy);
        } else {
            out[2 * i] = (px + cx) * 0.5f;
            out[2 * i + 1] = (py + cy) * 0.5f;
        }
    }
    return 0;
}

int32_t lmFixMouth(float* shape, int32_t K) {
    if (!shape || K != 39) return 0;
    static const int32_t pairs[2][2] = {{33, 37}, {34, 36}};
    for (const auto& p : pairs) {
        // Of a pair in the wrong vertical order, the second point is moved onto the first, so the
        // two end up level instead of crossed.
        if (shape[2 * p[0] + 1] > shape[2 * p[1] + 1]) {
            shape[2 * p[1]] = shape[2 * p[0]];
            shape[2 * p[1] + 1] = shape[2 * p[0] + 1];
        }
    }
    return 0;
}

int32_t lmClampPoints(LandmarkPoint* points, int32_t K, int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) {
    if (!points || K < 1) return 1;
    for (int32_t i = 0; i < K; ++i) {
        // Both limits are inclusive, and the upper one is applied last, so it wins over the lower.
        points[i].x = std::min(xmax, std::max(points[i].x, xmin));
        points[i].y = std::min(ymax, std::max(points[i].y, ymin));
    }
    return 0;
}

int32_t lmPointsAny(const LandmarkPoint* points, int32_t K) {
    if (!points) return 0;
    for (int32_t i = 0; i < K; ++i)
        if (points[i].x != 0 || points[i].y != 0) return 1;
    return 0;
}
