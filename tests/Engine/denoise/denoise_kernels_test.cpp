// Pyramid resampling and plane kernels as the noise reduction uses them.
#include "denoise_kernels.h"

#include "test_images.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Reduce by the definition: 1-2-1 taps both ways, a missing sample mirrored
// without repeating the edge (column -1 = 1, column W = W - 2).
int reduceAt(const std::vector<uint8_t>& s, int stride, int W, int H, int x, int y)
{
    // For n = 8, index -1 becomes 1 and index 8 becomes 6.
    auto mirror = [](int i, int n) { return i < 0 ? -i : (i >= n ? 2 * n - 2 - i : i); };
    int sum = 0;
    for (int b = -1; b <= 1; ++b)
        for (int a = -1; a <= 1; ++a)
            sum += (2 - std::abs(a)) * (2 - std::abs(b)) * s[mirror(2 * y + b, H) * stride + mirror(2 * x + a, W)];
    // The nine weights add up to 16, so adding 8 before the shift rounds to nearest.
    return (sum + 8) >> 4;
}

} // namespace

TEST(DenoiseKernels, ReduceMirrorsWithoutRepeatingTheEdge)
{
    // Odd and even sizes mirror differently. For n = 9 the last coarse sample sits on column 8 and
    // needs column 9, mirrored to 7; for n = 8 it sits on column 6 and column 7 exists, so only
    // the left and top edges mirror.
    for (int n : {8, 9, 12, 13}) {
        // Wider than the image, so a kernel that steps rows by the width reads wrong samples.
        const int stride = n + 3;
        std::vector<uint8_t> fine = testimg::randomBytes(static_cast<size_t>(stride) * n, 100 + n);
        const int cn = (n + 1) / 2;
        std::vector<uint8_t> coarse(static_cast<size_t>(cn + 2) * (cn + 2), 0xEE);
        ASSERT_EQ(denoiseReduce2x(nullptr, fine.data(), stride, n, n, 0, cn, 0, cn, coarse.data(), cn + 2, 16), 0);
        for (int y = 0; y < cn; ++y)
            for (int x = 0; x < cn; ++x)
                ASSERT_EQ(coarse[y * (cn + 2) + x], reduceAt(fine, stride, n, n, x, y)) << n << ": " << x << "," << y;
        for (int y = 0; y < cn; ++y)
            EXPECT_EQ(coarse[y * (cn + 2) + cn], 0xEE); // nothing past the region
    }
    // Only 8-bit unsigned levels are reduced.
    std::vector<uint8_t> fine(64, 10);
    std::vector<uint8_t> coarse(16, 0xEE);
    // The call returns 0 for this type as well, so the untouched 0xEE is the only sign that
    // nothing was reduced.
    EXPECT_EQ(denoiseReduce2x(nullptr, fine.data(), 8, 8, 8, 0, 4, 0, 4, coarse.data(), 4, 272), 0);
    EXPECT_EQ(coarse[0], 0xEE);
}

TEST(DenoiseKernels, ExpansionTruncatesAndTheInPlaceStepsInvertEachOther)
{
    // c(0,0) = 10, c(1,0) = 11, c(0,1) = 12, c(1,1) = 13.
    const uint8_t coarse[4 * 4] = {10, 11, 0, 0, 12, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t fine[4 * 4] = {};
    // Even positions copy a coarse sample; odd ones average their neighbours and drop the half.
    denoiseExpand2x(fine, 4, 0, 2, 0, 2, coarse, 4, 4, 4, 16);
    EXPECT_EQ(fine[0], 10);
    EXPECT_EQ(fine[1], 10); // (10 + 11) >> 1
    EXPECT_EQ(fine[4], 11); // (10 + 12) >> 1
    EXPECT_EQ(fine[5], 11); // ((10 + 12) >> 1 + (11 + 13) >> 1) >> 1

    // Detail of 0 under 200 saturates to -128; rebuild of 100 over 200 to 255.
    const uint8_t flat200[4 * 4] = {200, 200, 200, 200, 200, 200, 200, 200,
                                    200, 200, 200, 200, 200, 200, 200, 200};
    // The detail is stored as a signed byte: 0 - 200 = -200 is held at -128. Rebuilding adds the
    // signed byte to the prediction, and 100 + 200 = 300 is held at 255.
    uint8_t level[4 * 4] = {};
    ASSERT_EQ(denoiseDetailInPlace(nullptr, level, 4, 0, 2, 0, 2, flat200, 4, 4, 4, 16), 0);
    EXPECT_EQ(static_cast<int8_t>(level[0]), -128);
    uint8_t band[4 * 4] = {100, 100};
    ASSERT_EQ(denoiseRebuildInPlace(nullptr, band, 4, 0, 2, 0, 2, flat200, 4, 4, 4, 16), 0);
    EXPECT_EQ(band[0], 255);

    // Without saturation, detail then rebuild gives the level back, and the
    // in-place detail equals expand + subtract.
    const int w = 14;
    const int h = 10;
    // Coarse samples lie in 100..149 and level samples in 110..149, so the detail stays within
    // -39..49 and neither direction saturates. Without that the round trip could not be exact.
    std::vector<uint8_t> c = testimg::randomBytes(16 * 16, 5);
    for (auto& v : c)
        v = static_cast<uint8_t>(100 + v % 50);
    std::vector<uint8_t> lv(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < lv.size(); ++i)
        lv[i] = static_cast<uint8_t>(110 + (i * 7) % 40);
    std::vector<uint8_t> inPlace = lv;
    // The region starts at the odd position (1, 1), so its first sample is an interpolated one,
    // and a border of one sample is left out.
    ASSERT_EQ(denoiseDetailInPlace(nullptr, inPlace.data(), w, 1, w - 1, 1, h - 1, c.data(), 16, 16, 16, 16), 0);
    std::vector<uint8_t> expanded(lv.size(), 0);
    denoiseExpand2x(expanded.data(), w, 1, w - 1, 1, h - 1, c.data(), 16, 16, 16, 16);
    std::vector<uint8_t> diff(lv.size(), 0);
    // The band calls take pointers to the region's first sample, hence the w + 1, while the expand
    // and in-place calls take the buffer start plus coordinates.
    bandSubtract(lv.data() + w + 1, w, expanded.data() + w + 1, w, diff.data() + w + 1, w, w - 2, h - 2);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x)
            ASSERT_EQ(inPlace[y * w + x], diff[y * w + x]) << x << "," << y;
    std::vector<uint8_t> added(lv.size(), 0);
    bandAdd(expanded.data() + w + 1, w, diff.data() + w + 1, w, added.data() + w + 1, w, w - 2, h - 2);
    // Adds back the same prediction from the same coarse samples, so whatever the expansion
    // truncated cancels out.
    ASSERT_EQ(denoiseRebuildInPlace(nullptr, inPlace.data(), w, 1, w - 1, 1, h - 1, c.data(), 16, 16, 16, 16), 0);
    for (int y = 1; y < h - 1; ++y)
        for (int x = 1; x < w - 1; ++x) {
            ASSERT_EQ(inPlace[y * w + x], lv[y * w + x]) << x << "," << y;
            ASSERT_EQ(added[y * w + x], lv[y * w + x]) << x << "," << y;
        }
}

TEST(DenoiseKernels, BandGainRoundsDownAndSaturates)
{
    uint8_t band[8] = {static_cast<uint8_t>(-100), 127, 0, static_cast<uint8_t>(-128), 10, 1, 0, 0};
    // Source and destination are the same buffer. The expected values fit (v * 300 + 128) >> 8,
    // held to -128..127: 10 gives 3128 >> 8 = 12, -100 gives -117, and 127 would give 149 and
    // stops at 127.
    bandGain(band, 8, band, 8, 6, 1, 300);
    EXPECT_EQ(static_cast<int8_t>(band[0]), -117);
    EXPECT_EQ(static_cast<int8_t>(band[1]), 127);
    EXPECT_EQ(static_cast<int8_t>(band[2]), 0);
    EXPECT_EQ(static_cast<int8_t>(band[3]), -128);
    EXPECT_EQ(static_cast<int8_t>(band[4]), 12);
    EXPECT_EQ(static_cast<int8_t>(band[5]), 1);
    // The sample -128 must count as 128, which does not fit a signed byte. Only the six columns
    // that were scaled are summed.
    EXPECT_EQ(bandAbsSum(band, 8, 6, 1), 117u + 127u + 0u + 128u + 12u + 1u);
}

TEST(DenoiseKernels, ChannelStepCopyRefusesSamplesItCannotMove)
{
    uint8_t packed[16];
    uint8_t plane[8];
    for (int i = 0; i < 16; ++i)
        packed[i] = static_cast<uint8_t>(i);
    std::memset(plane, 0xEE, sizeof plane);
    // Type 64 is refused with an error code before anything is written, as the untouched plane
    // shows.
    EXPECT_EQ(channelStepCopy(packed, 16, plane, 8, 4, 1, 2, 0, 64, 1), -701);
    for (uint8_t v : plane)
        EXPECT_EQ(v, 0xEE);
    // Step 2 from offset 1 picks bytes 1, 3, 5 and 7.
    EXPECT_EQ(channelStepCopy(packed, 16, plane, 8, 4, 1, 2, 1, 16, 1), 0);
    EXPECT_EQ(plane[0], 1);
    EXPECT_EQ(plane[3], 7);
    // 16-bit samples, strides in bytes: the second row starts 16 bytes on.
    uint16_t words[16];
    uint16_t out[8] = {};
    for (int i = 0; i < 16; ++i)
        words[i] = static_cast<uint16_t>(1000 + i);
    // Step and offset count samples while the strides count bytes. Row 0 takes words 2 and 5; row
    // 1 starts 8 words on and takes 10 and 13. The output stride of 8 bytes puts that second row
    // at out[4].
    EXPECT_EQ(channelStepCopy(reinterpret_cast<uint8_t*>(words), 16, reinterpret_cast<uint8_t*>(out), 8, 2, 2, 3, 2,
                              32, 1),
              0);
    EXPECT_EQ(out[0], 1002);
    EXPECT_EQ(out[1], 1005);
    EXPECT_EQ(out[4], 1010);
    EXPECT_EQ(out[5], 1013);
}

TEST(DenoiseKernels, Yuyv420RoundTripKeepsLumaAndSharesTheFirstRowsChroma)
{
    for (int w : {2, 6, 16, 34}) {
        const int h = 6;
        // Five spare bytes per row, which the conversion back must leave as they were.
        const int pitch = 2 * w + 5;
        std::vector<uint8_t> packed = testimg::randomBytes(static_cast<size_t>(pitch) * h, w);
        const std::vector<uint8_t> orig = packed;
        std::vector<uint8_t> y(static_cast<size_t>(w + 1) * h);
        std::vector<uint8_t> u(static_cast<size_t>(w) * h);
        std::vector<uint8_t> v(static_cast<size_t>(w) * h);
        const int cs = w / 2 + 3;
        convYuyvPlanar420(packed.data(), pitch, y.data(), w + 1, u.data(), cs, v.data(), cs, w, h, 1);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(y[r * (w + 1) + x], orig[r * pitch + 2 * x]);
        // Every four packed bytes hold two luma samples at 0 and 2, with u at 1 and v at 3. Chroma
        // comes from the even rows alone and is not averaged with the row below.
        for (int r = 0; r < h / 2; ++r)
            for (int k = 0; k < w / 2; ++k) {
                ASSERT_EQ(u[r * cs + k], orig[2 * r * pitch + 4 * k + 1]);
                ASSERT_EQ(v[r * cs + k], orig[2 * r * pitch + 4 * k + 3]);
            }
        // A last argument of 0 converts back into the same packed buffer, so the comparison needs
        // the copy in orig. The odd rows show that chroma was really written, since they must now
        // carry the chroma of the row above.
        convYuyvPlanar420(packed.data(), pitch, y.data(), w + 1, u.data(), cs, v.data(), cs, w, h, 0);
        for (int r = 0; r < h; ++r) {
            for (int b = 0; b < pitch; ++b) {
                int expect = orig[r * pitch + b];
                if (b < 2 * w && (b % 2) == 1)
                    expect = orig[(r & ~1) * pitch + b]; // chroma of the pair's first row
                ASSERT_EQ(packed[r * pitch + b], expect) << w << ": " << r << "," << b;
            }
        }
    }
}

TEST(DenoiseKernels, RectangleFormsTranslateAbsolutePositions)
{
    // Reduce: a 13 x 11 finer rectangle at (6, 4); the coarser buffer's data is
    // coarser position (1, 0), and coarser rectangle (4, 3)-(9, 7) is filled.
    const int fw = 13, fh = 11, fStride = 16;
    std::vector<uint8_t> fine = testimg::randomBytes(static_cast<size_t>(fStride) * fh, 77);
    const int cStride = 12;
    std::vector<uint8_t> coarse(static_cast<size_t>(cStride) * 9, 0xEE);
    // Rectangles are left, top, right, bottom, with right and bottom excluded. Halving the corner
    // (6, 4) gives coarser position (3, 2), which is why the check below subtracts 3 and 2.
    const int32_t finerRect[4] = {6, 4, 6 + fw, 4 + fh};
    const int32_t coarserRect[4] = {4, 3, 9, 7};
    const int32_t coarserOrigin[2] = {1, 0};
    ASSERT_EQ(denoiseReduce2xRect(nullptr, fine.data(), fStride, finerRect, coarse.data(), cStride, coarserRect,
                                  coarserOrigin, 16),
              0);
    // X starts at 1 because the buffer's first column stands for coarser column 1; the index takes
    // that 1 off again.
    for (int Y = 0; Y < 9; ++Y)
        for (int X = 1; X < 1 + cStride; ++X) {
            const bool inside = X >= 4 && X < 9 && Y >= 3 && Y < 7;
            const int expected = inside ? reduceAt(fine, fStride, fw, fh, X - 3, Y - 2) : 0xEE;
            ASSERT_EQ(coarse[Y * cStride + (X - 1)], expected) << X << "," << Y;
        }
    // The same 13 x 11 size moved to left edge 5. Only the odd corner differs, and it has no whole
    // coarser position, so the call is refused.
    const int32_t oddRect[4] = {5, 4, 18, 15};
    EXPECT_EQ(denoiseReduce2xRect(nullptr, fine.data(), fStride, oddRect, coarse.data(), cStride, coarserRect,
                                  coarserOrigin, 16),
              -102);

    // Expand: coarser rectangle (2, 1)-(8, 6) with its data at its top-left;
    // finer rectangle (5, 3)-(14, 10) written into a buffer whose data is (0, 0).
    const int ccw = 6, cch = 5;
    std::vector<uint8_t> c = testimg::randomBytes(static_cast<size_t>(ccw) * cch, 78);
    const int32_t cRect[4] = {2, 1, 2 + ccw, 1 + cch};
    const int32_t fRect[4] = {5, 3, 14, 10};
    const int32_t fOrigin[2] = {0, 0};
    std::vector<uint8_t> out(static_cast<size_t>(20) * 14, 0xEE);
    denoiseExpand2xRect(out.data(), 20, fRect, fOrigin, c.data(), ccw, cRect, 16);
    auto cAt = [&](int i, int j) { return static_cast<int>(c[j * ccw + i]); };
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 20; ++x) {
            int expected = 0xEE;
            if (x >= 5 && x < 14 && y >= 3 && y < 10) {
                // Coarser corner (2, 1) doubles to finer (4, 2). The largest offsets are 9 and 7,
                // giving i = 4 and j = 3, so the neighbours at i + 1 and j + 1 stay inside the 6 x
                // 5 samples.
                const int rx = x - 4, ry = y - 2, i = rx / 2, j = ry / 2;
                // Averages down each column first and then across, truncating each time. One sum
                // of all four samples can differ: columns 0, 1 and 1, 2 give 0 this way, but 4 >>
                // 2 = 1.
                const int left = (cAt(i, j) + cAt(i, j + 1)) >> 1;
                const int right = (cAt(i + 1, j) + cAt(i + 1, j + 1)) >> 1;
                if (!(rx & 1))
                    expected = (ry & 1) ? left : cAt(i, j);
                else
                    expected = (ry & 1) ? (left + right) >> 1 : (cAt(i, j) + cAt(i + 1, j)) >> 1;
            }
            ASSERT_EQ(out[y * 20 + x], expected) << x << "," << y;
        }
}
