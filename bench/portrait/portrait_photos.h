// Shared by the portrait benchmark and its breakdown tool: the photo list, a
// photo scaled to 12 MP with its labelled box and points, and the measures.
#pragma once

#include "beauty.h"

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace portrait {

// One line of the list: path, face box x y w h, then the 68 labelled points.
struct Photo {
    std::string path;
    double box[4];
    std::vector<cv::Point2d> pts;
};

inline std::vector<Photo> readPhotos(const char* listPath)
{
    std::vector<Photo> photos;
    std::ifstream in(listPath);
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
    return photos;
}

// A photo scaled to about 12 MP (width a multiple of 4, height even), its
// points and face box (inclusive, clipped) in those pixels, and its packed
// Y0 U Y1 V copy.
struct Scaled {
    cv::Mat bgr;
    int W = 0, H = 0;
    std::vector<cv::Point2d> pts;
    int left = 0, top = 0, right = 0, bottom = 0;
    std::vector<uint8_t> yuv;
    int pitch = 0;
};

inline bool loadScaled(const Photo& p, Scaled* s)
{
    cv::Mat small = cv::imread(p.path, cv::IMREAD_COLOR);
    if (small.empty())
        return false;
    const double f = std::sqrt(12e6 / (double(small.cols) * small.rows));
    s->W = int(small.cols * f) & ~3;
    s->H = int(small.rows * f) & ~1;
    cv::resize(small, s->bgr, cv::Size(s->W, s->H), 0, 0, cv::INTER_LINEAR);
    const double sx = double(s->W) / small.cols, sy = double(s->H) / small.rows;
    s->pts.clear();
    for (const auto& q : p.pts)
        s->pts.emplace_back(q.x * sx, q.y * sy);
    s->left = std::max(0, int(p.box[0] * sx));
    s->top = std::max(0, int(p.box[1] * sy));
    s->right = std::min(s->W - 1, int((p.box[0] + p.box[2]) * sx));
    s->bottom = std::min(s->H - 1, int((p.box[1] + p.box[3]) * sy));
    if (s->right <= s->left || s->bottom <= s->top)
        return false;
    EngineImage src{};
    src.width = s->W;
    src.height = s->H;
    src.layout = LAYOUT_BGR;
    src.pitch[0] = int32_t(s->bgr.step);
    src.data = s->bgr.data;
    EngineImage yuv{};
    if (imageCreate(nullptr, &yuv, LAYOUT_YUY2, s->W, s->H) != 0 || convertImage(&src, &yuv) != 0) {
        imageFree(nullptr, &yuv);
        return false;
    }
    s->pitch = yuv.pitch[0];
    s->yuv.assign(yuv.data, yuv.data + size_t(s->pitch) * s->H);
    imageFree(nullptr, &yuv);
    return true;
}

// The settings record of one face as the portrait tab fills it.
inline void portraitSettings(BeautySettings* s, int face, int soften, int whiten)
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

inline std::vector<cv::Point> polygon(const std::vector<cv::Point2d>& pts, std::initializer_list<int> idx)
{
    std::vector<cv::Point> out;
    for (int i : idx)
        out.emplace_back(int(std::lround(pts[size_t(i)].x)), int(std::lround(pts[size_t(i)].y)));
    return out;
}

// Luma plane of a packed Y0 U Y1 V buffer.
inline cv::Mat lumaOf(const std::vector<uint8_t>& buf, int w, int h, int pitch)
{
    cv::Mat y(h, w, CV_8U);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x)
            y.at<uint8_t>(r, x) = buf[size_t(r) * pitch + 2 * size_t(x)];
    return y;
}

// Mean squared difference from the 9 x 9 mean inside the mask.
inline double detailVariance(const cv::Mat& y, const cv::Mat& mask)
{
    cv::Mat f, mean;
    y.convertTo(f, CV_32F);
    cv::blur(f, mean, cv::Size(9, 9));
    cv::Mat d = f - mean;
    cv::Mat d2 = d.mul(d);
    return cv::countNonZero(mask) > 0 ? cv::mean(d2, mask)[0] : 0.0;
}

} // namespace portrait
