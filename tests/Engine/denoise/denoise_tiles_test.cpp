// Pieces of the tile pipeline's family that a run does not call on its own:
// both passes of one tile back to back, the pyramid collapse, the edge-map
// estimate, the sleep wrapper and the plane with side buffers for its margins.
#include "denoise_tiles.h"

#include "denoise_params.h"
#include "denoise_view.h"
#include "test_images.h"
#include "yuv_records.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

using yuvtest::Record;

namespace {

EngineImage imageOf(const Record& r)
{
    DenoiseView v;
    EXPECT_EQ(denoiseMapFormat(&r.rec, &v), 0);
    EngineImage img = denoiseViewToImage(&v);
    EXPECT_EQ(denoiseViewCheck(&img), 0);
    return img;
}

} // namespace

TEST(DenoiseTiles, BothPassesOfOneTileMatchTheRun)
{
    // 64 x 48 pixels make one tile; its two passes back to back must write what
    // the pipeline writes.
    Record src(0x501, 64, 48, yuvtest::noisyFlat(120, 110, 150, 8, 21));
    Record a(0x501, 64, 48);
    Record b(0x501, 64, 48);
    const EngineImage s = imageOf(src);
    EngineImage da = imageOf(a);
    EngineImage db = imageOf(b);

    DenoiseChannelSettings luma{50, 80, 20, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, -20}};
    DenoiseChannelSettings chroma{50, 90, 20, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, -20}};
    DenoiseScratch scratch;
    std::memset(&scratch, 0, sizeof scratch);
    DenoiseParams p;
    std::memset(&p, 0, sizeof p);
    denoiseBuildParams(&p, &luma, &chroma);
    p.lumaLevels = 2;
    p.chromaLevels = 1;
    denoiseApplyMode(&p, 4);
    p.scratch = &scratch;
    const uint32_t lw = denoiseKernelWord(p.lumaKernels);
    const uint32_t cw = denoiseKernelWord(p.chromaKernels);
    ASSERT_EQ(denoiseScratchCreate(nullptr, &scratch, &s, 2, 1, lw, cw), 0);
    ASSERT_EQ(noiseEstimateLevels(nullptr, &scratch.profile, &s, 2, 1), 0);

    ASSERT_EQ(denoiseRunTiles(nullptr, &s, &da, &scratch.profile, &p, nullptr, nullptr), 0);

    DenoiseTileTask t;
    std::memset(&t, 0, sizeof t);
    t.source = &s;
    t.dest = &db;
    denoiseTileSize(64, 48, 4, 2, 1, lw, cw, s.layout, &t.tileWidth, &t.tileHeight);
    ASSERT_EQ(t.tileWidth, 64);
    ASSERT_EQ(t.tileHeight, 48);
    t.profile = &scratch.profile;
    t.params = &p;
    denoiseAnalyseFilterTask(&t);
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.state, nullptr); // released with the tile
    EXPECT_TRUE(a.sameBytes(b));
    EXPECT_FALSE(a.sameBytes(src));
    denoiseScratchFree(nullptr, &scratch);
}

TEST(DenoiseTiles, CollapseRebuildsTheFinestLevelFromTheBands)
{
    // Moderate random luma keeps every detail sample inside -128..127, so the
    // collapse gives back the imported samples exactly.
    Record src(0x401, 40, 36, [](int x, int y) {
        const uint32_t h = (static_cast<uint32_t>(x) * 2654435761u) ^ (static_cast<uint32_t>(y) * 40503u);
        return yuvtest::Yuv{static_cast<uint8_t>(60 + (h >> 7) % 60), 128, 128};
    });
    const EngineImage img = imageOf(src);
    TilePyramidGeometry g{0, 0, 40, 36, 3, 0, 8, 32};
    PyramidSet set;
    std::memset(&set, 0, sizeof set);
    ASSERT_EQ(denoiseTilePyramidBuild(nullptr, &set, &img, &g), 0);
    ASSERT_EQ(set.planeCount, 1);
    ASSERT_EQ(denoisePyramidCollapse(nullptr, &set.planes[0]), 0);
    SamplePlane inner;
    denoisePlaneInner(&inner, &set.planes[0].levels[0]);
    ASSERT_EQ(inner.width, 40);
    ASSERT_EQ(inner.height, 36);
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(inner.data[y * inner.stride + x], src.Y(x, y)) << x << "," << y;
    denoiseTilePyramidFree(nullptr, &set);
    PlanePyramid empty{};
    EXPECT_EQ(denoisePyramidCollapse(nullptr, &empty), -2);
}

TEST(DenoiseTiles, EdgeMapEstimateAndSleep)
{
    // 960 x 544 with four levels: a (120 + 16) x (68 + 16) map and 16,384 bytes.
    EXPECT_EQ(denoiseEdgeMapMemory(960, 544, 4), 136 * 84 + 16384);
    const auto t0 = std::chrono::steady_clock::now();
    denoiseSleep(-5);
    denoiseSleep(3);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(3));
}

TEST(DenoiseSidePlane, MarginsLoadMirroredAndStoreOnlyInsideTheImage)
{
    const int W = 10, H = 8, stride = 13;
    std::vector<uint8_t> image(static_cast<size_t>(stride) * H, 0xAB);
    auto at = [&](int x, int y) -> uint8_t& { return image[static_cast<size_t>(y) * stride + x]; };
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            at(x, y) = static_cast<uint8_t>(10 * y + x);
    const std::vector<uint8_t> original = image;

    DenoiseSidePlane sp;
    const int32_t margins[4] = {3, 2, 4, 5};
    ASSERT_EQ(denoiseSidePlaneInit(&sp, image.data(), stride, W, H, 2, 1, 5, 4, margins), 0);
    int32_t rect[4];
    denoiseSidePlaneRect(&sp, rect);
    EXPECT_EQ(rect[0], -1);
    EXPECT_EQ(rect[1], -1);
    EXPECT_EQ(rect[2], 11);
    EXPECT_EQ(rect[3], 10);
    EXPECT_EQ(denoiseSidePlaneAt(&sp, -1, 0), nullptr); // no side buffers yet
    ASSERT_EQ(denoiseSidePlaneAlloc(nullptr, &sp), 0);
    denoiseSidePlaneLoad(&sp);

    auto mirror = [](int i, int n) { return i < 0 ? -i : (i >= n ? 2 * (n - 1) - i : i); };
    for (int py = -2; py < 4 + 5; ++py)
        for (int px = -3; px < 5 + 4; ++px) {
            uint8_t* s = denoiseSidePlaneAt(&sp, px, py);
            ASSERT_NE(s, nullptr);
            ASSERT_EQ(*s, 10 * mirror(1 + py, H) + mirror(2 + px, W)) << px << "," << py;
        }
    EXPECT_EQ(denoiseSidePlaneAt(&sp, -4, 0), nullptr);
    EXPECT_EQ(denoiseSidePlaneAt(&sp, 0, 9), nullptr);
    EXPECT_EQ(denoiseSidePlaneAt(&sp, 2, 2), &at(4, 3)); // the window is the image itself
    denoiseSidePlaneStore(&sp); // what was loaded goes back unchanged; nothing lands beyond the image
    EXPECT_EQ(image, original);
    denoiseSidePlaneFree(nullptr, &sp);
    EXPECT_EQ(sp.side[0], nullptr);

    // A smaller frame, every margin sample set to 0xEE and stored: the image
    // changes exactly in the frame around the window; the window and the rest
    // of the image stay.
    const int32_t frame[4] = {1, 1, 2, 2};
    ASSERT_EQ(denoiseSidePlaneInit(&sp, image.data(), stride, W, H, 3, 2, 4, 3, frame), 0);
    ASSERT_EQ(denoiseSidePlaneAlloc(nullptr, &sp), 0);
    for (int py = -1; py < 5; ++py)
        for (int px = -1; px < 6; ++px)
            if (py < 0 || py >= 3 || px < 0 || px >= 4)
                *denoiseSidePlaneAt(&sp, px, py) = 0xEE;
    denoiseSidePlaneStore(&sp);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < stride; ++x) {
            const bool inFrame = x >= 2 && x < 9 && y >= 1 && y < 7;
            const bool inWindow = x >= 3 && x < 7 && y >= 2 && y < 5;
            const uint8_t expected = inFrame && !inWindow ? 0xEE : original[static_cast<size_t>(y) * stride + x];
            ASSERT_EQ(at(x, y), expected) << x << "," << y;
        }
    denoiseSidePlaneFree(nullptr, &sp);

    const int32_t bad[4] = {1, -1, 0, 0};
    EXPECT_EQ(denoiseSidePlaneInit(&sp, image.data(), stride, W, H, 0, 0, 4, 4, bad), -2);
    EXPECT_EQ(denoiseSidePlaneInit(&sp, image.data(), stride, W, H, 12, 0, 4, 4, margins), -2);
}
