// Parameter block and mode table.
#include "denoise_params.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// Zeroing the whole struct leaves each per-level offset at 0 except detailOffset[3]. With detail
// 20 that offset cancels the setting at level 3: 20 - 20 = 0.
DenoiseChannelSettings channel(int smoothness, int strength, int detail)
{
    DenoiseChannelSettings s;
    std::memset(&s, 0, sizeof s);
    s.smoothness = smoothness;
    s.strength = strength;
    s.detail = detail;
    s.detailOffset[3] = -20;
    return s;
}

// Widens the four bytes to int so they compare directly with the int tables below. The parameter
// is really a pointer, so the caller must pass at least four readable bytes.
std::array<int, 4> bytes(const uint8_t k[4]) { return {k[0], k[1], k[2], k[3]}; }

} // namespace

TEST(DenoiseParams, DefaultSettingsGiveTheirQ8Gains)
{
    const DenoiseChannelSettings luma = channel(50, 80, 20);
    const DenoiseChannelSettings chroma = channel(50, 90, 20);
    DenoiseParams p;
    // The non-zero fill makes a field that denoiseBuildParams fails to write show up as garbage
    // instead of passing as 0, which matters most for floorFlag.
    std::memset(&p, 0xAB, sizeof p);
    denoiseBuildParams(&p, &luma, &chroma);
    for (int l = 0; l < 4; ++l) {
        // Smoothness grows with the square of the setting: 50 * 50 * 256 / 2500 = 256.
        EXPECT_EQ(p.lumaSmoothness[l], 256u);
        // Strength is linear and the fraction is dropped: 80 * 256 / 100 = 204.8 gives 204, and 90
        // gives 230 for chroma.
        EXPECT_EQ(p.lumaStrength[l], 204);
        // A detail of 20 adds 51 to the neutral 256. Level 3 has a net detail of 0 and stays at
        // 256.
        EXPECT_EQ(p.lumaDetail[l], l < 3 ? 307 : 256);
        EXPECT_EQ(p.chromaStrength[l], 230);
    }
    EXPECT_EQ(p.floorFlag, 0u);
}

TEST(DenoiseParams, SettingConversions)
{
    EXPECT_EQ(denoiseSmoothnessQ8(100), 1024u);
    EXPECT_EQ(denoiseSmoothnessQ8(150), 2304u);
    // Squaring would turn -1 into a positive gain, so negative settings have to be caught before
    // the square.
    EXPECT_EQ(denoiseSmoothnessQ8(-1), 0u);
    EXPECT_EQ(denoiseSmoothnessQ8(0), 0u);
    EXPECT_EQ(denoiseStrengthQ8(0), 0);
    EXPECT_EQ(denoiseStrengthQ8(-50), -128);
    EXPECT_EQ(denoiseDetailQ8(0), 256);
    // The part added to 256 is cut toward zero: -20 gives -51.2, so 256 - 51 = 205, and 40 gives
    // 256 + 102 = 358.
    EXPECT_EQ(denoiseDetailQ8(-20), 205);
    EXPECT_EQ(denoiseDetailQ8(40), 358);
    // A negative smoothness offset that takes the level below 0 gives 0.
    DenoiseChannelSettings luma = channel(10, 80, 20);
    // Level 2 becomes 10 - 30 = -20 and is held at 0, while level 1 keeps 10: 100 * 256 / 2500 =
    // 10.24, cut to 10.
    luma.smoothnessOffset[2] = -30;
    DenoiseParams p;
    denoiseBuildParams(&p, &luma, &luma);
    EXPECT_EQ(p.lumaSmoothness[2], 0u);
    EXPECT_EQ(p.lumaSmoothness[1], 10u);
}

TEST(DenoiseParams, ModeTableAndDetailOverrides)
{
    const DenoiseChannelSettings s = channel(50, 80, 20);
    struct Case {
        uint32_t mode;
        std::array<int, 4> luma, chroma, lumaDetail, chromaDetail;
    };
    // Modes 8, 15 and 20 clear the kernels but leave the detail gains alone. In the other rows a
    // kernel byte ending in 6 or 7 goes with a detail gain forced to 256, except chroma level 2 of
    // mode 19, which keeps 307.
    const Case cases[] = {
        {4, {0x22, 0x22, 0x20, 0x20}, {0x22, 0x22, 0x20, 0x20}, {307, 307, 307, 256}, {307, 307, 307, 256}},
        {0, {0x10, 0x10, 0x10, 0x10}, {0x15, 0x15, 0x15, 0x10}, {307, 307, 307, 256}, {307, 307, 307, 256}},
        {6, {0x26, 0x22, 0x22, 0x21}, {0x26, 0x22, 0x22, 0x21}, {256, 307, 307, 256}, {256, 307, 307, 256}},
        {7, {0x26, 0x26, 0x26, 0x21}, {0x26, 0x26, 0x26, 0x21}, {256, 256, 256, 256}, {256, 256, 256, 256}},
        {18, {0x37, 0x33, 0x33, 0x30}, {0x37, 0x33, 0x33, 0x33}, {256, 307, 307, 256}, {256, 307, 307, 256}},
        {19, {0x36, 0x37, 0x37, 0x30}, {0x36, 0x37, 0x37, 0x33}, {256, 256, 256, 256}, {256, 256, 307, 256}},
        {8, {0, 0, 0, 0}, {0, 0, 0, 0}, {307, 307, 307, 256}, {307, 307, 307, 256}},
        {15, {0, 0, 0, 0}, {0, 0, 0, 0}, {307, 307, 307, 256}, {307, 307, 307, 256}},
        {20, {0, 0, 0, 0}, {0, 0, 0, 0}, {307, 307, 307, 256}, {307, 307, 307, 256}},
    };
    for (const Case& c : cases) {
        DenoiseParams p;
        std::memset(&p, 0, sizeof p);
        denoiseBuildParams(&p, &s, &s);
        // The level counts must be set before denoiseApplyMode, which reads them. Four levels for
        // both channels let the table bytes through unshifted.
        p.lumaLevels = 4;
        p.chromaLevels = 4;
        denoiseApplyMode(&p, c.mode);
        EXPECT_EQ(bytes(p.lumaKernels), c.luma) << c.mode;
        EXPECT_EQ(bytes(p.chromaKernels), c.chroma) << c.mode;
        EXPECT_EQ((std::array<int, 4>{p.lumaDetail[0], p.lumaDetail[1], p.lumaDetail[2], p.lumaDetail[3]}),
                  c.lumaDetail)
            << c.mode;
        EXPECT_EQ((std::array<int, 4>{p.chromaDetail[0], p.chromaDetail[1], p.chromaDetail[2], p.chromaDetail[3]}),
                  c.chromaDetail)
            << c.mode;
    }
}

TEST(DenoiseParams, CoarsestLevelInUseTakesTheLevelThreeByte)
{
    const DenoiseChannelSettings s = channel(50, 80, 20);
    struct Case {
        int L, Lc;
        std::array<int, 4> luma, chroma;
    };
    // Entries from index count - 1 upwards take the level 3 byte, 0x21 in mode 6. With three luma
    // levels, 26 22 22 21 becomes 26 22 21 21. Luma and chroma each follow their own count.
    const Case cases[] = {
        {4, 3, {0x26, 0x22, 0x22, 0x21}, {0x26, 0x22, 0x21, 0x21}},
        {3, 2, {0x26, 0x22, 0x21, 0x21}, {0x26, 0x21, 0x21, 0x21}},
        {2, 1, {0x26, 0x21, 0x21, 0x21}, {0x21, 0x21, 0x21, 0x21}},
        {3, 3, {0x26, 0x22, 0x21, 0x21}, {0x26, 0x22, 0x21, 0x21}},
    };
    for (const Case& c : cases) {
        DenoiseParams p;
        std::memset(&p, 0, sizeof p);
        denoiseBuildParams(&p, &s, &s);
        p.lumaLevels = c.L;
        p.chromaLevels = c.Lc;
        denoiseApplyMode(&p, 6);
        EXPECT_EQ(bytes(p.lumaKernels), c.luma) << c.L;
        EXPECT_EQ(bytes(p.chromaKernels), c.chroma) << c.Lc;
    }
    // Mode 4 with 3 levels and a 4:2:0 chroma of 2 levels.
    DenoiseParams p;
    std::memset(&p, 0, sizeof p);
    p.lumaLevels = 3;
    p.chromaLevels = 2;
    denoiseApplyMode(&p, 4);
    // Three levels put the level 3 byte 0x20 at index 2, where mode 4 already has it, so luma
    // looks unchanged. Chroma with two levels changes at index 1.
    EXPECT_EQ(bytes(p.lumaKernels), (std::array<int, 4>{0x22, 0x22, 0x20, 0x20}));
    EXPECT_EQ(bytes(p.chromaKernels), (std::array<int, 4>{0x22, 0x20, 0x20, 0x20}));
}
