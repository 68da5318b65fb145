// Component labelling of a 12-megapixel mask holding many regions (blobs of
// random size and shape): the 4-connected table labelling and the
// 8-connected labelling with region boxes, in megapixels per second.
#include "engine_core.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench_timing.h"

namespace {

constexpr int W = 4000, H = 3000;

double bestSeconds(const std::function<void()>& run)
{
    return benchBestSeconds(5, run);
}

} // namespace

int main()
{
    MaskPlane mask{};
    if (planeCreate(nullptr, &mask, W, H) != ENGINE_OK)
        return 1;
    planeFill(&mask, 0);
    // Discs and bars of random size: about 20,000 regions, many touching.
    uint32_t s = 11;
    auto rnd = [&](int n) {
        s = s * 1664525u + 1013904223u;
        return int((s >> 8) % uint32_t(n));
    };
    for (int i = 0; i < 20000; ++i) {
        const int cx = rnd(W), cy = rnd(H), r = 2 + rnd(14);
        const bool bar = rnd(4) == 0;
        for (int y = std::max(cy - r, 0); y < std::min(cy + r, H); ++y)
            for (int x = std::max(cx - r, 0); x < std::min(cx + r, W); ++x)
                if (bar || (x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r)
                    mask.data[size_t(y) * mask.stride + x] = 255;
    }
    std::vector<int16_t> labels(size_t(W) * H);
    std::vector<LabelEntry> table(16384);
    const double tTable = bestSeconds([&] {
        planeLabelComponents(mask.data, W, H, mask.stride, nullptr, 255, labels.data(), table.data(), 16384);
    });
    std::vector<uint32_t> boxLabels(size_t(W) * H);
    mask.left = mask.top = 0;
    mask.right = W;
    mask.bottom = H;
    int32_t regions = 0;
    const double tBoxes = bestSeconds([&] {
        uint8_t* records = nullptr;
        regions = planeLabelBoxes(nullptr, &mask, 0, boxLabels.data(), &records);
        memFree(nullptr, records);
    });
    planeFree(nullptr, &mask);
    const double mp = double(W) * H / 1e6;
    std::printf("planeLabelComponents (4-connected, table of 16384): %.1f MP/s (%.1f ms)\n", mp / tTable,
                tTable * 1e3);
    std::printf("planeLabelBoxes (8-connected, %d regions with boxes): %.1f MP/s (%.1f ms)\n", regions, mp / tBoxes,
                tBoxes * 1e3);
    return 0;
}
