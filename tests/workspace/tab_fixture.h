// A controller over a small photo with a clock that stands still unless the
// test moves it, so a test can tell forced starts (which always run) from
// unforced ones (held back inside the 300 ms window).
#pragma once

#include "IQDenoiseEngine.h"
#include "IQEngineController.h"
#include "engine_image.h"
#include "stand_in_engines.h"

#include <QImage>
#include <QSignalSpy>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class StillClock : public IQEngineClock {
public:
    qint64 now = 1000000;
    std::vector<std::function<void()>> pending;
    qint64 nowMs() override { return now; }
    void callAfter(QObject*, int, std::function<void()> fn) override { pending.push_back(std::move(fn)); }
};

// How an action started the tab's operation.
enum class Start { None, Unforced, Forced };

inline const char* startName(Start s)
{
    return s == Start::None ? "none" : s == Start::Unforced ? "unforced" : "forced";
}

inline QImage testPhoto(int w = 48, int h = 32)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(40 + 3 * x, 60 + 4 * y, 90 + (x ^ y) % 50));
    return img;
}

// One tab over one controller, the tab given the photo.
template <class Tab>
struct TabRig {
    StillClock* clock = new StillClock;
    IQEngineController controller{ clock };
    Tab tab;
    QImage photo = testPhoto();
    std::unique_ptr<QSignalSpy> runs;

    explicit TabRig(bool withPhoto = true)
    {
        if (withPhoto) {
            controller.setImage(photo);
            tab.setSource(&photo, &controller);
        }
        runs = std::make_unique<QSignalSpy>(&controller, &IQEngineController::processFinished);
    }
    ~TabRig() { controller.waitForDone(); }

    // Runs the action and reports how many operations it ran.
    int runsOf(const std::function<void()>& action)
    {
        controller.waitForDone();
        runs->clear();
        action();
        controller.waitForDone();
        return runs->count();
    }
};

// Classifies an action's start on two fresh rigs: with the window closed only
// a forced start runs; with it open any start runs.
template <class Tab>
Start classify(const std::function<void(TabRig<Tab>&)>& setup, const std::function<void(TabRig<Tab>&)>& action)
{
    TabRig<Tab> closed;
    setup(closed);
    const int forced = closed.runsOf([&] { action(closed); });
    TabRig<Tab> open;
    setup(open);
    open.controller.waitForDone();
    open.clock->now += 1000;
    const int any = open.runsOf([&] { action(open); });
    if (forced > 0)
        return Start::Forced;
    return any > 0 ? Start::Unforced : Start::None;
}

// A noise filter that holds its run until the test lets it go and then paints
// the photo grey at the luminance level the run was given, so a test can
// leave the tab while the run of the last change still waits behind another.
struct HeldFilter {
    static inline std::atomic<bool> open{false};
    static inline std::atomic<int> entered{0};
    static inline std::atomic<int> luma{0};
    // False: the run leaves the photo as it is (the controller hands the
    // filter a copy of it).
    static inline std::atomic<bool> paint{true};

    static int run(const OffscreenImage* dst)
    {
        ++entered;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!open.load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!paint.load())
            return 0;
        // Packed 4:2:2 grey: Y = level, U = V = 128.
        const uint8_t y = static_cast<uint8_t>(luma.load());
        for (int row = 0; row < dst->height; ++row) {
            uint8_t* p = dst->plane[0] + static_cast<size_t>(row) * dst->pitch[0];
            for (int x = 0; x + 1 < dst->width; x += 2, p += 4) {
                p[0] = y;
                p[1] = 128;
                p[2] = y;
                p[3] = 128;
            }
        }
        return 0;
    }

    static const IQDenoiseOps& ops()
    {
        static const IQDenoiseOps o = [] {
            IQDenoiseOps d = quietDenoiseOps();
            d.setLumaLevel = [](DenoiseContext*, int32_t v) {
                luma = v;
                return 0;
            };
            d.process = [](DenoiseContext*, const OffscreenImage*, OffscreenImage* dst) { return run(dst); };
            d.processWithProgress = [](DenoiseContext*, const OffscreenImage*, OffscreenImage* dst, EngineProgressCallback,
                                       void*) { return run(dst); };
            return d;
        }();
        return o;
    }
};
// Waits until `runs` held runs have begun; false when they do not come.
inline bool heldRunsBegun(int runs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (HeldFilter::entered.load() < runs && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return HeldFilter::entered.load() >= runs;
}

class HeldDenoiseController : public IQEngineController {
public:
    using IQEngineController::IQEngineController;

protected:
    IQDenoiseEngine* makeDenoiseEngine() override { return new IQDenoiseEngine(nullptr, HeldFilter::ops()); }
};
