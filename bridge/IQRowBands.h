// Work on an image cut into bands of rows and run on an engine worker pool.
#pragma once

#include "engine_core.h"

#include <cstdint>

// Bands per run: a few per worker, so an uneven share evens out.
constexpr int kRowBandsMax = 16;

// Rows y0..y1 - 1 of band `index` of `count` covering 0..height - 1.
inline void rowBand(int height, int count, int index, int* y0, int* y1)
{
    *y0 = static_cast<int>(static_cast<int64_t>(height) * index / count);
    *y1 = static_cast<int>(static_cast<int64_t>(height) * (index + 1) / count);
}

template <class Rows>
struct RowBand {
    const Rows* rows;
    int y0;
    int y1;
};

template <class Rows>
void runRowBand(void* arg)
{
    const auto* band = static_cast<const RowBand<Rows>*>(arg);
    (*band->rows)(band->y0, band->y1);
}

// Calls rows(y0, y1) for bands that cover rows 0..height - 1 once each, on
// the pool's workers, and returns when all have run. Without a pool (or for
// fewer than two rows) the one call rows(0, height) runs on the calling thread.
template <class Rows>
void runRowBands(WorkPool* pool, int height, const Rows& rows)
{
    if (!pool || height < 2) {
        rows(0, height);
        return;
    }
    const int count = height < kRowBandsMax ? height : kRowBandsMax;
    RowBand<Rows> bands[kRowBandsMax];
    void* args[kRowBandsMax];
    for (int i = 0; i < count; ++i) {
        int y0 = 0, y1 = 0;
        rowBand(height, count, i, &y0, &y1);
        bands[i] = RowBand<Rows>{&rows, y0, y1};
        args[i] = &bands[i];
    }
    workPoolRun(pool, runRowBand<Rows>, args, count);
}
