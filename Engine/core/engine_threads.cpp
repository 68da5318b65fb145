// The engine's concurrency layer on POSIX threads: events, plain threads, the
// four-worker pool, the ticketed task pool and the band runner.
#include "engine_threads_private.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <sched.h>

#include "engine_kit.h"

static void cpuYield()
{
    sched_yield();
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------

EngineEvent* eventCreate(memCtx)
{
    // The record comes from the null context whatever the caller passes, because eventDestroy
    // frees it with null too. Each later failure undoes the steps before it, so a null result
    // leaves nothing allocated.
    EngineEvent* ev = static_cast<EngineEvent*>(memAlloc(nullptr, sizeof(EngineEvent)));
    if (!ev)
        return nullptr;
    if (pthread_mutex_init(&ev->mutex, nullptr) != 0) {
        memFree(nullptr, ev);
        return nullptr;
    }
    if (pthread_cond_init(&ev->cond, nullptr) != 0) {
        pthread_mutex_destroy(&ev->mutex);
        memFree(nullptr, ev);
        return nullptr;
    }
    ev->flag = 0;
    return ev;
}

EngineStatus eventDestroy(memCtx, EngineEvent* ev)
{
    return eventDestroy(ev);
}

// No thread may still be waiting on the event, since POSIX leaves destroying a condition variable
// with waiters undefined. The worker pool therefore joins its threads first.
EngineStatus eventDestroy(EngineEvent* ev)
{
    if (!ev)
        return ENGINE_ERR_NULL_ARG;
    pthread_cond_destroy(&ev->cond);
    pthread_mutex_destroy(&ev->mutex);
    memFree(nullptr, ev);
    return ENGINE_OK;
}

// With timeout -1 this blocks until the flag is set, then clears it under the mutex. A signal sent
// before the wait is thus kept, and several sent before it count as one.
EngineStatus eventWait(EngineEvent* ev, int32_t timeout)
{
    if (!ev)
        return ENGINE_ERR_NULL_ARG;
    if (pthread_mutex_lock(&ev->mutex) != 0)
        return ENGINE_ERR_FAILED;
    EngineStatus st = ENGINE_OK;
    if (timeout == -1) {
        // A loop, because pthread_cond_wait may return without a signal, and another waiter may
        // have cleared the flag first.
        while (ev->flag == 0) {
            if (pthread_cond_wait(&ev->cond, &ev->mutex) != 0) {
                st = ENGINE_ERR_FAILED;
                break;
            }
        }
    }
    if (st == ENGINE_OK)
        ev->flag = 0;
    pthread_mutex_unlock(&ev->mutex);
    return st;
}

EngineStatus eventSignal(EngineEvent* ev)
{
    if (!ev)
        return ENGINE_ERR_NULL_ARG;
    if (pthread_mutex_lock(&ev->mutex) != 0)
        return ENGINE_ERR_FAILED;
    // Set under the mutex, so a waiter cannot read 0 and then fall asleep after the signal has
    // already gone by.
    ev->flag = 1;
    const int rc = pthread_cond_signal(&ev->cond);
    pthread_mutex_unlock(&ev->mutex);
    return rc == 0 ? ENGINE_OK : ENGINE_ERR_FAILED;
}

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------

namespace {
struct ThreadRec {
    pthread_t thread;
};
} // namespace

// The handle is the address of a heap record holding the pthread_t, which leaves 0 free to mean
// failure. The injected failure is tested before anything is allocated, so it has nothing to undo.
EngineThread threadStart(EngineThreadFn fn, void* arg)
{
    if (!fn || engineThreadInjectedFailure())
        return 0;
    ThreadRec* rec = static_cast<ThreadRec*>(memAlloc(nullptr, sizeof(ThreadRec)));
    if (!rec)
        return 0;
    if (pthread_create(&rec->thread, nullptr, fn, arg) != 0) {
        memFree(nullptr, rec);
        return 0;
    }
    return reinterpret_cast<EngineThread>(rec);
}

// Blocks until the thread ends, drops its return value and frees the record behind the handle, so
// a handle may be joined only once. Handle 0 means no thread and succeeds.
EngineStatus threadJoin(EngineThread thread)
{
    if (thread == 0)
        return ENGINE_OK;
    ThreadRec* rec = reinterpret_cast<ThreadRec*>(thread);
    pthread_join(rec->thread, nullptr);
    memFree(nullptr, rec);
    return ENGINE_OK;
}

EngineStatus threadJoinAlias(EngineThread thread)
{
    return threadJoin(thread);
}

// ---------------------------------------------------------------------------
// Pool lock
// ---------------------------------------------------------------------------

EngineStatus poolLockCreate(memCtx ctx, PoolLock** out)
{
    if (!out)
        return ENGINE_ERR_NULL_ARG;
    *out = nullptr;
    PoolLock* lock = static_cast<PoolLock*>(memAlloc(ctx, sizeof(PoolLock)));
    if (!lock)
        return ENGINE_ERR_NO_MEMORY;
    // Kept in the lock because poolLockDestroy is given no context and must free with the one used
    // here.
    lock->ctx = ctx;
    if (pthread_mutex_init(&lock->mutex, nullptr) != 0) {
        memFree(ctx, lock);
        return ENGINE_ERR_FAILED;
    }
    *out = lock;
    return ENGINE_OK;
}

EngineStatus poolLockDestroy(PoolLock* lock)
{
    if (!lock)
        return ENGINE_OK;
    pthread_mutex_destroy(&lock->mutex);
    memFree(lock->ctx, lock);
    return ENGINE_OK;
}

EngineStatus poolLockAcquire(PoolLock* lock)
{
    if (!lock)
        return ENGINE_ERR_FAILED;
    return pthread_mutex_lock(&lock->mutex) == 0 ? ENGINE_OK : ENGINE_ERR_FAILED;
}

EngineStatus poolLockRelease(PoolLock* lock)
{
    if (!lock)
        return ENGINE_ERR_FAILED;
    return pthread_mutex_unlock(&lock->mutex) == 0 ? ENGINE_OK : ENGINE_ERR_FAILED;
}

// ---------------------------------------------------------------------------
// Worker pool
// ---------------------------------------------------------------------------

// The pools' calls on their own locks, events and threads have nothing to fail
// on while those live; their results are not read.

int32_t workPoolWorkerCount()
{
    return 4;
}

// Polls, yielding the processor between looks, until at least one of the bits is set. States are
// single bits, so one mask can accept several: STARTED | IDLE is 3 and matches 1 or 2, but not
// DISPATCHED, which is 4.
static void waitForState(const WorkSlot& slot, uint32_t bits)
{
    while ((slot.state.load() & bits) == 0)
        cpuYield();
}

// Sleeps on the slot's event and draws at most one task per wake-up; after a task it signals its
// own event to come back for another. It reports IDLE only with no task in hand, which is what the
// dispatcher waits for.
void* workPoolWorker(void* arg)
{
    WorkSlot* slot = static_cast<WorkSlot*>(arg);
    slot->state.store(SLOT_STARTED);
    for (;;) {
        (void)eventWait(slot->event, -1);
        if (slot->state.load() == SLOT_QUIT) {
            // Nothing of the slot may be touched after this store: the pool
            // frees it as soon as it sees the worker has exited.
            slot->state.store(SLOT_EXITED);
            return nullptr;
        }
        (void)poolLockAcquire(slot->lock);
        // The counter is shared by the pool's slots, so reading and advancing it under the common
        // lock gives each index to one worker. With count 6, the four workers may take 0 to 3, and
        // whichever finishes first draws 4.
        const int32_t i = *slot->counter;
        // The counter stays at count, so each worker finds the end for itself. With count 1, one
        // worker runs the task and the others go straight to IDLE.
        if (i >= slot->count) {
            (void)poolLockRelease(slot->lock);
            slot->state.store(SLOT_IDLE);
            continue;
        }
        // Stride 0 makes each index use table[0]; stride 1 gives each index its own entry.
        const EngineTaskFn fn = slot->table[int64_t(slot->stride) * i];
        void* taskArg = slot->args[i];
        *slot->counter = i + 1;
        (void)poolLockRelease(slot->lock);
        if (!fn) {
            slot->state.store(SLOT_IDLE);
            continue;
        }
        fn(taskArg);
        // Wake ourselves so the next task is drawn at once.
        (void)eventSignal(slot->event);
    }
}

// Stops workers 0..started-1 (each of which has a running thread), destroys
// the events of slots 0..count-1 and joins the threads.
static void stopWorkers(WorkSlot* slots, int32_t started, int32_t count)
{
    for (int32_t i = 0; i < started; ++i) {
        // A worker in either state writes no further state until its event fires, so the QUIT
        // stored next cannot be overwritten. Stored during a task, it would be lost under the
        // worker's later IDLE.
        waitForState(slots[i], SLOT_STARTED | SLOT_IDLE);
        slots[i].state.store(SLOT_QUIT);
        (void)eventSignal(slots[i].event);
    }
    // A second loop, so that the workers wind down side by side instead of one after another.
    for (int32_t i = 0; i < started; ++i) {
        waitForState(slots[i], SLOT_EXITED);
        (void)threadJoin(slots[i].thread);
        slots[i].thread = 0;
    }
    // Events go last, when no worker can be waiting on them. The count exceeds started when an
    // event was made but its thread could not be.
    for (int32_t i = 0; i < count; ++i) {
        (void)eventDestroy(slots[i].event);
        slots[i].event = nullptr;
    }
}

static void releaseSlots(WorkPool* pool)
{
    // The slots were built by placement new in raw memory, so their destructors are called by hand
    // before the block is freed. The cleared fields then make the pool look empty to
    // workPoolDispatch and workPoolDestroy.
    for (int32_t i = 0; i < pool->workerCount; ++i)
        pool->slots[i].~WorkSlot();
    memFree(pool->ctx, pool->slots);
    pool->slots = nullptr;
    pool->workerCount = 0;
}

EngineStatus workPoolStart(memCtx ctx, WorkPool* pool)
{
    if (!pool)
        return ENGINE_ERR_FAILED;
    pool->ctx = ctx;
    EngineStatus st = poolLockCreate(ctx, &pool->lock);
    if (st != ENGINE_OK)
        return st;
    const int32_t n = workPoolWorkerCount();
    WorkSlot* slots = static_cast<WorkSlot*>(memAlloc(ctx, int32_t(sizeof(WorkSlot)) * n));
    if (!slots) {
        (void)poolLockDestroy(pool->lock);
        pool->lock = nullptr;
        return ENGINE_ERR_NO_MEMORY;
    }
    for (int32_t i = 0; i < n; ++i) {
        new (&slots[i]) WorkSlot();
        slots[i].state.store(0);
        slots[i].counter = &pool->counter;
        slots[i].lock = pool->lock;
    }
    // Filled in before the first thread starts, because the failure branch below calls
    // releaseSlots, which reads both the array and its length from the pool.
    pool->slots = slots;
    pool->workerCount = n;
    pool->counter = 0;

    // Counted apart because a slot's event comes before its thread. If the third thread fails,
    // started is 2 and made is 3: two workers are joined and three events destroyed.
    int32_t started = 0, made = 0;
    for (; started < n; ++started) {
        WorkSlot& s = slots[started];
        s.event = eventCreate(ctx);
        if (!s.event)
            break;
        made = started + 1;
        // Stored before the thread exists, so it cannot overwrite the worker's STARTED, and it is
        // not a value the start-up wait below accepts.
        s.state.store(SLOT_QUIT);
        s.index = started;
        s.thread = threadStart(workPoolWorker, &s);
        if (!s.thread)
            break;
    }
    if (started < n) {
        // Stop what was started instead of waiting for a worker that never runs.
        stopWorkers(slots, started, made);
        releaseSlots(pool);
        (void)poolLockDestroy(pool->lock);
        pool->lock = nullptr;
        return ENGINE_ERR_FAILED;
    }
    for (int32_t i = 0; i < n; ++i) {
        // Without this wait a slow worker could store STARTED late, over the DISPATCHED of a first
        // run, and the handshake would be lost.
        waitForState(slots[i], SLOT_STARTED);
        slots[i].state.store(SLOT_IDLE);
    }
    return ENGINE_OK;
}

EngineStatus workPoolCreate(memCtx ctx, WorkPool** out)
{
    if (!out)
        return ENGINE_ERR_NULL_ARG;
    *out = nullptr;
    WorkPool* pool = static_cast<WorkPool*>(memAlloc(ctx, sizeof(WorkPool)));
    if (!pool)
        return ENGINE_ERR_NO_MEMORY;
    std::memset(static_cast<void*>(pool), 0, sizeof(WorkPool));
    const EngineStatus st = workPoolStart(ctx, pool);
    if (st != ENGINE_OK) {
        // The start released everything it took; nothing is left running.
        memFree(ctx, pool);
        return st;
    }
    *out = pool;
    return ENGINE_OK;
}

EngineStatus workPoolCreateAlias(memCtx ctx, WorkPool** out)
{
    return workPoolCreate(ctx, out);
}

// Gives each slot the same job and returns once all are idle again, so table and args need to live
// only for the call. The counter must be reset beforehand, as workPoolRunTable does, and runs on
// one pool must not overlap, since they share the slots and the counter.
void workPoolDispatch(WorkPool* pool, const EngineTaskFn* table, int32_t stride, void** args, int32_t count)
{
    if (!pool || !pool->slots || pool->workerCount <= 0)
        return;
    for (int32_t i = 0; i < pool->workerCount; ++i) {
        WorkSlot& s = pool->slots[i];
        s.stride = stride;
        s.count = count;
        // Replaces the IDLE left by the last run before the event fires; otherwise the closing
        // wait could pass before the worker had woken. The fields after it may follow, because the
        // worker reads them only once signalled.
        s.state.store(SLOT_DISPATCHED);
        s.table = table;
        s.args = args;
        s.counter = &pool->counter;
        s.lock = pool->lock;
        (void)eventSignal(s.event);
    }
    // A worker running a task is still DISPATCHED, so passing this loop means the tasks drawn have
    // also finished.
    for (int32_t i = 0; i < pool->workerCount; ++i)
        waitForState(pool->slots[i], SLOT_IDLE);
}

void workPoolRunTable(WorkPool* pool, const EngineTaskFn* table, int32_t stride, void** args, int32_t count)
{
    if (!pool || !table || count < 1 || !args || (stride != 0 && stride != 1))
        return;
    (void)poolLockAcquire(pool->lock);
    // The workers left the counter at the end of the last run. After a run of 8 tasks, a run of 5
    // would otherwise find 8 >= 5 and do nothing.
    pool->counter = 0;
    (void)poolLockRelease(pool->lock);
    workPoolDispatch(pool, table, stride, args, count);
}

void workPoolRun(WorkPool* pool, EngineTaskFn fn, void** args, int32_t count)
{
    // One entry with stride 0 serves every index. It can sit on the stack because the workers are
    // idle again before the call returns.
    const EngineTaskFn table[1] = {fn};
    workPoolRunTable(pool, table, 0, args, count);
}

void workPoolRunAlias(WorkPool* pool, EngineTaskFn fn, void** args, int32_t count)
{
    workPoolRun(pool, fn, args, count);
}

void workPoolRunEach(WorkPool* pool, const EngineTaskFn* table, void** args, int32_t count)
{
    workPoolRunTable(pool, table, 1, args, count);
}

namespace {

struct RowBand {
    EngineRowsFn fn;
    void* ctx;
    int32_t band, r0, r1;
};

} // namespace

static void runRowBand(void* arg)
{
    const RowBand* b = static_cast<const RowBand*>(arg);
    b->fn(b->ctx, b->band, b->r0, b->r1);
}

// Splits rows 0..rows-1 into contiguous bands that start on multiples of align and calls fn once
// for each. The caller is blocked until the bands are done, which lets the band records live on
// its stack.
void workPoolRunRows(WorkPool* pool, int32_t rows, int32_t bands, int32_t align, EngineRowsFn fn, void* ctx)
{
    if (rows < 1 || !fn)
        return;
    if (align < 1)
        align = 1;
    // Bands in units of `align` rows; the last takes what is left over.
    const int32_t units = rows / align;
    int32_t count = bands < units ? bands : units;
    if (count > kWorkPoolMaxBands)
        count = kWorkPoolMaxBands;
    // Also taken when bands is zero or negative and when rows is smaller than align, which makes
    // units 0; fn then gets all the rows as band 0 on the calling thread.
    if (count <= 1) {
        fn(ctx, 0, 0, rows);
        return;
    }
    RowBand table[kWorkPoolMaxBands];
    void* args[kWorkPoolMaxBands];
    for (int32_t i = 0; i < count; ++i) {
        // Scaling i by units spreads the remainder over the bands, in 64 bits so the product
        // cannot overflow. With 83 rows, align 8 and 4 bands, units is 10 and the bands start at
        // 0, 16, 40 and 56; the last runs to 83 and takes the 3 odd rows.
        const int32_t r0 = static_cast<int32_t>(static_cast<int64_t>(units) * i / count) * align;
        const int32_t r1 =
            i + 1 == count ? rows : static_cast<int32_t>(static_cast<int64_t>(units) * (i + 1) / count) * align;
        table[i] = RowBand{fn, ctx, i, r0, r1};
        args[i] = &table[i];
    }
    if (pool) {
        workPoolRun(pool, runRowBand, args, count);
    } else {
        // Without a pool the same bands run in order on the calling thread, so fn sees the same
        // split either way.
        for (int32_t i = 0; i < count; ++i)
            runRowBand(args[i]);
    }
}

// Releases what the pool holds but not the pool record itself. The pointers are nulled on the way,
// so a second call finds nothing to do.
void workPoolDestroy(WorkPool* pool)
{
    if (!pool)
        return;
    if (pool->slots) {
        stopWorkers(pool->slots, pool->workerCount, pool->workerCount);
        releaseSlots(pool);
    }
    if (pool->lock) {
        (void)poolLockDestroy(pool->lock);
        pool->lock = nullptr;
    }
}

void workPoolFree(WorkPool* pool)
{
    if (!pool)
        return;
    workPoolDestroy(pool);
    // The context can still be read here, because workPoolDestroy leaves both the record and its
    // ctx field alone.
    memFree(pool->ctx, pool);
}

void workPoolFreeAlias(WorkPool* pool)
{
    workPoolFree(pool);
}

// ---------------------------------------------------------------------------
// Task pool
// ---------------------------------------------------------------------------

void* taskPoolWorker(void* threadArg)
{
    TaskPool* pool = static_cast<TaskThreadArg*>(threadArg)->pool;
    for (;;) {
        pthread_mutex_lock(&pool->queueMutex);
        while (pool->taskCount == 0 && !pool->shutdown)
            pthread_cond_wait(&pool->workCond, &pool->queueMutex);
        // Tested before the queue is read, so tasks still queued at shutdown are not run. A task
        // already running is finished, because taskPoolStop joins the thread.
        if (pool->shutdown) {
            pthread_mutex_unlock(&pool->queueMutex);
            return nullptr;
        }
        // Copied out, so the ring entry can be reused as soon as the lock is dropped. The task
        // then runs with neither mutex held, which lets other threads, or the task itself, submit
        // meanwhile.
        const TaskEntry task = pool->tasks[pool->taskHead];
        pool->taskHead = (pool->taskHead + 1) % kTaskRing;
        pool->taskCount--;
        pthread_mutex_unlock(&pool->queueMutex);

        if (task.fn)
            task.fn(task.arg);

        pthread_mutex_lock(&pool->doneMutex);
        // The ring holds up to 32 finished tickets that nobody has claimed through taskPoolWait;
        // beyond that the ticket is not recorded, so submitters need to collect theirs.
        if (pool->doneCount < kTaskRing) {
            pool->done[(pool->doneHead + pool->doneCount) % kTaskRing] = task.ticket;
            pool->doneCount++;
        } else {
            std::printf("Task lost\n");
            std::fflush(stdout);
        }
        pthread_mutex_unlock(&pool->doneMutex);
        pthread_cond_signal(&pool->doneCond);
    }
}

static void taskPoolRelease(TaskPool* pool)
{
    // Runs only when no worker thread exists: either none was started or taskPoolStop has joined
    // them.
    pthread_cond_destroy(&pool->doneCond);
    pthread_cond_destroy(&pool->workCond);
    pthread_mutex_destroy(&pool->doneMutex);
    pthread_mutex_destroy(&pool->queueMutex);
    memFree(nullptr, pool->threadArgs);
    memFree(nullptr, pool->threads);
    memFree(nullptr, pool);
}

// Sets the shutdown flag, wakes and joins the first `count` threads.
static void taskPoolStop(TaskPool* pool, uint32_t count)
{
    // The flag changes under the queue mutex so that no worker can test it as 0 and then miss the
    // broadcast while on its way to sleep.
    pthread_mutex_lock(&pool->queueMutex);
    pool->shutdown = 1;
    pthread_mutex_unlock(&pool->queueMutex);
    pthread_cond_broadcast(&pool->workCond);
    for (uint32_t i = 0; i < count; ++i)
        (void)threadJoin(pool->threads[i]);
}

TaskPool* taskPoolCreate(memCtx, uint32_t n)
{
    // Anything outside 1..4 becomes 4, so both 0 and 9 give four threads.
    if (n < 1 || n > 4)
        n = 4;
    TaskPool* pool = static_cast<TaskPool*>(memAlloc(nullptr, sizeof(TaskPool)));
    if (!pool)
        return nullptr;
    std::memset(static_cast<void*>(pool), 0, sizeof(TaskPool));
    if (pthread_mutex_init(&pool->queueMutex, nullptr) != 0) {
        memFree(nullptr, pool);
        return nullptr;
    }
    if (pthread_mutex_init(&pool->doneMutex, nullptr) != 0) {
        pthread_mutex_destroy(&pool->queueMutex);
        memFree(nullptr, pool);
        return nullptr;
    }
    if (pthread_cond_init(&pool->workCond, nullptr) != 0) {
        pthread_mutex_destroy(&pool->doneMutex);
        pthread_mutex_destroy(&pool->queueMutex);
        memFree(nullptr, pool);
        return nullptr;
    }
    if (pthread_cond_init(&pool->doneCond, nullptr) != 0) {
        pthread_cond_destroy(&pool->workCond);
        pthread_mutex_destroy(&pool->doneMutex);
        pthread_mutex_destroy(&pool->queueMutex);
        memFree(nullptr, pool);
        return nullptr;
    }
    pool->threadCount = n;
    pool->threads = static_cast<EngineThread*>(memAlloc(nullptr, int32_t(sizeof(EngineThread) * n)));
    pool->threadArgs = static_cast<TaskThreadArg*>(memAlloc(nullptr, int32_t(sizeof(TaskThreadArg) * n)));
    if (!pool->threads || !pool->threadArgs) {
        taskPoolRelease(pool);
        return nullptr;
    }
    for (uint32_t i = 0; i < n; ++i) {
        pool->threadArgs[i].index = i;
        // The argument records belong to the pool and not to this loop, because a thread may read
        // its own after this function has returned.
        pool->threadArgs[i].pool = pool;
        pool->threads[i] = threadStart(taskPoolWorker, &pool->threadArgs[i]);
        if (!pool->threads[i]) {
            // Only threads 0..i-1 exist; they must be joined before the mutexes and the pool under
            // them are released.
            taskPoolStop(pool, i);
            taskPoolRelease(pool);
            return nullptr;
        }
    }
    return pool;
}

// Queues the task and returns its ticket without waiting for it to run. Only waiting tasks count
// towards the limit of 32, as a worker takes its task off the ring before running it.
int32_t taskPoolSubmit(TaskPool* pool, EngineTaskFn fn, void* arg)
{
    if (!pool)
        return ENGINE_ERR_FAILED;
    pthread_mutex_lock(&pool->queueMutex);
    if (pool->taskCount >= kTaskRing) {
        pthread_mutex_unlock(&pool->queueMutex);
        return ENGINE_ERR_QUEUE_FULL;
    }
    // First free place behind the waiting tasks, wrapped at the ring's end: head 30 with 5 waiting
    // gives 35 % 32 = 3.
    const uint32_t pos = (pool->taskHead + pool->taskCount) % kTaskRing;
    uint32_t ticket = pool->nextTicket;
    // Keeps tickets within 0..2147483646, so the cast to int32_t on return never turns one
    // negative. After 2147483646 the next ticket is 0.
    if (ticket > 2147483646u)
        ticket = 0;
    pool->nextTicket = ticket + 1;
    pool->tasks[pos].fn = fn;
    pool->tasks[pos].arg = arg;
    pool->tasks[pos].ticket = ticket;
    pool->taskCount++;
    pthread_mutex_unlock(&pool->queueMutex);
    pthread_cond_broadcast(&pool->workCond);
    return static_cast<int32_t>(ticket);
}

// Blocks until the ticket turns up among the finished ones and removes it, so a ticket can be
// claimed only once. Tickets may be claimed in a different order from the one in which they
// finish.
EngineStatus taskPoolWait(TaskPool* pool, uint32_t ticket)
{
    if (!pool)
        return ENGINE_ERR_FAILED;
    pthread_mutex_lock(&pool->doneMutex);
    for (;;) {
        // Walk the finished tickets from the head; each one passed over moves
        // behind the last, so a full pass leaves the ring as it was.
        const uint32_t n = pool->doneCount;
        // With 5, 6, 7 in the ring and 6 wanted, 5 moves behind 7, then 6 is dropped from the head
        // and 7, 5 remain.
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t t = pool->done[pool->doneHead];
            if (t == ticket) {
                pool->doneHead = (pool->doneHead + 1) % kTaskRing;
                pool->doneCount--;
                pthread_mutex_unlock(&pool->doneMutex);
                return ENGINE_OK;
            }
            pool->done[(pool->doneHead + n) % kTaskRing] = t;
            pool->doneHead = (pool->doneHead + 1) % kTaskRing;
        }
        // Gives up the mutex while asleep, so workers can add tickets. The ring may differ on
        // waking, hence the fresh walk with a newly read count.
        pthread_cond_wait(&pool->doneCond, &pool->doneMutex);
    }
}

// Stops the workers, then frees the pool, so the pointer is dead after ENGINE_OK. Tickets not yet
// claimed go with it.
EngineStatus taskPoolDestroy(TaskPool* pool)
{
    if (!pool)
        return ENGINE_ERR_FAILED;
    pthread_mutex_lock(&pool->queueMutex);
    if (pool->shutdown) {
        pthread_mutex_unlock(&pool->queueMutex);
        return ENGINE_ERR_INVALID_STATE;
    }
    pthread_mutex_unlock(&pool->queueMutex);
    taskPoolStop(pool, pool->threadCount);
    taskPoolRelease(pool);
    return ENGINE_OK;
}

uint32_t taskPoolThreadCount(const TaskPool* pool)
{
    return pool ? pool->threadCount : 0;
}

// Makes the wrap in taskPoolSubmit reachable without billions of submissions: set to 2147483646,
// the pool hands out that ticket and then 0.
void taskPoolTestSetNextTicket(TaskPool* pool, uint32_t next)
{
    pthread_mutex_lock(&pool->queueMutex);
    pool->nextTicket = next;
    pthread_mutex_unlock(&pool->queueMutex);
}

// ---------------------------------------------------------------------------
// Band runner
// ---------------------------------------------------------------------------

EngineStatus parallelInit(memCtx, BandRunner*)
{
    return ENGINE_OK;
}

void parallelRelease(BandRunner) {}

int32_t parallelBandCount()
{
    return 4;
}

// Runs the jobs one after another on the calling thread, in index order, so they are finished on
// return. The runner is not used, and a count of zero or less runs nothing.
void parallelRunBands(BandRunner, EngineTaskFn job, void** jobs, int32_t count)
{
    if (!job || !jobs)
        return;
    for (int32_t i = 0; i < count; ++i)
        job(jobs[i]);
}
