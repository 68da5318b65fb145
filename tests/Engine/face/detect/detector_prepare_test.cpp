// Input preparation's resize-only mode: the level plane from the working
// plane's integral, the mask left alone; the second plane's smoothing.
#include <gtest/gtest.h>

#include <vector>

#include "det_state.h"
#include "detector_fixtures.h"
#include "engine_testing.h"
#include "test_images.h"

namespace {

TEST(DetPrepare, ModeZeroResizesTheWorkingPlaneToTheLevelAndLeavesTheMask)
{
    const int32_t W = 20, H = 16;
    const testimg::Image img = testimg::random(W, H, 1, 31);
    detfix::EdgeIntegral work(img);
    std::vector<uint8_t> level(10 * 8, 77), mask(64, 5);
    DetImageHeader levelHeader{DET_IMAGE_HEADER, 10, 8, DET_DEPTH_U8, 1, 10, level.data()};
    std::vector<int32_t> table(2 * 21, 0);

    DetState st{};
    st.W = W;
    st.H = H;
    st.plane = &work.plane;
    st.workSumH = &work.sum;
    st.levelA[0] = &levelHeader;
    st.resizeTable[0] = table.data();
    st.levelW = 10;
    st.levelH = 8;
    st.mask = mask.data();
    st.maskStride = 8;
    detPrepareInput(&st, 0);

    // Halving is the plain 2 x 2 box mean, truncated.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const int s = img.row(2 * y)[2 * x] + img.row(2 * y)[2 * x + 1] + img.row(2 * y + 1)[2 * x] +
                          img.row(2 * y + 1)[2 * x + 1];
            ASSERT_EQ(level[static_cast<size_t>(y * 10 + x)], s / 4) << x << "," << y;
        }
    for (uint8_t m : mask)
        EXPECT_EQ(m, 5);
}

// The fast smoothing, with and without the vector build, gives the
// reference's bytes for both of the second plane's kernels, on planes
// narrower and shorter than the kernel, odd widths, padded rows and a source
// that starts off alignment.
TEST(DetPrepare, SmoothingMatchesItsReference)
{
    static const int32_t k27[14] = {5, 9, 14, 22, 32, 45, 61, 80, 99, 119, 137, 151, 161, 164};
    static const int32_t k21[11] = {22, 33, 47, 63, 82, 102, 123, 141, 156, 166, 169};
    struct Case {
        int w, h, extraStride;
    };
    const Case cases[] = {{1, 1, 0}, {3, 2, 1}, {13, 40, 3}, {37, 9, 0}, {64, 61, 5}};
    uint32_t seed = 7;
    for (const bool vector : {true, false}) {
        for (const Case& c : cases)
            for (int k = 0; k < 2; ++k) {
                // One leading byte so the rows start off alignment.
                const int32_t step = c.w + c.extraStride;
                std::vector<uint8_t> src = testimg::randomBytes(static_cast<size_t>(step * c.h + 1), ++seed);
                std::vector<uint8_t> fast(static_cast<size_t>((c.w + 2) * c.h), 9), ref(fast);
                const int32_t* half = k ? k21 : k27;
                const int32_t n = k ? 11 : 14;
                std::vector<int32_t> rows(static_cast<size_t>(2 * c.w + 2 * (n - 1)));
                std::vector<uint8_t> tmp(static_cast<size_t>(c.w * c.h));
                engineTestUseVectorKernels(vector);
                detSmoothPlane(src.data() + 1, step, fast.data(), c.w + 2, c.w, c.h, half, n, rows.data(), tmp.data());
                engineTestUseVectorKernels(true);
                detSmoothPlaneRef(src.data() + 1, step, ref.data(), c.w + 2, c.w, c.h, half, n);
                EXPECT_EQ(fast, ref) << c.w << "x" << c.h << " kernel " << k << (vector ? "" : " plain");
            }
    }
}

}  // namespace
