// A 6-level pyramid of a 12-megapixel 8-bit plane, built (reduce + signed
// difference bands) and collapsed, and a single reduce/expand pass, on one
// thread, against OpenCV's pyrDown/pyrUp (5 x 5 Gaussian) doing the same
// work in the same run.
#include "engine_core.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "bench_timing.h"
#include "bench_goal.h"

namespace {

constexpr int W = 4000, H = 3000, L = 6;

double bestSeconds(const std::function<void()>& setup, const std::function<void()>& run, int repeats = 7)
{
    return benchBestSeconds(repeats, run, setup);
}

} // namespace

int main()
{
    cv::setNumThreads(1);
    cv::Mat image(H, W, CV_8U);
    uint32_t s = 7;
    for (int y = 0; y < H; ++y) {
        uint8_t* p = image.ptr<uint8_t>(y);
        for (int x = 0; x < W; ++x) {
            s = s * 1664525u + 1013904223u;
            p[x] = uint8_t(60 + (x / 8 + y / 6) % 120 + (s >> 29));
        }
    }

    // Ours: one plane, whole image as the band with 8-sample margins (mirrored
    // beyond the image), shared difference bands.
    EngineImage img{};
    img.width = W;
    img.height = H;
    img.layout = LAYOUT_GREY;
    img.pitch[0] = int32_t(image.step);
    img.data = image.data;
    PyramidSet set{};
    const int32_t margins[4] = {8, 8, 8, 8};
    if (pyrSetInitLevels(nullptr, &set, LAYOUT_GREY, W, H, nullptr, margins, margins, L, 0, 1) != ENGINE_OK) {
        std::printf("allocation failed\n");
        return 1;
    }
    pyrLevelGeometry(&set, 0, 0, W, H, W, H);
    // The timed calls are checked by the comparison of the collapsed plane below.
    const double oursPyramid = bestSeconds([&] { (void)pyrImageTransfer(&set, &img, 1); },
                                           [&] {
                                               (void)pyrBuildAll(nullptr, &set);
                                               (void)pyrCollapsePlane(nullptr, &set.planes[0]);
                                           });
    // The collapse gives the loaded plane back.
    if (pyrImageTransfer(&set, &img, 1) != ENGINE_OK || pyrBuildAll(nullptr, &set) != ENGINE_OK ||
        pyrCollapsePlane(nullptr, &set.planes[0]) != ENGINE_OK) {
        std::printf("pyramid failed\n");
        return 1;
    }
    const SamplePlane& l0 = set.planes[0].levels[0];
    long mismatches = 0;
    for (int y = 0; y < H; ++y)
        mismatches += std::memcmp(l0.data + size_t(y + 8) * l0.stride + 8, image.ptr<uint8_t>(y), W) != 0;

    // OpenCV: the same pyramid from pyrDown/pyrUp alone (5 reductions, 5
    // expansions to build the bands, 5 to collapse), without the band
    // arithmetic, which only adds to its time.
    std::vector<cv::Mat> levels(L), up(L - 1);
    const double cvPyramid = bestSeconds([] {},
                                         [&] {
                                             levels[0] = image;
                                             for (int i = 1; i < L; ++i)
                                                 cv::pyrDown(levels[i - 1], levels[i]);
                                             for (int i = 0; i + 1 < L; ++i)
                                                 cv::pyrUp(levels[i + 1], up[i], levels[i].size());
                                             for (int i = L - 2; i >= 0; --i)
                                                 cv::pyrUp(levels[i + 1], up[i], levels[i].size());
                                         });
    // For reference: the full OpenCV Laplacian build and collapse with 8-bit
    // signed bands.
    std::vector<cv::Mat> bands(L - 1);
    cv::Mat rebuilt;
    const double cvLaplacian = bestSeconds([] {},
                                           [&] {
                                               levels[0] = image;
                                               for (int i = 1; i < L; ++i)
                                                   cv::pyrDown(levels[i - 1], levels[i]);
                                               for (int i = 0; i + 1 < L; ++i) {
                                                   cv::pyrUp(levels[i + 1], up[i], levels[i].size());
                                                   cv::subtract(levels[i], up[i], bands[i], cv::noArray(), CV_8S);
                                               }
                                               cv::Mat cur = levels[L - 1];
                                               for (int i = L - 2; i >= 0; --i) {
                                                   cv::Mat u;
                                                   cv::pyrUp(cur, u, bands[i].size());
                                                   cv::add(u, bands[i], rebuilt, cv::noArray(), CV_8U);
                                                   cur = rebuilt;
                                               }
                                           },
                                           3);

    // One reduce and one expand pass over the full plane.
    std::vector<uint8_t> half(size_t((W + 1) / 2) * ((H + 1) / 2)), full(size_t(W) * H);
    const int hw = (W + 1) / 2, hh = (H + 1) / 2;
    const double oursPass = bestSeconds([] {},
                                        [&] {
                                            (void)pyrReduce8(nullptr, image.data, int32_t(image.step), W, H, 0, hw,
                                                             0, hh, half.data(), hw, SAMPLE_U8);
                                            (void)pyrExpand8(full.data(), W, 0, W, 0, H, half.data(), hw, hw, hh,
                                                             SAMPLE_U8);
                                        });
    cv::Mat cvHalf, cvFull;
    const double cvPass = bestSeconds([] {},
                                      [&] {
                                          cv::pyrDown(image, cvHalf);
                                          cv::pyrUp(cvHalf, cvFull, image.size());
                                      });
    pyrFree(nullptr, &set);

    std::printf("pyramid build+collapse (6 levels, 12 MP): ours %.2f ms%s\n", oursPyramid * 1e3,
                mismatches ? " (round trip NOT exact)" : " (round trip exact)");
    std::printf("  OpenCV pyrDown/pyrUp alone %.2f ms, with its band arithmetic %.2f ms\n", cvPyramid * 1e3,
                cvLaplacian * 1e3);
    std::printf("reduce+expand pass (12 MP):              ours %.2f ms, OpenCV %.2f ms\n", oursPass * 1e3,
                cvPass * 1e3);
    benchGoal("pyramid_build_collapse", oursPyramid, cvPyramid, "target<=1.5", 2);
    benchGoal("reduce_expand_pass", oursPass, cvPass, "target<=1.5", 2);
    return mismatches ? 1 : 0;
}
