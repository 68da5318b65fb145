// The film data block, the record's state, the setters and the selections.
#include "film_alloc.h"
#include "film_private.h"

#include "engine_core.h"
#include "engine_size.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// Allocation

static std::atomic<int32_t> s_failAfter{-1};

// One atomic counter drives the test failure. Armed with 2, the first two allocations see 2 and 1
// and go through, the third sees 0 and fails, and the counter is left at -1, which means disarmed.
static bool injectedFailure()
{
    int32_t n = s_failAfter.load();
    while (n >= 0) {
        // A failed exchange reloads n with the current counter, so a thread that loses the race
        // retries with the fresh value and no two allocations use up the same count.
        if (s_failAfter.compare_exchange_weak(n, n - 1))
            return n == 0;
    }
    return false;
}

void* filmMalloc(size_t bytes)
{
    return injectedFailure() ? nullptr : std::malloc(bytes);
}

// Draws on the same countdown as filmMalloc, so a test counts both kinds of allocation together.
void* filmCalloc(size_t count, size_t bytes)
{
    return injectedFailure() ? nullptr : std::calloc(count, bytes);
}

void filmFree(void* block)
{
    std::free(block);
}

void filmTestFailAllocAfter(int32_t n)
{
    s_failAfter.store(n < 0 ? -1 : n);
}

// ---------------------------------------------------------------------------
// Process-wide film data

static uint8_t* s_filmData = nullptr;

const uint8_t* filmData()
{
    return s_filmData;
}

// Keeps a private copy, and only of a block of exactly kFilmDataBytes. The old block is freed
// after the new one is filled, so a failed load leaves the earlier data in place; a successful one
// invalidates pointers got from filmData() before.
int filmLoadData(const void* data, int size)
{
    if (!data || size != kFilmDataBytes)
        return FILM_ERR_STATE;
    auto* block = static_cast<uint8_t*>(filmMalloc(kFilmDataBytes));
    if (!block)
        return FILM_ERR_NO_MEMORY;
    std::memcpy(block, data, kFilmDataBytes);
    filmFree(s_filmData);
    s_filmData = block;
    return FILM_OK;
}

// Tables already selected survive this, since selectTable copied them into the state; a new
// selection that needs a table then gets FILM_ERR_NO_DATA.
int filmFreeData()
{
    filmFree(s_filmData);
    s_filmData = nullptr;
    return FILM_OK;
}

// ---------------------------------------------------------------------------
// Record and state

FilmState* filmState(FilmImage* img)
{
    if (!img)
        return nullptr;
    // Created on first use and zero-filled: selectTable and filmRelease rely on the buffer
    // pointers starting out null.
    if (!img->state)
        img->state = static_cast<FilmState*>(filmCalloc(1, sizeof(FilmState)));
    return img->state;
}

// Sets only the two grain defaults; a source or selections already in the state stay as they are.
int filmInit(FilmImage* img)
{
    FilmState* st = filmState(img);
    if (!st)
        return FILM_ERR_STATE;
    st->grainAmount = 100;
    st->grainScale = 1.0;
    return FILM_OK;
}

namespace {

struct SourceCopy {
    uint8_t* copy;
    const uint8_t* pixels;
    int height, stride, noFlip;
};

// Copies destination rows r0 up to but not including r1, padding included. Without noFlip the
// order is reversed: with height 4, row 0 comes from source row 3. Each row stands alone, so bands
// may run in any order.
void copySourceRows(void* ctx, int, int r0, int r1)
{
    const SourceCopy* c = static_cast<const SourceCopy*>(ctx);
    for (int r = r0; r < r1; ++r) {
        const int from = c->noFlip ? r : c->height - 1 - r;
        std::memcpy(c->copy + static_cast<size_t>(r) * c->stride, c->pixels + static_cast<size_t>(from) * c->stride,
                    static_cast<size_t>(c->stride));
    }
}

} // namespace

int filmSetSource(FilmImage* img, const uint8_t* pixels, int width, int height, int stride, int noFlip,
                  WorkPool* pool)
{
    FilmState* st = filmState(img);
    if (!st)
        return FILM_ERR_STATE;
    int64_t rowBytes = 0, total = 0;
    // The pointer and dimensions are tested before any size arithmetic; a bad argument gets the
    // same code as a failed allocation.
    if (!pixels || width < 1 || height < 1 || !engineSizeMul(&rowBytes, width, 3)
        || !engineSizeRows(&total, rowBytes, stride, height))
        return FILM_ERR_NO_MEMORY;
    // Take the new copy before letting go of the old one, so a failure keeps
    // the previous source.
    auto* copy = static_cast<uint8_t*>(filmMalloc(static_cast<size_t>(total)));
    if (!copy)
        return FILM_ERR_NO_MEMORY;
    SourceCopy job{copy, pixels, height, stride, noFlip};
    // The job lives on this stack frame and the copy is published just below, so all rows must be
    // done when this call returns.
    workPoolRunRows(pool, height, pool ? kFilmMaxBands : 1, 1, copySourceRows, &job);
    filmFree(st->source);
    st->source = copy;
    st->width = img->width = width;
    st->height = img->height = height;
    st->stride = img->stride = stride;
    return FILM_OK;
}

int filmScaleForSize(double* out, int width, int height, int mode)
{
    if (!out)
        return FILM_OK;
    int threshold, step;
    switch (mode) {
    case 0: threshold = 1424; step = 64; break;
    case 1: threshold = 1900; step = 86; break;
    case 2: threshold = 3200; step = 142; break;
    default: *out = 1.0; return FILM_OK;
    }
    const int m = std::max(width, height);
    if (m < threshold) {
        *out = 1.0;
        return FILM_OK;
    }
    // The integer division makes the factor climb in whole steps of 0.1. In mode 0 a longer side
    // of 1920 gives (1920 - 1424) / 64 = 7 steps, so 1.7; the cap of 10 is reached at 90 steps, a
    // side of 7184.
    const double factor = 1.0 + 0.1 * static_cast<double>((m - threshold) / step);
    *out = std::min(factor, 10.0);
    return FILM_OK;
}

// At 1.0 both slope terms in fillStrip vanish and the grain keeps its base strength and size.
int filmSetGrainScale(FilmImage* img, double scale)
{
    FilmState* st = filmState(img);
    if (!st)
        return FILM_ERR_STATE;
    st->grainScale = scale;
    return FILM_OK;
}

// Must come before filmSelectLut, which reads the type to decide whether to copy a table; changing
// it later does not reselect.
int filmSetFilmType(FilmImage* img, int type)
{
    FilmState* st = filmState(img);
    if (!st)
        return FILM_ERR_STATE;
    st->filmType = type;
    return FILM_OK;
}

// Strength is linear in this value: fillStrip multiplies it by sigma x 0.005, so 100 gives half
// the grain's sigma at scale 1.0.
int filmSetGrainAmount(FilmImage* img, int amount)
{
    FilmState* st = filmState(img);
    if (!st)
        return FILM_ERR_STATE;
    st->grainAmount = amount;
    return FILM_OK;
}

// ---------------------------------------------------------------------------
// Selections

// One selection: checks the number, makes sure the buffer exists, copies the
// table when one is wanted and only then stores the number, so a refused or
// failed call changes nothing.
static int selectTable(FilmState* st, int n, int maxNumber, int32_t* number, uint8_t** buffer, bool* held,
                       size_t bytes, bool copyWanted, size_t offset)
{
    if (n < 0 || n > maxNumber)
        return FILM_ERR_RANGE;
    if (copyWanted && !filmData())
        return FILM_ERR_NO_DATA;
    // The buffer is allocated once and reused by later selections, even when the number is 0 and
    // nothing is copied.
    if (!*buffer) {
        *buffer = static_cast<uint8_t*>(filmMalloc(bytes));
        if (!*buffer)
            return FILM_ERR_NO_MEMORY;
    }
    // Without a copy, the buffer's contents and the held flag stay as they were; only the number
    // changes.
    if (copyWanted) {
        std::memcpy(*buffer, filmData() + offset, bytes);
        *held = true;
    }
    *number = n;
    return FILM_OK;
}

// Takes a zero-based index into the tables packed from the start of the film data: film tables
// from 0, contrast from 28, saturation from 32, special from 36.
static size_t lutOffset(int table)
{
    return static_cast<size_t>(table) * kFilmLutBytes;
}

int filmSelectLut(FilmImage* img, int n)
{
    FilmState* st = filmState(img);
    if (!st)
        return FILM_ERR_STATE;
    // Film types 1..4 and "none" take a table for any number 1..28; other types
    // only record the number.
    const bool knownType = st->filmType >= 0 && st->filmType <= 4;
    const bool copy = knownType && n >= 1 && n <= kFilmLutNumberMax;
    // The offset is worked out only when copying, because number 0 would give index -1, which
    // wraps to a huge size_t.
    return selectTable(st, n, kFilmLutNumberMax, &st->filmLut, &st->filmLutData, &st->filmLutHeld, kFilmLutBytes,
                       copy, copy ? lutOffset(n - 1) : 0);
}

int filmSelectGrainTable(FilmImage* img, int n)
{
    FilmState* st = filmState(img);
    if (!st)
        return FILM_ERR_STATE;
    const bool copy = n >= 1 && n <= kFilmGrainNumberMax;
    // Grain tables have their own region and entry size: number 3 starts two grain tables past
    // kFilmGrainTablesOffset.
    return selectTable(st, n, kFilmGrainNumberMax, &st->grain, &st->grainTable, &st->grainTableHeld,
                       kFilmGrainTableBytes, copy,
                       copy ? kFilmGrainTablesOffset + static_cast<size_t>(n - 1) * kFilmGrainTableBytes : 0);
}

int filmSelectContrast(FilmImage* img, int n)
{
    FilmState* st = filmState(img);
    if (!st)
        return FILM_ERR_STATE;
    const bool copy = n >= 1 && n <= kFilmGradeMax;
    return selectTable(st, n, kFilmGradeMax, &st->contrast, &st->contrastLut, &st->contrastHeld, kFilmLutBytes,
                       copy, copy ? lutOffset(n + 27) : 0);
}

int filmSelectSaturation(FilmImage* img, int n)
{
    FilmState* st = filmState(img);
    if (!st)
        return FILM_ERR_STATE;
    const bool copy = n >= 1 && n <= kFilmGradeMax;
    return selectTable(st, n, kFilmGradeMax, &st->saturation, &st->saturationLut, &st->saturationHeld,
                       kFilmLutBytes, copy, copy ? lutOffset(n + 31) : 0);
}

int filmSelectSpecial(FilmImage* img, int n)
{
    FilmState* st = filmState(img);
    if (!st)
        return FILM_ERR_STATE;
    const bool copy = n >= 1 && n <= kFilmSpecialMax;
    return selectTable(st, n, kFilmSpecialMax, &st->special, &st->specialLut, &st->specialHeld, kFilmLutBytes,
                       copy, copy ? lutOffset(n + 35) : 0);
}

int filmRelease(FilmImage* img)
{
    if (!img)
        return FILM_ERR_STATE;
    // Reads the field directly, as filmState() would allocate a state just to free it.
    if (FilmState* st = img->state) {
        filmFree(st->filmLutData);
        filmFree(st->grainTable);
        filmFree(st->contrastLut);
        filmFree(st->saturationLut);
        filmFree(st->specialLut);
        filmFree(st->workingLut);
        filmFree(st->source);
        // Freed last, since the buffer pointers above are read from it.
        filmFree(st);
    }
    filmFree(img->data);
    // Cleared so that a second release (or a render after it) cannot touch
    // freed memory.
    img->data = nullptr;
    img->state = nullptr;
    return FILM_OK;
}
