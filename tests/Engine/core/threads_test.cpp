/*
 * Drives the engine's events, threads, WorkPool, TaskPool and BandRunner through their plain
 * calls, and reads event and pool fields where a return value alone does not show the state. Tasks
 * receive a void* to an atomic counter or a Gate, so a test can count what ran or hold a worker in
 * place. Failures come from memTestFailAfter and threadTestFailAfter, which are put back to -1
 * after use. States reached on another thread are awaited with spinUntil, which has no time limit:
 * a condition that never comes true hangs the run.
 */
#include "engine_core.h"
#include "engine_testing.h"
#include "engine_threads_private.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

void* setFlag(void* arg)
{
    static_cast<std::atomic<int>*>(arg)->store(1);
    return nullptr;
}

void countTask(void* arg)
{
    static_cast<std::atomic<int>*>(arg)->fetch_add(1);
}

// Polls on the calling thread and yields between tries. Conditions that read a pool's plain
// counters must take the matching mutex themselves; those on atomics need none.
void spinUntil(const std::function<bool()>& cond)
{
    while (!cond())
        std::this_thread::yield();
}

} // namespace

TEST(Event, AutoResetAndNonBlockingWait)
{
    EngineEvent* ev = eventCreate(nullptr);
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(eventWait(ev, 0), ENGINE_OK) << "a clear event with a timeout other than -1 does not block";
    EXPECT_EQ(eventSignal(ev), ENGINE_OK);
    // The waits here return ENGINE_OK with or without a signal, so the flag field is what shows
    // whether one was stored and then consumed.
    EXPECT_EQ(ev->flag, 1u);
    EXPECT_EQ(eventWait(ev, 5), ENGINE_OK);
    EXPECT_EQ(ev->flag, 0u) << "the wait cleared the flag";
    EXPECT_EQ(eventWait(ev, 5), ENGINE_OK);

    // A blocking wait returns once another thread signals.
    std::thread t([ev] { EXPECT_EQ(eventSignal(ev), ENGINE_OK); });
    // The signal may arrive before or after this wait begins. Both orders pass, because the flag
    // stays set until a wait clears it.
    EXPECT_EQ(eventWait(ev, -1), ENGINE_OK);
    // Joined before the event is destroyed, so the signalling thread can no longer be using it.
    t.join();
    EXPECT_EQ(eventDestroy(nullptr, ev), ENGINE_OK);

    EXPECT_EQ(eventWait(nullptr, -1), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(eventSignal(nullptr), ENGINE_ERR_NULL_ARG);
    EXPECT_EQ(eventDestroy(nullptr), ENGINE_ERR_NULL_ARG);

    // Index 0 fails the very next engine allocation; -1 switches the failure off again.
    memTestFailAfter(0);
    EXPECT_EQ(eventCreate(), nullptr);
    memTestFailAfter(-1);
}

TEST(Thread, StartAndJoin)
{
    // A null entry function gives handle 0, and joining 0 is accepted, so the result of a failed
    // start can be joined without a check.
    EXPECT_EQ(threadStart(nullptr, nullptr), 0u);
    EXPECT_EQ(threadJoin(0), ENGINE_OK);
    std::atomic<int> flag{0};
    EngineThread t = threadStart(setFlag, &flag);
    ASSERT_NE(t, 0u);
    EXPECT_EQ(threadJoinAlias(t), ENGINE_OK);
    EXPECT_EQ(flag.load(), 1);

    threadTestFailAfter(0);
    EXPECT_EQ(threadStart(setFlag, &flag), 0u);
    threadTestFailAfter(-1);
}

TEST(WorkPool, RunsEveryTaskExactlyOnce)
{
    WorkPool* pool = nullptr;
    ASSERT_EQ(workPoolCreate(nullptr, &pool), ENGINE_OK);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(workPoolWorkerCount(), 4);

    // With a count of 0 the null argument table is not needed, and every slot must still be idle
    // afterwards.
    workPoolRun(pool, countTask, nullptr, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(pool->slots[i].state.load(), uint32_t(SLOT_IDLE));

    // One counter per task: a total alone would hide one task skipped and another run twice. Ten
    // tasks also exceed the four workers. Reading the counters straight after the run relies on
    // the call returning only when its tasks are finished.
    std::atomic<int> counts[10];
    void* args[10];
    for (int i = 0; i < 10; ++i) {
        counts[i] = 0;
        args[i] = &counts[i];
    }
    workPoolRun(pool, countTask, args, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(counts[i].load(), 1) << i;

    // A null entry skips its task; the others still run.
    EngineTaskFn table[10];
    for (int i = 0; i < 10; ++i) {
        table[i] = countTask;
        counts[i] = 0;
    }
    table[3] = nullptr;
    workPoolRunEach(pool, table, args, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(counts[i].load(), i == 3 ? 0 : 1) << i;

    // Only has to return; the counters are not looked at again.
    workPoolRun(nullptr, countTask, args, 10);
    workPoolFree(pool);
    workPoolFree(nullptr);
}

namespace {

// The -1 in r0 marks a band that was never reported, which is how the test finds the end of the
// list.
struct SeenBand {
    int32_t r0 = -1, r1 = -1;
    std::thread::id thread;
};

// Each band writes only the element at its own index, so bands on different threads need no lock.
void noteBand(void* ctx, int32_t band, int32_t r0, int32_t r1)
{
    SeenBand& b = static_cast<SeenBand*>(ctx)[band];
    b.r0 = r0;
    b.r1 = r1;
    b.thread = std::this_thread::get_id();
}

} // namespace

// Bands cover the rows in order without gaps, start on multiples of the
// alignment, never outnumber the rows or the limit, and a single band runs on
// the calling thread.
TEST(WorkPool, RunRowsCutsAlignedBandsInOrder)
{
    WorkPool* pool = nullptr;
    ASSERT_EQ(workPoolCreate(nullptr, &pool), ENGINE_OK);
    // The expected counts fit the smallest of the band limit, 16 and rows / align rounded down,
    // but at least 1. So 5 rows at alignment 2 give 2 bands, 3 rows give 1, and 100 rows with a
    // limit of 40 give 16. A limit of 0 gives one band, and an alignment of 0 counts as 1.
    struct Case {
        int32_t rows, bands, align, count;
    } cases[] = {
        {1, 16, 1, 1}, {1, 16, 2, 1}, {3, 16, 2, 1},   {5, 16, 2, 2},   {7, 4, 1, 4},
        {17, 16, 1, 16}, {100, 40, 1, 16}, {101, 16, 2, 16}, {9, 0, 1, 1}, {9, 3, 0, 3},
    };
    // The second pass has no pool: the cuts must be the same, with the work done on the calling
    // thread.
    for (WorkPool* p : {pool, static_cast<WorkPool*>(nullptr)}) {
        for (const Case& c : cases) {
            // The extra element keeps its -1 when the band limit is respected, and catches one
            // band too many when it is not.
            SeenBand seen[kWorkPoolMaxBands + 1];
            workPoolRunRows(p, c.rows, c.bands, c.align, noteBand, seen);
            const int32_t align = c.align < 1 ? 1 : c.align;
            int32_t next = 0, count = 0;
            while (count <= kWorkPoolMaxBands && seen[count].r0 >= 0) {
                EXPECT_EQ(seen[count].r0, next) << c.rows << " band " << count;
                EXPECT_GT(seen[count].r1, seen[count].r0);
                EXPECT_EQ(seen[count].r0 % align, 0);
                next = seen[count].r1;
                ++count;
            }
            // Each band had to begin where the previous one ended, so ending at the row count
            // proves full coverage.
            EXPECT_EQ(next, c.rows) << c.rows;
            EXPECT_EQ(count, c.count) << c.rows << " / " << c.bands;
            if (count == 1 || !p) {
                EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
            }
        }
    }
    SeenBand none[1];
    workPoolRunRows(pool, 0, 4, 1, noteBand, none);
    EXPECT_EQ(none[0].r0, -1);
    workPoolRunRows(pool, 8, 4, 1, nullptr, none);
    workPoolFree(pool);
}

// A pool whose start fails part-way stops the workers it started and hands
// nothing out; no allocation is left behind and nothing hangs.
TEST(WorkPool, StartFailureStopsStartedWorkers)
{
    // Compared as a difference, so allocations still held from earlier do not matter.
    const int64_t before = memTestOutstanding();
    // Indexes 0 to 2 hit the pool's own memory and give ENGINE_ERR_NO_MEMORY; a failure while
    // starting a worker gives ENGINE_ERR_FAILED. By the order below, 5 is the second worker's
    // event and 8 the third worker's thread handle, so one and two workers already exist by then.
    struct Case {
        int allocFail;  // allocation index that fails, -1 none
        int threadFail; // thread creation index that fails, -1 none
        EngineStatus want;
    };
    // Allocation order: pool record, lock, slots, then per worker its event and thread handle.
    const Case cases[] = {
        {0, -1, ENGINE_ERR_NO_MEMORY}, {1, -1, ENGINE_ERR_NO_MEMORY}, {2, -1, ENGINE_ERR_NO_MEMORY},
        {3, -1, ENGINE_ERR_FAILED},    {5, -1, ENGINE_ERR_FAILED},    {8, -1, ENGINE_ERR_FAILED},
        {-1, 0, ENGINE_ERR_FAILED},    {-1, 2, ENGINE_ERR_FAILED},    {-1, 3, ENGINE_ERR_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alloc " << c.allocFail << " thread " << c.threadFail);
        memTestFailAfter(c.allocFail);
        threadTestFailAfter(c.threadFail);
        // Starts as a non-null junk value, so the null check shows that the failed create really
        // cleared it.
        WorkPool* pool = reinterpret_cast<WorkPool*>(uintptr_t(1));
        EXPECT_EQ(workPoolCreate(nullptr, &pool), c.want);
        memTestFailAfter(-1);
        threadTestFailAfter(-1);
        EXPECT_EQ(pool, nullptr);
        workPoolFree(pool);
        EXPECT_EQ(memTestOutstanding(), before);
    }
    EXPECT_EQ(workPoolStart(nullptr, nullptr), ENGINE_ERR_FAILED);
    EXPECT_EQ(workPoolCreate(nullptr, nullptr), ENGINE_ERR_NULL_ARG);
}

TEST(TaskPool, ThreadCountsAndTickets)
{
    // Requests for 1, 2 and 4 threads are kept; 0 and 7 both give 4.
    const struct {
        uint32_t asked, want;
    } counts[] = {{0, 4}, {7, 4}, {2, 2}, {1, 1}, {4, 4}};
    for (auto c : counts) {
        TaskPool* p = taskPoolCreate(nullptr, c.asked);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(taskPoolThreadCount(p), c.want);
        EXPECT_EQ(taskPoolDestroy(p), ENGINE_OK);
    }

    TaskPool* p = taskPoolCreate(nullptr, 2);
    std::atomic<int> n{0};
    EXPECT_EQ(taskPoolSubmit(p, countTask, &n), 0);
    EXPECT_EQ(taskPoolSubmit(p, countTask, &n), 1);
    // Waiting in reverse order shows that a ticket can be collected whatever was submitted before
    // it.
    EXPECT_EQ(taskPoolWait(p, 1), ENGINE_OK);
    EXPECT_EQ(taskPoolWait(p, 0), ENGINE_OK);
    // The last ticket is 2147483646, one below the largest int32_t; the next is 0, so tickets
    // never turn negative. Ticket 0 was collected above and is free for reuse.
    taskPoolTestSetNextTicket(p, 2147483646u);
    EXPECT_EQ(taskPoolSubmit(p, countTask, &n), 2147483646);
    EXPECT_EQ(taskPoolSubmit(p, countTask, &n), 0) << "tickets start again at 0";
    EXPECT_EQ(taskPoolWait(p, 2147483646u), ENGINE_OK);
    EXPECT_EQ(taskPoolWait(p, 0), ENGINE_OK);
    EXPECT_EQ(n.load(), 4);

    // A ticket that finished before the call is found at once; the others stay.
    for (int i = 0; i < 3; ++i)
        taskPoolSubmit(p, countTask, &n);
    spinUntil([p] {
        pthread_mutex_lock(&p->doneMutex);
        const uint32_t c = p->doneCount;
        pthread_mutex_unlock(&p->doneMutex);
        return c == 3;
    });
    // Takes the middle one of tickets 1, 2 and 3, so the entries on both sides of it must survive
    // the removal.
    EXPECT_EQ(taskPoolWait(p, 2), ENGINE_OK);
    EXPECT_EQ(p->doneCount, 2u);
    EXPECT_EQ(taskPoolWait(p, 1), ENGINE_OK);
    EXPECT_EQ(taskPoolWait(p, 3), ENGINE_OK);
    EXPECT_EQ(taskPoolDestroy(p), ENGINE_OK);

    EXPECT_EQ(taskPoolSubmit(nullptr, countTask, &n), ENGINE_ERR_FAILED);
    EXPECT_EQ(taskPoolWait(nullptr, 0), ENGINE_ERR_FAILED);
    EXPECT_EQ(taskPoolDestroy(nullptr), ENGINE_ERR_FAILED);
}

namespace {
struct Gate {
    std::atomic<int> open{0};
    std::atomic<int> entered{0};
};
// Reports its entry before it starts to spin, so a test can tell a task that holds the worker from
// one still queued.
void gatedTask(void* arg)
{
    Gate* g = static_cast<Gate*>(arg);
    g->entered.fetch_add(1);
    while (!g->open.load())
        std::this_thread::yield();
}
} // namespace

TEST(TaskPool, FullQueueAndShutdownWithQueuedTasks)
{
    TaskPool* p = taskPoolCreate(nullptr, 1);
    ASSERT_NE(p, nullptr);
    Gate blocker;
    const int32_t bt = taskPoolSubmit(p, gatedTask, &blocker);
    // The only worker must have taken the blocker first. Otherwise it would still fill a queue
    // place, and the last of the 32 submissions below would be refused.
    spinUntil([&] { return blocker.entered.load() == 1; });

    std::atomic<int> ran{0};
    std::vector<int32_t> tickets;
    for (int i = 0; i < 32; ++i)
        tickets.push_back(taskPoolSubmit(p, countTask, &ran));
    EXPECT_EQ(taskPoolSubmit(p, countTask, &ran), ENGINE_ERR_QUEUE_FULL);

    // Shut down from another thread while the worker is busy: the queued tasks
    // never run, and a second destroy sees the pool already shutting down.
    std::thread destroyer([p] { EXPECT_EQ(taskPoolDestroy(p), ENGINE_OK); });
    // Makes sure the other thread's destroy came first. The gate stays shut until the second
    // destroy has returned, because the first one may finish with the pool once the worker is let
    // go.
    spinUntil([p] {
        pthread_mutex_lock(&p->queueMutex);
        const uint32_t s = p->shutdown;
        pthread_mutex_unlock(&p->queueMutex);
        return s != 0;
    });
    EXPECT_EQ(taskPoolDestroy(p), ENGINE_ERR_INVALID_STATE);
    blocker.open = 1;
    destroyer.join();
    EXPECT_EQ(ran.load(), 0);
    (void)bt;
}

TEST(TaskPool, SubmissionSucceedsOnceAWorkerTookATask)
{
    TaskPool* p = taskPoolCreate(nullptr, 1);
    // Each task waits for its own gate, so the test releases them one at a
    // time and the finished ring never holds more than one ticket.
    std::vector<Gate> gates(34);
    std::vector<int32_t> tickets;
    tickets.push_back(taskPoolSubmit(p, gatedTask, &gates[0]));
    spinUntil([&] { return gates[0].entered.load() == 1; });
    for (int i = 1; i <= 32; ++i)
        tickets.push_back(taskPoolSubmit(p, gatedTask, &gates[i]));
    EXPECT_EQ(taskPoolSubmit(p, gatedTask, &gates[33]), ENGINE_ERR_QUEUE_FULL);
    gates[0].open = 1;
    spinUntil([&] { return gates[1].entered.load() == 1; }); // the worker took the next task
    // The refused submission used up no number: one running and 32 queued tasks hold tickets 0 to
    // 32, so this one gets 33.
    tickets.push_back(taskPoolSubmit(p, gatedTask, &gates[33]));
    EXPECT_EQ(tickets.back(), 33);
    for (size_t i = 0; i < tickets.size(); ++i) {
        gates[i].open = 1;
        EXPECT_EQ(taskPoolWait(p, uint32_t(tickets[i])), ENGINE_OK);
    }
    EXPECT_EQ(taskPoolDestroy(p), ENGINE_OK);
}

TEST(TaskPool, UncollectedTicketBeyondTheRingIsReportedLost)
{
    TaskPool* p = taskPoolCreate(nullptr, 1);
    std::atomic<int> n{0};
    testing::internal::CaptureStdout();
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(taskPoolSubmit(p, countTask, &n), i);
    // All 32 finished tickets are left uncollected, which fills the ring; the next task's ticket
    // finds no place.
    spinUntil([&] { return n.load() == 32; });
    ASSERT_EQ(taskPoolSubmit(p, countTask, &n), 32);
    spinUntil([&] { return n.load() == 33; });
    // The lost ticket's report follows its task; wait until the worker is idle again.
    spinUntil([p] {
        pthread_mutex_lock(&p->queueMutex);
        const uint32_t q = p->taskCount;
        pthread_mutex_unlock(&p->queueMutex);
        pthread_mutex_lock(&p->doneMutex);
        const uint32_t d = p->doneCount;
        pthread_mutex_unlock(&p->doneMutex);
        return q == 0 && d == 32;
    });
    EXPECT_EQ(taskPoolDestroy(p), ENGINE_OK);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Task lost\n");
}

TEST(BandRunner, RunsJobsInOrderOnTheCallingThread)
{
    BandRunner runner = nullptr;
    EXPECT_EQ(parallelInit(nullptr, &runner), ENGINE_OK);
    EXPECT_EQ(runner, nullptr);
    EXPECT_EQ(parallelBandCount(), 4);
    struct Job {
        // A plain vector without a lock, which works only because the jobs run one after another
        // on the calling thread.
        std::vector<int>* order;
        int id;
        std::thread::id thread;
    };
    std::vector<int> order;
    Job jobs[3] = {{&order, 0, {}}, {&order, 1, {}}, {&order, 2, {}}};
    void* ptrs[3] = {&jobs[0], &jobs[1], &jobs[2]};
    parallelRunBands(runner, [](void* a) {
        Job* j = static_cast<Job*>(a);
        j->order->push_back(j->id);
        j->thread = std::this_thread::get_id();
    }, ptrs, 3);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(jobs[2].thread, std::this_thread::get_id());
    parallelRunBands(runner, nullptr, ptrs, 3);
    // With a count of 0 the job must not be called at all, or FAIL reports it.
    parallelRunBands(runner, [](void*) { FAIL(); }, ptrs, 0);
    parallelRelease(runner);
}
