// Raster speed on a 12-megapixel 8-bit plane, one thread, against OpenCV in
// the same run: rotation by an arbitrary angle (with its coordinate map)
// against warpAffine with bilinear sampling into the same output size, and
// the shrink of the plane to a third against resize with INTER_AREA.
// Last lines: one goal per line, `goal NAME ratio=R target<=T`.
#include "engine_core.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "bench_timing.h"
#include "bench_goal.h"

namespace {

constexpr int W = 4000, H = 3000;

double bestSeconds(const std::function<void()>& run)
{
    return benchBestSeconds(5, run);
}

} // namespace

int main()
{
    cv::setNumThreads(1);
    RasterImage* src = rasterCreate(nullptr, W, H, 8, 1);
    if (!src)
        return 1;
    // A smooth pattern with noise, as a photo's luma would be.
    uint32_t s = 7;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            s = s * 1664525u + 1013904223u;
            src->rows[y][x] = uint8_t(((x / 7 + y / 5) & 255) ^ ((s >> 28) & 7));
        }
    const cv::Mat srcMat(H, W, CV_8UC1, src->data, size_t(src->stride));

    // Rotation by 17 degrees.
    const int angle = 17;
    int32_t rw = 0, rh = 0;
    (void)rotatedSize(W, H, angle, &rw, &rh);
    RasterImage* out = nullptr;
    RasterImage* map = nullptr;
    EngineStatus rotated = ENGINE_OK;
    const double tRotate = bestSeconds([&] { rotated = rotateByAngle(nullptr, src, angle, &out, &map); });
    if (rotated != ENGINE_OK)
        return 1;
    const cv::Mat affine = cv::getRotationMatrix2D(cv::Point2f((W - 1) / 2.0f, (H - 1) / 2.0f), -angle, 1.0);
    cv::Mat m = affine.clone();
    m.at<double>(0, 2) += (rw - 1) / 2.0 - (W - 1) / 2.0;
    m.at<double>(1, 2) += (rh - 1) / 2.0 - (H - 1) / 2.0;
    cv::Mat warped;
    const double tWarp = bestSeconds([&] {
        cv::warpAffine(srcMat, warped, m, cv::Size(rw, rh), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
    });

    // Shrink to a third.
    RasterImage* small = rasterCreate(nullptr, W / 3, H / 3, 8, 1);
    if (!small)
        return 1;
    const double tScale = bestSeconds([&] { rasterScaleGray(src, small); });
    cv::Mat area;
    const double tArea = bestSeconds([&] { cv::resize(srcMat, area, cv::Size(W / 3, H / 3), 0, 0, cv::INTER_AREA); });

    std::printf("rotateByAngle %d deg, %dx%d -> %dx%d with map: %.1f ms\n", angle, W, H, out->width, out->height,
                tRotate * 1e3);
    std::printf("cv::warpAffine bilinear, same size: %.1f ms\n", tWarp * 1e3);
    std::printf("rasterScaleGray %dx%d -> %dx%d: %.1f ms\n", W, H, small->width, small->height, tScale * 1e3);
    std::printf("cv::resize INTER_AREA, same size: %.1f ms\n", tArea * 1e3);
    rasterFree(nullptr, &out);
    rasterFree(nullptr, &map);
    rasterFree(nullptr, &small);
    rasterFree(nullptr, &src);
    benchGoal("raster_rotate", tRotate, tWarp, "target<=1.5", 2);
    benchGoal("raster_resize", tScale, tArea, "target<=1.5", 2);
    return 0;
}
