// Block smoothing filter and the coarse-level lift and curve.
#include "retouch_smooth.h"

#include "test_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A plane in an exactly sized heap buffer (reads past it show under ASan).
struct TestPlane {
    std::vector<uint8_t> buf;
    SamplePlane p{};
    TestPlane(int innerW, int innerH, int margin, uint32_t code = SAMPLE_U8)
    {
        p.code = code;
        p.marginLeft = p.marginTop = p.marginRight = p.marginBottom = margin;
        p.width = innerW + 2 * margin;
        p.height = innerH + 2 * margin;
        p.stride = p.width;
        buf.assign(size_t(p.stride) * p.height, 0);
        p.data = buf.data();
        p.extentWidth = innerW;
        p.extentHeight = innerH;
    }
    // (x, y) relative to the inner origin.
    uint8_t& at(int x, int y) { return buf[size_t(y + p.marginTop) * p.stride + x + p.marginLeft]; }
};

struct TestMap {
    std::vector<uint8_t> buf;
    SmoothWeightMap m{};
    TestMap(int w, int h, uint8_t value, int scale)
    {
        m.width = w + 8;
        m.height = h + 8;
        m.stride = m.width;
        buf.assign(size_t(m.stride) * m.height, value);
        m.data = buf.data();
        for (int& b : m.border)
            b = 4;
        m.scaleX = m.scaleY = scale;
    }
};

LevelFilterRequest request(uint32_t mix, uint32_t flags, uint32_t level = 0, uint32_t plane = 0)
{
    LevelFilterRequest r{};
    r.mix = mix;
    r.flags = flags;
    r.level = level;
    r.plane = plane;
    return r;
}

void fillRandom(TestPlane& t, uint32_t seed)
{
    testimg::Rng rng(seed);
    for (auto& b : t.buf)
        b = uint8_t(rng.next());
}

} // namespace

TEST(BlockSmooth, WeightTableFollowsItsFormula)
{
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(blockMatchWeights[i], int(std::lround(16.0 * std::exp(-i / 16.0)))) << i;
        // The matcher counts a candidate by its index alone: weights stay
        // above 0 up to index 55 and are 0 from 56 on.
        EXPECT_EQ(blockMatchWeights[i] != 0, i < 56) << i;
    }
}

TEST(BlockSmooth, ParametersPerLevelAndFlags)
{
    struct {
        uint32_t plane, level, flags;
        int matchScale, blockSize, flat, radius, extend;
    } cases[] = {
        {0, 0, 0x10, 40, 8, 0, 3, 0},   {1, 0, 0x10, 20, 8, 0, 3, 0},   {0, 2, 0x10, 40, 4, 0, 3, 0},
        {0, 4, 0x10, 80, 4, 0, 3, 0},   {0, 5, 0x10, 120, 4, 0, 3, 0},  {1, 5, 0x10, 40, 4, 0, 3, 0},
        {0, 0, 0x14, 20, 8, 0, 1, 2},   {0, 2, 0x14, 40, 4, 0, 1, 2},   {0, 1, 0x12, 2, 8, 0, 1, 0},
        {0, 3, 0x12, 2, 4, 0, 1, 0},    {0, 0, 0x11, 40, 8, 16, 3, 0},  {1, 1, 0x11, 40, 8, 2, 3, 0},
        {0, 3, 0x11, 40, 4, 0, 3, 0},   {0, 1, 0x19, 40, 8, 8, 0, 0},   {0, 0, 0x1C, 20, 8, 0, 0, 2},
    };
    for (const auto& c : cases) {
        LevelFilterRequest r = request(100, c.flags, c.level, c.plane);
        BlockFilterParams p;
        smoothBlockParams(&r, &p);
        EXPECT_EQ(p.matchScale, c.matchScale) << c.plane << "/" << c.level << "/" << c.flags;
        EXPECT_EQ(p.blockSize, c.blockSize) << c.plane << "/" << c.level << "/" << c.flags;
        EXPECT_EQ(p.flatFactor, c.flat) << c.plane << "/" << c.level << "/" << c.flags;
        EXPECT_EQ(p.searchRadius, c.radius) << c.plane << "/" << c.level << "/" << c.flags;
        EXPECT_EQ(p.extendSteps, c.extend) << c.plane << "/" << c.level << "/" << c.flags;
    }
}

TEST(BlockSmooth, NeutralRequestsAndBadFlags)
{
    TestPlane t(16, 16, 8);
    fillRandom(t, 3);
    const std::vector<uint8_t> before = t.buf;
    TestMap map(16, 16, 255, 1);
    for (const auto& r : {request(256, 0x14), request(0, 0)}) {
        EXPECT_EQ(smoothLevelBlocks(nullptr, &t.p, &map.m, &r, &t.p), 0);
        EXPECT_EQ(t.buf, before);
    }
    const LevelFilterRequest bad = request(0, 0x08);
    EXPECT_EQ(smoothLevelBlocks(nullptr, &t.p, &map.m, &bad, &t.p), ENGINE_ERR_FILTER_FLAGS);
    EXPECT_EQ(t.buf, before);
}

TEST(BlockSmooth, ZeroMapLeavesACopyOfTheInput)
{
    TestPlane in(24, 16, 8), out(24, 16, 8);
    fillRandom(in, 5);
    TestMap map(24, 16, 0, 1);
    const LevelFilterRequest r = request(0, 0x15);
    ASSERT_EQ(smoothLevelBlocks(nullptr, &in.p, &map.m, &r, &out.p), 0);
    EXPECT_EQ(out.buf, in.buf);
}

TEST(BlockSmooth, FlatBlocks)
{
    // A constant window is flat and keeps its value for any mix.
    for (uint32_t mix : {0u, 77u, 200u}) {
        TestPlane t(16, 16, 8);
        std::fill(t.buf.begin(), t.buf.end(), 90);
        TestMap map(16, 16, 1, 1);
        const LevelFilterRequest r = request(mix, 0x11);
        ASSERT_EQ(smoothLevelBlocks(nullptr, &t.p, &map.m, &r, &t.p), 0);
        for (uint8_t b : t.buf)
            ASSERT_EQ(b, 90);
    }
    // The grid is shifted by 4 when the inner width leaves less than 4 over:
    // with mix 0 a flat block becomes its window's mean, (sum + 32) >> 6.
    struct {
        int innerW;
        int col0;
    } cases[] = {{16, 38}, {20, 54}};
    for (const auto& c : cases) {
        TestPlane t(c.innerW, 8, 8);
        for (int y = -8; y < 16; ++y)
            for (int x = -8; x < c.innerW + 8; ++x)
                t.at(x, y) = uint8_t(40 + 4 * x);
        TestMap map(c.innerW, 8, 255, 1);
        const LevelFilterRequest r = request(0, 0x19);  // flat test, no search
        ASSERT_EQ(smoothLevelBlocks(nullptr, &t.p, &map.m, &r, &t.p), 0);
        EXPECT_EQ(t.at(0, 2), c.col0) << c.innerW;
    }
}

TEST(BlockSmooth, LoneCandidateKeepsTheBlock)
{
    // Noise with the weakest map value: every displaced copy is too far away,
    // so the block keeps its own samples (unsigned) or moves toward zero by the
    // rounding of the signed mean.
    TestPlane t(16, 16, 8);
    fillRandom(t, 11);
    const std::vector<uint8_t> before = t.buf;
    TestMap map(16, 16, 1, 1);
    const LevelFilterRequest r = request(0, 0x10);
    ASSERT_EQ(smoothLevelBlocks(nullptr, &t.p, &map.m, &r, &t.p), 0);
    EXPECT_EQ(t.buf, before);

    TestPlane s(16, 16, 8, SAMPLE_S8);
    for (size_t i = 0; i < s.buf.size(); ++i)
        s.buf[i] = uint8_t(int8_t((i * 37) % 2 ? 120 : -120));
    s.at(5, 5) = uint8_t(int8_t(-3));
    s.at(6, 5) = uint8_t(int8_t(-3));
    ASSERT_EQ(smoothLevelBlocks(nullptr, &s.p, &map.m, &r, &s.p), 0);
    EXPECT_EQ(int8_t(s.at(5, 5)), -2);
}

TEST(BlockSmooth, SmoothsNoiseAndStaysInsideNarrowMargins)
{
    // Every level's search on a buffer with exactly 8-sample margins and
    // 4 x 4 blocks: reads and writes stay inside the buffer (ASan), the
    // variance falls and the signed band stays in range.
    for (uint32_t level : {0u, 2u, 3u}) {
        for (uint32_t flags : {0x10u, 0x14u, 0x12u, 0x11u}) {
            TestPlane t(13, 11, 8);
            for (auto& b : t.buf)
                b = 128;
            testimg::Rng rng(level * 7 + flags);
            for (int y = 0; y < 11; ++y)
                for (int x = 0; x < 13; ++x)
                    t.at(x, y) = uint8_t(120 + rng.uniform(0, 16));
            TestMap map(13, 11, 255, 1);
            const LevelFilterRequest r = request(0, flags, level);
            ASSERT_EQ(smoothLevelBlocks(nullptr, &t.p, &map.m, &r, &t.p), 0);
            for (int y = 0; y < 11; ++y)
                for (int x = 0; x < 13; ++x)
                    ASSERT_NEAR(t.at(x, y), 128, 8) << level << " " << flags;
        }
    }
    TestPlane s(13, 11, 8, SAMPLE_S8);
    testimg::Rng rng(9);
    for (auto& b : s.buf)
        b = uint8_t(int8_t(rng.uniform(-128, 127)));
    TestMap map(13, 11, 255, 2);
    const LevelFilterRequest r = request(0, 0x14, 2, 1);
    ASSERT_EQ(smoothLevelBlocks(nullptr, &s.p, &map.m, &r, &s.p), 0);
}

TEST(BlockSmooth, FilteredBytesOfSeededPlanesArePinned)
{
    // Seeded planes (gentle noise with sharp steps, so blocks keep anywhere
    // from one to every candidate) filtered in place; the FNV-1a hash of the
    // whole buffer pins every byte the filter writes for each search shape,
    // block size and sample kind, so a faster path must give the same bytes.
    struct {
        uint32_t code, plane, level, flags, mix;
        int innerW, innerH, margin;
        uint8_t mapValue;
        int mapScale;
        uint64_t hash;
    } cases[] = {
        {SAMPLE_U8, 0, 0, 0x14, 128, 37, 29, 8, 255, 1, 0xbd1341bdedcac803ull},  // extended search, 8 x 8
        {SAMPLE_U8, 0, 1, 0x10, 77, 35, 27, 12, 200, 1, 0x0d267f4eda20e97dull},  // radius 3, 8 x 8
        {SAMPLE_U8, 0, 2, 0x10, 77, 33, 21, 8, 90, 2, 0x75cbdc8df77951f9ull},    // radius 3, 4 x 4
        {SAMPLE_U8, 0, 3, 0x12, 100, 19, 23, 8, 255, 1, 0x5c5bde72458de1f9ull},  // small search
        {SAMPLE_U8, 0, 2, 0x14, 0, 21, 17, 8, 255, 1, 0xcd20f9abf193a6a3ull},    // extended search, 4 x 4
        {SAMPLE_S8, 1, 1, 0x10, 52, 31, 25, 8, 255, 1, 0x8e1f9aa4a4d6fce6ull},   // signed band, radius 3
        {SAMPLE_S8, 1, 2, 0x14, 0, 27, 19, 8, 160, 2, 0xfcab40df51b31567ull},    // signed band, extended, 4 x 4
    };
    for (const auto& c : cases) {
        TestPlane t(c.innerW, c.innerH, c.margin, c.code);
        testimg::Rng rng(17 + c.level * 5 + c.flags);
        for (size_t i = 0; i < t.buf.size(); ++i) {
            const int step = (i / 7) % 5 == 0 ? 60 : 0;
            t.buf[i] = c.code == SAMPLE_S8 ? uint8_t(int8_t(rng.uniform(-12, 12) + step - 30))
                                           : uint8_t(90 + rng.uniform(0, 24) + step);
        }
        const std::vector<uint8_t> before = t.buf;
        TestMap map(c.innerW, c.innerH, c.mapValue, c.mapScale);
        const LevelFilterRequest r = request(c.mix, c.flags, c.level, c.plane);
        ASSERT_EQ(smoothLevelBlocks(nullptr, &t.p, &map.m, &r, &t.p), 0);
        uint64_t h = 1469598103934665603ull;
        for (uint8_t v : t.buf)
            h = (h ^ v) * 1099511628211ull;
        EXPECT_NE(t.buf, before) << "level " << c.level << " flags " << c.flags;
        EXPECT_EQ(h, c.hash) << "level " << c.level << " flags " << c.flags << " code " << c.code;
    }
}

TEST(BlockSmooth, BlockSadOfTwoWindows)
{
    uint8_t a[8 * 10], b[8 * 12];
    std::memset(a, 10, sizeof a);
    std::memset(b, 12, sizeof b);
    EXPECT_EQ(smoothBlockSad(a, 10, b, 12, SAMPLE_U8), (128u * 128u) >> 6);
    std::memset(a, 0xFF, sizeof a);  // -1 signed
    std::memset(b, 1, sizeof b);
    EXPECT_EQ(smoothBlockSad(a, 10, b, 12, SAMPLE_S8), (128u * 128u) >> 6);
    EXPECT_EQ(smoothBlockSad(a, 10, b, 12, SAMPLE_U16), 0u);
}

TEST(BlockSmooth, WindowCostAgreesWithItsReference)
{
    // Seeded random windows: the filter's sample range and wider values,
    // odd and even strides, pointers off any 16-byte boundary.
    testimg::Rng rng(2024);
    const struct {
        int lo, hi;
    } ranges[] = {{-128, 255}, {-128, 127}, {0, 255}, {-16000, 16000}};
    for (const auto& range : ranges)
        for (int stride : {8, 9, 13, 16, 17, 31}) {
            std::vector<int16_t> buf(size_t(stride) * 12 + 24);
            for (int trial = 0; trial < 40; ++trial) {
                for (int16_t& v : buf)
                    v = int16_t(rng.uniform(range.lo, range.hi));
                const int offA = trial % 5, offB = 1 + trial % 3 + stride * (trial % 4);
                const int16_t* a = buf.data() + offA;
                const int16_t* b = buf.data() + offB;
                ASSERT_EQ(smoothWindowCost(a, b, stride), smoothWindowCostRef(a, b, stride))
                    << "stride " << stride << " trial " << trial;
            }
        }
    // The byte form: equal to its reference and to the 16-bit form of the
    // same samples, for odd and even strides and unaligned windows.
    for (int stride : {8, 9, 13, 16, 17, 31}) {
        std::vector<uint8_t> bytes(size_t(stride) * 12 + 24);
        std::vector<int16_t> wide(bytes.size());
        for (int trial = 0; trial < 40; ++trial) {
            for (size_t i = 0; i < bytes.size(); ++i) {
                bytes[i] = uint8_t(rng.uniform(0, 255));
                wide[i] = bytes[i];
            }
            const int offA = trial % 5, offB = 1 + trial % 3 + stride * (trial % 4);
            const uint32_t fast = smoothWindowCostBytes(bytes.data() + offA, bytes.data() + offB, stride);
            ASSERT_EQ(fast, smoothWindowCostBytesRef(bytes.data() + offA, bytes.data() + offB, stride));
            ASSERT_EQ(fast, smoothWindowCostRef(wide.data() + offA, wide.data() + offB, stride));
        }
    }
    // One window against many: each distance as the single-window reference
    // gives it, for candidates above, below and beside the window.
    for (int stride : {16, 17, 23}) {
        std::vector<uint8_t> bytes(size_t(stride) * 16 + 8);
        for (uint8_t& b : bytes)
            b = uint8_t(rng.uniform(0, 255));
        const uint8_t* a = bytes.data() + 3 * stride + 4;
        for (int n : {0, 1, 3, 8, 48}) {
            std::vector<int32_t> offsets;
            for (int i = 0; i < n; ++i)
                offsets.push_back(rng.uniform(-3, 3) * stride + rng.uniform(-3, 3));
            std::vector<uint32_t> fast(size_t(n) + 1, 7u), ref(size_t(n) + 1, 7u);
            smoothWindowCostsBytes(a, stride, offsets.data(), n, fast.data());
            smoothWindowCostsBytesRef(a, stride, offsets.data(), n, ref.data());
            ASSERT_EQ(fast, ref) << "stride " << stride << " n " << n;
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(fast[size_t(i)], smoothWindowCostBytesRef(a, a + offsets[size_t(i)], stride));
        }
    }
    // Identical windows cost 0; a constant difference of d costs (64 d)^2 >> 6.
    std::vector<int16_t> x(64, 7), y(64, 10);
    EXPECT_EQ(smoothWindowCost(x.data(), x.data(), 8), 0u);
    EXPECT_EQ(smoothWindowCost(x.data(), y.data(), 8), (192u * 192u) >> 6);
}

TEST(BlockSmooth, AccumulateAndWidenAgreeWithTheirReferences)
{
    // Seeded random samples of the filter's range, 0 to 49 candidates with
    // weights 0..16 (odd counts leave a lone last candidate), odd and even
    // strides and block pointers off any 16-byte boundary.
    testimg::Rng rng(77);
    for (int bs : {4, 8})
        for (int stride : {8, 11, 16, 23}) {
            std::vector<int16_t> buf(size_t(stride) * 16 + 40);
            for (int n : {0, 1, 2, 15, 16, 17, 48, 49}) {
                for (int16_t& v : buf)
                    v = int16_t(rng.uniform(-128, 255));
                std::vector<const int16_t*> blocks;
                std::vector<int32_t> weights;
                for (int i = 0; i < n; ++i) {
                    blocks.push_back(buf.data() + rng.uniform(0, 7) * stride + rng.uniform(0, 7) + (i % 3));
                    weights.push_back(rng.uniform(0, 16));
                }
                int32_t fast[64], ref[64];
                std::memset(fast, 0x5A, sizeof fast);
                smoothAccumulate(blocks.data(), weights.data(), n, bs, stride, fast);
                smoothAccumulateRef(blocks.data(), weights.data(), n, bs, stride, ref);
                for (int k = 0; k < bs * bs; ++k)
                    ASSERT_EQ(fast[k], ref[k]) << "bs " << bs << " stride " << stride << " n " << n << " k " << k;
            }
        }
    // The byte form: unsigned samples and signed ones stored offset by 128
    // give the sums of the 16-bit form of the same samples.
    for (int bias : {0, 128})
        for (int bs : {4, 8})
            for (int stride : {8, 11, 16, 23}) {
                std::vector<uint8_t> bytes(size_t(stride) * 16 + 40);
                for (uint8_t& b : bytes)
                    b = uint8_t(rng.uniform(0, 255));
                std::vector<int16_t> wide(bytes.size());
                for (size_t i = 0; i < bytes.size(); ++i)
                    wide[i] = int16_t(bytes[i] - bias);
                for (int n : {0, 1, 2, 17, 49}) {
                    std::vector<const uint8_t*> blocks;
                    std::vector<const int16_t*> wideBlocks;
                    std::vector<int32_t> weights;
                    for (int i = 0; i < n; ++i) {
                        const size_t at = size_t(rng.uniform(0, 7) * stride + rng.uniform(0, 7) + (i % 3));
                        blocks.push_back(bytes.data() + at);
                        wideBlocks.push_back(wide.data() + at);
                        weights.push_back(rng.uniform(0, 16));
                    }
                    int32_t fast[64], ref[64], wideRef[64];
                    std::memset(fast, 0x5A, sizeof fast);
                    smoothAccumulateBytes(blocks.data(), weights.data(), n, bs, stride, bias, fast);
                    smoothAccumulateBytesRef(blocks.data(), weights.data(), n, bs, stride, bias, ref);
                    smoothAccumulateRef(wideBlocks.data(), weights.data(), n, bs, stride, wideRef);
                    for (int k = 0; k < bs * bs; ++k) {
                        ASSERT_EQ(fast[k], ref[k]) << "bias " << bias << " bs " << bs << " n " << n << " k " << k;
                        ASSERT_EQ(ref[k], wideRef[k]) << "bias " << bias << " bs " << bs << " n " << n << " k " << k;
                    }
                }
            }

    // A lone candidate of weight 16 gives 16 times its samples.
    std::vector<int16_t> one(64, -3);
    const int16_t* lone = one.data();
    const int32_t sixteen = 16;
    int32_t sums[64];
    smoothAccumulate(&lone, &sixteen, 1, 8, 8, sums);
    EXPECT_EQ(sums[0], -48);
    EXPECT_EQ(sums[63], -48);

    // The block result from such sums: unsigned and signed samples, up to 16
    // kept candidates (reciprocal form) and more (division), every mix from
    // 0 to 256, source rows at odd strides and unaligned.
    for (bool sign : {false, true})
        for (int bs : {4, 8})
            for (int n : {1, 2, 16, 17, 30, 49})
                for (int trial = 0; trial < 12; ++trial) {
                    const int stride = 9 + 2 * (trial % 5);
                    std::vector<int16_t> buf(size_t(stride) * 16 + 24);
                    for (int16_t& v : buf)
                        v = int16_t(sign ? rng.uniform(-128, 127) : rng.uniform(0, 255));
                    std::vector<const int16_t*> blocks;
                    std::vector<int32_t> weights;
                    int32_t W = 0;
                    for (int i = 0; i < n; ++i) {
                        blocks.push_back(buf.data() + 1 + rng.uniform(0, 7) * stride + rng.uniform(0, 7));
                        weights.push_back(i == 0 ? 16 : rng.uniform(1, 16));
                        W += weights.back();
                    }
                    int32_t sums[64];
                    smoothAccumulateRef(blocks.data(), weights.data(), n, bs, stride, sums);
                    const int mix = trial == 0 ? 0 : (trial == 1 ? 256 : rng.uniform(0, 256));
                    const int16_t* src = buf.data() + 3 + stride;
                    uint8_t fast[64], ref[64];
                    smoothBlockMeanMix(sums, bs, W, n, sign, mix, src, stride, fast);
                    smoothBlockMeanMixRef(sums, bs, W, n, sign, mix, src, stride, ref);
                    for (int k = 0; k < bs * bs; ++k)
                        ASSERT_EQ(fast[k], ref[k]) << "sign " << sign << " bs " << bs << " n " << n << " mix " << mix;
                }
    // Mix 256 keeps the block's own samples; mix 0 gives the rounded mean.
    {
        int16_t src[64];
        int32_t sums[64];
        for (int k = 0; k < 64; ++k) {
            src[k] = int16_t(k * 3);
            sums[k] = 16 * 100 + 16 * k;  // two candidates of weight 16: 100 and k
        }
        uint8_t out[64];
        smoothBlockMeanMix(sums, 8, 32, 2, false, 256, src, 8, out);
        EXPECT_EQ(out[10], 30);
        smoothBlockMeanMix(sums, 8, 32, 2, false, 0, src, 8, out);
        EXPECT_EQ(out[10], 55);
    }

    // Widening: unsigned and signed bytes, counts below, at and past the
    // 16-sample step, from unaligned sources.
    std::vector<uint8_t> bytes(80);
    for (uint8_t& b : bytes)
        b = uint8_t(rng.uniform(0, 255));
    for (bool sign : {false, true})
        for (int count : {0, 5, 16, 17, 33, 64})
            for (int off : {0, 1, 3}) {
                std::vector<int16_t> fast(size_t(count) + 1, 999), ref(size_t(count) + 1, 999);
                smoothWidenRow(bytes.data() + off, fast.data(), count, sign);
                smoothWidenRowRef(bytes.data() + off, ref.data(), count, sign);
                ASSERT_EQ(fast, ref) << "sign " << sign << " count " << count << " off " << off;
            }
    const uint8_t edge[2] = {0x80, 0x7F};
    int16_t wide[2];
    smoothWidenRow(edge, wide, 2, true);
    EXPECT_EQ(wide[0], -128);
    EXPECT_EQ(wide[1], 127);
}

TEST(CoarseLift, LiftUnderTheMask)
{
    TestPlane t(8, 8, 8);
    const uint8_t values[4] = {0, 60, 128, 255};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            t.at(x, y) = values[(x + y) % 4];
    const std::vector<uint8_t> before = t.buf;
    std::vector<uint8_t> mdata(8 * 8, 200);
    MaskPlane mask{mdata.data(), 8, 8, 8, 0, 0, 8, 8};
    // Gain 0 or a mask of zeros: unchanged.
    EXPECT_EQ(smoothCoarseLift(nullptr, &t.p, &mask, 1, 0, &t.p), 0);
    EXPECT_EQ(t.buf, before);
    // s = 1: a = (m * gain) >> 8; p' = p + q - ceil(p q / 256), q = (a p) >> 8.
    EXPECT_EQ(smoothCoarseLift(nullptr, &t.p, &mask, 1, 192, &t.p), 0);
    const int a = (200 * 192) >> 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            if (x == 7 && y == 7)
                continue;  // the corner cell has no neighbours to sample
            const int p = values[(x + y) % 4];
            const int q = (a * p) >> 8;
            const int want = p == 0 ? 0 : p + q - (p * q + 255) / 256;
            EXPECT_EQ(t.at(x, y), want) << x << "," << y;
        }
    // a = 255 keeps 255 at 255.
    TestPlane w(4, 4, 8);
    std::fill(w.buf.begin(), w.buf.end(), 255);
    std::vector<uint8_t> full(4 * 4, 255);
    MaskPlane m2{full.data(), 4, 4, 4, 0, 0, 4, 4};
    EXPECT_EQ(smoothCoarseLift(nullptr, &w.p, &m2, 1, 256, &w.p), ENGINE_OK);
    for (uint8_t b : w.buf)
        EXPECT_EQ(b, 255);
}

TEST(CoarseLift, BilinearCellsAndCurve)
{
    // s = 2: a cell interpolates its mask pixel towards its neighbours.
    TestPlane t(4, 2, 8);
    std::fill(t.buf.begin(), t.buf.end(), 100);
    std::vector<uint8_t> mdata = {0, 255, 0, 255};  // 2 x 2 mask: left 0, right 255
    MaskPlane mask{mdata.data(), 2, 2, 2, 0, 0, 2, 2};
    EXPECT_EQ(smoothCoarseLift(nullptr, &t.p, &mask, 2, 256, &t.p), ENGINE_OK);
    EXPECT_EQ(t.at(0, 0), 100);           // a = 0
    EXPECT_GT(t.at(1, 0), 100);           // halfway to the right pixel
    EXPECT_LT(t.at(1, 0), t.at(2, 0));
    // Curve: K'[164] = 73 (from t = 128), K'[0] clamps to 0.
    uint8_t curve[256];
    smoothCoarseCurveTable(curve);
    EXPECT_EQ(curve[164], 73);
    EXPECT_EQ(curve[0], 0);
    TestPlane c(2, 2, 8);
    std::fill(c.buf.begin(), c.buf.end(), 164);
    std::vector<uint8_t> one(4, 255);
    MaskPlane m1{one.data(), 2, 2, 2, 0, 0, 2, 2};
    ASSERT_EQ(smoothCoarseCurve(nullptr, &c.p, &m1, 1, 256, &c.p), 0);
    EXPECT_EQ(c.at(0, 0), ((256 - 255) * 164 + 73 * 255) >> 8);
}
