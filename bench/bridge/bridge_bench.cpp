// How much the bridge adds to the engines' work on a 12-megapixel photo:
// loading a photo into the controller (copies and the 4:2:2 conversion), one
// adjustment run and one quick effect from start until the result image is
// handed over. The engine's own time for the same work is measured in the same
// run; the bridge's overhead is the difference.
#include "IQBGRData.h"
#include "IQEffectEngine.h"
#include "IQEngineController.h"
#include "IQLomoEngine.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_goal.h"
#include "bench_timing.h"

#include "bench_photo.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kRounds = 9;
constexpr double kMegapixels = kWidth * double(kHeight) / 1e6;

QImage makePhoto()
{
    return benchPhoto(kWidth, kHeight, 12345u, 16, 12, 28);
}

template <class F>
double timeMs(F f)
{
    return 1000.0 * benchBestSeconds(1, f);
}

template <class F>
double bestMs(F f)
{
    return 1000.0 * benchBestSeconds(kRounds, f);
}

// Starts an operation and waits until its result has been handed over.
class EndToEnd {
public:
    explicit EndToEnd(IQEngineController& c) : c_(c)
    {
        QObject::connect(&c, &IQEngineController::processFinished, [this](QImage image, int status) {
            ++received_;
            last_ = status == 0 ? image : QImage();
        });
    }
    double run(int op)
    {
        const int before = received_;
        const double ms = timeMs([&] {
            c_.startProcess(op, true);
            c_.waitForDone();
        });
        if (received_ != before + 1 || last_.isNull()) {
            std::fprintf(stderr, "operation %d gave no result\n", op);
            failed_ = true;
        }
        return ms;
    }
    // Every run so far handed a result over.
    bool allDelivered() const { return !failed_; }

private:
    IQEngineController& c_;
    int received_ = 0;
    bool failed_ = false;
    QImage last_;
};

// Best times of the engine alone and of the same work end to end, measured
// in turns so that both see the same load on the machine.
struct Pair {
    double engine = 1e300;
    double endToEnd = 1e300;
};

template <class Engine, class Whole>
Pair measure(Engine engine, Whole whole)
{
    Pair p;
    for (int i = 0; i < kRounds; ++i) {
        p.engine = std::min(p.engine, engine());
        p.endToEnd = std::min(p.endToEnd, whole());
    }
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QImage photo = makePhoto();
    IQEngineController c;
    EndToEnd e2e(c);

    // The first photo touches fresh memory; later photos of the same size
    // reuse the controller's buffers.
    const double firstLoadMs = timeMs([&] { c.setImage(photo); });
    const double loadMs = bestMs([&] { c.setImage(photo); });

    // Adjustment: the chain alone on a copy of the 24-bit photo, then the
    // same settings through the controller.
    IQLomoEngineParam p;
    p.contrast = 20;
    p.saturation = 15;
    p.brightness = 10;
    p.temperature = 6200;
    std::unique_ptr<IQBGRData> source(IQBGRData::create(kWidth, kHeight));
    std::unique_ptr<IQBGRData> work(IQBGRData::create(kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y) {
        const uchar* s = photo.constScanLine(y);
        uint8_t* d = source->data + static_cast<size_t>(y) * source->bytesPerLine;
        for (int x = 0; x < kWidth; ++x)
            std::memcpy(d + 3 * x, s + 4 * x, 3);
    }
    IQLomoEngine lomo(kWidth, kHeight);
    lomo.setParam(p);
    c.lomoEngine()->setParam(p);
    const size_t bytes = static_cast<size_t>(source->bytesPerLine) * kHeight;
    std::memcpy(work->data, source->data, bytes);
    const Pair adjust = measure(
        [&] {
            std::memcpy(work->data, source->data, bytes);
            return timeMs([&] { lomo.process(work->data, kWidth, kHeight, work->bytesPerLine); });
        },
        [&] { return e2e.run(OperationAdjustment); });

    // Quick effect: the render of the controller's own effect engine, called
    // directly, then the same render through the controller. The reference
    // must be that engine and no second one: a render makes its result rows
    // in fresh memory on the engine's worker threads, and whether the memory
    // freed after a render goes back to the system (to be faulted in again by
    // the next one) depends on the malloc arenas of those threads. A second
    // engine, with a worker pool and arenas of its own, paid about 7000 page
    // faults a render where the controller's paid about 1000, and came out
    // slower than the whole controller path. One operation binds the
    // engine's copy of the photo first.
    IQEffectEngine* effectEngine = c.effectEngine();
    effectEngine->setEffect(IQEffectEngine::Sepia);
    e2e.run(OperationEffect);
    bool effectRendered = true;
    const Pair effect = measure(
        [&] {
            return timeMs([&] {
                effectRendered = effectEngine->render(work->data, kWidth, kHeight, work->bytesPerLine) == 0
                    && effectRendered;
            });
        },
        [&] { return e2e.run(OperationEffect); });

    const double adjustMs = adjust.endToEnd, adjustEngine = adjust.engine;
    const double effectMs = effect.endToEnd, effectEngineMs = effect.engine;
    const double adjustOverhead = adjustMs - adjustEngine;
    const double effectOverhead = effectMs - effectEngineMs;

    std::printf("photo %d x %d (%.1f MP)\n", kWidth, kHeight, kMegapixels);
    std::printf("first photo into controller %6.2f ms  %6.2f ms/MP\n", firstLoadMs, firstLoadMs / kMegapixels);
    std::printf("next photo into controller  %6.2f ms  %6.2f ms/MP\n", loadMs, loadMs / kMegapixels);
    std::printf("adjustment end to end     %8.2f ms  %6.2f ms/MP\n", adjustMs, adjustMs / kMegapixels);
    std::printf("  adjustment engine       %8.2f ms  %6.2f ms/MP\n", adjustEngine, adjustEngine / kMegapixels);
    std::printf("  bridge overhead         %8.2f ms  %6.2f ms/MP\n", adjustOverhead, adjustOverhead / kMegapixels);
    std::printf("quick effect end to end   %8.2f ms  %6.2f ms/MP\n", effectMs, effectMs / kMegapixels);
    std::printf("  effect render           %8.2f ms  %6.2f ms/MP\n", effectEngineMs, effectEngineMs / kMegapixels);
    std::printf("  bridge overhead         %8.2f ms  %6.2f ms/MP\n", effectOverhead, effectOverhead / kMegapixels);
    benchGoal("adjustment_overhead", adjustOverhead, adjustEngine, "target<=0.25", 3, e2e.allDelivered());
    benchGoal("effect_overhead", effectOverhead, effectEngineMs, "target<=0.25", 3,
              e2e.allDelivered() && effectRendered);
    return 0;
}
