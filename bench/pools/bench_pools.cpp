// A band job over a 12-megapixel plane run through the worker pool as one
// band (one worker busy) and as four bands (four workers), and the round trip
// of the task pool per task. The speed-up goal assumes four free cores.
#include "engine_core.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "bench_timing.h"
#include "bench_goal.h"

namespace {

constexpr int W = 4000, H = 3000;

struct Band {
    const uint8_t* src;
    uint8_t* dst;
    int stride, width, y0, y1;
};

// Three passes of a 1-2-1 blur, a gain and a threshold over strips of 64
// rows of the band: the kind of per-band work the retouch features hand to
// the pool, without allocations (which would measure the heap instead).
// Strips keep the working set the same whether one band covers the plane or four.
void stripJob(const uint8_t* s, uint8_t* d, int stride, int width, int rows)
{
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < rows; ++y) {
            const uint8_t* r = (pass == 0 ? s : d) + size_t(y) * stride;
            uint8_t* o = d + size_t(y) * stride;
            uint8_t prev = r[0];
            for (int x = 0; x < width; ++x) {
                const uint8_t next = r[std::min(x + 1, width - 1)];
                const uint8_t cur = r[x];
                o[x] = uint8_t((prev + 2 * cur + next + 2) >> 2);
                prev = cur;
            }
        }
        (void)planeGain(d, stride, SAMPLE_U8, d, stride, SAMPLE_U8, width, rows, 300);
        (void)planeThreshold(d, stride, d, stride, width, rows, 40, 4);
    }
}

void bandJob(void* arg)
{
    const Band& b = *static_cast<const Band*>(arg);
    for (int y = b.y0; y < b.y1; y += 64) {
        const int rows = std::min(64, b.y1 - y);
        stripJob(b.src + size_t(y) * b.stride, b.dst + size_t(y) * b.stride, b.stride, b.width, rows);
    }
}

double bestSeconds(const std::function<void()>& run, int repeats)
{
    return benchBestSeconds(repeats, run);
}

void emptyTask(void*) {}

} // namespace

int main()
{
    std::vector<uint8_t> src(size_t(W) * H), dst(src.size());
    uint32_t s = 3;
    for (auto& v : src) {
        s = s * 1664525u + 1013904223u;
        v = uint8_t(s >> 24);
    }
    WorkPool* pool = nullptr;
    if (workPoolCreate(nullptr, &pool) != ENGINE_OK) {
        std::printf("pool failed\n");
        return 1;
    }
    Band whole{src.data(), dst.data(), W, W, 0, H};
    void* one[1] = {&whole};
    const int n = workPoolWorkerCount();
    std::vector<Band> bands(static_cast<size_t>(n));
    std::vector<void*> args(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        bands[size_t(i)] = Band{src.data(), dst.data(), W, W, H * i / n, H * (i + 1) / n};
        args[size_t(i)] = &bands[size_t(i)];
    }
    const double t1 = bestSeconds([&] { workPoolRun(pool, bandJob, one, 1); }, 5);
    const double t4 = bestSeconds([&] { workPoolRun(pool, bandJob, args.data(), n); }, 5);
    workPoolFree(pool);

    TaskPool* tasks = taskPoolCreate(nullptr, 2);
    constexpr int kTasks = 20000;
    const double tTasks = bestSeconds(
        [&] {
            for (int i = 0; i < kTasks; ++i)
                (void)taskPoolWait(tasks, uint32_t(taskPoolSubmit(tasks, emptyTask, nullptr)));
        },
        3);
    (void)taskPoolDestroy(tasks);

    std::printf("band job, 12 MP: 1 worker %.1f ms, %d workers %.1f ms, speed-up %.2f (%u hardware threads)\n",
                t1 * 1e3, n, t4 * 1e3, t1 / t4, std::thread::hardware_concurrency());
    std::printf("task pool: %.2f us per submitted and awaited task\n", tTasks / kTasks * 1e6);
    benchGoal("pool_speedup", t1, t4, "target>=3", 2);
    return 0;
}
