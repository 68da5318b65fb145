// Synthetic YUV images and hand-made landmark sets for the face-part edit tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine_core.h"

namespace rtest {

// An image of one of the edit formats with exactly sized planes (so a read
// past a plane's end is caught by the address sanitizer).
struct YuvImage {
    uint32_t format = 0;
    int w = 0, h = 0;
    std::vector<uint8_t> p[3];
    // Pitches are in bytes. A plane that the format does not use keeps pitch 0, rows 0 and an
    // empty vector.
    int pitch[3] = {0, 0, 0};
    int rows[3] = {0, 0, 0};

    YuvImage() = default;
    YuvImage(uint32_t f, int width, int height) : format(f), w(width), h(height)
    {
        const bool c420 = f == 0x601 || f == 0x605 || f == 0x801 || f == 0x802;
        if (f == 0x501 || f == 0x506) {
            // Two pixels share one group of four bytes, so an odd width is rounded up: w = 7 gives
            // 16 bytes.
            pitch[0] = 2 * (w + (w & 1));
            rows[0] = h;
        } else if (f == 0x601 || f == 0x603 || f == 0x605) {
            pitch[0] = w;
            rows[0] = h;
            // Chroma width rounds up but the 4:2:0 row count rounds down: 97 x 81 gives 49 bytes
            // by 40 rows in each chroma plane.
            pitch[1] = pitch[2] = (w + 1) / 2;
            rows[1] = rows[2] = c420 ? h / 2 : h;
        } else {
            pitch[0] = w;
            rows[0] = h;
            // Here both directions round up: 97 x 81 gives 98 bytes by 41 rows in 4:2:0.
            pitch[1] = w + (w & 1);
            rows[1] = c420 ? (h + 1) / 2 : h;
        }
        for (int n = 0; n < 3; ++n)
            p[n].assign(static_cast<size_t>(pitch[n]) * rows[n], 0);
    }
    // The view borrows the planes: it is valid while this image lives and its vectors are not
    // resized. A copied image owns its own planes and needs its own view.
    OffscreenImage view()
    {
        OffscreenImage o;
        std::memset(&o, 0, sizeof(o));
        o.format = format;
        o.width = w;
        o.height = h;
        for (int n = 0; n < 3; ++n) {
            o.plane[n] = p[n].empty() ? nullptr : p[n].data();
            o.pitch[n] = pitch[n];
        }
        return o;
    }
    bool isPacked() const { return format == 0x501 || format == 0x506; }
    int lumaOffset(int x) const
    {
        if (format == 0x501)
            return 2 * x;
        // Luma is swapped within each pair: pixels 0, 1, 2, 3 are at bytes 2, 0, 6, 4. With an odd
        // width the last pixel lands in the padding group, which the rounded pitch provides.
        if (format == 0x506)
            return (x & 1) ? 2 * x - 2 : 2 * x + 2;
        return x;
    }
    uint8_t& Y(int x, int y) { return p[0][static_cast<size_t>(y) * pitch[0] + lumaOffset(x)]; }
    // Format and size are not compared, just the bytes of the three planes.
    bool operator==(const YuvImage& o) const { return p[0] == o.p[0] && p[1] == o.p[1] && p[2] == o.p[2]; }
};

// Seeded pseudo-random bytes.
inline void fillRandom(YuvImage& img, uint32_t seed)
{
    for (int n = 0; n < 3; ++n)
        for (auto& b : img.p[n]) {
            seed = seed * 1664525u + 1013904223u;
            b = static_cast<uint8_t>(seed >> 24);
        }
}

// Smooth content: luma from a function of (x, y), chroma from x and y.
template <typename F>
inline void fillLuma(YuvImage& img, F f)
{
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            img.Y(x, y) = static_cast<uint8_t>(f(x, y));
    if (img.isPacked()) {
        // Luma takes the even bytes in both packed orders, so chroma can go to bytes 1 and 3 of
        // each group either way. With an odd width the last group keeps zero chroma.
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x + 1 < img.w; x += 2) {
                uint8_t* q = &img.p[0][static_cast<size_t>(y) * img.pitch[0] + 2 * x];
                q[1] = static_cast<uint8_t>(100 + (x * 7 + y * 3) % 50);
                q[3] = static_cast<uint8_t>(140 + (x * 3 + y * 5) % 50);
            }
    } else {
        for (int n = 1; n < 3; ++n)
            for (size_t i = 0; i < img.p[n].size(); ++i)
                img.p[n][i] = static_cast<uint8_t>(100 + (i * (n == 1 ? 7 : 11)) % 60);
    }
}

// A face in standard coordinates (eye distance 90 units), placed at (cx, cy),
// scaled by s and turned by angle degrees (positive: clockwise on the image).
struct FacePose {
    double cx, cy, s, angle;
    LandmarkPoint at(double x, double y) const
    {
        const double a = angle * 3.14159265358979 / 180.0;
        // Image y grows downwards, which makes a positive angle clockwise: at 90 degrees the point
        // (45, -20) becomes (20, 45).
        const double xr = x * std::cos(a) - y * std::sin(a), yr = x * std::sin(a) + y * std::cos(a);
        return {static_cast<int32_t>(std::lround(cx + s * xr)), static_cast<int32_t>(std::lround(cy + s * yr))};
    }
};

inline std::vector<LandmarkPoint> face95(const FacePose& f)
{
    // Landmarks that are not set below all sit at the face centre, so code reading another index
    // gets that point rather than garbage.
    std::vector<LandmarkPoint> L(95, f.at(0, 0));
    auto set = [&](int i, double x, double y) { L[i] = f.at(x, y); };
    set(3, -65, 10);
    set(15, 65, 10);
    set(9, 0, 85);
    set(19, -50, -40);
    set(24, -10, -40);
    set(29, 10, -40);
    set(34, 50, -40);
    set(39, -45, -20);
    set(42, -30, -25);
    set(45, -15, -20);
    set(48, -30, -15);
    set(51, 15, -20);
    set(54, 30, -25);
    set(57, 45, -20);
    set(60, 30, -15);
    set(67, -15, 20);
    set(70, 15, 20);
    set(75, -25, 45);
    set(78, 0, 38);
    set(81, 25, 45);
    set(84, 0, 55);
    return L;
}

inline std::vector<LandmarkPoint> face16(const FacePose& f)
{
    // The first 15 points have the same coordinates as their counterparts in face95, in another
    // order, so one pose describes the same face in both sets. The last point, (0, 20), is not
    // among those face95 sets.
    const double pts[16][2] = {{-45, -20}, {-50, -40}, {-10, -40}, {-15, -20}, {15, -20}, {10, -40},
                               {50, -40},  {45, -20},  {-25, 45},  {0, 38},    {25, 45},  {0, 55},
                               {-65, 10},  {65, 10},   {0, 85},    {0, 20}};
    std::vector<LandmarkPoint> L;
    for (auto& p : pts)
        L.push_back(f.at(p[0], p[1]));
    return L;
}

inline std::vector<LandmarkPoint> face4(const FacePose& f)
{
    // These are the points 39, 57, 75 and 81 of face95.
    return {f.at(-45, -20), f.at(45, -20), f.at(-25, 45), f.at(25, 45)};
}

} // namespace rtest
