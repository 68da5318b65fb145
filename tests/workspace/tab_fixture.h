// A controller over a small photo with a clock that stands still unless the
// test moves it, so a test can tell forced starts (which always run) from
// unforced ones (held back inside the 300 ms window).
#pragma once

#include "IQEngineController.h"

#include <QImage>
#include <QSignalSpy>

#include <functional>
#include <memory>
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
