// Input preparation: packed input to luma and window mask; the resize-only
// mode (the level plane from the working plane's integral, the mask left
// alone); the second plane's smoothing.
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

// Packed Y0 U Y1 V input: luma from the even bytes, resized with sample
// centres lined up (working pixel x at source 2x + 0.5 when halving), and one
// mask cell per 2 x 2 working pixels from the chroma of the group holding the
// top-left luma sample. A luma ramp is exact under any interpolation rounding.
TEST(DetPrepare, PackedInputGivesLumaAndChromaMask)
{
    struct Case {
        int w, h;  // input size
        float f;   // reduction factor
        int W, H;  // working size
    };
    const Case cases[] = {{8, 6, 1.0f, 8, 6}, {16, 12, 2.0f, 8, 6}, {9, 7, 1.5f, 6, 4}};
    // Chroma per group: grey and a skin tone pass, a blue one fails.
    auto chroma = [](int group, int row, uint8_t* U, uint8_t* V) {
        switch ((group + 2 * row) % 3) {
        case 0: *U = 128; *V = 128; break;
        case 1: *U = 110; *V = 150; break;
        default: *U = 200; *V = 50; break;
        }
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> px(static_cast<size_t>(2 * c.w * c.h));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                uint8_t* b = &px[static_cast<size_t>(2 * (y * c.w + x))];
                b[0] = static_cast<uint8_t>(4 * x + 8 * y);
                uint8_t U, V;
                chroma(x / 2, y, &U, &V);
                b[1] = (x & 1) ? V : U;
            }
        std::vector<uint8_t> plane(static_cast<size_t>(c.W * c.H), 0);
        DetImageHeader planeHeader{DET_IMAGE_HEADER, c.W, c.H, DET_DEPTH_U8, 1, c.W, plane.data()};
        const int maskStride = (c.W + 1) / 2;
        std::vector<uint8_t> mask(static_cast<size_t>(maskStride * ((c.H + 1) / 2)), 9);
        DetState st{};
        st.input = detfix::yuy2Record(px, c.w, c.h);
        st.f = c.f;
        st.W = st.Ws = c.W;
        st.H = st.Hs = c.H;
        st.plane = &planeHeader;
        st.mask = mask.data();
        st.maskStride = maskStride;
        st.scanFlag = 0;
        detPrepareInput(&st, 1);
        for (int y = 0; y < c.H; ++y)
            for (int x = 0; x < c.W; ++x) {
                // Source position (x + 0.5) f - 0.5 along each axis.
                const double sx = (x + 0.5) * c.f - 0.5, sy = (y + 0.5) * c.f - 0.5;
                ASSERT_EQ(plane[static_cast<size_t>(y * c.W + x)], static_cast<int>(4 * sx + 8 * sy))
                    << c.w << ": " << x << "," << y;
            }
        for (int r = 0; r < (c.H + 1) / 2; ++r)
            for (int q = 0; q < maskStride; ++q) {
                // Top-left luma sample of working pixel (2q, 2r).
                const int sx = static_cast<int>(2 * q * c.f + 0.5 * c.f - 0.5);
                const int sy = static_cast<int>(2 * r * c.f + 0.5 * c.f - 0.5);
                uint8_t U, V;
                chroma(sx / 2, sy, &U, &V);
                EXPECT_EQ(mask[static_cast<size_t>(r * maskStride + q)], detSkinChroma(U, V) ? 1 : 0)
                    << c.w << ": cell " << q << "," << r;
            }
    }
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
