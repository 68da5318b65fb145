// Noise reduction under threads: two handles, each with its own pool of four
// workers, run at once and must give exactly the single-threaded result.
// Also built and run under ThreadSanitizer (label tsan).
#include "denoise.h"

#include "yuv_records.h"

#include <gtest/gtest.h>

using yuvtest::Record;

namespace {

struct Handle {
    DenoiseContext* ctx = nullptr;
    Handle() { EXPECT_EQ(denoiseCreate(&ctx), 0); }
    ~Handle() { denoiseDestroy(ctx); }
};

} // namespace

TEST(DenoiseThreads, ConcurrentHandlesAndRepeatedRunsAgree)
{
    Record src(0x501, 320, 256, yuvtest::noisyFlat(110, 120, 140, 9, 21));
    Record ref(0x501, 320, 256);
    {
        Handle hd;
        denoiseSetMode(hd.ctx, 0);
        ASSERT_EQ(denoiseProcess(hd.ctx, &src.rec, &ref.rec, nullptr, nullptr), 0);
    }
    struct Job {
        const Record* src;
        Record* dst;
        EngineStatus status;
    };
    Record d1(0x501, 320, 256);
    Record d2(0x501, 320, 256);
    Job jobs[2] = {{&src, &d1, -1}, {&src, &d2, -1}};
    auto run = [](void* arg) -> void* {
        Job* j = static_cast<Job*>(arg);
        DenoiseContext* ctx = nullptr;
        j->status = denoiseCreate(&ctx);
        denoiseSetMode(ctx, 0);
        for (int i = 0; i < 2 && j->status == 0; ++i)
            j->status = denoiseProcess(ctx, &j->src->rec, &j->dst->rec, nullptr, nullptr);
        denoiseDestroy(ctx);
        return nullptr;
    };
    EngineThread t1 = threadStart(run, &jobs[0]);
    EngineThread t2 = threadStart(run, &jobs[1]);
    ASSERT_NE(t1, 0u);
    ASSERT_NE(t2, 0u);
    threadJoin(t1);
    threadJoin(t2);
    EXPECT_EQ(jobs[0].status, 0);
    EXPECT_EQ(jobs[1].status, 0);
    EXPECT_TRUE(d1.sameBytes(ref));
    EXPECT_TRUE(d2.sameBytes(ref));
}
