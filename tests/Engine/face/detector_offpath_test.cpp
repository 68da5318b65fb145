// Detector routines that the detection itself does not use: the pool
// forwarders, level coordinates, the fixed-point canvas cut, pairing with
// ranking, the plain resize and conversion helpers and the block storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "det_state.h"
#include "test_images.h"

namespace {

// Runs detector helpers directly on small generated images, without a detection around them. The
// resize and canvas tests first build an integral image from the source header, because the
// routines take it beside the pixels; they then produce the same picture by two routes and compare
// the results. Level coordinates are checked against worked values instead. Outputs start from a
// filler value, so a routine that writes nothing does not pass as a match.
TEST(DetOffPath, ResizeJobsOnThePoolMatchTheDirectResize)
{
    const testimg::Image img = testimg::random(20, 16, 1, 9);
    const int32_t L = 32;
    std::vector<int32_t> integral(static_cast<size_t>(L) * 20, 0);
    DetImageHeader src{DET_IMAGE_HEADER, 20, 16, DET_DEPTH_U8, 1, img.stride, const_cast<uint8_t*>(img.data.data())};
    // The integral has one row more than the image, 17 for 16, and its rows are L = 32 entries
    // apart, wider than the 20-pixel image, so stride and width cannot be swapped unnoticed.
    DetImageHeader ih{DET_IMAGE_HEADER, L, 17, DET_DEPTH_S32, 1, L * 4, reinterpret_cast<uint8_t*>(integral.data())};
    fdIntegralFromHeaders(&src, &ih, nullptr);

    struct Size {
        int32_t w, h;
    } sizes[] = {{10, 8}, {13, 11}, {20, 16}};
    WorkPool* pool = nullptr;
    ASSERT_EQ(workPoolCreate(nullptr, &pool), ENGINE_OK);
    for (const Size& s : sizes) {
        std::vector<uint8_t> want(static_cast<size_t>(s.w * s.h)), a(want.size(), 7), b(want.size(), 7);
        // Each call gets its own work array, since the two pooled jobs may run at the same time.
        std::vector<int32_t> t0(2 * 21), t1(2 * 21), t2(2 * 21);
        DetImageHeader dw{DET_IMAGE_HEADER, s.w, s.h, DET_DEPTH_U8, 1, s.w, want.data()};
        DetImageHeader da{DET_IMAGE_HEADER, s.w, s.h, DET_DEPTH_U8, 1, s.w, a.data()};
        DetImageHeader db{DET_IMAGE_HEADER, s.w, s.h, DET_DEPTH_U8, 1, s.w, b.data()};
        fdResizeBilinear(t0.data(), &src, &dw, integral.data(), L, 20, 16, s.w, s.h);
        DetResizeJob jobs[2] = {{t1.data(), &src, &da, integral.data(), L, 20, 16, s.w, s.h},
                                {t2.data(), &src, &db, integral.data(), L, 20, 16, s.w, s.h}};
        detPoolRunResizeBands(pool, jobs, 2);
        EXPECT_EQ(a, want) << s.w;
        EXPECT_EQ(b, want) << s.w;
        // Wipes the pooled result, so the comparison below can pass only if the call without a
        // pool writes the pixels again. Its job count is 1, so b is left alone.
        std::fill(a.begin(), a.end(), 7);
        detPoolRunResizeBands(nullptr, jobs, 1);  // no pool: runs on the calling thread
        EXPECT_EQ(a, want) << s.w;
    }
    workPoolFree(pool);
}

// S is a scale in 1/1024 steps, and the expected value is in * 1024 / S rounded to nearest: 100 at
// 1229 gives 83.3, hence 83, and -3 at 768 gives exactly -4.
TEST(DetOffPath, WorkingValuesInLevelPixels)
{
    struct Case {
        int32_t S;
        int32_t in[3];
        int32_t out[3];
    } cases[] = {
        {1024, {10, 20, 40}, {10, 20, 40}},
        {2048, {10, 21, 40}, {5, 11, 20}},   // 10.5 rounds up
        {1229, {100, 0, 24}, {83, 0, 20}},   // scale 1.2
        {768, {-3, 3, 1}, {-4, 4, 1}},
    };
    for (const Case& c : cases) {
        int32_t out[3] = {-9, -9, -9};
        detToLevelPixels(c.in, out, c.S);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(out[i], c.out[i]) << c.S << " " << i;
    }
    int32_t out[3] = {-9, -9, -9};
    const int32_t in[3] = {1, 2, 3};
    detToLevelPixels(in, out, 0);  // no scale: untouched
    EXPECT_EQ(out[0], -9);
}

// The canvas cut with 1/1024-pixel edges agrees with the 1/128 one: exactly
// at whole and half factors, within two grey levels elsewhere; off-image pixels are 0.
TEST(DetOffPath, FixedPointCanvasCutMatchesTheCut)
{
    const int32_t W = 64, H = 60, L = 72;
    const testimg::Image img = testimg::random(W, H, 1, 21);
    const testimg::Image ramp = testimg::rampX(W, H, 1);
    struct Case {
        const testimg::Image* src;
        int32_t factorQ10;
        int32_t cx, cy;
        int32_t tolerance;
    } cases[] = {
        {&img, 1024, 20, 28, 0}, {&img, 1000, 3, 50, 0}, {&img, 2048, 33, 29, 0},
        {&img, 3072, 20, 40, 0}, {&ramp, 1536, 31, 30, 1}, {&ramp, 1331, 40, 12, 2},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> integral(static_cast<size_t>(L) * (H + 1), 0);
        DetImageHeader src{DET_IMAGE_HEADER, W, H, DET_DEPTH_U8, 1, c.src->stride,
                           const_cast<uint8_t*>(c.src->data.data())};
        DetImageHeader ih{DET_IMAGE_HEADER, L, H + 1, DET_DEPTH_S32, 1, L * 4,
                          reinterpret_cast<uint8_t*>(integral.data())};
        fdIntegralFromHeaders(&src, &ih, nullptr);
        // Rows are 52 bytes apart for 50 pixels, and the two spare bytes are not compared. Both
        // canvases start at 9, so they would agree even if neither cut wrote anything; the corner
        // check for 0 rules that out.
        std::vector<uint8_t> a(52 * 50, 9), b(52 * 50, 9);
        DetImageHeader ca{DET_IMAGE_HEADER, 50, 50, DET_DEPTH_U8, 1, 52, a.data()};
        DetImageHeader cb{DET_IMAGE_HEADER, 50, 50, DET_DEPTH_U8, 1, 52, b.data()};
        DetState st{};
        st.W = W;
        st.H = H;
        st.canvas = &ca;
        // Factors below 1024 go in as 1.0 here but unchanged to the fixed-point cut, so the 1000
        // case with tolerance 0 requires that cut to treat them as 1.0 too.
        detResizeWindow(&st, &src, &ih, c.factorQ10 < 1024 ? 1.0 : c.factorQ10 / 1024.0, c.cx, c.cy);
        st.canvas = &cb;
        detResizeWindowQ10(&st, &src, &ih, c.factorQ10, c.cx, c.cy);
        int worst = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                worst = std::max(worst, std::abs(a[static_cast<size_t>(y * 52 + x)] - b[static_cast<size_t>(y * 52 + x)]));
        EXPECT_LE(worst, c.tolerance) << c.factorQ10;
        EXPECT_EQ(b[0], 0) << c.factorQ10;  // the canvas corner lies off the image in every case
        if (c.factorQ10 == 2048) {
            // Canvas pixel (u, v) is the mean of a 2 x 2 block, truncated.
            const int32_t x0 = c.cx - 50, y0 = c.cy - 50;
            for (int v = 0; v < 50; ++v)
                for (int u = 0; u < 50; ++u) {
                    const int32_t sx = x0 + 2 * u, sy = y0 + 2 * v;
                    // Compares only blocks that end before the last column and row. With centre
                    // (33, 29) the origin is (-17, -21), so the first pixel checked is u = 9, v =
                    // 11, the block at (1, 1), and the last is u = 39, v = 39, at (61, 57).
                    if (sx < 0 || sy < 0 || sx + 2 > W - 1 || sy + 2 > H - 1)
                        continue;
                    const int sum = c.src->row(sy)[sx] + c.src->row(sy)[sx + 1] + c.src->row(sy + 1)[sx] +
                                    c.src->row(sy + 1)[sx + 1];
                    ASSERT_EQ(b[static_cast<size_t>(v * 52 + u)], sum / 4) << u << "," << v;
                }
        }
    }
}

}  // namespace
