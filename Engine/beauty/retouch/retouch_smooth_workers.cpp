// Helper threads for the smoothing's independent jobs (band pyramids, the
// planes of a band, the copy of the source).
//
// The helpers are started once, at first use, one fewer than the processors,
// and then wait for queued jobs. A caller queues all but its first job, runs
// that one itself, then runs every job of its own that no helper has taken
// yet, and only then waits for the ones a helper is running. A job that
// queues jobs of its own (a band running its planes) therefore never waits on
// a job that nobody runs, and the processors are never asked to run more
// jobs at once than they have. (A thread per job and call would put up to
// twelve on eight processors and cost milliseconds in thread creation.)
#include "retouch_smooth.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int32_t kMaxHelpers = 15;
constexpr int32_t kMaxGroupJobs = 16;

// Set by tests: the pool acts as on a one-processor machine (no helpers).
std::atomic<bool> s_helpersOff{false};

struct JobGroup;

struct QueuedJob {
    EngineTaskFn fn;
    void* arg;
    JobGroup* group;
    QueuedJob* next;
    int32_t state;  // 0 queued, 1 running, 2 finished (under the pool's lock)
};

struct JobGroup {
    std::condition_variable finished;
};

class HelperPool {
public:
    static HelperPool& instance()
    {
        static HelperPool pool;
        return pool;
    }

    bool run(EngineTaskFn fn, void** jobs, int32_t count)
    {
        if (count < 2 || count > kMaxGroupJobs || helpers_ == 0 || s_helpersOff.load())
            return false;
        QueuedJob queued[kMaxGroupJobs];
        JobGroup group;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (int32_t i = 1; i < count; ++i) {
                queued[i] = {fn, jobs[i], &group, nullptr, 0};
                append(&queued[i]);
            }
        }
        for (int32_t i = 1; i < count && i <= helpers_; ++i)
            work_.notify_one();
        fn(jobs[0]);
        // Whatever no helper has taken yet runs here, before any waiting.
        for (int32_t i = 1; i < count; ++i) {
            std::unique_lock<std::mutex> lock(mutex_);
            if (queued[i].state != 0)
                continue;
            unlink(&queued[i]);
            queued[i].state = 1;
            lock.unlock();
            fn(jobs[i]);
            lock.lock();
            queued[i].state = 2;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        for (int32_t i = 1; i < count; ++i)
            group.finished.wait(lock, [&] { return queued[i].state == 2; });
        return true;
    }

    ~HelperPool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        for (int32_t i = 0; i < helpers_; ++i)
            pthread_join(threads_[i], nullptr);
    }

    HelperPool(const HelperPool&) = delete;
    HelperPool& operator=(const HelperPool&) = delete;

private:
    HelperPool()
    {
        const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
        const int32_t want = cpus > 1 ? int32_t(cpus > kMaxHelpers + 1 ? kMaxHelpers : cpus - 1) : 0;
        // The helpers are the process's own, not a retouch's: they are made
        // with the system's threads directly, outside the engine's failure
        // injection. Fewer helpers than asked for still work; none means
        // every job runs on its caller.
        while (helpers_ < want && pthread_create(&threads_[helpers_], nullptr, helperMain, this) == 0)
            ++helpers_;
    }

    static void* helperMain(void* arg)
    {
        static_cast<HelperPool*>(arg)->serve();
        return nullptr;
    }

    void serve()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            work_.wait(lock, [&] { return stopping_ || head_ != nullptr; });
            if (!head_)
                return;
            QueuedJob* job = head_;
            unlink(job);
            job->state = 1;
            lock.unlock();
            job->fn(job->arg);
            lock.lock();
            job->state = 2;
            // Under the lock: the caller cannot see the job finished, return
            // and drop its group before the signal is given.
            job->group->finished.notify_all();
        }
    }

    void append(QueuedJob* job)
    {
        job->next = nullptr;
        if (tail_)
            tail_->next = job;
        else
            head_ = job;
        tail_ = job;
    }

    void unlink(QueuedJob* job)
    {
        QueuedJob* prev = nullptr;
        for (QueuedJob* q = head_; q; prev = q, q = q->next) {
            if (q != job)
                continue;
            (prev ? prev->next : head_) = q->next;
            if (tail_ == q)
                tail_ = prev;
            return;
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    QueuedJob* head_ = nullptr;
    QueuedJob* tail_ = nullptr;
    bool stopping_ = false;
    pthread_t threads_[kMaxHelpers] = {};
    int32_t helpers_ = 0;
};

} // namespace

bool smoothRunAtOnce(EngineTaskFn fn, void** jobs, int32_t count)
{
    if (!fn || !jobs)
        return false;
    return HelperPool::instance().run(fn, jobs, count);
}

void smoothSetHelpersOff(bool off)
{
    s_helpersOff.store(off);
}
