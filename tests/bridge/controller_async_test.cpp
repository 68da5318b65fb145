// The engine controller never makes the window wait for a running operation:
// a new photo or a tab change returns while the run goes on, a run that has
// been superseded is told to stop, and nothing of an abandoned run shows up.
// The noise filter here is a stand-in that holds its run until the test lets
// it go (or until the controller tells it to stop), so the tests can act while
// a run is known to be going.
#include "IQDenoiseEngine.h"
#include "IQEffectEngine.h"
#include "IQEngineController.h"
#include "IQFilmEngine.h"
#include "IQLomoEngine.h"
#include "bridge_test_util.h"
#include "run_results.h"
#include "stand_in_engines.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <libyuv/convert_from_argb.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace bridgetest;

namespace {

// Shared with the stand-in filter, which runs on the controller's thread.
struct Gate {
    std::atomic<bool> open{false};     // lets a held run finish
    std::atomic<int> entered{0};       // runs that began filtering
    std::atomic<int> stopped{0};       // runs the progress hook stopped
    std::atomic<int> level{0};         // grey level the filter paints
    std::atomic<bool> stoppable{true}; // the filter asks the hook

    void reset(bool canStop)
    {
        open = false;
        entered = 0;
        stopped = 0;
        stoppable = canStop;
    }
};
Gate g_gate;

// Never waits more than this for the test (a broken controller must fail the
// test, not hang it).
constexpr auto kSafety = std::chrono::seconds(20);

void paint(OffscreenImage* dst, int level)
{
    const uint8_t v = static_cast<uint8_t>(level);
    const uint8_t argb[8] = {v, v, v, 255, v, v, v, 255};
    uint8_t pair[4];
    libyuv::ARGBToYUY2(argb, 8, pair, 4, 2, 1);
    const size_t bytes = static_cast<size_t>(dst->pitch[0]) * dst->height;
    for (size_t i = 0; i + 4 <= bytes; i += 4)
        std::memcpy(dst->plane[0] + i, pair, 4);
}

// Holds until the gate opens or, when it asks the hook, until told to stop.
int heldFilter(const OffscreenImage*, OffscreenImage* dst, EngineProgressCallback callback, void* user)
{
    ++g_gate.entered;
    const auto end = std::chrono::steady_clock::now() + kSafety;
    while (!g_gate.open.load() && std::chrono::steady_clock::now() < end) {
        if (callback && g_gate.stoppable.load()) {
            const int rc = callback(50, 0, user);
            if (rc != 0) {
                ++g_gate.stopped;
                return rc;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    paint(dst, g_gate.level.load());
    return 0;
}

const IQDenoiseOps& heldDenoiseOps()
{
    static const IQDenoiseOps ops = [] {
        IQDenoiseOps o = quietDenoiseOps();
        o.setLumaLevel = [](DenoiseContext*, int32_t v) {
            g_gate.level = v;
            return 0;
        };
        o.process = [](DenoiseContext*, const OffscreenImage* src, OffscreenImage* dst) {
            return heldFilter(src, dst, nullptr, nullptr);
        };
        o.processWithProgress = [](DenoiseContext*, const OffscreenImage* src, OffscreenImage* dst,
                                   EngineProgressCallback cb, void* user) { return heldFilter(src, dst, cb, user); };
        return o;
    }();
    return ops;
}

class HeldController : public IQEngineController {
protected:
    IQDenoiseEngine* makeDenoiseEngine() override { return new IQDenoiseEngine(nullptr, heldDenoiseOps()); }
};

// The adjustment chain's stand-in: its first step holds the run until the gate
// opens, and every run notes the saturation and filter colour it rendered.
std::mutex g_lomoSeenLock;
std::vector<std::pair<int, int>> g_lomoSeen; // (saturation, filter red) of each run

const IQLomoOps& heldLomoOps()
{
    static const IQLomoOps ops = [] {
        IQLomoOps o = quietLomoOps();
        o.contrastSaturation = [](uint8_t*, int, int, int, int, int saturation) {
            ++g_gate.entered;
            const auto end = std::chrono::steady_clock::now() + kSafety;
            while (!g_gate.open.load() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard<std::mutex> lock(g_lomoSeenLock);
            g_lomoSeen.emplace_back(saturation, 255);
            return 1;
        };
        o.colorFilter = [](uint8_t*, int, int, int, uint8_t r, uint8_t, uint8_t, int, int) {
            std::lock_guard<std::mutex> lock(g_lomoSeenLock);
            if (!g_lomoSeen.empty())
                g_lomoSeen.back().second = r;
            return 1;
        };
        return o;
    }();
    return ops;
}

class HeldLomoController : public IQEngineController {
protected:
    IQLomoEngine* makeLomoEngine(int width, int height) override
    {
        return new IQLomoEngine(width, height, heldLomoOps());
    }
};

// Waits (pumping nothing) until `n` runs have begun filtering.
bool waitEntered(int n)
{
    const auto end = std::chrono::steady_clock::now() + kSafety;
    while (g_gate.entered.load() < n) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Handles events until done() holds; false if it never does.
template <class Done>
bool pumpUntil(Done done)
{
    const auto end = std::chrono::steady_clock::now() + kSafety;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int greyOf(const QImage& img)
{
    if (img.isNull())
        return -2;
    const int g = qRed(img.pixel(0, 0));
    return maxDiff(img, greyImage(img.width(), img.height(), g)) <= 2 ? g : -1;
}

void startDenoise(IQEngineController& c, int level)
{
    c.denoiseEngine()->setLuminance(level);
    c.startProcess(OperationDenoise, true);
}

// A grey photo of level 50 with the De-noise tab's run to `level` begun and
// held; false if the run does not begin.
bool holdDenoiseRun(IQEngineController& c, int level)
{
    c.setImage(greyImage(8, 6, 50));
    c.switchOperation(OperationAdjustment, OperationDenoise);
    startDenoise(c, level);
    return waitEntered(1);
}

} // namespace

TEST(EngineControllerAsync, NewPhotoDoesNotWaitForTheRunningOperation)
{
    // Both kinds of run: one the hook can stop, and one that only the gate
    // ends (it finishes in the background and its result is dropped).
    for (bool canStop : {true, false}) {
        g_gate.reset(canStop);
        HeldController c;
        RunResults seen(&c);
        c.setImage(greyImage(8, 6, 50));
        startDenoise(c, 120);
        ASSERT_TRUE(waitEntered(1));

        c.setImage(greyImage(5, 3, 90)); // returns while the run is held
        EXPECT_EQ(g_gate.open.load(), false);
        EXPECT_TRUE(c.hasImage());
        c.startProcess(OperationEffect, true); // the new photo runs at once
        // (waitForDone would also wait for the held run: events are pumped)
        ASSERT_TRUE(pumpUntil([&]() { return !seen.images.empty(); })) << canStop;
        EXPECT_EQ(g_gate.open.load(), false);
        ASSERT_EQ(seen.images.size(), 1u) << canStop;
        EXPECT_EQ(seen.images[0].size(), QSize(5, 3));
        EXPECT_EQ(greyOf(seen.images[0]), 90);

        g_gate.open = true;
        c.waitForDone();
        EXPECT_EQ(g_gate.stopped.load(), canStop ? 1 : 0);
        // Nothing of the abandoned run is shown, not even as a failure.
        EXPECT_EQ(seen.images.size(), 1u);
        EXPECT_EQ(seen.statuses[0], 0);
    }
}

TEST(EngineControllerAsync, TabChangeDoesNotWaitAndStillCommitsTheLastRun)
{
    // Leaving the tab while its run is held: the switch returns, the run is
    // not stopped (its result is the edit to keep), neither by one run of the
    // next tab nor by two that supersede each other, and the next tab renders
    // on top of it.
    for (const int nextRuns : { 1, 2 }) {
        SCOPED_TRACE(testing::Message() << nextRuns << " runs of the next tab");
        g_gate.reset(true);
        HeldController c;
        RunResults seen(&c);
        ASSERT_TRUE(holdDenoiseRun(c, 120));

        c.switchOperation(OperationDenoise, OperationEffect);
        for (int i = 0; i < nextRuns; ++i)
            c.startProcess(OperationEffect, true);
        QCoreApplication::processEvents();
        EXPECT_TRUE(seen.images.empty());
        // Give a stop request time to reach the held run.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));

        g_gate.open = true;
        c.waitForDone();
        EXPECT_EQ(g_gate.stopped.load(), 0);
        ASSERT_GE(seen.images.size(), 2u);
        EXPECT_EQ(greyOf(seen.images.front()), 120);
        EXPECT_NEAR(greyOf(seen.images.back()), 120, 2) << "the effect renders on the committed edit";
    }
}

TEST(EngineControllerAsync, SupersededRunIsStoppedAndOnlyTheLatestShows)
{
    g_gate.reset(true);
    HeldController c;
    RunResults seen(&c);
    ASSERT_TRUE(holdDenoiseRun(c, 120));
    startDenoise(c, 70); // the held run is told to stop; this one takes over
    ASSERT_TRUE(waitEntered(2));
    EXPECT_EQ(g_gate.stopped.load(), 1);
    g_gate.open = true;
    c.waitForDone();
    ASSERT_EQ(seen.images.size(), 1u);
    EXPECT_EQ(seen.statuses[0], 0);
    EXPECT_EQ(greyOf(seen.images[0]), 70);

    // The commit keeps the latest run's result.
    c.switchOperation(OperationDenoise, OperationEffect);
    c.startProcess(OperationEffect, true);
    c.waitForDone();
    ASSERT_EQ(seen.images.size(), 2u);
    EXPECT_NEAR(greyOf(seen.images[1]), 70, 2);
}

TEST(EngineControllerAsync, QuickSwitchesAndPhotosNeverWaitNorCrash)
{
    // Many photos, tab changes and runs in a row without ever waiting; the
    // gate is open, so every run ends by itself. The controller is destroyed
    // with work still queued.
    g_gate.reset(true);
    g_gate.open = true;
    auto c = std::make_unique<HeldController>();
    RunResults seen(c.get());
    int tab = OperationAdjustment;
    for (int i = 0; i < 40; ++i) {
        if (i % 7 == 0)
            c->setImage(greyImage(6 + i % 5, 4 + i % 3, 10 + i));
        const int next = (tab + 1 + i % 4) % OperationCount;
        c->switchOperation(tab, next);
        tab = next;
        if (tab == OperationDenoise)
            startDenoise(*c, 30 + i);
        else if (tab != OperationPortrait)
            c->startProcess(tab, true);
        if (i % 5 == 0)
            QCoreApplication::processEvents();
    }
    c->waitForDone();
    for (size_t k = 0; k < seen.statuses.size(); ++k)
        EXPECT_EQ(seen.statuses[k], 0) << k;
    EXPECT_FALSE(seen.images.empty());

    c->setImage(greyImage(9, 9, 33));
    c->switchOperation(tab, OperationDenoise);
    startDenoise(*c, 44);
    c.reset();
}

TEST(EngineControllerAsync, EffectsAndFilmRenderThePhotoWithoutATabChange)
{
    // Their copy of the photo is taken at their first run, not when the
    // wrapper is made, and a wrapper made before the photo is loaded works.
    const QImage photo = argbFrom(testimg::random(13, 7, 3, 5u));
    for (bool wrapperFirst : {true, false}) {
        HeldController c;
        RunResults seen(&c);
        if (wrapperFirst)
            c.effectEngine();
        c.setImage(photo);
        c.effectEngine()->setEffect(IQEffectEngine::NoEffect);
        c.startProcess(OperationEffect, true);
        c.waitForDone();
        ASSERT_EQ(seen.images.size(), 1u) << wrapperFirst;
        EXPECT_EQ(seen.statuses[0], 0);
        EXPECT_EQ(maxDiff(seen.images[0], photo), 0);
        EXPECT_EQ(maxDiff(c.effectEngine()->sourceImage(), photo), 0);

        // Film settings made before its first run are kept for it.
        ASSERT_EQ(c.filmEngine()->setFilmType(3), 0);
        c.filmEngine()->setContrast(1);
        c.startProcess(OperationFilm, true);
        c.waitForDone();
        ASSERT_EQ(seen.images.size(), 2u);
        EXPECT_EQ(seen.statuses[1], 0);
        EXPECT_GT(maxDiff(seen.images[1], photo), 2);
    }
}

TEST(EngineControllerAsync, LeftTabsDropTheirCopiesOfThePhotoAndBindThemAgainOnReturn)
{
    // Film and effects each keep a copy of the committed photo; once their tab
    // is left nothing shows it, so it goes, and the tab works as before when
    // it is entered again.
    const QImage photo = argbFrom(testimg::random(13, 7, 3, 8u));
    HeldController c;
    RunResults seen(&c);
    c.setImage(photo);
    c.switchOperation(OperationAdjustment, OperationFilm);
    ASSERT_EQ(c.filmEngine()->setFilmType(3), 0);
    c.filmEngine()->setContrast(1);
    c.startProcess(OperationFilm, true);
    c.waitForDone();
    ASSERT_EQ(seen.images.size(), 1u);
    const QImage filmed = seen.images[0];
    EXPECT_GT(maxDiff(filmed, photo), 2);

    c.switchOperation(OperationFilm, OperationEffect);
    c.waitForDone();
    EXPECT_FALSE(c.filmEngine()->isBound());
    // The Effect tab's copy is the photo with the film look committed.
    EXPECT_EQ(maxDiff(c.effectEngine()->sourceImage(), filmed), 0);
    c.effectEngine()->setEffect(IQEffectEngine::Greyscale);
    c.startProcess(OperationEffect, true);
    c.waitForDone();
    ASSERT_EQ(seen.images.size(), 2u);
    EXPECT_EQ(seen.statuses[1], 0);

    c.switchOperation(OperationEffect, OperationFilm);
    c.waitForDone();
    EXPECT_TRUE(c.effectEngine()->sourceImage().isNull());
    // Settings made on the tab again before its next run are kept for it.
    ASSERT_EQ(c.filmEngine()->setFilmType(3), 0);
    c.filmEngine()->setContrast(1);
    c.startProcess(OperationFilm, true);
    c.waitForDone();
    ASSERT_EQ(seen.images.size(), 3u);
    EXPECT_EQ(seen.statuses[2], 0);
    EXPECT_TRUE(c.filmEngine()->isBound());
    EXPECT_GT(maxDiff(seen.images[2], seen.images[1]), 2);

    // Back to effects: bound again to the photo as committed now.
    c.switchOperation(OperationFilm, OperationEffect);
    c.waitForDone();
    EXPECT_EQ(maxDiff(c.effectEngine()->sourceImage(), seen.images[2]), 0);
}

// Steps the user takes quickly in the De-noise tab (arrow keys in a number
// box, clicks along a slider) each start a forced run; while one renders, the
// steps after it wait. A superseded run of the filter shows nothing, so the
// ones the last step supersedes never begin: the last step shows once the
// running one has stopped, not after every step has begun the filter.
TEST(EngineControllerAsync, WaitingDenoiseRunsGiveWayToTheLatest)
{
    // The held run does not ask the hook, so it ends only when the gate
    // opens, after every step has been started.
    g_gate.reset(false);
    HeldController c;
    RunResults seen(&c);
    ASSERT_TRUE(holdDenoiseRun(c, 120));
    for (int level : { 60, 70, 80 })
        startDenoise(c, level);
    g_gate.open = true;
    c.waitForDone();
    EXPECT_EQ(g_gate.entered.load(), 2) << "runs that began filtering";
    ASSERT_EQ(seen.images.size(), 2u);
    EXPECT_EQ(greyOf(seen.images[0]), 120);
    EXPECT_EQ(greyOf(seen.images[1]), 80);
}

// The Adjustment and colour-filter tabs share one adjustment engine. A run of
// the Adjustment tab still waiting when the user has gone on to the colour
// filter renders the adjustments it was started with, not the filter the
// other tab has set meanwhile: the commit keeps the adjustment, and the
// filter is applied once, on top of it.
TEST(EngineControllerAsync, WaitingRunRendersTheSettingsItWasStartedWith)
{
    g_gate.reset(false);
    {
        std::lock_guard<std::mutex> lock(g_lomoSeenLock);
        g_lomoSeen.clear();
    }
    HeldLomoController c;
    c.setImage(greyImage(8, 6, 50));
    c.waitForDone();
    IQLomoEngineParam adjust;
    adjust.saturation = 30;
    c.lomoEngine()->setParam(adjust);
    c.startProcess(OperationAdjustment, true);
    ASSERT_TRUE(waitEntered(1));
    adjust.saturation = 60; // the last change: its run waits behind the first
    c.lomoEngine()->setParam(adjust);
    c.startProcess(OperationAdjustment, true);

    c.switchOperation(OperationAdjustment, OperationColorFilter);
    IQLomoEngineParam filter;
    filter.filterRed = 10;
    c.lomoEngine()->setParam(filter);
    c.startProcess(OperationColorFilter, true);

    g_gate.open = true;
    c.waitForDone();
    std::lock_guard<std::mutex> lock(g_lomoSeenLock);
    const std::vector<std::pair<int, int>> expected = { { 30, 255 }, { 60, 255 }, { 0, 10 } };
    EXPECT_EQ(g_lomoSeen, expected);
}
