// Every allocation of the adjustment library failing in turn: the routine
// reports it, frees what it took (LeakSanitizer watches) and leaves its
// outputs as they were.
#include "adjust.h"
#include "adjust_test_util.h"
#include "engine_testing.h"
#include "white_balance_internal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using adjtest::Bgr;

namespace {

// Turns the simulated failures off at the end of a scope, also when an ASSERT returns early, so
// that the next test does not start with a failing allocator.
struct Disarm {
    ~Disarm() { memTestFailAfter(-1); }
};

// Fails allocation 0, 1, 2, ... of `call` until it succeeds; each failed run
// must answer `failed` and leave src and dst as they were.
void failEachAllocation(const std::string& name, const std::function<int(uint8_t*, uint8_t*)>& call, int ok,
                        int failed)
{
    // Lives to the end of the function as a second line of defence; the loop itself disarms after
    // each call.
    Disarm disarm;
    Bgr src(130, 129), dst(130, 129);
    int failures = 0;
    for (int k = 0; k < 64; ++k) {
        // The fixed seeds give each round the same input, so rounds differ only in which
        // allocation fails.
        src.fillRandom(11);
        dst.fillRandom(12);
        // The snapshots are taken before failing is armed and the comparisons follow the disarm,
        // so the call under test is what runs with it on.
        const std::vector<uint8_t> s0 = src.bytes(), d0 = dst.bytes();
        memTestFailAfter(k);
        const int result = call(src.data(), dst.data());
        memTestFailAfter(-1);
        // Success means that the call needs no more than k allocations: one that makes three fails
        // for k = 0, 1 and 2 and ends the loop at k = 3.
        if (result == ok)
            break;
        ++failures;
        EXPECT_EQ(result, failed) << name << ", allocation " << k;
        EXPECT_EQ(src.bytes(), s0) << name << ", allocation " << k;
        EXPECT_EQ(dst.bytes(), d0) << name << ", allocation " << k;
    }
    // Without this check a call that succeeds at k = 0 would pass with none of the comparisons
    // above having run.
    EXPECT_GT(failures, 0) << name << " allocates nothing?";
}

} // namespace

TEST(AllocationFailure, ContextsAreNotHandedOut)
{
    Disarm disarm;
    // The bound is tied to the constructor: creation has to make at least three allocations, or
    // the last round would succeed and break the expectation. The same holds for the 14 rounds of
    // the brightness context below.
    for (int k = 0; k < 3; ++k) {
        WhiteBalanceContext* wc = nullptr;
        memTestFailAfter(k);
        EXPECT_EQ(whiteBalanceCreate(&wc), -201) << k;
        EXPECT_EQ(wc, nullptr);
    }
    for (int k = 0; k < 14; ++k) {
        BrightnessContext* bc = nullptr;
        memTestFailAfter(k);
        EXPECT_EQ(brightnessCreate(&bc), -201) << k;
        EXPECT_EQ(bc, nullptr);
    }
    // After the failed rounds a normal creation must still work.
    memTestFailAfter(-1);
    BrightnessContext* bc = nullptr;
    ASSERT_EQ(brightnessCreate(&bc), 0);
    brightnessDestroy(bc);
}

TEST(AllocationFailure, AutomaticWhiteBalanceReportsIt)
{
    WhiteBalanceContext* wc = nullptr;
    ASSERT_EQ(whiteBalanceCreate(&wc), 0);
    // All rounds share one context, so a failed request must leave it fit for the successful
    // request that ends the loop.
    failEachAllocation("automatic white balance", [wc](uint8_t* s, uint8_t*) {
        const WhiteBalanceSettings settings{WB_MODE_AUTO, 0, 0};
        AdjustImage view{130, 129, ADJUST_LAYOUT_BGR8, testimg::defaultStride(130, 3), s};
        return whiteBalanceApply(wc, &settings, &view);
    }, 0, -201);

    // The process-wide transform keeps the last request's values.
    Disarm disarm;
    adjust::whiteBalanceSetTemperature(6100, 30);
    // Copied by value, because the function returns a pointer to the shared transform and
    // comparing through it later would compare the transform with itself.
    const WhiteBalanceTransform before = *whiteBalanceCurrentTransform();
    Bgr img(130, 129);
    img.fillSolid(40, 90, 200);
    const WhiteBalanceSettings settings{WB_MODE_AUTO, 0, 0};
    AdjustImage view{130, 129, ADJUST_LAYOUT_BGR8, img.stride, img.data()};
    memTestFailAfter(0);
    EXPECT_EQ(whiteBalanceApply(wc, &settings, &view), -201);
    EXPECT_EQ(std::memcmp(&before, whiteBalanceCurrentTransform(), sizeof before), 0);
    whiteBalanceDestroy(wc);
}

TEST(AllocationFailure, SpatialEffectsReportIt)
{
    // Must match the row length of the helper's 130 pixel wide buffers: 390 bytes, padded to 392.
    const int s = testimg::defaultStride(130, 3);
    failEachAllocation("fishEye", [s](uint8_t* a, uint8_t* b) { return fishEyeApply(a, 130, 129, s, b, 50); }, 1, 0);
    failEachAllocation("lensDistortion", [s](uint8_t* a, uint8_t* b) { return lensDistortionApply(a, 130, 129, s, b, 40, 10); }, 1, 0);
    failEachAllocation("axisDistortion", [s](uint8_t* a, uint8_t* b) { return axisDistortionApply(a, 130, 129, s, b, 40, 10); }, 1, 0);
    failEachAllocation("radialBlur", [s](uint8_t* a, uint8_t* b) { return radialBlurApply(a, 130, 129, s, b, 1.5, 50); }, 1, 0);
    failEachAllocation("radialSoften", [s](uint8_t* a, uint8_t* b) { return radialSoftenApply(a, 130, 129, s, b, 1.0, 50); }, 1, 0);
    failEachAllocation("radialSoftenPyramid", [s](uint8_t* a, uint8_t* b) { return radialSoftenPyramid(a, 130, 129, s, b, 5, 50); }, 1, 0);
    // From here on the answers follow the status convention, 0 for success and -201 for a failed
    // allocation, while the effects above answer 1 and 0.
    failEachAllocation("unsharpMask", [s](uint8_t* a, uint8_t*) { return unsharpMask(a, 130, 129, s, 60); }, 0, -201);
    failEachAllocation("unsharpMaskImage", [s](uint8_t* a, uint8_t*) {
        AdjustImage view{130, 129, ADJUST_LAYOUT_BGR8, s, a};
        return unsharpMaskImage(nullptr, 60, &view);
    }, 0, -201);
}

TEST(AllocationFailure, LargeZoomBlurReportsIt)
{
    Disarm disarm;
    Bgr src(700, 3), dst(700, 3);
    src.fillRandom(1);
    dst.fillRandom(2);
    const std::vector<uint8_t> d0 = dst.bytes();
    // Own loop, since the helper's buffers are fixed at 130 by 129. All four rounds must fail, so
    // the destination filled once above serves as reference throughout.
    for (int k = 0; k < 4; ++k) {
        memTestFailAfter(k);
        EXPECT_EQ(zoomBlurMultiScale(src.data(), 700, 3, src.stride, dst.data(), 10, 20), 0) << k;
        EXPECT_EQ(dst.bytes(), d0);
    }
}
