// What the user waits for on a 24-megapixel photo: loading it (until the
// engine thread is ready for the first change), and for each
// retouch tab the time from a change of its main control until the result
// is handed over, once with every processor of the machine and once with the
// process held to a single one (the one-thread peer, measured in the same
// run). Also the first change after loading against a later one, and the
// peak memory with the photo open and every tab used once, as a multiple of
// the photo's 24-bit size.
#include "IQDenoiseEngine.h"
#include "IQEffectEngine.h"
#include "IQEngineController.h"
#include "IQFilmEngine.h"
#include "IQLomoEngine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>

#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_photo.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kRounds = 3;

QImage makePhoto()
{
    return benchPhoto(kWidth, kHeight, 24680u, 24, 16, 40);
}

double elapsedMs(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

// Peak resident memory of the process so far, in bytes.
double peakBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024.0;
    }
    return 0;
}

struct Tab {
    const char* name;
    int operation;
};

const Tab kTabs[] = {
    { "adjust", OperationAdjustment },
    { "colour", OperationColorFilter },
    { "film", OperationFilm },
    { "effect", OperationEffect },
    { "denoise", OperationDenoise },
};

class Session {
public:
    explicit Session(IQEngineController& c) : c_(c)
    {
        QObject::connect(&c, &IQEngineController::processFinished,
                         [this](QImage image, int status) { ok_ = status == 0 && !image.isNull(); });
    }

    // Moves the tab's main control to a new value (step tells successive
    // changes apart) and times the run until its result is handed over.
    double change(int operation, int step)
    {
        switch (operation) {
        case OperationAdjustment:
        case OperationColorFilter: {
            IQLomoEngineParam p;
            if (operation == OperationAdjustment)
                p.brightness = 10 + step % 40;
            else {
                p.filterRed = 255;
                p.filterGreen = 160 + step % 40;
                p.filterBlue = 80;
            }
            c_.lomoEngine()->setParam(p);
            break;
        }
        case OperationFilm: {
            // What a choice in the tab's film list does: the type with its
            // first stock's table and that stock's grain.
            const bool negative = step % 2 != 0;
            c_.filmEngine()->setFilmType(negative ? 2 : 1);
            c_.filmEngine()->selectLut(negative ? 13 : 1);
            c_.filmEngine()->selectGrain(negative ? 8 : 1);
            break;
        }
        case OperationEffect:
            c_.effectEngine()->setEffect(7); // Contour, the slowest
            break;
        case OperationDenoise:
            c_.denoiseEngine()->setLevel(2 + step % 3);
            break;
        }
        ok_ = false;
        QElapsedTimer t;
        t.start();
        c_.startProcess(operation, true);
        c_.waitForDone();
        const double ms = elapsedMs(t);
        if (!ok_)
            std::fprintf(stderr, "operation %d gave no result\n", operation);
        return ms;
    }

private:
    IQEngineController& c_;
    bool ok_ = false;
};

struct Times {
    double load = 0;
    double firstChange = 0;
    double laterChange = 1e300;
    double tab[sizeof kTabs / sizeof kTabs[0]];
};

Times measure(const QImage& photo, double* peak)
{
    Times t;
    IQEngineController c;
    Session s(c);
    QElapsedTimer load;
    load.start();
    c.setImage(photo);
    // Loading ends when the photo's thread has also made what the first run
    // of the tab on screen needs (the window never waits for that part).
    c.waitForDone();
    t.load = elapsedMs(load);
    t.firstChange = s.change(OperationAdjustment, 0);
    for (int i = 1; i <= kRounds; ++i)
        t.laterChange = std::min(t.laterChange, s.change(OperationAdjustment, i));
    int previous = OperationAdjustment;
    for (size_t k = 0; k < sizeof kTabs / sizeof kTabs[0]; ++k) {
        c.switchOperation(previous, kTabs[k].operation);
        previous = kTabs[k].operation;
        double best = 1e300;
        for (int i = 0; i < kRounds; ++i)
            best = std::min(best, s.change(kTabs[k].operation, i + 1));
        t.tab[k] = best;
    }
    if (peak)
        *peak = peakBytes();
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QImage photo = makePhoto();
    double peak = 0;
    const Times all = measure(photo, &peak);

    // The peer: the same work with the process held to one processor.
    cpu_set_t everyCpu;
    CPU_ZERO(&everyCpu);
    sched_getaffinity(0, sizeof everyCpu, &everyCpu);
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &everyCpu))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    sched_setaffinity(0, sizeof one, &one);
    const Times single = measure(photo, nullptr);
    sched_setaffinity(0, sizeof everyCpu, &everyCpu);

    const double bgrBytes = double(kWidth) * kHeight * 3;
    std::printf("photo %d x %d, %d processors\n", kWidth, kHeight, CPU_COUNT(&everyCpu));
    std::printf("%-14s %10s %10s\n", "", "all ms", "one ms");
    std::printf("%-14s %10.1f %10.1f\n", "load", all.load, single.load);
    std::printf("%-14s %10.1f %10.1f\n", "first change", all.firstChange, single.firstChange);
    std::printf("%-14s %10.1f %10.1f\n", "later change", all.laterChange, single.laterChange);
    for (size_t k = 0; k < sizeof kTabs / sizeof kTabs[0]; ++k)
        std::printf("%-14s %10.1f %10.1f\n", kTabs[k].name, all.tab[k], single.tab[k]);
    std::printf("peak memory %.0f MB = %.2f x the photo's 24-bit size\n", peak / 1e6, peak / bgrBytes);

    for (size_t k = 0; k < sizeof kTabs / sizeof kTabs[0]; ++k)
        std::printf("goal latency_%s_threads ratio=%.3f target<=0.35\n", kTabs[k].name, all.tab[k] / single.tab[k]);
    std::printf("goal latency_first_change ratio=%.3f target<=1.5\n", all.firstChange / all.laterChange);
    std::printf("goal latency_peak_memory ratio=%.2f target<=8\n", peak / bgrBytes);
    return 0;
}
