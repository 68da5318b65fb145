// The engine controller: holds the photo being edited in the two forms the
// engines work on (24-bit B,G,R and packed YUV 4:2:2), runs one operation at a
// time on a thread of its own, hands each result back to the GUI thread as a
// Qt image, and commits the last result when the user changes tabs so that
// edits made in different tabs accumulate.
#pragma once

#include "IQBandPool.h"
#include "IQFaceEngine.h"
#include "engine_core.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IQBGRData;
class IQDenoiseEngine;
class IQEffectEngine;
class IQFilmEngine;
class IQLomoEngine;

// Operation ids, also the ids of the six tabs.
enum EngineOperation {
    OperationAdjustment = 0,
    OperationPortrait = 1,
    OperationDenoise = 2,
    OperationColorFilter = 3,
    OperationFilm = 4,
    OperationEffect = 5,
    OperationCount = 6
};

// Time source of the start throttle. The controller asks it for the time and
// for a call on the GUI thread a little later; tests hand in their own.
class IQEngineClock {
public:
    virtual ~IQEngineClock();
    // Milliseconds on a clock that never goes back.
    virtual qint64 nowMs() = 0;
    // Runs fn on context's thread after ms milliseconds, unless context is gone.
    virtual void callAfter(QObject* context, int ms, std::function<void()> fn) = 0;
};

class IQEngineController : public QObject {
    Q_OBJECT

public:
    // Unforced starts closer than this to the last accepted start are held back.
    static constexpr qint64 kThrottleMs = 300;

    IQEngineController();
    // With a clock of the caller's (the controller takes ownership).
    explicit IQEngineController(IQEngineClock* clock);
    ~IQEngineController() override;

    // Takes a new photo (any size; other formats than 32-bit B,G,R,A are
    // converted) and finds its faces. Does not wait for the running
    // operation: that one is told to stop, every run of the previous photo
    // is dropped, and its buffers and engine wrappers are freed once its last
    // run has ended. A null image leaves the controller empty: every start is
    // then ignored. What the first run of the tab on screen needs (workers,
    // buffers, the adjustment's brightness analysis) is then made on the
    // photo's thread, ahead of that run, once the window has painted the
    // new photo (after the events queued so far).
    void setImage(const QImage& image);
    bool hasImage() const { return photo_->loaded; }

    // Asks for one run of an operation. An unforced start less than 300 ms
    // after the last accepted start is held back; when the window ends the
    // operation runs once more with the settings then in force, so the last
    // change of a quick drag is always rendered. Forced starts always run.
    void startProcess(int operation, bool force);

    // The user leaves tab `from` for tab `to`: a held-back start of the tab
    // runs now, and once it and everything started before have run (and
    // their results are handed over), the last successful result becomes the
    // new source of every operation, and the buffers and copies of the photo
    // that no view of tab `to` needs are freed. Returns at once; runs started
    // later come after that commit. photoCommitted() tells when it is done.
    void switchOperation(int from, int to);

    // Runs an operation on the calling thread with the settings in force and
    // returns its status, without handing a result over.
    int process(int operation);

    // Blocks until every accepted start and commit has run and hands their
    // results over.
    void waitForDone();

    // The engine wrappers, each made on first use for the current photo and
    // dropped with it. Their setters may be called while an operation runs.
    IQFaceEngine* faceEngine();
    IQFilmEngine* filmEngine();
    IQLomoEngine* lomoEngine();
    IQDenoiseEngine* denoiseEngine();
    IQEffectEngine* effectEngine();

    // One entry per face found in the current photo.
    const IQFaceList& faces() const { return photo_->faces; }

signals:
    // A finished run: the result and 0, or a null image and the engine's
    // negative status. The image owns its pixels.
    void processFinished(QImage image, int errorCode);
    // True when a run is accepted while none was waiting or running, false
    // when the last accepted run has ended (its result, if any, handed over).
    void busyChanged(bool busy);
    // The commit of a tab change is done: the film and effect wrappers hold
    // the photo as edited so far.
    void photoCommitted();

protected:
    // Makers of the wrappers; a test can hand in wrappers over stand-in engines.
    virtual IQLomoEngine* makeLomoEngine(int width, int height);
    virtual IQDenoiseEngine* makeDenoiseEngine();
    // Finds the faces of a newly loaded photo (the face detector); a test can
    // hand in faces of its own.
    virtual IQFaceList findFaces(OffscreenImage* photo);

private:
    struct Result {
        int operation = -1;
        quint64 generation = 0;
        int status = 0;
        QImage image;
        bool skipped = false;
    };

    // An OffscreenImage that owns its pixel block.
    struct OwnedRecord {
        OffscreenImage rec{};
        ~OwnedRecord();
        bool allocate(uint32_t format, int width, int height);
        void release();
        bool isAllocated() const { return rec.plane[0] != nullptr; }
    };

    enum class Fresh { None, Bgr, Yuv };

    // Everything one photo's operations read or write, with the thread its
    // runs take turns on. A new photo gets a new record at once; the record of
    // the previous one lives on until the run still going on it has ended, so
    // loading never waits for that run.
    struct Photo {
        Photo();
        ~Photo();

        // The engine wrappers, made on first use by either thread and never
        // replaced while the photo lives, so a getter never waits for a run.
        std::atomic<IQFaceEngine*> faceEngine{nullptr};
        std::atomic<IQFilmEngine*> filmEngine{nullptr};
        std::atomic<IQLomoEngine*> lomoEngine{nullptr};
        std::atomic<IQDenoiseEngine*> denoiseEngine{nullptr};
        std::atomic<IQEffectEngine*> effectEngine{nullptr};

        // Guarded by mutex: everything an operation reads or writes.
        std::mutex mutex;
        IQBGRData* source = nullptr;     // committed photo, 24-bit, exact width
        IQBGRData* work = nullptr;       // last successful B,G,R result
        IQBGRData* bgrScratch = nullptr; // render target of the B,G,R operations
        OwnedRecord sourceRec;           // committed photo, 4:2:2, width padded to 4
        OwnedRecord resultRec;           // last successful 4:2:2 result
        OwnedRecord yuvScratch;          // render target of the 4:2:2 operations
        IQFaceList faces;
        // Images handed over lately, reused once nobody else holds them.
        std::vector<QImage> imagePool;
        // Workers of the conversions around the runs (on the photo's thread).
        IQBandPool bands;
        int width = 0;
        int height = 0;
        Fresh fresh = Fresh::None; // which result a successful run made since the last commit
        bool bgrStale = false;     // the 24-bit source lags behind a committed 4:2:2 result
        bool recordStale = false;  // the 4:2:2 source lags behind a committed 24-bit result
        // Film and effects keep their own copy of the source: the commit
        // it was taken at, against the commits made so far.
        quint64 commits = 0;
        quint64 filmBoundAt = ~quint64(0);
        quint64 effectBoundAt = ~quint64(0);

        // Runs with a ticket below this are superseded: an operation with a
        // progress hook is told to stop, and a stopped run hands nothing over.
        std::atomic<quint64> stopBelow{0};

        // GUI thread only.
        bool loaded = false;     // holds a photo
        quint64 nextTicket = 1;
        int lastAcceptedOp = -1; // operation of the last run since the last commit
        int pending = 0;         // tasks queued and not yet ended

        // One thread: the runs and commits of a photo happen in the order
        // asked. Standard primitives throughout, so that the thread checker
        // sees every hand-over.
        std::thread thread;
        std::mutex queueMutex;
        std::condition_variable queueWake; // a task or the end was queued
        std::condition_variable queueIdle; // the queue ran dry
        std::deque<std::function<void()>> queue;
        bool busy = false;  // a task is running
        bool quit = false;

        void post(std::function<void()> task);
        // Blocks until every task posted so far has run.
        void waitIdle();
        void workerLoop();

        void releaseEngines();
        void releaseAll();
    };

    void init(IQEngineClock* clock);
    QImage handOverImage(Photo& p, int width, int height, QImage::Format format,
                         const std::function<bool(QImage*)>& fill);
    void accept(int operation);
    void armTrailing(qint64 elapsed);
    void trailingDue(quint64 token);
    void cancelTrailing();
    void ensureWrapper(int operation);
    // Queues a task on the current photo's thread; `ended` runs on the GUI
    // thread when it is over (after the task's writes are visible).
    void queueTask(std::function<void()> task, std::function<void()> ended);
    void commit(Photo& p, int to);
    // Photo thread: makes what the first run of tab `tab` needs, unless the
    // photo has been replaced (generation).
    void prepare(Photo& p, int tab, quint64 generation);
    // Queues the preparation of the current photo when it is still due.
    void queuePrepare();
    // Photo thread: frees what no view of tab `to` needs.
    static void releaseUnneeded(Photo& p, int to);
    Result execute(Photo& p, int operation, quint64 generation, quint64 ticket);
    int runBgr(Photo& p, int operation, Result* out);
    int runYuv(Photo& p, int operation, quint64 ticket, Result* out);
    int runUnchanged(Photo& p, Result* out);
    void deliver(const Result& r);
    // GUI thread: a task of photo p has ended.
    void taskEnded(Photo* p);
    // GUI thread: a run accepted before has ended.
    void runEnded(Photo* p, const Result& r);
    // GUI thread: frees the records of earlier photos whose tasks have all ended.
    void reapRetired();
    // GUI thread: runs the ends of the tasks that have finished, in order.
    void drainEnded();
    static bool syncBgrSource(Photo& p);
    static bool syncRecordSource(Photo& p);
    static bool ensureRecord(Photo& p, OwnedRecord* r);

    // The wrappers of photo p, made when missing (on any thread).
    IQFaceEngine* faceEngineOf(Photo& p);
    IQFilmEngine* filmEngineOf(Photo& p);
    IQLomoEngine* lomoEngineOf(Photo& p);
    IQDenoiseEngine* denoiseEngineOf(Photo& p);
    IQEffectEngine* effectEngineOf(Photo& p);
    // Hands film or effects the committed photo when their copy is older.
    // False when the photo could not be brought up to date.
    bool bindFilm(Photo& p);
    bool bindEffect(Photo& p);

    std::unique_ptr<IQEngineClock> clock_;

    // The current photo (never null) and earlier ones with tasks still going.
    std::unique_ptr<Photo> photo_;
    std::vector<std::unique_ptr<Photo>> retired_;
    // Made and prepared on the first photo, reused for every later one.
    IQFaceDetector faceDetector_;
    static constexpr size_t kImagePoolSize = 2;

    // Runs started for an older photo carry an older generation; they are
    // skipped or their results ignored.
    std::atomic<quint64> generation_{1};

    // Runs accepted and not yet ended, GUI thread only.
    int pending_ = 0;
    // The tab on screen as the last tab change named it, GUI thread only.
    int currentTab_ = OperationAdjustment;
    // The current photo's preparation waits for the window's paint.
    bool prepareDue_ = false;

    // Ends of finished tasks, handed to the GUI thread through a standard
    // mutex (so the thread checker sees the hand-over, which it cannot in
    // Qt's event queue); the event descriptor wakes the GUI thread for them.
    std::mutex endedMutex_;
    std::deque<std::function<void()>> ended_;
    int wakeFd_ = -1;
    class QSocketNotifier* wakeNotifier_ = nullptr;

    // Throttle, GUI thread only.
    qint64 lastStart_ = 0;
    int trailingOperation_ = -1;
    bool trailingArmed_ = false;
    quint64 trailingToken_ = 0;
};
