// Portrait retouch benchmark: analysis and retouch of colour portraits scaled
// to 12 MP with softening 50 and whitening 50, as the portrait tab asks for
// them, against OpenCV's bilateral filter (d 9) over the same face boxes.
//
// Input: a list file, one photo per line: path, face box x y w h, and the 68
// labelled face points (x y pairs). Prints per photo and in total, then the
// goal lines:
//   portrait_skin_detail  skin detail variance after / before   target<=0.70
//   portrait_untouched    share of pixels outside the face box and inside the
//                         eyes and lips within 2 levels           target>=0.99
//   portrait_time         beautyProcess time / bilateral time    target<=1
//                         (both on all threads; each side runs three times
//                         in a row on the photo and counts the better of its
//                         last two; first runs and the one-thread time of a
//                         further run are printed beside it)
//
// Why a first run that does not count, on either side: on a machine whose
// processors sleep while one thread loads and measures a photo, the first
// tens of milliseconds of work on all threads run markedly slower (up to a
// third for a plain arithmetic loop). Whichever side ran right after the
// loading would be timed in that state and the other not; the ratio then
// depends on the order of the two more than on either.
#include "beauty.h"
#include "bench_hash.h"
#include "portrait_photos.h"
#include "retouch_smooth.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "bench_goal.h"

using namespace portrait;

namespace {

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs per side and photo: one that does not count, then two of which the
// better counts.
constexpr int kRuns = 3;

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: portrait_bench LIST\n");
        return 2;
    }
    const std::vector<Photo> photos = readPhotos(argv[1]);
    double ourTime = 0, ourFirstTime = 0, ourSingleTime = 0, peerTime = 0, peerFirstTime = 0, sumBefore = 0, sumAfter = 0;
    int mismatches = 0;
    uint64_t resultHash = benchHashBytes(nullptr, 0);
    int64_t kept = 0, checked = 0;
    int used = 0;
    for (const Photo& p : photos) {
        Scaled sc;
        if (!loadScaled(p, &sc))
            continue;
        const int W = sc.W, H = sc.H, pitch = sc.pitch;
        const int left = sc.left, top = sc.top, right = sc.right, bottom = sc.bottom;
        const cv::Mat& bgr = sc.bgr;
        const std::vector<cv::Point2d>& pts = sc.pts;
        std::vector<uint8_t>& before = sc.yuv;
        std::vector<uint8_t> after(before.size(), 0);
        OffscreenImage in{}, out{};
        in.format = out.format = FORMAT_YUY2;
        in.width = out.width = W;
        in.height = out.height = H;
        in.plane[0] = before.data();
        out.plane[0] = after.data();
        in.pitch[0] = out.pitch[0] = pitch;

        BeautyEngine* engine = nullptr;
        if (beautyCreate(nullptr, nullptr, &engine) != ENGINE_OK) {
            std::fprintf(stderr, "cannot create the portrait engine\n");
            return 1;
        }
        BeautyFaceList faces{};
        faces.count = 1;
        faces.box[0] = {left, top, right, bottom};
        faces.rollAngle[0] = 0;
        const EngineStatus analysed = beautyAnalyzeFaces(engine, &in, &faces, nullptr, nullptr, nullptr, 0x100000);
        BeautySettings settings;
        portraitSettings(&settings, 0, 50, 50);
        // All threads (the program's default), the better of the second and
        // third runs (the portrait tab reruns the retouch on the same photo
        // at every change): the goal's figure. The first run's time is
        // printed beside it.
        EngineStatus st = ENGINE_OK;
        double ours = 0, oursFirst = 0;
        for (int run = 0; run < kRuns; ++run) {
            const auto t0 = std::chrono::steady_clock::now();
            const EngineStatus r = beautyProcess(engine, &in, &settings, nullptr, nullptr, &out, nullptr, nullptr);
            const double t = seconds(std::chrono::steady_clock::now() - t0);
            st = run == 0 ? r : st;
            oursFirst = run == 0 ? t : oursFirst;
            ours = run == 1 ? t : run > 1 ? std::min(ours, t) : ours;
        }
        // One thread, on the engine's memory as the runs above left it; the
        // bytes must be the same.
        std::vector<uint8_t> single(before.size(), 0);
        OffscreenImage outSingle = out;
        outSingle.plane[0] = single.data();
        smoothSetBandThreads(1);
        const auto t2 = std::chrono::steady_clock::now();
        // Its bytes are compared with the runs' above.
        (void)beautyProcess(engine, &in, &settings, nullptr, nullptr, &outSingle, nullptr, nullptr);
        const double oursSingle = seconds(std::chrono::steady_clock::now() - t2);
        smoothSetBandThreads(0);
        mismatches += single != after;
        resultHash = benchHashBytes(after.data(), after.size(), resultHash);
        (void)beautyDestroy(engine);

        // The peer likewise: the better of its second and third runs, the
        // first printed too. Timing both sides warm also keeps either figure
        // from hanging on what the other left in the process's heap.
        cv::Mat crop = bgr(cv::Rect(left, top, right - left + 1, bottom - top + 1)).clone(), filtered;
        double peer = 0, peerFirst = 0;
        for (int run = 0; run < kRuns; ++run) {
            const auto t1 = std::chrono::steady_clock::now();
            cv::bilateralFilter(crop, filtered, 9, 30.0, 30.0);
            const double t = seconds(std::chrono::steady_clock::now() - t1);
            peerFirst = run == 0 ? t : peerFirst;
            peer = run == 1 ? t : run > 1 ? std::min(peer, t) : peer;
        }

        // Labelled areas: skin inside the jaw and brow outline without eyes,
        // brows and lips (kept well away from their edges); eyes; lips.
        const int guard = std::max(3, (right - left) / 30);
        cv::Mat face(H, W, CV_8U, cv::Scalar(0)), parts(H, W, CV_8U, cv::Scalar(0)), keep(H, W, CV_8U, cv::Scalar(0));
        std::vector<std::vector<cv::Point>> outline = {
            polygon(pts, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 26, 25, 24, 23, 22, 21, 20, 19, 18,
                          17})};
        cv::fillPoly(face, outline, cv::Scalar(255));
        std::vector<std::vector<cv::Point>> eyesLips = {polygon(pts, {36, 37, 38, 39, 40, 41}),
                                                        polygon(pts, {42, 43, 44, 45, 46, 47}),
                                                        polygon(pts, {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59})};
        cv::fillPoly(keep, eyesLips, cv::Scalar(255));
        parts = keep.clone();
        cv::polylines(parts, std::vector<std::vector<cv::Point>>{polygon(pts, {17, 18, 19, 20, 21}),
                                                                 polygon(pts, {22, 23, 24, 25, 26})},
                      false, cv::Scalar(255), guard);
        cv::dilate(parts, parts, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(4 * guard + 1, 4 * guard + 1)));
        cv::erode(face, face, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * guard + 1, 2 * guard + 1)));
        cv::Mat skin = face & ~parts;
        const cv::Mat y0 = lumaOf(before, W, H, pitch), y1 = lumaOf(after, W, H, pitch);
        const double vb = detailVariance(y0, skin), va = detailVariance(y1, skin);

        int64_t photoKept = 0, photoChecked = 0;
        for (int r = 0; r < H; ++r) {
            const uint8_t* kr = keep.ptr<uint8_t>(r);
            for (int x = 0; x < W; ++x) {
                const bool outside = x < left || x > right || r < top || r > bottom;
                if (!outside && !kr[x])
                    continue;
                const size_t o = size_t(r) * pitch + 2 * size_t(x);
                const size_t c = size_t(r) * pitch + 4 * size_t(x / 2);
                const bool same = std::abs(before[o] - after[o]) <= 2 && std::abs(before[c + 1] - after[c + 1]) <= 2 &&
                                  std::abs(before[c + 3] - after[c + 3]) <= 2;
                photoKept += same;
                ++photoChecked;
            }
        }
        std::printf("%s: %dx%d analysis %d process %d  %.3f s (first run %.3f s), one thread %.3f s (bilateral "
                    "%.3f s, first run %.3f s)  skin detail %.2f -> %.2f  untouched %.4f\n",
                    p.path.c_str(), W, H, analysed, st, ours, oursFirst, oursSingle, peer, peerFirst, vb, va,
                    photoChecked ? double(photoKept) / photoChecked : 1.0);
        std::fflush(stdout);
        ourTime += ours;
        ourFirstTime += oursFirst;
        ourSingleTime += oursSingle;
        peerTime += peer;
        peerFirstTime += peerFirst;
        sumBefore += vb;
        sumAfter += va;
        kept += photoKept;
        checked += photoChecked;
        ++used;
    }
    if (used == 0) {
        std::printf("no photos\n");
        return 1;
    }
    std::printf("%d photos: beautyProcess %.3f s per photo on all threads (better of runs 2 and 3; first run %.3f s), "
                "%.3f s on one thread (fourth run), bilateral %.3f s per photo (better of runs 2 and 3; first run %.3f s); "
                "one-thread results differing: %d\n",
                used, ourTime / used, ourFirstTime / used, ourSingleTime / used, peerTime / used,
                peerFirstTime / used, mismatches);
    std::printf("result hash %016llx\n", static_cast<unsigned long long>(resultHash));
    std::printf("first runs only: beautyProcess / bilateral %.3f\n", peerFirstTime > 0 ? ourFirstTime / peerFirstTime : 0.0);
    benchGoal("portrait_skin_detail", sumAfter, sumBefore, "target<=0.70", 3, used > 0);
    benchGoal("portrait_untouched", double(kept), double(checked), "target>=0.99", 4, used > 0);
    benchGoal("portrait_time", ourTime, peerTime, "target<=1", 3, used > 0);
    return 0;
}
