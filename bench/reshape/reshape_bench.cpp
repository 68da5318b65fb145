// Face-part edit speed on 12-megapixel images (4000 x 3000): eye enlargement
// and face narrowing at strength 50, in YUY2, I420 and NV12, against OpenCV's
// bilinear remap of displacement fields of the same sizes (the eye regions,
// the face region) on one thread. The NV12 narrowing also runs on one worker
// and on four.
// Last lines: one goal per line, `goal NAME ratio=R target...`.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "reshape.h"
#include "reshape_private.h"

#include "bench_goal.h"
#include "bench_timing.h"

using Clock = std::chrono::steady_clock;

namespace {

// The three sizes drive every plane, view and face box below. Both dimensions are even, so halving
// them for subsampled chroma loses no column or row. kRuns is the repeat count that bestOf hands
// to the timer.
constexpr int kW = 4000, kH = 3000, kRuns = 7;

// Owns the pixels of one test image. The format code decides how many of the three planes are
// filled: one for 0x501, three for 0x601, two for anything else. An unused plane stays an empty
// vector with pitch 0, and view() relies on that.
struct Image {
    uint32_t format;
    std::vector<uint8_t> p[3];
    int pitch[3] = {0, 0, 0};
    Image(uint32_t f) : format(f)
    {
        if (f == 0x501) {
            // Packed 4:2:2 takes two bytes per pixel, so a row is 8000 bytes and the single plane
            // 24,000,000.
            pitch[0] = 2 * kW;
            p[0].resize(static_cast<size_t>(pitch[0]) * kH);
        } else if (f == 0x601) {
            pitch[0] = kW;
            pitch[1] = pitch[2] = kW / 2;
            p[0].resize(static_cast<size_t>(kW) * kH);
            p[1].resize(static_cast<size_t>(kW / 2) * (kH / 2));
            p[2].resize(p[1].size());
        } else {
            // Interleaved chroma has half as many samples across but two bytes for each, so its
            // rows are as long as the luma rows. Only the row count halves: 4000 x 1500 bytes.
            pitch[0] = pitch[1] = kW;
            p[0].resize(static_cast<size_t>(kW) * kH);
            p[1].resize(static_cast<size_t>(kW) * (kH / 2));
        }
        // The fixed seed gives the same pixels on every run. The shift keeps the top five bits, 0
        // to 31, so each byte, chroma included, lies between 96 and 127.
        uint32_t seed = 1;
        for (auto& v : p)
            for (auto& b : v) {
                seed = seed * 1664525u + 1013904223u;
                b = static_cast<uint8_t>(96 + (seed >> 27));
            }
    }
    // The result borrows the vectors' storage, so the Image must outlive it and its planes must
    // not be resized meanwhile. Planes the format doesn't use are passed as null.
    OffscreenImage view()
    {
        OffscreenImage o;
        std::memset(&o, 0, sizeof(o));
        o.format = format;
        o.width = kW;
        o.height = kH;
        for (int n = 0; n < 3; ++n) {
            o.plane[n] = p[n].empty() ? nullptr : p[n].data();
            o.pitch[n] = pitch[n];
        }
        return o;
    }
};

// A large upright face (eye distance about 720 pixels) in the image centre.
std::vector<LandmarkPoint> face95()
{
    const double s = 8.0, cx = kW / 2.0, cy = kH / 2.0;
    // All 95 points start at the image centre, (2000, 1500), and those not set below stay there.
    // Offsets are multiplied by 8: point 39 lands at (1640, 1340) and point 57 at (2360, 1340),
    // 720 pixels apart.
    std::vector<LandmarkPoint> L(95, LandmarkPoint{static_cast<int32_t>(cx), static_cast<int32_t>(cy)});
    auto set = [&](int i, double x, double y) {
        L[i] = {static_cast<int32_t>(cx + s * x), static_cast<int32_t>(cy + s * y)};
    };
    set(3, -65, 10); set(15, 65, 10); set(9, 0, 85);
    set(19, -50, -40); set(24, -10, -40); set(29, 10, -40); set(34, 50, -40);
    set(39, -45, -20); set(42, -30, -25); set(45, -15, -20); set(48, -30, -15);
    set(51, 15, -20); set(54, 30, -25); set(57, 45, -20); set(60, 30, -15);
    set(67, -15, 20); set(70, 15, 20); set(75, -25, 45); set(78, 0, 38); set(81, 25, 45); set(84, 0, 55);
    return L;
}


// Everything inside f is timed, so set-up that shouldn't count has to be done before the call.
template <typename F>
double bestOf(F f)
{
    return benchBestSeconds(kRuns, f);
}

// Regions the edit works on, taken from the per-face set-up.
std::vector<WarpRect> editRegions(int32_t type, Image& img, const std::vector<LandmarkPoint>& pts)
{
    FaceWarp* h = nullptr;
    warpOpen(type, 2, &h);
    OffscreenImage v = img.view();
    const FaceBox box = {0, 0, kW - 1, kH - 1};
    const int32_t pair[2] = {50, 0};
    WarpRegionList* list = nullptr;
    std::vector<WarpRect> out;
    if (warpFaceRegion(h, &v, &box, 1, pts.data(), 95, type, pair, &list) == 0) {
        // Type 2 takes two rectangles, entries 1 and 2, while the other type takes entry 0 alone.
        // They are copied into out before the handle is closed.
        if (type == 2) {
            out.push_back(list->rects[1]);
            out.push_back(list->rects[2]);
        } else {
            out.push_back(list->rects[0]);
        }
    }
    warpClose(h);
    return out;
}

// OpenCV remap of one displacement field per region (luma, plus the chroma
// at its own resolution), maps built outside the timing.
double remapTime(const std::vector<WarpRect>& regions, uint32_t format)
{
    struct Job {
        cv::Mat src, dst, mx, my;
    };
    std::vector<Job> jobs;
    for (const WarpRect& r : regions) {
        // The right and bottom edges are exclusive here, since the size is the plain difference.
        const int w = r.right - r.left, h = r.bottom - r.top;
        auto add = [&](int cw, int ch, int type) {
            Job j;
            j.src = cv::Mat(ch, cw, type, cv::Scalar::all(128));
            cv::randu(j.src, 0, 255);
            j.mx.create(ch, cw, CV_32FC1);
            j.my.create(ch, cw, CV_32FC1);
            for (int y = 0; y < ch; ++y)
                for (int x = 0; x < cw; ++x) {
                    // u and v run from -1 to just under 1 across the field. The factor k is 0.9 in
                    // the middle and reaches 1 at radius 1, so the centre is magnified and the
                    // coordinates stay inside the source. With cw = 200, column 150 on the middle
                    // row has u = 0.5 and k = 0.925, and reads from column 145.5.
                    const float u = 2.0f * x / cw - 1.0f, v = 2.0f * y / ch - 1.0f;
                    const float k = 0.9f + 0.1f * std::min(1.0f, u * u + v * v);
                    j.mx.at<float>(y, x) = (cw - 1) * 0.5f * (1.0f + u * k);
                    j.my.at<float>(y, x) = (ch - 1) * 0.5f * (1.0f + v * k);
                }
            jobs.push_back(j);
        };
        // Each format gets fields that move as many bytes as its own region holds. Packed pixels
        // go as one two-channel image at full width; the 4:2:0 formats add quarter-area chroma,
        // either as two single planes or as one two-channel plane.
        if (format == 0x501) {
            add(w, h, CV_8UC2);
        } else if (format == 0x601) {
            add(w, h, CV_8UC1);
            add(w / 2, h / 2, CV_8UC1);
            add(w / 2, h / 2, CV_8UC1);
        } else {
            add(w, h, CV_8UC1);
            add(w / 2, h / 2, CV_8UC2);
        }
    }
    return bestOf([&] {
        // Taking jobs by reference keeps each dst between runs, so remap can reuse its buffer
        // instead of allocating one every time.
        for (Job& j : jobs)
            cv::remap(j.src, j.dst, j.mx, j.my, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    });
}

// Times the whole sequence of open, strength, apply and close, so the handle's set-up cost counts
// against the edit. The same view goes in for both image arguments, so both refer to the pixels of
// img, and a later run may start from what an earlier one left.
double editTime(int32_t type, int32_t planeMode, Image& img, const std::vector<LandmarkPoint>& pts)
{
    const FaceBox box = {0, 0, kW - 1, kH - 1};
    const int32_t code = 1;
    WarpFaceSet set = {&box, &code, 1, pts.data(), 95};
    return bestOf([&] {
        FaceWarp* h = nullptr;
        warpOpen(type, planeMode, &h);
        int32_t pair[2] = {50, 0};
        warpSetStrength(h, pair);
        OffscreenImage v = img.view();
        warpApply(h, &v, &set, &v);
        warpClose(h);
    });
}

} // namespace

int main()
{
    cv::setNumThreads(1);
    const auto pts = face95();
    // The name is an array because it is built at run time; snprintf cuts it at 63 characters. The
    // target only points to a string literal, so copying a Goal is harmless.
    struct Goal {
        char name[64];
        double measured, reference;
        const char* target;
    };
    // Results are collected here and printed after all the timing, which keeps the goal lines last
    // in the output.
    std::vector<Goal> goals;
    const struct {
        uint32_t format;
        const char* name;
    } formats[] = {{0x501, "yuy2"}, {0x601, "i420"}, {0x801, "nv12"}};
    for (auto& f : formats) {
        Image img(f.format);
        for (int32_t type : {2, 1}) {
            const auto regions = editRegions(type, img, pts);
            if (regions.empty()) {
                std::printf("%s type %d: no regions\n", f.name, type);
                continue;
            }
            const double ours = editTime(type, 2, img, pts);
            const double peer = remapTime(regions, f.format);
            const char* what = type == 2 ? "eyes" : "narrow";
            std::printf("%-5s %-6s regions %zu (first %dx%d): ours %.3f ms, opencv remap %.3f ms\n", f.name, what,
                        regions.size(), regions[0].right - regions[0].left, regions[0].bottom - regions[0].top,
                        ours * 1e3, peer * 1e3);
            Goal g;
            std::snprintf(g.name, sizeof(g.name), "reshape_%s_%s_vs_remap", what, f.name);
            g.measured = ours;
            g.reference = peer;
            g.target = "target<=1";
            goals.push_back(g);
        }
    }
    // NV12 face narrowing on one worker and on four (the same chunked pass).
    {
        Image img(0x801);
        const auto regions = editRegions(1, img, pts);
        // If no region was found, at() throws here, before the pointer arithmetic below can use a
        // missing rectangle.
        const WarpRect r = regions.at(0);
        const int w = r.right - r.left, h = r.bottom - r.top;
        uint8_t* y = img.p[0].data() + static_cast<size_t>(r.top) * kW + r.left;
        // Chroma has one row for two luma rows, and a pair starts on an even byte. A left edge of
        // 1601 therefore begins at byte 1600, the pair that luma columns 1600 and 1601 share.
        uint8_t* uv = img.p[1].data() + static_cast<size_t>(r.top / 2) * kW + (r.left & ~1);
        RadialWarpSetup s;
        std::memset(&s, 0, sizeof(s));
        s.orientation = 1;
        s.grown = 1;
        narrowSetup(50, &s);
        // The added 1 makes w steps reach past 65536 despite the truncating division: for w = 1000
        // the step is 66, and 1000 steps give 66000. The two reciprocals below are taken from
        // these rounded steps, so the steps must be set first.
        s.stepX = 65536 / w + 1;
        s.stepY = 65536 / h + 1;
        s.halfWidthQ15 = fxReciprocalSafe(static_cast<uint32_t>(s.stepX));
        s.halfHeightQ15 = fxReciprocalSafe(static_cast<uint32_t>(s.stepY));
        double t[2];
        int n = 0;
        // Unlike editTime, the set-up stays outside the timing, so only the pass itself is
        // compared. t[0] receives one worker, t[1] four.
        for (int workers : {1, 4})
            t[n++] = bestOf([&] {
                narrowSemiPlanarThreaded(&s, y, kW, uv, kW, w, h, 0x801, nullptr, 0, nullptr, 0, 1, workers);
            });
        std::printf("nv12  narrow %dx%d: one worker %.3f ms, four workers %.3f ms\n", w, h, t[0] * 1e3, t[1] * 1e3);
        Goal g;
        std::snprintf(g.name, sizeof(g.name), "reshape_narrow_nv12_four_threads_speedup");
        // The one-worker time is the measured value, so a larger ratio means a better speedup: 10
        // ms against 4 ms would be 2.5.
        g.measured = t[0];
        g.reference = t[1];
        g.target = "target>=2.5";
        goals.push_back(g);
    }
    for (const Goal& g : goals)
        benchGoal(g.name, g.measured, g.reference, g.target);
    return 0;
}
