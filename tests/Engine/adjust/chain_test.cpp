// The adjustments in the order the editor runs them: at the default settings
// the chain gives back the image it was given.
#include "adjust.h"
#include "adjust_test_util.h"

#include <gtest/gtest.h>

using adjtest::Bgr;

TEST(AdjustChain, DefaultSettingsAreTheIdentity)
{
    BrightnessContext* bc = nullptr;
    WhiteBalanceContext* wc = nullptr;
    ASSERT_EQ(brightnessCreate(&bc), 0);
    ASSERT_EQ(whiteBalanceCreate(&wc), 0);
    Bgr img(45, 29), scratch(45, 29);
    img.fillRandom(2024);
    const std::vector<uint8_t> before = img.bytes();
    const int w = img.width, h = img.height, s = img.stride;
    AdjustImage view{w, h, ADJUST_LAYOUT_BGR8, s, img.data()};

    EXPECT_EQ(contrastSaturationApply(img.data(), w, h, s, 0, 0), 1);
    EXPECT_EQ(brightnessApply(bc, 0, &view), 0);
    // In custom mode 5000 and 10 count as the neutral setting, so this must change no byte.
    const WhiteBalanceSettings wb{WB_MODE_CUSTOM, 5000, 10};
    EXPECT_EQ(whiteBalanceApply(wc, &wb, &view), 0);
    EXPECT_EQ(colorFilterApply(img.data(), w, h, s, 255, 255, 255, 0, 1), 1);
    // The fish-eye reads one buffer and writes another, so the result so far moves to scratch and
    // the effect writes back into img.
    std::copy(img.data(), img.data() + img.size(), scratch.data());
    EXPECT_EQ(fishEyeApply(scratch.data(), w, h, s, img.data(), 0), 1);
    EXPECT_EQ(vignetteApply(img.data(), w, h, s, 0), 1);
    // No tolerance, padding included: each step has to leave the bytes exactly alone, not merely
    // come close.
    EXPECT_EQ(img.bytes(), before);

    brightnessDestroy(bc);
    whiteBalanceDestroy(wc);
}
