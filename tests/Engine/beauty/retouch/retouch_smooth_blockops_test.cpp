// Block kernels of the smoothing toolkit off the filter's path.
#include "retouch_smooth.h"

#include "test_images.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Checks the block kernels on small buffers, against plain scalar arithmetic or hand-worked
// values. Inputs come from seeded random bytes or constant fills, and rows are often padded so
// that a kernel using the wrong stride reads or writes the wrong bytes. The accumulators add into
// buffers the caller must zero first, and the mean then needs the total of the weights used.
TEST(SmoothBlockOps, RowCopyOfWordsBetweenStrides)
{
    const std::vector<uint8_t> src = testimg::randomBytes(5 * 36, 4);
    std::vector<uint8_t> dst(5 * 28 + 1, 0xee);
    // Odd destination offset: the copy must not assume aligned rows.
    smoothCopyRows32(src.data() + 2, 36, dst.data() + 1, 28, 6, 5);
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(std::memcmp(dst.data() + 1 + 28 * y, src.data() + 2 + 36 * y, 24), 0) << y;
        // Six words fill 24 of the 28 bytes in a row, so the byte after them must still hold the
        // 0xee fill.
        EXPECT_EQ(dst[1 + 28 * y + 24], 0xee) << y;
    }
}

TEST(SmoothBlockOps, BlendByQ17Ratio)
{
    // Three different strides (11, 9 and 13) make a mix-up between the buffers visible.
    const std::vector<uint8_t> p = testimg::randomBytes(8 * 11, 5), q = testimg::randomBytes(8 * 9, 6);
    std::vector<uint8_t> out(8 * 13, 0);
    struct Ratio {
        int32_t a, b;
    } ratios[] = {{0, 5}, {5, 5}, {1, 3}, {2, 7}};
    for (const Ratio& r : ratios) {
        smoothBlendBlocks(p.data(), 11, q.data(), 9, out.data(), 13, r.a, r.b);
        const int64_t k = (int64_t(r.a) << 17) / r.b;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int64_t pv = p[y * 11 + x], qv = q[y * 9 + x];
                const int64_t prod = (qv - pv) * k + 65536;
                // floor division, as an arithmetic shift gives
                const int64_t step = prod >= 0 ? prod / 131072 : -((-prod + 131071) / 131072);
                ASSERT_EQ(out[y * 13 + x], pv + step) << r.a << "/" << r.b;
            }
        for (int y = 0; y < 8; ++y) {
            if (r.a == 0) {
                EXPECT_EQ(std::memcmp(&out[y * 13], &p[y * 11], 8), 0);
            }
            if (r.a == r.b) {
                EXPECT_EQ(std::memcmp(&out[y * 13], &q[y * 9], 8), 0);
            }
        }
    }
    // Signed blocks: halfway between -100 and 100 is 0.
    std::vector<int8_t> sp(64, -100), sq(64, 100), so(64, 9);
    // The step is (200 * 65536 + 65536) >> 17 = 100, and the fill of 9 exposes any output left
    // unwritten.
    smoothBlendBlocksSigned(sp.data(), 8, sq.data(), 8, so.data(), 8, 1, 2);
    for (int8_t v : so) EXPECT_EQ(v, 0);
}

TEST(SmoothBlockOps, SignedAccumulatorsAndOffsetMean)
{
    std::vector<int8_t> a(8 * 10), b(8 * 10);
    const std::vector<uint8_t> ra = testimg::randomBytes(a.size(), 7), rb = testimg::randomBytes(b.size(), 8);
    std::memcpy(a.data(), ra.data(), a.size());
    std::memcpy(b.data(), rb.data(), b.size());
    int32_t sums[64] = {};
    smoothAccumulateSigned(a.data(), 10, sums);
    smoothAccumulateSigned(b.data(), 10, sums);
    uint16_t lanes[64] = {};
    // Adding 128 keeps each term non-negative, and with weights 3 and 1 a lane peaks at 4 * 255 =
    // 1020, well inside 16 bits.
    smoothAccumulateOffset(a.data(), 10, 3, lanes);
    smoothAccumulateOffset(b.data(), 10, 1, lanes);
    std::vector<int8_t> mean(64);
    // The divisor is the weight sum 3 + 1: for a = -5 and b = 3 the lane is 369 + 131 = 500, and
    // 500 / 4 - 128 = -3.
    smoothOffsetLanesMean(lanes, 4, mean.data(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int va = a[y * 10 + x], vb = b[y * 10 + x];
            ASSERT_EQ(sums[8 * y + x], va + vb);
            ASSERT_EQ(lanes[8 * y + x], 3 * (va + 128) + (vb + 128));
            // (3a + b) / 4, rounded: within one step of the exact weighted mean.
            const double exact = (3.0 * va + vb) / 4.0;
            EXPECT_LE(std::abs(mean[y * 8 + x] - exact), 1.0) << x << "," << y;
        }
    // One block of weight 1 comes back unchanged except for the Q16 rounding.
    uint16_t one[64] = {};
    smoothAccumulateOffset(a.data(), 10, 1, one);
    smoothOffsetLanesMean(one, 1, mean.data(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_NEAR(mean[y * 8 + x], a[y * 10 + x], 1);
}

TEST(SmoothBlockOps, QuadrantDistance)
{
    // Equal windows: 0. One quadrant far off while another matches: rejected.
    std::vector<uint8_t> a(8 * 8, 100), b(8 * 8, 100);
    EXPECT_EQ(smoothQuadrantDistance(a.data(), 8, b.data(), 8), 0u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) b[y * 8 + x] = 110;
    // The changed quadrant has a SAD of 160 against 0 in the others.
    EXPECT_EQ(smoothQuadrantDistance(a.data(), 8, b.data(), 8), 0x7fffffffu);
    // Quadrant SADs 16, 16, 16, 32: total 80, (6400 >> 6) * 33 / 34 = 97.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) b[y * 8 + x] = uint8_t(101 + (y >= 4 && x >= 4 ? 1 : 0));
    EXPECT_EQ(smoothQuadrantDistance(a.data(), 8, b.data(), 8), 97u);
    // Differences of 1, and 2 in the last quadrant, repeat the unsigned SADs, so the result must
    // match.
    std::vector<int8_t> sa(64, -5), sb(64, -4);
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x) sb[y * 8 + x] = -3;
    EXPECT_EQ(smoothQuadrantDistanceSigned(sa.data(), 8, sb.data(), 8), 97u);
}

}  // namespace
