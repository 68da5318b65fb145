// Blemish-removal benchmark: a synthetic 12 MP picture of smooth skin (a
// gentle gradient with noise) holding 15 faces whose eyes, brows and lips are
// drawn from hand-made 16-point landmark sets, and 200 dark and light dots of
// 3 to 15 pixels at known places. Our spot removal runs face by face; OpenCV's
// Telea inpainting on the same dot masks is the time peer.
//
// Goals (printed last):
//   spots_healed      dots whose mean differs from the clean skin by under 3 levels, of all dots
//   spots_protected   eye, brow and lip pixels changed (none allowed)
//   spots_time        our time / OpenCV inpaint's time
#include "engine_core.h"
#include "spots.h"

#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>
#include "bench_goal.h"

namespace {

// Cells of 800 x 1000 cut the picture into 5 columns and 3 rows, with one face in each.
const int kW = 4000, kH = 3000, kCellW = 800, kCellH = 1000, kScale = 2;

// The face template (box 280 x 300 at (60, 90)), scaled by kScale.
const LandmarkPoint kTemplate[16] = {{120, 190}, {170, 190}, {230, 190}, {280, 190}, {115, 165}, {175, 160},
                                     {225, 160}, {285, 165}, {160, 340}, {200, 326}, {240, 340}, {200, 358},
                                     {200, 280}, {70, 250},  {330, 250}, {200, 410}};

// The box holds left, top, right and bottom in picture pixels. Points 0 to 3 are the ends of the
// two eye lines, 4 to 7 those of the brows, and 8 to 11 place the lips.
struct Face {
    int box[4];
    LandmarkPoint pts[16];
};

struct Dot {
    int x, y, r, lift;
};

double segDist(double px, double py, LandmarkPoint a, LandmarkPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((px - a.x) * dx + (py - a.y) * dy) / (dx * dx + dy * dy);
    // Without the clamp the distance would be to the endless line through a and b, and the parts
    // would stretch past their ends.
    t = std::fmax(0.0, std::fmin(1.0, t));
    return std::hypot(a.x + t * dx - px, a.y + t * dy - py);
}

bool partAt(const Face& f, int x, int y)
{
    for (int e = 0; e < 2; ++e)
        if (segDist(x, y, f.pts[2 * e], f.pts[2 * e + 1]) < 7 * kScale)
            return true;
    for (int e = 0; e < 2; ++e)
        if (segDist(x, y, f.pts[4 + 2 * e], f.pts[5 + 2 * e]) < 4 * kScale)
            return true;
    // The centre takes x from points 8 and 10 and y from points 9 and 11: in template units (160 +
    // 240) / 2 = 200 and (326 + 358) / 2 = 342.
    const double cx = (f.pts[8].x + f.pts[10].x) / 2.0, cy = (f.pts[9].y + f.pts[11].y) / 2.0;
    const double rx = 40.0 * kScale, ry = 15.0 * kScale;
    return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) < 1;
}

int skinLuma(int x, int y)
{
    // The gradient restarts in each cell and the noise of -2 to 2 comes from the position alone,
    // so a pixel has the same value on every call. Values stay within 118 to 185, which leaves
    // room for a lift of 40 either way.
    return 120 + (x % kCellW) / 20 + (y % kCellH) / 40 + int((unsigned(x * 7919 + y * 104729) >> 3) % 5) - 2;
}

uint32_t lcg(uint32_t* s)
{
    *s = *s * 1664525u + 1013904223u;
    // The low bits of a generator with a power-of-two modulus repeat after short periods, so they
    // are dropped; the 24 bits left also fit an int without turning negative.
    return *s >> 8;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

} // namespace

int main()
{
    std::vector<Face> faces;
    for (int gy = 0; gy < kH / kCellH; ++gy)
        for (int gx = 0; gx < kW / kCellW; ++gx) {
            Face f;
            // Puts the face box at 160 to 720 across and 240 to 840 down in its cell. Even widened
            // by 40 pixels it stays inside the cell, which the lookup by cell further down relies
            // on.
            const int ox = gx * kCellW + 100 - 60 * kScale + 60, oy = gy * kCellH + 150 - 90 * kScale + 90;
            f.box[0] = ox + 60 * kScale;
            f.box[1] = oy + 90 * kScale;
            f.box[2] = ox + 340 * kScale;
            f.box[3] = oy + 390 * kScale;
            for (int i = 0; i < 16; ++i)
                f.pts[i] = {ox + kTemplate[i].x * kScale, oy + kTemplate[i].y * kScale};
            faces.push_back(f);
        }
    // Dots on the cheeks and forehead, away from the face parts, the nose and each other.
    std::vector<Dot> dots;
    uint32_t seed = 12345;
    // The cap on tries ends the loop when no more places are found, so later code uses dots.size()
    // instead of 200.
    for (int k = 0; dots.size() < 200 && k < 200000; ++k) {
        // The count of accepted dots picks the face, so a refused place is tried again on the same
        // face and the dots spread evenly.
        const Face& f = faces[dots.size() % faces.size()];
        const int cx = (f.box[0] + f.box[2]) / 2, cy = (f.box[1] + f.box[3]) / 2;
        const int x = cx + int(lcg(&seed) % 480) - 240, y = cy + int(lcg(&seed) % 560) - 300;
        const double ex = (x - cx) / 230.0, ey = (y - cy) / 290.0;
        if (ex * ex + ey * ey > 1 || y > f.pts[15].y - 60)
            continue;
        bool ok = std::hypot(x - f.pts[12].x, y - f.pts[12].y) > 90 && std::abs(y - f.pts[12].y) > 0;
        // Samples a 61 x 61 window every 5 pixels; the largest dot has a radius of 7, so bare skin
        // is left between it and the part.
        for (int dy = -30; dy <= 30 && ok; dy += 5)
            for (int dx = -30; dx <= 30 && ok; dx += 5)
                ok = !partAt(f, x + dx, y + dy);
        for (const Dot& d : dots)
            ok = ok && std::hypot(x - d.x, y - d.y) > 60;
        if (!ok)
            continue;
        // 7 and 13 share no factor, so 13 dots in a row take all sizes from 3 to 15: 3, 10, 4, 11
        // and so on. Halving then gives radii of 1 to 7.
        const int diameter = 3 + int(dots.size() * 7 % 13);
        dots.push_back({x, y, diameter / 2, dots.size() % 2 ? 40 : -40});
    }

    // The picture: I420, its clean luma kept for scoring.
    EngineImage img{};
    if (imageCreate(nullptr, &img, LAYOUT_I420, kW, kH) != ENGINE_OK || imageLayoutPlanes(&img) != ENGINE_OK) {
        std::fprintf(stderr, "cannot allocate the picture\n");
        return 1;
    }
    std::vector<uint8_t> clean(size_t(kW) * kH), original(size_t(kW) * kH);
    std::vector<uint8_t> isPart(size_t(kW) * kH, 0);
    for (const Face& f : faces)
        for (int y = f.box[1] - 40; y < f.box[3] + 40; ++y)
            for (int x = f.box[0] - 40; x < f.box[2] + 40; ++x)
                if (x >= 0 && y >= 0 && x < kW && y < kH && partAt(f, x, y))
                    isPart[size_t(y) * kW + x] = 1;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t i = size_t(y) * kW + x;
            int v = skinLuma(x, y);
            if (isPart[i]) {
                // Faces were added row by row, so the cell gives the index: a pixel at (1700,
                // 1200) is in row 1, column 2, which is face 1 * 5 + 2 = 7.
                const Face& f = faces[size_t((y / kCellH) * (kW / kCellW) + x / kCellW)];
                // Eyes get 40. Of the rest, what lies within 60 rows of point 9 gets 105; the
                // brows are over 300 rows above it and get 70.
                v = segDist(x, y, f.pts[0], f.pts[1]) < 7 * kScale || segDist(x, y, f.pts[2], f.pts[3]) < 7 * kScale
                        ? 40
                        : (partAt(f, x, y) && std::abs(y - f.pts[9].y) < 60 ? 105 : 70);
            }
            clean[i] = uint8_t(v);
        }
    original = clean;
    for (const Dot& d : dots)
        for (int y = d.y - d.r; y <= d.y + d.r; ++y)
            for (int x = d.x - d.r; x <= d.x + d.r; ++x)
                if ((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) <= d.r * d.r)
                    original[size_t(y) * kW + x] = uint8_t(std::clamp(int(clean[size_t(y) * kW + x]) + d.lift, 0, 255));
    // Spot removal writes over its input, so each run needs the dotted picture again. Rows are
    // copied one by one because the pitch may exceed the width.
    auto load = [&]() {
        for (int y = 0; y < kH; ++y)
            std::memcpy(img.plane[0] + size_t(y) * img.pitch[0], original.data() + size_t(y) * kW, size_t(kW));
        for (int y = 0; y < kH / 2; ++y) {
            std::memset(img.plane[1] + size_t(y) * img.pitch[1], 112, size_t(kW / 2));
            std::memset(img.plane[2] + size_t(y) * img.pitch[2], 150, size_t(kW / 2));
        }
    };
    // Skin mask at 1 / 32 (the beautify context's scale for 12 MP): an ellipse per face.
    const int s = 32;
    MaskPlane mask{};
    if (planeCreate(nullptr, &mask, kW / s, kH / s) != ENGINE_OK) {
        std::fprintf(stderr, "cannot allocate the mask\n");
        return 1;
    }
    planeFill(&mask, 0);
    for (const Face& f : faces) {
        // The ellipse is larger than the one the dots were drawn from, 300 x 380 against 230 x
        // 290, so each dot centre lies under the mask.
        const double cx = (f.box[0] + f.box[2]) / 2.0, cy = (f.box[1] + f.box[3]) / 2.0 + 20;
        for (int y = 0; y < mask.height; ++y)
            for (int x = 0; x < mask.width; ++x) {
                const double ex = (x * s - cx) / 300.0, ey = (y * s - cy) / 380.0;
                if (ex * ex + ey * ey < 1)
                    mask.data[y * mask.stride + x] = 230;
            }
    }
    mask.right = mask.width;
    mask.bottom = mask.height;

    // Ours: spot removal face by face, in place (best of three runs).
    double ours = 1e9;
    EngineStatus firstFailure = ENGINE_OK;
    for (int run = 0; run < 3; ++run) {
        load();
        const auto t0 = std::chrono::steady_clock::now();
        for (const Face& f : faces) {
            // The call gets a copy of the points, so the stored set stays the same for the next
            // run.
            LandmarkPoint pts[16];
            std::memcpy(pts, f.pts, sizeof(pts));
            LandmarkRef ref{pts, 16};
            const int32_t box[1][4] = {{f.box[0], f.box[1], f.box[2], f.box[3]}};
            const EngineStatus st = spotRemove(nullptr, &img, box, &mask, &img, &ref, 1);
            if (st != ENGINE_OK && firstFailure == ENGINE_OK)
                firstFailure = st;
        }
        ours = std::min(ours, seconds(std::chrono::steady_clock::now() - t0));
    }
    // Scores.
    int healed = 0, healedDark = 0, dark = 0;
    // The picture holds the third run's result. Differences are summed with their sign, so noise
    // largely cancels out, while a dot left alone keeps a mean of 40 or -40 and fails.
    for (const Dot& d : dots) {
        double diff = 0;
        int n = 0;
        for (int y = d.y - d.r; y <= d.y + d.r; ++y)
            for (int x = d.x - d.r; x <= d.x + d.r; ++x)
                if ((x - d.x) * (x - d.x) + (y - d.y) * (y - d.y) <= d.r * d.r) {
                    diff += int(img.plane[0][size_t(y) * img.pitch[0] + x]) - int(clean[size_t(y) * kW + x]);
                    ++n;
                }
        const bool ok = std::fabs(diff / std::max(n, 1)) < 3.0;
        healed += ok;
        dark += d.lift < 0;
        healedDark += ok && d.lift < 0;
    }
    long changed = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (isPart[size_t(y) * kW + x] &&
                img.plane[0][size_t(y) * img.pitch[0] + x] != original[size_t(y) * kW + x])
                ++changed;

    // Peer: OpenCV Telea inpainting of the same dots (masks one pixel wider), 3 channels.
    cv::Mat bgr(kH, kW, CV_8UC3), inMask(kH, kW, CV_8UC1, cv::Scalar(0)), out;
    for (int y = 0; y < kH; ++y) {
        uint8_t* row = bgr.ptr<uint8_t>(y);
        for (int x = 0; x < kW; ++x)
            row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = original[size_t(y) * kW + x];
    }
    for (const Dot& d : dots)
        cv::circle(inMask, cv::Point(d.x, d.y), d.r + 1, cv::Scalar(255), -1);
    double peer = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        // The result goes to a separate picture, so all three runs start from the same input
        // without a reload.
        cv::inpaint(bgr, inMask, out, 3, cv::INPAINT_TELEA);
        peer = std::min(peer, seconds(std::chrono::steady_clock::now() - t0));
    }

    std::printf("picture %dx%d, %zu faces, %zu dots (%d dark)\n", kW, kH, faces.size(), dots.size(), dark);
    std::printf("spot removal: %.1f ms in all, %.2f ms per face, first failure %d\n", ours * 1e3,
                ours * 1e3 / double(faces.size()), firstFailure);
    std::printf("dots healed: %d of %zu (dark %d of %d, light %d of %zu)\n", healed, dots.size(), healedDark, dark,
                healed - healedDark, dots.size() - size_t(dark));
    std::printf("opencv inpaint (Telea, radius 3): %.1f ms\n", peer * 1e3);
    benchGoal("spots_healed", double(healed), double(dots.size()), "target>=0.9");
    // The ratio field carries the raw pixel count, so one changed pixel misses the target.
    std::printf("goal spots_protected ratio=%ld target<=0\n", changed);
    benchGoal("spots_time", ours, peer, "target<=1");
    planeFree(nullptr, &mask);
    imageFree(nullptr, &img);
    return 0;
}
