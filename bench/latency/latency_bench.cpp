// What the user waits for on a 24-megapixel photo: loading it (until the
// engine thread is ready for the first change), and for each
// retouch tab the time from a change of its main control until the result
// is handed over, once with every processor of the machine and once with the
// process held to a single one (the one-thread peer, measured in the same
// run). Also the first change after loading against a later one, and the
// peak memory with the photo open and every tab used once, as a multiple of
// the photo's 24-bit size. Loading also has the window's share: the reduced
// copies the page makes of a new photo on the GUI thread (the Adjustment
// panel's thumbnail source and the Effect tab's preview source), timed with
// every processor and with one.
//
// The Portrait tab needs a face: a portrait photo (the first argument, else
// no portrait figures) is scaled to 24 megapixels, its faces are found as on
// loading, and each change moves both of the tab's sliders (softening and
// whitening) for every face.
#include "IQDenoiseEngine.h"
#include "IQEffectEngine.h"
#include "IQEngineController.h"
#include "IQFaceEngine.h"
#include "IQFilmEngine.h"
#include "IQLomoEngine.h"
#include "DisplayImage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_goal.h"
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

// Holds every thread of the process to `cpus`. Setting the calling thread's
// set is not enough: threads that outlive a controller (the smoothing's
// helper threads are started once per process) would keep every processor
// during the one-thread run. Threads started later take their creator's set.
void holdProcessTo(const cpu_set_t& cpus)
{
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        bool ok = false;
        const pid_t tid = static_cast<pid_t>(task.toInt(&ok));
        if (ok && tid > 0)
            sched_setaffinity(tid, sizeof cpus, &cpus);
    }
}

// Runs the events and zero-delay calls queued so far, as a window's event
// loop does between loading a photo and the next change.
void letEventsRun()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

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
        case OperationPortrait: {
            // Both sliders of the tab, the same values for every face.
            IQFaceSalonParameters p;
            p.soften = 40 + step % 30;
            p.whiten = 30 + step % 40;
            for (size_t f = 0; f < c_.faces().size(); ++f)
                c_.faceEngine()->setParameters(p, static_cast<int>(f));
            break;
        }
        }
        ok_ = false;
        QElapsedTimer t;
        t.start();
        c_.startProcess(operation, true);
        c_.waitForDone();
        const double ms = elapsedMs(t);
        if (!ok_) {
            std::fprintf(stderr, "operation %d gave no result\n", operation);
            failed_ = true;
        }
        return ms;
    }
    // Every change so far delivered a result.
    bool allDelivered() const { return !failed_; }

private:
    IQEngineController& c_;
    bool ok_ = false;
    bool failed_ = false;
};

struct Times {
    double load = 0;
    double reductions = 1e300; // the page's reduced copies of a new photo
    bool copiesMade = true;
    double firstChange = 0;
    double laterChange = 1e300;
    double tab[sizeof kTabs / sizeof kTabs[0]];
    double portrait = 0; // 0: not measured
    QSize portraitSize;
    bool delivered = true;
};

// The portrait photo scaled to about 24 megapixels (width a multiple of 4).
QImage makePortrait(const char* path)
{
    QImage small(QString::fromLocal8Bit(path));
    if (small.isNull())
        return QImage();
    const double f = std::sqrt(double(kWidth) * kHeight / (double(small.width()) * small.height()));
    const int w = int(small.width() * f) & ~3, h = int(small.height() * f);
    return small.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
}

// The Portrait tab on the portrait photo: best change of a few, in ms; 0 when
// the photo cannot be read or has no face the detector finds. The photo is
// made here, after the peak memory of the other tabs has been taken.
double measurePortrait(const char* path, QSize* size, bool* delivered)
{
    const QImage portrait = makePortrait(path);
    if (portrait.isNull()) {
        std::fprintf(stderr, "cannot read the portrait photo %s\n", path);
        return 0;
    }
    *size = portrait.size();
    IQEngineController c;
    Session s(c);
    c.setImage(portrait);
    letEventsRun();
    c.waitForDone();
    if (c.faces().empty()) {
        std::fprintf(stderr, "no face found in the portrait photo\n");
        return 0;
    }
    c.switchOperation(OperationAdjustment, OperationPortrait);
    double best = 1e300;
    for (int i = 0; i < kRounds; ++i)
        best = std::min(best, s.change(OperationPortrait, i + 1));
    *delivered = s.allDelivered();
    return best;
}

Times measure(const QImage& photo, const char* portrait, double* peak)
{
    Times t;
    {
        IQEngineController c;
        Session s(c);
        QElapsedTimer load;
        load.start();
        c.setImage(photo);
        // Loading ends when the photo's thread has also made what the first run
        // of the tab on screen needs (the window never waits for that part; it
        // starts once the window has turned to its events, as after a paint).
        letEventsRun();
        c.waitForDone();
        t.load = elapsedMs(load);
        // The sizes the page asks for on a 6000 x 4000 photo: the thumbnail
        // source (480 on the longer side) and the effect previews' (96).
        for (int i = 0; i < kRounds; ++i) {
            QElapsedTimer r;
            r.start();
            const QImage thumb = smoothScaledCopy(photo, QSize(480, 320));
            const QImage preview = smoothScaledCopy(photo, QSize(96, 64));
            t.reductions = std::min(t.reductions, elapsedMs(r));
            if (thumb.isNull() || preview.isNull())
                t.copiesMade = false;
        }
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
        t.delivered = s.allDelivered();
    }
    // After the peak: the portrait is a second photo of its own.
    if (portrait)
        t.portrait = measurePortrait(portrait, &t.portraitSize, &t.delivered);
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QImage photo = makePhoto();
    const char* portrait = argc > 1 ? argv[1] : nullptr;
    if (!portrait)
        std::fprintf(stderr, "no portrait photo given: the Portrait tab is not measured\n");
    double peak = 0;
    const Times all = measure(photo, portrait, &peak);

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
    holdProcessTo(one);
    const Times single = measure(photo, portrait, nullptr);
    holdProcessTo(everyCpu);

    const double bgrBytes = double(kWidth) * kHeight * 3;
    std::printf("photo %d x %d, %d processors\n", kWidth, kHeight, CPU_COUNT(&everyCpu));
    std::printf("%-14s %10s %10s\n", "", "all ms", "one ms");
    std::printf("%-14s %10.1f %10.1f\n", "load", all.load, single.load);
    std::printf("%-14s %10.1f %10.1f\n", "load copies", all.reductions, single.reductions);
    std::printf("%-14s %10.1f %10.1f\n", "first change", all.firstChange, single.firstChange);
    std::printf("%-14s %10.1f %10.1f\n", "later change", all.laterChange, single.laterChange);
    for (size_t k = 0; k < sizeof kTabs / sizeof kTabs[0]; ++k)
        std::printf("%-14s %10.1f %10.1f\n", kTabs[k].name, all.tab[k], single.tab[k]);
    if (portrait)
        std::printf("%-14s %10.1f %10.1f   (%d x %d portrait)\n", "portrait", all.portrait, single.portrait,
                    all.portraitSize.width(), all.portraitSize.height());
    std::printf("peak memory %.0f MB = %.2f x the photo's 24-bit size\n", peak / 1e6, peak / bgrBytes);

    const bool delivered = all.delivered && single.delivered;
    for (size_t k = 0; k < sizeof kTabs / sizeof kTabs[0]; ++k) {
        const std::string name = std::string("latency_") + kTabs[k].name + "_threads";
        benchGoal(name.c_str(), all.tab[k], single.tab[k], "target<=0.35", 3, delivered);
    }
    if (portrait)
        benchGoal("latency_portrait_threads", all.portrait, single.portrait, "target<=0.35", 3,
                  delivered && all.portrait > 0);
    benchGoal("latency_open_copies_threads", all.reductions, single.reductions, "target<=0.5", 3,
              all.copiesMade && single.copiesMade);
    benchGoal("latency_first_change", all.firstChange, all.laterChange, "target<=1.5", 3, delivered);
    benchGoal("latency_peak_memory", peak, bgrBytes, "target<=8", 2);
    return 0;
}
