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
//                         (both on all threads; the one-thread time of a
//                         second run is printed beside it)
#include "beauty.h"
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

namespace {

struct Photo {
    std::string path;
    double box[4];
    std::vector<cv::Point2d> pts;
};

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The settings record of one face as the portrait tab fills it.
void portraitSettings(BeautySettings* s, int face, int soften, int whiten)
{
    std::memset(s, 0, sizeof *s);
    auto on = [&](int section, uint8_t value, int a, int b) {
        beautySetFaceFlag(s->section[section].flag, value, face);
        s->section[section].value[0] = a;
        s->section[section].value[1] = b;
    };
    on(BEAUTY_SECTION_SPOTS, FEATURE_OFF, 0, 0);
    on(BEAUTY_SECTION_EYE_BRIGHTEN, FEATURE_OFF, 0, 0);
    on(BEAUTY_SECTION_SMOOTH, FEATURE_ON, soften, 0);
    on(BEAUTY_SECTION_WHITEN, FEATURE_ON, whiten, 0);
    on(BEAUTY_SECTION_REGION, FEATURE_ON, 0, 45);
    on(BEAUTY_SECTION_TINT, FEATURE_ON, 0xFFFFFF, 0);
    on(BEAUTY_SECTION_MOUTH_WHITEN, FEATURE_ON, 0, 0);
    on(BEAUTY_SECTION_EYE_SMOOTH, FEATURE_ON, 0, 0);
    on(BEAUTY_SECTION_WARP5, FEATURE_ON, 0, 0);
    on(BEAUTY_SECTION_WARP2, FEATURE_OFF, 0, 0);
    on(BEAUTY_SECTION_WARP4, FEATURE_OFF, 0, 0);
    on(BEAUTY_SECTION_WARP1, FEATURE_OFF, 0, 0);
    on(BEAUTY_SECTION_WARP3, FEATURE_ON, 0, 0);
}

std::vector<cv::Point> polygon(const std::vector<cv::Point2d>& pts, std::initializer_list<int> idx)
{
    std::vector<cv::Point> out;
    for (int i : idx)
        out.emplace_back(int(std::lround(pts[size_t(i)].x)), int(std::lround(pts[size_t(i)].y)));
    return out;
}

// Luma plane of a packed Y0 U Y1 V buffer.
cv::Mat lumaOf(const std::vector<uint8_t>& buf, int w, int h, int pitch)
{
    cv::Mat y(h, w, CV_8U);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x)
            y.at<uint8_t>(r, x) = buf[size_t(r) * pitch + 2 * size_t(x)];
    return y;
}

double detailVariance(const cv::Mat& y, const cv::Mat& mask)
{
    cv::Mat f, mean;
    y.convertTo(f, CV_32F);
    cv::blur(f, mean, cv::Size(9, 9));
    cv::Mat d = f - mean;
    cv::Mat d2 = d.mul(d);
    const double n = cv::countNonZero(mask);
    return n > 0 ? cv::mean(d2, mask)[0] : 0.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: portrait_bench LIST\n");
        return 2;
    }
    std::vector<Photo> photos;
    {
        std::ifstream in(argv[1]);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream ss(line);
            Photo p;
            ss >> p.path >> p.box[0] >> p.box[1] >> p.box[2] >> p.box[3];
            double x, y;
            while (ss >> x >> y)
                p.pts.emplace_back(x, y);
            if (!p.path.empty() && p.pts.size() == 68)
                photos.push_back(p);
        }
    }
    double ourTime = 0, ourSingleTime = 0, peerTime = 0, sumBefore = 0, sumAfter = 0;
    int mismatches = 0;
    int64_t kept = 0, checked = 0;
    int used = 0;
    for (const Photo& p : photos) {
        cv::Mat small = cv::imread(p.path, cv::IMREAD_COLOR);
        if (small.empty())
            continue;
        const double f = std::sqrt(12e6 / (double(small.cols) * small.rows));
        const int W = int(small.cols * f) & ~3, H = int(small.rows * f) & ~1;
        cv::Mat bgr;
        cv::resize(small, bgr, cv::Size(W, H), 0, 0, cv::INTER_LINEAR);
        const double sx = double(W) / small.cols, sy = double(H) / small.rows;
        std::vector<cv::Point2d> pts;
        for (const auto& q : p.pts)
            pts.emplace_back(q.x * sx, q.y * sy);
        const int left = std::max(0, int(p.box[0] * sx)), top = std::max(0, int(p.box[1] * sy));
        const int right = std::min(W - 1, int((p.box[0] + p.box[2]) * sx)),
                  bottom = std::min(H - 1, int((p.box[1] + p.box[3]) * sy));
        if (right <= left || bottom <= top)
            continue;

        EngineImage src{};
        src.width = W;
        src.height = H;
        src.layout = LAYOUT_BGR;
        src.pitch[0] = int32_t(bgr.step);
        src.data = bgr.data;
        EngineImage yuv{};
        if (imageCreate(nullptr, &yuv, LAYOUT_YUY2, W, H) != 0 || convertImage(&src, &yuv) != 0) {
            imageFree(nullptr, &yuv);
            continue;
        }
        const int pitch = yuv.pitch[0];
        std::vector<uint8_t> before(yuv.data, yuv.data + size_t(pitch) * H);
        std::vector<uint8_t> after(before.size(), 0);
        imageFree(nullptr, &yuv);
        OffscreenImage in{}, out{};
        in.format = out.format = FORMAT_YUY2;
        in.width = out.width = W;
        in.height = out.height = H;
        in.plane[0] = before.data();
        out.plane[0] = after.data();
        in.pitch[0] = out.pitch[0] = pitch;

        BeautyEngine* engine = nullptr;
        beautyCreate(nullptr, nullptr, &engine);
        BeautyFaceList faces{};
        faces.count = 1;
        faces.box[0] = {left, top, right, bottom};
        faces.rollAngle[0] = 0;
        const EngineStatus analysed = beautyAnalyzeFaces(engine, &in, &faces, nullptr, nullptr, nullptr, 0x100000);
        BeautySettings settings;
        portraitSettings(&settings, 0, 50, 50);
        // All threads (the program's default): the goal's figure.
        const auto t0 = std::chrono::steady_clock::now();
        const EngineStatus st = beautyProcess(engine, &in, &settings, nullptr, nullptr, &out, nullptr, nullptr);
        const double ours = seconds(std::chrono::steady_clock::now() - t0);
        // One thread, on the engine's memory as the first run left it; the
        // bytes must be the same.
        std::vector<uint8_t> single(before.size(), 0);
        OffscreenImage outSingle = out;
        outSingle.plane[0] = single.data();
        smoothSetBandThreads(1);
        const auto t2 = std::chrono::steady_clock::now();
        beautyProcess(engine, &in, &settings, nullptr, nullptr, &outSingle, nullptr, nullptr);
        const double oursSingle = seconds(std::chrono::steady_clock::now() - t2);
        smoothSetBandThreads(0);
        mismatches += single != after;
        beautyDestroy(engine);

        cv::Mat crop = bgr(cv::Rect(left, top, right - left + 1, bottom - top + 1)).clone(), filtered;
        const auto t1 = std::chrono::steady_clock::now();
        cv::bilateralFilter(crop, filtered, 9, 30.0, 30.0);
        const double peer = seconds(std::chrono::steady_clock::now() - t1);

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
        std::printf("%s: %dx%d analysis %d process %d  %.3f s, one thread %.3f s (bilateral %.3f s)  skin detail "
                    "%.2f -> %.2f  untouched %.4f\n",
                    p.path.c_str(), W, H, analysed, st, ours, oursSingle, peer, vb, va,
                    photoChecked ? double(photoKept) / photoChecked : 1.0);
        std::fflush(stdout);
        ourTime += ours;
        ourSingleTime += oursSingle;
        peerTime += peer;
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
    std::printf("%d photos: beautyProcess %.3f s per photo on all threads (first run), %.3f s on one thread (second "
                "run), bilateral %.3f s per photo; one-thread results differing: %d\n",
                used, ourTime / used, ourSingleTime / used, peerTime / used, mismatches);
    std::printf("goal portrait_skin_detail ratio=%.3f target<=0.70\n", sumBefore > 0 ? sumAfter / sumBefore : 1.0);
    std::printf("goal portrait_untouched ratio=%.4f target>=0.99\n", checked ? double(kept) / checked : 1.0);
    std::printf("goal portrait_time ratio=%.3f target<=1\n", peerTime > 0 ? ourTime / peerTime : 0.0);
    return 0;
}
