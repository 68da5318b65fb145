// Noise reduction under threads: two handles, each with its own pool of four
// workers, run at once and must give exactly the single-threaded result.
// Also built and run under ThreadSanitizer (label tsan).
#include "denoise.h"

#include "yuv_records.h"

#include <gtest/gtest.h>

#include <vector>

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
        EXPECT_EQ(denoiseSetMode(hd.ctx, 0), ENGINE_OK);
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
        EXPECT_EQ(denoiseSetMode(ctx, 0), ENGINE_OK);
        for (int i = 0; i < 2 && j->status == 0; ++i)
            j->status = denoiseProcess(ctx, &j->src->rec, &j->dst->rec, nullptr, nullptr);
        denoiseDestroy(ctx);
        return nullptr;
    };
    EngineThread t1 = threadStart(run, &jobs[0]);
    EngineThread t2 = threadStart(run, &jobs[1]);
    ASSERT_NE(t1, 0u);
    ASSERT_NE(t2, 0u);
    EXPECT_EQ(threadJoin(t1), ENGINE_OK);
    EXPECT_EQ(threadJoin(t2), ENGINE_OK);
    EXPECT_EQ(jobs[0].status, 0);
    EXPECT_EQ(jobs[1].status, 0);
    EXPECT_TRUE(d1.sameBytes(ref));
    EXPECT_TRUE(d2.sameBytes(ref));
}

// The workers take tiles as they come free, each with its own scratch slot
// (and, measuring the noise, histograms of its own); a run on the calling
// thread takes them in order with one slot. Both give the same bytes and the
// same noise profile, on pictures of more tiles than workers.
TEST(DenoiseThreads, PoolAndCallingThreadGiveTheSameBytes)
{
    struct Case {
        uint32_t format;
        int width, height;
    };
    // The 0x401 strips come out as 7 and 12 tiles, the last one narrower.
    const Case cases[] = {{0x501, 640, 480}, {0x401, 42000, 16}, {0x401, 70001, 14}, {0x601, 322, 258}};
    uint32_t seed = 5;
    for (const Case& c : cases) {
        Record src(c.format, c.width, c.height, yuvtest::noisyFlat(100, 130, 120, 12, seed++));
        Record one(c.format, c.width, c.height);
        Record pool(c.format, c.width, c.height);
        std::vector<uint8_t> profiles[2];
        for (int threads : {1, 0}) {
            // A run without a profile measures the noise on its workers too.
            Handle h;
            EXPECT_EQ(denoiseSetMode(h.ctx, 0), ENGINE_OK);
            ASSERT_EQ(denoiseSetThreadCount(h.ctx, threads), 0);
            ASSERT_EQ(denoiseProcess(h.ctx, &src.rec, threads == 1 ? &one.rec : &pool.rec, nullptr, nullptr), 0);
            profiles[threads].resize(kNoiseProfileBytes);
            ASSERT_EQ(denoiseEstimateNoise(h.ctx, &src.rec, profiles[threads].data()), 0);
        }
        EXPECT_TRUE(one.sameBytes(pool)) << std::hex << c.format << std::dec << " " << c.width << "x" << c.height;
        EXPECT_FALSE(one.sameBytes(src));
        EXPECT_EQ(profiles[0], profiles[1]) << c.width << "x" << c.height;
    }
    Handle h;
    EXPECT_EQ(denoiseSetThreadCount(h.ctx, 2), ENGINE_ERR_MODE);
    EXPECT_EQ(denoiseSetThreadCount(nullptr, 1), ENGINE_ERR_NULL_ARG);
}
