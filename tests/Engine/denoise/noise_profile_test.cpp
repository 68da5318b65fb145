// Noise profiles: store, serialised form, robust mode, curve fits and the
// accumulation of local variance into histograms.
#include "noise_profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Store {
    NoiseProfileStore s{};
    Store() { EXPECT_EQ(noiseProfileCreate(nullptr, &s), 0); }
    ~Store() { noiseProfileFree(nullptr, &s); }
};

void fillCurves(NoiseProfileStore* s, int seed)
{
    for (uint32_t p = 0; p < s->planeCount; ++p)
        for (uint32_t c = 0; c < s->planes[p].curveCount; ++c)
            for (int i = 0; i < (1 << s->planes[p].curves[c].log2Size); ++i)
                s->planes[p].curves[c].entries[i] = static_cast<uint8_t>(seed + 7 * p + 3 * c + i);
}

uint32_t u32At(const uint8_t* b, int off)
{
    return b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}

void putU32(uint8_t* b, int off, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

TEST(NoiseProfile, NewStoreHoldsThreePlanesOfFourZeroedCurves)
{
    Store st;
    ASSERT_EQ(st.s.planeCount, 3u);
    for (uint32_t p = 0; p < 3; ++p) {
        ASSERT_EQ(st.s.planes[p].curveCount, 4u);
        for (uint32_t c = 0; c < 4; ++c) {
            EXPECT_EQ(st.s.planes[p].curves[c].log2Size, 8u);
            EXPECT_EQ(st.s.planes[p].curves[c].index, c);
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(st.s.planes[p].curves[c].entries[i], 0);
        }
    }
}

TEST(NoiseProfile, SerialisesLumaFourAndChromaThreeInto2656Bytes)
{
    Store st;
    noiseProfileSetCounts(&st.s, 3, 4, 8, 3, 8);
    fillCurves(&st.s, 1);
    EXPECT_EQ(noiseProfileBytes(&st.s), 2656);
    uint8_t buf[4096];
    std::memset(buf, 0xCC, sizeof buf);
    noiseProfileWrite(buf, &st.s);
    EXPECT_EQ(u32At(buf, 0), 3u);
    EXPECT_EQ(u32At(buf, 4), 4u);
    EXPECT_EQ(u32At(buf, 8), 8u);  // curve 0: log2
    EXPECT_EQ(u32At(buf, 12), 0u); // curve 0: index
    EXPECT_EQ(buf[16], st.s.planes[0].curves[0].entries[0]);
    EXPECT_EQ(u32At(buf, 16 + 256 + 4), 1u); // curve 1's index
    EXPECT_EQ(u32At(buf, 8 + 4 * 264), 3u);  // curve count of plane 1
    EXPECT_EQ(u32At(buf, 8 + 4 * 264 + 4 + 3 * 264), 3u); // of plane 2

    Store back;
    std::memset(back.s.planes[0].curves[0].entries, 0x77, 256);
    ASSERT_EQ(noiseProfileRead(buf, &back.s), 0);
    ASSERT_EQ(back.s.planeCount, 3u);
    const uint32_t counts[3] = {4, 3, 3};
    for (uint32_t p = 0; p < 3; ++p) {
        ASSERT_EQ(back.s.planes[p].curveCount, counts[p]);
        for (uint32_t c = 0; c < counts[p]; ++c) {
            EXPECT_EQ(back.s.planes[p].curves[c].index, c);
            EXPECT_EQ(0, std::memcmp(back.s.planes[p].curves[c].entries, st.s.planes[p].curves[c].entries, 256));
        }
    }
}

TEST(NoiseProfile, ReadRefusesCountsThatDoNotDescribeAProfile)
{
    Store src;
    noiseProfileSetCounts(&src.s, 3, 4, 8, 4, 8);
    fillCurves(&src.s, 9);
    uint8_t good[4096];
    noiseProfileWrite(good, &src.s);
    struct Case {
        const char* what;
        int offset;
        uint32_t value;
    };
    const Case cases[] = {
        {"four planes", 0, 4},
        {"huge plane count", 0, 0xFFFFFFFFu},
        {"five curves", 4, 5},
        {"512-entry curve", 8, 9},
        {"negative log2", 8, 0xFFFFFFFFu},
        {"curve index 4", 12, 4},
        {"chroma curve count", 8 + 4 * 264, 0x80000000u},
    };
    for (const Case& c : cases) {
        uint8_t bad[4096];
        std::memcpy(bad, good, sizeof bad);
        putU32(bad, c.offset, c.value);
        Store dst;
        noiseProfileSetCounts(&dst.s, 1, 2, 8, 0, 8);
        fillCurves(&dst.s, 50);
        const uint8_t before = dst.s.planes[0].curves[1].entries[10];
        EXPECT_EQ(noiseProfileRead(bad, &dst.s), -101) << c.what;
        EXPECT_EQ(dst.s.planeCount, 1u) << c.what;
        EXPECT_EQ(dst.s.planes[0].curveCount, 2u) << c.what;
        EXPECT_EQ(dst.s.planes[0].curves[1].entries[10], before) << c.what;
    }
    // Smaller curves and an empty profile are read as they are.
    Store small;
    noiseProfileSetCounts(&small.s, 2, 1, 6, 1, 0);
    fillCurves(&small.s, 3);
    uint8_t buf[4096];
    noiseProfileWrite(buf, &small.s);
    EXPECT_EQ(noiseProfileBytes(&small.s), 4 + 8 + 8 + 64 + 8 + 1);
    Store dst;
    ASSERT_EQ(noiseProfileRead(buf, &dst.s), 0);
    EXPECT_EQ(dst.s.planeCount, 2u);
    EXPECT_EQ(dst.s.planes[0].curves[0].log2Size, 6u);
    EXPECT_EQ(dst.s.planes[1].curves[0].log2Size, 0u);
    std::memset(buf, 0, sizeof buf);
    ASSERT_EQ(noiseProfileRead(buf, &dst.s), 0);
    EXPECT_EQ(dst.s.planeCount, 0u);
}

TEST(NoiseProfile, ScaleAndFloorRules)
{
    Store st;
    noiseProfileSetCounts(&st.s, 2, 2, 8, 1, 8);
    NoiseCurve& l0 = st.s.planes[0].curves[0];
    NoiseCurve& l1 = st.s.planes[0].curves[1];
    NoiseCurve& c0 = st.s.planes[1].curves[0];
    l0.entries[0] = 0;
    l0.entries[1] = 10;
    l0.entries[2] = 200;
    l1.entries[0] = 0;
    c0.entries[0] = 0;
    c0.entries[1] = 10;
    const uint32_t luma[4] = {300, 200, 256, 256};
    const uint32_t chroma[4] = {512, 256, 256, 256};
    noiseProfileScale(&st.s, luma, chroma);
    EXPECT_EQ(l0.entries[0], (300 - 128) >> 8); // a raising gain lifts 0 to (g - 128) >> 8
    EXPECT_EQ(l0.entries[1], (10 * 300 + 128) >> 8);
    EXPECT_EQ(l0.entries[2], 234);
    EXPECT_EQ(l1.entries[0], 0);                // a lowering gain keeps 0
    EXPECT_EQ(c0.entries[0], 1);                // (512 - 128) >> 8
    EXPECT_EQ(c0.entries[1], 20);
    const uint32_t big[4] = {2304, 256, 256, 256};
    noiseProfileScale(&st.s, big, big);
    EXPECT_EQ(l0.entries[2], 255);
    noiseProfileFloor(&st.s, 1);
    EXPECT_EQ(l1.entries[0], 1);
    EXPECT_EQ(l1.entries[5], 1);
}

TEST(NoiseProfile, CoverageOfARun)
{
    Store st;
    noiseProfileSetCounts(&st.s, 3, 4, 8, 0, 8);
    EXPECT_TRUE(noiseProfileCovers(&st.s, 3, 4, 0));
    EXPECT_FALSE(noiseProfileCovers(&st.s, 3, 4, 3)); // estimated with chroma off
    noiseProfileSetCounts(&st.s, 3, 2, 8, 1, 8);
    EXPECT_FALSE(noiseProfileCovers(&st.s, 3, 4, 3)); // made for a smaller image
    EXPECT_TRUE(noiseProfileCovers(&st.s, 3, 2, 1));
    st.s.planeCount = 0;
    EXPECT_FALSE(noiseProfileCovers(&st.s, 3, 2, 0));
}

TEST(NoiseHistMode, PicksTheRobustPeakOfARow)
{
    struct Case {
        std::vector<std::pair<int, uint32_t>> bins;
        int bin;
        uint32_t count;
    };
    const Case cases[] = {
        {{{2, 10}, {3, 9}, {30, 500}}, 2, 10},          // a peak among bins 0..4 wins at once
        {{{3, 7}, {7, 7}}, 3, 7},                       // first of equal peaks
        {{{6, 10}, {20, 50}, {21, 50}}, 6, 10},         // the first bin that tops its 11-bin window
        {{{20, 50}, {21, 50}}, 20, 50},                 // ties with the window's maximum allowed
        {{{7, 5}, {10, 50}}, 10, 50},                   // bin 7 is beaten inside its window
        {{{58, 3}}, 58, 3},                             // no window qualifies: bin 58
        {{{60, 40}}, 0, 0},                             // ... and bin 58 empty: nothing
        {{}, 0, 0},
        {{{0, 70000}, {1, 100000}}, 1, 100000},         // counts beyond 16 bits
    };
    for (const Case& c : cases) {
        uint32_t row[64] = {};
        for (auto [b, n] : c.bins)
            row[b] = n;
        int bin = -1;
        uint32_t count = 1234;
        noiseHistMode(row, &bin, &count);
        EXPECT_EQ(bin, c.bin);
        EXPECT_EQ(count, c.count);
    }
}

TEST(NoiseCurveFit, TooFewSamplesGiveAZeroCurve)
{
    std::vector<uint32_t> hist(256 * 64, 0);
    uint8_t entries[256];
    NoiseCurve curve{8, 0, entries};
    // 260 counted modes in rows 16..255, plenty below row 16 (not counted).
    for (int i = 0; i < 16; ++i)
        hist[i * 64 + 8] = 1000;
    for (int i = 16; i < 16 + 130; ++i)
        hist[i * 64 + 8] = 2;
    std::memset(entries, 9, sizeof entries);
    estimateNoiseCurve(&curve, hist.data(), nullptr);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(entries[i], 0) << i;
    // One more sample and the curve follows the modes.
    hist[200 * 64 + 8] = 1;
    estimateNoiseCurve(&curve, hist.data(), nullptr);
    EXPECT_GT(entries[128], 0);
    EXPECT_EQ(entries[0], 1); // starts at 1 up to the first non-zero entry
    EXPECT_EQ(entries[255], 0);
}

TEST(NoiseCurveFit, FreeFitFollowsAFlatNoiseLevel)
{
    // Mode 8 at every intensity: the fit of w(i) * poly(i) must stay close to 8
    // over the middle intensities.
    std::vector<uint32_t> hist(256 * 64, 0);
    for (int i = 0; i < 256; ++i)
        hist[i * 64 + 8] = 100;
    uint8_t entries[256];
    NoiseCurve curve{8, 0, entries};
    estimateNoiseCurve(&curve, hist.data(), nullptr);
    for (int i = 40; i < 216; ++i) {
        EXPECT_GE(entries[i], 6) << i;
        EXPECT_LE(entries[i], 9) << i;
    }
}

TEST(NoiseCurveFit, ShorterCurvesKeepEveryNthIntensityOfTheFit)
{
    std::vector<uint32_t> hist(256 * 64, 0);
    for (int i = 0; i < 256; ++i)
        hist[i * 64 + 4 + i / 32] = 50; // noise rising with the intensity
    uint8_t full[256];
    NoiseCurve fullCurve{8, 0, full};
    estimateNoiseCurve(&fullCurve, hist.data(), nullptr);
    for (uint32_t log2 : {6u, 2u}) {
        uint8_t part[64];
        NoiseCurve curve{log2, 1, part};
        estimateNoiseCurve(&curve, hist.data(), nullptr);
        const int n = 1 << log2;
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(part[i], full[i * (256 / n)]) << log2 << ": " << i;
    }
    EXPECT_GT(full[128], full[64]);
}

TEST(NoiseCurveFit, PriorFitScalesThePriorAndFallsBackBeyondFive)
{
    std::vector<uint32_t> hist(256 * 64, 0);
    uint8_t priorEntries[256];
    for (int i = 0; i < 256; ++i) {
        priorEntries[i] = static_cast<uint8_t>(i < 2 ? 0 : 3);
        hist[i * 64 + 6] = 2; // mode 6 against a prior of 3: scale 2
    }
    NoiseCurve prior{8, 1, priorEntries};
    uint8_t entries[256];
    NoiseCurve curve{8, 2, entries};
    estimateNoiseCurve(&curve, hist.data(), &prior);
    EXPECT_EQ(entries[0], 1); // 0, 0, 6, ... becomes 1, 1, 6, ...
    EXPECT_EQ(entries[1], 1);
    EXPECT_EQ(entries[2], 6);
    EXPECT_EQ(entries[255], 6);

    for (int i = 0; i < 256; ++i) {
        hist[i * 64 + 6] = 0;
        hist[i * 64 + 18] = 2; // scale 6 is above 5: the prior is used unscaled
    }
    estimateNoiseCurve(&curve, hist.data(), &prior);
    EXPECT_EQ(entries[0], 1);
    EXPECT_EQ(entries[2], 3);
    EXPECT_EQ(entries[200], 3);

    for (int i = 0; i < 256; ++i)
        hist[i * 64 + 18] = i < 129 ? 2 : 0; // 258 samples: too few
    estimateNoiseCurve(&curve, hist.data(), &prior);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(entries[i], 0);
}

TEST(NoiseHistAccumulate, CountsLocalVarianceAtTheIntensityAndDoesNotWrap)
{
    // A signed band of 300 x 300 samples with 4 margins, alternating +3 / -3:
    // every 8x8 block has variance 9, so level 0 counts bin 9 and level 1 bin 18.
    const int w = 300;
    const int h = 300;
    const int bw = w + 8;
    const int bh = h + 8;
    std::vector<uint8_t> bandBuf(static_cast<size_t>(bw) * bh);
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x)
            bandBuf[static_cast<size_t>(y) * bw + x] = static_cast<uint8_t>(((x + y) & 1) ? 3 : -3);
    SamplePlane band{};
    band.data = bandBuf.data();
    band.code = 272;
    band.width = bw;
    band.height = bh;
    band.stride = bw;
    band.marginLeft = band.marginTop = band.marginRight = band.marginBottom = 4;
    // Intensity plane at the same resolution (shift 0): constant 77.
    std::vector<uint8_t> intBuf(static_cast<size_t>(bw) * bh, 77);
    SamplePlane inten = band;
    inten.data = intBuf.data();
    inten.code = 16;
    std::vector<uint16_t> sums(static_cast<size_t>(w + 9) * (h + 9));
    std::vector<uint32_t> squares(sums.size());
    for (int level : {0, 1}) {
        std::vector<uint32_t> hist(256 * 64, 0);
        noiseHistAccumulate(hist.data(), &band, level, &inten, 0, 0, sums.data(), squares.data());
        const int bin = 9 << level;
        EXPECT_EQ(hist[77 * 64 + bin], static_cast<uint32_t>(w * h)) << level; // 90000: past 16 bits
        uint64_t total = 0;
        for (uint32_t v : hist)
            total += v;
        EXPECT_EQ(total, static_cast<uint64_t>(w) * h);
    }
    // Variance beyond the 64 bins is not counted.
    for (auto& b : bandBuf)
        b = static_cast<uint8_t>((&b - bandBuf.data()) & 1 ? 20 : -20);
    std::vector<uint32_t> hist(256 * 64, 0);
    noiseHistAccumulate(hist.data(), &band, 0, &inten, 0, 0, sums.data(), squares.data());
    for (uint32_t v : hist)
        ASSERT_EQ(v, 0u);
}

TEST(NoiseEstimateAccumulate, LastTileEndsAtTheImageEdge)
{
    // A flat packed Y, Cb, Cr image (its sizes stay odd): every 8x8 variance
    // is 0, so each detail band counts one sample per window sample at bin 0
    // of intensity 100. The tile ends at the image, so level 1 holds
    // (w >> 1) x (h >> 1) samples; a last odd coarse row or column is not
    // counted.
    struct Case {
        int w, h;
        uint32_t band0, band1;
    };
    const Case cases[] = {{9, 7, 63, 12}, {11, 5, 55, 10}, {10, 6, 60, 15}};
    for (const Case& c : cases) {
        std::vector<uint8_t> pixels(static_cast<size_t>(3 * c.w) * c.h);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = i % 3 == 0 ? 100 : 128;
        EngineImage img{};
        img.width = c.w;
        img.height = c.h;
        img.layout = 0x13;
        img.pitch[0] = 3 * c.w;
        img.data = pixels.data();
        NoiseHistogramSet set{};
        ASSERT_EQ(noiseHistCreateCounts(nullptr, &set, 1, 2, 0), 0);
        const int32_t whole[4] = {0, 0, c.w, c.h};
        ASSERT_EQ(noiseEstimateAccumulate(nullptr, &set, &img, whole), 0);
        for (int k = 0; k < 2; ++k) {
            uint64_t total = 0;
            for (int i = 0; i < 256 * 64; ++i)
                total += set.hist[0][k][i];
            EXPECT_EQ(total, set.hist[0][k][100 * 64]) << c.w << "x" << c.h << " band " << k;
            EXPECT_EQ(set.hist[0][k][100 * 64], k == 0 ? c.band0 : c.band1) << c.w << "x" << c.h << " band " << k;
        }
        noiseHistFree(nullptr, &set);
    }
}

TEST(NoiseHistAdd, AddsEveryCounterAndSaturates)
{
    std::vector<uint32_t> a(256 * 64, 3);
    std::vector<uint32_t> b(256 * 64, 0);
    b[0] = 4;
    b[256 * 64 - 1] = 0xFFFFFFF0u;
    noiseHistAdd(a.data(), b.data());
    EXPECT_EQ(a[0], 7u);
    EXPECT_EQ(a[1000], 3u);
    EXPECT_EQ(a[256 * 64 - 1], 0xFFFFFFF3u);
    noiseHistAdd(a.data(), b.data());
    EXPECT_EQ(a[256 * 64 - 1], 0xFFFFFFFFu);
}

TEST(NoiseProfile, ZeroClearsTheRecordOnly)
{
    Store st;
    NoiseProfileStore copy = st.s;
    noiseProfileZero(&copy);
    EXPECT_EQ(copy.planes, nullptr);
    EXPECT_EQ(copy.planeCount, 0u);
    EXPECT_NE(st.s.planes, nullptr); // the blocks still belong to the original record
}

TEST(NoiseCurveCleanUp, JumpsAreMarkedAndFilledBetweenKeptEntries)
{
    struct Case {
        std::vector<int> in;
        int start, tolerance, step;
        std::vector<int> marked, filled;
    };
    const Case cases[] = {
        // A spike right of the start is marked; the tolerance resets after a kept entry.
        {{10, 11, 30, 12, 13}, 0, 3, 2, {10, 11, 255, 12, 13}, {10, 11, 12, 12, 13}},
        // Walking left from the start; jumps in a row widen the tolerance (3, 5, 7).
        {{2, 40, 45, 20, 21, 22}, 4, 3, 2, {255, 255, 255, 20, 21, 22}, {20, 20, 20, 20, 21, 22}},
        // A trailing run takes the last kept value; an interior run is a straight line.
        {{5, 50, 50, 9, 60}, 0, 4, 0, {5, 255, 255, 9, 255}, {5, 6, 8, 9, 9}},
        // The growing tolerance lets a steady rise back in.
        {{10, 20, 21, 22}, 0, 5, 10, {10, 255, 21, 22}, {10, 16, 21, 22}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> e(c.in.begin(), c.in.end());
        noiseCurveMarkJumps(e.data(), static_cast<int32_t>(e.size()), c.start, c.tolerance, c.step);
        EXPECT_EQ(std::vector<int>(e.begin(), e.end()), c.marked);
        noiseCurveFillMarked(e.data(), static_cast<int32_t>(e.size()));
        EXPECT_EQ(std::vector<int>(e.begin(), e.end()), c.filled);
    }
    std::vector<uint8_t> none(6, 255);
    noiseCurveFillMarked(none.data(), 6);
    EXPECT_EQ(none, std::vector<uint8_t>(6, 0));
}
