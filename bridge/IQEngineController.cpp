#include "IQEngineController.h"
#include "IQEngineController_p.h"

#include "IQBGRData.h"
#include "IQDenoiseEngine.h"
#include "IQEffectEngine.h"
#include "IQFilmEngine.h"
#include "IQImageConvert.h"
#include "IQLomoEngine.h"
#include "IQWriteBack.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <libyuv/convert_from_argb.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

#include <sys/eventfd.h>
#include <unistd.h>

// The bridge's failure codes are the engines' numbers.
static_assert(IQRunOk == ENGINE_OK && IQRunNoMemory == ENGINE_ERR_NO_MEMORY, "run status codes");

namespace {

bool isOperation(int op)
{
    return op >= 0 && op < OperationCount;
}

// Monotonic milliseconds and Qt timers.
class SystemClock : public IQEngineClock {
public:
    SystemClock() { timer_.start(); }
    qint64 nowMs() override { return timer_.elapsed(); }
    void callAfter(QObject* context, int ms, std::function<void()> fn) override
    {
        QTimer::singleShot(ms, context, std::move(fn));
    }

private:
    QElapsedTimer timer_;
};

// A buffer of the given geometry, reusing `buf` when it already has it.
bool ensureBgr(IQBGRData*& buf, int width, int height)
{
    if (buf && buf->width == width && buf->height == height)
        return true;
    delete buf;
    buf = IQBGRData::create(width, height);
    return buf != nullptr;
}

} // namespace

IQEngineClock::~IQEngineClock() = default;

// ---------------------------------------------------------------------------

IQEngineController::OwnedRecord::~OwnedRecord()
{
    release();
}

bool IQEngineController::OwnedRecord::allocate(uint32_t format, int width, int height)
{
    if (isAllocated() && rec.format == format && rec.width == width && rec.height == height)
        return true;
    release();
    rec.format = format;
    rec.width = width;
    // The block is made for the even height; the record keeps the photo's.
    const bool spare = format == FORMAT_YUY2 && (height & 1);
    rec.height = height;
    if (spare && height == INT32_MAX)
        return false;
    rec.height = spare ? height + 1 : height;
    const bool ok = allocOffscreenImage(&rec);
    rec.height = height;
    return ok;
}

OffscreenImage IQEngineController::OwnedRecord::withPairedLastRow(const OwnedRecord& from)
{
    OffscreenImage view = rec;
    const OffscreenImage& src = from.rec;
    if (!isAllocated() || rec.format != FORMAT_YUY2 || !(rec.height & 1) || rec.height < 2 || !from.isAllocated()
        || src.format != rec.format || src.width != rec.width || src.height != rec.height)
        return view;
    const size_t rowBytes = 2 * static_cast<size_t>(rec.width);
    std::memcpy(rec.plane[0] + static_cast<ptrdiff_t>(rec.height) * rec.pitch[0],
                src.plane[0] + static_cast<ptrdiff_t>(src.height - 1) * src.pitch[0], rowBytes);
    ++view.height;
    return view;
}

void IQEngineController::OwnedRecord::release()
{
    releaseOffscreenImage(&rec);
}

// ---------------------------------------------------------------------------

IQEngineController::Photo::Photo()
{
    // A photo's thread lives as long as the photo: no start-up per run.
    thread = std::thread([this]() { workerLoop(); });
}

IQEngineController::Photo::~Photo()
{
    // Tasks still queued run first: none may outlive the data it works on.
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        quit = true;
    }
    queueWake.notify_all();
    thread.join();
    std::lock_guard<std::mutex> lock(mutex);
    releaseAll();
}

void IQEngineController::Photo::post(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        queue.push_back(std::move(task));
    }
    queueWake.notify_one();
}

void IQEngineController::Photo::waitIdle()
{
    std::unique_lock<std::mutex> lock(queueMutex);
    queueIdle.wait(lock, [this]() { return queue.empty() && !busy; });
}

void IQEngineController::Photo::workerLoop()
{
    std::unique_lock<std::mutex> lock(queueMutex);
    for (;;) {
        queueWake.wait(lock, [this]() { return quit || !queue.empty(); });
        if (queue.empty())
            return; // quit, with nothing left to run
        std::function<void()> task = std::move(queue.front());
        queue.pop_front();
        busy = true;
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        busy = false;
        if (queue.empty())
            queueIdle.notify_all();
    }
}

void IQEngineController::Photo::releaseEngines()
{
    delete faceEngine.exchange(nullptr);
    delete filmEngine.exchange(nullptr);
    delete lomoEngine.exchange(nullptr);
    delete denoiseEngine.exchange(nullptr);
    delete effectEngine.exchange(nullptr);
    faces.clear();
    fresh = Fresh::None;
    bgrStale = recordStale = false;
    commits = 0;
    filmBoundAt = effectBoundAt = ~quint64(0);
}

void IQEngineController::Photo::releaseAll()
{
    releaseEngines();
    delete source;
    delete work;
    delete bgrScratch;
    source = work = bgrScratch = nullptr;
    sourceRec.release();
    resultRec.release();
    yuvScratch.release();
    imagePool.clear();
    width = height = 0;
}

// ---------------------------------------------------------------------------

IQEngineController::IQEngineController()
{
    init(new SystemClock);
}

IQEngineController::IQEngineController(IQEngineClock* clock)
{
    init(clock ? clock : new SystemClock);
}

void IQEngineController::init(IQEngineClock* clock)
{
    clock_.reset(clock);
    photo_.reset(new Photo);
    handover_.reset(new Handover);
    lastStart_ = clock_->nowMs();
    Handover& h = *handover_;
    h.wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (h.wakeFd < 0) {
        qWarning("IQEngineController: no event descriptor (%s); results arrive only when waited for",
                 std::strerror(errno));
        return;
    }
    h.wakeNotifier = new QSocketNotifier(h.wakeFd, QSocketNotifier::Read, this);
    connect(h.wakeNotifier, &QSocketNotifier::activated, this, [this]() { drainEnded(); });
}

void IQEngineController::drainEnded()
{
    Handover& h = *handover_;
    if (h.wakeFd >= 0) {
        uint64_t count = 0;
        if (::read(h.wakeFd, &count, sizeof count) < 0) {
            // Nothing to read (another drain took it): the queue decides.
        }
    }
    for (;;) {
        std::function<void()> ended;
        {
            std::lock_guard<std::mutex> lock(h.mutex);
            if (h.ended.empty())
                return;
            ended = std::move(h.ended.front());
            h.ended.pop_front();
        }
        ended();
    }
}

IQEngineController::~IQEngineController()
{
    ++generation_;
    cancelTrailing();
    photo_->stopBelow = ~quint64(0);
    for (auto& old : retired_)
        old->waitIdle();
    photo_->waitIdle();
    // The ends of the last tasks are not run: nobody is left to tell.
    Handover& h = *handover_;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        h.ended.clear();
    }
    retired_.clear();
    photo_.reset();
    delete h.wakeNotifier;
    if (h.wakeFd >= 0)
        ::close(h.wakeFd);
}

bool IQEngineController::hasImage() const
{
    return photo_->loaded;
}

const IQFaceList& IQEngineController::faces() const
{
    return photo_->faces;
}

// ---------------------------------------------------------------------------
// Loading

void IQEngineController::setImage(const QImage& image)
{
    // Runs still queued for the previous photo see the new generation and do
    // nothing; the running one is told to stop. None of them is waited for:
    // the previous photo's record stays until its last task has ended.
    ++generation_;
    cancelTrailing();
    prepareDue_ = false;
    std::unique_ptr<Photo> previous = std::move(photo_);
    previous->stopBelow = ~quint64(0);
    std::unique_ptr<Photo> next;
    const bool sameSize = previous->loaded && image.width() == previous->width && image.height() == previous->height;
    if (previous->pending == 0) {
        // Nothing runs on it: its buffers can serve the new photo. A photo of
        // the same size (the next one of a series) reuses them, since large
        // fresh blocks are costly to touch.
        next = std::move(previous);
        next->stopBelow = 0;
        next->keepBelow = 0;
        next->nextTicket = 1;
        next->lastAcceptedOp = -1;
        if (sameSize)
            next->releaseEngines();
        else
            next->releaseAll();
    } else {
        retired_.push_back(std::move(previous));
        next.reset(new Photo);
    }
    photo_ = std::move(next);
    Photo& p = *photo_;
    p.loaded = false;
    refused_ = false;
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return;

    QImage argb = image;
    if (argb.format() != QImage::Format_ARGB32 && argb.format() != QImage::Format_RGB32)
        argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width();
    const int h = argb.height();
    const int engineWidth = engineWidthFor(w);

    // No task runs on this record yet; the lock only keeps the rule.
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.source)
        p.source = IQBGRData::create(w, h);
    if (!p.source || engineWidth < 0 || !p.sourceRec.allocate(FORMAT_YUY2, engineWidth, h)) {
        qWarning("IQEngineController: no memory for a %d x %d photo", w, h);
        p.releaseAll();
        refused_ = true;
        return;
    }
    // The two forms of a large photo are fresh blocks of a hundred megabytes
    // and more: first touching them costs the system more than converting
    // into them, on the GUI thread. So the rows go in bands over the photo's
    // workers: the 24-bit copy is converted there, the 4:2:2 record's rows
    // are touched there and then filled at once.
    const uint8_t* bits = argb.constBits();
    const ptrdiff_t bpl = argb.bytesPerLine();
    IQBGRData* source = p.source;
    OffscreenImage& rec = p.sourceRec.rec;
    p.bands.forRows(h, [&](int y0, int y1) {
        // Alpha is dropped: the engines work on opaque pixels.
        libyuv::ARGBToRGB24(bits + y0 * bpl, int(bpl), source->data + ptrdiff_t(y0) * source->bytesPerLine,
                            source->bytesPerLine, w, y1 - y0);
        std::memset(rec.plane[0] + ptrdiff_t(y0) * rec.pitch[0], 0, size_t(y1 - y0) * size_t(rec.pitch[0]));
    });
    if (!imageToOffscreen(argb, &p.sourceRec.rec)) {
        qWarning("IQEngineController: no memory to convert a %d x %d photo", w, h);
        p.releaseAll();
        refused_ = true;
        return;
    }
    p.width = w;
    p.height = h;
    p.loaded = true;

    p.faces = findFaces(&p.sourceRec.rec);
    for (const std::shared_ptr<IQFace>& face : p.faces)
        face->thumbnail = argb.copy(face->rect);

    // The first run of the tab on screen would otherwise make its workers
    // and buffers itself: fresh photo-sized blocks cost more to touch the
    // first time than the run costs. They are made on the photo's thread,
    // but only once the window has painted the new photo: touching those
    // blocks on every processor would hold up that paint. The call comes
    // after the paint the new photo queued; a start before it makes it at once.
    prepareDue_ = true;
    const quint64 generation = generation_.load();
    clock_->callAfter(this, 0, [this, generation]() {
        if (generation == generation_.load())
            queuePrepare();
    });
}

void IQEngineController::queuePrepare()
{
    if (!prepareDue_ || !hasImage())
        return;
    prepareDue_ = false;
    Photo* prepared = photo_.get();
    const int tab = currentTab_;
    const quint64 generation = generation_.load();
    queueTask([this, prepared, tab, generation]() { prepare(*prepared, tab, generation); },
              [this, prepared]() { taskEnded(prepared); });
}

void IQEngineController::prepare(Photo& p, int tab, quint64 generation)
{
    std::lock_guard<std::mutex> lock(p.mutex);
    if (generation != generation_.load() || !p.source)
        return;
    auto touch = [&p](uint8_t* data, int height, int bytesPerLine) {
        p.bands.forRows(height, [&](int y0, int y1) {
            std::memset(data + static_cast<size_t>(y0) * static_cast<size_t>(bytesPerLine), 0,
                        static_cast<size_t>(y1 - y0) * static_cast<size_t>(bytesPerLine));
        });
    };
    const Operation& op = Operation::of(tab);
    if (op.form == Operation::Bgr) {
        // A run renders into the scratch buffer and keeps it as the result,
        // the next one renders into the other: both are made.
        for (IQBGRData** buf : {&p.bgrScratch, &p.work})
            if (ensureBgr(*buf, p.width, p.height))
                touch((*buf)->data, (*buf)->height, (*buf)->bytesPerLine);
        handOverImage(p, p.width, p.height, QImage::Format_RGB888, [&](QImage* img) {
            touch(img->bits(), img->height(), img->bytesPerLine());
            return true;
        });
    }
    if (op.prepare)
        op.prepare(*this, p);
}

void IQEngineController::reapRetired()
{
    retired_.erase(std::remove_if(retired_.begin(), retired_.end(),
                                  [](const std::unique_ptr<Photo>& old) { return old->pending == 0; }),
                   retired_.end());
}

// ---------------------------------------------------------------------------
// Starting and the throttle

void IQEngineController::startProcess(int operation, bool force)
{
    if (!isOperation(operation))
        return;
    if (!hasImage()) {
        if (refused_)
            reportRefused(operation);
        return;
    }
    const qint64 elapsed = clock_->nowMs() - lastStart_;
    if (elapsed < kThrottleMs && !force) {
        // Held back; the latest settings run once the window is over.
        trailingOperation_ = operation;
        armTrailing(elapsed);
        return;
    }
    accept(operation);
}

void IQEngineController::reportRefused(int operation)
{
    // Handed over as a run's end is, after what was queued before, so the
    // page hears of it as of any failed run.
    if (++pending_ == 1)
        emit busyChanged(true);
    Photo* p = photo_.get();
    Result r;
    r.operation = operation;
    r.generation = generation_.load();
    r.status = IQRunNoMemory;
    queueTask([]() {}, [this, p, r]() { runEnded(p, r); });
}

void IQEngineController::queueTask(std::function<void()> task, std::function<void()> ended)
{
    Photo* p = photo_.get();
    ++p->pending;
    p->post([this, task = std::move(task), ended = std::move(ended)]() mutable {
        task();
        Handover& h = *handover_;
        {
            std::lock_guard<std::mutex> lock(h.mutex);
            h.ended.push_back(std::move(ended));
        }
        const uint64_t one = 1;
        if (h.wakeFd >= 0 && ::write(h.wakeFd, &one, sizeof one) < 0) {
            // The counter is full or the descriptor gone: the GUI thread has
            // a wake-up pending already, or the controller is going.
        }
    });
}

void IQEngineController::accept(int operation)
{
    // This run renders the settings in force, which makes a held-back start
    // of the same operation pointless.
    if (trailingOperation_ == operation)
        trailingOperation_ = -1;
    queuePrepare();
    Operation::of(operation).make(*this, *photo_);
    if (++pending_ == 1)
        emit busyChanged(true);
    Photo* p = photo_.get();
    const quint64 ticket = p->nextTicket++;
    // A run of the same operation since the last commit is superseded: this
    // one renders the settings in force, so the earlier one is told to stop
    // and its result dropped. Across a commit nothing is stopped, since the
    // commit needs the last run before it, and neither is a run of another
    // operation.
    if (p->lastAcceptedOp == operation)
        p->stopBelow = ticket;
    else
        p->keepBelow = ticket;
    p->lastAcceptedOp = operation;
    const quint64 generation = generation_.load();
    const Operation& op = Operation::of(operation);
    std::shared_ptr<const void> settings = op.capture ? op.capture(*this, *p) : nullptr;
    auto result = std::make_shared<Result>();
    queueTask([this, p, operation, generation, ticket, result, settings]() {
        *result = execute(*p, operation, generation, ticket, settings);
    },
              [this, p, result]() { runEnded(p, *result); });
    lastStart_ = clock_->nowMs();
}

void IQEngineController::armTrailing(qint64 elapsed)
{
    if (trailingArmed_)
        return;
    trailingArmed_ = true;
    const quint64 token = trailingToken_;
    const qint64 wait = kThrottleMs - (elapsed < 0 ? 0 : elapsed);
    clock_->callAfter(this, static_cast<int>(wait), [this, token]() { trailingDue(token); });
}

void IQEngineController::trailingDue(quint64 token)
{
    if (token != trailingToken_)
        return;
    trailingArmed_ = false;
    if (trailingOperation_ < 0 || !hasImage())
        return;
    const qint64 elapsed = clock_->nowMs() - lastStart_;
    if (elapsed < kThrottleMs) {
        // A forced start moved the window on: wait for its end.
        armTrailing(elapsed);
        return;
    }
    accept(trailingOperation_);
}

void IQEngineController::cancelTrailing()
{
    ++trailingToken_;
    trailingArmed_ = false;
    trailingOperation_ = -1;
}

void IQEngineController::waitForDone()
{
    for (auto& old : retired_)
        old->waitIdle();
    photo_->waitIdle();
    // Hand over the results of the runs, in order, before going on.
    drainEnded();
}

void IQEngineController::finishRuns()
{
    if (!hasImage())
        return;
    const int trailing = trailingOperation_;
    cancelTrailing();
    if (trailing >= 0)
        accept(trailing);
    waitForDone();
}

// ---------------------------------------------------------------------------
// Committing on a tab change

void IQEngineController::switchOperation(int from, int to)
{
    if (isOperation(to))
        currentTab_ = to;
    if (!isOperation(from) || !isOperation(to))
        return;
    if (!hasImage()) {
        // A photo refused for want of memory has nothing to commit, but the
        // tab change is told all the same, after the failures reported
        // before it: the next tab's edits are a new run for the page, and
        // their failures must be told as well.
        if (refused_) {
            Photo* p = photo_.get();
            const quint64 generation = generation_.load();
            queueTask([]() {}, [this, p, generation]() {
                if (generation == generation_.load())
                    emit photoCommitted();
                taskEnded(p);
            });
        }
        return;
    }
    // The user's last change must not be lost with the tab: a held-back run
    // goes now. The commit is queued behind it and every run started before,
    // on the photo's own thread, so nothing here waits for a run.
    const int trailing = trailingOperation_;
    cancelTrailing();
    if (trailing >= 0)
        accept(trailing);
    Photo* p = photo_.get();
    p->lastAcceptedOp = -1;
    // The runs before the commit are its to keep: none is stopped by a run
    // started after it.
    p->keepBelow = p->nextTicket;
    const quint64 generation = generation_.load();
    queueTask([this, p, to]() { commit(*p, to); },
              [this, p, generation]() {
                  if (generation == generation_.load())
                      emit photoCommitted();
                  taskEnded(p);
              });
}

void IQEngineController::commit(Photo& p, int to)
{
    std::lock_guard<std::mutex> lock(p.mutex);
    if (!p.source)
        return;
    // The analysis made ahead was of the photo before this commit.
    IQLomoEngine* lomo = p.lomoEngine.load();
    if (lomo && p.fresh != Fresh::None)
        lomo->discardAhead();
    // Only a result that a successful run made since the last commit is
    // committed; the other form of the photo is brought up to date from it
    // when an operation next needs that form.
    if (p.fresh == Fresh::Bgr) {
        std::swap(p.source, p.work);
        p.bgrStale = false;
        p.recordStale = true;
    } else if (p.fresh == Fresh::Yuv) {
        // The 24-bit photo takes over only what the run changed; when that
        // cannot be done it is made from the new 4:2:2 photo when needed.
        p.bgrStale = !(syncBgrSource(p)
                       && writeBackOffscreen(&p.sourceRec.rec, &p.resultRec.rec, p.source, p.source->data,
                                             p.source->bytesPerLine, IQPixelLayout::Bgr24, &p.bands));
        std::swap(p.sourceRec.rec, p.resultRec.rec);
        p.recordStale = false;
    }
    p.fresh = Fresh::None;

    const Operation& op = Operation::of(to);
    const bool bgrReady = op.form == Operation::Bgr && syncBgrSource(p);
    if (op.form == Operation::Bgr && !bgrReady)
        qWarning("IQEngineController: no memory to bring the photo up to date");
    if (op.form == Operation::Yuv && !syncRecordSource(p))
        qWarning("IQEngineController: no memory to bring the photo up to date");
    ++p.commits;
    releaseUnneeded(p, to);
    // A tab that shows its previews from its wrapper's copy of the photo
    // gets it brought up to date now; the others at their next run.
    if (op.bindOnEnter && bgrReady)
        op.bindSource(*this, p);
}

void IQEngineController::releaseUnneeded(Photo& p, int to)
{
    // Render targets and results of the other form: nothing reads them
    // after the commit, and a later run makes them anew.
    const Operation::PixelForm form = Operation::of(to).form;
    if (form != Operation::Bgr) {
        delete p.work;
        delete p.bgrScratch;
        p.work = p.bgrScratch = nullptr;
    }
    if (form != Operation::Yuv) {
        p.resultRec.release();
        p.yuvScratch.release();
    }
    // A 4:2:2 source behind the committed photo is made again from it when
    // a 4:2:2 operation runs.
    if (p.recordStale)
        p.sourceRec.release();
    // Hand-over images of the other form (the receivers keep theirs).
    const QImage::Format kept = form == Operation::Bgr ? QImage::Format_RGB888 : QImage::Format_ARGB32;
    p.imagePool.erase(std::remove_if(p.imagePool.begin(), p.imagePool.end(),
                                     [kept](const QImage& img) { return img.format() != kept; }),
                      p.imagePool.end());
    // What the other tabs keep for themselves alone.
    for (int other = 0; other < OperationCount; ++other) {
        const Operation& op = Operation::of(other);
        if (other != to && op.release)
            op.release(p);
    }
}

bool IQEngineController::syncBgrSource(Photo& p)
{
    if (!p.bgrStale)
        return true;
    if (!offscreenToBgr(&p.sourceRec.rec, p.source, &p.bands))
        return false;
    p.bgrStale = false;
    return true;
}

bool IQEngineController::syncRecordSource(Photo& p)
{
    if (!p.recordStale)
        return true;
    // The block may have been freed while it lagged behind (its geometry stays).
    const OffscreenImage& r = p.sourceRec.rec;
    if (!p.sourceRec.allocate(r.format, r.width, r.height) || !bgrToOffscreen(p.source, &p.sourceRec.rec, &p.bands))
        return false;
    p.recordStale = false;
    return true;
}

// ---------------------------------------------------------------------------
// Running

int IQEngineController::process(int operation)
{
    return execute(*photo_, operation, generation_.load(), ~quint64(0)).status;
}

IQEngineController::Result IQEngineController::execute(Photo& p, int operation, quint64 generation, quint64 ticket,
                                                       std::shared_ptr<const void> settings)
{
    Result r;
    r.operation = operation;
    r.generation = generation;
    std::lock_guard<std::mutex> lock(p.mutex);
    // Runs of an earlier photo have nothing to do.
    if (generation != generation_.load()) {
        r.skipped = true;
        return r;
    }
    if (!isOperation(operation))
        return r;
    // A later run of the same operation was accepted while this one waited:
    // an operation whose superseded runs hand nothing over skips it, since
    // it would only hold up the later one (a quick series of forced starts
    // would otherwise begin every step, each one stopped only once it has
    // copied the photo and set up its filter).
    if (Operation::of(operation).yieldsToLaterRuns && p.superseded(ticket)) {
        r.skipped = true;
        return r;
    }
    if (!p.source) {
        r.status = ENGINE_ERR_NULL_ARG;
        return r;
    }
    r.status = Operation::of(operation).form == Operation::Bgr ? runBgr(p, operation, settings, &r)
                                                               : runYuv(p, operation, ticket, settings, &r);
    if (r.status != 0)
        r.image = QImage();
    // Stopped half-way for a later run: neither a result nor a failure.
    if (r.status == Run::kStopped)
        r.skipped = true;
    return r;
}

int IQEngineController::runBgr(Photo& p, int operation, const std::shared_ptr<const void>& settings, Result* out)
{
    const Operation& op = Operation::of(operation);
    if (!syncBgrSource(p) || !ensureBgr(p.bgrScratch, p.width, p.height))
        return ENGINE_ERR_NO_MEMORY;
    IQBGRData* target = p.bgrScratch;
    Run run;
    run.target = target;
    run.settings = settings;
    // A wrapper with a copy of its own that could not be brought up to date
    // has none, and its run fails: the copy's memory was refused.
    if (op.bindSource && !op.bindSource(*this, p))
        return ENGINE_ERR_NO_MEMORY;
    const int status = op.run(*this, p, run);
    QImage& image = run.image;
    if (status != 0)
        return status;
    if (image.isNull())
        image = handOverImage(p, p.width, p.height, QImage::Format_RGB888,
                              [&p, target](QImage* img) { return bgrToImage(target, img, &p.bands); });
    if (image.isNull())
        return ENGINE_ERR_NO_MEMORY;
    std::swap(p.work, p.bgrScratch);
    p.fresh = Fresh::Bgr;
    out->image = image;
    return 0;
}

bool IQEngineController::ensureRecord(Photo& p, OwnedRecord* r)
{
    return r->allocate(p.sourceRec.rec.format, p.sourceRec.rec.width, p.sourceRec.rec.height);
}

// The committed photo handed back as it is, with nothing left to commit.
int IQEngineController::runUnchanged(Photo& p, Result* out)
{
    if (!syncBgrSource(p))
        return ENGINE_ERR_NO_MEMORY;
    const IQBGRData* photo = p.source;
    QImage image = handOverImage(p, p.width, p.height, QImage::Format_RGB888,
                                 [&p, photo](QImage* img) { return bgrToImage(photo, img, &p.bands); });
    if (image.isNull())
        return ENGINE_ERR_NO_MEMORY;
    p.fresh = Fresh::None;
    out->image = image;
    return 0;
}


int IQEngineController::runYuv(Photo& p, int operation, quint64 ticket, const std::shared_ptr<const void>& settings,
                               Result* out)
{
    const Operation& op = Operation::of(operation);
    if (op.isNeutral && op.isNeutral(*this, p, settings.get()))
        return runUnchanged(p, out);
    if (!syncRecordSource(p) || !ensureRecord(p, &p.yuvScratch))
        return ENGINE_ERR_NO_MEMORY;
    // The engines may leave parts of their output unwritten (an odd last row,
    // or everything after a failure): start from a copy of the source.
    copyOffscreenImage(&p.sourceRec.rec, &p.yuvScratch.rec, &p.bands);
    Run run;
    run.ticket = ticket;
    run.settings = settings;
    const int status = op.run(*this, p, run);
    if (status != 0)
        return status;
    // Pixels the run left alone stay exactly the photo's.
    const OffscreenImage* result = &p.yuvScratch.rec;
    QImage image = handOverImage(p, p.width, p.height, QImage::Format_ARGB32, [&p, result](QImage* img) {
        return syncBgrSource(p)
            && writeBackOffscreen(&p.sourceRec.rec, result, p.source, img->bits(), img->bytesPerLine(),
                                  IQPixelLayout::Bgra32, &p.bands);
    });
    if (image.isNull())
        return ENGINE_ERR_NO_MEMORY;
    std::swap(p.resultRec.rec, p.yuvScratch.rec);
    p.fresh = Fresh::Yuv;
    out->image = image;
    return 0;
}

QImage IQEngineController::handOverImage(Photo& p, int width, int height, QImage::Format format,
                                         const std::function<bool(QImage*)>& fill)
{
    // A handed-over image that its receivers have all let go of again is
    // held only here: its pixels can carry the next result (filled while
    // unshared, so nothing is copied). Fresh blocks of this size cost more
    // to touch the first time than to fill.
    for (QImage& img : p.imagePool)
        if (img.isDetached() && img.width() == width && img.height() == height && img.format() == format)
            return fill(&img) ? img : QImage();
    QImage img = newPixelImage(width, height, format);
    if (img.isNull() || !fill(&img))
        return QImage();
    if (p.imagePool.size() >= kImagePoolSize) {
        auto unused = std::find_if(p.imagePool.begin(), p.imagePool.end(), [](const QImage& i) { return i.isDetached(); });
        if (unused == p.imagePool.end())
            return img; // all in use: this one is not kept
        p.imagePool.erase(unused);
    }
    p.imagePool.push_back(img);
    return img;
}

void IQEngineController::taskEnded(Photo* p)
{
    if (--p->pending == 0 && p != photo_.get())
        reapRetired();
}

void IQEngineController::runEnded(Photo* p, const Result& r)
{
    if (!r.skipped)
        deliver(r);
    if (pending_ > 0 && --pending_ == 0)
        emit busyChanged(false);
    taskEnded(p);
}

void IQEngineController::deliver(const Result& r)
{
    if (r.generation != generation_.load())
        return;
    emit processFinished(r.image, r.status);
}

// ---------------------------------------------------------------------------
// Wrappers

IQLomoEngine* IQEngineController::makeLomoEngine(int width, int height)
{
    return new IQLomoEngine(width, height);
}

IQDenoiseEngine* IQEngineController::makeDenoiseEngine()
{
    return new IQDenoiseEngine(nullptr);
}

namespace {

// The wrapper in `slot`, or a new one from make() published there. Two
// threads may race to make one: the loser's is deleted and the winner's used.
template <class T, class Make>
T* publish(std::atomic<T*>& slot, Make make)
{
    T* current = slot.load();
    if (current)
        return current;
    T* made = make();
    if (slot.compare_exchange_strong(current, made))
        return made;
    delete made;
    return current;
}

} // namespace

IQFaceEngine* IQEngineController::faceEngine() { return faceEngineOf(*photo_); }
IQFilmEngine* IQEngineController::filmEngine() { return filmEngineOf(*photo_); }
IQLomoEngine* IQEngineController::lomoEngine() { return lomoEngineOf(*photo_); }
IQDenoiseEngine* IQEngineController::denoiseEngine() { return denoiseEngineOf(*photo_); }
IQEffectEngine* IQEngineController::effectEngine() { return effectEngineOf(*photo_); }

IQFaceList IQEngineController::findFaces(OffscreenImage* photo)
{
    return faceDetector_.detect(photo);
}

IQFaceEngine* IQEngineController::faceEngineOf(Photo& p)
{
    return publish(p.faceEngine, [&p]() { return new IQFaceEngine(p.faces); });
}

IQFilmEngine* IQEngineController::filmEngineOf(Photo& p)
{
    return publish(p.filmEngine, [&p]() {
        auto* film = new IQFilmEngine;
        // The photo is bound at the first run; settings made before are
        // kept for it.
        if (p.loaded)
            film->expectSource(p.width, p.height);
        return film;
    });
}

IQLomoEngine* IQEngineController::lomoEngineOf(Photo& p)
{
    return publish(p.lomoEngine, [this, &p]() { return makeLomoEngine(p.width, p.height); });
}

IQDenoiseEngine* IQEngineController::denoiseEngineOf(Photo& p)
{
    return publish(p.denoiseEngine, [this]() { return makeDenoiseEngine(); });
}

IQEffectEngine* IQEngineController::effectEngineOf(Photo& p)
{
    return publish(p.effectEngine, []() { return new IQEffectEngine; });
}
