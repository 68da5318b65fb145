// The controller over the real adjustment and noise-reduction libraries.
#include "IQDenoiseEngine.h"
#include "IQEngineController.h"
#include "IQLomoEngine.h"
#include "bridge_test_util.h"
#include "run_results.h"
#include "test_images.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bridgetest;

namespace {

struct Session {
    IQEngineController c;
    RunResults runs { &c };
    explicit Session(const QImage& photo) { c.setImage(photo); }
    QImage adjust(const IQLomoEngineParam& p)
    {
        c.lomoEngine()->setParam(p);
        c.startProcess(OperationAdjustment, true);
        c.waitForDone();
        return runs.images.empty() ? QImage() : runs.images.back();
    }
};

} // namespace

TEST(RealEngines, AdjustmentSettingsAreAbsolute)
{
    const QImage photo = argbFrom(testimg::random(13, 7, 3, 8u));
    IQLomoEngineParam first;
    first.contrast = 60;
    first.brightness = 30;
    IQLomoEngineParam second;
    second.saturation = -100;

    Session twice(photo);
    const QImage a = twice.adjust(first);
    EXPECT_GT(maxDiff(a, photo), 10);
    const QImage b = twice.adjust(second);

    Session once(photo);
    const QImage c = once.adjust(second);
    ASSERT_EQ(b.size(), photo.size());
    EXPECT_EQ(maxDiff(b, c), 0);
    // Saturation -100 leaves grey pixels.
    const QRgb p = b.pixel(4, 3);
    EXPECT_NEAR(qRed(p), qGreen(p), 1);
    EXPECT_NEAR(qGreen(p), qBlue(p), 1);
}

// Opens the De-noise tab of the session's photo and runs it once at strong
// settings.
static void denoiseOnce(Session& s)
{
    s.c.switchOperation(OperationAdjustment, OperationDenoise);
    s.c.denoiseEngine()->setLuminance(80);
    s.c.denoiseEngine()->setChrominance(80);
    s.c.startProcess(OperationDenoise, true);
    s.c.waitForDone();
}

// The image with seeded uniform noise of +-amplitude on every sample.
static QImage withNoise(testimg::Image img, uint32_t seed, int amplitude)
{
    testimg::Rng rng(seed);
    for (uint8_t& v : img.data)
        v = static_cast<uint8_t>(std::min(255, std::max(0, v + rng.uniform(-amplitude, amplitude))));
    return argbFrom(img);
}

// The session's one De-noise result; a null image unless exactly one run
// came back, successfully and at the photo's size.
static QImage denoised(Session& s, const QImage& photo)
{
    denoiseOnce(s);
    if (s.runs.statuses.size() != 1u || s.runs.statuses.back() != 0 || s.runs.images.back().size() != photo.size())
        return QImage();
    return s.runs.images.back();
}

TEST(RealEngines, NoiseReductionOnAnOddWidth)
{
    // 61 pixels wide: the noise engine works on a 64-pixel record.
    const QImage photo = withNoise(testimg::rampX(61, 40, 3), 3u, 25);

    Session s(photo);
    const QImage smooth = denoised(s, photo);
    ASSERT_FALSE(smooth.isNull());
    EXPECT_GT(maxDiff(smooth, photo), 5);

    // The profile of the first run serves the second.
    s.c.denoiseEngine()->setLuminance(40);
    s.c.startProcess(OperationDenoise, true);
    s.c.waitForDone();
    ASSERT_EQ(s.runs.statuses.back(), 0);
    EXPECT_TRUE(s.c.denoiseEngine()->hasProfile());
}

TEST(RealEngines, NoiseReductionOnAPhotoOneRowHigh)
{
    // The filter takes rows in pairs: a photo one pixel high has nothing it
    // can filter, and the tab hands it back unchanged instead of failing.
    const struct {
        int width;
        int height;
    } sizes[] = { { 1, 1 }, { 3, 1 }, { 61, 1 } };
    for (const auto& size : sizes) {
        QImage photo(size.width, size.height, QImage::Format_ARGB32);
        photo.fill(qRgb(200, 120, 60));
        Session s(photo);
        denoiseOnce(s);
        ASSERT_EQ(s.runs.statuses.size(), 1u) << size.width << "x" << size.height;
        EXPECT_EQ(s.runs.statuses.back(), 0) << size.width << "x" << size.height;
        ASSERT_EQ(s.runs.images.back().size(), photo.size());
        // Only the trip through the engine's colour form, no filtering.
        EXPECT_LE(maxDiff(s.runs.images.back(), photo), 2) << size.width << "x" << size.height;
    }
}

TEST(RealEngines, NoiseReductionReachesTheLastRowOfAnOddHeight)
{
    // The filter takes rows in pairs; the last row of an odd height must be
    // filtered like the others, not left with its noise.
    for (int height : {41, 40}) {
        SCOPED_TRACE(height);
        const QImage photo = withNoise(testimg::solid(64, height, {120, 130, 140}), 11u, 10);

        Session s(photo);
        const QImage smooth = denoised(s, photo);
        ASSERT_FALSE(smooth.isNull());
        // Mean distance of a row from the flat colour it was made from.
        auto roughness = [&](int y) {
            double sum = 0;
            for (int x = 0; x < smooth.width(); ++x) {
                const QRgb p = smooth.pixel(x, y);
                sum += std::abs(qBlue(p) - 120) + std::abs(qGreen(p) - 130) + std::abs(qRed(p) - 140);
            }
            return sum / (3.0 * smooth.width());
        };
        double inside = 0;
        for (int y = 1; y < height - 1; ++y)
            inside += roughness(y);
        inside /= height - 2;
        EXPECT_LT(inside, 6.0);
        EXPECT_LT(roughness(height - 1), 2.0 * inside + 1.0);
        EXPECT_LT(roughness(0), 2.0 * inside + 1.0);
    }
}
