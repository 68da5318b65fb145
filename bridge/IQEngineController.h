// The engine controller: holds the photo being edited in the two forms the
// engines work on (24-bit B,G,R and packed YUV 4:2:2), runs one operation at a
// time on a thread of its own, hands each result back to the GUI thread as a
// Qt image, and commits the last result when the user changes tabs so that
// edits made in different tabs accumulate.
#pragma once

#include "IQFaceEngine.h"

#include <QImage>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class IQBGRData;
class IQDenoiseEngine;
class IQEffectEngine;
class IQFilmEngine;
class IQLomoEngine;
struct OffscreenImage;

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

// How a run ended, as processFinished reports it: 0, or a negative code. An
// engine's failure keeps the engine's own number; these are the codes the
// workspace tells apart.
enum IQRunStatus : int {
    IQRunOk = 0,
    IQRunNoMemory = -201, // the memory for the photo or the result was refused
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
    // new photo (after the events queued so far). A photo whose copies
    // cannot be made (memory ran short) leaves it empty too, but then every
    // start ends at once as a run that failed with IQRunNoMemory: the photo
    // is on screen, and an edit of it must not seem to do nothing.
    void setImage(const QImage& image);
    bool hasImage() const;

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

    // The user is leaving the photo (closing the window, opening another): a
    // held-back start runs now, then everything waits as in waitForDone(), so
    // the last change has reached the page before it asks about saving.
    void finishRuns();

    // The engine wrappers, each made on first use for the current photo and
    // dropped with it. Their setters may be called while an operation runs.
    IQFaceEngine* faceEngine();
    IQFilmEngine* filmEngine();
    IQLomoEngine* lomoEngine();
    IQDenoiseEngine* denoiseEngine();
    IQEffectEngine* effectEngine();

    // One entry per face found in the current photo.
    const IQFaceList& faces() const;

signals:
    // A finished run: the result and 0, or a null image and a negative
    // IQRunStatus. The image owns its pixels.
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
    // A photo's buffers, wrappers and thread, a run's result, and the
    // hand-over of finished tasks to the GUI thread: IQEngineController_p.h.
    struct OwnedRecord;
    enum class Fresh;
    struct Photo;
    struct Result;
    struct Handover;
    // One run's target, and the table of what each operation does.
    struct Run;
    struct Operation;

    void init(IQEngineClock* clock);
    QImage handOverImage(Photo& p, int width, int height, QImage::Format format,
                         const std::function<bool(QImage*)>& fill);
    void accept(int operation);
    // A start on a photo that could not be taken: reported as a failed run.
    void reportRefused(int operation);
    void armTrailing(qint64 elapsed);
    void trailingDue(quint64 token);
    void cancelTrailing();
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
    Result execute(Photo& p, int operation, quint64 generation, quint64 ticket,
                   std::shared_ptr<const void> settings = nullptr);
    int runBgr(Photo& p, int operation, const std::shared_ptr<const void>& settings, Result* out);
    int runYuv(Photo& p, int operation, quint64 ticket, const std::shared_ptr<const void>& settings, Result* out);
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

    // The wrappers of photo p, made when missing (on any thread). Adjustment
    // and colour filter share one.
    IQFaceEngine* faceEngineOf(Photo& p);
    IQFilmEngine* filmEngineOf(Photo& p);
    IQLomoEngine* lomoEngineOf(Photo& p);
    IQDenoiseEngine* denoiseEngineOf(Photo& p);
    IQEffectEngine* effectEngineOf(Photo& p);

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
    // The current photo could not be taken for want of memory, GUI thread only.
    bool refused_ = false;

    // Ends of finished tasks on their way to the GUI thread.
    std::unique_ptr<Handover> handover_;

    // Throttle, GUI thread only.
    qint64 lastStart_ = 0;
    int trailingOperation_ = -1;
    bool trailingArmed_ = false;
    quint64 trailingToken_ = 0;
};
