// Every routine of the adjustment library against bad geometry, empty images
// and extreme settings: a documented answer, no access outside the buffers,
// and a refused call changes nothing.
#include "adjust.h"
#include "adjust_test_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

using adjtest::Bgr;

namespace {

// A routine called on (data, width, height, stride); `dst` is a second buffer
// of the same size for the routines that read one buffer and write another.
using Call = std::function<int(uint8_t* data, int width, int height, int stride, uint8_t* dst)>;

// Two answer conventions meet here. Routines with `refused` 0 answer 1 for success; the status
// routines answer 0 for success, -2 for a missing buffer and -102 for a bad size. That is why
// badSize() can tell the families apart by `refused` alone.
struct Routine {
    std::string name;
    Call call;
    int refused; // answer to a bad geometry (a missing buffer for the EngineStatus routines)
    int empty;   // answer to an empty image
    // Answer to rows shorter than their pixels or sizes that overflow.
    int badSize() const { return refused == -2 ? -102 : refused; }
};

// Takes its arguments in the order of Call, whereas AdjustImage wants the layout and stride before
// the data pointer.
AdjustImage img(uint8_t* d, int w, int h, int s)
{
    return AdjustImage{w, h, ADJUST_LAYOUT_BGR8, s, d};
}

// The table behind the sweeps over geometry, empty images and odd sizes: a routine added here is
// covered by all three. The lambdas keep the raw context pointers, so both contexts must outlive
// the returned vector. In each row the last two numbers are `refused` and `empty`.
std::vector<Routine> routines(BrightnessContext* bc, WhiteBalanceContext* wc)
{
    // Static, so the white balance lambda can use it without a capture and it still exists when
    // the lambda runs after this function has returned.
    static const WhiteBalanceSettings wb{WB_MODE_CUSTOM, 3300, 40};
    return {
        {"contrastSaturation", [](uint8_t* d, int w, int h, int s, uint8_t*) { return contrastSaturationApply(d, w, h, s, 30, -20); }, 0, 1},
        {"grayscale", [](uint8_t* d, int w, int h, int s, uint8_t*) { return grayscaleApply(d, w, h, s); }, 0, 1},
        {"lookLut", [](uint8_t* d, int w, int h, int s, uint8_t*) { return lookLutApply(d, w, h, s); }, 0, 1},
        {"colorFilter", [](uint8_t* d, int w, int h, int s, uint8_t*) { return colorFilterApply(d, w, h, s, 200, 30, 90, 60, 1); }, 0, 1},
        {"srgbEncode", [](uint8_t* d, int w, int h, int s, uint8_t*) { return srgbEncodeImage(d, w, h, s); }, 0, 1},
        {"srgbDecode", [](uint8_t* d, int w, int h, int s, uint8_t*) { return srgbDecodeImage(d, w, h, s); }, 0, 1},
        {"vignette", [](uint8_t* d, int w, int h, int s, uint8_t*) { return vignetteApply(d, w, h, s, 60); }, 0, 1},
        {"fishEye", [](uint8_t* d, int w, int h, int s, uint8_t* o) { return fishEyeApply(d, w, h, s, o, 60); }, 0, 1},
        {"radialBlur", [](uint8_t* d, int w, int h, int s, uint8_t* o) { return radialBlurApply(d, w, h, s, o, 1.5, 50); }, 0, 1},
        {"lensDistortion", [](uint8_t* d, int w, int h, int s, uint8_t* o) { return lensDistortionApply(d, w, h, s, o, 40, 20); }, 0, 1},
        {"axisDistortion", [](uint8_t* d, int w, int h, int s, uint8_t* o) { return axisDistortionApply(d, w, h, s, o, 60, 30); }, 0, 1},
        {"radialSoften", [](uint8_t* d, int w, int h, int s, uint8_t* o) { return radialSoftenApply(d, w, h, s, o, 1.0, 50); }, 0, 1},
        {"radialSoftenPyramid", [](uint8_t* d, int w, int h, int s, uint8_t* o) { return radialSoftenPyramid(d, w, h, s, o, 3, 50); }, 0, 1},
        {"zoomBlur", [](uint8_t* d, int w, int h, int s, uint8_t* o) { return zoomBlurApply(d, w, h, s, o, 8, 20); }, 0, 1},
        {"zoomBlurMultiScale", [](uint8_t* d, int w, int h, int s, uint8_t* o) { return zoomBlurMultiScale(d, w, h, s, o, 8, 20); }, 0, 1},
        {"unsharpMask", [](uint8_t* d, int w, int h, int s, uint8_t*) { return unsharpMask(d, w, h, s, 60); }, -2, 0},
        {"brightnessApply", [bc](uint8_t* d, int w, int h, int s, uint8_t*) { AdjustImage i = img(d, w, h, s); return brightnessApply(bc, 40, &i); }, -2, 0},
        {"brightnessHistograms", [bc](uint8_t* d, int w, int h, int s, uint8_t*) { AdjustImage i = img(d, w, h, s); return brightnessHistograms(bc, &i); }, -2, 0},
        {"brightnessAutoApply", [bc](uint8_t* d, int w, int h, int s, uint8_t*) { AdjustImage i = img(d, w, h, s); return brightnessAutoApply(bc, &i); }, -2, 0},
        {"contrastApply", [bc](uint8_t* d, int w, int h, int s, uint8_t*) { AdjustImage i = img(d, w, h, s); return contrastApply(bc, 40, &i); }, -2, 0},
        {"whiteBalanceApply", [wc](uint8_t* d, int w, int h, int s, uint8_t*) { AdjustImage i = img(d, w, h, s); return whiteBalanceApply(wc, &wb, &i); }, -2, 0},
    };
}

// Gives each test its own pair of contexts, created before the body and destroyed after it.
class BadInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(brightnessCreate(&bc_), 0);
        ASSERT_EQ(whiteBalanceCreate(&wc_), 0);
    }
    void TearDown() override
    {
        brightnessDestroy(bc_);
        whiteBalanceDestroy(wc_);
    }
    // Null from the start, because GoogleTest runs TearDown even after a fatal failure in SetUp,
    // and an uninitialised pointer would then reach the destroy calls.
    BrightnessContext* bc_ = nullptr;
    WhiteBalanceContext* wc_ = nullptr;
};

} // namespace

TEST_F(BadInput, RefusedGeometryTouchesNothing)
{
    struct Geo {
        const char* what;
        bool nullData;
        int width, height, stride;
    };
    // The sizes are only claims: the real buffers are 4 by 4 with 12 byte rows. A stride of 11 is
    // one byte short of 4 * 3. For the row overflow, 1073741823 * 3 = 3221225469 exceeds INT_MAX;
    // for the image overflow, 268435455 rows of 12 bytes give 3221225460, which exceeds it too.
    const Geo geos[] = {
        {"null data", true, 4, 4, 12},
        {"stride shorter than a row", false, 4, 4, 11},
        {"negative stride", false, 4, 4, -12},
        {"row bytes overflow", false, INT_MAX / 2, 1, INT_MAX},
        {"image bytes overflow", false, 4, INT_MAX / 8, 12},
        {"huge width and height", false, INT_MAX, INT_MAX, INT_MAX},
    };
    for (const Routine& r : routines(bc_, wc_))
        for (const Geo& g : geos) {
            Bgr src(4, 4), dst(4, 4);
            src.fillRandom(1);
            dst.fillRandom(2);
            const std::vector<uint8_t> s0 = src.bytes(), d0 = dst.bytes();
            // Null data comes with a valid geometry, so the pointer alone decides that answer; the
            // other cases pass a real pointer and isolate the size check.
            EXPECT_EQ(r.call(g.nullData ? nullptr : src.data(), g.width, g.height, g.stride, dst.data()),
                      g.nullData ? r.refused : r.badSize())
                << r.name << ": " << g.what;
            EXPECT_EQ(src.bytes(), s0) << r.name << ": " << g.what;
            EXPECT_EQ(dst.bytes(), d0) << r.name << ": " << g.what;
            // The snapshots above cover only the buffer itself; this adds the guard bytes around
            // it. Rows of 12 bytes have no padding here.
            EXPECT_TRUE(src.outsideRowsUnchanged(s0) && dst.outsideRowsUnchanged(d0)) << r.name;
        }
}

TEST_F(BadInput, EmptyImagesAreLeftAlone)
{
    // A zero or negative side makes an image empty. The pair of INT_MIN shows that each side
    // counts by itself: two negative factors have a positive product, so width times height would
    // not reveal it.
    const int sizes[][2] = {{0, 4}, {4, 0}, {-3, 4}, {4, -1}, {INT_MIN, INT_MIN}};
    for (const Routine& r : routines(bc_, wc_))
        for (const auto& sz : sizes) {
            Bgr src(4, 4), dst(4, 4);
            src.fillRandom(3);
            dst.fillRandom(4);
            const std::vector<uint8_t> s0 = src.bytes(), d0 = dst.bytes();
            // The answer is the one for success, not a refusal: 1 or 0, depending on the family.
            EXPECT_EQ(r.call(src.data(), sz[0], sz[1], 12, dst.data()), r.empty) << r.name << " " << sz[0] << "x" << sz[1];
            // Null data is fine when there is nothing to do.
            EXPECT_EQ(r.call(nullptr, sz[0], sz[1], 12, nullptr), r.empty) << r.name;
            EXPECT_EQ(src.bytes(), s0) << r.name;
            EXPECT_EQ(dst.bytes(), d0) << r.name;
        }
}

TEST_F(BadInput, OddSizesStayInsideTheRows)
{
    // Width, height and stride in bytes. Some rows are tight, such as 2 pixels in 6 bytes; others
    // carry odd padding: 3 pixels take 9 of 11 bytes, 17 pixels take 51 of 52.
    const int sizes[][3] = {{1, 1, 3}, {1, 5, 3}, {5, 1, 15}, {3, 2, 11}, {17, 3, 52}, {2, 17, 6}};
    for (const Routine& r : routines(bc_, wc_))
        for (const auto& sz : sizes) {
            // Different misalignments for source and destination, so a kernel cannot count on both
            // sharing an alignment.
            Bgr src(sz[0], sz[1], sz[2], 3), dst(sz[0], sz[1], sz[2], 5);
            src.fillRandom(5);
            dst.fillRandom(6);
            // The random fill covers the padding as well, which makes a stray write there show up
            // against these copies.
            const std::vector<uint8_t> s0 = src.bytes(), d0 = dst.bytes();
            const int expected = r.empty; // success has the same answer as an empty image
            EXPECT_EQ(r.call(src.data(), sz[0], sz[1], sz[2], dst.data()), expected) << r.name;
            // Pixel values are not judged here, only the answer and the bytes outside the rows.
            EXPECT_TRUE(src.outsideRowsUnchanged(s0)) << r.name << " " << sz[0] << "x" << sz[1];
            EXPECT_TRUE(dst.outsideRowsUnchanged(d0)) << r.name << " " << sz[0] << "x" << sz[1];
        }
}

TEST_F(BadInput, ExtremeSettings)
{
    Bgr src(19, 13), dst(19, 13);
    src.fillRandom(7);
    // 19 pixels take 57 bytes, so the rows padded to 60 leave three bytes each that must survive.
    const int w = 19, h = 13, s = src.stride;
    auto fresh = [&] { src.fillRandom(7); };

    // Contrast beyond the slider clips the curve; saturation beyond it is refused.
    for (int c : {INT_MIN, -1000, 1000, INT_MAX}) {
        fresh();
        EXPECT_EQ(contrastSaturationApply(src.data(), w, h, s, c, 0), 1) << c;
    }
    // -101 and 101 probe the limits from just outside, the INT_MIN and INT_MAX ends guard against
    // overflow in the range check.
    for (int sat : {INT_MIN, -101, 101, INT_MAX})
        EXPECT_EQ(contrastSaturationApply(src.data(), w, h, s, 0, sat), 0) << sat;

    // Opacity beyond 0..100 is the nearest end.
    Bgr a(19, 13), b(19, 13);
    a.fillRandom(8);
    // Two identical images, so that the calls below differ in nothing but the opacity and their
    // results can be compared directly.
    b.copyFrom(a);
    EXPECT_EQ(colorFilterApply(a.data(), w, h, a.stride, 10, 200, 50, INT_MAX, 1), 1);
    EXPECT_EQ(colorFilterApply(b.data(), w, h, b.stride, 10, 200, 50, 100, 1), 1);
    EXPECT_TRUE(a.samePixels(b));
    // Taken after the first filter, since the reference for the next call is the already filtered
    // image. Opacity at the low end must leave every byte as it is and still answer 1.
    const std::vector<uint8_t> a0 = a.bytes();
    EXPECT_EQ(colorFilterApply(a.data(), w, h, a.stride, 10, 200, 50, INT_MIN, 0), 1);
    EXPECT_EQ(a.bytes(), a0);

    // Vignetting: a huge amount turns all but the centre black, a huge
    // negative one saturates to white.
    fresh();
    EXPECT_EQ(vignetteApply(src.data(), w, h, s, INT_MAX), 1);
    // The corner pixel is looked at because it lies farthest from the centre, where the effect is
    // strongest.
    EXPECT_EQ(src.px(0, 0)[0], 0);
    fresh();
    EXPECT_EQ(vignetteApply(src.data(), w, h, s, INT_MIN), 1);
    // The expected value is picked from the result itself, so exactly 0 and 255 pass: a result of
    // 137 is compared with 255 and fails.
    EXPECT_EQ(src.px(0, 0)[1], src.px(0, 0)[1] ? 255 : 0);

    // The fish-eye refuses amounts outside 0..100 and leaves the destination.
    dst.fillRandom(9);
    // One snapshot serves both groups of refused calls below, the fish-eye amounts and the blur
    // sigmas; the comparison after them covers the two together.
    const std::vector<uint8_t> d0 = dst.bytes();
    for (int amount : {INT_MIN, -1, 101, INT_MAX})
        EXPECT_EQ(fishEyeApply(src.data(), w, h, s, dst.data(), amount), 0) << amount;
    // The blur refuses a sigma too large for its 16-bit sums.
    for (double sigma : {100.5, 1e9, std::numeric_limits<double>::infinity()})
        EXPECT_EQ(radialBlurApply(src.data(), w, h, s, dst.data(), sigma, 50), 0) << sigma;
    EXPECT_EQ(dst.bytes(), d0);
    // Strength has no refused range, unlike sigma. These calls succeed and may write the
    // destination, so they have to come after the comparison with the snapshot.
    for (int strength : {INT_MIN, INT_MAX})
        EXPECT_EQ(radialBlurApply(src.data(), w, h, s, dst.data(), 2.0, strength), 1);

    // Everything else accepts any value without leaving its rows.
    fresh();
    // Kept for its padding bytes only: the loop below edits the pixels in place round after round
    // without a refill.
    const std::vector<uint8_t> s0 = src.bytes();
    // The pairs appear in both orders, so each parameter meets both signs at both magnitudes.
    const int pairs[][2] = {{INT_MIN, INT_MAX}, {-1000, 1000}, {1000, -1000}, {INT_MAX, INT_MIN}};
    // The fish-eye, the radial blur and contrastSaturationApply are left out, because they refuse
    // part of their range and are checked above.
    for (const auto& pr : pairs) {
        // The opposite value is listed in the table rather than computed as -v, since negating
        // INT_MIN overflows an int.
        const int v = pr[0], nv = pr[1]; // a value and one of the opposite sign
        BrightnessContext* bc = bc_;
        // Views the same bytes as `src`, so the calls through it and the direct calls work on one
        // image in turn.
        AdjustImage im = img(src.data(), w, h, s);
        EXPECT_EQ(brightnessApply(bc, v, &im), 0);
        EXPECT_EQ(contrastApply(bc, v, &im), 0);
        // Called twice with the arguments swapped, which adds the opposite sign combination within
        // the same round.
        EXPECT_EQ(lensDistortionApply(src.data(), w, h, s, dst.data(), v, nv), 1);
        EXPECT_EQ(lensDistortionApply(src.data(), w, h, s, dst.data(), nv, v), 1);
        EXPECT_EQ(axisDistortionApply(src.data(), w, h, s, dst.data(), v, nv), 1);
        EXPECT_EQ(zoomBlurApply(src.data(), w, h, s, dst.data(), v, nv), 1);
        EXPECT_EQ(zoomBlurApply(src.data(), w, h, s, dst.data(), nv, v), 1);
        // Both settings get the same value here, so the combinations of equal sign are covered as
        // well.
        EXPECT_EQ(radialSoftenPyramid(src.data(), w, h, s, dst.data(), v, v), 1);
        EXPECT_EQ(radialSoftenApply(src.data(), w, h, s, dst.data(), v, nv), 1);
        EXPECT_EQ(unsharpMask(src.data(), w, h, s, v), 0);
        const WhiteBalanceSettings wb{WB_MODE_CUSTOM, v, nv};
        EXPECT_EQ(whiteBalanceApply(wc_, &wb, &im), 0);
    }
    // Compares the guards and the three padding bytes of each row; changed pixels are expected and
    // ignored.
    EXPECT_TRUE(src.outsideRowsUnchanged(s0));
    EXPECT_TRUE(dst.guardsIntact()); // copies at level 0 include the row padding
}
