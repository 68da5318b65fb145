// Film looks on packed 3-byte pixels (B,G,R in the application's buffers): a
// film-stock table, contrast and saturation grades and a toning from the film
// data, composed into one 17 x 17 x 17 table with the contrast grade's tone
// curve, plus optional film grain.
//
// The caller owns a FilmImage record (cleared to zero before first use), calls
// filmInit and filmSetSource, selects the look with the setters and renders with
// filmRender; filmRelease frees everything the record holds. The film data is
// one process-wide block loaded with filmLoadData.
//
// Every function returns 0 on success or a negative status (FilmStatus).
#pragma once

#include <cstdint>

// Size of the film data: 43 colour tables, then 23 grain-colour tables.
constexpr int kFilmLutBytes = 3 * 17 * 17 * 17;                 // 14739
constexpr int kFilmLutCount = 43;
constexpr int kFilmGrainTableBytes = 4096 * 3;                  // 12288
constexpr int kFilmGrainTableCount = 23;
constexpr int kFilmGrainTablesOffset = kFilmLutCount * kFilmLutBytes; // 633777
constexpr int kFilmDataBytes = kFilmGrainTablesOffset + kFilmGrainTableCount * kFilmGrainTableBytes; // 916401

// Ranges of the selectable numbers (0 is always "none").
constexpr int kFilmLutNumberMax = 28;
constexpr int kFilmGrainNumberMax = 23;
constexpr int kFilmGradeMax = 4;
constexpr int kFilmSpecialMax = 7;

enum FilmStatus : int {
    FILM_OK = 0,
    FILM_ERR_STATE = -1,      // the record's state cannot be had; wrong film data size
    FILM_ERR_NO_MEMORY = -2,  // a buffer cannot be allocated; also a missing or empty source
    FILM_ERR_NO_DATA = -3,    // a table is asked for but no film data is loaded
    FILM_ERR_RANGE = -401,    // a LUT, grade, special or grain number outside its set
};

struct FilmState;
struct WorkPool;

struct FilmImage {
    uint8_t* data;       // rendered output, height x stride bytes (allocated by filmRender)
    int32_t width;       // pixels per row
    int32_t height;      // rows
    int32_t stride;      // bytes per row
    FilmState* state;    // created on first use
};

// Process-wide film data. filmLoadData needs exactly kFilmDataBytes bytes (else
// FILM_ERR_STATE and nothing changes) and replaces a block loaded before.
int filmLoadData(const void* data, int size);
int filmFreeData();

// Creates the state if missing and sets grain amount 100 and grain scale 1.0.
int filmInit(FilmImage* img);
// Copies height x stride bytes of pixels into the state, rows in reverse order
// unless noFlip; the render reverses them again. With a worker pool the rows
// are copied in bands on its workers.
int filmSetSource(FilmImage* img, const uint8_t* pixels, int width, int height, int stride, int noFlip,
                  WorkPool* pool = nullptr);
// Grain size factor for an image size: modes 0, 1 and 2 (see the grain).
int filmScaleForSize(double* out, int width, int height, int mode);

int filmSetGrainScale(FilmImage* img, double scale);
int filmSetFilmType(FilmImage* img, int type);   // 0 none, 1 positive, 2 negative, 3 B&W, 4 cross
int filmSetGrainAmount(FilmImage* img, int amount);
// Selections: film LUT number 0..28 (table n - 1), grain 0..23 (grain table
// n - 1), contrast and saturation grades 0..4 (tables n + 27, n + 31) and
// specials 0..7 (table n + 35). A number outside its set returns FILM_ERR_RANGE;
// a table asked for without film data returns FILM_ERR_NO_DATA; both change nothing.
int filmSelectLut(FilmImage* img, int n);
int filmSelectGrainTable(FilmImage* img, int n);
int filmSelectContrast(FilmImage* img, int n);
int filmSelectSaturation(FilmImage* img, int n);
int filmSelectSpecial(FilmImage* img, int n);

// Renders the look into img->data. On failure the output is left as it was.
// With a worker pool the rows are rendered in bands on its workers; the
// bytes are those of a render on the calling thread.
int filmRender(FilmImage* img, WorkPool* pool = nullptr);
// The same render written into `out` (height x stride bytes of the bound
// geometry) instead of img->data, which is neither made nor touched: a caller
// that keeps the picture in a buffer of its own needs no second photo-sized
// block. On failure `out` is left as it was; a null `out` is FILM_ERR_NO_MEMORY.
int filmRenderTo(FilmImage* img, uint8_t* out, WorkPool* pool = nullptr);
// Frees the state with all its buffers and the output, and clears the record's
// data and state pointers.
int filmRelease(FilmImage* img);
