// The Effect tab's copy of the photo, when memory runs short as the tab is
// entered: the runs fail until memory is back, and then render.
#include "IQEffectEngine.h"
#include "IQEngineController.h"
#include "bridge_test_util.h"
#include "run_results.h"
#include "short_of_memory.h"

#include <gtest/gtest.h>

using namespace bridgetest;

TEST(EffectBindMemory, CopyThatCouldNotBeMadeIsMadeAtTheNextRun)
{
    // 800 x 600 in colour: the effects' copy of the photo is 1.4 MB.
    QImage photo(800, 600, QImage::Format_ARGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x % 256, y % 256, (x + 3 * y) % 256));
    IQEngineController c;
    RunResults runs(&c);
    c.setImage(photo);
    c.effectEngine()->setEffect(IQEffectEngine::Greyscale);
    shortmem::refuseFreshAbove(1024 * 1024);
    c.switchOperation(OperationAdjustment, OperationEffect);
    c.waitForDone();
    c.startProcess(OperationEffect, true);
    c.waitForDone();
    shortmem::refuseFreshAbove(0);
    ASSERT_EQ(runs.statuses.size(), 1u);
    EXPECT_EQ(runs.statuses.back(), IQRunNoMemory);

    c.startProcess(OperationEffect, true);
    c.waitForDone();
    ASSERT_EQ(runs.statuses.size(), 2u);
    ASSERT_EQ(runs.statuses.back(), 0);
    const QImage grey = runs.images.back().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(grey.size(), photo.size());
    EXPECT_GT(maxDiff(grey, photo), 10);
    const QRgb px = grey.pixel(17, 23);
    EXPECT_TRUE(qRed(px) == qGreen(px) && qGreen(px) == qBlue(px));
}
