// Shape, box and table helpers of the aligner that its alignment road does not
// use: centre and extent, mapped box corners, projections on shape bases, the
// 34-to-24-point reduction, a 39-point shape seeded from five points, interval
// look-up, and a checked regression entry.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "align_internal.h"

// Works on landmark shapes stored as x, y pairs and on int32_t planes in which regions are set to
// zero. The shape routines are independent of one another; lmShapeFrom5 relies on the mean shapes
// and the similarity fit of the aligner. The clearing routines form two groups: lmClearQuad draws
// its sides through lmClearSegment, while the threshold variants share clearAbove. They check the
// plane first and change it in place, clipping or skipping whatever lies outside.
int32_t lmShapeCentre(const float* shape, int32_t K, float out[4]) {
    if (!shape || !out || K < 4) return -1;
    float sx = 0.0f, sy = 0.0f;
    float minx = shape[0], maxx = shape[0], miny = shape[1], maxy = shape[1];
    for (int32_t i = 0; i < K; ++i) {
        const float x = shape[2 * i], y = shape[2 * i + 1];
        sx += x;
        sy += y;
        minx = std::min(minx, x);
        maxx = std::max(maxx, x);
        miny = std::min(miny, y);
        maxy = std::max(maxy, y);
    }
    // The first pair is the mean of the points, not the middle of their bounding box; the second
    // pair is the width and height of that box.
    out[0] = sx / static_cast<float>(K);
    out[1] = sy / static_cast<float>(K);
    out[2] = maxx - minx;
    out[3] = maxy - miny;
    return 0;
}

int32_t lmBoxCorners(const int32_t box[4], const LandmarkAffine* m, float out[8]) {
    if (!box || !m || !out) return -1;
    const double x0 = box[0], y0 = box[1];
    // The box is x, y, width, height. Adding in double avoids the overflow an int32_t sum could
    // have.
    const double x1 = x0 + box[2], y1 = y0 + box[3];
    const double cx[4] = {x0, x1, x0, x1}, cy[4] = {y0, y0, y1, y1};
    float px[4], py[4];
    for (int i = 0; i < 4; ++i) {
        px[i] = static_cast<float>(m->m[0] * cx[i] + m->m[1] * cy[i] + m->m[2]);
        py[i] = static_cast<float>(m->m[3] * cx[i] + m->m[4] * cy[i] + m->m[5]);
    }
    // Chosen in this order among the corners left: largest x, largest y,
    // smallest y; the last one remains. Written as smallest y, largest x,
    // largest y, remaining. Ties keep the earlier corner.
    bool used[4] = {false, false, false, false};
    // Each call scans the corners still free and marks the winner as used, so the order of the
    // calls below is part of the result. Under the identity, box {0, 0, 10, 5} gives right = 1,
    // bottom = 2, top = 0 and rest = 3, so the output is (0,0), (10,0), (0,5), (10,5).
    auto pick = [&](auto better) {
        int best = -1;
        for (int i = 0; i < 4; ++i)
            if (!used[i] && (best < 0 || better(i, best))) best = i;
        used[best] = true;
        return best;
    };
    const int right = pick([&](int i, int b) { return px[i] > px[b]; });
    const int bottom = pick([&](int i, int b) { return py[i] > py[b]; });
    const int top = pick([&](int i, int b) { return py[i] < py[b]; });
    // The predicate never prefers a candidate, so the first free index, here the only one, is
    // taken.
    const int rest = pick([](int, int) { return false; });
    const int order[4] = {top, right, bottom, rest};
    for (int k = 0; k < 4; ++k) {
        out[2 * k] = px[order[k]];
        out[2 * k + 1] = py[order[k]];
    }
    return 0;
}

// Each output is the plain dot product of the shape with one basis vector; no mean is subtracted
// here. The basis holds 2 * pairs vectors of 2 * K floats back to back, and out needs room for 2 *
// pairs values.
int32_t lmProjectShape(const float* shape, int32_t K, const float* basis, int32_t pairs, float* out) {
    if (!shape || !basis || !out || K < 1 || pairs < 1) return -1;
    const size_t len = 2 * static_cast<size_t>(K);
    for (int32_t v = 0; v < 2 * pairs; ++v) {
        const float* b = basis + static_cast<size_t>(v) * len;
        float dot = 0.0f;
        for (size_t i = 0; i < len; ++i) dot += shape[i] * b[i];
        out[v] = dot;
    }
    return 0;
}

int32_t lmConvertShape(const float* in, int32_t K, float* out) {
    if (!in || !out) return -1;
    if (K == 24) {
        std::memmove(out, in, 48 * sizeof(float));
        return 0;
    }
    if (K != 34) return -1;
    // Points 0 to 16 keep every second one, and of the rest only 26 and 30 are dropped: 9 + 15 =
    // 24 points.
    static const int8_t kKeep[24] = {0,  2,  4,  6,  8,  10, 12, 14, 16, 17, 18, 19,
                                     20, 21, 22, 23, 24, 25, 27, 28, 29, 31, 32, 33};
    // Gathering into a local array first lets out overlap in, as memmove does for the 24-point
    // case.
    float tmp[48];
    for (int i = 0; i < 24; ++i) {
        tmp[2 * i] = in[2 * kKeep[i]];
        tmp[2 * i + 1] = in[2 * kKeep[i] + 1];
    }
    std::memcpy(out, tmp, sizeof(tmp));
    return 0;
}

// Uses only the first five points, which must be in the order of kLmMean5. The similarity that
// carries the five mean points onto them is then applied to the 39 mean points.
int32_t lmShapeFrom5(const LandmarkPoint* shape, int32_t K, LandmarkPoint out[39]) {
    if (!shape || !out || K < 5) return -1;
    float target[10];
    for (int i = 0; i < 5; ++i) {
        target[2 * i] = static_cast<float>(shape[i].x);
        target[2 * i + 1] = static_cast<float>(shape[i].y);
    }
    static const float kOnes[5] = {1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    static const int32_t kAll[5] = {1, 1, 1, 1, 1};
    float f[4];
    lmFitSimilarity(target, kLmMean5, kOnes, kAll, f, 0, 4);
    // Four zero coefficients count as a failed fit; they would put all 39 points at the origin.
    if (f[0] == 0.0f && f[1] == 0.0f && f[2] == 0.0f && f[3] == 0.0f) return -1;
    for (int i = 0; i < 39; ++i) {
        const double x = kLmMean39[2 * i], y = kLmMean39[2 * i + 1];
        const double X = static_cast<double>(f[0]) * x - static_cast<double>(f[1]) * y + f[2];
        const double Y = static_cast<double>(f[1]) * x + static_cast<double>(f[0]) * y + f[3];
        // Rounds halves upward, so 2.5 becomes 3 and -2.5 becomes -2. The clamp to one billion
        // comes first because converting a double outside the int32_t range is undefined.
        out[i].x = static_cast<int32_t>(std::floor(std::max(-1e9, std::min(1e9, X)) + 0.5));
        out[i].y = static_cast<int32_t>(std::floor(std::max(-1e9, std::min(1e9, Y)) + 0.5));
    }
    return 0;
}

// Table entries are on a doubled scale and must ascend. With {0, 10, 20}, v = 7 is compared as 14
// and gives 1, while v = 10 compares as 20 and gives 2, the last index, which also takes
// everything beyond. Values below the table give -1, bad arguments -2.
int32_t lmFindInterval(int32_t v, const int32_t* table, int32_t n) {
    if (!table || n < 1) return -2;
    const int64_t v2 = 2 * static_cast<int64_t>(v);
    if (v2 < table[0]) return -1;
    for (int32_t i = 0; i + 1 < n; ++i)
        if (table[i] <= v2 && v2 < table[i + 1]) return i;
    return n - 1;
}

int32_t lmRegressChecked(const int16_t* W, const int32_t* f, int32_t* out, int32_t rows, int32_t cols,
                         int32_t fcols) {
    if (!W || !f || !out || rows < 1 || cols < 1 || fcols < 1) return -1;
    lmRegress(W, f, out, rows, cols, fcols);
    return 0;
}

int32_t lmPatchRect(float x, float y, int32_t patch, const LandmarkPlane* plane, int32_t rect[4]) {
    if (!plane || !rect || plane->width < 1 || plane->height < 1) return 0;
    // The comparisons are written negated so that a NaN coordinate fails them and is refused too.
    if (!(x >= 0.0f) || !(y >= 0.0f) || !(x <= static_cast<float>(plane->width - 1)) ||
        !(y <= static_cast<float>(plane->height - 1)))
        return 0;
    // For patch 15 the reach is 6, so x = 20.7 starts the rectangle at column 14. Near the left or
    // top edge the start can be negative, as only the centre is tested against the plane. The
    // return value is 1 for success and 0 for refusal.
    const int32_t reach = patch / 2 - 1;
    rect[0] = static_cast<int32_t>(x - static_cast<float>(reach));
    rect[1] = static_cast<int32_t>(y - static_cast<float>(reach));
    rect[2] = patch;
    rect[3] = patch;
    return 1;
}

// --- clearing bands and areas of i32 planes ------------------------------------------

static bool plane32Ok(const LandmarkPlane* p) {
    return p && p->data && p->width > 0 && p->height > 0 && p->sampleBytes == 4 &&
           static_cast<int64_t>(p->width) * p->height <= p->capacity;
}

int32_t lmClearSegment(LandmarkPlane* plane, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!plane32Ok(plane)) return -1;
    int32_t* d = static_cast<int32_t*>(plane->data);
    const int64_t w = plane->width, h = plane->height;
    const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
    // Steps along the longer axis so that the band has no gaps. The flat case also takes a single
    // point, where dx and dy are both 0.
    if ((dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy)) {
        // Flat: a band of rows y-2..y+4 under each column of the segment.
        const int64_t a = std::min<int64_t>(x0, x1), b = std::max<int64_t>(x0, x1);
        for (int64_t x = std::max<int64_t>(a, 0); x <= std::min<int64_t>(b, w - 1); ++x) {
            // Interpolates from the first endpoint with truncation: from (0,0) to (4,2), x = 3
            // gives y = 1. The test on dx avoids dividing by zero for a single point.
            const int64_t y = dx == 0 ? y0 : y0 + (x - x0) * dy / dx;
            // A band that does not fit completely is skipped for this column, not clipped, so
            // samples near the top and bottom edges can survive.
            if (y - 2 < 0 || y + 4 > h - 1) continue;
            for (int64_t r = y - 2; r <= y + 4; ++r) d[r * w + x] = 0;
        }
    } else {
        // Steep: a band of columns x-2..x+4 beside each row of the segment.
        const int64_t a = std::min<int64_t>(y0, y1), b = std::max<int64_t>(y0, y1);
        for (int64_t y = std::max<int64_t>(a, 0); y <= std::min<int64_t>(b, h - 1); ++y) {
            // Here dy cannot be 0, because its magnitude is strictly larger than that of dx.
            const int64_t x = x0 + (y - y0) * dx / dy;
            if (x - 2 < 0 || x + 4 > w - 1) continue;
            for (int64_t c = x - 2; c <= x + 4; ++c) d[y * w + c] = 0;
        }
    }
    return 0;
}

int32_t lmClearQuad(LandmarkPlane* plane, const int32_t corners[8]) {
    if (!plane32Ok(plane) || !corners) return -1;
    for (int i = 0; i < 4; ++i) {
        // The mask wraps 3 back to 0, so the last side closes the outline. Only bands along the
        // sides are cleared, the interior is not filled.
        const int j = (i + 1) & 3;
        lmClearSegment(plane, corners[2 * i], corners[2 * i + 1], corners[2 * j], corners[2 * j + 1]);
    }
    return 0;
}

// Zeroes the samples above `limit` in columns x0..x1 and rows y0..y1 (clipped).
static void clearAbove(LandmarkPlane* p, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int32_t limit) {
    int32_t* d = static_cast<int32_t*>(p->data);
    // After clipping, a reversed range or one wholly outside has its upper bound below its lower
    // one, and the loops do nothing.
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, p->width - 1);
    y1 = std::min<int64_t>(y1, p->height - 1);
    for (int64_t y = y0; y <= y1; ++y)
        for (int64_t x = x0; x <= x1; ++x)
            if (d[y * p->width + x] > limit) d[y * p->width + x] = 0;
}

int32_t lmClearAbove40(LandmarkPlane* plane, int32_t row) {
    if (!plane32Ok(plane)) return -1;
    clearAbove(plane, 0, row, plane->width - 1, plane->height - 1, 40);
    return 0;
}

int32_t lmClearColumns25(LandmarkPlane* plane, int32_t x0, int32_t x1) {
    if (!plane32Ok(plane)) return -1;
    clearAbove(plane, x0, 0, x1, plane->height - 1, 25);
    return 0;
}

int32_t lmClearRect25(LandmarkPlane* plane, const int32_t rect[4]) {
    if (!plane32Ok(plane) || !rect || rect[2] < 1 || rect[3] < 1) return -1;
    // The bounds are inclusive, hence the -1: start 10 with width 5 covers columns 10 to 14.
    // Widening first keeps the sum from overflowing.
    clearAbove(plane, rect[0], rect[1], static_cast<int64_t>(rect[0]) + rect[2] - 1,
               static_cast<int64_t>(rect[1]) + rect[3] - 1, 25);
    return 0;
}
