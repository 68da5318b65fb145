// YUV records of the noise reduction's accepted formats for tests: pixels are
// given per position as (Y, U, V) and packed the way each format lays them out.
// Rows carry 4 spare bytes past their samples, so writes past a row show.
#pragma once

#include "engine_core.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace yuvtest {

struct Yuv {
    uint8_t y, u, v;
};
using PixelFn = std::function<Yuv(int x, int y)>;

// Spare bytes and samples not yet filled hold this value. It is also a legal sample value, so a
// stray write of 0x5A itself does not show.
constexpr uint8_t kSpare = 0x5A;

// Owns its samples: rec.plane[i] points into planes[i], so those vectors must not be resized while
// rec is in use. Planes a format lacks keep a null pointer, pitch 0 and an empty vector.
struct Record {
    OffscreenImage rec{};
    std::vector<uint8_t> planes[3];

    Record(uint32_t format, int w, int h, const PixelFn& fn = nullptr)
    {
        rec.format = format;
        rec.width = w;
        rec.height = h;
        int rowBytes[3] = {0, 0, 0};
        int rows[3] = {h, 0, 0};
        switch (format) {
        case 0x501:
        case 0x503:
            rowBytes[0] = 2 * w;
            break;
        case 0x401:
            rowBytes[0] = 3 * w;
            break;
        case 0x601:
            // Halves round down, so an odd last column or row has no chroma site: width 17 gives 8
            // chroma samples per row.
            rowBytes[0] = w;
            rowBytes[1] = rowBytes[2] = w / 2;
            rows[1] = rows[2] = h / 2;
            break;
        default: // 0x801, 0x802
            rowBytes[0] = w;
            rowBytes[1] = 2 * (w / 2);
            rows[1] = h / 2;
            break;
        }
        for (int i = 0; i < 3; ++i) {
            if (rowBytes[i] == 0 && i > 0)
                continue;
            // Rounds up to a multiple of 4, then adds 4: 10 sample bytes give a pitch of 16,
            // leaving 6 spare.
            rec.pitch[i] = ((rowBytes[i] + 3) & ~3) + 4;
            // A plane with no rows still gets one row of storage, so its pointer can be used.
            planes[i].assign(static_cast<size_t>(rec.pitch[i]) * (rows[i] > 0 ? rows[i] : 1), kSpare);
            rec.plane[i] = planes[i].data();
        }
        // Without a pixel function every byte stays at kSpare.
        if (fn)
            fill(fn);
    }
    // The copied rec still points at the source's buffers, so each pointer is moved to this
    // record's own copy.
    Record(const Record& o) : rec(o.rec)
    {
        for (int i = 0; i < 3; ++i) {
            planes[i] = o.planes[i];
            rec.plane[i] = planes[i].empty() ? nullptr : planes[i].data();
        }
    }
    Record& operator=(const Record&) = delete;

    uint8_t* row(int plane, int y) { return rec.plane[plane] + static_cast<size_t>(y) * rec.pitch[plane]; }
    const uint8_t* row(int plane, int y) const
    {
        return rec.plane[plane] + static_cast<size_t>(y) * rec.pitch[plane];
    }

    void fill(const PixelFn& fn)
    {
        const int w = rec.width;
        const int h = rec.height;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const Yuv p = fn(x, y);
                // Chroma comes from the even column's pixel alone; the odd neighbour's U and V are
                // dropped, not averaged.
                const bool chromaPixel = (x % 2 == 0);
                switch (rec.format) {
                case 0x501: {
                    uint8_t* r = row(0, y);
                    r[2 * x] = p.y;
                    // For x = 4, U and V go to bytes 9 and 11. At width 5 byte 11 would already
                    // lie past the 10 sample bytes.
                    if (chromaPixel && x + 1 < w) { // an odd last pixel has no pair
                        r[2 * x + 1] = p.u;
                        r[2 * x + 3] = p.v;
                    }
                    break;
                }
                case 0x503: {
                    uint8_t* r = row(0, y);
                    r[2 * x + 1] = p.y;
                    if (chromaPixel && x + 1 < w) {
                        r[2 * x] = p.u;
                        r[2 * x + 2] = p.v;
                    }
                    break;
                }
                case 0x401: {
                    uint8_t* r = row(0, y);
                    r[3 * x] = p.y;
                    r[3 * x + 1] = p.u;
                    r[3 * x + 2] = p.v;
                    break;
                }
                default: {
                    row(0, y)[x] = p.y;
                    // Only even rows supply chroma here. At width 17, x = 16 gives 8 >= 8 and is
                    // skipped.
                    if (!chromaPixel || y % 2 != 0 || x / 2 >= w / 2 || y / 2 >= h / 2)
                        break;
                    if (rec.format == 0x601) {
                        row(1, y / 2)[x / 2] = p.u;
                        row(2, y / 2)[x / 2] = p.v;
                    } else {
                        uint8_t* c = row(1, y / 2) + x;
                        c[0] = rec.format == 0x801 ? p.u : p.v;
                        c[1] = rec.format == 0x801 ? p.v : p.u;
                    }
                    break;
                }
                }
            }
        }
    }

    // Sample access: luma of a pixel, chroma of the pixel's chroma site.
    int Y(int x, int y) const
    {
        switch (rec.format) {
        case 0x501: return row(0, y)[2 * x];
        case 0x503: return row(0, y)[2 * x + 1];
        case 0x401: return row(0, y)[3 * x];
        default: return row(0, y)[x];
        }
    }
    int U(int x, int y) const { return chroma(x, y, 0); }
    int V(int x, int y) const { return chroma(x, y, 1); }

    // Both pixels of a pair reach the same site: in 0x501, x = 4 and x = 5 both read byte 9 for U
    // (which = 0) and 11 for V (which = 1). There is no bounds check, so callers must pass a pixel
    // whose site exists.
    int chroma(int x, int y, int which) const
    {
        switch (rec.format) {
        case 0x501: return row(0, y)[4 * (x / 2) + 1 + 2 * which];
        case 0x503: return row(0, y)[4 * (x / 2) + 2 * which];
        case 0x401: return row(0, y)[3 * x + 1 + which];
        case 0x601: return row(1 + which, y / 2)[x / 2];
        case 0x801: return row(1, y / 2)[2 * (x / 2) + which];
        default: return row(1, y / 2)[2 * (x / 2) + 1 - which];
        }
    }

    // Spare bytes are compared too, so a write past a row counts as a difference. Format and
    // dimensions are not compared directly.
    bool sameBytes(const Record& o) const
    {
        for (int i = 0; i < 3; ++i)
            if (planes[i] != o.planes[i])
                return false;
        return true;
    }
};

// Chroma sites of a format: (x step, y step).
inline void chromaStep(uint32_t format, int* sx, int* sy)
{
    *sx = format == 0x401 ? 1 : 2;
    *sy = (format == 0x601 || format == 0x801 || format == 0x802) ? 2 : 1;
}

// Smooth content: gentle ramps in every channel.
inline Yuv smooth(int x, int y)
{
    // Luma is a sawtooth: on row 0 it climbs to 126 at x = 119, then drops to 67 at x = 120.
    return {static_cast<uint8_t>(60 + (x + 2 * y) % 120 / 2 + x / 16), static_cast<uint8_t>(110 + (x / 8) % 20),
            static_cast<uint8_t>(140 - (y / 8) % 20)};
}

// A flat colour with seeded noise of amplitude a in every channel.
inline PixelFn noisyFlat(int yv, int uv, int vv, int a, uint32_t seed)
{
    return [=](int x, int y) {
        // The state depends only on seed and position, so a pixel gets the same noise whatever the
        // order of calls.
        uint32_t s = seed ^ (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u);
        auto next = [&s, a]() {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            // With a = 6 the remainder is 0 to 12, giving -6 to 6.
            return static_cast<int>(s % static_cast<uint32_t>(2 * a + 1)) - a;
        };
        auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
        // Braces evaluate left to right, which fixes the order of the three draws as Y, U, V.
        return Yuv{clamp(yv + next()), clamp(uv + next()), clamp(vv + next())};
    };
}

} // namespace yuvtest
