// The Effect tab's copy of the photo, when memory runs short as the tab is
// entered: the runs fail until memory is back, and then render.
#include "IQEffectEngine.h"
#include "IQEngineController.h"
#include "bridge_test_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <vector>

using namespace bridgetest;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUSTREL_OWN_MALLOC 0
#else
#define LUSTREL_OWN_MALLOC 1
#endif

#if LUSTREL_OWN_MALLOC
// While armed, every fresh block above the limit is refused, as on a machine
// whose memory has run short. This executable's malloc stands in for the C
// library's everywhere in the process (Qt's images included).
namespace {
std::atomic<size_t> failAbove { 0 };
} // namespace

extern "C" void* __libc_malloc(size_t);

extern "C" void* malloc(size_t n)
{
    const size_t limit = failAbove.load(std::memory_order_relaxed);
    if (limit != 0 && n > limit) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(n);
}
#endif

TEST(EffectBindMemory, CopyThatCouldNotBeMadeIsMadeAtTheNextRun)
{
#if !LUSTREL_OWN_MALLOC
    GTEST_SKIP() << "the sanitizer owns malloc in this build";
#else
    // 800 x 600 in colour: the effects' copy of the photo is 1.4 MB.
    QImage photo(800, 600, QImage::Format_ARGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x % 256, y % 256, (x + 3 * y) % 256));
    IQEngineController c;
    std::vector<int> statuses;
    std::vector<QImage> results;
    QObject::connect(&c, &IQEngineController::processFinished, [&](QImage img, int status) {
        statuses.push_back(status);
        results.push_back(img);
    });
    c.setImage(photo);
    c.effectEngine()->setEffect(IQEffectEngine::Greyscale);
    failAbove.store(1024 * 1024);
    c.switchOperation(OperationAdjustment, OperationEffect);
    c.waitForDone();
    c.startProcess(OperationEffect, true);
    c.waitForDone();
    failAbove.store(0);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_NE(statuses.back(), 0);

    c.startProcess(OperationEffect, true);
    c.waitForDone();
    ASSERT_EQ(statuses.size(), 2u);
    ASSERT_EQ(statuses.back(), 0);
    const QImage grey = results.back().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(grey.size(), photo.size());
    EXPECT_GT(maxDiff(grey, photo), 10);
    const QRgb px = grey.pixel(17, 23);
    EXPECT_TRUE(qRed(px) == qGreen(px) && qGreen(px) == qBlue(px));
#endif
}
