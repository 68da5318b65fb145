// 12-megapixel colour conversions on one thread: packed B,G,R to packed
// Y0 U Y1 V and back, and to and from three-plane 4:2:0, against libyuv's
// nearest conversions in the same run (ARGB <-> YUY2, RGB24 <-> I420).
#include "engine_core.h"

#include <libyuv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench_timing.h"
#include "bench_goal.h"

namespace {

// Both sides are even, so the halved chroma planes (2000 x 1500) cover the picture exactly.
constexpr int W = 4000, H = 3000;

double bestSeconds(const std::function<void()>& run)
{
    // The fastest of seven wall-clock runs counts; results are seconds, not rates.
    return benchBestSeconds(7, run);
}

struct Result {
    const char* name;
    double ours, peer;
};

} // namespace

int main()
{
    std::vector<uint8_t> bgr(size_t(W) * H * 3), bgrOut(bgr.size()), argb(size_t(W) * H * 4), argbOut(argb.size());
    std::vector<uint8_t> yuy2(size_t(W) * H * 2), yuy2Peer(yuy2.size());
    std::vector<uint8_t> yPlane(size_t(W) * H), uPlane(size_t(W / 2) * (H / 2)), vPlane(uPlane.size());
    uint32_t s = 1;
    for (size_t i = 0; i < bgr.size(); ++i) {
        // The top four bits of s add 0 to 15. The ramp i / 3 is per pixel and peaks at 3999 * 200
        // / 4000 = 199, so the sum stays at or below 214 and never wraps the byte.
        s = s * 1664525u + 1013904223u;
        // Smooth content with noise, like a photograph.
        bgr[i] = uint8_t(((i / 3) % W) * 200 / W + (s >> 28));
    }
    // libyuv's ARGB lies in memory as B, G, R, A, so the bytes copy over in order and both sides
    // convert the same picture.
    for (size_t p = 0; p < size_t(W) * H; ++p) {
        argb[4 * p] = bgr[3 * p];
        argb[4 * p + 1] = bgr[3 * p + 1];
        argb[4 * p + 2] = bgr[3 * p + 2];
        argb[4 * p + 3] = 255;
    }
    uint8_t* planes[3] = {yPlane.data(), uPlane.data(), vPlane.data()};
    const uint32_t pitches[3] = {uint32_t(W), uint32_t(W / 2), uint32_t(W / 2)};

    std::vector<Result> results;
    // The peer writes to its own buffer, because yuy2 must keep our output: both decoders below
    // read it.
    results.push_back({"bgr_to_yuy2",
                       bestSeconds([&] { bgrToYuy2(bgr.data(), W * 3, yuy2.data(), W * 2, W, H); }),
                       bestSeconds([&] { libyuv::ARGBToYUY2(argb.data(), W * 4, yuy2Peer.data(), W * 2, W, H); })});
    results.push_back({"yuy2_to_bgr",
                       bestSeconds([&] { yuy2ToBgr(yuy2.data(), W * 2, bgrOut.data(), W * 3, W, H); }),
                       bestSeconds([&] { libyuv::YUY2ToARGB(yuy2.data(), W * 2, argbOut.data(), W * 4, W, H); })});
    results.push_back({"bgr_to_i420",
                       bestSeconds([&] { bgrToI420(bgr.data(), W * 3, planes, pitches, W, H); }),
                       bestSeconds([&] {
                           // Both encoders fill the same planes. The initialisers run left to
                           // right, so libyuv's result is what both i420_to_bgr runs decode.
                           libyuv::RGB24ToI420(bgr.data(), W * 3, yPlane.data(), W, uPlane.data(), W / 2,
                                               vPlane.data(), W / 2, W, H);
                       })});
    results.push_back({"i420_to_bgr",
                       bestSeconds([&] { i420ToBgr(planes, pitches, bgrOut.data(), W * 3, W, H); }),
                       bestSeconds([&] {
                           libyuv::I420ToRGB24(yPlane.data(), W, uPlane.data(), W / 2, vPlane.data(), W / 2,
                                               bgrOut.data(), W * 3, W, H);
                       })});

    // Speeds are megapixels over seconds, but the ratio divides times: 6 ms against 4 ms prints
    // 2000 and 3000 MP/s with ratio 1.50.
    const double mp = double(W) * H / 1e6;
    for (const Result& r : results)
        std::printf("%-12s ours %7.1f MP/s  libyuv %7.1f MP/s  ratio %.2f\n", r.name, mp / r.ours, mp / r.peer,
                    r.ours / r.peer);
    for (const Result& r : results)
        benchGoal(r.name, r.ours, r.peer, "target<=1.5", 2);
    return 0;
}
