// A synthetic face for the blemish tests: smooth skin with a little noise,
// dark eyes, brows and lips placed from a hand-made 16-point landmark set, and
// dark dots at known places. Planes are written through the healing channel
// access so every layout the healer reads can be built.
#pragma once

#include "engine_core.h"
#include "heal_context.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace spotsynth {

struct Dot {
    int x, y, r, depth; // depth > 0 darker, < 0 lighter
};

struct Face {
    int width = 400, height = 480;
    int box[4] = {60, 90, 340, 390}; // 280 x 300: working scale 1.0
    int maskScale = 4;
    LandmarkPoint pts[16] = {{120, 190}, {170, 190}, {230, 190}, {280, 190}, {115, 165}, {175, 160},
                             {225, 160}, {285, 165}, {160, 340}, {200, 326}, {240, 340}, {200, 358},
                             {200, 280}, {70, 250},  {330, 250}, {200, 410}};
    std::vector<Dot> dots = {{110, 250, 3, 45}, {290, 260, 2, 40}, {150, 120, 3, 45}, {250, 110, 2, 40},
                             {130, 300, 2, 45}, {270, 310, 3, 40}, {200, 230, 2, 40}};
};

inline double segDist(double px, double py, LandmarkPoint a, LandmarkPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((px - a.x) * dx + (py - a.y) * dy) / (dx * dx + dy * dy);
    t = std::fmax(0.0, std::fmin(1.0, t));
    const double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// Which protected part (eyes, brows, lips) pixel (x, y) belongs to, 0 for none.
inline int partAt(const Face& f, int x, int y)
{
    for (int e = 0; e < 2; ++e)
        if (segDist(x, y, f.pts[2 * e], f.pts[2 * e + 1]) < 7)
            return 1;
    for (int e = 0; e < 2; ++e)
        if (segDist(x, y, f.pts[4 + 2 * e], f.pts[5 + 2 * e]) < 4)
            return 2;
    const double cx = 200, cy = 342, rx = 40, ry = 15;
    if ((x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry) < 1)
        return 3;
    return 0;
}

// Luma of the face at (x, y).
inline int lumaAt(const Face& f, int x, int y, bool withDots = true)
{
    int v = 150 + x / 12 + y / 24 + int((unsigned(x * 7919 + y * 104729) >> 3) % 3) - 1;
    switch (partAt(f, x, y)) {
    case 1: v = 40; break;
    case 2: v = 70; break;
    case 3: v = 105; break;
    default: break;
    }
    if (withDots)
        for (const Dot& d : f.dots) {
            const int dx = x - d.x, dy = y - d.y;
            if (dx * dx + dy * dy <= d.r * d.r)
                v -= d.depth;
        }
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Fills an image of the face's size (created by the caller in any layout).
inline void paint(const Face& f, EngineImage* img, bool withDots = true)
{
    SamplePlane p{};
    EXPECT_EQ(samplePlaneAlloc(nullptr, &p, SAMPLE_U8, img->width, img->height), ENGINE_OK);
    const int nc = int(img->layout & 15) < 3 ? int(img->layout & 15) : 3;
    for (int c = 0; c < nc; ++c) {
        for (int y = 0; y < img->height; ++y)
            for (int x = 0; x < img->width; ++x)
                p.data[y * p.stride + x] = uint8_t(c == 0 ? lumaAt(f, x, y, withDots) : (c == 1 ? 112 : 150));
        EXPECT_EQ(healPlaneToChannel(img, &p, c), ENGINE_OK);
    }
    samplePlaneFree(nullptr, &p);
}

// The skin mask at 1 / maskScale: an ellipse over the face.
inline void skinMask(const Face& f, MaskPlane* m)
{
    EXPECT_EQ(planeCreate(nullptr, m, f.width / f.maskScale, f.height / f.maskScale), ENGINE_OK);
    for (int y = 0; y < m->height; ++y)
        for (int x = 0; x < m->width; ++x) {
            const double dx = (x * f.maskScale - 200.0) / 145.0, dy = (y * f.maskScale - 245.0) / 190.0;
            m->data[y * m->stride + x] = dx * dx + dy * dy < 1 ? 230 : 0;
        }
    m->left = m->top = 0;
    m->right = m->width;
    m->bottom = m->height;
}

} // namespace spotsynth
