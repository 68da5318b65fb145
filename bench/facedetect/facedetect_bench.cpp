// Face detection time per photo at the photo's own size: our detector (as
// the program calls it on load: packed 4:2:2, mode 2, scale 32, 32 faces) on
// one worker and on four, detector creation separately, and OpenCV's Haar
// frontal-face cascade (alt2) on the same photos in the same run.
//
// Usage: facedetect_bench --cascade haarcascade_frontalface_alt2.xml PHOTO...
// Last lines: one goal per line, `goal NAME ratio=R target<=T`.
#include "det_internal.h"
#include "face.h"

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

struct Photo {
    std::string path;
    cv::Mat grey;
    std::vector<uint8_t> yuy2;
    int width = 0, height = 0, pitch = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    std::string cascadePath;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cascade") == 0 && i + 1 < argc)
            cascadePath = argv[++i];
        else
            files.push_back(argv[i]);
    }
    cv::CascadeClassifier haar;
    if (cascadePath.empty() || !haar.load(cascadePath)) {
        std::fprintf(stderr, "facedetect_bench: cannot load the Haar cascade '%s'\n", cascadePath.c_str());
        return 2;
    }
    std::vector<Photo> photos;
    for (const std::string& f : files) {
        cv::Mat bgr = cv::imread(f, cv::IMREAD_COLOR);
        if (bgr.empty())
            continue;
        Photo p;
        p.path = f;
        p.width = bgr.cols & ~1;
        p.height = bgr.rows;
        p.pitch = (2 * p.width + 3) & ~3;
        cv::Mat argb;
        cv::cvtColor(bgr, argb, cv::COLOR_BGR2BGRA);
        p.yuy2.resize(static_cast<size_t>(p.pitch) * p.height);
        libyuv::ARGBToYUY2(argb.data, static_cast<int>(argb.step), p.yuy2.data(), p.pitch, p.width, p.height);
        cv::cvtColor(bgr, p.grey, cv::COLOR_BGR2GRAY);
        photos.push_back(std::move(p));
    }
    if (photos.empty()) {
        std::fprintf(stderr, "facedetect_bench: no readable photos\n");
        return 2;
    }

    std::vector<double> create;
    FaceDetector* det = nullptr;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        FaceDetector* d = nullptr;
        if (faceDetectorCreate(nullptr, &d, 2, 32, 32) != 0) {
            std::fprintf(stderr, "facedetect_bench: cannot create the detector\n");
            return 1;
        }
        create.push_back(msSince(t0));
        if (det)
            faceDetectorDestroy(nullptr, det);
        det = d;
    }

    FaceBox boxes[32];
    int32_t codes[32];
    std::vector<double> ours[2], peer;
    size_t oursFaces = 0, peerFaces = 0;
    for (int pass = 0; pass < 2; ++pass) {
        detSetWorkerCount(det, pass == 0 ? 1 : 4);
        for (const Photo& p : photos) {
            OffscreenImage im{};
            im.format = FORMAT_YUY2;
            im.width = p.width;
            im.height = p.height;
            im.plane[0] = const_cast<uint8_t*>(p.yuy2.data());
            im.pitch[0] = p.pitch;
            FaceBoxList list{boxes, 0, codes};
            const auto t0 = Clock::now();
            faceDetectorDetect(nullptr, det, &im, 1, &list, nullptr, nullptr, nullptr, nullptr);
            ours[pass].push_back(msSince(t0));
            if (pass == 1)
                oursFaces += static_cast<size_t>(list.count);
        }
    }
    faceDetectorDestroy(nullptr, det);
    for (const Photo& p : photos) {
        std::vector<cv::Rect> found;
        const auto t0 = Clock::now();
        cv::Mat eq;
        cv::equalizeHist(p.grey, eq);
        haar.detectMultiScale(eq, found, 1.1, 3, 0, cv::Size(20, 20));
        peer.push_back(msSince(t0));
        peerFaces += found.size();
    }

    std::printf("face detection on %zu photos at their own size (ms per photo)\n", photos.size());
    std::printf("  detector creation: median %.2f\n", percentile(create, 0.5));
    std::printf("  ours, 1 worker:  median %.2f  p95 %.2f\n", percentile(ours[0], 0.5), percentile(ours[0], 0.95));
    std::printf("  ours, 4 workers: median %.2f  p95 %.2f  faces %zu\n", percentile(ours[1], 0.5),
                percentile(ours[1], 0.95), oursFaces);
    std::printf("  OpenCV Haar alt2: median %.2f  p95 %.2f  faces %zu\n", percentile(peer, 0.5), percentile(peer, 0.95),
                peerFaces);
    const double ratio = percentile(ours[1], 0.5) / std::max(percentile(peer, 0.5), 1e-9);
    std::printf("goal facedetect_median ratio=%.3f target<=1.0\n", ratio);
    return 0;
}
