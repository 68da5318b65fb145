// Input preparation's resize-only mode: the level plane from the working
// plane's integral, the mask left alone.
#include <gtest/gtest.h>

#include <vector>

#include "det_state.h"
#include "test_images.h"

namespace {

TEST(DetPrepare, ModeZeroResizesTheWorkingPlaneToTheLevelAndLeavesTheMask)
{
    const int32_t W = 20, H = 16;
    const testimg::Image img = testimg::random(W, H, 1, 31);
    DetImageHeader plane{DET_IMAGE_HEADER, W, H, DET_DEPTH_U8, 1, img.stride, const_cast<uint8_t*>(img.data.data())};
    std::vector<int32_t> integral(static_cast<size_t>(DET_ROW) * (H + 3), 0);
    DetImageHeader sum{DET_IMAGE_HEADER, DET_ROW, H + 3, DET_DEPTH_S32, 1, DET_ROW * 4,
                       reinterpret_cast<uint8_t*>(integral.data())};
    fdIntegralWithEdge(&plane, W, H, &sum);
    std::vector<uint8_t> level(10 * 8, 77), mask(64, 5);
    DetImageHeader levelHeader{DET_IMAGE_HEADER, 10, 8, DET_DEPTH_U8, 1, 10, level.data()};
    std::vector<int32_t> table(2 * 21, 0);

    DetState st{};
    st.W = W;
    st.H = H;
    st.plane = &plane;
    st.workSumH = &sum;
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

}  // namespace
