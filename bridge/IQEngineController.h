// The engine controller: holds the photo being edited in the two forms the
// engines work on (24-bit B,G,R and packed YUV 4:2:2), runs one operation at a
// time on a thread of its own, hands each result back to the GUI thread as a
// Qt image, and commits the last result when the user changes tabs so that
// edits made in different tabs accumulate.
#pragma once

#include "IQFaceEngine.h"
#include "engine_core.h"

#include <QImage>
#include <mutex>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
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
    // converted). Waits for the running operation, drops every result, buffer
    // and engine wrapper of the previous photo and finds the faces. A null
    // image leaves the controller empty: every start is then ignored.
    void setImage(const QImage& image);
    bool hasImage() const { return source_ != nullptr; }

    // Asks for one run of an operation. An unforced start less than 300 ms
    // after the last accepted start is held back; when the window ends the
    // operation runs once more with the settings then in force, so the last
    // change of a quick drag is always rendered. Forced starts always run.
    void startProcess(int operation, bool force);

    // The user leaves tab `from` for tab `to`: finishes what was started,
    // hands its results over, and makes the last successful result the new
    // source of every operation. Results of runs started before are ignored
    // from then on.
    void switchOperation(int from, int to);

    // Runs an operation on the calling thread with the settings in force and
    // returns its status, without handing a result over.
    int process(int operation);

    // Blocks until every accepted start has run and hands their results over.
    void waitForDone();

    // The engine wrappers, each made on first use for the current photo and
    // dropped with it. Their setters may be called while an operation runs.
    IQFaceEngine* faceEngine();
    IQFilmEngine* filmEngine();
    IQLomoEngine* lomoEngine();
    IQDenoiseEngine* denoiseEngine();
    IQEffectEngine* effectEngine();

    // One entry per face found in the current photo.
    const IQFaceList& faces() const { return faces_; }

signals:
    // A finished run: the result and 0, or a null image and the engine's
    // negative status. The image owns its pixels.
    void processFinished(QImage image, int errorCode);
    // True when a run is accepted while none was waiting or running, false
    // when the last accepted run has ended (its result, if any, handed over).
    void busyChanged(bool busy);

protected:
    // Makers of the wrappers; a test can hand in wrappers over stand-in engines.
    virtual IQLomoEngine* makeLomoEngine(int width, int height);
    virtual IQDenoiseEngine* makeDenoiseEngine();
    // Finds the faces of a newly loaded photo (the face detector); a test can
    // hand in faces of its own.
    virtual IQFaceList findFaces(OffscreenImage* photo);

private:
    friend class IQEngineThread;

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

    void init(IQEngineClock* clock);
    void releaseEngines();
    void releaseAll();
    QImage handOverImage(int width, int height, QImage::Format format, const std::function<bool(QImage*)>& fill);
    void accept(int operation);
    void armTrailing(qint64 elapsed);
    void trailingDue(quint64 token);
    void cancelTrailing();
    void ensureWrapper(int operation);
    Result execute(int operation, quint64 generation);
    int runBgr(int operation, Result* out);
    int runYuv(int operation, Result* out);
    int runUnchanged(Result* out);
    void deliver(const Result& r);
    // GUI thread: a run accepted before has ended.
    void runEnded(const Result& r);
    bool syncBgrSource();
    bool syncRecordSource();
    bool ensureRecord(OwnedRecord* r);

    // Wrapper creation with the mutex held.
    IQFaceEngine* faceEngineLocked();
    IQFilmEngine* filmEngineLocked();
    IQLomoEngine* lomoEngineLocked();
    IQDenoiseEngine* denoiseEngineLocked();
    IQEffectEngine* effectEngineLocked();

    std::unique_ptr<IQEngineClock> clock_;

    // Guarded by mutex_: everything an operation reads or writes. A standard
    // mutex, whose order ThreadSanitizer sees (Qt's own is not instrumented).
    std::mutex mutex_;
    IQFaceEngine* faceEngine_ = nullptr;
    IQFilmEngine* filmEngine_ = nullptr;
    IQLomoEngine* lomoEngine_ = nullptr;
    IQDenoiseEngine* denoiseEngine_ = nullptr;
    IQEffectEngine* effectEngine_ = nullptr;
    IQBGRData* source_ = nullptr;     // committed photo, 24-bit, exact width
    IQBGRData* work_ = nullptr;       // last successful B,G,R result
    IQBGRData* bgrScratch_ = nullptr; // render target of the B,G,R operations
    OwnedRecord sourceRec_;           // committed photo, 4:2:2, width padded to 4
    OwnedRecord resultRec_;           // last successful 4:2:2 result
    OwnedRecord yuvScratch_;          // render target of the 4:2:2 operations
    IQFaceList faces_;
    // Made and prepared on the first photo, reused for every later one.
    IQFaceDetector faceDetector_;
    // Images handed over lately, reused once nobody else holds them.
    static constexpr size_t kImagePoolSize = 2;
    std::vector<QImage> imagePool_;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    Fresh fresh_ = Fresh::None;  // which result a successful run made since the last commit
    bool bgrStale_ = false;      // the 24-bit source lags behind a committed 4:2:2 result
    bool recordStale_ = false;   // the 4:2:2 source lags behind a committed 24-bit result

    // Runs started for an older photo or before the last commit carry an older
    // generation; they are skipped or their results ignored.
    std::atomic<quint64> generation_{1};

    // Runs accepted and not yet ended, GUI thread only.
    int pending_ = 0;

    // Throttle, GUI thread only.
    qint64 lastStart_ = 0;
    int trailingOperation_ = -1;
    bool trailingArmed_ = false;
    quint64 trailingToken_ = 0;

    QThreadPool pool_;
};

// One accepted start on the controller's pool. Not a QObject: the pool
// deletes it on its own thread, and the result goes back to the GUI thread as
// a queued call on the controller.
class IQEngineThread : public QRunnable {
public:
    IQEngineThread(IQEngineController* controller, int operation, quint64 generation);
    void run() override;

private:
    IQEngineController* controller_;
    int operation_;
    quint64 generation_;
};
