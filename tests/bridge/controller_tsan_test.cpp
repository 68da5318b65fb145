// The controller's hand-over between the GUI thread and its run thread, with
// the real engines: settings changed while runs are queued, results handed
// back and dropped again (their pixels reused for later results), tab switches
// committing results, and a new photo arriving while runs are still queued.
// Also built with ThreadSanitizer, which checks every access on both sides.
#include "IQDenoiseEngine.h"
#include "IQEffectEngine.h"
#include "IQEngineController.h"
#include "IQLomoEngine.h"
#include "bridge_test_util.h"
#include "run_results.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <vector>

using bridgetest::maxDiff;

namespace {

class StillClock : public IQEngineClock {
public:
    qint64 now = 1000000;
    qint64 nowMs() override { return now; }
    void callAfter(QObject*, int, std::function<void()>) override {}
};

QImage texture(int w, int h, int seed)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb((x * 7 + seed) & 255, (y * 11 + seed * 3) & 255, (x ^ y ^ seed) & 255));
    return img;
}

} // namespace

TEST(ControllerThreads, QueuedRunsHandOverWhileSettingsChange)
{
    StillClock* clock = new StillClock;
    IQEngineController c(clock);
    bridgetest::RunResults out(&c);
    const QImage photo = texture(37, 23, 5);
    c.setImage(photo);

    const int ops[] = { OperationEffect, OperationAdjustment, OperationDenoise, OperationColorFilter };
    int started = 0;
    for (int round = 0; round < 6; ++round) {
        for (int op : ops) {
            // Settings change on this thread while earlier runs are still queued
            // or running on the controller's thread.
            if (op == OperationEffect)
                c.effectEngine()->setEffect(1 + round % 7);
            if (op == OperationAdjustment || op == OperationColorFilter) {
                IQLomoEngineParam p;
                p.contrast = 10 * round;
                c.lomoEngine()->setParam(p);
            }
            if (op == OperationDenoise)
                c.denoiseEngine()->setLuminance(20 + round);
            c.startProcess(op, true);
            ++started;
        }
        // Results arrive here while the next runs go on; every second round
        // they are dropped at once, so their pixels carry later results.
        QCoreApplication::processEvents();
        if (round % 2)
            out.images.clear();
        c.switchOperation(ops[round % 4], ops[(round + 1) % 4]);
    }
    c.waitForDone();
    ASSERT_EQ(int(out.statuses.size()), started);
    for (int status : out.statuses)
        EXPECT_EQ(status, 0);
    for (const QImage& img : out.images)
        EXPECT_EQ(img.size(), photo.size());

    // A new photo while runs of the old one are queued: their results are
    // dropped, the new photo's come through.
    c.effectEngine()->setEffect(IQEffectEngine::NoEffect);
    for (int i = 0; i < 4; ++i)
        c.startProcess(OperationEffect, true);
    const QImage next = texture(20, 30, 9);
    c.setImage(next);
    out.images.clear();
    c.effectEngine()->setEffect(IQEffectEngine::NoEffect);
    c.startProcess(OperationEffect, true);
    c.waitForDone();
    ASSERT_FALSE(out.images.empty());
    EXPECT_EQ(maxDiff(out.images.back(), next), 0);
}
