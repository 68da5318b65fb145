// The engine controller over stand-in adjustment and noise engines (each run
// paints the whole photo one grey level, so the tests can tell which result a
// commit kept) and the real quick effects.
#include "IQDenoiseEngine.h"
#include "IQEffectEngine.h"
#include "IQEngineController.h"
#include "IQFilmEngine.h"
#include "IQLomoEngine.h"
#include "bridge_test_util.h"
#include "stand_in_engines.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include <libyuv/convert_from_argb.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace bridgetest;

namespace {

// ---- stand-in engines --------------------------------------------------------

// Adjustment: a positive contrast paints the photo that grey level.
const IQLomoOps& paintingLomoOps()
{
    static const IQLomoOps ops = [] {
        IQLomoOps o = quietLomoOps();
        o.contrastSaturation = [](uint8_t* bgr, int w, int h, int stride, int contrast, int) {
            if (contrast > 0)
                for (int y = 0; y < h; ++y)
                    std::memset(bgr + y * stride, contrast, static_cast<size_t>(w) * 3);
            return 1;
        };
        return o;
    }();
    return ops;
}

// Noise reduction: luminance 1 copies the source, 99 scribbles and fails,
// any other level paints the photo that grey level. (At 0 the controller does
// not run the filter at all.)
int g_lumaLevel = 0;
int g_estimates = 0;

const IQDenoiseOps& paintingDenoiseOps()
{
    static const IQDenoiseOps ops = [] {
        IQDenoiseOps o = quietDenoiseOps();
        o.setLumaLevel = [](DenoiseContext*, int32_t v) {
            g_lumaLevel = v;
            return 0;
        };
        o.estimateNoise = [](DenoiseContext*, const OffscreenImage*, uint8_t*) {
            ++g_estimates;
            return 0;
        };
        o.process = [](DenoiseContext*, const OffscreenImage* src, OffscreenImage* dst) {
            const size_t bytes = static_cast<size_t>(src->pitch[0]) * src->height;
            if (g_lumaLevel == 1) {
                std::memcpy(dst->plane[0], src->plane[0], bytes);
                return 0;
            }
            if (g_lumaLevel == 99) {
                std::memset(dst->plane[0], 0, bytes);
                return ENGINE_ERR_NO_MEMORY;
            }
            const uint8_t v = static_cast<uint8_t>(g_lumaLevel);
            const uint8_t argb[8] = {v, v, v, 255, v, v, v, 255};
            uint8_t pair[4];
            libyuv::ARGBToYUY2(argb, 8, pair, 4, 2, 1);
            for (size_t i = 0; i < bytes; i += 4)
                std::memcpy(dst->plane[0] + i, pair, 4);
            return 0;
        };
        return o;
    }();
    return ops;
}

// ---- a clock the test moves by hand ----------------------------------------

class FakeClock : public IQEngineClock {
public:
    qint64 nowMs() override { return now; }
    void callAfter(QObject* context, int ms, std::function<void()> fn) override
    {
        timers.push_back({now + ms, QPointer<QObject>(context), std::move(fn)});
    }
    void advance(qint64 ms)
    {
        const qint64 end = now + ms;
        for (;;) {
            auto due = std::min_element(timers.begin(), timers.end(),
                                        [](const Timer& a, const Timer& b) { return a.due < b.due; });
            if (due == timers.end() || due->due > end)
                break;
            Timer t = *due;
            timers.erase(due);
            now = t.due;
            if (t.context)
                t.fn();
        }
        now = end;
    }

    qint64 now = 1000;

private:
    struct Timer {
        qint64 due;
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    std::vector<Timer> timers;
};

// Every processFinished the controller emits, in order.
struct Recorder {
    struct Entry {
        QImage image;
        int status;
    };
    explicit Recorder(IQEngineController* c)
    {
        QObject::connect(c, &IQEngineController::processFinished,
                         [this](QImage image, int status) { entries.push_back({image, status}); });
    }
    int count() const { return static_cast<int>(entries.size()); }
    std::vector<Entry> entries;
};

// Adjustment engines made so far (on either thread).
std::atomic<int> g_lomoMade{0};

class TestController : public IQEngineController {
public:
    explicit TestController(FakeClock* clock) : IQEngineController(clock) {}

protected:
    IQLomoEngine* makeLomoEngine(int w, int h) override
    {
        ++g_lomoMade;
        return new IQLomoEngine(w, h, paintingLomoOps());
    }
    IQDenoiseEngine* makeDenoiseEngine() override { return new IQDenoiseEngine(nullptr, paintingDenoiseOps()); }
};

struct Fixture {
    FakeClock* clock = new FakeClock;
    TestController c{clock};
    Recorder spy{&c};

    Fixture() { clock->advance(1000); }

    // Hands the operation its setting and starts it, forced.
    void run(int op, int setting)
    {
        if (op == OperationAdjustment || op == OperationColorFilter) {
            IQLomoEngineParam p;
            p.contrast = setting;
            c.lomoEngine()->setParam(p);
        } else if (op == OperationDenoise) {
            c.denoiseEngine()->setLuminance(setting);
        } else if (op == OperationEffect) {
            c.effectEngine()->setEffect(setting);
        }
        c.startProcess(op, true);
        c.waitForDone();
    }

    QImage lastImage() const { return spy.entries.empty() ? QImage() : spy.entries.back().image; }
    int lastStatus() const { return spy.entries.empty() ? 1 : spy.entries.back().status; }

    // The committed photo as one operation of each form sees it.
    QImage probeBgr(int currentTab)
    {
        c.switchOperation(currentTab, OperationEffect);
        run(OperationEffect, IQEffectEngine::NoEffect);
        return lastImage();
    }
    QImage probeYuv(int currentTab)
    {
        c.switchOperation(currentTab, OperationDenoise);
        run(OperationDenoise, 1);
        return lastImage();
    }
};

// Grey level of a uniform image, -1 when it is not uniform within 2 levels.
int greyLevel(const QImage& img)
{
    if (img.isNull())
        return -2;
    const int g = qRed(img.pixel(0, 0));
    return maxDiff(img, greyImage(img.width(), img.height(), g)) <= 2 ? g : -1;
}

} // namespace

// ---- committing --------------------------------------------------------------

TEST(EngineController, CommitMatrix)
{
    // Steps: "r<op>:<setting>" runs an operation, "s<from><to>" switches tabs.
    // The photo starts grey 50; each run paints its own grey level.
    struct Case {
        const char* name;
        std::vector<std::string> steps;
        int tab;      // tab the steps end in
        int expected; // grey level of the committed photo
    };
    const Case cases[] = {
        {"adjustment into colour filter", {"r0:200", "s03"}, 3, 200},
        {"adjustment into noise reduction", {"r0:200", "s02"}, 2, 200},
        {"noise reduction into effects", {"r2:120", "s25"}, 5, 120},
        {"noise reduction into portrait", {"r2:120", "s21"}, 1, 120},
        {"no run commits nothing", {"s03", "s30", "s02", "s20"}, 0, 50},
        {"edits accumulate across forms", {"r0:200", "s02", "s23", "r3:90", "s31"}, 1, 90},
        // The stale 24-bit result of tab 0 must not come back over the
        // noise reduction committed after it.
        {"lost edit: adjustment, noise, adjustment, filter", {"r0:200", "s02", "r2:120", "s20", "s03"}, 3, 120},
        {"lost edit: hop through a tab without a run", {"r0:200", "s02", "r2:120", "s23", "s30"}, 0, 120},
        {"lost edit: 4:2:2 result after a 24-bit one", {"r2:120", "s20", "r0:200", "s01", "s12"}, 2, 200},
        {"failed run commits nothing", {"r2:99", "s20"}, 0, 50},
        {"failure after success keeps the success", {"r2:120", "r2:99", "s20"}, 0, 120},
        {"only the last run of a tab counts", {"r0:200", "r0:30", "s03"}, 3, 30},
        {"no face: portrait commits nothing", {"s01", "r1:0", "s10"}, 0, 50},
    };
    for (const Case& k : cases) {
        for (bool probeInBgr : {true, false}) {
            Fixture f;
            f.c.setImage(greyImage(7, 5, 50));
            int tab = OperationAdjustment;
            for (const std::string& s : k.steps) {
                if (s[0] == 'r') {
                    f.run(s[1] - '0', std::stoi(s.substr(3)));
                } else {
                    f.c.switchOperation(s[1] - '0', s[2] - '0');
                    tab = s[2] - '0';
                }
            }
            ASSERT_EQ(tab, k.tab) << k.name;
            const QImage seen = probeInBgr ? f.probeBgr(tab) : f.probeYuv(tab);
            EXPECT_EQ(seen.size(), QSize(7, 5)) << k.name;
            EXPECT_NEAR(greyLevel(seen), k.expected, 2) << k.name << (probeInBgr ? " (24-bit)" : " (4:2:2)");
        }
    }
}

TEST(EngineController, HopsWithoutResultsKeepThePhotoExact)
{
    // No commit, no trip through 4:2:2: the 24-bit photo stays bit-exact.
    const QImage photo = argbFrom(testimg::random(9, 6, 3, 21u));
    Fixture f;
    f.c.setImage(photo);
    f.c.switchOperation(0, 2);
    f.c.switchOperation(2, 0);
    f.c.switchOperation(0, 1);
    f.run(OperationPortrait, 0); // fails: no face
    f.c.switchOperation(1, 3);
    EXPECT_EQ(maxDiff(f.probeBgr(3), photo), 0);
}

TEST(EngineController, NoiseReductionAtLevelZeroGivesThePhotoBackAndCommitsNothing)
{
    // Restore in the De-noise tab: the photo comes back exactly, and the
    // filtered result before it is not committed when the tab is left.
    const QImage photo = argbFrom(testimg::random(9, 6, 3, 33u));
    Fixture f;
    f.c.setImage(photo);
    f.c.switchOperation(0, 2);
    f.run(OperationDenoise, 120);
    EXPECT_EQ(greyLevel(f.lastImage()), 120);
    f.run(OperationDenoise, 0);
    EXPECT_EQ(f.lastStatus(), 0);
    EXPECT_EQ(maxDiff(f.lastImage(), photo), 0);
    EXPECT_EQ(maxDiff(f.probeBgr(2), photo), 0);
}

TEST(EngineController, FourTwoTwoRunsLeaveUntouchedPixelsExact)
{
    // Neighbours of very different colours, which share one colour pair in
    // 4:2:2; an odd width, so the engine record is wider than the photo. A
    // noise run that copies its source changes nothing: the result, the
    // committed photo and a later run on it are all the photo exactly.
    const QImage photo = argbFrom(testimg::random(9, 6, 3, 45u));
    Fixture f;
    f.c.setImage(photo);
    f.c.switchOperation(0, 2);
    f.run(OperationDenoise, 1);
    ASSERT_EQ(f.lastStatus(), 0);
    EXPECT_EQ(maxDiff(f.lastImage(), photo), 0);
    EXPECT_EQ(maxDiff(f.probeBgr(2), photo), 0);
    EXPECT_EQ(maxDiff(f.probeYuv(5), photo), 0);
    f.c.switchOperation(2, 1);
    EXPECT_EQ(maxDiff(f.probeBgr(1), photo), 0);
}

TEST(EngineController, NewPhotoIsPreparedAfterTheEventsBeforeIt)
{
    // Loading queues nothing on the photo's thread at once: the window first
    // paints the new photo, then (a zero-delay call) the first run of the tab
    // on screen is prepared: for the adjustment tab, its engine and analysis.
    Fixture f;
    g_lomoMade = 0;
    f.c.setImage(greyImage(8, 6, 50));
    f.c.waitForDone();
    EXPECT_EQ(g_lomoMade, 0);
    f.clock->advance(0);
    f.c.waitForDone();
    EXPECT_EQ(g_lomoMade, 1);

    // A start before that call: the photo is prepared and the run renders it;
    // the late call then does nothing more.
    f.c.setImage(greyImage(8, 6, 60));
    f.run(OperationAdjustment, 200);
    EXPECT_EQ(greyLevel(f.lastImage()), 200);
    const int made = g_lomoMade;
    const int results = f.spy.count();
    f.clock->advance(0);
    f.c.waitForDone();
    EXPECT_EQ(g_lomoMade, made);
    EXPECT_EQ(f.spy.count(), results);
}

TEST(EngineController, HeldBackStartRunsBeforeTheTabIsLeft)
{
    Fixture f;
    f.c.setImage(greyImage(6, 4, 50));
    f.run(OperationAdjustment, 100);
    IQLomoEngineParam p;
    p.contrast = 180;
    f.c.lomoEngine()->setParam(p);
    f.c.startProcess(OperationAdjustment, false); // within the window: held back
    f.c.switchOperation(0, 3);
    f.c.waitForDone(); // the switch itself does not wait for the run
    EXPECT_EQ(f.spy.count(), 2);
    EXPECT_EQ(greyLevel(f.lastImage()), 180);
    EXPECT_EQ(greyLevel(f.probeBgr(3)), 180);
}

// ---- results and failures --------------------------------------------------

TEST(EngineController, FailuresAreReportedNotShown)
{
    Fixture f;
    f.c.setImage(greyImage(6, 4, 50));
    f.run(OperationDenoise, 99);
    EXPECT_TRUE(f.lastImage().isNull());
    EXPECT_EQ(f.lastStatus(), ENGINE_ERR_NO_MEMORY);
    f.run(OperationDenoise, 120);
    EXPECT_EQ(f.lastStatus(), 0);
    EXPECT_EQ(greyLevel(f.lastImage()), 120);

    // No face in the photo: the portrait run says so.
    f.run(OperationPortrait, 0);
    EXPECT_TRUE(f.lastImage().isNull());
    EXPECT_EQ(f.lastStatus(), ENGINE_ERR_NO_FACES);
    EXPECT_TRUE(f.c.faces().empty());
    EXPECT_EQ(f.c.faceEngine()->faceCount(), 0);

    // An effect that draws nothing is not a result either.
    f.run(OperationEffect, 8);
    EXPECT_TRUE(f.lastImage().isNull());
    EXPECT_NE(f.lastStatus(), 0);
    // Nor is a render that leaves part of the photo undrawn.
    QImage small(3, 2, QImage::Format_RGB888);
    small.fill(qRgb(50, 50, 50));
    f.c.effectEngine()->setSourceImage(small);
    f.run(OperationEffect, IQEffectEngine::Warm);
    EXPECT_TRUE(f.lastImage().isNull());
    EXPECT_EQ(f.lastStatus(), ENGINE_ERR_SIZE);

    // Unknown operations do nothing at all.
    const int before = f.spy.count();
    f.c.startProcess(6, true);
    f.c.startProcess(-1, true);
    f.c.waitForDone();
    EXPECT_EQ(f.spy.count(), before);
    EXPECT_EQ(f.c.process(6), 0);
}

TEST(EngineController, HandedOverImagesOwnTheirPixels)
{
    // The controller reuses the pixels of handed-over images that nobody
    // holds any more; one still held must never change.
    Fixture f;
    f.c.setImage(greyImage(6, 4, 50));
    f.run(OperationDenoise, 120);
    const QImage first = f.lastImage();
    f.spy.entries.clear();
    for (int level : {30, 60, 90}) {
        f.run(OperationDenoise, level);
        EXPECT_NEAR(greyLevel(f.lastImage()), level, 2);
        f.spy.entries.clear();
    }
    f.run(OperationAdjustment, 200);
    const QImage adjusted = f.lastImage();
    f.run(OperationDenoise, 40);
    f.run(OperationAdjustment, 210);
    f.c.setImage(greyImage(6, 4, 0));
    f.run(OperationDenoise, 70);
    EXPECT_NEAR(greyLevel(first), 120, 2);
    EXPECT_EQ(greyLevel(adjusted), 200);
}

TEST(EngineController, ResultsOfAnOlderPhotoAreIgnored)
{
    Fixture f;
    f.c.setImage(greyImage(6, 4, 50));
    f.c.effectEngine()->setEffect(IQEffectEngine::Warm);
    f.c.startProcess(OperationEffect, true);
    // The run finishes, but its result has not been handed over yet.
    f.c.setImage(greyImage(8, 2, 90));
    QCoreApplication::processEvents();
    f.c.waitForDone();
    EXPECT_EQ(f.spy.count(), 0);

    f.run(OperationEffect, IQEffectEngine::NoEffect);
    ASSERT_EQ(f.spy.count(), 1);
    EXPECT_EQ(f.lastImage().size(), QSize(8, 2));
    EXPECT_EQ(greyLevel(f.lastImage()), 90);
}

TEST(EngineController, NoisePofileEstimatedOncePerPhoto)
{
    Fixture f;
    g_estimates = 0;
    f.c.setImage(greyImage(6, 4, 50));
    f.c.switchOperation(0, 2);
    f.run(OperationDenoise, 40);
    f.run(OperationDenoise, 60);
    f.c.switchOperation(2, 0);
    f.run(OperationAdjustment, 200);
    f.c.switchOperation(0, 2);
    f.run(OperationDenoise, 70);
    EXPECT_EQ(g_estimates, 1);
    f.c.setImage(greyImage(6, 4, 80));
    f.run(OperationDenoise, 40);
    EXPECT_EQ(g_estimates, 2);
}

TEST(EngineController, NullImageReleasesEverything)
{
    Fixture f;
    f.c.setImage(greyImage(6, 4, 50));
    f.run(OperationAdjustment, 200);
    IQLomoEngine* before = f.c.lomoEngine();
    ASSERT_NE(before, nullptr);

    f.c.setImage(QImage());
    EXPECT_FALSE(f.c.hasImage());
    EXPECT_TRUE(f.c.faces().empty());
    const int seen = f.spy.count();
    for (int op = 0; op < OperationCount; ++op)
        f.c.startProcess(op, true);
    f.c.switchOperation(0, 5);
    f.c.waitForDone();
    f.clock->advance(1000);
    EXPECT_EQ(f.spy.count(), seen);
    EXPECT_EQ(f.c.process(OperationAdjustment), ENGINE_ERR_NULL_ARG);

    // The tabs still reach their wrappers, which hold nothing.
    ASSERT_NE(f.c.filmEngine(), nullptr);
    EXPECT_FALSE(f.c.filmEngine()->isBound());
    EXPECT_EQ(f.c.filmEngine()->setFilmType(1), -1);
    EXPECT_TRUE(f.c.effectEngine()->source.isNull());
    f.c.denoiseEngine()->setLuminance(10);
    f.c.lomoEngine()->setParam(IQLomoEngineParam());
    EXPECT_EQ(f.c.faceEngine()->faceCount(), 0);
}

TEST(EngineController, OddWidthsKeepTheirSize)
{
    // 4001 pixels: the engines get a padded 4004-pixel record, the user gets
    // back exactly 4001 columns, through both forms and their commits.
    QImage photo(4001, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4001; ++x)
            photo.setPixel(x, y, qRgb(x % 256, (x / 16) % 256, 60 + 40 * y));
    Fixture f;
    f.c.setImage(photo);
    f.c.switchOperation(0, 5);
    f.run(OperationEffect, IQEffectEngine::NoEffect);
    ASSERT_EQ(f.lastImage().size(), QSize(4001, 2));
    EXPECT_EQ(maxDiff(f.lastImage(), photo), 0);

    f.c.switchOperation(5, 2);
    f.run(OperationDenoise, 1);
    ASSERT_EQ(f.lastImage().size(), QSize(4001, 2));
    // The last column survives the padding (4:2:2 keeps smooth colours close).
    EXPECT_LE(maxDiff(f.lastImage().copy(3990, 0, 11, 2), photo.copy(3990, 0, 11, 2)), 6);

    f.c.switchOperation(2, 5);
    f.run(OperationEffect, IQEffectEngine::NoEffect);
    EXPECT_EQ(f.lastImage().size(), QSize(4001, 2));
    EXPECT_LE(maxDiff(f.lastImage(), photo), 6);
}

// ---- throttle ----------------------------------------------------------------

TEST(EngineController, ThrottleHoldsBackAndRunsTheLatestAtTheEnd)
{
    Fixture f;
    f.c.setImage(greyImage(4, 4, 50));
    IQEffectEngine* fx = f.c.effectEngine();

    fx->setEffect(IQEffectEngine::Warm);
    f.c.startProcess(OperationEffect, false); // 1000 ms after creation: runs
    f.c.waitForDone();
    ASSERT_EQ(f.spy.count(), 1);

    f.clock->advance(100);
    fx->setEffect(IQEffectEngine::Cool);
    f.c.startProcess(OperationEffect, false); // held back
    f.clock->advance(100);
    fx->setEffect(IQEffectEngine::Greyscale);
    f.c.startProcess(OperationEffect, false); // held back
    f.c.waitForDone();
    EXPECT_EQ(f.spy.count(), 1);

    f.clock->advance(99); // 299 ms after the last accepted start
    f.c.waitForDone();
    EXPECT_EQ(f.spy.count(), 1);
    f.clock->advance(1); // the window is over: one run with the latest effect
    f.c.waitForDone();
    ASSERT_EQ(f.spy.count(), 2);
    EXPECT_EQ(greyLevel(f.lastImage()), 50);
    f.clock->advance(2000);
    f.c.waitForDone();
    EXPECT_EQ(f.spy.count(), 2);
}

TEST(EngineController, ForcedStartRunsAndReplacesTheHeldBackOne)
{
    Fixture f;
    f.c.setImage(greyImage(4, 4, 50));
    f.c.startProcess(OperationEffect, false);
    f.clock->advance(100);
    f.c.startProcess(OperationEffect, false); // held back
    f.clock->advance(100);
    f.c.startProcess(OperationEffect, true);  // runs at once
    f.c.waitForDone();
    EXPECT_EQ(f.spy.count(), 2);
    f.clock->advance(1000);
    f.c.waitForDone();
    EXPECT_EQ(f.spy.count(), 2);

    // Held back behind a forced start: waits for the end of that one's window.
    f.c.startProcess(OperationEffect, true);
    f.clock->advance(250);
    f.c.startProcess(OperationEffect, false);
    f.clock->advance(20);
    f.c.startProcess(OperationEffect, true);
    f.clock->advance(60); // 330 ms after the first: not yet 300 after the second
    f.c.waitForDone();
    EXPECT_EQ(f.spy.count(), 4);
    f.clock->advance(300);
    f.c.waitForDone();
    EXPECT_EQ(f.spy.count(), 4); // the forced start already rendered those settings
}

TEST(EngineController, StartRightAfterCreationIsHeldBack)
{
    FakeClock* clock = new FakeClock;
    TestController c(clock);
    Recorder spy(&c);
    c.setImage(greyImage(4, 4, 50));
    c.startProcess(OperationEffect, false);
    c.waitForDone();
    EXPECT_EQ(spy.count(), 0);
    clock->advance(300);
    c.waitForDone();
    EXPECT_EQ(spy.count(), 1);
}
