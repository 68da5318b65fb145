// The orientation-table trainer: trained tables decide every window through
// the program's classifier as the trainer's evaluation does, whatever the
// thread count, and a turned face box stays on its turned pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "det_internal.h"
#include "orient_trainer.h"
#include "test_images.h"

using namespace facetrain;

namespace {

// Windows of a crude face (brighter towards the chin, two dark eyes, noise)
// turned by every quarter, labelled with the class of their turn.
std::vector<OrientSample> syntheticSamples(int perClass, uint32_t seed)
{
    testimg::Rng rng(seed);
    std::vector<OrientSample> out;
    for (int i = 0; i < perClass; ++i) {
        GreyImage g;
        g.width = g.height = 20;
        g.px.resize(400);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool eye = y >= 6 && y <= 8 && ((x >= 4 && x <= 7) || (x >= 12 && x <= 15));
                g.px[static_cast<size_t>(y * 20 + x)] = static_cast<uint8_t>((eye ? 30 : 60 + 6 * y) + rng.uniform(0, 40));
            }
        for (int q = 0; q < 4; ++q) {
            OrientSample s;
            s.cls = orientClassOfQuarters(q);
            const GreyImage t = turnQuarters(g, q);
            std::copy(t.px.begin(), t.px.end(), s.px.begin());
            out.push_back(s);
        }
    }
    return out;
}

TEST(OrientationTrainer, ProgramDecidesTrainedWindowsAsTrainer)
{
    const std::vector<OrientSample> samples = syntheticSamples(40, 7);
    OrientConfig cfg;
    cfg.pool = 600;
    cfg.threads = 1;
    const OrientModel m = trainOrientation(samples, cfg);
    const std::vector<uint8_t> bytes = exportOrientation(m);
    cfg.threads = 3;
    EXPECT_EQ(exportOrientation(trainOrientation(samples, cfg)), bytes);
    OrientModel back;
    ASSERT_TRUE(parseOrientation(bytes, &back));
    EXPECT_EQ(exportOrientation(back), bytes);

    // Each window at an odd place of a wider plane, as a level holds it.
    constexpr int kStride = 29, kX = 7, kY = 2;
    std::vector<uint8_t> plane(static_cast<size_t>(kStride) * 23, 0);
    int correct = 0, differ = 0;
    for (const OrientSample& s : samples) {
        for (int y = 0; y < 20; ++y)
            std::copy_n(s.px.begin() + 20 * y, 20, plane.begin() + (kY + y) * kStride + kX);
        const int32_t prog = faceOrientationClassWith(bytes.data(), static_cast<int64_t>(bytes.size()), plane.data(),
                                                      kX | (int64_t{kY} << 32), kStride);
        differ += prog != orientClassify(back, s.px.data(), 20);
        correct += prog == s.cls;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(correct, static_cast<int>(samples.size()));
}

TEST(OrientationTrainer, TurnedBoxCoversTurnedPixel)
{
    // One marked pixel in a 7 x 5 photo and a 1 x 1 box on it; after every
    // turn the box's centre must lie in the marked pixel.
    GreyImage g;
    g.width = 7;
    g.height = 5;
    g.px.assign(35, 0);
    g.px[1 * 7 + 5] = 255;
    LabelledFace f;
    f.x = 5;
    f.y = 1;
    f.w = f.h = 1;
    for (int q = 0; q < 4; ++q) {
        const GreyImage t = turnQuarters(g, q);
        const LabelledFace b = turnFaceQuarters(f, g.width, g.height, q);
        const int cx = static_cast<int>(b.x + b.w / 2), cy = static_cast<int>(b.y + b.h / 2);
        ASSERT_TRUE(cx >= 0 && cy >= 0 && cx < t.width && cy < t.height) << q;
        EXPECT_EQ(t.at(cx, cy), 255) << q;
    }
    // A quarter turn is counterclockwise as displayed: the top-right pixel
    // becomes the top-left one.
    g.px.assign(35, 0);
    g.px[6] = 255;
    EXPECT_EQ(turnQuarters(g, 1).at(0, 0), 255);
}

}  // namespace
