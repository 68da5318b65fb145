// Helpers shared by the aligner tests: synthetic table files and small images.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "align_internal.h"

namespace aligntest {

// A table file whose every stage table of a configuration holds `bias` in its
// bias column for the x rows and `biasY` for the y rows (other weights 0), and
// every score weight `score`.
inline std::vector<uint8_t> biasTables(int16_t bias, int16_t biasY, int32_t score) {
    std::vector<uint8_t> out(lmTableFileSize(), 0);
    std::memcpy(out.data(), "LMAL", 4);
    uint32_t version = LM_TABLE_VERSION;
    std::memcpy(out.data() + 4, &version, 4);
    size_t off = 12;
    auto stage = [&](int K) {
        const size_t cols = 72u * K + 1;
        for (int r = 0; r < 2 * K; ++r) {
            int16_t v = (r % 2 == 0) ? bias : biasY;
            std::memcpy(out.data() + off + 2 * (r * cols + cols - 1), &v, 2);
        }
        off += 2 * 2 * K * cols;
    };
    auto scores = [&](int n) {
        for (int i = 0; i < n; ++i) std::memcpy(out.data() + off + 4 * i, &score, 4);
        off += 4u * n;
    };
    for (int s = 0; s < 8; ++s) stage(39);
    scores(2304);
    for (int s = 0; s < 4; ++s) stage(10);
    scores(720);
    for (int s = 0; s < 4; ++s) stage(5);
    uint32_t sum = lmTableChecksum(out.data(), off);
    std::memcpy(out.data() + off, &sum, 4);
    return out;
}

// Grey image with a textured disc (a stand-in face) centred at (cx, cy).
struct Grey {
    int width, height;
    std::vector<uint8_t> px;
    LandmarkImage view(uint32_t format = 0x801) const {
        return LandmarkImage{format, px.data(), width, height, width};
    }
};

inline Grey texturedImage(int w, int h, int cx, int cy, int r, uint32_t seed = 7) {
    Grey g{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, 90)};
    uint32_t s = seed;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1103515245u + 12345u;
            int dx = x - cx, dy = y - cy;
            int v = 90;
            if (dx * dx + dy * dy < r * r) v = 120 + static_cast<int>((s >> 16) % 100) + ((x / 4 + y / 4) % 2) * 30;
            g.px[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(v);
        }
    return g;
}

inline Grey flatImage(int w, int h, uint8_t v) { return Grey{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h, v)}; }

}  // namespace aligntest
