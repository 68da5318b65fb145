// The controller when memory runs short for the photo itself: its copies of
// a new photo cannot be made.
#include "IQEngineController.h"
#include "bridge_test_util.h"
#include "run_results.h"
#include "short_of_memory.h"

#include <gtest/gtest.h>

#include <vector>

using namespace bridgetest;

namespace {

QImage colourPhoto(int w, int h)
{
    QImage photo(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            photo.setPixel(x, y, qRgb(x % 256, y % 256, (x + 3 * y) % 256));
    return photo;
}

} // namespace

// A photo the controller could not take is on screen all the same: every
// edit asked for on it fails for want of memory, instead of doing nothing
// without a word. A null image is no photo, and asks for nothing.
TEST(ControllerMemory, StartsOnAPhotoThatCouldNotBeTakenFail)
{
    // 800 x 600: the 24-bit copy alone is 1.4 MB.
    const QImage photo = colourPhoto(800, 600);
    IQEngineController c;
    RunResults runs(&c);
    std::vector<bool> busy;
    QObject::connect(&c, &IQEngineController::busyChanged, [&busy](bool on) { busy.push_back(on); });
    shortmem::refuseFreshAbove(1024 * 1024);
    c.setImage(photo);
    shortmem::refuseFreshAbove(0);
    EXPECT_FALSE(c.hasImage());

    for (int op = 0; op < OperationCount; ++op) {
        c.startProcess(op, true);
        c.waitForDone();
        ASSERT_EQ(runs.statuses.size(), size_t(op + 1)) << "operation " << op;
        EXPECT_EQ(runs.statuses.back(), IQRunNoMemory) << "operation " << op;
        EXPECT_TRUE(runs.images.back().isNull());
    }
    // Each failure was a busy stretch of its own, over by now.
    ASSERT_EQ(busy.size(), size_t(2 * OperationCount));
    EXPECT_FALSE(busy.back());

    // A tab change still ends in its commit signal, after the failures
    // before it, so that the page tells the next tab's failures too.
    std::vector<int> order;
    QObject::connect(&c, &IQEngineController::processFinished, [&order](const QImage&, int) { order.push_back(0); });
    QObject::connect(&c, &IQEngineController::photoCommitted, [&order]() { order.push_back(1); });
    c.startProcess(OperationAdjustment, true);
    c.switchOperation(OperationAdjustment, OperationFilm);
    c.waitForDone();
    EXPECT_EQ(order, (std::vector<int>{ 0, 1 }));
    runs.statuses.pop_back();
    runs.images.pop_back();

    // The next photo is taken, and its runs render.
    c.setImage(photo);
    ASSERT_TRUE(c.hasImage());
    c.startProcess(OperationAdjustment, true);
    c.waitForDone();
    ASSERT_EQ(runs.statuses.size(), size_t(OperationCount + 1));
    EXPECT_EQ(runs.statuses.back(), 0);
    EXPECT_EQ(runs.images.back().size(), photo.size());

    // No photo at all: nothing is run, and nothing reported.
    c.setImage(QImage());
    c.startProcess(OperationAdjustment, true);
    c.waitForDone();
    EXPECT_EQ(runs.statuses.size(), size_t(OperationCount + 1));
}
