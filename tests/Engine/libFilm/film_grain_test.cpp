// Film grain: the generator, the grain field and its addition to a render.
#include "film_test_support.h"

#include "film_alloc.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace filmtest;

namespace {

uint64_t fnv1a(const void* data, size_t bytes, uint64_t h = 1469598103934665603ull)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

std::vector<int16_t> makeField(int width, int height, int grain, int amount, double scale)
{
    std::vector<int16_t> field(static_cast<size_t>(width) * height * 3, 12345);
    EXPECT_EQ(filmMakeGrain(field.data(), width, height, grain, amount, scale), FILM_OK);
    return field;
}

bool allZero(const std::vector<int16_t>& f)
{
    for (int16_t v : f)
        if (v != 0)
            return false;
    return true;
}

// Film data whose grain tables hold gains that depend on the cell, so that the
// hash below does not move when the real grain responses are retuned.
std::vector<uint8_t> grainData()
{
    std::vector<uint8_t> d = patternData();
    for (int g = 0; g < kFilmGrainTableCount; ++g)
        for (int c = 0; c < 4096; ++c)
            for (int j = 0; j < 3; ++j)
                d[kFilmGrainTablesOffset + g * kFilmGrainTableBytes + 3 * c + j] =
                    static_cast<uint8_t>(96 + ((c * 7 + j * 53 + g * 11) % 160));
    return d;
}

} // namespace

TEST(FilmGrainRandom, FifteenBitSequenceOfTheClassicGenerator)
{
    grainSrand(1);
    const int first[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int v : first)
        EXPECT_EQ(grainRand(), v);
    // Always 15 bits, and reseeding restarts the sequence.
    grainSrand(12345);
    const int a = grainRand();
    for (int i = 0; i < 100000; ++i) {
        const int v = grainRand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
    grainSrand(12345);
    EXPECT_EQ(grainRand(), a);
}

TEST(FilmGrainRandom, UniformNumbersSpanMinusOneToOne)
{
    // One draw each: 2 r / 32767 - 1 on the generator's sequence.
    grainSrand(1);
    EXPECT_DOUBLE_EQ(grainUniformRandom(), 2.0 * 41 / 32767.0 - 1.0);
    EXPECT_DOUBLE_EQ(grainUniformRandom(), 2.0 * 18467 / 32767.0 - 1.0);
    EXPECT_EQ(grainRand(), 6334);
    double lo = 1.0, hi = -1.0;
    for (int i = 0; i < 200000; ++i) {
        const double u = grainUniformRandom();
        ASSERT_GE(u, -1.0);
        ASSERT_LE(u, 1.0);
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    EXPECT_LT(lo, -0.999);
    EXPECT_GT(hi, 0.999);
}

TEST(FilmGrainRandom, GaussianNumbersLookNormal)
{
    grainSrand(7);
    double sum = 0, sq = 0;
    const int n = 20000; // even: the pair cache ends empty
    for (int i = 0; i < n; ++i) {
        const double g = gaussRandom();
        sum += g;
        sq += g * g;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.03);
    EXPECT_NEAR(sq / n, 1.0, 0.04);
}

TEST(FilmGrainRandom, BsplineKernel)
{
    EXPECT_DOUBLE_EQ(bsplineKernel(0.0), 4.0 / 6.0);
    EXPECT_DOUBLE_EQ(bsplineKernel(1.0), 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(bsplineKernel(-1.0), 1.0 / 6.0);
    EXPECT_DOUBLE_EQ(bsplineKernel(2.0), 0.0);
    EXPECT_DOUBLE_EQ(bsplineKernel(-2.5), 0.0);
    for (double t : {0.0, 0.25, 0.5, 0.9})
        EXPECT_NEAR(bsplineKernel(-1 - t) + bsplineKernel(-t) + bsplineKernel(1 - t) + bsplineKernel(2 - t), 1.0,
                    1e-12);
}

TEST(FilmGrainField, NoGrainGivesAZeroField)
{
    EXPECT_TRUE(allZero(makeField(20, 10, 0, 100, 1.0)));
    EXPECT_TRUE(allZero(makeField(20, 10, -3, 100, 1.0)));
    EXPECT_TRUE(allZero(makeField(20, 10, 24, 100, 1.0)));  // unknown grain: no amplitude
    EXPECT_TRUE(allZero(makeField(20, 10, 5, 0, 1.0)));     // amount 0
    EXPECT_FALSE(allZero(makeField(20, 10, 5, 100, 1.0)));
}

TEST(FilmGrainField, ColourAndMonoGrains)
{
    // Grain 15 is a black-and-white grain: equal samples in a pixel.
    const std::vector<int16_t> mono = makeField(30, 20, 15, 100, 1.0);
    const std::vector<int16_t> colour = makeField(30, 20, 3, 100, 1.0);
    int differing = 0;
    for (size_t i = 0; i < mono.size(); i += 3) {
        EXPECT_TRUE(mono[i] == mono[i + 1] && mono[i] == mono[i + 2]);
        differing += colour[i] != colour[i + 1];
    }
    EXPECT_GT(differing, 300);
    // Roughly the grain's sigma at amount 100 (grain 3: 11.025 x 0.5).
    double sq = 0;
    for (int16_t v : colour)
        sq += double(v) * v;
    EXPECT_NEAR(std::sqrt(sq / colour.size()), 11.025 * 0.5, 0.6);
}

TEST(FilmGrainField, SmallImageTakesOnePartialCopyAndOneTilingStep)
{
    // Grain 3 at scale 1.0 has a size factor of exactly 1: no resize, so after
    // the field the generator has drawn the strip's Gaussian values and one step.
    const int width = 100, height = 150; // 15000 pixels
    makeField(width, height, 3, 100, 1.0);
    const int afterField = grainRand();

    grainSrand(3);
    for (int i = 0; i < 60000 * 3; ++i)
        gaussRandom();
    grainRand(); // the one tiling step
    EXPECT_EQ(grainRand(), afterField);
}

TEST(FilmGrainField, LargerImagesRepeatTheStripAtRandomSteps)
{
    const int width = 250, height = 300; // 75000 pixels: the strip and a shifted copy
    const std::vector<int16_t> f = makeField(width, height, 3, 100, 1.0);
    // Copies start at least 15000 pixels apart, so the first 15000 pixels of
    // the strip appear again, unbroken, where the second copy starts.
    size_t step = 0;
    for (size_t p = 15000; p < 45000 && !step; ++p)
        if (std::memcmp(f.data() + 3 * p, f.data(), 3 * 15000 * sizeof(int16_t)) == 0)
            step = p;
    EXPECT_GE(step, 15000u);
}

TEST(FilmGrainResize, FactorsAndPaths)
{
    // Below 1: refused, field unchanged; up to 1.000001: nothing to do.
    std::vector<int16_t> f(8 * 6 * 3);
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = static_cast<int16_t>(i * 37 % 101 - 50);
    const std::vector<int16_t> before = f;
    EXPECT_EQ(grainResize(f.data(), 8, 6, 0.99, 3), -1);
    EXPECT_EQ(grainResize(f.data(), 8, 6, std::nan(""), 3), -1);
    EXPECT_EQ(grainResize(f.data(), 8, 6, 1.0000005, 3), FILM_OK);
    EXPECT_EQ(f, before);
    // A constant field stays constant through the bilinear path (weights sum
    // to 1024); the B-spline path truncates its four weights and loses at most
    // one step per pass.
    for (double factor : {1.25, 3.21}) {
        std::vector<int16_t> c(40 * 30 * 3, 100);
        EXPECT_EQ(grainResize(c.data(), 40, 30, factor, 3), FILM_OK);
        for (int16_t v : c)
            ASSERT_TRUE(factor < 2.0 ? v == 100 : (v >= 98 && v <= 100)) << factor << " " << v;
    }
    // Running out of memory leaves the field as it was.
    std::vector<int16_t> g = before;
    filmTestFailAllocAfter(0);
    EXPECT_EQ(grainResize(g.data(), 8, 6, 1.5, 3), FILM_ERR_NO_MEMORY);
    filmTestFailAllocAfter(-1);
    EXPECT_EQ(g, before);
    // Tiny images: the crop keeps at least one pixel.
    for (int w : {1, 2, 3})
        for (int h : {1, 2, 5}) {
            std::vector<int16_t> t(static_cast<size_t>(w) * h * 3, 7);
            EXPECT_EQ(grainResize(t.data(), w, h, 3.77, 3), FILM_OK);
            EXPECT_EQ(grainResize(t.data(), w, h, 1.25, 3), FILM_OK);
        }
}

TEST(FilmGrainField, RowsOnDemandMatchTheWholeField)
{
    // Unresized, bilinear and B-spline fields, tiny and odd sizes, mono and
    // colour, rows asked for upwards, downwards and at random.
    struct Case {
        int width, height, grain, amount;
        double scale;
    };
    const Case cases[] = {
        {64, 48, 3, 100, 1.0}, {64, 48, 1, 100, 1.0}, {61, 37, 10, 150, 8.0}, {1, 1, 10, 150, 8.0},
        {3, 200, 19, 200, 2.5}, {300, 210, 15, 80, 1.0}, {33, 7, 5, 100, 0.5}, {20, 10, 0, 100, 1.0},
        {40, 30, 24, 100, 3.0},
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> field = makeField(c.width, c.height, c.grain, c.amount, c.scale);
        for (int order = 0; order < 3; ++order) {
            GrainStream* gs = nullptr;
            ASSERT_EQ(grainStreamOpen(&gs, c.width, c.height, c.grain, c.amount, c.scale), FILM_OK);
            testimg::Rng rng(static_cast<uint32_t>(c.width * 31 + order));
            for (int i = 0; i < c.height; ++i) {
                const int y = order == 0 ? i : order == 1 ? c.height - 1 - i : rng.uniform(0, c.height - 1);
                const int16_t* row = grainStreamRow(gs, y);
                ASSERT_EQ(std::memcmp(row, field.data() + static_cast<size_t>(y) * c.width * 3,
                                      static_cast<size_t>(c.width) * 3 * sizeof(int16_t)),
                          0)
                    << "grain " << c.grain << " " << c.width << "x" << c.height << " row " << y << " order " << order;
            }
            grainStreamClose(gs);
        }
    }
    // Out of memory at any of its allocations is reported.
    for (int n = 0; n < 8; ++n) {
        GrainStream* gs = nullptr;
        filmTestFailAllocAfter(n);
        const int rc = grainStreamOpen(&gs, 50, 40, 11, 100, 4.0);
        filmTestFailAllocAfter(-1);
        if (rc == FILM_OK) {
            grainStreamClose(gs);
            break;
        }
        EXPECT_EQ(rc, FILM_ERR_NO_MEMORY);
        EXPECT_EQ(gs, nullptr);
    }
}

TEST(FilmGrainAdd, GainsAndClamping)
{
    std::vector<uint8_t> gains(kFilmGrainTableBytes, 0);
    // Cell of (250, 10, 0): (250 >> 4) | (10 & 0xF0) | (0 << 8) = 15.
    gains[3 * 15 + 0] = 255;
    gains[3 * 15 + 1] = 100;
    gains[3 * 15 + 2] = 64;
    uint8_t px[3] = {250, 10, 0};
    const int16_t samples[3] = {20, -3, -3};
    filmAddGrainRow(gains.data(), samples, px, px, 1);
    EXPECT_EQ(px[0], 255); // 250 + 19, clamped
    EXPECT_EQ(px[1], 8);   // -300 >> 8 = -2
    EXPECT_EQ(px[2], 0);   // -192 >> 8 = -1, clamped at 0
    // The cell is taken from the bytes before any change.
    uint8_t px2[3] = {250, 10, 0};
    const int16_t down[3] = {-40, 0, 0};
    filmAddGrainRow(gains.data(), down, px2, px2, 1);
    EXPECT_EQ(px2[0], 250 - 40 + 0); // -40 x 255 = -10200 >> 8 = -40 (-39.84 rounds down)
}

TEST(FilmGrainRender, GrainFieldRowsLandBottomUp)
{
    const std::vector<uint8_t> d = grainData();
    LoadedData loaded(d);
    const testimg::Image src = testimg::random(23, 17, 3, 9, 2);
    Record rec(src);
    ASSERT_EQ(filmSelectGrainTable(&rec.img, 16), FILM_OK);
    ASSERT_EQ(filmRender(&rec.img), FILM_OK);

    const std::vector<int16_t> field = makeField(src.width, src.height, 16, 100, 1.0);
    const uint8_t* gains = d.data() + kFilmGrainTablesOffset + 15 * kFilmGrainTableBytes;
    testimg::Image want = src;
    for (int y = 0; y < src.height; ++y)
        filmAddGrainRow(gains, field.data() + static_cast<size_t>(src.height - 1 - y) * src.width * 3, want.row(y),
                        want.row(y), src.width);
    EXPECT_EQ(rec.output(), want.data);
    EXPECT_NE(want.data, src.data);
}

TEST(FilmGrainRender, GoldenPatterns)
{
    // Pinned results of the grain pattern: they change only if the generator,
    // the Gaussian step, the tiling or the resampling change.
    struct Case {
        int width, height, grain, amount;
        double scale;
        uint64_t hash;
    };
    const Case cases[] = {
        {64, 48, 3, 100, 1.0, 0xc749592a10fb7696ull},  // no resize
        {64, 48, 1, 100, 1.0, 0x9070abbaa1a23aa5ull},  // bilinear, factor 1.25
        {64, 48, 10, 150, 8.0, 0x598b0794f5eab6d4ull}, // B-spline, factor 3.21
        {61, 37, 19, 200, 2.5, 0x77f685f9c86e6e15ull}, // mono grain, odd size
    };
    for (const Case& c : cases) {
        const std::vector<int16_t> f = makeField(c.width, c.height, c.grain, c.amount, c.scale);
        EXPECT_EQ(fnv1a(f.data(), f.size() * sizeof(int16_t)), c.hash)
            << "grain " << c.grain << " hash 0x" << std::hex << fnv1a(f.data(), f.size() * sizeof(int16_t));
    }

    // And one whole render with a film table, grades and grain.
    std::vector<uint8_t> d = grainData();
    for (int t = 0; t < kFilmLutCount; ++t)
        putTable(d, t, identityTable());
    putTable(d, 6, randomTable(66));
    LoadedData loaded(d);
    const testimg::Image src = testimg::random(64, 48, 3, 4242, 0);
    Record rec(src);
    filmSetFilmType(&rec.img, 1);
    ASSERT_EQ(filmSelectLut(&rec.img, 7), FILM_OK);
    ASSERT_EQ(filmSelectContrast(&rec.img, 2), FILM_OK);
    ASSERT_EQ(filmSelectGrainTable(&rec.img, 7), FILM_OK);
    ASSERT_EQ(filmSetGrainScale(&rec.img, 1.3), FILM_OK);
    ASSERT_EQ(filmRender(&rec.img), FILM_OK);
    const std::vector<uint8_t> out = rec.output();
    EXPECT_EQ(fnv1a(out.data(), out.size()), 0x1949251d859a3d57ull) << "render hash 0x" << std::hex << fnv1a(out.data(), out.size());
}
