// The controller's inside, for its own sources only: the record of one photo
// with the thread its runs take turns on, a run's result, and the hand-over
// of finished tasks to the GUI thread.
#pragma once

#include "IQBandPool.h"
#include "IQEngineController.h"
#include "engine_core.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class IQBGRData;
class QSocketNotifier;

struct IQEngineController::Result {
    int operation = -1;
    quint64 generation = 0;
    int status = 0;
    QImage image;
    bool skipped = false;
};

// An OffscreenImage that owns its pixel block. A record of odd height has
// one spare row under its last one (not counted in its height): the noise
// filter and the portrait retouch take rows in pairs, and the spare row gives
// the last row its pair.
struct IQEngineController::OwnedRecord {
    OffscreenImage rec{};
    ~OwnedRecord();
    bool allocate(uint32_t format, int width, int height);
    void release();
    bool isAllocated() const { return rec.plane[0] != nullptr; }
    // The record with its spare row as the copy of its last row, counted in
    // its height; the record itself when it has none. `from` gives that row
    // (itself, or the source whose result this record receives).
    OffscreenImage withPairedLastRow(const OwnedRecord& from);
};

// The rule of Photo::stopBelow and Photo::keepBelow for the run with this
// ticket: stopBelow is read first (the GUI thread raises them in the other
// order).
inline bool runSuperseded(const std::atomic<quint64>& stopBelow, const std::atomic<quint64>& keepBelow,
                          quint64 ticket)
{
    const quint64 stop = stopBelow.load();
    if (stop == ~quint64(0))
        return true;
    return ticket < stop && ticket >= keepBelow.load();
}

// Which result a successful run made since the last commit.
enum class IQEngineController::Fresh { None, Bgr, Yuv };

// Everything one photo's operations read or write, with the thread its
// runs take turns on. A new photo gets a new record at once; the record of
// the previous one lives on until the run still going on it has ended, so
// loading never waits for that run.
struct IQEngineController::Photo {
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

    // Runs with a ticket below stopBelow are superseded: an operation with a
    // progress hook is told to stop, and a stopped run hands nothing over.
    // A run below keepBelow is never superseded (a commit, or a run of
    // another operation, came after it: its result is needed), unless
    // stopBelow is ~0, which drops every run of an abandoned photo. The GUI
    // thread raises keepBelow before any stopBelow that could reach past it;
    // a run reads stopBelow first.
    std::atomic<quint64> stopBelow{0};
    std::atomic<quint64> keepBelow{0};
    bool superseded(quint64 ticket) const { return runSuperseded(stopBelow, keepBelow, ticket); }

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

// Ends of finished tasks, handed to the GUI thread through a standard mutex
// (so the thread checker sees the hand-over, which it cannot in Qt's event
// queue); the event descriptor wakes the GUI thread for them.
struct IQEngineController::Handover {
    std::mutex mutex;
    std::deque<std::function<void()>> ended;
    int wakeFd = -1;
    QSocketNotifier* wakeNotifier = nullptr;
};

// What one run of an operation works with.
struct IQEngineController::Run {
    // What a stopped run answers (the engines pass a hook's non-zero answer on).
    static constexpr int kStopped = 1;

    IQBGRData* target = nullptr; // render target of the B,G,R operations
    quint64 ticket = 0;          // superseded by a later run: see Photo::stopBelow
    QImage image;                // the image handed over, when the operation filled it as it went
    // The settings taken when the run was accepted (Operation::capture), or
    // null: the run renders the wrapper's settings in force when it begins.
    std::shared_ptr<const void> settings;
};

// Everything the controller knows of one operation: Operation::of holds one
// record per operation id (IQEngineOperations.cpp), and the controller goes
// through the records instead of naming tabs. Every function runs on the
// photo's thread with its mutex held, except make.
struct IQEngineController::Operation {
    // The form of the photo the operation reads and writes: the 24-bit source
    // and buffers, or the 4:2:2 source and records.
    enum PixelForm { Bgr, Yuv };

    int id;
    PixelForm form;
    // Makes the operation's wrapper for the photo when missing (any thread).
    void (*make)(IQEngineController& c, Photo& p);
    // With a photo newly loaded while the tab is on screen: what its first
    // run would otherwise make itself, beyond the buffers of its form. Null:
    // nothing.
    void (*prepare)(IQEngineController& c, Photo& p);
    // Hands the wrapper the committed photo when its own copy is older;
    // false when the photo could not be brought up to date (the wrapper is
    // then left without one, so its runs fail). Null: the operation reads
    // the controller's source.
    bool (*bindSource)(IQEngineController& c, Photo& p);
    // The source is bound as soon as the tab is entered, not only at a run.
    bool bindOnEnter;
    // True when the settings leave the photo as it is: the committed photo
    // is then handed back without a run. `settings`: what capture took when
    // the run was accepted, or null. Null: never.
    bool (*isNeutral)(IQEngineController& c, Photo& p, const void* settings);
    // Renders the committed photo: a B,G,R operation into run.target, a
    // 4:2:2 one from the source record into the photo's scratch record.
    // Returns 0, a negative status or Run::kStopped.
    int (*run)(IQEngineController& c, Photo& p, Run& run);
    // After a commit into another tab: frees what only this tab keeps.
    // Null: nothing.
    void (*release)(Photo& p);
    // GUI thread, when a run is accepted: the settings it is to render,
    // taken from its wrapper now. A wrapper that another tab sets too may be
    // given other settings before a waiting run begins. Null: the run reads
    // the wrapper's settings when it begins.
    std::shared_ptr<const void> (*capture)(IQEngineController& c, Photo& p);
    // A superseded run hands nothing over: a running one is told to stop
    // (through its progress hook), and a waiting one does not begin. False:
    // every accepted run renders and hands its result over.
    bool yieldsToLaterRuns;

    // The record of operation id 0 .. OperationCount - 1.
    static const Operation& of(int operation);
};
