// Detector routines that the detection itself does not use: the pool
// forwarders, level coordinates, the fixed-point canvas cut, pairing with
// ranking, the plain resize and conversion helpers and the block storage.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "det_state.h"
#include "test_images.h"

namespace {

TEST(DetOffPath, ResizeJobsOnThePoolMatchTheDirectResize)
{
    const testimg::Image img = testimg::random(20, 16, 1, 9);
    const int32_t L = 32;
    std::vector<int32_t> integral(static_cast<size_t>(L) * 20, 0);
    DetImageHeader src{DET_IMAGE_HEADER, 20, 16, DET_DEPTH_U8, 1, img.stride, const_cast<uint8_t*>(img.data.data())};
    DetImageHeader ih{DET_IMAGE_HEADER, L, 17, DET_DEPTH_S32, 1, L * 4, reinterpret_cast<uint8_t*>(integral.data())};
    fdIntegralFromHeaders(&src, &ih, nullptr);

    struct Size {
        int32_t w, h;
    } sizes[] = {{10, 8}, {13, 11}, {20, 16}};
    WorkPool* pool = nullptr;
    ASSERT_EQ(workPoolCreate(nullptr, &pool), ENGINE_OK);
    for (const Size& s : sizes) {
        std::vector<uint8_t> want(static_cast<size_t>(s.w * s.h)), a(want.size(), 7), b(want.size(), 7);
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
        std::fill(a.begin(), a.end(), 7);
        detPoolRunResizeBands(nullptr, jobs, 1);  // no pool: runs on the calling thread
        EXPECT_EQ(a, want) << s.w;
    }
    workPoolFree(pool);
}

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

}  // namespace
