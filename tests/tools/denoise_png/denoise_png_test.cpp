// lustrel-denoise is there to look at the program's noise reduction outside
// the program: its result must be the De-noise tab's result, pixel for pixel,
// whatever the photo's size.
#include "denoise_file.h"

#include "IQDenoiseEngine.h"
#include "given_faces_controller.h"
#include "test_images.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// A soft colour gradient with noise, large enough for the noise estimate.
QImage noisyPhoto(int w, int h)
{
    testimg::Rng rng(7);
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int n = rng.uniform(-14, 14);
            auto c = [&](int v) { return qBound(0, v + n + rng.uniform(-4, 4), 255); };
            row[x] = qRgb(c(60 + x / 2), c(120 + y / 3), c(180 - x / 4));
        }
    }
    return img;
}

QImage programResult(const QImage& photo, int luma, int chroma, int sharpness)
{
    GivenFacesController controller({});
    controller.setImage(photo);
    QImage result;
    QObject::connect(&controller, &IQEngineController::processFinished,
                     [&](QImage img, int status) { result = status == 0 ? img : QImage(); });
    IQDenoiseEngine* engine = controller.denoiseEngine();
    engine->setLuminance(luma);
    engine->setChrominance(chroma);
    engine->setSharpness(sharpness);
    controller.startProcess(OperationDenoise, true);
    controller.waitForDone();
    return result.convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(DenoisePng, GivesTheDeNoiseTabsResultAtEverySize)
{
    // Odd widths and heights, and widths the program pads to a multiple of 4.
    const struct {
        int w, h;
    } sizes[] = {{160, 120}, {161, 120}, {162, 120}, {160, 121}, {163, 121}};
    for (const auto& s : sizes) {
        const QImage photo = noisyPhoto(s.w, s.h);
        const QImage expected = programResult(photo, 60, 50, 40);
        ASSERT_FALSE(expected.isNull()) << s.w << "x" << s.h;
        const DenoiseFileResult r = denoisePhoto(photo, 60, 50, 40);
        ASSERT_EQ(r.status, 0) << s.w << "x" << s.h;
        const QImage got = r.image.convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), photo.size()) << s.w << "x" << s.h;
        int differing = 0;
        QString first;
        for (int y = 0; y < s.h; ++y)
            for (int x = 0; x < s.w; ++x)
                if (got.pixel(x, y) != expected.pixel(x, y) && differing++ == 0)
                    first = QString("(%1, %2)").arg(x).arg(y);
        EXPECT_EQ(differing, 0) << s.w << "x" << s.h << ", first at " << first.toStdString();
        // The photo was filtered at all.
        EXPECT_NE(expected, photo.convertToFormat(QImage::Format_RGB32)) << s.w << "x" << s.h;
    }
}
