#include "IQEngineController.h"
#include "IQThreadHandOver.h"

#include "IQBGRData.h"
#include "IQDenoiseEngine.h"
#include "IQEffectEngine.h"
#include "IQFilmEngine.h"
#include "IQImageConvert.h"
#include "IQLomoEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <libyuv/convert_from_argb.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool isBgrOperation(int op)
{
    return op == OperationAdjustment || op == OperationColorFilter || op == OperationFilm || op == OperationEffect;
}

bool isYuvOperation(int op)
{
    return op == OperationPortrait || op == OperationDenoise;
}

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
    rec.height = height;
    return allocOffscreenImage(&rec);
}

void IQEngineController::OwnedRecord::release()
{
    releaseOffscreenImage(&rec);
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
    pool_.setMaxThreadCount(1);
    lastStart_ = clock_->nowMs();
}

IQEngineController::~IQEngineController()
{
    ++generation_;
    cancelTrailing();
    pool_.waitForDone();
    std::lock_guard<std::mutex> lock(mutex_);
    releaseAll();
}

void IQEngineController::releaseEngines()
{
    delete faceEngine_;
    delete filmEngine_;
    delete lomoEngine_;
    delete denoiseEngine_;
    delete effectEngine_;
    faceEngine_ = nullptr;
    filmEngine_ = nullptr;
    lomoEngine_ = nullptr;
    denoiseEngine_ = nullptr;
    effectEngine_ = nullptr;
    faces_.clear();
    fresh_ = Fresh::None;
    bgrStale_ = recordStale_ = false;
}

void IQEngineController::releaseAll()
{
    releaseEngines();
    delete source_;
    delete work_;
    delete bgrScratch_;
    source_ = work_ = bgrScratch_ = nullptr;
    sourceRec_.release();
    resultRec_.release();
    yuvScratch_.release();
    imagePool_.clear();
    imageWidth_ = imageHeight_ = 0;
}

// ---------------------------------------------------------------------------
// Loading

void IQEngineController::setImage(const QImage& image)
{
    // Runs still queued for the previous photo see the new generation and do
    // nothing; the running one is waited for before anything is freed.
    ++generation_;
    cancelTrailing();
    pool_.waitForDone();

    std::lock_guard<std::mutex> lock(mutex_);
    const bool sameSize = source_ && image.width() == imageWidth_ && image.height() == imageHeight_;
    if (sameSize) {
        // A photo of the same size (the next one of a series) reuses the
        // buffers of the last: large fresh blocks are costly to touch.
        releaseEngines();
    } else {
        releaseAll();
    }
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return;

    QImage argb = image;
    if (argb.format() != QImage::Format_ARGB32 && argb.format() != QImage::Format_RGB32)
        argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width();
    const int h = argb.height();
    const int engineWidth = engineWidthFor(w);

    if (!sameSize)
        source_ = IQBGRData::create(w, h);
    if (!source_ || engineWidth < 0 || !sourceRec_.allocate(FORMAT_YUY2, engineWidth, h)) {
        qWarning("IQEngineController: no memory for a %d x %d photo", w, h);
        releaseAll();
        return;
    }
    // Alpha is dropped: the engines work on opaque pixels.
    libyuv::ARGBToRGB24(argb.constBits(), argb.bytesPerLine(), source_->data, source_->bytesPerLine, w, h);
    if (!imageToOffscreen(argb, &sourceRec_.rec)) {
        qWarning("IQEngineController: no memory to convert a %d x %d photo", w, h);
        releaseAll();
        return;
    }
    imageWidth_ = w;
    imageHeight_ = h;

    faces_ = findFaces(&sourceRec_.rec);
    for (const std::shared_ptr<IQFace>& face : faces_)
        face->thumbnail = argb.copy(face->rect);
}

// ---------------------------------------------------------------------------
// Starting and the throttle

void IQEngineController::startProcess(int operation, bool force)
{
    if (!hasImage() || !isOperation(operation))
        return;
    const qint64 elapsed = clock_->nowMs() - lastStart_;
    if (elapsed < kThrottleMs && !force) {
        // Held back; the latest settings run once the window is over.
        trailingOperation_ = operation;
        armTrailing(elapsed);
        return;
    }
    accept(operation);
}

void IQEngineController::accept(int operation)
{
    // This run renders the settings in force, which makes a held-back start
    // of the same operation pointless.
    if (trailingOperation_ == operation)
        trailingOperation_ = -1;
    ensureWrapper(operation);
    if (++pending_ == 1)
        emit busyChanged(true);
    auto* run = new IQEngineThread(this, operation, generation_.load());
    handOverRelease(run);
    pool_.start(run, 0);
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
    pool_.waitForDone();
    // Hand over the results the runs posted, in order, before going on.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// ---------------------------------------------------------------------------
// Committing on a tab change

void IQEngineController::switchOperation(int from, int to)
{
    if (!hasImage() || !isOperation(from) || !isOperation(to))
        return;
    // The user's last change must not be lost with the tab: a held-back run
    // goes now, and everything started is finished and shown first.
    const int trailing = trailingOperation_;
    cancelTrailing();
    if (trailing >= 0)
        accept(trailing);
    waitForDone();

    std::lock_guard<std::mutex> lock(mutex_);
    // Only a result that a successful run made since the last commit is
    // committed; the other form of the photo is brought up to date from it
    // when an operation next needs that form.
    if (fresh_ == Fresh::Bgr) {
        std::swap(source_, work_);
        bgrStale_ = false;
        recordStale_ = true;
    } else if (fresh_ == Fresh::Yuv) {
        std::swap(sourceRec_.rec, resultRec_.rec);
        recordStale_ = false;
        bgrStale_ = true;
    }
    fresh_ = Fresh::None;

    const bool bgrReady = isBgrOperation(to) && syncBgrSource();
    if (isBgrOperation(to) && !bgrReady)
        qWarning("IQEngineController: no memory to bring the photo up to date");
    if (isYuvOperation(to) && !syncRecordSource())
        qWarning("IQEngineController: no memory to bring the photo up to date");
    // Film and effects keep their own copy of the source: give them the
    // committed photo when their tab is entered. When it could not be brought
    // up to date they get none, so their runs fail instead of rendering (and
    // then committing) the photo as it was before the last edit.
    if (to == OperationFilm && filmEngine_) {
        filmEngine_->release();
        if (bgrReady)
            filmEngine_->init(source_->data, source_->width, source_->height, source_->bytesPerLine, 0);
    }
    if (to == OperationEffect && effectEngine_) {
        if (bgrReady)
            effectEngine_->setSource(source_->data, source_->width, source_->height, source_->bytesPerLine);
        else
            effectEngine_->setSourceImage(QImage());
    }

    ++generation_;
}

bool IQEngineController::syncBgrSource()
{
    if (!bgrStale_)
        return true;
    if (!offscreenToBgr(&sourceRec_.rec, source_))
        return false;
    bgrStale_ = false;
    return true;
}

bool IQEngineController::syncRecordSource()
{
    if (!recordStale_)
        return true;
    if (!bgrToOffscreen(source_, &sourceRec_.rec))
        return false;
    recordStale_ = false;
    return true;
}

// ---------------------------------------------------------------------------
// Running

IQEngineThread::IQEngineThread(IQEngineController* controller, int operation, quint64 generation)
    : controller_(controller), operation_(operation), generation_(generation)
{
    setAutoDelete(true);
}

void IQEngineThread::run()
{
    handOverAcquire(this);
    IQEngineController::Result r = controller_->execute(operation_, generation_);
    // Also a skipped run reports its end, so the controller knows when none is left.
    IQEngineController* c = controller_;
    handOverRelease(c);
    QMetaObject::invokeMethod(
        c,
        [c, r]() {
            handOverAcquire(c);
            c->runEnded(r);
        },
        Qt::QueuedConnection);
}

int IQEngineController::process(int operation)
{
    return execute(operation, generation_.load()).status;
}

IQEngineController::Result IQEngineController::execute(int operation, quint64 generation)
{
    Result r;
    r.operation = operation;
    r.generation = generation;
    std::lock_guard<std::mutex> lock(mutex_);
    if (generation != generation_.load()) {
        r.skipped = true;
        return r;
    }
    if (!isOperation(operation))
        return r;
    if (!source_) {
        r.status = ENGINE_ERR_NULL_ARG;
        return r;
    }
    r.status = isBgrOperation(operation) ? runBgr(operation, &r) : runYuv(operation, &r);
    if (r.status != 0)
        r.image = QImage();
    return r;
}

int IQEngineController::runBgr(int operation, Result* out)
{
    if (!syncBgrSource() || !ensureBgr(bgrScratch_, imageWidth_, imageHeight_))
        return ENGINE_ERR_NO_MEMORY;
    IQBGRData* target = bgrScratch_;
    const size_t bytes = static_cast<size_t>(target->height) * static_cast<size_t>(target->bytesPerLine);
    int status = 0;
    switch (operation) {
    case OperationAdjustment:
    case OperationColorFilter: {
        // Every run starts again from the committed photo: settings are absolute.
        std::memcpy(target->data, source_->data, bytes);
        const int rc = lomoEngineLocked()->process(target->data, target->width, target->height, target->bytesPerLine);
        status = rc < 0 ? rc : 0;
        break;
    }
    case OperationFilm:
        status = filmEngineLocked()->process(target->data, target->width, target->height, target->bytesPerLine);
        break;
    case OperationEffect:
        // A render that does not draw the whole photo (no source, an unknown
        // effect, no memory) must not pass for a result.
        status = effectEngineLocked()->render(target->data, target->width, target->height, target->bytesPerLine);
        break;
    }
    if (status != 0)
        return status;
    QImage image = handOverImage(imageWidth_, imageHeight_, QImage::Format_RGB888,
                                 [target](QImage* img) { return bgrToImage(target, img); });
    if (image.isNull())
        return ENGINE_ERR_NO_MEMORY;
    std::swap(work_, bgrScratch_);
    fresh_ = Fresh::Bgr;
    out->image = image;
    return 0;
}

bool IQEngineController::ensureRecord(OwnedRecord* r)
{
    return r->allocate(sourceRec_.rec.format, sourceRec_.rec.width, sourceRec_.rec.height);
}

// The committed photo handed back as it is, with nothing left to commit.
int IQEngineController::runUnchanged(Result* out)
{
    if (!syncBgrSource())
        return ENGINE_ERR_NO_MEMORY;
    const IQBGRData* photo = source_;
    QImage image = handOverImage(imageWidth_, imageHeight_, QImage::Format_RGB888,
                                 [photo](QImage* img) { return bgrToImage(photo, img); });
    if (image.isNull())
        return ENGINE_ERR_NO_MEMORY;
    fresh_ = Fresh::None;
    out->image = image;
    return 0;
}

int IQEngineController::runYuv(int operation, Result* out)
{
    // Noise reduction with every level at 0 (an untouched tab, or Restore)
    // must give back the photo exactly: a run of the filter would still pass
    // it through the 4:2:2 form and the filter's quietest setting, and
    // leaving the tab would then commit that altered copy.
    if (operation == OperationDenoise && denoiseEngineLocked()->isNeutral())
        return runUnchanged(out);
    if (!syncRecordSource() || !ensureRecord(&yuvScratch_))
        return ENGINE_ERR_NO_MEMORY;
    // The engines may leave parts of their output unwritten (an odd last row,
    // or everything after a failure): start from a copy of the source.
    copyOffscreenImage(&sourceRec_.rec, &yuvScratch_.rec);
    int status;
    if (operation == OperationPortrait) {
        IQFaceEngine* face = faceEngineLocked();
        face->analyzeFaces(&sourceRec_.rec);
        status = face->process(&sourceRec_.rec, &yuvScratch_.rec);
    } else {
        status = denoiseEngineLocked()->process(&sourceRec_.rec, &yuvScratch_.rec);
    }
    if (status != 0)
        return status;
    const OffscreenImage* result = &yuvScratch_.rec;
    QImage image = handOverImage(imageWidth_, imageHeight_, QImage::Format_ARGB32,
                                 [result](QImage* img) { return offscreenToImage(result, img); });
    if (image.isNull())
        return ENGINE_ERR_NO_MEMORY;
    std::swap(resultRec_.rec, yuvScratch_.rec);
    fresh_ = Fresh::Yuv;
    out->image = image;
    return 0;
}

QImage IQEngineController::handOverImage(int width, int height, QImage::Format format,
                                         const std::function<bool(QImage*)>& fill)
{
    // A handed-over image that its receivers have all let go of again is
    // held only here: its pixels can carry the next result (filled while
    // unshared, so nothing is copied). Fresh blocks of this size cost more
    // to touch the first time than to fill.
    for (QImage& img : imagePool_)
        if (img.isDetached() && img.width() == width && img.height() == height && img.format() == format)
            return fill(&img) ? img : QImage();
    QImage img(width, height, format);
    if (img.isNull() || !fill(&img))
        return QImage();
    if (imagePool_.size() >= kImagePoolSize) {
        auto unused = std::find_if(imagePool_.begin(), imagePool_.end(), [](const QImage& i) { return i.isDetached(); });
        if (unused == imagePool_.end())
            return img; // all in use: this one is not kept
        imagePool_.erase(unused);
    }
    imagePool_.push_back(img);
    return img;
}

void IQEngineController::runEnded(const Result& r)
{
    if (!r.skipped)
        deliver(r);
    if (pending_ > 0 && --pending_ == 0)
        emit busyChanged(false);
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

void IQEngineController::ensureWrapper(int operation)
{
    switch (operation) {
    case OperationAdjustment:
    case OperationColorFilter: lomoEngine(); break;
    case OperationPortrait: faceEngine(); break;
    case OperationDenoise: denoiseEngine(); break;
    case OperationFilm: filmEngine(); break;
    case OperationEffect: effectEngine(); break;
    }
}

// The getters run on the GUI thread. Wrappers are made and dropped only there
// (or by a run that finds one missing, under the same mutex), so a wrapper
// that exists can be handed out without waiting for a running operation.

IQFaceEngine* IQEngineController::faceEngine()
{
    if (faceEngine_)
        return faceEngine_;
    std::lock_guard<std::mutex> lock(mutex_);
    return faceEngineLocked();
}

IQFilmEngine* IQEngineController::filmEngine()
{
    if (filmEngine_)
        return filmEngine_;
    std::lock_guard<std::mutex> lock(mutex_);
    return filmEngineLocked();
}

IQLomoEngine* IQEngineController::lomoEngine()
{
    if (lomoEngine_)
        return lomoEngine_;
    std::lock_guard<std::mutex> lock(mutex_);
    return lomoEngineLocked();
}

IQDenoiseEngine* IQEngineController::denoiseEngine()
{
    if (denoiseEngine_)
        return denoiseEngine_;
    std::lock_guard<std::mutex> lock(mutex_);
    return denoiseEngineLocked();
}

IQEffectEngine* IQEngineController::effectEngine()
{
    if (effectEngine_)
        return effectEngine_;
    std::lock_guard<std::mutex> lock(mutex_);
    return effectEngineLocked();
}

IQFaceList IQEngineController::findFaces(OffscreenImage* photo)
{
    return faceDetector_.detect(photo);
}

IQFaceEngine* IQEngineController::faceEngineLocked()
{
    if (!faceEngine_)
        faceEngine_ = new IQFaceEngine(faces_);
    return faceEngine_;
}

IQFilmEngine* IQEngineController::filmEngineLocked()
{
    if (!filmEngine_) {
        filmEngine_ = new IQFilmEngine;
        if (source_ && syncBgrSource())
            filmEngine_->init(source_->data, source_->width, source_->height, source_->bytesPerLine, 0);
    }
    return filmEngine_;
}

IQLomoEngine* IQEngineController::lomoEngineLocked()
{
    if (!lomoEngine_)
        lomoEngine_ = makeLomoEngine(imageWidth_, imageHeight_);
    return lomoEngine_;
}

IQDenoiseEngine* IQEngineController::denoiseEngineLocked()
{
    if (!denoiseEngine_)
        denoiseEngine_ = makeDenoiseEngine();
    return denoiseEngine_;
}

IQEffectEngine* IQEngineController::effectEngineLocked()
{
    if (!effectEngine_) {
        effectEngine_ = new IQEffectEngine;
        if (source_ && syncBgrSource())
            effectEngine_->setSource(source_->data, source_->width, source_->height, source_->bytesPerLine);
    }
    return effectEngine_;
}
