// Landmark step of the beautify engine: aligner runs, the 39-to-95 and
// 10-to-16 layouts, and the completion of the 95-slot layout.
#include "beauty_landmarks.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Slot of each of the 39 aligner points (points 25 and 29 also fill 87 and 91).
const int32_t kScatter39[39] = {0,  3,  6,  9,  12, 15, 18, 39, 41, 42, 43, 45, 47, 48, 49, 51, 53, 54, 55, 57,
                                59, 60, 61, 67, 70, 75, 77, 78, 79, 81, 83, 84, 85, 88, 89, 90, 92, 93, 94};

// Brows and nose in the frame of the eye corners: origin the mean of the four
// corners (slots 39, 45, 51, 57), x along the outer-corner line from slot 39
// to slot 57, y at right angles towards the mouth, unit the outer-corner
// distance. Left-side values; the right side mirrors x. Measured as medians
// over 4,799 labelled faces (tools/facetrain/aligner/measure_layout.py).
const double kBrowUpper[6][2] = {{-0.663, -0.182}, {-0.583, -0.231}, {-0.492, -0.253},
                                 {-0.396, -0.257}, {-0.300, -0.242}, {-0.208, -0.210}};
// The labels carry only the upper edge of a brow: the lower edge lies this far
// below it (a typical brow thickness for the outer-corner distance).
const double kBrowThickness = 0.08;
// Nose sides from the top of the bridge to the tip, at the measured heights of
// the bridge points; half-widths chosen to run inside the measured nose width
// (0.138 at the wings).
const double kNoseSide[4][2] = {{-0.060, 0.025}, {-0.070, 0.174}, {-0.080, 0.312}, {-0.110, 0.439}};
// Beside the point under the nose tip (measured).
const double kNoseBase[2] = {-0.077, 0.538};

int32_t roundToInt(double v) {
    if (!(v == v)) return 0;
    v = std::floor(v + 0.5);
    if (v > 1073741824.0) return 1073741824;
    if (v < -1073741824.0) return -1073741824;
    return static_cast<int32_t>(v);
}

struct Pt {
    double x, y;
};

Pt at(const LandmarkPoint* p, int32_t slot) { return {static_cast<double>(p[slot].x), static_cast<double>(p[slot].y)}; }

// Catmull-Rom point at t between b and c, with neighbours a and d.
Pt catmull(Pt a, Pt b, Pt c, Pt d, double t) {
    double t2 = t * t, t3 = t2 * t;
    auto f = [&](double pa, double pb, double pc, double pd) {
        return 0.5 * (2 * pb + (-pa + pc) * t + (2 * pa - 5 * pb + 4 * pc - pd) * t2 + (-pa + 3 * pb - 3 * pc + pd) * t3);
    };
    return {f(a.x, b.x, c.x, d.x), f(a.y, b.y, c.y, d.y)};
}

// Fills the missing slots of a curve given as an ordered slot list; `known`
// marks the filled ones. A closed curve wraps; an open one reflects its ends.
void fillCurve(LandmarkPoint* p, const int32_t* slots, const bool* known, int32_t n, bool closed) {
    int32_t idx[32];
    int32_t m = 0;
    for (int32_t i = 0; i < n; ++i)
        if (known[i]) idx[m++] = i;
    if (m < 2) return;
    auto knownPt = [&](int32_t j) -> Pt {
        if (closed) return at(p, slots[idx[((j % m) + m) % m]]);
        if (j < 0) {  // reflect the first known point over its neighbour
            Pt a = at(p, slots[idx[0]]), b = at(p, slots[idx[1]]);
            return {2 * a.x - b.x, 2 * a.y - b.y};
        }
        if (j >= m) {
            Pt a = at(p, slots[idx[m - 1]]), b = at(p, slots[idx[m - 2]]);
            return {2 * a.x - b.x, 2 * a.y - b.y};
        }
        return at(p, slots[idx[j]]);
    };
    const int32_t gaps = closed ? m : m - 1;
    for (int32_t g = 0; g < gaps; ++g) {
        int32_t from = idx[g];
        int32_t to = g + 1 < m ? idx[g + 1] : idx[0] + n;
        int32_t missing = to - from - 1;
        if (missing <= 0) continue;
        Pt a = knownPt(g - 1), b = knownPt(g), c = knownPt(g + 1), d = knownPt(g + 2);
        for (int32_t k = 1; k <= missing; ++k) {
            Pt q = catmull(a, b, c, d, static_cast<double>(k) / (missing + 1));
            int32_t s = slots[(from + k) % n];
            p[s].x = roundToInt(q.x);
            p[s].y = roundToInt(q.y);
        }
    }
}

void fillSlotsFrom(LandmarkPoint* p, const int32_t* slots, int32_t n, const bool* filled, bool closed) {
    bool known[32];
    for (int32_t i = 0; i < n; ++i) known[i] = filled[slots[i]];
    fillCurve(p, slots, known, n, closed);
}

void clampSlots(LandmarkPoint* p, int32_t n, int32_t width, int32_t height) {
    for (int32_t i = 0; i < n; ++i) {
        p[i].x = p[i].x < width ? (p[i].x > 0 ? p[i].x : 0) : (width > 1 ? width - 1 : 0);
        p[i].y = p[i].y < height ? (p[i].y > 0 ? p[i].y : 0) : (height > 1 ? height - 1 : 0);
    }
}

int32_t limitAxis(int32_t v, int32_t n) {
    if (v < 0) return 0;
    if (v >= n - 1) return n - 2;
    return v;
}

void scatter39(const LandmarkPoint* in, LandmarkPoint* set) {
    for (int32_t i = 0; i < 39; ++i) set[kScatter39[i]] = in[i];
    set[87] = in[25];
    set[91] = in[29];
}

void scatter10(const LandmarkPoint* P, LandmarkPoint* set, int32_t width, int32_t height) {
    set[0] = P[0];
    set[3] = P[1];
    set[4] = P[2];
    set[7] = P[3];
    set[8] = P[6];
    set[9] = P[7];
    set[10] = P[8];
    set[11] = P[9];
    set[12].x = (P[0].x + P[6].x) / 2 + (P[0].y - P[6].y) / 4;
    set[12].y = (P[0].y + P[6].y) / 2 - (P[0].x - P[6].x) / 4;
    set[13].x = (P[3].x + P[8].x) / 2 - (P[3].y - P[8].y) / 4;
    set[13].y = (P[3].y + P[8].y) / 2 + (P[3].x - P[8].x) / 4;
    set[14].x = 2 * P[9].x - P[7].x;
    set[14].y = 2 * P[9].y - P[7].y;
    for (int32_t s = 12; s <= 14; ++s) {
        set[s].x = limitAxis(set[s].x, width);
        set[s].y = limitAxis(set[s].y, height);
    }
    set[15].x = (P[4].x + P[5].x) / 2;
    set[15].y = (P[4].y + P[5].y) / 2;
}

// The aligner points a laid-out set came from (the inverse of the scatters),
// to seed a refining alignment.
void gather39(const LandmarkPoint* set, LandmarkPoint* out) {
    for (int32_t i = 0; i < 39; ++i) out[i] = set[kScatter39[i]];
}

void gather10(const LandmarkPoint* set, LandmarkPoint* P) {
    P[0] = set[0];
    P[1] = set[3];
    P[2] = set[4];
    P[3] = set[7];
    P[4] = P[5] = set[15];
    P[6] = set[8];
    P[7] = set[9];
    P[8] = set[10];
    P[9] = set[11];
}

const int32_t kMirrorPairs[][2] = {
    {0, 18},  {1, 17},  {2, 16},  {3, 15},  {4, 14},  {5, 13},  {6, 12},  {7, 11},  {8, 10},  {19, 34}, {20, 33},
    {21, 32}, {22, 31}, {23, 30}, {24, 29}, {25, 38}, {26, 37}, {27, 36}, {28, 35}, {39, 57}, {40, 56}, {41, 55},
    {42, 54}, {43, 53}, {44, 52}, {45, 51}, {46, 62}, {47, 61}, {48, 60}, {49, 59}, {50, 58}, {63, 74}, {64, 73},
    {65, 72}, {66, 71}, {67, 70}, {68, 69}, {75, 81}, {76, 80}, {77, 79}, {82, 86}, {83, 85}, {87, 91}, {88, 90},
    {92, 94}};

}  // namespace

void beautyCompleteLandmarks(LandmarkPoint* p) {
    if (!p) return;
    bool filled[LANDMARK_SLOTS] = {false};
    for (int32_t i = 0; i < 39; ++i) filled[kScatter39[i]] = true;
    filled[87] = filled[91] = true;

    // Jaw: an open curve through the seven contour points.
    int32_t jaw[19];
    for (int32_t i = 0; i < 19; ++i) jaw[i] = i;
    fillSlotsFrom(p, jaw, 19, filled, false);
    // Lids: each eye is a loop, upper lid then lower lid.
    int32_t eye[12];
    for (int32_t i = 0; i < 12; ++i) eye[i] = 39 + i;
    fillSlotsFrom(p, eye, 12, filled, true);
    for (int32_t i = 0; i < 12; ++i) eye[i] = 51 + i;
    fillSlotsFrom(p, eye, 12, filled, true);
    // Outer lips: one loop, upper lip left to right, lower lip right to left.
    int32_t lips[12];
    for (int32_t i = 0; i < 12; ++i) lips[i] = 75 + i;
    fillSlotsFrom(p, lips, 12, filled, true);

    // Brows and nose in the frame of the eye corners.
    Pt lo = at(p, 39), li = at(p, 45), ri = at(p, 51), ro = at(p, 57);
    Pt o = {(lo.x + li.x + ri.x + ro.x) / 4, (lo.y + li.y + ri.y + ro.y) / 4};
    double dx = ro.x - lo.x, dy = ro.y - lo.y;
    double d = std::sqrt(dx * dx + dy * dy);
    double ux = 1.0, uy = 0.0;
    if (d >= 1.0) {
        ux = dx / d;
        uy = dy / d;
    } else {
        d = 1.0;
    }
    const double vx = -uy, vy = ux;
    auto place = [&](int32_t slot, double fx, double fy) {
        p[slot].x = roundToInt(o.x + d * (fx * ux + fy * vx));
        p[slot].y = roundToInt(o.y + d * (fx * uy + fy * vy));
    };
    for (int32_t k = 0; k < 6; ++k) {
        place(19 + k, kBrowUpper[k][0], kBrowUpper[k][1]);   // left: outer 19 to inner 24
        place(34 - k, -kBrowUpper[k][0], kBrowUpper[k][1]);  // right: inner 29 to outer 34
    }
    for (int32_t k = 0; k < 4; ++k) {
        // Lower edges run back from the inner end: left 25..28, right 35..38 from the outer end.
        const double* u = kBrowUpper[4 - k];
        place(25 + k, u[0], u[1] + kBrowThickness);
        place(38 - k, -u[0], u[1] + kBrowThickness);
    }
    for (int32_t k = 0; k < 4; ++k) {
        place(63 + k, kNoseSide[k][0], kNoseSide[k][1]);
        place(74 - k, -kNoseSide[k][0], kNoseSide[k][1]);
    }
    place(68, kNoseBase[0], kNoseBase[1]);
    place(69, -kNoseBase[0], kNoseBase[1]);
}

int32_t beautyAlignLandmarks(memCtx ctx, const int32_t* trackingImage, OffscreenImage* image, FaceBox* boxes,
                             int32_t* orientation, int32_t count, LandmarkAligner** aligner, LandmarkPoint* saved,
                             LandmarkRef* sets, int32_t track, int32_t mirror, int32_t mirrorAxis, int32_t angle,
                             int32_t dx, int32_t dy) {
    LandmarkPoint local[2 * 39];
    std::memset(local, 0, sizeof local);
    if (!image || !boxes || count < 1 || count > 2 || !orientation || !aligner || !sets || !saved)
        return ENGINE_ERR_NULL_ARG;
    FaceBox converted[2];
    int32_t codes[2];
    for (int32_t i = 0; i < count; ++i) {
        if (orientation[i] < 1 || orientation[i] > 4) return ENGINE_ERR_ORIENTATION;
        // Width and height must be ints: a box wider than the int range is no box.
        const int64_t bw = int64_t(boxes[i].right) - boxes[i].left;
        const int64_t bh = int64_t(boxes[i].bottom) - boxes[i].top;
        if (bw < INT32_MIN || bw > INT32_MAX || bh < INT32_MIN || bh > INT32_MAX) return ENGINE_ERR_NULL_ARG;
        converted[i].left = boxes[i].left;
        converted[i].top = boxes[i].top;
        converted[i].right = static_cast<int32_t>(bw);   // width
        converted[i].bottom = static_cast<int32_t>(bh);  // height
        codes[i] = orientation[i];
        if (sets[i].count != 16 && sets[i].count != 95) return ENGINE_ERR_LANDMARK_LAYOUT;
        if (!sets[i].points) return ENGINE_ERR_NULL_ARG;
    }
    const int32_t use39 = sets[0].count == 95 ? 1 : 0;
    const int32_t K = use39 ? 39 : 10;
    LandmarkImage li;
    li.format = image->format;
    li.data = image->plane[0];
    li.width = image->width;
    li.height = image->height;
    li.pitch = image->pitch[0];
    if (!*aligner) {
        *aligner = lmCreate(ctx);
        // Without an aligner no face can be laid out: the step fails as a whole.
        if (!*aligner) return ENGINE_ERR_NO_MEMORY;
    }
    FaceBoxList list;
    list.boxes = converted;
    list.count = count;
    list.codes = codes;

    const int32_t tw = trackingImage ? trackingImage[1] : 0;
    const int32_t th = trackingImage ? trackingImage[2] : 0;
    const bool noTrackingImage = !trackingImage || trackingImage[0] == 0 || tw == 0 || th == 0;
    if (track) {
        int32_t r = lmAlignFaces(ctx, *aligner, &li, &list, LM_MODE_TRACK, use39, local);
        if (r != 0) return r;
    } else if (noTrackingImage || angle < 0) {
        int32_t r = lmAlignFaces(ctx, *aligner, &li, &list, LM_MODE_FRESH, use39, local);
        if (r != 0) return r;
        r = lmAlignFaces(ctx, *aligner, &li, &list, LM_MODE_SEEDED, use39, local);
        if (r != 0) return r;
        lmDestroy(ctx, aligner);
    } else {
        // Given points: carry each set over to a turned, scaled, shifted or
        // mirrored copy of the tracking image, then refine from it.
        // The turn is chosen by the angle's range; every angle above 314
        // counts as unturned, however large.
        int32_t A, B, s, c, ndx, ndy;
        const int32_t a = angle;
        if (a <= 44 || a > 314) {
            A = th; B = tw; s = 0; c = 1; ndx = dx; ndy = dy;
        } else if (a <= 134) {
            A = tw; B = -th; s = 1; c = 0; ndx = -dy; ndy = dx;
        } else if (a <= 224) {
            A = -th; B = -tw; s = 0; c = -1; ndx = -dx; ndy = -dy;
        } else {
            A = -tw; B = th; s = -1; c = 0; ndx = dy; ndy = -dx;
        }
        const int64_t absA = std::llabs(static_cast<int64_t>(A)), absB = std::llabs(static_cast<int64_t>(B));
        if (absA == 0 || absB == 0) return ENGINE_ERR_SIZE;
        int64_t W = image->width, H = image->height;
        if (W * absA > H * absB) {
            W = H * absB / absA;
            if (absA * W != H * absB) return ENGINE_ERR_SIZE;
        } else {
            H = W * absA / absB;
            if (H * absB != W * absA) return ENGINE_ERR_SIZE;
        }
        const float f = static_cast<float>(W) / static_cast<float>(absB);
        LandmarkPoint moved[2][LANDMARK_SLOTS];
        for (int32_t i = 0; i < count; ++i) {
            for (int32_t k = 0; k < LANDMARK_SLOTS; ++k) {
                const float x = static_cast<float>(sets[i].points[k].x - tw / 2);
                const float y = static_cast<float>(sets[i].points[k].y - th / 2);
                moved[i][k].x = roundToInt(std::trunc(f * (c * x) - f * (s * y))) + static_cast<int32_t>(W / 2);
                moved[i][k].y = roundToInt(std::trunc(f * (c * y) + f * (s * x))) + static_cast<int32_t>(H / 2);
            }
            if (mirror) {
                for (int32_t k = 0; k < LANDMARK_SLOTS; ++k) {
                    if (mirrorAxis == 0) moved[i][k].x = static_cast<int32_t>(W) - moved[i][k].x;
                    else moved[i][k].y = static_cast<int32_t>(H) - moved[i][k].y;
                }
                for (const auto& pr : kMirrorPairs) {
                    LandmarkPoint t = moved[i][pr[0]];
                    moved[i][pr[0]] = moved[i][pr[1]];
                    moved[i][pr[1]] = t;
                }
            }
            for (int32_t k = 0; k < LANDMARK_SLOTS; ++k) {
                moved[i][k].x += std::abs(ndx);
                moved[i][k].y += std::abs(ndy);
            }
            if (use39) gather39(moved[i], local + i * K);
            else gather10(moved[i], local + i * K);
        }
        bool any = false;
        for (int32_t i = 0; i < count; ++i) for (int32_t k = 0; k < K; ++k) any = any || local[i * K + k].x != 0 || local[i * K + k].y != 0;
        if (any) {
            int32_t r = lmAlignFaces(ctx, *aligner, &li, &list, LM_MODE_SEEDED, use39, local);
            if (r != 0) return r;
        }
        lmDestroy(ctx, aligner);
    }

    for (int32_t i = 0; i < count; ++i) {
        LandmarkPoint* set = sets[i].points;
        const int32_t n = sets[i].count;
        std::memcpy(saved, set, static_cast<size_t>(n) * sizeof(LandmarkPoint));
        std::memset(set, 0, static_cast<size_t>(n) * sizeof(LandmarkPoint));
        if (use39) {
            scatter39(local + i * K, set);
            if (n == LANDMARK_SLOTS) beautyCompleteLandmarks(set);
        } else {
            scatter10(local + i * K, set, image->width, image->height);
        }
        clampSlots(set, LANDMARK_SLOTS, image->width, image->height);
    }
    return ENGINE_OK;
}
