/*
 * Pins the per-pixel tone adjustments on B,G,R byte rows to worked values, then holds the fast row
 * kernels to their reference versions byte for byte. Images are built by hand or filled at random,
 * changed in place by one call, and read back. Because each call overwrites its input, a test that
 * needs the old pixels copies them first. The kernel comparisons run once for each path that
 * withEachKernelPath sets up, and over a list of image shapes, so widths, strides and alignments
 * are covered along with the arithmetic.
 */
#include "adjust.h"
#include "adjust_test_util.h"
#include "tone_kernels.h"

#include <gtest/gtest.h>

#include <array>

using adjtest::Bgr;

namespace {

// One row holding the given bytes as B,G,R pixels (a multiple of 3 bytes).
Bgr rowOf(std::initializer_list<uint8_t> bytes)
{
    // Six bytes make a row two pixels wide. The copy below takes all the bytes, so one or two left
    // over from the division by 3 would land beyond the last pixel.
    Bgr img(static_cast<int>(bytes.size() / 3), 1);
    std::copy(bytes.begin(), bytes.end(), img.data());
    return img;
}

// The pixel goes in and comes back as B,G,R, while the filter colour is passed as r, g, b in the
// order colorFilterApply takes it. The status check is EXPECT_EQ because gtest's ASSERT macros
// need a function that returns void.
std::array<uint8_t, 3> pixelAfterFilter(std::array<uint8_t, 3> bgr, uint8_t r, uint8_t g, uint8_t b, int opacity,
                                        int preserveLuma)
{
    Bgr img(1, 1);
    std::copy(bgr.begin(), bgr.end(), img.data());
    EXPECT_EQ(colorFilterApply(img.data(), 1, 1, img.stride, r, g, b, opacity, preserveLuma), 1);
    return {img.data()[0], img.data()[1], img.data()[2]};
}

} // namespace

TEST(Contrast, CurveEntriesOfTheWorkedAmounts)
{
    // The curve turns about 128: at contrast 100, byte 64 drops by 32 and byte 192 rises by 32,
    // while at -100 the same bytes move 32 the other way, to 96 and 160.
    struct Case {
        int contrast;
        int in;
        int out;
    };
    // Contrast 100 gives k = 0.5. Contrast 10 gives k slightly below 0.05 in
    // single precision, which keeps 20, 40 and 60 one step higher than 0.05 would.
    const Case cases[] = {{100, 64, 32}, {100, 192, 224}, {100, 0, 0},   {100, 128, 128}, {100, 255, 255},
                          {10, 20, 20},  {10, 40, 39},    {10, 60, 58},  {-100, 64, 96},  {-100, 192, 160}};
    for (const Case& c : cases) {
        Bgr img = rowOf({static_cast<uint8_t>(c.in), static_cast<uint8_t>(c.in), static_cast<uint8_t>(c.in)});
        EXPECT_EQ(contrastSaturationApply(img.data(), 1, 1, img.stride, c.contrast, 0), 1);
        EXPECT_EQ(img.data()[0], c.out) << "contrast " << c.contrast << " byte " << c.in;
    }
}

TEST(Contrast, CurveIsMonotoneAndInRangeForEverySliderValue)
{
    // Non-decreasing entries with the ends held at 0 and 255 also bound everything between them. A
    // value that wrapped around in uint8_t would show up as a fall in the table. Byte 128 is the
    // pivot and must stay put at each of the 201 settings.
    for (int contrast = -100; contrast <= 100; ++contrast) {
        uint8_t t[256];
        adjust::buildContrastTable(t, contrast);
        for (int i = 1; i < 256; ++i)
            ASSERT_GE(t[i], t[i - 1]) << "contrast " << contrast << " at " << i;
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[128], 128);
        EXPECT_EQ(t[255], 255);
    }
}

TEST(Saturation, WorkedValuesAndRejection)
{
    // Saturation -100 lifts the smaller channels to the largest one, so (10, 20, 200) becomes 200
    // three times instead of a grey of the same luma. The second pixel is grey already.
    Bgr img = rowOf({10, 20, 200, 50, 50, 50});
    EXPECT_EQ(contrastSaturationApply(img.data(), 2, 1, img.stride, 0, -100), 1);
    EXPECT_EQ(img.data()[0], 200);
    EXPECT_EQ(img.data()[1], 200);
    EXPECT_EQ(img.data()[2], 200);

    // Out of range: 0, with the contrast step already applied.
    Bgr img2 = rowOf({64, 64, 64, 10, 20, 200});
    // The status 0 does not mean an untouched image here: contrast 100 has run by the time
    // saturation 101 is refused, so 64 has become 32. A caller that needs the old pixels after a
    // refusal has to keep a copy. Moving the range check ahead of the contrast step would break
    // these expectations.
    EXPECT_EQ(contrastSaturationApply(img2.data(), 2, 1, img2.stride, 100, 101), 0);
    EXPECT_EQ(img2.data()[0], 32);
    uint8_t t[256];
    adjust::buildContrastTable(t, 100);
    EXPECT_EQ(img2.data()[3], t[10]);
    EXPECT_EQ(img2.data()[4], t[20]);
    EXPECT_EQ(img2.data()[5], t[200]);
    EXPECT_EQ(contrastSaturationApply(img2.data(), 2, 1, img2.stride, 0, -101), 0);
}

TEST(Saturation, LargestChannelAndGreysNeverChange)
{
    // Saturation moves the smaller channels towards or away from the largest, which serves as the
    // fixed point. A grey has no distance to scale, so it must come back byte for byte at any
    // amount. Contrast stays 0 to keep its curve out of the result.
    for (int s : {-100, -37, 1, 50, 100}) {
        Bgr img(16, 16);
        // Adding 1000 keeps the seed positive for negative amounts and gives each amount its own
        // picture.
        img.fillRandom(static_cast<uint32_t>(s + 1000));
        for (int i = 0; i < 16; ++i) { // a row of greys
            // Steps of 17 spread the 16 greys over the full range, from 0 to 15 * 17 = 255.
            uint8_t v = static_cast<uint8_t>(i * 17);
            img.px(i, 3)[0] = img.px(i, 3)[1] = img.px(i, 3)[2] = v;
        }
        Bgr before(16, 16);
        before.copyFrom(img);
        ASSERT_EQ(contrastSaturationApply(img.data(), 16, 16, img.stride, 0, s), 1);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const uint8_t* o = before.px(x, y);
                const uint8_t* n = img.px(x, y);
                const int mx = std::max({o[0], o[1], o[2]});
                EXPECT_EQ(std::max({n[0], n[1], n[2]}), mx) << "saturation " << s;
                if (o[0] == o[1] && o[1] == o[2]) {
                    EXPECT_TRUE(n[0] == o[0] && n[1] == o[1] && n[2] == o[2]);
                }
            }
    }
}

// The settings mix both signs, the extremes and small amounts, and one has no contrast at all, so
// contrast and saturation are compared together as well as saturation alone.
TEST(Saturation, FastPathMatchesReferenceExactly)
{
    adjtest::withEachKernelPath([&] {
        const int settings[][2] = {{0, 40}, {35, -60}, {-80, 100}, {100, -100}, {7, 3}, {-3, 99}};
        uint32_t seed = 1;
        for (const auto& shape : adjtest::kernelShapes())
            for (const auto& s : settings) {
                const int stride = shape.width * 3 + shape.extraStride;
                Bgr fast(shape.width, shape.height, stride, shape.misalign);
                // The reference buffer gets a different misalignment from the fast one, so the two
                // runs agree only if the result does not depend on where the rows start in memory.
                Bgr ref(shape.width, shape.height, stride, shape.misalign + 1);
                fast.fillRandom(++seed);
                ref.copyFrom(fast);
                // Taken after the fill and before the kernel runs, this snapshot lets the last
                // check catch a wide store that spills into the bytes around the rows.
                const std::vector<uint8_t> before = fast.bytes();
                ASSERT_EQ(contrastSaturationApply(fast.data(), shape.width, shape.height, stride, s[0], s[1]), 1);
                adjust::contrastSaturationRowsRef(ref.data(), shape.width, shape.height, stride, s[0], s[1]);
                EXPECT_TRUE(fast.samePixels(ref)) << shape.width << "x" << shape.height << " c" << s[0] << " s" << s[1];
                EXPECT_TRUE(fast.outsideRowsUnchanged(before));
            }
    });
}

TEST(Saturation, EveryByteAndAmountAgreesWithReference)
{
    adjtest::withEachKernelPath([&] {
        // Every byte value meets every saturation and a few contrasts, on rows
        // long enough for the vector path.
        Bgr img(256, 2), ref(256, 2);
        for (int contrast : {0, 45, -100})
            for (int s = -100; s <= 100; ++s) {
                if (s == 0)
                    continue;
                // In the first row blue rises while green falls and red stays at 128, so the
                // largest channel switches from green to blue halfway. In the second row green is
                // never below the other two. The pixels are rebuilt for each amount because the
                // previous call overwrote them.
                for (int j = 0; j < 256; ++j) {
                    img.px(j, 0)[0] = static_cast<uint8_t>(j);
                    img.px(j, 0)[1] = static_cast<uint8_t>(255 - j);
                    img.px(j, 0)[2] = 128;
                    img.px(j, 1)[0] = static_cast<uint8_t>(j / 2);
                    img.px(j, 1)[1] = static_cast<uint8_t>(j);
                    img.px(j, 1)[2] = static_cast<uint8_t>(j / 3);
                }
                ref.copyFrom(img);
                ASSERT_EQ(contrastSaturationApply(img.data(), 256, 2, img.stride, contrast, s), 1);
                adjust::contrastSaturationRowsRef(ref.data(), 256, 2, ref.stride, contrast, s);
                ASSERT_TRUE(img.samePixels(ref)) << "contrast " << contrast << " saturation " << s;
            }
    });
}

TEST(Greyscale, LumaWeights)
{
    Bgr img = rowOf({0, 0, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0});
    EXPECT_EQ(grayscaleApply(img.data(), 4, 1, img.stride), 1);
    // In pixel order these are red, white, blue and green. Weights of 0.299, 0.587 and 0.114 give
    // 76.2, 255, 29.1 and 149.7, and the last one shows that the fraction is dropped: rounding to
    // nearest would give 150.
    const uint8_t expected[4] = {76, 255, 29, 149};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(img.data()[i * 3 + c], expected[i]) << "pixel " << i;
}

TEST(LookTable, NodesExactAndTopByteInterpolates)
{
    // The table holds three planes of 4913 nodes, one for each output channel in B,G,R order.
    // Within a plane blue moves fastest, green steps by 17 and red by 289.
    constexpr int kPlane = 17 * 17 * 17;
    // Every node reachable with bytes that are multiples of 16.
    for (int r = 0; r < 16; r += 5)
        for (int g = 0; g < 16; g += 3)
            for (int b = 0; b < 16; b += 7) {
                // The high four bits of a byte pick the node and the low four the position between
                // nodes. A multiple of 16 therefore has no fraction, and the table entry must come
                // back unchanged.
                Bgr img = rowOf({static_cast<uint8_t>(16 * b), static_cast<uint8_t>(16 * g),
                                 static_cast<uint8_t>(16 * r)});
                ASSERT_EQ(lookLutApply(img.data(), 1, 1, img.stride), 1);
                const int n = r * 289 + g * 17 + b;
                for (int p = 0; p < 3; ++p)
                    EXPECT_EQ(img.data()[p], kLookTable[p * kPlane + n]) << r << "," << g << "," << b;
            }
    // Byte 255 in every channel: 15/16 of the way from node 15 to node 16 on each axis.
    Bgr img = rowOf({255, 255, 255});
    ASSERT_EQ(lookLutApply(img.data(), 1, 1, img.stride), 1);
    for (int p = 0; p < 3; ++p) {
        int sum = 0;
        for (int dr = 0; dr < 2; ++dr)
            for (int dg = 0; dg < 2; ++dg)
                for (int db = 0; db < 2; ++db) {
                    // Byte 255 is 15 * 16 + 15, so each axis gives weight 15 to node 16 and weight
                    // 1 to node 15. The eight products add up to 16 * 16 * 16 = 4096, which the
                    // shift by 12 divides out, dropping the fraction.
                    const int w = (dr ? 15 : 1) * (dg ? 15 : 1) * (db ? 15 : 1);
                    sum += w * kLookTable[p * kPlane + (15 + dr) * 289 + (15 + dg) * 17 + 15 + db];
                }
        EXPECT_EQ(img.data()[p], sum >> 12);
    }
}

// Halfway along one axis only: the mean of the two nodes on that axis, so a
// look-up that mixes up the axes reads the wrong neighbour.
TEST(LookTable, EachAxisInterpolatesBetweenItsOwnNodes)
{
    constexpr int kPlane = 17 * 17 * 17;
    struct Case {
        uint8_t b, g, r;
        int node, next;
    };
    // Node (r 3, g 5, b 9) = 3 * 289 + 5 * 17 + 9.
    const int n = 3 * 289 + 5 * 17 + 9;
    // Adding 8 to a multiple of 16 lands halfway between two nodes, and the step from node to next
    // is 1, 17 or 289 for blue, green or red. The last two cases start from node 0 on an axis,
    // where a wrong lower neighbour would fall outside that axis.
    const Case cases[] = {
        {9 * 16 + 8, 5 * 16, 3 * 16, n, n + 1},
        {9 * 16, 5 * 16 + 8, 3 * 16, n, n + 17},
        {9 * 16, 5 * 16, 3 * 16 + 8, n, n + 289},
        {0 * 16 + 8, 12 * 16, 7 * 16, 7 * 289 + 12 * 17, 7 * 289 + 12 * 17 + 1},
        {2 * 16, 0 * 16 + 8, 14 * 16, 14 * 289 + 2, 14 * 289 + 17 + 2},
    };
    for (const Case& c : cases) {
        Bgr img = rowOf({c.b, c.g, c.r});
        ASSERT_EQ(lookLutApply(img.data(), 1, 1, img.stride), 1);
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ(img.data()[p], (kLookTable[p * kPlane + c.node] + kLookTable[p * kPlane + c.next]) >> 1)
                << int(c.b) << "," << int(c.g) << "," << int(c.r) << " plane " << p;
    }
}

TEST(ColorFilter, MidGreyUnderRedFilter)
{
    using P = std::array<uint8_t, 3>;
    // With the luma kept, 0.114 * 97 + 0.587 * 100 + 0.299 * 193 is about 127.5, close to the 128
    // that went in. The plain form lets the brightness fall: red 126 alone has a luma near 38.
    // Half opacity lands about midway between the grey and the full result.
    EXPECT_EQ(pixelAfterFilter({128, 128, 128}, 255, 0, 0, 100, 1), (P{97, 100, 193}));
    EXPECT_EQ(pixelAfterFilter({128, 128, 128}, 255, 0, 0, 100, 0), (P{0, 0, 126}));
    EXPECT_EQ(pixelAfterFilter({128, 128, 128}, 255, 0, 0, 50, 1), (P{112, 114, 160}));
}

// Worked through the integer formulas by hand: opacities whose Q10 weight
// needs the rounding (73 -> 748, 3 -> 31), the plain form, whose luma is
// kept to a multiple of 1024 before the colour is rebuilt, and colours
// strong enough that every weight of the rebuild shows in the bytes.
TEST(ColorFilter, KnownAnswersAtOtherOpacitiesAndColours)
{
    using P = std::array<uint8_t, 3>;
    // Both P members are in B,G,R order, but r, g and b follow the argument order of the filter
    // call. Mixing them up swaps red and blue in a new case.
    struct Case {
        P bgr;
        uint8_t r, g, b;
        int opacity, preserveLuma;
        P expected;
    };
    const Case cases[] = {
        {{128, 128, 128}, 255, 0, 0, 73, 1, {104, 108, 175}},
        {{10, 20, 200}, 12, 200, 99, 3, 1, {8, 22, 194}},
        {{200, 100, 50}, 255, 0, 0, 73, 0, {72, 28, 69}},
        {{30, 180, 90}, 255, 0, 0, 50, 0, {0, 95, 103}},
        {{10, 20, 200}, 90, 30, 240, 73, 0, {34, 1, 94}},
        // Strong blue chroma, where the blue weight of the rebuild decides the byte.
        {{252, 50, 66}, 95, 8, 232, 50, 1, {207, 52, 74}},
        {{247, 150, 61}, 5, 54, 217, 50, 0, {188, 90, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pixelAfterFilter(c.bgr, c.r, c.g, c.b, c.opacity, c.preserveLuma), c.expected)
            << int(c.bgr[0]) << "," << int(c.bgr[1]) << "," << int(c.bgr[2]) << " opacity " << c.opacity
            << " luma " << c.preserveLuma;
    // The weight is opacity * 1024 / 100 rounded to nearest: 73 gives 747.52 and so 748, 3 gives
    // 30.72 and so 31, 1 gives 10.24 and so 10. Cutting off the fraction would give 747 and 30.
    adjust::ColorFilterParams prm;
    const std::pair<int, int> weights[] = {{1, 10}, {3, 31}, {50, 512}, {73, 748}, {100, 1024}};
    for (const auto& [opacity, a] : weights) {
        adjust::makeColorFilterParams(&prm, 255, 0, 0, opacity);
        EXPECT_EQ(prm.a, a) << "opacity " << opacity;
    }
}

TEST(ColorFilter, OpacityZeroAndBlackFilter)
{
    Bgr img(9, 5);
    img.fillRandom(77);
    Bgr before(9, 5);
    before.copyFrom(img);
    EXPECT_EQ(colorFilterApply(img.data(), 9, 5, img.stride, 10, 200, 30, 0, 1), 1);
    EXPECT_EQ(img.bytes(), before.bytes());

    // Black at full opacity: no luma kept, everything black.
    EXPECT_EQ(colorFilterApply(img.data(), 9, 5, img.stride, 0, 0, 0, 100, 0), 1);
    // Opacity 0 left the random pixels in img, so the black found here is the work of the second
    // call alone.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_TRUE(img.px(x, y)[0] == 0 && img.px(x, y)[1] == 0 && img.px(x, y)[2] == 0);

    // With the luma kept, dark pixels become their grey and bright ones keep colour.
    using P = std::array<uint8_t, 3>;
    // The luma is 0.114 * 20 + 0.587 * 60 + 0.299 * 140 = 79.4, cut to 79.
    EXPECT_EQ(pixelAfterFilter({20, 60, 140}, 0, 0, 0, 100, 1), (P{79, 79, 79})); // Y = 79
    const P bright = pixelAfterFilter({40, 200, 250}, 0, 0, 0, 100, 1);
    EXPECT_FALSE(bright[0] == bright[1] && bright[1] == bright[2]);
}

// This calls the row kernels directly with one shared parameter block, so both sides start from
// the same rounded weights and a difference can only come from the pixel loops. It covers the form
// that keeps the luma.
TEST(ColorFilter, FastPathMatchesReferenceExactly)
{
    adjtest::withEachKernelPath([&] {
        struct Filter {
            uint8_t r, g, b;
            int opacity;
        };
        const Filter filters[] = {{255, 0, 0, 100}, {0, 0, 0, 100}, {255, 255, 254, 50}, {12, 200, 99, 1}, {90, 30, 240, 73}};
        uint32_t seed = 100;
        for (const auto& shape : adjtest::kernelShapes())
            for (const Filter& f : filters) {
                const int stride = shape.width * 3 + shape.extraStride;
                Bgr fast(shape.width, shape.height, stride, shape.misalign);
                Bgr ref(shape.width, shape.height, stride, shape.misalign + 2);
                fast.fillRandom(++seed);
                ref.copyFrom(fast);
                const std::vector<uint8_t> before = fast.bytes();
                adjust::ColorFilterParams prm;
                adjust::makeColorFilterParams(&prm, f.r, f.g, f.b, f.opacity);
                adjust::colorFilterRowsLuma(fast.data(), shape.width, shape.height, stride, prm);
                adjust::colorFilterRowsLumaRef(ref.data(), shape.width, shape.height, stride, prm);
                EXPECT_TRUE(fast.samePixels(ref)) << shape.width << "x" << shape.height << " opacity " << f.opacity;
                EXPECT_TRUE(fast.outsideRowsUnchanged(before));
            }
    });
}

TEST(SrgbCurves, EncodeAndDecodeBytes)
{
    Bgr img = rowOf({0, 128, 255});
    EXPECT_EQ(srgbDecodeImage(img.data(), 1, 1, img.stride), 1);
    EXPECT_EQ(img.data()[0], 0);
    EXPECT_EQ(img.data()[1], 55); // 255 * lin(128/255) = 54.6
    EXPECT_EQ(img.data()[2], 255);
    // Encoding runs on the decoded bytes still in img, so the middle byte makes a full round trip,
    // 128 to 55 and back to 128, even though 54.6 was rounded on the way.
    EXPECT_EQ(srgbEncodeImage(img.data(), 1, 1, img.stride), 1);
    EXPECT_EQ(img.data()[1], 128); // 255 * enc(55/255) = 128.2
}
