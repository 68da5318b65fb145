// Patch filter: kernel decoding, block loop rules, flat test, block matching,
// and agreement of the word-wide kernels with their per-sample forms.
#include "patch_filter.h"

#include "engine_testing.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kMargin = 8;

// A plane with an inner area of w x h and 8 samples of margin on every side.
struct TestPlane {
    std::vector<uint8_t> buf;
    SamplePlane p;

    TestPlane(int w, int h, uint32_t code, uint8_t fill = 0)
    {
        const int bw = w + 2 * kMargin;
        const int bh = h + 2 * kMargin;
        const int stride = (bw + 3) & ~3;
        buf.assign(static_cast<size_t>(stride) * bh, fill);
        std::memset(&p, 0, sizeof p);
        p.data = buf.data();
        p.code = code;
        p.width = bw;
        p.height = bh;
        p.stride = stride;
        p.marginLeft = p.marginTop = p.marginRight = p.marginBottom = kMargin;
    }
    uint8_t& at(int x, int y) { return buf[static_cast<size_t>(y + kMargin) * p.stride + x + kMargin]; }
    int8_t s(int x, int y) { return static_cast<int8_t>(at(x, y)); }
};

// A threshold map covering the plane at shift 0 with one value everywhere.
struct TestMap {
    std::vector<uint8_t> buf;
    ThresholdMap m;

    TestMap(int w, int h, uint8_t value, uint32_t curve = 0)
    {
        const int mw = w + 16;
        const int mh = h + 16;
        buf.assign(static_cast<size_t>(mw) * mh, value);
        std::memset(&m, 0, sizeof m);
        m.data = buf.data();
        m.curveIndex = curve;
        m.width = mw;
        m.height = mh;
        m.stride = mw;
        m.left = m.top = m.right = m.bottom = 8;
    }
};

DenoiseFilterArgs args(int kernel, int plane, int level, int keep)
{
    DenoiseFilterArgs a;
    std::memset(&a, 0, sizeof a);
    a.kernel = kernel;
    a.plane = plane;
    a.level = level;
    a.keepWeight = keep;
    return a;
}

void fillRandom(TestPlane& t, uint32_t seed, int lo, int hi)
{
    testimg::Rng rng(seed);
    for (auto& b : t.buf)
        b = static_cast<uint8_t>(rng.uniform(lo, hi));
}

} // namespace

TEST(PatchWeights, FollowSixteenTimesExpMinusKOverSixteen)
{
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(patchWeightTable[k], static_cast<int>(std::floor(16.0 * std::exp(-k / 16.0) + 0.5))) << k;
    PatchWeightTable t;
    EXPECT_EQ(patchWeightTableGet(nullptr, &t), 0);
    EXPECT_EQ(t.count, 64u);
    EXPECT_EQ(t.weights, patchWeightTable);
}

TEST(PatchParams, KernelBytesDecodeToBlockSizeSearchAndFactors)
{
    struct Case {
        int kernel, plane, level;
        uint32_t curve;
        int B, r, n, M, F;
    };
    const Case cases[] = {
        {0x22, 0, 0, 2, 8, 1, 2, 16, 0},   // the application's bytes: 15 candidates
        {0x20, 0, 2, 0, 4, 1, 2, 4, 0},
        {0x22, 1, 1, 1, 8, 1, 2, 8, 8},    // chroma flat factors of family 2
        {0x20, 2, 3, 3, 4, 1, 2, 32, 1},
        {0x23, 0, 1, 2, 8, 1, 0, 12, 0},   // bit 0: 9 candidates, M = 3 * 2^c
        {0x21, 1, 0, 1, 4, 1, 0, 6, 12},
        {0x26, 0, 0, 0, 8, 0, 0, 4, 0},    // flat test only, and luma has no flat factor
        {0x26, 1, 2, 0, 8, 0, 0, 4, 4},
        {0x10, 0, 0, 1, 4, 3, 0, 4, 0},    // family 1: 49 candidates
        {0x15, 0, 0, 0, 4, 1, 3, 2, 8},    // 18 candidates, bit-0 flat factors
        {0x17, 0, 1, 0, 8, 1, 3, 4, 4},
        {0x17, 1, 3, 2, 8, 1, 3, 16, 1},
        {0x15, 0, 2, 1, 4, 1, 3, 8, 0},
    };
    for (const Case& c : cases) {
        PatchParams p;
        ASSERT_TRUE(patchParamsFromKernel(c.kernel, c.plane, c.level, c.curve, &p)) << std::hex << c.kernel;
        EXPECT_EQ(p.blockSize, c.B) << std::hex << c.kernel;
        EXPECT_EQ(p.radius, c.r) << std::hex << c.kernel;
        EXPECT_EQ(p.walkSteps, c.n) << std::hex << c.kernel;
        EXPECT_EQ(p.matchScale, c.M) << std::hex << c.kernel << " level " << c.level;
        EXPECT_EQ(p.flatFactor, c.F) << std::hex << c.kernel << " level " << c.level;
    }
    PatchParams p;
    EXPECT_FALSE(patchParamsFromKernel(0x33, 0, 0, 0, &p));
    EXPECT_FALSE(patchParamsFromKernel(0x00, 0, 0, 0, &p));
}

TEST(PatchFilter, KernelsThatFilterNothingLeaveThePlaneAlone)
{
    TestPlane t(16, 16, kSampleU8);
    fillRandom(t, 7, 0, 255);
    const std::vector<uint8_t> before = t.buf;
    TestMap map(16, 16, 40);

    DenoiseFilterArgs a = args(0x00, 0, 0, 0);
    EXPECT_EQ(denoisePatchFilter(nullptr, &t.p, &map.m, &a, &t.p), 0);
    a = args(0x33, 0, 0, 0);
    EXPECT_EQ(denoisePatchFilter(nullptr, &t.p, &map.m, &a, &t.p), -801);
    a = args(0x26, 0, 0, 0); // flat-only byte on luma, which has no flat factor
    EXPECT_EQ(denoisePatchFilter(nullptr, &t.p, &map.m, &a, &t.p), 0);
    EXPECT_EQ(t.buf, before);

    // Keep weight 256 in place: nothing is written and nothing allocated.
    const int64_t outstanding = memTestOutstanding();
    memTestFailAfter(0);
    a = args(0x22, 0, 0, 256);
    EXPECT_EQ(denoisePatchFilter(nullptr, &t.p, &map.m, &a, &t.p), 0);
    memTestFailAfter(-1);
    EXPECT_EQ(memTestOutstanding(), outstanding);

    // A threshold map of zeros touches no block.
    TestMap zero(16, 16, 0);
    a = args(0x22, 0, 0, 0);
    EXPECT_EQ(denoisePatchFilter(nullptr, &t.p, &zero.m, &a, &t.p), 0);
    EXPECT_EQ(t.buf, before);
}

TEST(PatchFilter, ScratchRefusedLeavesThePlaneUnchanged)
{
    TestPlane t(16, 16, kSampleU8);
    fillRandom(t, 9, 90, 110);
    const std::vector<uint8_t> before = t.buf;
    TestMap map(16, 16, 40);
    DenoiseFilterArgs a = args(0x22, 0, 0, 0);
    memTestFailAfter(0);
    EXPECT_EQ(denoisePatchFilter(nullptr, &t.p, &map.m, &a, &t.p), -201);
    memTestFailAfter(-1);
    EXPECT_EQ(t.buf, before);
}

TEST(PatchFilter, ConstantPlanesStayConstant)
{
    for (int kernel : {0x22, 0x20, 0x23, 0x10, 0x15, 0x17}) {
        for (uint32_t code : {kSampleU8, kSampleS8}) {
            // Positive values: a negative constant under the truncating mean of
            // 4x4 blocks with more than 16 candidates moves up by one.
            TestPlane t(24, 20, code, code == kSampleS8 ? 0x0D : 77);
            const std::vector<uint8_t> before = t.buf;
            TestMap map(24, 20, 30, 1);
            DenoiseFilterArgs a = args(kernel, 1, 1, 0);
            ASSERT_EQ(denoisePatchFilter(nullptr, &t.p, &map.m, &a, &t.p), 0);
            EXPECT_EQ(t.buf, before) << std::hex << kernel << " code " << std::dec << code;
        }
    }
}

TEST(PatchFilter, GridIsShiftedByHalfABlockUnlessTheRemainderIsLarge)
{
    // Chroma flat-only byte 0x26 (8x8 blocks): every block of a smooth plane is
    // flattened, so the written columns show where the grid lies.
    struct Case {
        int width, firstWritten, lastWritten;
    };
    for (const Case& c : {Case{16, -4, 19}, Case{20, 0, 23}, Case{19, -4, 19}}) {
        TestPlane t(c.width, 8, kSampleU8);
        testimg::Rng rng(3);
        for (auto& b : t.buf)
            b = static_cast<uint8_t>(100 + rng.uniform(0, 1));
        const std::vector<uint8_t> before = t.buf;
        TestMap map(c.width, 8, 50);
        DenoiseFilterArgs a = args(0x26, 1, 0, 0);
        ASSERT_EQ(denoisePatchFilter(nullptr, &t.p, &map.m, &a, &t.p), 0);
        int first = 1000;
        int last = -1000;
        for (int x = -kMargin; x < c.width + kMargin; ++x) {
            for (int y = -kMargin; y < 8 + kMargin; ++y) {
                const size_t i = static_cast<size_t>(y + kMargin) * t.p.stride + x + kMargin;
                if (t.buf[i] != before[i]) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
            }
        }
        EXPECT_GE(first, c.firstWritten) << c.width;
        EXPECT_LE(last, c.lastWritten) << c.width;
        // The outermost columns the grid covers do get written somewhere.
        EXPECT_EQ(first, c.firstWritten) << c.width;
    }
}

TEST(PatchFilter, FlatBlockWithoutCoarserLevelGoesToItsNeighbourhoodMean)
{
    // 0x24: 4x4 blocks, flat test only (chroma level 0, F = 12). The 8x8
    // neighbourhood of each block decides flatness and gives the mean.
    TestPlane t(8, 8, kSampleU8);
    testimg::Rng rng(11);
    for (auto& b : t.buf)
        b = static_cast<uint8_t>(120 + rng.uniform(0, 1));
    TestPlane orig = t;
    orig.p.data = orig.buf.data();
    TestMap map(8, 8, 20);
    for (int keep : {0, 100}) {
        // Out of place, so every block's neighbourhood is the unfiltered source.
        std::fill(t.buf.begin(), t.buf.end(), 0);
        DenoiseFilterArgs a = args(0x24, 1, 0, keep);
        ASSERT_EQ(denoisePatchFilter(nullptr, &orig.p, &map.m, &a, &t.p), 0);
        // W = 8: remainder 0 < 2, so blocks start at -2, 2, 6.
        for (int by = -2; by < 8; by += 4) {
            for (int bx = -2; bx < 8; bx += 4) {
                int sum = 0;
                for (int y = by - 2; y < by + 6; ++y)
                    for (int x = bx - 2; x < bx + 6; ++x)
                        sum += orig.at(x, y);
                const int m = (sum + 32) >> 6;
                for (int y = by; y < by + 4; ++y)
                    for (int x = bx; x < bx + 4; ++x) {
                        const int v = orig.at(x, y);
                        EXPECT_EQ(t.at(x, y), ((v - m) * keep + 256 * m + 128) >> 8) << x << "," << y;
                    }
            }
        }
    }
}

TEST(PatchFilter, EdgeValueOf255SkipsTheFlatTest)
{
    TestPlane t(8, 8, kSampleU8);
    testimg::Rng rng(5);
    for (auto& b : t.buf)
        b = static_cast<uint8_t>(60 + rng.uniform(0, 2));
    const std::vector<uint8_t> before = t.buf;
    TestMap map(8, 8, 20);
    TestPlane edge(8, 8, kSampleU8, 255);
    DenoiseFilterArgs a = args(0x26, 1, 0, 0);
    a.edgeMap = &edge.p;
    ASSERT_EQ(denoisePatchFilter(nullptr, &t.p, &map.m, &a, &t.p), 0);
    EXPECT_EQ(t.buf, before); // flat test skipped, and 0x26 has no search

    std::fill(edge.buf.begin(), edge.buf.end(), 254);
    ASSERT_EQ(denoisePatchFilter(nullptr, &t.p, &map.m, &a, &t.p), 0);
    EXPECT_NE(t.buf, before);
}

TEST(PatchFilter, BlockUnlikeAllItsCandidatesKeepsItsSamples)
{
    // Large random differences give every candidate but the block itself a
    // weight of 0. With K = 0 the output is the mean itself; on a signed band
    // with 4x4 blocks and 49 candidates (0x10) the truncating mean of a
    // negative sample is v + 1, every other form returns v.
    struct Case {
        int kernel;
        uint32_t code;
        bool negativeMovesUp;
    };
    for (const Case& c : {Case{0x10, kSampleS8, true}, Case{0x22, kSampleS8, false}, Case{0x22, kSampleU8, false},
                          Case{0x17, kSampleS8, false}, Case{0x17, kSampleU8, false}, Case{0x10, kSampleU8, false}}) {
        TestPlane t(16, 16, c.code);
        testimg::Rng rng(21);
        for (auto& b : t.buf)
            b = static_cast<uint8_t>(c.code == kSampleS8 ? (rng.uniform(0, 1) ? rng.uniform(60, 127)
                                                                               : 256 - rng.uniform(60, 128))
                                                         : (rng.uniform(0, 1) ? rng.uniform(0, 40) : rng.uniform(215, 255)));
        const std::vector<uint8_t> before = t.buf;
        TestMap map(16, 16, 1);
        DenoiseFilterArgs a = args(c.kernel, 1, 2, 0);
        ASSERT_EQ(denoisePatchFilter(nullptr, &t.p, &map.m, &a, &t.p), 0);
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const size_t i = static_cast<size_t>(y + kMargin) * t.p.stride + x + kMargin;
                int expect = c.code == kSampleS8 ? static_cast<int8_t>(before[i]) : before[i];
                if (c.negativeMovesUp && expect < 0)
                    expect += 1;
                const int got = c.code == kSampleS8 ? static_cast<int8_t>(t.buf[i]) : t.buf[i];
                ASSERT_EQ(got, expect) << std::hex << c.kernel << std::dec << " at " << x << "," << y;
            }
        }
    }
}

TEST(PatchFilter, MatchingPullsNoisyBlocksTogetherAndFilteringIsDeterministic)
{
    // Noise around a constant: block matching must bring every sample closer
    // to the constant on average, and two runs must agree exactly.
    TestPlane t(32, 32, kSampleU8);
    testimg::Rng rng(99);
    for (auto& b : t.buf)
        b = static_cast<uint8_t>(128 + rng.uniform(-6, 6));
    TestPlane u = t;
    u.p.data = u.buf.data();
    TestMap map(32, 32, 12, 1);
    DenoiseFilterArgs a = args(0x22, 0, 1, 50);
    ASSERT_EQ(denoisePatchFilter(nullptr, &t.p, &map.m, &a, &t.p), 0);
    ASSERT_EQ(denoisePatchFilter(nullptr, &u.p, &map.m, &a, &u.p), 0);
    EXPECT_EQ(t.buf, u.buf);
    TestPlane orig(32, 32, kSampleU8);
    testimg::Rng rng2(99);
    for (auto& b : orig.buf)
        b = static_cast<uint8_t>(128 + rng2.uniform(-6, 6));
    double before = 0;
    double after = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            before += std::abs(orig.at(x, y) - 128);
            after += std::abs(t.at(x, y) - 128);
        }
    EXPECT_LT(after, before * 0.8);
}

TEST(PatchFilter, OutOfPlaceLeavesTheSourceAndWritesTheDestination)
{
    TestPlane src(16, 16, kSampleU8);
    fillRandom(src, 31, 100, 108);
    const std::vector<uint8_t> srcBefore = src.buf;
    TestPlane inPlace = src;
    inPlace.p.data = inPlace.buf.data();
    TestPlane dst(16, 16, kSampleU8, 0);
    TestMap map(16, 16, 30);
    DenoiseFilterArgs a = args(0x26, 1, 0, 0);
    ASSERT_EQ(denoisePatchFilter(nullptr, &src.p, &map.m, &a, &dst.p), 0);
    ASSERT_EQ(denoisePatchFilter(nullptr, &inPlace.p, &map.m, &a, &inPlace.p), 0);
    EXPECT_EQ(src.buf, srcBefore);
    // The flat test reads statistics from the unchanged source and blocks do
    // not overlap, so both ways agree over the inner area and its frame.
    for (int y = -8; y < 24; ++y)
        for (int x = -8; x < 24; ++x)
            ASSERT_EQ(dst.at(x, y), inPlace.at(x, y)) << x << "," << y;
}

// ---------------------------------------------------------------------------
// Word-wide kernels against their per-sample forms
// ---------------------------------------------------------------------------

TEST(PatchKernels, WordFormsAgreeWithPerSampleForms)
{
    testimg::Rng rng(2024);
    for (int trial = 0; trial < 300; ++trial) {
        const int strideA = 8 + rng.uniform(0, 13);
        const int strideB = 8 + rng.uniform(0, 13);
        testimg::GuardedBuffer a(static_cast<size_t>(strideA) * 9 + 8, static_cast<size_t>(rng.uniform(0, 3)));
        testimg::GuardedBuffer b(static_cast<size_t>(strideB) * 9 + 8, static_cast<size_t>(rng.uniform(0, 3)));
        // Mix of full-range and narrow data so small and large distances occur.
        const int spread = rng.uniform(0, 1) ? 255 : 6;
        const int base = rng.uniform(0, 255 - spread);
        for (size_t i = 0; i < a.size(); ++i)
            a.data()[i] = static_cast<uint8_t>(base + rng.uniform(0, spread));
        for (size_t i = 0; i < b.size(); ++i)
            b.data()[i] = static_cast<uint8_t>(base + rng.uniform(0, spread));

        for (uint32_t code : {kSampleU8, kSampleS8, 32u}) {
            EXPECT_EQ(blockSad(a.data(), strideA, b.data(), strideB, code),
                      blockSadRef(a.data(), strideA, b.data(), strideB, code));
            uint32_t s1 = 1, q1 = 2, s2 = 1, q2 = 2;
            blockStats8x8(a.data(), strideA, &s1, &q1, code);
            blockStats8x8Ref(a.data(), strideA, &s2, &q2, code);
            EXPECT_EQ(s1, s2);
            EXPECT_EQ(q1, q2);
        }

        for (int B : {8, 4}) {
            for (uint32_t code : {kSampleU8, kSampleS8}) {
                uint16_t w1[64] = {};
                uint16_t w2[64] = {};
                uint32_t total = 0;
                for (int k = 0; k < 16; ++k) {
                    const int w = rng.uniform(0, 16);
                    const int off = rng.uniform(0, 8);
                    total += static_cast<uint32_t>(w);
                    patchAccumulate16(w1, a.data() + off, strideA, w, B, code);
                    patchAccumulate16Ref(w2, a.data() + off, strideA, w, B, code);
                }
                ASSERT_EQ(0, std::memcmp(w1, w2, sizeof w1));
                if (total == 0)
                    continue;
                const int K = rng.uniform(0, 256);
                uint8_t o1[8 * 21];
                uint8_t o2[8 * 21];
                std::memset(o1, 0xEE, sizeof o1);
                std::memset(o2, 0xEE, sizeof o2);
                patchNormalise16(b.data(), strideB, total, K, B, o1 + 1, 21, w1, code);
                patchNormalise16Ref(b.data(), strideB, total, K, B, o2 + 1, 21, w1, code);
                ASSERT_EQ(0, std::memcmp(o1, o2, sizeof o1)) << "B " << B << " code " << code;
            }
            uint16_t p1[64] = {};
            uint16_t p2[64] = {};
            for (int k = 0; k < 8; ++k) {
                const int wa = rng.uniform(0, 16);
                const int wb = rng.uniform(0, 16);
                patchAccumulatePair16(p1, a.data() + k, wa, b.data(), wb, std::min(strideA, strideB), B);
                patchAccumulatePair16Ref(p2, a.data() + k, wa, b.data(), wb, std::min(strideA, strideB), B);
            }
            ASSERT_EQ(0, std::memcmp(p1, p2, sizeof p1));

            for (uint32_t code : {kSampleU8, kSampleS8}) {
                std::vector<uint8_t> d1(a.data(), a.data() + a.size());
                std::vector<uint8_t> d2 = d1;
                const int K = rng.uniform(0, 256);
                const int mean = code == kSampleS8 ? rng.uniform(-128, 127) : rng.uniform(0, 255);
                patchFlattenMean(d1.data() + 1, strideA, B, mean, K, code);
                patchFlattenMeanRef(d2.data() + 1, strideA, B, mean, K, code);
                ASSERT_EQ(d1, d2);
            }
        }
        std::vector<uint8_t> e1(a.data(), a.data() + a.size());
        std::vector<uint8_t> e2 = e1;
        const int K = rng.uniform(0, 256);
        patchExpandBlend8(e1.data() + 1, strideA, b.data(), strideB, K);
        patchExpandBlend8Ref(e2.data() + 1, strideA, b.data(), strideB, K);
        ASSERT_EQ(e1, e2);
        EXPECT_TRUE(a.guardsIntact());
        EXPECT_TRUE(b.guardsIntact());
    }
}

TEST(PatchKernels, WideningKeepsTheSumsAndRemovesTheSignedBias)
{
    uint8_t buf[256];
    uint16_t s16[64];
    for (int i = 0; i < 64; ++i)
        s16[i] = static_cast<uint16_t>(1000 * i + 7);
    std::memcpy(buf, s16, sizeof s16);
    patchWiden32(buf, 64, 0);
    int32_t s32[64];
    std::memcpy(s32, buf, sizeof s32);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(s32[i], 1000 * i + 7);
    std::memcpy(buf, s16, sizeof s16);
    patchWiden32(buf, 16, 128 * 40);
    std::memcpy(s32, buf, 64);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(s32[i], 1000 * i + 7 - 5120);
}

TEST(PatchKernels, DistanceAndStatisticsKnownValues)
{
    uint8_t a[64];
    uint8_t b[64];
    for (int i = 0; i < 64; ++i) {
        a[i] = static_cast<uint8_t>(i);
        b[i] = static_cast<uint8_t>(i + 2);
    }
    // SAD 128: 128 * 128 >> 6 = 256.
    EXPECT_EQ(blockSad(a, 8, b, 8, kSampleU8), 256u);
    // Signed: 0x7F against 0x80 is 127 against -128, a difference of 255.
    uint8_t c[64];
    uint8_t d[64];
    std::memset(c, 0x7F, 64);
    std::memset(d, 0x80, 64);
    EXPECT_EQ(blockSad(c, 8, d, 8, kSampleS8), (255u * 64 * 255 * 64) >> 6);
    EXPECT_EQ(blockSad(c, 8, d, 8, kSampleU8), (64u * 64) >> 6);
    uint32_t sum = 0;
    uint32_t q = 0;
    blockStats8x8(d, 8, &sum, &q, kSampleS8);
    EXPECT_EQ(static_cast<int32_t>(sum), -128 * 64);
    EXPECT_EQ(q, 0u);
    blockStats8x8(a, 8, &sum, &q, kSampleU8);
    EXPECT_EQ(sum, 2016u);
    // 64 * sum(i^2) - sum^2 = 64 * 85344 - 2016^2
    EXPECT_EQ(q, 64u * 85344u - 2016u * 2016u);
}

TEST(PatchFilter, SumsAreWidenedOnceMoreThanSixteenCandidatesContribute)
{
    // With K = 0 a block becomes its weighted mean. On a constant 255 plane
    // every candidate weighs 16: 15 candidates (0x22) sum to 61,200 and fit the
    // 16-bit sums; 18 (0x17) reach 73,440 and 49 (0x10) 199,920, which only the
    // sums widened at the 17th candidate hold. Every mean must stay 255.
    for (int kernel : {0x22, 0x17, 0x10}) {
        TestPlane t(16, 16, kSampleU8, 255);
        TestMap map(16, 16, 40);
        DenoiseFilterArgs a = args(kernel, 0, 2, 0); // luma level 2: no flat test in either family
        ASSERT_EQ(denoisePatchFilter(nullptr, &t.p, &map.m, &a, &t.p), 0);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(t.at(x, y), 255) << std::hex << kernel << std::dec << " at " << x << "," << y;
    }
}

TEST(PatchHelpers, CandidateAppendReturnsTheOldCount)
{
    int32_t offsets[6] = {};
    uint32_t values[3] = {};
    PatchCandidateList list{offsets, values, 0};
    EXPECT_EQ(patchCandidateAppend(&list, -1, 2, 40u), 0);
    EXPECT_EQ(patchCandidateAppend(&list, 3, -4, 7u), 1);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(offsets[0], -1);
    EXPECT_EQ(offsets[1], 2);
    EXPECT_EQ(offsets[2], 3);
    EXPECT_EQ(offsets[3], -4);
    EXPECT_EQ(values[0], 40u);
    EXPECT_EQ(values[1], 7u);
}

TEST(PatchHelpers, QuadrantDistanceMatchesTheBlockSadOnlyForAnEvenSpread)
{
    for (uint32_t code : {kSampleU8, kSampleS8}) {
        uint8_t a[64];
        uint8_t even[64];
        uint8_t gathered[64];
        for (int i = 0; i < 64; ++i) {
            a[i] = static_cast<uint8_t>(10 + i);
            even[i] = static_cast<uint8_t>(a[i] + 1);
            // The same total difference (64) inside the top-left quadrant only.
            const bool topLeft = (i % 8) < 4 && (i / 8) < 4;
            gathered[i] = static_cast<uint8_t>(a[i] + (topLeft ? 4 : 0));
        }
        EXPECT_EQ(blockQuadrantDistance(a, 8, even, 8, code), blockSad(a, 8, even, 8, code)) << code;
        EXPECT_EQ(blockSad(a, 8, gathered, 8, code), 64u) << code;
        EXPECT_EQ(blockQuadrantDistance(a, 8, gathered, 8, code), 256u) << code; // 64 * 64 >> 4
    }
    uint8_t z[64] = {};
    EXPECT_EQ(blockQuadrantDistance(z, 8, z, 8, 32u), 0u);
}

TEST(PatchHelpers, CopyWordsCopiesExactlyTheBlock)
{
    for (int B : {4, 8}) {
        const int stride = 13; // odd, so most rows start unaligned
        testimg::GuardedBuffer src(static_cast<size_t>(stride) * B, 1);
        testimg::GuardedBuffer dst(static_cast<size_t>(stride) * B, 3, 64, 0xEE);
        const std::vector<uint8_t> bytes = testimg::randomBytes(static_cast<size_t>(stride) * B, 5);
        std::memcpy(src.data(), bytes.data(), bytes.size());
        blockCopyWords(dst.data(), stride, src.data(), stride, B);
        for (int y = 0; y < B; ++y)
            for (int x = 0; x < stride; ++x)
                ASSERT_EQ(dst.data()[y * stride + x], x < B ? bytes[y * stride + x] : 0xEE) << B << ": " << x << "," << y;
        EXPECT_TRUE(dst.guardsIntact());
    }
}

TEST(PatchHelpers, BlendQ17MovesByTheRatioWithRounding)
{
    uint8_t v[64];
    uint8_t t[64];
    std::memset(v, 10, 64);
    std::memset(t, 21, 64);
    blockBlendQ17(v, 8, t, 8, 1, 2, kSampleU8); // half of 11 is 5.5, rounded up
    EXPECT_EQ(v[0], 16);
    EXPECT_EQ(v[63], 16);
    blockBlendQ17(v, 8, t, 8, 3, 3, kSampleU8); // all the way
    EXPECT_EQ(v[17], 21);
    blockBlendQ17(v, 8, t, 8, 1, 0, kSampleU8); // no ratio: unchanged
    EXPECT_EQ(v[5], 21);
    // Signed samples: -100 a quarter of the way to 100, then past it by 3/2,
    // which clamps at 127 (-50 + 225).
    std::memset(v, static_cast<uint8_t>(-100), 64);
    std::memset(t, 100, 64);
    blockBlendQ17(v, 8, t, 8, 1, 4, kSampleS8);
    EXPECT_EQ(static_cast<int8_t>(v[9]), -50);
    blockBlendQ17(v, 8, t, 8, 3, 2, kSampleS8);
    EXPECT_EQ(static_cast<int8_t>(v[9]), 127);
}

TEST(PatchHelpers, ShiftSadsMeasureOneSampleShifts)
{
    // A 10 x 10 area whose samples grow by 1 per column and by 3 per row; the
    // block is its inner 8 x 8.
    for (uint32_t code : {kSampleU8, kSampleS8}) {
        uint8_t area[100];
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                area[y * 10 + x] = static_cast<uint8_t>(code == kSampleS8 ? x + 3 * y - 20 : x + 3 * y);
        const uint8_t* block = area + 11;
        uint32_t out[2];
        blockShiftSadVertical(block, 10, code, out);
        EXPECT_EQ(out[0], (192u * 192u) >> 6); // 64 samples differing by 3
        EXPECT_EQ(out[1], (192u * 192u) >> 6);
        blockShiftSadHorizontal(block, 10, code, out);
        EXPECT_EQ(out[0], 64u); // 64 * 64 >> 6
        EXPECT_EQ(out[1], 64u);
        blockShiftSadDiagonal(block, 10, code, out);
        EXPECT_EQ(out[0], 256u); // plain SAD: 64 * (1 + 3)
        EXPECT_EQ(out[1], 256u);
        blockShiftSadAntiDiagonal(block, 10, code, out);
        EXPECT_EQ(out[0], 128u); // 64 * |1 - 3|
        EXPECT_EQ(out[1], 128u);
    }
}
